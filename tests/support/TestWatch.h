// Names the test a program was in when it does not end well. A program that
// crashes, aborts, is ended by a signal or by a sanitizer's report writes
// the running test's name (or the last one's, between tests) to standard
// error before it dies; with QM_TEST_DEADLINE set (seconds, below CTest's
// timeout, which kills without a word), a program still running then is cut:
// it names its test, how long that test ran and where it stands, and aborts.
#pragma once

// Installs the watch over the tests GoogleTest runs in this process; once,
// after GoogleTest is initialised.
void WatchTests();
