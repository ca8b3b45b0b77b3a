// The game screen: its stored form, drawing, the show sequence, keyboard
// focus and Tab, the mouse capture, and the cursor it switches.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "core/storage/XMLStorage.h"
#include "engine/InputLog.h"
#include "game/GameScreen.h"
#include "tests/game/GameShellTestSupport.h"
#include "tests/game/PlayerDataTestSupport.h"
#include "tests/support/Colors.h"
#include "widgets/ControlWidget.h"
#include "widgets/ImageWidgets.h"
#include "widgets/ListBoxControl.h"

namespace {

using namespace gametest;

// The class comes from the type attribute; dynamic_cast gives null for any object that is no
// TGameScreen, and the XML is reported with the failure.
Ref<TGameScreen> ScreenFromXml(const std::string& xml) {
    const Ref<IHierStorage> node = LoadStorageFromXML(xml);
    Ref<TGameScreen> screen(dynamic_cast<TGameScreen*>(CreateObjectFromStorage(node).get()));
    EXPECT_TRUE(screen) << xml;
    return screen;
}

// Saves into a fresh "gamescreen" document and returns its XML text; failures are reported but not
// fatal, since the helper returns a value.
std::string SavedXml(const Ref<TGameScreen>& screen) {
    const Ref<IHierStorageRoot> document = CreateStorage("gamescreen");
    EXPECT_TRUE(document->SaveObject(Query<IPersistObject>(screen)));
    std::string xml;
    EXPECT_TRUE(document->SaveToXML(xml));
    return xml;
}

// "GS_Fx": a green box in a plain "GameScreen" whose window is the effects
// library's "appearance_effect_widget", with a hide effect of 50 ms and,
// when withShow, a show effect of 30 ms.
std::string EffectScreen(bool withShow) {
    // Without withShow the effects hold only the hide effect.
    const std::string show =
        withShow ? R"(<widget type="func_appearance_effect" name="show_effect" durationtime="30"><widgets>)" +
                       Leaf("glow", 0, 0, 10, 10, kWhite) + "</widgets></widget>"
                 : std::string();
    return R"(<gamescreen name="GS_Fx" type="GameScreen"><window><widgets>)" +
           Leaf("box", 100, 100, 40, 40, kGreen) + R"(</widgets><effects type="appearance_effects"><widgets>)" +
           show + R"(<widget type="func_appearance_effect" name="hide_effect" durationtime="50"><widgets>)" +
           Leaf("fade", 0, 0, 10, 10, kWhite) + "</widgets></widget></widgets></effects></window></gamescreen>";
}

// ---------------------------------------------------------------------------
// Storage and drawing, on screens of their own

TEST(GameScreenStorage, LoadSaveLoadKeepsTheWindowItsPlaceSoundsAndMusics) {
    // The window's type, place and effect time are read from its element, with sounds and musics
    // under the window.
    const Ref<TGameScreen> screen = ScreenFromXml(R"(
      <gamescreen name="GS_Options" type="QmTestGameScreen" cursor_name="hand">
        <window type="qm_test_effect_window" left="12" top="34" effecttime="40">
          <widgets>
            <widget type="qm_game_leaf" name="panel" visible="yes" width="5" height="6"/>
          </widgets>
          <sounds><sound name="sound_show_window" resourcename="snd_open"/></sounds>
          <musics><music name="music_background" resourcename="mus_menu"/></musics>
        </window>
      </gamescreen>)");
    ASSERT_TRUE(screen);
    EXPECT_EQ(screen->GetName(), "GS_Options");
    EXPECT_EQ(screen->GetCursorName(), "hand");
    const Ref<IWidget> window = screen->GetWindowWidget();
    EXPECT_EQ(window->GetLeft(), 12.0);
    EXPECT_EQ(window->GetTop(), 34.0);
    // The loaded window takes the mouse but stays hidden until the screen is shown.
    EXPECT_TRUE(window->GetMouseStop());
    EXPECT_FALSE(window->GetVisible());
    EXPECT_TRUE(screen->FindWidget("panel"));
    ASSERT_TRUE(screen->GetSounds());
    EXPECT_TRUE(screen->GetSounds()->Find(Variant("sound_show_window")));
    ASSERT_TRUE(screen->GetMusics());
    EXPECT_TRUE(screen->GetMusics()->Find(Variant("music_background")));
    // The screen has no properties of its own.
    EXPECT_TRUE(screen->GetProperty("cursor_name").IsUnassigned());

    const std::string saved = SavedXml(screen);
    // The checks below search the tree text of the saved XML for attribute lists.
    const std::string tree = playerdata::TreeOf(saved);
    EXPECT_NE(tree.find("gamescreen[name=GS_Options,type=QmTestGameScreen,cursor_name=hand]"),
              std::string::npos)
        << tree;
    EXPECT_NE(tree.find("window[left=12,top=34"), std::string::npos) << tree;
    // One list of sounds: the window's own is the screen's too.
    EXPECT_EQ(tree.find("sounds("), tree.rfind("sounds(")) << tree;
    EXPECT_NE(tree.find("musics(music[name=music_background"), std::string::npos) << tree;

    // Loading what was saved and saving again gives the same tree text, so the second trip loses
    // and adds nothing.
    const Ref<TGameScreen> again = ScreenFromXml(saved);
    ASSERT_TRUE(again);
    EXPECT_EQ(playerdata::TreeOf(SavedXml(again)), tree);
}

TEST(GameScreenStorage, WithoutAWindowElementThereAreNoSoundsAndTheWindowStaysAtTheOrigin) {
    const Ref<TGameScreen> screen =
        ScreenFromXml(R"(<gamescreen name="GS_Bare" type="QmTestGameScreen"/>)");
    ASSERT_TRUE(screen);
    // With no window element there are no sound or music lists, and playing a sound answers 0.
    EXPECT_FALSE(screen->GetSounds());
    EXPECT_FALSE(screen->GetMusics());
    EXPECT_EQ(screen->PlaySound("sound_show_window"), 0u);
    ASSERT_TRUE(screen->GetWindowWidget());
    EXPECT_EQ(screen->GetWindowWidget()->GetLeft(), 0.0);
    // The window widget still exists, at the origin, with empty bounds.
    EXPECT_EQ(screen->GetBounds(), (TRect{0, 0, 0, 0}));
    EXPECT_FALSE(screen->IsVisible());
    // An empty window has no tab stop to find.
    EXPECT_FALSE(screen->FindNextTabStop(-1));
    // Closed (hidden) with no effect, it is invisible at once.
    screen->Show(nullptr);
    EXPECT_TRUE(screen->IsVisible());
    // With no show effect, the state goes straight to Normal.
    EXPECT_EQ(screen->GetState(), gss_Normal);
    // With no hide effect there is nothing to wait for.
    screen->Hide();
    EXPECT_FALSE(screen->IsVisible());
}

TEST(GameScreenDrawing, TheWindowIsDrawnAtItsPlaceRoundedHalvesToEven) {
    const Ref<TGameScreen> screen = ScreenFromXml(R"(
      <gamescreen name="GS_Dot" type="QmTestGameScreen">
        <window type="qm_test_effect_window">
          <widgets>
            <widget type="qm_game_leaf" visible="yes" width="1" height="1" color="$FFFFFFFF"/>
          </widgets>
        </window>
      </gamescreen>)");
    ASSERT_TRUE(screen);
    // left is a fraction; drawnAt is the column the 1-pixel widget must land on after rounding
    // half to even: 10.5 to 10, 11.5 to 12, 11.4 to 11, -0.5 to 0.
    struct TCase {
        double left;
        int32_t drawnAt;
    };
    for (const TCase c : {TCase{10.5, 10}, TCase{11.5, 12}, TCase{11.4, 11}, TCase{-0.5, 0}}) {
        SCOPED_TRACE(c.left);
        // A new surface in each case, so a pixel drawn in an earlier case cannot make a later one
        // pass.
        Ref<TSurface> surface = MakeRef<TSurface>();
        surface->SetSize(20, 4);
        screen->GetWindowWidget()->SetLeft(c.left);
        screen->Render(*surface);
        for (int32_t x = 0; x < 20; ++x) {
            uint32_t pixel = 0;
            surface->GetPixel(x, 0, pixel);
            // Exactly one column is white: the one the widget is drawn at.
            EXPECT_EQ(pixel == kWhite, x == c.drawnAt) << x;
        }
    }
}

// A screen read from its data gives each panel (an image "panel") the plain
// look its texts read on, and each button's face the face's look: parchment
// under dark text, ink under light text. A text drawn before the panel, one
// off it and a control's caption on its own face count for no panel; an
// image of a face's name outside a button and an image of another name get
// no look. Drawn without their pictures, the panels show their looks.
TEST(GameScreenStorage, ReadingAWindowGivesItsPanelsAndFacesThePlainLooksTheirTextsReadOn) {
    // The two inks the texts below are filled with: the dark one reads on parchment, the light one
    // on a dark look.
    constexpr uint32_t kDarkInk = 0xFF2B1E12, kLightInk = 0xFFF1E6C8;
    const auto text = [](const std::string& name, int x, int y, const char* ink) {
        return R"(<widget type="text_widget" name=")" + name + R"(" visible="yes" anchor_left=")" +
               std::to_string(x) + R"(" anchor_top=")" + std::to_string(y) +
               R"(" width="40" height="20" drawmode="fillcolor" fillcolor=")" + ink + R"("/>)";
    };
    const auto image = [](const std::string& name, int x, int y, int w, int h, bool visible = true) {
        return R"(<widget type="image_widget" name=")" + name + R"(" visible=")" + (visible ? "yes" : "no") +
               R"(" anchor_left=")" +
               std::to_string(x) + R"(" anchor_top=")" + std::to_string(y) + R"(" width=")" +
               std::to_string(w) + R"(" height=")" + std::to_string(h) + R"(" resourcename="lost"/>)";
    };
    // "under" is drawn before "panel" and "on" after it at the same spot; "off" lies at x 300,
    // past the panel's width of 200; the button holds three faces and a light caption; "bar" holds
    // a second panel with a light "hint" two groups deep; the last two images lie outside any
    // button.
    const Ref<TGameScreen> screen = ScreenFromXml(
        R"(<gamescreen name="GS_Dialog" type="QmTestGameScreen"><window><widgets>)" +
        text("under", 20, 20, "$FFF1E6C8") + image("panel", 0, 0, 200, 100) + text("on", 20, 20, "$FF2B1E12") +
        text("off", 300, 20, "$FFF1E6C8") +
        R"(<widget type="ButtonControl" name="button" visible="yes" anchor_left="50" anchor_top="50" width="100" height="40"><widgets>)" +
        image("image_normal", 0, 0, 100, 40) + image("image_selected", 0, 0, 100, 40, false) +
        image("image_disabled", 0, 0, 100, 40, false) + text("caption", 30, 10, "$FFF1E6C8") +
        R"(</widgets></widget><widget type="group_widget" name="bar" visible="yes" anchor_top="200"><widgets>)" +
        image("panel", 0, 0, 200, 50) +
        R"(<widget type="group_widget" name="line" visible="yes"><widgets>)" + text("hint", 20, 10, "$FFF1E6C8") +
        "</widgets></widget></widgets></widget>" + image("image_normal", 300, 200, 40, 40) +
        image("backdrop", 300, 100, 40, 40) + "</widgets></window></gamescreen>");
    ASSERT_TRUE(screen);
    // Gives the look an image widget was given, or none; a path that finds no image widget fails
    // the expectation.
    const auto lookOf = [&](const std::string& path) -> std::optional<TPlainLook> {
        const auto* widget = dynamic_cast<const TImageWidget*>(screen->FindWidget(path).get());
        EXPECT_TRUE(widget) << path;
        return widget ? widget->GetPlainLook() : std::nullopt;
    };
    const std::optional<TPlainLook> dialog = lookOf("panel"), bar = lookOf("bar/panel");
    ASSERT_TRUE(dialog && bar);
    EXPECT_GE(ContrastRatio(kDarkInk, dialog->fill), 4.5);
    // Only "on", drawn after the panel, counts for the dialog's panel; the light "under" drawn
    // before it does not, so the fill stays light.
    EXPECT_LT(ContrastRatio(kLightInk, dialog->fill), 3.0) << "the dialog's panel is no parchment";
    // The light "hint", nested inside "line", still counts for the bar's panel, so that fill is
    // dark.
    EXPECT_GE(ContrastRatio(kLightInk, bar->fill), 4.5);
    std::vector<uint32_t> faceFills;
    for (const char* face : {"button/image_normal", "button/image_selected", "button/image_disabled"}) {
        SCOPED_TRACE(face);
        const std::optional<TPlainLook> look = lookOf(face);
        ASSERT_TRUE(look);
        // Every face, the hidden ones too, gets a fill that the light caption reads on.
        EXPECT_GE(ContrastRatio(kLightInk, look->fill), 4.5);
        EXPECT_GE(ContrastRatio(look->frame, kDarkInk), 3.0) << "the face's frame is lost on the panel";
        faceFills.push_back(look->fill);
    }
    EXPECT_NE(faceFills[0], faceFills[1]) << "the face does not change under the pointer";
    // An image named like a face but outside any button gets no look, and neither does an image of
    // another name.
    EXPECT_FALSE(lookOf("image_normal"));
    EXPECT_FALSE(lookOf("backdrop"));

    // The images name the resource "lost" and have no picture, so each draws its plain look.
    Ref<TSurface> surface = MakeRef<TSurface>();
    surface->SetSize(400, 300);
    screen->Render(*surface);
    // The three points lie in the dialog's panel (0..200 by 0..100), the bar's panel (from y 200)
    // and the button (50..150 by 50..90).
    for (const auto& [x, y, fill] : {std::tuple{180, 10, dialog->fill}, std::tuple{180, 240, bar->fill},
                                     std::tuple{100, 70, faceFills[0]}}) {
        uint32_t pixel = 0;
        surface->GetPixel(x, y, pixel);
        EXPECT_EQ(pixel, fill) << x << ", " << y;
    }
}

