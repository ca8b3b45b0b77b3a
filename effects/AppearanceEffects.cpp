/*
 * Implements appearance effects and the widgets that play them. TAppearanceEffect wraps one inner
 * widget, forwards the widget life cycle to it, and reports state 0 from Restart until its
 * duration time is reached, then 1. TAppearanceEffectCollection keeps its effect children hidden
 * and paused, plays one by name, and copies that effect's "state" into its own state on each
 * update; state 1 hides and forgets the current effect. While an effect runs,
 * TAbstractEffectWdiget hands update, rendering and bounds to its collection, which is fed a
 * snapshot of the widget's content. TAppearanceEffectWdiget turns visibility changes into show or
 * hide effects and applies the change once the effect ends or fails to start.
 */
#include "effects/AppearanceEffects.h"

#include "core/base/Log.h"
#include "effects/EffectWidgetsInternal.h"

using effect_widgets::AddClamped;
using effect_widgets::IntFromVariant;
using effect_widgets::NegateClamped;
using effect_widgets::RoundToInt;

namespace {

// The child names the collection is searched for on a visibility change. OnEffectStart and
// OnEffectFinish only act on these two names.
const char kShowEffect[] = "show_effect";
const char kHideEffect[] = "hide_effect";

// Each edge moves by the same amount, with clamping. For example, {0,0,10,10} shifted by (5,-3)
// gives {5,-3,15,7}.
TRect Shift(const TRect& rect, int32_t dx, int32_t dy) {
    return {AddClamped(rect.left, dx), AddClamped(rect.top, dy), AddClamped(rect.right, dx),
            AddClamped(rect.bottom, dy)};
}

}  // namespace

// ---------------------------------------------------------------------------
// TAppearanceEffect

TAppearanceEffect::~TAppearanceEffect() {
    // The inner widget may outlive the effect; it keeps no back-link to it.
    if (inner_ && inner_->GetOwner() == static_cast<IWidgetOwner*>(this)) inner_->Detach();
}

// "durationtime" is registered twice. The custom pair serves property reads and writes. The field
// entry is storage-only and always saved, with a default of 0.
const TPropertyTable& TAppearanceEffect::Table() {
    using E = TAppearanceEffect;
    // clang-format off
    static const TPropertyTable table =
        TPropertyTable::Builder<E>(TVisualWidget::Table())
            .Custom("durationtime", &E::DurationProperty, &E::SetDurationProperty)
            .Field("durationtime", &E::durationTime_, 0).SaveAlways().StorageOnly()
            .Custom("state", &E::StateProperty, &E::SetStateProperty)
            .Custom("widget", &E::InnerProperty, &E::SetInnerProperty)
            .Build();
    // clang-format on
    return table;
}

Variant TAppearanceEffect::DurationProperty(TAppearanceEffect& effect) {
    return Variant(effect.durationTime_);
}

// DoUpdate compares this value with GetCurrentTime. A duration of 0 therefore makes the effect
// report finished at its first update.
void TAppearanceEffect::SetDurationProperty(TAppearanceEffect& effect, const Variant& value) {
    effect.durationTime_ = IntFromVariant(value);
}

Variant TAppearanceEffect::StateProperty(TAppearanceEffect& effect) {
    return Variant(effect.state_);
}

// The collection copies this value as its own state on each update while it runs. Only 1 makes the
// collection hide and pause the effect.
void TAppearanceEffect::SetStateProperty(TAppearanceEffect& effect, const Variant& value) {
    effect.state_ = IntFromVariant(value);
}

Variant TAppearanceEffect::InnerProperty(TAppearanceEffect& effect) {
    return Variant(effect.inner_);
}

// Any Exception from ToInterface or Query leaves the widget null, so such a value clears the inner
// widget.
void TAppearanceEffect::SetInnerProperty(TAppearanceEffect& effect, const Variant& value) {
    Ref<IWidget> widget;
    try {
        widget = Query<IWidget>(value.ToInterface());
    } catch (const Exception&) {
        // A value that is no interface leaves no inner widget.
    }
    effect.SetInner(widget);
}

