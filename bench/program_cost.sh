#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# What the running program costs: CPU time per second of animation and
# resident memory, measured over a run on a virtual display with Mesa's
# software renderer.
#   bench/program_cost.sh [SECONDS]     (default 10; build first: scripts/build.sh)
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-10}
program=build/src/app/cubedemo4
[[ -x $program ]] || { echo "build first: bash scripts/build.sh cubedemo4" >&2; exit 1; }

source scripts/virtual-display.sh
start_virtual_display
trap stop_virtual_display EXIT

DISPLAY="$VDISPLAY" LIBGL_ALWAYS_SOFTWARE=1 "$program" &
pid=$!
sleep 2
box=$(DISPLAY="$VDISPLAY" xdotool search --onlyvisible --name '^cubedemo4$' 2>/dev/null | head -n1 || true)
[[ -n "$box" ]] && DISPLAY="$VDISPLAY" xdotool windowactivate --sync "$box" key Return 2>/dev/null || true
sleep 1

ticks=$(getconf CLK_TCK)
cpu() { awk '{print $14 + $15}' "/proc/$pid/stat"; }
start=$(cpu)
sleep "$seconds"
end=$(cpu)
rss_kb=$(awk '/VmRSS/ {print $2}' "/proc/$pid/status")
hwm_kb=$(awk '/VmHWM/ {print $2}' "/proc/$pid/status")
kill "$pid"; wait "$pid" 2>/dev/null || true

awk -v s="$start" -v e="$end" -v t="$ticks" -v secs="$seconds" -v rss="$rss_kb" -v hwm="$hwm_kb" 'BEGIN {
  printf "cpu: %.1f%% of one core (%.2f s over %d s)\n", 100 * (e - s) / t / secs, (e - s) / t, secs
  printf "rss: %.1f MiB now, %.1f MiB peak\n", rss / 1024, hwm / 1024
}'