// ---------------------------------------------------------------------------
// Showing

TEST_F(GameShellTest, AfterShowRunsWithinShowWhenTheWindowHasNoShowEffect) {
    Start(GameOf("", ScreensOf(PlainScreen("A", 0, 0, 64, 48, kRed))));
    bool visible = false;
    std::string params;
    // The hook records what it sees when after-show runs: whether the window is visible and the
    // parameters passed to the show.
    Screen("A")->onAfterShow = [&](TTestGameScreen& a) {
        visible = a.GetWindowWidget()->GetVisible();
        params = ParamsText(a.GetShowParams());
    };
    Journal().clear();
    // "show", the cursor request and "aftershow" all happen before ShowGameScreen returns.
    ASSERT_TRUE(Game().ShowGameScreen("A", Results("level", "3")));
    // (The game has an empty cursor collection: the screen asks for its
    // default cursor, of the empty name.)
    EXPECT_EQ(Journal(), (std::vector<std::string>{"show A level=3", "cursor ", "aftershow A"}));
    EXPECT_TRUE(visible);
    EXPECT_EQ(params, "level=3");
    // With no show effect the screen is Normal at once.
    EXPECT_EQ(Screen("A")->GetState(), gss_Normal);
}

TEST_F(GameShellTest, TheEffectWindowHoldsBackAfterShowAndTheLeavingOfAClosedScreen) {
    // A plain "GameScreen": its window is the effects library's
    // "appearance_effect_widget", with a show and a hide effect.
    const std::string effectScreen = EffectScreen(true);
    TGameHarness& game =
        Start(GameOf("", ScreensOf(PlainScreen("A", 0, 0, 640, 480, kRed) + effectScreen)));
    Game().ShowGameScreen("A", nullptr);
    // GS_Fx opens over A in the Showing state, because its window has a 30 ms show effect.
    ASSERT_TRUE(Game().ShowGameScreen("GS_Fx", nullptr));
    auto& fx = dynamic_cast<TGameScreen&>(*game.Screen("GS_Fx"));
    EXPECT_EQ(fx.GetState(), gss_Showing);
    game.Step(2);
    // After two steps the show effect still plays; the third step ends it.
    EXPECT_EQ(fx.GetState(), gss_Showing);
    game.Step(1);
    EXPECT_EQ(fx.GetState(), gss_Normal);
    game.Step(1);
    // One step after the effect, the green box shows at its place, 100..140.
    EXPECT_EQ(game.Pixel(120, 120), kGreen);

    Journal().clear();
    // Closing starts the 50 ms hide effect: the screen stays on the stack for four steps and
    // leaves on the fifth, when A is first told of the close.
    ASSERT_TRUE(Game().CloseGameScreen(game.Screen("GS_Fx"), Results("Button", "ok")));
    game.Step(4);
    EXPECT_EQ(game.StackNames(), "A GS_Fx");
    EXPECT_FALSE(JournalHas("closed A GS_Fx Button=ok"));
    game.Step(1);
    EXPECT_EQ(game.StackNames(), "A");
    EXPECT_TRUE(JournalHas("closed A GS_Fx Button=ok"));
    game.Step(1);
    // The next frame shows A's red where the box was.
    EXPECT_EQ(game.Pixel(120, 120), kRed);
}

