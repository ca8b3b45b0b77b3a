/*
 * Implements the engine harness. The constructor points the resources folder at a temporary folder
 * and installs factories for a headless platform and an audio device with no output. It keeps the
 * factories they replace, and the destructor puts them back. Start writes the definition and
 * starts the engine on it. Step and the input methods push events and clock time into the headless
 * platform and then run its ticks. platform_ is set only when the engine calls the platform
 * factory, so it is null until Start's Init has done so.
 */
#include "tests/support/EngineHarness.h"

#include <gtest/gtest.h>

#include "platform/audio/AudioDevice.h"

TEngineHarness::TEngineHarness(const std::string& folderTag, int32_t width, int32_t height)
    : width_(width),
      height_(height),
      folder_(folderTag),
      previousFolder_(std::filesystem::current_path()) {
    SetResourcesDir(folder_.Path().string());
    // The engine owns the platform through the unique_ptr; the lambda keeps only a borrowed raw
    // pointer to it, captured through this.
    previousPlatformFactory_ = SetPlatformFactory([this]() {
        auto platform = std::make_unique<THeadlessPlatform>();
        platform_ = platform.get();
        return std::unique_ptr<IPlatform>(std::move(platform));
    });
    previousAudioFactory_ = SetAudioBackendFactory([]() -> Ref<IAudioBackend> {
        Ref<TAudioDevice> device = MakeRef<TAudioDevice>();
        device->OpenWithoutOutput(44100);
        return device;
    });
}

TEngineHarness::~TEngineHarness() {
    // The engine ends first, so the game's Done runs while the harness's factories and folder are
    // still in place.
    Stop();
    SetPlatformFactory(std::move(previousPlatformFactory_));
    SetAudioBackendFactory(std::move(previousAudioFactory_));
    SetResourcesDir("");
    // The error_code overload keeps a missing folder from throwing inside a destructor.
    std::error_code ignored;
    std::filesystem::current_path(previousFolder_, ignored);
}

bool TEngineHarness::Start(std::string_view definition) {
    // A second Start fails instead of replacing the engine that is already running.
    if (engine_) {
        ADD_FAILURE() << "The harness's engine runs already";
        return false;
    }
    folder_.Write("game.xml", std::string(definition));
    Ref<TEngine> engine = CreateObject<TEngine>();
    if (!engine->Init("game.xml")) {
        ADD_FAILURE() << "The engine did not start on the definition:\n"
                      << definition << "\n"
                      << (log_.Lines().empty() ? "" : log_.Lines().back());
        return false;
    }
    // engine_ is set only after Init succeeds, so after a failed start Started() is false and
    // frames and input do nothing.
    engine_ = std::move(engine);
    engine_->SetOption("ScreenWidth", std::to_string(width_));
    engine_->SetOption("ScreenHeight", std::to_string(height_));
    platform_->SetClock(1000);
    engine_->ApplySettings();
    return true;
}

void TEngineHarness::Stop() {
    if (engine_) engine_->Done();  // the game lets its screens and the engine go
    engine_ = nullptr;
}

void TEngineHarness::Deliver() {
    if (!engine_) return;
    // Each tick handles one event. The loop also stops when a tick reports anything but Event, so
    // it cannot spin.
    while (platform_->PendingEvents() > 0) {
        if (platform_->Tick() != TTickOutcome::Event) break;
    }
}

void TEngineHarness::Step(int frames, int32_t ms) {
    if (!engine_) return;
    Deliver();
    for (int i = 0; i < frames; ++i) {
        platform_->AdvanceClock(uint32_t(ms));
        // Deliver has already drained the events, so each tick after the clock advances should run
        // a frame. The loop still runs all the frames after a failure.
        if (platform_->Tick() != TTickOutcome::Frame) {
            ADD_FAILURE() << "A tick of the harness ran no frame";
        }
    }
}

// Valid only after a successful Start, since engine_ is dereferenced without a check.
uint32_t TEngineHarness::Pixel(int32_t x, int32_t y) const {
    uint32_t pixel = 0;
    engine_->BackSurface()->GetPixel(x, y, pixel);
    return pixel;
}

ISurface& TEngineHarness::Back() const {
    return *engine_->BackSurface();
}

void TEngineHarness::MouseMove(int32_t x, int32_t y) {
    if (!engine_) return;
    platform_->InjectMouseMove(x, y);
    Deliver();
}

void TEngineHarness::MouseDown(int32_t x, int32_t y, uint8_t sdlButton) {
    if (!engine_) return;
    platform_->InjectMouseButton(sdlButton, true, x, y);
    Deliver();
}

void TEngineHarness::MouseUp(int32_t x, int32_t y, uint8_t sdlButton) {
    if (!engine_) return;
    platform_->InjectMouseButton(sdlButton, false, x, y);
    Deliver();
}

// Each half is delivered before the next, so the press is handled before the release.
void TEngineHarness::Click(int32_t x, int32_t y, uint8_t sdlButton) {
    MouseDown(x, y, sdlButton);
    MouseUp(x, y, sdlButton);
}

void TEngineHarness::Wheel(int32_t x, int32_t y, int32_t notches) {
    if (!engine_) return;
    platform_->InjectMouseWheel(x, y, notches);
    Deliver();
}

void TEngineHarness::PressKey(SDL_Scancode scancode, SDL_Keycode key, const char* text) {
    if (!engine_) return;
    // Only the press carries the text; both halves go out before one Deliver.
    platform_->InjectKey(scancode, key, true, 0, text);
    platform_->InjectKey(scancode, key, false);
    Deliver();
}

void TEngineHarness::KeyDown(SDL_Scancode scancode, SDL_Keycode key, uint16_t sdlMod, bool repeat) {
    if (!engine_) return;
    platform_->InjectKey(scancode, key, true, sdlMod, nullptr, repeat);
    Deliver();
}

void TEngineHarness::KeyUp(SDL_Scancode scancode, SDL_Keycode key, uint16_t sdlMod) {
    if (!engine_) return;
    platform_->InjectKey(scancode, key, false, sdlMod);
    Deliver();
}
