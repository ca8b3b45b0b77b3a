/*
 * Drives two controls from their children: a progress bar that resizes its first child image to
 * show a fraction, and a clock that writes minutes and seconds into its "min" and "sec" children.
 * Attach must run first in both. The bar records there the image's full size, bottom edge and
 * source offset; the clock links its digit children and shows its first time. The clock counts up
 * or down in DoUpdate, or rushes toward a value given by SetValue through FastCount. Refresh turns
 * the milliseconds into "M:SS" text and, while counting down, plays the warning effect, paced by
 * effectDelay_, which DoUpdate advances and Refresh sets negative.
 */
#include "widgets/ProgressControls.h"

#include <cstdlib>
#include <limits>

#include "core/base/SafeConvert.h"
#include "widgets/WidgetInternal.h"

namespace {

// A widget's integer property; fallback when it has none that converts.
int32_t IntProperty(IWidget& widget, const std::string& name, int32_t fallback) {
    // A property that is absent (unassigned) or whose conversion throws gives the fallback instead
    // of failing the caller.
    try {
        const Variant value = widget.GetProperty(name);
        return value.IsUnassigned() ? fallback : value.ToInt();
    } catch (const Exception&) {
        return fallback;
    }
}

// Pads a single digit: 7 gives "07", 42 gives "42"; Refresh passes seconds already reduced to
// 0..59.
std::string TwoDigits(int64_t value) {
    std::string text = value < 10 ? "0" : "";
    text += std::to_string(value);
    return text;
}

}  // namespace

// ---------------------------------------------------------------------------
// TProgressBarControl

const TPropertyTable& TProgressBarControl::Table() {
    using P = TProgressBarControl;
    // clang-format off
    static const TPropertyTable table =
        TPropertyTable::Builder<P>(TControlWidget::Table())
            .Accessor("position", &P::GetPosition, &P::SetPosition).NotStored().NoAssign()
            .Field("vertical", &P::vertical_, false)
            .Build();
    // clang-format on
    return table;
}

void TProgressBarControl::Attach(IWidgetOwner* owner) {
    // The group attaches first so the children exist; without a first child the bar keeps its old
    // sizes and SetPosition changes nothing.
    TControlWidget::Attach(owner);
    const Ref<IWidget> image = Children().GetWidgetByIndex(0);
    if (!image) return;
    fullWidth_ = image->GetWidth();
    fullHeight_ = image->GetHeight();
    // The fixed bottom edge of a vertical bar: top 20 and height 100 give 120.
    bottom_ = AddClamped(image->GetHeight(), RoundToInt(image->GetTop()));
    resourceTop_ = IntProperty(*image, "resourcetop", 0);
}

void TProgressBarControl::SetPosition(double value) {
    // Clamps to 0..1; a NaN fails both comparisons and becomes 0.
    position_ = value > 1.0 ? 1.0 : (value >= 0.0 ? value : 0.0);
    const Ref<IWidget> image = Children().GetWidgetByIndex(0);
    if (!image) return;
    if (!vertical_) {
        const int32_t width = RoundToInt(fullWidth_ * position_);
        // The fallback width - 1 never equals width, so an image without a readable width is
        // always given one, while an equal width is not written again. With fullWidth_ 200 and
        // position 0.25 the image becomes 50 wide.
        if (IntProperty(*image, "width", width - 1) != width) {
            image->SetProperty("width", Variant(width));
        }
        return;
    }
    // Example: fullHeight_ 100, bottom_ 120, position 0.3 give height 30; the source offset moves
    // 70 down the picture and the top moves to 90.
    const int32_t height = RoundToInt(fullHeight_ * position_);
    if (IntProperty(*image, "height", height - 1) == height) return;
    // The lower part of the picture shows, growing upwards from a fixed
    // bottom edge.
    image->SetProperty("height", Variant(height));
    image->SetProperty("resourcetop",
                       Variant(ClampToInt32(int64_t{resourceTop_} + fullHeight_ - height)));
    image->SetTop(double(int64_t{bottom_} - height));
}

// ---------------------------------------------------------------------------
// TDigitTimerControl

const TPropertyTable& TDigitTimerControl::Table() {
    using D = TDigitTimerControl;
    // clang-format off
    static const TPropertyTable table =
        TPropertyTable::Builder<D>(TControlWidget::Table())
            .Accessor("value", &D::GetValue, &D::SetValue).NotStored().NoAssign()
            .Accessor("current_value", &D::GetCurrentValue, nullptr)
            .Custom("time_in_sec", &D::TimeInSecProperty, nullptr)
            .Accessor("time_string", &D::GetTimeString, nullptr)
            .Custom("play_effect", nullptr, &D::PlayEffectProperty)
            .Build();
    // clang-format on
    return table;
}

Variant TDigitTimerControl::TimeInSecProperty(TDigitTimerControl& timer) {
    // Whole seconds, truncated: 59999 ms answers 59.
    return Variant(timer.currentValue_ / 1000);
}

void TDigitTimerControl::PlayEffectProperty(TDigitTimerControl& timer, const Variant& value) {
    (void)value;
    timer.PlayEffect();
}

void TDigitTimerControl::LoadFrom(const Ref<IHierStorage>& storage) {
    TControlWidget::LoadFrom(storage);
    countdown_ = ReadBool(storage, "countdown", false);
}

void TDigitTimerControl::SetProperty(const std::string& name, const Variant& value) {
    // The base class handles the property first; "currenttime" additionally sets the clock.
    TControlWidget::SetProperty(name, value);
    if (name != "currenttime") return;
    try {
        SetClock(value.ToInt());
    } catch (const Exception&) {
        // A value that is no number leaves the clock as it was.
    }
}

