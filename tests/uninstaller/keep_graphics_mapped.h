// Test programs only: one more reference on Mesa's driver and its LLVM, so they stay mapped
// after Qt unloads its plugins and the blocks LLVM keeps to the end are reported under its
// name, which the leak suppressions know, instead of an unknown module. ThreadSanitizer ends a
// process that unloads a library whose calls it ignores (tests/support/tsan.supp).
#pragma once

// Call while the graphics modules are loaded (the test copy does it when its loop ends).
void keepGraphicsMapped();
