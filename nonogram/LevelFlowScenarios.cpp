/*
 * Runs the animated stages of a nonogram level as state machines: a level's start, its end, a
 * round's end, the final picture, a failed level and the flying marker of an error. Each scenario
 * finds its board through Board() and keeps weak handles to the board's widgets from its entry
 * state. A state moves on when its timeout is reached; StartTimeout remembers the length so fades
 * and slides can turn time into a fraction. The free helpers hold the arithmetic, and the
 * scenarios that call ReportFinished tell the board once with command 11.
 */
#include "nonogram/LevelFlowScenarios.h"

#include <algorithm>
#include <cmath>

#include "core/base/Log.h"
#include "core/base/SafeConvert.h"
#include "core/persist/Params.h"

namespace {

// A property read as a number; 0 for no value or one that is not a finite
// number.
int32_t Whole(const Variant& value) {
    return SaturatingRound<int32_t>(FiniteNumberOr(value));
}

double Ratio(int32_t t, double timeout) {
    // A timeout of zero, a negative one or NaN counts as already over: the ratio is 1, so a fade
    // or slide jumps to its end. Otherwise t / timeout is clamped to [0, 1]; t 150 of 600 gives
    // 0.25.
    if (!(timeout > 0)) return 1.0;
    return std::clamp(double(t) / timeout, 0.0, 1.0);
}

}  // namespace

uint8_t BlackoutFadeIn(uint8_t from, int32_t t, int32_t timeout) {
    // Rises from the blackout's start level towards 255. From 100 at t 300 of 600 this is 100 +
    // 127.5 = 227.5, rounded half to even to 228; the min caps the result at 255.
    const double level = RoundHalfEven(from + 255.0 * Ratio(t, timeout));
    return static_cast<uint8_t>(std::min(255.0, level));
}

uint8_t BlackoutFadeOut(int32_t t, int32_t timeout) {
    // Falls from 255 to 0 whatever the starting level: t 150 of 600 gives 255 - 63.75 = 191.25,
    // rounded to 191.
    const double level = RoundHalfEven(255.0 - 255.0 * Ratio(t, timeout));
    return static_cast<uint8_t>(std::max(0.0, level));
}

double PanelSlideFraction(int32_t t, int32_t timeout) {
    // The panels travel during the first half of the timeout. With 1000 ms the fraction is 0.5 at
    // t 250 and 1 from t 500 on.
    return Ratio(t, timeout / 2.0);
}

int32_t StaggerStep(int32_t total, int32_t count, int32_t none) {
    // none is the answer for fewer than one item: the start of a level passes 0 and the failure
    // passes 1. Otherwise total / count is rounded: 1000 over 3 gives 333.
    if (count < 1) return none;
    return SaturatingRound<int32_t>(double(total) / double(count));
}

// ---------------------------------------------------------------------------
// TLevelFlowScenario

void TLevelFlowScenario::Detach() {
    // Drops every weak handle before the base detaches, so no later state reaches widgets of a
    // board this scenario no longer serves.
    boardCells_ = nullptr;
    digits_ = nullptr;
    timer_ = nullptr;
    ownCells_ = nullptr;
    blackout_ = nullptr;
    for (Weak<IWidget>& part : panel_) part = nullptr;
    TControlStateScenario::Detach();
}

Ref<IWidget> TLevelFlowScenario::BoardWidget(std::string_view path) const {
    const Ref<IWidget> board = Board();
    return board ? board->FindWidget(path) : nullptr;
}

// Searches from the board's owner, so the path is relative to the screen rather than to the board.
Ref<IWidget> TLevelFlowScenario::ScreenWidget(std::string_view path) const {
    const Ref<IWidget> board = Board();
    IWidgetOwner* owner = board ? board->GetOwner() : nullptr;
    return owner ? owner->FindWidget(path) : nullptr;
}

bool TLevelFlowScenario::RequireControl() {
    if (Board()) return true;
    // Stops the machine too, so no later state runs on what was never found.
    SetState("");
    return false;
}

