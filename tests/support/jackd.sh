#!/bin/sh
# Starts or stops the JACK server (dummy driver, no sound card) shared by a test run.
#   jackd.sh start STATE_DIR   writes STATE_DIR/server (its unique name) and STATE_DIR/pid
#   jackd.sh stop  STATE_DIR   ends the server by its process id
set -eu
cmd=$1
state=$2
case "$cmd" in
start)
  mkdir -p "$state"
  # A run repeated by ctest starts the fixture again: end the server it left first.
  if [ -f "$state/pid" ]; then
    kill "$(cat "$state/pid")" 2>/dev/null || true
  fi
  rm -f "$state/server" "$state/pid"
  name="vexo-test-$$-$(date +%s%N)"
  # Synchronous mode: a client late on a busy machine delays its cycle instead of losing it.
  jackd -n "$name" --no-realtime -S -d dummy -r 48000 -p 64 >"$state/log" 2>&1 &
  echo $! >"$state/pid"
  if ! jack_wait -s "$name" -w -t 10 >/dev/null 2>&1 || ! kill -0 "$(cat "$state/pid")" 2>/dev/null; then
    echo "jackd did not start:" >&2; cat "$state/log" >&2
    kill "$(cat "$state/pid")" 2>/dev/null || true
    exit 1
  fi
  echo "$name" >"$state/server"
  echo "jackd $name (pid $(cat "$state/pid"))"
  ;;
stop)
  if [ -f "$state/pid" ]; then
    kill "$(cat "$state/pid")" 2>/dev/null || true
    rm -f "$state/pid" "$state/server"
  fi
  ;;
*)
  echo "usage: $0 start|stop STATE_DIR" >&2; exit 2 ;;
esac
