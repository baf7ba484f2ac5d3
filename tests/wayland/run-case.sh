#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Runs the program natively on Wayland, on a headless sway of its own, and
# checks one thing through screenshots (grim), typed keys (wtype) and sway's
# window tree (swaymsg):
#   run-case.sh CASE PROGRAM [SCALE]
# CASE: window, box, still, cursor, angle, scene, keys, fullscreen, exit, close; SCALE: the output's
# scale, its size 1024x768 in logical pixels. Exits 77 when sway,
# grim, wtype or Qt's Wayland plugin is missing. Every wait polls up to a
# generous limit; keys that may be lost are typed again.
set -uo pipefail

case_name=$1
program=$2
scale=${3:-1}

source "$(dirname "$0")/common.sh"
[[ -n ${common_loaded:-} ]] || { echo "FAIL: common.sh did not load"; exit 1; }
need_tools sway swaymsg grim wtype convert /usr/bin/python3
need_wayland_plugin
make_work wayland

sway_pid="" keeper_pid="" program_pid="" pointer_pid=""
stop() {
  for pid in $pointer_pid $program_pid $keeper_pid $sway_pid; do
    pkill -TERM -P "$pid" 2>/dev/null
    kill "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
  done
  pointer_pid="" program_pid="" keeper_pid="" sway_pid=""
}
x11_program_pid=""
cleanup() {
  stop
  if [[ -n $x11_program_pid ]]; then
    kill "$x11_program_pid" 2>/dev/null
    wait "$x11_program_pid" 2>/dev/null
  fi
  declare -F stop_virtual_display >/dev/null && stop_virtual_display
  rm -rf "$work"
}
trap cleanup EXIT

cat >"$work/config" <<EOF
output HEADLESS-1 resolution $((1024 * scale))x$((768 * scale)) scale $scale
xwayland disable
for_window [app_id=".*"] floating enable, border none
EOF
chmod 644 "$work/config"

start_sway "$work/config"
# A keyboard that stays: without one the seat loses its keyboard each time
# a wtype exits, and the program its focus (and any open menu).
client wtype -s 3600000 2>/dev/null &
keeper_pid=$!
type_keys() { client wtype "$@"; }

# The program's windows, one line each: name|x|y|width|height|fullscreen
# Debian's python3: one found first on PATH (a version manager's shim) can
# take a second to start, at every poll.
windows() {
  client swaymsg -r -t get_tree | /usr/bin/python3 -c '
import json, sys
def walk(node):
    if node.get("pid"):
        r = node["rect"]
        print("%s|%d|%d|%d|%d|%d" % (node.get("name"), r["x"], r["y"], r["width"], r["height"], node.get("fullscreen_mode", 0)))
    for child in node.get("nodes", []) + node.get("floating_nodes", []):
        walk(child)
walk(json.load(sys.stdin))'
}
form_line() { windows | grep '^OpenGL Cube Demo 4|' | head -1; }
has_window() { windows | grep -q "$1"; }
no_window() { ! windows | grep -q "$1"; }

shot_number=0
# Takes a screenshot; prints its path.
shot() {
  shot_number=$((shot_number + 1))
  # Uncompressed: a PNG of the whole output takes grim a good part of a second.
  local file=$runtime/shot$shot_number.ppm
  client grim -t ppm "$file" || return 1
  mv "$file" "$work/shot$shot_number.ppm"
  echo "$work/shot$shot_number.ppm"
}

XDG_RUNTIME_DIR=$work/client-runtime
mkdir -m 700 "$XDG_RUNTIME_DIR"
# The program's /mnt, where it looks for its cursor file: empty, or in the
# cursor case holding a file made here.
mnt=()
if [[ $case_name == cursor ]]; then
  [[ -n ${CUBEDEMO4_VIRTUAL_POINTER:-} && -n ${CUBEDEMO4_CURSOR_FIXTURE:-} ]] ||
    { echo "SKIP: no virtual pointer or cursor fixture maker"; exit 77; }
  cursor_path=$("$program" --help | grep -o '/mnt/[^ ]*\.ani' | head -1)
  [[ -n $cursor_path ]] || fail "the program does not tell its cursor file"
  "$CUBEDEMO4_CURSOR_FIXTURE" "$work/cursor.ani" || fail "no cursor fixture"
  mnt=("$work/cursor.ani" "$cursor_path")