void TLevelFlowScenario::ReportFinished() {
    // The control may drop this scenario (and its group) while it answers.
    const Ref<IWidget> self(this);
    // reported_ limits command 11 to one call even if ReportFinished runs again, while Finish
    // still runs each time.
    if (!reported_) {
        reported_ = true;
        if (const Ref<IWidget> board = Board()) {
            const Ref<IParamCollection> params = NewParams();
            params->SetValue("scenario_to_finalize", Variant(GetName()));
            // The board is given this scenario's name under "scenario_to_finalize".
            board->ExecuteCommand(11, params);
        }
    }
    Finish();
}

void TLevelFlowScenario::StartTimeout(int32_t ms) {
    // Kept here because fades and slides divide by timeout_ to get their fraction.
    timeout_ = ms;
    SetStateTimeout(ms);
}

Ref<IWidgetCollection> TLevelFlowScenario::ChildrenOf(const Weak<IWidget>& group) {
    const Ref<IWidget> widget = group.Lock();
    return widget ? widget->GetChildren() : nullptr;
}

void TLevelFlowScenario::SetVisible(const Weak<IWidget>& widget, bool visible) {
    if (const Ref<IWidget> w = widget.Lock()) w->SetVisible(visible);
}

void TLevelFlowScenario::FindBlackout() {
    // Reached one level above the board. Its transparency at this moment becomes the fade-in's
    // start; without a blackout the start is 0.
    const Ref<IWidget> blackout = BoardWidget("../bg_group/blackout");
    blackout_ = Weak<IWidget>(blackout);
    blackoutStart_ = blackout ? blackout->GetTransparentLevel() : 0;
}

void TLevelFlowScenario::FadeBlackoutIn(int32_t t) {
    if (const Ref<IWidget> blackout = blackout_.Lock())
        blackout->SetTransparentLevel(BlackoutFadeIn(blackoutStart_, t, timeout_));
}

void TLevelFlowScenario::FadeBlackoutOut(int32_t t) {
    if (const Ref<IWidget> blackout = blackout_.Lock())
        blackout->SetTransparentLevel(BlackoutFadeOut(t, timeout_));
}

void TLevelFlowScenario::RememberPanelPositions() {
    static constexpr std::array<const char*, kPanelCount> kBoardPaths = {
        "timer", "errors", "image_select", "image_hammer", "nonogram_panel", "button_menu",
        nullptr, nullptr, "points"};
    // The hint buttons' and tools frame's slots are searched on the screen; every other slot takes
    // its board path from kBoardPaths.
    for (int32_t i = 0; i < kPanelCount; ++i) {
        Ref<IWidget> widget;
        if (i == kPanelHintButtons) {
            widget = ScreenWidget("hint_buttons");
        } else if (i == kPanelToolsFrame) {
            widget = ScreenWidget("control_tools/frame");
        } else {
            widget = BoardWidget(kBoardPaths[size_t(i)]);
        }
        panel_[size_t(i)] = Weak<IWidget>(widget);
        // Points move vertically, so their top is remembered; every other part remembers its left.
        // A missing widget stores 0 and is skipped when sliding.
        panelStart_[size_t(i)] =
            !widget ? 0.0 : (i == kPanelPoints ? widget->GetTop() : widget->GetLeft());
    }
}

void TLevelFlowScenario::SlidePanelIn(int32_t t) {
    SlidePanel(true, t);
}

void TLevelFlowScenario::SlidePanelOut(int32_t t) {
    SlidePanel(false, t);
}

void TLevelFlowScenario::SlidePanel(bool in, int32_t t) {
    const double f = PanelSlideFraction(t, timeout_);
    for (int32_t i = 0; i < kPanelCount; ++i) {
        const Ref<IWidget> widget = panel_[size_t(i)].Lock();
        if (!widget) continue;
        // Sliding out, each part heads for a fixed off-screen position. Sliding in, it heads for
        // its own stored home: "init_y" for points, "arrow_x" for the tools frame, else "init_x".
        double target = i == kPanelPoints ? kPointsOutTop : kPanelOutLeft;
        if (in) {
            const char* property =
                i == kPanelPoints ? "init_y" : (i == kPanelToolsFrame ? "arrow_x" : "init_x");
            target = FiniteNumberOr(widget->GetProperty(property));
        }
        const double start = panelStart_[size_t(i)];
        // Linear from the remembered start: start 40, target -300 and fraction 0.25 give 40 - 85 =
        // -45.
        const double position = start + (target - start) * f;
        if (i == kPanelPoints) {
            widget->SetTop(position);
        } else {
            widget->SetLeft(position);
        }
    }
}

