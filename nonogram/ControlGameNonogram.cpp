/*
 * Runs a nonogram board: it loads a level chosen from the game's level catalogue, lays out its
 * cells and clue digits through grid_ and rules_, plays presses and drags with two tools, and
 * reports a win or a loss to its owner's event handler. gameMode_ sets what is allowed. At 1 the
 * start scenario runs. At 2 the board takes presses and the clock runs. At 0 the level is refused
 * or over. A level moves through StartLevel, then ScenarioFinished, then MouseDown and ActOnCell,
 * then OpenCell or BreakCell, then CheckLines, and ends in EndLevel, which is called twice: once
 * to stop play, and once more, when the closing scenario reports, to send the result. From Attach
 * to Detach the grid definitions are published as the game option "grid_defs".
 */
#include "nonogram/ControlGameNonogram.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "core/base/AsciiText.h"
#include "core/base/Log.h"
#include "core/base/SafeConvert.h"
#include "core/persist/Params.h"
#include "nonogram/GameServices.h"
#include "widgets/StateScenario.h"

namespace {

// A level's value written as a whole number; 0 (and false) for anything
// else, so a broken level file never stops a frame.
bool ReadWhole(const Variant& value, int64_t& number) {
    // Set before any check, so every false return leaves 0 in number.
    number = 0;
    if (value.IsUnassigned()) return false;
    // A string goes through the integer parser; any other assigned value is read as a float and
    // truncated toward zero, so a float 3.7 gives 3 and true.
    if (value.IsString()) return TryTextToInt64(value.ToString(), number);
    double d = 0;
    if (!TryTextToFloat(value.ToString(), d) || !std::isfinite(d)) return false;
    // NaN and infinity were refused above; the clamp keeps the cast to int64 within range.
    number = static_cast<int64_t>(std::clamp(d, -9e15, 9e15));
    return true;
}

// The same parameters the start scenario sends when it ends, so a level with no such scenario can
// pass through the same ScenarioFinished path.
Ref<IParamCollection> StartFinishedParams() {
    const Ref<IParamCollection> params = NewParams();
    params->SetValue("scenario_to_finalize", Variant("scenario_start_level"));
    return params;
}

double ReadNumber(const Variant& value) {
    double d = 0;
    // Unassigned, non-numeric, NaN or infinite values all read as 0.
    if (value.IsUnassigned() || !TryTextToFloat(value.ToString(), d) || !std::isfinite(d)) return 0;
    return d;
}

}  // namespace

void TQuillmarchControlGameNonogram::Create() {
    TControlWidget::Create();
    // The collection ReadGridGeometry looks up by GridDefKey; lastAction_ at -1 means no tool is
    // remembered for a drag.
    gridDefs_ = Query<IGridDefCollection>(CreateAbstractObject(ClassOf<TGridDefCollection>()));
    lastAction_ = -1;
}

void TQuillmarchControlGameNonogram::LoadFrom(const Ref<IHierStorage>& storage) {
    TControlWidget::LoadFrom(storage);
    // The definitions come from the "grids" child of the stored data.
    LoadChildObject(gridDefs_, storage, "grids", 0);
}

void TQuillmarchControlGameNonogram::SaveTo(const Ref<IHierStorage>& storage) {
    TControlWidget::SaveTo(storage);
    // Written only when there is at least one definition.
    if (gridDefs_ && gridDefs_->GetCount() > 0) SaveChildObject(gridDefs_, storage, "grids");
}

void TQuillmarchControlGameNonogram::Attach(IWidgetOwner* owner) {
    TControlWidget::Attach(owner);
    // Handles are weak; every user locks them and copes with null.
    grid_widget_ = Weak<IWidget>(FindWidget("grid"));
    scenarioGroup_ = Weak<IWidget>(FindWidget("scenario_group"));
    tools_ = Weak<IWidget>(OwnerWidget("control_tools"));
    if (const Ref<IGameScreenOwner> game = GameOwner()) {
        // Other widgets can reach the grid definitions through this option while the board is
        // attached.
        game->SetOptionValue("grid_defs", Variant(Ref<IInterface>(gridDefs_)));
    }
}

void TQuillmarchControlGameNonogram::Detach() {
    ClearDrag();
    // A hint armed when the board goes must not leave its cursor on the
    // screens that follow.
    if (hintMode_) {
        hintMode_ = false;
        SetCursor("default");
    }
    // Reset to an unassigned value, so the option does not outlive the board.
    if (const Ref<IGameScreenOwner> game = GameOwner())
        game->SetOptionValue("grid_defs", Variant());
    tools_ = nullptr;
    scenarioGroup_ = nullptr;
    grid_widget_ = nullptr;
    hoveredCell_ = nullptr;
    levelDef_ = nullptr;
    rules_.Clear();
    grid_.Clear();
    TControlWidget::Detach();
}

// --- What the board reaches through its screen

Ref<IGameScreenOwner> TQuillmarchControlGameNonogram::GameOwner() {
    return GameOwnerOf(GetOwner());
}

Ref<IParamCollection> TQuillmarchControlGameNonogram::ProfileParams() {
    return CurrentProfileParams(GetOwner());
}

void TQuillmarchControlGameNonogram::SetCursor(const std::string& name) {
    SetGameCursor(GetOwner(), name);
}

