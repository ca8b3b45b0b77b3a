// Surfaces for the drawing tests.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>

#include "engine/surface/EngineSurface.h"

// A w by h surface filled with one pixel value.
// A pixel as eight hexadecimal digits, for a failure's message.
inline std::string Hex(uint32_t v) {
    char text[16];
    snprintf(text, sizeof text, "%08X", v);
    return text;
}

inline Ref<TSurface> MakeSurface(int32_t w, int32_t h, bool transparent, uint32_t fill) {
    Ref<TSurface> s = MakeRef<TSurface>();
    s->SetSize(w, h);
    s->SetTransparent(transparent);
    for (int32_t y = 0; y < h; ++y) std::fill_n(s->GetScanLine(y), w, fill);
    return s;
}
