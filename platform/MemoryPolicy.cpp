#include "platform/MemoryPolicy.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

bool UseMappedLargeBlocks() {
#if defined(__GLIBC__) && !defined(__SANITIZE_ADDRESS__)
    // glibc answers 1 on success. Setting the threshold also ends its
    // dynamic adjustment, which is the point.
    return mallopt(M_MMAP_THRESHOLD, static_cast<int>(kLargeBlockBytes)) == 1;
#else
    return false;
#endif
}
