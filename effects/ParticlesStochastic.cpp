/*
 * Animates particle widgets. Each frame, TParticleSystem::DoUpdate updates the group, then every
 * particle, then removes dead particles, then emits new ones, then reports movement. Emission
 * follows each frame's elapsed time, or whole fixed steps gathered in stepAccumulator_ when
 * delta_step is positive. The stochastic system draws each particle's lifetime, speed, direction,
 * gravity and start colour from the configured ranges. It then moves the particle on a ballistic
 * path from its start point and fades its colour toward the end colour, drawing child 0's snapshot
 * tinted with that colour. The Monte Carlo system instead starts particles on opaque pixels of a
 * sampled widget's snapshot.
 */
#include "effects/ParticlesStochastic.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

#include "core/base/Random.h"
#include "core/base/SafeConvert.h"
#include "core/object/GeneralClasses.h"

namespace {

// low + Random(high - low), the difference kept inside 32 bits.
int32_t DrawBetween(int32_t low, int32_t high) {
    // Example: lifetime 1000..5000 gives 1000 + RandomSigned(4000); both sums are formed in 64
    // bits, so extreme bounds are clamped rather than overflowing.
    return ClampToInt32(int64_t{low} + RandomSigned(ClampToInt32(int64_t{high} - low)));
}

// Picks one 8-bit channel: shift 24 is alpha, 16, 8 and 0 are the colour bytes, e.g.
// Channel(0xFF804020, 8) is 0x40.
uint32_t Channel(uint32_t color, int shift) {
    return (color >> shift) & 0xFF;
}

}  // namespace

// ---------------------------------------------------------------------------
// TParticleSystem

const TPropertyTable& TParticleSystem::Table() {
    using W = TParticleSystem;
    // clang-format off
    static const TPropertyTable table =
        TPropertyTable::Builder<W>(TGroupWidget::Table())
            .Field("width", &W::width_, 0).StorageOnly()
            .Field("height", &W::height_, 0).StorageOnly()
            .Field("emission_x", &W::emissionX_, 0)
            .Field("emission_y", &W::emissionY_, 0)
            .Field("emission_radius", &W::emissionRadius_, 0)
            .Field("emission_count", &W::emissionCount_, 0)
            .Field("delta_step", &W::deltaStep_, 0)
            .Accessor("count", &W::GetParticleCount, nullptr)
            .Build();
    // clang-format on
    return table;
}

// The order matters: particles move after the children update, dead ones go before emission so new
// particles start at age zero, and movement is reported last.
void TParticleSystem::DoUpdate(int32_t elapsedMs) {
    // A child's update may drop the last outside reference to the system.
    const Ref<IWidget> self(this);
    TGroupWidget::DoUpdate(elapsedMs);
    const size_t before = particles_.size();
    for (const std::unique_ptr<TParticle>& particle : particles_)
        UpdateParticle(*particle, elapsedMs);
    RemoveDeadParticles();
    RunEmission(elapsedMs);
    bounds_ = {-1, -1, -1, -1};
    // Movement is reported if there were particles before or after this frame, so the frame that
    // removes the last particle still counts as moved.
    SetMoved(before > 0 || !particles_.empty());
}

// Example with delta_step 40 and an empty accumulator: a 100 ms frame gives 2 steps, leaves 20 in
// the accumulator, shifts the current time by -100 + 80 and emits twice with 40 ms each.
void TParticleSystem::RunEmission(int32_t elapsedMs) {
    // A zero or negative step means emission follows the raw frame time.
    if (deltaStep_ <= 0) {
        EmitParticles(elapsedMs);
        return;
    }
    stepAccumulator_ += elapsedMs;
    if (stepAccumulator_ < deltaStep_) return;
    // The frame's time leaves the age again and comes back in whole steps,
    // so in frames without a step the age keeps the frame's time as well.
    const int64_t steps = stepAccumulator_ / deltaStep_;
    stepAccumulator_ -= steps * deltaStep_;
    SetCurrentTime(ClampToInt32(int64_t{GetCurrentTime()} - elapsedMs + steps * deltaStep_));
    // All steps were already taken out of the accumulator, so steps beyond kMaxStepsPerFrame are
    // dropped, not carried over.
    const int64_t run = std::min<int64_t>(steps, kMaxStepsPerFrame);
    for (int64_t i = 0; i < run; ++i) EmitParticles(deltaStep_);
}

