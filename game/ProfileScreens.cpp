/*
 * Lets the player choose, create and delete profiles. The name-entry screen accepts a trimmed name
 * only when the profile collection does not already hold it. The list screen caches its list box
 * between AttachOwner and DetachOwner. It puts a create-new-user row above one row per profile and
 * tracks the chosen name in selectedName_. Child screens (GS_NewUser, GS_QueryDeleteProfile)
 * report back through ChildScreenClosed. Accepting makes selectedName_ the current profile and
 * saves the collection through the engine.
 */
#include "game/ProfileScreens.h"

#include <exception>

#include "game/GameConfig.h"
#include "game/PlayerDataFile.h"
#include "game/UserProfiles.h"

// ---------------------------------------------------------------------------
// New user

bool TGameScreenNewUser::IsNameFree(const std::string& name) {
    // An empty name is never free; with no owner or no profile collection, any other name counts
    // as free.
    if (name.empty()) return false;
    IGameScreenOwner* owner = GetOwner();
    const Ref<IUserProfileCollection> profiles = owner ? owner->GetUserProfiles() : nullptr;
    return !profiles || !profiles->GetItem(Variant(name));
}

void TGameScreenNewUser::Finish(bool accepted) {
    if (!accepted) {
        CloseGameScreen(nullptr);
        return;
    }
    const std::string name = Entry().TrimmedName();
    // A taken name opens GS_QueryNotUniqueName on top and leaves this screen open, so the player
    // can type another name.
    if (!IsNameFree(name)) {
        ShowGameScreen("GS_QueryNotUniqueName", nullptr);
        return;
    }
    CloseGameScreen(OneParam("user_name", Variant(name)));
}

// ---------------------------------------------------------------------------
// The profile list

Ref<IUserProfileCollection> TGameScreenUserProfiles::Profiles() const {
    IGameScreenOwner* owner = GetOwner();
    return owner ? owner->GetUserProfiles() : nullptr;
}

void TGameScreenUserProfiles::SaveProfiles() {
    if (const Ref<IUserProfileCollection> profiles = Profiles()) profiles->Save(GetEngine());
}

void TGameScreenUserProfiles::AttachOwner(IGameScreenOwner* owner) {
    TGameScreen::AttachOwner(owner);
    // The widgets are looked up only after the base class has attached the owner; list_ stays null
    // when the screen has no "listbox_profiles".
    list_ = Query<IListBoxControl>(FindWidget("listbox_profiles"));
}

void TGameScreenUserProfiles::DetachOwner() {
    // Cleared before the base detach, so no later call reaches a list box of a detached screen.
    list_ = nullptr;
    TGameScreen::DetachOwner();
}

void TGameScreenUserProfiles::BeforeShow(const Ref<IParamCollection>& params) {
    TGameScreen::BeforeShow(params);
    const Ref<IListBoxControl> list = list_;
    if (!list) return;
    // Row 0 is always the create-new-user row, so profile k sits at row k + 1.
    list->AddItem(GetNewUserText(), "");
    const Ref<IUserProfileCollection> profiles = Profiles();
    if (!profiles) return;
    // With no current profile, selectedName_ keeps whatever it held from before.
    if (const Ref<IUserProfile> current = profiles->GetCurrent())
        selectedName_ = current->GetName();
    for (int32_t k = 0; k < profiles->GetCount(); ++k) {
        const Ref<IUserProfile> profile = profiles->GetItem(Variant(k));
        if (!profile) continue;
        const std::string name = profile->GetName();
        list->AddItem(name, "");
        // With profiles Ann and Bob and Bob current, the rows are 0 new user, 1 Ann, 2 Bob, and
        // row 2 is selected.
        if (name == selectedName_) list->SetItemIndex(k + 1);
    }
}

void TGameScreenUserProfiles::Hide() {
    // Holds a reference to this screen until the method returns, so list_ can still be cleared
    // after the base Hide.
    const Ref<IGameScreenSlave> self(this);
    TGameScreen::Hide();
    if (const Ref<IListBoxControl> list = list_) list->Clear();
}

