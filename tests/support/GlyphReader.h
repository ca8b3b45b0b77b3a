// Reads text back from drawn pixels, as a player reads it: the glyphs of a
// font as the build made it (its atlas picture and its glyph table, read
// here with libpng and a pattern over the table, not through the engine),
// matched against the ink of one line. The caller says how much ink covers
// each pixel (0 the background alone, 1 the ink alone), from what it knows
// lies behind the text: the art the data places there, or the same frame
// drawn without the text.
#pragma once

#include <png.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <regex>
#include <set>
#include <string>
#include <utility>
#include <vector>

// One glyph of the built font and its place in the atlas.
struct TAtlasGlyph {
    char16_t code = 0;
    int left = 0, top = 0, width = 0, height = 0, wLeft = 0, wRight = 0;
};

// The font as the build made it: the atlas picture and the glyph table.
struct TFontAtlas {
    int pictureWidth = 0;
    std::vector<uint32_t> pixels;  // 0xAARRGGBB, rows top down
    std::vector<TAtlasGlyph> glyphs;
    int height = 0;  // the tallest glyph: the line's height

    bool Empty() const { return pixels.empty() || glyphs.empty(); }
    const TAtlasGlyph* Find(char16_t code) const {
        for (const TAtlasGlyph& glyph : glyphs)
            if (glyph.code == code) return &glyph;
        return nullptr;
    }
    bool Has(char16_t code) const { return Find(code) != nullptr; }
    double Alpha(const TAtlasGlyph& g, int x, int y) const {
        return double(pixels[size_t(g.top + y) * size_t(pictureWidth) + size_t(g.left + x)] >> 24) / 255.0;
    }
    // The width of text on one line as a one-line text widget lays it out
    // (the glyphs side by side) and as a wrapped one does (each with the room
    // beside it); a character the font lacks counts as its mark (U+FFFD).
    int Width(const std::u16string& text, bool withRoom) const {
        int width = 0;
        for (const char16_t c : text) {
            const TAtlasGlyph* glyph = Find(c);
            if (!glyph) glyph = Find(u'\uFFFD');
            if (glyph) width += glyph->width + (withRoom ? glyph->wLeft + glyph->wRight : 0);
        }
        return width;
    }
};

// A picture as the build made it, read with libpng.
struct TPngPicture {
    int width = 0, height = 0;
    std::vector<uint32_t> pixels;  // 0xAARRGGBB, rows top down

    bool Empty() const { return pixels.empty(); }
    uint32_t At(int x, int y) const { return pixels[size_t(y) * size_t(width) + size_t(x)]; }
};

// Empty when the file cannot be read as a PNG.
inline TPngPicture ReadPngPicture(const std::string& file) {
    TPngPicture picture;
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, file.c_str())) return picture;
    image.format = PNG_FORMAT_BGRA;  // little-endian words 0xAARRGGBB
    std::vector<uint32_t> pixels(size_t(image.width) * image.height);
    if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) {
        png_image_free(&image);
        return picture;
    }
    picture.width = int(image.width);
    picture.height = int(image.height);
    picture.pixels = std::move(pixels);
    return picture;
}

