/*
 * Implements the software surface: rectangle helpers, the update region, the clipping step,
 * pixel-block allocation with a pool of spare blocks, and the Draw family. A draw runs Draw or
 * DrawColored, then DrawOnce or DrawColoredOnce. Those call ClipDrawRects, then MakeRowSpan, then
 * either CopyRows or a kernel picked from CurrentKernels() by mode, level and the destination's
 * transparent flag. Pixel blocks come from TakeBlock and go back through BlockFree, which parks
 * large ones in g_spares under g_spareLock until ReleaseSparePixelBlocks frees them. While walking
 * the update region, Draw and DrawColored overwrite clipRect_ with each intersection, so a walk
 * leaves the clip rectangle changed.
 */
#include "engine/surface/EngineSurface.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <mutex>
#include <new>
#include <vector>

#if defined(__linux__)
#include <sys/mman.h>
#endif

#include "core/base/PlatformShims.h"
#include "core/persist/Params.h"
#include "engine/surface/SurfaceKernels.h"

namespace {

// The clipped pair of rows a copy or blend walks: the smaller size of the
// source and destination rectangles on each axis, so that no loop can leave
// either surface whatever rectangles the caller passed.
struct TRowSpan {
    const uint32_t* src = nullptr;
    ptrdiff_t srcStride = 0;
    uint32_t* dst = nullptr;
    ptrdiff_t dstStride = 0;
    size_t width = 0;
    int64_t rows = 0;
};

// Uses the smaller size on each axis because ClipDrawRects can leave dstOut larger: s 10x4 and d
// 12x6 give width 10 and 4 rows. Fails when either size is empty or the source has no row at
// s.top. Strides are surface widths, so pointer steps are in pixels, not bytes.
bool MakeRowSpan(TSurface& dest, ISurface* source, const TRect& s, const TRect& d, TRowSpan& span) {
    const int64_t width = std::min(s.Width(), d.Width());
    const int64_t rows = std::min(s.Height(), d.Height());
    if (width <= 0 || rows <= 0) return false;
    const uint32_t* srcRow = source->GetScanLine(s.top);
    if (!srcRow) return false;
    span.src = srcRow + s.left;
    span.srcStride = source->GetWidth();
    span.dst = dest.GetPixelAddress(d.left, d.top);
    span.dstStride = dest.GetWidth();
    span.width = static_cast<size_t>(width);
    span.rows = rows;
    return true;
}

void CopyRows(const TRowSpan& span) {
    // Both strides equal to the width means whole rows (left edge 0) of two equally wide surfaces,
    // which lie back to back. One memmove then covers them all: 640 wide and 10 rows is 6400
    // pixels.
    if (span.width == static_cast<size_t>(span.srcStride) &&
        span.width == static_cast<size_t>(span.dstStride)) {
        // Whole rows of equal surfaces: one block.
        std::memmove(span.dst, span.src,
                     span.width * static_cast<size_t>(span.rows) * sizeof(uint32_t));
        return;
    }
    const uint32_t* s = span.src;
    uint32_t* d = span.dst;
    for (int64_t y = 0; y < span.rows; ++y, s += span.srcStride, d += span.dstStride) {
        // memmove: a surface may be drawn onto itself.
        std::memmove(d, s, span.width * sizeof(uint32_t));
    }
}

void RunRows(const TRowSpan& span, TBlendKernel kernel, uint32_t level, uint32_t color) {
    kernel(span.src, span.srcStride, span.dst, span.dstStride, span.width,
           static_cast<size_t>(span.rows), level, color);
}

int64_t Clamp64(int64_t v, int64_t lo, int64_t hi) {
    return std::max(lo, std::min(v, hi));
}

}  // namespace

// ---------------------------------------------------------------- names and rectangles

TBlendingMode BlendingModeFromName(std::string_view name) {
    // Exact-case matches only; "normal", "bltfast" and any other text fall to bm_Normal, so
    // bm_BltFast cannot come from a name here.
    if (name == "screen") return bm_Screen;
    if (name == "overlay") return bm_Overlay;
    if (name == "linearlight") return bm_LinearLight;
    if (name == "addition") return bm_Addition;
    if (name == "maxopaque") return bm_MaxOpaque;
    return bm_Normal;
}