// ---------------------------------------------------------------------------
// TScenarioStartLevel

void TScenarioStartLevel::Create() {
    TLevelFlowScenario::Create();
    using S = TScenarioStartLevel;
    // The states run enter, show_level_name, show_cells, show_digits, exit; each middle state
    // moves on when its timeout is reached.
    AddState("enter", "show_level_name", &S::Enter, &S::AlwaysTrue);
    AddState("show_level_name", "show_cells", &S::EnterShowLevelName, &S::IsTimeoutReached,
             nullptr, &S::ProcessShowLevelName);
    AddState("show_cells", "show_digits", &S::EnterShowCells, &S::IsTimeoutReached);
    AddState("show_digits", "exit", &S::EnterShowDigits, &S::IsTimeoutReached);
    AddState("exit", "", &S::EnterExit, &S::AlwaysTrue);
}

void TScenarioStartLevel::Enter() {
    if (!RequireControl()) return;
    // The blackout fade and the panel slide of ProcessShowLevelName happen only when StagesLevel()
    // holds.
    if (StagesLevel()) FindBlackout();
    boardCells_ = Weak<IWidget>(BoardWidget("grid/cells"));
    // Cells and digits stay hidden until their own stages show them.
    SetVisible(boardCells_, false);
    digits_ = Weak<IWidget>(BoardWidget("grid/digits"));
    SetVisible(digits_, false);
    timer_ = Weak<IWidget>(BoardWidget("timer"));
    // The timer stands still until exit, so the staging time is not counted.
    if (const Ref<IWidget> timer = timer_.Lock()) timer->SetPaused(true);
    ownCells_ = Weak<IWidget>(FindWidget("cells"));
    // Copies left from an earlier run are removed before new ones are made.
    if (const Ref<IWidgetCollection> own = ChildrenOf(ownCells_)) own->Clear();
    cols_ = Whole(GetProperty("cols"));
    rows_ = Whole(GetProperty("rows"));
}

void TScenarioStartLevel::EnterShowLevelName() {
    // Zero until the text exists, so without the text widget the state ends at the next check.
    StartTimeout(0);
    if (StagesLevel()) RememberPanelPositions();
    const Ref<IParamCollection> params = NewParams();
    params->SetValue("LevelName", GetProperty("LevelName"));
    const Ref<IWidget> text =
        CreateChildWidget(Ref<IWidget>(this), "text_visualization", params, false);
    if (!text) return;
    text->SetProperty("InitVizualization", Variant("yes"));
    // The state lasts as long as the text's own visualization; a negative time counts as 0.
    StartTimeout(std::max(0, Whole(text->GetProperty("visualization_time"))));
}

void TScenarioStartLevel::ProcessShowLevelName(int32_t elapsedMs) {
    (void)elapsedMs;
    if (!StagesLevel()) return;
    FadeBlackoutIn(GetTimeInState());
    SlidePanelIn(GetTimeInState());
}

void TScenarioStartLevel::EnterShowCells() {
    // Starts from 0, and StaggerAppearance replaces it with the stagger's length. It stays 0 when
    // there are no copies.
    StartTimeout(0);
    CreateAppearanceCells();
    StaggerAppearance();
}

void TScenarioStartLevel::CreateAppearanceCells() {
    const Ref<IWidgetCollection> cells = ChildrenOf(boardCells_);
    const Ref<IWidget> own = ownCells_.Lock();
    const Ref<IWidgetCollection> ownChildren = own ? own->GetChildren() : nullptr;
    if (!cells || !ownChildren) return;
    // One params collection serves every cell; each cell overwrites all three values before its
    // copy is made.
    const Ref<IParamCollection> params = NewParams();
    // The factory name carries the grid size: rows 10 and cols 15 give "appearance_cell10_15".
    const std::string factory =
        "appearance_cell" + std::to_string(rows_) + "_" + std::to_string(cols_);
    const int32_t count = cells->GetCount();
    for (int32_t i = 0; i < count; ++i) {
        const Ref<IWidget> cell = cells->GetWidgetByIndex(i);
        if (!cell) continue;
        // Each copy is named "row_col" after its cell, such as "3_7", and anchored at the cell's
        // position.
        params->SetValue("name", Variant(std::to_string(Whole(cell->GetProperty("row"))) + "_" +
                                         std::to_string(Whole(cell->GetProperty("col")))));
        params->SetValue("anchor_left", Variant(cell->GetLeft()));
        params->SetValue("anchor_top", Variant(cell->GetTop()));
        if (const Ref<IWidget> copy = CreateFactoryWidget(factory, params))
            ownChildren->AddWidget(copy);
    }
}

