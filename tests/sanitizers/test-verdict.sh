#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The sanitizer run's verdict (verdict.sh) on made-up runs: which failed
# tests run once more, and when the run fails as it stands.
set -euo pipefail
verdict=$(dirname "$0")/verdict.sh
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

crash='==1==LeakSanitizer has encountered a fatal error.
Tracer caught signal 11: addr=0x0 pc=0x0 sp=0x0'
leak='==1==ERROR: LeakSanitizer: detected memory leaks'

# case NAME WANT_STATUS WANT_RERUN FAILED... -- TEST=REPORT...
failures=0
check() {
  local name=$1 want_status=$2 want_rerun=$3
  shift 3
  local run=$work/$name
  mkdir -p "$run/logs"
  : >"$run/failed"
  while (($#)) && [[ $1 != -- ]]; do echo "$1" >>"$run/failed"; shift; done
  shift
  local pair test kind n=0
  for pair in "$@"; do
    test=${pair%%=*} kind=${pair#*=} n=$((n + 1))
    mkdir -p "$run/logs/$test"
    if [[ $kind == crash ]]; then echo "$crash" >"$run/logs/$test/asan.$n"; else echo "$leak" >"$run/logs/$test/asan.$n"; fi
  done
  local got status=0
  got=$(bash "$verdict" "$run/logs" "$run/failed" 2>/dev/null | paste -sd' ') || status=$?
  if [[ $status != "$want_status" || $got != "$want_rerun" ]]; then
    echo "FAIL ($name): status $status, rerun '$got'; wanted $want_status, '$want_rerun'"
    failures=$((failures + 1))
  fi
}

check clean 0 "" --
check "the tracer crashed in a test that passed" 0 "" -- a=crash
check "the tracer crashed in the failed test" 0 "a" a -- a=crash
check "two failed, each with its crash" 0 "a b" a b -- a=crash b=crash
check "a leak in a test that passed" 1 "" -- a=leak
check "a leak beside a crash in the failed test" 1 "" a -- a=crash a=leak
check "a failure with no report" 1 "" a --
check "a failure with no report, a crash elsewhere" 1 "" a -- b=crash
check "a failure with no report, the crash in another failed test" 1 "" a b -- b=crash

((failures == 0)) || exit 1
echo "PASS (the sanitizer run's verdict)"
