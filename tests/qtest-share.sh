#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Runs one share of a QtTest executable's test functions, so that a long
# test can run as several beside each other: every Nth function, from the
# Kth (1 to N), in the order the executable lists them.
#
#   qtest-share.sh K N EXECUTABLE [ARG...]
set -euo pipefail
k=$1 n=$2 exe=$3
shift 3
mapfile -t all < <("$exe" -functions | sed -n 's/^\([A-Za-z_][A-Za-z0-9_]*\)()$/\1/p')
((${#all[@]})) || { echo "FAIL: $exe lists no test functions"; exit 1; }
mine=()
for i in "${!all[@]}"; do
  if ((i % n == k - 1)); then mine+=("${all[$i]}"); fi
done
((${#mine[@]})) || { echo "FAIL: share $k of $n of $exe is empty"; exit 1; }
exec "$exe" "$@" "${mine[@]}"
