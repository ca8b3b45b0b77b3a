/*
 * Draws a motion path by stamping a brush, the snapshot of the widget's first child, at evenly
 * spaced points of an IPathFunction into a cached transparent surface, which Render then copies
 * onto the target. The number of points is the path length divided by "draw_shift". The cached
 * bounds, the surface contents and the drawn count all share the needsRedraw_ flag: GetBounds
 * recomputes only while it is set, and RedrawCurve clears it after a full pass. Attach binds the
 * path and picks the brush, and Detach drops both cached surfaces. In stepping mode DoUpdate grows
 * or shrinks the drawn part over "drawtime" milliseconds.
 */
#include "effects/CurvesWidget.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "core/base/Log.h"
#include "core/base/SafeConvert.h"
#include "core/persist/ValueText.h"
#include "effects/ParticlesCommon.h"

namespace {

// The area a curve may cover.
constexpr int32_t kCurveAreaWidth = 800;
// The curve's bounds are clamped into 0..800 by 0..600, so no curve surface grows beyond this
// area.
constexpr int32_t kCurveAreaHeight = 600;

}  // namespace

// In smooth mode the antialiaser calls back AntialiasStamp once per covered pixel, with the
// pixel's coverage and the target surface; the lambda captures this, and the widget owns the
// antialiaser.
TCurveWidget::TCurveWidget()
    : antialiaser_(std::make_unique<TAntialiaser>(
          1,
          [this](int32_t x, int32_t y, double coverage, ISurface* target) {
              AntialiasStamp(x, y, coverage, target);
          },
          1.0)) {}

TCurveWidget::~TCurveWidget() {
    // The path is released only when functionBound_ shows that this widget bound it.
    if (function_ && functionBound_) function_->ReleaseOwner();
}

// Most keys are storage only; "fillcolor" and "drawmode" also get custom accessors, "state" is
// read only, and "stepping_direction" and "currentT" are write only.
const TPropertyTable& TCurveWidget::Table() {
    using W = TCurveWidget;
    // clang-format off
    static const TPropertyTable table =
        TPropertyTable::Builder<W>(TGroupWidget::Table())
            .Accessor("curve_time", &W::CurveTime, &W::SetCurveTime, 100000).SaveAlways().StorageOnly()
            .Field("draw_shift", &W::drawShift_, 1.0f).SaveAlways().StorageOnly()
            .Field("smooth", &W::smooth_, true).SaveAlways().StorageOnly()
            .Field("stepping", &W::stepping_, false).SaveAlways().StorageOnly()
            .Field("drawtime", &W::drawTime_, 1000).SaveAlways().StorageOnly()
            .Field("drawmode", &W::drawMode_, kDrawModeFillColor).Enum(kDrawModeNames).SaveAlways().StorageOnly()
            .Field("blendingmode", &W::blendingMode_, 0).Enum(kBlendingModeNames).SaveAlways().StorageOnly()
            .Field("fillcolor", &W::fillColor_, 0xFFFFFFFFu).Color().SaveAlways().StorageOnly()
            .Custom("fillcolor", &W::FillColorProperty, &W::SetFillColorProperty)
            .Custom("drawmode", &W::DrawModeProperty, &W::SetDrawModeProperty)
            .Custom("state", &W::StateProperty, nullptr)
            .Custom("stepping_direction", nullptr, &W::SetSteppingDirectionProperty)
            .Custom("currentT", nullptr, &W::SetCurrentTProperty)
            .Build();
    // clang-format on
    return table;
}

Variant TCurveWidget::FillColorProperty(TCurveWidget& widget) {
    return Variant(int32_t(widget.fillColor_));
}

void TCurveWidget::SetFillColorProperty(TCurveWidget& widget, const Variant& value) {
    Variant color;
    // The value's text is parsed as a color; text that does not parse leaves the fill color
    // unchanged.
    if (ParseValueText(TValueForm::kColor, "", value.ToString(), color)) {
        widget.fillColor_ = uint32_t(color.ToInt64());
    }
}

Variant TCurveWidget::DrawModeProperty(TCurveWidget& widget) {
    return Variant(int32_t(widget.drawMode_));
}

void TCurveWidget::SetDrawModeProperty(TCurveWidget& widget, const Variant& value) {
    // Any text other than "copyrect", including an empty one, selects fill-color drawing.
    widget.drawMode_ = value.ToString() == "copyrect" ? kDrawModeCopyRect : kDrawModeFillColor;
}

