// The portable per-pixel kernels and the choice of table. The vector tables
// (SurfaceKernelsSse2/Avx2/Avx512.cpp) must give exactly these results.
#include "engine/surface/SurfaceKernels.h"

#include <algorithm>
#include <atomic>

namespace {

// The top byte of a pixel is its alpha, matching kAlphaMask; Channel's shift of 0, 8 or 16 picks
// one colour byte as a value in 0..255.
inline uint32_t Alpha(uint32_t p) {
    return p >> 24;
}
inline int32_t Channel(uint32_t p, int shift) {
    return static_cast<int32_t>((p >> shift) & 255u);
}

// Applies f(s, d) to the red, green and blue channels; alpha comes from `alpha`.
template <class F>
inline uint32_t MapRgb(uint32_t s, uint32_t d, uint32_t alpha, F f) {
    // Only the low byte of alpha is kept, and each f result is also cut to a byte, so f must keep
    // its result in 0..255 or it wraps.
    uint32_t out = (alpha & 255u) << 24;
    for (int shift = 0; shift <= 16; shift += 8) {
        out |= (static_cast<uint32_t>(f(Channel(s, shift), Channel(d, shift))) & 255u) << shift;
    }
    return out;
}

// d + ((s - d) * a >> 8), the shift a floor.
inline int32_t Lerp8(int32_t s, int32_t d, int32_t a) {
    // The right shift floors toward minus infinity: s = 0, d = 255, a = 128 gives 255 + (-32640 >>
    // 8) = 255 - 128 = 127.
    return d + (((s - d) * a) >> 8);
}

// Source-over at level 255. A transparent destination pixel takes the source word whole. A source
// alpha of 0 leaves the colour as it was.
template <bool kDstT>
void AlphaBlend(const uint32_t* src, uint32_t* dst, size_t n, uint32_t, uint32_t) {
    for (size_t i = 0; i < n; ++i) {
        const uint32_t s = src[i];
        uint32_t d = dst[i];
        if (kDstT && Alpha(d) == 0) {
            dst[i] = s;
            continue;
        }
        const int32_t a = static_cast<int32_t>(Alpha(s));
        if (a > 0) {
            const uint32_t da = Alpha(d);
            // New alpha, e.g. a = 128 over da = 255: 128 + (256 * 127 >> 8) = 255, so an opaque
            // destination stays opaque.
            const uint32_t na = a + (((da + 1) * (255 - a)) >> 8);
            d = MapRgb(s, d, na, [a](int32_t sc, int32_t dc) { return Lerp8(sc, dc, a); });
        }
        // An opaque destination always ends with alpha 255, also where the source alpha was 0.
        if (!kDstT) d |= kAlphaMask;
        dst[i] = d;
    }
}

template <bool kDstT>
void AlphaBlendLevel(const uint32_t* src, uint32_t* dst, size_t n, uint32_t level, uint32_t) {
    for (size_t i = 0; i < n; ++i) {
        const uint32_t s = src[i];
        const uint32_t d = dst[i];
        // The effective alpha, e.g. level 128 and source alpha 255 give 127. At 0 the pixel is
        // left untouched.
        const int32_t a = static_cast<int32_t>((level * Alpha(s)) >> 8);
        if (a == 0) continue;
        const uint32_t da = Alpha(d);
        if (kDstT && da == 0) {
            dst[i] = (s & kRgbMask) | (static_cast<uint32_t>(a) << 24);
            continue;
        }
        // On a transparent destination this is a + da - a * da / 256, floored: a = 127, da = 128
        // gives (65280 - 16256) >> 8 = 191. An opaque destination keeps its alpha.
        const uint32_t na = kDstT ? (((a + da) * 256 - a * da) >> 8) : da;
        dst[i] = MapRgb(s, d, na, [a](int32_t sc, int32_t dc) { return Lerp8(sc, dc, a); });
    }
}

template <bool kDstT>
void ConstantAlpha(const uint32_t* src, uint32_t* dst, size_t n, uint32_t level, uint32_t) {
    // Weights L and 255 - L plus a bias of 255, so equal inputs come back unchanged at 0 and 255.
    // For L = 128, s = 255 and d = 0 it gives 32895 >> 8 = 128. A transparent destination pixel
    // takes the source whole; otherwise alpha is L on transparent destinations and kept on opaque
    // ones.
    const int32_t l = static_cast<int32_t>(level);
    for (size_t i = 0; i < n; ++i) {
        const uint32_t s = src[i];
        const uint32_t d = dst[i];
        if (kDstT && Alpha(d) == 0) {
            dst[i] = s;
            continue;
        }
        dst[i] = MapRgb(s, d, kDstT ? level : Alpha(d), [l](int32_t sc, int32_t dc) {
            return (l * sc + 255 + (255 - l) * dc) >> 8;
        });
    }
}

// The per-channel formulas of the blend modes (a the effective alpha).
int32_t ScreenChannel(int32_t s, int32_t d, int32_t a) {
    // At a = 0 this returns d itself: 255 * (256 - d) >> 8 is 255 - d for every d in 0..255, e.g.
    // d = 100 gives 39780 >> 8 = 155 and 255 - 155 = 100.
    const int32_t t = (a * s) >> 8;
    return 255 - (((255 - t) * (256 - d)) >> 8);
}
int32_t OverlayChannel(int32_t s, int32_t d, int32_t a) {
    // Unlike screen, overlay changes the channel at a = 0: (255 * d) >> 8 is d - 1 for any d above
    // 0.
    if (d < 128) return (((255 - a) * d) >> 8) + ((a * d * s) >> 15);
    const int32_t u = ((255 - d) * (255 - s)) >> 7;
    return (((255 - a) * d) >> 8) + (((255 - u) * a) >> 8);
}
int32_t LinearLightChannel(int32_t s, int32_t d, int32_t a) {
    // Integer division truncates toward zero, e.g. s = 0, a = 255 gives -65025 / 256 = -254, and
    // the clamp keeps the result a byte.
    return std::clamp(d + (a * (2 * s - 255)) / 256, 0, 255);
}
int32_t AdditionChannel(int32_t s, int32_t d, int32_t a) {
    return std::min(255, d + ((a * s) >> 8));
}

using TChannelFn = int32_t (*)(int32_t, int32_t, int32_t);

// Modes 1 to 4; kColor takes the colour's channels in place of the source's.
template <TChannelFn F, bool kColor, bool kDstT>
void ModeRow(const uint32_t* src, uint32_t* dst, size_t n, uint32_t level, uint32_t color) {
    // With a colour, the level is first scaled by the colour's alpha; level 255 and colour alpha
    // 255 give 254.
    const uint32_t scale = kColor ? (level * Alpha(color)) >> 8 : level;
    for (size_t i = 0; i < n; ++i) {
        const uint32_t s = src[i];
        if (Alpha(s) == 0) continue;
        const uint32_t d = dst[i];
        const int32_t a = static_cast<int32_t>((scale * Alpha(s)) >> 8);
        const uint32_t da = Alpha(d);
        // A transparent destination gets a + (255 - a) * da >> 8; an opaque one keeps its alpha.
        const uint32_t na = kDstT ? a + (((255 - a) * da) >> 8) : da;
        dst[i] =
            MapRgb(kColor ? color : s, d, na, [a](int32_t sc, int32_t dc) { return F(sc, dc, a); });
    }
}

// Mode 5: the new word replaces the pixel when the destination's alpha is at most the scaled
// source alpha, ties included. On opaque destinations the whole source or colour word is written,
// its alpha with it.
template <bool kColor, bool kDstT>
void MaxOpaqueRow(const uint32_t* src, uint32_t* dst, size_t n, uint32_t level, uint32_t color) {
    for (size_t i = 0; i < n; ++i) {
        const uint32_t s = src[i];
        const uint32_t a = (level * Alpha(s)) >> 8;
        if (Alpha(dst[i]) > a) continue;
        const uint32_t word = kColor ? color : s;
        dst[i] = kDstT ? (word & kRgbMask) | (a << 24) : word;
    }
}

template <bool kDstT>
void ColorAlpha(const uint32_t* src, uint32_t* dst, size_t n, uint32_t, uint32_t color) {
    for (size_t i = 0; i < n; ++i) {
        // The source alpha serves only as a mask m: 255 writes the colour word unchanged, 0 leaves
        // the destination, and values between blend the colour in by m.
        const int32_t m = static_cast<int32_t>(Alpha(src[i]));
        const uint32_t d = dst[i];
        uint32_t out = d;
        if (m == 255) {
            out = color;
        } else if (m != 0) {
            const uint32_t da = Alpha(d);
            if (kDstT && da == 0) {
                out = (color & kRgbMask) | (static_cast<uint32_t>(m) << 24);
            } else {
                const uint32_t na = da + (((255 - da) * m) >> 8);
                out = MapRgb(color, d, na, [m](int32_t c, int32_t dc) { return Lerp8(c, dc, m); });
            }
        }
        if (!kDstT) out |= kAlphaMask;
        dst[i] = out;
    }
}

template <bool kDstT>
void ColorAlphaLevel(const uint32_t* src, uint32_t* dst, size_t n, uint32_t la, uint32_t color) {
    for (size_t i = 0; i < n; ++i) {
        // The mask scaled by la, e.g. la 128 and m 255 give 127. At 0 the pixel is skipped.
        const int32_t a = static_cast<int32_t>((la * Alpha(src[i])) >> 8);
        if (a == 0) continue;
        const uint32_t d = dst[i];
        const uint32_t da = Alpha(d);
        if (kDstT && da == 0) {
            dst[i] = (color & kRgbMask) | (static_cast<uint32_t>(a) << 24);
            continue;
        }
        const uint32_t na = kDstT ? da + (((255 - da) * a) >> 8) : da;
        dst[i] = MapRgb(color, d, na, [a](int32_t c, int32_t dc) { return Lerp8(c, dc, a); });
    }
}

template <bool kDstT>
void ColorOpaqueLevel(const uint32_t*, uint32_t* dst, size_t n, uint32_t la, uint32_t color) {
    // The source is not read; the colour is mixed in with the same weights and bias as
    // ConstantAlpha. On a transparent destination the alpha becomes the larger of da and la.
    const int32_t l = static_cast<int32_t>(la);
    for (size_t i = 0; i < n; ++i) {
        const uint32_t d = dst[i];
        const uint32_t da = Alpha(d);
        if (kDstT && da == 0) {
            dst[i] = (color & kRgbMask) | (la << 24);
            continue;
        }
        dst[i] = MapRgb(color, d, kDstT ? std::max(da, la) : da,
                        [l](int32_t c, int32_t dc) { return (l * c + 255 + (255 - l) * dc) >> 8; });
    }
}

using TRowFn = void (*)(const uint32_t*, uint32_t*, size_t, uint32_t, uint32_t);

// Strides count pixels and may be negative. Each row gets the same level and colour; rows = 0 does
// nothing.
template <TRowFn F>
void Rect(const uint32_t* src, ptrdiff_t srcStride, uint32_t* dst, ptrdiff_t dstStride,
          size_t width, size_t rows, uint32_t level, uint32_t color) {
    for (size_t y = 0; y < rows; ++y, src += srcStride, dst += dstStride) {
        F(src, dst, width, level, color);
    }
}

// Index 0 is the opaque-destination build and 1 the transparent one, as the table's [destination
// transparent ? 1 : 0] expects.
#define QM_PAIR(...) \
    { Rect<__VA_ARGS__<false>>, Rect<__VA_ARGS__<true>> }

// Entries follow the field order of TSurfaceKernels. The mode rows run screen, overlay, linear
// light, addition and max-opaque, for modes 1 to 5.
const TSurfaceKernels kScalar = {
    "scalar",
    QM_PAIR(AlphaBlend),
    QM_PAIR(AlphaBlendLevel),
    QM_PAIR(ConstantAlpha),
    {
        {Rect<ModeRow<ScreenChannel, false, false>>, Rect<ModeRow<ScreenChannel, false, true>>},
        {Rect<ModeRow<OverlayChannel, false, false>>, Rect<ModeRow<OverlayChannel, false, true>>},
        {Rect<ModeRow<LinearLightChannel, false, false>>,
         Rect<ModeRow<LinearLightChannel, false, true>>},
        {Rect<ModeRow<AdditionChannel, false, false>>, Rect<ModeRow<AdditionChannel, false, true>>},
        {Rect<MaxOpaqueRow<false, false>>, Rect<MaxOpaqueRow<false, true>>},
    },
    QM_PAIR(ColorAlpha),
    QM_PAIR(ColorAlphaLevel),
    QM_PAIR(ColorOpaqueLevel),
    {
        {Rect<ModeRow<ScreenChannel, true, false>>, Rect<ModeRow<ScreenChannel, true, true>>},
        {Rect<ModeRow<OverlayChannel, true, false>>, Rect<ModeRow<OverlayChannel, true, true>>},
        {Rect<ModeRow<LinearLightChannel, true, false>>,
         Rect<ModeRow<LinearLightChannel, true, true>>},
        {Rect<ModeRow<AdditionChannel, true, false>>, Rect<ModeRow<AdditionChannel, true, true>>},
        {Rect<MaxOpaqueRow<true, false>>, Rect<MaxOpaqueRow<true, true>>},
    },
};

#undef QM_PAIR

// On x86 builds scalar and SSE2 are taken as always present. AVX-512 needs all four subsets the
// avx512 unit is compiled with. Other builds offer only scalar.
bool CpuHas(TKernelLevel level) {
#ifdef QM_SURFACE_X86
    switch (level) {
        case TKernelLevel::Scalar:
        case TKernelLevel::Sse2:
            return true;
        case TKernelLevel::Avx2:
            return __builtin_cpu_supports("avx2");
        case TKernelLevel::Avx512:
            return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
                   __builtin_cpu_supports("avx512dq") && __builtin_cpu_supports("avx512vl");
    }
    return false;
#else
    return level == TKernelLevel::Scalar;
#endif
}

TKernelLevel DetectMaxLevel() {
#ifdef QM_SURFACE_X86
    __builtin_cpu_init();  // harmless when libgcc has run it already
#endif
    // Tries levels from the highest down and stops at the first supported. Level 0 needs no test
    // and is the fallback.
    for (int level = static_cast<int>(TKernelLevel::Avx512); level > 0; --level) {
        if (CpuHas(static_cast<TKernelLevel>(level))) return static_cast<TKernelLevel>(level);
    }
    return TKernelLevel::Scalar;
}

// Level and table are separate atomics, each loaded on its own with relaxed order.
struct TKernelChoice {
    std::atomic<int> level;
    std::atomic<const TSurfaceKernels*> table;
};

// Built on first use from the highest level; C++ makes this static initialisation happen once even
// across threads.
TKernelChoice& Choice() {
    static TKernelChoice choice{static_cast<int>(MaxKernelLevel()),
                                KernelsForLevel(MaxKernelLevel())};
    return choice;
}

}  // namespace

