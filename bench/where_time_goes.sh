#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Where each program's CPU time goes, by library: perf cpu-clock samples of
# the whole process (every thread) over its steady state, per frame. The
# program, the program with frozen panels, the minimal Qt peer and the floor
# run one after the other, each pinned to the same cores as its X server,
# ROUNDS times; medians of ms per frame are printed.
#
#   bash bench/where_time_goes.sh [ROUNDS] [SECONDS]   (default 3 and 10)
#   PROGRAM=path/to/cubedemo4, BEFORE=path/to/another/cubedemo4, CPUS=4-7 as in compare_frame_cost.sh
#
# Groups: Qt (libQt6*), llvmpipe (Mesa's driver, LLVM and the code it
# generates, which perf sees as anonymous memory), libGL (libGL, GLX, glapi,
# GLdispatch), kernel, libc (libc, libm, the dynamic loader), the program
# (its executable), other (xcb, X11, C++ runtime, fonts, ...).
set -euo pipefail
cd "$(dirname "$0")/.."
rounds=${1:-3}
seconds=${2:-10}
program=${PROGRAM:-build/src/app/cubedemo4}
before=${BEFORE:-}
cpus=${CPUS:-4-7}
warmup=2
command -v perf >/dev/null || { echo "needs perf (apt-get install linux-perf)" >&2; exit 1; }
[[ -x $program ]] || { echo "build first: bash scripts/build.sh cubedemo4" >&2; exit 1; }
cmake --build build -j3 --target frame_floor qt_floor cubedemo4_frozen_panels >/dev/null
tools=build/bench-tools
mkdir -p "$tools"
cc -O2 -Wall -Wextra -shared -fPIC -o "$tools/swap_stamps.so" bench/tools/swap_stamps.c -ldl -lxcb
cc -O2 -Wall -Wextra -o "$tools/bench_probe" bench/tools/bench_probe.c
shim=$PWD/$tools/swap_stamps.so
probe=$PWD/$tools/bench_probe
work=$(mktemp -d)
own_cursor=()
if unshare --mount true 2>/dev/null; then
  own_cursor=(unshare --mount -- sh -c 'mount -t tmpfs tmpfs /mnt && mkdir -p /mnt/f/ImageLib/AniIcon &&
    "$0" ani /mnt/f/ImageLib/AniIcon/Varnok64.ani && exec "$@"' "$probe")
fi
source scripts/virtual-display.sh
trap 'stop_virtual_display; rm -rf "$work"' EXIT
start_virtual_display
# shellcheck disable=SC2086
for pid in $VDISPLAY_PIDS; do taskset -apc "$cpus" "$pid" >/dev/null; done

# sample NAME ROUND COMMAND...: one line "NAME group ms_per_frame" per group
sample() {
  local name=$1 round=$2
  shift 2
  local stamps=$work/$name.$round
  env DISPLAY="$VDISPLAY" LIBGL_ALWAYS_SOFTWARE=1 SWAP_STAMPS="$stamps" LD_PRELOAD="$shim" \
    taskset -c "$cpus" "${own_cursor[@]}" "$@" >/dev/null 2>&1 &
  local pid=$! waited=0
  until [[ -s $stamps ]]; do
    sleep 0.1
    waited=$((waited + 1))
    ((waited < 150)) && kill -0 "$pid" 2>/dev/null || { echo "$name never swapped" >&2; kill "$pid" 2>/dev/null; return 1; }
  done
  sleep "$warmup"
  local f0 f1
  f0=$(wc -l <"$stamps")
  perf record -q -e cpu-clock -F 2000 -p "$pid" -o "$work/perf.data" -- sleep "$seconds" >/dev/null 2>&1
  f1=$(wc -l <"$stamps")
  kill "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  perf report -i "$work/perf.data" --sort dso --stdio -n -q 2>/dev/null | awk -v name="$name" -v round="$round" \
    -v frames=$((f1 - f0)) -v exe="$(basename "$1")" '
    NF >= 3 {
      n = $2; dso = $3
      if (dso ~ /^libQt6/) g = "Qt"
      else if (dso ~ /swrast|gallium|libLLVM|^\[unknown\]|^\[JIT\]|anon|^perf-/) g = "llvmpipe"
      else if (dso ~ /^libGL|^libglapi|^libGLX|^libGLdispatch/) g = "libGL"
      else if (dso ~ /kernel/) g = "kernel"
      else if (dso ~ /^libc\.|^libm\.|^ld-linux/) g = "libc"
      else if (dso == exe) g = "program"
      else g = "other"
      s[g] += n; total += n
    }
    END {
      split("Qt llvmpipe libGL kernel libc program other", order, " ")
      for (i = 1; i <= 7; i++) printf "%s %d %s %.4f\n", name, round, order[i], 1000 * s[order[i]] / 2000 / frames
      printf "%s %d total %.4f\n", name, round, 1000 * total / 2000 / frames
    }' >>"$work/results"
}

names="cubedemo4${before:+ before} frozen qt_floor floor"
for ((r = 1; r <= rounds; r++)); do
  sample cubedemo4 "$r" "$program"
  [[ -n $before ]] && sample before "$r" "$before"
  sample frozen "$r" build/bench/cubedemo4_frozen_panels
  sample qt_floor "$r" build/bench/qt_floor
  sample floor "$r" build/bench/frame_floor
done

echo "perf cpu-clock, ms per frame by library, medians of $rounds rounds of ${seconds} s, cores $cpus"
awk -v names="$names" '
  function median(key,   n, v, i, j, x) {
    n = split(vals[key], v, " ")
    for (i = 2; i <= n; i++) { x = v[i]; for (j = i - 1; j >= 1 && v[j] > x; j--) v[j + 1] = v[j]; v[j + 1] = x }
    return n % 2 ? v[(n + 1) / 2] : (v[n / 2] + v[n / 2 + 1]) / 2
  }
  { vals[$1 " " $3] = vals[$1 " " $3] " " $4 }
  END {
    split("Qt llvmpipe libGL kernel libc program other total", groups, " ")
    printf "%-10s", ""; for (g = 1; g <= 8; g++) printf " %8s", groups[g]; printf "\n"
    nn = split(names, name, " ")
    for (k = 1; k <= nn; k++) {
      printf "%-10s", name[k]
      for (g = 1; g <= 8; g++) printf " %8.3f", median(name[k] " " groups[g])
      printf "\n"
    }
  }' "$work/results"
