#!/bin/sh
# Runs a test binary on an X display.
# VEXO_XVFB_OWN=1: on an Xvfb of its own, ended with the test. On a display shared with tests running
# in parallel, another test's new window takes the input focus, and the deactivated window ungrabs
# its mouse areas: a press held across a wait, or a hover, would end for nothing the test did.
# Otherwise: on the server of the fixture's state (VEXO_XVFB_STATE), when one runs.
if [ "${VEXO_XVFB_OWN:-}" = 1 ]; then
  dir=$(mktemp -d "${TMPDIR:-/tmp}/vexo_xvfb.XXXXXX") || exit 1
  # -displayfd picks a free display number and writes it once the server is ready.
  Xvfb -displayfd 3 -screen 0 "${VEXO_XVFB_SCREEN:-1920x1080x24}" -nolisten tcp -noreset \
    3>"$dir/display" >"$dir/log" 2>&1 &
  server=$!
  end() {
    kill "$server" 2>/dev/null
    wait "$server" 2>/dev/null
    rm -rf "$dir"
  }
  trap 'end; exit 143' TERM INT HUP
  i=0
  while [ ! -s "$dir/display" ]; do
    i=$((i + 1))
    if [ $i -gt 600 ] || ! kill -0 "$server" 2>/dev/null; then
      echo "Xvfb did not start:" >&2; cat "$dir/log" >&2; end; exit 1
    fi
    sleep 0.05
  done
  DISPLAY=":$(tr -d '\n' <"$dir/display")"
  export DISPLAY
  "$@" &
  test=$!
  trap 'kill "$test" 2>/dev/null; wait "$test"; end; exit 143' TERM INT HUP
  wait "$test"
  status=$?
  end
  exit "$status"
fi
if [ -n "${VEXO_XVFB_STATE:-}" ] && [ -s "$VEXO_XVFB_STATE/display" ]; then
  DISPLAY=$(cat "$VEXO_XVFB_STATE/display")
  export DISPLAY
fi
exec "$@"
