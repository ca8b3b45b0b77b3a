/*
 * Runs the tutorial script. A start command picks a range of steps, and GoToState moves through
 * the children of the states widget: it loads the part's level picture on the first step of each
 * part, then applies the step's active cells and panels. Each step's settings are read on demand
 * from its widget's properties through StateText. The widgets found in Attach are held weakly and
 * locked at every use, so a missing one only drops what depends on it. Running past the range, or
 * out of step widgets, hides the grid, reports kEventTutorialOver and sets over_, after which
 * events and steps are ignored.
 */
#include "nonogram/TutorialControl.h"

#include <algorithm>

#include "core/base/AsciiText.h"
#include "core/base/Log.h"
#include "core/persist/Params.h"
#include "nonogram/GameServices.h"
#include "nonogram/solver/LevelPicture.h"  // kMaxLevelSide

namespace {

// The range of steps of each part of the script.
struct TPart {
    const char* name;
    int32_t first, last;
};
// Looked up by the "tutorial_part" name in ExecuteCommand. Because "all" spans both parts, a full
// run still loads the second picture when it reaches step 12.
constexpr TPart kParts[] = {
    {"all", 0, 21},
    {"part1", 0, 11},
    {"part2", 12, 21},
};
constexpr int32_t kFirstPartStart = 0;
constexpr int32_t kSecondPartStart = 12;
// Passing the whole script, or its second part, passes the tutorial.
constexpr int32_t kLastState = 21;
// Skipping out of the first part alone passes it too: the player has seen
// the rules.
constexpr int32_t kFirstPartEnd = 11;
// The hint goes below a cell while it fits above this line, else above.
constexpr double kHintBottomLimit = 600;

// The keys of a comma-separated list, blanks around each dropped.
std::vector<std::string> Keys(const std::string& list) {
    // Makes one key per comma-separated piece and drops the blank ones: " 1_2 , ,3_4," gives
    // {"1_2", "3_4"}, and an empty list gives none.
    std::vector<std::string> keys;
    size_t start = 0;
    // Looping while start equals the size makes the text after the last comma a key too; once
    // start passes the size, the loop ends.
    while (start <= list.size()) {
        const size_t end = std::min(list.find(',', start), list.size());
        const std::string_view key =
            Trim(std::string_view(list).substr(start, end - start));
        if (!key.empty()) keys.emplace_back(key);
        start = end + 1;
    }
    return keys;
}

// A whole number from a level's value; false for anything else.
bool ReadWhole(const Variant& value, int64_t& number) {
    // Zeroed first, so a failed read leaves 0, which LoadPart clamps like any other size.
    number = 0;
    return !value.IsUnassigned() && TryTextToInt64(value.ToString(), number);
}

void ClearChildren(const Ref<IWidget>& group) {
    // A null group, or one without a child collection, is left alone.
    if (const Ref<IWidgetCollection> children = group ? group->GetChildren() : nullptr) {
        children->Clear();
    }
}

}  // namespace

void TQuillmarchControlTutorial::Create() {
    TControlWidget::Create();
    // The collection must exist before LoadFrom, which fills it from the child "grids".
    gridDefs_ = Query<IGridDefCollection>(CreateAbstractObject(ClassOf<TGridDefCollection>()));
    // -1 means no tool is held, so GetDragging reports no drag.
    heldTool_ = -1;
}

void TQuillmarchControlTutorial::LoadFrom(const Ref<IHierStorage>& storage) {
    TControlWidget::LoadFrom(storage);
    LoadChildObject(gridDefs_, storage, "grids", 0);
}

void TQuillmarchControlTutorial::SaveTo(const Ref<IHierStorage>& storage) {
    TControlWidget::SaveTo(storage);
    // An empty or missing collection writes no "grids" child.
    if (gridDefs_ && gridDefs_->GetCount() > 0) SaveChildObject(gridDefs_, storage, "grids");
}

