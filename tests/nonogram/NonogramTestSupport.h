// The nonogram tests' own widgets and the data they build boards from:
//
// - "nono_leaf": a leaf of a given size that keeps the "highlight" it was
//   given and counts its restarts; "animationtime" is a plain value.
// - "nono_digit": a clue digit: a plate of the given size with a hidden
//   child "digit_on", and the values "text" and "crossed".
// - "nono_reporting_scenario": a scenario that ends on its first step as the
//   real ones end, with command 11 naming itself to its "control_game" from
//   inside the screen's update.
// - Factories() writes the widget factories a board of one size needs: a
//   cell per colour code (10 × 10 pixels, looks "closed", "full", "empty"),
//   a digit (8 × 8) and a breaking cell.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/object/GeneralClasses.h"
#include "core/persist/Params.h"
#include "nonogram/NonogramGrid.h"
#include "tests/support/DataText.h"
#include "tests/support/GameHarness.h"
#include "widgets/GroupWidgets.h"
#include "widgets/WidgetClasses.h"

namespace nonogramtest {

class TTestLeaf : public TSingleWidget {
public:
    static const TPropertyTable& Table() {
        using W = TTestLeaf;
        // clang-format off
        static const TPropertyTable table =
            TPropertyTable::Builder<W>(TSingleWidget::Table())
                .Field("highlight", &W::highlight_, false).NotStored()
                .Field("animationtime", &W::animationTime_, 0)
                .Build();
        // clang-format on
        return table;
    }
    const TPropertyTable& GetPropertyTable() const override { return Table(); }
    // Plain like the game's looks: it rests between changes.
    bool Rests() override { return RestsPlainly(); }
    void Restart() override {
        ++restarts;
        TSingleWidget::Restart();
    }
    bool Highlight() const { return highlight_; }
    bool GetEnabled() override { return enabled_; }
    void SetEnabled(bool value) override { enabled_ = value; }

