// Draw, DrawColored and DrawMasked: per-pixel cases worked out from the
// blend formulas, a plain reference of the same formulas, and whole rows on
// random data compared with that reference for every kernel level.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "engine/surface/EngineSurface.h"
#include "engine/surface/SurfaceKernels.h"
#include "tests/engine/surface/SurfaceFixtures.h"

namespace {

// ---------------------------------------------------------------- reference

// Channels 0..2 blue, green, red; 3 alpha.
struct Px {
    // Channels are ints, so the formulas can go below 0 or above 255 before being masked back to a
    // byte.
    int c[4];
};
Px Split(uint32_t p) {
    // Split(0x80C86433) gives blue 51, green 100, red 200 and alpha 128.
    return Px{{int(p & 255), int((p >> 8) & 255), int((p >> 16) & 255), int(p >> 24)}};
}
uint32_t Join(const Px& p) {
    // Each channel is masked to 8 bits before packing, so an out-of-range value wraps instead of
    // spilling into its neighbour.
    return uint32_t(p.c[0] & 255) | uint32_t(p.c[1] & 255) << 8 | uint32_t(p.c[2] & 255) << 16 |
           uint32_t(p.c[3] & 255) << 24;
}
int FloorDiv256(int x) {
    // Rounds toward minus infinity, where "/" rounds toward zero. FloorDiv256(-5760) is -23, while
    // -5760 / 256 is -22.
    return x >= 0 ? x / 256 : -((-x + 255) / 256);
}

// Modes 1 to 5 for one pixel; s holds the channels drawn (source or colour),
// sa the source pixel's alpha, word what max-opaque writes.
uint32_t RefKernel(int mode, const Px& s, int sa, int a, uint32_t word, uint32_t dst, bool dstT) {
    Px d = Split(dst);
    // In max-opaque, the higher alpha wins and a tie goes to the draw. For source alpha 128 at
    // level 255, a = 127: a destination alpha of 127 is replaced, while 128 is kept. It writes the
    // whole word, ignores sa, and on a transparent destination stores a as alpha.
    if (mode == 5) {
        if (d.c[3] > a) return dst;
        Px w = Split(word);
        if (dstT) w.c[3] = a;
        return Join(w);
    }
    // Modes 1 to 4 leave a pixel whose source alpha is 0 untouched, alpha included.
    if (sa == 0) return dst;
    for (int i = 0; i < 3; ++i) {
        const int sc = s.c[i], dc = d.c[i];
        int r = 0;
        switch (mode) {
            case 1: {
                // Screen with a = 254, sc = 200 and dc = 100: t = 198, and r = 255 - 57 * 156 /
                // 256 = 255 - 34 = 221.
                const int t = (a * sc) / 256;
                r = 255 - ((255 - t) * (256 - dc)) / 256;
                break;
            }
            case 2:
                // Overlay multiplies destinations below 128 by the source and screens lighter
                // ones, each mixed with the unchanged destination by weight a.
                if (dc < 128) {
                    r = ((255 - a) * dc) / 256 + (a * dc * sc) / 32768;
                } else {
                    const int u = ((255 - dc) * (255 - sc)) / 128;
                    r = ((255 - a) * dc) / 256 + ((255 - u) * a) / 256;
                }
                break;
            case 3:
                // Division truncates here. With a = 254, sc = 100 and dc = 100, r = 100 + (254 *
                // -55) / 256 = 100 - 54 = 46, where FloorDiv256 would give 45.
                r = std::clamp(dc + (a * (2 * sc - 255)) / 256, 0, 255);
                break;
            case 4:
                // Saturates at 255 instead of wrapping.
                r = std::min(255, dc + (a * sc) / 256);
                break;
        }
        d.c[i] = r & 255;
    }
    // Only a transparent destination's alpha is updated. For a = 254 over 64, the result is 254 +
    // 64 / 256 = 254 (0xFE); an opaque destination keeps the alpha it held.
    if (dstT) d.c[3] = (a + ((255 - a) * d.c[3]) / 256) & 255;
    return Join(d);
}

// One pixel of Draw. Level is the global opacity, mode the blending mode number (6 is the plain
// copy, 7 and above draw nothing), and srcT and dstT are the surfaces' transparency flags. Mode 0
// splits into four paths by srcT and level.
uint32_t RefDraw(uint32_t src, uint32_t dst, int level, int mode, bool srcT, bool dstT) {
    // Level 0 returns the destination for every mode, the plain copy included.
    if (level == 0) return dst;
    const Px s = Split(src);
    Px d = Split(dst);
    // Mode 6 at any nonzero level, and mode 0 from an opaque source at level 255, copy the source
    // word as it is, alpha included, even onto an opaque destination.
    if (mode == 6 || (mode == 0 && !srcT && level == 255)) return src;
    // Constant alpha adds 255 before dividing. Level 128 with s = 200 and d = 32 gives (25600 +
    // 255 + 4064) / 256 = 116. A transparent destination takes level as alpha; an opaque one keeps
    // its own.
    if (mode == 0 && !srcT) {  // constant alpha
        if (dstT && d.c[3] == 0) return src;
        for (int i = 0; i < 3; ++i) d.c[i] = (level * s.c[i] + 255 + (255 - level) * d.c[i]) / 256;
        if (dstT) d.c[3] = level;
        return Join(d);
    }
    if (mode == 0 && level == 255) {  // alpha blend
        const int a = s.c[3];
        if (dstT && d.c[3] == 0) return src;
        if (a > 0) {
            // For a = 128, s = 51 and d = 96: 96 + floor(-5760 / 256) = 73, one below the 74 the
            // constant-alpha path gives.
            for (int i = 0; i < 3; ++i) d.c[i] = d.c[i] + FloorDiv256((s.c[i] - d.c[i]) * a);
            // For a = 128 over alpha 128: 128 + 129 * 127 / 256 = 128 + 63 = 191 (0xBF).
            d.c[3] = a + ((d.c[3] + 1) * (255 - a)) / 256;
        }
        // An opaque destination ends at alpha 255 even when a is 0 and the channels are untouched.
        if (!dstT) d.c[3] = 255;
        return Join(d);
    }
    if (mode == 0) {  // alpha blend with level
        // Level 128 with alpha 255 gives 127; level 1 with alpha 128 gives 0, which leaves the
        // pixel as it was.
        const int a = (level * s.c[3]) / 256;
        if (a == 0) return dst;
        if (dstT && d.c[3] == 0) {
            Px out = s;
            out.c[3] = a;
            return Join(out);
        }
        for (int i = 0; i < 3; ++i) d.c[i] = d.c[i] + FloorDiv256((s.c[i] - d.c[i]) * a);
        // For a = 127 and d = 128: (255 * 256 - 16256) / 256 = 191. An opaque destination's alpha
        // is not touched on this path.
        if (dstT) d.c[3] = ((a + d.c[3]) * 256 - a * d.c[3]) / 256;
        return Join(d);
    }
    if (mode >= 1 && mode <= 5)
        return RefKernel(mode, s, s.c[3], (level * s.c[3]) / 256, src, dst, dstT);
    return dst;
}

// One pixel of DrawColored: the colour supplies the channels, the source pixel only its alpha sa,
// and the colour's alpha scales the level.
uint32_t RefColored(uint32_t color, uint32_t src, uint32_t dst, int level, int mode, bool srcT,
                    bool dstT) {
    const Px c = Split(color);
    const int sa = int(src >> 24);
    Px d = Split(dst);
    auto colorWithAlpha = [&](int a) {
        Px out = c;
        out.c[3] = a;
        return Join(out);
    };
    if (mode == 0) {
        // Divides by 255, not 256, so la is 255 exactly when level and colour alpha are both 255.
        // Level 128 with colour alpha 128 gives 16384 / 255 = 64.
        const int la = (level * c.c[3]) / 255;
        // The source alpha alone weighs the colour. The OR below gives an opaque destination alpha
        // 255 in every branch, even for m = 0: 0x10203040 becomes 0xFF203040.
        if (srcT && la == 255) {
            const int m = sa;
            uint32_t out;
            if (m == 255) {
                out = color;
            } else if (m == 0) {
                out = dst;
            } else if (dstT && d.c[3] == 0) {
                out = colorWithAlpha(m);
            } else {
                for (int i = 0; i < 3; ++i) d.c[i] = d.c[i] + FloorDiv256((c.c[i] - d.c[i]) * m);
                d.c[3] = d.c[3] + ((255 - d.c[3]) * m) / 256;
                out = Join(d);
            }
            return dstT ? out : out | 0xFF000000u;
        }
        if (srcT) {
            // Unlike the branch above, an opaque destination keeps its own alpha here, so 0xF0
            // stays 0xF0.
            const int a = (la * sa) / 256;
            if (a == 0) return dst;
            if (dstT && d.c[3] == 0) return colorWithAlpha(a);
            for (int i = 0; i < 3; ++i) d.c[i] = d.c[i] + FloorDiv256((c.c[i] - d.c[i]) * a);
            if (dstT) d.c[3] = d.c[3] + ((255 - d.c[3]) * a) / 256;
            return Join(d);
        }
        // With an opaque source, its pixel is ignored and la acts as a constant alpha. A
        // transparent destination keeps the larger of its alpha and la.
        if (la == 255) return dstT ? color : color | 0xFF000000u;
        if (dstT && d.c[3] == 0) return colorWithAlpha(la);
        for (int i = 0; i < 3; ++i) d.c[i] = (la * c.c[i] + 255 + (255 - la) * d.c[i]) / 256;
        if (dstT) d.c[3] = std::max(d.c[3], la);
        return Join(d);
    }
    if (mode >= 1 && mode <= 4) {
        // Two /256 scalings: level 255 with both alphas at 255 gives a = 254 * 255 / 256 = 253,
        // against Draw's 254. That is why the screen colour case gets red 0xDC where Draw gets
        // 0xDD.
        const int a = (((level * c.c[3]) / 256) * sa) / 256;
        return RefKernel(mode, c, sa, a, color, dst, dstT);
    }
    // Max-opaque takes a from the source alpha only, ignoring the colour's alpha, and writes the
    // colour word.
    if (mode == 5) return RefKernel(5, c, sa, (level * sa) / 256, color, dst, dstT);
    // DrawColored itself answers false for the plain copy, as DrawColoredPixelCases checks.
    return dst;
}

// ---------------------------------------------------------------- helpers

// Random pixels in runs, so that whole vectors of transparent or opaque
// pixels (the kernels' shortcuts) occur as well as mixed ones.
void FillRandom(ISurface& s, std::mt19937& rng) {
    const int32_t w = s.GetWidth(), h = s.GetHeight();
    std::uniform_int_distribution<uint32_t> any(0, 0xFFFFFFFFu);
    // Kind 0 gives alpha 0, kind 1 alpha 255, and kinds 2 and 3 any alpha, so half the runs are
    // mixed.
    std::uniform_int_distribution<int> kind(0, 3), runLength(1, 24);
    int run = 0, current = 0;
    for (int32_t y = 0; y < h; ++y) {
        uint32_t* row = s.GetScanLine(y);
        for (int32_t x = 0; x < w; ++x) {
            // run starts at 0, so the first pixel opens a run; runs carry over from one row into
            // the next.
            if (run-- <= 0) {
                run = runLength(rng);
                current = kind(rng);
            }
            const uint32_t p = any(rng);
            switch (current) {
                case 0:
                    row[x] = p & 0x00FFFFFFu;
                    break;
                case 1:
                    row[x] = p | 0xFF000000u;
                    break;
                default:
                    row[x] = p;
                    break;
            }
        }
    }
}

// Restores the kernel level a test changed.
class KernelLevelGuard {
public:
    // Restored on destruction, so even a test left early by a failed ASSERT hands its successor
    // the level it found.
    KernelLevelGuard() : saved_(CurrentKernelLevel()) {}
    ~KernelLevelGuard() { SetKernelLevel(saved_); }

private:
    TKernelLevel saved_;
};

std::vector<TKernelLevel> AvailableLevels() {
    std::vector<TKernelLevel> levels;
    // Walks every level up to MaxKernelLevel inclusive and keeps those KernelsForLevel returns a
    // table for; the rest are skipped rather than failed.
    for (int l = 0; l <= static_cast<int>(MaxKernelLevel()); ++l) {
        if (KernelsForLevel(static_cast<TKernelLevel>(l)))
            levels.push_back(static_cast<TKernelLevel>(l));
    }
    return levels;
}

// ---------------------------------------------------------------- per-pixel cases

struct DrawCase {
    const char* name;
    int mode;
    int level;
    bool srcT, dstT;
    // expected is a worked result, checked against both RefDraw and each kernel level.
    uint32_t src, dst, expected;
};

// "alpha 255 blends to 254": 0 + floor(255 * 255 / 256) = 254, so full source alpha still misses
// the source by one.
const DrawCase kDrawCases[] = {
    {"alpha 128 over opaque", 0, 255, true, false, 0x80C86433, 0xFF204060, 0xFF745249},
    {"alpha blend, dest alpha 0 takes source", 0, 255, true, true, 0x10ABCDEF, 0x00123456,
     0x10ABCDEF},
    {"alpha blend onto transparent", 0, 255, true, true, 0x80C86433, 0x80204060, 0xBF745249},
    {"alpha 0 on opaque sets alpha only", 0, 255, true, false, 0x00FFFFFF, 0x11223344, 0xFF223344},
    {"alpha 0 onto transparent", 0, 255, true, true, 0x00FFFFFF, 0x11223344, 0x11223344},
    {"alpha 255 blends to 254", 0, 255, true, false, 0xFFFFFFFF, 0xFF000000, 0xFFFEFEFE},
    {"level keeps opaque dest alpha", 0, 128, true, false, 0xFFC86433, 0x10204060, 0x10735149},
    {"level, dest alpha 0", 0, 128, true, true, 0xFFC86433, 0x00204060, 0x7FC86433},
    {"level onto transparent", 0, 128, true, true, 0xFFC86433, 0x80204060, 0xBF735149},
    {"level giving a = 0 leaves dest", 0, 1, true, true, 0x80FFFFFF, 0x00123456, 0x00123456},
    {"L = 0 draws nothing", 0, 0, true, false, 0xFFFFFFFF, 0xFF000000, 0xFF000000},
    {"fast copy keeps source alpha", 0, 255, false, false, 0x12C86433, 0xFF204060, 0x12C86433},
    {"constant alpha keeps opaque dest alpha", 0, 128, false, false, 0x12C86433, 0xF0204060,
     0xF074524A},
    {"constant alpha onto transparent", 0, 128, false, true, 0x12C86433, 0x40204060, 0x8074524A},
    {"constant alpha, dest alpha 0 takes source", 0, 128, false, true, 0x12C86433, 0x00204060,
     0x12C86433},
    {"bltfast copies at any level", 6, 7, true, true, 0x01020304, 0xFFFFFFFF, 0x01020304},
    {"screen", 1, 255, true, false, 0xFFC86400, 0xFF646464, 0xFFDDA064},
    {"screen over-alpha", 1, 255, true, true, 0xFFC86400, 0x40646464, 0xFEDDA064},
    {"screen of black leaves dest", 1, 255, true, false, 0xFF000000, 0xFF123456, 0xFF123456},
    {"screen at level 128", 1, 128, true, false, 0xFFC8C8C8, 0xFF646464, 0xFFA0A0A0},
    {"screen skips source alpha 0", 1, 255, true, true, 0x00FFFFFF, 0x00000000, 0x00000000},
    {"overlay dark and light halves", 2, 255, true, false, 0xFF808080, 0xFF64C864, 0xFF63C763},
    {"linear light clamps, truncates", 3, 255, true, false, 0xFFFF0064, 0xFFC83264, 0xFFFF002E},
    {"addition saturates", 4, 255, true, false, 0xFFC86400, 0xFF640A0A, 0xFFFF6D0A},
    {"max-opaque tie goes to the later draw", 5, 255, true, true, 0x80112233, 0x7FFFFFFF,
     0x7F112233},
    {"max-opaque keeps the more opaque", 5, 255, true, true, 0x80112233, 0x80FFFFFF, 0x80FFFFFF},
    {"max-opaque alpha 0 replaces alpha 0", 5, 255, true, true, 0x00ABCDEF, 0x00000000, 0x00ABCDEF},
    {"max-opaque never beats alpha 255", 5, 255, true, false, 0xFFFFFFFF, 0xFF000000, 0xFF000000},
    {"max-opaque on opaque takes the word", 5, 255, true, false, 0x80112233, 0x10FFFFFF,
     0x80112233},
    {"unknown mode draws nothing", 7, 255, true, false, 0xFFFFFFFF, 0xFF000000, 0xFF000000},
};

struct ColorCase {
    const char* name;
    uint32_t color;
    int mode;
    int level;
    bool srcT, dstT;
    uint32_t src, dst, expected;
};

// "colour alpha 128 gives la 128": la = 255 * 128 / 255 = 128, then constant blending of 0xC86433
// over 0x204060 gives 0x74, 0x52 and 0x4A.
const ColorCase kColorCases[] = {
    {"opaque source at la 255 fills", 0xFFC86433, 0, 255, false, false, 0x00000000, 0xFF204060,
     0xFFC86433},
    {"colour alpha 128 gives la 128", 0x80C86433, 0, 255, false, false, 0xFF000000, 0xFF204060,
     0xFF74524A},
    {"colour alpha 128 at L 128 gives la 64", 0x80C86433, 0, 128, false, false, 0xFF000000,
     0xFF204060, 0xFF4A4955},
    {"opaque source, transparent dest alpha max", 0x80C86433, 0, 255, false, true, 0xFF000000,
     0x10204060, 0x8074524A},
    {"opaque source, dest alpha 0", 0x80C86433, 0, 255, false, true, 0xFF000000, 0x00204060,
     0x80C86433},
    {"through alpha 255 gives the colour", 0xFFC86433, 0, 255, true, false, 0xFF000000, 0xFF204060,
     0xFFC86433},
    {"through alpha 0 leaves dest, alpha 255", 0xFFC86433, 0, 255, true, false, 0x00000000,
     0x10203040, 0xFF203040},
    {"through alpha 128", 0xFFC86433, 0, 255, true, false, 0x80000000, 0xFF204060, 0xFF745249},
    {"through alpha 128 onto transparent", 0xFFC86433, 0, 255, true, true, 0x80000000, 0x80204060,
     0xBF745249},
    {"through alpha, dest alpha 0", 0xFFC86433, 0, 255, true, true, 0x80000000, 0x00204060,
     0x80C86433},
    {"through alpha at la 128", 0xFFC86433, 0, 128, true, false, 0xFF000000, 0xF0204060,
     0xF0735149},
    {"through alpha at la 128, transparent", 0xFFC86433, 0, 128, true, true, 0xFF000000, 0x80204060,
     0xBF735149},
    {"screen colour", 0xFFC86400, 1, 255, true, false, 0xFF000000, 0xFF646464, 0xFFDCA064},
    {"max-opaque colour", 0xFFC86400, 5, 255, true, true, 0xFF000000, 0x00000000, 0xFEC86400},
};

}  // namespace

