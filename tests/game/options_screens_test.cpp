// The options screens through the game: every show fills the controls from
// the engine's and the game's options (or hides a control whose option is
// not held), every change is written at once, the volume bar plays its test
// sound per step, and the screen closes by button or Escape.
#include <gtest/gtest.h>

#include <string>

#include "game/OptionsScreens.h"
#include "tests/game/ScreenTestSupport.h"
#include "tests/support/Colors.h"
#include "tests/support/WavFile.h"

namespace {

using namespace screentest;

// Builds a CheckBoxControl element at x 10 and the given y, 20 by 20, visible, enabled and
// stopping the mouse, so the options screen can place its three boxes 30 apart from 10 down.
std::string CheckBox(const std::string& name, int y) {
    return R"(<widget type="CheckBoxControl" name=")" + name +
           R"(" visible="yes" enabled="yes" mousestop="yes" anchor_left="10" anchor_top=")" +
           std::to_string(y) + R"(" width="20" height="20"/>)";
}

// A probe with the sound "sound_checksoundvolume" on the resource "Long"; it
// silences the music while it plays, so the engine counts its playings.
std::string SoundBar(const std::string& name, int y) {
    // Replacing the last two characters turns the probe's element into one with a child. This only
    // holds if Probe ends its text with the self-closing "/>", since those two characters are what
    // is cut and the element is then closed by "</widget>".
    std::string text = Probe(name, 10, y, 200, 20);
    text.replace(text.size() - 2, 2,
                 R"(><sounds><sound name="sound_checksoundvolume" resourcename="Long"
                                   mutemusic="yes"/></sounds></widget>)");
    return text;
}

// The wide-screen options screen; the track bars are probes that keep their
// "position" (the real track bar is in a test of its own). The hints option is the game's own when
// hints is given.
std::string OptionsGame(const std::string& type, const std::string& hints,
                        const std::string& extraWidgets = "") {
    // Empty hints yields no params block at all, so the game holds no "ShowHints" option; the
    // hidden-control test depends on that.
    const std::string params =
        hints.empty() ? ""
                      : R"(<params><param name="ShowHints" value=")" + hints + R"("/></params>)";
    // Three screens: GS_Main at the bottom, GS_HighScores for the high-scores button to open, and
    // GS_Options of the requested type. The sound resources load synchronously, so "Long" exists
    // before any volume step plays it. The widgets sit 30 pixels apart in one column, with the two
    // buttons side by side, so ClickAt can find each one by name.
    return GameOf(
        R"(maings="GS_Main")",
        R"(<resourcefiles><resourcefile name="sounds" filename="sounds.xml" loadmode="synch"/>
           </resourcefiles>)" +
            params +
            ScreensOf(PlainScreen("GS_Main", 0, 0, 640, 480, kBlue) +
                      PlainScreen("GS_HighScores", 0, 0, 640, 480, kGrey) +
                      RealScreen(
                          "GS_Options", type,
                          CheckBox("checkbox_screenmode", 10) + CheckBox("checkbox_showhints", 40) +
                              CheckBox("checkbox_widescreen", 70) +
                              SoundBar("trackbar_soundvolume", 100) +
                              Probe("trackbar_musicvolume", 10, 130, 200, 20) +
                              Leaf("button_close", 10, 160, 40, 20, kGrey) +
                              Leaf("button_highscores", 60, 160, 40, 20, kGrey) + extraWidgets)));
}

