#!/bin/sh
# Builds the libFuzzer targets with clang in build/fuzz and runs one of them.
#   fuzz.sh                         build only, list the targets
#   fuzz.sh TARGET SECONDS [ARGS]   run TARGET for SECONDS on its seed corpus
# Each target's seeds live in tests/<folder>/corpus/<target>/, with libFuzzer options of its own
# (one a line) in tests/<folder>/corpus/<target>.args when it has some; findings go to
# build/fuzz/findings.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
build=$root/build/fuzz
CC=clang CXX=clang++ cmake -S "$root" -B "$build" -G Ninja -DVEXO_FUZZ=ON -DVEXO_BUILD_BENCH=OFF \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build "$build" -j "$(nproc)"
if [ $# -lt 2 ]; then
  find "$build" -maxdepth 4 -type f -name '*_fuzz' -perm -u+x -printf '%f\n'
  exit 0
fi
target=$1
seconds=$2
shift 2
exe=$(find "$build" -type f -name "$target" -perm -u+x | head -n 1)
[ -n "$exe" ] || { echo "no fuzz target $target" >&2; exit 2; }
corpus=$(find "$root/tests" -type d -path "*/corpus/$target" | head -n 1)
work=$build/corpus/$target
mkdir -p "$work" "$build/findings"
options=""
if [ -n "$corpus" ] && [ -f "$corpus.args" ]; then
  options=$(cat "$corpus.args")
fi
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"
# shellcheck disable=SC2086 # one option a word
exec "$exe" -max_total_time="$seconds" -artifact_prefix="$build/findings/" -print_final_stats=1 \
  $options "$@" "$work" ${corpus:+"$corpus"}
