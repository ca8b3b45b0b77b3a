/*
 * Drives the frame and blink animations of image widgets on a shared play cycle.
 * TPlayCycle::StepCycle moves an age through a start delay, a playing phase and a delay between
 * cycles, calling the widget's ShowRest, ShowAge, CycleLength and NextLoop on the way; each
 * widget's DoUpdate hands it the current time and stores back the age it leaves.
 * TBaseAnimationWidget cuts frames from a strip laid out in rows of the resource and points the
 * image's source origin at the shown frame when it renders. TAnimationWidget spreads an age evenly
 * over its frames, TSequenceAnimationWidget keeps steps of a frame and a duration whose sum is its
 * animation time, and TBlinkWidget fades a transparency level from start to peak to end.
 */
#include "widgets/AnimationWidgets.h"

#include <algorithm>
#include <limits>

#include "core/base/SafeConvert.h"
#include "widgets/WidgetInternal.h"

namespace {

// a * b div c, truncated towards zero, without overflow; 0 for c = 0.
int64_t MulDiv(int64_t a, int64_t b, int64_t c) {
    // Example: MulDiv(10, 250, 1000) is 2500 / 1000 = 2; a negative product truncates towards
    // zero, so MulDiv(-7, 1, 2) is -3.
    return c == 0 ? 0 : a * b / c;
}

}  // namespace

// ---------------------------------------------------------------------------
// TPlayCycle

void TPlayCycle::SetLoop(bool value) {
    // A cycle that already finished is started again through RestartCycle when looping is turned
    // on; turning it off changes only the flag.
    loop_ = value;
    if (value && phase_ == kFinished) RestartCycle();
}

// Stops the cycle, leaves it in kFinished, and passes stopOnFirst_ to ShowEnd.
void TPlayCycle::Finish() {
    running_ = false;
    phase_ = kFinished;
    ShowEnd(stopOnFirst_);
}

void TPlayCycle::StepCycle(int32_t& age) {
    // Each pass handles one phase. A delay that ends with time to spare hands
    // the rest to the playing phase at once; the time past a delay is the age
    // less the delay, so a long frame loses none of it.
    while (running_) {
        switch (phase_) {
            case kStartDelay: {
                ShowRest();
                // A negative delay counts as none.
                const int32_t delay = std::max(startDelay_, 0);
                if (age < delay) return;
                phase_ = kPlaying;
                age -= delay;
                // When the delay used the whole age, the playing phase is not shown in this
                // update; the age stays 0 for the next one.
                if (age == 0) return;
                break;
            }
            case kPlaying: {
                const int32_t length = CycleLength();
                // Example: length 1000 and age 2350 with looping: the age wraps to 350, the phase
                // moves to the cycle delay, and, if NextLoop lets the cycle go on, age 350 is
                // still shown in this update.
                if (age >= length) {
                    // A cycle of no length cannot repeat: it is played to its end.
                    if (!loop_ || length <= 0) {
                        Finish();
                        return;
                    }
                    phase_ = kCycleDelay;
                    age %= length;
                    // NextLoop may refuse another cycle; the cycle then ends as if it did not
                    // loop.
                    if (!NextLoop()) {
                        Finish();
                        return;
                    }
                }
                ShowAge(age);
                return;
            }
            case kCycleDelay: {
                ShowRest();
                const int32_t delay = std::max(cycleDelay_, 0);
                if (age < delay) return;
                phase_ = kPlaying;
                age -= delay;
                if (age == 0) return;
                break;
            }
            default:
                // kFinished, or any other phase, leaves the age as it is.
                return;
        }
    }
}

// ---------------------------------------------------------------------------
// TBaseAnimationWidget

