/*
 * Shared parsing helpers, and the two map widgets that show a location's state and a level
 * marker's state through which child is visible. A location's state change goes through
 * SetLocationState. It either hands the value to a completion scenario and remembers it in
 * pending_, or applies it at once through ApplyState, which stores it in the current profile and
 * calls UpdateLook. The progress bar is looked up once in Attach and held weakly, so the progress
 * setters do nothing once it is gone or after Detach. The property tables route named properties
 * to static adapters that call these methods.
 */
#include "world/MapObjects.h"

#include <algorithm>

#include "core/base/AsciiText.h"
#include "core/base/SafeConvert.h"
#include "core/persist/Params.h"
#include "nonogram/GameServices.h"

namespace mapdetail {

// Text is trimmed and must parse as a whole integer, otherwise the result is fallback. Any other
// value is read back from its text as a float and rounded.
int64_t Whole(const Variant& value, int64_t fallback) {
    // An unassigned value gives fallback before any conversion is tried.
    if (value.IsUnassigned()) return fallback;
    int64_t number = 0;
    if (value.IsString()) return TryTextToInt64(Trim(value.ToString()), number) ? number : fallback;
    double d = 0;
    if (!TryTextToFloat(value.ToString(), d)) return fallback;
    // SaturatingRound clamps to the int64_t range, so a huge double cannot overflow the result.
    return SaturatingRound<int64_t>(d);
}

// A Boolean uses its own value. Everything else is compared as text exactly with "yes", so "Yes"
// or "1" count as false.
bool IsYes(const Variant& value) {
    if (value.IsUnassigned()) return false;
    if (value.Type() == varBoolean) return value.ToBool();
    return value.ToString() == "yes";
}

// Example: "a, ,b," has length 6 and yields "a" then "b". The blank middle piece and the empty
// piece after the final comma are dropped. An empty text yields no pieces.
std::vector<std::string> SplitList(const std::string& text) {
    std::vector<std::string> pieces;
    size_t start = 0;
    // Using <= rather than < lets the loop read the piece after the last comma, where find returns
    // npos and end becomes the text's size.
    while (start <= text.size()) {
        size_t end = text.find(',', start);
        if (end == std::string::npos) end = text.size();
        std::string piece(Trim(std::string_view(text).substr(start, end - start)));
        if (!piece.empty()) pieces.push_back(std::move(piece));
        // end + 1 steps past the comma. After the last piece it exceeds the size, which ends the
        // loop.
        start = end + 1;
    }
    return pieces;
}

// Entries are compared whole after trimming. For example, "gem,bluegem," holds "gem" and "bluegem"
// but not "blue".
bool ListHolds(const std::string& list, const std::string& name) {
    const std::vector<std::string> entries = SplitList(list);
    return std::find(entries.begin(), entries.end(), name) != entries.end();
}

// A null profile, a missing key and an unassigned stored value all give fallback. Any other stored
// value is returned as its text.
std::string ProfileText(const Ref<IParamCollection>& profile, const std::string& name,
                        const std::string& fallback) {
    if (!profile) return fallback;
    const Variant value = profile->GetValue(name, Variant(fallback));
    return value.IsUnassigned() ? fallback : value.ToString();
}

}  // namespace mapdetail

using namespace mapdetail;

namespace {

// A path may name a nested child such as "completed/image". A child that is not found is skipped
// without any effect.
void ShowChild(IWidget& parent, const char* path, bool show) {
    if (const Ref<IWidget> child = parent.FindWidget(path)) child->SetVisible(show);
}

}  // namespace

// ---------------------------------------------------------------------------
// TQuillmarchMapLocation

const TPropertyTable& TQuillmarchMapLocation::Table() {
    using W = TQuillmarchMapLocation;
    // clang-format off
    static const TPropertyTable table =
        TPropertyTable::Builder<W>(TVisualGroupWidget::Table())
            .Custom("location_state", &W::LocationStateProperty, &W::SetLocationStateProperty)
            .Custom("max_location_progress", [](W&) { return Variant(); }, &W::SetMaxProgressProperty)
            .Custom("current_location_progress", [](W&) { return Variant(); }, &W::SetCurrentProgressProperty)
            .Build();
    // clang-format on
    return table;
}

// Reports the public state, so a stored "expert" reads back as "completed".
Variant TQuillmarchMapLocation::LocationStateProperty(TQuillmarchMapLocation& location) {
    return Variant(location.GetLocationState());
}

void TQuillmarchMapLocation::SetLocationStateProperty(TQuillmarchMapLocation& location,
                                                      const Variant& value) {
    location.SetLocationState(TextOrEmpty(value));
}

