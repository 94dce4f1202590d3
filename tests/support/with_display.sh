#!/bin/sh
# Runs a test binary on the shared Xvfb display when the fixture has started one.
if [ -n "${VEXO_XVFB_STATE:-}" ] && [ -s "$VEXO_XVFB_STATE/display" ]; then
  DISPLAY=$(cat "$VEXO_XVFB_STATE/display")
  export DISPLAY
fi
exec "$@"
