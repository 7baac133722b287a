# shellcheck shell=bash
# Sourced by the game benches: start_xvfb NAME starts an Xvfb server (720x1280x24, no TCP) on the
# first free display number and waits until its socket is there; it sets xvfb_pid and xvfb_display
# (":N") and returns 1, naming NAME in the message, when the server does not come up within 10 s.
# stop_xvfb ends it (nothing when none runs).
xvfb_pid=""
xvfb_display=""
start_xvfb() {
  local n=90 tries=0
  while [ -e "/tmp/.X$n-lock" ] || [ -e "/tmp/.X11-unix/X$n" ]; do n=$((n + 1)); done
  Xvfb ":$n" -screen 0 720x1280x24 -nolisten tcp >/dev/null 2>&1 &
  xvfb_pid=$!
  while [ ! -e "/tmp/.X11-unix/X$n" ]; do
    tries=$((tries + 1))
    if [ "$tries" -gt 100 ] || ! kill -0 "$xvfb_pid" 2>/dev/null; then
      echo "$1: Xvfb did not start on :$n" >&2
      return 1
    fi
    sleep 0.1
  done
  # shellcheck disable=SC2034  # read by the scripts that source this file
  xvfb_display=":$n"
}
stop_xvfb() {
  if [ -n "$xvfb_pid" ]; then kill "$xvfb_pid" 2>/dev/null; wait "$xvfb_pid" 2>/dev/null || true; fi
  xvfb_pid=""
}
