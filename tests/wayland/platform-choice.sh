#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The platform the program picks on a Wayland session, on a headless sway of
# its own with XWayland, seen from outside in sway's window tree:
#   platform-choice.sh CASE PROGRAM
# CASE:
#   native        no QT_QPA_PLATFORM: native (xdg_shell), the scene drawn
#   no-gl         no EGL vendor for the program: XWayland, said once
#   no-plugin     Qt's Wayland plugin hidden (a mount namespace): XWayland
#   no-compositor WAYLAND_DISPLAY names no socket: XWayland
#   user-xcb      QT_QPA_PLATFORM=xcb: XWayland, nothing said
#   neither       no EGL vendor and no XWayland: one line, exit 1
# Exits 77 when sway, Xwayland, grim, wtype or Qt's Wayland plugin is
# missing, or (no-plugin) no mount namespace can be made. Every wait polls
# up to a generous limit.
set -uo pipefail

case_name=$1
program=$2

source "$(dirname "$0")/common.sh"
[[ -n ${common_loaded:-} ]] || { echo "FAIL: common.sh did not load"; exit 1; }
need_tools sway swaymsg Xwayland grim wtype convert /usr/bin/python3 unshare
need_wayland_plugin
make_work choice

sway_pid="" keeper_pid="" program_pid=""
stop() {
  for pid in $program_pid $keeper_pid $sway_pid; do
    pkill -TERM -P "$pid" 2>/dev/null
    kill "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
  done
  program_pid="" keeper_pid="" sway_pid=""
}
cleanup() {
  stop
  rm -rf "$work"
}
trap cleanup EXIT

xwayland=enable
[[ $case_name == neither ]] && xwayland=disable
cat >"$work/config" <<EOF
output HEADLESS-1 resolution 1024x768
xwayland $xwayland
for_window [app_id=".*"] floating enable, border none
for_window [class=".*"] floating enable, border none
EOF
chmod 644 "$work/config"

start_sway "$work/config"
# A keyboard that stays, for the cursor box's answer.
client wtype -s 3600000 2>/dev/null &
keeper_pid=$!

# XWayland's display, as sway hands it to what it starts.
x_display=""
if [[ $xwayland == enable ]]; then
  client swaymsg exec "echo \$DISPLAY >$runtime/display" >/dev/null
  display_known() { [[ -s $runtime/display ]]; }
  wait_for 30 display_known || fail "sway named no X display"
  x_display=$(cat "$runtime/display")
  [[ -n $x_display ]] || fail "sway runs no XWayland"
fi

# The program's windows, one line each: name|shell|app_id|x|y|width|height
# Debian's python3: one found first on PATH (a version manager's shim) can
# take a second to start, at every poll.
windows() {
  client swaymsg -r -t get_tree | /usr/bin/python3 -c '
import json, sys
def walk(node):
    if node.get("pid"):
        r = node["rect"]
        print("%s|%s|%s|%d|%d|%d|%d" % (node.get("name"), node.get("shell"), node.get("app_id"),
                                         r["x"], r["y"], r["width"], r["height"]))
    for child in node.get("nodes", []) + node.get("floating_nodes", []):
        walk(child)
walk(json.load(sys.stdin))'
}
form_line() { windows | grep '^OpenGL Cube Demo 4|' | head -1; }
form_shown() { [[ -n $(form_line) ]]; }
has_window() { windows | grep -q "$1"; }
no_window() { ! windows | grep -q "$1"; }

# The program runs as the compositor's user (XWayland lets in no other)
# with no platform named, unless the case names one.
program_env=(env -u QT_QPA_PLATFORM -u DISPLAY XDG_RUNTIME_DIR="$work/client-runtime"
  WAYLAND_DISPLAY="$runtime/wayland-1" LIBGL_ALWAYS_SOFTWARE=1)
mkdir -m 700 "$work/client-runtime"
[[ $(id -u) -eq 0 ]] && chown nobody "$work/client-runtime"
[[ -n $x_display ]] && program_env+=(DISPLAY="$x_display")
wrapper=()
want_shell=xwayland
# The one line said on standard error about the platform; empty: none.
want_note=""
case $case_name in
native)
  want_shell=xdg_shell
  ;;
