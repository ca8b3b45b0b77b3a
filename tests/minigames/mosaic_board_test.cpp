// The big mosaic's screen on the real game shell: the level option read into
// a grid, the shuffle, the clicks that select, deselect and exchange, the
// end of the level, the closing flow through the statistics screen back to
// the screen below, the pause menu, and the map's snapshot. The screens the
// mosaic opens are recording stand-ins; the scroll scenario is the map's
// own, which reports only when it finds the map's snapshot where it looks.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "core/base/Random.h"
#include "engine/surface/EngineSurface.h"
#include "tests/minigames/MosaicTestSupport.h"

namespace {

using namespace mosaictest;

class MosaicBoard : public GameShellTest {
protected:
    void SetUp() override {
        GameShellTest::SetUp();
        RegisterMosaicTestClasses();
    }

    // Builds a fresh 1024 by 768 harness whose only screen at start is GS_Below, with the mosaic
    // and the screens it opens declared beside it. It gives the mosaic its picture and sets a
    // valid 2 by 2 level option for "japan", so a test that writes no option still gets a 2 by 2
    // board.
    TGameHarness& StartBoard(const TWindowOptions& o = {}, bool realStatistics = false) {
        // The old harness is released before the new one is made, so a test that calls this twice
        // never has two games alive at once.
        harness.reset();
        harness = std::make_unique<TGameHarness>(1024, 768);
        const std::string screens =
            PlainScreen("GS_Below", 0, 0, 1024, 768, 0xFF000080) +
            MosaicScreenOf("GS_GameBigMosaic", "QmMosaicTestScreen", o) +
            (realStatistics ? RealStatistics()
                            : PlainScreen("GS_StatBigMosaic", 0, 0, 100, 100, 0xFF808080)) +
            PlainScreen("GS_MiniMenuBrief", 0, 0, 100, 100, 0xFF808080) +
            PlainScreen("GS_HelpMosaic", 0, 0, 100, 100, 0xFF808080) +
            PlainScreen("GS_Options", 0, 0, 100, 100, 0xFF808080);
        harness->Start(GameOf(R"(maings="GS_Below")", ScreensOf(screens)));
        // One step lets the start screen come up before the picture and the option are set.
        harness->Step(1);
        GiveMosaicPicture(*harness, "japan_mosaic");
        Game().SetOptionValue("mosaic_level_paramsjapan",
                              Variant("\\rows=2\\cols=2\\resourcename=japan_mosaic"
                                      "\\level_tips=Corners first"));
        // Clearing the journal last means every CountJournal and JournalHas in a test sees only
        // what happened after the board was set up.
        Journal().clear();
        return *harness;
    }

    // The levelTips leaf starts with empty text, so a later check of its text shows what the
    // statistics screen wrote into it.
    static std::string RealStatistics() {
        return R"(<gamescreen name="GS_StatBigMosaic" type="QuillmarchGameScreenBigMosaicStat"><window><widgets>
                    <widget type="qm_game_leaf" name="levelTips" width="300" height="20" mousestop="no"
                            extraparams="\text="/>
                    <widget type="qm_game_leaf" name="button_ok" visible="yes" mousestop="yes"
                            anchor_left="500" anchor_top="400" width="40" height="20"/>
                  </widgets></window></gamescreen>)";
    }

    TMosaicTestScreen& Mosaic() const {
        // The cast is not checked; it relies on the mosaic screen being declared with the
        // QmMosaicTestScreen class that RegisterMosaicTestClasses makes known.
        return *dynamic_cast<TMosaicTestScreen*>(harness->Screen("GS_GameBigMosaic").get());
    }
    Ref<IWidget> MosaicWidget(const std::string& path) const {
        return harness->Screen("GS_GameBigMosaic")->GetWindowWidget()->FindWidget(path);
    }
    // Cells are the children of cells_group inside move_group, stored row by row; the first test
    // checks that order.
    Ref<IWidgetCollection> Cells() const {
        return MosaicWidget("move_group/cells_group")->GetChildren();
    }
    Ref<IWidget> CellAt(int row, int col) const {
        return Cells()->GetWidgetByName("cell_" + std::to_string(row) + "_" + std::to_string(col));
    }
    TPoint Center(int row, int col) const {
        // Cells start at the left and top of the board, so the centre of cell (row, col) is one
        // half cell past its corner. On a 3 by 3 board of 341 by 256 cells, cell (1, 0) has its
        // centre at (170, 384).
        return {col * Mosaic().GetCellWidth() + Mosaic().GetCellWidth() / 2,
                row * Mosaic().GetCellHeight() + Mosaic().GetCellHeight() / 2};
    }
    void ClickCell(int row, int col, uint8_t button = SDL_BUTTON_LEFT) {
        const TPoint p = Center(row, col);
        // The click goes through the harness and the platform's mouse events, not straight into
        // the screen's handler.
        harness->Click(p.x, p.y, button);
    }

