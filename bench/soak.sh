#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Soak test (the test command does not run it): runs the program for N minutes
# of animation with K full-screen cycles through the menu and a burst of
# typed keys, and prints its resident memory (VmRSS, VmHWM) and its X
# resources at the start, after a warm-up and at the end. Uses its own
# virtual display unless DISPLAY is set.
#
#   bench/soak.sh [MINUTES [CYCLES]]     (default 30 minutes, 20 cycles)
#   SOAK_MINUTES, SOAK_CYCLES, SOAK_KEYS (default 10000) do the same
#   (build first: scripts/build.sh cubedemo4)
set -euo pipefail
cd "$(dirname "$0")/.."

minutes=${1:-${SOAK_MINUTES:-30}}
cycles=${2:-${SOAK_CYCLES:-20}}
keys=${SOAK_KEYS:-10000}
for n in "$minutes" "$cycles" "$keys"; do
  [[ $n =~ ^[0-9]+$ ]] || { echo "usage: bench/soak.sh [MINUTES [CYCLES]], whole numbers" >&2; exit 2; }
done
program=build/src/app/cubedemo4
[[ -x $program ]] || { echo "build first: bash scripts/build.sh cubedemo4" >&2; exit 1; }

# The X resource counter is needed here only.
if ! command -v xrestop >/dev/null; then
  sudo_cmd=()
  [[ $(id -u) -ne 0 ]] && sudo_cmd=(sudo)
  echo "Installing xrestop"
  "${sudo_cmd[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -qq
  "${sudo_cmd[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends xrestop >/dev/null
fi

pid=""
cleanup() {
  if [[ -n $pid ]] && kill -0 "$pid" 2>/dev/null; then
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  fi
  if declare -F stop_virtual_display >/dev/null; then stop_virtual_display; fi
}
trap cleanup EXIT

gl_env=()
if [[ -z ${DISPLAY:-} ]]; then
  source scripts/virtual-display.sh
  start_virtual_display
  export DISPLAY=$VDISPLAY
  gl_env=(LIBGL_ALWAYS_SOFTWARE=1)
fi

env "${gl_env[@]}" "$program" &
pid=$!

# Polls COMMAND every 0.1 s for up to SECONDS; true once it succeeds.
wait_for() {
  local seconds=$1
  shift
  local tries=$((seconds * 10))
  while ((tries-- > 0)); do
    if "$@"; then return 0; fi
    sleep 0.1
  done
  return 1
}
window_named() { xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -n1; }
box_open() { [[ -n $(window_named cubedemo4) ]]; }
main_window() { [[ -n $(window_named 'OpenGL Cube Demo 4') ]]; }

# "Cursor not loaded" comes first unless the cursor file is installed.
if wait_for 8 box_open; then
  xdotool windowactivate --sync "$(window_named cubedemo4)" key Return
  wait_for 8 bash -c '! xdotool search --onlyvisible --name "^cubedemo4\$" >/dev/null 2>&1' || true
fi
wait_for 10 main_window || { echo "soak: the main window did not appear" >&2; exit 1; }
window=$(window_named 'OpenGL Cube Demo 4')

maximised() { xprop -id "$window" _NET_WM_STATE | grep -q _NET_WM_STATE_MAXIMIZED_HORZ; }
normal() { ! maximised; }

# Full screen through the menu: a click on the first menu title (its
# caption has no accelerator), Down to its first item, Return. Esc leaves.
full_screen_cycle() {
  xdotool windowactivate --sync "$window"
  xdotool mousemove --window "$window" 20 10 click 1
  sleep 0.3
  xdotool key Down Return
  wait_for 10 maximised || { echo "soak: full screen did not start" >&2; return 1; }
  sleep 1
  xdotool key Escape
  wait_for 10 normal || { echo "soak: full screen did not end" >&2; return 1; }
  xdotool mousemove 0 0
}

key_burst() {
  local count=$1 text=""
  while ((${#text} < count)); do text+=xyzrmnsaoih; done
  xdotool windowactivate --sync "$window"
  xdotool type --delay 1 "${text:0:count}"
}

report() {
  local label=$1 status xres
  status=$(awk '/^(VmRSS|VmHWM):/ {printf "%s %s %s  ", $1, $2, $3}' "/proc/$pid/status")
  # xrestop's counts for the program's connections (matched by PID), summed.
  xres=$(xrestop -b -m 1 2>/dev/null | awk -v pid="$pid" '
    /^[0-9]+ - / { mine = $0 ~ ("PID: *" pid " *\\)") ; next }
    mine && /:/ && !/res_base|res_mask/ {
      split($0, kv, /[ \t]*:[ \t]*/); name = kv[1]; sub(/^[ \t]+/, "", name); gsub(/ /, "_", name)
      value = kv[2]; sub(/^~/, "", value)
      if (!(name in sum)) order[++n] = name
      sum[name] += value
    }
    END { for (i = 1; i <= n; i++) printf "%s=%s ", order[i], sum[order[i]] }')
  printf '%-10s %s\n           X: %s\n' "$label" "$status" "${xres:-(xrestop found no resources for PID $pid)}"
}

echo "soak: $minutes min, $cycles full-screen cycles, $keys keys; PID $pid on $DISPLAY"
report start

# Warm-up: every kind of work once, so caches and pools are filled.
sleep 5
full_screen_cycle
key_burst 200
sleep 5
report warm-up

start=$SECONDS
total=$((minutes * 60))
for ((i = 1; i <= cycles; i++)); do
  # Spread the cycles over the run; the key burst comes halfway.
  target=$((total * i / (cycles + 1)))
  while ((SECONDS - start < target)); do sleep 1; done
  full_screen_cycle
  if ((i == (cycles + 1) / 2)); then key_burst "$keys"; fi
done
((cycles > 0)) || key_burst "$keys"
while ((SECONDS - start < total)); do sleep 1; done
kill -0 "$pid" 2>/dev/null || { echo "soak: the program ended early" >&2; exit 1; }
report end