const TPropertyTable& TBaseAnimationWidget::Table() {
    using W = TBaseAnimationWidget;
    // clang-format off
    static const TPropertyTable table =
        TPropertyTable::Builder<W>(TImageWidget::Table())
            .Accessor("animationtime", &W::GetAnimationTime, nullptr)
            .Accessor("loop", &W::GetLoop, &W::SetLoop).NotStored().NoAssign()
            .Field("reverse", &W::reverse_, false).NotStored()
            .Field("stoponfirst", &W::stopOnFirst_, false).NotStored()
            .Field("loop", &W::loop_, false).SaveAlways().StorageOnly()
            .Field("framescount", &W::framesCount_, 0).SaveAlways().StorageOnly()
            .Field("resourceleft", &W::stripLeft_, 0).SaveAlways().StorageOnly()
            .Field("resourcetop", &W::stripTop_, 0).SaveAlways().StorageOnly()
            .Field("resourcewidth", &W::resourceWidth_, 0).SaveAlways().StorageOnly()
            .Field("resourceheight", &W::resourceHeight_, 0).SaveAlways().StorageOnly()
            .Field("startdelaytime", &W::startDelay_, 0).SaveAlways().StorageOnly()
            .Field("cycledelaytime", &W::cycleDelay_, 0).SaveAlways().StorageOnly()
            .Field("stoponfirst", &W::stopOnFirst_, false).SaveAlways().StorageOnly()
            .Field("reverse", &W::reverse_, false).SaveAlways().StorageOnly()
            .Build();
    // clang-format on
    return table;
}

void TBaseAnimationWidget::LoadFrom(const Ref<IHierStorage>& storage) {
    TImageWidget::LoadFrom(storage);
    // Points the source at the strip's corner, so the first frame's cell is shown before any
    // Render picks a frame.
    SetSourceOrigin(stripLeft_, stripTop_);
}

void TBaseAnimationWidget::Restart() {
    RestartCycle();
    TImageWidget::Restart();
}

void TBaseAnimationWidget::DoUpdate(int32_t elapsedMs) {
    TImageWidget::DoUpdate(elapsedMs);
    if (!GetRunning()) return;
    // StepCycle works on a copy of the current time; it may shorten the age by the delays it
    // passes or wrap it by a cycle length, and the result becomes the new current time.
    int32_t age = GetCurrentTime();
    StepCycle(age);
    SetCurrentTime(age);
}

void TBaseAnimationWidget::SetFrame(int32_t frame) {
    // The changed flag is set only when the frame really differs, so updates that stay on one
    // frame leave it alone.
    if (frame == currentFrame_) return;
    currentFrame_ = frame;
    SetChanged(true);
}

void TBaseAnimationWidget::Render(ISurface& surface, int32_t x, int32_t y) {
    // Frames fill the resource row by row, each one the widget's width wide and its height high,
    // from (stripLeft_, stripTop_). Example: resourceWidth_ 300 and width 100 give 3 frames a row,
    // so frame 4 is column 1, row 1. A zero width, a negative frame or a resource narrower than
    // one frame draws nothing.
    const int32_t width = GetWidth();
    if (width <= 0 || currentFrame_ < 0) return;
    const int32_t perRow = resourceWidth_ / width;
    if (perRow <= 0) return;
    const int64_t column = currentFrame_ % perRow;
    const int64_t row = currentFrame_ / perRow;
    // The offsets are computed in 64 bits and clamped into the int32 range.
    SetSourceOrigin(ClampToInt32(stripLeft_ + column * width),
                    ClampToInt32(stripTop_ + row * GetHeight()));
    TImageWidget::Render(surface, x, y);
}

// ---------------------------------------------------------------------------
// TAnimationWidget

const TPropertyTable& TAnimationWidget::Table() {
    using W = TAnimationWidget;
    // clang-format off
    static const TPropertyTable table =
        TPropertyTable::Builder<W>(TBaseAnimationWidget::Table())
            .Field("animationtime", &W::animationTime_, 0).NotStored()
            .Accessor("currentframe", &W::GetFrame, &W::ShowFrame).NotStored().NoAssign()
            .Accessor("framescount", &W::GetFramesCount, nullptr)
            .Field("animationtime", &W::animationTime_, 0).SaveAlways().StorageOnly()
            .Build();
    // clang-format on
    return table;
}

void TAnimationWidget::ShowFrame(int32_t n) {
    // Reversed, frames are counted from the end: with 10 frames, n = 0 shows 9 and n = 9 shows 0.
    SetFrame(reverse_ ? ClampToInt32(int64_t{framesCount_} - n - 1) : n);
}