void TParticleSystem::Attach(IWidgetOwner* owner) {
    TGroupWidget::Attach(owner);
    // Children are hidden; the stochastic system uses child 0 only through its snapshot, drawn
    // once per particle.
    Children().ForEachWidget([](IWidget& child) { child.SetVisible(false); });
}

// BeginDraw and EndDraw bracket the loop, so subclasses can hold a resource only for the duration
// of one render.
void TParticleSystem::Render(ISurface& surface, int32_t x, int32_t y) {
    BeginDraw();
    for (const std::unique_ptr<TParticle>& particle : particles_) {
        DrawParticle(surface, x, y, *particle);
    }
    EndDraw();
}

// The base factory returns a plain TParticle; subclasses override it to return their own particle
// type, which their update and draw hooks then cast to.
std::unique_ptr<TParticle> TParticleSystem::CreateParticle() {
    return std::make_unique<TParticle>();
}

// Base hooks draw and update nothing; subclasses supply both.
void TParticleSystem::DrawParticle(ISurface& surface, int32_t x, int32_t y, TParticle& particle) {
    (void)surface;
    (void)x;
    (void)y;
    (void)particle;
}

void TParticleSystem::UpdateParticle(TParticle& particle, int32_t elapsedMs) {
    (void)particle;
    (void)elapsedMs;
}

// Returns false for a null particle or a full system; the Monte Carlo factory returns null when
// sampling fails, and that particle is simply skipped here.
bool TParticleSystem::AppendParticle(std::unique_ptr<TParticle> particle) {
    if (!particle || IsFull()) return false;
    particles_.push_back(std::move(particle));
    return true;
}

// ---------------------------------------------------------------------------
// TStochasticParticleSystem

const TPropertyTable& TStochasticParticleSystem::Table() {
    using S = TStochasticParticleSystem;
    // clang-format off
    static const TPropertyTable table =
        TPropertyTable::Builder<S>(TParticleSystem::Table())
            .Field("direction", &S::direction_, 0)
            .Field("spread", &S::spread_, 360)
            .Field("speed_min", &S::speedMin_, 10)
            .Field("speed_max", &S::speedMax_, 100)
            .Field("lifetime_min", &S::lifetimeMin_, 1000)
            .Field("lifetime_max", &S::lifetimeMax_, 5000)
            .Field("gravity_min", &S::gravityMin_, 0)
            .Field("gravity_max", &S::gravityMax_, 0)
            .Field("color_start", &S::colorStart_, 0xFFFFFFFFu).Color().StorageOnly()
            .Field("color_end", &S::colorEnd_, 0xFF000000u).Color().StorageOnly()
            .Field("alfa_start", &S::alfaStart_, 255).StorageOnly()
            .Field("alfa_end", &S::alfaEnd_, 255).StorageOnly()
            .Field("color_variation", &S::colorVariation_, 0).StorageOnly()
            .Field("alfa_variation", &S::alfaVariation_, 0).StorageOnly()
            .Field("blendingmode", &S::blendingMode_, 0).Enum(kBlendingModeNames).StorageOnly()
            .Build();
    // clang-format on
    return table;
}

// After loading, alfa_start and alfa_end replace the top byte of the two colours, so any alpha
// stored with color_start or color_end is overridden.
void TStochasticParticleSystem::LoadFrom(const Ref<IHierStorage>& storage) {
    TParticleSystem::LoadFrom(storage);
    colorStart_ = (colorStart_ & 0x00FFFFFF) | uint32_t(WrapChannel(alfaStart_)) << 24;
    colorEnd_ = (colorEnd_ & 0x00FFFFFF) | uint32_t(WrapChannel(alfaEnd_)) << 24;
}

