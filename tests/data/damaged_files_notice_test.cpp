// Damaged data on the game as built, in the screen harness: each file the
// game could not read is told to the player once, in the game's own message,
// as many files to a message as its label shows whole and the rest in the
// next; messages that fall due together are shown in turn; and a full-screen
// screen whose picture is lost says so instead of showing the screen beneath
// as if it were live. What the input log names is what the label shows.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "core/base/DataDamage.h"
#include "core/lang/MultiLanguages.h"
#include "engine/InputLog.h"
#include "game/Game.h"
#include "game/GameScreen.h"
#include "game/PlayerDataFile.h"
#include "tests/data/BuiltGame.h"
#include "tests/support/BuiltDataCopy.h"
#include "widgets/TextWidget.h"

namespace {

namespace fs = std::filesystem;

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    size_t from = 0;
    for (size_t at; (at = text.find('\n', from)) != std::string::npos; from = at + 1)
        lines.push_back(text.substr(from, at - from));
    lines.push_back(text.substr(from));
    return lines;
}

class DamagedFilesNotice : public ::testing::Test {
protected:
    void SetUp() override {
        SetInputLogSink([this](std::string_view line) { inputLog_.emplace_back(line); });
    }
    void TearDown() override {
        DropBuiltGame(game_);
        SetInputLogSink({});
        GetMultiLanguages()->Strings().Clear();
    }

    // The built game on a copy of its data, damaged first by damage, run to
    // its main menu with a player (the messages that come first are left
    // on top).
    void Start(const std::function<void(const fs::path&)>& damage = {}) {
        game_ = HarnessOnBuiltData(QM_BUILT_DATA_DIR);
        if (damage) damage(game_->Folder().Path());
        ASSERT_FALSE(HasFatalFailure());
        ASSERT_TRUE(
            GetMultiLanguages()->LoadLanguageFile(game_->Folder().File("lang/default.lng")));
        ASSERT_TRUE(StartBuiltDefinition(*game_));
        for (int i = 0; i < 1000 && !Top("GS_NewUser") && !Top(TGame::kDataDamagedScreenName); ++i)
            game_->Step(1, 20);
        game_->Step(2, 20);
    }

    bool Top(const std::string& name) const {
        const Ref<IGameScreenSlave> top = game_->Top();
        return top && top->GetName() == name;
    }
    std::string Text(const std::string& path) const {
        const Ref<IWidget> widget = game_->Find(path);
        return widget ? widget->GetProperty("text_utf8").ToString() : "(no " + path + ")";
    }
    // The files the input log named for the message last shown.
    std::vector<std::string> LoggedFiles() const {
        std::vector<std::string> files;
        for (size_t i = inputLog_.size(); i-- > 0;) {
            if (inputLog_[i].rfind("notice ", 0) != 0) continue;
            for (size_t j = i; j-- > 0 && inputLog_[j].rfind("damaged-file ", 0) == 0;)
                files.insert(files.begin(), inputLog_[j].substr(13));
            break;
        }
        return files;
    }
    // The kinds of the messages shown, in order.
    std::vector<std::string> Notices() const {
        std::vector<std::string> kinds;
        for (const std::string& line : inputLog_)
            if (line.rfind("notice ", 0) == 0) kinds.push_back(line.substr(7));
        return kinds;
    }
    void Ok() {
        game_->ClickAt("button_ok");
        game_->Step(2, 20);
    }

    std::unique_ptr<TGameHarness> game_;
    std::vector<std::string> inputLog_;
};

// A resource list of the built data overwritten by random bytes: the
// player is told, naming the file, and the game goes on to ask for a player.
TEST_F(DamagedFilesNotice, ADamagedFileIsToldByNameAndTheGameGoesOn) {
    Start([](const fs::path& data) {
        ASSERT_EQ(ScrambleFile(data / "data/resources/world.xml"), "");
    });
    ASSERT_TRUE(Top(TGame::kDataDamagedScreenName)) << game_->StackNames();
    EXPECT_EQ(Text("label_reason"), "data/resources/world.xml");
    EXPECT_EQ(LoggedFiles(), std::vector<std::string>{"data/resources/world.xml"});
    EXPECT_EQ(Text("label_message"), Translate("%file_damaged%"));
    Ok();
    EXPECT_EQ(game_->StackNames(), "GS_Main GS_NewUser");
    EXPECT_EQ(Notices(), std::vector<std::string>{"files_damaged"});
}

