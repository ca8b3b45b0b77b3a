#include "game/GameScreen.h"

#include <algorithm>
#include <exception>
#include <string_view>
#include <typeinfo>
#include <utility>
#include <vector>

#include "core/base/Log.h"
#include "core/base/SafeConvert.h"
#include "engine/InputLog.h"
#include "widgets/ButtonControl.h"
#include "widgets/ControlWidget.h"
#include "widgets/ImageWidgets.h"
#include "widgets/TextWidget.h"
#include "widgets/WidgetCollections.h"
#include "widgets/WidgetUtils.h"

namespace {

// The widget a weak link names, when it is still alive and still in a tree;
// otherwise the link is dropped and the answer is null.
Ref<IWidget> LiveWidget(Weak<IWidget>& link) {
    Ref<IWidget> widget = link.Lock();
    if (widget && widget->GetOwner()) return widget;
    link = nullptr;
    return nullptr;
}

// The widget that holds widget in its tree; null for the window's root.
Ref<IWidget> EnclosingWidget(IWidget& widget) {
    return Ref<IWidget>(dynamic_cast<IWidget*>(widget.GetOwner()));
}

// The plain looks of a panel or a button's face whose picture is lost, in
// the colours of the game's art (data/art/palette.css). A panel is parchment
// framed in dark gold under dark text, or ink framed in gold under light
// text (the shop's bar); a face is ink-blue framed in gold under the
// parchment captions (teal under the pointer, grey when disabled).
constexpr TPlainLook kPlainPanels[] = {
    {0xFFF1E6C8, 0xFF9A7222, 3},
    {0xFF1B2A3D, 0xFFD8A93F, 3},
};
constexpr std::pair<std::string_view, TPlainLook> kPlainButtonFaces[] = {
    {"image_normal", {0xFF2C4260, 0xFFD8A93F, 2}},
    {"image_selected", {0xFF1F5753, 0xFFF3D27A, 2}},
    {"image_disabled", {0xFF5E5A52, 0xFF8D877B, 2}},
};

// Calls f for each child of widget, on the list's own walk, which survives
// the tree changing meanwhile.
template <class F>
void ForEachChild(IWidget& widget, F&& f) {
    const Ref<IWidgetCollection> children = widget.GetChildren();
    if (auto* list = dynamic_cast<TSimpleWidgetCollection*>(children.get())) list->ForEachWidget(f);
}

// The inks of the texts in widget's tree whose box's middle lies on area;
// at: where the content of widget's owner lies in area's coordinates. The
// tree may not be attached yet, so places are summed down the walk. A
// control draws its texts over pictures of its own (a caption over its
// face, a list's rows over its box), so none of its texts count.
void CollectInksOn(IWidget& widget, TPoint at, const TRect& area, std::vector<uint32_t>& inks) {
    if (dynamic_cast<TControlWidget*>(&widget)) return;
    if (const auto* text = dynamic_cast<const TTextWidget*>(&widget)) {
        const TRect box = widget.GetBounds();
        const int64_t x = at.x + (int64_t{box.left} + box.right) / 2;
        const int64_t y = at.y + (int64_t{box.top} + box.bottom) / 2;
        if (text->GetDrawMode() == TImageWidget::kDrawFillColor && x >= area.left &&
            x < area.right && y >= area.top && y < area.bottom)
            inks.push_back(text->GetFillColor());
        return;
    }
    const TPoint inner{ClampToInt32(at.x + int64_t{SaturatingRound<int32_t>(widget.GetLeft())}),
                       ClampToInt32(at.y + int64_t{SaturatingRound<int32_t>(widget.GetTop())})};
    ForEachChild(widget, [&](IWidget& child) { CollectInksOn(child, inner, area, inks); });
}

// Of the panels' looks, the one under which the texts drawn over the panel
// after it (in its later siblings' trees) read best: the one whose least
// contrast with their inks is the greatest; parchment for a panel without
// texts.
const TPlainLook& PanelLook(IWidget& panel, IWidget& parent) {
    std::vector<uint32_t> inks;
    const TRect area = panel.GetBounds();
    bool after = false;
    ForEachChild(parent, [&](IWidget& sibling) {
        if (after) CollectInksOn(sibling, {0, 0}, area, inks);
        after = after || &sibling == &panel;
    });
    const TPlainLook* best = &kPlainPanels[0];
    double bestContrast = 0;
    for (const TPlainLook& look : kPlainPanels) {
        double least = 21;
        for (const uint32_t ink : inks) least = std::min(least, ContrastRatio(ink, look.fill));
        if (least > bestContrast) {
            bestContrast = least;
            best = &look;
        }
    }
    return *best;
}

// Gives every panel (an image "panel") and every button's face in the tree
// of widget, a child of parent (null for the root), the plain look it draws
// while its picture is lost.
void GivePlainLooks(IWidget& widget, IWidget* parent) {
    if (auto* image = dynamic_cast<TImageWidget*>(&widget);
        image && parent && typeid(*image) == typeid(TImageWidget)) {
        const std::string& name = widget.GetName();
        if (name == "panel") image->SetPlainLook(PanelLook(widget, *parent));
        if (dynamic_cast<TButtonControl*>(parent)) {
            for (const auto& [face, look] : kPlainButtonFaces)
                if (name == face) image->SetPlainLook(look);
        }
    }
    ForEachChild(widget, [&widget](IWidget& child) { GivePlainLooks(child, &widget); });
}

}  // namespace

