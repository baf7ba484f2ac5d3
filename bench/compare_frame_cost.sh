#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# What the program's frames cost against the floor: the same frames (render/
# and anim/) on a bare GLX window at the same 33 ms timerfd clock
# (bench/frame_floor.cpp, Xlib and GLX, no Qt), and glxgears unthrottled
# (546x427, vblank_mode=0) for scale. One virtual display, Mesa's llvmpipe;
# program, floor, glxgears, program, floor, glxgears..., once with the other
# core idle and once with a busy loop pinned to core 1. All are timed at the
# buffer swap by an LD_PRELOAD shim (bench/tools/swap_stamps.c); nothing in
# them changes for it.
#
#   bash bench/compare_frame_cost.sh [ROTATIONS] [SECONDS]   (default 3 and 12)
#   PROGRAM=path/to/cubedemo4 to measure another build (default build/src/app/cubedemo4)
#   LOADS="idle" (or "busy") for one of the two halves only
#
# Per run: CPU per frame = user+sys ticks of /proc/PID/stat over the steady
# state (from 2 s after the first swap to the end) divided by the swaps in it;
# first visible = from just before exec to the end of the first swap made while
# the window is viewable (asked before each swap through a second X
# connection); peak RSS = VmHWM at the end; frame period and |interval - 33 ms|
# over the same steady state. Medians over the rotations are printed, with
# ratios to the floor. The program's animated cursor file is created for the
# run when it is missing (a valid two-frame cursor), so no start-up box opens,
# and removed afterwards.
set -euo pipefail
cd "$(dirname "$0")/.."
rotations=${1:-3}
seconds=${2:-12}
program=${PROGRAM:-build/src/app/cubedemo4}
warmup=2
[[ -x $program ]] || { echo "build first: bash scripts/build.sh cubedemo4" >&2; exit 1; }

