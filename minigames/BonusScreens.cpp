/*
 * The bonus level selection screen and the bonus game screen it opens. The selection screen fills
 * a catalogue of level definitions from its storage and publishes it as the owner option
 * "level_bonus_def_refs". It enables the level buttons the current profile marks "completed" and
 * opens "GS_GameBonus" with the pressed level's properties. The game screen reads those
 * parameters, loads the level's background into kResourceGroup, resets the layout and sends the
 * start command to "control_game_nonogram". The control's won or failed event leads to the results
 * screen, and its closing closes the game screen with the points, which the selection screen
 * enters into the level's high-score table.
 */
#include "minigames/BonusScreens.h"

#include <algorithm>
#include <cmath>

#include "core/base/AsciiText.h"
#include "core/base/Log.h"
#include "core/base/ParamStringUtils.h"
#include "core/persist/Params.h"
#include "core/storage/XMLStorage.h"
#include "game/HighScores.h"
#include "minigames/BonusControl.h"
#include "nonogram/GameScreenNonogram.h"  // the queries and menu it shares with the levels
#include "widgets/GroupStorage.h"
#include "widgets/WidgetFactories.h"

namespace {

// Yields an unassigned value when there are no parameters or the name is absent, so
// WholeOrFallback and TextOrEmpty see nothing.
Variant ScreenParam(const Ref<IParamCollection>& params, const char* name) {
    return params ? params->GetValue(name, Variant()) : Variant();
}

// A whole number from a number or a text of digits; fallback otherwise.
int32_t WholeOrFallback(const Variant& value, int32_t fallback) {
    // Unassigned values take the fallback; so does a text TryTextToInt64 refuses, because a text
    // is read only as a whole number.
    if (value.IsUnassigned()) return fallback;
    int64_t number = 0;
    if (value.IsString()) {
        if (!TryTextToInt64(value.ToString(), number)) return fallback;
    } else {
        // Other values are read through their text as a float and truncated toward zero, so 3.9
        // gives 3.
        double d = 0;
        if (!TryTextToFloat(value.ToString(), d) || !std::isfinite(d)) return fallback;
        // Clamping to ±3e9 first keeps the float-to-int64 cast in range; the int32 clamp then
        // turns, say, 5e9 into 2147483647.
        number = static_cast<int64_t>(std::clamp(d, -3e9, 3e9));
    }
    return static_cast<int32_t>(std::clamp<int64_t>(number, INT32_MIN, INT32_MAX));
}

// Leaving gives up the whole round, all its pictures and its points; at its
// end quitting still loses its total, which enters the high scores only when
// the results close.
constexpr TLeavingTexts kBonusLeavingTexts = {"%title_leave_bonus%", "%query_leave_bonus%",
                                              "%quit_bonus_question%",
                                              "%quit_bonus_over_question%"};

// Used for widget properties such as "start_x": any value whose text reads as a finite float,
// otherwise the fallback.
double NumberOr(const Variant& value, double fallback) {
    double d = 0;
    if (value.IsUnassigned() || !TryTextToFloat(value.ToString(), d) || !std::isfinite(d))
        return fallback;
    return d;
}

}  // namespace

// --- The bonus game screen

std::string TQuillmarchGameScreenGameBonus::BackgroundResourceList(const std::string& name,
                                                                   const std::string& value) {
    // The value is either a plain file name or name=value pairs separated by backslashes; a plain
    // name is kept as the file.
    std::string file = value;
    std::string format;
    bool paired = false;
    if (value.find('=') != std::string::npos) {
        TTwoArrayOfString pairs;
        if (SplitParams(value, pairs, '\\', '=') > 0) {
            paired = true;
            // Once any pair is read, the file starts empty, so a pair list without "file" yields
            // an empty file attribute.
            file.clear();
            // A later pair of the same name wins.
            for (const auto& pair : pairs) {
                if (EqualIgnoringAsciiCase(pair[0], "file")) file = pair[1];
                if (EqualIgnoringAsciiCase(pair[0], "format")) format = pair[1];
            }
        }
    }
    // For a plain name the format comes from its ending alone, and the search is case-sensitive.
    // "a.png" gives png. "a.png.png" gives jpeg, because find stops at index 1, not 5. "a.PNG"
    // also gives jpeg.
    if (!paired) {
        // "png" only for a name that ends in ".png" and holds it nowhere
        // earlier.
        const size_t png = value.find(".png");
        format = png != std::string::npos && value.size() >= 4 && png == value.size() - 4 ? "png"
                                                                                          : "jpeg";
    }
    // All three values are XML-escaped, so quotes or ampersands in a name or file cannot break the
    // list LoadStorageFromXML parses.
    return "<resources><content><resource name=\"" + EscapeXmlText(name) +
           "\" type=\"ImageResource\" format=\"" + EscapeXmlText(format) + "\" file=\"" +
           EscapeXmlText(file) + "\" /></content></resources>";
}

