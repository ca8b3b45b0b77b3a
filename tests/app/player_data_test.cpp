// What becomes of the player's files, with the real program in a real window
// on a copy of the built data: a damaged "users.dat" or "options.dat" (made
// from the files a first run of the program wrote) is set aside and the
// window says so, with the copy that was kept; without a folder for the
// player's files (no HOME and no XDG_DATA_HOME, or a HOME nobody may write
// in) the window says once that progress cannot be kept, the game goes on,
// and no file is written into the data folder or anywhere else. Screenshots
// and the program's output are kept in test-artifacts/player-data of the
// build folder.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/EngineStartup.h"
#include "game/GameConfig.h"
#include "game/PlayerDataFile.h"
#include "tests/app/AppUnderTest.h"
#include "tests/app/InputLogReader.h"
#include "tests/app/PlayerSteps.h"
#include "tests/app/ReadOnlyFolder.h"
#include "tests/app/X11Driver.h"
#include "tests/support/BuiltDataCopy.h"
#include "tests/support/TempDir.h"

namespace {

namespace fs = std::filesystem;
using std::chrono::milliseconds;

std::string Bytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return "(no file)";
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Every file under folder, by its path inside it, with its bytes.
std::map<std::string, std::string> Tree(const fs::path& folder) {
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        const std::string name = fs::relative(entry.path(), folder).string();
        files[name] = entry.is_directory() ? std::string("(folder)") : Bytes(entry.path());
    }
    return files;
}

// How many pixels of a rectangle of the window differ from the art that the
// build drew there (data/images/<art>.png placed at x, y), and how many of
// the art's opaque pixels there are.
struct TArtCheck {
    int differing = 0;
    int opaque = 0;
};
TArtCheck CompareWithArt(const TShot& shot, const std::string& art, int x, int y, int left, int top,
                         int right, int bottom) {
    static std::map<std::string, TPicture> cache;
    TPicture& picture = cache[art];
    if (picture.pixels.empty()) picture = ReadPng(AppData() + "/data/images/" + art + ".png");
    TArtCheck check;
    for (int py = top; py < bottom && py < picture.height; ++py) {
        for (int px = left; px < right && px < picture.width; ++px) {
            const uint32_t a = picture.At(px, py);
            if ((a >> 24) != 0xFF) continue;
            ++check.opaque;
            const uint32_t s = shot.At(x + px, y + py);
            for (const int shift : {0, 8, 16}) {
                const int d = int((a >> shift) & 0xFF) - int((s >> shift) & 0xFF);
                if (d > 4 || d < -4) {
                    ++check.differing;
                    break;
                }
            }
        }
    }
    return check;
}

// The message dialog (the "Not saved" one): its panel and its one button as
// drawn, and lines of text where its panel has no ink of its own.
bool ShowsMessageWithReason(const TShot& shot) {
    const TArtCheck panel = CompareWithArt(shot, "panel", 256, 192, 0, 0, 512, 34);
    const TArtCheck button = CompareWithArt(shot, "button_small_normal", 424, 472, 0, 0, 176, 14);
    const TArtCheck reason = CompareWithArt(shot, "panel", 256, 192, 48, 140, 464, 268);
    return panel.opaque > 0 && panel.differing * 30 < panel.opaque && button.opaque > 0 &&
           button.differing * 30 < button.opaque && reason.differing > 300;
}

// A fresh folder nobody may write in, root included.
class TReadOnlyHome {
public:
    const fs::path& Path() const { return dir_.Path(); }
    bool Writable() const { return readOnly_.Writable(); }

private:
    TTempDir dir_{"read-only-home"};
    TReadOnlyFolder readOnly_{dir_.Path()};
};

class PlayerData : public ::testing::Test {
protected:
    void SetUp() override {
        QM_REQUIRE_X_DISPLAY(driver);
        fs::create_directories(artifacts);
        // The file names, keys and product name the program uses.
        ApplyQuillmarchConfiguration();
        ASSERT_EQ(CopyBuiltData(AppData(), QM_SGDTOOL, data.Path(), false), "");
    }

