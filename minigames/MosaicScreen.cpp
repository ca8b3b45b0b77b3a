/*
 * Runs the big mosaic puzzle. A per-location option gives the board size and picture; the screen
 * fills a grid of cells, each holding one piece, and shuffles them. The player swaps pieces by
 * clicking two free cells; each swap runs as an exchange scenario in the scenario group, and
 * clicks are taken only while the board state is playing. Cell state 0 means free, 1 means the
 * piece is at home, and 2 means the cell is in an exchange. When every cell is 1 the level ends.
 * Skip or close then runs the end scenario and the results screen, and the screen closes with
 * level_completed = "yes".
 */
#include "minigames/MosaicScreen.h"

#include <vector>

#include "core/base/Log.h"
#include "core/base/ParamStringUtils.h"
#include "core/base/Random.h"
#include "engine/InputLog.h"
#include "minigames/MosaicExchange.h"
#include "minigames/MosaicScenarios.h"
#include "minigames/MosaicStatScreen.h"
#include "minigames/MosaicValues.h"
#include "widgets/ImageWidgets.h"
#include "widgets/ControlWidget.h"
#include "widgets/WidgetUtils.h"

using namespace mosaic;

namespace {

// The marker from the factory "mosaic_cell_selected" is deleted by this name, so the factory's
// widget has to carry it.
constexpr char kMarkerName[] = "selected";

bool HasState(const Ref<IWidget>& cell, int32_t state) {
    return PropertyOf(cell, "state") == Variant(state);
}

void ClearChildren(const Ref<IWidget>& group) {
    if (!group) return;
    if (const Ref<IWidgetCollection> children = group->GetChildren()) children->Clear();
}

// A grid size from the level option: a whole number from 1 to
// kMaxMosaicLines replaces value; anything else keeps it (text that is no
// number silently, a number out of range with a line in the log).
void ReadLineCount(const std::string& key, const std::string& text, const std::string& option,
                   int32_t& value) {
    // For example, "0" is logged and keeps the current value (3 from LoadLevelParams), while "x"
    // keeps it silently.
    int64_t number = 0;
    if (!TryTextToInt64(text, number)) return;
    if (number < 1 || number > kMaxMosaicLines) {
        Log("MOSAIC", option + ": \"" + key + "\" " + text + " is not from 1 to " +
                          std::to_string(kMaxMosaicLines) + "; " + std::to_string(value) +
                          " is used");
        return;
    }
    value = int32_t(number);
}

}  // namespace

// ---------------------------------------------------------------------------
// Showing

void TQuillmarchGameScreenGameBigMosaic::AttachOwner(IGameScreenOwner* owner) {
    // These widgets are looked up once per attach and held weakly; every later use locks them and
    // copes with null.
    TGameScreen::AttachOwner(owner);
    cellsGroup_ = Weak<IWidget>(FindWidget("move_group/cells_group"));
    scenarioGroup_ = Weak<IWidget>(FindWidget("move_group/scenario_group"));
    closeButton_ = Weak<IWidget>(FindWidget("button_close"));
}

void TQuillmarchGameScreenGameBigMosaic::DetachOwner() {
    // Drops every weak widget reference and the marker, so nothing of the detached widget tree is
    // reached afterwards.
    cellsGroup_ = nullptr;
    scenarioGroup_ = nullptr;
    closeButton_ = nullptr;
    marker_ = nullptr;
    selectedCell_ = nullptr;
    openingScenario_ = nullptr;
    TGameScreen::DetachOwner();
}

void TQuillmarchGameScreenGameBigMosaic::Show(const Ref<IParamCollection>& params) {
    // Keeps a reference to this screen while the call runs, as the other entry points do, in case
    // a close starts inside it.
    const Ref<IGameScreenSlave> self(this);
    if (params) {
        mapPart_ = TextOrEmpty(params->GetValue("active_map_part", Variant("")));
        levelName_ = TextOrEmpty(params->GetValue("LevelName", Variant("")));
        ShowGameTip();
    } else {
        // Without params the map part is empty, so the board reads the option
        // "mosaic_level_params" alone, and no tip is shown.
        mapPart_.clear();
    }
    // The board is built before the base Show, so its cells exist when the screen appears.
    BuildBoard(mapPart_);
    TGameScreen::Show(params);
    // A board without its picture, or cells without theirs, cannot be
    // played: the player is told and led back, and nothing is recorded.
    notShown_ = false;
    if (const std::string lost = LostPicture(); !lost.empty()) {
        Log("MOSAIC", "the mosaic of \"" + mapPart_ + "\" has no picture \"" + lost +
                          "\": it is not played");
        notShown_ = true;
        IGameScreenOwner* owner = GetOwner();
        // With no owner, or one that cannot show the not-shown screen, this screen closes at once
        // with null results.
        if (!owner || !TellScreenNotShown(*owner)) CloseGameScreen(nullptr);
    }
}