// Lookup is case-sensitive, and "bltfast", though listed in kBlendingModeNames, maps to normal
// like an unknown or empty name.
TEST(SurfaceBlend, BlendingModeNames) {
    EXPECT_EQ(BlendingModeFromName("screen"), bm_Screen);
    EXPECT_EQ(BlendingModeFromName("overlay"), bm_Overlay);
    EXPECT_EQ(BlendingModeFromName("linearlight"), bm_LinearLight);
    EXPECT_EQ(BlendingModeFromName("addition"), bm_Addition);
    EXPECT_EQ(BlendingModeFromName("maxopaque"), bm_MaxOpaque);
    EXPECT_EQ(BlendingModeFromName("Screen"), bm_Normal);
    EXPECT_EQ(BlendingModeFromName("bltfast"), bm_Normal);
    EXPECT_EQ(BlendingModeFromName(""), bm_Normal);
    EXPECT_EQ(kBlendingModeNames, "/normal/screen/overlay/linearlight/addition/maxopaque/bltfast");
}

// The reference agrees with the worked cases, and every kernel level with both.
TEST(SurfaceBlend, DrawPixelCases) {
    KernelLevelGuard guard;
    for (const DrawCase& c : kDrawCases) {
        // The reference is checked first, so a wrong worked value is told apart from a wrong
        // kernel.
        EXPECT_EQ(Hex(RefDraw(c.src, c.dst, c.level, c.mode, c.srcT, c.dstT)), Hex(c.expected))
            << "reference: " << c.name;
        for (TKernelLevel level : AvailableLevels()) {
            SetKernelLevel(level);
            // A row of 19 copies, so that vector bodies and tails both see the case.
            Ref<TSurface> src = MakeSurface(19, 1, c.srcT, c.src);
            Ref<TSurface> dst = MakeSurface(19, 1, c.dstT, c.dst);
            EXPECT_TRUE(dst->Draw(src.get(), {0, 0, 19, 1}, {0, 0, 19, 1}, uint8_t(c.level),
                                  TBlendingMode(c.mode)))
                << c.name;
            for (int x = 0; x < 19; ++x) {
                // Stops at the first wrong pixel of a case, so one mismatch does not print 19
                // messages.
                ASSERT_EQ(Hex(dst->GetScanLine(0)[x]), Hex(c.expected))
                    << c.name << " at " << x << ", " << CurrentKernels().name;
            }
        }
    }
}