fi
need_mnt "${mnt[@]}"
"${with_mnt[@]}" "${mnt[@]}" -- env -u DISPLAY XDG_RUNTIME_DIR="$XDG_RUNTIME_DIR" WAYLAND_DISPLAY="$runtime/wayland-1" \
  QT_QPA_PLATFORM=wayland LIBGL_ALWAYS_SOFTWARE=1 "$program" >"$work/program.log" 2>&1 &
program_pid=$!

form_shown() { [[ -n $(form_line) ]]; }
wait_for 60 form_shown || fail "the form never showed"
# The cursor box comes once the form is active, unless the program's /mnt
# holds its cursor file.
if ((${#mnt[@]} == 0)); then
  wait_for 60 has_window '^cubedemo4|' || fail "no cursor box"
  if [[ $case_name == box ]]; then
    # The status bar is up under the box already.
    IFS='|' read -r _ form_x form_y form_w form_h _ <<<"$(form_line)"
    bar_under_box() {
      local file
      file=$(shot) || return 1
      crop "$file" "$form_x" $((form_y + form_h - 20)) "$form_w" 18 "$work/status.png"
      above "$(brightest "$work/status.png")" 0.7
    }
    wait_for 10 bar_under_box || fail "no status bar while the cursor box is open"
    box_seen=1
  fi
  answer_box() {
    no_window '^cubedemo4|' && return 0
    type_keys -k Return
    wait_for 3 no_window '^cubedemo4|'
  }
  wait_for 60 answer_box || fail "the cursor box did not go away"
fi

IFS='|' read -r _ form_x form_y form_w form_h _ <<<"$(form_line)"
status_y=$((form_y + form_h - 24))
# The status bar's panels: 70 wide, 2 apart; the angle is the fourth.
panel_x() { echo $((form_x + $1 * 72)); }

scene_drawn() {
  local file
  file=$(shot) || return 1
  # Clear of the menu bar and the status bar.
  crop "$file" "$form_x" $((form_y + 30)) "$form_w" $((form_h - 60)) "$work/scene.png"
  above "$(brightest "$work/scene.png")" 0.3
}

case $case_name in
window)
  [[ $form_w -eq 546 && $form_h -eq 427 ]] || fail "outer size ${form_w}x$form_h, not 546x427"
  file=$(shot) || fail "no screenshot"
  # Menu bar and status bar painted in the desktop's light colours.
  crop "$file" "$form_x" $((form_y + 2)) "$form_w" 14 "$work/menu.png"
  crop "$file" "$form_x" $((status_y + 4)) "$form_w" 18 "$work/status.png"
  above "$(brightest "$work/menu.png")" 0.7 || fail "no menu bar"
  above "$(brightest "$work/status.png")" 0.7 || fail "no status bar"
  # The menu opens from the keyboard.
  menu_open() {
    type_keys -M alt -k h -m alt
    local file
    file=$(shot) || return 1
    crop "$file" "$form_x" $((form_y + 22)) 160 20 "$work/item.png"
    above "$(brightest "$work/item.png")" 0.7
  }
  wait_for 60 menu_open || fail "the help menu did not open"
  ;;
angle)
  expect_angle_moving
  ;;
scene)
  wait_for 30 scene_drawn || fail "the scene stayed black"
  ;;
keys)
  first=$(shot) || fail "no screenshot"
  crop "$first" "$(panel_x 4)" "$status_y" 70 24 "$work/step0.png"
  crop "$first" "$(panel_x 6)" "$status_y" 70 24 "$work/scale0.png"
  # Each m adds to the step and each s to the scale: typed again until seen.
  rewritten() {
    type_keys m s
    local file
    file=$(shot) || return 1
    crop "$file" "$(panel_x 4)" "$status_y" 70 24 "$work/step.png"
    crop "$file" "$(panel_x 6)" "$status_y" 70 24 "$work/scale.png"
    differs "$work/step0.png" "$work/step.png" && differs "$work/scale0.png" "$work/scale.png"
  }
  wait_for 60 rewritten || fail "typed keys did not rewrite the panels"
  ;;