Variant TCurveWidget::StateProperty(TCurveWidget& widget) {
    return Variant(int32_t(widget.state_));
}

// 1 replays forward from t 0, -1 unwinds from t 1, and any other value (such as 0.5) stops
// stepping without touching t.
void TCurveWidget::SetSteppingDirectionProperty(TCurveWidget& widget, const Variant& value) {
    const double direction = value.ToDouble();
    if (direction == 1) {
        widget.direction_ = 1;
        widget.currentT_ = 0.0;
    } else if (direction == -1) {
        widget.direction_ = -1;
        widget.currentT_ = 1.0;
    } else {
        widget.direction_ = 0;
    }
}

void TCurveWidget::SetCurrentTProperty(TCurveWidget& widget, const Variant& value) {
    widget.currentT_ = value.ToDouble();
}

void TCurveWidget::LoadFrom(const Ref<IHierStorage>& storage) {
    // The old path is released before the base load, so a failed load leaves the curve with no
    // path rather than a stale one.
    if (function_ && functionBound_) function_->ReleaseOwner();
    functionBound_ = false;
    function_ = nullptr;
    TGroupWidget::LoadFrom(storage);
    if (!storage || storage->GetChildCount("function") == 0) return;
    // Only the first "function" child is read; binding waits for Attach.
    function_ = Query<IPathFunction>(CreateTypedChildObject(storage, "function", 0));
    if (!function_) {
        const Ref<IHierStorage> node = storage->GetChild("function", 0);
        Log("WIDGET", node->GetPath() + ": the type \"" + ReadString(node, "type", "") +
                          "\" makes no motion path; the curve has none");
    }
}

void TCurveWidget::SaveTo(const Ref<IHierStorage>& storage) {
    TGroupWidget::SaveTo(storage);
    if (function_) SaveChildObject(Ref<IInterface>(function_), storage, "function");
}

void TCurveWidget::ClearContent() {
    if (function_ && functionBound_) function_->ReleaseOwner();
    functionBound_ = false;
    function_ = nullptr;
    TGroupWidget::ClearContent();
}

void TCurveWidget::Attach(IWidgetOwner* owner) {
    TGroupWidget::Attach(owner);
    // Binding the path here lets a loaded path compute positions; the widget's own drawing state
    // then restarts.
    if (function_) {
        function_->SetOwner(nullptr);
        functionBound_ = true;
    }
    brush_ = nullptr;
    // The brush is the first child, held weakly, so removing that child makes HasPieces false.
    if (IWidget* brush = Children().WidgetAtIndex(0)) brush_ = Weak<IWidget>(brush);
    drawnWidth_ = drawnHeight_ = 0;
    needsRedraw_ = true;
    drawnCount_ = 0;
    direction_ = 1;
    // A non-stepping curve reports finished (1) at once.
    state_ = stepping_ ? 0 : 1;
}

void TCurveWidget::Detach() {
    if (function_ && functionBound_) function_->ReleaseOwner();
    functionBound_ = false;
    brush_ = nullptr;
    // Both cached pictures are dropped; the next Render after a new Attach rebuilds the curve
    // surface.
    curveSurface_ = nullptr;
    brushPicture_ = nullptr;
    TGroupWidget::Detach();
}

void TCurveWidget::SetFunction(const Ref<IPathFunction>& function) {
    // Setting the same path again skips the release but still rebinds and prepares it.
    if (function_ && functionBound_ && function_ != function) function_->ReleaseOwner();
    functionBound_ = false;
    function_ = function;
    if (function_) {
        // A path computes nothing until it is bound.
        function_->SetOwner(nullptr);
        functionBound_ = true;
        function_->Prepare();
    }
    needsRedraw_ = true;
}

void TCurveWidget::RestartCurve() {
    if (function_) function_->Prepare();
    needsRedraw_ = true;
}

void TCurveWidget::SetDrawShift(float value) {
    drawShift_ = value;
    needsRedraw_ = true;
}

bool TCurveWidget::HasPieces() {
    // drawShift_ > 0 is also false for NaN, which blocks a division by zero in CountPoints.
    return function_ && brush_.Get() && drawShift_ > 0;
}

int32_t TCurveWidget::CountPoints() {
    if (!function_ || !(drawShift_ > 0)) return 0;
    // Example: length 250 with shift 0.4 gives 625 points, capped at kMaxCurvePoints.
    const double points = function_->GetLength() / drawShift_;
    if (!(points > 0)) return 0;  // NaN too
    return std::min(RoundInt(points), kMaxCurvePoints);
}