class OptionsScreens : public ScreenTest {
protected:
    TGameHarness& StartOptions(const std::string& type, const std::string& hints,
                               const std::string& extraWidgets = "") {
        // Samples per second for the test sound; ten seconds of it is 441000 mono 16-bit frames,
        // all of one value.
        constexpr int kRate = 44100;
        // Each call builds a new game from the given screens and two extra files, the wave file
        // and the resource list that names it "Long".
        TGameHarness& game =
            Start(OptionsGame(type, hints, extraWidgets),
                  {{"long.wav", MakeWav16(kRate, 1, std::vector<int16_t>(kRate * 10, 8000))},
                   {"sounds.xml",
                    R"(<resources><content><resource name="Long" type="SoundResource"
                         file="long.wav" maxplaybacks="20"/></content></resources>)"}});
        game.Step(1);
        return game;
    }
    // Reads the checked state that the options screen set on a box of GS_Options.
    Variant State(const std::string& box) {
        return WidgetOf("GS_Options", box)->GetProperty("CheckBoxState");
    }
    // Reads the "position" that the screen gave a bar; probe bars just keep whatever was set.
    Variant Position(const std::string& bar) {
        return WidgetOf("GS_Options", bar)->GetProperty("position");
    }
    bool Visible(const std::string& path) { return WidgetOf("GS_Options", path)->GetVisible(); }
    // Closes GS_Options, steps once, and shows it again, so the show-time filling reads the
    // options afresh. The ASSERTs here leave only this helper on failure, so the caller goes on.
    void Reopen(TGameHarness& game) {
        ASSERT_TRUE(Game().CloseGameScreen(game.Screen("GS_Options"), nullptr));
        game.Step(1);
        ASSERT_TRUE(Game().ShowGameScreen("GS_Options", nullptr));
    }
};

TEST_F(OptionsScreens, EveryShowFillsTheControlsFromTheOptions) {
    // One show of the screen: the four option texts set on the engine, and the box states and bar
    // positions they should produce.
    struct Case {
        const char* fullScreen;
        const char* wideScreen;
        const char* sound;
        const char* music;
        bool fullScreenState;
        bool wideScreenState;
        int32_t soundPosition;
        int32_t musicPosition;
    };
    // Only "yes" itself checks a box; a volume that is no integer is 0.
    const Case cases[] = {{"yes", "no", "55", "30", true, false, 55, 30},
                          {"Yes", "yes", "loud", "7.5", false, true, 0, 0},
                          {"no", "YES", "-3", "12", false, false, -3, 12}};
    // Hints "yes" makes the hints box checked in every case, whatever the engine options are.
    TGameHarness& game = StartOptions("GameScreenOptionsWideScreen", "yes");
    // Shown once before the loop so that the first Reopen has an open screen to close.
    ASSERT_TRUE(Game().ShowGameScreen("GS_Options", nullptr));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fullScreen);
        // The options change while the screen shows, and nothing reads them until Reopen. So each
        // case checks a fresh show, not a live update.
        game.Engine().SetOption("FullScreenMode", Variant(c.fullScreen));
        game.Engine().SetOption("WideScreenMode", Variant(c.wideScreen));
        game.Engine().SetOption("SoundVolume", Variant(c.sound));
        game.Engine().SetOption("MusicVolume", Variant(c.music));
        Reopen(game);
        EXPECT_EQ(State("checkbox_screenmode"), Variant(c.fullScreenState));
        EXPECT_EQ(State("checkbox_widescreen"), Variant(c.wideScreenState));
        EXPECT_EQ(State("checkbox_showhints"), Variant(true));
        // Traced for the third case: "-3" is an integer, so the bar takes -3 as it is, unbounded,
        // while "loud" and "7.5" both give 0.
        EXPECT_EQ(Position("trackbar_soundvolume"), Variant(c.soundPosition));
        EXPECT_EQ(Position("trackbar_musicvolume"), Variant(c.musicPosition));
    }
}

// Both the plain "GameScreenOptions" type and the empty hints are chosen here, so two rules are
// checked at once.
TEST_F(OptionsScreens, AControlWhoseOptionIsNotHeldIsHidden) {
    // The game has no "ShowHints"; the plain screen leaves the wide-screen
    // box alone.
    TGameHarness& game = StartOptions("GameScreenOptions", "");
    // WideScreenMode is "yes", yet the box below stays unchecked, which shows the plain type never
    // fills it.
    game.Engine().SetOption("WideScreenMode", Variant("yes"));
    ASSERT_TRUE(Game().ShowGameScreen("GS_Options", nullptr));
    EXPECT_FALSE(Visible("checkbox_showhints"));
    EXPECT_TRUE(Visible("checkbox_screenmode"));
    EXPECT_TRUE(Visible("trackbar_soundvolume"));
    EXPECT_TRUE(Visible("checkbox_widescreen"));
    EXPECT_EQ(State("checkbox_widescreen"), Variant(false));
}

