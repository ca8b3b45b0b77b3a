// The mini-games played on the game as built: the built definition and data
// folder under the screen harness. A location's big mosaic is opened as the
// map opens it, its shuffled tiles are put home by clicks, and its close
// button, statistics and OK bring the player back with the result; a bonus
// level is started from the bonus selection of a player whose location is
// completed, its three rounds are solved by clicks with the two tools, and
// its total enters the location's high-score table; and each location's bonus
// game, played by a scripted player at a person's pace and at a quick one,
// puts its trophy and its seeded high scores between the two. Screenshots of
// each step are written to test-artifacts/minigames of the build folder.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/base/Random.h"
#include "core/lang/MultiLanguages.h"
#include "core/storage/XMLStorage.h"
#include "engine/EngineStartup.h"
#include "game/GameConfig.h"
#include "game/GameScreen.h"
#include "game/HighScores.h"
#include "game/UserProfiles.h"
#include "minigames/BonusControl.h"
#include "minigames/MosaicScreen.h"
#include "nonogram/NonogramRules.h"
#include "nonogram/solver/LevelPicture.h"
#include "tests/data/BuiltGame.h"
#include "tests/support/GameHarness.h"
#include "tests/support/TempDir.h"
#include "tools/check/BonusScale.h"
#include "widgets/WidgetUtils.h"

namespace {

namespace fs = std::filesystem;

const char kPlayer[] = "Ada";

Ref<IParamCollection> Params(std::initializer_list<std::pair<const char*, const char*>> values) {
    const Ref<IParamCollection> params =
        Query<IParamCollection>(CreateAbstractObject(ClassOf<TParamCollection>()));
    for (const auto& [name, value] : values) params->SetValue(name, Variant(value));
    return params;
}

class MiniGamesOnBuiltData : public ::testing::Test {
protected:
    void SetUp() override {
        game_ = HarnessOnBuiltData(QM_BUILT_DATA_DIR);
        // The texts as the program shows them: the base language of the data.
        ASSERT_TRUE(GetMultiLanguages()->LoadLanguageFile(game_->Folder().File("lang/default.lng")));
        ASSERT_TRUE(StartBuiltDefinition(*game_));
        ASSERT_TRUE(ReachMainMenuWithPlayer(*game_, kPlayer));
        const Ref<IUserProfileCollection> profiles = game_->Game()->GetUserProfiles();
        ASSERT_TRUE(profiles->GetCurrent());
        ASSERT_EQ(profiles->GetCurrent()->GetName(), kPlayer);
    }
    void TearDown() override {
        EndBuiltGame(game_);
        LoadLanguage("");
    }

    bool OnTop(const std::string& name) const {
        const Ref<IGameScreenSlave> top = game_->Top();
        return top && top->GetName() == name;
    }
    Ref<IParamCollection> Profile() const {
        return game_->Game()->GetUserProfiles()->GetCurrent()->GetParams();
    }
    // Frames of frameMs (20 ms by default) until ready() holds, at most 20 s
    // of the game's clock.
    template <class F>
    bool RunUntil(F ready, int32_t frameMs = 20) {
        for (int i = 0; i < 20000 / frameMs && !ready(); ++i) game_->Step(1, frameMs);
        return ready();
    }
    // The window as the last frame left it, as a PNG in the artifacts.
    void Shot(const std::string& name) {
        const std::filesystem::path file = std::filesystem::path(QM_ARTIFACTS_DIR) / "minigames" / (name + ".png");
        EXPECT_TRUE(WriteFramePng(*game_, file)) << file;
    }

    // Solves the board's round by clicks: its full cells with the arrow, then
    // its empty ones with the hammer; afterFull runs between the two. Stops
    // when the round ends.
    void SolveRoundByClicks(TQuillmarchControlGameBonus& board,
                            const std::function<void()>& afterFull = {}) {
        const int32_t round = board.GetCurrentRound();
        const TNonogramRules& rules = board.Rules();
        for (const bool full : {true, false}) {
            game_->ClickAt(full ? "control_game_nonogram/image_select"
                                : "control_game_nonogram/image_hammer");
            for (int32_t r = 0; r < rules.Rows(); ++r) {
                for (int32_t c = 0; c < rules.Cols(); ++c) {
                    if (board.GetCurrentRound() != round ||
                        board.GetGameState() != TBonusGameState::kPlaying) {
                        return;
                    }
                    if ((rules.Value(r, c) == kCellFull) != full ||
                        (rules.Value(r, c) != kCellFull && rules.Value(r, c) != kCellEmpty)) {
                        continue;
                    }
                    game_->ClickAt(BoardCellPath(r, c));
                }
            }
            if (full && afterFull) afterFull();
        }
    }

