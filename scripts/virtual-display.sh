# shellcheck shell=bash
# SPDX-License-Identifier: MIT
# Sourced by the run and test scripts: starts Xvfb with a window manager on a
# free display and exports VDISPLAY (e.g. ":57") and VDISPLAY_PIDS.
# stop_virtual_display ends both. VDISPLAY_WM picks the window manager:
# openbox (the default), xfwm4, mutter, kwin_x11 or none. VDISPLAY_SIZE sets
# the screen (default 1280x1024). Extra Xvfb arguments may be passed in
# XVFB_ARGS.

# Starts the window manager VDISPLAY_WM on VDISPLAY in the background.
start_window_manager() {
  case "${VDISPLAY_WM:-openbox}" in
    openbox) DISPLAY="$VDISPLAY" openbox >/dev/null 2>&1 & ;;
    # These three keep their settings on a session bus of their own.
    xfwm4) DISPLAY="$VDISPLAY" dbus-run-session -- xfwm4 --compositor=off >/dev/null 2>&1 & ;;
    mutter) DISPLAY="$VDISPLAY" dbus-run-session -- mutter --x11 --replace >/dev/null 2>&1 & ;;
    kwin_x11) DISPLAY="$VDISPLAY" KWIN_COMPOSE=N dbus-run-session -- kwin_x11 --replace >/dev/null 2>&1 & ;;
    *) echo "unknown window manager: $VDISPLAY_WM" >&2; return 1 ;;
  esac
  wm_pid=$!
}

start_virtual_display() {
  local fdfile
  fdfile=$(mktemp)
  # -displayfd picks a free display number and writes it once the server is up.
  Xvfb -displayfd 3 -screen 0 "${VDISPLAY_SIZE:-1280x1024}x24" -nolisten tcp ${XVFB_ARGS:-} 3>"$fdfile" >/dev/null 2>&1 &
  local xvfb_pid=$!
  local tries=0
  while [[ ! -s "$fdfile" ]]; do
    sleep 0.1
    tries=$((tries + 1))
    if ((tries > 100)) || ! kill -0 "$xvfb_pid" 2>/dev/null; then
      echo "Xvfb did not start" >&2
      rm -f "$fdfile"
      return 1
    fi
  done
  VDISPLAY=":$(head -n1 "$fdfile")"
  rm -f "$fdfile"
  if [[ "${VDISPLAY_WM:-openbox}" == none ]]; then
    VDISPLAY_PIDS="$xvfb_pid"
    export VDISPLAY VDISPLAY_PIDS
    return 0
  fi
  local wm_pid
  start_window_manager || { kill "$xvfb_pid"; wait "$xvfb_pid" 2>/dev/null; return 1; }
  # Wait for the window manager to announce itself; openbox now and then
  # quits at once on a fresh server, so start it again then.
  tries=0
  until DISPLAY="$VDISPLAY" xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id"; do
    sleep 0.1
    if ! kill -0 "$wm_pid" 2>/dev/null; then
      start_window_manager
    fi
    tries=$((tries + 1))
    if ((tries > 300)); then
      echo "${VDISPLAY_WM:-openbox} did not start on $VDISPLAY" >&2
      kill "$wm_pid" "$xvfb_pid" 2>/dev/null || true
      wait "$wm_pid" "$xvfb_pid" 2>/dev/null || true
      return 1
    fi
  done
  VDISPLAY_PIDS="$xvfb_pid $wm_pid"
  export VDISPLAY VDISPLAY_PIDS
}

stop_virtual_display() {
  if [[ -n "${VDISPLAY_PIDS:-}" ]]; then
    # shellcheck disable=SC2086
    kill $VDISPLAY_PIDS 2>/dev/null || true
    wait $VDISPLAY_PIDS 2>/dev/null || true
    VDISPLAY_PIDS=""
  fi
}
