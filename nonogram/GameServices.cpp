/*
 * Reaches the game through a widget's owner. The owner's event handler is queried as a game
 * screen, and that screen gives the game object, whether the screen is covered, the current
 * profile's values and the cursors. Each helper returns null or does nothing as soon as a link of
 * that chain is missing. ShowFirstErrorHelp builds on the profile lookup: it marks the profile,
 * sets two text variables and asks the game to show the help screen.
 */
#include "nonogram/GameServices.h"

#include <algorithm>

#include "core/lang/MultiLanguages.h"
#include "game/GameScreen.h"

Ref<IGameScreenOwner> GameOwnerOf(IWidgetOwner* owner) {
    const Ref<IEventHandler> handler = owner ? owner->GetEventHandler() : nullptr;
    const Ref<TGameScreen> screen = Query<TGameScreen>(handler);
    return screen ? screen->GetGameScreenOwner() : nullptr;
}

bool ScreenCovered(IWidgetOwner* owner) {
    const Ref<IEventHandler> handler = owner ? owner->GetEventHandler() : nullptr;
    const Ref<TGameScreen> screen = Query<TGameScreen>(handler);
    // Covered means the screen's shown flag is off. A handler that is not a game screen gives
    // false, not true.
    return screen && !screen->GetShown();
}

Ref<IParamCollection> CurrentProfileParams(IWidgetOwner* owner) {
    const Ref<IGameScreenOwner> game = GameOwnerOf(owner);
    const Ref<IUserProfileCollection> profiles = game ? game->GetUserProfiles() : nullptr;
    const Ref<IUserProfile> profile = profiles ? profiles->GetCurrent() : nullptr;
    return profile ? profile->GetParams() : nullptr;
}

void SetGameCursor(IWidgetOwner* owner, const std::string& name) {
    const Ref<IGameScreenOwner> game = GameOwnerOf(owner);
    if (const Ref<ICursorCollection> cursors = game ? game->GetCursors() : nullptr) {
        cursors->SetCurrentCursor(name);
    }
}

void ShowFirstErrorHelp(IWidgetOwner* owner, const std::string& textKey, int32_t allowed,
                        int32_t made) {
    const Ref<IParamCollection> profile = CurrentProfileParams(owner);
    // Any stored value other than "no", such as "yes", means the help was already shown. A profile
    // without the value counts as "no".
    if (!profile || TextOrEmpty(profile->GetValue("show_hint_error", Variant("no"))) != "no")
        return;
    // The mark is set before the screen is asked for, so a second error does not show the help
    // again even when the game shows nothing.
    profile->SetValue("show_hint_error", Variant("yes"));
    SetTextVariable("errors_allowed", std::to_string(allowed));
    // Clamped at zero: with allowed 3 and made 5 the variable is "0", not "-2".
    SetTextVariable("errors_left", std::to_string(std::max(0, allowed - made)));
    const Ref<IParamCollection> show =
        Query<IParamCollection>(CreateAbstractObject(ClassOf<TParamCollection>()));
    // Given as the label's text, so that the screen translates it anew.
    show->SetValue("label_message", Variant(textKey));
    if (const Ref<IGameScreenOwner> game = GameOwnerOf(owner))
        game->ShowGameScreen("GS_HintError", show);
}
