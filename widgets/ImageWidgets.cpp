/*
 * Implements the resource widget, the image widget's drawing and hit test, and two helpers that
 * walk widget trees for image resources. A resource widget keeps only a weak engine link, set in
 * Attach and dropped in Detach, and looks its resource up by name on every use. The image widget
 * draws its source rectangle in one of two modes. When the picture is lost it draws a plain look
 * or an opaque cover instead, both painted through a tile that is made once and then reused. The
 * property setters convert a variant and pass it to plain setters, which mark the widget changed
 * only when the value really differs.
 */
#include "widgets/ImageWidgets.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <typeinfo>
#include <unordered_set>

#include "core/persist/ValueText.h"
#include "widgets/WidgetInternal.h"

// The value goes through its text, so an integer variant and a colour string both reach the same
// stored-form parser. Any text the parser rejects raises EVariantError instead of returning a
// value.
uint32_t ColorFromVariant(const Variant& value) {
    Variant color;
    const std::string text = value.ToString();
    if (!ParseValueText(TValueForm::kColor, {}, text, color)) {
        throw EVariantError("\"" + text + "\" is no colour");
    }
    // The parsed colour comes back as a 64-bit integer and keeps only its low 32 bits.
    return static_cast<uint32_t>(color.ToInt64());
}

// ---------------------------------------------------------------------------
// TResourceWidget

const TPropertyTable& TResourceWidget::Table() {
    using W = TResourceWidget;
    // clang-format off
    static const TPropertyTable table =
        TPropertyTable::Builder<W>(TSingleWidget::Table())
            .Accessor("resourcename", &W::GetResourceName, &W::SetResourceName).NotStored().NoAssign()
            .Field("resourcename", &W::resourceName_).SaveAlways().StorageOnly()
            .Build();
    // clang-format on
    return table;
}

void TResourceWidget::Attach(IWidgetOwner* owner) {
    TSingleWidget::Attach(owner);
    // A null owner leaves the link empty. The link is weak so that it never keeps the engine
    // alive.
    engine_ = owner ? Weak<IEngine>(owner->GetEngine()) : Weak<IEngine>();
}

void TResourceWidget::Detach() {
    // The link is dropped before the inherited Detach, so from here on GetImageResource answers
    // null.
    engine_ = nullptr;
    TSingleWidget::Detach();
}

Ref<IImageResource> TResourceWidget::GetImageResource() {
    const Ref<IEngine> engine = engine_.Lock();
    // The link is locked on each call; an engine that has gone away yields null here.
    if (!engine) return nullptr;
    // Query yields null when the named resource exists but is not an image.
    return Query<IImageResource>(engine->GetResource(resourceName_));
}

void TResourceWidget::SetResourceName(const std::string& name) {
    // Setting the same name again leaves the widget unmarked.
    if (name == resourceName_) return;
    resourceName_ = name;
    SetChanged(true);
}