no-gl | neither)
  # libglvnd then finds no EGL driver: no EGL display on the compositor.
  program_env+=(__EGL_VENDOR_LIBRARY_FILENAMES=/nonexistent)
  want_note="cubedemo4: no OpenGL on the Wayland compositor (no EGL display), using XWayland"
  ;;
no-plugin)
  # Qt finds its platform plugins in one folder: a copy of it without the
  # Wayland ones is mounted over it for the program alone.
  mkdir "$work/platforms"
  cp "$plugins"/platforms/libqxcb.so "$work/platforms/"
  wrapper=(unshare --mount)
  [[ $(id -u) -eq 0 ]] || wrapper=(unshare --mount --map-root-user)
  "${wrapper[@]}" mount --bind "$work/platforms" "$plugins/platforms" 2>/dev/null ||
    { echo "SKIP: no mount namespace can be made here"; exit 77; }
  wrapper+=(bash -c 'mount --bind "$0" "$1" && shift && exec "$@"' "$work/platforms" "$plugins/platforms")
  want_note="cubedemo4: no Qt Wayland platform plugin, using XWayland"
  ;;
no-compositor)
  program_env+=(WAYLAND_DISPLAY="$work/no-compositor")
  want_note="cubedemo4: no Wayland compositor at \"$work/no-compositor\", using XWayland"
  ;;
user-xcb)
  program_env+=(QT_QPA_PLATFORM=xcb)
  ;;
*)
  fail "unknown case"
  ;;
esac

need_mnt
"${with_mnt[@]}" -- "${wrapper[@]}" "${as_user[@]}" "${program_env[@]}" "$(reachable "$program")" \
  >"$work/program.log" 2>&1 &
program_pid=$!

# The lines on standard error about the platform.
notes() { grep -c -e 'using XWayland' -e 'natively:' "$work/program.log"; }

if [[ $case_name == neither ]]; then
  exited() { ! kill -0 "$program_pid" 2>/dev/null; }
  wait_for 60 exited || fail "still running"
  wait "$program_pid"
  code=$?
  program_pid=""
  [[ $code -eq 1 ]] || fail "exit code $code, not 1"
  want="cubedemo4: cannot open display: DISPLAY is not set (an X11 display or XWayland is needed);"
  want+=" natively: no OpenGL on the Wayland compositor (no EGL display)"
  [[ $(cat "$work/program.log") == "$want" ]] || fail "not the one line: $want"
  echo "PASS ($case_name)"
  exit 0
fi

wait_for 60 form_shown || fail "the form never showed"
IFS='|' read -r _ shell app_id form_x form_y form_w form_h <<<"$(form_line)"
[[ $shell == "$want_shell" ]] || fail "the form's shell is $shell, not $want_shell"
if [[ $want_shell == xdg_shell ]]; then
  [[ $app_id == cubedemo4 ]] || fail "app_id $app_id, not cubedemo4"
fi
if [[ -n $want_note ]]; then
  [[ $(notes) -eq 1 ]] && grep -qxF "$want_note" "$work/program.log" || fail "not said once: $want_note"
else
  [[ $(notes) -eq 0 ]] || fail "a platform note where none belongs"
fi

# The cursor box comes once the form is active (the program's /mnt is
# empty); then the scene, drawn with GL on whichever platform.
wait_for 60 has_window '^cubedemo4|' || fail "no cursor box"
answer_box() {
  no_window '^cubedemo4|' && return 0
  client wtype -k Return
  wait_for 3 no_window '^cubedemo4|'
}
wait_for 60 answer_box || fail "the cursor box did not go away"
scene_drawn() {
  client grim -t ppm "$runtime/shot.ppm" || return 1
  convert "$runtime/shot.ppm" -crop "${form_w}x$((form_h - 60))+$form_x+$((form_y + 30))" +repage "$work/scene.png"
  awk -v a="$(convert "$work/scene.png" -colorspace gray -format '%[fx:maxima]' info:)" 'BEGIN { exit !(a > 0.3) }'
}
wait_for 30 scene_drawn || fail "the scene stayed black"
kill -0 "$program_pid" 2>/dev/null || fail "the program ended"
echo "PASS ($case_name)"