// Names found in params_ (set by Start) shadow the effect's own properties. "durationtime" and
// "state" are excluded, so the collection's read of "state" always reaches the effect itself.
Variant TAppearanceEffect::GetProperty(const std::string& name) {
    if (params_ && name != "durationtime" && name != "state" && params_->Exists(name)) {
        return params_->GetValue(name, Variant());
    }
    return TVisualWidget::GetProperty(name);
}

void TAppearanceEffect::SetProperty(const std::string& name, const Variant& value) {
    try {
        if (params_ && name != "durationtime" && name != "state" && params_->Exists(name)) {
            params_->SetValue(name, value);
            return;
        }
        TVisualWidget::SetProperty(name, value);
    } catch (const Exception&) {
        // Setting a property of an effect never fails towards the caller.
    }
}

// Only the first "widget" of the first "widgets" child is read. Without a "widgets" child, the
// current inner widget is kept. A "widgets" child with no "widget" clears it. A type that builds
// no widget is logged and also clears it.
void TAppearanceEffect::LoadFrom(const Ref<IHierStorage>& storage) {
    TVisualWidget::LoadFrom(storage);
    if (!storage || storage->GetChildCount("widgets") == 0) return;
    const Ref<IHierStorage> widgets = storage->GetChild("widgets", 0);
    Ref<IWidget> inner;
    if (widgets->GetChildCount("widget") > 0) {
        inner = Query<IWidget>(CreateTypedChildObject(widgets, "widget", 0));
        if (!inner) {
            const Ref<IHierStorage> node = widgets->GetChild("widget", 0);
            Log("WIDGET", node->GetPath() + ": the type \"" + ReadString(node, "type", "") +
                              "\" makes no widget; the effect has none inside");
        }
    }
    SetInner(inner);
}

// Mirrors LoadFrom by writing the inner widget as "widget" under a new "widgets" child. Nothing is
// added when there is no inner widget.
void TAppearanceEffect::SaveTo(const Ref<IHierStorage>& storage) {
    TVisualWidget::SaveTo(storage);
    if (!storage || !inner_) return;
    SaveChildObject(Ref<IInterface>(inner_), storage->AddChild("widgets"), "widget");
}

void TAppearanceEffect::ClearContent() {
    SetInner(nullptr);
    TVisualWidget::ClearContent();
}

// The old widget is detached only while it still names this effect as its owner. The new one is
// attached only when the effect has an owner itself; otherwise Attach does it later. The size
// comes from the inner widget, so the area is marked as moved.
void TAppearanceEffect::SetInner(const Ref<IWidget>& widget) {
    if (widget == inner_) return;
    const Ref<IWidget> old = inner_;
    inner_ = widget;
    if (old && old->GetOwner() == static_cast<IWidgetOwner*>(this)) old->Detach();
    if (inner_ && GetOwner()) inner_->Attach(this);
    SetMoved(true);
}

// Restart comes last because it sets state_ back to 0. ApplySource runs while params_ still holds
// the previous collection.
void TAppearanceEffect::Start(const Ref<ISurface>& source, const Ref<IParamCollection>& params) {
    // A sound or a property set on the way may drop the last outside
    // reference to the effect.
    const Ref<IWidget> self(this);
    PlaySound("sound_effect", false, 0, 100);
    ApplySource(source);
    if (params) params_ = CopyParamCollection(params);
    Restart();
}

// The key is ignored: the effect has at most the one inner widget, which may be null.
Ref<IWidget> TAppearanceEffect::GetChild(const Variant& key) {
    (void)key;
    return inner_;
}

