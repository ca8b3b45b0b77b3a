// The avx512 build of the vector row kernels (see SurfaceKernelsSimd.h).
// It is compiled with -mavx512f, bw, dq and vl (CMakeLists.txt); its table
// is chosen at run time only when the processor has them.
#include "engine/surface/SurfaceKernels.h"

#ifdef QM_SURFACE_X86
// GCC 12's AVX-512 intrinsics pass a deliberately undefined vector as the
// unused merge operand, which -Wmaybe-uninitialized reports once inlined.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#define QM_SIMD_LEVEL 3
#define QM_SIMD_TABLE Avx512Kernels
#define QM_SIMD_NAME "avx512"
#include "engine/surface/SurfaceKernelsSimd.h"
#endif
