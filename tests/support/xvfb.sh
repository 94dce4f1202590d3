#!/bin/sh
# Starts or stops an Xvfb server for a test run, optionally with a window manager.
#   xvfb.sh start STATE_DIR [openbox]   writes STATE_DIR/display and STATE_DIR/pid
#                                       (and STATE_DIR/wm_pid with a window manager)
#   xvfb.sh stop  STATE_DIR             ends the servers by their process ids
# VEXO_XVFB_SCREEN sets the screen (default 1920x1080x24).
set -eu
cmd=$1
state=$2
wm=${3:-}
# Ends the servers recorded in the state, each only if its id still names that program.
stop_servers() {
  for f in "$state/wm_pid" "$state/pid"; do
    if [ -f "$f" ]; then
      pid=$(cat "$f")
      if tr '\0' ' ' <"/proc/$pid/cmdline" 2>/dev/null | grep -Eq '^(Xvfb|openbox) '; then
        kill "$pid" 2>/dev/null || true
      fi
      rm -f "$f"
    fi
  done
  rm -f "$state/display"
}

case "$cmd" in
start)
  mkdir -p "$state"
  # A server left from an earlier start of this state (ctest --repeat) is ended first.
  stop_servers
  # -displayfd picks a free display number and writes it once the server is ready.
  Xvfb -displayfd 3 -screen 0 "${VEXO_XVFB_SCREEN:-1920x1080x24}" -nolisten tcp -noreset 3>"$state/display.tmp" >"$state/log" 2>&1 &
  echo $! >"$state/pid"
  i=0
  while [ ! -s "$state/display.tmp" ]; do
    i=$((i + 1))
    # 30 s: a server started under the whole suite's load can be slow to compile its keymap.
    if [ $i -gt 300 ] || ! kill -0 "$(cat "$state/pid")" 2>/dev/null; then
      echo "Xvfb did not start:" >&2; cat "$state/log" >&2; exit 1
    fi
    sleep 0.1
  done
  display=":$(tr -d '\n' <"$state/display.tmp")"
  rm -f "$state/display.tmp"
  if [ "$wm" = openbox ]; then
    # The display is published only once the window manager has taken the screen.
    DISPLAY=$display openbox --sm-disable >"$state/wm_log" 2>&1 &
    echo $! >"$state/wm_pid"
    i=0
    until DISPLAY=$display xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; do
      i=$((i + 1))
      if [ $i -gt 100 ] || ! kill -0 "$(cat "$state/wm_pid")" 2>/dev/null; then
        echo "openbox did not start:" >&2; cat "$state/wm_log" >&2; exit 1
      fi
      sleep 0.1
    done
  fi
  echo "$display" >"$state/display"
  echo "Xvfb on $display (pid $(cat "$state/pid"))${wm:+ with $wm (pid $(cat "$state/wm_pid"))}"
  ;;
stop)
  stop_servers
  ;;
*)
  echo "usage: $0 start|stop STATE_DIR [openbox]" >&2; exit 2 ;;
esac
