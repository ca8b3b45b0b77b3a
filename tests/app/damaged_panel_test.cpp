// Options read from the real window when the large panel's picture is
// damaged: the program runs on a copy of the built data whose
// images/panel_large.png is overwritten by garbage. It tells of the file in
// its message, whose OK closes it; Options, opened from the main menu, then
// shows its title and labels on the plain parchment panel drawn in place of
// the picture, and its buttons' captions on their faces, each read back from
// the window's pixels against the built fonts; and the panel covers the menu
// beneath it. Every step waits for what the program's input log says it did.
#include <gtest/gtest.h>

#include <signal.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "core/base/Utf8.h"
#include "tests/app/AppUnderTest.h"
#include "tests/app/InputLogReader.h"
#include "tests/app/PlayerSteps.h"
#include "tests/app/X11Driver.h"
#include "tests/support/BuiltDataCopy.h"
#include "tests/support/GlyphReader.h"
#include "tests/support/TempDir.h"

namespace {

namespace fs = std::filesystem;

// Where the data puts Options (data/ini/screens/shell.xml): its window,
// the size of its panel, and the ink of its texts and of its captions.
constexpr int kWindowX = 192, kWindowY = 104, kPanelWidth = 640, kPanelHeight = 560;
constexpr uint32_t kTextInk = 0x2B1E12, kCaptionInk = 0xF1E6C8;
// The plain panel's fill: the parchment of the game's art, which the game
// draws where the panel's picture is lost.
constexpr uint32_t kParchment = 0xF1E6C8;

// A text of Options in its box (window coordinates), in a built font: the
// data's box, cut where another widget begins inside it (the volumes'
// tracks begin at 320).
struct TText {
    const char* widget;
    const char* font;
    int left, top, width, height;
    const char16_t* text;
};
constexpr TText kLabels[] = {
    {"title", "title", 40, 34, 560, 48, u"Options"},
    {"label_option_fullscreen", "normal", 60, 110, 300, 32, u"Full screen"},
    {"label_option_widescreen", "normal", 60, 160, 300, 32, u"Wide screen"},
    {"label_option_showhints", "normal", 60, 210, 300, 32, u"Show hints"},
    {"label_option_soundvolume", "normal", 60, 270, 260, 32, u"Sound volume"},
    {"label_option_musicvolume", "normal", 60, 330, 260, 32, u"Music volume"},
    {"label_option_autocomplete", "normal", 60, 382, 200, 32, u"Auto-complete"},
    {"label_option_right_button", "normal", 330, 382, 200, 32, u"Right click breaks"},
};
// The buttons' captions, each filling its face (button_small_normal).
constexpr TText kCaptions[] = {
    {"button_highscores", "normal", 120, 440, 176, 48, u"High scores"},
    {"button_close", "normal", 344, 440, 176, 48, u"Close"},
};
// Where the damaged-files message puts its OK, and the main menu its
// Options button (shell.xml, world.xml), in the window.
constexpr int kMessageOkX = 512, kMessageOkY = 568, kOptionsX = 240, kOptionsY = 368;

class DamagedPanel : public ::testing::Test {
protected:
    void SetUp() override {
        QM_REQUIRE_X_DISPLAY(driver);
        fs::create_directories(artifacts);
        for (const char* font : {"normal", "title"}) {
            atlases.push_back(ReadFontAtlas(AppData() + "/data/fonts/" + font));
            ASSERT_FALSE(atlases.back().Empty()) << font;
        }
        face = ReadPng(AppData() + "/data/images/button_small_normal.png");
        ASSERT_FALSE(face.pixels.empty());
    }

    const TFontAtlas& Atlas(const TText& text) const {
        return atlases[std::string(text.font) == "title" ? 1 : 0];
    }

    // The one line a text shows centred in its box, read with
    // ink(x, y), the share of its ink over what lies beneath at a pixel of
    // the window; nothing when the ink is no line of the font.
    template <class Ink>
    std::optional<std::u16string> ReadText(const TText& text, Ink ink) const {
        const TFontAtlas& atlas = Atlas(text);
        const int left = kWindowX + text.left, top = kWindowY + text.top;
        // A one-line text widget sets its glyphs side by side.
        const TGlyphReader reader(
            atlas,
            [&](int x, int y) {
                // The neighbours below, above and after the box (a check box,
                // a track) are not this text.
                if (x >= left + text.width || y < top || y >= top + text.height) return 0.0;
                return ink(x, y);
            },
            false);
        const auto lines = ReadCentredLines(reader, atlas.height, left, top, text.width, text.height);
        if (!lines || lines->size() != 1) return std::nullopt;
        return lines->front();
    }

