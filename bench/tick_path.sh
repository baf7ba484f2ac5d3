#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The files one clock tick passes through, its paint included: builds the
# program with -finstrument-functions (into build-tickpath/), runs it for 4 s
# on a virtual display with a call-trace shim preloaded, and prints each
# file with how often the tick enters it (bench/tools/tick_path.py).
#   bash bench/tick_path.sh [-v]     (-v lists every hop)
set -euo pipefail
cd "$(dirname "$0")/.."
out=build-tickpath
cmake -S . -B "$out" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_FLAGS="-finstrument-functions -finstrument-functions-exclude-file-list=/usr/" >/dev/null
cmake --build "$out" -j"$(nproc)" --target cubedemo4 >/dev/null
gcc -O2 -shared -fPIC bench/tools/call_trace.c -o "$out/call_trace.so" -ldl
source scripts/virtual-display.sh
start_virtual_display >/dev/null
trap stop_virtual_display EXIT
trace=$(mktemp /tmp/cubedemo4-calls.XXXXXX)
DISPLAY=$VDISPLAY QT_QPA_PLATFORM=xcb LIBGL_ALWAYS_SOFTWARE=1 CALL_TRACE=$trace LD_PRELOAD=$PWD/$out/call_trace.so \
  timeout 4 "$out/src/app/cubedemo4" >/dev/null 2>&1 || true
python3 bench/tools/tick_path.py "$out/src/app/cubedemo4" "$trace" . "$@"
rm -f "$trace"