void TDigitTimerControl::Attach(IWidgetOwner* owner) {
    TControlWidget::Attach(owner);
    minWidget_ = Weak<IWidget>(FindWidget("min"));
    secWidget_ = Weak<IWidget>(FindWidget("sec"));
    delimiterWidget_ = Weak<IWidget>(FindWidget("delimiter"));
    // The time shows at once instead of waiting for the first update.
    Refresh();
}

void TDigitTimerControl::Detach() {
    // The links are dropped before the group detaches the children they point to.
    minWidget_ = nullptr;
    secWidget_ = nullptr;
    delimiterWidget_ = nullptr;
    TControlWidget::Detach();
}

void TDigitTimerControl::SetValue(int32_t value) {
    value_ = value;
    // Starts a fast count from the current value toward value; DoUpdate hands each frame to
    // FastCount until it arrives.
    counting_ = true;
    countTime_ = 0;
}

void TDigitTimerControl::SetClock(int32_t value) {
    currentValue_ = value;
    counting_ = false;
    // A zero delay lets the next countdown Refresh inside the last minute play the warning at
    // once.
    effectDelay_ = 0;
    for (const Weak<IWidget>* link : {&minWidget_, &secWidget_, &delimiterWidget_}) {
        if (const Ref<IWidget> widget = link->Lock()) {
            widget->SetProperty("zoom", Variant(1));
            widget->SetPaused(true);
        }
    }
    Refresh();
}

void TDigitTimerControl::PlayEffect() {
    // The reference keeps the timer alive while its children restart and the sound plays.
    const Ref<IWidget> self(this);
    for (const Weak<IWidget>* link : {&secWidget_, &minWidget_, &delimiterWidget_}) {
        if (const Ref<IWidget> widget = link->Lock()) widget->Restart();
    }
    PlaySound("sound_timer_effect", false, 0, 100);
}

void TDigitTimerControl::DoUpdate(int32_t elapsedMs) {
    const Ref<IWidget> self(this);
    TControlWidget::DoUpdate(elapsedMs);
    if (counting_) {
        FastCount(elapsedMs);
        return;
    }
    if (countdown_) {
        // Counting down stops at 0; effectDelay_ climbs by the elapsed time back toward 0, which
        // is how Refresh paces the warnings.
        currentValue_ = ClampToInt32(std::max<int64_t>(int64_t{currentValue_} - elapsedMs, 0));
        effectDelay_ = ClampToInt32(int64_t{effectDelay_} + elapsedMs);
    } else {
        currentValue_ = ClampToInt32(int64_t{currentValue_} + elapsedMs);
    }
    Refresh();
}

void TDigitTimerControl::FastCount(int32_t elapsedMs) {
    const int64_t dt = elapsedMs;
    // How much of kMaxDuration the count still has left.
    const int64_t remaining = int64_t{kMaxDuration} - countTime_;
    if (dt == 0 && remaining >= 0) return;
    if (dt > remaining || remaining <= 0) {
        // The text follows at the next update.
        currentValue_ = value_;
        counting_ = false;
        return;
    }
    // Each step is the larger in magnitude of a share of the remaining gap and a floor of
    // kMinSpeed per second; dt 100, gap 5000 and remaining 1000 give a share of 500.
    const int64_t minStep = dt * kMinSpeed / 1000;
    const int64_t share = dt * (int64_t{value_} - currentValue_) / remaining;
    const int64_t next =
        int64_t{currentValue_} + (std::llabs(share) > std::llabs(minStep) ? share : minStep);
    // Reaching or passing the target snaps onto it and ends the count.
    if (next >= value_) {
        currentValue_ = value_;
        counting_ = false;
    } else {
        currentValue_ = ClampToInt32(next);
    }
    countTime_ = ClampToInt32(int64_t{countTime_} + dt);
    Refresh();
}

void TDigitTimerControl::Refresh() {
    const Ref<IWidget> self(this);
    if (currentValue_ >= 0) {
        // Whole seconds, halves to the even second.
        const int64_t seconds = RoundToInt(currentValue_ / 1000.0);
        const int64_t minutes = seconds / 60;
        const std::string secs = TwoDigits(seconds % 60);
        // Times are written one way, "M:SS", on the clock and in the results.
        timeString_ = std::to_string(minutes) + ":" + secs;
        const Ref<IWidget> minWidget = minWidget_.Lock();
        const Ref<IWidget> secWidget = secWidget_.Lock();
        // The minute child gets the whole "M:SS" text, the second child only its two digits; when
        // either link is gone neither is written.
        if (minWidget && secWidget) {
            minWidget->SetProperty("text", Variant(timeString_));
            secWidget->SetProperty("text", Variant(secs));
        }
    }
    // Warnings only while counting down above zero and once the last delay has been worked off
    // (effectDelay_ back at 0 or above).
    if (!countdown_ || currentValue_ <= 0 || effectDelay_ < 0) return;
    // The warning plays every 2 s in the last 10 s, every 10 s down to 10 s
    // and every 30 s in the minute before.
    int32_t delay = 0;
    if (currentValue_ < 10000) {
        delay = -2000;
    } else if (currentValue_ < 30000) {
        delay = -10000;
    } else if (currentValue_ < 60000) {
        delay = -30000;
    } else {
        return;
    }
    PlayEffect();
    // Example: at 25000 ms the delay is -10000, so after 10 s of updates effectDelay_ is back at 0
    // and the warning plays again at 15000 ms.
    effectDelay_ = delay;
}