void TAnimationWidget::ShowAge(int32_t age) {
    // Example: 10 frames over 1000 ms, age 250 gives frame 2; an animationTime_ of 0 gives frame
    // 0.
    ShowFrame(ClampToInt32(MulDiv(framesCount_, age, animationTime_)));
}

// ---------------------------------------------------------------------------
// TSequenceAnimationWidget

const TPropertyTable& TSequenceAnimationWidget::Table() {
    using W = TSequenceAnimationWidget;
    // clang-format off
    static const TPropertyTable table =
        TPropertyTable::Builder<W>(TBaseAnimationWidget::Table())
            .Accessor("currentframe", &W::GetStep, &W::SetStep).NotStored().NoAssign()
            .Field("default_duration", &W::defaultDuration_, 0)
            .Build();
    // clang-format on
    return table;
}

void TSequenceAnimationWidget::LoadFrom(const Ref<IHierStorage>& storage) {
    TBaseAnimationWidget::LoadFrom(storage);
    steps_.clear();
    int64_t total = 0;
    // Each "frame" child becomes a step in order; a missing duration takes defaultDuration_ as it
    // stands after the base load. Without storage the list stays empty and the time is 0.
    const int32_t count = storage ? storage->GetChildCount("frame") : 0;
    for (int32_t i = 0; i < count; ++i) {
        const Ref<IHierStorage> node = storage->GetChild("frame", i);
        TStep step;
        step.frame = ReadInteger(node, "subimage_index", 0);
        step.duration = ReadInteger(node, "duration", defaultDuration_);
        total += step.duration;
        steps_.push_back(step);
    }
    // The durations are summed in 64 bits and clamped, so many long steps cannot wrap.
    animationTime_ = ClampToInt32(total);
}

void TSequenceAnimationWidget::SaveTo(const Ref<IHierStorage>& storage) {
    TBaseAnimationWidget::SaveTo(storage);
    if (!storage) return;
    // One "frame" child per step, in order; the index is always written, and the duration only
    // when it differs from defaultDuration_, which matches the fallback in LoadFrom.
    for (const TStep& step : steps_) {
        const Ref<IHierStorage> node = storage->AddChild("frame");
        WriteInteger(node, "subimage_index", step.frame, true);
        WriteInteger(node, "duration", step.duration, step.duration != defaultDuration_);
    }
}

void TSequenceAnimationWidget::SetStep(int32_t n) {
    // Out-of-range steps and the step already shown are ignored. The widget is marked changed even
    // when two steps share a frame, since SetFrame then leaves the flag alone.
    if (n < 0 || size_t(n) >= steps_.size() || n == currentStep_) return;
    currentStep_ = n;
    SetFrame(steps_[size_t(n)].frame);
    SetChanged(true);
}

void TSequenceAnimationWidget::ShowAtTime(int32_t time) {
    const int32_t count = int32_t(steps_.size());
    if (count == 0) return;
    // The i-th step of the order the sequence plays in.
    const auto stepAt = [&](int32_t i) { return reverse_ ? count - 1 - i : i; };
    // Time 0 always shows the first step in play order, and animationTime_ - 1 always shows the
    // last.
    if (time == 0) {
        SetStep(stepAt(0));
        return;
    }
    if (int64_t{time} == int64_t{animationTime_} - 1) {
        SetStep(stepAt(count - 1));
        return;
    }
    // Steps are walked in play order, and the first span [start, end] holding the time wins, so a
    // time on a boundary goes to the earlier step. Example: durations 100 and 200 played forward:
    // time 100 gives step 0 and 101 gives step 1. A negative time, or one past the total, leaves
    // the step unchanged.
    int64_t start = 0;
    for (int32_t i = 0; i < count; ++i) {
        const int32_t step = stepAt(i);
        const int64_t end = start + steps_[size_t(step)].duration;
        if (start <= time && time <= end) {
            SetStep(step);
            return;
        }
        start = end;
    }
}

Ref<ISurface> TSequenceAnimationWidget::GetFrameSnapshot(int32_t frame) {
    // The shown frame and the changed flag are both saved before SetFrame, because SetFrame sets
    // the flag.
    const int32_t shown = GetFrame();
    const bool changed = GetChanged();
    SetFrame(frame);
    Ref<ISurface> snapshot = GetSnapshot();
    SetFrame(shown);
    // Showing the frame for a moment is no change of the widget's look.
    SetChanged(changed);
    return snapshot;
}