// state_ becomes 1 once the duration time has passed. It is only reset to 0 by Restart. A paused
// inner widget is left untouched.
void TAppearanceEffect::DoUpdate(int32_t elapsedMs) {
    const Ref<IWidget> self(this);
    TVisualWidget::DoUpdate(elapsedMs);
    if (const Ref<IWidget> inner = inner_; inner && !inner->GetPaused()) inner->Update(elapsedMs);
    if (durationTime_ <= GetCurrentTime()) state_ = 1;
}

void TAppearanceEffect::Attach(IWidgetOwner* owner) {
    TVisualWidget::Attach(owner);
    if (inner_) inner_->Attach(this);
}

void TAppearanceEffect::Detach() {
    if (inner_) inner_->Detach();
    TVisualWidget::Detach();
}

void TAppearanceEffect::Invalidate() {
    if (inner_) inner_->Invalidate();
    TVisualWidget::Invalidate();
}

void TAppearanceEffect::Restart() {
    const Ref<IWidget> self(this);
    TVisualWidget::Restart();
    if (const Ref<IWidget> inner = inner_) inner->Restart();
    state_ = 0;
}

void TAppearanceEffect::Resume() {
    TVisualWidget::Resume();
    if (inner_) inner_->Resume();
}

void TAppearanceEffect::Pause() {
    TVisualWidget::Pause();
    if (inner_) inner_->Pause();
}

// The effect's own position plus the inner widget's draw offset. For example, left 10 and an inner
// draw left of 5 give 15.
double TAppearanceEffect::GetDrawLeft() {
    return inner_ ? GetLeft() + inner_->GetDrawLeft() : GetLeft();
}

double TAppearanceEffect::GetDrawTop() {
    return inner_ ? GetTop() + inner_->GetDrawTop() : GetTop();
}

// The effect takes its size from the inner widget, and is 0 by 0 without one.
int32_t TAppearanceEffect::GetWidth() {
    return inner_ ? inner_->GetWidth() : 0;
}

int32_t TAppearanceEffect::GetHeight() {
    return inner_ ? inner_->GetHeight() : 0;
}

// The caller's x, y already place the effect. Only the inner widget's own rounded left/top is
// added.
void TAppearanceEffect::Render(ISurface& surface, int32_t x, int32_t y) {
    if (!inner_) return;
    inner_->Render(surface, AddClamped(x, RoundToInt(inner_->GetLeft())),
                   AddClamped(y, RoundToInt(inner_->GetTop())));
}

// The inner widget is asked only when the effect itself was hit, in coordinates relative to the
// effect. For example, x 50 with left 20 asks at 30. A miss inside falls back to the effect.
Ref<IWidget> TAppearanceEffect::WidgetAt(int32_t x, int32_t y) {
    Ref<IWidget> hit = TVisualWidget::WidgetAt(x, y);
    if (!hit || !inner_) return hit;
    if (Ref<IWidget> inside =
            inner_->WidgetAt(AddClamped(x, NegateClamped(RoundToInt(GetLeft()))),
                             AddClamped(y, NegateClamped(RoundToInt(GetTop()))))) {
        return inside;
    }
    return hit;
}

// The inner widget is collected first so that its invalidated flag is current. If it is set, the
// effect marks itself changed and moved, so the base pass covers its area.
void TAppearanceEffect::CollectDirtyRects(bool force, bool forceNew) {
    if (inner_) {
        inner_->CollectDirtyRects(force, forceNew);
        if (inner_->GetInvalidated()) {
            SetChanged(true);
            SetMoved(true);
        }
    }
    TVisualWidget::CollectDirtyRects(force, forceNew);
}

// These owner services are passed through to the effect's own owner. They give null, or do
// nothing, while the effect is detached.
Ref<IEngine> TAppearanceEffect::GetEngine() {
    return GetOwner() ? GetOwner()->GetEngine() : nullptr;
}

Ref<IWindow> TAppearanceEffect::GetWindow() {
    return GetOwner() ? GetOwner()->GetWindow() : nullptr;
}