TGameScreen::~TGameScreen() {
    // A window that outlives the screen keeps no link to it.
    if (window_ && window_->GetOwner() == static_cast<IWidgetOwner*>(this)) window_->Detach();
}

void TGameScreen::Create() {
    TPropertyObject::Create();
    SetNodeName("gamescreen");
    const std::string className = WindowClassName();
    window_ = Query<IWidget>(CreateNamedObject(className, ""));
    if (!window_) Log("GAME", "The screen window class \"" + className + "\" is not registered.");
    wasShown_ = false;
}

const TPropertyTable& TGameScreen::Table() {
    using S = TGameScreen;
    // clang-format off
    static const TPropertyTable table =
        TPropertyTable::Builder<S>(TPropertyObject::Table())
            .Field("cursor_name", &S::cursorName_).StorageOnly()
            .Build();
    // clang-format on
    return table;
}

// ---------------------------------------------------------------------------
// Storage

void TGameScreen::LoadFrom(const Ref<IHierStorage>& storage) {
    TPropertyObject::LoadFrom(storage);
    if (!storage || storage->GetChildCount("window") == 0) return;
    const Ref<IHierStorage> node = storage->GetChild("window", 0);
    if (!node) return;
    try {
        left_ = ReadInteger(node, "left", 0);
        top_ = ReadInteger(node, "top", 0);
    } catch (const std::exception&) {
        // What was read stays; the rest of the screen loads.
    }
    if (window_) {
        LoadPersistObject(window_, node);
        window_->SetLeft(left_);
        window_->SetTop(top_);
        window_->SetMouseStop(true);
        // Every panel and button face of a screen comes from its data (no
        // factory makes one), so reading the window is the one moment every
        // screen passes once. A look is drawn only while its picture is
        // lost, whenever and however that happens (a list not read, a file
        // that does not decode), so it is given here, before anything is
        // drawn, rather than by whoever shows the screen.
        GivePlainLooks(*window_, nullptr);
    }
    musics_ = nullptr;
    if (node->GetChildCount("musics") > 0) {
        musics_ = Query<IMusicCollection>(CreateAbstractObject(ClassOf<TMusicCollection>()));
        LoadChildObject(musics_, node, "musics", 0);
    }
    sounds_ = nullptr;
    if (node->GetChildCount("sounds") > 0) {
        sounds_ = Query<ISoundCollection>(CreateAbstractObject(ClassOf<TSoundCollection>()));
        LoadChildObject(sounds_, node, "sounds", 0);
    }
}

