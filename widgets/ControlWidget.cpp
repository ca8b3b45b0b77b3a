/*
 * Implements the base control's hit test, mouse dispatch, drag ending and keyboard focus among
 * child controls, and the game control's scenario creation. HandleEvent converts the point with
 * ScreenToLocal and calls the virtual MouseMove, MouseDown, MouseUp, MouseDoubleClick or
 * MouseWheel; HandleKey hands keys to the focused child, which it holds as a Weak reference, and
 * moves the focus with FindNextTabStop on a Tab release. The window, event handler and engine are
 * fetched through the owner at each use.
 */
#include "widgets/ControlWidget.h"

#include "widgets/WidgetInternal.h"

namespace {

constexpr int32_t kKeyTab = 9;

// The position of child among the widgets of children, by identity: several
// children may share the empty name. -1 when it is none of them.
int32_t IndexOfChild(IWidgetCollection& children, const IWidget* child) {
    const int32_t count = children.GetCount();
    for (int32_t i = 0; i < count; ++i) {
        if (children.GetWidgetByIndex(i).get() == child) return i;
    }
    return -1;
}

}  // namespace

// ---------------------------------------------------------------------------
// TControlWidget

const TPropertyTable& TControlWidget::Table() {
    using C = TControlWidget;
    // clang-format off
    static const TPropertyTable table =
        TPropertyTable::Builder<C>(TVisualGroupWidget::Table())
            .Field("width", &C::width_, 0).SaveAlways().StorageOnly()
            .Field("height", &C::height_, 0).SaveAlways().StorageOnly()
            .Field("enabled", &C::enabled_, false).StorageOnly()
            .Field("tabstop", &C::tabStop_, false).StorageOnly()
            .Field("maskwidget", &C::maskWidget_).StorageOnly()
            .Build();
    // clang-format on
    return table;
}

void TControlWidget::Detach() {
    focusedChild_ = nullptr;
    TVisualGroupWidget::Detach();
}

TRect TControlWidget::GetBounds() {
    const int32_t left = RoundToInt(GetLeft());
    const int32_t top = RoundToInt(GetTop());
    // Right and bottom are added with clamping, so a large size cannot wrap around the int32
    // range.
    return {left, top, AddClamped(left, width_), AddClamped(top, height_)};
}

bool TControlWidget::ContainsPoint(int32_t x, int32_t y, bool ignoreVisible) {
    if (!ignoreVisible && !GetVisible()) return false;
    const double left = GetDrawLeft();
    const double top = GetDrawTop();
    // All four edges are inside: the rectangle is one pixel wider and higher
    // than its size.
    if (x < left || x > left + width_ || y < top || y > top + height_) return false;
    // When no mask is named, or the name finds no widget, the rectangle alone decides.
    if (maskWidget_.empty()) return true;
    const Ref<IWidget> mask = FindWidget(maskWidget_);
    if (!mask) return true;
    // A hidden widget may serve as the mask: its shape, not its visibility.
    return mask->ContainsPoint(AddClamped(x, NegateClamped(RoundToInt(left))),
                               AddClamped(y, NegateClamped(RoundToInt(top))), true);
}

Ref<IWidget> TControlWidget::WidgetAt(int32_t x, int32_t y) {
    // A child's hit wins before the control's own rectangle or mask is consulted.
    if (Ref<IWidget> hit = TVisualGroupWidget::WidgetAt(x, y)) return hit;
    if (GetVisible() && GetMouseStop() && ContainsPoint(x, y, false)) return Ref<IWidget>(this);
    return nullptr;
}

void TControlWidget::LoseMouseCapture() {
    TVisualGroupWidget::LoseMouseCapture();
    CancelDrag();
}

void TControlWidget::EndDrag() {
    if (!GetDragging()) return;
    // The control's own reference is the value compared with the capture.
    const Ref<IWidget> self(this);
    const Ref<IWindow> window = OwnerWindow();
    if (window && window->GetMouseCapture() == self) {
        window->ReleaseMouseCapture();
    } else {
        CancelDrag();
    }
}

void TControlWidget::ReceiveFocus() {
    TVisualGroupWidget::ReceiveFocus();
    focused_ = true;
}

void TControlWidget::LoseFocus() {
    TVisualGroupWidget::LoseFocus();
    focused_ = false;
    const Ref<IWidget> child = GetFocusedChild();
    // focusedChild_ is cleared before the child's LoseFocus runs, so any call back into this
    // control finds no focused child.
    focusedChild_ = nullptr;
    if (child) child->LoseFocus();
}