    void ShowMosaic(const std::string& mapPart = "japan") {
        // The showing passes the map part and a level name wrapped in percent signs;
        // ShowGameScreen must accept it, or the test stops here.
        ASSERT_TRUE(Game().ShowGameScreen(
            "GS_GameBigMosaic",
            Params({{"active_map_part", mapPart}, {"LevelName", "%" + mapPart + "%"}})));
    }
    // Shown, and stepped until the board takes clicks, with the help the
    // scroll scenario opens closed again, and on until the opening scenario
    // shows the cells.
    void ShowAndOpen(const std::string& mapPart = "japan") {
        ShowMosaic(mapPart);
        // The loop is capped at 300 steps so that a board that never opens fails the assert below
        // rather than hanging the test.
        for (int i = 0; i < 300 && Mosaic().GetBoardState() != mbs_Playing; ++i) {
            harness->Step(1, 10);
        }
        ASSERT_EQ(Mosaic().GetBoardState(), mbs_Playing);
        // The help only opens when the scroll scenario reports, so with the snapshot inside the
        // move group it does not appear and nothing needs closing.
        if (harness->StackNames() == "GS_Below GS_GameBigMosaic GS_HelpMosaic") {
            Game().CloseGameScreen(harness->Screen("GS_HelpMosaic"), nullptr);
            harness->Step(1);
        }
        ASSERT_EQ(harness->StackNames(), "GS_Below GS_GameBigMosaic");
        WaitForCells();
    }
    void WaitForCells() {
        const Ref<IWidget> cells = MosaicWidget("move_group/cells_group");
        // A board can be playing while its cells are still hidden. Clicks before the cells show
        // are ignored, so a test waits here before it clicks.
        for (int i = 0; i < 300 && !cells->GetVisible(); ++i) harness->Step(1, 10);
        ASSERT_TRUE(cells->GetVisible());
    }

    static Ref<IParamCollection> Params(
        std::initializer_list<std::pair<std::string, std::string>> values) {
        const Ref<IParamCollection> params = NewParams();
        // Every value is stored as a string Variant, so numbers and flags reach the screen as
        // text.
        for (const auto& [name, value] : values) params->SetValue(name, Variant(value));
        return params;
    }
    // The tests read state 0 as a cell that is away from home, 1 as at home and 2 as held by a
    // running exchange.
    static Variant StateOf(const Ref<IWidget>& cell) { return cell->GetProperty("state"); }
    static bool HasMarker(const Ref<IWidget>& cell) {
        // A selected cell carries a child named "selected", and deselecting removes it.
        return cell->GetChildren()->GetWidgetByName("selected") != nullptr;
    }
};

// ---------------------------------------------------------------------------
// The level option and the grid