// The bounds are the union of sprite-sized rectangles at each rounded particle position, moved by
// the widget's left and top. Example: particles at (10,5) and (30,20) with an 8x8 sprite give
// {10,5,38,28} before the move.
void TStochasticParticleSystem::DoUpdate(int32_t elapsedMs) {
    const Ref<IWidget> self(this);
    TParticleSystem::DoUpdate(elapsedMs);
    if (Particles().empty()) return;
    IWidget* sprite = Children().WidgetAtIndex(0);
    // Without child 0 the bounds keep the value the base update left.
    if (!sprite) return;
    const int32_t w = sprite->GetWidth();
    const int32_t h = sprite->GetHeight();
    int32_t left = std::numeric_limits<int32_t>::max(), top = left;
    int32_t right = std::numeric_limits<int32_t>::min(), bottom = right;
    for (const std::unique_ptr<TParticle>& particle : Particles()) {
        const int32_t x = RoundInt(particle->x);
        const int32_t y = RoundInt(particle->y);
        left = std::min(left, x);
        top = std::min(top, y);
        right = std::max(right, ClampToInt32(int64_t{x} + w));
        bottom = std::max(bottom, ClampToInt32(int64_t{y} + h));
    }
    SetBounds(MoveRect({left, top, right, bottom}, RoundInt(GetLeft()), RoundInt(GetTop())));
}

// Everything drawn here is per particle and fixed for its whole life; only age changes afterwards.
void TStochasticParticleSystem::DrawRanges(TStochasticParticle& particle) {
    particle.lifetime = DrawBetween(lifetimeMin_, lifetimeMax_);
    particle.speed = DrawBetween(speedMin_, speedMax_);
    // With direction 90 and spread 360, this is 90 - 180 + RandomSigned(360); spread_ / 2 is
    // integer division, so an odd spread shifts the range by half a degree.
    particle.direction = ClampToInt32(int64_t{direction_} - spread_ / 2 + RandomSigned(spread_));
    // Taking the smaller bound and the absolute difference gives the same range even if
    // gravity_min and gravity_max are swapped.
    const int32_t low = std::min(gravityMin_, gravityMax_);
    particle.gravity =
        ClampToInt32(int64_t{low} +
                RandomSigned(ClampToInt32(std::abs(int64_t{gravityMax_} - int64_t{gravityMin_}))));
    // Cosine and sine are cached once, so updates do no trigonometry.
    const double theta = particle.direction * std::numbers::pi / 180;
    particle.cosine = std::cos(theta);
    particle.sine = std::sin(theta);

    // A single factor serves all three channels, so the start colour moves along the line from
    // color_start toward color_end. Example: red 255 to 0 with factor 0.2 gives 255 - 51 = 204.
    const double f = RandomSigned(colorVariation_) / 100.0;
    // The alpha byte already in startColor is kept; CreateParticle replaces it afterwards.
    uint32_t color = particle.startColor & 0xFF000000;
    for (const int shift : {16, 8, 0}) {
        const int32_t s = int32_t(Channel(colorStart_, shift));
        const int32_t e = int32_t(Channel(colorEnd_, shift));
        color |= uint32_t(WrapChannel(s + int64_t{RoundInt((e - s) * f)})) << shift;
    }
    particle.startColor = color;
}

