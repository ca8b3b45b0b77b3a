/*
 * Drives the map screen. Show resets the map picture and its edge, marks the player as on the map,
 * has the control recompute, and opens the map help once per profile. Events from the map control
 * open a location's scene (with a snapshot of the map) and its mosaic, or the final screen. Child
 * screens that close send their results back to the control. The control is found once at attach
 * and held weakly. The snapshot surface is kept between entries and released on detach.
 */
#include "world/MapScreen.h"

#include "world/MapControl.h"
#include "world/MapObjects.h"

using namespace mapdetail;

// Gives null when any link is missing: the owner, the profile collection or the current profile.
Ref<IParamCollection> TQuillmarchGameScreenMap::ProfileParams() {
    IGameScreenOwner* game = GetOwner();
    const Ref<IUserProfileCollection> profiles = game ? game->GetUserProfiles() : nullptr;
    const Ref<IUserProfile> profile = profiles ? profiles->GetCurrent() : nullptr;
    return profile ? profile->GetParams() : nullptr;
}

void TQuillmarchGameScreenMap::AttachOwner(IGameScreenOwner* owner) {
    TGameScreen::AttachOwner(owner);
    mapControl_ = Weak<IWidget>(FindWidget("map_control"));
}

void TQuillmarchGameScreenMap::DetachOwner() {
    mapControl_ = nullptr;
    snapshot_ = nullptr;
    TGameScreen::DetachOwner();
}

void TQuillmarchGameScreenMap::Show(const Ref<IParamCollection>& params) {
    TGameScreen::Show(params);
    const Ref<IParamCollection> profile = ProfileParams();
    PrepareMapSurface(params);
    // Set before the control recomputes. While it is "yes", SetLocationState applies location
    // states at once and does not start completion scenarios.
    if (profile) profile->SetValue("enter_to_map", Variant("yes"));
    if (const Ref<IWidget> control = GetMapControl())
        control->ExecuteCommand(kCommandMapRecompute, params);
    // A missing key counts as a first visit. Setting "yes" after the help opens makes it open once
    // per profile.
    if (profile && ProfileText(profile, "show_map", "no") == "no") {
        ShowGameScreen("GS_MapFirstTime", nullptr);
        profile->SetValue("show_map", Variant("yes"));
    }
}

void TQuillmarchGameScreenMap::ChildScreenClosed(const std::string& screenName,
                                                 const Ref<IParamCollection>& results) {
    TGameScreen::ChildScreenClosed(screenName, results);
    const Ref<IWidget> control = GetMapControl();
    if (screenName == "GS_GameBigMosaic") {
        if (control) control->ExecuteCommand(kCommandMapMosaicResult, results);
    } else if (screenName == "GS_Scene") {
        // Null params hide the picture and put the edge back before the recompute.
        PrepareMapSurface(nullptr);
        if (control) control->ExecuteCommand(kCommandMapRecompute, nullptr);
    }
}

void TQuillmarchGameScreenMap::HandleEvent(const Ref<IWidget>& sender, int32_t code,
                                           const Ref<IParamCollection>& params) {
    TGameScreen::HandleEvent(sender, code, params);
    // Events from any other sender are left to the base class.
    if (!sender || sender->GetName() != "map_control") return;
    if (code == kEventEnterLocation) {
        EnterLocation(params);
    } else if (code == kEventAllLocationsCompleted) {
        ShowGameScreen("GS_Final", nullptr);
    }
}

void TQuillmarchGameScreenMap::EnterLocation(Ref<IParamCollection> params) {
    // The scene needs a collection to carry the snapshot even when the
    // event came without one.
    if (!params) params = NewParams();
    const Ref<IParamCollection> profile = ProfileParams();
    const std::string location = TextOrEmpty(params->GetValue("active_map_part", Variant("")));
    // Without a profile the mosaic is never treated as pending.
    const bool mosaicPending =
        profile && ProfileText(profile, "big_mosaic_completed_" + location, "no") == "no";
    params->SetValue("surface", Variant(MakeSnapshot()));
    params->SetValue("show_scroll", Variant(mosaicPending ? "no" : "yes"));
    ShowGameScreen("GS_Scene", params);
    if (mosaicPending) {
        // The mosaic opens above the scene and scrolls the map's picture
        // away; the scene below opened without a scroll.
        params->SetValue("show_scroll", Variant("yes"));
        ShowGameScreen("GS_GameBigMosaic", params);
    }
}

Ref<ISurface> TQuillmarchGameScreenMap::MakeSnapshot() {
    // The old surface is reused only at exactly 1024 × 768. Otherwise a new one is made. When the
    // engine or the surface is missing, the result is null and snapshot_ stays null.
    if (snapshot_ && snapshot_->GetWidth() == kMapScreenWidth &&
        snapshot_->GetHeight() == kMapScreenHeight) {
        snapshot_->Clear();
    } else {
        const Ref<IEngine> engine = GetEngine();
        snapshot_ = engine ? engine->CreateSurface() : nullptr;
        if (!snapshot_) return nullptr;
        snapshot_->SetSize(kMapScreenWidth, kMapScreenHeight);
    }
    Render(*snapshot_);
    return snapshot_;
}

void TQuillmarchGameScreenMap::PrepareMapSurface(const Ref<IParamCollection>& params) {
    if (const Ref<IWidget> picture = FindWidget("map_surface")) {
        picture->SetTop(0.0);
        // Reset to full height from the top, so a picture scrolled on an earlier visit starts
        // whole.
        picture->SetProperty("shifttop", Variant(0));
        picture->SetProperty("height", Variant(kMapScreenHeight));
        if (params) {
            picture->SetProperty("surface", params->GetValue("surface", Variant()));
            picture->SetVisible(true);
        } else {
            picture->SetVisible(false);
        }
    }
    if (const Ref<IWidget> edge = FindWidget("scroll")) {
        double y = 0;
        const Variant start = edge->GetProperty("start_y");
        // A missing "start_y" and one that is not a number both put the edge at 0.
        if (!start.IsUnassigned() && !TryTextToFloat(start.ToString(), y)) y = 0;
        edge->SetTop(y);
    }
}

void RegisterMapScreenClasses() {
    RegisterObjectClass(ClassOf<TQuillmarchGameScreenMap>(), "QuillmarchGameScreenMap");
}