bool TControlWidget::HandleEvent(int32_t code, int32_t x, int32_t y, int32_t shift) {
    // A handler may drop the last outside reference to this control.
    const Ref<IWidget> self(this);
    const TPoint at = ScreenToLocal(x, y);
    switch (code) {
        case kMouseMove:
            if ((static_cast<uint32_t>(shift) &
                 (kButtonMaskLeft | kButtonMaskRight | kButtonMaskMiddle)) == 0) {
                EndDrag();
            }
            return MouseMove(at.x, at.y, shift);
        case kMouseLeftDown:
            return MouseDown(at.x, at.y, shift, kButtonLeft);
        case kMouseLeftUp:
            return MouseUp(at.x, at.y, shift, kButtonLeft);
        case kMouseLeftDouble:
            return MouseDoubleClick(at.x, at.y, shift, kButtonLeft);
        case kMouseMiddleDown:
            return MouseDown(at.x, at.y, shift, kButtonMiddle);
        case kMouseMiddleUp:
            return MouseUp(at.x, at.y, shift, kButtonMiddle);
        case kMouseMiddleDouble:
            return MouseDoubleClick(at.x, at.y, shift, kButtonMiddle);
        case kMouseRightDown:
            return MouseDown(at.x, at.y, shift, kButtonRight);
        case kMouseRightUp:
            return MouseUp(at.x, at.y, shift, kButtonRight);
        case kMouseRightDouble:
            return MouseDoubleClick(at.x, at.y, shift, kButtonRight);
        case kMouseWheelUp:
            return MouseWheel(at.x, at.y, shift, 1);
        case kMouseWheelDown:
            return MouseWheel(at.x, at.y, shift, -1);
        default:
            return false;
    }
}

bool TControlWidget::MouseMove(int32_t x, int32_t y, int32_t shift) {
    (void)x;
    (void)y;
    (void)shift;
    return false;
}

bool TControlWidget::MouseDown(int32_t x, int32_t y, int32_t shift, int32_t button) {
    (void)x;
    (void)y;
    (void)shift;
    // The focus is asked of the window only on a left press, only by a tab-stop control not
    // already focused; without an owner or window this step is skipped.
    if (!focused_ && GetTabStop() && button == kButtonLeft) {
        if (const Ref<IWindow> window = OwnerWindow()) window->SetFocus(Ref<IWidget>(this));
    }
    // The press itself stays unhandled for the caller.
    return false;
}

bool TControlWidget::MouseUp(int32_t x, int32_t y, int32_t shift, int32_t button) {
    (void)x;
    (void)y;
    (void)shift;
    (void)button;
    return false;
}

bool TControlWidget::MouseDoubleClick(int32_t x, int32_t y, int32_t shift, int32_t button) {
    (void)x;
    (void)y;
    (void)shift;
    (void)button;
    return false;
}

bool TControlWidget::MouseWheel(int32_t x, int32_t y, int32_t shift, int32_t notches) {
    (void)x;
    (void)y;
    (void)shift;
    (void)notches;
    return false;
}

bool TControlWidget::HandleKey(int32_t kind, int32_t key, int32_t shift) {
    // Unfocused, the key goes straight to the group.
    if (!focused_) return TVisualGroupWidget::HandleKey(kind, key, shift);
    // As in HandleEvent, a handler may drop the last outside reference to this control.
    const Ref<IWidget> self(this);
    bool handled = false;
    Ref<IWidget> child = GetFocusedChild();
    // With no focused child, the first visible tab stop takes the focus before the key is passed
    // on.
    if (!child) {
        child = FindNextTabStop(-1);
        focusedChild_ = Weak<IWidget>(child);
        if (child) child->ReceiveFocus();
    }
    if (child) handled = child->HandleKey(kind, key, shift);
    // Only a Tab release the child leaves unhandled moves the focus; the press goes to the child
    // like any other key. Example: tab-stop children A, B and C with B focused: the index is 1,
    // the search starts at 2 and finds C.
    if (!handled && key == kKeyTab && kind == kKeyUp) {
        int32_t index = -1;
        if (child) {
            focusedChild_ = nullptr;
            child->LoseFocus();
            index = IndexOfChild(Children(), child.get());
        }
        // A child that left meanwhile: the search starts at the first.
        const Ref<IWidget> next = FindNextTabStop(index);
        focusedChild_ = Weak<IWidget>(next);
        if (next) {
            next->ReceiveFocus();
            handled = true;
        }
        // Without a next child the Tab goes on to the screen; the next key
        // that reaches this control starts again at its first tab stop.
    }
    // A focus moved by Tab counts as handled; any other key still unhandled goes to the group.
    return handled || TVisualGroupWidget::HandleKey(kind, key, shift);
}