void TQuillmarchControlTutorial::Attach(IWidgetOwner* owner) {
    TControlWidget::Attach(owner);
    // The step pages and the board are looked up among this control's widgets, and the tool switch
    // among the owner's.
    states_ = Weak<IWidget>(FindWidget("states"));
    grid_ = Weak<IWidget>(FindWidget("grid"));
    tools_ = Weak<IWidget>(owner ? owner->FindWidget("control_tools") : nullptr);
}

void TQuillmarchControlTutorial::Detach() {
    states_ = nullptr;
    grid_ = nullptr;
    tools_ = nullptr;
    stateWidget_ = nullptr;
    hoveredCell_ = nullptr;
    levelRef_ = nullptr;
    levelDef_ = nullptr;
    // Resetting the held tool means a detach in the middle of a press leaves no drag pending.
    heldTool_ = -1;
    rules_.Clear();
    board_.Clear();
    TControlWidget::Detach();
}

void TQuillmarchControlTutorial::ExecuteCommand(int32_t command,
                                                const Ref<IParamCollection>& params) {
    TControlWidget::ExecuteCommand(command, params);
    if (command != kCommandStartTutorial) return;
    // Holds a reference to this control for the rest of the call, across the notifications that
    // the steps below may send.
    const Ref<IWidget> self(this);
    const std::string part =
        params ? TextOrEmpty(params->GetValue("tutorial_part", Variant())) : std::string();
    // A part name that matches no entry, or a missing parameter, keeps the previous range. Until
    // some name matches, that range is 0..0, a single step.
    for (const TPart& p : kParts) {
        if (part == p.name) {
            firstState_ = p.first;
            lastState_ = p.last;
        }
    }
    // Clearing over_ lets a finished tutorial be started again. It must come before GoToState,
    // which does nothing while over_ is set.
    over_ = false;
    heldTool_ = -1;
    GoToState(firstState_);
    ShowHint(false, false, nullptr);
}

// --- Events of the children

void TQuillmarchControlTutorial::HandleEvent(const Ref<IWidget>& sender, int32_t code,
                                             const Ref<IParamCollection>& params) {
    (void)code;
    (void)params;
    // Once the end is reported, every event is ignored.
    if (!sender || over_) return;
    const Ref<IWidget> self(this);
    const std::string name = sender->GetName();
    if (name == "button_ok") {
        // SolveStepForPlayer may move to the next step itself; the step is advanced here only when
        // it did not, so one click moves one step. On step 5 with cells to solve, solving moves to
        // 6 and nothing more happens; on a step with nothing to do, the state stays put and this
        // line moves it on.
        const int32_t state = currentState_;
        SolveStepForPlayer();
        if (!over_ && currentState_ == state) GoToState(currentState_ + 1);
    } else if (name == "button_close_hint") {
        ShowHint(false, false, nullptr);
    } else if (name == "image_select" || name == "image_hammer") {
        // Without the tool switch, the click does nothing.
        if (const Ref<IWidget> tools = Tools()) {
            const Ref<IParamCollection> toolParams = NewParams();
            toolParams->SetValue("active_tool",
                                 Variant(name == "image_select" ? "arrow" : "hammer"));
            tools->ExecuteCommand(14, toolParams);
        }
    } else if (name == "button_skip") {
        // Not while the hint asks for attention.
        const Ref<IWidget> hint = FindWidget("hint");
        if (hint && hint->GetVisible()) return;
        // Only a run of the first part alone is marked passed on a skip; skipping "all" or "part2"
        // records nothing.
        if (lastState_ == kFirstPartEnd) MarkPassed();
        Notify(kEventTutorialSkip);
    }
}

bool TQuillmarchControlTutorial::ShowGameScreen(const std::string& name,
                                                const Ref<IParamCollection>& params) {
    // Without an owner handler, the request fails with false.
    const Ref<IEventHandler> handler = OwnerEventHandler();
    return handler && handler->ShowGameScreen(name, params);
}