void TQuillmarchMapLocation::SetMaxProgressProperty(TQuillmarchMapLocation& location,
                                                    const Variant& value) {
    location.SetMaxProgress(value);
}

void TQuillmarchMapLocation::SetCurrentProgressProperty(TQuillmarchMapLocation& location,
                                                        const Variant& value) {
    location.SetCurrentProgress(value);
}

// Attach resets state_ but does not call UpdateLook, so the children keep their visibility until a
// state is set.
void TQuillmarchMapLocation::Attach(IWidgetOwner* owner) {
    TVisualGroupWidget::Attach(owner);
    state_ = "locked";
    // The bar is found only here. A bar added after attaching is not picked up, and the setters
    // Lock the weak reference and skip when it is gone.
    bar_ = Weak<IWidget>(FindWidget("available/bar_progress"));
}

void TQuillmarchMapLocation::Detach() {
    // Dropped before the base Detach, so later progress calls find no bar.
    bar_ = nullptr;
    TVisualGroupWidget::Detach();
}

std::string TQuillmarchMapLocation::GetLocationState() const {
    return state_ == "expert" ? std::string("completed") : state_;
}

// A change is deferred only when it differs from state_, no scenario is pending, a profile exists,
// its "enter_to_map" is "no" (a missing key counts as "yes"), and a scenario was created.
// StartCompletion comes last in the condition, so no scenario is made when an earlier test fails.
void TQuillmarchMapLocation::SetLocationState(const std::string& value) {
    const Ref<IParamCollection> profile = CurrentProfileParams(GetOwner());
    if (value != state_ && pending_.empty() && profile &&
        ProfileText(profile, "enter_to_map", "yes") == "no" && StartCompletion(value)) {
        // The scenario sets the state again when its animation starts.
        pending_ = value;
        return;
    }
    // Also reached when the scenario sends the value again while pending_ is set. The condition
    // then fails and the value is applied.
    ApplyState(value);
}

// Needs both the scenario group, found relative to the owner, and its children collection. Without
// them it returns false before creating anything. "name" and "location_name" both carry this
// widget's name.
bool TQuillmarchMapLocation::StartCompletion(const std::string& value) {
    IWidgetOwner* owner = GetOwner();
    if (!owner) return false;
    const Ref<IWidget> group = owner->FindWidget("../map_control/scenario_group");
    const Ref<IWidgetCollection> children = group ? group->GetChildren() : nullptr;
    if (!children) return false;
    const Ref<IParamCollection> params = NewParams();
    params->SetValue("name", Variant(GetName()));
    params->SetValue("location_name", Variant(GetName()));
    params->SetValue("state_to_set", Variant(value));
    const Ref<IWidget> scenario = CreateFactoryWidget("scenario_complete", params);
    if (!scenario) return false;
    // The scenario is added before "control_game" is set. It counts as started even when
    // "../map_control" is not found.
    children->AddWidget(scenario);
    if (const Ref<IWidget> control = owner->FindWidget("../map_control")) {
        scenario->SetProperty("control_game", Variant(control));
    }
    return true;
}

void TQuillmarchMapLocation::ApplyState(const std::string& value) {
    // pending_ is cleared first, so the next change passes through the deferral check again.
    pending_.clear();
    state_ = value;
    if (const Ref<IParamCollection> profile = CurrentProfileParams(GetOwner())) {
        // The raw value, including "expert", is stored under "location_state_" + name.
        profile->SetValue("location_state_" + GetName(), Variant(value));
    }
    UpdateLook();
}

void TQuillmarchMapLocation::UpdateLook() {
    const std::string state = state_;
    ShowChild(*this, "locked", state == "locked");
    ShowChild(*this, "available", state == "available");
    ShowChild(*this, "completed", state == "completed");
    // Only a completed location reads the expert key. Other states return here and leave the two
    // images as they were.
    if (state != "completed") return;
    const std::string expert =
        ProfileText(CurrentProfileParams(GetOwner()), "expert_location_" + GetName(), "no");
    // The gold image shows only for exactly "yes" and the silver only for exactly "no". A missing
    // key counts as "no".
    ShowChild(*this, "completed/image", expert == "yes");
    ShowChild(*this, "completed/image_silver", expert == "no");
}

void TQuillmarchMapLocation::SetMaxProgress(const Variant& value) {
    if (const Ref<IWidget> bar = bar_.Lock()) bar->SetProperty("max_value", value);
}