// Closed with a hide effect and covered in the same frame by the next
// screen (the splash closed, the main screen shown), a screen still plays
// its effect to the end and leaves the stack.
TEST_F(GameShellTest, AScreenClosedWithAHideEffectUnderANewScreenStillLeaves) {
    // Here GS_Fx has only a hide effect, so it is Normal once shown.
    const std::string effectScreen = EffectScreen(false);
    TGameHarness& game = Start(GameOf("", ScreensOf(PlainScreen("A", 0, 0, 640, 480, kRed) +
                                                      effectScreen +
                                                      PlainScreen("C", 0, 0, 640, 480, kWhite))));
    Game().ShowGameScreen("A", nullptr);
    ASSERT_TRUE(Game().ShowGameScreen("GS_Fx", nullptr));
    game.Step(2);
    Journal().clear();
    ASSERT_TRUE(Game().CloseGameScreen(game.Screen("GS_Fx"), nullptr));
    // C is shown in the same frame as the close, above the closing screen.
    ASSERT_TRUE(Game().ShowGameScreen("C", nullptr));
    EXPECT_EQ(game.StackNames(), "A GS_Fx C");
    // The closing screen stays visible while its hide effect plays.
    EXPECT_TRUE(game.Screen("GS_Fx")->IsVisible());  // its hide effect plays
    // Far more frames than the effect lasts.
    for (int i = 0; i < 50 && game.StackNames() != "A C"; ++i) game.Step(1);
    EXPECT_EQ(game.StackNames(), "A C");
    EXPECT_FALSE(game.Screen("GS_Fx")->IsVisible());
    // It can be shown and closed again.
    ASSERT_TRUE(Game().ShowGameScreen("GS_Fx", nullptr));
    game.Step(2);
    ASSERT_TRUE(Game().CloseGameScreen(game.Screen("GS_Fx"), nullptr));
    for (int i = 0; i < 50 && game.StackNames() != "A C"; ++i) game.Step(1);
    EXPECT_EQ(game.StackNames(), "A C");
    // When GS_Fx leaves from the top, C under it becomes active again.
    EXPECT_TRUE(JournalHas("activate C"));
}