std::string TQuillmarchGameScreenGameBigMosaic::LostPicture() {
    const Ref<IEngine> engine = GetEngine();
    // No engine or no picture name counts as nothing lost. Otherwise the board picture must have a
    // surface, and then each cell's picture is checked.
    if (!engine || resourceName_.empty()) return {};
    const Ref<IImageResource> picture = Query<IImageResource>(engine->GetResource(resourceName_));
    if (!picture || !picture->GetSurface()) return resourceName_;
    return MissingPicture(cellsGroup_.Lock(), engine);
}

void TQuillmarchGameScreenGameBigMosaic::ShowGameTip() {
    const Ref<IWidget> tip = FindWidget("game_tip");
    if (!tip) return;
    tip->SetVisible(true);
    // The tip is moved up by its own height, so its bottom edge sits at its parent's top.
    tip->SetTop(-double(tip->GetHeight()));
}

void TQuillmarchGameScreenGameBigMosaic::BeforeShow(const Ref<IParamCollection>& params) {
    TGameScreen::BeforeShow(params);
    PrepareMapSurface(params);
    // On every show, the moving group returns to the left edge and the skip button restarts
    // disabled.
    if (const Ref<IWidget> moveGroup = FindWidget("move_group")) moveGroup->SetLeft(0.0);
    if (const Ref<IWidget> skip = FindWidget("button_skip")) {
        skip->Restart();
        skip->SetEnabled(false);
    }
}

Ref<IWidget> TQuillmarchGameScreenGameBigMosaic::FindMapWidget(const std::string& name) {
    // The screen root is searched first, then move_group.
    if (Ref<IWidget> widget = FindWidget(name)) return widget;
    return FindWidget("move_group/" + name);
}

void TQuillmarchGameScreenGameBigMosaic::PrepareMapSurface(const Ref<IParamCollection>& params) {
    if (const Ref<IWidget> surface = FindMapWidget("map_surface")) {
        surface->SetTop(0.0);
        surface->SetProperty("shifttop", Variant(0));
        surface->SetProperty("height", Variant(kPictureHeight));
        // Only "show_scroll" = "yes" shows the surface, using the "surface" passed in; any other
        // value hides it.
        if (params && TextOrEmpty(params->GetValue("show_scroll", Variant("no"))) == "yes") {
            surface->SetProperty("surface", params->GetValue("surface", Variant()));
            surface->SetVisible(true);
        } else {
            surface->SetVisible(false);
        }
    }
    if (const Ref<IWidget> scroll = FindMapWidget("scroll")) {
        scroll->SetTop(FiniteNumberOr(PropertyOf(scroll, "start_y")));
    }
}

// ---------------------------------------------------------------------------
// The board

