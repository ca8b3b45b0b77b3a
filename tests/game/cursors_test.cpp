// The game's cursors: loading and saving, the default cursor, switching by
// name, and the current cursor drawn by the real game.
#include <gtest/gtest.h>

#include <string>

#include "core/storage/XMLStorage.h"
#include "game/Cursors.h"
#include "tests/game/ShellClassesFixture.h"
#include "tests/support/Colors.h"
#include "tests/support/LogCapture.h"

namespace {

using namespace gametest;

// Builds a fresh collection on each call and fills it from the XML text, so no case sees cursors
// or a current cursor left behind by another.
Ref<TCursorCollection> LoadCursors(const std::string& xml) {
    const Ref<TCursorCollection> cursors = CreateObject<TCursorCollection>();
    cursors->Load(LoadStorageFromXML(xml));
    return cursors;
}

// Whether the node holds the value at all.
bool Has(const Ref<IHierStorage>& node, const std::string& key) {
    // A missing key returns the default passed here, so comparing with that sentinel tells
    // "absent" from "written empty": a stored empty string still counts as held.
    return node->GetValue(key, Variant("(absent)")) != Variant("(absent)");
}

// The element a cursor saves itself into.
Ref<IHierStorage> Saved(const Ref<TCursor>& cursor) {
    // Writes the cursor into a new "cursor" document, turns that into XML text and parses the text
    // back, so callers see only what survives the text round trip. EXPECT is used because a fatal
    // assertion cannot return a value.
    const Ref<IHierStorageRoot> document = CreateStorage("cursor");
    EXPECT_TRUE(document->SaveObject(Query<IPersistObject>(cursor)));
    std::string xml;
    EXPECT_TRUE(document->SaveToXML(xml));
    return LoadStorageFromXML(xml);
}

// The cases cover each branch: a named cursor that exists, the same name in other case, a named
// cursor that is missing (falls to the first in document order), no setting (the first), and no
// cursors at all (empty, even with a setting).
TEST(CursorCollection, TheDefaultIsTheNamedCursorElseTheFirstElseNone) {
    struct TCase {
        const char* xml;
        const char* expected;
    };
    const TCase cases[] = {
        {R"(<cursors default_cursor_name="hand"><cursor name="arrow"/><cursor name="hand"/></cursors>)",
         "hand"},
        {R"(<cursors default_cursor_name="HAND"><cursor name="arrow"/><cursor name="hand"/></cursors>)",
         "HAND"},  // names ignore case; the setting's spelling is answered
        {R"(<cursors default_cursor_name="wait"><cursor name="arrow"/><cursor name="hand"/></cursors>)",
         "arrow"},
        {R"(<cursors><cursor name="arrow"/><cursor name="hand"/></cursors>)", "arrow"},
        {R"(<cursors default_cursor_name="wait"/>)", ""},
        {R"(<cursors/>)", ""},
    };
    for (const TCase& c : cases) {
        // Streaming the XML names the failing case in the report.
        EXPECT_EQ(LoadCursors(c.xml)->GetDefaultCursorName(), c.expected) << c.xml;
    }
}

TEST(CursorCollection, LoadsHotSpotsAndWidgetsAndSavesTheDefaultNameAlways) {
    // Kept alive across the load, in which two of the three widgets are rejected.
    TLogCapture log;
    const Ref<TCursorCollection> cursors = LoadCursors(R"(
      <cursors default_cursor_name="hand">
        <cursor name="arrow" hotspotx="3" hotspoty="-4">
          <widget type="qm_game_leaf" name="arrow_leaf" visible="yes" width="4" height="4"/>
        </cursor>
        <cursor name="hand"><widget type="no_such_widget"/></cursor>
        <cursor name="text"><widget type="GameScreen"/></cursor>
      </cursors>)");
    // All three cursors are counted although two end up with no widget: a widget that fails does
    // not drop its cursor.
    ASSERT_EQ(cursors->GetCount(), 3);
    const Ref<ICursor> arrow = cursors->Find(Variant("arrow"));
    // The hot spot keeps its sign, so "-4" loads as -4.
    EXPECT_EQ(arrow->GetHotSpot(), (TPoint{3, -4}));
    ASSERT_TRUE(arrow->GetWidget());
    EXPECT_EQ(arrow->GetWidget()->GetName(), "arrow_leaf");
    // Loading keeps the widget as the data has it.
    EXPECT_TRUE(arrow->GetWidget()->GetVisible());
    // An unknown type and an object that is no widget leave no widget.
    EXPECT_FALSE(cursors->Find(Variant("hand"))->GetWidget());
    EXPECT_FALSE(cursors->Find(Variant("text"))->GetWidget());

    // The setting is emptied before saving, so the checks below show that the attribute is written
    // even with an empty value.
    cursors->SetDefaultCursorNameSetting("");
    const Ref<IHierStorageRoot> document = CreateStorage("cursors");
    ASSERT_TRUE(document->SaveObject(Query<IPersistObject>(cursors)));
    std::string xml;
    ASSERT_TRUE(document->SaveToXML(xml));
    const Ref<IHierStorage> root = LoadStorageFromXML(xml);
    EXPECT_EQ(root->GetChildCount("cursor"), 3);
    // Has tells the empty attribute from a missing one; ReadString alone would answer "absent"
    // only when the attribute is missing.
    EXPECT_TRUE(Has(root, "default_cursor_name"));
    EXPECT_EQ(ReadString(root, "default_cursor_name", "absent"), "");
    // Reading the saved text again gives back the hot spot and the widget by name.
    const Ref<TCursorCollection> again = LoadCursors(xml);
    EXPECT_EQ(again->Find(Variant("arrow"))->GetHotSpot(), (TPoint{3, -4}));
    EXPECT_EQ(again->Find(Variant("arrow"))->GetWidget()->GetName(), "arrow_leaf");
}

TEST(Cursor, TheHotSpotIsSavedOnlyWhenItIsNotTheOrigin) {
    struct TCase {
        int32_t x, y;
        bool written;
    };
    // For {5, 0} only x is off the origin, yet both attributes must appear, with hotspoty as 0;
    // for {0, 0} neither appears.
    for (const TCase& c : {TCase{0, 0, false}, TCase{5, 0, true}, TCase{0, -3, true}}) {
        const Ref<TCursor> cursor = CreateObject<TCursor>();
        cursor->SetName("arrow");
        cursor->SetHotSpot(c.x, c.y);
        const Ref<IHierStorage> node = Saved(cursor);
        const std::string where = std::to_string(c.x) + "," + std::to_string(c.y);
        EXPECT_EQ(Has(node, "hotspotx"), c.written) << where;
        EXPECT_EQ(Has(node, "hotspoty"), c.written) << where;
        // No widget was set, so no widget element is written.
        EXPECT_EQ(node->GetChildCount("widget"), 0) << where;

        // The node is loaded back whether or not the attributes were written, so a missing hot
        // spot must read as the origin.
        const Ref<TCursor> loaded = CreateObject<TCursor>();
        loaded->Load(node);
        EXPECT_EQ(loaded->GetHotSpot(), (TPoint{c.x, c.y})) << where;
        EXPECT_EQ(loaded->GetName(), "arrow");
    }
}

TEST(Cursor, SettingAWidgetHidesIt) {
    const Ref<TCursor> cursor = CreateObject<TCursor>();
    const Ref<IWidget> leaf = Query<IWidget>(CreateObjectByName("qm_game_leaf"));
    leaf->SetVisible(true);
    // SetWidget hides the widget it receives, so a cursor shows nothing until it becomes current.
    cursor->SetWidget(leaf);
    EXPECT_EQ(cursor->GetWidget(), leaf);
    EXPECT_FALSE(leaf->GetVisible());
    // Passing nullptr clears the cursor's widget.
    cursor->SetWidget(nullptr);
    EXPECT_FALSE(cursor->GetWidget());
}

TEST(CursorCollection, SwitchingShowsOnlyTheCurrentCursorAndRefusesUnknownNames) {
    const Ref<TCursorCollection> cursors = LoadCursors(R"(
      <cursors>
        <cursor name="arrow"><widget type="qm_game_leaf" visible="yes"/></cursor>
        <cursor name="hand"><widget type="qm_game_leaf" visible="yes"/></cursor>
        <cursor name="empty"/>
      </cursors>)");
    const Ref<IWidget> arrow = cursors->Find(Variant("arrow"))->GetWidget();
    const Ref<IWidget> hand = cursors->Find(Variant("hand"))->GetWidget();
    // Loading alone makes no cursor current, not even the first.
    EXPECT_FALSE(cursors->GetCurrentCursor());

    // Becoming current shows hand's widget; arrow's widget is not touched.
    EXPECT_TRUE(cursors->SetCurrentCursor("hand"));
    EXPECT_EQ(cursors->GetCurrentCursor()->GetName(), "hand");
    EXPECT_TRUE(hand->GetVisible());
    EXPECT_TRUE(arrow->GetVisible());  // never current, left as loaded

    // "ARROW" finds arrow whatever its case, and the switch hides hand's widget, the one current
    // before.
    EXPECT_TRUE(cursors->SetCurrentCursor("ARROW"));
    EXPECT_FALSE(hand->GetVisible());
    EXPECT_TRUE(arrow->GetVisible());

    // A name that matches no cursor, or an empty name, returns false and leaves the current cursor
    // and its widget as they were.
    EXPECT_FALSE(cursors->SetCurrentCursor("wait"));
    EXPECT_FALSE(cursors->SetCurrentCursor(""));
    EXPECT_EQ(cursors->GetCurrentCursor()->GetName(), "arrow");
    EXPECT_TRUE(arrow->GetVisible());

    // The current one again: still current and shown.
    EXPECT_TRUE(cursors->SetCurrentCursor("arrow"));
    EXPECT_TRUE(arrow->GetVisible());

    // A cursor without a widget can be current and shows nothing.
    EXPECT_TRUE(cursors->SetCurrentCursor("empty"));
    // Switching to a cursor with no widget still hides the widget of the cursor current before.
    EXPECT_FALSE(arrow->GetVisible());
    EXPECT_EQ(cursors->GetCurrentCursor()->GetName(), "empty");

    // A current cursor taken out of the collection and freed is current no
    // more.
    cursors->Delete(Variant("empty"));
    EXPECT_FALSE(cursors->GetCurrentCursor());
}

// A fixture of its own, so these tests run on the shell classes that OwnShellClassesTest sets up.
class GameCursorsTest : public OwnShellClassesTest {};

TEST_F(GameCursorsTest, TheGameStartsOnTheDefaultCursorAndASwitchRepaintsTheOldOnesPlace) {
    TGameHarness& game = Start(GameOf(R"(maings="A")", R"(
      <cursors default_cursor_name="arrow">
        <cursor name="hand" hotspotx="1" hotspoty="1">
          <widget type="qm_game_leaf" width="2" height="2" color="$FF0000FF"/>
        </cursor>
        <cursor name="arrow" hotspotx="2" hotspoty="3">
          <widget type="qm_game_leaf" width="8" height="8" color="$FFFFFFFF"/>
        </cursor>
      </cursors>)" + ScreensOf(PlainScreen("A", 0, 0, 640, 480, kDark))));
    ASSERT_TRUE(game.Game());
    const Ref<ICursorCollection> cursors = Game().GetCursors();
    // The game's collection is this concrete class, not some other ICursorCollection.
    ASSERT_TRUE(dynamic_cast<TCursorCollection*>(cursors.get()));
    EXPECT_EQ(cursors->GetCurrentCursor()->GetName(), "arrow");
    // The engine reports its own cursor hidden while the game's cursor widget is drawn.
    EXPECT_FALSE(game.Engine().IsCursorVisible());

    // The arrow's hot spot (2,3) is subtracted from the pointer: 100-2 = 98 and 100-3 = 97 give
    // its top left, and its 8 pixels of width and height reach 105 and 104.
    game.MouseMove(100, 100);
    game.Step(2);
    // The arrow covers 98..105 x 97..104.
    EXPECT_EQ(game.Pixel(98, 97), kWhite);
    EXPECT_EQ(game.Pixel(105, 104), kWhite);
    // One pixel left of the arrow, the screen's dark shows.
    EXPECT_EQ(game.Pixel(97, 97), kDark);

    // The hand's hot spot (1,1) puts its 2x2 widget at 99..100 on both axes.
    ASSERT_TRUE(cursors->SetCurrentCursor("hand"));
    game.Step(1);
    // Only the hand shows, 99..100 x 99..100; the arrow's place is drawn
    // again from the screen.
    EXPECT_EQ(game.Pixel(99, 99), kBlue);
    EXPECT_EQ(game.Pixel(100, 100), kBlue);
    EXPECT_EQ(game.Pixel(98, 97), kDark);
    EXPECT_EQ(game.Pixel(105, 104), kDark);
    // 101,101 lies inside the old arrow but outside the hand, so the arrow's pixels were replaced
    // by the screen, not left behind.
    EXPECT_EQ(game.Pixel(101, 101), kDark);
    // The switch hid the widget of the cursor that was current before.
    EXPECT_FALSE(cursors->Find(Variant("arrow"))->GetWidget()->GetVisible());
}

}  // namespace
