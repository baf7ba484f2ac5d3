#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Installs a built package with apt, runs the command of the installed desktop
# entry on a virtual display until the program shows a window, then removes
# the package and checks that none of its files stay behind. Needs root or sudo.
#
#   bash scripts/package-install-test.sh build-package/cubedemo4_<version>_<arch>.deb
set -euo pipefail
cd "$(dirname "$0")/.."
deb=$(realpath "$1")

sudo_cmd=()
if [[ $(id -u) -ne 0 ]]; then sudo_cmd=(sudo); fi
apt_get() { "${sudo_cmd[@]}" env DEBIAN_FRONTEND=noninteractive apt-get -y -q "$@"; }

program_pid=""
installed=0
cleanup() {
  if [[ -n $program_pid ]]; then
    kill "$program_pid" 2>/dev/null || true
    wait "$program_pid" 2>/dev/null || true
  fi
  stop_virtual_display
  if ((installed)); then apt_get remove cubedemo4 >/dev/null || true; fi
}
source scripts/virtual-display.sh
trap cleanup EXIT

apt_get install "$deb"
installed=1
files=$(dpkg-query -L cubedemo4)

entry=/usr/share/applications/cubedemo4.desktop
exec_line=$(sed -n 's/^Exec=//p' "$entry" | head -n1)
# Field codes (%f, %U, ...) stand for files or URLs; the entry is started without any.
# shellcheck disable=SC2206
launch=(${exec_line//%[fFuUdDnNickvm]/})
resolved=$(command -v "${launch[0]}" || true)
echo "Exec: ${launch[*]} (resolves to ${resolved:-nothing})"
if ! grep -qxF "$resolved" <<<"$files"; then
  echo "the desktop entry's command is not the installed package's program" >&2
  exit 1
fi

start_virtual_display
DISPLAY="$VDISPLAY" LIBGL_ALWAYS_SOFTWARE=1 "${launch[@]}" &
program_pid=$!
# Waits for the program's window; a program that exits first fails.
window=""
for _ in $(seq 600); do
  if ! kill -0 "$program_pid" 2>/dev/null; then
    wait "$program_pid" && status=0 || status=$?
    program_pid=""
    echo "the installed program exited with status $status before showing a window" >&2
    exit 1
  fi
  window=$(DISPLAY="$VDISPLAY" xdotool search --pid "$program_pid" --onlyvisible 2>/dev/null | head -n1 || true)
  [[ -n $window ]] && break
  sleep 0.1
done
if [[ -z $window ]]; then
  echo "the installed program showed no window" >&2
  exit 1
fi
echo "Window $window: $(DISPLAY="$VDISPLAY" xprop -id "$window" WM_CLASS)"

kill "$program_pid"
wait "$program_pid" 2>/dev/null || true
program_pid=""

apt_get remove cubedemo4
installed=0
if dpkg-query -W -f='${Status}\n' cubedemo4 2>/dev/null | grep -qv "not-installed"; then
  echo "cubedemo4 is still known to dpkg after removal" >&2
  exit 1
fi
left=()
while IFS= read -r path; do
  [[ -f $path || -L $path ]] && left+=("$path")
done <<<"$files"
if ((${#left[@]})); then
  printf 'left behind after removal: %s\n' "${left[@]}" >&2
  exit 1
fi
echo "Installed, started from its desktop entry and removed cleanly: $deb"