void TQuillmarchGameScreenGameBigMosaic::LoadLevelParams() {
    // The defaults are a 3 by 3 board with no picture; the recognised keys override them, and
    // other keys are ignored.
    rows_ = 3;
    cols_ = 3;
    resourceName_.clear();
    // Each location names its own tips, or has none.
    levelTips_.clear();
    // Each map part reads its own option: part "_2" reads "mosaic_level_params_2". For example,
    // "\rows=4\cols=6\resourcename=P" gives a 4 by 6 board of picture P.
    const std::string option = "mosaic_level_params" + mapPart_;
    std::string text;
    if (IGameScreenOwner* owner = GetOwner()) {
        const Variant value = owner->GetOption(option);
        // A missing option leaves the text empty, so the defaults stand.
        if (!value.IsNull()) text = TextOrEmpty(value);
    }
    TTwoArrayOfString pairs;
    SplitParams(text, pairs, '\\', '=');
    for (const auto& [name, value] : pairs) {
        if (name == "rows") {
            ReadLineCount(name, value, option, rows_);
        } else if (name == "cols") {
            ReadLineCount(name, value, option, cols_);
        } else if (name == "resourcename") {
            resourceName_ = value;
        } else if (name == "level_tips") {
            levelTips_ = value;
        }
    }
    // ReadLineCount already keeps both counts at 1 or more, so only a 1 by 1 board lands here.
    if (rows_ * cols_ < 2) {
        // One cell cannot be shuffled: no other cell can take its piece.
        Log("MOSAIC", option + ": a board of " + std::to_string(rows_) + " by " +
                          std::to_string(cols_) + " cannot be shuffled; 3 by 3 is used");
        rows_ = 3;
        cols_ = 3;
    }
    // The picture is split evenly: a cell's width is the picture width divided by the columns, and
    // its height the picture height divided by the rows.
    cellWidth_ = kPictureWidth / cols_;
    cellHeight_ = kPictureHeight / rows_;
}

void TQuillmarchGameScreenGameBigMosaic::ClearBoard() {
    ClearChildren(cellsGroup_.Lock());
    if (const Ref<IWidget> close = closeButton_.Lock()) close->SetVisible(false);
    SetGameTipText("%mosaic_game_tip%");
    selectedCell_ = nullptr;
}

void TQuillmarchGameScreenGameBigMosaic::SetGameTipText(const std::string& text) {
    if (const Ref<IWidget> label = FindWidget("game_tip/text"))
        label->SetProperty("text", Variant(text));
}

void TQuillmarchGameScreenGameBigMosaic::SetMat() {
    if (const Ref<IWidget> mat = FindWidget("move_group/mosaic_mat")) {
        // The mat's picture is the board picture's name with "Mat" appended: "P" gives "PMat".
        mat->SetProperty("resourcename", Variant(resourceName_ + "Mat"));
    }
}

Ref<IWidget> TQuillmarchGameScreenGameBigMosaic::StartScenario(
    const std::string& factoryName, const Ref<IParamCollection>& params) {
    // Returns null when the scenario group, its child list or the factory is missing; callers
    // treat null as no scenario.
    const Ref<IWidget> group = scenarioGroup_.Lock();
    const Ref<IWidgetCollection> children = group ? group->GetChildren() : nullptr;
    if (!children) return nullptr;
    const Ref<IWidget> scenario = CreateWidgetFromFactory(factoryName, params);
    if (!scenario) return nullptr;
    children->AddWidget(scenario);
    return scenario;
}

void TQuillmarchGameScreenGameBigMosaic::BuildBoard(const std::string& mapPart) {
    // Old cells and scenarios go first, and the level flag resets before the new option is read.
    ClearBoard();
    ClearChildren(scenarioGroup_.Lock());
    levelEnded_ = false;
    mapPart_ = mapPart;
    LoadLevelParams();

    // One collection for every widget made below: later widgets see the
    // values set for earlier ones.
    const Ref<IParamCollection> params = NewParams();
    params->SetValue("width", Variant(std::to_string(cellWidth_)));
    params->SetValue("height", Variant(std::to_string(cellHeight_)));
    // The marker gets the cell size, so it covers exactly one cell.
    marker_ = CreateWidgetFromFactory("mosaic_cell_selected", params);
    SetMat();

    const Ref<IWidget> cells = cellsGroup_.Lock();
    const Ref<IWidgetCollection> cellList = cells ? cells->GetChildren() : nullptr;
    if (cells) cells->SetVisible(false);
    for (int32_t row = 0; row < rows_; ++row) {
        for (int32_t col = 0; col < cols_; ++col) {
            params->SetValue("row", Variant(std::to_string(row)));
            params->SetValue("col", Variant(std::to_string(col)));
            // For example, the cell at row 2, col 1 is anchored two cell heights down and one cell
            // width across.
            params->SetValue("anchor_top", Variant(std::to_string(row * cellHeight_)));
            params->SetValue("anchor_left", Variant(std::to_string(col * cellWidth_)));
            params->SetValue("resourcename", Variant(resourceName_));
            const Ref<IWidget> cell = CreateWidgetFromFactory("mosaic_cell", params);
            if (cell && cellList) cellList->AddWidget(cell);
        }
    }
    // The shuffle runs only after every cell exists, so any two cells can trade pieces.
    Shuffle();

    params->SetValue("LevelName", Variant(levelName_));
    const Ref<IWidget> opening = StartScenario("scenario_start_level", params);
    openingScenario_ = Weak<IWidget>(opening);
    // Without an opening scenario the board is playable at once; with one, clicks wait until it
    // reports.
    boardState_ = opening ? mbs_Opening : mbs_Playing;

    // "big_mosaic" is added only after the opening scenario was made, so only the scroll scenario
    // receives it.
    params->SetValue("big_mosaic", Variant("yes"));
    StartScenario("scenario_scroll", params);
}

