#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Runs the program natively on a headless weston of its own, where Qt draws
# the title bar itself, and checks one thing through screenshots
# (weston-screenshooter):
#   run-weston-case.sh CASE PROGRAM [SCALE]
# CASE: window, angle, scene; SCALE: the output's scale, its size 1024x768
# in logical pixels. A headless weston has no seat: nothing can be typed
# and no window is ever activated. Exits 77 when weston,
# weston-screenshooter or Qt's Wayland plugin is missing. Every wait polls
# up to a generous limit.
set -uo pipefail

case_name=$1
program=$2
scale=${3:-1}

source "$(dirname "$0")/common.sh"
[[ -n ${common_loaded:-} ]] || { echo "FAIL: common.sh did not load"; exit 1; }
need_tools weston weston-screenshooter convert compare
need_wayland_plugin
make_work weston
shots=$work/shots
mkdir -m 755 "$shots"
[[ $(id -u) -eq 0 ]] && chown nobody "$shots"

weston_pid="" program_pid=""
cleanup() {
  for pid in $program_pid $weston_pid; do
    pkill -TERM -P "$pid" 2>/dev/null
    kill "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
  done
  rm -rf "$work"
}
trap cleanup EXIT

# A black desktop with no panel and no animations, so the window is the
# only thing on it.
cat >"$work/weston.ini" <<EOF
[core]
idle-time=0
[shell]
background-color=0xff000000
panel-position=none
locking=false
startup-animation=none
animation=none
close-animation=none
focus-animation=none
EOF
chmod 644 "$work/weston.ini"

compositor_env=(env -i PATH=/usr/bin:/bin XDG_RUNTIME_DIR="$runtime")
# --debug lets weston-screenshooter take screenshots.
"${as_user[@]}" "${compositor_env[@]}" weston --backend=headless-backend.so --use-pixman --socket=wayland-1 \
  --width=1024 --height=768 --scale="$scale" --debug --config="$work/weston.ini" >"$work/weston.log" 2>&1 &
weston_pid=$!

weston_up() { [[ -S $runtime/wayland-1 ]]; }
wait_for 30 weston_up || fail "weston did not start: $(tail -5 "$work/weston.log")"

shot_number=0
# Takes a screenshot of the output, in its pixels; prints its path.
shot() {
  shot_number=$((shot_number + 1))
  rm -f "$shots"/*.png
  (cd "$shots" && "${as_user[@]}" "${compositor_env[@]}" WAYLAND_DISPLAY=wayland-1 weston-screenshooter) >/dev/null 2>&1 || return 1
  local file
  file=$(ls "$shots"/*.png 2>/dev/null | head -1)
  [[ -n $file ]] || return 1
  # The output's alpha comes through where a surface is transparent: laid
  # on black, as a screen shows it.
  convert "$file" -background black -alpha remove -alpha off "$work/shot$shot_number.png" || return 1
  echo "$work/shot$shot_number.png"
}

XDG_RUNTIME_DIR=$work/client-runtime
mkdir -m 700 "$XDG_RUNTIME_DIR"
env -u DISPLAY XDG_RUNTIME_DIR="$XDG_RUNTIME_DIR" WAYLAND_DISPLAY="$runtime/wayland-1" QT_QPA_PLATFORM=wayland \
  LIBGL_ALWAYS_SOFTWARE=1 "$program" >"$work/program.log" 2>&1 &
program_pid=$!

# The window's outer rectangle, title bar included, in logical pixels: all
# that is not the black desktop.
form_x="" form_y="" form_w="" form_h=""
form_found() {
  local file box
  file=$(shot) || return 1
  box=$(convert "$file" -trim -format '%w %h %X %Y' info: 2>/dev/null) || return 1
  read -r form_w form_h form_x form_y <<<"$box"
  form_x=$((${form_x#+} / scale)) form_y=$((${form_y#+} / scale))
  form_w=$((form_w / scale)) form_h=$((form_h / scale))
  ((form_w > 100 && form_h > 100))
}
wait_for 60 form_found || fail "the form never showed"
# Qt's own title bar: 30 above the client area, a 3-pixel border elsewhere.
client_x=$((form_x + 3))
client_y=$((form_y + 30))
status_y=$((form_y + form_h - 3 - 24))
panel_x() { echo $((client_x + $1 * 72)); }
status_painted() {
  local file
  file=$(shot) || return 1
  crop "$file" "$client_x" $((status_y + 4)) $((form_w - 6)) 18 "$work/status.png"
  above "$(brightest "$work/status.png")" 0.7
}

case $case_name in
window)
  wait_for 30 status_painted || fail "no status bar"
  form_found || fail "no screenshot"
  [[ $form_w -eq 546 && $form_h -eq 427 ]] || fail "outer size ${form_w}x$form_h, not 546x427"
  file=$(shot) || fail "no screenshot"
  crop "$file" "$client_x" $((client_y + 2)) $((form_w - 6)) 14 "$work/menu.png"
  above "$(brightest "$work/menu.png")" 0.7 || fail "no menu bar"
  ;;
angle)
  wait_for 30 status_painted || fail "no status bar"
  expect_angle_moving
  ;;
scene)
  scene_drawn() {
    local file
    file=$(shot) || return 1
    # Clear of the menu bar and the status bar.
    crop "$file" "$client_x" $((client_y + 30)) $((form_w - 6)) $((form_h - 90)) "$work/scene.png"
    above "$(brightest "$work/scene.png")" 0.3
  }
  wait_for 30 scene_drawn || fail "the scene stayed black"
  ;;
*)
  fail "unknown case"
  ;;
esac
echo "PASS ($case_name, scale $scale)"