Ref<IEventHandler> TAppearanceEffect::GetEventHandler() {
    return GetOwner() ? GetOwner()->GetEventHandler() : nullptr;
}

// The local point minus the effect's rounded position. For example, a local x of 40 with left 15
// gives 25.
TPoint TAppearanceEffect::ScreenToClient(int32_t x, int32_t y) {
    const TPoint local = ScreenToLocal(x, y);
    return {AddClamped(local.x, NegateClamped(RoundToInt(GetLeft()))),
            AddClamped(local.y, NegateClamped(RoundToInt(GetTop())))};
}

Ref<IWidget> TAppearanceEffect::CreateFactoryWidget(const std::string& factoryName,
                                                    const Ref<IParamCollection>& params) {
    return GetOwner() ? GetOwner()->CreateFactoryWidget(factoryName, params) : nullptr;
}

void TAppearanceEffect::InvalidateRect(const TRect& rect) {
    if (IWidgetOwner* owner = GetOwner()) owner->InvalidateRect(rect);
}

// ---------------------------------------------------------------------------
// TFunctionAppearanceEffect

const TPropertyTable& TFunctionAppearanceEffect::Table() {
    using F = TFunctionAppearanceEffect;
    // clang-format off
    static const TPropertyTable table =
        TPropertyTable::Builder<F>(TAppearanceEffect::Table())
            .Field("surfaceparamname", &F::surfaceParamName_)
            .Build();
    // clang-format on
    return table;
}

// Hands the source surface to the property named by "surfaceparamname". An empty name skips this.
void TFunctionAppearanceEffect::ApplySource(const Ref<ISurface>& source) {
    if (surfaceParamName_.empty()) return;
    // Copied: the property set may reach a widget that changes this one.
    const std::string name = surfaceParamName_;
    SetProperty(name, Variant(source));
}

// ---------------------------------------------------------------------------
// TAppearanceEffectCollection

const TPropertyTable& TAppearanceEffectCollection::Table() {
    using C = TAppearanceEffectCollection;
    // clang-format off
    static const TPropertyTable table =
        TPropertyTable::Builder<C>(TVisualGroupWidget::Table())
            .Custom("state", &C::StateProperty, &C::SetStateProperty)
            .Build();
    // clang-format on
    return table;
}

Variant TAppearanceEffectCollection::StateProperty(TAppearanceEffectCollection& effects) {
    return Variant(effects.state_);
}

void TAppearanceEffectCollection::SetStateProperty(TAppearanceEffectCollection& effects,
                                                   const Variant& value) {
    effects.SetState(IntFromVariant(value));
}

// After loading, the collection itself is visible. Every child that is an IAppearanceEffect is
// hidden and paused until PlayEffect picks it; other children are left as loaded.
void TAppearanceEffectCollection::LoadFrom(const Ref<IHierStorage>& storage) {
    TVisualGroupWidget::LoadFrom(storage);
    SetVisible(true);
    Children().ForEachWidget([](IWidget& child) {
        if (!dynamic_cast<IAppearanceEffect*>(&child)) return;
        child.SetVisible(false);
        child.SetPaused(true);
    });
}

void TAppearanceEffectCollection::DoUpdate(int32_t elapsedMs) {
    const Ref<IWidget> self(this);
    // The collection stands outside its owner's child list, and the
    // end-of-frame pass that clears these flags does not reach it while its
    // owner is hidden (a hide effect started during a show): a flag left set
    // would keep the running effect from ever advancing again.
    Children().ForEachWidget([](IWidget& child) { child.SetUpdated(false); });
    TVisualGroupWidget::DoUpdate(elapsedMs);
    // Only a running collection (state 0) polls its current effect. Without a current effect it
    // counts as finished.
    if (state_ != 0) return;
    const Ref<IAppearanceEffect> current = current_;
    if (!current) {
        SetState(1);
        return;
    }
    // A failed read is also treated as finished, so a broken effect cannot hold the collection at
    // 0.
    int32_t state = 1;  // no state, or one that is no number: finished
    try {
        const Variant value = current->GetProperty("state");
        if (!value.IsUnassigned()) state = IntFromVariant(value);
    } catch (const Exception&) {
        state = 1;
    }
    SetState(state);
}

