/*
 * Holds the helpers the widget library shares (saturating arithmetic, rectangle shifts, snapshot
 * size limits, widget descriptions, path splitting) and the three base widget layers: an abstract
 * widget with properties, time, sounds and a function object; a visual layer with position, z,
 * visibility and dirty rectangles; and a layer with its own width and height. A property name is
 * tried in a fixed order: a path part sends it to another widget through FindWidget, then the
 * property table, then the extra parameters, then the aliases. LoadFrom builds the stored state.
 * Attach sets the owner, applies the redefined parameters and binds the function. Update ages the
 * widget and steps its function, and Detach releases the function again.
 */
#include "widgets/WidgetClasses.h"

#include <algorithm>
#include <limits>

#include "core/base/AsciiText.h"
#include "core/base/Log.h"
#include "core/base/ParamStringUtils.h"
#include "core/base/SafeConvert.h"
#include "widgets/WidgetCollections.h"
#include "widgets/WidgetInternal.h"
#include "widgets/WidgetUtils.h"

namespace {

// Aliases may name each other (or a path back to the same widget); a chain
// this deep is a loop in the data, not a use.
constexpr int kMaxAliasDepth = 16;
// One counter for the whole program, shared by every widget. It counts the alias hops still in
// progress, so a chain that passes through several widgets counts every hop.
int aliasDepth = 0;

// Each object is one hop: the constructor counts it and the destructor uncounts it, so the count
// falls back even when the nested lookup throws. Copying is deleted so that one hop cannot be
// counted twice.
class TAliasDepth {
public:
    TAliasDepth() { ++aliasDepth; }
    ~TAliasDepth() { --aliasDepth; }
    TAliasDepth(const TAliasDepth&) = delete;
    TAliasDepth& operator=(const TAliasDepth&) = delete;
    // The count of 17 nested hops is the first that is refused; 16 still resolve.
    bool TooDeep() const { return aliasDepth > kMaxAliasDepth; }
};

// "\name=value", the value in braces where the notation would otherwise cut
// it (a separator inside) or change it (outer braces, blanks at its ends).
// Braces that do not pair up cannot be kept at all; that is logged.
std::string ParamPiece(const std::string& name, const std::string& value, std::string_view owner) {
    // For example, "a\b" holds the separator, "{x}" has outer braces and " x" starts with a blank,
    // so each of them is wrapped, while "x" is written bare as "\name=x".
    const bool wrap = value.find('\\') != std::string::npos ||
                      (value.size() >= 2 && value.front() == '{' && value.back() == '}') ||
                      (!value.empty() && (IsBlank(value.front()) || IsBlank(value.back())));
    std::string piece = "\\" + name + "=";
    piece += wrap ? "{" + value + "}" : value;
    TTwoArrayOfString pairs;
    // The piece is parsed back, and it must give exactly one pair with the same name and value. A
    // name holding '=' or '\\', or a value with unpaired braces, fails this check.
    if (SplitParams(piece, pairs, '\\', '=') != 1 || pairs[0][0] != name || pairs[0][1] != value) {
        Log("WIDGET", std::string(owner) + ": the extra parameter \"" + name + "\" = \"" + value +
                          "\" cannot be written so that it reads back the same");
    }
    // The piece is returned even when the check failed, so the caller still writes it.
    return piece;
}

}  // namespace

// ---------------------------------------------------------------------------
// Helpers shared by the library

int32_t RoundToInt(double value) {
    return SaturatingRound<int32_t>(value);
}

