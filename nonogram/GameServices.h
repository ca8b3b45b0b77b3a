// What the nonogram widgets reach of the game through their screen: the
// game object (options, profiles, cursors, the screen stack). A widget's
// owner chain ends at its screen, the tree's event handler.
#pragma once

#include <cstdint>
#include <string>

#include "game/GameShellInterfaces.h"

// The game of the screen that holds the owner's tree; null outside a game
// screen or before the screen joined a game.
Ref<IGameScreenOwner> GameOwnerOf(IWidgetOwner* owner);
// Whether another screen covers the one that holds the owner's tree: it was
// deactivated and is not on top again yet. False outside a game screen.
bool ScreenCovered(IWidgetOwner* owner);
// The current profile's named values; null without a current profile.
Ref<IParamCollection> CurrentProfileParams(IWidgetOwner* owner);
// Makes the game's cursor of that name current; nothing without cursors.
void SetGameCursor(IWidgetOwner* owner, const std::string& name);

// The help on errors ("GS_HintError"), shown once per player at their first
// error: its text, the language key textKey, is translated now with the
// text variables "errors_allowed" := allowed and "errors_left" := what is
// left of them after made. Each game sets both, so the help never shows
// another game's numbers or none. Nothing without a current profile.
void ShowFirstErrorHelp(IWidgetOwner* owner, const std::string& textKey, int32_t allowed,
                        int32_t made);
