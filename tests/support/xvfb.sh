#!/bin/sh
# Starts or stops the one Xvfb server shared by a test run.
#   xvfb.sh start STATE_DIR   writes STATE_DIR/display and STATE_DIR/pid
#   xvfb.sh stop  STATE_DIR   ends the server by its process id
set -eu
cmd=$1
state=$2
case "$cmd" in
start)
  mkdir -p "$state"
  rm -f "$state/display" "$state/pid"
  # -displayfd picks a free display number and writes it once the server is ready.
  Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp -noreset 3>"$state/display.tmp" >"$state/log" 2>&1 &
  echo $! >"$state/pid"
  i=0
  while [ ! -s "$state/display.tmp" ]; do
    i=$((i + 1))
    if [ $i -gt 100 ] || ! kill -0 "$(cat "$state/pid")" 2>/dev/null; then
      echo "Xvfb did not start:" >&2; cat "$state/log" >&2; exit 1
    fi
    sleep 0.1
  done
  echo ":$(tr -d '\n' <"$state/display.tmp")" >"$state/display"
  rm -f "$state/display.tmp"
  echo "Xvfb on $(cat "$state/display") (pid $(cat "$state/pid"))"
  ;;
stop)
  if [ -f "$state/pid" ]; then
    kill "$(cat "$state/pid")" 2>/dev/null || true
    rm -f "$state/pid" "$state/display"
  fi
  ;;
*)
  echo "usage: $0 start|stop STATE_DIR" >&2; exit 2 ;;
esac