// Clicks toggle each box, and the new state is written as "yes" or "no" text right away. Hints
// goes from yes to no, and screen mode goes to yes and back to no.
TEST_F(OptionsScreens, EveryChangeIsWrittenAtOnceAndTheSoundBarPlaysItsTestSound) {
    TGameHarness& game = StartOptions("GameScreenOptionsWideScreen", "yes");
    ASSERT_TRUE(Game().ShowGameScreen("GS_Options", nullptr));

    game.ClickAt("checkbox_showhints");
    EXPECT_EQ(Game().GetOption("ShowHints"), Variant("no"));
    game.ClickAt("checkbox_widescreen");
    EXPECT_EQ(game.Engine().GetOption("WideScreenMode"), "yes");
    game.ClickAt("checkbox_screenmode");
    EXPECT_EQ(game.Engine().GetOption("FullScreenMode"), "yes");
    game.ClickAt("checkbox_screenmode");
    EXPECT_EQ(game.Engine().GetOption("FullScreenMode"), "no");

    // Counts the music-muting sounds before any step, so the test sound of each bar report can be
    // counted as a difference.
    const size_t before = game.Engine().Audio()->GetMutingSoundCount();
    for (int32_t position : {40, 45}) {
        WidgetOf("GS_Options", "trackbar_soundvolume")->SetProperty("position", Variant(position));
        // Report code 3 is the one that writes the volume; for each of 40 and 45 it writes the
        // position as decimal text and plays the bar's test sound, so two reports add two.
        Report("GS_Options", "trackbar_soundvolume", 3);
        EXPECT_EQ(game.Engine().GetOption("SoundVolume"), std::to_string(position));
    }
    EXPECT_EQ(game.Engine().Audio()->GetMutingSoundCount(), before + 2);
    WidgetOf("GS_Options", "trackbar_musicvolume")->SetProperty("position", Variant(12));
    // The music bar has no sounds element, so its write adds nothing to the count.
    Report("GS_Options", "trackbar_musicvolume", 3);
    EXPECT_EQ(game.Engine().GetOption("MusicVolume"), "12");
    EXPECT_EQ(game.Engine().Audio()->GetMutingSoundCount(), before + 2);

    // Codes that do not belong to a control write nothing.
    WidgetOf("GS_Options", "trackbar_musicvolume")->SetProperty("position", Variant(99));
    // A report with code 2 on the music bar writes nothing: the 99 set on it is not stored, and
    // MusicVolume stays "12".
    Report("GS_Options", "trackbar_musicvolume", 2);
    Report("GS_Options", "checkbox_showhints", 3);
    EXPECT_EQ(game.Engine().GetOption("MusicVolume"), "12");
    EXPECT_EQ(Game().GetOption("ShowHints"), Variant("no"));
}

