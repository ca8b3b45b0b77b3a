// Texts the player reads, held against what then happens, on the game as
// built: a button name quoted in a text is a label the player can find; the
// bonus help's account of the mouse buttons is what the bonus board does;
// the medal's text on a bonus round's results is what the high-score table
// then shows; the help on the first error gives the game's own limit; a
// button that leaves a level names the screen it leads to, the shop's exit
// says whether it goes back or on to the next level, a level's opening
// banner names it as the scene's marker does and keeps the picture's title
// for the solve, and the queries on leaving or quitting a game say what is
// given up and what the next game begins with; the shop's message when the
// picture's last stage opens says where its OK leads and where the new
// items are sold, and the shop's sparkles and banner say what the points
// buy after every purchase. Frames
// are kept in test-artifacts/texts of the build folder.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <ostream>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "core/base/Random.h"
#include "core/base/Utf8.h"
#include "core/lang/MultiLanguages.h"
#include "core/storage/XMLStorage.h"
#include "game/HighScores.h"
#include "game/HighScoresGrid.h"
#include "game/UserProfiles.h"
#include "minigames/BonusControl.h"
#include "nonogram/ControlGameNonogram.h"
#include "tests/data/BuiltGame.h"
#include "tests/data/BuiltGameTest.h"
#include "tests/support/GameHarness.h"
#include "widgets/ButtonControl.h"
#include "widgets/GroupStorage.h"
#include "widgets/TextWidget.h"
#include "widgets/WidgetUtils.h"
#include "world/ShopControl.h"

