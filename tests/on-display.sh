#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Runs a GUI test on the display the fixture started, unless one is set.
#
#   on-display.sh FILE COMMAND [ARG...]
set -euo pipefail
file=$1
shift
# The GUI tests are X11's: on a Wayland desktop the program would pick its
# compositor.
unset WAYLAND_DISPLAY
if [[ -z "${DISPLAY:-}" && -s "$file" ]]; then
  DISPLAY=$(sed -n 's/^DISPLAY=//p' "$file")
  export DISPLAY LIBGL_ALWAYS_SOFTWARE=1 QT_QPA_PLATFORM=xcb
fi
exec "$@"