void TGameScreen::SaveTo(const Ref<IHierStorage>& storage) {
    TPropertyObject::SaveTo(storage);
    if (!storage) return;
    const Ref<IHierStorage> node = storage->AddChild("window");
    WriteInteger(node, "left", left_, true);
    WriteInteger(node, "top", top_, true);
    if (window_) SavePersistObject(window_, node);
    // The window reads the same "sounds" element as its own and writes it
    // back; a second copy would only be ignored by the next load.
    if (sounds_ && node->GetChildCount("sounds") == 0) SaveChildObject(sounds_, node, "sounds");
    if (musics_) SaveChildObject(musics_, node, "musics");
}

void TGameScreen::ClearContent() {
    if (const Ref<IPersistObject2> content = Query<IPersistObject2>(window_)) {
        content->ClearContent();
    }
    musics_ = nullptr;
    sounds_ = nullptr;
}

// ---------------------------------------------------------------------------
// The stack's side

void TGameScreen::AttachOwner(IGameScreenOwner* owner) {
    owner_ = owner;
    if (window_) window_->Attach(this);
}

void TGameScreen::DetachOwner() {
    showParams_ = nullptr;
    capture_ = nullptr;
    focus_ = nullptr;
    if (window_) window_->Detach();
    owner_ = nullptr;
}

void TGameScreen::Show(const Ref<IParamCollection>& params) {
    // The hooks may close or show screens: the screen stays whole meanwhile.
    const Ref<IGameScreenSlave> self(this);
    state_ = gss_Showing;
    BeforeShow(params);
    shown_ = true;
    PlayShowSounds();
    ResetInputState();
    if (const Ref<IWidget> first = FindNextTabStop(-1)) {
        focus_ = Weak<IWidget>(first);
        first->ReceiveFocus();
    }
    if (const Ref<ICursorCollection> cursors = owner_ ? owner_->GetCursors() : nullptr) {
        const Ref<ICursor> current = cursors->GetCurrentCursor();
        savedCursorName_ = current ? current->GetName() : std::string();
        cursors->SetCurrentCursor(cursorName_.empty() ? cursors->GetDefaultCursorName()
                                                      : cursorName_);
    }
    if (const Ref<IWidget> window = window_) window->SetVisible(true);
    showParams_ = params;
    CheckShowFinished();
}

void TGameScreen::Hide() {
    const Ref<IGameScreenSlave> self(this);
    showParams_ = nullptr;
    PlayHideSounds();
    if (const Ref<IWidget> focused = LiveWidget(focus_)) {
        focused->LoseFocus();
        focus_ = nullptr;
    }
    if (const Ref<IWidget> window = window_) window->SetVisible(false);
    if (const Ref<ICursorCollection> cursors = owner_ ? owner_->GetCursors() : nullptr) {
        if (!savedCursorName_.empty()) cursors->SetCurrentCursor(savedCursorName_);
    }
}

void TGameScreen::CheckShowFinished() {
    if (state_ != gss_Showing) return;
    bool applying = false;
    if (window_) {
        try {
            const Variant value = window_->GetProperty("applyingeffect");
            applying = !value.IsUnassigned() && value.ToBool();
        } catch (const std::exception&) {
            applying = false;
        }
    }
    if (applying || state_ != gss_Showing) return;
    // The state changes first, so that nothing AfterShow sets off runs it
    // again.
    state_ = gss_Normal;
    const Ref<IParamCollection> params = showParams_;
    AfterShow(params);
}

void TGameScreen::Update(int32_t elapsedMs) {
    if (!shown_) return;
    const Ref<IGameScreenSlave> self(this);
    if (const Ref<IWidget> window = window_) window->Update(elapsedMs);
    CheckShowFinished();
}

