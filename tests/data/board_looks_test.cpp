// How the boards look, on the game as built, the level's board beside the
// bonus round's: the tool in hand is drawn as its own picture, whole and
// unfaded, with the ring round it; each clue number stands in the middle of
// its plate and of its line (a row's height, a column's width), and the
// dense bonus board's neighbouring clues stand apart; and a clue is
// crossed out exactly when its run is opened and closed off, as the test
// works it out from the picture file and the cells it played. Measured from
// the frame the game draws and the pictures drawn alone.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "core/base/Random.h"
#include "minigames/BonusControl.h"
#include "nonogram/ControlGameNonogram.h"
#include "nonogram/LevelDefs.h"
#include "tests/data/BuiltGame.h"
#include "tests/data/BuiltGameTest.h"
#include "tests/support/GameHarness.h"
#include "widgets/TextWidget.h"
#include "widgets/WidgetUtils.h"

namespace {

class BoardLooks : public TBuiltGameTest {
protected:
    BoardLooks() : TBuiltGameTest("Ada") {}

    // Japan's first level (10 x 10), its helps seen, playing.
    bool PlayLevel() {
        for (const char* key :
             {"show_scene_hint", "show_hint_button_hint", "show_right_button_hint",
              "show_autocomplete_hint", "show_hint_error"}) {
            Set(key, "yes");
        }
        const Ref<IParamCollection> show =
            Query<IParamCollection>(CreateAbstractObject(ClassOf<TParamCollection>()));
        show->SetValue("level_ref", Variant("japan_1"));
        show->SetValue("active_map_part", Variant("japan"));
        if (!game_->Game()->ShowGameScreen("GS_GameNonogram", show)) return false;
        auto* board = dynamic_cast<TQuillmarchControlGameNonogram*>(
            game_->Find("control_game_nonogram").get());
        return board && RunUntil([&] { return board->GetGameMode() == 2; });
    }
    // Japan's bonus level, started from its card, its help seen, its first
    // round playing.
    bool PlayBonusRound() {
        Set("location_state_japan", "completed");
        Set("show_bonus_help", "yes");
        if (!game_->Game()->ShowGameScreen("GS_MainBonus", nullptr)) return false;
        game_->Step(10, 20);
        // The same pictures every run.
        RandomSeed(1);
        game_->ClickAt("level_buttons/japan/enabled_image/button");
        game_->Step(1);
        auto* board =
            dynamic_cast<TQuillmarchControlGameBonus*>(game_->Find("control_game_nonogram").get());
        return board &&
               RunUntil([&] { return board->GetGameState() == TBonusGameState::kPlaying; });
    }
    bool Play(bool bonus) { return bonus ? PlayBonusRound() : PlayLevel(); }
    void BackToMenu() {
        ASSERT_TRUE(game_->Game()->CloseGameScreen(game_->Top(), nullptr)) << game_->StackNames();
        ASSERT_TRUE(RunUntil([&] { return OnTop("GS_Main"); })) << game_->StackNames();
    }
    // The built level file of the picture on the board.
    std::filesystem::path PictureFile(bool bonus) const {
        std::string name;
        if (bonus) {
            auto* board = dynamic_cast<TQuillmarchControlGameBonus*>(
                game_->Find("control_game_nonogram").get());
            if (board && board->GetRoundRef()) name = board->GetRoundRef()->GetFileName();
        } else if (const Ref<IQuillmarchLevelDefRefCollection> catalogue =
                       Query<IQuillmarchLevelDefRefCollection>(
                           game_->Game()->GetOption("level_def_refs").ToInterface())) {
            if (const Ref<IQuillmarchLevelDefRef> entry = catalogue->GetItemByName("japan_1"))
                name = entry->GetFileName();
        }
        EXPECT_FALSE(name.empty());
        return std::filesystem::path(QM_BUILT_FILES_DIR) / name;
    }
    // Until the moving panel stands still: a frame that changes nothing.
    void Settle() {
        uint32_t last = 0;
        for (int i = 0; i < 200; ++i) {
            game_->Step(1, 20);
            uint32_t sum = 0;
            for (int32_t y = 0; y < game_->Height(); y += 3) {
                for (int32_t x = 0; x < game_->Width(); x += 3) sum = sum * 31 + game_->Pixel(x, y);
            }
            if (i > 0 && sum == last) return;
            last = sum;
        }
    }
    void Shot(const std::string& name) {
        EXPECT_TRUE(WriteFramePng(
            *game_, std::filesystem::path(QM_ARTIFACTS_DIR) / "boards" / (name + ".png")));
    }
};

// Where a widget's top left corner is on the screen.
TPoint Origin(TGameHarness& game, const std::string& path) {
    const Ref<IWidget> widget = game.Find(path);
    EXPECT_TRUE(widget) << path;
    if (!widget) return {};
    return WidgetLocalToScreen(widget, int32_t(std::lround(widget->GetLeft())),
                               int32_t(std::lround(widget->GetTop())));
}

struct TToolCheck {
    int opaque = 0;     // pixels the tool's picture draws opaque
    int unchanged = 0;  // those the frame shows as the picture has them
    int ring = 0;       // pixels of the ring's picture drawn round the tool
};

// The tool in hand as the frame shows it against its picture drawn alone,
// and the ring's picture against the tool's.
TToolCheck LookAtToolInHand(TGameHarness& game, const Ref<ISurface>& tool,
                            const Ref<ISurface>& ring, TPoint toolAt, TPoint ringAt) {
    TToolCheck check;
    for (int32_t y = 0; y < tool->GetHeight(); ++y) {
        for (int32_t x = 0; x < tool->GetWidth(); ++x) {
            uint32_t own = 0;
            tool->GetPixel(x, y, own);
            if ((own >> 24) < 255) continue;
            ++check.opaque;
            const uint32_t drawn = game.Pixel(toolAt.x + x, toolAt.y + y);
            bool same = true;
            for (int shift = 0; shift < 24; shift += 8) {
                same &= std::abs(int(drawn >> shift & 0xFF) - int(own >> shift & 0xFF)) <= 6;
            }
            if (same) ++check.unchanged;
        }
    }
    for (int32_t y = 0; y < ring->GetHeight(); ++y) {
        for (int32_t x = 0; x < ring->GetWidth(); ++x) {
            uint32_t own = 0;
            ring->GetPixel(x, y, own);
            if ((own >> 24) < 128) continue;
            uint32_t under = 0;
            const int32_t tx = ringAt.x + x - toolAt.x, ty = ringAt.y + y - toolAt.y;
            if (tx >= 0 && ty >= 0 && tx < tool->GetWidth() && ty < tool->GetHeight())
                tool->GetPixel(tx, ty, under);
            if ((under >> 24) < 128) ++check.ring;
        }
    }
    return check;
}

TEST_F(BoardLooks, TheToolInHandIsDrawnWholeWithItsRingOnTheLevelAndInTheBonusRound) {
    for (const bool bonus : {false, true}) {
        SCOPED_TRACE(bonus ? "the bonus round" : "the level");
        ASSERT_TRUE(Play(bonus)) << game_->StackNames();
        Settle();
        Shot(bonus ? "bonus-tools" : "level-tools");
        // The arrow is in hand when a round starts.
        const Ref<IWidget> tools = game_->Find("control_tools");
        ASSERT_TRUE(tools);
        ASSERT_EQ(tools->GetProperty("active_tool").ToString(), "arrow");
        for (const char* name : {"image_select", "image_hammer"}) {
            const std::string path = std::string("control_game_nonogram/") + name;
            const Ref<IWidget> button = game_->Find(path);
            const Ref<IWidget> picture = game_->Find(path + "/image_normal");
            ASSERT_TRUE(button && picture);
            EXPECT_TRUE(button->GetEnabled()) << name;
            const Ref<ISurface> tool = NewSurface(button->GetWidth(), button->GetHeight(), true);
            picture->Render(*tool, int32_t(picture->GetLeft()), int32_t(picture->GetTop()));
            const Ref<IWidget> frame = game_->Find("control_tools/frame");
            ASSERT_TRUE(frame && frame->GetVisible());
            const Ref<ISurface> ring = NewSurface(frame->GetWidth(), frame->GetHeight(), true);
            frame->Render(*ring, 0, 0);
            const TToolCheck check = LookAtToolInHand(*game_, tool, ring, Origin(*game_, path),
                                                      Origin(*game_, "control_tools/frame"));
            ASSERT_GT(check.opaque, 500) << name;
            // Whole and unfaded: every pixel as its picture has it.
            EXPECT_GE(check.unchanged * 100, check.opaque * 99)
                << name << ": " << check.unchanged << " of " << check.opaque
                << " pixels as drawn alone";
            if (std::string(name) == "image_select") {
                // The ring stands round the tool, off it.
                EXPECT_GT(check.ring, 200) << name;
            }
        }
        if (bonus) break;
        // Back to the menu for the bonus round.
        BackToMenu();
    }
}

// --- Clue numbers

struct TSpan {
    double first = 0, last = -1;  // inclusive pixel range
    double Middle() const { return (first + last) / 2; }
};

// A widget's place on the screen, horizontally and vertically.
std::pair<TSpan, TSpan> Place(const Ref<IWidget>& widget) {
    const TPoint at = WidgetLocalToScreen(widget, int32_t(std::lround(widget->GetLeft())),
                                          int32_t(std::lround(widget->GetTop())));
    return {{double(at.x), double(at.x + widget->GetWidth() - 1)},
            {double(at.y), double(at.y + widget->GetHeight() - 1)}};
}

TEST_F(BoardLooks,
       TheClueNumbersStandInTheMiddleOfTheirPlatesAndLinesOnTheLevelAndInTheBonusRound) {
    for (const bool bonus : {false, true}) {
        SCOPED_TRACE(bonus ? "the bonus round" : "the level");
        ASSERT_TRUE(Play(bonus)) << game_->StackNames();
        Settle();
        Shot(bonus ? "bonus-clues" : "level-clues");
        const std::string grid = "control_game_nonogram/grid/";
        const Ref<IWidgetCollection> digits = game_->Find(grid + "digits")->GetChildren();
        ASSERT_GT(digits->GetCount(), 10);
        double worstOnPlate = 0, worstOnLine = 0;
        for (int32_t i = 0; i < digits->GetCount(); ++i) {
            const Ref<IWidget> digit = digits->GetWidgetByIndex(i);
            // "digitl<row>_<col>" beside a row, "digitt<row>_<col>" over a column.
            const std::string name = digit->GetName();
            SCOPED_TRACE(name);
            ASSERT_EQ(name.rfind("digit", 0), 0u);
            const bool beside = name[5] == 'l';
            const size_t bar = name.find('_');
            const int row = std::stoi(name.substr(6, bar - 6)),
                      col = std::stoi(name.substr(bar + 1));
            // The number as drawn alone: its inked pixels.
            Ref<IWidget> number, plate;
            const Ref<IWidgetCollection> parts = digit->GetChildren();
            for (int32_t k = 0; k < parts->GetCount(); ++k) {
                const Ref<IWidget> part = parts->GetWidgetByIndex(k);
                if (dynamic_cast<TTextWidget*>(part.get())) number = part;
                if (part->GetName() == "plate" || (!plate && part->GetName() == "digit_on"))
                    plate = part;
            }
            ASSERT_TRUE(number && plate);
            const Ref<ISurface> ink = NewSurface(number->GetWidth(), number->GetHeight(), true);
            number->Render(*ink, 0, 0);
            TSpan across{1e9, -1e9}, down{1e9, -1e9};
            for (int32_t y = 0; y < ink->GetHeight(); ++y) {
                for (int32_t x = 0; x < ink->GetWidth(); ++x) {
                    uint32_t pixel = 0;
                    ink->GetPixel(x, y, pixel);
                    if ((pixel >> 24) < 128) continue;
                    across = {std::min(across.first, double(x)), std::max(across.last, double(x))};
                    down = {std::min(down.first, double(y)), std::max(down.last, double(y))};
                }
            }
            ASSERT_LE(across.first, across.last) << "the number draws nothing";
            const auto [numberX, numberY] = Place(number);
            const double inkX = numberX.first + across.Middle(),
                         inkY = numberY.first + down.Middle();
            // In the middle of its plate; a glyph's ink may lean a pixel.
            const auto [plateX, plateY] = Place(plate);
            worstOnPlate = std::max(
                {worstOnPlate, std::abs(inkX - plateX.Middle()), std::abs(inkY - plateY.Middle())});
            EXPECT_LE(std::abs(inkX - plateX.Middle()), 1.5);
            EXPECT_LE(std::abs(inkY - plateY.Middle()), 1.5);
            // In the middle of its line: a row's height, a column's width.
            const std::string cell = grid + "cells/cell" + std::to_string(beside ? row : 0) + "_" +
                                     std::to_string(beside ? 0 : col);
            ASSERT_TRUE(game_->Find(cell)) << cell;
            const auto [cellX, cellY] = Place(game_->Find(cell));
            const double off = beside ? inkY - cellY.Middle() : inkX - cellX.Middle();
            worstOnLine = std::max(worstOnLine, std::abs(off));
            EXPECT_LE(std::abs(off), 1.5)
                << (beside ? "rows " : "columns ") << (beside ? cellY.first : cellX.first) << " to "
                << (beside ? cellY.last : cellX.last);
            if (::testing::Test::HasFailure()) break;
        }
        const int32_t side = game_->Find(grid + "cells")->GetChildren()->GetCount();
        std::printf(
            "%s, %d cells: clue numbers at most %.1f px off their plates' middles and %.1f px off "
            "their lines'\n",
            bonus ? "bonus" : "level", side, worstOnPlate, worstOnLine);
        if (bonus) break;
        BackToMenu();
    }
}

// The ink of a clue's number drawn alone with its own text or with another:
// its box in the number widget (left, top, right, bottom, inclusive); empty
// (right < left) when it draws nothing.
TRect NumberInk(TGameHarness& game, const Ref<IWidget>& number, const std::string& text = "") {
    const Variant own = number->GetProperty("text");
    if (!text.empty()) number->SetProperty("text", Variant(text));
    const Ref<ISurface> ink = game.Engine().CreateSurface();
    ink->SetSize(number->GetWidth(), number->GetHeight());
    ink->SetTransparent(true);
    number->Render(*ink, 0, 0);
    if (!text.empty()) number->SetProperty("text", own);
    TRect box{ink->GetWidth(), ink->GetHeight(), -1, -1};
    for (int32_t y = 0; y < ink->GetHeight(); ++y) {
        for (int32_t x = 0; x < ink->GetWidth(); ++x) {
            uint32_t pixel = 0;
            ink->GetPixel(x, y, pixel);
            if ((pixel >> 24) < 128) continue;
            box = {std::min(box.left, x), std::min(box.top, y), std::max(box.right, x),
                   std::max(box.bottom, y)};
        }
    }
    return box;
}

// The 15 x 15 bonus board's clues as the game lays them out and draws them:
// any two numbers side by side (over neighbouring columns, in one row's
// list) or one above the other (in a column, beside neighbouring rows)
// stand a digit and a half of their font apart; nearer, "10" beside "11"
// reads as one number. The font's digit is measured as the number widget
// draws "0" and "00".
TEST_F(BoardLooks, NeighbouringCluesOfTheFifteenBoardOfTheBonusRoundStandApart) {
    Set("location_state_japan", "completed");
    Set("show_bonus_help", "yes");
    TQuillmarchControlGameBonus* board = nullptr;
    // The first draw whose first round is 15 x 15; the same every run.
    for (uint32_t seed = 1; seed < 40 && !(board && board->Rules().Rows() == 15); ++seed) {
        while (board && game_->Top() && !OnTop("GS_Main"))
            ASSERT_TRUE(game_->Game()->CloseGameScreen(game_->Top(), nullptr));
        ASSERT_TRUE(game_->Game()->ShowGameScreen("GS_MainBonus", nullptr));
        game_->Step(3, 20);
        RandomSeed(seed);
        game_->ClickAt("level_buttons/japan/enabled_image/button");
        game_->Step(1);
        board = dynamic_cast<TQuillmarchControlGameBonus*>(game_->Find("control_game_nonogram").get());
        ASSERT_TRUE(board &&
                    RunUntil([&] { return board->GetGameState() == TBonusGameState::kPlaying; }));
    }
    ASSERT_EQ(board->Rules().Rows(), 15);
    Settle();
    Shot("bonus-15-clues");
    const Ref<IWidgetCollection> digits =
        game_->Find("control_game_nonogram/grid/digits")->GetChildren();
    ASSERT_GT(digits->GetCount(), 30);
    std::vector<std::pair<std::string, TRect>> inks;
    int32_t need = 0;
    for (int32_t i = 0; i < digits->GetCount(); ++i) {
        const Ref<IWidget> digit = digits->GetWidgetByIndex(i);
        Ref<IWidget> number;
        const Ref<IWidgetCollection> parts = digit->GetChildren();
        for (int32_t k = 0; k < parts->GetCount(); ++k) {
            if (dynamic_cast<TTextWidget*>(parts->GetWidgetByIndex(k).get()))
                number = parts->GetWidgetByIndex(k);
        }
        ASSERT_TRUE(number) << digit->GetName();
        if (need == 0) {
            const TRect one = NumberInk(*game_, number, "0"), two = NumberInk(*game_, number, "00");
            need = (((two.right - two.left) - (one.right - one.left)) * 3 + 1) / 2;
            ASSERT_GT(need, 0);
        }
        const TRect box = NumberInk(*game_, number);
        ASSERT_LE(box.left, box.right) << digit->GetName() << " draws nothing";
        const TPoint at = WidgetLocalToScreen(number, int32_t(std::lround(number->GetLeft())),
                                              int32_t(std::lround(number->GetTop())));
        inks.push_back({TextOrEmpty(number->GetProperty("text")),
                        {at.x + box.left, at.y + box.top, at.x + box.right, at.y + box.bottom}});
    }
    // The nearest two, across and down.
    int32_t across = INT32_MAX, down = INT32_MAX;
    std::string acrossPair, downPair;
    for (const auto& [a, p] : inks) {
        for (const auto& [b, q] : inks) {
            const bool sameRows = p.top <= q.bottom && q.top <= p.bottom;
            const bool sameCols = p.left <= q.right && q.left <= p.right;
            if (sameRows && q.left > p.right && q.left - p.right - 1 < across) {
                across = q.left - p.right - 1;
                acrossPair = a + " " + b;
            }
            if (sameCols && q.top > p.bottom && q.top - p.bottom - 1 < down) {
                down = q.top - p.bottom - 1;
                downPair = a + " / " + b;
            }
        }
    }
    std::printf("bonus 15 x 15: neighbouring clues at least %d px apart across (%s), %d down (%s); a "
                "digit and a half is %d\n",
                across, acrossPair.c_str(), down, downPair.c_str(), need);
    EXPECT_GE(across, need) << acrossPair;
    EXPECT_GE(down, need) << downPair;
}

// --- Crossed clues

// A run of full cells of a line: its first and last cell.
struct TRun {
    int32_t first = 0, last = 0;
};

std::vector<TRun> RunsOf(const std::string& line) {
    std::vector<TRun> runs;
    for (int32_t i = 0; i < int32_t(line.size()); ++i) {
        if (line[size_t(i)] == '0') continue;
        if (i == 0 || line[size_t(i) - 1] == '0') runs.push_back({i, i});
        runs.back().last = i;
    }
    return runs;
}

// A line as the player has left it, '.' closed, '#' opened, 'x' broken: a
// run's clue is crossed out once the run is opened whole and closed off on
// both sides, by a broken cell or the board's edge, and the player has come
// to it over resolved cells from one end of the line. A line with nothing
// closed left hides its clues instead.
bool Crossed(const std::string& marks, const TRun& run) {
    const auto resolved = [&](int32_t from, int32_t to) {
        return std::none_of(marks.begin() + from, marks.begin() + to,
                            [](char mark) { return mark == '.'; });
    };
    const int32_t n = int32_t(marks.size());
    if (resolved(0, n)) return false;
    const bool opened = std::all_of(marks.begin() + run.first, marks.begin() + run.last + 1,
                                    [](char mark) { return mark == '#'; });
    const bool closedBefore = run.first == 0 || marks[size_t(run.first) - 1] == 'x';
    const bool closedAfter = run.last == n - 1 || marks[size_t(run.last) + 1] == 'x';
    return opened && closedBefore && closedAfter &&
           (resolved(0, run.first) || resolved(run.last + 1, n));
}

// A run's clue is named after the empty cell before it, or after the line's
// first cell; so is the clue "0" of a line without a run.
int32_t ClueKey(const std::vector<TRun>& runs, size_t k) {
    return k < runs.size() ? std::max(runs[k].first - 1, 0) : 0;
}

// A move on one cell of the row: opened with the arrow or broken with the
// hammer.
struct TMove {
    int32_t col = 0;
    bool open = false;
};

// In a row of two runs or more: the cells before the first run broken, the
// run opened and the cell after it broken, so that its clue is crossed; and
// the last run opened, with what lies before it left closed.
std::vector<TMove> CloseTheFirstRun(const std::vector<TRun>& runs) {
    std::vector<TMove> moves;
    for (int32_t c = 0; c < runs.front().first; ++c) moves.push_back({c, false});
    for (int32_t c = runs.front().first; c <= runs.front().last; ++c) moves.push_back({c, true});
    moves.push_back({runs.front().last + 1, false});
    for (int32_t c = runs.back().first; c <= runs.back().last; ++c) moves.push_back({c, true});
    return moves;
}

// The share of the cross picture's opaque pixels that the frame shows as the
// picture has them, the picture's top left corner at `at`.
double CrossShown(TGameHarness& game, ISurface& cross, TPoint at) {
    int opaque = 0, shown = 0;
    for (int32_t y = 0; y < cross.GetHeight(); ++y) {
        for (int32_t x = 0; x < cross.GetWidth(); ++x) {
            uint32_t own = 0;
            cross.GetPixel(x, y, own);
            if ((own >> 24) < 255) continue;
            ++opaque;
            const uint32_t drawn = game.Pixel(at.x + x, at.y + y);
            bool same = true;
            for (int shift = 0; shift < 24; shift += 8) {
                same &= std::abs(int(drawn >> shift & 0xFF) - int(own >> shift & 0xFF)) <= 6;
            }
            if (same) ++shown;
        }
    }
    EXPECT_GE(opaque, 10) << "the cross is hardly drawn";
    return opaque > 0 ? double(shown) / opaque : 0;
}

TEST_F(BoardLooks, AClueIsCrossedOutOnceItsRunIsOpenedAndClosedOffOnTheLevelAndInTheBonusRound) {
    const struct {
        bool bonus;
        const char* name;
    } boards[] = {{false, "level"}, {true, "bonus"}};
    for (const auto& board : boards) {
        SCOPED_TRACE(board.name);
        ASSERT_TRUE(Play(board.bonus)) << game_->StackNames();
        const std::vector<std::string> picture = PictureRows(PictureFile(board.bonus));
        ASSERT_FALSE(picture.empty());
        const size_t rows = picture.size(), cols = picture[0].size();
        const auto column = [&](const std::vector<std::string>& lines, size_t c) {
            std::string line;
            for (const std::string& row : lines) line += row[c];
            return line;
        };
        // The first row where the moves cross one clue and leave an opened
        // run's clue uncrossed.
        std::vector<std::string> marks(rows, std::string(cols, '.'));
        size_t row = 0;
        std::vector<TMove> moves;
        for (; row < rows; ++row) {
            const std::vector<TRun> runs = RunsOf(picture[row]);
            if (runs.size() < 2) continue;
            moves = CloseTheFirstRun(runs);
            std::string line(cols, '.');
            for (const TMove& move : moves) line[size_t(move.col)] = move.open ? '#' : 'x';
            if (Crossed(line, runs.front()) && !Crossed(line, runs.back())) break;
        }
        ASSERT_LT(row, rows) << "no row to cross a clue in";

        const std::string grid = "control_game_nonogram/grid/";
        // Every clue of the board: its cross drawn exactly where the rule
        // crosses it.
        const auto expectCrosses = [&](const char* when) {
            SCOPED_TRACE(when);
            game_->MouseMove(0, game_->Height() - 1);
            Settle();
            Shot(std::string(board.name) + "-crosses-" + when);
            int crossed = 0;
            double least = 1, most = 0;
            for (const bool across : {true, false}) {
                for (size_t i = 0; i < (across ? rows : cols); ++i) {
                    const std::string line = across ? picture[i] : column(picture, i);
                    const std::string lineMarks = across ? marks[i] : column(marks, i);
                    const std::vector<TRun> runs = RunsOf(line);
                    for (size_t k = 0; k < std::max<size_t>(runs.size(), 1); ++k) {
                        const std::string key = std::to_string(ClueKey(runs, k));
                        const std::string name = across ? "digitl" + std::to_string(i) + "_" + key
                                                        : "digitt" + key + "_" + std::to_string(i);
                        const std::string path = grid + "digits/" + name + "/cross";
                        const Ref<IWidget> cross = game_->Find(path);
                        if (!cross) {
                            ADD_FAILURE() << "no " << path;
                            continue;
                        }
                        const Ref<ISurface> alone =
                            NewSurface(cross->GetWidth(), cross->GetHeight(), true);
                        cross->Render(*alone, 0, 0);
                        const double shown = CrossShown(*game_, *alone, Origin(*game_, path));
                        if (k < runs.size() && Crossed(lineMarks, runs[k])) {
                            ++crossed;
                            least = std::min(least, shown);
                            EXPECT_GE(shown, 0.95) << name << " is not crossed out";
                        } else {
                            most = std::max(most, shown);
                            EXPECT_LE(shown, 0.3) << name << " is crossed out";
                        }
                    }
                }
            }
            std::printf("%s board, %s the moves: %d clues crossed", board.name, when, crossed);
            if (crossed > 0)
                std::printf(", each showing at least %.0f%% of its cross", 100 * least);
            std::printf("; the others show at most %.0f%% of theirs\n", 100 * most);
        };
        // Before a move no cross shows: it starts hidden.
        expectCrosses("before");
        for (size_t m = 0; m < moves.size(); ++m) {
            const TMove& move = moves[m];
            if (m == 0 || move.open != moves[m - 1].open) {
                game_->ClickAt(move.open ? "control_game_nonogram/image_select"
                                         : "control_game_nonogram/image_hammer");
            }
            game_->ClickAt(grid + "cells/cell" + std::to_string(row) + "_" +
                           std::to_string(move.col));
            marks[row][size_t(move.col)] = move.open ? '#' : 'x';
        }
        game_->Step(1);
        expectCrosses("after");
        if (board.bonus) break;
        BackToMenu();
    }
}

// --- The cross under a help

// The help that opens as one of Japan's levels starts for the first time
// (the hint buttons, the right button, auto-completion), with the pointer
// resting on the board where the help leaves it in sight: no cell of the
// board under the help is gold, as none is with the pointer away. Once the
// help is closed, the same reading finds the gold of a real hover cross on
// that board. (The bonus board's twin is held on the game harness: its help
// hides the whole board.)
TEST_F(BoardLooks, NoCellIsGoldUnderAHelpThatOpensAsALevelStarts) {
    const struct {
        const char* level;
        const char* seen;  // the player's flag of the help
        const char* help;
    } cases[] = {
        {"japan_3", "show_hint_button_hint", "GS_HintButtonHint"},
        {"japan_4", "show_right_button_hint", "GS_RightButtonHint"},
        {"japan_5", "show_autocomplete_hint", "GS_AutoCompleteHint"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.level);
        for (const char* key :
             {"show_scene_hint", "show_hint_button_hint", "show_right_button_hint",
              "show_autocomplete_hint", "show_hint_error"}) {
            Set(key, key == std::string(c.seen) ? "no" : "yes");
        }
        const Ref<IParamCollection> show =
            Query<IParamCollection>(CreateAbstractObject(ClassOf<TParamCollection>()));
        show->SetValue("level_ref", Variant(c.level));
        show->SetValue("active_map_part", Variant("japan"));
        ASSERT_TRUE(game_->Game()->ShowGameScreen("GS_GameNonogram", show));
        game_->Step(1);
        auto* board = dynamic_cast<TQuillmarchControlGameNonogram*>(
            game_->Find("control_game_nonogram").get());
        ASSERT_NE(board, nullptr);
        ASSERT_EQ(board->GetGameMode(), 1);
        const int32_t rows = board->Rules().Rows(), cols = board->Rules().Cols();
        const Ref<IWidget> level = game_->Top()->GetWindowWidget();
        const auto bounds = [&](int32_t r, int32_t k) {
            return GetWidgetScreenBounds(level->FindWidget(BoardCellPath(r, k)));
        };
        const TRect covered = game_->Screen(c.help)->GetBounds();
        const auto inSight = [&](int32_t r, int32_t k) {
            const TRect cell = bounds(r, k);
            return cell.right <= covered.left || cell.left >= covered.right ||
                   cell.bottom <= covered.top || cell.top >= covered.bottom;
        };
        // The pointer rests from the start in the middle of a cell in the
        // board's bottom row, left, which the help leaves in sight.
        const TRect start = bounds(rows - 1, 0);
        const TPoint pointer{(start.left + start.right) / 2, (start.top + start.bottom) / 2};
        game_->MouseMove(pointer.x, pointer.y);

        ASSERT_TRUE(RunUntil([&] { return OnTop(c.help); })) << game_->StackNames();
        ASSERT_EQ(board->GetGameMode(), 2);
        game_->Step(20, 20);
        // The cell under the pointer now that the cells have come into their
        // places: in sight, and so are cells of its row and column.
        int32_t row = -1, col = -1;
        for (int32_t r = 0; r < rows; ++r) {
            for (int32_t k = 0; k < cols; ++k) {
                const TRect cell = bounds(r, k);
                if (pointer.x >= cell.left && pointer.x < cell.right && pointer.y >= cell.top &&
                    pointer.y < cell.bottom)
                    row = r, col = k;
            }
        }
        ASSERT_GE(row, 0) << "the pointer rests on no cell";
        ASSERT_TRUE(inSight(row, col)) << row << " " << col;
        int32_t crossInSight = 0;
        for (int32_t k = 0; k < cols; ++k) crossInSight += inSight(row, k);
        for (int32_t r = 0; r < rows; ++r) crossInSight += inSight(r, col);
        ASSERT_GE(crossInSight, 4);
        Shot(std::string("help-over-") + c.level);
        EXPECT_EQ(GoldCells(*game_, rows, cols, "GS_GameNonogram"), "")
            << "gold cells under " << c.help;

        game_->ClickAt("button_ok");
        ASSERT_TRUE(RunUntil([&] { return OnTop("GS_GameNonogram"); })) << game_->StackNames();
        EXPECT_TRUE(HoverCrossLooksGold(*game_, rows, cols));
        BackToMenu();
    }
}

}  // namespace