void TQuillmarchGameScreenGameBigMosaic::Shuffle() {
    const Ref<IWidget> group = cellsGroup_.Lock();
    const Ref<IWidgetCollection> children = group ? group->GetChildren() : nullptr;
    if (!children) return;
    // The cells in their order; one without a piece cannot take part.
    std::vector<Ref<IWidget>> cells;
    for (int32_t i = 0; i < children->GetCount(); ++i) {
        const Ref<IWidget> cell = children->GetWidgetByIndex(i);
        // A cell also needs a child list, since the swap empties and refills it.
        if (PieceOf(cell) && cell->GetChildren()) cells.push_back(cell);
    }
    const int32_t n = int32_t(cells.size());
    // Fewer than two cells leave nothing to swap with.
    if (n < 2) return;
    for (int32_t i = 0; i < n; ++i) {
        const Ref<IWidget>& cell = cells[size_t(i)];
        const Ref<IWidget> piece = PieceOf(cell);
        // Only a cell whose piece is home is swapped, with a random other cell; the draw repeats
        // until it differs from i.
        if (!IsMosaicPieceHome(cell, piece)) continue;
        int32_t j = PlayRandom(n);
        while (j == i) j = PlayRandom(n);
        const Ref<IWidget>& other = cells[size_t(j)];
        const Ref<IWidget> otherPiece = PieceOf(other);
        cell->GetChildren()->Clear();
        other->GetChildren()->Clear();
        cell->GetChildren()->AddWidget(otherPiece);
        other->GetChildren()->AddWidget(piece);
        // Both cells and both pieces become state 0, so the swapped cells are free to click.
        for (const Ref<IWidget>& widget : {cell, piece, other, otherPiece}) {
            SetPropertyOf(widget, "state", Variant(0));
        }
    }
}

// ---------------------------------------------------------------------------
// Clicks

bool TQuillmarchGameScreenGameBigMosaic::MouseEvent(int32_t code, int32_t x, int32_t y,
                                                    int32_t buttons) {
    const Ref<IGameScreenSlave> self(this);
    const bool handled = TGameScreen::MouseEvent(code, x, y, buttons);
    // The board sees a click only when the base screen did not use it and the board is playing.
    // The base's answer is returned unchanged in every case.
    if (handled || boardState_ != mbs_Playing) return handled;
    // All three mouse buttons select and swap alike.
    if (code != kMouseLeftDown && code != kMouseMiddleDown && code != kMouseRightDown) {
        return handled;
    }
    const Ref<IWidget> cells = cellsGroup_.Lock();
    if (!cells) return handled;
    IWidgetOwner* owner = cells->GetOwner();
    // The point is converted through the cells' owner; without an owner it is used as given.
    const TPoint point = owner ? owner->ScreenToClient(x, y) : TPoint{x, y};
    // The group stops the mouse only for this test, so that it hit-tests its
    // cells.
    cells->SetMouseStop(true);
    const Ref<IWidget> hit = cells->WidgetAt(point.x, point.y);
    cells->SetMouseStop(false);
    // Only a cell counts: not the group itself in a gap, nor a cell's parts.
    if (hit && hit->GetOwner() == dynamic_cast<IWidgetOwner*>(cells.get())) {
        // Named before the click: an exchange moves the cell's picture.
        const std::string path = InputLogOn() ? WidgetPathBelow(GetWindowWidget(), hit) : std::string();
        // The path is logged only when the click had an effect.
        if (OnCellClick(hit) && InputLogOn()) InputLogNoteTaker(path);
    }
    return handled;
}

