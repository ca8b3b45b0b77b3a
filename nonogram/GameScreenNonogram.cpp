/*
 * Runs the screen that plays one nonogram level and passes the player's choices between the board,
 * the tool switch and the shared menu, query and result screens. Show resets the widgets and
 * checks that the board and tools have their pictures, then sends the board command 5. If the
 * board refuses the level, a notice is shown. HandleEvent forwards tool, hint and close presses as
 * commands and opens the stat or failed screen on the board's end events. ChildScreenClosed turns
 * each child screen's answer into a restart (clear, then restart), a leave with "level_completed",
 * or nothing. The leaving_ flag keeps SetActive from opening the menu while the screen closes.
 */
#include "nonogram/GameScreenNonogram.h"

#include "core/base/AsciiText.h"
#include "core/base/Log.h"
#include "core/lang/MultiLanguages.h"
#include "core/persist/Params.h"
#include "nonogram/ControlGameNonogram.h"
#include "nonogram/LevelDefs.h"
#include "widgets/ImageWidgets.h"

namespace {

// Gives the named parameter as text, or the fallback when the collection is null; the fallback is
// also the default passed to GetValue for a missing name.
std::string Value(const Ref<IParamCollection>& params, const char* name, const char* fallback) {
    return params ? TextOrEmpty(params->GetValue(name, Variant(fallback))) : std::string(fallback);
}

// The button a menu or query closed with: its "Button", else the value of
// its first parameter; empty without results.
std::string ButtonOf(const Ref<IParamCollection>& results) {
    if (!results) return std::string();
    const Variant button = results->GetValue("Button", Variant());
    if (!button.IsUnassigned()) return TextOrEmpty(button);
    const Ref<IParam> first = results->GetCount() > 0 ? results->GetParam(Variant(0)) : nullptr;
    return first ? TextOrEmpty(first->GetValue()) : std::string();
}

// The panel widgets the start scenario slides in from the right.
constexpr const char* kPanelWidgets[] = {
    "control_game_nonogram/errors", "hint_buttons",
    "control_game_nonogram/timer",  "control_game_nonogram/button_menu",
    "control_tools/frame",          "control_game_nonogram/nonogram_panel",
};
// The left coordinate PrepareScreen gives each panel widget before the start scenario moves them.
constexpr double kOffScreenLeft = 1024.0;

// The caption path in "GS_MiniMenu" that ShowWithWayBack renames before the menu opens.
constexpr const char* kMenuLeaveCaption = "buttons/button_main_menu/caption";

// In field order: the leave query's title and question, then the quit question while playing and
// once the picture is solved.
constexpr TLeavingTexts kLevelLeavingTexts = {"%title_leave_level%", "%query_main_menu%",
                                              "%quit_level_question%",
                                              "%quit_level_solved_question%"};

}  // namespace

// Board and tools are looked up once and held weakly. Every later use locks them and skips its
// work when they are gone.
void TQuillmarchGameScreenGameNonogram::AttachOwner(IGameScreenOwner* owner) {
    TGameScreen::AttachOwner(owner);
    board_ = Weak<IWidget>(FindWidget("control_game_nonogram"));
    tools_ = Weak<IWidget>(FindWidget("control_tools"));
}

void TQuillmarchGameScreenGameNonogram::DetachOwner() {
    board_ = nullptr;
    tools_ = nullptr;
    TGameScreen::DetachOwner();
}

// Gives null at the first missing link (owner, profile collection, current profile).
Ref<IParamCollection> TQuillmarchGameScreenGameNonogram::ProfileParams() {
    const Ref<IGameScreenOwner> game = GetGameScreenOwner();
    const Ref<IUserProfileCollection> profiles = game ? game->GetUserProfiles() : nullptr;
    const Ref<IUserProfile> profile = profiles ? profiles->GetCurrent() : nullptr;
    return profile ? profile->GetParams() : nullptr;
}

// Does nothing once the board widget is gone.
void TQuillmarchGameScreenGameNonogram::BoardCommand(int32_t command,
                                                     const Ref<IParamCollection>& params) {
    if (const Ref<IWidget> board = board_.Lock()) board->ExecuteCommand(command, params);
}

// Command 13 of the tools takes the wanted state in "tools_state".
void TQuillmarchGameScreenGameNonogram::ApplyToolsState(const std::string& state) {
    const Ref<IWidget> tools = tools_.Lock();
    if (!tools) return;
    const Ref<IParamCollection> params = NewParams();
    params->SetValue("tools_state", Variant(state));
    tools->ExecuteCommand(13, params);
}

