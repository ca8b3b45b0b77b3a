// How the C library's allocator treats large blocks, set once at start.
//
// The program allocates and frees blocks of megabytes all the time: decoded
// pictures, and above all the GL driver's copies of every presented frame
// (Mesa's software renderer makes a texture of 1024 x 768 pixels for each
// glDrawPixels). glibc raises its mmap threshold to the size of the first
// such block freed, and from then on they come from the heap, where the
// pictures decoded in between split the freed holes: the heap grows by a
// frame at almost every frame of the start-up's load, hundreds of megabytes
// that are free but never given back. A fixed threshold keeps every block
// from kLargeBlockBytes up mapped on its own and returned to the system when
// it is freed.
#pragma once

#include <cstddef>

inline constexpr size_t kLargeBlockBytes = 256 * 1024;

// Fixes the threshold at kLargeBlockBytes. Answers false where the allocator
// has no such setting (not glibc, or a sanitizer's allocator in its place).
bool UseMappedLargeBlocks();