    int restarts = 0;

private:
    bool enabled_ = true;
    bool highlight_ = false;
    int32_t animationTime_ = 0;
};

class TTestDigit : public TVisualGroupWidget {
public:
    static const TPropertyTable& Table() {
        using W = TTestDigit;
        // clang-format off
        static const TPropertyTable table =
            TPropertyTable::Builder<W>(TVisualGroupWidget::Table())
                .Field("text", &W::text_)
                .Field("crossed", &W::crossed_, 0)
                .Build();
        // clang-format on
        return table;
    }
    const TPropertyTable& GetPropertyTable() const override { return Table(); }
    const std::string& Text() const { return text_; }
    int32_t Crossed() const { return crossed_; }

private:
    std::string text_;
    int32_t crossed_ = 0;
};

class TReportingScenario : public TSingleWidget {
public:
    void SetProperty(const std::string& name, const Variant& value) override {
        if (name == "control_game") {
            control_ = Weak<IWidget>(Query<IWidget>(value.ToInterface()));
            return;
        }
        TSingleWidget::SetProperty(name, value);
    }
    void DoUpdate(int32_t elapsedMs) override {
        const Ref<IWidget> self(this);
        TSingleWidget::DoUpdate(elapsedMs);
        if (GetDead()) return;
        SetDead(true);
        if (const Ref<IWidget> control = control_.Lock()) {
            const Ref<IParamCollection> params =
                Query<IParamCollection>(CreateAbstractObject(ClassOf<TParamCollection>()));
            params->SetValue("scenario_to_finalize", Variant(GetName()));
            control->ExecuteCommand(11, params);
        }
    }

private:
    Weak<IWidget> control_;
};

inline void RegisterNonogramTestClasses() {
    RegisterObjectClass(ClassOf<TTestLeaf>(), "nono_leaf");
    RegisterObjectClass(ClassOf<TTestDigit>(), "nono_digit");
    RegisterObjectClass(ClassOf<TReportingScenario>(), "nono_reporting_scenario");
}

inline constexpr TUnit kNonogramTestUnits[] = {
    {"NonogramTestClasses", RegisterNonogramTestClasses, nullptr}};

// The looks of a cell, each 10 × 10 at the cell's corner.
inline std::string CellWidget() {
    return R"(<widget type="QuillmarchCell" name="cell%name%" visible="yes"><widgets>)"
           R"(<widget type="nono_leaf" name="closed" visible="yes" width="10" height="10"/>)"
           R"(<widget type="nono_leaf" name="full" width="10" height="10"/>)"
           R"(<widget type="nono_leaf" name="empty" width="10" height="10"/>)"
           R"(</widgets></widget>)";
}

inline std::string DigitWidget() {
    return R"(<widget type="nono_digit" name="digit%name%" visible="yes" text="%text%"><widgets>)"
           R"(<widget type="nono_leaf" name="plate" visible="yes" width="8" height="8"/>)"
           R"(<widget type="nono_leaf" name="digit_on" width="8" height="8"/>)"
           R"(</widgets></widget>)";
}

// The factories of a rows × cols board for the colour codes given.
inline std::string Factories(int32_t rows, int32_t cols, const std::vector<int>& colours = {0, 1},
                             bool withBreaking = true) {
    const std::string size = std::to_string(rows) + "_" + std::to_string(cols);
    std::string text;
    for (int colour : colours) {
        text += Factory("cell" + size + "_" + std::to_string(colour), CellWidget());
    }
    text += Factory("digit" + size, DigitWidget());
    if (withBreaking) {
        text += Factory(
            "breaking_cell" + size,
            R"(<widget type="nono_leaf" name="breaking_%name%" width="10" height="10" paused="yes"/>)");
    }
    return text;
}

// A grid definition of a size: cells 10 pixels apart (2-pixel gaps), an
// extra gap of fivefold after every fifth line, digits 10 pixels apart.
inline std::string GridDef(int32_t rows, int32_t cols, int32_t fivefold = 0) {
    std::string text = "<grid name=\"" + std::to_string(rows) + "_" + std::to_string(cols) +
                       "\"><properties>"
                       "<param name=\"start_x\" value=\"100\"/>"
                       "<param name=\"start_y\" value=\"80\"/>"
                       "<param name=\"regular_shift\" value=\"2\"/>"
                       "<param name=\"info_shift_x\" value=\"-12\"/>"
                       "<param name=\"info_shift_y\" value=\"-12\"/>"
                       "<param name=\"info_regular_shift\" value=\"2\"/>";
    if (fivefold != 0) {
        text += "<param name=\"fivefold_shift\" value=\"" + std::to_string(fivefold) + "\"/>";
    }
    return text + "</properties></grid>";
}

// What of a board is lit: the cells whose closed look is highlighted
// ("cell1_0 ...") and the clues whose "digit_on" shows ("digitl1_0 ...").
inline std::string LitParts(const TNonogramGrid& grid, const Ref<IWidget>& digits) {
    std::string lit;
    for (int32_t r = 0; r < grid.Rows(); ++r) {
        for (int32_t c = 0; c < grid.Cols(); ++c) {
            const Ref<IWidget> cell = grid.Cell(r, c);
            const Ref<IWidget> closed = cell ? cell->FindWidget("closed") : nullptr;
            if (closed && closed->GetProperty("highlight").ToBool()) lit += cell->GetName() + " ";
        }
    }
    const Ref<IWidgetCollection> clues = digits ? digits->GetChildren() : nullptr;
    for (int32_t i = 0; clues && i < clues->GetCount(); ++i) {
        const Ref<IWidget> clue = clues->GetWidgetByIndex(i);
        const Ref<IWidget> on = clue ? clue->FindWidget("digit_on") : nullptr;
        if (on && on->GetVisible()) lit += clue->GetName() + " ";
    }
    return lit;
}

// On a board being played whose cell (row, col) lies at (x(col), y(row)) of
// the window: a press on (0,0) dragged on to (0,1), the drag cut
// (TGameHarness::CutDrag, the release at (1,1)), then moves over (0,2) and
// (1,2). The states of (0,1), (0,2) and (1,2) afterwards, as "full closed
// closed".
template <class Col, class Row, class State>
std::string CutDragStates(TGameHarness& game, const std::string& cover, Col x, Row y,
                          State state) {
    game.MouseDown(x(0), y(0));
    game.MouseMove(x(1), y(0));
    game.CutDrag(cover, x(1), y(1));
    game.MouseMove(x(2), y(0));
    game.MouseMove(x(2), y(1));
    game.Step(1);
    return state(0, 1) + " " + state(0, 2) + " " + state(1, 2);
}

}  // namespace nonogramtest