TRect TCurveWidget::GetBounds() {
    // Cached bounds are valid only while no redraw is pending; without pieces an empty rect is
    // returned and the cache is left as it is.
    if (!needsRedraw_) return bounds_;
    const Ref<IWidget> brush = brush_.Lock();
    if (!function_ || !brush || !(drawShift_ > 0)) return {};
    const int64_t growX = int64_t{brush->GetWidth()} + 1;
    const int64_t growY = int64_t{brush->GetHeight()} + 1;
    function_->Prepare();
    TRect path;
    function_->GetBounds(path);
    // The path box grows by the brush size plus 1 on each side. Example: left 10 with a brush 20
    // wide gives -11, clamped to 0; right 790 gives 811, clamped to 800. 64-bit math keeps the
    // growth from overflowing.
    bounds_ = {int32_t(std::clamp<int64_t>(path.left - growX, 0, kCurveAreaWidth)),
               int32_t(std::clamp<int64_t>(path.top - growY, 0, kCurveAreaHeight)),
               int32_t(std::clamp<int64_t>(path.right + growX, 0, kCurveAreaWidth)),
               int32_t(std::clamp<int64_t>(path.bottom + growY, 0, kCurveAreaHeight))};
    return bounds_;
}

void TCurveWidget::RedrawCurve() {
    if (!HasPieces()) return;
    const TRect bounds = GetBounds();
    const int32_t width = int32_t(std::max<int64_t>(bounds.Width(), 0));
    const int32_t height = int32_t(std::max<int64_t>(bounds.Height(), 0));
    if (!curveSurface_) {
        const Ref<IEngine> engine = GetEngine();
        if (!engine) return;
        curveSurface_ = engine->CreateSurface();
        if (!curveSurface_) return;
        curveSurface_->SetTransparent(true);
    }
    // The surface only ever grows, so a smaller curve reuses it and only drawnWidth_ by
    // drawnHeight_ of it is used.
    if (curveSurface_->GetWidth() < width || curveSurface_->GetHeight() < height) {
        curveSurface_->SetSize(std::max(curveSurface_->GetWidth(), width),
                               std::max(curveSurface_->GetHeight(), height));
    }
    // Growing the surface does not by itself force a redraw; only needsRedraw_ does.
    if (!needsRedraw_) return;
    drawnWidth_ = width;
    drawnHeight_ = height;
    curveSurface_->Clear();
    stamps_ = 0;
    const Ref<IWidget> brush = brush_.Lock();
    brushPicture_ = brush ? brush->GetSnapshot() : nullptr;
    brushLeft_ = brush ? RoundInt(brush->GetLeft()) : 0;
    brushTop_ = brush ? RoundInt(brush->GetTop()) : 0;
    pointCount_ = CountPoints();
    if (!stepping_) drawnCount_ = pointCount_;
    // needsRedraw_ stays set here, so the next use retries.
    if (pointCount_ == 0) {
        // A path of no length: tried again at the next use.
        brushPicture_ = nullptr;
        return;
    }
    // The path is told the point count as "TotalTime" before positions 0 through last are read.
    function_->SetValue("TotalTime", pointCount_);
    antialiaser_->Reset();
    ISurface* target = curveSurface_.get();
    const int32_t last = std::min(drawnCount_, pointCount_);
    // The bound is inclusive, so last + 1 stamps are made; at drawn count 0 this still draws the
    // starting point.
    for (int32_t i = 0; i <= last; ++i) {
        const auto [x, y] = function_->PositionAt(i);
        if (smooth_) {
            antialiaser_->AddPointF(float(x - bounds.left), float(y - bounds.top), target);
        } else {
            StampBrush(brushPicture_.get(), target, ClampToInt32(int64_t{RoundInt(x)} - bounds.left),
                       ClampToInt32(int64_t{RoundInt(y)} - bounds.top), GetTransparentLevel());
        }
    }
    if (smooth_) antialiaser_->Flush(target);
    needsRedraw_ = false;
    // The brush snapshot is kept only for the duration of one redraw.
    brushPicture_ = nullptr;
}