// Board and tools are found once on attach and held weakly, so a widget that goes away makes the
// sends below do nothing.
void TQuillmarchGameScreenGameBonus::AttachOwner(IGameScreenOwner* owner) {
    TGameScreen::AttachOwner(owner);
    gameControl_ = Weak<IWidget>(FindWidget("control_game_nonogram"));
    toolsControl_ = Weak<IWidget>(FindWidget("control_tools"));
}

void TQuillmarchGameScreenGameBonus::DetachOwner() {
    gameControl_ = nullptr;
    toolsControl_ = nullptr;
    TGameScreen::DetachOwner();
}

// Every show reads the level's parameters anew; missing or unreadable numbers become 0. They are
// kept for RestartParams.
void TQuillmarchGameScreenGameBonus::BeforeShow(const Ref<IParamCollection>& params) {
    TGameScreen::BeforeShow(params);
    levelName_ = TextOrEmpty(ScreenParam(params, "LevelName"));
    rounds_ = WholeOrFallback(ScreenParam(params, "rounds"), 0);
    hints_ = WholeOrFallback(ScreenParam(params, "hints"), 0);
    errorsAllowed_ = WholeOrFallback(ScreenParam(params, "error_pos"), 0);
    bgImage_ = TextOrEmpty(ScreenParam(params, "bg_image"));
    totalLevelTime_ = WholeOrFallback(ScreenParam(params, "total_leveltime"), 0);
    LoadBonusResources(levelName_, bgImage_);
    ResetBonusLayout(params);
}

void TQuillmarchGameScreenGameBonus::LoadBonusResources(const std::string& levelName,
                                                        const std::string& imageName) {
    IGameScreenOwner* owner = GetOwner();
    const Ref<IEngine> engine = GetEngine();
    if (!owner || !engine) return;
    // The same level keeps its background, unless it went away meanwhile: a
    // background another screen had loaded under the same name was never
    // ours, and leaves with that screen's group.
    if (levelName == loadedLevel_ && (imageName.empty() || engine->GetResource(imageName))) return;
    const Ref<IGroupsStorage> store =
        Query<IGroupsStorage>(owner->GetOption("magic_items").ToInterface());
    // A different level, or a vanished background, drops the whole group, so only one level's
    // background is held at a time.
    engine->RemoveResources(kResourceGroup);
    // Recorded before anything loads, so a level whose background cannot be found still counts as
    // loaded for the early return above.
    loadedLevel_ = levelName;
    const Ref<IItemCollection> resources =
        store ? store->GetItem(levelName, "components", "resources") : nullptr;
    // No store, no resources for the level, or no image name: the level shows without a
    // background, the old one already removed.
    if (!resources || imageName.empty()) return;
    if (const Ref<IParam> entry = resources->GetParam(Variant(imageName)))
        LoadBonusImageResource(entry);
}