void TQuillmarchGameScreenGameNonogram::Show(const Ref<IParamCollection>& params) {
    // Keeps the screen referenced for the whole call, since the notices below may close it.
    const Ref<IGameScreenSlave> self(this);
    leaving_ = false;
    TGameScreen::Show(params);
    if (tools_.Lock()) {
        // Any value other than "no" means the right button is the hammer, and then the tool switch
        // is made nonactive. Without a profile the value is "no".
        const bool rightHammer = Value(ProfileParams(), "UseRightButtonAsHammer", "no") != "no";
        ApplyToolsState(rightHammer ? "nonactive" : "active");
    }
    // The widgets are reset before the picture check, so even a screen that is not played is left
    // in its start layout.
    PrepareScreen(params);
    // A board or tools without their pictures cannot be played: the level
    // is not started on them.
    notShown_ = false;
    if (const std::string lost = LostBoardPicture(board_.Lock(), tools_.Lock(), GetEngine());
        !lost.empty()) {
        Log("NONOGRAM", "the level screen has no picture \"" + lost +
                            "\": the level is not started");
        notShown_ = true;
        TellGameScreenNotShown(*this);
        return;
    }
    // Command 5 receives Show's params, so the board reads "level_ref" and "active_map_part" from
    // them.
    BoardCommand(kCommandStartLevel, params);
    // The cast is null when the board is missing or of another class; then no refusal is checked.
    const auto* board = dynamic_cast<const TQuillmarchControlGameNonogram*>(board_.Get());
    if (board && board->IsRefused()) TellLevelNotLoaded(*this);
}

namespace {

// The notice shown over a game screen that cannot be played; without it the
// player is at least not left on an empty board.
bool TellOrGiveUp(TGameScreen& screen, const char* notice, const char* logged) {
    // When the owner shows the damage notice, the screen stays open and its answer comes back
    // through ChildScreenClosed. Otherwise the screen closes at once with "level_completed" set to
    // "no", and false is returned.
    const Ref<IGameScreenOwner> game = screen.GetGameScreenOwner();
    if (game && TellDamage(*game, notice, logged)) return true;
    const Ref<IParamCollection> results = NewParams();
    results->SetValue("level_completed", Variant("no"));
    screen.CloseGameScreen(results);
    return false;
}

}  // namespace

bool TellLevelNotLoaded(TGameScreen& screen) {
    return TellOrGiveUp(screen, kLevelNotLoadedScreen, "level_not_loaded");
}

bool TellGameScreenNotShown(TGameScreen& screen) {
    return TellOrGiveUp(screen, kScreenNotShownName, "screen_not_shown");
}

// The first missing picture, taken from the board first and then the tools; empty only when
// neither lacks one.
std::string LostBoardPicture(const Ref<IWidget>& board, const Ref<IWidget>& tools,
                             const Ref<IEngine>& engine) {
    std::string lost = MissingPicture(board, engine);
    return lost.empty() ? MissingPicture(tools, engine) : lost;
}

// Returns false when the owner, the screen, its window or the widget is missing; otherwise it sets
// the widget's "text" property.
bool SetScreenWidgetText(const Ref<IGameScreenOwner>& game, const std::string& screen,
                         const std::string& path, const std::string& text) {
    const Ref<IGSCollection> screens = game ? game->GetGameScreens() : nullptr;
    const Ref<IGameScreenSlave> target = screens ? screens->GetItem(Variant(screen)) : nullptr;
    const Ref<IWindow> window = target ? target->GetWindow() : nullptr;
    const Ref<IWidget> widget = window ? window->FindWidget(path) : nullptr;
    if (!widget) return false;
    widget->SetProperty("text", Variant(text));
    return true;
}

// Returns whether the query appeared; on false MenuClosed leaves the level at once.
bool ShowLeaveQuery(TGameScreen& screen, const TLeavingTexts& texts) {
    const Ref<IGameScreenOwner> game = screen.GetGameScreenOwner();
    SetScreenWidgetText(game, "GS_QueryMainMenu", "title", texts.leaveTitle);
    SetScreenWidgetText(game, "GS_QueryMainMenu", "label_message", texts.leaveQuestion);
    return screen.ShowGameScreen("GS_QueryMainMenu", nullptr);
}

// Null texts give the generic question. Otherwise ended picks the solved-level question; Activate
// and Deactivate switch between the two cases.
void SetQuitQuestion(TGameScreen& screen, const TLeavingTexts* texts, bool ended) {
    const char* question = !texts  ? "%quit_question%"
                           : ended ? texts->quitQuestionAtTheEnd
                                   : texts->quitQuestion;
    SetScreenWidgetText(screen.GetGameScreenOwner(), "GS_Quit", "label_question", question);
}