TEST(SurfaceBlend, DrawColoredPixelCases) {
    KernelLevelGuard guard;
    for (const ColorCase& c : kColorCases) {
        EXPECT_EQ(Hex(RefColored(c.color, c.src, c.dst, c.level, c.mode, c.srcT, c.dstT)),
                  Hex(c.expected))
            << "reference: " << c.name;
        for (TKernelLevel level : AvailableLevels()) {
            SetKernelLevel(level);
            Ref<TSurface> src = MakeSurface(19, 1, c.srcT, c.src);
            Ref<TSurface> dst = MakeSurface(19, 1, c.dstT, c.dst);
            EXPECT_TRUE(dst->DrawColored(c.color, src.get(), {0, 0, 19, 1}, {0, 0, 19, 1},
                                         uint8_t(c.level), TBlendingMode(c.mode)))
                << c.name;
            for (int x = 0; x < 19; ++x) {
                ASSERT_EQ(Hex(dst->GetScanLine(0)[x]), Hex(c.expected))
                    << c.name << " at " << x << ", " << CurrentKernels().name;
            }
        }
    }
    Ref<TSurface> src = MakeSurface(2, 2, true, 0xFFFFFFFF);
    Ref<TSurface> dst = MakeSurface(2, 2, true, 0x12345678);
    // The plain copy is refused for coloured drawing: the call answers false and the destination
    // is unchanged.
    EXPECT_FALSE(
        dst->DrawColored(0xFFFFFFFF, src.get(), {0, 0, 2, 2}, {0, 0, 2, 2}, 255, bm_BltFast));
    EXPECT_EQ(dst->GetScanLine(1)[1], 0x12345678u);
    // A null source answers false.
    EXPECT_FALSE(dst->DrawColored(0xFFFFFFFF, nullptr, {0, 0, 2, 2}, {0, 0, 2, 2}, 255, bm_Normal));
}