void TQuillmarchGameScreenGameBonus::LoadBonusImageResource(const Ref<IParam>& entry) {
    const Ref<IEngine> engine = GetEngine();
    if (!engine) return;
    // The entry's name becomes the resource name and its value describes the file and format.
    const std::string list = BackgroundResourceList(entry->GetName(), TextOrEmpty(entry->GetValue()));
    try {
        // A background that fails to load is only logged; the screen goes on without it.
        engine->LoadResources(LoadStorageFromXML(list), kResourceGroup, kLoadResourcesAtOnce);
    } catch (const std::exception& e) {
        Log("BONUS", "the background \"" + entry->GetName() + "\" does not load: " + e.what());
    }
}

void TQuillmarchGameScreenGameBonus::ResetBonusLayout(const Ref<IParamCollection>& params) {
    // Runs the action on the widget at the path; a missing widget is skipped silently.
    const auto each = [&](const char* path, auto&& action) {
        if (const Ref<IWidget> widget = FindWidget(path)) action(widget);
    };
    each("bg_group", [&](const Ref<IWidget>& w) {
        // The background group gets the image name, an empty text when the parameter is absent.
        w->SetProperty("bg_image", Variant(TextOrEmpty(ScreenParam(params, "bg_image"))));
    });
    each("bg_group/blackout", [](const Ref<IWidget>& w) { w->SetTransparentLevel(0); });
    for (const char* path :
         {"control_game_nonogram/grid/cells", "control_game_nonogram/grid/digits"}) {
        // Cells and digits stay hidden until the control lays out a round.
        each(path, [](const Ref<IWidget>& w) { w->SetVisible(false); });
    }
    each("control_game_nonogram/points", [](const Ref<IWidget>& w) { w->SetTop(-33); });
    for (const char* path :
         {"control_game_nonogram/errors", "hint_buttons", "control_game_nonogram/timer"}) {
        // Errors, hint buttons and timer are parked at x 1024; the tool images below return to
        // their "start_x", or 0 without one.
        each(path, [](const Ref<IWidget>& w) { w->SetLeft(1024); });
    }
    each("control_game_nonogram/timer/expert", [](const Ref<IWidget>& w) { w->SetVisible(false); });
    for (const char* path :
         {"control_game_nonogram/image_select", "control_game_nonogram/image_hammer"}) {
        each(path,
             [](const Ref<IWidget>& w) { w->SetLeft(NumberOr(w->GetProperty("start_x"), 0)); });
    }
    for (const char* path : {"control_game_nonogram/button_menu", "control_tools/frame",
                             "control_game_nonogram/nonogram_panel"}) {
        each(path, [](const Ref<IWidget>& w) { w->SetLeft(1024); });
    }
}

std::string TQuillmarchGameScreenGameBonus::ProfileValue(const std::string& name,
                                                         const std::string& fallback) {
    // Each missing link (owner, profiles, current profile, its parameters) yields the fallback, as
    // does a profile without the value.
    IGameScreenOwner* owner = GetOwner();
    const Ref<IUserProfileCollection> profiles = owner ? owner->GetUserProfiles() : nullptr;
    const Ref<IUserProfile> profile = profiles ? profiles->GetCurrent() : nullptr;
    const Ref<IParamCollection> values = profile ? profile->GetParams() : nullptr;
    return values ? TextOrEmpty(values->GetValue(name, Variant(fallback))) : fallback;
}

void TQuillmarchGameScreenGameBonus::SendToControl(int32_t command,
                                                   const Ref<IParamCollection>& params) {
    // Silently does nothing once the board widget is gone.
    if (const Ref<IWidget> control = gameControl_.Lock()) control->ExecuteCommand(command, params);
}

void TQuillmarchGameScreenGameBonus::SendToTools(int32_t command, const char* name,
                                                 const char* value) {
    const Ref<IWidget> tools = toolsControl_.Lock();
    if (!tools) return;
    // The tools receive a collection holding just the one named value.
    const Ref<IParamCollection> params = NewParams();
    params->SetValue(name, Variant(value));
    tools->ExecuteCommand(command, params);
}