void TQuillmarchControlGameNonogram::PlayWindowSound(const std::string& name) {
    IWidgetOwner* owner = GetOwner();
    if (const Ref<IWindow> window = owner ? owner->GetWindow() : nullptr) window->PlaySound(name);
}

Ref<IWidget> TQuillmarchControlGameNonogram::OwnerWidget(const std::string& path) {
    IWidgetOwner* owner = GetOwner();
    return owner ? owner->FindWidget(path) : nullptr;
}

// Returns null when there is no scenario group, when the factory makes nothing, or when a state
// scenario of the same name is already present; only that last case sets *running.
Ref<IWidget> TQuillmarchControlGameNonogram::CreateScenario(const std::string& factoryName,
                                                            const Ref<IParamCollection>& params,
                                                            bool* running) {
    if (running) *running = false;
    const Ref<IWidget> group = scenarioGroup_.Lock();
    const Ref<IWidgetCollection> children = group ? group->GetChildren() : nullptr;
    if (!children) return nullptr;
    const Ref<IWidget> scenario = CreateFactoryWidget(factoryName, params);
    if (!scenario) return nullptr;
    if (const Ref<IWidget> present = children->GetWidget(Variant(scenario->GetName()))) {
        // One scenario of a name at a time.
        if (Query<TStateScenario>(present)) {
            if (running) *running = true;
            return nullptr;
        }
        // A widget of another kind has the name (a breaking cell named like
        // the error marker of the same cell): the scenario takes a free one
        // rather than being lost.
        const std::string base = scenario->GetName();
        // Numbered suffixes are tried from 2: if "x" and "x#2" are both taken by other widgets,
        // the scenario becomes "x#3".
        for (int32_t n = 2; children->GetWidget(Variant(scenario->GetName())); ++n)
            scenario->SetName(base + "#" + std::to_string(n));
    }
    children->AddWidget(scenario);
    // Gives the scenario a reference back to this control.
    scenario->SetProperty("control_game", Variant(Ref<IInterface>(Ref<IWidget>(this))));
    return scenario;
}

Ref<IParamCollection> TQuillmarchControlGameNonogram::SizeParams() {
    const Ref<IParamCollection> params = NewParams();
    // Rows and cols are passed on as the level stores them, not parsed.
    params->SetValue("rows", levelDef_ ? levelDef_->GetProperty("rows") : Variant());
    params->SetValue("cols", levelDef_ ? levelDef_->GetProperty("cols") : Variant());
    return params;
}

// --- Counters

int32_t TQuillmarchControlGameNonogram::GetCounter(int32_t index) const {
    // Elapsed time is answered from the 64-bit total clamped to int32, not from counters_; an
    // index outside 0 to 5 reads 0.
    if (index == kCounterElapsedMs) return ClampToInt32(elapsedMs_);
    return index >= 0 && index < 6 ? counters_[index] : 0;
}

void TQuillmarchControlGameNonogram::SetCounter(int32_t index, int32_t value) {
    // Writes outside the six slots are ignored.
    if (index < 0 || index >= 6) return;
    counters_[index] = value;
    if (index != kCounterElapsedMs) return;
    elapsedMs_ = value;
    // cupTimeMs_ is in milliseconds; once play passes it, the expert mark is restarted, but only
    // while it is paused.
    if (elapsedMs_ > cupTimeMs_) {
        const Ref<IWidget> expert = FindWidget("timer/expert");
        if (expert && expert->GetPaused()) expert->Restart();
    }
}

// --- Commands

void TQuillmarchControlGameNonogram::ExecuteCommand(int32_t command,
                                                    const Ref<IParamCollection>& params) {
    TControlWidget::ExecuteCommand(command, params);
    // Keeps the control referenced for the whole command, which can reach EndLevel and the owner's
    // event handler.
    const Ref<TQuillmarchControlGameNonogram> self(this);
    const auto param = [&](const char* name) {
        // Without params every named parameter reads as empty text.
        return params ? TextOrEmpty(params->GetValue(name, Variant())) : std::string();
    };
    switch (command) {
        case kCommandStartLevel: {
            const Ref<IGameScreenOwner> game = GameOwner();
            const Ref<IQuillmarchLevelDefRefCollection> levels =
                Query<IQuillmarchLevelDefRefCollection>(
                    game ? game->GetOption("level_def_refs").ToInterface() : nullptr);
            // Without a catalogue the command does nothing, and the previous level stays as it
            // was.
            if (!levels) return;
            levelRef_ = levels->GetItemByName(param("level_ref"));
            if (!levelRef_) {
                // An unknown name only logs; levelDef_ then becomes null and StartLevel refuses
                // the level.
                Log("NONOGRAM", "the catalogue has no level \"" + param("level_ref") + "\"");
            }
            levelDef_ = levelRef_ ? levelRef_->LoadLevelDef() : nullptr;
            locationName_ = param("active_map_part");
            StartLevel();
            break;
        }
        case kCommandRestartLevel:
            // Plays the current levelDef_ and locationName_ again from the start.
            StartLevel();
            break;
        case kCommandCloseFinalPicture:
            if (const Ref<IWidget> close = OwnerWidget("button_close")) close->SetVisible(false);
        {
            // Without its scenario the won level is reported at once, as a
            // failed one is; one already running reports when it ends.
            bool running = false;
            // When the scenario is created, its report ends the level later through
            // ScenarioFinished; a direct report happens only for a level that is over and won.
            if (!CreateScenario("scenario_end_level", SizeParams(), &running) && !running &&
                gameMode_ == 0 && outcome_ == TOutcome::kWon) {
                EndLevel(true);
            }
            break;
        }
        case kCommandArmHint:
            // Only a level on the board can spend a hint.
            if (gameMode_ != 0) SetHintMode(true, param("name"));
            break;
        case kCommandScenarioFinished:
            ScenarioFinished(params);
            break;
        case kCommandClearBoard:
            // Clears the widgets and grid_, but leaves rules_ and gameMode_ as they are.
            if (const Ref<IWidget> grid = grid_widget_.Lock()) {
                TNonogramGrid::ClearGroup(grid->FindWidget("cells"));
                TNonogramGrid::ClearGroup(grid->FindWidget("digits"));
            }
            TNonogramGrid::ClearGroup(scenarioGroup_.Lock());
            grid_.Clear();
            hoveredCell_ = nullptr;
            solved_ = false;
            break;
        default:
            break;
    }
}

