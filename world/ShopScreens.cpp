/*
 * Runs the shop's two screens. On Show the shop screen reads its parameters, loads the points from
 * the current profile, sets the title and exit caption, lays out the location's layers and then
 * starts the control with the same parameters. Afterwards it only relays: the control's events
 * open child screens, and the closing of those child screens decides whether the shop opens a new
 * layer, closes with the level choice or quits to the map. The control is looked up once when the
 * owner is attached and held weakly, so every later use locks it and copes with null.
 */
#include "world/ShopScreens.h"

#include <tuple>

#include "engine/EngineStartup.h"  // FormatThousands
#include "nonogram/LevelDefs.h"
#include "widgets/ControlWidget.h"
#include "world/LocationScene.h"
#include "world/MapObjects.h"
#include "world/ShopControl.h"

using namespace mapdetail;

namespace {

// A null collection yields the fallback; otherwise the fallback is handed to GetValue as the
// default for a missing key.
std::string Value(const Ref<IParamCollection>& params, const char* name, const char* fallback) {
    return params ? TextOrEmpty(params->GetValue(name, Variant(fallback))) : std::string(fallback);
}

// A fresh collection with one text entry, used as a screen's close results.
Ref<IParamCollection> Result(const char* name, const std::string& value) {
    const Ref<IParamCollection> results = NewParams();
    results->SetValue(name, Variant(value));
    return results;
}

}  // namespace

// --- The shop

void TQuillmarchGameScreenSceneShop::AttachOwner(IGameScreenOwner* owner) {
    TGameScreen::AttachOwner(owner);
    // Found once per attach; DetachOwner clears it before the base detach.
    control_ = Weak<IWidget>(FindWidget("control_scene_shop"));
}

void TQuillmarchGameScreenSceneShop::DetachOwner() {
    control_ = nullptr;
    TGameScreen::DetachOwner();
}

// Null when there is no owner, no profile collection or no current profile.
Ref<IUserProfile> TQuillmarchGameScreenSceneShop::Profile() {
    IGameScreenOwner* game = GetOwner();
    const Ref<IUserProfileCollection> profiles = game ? game->GetUserProfiles() : nullptr;
    return profiles ? profiles->GetCurrent() : nullptr;
}

// Keeps the field, the counter and the profile in step; the counter shows the number with
// thousands separators.
void TQuillmarchGameScreenSceneShop::SetMagicPoints(int64_t points) {
    magicPoints_ = points;
    if (const Ref<IWidget> counter = FindWidget("mana_counter"))
        counter->SetProperty("text", Variant(FormatThousands(points)));
    if (const Ref<IUserProfile> profile = Profile())
        profile->GetParams()->SetValue("magic_points", Variant(points));
}

void TQuillmarchGameScreenSceneShop::ShowHintOnce(const std::string& key,
                                                  const std::string& screen) {
    const Ref<IUserProfile> profile = Profile();
    // A missing flag reads as "no" through the fallback; any other value means the screen was
    // already shown.
    if (!profile || ProfileText(profile->GetParams(), key, "no") != "no") return;
    // The flag is set before the screen is shown, so the hint appears once per profile.
    profile->GetParams()->SetValue(key, Variant("yes"));
    ShowGameScreen(screen, nullptr);
}

bool TQuillmarchGameScreenSceneShop::RevealsDone() {
    const Ref<IWidget> control = control_.Lock();
    const Ref<IWidget> group = control ? control->FindWidget("scenario_group") : nullptr;
    const Ref<IWidgetCollection> children = group ? group->GetChildren() : nullptr;
    // Without a group, or without its children, nothing can be running.
    if (!children) return true;
    // A reveal that has ended is dead until its group's step removes it.
    for (int32_t i = 0; i < children->GetCount(); ++i) {
        const Ref<IWidget> child = children->GetWidgetByIndex(i);
        if (child && !child->GetDead()) return false;
    }
    return true;
}

void TQuillmarchGameScreenSceneShop::Show(const Ref<IParamCollection>& params) {
    // Holds a reference to this screen for the length of the call.
    const Ref<IGameScreenSlave> self(this);
    TGameScreen::Show(params);
    startLevelAfterQuit_ = Value(params, "start_level_after_quit", "no");
    location_ = Value(params, "active_map_part", "");
    const Ref<IUserProfile> profile = Profile();
    // Without a profile, SetMagicPoints is not called and the points keep their previous value.
    if (profile) SetMagicPoints(Whole(profile->GetParams()->GetValue("magic_points", Variant(0)), 0));
    if (const Ref<IWidget> title = FindWidget("title"))
        title->SetProperty("text", Variant("%" + location_ + "%"));
    // Opened after a solved level, the exit button starts the next one.
    if (const Ref<IWidget> caption = FindWidget("button_exit/caption")) {
        caption->SetProperty("text", Variant(startLevelAfterQuit_ == "yes" ? "%button_next_level%"
                                                                           : "%button_back%"));
    }
    const Ref<IWidget> control = control_.Lock();
    // The layers are laid out before command 21, which receives the same "active_map_part" the
    // layers were built from.
    ShowLocationLayers(control, profile, location_);
    if (control) control->ExecuteCommand(kCommandShopStart, params);
    // The first-visit hint comes last, over a shop that is fully set up.
    ShowHintOnce("show_shop_hint", "GS_HintShop");
}

