// The players' list in the real window, with as many players as the game
// allows: seven, typed into the new-player screen as a player makes them.
// Every player's row is in sight with the row that makes a new one, each
// name read back from the window's pixels (the built font's glyphs against
// the list's art) whole or, too wide for its row, its start with "…"; each
// player is chosen with a click on its row, which the program's input log
// says the list took, and OK keeps that player, as the players' file then
// says. Then, on a copy of the data whose list shows fewer rows than it
// holds, the wheel over the list scrolls it a row a notch (the input log
// says the list took each notch, the window shows the rows that came), as
// far as its rows go, and a player scrolled into sight is chosen the same
// way. A name whose letters come as text with no keys for them (an input
// method's result, or letters the layout lacks) is typed whole, kept whole
// in the players' file and shown whole in the list. Screenshots are kept in
// test-artifacts/player-list of the build folder.
#include <gtest/gtest.h>

#include <signal.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "core/base/Utf8.h"
#include "core/packs/Cipher.h"
#include "engine/EngineStartup.h"
#include "game/GameConfig.h"
#include "game/PlayerDataFile.h"
#include "tests/app/AppUnderTest.h"
#include "tests/app/InputLogReader.h"
#include "tests/app/PlayerSteps.h"
#include "tests/app/X11Driver.h"
#include "tests/support/BuiltDataCopy.h"
#include "tests/support/GlyphReader.h"
#include "tests/support/TempDir.h"

namespace {

namespace fs = std::filesystem;
using std::chrono::milliseconds;

// Where the data puts the list (data/ini/screens/shell.xml): the list box on
// the screen, its frame drawn from the list art in a top and a bottom piece
// (the bottom one from the art's row 100), the rows' area inside it, rows 32
// high, the selected row's art 10 left of its row, and the rows' inks.
constexpr int kListX = 352, kListY = 204, kFramePiece = 132, kBottomPieceFrom = 100;
constexpr int kRowsX = kListX + 18, kRowsY = kListY + 4, kRowsWidth = 284, kRowHeight = 32;
constexpr int kSelectionX = kRowsX - 10;
constexpr uint32_t kInk = 0x2B1E12, kSelectedInk = 0xF1E6C8;
// The screen's buttons.
constexpr int kOkX = 320, kOkY = 568;

// The players, as typed; the last as wide as the name field lets a name be.
const std::vector<std::string> kNames = {"Ada", "Bea", "Cyd", "Dov", "Eli", "Fay",
                                         "WWWWWWWWWWWWWWWWWWWWWWWM"};

int RowMiddle(int row) {
    return kRowsY + row * kRowHeight + kRowHeight / 2;
}
constexpr int kRowX = kRowsX + kRowsWidth / 2;

std::string FileBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

class PlayerList : public ::testing::Test {
protected:
    void SetUp() override {
        QM_REQUIRE_X_DISPLAY(driver);
        ApplyQuillmarchConfiguration();
        fs::create_directories(artifacts);
        atlas = ReadFontAtlas(AppData() + "/data/fonts/normal");
        frame = ReadPng(AppData() + "/data/images/list_box.png");
        selection = ReadPng(AppData() + "/data/images/list_selection.png");
        ASSERT_FALSE(atlas.Empty());
        ASSERT_TRUE(atlas.Has(u'\u2026')) << "the font has no ellipsis";
        ASSERT_FALSE(frame.pixels.empty() || selection.pixels.empty());
        // The last name is too wide for its row, the others fit it.
        ASSERT_GT(atlas.Width(UTF8ToWide(kNames.back()), false), kRowsWidth);
        ASSERT_LE(atlas.Width(UTF8ToWide(kNames.front()), false), kRowsWidth);
    }

    // Starts the program on data with its player files under the test's
    // data home, and waits for its window. asan: its sanitizer's options.
    void Launch(const std::string& run, const std::string& data, const std::string& asan = AppAsanOptions()) {
        run_ = run;
        const std::string inputLogPath = (artifacts / (run + "-input.log")).string();
        fs::remove(inputLogPath);
        inputLog.Open(inputLogPath);
        ASSERT_TRUE(driver.Start(AppProgram(), {"--data", data}, (artifacts / (run + ".log")).string(),
                                 {asan, "XDG_DATA_HOME=" + home.Path().string(),
                                  "QM_INPUT_LOG=" + inputLogPath}));
        ASSERT_TRUE(driver.WaitForWindow(kTimeout)) << "no window";
    }
    void Quit() {
        ASSERT_TRUE(steps.ClickOn("GS_Main", 240, 674, "button_exit"));
        ASSERT_TRUE(steps.ClickOn("GS_Main GS_Quit", 408, 496, "button_exit"));
        ASSERT_TRUE(driver.WaitForExit(kTimeout)) << "the program did not end";
        EXPECT_EQ(driver.ExitStatus(), 0);
    }

