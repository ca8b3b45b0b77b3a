/*
 * Reveals the control's text children letter by letter. InitVizualization hides each text child
 * and fills the child "letters_group", linked at Attach, with one factory letter per shown
 * character at that character's laid-out place. Each letter sits behind a "transparent_widget"
 * fade whose clock starts letterDelay_ later than the one before, and visualizationTime_ marks
 * when the last fade ends. The reveal finishes when that time passes in DoUpdate, on command 3, or
 * on a click: the letters are cleared, the texts show again and kEventRevealDone is reported; a
 * later click reports kEventRevealClicked.
 */
#include "widgets/TextVizualizationControl.h"

#include <limits>

#include "core/base/SafeConvert.h"
#include "core/base/Utf8.h"
#include "core/persist/Params.h"
#include "widgets/TextWidget.h"
#include "widgets/WidgetInternal.h"

namespace {

// The command number ExecuteCommand answers by finishing the reveal.
constexpr int32_t kCommandFinish = 3;

// A widget's integer property; 0 when it has none that converts.
int32_t IntProperty(IWidget& widget, const std::string& name) {
    // Absent or unconvertible properties count as 0, so a fade without a readable lifetime adds no
    // time.
    try {
        const Variant value = widget.GetProperty(name);
        return value.IsUnassigned() ? 0 : value.ToInt();
    } catch (const Exception&) {
        return 0;
    }
}

}  // namespace

const TPropertyTable& TControlTextVizualization::Table() {
    using C = TControlTextVizualization;
    // clang-format off
    static const TPropertyTable table =
        TPropertyTable::Builder<C>(TControlWidget::Table())
            .Field("startdelaytime", &C::startDelay_, 0).SaveAlways()
            .Field("letterdelaytime", &C::letterDelay_, 0).SaveAlways()
            .Accessor("visualization_time", &C::GetVisualizationTime, nullptr)
            .Custom("visualization_state", &C::StateProperty, nullptr)
            .Build();
    // clang-format on
    return table;
}

Variant TControlTextVizualization::StateProperty(TControlTextVizualization& control) {
    // The state as a plain integer; the property has no setter.
    return Variant(int32_t{control.state_});
}

void TControlTextVizualization::SetProperty(const std::string& name, const Variant& value) {
    TControlWidget::SetProperty(name, value);
    // Only this name starts the reveal; its value is not looked at, and the base class has already
    // handled it like any other property.
    if (name != "InitVizualization") return;
    try {
        InitVizualization();
    } catch (const Exception&) {
        // Setting a property never fails towards the caller; the letters
        // made so far stay.
    }
}

void TControlTextVizualization::Attach(IWidgetOwner* owner) {
    TControlWidget::Attach(owner);
    // Looked up by name among the control's own children; the weak link lets LettersGroup notice a
    // group that has gone.
    lettersGroup_ = Weak<IWidget>(Children().GetWidgetByName("letters_group"));
}

void TControlTextVizualization::Detach() {
    // Dropped before the base detach releases the children.
    lettersGroup_ = nullptr;
    TControlWidget::Detach();
}

Ref<IWidget> TControlTextVizualization::LettersGroup() {
    Ref<IWidget> letters = lettersGroup_.Lock();
    // Only a group can hold the letters.
    if (!letters || !Query<IWidgetOwner>(letters) || !letters->GetChildren()) return nullptr;
    return letters;
}

void TControlTextVizualization::ClearLetters(IWidget& letters) {
    const Ref<IWidgetCollection> children = letters.GetChildren();
    const int32_t count = children->GetCount();
    // Letters are only marked here and removed together afterwards, so the indexes stay valid
    // through the loop.
    for (int32_t i = 0; i < count; ++i) {
        if (const Ref<IWidget> letter = children->GetWidgetByIndex(i)) letter->SetDead(true);
    }
    children->RemoveDead();
}