TEST_F(GameShellTest, AScreenAsksTheGameToOpenScreensAndToCloseItself) {
    // Both screens are plain, so showing and closing take effect at once.
    Start(GameOf("", ScreensOf(PlainScreen("A", 0, 0, 64, 48, kRed) +
                               PlainScreen("B", 0, 0, 32, 24, kGreen))));
    Game().ShowGameScreen("A", nullptr);
    EXPECT_TRUE(Screen("A")->ShowGameScreen("B", Results("from", "A")));
    EXPECT_FALSE(Screen("A")->ShowGameScreen("B", nullptr));  // open already
    EXPECT_EQ(harness->StackNames(), "A B");
    EXPECT_FALSE(Screen("A")->CloseGameScreen(nullptr));  // not the top
    Journal().clear();
    // Only the top screen may close itself, and its results go with the notice to the screen
    // below.
    EXPECT_TRUE(Screen("B")->CloseGameScreen(Results("Button", "ok")));
    EXPECT_EQ(harness->StackNames(), "A");
    EXPECT_TRUE(JournalHas("closed A B Button=ok"));

    // A screen that the game did not create has no game to ask, so both requests fail.
    const Ref<TGameScreen> alone = CreateObject<TTestGameScreen>();
    EXPECT_FALSE(alone->ShowGameScreen("A", nullptr));
    EXPECT_FALSE(alone->CloseGameScreen(nullptr));
}