    // The player the players' file names current.
    std::string CurrentPlayer() const {
        std::string why;
        const fs::path file = home.Path() / "Tessalind" / GetProductName() / GetUsersFileName();
        const Ref<IHierStorage> users =
            DecodePlayerFileText(FileBytes(file), {GetUsersFileName(), "userprofiles", GetUsersFileKey()}, why);
        return users ? users->GetValue("current_user_profile_name", Variant("")).ToString()
                     : "(unreadable: " + why + ")";
    }

    // What lies under a row's text where the data puts it: the list's art,
    // and over it the selected row's.
    uint32_t Beneath(int x, int y, int selectedRow) const {
        const int selectionTop = kRowsY + selectedRow * kRowHeight;
        if (selectedRow >= 0 && y >= selectionTop && y < selectionTop + selection.height &&
            x >= kSelectionX && x < kSelectionX + selection.width) {
            const uint32_t art = selection.At(x - kSelectionX, y - selectionTop);
            if ((art >> 24) == 0xFF) return art & 0xFFFFFF;
        }
        const int ly = y - kListY;
        return frame.At(x - kListX, ly < kFramePiece ? ly : ly - kFramePiece + kBottomPieceFrom) & 0xFFFFFF;
    }

    // The text of each visible row as the window shows it (empty for a row
    // with no ink); nothing when some row's ink cannot be read.
    std::optional<std::vector<std::u16string>> ReadRows(const TShot& shot, int rows, int selectedRow) const {
        std::vector<std::u16string> read;
        for (int row = 0; row < rows; ++row) {
            const uint32_t ink = row == selectedRow ? kSelectedInk : kInk;
            const TGlyphReader reader(
                atlas,
                [&](int x, int y) {
                    if (x < kRowsX - 4 || x >= kRowsX + kRowsWidth + 4 || y < kRowsY || y >= kRowsY + rows * kRowHeight)
                        return 0.0;
                    return InkBetween(Beneath(x, y, selectedRow), shot.At(x, y), ink);
                },
                false);
            const int top = kRowsY + row * kRowHeight;
            bool inked = false;
            for (int y = top; y < top + kRowHeight && !inked; ++y)
                for (int x = kRowsX - 4; x < kRowsX + kRowsWidth + 4 && !inked; ++x) inked = reader.Inked(x, y);
            if (!inked) {
                read.emplace_back();
                continue;
            }
            // Nothing beyond the row's area, left or right.
            for (int y = top; y < top + kRowHeight; ++y) {
                for (const int x : {kRowsX - 2, kRowsX + kRowsWidth + 1}) {
                    if (reader.Inked(x, y)) return std::nullopt;
                }
            }
            const int middle = top + (kRowHeight - atlas.height) / 2;
            std::optional<std::u16string> line = reader.LineNear(middle - 3, middle + 3, kRowsX - 2, kRowsX + kRowsWidth + 2);
            if (!line) return std::nullopt;
            read.push_back(*line);
        }
        return read;
    }

    // A player's name as its row must show it: whole when the font's widths
    // let it fit the row, else the longest start of it that fits with "…".
    std::u16string AsShown(const std::string& utf8) const {
        const std::u16string name = UTF8ToWide(utf8);
        if (atlas.Width(name, false) <= kRowsWidth) return name;
        size_t keep = name.size() - 1;
        while (keep > 0 && atlas.Width(name.substr(0, keep) + u"\u2026", false) > kRowsWidth) --keep;
        return name.substr(0, keep) + u"\u2026";
    }

    // Waits until the window shows the players of first to first + rows - 1
    // in the visible rows (the row that makes a new player, 0, is not
    // read), the row of selected (the players' list's index) selected;
    // the players are those of names_.
    ::testing::AssertionResult ShowsRows(const std::string& shotName, int first, int rows, int selected) {
        std::optional<std::vector<std::u16string>> read;
        const auto expected = [&](int row) {
            const int item = first + row;
            return item == 0 ? std::optional<std::u16string>()
                             : std::optional<std::u16string>(AsShown(names_[size_t(item - 1)]));
        };
        const TShot shot = driver.WaitFor(
            [&](const TShot& s) {
                read = ReadRows(s, rows, selected - first);
                if (!read) return false;
                for (int row = 0; row < rows; ++row) {
                    const std::optional<std::u16string> want = expected(row);
                    if (want ? (*read)[size_t(row)] != *want : (*read)[size_t(row)].empty()) return false;
                }
                return true;
            },
            kTimeout);
        const fs::path png = artifacts / (run_ + "-" + shotName + ".png");
        WriteShotPng(shot.Empty() ? driver.Shot() : shot, png.string());
        if (!shot.Empty()) return ::testing::AssertionSuccess();
        std::string shown;
        if (read) {
            for (int row = 0; row < rows; ++row) {
                const std::optional<std::u16string> want = expected(row);
                shown += "\n  row " + std::to_string(row) + ": \"" + WideToUTF8((*read)[size_t(row)]) + "\"" +
                         (want ? ", the player's \"" + WideToUTF8(*want) + "\"" : std::string(", the new player's"));
            }
        } else {
            shown = " rows that cannot be read";
        }
        return ::testing::AssertionFailure() << "the window shows" << shown << "\nsee " << png;
    }