need=()
command -v glxgears >/dev/null || need+=(mesa-utils)
command -v cc >/dev/null || need+=(gcc)
command -v taskset >/dev/null || need+=(util-linux)
if ((${#need[@]})); then
  sudo_cmd=()
  [[ $(id -u) -ne 0 ]] && sudo_cmd=(sudo)
  "${sudo_cmd[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -qq
  "${sudo_cmd[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${need[@]}"
fi

cmake --build build -j3 --target frame_floor >/dev/null
floor=$PWD/build/bench/frame_floor
tools=build/bench-tools
mkdir -p "$tools"
cc -O2 -Wall -Wextra -shared -fPIC -o "$tools/swap_stamps.so" bench/tools/swap_stamps.c -ldl -lxcb
cc -O2 -Wall -Wextra -o "$tools/bench_probe" bench/tools/bench_probe.c
shim=$PWD/$tools/swap_stamps.so
probe=$PWD/$tools/bench_probe
work=$(mktemp -d)

cursor=/mnt/f/ImageLib/AniIcon/Varnok64.ani
made_cursor=""
made_dirs=()
if [[ ! -e $cursor ]]; then
  for d in /mnt/f /mnt/f/ImageLib /mnt/f/ImageLib/AniIcon; do
    [[ -d $d ]] || { mkdir "$d"; made_dirs=("$d" "${made_dirs[@]}"); }
  done
  "$probe" ani "$cursor"
  made_cursor=$cursor
fi

spinner=""
source scripts/virtual-display.sh
cleanup() {
  [[ -n $spinner ]] && { kill "$spinner" 2>/dev/null; wait "$spinner" 2>/dev/null || true; }
  stop_virtual_display
  [[ -n $made_cursor ]] && rm -f "$made_cursor"
  for d in "${made_dirs[@]}"; do rmdir "$d" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT
start_virtual_display

# run_one NAME LOAD ROTATION COMMAND...: one run, one result line in $work/results:
# name load cpu_ms_per_frame first_visible_ms peak_rss_mib mean_period_ms p99_dev_ms fps
run_one() {
  local name=$1 load=$2 rotation=$3
  shift 3
  local stamps=$work/$name.$load.$rotation
  local visible=$stamps.visible
  env DISPLAY="$VDISPLAY" LIBGL_ALWAYS_SOFTWARE=1 vblank_mode=0 SWAP_STAMPS="$stamps" SWAP_VISIBLE="$visible" \
    LD_PRELOAD="$shim" "$probe" exec "$stamps" "$@" >/dev/null 2>&1 &
  local pid=$! waited=0
  until [[ -s $stamps && $(wc -l <"$stamps") -ge 2 && -s $visible ]]; do
    sleep 0.1
    waited=$((waited + 1))
    if ((waited > 150)) || ! kill -0 "$pid" 2>/dev/null; then
      echo "$name did not swap on a viewable window within 15 s" >&2
      kill "$pid" 2>/dev/null || true
      wait "$pid" 2>/dev/null || true
      return 1
    fi
  done
  sleep "$warmup"
  local s0 s1
  s0=$("$probe" sample "$pid")
  sleep $((seconds - warmup))
  s1=$("$probe" sample "$pid")
  kill "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  awk -v name="$name" -v load="$load" -v s0="$s0" -v s1="$s1" -v hz="$(getconf CLK_TCK)" -v vis="$(cat "$visible")" '
    NR == 1 { exec_ns = $2; next }
    {
      if ($1 > t0 && $1 <= t1) {
        frames++
        if (prev > t0) { d = ($1 - prev) / 1e6; sum += d; n++; dev[n] = d > 33 ? d - 33 : 33 - d }
      }
      prev = $1
    }
    BEGIN { split(s0, a, " "); split(s1, b, " "); t0 = a[1]; t1 = b[1]; ticks = b[2] - a[2]; hwm = b[3] }
    END {
      isort(dev, n)
      k = int(0.99 * n); if (k < 0.99 * n) k++; if (k < 1) k = 1
      printf "%s %s %.4f %.1f %.1f %.4f %.3f %.1f\n", name, load, 1000 * ticks / hz / frames,
        (vis - exec_ns) / 1e6, hwm / 1024, sum / n, dev[k], frames / ((t1 - t0) / 1e9)
    }
    function isort(v, n,   i, j, x) {
      for (i = 2; i <= n; i++) { x = v[i]; for (j = i - 1; j >= 1 && v[j] > x; j--) v[j + 1] = v[j]; v[j + 1] = x }
    }' "$stamps" >>"$work/results"
}

for ((r = 1; r <= rotations; r++)); do
  for load in ${LOADS:-idle busy}; do
    if [[ $load == busy ]]; then
      taskset -c 1 "$probe" spin &
      spinner=$!
    fi
    run_one cubedemo4 "$load" "$r" "$program"
    run_one floor "$load" "$r" "$floor"
    run_one glxgears "$load" "$r" glxgears -geometry 546x427
    if [[ -n $spinner ]]; then
      kill "$spinner"; wait "$spinner" 2>/dev/null || true
      spinner=""
    fi
  done
done

echo "$rotations rotations of ${seconds} s each on Xvfb with llvmpipe; medians; program $program"
awk -v loadlist="${LOADS:-idle busy}" '
  function median(key,   n, i, j, x, v) {
    n = split(vals[key], v, " ")
    for (i = 2; i <= n; i++) { x = v[i]; for (j = i - 1; j >= 1 && v[j] > x; j--) v[j + 1] = v[j]; v[j + 1] = x }
    return n % 2 ? v[(n + 1) / 2] : (v[n / 2] + v[n / 2 + 1]) / 2
  }
  function row(L, label, col, fmt, target,   p, f, g) {
    p = median("cubedemo4 " L " " col); f = median("floor " L " " col); g = median("glxgears " L " " col)
    printf "%-5s %-24s " fmt " " fmt " " fmt " %7.2f %7.2f  %s\n", L, label, p, f, g, p / f, g / f, target
  }
  { for (i = 3; i <= 8; i++) vals[$1 " " $2 " " i] = vals[$1 " " $2 " " i] " " $i }
  END {
    printf "%-5s %-24s %9s %9s %9s %7s %7s  %s\n", "load", "", "cubedemo4", "floor", "glxgears", "prog/fl", "gears/fl", "target"
    nl = split(loadlist, loads, " ")
    for (l = 1; l <= nl; l++) {
      L = loads[l]
      row(L, "CPU per frame (ms)", 3, "%9.3f", "<= 1.10x floor")
      row(L, "first visible (ms)", 4, "%9.0f", "<= 1.20x floor")
      row(L, "peak RSS (MiB)", 5, "%9.1f", "<= 111 MiB")
      row(L, "frames per second", 8, "%9.1f", "")
      printf "%-5s %-24s %9.3f %9.3f %9s\n", L, "mean frame period (ms)", median("cubedemo4 " L " 6"), median("floor " L " 6"), "-"
      printf "%-5s %-24s %9.3f %9.3f %9s\n", L, "p99 |interval - 33| (ms)", median("cubedemo4 " L " 7"), median("floor " L " 7"), "-"
    }
  }' "$work/results"