fullscreen)
  full_screen() { windows | grep -q '|1$'; }
  enter() {
    full_screen && return 0
    # Show > Full screen: the help menu, the menu left of it, its item.
    type_keys -M alt -k h -m alt -s 300 -k Left -s 300 -k Return
    wait_for 3 full_screen
  }
  wait_for 60 enter || fail "full screen never came"
  covers_output() {
    local file
    file=$(shot) || return 1
    crop "$file" 0 0 1024 768 "$work/full.png"
    crop "$file" 0 0 1024 40 "$work/top.png"
    # The picture, and no title or menu bar at the top.
    above "$(brightest "$work/full.png")" 0.3 && ! above "$(brightest "$work/top.png")" 0.5
  }
  wait_for 30 covers_output || fail "the full-screen picture does not cover the output"
  windowed() { ! full_screen; }
  leave() {
    windowed && return 0
    type_keys -k Escape
    wait_for 3 windowed
  }
  wait_for 60 leave || fail "Esc did not leave full screen"
  IFS='|' read -r _ _ _ form_w form_h _ <<<"$(form_line)"
  [[ $form_w -eq 546 && $form_h -eq 427 ]] || fail "back at ${form_w}x$form_h, not 546x427"
  wait_for 30 scene_drawn || fail "the scene stayed black after full screen"
  ;;
exit | close)
  # Esc, or the compositor's close (sway's kill asks the window to close).
  ask() {
    has_window '^Confirm|' && return 0
    if [[ $case_name == exit ]]; then
      type_keys -k Escape
    else
      client swaymsg '[title="^OpenGL Cube Demo 4$"] kill' >/dev/null
    fi
    wait_for 5 has_window '^Confirm|'
  }
  wait_for 60 ask || fail "$([[ $case_name == exit ]] && echo Esc || echo "the compositor's close") did not ask"
  exited() { ! kill -0 "$program_pid" 2>/dev/null; }
  answer_yes() {
    exited && return 0
    type_keys -k Return
    wait_for 5 exited
  }
  wait_for 60 answer_yes || fail "Yes did not end the program"
  wait "$program_pid"
  code=$?
  program_pid=""
  [[ $code -eq 0 ]] || fail "exit code $code"
  ;;
