// The game object through the screen harness: Init and Done in order, the
// start-up chain, quitting, the screen stack, drawing and input routing.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "core/storage/XMLStorage.h"
#include "engine/resources/DecodeAhead.h"
#include "game/GameConfig.h"
#include "game/GameScreen.h"
#include "game/GlobalOptions.h"
#include "tests/engine/resources/ImageFixtures.h"
#include "tests/game/GameShellTestSupport.h"
#include "tests/game/PlayerDataTestSupport.h"
#include "tests/support/Colors.h"

namespace {

using namespace gametest;

// ---------------------------------------------------------------------------
// Init, start-up, quitting, Done

TEST_F(GameShellTest, InitRunsItsStepsInOrder) {
    // Make builds the harness without starting the game, so the profile file and the resource
    // lists written below are already in place when Start reads the definition.
    TGameHarness& game = Make();
    // The profile file names one profile, "ann". The probe's "profiles=1" therefore shows that the
    // profiles are read before any screen is attached.
    std::ofstream(game.UserDir() + "users.dat")
        << R"(<userprofiles current_user_profile_name="ann"><userprofile name="ann"/></userprofiles>)"
        << "\n";
    // early.xml is listed with loadmode="synch" and is loaded during Init. late.xml has no load
    // mode, so it is not loaded here, and "load r_late" is missing from the journal below.
    game.Folder().Write("early.xml", ResourceList("r_early"));
    game.Folder().Write("late.xml", ResourceList("r_late"));
    // The probe's text is appended to each "attach" journal line. It shows what a screen can see
    // through its owner at that moment: the profile count, and the engine's ShowFPS taken from the
    // definition's params.
    AttachProbe() = [](IGameScreenOwner* owner) {
        return "profiles=" + std::to_string(owner->GetUserProfiles()->GetCount()) +
               " ShowFPS=" + owner->GetEngine()->GetOption("ShowFPS");
    };
    // The definition carries custom settings, one cursor, two resource files, a param and two
    // screens. GS_Logo is named as the splash-logo screen.
    game.Start(GameOf(R"(splashlogosgs="GS_Logo")",
                      R"(<custom_settings option="ShowHints" value="no"/>
                         <cursors>
                           <cursor name="arrow" hotspotx="1" hotspoty="2">
                             <widget type="qm_game_leaf" name="arrow_widget" width="4" height="4"/>
                           </cursor>
                         </cursors>
                         <resourcefiles>
                           <resourcefile name="early" filename="early.xml" loadmode="synch"/>
                           <resourcefile name="late" filename="late.xml"/>
                         </resourcefiles>
                         <params><param name="ShowFPS" value="yes"/></params>)" +
                          ScreensOf(PlainScreen("GS_Logo", 0, 0, 640, 480, kRed) +
                                    PlainScreen("GS_Other", 0, 0, 640, 480, kGreen))));
    ASSERT_TRUE(game.Game());

    // Init keeps this order: cursors, synchronous resources, attaching every screen, then showing
    // the logo. The cursor is set again before AfterShow, and custom settings are applied last.
    EXPECT_EQ(Journal(), (std::vector<std::string>{
                             "cursor arrow",
                             "load r_early",
                             "attach GS_Logo profiles=1 ShowFPS=yes",
                             "attach GS_Other profiles=1 ShowFPS=yes",
                             "show GS_Logo -",
                             "cursor arrow",
                             "aftershow GS_Logo",
                             "custom settings",
                         }));
    // The cursor's widget is owned by the game object itself, not by a screen.
    const Ref<IWidget> arrow = Game().GetCursors()->Find(Variant("arrow"))->GetWidget();
    EXPECT_EQ(arrow->GetOwner(), static_cast<IWidgetOwner*>(&Game()));
    // With a cursor of its own defined, the engine's cursor is reported hidden.
    EXPECT_FALSE(game.Engine().IsCursorVisible());
    // ShowHints comes only from custom_settings, which are applied last in Init, so the game
    // reports "no".
    EXPECT_EQ(Game().GetOption("ShowHints"), Variant("no"));
    // After Init both the logo phase and the start-up are still pending; only later updates end
    // them.
    EXPECT_TRUE(Game().IsLogoPhase());
    EXPECT_TRUE(Game().IsStarting());
}

TEST_F(GameShellTest, StartUpShowsTheSplashLoadsTheRestAndHandsOverToTheMainScreen) {
    // Logo, splash and main screens are all named. The one asynchronous list, late.xml, is loaded
    // only once the start-up runs.
    TGameHarness& game =
        Start(GameOf(R"(splashlogosgs="GS_Logo" splashgs="GS_Splash" maings="GS_Main")",
                     R"(<resourcefiles><resourcefile name="late" filename="late.xml"/>
                        </resourcefiles>)" +
                         ScreensOf(PlainScreen("GS_Logo", 0, 0, 640, 480, kRed) +
                                   PlainScreen("GS_Splash", 0, 0, 640, 480, kGreen) +
                                   PlainScreen("GS_Main", 0, 0, 640, 480, kBlue))),
              {{"late.xml", ResourceList("r_late")}});
    ASSERT_TRUE(game.Game());
    // Right after Start, only the logo screen is on the stack.
    EXPECT_EQ(game.StackNames(), "GS_Logo");

    // The logo screen plays for as long as it likes; nothing else starts.
    game.Step(3);
    EXPECT_EQ(game.StackNames(), "GS_Logo");
    EXPECT_FALSE(JournalHas("load r_late"));

    // It closes itself; the phase ends on the next update, the start-up runs
    // on the one after.
    ASSERT_TRUE(Game().CloseGameScreen(game.Screen("GS_Logo"), nullptr));
    game.Step(1);
    // One update after the close, the start-up is still pending and the splash has not been shown.
    EXPECT_TRUE(Game().IsStarting());
    EXPECT_FALSE(JournalHas("show GS_Splash -"));

    // The journal is cleared so that the order checked below covers only the start-up update.
    Journal().clear();
    // Each resource load notes the stack at that moment. "stack GS_Splash" proves the splash is on
    // the stack while late.xml loads.
    OnResourceLoad() = [this](const std::string&) { Note("stack " + harness->StackNames()); };
    game.Step(1);
    // The splash is shown, the list is loaded and the splash is hidden, all within one update. The
    // stack still holds GS_Splash afterwards, with LoadComplete set among its show parameters.
    EXPECT_TRUE(JournalHasInOrder(
        {"show GS_Splash -", "load r_late", "stack GS_Splash", "hide GS_Splash"}));
    EXPECT_EQ(game.StackNames(), "GS_Splash");
    const Ref<IParamCollection> shown = Screen("GS_Splash")->GetShowParams();
    ASSERT_TRUE(shown);
    EXPECT_TRUE(shown->GetValue("LoadComplete", Variant()).ToBool());
    EXPECT_FALSE(Game().IsStarting());

    // The splash screen says it is done.
    Game().SplashFinished();
    // SplashFinished replaces the splash with the main screen, leaving it alone on the stack.
    EXPECT_EQ(game.StackNames(), "GS_Main");
}

