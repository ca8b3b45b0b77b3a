// The reader the tests read drawn text back with, on a small font made
// here: it reads what the glyphs drew, and over ink that is no text it says
// so within a bounded amount of work, however many ways the blank glyphs
// could fill the room before it.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "tests/support/GlyphReader.h"

namespace {

constexpr int kHeight = 8;

// A font of a bar "I" (2 wide), a dot "." (2 x 2 at the foot) and a space
// (3), each glyph with a column of room on either side; with a second blank
// glyph of another width (a no-break space, 4), blank room can be filled in
// many ways.
TFontAtlas SmallFont(bool twoBlanks) {
    TFontAtlas atlas;
    std::vector<std::pair<char16_t, int>> widths = {{u'I', 2}, {u'.', 2}, {u' ', 3}};
    if (twoBlanks) widths.emplace_back(u'\u00A0', 4);
    int left = 0;
    for (const auto& [code, width] : widths) {
        atlas.glyphs.push_back({code, left, 0, width, kHeight, 1, 1});
        left += width;
    }
    atlas.pictureWidth = left;
    atlas.height = kHeight;
    atlas.pixels.assign(size_t(left) * kHeight, 0);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < 2; ++x) atlas.pixels[size_t(y) * size_t(left) + size_t(x)] = 0xFF000000;
    for (int y = kHeight - 2; y < kHeight; ++y)
        for (int x = 2; x < 4; ++x) atlas.pixels[size_t(y) * size_t(left) + size_t(x)] = 0xFF000000;
    return atlas;
}

// Ink as a set of columns drawn full height (bars) or as dots, on one line.
struct TLineInk {
    std::vector<int> bars;      // the left column of each bar
    std::vector<int> dots;      // the left column of each dot
    int blockFrom = -1, blockTo = -1;  // a checkerboard no glyph draws
    mutable long asked = 0;

    double operator()(int x, int y) const {
        if (++asked > 20'000'000) throw std::runtime_error("the reading did not end");
        if (y < 0 || y >= kHeight) return 0;
        for (const int bar : bars)
            if (x >= bar && x < bar + 2) return 1;
        for (const int dot : dots)
            if (x >= dot && x < dot + 2 && y >= kHeight - 2) return 1;
        if (x >= blockFrom && x < blockTo) return (x + y) % 2 ? 1 : 0;
        return 0;
    }
};

TEST(GlyphReader, ReadsTheGlyphsItsFontDrew) {
    const TFontAtlas font = SmallFont(false);
    // "I I.", each glyph a column of room either side: an I's cell from 0,
    // a space's from 4, an I's from 9, a dot's from 13.
    TLineInk ink;
    ink.bars = {1, 10};
    ink.dots = {14};
    const TGlyphReader reader(font, [&](int x, int y) { return ink(x, y); });
    const std::optional<std::u16string> line = reader.Line(0, 0, 40);
    ASSERT_TRUE(line.has_value());
    EXPECT_EQ(*line, u"I I.");
}

// Before ink no glyph drew, a wide blank room that the two blank glyphs
// fill in ever so many ways: the reading ends, saying that nothing reads.
TEST(GlyphReader, InkThatIsNoTextEndsTheReadingSoon) {
    const TFontAtlas font = SmallFont(true);
    TLineInk ink;
    ink.bars = {1};
    ink.blockFrom = 240;
    ink.blockTo = 250;
    const TGlyphReader reader(font, [&](int x, int y) { return ink(x, y); });
    std::optional<std::u16string> line;
    ASSERT_NO_THROW(line = reader.Line(0, 0, 260)) << "asked for " << ink.asked << " pixels";
    EXPECT_FALSE(line.has_value()) << "read \"" << std::string(line->begin(), line->end()) << "\"";
}

}  // namespace