// ---------------------------------------------------------------------------
// Keys and focus

std::string TabScreen() {
    // In order: "one" and "two" are tab stops, "plain" is not, "hidden" is a tab stop that is not
    // visible, and "three" is a tab stop that uses keys itself.
    return ScreenOf("A", Leaf("one", 0, 0, 10, 10, kRed, R"(tabstop="yes")") +
                             Leaf("plain", 20, 0, 10, 10, kRed) +
                             Leaf("two", 40, 0, 10, 10, kRed, R"(tabstop="yes")") +
                             Leaf("hidden", 60, 0, 10, 10, kRed, R"(tabstop="yes" visible="no")") +
                             Leaf("three", 80, 0, 10, 10, kRed, R"(tabstop="yes" usekeys="yes")"));
}

TEST_F(GameShellTest, KeysGoToTheFocusAndAReleasedTabMovesItToTheNextVisibleTabStop) {
    Start(GameOf("", ScreensOf(TabScreen())));
    Journal().clear();
    Game().ShowGameScreen("A", nullptr);
    EXPECT_TRUE(JournalHas("focus one"));  // the first tab stop, on showing

    struct TCase {
        int32_t kind, key;
        bool handled;
        std::vector<std::string> lines;
    };
    // A journal key line names the focused widget, the kind (1 down, 2 up, 3 up after) and the key
    // code, 120 for 'x' and 9 for Tab. Each Tab release reports the key handled and no other event
    // does.
    const TCase cases[] = {
        {kKeyDown, 'x', false, {"key one 1 120 0"}},
        {kKeyDown, 9, false, {"key one 1 9 0"}},  // Tab goes down: nothing moves yet
        {kKeyUp, 9, true, {"key one 2 9 0", "blur one", "focus two"}},
        {kKeyUpAfter, 9, false, {"key two 3 9 0"}},
        // Past the hidden tab stop.
        {kKeyUp, 9, true, {"key two 2 9 0", "blur two", "focus three"}},
        // A focused widget that uses Tab keeps the focus.
        {kKeyUp, 9, true, {"key three 2 9 0"}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.kind) + " " + std::to_string(c.key));
        Journal().clear();
        EXPECT_EQ(Game().KeyEvent(c.kind, uint8_t(c.key), 0), c.handled);
        EXPECT_EQ(Journal(), c.lines);
    }
    // Wrapping round to the first.
    harness->Find("three")->SetProperty("usekeys", Variant(false));
    Journal().clear();
    EXPECT_TRUE(Game().KeyEvent(kKeyUp, 9, 0));
    EXPECT_EQ(Journal(), (std::vector<std::string>{"key three 2 9 0", "blur three", "focus one"}));
}

TEST_F(GameShellTest, TheFirstKeyWithNothingFocusedFocusesTheFirstTabStop) {
    Start(GameOf("", ScreensOf(TabScreen())));
    Game().ShowGameScreen("A", nullptr);
    // With the focus cleared, the next key first focuses the first tab stop and is then delivered
    // to it.
    harness->Top()->GetWindow()->ClearFocus();
    Journal().clear();
    // 'q' (113) goes unhandled, yet still reaches "one" after "one" is focused.
    EXPECT_FALSE(Game().KeyEvent(kKeyDown, 'q', 0));
    EXPECT_EQ(Journal(), (std::vector<std::string>{"focus one", "key one 1 113 0"}));
}

