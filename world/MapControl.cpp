/*
 * The world map widget. The recompute command sets each location's state from the profile and its
 * "required" list, fills the progress bars of available locations, and may start a scroll-up
 * scenario. On every update the control finds the location under the mouse, moves the highlight to
 * it and switches the owner's "map_panel" scenes. A click enters an unlocked location through the
 * owner's event handler, or opens "GS_LocationLocked" for a locked one. Mosaic results mark a
 * mosaic completed and save the profiles, and the end of a completion scenario can report that all
 * locations are done.
 */
#include "world/MapControl.h"

#include <algorithm>

#include "core/base/SafeConvert.h"
#include "core/lang/MultiLanguages.h"
#include "nonogram/GameServices.h"
#include "widgets/GroupStorage.h"
#include "world/MapObjects.h"
#include "world/MapScenarios.h"

using namespace mapdetail;

namespace {

// Both item layers count toward the maximum and the current progress of a location.
constexpr const char* kLayers[] = {"layer_1", "layer_2"};

bool IsLocked(const Ref<IWidget>& location) {
    // Only the exact text "locked" counts. Any other state, empty included, can be highlighted and
    // entered.
    return TextOrEmpty(location->GetProperty("location_state")) == "locked";
}

}  // namespace

void TQuillmarchControlMap::Detach() {
    // The weak hover reference is dropped before the base detach.
    hovered_ = nullptr;
    TControlGameWidget::Detach();
}

Ref<IParamCollection> TQuillmarchControlMap::ProfileParams() {
    return CurrentProfileParams(GetOwner());
}

Ref<IWidget> TQuillmarchControlMap::OwnerWidget(const std::string& path) {
    IWidgetOwner* owner = GetOwner();
    return owner ? owner->FindWidget(path) : nullptr;
}

// --- Commands

void TQuillmarchControlMap::ExecuteCommand(int32_t command, const Ref<IParamCollection>& params) {
    TControlGameWidget::ExecuteCommand(command, params);
    const Ref<IWidget> self(this);
    switch (command) {
        case kCommandMapRecompute: {
            UpdateLocationStates();
            // The scroll-up scenario runs only when the params say "yes". Missing params or a
            // missing key count as "no".
            if (params && TextOrEmpty(params->GetValue("show_scroll", Variant("no"))) == "yes") {
                CreateScenario("scenario_scroll_up", nullptr, false);
            }
            if (const Ref<IParamCollection> profile = ProfileParams()) {
                // Reset after each recompute, but only when a current profile exists.
                profile->SetValue("enter_to_map", Variant("no"));
            }
            break;
        }
        case kCommandMapMosaicResult:
            MosaicResult(params);
            break;
        case kCommandMapScenarioFinished:
            ScenarioFinished(params);
            break;
        default:
            break;
    }
}

void TQuillmarchControlMap::MosaicResult(const Ref<IParamCollection>& params) {
    const Ref<IParamCollection> profile = ProfileParams();
    // For example, "active_map_part" "forest" stores "big_mosaic_completed_forest" = "yes". A
    // missing part gives a key ending in the underscore.
    if (profile && params && TextOrEmpty(params->GetValue("level_completed", Variant("no"))) == "yes") {
        profile->SetValue(
            "big_mosaic_completed_" + TextOrEmpty(params->GetValue("active_map_part", Variant(""))),
            Variant("yes"));
    }
    const Ref<IGameScreenOwner> game = GameOwnerOf(GetOwner());
    const Ref<IUserProfileCollection> profiles = game ? game->GetUserProfiles() : nullptr;
    // The save runs whether or not the level was completed, whenever a collection exists.
    if (profiles) profiles->Save(game->GetEngine());
}

void TQuillmarchControlMap::ScenarioFinished(const Ref<IParamCollection>& params) {
    if (!params) return;
    const std::string name = TextOrEmpty(params->GetValue("scenario_to_finalize", Variant("")));
    // The text may appear anywhere in the scenario name. The event is raised only when every
    // location is completed as well.
    if (name.find("scenario_complete_") == std::string::npos || !AllLocationsCompleted()) return;
    if (const Ref<IEventHandler> handler = OwnerEventHandler()) {
        handler->HandleEvent(Ref<IWidget>(this), kEventAllLocationsCompleted, nullptr);
    }
}

// --- Progression

