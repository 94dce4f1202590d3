#!/bin/sh
# Builds every library and test under AddressSanitizer and UndefinedBehaviorSanitizer
# and runs the whole suite (Xvfb and the test media are made by ctest fixtures).
#   VEXO_BUILD_DIR   build directory (default build/test)
#   VEXO_SANITIZE    ON (default) or OFF
#   VEXO_TSAN        ON builds with ThreadSanitizer instead (default build dir build/tsan)
#   VEXO_JOBS        parallel build and test jobs (default: every core)
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
tsan=${VEXO_TSAN:-OFF}
if [ "$tsan" = ON ]; then
  build=${VEXO_BUILD_DIR:-$root/build/tsan}
  san="-DVEXO_SANITIZE=OFF -DVEXO_TSAN=ON"
else
  build=${VEXO_BUILD_DIR:-$root/build/test}
  san="-DVEXO_SANITIZE=${VEXO_SANITIZE:-ON}"
fi
jobs=${VEXO_JOBS:-$(nproc)}
# Lets clones in other folders share the compiler cache.
export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$root}"

# Asserts stay on in the test build; -O1 keeps sanitizer runs quick. -g1 keeps the functions and line
# tables a sanitizer report needs and drops the rest, a fifth of a cold build's time. The tests' own
# sources, most of the build's time, are compiled at -O0: the code under test keeps -O1.
cmake -S "$root" -B "$build" -G Ninja $san -DVEXO_WERROR=ON -DVEXO_BUILD_BENCH=ON \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O1 -g1" \
  -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g1" -DVEXO_TEST_CODE_FLAGS=-O0
cmake --build "$build" -j "$jobs"

# The runtime's record of dynamic TLS blocks (dlopen'd modules such as Mesa's driver) can hold a bogus
# range, and LeakSanitizer's tracer then crashes at exit reading it ("Tracer caught signal 11"). Not
# recording them only drops those blocks as roots: a leak is never hidden, at worst one more is reported.
export ASAN_OPTIONS="detect_leaks=1:detect_stack_use_after_return=1:check_initialization_order=1:intercept_tls_get_addr=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
export LSAN_OPTIONS="suppressions=$root/tests/support/lsan.supp:print_suppressions=0"
export TSAN_OPTIONS="suppressions=$root/tests/support/tsan.supp:halt_on_error=1"
# ThreadSanitizer slows every thread several times: tests stretch their time bounds by this factor.
# A test that sets no time limit of its own gets 600 s, under ThreadSanitizer 1,500.
timeout=600
if [ "$tsan" = ON ]; then export VEXO_TEST_TIME_SCALE="${VEXO_TEST_TIME_SCALE:-4}"; timeout=1500; fi
# No sound card here: OpenAL plays into nothing unless a test chooses its own backend.
export ALSOFT_DRIVERS="${ALSOFT_DRIVERS:-null}"

# A test is run once more only where its own checks all passed and the sanitizers' machinery then
# crashed at exit (tools/retryable_tests.awk); any other failure stands, and every retried test is
# named.
status=0
ctest --test-dir "$build" --output-on-failure -j "$jobs" --timeout "$timeout" || status=$?
[ "$status" -eq 0 ] && exit 0
tmp="$build/Testing/Temporary"
failed=$(sed -n 's/^[0-9]*://p' "$tmp/LastTestsFailed.log" 2>/dev/null || true)
[ -n "$failed" ] || exit "$status"
crashed=$(awk -f "$root/tools/retryable_tests.awk" "$tmp/LastTest.log")
retry=""
others=""
for t in $failed; do
  if echo "$crashed" | grep -qxF "$t"; then retry="$retry $t"; else others="$others $t"; fi
done
if [ -n "$others" ]; then
  echo "test.sh: failed:$others" >&2
  exit "$status"
fi
echo "test.sh: retried after the sanitizers' crash at exit:$retry" >&2
regex=$(for t in $retry; do printf '%s\n' "$t"; done | sed 's/[][\\.*^$+?(){}|]/\\&/g; s/.*/^&$/' | paste -sd'|')
ctest --test-dir "$build" --output-on-failure -j "$jobs" --timeout "$timeout" -R "$regex"