double ContrastRatio(uint32_t a, uint32_t b) {
    const auto luminance = [](uint32_t rgb) {
        const auto channel = [](uint32_t value) {
            // Each channel byte is scaled to 0..1 and linearised by the standard's sRGB curve.
            // Only the low 24 bits are read, so alpha plays no part.
            const double c = double(value & 0xFF) / 255.0;
            return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * channel(rgb >> 16) + 0.7152 * channel(rgb >> 8) + 0.0722 * channel(rgb);
    };
    const double la = luminance(a), lb = luminance(b);
    // The lighter luminance over the darker, each plus 0.05. White against black gives 1.05 / 0.05
    // = 21; two equal colours give 1.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The search is depth first, with each widget tested before its children, and the first miss wins.
// Hidden widgets count too. Empty names are skipped, and a widget without a child collection ends
// its branch.
std::string MissingPicture(const Ref<IWidget>& root, const Ref<IEngine>& engine) {
    if (!root || !engine) return {};
    if (const auto* drawn = dynamic_cast<const TResourceWidget*>(root.get())) {
        const std::string& name = drawn->GetResourceName();
        if (!name.empty() && !engine->GetResource(name)) return name;
    }
    // Root is passed as a Ref, so the collection is walked by index and each child recursed with
    // the same engine.
    const Ref<IWidgetCollection> children = root->GetChildren();
    for (int32_t i = 0; children && i < children->GetCount(); ++i) {
        const std::string missing = MissingPicture(children->GetWidgetByIndex(i), engine);
        if (!missing.empty()) return missing;
    }
    return {};
}

std::vector<Ref<IImageResource>> ShownImageResources(const Ref<IWidget>& root) {
    std::vector<Ref<IImageResource>> images;
    // A widget may lead to one met before (a scenario's linked widget).
    std::unordered_set<const IWidget*> seen;
    const std::function<void(const Ref<IWidget>&)> walk = [&](const Ref<IWidget>& widget) {
        // A hidden widget cuts off its whole subtree. The seen set stops a widget that is reached
        // twice, as through a link, so cycles end.
        if (!widget || !widget->GetVisible() || !seen.insert(widget.get()).second) return;
        if (auto* drawing = dynamic_cast<TResourceWidget*>(widget.get())) {
            const Ref<IImageResource> image = drawing->GetImageResource();
            // The linear search keeps each image once, in the order it was first met.
            if (image && std::find(images.begin(), images.end(), image) == images.end())
                images.push_back(image);
        }
        if (const Ref<IWidgetCollection> children = widget->GetChildren()) {
            for (int32_t i = 0; i < children->GetCount(); ++i) walk(children->GetWidgetByIndex(i));
        } else if (auto* single = dynamic_cast<TAbstractWidget*>(widget.get())) {
            // A widget without a collection is asked for its child at position 0; a null answer
            // ends that branch.
            walk(single->GetChild(Variant(0)));
        }
    };
    walk(root);
    return images;
}

// ---------------------------------------------------------------------------
// TImageWidget

const TPropertyTable& TImageWidget::Table() {
    using W = TImageWidget;
    // clang-format off
    static const TPropertyTable table =
        TPropertyTable::Builder<W>(TResourceWidget::Table())
            .Accessor("resourceleft", &W::GetResourceLeft, &W::SetResourceLeft).NotStored().NoAssign()
            .Accessor("resourcetop", &W::GetResourceTop, &W::SetResourceTop).NotStored().NoAssign()
            .Custom("drawmode", [](W& w) { return Variant(int32_t{w.drawMode_}); }, &W::SetDrawModeProperty)
            .Custom("blendingmode", [](W& w) { return Variant(int32_t{w.blendingMode_}); }, &W::SetBlendingModeProperty)
            .Custom("fillcolor", [](W& w) { return Variant(int64_t{w.fillColor_}); }, &W::SetFillColorProperty)
            .Field("resourceleft", &W::resourceLeft_, 0).SaveAlways().StorageOnly()
            .Field("resourcetop", &W::resourceTop_, 0).SaveAlways().StorageOnly()
            .Field("drawmode", &W::drawMode_, kDrawCopyRect).Enum(kDrawModeNames).SaveAlways().StorageOnly()
            .Field("blendingmode", &W::blendingMode_, bm_Normal).Enum(kBlendingModeNames).SaveAlways().StorageOnly()
            .Field("fillcolor", &W::fillColor_, 0u).Color().SaveAlways().StorageOnly()
            .Build();
    // clang-format on
    return table;
}

// An unparsable colour raises out of ColorFromVariant before any field changes.
void TImageWidget::SetFillColorProperty(TImageWidget& widget, const Variant& value) {
    widget.SetFillColor(ColorFromVariant(value));
}

void TImageWidget::SetDrawModeProperty(TImageWidget& widget, const Variant& value) {
    // Only the low byte is kept: for example 257 becomes 1, which is fillcolor.
    widget.SetDrawMode(static_cast<uint8_t>(value.ToInt()));
}

void TImageWidget::SetBlendingModeProperty(TImageWidget& widget, const Variant& value) {
    widget.SetBlendingMode(static_cast<uint8_t>(value.ToInt()));
}

void TImageWidget::SetDrawMode(uint8_t value) {
    if (value == drawMode_) return;
    drawMode_ = value;
    SetChanged(true);
}

void TImageWidget::SetBlendingMode(uint8_t value) {
    if (value == blendingMode_) return;
    blendingMode_ = value;
    SetChanged(true);
}

void TImageWidget::SetFillColor(uint32_t value) {
    if (value == fillColor_) return;
    fillColor_ = value;
    SetChanged(true);
}

void TImageWidget::SetResourceLeft(int32_t value) {
    if (value == resourceLeft_) return;
    resourceLeft_ = value;
    SetChanged(true);
}

void TImageWidget::SetResourceTop(int32_t value) {
    if (value == resourceTop_) return;
    resourceTop_ = value;
    SetChanged(true);
}

TRect TImageWidget::GetSourceRect() {
    // The right and bottom edges are the origin plus the widget's size, with the addition clamped.
    // Origin 64 and width 32 give a source span from 64 to 96.
    return {resourceLeft_, resourceTop_, AddClamped(resourceLeft_, GetWidth()),
            AddClamped(resourceTop_, GetHeight())};
}

Ref<ISurface> TImageWidget::GetPicture() {
    const Ref<IImageResource> image = GetImageResource();
    return image ? image->GetSurface() : nullptr;
}

bool TImageWidget::Rests() {
    // The exact type is compared, so no subclass ever rests through this check.
    return typeid(*this) == typeid(TImageWidget) && RestsPlainly();
}

bool TImageWidget::CoversWithoutPicture() {
    // Only copyrect drawing with normal or fast blending could have covered the widget's
    // rectangle.
    if (drawMode_ != kDrawCopyRect || (blendingMode_ != bm_Normal && blendingMode_ != bm_BltFast))
        return false;
    const auto* image = dynamic_cast<const TImageResource*>(GetImageResource().get());
    // Only a concrete TImageResource in JPEG format counts; any other resource class answers
    // false.
    return image && image->GetFormat() == kImageFormatJpeg;
}

void TImageWidget::SetPlainLook(const TPlainLook& look) {
    plainLook_ = look;
    SetChanged(true);
}

void TImageWidget::FillRect(ISurface& surface, const TRect& rect, uint32_t color) {
    constexpr int32_t kTile = 128;
    // The tile is made once, opaque, and kept for all later fills.
    if (!standIn_) {
        standIn_ = Query<ISurface>(CreateAbstractObject(ClassOf<TSurface>()));
        standIn_->SetSize(kTile, kTile);
        standIn_->SetTransparent(false);
    }
    for (int32_t top = rect.top; top < rect.bottom; top = AddClamped(top, kTile)) {
        // Tiles step by 128 pixels and the last one is trimmed to the rectangle. A rect 300 wide
        // gives tiles 128, 128 and 44 wide. The source size always equals the tile's size, so
        // nothing is stretched.
        for (int32_t left = rect.left; left < rect.right; left = AddClamped(left, kTile)) {
            const TRect tile{left, top, std::min(AddClamped(left, kTile), rect.right),
                             std::min(AddClamped(top, kTile), rect.bottom)};
            surface.DrawColored(color, standIn_.get(),
                                {0, 0, tile.right - tile.left, tile.bottom - tile.top}, tile,
                                GetTransparentLevel(), bm_Normal);
        }
    }
}

void TImageWidget::DrawPlainLook(ISurface& surface, const TRect& dest) {
    // The frame is clamped to half the smaller side so that opposite strips never cross. A
    // frameWidth of 10 on a 12×40 destination gives an edge of 6 and an empty inner rectangle.
    const int32_t edge = std::clamp(plainLook_->frameWidth, 0,
                                    std::min(dest.right - dest.left, dest.bottom - dest.top) / 2);
    const TRect inner{dest.left + edge, dest.top + edge, dest.right - edge, dest.bottom - edge};
    // The frame as four strips, so that a fading widget blends each pixel once.
    FillRect(surface, {dest.left, dest.top, dest.right, inner.top}, plainLook_->frame);
    // The side strips run only between inner.top and inner.bottom, so the corners, already painted
    // by the top and bottom strips, are not painted again.
    FillRect(surface, {dest.left, inner.bottom, dest.right, dest.bottom}, plainLook_->frame);
    FillRect(surface, {dest.left, inner.top, inner.left, inner.bottom}, plainLook_->frame);
    FillRect(surface, {inner.right, inner.top, dest.right, inner.bottom}, plainLook_->frame);
    FillRect(surface, inner, plainLook_->fill);
}

void TImageWidget::Render(ISurface& surface, int32_t x, int32_t y) {
    const Ref<ISurface> picture = GetPicture();
    // The destination is the widget's size at (x, y), with clamped edges.
    const TRect dest{x, y, AddClamped(x, GetWidth()), AddClamped(y, GetHeight())};
    if (!picture) {
        // With no picture, a plain look wins. Otherwise only a plainly drawn JPEG is covered in
        // kMissingPictureColor; every other case draws nothing.
        if (plainLook_) {
            DrawPlainLook(surface, dest);
        } else if (CoversWithoutPicture()) {
            FillRect(surface, dest, kMissingPictureColor);
        }
        return;
    }
    const TRect source = GetSourceRect();
    switch (drawMode_) {
        case kDrawCopyRect:
            surface.Draw(picture.get(), source, dest, GetTransparentLevel(),
                         static_cast<TBlendingMode>(blendingMode_));
            break;
        case kDrawFillColor:
            surface.DrawColored(fillColor_, picture.get(), source, dest, GetTransparentLevel(),
                                static_cast<TBlendingMode>(blendingMode_));
            break;
        // Any draw mode other than these two draws nothing.
        default:
            break;
    }
}

bool TImageWidget::ContainsPoint(int32_t x, int32_t y, bool ignoreVisible) {
    // The inherited test runs first, so visibility and bounds rules apply before any pixel is
    // read.
    if (!TResourceWidget::ContainsPoint(x, y, ignoreVisible)) return false;
    const Ref<ISurface> picture = GetPicture();
    if (!picture) return true;
    // The point is made local from the rounded position and then shifted by the source origin.
    // With left 10, x 15 and resourceLeft 32, the pixel read is column 37.
    const int64_t dx = int64_t{x} - RoundToInt(GetLeft());
    const int64_t dy = int64_t{y} - RoundToInt(GetTop());
    if (dx < 0 || dy < 0 || dx >= GetWidth() || dy >= GetHeight()) return false;
    const int64_t px = dx + resourceLeft_;
    const int64_t py = dy + resourceTop_;
    // A pixel outside the picture misses rather than being read.
    if (px < 0 || py < 0 || px >= picture->GetWidth() || py >= picture->GetHeight()) return false;
    uint32_t pixel = 0;
    picture->GetPixel(static_cast<int32_t>(px), static_cast<int32_t>(py), pixel);
    // Only the top (alpha) byte decides: any non-zero alpha hits.
    return (pixel >> 24) != 0;
}
