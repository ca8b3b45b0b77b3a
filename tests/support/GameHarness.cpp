/*
 * Extends the engine harness with a player data folder exported as XDG_DATA_HOME and a freshly
 * started global options store. It adds lookups into the running TGame's screens, stack and top
 * window. Each lookup starts from Game(), which is null before Start or when the game is not a
 * TGame, so the lookups then answer null or an empty string.
 */
#include "tests/support/GameHarness.h"

#include <gtest/gtest.h>

#include "game/GlobalOptions.h"
#include "widgets/WidgetUtils.h"

TGameHarness::TGameHarness(int32_t width, int32_t height)
    : TEngineHarness("game", width, height),
      xdg_("XDG_DATA_HOME", userDataHome_.Path().string().c_str()) {
    // The options store is read once per process: it starts afresh here.
    DoneGlobalOptions();
    InitGlobalOptions();
}

TGameHarness::~TGameHarness() {
    // The game ends before the store is reset, so its Done writes through the store it used. The
    // reset then leaves a fresh store for the next test.
    Stop();
    DoneGlobalOptions();
    InitGlobalOptions();
}

TGame* TGameHarness::Game() const {
    return Started() ? dynamic_cast<TGame*>(Engine().GetGame().get()) : nullptr;
}

Ref<IGameScreenSlave> TGameHarness::Screen(std::string_view name) const {
    TGame* game = Game();
    return game ? game->GetAllScreens()->GetItem(Variant(std::string(name))) : nullptr;
}

Ref<IGameScreenSlave> TGameHarness::Top() const {
    TGame* game = Game();
    return game ? game->GetTopScreen() : nullptr;
}

std::string TGameHarness::StackNames() const {
    TGame* game = Game();
    if (!game) return {};
    std::string names;
    const int32_t count = game->GetStack()->GetCount();
    for (int32_t i = 0; i < count; ++i) {
        if (!names.empty()) names += " ";
        const Ref<IGameScreenSlave> screen = game->GetStack()->At(i);
        // A null slot still gets the name "?", so the name count always matches the stack count.
        names += screen ? screen->GetName() : "?";
    }
    return names;
}

Ref<IWidget> TGameHarness::Find(std::string_view path) const {
    const Ref<IGameScreenSlave> top = Top();
    const Ref<IWindow> window = top ? top->GetWindow() : nullptr;
    return window ? window->FindWidget(path) : nullptr;
}

TPoint TGameHarness::CenterOf(std::string_view path) const {
    const Ref<IWidget> widget = Find(path);
    if (!widget) {
        ADD_FAILURE() << "No widget at \"" << path << "\" on the top screen";
        return {};
    }
    const TRect bounds = GetWidgetScreenBounds(widget);
    // The sums are taken in 64 bits so they cannot overflow. For example, left 10 and right 21
    // give x 15.
    return {int32_t((int64_t{bounds.left} + bounds.right) / 2),
            int32_t((int64_t{bounds.top} + bounds.bottom) / 2)};
}

void TGameHarness::ClickAt(std::string_view path, uint8_t sdlButton) {
    const TPoint at = CenterOf(path);
    Click(at.x, at.y, sdlButton);
}

void TGameHarness::CutDrag(const std::string& cover, int32_t x, int32_t y) {
    if (cover.empty()) {
        // Clearing the buttons drops the held state without sending any release event.
        Platform().SetMouseButtons(0);
        return;
    }
    TGame* game = Game();
    // ASSERT_TRUE returns from this function on failure, so no release is sent and nothing is
    // closed.
    ASSERT_TRUE(game && game->ShowGameScreen(cover, nullptr)) << cover;
    MouseUp(x, y);
    ASSERT_TRUE(game->CloseGameScreen(Screen(cover), nullptr)) << cover;
    Step(1);
}

std::string TGameHarness::UserDir() const {
    return GetUserDataDir();
}
