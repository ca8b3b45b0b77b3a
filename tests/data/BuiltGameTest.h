// A test on the game as built, started at its main menu with a new player;
// the texts are read from the data folder, as the program reads them.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "core/lang/MultiLanguages.h"
#include "game/GlobalOptions.h"
#include "game/UserProfiles.h"
#include "tests/data/BuiltGame.h"
#include "tests/support/GameHarness.h"

class TBuiltGameTest : public ::testing::Test {
protected:
    explicit TBuiltGameTest(std::string player) : player_(std::move(player)) {}

    void SetUp() override {
        game_ = HarnessOnBuiltData(QM_BUILT_DATA_DIR);
        savedLanguageFile_ = DefaultLanguageFile;
        DefaultLanguageFile = game_->Folder().File("lang/default.lng");
        ASSERT_TRUE(LoadLanguage(""));
        ASSERT_TRUE(StartBuiltDefinition(*game_));
        ASSERT_TRUE(ReachMainMenuWithPlayer(*game_, player_));
    }
    void TearDown() override {
        EndBuiltGame(game_);
        DefaultLanguageFile = savedLanguageFile_;
        LoadLanguage("");
    }

    bool OnTop(const std::string& name) const {
        const Ref<IGameScreenSlave> top = game_->Top();
        return top && top->GetName() == name;
    }
    // Frames of 20 ms until ready() holds, at most `frames` of them.
    template <class F>
    bool RunUntil(F ready, int frames = 1000) {
        for (int i = 0; i < frames && !ready(); ++i) game_->Step(1, 20);
        return ready();
    }
    // The program ended (its Done saves what it saves at the end) and started
    // again on the player files it left, as a player starts it next time: at
    // the main menu with the same player.
    void StartAgain() {
        game_->Finish();
        // A new process reads the options store afresh.
        DoneGlobalOptions();
        InitGlobalOptions();
        ClearStorageCache();
        ASSERT_TRUE(StartBuiltDefinition(*game_));
        ASSERT_TRUE(RunUntil([&] { return game_->StackNames() == "GS_Main"; }))
            << game_->StackNames();
        const Ref<IUserProfile> current = game_->Game()->GetUserProfiles()->GetCurrent();
        ASSERT_TRUE(current);
        ASSERT_EQ(current->GetName(), player_);
    }
    Ref<IParamCollection> Profile() const {
        return game_->Game()->GetUserProfiles()->GetCurrent()->GetParams();
    }
    void Set(const std::string& key, const std::string& value) {
        Profile()->SetValue(key, Variant(value));
    }
    // A surface of the game's engine to draw a widget on alone; a transparent
    // one keeps what is drawn on it transparent where nothing is.
    Ref<ISurface> NewSurface(int32_t width, int32_t height, bool transparent = false) const {
        const Ref<ISurface> surface = game_->Engine().CreateSurface();
        surface->SetSize(width, height);
        surface->SetTransparent(transparent);
        return surface;
    }

    std::unique_ptr<TGameHarness> game_;

private:
    std::string player_;
    std::string savedLanguageFile_;
};
