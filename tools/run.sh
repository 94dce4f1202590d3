#!/bin/sh
# Builds the viewer in release mode and opens it on a movie.
#   tools/run.sh [--seconds N] [MOVIE]
# Without MOVIE it shows a ten-second 2048x1024 H.264/AAC sample that tools/make_test_media.sh
# makes. Without a display it runs on Xvfb (2560x1440) for N seconds (10 by default). After N
# seconds, given or by default, it leaves a screenshot, asks the viewer to quit with SIGTERM and
# ends the Xvfb it started. Without a sound device or any ALSOFT_* setting the sound goes to
# OpenAL's null output.
#   VEXO_BUILD_DIR   build directory (default build/release)
#   VEXO_JOBS        parallel build jobs (default: every core)
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
build=${VEXO_BUILD_DIR:-$root/build/release}
seconds=""
movie=""
while [ $# -gt 0 ]; do
  case "$1" in
  --seconds)
    seconds=${2:?--seconds needs a number}
    shift 2 ;;
  -h | --help)
    sed -n '2,12p' "$0"; exit 0 ;;
  *)
    movie=$1
    shift ;;
  esac
done

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVEXO_BUILD_TESTS=OFF -DVEXO_BUILD_BENCH=OFF
cmake --build "$build" -j "${VEXO_JOBS:-$(nproc)}" --target VEXO-Vistel
viewer="$build/app/bin/VEXO-Vistel"

if [ -z "$movie" ]; then
  "$root/tools/make_test_media.sh" --sample "$build/media"
  movie="$build/media/sample_2048x1024.mp4"
fi

xvfb_state=""
viewer_pid=""
cleanup() {
  if [ -n "$viewer_pid" ] && kill -0 "$viewer_pid" 2>/dev/null; then
    kill "$viewer_pid" 2>/dev/null || true
    wait "$viewer_pid" 2>/dev/null || true
  fi
  if [ -n "$xvfb_state" ]; then
    "$root/tests/support/xvfb.sh" stop "$xvfb_state"
    rm -rf "$xvfb_state"
  fi
}
trap cleanup EXIT
trap 'exit 130' INT TERM

if [ -z "${DISPLAY:-}" ]; then
  xvfb_state=$(mktemp -d)
  VEXO_XVFB_SCREEN=2560x1440x24 "$root/tests/support/xvfb.sh" start "$xvfb_state" >/dev/null
  DISPLAY=$(cat "$xvfb_state/display")
  export DISPLAY
  seconds=${seconds:-10}
  echo "No display: the viewer runs on Xvfb $DISPLAY for $seconds s."
fi

if ! env | grep -q '^ALSOFT_' && ! ls /dev/snd/pcm* >/dev/null 2>&1 \
  && [ ! -S "${XDG_RUNTIME_DIR:-/nonexistent}/pulse/native" ] && [ ! -S "${XDG_RUNTIME_DIR:-/nonexistent}/pipewire-0" ]; then
  ALSOFT_DRIVERS=null
  export ALSOFT_DRIVERS
  echo "No sound device: the sound plays into OpenAL's null output (ALSOFT_DRIVERS=null)."
fi

echo "Opening $movie"
"$viewer" "$movie" &
viewer_pid=$!
status=0
if [ -z "$seconds" ]; then
  wait "$viewer_pid" || status=$?
  viewer_pid=""
  exit $status
fi

sleep "$seconds"
if ! kill -0 "$viewer_pid" 2>/dev/null; then
  wait "$viewer_pid" || status=$?
  viewer_pid=""
  echo "The viewer ended before the screenshot (status $status)." >&2
  exit 1
fi
shot="$build/screenshot.png"
window=$(xdotool search --onlyvisible --pid "$viewer_pid" 2>/dev/null | head -n 1 || true)
import -window "${window:-root}" "$shot"
echo "Screenshot: $shot"
kill -TERM "$viewer_pid"
wait "$viewer_pid" || status=$?
viewer_pid=""
echo "The viewer quit with status $status."
exit $status