// --- Starting a level

void TQuillmarchControlGameNonogram::RefuseLevel(const std::string& why) {
    // An empty reason logs nothing; StartLevel passes one when there is no level definition.
    if (!why.empty()) {
        Log("NONOGRAM", "level \"" + (levelRef_ ? levelRef_->GetName() : std::string()) +
                            "\" cannot be played: " + why);
    }
    rules_.Clear();
    grid_.Clear();
    if (const Ref<IWidget> grid = grid_widget_.Lock()) {
        TNonogramGrid::ClearGroup(grid->FindWidget("cells"));
        TNonogramGrid::ClearGroup(grid->FindWidget("digits"));
    }
    // Mode 0 with outcome kNone makes every later EndLevel call a no-op, so a refused level never
    // reports.
    gameMode_ = 0;
    outcome_ = TOutcome::kNone;
    refused_ = true;
}

bool TQuillmarchControlGameNonogram::LoadPicture(std::string& error) {
    int64_t rows = 0, cols = 0;
    // Precondition: levelDef_ is not null.
    if (!ReadWhole(levelDef_->GetProperty("rows"), rows) ||
        !ReadWhole(levelDef_->GetProperty("cols"), cols)) {
        error = "its \"rows\" and \"cols\" are no whole numbers";
        return false;
    }
    std::vector<std::string> cells;
    if (const Ref<ILevelDefRowCollection> picture = levelDef_->GetRows()) {
        const int32_t count = picture->GetCount();
        // Never more than a picture may have: a file with a huge row count
        // is refused by the size, not read.
        for (int32_t i = 0; i < count && i <= rows; ++i) {
            const Ref<ILevelDefRow> row = picture->GetItem(Variant(i));
            cells.push_back(row ? row->GetCells() : std::string());
        }
        if (count > rows) cells.resize(static_cast<size_t>(count));
    }
    // Sizes beyond int32 are clamped before the rules judge them.
    return rules_.Load(ClampToInt32(rows), ClampToInt32(cols), cells, error);
}