void TGameScreen::Render(ISurface& surface) {
    if (const Ref<IWidget> window = window_) {
        window->Render(surface, SaturatingRound<int32_t>(window->GetLeft()),
                       SaturatingRound<int32_t>(window->GetTop()));
    }
}

TRect TGameScreen::GetBounds() {
    return window_ ? window_->GetBounds() : TRect{};
}

void TGameScreen::CollectDirtyRects() {
    if ((shown_ || wasShown_) && window_) {
        const Ref<IWidget> window = window_;
        window->CollectDirtyRects(false, false);
    }
    wasShown_ = shown_;
}

bool TGameScreen::IsVisible() {
    return window_ ? window_->GetVisible() : true;
}

bool TGameScreen::MouseEvent(int32_t code, int32_t x, int32_t y, int32_t buttons) {
    const auto offer = [&](const Ref<IWidget>& widget) {
        // Named before the event: its handler may take the widget out of the tree.
        const std::string path = InputLogOn() ? WidgetPathBelow(window_, widget) : std::string();
        const bool handled = widget->HandleEvent(code, x, y, buttons);
        if (handled && InputLogOn()) InputLogNoteTaker(path);
        return handled;
    };
    if (const Ref<IWidget> holder = LiveWidget(capture_)) return offer(holder);
    Ref<IWidget> target = WidgetAt(x, y);
    if (!target || !target->GetMouseStop()) return false;
    if (offer(target)) return true;
    if (code != kMouseWheelUp && code != kMouseWheelDown) return false;
    // A notch of the wheel that the widget under the pointer has no use for
    // turns what it lies in: a list scrolls under its own scroll buttons.
    for (Ref<IWidget> outer = EnclosingWidget(*target); outer && outer != window_;
         outer = EnclosingWidget(*outer)) {
        if (offer(outer)) return true;
    }
    return false;
}

bool TGameScreen::KeyEvent(int32_t kind, int32_t key, int32_t modifiers) {
    const Ref<IGameScreenSlave> self(this);
    if (!LiveWidget(focus_)) SetFocus(FindNextTabStop(-1));
    bool handled = false;
    if (const Ref<IWidget> focused = LiveWidget(focus_)) {
        const std::string path = InputLogOn() ? WidgetPathBelow(window_, focused) : std::string();
        handled = focused->HandleKey(kind, key, modifiers);
        if (handled && InputLogOn()) InputLogNoteTaker(path);
    }
    constexpr int32_t kTab = 9;
    if (handled || key != kTab || kind != kKeyUp) return handled;
    const Ref<IWidgetCollection> children = GetChildren();
    if (!children) return handled;
    // The focused widget's place among the window's children, by identity
    // (several children may share the empty name); -1 when it is none of
    // them.
    int32_t index = -1;
    if (const Ref<IWidget> focused = LiveWidget(focus_)) {
        const int32_t count = children->GetCount();
        for (int32_t i = 0; i < count && index < 0; ++i) {
            if (children->GetWidgetByIndex(i) == focused) index = i;
        }
    }
    SetFocus(FindNextTabStop(index));
    return LiveWidget(focus_) != nullptr;
}

Ref<IWidget> TGameScreen::FindNextTabStop(int32_t after) {
    const Ref<IWidgetCollection> children = GetChildren();
    if (!children) return nullptr;
    const int32_t count = children->GetCount();
    const auto candidate = [&children](int32_t i) -> Ref<IWidget> {
        Ref<IWidget> widget = children->GetWidgetByIndex(i);
        return widget && widget->GetTabStop() && widget->GetVisible() ? widget : nullptr;
    };
    for (int32_t i = std::max(after + 1, 0); i < count; ++i) {
        if (Ref<IWidget> widget = candidate(i)) return widget;
    }
    const int32_t last = std::min(after, count - 1);
    for (int32_t i = 0; i <= last; ++i) {
        if (Ref<IWidget> widget = candidate(i)) return widget;
    }
    return nullptr;
}