    // Starts the program on the copy of the data, with the variables of
    // environment set ("NAME=value") or taken out ("NAME"), and waits for its
    // window.
    void Launch(const std::string& run, std::vector<std::string> environment) {
        run_ = run;
        const std::string inputLogPath = (artifacts / (run + "-input.log")).string();
        fs::remove(inputLogPath);
        inputLog.Open(inputLogPath);
        environment.push_back(AppAsanOptions());
        environment.push_back("QM_INPUT_LOG=" + inputLogPath);
        ASSERT_TRUE(driver.Start(AppProgram(), {"--data", data.Path().string()}, OutputPath(),
                                 environment));
        ASSERT_TRUE(driver.WaitForWindow(kTimeout)) << "no window; see " << OutputPath();
    }
    std::string OutputPath() const { return (artifacts / (run_ + ".log")).string(); }

    // The player data folder under a data home.
    static fs::path PlayerFolder(const fs::path& dataHome) {
        return dataHome / "Tessalind" / GetProductName();
    }

    // The message of kind is on top of stack, in the window with its reason;
    // OK takes it away.
    void ExpectToldAndDismiss(const std::string& stack, const std::string& kind) {
        const std::string shown = stack + " GS_SaveFailed";
        ASSERT_TRUE(steps.Settle(shown));
        const std::vector<std::string>& lines = inputLog.Lines();
        EXPECT_NE(std::find(lines.begin(), lines.end(), "notice " + kind), lines.end())
            << "another message is shown:" << steps.InputLogTail();
        const TShot shot = driver.WaitFor(ShowsMessageWithReason, kTimeout);
        const fs::path png = artifacts / (run_ + "-message.png");
        if (shot.Empty()) {
            WriteShotPng(driver.Shot(), png.string());
            ADD_FAILURE() << "the window does not show the message; see " << png;
        } else {
            WriteShotPng(shot, png.string());
        }
        ASSERT_TRUE(steps.ClickOn(shown, 512, 496, "button_ok"));
        ASSERT_TRUE(steps.Settle(stack));
    }

    // A second player made in Players, which then closes as it does when a
    // player is made, and the hints option turned in Options.
    void AddBeaAndChangeAnOption() {
        ASSERT_TRUE(steps.ClickOn("GS_Main", 240, 452, "button_profiles"));
        ASSERT_TRUE(steps.ClickOn("GS_Main GS_UserProfiles", 500, 220, "listbox_profiles"));
        ASSERT_TRUE(steps.Settle("GS_Main GS_UserProfiles GS_NewUser"));
        ASSERT_TRUE(steps.TypeName("Bea"));
        ASSERT_TRUE(steps.ClickOn("GS_Main", 240, 378, "button_options"));
        ASSERT_TRUE(steps.ClickOn("GS_Main GS_Options", 628, 330, "checkbox_showhints"));
        ASSERT_TRUE(steps.ClickOn("GS_Main GS_Options", 624, 568, "button_close"));
    }

    // Quits through the main menu's Quit button and its query.
    void Quit() {
        ASSERT_TRUE(steps.ClickOn("GS_Main", 240, 674, "button_exit"));
        ASSERT_TRUE(steps.ClickOn("GS_Main GS_Quit", 408, 496, "button_exit"));
        ASSERT_TRUE(driver.WaitForExit(kTimeout)) << "the program did not end";
        EXPECT_EQ(driver.ExitStatus(), 0);
    }

    // The current player named by the users file in folder.
    static std::string CurrentPlayer(const fs::path& folder) {
        std::string why;
        const Ref<IHierStorage> users =
            DecodePlayerFileText(Bytes(folder / GetUsersFileName()),
                                 {GetUsersFileName(), "userprofiles", GetUsersFileKey()}, why);
        return users ? users->GetValue("current_user_profile_name", Variant("")).ToString()
                     : "(unreadable: " + why + ")";
    }