// Clearing current_ before hiding the effect leaves the collection with no effect in play.
void TAppearanceEffectCollection::Detach() {
    // A forgotten effect left shown and running would be drawn beside the
    // next one.
    if (const Ref<IAppearanceEffect> current = std::move(current_)) {
        current_ = nullptr;
        current->SetVisible(false);
        current->SetPaused(true);
    }
    TVisualGroupWidget::Detach();
}

// The lookup is by child key, the same one PlayEffect uses.
bool TAppearanceEffectCollection::HasEffect(const std::string& name) {
    return GetChild(Variant(name)) != nullptr;
}

void TAppearanceEffectCollection::PlayEffect(const std::string& name, const Ref<ISurface>& source,
                                             const Ref<IParamCollection>& params) {
    const Ref<IWidget> self(this);
    // Setting 1 first hides and pauses any effect still playing. An unknown name leaves state 1
    // with no current effect.
    SetState(1);
    current_ = Query<IAppearanceEffect>(GetChild(Variant(name)));
    if (!current_) return;
    // The state is set to 0 before Start, so SetState afterwards records the effect's own result.
    // The local copy survives callbacks during Start that change current_.
    SetState(0);
    const Ref<IAppearanceEffect> effect = current_;
    effect->SetVisible(true);
    effect->SetPaused(false);
    effect->Start(source, params);
    SetState(effect->GetState());
}

// Equal values are ignored. Only a change to 1 with a current effect hides, pauses and forgets it;
// any other value is just stored.
void TAppearanceEffectCollection::SetState(int32_t state) {
    if (state == state_) return;
    state_ = state;
    if (state != 1 || !current_) return;
    const Ref<IAppearanceEffect> effect = std::move(current_);
    current_ = nullptr;
    effect->SetVisible(false);
    effect->SetPaused(true);
}

// ---------------------------------------------------------------------------
// TAbstractEffectWdiget

TAbstractEffectWdiget::~TAbstractEffectWdiget() {
    // The collection may outlive the widget; it keeps no back-link to it.
    if (effects_ && effects_->GetOwner() == static_cast<IWidgetOwner*>(this)) effects_->Detach();
}

// "applyingeffect" and "effect_state" have no setter, so they are read-only. "effect_state" is
// Null without a collection. Both flags default to true.
const TPropertyTable& TAbstractEffectWdiget::Table() {
    using W = TAbstractEffectWdiget;
    // clang-format off
    static const TPropertyTable table =
        TPropertyTable::Builder<W>(TVisualGroupWidget::Table())
            .Custom("applyingeffect", &W::ApplyingProperty, nullptr)
            .Custom("effect_state", &W::EffectStateProperty, nullptr)
            .Field("enable_effects", &W::enableEffects_, true)
            .Field("skip_process_mouse", &W::skipProcessMouse_, true)
            .Build();
    // clang-format on
    return table;
}

Variant TAbstractEffectWdiget::ApplyingProperty(TAbstractEffectWdiget& widget) {
    return Variant(widget.applyingEffect_);
}

Variant TAbstractEffectWdiget::EffectStateProperty(TAbstractEffectWdiget& widget) {
    return widget.effects_ ? Variant(widget.effects_->GetState()) : Variant::Null();
}

// The result goes through Query. Anything that is not an IAppearanceEffects becomes null, and
// SetEffects then drops the current collection.
void TAbstractEffectWdiget::LoadFrom(const Ref<IHierStorage>& storage) {
    TVisualGroupWidget::LoadFrom(storage);
    SetEffects(Query<IAppearanceEffects>(
        CreateChildObject(ClassOf<TAppearanceEffectCollection>(), storage, "effects", 0)));
}