TEST_F(GameShellTest, TabWithOneTabStopFocusesItAgainAndFromANestedFocusGoesToTheFirst) {
    Start(GameOf(
        "", ScreensOf(ScreenOf("A", Leaf("solo", 0, 0, 10, 10, kRed, R"(tabstop="yes")") +
                                        R"(<widget type="group_widget" name="panel" visible="yes">
                                       <widgets>)" +
                                        Leaf("inner", 0, 20, 10, 10, kRed, R"(tabstop="yes")") +
                                        "</widgets></widget>"))));
    Game().ShowGameScreen("A", nullptr);
    Journal().clear();
    // Tab from "solo" blurs it and focuses "solo" again; the tab stop inside "panel" is not taken
    // as the next one.
    EXPECT_TRUE(Game().KeyEvent(kKeyUp, 9, 0));
    EXPECT_EQ(Journal(), (std::vector<std::string>{"key solo 2 9 0", "blur solo", "focus solo"}));

    const Ref<IWindow> window = harness->Top()->GetWindow();
    // From the nested "inner", Tab goes to "solo", the first tab stop.
    window->SetFocus(window->FindWidget("panel/inner"));
    Journal().clear();
    EXPECT_TRUE(Game().KeyEvent(kKeyUp, 9, 0));
    EXPECT_EQ(Journal(), (std::vector<std::string>{"key inner 2 9 0", "blur inner", "focus solo"}));
}

// Removes a widget from the top screen's tree: dead, then gone with the
// next frame.
void RemoveWidget(TGameHarness& game, const std::string& path) {
    // The widget is marked dead and the next step takes it out of the tree; the assertion checks
    // that it is gone.
    game.Find(path)->SetDead(true);
    game.Step(1);
    ASSERT_FALSE(game.Find(path));
}

TEST_F(GameShellTest, AFocusedWidgetThatLeavesTheTreeIsDroppedNeverCalled) {
    // keptAlive holds a second reference so the removed widget still exists; in both runs the
    // window must not call it.
    for (const bool keptAlive : {false, true}) {
        SCOPED_TRACE(keptAlive ? "kept alive" : "destroyed");
        TGameHarness& game = Start(GameOf("", ScreensOf(TabScreen())));
        Game().ShowGameScreen("A", nullptr);
        const Ref<IWidget> kept = keptAlive ? game.Find("one") : nullptr;
        RemoveWidget(game, "one");
        Journal().clear();
        // "one" had the focus from the show; the key finds it gone and focuses "two", the first
        // tab stop left, before delivering the key.
        EXPECT_FALSE(Game().KeyEvent(kKeyDown, 'x', 0));
        EXPECT_EQ(Journal(), (std::vector<std::string>{"focus two", "key two 1 120 0"}));
        EXPECT_EQ(game.Top()->GetWindow()->GetFocus(), game.Find("two"));
    }
}

TEST_F(GameShellTest, ACapturingWidgetThatLeavesTheTreeIsDroppedNeverCalled) {
    for (const bool keptAlive : {false, true}) {
        SCOPED_TRACE(keptAlive ? "kept alive" : "destroyed");
        TGameHarness& game = Start(GameOf(
            "", ScreensOf(ScreenOf("A", Leaf("grab", 0, 0, 10, 10, kRed, R"(capture="yes")") +
                                            Leaf("other", 50, 50, 10, 10, kGreen)))));
        Game().ShowGameScreen("A", nullptr);
        // Pressing on "grab" (capture="yes", 0..10 on both axes) makes it the window's mouse
        // capture.
        ASSERT_TRUE(Game().MouseEvent(kMouseLeftDown, 5, 5, 0));
        const Ref<IWindow> window = game.Top()->GetWindow();
        ASSERT_EQ(window->GetMouseCapture(), game.Find("grab"));
        const Ref<IWidget> kept = keptAlive ? game.Find("grab") : nullptr;
        RemoveWidget(game, "grab");
        Journal().clear();
        // With the capturing widget removed, the move goes to the widget under the pointer and the
        // capture is cleared.
        EXPECT_TRUE(Game().MouseEvent(kMouseMove, 55, 55, 1));
        EXPECT_EQ(Journal(), (std::vector<std::string>{"mouse other 10 55,55 1"}));
        EXPECT_FALSE(window->GetMouseCapture());
        window->ReleaseMouseCapture();  // nobody to tell
        EXPECT_FALSE(JournalHas("lose capture grab"));
    }
}

