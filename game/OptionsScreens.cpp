/*
 * Binds the options screens' controls to options. AttachOwner finds the widgets by name,
 * BeforeShow fills them from the engine or the game, and HandleEvent writes each change back
 * through the owner. The wide-screen variant adds one check box to each of these steps and always
 * calls the base first. Controls that are not found stay null, and every step skips them.
 */
#include "game/OptionsScreens.h"

#include <exception>

namespace {

// A value as a decimal integer; 0 when it is none.
int32_t IntegerOf(const Variant& value) {
    int64_t number = 0;
    try {
        // Text that TryTextToInt64 rejects, or a conversion that throws, gives 0, as does a number
        // outside the int32_t range.
        if (!TryTextToInt64(value.ToString(), number)) return 0;
    } catch (const std::exception&) {
        return 0;
    }
    return number < INT32_MIN || number > INT32_MAX ? 0 : static_cast<int32_t>(number);
}

bool IsYes(const Variant& value) {
    try {
        // Only the exact text "yes" counts, so "Yes" or "1" shows the box unchecked, as does a
        // value that cannot become text.
        return value.ToString() == "yes";
    } catch (const std::exception&) {
        return false;
    }
}

bool StateOf(const Ref<IWidget>& box) {
    try {
        // A box whose state cannot be read as a boolean is written as "no" by WriteCheckBox.
        return box->GetProperty("CheckBoxState").ToBool();
    } catch (const std::exception&) {
        return false;
    }
}

bool Is(const Ref<IWidget>& sender, const Ref<IWidget>& control, const char* name) {
    // A control not found at attach time never matches, so a widget of that name sending events
    // writes nothing.
    return control && sender->GetName() == name;
}

}  // namespace

void TGameScreenOptions::AttachOwner(IGameScreenOwner* owner) {
    TGameScreen::AttachOwner(owner);
    showHints_ = FindWidget("checkbox_showhints");
    screenMode_ = FindWidget("checkbox_screenmode");
    soundVolume_ = FindWidget("trackbar_soundvolume");
    musicVolume_ = FindWidget("trackbar_musicvolume");
}

void TGameScreenOptions::DetachOwner() {
    // The widgets are dropped before the base detaches, so none outlives its owner's attachment
    // here.
    showHints_ = nullptr;
    screenMode_ = nullptr;
    soundVolume_ = nullptr;
    musicVolume_ = nullptr;
    TGameScreen::DetachOwner();
}

Variant TGameScreenOptions::EngineOption(const std::string& name) {
    IGameScreenOwner* owner = GetOwner();
    const Ref<IEngine> engine = owner ? owner->GetEngine() : nullptr;
    const std::string text = engine ? engine->GetOption(name) : std::string();
    // An empty setting, a missing engine or a missing owner each give Null, which hides the
    // control in ShowCheckBox or ShowTrackBar.
    return text.empty() ? Variant::Null() : Variant(text);
}

void TGameScreenOptions::ShowCheckBox(const Ref<IWidget>& box, const Variant& value) {
    if (!box) return;
    if (value.IsNull()) {
        box->SetVisible(false);
        return;
    }
    box->SetProperty("CheckBoxState", Variant(IsYes(value)));
}

void TGameScreenOptions::ShowTrackBar(const Ref<IWidget>& bar, const Variant& value) {
    if (!bar) return;
    if (value.IsNull()) {
        bar->SetVisible(false);
        return;
    }
    bar->SetProperty("position", Variant(IntegerOf(value)));
}

void TGameScreenOptions::BeforeShow(const Ref<IParamCollection>& params) {
    TGameScreen::BeforeShow(params);
    IGameScreenOwner* owner = GetOwner();
    if (!owner) return;
    if (screenMode_) ShowCheckBox(screenMode_, EngineOption("FullScreenMode"));
    if (showHints_) ShowCheckBox(showHints_, owner->GetOption("ShowHints"));
    // The flag is set only around the track bars, because filling them raises the code 3 events
    // that HandleEvent must not write back.
    filling_ = true;
    if (soundVolume_) ShowTrackBar(soundVolume_, EngineOption("SoundVolume"));
    if (musicVolume_) ShowTrackBar(musicVolume_, EngineOption("MusicVolume"));
    filling_ = false;
}