void TQuillmarchControlGameNonogram::StartLevel() {
    // Every counter is zeroed, including errors allowed, which is set again below only if the
    // "errors" label exists.
    counters_.fill(0);
    elapsedMs_ = 0;
    hoveredCell_ = nullptr;
    if (const Ref<IWidget> group = scenarioGroup_.Lock()) {
        // Clears every scenario, including breaking cells and error markers left from a previous
        // run.
        if (const Ref<IWidgetCollection> children = group->GetChildren()) children->Clear();
    }
    ClearDrag();
    outcome_ = TOutcome::kNone;
    solved_ = false;
    refused_ = false;
    finalPending_ = false;
    if (!levelDef_) {
        RefuseLevel("");
        return;
    }

    std::string error;
    if (!LoadPicture(error)) return RefuseLevel("the picture " + error);
    // The key comes from the size the rules accepted, so it is looked up only after LoadPicture
    // succeeds.
    const std::string key = GridDefKey(rules_.Rows(), rules_.Cols());
    TGridGeometry geometry;
    if (!ReadGridGeometry(gridDefs_ ? gridDefs_->GetItem(Variant(key)) : nullptr, geometry,
                          error)) {
        return RefuseLevel("the grid definition \"" + key + "\": " + error);
    }
    const Ref<IWidget> grid = grid_widget_.Lock();
    const Ref<IWidget> cells = grid ? grid->FindWidget("cells") : nullptr;
    const Ref<IWidget> digits = grid ? grid->FindWidget("digits") : nullptr;
    if (!cells || !digits)
        return RefuseLevel("the board has no \"grid/cells\" and \"grid/digits\"");
    if (!grid_.Layout(cells, digits, *this, rules_, geometry, error)) return RefuseLevel(error);

    const Variant errors = levelDef_->GetProperty("errors");
    // Errors are allowed and counted only with this label, as RegisterError also requires it. A
    // value that is not a whole number gives 0 allowed, so the first error ends the level, because
    // 0 < 1.
    if (const Ref<IWidget> label = FindWidget("errors")) {
        label->SetProperty("value", Variant(0));
        label->SetProperty("error_pos", errors);
        int64_t allowed = 0;
        if (!ReadWhole(errors, allowed)) {
            Log("NONOGRAM", "level \"" + levelDef_->GetName() + "\": \"errors\" is \"" +
                                TextOrEmpty(errors) + "\", no whole number: no error is allowed");
        }
        counters_[kCounterErrorsAllowed] = ClampToInt32(allowed);
    }
    if (const Ref<IWidget> timer = FindWidget("timer")) {
        timer->SetProperty("currenttime", Variant(0));
        // The clock stays paused until the start finishes.
        timer->SetPaused(true);
    }
    if (const Ref<IWidget> expert = FindWidget("timer/expert")) {
        // A restart may follow a fade that ran out: the mark goes back to
        // its first look and waits, paused, for the expert time to pass.
        expert->Restart();
        expert->SetVisible(true);
        expert->SetPaused(true);
        expert->SetTop(ReadNumber(expert->GetProperty("init_y")));
    }
    // cup_time is in seconds: 90 gives 90000 ms. A bad value gives 0, so the expert mark is
    // restarted on the first frame of play.
    cupTimeMs_ = static_cast<int64_t>(
        std::clamp(ReadNumber(levelDef_->GetProperty("cup_time")) * 1000.0, -9e15, 9e15));

    const Ref<IParamCollection> params = NewParams();
    // The banner names the level by its number, as the scene's marker does:
    // the picture's title would give the picture away; it is shown once solved.
    std::string banner = "%" + locationName_ + "%";
    if (const int32_t number = levelDef_->GetLevelNumber(); number > 0)
        banner += "\n%label_level% " + std::to_string(number);
    params->SetValue("LevelName", Variant(banner));
    params->SetValue("rows", levelDef_->GetProperty("rows"));
    params->SetValue("cols", levelDef_->GetProperty("cols"));
    // Set before the scenario starts, because ScenarioFinished accepts the start report only in
    // mode 1.
    gameMode_ = 1;
    const bool staged = CreateScenario("scenario_start_level", params) != nullptr;
    SetupHintButtons();
    lastAction_ = -1;
    // Without its start scenario the level is played at once rather than
    // never, with what that scenario would have shown and started.
    if (!staged) {
        cells->SetVisible(true);
        digits->SetVisible(true);
        if (const Ref<IWidget> timer = FindWidget("timer")) timer->SetPaused(false);
        // This call moves the board to mode 2 straight away.
        ScenarioFinished(StartFinishedParams());
    }
}

// --- Presses

void TQuillmarchControlGameNonogram::ClearDrag() {
    // -1 marks either end of the drag as unset.
    dragFirst_ = dragLast_ = -1;
}

bool TQuillmarchControlGameNonogram::ToolsActive(const Ref<IWidget>& tools) {
    return tools && TextOrEmpty(tools->GetProperty("tools_state")) == "active";
}

bool TQuillmarchControlGameNonogram::MouseDown(int32_t x, int32_t y, int32_t shift,
                                               int32_t button) {
    const bool handled = TControlWidget::MouseDown(x, y, shift, button);
    // The third button has no tool.
    if (gameMode_ != 2 || (button != 0 && button != 1)) return handled;
    const Ref<TQuillmarchControlGameNonogram> self(this);

    int32_t tool = button;
    const Ref<IWidget> tools = tools_.Lock();
    if (ToolsActive(tools) && !hintMode_) {
        // With the tools panel active, a right press that does not continue a right-tool drag is
        // passed to the panel as command 14 and consumed; otherwise the panel's active tool
        // decides: "arrow" gives tool 0, anything else tool 1.
        if (button == 1 && lastAction_ != 1) {
            tools->ExecuteCommand(14, nullptr);
            return true;
        }
        tool = TextOrEmpty(tools->GetProperty("active_tool")) == "arrow" ? 0 : 1;
    }

    // The point in the owner's content, moved into the cells' group.
    const Ref<IWidget> cellsGroup = [&]() -> Ref<IWidget> {
        const Ref<IWidget> grid = grid_widget_.Lock();
        return grid ? grid->FindWidget("cells") : nullptr;
    }();
    const Ref<IWidgetOwner> cellsOwner = Query<IWidgetOwner>(cellsGroup);
    IWidgetOwner* owner = GetOwner();
    // The press is consumed even when the cells cannot be reached.
    if (!cellsOwner || !owner) return true;
    // Converts x, y from the owner's coordinates into the cells group's. With the owner at screen
    // (100,50) and the cells at (300,200), a point at (250,180) becomes (50,30).
    const TPoint inCells = cellsOwner->ScreenToClient(0, 0);
    const TPoint inOwner = owner->ScreenToClient(0, 0);
    const Ref<IWidget> cell = grid_.CellAt(x + inCells.x - inOwner.x, y + inCells.y - inOwner.y);

    int32_t row = -1, col = -1;
    // Acts only on a point that maps to a grid position.
    bool act = cell && grid_.Position(cell.get(), row, col);
    // The cells the pointer skipped since its last position in this drag.
    std::vector<int32_t> passed;
    // In hint mode drags are not tracked, so a hint acts on the pressed cell alone.
    if (act && !hintMode_) {
        const int32_t index = row * rules_.Cols() + col;
        if (dragFirst_ < 0) {
            dragFirst_ = index;
        } else if (dragLast_ < 0) {
            // The second distinct cell fixes the far end; CellsBetween supplies the cells the
            // pointer skipped between the two.
            if (index != dragFirst_) {
                passed = CellsBetween(dragFirst_, index, rules_.Cols());
                dragLast_ = index;
            }
        } else if (index != dragLast_) {
            // The first two cells fix the line: a row when they share it,
            // else a column.
            const int32_t cols = rules_.Cols();
            const int32_t firstRow = dragFirst_ / cols, firstCol = dragFirst_ % cols;
            const int32_t lastRow = dragLast_ / cols, lastCol = dragLast_ % cols;
            // With 10 columns, first 12 at (1,2) and last 15 at (1,5): index 18 at (1,8) stays on
            // row 1 and moves the pair to 15 and 18, while index 25 at (2,5) is on neither line
            // and is not acted on.
            const bool sameLine = (lastRow == firstRow && row == firstRow) ||
                                  (lastCol == firstCol && col == firstCol);
            if (sameLine) {
                passed = CellsBetween(dragLast_, index, cols);
                dragFirst_ = dragLast_;
                dragLast_ = index;
            } else {
                act = false;
            }
        }
    }
    for (const int32_t skipped : passed) {
        // An error on the way ends the drag, a lost level the play.
        if (dragFirst_ < 0 || gameMode_ != 2) {
            act = false;
            break;
        }
        ActOnCell(skipped / rules_.Cols(), skipped % rules_.Cols(), tool);
    }
    // The pressed cell itself acts only when there was nothing to pass, or the passing left both
    // the drag and play intact.
    if (act && (passed.empty() || (dragFirst_ >= 0 && gameMode_ == 2))) ActOnCell(row, col, tool);

    // With no full cell left to open on a non-empty board, and the profile's "UseAutoComplete" set
    // to "yes", the remaining empty cells are broken automatically.
    if (gameMode_ == 2 && rules_.FullLeft() == 0 && !rules_.Empty()) {
        const Ref<IParamCollection> profile = ProfileParams();
        if (profile && TextOrEmpty(profile->GetValue("UseAutoComplete", Variant())) == "yes")
            AutoComplete();
    }
    return true;
}

