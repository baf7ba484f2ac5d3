#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Installs what is missing, builds, and runs the whole test suite: a short
# fuzzing run of the cursor reader, then ctest with a job a core (the GUI
# tests each on an X display of their own under openbox and again under
# xfwm4, the desktop tests each under its window manager, the Wayland tests
# each on a headless sway or weston of their own), then the unit and GUI
# tests built with AddressSanitizer and UndefinedBehaviorSanitizer. Ends
# with what was skipped and why; exits non-zero on any failure, and with CI
# set on any skip too.
set -euo pipefail
cd "$(dirname "$0")/.."
# The window managers of Xfce, GNOME and KDE, for the desktop tests; sway,
# its screenshots and typed keys, weston, XWayland, Qt's Wayland plugin, and
# the Wayland client library for a pointer of the tests' own, for the Wayland
# tests; the validators of the desktop entry, the metainfo and the manual page.
bash scripts/install-deps.sh xfwm4 xfconf mutter kwin-x11 kwin-style-breeze dbus sway grim wtype weston xwayland \
  qt6-wayland libwayland-dev python3 desktop-file-utils appstream man-db util-linux
bash scripts/build.sh
started=$SECONDS
phase() { echo "== $* ($((SECONDS - started)) s)"; }

# The sanitizer build goes on meanwhile, on what the tests leave of the CPU.
mkdir -p build
nice -n 19 bash scripts/sanitize.sh --build-only >build/sanitizer-build.log 2>&1 &
sanitizer_build=$!
trap 'kill "$sanitizer_build" 2>/dev/null || true' EXIT

phase "fuzzing the cursor reader"
bash scripts/fuzz-smoke.sh

status=0
phase "ctest, $(nproc) jobs"
ctest --test-dir build --output-on-failure --timeout 300 -j "$(nproc)" || status=1
phase "the sanitizer build"
if ! wait "$sanitizer_build"; then
  tail -50 build/sanitizer-build.log
  echo "The sanitizer build failed (build/sanitizer-build.log)" >&2
  exit 1
fi
phase "the sanitizer run"
bash scripts/sanitize.sh || status=1
phase "done"

if ! skipped=$(bash tests/skipped.sh build build-asan); then
  echo "Skipped:"
  echo "$skipped"
  if [[ -n ${CI:-} ]]; then
    echo "Under CI every check must run." >&2
    status=1
  fi
fi
exit "$status"