// A file inside the data's pack is named as the player finds it: its place
// inside the pack, and the pack.
TEST_F(DamagedFilesNotice, AFileInsideThePackIsNamedInsideIt) {
    game_ = HarnessOnBuiltData(QM_BUILT_DATA_DIR);
    const fs::path folder = game_->Folder().Path();
    const std::string definition = ReadFileBytes((folder / "data/ini/Quillmarch.ini").string());
    ASSERT_EQ(ScrambleFile(folder / "data/resources/world.xml"), "");
    ASSERT_EQ(PackDataFolder(QM_SGDTOOL, folder), "");
    ASSERT_TRUE(GetMultiLanguages()->LoadLanguageFile(game_->Folder().File("lang/default.lng")));
    ASSERT_TRUE(game_->Start(definition));
    for (int i = 0; i < 1000 && !Top(TGame::kDataDamagedScreenName); ++i) game_->Step(1, 20);
    ASSERT_TRUE(Top(TGame::kDataDamagedScreenName)) << game_->StackNames();
    EXPECT_EQ(Text("label_reason"), "resources/world.xml inside data.sgd");
}

// Many files at once: each message shows as many as its label holds whole,
// one a line, the input log names exactly those, and the next message the
// rest, until every file was told once.
TEST_F(DamagedFilesNotice, ManyDamagedFilesAreToldEachOnceAsManyAMessageAsFit) {
    Start();
    ASSERT_TRUE(Top("GS_NewUser")) << game_->StackNames();
    std::vector<std::string> reported;
    for (int i = 0; i < 40; ++i) {
        reported.push_back("data/images/level/picture_of_a_damaged_cell_" + std::to_string(i) +
                           ".png");
        ReportDataDamage(reported.back(), "not a PNG file");
    }
    // One reported again, with the other slash, is not told twice.
    ReportDataDamage("data\\images\\level\\picture_of_a_damaged_cell_3.png", "again");
    game_->Step(2, 20);
    std::vector<std::string> told;
    int messages = 0;
    while (Top(TGame::kDataDamagedScreenName) && messages < 40) {
        ++messages;
        const std::vector<std::string> shown = Lines(Text("label_reason"));
        EXPECT_EQ(shown, LoggedFiles());
        auto* label = dynamic_cast<TTextWidget*>(game_->Find("label_reason").get());
        ASSERT_TRUE(label);
        EXPECT_TRUE(label->GetFitsBox()) << Text("label_reason");
        EXPECT_GT(shown.size(), 1u);
        told.insert(told.end(), shown.begin(), shown.end());
        Ok();
    }
    EXPECT_GT(messages, 1);
    EXPECT_EQ(told, reported);
    EXPECT_EQ(game_->StackNames(), "GS_Main GS_NewUser");
}

// A name longer than the label gives way in its folders, with an ellipsis;
// the file's own name stays whole.
TEST_F(DamagedFilesNotice, ANameTooLongForTheLabelIsShortenedInItsFolders) {
    Start();
    std::string folders = "data";
    for (int i = 0; i < 30; ++i) folders += "/a_folder_of_the_data_number_" + std::to_string(i);
    ReportDataDamage(folders + "/the_damaged_picture.png", "not a PNG file");
    game_->Step(2, 20);
    ASSERT_TRUE(Top(TGame::kDataDamagedScreenName)) << game_->StackNames();
    const std::string shown = Text("label_reason");
    EXPECT_NE(shown.find("\xE2\x80\xA6"), std::string::npos) << shown;
    EXPECT_TRUE(shown.ends_with("/the_damaged_picture.png")) << shown;
    EXPECT_TRUE(shown.starts_with("data/a_folder")) << shown;
    EXPECT_EQ(LoggedFiles(), std::vector<std::string>{folders + "/the_damaged_picture.png"});
}

// Messages that fall due together wait for each other: a failed save, two
// damaged player files set aside and a damaged file of the data are each
// shown, in the order they fell due, and each kept copy's path whole.
TEST_F(DamagedFilesNotice, MessagesDueTogetherAreShownInTurn) {
    Start();
    ASSERT_TRUE(Top("GS_NewUser")) << game_->StackNames();
    const std::string folder = game_->UserDir();
    std::ofstream(folder + "users.dat") << "damaged";
    std::ofstream(folder + "options.dat") << "damaged too";
    ReportPlayerFileNotSaved("records.dat", "The disk is full.");
    ASSERT_TRUE(SetAsideDamagedPlayerFile(folder + "users.dat", "it does not parse"));
    ReportDataDamage("data/music/menu.ogg", "truncated Ogg stream");
    ASSERT_TRUE(SetAsideDamagedPlayerFile(folder + "options.dat", "it does not parse"));
    game_->Step(2, 20);
    const struct {
        const char* screen;
        const char* kind;
        std::string reason;
    } expected[] = {
        {TGame::kSaveFailedScreenName, "save_failed", "The disk is full."},
        {TGame::kSaveFailedScreenName, "data_damaged",
         Translate("%data_damaged_kept%") + "\n" + folder + "users.dat.damaged-1"},
        {TGame::kDataDamagedScreenName, "files_damaged", "data/music/menu.ogg"},
        {TGame::kSaveFailedScreenName, "data_damaged",
         Translate("%data_damaged_kept%") + "\n" + folder + "options.dat.damaged-1"},
    };
    for (const auto& e : expected) {
        SCOPED_TRACE(e.kind);
        ASSERT_TRUE(Top(e.screen)) << game_->StackNames();
        EXPECT_EQ(Notices().back(), e.kind);
        EXPECT_EQ(Text("label_reason"), e.reason);
        Ok();
    }
    EXPECT_EQ(game_->StackNames(), "GS_Main GS_NewUser");
}