void TControlTextVizualization::InitVizualization() {
    const Ref<IWidget> letters = LettersGroup();
    if (!letters) return;
    // Keeps the control alive while factories create and children take widgets.
    const Ref<IWidget> self(this);
    ClearLetters(*letters);
    const Ref<IWidgetCollection> letterList = letters->GetChildren();
    // The delay in ms before the next letter's fade starts; it runs on across all texts, so a
    // second text begins after the first.
    int64_t time = startDelay_;
    TWidgetCollection& children = Children();
    // The letters are added to another list, so this one keeps its places.
    const int32_t count = children.GetCount();
    for (int32_t i = 0; i < count; ++i) {
        const Ref<ITextWidget> text = Query<ITextWidget>(children.GetWidgetByIndex(i));
        if (!text) continue;
        // The group shows and the state turns to running only when at least one text child exists;
        // otherwise the call changes nothing but the cleared letters.
        letters->SetVisible(true);
        state_ = kRunning;
        text->SetVisible(false);
        const WideString characters = text->GetText();
        const Ref<IParamCollection> params =
            Query<IParamCollection>(CreateAbstractObject(ClassOf<TParamCollection>()));
        const int32_t length = int32_t(characters.size());
        for (int32_t k = 1; k <= length; ++k) {
            TRect place{};
            // k counts from 1 as GetSymbolPosition does; characters the text does not show get no
            // letter.
            if (!text->GetSymbolPosition(k, place)) continue;
            const std::string number = std::to_string(k);
            const std::string index = std::to_string(i);
            params->SetValue("name", Variant(number));
            params->SetValue("anchor_left", Variant(std::to_string(place.left)));
            params->SetValue("anchor_top", Variant(std::to_string(place.top)));
            params->SetValue("width", Variant(std::to_string(int64_t{place.right} - place.left)));
            params->SetValue("height", Variant(std::to_string(int64_t{place.bottom} - place.top)));
            params->SetValue("text", Variant(std::string()));
            const Ref<IWidget> letter = CreateFactoryWidget("vizualization_letter", params);
            if (!letter) continue;
            // Named by text as well as position: the letters of a second text
            // would otherwise be refused by the group under the first one's
            // names.
            letter->SetName("letter_" + index + "_" + number);
            letter->SetProperty("text_utf8", Variant(WideToUTF8(characters.substr(k - 1, 1))));
            params->SetValue("name", Variant("appear_letter_" + index + "_" + number));
            if (const Ref<IWidget> fade = CreateFactoryWidget("transparent_widget", params)) {
                letterList->AddWidget(fade);
                fade->SetProperty("widget", Variant(letter));
                // Each fade's clock starts at minus the delay so far: with startdelaytime 500 and
                // letterdelaytime 100 the letters get -500, -600, -700.
                fade->SetProperty("currenttime", Variant(ClampToInt32(-time)));
                time += letterDelay_;
                letter->SetTransparentLevel(0);
                // After a text's last character the fade's lifetime is added, so
                // visualizationTime_ lies after that fade ends.
                if (k == length) time += IntProperty(*fade, "timetolive");
            }
            // A letter whose fade could not be made is still added, and time does not advance for
            // it.
            letterList->AddWidget(letter);
        }
    }
    // Turned into an absolute time on the clock DoUpdate compares against.
    visualizationTime_ = ClampToInt32(time + GetCurrentTime());
}

void TControlTextVizualization::FinishVizualization() {
    const Ref<IWidget> letters = LettersGroup();
    if (!letters) return;
    const Ref<IWidget> self(this);
    // The state turns finished before the notification, so a handler reading it sees the reveal as
    // done.
    state_ = kFinished;
    letters->SetVisible(false);
    ClearLetters(*letters);
    // Every text child shows again, whichever of them were revealed.
    Children().ForEachWidget([](IWidget& child) {
        if (dynamic_cast<ITextWidget*>(&child)) child.SetVisible(true);
    });
    Notify(kEventRevealDone);
}

void TControlTextVizualization::DoUpdate(int32_t elapsedMs) {
    const Ref<IWidget> self(this);
    TControlWidget::DoUpdate(elapsedMs);
    // Only while running, so the finish happens once.
    if (state_ == kRunning && GetCurrentTime() > visualizationTime_) FinishVizualization();
}

void TControlTextVizualization::ExecuteCommand(int32_t command,
                                               const Ref<IParamCollection>& params) {
    TControlWidget::ExecuteCommand(command, params);
    // The base class sees every command first.
    if (command == kCommandFinish) FinishVizualization();
}

bool TControlTextVizualization::MouseUp(int32_t x, int32_t y, int32_t shift, int32_t button) {
    (void)x;
    (void)y;
    (void)shift;
    (void)button;
    // A click during the reveal skips to its end; one after it is reported; before any reveal the
    // click is not taken.
    if (state_ == kRunning) {
        FinishVizualization();
        return true;
    }
    if (state_ == kFinished) {
        Notify(kEventRevealClicked);
        return true;
    }
    return false;
}