// Returns whether the click had an effect, for the input log. For example, a first click on a busy
// cell (state 2) selects nothing and returns false.
bool TQuillmarchGameScreenGameBigMosaic::OnCellClick(const Ref<IWidget>& cell) {
    const Ref<IWidget> selected = selectedCell_.Lock();
    if (!selected) {
        SelectCell(cell);
        PlaySound("sound_buttonclick");
        return selectedCell_.Get() == cell.get();
    }
    if (cell == selected) {
        DeselectCell();
        PlaySound("sound_buttonclick");
        return true;
    }
    if (!HasState(cell, 0)) return false;  // a tile still on its way
    PlaySound("sound_buttonclick");
    const Ref<IParamCollection> params = NewParams();
    params->SetValue("cell1", Variant(selected->GetName()));
    params->SetValue("cell2", Variant(cell->GetName()));
    // Deselecting first takes the marker out of the selected cell and brings back its shadow. This
    // happens before the exchange empties both cells' child lists.
    DeselectCell();
    StartScenario("mosaic_scenario_exchange_cells", params);
    return true;
}

void TQuillmarchGameScreenGameBigMosaic::SelectCell(const Ref<IWidget>& cell) {
    if (!cell) return;
    // A second click on the selected cell deselects it.
    if (cell == selectedCell_.Lock()) {
        DeselectCell();
        return;
    }
    // Only a free cell (state 0) can be selected.
    if (!HasState(cell, 0)) return;
    DeselectCell();
    selectedCell_ = Weak<IWidget>(cell);
    // The one marker widget moves from cell to cell as a child of the selected one, and the cell's
    // shadow is hidden under it.
    if (marker_) {
        if (const Ref<IWidgetCollection> children = cell->GetChildren()) {
            children->AddWidget(marker_);
        }
    }
    cell->SetProperty("picture/shadow/visible", Variant(false));
}

void TQuillmarchGameScreenGameBigMosaic::DeselectCell() {
    const Ref<IWidget> cell = selectedCell_.Lock();
    // The selection is cleared first, so a cell that is already gone still ends it.
    selectedCell_ = nullptr;
    if (!cell) return;
    if (const Ref<IWidgetCollection> children = cell->GetChildren()) {
        if (children->Exists(kMarkerName)) children->Delete(Variant(kMarkerName));
    }
    cell->SetProperty("picture/shadow/visible", Variant(true));
}

// ---------------------------------------------------------------------------
// The end of the level

void TQuillmarchGameScreenGameBigMosaic::Update(int32_t elapsedMs) {
    const Ref<IGameScreenSlave> self(this);
    TGameScreen::Update(elapsedMs);
    // Completion is checked every frame, after the base update.
    CheckCompleted();
}

void TQuillmarchGameScreenGameBigMosaic::CheckCompleted() {
    // Skipped once the level has ended or while the board state is mbs_None.
    if (levelEnded_ || boardState_ == mbs_None) return;
    if (const Ref<IWidget> group = cellsGroup_.Lock()) {
        if (const Ref<IWidgetCollection> children = group->GetChildren()) {
            for (int32_t i = 0; i < children->GetCount(); ++i) {
                // Any cell not at state 1 puts off the end. A missing group or child list lets the
                // level end.
                if (!HasState(children->GetWidgetByIndex(i), 1)) return;
            }
        }
    }
    EndLevel();
}

void TQuillmarchGameScreenGameBigMosaic::EndLevel() {
    // The guard makes the sound and tip change happen once per board; BuildBoard resets the flag.
    if (levelEnded_) return;
    levelEnded_ = true;
    PlaySound("sound_level_completed");
    if (const Ref<IWidget> close = closeButton_.Lock()) close->SetVisible(true);
    // Nothing is left to swap: the tip says how to go on.
    SetGameTipText("%mosaic_whole_tip%");
    if (const Ref<IWidget> timer = FindWidget("timer")) timer->SetPaused(true);
}

