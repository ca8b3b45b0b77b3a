// How the C library's allocator treats large blocks, set once at start.
//
// The program allocates and frees blocks of megabytes: decoded pictures, and
// the GL driver's buffers for the frames it is given (with glDrawPixels,
// Mesa's software renderer made and dropped two 1024 x 768 copies a frame).
// glibc raises its mmap threshold to the size of the first such block freed,
// and from then on they come from the heap, where the pictures decoded in
// between split the freed holes: over the start-up's load the heap grew by
// hundreds of megabytes that were free but never given back. A fixed
// threshold keeps every block from kLargeBlockBytes up mapped on its own and
// returned to the system when it is freed.
#pragma once

#include <cstddef>

inline constexpr size_t kLargeBlockBytes = 256 * 1024;

// Fixes the threshold at kLargeBlockBytes. Answers false where the allocator
// has no such setting (not glibc, or a sanitizer's allocator in its place).
bool UseMappedLargeBlocks();
