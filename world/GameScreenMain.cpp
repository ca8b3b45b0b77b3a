/*
 * The main menu screen. Create makes an empty level catalogue, LoadFrom fills it from storage, and
 * AttachOwner publishes it to the owner and keeps weak references to the "medallion" and
 * "scenario_group" widgets until DetachOwner drops them. Show and every ChildScreenClosed call end
 * by refreshing the greeting and the medallion, and that greeting step opens "GS_NewUser" while no
 * profile is current. HandleEvent sends the start button to the story or the map with a snapshot
 * of the menu. ChildScreenClosed picks a follow-up screen from the name of the screen that closed.
 */
#include "world/GameScreenMain.h"

#include <exception>

#include "core/base/Log.h"
#include "core/base/Utf8.h"
#include "core/lang/MultiLanguages.h"
#include "core/persist/Params.h"
#include "engine/surface/EngineSurface.h"
#include "game/PlayerDataFile.h"
#include "game/UserProfiles.h"
#include "widgets/TextWidget.h"
#include "world/Medallion.h"

namespace {

// The snapshot handed to the next screen for its scroll-in.
constexpr int32_t kSnapshotWidth = 1024;
constexpr int32_t kSnapshotHeight = 768;

// Reads a profile value as text, using the fallback only when the key is missing. A value that is
// present but unassigned or null becomes an empty string, which never equals "no". So a null
// "show_history" counts as a returning player and the start button goes straight to the map.
std::string ProfileText(const Ref<IUserProfile>& profile, const std::string& key,
                        const char* fallback) {
    const Variant value = profile->GetParams()->GetValue(key, Variant(std::string(fallback)));
    return value.IsUnassigned() || value.IsNull() ? std::string() : value.ToString();
}

}  // namespace

// levels_ is set here, before LoadFrom fills it and AttachOwner publishes it.
void TQuillmarchGameScreenMain::Create() {
    TGameScreen::Create();
    levels_ = Query<IQuillmarchLevelDefRefCollection>(
        CreateAbstractObject(ClassOf<TQuillmarchLevelDefRefCollection>()));
}

void TQuillmarchGameScreenMain::LoadFrom(const Ref<IHierStorage>& storage) {
    TGameScreen::LoadFrom(storage);
    // Without storage the catalogue stays as Create left it.
    if (storage) LoadChildObject(Ref<IInterface>(levels_), storage, "levels", 0);
}

void TQuillmarchGameScreenMain::AttachOwner(IGameScreenOwner* owner) {
    TGameScreen::AttachOwner(owner);
    // The catalogue is published first. With a null owner nothing is published, but the widgets
    // are still looked up.
    if (owner) owner->SetOptionValue("level_def_refs", Variant(levels_));
    const Ref<IWidget> medallion = FindWidget("medallion");
    const Ref<IWidget> group = FindWidget("scenario_group");
    if (!medallion) Log("WORLD", "main menu " + GetName() + ": no \"medallion\"");
    if (!group) Log("WORLD", "main menu " + GetName() + ": no \"scenario_group\"");
    // Weak references keep this screen from holding the widgets alive. A widget that is missing
    // stores an empty reference, so ClearScenarioGroup and RefreshMedallion then do nothing.
    medallion_ = Weak<IWidget>(medallion);
    scenarioGroup_ = Weak<IWidget>(group);
}

void TQuillmarchGameScreenMain::DetachOwner() {
    // Dropped before the base detach, so later calls on a detached screen find nothing to lock.
    medallion_ = nullptr;
    scenarioGroup_ = nullptr;
    TGameScreen::DetachOwner();
}

// Null when there is no owner, no profile collection or no current profile. Every caller checks
// for that.
Ref<IUserProfile> TQuillmarchGameScreenMain::CurrentProfile() {
    IGameScreenOwner* owner = GetOwner();
    const Ref<IUserProfileCollection> profiles = owner ? owner->GetUserProfiles() : nullptr;
    return profiles ? profiles->GetCurrent() : nullptr;
}

void TQuillmarchGameScreenMain::SaveProfiles() {
    IGameScreenOwner* owner = GetOwner();
    // With no owner or no collection the save is skipped without a message.
    if (const Ref<IUserProfileCollection> profiles = owner ? owner->GetUserProfiles() : nullptr) {
        profiles->Save(owner->GetEngine());
    }
}