TEST_F(MosaicBoard, TheLevelOptionGivesTheGridAndTheCellsArePlacedRowByRow) {
    // Each case rebuilds the board on the same screen. The case order matters: the sixth case
    // checks that the tips of the case before it do not carry over to a map part that has no
    // option.
    StartBoard();
    const struct {
        const char* option;  // null: no option for the map part "rome"
        int rows, cols, width, height;
        std::string resource, tips;
        bool logged;
    } cases[] = {
        {nullptr, 3, 3, 341, 256, "", "", false},
        {"\\rows=4\\cols=5", 4, 5, 204, 192, "", "", false},
        {"\\rows=x\\cols=2", 3, 2, 512, 256, "", "", false},
        {"\\rows=1\\cols=2", 1, 2, 512, 768, "", "", false},
        {"\\resourcename=japan_mosaic\\level_tips=Corners first\\ROWS=7", 3, 3, 341, 256,
         "japan_mosaic", "Corners first", false},
        // Each location has tips of its own or none.
        {nullptr, 3, 3, 341, 256, "", "", false},
        {"\\rows=0\\cols=5", 3, 5, 204, 256, "", "", true},
        {"\\rows=-2", 3, 3, 341, 256, "", "", true},
        {"\\rows=100000", 3, 3, 341, 256, "", "", true},
        {"\\rows=1\\cols=1", 3, 3, 341, 256, "", "", true},
    };
    // The expected sizes match 1024 and 768 divided by columns and rows, rounded down: 3 columns
    // give 1024/3 = 341 and 4 rows give 768/4 = 192.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.option ? c.option : "(none)");
        const size_t logged = harness->Log().Lines().size();
        // The "japan" option is never cleared, so the cases with no option build "rome" instead,
        // and no option exists for that map part.
        if (c.option) Game().SetOptionValue("mosaic_level_paramsjapan", Variant(c.option));
        Mosaic().BuildBoard(c.option ? "japan" : "rome");
        EXPECT_EQ(Mosaic().GetRows(), c.rows);
        EXPECT_EQ(Mosaic().GetCols(), c.cols);
        EXPECT_EQ(Mosaic().GetCellWidth(), c.width);
        EXPECT_EQ(Mosaic().GetCellHeight(), c.height);
        EXPECT_EQ(Mosaic().GetResourceName(), c.resource);
        EXPECT_EQ(Mosaic().GetLevelTips(), c.tips);
        EXPECT_EQ(MosaicWidget("move_group/mosaic_mat")->GetProperty("resourcename"),
                  Variant(c.resource + "Mat"));
        const auto& lines = harness->Log().Lines();
        // A log line naming the option is expected only for values that parse but are out of range
        // (0, negative, 100000, or a 1 by 1 grid). In each of these the bad value falls back to 3,
        // while "x" falls back to 3 without a log line. Only the most recent line is compared, and
        // only when the build added lines.
        EXPECT_EQ(lines.size() > logged &&
                      lines.back().find("MOSAIC: mosaic_level_paramsjapan") != std::string::npos,
                  c.logged);
        const Ref<IWidgetCollection> cells = Cells();
        // A 1 by 1 grid is rejected as a whole: both rows and columns fall back to 3, even though
        // cols=1 alone would be in range.
        ASSERT_EQ(cells->GetCount(), c.rows * c.cols);
        for (int k = 0; k < cells->GetCount(); ++k) {
            const Ref<IWidget> cell = cells->GetWidgetByIndex(k);
            // Cell k sits at row k / cols and column k % cols. With 5 columns, k = 7 is cell_1_2
            // at left 2*204 = 408 and top 1*192 = 192.
            const int row = k / c.cols, col = k % c.cols;
            EXPECT_EQ(cell->GetName(), "cell_" + std::to_string(row) + "_" + std::to_string(col));
            EXPECT_EQ(cell->GetLeft(), col * c.width) << k;
            EXPECT_EQ(cell->GetTop(), row * c.height) << k;
            EXPECT_EQ(cell->GetProperty("picture"), Variant(c.resource));
        }
    }
    // Building alone leaves the cells and the close button hidden; they appear only through the
    // opening and the end of the level.
    EXPECT_FALSE(MosaicWidget("move_group/cells_group")->GetVisible());
    EXPECT_FALSE(MosaicWidget("button_close")->GetVisible());
}

TEST_F(MosaicBoard, AnOptionThatIsNoTextGivesTheDefaultBoard) {
    StartBoard();
    // The option holds an interface, not a string; the board falls back to 3 by 3 with no resource
    // instead of failing.
    Game().SetOptionValue("mosaic_level_paramsjapan",
                          Variant(Ref<IInterface>(NewParams())));
    Mosaic().BuildBoard("japan");
    EXPECT_EQ(Mosaic().GetRows(), 3);
    EXPECT_EQ(Mosaic().GetCols(), 3);
    EXPECT_EQ(Mosaic().GetResourceName(), "");
    EXPECT_EQ(Cells()->GetCount(), 9);
}

TEST_F(MosaicBoard, TheShuffleLeavesNoCellHomeAndEveryPieceOnce) {
    StartBoard();
    const struct {
        int rows, cols, seeds;
    } sizes[] = {{1, 2, 30}, {2, 1, 30}, {2, 2, 100}, {2, 3, 60}, {3, 3, 60}, {5, 5, 20}};
    for (const auto& s : sizes) {
        Game().SetOptionValue(
            "mosaic_level_paramsjapan",
            Variant("\\rows=" + std::to_string(s.rows) + "\\cols=" + std::to_string(s.cols)));
        for (int seed = 0; seed < s.seeds; ++seed) {
            SCOPED_TRACE(::testing::Message() << s.rows << "x" << s.cols << " seed " << seed);
            // Seeding the shared random source before each build makes every seed's shuffle
            // repeatable, so a failing trace can be replayed.
            RandomSeed(uint32_t(seed));
            Mosaic().BuildBoard("japan");
            const Ref<IWidgetCollection> cells = Cells();
            ASSERT_EQ(cells->GetCount(), s.rows * s.cols);
            std::set<std::string> pieces;
            for (int k = 0; k < cells->GetCount(); ++k) {
                const Ref<IWidget> cell = cells->GetWidgetByIndex(k);
                ASSERT_EQ(cell->GetChildren()->GetCount(), 1);
                const Ref<IWidget> piece = cell->FindWidget("picture");
                ASSERT_TRUE(piece);
                const std::string at = piece->GetProperty("row").ToString() + "," +
                                       piece->GetProperty("col").ToString();
                // No cell may hold its own piece after the shuffle. Each cell must have state 0,
                // and the set of piece coordinates must reach rows*cols, so no piece is lost or
                // repeated.
                ASSERT_NE(at, cell->GetProperty("row").ToString() + "," +
                                  cell->GetProperty("col").ToString());
                ASSERT_EQ(StateOf(cell), Variant(0));
                pieces.insert(at);
            }
            ASSERT_EQ(int(pieces.size()), s.rows * s.cols);
        }
    }
}