// ---------------------------------------------------------------------------
// Sounds

void TGameScreen::PlayShowSounds() {
    PlaySound("sound_show_window");
    if (!musics_) return;
    if (const Ref<IMusic> music = musics_->Find(Variant("music_background"))) {
        if (const Ref<IEngine> engine = GetEngine()) engine->PlayMusic(music);
    }
}

void TGameScreen::PlayHideSounds() {
    PlaySound("sound_hide_window");
    if (!musics_) return;
    if (const Ref<IMusic> music = musics_->Find(Variant("music_background"))) {
        if (const Ref<IEngine> engine = GetEngine()) engine->StopMusic(music);
    }
}

TChannelHandle TGameScreen::PlaySound(const std::string& name) {
    if (!sounds_) return 0;
    const Ref<ISound> sound = sounds_->Find(Variant(name));
    const Ref<IEngine> engine = sound ? GetEngine() : nullptr;
    return engine ? engine->PlaySound(sound) : 0;
}

void TGameScreen::StopSound(const std::string& name) {
    if (!sounds_) return;
    const Ref<ISound> sound = sounds_->Find(Variant(name));
    if (!sound) return;
    if (const Ref<IEngine> engine = GetEngine()) engine->StopSound(sound);
}

// ---------------------------------------------------------------------------
// The window's services

void TGameScreen::HandleEvent(const Ref<IWidget>& sender, int32_t code,
                              const Ref<IParamCollection>& params) {
    (void)sender;
    (void)code;
    (void)params;
}

Ref<IEngine> TGameScreen::GetEngine() {
    return owner_ ? owner_->GetEngine() : nullptr;
}

Ref<IGameScreenOwner> TGameScreen::GetGameScreenOwner() {
    return owner_ ? owner_->GetGameScreenOwner() : nullptr;
}

bool TGameScreen::ShowGameScreen(const std::string& name, const Ref<IParamCollection>& params) {
    return owner_ && owner_->ShowGameScreen(name, params);
}

bool TGameScreen::CloseGameScreen(const Ref<IParamCollection>& results) {
    return owner_ && owner_->CloseGameScreen(Ref<IGameScreenSlave>(this), results);
}

void TGameScreen::SetMouseCapture(const Ref<IWidget>& widget) {
    if (const Ref<IWidget> holder = LiveWidget(capture_)) holder->LoseMouseCapture();
    capture_ = Weak<IWidget>(widget);
}

void TGameScreen::ReleaseMouseCapture() {
    if (const Ref<IWidget> holder = LiveWidget(capture_)) holder->LoseMouseCapture();
    capture_ = nullptr;
}

Ref<IWidget> TGameScreen::GetMouseCapture() {
    return LiveWidget(capture_);
}

void TGameScreen::SetFocus(const Ref<IWidget>& widget) {
    if (const Ref<IWidget> focused = LiveWidget(focus_)) focused->LoseFocus();
    focus_ = Weak<IWidget>(widget);
    if (widget) widget->ReceiveFocus();
}

void TGameScreen::ClearFocus() {
    if (const Ref<IWidget> focused = LiveWidget(focus_)) focused->LoseFocus();
    focus_ = nullptr;
}

Ref<IWidget> TGameScreen::GetFocus() {
    return LiveWidget(focus_);
}

Ref<IWidgetCollection> TGameScreen::GetChildren() {
    return window_ ? window_->GetChildren() : nullptr;
}

namespace {

// Every control of the tree: the pointer is over the screen above now, and
// so is the release of any press the control follows.
void TellCovered(const Ref<IWidget>& widget) {
    if (!widget) return;
    if (auto* control = dynamic_cast<TControlWidget*>(widget.get())) {
        control->PointerGone();
        control->EndDrag();
    }
    const Ref<IWidgetCollection> children = widget->GetChildren();
    for (int32_t i = 0; children && i < children->GetCount(); ++i) {
        TellCovered(children->GetWidgetByIndex(i));
    }
}

}  // namespace