void TScenarioStartLevel::StaggerAppearance() {
    const Ref<IWidgetCollection> own = ChildrenOf(ownCells_);
    const int32_t count = own ? own->GetCount() : 0;
    const int32_t step = StaggerStep(kAppearanceStagger, count, 0);
    int32_t delay = 0;
    for (int32_t i = 0; i < count; ++i) {
        const Ref<IWidget> copy = own->GetWidgetByIndex(i);
        if (!copy) continue;
        // Each copy gets a current time one step more negative than the one before. A total of
        // 1000 over 4 copies gives step 250 and times -250, -500, -750 and -1000. Null copies take
        // no step.
        delay -= step;
        copy->SetProperty("currenttime", Variant(delay));
    }
    // The state lasts the sum of all steps, 1000 ms in that example.
    StartTimeout(-delay);
}

void TScenarioStartLevel::EnterShowDigits() {
    StartTimeout(kShowDigitsTime);
    SetVisible(digits_, true);
}

void TScenarioStartLevel::EnterExit() {
    // Only at exit do the real cells show and the timer run again.
    SetVisible(boardCells_, true);
    if (const Ref<IWidget> timer = timer_.Lock()) timer->SetPaused(false);
    ReportFinished();
}

// ---------------------------------------------------------------------------
// The end of a level or a round

namespace {

// A null cell matches no state.
bool IsState(const Ref<IWidget>& cell, const char* state) {
    return cell && TextOrEmpty(cell->GetProperty("state")) == state;
}

// Hides the empty cells and staggers the full ones' final animations over
// the board's order so that the last ends about kFinalAnimationTime after
// the start. firstFull: the duration is that of the first full cell (the
// end of a level), else that of the cell at index 0 (the end of a round).
void StartFinalAnimation(const Ref<IWidgetCollection>& cells, bool firstFull) {
    if (!cells) return;
    const int32_t count = cells->GetCount();
    int32_t duration = 0;
    if (firstFull) {
        for (int32_t i = 0; i < count; ++i) {
            const Ref<IWidget> cell = cells->GetWidgetByIndex(i);
            if (!IsState(cell, "full")) continue;
            duration = Whole(cell->GetProperty("final_animation_duration"));
            break;
        }
    } else if (const Ref<IWidget> first = cells->GetWidgetByIndex(0)) {
        duration = Whole(first->GetProperty("final_animation_duration"));
    }
    // A cell's animation longer than the whole stagger starts every cell
    // at once rather than part-way through.
    const int32_t step =
        std::max(0, StaggerStep(kFinalAnimationTime - std::min(duration, kFinalAnimationTime),
                                count, 0));
    for (int32_t i = 0; i < count; ++i) {
        const Ref<IWidget> cell = cells->GetWidgetByIndex(i);
        if (IsState(cell, "empty")) {
            cell->SetVisible(false);
        } else if (IsState(cell, "full")) {
            // Every cell's index counts, empty ones included, so cell i of the example starts i ×
            // 50 ms late.
            cell->SetProperty("play_final_animation",
                              Variant(SaturatingRound<int32_t>(-double(step) * i)));
        }
    }
}

void HideFullCells(const Ref<IWidgetCollection>& cells) {
    if (!cells) return;
    for (int32_t i = 0; i < cells->GetCount(); ++i) {
        const Ref<IWidget> cell = cells->GetWidgetByIndex(i);
        if (IsState(cell, "full")) cell->SetVisible(false);
    }
}

}  // namespace

