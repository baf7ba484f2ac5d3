#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# What the program's frames cost against the floor: the same frames (render/
# and anim/) on a bare GLX window at the same 33 ms timerfd clock
# (bench/frame_floor.cpp, Xlib and GLX, no Qt), and glxgears unthrottled
# (546x427, vblank_mode=0) for scale. One virtual display, Mesa's llvmpipe;
# program, floor, glxgears, program, floor, glxgears..., once with the cores
# idle and once with a busy loop pinned to the first of them. All are timed at the
# buffer swap by an LD_PRELOAD shim (bench/tools/swap_stamps.c); nothing in
# them changes for it.
#
#   bash bench/compare_frame_cost.sh [ROTATIONS] [SECONDS]   (default 3 and 12)
#   PROGRAM=path/to/cubedemo4 to measure another build (default build/src/app/cubedemo4)
#   BEFORE=path/to/cubedemo4 adds that build as one more row, for before and after in one run
#   LOADS="idle" (or "busy") for one of the two halves only
#   CPUS=4-7 the cores everything runs on (taskset), the X server and window manager too
#
# Rows besides the program: the program with its panels frozen
# (cubedemo4_frozen_panels: the same sources, no status bar text change), the
# minimal Qt peer (qt_floor: QWindow and QOpenGLContext, the program's
# environment defaults), the floor and glxgears. Each program gets its own
# cursor file in a mount namespace of its own when one can be had.
#
# Per run: CPU per frame = user+sys ticks of /proc/PID/stat over the steady
# state (from 2 s after the first swap to the end) divided by the swaps in it;
# first visible = from just before exec to the end of the first swap made while
# the window is viewable (asked before each swap through a second X
# connection); peak RSS = VmHWM at the end; frame period and |interval - 33 ms|
# over the same steady state. Medians over the rotations are printed, with
# each one's ratio to the floor of its own rotation: the median and, in
# brackets, the lowest and highest of them; and what the panels cost, the
# program's CPU per frame less the frozen build's, rotation by rotation. The program's animated cursor file is created for the
# run when it is missing (a valid two-frame cursor), so no start-up box opens,
# and removed afterwards.
set -euo pipefail
cd "$(dirname "$0")/.."
rotations=${1:-3}
seconds=${2:-12}
program=${PROGRAM:-build/src/app/cubedemo4}
before=${BEFORE:-}
cpus=${CPUS:-4-7}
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

cmake --build build -j3 --target frame_floor qt_floor cubedemo4_frozen_panels >/dev/null
floor=$PWD/build/bench/frame_floor
qt_floor=$PWD/build/bench/qt_floor
frozen=$PWD/build/bench/cubedemo4_frozen_panels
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
# A cursor file of its own for each program, where the machine's is left alone.
own_cursor=()
if unshare --mount true 2>/dev/null; then
  own_cursor=(unshare --mount -- sh -c 'mount -t tmpfs tmpfs /mnt && mkdir -p /mnt/f/ImageLib/AniIcon &&
    "$0" ani /mnt/f/ImageLib/AniIcon/Varnok64.ani && exec "$@"' "$probe")
elif [[ ! -e $cursor ]]; then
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
# shellcheck disable=SC2086
for pid in $VDISPLAY_PIDS; do taskset -apc "$cpus" "$pid" >/dev/null; done

# run_one NAME LOAD ROTATION COMMAND...: one run, one result line in $work/results:
# name load cpu_ms_per_frame first_visible_ms peak_rss_mib mean_period_ms p99_dev_ms fps
run_one() {
  local name=$1 load=$2 rotation=$3
  shift 3
  local stamps=$work/$name.$load.$rotation
  local visible=$stamps.visible
  env DISPLAY="$VDISPLAY" LIBGL_ALWAYS_SOFTWARE=1 vblank_mode=0 SWAP_STAMPS="$stamps" SWAP_VISIBLE="$visible" \
    LD_PRELOAD="$shim" taskset -c "$cpus" "$probe" exec "$stamps" "${own_cursor[@]}" "$@" >/dev/null 2>&1 &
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
  awk -v name="$name" -v load="$load" -v rotation="$rotation" -v s0="$s0" -v s1="$s1" -v hz="$(getconf CLK_TCK)" -v vis="$(cat "$visible")" '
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
      printf "%s %s %.4f %.1f %.1f %.4f %.3f %.1f %d\n", name, load, 1000 * ticks / hz / frames,
        (vis - exec_ns) / 1e6, hwm / 1024, sum / n, dev[k], frames / ((t1 - t0) / 1e9), rotation
    }
    function isort(v, n,   i, j, x) {
      for (i = 2; i <= n; i++) { x = v[i]; for (j = i - 1; j >= 1 && v[j] > x; j--) v[j + 1] = v[j]; v[j + 1] = x }
    }' "$stamps" >>"$work/results"
}

