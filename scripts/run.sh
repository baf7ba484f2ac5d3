#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Installs what is missing, builds and starts the program. Without a display
# it runs on a virtual one for a few seconds and saves a screenshot.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
bash scripts/build.sh cubedemo4
program=build/src/app/cubedemo4

if [[ -n "${DISPLAY:-}" || -n "${WAYLAND_DISPLAY:-}" ]]; then
  exec "$program"
fi

source scripts/virtual-display.sh
start_virtual_display
trap stop_virtual_display EXIT
screenshot="${SCREENSHOT:-$PWD/build/cubedemo4-screenshot.png}"
DISPLAY="$VDISPLAY" LIBGL_ALWAYS_SOFTWARE=1 "$program" &
program_pid=$!
# Without the cursor file a box says so at start-up; answer it as a user
# would, so the screenshot shows the scene.
sleep 2
if box=$(DISPLAY="$VDISPLAY" xdotool search --onlyvisible --name '^cubedemo4$' 2>/dev/null | head -n1) && [[ -n "$box" ]]; then
  DISPLAY="$VDISPLAY" xdotool windowactivate --sync "$box" key Return 2>/dev/null || true
fi
sleep "${RUN_SECONDS:-4}"
DISPLAY="$VDISPLAY" import -window root "$screenshot"
kill "$program_pid" 2>/dev/null || true
wait "$program_pid" 2>/dev/null || true
echo "No display: ran on a virtual display; screenshot saved to $screenshot"
