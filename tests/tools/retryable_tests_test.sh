#!/bin/sh
# The test command's choice of failed tests to run again, on a ctest log of the kinds of output
# it meets: only a test whose own checks passed before the sanitizers' crash at exit is chosen.
#   retryable_tests_test.sh SOURCE_DIR
set -eu
log=$(mktemp)
trap 'rm -f "$log"' EXIT
n=0
# section NAME REASON OUTPUT: one test's record as ctest writes it ("Test Failed." or a reason).
section() {
  n=$((n + 1))
  printf '%s/9 Testing: %s\n%s/9 Test: %s\nCommand: "/bin/true"\nDirectory: /tmp\n' "$n" "$1" "$n" "$1"
  printf '"%s" start time: Jan 01 00:00 UTC\nOutput:\n----------------------------------------------------------\n' "$1"
  printf '%s\n<end of output>\nTest time =   1.00 sec\n----------------------------------------------------------\n' "$3"
  printf '%s\n"%s" end time: Jan 01 00:00 UTC\n"%s" time elapsed: 00:00:01\n' "$2" "$1" "$1"
  printf -- '----------------------------------------------------------\n\n'
}
failed='Test Failed.'
crash='Tracer caught signal 11: addr=0x0 pc=0x7f0000000000 sp=0x7f0000001000
==123==LeakSanitizer has encountered a fatal error.'
{
  printf 'Start testing: Jan 01 00:00 UTC\n----------------------------------------------------------\n'
  section Gtest.PassedThenCrashed "$failed" "[ RUN      ] Gtest.PassedThenCrashed
[       OK ] Gtest.PassedThenCrashed (5 ms)
[  PASSED  ] 1 test.
$crash"
  section quick_passed_then_check "$failed" "PASS   : Case::test_a()
Totals: 12 passed, 0 failed, 1 skipped, 0 blacklisted, 5012ms
********* Finished testing of Case *********
==77==AddressSanitizer CHECK failed: sanitizer_common.cpp:50 \"((0)) != (0)\" (0x0, 0x0)"
  section Gtest.FailedAndCrashed "$failed" "[ RUN      ] Gtest.FailedAndCrashed
x.cpp:10: Failure
[  FAILED  ] Gtest.FailedAndCrashed (5 ms)
[  PASSED  ] 0 tests.
[  FAILED  ] 1 test, listed below:
[  FAILED  ] Gtest.FailedAndCrashed
$crash"
  section Gtest.CrashedBeforeItsEnd "$failed" "[ RUN      ] Gtest.CrashedBeforeItsEnd
$crash"
  section quick_failed_and_crashed "$failed" "FAIL!  : Case::test_b() Compared values are not the same
Totals: 11 passed, 1 failed, 0 skipped, 0 blacklisted, 5012ms
$crash"
  section quick_error_matched "Test Fail Reason:
Error regular expression found in output. Regex=[TypeError]" "qrc:/x.qml:3: TypeError: Cannot read property 'a' of null
Totals: 12 passed, 0 failed, 0 skipped, 0 blacklisted, 5012ms
$crash"
  section Gtest.Leaked "$failed" "[  PASSED  ] 1 test.
==5==ERROR: LeakSanitizer: detected memory leaks"
  section Gtest.Passed "Test Passed." "[  PASSED  ] 1 test."
  section Gtest.CrashedThenPassedLine "$failed" "==123==LeakSanitizer has encountered a fatal error.
[  PASSED  ] 1 test."
  printf 'End testing: Jan 01 00:00 UTC\n'
} >"$log"

chosen=$(awk -f "$1/tools/retryable_tests.awk" "$log" | sort | tr '\n' ' ')
expected="Gtest.PassedThenCrashed quick_passed_then_check "
if [ "$chosen" != "$expected" ]; then
  echo "chosen: $chosen" >&2
  echo "expected: $expected" >&2
  exit 1
fi
echo "chosen: $chosen"