bool IntersectRect(const TRect& a, const TRect& b, TRect& r) {
    // Copies first because r may be a or b; writing r.left would otherwise change an input still
    // to be read. On an early false, r.top and r.bottom keep their old values.
    const TRect x = a, y = b;  // r may be a or b
    r.left = std::max(x.left, y.left);
    r.right = std::min(x.right, y.right);
    if (r.left >= r.right) return false;
    r.top = std::max(x.top, y.top);
    r.bottom = std::min(x.bottom, y.bottom);
    return r.top < r.bottom;
}

// Two rectangles far apart give a box that includes the gap between them; false only when the box
// itself has no width or height.
bool UnionRect(const TRect& a, const TRect& b, TRect& r) {
    const TRect x = a, y = b;
    r.left = std::min(x.left, y.left);
    r.right = std::max(x.right, y.right);
    if (r.left >= r.right) return false;
    r.top = std::min(x.top, y.top);
    r.bottom = std::max(x.bottom, y.bottom);
    return r.top < r.bottom;
}

// ---------------------------------------------------------------- TRegion

void TRegion::AddRect(const TRect& rect) {
    // Passes repeat until one merges nothing, since a grown rectangle may now reach ones it
    // missed. Walking from the end keeps erase from shifting unvisited indices. Example:
    // [A(0,0,10,10), B(20,0,30,10)] plus (5,0,25,10) merges B, then A, and leaves [(0,0,30,10)].
    // An empty rectangle meets nothing and is appended as it is.
    TRect merged = rect;
    bool changed = true;
    while (changed) {
        changed = false;
        for (size_t i = rects_.size(); i-- > 0;) {
            TRect common;
            if (IntersectRect(merged, rects_[i].GetRect(), common)) {
                UnionRect(merged, rects_[i].GetRect(), merged);
                rects_.erase(rects_.begin() + static_cast<ptrdiff_t>(i));
                changed = true;
            }
        }
    }
    rects_.emplace_back(merged);
}

void TRegion::AppendRect(const TRect& rect) {
    rects_.emplace_back(rect);
}

TRect TRegion::GetRect(int32_t index) const {
    if (index < 0 || index >= Count()) return TRect{};
    return rects_[static_cast<size_t>(index)].GetRect();
}

// The result is made only on the first overlap, so no overlap gives null rather than an empty
// region; the pieces keep list order and are appended without merging.
std::unique_ptr<TRegion> TRegion::Intersect(const TRect& rect) const {
    std::unique_ptr<TRegion> result;
    for (const TClippingRect& item : rects_) {
        TRect common;
        if (IntersectRect(item.GetRect(), rect, common)) {
            if (!result) result = std::make_unique<TRegion>();
            result->AppendRect(common);
        }
    }
    return result;
}

// ---------------------------------------------------------------- clipping

