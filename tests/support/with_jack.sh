#!/bin/sh
# Runs a test binary against the shared JACK server when the fixture has started one.
if [ -n "${VEXO_JACK_STATE:-}" ] && [ -s "$VEXO_JACK_STATE/server" ]; then
  JACK_DEFAULT_SERVER=$(cat "$VEXO_JACK_STATE/server")
  export JACK_DEFAULT_SERVER
fi
exec "$@"