bool TQuillmarchControlTutorial::CloseGameScreen(const Ref<IParamCollection>& results) {
    const Ref<IEventHandler> handler = OwnerEventHandler();
    return handler && handler->CloseGameScreen(results);
}

// --- The script

std::string TQuillmarchControlTutorial::StateText(const char* name, const char* fallback) {
    // When the step's widget is gone, the fallback is returned, just as for an unassigned
    // property.
    const Ref<IWidget> state = stateWidget_.Lock();
    const Variant value = state ? state->GetProperty(name) : Variant();
    return value.IsUnassigned() ? std::string(fallback) : value.ToString();
}

std::vector<std::string> TQuillmarchControlTutorial::StateKeys(const char* name) {
    return Keys(StateText(name, ""));
}

void TQuillmarchControlTutorial::MarkPassed() {
    // Without a current profile, the pass is not recorded.
    if (const Ref<IParamCollection> profile = CurrentProfileParams(GetOwner())) {
        profile->SetValue("tutorial_passed", Variant("yes"));
    }
}

void TQuillmarchControlTutorial::Finish(int32_t code) {
    if (const Ref<IWidget> grid = grid_.Lock()) grid->SetVisible(false);
    // over_ is set before Notify, so anything the screen does in response finds events and
    // GoToState ignored.
    if (code == kEventTutorialOver) over_ = true;
    Notify(code);
}

void TQuillmarchControlTutorial::GoToState(int32_t state) {
    if (over_) return;
    const Ref<IWidget> self(this);
    // Only a range ending at step 21 ("all" or "part2") is marked passed here, so finishing part1
    // through its OK buttons records nothing.
    if (state > lastState_) {
        if (lastState_ == kLastState) MarkPassed();
        Finish(kEventTutorialOver);
        return;
    }
    currentState_ = state;
    if (const Ref<IWidget> states = states_.Lock()) {
        states->SetProperty("state", Variant(state));
        const Ref<IWidgetCollection> children = states->GetChildren();
        // Steps are the pages of the states widget by index, so step 7 is its eighth child. An
        // index with no page ends the tutorial without marking it passed.
        const Ref<IWidget> page = children && state >= 0 && state < children->GetCount()
                                      ? children->GetWidgetByIndex(state)
                                      : nullptr;
        stateWidget_ = Weak<IWidget>(page);
        if (!page) {
            Finish(kEventTutorialOver);
            return;
        }
        if (const Ref<IWidget> test = FindWidget("TEST")) {
            test->SetProperty("text", Variant("TUTORIAL STATE = " + page->GetName()));
        }
        // Read afresh for each step; the mouse is enabled when the step says nothing.
        mouseEnabled_ = StateText("enable_mouse", "yes") == "yes";
    }
    // The first step of each part loads its picture (a full run also does so at step 12), and this
    // happens before the step's cells are applied to the new board.
    if (state == kFirstPartStart || state == kSecondPartStart) LoadPart(state);
    ApplyActiveCells();
    ApplyPanels();
}

void TQuillmarchControlTutorial::LoadPart(int32_t state) {
    ClearChildren(FindWidget("scenario_group"));
    const Ref<IGameScreenOwner> game = GameOwnerOf(GetOwner());
    const Ref<IQuillmarchLevelDefRefCollection> levels = Query<IQuillmarchLevelDefRefCollection>(
        game ? game->GetOption("level_tutorial_def_refs").ToInterface() : nullptr);
    // Step 0 takes the entry "1"; any other state takes "2".
    const std::string entry = state == kFirstPartStart ? "1" : "2";
    levelRef_ = levels ? levels->GetItemByName(entry) : nullptr;
    const Ref<IQuillmarchLevelDef> def = levelRef_ ? levelRef_->LoadLevelDef() : nullptr;
    if (def) {
        // levelDef_ changes only when a definition loads; otherwise the old picture and board
        // stay.
        levelDef_ = def;
        int64_t rows = 0, cols = 0;
        ReadWhole(def->GetProperty("rows"), rows);
        ReadWhole(def->GetProperty("cols"), cols);
        // Clamping keeps the int32 casts in range. A missing or negative size becomes 0, and any
        // size above kMaxLevelSide becomes kMaxLevelSide + 1, still larger than any allowed side.
        rows = std::clamp<int64_t>(rows, 0, kMaxLevelSide + 1);
        cols = std::clamp<int64_t>(cols, 0, kMaxLevelSide + 1);
        if (LoadPicture(static_cast<int32_t>(rows), static_cast<int32_t>(cols), def)) BuildBoard();
    } else {
        Log("TUTORIAL", "the tutorial level \"" + entry + "\" cannot be loaded");
    }
    // The grid is shown whatever became of the picture.
    if (const Ref<IWidget> grid = grid_.Lock()) grid->SetVisible(true);
}