void TScenarioEndLevel::Create() {
    TLevelFlowScenario::Create();
    using S = TScenarioEndLevel;
    // The states run enter, animate_cells, show_level_complete, hide_cells, exit; animate_cells
    // does nothing per tick.
    AddState("enter", "animate_cells", &S::Enter, &S::AlwaysTrue);
    AddState("animate_cells", "show_level_complete", &S::EnterAnimateCells, &S::IsTimeoutReached,
             nullptr, [](TState&, int32_t) {});
    AddState("show_level_complete", "hide_cells", &S::EnterShowLevelComplete,
             &S::IsTimeoutReached, nullptr, &S::ProcessShowLevelComplete);
    AddState("hide_cells", "exit", nullptr, &S::IsTimeoutReached);
    AddState("exit", "", &S::ReportFinished, &S::AlwaysTrue);
}

void TScenarioEndLevel::Enter() {
    if (!RequireControl()) return;
    FindBlackout();
    boardCells_ = Weak<IWidget>(BoardWidget("grid/cells"));
    timer_ = Weak<IWidget>(BoardWidget("timer"));
    // The timer is stopped for the whole end of the level.
    if (const Ref<IWidget> timer = timer_.Lock()) timer->SetPaused(true);
}

void TScenarioEndLevel::EnterAnimateCells() {
    StartFinalAnimation(ChildrenOf(boardCells_), true);
    // The state lasts the full stagger window, whatever the number of cells.
    StartTimeout(kFinalAnimationTime);
}

void TScenarioEndLevel::EnterShowLevelComplete() {
    // Positions are taken as this stage begins, so the slide starts where the panels stand at that
    // moment.
    RememberPanelPositions();
    HideFullCells(ChildrenOf(boardCells_));
    StartTimeout(kLevelCompleteTime);
}

void TScenarioEndLevel::ProcessShowLevelComplete(int32_t elapsedMs) {
    (void)elapsedMs;
    // The blackout fades out while the panels slide off, both timed against kLevelCompleteTime.
    FadeBlackoutOut(GetTimeInState());
    SlidePanelOut(GetTimeInState());
}

void TScenarioNonogramEndRound::Create() {
    TLevelFlowScenario::Create();
    using S = TScenarioNonogramEndRound;
    // At a round's end, enter only checks that the board exists; it looks up no widgets.
    AddState("enter", "hide", &S::RequireControl, &S::AlwaysTrue);
    AddState("hide", "exit", &S::EnterHide, &S::IsTimeoutReached);
    AddState("exit", "", &S::ReportFinished, &S::AlwaysTrue);
}

void TScenarioNonogramEndRound::EnterHide() {
    const Ref<IWidget> cells = BoardWidget("grid/cells");
    const Ref<IWidgetCollection> children = cells ? cells->GetChildren() : nullptr;
    StartFinalAnimation(children, false);
    HideFullCells(children);
    // The state lasts the same window as the level's final animation.
    StartTimeout(kFinalAnimationTime);
}

void TScenarioShowFinalPicture::Create() {
    TLevelFlowScenario::Create();
    using S = TScenarioShowFinalPicture;
    AddState("enter", "hide_cells", &S::Enter, &S::AlwaysTrue);
    AddState("hide_cells", "exit", &S::EnterHideCells, &S::IsTimeoutReached);
    AddState("exit", "", &S::ReportFinished, &S::AlwaysTrue);
}

void TScenarioShowFinalPicture::Enter() {
    if (!RequireControl()) return;
    boardCells_ = Weak<IWidget>(BoardWidget("grid/cells"));
    timer_ = Weak<IWidget>(BoardWidget("timer"));
    if (const Ref<IWidget> timer = timer_.Lock()) timer->SetPaused(true);
}

void TScenarioShowFinalPicture::EnterHideCells() {
    const Ref<IWidgetCollection> cells = ChildrenOf(boardCells_);
    if (!cells) return;
    for (int32_t i = 0; i < cells->GetCount(); ++i) {
        const Ref<IWidget> cell = cells->GetWidgetByIndex(i);
        // An empty cell whose "state_to_set" is "invisible" is left visible at this point.
        if (IsState(cell, "empty") && TextOrEmpty(cell->GetProperty("state_to_set")) != "invisible")
            cell->SetVisible(false);
    }
}

// ---------------------------------------------------------------------------
// TScenarioFailedLevel