// Whole rows of random pixels, every mode, level and transparency, each
// kernel level against the reference; widths cover every vector tail. The
// rectangles sit inside larger surfaces, so rows are a stride apart and
// pixels around them must stay as they were.
struct RectCase {
    Ref<TSurface> src, dst;
    std::vector<uint32_t> before;
    int w;
    static constexpr int kRows = 3;
    // The source rectangle starts at (2, 1) in a (w + 5) by 5 surface: 2 pixels free on the left,
    // 3 on the right, and one row above and one below.
    TRect SrcRect() const { return {2, 1, 2 + w, 1 + kRows}; }
    // The destination rectangle starts at (1, 0) in a (w + 3) by 4 surface: 1 pixel free on the
    // left, 2 on the right, and one row below.
    TRect DstRect() const { return {1, 0, 1 + w, kRows}; }
    uint32_t Src(int x, int y) const { return src->GetScanLine(1 + y)[2 + x]; }
    // Returns a reference into the destination, so reading it after a draw gives the new value.
    uint32_t& Dst(int x, int y) const { return dst->GetScanLine(y)[1 + x]; }
};

RectCase MakeRectCase(int w, bool srcT, bool dstT, std::mt19937& rng) {
    RectCase c;
    c.w = w;
    c.src = MakeSurface(w + 5, RectCase::kRows + 2, srcT, 0);
    c.dst = MakeSurface(w + 3, RectCase::kRows + 1, dstT, 0);
    // Margins are random too, so most stray writes change a value.
    FillRandom(*c.src, rng);
    FillRandom(*c.dst, rng);
    // Copied as one block, taking rows to be exactly w + 3 pixels apart, the same stride CheckRect
    // indexes with.
    c.before.assign(c.dst->GetScanLine(0), c.dst->GetScanLine(0) + (w + 3) * (RectCase::kRows + 1));
    return c;
}

