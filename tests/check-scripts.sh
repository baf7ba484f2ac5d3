#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Every shell script in the tree parses: a script that does not would run
# on with the rest of its functions missing.
#
#   check-scripts.sh SOURCE_DIR
set -euo pipefail
status=0
while IFS= read -r -d '' script; do
  bash -n "$script" || { echo "FAIL: $script does not parse"; status=1; }
done < <(find "$1" \( -path "$1/build*" -o -path "$1/.git" \) -prune -o -name '*.sh' -print0)
exit "$status"
