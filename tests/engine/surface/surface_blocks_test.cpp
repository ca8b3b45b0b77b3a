// Spare pixel blocks: a large block a surface frees goes to the next surface
// of the same byte size, cleared as every new size is; blocks too small, of
// another size or beyond the bound are not kept, and the release returns
// them all.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "engine/surface/EngineSurface.h"

namespace {

constexpr int32_t kWide = 1024, kHigh = 768;  // a full screen: 3 MB
constexpr size_t kScreenBytes = size_t{kWide} * kHigh * 4;

Ref<TSurface> Filled(int32_t width, int32_t height, uint32_t pixel) {
    Ref<TSurface> surface = MakeRef<TSurface>();
    surface->SetSize(width, height);
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x) surface->GetScanLine(y)[x] = pixel;
    return surface;
}

// The count of pixels of surface that are not 0.
size_t Unclear(TSurface& surface) {
    size_t count = 0;
    for (int32_t y = 0; y < surface.GetHeight(); ++y)
        for (int32_t x = 0; x < surface.GetWidth(); ++x) count += surface.GetScanLine(y)[x] != 0;
    return count;
}

class SpareBlocks : public ::testing::Test {
protected:
    void SetUp() override { ReleaseSparePixelBlocks(); }
    void TearDown() override { ReleaseSparePixelBlocks(); }
};

TEST_F(SpareBlocks, ASurfaceOfTheSizeAnotherFreedTakesItsBlockClearedAndOthersDoNot) {
    Ref<TSurface> old = Filled(kWide, kHigh, 0xFFFFFFFFu);
    const uint32_t* block = old->GetScanLine(0);
    old = nullptr;
    EXPECT_EQ(SparePixelBlockBytes(), kScreenBytes);

    // Another byte size does not take it; the same bytes cut into other
    // rows do (a block is bytes).
    Ref<TSurface> other = MakeRef<TSurface>();
    other->SetSize(kWide, kHigh - 1);
    EXPECT_NE(other->GetScanLine(0), block);
    EXPECT_EQ(SparePixelBlockBytes(), kScreenBytes);

    Ref<TSurface> next = MakeRef<TSurface>();
    next->SetSize(kHigh, kWide);
    EXPECT_EQ(next->GetScanLine(0), block);
    EXPECT_EQ(SparePixelBlockBytes(), 0u);
    EXPECT_EQ(Unclear(*next), 0u) << "a block taken again holds the old picture";
}

TEST_F(SpareBlocks, ResizingToTheSameSizeKeepsTheBlockAndClearsIt) {
    Ref<TSurface> surface = Filled(kWide, kHigh, 0xFF102030u);
    const uint32_t* block = surface->GetScanLine(0);
    surface->SetSize(kWide, kHigh);
    EXPECT_EQ(surface->GetScanLine(0), block);
    EXPECT_EQ(Unclear(*surface), 0u);
}

TEST_F(SpareBlocks, SmallBlocksAreNotKeptAndTheCountIsBounded) {
    // Below the size the allocator maps on its own: the heap reuses them.
    Filled(100, 100, 1);
    EXPECT_EQ(SparePixelBlockBytes(), 0u);

    std::vector<Ref<TSurface>> many;
    for (size_t i = 0; i < kMaxSparePixelBlocks + 3; ++i) many.push_back(Filled(512, 512, 1));
    many.clear();
    EXPECT_EQ(SparePixelBlockBytes(), kMaxSparePixelBlocks * 512 * 512 * 4);
    ReleaseSparePixelBlocks();
    EXPECT_EQ(SparePixelBlockBytes(), 0u);
}

}  // namespace