bool ClipDrawRects(const TSurface* dest, ISurface* source, const TRect& srcRect,
                   const TRect& dstRect, TRect& srcOut, TRect& dstOut) {
    // Only dest must have pixels here; an empty source rectangle pair is caught later by
    // MakeRowSpan.
    if (!source || !dest || !dest->HasPixels()) return false;
    // 64-bit throughout: edges near the 32-bit limits must not overflow.
    const int64_t w = dest->GetWidth(), h = dest->GetHeight();
    const int64_t sw = source->GetWidth(), sh = source->GetHeight();
    int64_t sl = srcRect.left, st = srcRect.top, sr = srcRect.right, sb = srcRect.bottom;
    int64_t dl = dstRect.left, dt = dstRect.top, dr = dstRect.right, db = dstRect.bottom;
    // Rejects early any pair where either rectangle lies wholly past a side of its surface; a
    // right or bottom edge of exactly 0 still passes and clips to empty below.
    if (!(dt < h && db >= 0 && dr >= 0 && dl < w && st < sh && sb >= 0 && sr >= 0 && sl < sw)) {
        return false;
    }
    // Each clip edge moves the source edge by the same amount as the destination edge, keeping the
    // pair aligned pixel for pixel: clip left 10, dl 4, sl 0 give dl 10, sl 6.
    if (dest->GetClipFlag()) {
        const TRect& c = dest->GetClipRect();
        if (dl < c.left) {
            sl += c.left - dl;
            dl = c.left;
        }
        if (dt < c.top) {
            st += c.top - dt;
            dt = c.top;
        }
        if (dr > c.right) {
            sr -= dr - c.right;
            dr = c.right;
        }
        if (db > c.bottom) {
            sb -= db - c.bottom;
            db = c.bottom;
        }
    }
    // The source's far edges are cut to the smaller of the two sizes, so a source wider than the
    // destination rectangle is trimmed.
    int64_t osr = sl + std::min(sr - sl, dr - dl);
    int64_t osb = st + std::min(sb - st, db - dt);
    // A negative destination edge pushes the source edge in by the same amount.
    int64_t ost = st - std::min<int64_t>(dt, 0);
    int64_t osl = sl - std::min<int64_t>(dl, 0);
    // The part of the destination past its surface's right or bottom edge is taken off the source
    // too.
    osr -= std::max<int64_t>(0, dr - w);
    osb -= std::max<int64_t>(0, db - h);
    int64_t odl = std::max<int64_t>(dl, 0), odt = std::max<int64_t>(dt, 0);
    int64_t odr = std::min(dr, w), odb = std::min(db, h);
    // A source edge before 0 or past the source size moves the destination edge by the same
    // amount. Example: w 100, sw 50, src (0,0,50,50), dst (-10,0,40,50) give src (10,0,50,50) and
    // dst (0,0,40,50), both 40 wide.
    odt += std::max<int64_t>(0, -ost);
    odl += std::max<int64_t>(0, -osl);
    odr -= std::max<int64_t>(0, osr - sw);
    odb -= std::max<int64_t>(0, osb - sh);
    // Keeping every edge inside its surface changes no non-empty result and
    // keeps empty ones empty; it only keeps the values within 32 bits.
    srcOut =
        TRect{static_cast<int32_t>(Clamp64(osl, 0, sw)), static_cast<int32_t>(Clamp64(ost, 0, sh)),
              static_cast<int32_t>(Clamp64(osr, 0, sw)), static_cast<int32_t>(Clamp64(osb, 0, sh))};
    dstOut =
        TRect{static_cast<int32_t>(Clamp64(odl, 0, w)), static_cast<int32_t>(Clamp64(odt, 0, h)),
              static_cast<int32_t>(Clamp64(odr, 0, w)), static_cast<int32_t>(Clamp64(odb, 0, h))};
    // Success depends on the destination alone; a destination larger than the source is not shrunk
    // to it (src 10 wide, dst 20 wide stays 20).
    return odl < odr && odt < odb;
}

// ---------------------------------------------------------------- TSurface: simple operations

namespace {

// Rows start 64-byte aligned whenever the width allows: wide vector loads
// then never straddle two cache lines.
constexpr std::align_val_t kPixelAlignment{64};

// A parked block and its byte size; the size is the only match key in TakeBlock.
struct TSpareBlock {
    uint32_t* block;
    size_t bytes;
};

// Surfaces live on the main thread; the lock costs nothing uncontended and
// keeps a stray one elsewhere safe.
std::mutex g_spareLock;
// Never destroyed: a surface kept in a static may free its block after this
// file's statics are gone.
std::vector<TSpareBlock>& g_spares = *new std::vector<TSpareBlock>();

// Must match the aligned array new in TakeBlock.
void FreeBlock(uint32_t* block) {
    ::operator delete[](block, kPixelAlignment);
}

// Faults a new large block's pages in with one call, where the system can:
// a fault taken page by page as the block is first cleared costs twice as
// much (about 2.3 ms against 1.4 ms for 3 MB, clearing included).
void Prefault(void* block, size_t bytes) {
#if defined(MADV_POPULATE_WRITE)
    // The start rounds up and the end rounds down to 4096, so only whole pages inside the block
    // are advised. A block at 0x1010 of 0x3000 bytes gives 0x2000 to 0x4000, two pages; the
    // partial pages at each end fault during the clear.
    constexpr uintptr_t kPage = 4096;
    const uintptr_t first = (reinterpret_cast<uintptr_t>(block) + kPage - 1) & ~(kPage - 1);
    const uintptr_t end = (reinterpret_cast<uintptr_t>(block) + bytes) & ~(kPage - 1);
    // A kernel without it answers EINVAL: the clearing faults them in then.
    if (end > first) madvise(reinterpret_cast<void*>(first), end - first, MADV_POPULATE_WRITE);
#else
    (void)block;
    (void)bytes;
#endif
}

// A spare block of exactly bytes, else a new one; its pixels are whatever
// they were.
uint32_t* TakeBlock(size_t bytes) {
    // Only blocks at or above the threshold use the pool, the same test as in BlockFree. The match
    // is on exact bytes, so a 640x480 block can serve a 480x640 surface; the first match is taken.
    if (bytes >= kSparePixelBlockMinBytes) {
        const std::lock_guard<std::mutex> lock(g_spareLock);
        for (auto it = g_spares.begin(); it != g_spares.end(); ++it) {
            if (it->bytes != bytes) continue;
            uint32_t* block = it->block;
            g_spares.erase(it);
            return block;
        }
    }
    // A failed allocation throws bad_alloc out through SetSize. Only new large blocks are
    // prefaulted, since a reused block's pages are already in.
    void* block = ::operator new[](bytes, kPixelAlignment);
    if (bytes >= kSparePixelBlockMinBytes) Prefault(block, bytes);
    return static_cast<uint32_t*>(block);
}

}  // namespace