bool TQuillmarchControlGameNonogram::MouseMove(int32_t x, int32_t y, int32_t shift) {
    const bool handled = TControlWidget::MouseMove(x, y, shift);
    // While a tool is remembered, each move replays as a press of that tool's button, which is how
    // a drag paints cells.
    if (lastAction_ != -1) MouseDown(x, y, shift, lastAction_ == 1 ? 1 : 0);
    return handled;
}

bool TQuillmarchControlGameNonogram::MouseUp(int32_t x, int32_t y, int32_t shift, int32_t button) {
    const bool handled = TControlWidget::MouseUp(x, y, shift, button);
    // Releasing ends the drag and forgets the tool.
    CancelDrag();
    return handled;
}

void TQuillmarchControlGameNonogram::CancelDrag() {
    TControlWidget::CancelDrag();
    lastAction_ = -1;
    ClearDrag();
}

void TQuillmarchControlGameNonogram::ActOnCell(int32_t row, int32_t col, int32_t tool) {
    const Ref<IWidget> cell = grid_.Cell(row, col);
    if (!cell) return;
    // A cell that is already resolved does nothing, but it still remembers the tool outside hint
    // mode, so a drag that starts on it carries on.
    if (TextOrEmpty(cell->GetProperty("state")) != "closed") {
        if (!hintMode_) lastAction_ = tool;
        return;
    }
    // Tool 0 opens full cells correctly; on an empty cell it breaks the cell as a mistake, unless
    // a hint is armed, and ends the drag. Any closed cell it touches spends an armed hint.
    if (tool == 0) {
        lastAction_ = 0;
        if (rules_.Value(row, col) == kCellFull) OpenCell(row, col, true);
        if (rules_.Value(row, col) == kCellEmpty) {
            BreakCell(row, col, 0, hintMode_);
            lastAction_ = -1;
            ClearDrag();
        }
        if (hintMode_) SetHintMode(false, "");
    } else if (!hintMode_) {
        lastAction_ = 1;
        if (rules_.Value(row, col) == kCellEmpty) BreakCell(row, col, 0, true);
        if (rules_.Value(row, col) == kCellFull) {
            OpenCell(row, col, false);
            lastAction_ = -1;
            ClearDrag();
        }
    }
}

void TQuillmarchControlGameNonogram::OpenCell(int32_t row, int32_t col, bool correct) {
    // An armed hint makes any opening count as correct.
    correct = correct || hintMode_;
    if (const Ref<IWidget> cell = grid_.Cell(row, col)) {
        cell->SetProperty("state", Variant(std::string("full")));
    }
    rules_.Resolve(row, col);
    if (correct) {
        PlayWindowSound("sound_globe_ok");
    } else {
        PlayWindowSound("sound_globe_wrong");
        RegisterError(row, col);
    }
    // Lines are not checked once the level has ended, for instance after an error that ended it.
    if (gameMode_ != 0) CheckLines(row, col);
}

