#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Runs a desktop test on a display of its own, under one window manager at
# one scale:
#
#   on-own-display.sh WM SCALE COMMAND [ARG...]
#
# WM is openbox, xfwm4, mutter, kwin_x11 or none. Exits 77 (skipped) when
# that window manager is not installed.
set -euo pipefail
wm=$1 scale=$2
shift 2
if [[ $wm != none ]] && ! command -v "$wm" >/dev/null; then
  echo "$wm is not installed" >&2
  exit 77
fi
source "$(dirname "$0")/../../scripts/virtual-display.sh"
export VDISPLAY_WM=$wm VDISPLAY_SIZE="$((1280 * scale))x$((1024 * scale))"
start_virtual_display
trap stop_virtual_display EXIT
DISPLAY=$VDISPLAY LIBGL_ALWAYS_SOFTWARE=1 QT_QPA_PLATFORM=xcb QT_SCALE_FACTOR=$scale DESKTOP_WM=$wm \
  DESKTOP_SCALE=$scale "$@"
