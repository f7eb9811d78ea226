#!/usr/bin/env bash
# Runs a command on a virtual X display of a known size with a window manager, then tears both down.
#
#   tools/with-display.sh command [argument...]
#
# Xvfb picks a free display number itself (-displayfd), so several runs can share a machine. openbox
# manages the windows: JUCE windows fail on a bare X server. The screen size comes from
# GRELM2_SCREEN (default 1920x1080x24; the window tests expect that size). The command's exit status
# is returned; it is stopped after GRELM2_DISPLAY_TIMEOUT seconds (default 3600).
set -euo pipefail

if [ $# -eq 0 ]; then
  echo "usage: $0 command [argument...]" >&2
  exit 2
fi

screen="${GRELM2_SCREEN:-1920x1080x24}"
command_limit="${GRELM2_DISPLAY_TIMEOUT:-3600}"
startup_limit=20 # seconds for the server and for the window manager to come up

for tool in Xvfb openbox xprop timeout; do
  command -v "$tool" >/dev/null || { echo "$0: $tool is missing (tools/install-deps.sh test)" >&2; exit 2; }
done

work="$(mktemp -d)"
xvfb_pid=""
wm_pid=""

cleanup() {
  [ -n "$wm_pid" ] && kill "$wm_pid" 2>/dev/null && wait "$wm_pid" 2>/dev/null
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

fail() {
  echo "$0: $1" >&2
  for log in "$work"/*.log; do
    [ -s "$log" ] && { echo "--- $(basename "$log")" >&2; tail -n 20 "$log" >&2; }
  done
  exit 1
}

# Xvfb writes the display number it took to descriptor 3 once it accepts connections.
Xvfb -displayfd 3 -screen 0 "$screen" -nolisten tcp 3>"$work/display" >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!

deadline=$((SECONDS + startup_limit))
until [ -s "$work/display" ]; do
  kill -0 "$xvfb_pid" 2>/dev/null || fail "Xvfb did not start"
  [ $SECONDS -lt $deadline ] || fail "Xvfb took longer than ${startup_limit} s to start"
  sleep 0.1
done
export DISPLAY=":$(head -n 1 "$work/display" | tr -d '[:space:]')"

openbox --sm-disable >"$work/openbox.log" 2>&1 &
wm_pid=$!

# The manager is up once it names its check window on the root window.
deadline=$((SECONDS + startup_limit))
until xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id"; do
  kill -0 "$wm_pid" 2>/dev/null || fail "openbox did not start"
  [ $SECONDS -lt $deadline ] || fail "openbox took longer than ${startup_limit} s to start"
  sleep 0.1
done

status=0
timeout --kill-after=10 "$command_limit" "$@" || status=$?
[ $status -eq 124 ] && echo "$0: the command took longer than ${command_limit} s and was stopped" >&2
exit $status
