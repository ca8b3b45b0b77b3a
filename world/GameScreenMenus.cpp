/*
 * Two menu screens. The in-game mini menu lays out its visible buttons in the "buttons" group
 * before each show. It closes on Escape, on a mouse release no widget handled with no capture
 * active, or on any widget event. When a button was pressed it returns that button's name under
 * "Button". The options screen adds two checkboxes to the wide-screen options: Show sets them from
 * the profile's "yes"/"no" values, and a change event writes the new value back and saves the
 * profiles.
 */
#include "world/GameScreenMenus.h"

#include <exception>

#include "core/base/Log.h"
#include "game/PlayerDataFile.h"
#include "platform/Platform.h"

namespace {

// Used when the group has no usable "group_height".
constexpr int32_t kDefaultGroupHeight = 360;
constexpr int32_t kKeyEscape = 27;

// An unassigned value, text that is not an integer, a conversion that throws or a number outside
// the int32 range all give the fallback. For example "5000000000" parses but is out of range, so
// the fallback is returned.
int32_t IntegerOr(const Variant& value, int32_t fallback) {
    int64_t number = 0;
    try {
        if (value.IsUnassigned() || !TryTextToInt64(value.ToString(), number)) return fallback;
    } catch (const std::exception&) {
        return fallback;
    }
    return number < INT32_MIN || number > INT32_MAX ? fallback : static_cast<int32_t>(number);
}

// A property read that throws counts as unchecked, so the option is then saved as "no".
bool StateOf(const Ref<IWidget>& box) {
    try {
        return box->GetProperty("CheckBoxState").ToBool();
    } catch (const std::exception&) {
        return false;
    }
}

// The two boxes and the profile values they stand for.
struct TPlayerOption {
    const char* box;
    const char* key;
};
// Each pair joins a checkbox name with its profile key. Show and HandleEvent both loop over these
// two pairs.
constexpr TPlayerOption kRightButton = {"checkbox_right_button", "UseRightButtonAsHammer"};
constexpr TPlayerOption kAutoComplete = {"checkbox_autocomplete", "UseAutoComplete"};

}  // namespace

// ---------------------------------------------------------------------------
// TQuillmarchGameScreenMiniMenu

void TQuillmarchGameScreenMiniMenu::AttachOwner(IGameScreenOwner* owner) {
    // No layout happens here; a missing or childless group only logs one line per attach.
    TGameScreen::AttachOwner(owner);
    const Ref<IWidget> group = FindWidget("buttons");
    if (!group || !group->GetChildren()) {
        Log("WORLD", "in-game menu " + GetName() + ": no \"buttons\" group to lay out");
    }
}

void TQuillmarchGameScreenMiniMenu::LayOutButtons() {
    const Ref<IWidget> group = FindWidget("buttons");
    const Ref<IWidgetCollection> buttons = group ? group->GetChildren() : nullptr;
    if (!buttons) return;
    // The spacing uses the first visible button's height for every button. Hidden and null
    // children are left out of both the count and the placing.
    int32_t visible = 0;
    int32_t height = 0;
    for (int32_t i = 0; i < buttons->GetCount(); ++i) {
        const Ref<IWidget> button = buttons->GetWidgetByIndex(i);
        if (!button || !button->GetVisible()) continue;
        ++visible;
        if (height == 0) height = button->GetHeight();
    }
    // With no visible buttons nothing moves and there is no division by zero.
    if (visible == 0) return;
    const int64_t groupHeight = IntegerOr(group->GetProperty("group_height"), kDefaultGroupHeight);
    // Integer quotients truncate toward zero; too little room gives a
    // negative gap and overlapping buttons.
    const int64_t gap = (groupHeight - int64_t(visible) * height) / visible;
    // Worked example: a group height of 360 with 3 buttons of height 60 gives gap (360-180)/3 = 60
    // and step 120. The tops are then 30, 150 and 270.
    const int64_t step = gap + height;
    // Half a gap sits above the first button. In the example the last button ends at 330, leaving
    // the same 30 below it.
    int64_t top = gap / 2;
    for (int32_t i = 0; i < buttons->GetCount(); ++i) {
        const Ref<IWidget> button = buttons->GetWidgetByIndex(i);
        if (!button || !button->GetVisible()) continue;
        // Only the top edge is set, and hidden buttons keep where they were.
        button->SetTop(static_cast<double>(top));
        top += step;
    }
}

void TQuillmarchGameScreenMiniMenu::BeforeShow(const Ref<IParamCollection>& params) {
    TGameScreen::BeforeShow(params);
    LayOutButtons();
    // Cleared on each show, so an old press is not reported when the menu closes by Escape or by a
    // click no widget took.
    pressedButton_.clear();
}

bool TQuillmarchGameScreenMiniMenu::MouseEvent(int32_t code, int32_t x, int32_t y,
                                               int32_t buttons) {
    // Holds a reference across the base call and the close that may follow.
    const Ref<IGameScreenSlave> self(this);
    const bool handled = TGameScreen::MouseEvent(code, x, y, buttons);
    const bool release = code == kMouseLeftUp || code == kMouseMiddleUp || code == kMouseRightUp;
    // The base result is returned even when the menu closed.
    if (!handled && release && !GetMouseCapture()) CloseMiniMenu();
    return handled;
}