// Runs when pixels_ is reset or destroyed. The block is parked only below kMaxSparePixelBlocks;
// when the pool is full, the block is small, or push_back throws, it is freed at once.
void TSurface::BlockFree::operator()(uint32_t* p) const noexcept {
    if (bytes >= kSparePixelBlockMinBytes) {
        const std::lock_guard<std::mutex> lock(g_spareLock);
        if (g_spares.size() < kMaxSparePixelBlocks) {
            try {
                g_spares.push_back({p, bytes});
                return;
            } catch (const std::bad_alloc&) {
                // Not kept, then: freed below.
            }
        }
    }
    FreeBlock(p);
}

// The list is swapped out under the lock and freed after it, so other threads wait only for the
// swap.
void ReleaseSparePixelBlocks() {
    std::vector<TSpareBlock> spares;
    {
        const std::lock_guard<std::mutex> lock(g_spareLock);
        if (g_spares.empty()) return;
        spares.swap(g_spares);
    }
    for (const TSpareBlock& spare : spares) FreeBlock(spare.block);
}

size_t SparePixelBlockBytes() {
    const std::lock_guard<std::mutex> lock(g_spareLock);
    size_t bytes = 0;
    for (const TSpareBlock& spare : g_spares) bytes += spare.bytes;
    return bytes;
}

// The old block goes first so a same-size resize can take it straight back. On an 800x600 surface,
// SetSize(800,600) parks the 1,920,000-byte block and TakeBlock finds it. The memset is needed
// because a pooled block still holds old pixels.
void TSurface::SetSize(int32_t width, int32_t height) {
    width_ = std::max(width, 0);
    height_ = std::max(height, 0);
    pixels_.reset();
    if (width_ == 0 || height_ == 0) return;
    const size_t bytes =
        static_cast<size_t>(width_) * static_cast<size_t>(height_) * sizeof(uint32_t);
    uint32_t* block = TakeBlock(bytes);
    std::memset(block, 0, bytes);
    pixels_ = std::unique_ptr<uint32_t[], BlockFree>(block, BlockFree{bytes});
}

// The offset is computed in ptrdiff_t so y times width cannot overflow 32 bits.
uint32_t* TSurface::GetScanLine(int32_t y) {
    if (!pixels_ || y < 0 || y >= height_) return nullptr;
    return pixels_.get() + static_cast<ptrdiff_t>(y) * width_;
}

void TSurface::GetPixel(int32_t x, int32_t y, uint32_t& pixel) const {
    if (!pixels_ || x < 0 || x >= width_ || y < 0 || y >= height_) return;
    pixel = pixels_[static_cast<ptrdiff_t>(y) * width_ + x];
}

void TSurface::SetPixel(int32_t x, int32_t y, uint32_t pixel) {
    if (!pixels_ || x < 0 || x >= width_ || y < 0 || y >= height_) return;
    // This clip test counts all four edges as inside, unlike the draw clip; an opaque surface gets
    // alpha forced to 255.
    if (clipping_ && !PointInRectInclusive(clipRect_, x, y)) return;
    pixels_[static_cast<ptrdiff_t>(y) * width_ + x] = transparent_ ? pixel : pixel | kAlphaMask;
}

// region_ keeps its rectangles; with useRegion_ off, Draw makes one pass against clipRect_.
void TSurface::SetClipRect(bool enabled, const TRect& rect) {
    clipping_ = enabled;
    clipRect_ = rect;
    useRegion_ = false;
}

// clipRect_ is left as it is; Draw overwrites it with each region rectangle in turn.
void TSurface::AddUpdateRect(const TRect& rect) {
    region_.AddRect(rect);
    if (region_.Count() > 0) {
        clipping_ = true;
        useRegion_ = true;
    }
}

void TSurface::ClearUpdateRects() {
    region_.Clear();
    clipping_ = false;
    useRegion_ = false;
}

