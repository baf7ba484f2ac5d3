#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds the whole tree with AddressSanitizer (leaks included) and
# UndefinedBehaviorSanitizer in a build directory of its own and runs its
# ctest: the unit tests and the GUI tests, each GUI test on a display of its
# own. Fails on any failed test and on any sanitizer report, also from the
# programs the tests start.
#
#   scripts/sanitize.sh [--build-only]
#   ASAN_BUILD_DIR=DIR                     (default: build-asan in the repo)
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=${ASAN_BUILD_DIR:-$root/build-asan}
sanitizers="-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined"

# -O1 and line tables only: a quarter less compiling than -O2 -g, and the
# reports still name file and line.
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g1 -DNDEBUG" \
  -DCMAKE_CXX_COMPILER=g++ \
  -DCMAKE_CXX_FLAGS="$sanitizers" -DCMAKE_EXE_LINKER_FLAGS="$sanitizers" \
  -DCMAKE_SHARED_LINKER_FLAGS="$sanitizers" -DCUBEDEMO_SANITIZER_LOGS="$build/sanitizer-logs" >/dev/null
cmake --build "$build" -j"$(nproc)"
# See the file: keeps Mesa's driver and Qt's plugins mapped until exit.
gcc -shared -fPIC -O2 -Wall -Wextra -o "$build/keep_loaded.so" "$root/tests/sanitizers/keep_loaded.c"
if [[ ${1:-} == --build-only ]]; then exit 0; fi

# Every process writes its reports to a file of its own, in a folder of its
# test's own, so a report from a program a test starts is not lost in that
# test's output and names its test.
logs=$build/sanitizer-logs
rm -rf "$logs"
tests=$(ctest --test-dir "$build" -N -LE 'desktop|wayland|xfwm4' | sed -n 's/^ *Test *#[0-9]*: //p')
for test in $tests; do mkdir -p "$logs/$test"; done

asan=(
  detect_leaks=1                  # LeakSanitizer at exit
  halt_on_error=1                 # the first error ends the process
  abort_on_error=0                # by exiting non-zero, not by a core dump
  verify_asan_link_order=0        # keep_loaded.so is preloaded ahead of the ASan runtime, which is fine
)
ubsan=(
  print_stacktrace=1              # where the undefined behaviour came from
  halt_on_error=1                 # the first report ends the process
)
lsan=(
  "suppressions=$root/tests/sanitizers/lsan.supp"  # third-party leaks only, each with its reason
  print_suppressions=0            # no list of what was suppressed
)
join() { local IFS=:; echo "$*"; }
ASAN_OPTIONS=$(join "${asan[@]}")
UBSAN_OPTIONS=$(join "${ubsan[@]}")
LSAN_OPTIONS=$(join "${lsan[@]}")
export ASAN_OPTIONS UBSAN_OPTIONS LSAN_OPTIONS

# The GUI tests under openbox; not the desktop or Wayland tests, whose window
# managers and compositors would get the preloaded shim.
run_tests() {
  LIBGL_ALWAYS_SOFTWARE=1 LD_PRELOAD="$build/keep_loaded.so" \
    ctest --test-dir "$build" --output-on-failure --timeout 900 -j "$(nproc)" -LE 'desktop|wayland|xfwm4' "$@"
}
failed_list=$build/Testing/Temporary/LastTestsFailed.log
rm -f "$failed_list"
ctest_status=0
run_tests || ctest_status=$?

show_reports() {
  local report
  for report in "$logs"/*/*; do
    echo "---- $report" >&2
    cat "$report" >&2
  done
}
shopt -s nullglob
failed_names=$build/failed-tests.txt
names_failed() { if [[ -f $failed_list ]]; then sed 's/^[0-9]*://' "$failed_list"; fi >"$failed_names"; }
names_failed
if ((ctest_status != 0)) && [[ ! -s $failed_names ]]; then
  echo "ctest failed (status $ctest_status) with no failed test named" >&2
  exit 1
fi
if ! rerun=$(bash "$root/tests/sanitizers/verdict.sh" "$logs" "$failed_names"); then
  echo "Failed tests or sanitizer reports:" >&2
  show_reports
  exit 1
fi
if [[ -n $rerun ]]; then
  # Each of these failed with nothing but the tracer's crash: once more,
  # leaks checked as before, and this time any report fails.
  echo "LeakSanitizer's tracer crashed in: $(echo "$rerun" | paste -sd' '); those tests once more:" >&2
  show_reports
  for test in $rerun; do rm -f "$logs/$test"/*; done
  rm -f "$failed_list"
  status=0
  run_tests -R "^($(echo "$rerun" | paste -sd'|'))\$" || status=$?
  reports=("$logs"/*/*)
  if ((status != 0 || ${#reports[@]})); then
    echo "Failed again, or sanitizer reports:" >&2
    show_reports
    exit 1
  fi
fi
echo "Sanitizer run: no failed test and no report."