void TQuillmarchGameScreenMain::UpdateWelcome() {
    IGameScreenOwner* owner = GetOwner();
    const Ref<IUserProfileCollection> profiles = owner ? owner->GetUserProfiles() : nullptr;
    // Without a collection there is neither a greeting nor a new-user prompt.
    if (!profiles) return;
    if (const Ref<IUserProfile> profile = profiles->GetCurrent()) {
        if (const Ref<IWidget> welcome = FindWidget("welcome_message")) {
            // A player who has not begun the journey yet is new here, not back
            // (when the texts have a greeting for that).
            const bool isNew = ProfileText(profile, "show_history", "no") == "no" &&
                               LanguageStringExists("welcome_new");
            // Each call sets "username" to the name it is given before translating, so the
            // greeting always carries that exact name.
            const auto greeting = [isNew](const WideString& name) {
                SetTextVariable("username", WideToUTF8(name));
                return UTF8ToWide(Translate(isNew ? "%welcome_new%" : "%welcome%"));
            };
            const WideString name = UTF8ToWide(profile->GetName());
            if (const Ref<ITextWidget> text = Query<ITextWidget>(welcome)) {
                // The name as typed (never translated again), shortened as
                // far as the greeting needs to fit.
                text->SetText(FitWithEllipsis(*text, name, greeting));
            } else {
                // A widget without the text interface gets the full greeting, never shortened, as
                // a UTF-8 property.
                welcome->SetProperty("text_utf8", Variant(WideToUTF8(greeting(name))));
            }
            // Other texts that name the player name them whole.
            SetTextVariable("username", profile->GetName());
        }
        // Any current profile ends the method here, even when the welcome widget is missing. Only
        // the no-profile case goes on to the prompt.
        return;
    }
    // When "GS_NewUser" closes, ChildScreenClosed calls UpdateWelcome again, so the prompt reopens
    // until a profile is current.
    const Ref<IParamCollection> params = NewParams();
    params->SetValue("Necessary", Variant(true));
    ShowGameScreen("GS_NewUser", params);
}

void TQuillmarchGameScreenMain::ClearScenarioGroup() {
    const Ref<IWidget> group = scenarioGroup_.Lock();
    if (const Ref<IWidgetCollection> children = group ? group->GetChildren() : nullptr) {
        children->Clear();
    }
}

void TQuillmarchGameScreenMain::RefreshMedallion() {
    // Sent on every show and after every child screen closes, so the medallion follows the
    // player's latest progress.
    if (const Ref<IWidget> medallion = medallion_.Lock()) {
        medallion->ExecuteCommand(kCommandShowMedallion, nullptr);
    }
}

// Returns null when there is no engine or no surface could be made. The start button then passes a
// null "surface" value.
Ref<ISurface> TQuillmarchGameScreenMain::Snapshot() {
    const Ref<IEngine> engine = GetEngine();
    const Ref<ISurface> surface = engine ? engine->CreateSurface() : nullptr;
    if (!surface) return nullptr;
    surface->SetSize(kSnapshotWidth, kSnapshotHeight);
    // Draws the menu as it is at this moment, before the next screen replaces it.
    Render(*surface);
    return surface;
}

void TQuillmarchGameScreenMain::Show(const Ref<IParamCollection>& params) {
    // Holds a reference to this screen for the whole call, so it stays alive even if a screen
    // change inside drops its other references.
    const Ref<TQuillmarchGameScreenMain> self(this);
    TGameScreen::Show(params);
    UpdateWelcome();
    RefreshMedallion();
    // The scenario group is emptied on every show, after the greeting and the medallion.
    ClearScenarioGroup();
}