// Checks the rectangle against expected (row by row) and everything else
// against the pixels before the draw.
testing::AssertionResult CheckRect(const RectCase& c, const std::vector<uint32_t>& expected) {
    const int stride = c.w + 3;
    for (int y = 0; y < RectCase::kRows + 1; ++y) {
        for (int x = 0; x < stride; ++x) {
            const uint32_t got = c.dst->GetScanLine(y)[x];
            // Inside means columns 1 to w of rows 0 to kRows - 1. Every other pixel must equal its
            // saved value.
            const bool inside = x >= 1 && x < 1 + c.w && y < RectCase::kRows;
            // expected packs w pixels per row with no margins, hence y * w + (x - 1).
            const uint32_t want = inside ? expected[y * c.w + (x - 1)] : c.before[y * stride + x];
            if (got != want) {
                return testing::AssertionFailure()
                       << "pixel " << x << "," << y << (inside ? "" : " (outside)") << ": got "
                       << Hex(got) << " want " << Hex(want) << " before "
                       << Hex(c.before[y * stride + x])
                       << (inside ? " src " + Hex(c.Src(x - 1, y)) : "");
            }
        }
    }
    return testing::AssertionSuccess();
}

TEST(SurfaceBlend, RowsMatchReference) {
    KernelLevelGuard guard;
    // A fixed seed, so a failure repeats with the same pixels.
    std::mt19937 rng(1234);
    // Widths around 4, 8, 16, 32 and 64 and one off on either side, so vector bodies meet every
    // tail length.
    const int widths[] = {1, 3, 4, 5, 7, 8, 9, 15, 16, 17, 31, 33, 64, 71};
    const int levels[] = {0, 1, 2, 64, 127, 128, 200, 254, 255};
    for (TKernelLevel kernelLevel : AvailableLevels()) {
        SetKernelLevel(kernelLevel);
        const std::string kernelName = CurrentKernels().name;
        for (int w : widths) {
            // Includes the plain copy (6) and an unknown mode (7), which must leave the
            // destination.
            for (int mode = 0; mode <= 7; ++mode) {
                for (int level : levels) {
                    for (int flags = 0; flags < 4; ++flags) {
                        const bool srcT = flags & 1, dstT = flags & 2;
                        RectCase c = MakeRectCase(w, srcT, dstT, rng);
                        std::vector<uint32_t> expected;
                        // Computed before the draw, because Dst reads the pixels Draw overwrites.
                        for (int y = 0; y < RectCase::kRows; ++y)
                            for (int x = 0; x < w; ++x)
                                expected.push_back(
                                    RefDraw(c.Src(x, y), c.Dst(x, y), level, mode, srcT, dstT));
                        // Draw answers true for every case here, level 0 and mode 7 included.
                        EXPECT_TRUE(c.dst->Draw(c.src.get(), c.SrcRect(), c.DstRect(),
                                                uint8_t(level), TBlendingMode(mode)));
                        ASSERT_TRUE(CheckRect(c, expected))
                            << kernelName << " mode " << mode << " L " << level << " srcT " << srcT
                            << " dstT " << dstT << " width " << w;
                    }
                }
            }
        }
    }
}