void TQuillmarchControlGameNonogram::BreakCell(int32_t row, int32_t col, int32_t timeShift,
                                               bool correct, bool checkLines) {
    // An armed hint makes any break count as correct.
    correct = correct || hintMode_;
    const Ref<IWidget> cell = grid_.Cell(row, col);
    if (cell) {
        // The factory reads the parameters only while it creates, so one set
        // refilled serves every break; a fresh set costs more than the widget.
        if (!breakParams_) breakParams_ = NewParams();
        const Ref<IParamCollection>& params = breakParams_;
        params->SetValue("name", Variant(cell->GetName()));
        params->SetValue("anchor_left", Variant(cell->GetLeft()));
        params->SetValue("anchor_top", Variant(cell->GetTop()));
        // One breaking animation per grid size, named after the same key as the grid definition.
        const std::string factory = "breaking_cell" + GridDefKey(rules_.Rows(), rules_.Cols());
        const Ref<IWidget> group = scenarioGroup_.Lock();
        const Ref<IWidgetCollection> children = group ? group->GetChildren() : nullptr;
        if (children) {
            if (const Ref<IWidget> breaking = CreateFactoryWidget(factory, params)) {
                children->AddWidget(breaking);
                breaking->SetProperty("currenttime", Variant(timeShift));
                breaking->Resume();
            }
        }
        // A negative shift delays the change: the animation and the cell both start that many
        // milliseconds before zero, and the cell carries its pending state in "state_to_set",
        // which CellsStillBreaking watches.
        if (timeShift < 0) {
            cell->SetProperty("state_to_set", Variant(std::string("invisible")));
            cell->SetProperty("currenttime", Variant(timeShift));
        } else {
            cell->SetProperty("state", Variant(std::string("empty")));
        }
    }
    rules_.Resolve(row, col);
    if (correct) {
        PlayWindowSound("sound_empty_ok");
    } else {
        PlayWindowSound("sound_empty_wrong");
        RegisterError(row, col);
    }
    // AutoComplete passes false here and checks the lines once itself after its batch.
    if (checkLines && gameMode_ != 0) CheckLines(row, col);
}

void TQuillmarchControlGameNonogram::RegisterError(int32_t row, int32_t col) {
    if (const Ref<IWidget> label = FindWidget("errors")) {
        int64_t shown = 0;
        // Adds one to whatever the label currently shows.
        ReadWhole(label->GetProperty("value"), shown);
        label->SetProperty("value", Variant(ClampToInt32(shown + 1)));
        ++counters_[kCounterErrorsMade];
        // The level ends once the errors made exceed those allowed: with 2 allowed, the third
        // error ends it.
        if (counters_[kCounterErrorsAllowed] < counters_[kCounterErrorsMade]) EndLevel(false);
    }
    if (const Ref<IWidget> cell = grid_.Cell(row, col)) {
        const Ref<IParamCollection> params = NewParams();
        params->SetValue("name", Variant(cell->GetName()));
        params->SetValue("init_x", Variant(cell->GetLeft()));
        params->SetValue("init_y", Variant(cell->GetTop()));
        // The marker is named after its cell; CreateScenario gives it a numbered name if a
        // breaking cell already holds that one.
        CreateScenario("scenario_nonogram_error", params);
    }
    ShowFirstErrorHelp(GetOwner(), "%help_error%", counters_[kCounterErrorsAllowed],
                       counters_[kCounterErrorsMade]);
}

void TQuillmarchControlGameNonogram::CheckLines(int32_t row, int32_t col) {
    grid_.CheckLines(rules_, row, col);
    // With nothing left unresolved, the level is won.
    if (rules_.UnresolvedLeft() == 0) EndLevel(true);
}

void TQuillmarchControlGameNonogram::AutoComplete() {
    // Every line is checked once after the whole batch, not once per broken
    // cell: the batch leaves every line finished, so the per-cell checks
    // only crossed digits that the last one hides in the same call. Only the
    // lines the batch touched: hiding a line finished earlier again would cut
    // its digits' fade short.
    std::vector<char> rowsHit(static_cast<size_t>(rules_.Rows()), 0);
    std::vector<char> colsHit(static_cast<size_t>(rules_.Cols()), 0);
    int32_t delay = 0;
    for (int32_t r = 0; r < rules_.Rows(); ++r) {
        for (int32_t c = 0; c < rules_.Cols(); ++c) {
            if (rules_.Value(r, c) != kCellEmpty) continue;
            // Each cell breaks 100 ms after the one before it: the first gets -100, the second
            // -200, the third -300.
            delay -= 100;
            BreakCell(r, c, delay, true, false);
            rowsHit[static_cast<size_t>(r)] = colsHit[static_cast<size_t>(c)] = 1;
        }
    }
    // Skips the line checks and the win when the level is already over.
    if (gameMode_ == 0) return;
    for (int32_t r = 0; r < rules_.Rows(); ++r) {
        if (rowsHit[static_cast<size_t>(r)]) grid_.CheckRow(rules_, r);
    }
    for (int32_t c = 0; c < rules_.Cols(); ++c) {
        if (colsHit[static_cast<size_t>(c)]) grid_.CheckCol(rules_, c);
    }
    // EndLevel sees the staggered cells still breaking and leaves the final picture to DoUpdate.
    if (rules_.UnresolvedLeft() == 0) EndLevel(true);
}

// --- Hints