    // Turns the wheel a notch over the list; true once the program says the
    // list took it.
    bool WheelOverList(bool up) {
        const size_t mark = inputLog.Count();
        driver.Wheel(kRowX, RowMiddle(1), up);
        const std::string taker = inputLog.Taker(mark, up ? "mouse wheel-up " : "mouse wheel-down ",
                                                 [&] { return driver.Running(); }, kTimeout);
        driver.MoveTo(1010, 755);
        if (taker == "listbox_profiles") return true;
        ADD_FAILURE() << "the wheel over the list " << (taker.empty() ? "was never told" : "went to " + taker)
                      << steps.Ended() << "; its input log ends:" << steps.InputLogTail();
        return false;
    }

    // A copy of the built data whose players' list shows rows rows.
    std::string DataWithRows(int rows) {
        if (!CopyBuiltData(AppData(), QM_SGDTOOL, shortList.Path(), false).empty()) return "";
        const fs::path definition = shortList.Path() / "data" / "ini" / "Quillmarch.ini";
        TCipher_Xtea cipher(GetDataFileKey());
        std::string xml = cipher.CodeString(FileBytes(definition), paDecode, kFormatHex);
        const std::string box = R"(name="image_contentbox" anchor_left="18" anchor_top="4" width="284" height=")";
        const size_t at = xml.find(box);
        if (at == std::string::npos) return "";
        const size_t end = xml.find('"', at + box.size());
        xml.replace(at + box.size(), end - at - box.size(), std::to_string(rows * kRowHeight));
        std::ofstream(definition, std::ios::binary | std::ios::trunc) << cipher.CodeString(xml, paEncode, kFormatHex);
        return shortList.Path().string();
    }

    TX11Driver driver;
    TInputLogReader inputLog;
    TPlayerSteps steps{driver, inputLog, kTimeout};
    TTempDir home{"player-list-home"};
    TTempDir shortList{"player-list-data"};
    fs::path artifacts = fs::path(QM_ARTIFACTS_DIR) / "player-list";
    TFontAtlas atlas;
    TPicture frame, selection;
    std::vector<std::string> names_ = kNames;
    std::string run_;
};