TEST(SurfaceBlend, ColoredRowsMatchReference) {
    KernelLevelGuard guard;
    std::mt19937 rng(99);
    const int widths[] = {1, 5, 8, 13, 16, 17, 33, 64, 70};
    const int levels[] = {0, 1, 100, 128, 254, 255};
    // With level 255, colour alpha 255 gives la = 255, the only full-la path; 0 gives la = 0.
    const uint32_t alphas[] = {0x00, 0x01, 0x80, 0xFE, 0xFF};
    std::uniform_int_distribution<uint32_t> any(0, 0xFFFFFFu);
    for (TKernelLevel kernelLevel : AvailableLevels()) {
        SetKernelLevel(kernelLevel);
        const std::string kernelName = CurrentKernels().name;
        for (int w : widths) {
            // Modes 0 to 5 only, since DrawColored refuses the plain copy.
            for (int mode = 0; mode <= 5; ++mode) {
                for (int level : levels) {
                    for (uint32_t alpha : alphas) {
                        for (int flags = 0; flags < 4; ++flags) {
                            const bool srcT = flags & 1, dstT = flags & 2;
                            // Random RGB under a chosen alpha; any stops at 0xFFFFFF, so the alpha
                            // byte is left alone.
                            const uint32_t color = alpha << 24 | any(rng);
                            RectCase c = MakeRectCase(w, srcT, dstT, rng);
                            std::vector<uint32_t> expected;
                            for (int y = 0; y < RectCase::kRows; ++y)
                                for (int x = 0; x < w; ++x)
                                    expected.push_back(RefColored(color, c.Src(x, y), c.Dst(x, y),
                                                                  level, mode, srcT, dstT));
                            EXPECT_TRUE(c.dst->DrawColored(color, c.src.get(), c.SrcRect(),
                                                           c.DstRect(), uint8_t(level),
                                                           TBlendingMode(mode)));
                            ASSERT_TRUE(CheckRect(c, expected))
                                << kernelName << " colour " << Hex(color) << " mode " << mode
                                << " L " << level << " srcT " << srcT << " dstT " << dstT
                                << " width " << w;
                        }
                    }
                }
            }
        }
    }
}

