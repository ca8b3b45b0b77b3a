/*
 * Checks how the input translator turns one SDL event, plus an optional text event paired with a
 * key press, into a short list of engine events. A fake state source stands in for the live
 * modifiers, held buttons and pointer, a 640×480 content area and the one window whose events are
 * translated. Most cases are rows of one table, each run through a fresh translator. The later
 * tests feed several events through one translator to show what it keeps between calls, such as
 * the character a press typed and which button a Ctrl-click became. Expected and actual lists are
 * compared as text, so a mismatch shows every field.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "platform/InputTranslator.h"

namespace {

// The window id the fake reports as current; events carrying any other id translate to nothing.
constexpr uint32_t kWindow = 7;

// Fixed answers for the state the translator asks about; each table row sets modifiers, buttons
// and pointer before translating.
struct TFakeState final : IInputStateSource {
    uint32_t modifiers = 0;
    uint32_t buttons = 0;
    TPlatformPoint pointer{0, 0};
    uint32_t CurrentKeyModifiers() override { return modifiers; }
    uint32_t CurrentMouseButtons() override { return buttons; }
    TPlatformPoint CurrentPointer() override { return pointer; }
    // The content area decides the inside flag: points below zero or at or beyond 640 across or
    // 480 down, such as -1,10 and 640,480, are outside.
    TPlatformPoint ContentSize() override { return {640, 480}; }
    uint32_t CurrentWindowId() override { return kWindow; }
};

SDL_Event Motion(int32_t x, int32_t y, uint32_t sdlButtons = 0, uint32_t window = kWindow) {
    SDL_Event e{};
    e.motion.type = SDL_MOUSEMOTION;
    e.motion.windowID = window;
    e.motion.x = x;
    e.motion.y = y;
    // state is SDL's held-button mask, which the translator renumbers for the engine: left 1,
    // right 2, middle 16.
    e.motion.state = sdlButtons;
    return e;
}

// clicks is SDL's count of quick successive presses; the table shows that 2 and 3 both translate
// as a double click.
SDL_Event Button(bool down, uint8_t button, uint8_t clicks, int32_t x = 3, int32_t y = 4,
                 uint32_t window = kWindow) {
    SDL_Event e{};
    e.button.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    e.button.windowID = window;
    e.button.button = button;
    e.button.clicks = clicks;
    e.button.x = x;
    e.button.y = y;
    return e;
}

// The wheel turned notches (positive away from the player) at x, y; sideways
// by across.
SDL_Event Wheel(int32_t notches, int32_t x = 5, int32_t y = 6, uint32_t direction = SDL_MOUSEWHEEL_NORMAL,
                int32_t across = 0, uint32_t window = kWindow) {
    SDL_Event e{};
    e.wheel.type = SDL_MOUSEWHEEL;
    e.wheel.windowID = window;
    e.wheel.x = across;
    e.wheel.y = notches;
    // The amounts are set both as whole notches and in the precise fields, so either reading gives
    // the same value.
    e.wheel.preciseX = float(across);
    e.wheel.preciseY = float(notches);
    e.wheel.direction = direction;
    e.wheel.mouseX = x;
    e.wheel.mouseY = y;
    return e;
}

SDL_Event Key(bool down, SDL_Scancode sc, SDL_Keycode sym, uint16_t mod = 0, bool repeat = false) {
    SDL_Event e{};
    e.key.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.windowID = kWindow;
    // An auto-repeated press translates the same as a first press.
    e.key.repeat = repeat;
    e.key.keysym.scancode = sc;
    e.key.keysym.sym = sym;
    e.key.keysym.mod = mod;
    return e;
}

SDL_Event Text(const char* utf8) {
    SDL_Event e{};
    e.text.type = SDL_TEXTINPUT;
    e.text.windowID = kWindow;
    // The copy stops one byte short of the buffer, and the last byte stays zero from the zeroed
    // event, so the text is terminated.
    std::strncpy(e.text.text, utf8, sizeof(e.text.text) - 1);
    return e;
}

SDL_Event Window(SDL_WindowEventID id, uint32_t window = kWindow) {
    SDL_Event e{};
    e.window.type = SDL_WINDOWEVENT;
    e.window.windowID = window;
    e.window.event = static_cast<uint8_t>(id);
    return e;
}

SDL_Event Quit() {
    SDL_Event e{};
    // A quit event names no window, and the table expects it translated all the same.
    e.type = SDL_QUIT;
    return e;
}

// The default x of 3 and y of 4 match Button's default position, so button rows only spell out
// their code.
TPlatformEvent M(int32_t code, int32_t x = 3, int32_t y = 4, uint32_t buttons = 0,
                 bool inside = true) {
    TPlatformEvent e;
    e.kind = TPlatformEventKind::Mouse;
    e.code = code;
    e.x = x;
    e.y = y;
    e.buttons = buttons;
    e.inside = inside;
    return e;
}

// Kind 1 is a press; a whole keystroke typed from text is 1, 2 then 3, all with one character.
TPlatformEvent K(int32_t kind, uint8_t ch, uint32_t modifiers = 0) {
    TPlatformEvent e;
    e.kind = TPlatformEventKind::Key;
    e.keyKind = kind;
    e.character = ch;
    e.modifiers = modifiers;
    return e;
}

TPlatformEvent Of(TPlatformEventKind kind) {
    TPlatformEvent e;
    e.kind = kind;
    return e;
}

// Every field is printed, including ones a kind does not use, so two events that differ anywhere
// give different text.
std::string Describe(const TPlatformEvent& e) {
    return "{kind " + std::to_string(static_cast<int>(e.kind)) + " code " + std::to_string(e.code) +
           " at " + std::to_string(e.x) + "," + std::to_string(e.y) + " buttons " +
           std::to_string(e.buttons) + " inside " + std::to_string(e.inside) + " key " +
           std::to_string(e.keyKind) + " char " + std::to_string(e.character) + " mods " +
           std::to_string(e.modifiers) + "}";
}

// One table row holds the SDL event, an optional paired text event, and the state the fake reports
// while the event is translated.
struct TCase {
    const char* name;
    SDL_Event event;
    bool withText;
    SDL_Event text;
    uint32_t modifiers;  // SDL modifiers held (for mouse buttons and lone text)
    uint32_t buttons;    // SDL buttons held (for activation and leaving)
    TPlatformPoint pointer;
    // The engine events in the order the translator must list them; an empty list means the event
    // is dropped.
    std::vector<TPlatformEvent> expected;
};

TCase C(const char* name, SDL_Event event, std::vector<TPlatformEvent> expected) {
    // C rows have no text and a neutral state; CT adds text, and CS sets modifiers, buttons and
    // pointer.
    return {name, event, false, {}, 0, 0, {0, 0}, std::move(expected)};
}
TCase CT(const char* name, SDL_Event event, const char* text,
         std::vector<TPlatformEvent> expected) {
    return {name, event, true, Text(text), 0, 0, {0, 0}, std::move(expected)};
}
TCase CS(const char* name, SDL_Event event, uint32_t modifiers, uint32_t buttons,
         TPlatformPoint pointer, std::vector<TPlatformEvent> expected) {
    return {name, event, false, {}, modifiers, buttons, pointer, std::move(expected)};
}

// Ctrl on a key press sets both the control and command bits, while the GUI key alone sets only
// command.
constexpr uint32_t kCtrlBits = kModControl | kModCommand;

// The wheel row with kCapacity + 8 notches shows the list filled exactly and the eight extra
// notches lost. When a key's paired text holds several characters, each but the last is typed
// whole and the key goes down with the last. The three malformed bytes thus give 3 + 3 + 1 = 7 key
// events, all with character 0, as do characters beyond Latin-1.
TEST(InputTranslator, TranslatesEachEventAsTheTableSays) {
    using K_ = TPlatformEventKind;
    // Mouse codes used below: move 10; left down, up and double 11, 12, 13; middle 14, 15, 16;
    // right 17, 18, 19; wheel away 20 and toward 21. For example, Ctrl turns a left press of 11
    // into 17, while a right press stays 17.
    const std::vector<TCase> cases = {
        // Mouse moves carry the held buttons: left 1, right 2, middle 16.
        C("move", Motion(5, 6), {M(10, 5, 6)}),
        C("drag left+middle", Motion(5, 6, SDL_BUTTON_LMASK | SDL_BUTTON_MMASK),
          {M(10, 5, 6, 1 | 16)}),
        C("drag right", Motion(5, 6, SDL_BUTTON_RMASK), {M(10, 5, 6, 2)}),
        C("move outside", Motion(700, 10), {M(10, 700, 10, 0, false)}),
        C("move left of window", Motion(-1, 10), {M(10, -1, 10, 0, false)}),
        C("move of another window", Motion(5, 6, 0, kWindow + 1), {}),
        // Buttons: down, double, up.
        C("left down", Button(true, SDL_BUTTON_LEFT, 1), {M(11)}),
        C("left double", Button(true, SDL_BUTTON_LEFT, 2), {M(13)}),
        C("left triple", Button(true, SDL_BUTTON_LEFT, 3), {M(13)}),
        C("left up", Button(false, SDL_BUTTON_LEFT, 1), {M(12)}),
        C("middle down", Button(true, SDL_BUTTON_MIDDLE, 1), {M(14)}),
        C("middle double", Button(true, SDL_BUTTON_MIDDLE, 2), {M(16)}),
        C("middle up", Button(false, SDL_BUTTON_MIDDLE, 1), {M(15)}),
        C("right down", Button(true, SDL_BUTTON_RIGHT, 1), {M(17)}),
        C("right double", Button(true, SDL_BUTTON_RIGHT, 2), {M(19)}),
        C("right up", Button(false, SDL_BUTTON_RIGHT, 1), {M(18)}),
        CS("ctrl-click is right", Button(true, SDL_BUTTON_LEFT, 1), KMOD_LCTRL, 0, {}, {M(17)}),
        CS("ctrl double click is right double", Button(true, SDL_BUTTON_LEFT, 2), KMOD_RCTRL, 0, {},
           {M(19)}),
        CS("ctrl with the right button stays right", Button(true, SDL_BUTTON_RIGHT, 1), KMOD_LCTRL,
           0, {}, {M(17)}),
        C("extra button has no code", Button(true, SDL_BUTTON_X1, 1), {}),
        C("button of another window", Button(true, SDL_BUTTON_LEFT, 1, 3, 4, 99), {}),
        C("button outside", Button(true, SDL_BUTTON_LEFT, 1, 640, 480),
          {M(11, 640, 480, 0, false)}),
        // The wheel: one event a notch, at the pointer, up 20 and down 21;
        // a flipped wheel's values are the other way round; sideways has no
        // code.
        C("wheel up", Wheel(1), {M(20, 5, 6)}),
        C("wheel down two notches", Wheel(-2, 7, 8), {M(21, 7, 8), M(21, 7, 8)}),
        C("flipped wheel up", Wheel(-1, 5, 6, SDL_MOUSEWHEEL_FLIPPED), {M(20, 5, 6)}),
        C("flipped wheel down", Wheel(1, 5, 6, SDL_MOUSEWHEEL_FLIPPED), {M(21, 5, 6)}),
        C("wheel sideways", Wheel(0, 5, 6, SDL_MOUSEWHEEL_NORMAL, 3), {}),
        C("wheel outside", Wheel(1, 700, 10), {M(20, 700, 10, 0, false)}),
        C("wheel of another window", Wheel(1, 5, 6, SDL_MOUSEWHEEL_NORMAL, 0, kWindow + 1), {}),
        C("a spin of more notches than one list holds",
          Wheel(-static_cast<int32_t>(TPlatformEventList::kCapacity) - 8),
          std::vector<TPlatformEvent>(TPlatformEventList::kCapacity, M(21, 5, 6))),
        // Keys with their own characters.
        C("Return", Key(true, SDL_SCANCODE_RETURN, SDLK_RETURN), {K(1, 13)}),
        C("keypad Enter", Key(true, SDL_SCANCODE_KP_ENTER, SDLK_KP_ENTER), {K(1, 3)}),
        C("Tab", Key(true, SDL_SCANCODE_TAB, SDLK_TAB), {K(1, 9)}),
        C("shift-Tab", Key(true, SDL_SCANCODE_TAB, SDLK_TAB, KMOD_LSHIFT), {K(1, 9, kModShift)}),
        C("Backspace", Key(true, SDL_SCANCODE_BACKSPACE, SDLK_BACKSPACE), {K(1, 8)}),
        C("Escape", Key(true, SDL_SCANCODE_ESCAPE, SDLK_ESCAPE), {K(1, 27)}),
        C("left", Key(true, SDL_SCANCODE_LEFT, SDLK_LEFT), {K(1, 28)}),
        C("right", Key(true, SDL_SCANCODE_RIGHT, SDLK_RIGHT), {K(1, 29)}),
        C("up", Key(true, SDL_SCANCODE_UP, SDLK_UP), {K(1, 30)}),
        C("down", Key(true, SDL_SCANCODE_DOWN, SDLK_DOWN), {K(1, 31)}),
        C("Home", Key(true, SDL_SCANCODE_HOME, SDLK_HOME), {K(1, 1)}),
        C("End", Key(true, SDL_SCANCODE_END, SDLK_END), {K(1, 4)}),
        C("Page Up", Key(true, SDL_SCANCODE_PAGEUP, SDLK_PAGEUP), {K(1, 11)}),
        C("Page Down", Key(true, SDL_SCANCODE_PAGEDOWN, SDLK_PAGEDOWN), {K(1, 12)}),
        C("Delete", Key(true, SDL_SCANCODE_DELETE, SDLK_DELETE), {K(1, 127)}),
        C("Insert", Key(true, SDL_SCANCODE_INSERT, SDLK_INSERT), {K(1, 5)}),
        C("F1", Key(true, SDL_SCANCODE_F1, SDLK_F1), {K(1, 16)}),
        C("F12", Key(true, SDL_SCANCODE_F12, SDLK_F12), {K(1, 16)}),
        C("auto-repeat is a down", Key(true, SDL_SCANCODE_LEFT, SDLK_LEFT, 0, true), {K(1, 28)}),
        // Key release: kind 2 then kind 3 with the same character.
        C("Return up", Key(false, SDL_SCANCODE_RETURN, SDLK_RETURN), {K(2, 13), K(3, 13)}),
        C("keypad Enter up", Key(false, SDL_SCANCODE_KP_ENTER, SDLK_KP_ENTER), {K(2, 3), K(3, 3)}),
        // Modifier keys send nothing of their own.
        C("Shift alone", Key(true, SDL_SCANCODE_LSHIFT, SDLK_LSHIFT, KMOD_LSHIFT), {}),
        C("Ctrl alone up", Key(false, SDL_SCANCODE_RCTRL, SDLK_RCTRL), {}),
        C("Caps Lock", Key(true, SDL_SCANCODE_CAPSLOCK, SDLK_CAPSLOCK, KMOD_CAPS), {}),
        // Printable keys take the text that follows them.
        CT("letter", Key(true, SDL_SCANCODE_A, SDLK_a), "a", {K(1, 'a')}),
        CT("shifted letter", Key(true, SDL_SCANCODE_A, SDLK_a, KMOD_LSHIFT), "A",
           {K(1, 'A', kModShift)}),
        CT("space", Key(true, SDL_SCANCODE_SPACE, SDLK_SPACE), " ", {K(1, ' ')}),
        CT("layout symbol", Key(true, SDL_SCANCODE_2, SDLK_2, KMOD_RSHIFT), "\"",
           {K(1, '"', kModShift)}),
        CT("keypad digit", Key(true, SDL_SCANCODE_KP_7, SDLK_KP_7, KMOD_NUM), "7", {K(1, '7')}),
        CT("Latin-1 letter", Key(true, SDL_SCANCODE_E, SDLK_e), "\xC3\xA9", {K(1, 0xE9)}),
        CT("beyond Latin-1", Key(true, SDL_SCANCODE_E, SDLK_e), "\xE2\x82\xAC", {K(1, 0)}),
        // A dead key then a letter it does not take: the accent is typed
        // whole, the key goes down with the letter.
        CT("dead key then a letter it does not take", Key(true, SDL_SCANCODE_X, SDLK_x),
           "\xC2\xB4x", {K(1, 0xB4), K(2, 0xB4), K(3, 0xB4), K(1, 'x')}),
        CT("alt letter", Key(true, SDL_SCANCODE_A, SDLK_a, KMOD_LALT), "a",
           {K(1, 'a', kModOption)}),
        CT("caps lock letter", Key(true, SDL_SCANCODE_A, SDLK_a, KMOD_CAPS), "A",
           {K(1, 'A', kModAlphaLock)}),
        CT("malformed text", Key(true, SDL_SCANCODE_A, SDLK_a), "\xC3", {K(1, 0)}),
        CT("overlong Return is not Return", Key(true, SDL_SCANCODE_A, SDLK_a), "\xE0\x80\x8D",
           {K(1, 0), K(2, 0), K(3, 0), K(1, 0), K(2, 0), K(3, 0), K(1, 0)}),
        C("printable key without its text", Key(true, SDL_SCANCODE_A, SDLK_a), {K(1, 0)}),
        CT("special key leaves the text alone", Key(true, SDL_SCANCODE_RETURN, SDLK_RETURN), "x",
           {K(1, 13)}),
        // Ctrl plays Command: the key's own letter, with both bits.
        C("ctrl-f", Key(true, SDL_SCANCODE_F, SDLK_f, KMOD_LCTRL), {K(1, 'f', kCtrlBits)}),
        C("ctrl-m", Key(true, SDL_SCANCODE_M, SDLK_m, KMOD_RCTRL), {K(1, 'm', kCtrlBits)}),
        C("ctrl-r", Key(true, SDL_SCANCODE_R, SDLK_r, KMOD_LCTRL), {K(1, 'r', kCtrlBits)}),
        C("ctrl-shift-f", Key(true, SDL_SCANCODE_F, SDLK_f, KMOD_LCTRL | KMOD_LSHIFT),
          {K(1, 'F', kCtrlBits | kModShift)}),
        C("ctrl-1", Key(true, SDL_SCANCODE_1, SDLK_1, KMOD_LCTRL), {K(1, '1', kCtrlBits)}),
        C("gui-f", Key(true, SDL_SCANCODE_F, SDLK_f, KMOD_LGUI), {K(1, 'f', kModCommand)}),
        C("ctrl-Return", Key(true, SDL_SCANCODE_RETURN, SDLK_RETURN, KMOD_LCTRL),
          {K(1, 13, kCtrlBits)}),
        // Text with no key of its own (an input method's, or letters the
        // layout has no key for): each character typed as a key types it.
        CS("lone text", Text("ab"), KMOD_LSHIFT, 0, {},
           {K(1, 'a', kModShift), K(2, 'a', kModShift), K(3, 'a', kModShift), K(1, 'b', kModShift),
            K(2, 'b', kModShift), K(3, 'b', kModShift)}),
        C("lone Latin-1 letters", Text("\xC3\x98\xC3\xA6"),
          {K(1, 0xD8), K(2, 0xD8), K(3, 0xD8), K(1, 0xE6), K(2, 0xE6), K(3, 0xE6)}),
        C("lone text beyond Latin-1", Text("\xE2\x82\xAC"), {K(1, 0), K(2, 0), K(3, 0)}),
        // Activation; buttons still held are pressed again, left, right, middle.
        C("focus gained", Window(SDL_WINDOWEVENT_FOCUS_GAINED), {Of(K_::Activate)}),
        CS("focus gained with buttons held", Window(SDL_WINDOWEVENT_FOCUS_GAINED), 0,
           SDL_BUTTON_LMASK | SDL_BUTTON_RMASK | SDL_BUTTON_MMASK, {20, 30},
           {Of(K_::Activate), M(11, 20, 30), M(17, 20, 30), M(14, 20, 30)}),
        CS("restored with left held", Window(SDL_WINDOWEVENT_RESTORED), KMOD_LCTRL,
           SDL_BUTTON_LMASK, {1, 2}, {Of(K_::Activate), M(11, 1, 2)}),
        C("shown", Window(SDL_WINDOWEVENT_SHOWN), {Of(K_::Activate)}),
        C("focus lost", Window(SDL_WINDOWEVENT_FOCUS_LOST), {Of(K_::Deactivate)}),
        C("minimised", Window(SDL_WINDOWEVENT_MINIMIZED), {Of(K_::Deactivate)}),
        C("hidden", Window(SDL_WINDOWEVENT_HIDDEN), {Of(K_::Deactivate)}),
        C("activation of another window", Window(SDL_WINDOWEVENT_FOCUS_GAINED, 3), {}),
        C("exposed", Window(SDL_WINDOWEVENT_EXPOSED), {}),
        // Close box and quit.
        C("close box", Window(SDL_WINDOWEVENT_CLOSE), {Of(K_::CloseRequest)}),
        C("quit", Quit(), {Of(K_::QuitRequest)}),
        // Leaving the window: a move to where the pointer is now.
        CS("leave", Window(SDL_WINDOWEVENT_LEAVE), 0, SDL_BUTTON_RMASK, {-5, 100},
           {M(10, -5, 100, 2, false)}),
    };
    for (const TCase& c : cases) {
        // A fresh translator per row keeps a press remembered in one row from changing how a later
        // row's release reads.
        TInputTranslator translator;
        TFakeState state;
        state.modifiers = c.modifiers;
        state.buttons = c.buttons;
        state.pointer = c.pointer;
        TPlatformEventList out;
        // Text is attached only to a key press that TakesText accepts, so the Return row with text
        // "x" checks TakesText as well as Translate.
        const bool attach =
            c.withText && c.event.type == SDL_KEYDOWN && TInputTranslator::TakesText(c.event.key);
        // The fake state is consulted during translation; this is where activation and leave rows
        // pick up the held buttons and the pointer.
        translator.Translate(c.event, attach ? &c.text : nullptr, state, out);
        std::vector<TPlatformEvent> got(out.begin(), out.end());
        std::string gotText;
        for (const auto& e : got) gotText += Describe(e);
        std::string wantText;
        for (const auto& e : c.expected) wantText += Describe(e);
        // The row's name labels any mismatch.
        EXPECT_EQ(gotText, wantText) << c.name;
    }
}

TEST(InputTranslator, KeyReleaseRepeatsTheCharacterItsPressTyped) {
    TInputTranslator translator;
    TFakeState state;
    TPlatformEventList out;
    const SDL_Event text = Text("A");
    // Shift-A typed "A", so the press reports 'A' with the shift bit.
    translator.Translate(Key(true, SDL_SCANCODE_A, SDLK_a, KMOD_LSHIFT), &text, state, out);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0], K(1, 'A', kModShift));
    // Shift is let go before the key: the release still says 'A'.
    translator.Translate(Key(false, SDL_SCANCODE_A, SDLK_a), nullptr, state, out);
    // Each call replaces the list's contents, so the count is 2 here rather than 1 plus 2.
    ASSERT_EQ(out.size(), 2u);
    // The release carries only the modifiers held when it happened, here none, with the character
    // remembered from the press.
    EXPECT_EQ(out[0], K(2, 'A'));
    EXPECT_EQ(out[1], K(3, 'A'));
    // Ctrl-F's release says 'f'.
    translator.Translate(Key(true, SDL_SCANCODE_F, SDLK_f, KMOD_LCTRL), nullptr, state, out);
    // Ctrl is still held at this release, so both bits come through with the remembered 'f'.
    translator.Translate(Key(false, SDL_SCANCODE_F, SDLK_f, KMOD_LCTRL), nullptr, state, out);
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[0], K(2, 'f', kCtrlBits));
    EXPECT_EQ(out[1], K(3, 'f', kCtrlBits));
    // A dead key's accent and a letter it does not take: the accent was
    // typed at the press, the release types the letter.
    const SDL_Event accented = Text("\xC2\xB4x");
    // The press types the accent whole and goes down with 'x', and only 'x' is kept for the
    // release.
    translator.Translate(Key(true, SDL_SCANCODE_X, SDLK_x), &accented, state, out);
    translator.Translate(Key(false, SDL_SCANCODE_X, SDLK_x), nullptr, state, out);
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[0], K(2, 'x'));
    EXPECT_EQ(out[1], K(3, 'x'));
}

TEST(InputTranslator, CtrlClickReleaseFollowsItsPress) {
    TInputTranslator translator;
    TFakeState state;
    TPlatformEventList out;
    state.modifiers = KMOD_LCTRL;
    translator.Translate(Button(true, SDL_BUTTON_LEFT, 1), nullptr, state, out);
    ASSERT_EQ(out.size(), 1u);
    // Ctrl with a left press gives the right button's press code.
    EXPECT_EQ(out[0].code, kMouseRightDown);
    // Ctrl let go before the button: still the right button's release.
    state.modifiers = 0;
    // The translator remembers that the press became right and ends it as right, whatever the
    // modifiers are now.
    translator.Translate(Button(false, SDL_BUTTON_LEFT, 1), nullptr, state, out);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].code, kMouseRightUp);
    // The next plain click is left again, even with Ctrl pressed before the release.
    translator.Translate(Button(true, SDL_BUTTON_LEFT, 1), nullptr, state, out);
    // A plain press clears the remembered Ctrl-click, so this press and its release are both left.
    EXPECT_EQ(out[0].code, kMouseLeftDown);
    state.modifiers = KMOD_LCTRL;
    translator.Translate(Button(false, SDL_BUTTON_LEFT, 1), nullptr, state, out);
    EXPECT_EQ(out[0].code, kMouseLeftUp);
}

TEST(InputTranslator, UnterminatedTextIsReadWithinItsBuffer) {
    TInputTranslator translator;
    TFakeState state;
    TPlatformEventList out;
    SDL_Event e{};
    e.text.type = SDL_TEXTINPUT;
    std::memset(e.text.text, 'x', sizeof(e.text.text));  // no terminating NUL at all
    translator.Translate(e, nullptr, state, out);
    // Each of its characters typed whole: none is lost to the list's size.
    ASSERT_EQ(out.size(), 3 * sizeof(e.text.text));
    // Each byte is typed as a whole keystroke of kinds 1, 2, 3. With SDL2's 32-byte buffer that
    // gives 96 events, and index 4 is kind 2.
    for (size_t i = 0; i < out.size(); ++i) EXPECT_EQ(out[i], K(int32_t(i % 3) + 1, 'x')) << i;
}

}  // namespace