void TSurface::Clear() {
    if (pixels_) {
        std::memset(pixels_.get(), 0,
                    static_cast<size_t>(width_) * static_cast<size_t>(height_) * sizeof(uint32_t));
    }
}

// Reads the alpha byte whatever the transparent flag says. The test is strict, so threshold 255
// counts no pixel as opaque; with no pixels every count is 0.
bool TSurface::GetPixelStatistics(IParamCollection* params, uint8_t threshold) {
    if (!params) return false;
    const int64_t count = static_cast<int64_t>(width_) * height_;
    int64_t opaque = 0;
    if (pixels_) {
        const uint32_t* p = pixels_.get();
        for (int64_t i = 0; i < count; ++i) opaque += (p[i] >> 24) > threshold;
    }
    // 32-bit integers as the data expects, 64-bit only for counts beyond them.
    auto number = [](int64_t v) {
        return v <= INT32_MAX ? Variant(static_cast<int32_t>(v)) : Variant(v);
    };
    params->SetValue("PixelsCount", number(count));
    params->SetValue("TransparentCount", number(count - opaque));
    params->SetValue("OpaqueCount", number(opaque));
    return true;
}

// ---------------------------------------------------------------- Draw, DrawColored, DrawMasked

bool TSurface::Draw(ISurface* source, const TRect& srcRect, const TRect& dstRect, uint8_t level,
                    TBlendingMode mode) {
    // Region mode needs both flags. Each region rectangle meeting dst becomes clipRect_ for one
    // DrawOnce, so pixels outside the region stay untouched.
    if (!(clipping_ && useRegion_)) return DrawOnce(source, srcRect, dstRect, level, mode);
    // Copies: the caller's rectangles may be this surface's own clip rectangle.
    const TRect src = srcRect, dst = dstRect;
    bool drawn = false;
    for (int32_t i = 0; i < region_.Count(); ++i) {
        if (IntersectRect(region_.GetRect(i), dst, clipRect_)) {
            // The call comes first so that || cannot skip it once something has been drawn.
            drawn = DrawOnce(source, src, dst, level, mode) || drawn;
        }
    }
    return drawn;
}

bool TSurface::DrawColored(uint32_t color, ISurface* source, const TRect& srcRect,
                           const TRect& dstRect, uint8_t level, TBlendingMode mode) {
    if (!(clipping_ && useRegion_)) {
        return DrawColoredOnce(color, source, srcRect, dstRect, level, mode);
    }
    const TRect src = srcRect, dst = dstRect;
    bool drawn = false;
    for (int32_t i = 0; i < region_.Count(); ++i) {
        if (IntersectRect(region_.GetRect(i), dst, clipRect_)) {
            drawn = DrawColoredOnce(color, source, src, dst, level, mode) || drawn;
        }
    }
    return drawn;
}

bool TSurface::DrawOnce(ISurface* source, const TRect& srcRect, const TRect& dstRect, uint8_t level,
                        TBlendingMode mode) {
    if (!source || !pixels_) return false;
    TRect s, d;
    if (!ClipDrawRects(this, source, srcRect, dstRect, s, d)) return false;
    // Level 0 still answers true once clipping found a non-empty rectangle.
    if (level == 0) return true;
    TRowSpan span;
    // True: clipping succeeded, but the source side is empty.
    if (!MakeRowSpan(*this, source, s, d, span)) return true;

    const TSurfaceKernels& kernels = CurrentKernels();
    // Kernel tables are indexed by the destination's transparent flag.
    const int t = transparent_ ? 1 : 0;
    TBlendKernel kernel = nullptr;
    switch (mode) {
        case bm_Normal:
            if (!source->GetTransparent()) {
                if (level == 255) {
                    CopyRows(span);
                    return true;
                }
                kernel = kernels.constantAlpha[t];
            } else {
                kernel = level == 255 ? kernels.alphaBlend[t] : kernels.alphaBlendLevel[t];
            }
            break;
        case bm_BltFast:
            CopyRows(span);
            return true;
        case bm_Screen:
        case bm_Overlay:
        case bm_LinearLight:
        case bm_Addition:
        case bm_MaxOpaque:
            // mode - 1 maps modes 1 to 5 onto table rows 0 to 4, which relies on the enum values.
            kernel = kernels.mode[mode - 1][t];
            break;
        default:
            return true;  // unknown modes draw nothing
    }
    RunRows(span, kernel, level, 0);
    return true;
}

