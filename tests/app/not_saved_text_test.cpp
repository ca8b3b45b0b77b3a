// The "Not saved" dialog read from the real window, as a player reads it:
// the program runs with its data home at paths from short to far longer than
// the dialog's lines, with spaces, accented and Japanese folder names, its
// "options.dat" a folder so that saving the options fails; an option changed
// in Options saves at once and the dialog tells why. Its reason is read back
// from the window's pixels by matching the glyphs of the built font (its
// atlas and glyph table) against the ink over the panel's art, and must be
// the whole message, the file's name and the system's words whole, the
// folder shortened in its middle with an ellipsis only where it does not
// fit, and a mark for each character the font lacks; its lines break only
// at spaces and just after a slash or a hyphen inside a word, and each line
// holds as much as fits. On a read-only player folder the dialog is shown
// once, until a save succeeds again, and its message, read from the window,
// says whether the options or the progress were not kept.
#include <gtest/gtest.h>

#include <signal.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "core/base/Utf8.h"
#include "engine/EngineStartup.h"
#include "game/GameConfig.h"
#include "game/PlayerDataFile.h"
#include "platform/Folders.h"
#include "tests/app/AppUnderTest.h"
#include "tests/app/InputLogReader.h"
#include "tests/app/PlayerSteps.h"
#include "tests/app/ReadOnlyFolder.h"
#include "tests/app/X11Driver.h"
#include "tests/support/GlyphReader.h"

