#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Runs a test on an X display of its own (Xvfb), under one window manager,
# with a runtime folder of its own and an empty /mnt (see with-mnt.sh):
#
#   on-own-display.sh WM SCALE COMMAND [ARG...]
#
# WM is openbox, xfwm4, mutter, kwin_x11 or none; SCALE multiplies the
# screen's 1280x1024. Exits 77 (skipped) when that window manager is not
# installed.
set -euo pipefail
wm=$1 scale=$2
shift 2
here=$(cd "$(dirname "$0")" && pwd)
if [[ $wm != none ]] && ! command -v "$wm" >/dev/null; then
  echo "SKIP: $wm is not installed"
  exit 77
fi
# Nothing of the caller's desktop: on a Wayland desktop the program would
# pick its compositor, and it would join the caller's session manager.
unset WAYLAND_DISPLAY DISPLAY SESSION_MANAGER QT_SCREEN_SCALE_FACTORS XCURSOR_SIZE XCURSOR_THEME
runtime=$(mktemp -d "${TMPDIR:-/tmp}/cubedemo4-test.XXXXXX")
# shellcheck source=../scripts/virtual-display.sh
source "$here/../scripts/virtual-display.sh"
cleanup() {
  stop_virtual_display
  rm -rf "$runtime"
}
trap cleanup EXIT
# A preloaded library (the sanitizer run's) is the test's, not the server's.
preload=${LD_PRELOAD:-}
unset LD_PRELOAD
VDISPLAY_WM=$wm VDISPLAY_SIZE="$((1280 * scale))x$((1024 * scale))" start_virtual_display
status=0
LD_PRELOAD=$preload DISPLAY=$VDISPLAY XDG_RUNTIME_DIR=$runtime LIBGL_ALWAYS_SOFTWARE=1 QT_QPA_PLATFORM=xcb QT_SCALE_FACTOR=$scale \
  bash "$here/with-mnt.sh" -- "$@" || status=$?
exit "$status"