// The start point is a random polar offset from the emission point: angle from RandomSigned(360)
// degrees, distance from RandomSigned of the emission radius.
std::unique_ptr<TParticle> TStochasticParticleSystem::CreateParticle() {
    auto particle = std::make_unique<TStochasticParticle>();
    const double a = RandomSigned(360) * std::numbers::pi / 180;
    const int32_t r = RandomSigned(GetEmissionRadius());
    particle->startX = ClampToInt32(int64_t{GetEmissionX()} + RoundInt(r * std::cos(a)));
    particle->startY = ClampToInt32(int64_t{GetEmissionY()} + RoundInt(r * std::sin(a)));
    particle->x = particle->startX;
    particle->y = particle->startY;
    DrawRanges(*particle);
    // These alpha bytes are the alfa_start and alfa_end values placed into the colours by
    // LoadFrom; alfa_variation is a percentage of the way from start to end.
    const int32_t alfaStart = int32_t(Channel(colorStart_, 24));
    const int32_t alfaEnd = int32_t(Channel(colorEnd_, 24));
    const uint8_t alpha = WrapChannel(
        alfaStart +
        int64_t{RoundInt((alfaEnd - alfaStart) * double(RandomSigned(alfaVariation_)) / 100)});
    particle->startColor = (particle->startColor & 0x00FFFFFF) | uint32_t(alpha) << 24;
    particle->color = particle->startColor;
    return particle;
}

// Positions are recomputed from the start point and total age rather than stepped, so rounding
// does not accumulate. Speed is per second and age in milliseconds. Speed 100 at direction 0 and
// age 500 gives x = startX + 50.
void TStochasticParticleSystem::UpdateParticle(TParticle& base, int32_t elapsedMs) {
    TStochasticParticle& p = static_cast<TStochasticParticle&>(base);
    p.age = ClampToInt32(int64_t{p.age} + elapsedMs);
    const double age = p.age;
    p.x = double(int64_t{p.startX} + RoundInt(p.speed * p.cosine * age / 1000));
    // The gravity term is g * t^2 / 2 with t in seconds: gravity 20 at age 1000 adds 10 to y.
    p.y = double(int64_t{p.startY} + RoundInt(p.speed * p.sine * age / 1000) +
                 RoundInt(p.gravity * age * age / 1000000 / 2));
    if (p.lifetime <= 0) {
        // No time to fade in: the end colour at once (the particle dies in
        // this update).
        p.color = colorEnd_;
        return;
    }
    uint32_t color = 0;
    // Each channel, alpha included, moves linearly from the particle's start colour to color_end
    // over its lifetime. Alpha 255 to 0, lifetime 2000, age 500 gives 255 + round(-63.75) = 191.
    for (const int shift : {16, 8, 0, 24}) {
        const int32_t s = int32_t(Channel(p.startColor, shift));
        const int32_t e = int32_t(Channel(colorEnd_, shift));
        color |= uint32_t(WrapChannel(s + int64_t{RoundInt(age * (e - s) / p.lifetime)})) << shift;
    }
    p.color = color;
}

void TStochasticParticleSystem::RemoveDeadParticles() {
    RemoveParticlesIf([](TParticle& base) {
        const TStochasticParticle& p = static_cast<TStochasticParticle&>(base);
        // Strictly greater: at age equal to lifetime the particle survives one more update,
        // showing color_end.
        return p.age > p.lifetime;
    });
}

void TStochasticParticleSystem::EmitParticles(int32_t elapsedMs) {
    // emission_count is per second; 30 at 40 ms gives 1.2, rounded to 1.
    const int32_t n = RoundInt(double(GetEmissionCount()) * elapsedMs / 1000);
    // Emission stops as soon as the system is full.
    for (int32_t i = 0; i < n && !IsFull(); ++i) AppendParticle(CreateParticle());
}

void TStochasticParticleSystem::BeginDraw() {
    // The snapshot is taken once per render and shared by all particles; EndDraw releases it, so
    // the next render takes a fresh one.
    if (image_) return;
    if (IWidget* sprite = Children().WidgetAtIndex(0)) image_ = sprite->GetSnapshot();
}

void TStochasticParticleSystem::EndDraw() {
    image_ = nullptr;
}