// With its full-screen picture lost (its list unread) a screen is not shown
// over the menu, whose buttons would look live beneath it: the player is
// told, stays on the menu, and the menu answers. A picture that is there but
// damaged (a JPEG cut short) still covers the menu, in black, and the screen
// is shown, the file told.
TEST_F(DamagedFilesNotice, AScreenWithoutItsPictureSaysSoAndTheMenuGoesOn) {
    Start([](const fs::path& data) {
        ASSERT_EQ(ScrambleFile(data / "data/resources/world.xml"), "");
    });
    Ok();
    ASSERT_TRUE(ReachMainMenuWithPlayer(*game_, "Ada"));
    for (const char* button : {"button_trophies", "button_start"}) {
        SCOPED_TRACE(button);
        game_->ClickAt(button);
        game_->Step(2, 20);
        EXPECT_EQ(game_->StackNames(), std::string("GS_Main ") + kScreenNotShownName);
        EXPECT_EQ(Notices().back(), "screen_not_shown");
        Ok();
        EXPECT_EQ(game_->StackNames(), "GS_Main");
    }
    game_->ClickAt("button_options");
    game_->Step(2, 20);
    EXPECT_EQ(game_->StackNames(), "GS_Main GS_Options");
}

TEST_F(DamagedFilesNotice, AScreenWhosePictureIsACutJpegIsShownInBlackAndTheFileTold) {
    Start([](const fs::path& data) {
        ASSERT_EQ(CutFileToHalf(data / "data/images/world/cabinet_background.jpg"), "");
    });
    ASSERT_TRUE(ReachMainMenuWithPlayer(*game_, "Ada"));
    game_->ClickAt("button_trophies");
    game_->Step(3, 20);
    ASSERT_TRUE(Top(TGame::kDataDamagedScreenName)) << game_->StackNames();
    EXPECT_EQ(game_->StackNames(),
              std::string("GS_Main GS_Trophy ") + TGame::kDataDamagedScreenName);
    EXPECT_EQ(LoggedFiles(), std::vector<std::string>{"data/images/world/cabinet_background.jpg"});
    Ok();
    EXPECT_EQ(game_->StackNames(), "GS_Main GS_Trophy");
}

// A big mosaic whose picture is damaged (its JPEG cut in half) or whose
// list was not read cannot be put together: it says so, the damaged file is
// told, and its OK leads back to the screen it was opened over, with the
// mosaic not completed.
TEST_F(DamagedFilesNotice, AMosaicWithoutItsPictureSaysSoAndLeadsBack) {
    const struct {
        const char* name;
        const char* file;
        bool scramble;
        const char* told;  // at the mosaic; empty: at the start already
        std::vector<std::string> notices;
    } cases[] = {
        {"picture cut",
         "data/images/minigames/mosaic_japan.jpg",
         false,
         "data/images/minigames/mosaic_japan.jpg",
         {"screen_not_shown", "files_damaged"}},
        {"list unread",
         "data/resources/minigames.xml",
         true,
         "",
         {"files_damaged", "screen_not_shown"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        DropBuiltGame(game_);
        inputLog_.clear();
        Start([&](const fs::path& data) {
            if (c.scramble) {
                ASSERT_EQ(ScrambleFile(data / c.file), "");
            } else {
                ASSERT_EQ(CutFileToHalf(data / c.file), "");
            }
        });
        ASSERT_TRUE(ClickThroughTo(*game_, "GS_NewUser"));
        ASSERT_TRUE(ReachMainMenuWithPlayer(*game_, "Ada"));
        const Ref<IParamCollection> params =
            Query<IParamCollection>(CreateAbstractObject(ClassOf<TParamCollection>()));
        params->SetValue("active_map_part", Variant("japan"));
        game_->Game()->ShowGameScreen("GS_GameBigMosaic", params);
        game_->Step(2, 20);
        if (*c.told) {
            ASSERT_TRUE(Top(TGame::kDataDamagedScreenName)) << game_->StackNames();
            EXPECT_EQ(LoggedFiles(), std::vector<std::string>{c.told});
            Ok();
        }
        EXPECT_EQ(game_->StackNames(),
                  std::string("GS_Main GS_GameBigMosaic ") + kScreenNotShownName);
        EXPECT_EQ(Notices(), c.notices);
        Ok();
        game_->Step(20, 20);
        EXPECT_EQ(game_->StackNames(), "GS_Main");
        EXPECT_FALSE(game_->Game()->GetLastResults()) << "the mosaic closed with a result";
    }
}

}  // namespace