bool TQuillmarchGameScreenMiniMenu::KeyEvent(int32_t kind, int32_t key, int32_t modifiers) {
    const Ref<IGameScreenSlave> self(this);
    const bool handled = TGameScreen::KeyEvent(kind, key, modifiers);
    // Only a key-down of Escape that no widget took closes the menu.
    if (!handled && kind == kKeyDown && key == kKeyEscape) CloseMiniMenu();
    return handled;
}

void TQuillmarchGameScreenMiniMenu::HandleEvent(const Ref<IWidget>& sender, int32_t code,
                                                const Ref<IParamCollection>& params) {
    const Ref<IGameScreenSlave> self(this);
    TGameScreen::HandleEvent(sender, code, params);
    if (!sender) return;
    // Any event from any widget, whatever its code, records that widget's name and closes the
    // menu.
    pressedButton_ = sender->GetName();
    CloseMiniMenu();
}

void TQuillmarchGameScreenMiniMenu::CloseMiniMenu() {
    Ref<IParamCollection> results;
    // With no pressed button the results stay null, so the parent can tell a dismissal from a
    // choice.
    if (!pressedButton_.empty()) {
        results = Query<IParamCollection>(CreateAbstractObject(ClassOf<TParamCollection>()));
        results->SetValue("Button", Variant(pressedButton_));
    }
    CloseGameScreen(results);
}

// ---------------------------------------------------------------------------
// TQuillmarchGameScreenOptions

void TQuillmarchGameScreenOptions::AttachOwner(IGameScreenOwner* owner) {
    // Looked up after the base attach. A box that is missing is skipped in Show and HandleEvent.
    TGameScreenOptionsWideScreen::AttachOwner(owner);
    autoComplete_ = Weak<IWidget>(FindWidget(kAutoComplete.box));
    rightButton_ = Weak<IWidget>(FindWidget(kRightButton.box));
}

void TQuillmarchGameScreenOptions::DetachOwner() {
    autoComplete_ = nullptr;
    rightButton_ = nullptr;
    TGameScreenOptionsWideScreen::DetachOwner();
}

Ref<IUserProfile> TQuillmarchGameScreenOptions::CurrentProfile() {
    IGameScreenOwner* owner = GetOwner();
    const Ref<IUserProfileCollection> profiles = owner ? owner->GetUserProfiles() : nullptr;
    return profiles ? profiles->GetCurrent() : nullptr;
}

void TQuillmarchGameScreenOptions::Show(const Ref<IParamCollection>& params) {
    const Ref<IGameScreenSlave> self(this);
    TGameScreenOptionsWideScreen::Show(params);
    const Ref<IUserProfile> profile = CurrentProfile();
    // A box is unchecked when there is no profile or the value is anything other than "yes".
    for (const auto& [option, box] : {std::pair{kRightButton, rightButton_.Lock()},
                                      std::pair{kAutoComplete, autoComplete_.Lock()}}) {
        if (!box) continue;
        bool on = false;
        if (profile) {
            const Variant value = profile->GetParams()->GetValue(option.key, Variant("no"));
            on = !value.IsUnassigned() && value.ToString() == "yes";
        }
        box->SetProperty("CheckBoxState", Variant(on));
    }
}

void TQuillmarchGameScreenOptions::HandleEvent(const Ref<IWidget>& sender, int32_t code,
                                               const Ref<IParamCollection>& params) {
    const Ref<IGameScreenSlave> self(this);
    TGameScreenOptionsWideScreen::HandleEvent(sender, code, params);
    // Only code 2 from a sender is handled, and nothing is written without a current profile.
    if (!sender || code != 2) return;
    const Ref<IUserProfile> profile = CurrentProfile();
    if (!profile) return;
    for (const auto& [option, box] : {std::pair{kRightButton, rightButton_.Lock()},
                                      std::pair{kAutoComplete, autoComplete_.Lock()}}) {
        // The two boxes have different names, so at most one pair matches a given sender.
        if (!box || sender->GetName() != option.box) continue;
        profile->GetParams()->SetValue(option.key, Variant(StateOf(box) ? "yes" : "no"));
        // The players' file keeps this option: a failed save is of options.
        const TOptionsSave optionsSave;
        // The save runs while optionsSave exists. The guard is destroyed at the end of that loop
        // pass.
        if (IGameScreenOwner* owner = GetOwner())
            owner->GetUserProfiles()->Save(owner->GetEngine());
    }
}

void RegisterMenuScreenClasses() {
    // Registers the mini menu, its brief variant and the options screen under their storage names.
    RegisterObjectClass(ClassOf<TQuillmarchGameScreenMiniMenu>(), "QuillmarchGameScreenMiniMenu");
    RegisterObjectClass(ClassOf<TQuillmarchGameScreenMiniMenuBrief>(),
                        "QuillmarchGameScreenMiniMenuBrief");
    RegisterObjectClass(ClassOf<TQuillmarchGameScreenOptions>(), "QuillmarchGameScreenOptions");
}