// A one-row board whose cell k holds the piece of column pieces[k] (-1: no
// piece); cells beyond pieces.size() are removed.
void Arrange(const Ref<IWidgetCollection>& cells, const std::vector<int>& pieces) {
    // The pieces are first collected by their column; this relies on a one-row board where every
    // column from 0 to count-1 holds exactly one piece.
    std::vector<Ref<IWidget>> byCol(size_t(cells->GetCount()));
    for (int k = 0; k < cells->GetCount(); ++k) {
        const Ref<IWidget> piece = cells->GetWidgetByIndex(k)->FindWidget("picture");
        byCol[size_t(piece->GetProperty("col").ToInt())] = piece;
    }
    while (cells->GetCount() > int(pieces.size())) cells->Delete(Variant(cells->GetCount() - 1));
    for (int k = 0; k < cells->GetCount(); ++k) {
        const Ref<IWidget> cell = cells->GetWidgetByIndex(k);
        // Each cell is emptied and then given the chosen piece or none. The piece widget is moved
        // from the byCol table, and each piece is used at most once if the indexes in pieces are
        // distinct.
        cell->GetChildren()->Clear();
        if (pieces[size_t(k)] >= 0)
            cell->GetChildren()->AddWidget(byCol[size_t(pieces[size_t(k)])]);
        // Only a cell holding the piece of its own column is marked at home; an empty cell gets
        // state 0.
        cell->SetProperty("state", Variant(pieces[size_t(k)] == k ? 1 : 0));
    }
}

TEST_F(MosaicBoard, AShuffleOfOneCellOrOfCellsWithoutPiecesEnds) {
    StartBoard();
    // One cell at home: no other cell can take its piece, and the pass ends.
    Game().SetOptionValue("mosaic_level_paramsjapan", Variant("\\rows=1\\cols=2"));
    Mosaic().BuildBoard("japan");
    // With {0} the 1 by 2 board is cut down to one cell that holds its own piece, and Shuffle must
    // return without moving it.
    Arrange(Cells(), {0});
    Mosaic().Shuffle();
    EXPECT_EQ(CellAt(0, 0)->FindWidget("picture")->GetProperty("col"), Variant("0"));

    // A cell without a piece takes no part; the others are shuffled.
    Game().SetOptionValue("mosaic_level_paramsjapan", Variant("\\rows=1\\cols=3"));
    Mosaic().BuildBoard("japan");
    // Cells 0 and 1 start at home and cell 2 is empty; the only shuffle that moves both held
    // pieces swaps them, and the empty cell stays empty.
    Arrange(Cells(), {0, 1, -1});
    Mosaic().Shuffle();
    EXPECT_EQ(CellAt(0, 0)->FindWidget("picture")->GetProperty("col"), Variant("1"));
    EXPECT_EQ(CellAt(0, 1)->FindWidget("picture")->GetProperty("col"), Variant("0"));
    EXPECT_EQ(CellAt(0, 2)->GetChildren()->GetCount(), 0);
}

// ---------------------------------------------------------------------------
// Clicks