namespace {

namespace fs = std::filesystem;
using std::chrono::milliseconds;

// Where the data puts the dialog (data/ini/screens/shell.xml): its panel,
// the reason's label inside it and the label's ink.
constexpr int kPanelX = 256, kPanelY = 192;
constexpr int kLabelLeft = 48, kLabelTop = 140, kLabelWidth = 416, kLabelHeight = 128;
constexpr int kMessageTop = 96, kMessageHeight = 40;
constexpr uint32_t kInk = 0x2B1E12;

// What the message above the reason must say.
constexpr char16_t kOptionsNotSaved[] = u"Your options could not be saved.";
constexpr char16_t kProgressNotSaved[] = u"Your progress could not be saved.";

// How much of the ink covers each pixel of the panel, from the shot against
// the panel's art: 0 the art alone, 1 the ink alone.
class TInkMap {
public:
    TInkMap(const TShot& shot, const TPicture& panel) : width_(panel.width), height_(panel.height) {
        alpha_.assign(size_t(width_) * height_, 0);
        for (int y = 0; y < height_; ++y) {
            for (int x = 0; x < width_; ++x) {
                alpha_[size_t(y) * width_ + x] =
                    InkBetween(panel.At(x, y) & 0xFFFFFF, shot.At(kPanelX + x, kPanelY + y), kInk);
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

// The reason's lines as the window shows them; nothing when they cannot all
// be read. Its lines are centred in the label's height, one font height
// apart, and no ink lies outside them.
std::optional<std::vector<std::u16string>> ReadReason(const TShot& shot, const TPicture& panel,
                                                      const TFontAtlas& atlas) {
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
        const TGlyphReader reader(atlas, [&ink](int x, int y) { return ink.At(x, y); });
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

// The message above the reason as the window shows it, one line centred in
// its label; nothing when it cannot be read.
std::optional<std::u16string> ReadMessage(const TShot& shot, const TPicture& panel,
                                          const TFontAtlas& atlas) {
    const TInkMap ink(shot, panel);
    const TGlyphReader reader(atlas, [&ink](int x, int y) {
        return y >= kMessageTop && y < kMessageTop + kMessageHeight ? ink.At(x, y) : 0.0;
    });
    const int middle = kMessageTop + (kMessageHeight - atlas.height) / 2;
    return reader.LineNear(middle - 3, middle + 3, kLabelLeft - 8, kLabelLeft + kLabelWidth + 8);
}

std::string FileBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return "(no file)";
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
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

// Whether each line but the last, showing text, ends where a line may break
// (at a space, which is not shown, or just after a slash or hyphen inside a
// word) and is full: the next line's first piece, up to its first place to
// break, would not fit after it in the label's width, as the font sets a
// wrapped line (each glyph with the room beside it).
::testing::AssertionResult BreaksWell(const std::vector<std::u16string>& lines, const std::u16string& text,
                                      const TFontAtlas& atlas) {
    const auto breaksAfter = [](const std::u16string& line, size_t i) {
        return (line[i] == u'/' || line[i] == u'-') && i > 0 && line[i - 1] != u' ';
    };
    size_t at = 0;
    for (size_t i = 0; i + 1 < lines.size(); ++i) {
        const std::u16string& line = lines[i];
        at += line.size();
        const bool atSpace = at < text.size() && text[at] == u' ';
        if (atSpace) {
            ++at;
        } else if (line.empty() || !breaksAfter(line, line.size() - 1)) {
            return ::testing::AssertionFailure() << "line " << i + 1 << " ends inside a word";
        }
        const std::u16string& next = lines[i + 1];
        size_t piece = next.size();
        for (size_t j = 0; j < next.size() && piece == next.size(); ++j) {
            if (next[j] == u' ') piece = j;
            if (breaksAfter(next, j)) piece = j + 1;
        }
        const std::u16string joined = line + (atSpace ? u" " : u"") + next.substr(0, piece);
        if (atlas.Width(joined, true) <= kLabelWidth) {
            return ::testing::AssertionFailure() << "line " << i + 1 << " has room for \"" << WideToUTF8(next.substr(0, piece))
                                                 << "\" of the next";
        }
    }
    return ::testing::AssertionSuccess();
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
        atlas = ReadFontAtlas(AppData() + "/data/fonts/normal");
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
            const std::string stack = steps.SettledStack();
            if (stack.empty()) break;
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
            } else if (!steps.Leaves(stack)) {  // the logo and the splash go on their own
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

    // The dialog is on top of stack saying message (read from the window);
    // its OK takes it away.
    void ExpectToldAndDismiss(const std::string& stack, const std::u16string& message,
                              const std::string& shotName) {
        const std::string shown = stack + " GS_SaveFailed";
        ASSERT_TRUE(Settle(shown));
        driver.MoveTo(kRestX, kRestY);
        std::optional<std::u16string> read;
        const TShot shot = driver.WaitFor(
            [&](const TShot& s) {
                read = ReadMessage(s, panel, atlas);
                return read == message;
            },
            kTimeout);
        const std::string png = (artifacts / (shotName + ".png")).string();
        WriteShotPng(shot.Empty() ? driver.Shot() : shot, png);
        EXPECT_FALSE(shot.Empty())
            << "the dialog says \"" << (read ? WideToUTF8(*read) : "(unreadable)") << "\" for \""
            << WideToUTF8(message) << "\"; see " << png;
        ASSERT_TRUE(ClickOn(shown, 512, 496, "button_ok"));
        ASSERT_TRUE(Settle(stack));
    }

    TX11Driver driver;
    TInputLogReader inputLog;
    TPlayerSteps steps{driver, inputLog, kTimeout};
    fs::path artifacts = fs::path(QM_ARTIFACTS_DIR) / "not-saved";
    fs::path base;
    fs::path users;
    TFontAtlas atlas;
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
        {"hyphens", root + "/My-saved-games-and-other-things-of-mine/Another-folder-with-hyphens-in-it", THome::kEither},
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
        std::u16string shown = whole ? expected.Whole() : std::u16string();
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
                    const std::u16string candidate = expected.Shortened(kept, folder + tail - rest);
                    if (shortened || !Shows(*lines, candidate)) continue;
                    shortened = true;
                    shown = candidate;
                }
            }
            break;
        }
        EXPECT_TRUE(whole || shortened) << "the dialog shows:" << Printed(*lines) << "\nfor "
                                        << WideToUTF8(expected.Whole());
        if (home.expected != THome::kEither) {
            EXPECT_EQ(shortened, home.expected == THome::kShortened) << Printed(*lines);
        }
        if (!shown.empty()) {
            EXPECT_TRUE(BreaksWell(*lines, shown, atlas)) << Printed(*lines);
        }
    }
}

// The player folder on a read-only disk (read-only to the superuser too):
// every change of options fails to save. The dialog says once that the
// options were not kept, however many changes fail after it (the
// auto-complete box, a drag of the volume over several steps, wide screen);
// the files stay as they were. Once a save of the options succeeded (the
// folder writable for a while), a failure is told again, and a player made
// meanwhile is told as progress not kept.
TEST_F(NotSavedDialog, IsToldOnceUntilASaveSucceedsAndSaysWhatWasNotKept) {
    const std::string home = (base / "read-only").string();
    const fs::path folder = PlayerFolder(home);
    const std::string inputLogPath = (artifacts / "once-input.log").string();
    fs::remove(inputLogPath);
    inputLog.Open(inputLogPath);
    ASSERT_TRUE(
        driver.Start(AppProgram(), {"--data", AppData()}, (artifacts / "once.log").string(),
                     {AppAsanOptions(), "XDG_DATA_HOME=" + home, "QM_INPUT_LOG=" + inputLogPath}));
    ASSERT_TRUE(driver.WaitForWindow(kTimeout)) << "no window";
    ASSERT_TRUE(Settle("GS_Main GS_NewUser"));
    ASSERT_TRUE(steps.TypeName("Ada"));
    const std::string options = "GS_Main GS_Options";
    ASSERT_TRUE(ClickOn("GS_Main", 240, 378, "button_options"));
    const std::string optionsFile = FileBytes(folder / "options.dat");
    const std::string usersFile = FileBytes(folder / "users.dat");
    ASSERT_NE(optionsFile, "(no file)");
    ASSERT_NE(usersFile, "(no file)");
    {
        TReadOnlyFolder readOnly(folder);
        ASSERT_FALSE(readOnly.Writable()) << folder << " takes new files";
        ASSERT_TRUE(ClickOn(options, 470, 502, "checkbox_autocomplete"));
        ASSERT_NO_FATAL_FAILURE(
            ExpectToldAndDismiss(options, kOptionsNotSaved, "once-1-autocomplete"));
        // Each step of the drag saves; no dialog comes over the track to end it.
        ASSERT_TRUE(steps.DragOn(options, 686, 390, 600, 390, "trackbar_soundvolume"));
        ASSERT_TRUE(ClickOn(options, 628, 280, "checkbox_widescreen"));
        EXPECT_EQ(FileBytes(folder / "options.dat"), optionsFile);
        EXPECT_EQ(FileBytes(folder / "users.dat"), usersFile);
    }
    // Writable again: the volume's next steps are saved, with the options
    // changed before.
    ASSERT_TRUE(steps.DragOn(options, 600, 390, 560, 390, "trackbar_soundvolume"));
    std::string why;
    const Ref<IHierStorage> saved = DecodePlayerFileText(
        FileBytes(folder / "options.dat"), {"options.dat", "options", GetOptionsFileKey()}, why);
    ASSERT_TRUE(saved) << why;
    EXPECT_LT(std::stoi(saved->GetChildText("SoundVolume").ToString()), 70);
    EXPECT_EQ(saved->GetChildText("WideScreenMode").ToString(), "yes");
    {
        TReadOnlyFolder readOnly(folder);
        const std::string savedOptions = FileBytes(folder / "options.dat");
        ASSERT_TRUE(ClickOn(options, 628, 280, "checkbox_widescreen"));
        ASSERT_NO_FATAL_FAILURE(
            ExpectToldAndDismiss(options, kOptionsNotSaved, "once-2-widescreen"));
        ASSERT_TRUE(ClickOn(options, 624, 568, "button_close"));
        // A second player is progress, told though the options were.
        ASSERT_TRUE(ClickOn("GS_Main", 240, 452, "button_profiles"));
        ASSERT_TRUE(ClickOn("GS_Main GS_UserProfiles", 500, 220, "listbox_profiles"));
        ASSERT_TRUE(Settle("GS_Main GS_UserProfiles GS_NewUser"));
        ASSERT_TRUE(steps.TypeName("Bea"));
        ASSERT_NO_FATAL_FAILURE(ExpectToldAndDismiss("GS_Main GS_UserProfiles", kProgressNotSaved,
                                                     "once-3-new-player"));
        ASSERT_TRUE(ClickOn("GS_Main GS_UserProfiles", 704, 568, "button_cancel"));
        ASSERT_TRUE(Settle("GS_Main"));
        EXPECT_EQ(FileBytes(folder / "options.dat"), savedOptions);
        EXPECT_EQ(FileBytes(folder / "users.dat"), usersFile);
    }
    ASSERT_TRUE(ClickOn("GS_Main", 240, 674, "button_exit"));
    ASSERT_TRUE(ClickOn("GS_Main GS_Quit", 408, 496, "button_exit"));
    ASSERT_TRUE(driver.WaitForExit(kTimeout)) << "the program did not end";
    EXPECT_EQ(driver.ExitStatus(), 0);
    EXPECT_EQ(inputLog.Notices(), (std::vector<std::string>{"options_save_failed",
                                                            "options_save_failed", "save_failed"}));
}

}  // namespace
