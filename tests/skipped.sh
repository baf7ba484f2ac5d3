#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Lists what the last ctest run in each BUILD skipped, and why: every line a
# test printed that starts with SKIP (the tests' scripts print "SKIP: why",
# QtTest "SKIP   : Test::function() why"). Prints nothing when nothing was
# skipped; exits 1 when something was.
#
#   skipped.sh BUILD [BUILD...]
set -euo pipefail
found=0
for build in "$@"; do
  log=$build/Testing/Temporary/LastTest.log
  [[ -f $log ]] || continue
  lines=$(awk -v build="$(basename "$build")" '
    /^[0-9]+\/[0-9]+ Testing: / { name = $3 }
    /^Output:$/ { out = 1; next }
    /^<end of output>$/ { out = 0 }
    out && /^SKIP/ { sub(/^SKIP *: */, ""); print build ": " name ": " $0 }' "$log")
  if [[ -n $lines ]]; then
    echo "$lines"
    found=1
  fi
done
exit "$found"