TEST_F(MosaicBoard, ClicksSelectDeselectAndExchangeOnceTheScrollHasReported) {
    TGameHarness& game = StartBoard();
    ShowMosaic();
    // The scroll has not reported yet, so the click neither selects nor plays a sound.
    EXPECT_EQ(Mosaic().GetBoardState(), mbs_Opening);
    ClickCell(0, 0);
    EXPECT_FALSE(Mosaic().GetSelectedCell());
    EXPECT_EQ(CountJournal("sound sound_buttonclick"), 0);

    // The scroll scenario's report lets the board take clicks and opens the
    // help.
    for (int i = 0; i < 30 && Mosaic().GetBoardState() != mbs_Playing; ++i) game.Step(1, 10);
    EXPECT_EQ(Mosaic().GetBoardState(), mbs_Playing);
    EXPECT_EQ(game.StackNames(), "GS_Below GS_GameBigMosaic GS_HelpMosaic");
    Game().CloseGameScreen(game.Screen("GS_HelpMosaic"), nullptr);
    game.Step(1);
    // The cells take clicks once the opening scenario has shown them.
    ClickCell(0, 0);
    EXPECT_FALSE(Mosaic().GetSelectedCell());
    WaitForCells();

    const Ref<IWidget> a = CellAt(0, 0), b = CellAt(0, 1), home = CellAt(1, 1);
    ClickCell(0, 0);
    EXPECT_EQ(Mosaic().GetSelectedCell(), a);
    EXPECT_TRUE(HasMarker(a));
    // Selecting a cell hides its picture's shadow, and deselecting it shows the shadow again; each
    // of the two clicks plays the click sound once.
    EXPECT_EQ(a->GetProperty("picture/shadow/visible"), Variant(false));
    ClickCell(0, 0);
    EXPECT_FALSE(Mosaic().GetSelectedCell());
    EXPECT_FALSE(HasMarker(a));
    EXPECT_EQ(a->GetProperty("picture/shadow/visible"), Variant(true));
    EXPECT_EQ(CountJournal("sound sound_buttonclick"), 2);

    // A cell at home: the first click sounds but selects nothing, a second
    // click on it does nothing at all.
    home->SetProperty("state", Variant(1));
    ClickCell(1, 1);
    EXPECT_FALSE(Mosaic().GetSelectedCell());
    EXPECT_EQ(CountJournal("sound sound_buttonclick"), 3);
    // With a selected, the click on the home cell neither sounds nor changes the selection, so the
    // count rises only by the click on a: 3 to 4.
    ClickCell(0, 0);
    ClickCell(1, 1);
    EXPECT_EQ(Mosaic().GetSelectedCell(), a);
    EXPECT_EQ(CountJournal("sound sound_buttonclick"), 4);

    // Clicking a second cell plays the sound, drops the selection and its marker, and adds an
    // exchange scenario named from both cells, first the selected one and then the clicked one.
    ClickCell(0, 1);
    EXPECT_FALSE(Mosaic().GetSelectedCell());
    EXPECT_FALSE(HasMarker(a));
    EXPECT_EQ(CountJournal("sound sound_buttonclick"), 5);
    const Ref<IWidget> exchange =
        MosaicWidget("move_group/scenario_group/exchange_cell_0_0_cell_0_1");
    ASSERT_TRUE(exchange);
    EXPECT_EQ(exchange->GetProperty("cell1"), Variant("cell_0_0"));
    EXPECT_EQ(exchange->GetProperty("cell2"), Variant("cell_0_1"));
    // Cells in an exchange take no part in clicks.
    game.Step(1, 10);
    EXPECT_EQ(StateOf(b), Variant(2));
    ClickCell(0, 1);
    EXPECT_FALSE(Mosaic().GetSelectedCell());
}

// A tile is picked up by its press alone and nothing follows the held
// button: when a screen comes over the board and takes the release, or when
// the release is lost, the tile stays picked up and moves of the pointer
// over another tile exchange nothing.
TEST_F(MosaicBoard, APressThatLosesItsReleasePicksUpTheTileAndNothingMore) {
    // Both ways of losing the release run in a loop, each on a fresh harness. With a screen name,
    // CutDrag puts that screen over the board; with an empty name the release is simply lost.
    for (const std::string cover : {"GS_MiniMenuBrief", ""}) {
        SCOPED_TRACE(cover.empty() ? "the release is lost" : "a screen comes over");
        TGameHarness& game = StartBoard();
        ShowAndOpen();
        const Ref<IWidget> a = CellAt(0, 0);
        const TPoint from = Center(0, 0), over = Center(1, 1);
        // The press alone selects the tile, before any release.
        game.MouseDown(from.x, from.y);
        ASSERT_EQ(Mosaic().GetSelectedCell(), a);
        // CutDrag can fail fatally inside itself; the wrapper stops this pass instead of going on
        // with a broken drag.
        ASSERT_NO_FATAL_FAILURE(game.CutDrag(cover, over.x, over.y));
        game.MouseMove(over.x, over.y);
        game.MouseMove(Center(0, 1).x, Center(0, 1).y);
        game.Step(2, 10);
        EXPECT_EQ(Mosaic().GetSelectedCell(), a);
        EXPECT_TRUE(HasMarker(a));
        const Ref<IWidgetCollection> scenarios =
            MosaicWidget("move_group/scenario_group")->GetChildren();
        // rfind with position 0 tests for a prefix: no scenario may be named "exchange_…", so
        // moving over other tiles started no exchange.
        for (int32_t i = 0; i < scenarios->GetCount(); ++i)
            EXPECT_NE(scenarios->GetWidgetByIndex(i)->GetName().rfind("exchange_", 0), 0u)
                << scenarios->GetWidgetByIndex(i)->GetName();
        // The 2 by 2 board starts with no piece at home, so every cell still having state 0 means
        // no exchange took place.
        for (int32_t i = 0; i < Cells()->GetCount(); ++i)
            EXPECT_EQ(StateOf(Cells()->GetWidgetByIndex(i)), Variant(0));
    }
}

