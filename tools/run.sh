#!/bin/sh
# Builds the whole project in release mode.
# The viewer program does not exist yet: this builds every library, tool and benchmark,
# and says so. It will open the viewer on a movie once the program lands.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
build=${VEXO_BUILD_DIR:-$root/build/release}
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVEXO_BUILD_TESTS=OFF
cmake --build "$build" -j "$(nproc)"
echo "Built every library and benchmark in $build. The viewer program is not built yet; nothing to run."
