/*
 * Holds the query, quit, name-entry and score screens, and the helpers they share. Each screen
 * answers its opener by closing with a parameter collection made by OneParam, or with none.
 * TNameEntry holds the typed name and whether cancelling is allowed. TNameEntryScreen passes it
 * show parameters, edit events and keys, then calls the subclass's Finish with accept or cancel.
 * ShowFileFailure fits a failure text into a label by shortening the folder's part of it.
 */
#include "game/QueryScreens.h"

#include <exception>

#include "core/base/AsciiText.h"
#include "core/base/Utf8.h"
#include "widgets/TextWidget.h"

Ref<IParamCollection> OneParam(const std::string& name, const Variant& value) {
    // The collection is made by class and queried for its interface; the one value is set by name.
    const Ref<IParamCollection> params =
        Query<IParamCollection>(CreateAbstractObject(ClassOf<TParamCollection>()));
    params->SetValue(name, value);
    return params;
}

void ShowFileFailure(const Ref<IWidget>& label, const std::string& why, const std::string& folder) {
    // Only a TTextWidget can shorten its text, so any other widget shows nothing.
    auto* text = dynamic_cast<TTextWidget*>(label.get());
    if (!text) return;
    // A path's bytes need not be UTF-8: those that are not are taken one per
    // character, as the widget takes a data text.
    const bool utf8 = why.empty() || !UTF8ToWide(why).empty();
    const auto decode = [utf8](const std::string& bytes) {
        return utf8 ? UTF8ToWide(bytes) : StringToWide(bytes);
    };
    const WideString wide = decode(why);
    const size_t at = folder.empty() ? std::string::npos : why.find(folder);
    if (at == std::string::npos) {
        // Without the folder in the text, or with an empty folder, the range passed is empty (0,
        // 0).
        text->SetText(FitByShorteningMiddle(*text, wide, 0, 0));
        return;
    }
    // Both ends are counted in decoded characters with the same decoder as the whole text.
    // Example: why "Cannot write C:\Games\x.dat" with folder "C:\Games" gives begin 13 and end 21.
    const size_t begin = decode(why.substr(0, at)).size();
    const size_t end = begin + decode(folder).size();
    text->SetText(FitByShorteningMiddle(*text, wide, begin, end));
}

// ---------------------------------------------------------------------------
// Query dialogs

void TGameScreenQueryDialog::BeforeShow(const Ref<IParamCollection>& params) {
    TGameScreen::BeforeShow(params);
    if (!params) return;
    // Parameters are read by index, so every one is tried whatever its name.
    for (int32_t i = 0; i < params->GetCount(); ++i) {
        const Ref<IParam> param = params->GetParam(Variant(i));
        if (!param) continue;
        // Setting a property never raises; a value the widget cannot take
        // is dropped there.
        if (const Ref<IWidget> widget = FindWidget(param->GetName())) {
            widget->SetProperty("text_utf8", param->GetValue());
        }
    }
}

void TGameScreenQueryDialog::HandleEvent(const Ref<IWidget>& sender, int32_t code,
                                         const Ref<IParamCollection>& params) {
    TGameScreen::HandleEvent(sender, code, params);
    if (code != 1) return;
    // Any click closes the dialog; a null sender answers an empty button name.
    CloseGameScreen(OneParam("Button", Variant(sender ? sender->GetName() : std::string())));
}

void TGameScreenQueryDeleteProfile::BeforeShow(const Ref<IParamCollection>& params) {
    TGameScreenQueryDialog::BeforeShow(params);
    const Ref<IWidget> label = FindWidget("label_user_profile_name");
    if (!label) return;
    std::string name;
    try {
        // A missing parameter, or one whose value will not convert, shows an empty name.
        if (const Ref<IParam> param = params ? params->GetParam(Variant("user_name")) : nullptr) {
            name = param->GetValue().ToString();
        }
    } catch (const std::exception&) {
        // The label stays empty.
    }
    // A player's name: as typed, never translated.
    ShowName(*label, UTF8ToWide(name));
}

// ---------------------------------------------------------------------------
// Quit

void TGameScreenQuit::ChildScreenClosed(const std::string& screenName,
                                        const Ref<IParamCollection>& results) {
    TGameScreen::ChildScreenClosed(screenName, results);
    // Any child screen that closes quits the engine, whatever it answered.
    if (const Ref<IEngine> engine = GetEngine()) engine->Quit();
}

void TGameScreenQuit::HandleEvent(const Ref<IWidget>& sender, int32_t code,
                                  const Ref<IParamCollection>& params) {
    TGameScreen::HandleEvent(sender, code, params);
    if (code != 1 || !sender) return;
    const std::string name = sender->GetName();
    if (name == "button_exit") {
        if (const Ref<IEngine> engine = GetEngine()) engine->Quit();
    } else if (name == "button_cancel") {
        CloseGameScreen(nullptr);
    }
}

// ---------------------------------------------------------------------------
// Name entry