bool TSurface::DrawColoredOnce(uint32_t color, ISurface* source, const TRect& srcRect,
                               const TRect& dstRect, uint8_t level, TBlendingMode mode) {
    if (!source || !pixels_) return false;
    TRect s, d;
    if (!ClipDrawRects(this, source, srcRect, dstRect, s, d)) return false;
    // bm_BltFast answers false only after clipping succeeded.
    if (mode == bm_BltFast) return false;
    TRowSpan span;
    if (!MakeRowSpan(*this, source, s, d, span)) return true;

    const TSurfaceKernels& kernels = CurrentKernels();
    const int t = transparent_ ? 1 : 0;
    switch (mode) {
        case bm_Normal: {
            // la merges level and colour alpha: level 128 with alpha 255 gives 128, and level 255
            // with alpha 200 gives 200. It reaches 255 only when both are 255.
            const uint32_t la = (uint32_t{level} * (color >> 24)) / 255;
            if (source->GetTransparent()) {
                if (la == 255) {
                    RunRows(span, kernels.colorAlpha[t], la, color);
                } else {
                    RunRows(span, kernels.colorAlphaLevel[t], la, color);
                }
            } else if (la == 255) {
                // la 255 needs colour alpha 255, so the fill is opaque as it is.
                uint32_t* row = span.dst;
                for (int64_t y = 0; y < span.rows; ++y, row += span.dstStride) {
                    std::fill(row, row + span.width, color);
                }
            } else {
                // This kernel does not read the source: hand it the destination.
                TRowSpan own = span;
                own.src = span.dst;
                own.srcStride = span.dstStride;
                RunRows(own, kernels.colorOpaqueLevel[t], la, color);
            }
            return true;
        }
        case bm_Screen:
        case bm_Overlay:
        case bm_LinearLight:
        case bm_Addition:
        case bm_MaxOpaque:
            // The colour modes take the raw level, not la.
            RunRows(span, kernels.colorMode[mode - 1][t], level, color);
            return true;
        default:
            return true;  // unknown modes draw nothing
    }
}

bool TSurface::DrawMasked(ISurface* source, const TRect& srcRect, ISurface* mask,
                          const TRect& maskRect, const TRect& dstRect) {
    if (!source || !mask || !pixels_) return false;
    TRect s1, d1, m2, d2, s3, d3;
    // The source is clipped, then the mask against that destination, then the source again against
    // the narrowed destination, so s3, m2 and d3 line up; each step can only shrink.
    if (!ClipDrawRects(this, source, srcRect, dstRect, s1, d1)) return false;
    if (!ClipDrawRects(this, mask, maskRect, d1, m2, d2)) return false;
    if (!ClipDrawRects(this, source, s1, d2, s3, d3)) return false;
    // The mask's rectangle drives the loop; it is kept within the other two
    // so that no pixel outside any of the three surfaces is touched.
    const int64_t width = std::min({m2.Width(), s3.Width(), d3.Width()});
    const int64_t rows = std::min({m2.Height(), s3.Height(), d3.Height()});
    if (width <= 0 || rows <= 0) return true;
    const uint32_t* maskRow = mask->GetScanLine(m2.top);
    const uint32_t* srcRow = source->GetScanLine(s3.top);
    if (!maskRow || !srcRow) return true;
    maskRow += m2.left;
    srcRow += s3.left;
    uint32_t* dstRow = GetPixelAddress(d3.left, d3.top);
    // Any non-zero mask alpha copies the pixel whole; an opaque destination gets alpha 255, a
    // transparent one keeps the source's.
    const uint32_t force = transparent_ ? 0 : kAlphaMask;
    for (int64_t y = 0; y < rows; ++y) {
        for (int64_t x = 0; x < width; ++x) {
            if (maskRow[x] >> 24) dstRow[x] = srcRow[x] | force;
        }
        // Each row pointer steps by its own surface's width.
        maskRow += mask->GetWidth();
        srcRow += source->GetWidth();
        dstRow += width_;
    }
    return true;
}

// ---------------------------------------------------------------- TSurfaceCollection

Ref<ISurface> TSurfaceCollection::Find(const std::string& name) {
    return Query<ISurface>(Items().GetItemByName(name));
}

Ref<ISurface> TSurfaceCollection::Find(int32_t index) {
    return Query<ISurface>(Items().GetItem(Variant(index)));
}

void TSurfaceCollection::Add(const std::string& name, const Ref<ISurface>& surface) {
    if (!surface) return;
    InsertItem(surface, false, name);
}
