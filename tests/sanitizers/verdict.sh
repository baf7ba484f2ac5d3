#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Reads a sanitizer run: LOGS holds one folder per test with the reports of
# that test's processes, FAILED the names of the tests that failed, one a
# line. Prints the failed tests that may run once more, one a line, and
# exits 0; exits 1 when the run fails as it stands.
#
#   verdict.sh LOGS FAILED
#
# LeakSanitizer's own tracer now and then crashes while it stops the
# threads at exit: a fault of the tool, not a report. A failed test runs
# once more only when it has reports and every one of them is that crash.
# Any other report, and any failed test without such a crash, fails the run.
set -euo pipefail
logs=$1 failed=$2

tool_crash() { grep -q "LeakSanitizer has encountered a fatal error" "$1" && grep -q "Tracer caught signal" "$1"; }

status=0
shopt -s nullglob
for folder in "$logs"/*/; do
  for report in "$folder"*; do
    tool_crash "$report" || { echo "report: $report" >&2; status=1; }
  done
done
rerun=()
if [[ -r $failed ]]; then
  while IFS= read -r name; do
    [[ -n $name ]] || continue
    reports=("$logs/$name"/*)
    if ((${#reports[@]} == 0)); then
      echo "failed: $name" >&2
      status=1
    else
      rerun+=("$name")
    fi
  done <"$failed"
fi
((status == 0)) || exit 1
if ((${#rerun[@]})); then printf '%s\n' "${rerun[@]}"; fi
exit 0
