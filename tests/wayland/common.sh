# shellcheck shell=bash
# SPDX-License-Identifier: MIT
# What the Wayland test scripts share, sourced after they set case_name
# (and scale, where they have one).

# need_tools TOOL...: exits 77 unless every tool is installed.
need_tools() {
  local tool
  for tool in "$@"; do
    command -v "$tool" >/dev/null || { echo "SKIP: $tool is not installed"; exit 77; }
  done
}

# Exits 77 without Qt's Wayland platform plugin; sets $plugins, Qt's
# plugin folder.
need_wayland_plugin() {
  plugins=$(qtpaths6 --plugin-dir 2>/dev/null || qmake6 -query QT_INSTALL_PLUGINS 2>/dev/null ||
    echo /usr/lib/x86_64-linux-gnu/qt6/plugins)
  if [[ ! -e $plugins/platforms/libqwayland-generic.so ]]; then
    echo "SKIP: Qt's Wayland plugin is not installed (qt6-wayland)"
    exit 77
  fi
}

# make_work NAME: $work, and the compositor's $runtime in it. Compositors
# refuse to run as root: then they run as nobody ($as_user), who owns it.
make_work() {
  work=$(mktemp -d "/tmp/cubedemo4-$1.XXXXXX")
  chmod 755 "$work"
  runtime=$work/runtime
  mkdir -m 700 "$runtime"
  as_user=()
  if [[ $(id -u) -eq 0 ]]; then
    chown nobody "$runtime"
    as_user=(setpriv --reuid=nobody --regid=nogroup --clear-groups --)
  fi
}

# reachable FILE: a path of FILE that $as_user can run: a copy in $work
# when the checkout may sit where that user cannot reach (a 0700 home). For
# the program, its helpers in ../libexec come along.
reachable() {
  if ((${#as_user[@]} == 0)); then
    echo "$1"
    return
  fi
  local dir
  dir=$work/reachable/$(basename "$(dirname "$1")")
  mkdir -p "$dir"
  cp "$1" "$dir/" || return 1
  if [[ -d ${1%/*}/../libexec ]]; then cp -r "${1%/*}/../libexec" "$work/reachable/" || return 1; fi
  chmod -R a+rX "$work/reachable"
  echo "$dir/${1##*/}"
}

# The program runs with a /mnt of its own (see with-mnt.sh):
# "${with_mnt[@]}" [FILE PATH] -- COMMAND... need_mnt [FILE PATH] exits 77,
# saying why, where none can be made.
with_mnt=(bash "$(dirname "${BASH_SOURCE[0]}")/../with-mnt.sh")
need_mnt() {
  local why
  why=$("${with_mnt[@]}" "$@" -- true 2>&1) && return 0
  echo "${why:-SKIP: no /mnt of its own for the program}"
  exit 77
}

fail() {
  echo "FAIL ($case_name${scale:+, scale $scale}): $*"
  [[ -f $work/program.log ]] && sed 's/^/  program: /' "$work/program.log" | tail -20
  exit 1
}

# Polls "$@" every 0.2 s for up to $1 seconds.
wait_for() {
  local limit=$1
  shift
  local end=$((SECONDS + limit))
  until "$@"; do
    ((SECONDS < end)) || return 1
    sleep 0.2
  done
}

# start_sway CONFIG: a headless sway on $runtime/wayland-1 ($sway_pid), and
# client to run a command as its client.
start_sway() {
  compositor_env=(env -i PATH=/usr/bin:/bin XDG_RUNTIME_DIR="$runtime" WAYLAND_DISPLAY=wayland-1)
  "${as_user[@]}" "${compositor_env[@]}" WLR_BACKENDS=headless WLR_LIBINPUT_NO_DEVICES=1 WLR_RENDERER=pixman \
    sway -c "$1" >"$work/sway.log" 2>&1 &
  sway_pid=$!
  sway_up() { ls "$runtime"/sway-ipc.*.sock >/dev/null 2>&1 && [[ -S $runtime/wayland-1 ]]; }
  wait_for 30 sway_up || fail "sway did not start: $(tail -5 "$work/sway.log")"
  swaysock=$(ls "$runtime"/sway-ipc.*.sock)
}
client() { "${as_user[@]}" "${compositor_env[@]}" SWAYSOCK="$swaysock" "$@"; }

# crop FILE X Y W H OUT: that part of FILE; X, Y, W, H in logical pixels.
crop() {
  convert "$1" -crop "$(($4 * scale))x$(($5 * scale))+$(($2 * scale))+$(($3 * scale))" +repage "$6"
}
# The brightest grey level in a PNG, 0 to 1.
brightest() { convert "$1" -colorspace gray -format '%[fx:maxima]' info:; }
# above VALUE LIMIT: whether VALUE > LIMIT, as numbers.
above() { awk -v a="$1" -v b="$2" 'BEGIN { exit !(a > b) }'; }
# differs A B: whether two images differ in any pixel; a comparison that
# cannot be made fails the test.
differs() {
  local out status=0
  out=$(compare -metric AE "$1" "$2" null: 2>&1) || status=$?
  case $status in
    0) return 1 ;;
    1) return 0 ;;
    *) fail "cannot compare $1 with $2: $out" ;;
  esac
}

# Fails unless the Angle panel changes between screenshots; shot, panel_x and
# status_y are the script's own.
expect_angle_moving() {
  local first
  first=$(shot) || fail "no screenshot"
  crop "$first" "$(panel_x 3)" "$status_y" 70 24 "$work/angle0.png"
  angle_moved() {
    local file
    file=$(shot) || return 1
    crop "$file" "$(panel_x 3)" "$status_y" 70 24 "$work/angle.png"
    differs "$work/angle0.png" "$work/angle.png"
  }
  wait_for 30 angle_moved || fail "the Angle panel never changed"
}

# Sourced whole: the scripts check this before they go on.
# shellcheck disable=SC2034 # read by the scripts that source this
common_loaded=1