const TSurfaceKernels& ScalarKernels() {
    return kScalar;
}

TKernelLevel MaxKernelLevel() {
    // Processor detection runs only on the first call.
    static const TKernelLevel level = DetectMaxLevel();
    return level;
}

const TSurfaceKernels* KernelsForLevel(TKernelLevel level) {
    // A level the processor lacks gives null even when its table is built in.
    if (!CpuHas(level)) return nullptr;
    switch (level) {
        case TKernelLevel::Scalar:
            return &kScalar;
#ifdef QM_SURFACE_X86
        case TKernelLevel::Sse2:
            return &Sse2Kernels();
        case TKernelLevel::Avx2:
            return &Avx2Kernels();
        case TKernelLevel::Avx512:
            return &Avx512Kernels();
#else
        default:
            break;
#endif
    }
    return nullptr;
}

TKernelLevel CurrentKernelLevel() {
    return static_cast<TKernelLevel>(Choice().level.load(std::memory_order_relaxed));
}

TKernelLevel SetKernelLevel(TKernelLevel level) {
    // Requests above the processor's maximum are lowered to it. The table is stored before the
    // level.
    const TKernelLevel chosen = std::min(level, MaxKernelLevel());
    Choice().table.store(KernelsForLevel(chosen), std::memory_order_relaxed);
    Choice().level.store(static_cast<int>(chosen), std::memory_order_relaxed);
    return chosen;
}

const TSurfaceKernels& CurrentKernels() {
    // Dereferences whatever table SetKernelLevel or the first use of Choice stored.
    return *Choice().table.load(std::memory_order_relaxed);
}