void TQuillmarchControlTutorial::ApplyPanels() {
    const Ref<IWidget> self(this);
    if (const Ref<IWidget> infoCells = FindWidget("info_cells")) {
        // Only the child named by the step's "info_cell" is shown; with no value, none is, unless
        // a child has an empty name. Every child is restarted, shown or not.
        const std::string shown = StateText("info_cell", "");
        if (const Ref<IWidgetCollection> children = infoCells->GetChildren()) {
            for (int32_t i = 0; i < children->GetCount(); ++i) {
                const Ref<IWidget> info = children->GetWidgetByIndex(i);
                if (!info) continue;
                info->Restart();
                info->SetVisible(info->GetName() == shown);
            }
        }
    }
    // Both tool images and the tool switch's frame follow this one value.
    const bool showTools = StateText("tools_state", "yes") == "yes";
    const Ref<IWidget> tools = Tools();
    for (const Ref<IWidget>& widget : {FindWidget("image_select"), FindWidget("image_hammer"),
                                       tools ? tools->FindWidget("frame") : nullptr}) {
        if (widget) widget->SetVisible(showTools);
    }
    const Ref<IWidget> state = stateWidget_.Lock();
    // This matches the step's page name, not its index; without the tool switch, nothing is sent.
    if (tools && state && state->GetName() == "11") tools->ExecuteCommand(18, nullptr);
}

void TQuillmarchControlTutorial::ShowHint(bool visible, bool full, const Ref<IWidget>& cell) {
    const Ref<IWidget> hint = FindWidget("hint");
    if (!hint) return;
    // The step's own text comes first; otherwise the text depends on full.
    std::string text = StateText("error_text", "");
    if (text.empty()) {
        text = full ? "%tutorial_error_text_full%" : "%tutorial_error_text_empty%";
    }
    hint->SetProperty("text", Variant(text));
    // Without a cell, the hint keeps its place and only its text changes.
    if (cell) {
        // The hint goes 120 left of the cell (no further left than 0) and 65 below the cell's top,
        // unless that would reach kHintBottomLimit; then it goes 10 above the cell. For a cell at
        // top 500 and an 80-high hint: below is 565, 565 + 80 = 645 is past 600, so the top
        // becomes 500 - 10 - 80 = 410.
        hint->SetLeft(std::max(0.0, cell->GetLeft() - 120));
        const double height = hint->GetHeight();
        const double below = cell->GetTop() + 65;
        hint->SetTop(below + height < kHintBottomLimit
                         ? below
                         : std::max(0.0, cell->GetTop() - 10 - height));
    }
    hint->SetVisible(visible && !text.empty());
}

bool TQuillmarchControlTutorial::IsStateSolved() {
    // Keys without a cell widget are skipped, and a step with no list counts as solved at once.
    for (const std::string& key : StateKeys("cells_to_solve")) {
        const Ref<IWidget> cell = CellByKey(key);
        if (cell && TextOrEmpty(cell->GetProperty("state")) == "active") return false;
    }
    return true;
}

void TQuillmarchControlTutorial::AfterCorrectMove() {
    if (IsStateSolved()) GoToState(currentState_ + 1);
}
