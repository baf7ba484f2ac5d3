#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Runs a command with a /mnt of its own, where the program looks for its
# cursor file, so that a test does not depend on what the machine holds:
#
#   with-mnt.sh -- COMMAND [ARG...]            /mnt empty
#   with-mnt.sh FILE PATH -- COMMAND [ARG...]  /mnt holding a copy of FILE at PATH
#
# An empty /mnt needs no mount namespace where /mnt is empty already.
# Otherwise one is made (as a user, in a user namespace of its own); where
# none can be, it exits 77 and says why.
set -euo pipefail
file="" path=""
if [[ $1 != -- ]]; then
  file=$1 path=$2
  shift 2
fi
[[ $1 == -- ]] || { echo "usage: $0 [FILE PATH] -- COMMAND [ARG...]" >&2; exit 2; }
shift
if [[ -z $file && -z $(ls -A /mnt 2>/dev/null) ]]; then exec "$@"; fi

namespace=(unshare --mount --propagation private)
[[ $(id -u) -eq 0 ]] || namespace+=(--map-root-user)
if ! "${namespace[@]}" mount -t tmpfs tmpfs /mnt 2>/dev/null; then
  echo "SKIP: no mount namespace can be made here for a /mnt of the test's own"
  exit 77
fi
# shellcheck disable=SC2016 # expanded by the inner shell
exec "${namespace[@]}" sh -c '
  mount -t tmpfs tmpfs /mnt || exit 1
  if [ -n "$1" ]; then mkdir -p "${2%/*}" && cp "$1" "$2" || exit 1; fi
  shift 2
  exec "$@"' sh "$file" "$path" "$@"