void TGameScreenUserProfiles::HandleEvent(const Ref<IWidget>& sender, int32_t code,
                                          const Ref<IParamCollection>& params) {
    const Ref<IGameScreenSlave> self(this);
    TGameScreen::HandleEvent(sender, code, params);
    if (!sender) return;
    const std::string name = sender->GetName();
    const Ref<IListBoxControl> list = list_;
    if (name == "listbox_profiles" && list) {
        if (code == 5) {
            const int32_t index = list->GetItemIndex();
            // Choosing row 0 opens a child screen instead of selecting, and GS_NewUser is offered
            // only below kMaxProfiles profiles.
            if (index == 0) {
                const Ref<IUserProfileCollection> profiles = Profiles();
                const int32_t count = profiles ? profiles->GetCount() : 0;
                ShowGameScreen(count < kMaxProfiles ? "GS_NewUser" : "GS_TooManyProfiles", nullptr);
            } else {
                selectedName_ = list->GetItem(Variant(index));
            }
        } else if (code == 6) {
            // Code 6 from the list accepts the current selection as if OK had been clicked.
            Close(true);
        }
        return;
    }
    if (code != 1) return;
    if (name == "button_ok") {
        Close(true);
    } else if (name == "button_cancel") {
        Close(false);
    } else if (name == "button_delete" && list && list->GetItemIndex() > 0) {
        ShowGameScreen(
            "GS_QueryDeleteProfile",
            OneParam("user_name", Variant(list->GetItem(Variant(list->GetItemIndex())))));
    }
}

void TGameScreenUserProfiles::ChildScreenClosed(const std::string& screenName,
                                                const Ref<IParamCollection>& results) {
    const Ref<IGameScreenSlave> self(this);
    TGameScreen::ChildScreenClosed(screenName, results);
    if (!results) return;
    if (screenName == "GS_NewUser") {
        try {
            const Ref<IParam> name = results->GetParam(Variant("user_name"));
            const Ref<IUserProfileCollection> profiles = Profiles();
            if (!name || !profiles) return;
            const std::string wanted = name->GetValue().ToString();
            // Checked before FindOrAdd, which adds the profile when missing, so only a profile
            // made here is handed to KeepNewPlayer.
            const bool existed = profiles->GetItem(Variant(wanted)) != nullptr;
            if (const Ref<IUserProfile> profile = profiles->FindOrAdd(wanted)) {
                // The previous current name is passed to KeepNewPlayer.
                const Ref<IUserProfile> previous = profiles->GetCurrent();
                profiles->SetCurrent(profile->GetName());
                // Not on the disk, so not made: the game tells the player why,
                // and the list stays as it was. The only player lives in
                // memory when it cannot be kept.
                if (!existed && !KeepNewPlayer(*profiles, GetEngine(), profile->GetName(),
                                               previous ? previous->GetName() : std::string())) {
                    return;
                }
                // Close(true) makes this name current again and saves the collection.
                selectedName_ = profile->GetName();
                Close(true);
            }
        } catch (const std::exception&) {
            // The list stays as it was.
        }
    } else if (screenName == "GS_QueryDeleteProfile") {
        const Variant button = results->GetValue("Button", Variant());
        // Only "button_yes" deletes; a missing or other answer leaves the profiles alone.
        if (!button.IsUnassigned() && button.ToString() == "button_yes") DeleteSelectedProfile();
    }
}

void TGameScreenUserProfiles::DeleteSelectedProfile() {
    const Ref<IListBoxControl> list = list_;
    const Ref<IUserProfileCollection> profiles = Profiles();
    if (!list || !profiles) return;
    const int32_t index = list->GetItemIndex();
    // The query is only asked about a profile's row; anything else (the
    // create-new-user row, a row past the profiles) deletes nothing.
    if (index < 1 || index > profiles->GetCount()) return;
    // The profile index is the row less one: deleting row 2 removes profile 1 and then list row 2.
    profiles->Delete(Variant(index - 1));
    list->DeleteItem(Variant(index));
    const int32_t selected = list->GetItemIndex();
    // When no profile row is left selected, no profile is current, and GS_NewUser is shown with
    // "Necessary" so the player cannot cancel it.
    if (selected <= 0) {
        profiles->SetCurrent("");
        ShowGameScreen("GS_NewUser", OneParam("Necessary", Variant(true)));
    } else {
        selectedName_ = list->GetItem(Variant(selected));
        // The current profile is replaced only when the collection no longer has one.
        if (!profiles->GetCurrent()) profiles->SetCurrent(selectedName_);
    }
    SaveProfiles();
}

void TGameScreenUserProfiles::Close(bool accepted) {
    const Ref<IGameScreenSlave> self(this);
    // A cancelled close, or one without a list box, changes neither the current profile nor the
    // saved file.
    if (accepted && list_) {
        if (const Ref<IUserProfileCollection> profiles = Profiles()) {
            profiles->SetCurrent(selectedName_);
            SaveProfiles();
        }
    }
    CloseGameScreen(nullptr);
}

void RegisterProfileScreenClasses() {
    // Maps each class to the name under which screens of that class are created.
    RegisterObjectClass(ClassOf<TGameScreenNewUser>(), "GameScreenNewUser");
    RegisterObjectClass(ClassOf<TGameScreenUserProfiles>(), "GameScreenUserProfiles");
}