void TGameScreen::Deactivate() {
    shown_ = false;
    ReleaseMouseCapture();
    TellCovered(window_);
}

void TGameScreen::ResetInputState() {
    capture_ = nullptr;
    focus_ = nullptr;
    if (window_) window_->Invalidate();
}

Ref<IWidget> TGameScreen::WidgetAt(int32_t x, int32_t y) {
    return window_ ? window_->WidgetAt(x, y) : nullptr;
}

Ref<IWidget> TGameScreen::FindWidget(std::string_view path) {
    return window_ ? window_->FindWidget(path) : nullptr;
}

Ref<IWidget> TGameScreen::CreateFactoryWidget(const std::string& factoryName,
                                              const Ref<IParamCollection>& params) {
    (void)factoryName;
    (void)params;
    return nullptr;
}

void TGameScreen::InvalidateRect(const TRect& rect) {
    if (const Ref<IEngine> engine = GetEngine()) {
        engine->InvalidateRect(rect.left, rect.top, rect.right, rect.bottom);
    }
}

Ref<IWidget> TGameScreen::CreateWidgetFromFactory(const std::string& factoryName,
                                                  const Ref<IParamCollection>& params) {
    const Ref<IWidgetOwner> tree = Query<IWidgetOwner>(window_);
    return tree ? tree->CreateFactoryWidget(factoryName, params) : nullptr;
}

bool TGameScreen::AddWidget(const Ref<IWidget>& widget) {
    const Ref<IWidgetCollection> children = GetChildren();
    if (!widget || !children) return false;
    children->AddWidget(widget);
    return true;
}

void TGameScreen::RemoveDeadWidgets() {
    if (const Ref<IWidgetCollection> children = GetChildren()) children->RemoveDead();
}

std::string MissingBackdrop(IGameScreenSlave& screen, IEngine& engine) {
    const Ref<IWidget> window = screen.GetWindowWidget();
    const Ref<IWidgetCollection> children = window ? window->GetChildren() : nullptr;
    if (!children) return {};
    int64_t width = 0, height = 0;
    if (!TryTextToInt64(engine.GetOption("ScreenWidth"), width) ||
        !TryTextToInt64(engine.GetOption("ScreenHeight"), height) || width <= 0 || height <= 0 ||
        window->GetLeft() != 0 || window->GetTop() != 0) {
        return {};
    }
    for (int32_t i = 0; i < children->GetCount(); ++i) {
        const Ref<IWidget> child = children->GetWidgetByIndex(i);
        const auto* picture = dynamic_cast<const TImageWidget*>(child.get());
        if (!picture || !child->GetVisible() || child->GetLeft() > 0 || child->GetTop() > 0 ||
            child->GetLeft() + child->GetWidth() < width ||
            child->GetTop() + child->GetHeight() < height) {
            continue;
        }
        const std::string& name = picture->GetResourceName();
        if (name.empty()) continue;  // chosen by the screen as it shows
        const Ref<IResource> resource = engine.GetResource(name);
        const auto* image = dynamic_cast<const TImageResource*>(resource.get());
        if (!resource) return name;
        if (image && image->DecodeFailed() && image->GetFormat() != kImageFormatJpeg) {
            return name;
        }
    }
    return {};
}

bool TellDamage(IGameScreenOwner& game, const std::string& name, const std::string& notice) {
    if (InputLogOn()) InputLogLine("notice " + notice);
    return game.ShowGameScreen(name, nullptr);
}

bool TellScreenNotShown(IGameScreenOwner& game) {
    return TellDamage(game, kScreenNotShownName, "screen_not_shown");
}