void TQuillmarchGameScreenMain::HandleEvent(const Ref<IWidget>& sender, int32_t code,
                                            const Ref<IParamCollection>& params) {
    const Ref<TQuillmarchGameScreenMain> self(this);
    TGameScreen::HandleEvent(sender, code, params);
    if (!sender) return;
    const std::string name = sender->GetName();
    // Only event code 1 from the start button starts the game.
    if (name == "button_start" && code == 1) {
        const Ref<IParamCollection> next = NewParams();
        next->SetValue("surface", Variant(Snapshot()));
        next->SetValue("show_scroll", Variant("yes"));
        const Ref<IUserProfile> profile = CurrentProfile();
        // With no profile the player goes to the map. A missing key reads as "no", so a new player
        // sees the story first. The flag is set to "yes" in memory only and is not saved here.
        if (profile && ProfileText(profile, "show_history", "no") == "no") {
            profile->GetParams()->SetValue("show_history", Variant("yes"));
            // Only the story gets the snapshot and the scroll flag. When it closes, the map is
            // opened with no parameters.
            ShowGameScreen("GS_History", next);
        } else {
            ShowGameScreen("GS_Map", next);
        }
    }
    // A separate test, since a sender matches at most one of the two names.
    if (name == "button_exit" && code == 1) ShowGameScreen("GS_Quit", nullptr);
}

void TQuillmarchGameScreenMain::ChildScreenClosed(const std::string& screenName,
                                                  const Ref<IParamCollection>& results) {
    const Ref<TQuillmarchGameScreenMain> self(this);
    TGameScreen::ChildScreenClosed(screenName, results);
    IGameScreenOwner* owner = GetOwner();
    const Ref<IUserProfileCollection> profiles = owner ? owner->GetUserProfiles() : nullptr;
    // Nothing is made without both a collection and results. UpdateWelcome below then asks for a
    // profile again.
    if (screenName == "GS_NewUser" && profiles && results) {
        try {
            if (const Ref<IParam> userName = results->GetParam(Variant("user_name"))) {
                const std::string name = userName->GetValue().ToString();
                if (const Ref<IUserProfile> profile = profiles->FindOrAdd(name)) {
                    // The previous profile is read before SetCurrent replaces it. An empty name
                    // stands for there being no earlier profile.
                    const Ref<IUserProfile> previous = profiles->GetCurrent();
                    profiles->SetCurrent(name);
                    // A profile that is not on the disk is not made: the game
                    // tells the player why, and the greeting below asks again.
                    // The first one lives in memory when it cannot be kept.
                    KeepNewPlayer(*profiles, owner->GetEngine(), profile->GetName(),
                                  previous ? previous->GetName() : std::string());
                }
            }
        } catch (const std::exception& e) {
            // The greeting below asks for a profile again.
            Log("WORLD", std::string("the new profile was not made: ") + e.what());
        }
    } else if (screenName == "GS_Game" && results) {
        // The game's results are passed on unchanged. A game that closes without results shows no
        // score screen.
        ShowGameScreen("GS_HighScores", results);
    } else if (screenName == "GS_Map") {
        const Ref<IUserProfile> profile = CurrentProfile();
        // The flag is reset to "no" and saved before the bonus screen opens, so the screen shows
        // once each time something sets the flag to "yes".
        if (profile && ProfileText(profile, "new_bonus_levels_enabled", "no") == "yes") {
            profile->GetParams()->SetValue("new_bonus_levels_enabled", Variant("no"));
            SaveProfiles();
            ShowGameScreen("GS_BonusEnabled", nullptr);
        }
        // Runs on every map close, whether or not the bonus screen was shown.
        ClearScenarioGroup();
    } else if (screenName == "GS_History") {
        // The map opens first and the tutorial goes on top of it. A missing "tutorial_passed"
        // reads as "no", and nothing here changes it.
        ShowGameScreen("GS_Map", nullptr);
        const Ref<IUserProfile> profile = CurrentProfile();
        if (profile && ProfileText(profile, "tutorial_passed", "no") == "no") {
            const Ref<IParamCollection> params = NewParams();
            params->SetValue("tutorial_part", Variant("part1"));
            ShowGameScreen("GS_Tutorial", params);
        }
    }
    // Runs after every child screen, including ones with no branch above.
    UpdateWelcome();
    RefreshMedallion();
}

void RegisterMainScreenClasses() {
    // Registers the class under the name that screen storage refers to.
    RegisterObjectClass(ClassOf<TQuillmarchGameScreenMain>(), "QuillmarchGameScreenMain");
}
