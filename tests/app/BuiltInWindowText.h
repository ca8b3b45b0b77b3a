// The text of the window the program shows when there is no game to run
// (app/main.cpp), read back from the window's pixels through the glyph table
// the program draws with (app/BuiltInText.h).
#pragma once

#include <cctype>
#include <cstdint>
#include <string>

#include "app/BuiltInText.h"
#include "tests/app/X11Driver.h"

// The lines the no-game window shows, read back from its pixels glyph by
// glyph ("\x01" for a cell that holds no glyph of the font, kBuiltInMark for
// the font's mark of a character it lacks).
inline std::string WindowText(const TShot& shot) {
    using TLayout = TBuiltInTextLayout;
    using TRows = decltype(TBuiltInGlyph::rows);
    const int height = static_cast<int>(TRows().size());
    const auto ink = [&](int x, int y) {
        if (x >= shot.width || y >= shot.height) return false;
        const uint32_t p = shot.At(x, y);
        return ((p >> 16) & 0xFF) + ((p >> 8) & 0xFF) + (p & 0xFF) > 3 * 0x80;
    };
    std::string text;
    for (int top = TLayout::kTop; top + height * TLayout::kScale <= shot.height;
         top += TLayout::kLine) {
        std::string line;
        for (int cell = 0; cell < TLayout::kPerLine; ++cell) {
            const int left = TLayout::kLeft + cell * TLayout::kCell;
            TRows rows{};
            for (int row = 0; row < height; ++row)
                for (int col = 0; col < 5; ++col)
                    if (ink(left + col * TLayout::kScale, top + row * TLayout::kScale))
                        rows[row] |= uint8_t(0x10 >> col);
            char c = rows == TRows{} ? ' ' : '\x01';
            for (const TBuiltInGlyph& glyph : kBuiltInGlyphs)
                if (glyph.rows == rows) c = glyph.c;
            line += c;
        }
        text += line.substr(0, line.find_last_not_of(' ') + 1) + "\n";
    }
    return text;
}


// A text as the window can show it, whatever the breaks of its lines:
// without blanks.
inline std::string Squeezed(const std::string& text) {
    std::string out;
    for (const char c : text)
        if (!std::isspace(static_cast<unsigned char>(c))) out += c;
    return out;
}