// With location_ empty, no "level_location" variable is set and the caption becomes
// "%button_leave_level%". With a location, the variable holds its translated name and the caption
// is "%button_back_to_location%".
bool TQuillmarchGameScreenGameNonogram::ShowWithWayBack(const char* screen, const char* caption) {
    // The screens are shared (the bonus game names the menu's button too):
    // the caption is set every time, plainly when the place is not known.
    if (!location_.empty()) SetTextVariable("level_location", Translate("%" + location_ + "%"));
    SetScreenWidgetText(GetGameScreenOwner(), screen, caption,
                        location_.empty() ? "%button_leave_level%" : "%button_back_to_location%");
    return ShowGameScreen(screen, nullptr);
}

void TQuillmarchGameScreenGameNonogram::PrepareScreen(const Ref<IParamCollection>& params) {
    const std::string location = Value(params, "active_map_part", "");
    location_ = location;
    // The title shows the location key until the board renames it after the solved picture.
    if (const Ref<IWidget> title = FindWidget("control_game_nonogram/title"))
        title->SetProperty("text_utf8", Variant("%" + location + "%"));
    // Blackout level 0 is set on every Show, whatever a previous level left.
    if (const Ref<IWidget> blackout = FindWidget("bg_group/blackout"))
        blackout->SetTransparentLevel(0);
    // Cells, digits and the close button stay hidden until the board makes them visible.
    for (const char* path : {"control_game_nonogram/grid/cells", "control_game_nonogram/grid/digits",
                             "button_close"}) {
        if (const Ref<IWidget> widget = FindWidget(path)) widget->SetVisible(false);
    }
    for (const char* path : kPanelWidgets) {
        if (const Ref<IWidget> widget = FindWidget(path)) widget->SetLeft(kOffScreenLeft);
    }
    for (const char* path : {"control_game_nonogram/image_select", "control_game_nonogram/image_hammer"}) {
        const Ref<IWidget> image = FindWidget(path);
        if (!image) continue;
        double left = 0;
        // Each tool image goes back to its "start_x" only when that property reads as a number;
        // otherwise its position is left as it is.
        if (TryTextToFloat(TextOrEmpty(image->GetProperty("start_x")), left)) image->SetLeft(left);
    }
    const Ref<IGameScreenOwner> game = GetGameScreenOwner();
    const Ref<IUserProfileCollection> profiles = game ? game->GetUserProfiles() : nullptr;
    // The current profile, or null without one, is passed along with the location.
    ShowLocationLayers(board_.Lock(), profiles ? profiles->GetCurrent() : nullptr, location);
}

void TQuillmarchGameScreenGameNonogram::Activate() {
    TGameScreen::Activate();
    SetQuitQuestion(*this, nullptr, false);
}

void TQuillmarchGameScreenGameNonogram::Deactivate() {
    TGameScreen::Deactivate();
    const auto* board = dynamic_cast<const TQuillmarchControlGameNonogram*>(board_.Get());
    SetQuitQuestion(*this, &kLevelLeavingTexts, board && board->IsSolved());
}

void TQuillmarchGameScreenGameNonogram::SetActive(bool active) {
    TGameScreen::SetActive(active);
    // Only the screen on top (not covered by a menu or a result screen, not
    // closing) opens the menu: the menu's answer must come back here.
    if (!active && GetShown() && !leaving_) ShowWithWayBack("GS_MiniMenu", kMenuLeaveCaption);
}

void TQuillmarchGameScreenGameNonogram::HandleEvent(const Ref<IWidget>& sender, int32_t code,
                                                    const Ref<IParamCollection>& params) {
    const Ref<IGameScreenSlave> self(this);
    // The base class handles the event first. Each check below is independent, so one sender name
    // can trigger several of them.
    TGameScreen::HandleEvent(sender, code, params);
    if (!sender) return;
    const std::string name = sender->GetName();
    if (name == "image_select" || name == "image_hammer") {
        if (const Ref<IWidget> tools = tools_.Lock()) {
            const Ref<IParamCollection> tool = NewParams();
            tool->SetValue("active_tool", Variant(name == "image_select" ? "arrow" : "hammer"));
            tools->ExecuteCommand(14, tool);
        }
    }
    if (name == "button_menu") ShowWithWayBack("GS_MiniMenu", kMenuLeaveCaption);
    // Any sender whose name contains "hint_", with code 1, arms a hint named after that sender
    // through command 10.
    if (name.find("hint_") != std::string::npos && code == 1) {
        const Ref<IParamCollection> hint = NewParams();
        hint->SetValue("name", Variant(name));
        BoardCommand(kCommandArmHint, hint);
    }
    if (name == "control_game_nonogram" && code == kEventLevelWon)
        ShowGameScreen("GS_StatNonogramWithTips", params);
    if (name == "control_game_nonogram" && code == kEventLevelFailed)
        ShowWithWayBack("GS_FailedNonogram", "button_map/caption");
    // The close button of the final picture is passed to the board as command 7.
    if (name == "button_close") BoardCommand(kCommandCloseFinalPicture, nullptr);
}