TEST(SurfaceBlend, DrawWithLevelZeroAnswersTrueAndKeepsPixels) {
    Ref<TSurface> src = MakeSurface(4, 4, true, 0xFFFFFFFF);
    Ref<TSurface> dst = MakeSurface(4, 4, false, 0xFF102030);
    // The rectangle overlaps the surface only in part. At level 0 the call still answers true, and
    // (2, 2), inside the rectangle, keeps its value.
    EXPECT_TRUE(dst->Draw(src.get(), {0, 0, 4, 4}, {1, 1, 5, 5}, 0, bm_Normal));
    EXPECT_EQ(dst->GetScanLine(2)[2], 0xFF102030u);
    // A rectangle wholly off the surface answers false, even at level 0.
    EXPECT_FALSE(dst->Draw(src.get(), {0, 0, 4, 4}, {4, 4, 8, 8}, 0, bm_Normal));
    EXPECT_FALSE(dst->Draw(nullptr, {0, 0, 4, 4}, {0, 0, 4, 4}, 255, bm_Normal));
}

TEST(SurfaceBlend, DrawMasked) {
    Ref<TSurface> src = MakeSurface(4, 4, true, 0);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) src->GetScanLine(y)[x] = 0x40000000u | (y << 8) | x;
    Ref<TSurface> mask = MakeSurface(3, 3, true, 0);
    mask->GetScanLine(0)[0] = 0x01000000u;  // any alpha selects
    mask->GetScanLine(1)[1] = 0xFF000000u;
    mask->GetScanLine(2)[2] = 0x00FFFFFFu;  // alpha 0 does not

    Ref<TSurface> dst = MakeSurface(6, 6, false, 0xFF777777u);
    // The three rectangles line up. Mask (0, 0) picks source (1, 1) for destination (2, 2), giving
    // 0x101, and mask (1, 1) picks source (2, 2) for (3, 3). Mask (2, 2) has alpha 0, so (4, 4)
    // stays.
    EXPECT_TRUE(dst->DrawMasked(src.get(), {1, 1, 4, 4}, mask.get(), {0, 0, 3, 3}, {2, 2, 5, 5}));
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 6; ++x) {
            uint32_t want = 0xFF777777u;
            if ((x == 2 && y == 2) || (x == 3 && y == 3)) {
                // The source's 0x40 alpha becomes 255 on an opaque destination.
                want = 0xFF000000u | ((y - 1) << 8) | (x - 1);  // opaque: alpha 255
            }
            ASSERT_EQ(Hex(dst->GetScanLine(y)[x]), Hex(want)) << x << "," << y;
        }

    // A transparent destination takes the source's alpha as it is.
    Ref<TSurface> layer = MakeSurface(3, 3, true, 0);
    EXPECT_TRUE(layer->DrawMasked(src.get(), {0, 0, 3, 3}, mask.get(), {0, 0, 3, 3}, {0, 0, 3, 3}));
    // All rectangles start at 0 here, so mask (1, 1) picks source (1, 1).
    EXPECT_EQ(layer->GetScanLine(1)[1], 0x40000101u);
    EXPECT_EQ(layer->GetScanLine(2)[2], 0u);

    // A fully transparent mask changes nothing but answers true.
    Ref<TSurface> clear = MakeSurface(3, 3, true, 0x00FFFFFFu);
    Ref<TSurface> before = MakeSurface(6, 6, false, 0xFF777777u);
    EXPECT_TRUE(
        before->DrawMasked(src.get(), {0, 0, 3, 3}, clear.get(), {0, 0, 3, 3}, {0, 0, 3, 3}));
    EXPECT_EQ(before->GetScanLine(1)[1], 0xFF777777u);

    // The clip rectangle is honoured; the update region is not walked.
    before->SetClipRect(true, {0, 0, 2, 2});
    Ref<TSurface> full = MakeSurface(3, 3, true, 0xFF000000u);
    EXPECT_TRUE(
        before->DrawMasked(src.get(), {0, 0, 3, 3}, full.get(), {0, 0, 3, 3}, {0, 0, 3, 3}));
    // (1, 1) lies inside the clip and takes source (1, 1) made opaque. (2, 2) lies outside it and
    // keeps its fill, though the mask selects it.
    EXPECT_EQ(before->GetScanLine(1)[1], 0xFF000101u);
    EXPECT_EQ(before->GetScanLine(2)[2], 0xFF777777u);

    // A null mask or source answers false.
    EXPECT_FALSE(before->DrawMasked(src.get(), {0, 0, 3, 3}, nullptr, {0, 0, 3, 3}, {0, 0, 3, 3}));
    EXPECT_FALSE(before->DrawMasked(nullptr, {0, 0, 3, 3}, full.get(), {0, 0, 3, 3}, {0, 0, 3, 3}));
}