namespace {

namespace fs = std::filesystem;

std::string Lower(std::string text) {
    for (char& c : text) c = char(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

bool Says(const std::string& text, const std::string& claim) {
    return Lower(text).find(claim) != std::string::npos;
}

// The whole numbers written in a text, in order.
std::vector<int> NumbersIn(const std::string& text) {
    std::vector<int> numbers;
    static const std::regex number("[0-9]+");
    for (auto it = std::sregex_iterator(text.begin(), text.end(), number);
         it != std::sregex_iterator(); ++it)
        numbers.push_back(std::stoi(it->str()));
    return numbers;
}

std::string CellPath(int32_t row, int32_t col) {
    return "control_game_nonogram/grid/cells/cell" + std::to_string(row) + "_" +
           std::to_string(col);
}

// The picture of a board as rows of its cells: '#' for a picture cell.
std::string PictureOf(const TNonogramRules& rules) {
    std::string picture;
    for (int32_t r = 0; r < rules.Rows(); ++r) {
        for (int32_t c = 0; c < rules.Cols(); ++c) {
            const int32_t value = rules.Value(r, c);
            picture += value == kCellFull || value == kCellOpened ? '#' : '.';
        }
        picture += '\n';
    }
    return picture;
}

// Every text shown in the tree (visible all the way down).
void ShownTexts(const Ref<IWidget>& widget, std::vector<std::string>& out) {
    if (!widget || !widget->GetVisible()) return;
    if (auto* text = dynamic_cast<TTextWidget*>(widget.get()))
        out.push_back(WideToUTF8(text->GetText()));
    const Ref<IWidgetCollection> children = widget->GetChildren();
    for (int32_t i = 0; children && i < children->GetCount(); ++i)
        ShownTexts(children->GetWidgetByIndex(i), out);
}

class TrueTexts : public TBuiltGameTest {
protected:
    TrueTexts() : TBuiltGameTest("Ada") {}

    std::string ProfileValue(const std::string& key) const {
        return TextOrEmpty(Profile()->GetValue(key, Variant("")));
    }
    std::string Text(const std::string& path) const {
        const Ref<IWidget> widget = game_->Find(path);
        return widget ? TextOrEmpty(widget->GetProperty("text_utf8")) : "(no " + path + ")";
    }
    Ref<IParamCollection> Params(
        std::initializer_list<std::pair<const char*, const char*>> values) {
        const Ref<IParamCollection> params =
            Query<IParamCollection>(CreateAbstractObject(ClassOf<TParamCollection>()));
        for (const auto& [name, value] : values) params->SetValue(name, Variant(value));
        return params;
    }
    void Shot(const std::string& name) {
        const fs::path file = fs::path(QM_ARTIFACTS_DIR) / "texts" / (name + ".png");
        EXPECT_TRUE(WriteFramePng(*game_, file)) << file;
    }
    // Every character of the text at path is drawn: the text fits its label.
    void ExpectDrawnWhole(const std::string& path) {
        auto* text = dynamic_cast<TTextWidget*>(game_->Find(path).get());
        ASSERT_NE(text, nullptr) << path;
        for (const TSymbolInfo& symbol : text->Symbols()) {
            if (symbol.character != u' ' && symbol.character != u'\n') {
                ASSERT_TRUE(symbol.shown)
                    << "character " << symbol.index << " of " << path << " is not drawn";
            }
        }
    }
    // The player's helps and hints seen, so that only what a test asks for
    // comes up.
    void HelpsSeen() {
        for (const char* key : {"show_scene_hint", "show_shop_hint", "show_hint_after_purchase",
                                "show_hint_button_hint", "show_right_button_hint",
                                "show_autocomplete_hint", "show_hint_error", "tutorial_passed"}) {
            Set(key, "yes");
        }
    }
    void OpenScene(const std::string& location) {
        ASSERT_TRUE(game_->Game()->ShowGameScreen(
            "GS_Scene", Params({{"active_map_part", location.c_str()}, {"show_scroll", "no"}})));
        game_->Step(40, 20);
        ASSERT_EQ(game_->StackNames(), "GS_Main GS_Scene");
    }
    // The scene's title: the name of the place it shows.
    std::string SceneTitle() const {
        const Ref<IGameScreenSlave> scene = game_->Screen("GS_Scene");
        const Ref<IWidget> title = scene ? scene->GetWindowWidget()->FindWidget("title") : nullptr;
        return title ? TextOrEmpty(title->GetProperty("text_utf8")) : "(no scene title)";
    }
    // Japan's first level from its scene, played once its start is over.
    TQuillmarchControlGameNonogram* EnterJapansFirstLevel() {
        Set("current_level_japan", "1");
        OpenScene("japan");
        game_->ClickAt("control_scene/map_parts/japan/map_levels/1");
        EXPECT_TRUE(RunUntil([&] { return OnTop("GS_GameNonogram"); })) << game_->StackNames();
        auto* board = dynamic_cast<TQuillmarchControlGameNonogram*>(
            game_->Find("control_game_nonogram").get());
        EXPECT_TRUE(board && RunUntil([&] { return board->GetGameMode() == 2; }));
        return board;
    }
    // The number of errors Japan's bonus round allows, as its level on the
    // bonus selection defines it.
    int BonusErrorLimit() const {
        const Ref<IGameScreenSlave> selection = game_->Screen("GS_MainBonus");
        const Ref<IWidget> level =
            selection ? selection->GetWindowWidget()->FindWidget("level_buttons/japan") : nullptr;
        return level ? std::stoi(TextOrEmpty(level->GetProperty("errors"))) : -1;
    }
    // The first closed cell of the board on top that holds a part of the
    // picture (full) or none; {-1, -1} when there is none.
    std::pair<int32_t, int32_t> ClosedCell(const TNonogramRules& rules, bool full) const {
        for (int32_t r = 0; r < rules.Rows(); ++r) {
            for (int32_t c = 0; c < rules.Cols(); ++c) {
                const Ref<IWidget> cell = game_->Find(CellPath(r, c));
                if ((rules.Value(r, c) == kCellFull) == full && cell &&
                    TextOrEmpty(cell->GetProperty("state")) == "closed")
                    return {r, c};
            }
        }
        return {-1, -1};
    }
    // The arrow on a closed empty cell of the board on top: one error.
    void MakeError(const TNonogramRules& rules) {
        const auto [row, col] = ClosedCell(rules, false);
        ASSERT_GE(row, 0) << "no closed empty cell left";
        game_->ClickAt(CellPath(row, col));
        game_->Step(1, 20);
    }
    // The arrow on closed picture cells of the board on top, at most count.
    void OpenPictureCells(const TNonogramRules& rules, int count) {
        for (int32_t r = 0; r < rules.Rows() && count > 0; ++r) {
            for (int32_t c = 0; c < rules.Cols() && count > 0; ++c) {
                const Ref<IWidget> cell = game_->Find(CellPath(r, c));
                if (rules.Value(r, c) != kCellFull ||
                    TextOrEmpty(cell->GetProperty("state")) != "closed")
                    continue;
                game_->ClickAt(CellPath(r, c));
                game_->Step(1, 20);
                --count;
            }
        }
    }
    // The high-score rows of a table, "player score" each.
    std::vector<std::string> HighScoreRows(const std::string& table) const {
        std::vector<std::string> rows;
        const Ref<IRecordTable> records =
            game_->Game()->GetHighScores()->GetTables()->GetItem(Variant(table));
        for (int32_t i = 0; records && i < records->GetRecords()->GetCount(); ++i) {
            const Ref<IRecord> row = records->GetRecords()->GetItem(Variant(i));
            rows.push_back(TextOrEmpty(row->GetParams()->GetValue("Player", Variant(""))) + " " +
                           std::to_string(row->GetScore()));
        }
        return rows;
    }
    // Japan's bonus round in play, from the bonus selection (opened when it
    // is not on top), past its help when that comes.
    TQuillmarchControlGameBonus* PlayBonusLevel() {
        Set("location_state_japan", "completed");
        if (!OnTop("GS_MainBonus")) {
            game_->Game()->ShowGameScreen("GS_MainBonus", nullptr);
            game_->Step(10, 20);
        }
        game_->ClickAt("level_buttons/japan/enabled_image/button");
        game_->Step(1);
        auto* board =
            dynamic_cast<TQuillmarchControlGameBonus*>(game_->Find("control_game_nonogram").get());
        EXPECT_NE(board, nullptr) << game_->StackNames();
        if (!board) return nullptr;
        const auto playing = [&] {
            return OnTop("GS_GameBonus") && board->GetGameState() == TBonusGameState::kPlaying;
        };
        EXPECT_TRUE(RunUntil([&] { return playing() || OnTop("GS_HelpBonus"); }));
        if (OnTop("GS_HelpBonus")) game_->ClickAt("button_ok");
        EXPECT_TRUE(RunUntil(playing)) << game_->StackNames();
        return board;
    }
    // The picture of the board on top solved as a player solves it, while
    // `playing` holds: every picture cell opened with the arrow, then every
    // other closed cell broken with the hammer.
    template <class F>
    void Solve(const TNonogramRules& rules, F playing) {
        for (const bool full : {true, false}) {
            game_->ClickAt(full ? "control_game_nonogram/image_select"
                                : "control_game_nonogram/image_hammer");
            for (int32_t r = 0; r < rules.Rows(); ++r) {
                for (int32_t c = 0; c < rules.Cols(); ++c) {
                    if (!playing()) return;
                    const Ref<IWidget> cell = game_->Find(CellPath(r, c));
                    if ((rules.Value(r, c) == kCellEmpty) == full || !cell ||
                        TextOrEmpty(cell->GetProperty("state")) != "closed")
                        continue;
                    game_->ClickAt(CellPath(r, c));
                }
            }
        }
    }
    // Japan's first level solved from its scene, its final picture shown.
    void SolveLevel() {
        TQuillmarchControlGameNonogram* board = EnterJapansFirstLevel();
        ASSERT_NE(board, nullptr);
        Solve(board->Rules(), [&] { return board->GetGameMode() == 2; });
        ASSERT_TRUE(RunUntil([&] {
            const Ref<IWidget> close = game_->Find("button_close");
            return close && close->GetVisible();
        })) << game_->StackNames();
    }
    // Every picture of the bonus round in play solved, its results on top.
    void SolveBonusRounds(TQuillmarchControlGameBonus& board) {
        for (int32_t round = 1; round <= board.GetRounds(); ++round) {
            const auto playing = [&] {
                return board.GetCurrentRound() == round &&
                       board.GetGameState() == TBonusGameState::kPlaying;
            };
            ASSERT_TRUE(RunUntil(playing)) << round;
            Solve(board.Rules(), playing);
        }
        ASSERT_TRUE(RunUntil([&] { return OnTop("GS_StatNonogramBonus"); })) << game_->StackNames();
    }
    // A level of Japan shown over the screen on top, in play once its start
    // is over.
    TQuillmarchControlGameNonogram* PlayLevel(const char* levelRef) {
        EXPECT_TRUE(game_->Game()->ShowGameScreen(
            "GS_GameNonogram", Params({{"level_ref", levelRef}, {"active_map_part", "japan"}})));
        game_->Step(1);
        auto* board = dynamic_cast<TQuillmarchControlGameNonogram*>(
            game_->Find("control_game_nonogram").get());
        EXPECT_TRUE(board && RunUntil([&] { return board->GetGameMode() == 2; }))
            << game_->StackNames();
        return board;
    }
    // The shop opened from the scene.
    void OpenShop() {
        game_->ClickAt("button_shop");
        ASSERT_TRUE(RunUntil([&] { return OnTop("GS_SceneShop"); }));
        game_->Step(10, 20);
    }
    // The picture of a level as its file holds it, by its catalogue name;
    // empty when it does not load.
    std::string PictureOfLevel(const std::string& name) const {
        const Ref<IQuillmarchLevelDefRefCollection> levels =
            Query<IQuillmarchLevelDefRefCollection>(
                game_->Game()->GetOption("level_def_refs").ToInterface());
        const Ref<IQuillmarchLevelDefRef> entry = levels ? levels->GetItemByName(name) : nullptr;
        const Ref<IQuillmarchLevelDef> level = entry ? entry->LoadLevelDef() : nullptr;
        if (!level) return "";
        std::string picture;
        const Ref<ILevelDefRowCollection> rows = level->GetRows();
        for (int32_t r = 0; rows && r < rows->GetCount(); ++r) {
            for (const char cell : rows->GetItem(Variant(r))->GetCells())
                picture += cell == '0' ? '.' : '#';
            picture += '\n';
        }
        return picture;
    }
    // The in-game menu's button pressed; the query it opens on top.
    void PressMenuButton(const std::string& button) {
        game_->ClickAt("control_game_nonogram/button_menu");
        game_->Step(2, 20);
        ASSERT_TRUE(OnTop("GS_MiniMenu"));
        game_->ClickAt("buttons/" + button);
        game_->Step(2, 20);
    }

    // A bonus level of Japan, its help on top as it comes at the start.
    TQuillmarchControlGameBonus* StartBonusLevel() {
        Set("location_state_japan", "completed");
        game_->Game()->ShowGameScreen("GS_MainBonus", nullptr);
        game_->Step(10, 20);
        game_->ClickAt("level_buttons/japan/enabled_image/button");
        game_->Step(1);
        EXPECT_EQ(game_->StackNames(), "GS_Main GS_MainBonus GS_GameBonus");
        auto* board =
            dynamic_cast<TQuillmarchControlGameBonus*>(game_->Find("control_game_nonogram").get());
        EXPECT_TRUE(RunUntil([&] { return OnTop("GS_HelpBonus"); }));
        return board;
    }
};

// --- Quoted names

void CollectButtonLabels(const Ref<IWidget>& widget, bool inButton, std::set<std::string>& labels) {
    if (!widget) return;
    const bool button = inButton || dynamic_cast<TButtonControl*>(widget.get()) != nullptr;
    if (button) {
        if (auto* text = dynamic_cast<TTextWidget*>(widget.get())) {
            labels.insert(TextOrEmpty(text->GetProperty("text_utf8")));
        }
    }
    const Ref<IWidgetCollection> children = widget->GetChildren();
    for (int32_t i = 0; children && i < children->GetCount(); ++i) {
        CollectButtonLabels(children->GetWidgetByIndex(i), button, labels);
    }
}

TEST_F(TrueTexts, EveryQuotedButtonNameIsTheLabelOfAButton) {
    const std::string language = ReadFileBytes(game_->Folder().File("lang/default.lng"));
    ASSERT_FALSE(language.empty());
    // One text a key: a key given twice shows whichever file came last.
    std::map<std::string, int> keys;
    const std::regex key(R"re(<string name="([^"]+)")re");
    for (auto it = std::sregex_iterator(language.begin(), language.end(), key);
         it != std::sregex_iterator(); ++it) {
        EXPECT_EQ(++keys[(*it)[1].str()], 1)
            << "the key \"" << (*it)[1].str() << "\" has two texts";
    }
    ASSERT_GT(keys.size(), 100u);

    // The labels of every button of every screen, as the player sees them,
    // and the profile list's row that makes a new player.
    std::set<std::string> labels;
    const Ref<IGSCollection> screens = game_->Game()->GetGameScreens();
    for (int32_t i = 0; i < screens->GetCount(); ++i) {
        const Ref<IGameScreenSlave> screen = screens->GetItem(Variant(i));
        if (screen) CollectButtonLabels(screen->GetWindowWidget(), false, labels);
    }
    labels.insert(Translate("%CreateNewUser%"));
    ASSERT_TRUE(labels.count("OK"));

    // Every quoted phrase with a letter in it, in every text (after its own
    // keys are put in).
    const std::regex text(R"re(<string name="([^"]+)">([^<]*)</string>)re");
    const std::regex quoted("\"([^\"]*[A-Za-z][^\"]*)\"|\u201C([^\u201D]+)\u201D");
    int quotes = 0;
    for (auto it = std::sregex_iterator(language.begin(), language.end(), text);
         it != std::sregex_iterator(); ++it) {
        const std::string name = (*it)[1].str();
        const std::string shown = Translate("%" + name + "%");
        for (auto q = std::sregex_iterator(shown.begin(), shown.end(), quoted);
             q != std::sregex_iterator(); ++q) {
            const std::string phrase = (*q)[1].matched ? (*q)[1].str() : (*q)[2].str();
            ++quotes;
            EXPECT_TRUE(labels.count(phrase))
                << name << " quotes \"" << phrase << "\", which no button shows";
        }
    }
    // The level menu's rules button among them.
    EXPECT_GE(quotes, 2);
}

// --- The bonus help

TEST_F(TrueTexts, TheBonusHelpSaysWhatTheMouseButtonsDo) {
    TQuillmarchControlGameBonus* board = StartBonusLevel();
    ASSERT_NE(board, nullptr);
    ASSERT_TRUE(OnTop("GS_HelpBonus"));
    Shot("01-bonus-help");
    // The help is laid out whole.
    ExpectDrawnWhole("label_help");
    const std::string said = Lower(Text("label_help"));
    // Each claim of the help, checked below against the board.
    const char* const claims[] = {
        "open picture cells with the arrow and break empty ones with the hammer",
        "the left button uses the tool in hand",
        "the right button switches between the arrow and the hammer",
        "in the options the right button can be the hammer instead",
        "every correct move scores, quick runs of correct moves score more",
    };
    for (const char* claim : claims)
        EXPECT_NE(said.find(claim), std::string::npos) << claim << "\n" << said;
    // "Right" is the mouse button's, wherever the help says it: a move is
    // correct or wrong, never "right", beside the right button.
    static const std::regex right("right(?! button)");
    EXPECT_FALSE(std::regex_search(said, right)) << said;
    game_->ClickAt("button_ok");
    ASSERT_TRUE(RunUntil([&] {
        return OnTop("GS_GameBonus") && board->GetGameState() == TBonusGameState::kPlaying;
    }));

    const TNonogramRules& rules = board->Rules();
    const auto state = [&](int32_t r, int32_t c) {
        return TextOrEmpty(game_->Find(CellPath(r, c))->GetProperty("state"));
    };
    const auto closedCell = [&](bool full) { return ClosedCell(rules, full); };
    const auto tool = [&] {
        return TextOrEmpty(game_->Find("control_tools")->GetProperty("active_tool"));
    };
    const auto click = [&](std::pair<int32_t, int32_t> cell, uint8_t button) {
        ASSERT_GE(cell.first, 0);
        game_->ClickAt(CellPath(cell.first, cell.second), button);
        game_->Step(1, 20);
    };

    // The right button switches the tool and leaves the cell alone.
    ASSERT_EQ(tool(), "arrow");
    const int32_t before = board->GetPoints();
    const auto empty = closedCell(false);
    click(empty, SDL_BUTTON_RIGHT);
    EXPECT_EQ(tool(), "hammer");
    EXPECT_EQ(state(empty.first, empty.second), "closed");
    EXPECT_EQ(board->GetPoints(), before) << "switching the tool is no move";
    // The left button uses the tool in hand: the hammer breaks an empty cell.
    click(empty, SDL_BUTTON_LEFT);
    EXPECT_EQ(state(empty.first, empty.second), "empty");
    // A correct move scores.
    const int32_t afterOne = board->GetPoints();
    EXPECT_GT(afterOne, before);
    // Switched back, the arrow opens a picture cell.
    click(closedCell(false), SDL_BUTTON_RIGHT);
    EXPECT_EQ(tool(), "arrow");
    const auto full = closedCell(true);
    click(full, SDL_BUTTON_LEFT);
    EXPECT_EQ(state(full.first, full.second), "full");
    // The next one, quick upon it, scores more.
    EXPECT_GT(board->GetPoints() - afterOne, afterOne - before);
    // The panel's hammer is picked as well.
    game_->ClickAt("control_game_nonogram/image_hammer");
    EXPECT_EQ(tool(), "hammer");
    game_->ClickAt("control_game_nonogram/image_select");
    EXPECT_EQ(tool(), "arrow");
    EXPECT_EQ(board->GetErrorsMade(), 0);

    // The option: the right button is the hammer, the left one the arrow.
    ASSERT_TRUE(game_->Game()->ShowGameScreen("GS_Options", nullptr));
    game_->Step(2, 20);
    game_->ClickAt("checkbox_right_button");
    game_->ClickAt("button_close");
    ASSERT_TRUE(RunUntil([&] { return OnTop("GS_GameBonus"); })) << game_->StackNames();
    ASSERT_EQ(ProfileValue("UseRightButtonAsHammer"), "yes");
    const auto empty2 = closedCell(false);
    click(empty2, SDL_BUTTON_RIGHT);
    EXPECT_EQ(state(empty2.first, empty2.second), "empty");
    const auto full2 = closedCell(true);
    click(full2, SDL_BUTTON_LEFT);
    EXPECT_EQ(state(full2.first, full2.second), "full");
    EXPECT_EQ(board->GetErrorsMade(), 0);
    Shot("02-bonus-after-moves");
}

// --- The bonus round's award

// The results of a won bonus round show the medal and its text exactly when
// the total then stands in the land's high-score table, and the text claims
// no more than the table shows: a record or the best only for the table's
// first row. The table is stored beforehand as the player's file holds it.
struct TAwardCase {
    const char* name;
    std::vector<int32_t> stored;  // the table's scores, as the file holds them
};
void PrintTo(const TAwardCase& c, std::ostream* out) {
    *out << c.name;
}

class BonusAward : public TrueTexts, public ::testing::WithParamInterface<TAwardCase> {
protected:
    // Japan's table replaced by the rows of a stored table, its players
    // named after their rank.
    void StoreTable(const std::vector<int32_t>& scores) {
        std::string xml = "<recordtable name=\"japan\"><records>";
        for (size_t i = 0; i < scores.size(); ++i) {
            xml += "<record name=\"Stored" + std::to_string(i) +
                   "\"><params><param name=\"Score\">" + std::to_string(scores[i]) +
                   "</param><param name=\"Player\">Rank" + std::to_string(i + 1) +
                   "</param></params></record>";
        }
        xml += "</records></recordtable>";
        const Ref<IRecordTable> table =
            game_->Game()->GetHighScores()->GetTables()->GetItem(Variant("japan"));
        ASSERT_TRUE(table);
        ASSERT_TRUE(LoadPersistObject(table, LoadStorageFromXML(xml)));
        ASSERT_EQ(HighScoreRows("japan").size(), scores.size());
    }
    // Japan's grid on the bonus selection, as the player sees it.
    THighScoresGridControl* Grid() const {
        return dynamic_cast<THighScoresGridControl*>(
            game_->Find("level_buttons/japan/enabled_image/highscores_grid").get());
    }
    // The rows the grid has room for.
    size_t GridRoom() const {
        THighScoresGridControl* grid = Grid();
        return grid && grid->GetRowHeight() > 0 ? size_t(grid->GetHeight() / grid->GetRowHeight())
                                                : 0;
    }
    // The rows the grid shows: those of its table that fit its height.
    std::vector<std::string> ShownRows() const {
        THighScoresGridControl* grid = Grid();
        if (!grid || !grid->GetRecordTable()) return {};
        std::vector<std::string> rows;
        const Ref<IRecordCollection> records = grid->GetRecordTable()->GetRecords();
        for (int32_t i = 0; i < records->GetCount() && size_t(i) < GridRoom(); ++i) {
            const Ref<IRecord> row = records->GetItem(Variant(i));
            rows.push_back(TextOrEmpty(row->GetParams()->GetValue("Player", Variant(""))) + " " +
                           std::to_string(row->GetScore()));
        }
        return rows;
    }
    // The results' reveal is over: its group holds no live scenario.
    bool RevealOver() const {
        const Ref<IWidget> group = game_->Find("scenario_group");
        const Ref<IWidgetCollection> children = group ? group->GetChildren() : nullptr;
        for (int32_t i = 0; children && i < children->GetCount(); ++i) {
            if (!children->GetWidgetByIndex(i)->GetDead()) return false;
        }
        return group != nullptr;
    }
};

TEST_P(BonusAward, SaysWhatTheTableThenShows) {
    HelpsSeen();
    const std::vector<int32_t>& stored = GetParam().stored;
    ASSERT_NO_FATAL_FAILURE(StoreTable(stored));
    TQuillmarchControlGameBonus* board = PlayBonusLevel();
    ASSERT_NE(board, nullptr);
    ASSERT_NO_FATAL_FAILURE(SolveBonusRounds(*board));
    ASSERT_TRUE(RunUntil([&] { return RevealOver(); })) << game_->StackNames();
    Shot(std::string("06-bonus-award-") + GetParam().name);
    // The total as the results write it.
    std::string written = Text("levelTotalPoints");
    written.erase(std::remove(written.begin(), written.end(), ','), written.end());
    const int32_t total = board->GetPoints();
    ASSERT_EQ(written, std::to_string(total));
    // The cases hold for any won total between their stored rows.
    ASSERT_GT(total, 1000);
    ASSERT_LT(total, 7000000);
    const bool medal = game_->Find("award_record")->GetVisible();
    const bool said = game_->Find("award_text")->GetVisible();
    EXPECT_EQ(medal, said);
    const std::string text = Text("award_text");
    if (said) ExpectDrawnWhole("award_text");

    // Back to the bonus selection past what the results open (a trophy).
    ASSERT_TRUE(ClickThroughTo(*game_, "GS_MainBonus")) << game_->StackNames();
    game_->Step(2, 20);
    ASSERT_NE(Grid(), nullptr);
    ASSERT_GE(GridRoom(), stored.size());
    // The table the player should see: the stored rows and the total, best
    // first (a total equal to a stored one after it), as many as the grid
    // has room for.
    const std::string own = "Ada " + std::to_string(total);
    std::vector<std::pair<int32_t, std::string>> ranked;
    for (size_t i = 0; i < stored.size(); ++i)
        ranked.push_back(
            {stored[i], "Rank" + std::to_string(i + 1) + " " + std::to_string(stored[i])});
    ranked.push_back({total, own});
    std::stable_sort(ranked.begin(), ranked.end(),
                     [](const auto& a, const auto& b) { return a.first > b.first; });
    std::vector<std::string> expected;
    for (const auto& row : ranked) {
        if (expected.size() < GridRoom()) expected.push_back(row.second);
    }
    const bool entered = std::find(expected.begin(), expected.end(), own) != expected.end();
    const std::vector<std::string> shown = ShownRows();
    EXPECT_EQ(shown, expected);

    // The medal and its text come exactly when the player's row is shown,
    // and the text claims a record or the best only for the first row.
    EXPECT_EQ(said, entered) << text;
    if (said) {
        EXPECT_TRUE(Says(text, "high score")) << text;
        if (Says(text, "record") || Says(text, "best")) {
            EXPECT_EQ(expected.front(), own) << text;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Tables, BonusAward,
                         ::testing::Values(TAwardCase{"AboveTheBest", {900, 600, 300}},
                                           TAwardCase{"BelowTheBest", {9000000, 600, 300}},
                                           TAwardCase{"IntoAFreeRow", {9000000, 8000000}},
                                           TAwardCase{"BelowTheLastRow",
                                                      {9000000, 8000000, 7000000}}),
                         [](const auto& info) { return std::string(info.param.name); });

// --- The help on the first error

// The help a player gets at their first error names the limit of the game
// they play, and what is left of it: a level's from its definition, a bonus
// round's from its level on the bonus selection. A bonus round played by a
// new player after another player's level help shows its own numbers, not
// the level's; and the numbers hold: that many more errors leave the round
// in play, one more ends it.
struct TFirstErrorCase {
    const char* name;
    bool levelFirst;  // another player first meets the help in a 15 x 15 level
};
void PrintTo(const TFirstErrorCase& c, std::ostream* out) {
    *out << c.name;
}

class FirstErrorHelp : public TrueTexts, public ::testing::WithParamInterface<TFirstErrorCase> {
protected:
    // The numbers of the help on top, which is then closed.
    std::vector<int> HelpNumbers(const std::string& game) {
        EXPECT_TRUE(RunUntil([&] { return OnTop("GS_HintError"); })) << game_->StackNames();
        game_->Step(10, 20);
        Shot(std::string("11-first-error-help-") + GetParam().name + "-" + game);
        ExpectDrawnWhole("label_message");
        const std::vector<int> numbers = NumbersIn(Text("label_message"));
        game_->ClickAt("button_ok");
        game_->Step(2, 20);
        return numbers;
    }
};

TEST_P(FirstErrorHelp, NamesTheGamesOwnLimitAndWhatIsLeft) {
    if (GetParam().levelFirst) {
        HelpsSeen();
        Set("show_hint_error", "no");
        // Japan's seventh level, 15 x 15: its limit is not the bonus round's.
        const Ref<IQuillmarchLevelDefRefCollection> levels =
            Query<IQuillmarchLevelDefRefCollection>(
                game_->Game()->GetOption("level_def_refs").ToInterface());
        ASSERT_TRUE(levels);
        const Ref<IQuillmarchLevelDefRef> entry = levels->GetItemByName("japan_7");
        ASSERT_TRUE(entry);
        const Ref<IQuillmarchLevelDef> level = entry->LoadLevelDef();
        ASSERT_TRUE(level);
        const int levelLimit = std::stoi(TextOrEmpty(level->GetProperty("errors")));
        ASSERT_NE(levelLimit, BonusErrorLimit());
        TQuillmarchControlGameNonogram* board = PlayLevel("japan_7");
        ASSERT_NE(board, nullptr);
        MakeError(board->Rules());
        EXPECT_EQ(HelpNumbers("level"), (std::vector<int>{levelLimit, levelLimit - 1}));
        PressMenuButton("button_main_menu");
        game_->ClickAt("button_yes");
        ASSERT_TRUE(RunUntil([&] { return game_->StackNames() == "GS_Main"; }))
            << game_->StackNames();
        // A new player in the same session.
        const Ref<IUserProfileCollection> profiles = game_->Game()->GetUserProfiles();
        ASSERT_TRUE(profiles->FindOrAdd("Bea"));
        profiles->SetCurrent("Bea");
        ASSERT_EQ(ProfileValue("show_hint_error"), "");
    }
    TQuillmarchControlGameBonus* board = PlayBonusLevel();
    ASSERT_NE(board, nullptr);
    const int limit = BonusErrorLimit();
    ASSERT_GT(limit, 0);
    MakeError(board->Rules());
    const std::vector<int> numbers = HelpNumbers("bonus");
    ASSERT_EQ(numbers, (std::vector<int>{limit, limit - 1}));
    ASSERT_TRUE(OnTop("GS_GameBonus"));
    // As many more errors as the help said: the round goes on.
    for (int i = 0; i < numbers[1]; ++i) {
        MakeError(board->Rules());
        EXPECT_EQ(board->GetGameState(), TBonusGameState::kPlaying)
            << "ended after " << i + 2 << " errors";
    }
    // One more: it ends.
    MakeError(board->Rules());
    EXPECT_NE(board->GetGameState(), TBonusGameState::kPlaying);
    EXPECT_TRUE(RunUntil([&] { return OnTop("GS_StatNonogramBonus"); })) << game_->StackNames();
}

INSTANTIATE_TEST_SUITE_P(Games, FirstErrorHelp,
                         ::testing::Values(TFirstErrorCase{"First", false},
                                           TFirstErrorCase{"AfterALevel", true}),
                         [](const auto& info) { return std::string(info.param.name); });

// --- Buttons that leave

TEST_F(TrueTexts, TheMenusLeavingButtonNamesTheSceneItLeadsTo) {
    HelpsSeen();
    ASSERT_NE(EnterJapansFirstLevel(), nullptr);
    game_->ClickAt("control_game_nonogram/button_menu");
    game_->Step(2, 20);
    ASSERT_TRUE(OnTop("GS_MiniMenu"));
    const std::string label = Text("buttons/button_main_menu/caption");
    Shot("03-level-menu");
    game_->ClickAt("buttons/button_main_menu");
    game_->Step(2, 20);
    ASSERT_TRUE(OnTop("GS_QueryMainMenu"));
    game_->ClickAt("button_yes");
    ASSERT_TRUE(RunUntil([&] { return OnTop("GS_Scene"); })) << game_->StackNames();
    EXPECT_EQ(SceneTitle(), "Japan");
    EXPECT_EQ(label, "Back to " + SceneTitle());
}

TEST_F(TrueTexts, TheFailureScreensLeavingButtonNamesTheSceneItLeadsTo) {
    HelpsSeen();
    TQuillmarchControlGameNonogram* board = EnterJapansFirstLevel();
    ASSERT_NE(board, nullptr);
    // Wrong moves until the level is lost: the arrow on empty cells.
    const TNonogramRules& rules = board->Rules();
    for (int32_t r = 0; r < rules.Rows() && OnTop("GS_GameNonogram"); ++r) {
        for (int32_t c = 0; c < rules.Cols() && OnTop("GS_GameNonogram"); ++c) {
            if (rules.Value(r, c) == kCellFull) continue;
            game_->ClickAt("control_game_nonogram/grid/cells/cell" + std::to_string(r) + "_" +
                           std::to_string(c));
            game_->Step(2, 20);
        }
    }
    ASSERT_TRUE(RunUntil([&] { return OnTop("GS_FailedNonogram"); })) << game_->StackNames();
    game_->Step(10, 20);
    const std::string label = Text("button_map/caption");
    Shot("04-level-failed");
    game_->ClickAt("button_map");
    ASSERT_TRUE(RunUntil([&] { return OnTop("GS_Scene"); })) << game_->StackNames();
    EXPECT_EQ(label, "Back to " + SceneTitle());
}

TEST_F(TrueTexts, TheBonusMenusLeavingButtonNamesTheSelectionItLeadsTo) {
    ASSERT_NE(StartBonusLevel(), nullptr);
    game_->ClickAt("button_ok");
    game_->Step(2, 20);
    ASSERT_TRUE(OnTop("GS_GameBonus"));
    game_->ClickAt("control_game_nonogram/button_menu");
    game_->Step(2, 20);
    ASSERT_TRUE(OnTop("GS_MiniMenu"));
    const std::string label = Text("buttons/button_main_menu/caption");
    game_->ClickAt("buttons/button_main_menu");
    game_->Step(2, 20);
    ASSERT_TRUE(OnTop("GS_QueryMainMenu"));
    game_->ClickAt("button_yes");
    ASSERT_TRUE(RunUntil([&] { return OnTop("GS_MainBonus"); })) << game_->StackNames();
    const std::string title = Text("title");
    ASSERT_FALSE(title.empty());
    EXPECT_EQ(Lower(label), Lower("Back to the " + title));
}

// The shop opens by itself after a solved level and its button then starts
// the next level: it says so, and the level it opens is the picture of the
// scene's next marker. Opened from the scene, the button leads back to it.
TEST_F(TrueTexts, TheShopsButtonSaysWhereItLeads) {
    HelpsSeen();
    // Points for an item of the first stage, so that the solve opens the shop.
    Set("magic_points", "5000");
    ASSERT_NO_FATAL_FAILURE(SolveLevel());
    ASSERT_TRUE(ClickThroughTo(*game_, "GS_SceneShop")) << game_->StackNames();
    game_->Step(10, 20);
    Shot("16-shop-after-a-solve");
    ExpectDrawnWhole("button_exit/caption");
    const std::string onward = Text("button_exit/caption");
    EXPECT_TRUE(Says(onward, "next level")) << onward;
    EXPECT_FALSE(Says(onward, "back")) << onward;
    // The scene's next marker and the picture its level file holds.
    const Ref<IGameScreenSlave> scene = game_->Screen("GS_Scene");
    ASSERT_TRUE(scene);
    const Ref<IWidget> marker =
        scene->GetWindowWidget()->FindWidget("control_scene/map_parts/japan/map_levels/2");
    ASSERT_TRUE(marker);
    const std::string picture = PictureOfLevel(TextOrEmpty(marker->GetProperty("level_ref")));
    ASSERT_FALSE(picture.empty());
    game_->ClickAt("button_exit");
    ASSERT_TRUE(RunUntil([&] { return OnTop("GS_GameNonogram"); })) << game_->StackNames();
    auto* board =
        dynamic_cast<TQuillmarchControlGameNonogram*>(game_->Find("control_game_nonogram").get());
    ASSERT_NE(board, nullptr);
    EXPECT_EQ(PictureOf(board->Rules()), picture);

    // Left for the scene, the shop opened there leads back to it.
    PressMenuButton("button_main_menu");
    game_->ClickAt("button_yes");
    ASSERT_TRUE(RunUntil([&] { return game_->StackNames() == "GS_Main GS_Scene"; }))
        << game_->StackNames();
    game_->Step(20, 20);
    ASSERT_NO_FATAL_FAILURE(OpenShop());
    const std::string back = Text("button_exit/caption");
    EXPECT_TRUE(Says(back, "back")) << back;
    EXPECT_FALSE(Says(back, "next level")) << back;
    game_->ClickAt("button_exit");
    ASSERT_TRUE(RunUntil([&] { return game_->StackNames() == "GS_Main GS_Scene"; }))
        << game_->StackNames();
    game_->Step(20, 20);
    EXPECT_EQ(game_->StackNames(), "GS_Main GS_Scene");
}

// --- The level's banner

// The banner a level opens with names the place and the level as the scene's
// marker does, not the picture: its title is nowhere to read while the
// picture is to be found, and is shown once it is solved.
TEST_F(TrueTexts, TheLevelsBannerNamesItAsItsMarkerAndThePictureOnlyOnceSolved) {
    HelpsSeen();
    Set("current_level_japan", "3");
    OpenScene("japan");
    const std::string place = SceneTitle();
    const std::string path = "control_scene/map_parts/japan/map_levels/3";
    const Ref<IWidget> marker = game_->Find(path);
    ASSERT_TRUE(marker);
    const std::string number = Text(path + "/current/number");
    ASSERT_EQ(number, "3");
    // The picture's title, from the catalogue and the level's file.
    const Ref<IQuillmarchLevelDefRefCollection> levels = Query<IQuillmarchLevelDefRefCollection>(
        game_->Game()->GetOption("level_def_refs").ToInterface());
    ASSERT_TRUE(levels);
    const Ref<IQuillmarchLevelDefRef> entry =
        levels->GetItemByName(TextOrEmpty(marker->GetProperty("level_ref")));
    ASSERT_TRUE(entry);
    const Ref<IQuillmarchLevelDef> level = entry->LoadLevelDef();
    ASSERT_TRUE(level);
    const std::string title = Translate(TextOrEmpty(level->GetProperty("LevelName")));
    ASSERT_FALSE(title.empty());
    ASSERT_EQ(title.find('%'), std::string::npos) << title;

    game_->ClickAt(path);
    std::string banner;
    ASSERT_TRUE(RunUntil([&] {
        const Ref<IGameScreenSlave> top = game_->Top();
        const Ref<IWidget> name = top && top->GetName() == "GS_GameNonogram"
                                      ? FindNamed(top->GetWindowWidget(), "level_name")
                                      : nullptr;
        if (name) banner = WideToUTF8(dynamic_cast<TTextWidget&>(*name).GetText());
        return !banner.empty();
    })) << game_->StackNames();
    game_->Step(40, 20);
    Shot("17-level-banner");
    EXPECT_EQ(banner, place + "\n" + Translate("%label_level%") + " " + number);
    EXPECT_FALSE(Says(banner, Lower(title))) << banner;

    // In play, no text shown names the picture.
    auto* board =
        dynamic_cast<TQuillmarchControlGameNonogram*>(game_->Find("control_game_nonogram").get());
    ASSERT_TRUE(board && RunUntil([&] { return board->GetGameMode() == 2; }));
    const auto shownTexts = [&] {
        std::vector<std::string> texts;
        ShownTexts(game_->Top()->GetWindowWidget(), texts);
        return texts;
    };
    for (const std::string& text : shownTexts()) EXPECT_FALSE(Says(text, Lower(title))) << text;
    // Solved, its title is shown.
    Solve(board->Rules(), [&] { return board->GetGameMode() == 2; });
    ASSERT_TRUE(RunUntil([&] {
        const Ref<IWidget> close = game_->Find("button_close");
        return close && close->GetVisible();
    })) << game_->StackNames();
    Shot("18-level-solved");
    bool named = false;
    for (const std::string& text : shownTexts()) named = named || Says(text, Lower(title));
    EXPECT_TRUE(named) << title;
}

// --- Queries that leave a game

// Leaving a bonus round gives up the whole round: its points enter no high
// score, and the next round starts over with its pictures drawn afresh. The
// next round is started on another seed of the play's draws, and its first
// picture held against what the query claimed of it.
TEST_F(TrueTexts, LeavingABonusRoundSaysTheRoundAndItsPointsAreGivenUp) {
    HelpsSeen();
    RandomSeed(1);
    TQuillmarchControlGameBonus* board = PlayBonusLevel();
    ASSERT_NE(board, nullptr);
    const std::string first = PictureOf(board->Rules());
    const std::vector<std::string> scores = HighScoreRows("japan");
    OpenPictureCells(board->Rules(), 5);
    ASSERT_GT(board->GetPoints(), 0);
    PressMenuButton("button_main_menu");
    ASSERT_TRUE(OnTop("GS_QueryMainMenu"));
    Shot("12-leave-bonus-query");
    ExpectDrawnWhole("title");
    ExpectDrawnWhole("label_message");
    const std::string title = Text("title"), question = Text("label_message");
    // Each claim, checked below.
    EXPECT_TRUE(Says(title, "leave the bonus round")) << title;
    EXPECT_TRUE(Says(question, "give up this bonus round")) << question;
    EXPECT_TRUE(Says(question, "its points so far are lost and enter no high score")) << question;
    EXPECT_TRUE(Says(question, "next time the round starts over")) << question;
    EXPECT_TRUE(Says(question, "its pictures drawn afresh")) << question;
    game_->ClickAt("button_yes");
    ASSERT_TRUE(RunUntil([&] { return game_->StackNames() == "GS_Main GS_MainBonus"; }))
        << game_->StackNames();
    EXPECT_EQ(HighScoreRows("japan"), scores);

    // The next round, on other seeds until its first picture is another one:
    // it is drawn afresh, and each time the round starts over.
    std::string next = first;
    for (uint32_t seed = 2; seed < 12 && next == first; ++seed) {
        if (seed > 2) {
            PressMenuButton("button_main_menu");
            ASSERT_TRUE(OnTop("GS_QueryMainMenu"));
            game_->ClickAt("button_yes");
            ASSERT_TRUE(RunUntil([&] { return OnTop("GS_MainBonus"); })) << game_->StackNames();
        }
        RandomSeed(seed);
        ASSERT_EQ(PlayBonusLevel(), board);
        EXPECT_EQ(board->GetCurrentRound(), 1);
        EXPECT_EQ(board->GetPoints(), 0);
        next = PictureOf(board->Rules());
    }
    EXPECT_NE(next, first) << "the first picture is never drawn afresh";
    // A query that promised the picture it began with is contradicted.
    if (Says(question, "first picture") || Says(question, "same picture")) {
        EXPECT_EQ(next, first) << question;
    }
}

// What the quit query says is given up by quitting a level or a bonus round
// in play, and a level whose picture is solved, or a bonus round that is
// over, while its results are not closed yet.
const std::vector<std::string> kLevelQuitClaims = {"the unfinished picture is not kept",
                                                   "next time it starts again from the beginning"};
const std::vector<std::string> kSolvedLevelQuitClaims = {
    "the solved picture is not kept yet", "its points are not counted",
    "next time it starts again from the beginning"};
const std::vector<std::string> kBonusQuitClaims = {
    "this bonus round is given up", "its points so far are lost and enter no high score"};
const std::vector<std::string> kOverBonusQuitClaims = {
    "the bonus round is over", "its total is not kept yet", "it enters no high score"};

// Quitting from a game's menu says what is given up with it; the quit
// query of the main menu, shown after that, speaks of no game.
struct TQuitCase {
    const char* name;
    bool bonus;
    std::vector<std::string> claims;
};
void PrintTo(const TQuitCase& c, std::ostream* out) {
    *out << c.name;
}

class QuitFromAGame : public TrueTexts, public ::testing::WithParamInterface<TQuitCase> {
protected:
    // The game entered afresh; its rules, or null.
    const TNonogramRules* Enter() {
        if (GetParam().bonus) {
            bonus_ = PlayBonusLevel();
            return bonus_ ? &bonus_->Rules() : nullptr;
        }
        level_ = PlayLevel("japan_2");
        return level_ ? &level_->Rules() : nullptr;
    }
    bool InPlay() const {
        return GetParam().bonus
                   ? OnTop("GS_GameBonus") && bonus_->GetGameState() == TBonusGameState::kPlaying
                   : OnTop("GS_GameNonogram") && level_->GetGameMode() == 2;
    }
    int OpenCells(const TNonogramRules& rules) const {
        int open = 0;
        for (int32_t r = 0; r < rules.Rows(); ++r) {
            for (int32_t c = 0; c < rules.Cols(); ++c)
                open += TextOrEmpty(game_->Find(CellPath(r, c))->GetProperty("state")) == "full"
                            ? 1
                            : 0;
        }
        return open;
    }
    // Back to the main menu by the menu's way out.
    void LeaveToMainMenu() {
        PressMenuButton("button_main_menu");
        game_->ClickAt("button_yes");
        if (GetParam().bonus) {
            ASSERT_TRUE(RunUntil([&] { return OnTop("GS_MainBonus"); })) << game_->StackNames();
            game_->ClickAt("button_back");
        }
        ASSERT_TRUE(RunUntil([&] { return game_->StackNames() == "GS_Main"; }))
            << game_->StackNames();
    }

    TQuillmarchControlGameBonus* bonus_ = nullptr;
    TQuillmarchControlGameNonogram* level_ = nullptr;
};

TEST_P(QuitFromAGame, SaysWhatIsGivenUp) {
    HelpsSeen();
    const std::string levelBefore = ProfileValue("current_level_japan");
    const std::vector<std::string> scores = HighScoreRows("japan");
    const TNonogramRules* rules = Enter();
    ASSERT_NE(rules, nullptr);
    OpenPictureCells(*rules, 3);
    const int open = OpenCells(*rules);
    ASSERT_GT(open, 0);

    PressMenuButton("button_exit");
    ASSERT_TRUE(OnTop("GS_Quit"));
    Shot(std::string("13-quit-from-") + GetParam().name);
    ExpectDrawnWhole("label_question");
    const std::string question = Text("label_question");
    for (const std::string& claim : GetParam().claims)
        EXPECT_TRUE(Says(question, claim)) << question;
    // Cancelled, the game goes on as it was.
    game_->ClickAt("button_cancel");
    ASSERT_TRUE(RunUntil([&] { return InPlay(); })) << game_->StackNames();
    EXPECT_EQ(OpenCells(*rules), open);

    // The main menu's quit query is its own again.
    LeaveToMainMenu();
    game_->ClickAt("button_exit");
    game_->Step(2, 20);
    ASSERT_TRUE(OnTop("GS_Quit"));
    const std::string general = Text("label_question");
    EXPECT_FALSE(Says(general, "picture") || Says(general, "bonus")) << general;
    game_->ClickAt("button_cancel");
    game_->Step(2, 20);

    // Next time the game starts from the beginning: nothing of it was kept.
    rules = Enter();
    ASSERT_NE(rules, nullptr);
    EXPECT_EQ(OpenCells(*rules), 0);
    if (GetParam().bonus) {
        EXPECT_EQ(bonus_->GetCurrentRound(), 1);
        EXPECT_EQ(bonus_->GetPoints(), 0);
    }
    OpenPictureCells(*rules, 3);
    PressMenuButton("button_exit");
    ASSERT_TRUE(OnTop("GS_Quit"));
    game_->ClickAt("button_exit");
    EXPECT_TRUE(game_->Platform().QuitRequested());
    // What the game ends with, and so saves: no solved level, no score.
    EXPECT_EQ(ProfileValue("current_level_japan"), levelBefore);
    EXPECT_EQ(ProfileValue("points_japan_2"), "");
    EXPECT_EQ(HighScoreRows("japan"), scores);
}

INSTANTIATE_TEST_SUITE_P(Games, QuitFromAGame,
                         ::testing::Values(TQuitCase{"level", false, kLevelQuitClaims},
                                           TQuitCase{"bonus", true, kBonusQuitClaims}),
                         [](const auto& info) {
                             return std::string(info.param.bonus ? "Bonus" : "Level");
                         });

// The window's close box asks the quit query over whatever is on top. Over
// a level or a bonus round (on top, or under its menu, its options, a help,
// its final picture or its results) it says what quitting gives up, and the
// game is then quit through the close box and started again on the files it
// saved, to see that exactly that is lost; where no game is in the stack (the
// main menu, a scene, the map, each after a game was left) it asks the
// general question.
enum class TPlace {
    kLevel,
    kLevelMenu,
    kLevelOptions,
    kLevelHelp,
    kLevelFinalPicture,
    kLevelResults,
    kBonus,
    kBonusMenu,
    kBonusResults,
    kMainMenu,
    kScene,
    kMap,
};
struct TCloseCase {
    const char* name;
    TPlace place;
    // What the query says; empty: the general question.
    std::vector<std::string> claims;
};
void PrintTo(const TCloseCase& c, std::ostream* out) {
    *out << c.name;
}

class CloseBoxQuery : public TrueTexts, public ::testing::WithParamInterface<TCloseCase> {
protected:
    // The window's close box, as the platform reports it.
    void CloseBox() {
        game_->Platform().InjectWindowEvent(SDL_WINDOWEVENT_CLOSE);
        game_->Deliver();
    }
    void OpenFromMenu(const std::string& button, const std::string& screen) {
        PressMenuButton(button);
        ASSERT_TRUE(RunUntil([&] { return OnTop(screen); })) << game_->StackNames();
    }
    // Japan's bonus round won, its results on top.
    void WinBonusRound() {
        TQuillmarchControlGameBonus* board = PlayBonusLevel();
        ASSERT_NE(board, nullptr);
        ASSERT_NO_FATAL_FAILURE(SolveBonusRounds(*board));
        // Closed, the results would enter the round's total in the table.
        ASSERT_TRUE(game_->Game()->GetHighScores()->IsHighScore(board->GetPoints(), "japan"))
            << board->GetPoints() << " " << ::testing::PrintToString(HighScoreRows("japan"));
    }
    // Each place reached as a player gets there.
    void Reach(TPlace place) {
        switch (place) {
            case TPlace::kLevel:
            case TPlace::kLevelMenu:
            case TPlace::kLevelOptions:
            case TPlace::kLevelHelp: {
                TQuillmarchControlGameNonogram* board = EnterJapansFirstLevel();
                ASSERT_NE(board, nullptr);
                OpenPictureCells(board->Rules(), 3);
                if (place == TPlace::kLevelMenu) {
                    game_->ClickAt("control_game_nonogram/button_menu");
                    ASSERT_TRUE(RunUntil([&] { return OnTop("GS_MiniMenu"); }));
                }
                if (place == TPlace::kLevelOptions) OpenFromMenu("button_options", "GS_Options");
                if (place == TPlace::kLevelHelp) OpenFromMenu("button_rules", "GS_Tutorial");
                break;
            }
            case TPlace::kLevelFinalPicture:
                SolveLevel();
                break;
            case TPlace::kLevelResults:
                SolveLevel();
                game_->ClickAt("button_close");
                ASSERT_TRUE(RunUntil([&] { return OnTop("GS_StatNonogramWithTips"); }))
                    << game_->StackNames();
                break;
            case TPlace::kBonus:
            case TPlace::kBonusMenu: {
                TQuillmarchControlGameBonus* board = PlayBonusLevel();
                ASSERT_NE(board, nullptr);
                OpenPictureCells(board->Rules(), 3);
                if (place == TPlace::kBonusMenu) {
                    game_->ClickAt("control_game_nonogram/button_menu");
                    ASSERT_TRUE(RunUntil([&] { return OnTop("GS_MiniMenu"); }));
                }
                break;
            }
            case TPlace::kBonusResults:
                WinBonusRound();
                break;
            case TPlace::kMainMenu:
                // A level over the main menu, left by its menu.
                ASSERT_NE(PlayLevel("japan_2"), nullptr);
                PressMenuButton("button_main_menu");
                game_->ClickAt("button_yes");
                ASSERT_TRUE(RunUntil([&] { return game_->StackNames() == "GS_Main"; }))
                    << game_->StackNames();
                break;
            case TPlace::kScene:
                ASSERT_NE(EnterJapansFirstLevel(), nullptr);
                PressMenuButton("button_main_menu");
                game_->ClickAt("button_yes");
                ASSERT_TRUE(RunUntil([&] { return game_->StackNames() == "GS_Main GS_Scene"; }))
                    << game_->StackNames();
                break;
            case TPlace::kMap:
                // A bonus round left for the selection, the main menu, the map.
                ASSERT_NE(PlayBonusLevel(), nullptr);
                PressMenuButton("button_main_menu");
                game_->ClickAt("button_yes");
                ASSERT_TRUE(RunUntil([&] { return OnTop("GS_MainBonus"); })) << game_->StackNames();
                game_->ClickAt("button_back");
                ASSERT_TRUE(RunUntil([&] { return game_->StackNames() == "GS_Main"; }))
                    << game_->StackNames();
                Set("show_map", "yes");
                ASSERT_TRUE(game_->Game()->ShowGameScreen("GS_Map", nullptr));
                ASSERT_TRUE(RunUntil([&] { return game_->StackNames() == "GS_Main GS_Map"; }))
                    << game_->StackNames();
                break;
        }
    }
};

TEST_P(CloseBoxQuery, SaysWhatQuittingGivesUpWhereverAGameIsInPlay) {
    HelpsSeen();
    // What the player has kept before the game, taken before it is played:
    // a solve or a total held from its end on would be in it otherwise. A
    // level is entered as Japan's first.
    const bool inALevel = GetParam().place <= TPlace::kLevelResults;
    const std::string level = inALevel ? "1" : ProfileValue("current_level_japan");
    const std::string magic = ProfileValue("magic_points");
    const std::vector<std::string> scores = HighScoreRows("japan");
    ASSERT_NO_FATAL_FAILURE(Reach(GetParam().place));
    const std::string stack = game_->StackNames();

    CloseBox();
    game_->Step(2, 20);
    ASSERT_TRUE(OnTop("GS_Quit")) << game_->StackNames();
    Shot(std::string("14-close-box-") + GetParam().name);
    ExpectDrawnWhole("label_question");
    const std::string question = Text("label_question");
    for (const std::string& claim : GetParam().claims)
        EXPECT_TRUE(Says(question, claim)) << question;
    if (GetParam().claims.empty()) {
        EXPECT_EQ(question, Translate("%quit_question%"));
        EXPECT_FALSE(Says(question, "picture") || Says(question, "bonus")) << question;
    }
    // Cancelled, everything is as it was, and asked again it says the same.
    game_->ClickAt("button_cancel");
    ASSERT_TRUE(RunUntil([&] { return game_->StackNames() == stack; })) << game_->StackNames();
    CloseBox();
    game_->Step(2, 20);
    ASSERT_TRUE(OnTop("GS_Quit")) << game_->StackNames();
    EXPECT_EQ(Text("label_question"), question);
    if (GetParam().claims.empty()) return;

    // Asked once more while the query is open, the program quits.
    CloseBox();
    ASSERT_TRUE(game_->Platform().QuitRequested());
    ASSERT_NO_FATAL_FAILURE(StartAgain());
    // The picture was not kept: the level is not passed, its points not
    // counted; the round's total is in no high score.
    EXPECT_EQ(ProfileValue("current_level_japan"), level);
    EXPECT_EQ(ProfileValue("points_japan_1"), "");
    EXPECT_EQ(ProfileValue("magic_points"), magic);
    EXPECT_EQ(HighScoreRows("japan"), scores);
}

INSTANTIATE_TEST_SUITE_P(
    Places, CloseBoxQuery,
    ::testing::Values(TCloseCase{"Level", TPlace::kLevel, kLevelQuitClaims},
                      TCloseCase{"LevelMenu", TPlace::kLevelMenu, kLevelQuitClaims},
                      TCloseCase{"LevelOptions", TPlace::kLevelOptions, kLevelQuitClaims},
                      TCloseCase{"LevelHelp", TPlace::kLevelHelp, kLevelQuitClaims},
                      TCloseCase{"LevelFinalPicture", TPlace::kLevelFinalPicture,
                                 kSolvedLevelQuitClaims},
                      TCloseCase{"LevelResults", TPlace::kLevelResults, kSolvedLevelQuitClaims},
                      TCloseCase{"Bonus", TPlace::kBonus, kBonusQuitClaims},
                      TCloseCase{"BonusMenu", TPlace::kBonusMenu, kBonusQuitClaims},
                      TCloseCase{"BonusResults", TPlace::kBonusResults, kOverBonusQuitClaims},
                      TCloseCase{"MainMenu", TPlace::kMainMenu, {}},
                      TCloseCase{"Scene", TPlace::kScene, {}}, TCloseCase{"Map", TPlace::kMap, {}}),
    [](const auto& info) { return std::string(info.param.name); });

// --- The shop's sparkles and banner

// After every purchase each item on sale sparkles exactly when its price in
// the catalogue is within the points left, and the banner says what is left
// to buy: a sparkling silhouette to click, items dearer than the points, or
// nothing at all. The shop's help calls the items within the points what the
// banner calls them: those that sparkle.
class ShopPurchases : public TrueTexts {
protected:
    int64_t CatalogueCost(const std::string& layer, const std::string& item) const {
        const Ref<IGroupsStorage> catalogue =
            Query<IGroupsStorage>(game_->Game()->GetOption("magic_items").ToInterface());
        const Ref<IItemCollection> entry =
            catalogue ? catalogue->GetItem("japan", layer, item) : nullptr;
        return entry ? std::stoll(TextOrEmpty(entry->GetValue("cost", Variant("")))) : -1;
    }
    // A click on the item's silhouette (the point of it nearest its middle
    // that the shop takes for it), as a player points and clicks.
    void Buy(const std::string& layer, const std::string& item) {
        const Ref<IWidget> widget = game_->Find("locations/japan/" + layer + "/items/" + item);
        auto* shop =
            dynamic_cast<TQuillmarchControlSceneShop*>(game_->Find("control_scene_shop").get());
        ASSERT_TRUE(widget && shop);
        const TRect bounds = GetWidgetScreenBounds(widget);
        const TPoint middle{(bounds.left + bounds.right) / 2, (bounds.top + bounds.bottom) / 2};
        TPoint at{-1, -1};
        int64_t nearest = INT64_MAX;
        for (int32_t y = bounds.top; y < bounds.bottom; y += 2) {
            for (int32_t x = bounds.left; x < bounds.right; x += 2) {
                const int64_t d =
                    int64_t(x - middle.x) * (x - middle.x) + int64_t(y - middle.y) * (y - middle.y);
                if (d < nearest && shop->ItemAt(x, y).get() == widget.get()) {
                    nearest = d;
                    at = {x, y};
                }
            }
        }
        ASSERT_GE(at.x, 0) << item << " is nowhere to click";
        game_->MouseMove(at.x, at.y);
        game_->Step(5, 20);
        game_->Click(at.x, at.y);
        game_->Step(1, 20);
    }
    void CloseItemInfo() {
        ASSERT_TRUE(RunUntil([&] { return OnTop("GS_ItemInfo"); })) << game_->StackNames();
        game_->ClickAt("button_ok");
        ASSERT_TRUE(RunUntil([&] { return OnTop("GS_SceneShop"); })) << game_->StackNames();
        game_->Step(2, 20);
    }
    // The shop on the layer as it should be with `left` points.
    void ExpectShopTells(const std::string& layer, int64_t left, const std::string& when) {
        SCOPED_TRACE(when);
        EXPECT_EQ(ProfileValue("magic_points"), std::to_string(left));
        const Ref<IWidget> items = game_->Find("locations/japan/" + layer + "/items");
        ASSERT_TRUE(items && items->GetChildren());
        bool onSale = false, reachable = false;
        for (int32_t i = 0; i < items->GetChildren()->GetCount(); ++i) {
            const Ref<IWidget> item = items->GetChildren()->GetWidgetByIndex(i);
            if (TextOrEmpty(item->GetProperty("state")) != "locked") continue;
            onSale = true;
            const int64_t cost = CatalogueCost(layer, item->GetName());
            ASSERT_GE(cost, 0) << item->GetName();
            const bool within = cost <= left;
            reachable = reachable || within;
            const Ref<IWidget> sparkle = item->FindWidget("locked/ps_shadowitem");
            const bool sparkles = sparkle && sparkle->GetVisible() && !sparkle->GetPaused();
            EXPECT_EQ(sparkles, within)
                << item->GetName() << " costs " << cost << ", " << left << " left";
            EXPECT_EQ(TextOrEmpty(item->GetProperty("available")), within ? "yes" : "no")
                << item->GetName();
        }
        game_->Step(1, 20);
        ExpectDrawnWhole("shop_hint");
        const std::string banner = Text("shop_hint");
        EXPECT_FALSE(Says(banner, "glow")) << banner;
        if (reachable) {
            EXPECT_TRUE(Says(banner, "click a sparkling silhouette")) << banner;
        } else if (onSale) {
            EXPECT_TRUE(Says(banner, "the items left cost more than your magic points")) << banner;
        } else {
            EXPECT_EQ(layer, "layer_3");
            EXPECT_TRUE(Says(banner, "every magic item of this place is bought")) << banner;
        }
    }
    // Buys the items one after the other, the shop checked after each
    // purchase and after its information closes; left goes down by the
    // catalogue's prices.
    void BuyInTurn(const std::string& layer, std::initializer_list<const char*> items,
                   int64_t& left) {
        for (const char* item : items) {
            Buy(layer, item);
            left -= CatalogueCost(layer, item);
            ExpectShopTells(layer, left, std::string("bought the ") + item);
            CloseItemInfo();
            ExpectShopTells(layer, left, std::string("after the ") + item + "'s information");
        }
    }
};

TEST_F(ShopPurchases, SparklesAndBannerSayWhatThePointsBuy) {
    HelpsSeen();
    // The shop's help, as it opens over the shop the first time.
    ASSERT_TRUE(game_->Game()->ShowGameScreen("GS_HintShop", nullptr));
    game_->Step(2, 20);
    ExpectDrawnWhole("text");
    EXPECT_TRUE(Says(Text("text"), "those that sparkle are within your magic points")) << Text("text");
    EXPECT_FALSE(Says(Text("text"), "glow")) << Text("text");
    ASSERT_TRUE(game_->Game()->CloseGameScreen(game_->Top(), nullptr));
    game_->Step(1, 20);
    // The first stage, nothing bought, 1,050 points.
    Set("current_level_japan", "4");
    Set("magic_points", "1050");
    OpenScene("japan");
    OpenShop();
    int64_t left = 1050;
    ExpectShopTells("layer_1", left, "the shop opened");
    BuyInTurn("layer_1", {"lantern", "torii"}, left);
    Shot("14-shop-too-dear");
    game_->ClickAt("button_exit");
    ASSERT_TRUE(RunUntil([&] { return game_->StackNames() == "GS_Main GS_Scene"; }))
        << game_->StackNames();

    // The last stage: every item of it bought in turn.
    Set("location_layer_japan", "layer_3");
    Set("items_japanlayer_1", "lantern,torii,pine,");
    Set("items_japanlayer_2", "cherry,pagoda,bridge,");
    Set("magic_points", "5000");
    left = 5000;
    game_->Step(20, 20);
    OpenShop();
    ExpectShopTells("layer_3", left, "the last stage opened");
    BuyInTurn("layer_3", {"paper_lanterns", "crane", "bell"}, left);
    Shot("15-shop-all-bought");
}

// --- The shop's last stage

// Buying the last item of the second stage opens the last one while levels
// remain, and the message's OK closes the shop. Opened from the scene, OK
// leads back to the scene, whose "Shop" sells the new items; opened by
// itself after a solved level, OK starts the next level, and the new items
// are for sale on the next visit. The message says which, and the test
// follows it there.
TEST_F(TrueTexts, TheLastStagesMessageSaysWhatItsOKLeadsTo) {
    for (const bool afterASolve : {false, true}) {
        SCOPED_TRACE(afterASolve ? "the shop opened after a solved level"
                                 : "the shop opened from the scene");
        HelpsSeen();
        // Two stages bought but for the bridge, points for it and more.
        Set("magic_points", "5000");
        Set("location_layer_japan", "layer_2");
        Set("items_japanlayer_1", "lantern,torii,pine,");
        Set("items_japanlayer_2", "cherry,pagoda,");
        Set("items_japanlayer_3", "");
        if (afterASolve) {
            // The first level solved: the shop opens by itself.
            ASSERT_NO_FATAL_FAILURE(SolveLevel());
            ASSERT_TRUE(ClickThroughTo(*game_, "GS_SceneShop")) << game_->StackNames();
            game_->Step(10, 20);
        } else {
            Set("current_level_japan", "4");
            ASSERT_NO_FATAL_FAILURE(OpenScene("japan"));
            ASSERT_NO_FATAL_FAILURE(OpenShop());
        }
        const TPoint bridge = game_->CenterOf("locations/japan/layer_2/items/bridge");
        game_->MouseMove(bridge.x, bridge.y);
        game_->Step(5, 20);
        game_->Click(bridge.x, bridge.y);
        ASSERT_TRUE(RunUntil([&] { return OnTop("GS_ItemInfo"); })) << game_->StackNames();
        game_->ClickAt("button_ok");
        ASSERT_TRUE(RunUntil([&] { return OnTop("GS_CompleteLevels"); })) << game_->StackNames();
        game_->Step(5, 20);
        Shot(afterASolve ? "05-last-stage-open-after-a-solve" : "05-last-stage-open");
        ExpectDrawnWhole("text");
        const std::string said = Lower(Text("title") + " " + Text("text"));

        // "The last stage is open": the profile's stage is the last one.
        EXPECT_TRUE(Says(said, "last stage is open")) << said;
        EXPECT_EQ(ProfileValue("location_layer_japan"), "layer_3");
        // "Some puzzles are still unsolved": levels remain.
        EXPECT_TRUE(Says(said, "still unsolved")) << said;
        const int level = std::stoi(ProfileValue("current_level_japan"));
        EXPECT_LE(level, game_->Game()->GetOption("lvlcnt_japan").ToInt());
        if (afterASolve) {
            // "The next one starts now": OK starts the scene's next marker's
            // level, its picture as its file holds it.
            EXPECT_TRUE(Says(said, "the next one starts now")) << said;
            EXPECT_FALSE(Says(said, "back in the scene")) << said;
            const Ref<IGameScreenSlave> scene = game_->Screen("GS_Scene");
            ASSERT_TRUE(scene);
            const Ref<IWidget> marker = scene->GetWindowWidget()->FindWidget(
                "control_scene/map_parts/japan/map_levels/" + std::to_string(level));
            ASSERT_TRUE(marker) << level;
            const std::string picture =
                PictureOfLevel(TextOrEmpty(marker->GetProperty("level_ref")));
            ASSERT_FALSE(picture.empty());
            game_->ClickAt("button_ok");
            ASSERT_TRUE(RunUntil([&] { return OnTop("GS_GameNonogram"); })) << game_->StackNames();
            EXPECT_EQ(game_->StackNames(), "GS_Main GS_Scene GS_GameNonogram");
            auto* board = dynamic_cast<TQuillmarchControlGameNonogram*>(
                game_->Find("control_game_nonogram").get());
            ASSERT_NE(board, nullptr);
            EXPECT_EQ(PictureOf(board->Rules()), picture);
            // "Its magic items wait in the shop for your next visit": left
            // for the scene, its shop sells them.
            EXPECT_TRUE(Says(said, "its magic items wait in the shop for your next visit")) << said;
            PressMenuButton("button_main_menu");
            game_->ClickAt("button_yes");
        } else {
            // "Back in the scene, click “Shop” to buy its magic items".
            EXPECT_TRUE(
                Says(said, "back in the scene, click \u201cshop\u201d to buy its magic items"))
                << said;
            EXPECT_FALSE(Says(said, "starts now")) << said;
            game_->ClickAt("button_ok");
        }
        ASSERT_TRUE(RunUntil([&] { return game_->StackNames() == "GS_Main GS_Scene"; }))
            << game_->StackNames();
        game_->Step(20, 20);
        EXPECT_EQ(Text("button_shop/caption"), "Shop");
        ASSERT_NO_FATAL_FAILURE(OpenShop());
        for (const char* item : {"paper_lanterns", "crane", "bell"}) {
            const Ref<IWidget> widget =
                game_->Find(std::string("locations/japan/layer_3/items/") + item);
            ASSERT_TRUE(widget) << item;
            EXPECT_EQ(TextOrEmpty(widget->GetProperty("state")), "locked") << item;
            EXPECT_EQ(TextOrEmpty(widget->GetProperty("available")), "yes") << item;
        }
        const TPoint crane = game_->CenterOf("locations/japan/layer_3/items/crane");
        game_->MouseMove(crane.x, crane.y);
        game_->Step(5, 20);
        game_->Click(crane.x, crane.y);
        ASSERT_TRUE(RunUntil([&] { return OnTop("GS_ItemInfo"); })) << game_->StackNames();
        EXPECT_EQ(ProfileValue("items_japanlayer_3"), "crane,");
        // Back to the menu for the next case.
        game_->ClickAt("button_ok");
        game_->Step(5, 20);
        game_->ClickAt("button_exit");
        ASSERT_TRUE(RunUntil([&] { return game_->StackNames() == "GS_Main GS_Scene"; }))
            << game_->StackNames();
        ASSERT_TRUE(game_->Game()->CloseGameScreen(game_->Screen("GS_Scene"), nullptr));
        ASSERT_TRUE(RunUntil([&] { return game_->StackNames() == "GS_Main"; }))
            << game_->StackNames();
    }
}

// --- Numbers

// A text breaks the one way numbers are written when it has a number of
// four digits or more without separators, or a time with blanks around its
// colon.
std::string NumberFault(const std::string& text) {
    static const std::regex longNumber(R"((^|[^0-9,])[0-9]{4,}([^0-9]|$))");
    static const std::regex spacedTime(R"([0-9] +:|: +[0-9])");
    if (std::regex_search(text, longNumber)) return "a number without separators";
    if (std::regex_search(text, spacedTime)) return "a time with blanks";
    return "";
}

TEST_F(TrueTexts, EveryTimeAndBigNumberIsWrittenOneWay) {
    HelpsSeen();
    Set("magic_points", "123456");
    Set("current_level_japan", "3");
    Set("points_japan_1", "1450");
    Set("trophy_rome", "yes");
    int checked = 0;
    const auto expectWrittenOneWay = [&](const std::string& where) {
        std::vector<std::string> texts;
        for (const Ref<IGameScreenSlave>& screen : {game_->Top()})
            ShownTexts(screen->GetWindowWidget(), texts);
        for (const std::string& text : texts) {
            const std::string fault = NumberFault(text);
            EXPECT_EQ(fault, "") << where << ": \"" << text << "\"";
            checked += std::regex_search(text, std::regex("[0-9]")) ? 1 : 0;
        }
    };
    // The scene's counter and a solved level's points.
    OpenScene("japan");
    const TPoint marker = game_->CenterOf("control_scene/map_parts/japan/map_levels/1");
    game_->MouseMove(marker.x, marker.y);
    game_->Step(10, 20);
    EXPECT_EQ(Text("mana_counter"), "123,456");
    expectWrittenOneWay("the scene");
    Shot("08-scene-numbers");
    // The shop: the counter, and the price of its dearest item under the pointer.
    Set("location_layer_japan", "layer_3");
    Set("items_japanlayer_1", "lantern,torii,pine,");
    Set("items_japanlayer_2", "cherry,pagoda,bridge,");
    game_->ClickAt("button_shop");
    ASSERT_TRUE(RunUntil([&] { return OnTop("GS_SceneShop"); }));
    game_->Step(10, 20);
    const TPoint bell = game_->CenterOf("locations/japan/layer_3/items/bell");
    game_->MouseMove(bell.x, bell.y);
    game_->Step(10, 20);
    EXPECT_EQ(Text("control_scene_shop/hint/cost"), "1,200");
    expectWrittenOneWay("the shop");
    Shot("09-shop-numbers");
    game_->ClickAt("button_exit");
    ASSERT_TRUE(RunUntil([&] { return game_->StackNames() == "GS_Main GS_Scene"; }));

    // A won level's results: its time and expert time, its points.
    const Ref<IParamCollection> won = Params({{"level_ref", "japan_1"},
                                              {"level_points", "1300"},
                                              {"level_time_bonus", "1200"},
                                              {"level_hint_bonus", "50"},
                                              {"level_mistake_bonus", "50"},
                                              {"level_time_in_sec", "65"},
                                              {"level_cup_time", "600"},
                                              {"level_hints_used", "0"},
                                              {"level_errors", "0"}});
    // The level's own clock writes the time as the results show it.
    won->SetValue("level_time", Variant("1:05"));
    ASSERT_TRUE(game_->Game()->ShowGameScreen("GS_StatNonogramWithTips", won));
    game_->Step(400, 20);
    EXPECT_EQ(Text("levelExpertTime"), "10:00");
    EXPECT_EQ(Text("total_Points"), "2,600");
    expectWrittenOneWay("the level's results");
    Shot("10-results-numbers");
    EXPECT_GT(checked, 5);
}

}  // namespace