void TScenarioFailedLevel::Create() {
    TLevelFlowScenario::Create();
    using S = TScenarioFailedLevel;
    // The states run enter, hide_cells, exit.
    AddState("enter", "hide_cells", &S::Enter, &S::AlwaysTrue);
    AddState("hide_cells", "exit", &S::EnterHideCells, &S::IsTimeoutReached, nullptr,
             &S::ProcessHideCells);
    AddState("exit", "", &S::ReportFinished, &S::AlwaysTrue);
}

void TScenarioFailedLevel::Enter() {
    if (!RequireControl()) return;
    FindBlackout();
    boardCells_ = Weak<IWidget>(BoardWidget("grid/cells"));
    digits_ = Weak<IWidget>(BoardWidget("grid/digits"));
    timer_ = Weak<IWidget>(BoardWidget("timer"));
    if (const Ref<IWidget> timer = timer_.Lock()) timer->SetPaused(true);
    ownCells_ = Weak<IWidget>(FindWidget("cells"));
    // Falling copies from an earlier run are removed first.
    if (const Ref<IWidgetCollection> own = ChildrenOf(ownCells_)) own->Clear();
}

int32_t TScenarioFailedLevel::CreateFallingCells() {
    const Ref<IWidgetCollection> cells = ChildrenOf(boardCells_);
    const Ref<IWidgetCollection> own = ChildrenOf(ownCells_);
    const int32_t count = cells ? cells->GetCount() : 0;
    // With no cells the step is 1, though no copy is then made.
    const int32_t step = StaggerStep(kFallingStagger, count, 1);
    int32_t delay = kFallingFirstDelay;
    int32_t duration = 0;
    const Ref<IParamCollection> params = NewParams();
    // Walks from the last cell to the first, so the last cell falls first. Each copy waits one
    // step longer than the one before: a first delay of 200 and a step of 100 over 4 cells give
    // waits of 300, 400, 500 and 600.
    for (int32_t i = count - 1; i >= 0; --i) {
        const Ref<IWidget> cell = cells->GetWidgetByIndex(i);
        if (!cell) continue;
        // The wait grows even when the factory makes no copy for this cell.
        delay += step;
        params->SetValue("name", Variant(cell->GetName()));
        params->SetValue("anchor_left", Variant(cell->GetLeft()));
        params->SetValue("anchor_top", Variant(cell->GetTop()));
        params->SetValue("delaytime", Variant(delay));
        const Ref<IWidget> copy = CreateFactoryWidget("falling_cell", params);
        if (!copy) continue;
        // The copy draws a snapshot of the cell as it looks now.
        copy->SetProperty("surface", Variant(Ref<IInterface>(cell->GetSnapshot())));
        // Without the scenario's own group the copy is made but not added.
        if (own) own->AddWidget(copy);
        duration = Whole(copy->GetProperty("durationtime"));
    }
    // The last wait plus the duration of the copy made last, which is the time until the last fall
    // ends. With no cells this is kFallingFirstDelay.
    return delay + duration;
}

void TScenarioFailedLevel::EnterHideCells() {
    // The timeout comes first; then the panels are remembered, the real cells and digits are
    // hidden and the falling copies are shown.
    StartTimeout(CreateFallingCells());
    RememberPanelPositions();
    SetVisible(boardCells_, false);
    SetVisible(ownCells_, true);
    SetVisible(digits_, false);
}

void TScenarioFailedLevel::ProcessHideCells(int32_t elapsedMs) {
    (void)elapsedMs;
    // The fade and slide use the whole falling time as their timeout.
    FadeBlackoutOut(GetTimeInState());
    SlidePanelOut(GetTimeInState());
}

// ---------------------------------------------------------------------------
// TScenarioNonogramError

TScenarioNonogramError::~TScenarioNonogramError() {
    // Each place that drops the path (destruction, load, clear) goes through ReleasePath.
    ReleasePath();
}

void TScenarioNonogramError::Create() {
    TLevelFlowScenario::Create();
    using S = TScenarioNonogramError;
    // The states run enter, move, exit.
    AddState("enter", "move", &S::Enter, &S::AlwaysTrue);
    AddState("move", "exit", &S::EnterMove, &S::IsTimeoutReached, nullptr, &S::ProcessMove);
    AddState("exit", "", &S::EnterExit, &S::AlwaysTrue);
}

