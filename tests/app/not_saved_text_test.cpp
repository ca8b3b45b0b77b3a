// The "Not saved" dialog read from the real window, as a player reads it:
// the program runs with its data home at paths from short to far longer than
// the dialog's lines, with spaces, accented and Japanese folder names, its
// "options.dat" a folder so that saving the options fails; an option changed
// in Options saves at once and the dialog tells why. Its reason is read back
// from the window's pixels by matching the glyphs of the built font (its
// atlas and glyph table) against the ink over the panel's art, and must be
// the whole message, the file's name and the system's words whole, the
// folder shortened in its middle with an ellipsis only where it does not
// fit, and a mark for each character the font lacks.
#include <gtest/gtest.h>

#include <signal.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "core/base/Utf8.h"
#include "engine/EngineStartup.h"
#include "game/GameConfig.h"
#include "platform/Folders.h"
#include "tests/app/AppUnderTest.h"
#include "tests/app/InputLogReader.h"
#include "tests/app/PlayerSteps.h"
#include "tests/app/X11Driver.h"

namespace {

namespace fs = std::filesystem;
using std::chrono::milliseconds;

const milliseconds kTimeout(20000);

// Where the data puts the dialog (data/ini/screens/shell.xml): its panel,
// the reason's label inside it and the label's ink.
constexpr int kPanelX = 256, kPanelY = 192;
constexpr int kLabelLeft = 48, kLabelTop = 140, kLabelWidth = 416, kLabelHeight = 128;
constexpr uint32_t kInk = 0x2B1E12;

// One glyph of the built font and its place in the atlas.
struct TGlyph {
    char16_t code = 0;
    int left = 0, top = 0, width = 0, height = 0, wLeft = 0, wRight = 0;
};

// The font as the build made it: the atlas picture and the glyph table.
struct TAtlas {
    TPicture picture;
    std::vector<TGlyph> glyphs;
    int height = 0;  // the tallest glyph: the line step