TEST_F(GameShellTest, WithoutLogoOrSplashScreenTheFirstUpdateShowsTheMainScreen) {
    // An empty logo name and an unknown one both mean there is no logo phase. The splash name
    // GS_Gone matches no screen either.
    for (const char* logo : {"", "GS_NoSuchScreen"}) {
        SCOPED_TRACE(logo);
        TGameHarness& game = Start(GameOf(
            std::string("splashlogosgs=\"") + logo + "\" splashgs=\"GS_Gone\" maings=\"GS_Main\"",
            ScreensOf(PlainScreen("GS_Main", 0, 0, 64, 48, kBlue))));
        EXPECT_FALSE(Game().IsLogoPhase());
        // Before the first update nothing is shown; that update runs the start-up and goes
        // straight to the main screen.
        EXPECT_EQ(game.StackNames(), "");
        game.Step(1);
        EXPECT_EQ(game.StackNames(), "GS_Main");
        EXPECT_FALSE(Game().IsStarting());
    }
}

TEST_F(GameShellTest, TheCloseBoxEndsTheStartUpAtOnceAndIsAskedAfterIt) {
    const std::string definition =
        GameOf(R"(closequerygs="GS_Quit" maings="GS_Main")",
               ScreensOf(PlainScreen("GS_Main", 0, 0, 640, 480, kBlue) +
                         PlainScreen("GS_Quit", 100, 100, 200, 100, kGreen)));
    // Before the first update the start-up has not run: nothing is in play,
    // and the game ends without the close-query screen or the main screen.
    TGameHarness& starting = Start(definition);
    // Deliver handles the pending event without an update. The start-up has not run, so the close
    // ends the game at once.
    starting.Platform().InjectWindowEvent(SDL_WINDOWEVENT_CLOSE);
    starting.Deliver();
    EXPECT_TRUE(starting.Platform().QuitRequested());
    EXPECT_EQ(starting.StackNames(), "");

    // A fresh harness, run one update so the start-up has shown the main screen before the close
    // box is used.
    TGameHarness& game = Start(definition);
    game.Step(1);
    EXPECT_EQ(game.StackNames(), "GS_Main");
    game.Platform().InjectWindowEvent(SDL_WINDOWEVENT_CLOSE);
    // Once the game is running, the close box opens the close-query screen on top instead of
    // quitting.
    game.Step(1);
    EXPECT_FALSE(game.Platform().QuitRequested());
    EXPECT_EQ(game.StackNames(), "GS_Main GS_Quit");

    // A second close while the query screen is open asks no further and quits.
    game.Platform().InjectWindowEvent(SDL_WINDOWEVENT_CLOSE);
    game.Deliver();
    EXPECT_TRUE(game.Platform().QuitRequested());
}

// The close box while the splash's resources load: the load stops at its
// next resource, the lists after it are not read, and the main screen is
// never shown.
TEST_F(GameShellTest, TheCloseBoxDuringTheLoadStopsItAndShowsNoMainScreen) {
    // late.xml holds two resources and later.xml one. The stop must come between r_a and r_b and
    // keep later.xml from being read.
    TGameHarness& game =
        Start(GameOf(R"(splashgs="GS_Splash" maings="GS_Main" closequerygs="GS_Quit")",
                     R"(<resourcefiles><resourcefile name="late" filename="late.xml"/>
                        <resourcefile name="later" filename="later.xml"/></resourcefiles>)" +
                         ScreensOf(PlainScreen("GS_Splash", 0, 0, 640, 480, kGreen) +
                                   PlainScreen("GS_Main", 0, 0, 640, 480, kBlue) +
                                   PlainScreen("GS_Quit", 100, 100, 200, 100, kRed))),
              {{"late.xml", R"(<resources><content>
                                 <resource name="r_a" type="QmTestResource" file="none"/>
                                 <resource name="r_b" type="QmTestResource" file="none"/>
                               </content></resources>)"},
               {"later.xml", ResourceList("r_c")}});
    // The hook injects the close event while r_a loads. The load checks for it before the next
    // resource, so r_b and r_c never load.
    OnResourceLoad() = [&game](const std::string& name) {
        if (name == "r_a") game.Platform().InjectWindowEvent(SDL_WINDOWEVENT_CLOSE);
    };
    game.Step(1);
    EXPECT_TRUE(game.Platform().QuitRequested());
    EXPECT_TRUE(JournalHas("load r_a"));
    EXPECT_FALSE(JournalHas("load r_b"));
    EXPECT_FALSE(JournalHas("load r_c"));
    // Neither the main screen nor the close-query screen reaches the stack; the stack text is
    // printed if one does.
    EXPECT_EQ(game.StackNames().find("GS_Main"), std::string::npos) << game.StackNames();
    EXPECT_EQ(game.StackNames().find("GS_Quit"), std::string::npos) << game.StackNames();
    // The stopped load still ends the start-up.
    EXPECT_FALSE(Game().IsStarting());
}

TEST_F(GameShellTest, AQuitFromOutsideTheWindowEndsAtOnceWithoutAQuery) {
    // A signal or the session's end: nobody is there to answer a query,
    // neither during the start-up nor later.
    for (const int steps : {0, 1}) {
        TGameHarness& game =
            Start(GameOf(R"(closequerygs="GS_Quit" maings="GS_Main")",
                         ScreensOf(PlainScreen("GS_Main", 0, 0, 640, 480, kBlue) +
                                   PlainScreen("GS_Quit", 100, 100, 200, 100, kGreen))));
        game.Step(steps);
        // InjectQuit is a quit that comes from outside the window, unlike the window's close event
        // used above.
        game.Platform().InjectQuit();
        game.Deliver();
        EXPECT_TRUE(game.Platform().QuitRequested()) << steps;
        EXPECT_EQ(game.StackNames().find("GS_Quit"), std::string::npos) << steps;
    }
}

TEST_F(GameShellTest, QuitIsAllowedAtOnceWithoutACloseQueryScreen) {
    // An empty close-query name and an unknown one both leave no screen to ask, so QueryQuit
    // answers true.
    for (const char* query : {"", "GS_NoSuchScreen"}) {
        TGameHarness& game = Start(GameOf(std::string("closequerygs=\"") + query + "\"",
                                          ScreensOf(PlainScreen("GS_Main", 0, 0, 64, 48, kBlue))));
        game.Step(1);
        EXPECT_TRUE(Game().QueryQuit()) << query;
    }
}