void TScenarioNonogramError::ReleasePath() {
    if (path_) path_->ReleaseOwner();
    path_ = nullptr;
}

void TScenarioNonogramError::LoadFrom(const Ref<IHierStorage>& storage) {
    ReleasePath();
    TLevelFlowScenario::LoadFrom(storage);
    // Without a "function" child there is no path, and a marker with a positive duration stays at
    // its start.
    if (!storage || storage->GetChildCount("function") == 0) return;
    path_ = Query<IPathFunction>(CreateTypedChildObject(storage, "function", 0));
    if (!path_) {
        const Ref<IHierStorage> node = storage->GetChild("function", 0);
        Log("WIDGET", node->GetPath() + ": the type \"" + ReadString(node, "type", "") +
                          "\" makes no motion path; the error marker does not fly");
        return;
    }
    path_->SetOwner(nullptr);
}

void TScenarioNonogramError::ClearContent() {
    ReleasePath();
    TLevelFlowScenario::ClearContent();
}

void TScenarioNonogramError::Detach() {
    marker_ = nullptr;
    TLevelFlowScenario::Detach();
}

void TScenarioNonogramError::Enter() {
    const Ref<IWidget> marker = FindWidget("error");
    marker_ = Weak<IWidget>(marker);
    // Read on every entry, so changed properties apply to the next error.
    duration_ = Whole(GetProperty("duration"));
    initX_ = FiniteNumberOr(GetProperty("init_x"));
    initY_ = FiniteNumberOr(GetProperty("init_y"));
    endX_ = FiniteNumberOr(GetProperty("end_x"));
    endY_ = FiniteNumberOr(GetProperty("end_y"));
    if (marker) {
        // The marker is placed at its start before it is made visible.
        marker->SetLeft(initX_);
        marker->SetTop(initY_);
    }
}

void TScenarioNonogramError::EnterMove() {
    // A negative duration counts as 0, so the state ends at once.
    StartTimeout(std::max(0, duration_));
    const Ref<IWidget> marker = marker_.Lock();
    if (marker) marker->SetVisible(true);
    if (duration_ <= 0) {
        // No time to fly: the marker is where it was going.
        if (marker) {
            marker->SetLeft(endX_);
            marker->SetTop(endY_);
        }
        return;
    }
    if (!path_) return;
    path_->SetValue("x1", float(initX_));
    path_->SetValue("y1", float(initY_));
    path_->SetValue("x2", float(endX_));
    path_->SetValue("y2", float(endY_));
    path_->Prepare();
    // TotalTime takes the unrounded "duration" property, while the timeout uses the rounded one.
    path_->SetValue("TotalTime", float(FiniteNumberOr(GetProperty("duration"))));
}

void TScenarioNonogramError::ProcessMove(TState& state, int32_t elapsedMs) {
    (void)state;
    (void)elapsedMs;
    const Ref<IWidget> marker = marker_.Lock();
    if (!marker || !path_ || duration_ <= 0) return;
    // The point on the path for the time spent in this state.
    const auto [x, y] = path_->PositionAt(GetTimeInState());
    // A path that gives no finite point leaves the marker where it was.
    if (!std::isfinite(x) || !std::isfinite(y)) return;
    marker->SetLeft(x);
    marker->SetTop(y);
}

void TScenarioNonogramError::EnterExit() {
    // Finishes without ReportFinished, so the board gets no command 11 for an error.
    Finish();
}

void RegisterLevelFlowClasses() {
    // Binds each scenario class to the name the level data uses to create it.
    RegisterObjectClass(ClassOf<TScenarioStartLevel>(), "scenario_start_level");
    RegisterObjectClass(ClassOf<TScenarioNonogramStartRound>(), "scenario_nonogram_start_round");
    RegisterObjectClass(ClassOf<TScenarioEndLevel>(), "scenario_end_level");
    RegisterObjectClass(ClassOf<TScenarioNonogramEndRound>(), "scenario_nonogram_end_round");
    RegisterObjectClass(ClassOf<TScenarioShowFinalPicture>(), "scenario_show_final_picture");
    RegisterObjectClass(ClassOf<TScenarioFailedLevel>(), "scenario_failed_level");
    RegisterObjectClass(ClassOf<TScenarioNonogramError>(), "scenario_nonogram_error");
}