void TQuillmarchMapLocation::SetCurrentProgress(const Variant& value) {
    const Ref<IWidget> bar = bar_.Lock();
    if (!bar) return;
    // The maximum and the width are read back from the bar's own properties. Values that are not
    // numbers count as 0.
    const double maximum = static_cast<double>(Whole(bar->GetProperty("max_value"), 0));
    const double width = static_cast<double>(Whole(bar->GetProperty("bar_width"), 0));
    const double current = static_cast<double>(Whole(value, 0));
    // A location without levels or items shows an empty bar rather than
    // dividing by zero.
    const int32_t fill = maximum > 0 ? SaturatingRound<int32_t>(current / maximum * width) : 0;
    bar->SetProperty("value", Variant(fill));
    bar->SetProperty("current_value", Variant(0));
    bar->Update(0);
}

// ---------------------------------------------------------------------------
// TQuillmarchMapLevelSmall

const TPropertyTable& TQuillmarchMapLevelSmall::Table() {
    using W = TQuillmarchMapLevelSmall;
    // clang-format off
    static const TPropertyTable table =
        TPropertyTable::Builder<W>(TVisualGroupWidget::Table())
            .Custom("state", &W::StateProperty, &W::SetStateProperty)
            .Custom("expert_level", &W::ExpertLevelProperty, nullptr)
            .Custom("highlight", [](W&) { return Variant(); }, &W::SetHighlightProperty)
            .Build();
    // clang-format on
    return table;
}

Variant TQuillmarchMapLevelSmall::StateProperty(TQuillmarchMapLevelSmall& level) {
    return Variant(level.state_);
}

void TQuillmarchMapLevelSmall::SetStateProperty(TQuillmarchMapLevelSmall& level,
                                                const Variant& value) {
    level.SetState(TextOrEmpty(value));
}

Variant TQuillmarchMapLevelSmall::ExpertLevelProperty(TQuillmarchMapLevelSmall& level) {
    return Variant(level.IsExpertLevel());
}

void TQuillmarchMapLevelSmall::SetHighlightProperty(TQuillmarchMapLevelSmall& level,
                                                    const Variant& value) {
    level.SetHighlight(value);
}

// UpdateLook runs only on a real change. The expert check runs on every "completed", even a
// repeated one, so award changes in the profile show when the state is sent again.
void TQuillmarchMapLevelSmall::SetState(const std::string& value) {
    if (value != state_) {
        state_ = value;
        UpdateLook();
    }
    if (value == "completed") UpdateExpert();
}

// Rereads the profile on every call, whatever the state. This updates expert_ and toggles the two
// completed children as a side effect.
bool TQuillmarchMapLevelSmall::IsExpertLevel() {
    UpdateExpert();
    return state_ == "completed" && expert_;
}

// The highlight target is the child named by the state, such as "current". A completed level uses
// the cached expert_ to choose "completed/expert" or "completed/non_expert".
void TQuillmarchMapLevelSmall::SetHighlight(const Variant& value) {
    if (state_.empty()) return;
    std::string target = state_;
    if (state_ == "completed") target = expert_ ? "completed/expert" : "completed/non_expert";
    if (const Ref<IWidget> child = FindWidget(target)) {
        child->SetProperty("highlight", Variant(IsYes(value)));
    }
}

void TQuillmarchMapLevelSmall::UpdateLook() {
    ShowChild(*this, "locked", state_ == "locked");
    ShowChild(*this, "current", state_ == "current");
    ShowChild(*this, "completed", state_ == "completed");
}

void TQuillmarchMapLevelSmall::UpdateExpert() {
    const Ref<IParamCollection> profile = CurrentProfileParams(GetOwner());
    const std::string ref = TextOrEmpty(GetProperty("level_ref"));
    // Starts true only when a profile exists. Each key is the award name followed by level_ref,
    // for example "award_speed3" for ref "3". The loop stops at the first value that is not "yes".
    expert_ = profile != nullptr;
    for (const char* award : {"award_speed", "award_hint", "award_error"}) {
        if (!expert_) break;
        expert_ = ProfileText(profile, award + ref, "no") == "yes";
    }
    // Both children are toggled whatever the state, since IsExpertLevel calls this on levels that
    // are not completed too.
    ShowChild(*this, "completed/expert", expert_);
    ShowChild(*this, "completed/non_expert", !expert_);
}

// ---------------------------------------------------------------------------

void RegisterMapObjectClasses() {
    // These names let data create the classes by name.
    RegisterObjectClass(ClassOf<TQuillmarchMapLocation>(), "QuillmarchMapLocation");
    RegisterObjectClass(ClassOf<TQuillmarchMapLevelSmall>(), "QuillmarchMapLevelSmall");
    RegisterObjectClass(ClassOf<TQuillmarchGameScreenLocationLocked>(),
                        "QuillmarchGameScreenLocationLocked");
}