void TGameScreenOptions::WriteCheckBox(const Ref<IWidget>& box, const std::string& option) {
    if (IGameScreenOwner* owner = GetOwner()) owner->SetOption(option, StateOf(box) ? "yes" : "no");
}

void TGameScreenOptions::HandleEvent(const Ref<IWidget>& sender, int32_t code,
                                     const Ref<IParamCollection>& params) {
    // Keeps this screen referenced for the rest of the call, even when a handler closes it.
    const Ref<IGameScreenSlave> self(this);
    TGameScreen::HandleEvent(sender, code, params);
    IGameScreenOwner* owner = GetOwner();
    // The base handler runs first in every case; only a positive code from a sender reaches the
    // option logic.
    if (!sender || code <= 0 || !owner) return;
    const std::string name = sender->GetName();
    if (code == 1) {
        if (name == "button_close") {
            CloseScreen();
        } else if (name == "button_highscores") {
            ShowGameScreen("GS_HighScores", nullptr);
        }
    } else if (code == 2) {
        // Both checks run, and each writes its own option only when its own box is the sender.
        if (Is(sender, screenMode_, "checkbox_screenmode"))
            WriteCheckBox(screenMode_, "FullScreenMode");
        if (Is(sender, showHints_, "checkbox_showhints")) WriteCheckBox(showHints_, "ShowHints");
    } else if (code == 3 && !filling_) {
        if (Is(sender, soundVolume_, "trackbar_soundvolume")) {
            owner->SetOption("SoundVolume",
                             std::to_string(IntegerOf(soundVolume_->GetProperty("position"))));
            // Only the sound bar plays a sample; the music bar just writes its value.
            sender->PlaySound("sound_checksoundvolume", false, 0, 100);
        } else if (Is(sender, musicVolume_, "trackbar_musicvolume")) {
            owner->SetOption("MusicVolume",
                             std::to_string(IntegerOf(musicVolume_->GetProperty("position"))));
        }
    }
}

bool TGameScreenOptions::KeyEvent(int32_t kind, int32_t key, int32_t modifiers) {
    const Ref<IGameScreenSlave> self(this);
    if (TGameScreen::KeyEvent(kind, key, modifiers)) return true;
    // Keys the base did not take close the screen only for kind 1 with key 27; every other key is
    // left unhandled and returns false.
    if (kind != 1 || key != 27) return false;
    CloseScreen();
    return true;
}

void TGameScreenOptions::CloseScreen() {
    CloseGameScreen(nullptr);
}

// ---------------------------------------------------------------------------

void TGameScreenOptionsWideScreen::AttachOwner(IGameScreenOwner* owner) {
    TGameScreenOptions::AttachOwner(owner);
    wideScreen_ = FindWidget("checkbox_widescreen");
}

void TGameScreenOptionsWideScreen::DetachOwner() {
    wideScreen_ = nullptr;
    TGameScreenOptions::DetachOwner();
}

void TGameScreenOptionsWideScreen::BeforeShow(const Ref<IParamCollection>& params) {
    TGameScreenOptions::BeforeShow(params);
    // Filled after the base controls, and skipped without an owner, as the base does.
    if (wideScreen_ && GetOwner()) ShowCheckBox(wideScreen_, EngineOption("WideScreenMode"));
}

void TGameScreenOptionsWideScreen::HandleEvent(const Ref<IWidget>& sender, int32_t code,
                                               const Ref<IParamCollection>& params) {
    const Ref<IGameScreenSlave> self(this);
    TGameScreenOptions::HandleEvent(sender, code, params);
    // The base has already handled the event, so this adds only the wide-screen box, which the
    // base never matches.
    if (sender && code == 2 && wideScreen_ && sender->GetName() == "checkbox_widescreen") {
        WriteCheckBox(wideScreen_, "WideScreenMode");
    }
}

void RegisterOptionsScreenClasses() {
    RegisterObjectClass(ClassOf<TGameScreenOptions>(), "GameScreenOptions");
    RegisterObjectClass(ClassOf<TGameScreenOptionsWideScreen>(), "GameScreenOptionsWideScreen");
}