void TQuillmarchGameScreenGameBonus::Show(const Ref<IParamCollection>& params) {
    // Holds a reference to this screen for the length of the call.
    const Ref<IInterface> self(static_cast<IGameScreenSlave*>(this));
    TGameScreen::Show(params);
    if (toolsControl_.Lock()) {
        // Tools go active when the profile's "UseRightButtonAsHammer" is "no" or missing, and
        // nonactive for any other value.
        SendToTools(13, "tools_state",
                    ProfileValue("UseRightButtonAsHammer", "no") == "no" ? "active" : "nonactive");
    }
    if (const Ref<IWidget> frame = FindWidget("control_tools/frame")) frame->SetLeft(1024);
    // A board or tools without their pictures cannot be played: the round
    // is not started on them.
    notShown_ = false;
    if (const std::string lost =
            LostBoardPicture(gameControl_.Lock(), toolsControl_.Lock(), GetEngine());
        !lost.empty()) {
        Log("BONUS", "the bonus screen has no picture \"" + lost + "\": the round is not started");
        notShown_ = true;
        TellGameScreenNotShown(*this);
        return;
    }
    // The control is started with the screen's own show parameters, which carry LevelName, rounds,
    // error_pos, total_leveltime and hints.
    SendToControl(kBonusCommandStart, params);
}

void TQuillmarchGameScreenGameBonus::ShowMenu() {
    // The menu is shared with the levels: its leaving button is named after
    // where it leads from here, the bonus selection.
    SetScreenWidgetText(GetGameScreenOwner(), "GS_MiniMenu", "buttons/button_main_menu/caption",
                        "%button_back_to_bonus_rounds%");
    ShowGameScreen("GS_MiniMenu", nullptr);
}

void TQuillmarchGameScreenGameBonus::Activate() {
    TGameScreen::Activate();
    // No quit question while the board is active.
    SetQuitQuestion(*this, nullptr, false);
}

void TQuillmarchGameScreenGameBonus::Deactivate() {
    TGameScreen::Deactivate();
    // Null when the board widget is gone or of another type; then the leaving texts are set
    // without the over flag.
    const auto* board = dynamic_cast<const TQuillmarchControlGameBonus*>(gameControl_.Get());
    SetQuitQuestion(*this, &kBonusLeavingTexts, board && board->IsOver());
}

void TQuillmarchGameScreenGameBonus::SetActive(bool active) {
    TGameScreen::SetActive(active);
    // Losing activity while still shown opens the mini menu.
    if (!active && GetShown()) ShowMenu();
}

// Rebuilt from the values BeforeShow stored, already whole numbers, so a restart plays the same
// level settings.
Ref<IParamCollection> TQuillmarchGameScreenGameBonus::RestartParams() const {
    const Ref<IParamCollection> params = NewParams();
    params->SetValue("LevelName", Variant(levelName_));
    params->SetValue("rounds", Variant(rounds_));
    params->SetValue("hints", Variant(hints_));
    params->SetValue("error_pos", Variant(errorsAllowed_));
    params->SetValue("bg_image", Variant(bgImage_));
    params->SetValue("total_leveltime", Variant(totalLevelTime_));
    return params;
}

bool TQuillmarchGameScreenGameBonus::RefusedByControl() const {
    const auto* control = dynamic_cast<const TQuillmarchControlGameBonus*>(gameControl_.Get());
    // False when the board is gone or not this control.
    return control && control->IsRefused();
}

void TQuillmarchGameScreenGameBonus::GiveUp(Ref<IParamCollection> results) {
    // The board is cleared before closing, so nothing of the round runs on afterwards.
    SendToControl(kBonusCommandClear, nullptr);
    if (!results) results = NewParams();
    // Always marked not completed. No "level_total_points" is set here, so the selection screen
    // enters 0 unless the results already carried points.
    results->SetValue("level_completed", Variant("no"));
    CloseGameScreen(results);
}