// A notch of the wheel goes to the widget under the pointer, and one that
// widget has no use for on to the widgets it lies in: over a list box's
// scroll button the list scrolls. The input log names the widget that took
// each notch, "none" where nothing did.
TEST_F(GameShellTest, AWheelNotchTheWidgetUnderThePointerLeavesGoesToTheOneItLiesIn) {
    // Collects only the input-log lines that begin with "mouse ".
    std::vector<std::string> lines;
    SetInputLogSink([&lines](std::string_view line) {
        if (line.rfind("mouse ", 0) == 0) lines.emplace_back(line);
    });
    // Resets the sink when the test leaves, even early on a failed assertion, so later logging
    // does not reach the local vector.
    struct TSinkOff {
        ~TSinkOff() { SetInputLogSink({}); }
    } sinkOff;
    Start(GameOf("", ScreensOf(ScreenOf(
                         "A", R"(<widget type="ListBoxControl" name="list" visible="yes" enabled="yes"
                                         mousestop="yes" width="200" height="60" rowheight="20">
                                   <widgets>
                                     <widget type="ButtonControl" name="button_down" visible="yes"
                                             enabled="yes" mousestop="yes" anchor_left="180"
                                             anchor_top="40" width="20" height="20"/>
                                   </widgets>
                                 </widget>)" +
                                  Leaf("other", 300, 0, 20, 20, kRed)))));
    Game().ShowGameScreen("A", nullptr);
    harness->Step(1);
    auto* list = dynamic_cast<TListBoxControl*>(harness->Find("list").get());
    ASSERT_TRUE(list);
    // Five items in 20-pixel rows overflow the 60-pixel list, which leaves room to scroll.
    for (const char* item : {"a", "b", "c", "d", "e"}) list->AddItem(item, "");
    // The scroll button (180..200 by 40..60) has no use for the notch, so it goes on to the list,
    // whose top index goes from 0 to 1.
    harness->Wheel(190, 50, -1);  // over the scroll button
    EXPECT_EQ(list->GetTopIndex(), 1);
    harness->Wheel(50, 10, -1);  // over a row
    EXPECT_EQ(list->GetTopIndex(), 2);
    // Over nothing, and over "other", which takes the notch itself, the list stays at 2.
    harness->Wheel(400, 300, 1);  // over nothing
    harness->Wheel(310, 10, 1);   // a widget that takes it itself
    EXPECT_EQ(list->GetTopIndex(), 2);
    EXPECT_EQ(lines, (std::vector<std::string>{"mouse wheel-down 190 50 screen=A widget=list",
                                               "mouse wheel-down 50 10 screen=A widget=list",
                                               "mouse wheel-up 400 300 screen=A widget=none",
                                               "mouse wheel-up 310 10 screen=A widget=other"}));
}

TEST_F(GameShellTest, CaptureHandsOverAndFocusGoesWithHide) {
    Start(GameOf("", ScreensOf(TabScreen())));
    Game().ShowGameScreen("A", nullptr);
    const Ref<IWindow> window = harness->Top()->GetWindow();
    // "one" takes the capture first, so the handover has a holder to tell.
    window->SetMouseCapture(harness->Find("one"));
    Journal().clear();
    window->SetMouseCapture(harness->Find("two"));  // the holder is told, the new one not
    EXPECT_EQ(Journal(), (std::vector<std::string>{"lose capture one"}));

    Journal().clear();
    window->ResetInputState();  // nobody is told
    EXPECT_TRUE(Journal().empty());
    EXPECT_FALSE(window->GetMouseCapture());
    EXPECT_FALSE(window->GetFocus());

    // "two" gets the focus so that the hide can be seen to blur it.
    window->SetFocus(harness->Find("two"));
    Journal().clear();
    Game().CloseGameScreen(harness->Top(), nullptr);
    // Closing hides the screen first, then takes the focus away.
    EXPECT_TRUE(JournalHasInOrder({"hide A", "blur two"}));
}

