#!/usr/bin/env bash
# Builds the surface library and its tests with clang (AddressSanitizer and
# UBSan) in build/clang and runs them, so that the pixel kernels for each
# instruction set keep compiling with clang and give the scalar kernels'
# results there too. Only that part is built: the rest of the project is the
# same C++ for both compilers.
set -euo pipefail
cd "$(dirname "$0")/.."
build=build/clang

CC=clang CXX=clang++ cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
  -DQM_SANITIZE=ON -DQM_BUILD_BENCH=OFF >/dev/null
cmake --build "$build" --target engine_surface_tests

# A unit built for a wider instruction set may define no code but its table:
# an inline function it defined as well could be the copy the linker keeps
# for every other unit, and would then fault on a processor without that set.
status=0
for kernels in Avx2 Avx512; do
  object="$build/engine/surface/CMakeFiles/qm_engine_surface.dir/SurfaceKernels$kernels.cpp.o"
  extra="$(nm --defined-only --extern-only "$object" | grep -E " [TWi] " |
    grep -v " T _Z[0-9]*${kernels}Kernelsv$" || true)"
  if [ -n "$extra" ]; then
    echo "SurfaceKernels$kernels.cpp defines more than its table:"
    echo "$extra"
    status=1
  fi
done

ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:strict_string_checks=1 \
UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  "$build/tests/engine_surface_tests" --gtest_brief=1 || status=1
exit $status
