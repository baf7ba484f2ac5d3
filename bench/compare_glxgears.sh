#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The program at its 33 ms clock against glxgears unthrottled (546x427,
# vblank_mode=0) on one virtual display with Mesa's llvmpipe, alternating
# program, glxgears, program, glxgears..., once with the other core idle and
# once with a busy loop pinned to core 1. Both are timed at the buffer swap by
# an LD_PRELOAD shim (bench/tools/swap_stamps.c); nothing in the program
# changes for it.
#
#   bash bench/compare_glxgears.sh [ROTATIONS] [SECONDS]   (default 3 and 12)
#   PROGRAM=path/to/cubedemo4 to measure another build (default build/src/app/cubedemo4)
#   LOADS="idle" (or "busy") for one of the two halves only
#
# Per run: CPU per frame = user+sys ticks of /proc/PID/stat over the steady
# state (from 2 s after the first swap to the end) divided by the swaps in it;
# exec to first swap from just before exec; peak RSS = VmHWM at the end; frame
# period and |interval - 33 ms| over the same steady state. Medians over the
# rotations are printed. Each rotation also times a plain busy loop (1.5 ms
# of work a tick, about what the program does between its tick and its swap)
# on the same 33 ms grid: its p99 is the machine's own pacing floor, which on
# a shared virtual machine moves from run to run. The program's animated cursor file is created for
# the run when it is missing (a valid two-frame cursor), so no start-up box
# opens, and removed afterwards.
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

tools=build/bench-tools
mkdir -p "$tools"
cc -O2 -Wall -Wextra -shared -fPIC -o "$tools/swap_stamps.so" bench/tools/swap_stamps.c -ldl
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

# run_one NAME LOAD ROTATION COMMAND...: one run, one result line in $work/results.
run_one() {
  local name=$1 load=$2 rotation=$3
  shift 3
  local stamps=$work/$name.$load.$rotation
  env DISPLAY="$VDISPLAY" LIBGL_ALWAYS_SOFTWARE=1 vblank_mode=0 SWAP_STAMPS="$stamps" LD_PRELOAD="$shim" \
    "$probe" exec "$stamps" "$@" >/dev/null 2>&1 &
  local pid=$! waited=0
  until [[ -s $stamps && $(wc -l <"$stamps") -ge 2 ]]; do
    sleep 0.1
    waited=$((waited + 1))
    if ((waited > 150)) || ! kill -0 "$pid" 2>/dev/null; then
      echo "$name did not swap within 15 s" >&2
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
  awk -v name="$name" -v load="$load" -v s0="$s0" -v s1="$s1" -v hz="$(getconf CLK_TCK)" '
    NR == 1 { exec_ns = $2; next }
    NR == 2 { first = $1 }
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
        (first - exec_ns) / 1e6, hwm / 1024, sum / n, dev[k], frames / ((t1 - t0) / 1e9)
    }
    function isort(v, n,   i, j, x) {
      for (i = 2; i <= n; i++) { x = v[i]; for (j = i - 1; j >= 1 && v[j] > x; j--) v[j + 1] = v[j]; v[j + 1] = x }
    }' "$stamps" >>"$work/results"
}

# run_floor LOAD ROTATION: the busy loop on the grid, one result line.
run_floor() {
  local stamps=$work/floor.$1.$2
  "$probe" grid "$stamps" "$seconds" 1.5
  awk -v load="$1" -v warmup="$warmup" '
    NR == 1 { next }
    NR == 2 { t0 = $1 + warmup * 1e9 }
    $1 > t0 { if (prev > t0) { d = ($1 - prev) / 1e6; sum += d; n++; dev[n] = d > 33 ? d - 33 : 33 - d } }
    { prev = $1 }
    END {
      for (i = 2; i <= n; i++) { x = dev[i]; for (j = i - 1; j >= 1 && dev[j] > x; j--) dev[j + 1] = dev[j]; dev[j + 1] = x }
      k = int(0.99 * n); if (k < 0.99 * n) k++; if (k < 1) k = 1
      printf "floor %s 0 0 0 %.4f %.3f 0\n", load, sum / n, dev[k]
    }' "$stamps" >>"$work/results"
}

for ((r = 1; r <= rotations; r++)); do
  for load in ${LOADS:-idle busy}; do
    if [[ $load == busy ]]; then
      taskset -c 1 "$probe" spin &
      spinner=$!
    fi
    run_one cubedemo4 "$load" "$r" "$program"
    run_one glxgears "$load" "$r" glxgears -geometry 546x427
    run_floor "$load" "$r"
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
  {
    for (i = 3; i <= 8; i++) vals[$1 " " $2 " " i] = vals[$1 " " $2 " " i] " " $i
  }
  END {
    printf "%-5s %-28s %10s %10s %7s  %s\n", "load", "", "cubedemo4", "glxgears", "ratio", "target"
    nl = split(loadlist, loads, " ")
    for (l = 1; l <= nl; l++) {
      L = loads[l]
      cpu = median("cubedemo4 " L " 3"); gcpu = median("glxgears " L " 3")
      st = median("cubedemo4 " L " 4"); gst = median("glxgears " L " 4")
      rss = median("cubedemo4 " L " 5"); grss = median("glxgears " L " 5")
      per = median("cubedemo4 " L " 6"); p99 = median("cubedemo4 " L " 7")
      fps = median("cubedemo4 " L " 8"); gfps = median("glxgears " L " 8")
      printf "%-5s %-28s %10.3f %10.3f %7.2f  <= 0.90x\n", L, "CPU per frame (ms)", cpu, gcpu, cpu / gcpu
      printf "%-5s %-28s %10.0f %10.0f %7.2f  <= 1.20x\n", L, "exec to first swap (ms)", st, gst, st / gst
      printf "%-5s %-28s %10.1f %10.1f %7.2f  <= 1.20x\n", L, "peak RSS (MiB)", rss, grss, rss / grss
      printf "%-5s %-28s %10.1f %10.1f\n", L, "frames per second", fps, gfps
      printf "%-5s %-28s %10.3f %10s %+6.2f%%  within 0.3%%\n", L, "mean frame period (ms)", per, "-", 100 * (per - 33) / 33
      printf "%-5s %-28s %10.3f %10s %7s  <= %s\n", L, "p99 |interval - 33 ms| (ms)", p99, "-", "", L == "idle" ? "1.0" : "1.5"
      printf "%-5s %-28s %10.3f %10s\n", L, "  floor: fixed 1.5 ms a tick", median("floor " L " 7"), "-"
    }
  }' "$work/results"
