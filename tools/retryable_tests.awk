# Reads ctest's LastTest.log and prints the tests to run once more: those whose own checks all
# passed before the sanitizers' machinery crashed at exit (LeakSanitizer's tracer can on a loaded
# machine). Such a test's output shows its pass line (GoogleTest's "[  PASSED  ] N tests.", Qt
# Test's "Totals: N passed, 0 failed"), then the crash; no failed check and no error that ctest
# matched in its output.
/^[0-9]+\/[0-9]+ Testing: / { name = $3; passed = 0; bad = 0; next }
name == "" { next }
/^\[  PASSED  \] [0-9]+ tests?\.$/ || /^Totals: [0-9]+ passed, 0 failed/ { passed = 1; next }
/^\[  FAILED  \]/ || /^Totals: [0-9]+ passed, [1-9][0-9]* failed/ || /^FAIL! / || /^Test Fail Reason:/ {
  bad = 1
  next
}
/LeakSanitizer has encountered a fatal error|Sanitizer:? CHECK failed|Tracer caught signal/ {
  if (passed && !bad) hit[name] = 1
  else delete hit[name]
}
/^"[^"]*" end time: / { if (bad) delete hit[name]; name = "" }
END { for (n in hit) print n }
