// Large blocks freed go back to the system instead of staying in the heap as
// free space that smaller blocks keep split up.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <deque>
#include <vector>

#include "platform/MemoryPolicy.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace {

#if defined(__GLIBC__) && !defined(__SANITIZE_ADDRESS__)

// The start-up's pattern: every frame the driver takes two frame-sized
// blocks of slightly different sizes and frees them a few frames later,
// while pictures of a few hundred kilobytes are decoded and kept in between.
// With glibc's own threshold the frames come from the heap after the first
// one is freed, and their freed space stays there (18 MB of the 26 MB heap
// here, against none with the fixed threshold).
TEST(MemoryPolicy, FramesFreedBetweenKeptPicturesDoNotStayInTheHeap) {
    ASSERT_TRUE(UseMappedLargeBlocks());
    constexpr size_t kFrame = size_t{1024} * 768 * 4;
    const size_t freeBefore = mallinfo2().fordblks;
    std::deque<void*> inFlight;
    std::vector<void*> pictures;
    for (int i = 0; i < 60; ++i) {
        for (const size_t size : {kFrame, kFrame + 4096}) {
            void* block = std::malloc(size);
            ASSERT_NE(block, nullptr);
            std::memset(block, 1, size);
            inFlight.push_back(block);
        }
        const size_t pictureSize = 40 * 1024 + static_cast<size_t>(i % 7) * 37 * 1024;
        void* picture = std::malloc(pictureSize);
        ASSERT_NE(picture, nullptr);
        std::memset(picture, 2, pictureSize);
        pictures.push_back(picture);
        while (inFlight.size() > 4) {
            std::free(inFlight.front());
            inFlight.pop_front();
        }
    }
    for (void* block : inFlight) std::free(block);
    const size_t freeAfter = mallinfo2().fordblks;
    for (void* picture : pictures) std::free(picture);
    // Less than one frame's worth: what the kept pictures leave between them.
    EXPECT_LT(freeAfter, freeBefore + kFrame)
        << "free in the heap before " << freeBefore << " bytes, after " << freeAfter;
}

#else

TEST(MemoryPolicy, IsNotAvailableWithoutGlibcsOwnAllocator) {
    EXPECT_FALSE(UseMappedLargeBlocks());
}

#endif

}  // namespace