TEST_F(MosaicBoard, PressesOfEveryButtonCountButDoubleClicksAndReleasesDoNot) {
    StartBoard();
    ShowAndOpen();
    const TPoint p = Center(1, 0);
    const struct {
        int32_t code;
        bool selects;
    } cases[] = {{kMouseLeftDown, true},    {kMouseMiddleDown, true},    {kMouseRightDown, true},
                 {kMouseLeftDouble, false}, {kMouseMiddleDouble, false}, {kMouseRightDouble, false},
                 {kMouseLeftUp, false},     {kMouseMove, false}};
    // Before each code the selection is cleared, so each case checks one event on its own. Presses
    // of the left, middle and right buttons select, while double clicks, a release and a move do
    // not.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        Mosaic().DeselectCell();
        Mosaic().MouseEvent(c.code, p.x, p.y, 0);
        EXPECT_EQ(Mosaic().GetSelectedCell(), c.selects ? CellAt(1, 0) : nullptr);
    }
    // The right button through the platform too.
    Mosaic().DeselectCell();
    // This path goes through the harness with the platform's right button instead of calling
    // MouseEvent directly.
    ClickCell(1, 0, SDL_BUTTON_RIGHT);
    EXPECT_EQ(Mosaic().GetSelectedCell(), CellAt(1, 0));
}

TEST_F(MosaicBoard, TheBoardOpensWhenTheOpeningReportsWhereverTheMapSnapshotIs) {
    // The snapshot inside the move group: the scroll scenario finds nothing
    // and never reports; the opening scenario's report opens the board.
    TWindowOptions snapshotInMoveGroup;
    snapshotInMoveGroup.mapSurfaceInMoveGroup = true;
    TGameHarness& game = StartBoard(snapshotInMoveGroup);
    ShowMosaic();
    // Fifty steps of the opening are not enough to open the board when the scroll never reports;
    // the next twenty let the opening scenario report.
    game.Step(50, 20);
    EXPECT_EQ(Mosaic().GetBoardState(), mbs_Opening);
    game.Step(20, 20);
    EXPECT_EQ(Mosaic().GetBoardState(), mbs_Playing);
    // No help opened, since the help follows the scroll's report and the scroll never reported
    // here.
    EXPECT_EQ(game.StackNames(), "GS_Below GS_GameBigMosaic");
    ClickCell(0, 0);
    EXPECT_EQ(Mosaic().GetSelectedCell(), CellAt(0, 0));

    // Without an opening scenario the board takes clicks at once.
    TWindowOptions noOpening;
    // With an empty opening duration and no scroll there is nothing to wait for, so the board is
    // already playing when ShowMosaic returns.
    noOpening.openingDuration = "";
    noOpening.scroll = false;
    StartBoard(noOpening);
    ShowMosaic();
    EXPECT_EQ(Mosaic().GetBoardState(), mbs_Playing);
}

// ---------------------------------------------------------------------------
// Showing

TEST_F(MosaicBoard, ShowingPreparesTheMapSnapshotTheTipAndTheButtons) {
    // The map snapshot widget is looked for under move_group or at the window root, and both
    // placements must be prepared the same way.
    for (const bool inMoveGroup : {true, false}) {
        SCOPED_TRACE(inMoveGroup ? "in move_group" : "at the root");
        TWindowOptions o;
        o.mapSurfaceInMoveGroup = inMoveGroup;
        StartBoard(o);
        const std::string prefix = inMoveGroup ? "move_group/" : "";
        const Ref<ISurface> snapshot = MakeRef<TSurface>();
        Ref<IParamCollection> params =
            Params({{"active_map_part", "japan"}, {"show_scroll", "yes"}});
        // The snapshot goes in as an interface; the check below compares raw pointers, so the
        // widget must hold the same object and not a copy.
        params->SetValue("surface", Variant(Ref<IInterface>(snapshot)));
        ASSERT_TRUE(Game().ShowGameScreen("GS_GameBigMosaic", params));

        const Ref<IWidget> surface = MosaicWidget(prefix + "map_surface");
        EXPECT_TRUE(surface->GetVisible());
        EXPECT_EQ(surface->GetTop(), 0.0);
        EXPECT_EQ(surface->GetProperty("shifttop"), Variant(0));
        EXPECT_EQ(surface->GetHeight(), 768);
        EXPECT_EQ(surface->GetProperty("surface").ToInterface().get(),
                  Ref<IInterface>(snapshot).get());
        // These are the starting positions at the moment of showing: the scroll, the tip and the
        // move group, with the skip button disabled until later.
        EXPECT_EQ(MosaicWidget(prefix + "scroll")->GetTop(), -57.0);
        EXPECT_EQ(MosaicWidget("move_group")->GetLeft(), 0.0);
        EXPECT_FALSE(MosaicWidget("button_skip")->GetEnabled());
        EXPECT_TRUE(MosaicWidget("game_tip")->GetVisible());
        EXPECT_EQ(MosaicWidget("game_tip")->GetTop(), -100.0);
        EXPECT_EQ(Mosaic().GetMapPart(), "japan");

        // Without "show_scroll" the snapshot is hidden.
        Game().CloseGameScreen(harness->Screen("GS_GameBigMosaic"), nullptr);
        harness->Step(1);
        ASSERT_TRUE(
            Game().ShowGameScreen("GS_GameBigMosaic", Params({{"active_map_part", "japan"}})));
        // The surface widget was looked up at the first showing; this check expects the screen to
        // keep that widget across showings and hide it when "show_scroll" is absent.
        EXPECT_FALSE(surface->GetVisible());
    }
}