void TQuillmarchGameScreenGameNonogram::Restart() {
    // The board is cleared before command 6 restarts the level.
    BoardCommand(kCommandClearBoard, nullptr);
    BoardCommand(kCommandRestartLevel, nullptr);
}

void TQuillmarchGameScreenGameNonogram::Leave(const Ref<IParamCollection>& results) {
    BoardCommand(kCommandClearBoard, nullptr);
    // Set before closing so that SetActive(false) during the close opens no menu; it is reset if
    // the close fails and the screen stays.
    leaving_ = true;
    if (!CloseGameScreen(results)) leaving_ = false;
}

// Runs after the options screen closes. The tools are switched only when their state disagrees
// with the option; any other state is left alone.
void TQuillmarchGameScreenGameNonogram::FollowRightButtonOption() {
    const Ref<IWidget> tools = tools_.Lock();
    if (!tools) return;
    const bool rightHammer = Value(ProfileParams(), "UseRightButtonAsHammer", "no") != "no";
    const std::string state = TextOrEmpty(tools->GetProperty("tools_state"));
    if (!rightHammer && state == "nonactive") ApplyToolsState("active");
    if (rightHammer && state == "active") ApplyToolsState("nonactive");
}

void TQuillmarchGameScreenGameNonogram::MenuClosed(const Ref<IParamCollection>& results) {
    const std::string button = ButtonOf(results);
    // When the leave query appears, its answer is handled in ChildScreenClosed. Otherwise the
    // level is left at once, and the menu's own results, when present, are reused as the answer.
    if (button == "button_main_menu") {
        if (ShowLeaveQuery(*this, kLevelLeavingTexts)) return;
        const Ref<IParamCollection> answer = results ? results : NewParams();
        answer->SetValue("level_completed", Variant("no"));
        Leave(answer);
    } else if (button == "button_options") {
        ShowGameScreen("GS_Options", nullptr);
    } else if (button == "button_rules") {
        const Ref<IParamCollection> tutorial = results ? results : NewParams();
        tutorial->SetValue("tutorial_part", Variant("all"));
        ShowGameScreen("GS_Tutorial", tutorial);
    } else if (button == "button_restart" && board_.Lock()) {
        // Restarts at once when the restart query cannot be shown; nothing happens without a
        // board.
        if (!ShowGameScreen("GS_QueryRestart", nullptr)) Restart();
    } else if (button == "button_exit") {
        ShowGameScreen("GS_Quit", nullptr);
    }
    // "button_unpause", or no answer: the level goes on.
}

void TQuillmarchGameScreenGameNonogram::ChildScreenClosed(const std::string& screenName,
                                                          const Ref<IParamCollection>& results) {
    const Ref<IGameScreenSlave> self(this);
    TGameScreen::ChildScreenClosed(screenName, results);
    // Screen names are compared without regard to ASCII case.
    const auto is = [&](const char* name) { return EqualIgnoringAsciiCase(screenName, name); };
    if (is("GS_StatNonogramWithTips")) {
        // A restart from the stat screen sends only command 6, without a clear, whereas the failed
        // screen's restart also clears the board.
        if (Value(results, "restart_game", "no") == "yes") {
            BoardCommand(kCommandRestartLevel, nullptr);
            return;
        }
        const Ref<IParamCollection> answer = results ? results : NewParams();
        answer->SetValue("level_completed", Variant("yes"));
        Leave(answer);
    } else if (is("GS_FailedNonogram")) {
        if (Value(results, "restart_level", "no") == "yes") {
            Restart();
            return;
        }
        const Ref<IParamCollection> answer = NewParams();
        answer->SetValue("level_completed", Variant("no"));
        Leave(answer);
    } else if (is("GS_MiniMenu")) {
        MenuClosed(results);
    } else if (is("GS_QueryRestart")) {
        if (Value(results, "Button", "") == "button_yes") Restart();
    } else if (is("GS_QueryMainMenu")) {
        if (Value(results, "Button", "") != "button_yes") return;
        const Ref<IParamCollection> answer = results ? results : NewParams();
        answer->SetValue("level_completed", Variant("no"));
        Leave(answer);
    } else if (is("GS_Options")) {
        FollowRightButtonOption();
    } else if (is(kLevelNotLoadedScreen) || (is(kScreenNotShownName) && notShown_)) {
        // Back to the scene, where nothing was played.
        const Ref<IParamCollection> answer = NewParams();
        answer->SetValue("level_completed", Variant("no"));
        Leave(answer);
    }
}

// Makes the screen class available under the name "QuillmarchGameScreenGameNonogram".
void RegisterGameScreenNonogramClasses() {
    RegisterObjectClass(ClassOf<TQuillmarchGameScreenGameNonogram>(),
                        "QuillmarchGameScreenGameNonogram");
}