void TStochasticParticleSystem::DrawParticle(ISurface& surface, int32_t x, int32_t y,
                                             TParticle& base) {
    // With no child 0 there is no image, so nothing is drawn.
    if (!image_) return;
    const TStochasticParticle& p = static_cast<TStochasticParticle&>(base);
    const int32_t w = image_->GetWidth();
    const int32_t h = image_->GetHeight();
    // The whole sprite is drawn at the render offset plus the particle's rounded position, tinted
    // with the particle's colour, using the widget's transparency and blending mode.
    surface.DrawColored(p.color, image_.get(), {0, 0, w, h},
                        PlaceRect(int64_t{x} + RoundInt(p.x), int64_t{y} + RoundInt(p.y), w, h),
                        GetTransparentLevel(), TBlendingMode(blendingMode_));
}

// ---------------------------------------------------------------------------
// TMonteCarloParticleSystem

const TPropertyTable& TMonteCarloParticleSystem::Table() {
    using M = TMonteCarloParticleSystem;
    // clang-format off
    static const TPropertyTable table =
        TPropertyTable::Builder<M>(TStochasticParticleSystem::Table())
            .Custom("widget", nullptr, &M::SetWidgetProperty)
            .Build();
    // clang-format on
    return table;
}

// Records the given widget's bounds and takes its snapshot at this moment; later changes to that
// widget are not sampled.
void TMonteCarloParticleSystem::SetWidgetProperty(TMonteCarloParticleSystem& system,
                                                  const Variant& value) {
    Ref<IWidget> widget;
    try {
        widget = Query<IWidget>(value.ToInterface());
    } catch (const Exception&) {
        return;  // not an interface: ignored
    }
    // A value that is not a widget leaves the previous sampling rectangle and surface in place.
    if (!widget) return;
    system.samplingRect_ = widget->GetBounds();
    system.samplingSurface_ = widget->GetSnapshot();
}

void TMonteCarloParticleSystem::Detach() {
    // Releasing the surface makes CreateParticle return null until the widget property is set
    // again.
    samplingSurface_ = nullptr;
    TStochasticParticleSystem::Detach();
}

// Up to kTries random points in the snapshot are tried; the first with alpha of at least kMinAlpha
// is used. If none qualifies, null is returned and AppendParticle drops it.
std::unique_ptr<TParticle> TMonteCarloParticleSystem::CreateParticle() {
    if (!samplingSurface_) return nullptr;
    constexpr int kTries = 8;
    constexpr uint32_t kMinAlpha = 20;
    const int32_t width = ClampToInt32(samplingRect_.Width());
    const int32_t height = ClampToInt32(samplingRect_.Height());
    int32_t dx = 0, dy = 0;
    uint32_t pixel = 0;
    bool found = false;
    for (int i = 0; i < kTries && !found; ++i) {
        dx = RandomSigned(width);
        dy = RandomSigned(height);
        pixel = 0;  // left as it is outside the picture
        samplingSurface_->GetPixel(dx, dy, pixel);
        found = (pixel >> 24) >= kMinAlpha;
    }
    if (!found) return nullptr;
    auto particle = std::make_unique<TStochasticParticle>();
    // The sampled point is relative to the snapshot, so the sampling rectangle's left and top move
    // it into place.
    particle->startX = ClampToInt32(int64_t{samplingRect_.left} + dx);
    particle->startY = ClampToInt32(int64_t{samplingRect_.top} + dy);
    particle->x = particle->startX;
    particle->y = particle->startY;
    DrawRanges(*particle);
    // Alpha comes from the sampled pixel, lowered by a random amount: pixel alpha 200 with a draw
    // of 50 gives 150; the result is clamped to 0..255.
    const int64_t alpha =
        std::clamp<int64_t>(int64_t{pixel >> 24} - RandomSigned(GetAlfaVariation()), 0, 255);
    particle->startColor = (particle->startColor & 0x00FFFFFF) | uint32_t(alpha) << 24;
    particle->color = particle->startColor;
    return particle;
}