// ---------------------------------------------------------------------------
// The end of the level

TEST_F(MosaicBoard, TheLastExchangeEndsTheLevelAndTheStatisticsLeadBackWithTheResult) {
    TGameHarness& game = StartBoard();
    // On a 1 by 2 board the shuffle must swap the two pieces, so one exchange brings both home and
    // ends the level.
    Game().SetOptionValue("mosaic_level_paramsjapan",
                          Variant("\\rows=1\\cols=2\\level_tips=Corners first"));
    ShowAndOpen();
    const Ref<IWidget> a = CellAt(0, 0), b = CellAt(0, 1);
    ClickCell(0, 0);
    ClickCell(0, 1);
    int frames = 0;
    // The loop runs until both cells are home, for at most 200 steps. Every step before that must
    // show the level not ended and the close button hidden.
    while (!(StateOf(a) == Variant(1) && StateOf(b) == Variant(1)) && frames < 200) {
        EXPECT_FALSE(Mosaic().GetLevelEnded());
        EXPECT_FALSE(MosaicWidget("button_close")->GetVisible());
        game.Step(1, 10);
        ++frames;
    }
    // Ended within the frame that brought the last piece home.
    EXPECT_TRUE(Mosaic().GetLevelEnded());
    EXPECT_EQ(CountJournal("sound sound_level_completed"), 1);
    // One exchange plays the correct-click sound once, even though it brings two pieces home.
    EXPECT_EQ(CountJournal("sound sound_correct_click"), 1);
    EXPECT_TRUE(MosaicWidget("button_close")->GetVisible());
    EXPECT_TRUE(MosaicWidget("timer")->GetPaused());
    // Ten more steps must not play the completion sound a second time.
    game.Step(10, 10);
    EXPECT_EQ(CountJournal("sound sound_level_completed"), 1);

    // Close: the closing scenario runs, then the statistics show the tips.
    game.Click(920, 710);
    EXPECT_FALSE(MosaicWidget("button_close")->GetVisible());
    EXPECT_TRUE(MosaicWidget("move_group/scenario_group/scenario_end_level"));
    for (int i = 0; i < 100 && game.StackNames() == "GS_Below GS_GameBigMosaic"; ++i) {
        game.Step(1, 10);
    }
    EXPECT_EQ(game.StackNames(), "GS_Below GS_GameBigMosaic GS_StatBigMosaic");
    // The statistics screen is shown with the level's tips from the option set above.
    EXPECT_TRUE(JournalHas("show GS_StatBigMosaic level_tips=Corners first"));

    // Closing the statistics also closes the mosaic. The screen below gets the map part and
    // level_completed=yes, and the board's cells and scenarios are cleared.
    Game().CloseGameScreen(game.Screen("GS_StatBigMosaic"), nullptr);
    game.Step(1);
    EXPECT_EQ(game.StackNames(), "GS_Below");
    EXPECT_TRUE(
        JournalHas("closed GS_Below GS_GameBigMosaic active_map_part=japan,level_completed=yes"));
    EXPECT_EQ(Cells()->GetCount(), 0);
    EXPECT_EQ(MosaicWidget("move_group/scenario_group")->GetChildren()->GetCount(), 0);

    // A new showing builds a new board.
    ShowMosaic();
    EXPECT_FALSE(Mosaic().GetLevelEnded());
    EXPECT_EQ(Mosaic().GetBoardState(), mbs_Opening);
    EXPECT_EQ(StateOf(CellAt(0, 0)), Variant(0));
}