void TQuillmarchGameScreenGameBigMosaic::ClearGroups() {
    // In both groups, children are marked dead, removed as dead, and the list is then cleared. The
    // selection is dropped because its cell is gone.
    for (const Ref<IWidget>& group : {cellsGroup_.Lock(), scenarioGroup_.Lock()}) {
        const Ref<IWidgetCollection> children = group ? group->GetChildren() : nullptr;
        if (!children) continue;
        for (int32_t i = 0; i < children->GetCount(); ++i) {
            children->GetWidgetByIndex(i)->SetDead(true);
        }
        children->RemoveDead();
        children->Clear();
    }
    selectedCell_ = nullptr;
}

void TQuillmarchGameScreenGameBigMosaic::Open(const std::string& screenName,
                                              const Ref<IParamCollection>& params) {
    ShowGameScreen(screenName, params);
}

void TQuillmarchGameScreenGameBigMosaic::HandleEvent(const Ref<IWidget>& sender, int32_t code,
                                                     const Ref<IParamCollection>& params) {
    const Ref<IGameScreenSlave> self(this);
    TGameScreen::HandleEvent(sender, code, params);
    if (!sender) return;
    const std::string name = sender->GetName();
    // Skip, before completion, and close, after it, lead the same way: the end scenario, the
    // results, and level_completed = "yes".
    if ((name == "button_skip" || name == "button_close") && code == kEventButtonClick) {
        if (const Ref<IWidget> close = closeButton_.Lock()) close->SetVisible(false);
        StartScenario("scenario_end_level", nullptr);
    }
    if (name == "button_menu" && code == kEventButtonClick) Open("GS_MiniMenuBrief");
    // Any event from the scroll scenario makes the board playable and opens the help.
    if (name == "scenario_scroll") {
        boardState_ = mbs_Playing;
        Open("GS_HelpMosaic");
    }
    // The scroll scenario reports only when it found the map's snapshot; the
    // opening scenario always reports, so the board never stays shut.
    if (code == kMosaicScenarioFinished && sender.get() == openingScenario_.Get() &&
        boardState_ == mbs_Opening) {
        boardState_ = mbs_Playing;
    }
    // The end scenario's event opens the results screen with the location's tips.
    if (name == "scenario_end_level") {
        const Ref<IParamCollection> tips = NewParams();
        tips->SetValue("level_tips", Variant(levelTips_));
        Open("GS_StatBigMosaic", tips);
    }
}

void TQuillmarchGameScreenGameBigMosaic::ChildScreenClosed(const std::string& screenName,
                                                           const Ref<IParamCollection>& results) {
    const Ref<IGameScreenSlave> self(this);
    TGameScreen::ChildScreenClosed(screenName, results);
    // The screen closes only for the not-shown screen it asked for in Show.
    if (screenName == kScreenNotShownName && notShown_) {
        CloseGameScreen(nullptr);
    } else if (screenName == "GS_StatBigMosaic") {
        ClearGroups();
        const Ref<IParamCollection> result = NewParams();
        result->SetValue("active_map_part", Variant(mapPart_));
        result->SetValue("level_completed", Variant("yes"));
        CloseGameScreen(result);
    } else if (screenName == "GS_MiniMenuBrief" && results && results->GetCount() > 0) {
        const Ref<IParam> first = results->GetParam(Variant(0));
        const std::string button = first ? TextOrEmpty(first->GetValue()) : std::string();
        if (button == "button_options") {
            Open("GS_Options");
        } else if (button == "button_rules") {
            Open("GS_HelpMosaic");
        }
    }
}

void TQuillmarchGameScreenGameBigMosaic::SetActive(bool active) {
    TGameScreen::SetActive(active);
    // Being made inactive while shown opens the brief menu.
    if (GetShown() && !active) Open("GS_MiniMenuBrief");
}

// Registers the screen together with the stat screen, scenario and exchange classes that it
// creates by name.
void RegisterMosaicClasses() {
    RegisterObjectClass(ClassOf<TQuillmarchGameScreenGameBigMosaic>(),
                        "QuillmarchGameScreenGameBigMosaic");
    RegisterMosaicStatScreenClasses();
    RegisterMosaicScenarioClasses();
    RegisterMosaicExchangeClasses();
}