void TQuillmarchGameScreenGameBonus::HandleEvent(const Ref<IWidget>& sender, int32_t code,
                                                 const Ref<IParamCollection>& params) {
    TGameScreen::HandleEvent(sender, code, params);
    if (!sender) return;
    const Ref<IInterface> self(static_cast<IGameScreenSlave*>(this));
    const std::string name = sender->GetName();
    if (name == "image_select") {
        SendToTools(14, "active_tool", "arrow");
    } else if (name == "image_hammer") {
        SendToTools(14, "active_tool", "hammer");
    } else if (name == "button_menu") {
        ShowMenu();
    } else if (name.find("hint_") != std::string::npos) {
        if (code != 1) return;
        const Ref<IParamCollection> hint = NewParams();
        hint->SetValue("name", Variant(name));
        SendToControl(kBonusCommandArmHint, hint);
    } else if (name == "control_game_nonogram" && code == kEventBonusFailed &&
               RefusedByControl()) {
        // Not lost but never played: the player is told, and the round is
        // given up when the notice closes.
        TellLevelNotLoaded(*this);
    } else if (name == "control_game_nonogram" &&
               (code == kEventBonusWon || code == kEventBonusFailed)) {
        // Kept for the closing of the results screen, which passes them on.
        levelCompleted_ = code == kEventBonusWon ? "yes" : "no";
        levelTotalPoints_ = WholeOrFallback(ScreenParam(params, "level_total_points"), 0);
        ShowGameScreen("GS_StatNonogramBonus", params);
    }
}

void TQuillmarchGameScreenGameBonus::ChildScreenClosed(const std::string& screenName,
                                                       const Ref<IParamCollection>& results) {
    TGameScreen::ChildScreenClosed(screenName, results);
    const Ref<IInterface> self(static_cast<IGameScreenSlave*>(this));
    const auto button = [&](const char* key) { return TextOrEmpty(ScreenParam(results, key)); };
    if (screenName == "GS_StatNonogramBonus") {
        // The results closed: the board is cleared and the screen closes with completion, points
        // and level name for the selection screen's high score.
        SendToControl(kBonusCommandClear, nullptr);
        const Ref<IParamCollection> out = NewParams();
        out->SetValue("level_completed", Variant(levelCompleted_));
        out->SetValue("level_total_points", Variant(levelTotalPoints_));
        out->SetValue("LevelName", Variant(levelName_));
        CloseGameScreen(out);
    } else if (screenName == "GS_FailedNonogram") {
        // A restart needs an explicit "yes"; any other close of the failure screen gives up the
        // level.
        if (results && TextOrEmpty(results->GetValue("restart_level", Variant("no"))) == "yes") {
            SendToControl(kBonusCommandRestart, RestartParams());
        } else {
            GiveUp(nullptr);
        }
    } else if (screenName == "GS_MiniMenu") {
        if (!results || results->GetCount() < 1) return;
        // The menu's first result holds the name of the pressed button.
        const Ref<IParam> first = results->GetParam(Variant(0));
        const std::string pressed = first ? TextOrEmpty(first->GetValue()) : std::string();
        if (pressed == "button_main_menu") {
            // When ShowLeaveQuery returns false the round is given up at once with the menu's
            // results; otherwise a yes from GS_QueryMainMenu gives it up below.
            if (!ShowLeaveQuery(*this, kBonusLeavingTexts)) GiveUp(results);
        } else if (pressed == "button_options") {
            ShowGameScreen("GS_Options", nullptr);
        } else if (pressed == "button_rules") {
            // The rules screen receives the menu's results with "tutorial_part" set to "all".
            results->SetValue("tutorial_part", Variant("all"));
            ShowGameScreen("GS_HelpBonus", results);
        } else if (pressed == "button_restart") {
            // Restarts at once when the query screen does not show, and only while the board
            // exists.
            if (gameControl_.Lock() && !ShowGameScreen("GS_QueryRestart", nullptr))
                SendToControl(kBonusCommandRestart, RestartParams());
        } else if (pressed == "button_exit") {
            ShowGameScreen("GS_Quit", nullptr);
        }
    } else if (screenName == kLevelNotLoadedScreen ||
               (screenName == kScreenNotShownName && notShown_)) {
        // The not-shown notice gives up the level only when this show raised it.
        GiveUp(nullptr);
    } else if (screenName == "GS_QueryRestart") {
        if (button("Button") == "button_yes") SendToControl(kBonusCommandRestart, RestartParams());
    } else if (screenName == "GS_QueryMainMenu") {
        if (button("Button") == "button_yes") GiveUp(results);
    } else if (screenName == "GS_Options") {
        const Ref<IWidget> tools = toolsControl_.Lock();
        if (!tools) return;
        // After the options the tools state is brought back in line with the profile, sending a
        // command only when the two disagree.
        const std::string hammer = ProfileValue("UseRightButtonAsHammer", "no");
        const std::string state = TextOrEmpty(tools->GetProperty("tools_state"));
        if (hammer == "no" && state == "nonactive") SendToTools(13, "tools_state", "active");
        if (hammer == "yes" && state == "active") SendToTools(13, "tools_state", "nonactive");
    }
}