    TX11Driver driver;
    TInputLogReader inputLog;
    TPlayerSteps steps{driver, inputLog, kTimeout};
    TTempDir data{"player-data-game"};
    fs::path artifacts = fs::path(QM_ARTIFACTS_DIR) / "player-data";
    std::string run_;
};

// users.dat or options.dat damaged as a disk or a crash of another program
// damages it: the damaged file is kept beside the new one, byte for byte, and
// the window says so before the game goes on; without users.dat it asks for
// a player, as on a first start, and takes one.
TEST_F(PlayerData, ADamagedPlayerFileIsToldAndKeptAndTheGameGoesOn) {
    // The files the program itself writes: a first run makes the player Ada.
    TTempDir firstHome{"player-data-home"};
    ASSERT_NO_FATAL_FAILURE(Launch("first", {"XDG_DATA_HOME=" + firstHome.Path().string()}));
    ASSERT_TRUE(steps.Settle("GS_Main GS_NewUser"));
    ASSERT_TRUE(steps.TypeName("Ada"));
    ASSERT_NO_FATAL_FAILURE(Quit());
    const fs::path firstFolder = PlayerFolder(firstHome.Path());
    const std::string users = Bytes(firstFolder / GetUsersFileName());
    const std::string options = Bytes(firstFolder / kOptionsFileName);
    ASSERT_EQ(CurrentPlayer(firstFolder), "Ada");
    ASSERT_NE(options, "(no file)");
    ASSERT_GT(users.size(), 16u);

    using TDamage = std::function<std::string(std::string)>;
    const struct {
        const char* name;
        std::string file;
        TDamage damage;
    } cases[] = {
        {"users-bit-flipped", GetUsersFileName(),
         [](std::string bytes) {
             bytes[4] ^= 0x01;
             return bytes;
         }},
        {"users-cut-in-half", GetUsersFileName(),
         [](std::string bytes) { return bytes.substr(0, bytes.size() / 2); }},
        {"users-emptied", GetUsersFileName(), [](std::string) { return std::string(); }},
        {"users-garbled", GetUsersFileName(),
         [](std::string bytes) {
             for (size_t i = bytes.size() / 3; i < 2 * bytes.size() / 3; ++i) bytes[i] = char(0xA5);
             return bytes;
         }},
        {"options-cut-in-half", kOptionsFileName,
         [](std::string bytes) { return bytes.substr(0, bytes.size() / 2); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TTempDir home{"player-data-home"};
        const fs::path folder = PlayerFolder(home.Path());
        fs::create_directories(folder);
        const bool usersDamaged = c.file == GetUsersFileName();
        const std::string damaged = c.damage(usersDamaged ? users : options);
        std::ofstream(folder / GetUsersFileName(), std::ios::binary)
            << (usersDamaged ? damaged : users);
        std::ofstream(folder / kOptionsFileName, std::ios::binary)
            << (usersDamaged ? options : damaged);

        ASSERT_NO_FATAL_FAILURE(Launch(c.name, {"XDG_DATA_HOME=" + home.Path().string()}));
        // Without its players the game asks for one, under the message.
        const std::string menu = usersDamaged ? "GS_Main GS_NewUser" : "GS_Main";
        ASSERT_NO_FATAL_FAILURE(ExpectToldAndDismiss(menu, "data_damaged"));
        EXPECT_EQ(Bytes(folder / (c.file + ".damaged-1")), damaged);
        if (usersDamaged) {
            ASSERT_TRUE(steps.TypeName("Bea"));
        }
        ASSERT_NO_FATAL_FAILURE(Quit());
        EXPECT_EQ(inputLog.Notices(), std::vector<std::string>{"data_damaged"});
        EXPECT_EQ(CurrentPlayer(folder), usersDamaged ? "Bea" : "Ada");
        EXPECT_EQ(Bytes(folder / (c.file + ".damaged-1")), damaged);
        EXPECT_FALSE(fs::exists(folder / (c.file + ".damaged-2")));
    }
}

// With no folder for the player's files the game runs with saving off: the
// window says so once, with why; two players are made and an option changed
// with no message more; and the data folder is as the build made it, with no file
// written in the read-only home either.
TEST_F(PlayerData, WithoutAPlayerFolderTheGameSavesNothingAndSaysSoOnce) {
    TReadOnlyHome readOnly;
    ASSERT_FALSE(readOnly.Writable()) << readOnly.Path() << " takes new folders";
    const struct {
        const char* name;
        std::vector<std::string> environment;
        std::string why;  // what the program's output says
    } cases[] = {
        {"no-home",
         {"HOME", "XDG_DATA_HOME"},
         "Neither XDG_DATA_HOME nor HOME names a folder for the player's files"},
        {"read-only-home",
         {"HOME=" + readOnly.Path().string(), "XDG_DATA_HOME"},
         "The folder " + readOnly.Path().string() + "/.local cannot be made: "},
    };
    const std::map<std::string, std::string> built = Tree(AppData());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NO_FATAL_FAILURE(Launch(c.name, c.environment));
        ASSERT_NO_FATAL_FAILURE(ExpectToldAndDismiss("GS_Main GS_NewUser", "saving_off"));
        // The player is made, in memory, and so is a second one in Players,
        // which then closes as it does when a player is made.
        ASSERT_TRUE(steps.TypeName("Ada"));
        ASSERT_NO_FATAL_FAILURE(AddBeaAndChangeAnOption());
        ASSERT_NO_FATAL_FAILURE(Quit());
        EXPECT_EQ(inputLog.Notices(), std::vector<std::string>{"saving_off"});
        EXPECT_NE(Bytes(OutputPath()).find("Cannot save " + GetUsersFileName() + ": " + c.why),
                  std::string::npos)
            << Bytes(OutputPath());
        std::vector<std::string> changed;
        const std::map<std::string, std::string> after = Tree(data.Path());
        for (const auto& [name, bytes] : after) {
            const auto it = built.find(name);
            if (it == built.end() || it->second != bytes) changed.push_back(name);
        }
        for (const auto& [name, bytes] : built)
            if (!after.count(name)) changed.push_back(name + " (gone)");
        EXPECT_EQ(changed, std::vector<std::string>{}) << "the data folder was changed";
        EXPECT_TRUE(fs::is_empty(readOnly.Path()));
    }
}

// A first start whose players cannot be saved ("users.dat" a folder, as a
// damaged disk or another program may leave it): the player is made all the
// same and told once that players are not kept; the game plays on with
// saving off (a second player and an option change tell nothing more), and
// nothing is written in place of the folder.
TEST_F(PlayerData, AFirstPlayerThatCannotBeSavedPlaysOnWithSavingOffAndIsToldOnce) {
    TTempDir home{"player-data-home"};
    const fs::path folder = PlayerFolder(home.Path());
    fs::create_directories(folder / GetUsersFileName());
    ASSERT_NO_FATAL_FAILURE(Launch("users-a-folder", {"XDG_DATA_HOME=" + home.Path().string()}));
    ASSERT_TRUE(steps.Settle("GS_Main GS_NewUser"));
    ASSERT_TRUE(steps.TypeName("Ada"));
    ASSERT_NO_FATAL_FAILURE(ExpectToldAndDismiss("GS_Main", "players_not_kept"));
    // The player plays: the main menu greets her and leads on.
    ASSERT_NO_FATAL_FAILURE(AddBeaAndChangeAnOption());
    ASSERT_TRUE(steps.ClickOn("GS_Main", 240, 304, "button_start"));
    ASSERT_TRUE(steps.Settle("GS_Main GS_History"));
    driver.Signal(SIGTERM);
    ASSERT_TRUE(driver.WaitForExit(kTimeout));
    EXPECT_EQ(driver.ExitStatus(), 0);
    EXPECT_EQ(inputLog.Notices(), std::vector<std::string>{"players_not_kept"});
    EXPECT_TRUE(fs::is_directory(folder / GetUsersFileName()));
    EXPECT_TRUE(fs::is_empty(folder / GetUsersFileName()));
}

}  // namespace
