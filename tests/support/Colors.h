// The plain colours the screen tests paint with and look for (0xAARRGGBB).
#pragma once

#include <cstdint>

inline constexpr uint32_t kBlack = 0xFF000000;
inline constexpr uint32_t kWhite = 0xFFFFFFFF;
inline constexpr uint32_t kRed = 0xFFFF0000;
inline constexpr uint32_t kGreen = 0xFF00FF00;
inline constexpr uint32_t kBlue = 0xFF0000FF;
inline constexpr uint32_t kDark = 0xFF101010;
inline constexpr uint32_t kGrey = 0xFF404040;