void TNameEntry::Begin(TGameScreen& screen, const Ref<IParamCollection>& params) {
    name_.clear();
    // Only the presence of "Necessary" counts; its value is never read.
    cancelAllowed_ = !(params && params->GetParam(Variant("Necessary")));
    if (const Ref<IWidget> cancel = screen.FindWidget("button_cancel")) {
        cancel->SetEnabled(cancelAllowed_);
    }
    const Ref<IWidget> edit = screen.FindWidget("edit_name");
    // The field is emptied first, so a value that fails to convert below leaves it empty rather
    // than stale.
    if (edit) edit->SetProperty("value", Variant(std::string()));
    if (!params) return;
    try {
        if (const Ref<IParam> offered = params->GetParam(Variant("user_name"))) {
            name_ = offered->GetValue().ToString();
            if (edit) edit->SetProperty("value", Variant(name_));
        }
    } catch (const std::exception&) {
        // The field stays empty.
    }
}

bool TNameEntry::FollowEdit(const Ref<IWidget>& sender, int32_t code) {
    if (code != 4 || !sender || sender->GetName() != "edit_name") return false;
    // The name follows every code-4 edit event, so Return or OK uses the text as last typed.
    name_ = sender->GetProperty("text_utf8").ToString();
    return true;
}

int32_t TNameEntry::KeyAnswer(int32_t kind, int32_t key, bool& handled) const {
    // A key the focused widget already handled is never answered here.
    if (handled || kind != 1) return -1;
    if (key == 13) {
        handled = true;
        return 1;
    }
    if (key == 27) {
        // Escape is marked handled even when cancelling is not allowed, so the key is swallowed
        // and nothing happens.
        handled = true;
        return cancelAllowed_ ? 0 : -1;
    }
    return -1;
}

std::string TNameEntry::TrimmedName() const {
    // Trim's result is copied into a new string.
    return std::string(Trim(name_));
}

// ---------------------------------------------------------------------------
// Name-entry screens

void TNameEntryScreen::BeforeShow(const Ref<IParamCollection>& params) {
    TGameScreen::BeforeShow(params);
    entry_.Begin(*this, params);
}

bool TNameEntryScreen::KeyEvent(int32_t kind, int32_t key, int32_t modifiers) {
    // Finish may close this screen, so it stays referenced until the method returns.
    const Ref<IGameScreenSlave> self(this);
    // The base class sees the key first; the entry answers only a key it left unhandled.
    bool handled = TGameScreen::KeyEvent(kind, key, modifiers);
    const int32_t answer = entry_.KeyAnswer(kind, key, handled);
    if (answer >= 0) Finish(answer == 1);
    return handled;
}

void TNameEntryScreen::HandleEvent(const Ref<IWidget>& sender, int32_t code,
                                   const Ref<IParamCollection>& params) {
    TGameScreen::HandleEvent(sender, code, params);
    // An edit event ends here once the name is copied, so it is never taken for a click.
    if (entry_.FollowEdit(sender, code) || code != 1 || !sender) return;
    const std::string name = sender->GetName();
    // Cancel answers whatever the parameters said: a screen that must not
    // be cancelled disables its button instead.
    if (name == "button_ok") {
        Finish(true);
    } else if (name == "button_cancel") {
        Finish(false);
    }
}

// ---------------------------------------------------------------------------
// Score submission

void TGameScreenSubmitScore::Finish(bool accepted) {
    // An accepted blank name answers an empty "user_name"; cancelling answers no collection at
    // all.
    CloseGameScreen(accepted ? OneParam("user_name", Variant(Entry().TrimmedName())) : nullptr);
}

void TGameScreenSubmitError::HandleEvent(const Ref<IWidget>& sender, int32_t code,
                                         const Ref<IParamCollection>& params) {
    TGameScreen::HandleEvent(sender, code, params);
    if (code != 1 || !sender) return;
    const std::string name = sender->GetName();
    if (name == "button_ok") {
        Finish(true);
    } else if (name == "button_cancel") {
        Finish(false);
    }
}

void TGameScreenSubmitError::Finish(bool accepted) {
    // Cancel closes with no result, so the opener finds no "ResubmitScore".
    CloseGameScreen(accepted ? OneParam("ResubmitScore", Variant("yes")) : nullptr);
}

void RegisterQueryScreenClasses() {
    // Each class is registered under the name that creates screens of it.
    RegisterObjectClass(ClassOf<TGameScreenQueryDialog>(), "GameScreenQueryDialog");
    RegisterObjectClass(ClassOf<TGameScreenQueryDeleteProfile>(), "GameScreenQueryDeleteProfile");
    RegisterObjectClass(ClassOf<TGameScreenQuit>(), "GameScreenQuit");
    RegisterObjectClass(ClassOf<TGameScreenSubmitScore>(), "GameScreenSubmitScore");
    RegisterObjectClass(ClassOf<TGameScreenSubmitError>(), "GameScreenSubmitError");
}
