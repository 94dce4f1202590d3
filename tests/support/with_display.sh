#!/bin/sh
# Runs a test binary on an X display.
# VEXO_XVFB_OWN=1: on an Xvfb of its own, ended with the test. On a display shared with tests running
# in parallel, another test's new window takes the input focus, and the deactivated window ungrabs
# its mouse areas: a press held across a wait, or a hover, would end for nothing the test did.
# Otherwise: on the server of the fixture's state (VEXO_XVFB_STATE), when one runs.
if [ "${VEXO_XVFB_OWN:-}" = 1 ]; then
  xvfb=$(dirname "$0")/xvfb.sh
  dir=$(mktemp -d "${TMPDIR:-/tmp}/vexo_xvfb.XXXXXX") || exit 1
  end() {
    "$xvfb" stop "$dir"
    rm -rf "$dir"
  }
  trap 'end; exit 143' TERM INT HUP
  if ! "$xvfb" start "$dir" >/dev/null; then
    end; exit 1
  fi
  DISPLAY=$(cat "$dir/display")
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