void TQuillmarchGameScreenSceneShop::HandleEvent(const Ref<IWidget>& sender, int32_t code,
                                                 const Ref<IParamCollection>& params) {
    TGameScreen::HandleEvent(sender, code, params);
    // The base class has already seen the event; only named senders are routed here.
    if (!sender) return;
    const Ref<IGameScreenSlave> self(this);
    const std::string name = sender->GetName();
    if (name == "button_exit") {
        // Without a scenario group no reveal can run, so the shop can be left.
        if (RevealsDone()) CloseGameScreen(Result("start_level_after_quit", startLevelAfterQuit_));
        return;
    }
    if (name != "control_scene_shop") return;
    switch (code) {
        case kEventShowItemInfo:
            ShowGameScreen("GS_ItemInfo", params);
            break;
        case kEventMagicPointsChanged:
            // A null collection sets the points to 0.
            SetMagicPoints(params ? Whole(params->GetValue("mana_points", Variant(0)), 0) : 0);
            break;
        case kEventLocationCompleted:
            ShowGameScreen("GS_LocationCompleted", params);
            break;
        case kEventCompleteLevels:
            ShowCompleteLevels(params);
            break;
        default:
            break;
    }
}

void TQuillmarchGameScreenSceneShop::ShowCompleteLevels(const Ref<IParamCollection>& params) {
    // Its OK closes the shop: the message says what comes then, the next
    // level or the scene, never the shop's new items.
    IGameScreenOwner* game = GetOwner();
    const Ref<IGSCollection> screens = game ? game->GetGameScreens() : nullptr;
    const Ref<IGameScreenSlave> message =
        screens ? screens->GetItem(Variant("GS_CompleteLevels")) : nullptr;
    const Ref<IWidget> window = message ? message->GetWindowWidget() : nullptr;
    // The text is filled on the message's window before it is shown; a missing screen or widget
    // leaves it as it is, but the screen is still shown.
    if (const Ref<IWidget> text = window ? window->FindWidget("text") : nullptr) {
        text->SetProperty(
            "text", Variant(startLevelAfterQuit_ == "yes" ? "%text_complete_levels_next_level%"
                                                          : "%text_complete_levels%"));
    }
    ShowGameScreen("GS_CompleteLevels", params);
}

void TQuillmarchGameScreenSceneShop::ChildScreenClosed(const std::string& screenName,
                                                       const Ref<IParamCollection>& results) {
    TGameScreen::ChildScreenClosed(screenName, results);
    const Ref<IGameScreenSlave> self(this);
    if (screenName == "GS_ItemInfo") {
        // Only an info screen opened by a purchase reports "yes"; viewing an already bought item
        // leads to nothing further.
        if (Value(results, "after_buy", "no") != "yes") return;
        if (const Ref<IWidget> control = control_.Lock())
            control->ExecuteCommand(kCommandShopNextLayer, nullptr);
        ShowHintOnce("show_hint_after_purchase", "GS_HintAfterPurchase");
    } else if (screenName == "GS_CompleteLevels") {
        // Its OK leaves the shop the same way the exit button does.
        CloseGameScreen(Result("start_level_after_quit", startLevelAfterQuit_));
    } else if (screenName == "GS_LocationCompleted") {
        CloseGameScreen(Result("quit_to_map", "yes"));
    }
}

// --- Item information

void TQuillmarchGameScreenItemInfo::BeforeShow(const Ref<IParamCollection>& params) {
    TGameScreen::BeforeShow(params);
    // Each row names a widget, its property and the parameter key; a missing key sets an empty
    // string.
    for (const auto& [widget, property, key] :
         {std::tuple{"title", "text", "title"},
          {"icon", "resourcename", "icon_170"},
          {"description", "text", "desc"}}) {
        if (const Ref<IWidget> found = FindWidget(widget))
            found->SetProperty(property, Variant(Value(params, key, "")));
    }
    // Remembered so that the close results hand it back unchanged.
    afterBuy_ = Value(params, "after_buy", "no");
}

void TQuillmarchGameScreenItemInfo::HandleEvent(const Ref<IWidget>& sender, int32_t code,
                                                const Ref<IParamCollection>& params) {
    TGameScreen::HandleEvent(sender, code, params);
    // Only a click on "button_ok" closes the screen; other events are left to the base class.
    if (!sender || code != kEventButtonClick || sender->GetName() != "button_ok") return;
    const Ref<IGameScreenSlave> self(this);
    CloseGameScreen(Result("after_buy", afterBuy_));
}

// The names are the class names under which the screens are created.
void RegisterShopScreenClasses() {
    RegisterObjectClass(ClassOf<TQuillmarchGameScreenSceneShop>(), "QuillmarchGameScreenSceneShop");
    RegisterObjectClass(ClassOf<TQuillmarchGameScreenItemInfo>(), "QuillmarchGameScreenItemInfo");
}