    bool Has(char16_t code) const {
        return std::any_of(glyphs.begin(), glyphs.end(), [&](const TGlyph& g) { return g.code == code; });
    }
    double Alpha(const TGlyph& g, int x, int y) const {
        return double(picture.At(g.left + x, g.top + y) >> 24) / 255.0;
    }
};

TAtlas ReadAtlas(const std::string& base) {
    TAtlas atlas;
    atlas.picture = ReadPng(base + ".png");
    std::ifstream in(base + ".xml");
    const std::string xml((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::regex symbol(R"(<symbol\s([^>]*)/>)"), attribute(R"re((\w+)="(-?\d+)")re");
    for (std::sregex_iterator it(xml.begin(), xml.end(), symbol), end; it != end; ++it) {
        TGlyph glyph;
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
    return atlas;
}

// How much of the ink covers each pixel of the panel, from the shot against
// the panel's art: 0 the art alone, 1 the ink alone.
class TInkMap {
public:
    TInkMap(const TShot& shot, const TPicture& panel) : width_(panel.width), height_(panel.height) {
        alpha_.assign(size_t(width_) * height_, 0);
        const auto channel = [](uint32_t c, int shift) { return double((c >> shift) & 0xFF); };
        for (int y = 0; y < height_; ++y) {
            for (int x = 0; x < width_; ++x) {
                const uint32_t art = panel.At(x, y), seen = shot.At(kPanelX + x, kPanelY + y);
                double along = 0, length = 0;
                for (int shift : {0, 8, 16}) {
                    const double toInk = channel(art, shift) - channel(kInk, shift);
                    along += (channel(art, shift) - channel(seen, shift)) * toInk;
                    length += toInk * toInk;
                }
                alpha_[size_t(y) * width_ + x] = length > 0 ? std::clamp(along / length, 0.0, 1.0) : 0;
            }
        }
    }
    double At(int x, int y) const {
        if (x < 0 || y < 0 || x >= width_ || y >= height_) return 0;
        return alpha_[size_t(y) * width_ + x];
    }
    bool Inked(int x, int y) const { return At(x, y) > 0.3; }

private:
    int width_, height_;
    std::vector<double> alpha_;
};

// Reads the glyphs of one line whose cells span rows top to top + height,
// left to right; nothing when some ink is no glyph of the font.
class TReader {
public:
    TReader(const TAtlas& atlas, const TInkMap& ink) : atlas_(atlas), ink_(ink) {}

    std::optional<std::u16string> Line(int top, int left, int right) const {
        int first = right, last = left - 1;
        for (int x = left; x < right; ++x) {
            for (int y = top; y < top + atlas_.height; ++y) {
                if (!ink_.Inked(x, y)) continue;
                first = std::min(first, x);
                last = std::max(last, x);
            }
        }
        if (last < first) return std::nullopt;
        // The first glyph's cell begins a little before its ink.
        std::optional<std::u16string> best;
        double bestError = 0;
        for (int start = first - 8; start <= first; ++start) {
            double error = 0;
            std::optional<std::u16string> text = From(top, start, last, error);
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

private:
    // At each place the glyphs that match the ink, the closest first; one
    // that leaves ink no glyph matches is taken back for the next (a period
    // matches the start of an ellipsis). Nothing once no reading reaches
    // the line's last ink.
    std::optional<std::u16string> From(int top, int x, int last, double& total, int covered = INT32_MIN) const {
        if (x > last) return std::u16string();
        if (covered == INT32_MIN) covered = x;
        std::vector<std::pair<double, const TGlyph*>> candidates;
        for (const TGlyph& glyph : atlas_.glyphs) {
            double error = 0;
            if (Matches(glyph, top, x + glyph.wLeft, covered, error)) candidates.emplace_back(error, &glyph);
        }
        std::stable_sort(candidates.begin(), candidates.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
        for (const auto& [error, glyph] : candidates) {
            const int end = x + glyph->wLeft + glyph->width;
            double rest = 0;
            if (std::optional<std::u16string> more = From(top, end + glyph->wRight, last, rest, end)) {
                total += error + rest;
                return glyph->code + *more;
            }
        }
        return std::nullopt;
    }

    // Whether the glyph's cell at left matches the ink, from column covered
    // on (the columns before belong to the glyph before it); a pixel or two
    // may differ where a neighbour's cell overlaps.
    bool Matches(const TGlyph& glyph, int top, int left, int covered, double& error) const {
        int bad = 0;
        for (int gx = std::max(0, covered - left); gx < glyph.width; ++gx) {
            for (int gy = 0; gy < glyph.height; ++gy) {
                const double difference = std::abs(ink_.At(left + gx, top + gy) - atlas_.Alpha(glyph, gx, gy));
                error += difference;
                if (difference > 0.3 && ++bad > 2) return false;
            }
        }
        return true;
    }

    const TAtlas& atlas_;
    const TInkMap& ink_;
};

// The reason's lines as the window shows them; nothing when they cannot all
// be read. Its lines are centred in the label's height, one font height
// apart, and no ink lies outside them.
std::optional<std::vector<std::u16string>> ReadReason(const TShot& shot, const TPicture& panel,
                                                      const TAtlas& atlas) {
    const TInkMap ink(shot, panel);
    const int left = kLabelLeft - 8, right = kLabelLeft + kLabelWidth + 8;
    // Between the message above and the button below.
    const int from = kLabelTop - 10, to = kLabelTop + kLabelHeight + 12;
    std::vector<bool> inkedRows(size_t(to - from), false);
    for (int y = from; y < to; ++y) {
        for (int x = left; x < right; ++x) inkedRows[size_t(y - from)] = inkedRows[size_t(y - from)] || ink.Inked(x, y);
    }
    // One line more than the label holds may stick out of it.
    for (int lines = 1; (lines - 1) * atlas.height <= kLabelHeight; ++lines) {
        const int top = kLabelTop + (kLabelHeight - atlas.height * lines) / 2;
        bool outside = false;
        for (int y = from; y < to; ++y) {
            outside = outside || (inkedRows[size_t(y - from)] && (y < top || y >= top + lines * atlas.height));
        }
        if (outside) continue;
        const TReader reader(atlas, ink);
        std::vector<std::u16string> read;
        for (int i = 0; i < lines; ++i) {
            std::optional<std::u16string> line = reader.Line(top + i * atlas.height, left, right);
            if (!line) break;
            read.push_back(*line);
        }
        if (read.size() == size_t(lines)) return read;
    }
    return std::nullopt;
}

// Whether the lines show text: each line the next piece of it, a space of
// the text where a line ends left out.
bool Shows(const std::vector<std::u16string>& lines, const std::u16string& text) {
    size_t at = 0;
    for (size_t i = 0; i < lines.size(); ++i) {
        if (text.compare(at, lines[i].size(), lines[i]) != 0) return false;
        at += lines[i].size();
        if (i + 1 < lines.size() && at < text.size() && text[at] == u' ') ++at;
    }
    return at == text.size();
}

std::string Printed(const std::vector<std::u16string>& lines) {
    std::string out;
    for (const std::u16string& line : lines) out += "\n  |" + WideToUTF8(line) + "|";
    return out;
}

// The data homes of the table, each under base; long ones are made of
// numbered folders up to the length of the file's whole path.
struct THome {
    const char* name;
    std::string home;
    enum { kWhole, kShortened, kEither } expected;
};

class NotSavedDialog : public ::testing::Test {
protected:
    void SetUp() override {
        QM_REQUIRE_X_DISPLAY(driver);
        ApplyQuillmarchConfiguration();
        fs::create_directories(artifacts);
        base = fs::temp_directory_path() / ("qm-not-saved-" + std::to_string(::getpid()));
        fs::remove_all(base);
        fs::create_directories(base);
        atlas = ReadAtlas(AppData() + "/data/fonts/normal");
        panel = ReadPng(AppData() + "/data/images/panel.png");
        ASSERT_GT(atlas.glyphs.size(), 90u);
        ASSERT_FALSE(panel.pixels.empty());
    }
    void TearDown() override {
        if (!base.empty()) fs::remove_all(base);
    }

    // The player folder the program makes under a data home.
    static std::string PlayerFolder(const std::string& home) {
        return home + "/" + kMakerName + "/" + GetProductName() + "/";
    }

    // A data home whose options file's path has length characters.
    std::string HomeOfLength(size_t length) const {
        std::string home = (base / "long").string();
        const size_t rest = WideLength(PlayerFolder("") + "options.dat");
        for (int i = 1; WideLength(home) + rest < length; ++i) home += "/folder-" + std::to_string(i);
        while (WideLength(home) + rest > length) home.pop_back();
        if (home.back() == '/') home.back() = 'x';
        return home;
    }
    static size_t WideLength(const std::string& utf8) { return UTF8ToWide(utf8).size(); }

    bool Settle(const std::string& stack) { return steps.Settle(stack); }
    bool ClickOn(const std::string& stack, int x, int y, const std::string& widget) {
        return steps.ClickOn(stack, x, y, widget);
    }

    // Starts the program on home with a folder in the place of its options
    // file, plays until saving them fails (see Dialog), and reads the dialog
    // that says why.
    std::optional<std::vector<std::u16string>> ReadTheDialog(const std::string& run, const std::string& home) {
        const std::string folder = PlayerFolder(home);
        fs::create_directories(fs::path(folder) / "options.dat");
        if (fs::exists(users)) fs::copy_file(users, fs::path(folder) / "users.dat");
        const std::string inputLogPath = (artifacts / (run + "-input.log")).string();
        inputLog.Open(inputLogPath);
        const std::vector<std::string> environment = {AppAsanOptions(), "XDG_DATA_HOME=" + home,
                                                      "QM_INPUT_LOG=" + inputLogPath};
        if (!driver.Start(AppProgram(), {"--data", AppData()}, (artifacts / (run + ".log")).string(),
                          environment) ||
            !driver.WaitForWindow(kTimeout)) {
            ADD_FAILURE() << "no window";
            return std::nullopt;
        }
        std::optional<std::vector<std::u16string>> lines;
        if (Dialog(folder)) {
            // The game draws the pointer: out of the way, in a corner.
            driver.MoveTo(1010, 755);
            const TShot shot = driver.WaitFor(
                [&](const TShot& s) {
                    lines = ReadReason(s, panel, atlas);
                    return lines.has_value();
                },
                kTimeout);
            WriteShotPng(shot.Empty() ? driver.Shot() : shot, (artifacts / (run + ".png")).string());
        }
        driver.Signal(SIGTERM);
        EXPECT_TRUE(driver.WaitForExit(kTimeout));
        return lines;
    }

    // Plays on until the dialog is on top: the program may tell at once
    // (its start saves the options too), else the player is made on a
    // first start and an option changed in Options. True once it is.
    bool Dialog(const std::string& folder) {
        for (int step = 0; step < 12; ++step) {
            if (!inputLog.WaitFor(
                    [&](const std::vector<std::string>&) {
                        return !inputLog.Stack().empty() && inputLog.Settled(inputLog.Stack());
                    },
                    [&] { return driver.Running(); }, kTimeout)) {
                break;
            }
            const std::string stack = inputLog.Stack();
            if (stack.size() >= 14 && stack.compare(stack.size() - 14, 14, " GS_SaveFailed") == 0) {
                return true;
            }
            if (stack == "GS_Main GS_NewUser") {
                const size_t mark = inputLog.Count();
                driver.Type("Ada");
                driver.Key("Return");
                // On once the stack has changed.
                inputLog.WaitFor(
                    [&](const std::vector<std::string>& lines) {
                        for (size_t i = mark; i < lines.size(); ++i) {
                            if (lines[i].rfind("screens", 0) == 0) return true;
                        }
                        return false;
                    },
                    [&] { return driver.Running(); }, kTimeout);
            } else if (stack == "GS_Main") {
                if (fs::exists(fs::path(folder) / "users.dat") && !fs::exists(users)) {
                    fs::copy_file(fs::path(folder) / "users.dat", users);
                }
                if (!ClickOn(stack, 240, 378, "button_options")) break;
            } else if (stack == "GS_Main GS_Options") {
                if (!ClickOn(stack, 628, 330, "checkbox_showhints")) break;
                Settle("GS_Main GS_Options GS_SaveFailed");
            } else if (!inputLog.WaitFor(
                           // The logo and the splash go on their own.
                           [&](const std::vector<std::string>&) { return inputLog.Stack() != stack; },
                           [&] { return driver.Running(); }, kTimeout)) {
                break;
            }
        }
        ADD_FAILURE() << "the dialog never came; the program shows \"" << inputLog.Stack() << "\"";
        return false;
    }

    // The text the dialog must show for a failure to save the options of
    // home, and its pieces: the start, the folder and the end, each
    // character the font lacks as its mark.
    struct TExpected {
        std::u16string head, folder, tail;
        std::u16string Whole() const { return head + folder + tail; }
        // With the folder's characters from kept to gone given way to an
        // ellipsis.
        std::u16string Shortened(size_t kept, size_t gone) const {
            return head + folder.substr(0, kept) + u'\u2026' + folder.substr(gone) + tail;
        }
    };
    TExpected Expected(const std::string& home) const {
        TExpected expected{u"Cannot save ", UTF8ToWide(PlayerFolder(home)), u"options.dat: Is a directory."};
        for (std::u16string* text : {&expected.head, &expected.folder, &expected.tail}) {
            for (char16_t& c : *text) {
                if (!atlas.Has(c)) c = u'\uFFFD';
            }
        }
        return expected;
    }

    TX11Driver driver;
    TInputLogReader inputLog;
    TPlayerSteps steps{driver, inputLog, kTimeout};
    fs::path artifacts = fs::path(QM_ARTIFACTS_DIR) / "not-saved";
    fs::path base;
    fs::path users;
    TAtlas atlas;
    TPicture panel;
};

TEST_F(NotSavedDialog, ShowsTheFileAndTheReasonWholeAndShortensALongFolderInItsMiddle) {
    ASSERT_TRUE(atlas.Has(u'\u2026') && atlas.Has(u'\uFFFD')) << "the font has no ellipsis or no mark";
    users = base / "users.dat";
    const std::string root = base.string();
    const std::vector<THome> homes = {
        {"short", root + "/short", THome::kWhole},
        {"120", HomeOfLength(120), THome::kEither},
        {"250", HomeOfLength(250), THome::kShortened},
        {"one-long-name", root + "/" + std::string(200, 'n'), THome::kShortened},
        {"spaces",
         root + "/My saved games and other things/Some long folder name with spaces in it/Another one "
                "with more words in its name",
         THome::kShortened},
        {"accented",
         root + "/Donn\xC3\xA9""es tr\xC3\xA8s longues/\xC3\x89l\xC3\xA9ments sauvegard\xC3\xA9s du "
                "joueur/R\xC3\xA9pertoire tr\xC3\xA8s profond o\xC3\xB9 l'on a rang\xC3\xA9 les parties",
         THome::kShortened},
        {"japanese",
         root + "/\xE3\x83\xA6\xE3\x83\xBC\xE3\x82\xB6\xE3\x83\xBC\xE3\x81\xAE\xE3\x83\x87\xE3\x83\xBC"
                "\xE3\x82\xBF/\xE9\x95\xB7\xE3\x81\x84\xE3\x83\x95\xE3\x82\xA9\xE3\x83\xAB\xE3\x83\x80"
                "\xE3\x83\xBC\xE5\x90\x8D",
         THome::kEither},
    };
    for (const THome& home : homes) {
        SCOPED_TRACE(std::string(home.name) + ": " + PlayerFolder(home.home) + "options.dat");
        const std::optional<std::vector<std::u16string>> lines = ReadTheDialog(home.name, home.home);
        if (!lines) {
            ADD_FAILURE() << "the dialog's reason could not be read; see " << (artifacts / home.name).string()
                          << ".png";
            continue;
        }
        const TExpected expected = Expected(home.home);
        const bool whole = Shows(*lines, expected.Whole());
        // Shortened: the ellipsis where the lines show it, a start and an
        // end of the folder kept on each side, both of the folder's ends
        // among them (a space where a line ends is not shown: up to one for
        // each line before or after the ellipsis).
        bool shortened = false;
        size_t before = 0;
        for (size_t i = 0; i < lines->size() && !shortened; ++i) {
            const size_t at = (*lines)[i].find(u'\u2026');
            if (at == std::u16string::npos) {
                before += (*lines)[i].size();
                continue;
            }
            size_t after = 0;
            for (size_t j = i; j < lines->size(); ++j) after += (*lines)[j].size();
            after -= at + 1;
            const size_t folder = expected.folder.size(), tail = expected.tail.size();
            for (size_t kept = before + at - expected.head.size(); kept <= before + at - expected.head.size() + i; ++kept) {
                for (size_t rest = after; rest <= after + lines->size() - 1 - i; ++rest) {
                    if (kept < 1 || rest < tail + 1 || rest - tail > folder - kept - 1) continue;
                    shortened = shortened || Shows(*lines, expected.Shortened(kept, folder + tail - rest));
                }
            }
            break;
        }
        EXPECT_TRUE(whole || shortened) << "the dialog shows:" << Printed(*lines) << "\nfor "
                                        << WideToUTF8(expected.Whole());
        if (home.expected != THome::kEither) {
            EXPECT_EQ(shortened, home.expected == THome::kShortened) << Printed(*lines);
        }
    }
}

}  // namespace