TEST_F(GameShellTest, DoneEmptiesTheStackWritesTheProfilesThenRemovesTheGroupsLastToFirst) {
    // Two synchronous lists and one asynchronous list, so Done has three resource groups to remove
    // in reverse order.
    TGameHarness& game = Start(GameOf(R"(maings="A")",
                                      R"(<resourcefiles>
                          <resourcefile name="first" filename="first.xml" loadmode="synch"/>
                          <resourcefile name="second" filename="second.xml" loadmode="synch"/>
                          <resourcefile name="third" filename="third.xml" loadmode="asynch"/>
                        </resourcefiles>)" +
                                          ScreensOf(PlainScreen("A", 0, 0, 640, 480, kRed) +
                                                    PlainScreen("B", 0, 0, 100, 100, kGreen))),
                               {{"first.xml", ResourceList("r_first")},
                                {"second.xml", ResourceList("r_second")},
                                {"third.xml", ResourceList("r_third")}});
    // The first update shows A; B is then shown on top, so two screens are open when Done runs.
    game.Step(1);
    ASSERT_TRUE(Game().ShowGameScreen("B", nullptr));
    game.Step(1);
    // Adding "zoe" changes the profiles, so Done has something to write; the file contents are
    // checked below.
    Game().GetUserProfiles()->FindOrAdd("zoe");
    const std::string users = game.UserDir() + "users.dat";
    // Each unload notes whether users.dat exists yet. The journal therefore shows the profiles
    // were written before the synchronous groups were unloaded.
    OnResourceUnload() = [&users](const std::string&) {
        Note(std::filesystem::exists(users) ? "profiles written" : "profiles not written");
    };
    // A reference to the game is kept so that it can still be inspected once Finish has released
    // the engine's hold.
    const Ref<IGame> kept = game.Engine().GetGame();
    Journal().clear();

    // Finish runs Done. Screens leave top first and are detached without being hidden, and the
    // game ends with an empty stack and no engine.
    game.Finish();

    EXPECT_EQ(dynamic_cast<TGame&>(*kept).GetStack()->GetCount(), 0);
    EXPECT_TRUE(JournalHasInOrder({"detach B", "detach A", "unload r_third", "profiles written",
                                   "unload r_second", "unload r_first"}));
    EXPECT_FALSE(JournalHas("hide A"));
    EXPECT_FALSE(JournalHas("hide B"));
    EXPECT_NE(ReadFileBytes(users).find("zoe"), std::string::npos);
    EXPECT_FALSE(dynamic_cast<TGame&>(*kept).GetEngine());
}

TEST_F(GameShellTest, TheProgramsGameTypeIsTheGameObjectAndItsScreensStandOnEffectWindows) {
    // The factory maps the names "Game", "ResourceFile" and "GameScreen" to the game, resource
    // file and screen classes.
    EXPECT_TRUE(dynamic_cast<TGame*>(CreateNamedObject("Game", "g").get()));
    EXPECT_TRUE(dynamic_cast<TResourceFile*>(CreateNamedObject("ResourceFile", "r").get()));
    const Ref<INamedObject> object = CreateNamedObject("GameScreen", "s");
    auto* screen = dynamic_cast<TGameScreen*>(object.get());
    ASSERT_TRUE(screen);
    const Ref<IWidget> window = screen->GetWindowWidget();
    ASSERT_TRUE(window);
    // A newly made screen's window widget starts with applyingeffect set to false.
    EXPECT_EQ(window->GetProperty("applyingeffect"), Variant(false));
}

TEST(GameStorage, TheDefinitionSavesBackInItsOrderWithOnlyTheScreenNamesGiven) {
    const char* definition = R"(
      <game name="Quillmarch" type="Game" maings="GS_Main" splashlogosgs="GS_Logo">
        <gamescreens><gamescreen name="GS_Main" type="QmTestGameScreen"/></gamescreens>
        <params><param name="ShowHints" value="yes"/></params>
        <resourcefiles><resourcefile name="base" filename="base.xml" loadmode="synch"/>
        </resourcefiles>
        <cursors><cursor name="arrow" hotspotx="2"/></cursors>
        <custom_settings option="ShowHints" value="no"/>
      </game>)";
    // The definition lists its children in an order different from the one saving uses; the check
    // at the end depends on that.
    const Ref<TGame> game = CreateObject<TGame>();
    game->Load(LoadStorageFromXML(definition));
    EXPECT_EQ(game->GetSplashLogosScreenName(), "GS_Logo");
    // No splashgs attribute is given, so the splash name is empty and is left out when the game is
    // saved.
    EXPECT_EQ(game->GetSplashScreenName(), "");
    EXPECT_EQ(game->GetMainScreenName(), "GS_Main");
    EXPECT_TRUE(game->GetCustomSettings());
    EXPECT_TRUE(game->GetCursors()->Find(Variant("arrow")));
    EXPECT_EQ(game->GetResourceFiles()->GetCount(), 1);
    EXPECT_EQ(game->GetOption("ShowHints"), Variant("yes"));
    // Screen lookup ignores case: "gs_main" finds GS_Main.
    EXPECT_TRUE(game->GetGameScreens()->GetItem(Variant("gs_main")));

    const Ref<IHierStorageRoot> document = CreateStorage("game");
    ASSERT_TRUE(document->SaveObject(Query<IPersistObject>(game)));
    std::string xml;
    ASSERT_TRUE(document->SaveToXML(xml));
    const std::string tree = playerdata::TreeOf(xml);
    // Everything before the first '(' is the root element with its attributes. Only the screen
    // names that were given appear, in this fixed order.
    EXPECT_EQ(tree.substr(0, tree.find('(')),
              "game[name=Quillmarch,type=Game,splashlogosgs=GS_Logo,maings=GS_Main]");
    // The children in their saving order, whatever the document's.
    const Ref<IHierStorage> root = LoadStorageFromXML(xml);
    // Each child element is saved exactly once, whatever order the source document used.
    for (const char* name :
         {"custom_settings", "cursors", "resourcefiles", "params", "gamescreens"}) {
        EXPECT_EQ(root->GetChildCount(name), 1) << name;
    }
    // The children follow the save order: custom_settings, cursors, resourcefiles, params,
    // gamescreens.
    EXPECT_LT(tree.find("custom_settings"), tree.find("cursors("));
    EXPECT_LT(tree.find("cursors("), tree.find("resourcefiles("));
    EXPECT_LT(tree.find("resourcefiles("), tree.find("params("));
    EXPECT_LT(tree.find("params("), tree.find("gamescreens("));
}