// The only widget here is the tabstop bar, so it takes the focus and gets the arrow keys.
TEST_F(OptionsScreens, ARealTrackBarMovedByKeysWritesTheVolume) {
    // The probe bars stand aside (another name); the focused real one moves
    // by its frequency on the arrow keys and reports each step.
    TGameHarness& game = Start(
        GameOf(R"(maings="GS_Main")",
               ScreensOf(PlainScreen("GS_Main", 0, 0, 640, 480, kBlue) +
                         RealScreen("GS_Options", "GameScreenOptions",
                                    R"(<widget type="TrackBarControl" name="trackbar_musicvolume"
                                        visible="yes" enabled="yes" tabstop="yes"
                                        anchor_left="10" anchor_top="10" width="200" height="20"
                                        min="0" max="100" frequency="5"/>)"))));
    game.Step(1);
    // Set before the show, so the bar starts at 30. Each press moves it by the frequency, 5: right
    // gives 35, then two lefts give 30 and 25, and each step is written as text.
    game.Engine().SetOption("MusicVolume", Variant("30"));
    ASSERT_TRUE(Game().ShowGameScreen("GS_Options", nullptr));
    EXPECT_EQ(WidgetOf("GS_Options", "trackbar_musicvolume")->GetProperty("position"), Variant(30));
    game.KeyDown(SDL_SCANCODE_RIGHT, SDLK_RIGHT);
    game.KeyUp(SDL_SCANCODE_RIGHT, SDLK_RIGHT);
    EXPECT_EQ(game.Engine().GetOption("MusicVolume"), "35");
    game.KeyDown(SDL_SCANCODE_LEFT, SDLK_LEFT);
    game.KeyUp(SDL_SCANCODE_LEFT, SDLK_LEFT);
    game.KeyDown(SDL_SCANCODE_LEFT, SDLK_LEFT);
    game.KeyUp(SDL_SCANCODE_LEFT, SDLK_LEFT);
    EXPECT_EQ(game.Engine().GetOption("MusicVolume"), "25");
}

TEST_F(OptionsScreens, ShowingTheRealTrackBarsWritesNothingUntilThePlayerMovesOne) {
    // Both bars real, from 0 to 100 by 5 as the game's are, the sound bar
    // with its test sound; the game holds no volume of its own yet, so any
    // volume it holds afterwards was written.
    const auto bar = [](const char* name, int y, const char* sounds) {
        // Builds a real bar from 0 to 100 by 5; an empty sounds argument leaves the element with
        // no children.
        return std::string(R"(<widget type="TrackBarControl" name=")") + name +
               R"(" visible="yes" enabled="yes" tabstop="yes" anchor_left="10" anchor_top=")" +
               std::to_string(y) + R"(" width="200" height="20" min="0" max="100" frequency="5">)" +
               sounds + "</widget>";
    };
    constexpr int kRate = 44100;
    TGameHarness& game =
        Start(GameOf(R"(maings="GS_Main")",
                     R"(<resourcefiles><resourcefile name="sounds" filename="sounds.xml"
                   loadmode="synch"/></resourcefiles>)" +
                         ScreensOf(PlainScreen("GS_Main", 0, 0, 640, 480, kBlue) +
                                   RealScreen("GS_Options", "GameScreenOptions",
                                              bar("trackbar_soundvolume", 10,
                                                  R"(<sounds><sound name="sound_checksoundvolume"
                                                resourcename="Long" mutemusic="yes"/></sounds>)") +
                                                  bar("trackbar_musicvolume", 40, "")))),
              {{"long.wav", MakeWav16(kRate, 1, std::vector<int16_t>(kRate * 10, 8000))},
               {"sounds.xml", R"(<resources><content><resource name="Long" type="SoundResource"
                          file="long.wav" maxplaybacks="20"/></content></resources>)"}});
    game.Step(1);
    // The count taken after startup; showing the screen must not raise it.
    const size_t sounds = game.Engine().Audio()->GetMutingSoundCount();
    // Each show moves the bars from where the last one left them.
    for (const auto& [sound, music] : {std::pair{"40", "20"}, std::pair{"85", "0"}}) {
        SCOPED_TRACE(sound);
        game.Engine().SetOption("SoundVolume", Variant(sound));
        game.Engine().SetOption("MusicVolume", Variant(music));
        if (game.Top()->GetName() == "GS_Options")
            Reopen(game);
        else
            ASSERT_TRUE(Game().ShowGameScreen("GS_Options", nullptr));
        game.Step(1);
        EXPECT_EQ(Position("trackbar_soundvolume"), Variant(std::stoi(sound)));
        EXPECT_EQ(Position("trackbar_musicvolume"), Variant(std::stoi(music)));
        // The positions changed on show, yet the game still holds no volume and no test sound
        // played. Filling the bars therefore writes nothing.
        EXPECT_TRUE(Game().GetOption("SoundVolume").IsNull());
        EXPECT_TRUE(Game().GetOption("MusicVolume").IsNull());
        EXPECT_EQ(game.Engine().Audio()->GetMutingSoundCount(), sounds);
    }
    // The player's move is written at once, with its test sound.
    game.Step(1);
    // The sound bar is the first tabstop, so it holds the focus; the key below must reach it.
    ASSERT_TRUE(game.Top()->GetWindow()->GetFocus());
    ASSERT_EQ(game.Top()->GetWindow()->GetFocus()->GetName(), "trackbar_soundvolume");
    // One left step from 85 by 5 gives 80. It is written to both the game's and the engine's
    // options, with exactly one test sound.
    game.KeyDown(SDL_SCANCODE_LEFT, SDLK_LEFT);
    game.KeyUp(SDL_SCANCODE_LEFT, SDLK_LEFT);
    EXPECT_EQ(Game().GetOption("SoundVolume"), Variant("80"));
    EXPECT_EQ(game.Engine().GetOption("SoundVolume"), "80");
    EXPECT_EQ(game.Engine().Audio()->GetMutingSoundCount(), sounds + 1);
}

TEST_F(OptionsScreens, TheButtonsCloseOrShowTheHighScoresAndEscapeClosesUnlessTheFocusTakesIt) {
    // Each pass starts a new game with an extra focusable leaf. With usekeys "yes" the leaf takes
    // Escape and the options screen stays; with "no" Escape closes it, leaving only GS_Main.
    for (const char* useKeys : {"no", "yes"}) {
        SCOPED_TRACE(useKeys);
        TGameHarness& game =
            StartOptions("GameScreenOptions", "yes",
                         Leaf("keys", 200, 200, 20, 20, kGrey,
                              std::string("tabstop=\"yes\" usekeys=\"") + useKeys + "\""));
        ASSERT_TRUE(Game().ShowGameScreen("GS_Options", nullptr));
        game.PressKey(SDL_SCANCODE_ESCAPE, SDLK_ESCAPE);
        game.Step(1);
        EXPECT_EQ(game.StackNames(),
                  std::string(useKeys) == "yes" ? "GS_Main GS_Options" : "GS_Main");
    }

    TGameHarness& game = StartOptions("GameScreenOptions", "yes");
    ASSERT_TRUE(Game().ShowGameScreen("GS_Options", nullptr));
    // The high-scores button opens its screen on top of the options screen, which stays below it.
    // Once that screen is closed, the close button removes the options screen.
    game.ClickAt("button_highscores");
    game.Step(1);
    EXPECT_EQ(game.StackNames(), "GS_Main GS_Options GS_HighScores");
    ASSERT_TRUE(Game().CloseGameScreen(game.Screen("GS_HighScores"), nullptr));
    game.Step(1);
    game.ClickAt("button_close");
    game.Step(1);
    EXPECT_EQ(game.StackNames(), "GS_Main");
}

}  // namespace
