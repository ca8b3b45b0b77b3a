#!/usr/bin/env bash
# Installs what is missing, builds with AddressSanitizer and UBSan, and runs every test.
set -euo pipefail
cd "$(dirname "$0")"
scripts/install-deps.sh
cmake -S . -B build/asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DQM_SANITIZE=ON
cmake --build build/asan

# No file may include a library above its own.
scripts/check-layers.py

# The pixel kernels built and tested with clang too.
scripts/check-clang.sh

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:strict_string_checks=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1:abort_on_error=1
# System libraries (D-Bus, X11, Mesa) keep allocations for the whole process.
export LSAN_OPTIONS="suppressions=$PWD/tests/lsan.supp"

# A short run of every fuzz target, under the sanitizers, beside the tests:
# a fuzzer keeps one core busy for its time, which the tests share.
fuzz_log=build/fuzz.log
scripts/run-fuzzers.sh 30 >"$fuzz_log" 2>&1 &
fuzzers=$!

# Every test program, whole or in shares; those that open windows start X
# servers of their own. The damaged-files table's full run (label "full":
# every file of the data through the real program) is left for changes to
# the data or its readers; see the README.
status=0
ctest --test-dir build/asan --output-on-failure -j "$(nproc)" -LE full || status=$?

if wait "$fuzzers"; then
  grep -E "^== |^Done" "$fuzz_log" || true
else
  cat "$fuzz_log"
  status=1
fi
exit "$status"