TEST(GameStorage, WithoutCursorAndSettingsClassesThoseElementsAreSkippedWithALogLine) {
    const TAbstractClass cursors = GetCursorCollectionClass();
    const TAbstractClass settings = GetCustomSettingsClass();
    // Without these two classes registered, Load cannot create those objects and must skip their
    // elements.
    SetCursorCollectionClass(nullptr);
    SetCustomSettingsClass(nullptr);
    // The capture collects the log lines written while it exists, so the skipped elements can be
    // checked.
    TLogCapture log;
    const Ref<TGame> game = CreateObject<TGame>();
    game->Load(LoadStorageFromXML(R"(
      <game name="g" type="Game">
        <custom_settings/><cursors><cursor name="arrow"/></cursors>
        <gamescreens><gamescreen name="A" type="QmTestGameScreen"/></gamescreens>
      </game>)"));
    // The classes are restored before any expectation runs, so a failure leaves the global
    // registration as it was.
    SetCursorCollectionClass(cursors);
    SetCustomSettingsClass(settings);
    EXPECT_FALSE(game->GetCursors());
    EXPECT_FALSE(game->GetCustomSettings());
    // The screens still load even though the elements before them were skipped.
    EXPECT_TRUE(game->GetGameScreens()->GetItem(Variant("A")));
    EXPECT_TRUE(log.Has({"GAME", "cursors are skipped"}));
    EXPECT_TRUE(log.Has({"GAME", "custom settings are skipped"}));
}

// ---------------------------------------------------------------------------
// The stack

TEST_F(GameShellTest, ShowAndCloseFollowTheStackRules) {
    Start(GameOf("", ScreensOf(PlainScreen("A", 0, 0, 640, 480, kRed) +
                               PlainScreen("B", 0, 0, 320, 240, kGreen) +
                               PlainScreen("C", 10, 10, 20, 20, kBlue))));
    // Each case runs one show or close, then gives its expected answer, the stack afterwards and
    // one journal line.
    struct TCase {
        const char* op;
        const char* name;
        bool answer;
        const char* stack;
        const char* line;  // a line the step writes ("" for none)
    };
    const TCase cases[] = {
        {"show", "A", true, "A", "show A -"},
        {"show", "A", false, "A", ""},  // open already
        {"show", "a", false, "A", ""},  // the same name
        {"show", "GS_None", false, "A", ""},
        {"show", "", false, "A", ""},
        {"show", "B", true, "A B", "deactivate A"},
        {"close", "A", false, "A B", ""},  // not the top
        {"show", "C", true, "A B C", "deactivate B"},
        {"close", "C", true, "A B", "activate B"},
        {"close", "B", true, "A", "activate A"},
        {"close", "A", true, "", "hide A"},
        {"close", "A", false, "", ""},
    };
    // The steps share one game, so each case starts from the stack the previous case left.
    for (const TCase& c : cases) {
        SCOPED_TRACE(std::string(c.op) + " " + c.name);
        Journal().clear();
        // Close takes the screen object rather than its name; the harness looks the object up by
        // name.
        const bool answer = std::string(c.op) == "show"
                                ? Game().ShowGameScreen(c.name, nullptr)
                                : Game().CloseGameScreen(harness->Screen(c.name), nullptr);
        EXPECT_EQ(answer, c.answer);
        EXPECT_EQ(harness->StackNames(), c.stack);
        // An empty line string means there is no journal line to look for.
        if (*c.line) {
            EXPECT_TRUE(JournalHas(c.line));
        }
        // A refused show or close writes nothing to the journal.
        if (!c.answer) {
            EXPECT_TRUE(Journal().empty());
        }
    }
    // Closing a null screen is refused.
    EXPECT_FALSE(Game().CloseGameScreen(nullptr, nullptr));
}

TEST_F(GameShellTest, AHideEffectKeepsTheScreenOnTopAndDrawnUntilItEnds) {
    // B has a 50 ms effect, used both when it is shown and when it is hidden.
    TGameHarness& game = Start(GameOf("", ScreensOf(PlainScreen("A", 0, 0, 640, 480, kRed) +
                                                    PlainScreen("B", 100, 100, 50, 50, kGreen,
                                                                /*effectMs=*/50))));
    ASSERT_TRUE(Game().ShowGameScreen("A", nullptr));
    ASSERT_TRUE(Game().ShowGameScreen("B", nullptr));
    // The show effect runs first: AfterShow waits for it.
    game.Step(4);
    EXPECT_FALSE(JournalHas("aftershow B"));
    game.Step(1);
    EXPECT_TRUE(JournalHas("aftershow B"));
    EXPECT_EQ(game.Pixel(120, 120), kGreen);

    Journal().clear();
    // The close with results starts B's hide effect. B stays on the stack until the effect ends.
    ASSERT_TRUE(Game().CloseGameScreen(game.Screen("B"), Results("Button", "button_ok")));
    EXPECT_EQ(game.StackNames(), "A B");
    // B's update count is noted so the next steps can show B is still updated as the top screen.
    const int updates = Screen("B")->updates;
    game.Step(4);
    EXPECT_EQ(game.StackNames(), "A B");
    EXPECT_EQ(Screen("B")->updates, updates + 4);  // still the top, still updated
    EXPECT_EQ(game.Pixel(120, 120), kGreen);
    EXPECT_FALSE(JournalHas("closed A B Button=button_ok"));

    // The fifth update ends the effect. B leaves, A is activated and then told of the close with
    // B's results, and B's area is redrawn from A.
    game.Step(1);
    EXPECT_EQ(game.StackNames(), "A");
    EXPECT_TRUE(JournalHasInOrder({"activate A", "closed A B Button=button_ok"}));
    EXPECT_EQ(game.Pixel(120, 120), kRed);  // its area drawn again, from below
    // The results of the last close stay available from the game afterwards.
    EXPECT_EQ(Game().GetLastResults()->GetValue("Button", Variant()), Variant("button_ok"));
}

TEST_F(GameShellTest, AScreenHiddenByOtherMeansLeavesWithTheLastResults) {
    TGameHarness& game = Start(GameOf("", ScreensOf(PlainScreen("A", 0, 0, 640, 480, kRed) +
                                                    PlainScreen("B", 0, 0, 10, 10, kGreen) +
                                                    PlainScreen("C", 0, 0, 10, 10, kBlue))));
    Game().ShowGameScreen("A", nullptr);
    Game().ShowGameScreen("B", nullptr);
    // B's close stores {x=1} as the game's last results.
    Game().CloseGameScreen(game.Screen("B"), Results("x", "1"));
    Game().ShowGameScreen("C", nullptr);
    Journal().clear();
    // C is hidden by turning its window invisible rather than through CloseGameScreen.
    game.Screen("C")->GetWindowWidget()->SetVisible(false);
    // The next update finds C hidden and removes it. A is told with the last stored results, x=1,
    // because C's leaving carries none of its own.
    game.Step(1);
    EXPECT_EQ(game.StackNames(), "A");
    EXPECT_TRUE(JournalHas("closed A C x=1"));
}

// ---------------------------------------------------------------------------
// Screens shown and closed while the game tells a screen its child closed

class ReentrantCloseTest : public GameShellTest {
protected:
    void SetUp() override {
        GameShellTest::SetUp();
        // Five plain screens, each smaller than the one before. The tests below open some of them
        // and let the screens' onChildClosed hooks change the stack while a close is under way.
        Start(GameOf("", ScreensOf(PlainScreen("A", 0, 0, 640, 480, kRed) +
                                   PlainScreen("B", 0, 0, 600, 400, kGreen) +
                                   PlainScreen("C", 0, 0, 500, 300, kBlue) +
                                   PlainScreen("D", 0, 0, 400, 200, kWhite) +
                                   PlainScreen("E", 0, 0, 300, 100, kDark))));
    }
    // Open shows the screens bottom to top and clears the journal. An ASSERT failing here returns
    // only from Open.
    void Open(std::initializer_list<const char*> names) {
        for (const char* name : names) ASSERT_TRUE(Game().ShowGameScreen(name, nullptr)) << name;
        Journal().clear();
    }
};

TEST_F(ReentrantCloseTest, TheScreenBelowShowsAnotherOne) {
    Open({"A", "B"});
    // A is told that B closed and opens C from within that call, while the close is still in
    // progress.
    Screen("A")->onChildClosed = [](TTestGameScreen& a, const std::string&,
                                    const Ref<IParamCollection>&) {
        a.Game().ShowGameScreen("C", nullptr);
    };
    // The stack ends as "A C": A was activated for B's close, then deactivated again when C was
    // shown.
    ASSERT_TRUE(Game().CloseGameScreen(harness->Screen("B"), nullptr));
    EXPECT_EQ(harness->StackNames(), "A C");
    EXPECT_TRUE(
        JournalHasInOrder({"hide B", "activate A", "closed A B -", "deactivate A", "show C -"}));
    // Two more updates leave the stack unchanged, so nothing from the close is left pending.
    harness->Step(2);
    EXPECT_EQ(harness->StackNames(), "A C");
}

TEST_F(ReentrantCloseTest, TheScreenBelowClosesItselfAndTheOneUnderItIsTold) {
    Open({"A", "B", "C"});
    Screen("B")->onChildClosed = [](TTestGameScreen& b, const std::string&,
                                    const Ref<IParamCollection>& results) {
        // B closes itself from inside its own hook, with new results.
        b.Game().CloseGameScreen(Ref<IGameScreenSlave>(&b), Results("from", "B"));
        // The results it was given stay as they were.
        Note("B was given " + ParamsText(results));
    };
    // Closing C tells B; B's self-close then tells A with B's results, and the whole chain
    // finishes inside this one call.
    ASSERT_TRUE(Game().CloseGameScreen(harness->Screen("C"), Results("from", "C")));
    EXPECT_EQ(harness->StackNames(), "A");
    EXPECT_TRUE(JournalHasInOrder({"hide C", "closed B C from=C", "hide B", "activate A",
                                   "closed A B from=B", "B was given from=C"}));
    // Each screen was told once.
    int told = 0;
    // rfind from position 0 tests for the "closed " prefix, and the bool adds 0 or 1 to the count.
    for (const std::string& line : Journal()) told += line.rfind("closed ", 0) == 0;
    EXPECT_EQ(told, 2);
}

TEST_F(ReentrantCloseTest, SeveralClosedScreensLeaveInOneUpdateWhileTheirHooksShowScreens) {
    Open({"A", "B", "C", "D"});
    // C and D turn invisible together; told of D, C opens E on top.
    Screen("C")->onChildClosed = [](TTestGameScreen& c, const std::string&,
                                    const Ref<IParamCollection>&) {
        c.Game().ShowGameScreen("E", nullptr);
    };
    // C and D are made invisible together, so one update must remove both.
    harness->Screen("C")->GetWindowWidget()->SetVisible(false);
    harness->Screen("D")->GetWindowWidget()->SetVisible(false);
    // D goes first and C is told. C opens E, which lands on the stack. C is then removed from
    // below E, and B is activated and told that C closed.
    harness->Step(1);
    EXPECT_EQ(harness->StackNames(), "A B E");
    EXPECT_TRUE(JournalHasInOrder({"closed C D -", "show E -", "activate B", "closed B C -"}));
}

TEST_F(ReentrantCloseTest, AHookThatDropsTheScreensFromTheGameFreesNothingStillInUse) {
    Open({"A", "B", "C"});
    // Told that C closed, B deletes C and itself from the game's screens:
    // they stay whole until the stack is done with them.
    Screen("B")->onChildClosed = [](TTestGameScreen& b, const std::string&,
                                    const Ref<IParamCollection>&) {
        // The hook deletes C and B from the game's screen collection, then closes B while B's own
        // code is still running.
        const Ref<IGSCollection> all = b.Game().GetGameScreens();
        all->Delete(Variant("C"));
        all->Delete(Variant("B"));
        b.Game().CloseGameScreen(Ref<IGameScreenSlave>(&b), nullptr);
        Note("B still whole: " + b.GetName());
    };
    ASSERT_TRUE(Game().CloseGameScreen(harness->Screen("C"), nullptr));
    EXPECT_EQ(harness->StackNames(), "A");
    // B's name is still readable after it has been deleted and closed, so B is not destroyed while
    // its hook runs.
    EXPECT_TRUE(JournalHasInOrder({"closed B C -", "closed A B -", "B still whole: B"}));
    // Both screens are destroyed once the stack is done with them.
    EXPECT_TRUE(JournalHas("destroy C"));
    EXPECT_TRUE(JournalHas("destroy B"));
    // One more update runs with the deleted screens gone.
    harness->Step(1);
}

// ---------------------------------------------------------------------------
// Drawing

TEST_F(GameShellTest, AScreenInsideOneAboveItIsNotDrawnAPartlyCoveredOneIs) {
    struct TCase {
        const char* name;
        // The upper screen's bounds; A always covers 0,0 to 640x480.
        int x, y, w, h;  // the upper screen
        bool lowerDrawn;
    };
    // Full cover at equal or larger bounds skips drawing A. Partial cover, or a one-pixel gap at
    // column 639, makes A draw on every frame.
    const TCase cases[] = {
        {"same bounds", 0, 0, 640, 480, false},
        {"larger", -10, -10, 700, 500, false},
        {"partly", 100, 100, 200, 200, true},
        {"one pixel short", 0, 0, 639, 480, true},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TGameHarness& game =
            Start(GameOf("", ScreensOf(PlainScreen("A", 0, 0, 640, 480, kRed) +
                                       PlainScreen("B", c.x, c.y, c.w, c.h, kGreen))));
        Game().ShowGameScreen("A", nullptr);
        game.Step(1);
        Game().ShowGameScreen("B", nullptr);
        game.Step(1);
        // A's render count after both screens are shown; the redraws below are counted from here.
        const int before = Screen("A")->renders;
        for (int i = 0; i < 3; ++i) {
            // Invalidating the whole surface forces a full redraw on each of the three updates.
            game.Engine().InvalidateRect(0, 0, 640, 480);
            game.Step(1);
        }
        EXPECT_EQ(Screen("A")->renders - before, c.lowerDrawn ? 3 : 0);
        // std::max clamps the negative origin of the "larger" case, so the probe always lands
        // inside B.
        EXPECT_EQ(game.Pixel(std::max(c.x, 0) + 5, std::max(c.y, 0) + 5), kGreen);
        // Pixel 639,479 lies outside B in every partial case, so it shows A's red whenever A is
        // drawn.
        EXPECT_EQ(game.Pixel(639, 479), c.lowerDrawn ? kRed : kGreen);
    }
}

TEST_F(GameShellTest, ATranslucentScreenOverCoveredOnesDoesNotBuildUpAcrossRedraws) {
    TGameHarness& game =
        Start(GameOf("", ScreensOf(PlainScreen("A", 0, 0, 640, 480, kRed) +
                                   ScreenOf("B", Leaf("veil", 0, 0, 640, 480, 0xFF000000,
                                                      R"(transparentlevel="128")") +
                                                     Leaf("spot", 300, 200, 20, 20, kBlue)))));
    Game().ShowGameScreen("A", nullptr);
    game.Step(1);
    Game().ShowGameScreen("B", nullptr);
    game.Step(1);
    const uint32_t veiled = game.Pixel(10, 10);
    // Bits 16 to 23 of the pixel hold red. Half of 0xFF is about 0x80, so 0x70 to 0x90 allows for
    // rounding.
    const uint32_t red = (veiled >> 16) & 0xFF;
    EXPECT_GE(red, 0x70u);
    EXPECT_LE(red, 0x90u);
    // Four full redraws must give the same pixel, so the veil is blended over the covered screens'
    // picture each time, not over the previous frame.
    for (int i = 0; i < 4; ++i) {
        game.Engine().InvalidateRect(0, 0, 640, 480);
        game.Step(1);
    }
    EXPECT_EQ(game.Pixel(10, 10), veiled);
    // A small area redrawn alone matches its surroundings.
    for (int i = 0; i < 4; ++i) {
        // Moving the spot one pixel at a time redraws only a small area. Pixels beside it must
        // equal the veiled value drawn by the full redraws.
        game.Find("spot")->SetLeft(300 + i);
        game.Step(1);
    }
    EXPECT_EQ(game.Pixel(300, 205), veiled);
    EXPECT_EQ(game.Pixel(299, 205), veiled);
    // Once the veil goes, the covered screen is drawn again as itself.
    Game().CloseGameScreen(game.Screen("B"), nullptr);
    game.Step(1);
    // With the veil closed, A is drawn directly, back to plain red.
    EXPECT_EQ(game.Pixel(10, 10), kRed);
}

// The covered screens' picture keeps its memory while nothing is covered,
// and a screen covered again is drawn as it is then, not as it was.
// The pictures a screen shows that wait for their first use are decoded as
// it is shown, on a processor to spare, before the frame that draws them; a
// hidden widget's picture waits for its own first use.
TEST_F(GameShellTest, AShownScreensPicturesAreDecodedBeforeItsFirstFrame) {
    // The decoding checked here runs on a spare processor, so the test is skipped on a machine
    // with none.
    if (SpareProcessors() == 0) GTEST_SKIP() << "no processor to spare";
    TGameHarness& game = Make();
    // A flat 40x30 picture makes every pixel of the image the same colour.
    const auto flat = [](int, int) { return 0xFF3366CCu; };
    game.Folder().Write("pic.png", fixtures::EncodeRgbaPng(40, 30, flat));
    game.Folder().Write("hidden.png", fixtures::EncodeRgbaPng(40, 30, flat));
    // Both pictures load on demand, so neither is decoded until something uses it.
    game.Folder().Write("pictures.xml", R"(<resources><content>
        <resource name="pic" type="ImageResource" file="pic.png" format="png" loadbydemand="yes"/>
        <resource name="hidden" type="ImageResource" file="hidden.png" format="png"
                  loadbydemand="yes"/>
      </content></resources>)");
    game.Start(
        GameOf(R"(maings="GS_A")",
               R"(<resourcefiles>
             <resourcefile name="pictures" filename="pictures.xml" loadmode="synch"/>
           </resourcefiles>)" +
                   ScreensOf(PlainScreen("GS_A", 0, 0, 640, 480, kRed) +
                             ScreenOf("GS_B",
                                      R"(<widget type="image_widget" visible="yes" anchor_left="100"
                                          anchor_top="50" width="40" height="30"
                                          resourcename="pic"/>
                                  <widget type="image_widget" visible="no" width="40"
                                          height="30" resourcename="hidden"/>)"))));
    // The first update shows GS_A as the main screen.
    game.Step(1);
    ASSERT_EQ(game.StackNames(), "GS_A");
    const auto picture = [&](const char* name) {
        return Ref<TImageResource>(
            dynamic_cast<TImageResource*>(game.Engine().GetResource(name).get()));
    };
    ASSERT_TRUE(picture("pic"));
    ASSERT_TRUE(picture("hidden"));
    // The visible widget's picture has not been decoded yet, because GS_B has not been shown.
    EXPECT_FALSE(picture("pic")->IsDecoded());

    ASSERT_TRUE(Game().ShowGameScreen("GS_B", nullptr));
    // Decoding has happened by the time ShowGameScreen returns, before any frame. The hidden
    // widget's picture is left waiting.
    EXPECT_TRUE(picture("pic")->IsDecoded());
    EXPECT_FALSE(picture("hidden")->IsDecoded());
    game.Step(1);
    // The blend of an opaque pixel may round each channel down by one.
    const auto near = [](uint32_t pixel, uint32_t expected) {
        // The loop checks all four channels, shifting by 0, 8, 16 and 24, with a tolerance of one
        // step each.
        for (int shift = 0; shift < 32; shift += 8) {
            if (std::abs(int(pixel >> shift & 255) - int(expected >> shift & 255)) > 1)
                return false;
        }
        return true;
    };
    // The image spans 100..139 by 50..79, so 100,50 and 139,79 are its corners. 140,80 falls just
    // outside it, on GS_A's red.
    EXPECT_TRUE(near(game.Pixel(100, 50), 0xFF3366CCu)) << std::hex << game.Pixel(100, 50);
    EXPECT_TRUE(near(game.Pixel(139, 79), 0xFF3366CCu)) << std::hex << game.Pixel(139, 79);
    EXPECT_TRUE(near(game.Pixel(140, 80), kRed | 0xFF000000u)) << std::hex << game.Pixel(140, 80);
}

TEST_F(GameShellTest, TheCoveredScreensPictureKeepsItsMemoryAndShowsTheScreenAsItIsNow) {
    TGameHarness& game =
        Start(GameOf("", ScreensOf(PlainScreen("A", 0, 0, 640, 480, kRed) +
                                   ScreenOf("B", Leaf("veil", 0, 0, 640, 480, 0xFF000000,
                                                      R"(transparentlevel="128")")))));
    Game().ShowGameScreen("A", nullptr);
    game.Step(1);
    Game().ShowGameScreen("B", nullptr);
    game.Step(1);
    // B is closed without an update, so its veil's picture of the covered screens still exists.
    Game().CloseGameScreen(game.Screen("B"), nullptr);
    // Drawn without the frame's end, which returns the blocks freed in it.
    ReleaseSparePixelBlocks();
    Game().Render(game.Engine().BackSurface());
    EXPECT_EQ(SparePixelBlockBytes(), 0u) << "the picture's block was freed";
    game.Step(1);
    // With nothing covered, A shows its own red.
    EXPECT_EQ(game.Pixel(10, 10), kRed);

    // A's background turns green while no screen covers it.
    game.Find("A_bg")->SetProperty("color", Variant(int64_t{kGreen}));
    game.Step(1);
    // Covering A again must build the picture from A as it is now; any red left would mean the old
    // picture was reused.
    Game().ShowGameScreen("B", nullptr);
    game.Step(1);
    // Green under the half veil: the green channel halved, no red left over.
    const uint32_t veiled = game.Pixel(10, 10);
    // Red must be zero, and green must sit near half of 0xFF because of the 128 veil.
    EXPECT_EQ((veiled >> 16) & 0xFF, 0u);
    EXPECT_GE((veiled >> 8) & 0xFF, 0x70u);
    EXPECT_LE((veiled >> 8) & 0xFF, 0x90u);
}

TEST_F(GameShellTest, TheCursorIsDrawnAtTheMouseLessItsHotSpot) {
    // The cursor widget is 4x4 with hot spot 1,2. With the mouse at 50,60 it covers 49..52 by
    // 58..61.
    TGameHarness& game = Start(GameOf(R"(maings="A")",
                                      R"(<cursors><cursor name="arrow" hotspotx="1" hotspoty="2">
                                           <widget type="qm_game_leaf" width="4" height="4"
                                                   color="$FFFFFFFF"/>
                                         </cursor></cursors>)" +
                                          ScreensOf(PlainScreen("A", 0, 0, 640, 480, kDark))));
    game.MouseMove(50, 60);
    game.Step(2);
    // Opposite inner corners are white; the pixels one step outside on each side keep the
    // background.
    EXPECT_EQ(game.Pixel(49, 58), kWhite);
    EXPECT_EQ(game.Pixel(52, 61), kWhite);
    EXPECT_EQ(game.Pixel(48, 58), kDark);
    EXPECT_EQ(game.Pixel(53, 62), kDark);

    game.MouseMove(200, 100);
    game.Step(1);
    // After a move to 200,100 the cursor is drawn at 199,98, and its old place is painted over
    // again.
    EXPECT_EQ(game.Pixel(49, 58), kDark);  // its old place drawn again
    EXPECT_EQ(game.Pixel(199, 98), kWhite);

    // A button going down that the screen takes restarts the cursor's
    // widget.
    const Ref<IWidget> arrow = Game().GetCursors()->GetCurrentCursor()->GetWidget();
    // Three updates advance the cursor widget's currenttime past zero.
    game.Step(3);
    EXPECT_GT(arrow->GetProperty("currenttime").ToInt(), 0);
    // A double click leaves the widget's time running; only a left button going down resets it to
    // 0.
    EXPECT_TRUE(Game().MouseEvent(kMouseLeftDouble, 10, 10, 0));
    EXPECT_GT(arrow->GetProperty("currenttime").ToInt(), 0);
    EXPECT_TRUE(Game().MouseEvent(kMouseLeftDown, 10, 10, 0));
    EXPECT_EQ(arrow->GetProperty("currenttime").ToInt(), 0);
}

// ---------------------------------------------------------------------------
// Input

TEST_F(GameShellTest, MouseEventsGoToTheTopScreenOrToTheCapture) {
    TGameHarness& game = Start(GameOf(
        "",
        ScreensOf(PlainScreen("A", 0, 0, 100, 100, kRed) +
                  ScreenOf("B", Leaf("b", 200, 200, 100, 100, kGreen) +
                                    Leaf("glass", 400, 400, 50, 50, kBlue, R"(mousestop="no")") +
                                    Leaf("grab", 0, 300, 50, 50, kBlue, R"(capture="yes")")))));
    Game().ShowGameScreen("A", nullptr);
    Game().ShowGameScreen("B", nullptr);
    struct TCase {
        int32_t code, x, y, buttons;
        bool handled;
        std::vector<std::string> lines;
    };
    // In the journal lines, 10, 11 and 12 are the move, down and up codes. Each case gives whether
    // the event was handled and the exact lines it writes.
    const TCase cases[] = {
        {kMouseLeftDown, 50, 50, 0, false, {}},  // only the covered screen has a widget there
        {kMouseLeftDown, 250, 250, 0, true, {"mouse b 11 250,250 0"}},
        {kMouseLeftUp, 250, 250, 0, true, {"mouse b 12 250,250 0", "event B b 1"}},
        {kMouseMove, 420, 420, 0, false, {}},  // a widget that lets the mouse through
        {kMouseLeftDown, 10, 310, 0, true, {"mouse grab 11 10,310 0"}},
        {kMouseMove, 250, 250, 1, true, {"mouse grab 10 250,250 1"}},
        {kMouseLeftUp,
         600,
         20,
         0,
         true,
         {"mouse grab 12 600,20 0", "lose capture grab", "event B grab 1"}},
        {kMouseLeftDown, 250, 250, 0, true, {"mouse b 11 250,250 0"}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.code) + " at " + std::to_string(c.x) + "," +
                     std::to_string(c.y));
        Journal().clear();
        EXPECT_EQ(Game().MouseEvent(c.code, c.x, c.y, c.buttons), c.handled);
        EXPECT_EQ(Journal(), c.lines);
    }
    // The same through the engine.
    Journal().clear();
    // ClickAt goes through the engine and must produce the same down, up and event lines as the
    // direct calls.
    game.ClickAt("b");
    EXPECT_EQ(Journal(), (std::vector<std::string>{"mouse b 11 250,250 0", "mouse b 12 250,250 0",
                                                   "event B b 1"}));
}

TEST_F(GameShellTest, CommandKeysToggleTheirSettingOncePerPress) {
    // The list is delimited by semicolons; naming FullScreenMode makes that option global and
    // stored.
    SetGlobalOptionsList(";FullScreenMode;");
    TGameHarness& game = Start(
        GameOf(R"(maings="A")", R"(<params><param name="FullScreenMode" value="no"/></params>)" +
                                    ScreensOf(PlainScreen("A", 0, 0, 64, 48, kDark))));
    game.Step(1);
    struct TStep {
        const char* what;
        std::function<void()> act;
        // Expected engine settings after each step, ShowFPS, FullScreenMode and ShowRects.
        const char* fps;
        const char* full;
        const char* rects;
    };
    // down and up build deferred actions that capture the key by value, so the table can hold
    // them.
    const auto down = [&game](SDL_Scancode s, SDL_Keycode k, uint16_t mod, bool repeat = false) {
        return [&game, s, k, mod, repeat] { game.KeyDown(s, k, mod, repeat); };
    };
    const auto up = [&game](SDL_Scancode s, SDL_Keycode k, uint16_t mod) {
        return [&game, s, k, mod] { game.KeyUp(s, k, mod); };
    };
    // Ctrl-F toggles ShowFPS and Ctrl-M toggles FullScreenMode, with or without Shift, while
    // Ctrl-R toggles ShowRects. Repeats, key releases and R without Ctrl change nothing.
    const TStep steps[] = {
        {"Ctrl-F", down(SDL_SCANCODE_F, SDLK_f, KMOD_LCTRL), "yes", "no", "yes"},
        {"F up", up(SDL_SCANCODE_F, SDLK_f, KMOD_LCTRL), "yes", "no", "yes"},
        {"Ctrl-F again", down(SDL_SCANCODE_F, SDLK_f, KMOD_LCTRL), "no", "no", "yes"},
        {"F up again", up(SDL_SCANCODE_F, SDLK_f, KMOD_LCTRL), "no", "no", "yes"},
        {"Ctrl-M", down(SDL_SCANCODE_M, SDLK_m, KMOD_LCTRL), "no", "yes", "yes"},
        {"M repeats", down(SDL_SCANCODE_M, SDLK_m, KMOD_LCTRL, true), "no", "yes", "yes"},
        {"M repeats", down(SDL_SCANCODE_M, SDLK_m, KMOD_LCTRL, true), "no", "yes", "yes"},
        {"M up", up(SDL_SCANCODE_M, SDLK_m, KMOD_LCTRL), "no", "yes", "yes"},
        {"Ctrl-Shift-M", down(SDL_SCANCODE_M, SDLK_m, KMOD_LCTRL | KMOD_LSHIFT), "no", "no", "yes"},
        {"M up", up(SDL_SCANCODE_M, SDLK_m, KMOD_LCTRL | KMOD_LSHIFT), "no", "no", "yes"},
        {"R alone", down(SDL_SCANCODE_R, SDLK_r, 0), "no", "no", "yes"},
        {"R up", up(SDL_SCANCODE_R, SDLK_r, 0), "no", "no", "yes"},
        {"Ctrl-R", down(SDL_SCANCODE_R, SDLK_r, KMOD_RCTRL), "no", "no", "no"},
        {"R up", up(SDL_SCANCODE_R, SDLK_r, KMOD_RCTRL), "no", "no", "no"},
    };
    for (const TStep& step : steps) {
        SCOPED_TRACE(step.what);
        step.act();
        EXPECT_EQ(game.Engine().GetOption("ShowFPS"), step.fps);
        EXPECT_EQ(game.Engine().GetOption("FullScreenMode"), step.full);
        EXPECT_EQ(game.Engine().GetOption("ShowRects"), step.rects);
    }
    // FullScreenMode is global: the store has the last toggle, and the engine
    // applied it (the display went full screen and back).
    std::string stored;
    ASSERT_TRUE(ReadGlobalOption("FullScreenMode", stored));
    EXPECT_EQ(stored, "no");
    // Only one full-screen display was ever created, by Ctrl-M. Ctrl-Shift-M switched back to a
    // windowed one.
    int fullScreens = 0;
    for (const TDisplayMode& mode : game.Platform().DisplaysCreated())
        fullScreens += mode.fullScreen;
    EXPECT_EQ(fullScreens, 1);
    // A toggle key counts as handled whether the screen took it or not;
    // other Command keys are the screen's.
    EXPECT_FALSE(Game().KeyEvent(kKeyDown, 'x', TGame::kCommandKey));
    // 'R' toggles ShowRects from "no" back to "yes" and is reported handled.
    EXPECT_TRUE(Game().KeyEvent(kKeyDown, 'R', TGame::kCommandKey));
    EXPECT_EQ(game.Engine().GetOption("ShowRects"), "yes");
}

TEST_F(GameShellTest, ActivationReachesEveryOpenScreenBottomUp) {
    Start(GameOf("", ScreensOf(PlainScreen("A", 0, 0, 64, 48, kRed) +
                               PlainScreen("B", 0, 0, 32, 24, kGreen) +
                               PlainScreen("C", 0, 0, 32, 24, kBlue))));
    Game().ShowGameScreen("A", nullptr);
    Game().ShowGameScreen("B", nullptr);
    Journal().clear();
    // A and B are open, so the change reaches each of them from the bottom up. C is not open and
    // is not told.
    Game().SetActive(false);
    Game().SetActive(true);
    EXPECT_EQ(Journal(),
              (std::vector<std::string>{"inactive A", "inactive B", "active A", "active B"}));
}

// ---------------------------------------------------------------------------
// Options

TEST_F(GameShellTest, GlobalOptionsComeFromTheStoreOrAreWrittenThere) {
    // These three options become global; UseAutoComplete stays local to the game.
    SetGlobalOptionsList(";MusicVolume;SoundVolume;ShowHints;");
    TGameHarness& game = Make();
    // SoundVolume is stored before the start, and ShowHints is stored empty.
    ASSERT_TRUE(WriteGlobalOption("SoundVolume", "20"));
    ASSERT_TRUE(WriteGlobalOption("ShowHints", ""));
    game.Start(GameOf("", R"(<params>
                               <param name="MusicVolume" value="55"/>
                               <param name="SoundVolume" value="90"/>
                               <param name="ShowHints" value="yes"/>
                               <param name="UseAutoComplete" value="yes"/>
                             </params>)"));
    struct TCase {
        const char* name;
        const char* option;  // the game's value
        const char* stored;  // in the store
        const char* engine;  // the engine's setting ("" it has none)
    };
    // A missing or empty stored value is written from the definition, and a stored value overrides
    // it. Options that are not global are never stored.
    const TCase cases[] = {
        {"MusicVolume", "55", "55", "55"},  // missing: written from the definition
        {"SoundVolume", "20", "20", "20"},  // stored: taken
        {"ShowHints", "yes", "yes", ""},    // stored empty: written; the engine has no such setting
        {"UseAutoComplete", "yes", "", ""},  // not global: never stored
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Game().GetOption(c.name).ToString(), c.option);
        std::string stored;
        ASSERT_TRUE(ReadGlobalOption(c.name, stored));
        EXPECT_EQ(stored, c.stored);
        EXPECT_EQ(game.Engine().GetOption(c.name), c.engine);
    }
    // An option named nowhere gives a null Variant.
    EXPECT_TRUE(Game().GetOption("NoSuchOption").IsNull());
    // What was written is in the file, as the next run reads it.
    DoneGlobalOptions();
    InitGlobalOptions();
    for (const TCase& c : cases) {
        SCOPED_TRACE(std::string("read afresh: ") + c.name);
        std::string stored;
        ASSERT_TRUE(ReadGlobalOption(c.name, stored));
        EXPECT_EQ(stored, c.stored);
    }
}

TEST_F(GameShellTest, SettingAnOptionStoresItAndAppliesTheEngineOnlyWhenNeeded) {
    SetGlobalOptionsList(";FullScreenMode;MusicVolume;");
    TGameHarness& game = Start(GameOf("", ""));
    // The number of displays created counts how many times the engine applied a display change.
    const auto displays = [&game] { return game.Platform().DisplaysCreated().size(); };
    const size_t before = displays();
    std::string stored;

    // FullScreenMode is global, known to the engine and changed. It is stored, applied, and makes
    // one new display.
    Game().SetOption("FullScreenMode", "yes");  // global, known, changed: applied
    EXPECT_EQ(game.Engine().GetOption("FullScreenMode"), "yes");
    EXPECT_EQ(displays(), before + 1);
    ASSERT_TRUE(ReadGlobalOption("FullScreenMode", stored));
    EXPECT_EQ(stored, "yes");

    // Setting the value it already has creates no new display.
    Game().SetOption("FullScreenMode", "yes");  // the same value: not applied again
    EXPECT_EQ(displays(), before + 1);

    // SetOptionValue changes only the engine's setting: the store keeps its empty value and no
    // display is made.
    Game().SetOptionValue("MusicVolume", Variant("12"));  // neither stored nor applied
    EXPECT_EQ(game.Engine().GetOption("MusicVolume"), "12");
    ASSERT_TRUE(ReadGlobalOption("MusicVolume", stored));
    EXPECT_EQ(stored, "");
    EXPECT_EQ(displays(), before + 1);

    // An option the engine does not know is kept by the game, while the engine's setting for it
    // stays empty.
    Game().SetOption("Difficulty", "hard");  // unknown to the engine
    EXPECT_EQ(Game().GetOption("Difficulty"), Variant("hard"));
    EXPECT_EQ(game.Engine().GetOption("Difficulty"), "");
}

}  // namespace