TEST_F(MosaicBoard, AWholeLevelPlayedByClicksEndsWithTheResultForTheScreenBelow) {
    TGameHarness& game = StartBoard({}, true);
    // A fixed seed makes the shuffle of the 2 by 2 board repeatable.
    RandomSeed(7);
    ShowAndOpen();
    // Each click pair brings at least one piece home: a cell holding a
    // foreign piece is exchanged with the cell that holds the piece it
    // lacks.
    for (int moves = 0; moves < 8 && !Mosaic().GetLevelEnded(); ++moves) {
        for (int row = 0; row < 2; ++row) {
            for (int col = 0; col < 2; ++col) {
                const Ref<IWidget> piece = CellAt(row, col)->FindWidget("picture");
                const int pieceRow = piece->GetProperty("row").ToInt();
                const int pieceCol = piece->GetProperty("col").ToInt();
                // Cells already at home are skipped; the board ignores clicks on them for
                // selection.
                if (pieceRow == row && pieceCol == col) continue;
                ClickCell(row, col);
                ClickCell(pieceRow, pieceCol);
                // The exchange takes its cells at its first step.
                game.Step(1, 20);
                EXPECT_EQ(StateOf(CellAt(row, col)), Variant(2));
                while (StateOf(CellAt(row, col)) == Variant(2)) game.Step(1, 20);
            }
        }
        // One more step after each round gives the board time to see that the last piece is home.
        game.Step(1, 20);
    }
    ASSERT_TRUE(Mosaic().GetLevelEnded());
    game.ClickAt("button_close");
    for (int i = 0; i < 100 && game.StackNames() == "GS_Below GS_GameBigMosaic"; ++i) {
        game.Step(1, 20);
    }
    ASSERT_EQ(game.StackNames(), "GS_Below GS_GameBigMosaic GS_StatBigMosaic");
    // The real statistics screen writes the level's tips into its levelTips leaf.
    EXPECT_EQ(game.Find("levelTips")->GetProperty("text"), Variant("Corners first"));
    // The OK button on the real statistics screen closes it and the mosaic under it, and the
    // screen below gets the result.
    game.ClickAt("button_ok");
    game.Step(1);
    EXPECT_EQ(game.StackNames(), "GS_Below");
    EXPECT_TRUE(
        JournalHas("closed GS_Below GS_GameBigMosaic active_map_part=japan,level_completed=yes"));
}

TEST_F(MosaicBoard, TheSkipButtonStartsTheClosingToo) {
    TGameHarness& game = StartBoard();
    ShowAndOpen();
    // The skip button is disabled when the screen is shown, so the event is sent straight to the
    // screen's handler instead of by a click.
    Query<IEventHandler>(game.Screen("GS_GameBigMosaic"))
        ->HandleEvent(MosaicWidget("button_skip"), 1, nullptr);
    EXPECT_TRUE(MosaicWidget("move_group/scenario_group/scenario_end_level"));
    // Fifty steps are allowed for the closing scenario to finish and open the statistics.
    game.Step(50, 10);
    EXPECT_EQ(game.StackNames(), "GS_Below GS_GameBigMosaic GS_StatBigMosaic");
}

// ---------------------------------------------------------------------------
// The pause menu

TEST_F(MosaicBoard, ThePauseMenusAnswerOpensTheRulesOrTheOptions) {
    TGameHarness& game = StartBoard();
    ShowAndOpen();
    const struct {
        const char* button;  // null: the menu closed without results
        std::string stack;
    } cases[] = {
        {"button_rules", "GS_Below GS_GameBigMosaic GS_HelpMosaic"},
        {"button_options", "GS_Below GS_GameBigMosaic GS_Options"},
        {"button_unpause", "GS_Below GS_GameBigMosaic"},
        {nullptr, "GS_Below GS_GameBigMosaic"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.button ? c.button : "(none)");
        // Each case opens the pause menu with this click, then closes it with the answer given as
        // a "Button" result, or with no result at all.
        game.Click(870, 710);
        ASSERT_EQ(game.StackNames(), "GS_Below GS_GameBigMosaic GS_MiniMenuBrief");
        Game().CloseGameScreen(game.Screen("GS_MiniMenuBrief"),
                               c.button ? Results("Button", c.button) : nullptr);
        game.Step(1);
        EXPECT_EQ(game.StackNames(), c.stack);
        // Any screen the answer opened is closed, so the next case starts again with the mosaic on
        // top.
        if (game.Top() != game.Screen("GS_GameBigMosaic")) {
            Game().CloseGameScreen(game.Top(), nullptr);
            game.Step(1);
        }
    }
}

TEST_F(MosaicBoard, LosingTheApplicationsFocusWhileShownOpensThePauseMenu) {
    TGameHarness& game = StartBoard();
    ShowAndOpen();
    // Becoming active while shown opens nothing.
    Mosaic().SetActive(true);
    EXPECT_EQ(game.StackNames(), "GS_Below GS_GameBigMosaic");
    // Losing focus while the mosaic is on top opens the pause menu over it.
    Mosaic().SetActive(false);
    EXPECT_EQ(game.StackNames(), "GS_Below GS_GameBigMosaic GS_MiniMenuBrief");
    // Below the menu the mosaic is not shown: nothing more opens.
    Mosaic().SetActive(false);
    EXPECT_EQ(game.StackNames(), "GS_Below GS_GameBigMosaic GS_MiniMenuBrief");
}

}  // namespace
