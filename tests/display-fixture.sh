#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# ctest fixture for the GUI tests: with no display set, starts Xvfb with the
# openbox window manager and writes its DISPLAY to FILE; "stop" ends them.
# With a display set, FILE stays empty and the tests use that display.
#
#   display-fixture.sh start|stop FILE
set -euo pipefail
action=$1
file=$2
root=$(cd "$(dirname "$0")/.." && pwd)

case $action in
start)
  : >"$file"
  if [[ -n "${DISPLAY:-}" ]]; then exit 0; fi
  # shellcheck source=../scripts/virtual-display.sh
  source "$root/scripts/virtual-display.sh"
  start_virtual_display
  printf 'DISPLAY=%s\nPIDS=%s\n' "$VDISPLAY" "$VDISPLAY_PIDS" >"$file"
  ;;
stop)
  [[ -s "$file" ]] || exit 0
  pids=$(sed -n 's/^PIDS=//p' "$file")
  # shellcheck disable=SC2086
  kill $pids 2>/dev/null || true
  for pid in $pids; do
    while kill -0 "$pid" 2>/dev/null; do sleep 0.1; done
  done
  : >"$file"
  ;;
*)
  echo "usage: $0 start|stop FILE" >&2
  exit 2
  ;;
esac