// --- The bonus level selection

void TQuillmarchGameScreenMainBonus::Create() {
    TGameScreen::Create();
    // Created empty here; LoadFrom fills it from the "levels" child of the screen's storage.
    catalogue_ = Query<IQuillmarchLevelDefRefCollection>(
        CreateAbstractObject(ClassOf<TQuillmarchLevelDefRefCollection>()));
}

void TQuillmarchGameScreenMainBonus::LoadFrom(const Ref<IHierStorage>& storage) {
    TGameScreen::LoadFrom(storage);
    if (catalogue_) LoadChildObject(catalogue_, storage, "levels", 0);
}

void TQuillmarchGameScreenMainBonus::AttachOwner(IGameScreenOwner* owner) {
    TGameScreen::AttachOwner(owner);
    levelButtons_ = Weak<IWidget>(FindWidget("level_buttons"));
    // The option holds its own reference: the catalogue outlives this screen's.
    if (owner) owner->SetOptionValue("level_bonus_def_refs", Variant(Ref<IInterface>(catalogue_)));
}

void TQuillmarchGameScreenMainBonus::DetachOwner() {
    catalogue_ = nullptr;
    levelButtons_ = nullptr;
    TGameScreen::DetachOwner();
}

void TQuillmarchGameScreenMainBonus::BeforeShow(const Ref<IParamCollection>& params) {
    TGameScreen::BeforeShow(params);
    RefreshLevelButtons();
}

// Each child of "level_buttons" is enabled only when the profile's "location_state_<name>" is
// "completed"; without a profile every level is disabled.
void TQuillmarchGameScreenMainBonus::RefreshLevelButtons() {
    IGameScreenOwner* owner = GetOwner();
    const Ref<IUserProfileCollection> profiles = owner ? owner->GetUserProfiles() : nullptr;
    const Ref<IUserProfile> profile = profiles ? profiles->GetCurrent() : nullptr;
    const Ref<IParamCollection> values = profile ? profile->GetParams() : nullptr;
    const Ref<IWidget> buttons = levelButtons_.Lock();
    const Ref<IWidgetCollection> children = buttons ? buttons->GetChildren() : nullptr;
    if (!children) return;
    for (int32_t i = 0; i < children->GetCount(); ++i) {
        const Ref<IWidget> level = children->GetWidgetByIndex(i);
        if (!level) continue;
        const std::string state =
            values ? TextOrEmpty(values->GetValue("location_state_" + level->GetName(), Variant(""))) : "";
        const bool enabled = state == "completed";
        // An enabled level gets level_disabled 0 and level_enabled -1; a disabled level gets the
        // reverse.
        level->SetProperty("level_disabled", Variant(enabled ? 0 : -1));
        level->SetProperty("level_enabled", Variant(enabled ? -1 : 0));
        ShowLevelRecords(level);
    }
}

void TQuillmarchGameScreenMainBonus::ShowLevelRecords(const Ref<IWidget>& level) {
    IGameScreenOwner* owner = GetOwner();
    const Ref<IHighScores> scores = owner ? owner->GetHighScores() : nullptr;
    const Ref<IWidget> grid = level->FindWidget("enabled_image/highscores_grid");
    if (!scores || !grid) return;
    const Ref<IRecordTableCollection> tables = scores->GetTables();
    const Ref<IRecordTable> table = tables ? tables->GetItem(Variant(level->GetName())) : nullptr;
    // The level's record table by its name, or an unassigned value that clears the grid's table
    // when there is none.
    grid->SetProperty("recordtable", table ? Variant(Ref<IInterface>(table)) : Variant());
}