// ---------------------------------------------------------------------------
// TBlinkWidget

const TPropertyTable& TBlinkWidget::Table() {
    using W = TBlinkWidget;
    // clang-format off
    static const TPropertyTable table =
        TPropertyTable::Builder<W>(TImageWidget::Table())
            .Accessor("loop", &W::GetLoop, &W::SetLoop).NotStored().NoAssign()
            .Field("loops_count", &W::loopsCount_, 0).StorageOnly()
            .Field("loop", &W::loop_, false).SaveAlways().StorageOnly()
            .Field("firstperiod", &W::firstPeriod_, 1).SaveAlways()
            .Field("secondperiod", &W::secondPeriod_, 1).NotStored()
            .Field("start_transparentlevel", &W::startLevel_, 0).SaveAlways()
            .Field("peak_transparentlevel", &W::peakLevel_, 0).SaveAlways()
            .Field("end_transparentlevel", &W::endLevel_, 0).NotStored()
            .Field("startdelaytime", &W::startDelay_, 0).SaveAlways()
            .Field("cycledelaytime", &W::cycleDelay_, 0).SaveAlways()
            .Field("stoponfirst", &W::stopOnFirst_, false).SaveAlways()
            .Build();
    // clang-format on
    return table;
}

void TBlinkWidget::LoadFrom(const Ref<IHierStorage>& storage) {
    TImageWidget::LoadFrom(storage);
    // Their defaults are the values read before them.
    secondPeriod_ = ReadInteger(storage, "secondperiod", firstPeriod_);
    // The value read is narrowed to its low byte by the cast.
    endLevel_ = static_cast<uint8_t>(ReadInteger(storage, "end_transparentlevel", startLevel_));
}

void TBlinkWidget::SaveTo(const Ref<IHierStorage>& storage) {
    TImageWidget::SaveTo(storage);
    // The table marks these two NotStored; LoadFrom reads them and this method writes them, each
    // time.
    WriteInteger(storage, "secondperiod", secondPeriod_, true);
    WriteInteger(storage, "end_transparentlevel", endLevel_, true);
}

void TBlinkWidget::Restart() {
    RestartCycle();
    TImageWidget::Restart();
}

void TBlinkWidget::DoUpdate(int32_t elapsedMs) {
    TImageWidget::DoUpdate(elapsedMs);
    if (!GetRunning()) return;
    int32_t age = GetCurrentTime();
    StepCycle(age);
    SetCurrentTime(age);
}

int32_t TBlinkWidget::CycleLength() {
    // The rise and the fall, added in 64 bits and clamped.
    return ClampToInt32(int64_t{firstPeriod_} + secondPeriod_);
}

void TBlinkWidget::ShowAge(int32_t age) {
    int64_t level;
    // The level rises linearly from start to peak over firstPeriod_, then goes from peak to end
    // over secondPeriod_. Example: start 0, peak 200, end 0, both periods 100: age 50 gives 100,
    // and age 150 gives 200 + 50 * -200 / 100 = 100. A period of 0 adds nothing for its half.
    if (age < firstPeriod_) {
        level = startLevel_ + MulDiv(age, int64_t{peakLevel_} - startLevel_, firstPeriod_);
    } else {
        level = peakLevel_ +
                MulDiv(int64_t{age} - firstPeriod_, int64_t{endLevel_} - peakLevel_, secondPeriod_);
    }
    // Only the low byte is kept; a level between its two byte-sized endpoints passes unchanged.
    SetTransparentLevel(static_cast<uint8_t>(level & 0xFF));
}

bool TBlinkWidget::NextLoop() {
    // A loops_count of 0 or less repeats without end. Otherwise each finished cycle counts down,
    // and the cycle that reaches 0 marks the widget dead and ends the play. Example: 3 plays three
    // cycles (3 to 2, 2 to 1, 1 to 0).
    if (loopsCount_ <= 0) return true;
    if (--loopsCount_ > 0) return true;
    SetDead(true);
    return false;
}
