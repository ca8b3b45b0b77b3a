/*
 * Tests a cell widget that shows one of three child looks by its state, takes a state set for
 * later once its age reaches zero, and lights its closed look on highlight. It can also play a
 * child animation that hides the full look, and it sleeps while it has no work. The fixture loads
 * one cell with four leaf children into a harness. Shown() reads which looks are visible. The rest
 * test builds a separate harness per case, with a group parent and a hide effect, and checks the
 * cell frame by frame.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "nonogram/QuillmarchCell.h"
#include "tests/nonogram/NonogramTestSupport.h"
#include "tests/support/WidgetHarness.h"

namespace nonogramtest {
namespace {

class CellTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Only "closed" is visible at load. The animationtime of 570 on final_animation is what
        // the cell later reports as its final animation duration.
        cell_ = screen_.Load(
            R"(<widget type="QuillmarchCell" name="cell" visible="yes"><widgets>
                 <widget type="nono_leaf" name="closed" visible="yes" width="10" height="10"/>
                 <widget type="nono_leaf" name="full" width="10" height="10"/>
                 <widget type="nono_leaf" name="empty" width="10" height="10"/>
                 <widget type="nono_leaf" name="final_animation" width="10" height="10" animationtime="570"/>
               </widgets></widget>)");
    }
    TTestLeaf& Child(const char* name) {
        // The cast to a reference throws std::bad_cast if the found child is not a TTestLeaf, so a
        // wrong widget type fails loudly rather than reading garbage.
        return dynamic_cast<TTestLeaf&>(*cell_->FindWidget(name));
    }
    std::string Shown() {
        std::string shown;
        // final_animation is left out on purpose. The names are joined by single spaces in this
        // order, so "closed" alone gives "closed" and no visible look gives "".
        for (const char* name : {"closed", "full", "empty"}) {
            if (Child(name).GetVisible()) shown += shown.empty() ? name : std::string(" ") + name;
        }
        return shown;
    }

    TWidgetHarness screen_;
    Ref<IWidget> cell_;
};

TEST_F(CellTest, TheStateShowsItsOneLook) {
    EXPECT_EQ(cell_->GetProperty("state").ToString(), "closed");  // set when attached
    struct TCase {
        const char* state;
        const char* shown;
    };
    // "invisible" hides all three looks, so Shown() is empty. The last case returns the cell to
    // "closed", so the restart check below starts from a state other than "full".
    const TCase cases[] = {
        {"full", "full"}, {"empty", "empty"}, {"invisible", ""}, {"closed", "closed"}};
    for (const TCase& c : cases) {
        cell_->SetProperty("state", Variant(std::string(c.state)));
        EXPECT_EQ(Shown(), c.shown) << c.state;
        EXPECT_EQ(cell_->GetProperty("state").ToString(), c.state);
    }
    // "full" plays its opening from the start, once: the same state again
    // restarts nothing.
    const int before = Child("full").restarts;
    cell_->SetProperty("state", Variant(std::string("full")));
    cell_->SetProperty("state", Variant(std::string("full")));
    EXPECT_EQ(Child("full").restarts, before + 1);
}

TEST_F(CellTest, ADelayedStateIsTakenOnceTheAgeReachesZero) {
    // A negative age holds back state_to_set. 29 frames of 10 ms bring -300 to -10, which is still
    // "closed". One more frame reaches 0 and the state becomes "invisible".
    cell_->SetProperty("currenttime", Variant(-300));
    cell_->SetProperty("state_to_set", Variant(std::string("invisible")));
    screen_.Step(29, 10);
    EXPECT_EQ(Shown(), "closed");
    screen_.Step(1, 10);
    EXPECT_EQ(Shown(), "");
    EXPECT_EQ(cell_->GetProperty("state").ToString(), "invisible");
}

TEST_F(CellTest, HighlightLightsOnlyAClosedCell) {
    cell_->SetProperty("highlight", Variant(std::string("yes")));
    EXPECT_TRUE(Child("closed").Highlight());
    cell_->SetProperty("highlight", Variant(std::string("no")));
    EXPECT_FALSE(Child("closed").Highlight());
    // Once the state is "full", turning highlight on leaves the closed look unlit.
    cell_->SetProperty("state", Variant(std::string("full")));
    cell_->SetProperty("highlight", Variant(std::string("yes")));
    EXPECT_FALSE(Child("closed").Highlight());
}

TEST_F(CellTest, TheFinalAnimationStartsAtTheAgeGivenAndHidesTheFullLook) {
    EXPECT_EQ(cell_->GetProperty("final_animation_duration").ToInt(), 570);
    cell_->SetProperty("state", Variant(std::string("full")));
    // The value is the start age: the animation child shows with current time -570, and the full
    // look is hidden.
    cell_->SetProperty("play_final_animation", Variant(-570));
    EXPECT_TRUE(Child("final_animation").GetVisible());
    EXPECT_EQ(Child("final_animation").GetCurrentTime(), -570);
    EXPECT_FALSE(Child("full").GetVisible());

    // Without the child: a duration of 0, and nothing breaks.
    const Ref<IWidget> bare =
        screen_.Load(R"(<widget type="QuillmarchCell" name="bare" visible="yes"/>)");
    // A cell with no children reports duration 0. The following calls expect nothing except that
    // they do not fail.
    EXPECT_EQ(bare->GetProperty("final_animation_duration").ToInt(), 0);
    bare->SetProperty("play_final_animation", Variant(0));
    bare->SetProperty("state", Variant(std::string("full")));
    bare->SetProperty("highlight", Variant(std::string("yes")));
}

// A cell among others rests between changes; each change brings it back
// for as long as it has work, and it rests again after.
TEST(CellRest, ARestingCellTakesEachChangeInTheNextFrame) {
    struct TCase {
        const char* name;
        std::function<void(IWidget& cell)> act;
        int frames;           // frames until the change shows
        const char* shown;    // the looks shown then
        bool awakeMeanwhile;  // a frame before, the cell still has work
        bool visible;         // the cell's own visibility then
    };
    // Delayed state: -20 needs two 10 ms frames, awake in between. Hide effect: 50 ms is five
    // frames, and the cell stays visible and awake until the last one.
    const TCase cases[] = {
        {"delayed state",
         [](IWidget& cell) {
             cell.SetProperty("currenttime", Variant(-20));
             cell.SetProperty("state_to_set", Variant(std::string("empty")));
         },
         2, "empty", true, true},
        {"state", [](IWidget& cell) { cell.SetProperty("state", Variant(std::string("full"))); }, 1,
         "full", false, true},
        {"highlight",
         [](IWidget& cell) { cell.SetProperty("highlight", Variant(std::string("yes"))); }, 1,
         "closed", false, true},
        // The hide effect plays 50 ms, and the cell is hidden when it ends.
        {"hide effect", [](IWidget& cell) { cell.SetVisible(false); }, 5, "closed", true, false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets its own harness, so sleep state and age never carry over between cases.
        TWidgetHarness screen(64, 48);
        // The group root makes the cell one among siblings. hide_effect runs when the cell's
        // visibility is turned off.
        screen.Load(R"(<widget type="group_widget" name="root" visible="yes"><widgets>
              <widget type="QuillmarchCell" name="cell" visible="yes"><widgets>
                <widget type="nono_leaf" name="closed" visible="yes" width="10" height="10"/>
                <widget type="nono_leaf" name="full" width="10" height="10"/>
                <widget type="nono_leaf" name="empty" width="10" height="10"/>
              </widgets>
              <effects type="appearance_effects"><widgets>
                <widget type="func_appearance_effect" name="hide_effect" durationtime="50">
                  <widgets><widget type="nono_leaf" name="spread" visible="yes" width="12"
                                   height="12"/></widgets>
                </widget>
              </widgets></effects>
              </widget>
            </widgets></widget>)");
        const Ref<IWidget> found = screen.Find("cell");
        ASSERT_TRUE(found);
        auto& cell = dynamic_cast<TQuillmarchCell&>(*found);
        // Three idle frames are enough for the cell to fall asleep.
        screen.Step(3, 10);
        ASSERT_TRUE(cell.GetAsleep());
        const int32_t age = cell.GetCurrentTime();
        screen.Step(4, 10);
        // Asleep, the age still advances: four frames of 10 ms add 40.
        EXPECT_EQ(cell.GetCurrentTime(), age + 40);  // the skipped frames count

        c.act(cell);
        // In multi-frame cases, this checks the frame before the change shows. The cell is awake
        // only if it still has work, and it is still visible even in the hide case.
        if (c.frames > 1) {
            screen.Step(c.frames - 1, 10);
            EXPECT_EQ(cell.GetAsleep(), !c.awakeMeanwhile);
            EXPECT_TRUE(cell.GetVisible());
        }
        screen.Step(1, 10);
        std::string shown;
        // Unlike Shown(), names are joined without spaces here; only one look is expected.
        for (const char* name : {"closed", "full", "empty"}) {
            if (cell.FindWidget(name)->GetVisible()) shown += name;
        }
        EXPECT_EQ(shown, c.shown);
        EXPECT_EQ(cell.GetVisible(), c.visible);
        // Three more idle frames must put the cell back to sleep.
        screen.Step(3, 10);
        EXPECT_TRUE(cell.GetAsleep());
    }
}

}  // namespace
}  // namespace nonogramtest