void TCurveWidget::StampBrush(ISurface* brush, ISurface* target, int32_t x, int32_t y,
                              uint8_t alpha) {
    if (!brush || !target) return;
    const int32_t w = brush->GetWidth();
    const int32_t h = brush->GetHeight();
    const TRect source{0, 0, w, h};
    const TRect destination = PlaceRect(x, y, w, h);
    ++stamps_;
    // "copyrect" copies the brush's pixels; otherwise DrawColored draws the brush with fillColor_.
    if (drawMode_ == kDrawModeCopyRect) {
        target->Draw(brush, source, destination, alpha, TBlendingMode(blendingMode_));
    } else {
        target->DrawColored(fillColor_, brush, source, destination, alpha,
                            TBlendingMode(blendingMode_));
    }
}

void TCurveWidget::AntialiasStamp(int32_t x, int32_t y, double coverage, ISurface* target) {
    // The antialiaser's pixel is shifted by the brush's own position taken at redraw time, and
    // coverage becomes alpha: coverage 0.5 gives about 128.
    StampBrush(brushPicture_.get(), target, ClampToInt32(int64_t{x} + brushLeft_),
               ClampToInt32(int64_t{y} + brushTop_), ClampChannel(255 * coverage));
}

void TCurveWidget::Render(ISurface& surface, int32_t x, int32_t y) {
    if (!HasPieces()) return;
    RedrawCurve();
    if (!curveSurface_) return;
    const TRect bounds = GetBounds();
    // The surface's corner lies at the bounds' corner, made relative to the widget's position.
    const TRect destination =
        PlaceRect(int64_t{x} + RoundInt(bounds.left - GetLeft()),
                  int64_t{y} + RoundInt(bounds.top - GetTop()), drawnWidth_, drawnHeight_);
    surface.Draw(curveSurface_.get(), {0, 0, drawnWidth_, drawnHeight_}, destination,
                 GetTransparentLevel(), bm_Normal);
}

bool TCurveWidget::ContainsPoint(int32_t x, int32_t y, bool ignoreVisible) {
    // A hit also needs an opaque curve pixel, taken from the alpha byte (the top 8 bits).
    if (!HasPieces() || !TGroupWidget::ContainsPoint(x, y, ignoreVisible)) return false;
    RedrawCurve();
    if (!curveSurface_) return false;
    // The curve surface lies at the bounds' corner in the owner's content.
    const TRect bounds = GetBounds();
    uint32_t pixel = 0;  // left as it is outside the surface
    curveSurface_->GetPixel(ClampToInt32(int64_t{x} - bounds.left), ClampToInt32(int64_t{y} - bounds.top),
                            pixel);
    return (pixel >> 24) != 0;
}

void TCurveWidget::DoUpdate(int32_t elapsedMs) {
    // Holding a reference keeps the widget alive through the base update.
    const Ref<IWidget> self(this);
    TGroupWidget::DoUpdate(elapsedMs);
    if (stepping_) StepCurve(elapsedMs);
}

void TCurveWidget::StepCurve(int32_t elapsedMs) {
    if (drawTime_ == 0) return;
    // Without a path or a usable shift there is nothing to step along.
    if (!function_ || !(drawShift_ > 0)) return;
    // Example: drawtime 1000 with 250 ms elapsed gives k 0.25; any update of drawtime or longer
    // moves t by a full 1.
    const double k = std::min(1.0, double(elapsedMs) / drawTime_);
    // The state is read from t before the step. Going forward, t reaches 1.0 after four 250 ms
    // updates and 1.25 after the fifth, so the state turns 1 only on the sixth.
    state_ = currentT_ > 1.0 || currentT_ < 0.0 ? 1 : 0;
    currentT_ += direction_ * k;
    if (pointCount_ == 0) pointCount_ = CountPoints();
    double progress = 0.0;
    if (direction_ == 1) {
        progress = std::min(currentT_, 1.0);
    } else if (direction_ == -1) {
        progress = std::max(currentT_, 0.0);
    }
    // Progress is clamped into 0..1, and direction 0 gives 0. Example: 300 points at progress 0.5
    // draw 150.
    SetDrawnCount(RoundInt(pointCount_ * progress));
    // The widget lives until its drawing has run past its end; a stopped
    // drawing never does, so it does not hold the widget back.
    if (GetDead() && state_ == 0 && direction_ != 0) SetDead(false);
}

void TCurveWidget::SetDrawnCount(int32_t count) {
    // An unchanged count causes no redraw and no change mark.
    if (count == drawnCount_) return;
    drawnCount_ = count;
    needsRedraw_ = true;
    SetChanged(true);
}