void TAbstractEffectWdiget::SaveTo(const Ref<IHierStorage>& storage) {
    TVisualGroupWidget::SaveTo(storage);
    if (effects_) SaveChildObject(Ref<IInterface>(effects_), storage, "effects");
}

void TAbstractEffectWdiget::ClearContent() {
    SetEffects(nullptr);
    TVisualGroupWidget::ClearContent();
}

// A running effect is finished before the swap, so OnEffectFinish is still called. The old
// collection is detached only while it still names this widget as its owner.
void TAbstractEffectWdiget::SetEffects(const Ref<IAppearanceEffects>& effects) {
    if (effects == effects_) return;
    const Ref<IWidget> self(this);
    WakeUp();
    // An effect of the collection that goes would never report its end, and
    // a screen would wait for it for ever.
    if (applyingEffect_) FinishEffect();
    const Ref<IAppearanceEffects> old = effects_;
    effects_ = effects;
    if (old && old->GetOwner() == static_cast<IWidgetOwner*>(this)) old->Detach();
    if (effects_ && GetOwner()) effects_->Attach(this);
}

// An effect is played only when effects are enabled, a collection exists, the widget has an owner
// and the collection has that name. OnEffectStart is always called, telling whether the effect
// started.
void TAbstractEffectWdiget::StartEffect(const std::string& name) {
    // The effect's sound and property sets, and the subclass told at the
    // end, may drop the last outside reference to the widget.
    const Ref<IWidget> self(this);
    if (applyingEffect_) FinishEffect();
    const Ref<IAppearanceEffects> effects = effects_;
    if (enableEffects_ && effects && GetOwner() && effects->HasEffect(name)) {
        // The content's own bounds: no effect applies now.
        const TRect bounds = TVisualGroupWidget::GetBounds();
        // The offsets place the effect where the content's bounds begin. For example, bounds left
        // 95 with left 100 give -5.
        contentOffsetX_ = bounds.left - GetLeft();
        contentOffsetY_ = bounds.top - GetTop();
        const Ref<ISurface> snapshot = GetSnapshot();
        effects->PlayEffect(name, snapshot, nullptr);
        // An effect counts as started only if the collection was not replaced during PlayEffect
        // and still runs. One that finished at once counts as not started.
        applyingEffect_ = effects_ == effects && effects->GetState() == 0;
    }
    if (applyingEffect_) {
        SetMoved(true);
        SetChanged(true);
        currentEffectName_ = name;
    }
    OnEffectStart(name, applyingEffect_);
}

// repaintAfterEffect_ makes the next CollectDirtyRects force a repaint of the collection's area.
// The name is taken out before the callback, so a StartEffect from OnEffectFinish records its own
// name.
void TAbstractEffectWdiget::FinishEffect() {
    const Ref<IWidget> self(this);
    applyingEffect_ = false;
    SetMoved(true);
    SetChanged(true);
    repaintAfterEffect_ = true;
    std::string name = std::move(currentEffectName_);
    currentEffectName_.clear();
    OnEffectFinish(name);
}

// While applying, only the collection is updated, and the widget is marked as updated itself. A
// state other than 0 ends the effect.
void TAbstractEffectWdiget::DoUpdate(int32_t elapsedMs) {
    if (!Applying()) {
        TVisualGroupWidget::DoUpdate(elapsedMs);
        return;
    }
    // The widget's own age, lifetime and children stand still meanwhile.
    const Ref<IWidget> self(this);
    SetUpdated(true);
    const Ref<IAppearanceEffects> effects = effects_;
    effects->Update(elapsedMs);
    if (applyingEffect_ && effects->GetState() != 0) FinishEffect();
}