for ((r = 1; r <= rotations; r++)); do
  for load in ${LOADS:-idle busy}; do
    if [[ $load == busy ]]; then
      taskset -c "${cpus%%[-,]*}" "$probe" spin &
      spinner=$!
    fi
    run_one cubedemo4 "$load" "$r" "$program"
    [[ -n $before ]] && run_one before "$load" "$r" "$before"
    run_one frozen "$load" "$r" "$frozen"
    run_one qt_floor "$load" "$r" "$qt_floor"
    run_one floor "$load" "$r" "$floor"
    run_one glxgears "$load" "$r" glxgears -geometry 546x427
    if [[ -n $spinner ]]; then
      kill "$spinner"; wait "$spinner" 2>/dev/null || true
      spinner=""
    fi
  done
done

echo "$rotations rotations of ${seconds} s each on Xvfb with llvmpipe, cores $cpus; program $program${before:+, before $before}"
echo "medians over the rotations; ratios to the floor of the same rotation: median [lowest-highest]"
awk -v loadlist="${LOADS:-idle busy}" -v names="cubedemo4${before:+ before} frozen qt_floor floor glxgears" '
  function sort(v, n,   i, j, x) { for (i = 2; i <= n; i++) { x = v[i]; for (j = i - 1; j >= 1 && v[j] > x; j--) v[j + 1] = v[j]; v[j + 1] = x } }
  function median(v, n) { sort(v, n); return n % 2 ? v[(n + 1) / 2] : (v[n / 2] + v[n / 2 + 1]) / 2 }
  # cell(NAME, LOAD, COLUMN, FORMAT): the median and its ratio to the floor, per rotation
  function cell(name, L, col, fmt,   r, n, m, v, q, lo, hi) {
    n = 0; m = 0
    for (r = 1; r <= rounds; r++) {
      if (!((name, L, r) in got) || !(("floor", L, r) in got)) continue
      v[++n] = val[name, L, r, col]
      q[++m] = val[name, L, r, col] / val["floor", L, r, col]
    }
    if (!n) return sprintf("%24s", "-")
    sort(q, m); lo = q[1]; hi = q[m]
    return sprintf(fmt " %5.2fx [%4.2f-%4.2f]", median(v, n), median(q, m), lo, hi)
  }
  { got[$1, $2, $9] = 1; for (i = 3; i <= 8; i++) val[$1, $2, $9, i] = $i; if ($9 > rounds) rounds = $9 }
  END {
    nn = split(names, name, " "); nl = split(loadlist, loads, " ")
    for (l = 1; l <= nl; l++) {
      L = loads[l]
      printf "%-5s %-10s %-30s %-30s %-30s %8s\n", L, "", "CPU per frame (ms)", "first visible (ms)", "peak RSS (MiB)", "fps"
      for (k = 1; k <= nn; k++) {
        N = name[k]
        printf "%-5s %-10s %-30s %-30s %-30s", L, N, cell(N, L, 3, "%7.3f"), cell(N, L, 4, "%7.0f"), cell(N, L, 5, "%7.1f")
        n = 0; for (r = 1; r <= rounds; r++) if ((N, L, r) in got) f[++n] = val[N, L, r, 8]
        printf " %8.1f\n", n ? median(f, n) : 0
      }
      # What the panels cost: CPU per frame less that of the frozen build, rotation by rotation.
      for (k = 1; k <= nn; k++) {
        N = name[k]
        if (N != "cubedemo4" && N != "before") continue
        n = 0
        for (r = 1; r <= rounds; r++)
          if (((N, L, r) in got) && (("frozen", L, r) in got)) d[++n] = val[N, L, r, 3] - val["frozen", L, r, 3]
        if (!n) continue
        m = median(d, n); sort(d, n)
        printf "%-5s %-10s panels cost %.3f ms per frame [%.3f to %.3f] (less frozen, per rotation)\n", L, N, m, d[1], d[n]
      }
    }
  }' "$work/results"