still)
  # The same still frame as the program shows on X11 (Xvfb and openbox, at
  # the same scale): the angle's step made 45, so that the angle, stopped,
  # is one of 8, and the satellite, whose colour moves with every frame
  # drawn, hidden. The GL picture is anchored at the client's lower-left
  # corner on both, its viewport the outer size in the screen's pixels: the
  # strip above the status bar, as wide as the X11 client, is the same.
  for tool in Xvfb openbox xdotool xwininfo import; do
    command -v "$tool" >/dev/null || { echo "SKIP: $tool is not installed"; exit 77; }
  done
  source "$(dirname "$0")/../../scripts/virtual-display.sh"
  VDISPLAY_SIZE=$((1280 * scale))x$((1024 * scale)) start_virtual_display || fail "no virtual X display"
  "${with_mnt[@]}" -- env DISPLAY="$VDISPLAY" XDG_RUNTIME_DIR="$XDG_RUNTIME_DIR" QT_QPA_PLATFORM=xcb LIBGL_ALWAYS_SOFTWARE=1 \
    QT_SCALE_FACTOR="$scale" "$program" >"$work/x11.log" 2>&1 &
  x11_program_pid=$!
  x11() { DISPLAY=$VDISPLAY "$@"; }
  x11_form() { x11 xdotool search --onlyvisible --name '^OpenGL Cube Demo 4$' 2>/dev/null | head -1; }
  x11_box_gone() {
    local box
    box=$(x11 xdotool search --onlyvisible --name '^cubedemo4$' 2>/dev/null | head -1)
    [[ -z $box ]] && return 1
    x11 xdotool windowactivate --sync "$box" key Return 2>/dev/null
    sleep 0.5
    [[ -z $(x11 xdotool search --onlyvisible --name '^cubedemo4$' 2>/dev/null) ]]
  }
  wait_for 60 x11_box_gone || fail "no cursor box on X11"
  x11_id=$(x11_form)
  [[ -n $x11_id ]] || fail "no form on X11"
  x11 xdotool windowactivate --sync "$x11_id" 2>/dev/null
  read -r x11_x x11_y x11_w x11_h <<<"$(x11 xwininfo -id "$x11_id" | awk '
    /Absolute upper-left X/ { x = $NF } /Absolute upper-left Y/ { y = $NF }
    /Width:/ { w = $NF } /Height:/ { h = $NF } END { print x, y, w, h }')"
  # A step of 45 and no satellite, then the angle stopped.
  x11_stopped() {
    x11 xdotool type --delay 100 mmmmh
    sleep 1
    x11 xdotool type ' '
    sleep 0.5
    x11 import -window root "$work/x11.png"
  }
  x11_stopped || fail "no X11 screenshot"
  strip_h=$((300 * scale))
  # The status bar's own X window: its top is the strip's bottom. At a
  # scale the client's odd height leaves it a pixel below the client.
  bar_top=$(x11 xwininfo -id "$x11_id" -tree | awk -v h=$((24 * scale)) '
    $0 ~ "x" h "[+]0[+]" { split($NF, a, "+"); print a[3]; exit }')
  [[ -n $bar_top ]] || fail "no status bar window on X11"
  convert "$work/x11.png" -crop "${x11_w}x$strip_h+$x11_x+$((bar_top - strip_h))" +repage "$work/x11-strip.png"
  echo "X11 client ${x11_w}x$x11_h pixels; Wayland client $((form_w * scale))x$((form_h * scale))"

  type_keys m m m m h
  # Stopped again until the picture is the one on X11, up to the
  # rasteriser: at another angle most of the shapes differ.
  best=""
  same_picture() {
    type_keys -k space
    sleep 0.5
    local file near
    file=$(shot) || return 1
    convert "$file" -crop "${x11_w}x$strip_h+$((form_x * scale))+$(((form_y + form_h - 24) * scale - strip_h))" \
      +repage "$work/strip.png"
    near=$(compare -metric AE -fuzz 10% "$work/strip.png" "$work/x11-strip.png" null: 2>&1 | cut -d' ' -f1)
    [[ -z $best ]] || ((near < best)) && best=$near
    ((near <= x11_w * strip_h / 200)) && return 0
    # Not the same angle: on again for a moment.
    type_keys -k space
    sleep "0.$((RANDOM % 5 + 1))"
    return 1
  }
  wait_for 120 same_picture || fail "no still frame like the X11 one: at best $best pixels differ by more than 10%"
  exact=$(compare -metric AE "$work/strip.png" "$work/x11-strip.png" null: 2>&1 | cut -d' ' -f1)
  echo "pixels that differ in ${x11_w}x$strip_h: $exact, by more than 10%: $best"
  ;;
cursor)
  # Pointed at the client area: the fixture's frames for the output's scale
  # (32 x 32 red and yellow, 64 x 64 blue and cyan), shown 32 logical pixels
  # wide with the hotspot at their centre, and animated.
  client "$(reachable "$CUBEDEMO4_VIRTUAL_POINTER")" $((form_x + 200)) $((form_y + 200)) 1024 768 120 &
  pointer_pid=$!
  if ((scale == 1)); then colours=("255,0,0" "255,255,0"); else colours=("0,0,255" "0,255,255"); fi
  want="$((32 * scale)) $((32 * scale)) $(((form_x + 200 - 16) * scale)) $(((form_y + 200 - 16) * scale))"
  # The box of one colour's pixels: width height x y.
  box_of() {
    convert "$1" -fill black +opaque "rgb($2)" -fill white -opaque "rgb($2)" -trim -format '%w %h %X %Y' info: \
      2>/dev/null | tr -d +
  }
  seen=()
  cursor_shown() {
    local file i
    file=$work/cursor-shot.png
    client grim -c "$runtime/cursor.png" && cp "$runtime/cursor.png" "$file" || return 1
    for i in 0 1; do
      [[ $(box_of "$file" "${colours[$i]}") == "$want" ]] && seen[i]=1
    done
    [[ -n ${seen[0]:-} && -n ${seen[1]:-} ]]
  }
  wait_for 60 cursor_shown || fail "the cursor frames at $want were not both seen (seen: ${!seen[*]})"
  ;;
box)
  [[ -n ${box_seen:-} ]] || fail "the cursor box never came"
  ;;
*)
  fail "unknown case"
  ;;
esac
echo "PASS ($case_name, scale $scale)"
