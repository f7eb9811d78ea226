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
startup_limit=60 # seconds for the server and for the window manager to come up (longer on a busy machine)

for tool in Xvfb openbox xprop timeout; do
  command -v "$tool" >/dev/null || { echo "$0: $tool is missing (tools/install-deps.sh test)" >&2; exit 2; }
done

work="$(mktemp -d)"
xvfb_pid=""
wm_pid=""

stop_display() {
  if [ -n "$wm_pid" ]; then kill "$wm_pid" 2>/dev/null || true; wait "$wm_pid" 2>/dev/null || true; fi
  if [ -n "$xvfb_pid" ]; then kill "$xvfb_pid" 2>/dev/null || true; wait "$xvfb_pid" 2>/dev/null || true; fi
  wm_pid=""
  xvfb_pid=""
}

cleanup() {
  stop_display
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

# Starts the server and the manager; false (with the reason in $work/why) when either does not come up.
start_display() {
  : >"$work/display"
  # Xvfb writes the display number it took to descriptor 3, with a newline, once it accepts connections.
  Xvfb -displayfd 3 -screen 0 "$screen" -nolisten tcp 3>"$work/display" >"$work/xvfb.log" 2>&1 &
  xvfb_pid=$!

  local deadline=$((SECONDS + startup_limit))
  until grep -q '^[0-9][0-9]*$' "$work/display" 2>/dev/null; do
    kill -0 "$xvfb_pid" 2>/dev/null || { echo "Xvfb did not start" >"$work/why"; return 1; }
    [ $SECONDS -lt $deadline ] || { echo "Xvfb took longer than ${startup_limit} s to start" >"$work/why"; return 1; }
    sleep 0.1
  done
  export DISPLAY=":$(head -n 1 "$work/display" | tr -d '[:space:]')"

  openbox --sm-disable >"$work/openbox.log" 2>&1 &
  wm_pid=$!

  # The manager is up once it names its check window on the root window.
  deadline=$((SECONDS + startup_limit))
  until xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id"; do
    kill -0 "$wm_pid" 2>/dev/null || { echo "openbox did not start" >"$work/why"; return 1; }
    [ $SECONDS -lt $deadline ] || { echo "openbox took longer than ${startup_limit} s to start" >"$work/why"; return 1; }
    sleep 0.1
  done
}

# Servers starting together on a busy machine now and then hand out a display another one took:
# a few tries before giving up.
for attempt in 1 2 3; do
  start_display && break
  [ $attempt -lt 3 ] || fail "$(cat "$work/why")"
  stop_display
done

status=0
timeout --kill-after=10 "$command_limit" "$@" || status=$?
[ $status -eq 124 ] && echo "$0: the command took longer than ${command_limit} s and was stopped" >&2
exit $status
