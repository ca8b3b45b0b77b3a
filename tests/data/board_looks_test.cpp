// How the boards look, on the game as built, the level's board beside the
// bonus round's: the tool in hand is drawn as its own picture, whole and
// unfaded, with the ring round it; and each clue number stands in the middle
// of its plate and of its line (a row's height, a column's width). Measured
// from the frame the game draws and the pictures drawn alone.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <utility>

#include "core/base/Random.h"
#include "minigames/BonusControl.h"
#include "nonogram/ControlGameNonogram.h"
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
        ASSERT_TRUE(bonus ? PlayBonusRound() : PlayLevel()) << game_->StackNames();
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
        ASSERT_TRUE(game_->Game()->CloseGameScreen(game_->Top(), nullptr)) << game_->StackNames();
        ASSERT_TRUE(RunUntil([&] { return OnTop("GS_Main"); })) << game_->StackNames();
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
        ASSERT_TRUE(bonus ? PlayBonusRound() : PlayLevel()) << game_->StackNames();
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
        ASSERT_TRUE(game_->Game()->CloseGameScreen(game_->Top(), nullptr)) << game_->StackNames();
        ASSERT_TRUE(RunUntil([&] { return OnTop("GS_Main"); })) << game_->StackNames();
    }
}

}  // namespace