void TQuillmarchControlGameNonogram::SetupHintButtons() {
    // The buttons are the sibling group "hint_buttons" of this control.
    const Ref<IWidget> buttons = FindWidget("../hint_buttons");
    const Ref<IWidgetCollection> children = buttons ? buttons->GetChildren() : nullptr;
    if (!children || !levelDef_) return;
    int64_t hints = 0;
    ReadWhole(levelDef_->GetProperty("hints"), hints);
    // Children at an index below the smaller of the child count and the level's "hints" are shown
    // and enabled; the others are hidden and disabled.
    const int64_t shown = std::min<int64_t>(children->GetCount(), hints);
    for (int32_t i = 0; i < children->GetCount(); ++i) {
        const Ref<IWidget> child = children->GetWidgetByIndex(i);
        if (!child) continue;
        // "title_hints", in any ASCII case, is always shown, and its enabled state is left as it
        // is.
        if (EqualIgnoringAsciiCase(child->GetName(), "title_hints")) {
            child->SetVisible(true);
            continue;
        }
        child->SetVisible(i < shown);
        child->SetEnabled(i < shown);
        child->Restart();
    }
}

void TQuillmarchControlGameNonogram::RestoreToolCursor() {
    const Ref<IWidget> tools = tools_.Lock();
    if (ToolsActive(tools)) {
        const Ref<IParamCollection> params = NewParams();
        params->SetValue("active_tool", Variant("arrow"));
        // With the tools panel active, the cursor goes back through the panel by selecting
        // "arrow"; otherwise it is the default cursor.
        tools->ExecuteCommand(14, params);
    } else {
        SetCursor("default");
    }
}

void TQuillmarchControlGameNonogram::SetHintMode(bool on, const std::string& name) {
    // Arming records which button to spend and shows the hint cursor.
    if (on) {
        hintMode_ = true;
        hintButtonName_ = name;
        SetCursor("hint");
        return;
    }
    // Disarming here always means the hint was used: its button is hidden and disabled and the
    // hint is counted. Detach and EndLevel clear an armed hint directly, without this.
    hintMode_ = false;
    RestoreToolCursor();
    PlayWindowSound("sound_using_hint");
    if (const Ref<IWidget> button = FindWidget("../hint_buttons/" + hintButtonName_)) {
        button->Restart();
        button->SetEnabled(false);
        button->SetVisible(false);
    }
    ++counters_[kCounterHintsUsed];
}

// --- Scenarios and the end of a level

void TQuillmarchControlGameNonogram::ScenarioFinished(const Ref<IParamCollection>& params) {
    const std::string name =
        params ? TextOrEmpty(params->GetValue("scenario_to_finalize", Variant())) : std::string();
    if (name == "scenario_start_level") {
        // Only a report while in mode 1 moves the board into play.
        if (gameMode_ != 1) return;  // a start that was overtaken
        gameMode_ = 2;
        const Ref<IParamCollection> profile = ProfileParams();
        const Ref<IGameScreenOwner> game = GameOwner();
        struct THelp {
            const char *levelKey, *profileKey, *screen;
        };
        const THelp helps[] = {
            {"show_button_hint", "show_hint_button_hint", "GS_HintButtonHint"},
            {"show_right_button_hint", "show_right_button_hint", "GS_RightButtonHint"},
            {"show_autocomplete_hint", "show_autocomplete_hint", "GS_AutoCompleteHint"},
        };
        // Each help screen opens once per profile: only when the level marks it "yes" and the
        // profile still says "no" (a missing value counts as "no"). The profile is marked before
        // the screen opens; the loop stops without a level ref or a profile.
        for (const THelp& help : helps) {
            if (!levelRef_ || !profile) break;
            if (TextOrEmpty(levelRef_->GetPropertyDef(help.levelKey, Variant(""))) != "yes") continue;
            if (TextOrEmpty(profile->GetValue(help.profileKey, Variant("no"))) != "no") continue;
            profile->SetValue(help.profileKey, Variant("yes"));
            if (game) game->ShowGameScreen(help.screen, nullptr);
        }
    } else if (name == "scenario_show_final_picture") {
        // The final picture has been shown, so the level can now be closed.
        if (const Ref<IWidget> close = OwnerWidget("button_close")) close->SetVisible(true);
    } else if (name == "scenario_end_level") {
        // In mode 0 after a win, this second call is the one that reports.
        EndLevel(true);
    } else if (name == "scenario_failed_level") {
        EndLevel(false);
    }
}

void TQuillmarchControlGameNonogram::EndLevel(bool won) {
    // Keeps the control alive while the owner's handler runs.
    const Ref<TQuillmarchControlGameNonogram> self(this);
    // First call, from play: it stops the board and records the outcome, but does not report yet.
    if (gameMode_ == 2) {
        gameMode_ = 0;
        outcome_ = won ? TOutcome::kWon : TOutcome::kFailed;
        solved_ = won;
        if (hintMode_) {
            hintMode_ = false;
            RestoreToolCursor();
        }
        if (won) {
            // Auto-completed cells break one after another: the picture is
            // final once the last has broken, not before.
            finalPending_ = CellsStillBreaking();
            if (!finalPending_) ShowFinalPicture();
            PlayWindowSound("sound_level_completed");
        } else {
            // If there is no failed scenario, the recursive call finds mode 0 and outcome kFailed
            // and reports at once.
            if (!CreateScenario("scenario_failed_level", SizeParams())) EndLevel(false);
            PlayWindowSound("sound_level_failed");
        }
        return;
    }
    // During the start scenario (mode 1) an end request is ignored.
    if (gameMode_ != 0) return;
    // Each finished level reports once, and only as what it ended as.
    const TOutcome expected = won ? TOutcome::kWon : TOutcome::kFailed;
    if (outcome_ != expected) return;
    // Cleared before reporting, so any later call returns early.
    outcome_ = TOutcome::kNone;
    IWidgetOwner* owner = GetOwner();
    if (const Ref<IEventHandler> handler = owner ? owner->GetEventHandler() : nullptr) {
        handler->HandleEvent(Ref<IWidget>(this), won ? kEventLevelWon : kEventLevelFailed,
                             Results(won));
    }
}