void TQuillmarchControlMap::UpdateLocationStates() {
    // Found relative to this widget's parent, whereas AllLocationsCompleted asks the owner for
    // "map_locations".
    const Ref<IWidget> group = FindWidget("../map_locations");
    const Ref<IParamCollection> profile = ProfileParams();
    if (const Ref<IWidget> scenarios = GetScenarioGroup()) {
        // Scenarios are cleared before the check below, so they go even when there are no
        // locations or no profile.
        if (const Ref<IWidgetCollection> children = scenarios->GetChildren()) children->Clear();
    }
    const Ref<IWidgetCollection> locations = group ? group->GetChildren() : nullptr;
    if (!locations || !profile) return;
    for (int32_t i = 0; i < locations->GetCount(); ++i) {
        const Ref<IWidget> location = locations->GetWidgetByIndex(i);
        if (!location) continue;
        const std::string name = location->GetName();
        // A completed state in the profile wins without checking "required", and its progress
        // values are left alone.
        if (ProfileText(profile, "location_state_" + name, "locked") == "completed") {
            location->SetProperty("location_state", Variant("completed"));
            continue;
        }
        std::string state = "available";
        // Every required location must be completed; one that is not makes this one locked. An
        // empty list leaves the location available.
        for (const std::string& required : SplitList(TextOrEmpty(location->GetProperty("required")))) {
            if (ProfileText(profile, "location_state_" + required, "locked") != "completed") {
                state = "locked";
                break;
            }
        }
        location->SetProperty("location_state", Variant(state));
        // Locked locations keep whatever progress values they had.
        if (state == "available") {
            // The bar scales by its maximum, so that comes first.
            location->SetProperty("max_location_progress", Variant(MaxLocationProgress(name)));
            location->SetProperty("current_location_progress",
                                  Variant(CurrentLocationProgress(name)));
        }
    }
}

namespace {

Ref<IGroupsStorage> MagicItems(IWidgetOwner* owner) {
    const Ref<IGameScreenOwner> game = GameOwnerOf(owner);
    if (!game) return nullptr;
    try {
        // A conversion error counts as there being no store. Other exceptions pass on to the
        // caller.
        return Query<IGroupsStorage>(game->GetOption("magic_items").ToInterface());
    } catch (const EVariantError&) {
        return nullptr;  // an option that holds no store
    }
}

}  // namespace

int32_t TQuillmarchControlMap::MaxLocationProgress(const std::string& location) {
    const Ref<IGroupsStorage> store = MagicItems(GetOwner());
    if (!store) return 0;
    const Ref<IGameScreenOwner> game = GameOwnerOf(GetOwner());
    // The maximum is the "lvlcnt_" option (0 by default) plus the item count in each layer. For
    // example 10 levels plus 3 and 2 items gives 15, clamped to int32.
    int64_t total = Whole(game->GetOption("lvlcnt_" + location), 0);
    for (const char* layer : kLayers) {
        if (const Ref<IItemTypeCollection> items = store->GetItemType(location, layer))
            total += items->GetCount();
    }
    return ClampToInt32(total);
}

int32_t TQuillmarchControlMap::CurrentLocationProgress(const std::string& location) {
    const Ref<IParamCollection> profile = ProfileParams();
    // "current_level_" defaults to "1", and one is subtracted to get the levels already passed.
    // For example a current level of 4 counts 3.
    int64_t total = Whole(Variant(ProfileText(profile, "current_level_" + location, "1")), 1) - 1;
    const Ref<IGroupsStorage> store = MagicItems(GetOwner());
    // Without an item store only the passed levels count.
    if (!store) return ClampToInt32(total);
    for (const char* layer : kLayers) {
        const Ref<IItemTypeCollection> items = store->GetItemType(location, layer);
        if (!items) continue;
        // The key joins location and layer with no separator, for example "items_forestlayer_1".
        // Each item named in that list adds one.
        const std::string bought = ProfileText(profile, "items_" + location + layer, "");
        for (int32_t i = 0; i < items->GetCount(); ++i) {
            const Ref<IItemCollection> item = items->GetItem(Variant(i));
            if (item && ListHolds(bought, item->GetName())) ++total;
        }
    }
    return ClampToInt32(total);
}

bool TQuillmarchControlMap::AllLocationsCompleted() {
    const Ref<IWidget> group = OwnerWidget("map_locations");
    const Ref<IWidgetCollection> locations = group ? group->GetChildren() : nullptr;
    // No locations counts as all completed. A missing state reads as "" and so is not completed.
    if (!locations) return true;
    const Ref<IParamCollection> profile = ProfileParams();
    for (int32_t i = 0; i < locations->GetCount(); ++i) {
        const Ref<IWidget> location = locations->GetWidgetByIndex(i);
        if (location &&
            ProfileText(profile, "location_state_" + location->GetName(), "") != "completed")
            return false;
    }
    return true;
}

// --- Pointer

