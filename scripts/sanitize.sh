#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds the whole tree with AddressSanitizer (leaks included) and
# UndefinedBehaviorSanitizer in a build directory of its own and runs its
# ctest: unit tests and GUI tests, on a virtual display of its own (not the
# desktop tests, whose window managers would get the preloaded shim). Fails on
# any failed test and on any sanitizer report, also from the programs the
# tests start.
#
#   scripts/sanitize.sh
#   ASAN_BUILD_DIR=DIR                     (default: build-asan in the repo)
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=${ASAN_BUILD_DIR:-$root/build-asan}
sanitizers="-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined"

cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=g++ \
  -DCMAKE_CXX_FLAGS="$sanitizers" -DCMAKE_EXE_LINKER_FLAGS="$sanitizers" \
  -DCMAKE_SHARED_LINKER_FLAGS="$sanitizers" >/dev/null
cmake --build "$build" -j2
# See the file: keeps Mesa's driver and Qt's plugins mapped until exit.
gcc -shared -fPIC -O2 -Wall -Wextra -o "$build/keep_loaded.so" "$root/tests/sanitizers/keep_loaded.c"

# Every process writes its reports to a file of its own here, so a report
# from a program a test starts is not lost in that test's output.
logs=$build/sanitizer-logs
rm -rf "$logs"
mkdir -p "$logs"

asan=(
  detect_leaks=1                  # LeakSanitizer at exit
  halt_on_error=1                 # the first error ends the process
  abort_on_error=0                # by exiting non-zero, not by a core dump
  verify_asan_link_order=0        # keep_loaded.so is preloaded ahead of the ASan runtime, which is fine
  "log_path=$logs/asan"           # reports to files, one per process
)
ubsan=(
  print_stacktrace=1              # where the undefined behaviour came from
  halt_on_error=1                 # the first report ends the process
  "log_path=$logs/ubsan"          # reports to files, one per process
)
lsan=(
  "suppressions=$root/tests/sanitizers/lsan.supp"  # third-party leaks only, each with its reason
  print_suppressions=0            # no list of what was suppressed
)
join() { local IFS=:; echo "$*"; }
export ASAN_OPTIONS=$(join "${asan[@]}")
export UBSAN_OPTIONS=$(join "${ubsan[@]}")
export LSAN_OPTIONS=$(join "${lsan[@]}")

source "$root/scripts/virtual-display.sh"
start_virtual_display
trap stop_virtual_display EXIT

run_tests() {
  DISPLAY="$VDISPLAY" LIBGL_ALWAYS_SOFTWARE=1 QT_QPA_PLATFORM=xcb LD_PRELOAD="$build/keep_loaded.so" \
    ctest --test-dir "$build" --output-on-failure --timeout 900 -LE 'desktop|wayland' "$@"
}
status=0
run_tests || status=$?

shopt -s nullglob
reports=("$logs"/*)
# LeakSanitizer's own tracer now and then crashes while it stops the
# threads at exit: a fault of the tool, not a report. When that explains
# every failed test, those tests run once more.
tool_crash() { grep -q "LeakSanitizer has encountered a fatal error" "$1" && grep -q "Tracer caught signal" "$1"; }
crashes=()
for report in "${reports[@]}"; do
  if tool_crash "$report"; then crashes+=("$report"); fi
done
failed=0
if [[ -f $build/Testing/Temporary/LastTestsFailed.log ]]; then failed=$(wc -l <"$build/Testing/Temporary/LastTestsFailed.log"); fi
if ((${#crashes[@]} && ${#crashes[@]} == ${#reports[@]} && failed <= ${#crashes[@]})); then
  echo "LeakSanitizer's tracer crashed in ${#crashes[@]} process(es); the failed tests once more:" >&2
  cat "${crashes[@]}" >&2
  rm -f "${crashes[@]}"
  status=0
  run_tests --rerun-failed || status=$?
  reports=("$logs"/*)
fi
if ((${#reports[@]})); then
  echo "Sanitizer reports:" >&2
  for report in "${reports[@]}"; do
    echo "---- $report" >&2
    cat "$report" >&2
  done
  status=1
fi
exit "$status"