// A press that a control follows ends when another screen comes over the
// control (the screen above takes the release) or when its release is lost
// (a move comes with no button held): a slider and a scroll bar, the track
// bar across and down. Afterwards the control is not held, shows its thumb
// at rest, holds no capture, and moves of the pointer move and report
// nothing.
TEST_F(GameShellTest, ADragEndsWhenAScreenComesOverOrItsReleaseIsLost) {
    // A track bar 200 long across or down, with range 0..100, whose thumb group shows
    // "image_slidernormal" at rest and "image_sliderselected" while held.
    const auto bar = [](const char* name, int x, int y, bool vertical) {
        return std::string(R"(<widget type="TrackBarControl" name=")") + name +
               R"(" visible="yes" enabled="yes" mousestop="yes" anchor_left=")" +
               std::to_string(x) + R"(" anchor_top=")" + std::to_string(y) + R"(" width=")" +
               (vertical ? "20" : "200") + R"(" height=")" + (vertical ? "200" : "20") +
               R"(" min="0" max="100" frequency="1" vertical=")" + (vertical ? "yes" : "no") +
               R"("><widgets><widget type="group_widget" name="image_slider" visible="yes" width="20" height="20"><widgets>)" +
               Leaf("image_slidernormal", 0, 0, 20, 20, kGreen) +
               Leaf("image_sliderselected", 0, 0, 20, 20, kRed, R"(visible="no")") +
               "</widgets></widget></widgets></widget>";
    };
    struct TControl {
        const char* name;
        TPoint press, drag, away;  // on the thumb, along the track, further along
    };
    // The slider starts at 10,10, so a press at 20,20 falls on its thumb; the scroll bar starts at
    // 300,10 and is dragged down.
    const TControl controls[] = {
        {"slider", {20, 20}, {70, 20}, {150, 20}},
        {"scrollbar", {310, 20}, {310, 70}, {310, 150}},
    };
    // "B" ends the drag by showing screen B over the control; "" ends it by losing the release.
    for (const std::string cover : {"B", ""}) {
        for (const TControl& c : controls) {
            SCOPED_TRACE(std::string(c.name) + (cover.empty() ? ": the release is lost"
                                                              : ": a screen comes over"));
            TGameHarness& game =
                Start(GameOf("", ScreensOf(ScreenOf("A", bar("slider", 10, 10, false) +
                                                             bar("scrollbar", 300, 10, true)) +
                                           PlainScreen("B", 0, 0, 640, 480, kWhite))));
            Game().ShowGameScreen("A", nullptr);
            game.Step(1);
            const Ref<IWidget> control = game.Find(c.name);
            const Ref<IWindow> window = game.Top()->GetWindow();
            game.MouseDown(c.press.x, c.press.y);
            game.MouseMove(c.drag.x, c.drag.y);
            // The position must have left 0, or the checks after the cut would prove nothing.
            const int32_t dragged = control->GetProperty("position").ToInt();
            ASSERT_NE(dragged, 0) << "the drag moved nothing";
            ASSERT_TRUE(game.Find(std::string(c.name) + "/image_slider/image_sliderselected")
                            ->GetVisible());
            ASSERT_NO_FATAL_FAILURE(game.CutDrag(cover, c.away.x, c.away.y));
            // After the cut, A is on top again.
            ASSERT_EQ(game.Top()->GetName(), "A");
            Journal().clear();
            // Moving along the track and back to the press point, with the drag cut, must not move
            // the control.
            game.MouseMove(c.away.x, c.away.y);
            game.MouseMove(c.press.x, c.press.y);
            EXPECT_EQ(control->GetProperty("position").ToInt(), dragged);
            EXPECT_FALSE(dynamic_cast<TControlWidget&>(*control).GetPressed());
            EXPECT_FALSE(window->GetMouseCapture());
            EXPECT_TRUE(game.Find(std::string(c.name) + "/image_slider/image_slidernormal")
                            ->GetVisible());
            EXPECT_FALSE(game.Find(std::string(c.name) + "/image_slider/image_sliderselected")
                             ->GetVisible());
            EXPECT_FALSE(JournalHas(std::string("event A ") + c.name + " 3"));
        }
    }
}

// ---------------------------------------------------------------------------
// Cursors

TEST_F(GameShellTest, AScreenSwitchesTheCursorAndHidingBringsBackTheOneBefore) {
    // With no default_cursor_name, the first cursor, "arrow", is the default.
    Start(GameOf("",
                 R"(<cursors>
                          <cursor name="arrow"><widget type="qm_game_leaf" width="2" height="2"/></cursor>
                          <cursor name="hand"><widget type="qm_game_leaf" width="2" height="2"/></cursor>
                        </cursors>)" +
                     ScreensOf(ScreenOf("A", "", 0, R"(cursor_name="hand")") + ScreenOf("B", ""))));
    Journal().clear();
    Game().ShowGameScreen("A", nullptr);
    EXPECT_EQ(Game().GetCursors()->GetCurrentCursor()->GetName(), "hand");
    Game().ShowGameScreen("B", nullptr);  // no cursor of its own: the default
    EXPECT_EQ(Game().GetCursors()->GetCurrentCursor()->GetName(), "arrow");
    // Closing B brings back A's "hand" before A is activated and told of the close.
    Game().CloseGameScreen(harness->Screen("B"), nullptr);
    EXPECT_EQ(Game().GetCursors()->GetCurrentCursor()->GetName(), "hand");
    // Closing A restores the cursor current before A was shown, "arrow".
    Game().CloseGameScreen(harness->Screen("A"), nullptr);
    EXPECT_EQ(Game().GetCursors()->GetCurrentCursor()->GetName(), "arrow");
    EXPECT_EQ(Journal(), (std::vector<std::string>{
                             "show A -", "cursor hand", "aftershow A", "deactivate A", "show B -",
                             "cursor arrow", "aftershow B", "hide B", "cursor hand", "activate A",
                             "closed A B -", "hide A", "cursor arrow"}));
}

TEST_F(GameShellTest, HidingRestoresNoCursorWhenNoneWasCurrent) {
    // The collection is empty, so no cursor is current before A shows, and A's request for "hand"
    // finds nothing.
    Start(GameOf("", "<cursors/>" + ScreensOf(ScreenOf("A", "", 0, R"(cursor_name="hand")"))));
    Journal().clear();
    Game().ShowGameScreen("A", nullptr);
    Game().CloseGameScreen(harness->Screen("A"), nullptr);
    // With nothing current before, hiding A asks for no cursor at all.
    EXPECT_EQ(Journal(),
              (std::vector<std::string>{"show A -", "cursor hand", "aftershow A", "hide A"}));
}

}  // namespace