    // Everything Options must show, read from shot; what was read for each
    // text, for a failure's message.
    bool Reads(const TShot& shot, std::string& read) const {
        read.clear();
        bool all = true;
        for (const TText& label : kLabels) {
            // Against the plain panel: a text drawn over the menu, or over
            // nothing, is no blend of its ink and the parchment.
            const auto line = ReadText(label, [&](int x, int y) {
                return BlendedInk(kParchment, shot.At(x, y), kTextInk);
            });
            read += std::string("\n  ") + label.widget + ": " + (line ? WideToUTF8(*line) : "(unread)");
            all = all && line == label.text;
        }
        for (const TText& caption : kCaptions) {
            const int left = kWindowX + caption.left, top = kWindowY + caption.top;
            const auto line = ReadText(caption, [&](int x, int y) {
                if (x < left || x >= left + face.width) return 0.0;
                return InkBetween(OverParchment(face.At(x - left, y - top)), shot.At(x, y), kCaptionInk);
            });
            read += std::string("\n  ") + caption.widget + ": " + (line ? WideToUTF8(*line) : "(unread)");
            all = all && line == caption.text;
        }
        return all;
    }

    // A pixel of the face's picture as drawn on the panel (its corners are
    // clear).
    static uint32_t OverParchment(uint32_t argb) {
        const uint32_t alpha = argb >> 24;
        uint32_t rgb = 0;
        for (const int shift : {0, 8, 16}) {
            const uint32_t over = (argb >> shift) & 0xFF, under = (kParchment >> shift) & 0xFF;
            rgb |= ((over * alpha + under * (255 - alpha) + 127) / 255) << shift;
        }
        return rgb;
    }

    // The share of the panel's rows below the buttons (nothing else is
    // drawn there) in the parchment, inside the frame.
    static double ParchmentBelowTheButtons(const TShot& shot) {
        int parchment = 0, all = 0;
        for (int y = kWindowY + 500; y < kWindowY + kPanelHeight - 10; ++y) {
            for (int x = kWindowX + 10; x < kWindowX + kPanelWidth - 10; ++x, ++all)
                parchment += shot.At(x, y) == kParchment ? 1 : 0;
        }
        return double(parchment) / all;
    }

    // Plays from the start to Options on top: the damaged-files message
    // closed by its OK, a player made when asked for, Options clicked on
    // the main menu. True once Options is settled on top.
    bool ReachOptions() {
        const std::string told = " GS_DataDamaged";
        for (int step = 0; step < 12; ++step) {
            const std::string stack = steps.SettledStack();
            if (stack.empty()) break;
            if (stack == "GS_Main GS_Options") return true;
            if (stack.size() > told.size() &&
                stack.compare(stack.size() - told.size(), told.size(), told) == 0) {
                if (!steps.ClickOn(stack, kMessageOkX, kMessageOkY, "button_ok")) break;
            } else if (stack == "GS_Main GS_NewUser") {
                if (!steps.TypeName("Ada")) break;
            } else if (stack == "GS_Main") {
                if (!steps.ClickOn(stack, kOptionsX, kOptionsY, "button_options")) break;
            }
            // The logo and the splash go on their own.
            steps.Leaves(stack);
        }
        ADD_FAILURE() << "Options never came; the program shows \"" << inputLog.Stack() << "\""
                      << steps.Ended() << "; its input log ends:" << steps.InputLogTail();
        return false;
    }

    TX11Driver driver;
    TInputLogReader inputLog;
    TPlayerSteps steps{driver, inputLog, kTimeout};
    fs::path artifacts = fs::path(QM_ARTIFACTS_DIR) / "damaged-panel";
    std::vector<TFontAtlas> atlases;
    TPicture face;
};

TEST_F(DamagedPanel, OptionsReadsOnThePlainPanelOverTheMenu) {
    const TTempDir data("damaged-panel-data");
    const TTempDir home("damaged-panel-home");
    ASSERT_EQ(CopyBuiltData(AppData(), QM_SGDTOOL, data.Path(), false), "");
    ASSERT_EQ(ScrambleFile(data.Path() / "data/images/panel_large.png"), "");

    const std::string inputLogPath = (artifacts / "input.log").string();
    fs::remove(inputLogPath);
    inputLog.Open(inputLogPath);
    ASSERT_TRUE(driver.Start(AppProgram(), {"--data", data.Path().string()},
                             (artifacts / "program.log").string(),
                             {AppAsanOptions(), "XDG_DATA_HOME=" + home.Path().string(),
                              "QM_INPUT_LOG=" + inputLogPath}));
    ASSERT_TRUE(driver.WaitForWindow(kTimeout)) << "no window";
    ASSERT_TRUE(ReachOptions());
    const std::vector<std::string>& lines = inputLog.Lines();
    EXPECT_NE(std::find(lines.begin(), lines.end(), "damaged-file data/images/panel_large.png"), lines.end())
        << "the damaged picture was not told";

    // The pointer rests where it lights nothing; the panel is read once the
    // window shows it drawn whole.
    driver.MoveTo(kRestX, kRestY);
    const TShot shot =
        driver.WaitFor([&](const TShot& s) { return ParchmentBelowTheButtons(s) > 0.99; }, kTimeout);
    const std::string png = (artifacts / "options.png").string();
    WriteShotPng(shot.Empty() ? driver.Shot() : shot, png);
    ASSERT_FALSE(shot.Empty()) << "the plain panel never covered the menu; see " << png;
    std::string read;
    EXPECT_TRUE(Reads(shot, read)) << "Options does not read on the plain panel; it shows:" << read
                                   << "\nsee " << png;

    driver.Signal(SIGTERM);
    EXPECT_TRUE(driver.WaitForExit(kTimeout));
}

}  // namespace