// The collection is drawn at the widget's position plus the content offset and its own left/top,
// rounded together.
void TAbstractEffectWdiget::Render(ISurface& surface, int32_t x, int32_t y) {
    if (!Applying()) {
        TVisualGroupWidget::Render(surface, x, y);
        return;
    }
    const Ref<IAppearanceEffects> effects = effects_;
    effects->Render(surface, RoundToInt(x + contentOffsetX_ + effects->GetLeft()),
                    RoundToInt(y + contentOffsetY_ + effects->GetTop()));
}

// The collection's bounds shifted to the widget's content origin. For example, offset -5 plus left
// 100 moves them by 95.
TRect TAbstractEffectWdiget::GetBounds() {
    if (!Applying()) return TVisualGroupWidget::GetBounds();
    return Shift(effects_->GetBounds(), RoundToInt(contentOffsetX_ + GetLeft()),
                 RoundToInt(contentOffsetY_ + GetTop()));
}

TPoint TAbstractEffectWdiget::ScreenToClient(int32_t x, int32_t y) {
    const TPoint client = TVisualGroupWidget::ScreenToClient(x, y);
    if (!Applying()) return client;
    return {AddClamped(client.x, NegateClamped(RoundToInt(contentOffsetX_))),
            AddClamped(client.y, NegateClamped(RoundToInt(contentOffsetY_)))};
}

// With skip_process_mouse set, a widget playing an effect does not stop the mouse.
bool TAbstractEffectWdiget::GetMouseStop() {
    if (Applying() && skipProcessMouse_) return false;
    return TVisualGroupWidget::GetMouseStop();
}

// The collection is collected while the effect runs, and once more with force after it ends, so
// the last frame's area is repainted. The flag is cleared on every call.
void TAbstractEffectWdiget::CollectDirtyRects(bool force, bool forceNew) {
    TVisualGroupWidget::CollectDirtyRects(force, forceNew);
    if ((applyingEffect_ || repaintAfterEffect_) && effects_) {
        const Ref<IAppearanceEffects> effects = effects_;
        effects->CollectDirtyRects(force || repaintAfterEffect_, forceNew || repaintAfterEffect_);
        if (effects->GetInvalidated()) SetInvalidated(true);
    }
    repaintAfterEffect_ = false;
}

void TAbstractEffectWdiget::Attach(IWidgetOwner* owner) {
    TVisualGroupWidget::Attach(owner);
    if (effects_) effects_->Attach(this);
}

void TAbstractEffectWdiget::Detach() {
    if (effects_) effects_->Detach();
    TVisualGroupWidget::Detach();
}

// ---------------------------------------------------------------------------
// TAppearanceEffectWdiget

void TAppearanceEffectWdiget::SetVisible(bool value) {
    // Without a collection, visibility changes at once with no effect.
    if (!GetEffects()) {
        TAbstractEffectWdiget::SetVisible(value);
        return;
    }
    const Ref<IWidget> self(this);
    // A hide effect under way ends first: the widget goes invisible.
    if (GetApplyingEffect() && GetVisible() != pendingVisible_) FinishEffect();
    // After any finish above, a request for the current visibility starts nothing.
    if (GetVisible() == value) return;
    // Showing makes the widget visible first, so the effect snapshots its content. Hiding keeps it
    // visible until the hide effect finishes.
    pendingVisible_ = value;
    if (value) TAbstractEffectWdiget::SetVisible(true);
    StartEffect(value ? kShowEffect : kHideEffect);
}

// When no effect could run, the requested visibility is applied at once.
void TAppearanceEffectWdiget::OnEffectStart(const std::string& name, bool started) {
    if (!started && (name == kShowEffect || name == kHideEffect)) {
        TAbstractEffectWdiget::SetVisible(pendingVisible_);
    }
}

// The requested visibility takes effect only now, after the show or hide effect has ended.
void TAppearanceEffectWdiget::OnEffectFinish(const std::string& name) {
    if (name == kShowEffect || name == kHideEffect)
        TAbstractEffectWdiget::SetVisible(pendingVisible_);
}
