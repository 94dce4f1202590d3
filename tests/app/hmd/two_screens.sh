#!/bin/sh
# Runs a test program on an Xvfb server of its own with two screens (Qt lists both), then ends
# that server by its process id.
set -u
state=$(mktemp -d)
Xvfb -displayfd 3 -screen 0 1920x1080x24 -screen 1 1920x1080x24 -nolisten tcp -noreset \
  3>"$state/display" >"$state/log" 2>&1 &
pid=$!
trap 'kill "$pid" 2>/dev/null; rm -rf "$state"' EXIT
i=0
while [ ! -s "$state/display" ]; do
  i=$((i + 1))
  if [ $i -gt 100 ] || ! kill -0 "$pid" 2>/dev/null; then
    echo "Xvfb did not start:" >&2; cat "$state/log" >&2; exit 1
  fi
  sleep 0.1
done
DISPLAY=":$(tr -d '\n' <"$state/display")" QT_QPA_PLATFORM=xcb DBUS_SESSION_BUS_ADDRESS=disabled: "$@"