// Random and extreme rectangles, of unequal sizes too: nothing outside the
// destination rectangle (inside the surface and the clip) changes, and the
// sanitizers see no access outside any surface.
TEST(SurfaceBlend, RandomRectanglesStayInside) {
    std::mt19937 rng(7);
    // Coordinates from -12 to 24 straddle all three surfaces. One edge in ten is INT32_MIN and one
    // in ten INT32_MAX, so right - left may not fit in 32 bits.
    std::uniform_int_distribution<int> coord(-12, 24), pick(0, 9), modeDist(0, 7),
        levelDist(0, 255);
    auto edge = [&]() {
        switch (pick(rng)) {
            case 0:
                return INT32_MIN;
            case 1:
                return INT32_MAX;
            default:
                return coord(rng);
        }
    };
    // Edges are independent, so left may exceed right; such an empty rectangle must change
    // nothing.
    auto rect = [&]() { return TRect{edge(), edge(), edge(), edge()}; };
    Ref<TSurface> src = MakeSurface(9, 7, true, 0);
    Ref<TSurface> mask = MakeSurface(5, 11, true, 0);
    FillRandom(*src, rng);
    FillRandom(*mask, rng);
    for (int i = 0; i < 3000; ++i) {
        // Even iterations use a transparent destination and odd ones an opaque one. The 0x5A5A5A5A
        // fill makes any write of another value visible.
        Ref<TSurface> dst = MakeSurface(13, 10, i % 2 == 0, 0x5A5A5A5Au);
        // A clip in three iterations out of ten, itself random and possibly empty.
        const bool clip = pick(rng) < 3;
        const TRect clipRect = rect();
        if (clip) dst->SetClipRect(true, clipRect);
        const TRect d = rect();
        // Cycles through Draw, DrawColored and DrawMasked. Results are ignored, since only pixels
        // outside the target are checked.
        switch (i % 3) {
            case 0:
                dst->Draw(src.get(), rect(), d, uint8_t(levelDist(rng)),
                          TBlendingMode(modeDist(rng)));
                break;
            case 1:
                dst->DrawColored(0x80FF8040u, src.get(), rect(), d, uint8_t(levelDist(rng)),
                                 TBlendingMode(modeDist(rng)));
                break;
            default:
                dst->DrawMasked(src.get(), rect(), mask.get(), rect(), d);
                break;
        }
        for (int y = 0; y < 10; ++y)
            for (int x = 0; x < 13; ++x) {
                const bool inRect = x >= d.left && x < d.right && y >= d.top && y < d.bottom;
                const bool inClip = !clip || (x >= clipRect.left && x < clipRect.right &&
                                              y >= clipRect.top && y < clipRect.bottom);
                // Only pixels inside both the rectangle and the clip may change.
                if (!(inRect && inClip)) {
                    ASSERT_EQ(dst->GetScanLine(y)[x], 0x5A5A5A5Au) << i;
                }
            }
    }
}
