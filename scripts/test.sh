#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Installs what is missing, builds, and runs the whole test suite: a short
# fuzzing run of the cursor reader, then ctest (GUI tests on a virtual
# display of their own, the desktop tests each on one of their own, the
# Wayland tests each on a headless sway or weston of their own), the GUI
# tests again under xfwm4, then the same tests built with AddressSanitizer and
# UndefinedBehaviorSanitizer. Exits non-zero on any failure.
set -euo pipefail
cd "$(dirname "$0")/.."
# The window managers of Xfce, GNOME and KDE, for the desktop tests; sway,
# its screenshots and typed keys, weston, XWayland, Qt's Wayland plugin, and
# the Wayland client library for a pointer of the tests' own, for the Wayland tests.
bash scripts/install-deps.sh xfwm4 xfconf mutter kwin-x11 kwin-style-breeze dbus sway grim wtype weston xwayland qt6-wayland libwayland-dev python3
bash scripts/build.sh

if [[ -f scripts/fuzz-smoke.sh ]]; then
  bash scripts/fuzz-smoke.sh
fi

source scripts/virtual-display.sh
start_virtual_display
trap stop_virtual_display EXIT
DISPLAY="$VDISPLAY" LIBGL_ALWAYS_SOFTWARE=1 QT_QPA_PLATFORM=xcb \
  ctest --test-dir build --output-on-failure --timeout 300
stop_virtual_display

# The GUI tests once more under Xfce's window manager.
VDISPLAY_WM=xfwm4 start_virtual_display
DISPLAY="$VDISPLAY" LIBGL_ALWAYS_SOFTWARE=1 QT_QPA_PLATFORM=xcb \
  ctest --test-dir build --output-on-failure --timeout 300 -L gui -LE desktop
stop_virtual_display

bash scripts/sanitize.sh