void TQuillmarchGameScreenMainBonus::HandleEvent(const Ref<IWidget>& sender, int32_t code,
                                                 const Ref<IParamCollection>& params) {
    TGameScreen::HandleEvent(sender, code, params);
    // Only widgets named "button" start a level.
    if (!sender || sender->GetName() != "button") return;
    // The button lies in a frame directly inside its level widget.
    IWidget* frame = dynamic_cast<IWidget*>(sender->GetOwner());
    if (!frame) return;
    const auto* level = dynamic_cast<INamedObject*>(frame->GetOwner());
    if (!level) return;
    const Ref<IInterface> self(static_cast<IGameScreenSlave*>(this));
    StartBonusLevel(const_cast<INamedObject*>(level)->GetName());
}

// An empty name, or one with no widget under "level_buttons", starts nothing.
void TQuillmarchGameScreenMainBonus::StartBonusLevel(const std::string& levelName) {
    if (levelName.empty()) return;
    const Ref<IWidget> buttons = levelButtons_.Lock();
    const Ref<IWidget> level = buttons ? buttons->FindWidget(levelName) : nullptr;
    if (!level) return;
    const Ref<IParamCollection> params = NewParams();
    // Property values pass through unconverted; the level's "errors" becomes "error_pos" and the
    // game screen reads them as whole numbers.
    params->SetValue("bg_image", level->GetProperty("bg_image"));
    params->SetValue("LevelName", Variant(levelName));
    params->SetValue("rounds", level->GetProperty("rounds"));
    params->SetValue("hints", level->GetProperty("hints"));
    params->SetValue("error_pos", level->GetProperty("errors"));
    params->SetValue("total_leveltime", level->GetProperty("total_leveltime"));
    ShowGameScreen("GS_GameBonus", params);
}

void TQuillmarchGameScreenMainBonus::ChildScreenClosed(const std::string& screenName,
                                                       const Ref<IParamCollection>& results) {
    TGameScreen::ChildScreenClosed(screenName, results);
    // Every close of the game screen tries a high score, given-up levels included, which then
    // score 0.
    if (screenName == "GS_GameBonus") EnterHighScore(results);
}

void TQuillmarchGameScreenMainBonus::EnterHighScore(const Ref<IParamCollection>& results) {
    IGameScreenOwner* owner = GetOwner();
    const Ref<IHighScores> scores = owner ? owner->GetHighScores() : nullptr;
    if (!scores) return;
    // Cleared before the check, so an earlier entry's last-added mark goes even when this score
    // does not qualify.
    scores->ResetLastAdded();
    const int32_t score = WholeOrFallback(ScreenParam(results, "level_total_points"), 0);
    // The level name names the table; it is empty when the results lack it.
    const std::string table = TextOrEmpty(ScreenParam(results, "LevelName"));
    if (!scores->IsHighScore(score, table)) return;
    const Ref<IUserProfileCollection> profiles = owner->GetUserProfiles();
    const Ref<IUserProfile> profile = profiles ? profiles->GetCurrent() : nullptr;
    const Ref<IParamCollection> row = NewParams();
    // Without a current profile the row's player is an empty name.
    row->SetValue("Player", Variant(profile ? profile->GetName() : std::string()));
    row->SetValue("Score", Variant(score));
    scores->AddScore(row, table);
    // Saved only while an engine is available; otherwise the entry stays unsaved.
    if (const Ref<IEngine> engine = GetEngine()) scores->Save(engine);
}

void RegisterBonusScreenClasses() {
    // Both screens are registered under these class names.
    RegisterObjectClass(ClassOf<TQuillmarchGameScreenGameBonus>(), "QuillmarchGameScreenGameBonus");
    RegisterObjectClass(ClassOf<TQuillmarchGameScreenMainBonus>(), "QuillmarchGameScreenMainBonus");
}