Ref<IWidget> TControlWidget::FindNextTabStop(int32_t after) {
    TWidgetCollection& children = Children();
    const int32_t count = children.GetCount();
    for (int32_t i = after < 0 ? 0 : after + 1; i < count; ++i) {
        Ref<IWidget> child = children.GetWidgetByIndex(i);
        if (child && child->GetTabStop() && child->GetVisible()) return child;
    }
    return nullptr;
}

Ref<IWidget> TControlWidget::GetFocusedChild() {
    Ref<IWidget> child = focusedChild_.Lock();
    // A child that left this control no longer holds its focus.
    if (child && child->GetOwner() != static_cast<IWidgetOwner*>(this)) return nullptr;
    return child;
}

Ref<IWidget> TControlWidget::CreateChildWidget(const Ref<IWidget>& parent,
                                               const std::string& factoryName,
                                               const Ref<IParamCollection>& params) {
    if (!parent) return nullptr;
    const Ref<IWidgetCollection> children = parent->GetChildren();
    if (!children) return nullptr;
    Ref<IWidget> widget = CreateFactoryWidget(factoryName, params);
    if (!widget || children->GetWidget(Variant(widget->GetName()))) return nullptr;
    children->AddWidget(widget);
    return widget;
}

Ref<IWindow> TControlWidget::OwnerWindow() {
    return GetOwner() ? GetOwner()->GetWindow() : nullptr;
}

Ref<IEventHandler> TControlWidget::OwnerEventHandler() {
    return GetOwner() ? GetOwner()->GetEventHandler() : nullptr;
}

void TControlWidget::Notify(int32_t code) {
    const Ref<IWidget> self(this);
    if (const Ref<IEventHandler> handler = OwnerEventHandler())
        handler->HandleEvent(self, code, nullptr);
}

bool TControlWidget::ShowChild(const std::string& name, bool show) {
    const Ref<IWidget> child = Children().GetWidgetByName(name);
    if (!child) return false;
    child->SetVisible(show);
    // A hidden animation stops; a shown one runs.
    if (show) {
        child->Resume();
    } else {
        child->Pause();
    }
    return true;
}

std::optional<bool> TControlWidget::PointerInside() {
    IWidgetOwner* owner = GetOwner();
    const Ref<IEngine> engine = owner ? owner->GetEngine() : nullptr;
    if (!engine) return std::nullopt;
    const TPoint pointer = engine->GetMousePos();
    // The engine's pointer is converted the same way HandleEvent converts mouse points.
    const TPoint at = ScreenToLocal(pointer.x, pointer.y);
    return ContainsPoint(at.x, at.y, false);
}

// ---------------------------------------------------------------------------
// TControlGameWidget

void TControlGameWidget::Attach(IWidgetOwner* owner) {
    TControlWidget::Attach(owner);
    // The group is looked up only here; a scenario group added after Attach is not found until the
    // next Attach.
    scenarioGroup_ = Weak<IWidget>(FindWidget("scenario_group"));
}

void TControlGameWidget::Detach() {
    scenarioGroup_ = nullptr;
    TControlWidget::Detach();
}

Ref<IWidget> TControlGameWidget::CreateScenario(const std::string& factoryName,
                                                const Ref<IParamCollection>& params,
                                                bool remember) {
    // The weak group is locked at each call; a group that is gone makes the call return null.
    const Ref<IWidget> group = scenarioGroup_.Lock();
    if (!group) return nullptr;
    const Ref<IWidgetCollection> children = group->GetChildren();
    if (!children) return nullptr;
    Ref<IWidget> scenario = CreateFactoryWidget(factoryName, params);
    if (!scenario) return nullptr;
    const std::string name = scenario->GetName();
    // An empty path finds the group itself, so only a name is looked up.
    if (!name.empty() && group->FindWidget(name)) return nullptr;
    children->AddWidget(scenario);
    scenario->SetProperty("control_game", Variant(Ref<IWidget>(this)));
    if (remember) {
        // Names build up as "a;b;" with a trailing separator; an empty name adds only ";".
        scenarioNames_ += name;
        scenarioNames_ += ';';
    }
    return scenario;
}