int32_t AddClamped(int32_t a, int32_t b) {
    // The sum is taken in 64 bits so that it cannot overflow before the bounds are tested; for
    // example, INT32_MAX + 1 gives INT32_MAX and INT32_MIN - 1 gives INT32_MIN.
    const int64_t sum = int64_t{a} + b;
    if (sum > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
    if (sum < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(sum);
}

TRect ShiftRect(const TRect& rect, int32_t dx, int32_t dy) {
    // Each edge is shifted with saturation on its own, so a rectangle near the limits of int32
    // gets stuck at the limit instead of wrapping to the far side.
    return {AddClamped(rect.left, dx), AddClamped(rect.top, dy), AddClamped(rect.right, dx),
            AddClamped(rect.bottom, dy)};
}

bool SurfaceSizeAllowed(int64_t width, int64_t height) {
    constexpr int64_t kMaxSide = 16384;
    // This is 67,108,864 pixels: 8192 by 8192 passes exactly, while 16384 by 16384 passes the side
    // test but fails this one.
    constexpr int64_t kMaxPixels = int64_t{1} << 26;
    // Because && stops at the first false test, the product is only formed for sides of at most
    // 16384, which keeps it far below the int64 limit.
    return width <= kMaxSide && height <= kMaxSide && width * height <= kMaxPixels;
}

std::string DescribeWidget(TPersistObject& object) {
    // With the type "button" and the name "ok" the text is button "ok"; an empty type gives
    // "widget".
    std::string text = object.GetTypeName().empty() ? "widget" : object.GetTypeName();
    if (!object.Name().empty()) text += " \"" + object.Name() + "\"";
    return text;
}

// "a/b/c" gives head "a" and rest "b/c"; "x" gives head "x" and an empty rest. A leading slash is
// a head of its own, so "/x" gives head "/" and rest "x". An empty path gives two empty parts.
void SplitWidgetPath(std::string_view path, std::string_view& head, std::string_view& rest) {
    if (path.empty()) {
        head = rest = {};
        return;
    }
    if (path.front() == '/') {
        head = path.substr(0, 1);
        rest = path.substr(1);
        return;
    }
    const size_t slash = path.find('/');
    if (slash == std::string_view::npos) {
        head = path;
        rest = {};
    } else {
        head = path.substr(0, slash);
        rest = path.substr(slash + 1);
    }
}

// ---------------------------------------------------------------------------
// TAbstractWidget

TAbstractWidget::~TAbstractWidget() {
    // A child list has to clear list_ before the widget dies; this asserts that it did.
    QM_ASSERT(!list_, "A widget was destroyed while a child list still held it.");
}

void TAbstractWidget::Create() {
    TPropertyObject::Create();
    // The node name is set after the base Create, so it replaces whatever the base set.
    SetNodeName("widget");
}

const TPropertyTable& TAbstractWidget::Table() {
    using W = TAbstractWidget;
    // clang-format off
    static const TPropertyTable table =
        TPropertyTable::Builder<W>(TPropertyObject::Table())
            .Accessor("name", &W::GetName, &W::SetName).NotStored().NoAssign()
            .Accessor("dead", &W::GetDead, &W::SetDead).NotStored().NoAssign()
            .Accessor("paused", &W::GetPaused, &W::SetPaused).NotStored().NoAssign()
            .Accessor("visible", &W::GetVisible, &W::SetVisible).NotStored().NoAssign()
            .Accessor("z", &W::GetZ, &W::SetZ).NotStored().NoAssign()
            .Accessor("anchor_left", &W::GetLeft, &W::SetLeft).NotStored().NoAssign()
            .Accessor("anchor_top", &W::GetTop, &W::SetTop).NotStored().NoAssign()
            .Accessor("left", &W::GetDrawLeft, nullptr)
            .Accessor("top", &W::GetDrawTop, nullptr)
            .Accessor("width", &W::GetWidth, nullptr)
            .Accessor("height", &W::GetHeight, nullptr)
            .Accessor("enabled", &W::GetEnabled, &W::SetEnabled).NotStored().NoAssign()
            .Accessor("tabstop", &W::GetTabStop, &W::SetTabStop).NotStored().NoAssign()
            .Accessor("mousestop", &W::GetMouseStop, &W::SetMouseStop).NotStored().NoAssign()
            .Custom("currenttime", &W::CurrentTimeProperty, &W::SetCurrentTimeProperty)
            .Field("timetolive", &W::timeToLive_, 0)
            .Field("time_rate", &W::timeRate_, 1.0)
            .Custom("owner", &W::OwnerProperty, nullptr)
            .Accessor("transparentlevel", &W::GetTransparentLevel, &W::SetTransparentLevel).NotStored().NoAssign()
            .Custom("image", &W::ImageProperty, nullptr)
            .Field("paused", &W::paused_, false).StorageOnly()
            .Field("starttime", &W::startTime_, 0).Key("currenttime").StorageOnly()
            .Field("transparentlevel", &W::transparentLevel_, 255).StorageOnly()
            .Field("aliases", &W::aliases_).StorageOnly()
            .Field("redefinedparams", &W::redefinedParams_).StorageOnly()
            .Build();
    // clang-format on
    return table;
}

// "currenttime" reads the running age. The stored key of the same name fills startTime_, which
// LoadFrom then copies into the age.
Variant TAbstractWidget::CurrentTimeProperty(TAbstractWidget& widget) {
    return Variant(widget.GetCurrentTime());
}

void TAbstractWidget::SetCurrentTimeProperty(TAbstractWidget& widget, const Variant& value) {
    const int32_t time = value.ToInt();
    widget.WakeUp();
    // Setting the same age again leaves the changed flag alone, so it causes no redraw.
    if (time == widget.currentTime_) return;
    widget.SetChanged(true);
    widget.currentTime_ = time;
}

Variant TAbstractWidget::OwnerProperty(TAbstractWidget& widget) {
    // While the widget is detached the owner is null, and so is the reference built here.
    return Variant(Ref<IWidgetOwner>(widget.owner_));
}

Variant TAbstractWidget::ImageProperty(TAbstractWidget& widget) {
    return Variant(widget.GetSnapshot());
}

// aliases_ is a parameter string such as "\size=width", so a lookup of "size" yields the target
// "width".
bool TAbstractWidget::FindAlias(const std::string& name, std::string& target) const {
    if (aliases_.empty()) return false;
    // Only a pair written with its leading separator counts.
    std::string marker;
    marker.reserve(name.size() + 2);
    marker += '\\';
    marker += name;
    marker += '=';
    if (aliases_.find(marker) == std::string::npos) return false;
    // A pair that names itself, such as "\x=x", is refused here; a longer loop is caught by the
    // depth counter.
    return GetParam(aliases_, name, '\\', '=', target) && target != name;
}

// For example, "panel/visible" sends "visible" to the child "panel". A path to a widget that does
// not exist gives Null, and so does a name that no stage knows.
Variant TAbstractWidget::GetProperty(const std::string& name) {
    std::string_view head, rest;
    SplitWidgetPath(name, head, rest);
    if (!rest.empty()) {
        const Ref<IWidget> widget = FindWidget(head);
        return widget ? widget->GetProperty(std::string(rest)) : Variant::Null();
    }
    Variant value;
    if (GetPropertyTable().Get(*this, name, value)) return value;
    if (extraParams_ && extraParams_->Exists(name)) return extraParams_->GetValue(name, Variant());
    std::string target;
    if (FindAlias(name, target)) {
        const TAliasDepth depth;
        // The depth object lives across the nested call, so every hop of a chain such as a→b→a
        // adds one, and the chain ends with a log entry and Null once TooDeep holds.
        if (!depth.TooDeep()) return GetProperty(target);
        Log("WIDGET", DescribeWidget(*this) + ": the alias \"" + name + "\" leads round in a loop");
    }
    return Variant::Null();
}

// Uses the same order as GetProperty. A path to a missing widget, or a name that no stage knows,
// is ignored without a word.
void TAbstractWidget::SetProperty(const std::string& name, const Variant& value) {
    // Whatever the property is, it may give the widget work.
    WakeUp();
    try {
        std::string_view head, rest;
        SplitWidgetPath(name, head, rest);
        if (!rest.empty()) {
            if (const Ref<IWidget> widget = FindWidget(head)) {
                // A child reached through a path swallows its own failures, because it runs this
                // same method.
                widget->SetProperty(std::string(rest), value);
            }
            return;
        }
        if (GetPropertyTable().Set(*this, name, value)) return;
        if (extraParams_ && extraParams_->Exists(name)) {
            extraParams_->SetValue(name, value);
            return;
        }
        std::string target;
        if (FindAlias(name, target)) {
            const TAliasDepth depth;
            if (!depth.TooDeep()) {
                SetProperty(target, value);
            } else {
                Log("WIDGET",
                    DescribeWidget(*this) + ": the alias \"" + name + "\" leads round in a loop");
            }
        }
    } catch (const Exception&) {
        // Setting a property never fails towards the caller.
    }
}

// Loading replaces the whole state: extra parameters, sounds and the function are dropped first,
// even when the storage holds none of them.
void TAbstractWidget::LoadFrom(const Ref<IHierStorage>& storage) {
    WakeUp();
    TPropertyObject::LoadFrom(storage);
    // Every load starts the age again at the stored start time.
    currentTime_ = startTime_;
    // The z is reported again because the table fields may have changed it while the widget sits
    // in a list.
    NoteZChanged();  // a widget loaded again while in a list may have a new z

    extraParams_ = nullptr;
    const std::string extra = ReadString(storage, "extraparams", "");
    if (!extra.empty()) {
        Ref<IParamCollection> params =
            Query<IParamCollection>(CreateAbstractObject(ClassOf<TParamCollection>()));
        TTwoArrayOfString pairs;
        SplitParams(extra, pairs, '\\', '=');
        // Every value is kept as a text Variant, whatever it looked like before it was saved.
        for (const auto& pair : pairs) params->SetValue(pair[0], Variant(pair[1]));
        extraParams_ = params;
    }

    sounds_ = nullptr;
    if (storage && storage->GetChildCount("sounds") > 0) {
        Ref<TSoundCollection> sounds = CreateObject<TSoundCollection>();
        LoadChildObject(Ref<IInterface>(sounds), storage, "", 0);
        sounds_ = sounds;
    }

    // Only a function that Attach bound is released; a function loaded but never attached is just
    // dropped.
    if (function_ && functionBound_) function_->ReleaseOwner();
    functionBound_ = false;
    function_ = nullptr;
    if (storage && storage->GetChildCount("function_widget") > 0) {
        const Ref<INamedObject> object = CreateTypedChildObject(storage, "function_widget", 0);
        function_ = Query<IFunction>(object);
        // A child whose type makes some other kind of object leaves the widget without a function
        // and is logged.
        if (!function_) {
            const Ref<IHierStorage> node = storage->GetChild("function_widget", 0);
            Log("WIDGET", node->GetPath() + ": the type \"" + ReadString(node, "type", "") +
                              "\" makes no function object; the widget has none");
        }
    }
}

// The extra parameters are written as one string of "\name=value" pieces, built by ParamPiece.
void TAbstractWidget::SaveTo(const Ref<IHierStorage>& storage) {
    TPropertyObject::SaveTo(storage);
    if (extraParams_) {
        std::string text;
        const int32_t count = extraParams_->GetCount();
        for (int32_t i = 0; i < count; ++i) {
            const Ref<IParam> param = extraParams_->GetParam(Variant(i));
            if (!param) continue;
            try {
                // A value whose ToString throws is skipped and logged, and the other parameters
                // are still written.
                text += ParamPiece(param->GetName(), param->GetValue().ToString(),
                                   DescribeWidget(*this));
            } catch (const Exception& e) {
                Log("WIDGET", DescribeWidget(*this) + ": the extra parameter \"" +
                                  param->GetName() + "\" has no text form (" + e.Message() +
                                  "); it is not written");
            }
        }
        WriteString(storage, "extraparams", text, !text.empty());
    }
    // The sounds and the function are saved as child objects so that LoadFrom finds them under the
    // same keys.
    if (sounds_) SaveChildObject(Ref<IInterface>(sounds_), storage, "");
    if (function_) SaveChildObject(Ref<IInterface>(function_), storage, "function_widget");
}

// Clears the same state that LoadFrom rebuilds, and in the same order, including the release of a
// bound function.
void TAbstractWidget::ClearContent() {
    WakeUp();
    TPropertyObject::ClearContent();
    extraParams_ = nullptr;
    sounds_ = nullptr;
    if (function_ && functionBound_) function_->ReleaseOwner();
    functionBound_ = false;
    function_ = nullptr;
}

void TAbstractWidget::AssignTo(TNamedObject& dest) {
    // The destination is woken before the base copies fields into it; a destination that is not a
    // widget is copied without waking.
    if (auto* widget = dynamic_cast<TAbstractWidget*>(&dest)) widget->WakeUp();
    TPropertyObject::AssignTo(dest);
}

Ref<IWidget> TAbstractWidget::GetChild(const Variant& key) {
    (void)key;
    // A plain widget has no children, so FindWidget cannot go past it by name.
    return nullptr;
}

void TAbstractWidget::DoUpdate(int32_t elapsedMs) {
    updated_ = true;
    currentTime_ = AddClamped(currentTime_, elapsedMs);
    // A timetolive of 0 or less means the widget never expires. With a timetolive of 1000, an age
    // of 950 and 60 elapsed, the age becomes 1010 and the widget dies.
    if (timeToLive_ > 0 && currentTime_ >= timeToLive_) SetDead(true);
    // The function is stepped even on the frame that killed the widget.
    StepFunction();
}

void TAbstractWidget::Update(int32_t elapsedMs) {
    WakeUp();
    // A rate of exactly 1 skips the floating point step. At a rate of 0.5, 40 ms elapsed advances
    // the age by 20, and a negative rate moves the age back.
    if (timeRate_ == 1.0) {
        DoUpdate(elapsedMs);
    } else {
        DoUpdate(RoundToInt(elapsedMs * timeRate_));
    }
}

void TAbstractWidget::Attach(IWidgetOwner* owner) {
    WakeUp();
    // The owner is set first, so that redefined parameters and the function can resolve "..",
    // "window:" and other paths through it.
    owner_ = owner;
    ApplyRedefinedParams();
    if (function_) {
        function_->SetOwner(nullptr);
        // The flag marks the function as bound, so that Detach, LoadFrom and ClearContent release
        // it later.
        functionBound_ = true;
        PrepareFunction();
        // The function is prepared and then stepped once at once, so its outputs are in place
        // before the first Update.
        StepFunction();
    }
}

void TAbstractWidget::Detach() {
    WakeUp();
    // A second Detach has nothing left to release.
    if (function_ && functionBound_) function_->ReleaseOwner();
    functionBound_ = false;
    owner_ = nullptr;
}

void TAbstractWidget::NoteZChanged() {
    // A widget that is in no list has nobody to reorder it.
    if (list_) list_->ChildZChanged();
}

void TAbstractWidget::Invalidate() {
    SetChanged(true);
}

void TAbstractWidget::SetDead(bool value) {
    // Only a real change wakes the widget.
    if (value != dead_) WakeUp();
    dead_ = value;
}

void TAbstractWidget::SetPaused(bool value) {
    // Awake first: the frames skipped so far count by the old value.
    if (value != paused_) WakeUp();
    paused_ = value;
}

void TAbstractWidget::SetChanged(bool value) {
    // Only raising the flag wakes the widget; clearing it, as CollectDirtyRects does, leaves the
    // widget asleep.
    if (value) WakeUp();
    changed_ = value;
}

void TAbstractWidget::WakeFromRest() {
    // Relies on list_ being set and on it being a TWidgetCollection.
    static_cast<TWidgetCollection*>(list_)->WakeChild(*this);
}

void TAbstractWidget::CatchUpAge() const {
    // The const is cast away because the list changes the widget's age from a const method.
    static_cast<TWidgetCollection*>(list_)->CatchUpChild(const_cast<TAbstractWidget&>(*this));
}

void TAbstractWidget::CatchUpTo(int64_t listElapsed) {
    // restMark_ holds the list's elapsed total at the last catch-up. For example, a mark of 1000
    // and a total of 1500 give 500 skipped, and an age of 200 becomes 700.
    const int64_t skipped = listElapsed - restMark_;
    // The mark moves even while the widget is paused or dead, so the time spent paused is never
    // added later.
    restMark_ = listElapsed;
    // A paused or dead widget is not stepped, nor are its children.
    if (skipped == 0 || paused_ || dead_) return;
    // The age saturates at the int32 bounds instead of wrapping.
    const int64_t age =
        std::clamp<int64_t>(int64_t{currentTime_} + skipped, std::numeric_limits<int32_t>::min(),
                            std::numeric_limits<int32_t>::max());
    currentTime_ = static_cast<int32_t>(age);
    SkippedTime(skipped);
}

void TAbstractWidget::Restart() {
    WakeUp();
    currentTime_ = 0;
    paused_ = false;
    PrepareFunction();
    // DoUpdate(0) checks timetolive and steps the function once more without advancing the age.
    DoUpdate(0);
}

Ref<IWidget> TAbstractWidget::FindWidget(std::string_view path) {
    // "" is the widget itself. "." is skipped, ".." hands the rest to the owner, and "window:"
    // hands it to the owner's window. "../score/label" becomes owner->FindWidget("score/label").
    if (path.empty()) return Ref<IWidget>(this);
    std::string_view head, rest;
    SplitWidgetPath(path, head, rest);
    if (head == ".") return FindWidget(rest);
    if (head == "..") return owner_ ? owner_->FindWidget(rest) : nullptr;
    if (head == "window:") {
        const Ref<IWindow> window = owner_ ? owner_->GetWindow() : nullptr;
        return window ? window->FindWidget(rest) : nullptr;
    }
    // The root cannot be reached from a widget; the lookup ends here with null.
    if (head == "/") return nullptr;
    const Ref<IWidget> child = GetChild(Variant(std::string(head)));
    if (child && !rest.empty()) return child->FindWidget(rest);
    return child;
}

TPoint TAbstractWidget::ScreenToLocal(int32_t x, int32_t y) {
    // Without an owner, screen coordinates are returned unchanged.
    return owner_ ? owner_->ScreenToClient(x, y) : TPoint{x, y};
}

TRect TAbstractWidget::GetBounds() {
    const double left = GetDrawLeft();
    const double top = GetDrawTop();
    // The far edges are rounded from the sums. For example, left 10.4 and width 20 give 10 and 30.
    return {RoundToInt(left), RoundToInt(top), RoundToInt(left + GetWidth()),
            RoundToInt(top + GetHeight())};
}

void TAbstractWidget::SetTransparentLevel(uint8_t value) {
    if (value != transparentLevel_) SetChanged(true);
    transparentLevel_ = value;
}

void TAbstractWidget::Render(ISurface& surface, int32_t x, int32_t y) {
    (void)surface;
    (void)x;
    (void)y;
}

Ref<IWidget> TAbstractWidget::WidgetAt(int32_t x, int32_t y) {
    // A hit needs the widget to be visible and to have mousestop set.
    if (GetVisible() && GetMouseStop() && ContainsPoint(x, y, false)) return Ref<IWidget>(this);
    return nullptr;
}

bool TAbstractWidget::ContainsPoint(int32_t x, int32_t y, bool ignoreVisible) {
    if (!ignoreVisible && !GetVisible()) return false;
    const TRect bounds = GetBounds();
    // All four edges are inclusive, so bounds from 0 to 10 accept x = 10 as well.
    return bounds.left <= x && x <= bounds.right && bounds.top <= y && y <= bounds.bottom;
}

bool TAbstractWidget::HandleEvent(int32_t code, int32_t x, int32_t y, int32_t shift) {
    (void)code;
    (void)x;
    (void)y;
    (void)shift;
    return false;
}

bool TAbstractWidget::HandleKey(int32_t kind, int32_t key, int32_t shift) {
    (void)kind;
    (void)key;
    (void)shift;
    return false;
}

TChannelHandle TAbstractWidget::PlaySound(const std::string& name, bool overrideSettings,
                                          int32_t pan, int32_t volume) {
    // Returns channel 0 when there are no sounds, no owner, no such sound or no engine.
    if (!sounds_ || !owner_) return 0;
    const Ref<ISound> sound = sounds_->Find(Variant(name));
    if (!sound) return 0;
    const Ref<IEngine> engine = owner_->GetEngine();
    if (!engine) return 0;
    if (!overrideSettings) return engine->PlaySound(sound);
    // With override the sound plays with the given pan and volume, and its own settings are put
    // back afterwards, even when the play throws.
    const int32_t savedPan = sound->GetPan();
    const int32_t savedVolume = sound->GetVolume();
    sound->SetPan(pan);
    sound->SetVolume(volume);
    TChannelHandle channel = 0;
    try {
        channel = engine->PlaySound(sound);
    } catch (...) {
        sound->SetPan(savedPan);
        sound->SetVolume(savedVolume);
        throw;
    }
    sound->SetPan(savedPan);
    sound->SetVolume(savedVolume);
    return channel;
}

void TAbstractWidget::StopSound(const std::string& name) {
    if (!sounds_ || !owner_) return;
    const Ref<ISound> sound = sounds_->Find(Variant(name));
    if (!sound) return;
    if (const Ref<IEngine> engine = owner_->GetEngine()) engine->StopSound(sound);
}

void TAbstractWidget::ExecuteCommand(int32_t command, const Ref<IParamCollection>& params) {
    (void)command;
    (void)params;
}

void TAbstractWidget::CollectDirtyRects(bool force, bool forceNew) {
    (void)force;
    (void)forceNew;
    WakeUp();
    // Clears the update and invalidation flags for the next frame.
    updated_ = false;
    invalidated_ = false;
}

void TAbstractWidget::SetActive(bool value) {
    // Active means visible and running; inactive means hidden and paused.
    SetVisible(value);
    SetPaused(!value);
}

void TAbstractWidget::SetExtraParam(const std::string& name, const Variant& value) {
    WakeUp();
    if (!extraParams_) {
        // The collection is made on the first set, so a widget without extra parameters saves
        // none.
        extraParams_ = Query<IParamCollection>(CreateAbstractObject(ClassOf<TParamCollection>()));
    }
    extraParams_->SetValue(name, value);
}

std::string TAbstractWidget::GetPath() {
    // With owner path "menu" and the name "ok", the path is "menu/ok". An unnamed widget shares
    // its owner's path.
    std::string path = owner_ ? owner_->GetPath() : std::string();
    const std::string& name = Name();
    if (!name.empty()) {
        path += '/';
        path += name;
    }
    return path;
}

void TAbstractWidget::ApplyRedefinedParams() {
    if (redefinedParams_.empty()) return;
    TTwoArrayOfString pairs;
    // Each pair "\target=source" copies a property at attach time; "\width=height" sets the width
    // to the height.
    SplitParams(redefinedParams_, pairs, '\\', '=');
    for (const auto& pair : pairs) {
        try {
            SetProperty(pair[0], GetProperty(pair[1]));
        } catch (const Exception&) {
            // A pair that fails leaves the others to run.
        }
    }
}

void TAbstractWidget::PushToFunction() {
    // Column 0 holds the function's outputs and column 1 its inputs. Both are seeded from the
    // properties their names point to, and unnamed slots and unassigned values are skipped.
    for (int32_t column = 0; column < 2; ++column) {
        const int32_t count =
            column == 0 ? function_->GetOutputCount() : function_->GetInputCount();
        for (int32_t i = 0; i < count; ++i) {
            const std::string name = function_->GetParamOutName(column, i);
            if (name.empty()) continue;
            try {
                const Variant value = GetProperty(name);
                if (value.IsUnassigned()) continue;
                if (column == 0) {
                    function_->SetOutput(i, value.ToDouble());
                } else {
                    function_->SetInput(i, value.ToDouble());
                }
            } catch (const Exception&) {
                // A value that does not convert is skipped.
            }
        }
    }
}

void TAbstractWidget::PullFromFunction() {
    // Only the outputs are written back, to the properties named in column 0.
    const int32_t count = function_->GetOutputCount();
    for (int32_t i = 0; i < count; ++i) {
        const std::string name = function_->GetParamOutName(0, i);
        if (!name.empty()) SetProperty(name, Variant(function_->GetOutput(i)));
    }
}

void TAbstractWidget::PrepareFunction() {
    if (!function_) return;
    // The function is held while it runs: a property it sets may clear the
    // widget's content.
    const Ref<IFunction> function = function_;
    PushToFunction();
    function->Prepare();
    // The pull is skipped when the function's run left the widget without a function.
    if (function_) PullFromFunction();
}

void TAbstractWidget::StepFunction() {
    if (!function_) return;
    const Ref<IFunction> function = function_;
    // Every step runs in the same order: properties to the function, calculate, outputs back to
    // the properties.
    PushToFunction();
    function->Calculate();
    if (function_) PullFromFunction();
}

// ---------------------------------------------------------------------------
// TVisualWidget

const TPropertyTable& TVisualWidget::Table() {
    using V = TVisualWidget;
    // clang-format off
    static const TPropertyTable table =
        TPropertyTable::Builder<V>(TAbstractWidget::Table())
            .Field("visible", &V::visible_, false).StorageOnly()
            .Field("z", &V::z_, 0).StorageOnly()
            .Field("anchor_left", &V::anchorLeft_, 0.0).SaveAlways().StorageOnly()
            .Field("anchor_top", &V::anchorTop_, 0.0).SaveAlways().StorageOnly()
            .Field("mousestop", &V::mouseStop_, false).StorageOnly()
            .Build();
    // clang-format on
    return table;
}

void TVisualWidget::SetVisible(bool value) {
    // Only a real change wakes the widget.
    if (value != visible_) WakeUp();
    visible_ = value;
}

void TVisualWidget::SetZ(int32_t value) {
    // An equal value does nothing; otherwise the list is told after z_ holds the new value, so
    // that it sorts by it.
    if (value == z_) return;
    SetChanged(true);
    z_ = value;
    NoteZChanged();
}

void TVisualWidget::SetLeft(double value) {
    // The moved flag is raised only on a real change, so setting the same anchor causes no redraw.
    if (value != anchorLeft_) SetMoved(true);
    anchorLeft_ = value;
}

void TVisualWidget::SetTop(double value) {
    if (value != anchorTop_) SetMoved(true);
    anchorTop_ = value;
}

Ref<ISurface> TVisualWidget::GetSnapshot() {
    IWidgetOwner* owner = GetOwner();
    if (!owner) return nullptr;
    const Ref<IEngine> engine = owner->GetEngine();
    if (!engine) return nullptr;
    const TRect bounds = GetBounds();
    // Bounds whose right edge lies left of their left edge give a width of 0 instead of a negative
    // size.
    const int64_t width = std::max<int64_t>(bounds.Width(), 0);
    const int64_t height = std::max<int64_t>(bounds.Height(), 0);
    if (!SurfaceSizeAllowed(width, height)) {
        Log("WIDGET", DescribeWidget(*this) + ": a snapshot of " + std::to_string(width) + " by " +
                          std::to_string(height) + " pixels is too large; there is none");
        return nullptr;
    }
    const Ref<ISurface> surface = engine->CreateSurface();
    if (!surface) return nullptr;
    surface->SetTransparent(true);
    surface->SetSize(int32_t(width), int32_t(height));
    // The widget is drawn at its anchor relative to the corner of its bounds, so when the drawn
    // left equals the anchor the image starts at x 0.
    Render(*surface, RoundToInt(anchorLeft_ - bounds.left), RoundToInt(anchorTop_ - bounds.top));
    return surface;
}

void TVisualWidget::CollectDirtyRects(bool force, bool forceNew) {
    TAbstractWidget::CollectDirtyRects(force, forceNew);
    IWidgetOwner* owner = GetOwner();
    if (!owner) return;
    const bool visible = GetVisible();
    // The area drawn last time is erased when the widget moved, was hidden or a redraw is forced.
    if (wasShown_ && (moved_ || !visible || force)) {
        owner->InvalidateRect(oldRect_);
        if (!visible) SetInvalidated(true);
    }
    if (visible && !GetDead() &&
        (moved_ || GetFirstPaint() || GetChanged() || forceNew || !GetWasShown())) {
        // The screen origin is taken in local coordinates. For a client at screen (100, 50) it is
        // (-100, -50), and negating it shifts the bounds by (100, 50) into screen coordinates.
        const TPoint origin = ScreenToLocal(0, 0);
        newRect_ = ShiftRect(GetBounds(), NegateClamped(origin.x), NegateClamped(origin.y));
        owner->InvalidateRect(newRect_);
        SetInvalidated(true);
    }
    SetFirstPaint(false);
    moved_ = false;
    SetChanged(false);
    // newRect_ stays as it was when it was not recomputed, so the old rectangle is always the last
    // area drawn.
    oldRect_ = newRect_;
    wasShown_ = visible;
}

// ---------------------------------------------------------------------------
// TSingleWidget

const TPropertyTable& TSingleWidget::Table() {
    using S = TSingleWidget;
    // clang-format off
    static const TPropertyTable table =
        TPropertyTable::Builder<S>(TVisualWidget::Table())
            .Accessor("width", &S::GetWidth, &S::SetWidth).NotStored().NoAssign()
            .Accessor("height", &S::GetHeight, &S::SetHeight).NotStored().NoAssign()
            .Field("width", &S::width_, 0).SaveAlways().StorageOnly()
            .Field("height", &S::height_, 0).SaveAlways().StorageOnly()
            .Build();
    // clang-format on
    return table;
}

void TSingleWidget::SetWidth(int32_t value) {
    // An equal value does nothing; any other value marks the widget moved so that both of its
    // rectangles are redrawn.
    if (value == width_) return;
    width_ = value;
    SetMoved(true);
}

void TSingleWidget::SetHeight(int32_t value) {
    if (value == height_) return;
    height_ = value;
    SetMoved(true);
}