    std::unique_ptr<TGameHarness> game_;
};

// --- The big mosaic

std::string CellPath(int32_t row, int32_t col) {
    return "move_group/cells_group/cell_" + std::to_string(row) + "_" + std::to_string(col);
}

std::string Lower(std::string text) {
    for (char& c : text) c = char(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

int32_t Whole(const Variant& value) {
    return value.IsString() ? std::stoi(value.ToString()) : value.ToInt();
}

TEST_F(MiniGamesOnBuiltData, AMosaicIsPutTogetherByClicksAndReportsItsLocation) {
    // As the map opens it above the location's scene, with the snapshot of
    // the screen below to roll away (here the main screen's).
    const Ref<ISurface> snapshot = game_->Engine().CreateSurface();
    snapshot->SetSize(1024, 768);
    auto* below = dynamic_cast<TGameScreen*>(game_->Screen("GS_Main").get());
    ASSERT_NE(below, nullptr);
    below->Render(*snapshot);
    const Ref<IParamCollection> params =
        Params({{"active_map_part", "rome"}, {"show_scroll", "yes"}});
    params->SetValue("surface", Variant(Ref<IInterface>(snapshot)));
    game_->Game()->ShowGameScreen("GS_GameBigMosaic", params);
    game_->Step(1);
    ASSERT_TRUE(OnTop("GS_GameBigMosaic"));
    auto* mosaic = dynamic_cast<TQuillmarchGameScreenGameBigMosaic*>(game_->Top().get());
    ASSERT_NE(mosaic, nullptr);
    EXPECT_EQ(mosaic->GetResourceName(), "minigames_mosaic_rome");
    EXPECT_EQ(mosaic->GetRows(), 3);
    EXPECT_EQ(mosaic->GetCols(), 4);
    EXPECT_EQ(game_->Find("move_group/mosaic_mat")->GetProperty("resourcename").ToString(),
              "minigames_mosaic_romeMat");
    game_->Step(20, 20);
    Shot("01-mosaic-opening");

    // The opening ends in the help, then the board takes clicks.
    ASSERT_TRUE(RunUntil([&] { return OnTop("GS_HelpMosaic"); }));
    Shot("02-mosaic-help");
    game_->ClickAt("button_ok");
    game_->Step(1);
    ASSERT_TRUE(OnTop("GS_GameBigMosaic"));
    EXPECT_EQ(mosaic->GetBoardState(), mbs_Playing);

    const int32_t rows = mosaic->GetRows(), cols = mosaic->GetCols();
    // Shuffled: no tile starts home, and the tip asks for swaps.
    for (int32_t r = 0; r < rows; ++r) {
        for (int32_t c = 0; c < cols; ++c) {
            EXPECT_EQ(Whole(game_->Find(CellPath(r, c))->GetProperty("state")), 0) << r << c;
        }
    }
    const auto tip = [&] {
        return Lower(game_->Find("game_tip/text")->GetProperty("text_utf8").ToString());
    };
    EXPECT_NE(tip().find("swap the tiles"), std::string::npos) << tip();
    // The first tile picked up shows the selection.
    game_->ClickAt(CellPath(0, 0));
    game_->Step(1);
    ASSERT_TRUE(game_->Find(CellPath(0, 0) + "/selected"));
    Shot("03-mosaic-selected");
    game_->ClickAt(CellPath(0, 0));
    game_->Step(1);
    EXPECT_FALSE(game_->Find(CellPath(0, 0) + "/selected"));

    // The pause menu's rules open the help again; its OK goes back to the board.
    game_->ClickAt("button_menu");
    game_->Step(2, 20);
    ASSERT_TRUE(OnTop("GS_MiniMenuBrief"));
    Shot("03b-mosaic-menu");
    game_->ClickAt("buttons/button_rules");
    game_->Step(1);
    ASSERT_TRUE(OnTop("GS_HelpMosaic")) << game_->StackNames();
    Shot("03c-mosaic-rules");
    game_->ClickAt("button_ok");
    game_->Step(1);
    ASSERT_TRUE(OnTop("GS_GameBigMosaic"));

    // Each cell in turn gets its own tile: the cell holding it, then the cell.
    int exchanges = 0;
    for (int32_t r = 0; r < rows; ++r) {
        for (int32_t c = 0; c < cols; ++c) {
            if (Whole(game_->Find(CellPath(r, c))->GetProperty("state")) == 1) continue;
            std::string holder;
            for (int32_t i = 0; i < rows && holder.empty(); ++i) {
                for (int32_t j = 0; j < cols; ++j) {
                    const Ref<IWidget> piece = game_->Find(CellPath(i, j) + "/picture");
                    if (Whole(piece->GetProperty("row")) == r && Whole(piece->GetProperty("col")) == c) {
                        holder = CellPath(i, j);
                        break;
                    }
                }
            }
            ASSERT_FALSE(holder.empty()) << r << c;
            game_->ClickAt(holder);
            game_->ClickAt(CellPath(r, c));
            ++exchanges;
            if (exchanges == 2) {
                game_->Step(8, 20);
                Shot("04-mosaic-exchange");
            }
            ASSERT_TRUE(RunUntil([&] {
                return Whole(game_->Find(CellPath(r, c))->GetProperty("state")) == 1 &&
                       Whole(game_->Find(holder)->GetProperty("state")) != 2;
            })) << r << c;
        }
    }
    EXPECT_GE(exchanges, rows * cols / 2);
    ASSERT_TRUE(RunUntil([&] { return game_->Find("button_close")->GetVisible(); }));
    EXPECT_TRUE(mosaic->GetLevelEnded());
    Shot("05-mosaic-complete");
    // Whole, the tip asks for no more swaps: it names the button that goes
    // on, which leads below to the statistics and out of the mosaic.
    const std::string whole = tip();
    EXPECT_NE(whole.find("the picture is whole"), std::string::npos) << whole;
    EXPECT_EQ(whole.find("swap"), std::string::npos) << whole;
    const size_t open = whole.find('"'), close = whole.find('"', open + 1);
    ASSERT_NE(close, std::string::npos) << whole;
    EXPECT_EQ(whole.substr(open + 1, close - open - 1),
              Lower(game_->Find("button_close/caption")->GetProperty("text_utf8").ToString()));

    game_->ClickAt("button_close");
    ASSERT_TRUE(RunUntil([&] { return OnTop("GS_StatBigMosaic"); }));
    game_->Step(5, 20);
    EXPECT_TRUE(game_->Find("levelTips")->GetVisible());
    EXPECT_EQ(mosaic->GetLevelTips(), "%mosaic_tips_rome%");
    const std::string tips = GetLanguageString("mosaic_tips_rome", "");
    EXPECT_FALSE(tips.empty());
    EXPECT_EQ(game_->Find("levelTips")->GetProperty("text").ToString(), tips);
    Shot("06-mosaic-statistics");
    game_->ClickAt("button_ok");
    game_->Step(2);
    EXPECT_EQ(game_->StackNames(), "GS_Main");
}

// --- The bonus rounds

TQuillmarchControlGameBonus* BonusBoard(TGameHarness& game) {
    return dynamic_cast<TQuillmarchControlGameBonus*>(game.Find("control_game_nonogram").get());
}

// The pool a bonus level draws its rounds from is the catalogue the game
// holds: every picture in it is one of its location's own (a file of the
// location's folder that loads) and has a title in the base language.
TEST_F(MiniGamesOnBuiltData, EveryBonusPictureBelongsToItsLocationAndHasATitle) {
    const Ref<IQuillmarchLevelDefRefCollection> catalogue = Query<IQuillmarchLevelDefRefCollection>(
        game_->Game()->GetOption("level_bonus_def_refs").ToInterface());
    ASSERT_TRUE(catalogue);
    std::map<std::string, int> perLocation;
    for (int32_t i = 0; i < catalogue->GetCount(); ++i) {
        const Ref<IQuillmarchLevelDefRef> entry = catalogue->GetItem(Variant(i));
        ASSERT_TRUE(entry);
        const std::string scene = entry->GetProperty("bonus_scene").ToString();
        if (scene.empty()) continue;
        SCOPED_TRACE(entry->GetLevel());
        ++perLocation[scene];
        const std::string folder = "data/levels/bonus/" + scene + "/";
        EXPECT_EQ(entry->GetFileName().substr(0, folder.size()), folder) << entry->GetFileName();
        EXPECT_TRUE(entry->LoadLevelDef());
        const std::string title = entry->GetDisplayName();
        ASSERT_GE(title.size(), 3u) << "no title";
        ASSERT_TRUE(title.front() == '%' && title.back() == '%') << title;
        EXPECT_NE(GetLanguageString(title.substr(1, title.size() - 2), ""), "") << title;
    }
    // Each location's bonus game plays three rounds of different pictures.
    EXPECT_EQ(perLocation.size(), 7u);
    for (const auto& [scene, count] : perLocation) EXPECT_GE(count, 3) << scene;
}

TEST_F(MiniGamesOnBuiltData, ABonusLevelOfACompletedLocationIsPlayedToTheHighScores) {
    Profile()->SetValue("location_state_japan", Variant("completed"));
    Profile()->SetValue("location_state_rome", Variant("available"));
    game_->Game()->ShowGameScreen("GS_MainBonus", nullptr);
    game_->Step(10, 20);
    ASSERT_TRUE(OnTop("GS_MainBonus"));
    EXPECT_TRUE(game_->Find("level_buttons/japan/enabled_image")->GetVisible());
    EXPECT_FALSE(game_->Find("level_buttons/japan/disabled_image")->GetVisible());
    EXPECT_FALSE(game_->Find("level_buttons/rome/enabled_image")->GetVisible());
    EXPECT_TRUE(game_->Find("level_buttons/rome/disabled_image")->GetVisible());
    Shot("11-bonus-selection");

    game_->ClickAt("level_buttons/japan/enabled_image/button");
    game_->Step(1);
    ASSERT_EQ(game_->StackNames(), "GS_Main GS_MainBonus GS_GameBonus");
    TQuillmarchControlGameBonus* board = BonusBoard(*game_);
    ASSERT_NE(board, nullptr);
    EXPECT_EQ(board->GetRounds(), 3);
    EXPECT_EQ(board->GetErrorsAllowed(), 3);
    EXPECT_EQ(game_->Find("bg_group/background")->GetProperty("resourcename").ToString(),
              "minigames_bonus_japan");
    game_->Step(25, 20);
    Shot("12-bonus-round-title");

    // The help comes once, when the first round starts.
    ASSERT_TRUE(RunUntil([&] { return OnTop("GS_HelpBonus"); }));
    game_->Step(1);
    Shot("12b-bonus-help");
    game_->ClickAt("button_ok");
    game_->Step(1);
    ASSERT_TRUE(OnTop("GS_GameBonus"));

    for (int32_t round = 1; round <= 3; ++round) {
        SCOPED_TRACE(round);
        ASSERT_TRUE(RunUntil([&] {
            return board->GetCurrentRound() == round &&
                   board->GetGameState() == TBonusGameState::kPlaying;
        }));
        const TNonogramRules& rules = board->Rules();
        // The round's picture is drawn from the location's bonus pictures: 10 or 15 a side.
        const int32_t rows = rules.Rows(), cols = rules.Cols();
        ASSERT_TRUE(rows == cols && (rows == 10 || rows == 15)) << rows << " x " << cols;
        if (round == 1) Shot("13-bonus-board");
        SolveRoundByClicks(*board, [&] {
            if (round != 1) return;
            game_->Step(3, 20);
            Shot("14-bonus-opened");
        });
        EXPECT_EQ(board->GetErrorsMade(), 0);
    }
    ASSERT_TRUE(RunUntil([&] { return OnTop("GS_StatNonogramBonus"); }));
    game_->Step(100, 20);
    Shot("15-bonus-results");
    EXPECT_EQ(game_->Find("title_Result")->GetProperty("text").ToString(),
              GetLanguageString("bonus_level_completed", "?"));
    const int32_t total = board->GetPoints();
    EXPECT_GT(total, 3000);

    game_->ClickAt("button_ok");
    // The total passes Japan's bonus trophy: the cabinet shows the news, then the trophy.
    ASSERT_TRUE(RunUntil([&] { return OnTop("GS_NewTrophy"); })) << game_->StackNames();
    EXPECT_EQ(game_->StackNames(),
              "GS_Main GS_MainBonus GS_GameBonus GS_StatNonogramBonus GS_Trophy GS_NewTrophy");
    EXPECT_EQ(game_->Game()->GetUserProfiles()->GetCurrent()->GetParams()->GetValue("trophy_japan", Variant()).ToString(),
              "yes");
    game_->ClickAt("button_ok");
    ASSERT_TRUE(RunUntil([&] { return OnTop("GS_Trophy"); }));
    game_->Step(100, 20);
    game_->ClickAt("button_close");
    ASSERT_TRUE(RunUntil([&] { return OnTop("GS_MainBonus"); })) << game_->StackNames();
    EXPECT_EQ(game_->StackNames(), "GS_Main GS_MainBonus");
    // The total beats the table's rows: the player is in it.
    const Ref<IRecordTable> table =
        game_->Game()->GetHighScores()->GetTables()->GetItem(Variant("japan"));
    ASSERT_TRUE(table);
    const Ref<IRecordCollection> records = table->GetRecords();
    bool entered = false;
    for (int32_t i = 0; i < records->GetCount(); ++i) {
        const Ref<IRecord> row = records->GetItem(Variant(i));
        entered |= row && row->GetParams()->GetValue("Player", Variant("")).ToString() == kPlayer &&
                   row->GetScore() == total;
    }
    EXPECT_TRUE(entered);
    game_->Step(5, 20);
    Shot("16-bonus-selection-after");
}

// While a round comes in (its title, the "Last picture" banner, the cells
// appearing), no square of its board has the gold of the hover highlight:
// the player would take it for a highlight left from the round before. The
// gold is told apart as the player sees it: the lit cross of a hover once
// the round plays is gold, and the closed cells beside it are not.
TEST_F(MiniGamesOnBuiltData, ABonusBoardComesInWithoutTheHighlightsGold) {
    Profile()->SetValue("location_state_japan", Variant("completed"));
    game_->Game()->ShowGameScreen("GS_MainBonus", nullptr);
    game_->Step(10, 20);
    game_->ClickAt("level_buttons/japan/enabled_image/button");
    game_->Step(1);
    TQuillmarchControlGameBonus* board = BonusBoard(*game_);
    ASSERT_NE(board, nullptr);
    for (int32_t round = 1; round <= board->GetRounds(); ++round) {
        SCOPED_TRACE(round);
        int32_t framesSeen = 0;
        std::string goldSeen;
        ASSERT_TRUE(RunUntil([&] {
            if (OnTop("GS_HelpBonus")) game_->ClickAt("button_ok");
            if (board->GetCurrentRound() != round) return false;
            if (board->GetGameState() == TBonusGameState::kPlaying) return true;
            ++framesSeen;
            const std::string gold = GoldCells(*game_, board->Rules().Rows(), board->Rules().Cols());
            if (goldSeen.empty() && !gold.empty()) {
                goldSeen = gold;
                Shot("20-bonus-start-gold-" + std::to_string(round));
            }
            return false;
        }));
        EXPECT_GT(framesSeen, 10);
        EXPECT_EQ(goldSeen, "") << "gold cells while the round comes in";
        EXPECT_TRUE(HoverCrossLooksGold(*game_, board->Rules().Rows(), board->Rules().Cols()));

        SolveRoundByClicks(*board);
    }
    ASSERT_TRUE(RunUntil([&] { return OnTop("GS_StatNonogramBonus"); }));
}

// --- The bonus trophies and the seeded high scores against what play gives

// The waits between rounds see no clicks: frames of 250 ms keep them short,
// and shorter than a player's first wait, which counts from the frame that
// let the board play.
constexpr int32_t kCoarseFrameMs = 250;
static_assert(kCoarseFrameMs < kQuickPace.lineMs && kCoarseFrameMs < kPersonPace.lineMs);

// A bonus game of the built game played by a scripted player at a pace
// (tools/check/BonusScale.h): each round's picture worked out line by line,
// a line's first move after the pace's line wait, its others after the
// move wait, the arrow on picture cells and the hammer on empty ones (the
// right button is the hammer). The waits count from the moment the board
// can be played. The board alone is stepped while it plays, without
// frames: nothing else of the screen moves, and nothing is drawn; frames
// run only while a round comes in and goes.
class BonusScaleOfPlay : public MiniGamesOnBuiltData {
protected:
    void ClickCell(TQuillmarchControlGameBonus& board, const TBonusMove& move) {
        const Ref<IWidget> cell = board.Grid().Cell(move.row, move.col);
        ASSERT_TRUE(cell) << move.row << "_" << move.col;
        const TRect bounds = GetWidgetScreenBounds(cell);
        const int32_t x = (bounds.left + bounds.right) / 2, y = (bounds.top + bounds.bottom) / 2;
        const int32_t button = move.full ? 0 : 1;
        board.MouseDown(x, y, 0, button);
        board.MouseUp(x, y, 0, button);
    }
    // The picture of the board as the round starts.
    static TNonogramPicture PictureOf(const TNonogramRules& rules) {
        TNonogramPicture picture;
        picture.rows = rules.Rows();
        picture.cols = rules.Cols();
        for (int32_t r = 0; r < picture.rows; ++r) {
            for (int32_t c = 0; c < picture.cols; ++c)
                picture.filled.push_back(rules.Value(r, c) == kCellFull ? 1 : 0);
        }
        return picture;
    }
    // The location's bonus game from its card on the selection, played at
    // the pace to its results; answers the total, and the lines of each
    // round drawn. Back on the selection afterwards.
    int64_t PlayAt(const std::string& location, const TBonusPace& pace,
                   std::vector<TBonusLines>& rounds) {
        rounds.clear();
        game_->ClickAt("level_buttons/" + location + "/enabled_image/button");
        game_->Step(1, 20);
        TQuillmarchControlGameBonus* board = BonusBoard(*game_);
        EXPECT_TRUE(board && OnTop("GS_GameBonus")) << game_->StackNames();
        if (!board) return -1;
        const auto playing = [&] { return board->GetGameState() == TBonusGameState::kPlaying; };
        int64_t clock = 0;  // the level's clock when its last round was solved
        for (int32_t round = 1; round <= board->GetRounds() && !board->IsOver(); ++round) {
            EXPECT_TRUE(RunUntil([&] {
                return (board->GetCurrentRound() == round && playing()) || board->IsOver();
            }, kCoarseFrameMs));
            if (!playing()) break;
            rounds.push_back(LineByLineMoves(PictureOf(board->Rules())));
            // The step that let the board play counted on its clock.
            int64_t waited = board->GetElapsed() - clock;
            for (const std::vector<TBonusMove>& line : rounds.back()) {
                for (size_t i = 0; i < line.size() && playing(); ++i) {
                    board->Update(static_cast<int32_t>((i == 0 ? pace.lineMs : pace.moveMs) - waited));
                    waited = 0;
                    if (playing()) ClickCell(*board, line[i]);
                }
            }
            clock = board->GetElapsed();
        }
        EXPECT_TRUE(RunUntil([&] { return OnTop("GS_StatNonogramBonus"); }, kCoarseFrameMs))
            << game_->StackNames();
        const int64_t total = board->GetPoints();
        while (game_->Top() && !OnTop("GS_MainBonus"))
            game_->Game()->CloseGameScreen(game_->Top(), nullptr);
        return total;
    }
};

// Each location's bonus trophy marks a good game and each score its table
// is seeded with is worth beating: a game at a person's pace earns neither
// the trophy nor a row of the seeded table, and a quick game earns the
// trophy and tops the table. The data check weighs the same by the rules of
// the scoring over every draw of pictures (BonusScale.h); the points it
// reckons for the draws played here are the points the play gave.
TEST_F(BonusScaleOfPlay, TheTrophiesAndSeededScoresLieBetweenAPersonsPaceAndAQuickOne) {
    Profile()->SetValue("show_bonus_help", Variant("yes"));
    Profile()->SetValue("UseRightButtonAsHammer", Variant("yes"));
    const char* const locations[] = {"japan", "rome", "tibet", "egypt", "greece", "aztecs", "china"};
    // The tables as the data seeds them, before a game of this test enters them.
    std::map<std::string, std::vector<int32_t>> seeded;
    for (const char* location : locations) {
        Profile()->SetValue(std::string("location_state_") + location, Variant("completed"));
        const Ref<IRecordCollection> records =
            game_->Game()->GetHighScores()->GetTables()->GetItem(Variant(location))->GetRecords();
        for (int32_t i = 0; i < records->GetCount(); ++i)
            seeded[location].push_back(records->GetItem(Variant(i))->GetScore());
        ASSERT_FALSE(seeded[location].empty()) << location;
    }
    const Ref<IQuillmarchLevelDefRefCollection> catalogue = Query<IQuillmarchLevelDefRefCollection>(
        game_->Game()->GetOption("level_bonus_def_refs").ToInterface());
    ASSERT_TRUE(catalogue);
    for (const char* location : locations) {
        SCOPED_TRACE(location);
        const int64_t limit = std::stoll(
            game_->Game()->GetOption(std::string("trophy_bonus_") + location + "_limit").ToString());
        if (!OnTop("GS_MainBonus")) game_->Game()->ShowGameScreen("GS_MainBonus", nullptr);
        game_->Step(1, 20);
        const Ref<IWidget> card = game_->Find(std::string("level_buttons/") + location);
        ASSERT_TRUE(card);
        const int32_t seconds = std::stoi(TextOrEmpty(card->GetProperty("total_leveltime")));
        const int32_t rounds = std::stoi(TextOrEmpty(card->GetProperty("rounds")));
        std::map<std::string, int64_t> played;
        for (const TBonusPace& pace : {kPersonPace, kQuickPace}) {
            RandomSeed(static_cast<uint32_t>(location[0]));
            std::vector<TBonusLines> pictures;
            played[pace.name] = PlayAt(location, pace, pictures);
            ASSERT_FALSE(pictures.empty());
            std::vector<const TBonusLines*> drawn;
            for (const TBonusLines& lines : pictures) drawn.push_back(&lines);
            EXPECT_EQ(BonusGamePoints(drawn, pace, seconds), played[pace.name]) << pace.name;
        }
        const int64_t person = played[kPersonPace.name], quick = played[kQuickPace.name];
        // For the record: the medians over every draw, as the data check weighs them.
        std::vector<TNonogramPicture> pool;
        for (int32_t i = 0; i < catalogue->GetCount(); ++i) {
            const Ref<IQuillmarchLevelDefRef> entry = catalogue->GetItem(Variant(i));
            std::string error;
            if (entry->GetProperty("bonus_scene").ToString() != location) continue;
            pool.emplace_back();
            EXPECT_TRUE(LoadLevelPicture(entry->GetFileName(), pool.back(), error)) << error;
        }
        TBonusScale scale;
        EXPECT_TRUE(BonusScaleOf(pool, rounds, seconds, scale));
        std::printf("%-7s played: person %7lld, quick %7lld; medians: person %7lld, quick %7lld; "
                    "trophy %lld, seeded %d..%d\n",
                    location, static_cast<long long>(person), static_cast<long long>(quick),
                    static_cast<long long>(scale.personMedian), static_cast<long long>(scale.quickMedian),
                    static_cast<long long>(limit),
                    *std::min_element(seeded[location].begin(), seeded[location].end()),
                    *std::max_element(seeded[location].begin(), seeded[location].end()));
        EXPECT_LT(person, limit);
        EXPECT_LE(limit, quick);
        for (const int32_t score : seeded[location]) {
            EXPECT_LT(person, score);
            EXPECT_LT(score, quick);
        }
    }
}

}  // namespace
