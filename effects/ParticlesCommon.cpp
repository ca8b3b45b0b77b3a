/*
 * Shared helpers for the particle widgets: signed random numbers, loading a particle function from
 * storage, rectangle arithmetic that cannot wrap, and reading, writing and drawing one particle
 * from its value matrix. Column 0 of that matrix holds the drawn values: row 3 is the picture
 * index, rows 1 and 2 an offset, rows 4 to 7 colour and alpha.
 */
#include "effects/ParticlesCommon.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "core/base/Log.h"
#include "core/base/Random.h"
#include "core/base/SafeConvert.h"
#include "functions/ParamSpaces.h"

int32_t RandomSigned(int32_t n) {
    // A negative n gives the negated Random of its magnitude, so the result takes the sign of n.
    if (n >= 0) return Random(n);
    // -n does not exist for the lowest value; one less is as good a bound.
    const int32_t bound =
        n == std::numeric_limits<int32_t>::min() ? std::numeric_limits<int32_t>::max() : -n;
    return -Random(bound);
}

// Gives null when there is no storage or no "function" child; otherwise it builds the first such
// child and logs when its type yields no IFunction.
Ref<IFunction> LoadChildFunction(const Ref<IHierStorage>& storage) {
    if (!storage || storage->GetChildCount("function") == 0) return nullptr;
    Ref<IFunction> function = Query<IFunction>(CreateTypedChildObject(storage, "function", 0));
    if (!function) {
        const Ref<IHierStorage> node = storage->GetChild("function", 0);
        Log("WIDGET", node->GetPath() + ": the type \"" + ReadString(node, "type", "") +
                          "\" makes no function object; the particles have none");
    }
    return function;
}

// The sums are made in 64 bits and clamped afterwards: left INT32_MAX-10 with width 20 gives right
// INT32_MAX instead of wrapping.
TRect PlaceRect(int64_t left, int64_t top, int64_t width, int64_t height) {
    return {ClampToInt32(left), ClampToInt32(top), ClampToInt32(left + width), ClampToInt32(top + height)};
}

TRect MoveRect(const TRect& rect, int64_t dx, int64_t dy) {
    return {ClampToInt32(rect.left + dx), ClampToInt32(rect.top + dy), ClampToInt32(rect.right + dx),
            ClampToInt32(rect.bottom + dy)};
}

TRect UniteRect(const TRect& a, const TRect& b) {
    return {std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
            std::max(a.bottom, b.bottom)};
}

void WriteCell(const TFloatMatrix& values, int32_t column, int32_t row, double value) {
    // CellAt gives null outside the matrix, so a write past a short column is dropped.
    if (TFloatType* cell = CellAt(values, column, row)) *cell = NarrowToCell(value);
}

int32_t PictureIndexOf(const TFloatMatrix& values) {
    // With fewer than four rows, or a NaN or infinite cell, the result is -1 (no picture). Any
    // other value is rounded; a negative result stays negative, and callers reject it.
    if (RowCount(values, 0) < 4) return -1;
    const double index = ReadCell(values, 0, 3);
    if (!std::isfinite(index)) return -1;
    return RoundInt(index);
}

TRect TableParticleRect(const TFloatMatrix& values, int64_t x, int64_t y, int32_t width,
                        int32_t height) {
    // Centres the picture on x, y and then shifts it by rows 1 and 2. For example, x 100, width 20
    // and row 1 = 5 give left 95 and right 115.
    return PlaceRect(x - width / 2 + RoundInt(ReadCell(values, 0, 1)),
                     y - height / 2 + RoundInt(ReadCell(values, 0, 2)), width, height);
}

void DrawTableParticle(ISurface& surface, int32_t x, int32_t y, const TFloatMatrix& values,
                       ISurface& picture, uint8_t drawMode, uint8_t blendingMode, uint8_t level) {
    const int32_t w = picture.GetWidth();
    const int32_t h = picture.GetHeight();
    const TRect source{0, 0, w, h};
    const TRect destination = TableParticleRect(values, x, y, w, h);
    const uint32_t alpha = ClampChannel(ReadCell(values, 0, 7));
    // Copy mode scales alpha by level/256: alpha 255 with level 255 gives 254.
    if (drawMode == kDrawModeCopyRect) {
        surface.Draw(&picture, source, destination, uint8_t(alpha * level / 256),
                     TBlendingMode(blendingMode));
        return;
    }
    // In the other modes, row 7 goes into the top byte as alpha and rows 4, 5 and 6 fill the lower
    // three bytes; level is passed on its own.
    const uint32_t color = alpha << 24 | uint32_t(ClampChannel(ReadCell(values, 0, 4))) << 16 |
                           uint32_t(ClampChannel(ReadCell(values, 0, 5))) << 8 |
                           ClampChannel(ReadCell(values, 0, 6));
    surface.DrawColored(color, &picture, source, destination, level, TBlendingMode(blendingMode));
}
