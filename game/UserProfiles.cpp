/*
 * Keeps the players' profiles, each a parameter collection saved under a "params" child plus one
 * free text saved under "datastorage", and a collection of them by name that also tracks the
 * current one. When the collection is read, each stored item goes through CreateItem, which finds
 * or adds the profile of that name. Reading therefore merges into existing profiles instead of
 * duplicating them. Load and Save pass the collection to the player-file helpers with the format
 * from FileFormat. KeepNewPlayer decides what happens when the save after adding a player fails.
 */
#include "game/UserProfiles.h"

#include "core/base/Log.h"
#include "game/GameConfig.h"

// ---------------------------------------------------------------------------
// TUserProfile

void TUserProfile::Create() {
    TPersistObject::Create();
    SetNodeName("userprofile");
    // The parameter collection exists from creation on, so GetParams and LoadFrom always have one
    // to work with.
    params_ = Query<IParamCollection>(CreateAbstractObject(ClassOf<TParamCollection>()));
}

void TUserProfile::LoadFrom(const Ref<IHierStorage>& storage) {
    TPersistObject::LoadFrom(storage);
    LoadChildObject(params_, storage, "params", 0);
    // The text is replaced only when a "datastorage" child exists, so loading into an existing
    // profile without that child keeps its text. An unassigned value becomes the empty string.
    if (storage && storage->GetChildCount("datastorage") > 0) {
        const Variant text = storage->GetChildText("datastorage");
        dataStorage_ = text.IsUnassigned() ? std::string() : text.ToString();
    }
}

void TUserProfile::SaveTo(const Ref<IHierStorage>& storage) {
    TPersistObject::SaveTo(storage);
    SaveChildObject(params_, storage, "params");
    // Empty text writes no child, and on reload LoadFrom then leaves the held text as it is.
    if (!dataStorage_.empty()) storage->SetChildText("datastorage", Variant(dataStorage_));
}

// ---------------------------------------------------------------------------
// TUserProfileCollection

void TUserProfileCollection::Create() {
    TPersistItemCollection::Create();
    SetNodeName("userprofiles");
    SetItemNodeName("userprofile");
}

void TUserProfileCollection::Delete(const Variant& key) {
    TPersistItemCollection::Delete(key);
    // Looking the current profile up again by its name turns current_ null exactly when the
    // removed profile was the current one.
    if (current_) SetCurrent(current_->GetName());
}

void TUserProfileCollection::Clear() {
    TPersistItemCollection::Clear();
    // Without this, current_ would still hold a profile that is no longer in the collection.
    current_ = nullptr;
}

void TUserProfileCollection::SetCurrent(const std::string& name) {
    current_ = GetItem(Variant(name));
}

Ref<IUserProfile> TUserProfileCollection::FindOrAdd(const std::string& name) {
    // An existing profile is returned even when its name would fail the text check, which applies
    // only to new names.
    if (Ref<IUserProfile> profile = GetItem(Variant(name))) return profile;
    if (!IsStorableText(name)) {
        Log(kPlayerLogModule, "No profile is made for a name that is not UTF-8 text");
        return nullptr;
    }
    Ref<IUserProfile> profile = Query<IUserProfile>(CreateAbstractObject(ClassOf<TUserProfile>()));
    profile->SetName(name);
    Add(profile);
    return profile;
}

Ref<IInterface> TUserProfileCollection::CreateItem(const Ref<IHierStorage>& node) {
    // An item without a "name" value maps to the nameless profile.
    return FindOrAdd(ReadString(node, "name", ""));
}

void TUserProfileCollection::LoadFrom(const Ref<IHierStorage>& storage) {
    TPersistItemCollection::LoadFrom(storage);
    // No current name is no current profile, not the nameless one: SaveTo
    // writes the name (empty too) exactly when a profile is current.
    current_ = nullptr;
    if (!storage) return;
    // The first value named "current_user_profile_name" wins. Without one, current_ stays null
    // from the reset above.
    for (int32_t i = 0; i < storage->GetValueCount(); ++i) {
        if (storage->GetValueName(i) == "current_user_profile_name") {
            // A name that matches no loaded profile leaves no profile current.
            SetCurrent(storage->GetValueAt(i, Variant("")).ToString());
            return;
        }
    }
}

void TUserProfileCollection::SaveTo(const Ref<IHierStorage>& storage) {
    TPersistItemCollection::SaveTo(storage);
    if (current_) storage->SetValue("current_user_profile_name", Variant(current_->GetName()));
}

TPlayerFileFormat TUserProfileCollection::FileFormat() {
    return {GetUsersFileName(), "userprofiles", GetUsersFileKey()};
}

TPlayerFileLoad TUserProfileCollection::Load(const Ref<IEngine>& engine) {
    if (!engine) return TPlayerFileLoad::kMissing;
    const TPlayerFileFormat format = FileFormat();
    return LoadUserPlayerFile(engine, format, *this);
}

bool TUserProfileCollection::Save(const Ref<IEngine>& engine) {
    return SavePlayerFile(engine, FileFormat(), Ref<IPersistObject>(this));
}

bool KeepNewPlayer(IUserProfileCollection& profiles, const Ref<IEngine>& engine,
                   const std::string& name, const std::string& previous) {
    // When saving is already off for the run, keeping the player in memory counts as kept.
    if (profiles.Save(engine) || IsSavingOff(engine)) return true;
    // A count of one means the new player is the only profile.
    if (profiles.GetCount() == 1) {
        TurnSavingOff(TUserProfileCollection::FileFormat().fileName, LastPlayerFileNotSaved());
        return true;
    }
    // Undo: the new player is removed and the previous one restored. If previous names no profile,
    // none is current.
    profiles.Delete(Variant(name));
    profiles.SetCurrent(previous);
    return false;
}