TEST_F(PlayerList, SevenPlayersAreEachInSightAndChosenWithTheMouseAndTheWheel) {
    const std::string list = "GS_Main GS_UserProfiles";
    ASSERT_NO_FATAL_FAILURE(Launch("seven", AppData()));
    // The first player on a first start, the others through the list's first
    // row; each new player is current at once.
    ASSERT_TRUE(steps.Settle("GS_Main GS_NewUser"));
    ASSERT_TRUE(steps.TypeName(kNames[0]));
    for (size_t i = 1; i < kNames.size(); ++i) {
        ASSERT_TRUE(steps.ClickOn("GS_Main", 240, 452, "button_profiles"));
        ASSERT_TRUE(steps.ClickOn(list, kRowX, RowMiddle(0), "listbox_profiles"));
        ASSERT_TRUE(steps.Settle(list + " GS_NewUser"));
        ASSERT_TRUE(steps.TypeName(kNames[i]));
        ASSERT_TRUE(steps.Settle("GS_Main"));
        EXPECT_EQ(CurrentPlayer(), kNames[i]);
    }

    // Each player, the last first: all eight rows in sight, the current
    // player's selected; a click on the player's row selects it, and OK
    // keeps it.
    int current = int(kNames.size());
    for (int item = int(kNames.size()); item >= 1; --item) {
        SCOPED_TRACE(kNames[size_t(item - 1)]);
        ASSERT_TRUE(steps.ClickOn("GS_Main", 240, 452, "button_profiles"));
        ASSERT_TRUE(steps.Settle(list));
        EXPECT_TRUE(ShowsRows("list-" + std::to_string(item), 0, 8, current));
        ASSERT_TRUE(steps.ClickOn(list, kRowX, RowMiddle(item), "listbox_profiles"));
        EXPECT_TRUE(ShowsRows("chosen-" + std::to_string(item), 0, 8, item));
        ASSERT_TRUE(steps.ClickOn(list, kOkX, kOkY, "button_ok"));
        ASSERT_TRUE(steps.Settle("GS_Main"));
        EXPECT_EQ(CurrentPlayer(), kNames[size_t(item - 1)]);
        current = item;
    }
    ASSERT_NO_FATAL_FAILURE(Quit());

    // Five rows for eight entries: the wheel brings the rest into sight.
    const std::string data = DataWithRows(5);
    ASSERT_FALSE(data.empty()) << "the players' list was not found in the game definition";
    ASSERT_NO_FATAL_FAILURE(Launch("wheel", data));
    ASSERT_TRUE(steps.Settle("GS_Main"));
    ASSERT_TRUE(steps.ClickOn("GS_Main", 240, 452, "button_profiles"));
    ASSERT_TRUE(steps.Settle(list));
    EXPECT_TRUE(ShowsRows("wheel-top", 0, 5, 1));
    for (int notch = 1; notch <= 3; ++notch) {
        ASSERT_TRUE(WheelOverList(false));
        EXPECT_TRUE(ShowsRows("wheel-down-" + std::to_string(notch), notch, 5, 1));
    }
    // At the end the wheel moves nothing further, and the list still takes it.
    ASSERT_TRUE(WheelOverList(false));
    EXPECT_TRUE(ShowsRows("wheel-at-the-end", 3, 5, 1));
    // The last player, brought into sight, chosen.
    ASSERT_TRUE(steps.ClickOn(list, kRowX, RowMiddle(4), "listbox_profiles"));
    ASSERT_TRUE(steps.ClickOn(list, kOkX, kOkY, "button_ok"));
    ASSERT_TRUE(steps.Settle("GS_Main"));
    EXPECT_EQ(CurrentPlayer(), kNames.back());
    // Up again by one: the second player's row is the first in sight.
    ASSERT_TRUE(steps.ClickOn("GS_Main", 240, 452, "button_profiles"));
    ASSERT_TRUE(steps.Settle(list));
    for (int notch = 0; notch < 3; ++notch) ASSERT_TRUE(WheelOverList(false));
    ASSERT_TRUE(WheelOverList(true));
    EXPECT_TRUE(ShowsRows("wheel-up", 2, 5, 7));
    ASSERT_TRUE(steps.ClickOn(list, kRowX, RowMiddle(0), "listbox_profiles"));
    ASSERT_TRUE(steps.ClickOn(list, kOkX, kOkY, "button_ok"));
    ASSERT_TRUE(steps.Settle("GS_Main"));
    EXPECT_EQ(CurrentPlayer(), kNames[1]);
    ASSERT_NO_FATAL_FAILURE(Quit());
}

// A name of letters a keyboard layout may have no keys for, each of them
// typed as the X server gives such a letter (as text with no key event for
// it, as xdotool and input methods type): each letter is typed once, and the
// name is kept whole in the players' file and shown whole in the list.
TEST_F(PlayerList, ANameTypedWithoutKeysIsKeptAndShownWhole) {
    const std::string name =
        "\xC3\x98yvind \xC3\x86r\xC3\xB8sk\xC3\xB8"
        "bing-\xC3\x85sg\xC3\xA5rd";  // Øyvind Ærøskøbing-Åsgård
    names_ = {name};
    ASSERT_LE(atlas.Width(UTF8ToWide(name), false), kRowsWidth) << "the name does not fit its row";
    ASSERT_NO_FATAL_FAILURE(Launch("without-keys", AppData(), AppAsanOptionsTypingBeyondAscii()));
    ASSERT_TRUE(steps.Settle("GS_Main GS_NewUser"));
    ASSERT_TRUE(steps.TypeIntoWithoutKeys("GS_NewUser", "edit_name", name));
    driver.Key("Return");
    ASSERT_TRUE(steps.Settle("GS_Main"));
    EXPECT_EQ(CurrentPlayer(), name);
    ASSERT_TRUE(steps.ClickOn("GS_Main", 240, 452, "button_profiles"));
    ASSERT_TRUE(steps.Settle("GS_Main GS_UserProfiles"));
    EXPECT_TRUE(ShowsRows("without-keys", 0, 2, 1));
    ASSERT_TRUE(steps.ClickOn("GS_Main GS_UserProfiles", kOkX, kOkY, "button_ok"));
    ASSERT_NO_FATAL_FAILURE(Quit());
    EXPECT_EQ(CurrentPlayer(), name);
}

}  // namespace