// base: the built font without its extension ("<data>/data/fonts/normal");
// empty when either file cannot be read.
inline TFontAtlas ReadFontAtlas(const std::string& base) {
    TFontAtlas atlas;
    TPngPicture picture = ReadPngPicture(base + ".png");
    if (picture.Empty()) return atlas;
    std::ifstream in(base + ".xml");
    const std::string xml((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::regex symbol(R"(<symbol\s([^>]*)/>)"), attribute(R"re((\w+)="(-?\d+)")re");
    for (std::sregex_iterator it(xml.begin(), xml.end(), symbol), end; it != end; ++it) {
        TAtlasGlyph glyph;
        const std::string attributes = (*it)[1];
        for (std::sregex_iterator a(attributes.begin(), attributes.end(), attribute); a != end; ++a) {
            const std::string key = (*a)[1];
            const int value = std::stoi((*a)[2]);
            if (key == "scancode") glyph.code = char16_t(value);
            if (key == "left") glyph.left = value;
            if (key == "top") glyph.top = value;
            if (key == "width") glyph.width = value;
            if (key == "height") glyph.height = value;
            if (key == "wleft") glyph.wLeft = value;
            if (key == "wright") glyph.wRight = value;
        }
        atlas.height = std::max(atlas.height, glyph.height);
        atlas.glyphs.push_back(glyph);
    }
    atlas.pictureWidth = picture.width;
    atlas.pixels = std::move(picture.pixels);
    return atlas;
}

// How much ink covers a pixel of a text drawn in ink over a background: the
// pixel seen, projected on the way from the background's colour to the
// ink's (0xRRGGBB words), 0 the background alone and 1 the ink alone.
inline double InkBetween(uint32_t background, uint32_t seen, uint32_t ink) {
    double along = 0, length = 0;
    for (const int shift : {0, 8, 16}) {
        const double b = double((background >> shift) & 0xFF), s = double((seen >> shift) & 0xFF),
                     i = double((ink >> shift) & 0xFF);
        along += (s - b) * (i - b);
        length += (i - b) * (i - b);
    }
    return length > 0 ? std::clamp(along / length, 0.0, 1.0) : 0.0;
}

// As InkBetween, but none where the pixel is no blend of the two at all (a
// frame of another colour drawn beside the text, over a background guessed
// as one colour): farther than apart from the line between them.
inline double BlendedInk(uint32_t background, uint32_t seen, uint32_t ink, double apart = 24) {
    const double share = InkBetween(background, seen, ink);
    double off = 0;
    for (const int shift : {0, 8, 16}) {
        const double b = double((background >> shift) & 0xFF), s = double((seen >> shift) & 0xFF),
                     i = double((ink >> shift) & 0xFF);
        off += (s - (b + share * (i - b))) * (s - (b + share * (i - b)));
    }
    return off <= apart * apart ? share : 0.0;
}

// Reads the glyphs of one line whose cells span rows top to top + the
// atlas's height, left to right; nothing when some ink is no glyph of the
// font. A wrapped text widget sets each glyph with the room the table gives
// beside it (withRoom), a one-line one sets the glyphs side by side.
class TGlyphReader {
public:
    using TInk = std::function<double(int x, int y)>;  // 0 to 1; 0 outside

    TGlyphReader(const TFontAtlas& atlas, TInk ink, bool withRoom = true)
        : atlas_(atlas), ink_(std::move(ink)), withRoom_(withRoom) {
        for (const TAtlasGlyph& glyph : atlas_.glyphs) overhang_ = std::max(overhang_, -glyph.wLeft);
    }

    bool Inked(int x, int y) const { return ink_(x, y) > 0.3; }

    std::optional<std::u16string> Line(int top, int left, int right) const {
        int first = right, last = left - 1;
        for (int x = left; x < right; ++x) {
            for (int y = top; y < top + atlas_.height; ++y) {
                if (!Inked(x, y)) continue;
                first = std::min(first, x);
                last = std::max(last, x);
            }
        }
        if (last < first) return std::nullopt;
        // The first glyph's cell begins a little before its ink.
        std::optional<std::u16string> best;
        double bestError = 0;
        // The places no reading goes on from, for every start: the same ink.
        std::set<std::pair<int, int>> deadEnds;
        for (int start = first - 8; start <= first; ++start) {
            double error = 0;
            std::optional<std::u16string> text = From(top, start, last, error, deadEnds);
            if (!text) continue;
            // A line never begins with a space: blank columns before the ink.
            while (!text->empty() && text->front() == u' ') text->erase(0, 1);
            if (!best || error < bestError) {
                best = text;
                bestError = error;
            }
        }
        return best;
    }

    // The line read at the first top from topFrom to topTo (both included)
    // where the whole ink of the rows reads; nothing when none does.
    std::optional<std::u16string> LineNear(int topFrom, int topTo, int left, int right) const {
        for (int top = topFrom; top <= topTo; ++top) {
            bool outside = false;
            for (int x = left; x < right && !outside; ++x) {
                outside = Inked(x, top - 1) || Inked(x, top + atlas_.height);
            }
            if (outside) continue;
            if (std::optional<std::u16string> line = Line(top, left, right)) return line;
        }
        return std::nullopt;
    }

private:
    // At each place the glyphs that match the ink, the closest first; one
    // that leaves ink no glyph matches is taken back for the next (a period
    // matches the start of an ellipsis). Nothing once no reading reaches
    // the line's last ink. deadEnds: the places (x, covered) from which no
    // reading reached it, each tried once: over ink that is no text (a
    // message still fading in) the glyphs that match a few faint pixels
    // would otherwise be tried in every order, without end.
    std::optional<std::u16string> From(int top, int x, int last, double& total,
                                       std::set<std::pair<int, int>>& deadEnds, int covered = INT32_MIN) const {
        if (x > last) return std::u16string();
        if (covered == INT32_MIN) covered = x;
        if (deadEnds.count({x, covered})) return std::nullopt;
        std::vector<std::pair<double, const TAtlasGlyph*>> candidates;
        for (const TAtlasGlyph& glyph : atlas_.glyphs) {
            double error = 0;
            if (Matches(glyph, top, x + Before(glyph), covered, error)) candidates.emplace_back(error, &glyph);
        }
        std::stable_sort(candidates.begin(), candidates.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
        for (const auto& [error, glyph] : candidates) {
            const int end = x + Before(*glyph) + glyph->width;
            double rest = 0;
            if (std::optional<std::u16string> more = From(top, end + After(*glyph), last, rest, deadEnds, end)) {
                total += error + rest;
                return glyph->code + *more;
            }
        }
        deadEnds.emplace(x, covered);
        return std::nullopt;
    }

    // Whether the glyph's cell at left matches the ink, from column covered
    // on (the columns before belong to the glyph before it); a pixel or two
    // may differ where a neighbour's cell overlaps.
    // Ink more than the glyph's in its last columns may be the next glyph's,
    // whose cell begins before this one ends (a "j" hooks under a "_").
    bool Matches(const TAtlasGlyph& glyph, int top, int left, int covered, double& error) const {
        int bad = 0;
        const int shared = glyph.width - (withRoom_ ? overhang_ + std::max(0, -glyph.wRight) : 0);
        for (int gx = std::max(0, covered - left); gx < glyph.width; ++gx) {
            for (int gy = 0; gy < glyph.height; ++gy) {
                const double excess = ink_(left + gx, top + gy) - atlas_.Alpha(glyph, gx, gy);
                if (gx >= shared && excess > 0) continue;
                const double difference = std::abs(excess);
                error += difference;
                if (difference > 0.3 && ++bad > 2) return false;
            }
        }
        return true;
    }

    int Before(const TAtlasGlyph& glyph) const { return withRoom_ ? glyph.wLeft : 0; }
    int After(const TAtlasGlyph& glyph) const { return withRoom_ ? glyph.wRight : 0; }

    const TFontAtlas& atlas_;
    TInk ink_;
    bool withRoom_;
    int overhang_ = 0;  // the most a glyph's cell begins before its place
};

// The lines of a text a widget centres in its box (left, top, width,
// height), read by reader in a font lineHeight high: as many lines as the
// ink needs, one under the other, centred in the box's height (give or take
// a pixel), with no ink in the box above or below them (the box's
// neighbours may have ink of their own); a line more than the box holds may
// stick out of it. Nothing when no count of lines reads whole.
inline std::optional<std::vector<std::u16string>> ReadCentredLines(const TGlyphReader& reader, int lineHeight,
                                                                   int left, int top, int width, int height) {
    const int from = top, to = top + height;
    const int right = left + width + 8;
    left -= 8;
    std::vector<bool> inked(size_t(to - from), false);
    for (int y = from; y < to; ++y)
        for (int x = left; x < right && !inked[size_t(y - from)]; ++x) inked[size_t(y - from)] = reader.Inked(x, y);
    for (int lines = 1; (lines - 1) * lineHeight <= height; ++lines) {
        for (const int nudge : {0, 1, -1}) {
            const int first = top + (height - lineHeight * lines) / 2 + nudge;
            bool outside = false;
            for (int y = from; y < to && !outside; ++y)
                outside = inked[size_t(y - from)] && (y < first || y >= first + lines * lineHeight);
            if (outside) continue;
            std::vector<std::u16string> read;
            for (int i = 0; i < lines; ++i) {
                std::optional<std::u16string> line = reader.Line(first + i * lineHeight, left, right);
                if (!line) break;
                read.push_back(*line);
            }
            if (read.size() == size_t(lines)) return read;
        }
    }
    return std::nullopt;
}