// If there is no title, the label keeps what it had.
void TQuillmarchControlGameNonogram::ShowFinalPicture() {
    // Solved, the picture is named over the board.
    const std::string title = levelDef_ ? TextOrEmpty(levelDef_->GetProperty("LevelName")) : "";
    if (const Ref<IWidget> label = FindWidget("title"); label && !title.empty())
        label->SetProperty("text_utf8", Variant(title));
    // When this scenario is created, its report makes the close button visible later.
    if (!CreateScenario("scenario_show_final_picture", nullptr)) {
        // Nothing to show: the close button at once.
        if (const Ref<IWidget> close = OwnerWidget("button_close")) close->SetVisible(true);
    }
}

bool TQuillmarchControlGameNonogram::CellsStillBreaking() const {
    for (int32_t r = 0; r < rules_.Rows(); ++r) {
        for (int32_t c = 0; c < rules_.Cols(); ++c) {
            const Ref<IWidget> cell = grid_.Cell(r, c);
            if (!cell) continue;
            const std::string pending = TextOrEmpty(cell->GetProperty("state_to_set"));
            // A cell still counts as breaking while it has a pending "state_to_set" different from
            // its current state.
            if (!pending.empty() && pending != TextOrEmpty(cell->GetProperty("state"))) return true;
        }
    }
    return false;
}

Ref<IParamCollection> TQuillmarchControlGameNonogram::Results(bool won) {
    const Ref<IParamCollection> results = NewParams();
    const Ref<IWidget> timer = FindWidget("timer");
    const auto timerValue = [&](const char* name) {
        return timer ? timer->GetProperty(name) : Variant();
    };
    const auto refValue = [&](const char* name) {
        return levelRef_ ? levelRef_->GetProperty(name) : Variant();
    };
    // Level number 0 when there is no definition. Both results carry time in seconds, cup time,
    // errors, hints used and "level_completed"; only a win adds the rest.
    results->SetValue("Level", Variant(levelDef_ ? levelDef_->GetLevelNumber() : 0));
    if (won) {
        results->SetValue("level_ref", Variant(levelRef_ ? levelRef_->GetName() : std::string()));
        results->SetValue("level_time", timerValue("time_string"));
    }
    results->SetValue("level_time_in_sec", timerValue("time_in_sec"));
    results->SetValue("level_cup_time", levelDef_ ? levelDef_->GetProperty("cup_time") : Variant());
    // The errors made, not the label's count that may still be running up.
    results->SetValue("level_errors", Variant(std::to_string(counters_[kCounterErrorsMade])));
    results->SetValue("level_hints_used", Variant(counters_[kCounterHintsUsed]));
    if (won) {
        results->SetValue("location_name", Variant(locationName_));
        results->SetValue("level_time_bonus", refValue("level_time_bonus"));
        results->SetValue("level_hint_bonus", refValue("level_hint_bonus"));
        results->SetValue("level_mistake_bonus", refValue("level_mistake_bonus"));
        results->SetValue("hints", levelDef_ ? levelDef_->GetProperty("hints") : Variant());
        results->SetValue("tip", refValue("tip"));
        results->SetValue("level_points", refValue("level_points"));
    }
    results->SetValue("level_completed", Variant(won ? "yes" : "no"));
    return results;
}

// --- Per frame

void TQuillmarchControlGameNonogram::UpdateHover() {
    IWidgetOwner* owner = GetOwner();
    const Ref<IEngine> engine = owner ? owner->GetEngine() : nullptr;
    // A screen that opens from within this frame's step (a help as the
    // level starts) covers the board before the step reaches the hover:
    // under it the pointer is the covering screen's.
    if (!engine || ScreenCovered(owner)) return;
    // The hover cross follows the engine's pointer position, which is in screen coordinates.
    grid_.TrackHoverCross(engine->GetMousePos(), hoveredCell_);
}

void TQuillmarchControlGameNonogram::DoUpdate(int32_t elapsedMs) {
    TControlWidget::DoUpdate(elapsedMs);
    // Shows the final picture after the last staggered break, and only if the level is still ended
    // as won.
    if (finalPending_ && !CellsStillBreaking()) {
        finalPending_ = false;
        if (gameMode_ == 0 && outcome_ == TOutcome::kWon) ShowFinalPicture();
    }
    // Time counts only in play, not during the start or end scenarios.
    if (gameMode_ != 2) return;
    UpdateHover();
    elapsedMs_ += elapsedMs;
    // Passing the total through SetCounter is what restarts the expert mark once the cup time is
    // passed.
    SetCounter(kCounterElapsedMs, ClampToInt32(elapsedMs_));
}

void RegisterBoardClasses() {
    // The control is made from data under this class name.
    RegisterObjectClass(ClassOf<TQuillmarchControlGameNonogram>(), "QuillmarchControlGameNonogram");
}