Ref<IWidget> TQuillmarchControlMap::LocationUnderPointer() {
    IWidgetOwner* owner = GetOwner();
    const Ref<IEngine> engine = owner ? owner->GetEngine() : nullptr;
    const Ref<IWidget> group = FindWidget("../map_locations");
    const Ref<IWidgetCollection> locations = group ? group->GetChildren() : nullptr;
    if (!engine || !locations) return nullptr;
    // The locations test points in their group's content.
    TPoint point = engine->GetMousePos();
    if (const Ref<IWidgetOwner> content = Query<IWidgetOwner>(group))
        point = content->ScreenToClient(point.x, point.y);
    // The first location in child order that contains the point wins.
    for (int32_t i = 0; i < locations->GetCount(); ++i) {
        const Ref<IWidget> location = locations->GetWidgetByIndex(i);
        if (location && location->ContainsPoint(point.x, point.y, false)) return location;
    }
    return nullptr;
}

void TQuillmarchControlMap::DoUpdate(int32_t elapsedMs) {
    const Ref<IWidget> self(this);
    TControlGameWidget::DoUpdate(elapsedMs);
    TrackPointer();
}

void TQuillmarchControlMap::TrackPointer() {
    const Ref<IWidget> hovered = hovered_.Lock();
    const Ref<IWidget> found = LocationUnderPointer();
    // Compares raw pointers. An unchanged hover, null to null included, returns early, so the
    // panel changes only when the hover does.
    if (found.get() == hovered.get()) return;
    // A locked location's highlight is never set or cleared.
    if (hovered && !IsLocked(hovered)) hovered->SetProperty("highlight", Variant(false));
    if (found && !IsLocked(found)) found->SetProperty("highlight", Variant(true));
    hovered_ = Weak<IWidget>(found);
    // Null when the pointer left every location, which shows "out_scene".
    ShowLocationPanel(found);
}

void TQuillmarchControlMap::ShowLocationPanel(const Ref<IWidget>& location) {
    const Ref<IWidget> panel = OwnerWidget("map_panel");
    if (!panel) return;
    // A part the panel does not have is skipped.
    const auto show = [&panel](const char* name, bool visible) {
        if (const Ref<IWidget> part = panel->FindWidget(name)) part->SetVisible(visible);
    };
    if (!location) {
        show("available_scene", false);
        show("locked_scene", false);
        show("out_scene", true);
        return;
    }
    if (!IsLocked(location)) {
        show("out_scene", false);
        show("locked_scene", false);
        show("available_scene", true);
        return;
    }
    show("available_scene", false);
    show("out_scene", false);
    const Ref<IWidget> locked = panel->FindWidget("locked_scene");
    if (!locked) return;
    const std::vector<std::string> required = SplitList(TextOrEmpty(location->GetProperty("required")));
    // The texts are set only for one or two required names. With any other count the locked scene
    // shows whatever text it already had.
    if (required.size() == 1 || required.size() == 2) {
        // The names are language keys; a variable's value is not translated
        // again, so they are translated here.
        SetTextVariable("location_name_1", Translate("%" + required[0] + "%"));
        // "delimeter" is "," between two names and empty for one.
        SetTextVariable("delimeter", required.size() == 2 ? "," : "");
        SetTextVariable("location_name_2",
                        required.size() == 2 ? Translate("%" + required[1] + "%") : "");
        if (const Ref<IWidget> text = locked->FindWidget("text"))
            text->SetProperty("text_utf8", Variant(Translate("%title_SceneLocked%")));
    }
    // Shown even when its text was not updated.
    locked->SetVisible(true);
}

// --- Clicks

bool TQuillmarchControlMap::MouseDown(int32_t x, int32_t y, int32_t shift, int32_t button) {
    const Ref<IWidget> self(this);
    const bool handled = TControlGameWidget::MouseDown(x, y, shift, button);
    const Ref<IWidget> location = LocationUnderPointer();
    // The base result is returned unchanged on every path.
    if (!location) return handled;
    if (!IsLocked(location)) {
        if (const Ref<IWindow> window = OwnerWindow()) window->PlaySound("sound_buttonclick");
        EnterLocation(location);
        return handled;
    }
    const Ref<IParamCollection> params = NewParams();
    params->SetValue("location_name", Variant(location->GetName()));
    // The raw "required" property is passed on unchanged.
    params->SetValue("required", location->GetProperty("required"));
    if (const Ref<IGameScreenOwner> game = GameOwnerOf(GetOwner()))
        game->ShowGameScreen("GS_LocationLocked", params);
    return handled;
}

void TQuillmarchControlMap::EnterLocation(const Ref<IWidget>& location) {
    const Ref<IParamCollection> params = NewParams();
    // The location's name goes under "active_map_part". Without an owner event handler nothing
    // happens.
    params->SetValue("active_map_part", Variant(location->GetName()));
    if (const Ref<IEventHandler> handler = OwnerEventHandler())
        handler->HandleEvent(Ref<IWidget>(this), kEventEnterLocation, params);
}

void RegisterMapControlClasses() {
    // Registers the map control under its storage name.
    RegisterObjectClass(ClassOf<TQuillmarchControlMap>(), "QuillmarchControlMap");
}
