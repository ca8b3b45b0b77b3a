/*
 * Runs one game from start to exit and sits between it and the platform. Create makes the
 * settings, the resource collection, the back surface, the platform and the audio part. Init moves
 * to the application folder, seeds the random draws, writes the default settings and starts sound,
 * then builds the game named by an XML definition. Run makes the window and hands control to the
 * platform loop, which calls back into OnPlatformEvent and Frame until QuitLoop; Done then runs
 * once. InvalidateRect sets redrawNeeded_ and each Frame clears it. startingGame_ marks loads made
 * by the game's Init, so a damaged list or font there sets startDamaged_ and fails the start.
 */
#include "engine/Engine.h"

#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <utility>

#include "core/base/DataDamage.h"
#include "core/base/ParamStringUtils.h"
#include "core/base/Random.h"
#include "core/packs/Cipher.h"
#include "core/packs/ResourceReader.h"
#include "core/storage/XMLStorage.h"
#include "engine/EngineStartup.h"
#include "engine/InputLog.h"
#include "engine/StartupTrace.h"
#include "engine/audio/EngineSounds.h"
#include "engine/resources/EngineImages.h"
#include "engine/resources/EngineResources.h"

namespace {

// A setting's text as a decimal integer; 0 when it is not one.
int32_t DecimalOrZero(const std::string& text) {
    // Parses through a 64-bit value so that out-of-range text is rejected, not wrapped: "640"
    // gives 640, "abc" gives 0, and "3000000000" (above INT32_MAX) also gives 0.
    int64_t value = 0;
    if (!TryTextToInt64(text, value) || value < INT32_MIN || value > INT32_MAX) return 0;
    return static_cast<int32_t>(value);
}

// One channel of a colour in a pixel format: its top `bits` bits at `shift`.
uint32_t ChannelBits(uint32_t channel, uint8_t shift, uint8_t bits) {
    // Keeps the channel's top `bits` bits: channel 0xFF with bits 5 gives 0xFF >> 3 = 0x1F, and
    // shift 11 then gives 0xF800. With 8 or more bits the whole byte is kept. A shift of 32 or
    // more yields 0, because shifting a 32-bit value that far is undefined in C++.
    const uint32_t value = bits >= 8 ? channel : channel >> (8 - bits);
    return shift >= 32 ? 0 : value << shift;
}

}  // namespace

TEngine::TEngine() = default;

// The engine leaves the platform's client slot first, so the platform calls nothing on a
// half-destroyed engine. The audio part goes before the resources and settings that its host
// callbacks read, and the platform goes last.
TEngine::~TEngine() {
    if (platform_) platform_->SetClient(nullptr);
    backSurface_ = nullptr;
    audio_.reset();
    resources_ = nullptr;
    settings_ = nullptr;
    game_ = nullptr;
    platform_.reset();
}

void TEngine::Create() {
    TAbstractObject::Create();
    // No display exists yet. ResetFrameClock and ColorToPixel check this flag before they use the
    // window.
    windowReady_ = false;
    resources_ = Query<IResourceCollection>(CreateAbstractObject(ClassOf<TResourceCollection>()));
    settings_ = Query<IParamCollection>(CreateAbstractObject(ClassOf<TParamCollection>()));
    backSurface_ = Query<ISurface>(CreateAbstractObject(ClassOf<TSurface>()));

    // Nothing can run without a platform. Create throws before any audio part is made.
    platform_ = CreateEnginePlatform();
    if (!platform_) throw EPlatformError("No platform to run on.");
    // From here on the platform delivers its events and frames to OnPlatformEvent and
    // OnPlatformFrame.
    platform_->SetClient(this);
    StartupTrace("the platform is started (SDL video and events)");

    // The audio part reaches files, resources and settings only through these callbacks. Each one
    // captures `this`, so the audio part must not outlive the engine.
    TEngineAudioHost host;
    host.openStream = [this](const std::string& fileName) { return OpenStream(fileName); };
    host.resources = [this]() { return resources_.get(); };
    host.getSetting = [this](const std::string& name) {
        return settings_->GetValue(name, Variant::Null());
    };
    audio_ = std::make_unique<TEngineAudio>(CreateEngineAudioBackend(), std::move(host));
    StartupTrace("the audio backend is made");

    redrawNeeded_ = false;
    cursorVisible_ = true;
}

// ---------------------------------------------------------------------------
// Start-up and shut-down

void TEngine::SetDefaultSettings() {
    // Every value is stored as text. ApplyScreenSettings parses the screen values later, when Run
    // applies them.
    settings_->SetValue("ScreenWidth", "640");
    settings_->SetValue("ScreenHeight", "480");
    settings_->SetValue("ScreenBPP", "0");
    settings_->SetValue("FullScreenMode", "no");
    settings_->SetValue("WideScreenMode", "no");
    wideScreen_ = false;
    settings_->SetValue("ApplicationCaption", GetProductName());
    settings_->SetValue("SoundVolume", "70");
    settings_->SetValue("MusicVolume", "30");
    timerPeriodMs_ = kDefaultTimerPeriodMs;
    // SetOption is used for these two, while the volumes above are stored with SetValue and so are
    // not forwarded to the audio part at this point.
    SetOption("ShowFPS", "no");
    SetOption("ShowRects", "yes");
    // Init calls this before InitSound and CreateGame, so neither audio nor a game is told yet.
    // Here SetActive only sets active_, running_ and the frame clock.
    SetActive(true);
}

bool TEngine::Init(const std::string& gameDefinitionPath) {
    const std::string appDir = GetAppDir();
    // Relative paths, such as the game definition and the resource lists, are then resolved
    // against the application folder.
    if (!appDir.empty()) (void)::chdir(appDir.c_str());  // a failure changes nothing
    // A seed in the environment replays a run's draws (the tests' window
    // beside their headless shadow); else the clock seeds.
    RandomizeFromEnvironment();
    SetDefaultSettings();
    ApplyCaption();
    InitSound();
    StartupTrace(soundAvailable_ ? "the sound is started" : "the sound is not available");
    const bool result = CreateGame(gameDefinitionPath);
    // Done's guard makes any later call to Done do nothing, so the caller may still call it after
    // a failed Init.
    if (!result) Done();
    return result;
}

bool TEngine::CreateGame(const std::string& path) {
    bool result = false;
    // Every log line about the definition starts with this text, which names the file and the
    // folder it was looked for in.
    const std::string where = "The game definition \"" + path + "\" in " + GetAppDir();
    // The definition is there (the program looked before it started the
    // engine): one that gives no game is damaged.
    const auto damaged = [&](const std::string& reason, const std::string& shown = {}) {
        EngineLog(where + " " + reason + ".");
        StartDamaged("The game definition", path, shown.empty() ? "it " + reason : shown);
    };
    try {
        std::string text;
        // ReadText decodes with the data file key when that key is not empty. A file that cannot
        // be opened or read returns here.
        if (!ReadText(path, GetDataFileKey(), text)) {
            damaged("cannot be read", "its bytes cannot be read");
            return false;
        }
        StartupTrace("the game definition is read");
        Ref<IHierStorage> root;
        try {
            root = LoadStorageFromXML(text);
            StartupTrace("the game definition is parsed");
            // A null result and a thrown parse error both count as invalid XML. Either way root
            // stays null and no game is made.
            if (!root) damaged("is no valid XML");
        } catch (const std::exception& e) {
            damaged("is no valid XML: " + std::string(e.what()));
        }
        if (root) {
            const std::string name = ReadString(root, "name", "");
            const std::string type = ReadString(root, "type", "");
            // The "type" attribute picks a registered class by name; "name" is the new object's
            // name.
            Ref<INamedObject> object = CreateNamedObject(type, name);
            if (!object) {
                damaged(type.empty() ? "names no \"type\""
                                     : "names the type \"" + type + "\", which is not registered");
            } else if (!(game_ = Query<IGame>(object))) {
                damaged("names the type \"" + type + "\", which is no game");
            } else {
                if (Ref<IPersistObject> persist = Query<IPersistObject>(object))
                    persist->Load(root);
                StartupTrace("the game object is loaded from its definition");
                // The resource lists the game loads now are what its first
                // screens show and write with.
                startingGame_ = true;
                game_->Init(Ref<IEngine>(this));
                startingGame_ = false;
                StartupTrace("the game is initialised");
                gameInitialized_ = true;
                // The game is marked initialised even when its start was damaged, so Done will
                // still call its Done. Only the result reports the damage.
                result = !startDamaged_;
            }
        }
    } catch (const std::exception& e) {
        EngineLog("The game could not start: " + std::string(e.what()));
    } catch (...) {
        EngineLog("The game could not start: unknown error.");
    }
    // Clears the flag again, because an exception from the game's Init skips the reset inside the
    // try.
    startingGame_ = false;
    // Out-storage documents the definition pulled in are not needed again.
    ClearStorageCache();
    return result;
}

// Sets the flag that CreateGame reads for its result. Each call records one more damage entry.
void TEngine::StartDamaged(const std::string& kind, const std::string& file,
                           const std::string& reason) {
    startDamaged_ = true;
    NoteStartDamage({kind, file, reason});
}

void TEngine::Done() {
    // Init calls Done itself on failure, and the program may call it again; only the first call
    // does the work.
    if (done_) return;
    done_ = true;
    // The system pointer is restored, since the game may have hidden it.
    ShowCursor();
    // Only a game whose Init returned is ended here; an exception from its Done is logged and does
    // not stop the teardown.
    if (game_ && gameInitialized_) {
        try {
            game_->Done();
        } catch (const std::exception& e) {
            EngineLog("The game did not end cleanly: " + std::string(e.what()));
        }
    } else {
        // A game whose Init did not complete is not asked to end (it would
        // save half-loaded player data); it is let go instead.
        game_ = nullptr;
    }
    RemoveResources("");
    // Resources are removed before sound shuts down, and the display is destroyed last.
    ShutdownSound();
    DestroyDisplay();
}

// ---------------------------------------------------------------------------
// The loop

void TEngine::Run() {
    try {
        // Starts the running flag and the frame clock, so the first frame's time step counts from
        // here.
        SetActiveFlag(true);
        // On the first run the screen fields are 0 while the defaults say 640 by 480. That
        // difference makes ApplyScreenSettings create the window and size the back surface.
        ApplySettings();
        StartupTrace("the window and its OpenGL context are made");
        StartupTraceAtPresent("the first frame is presented");
        // Blocks until QuitLoop. Exceptions are logged and swallowed, so the caller goes on to
        // Done.
        platform_->Run(timerPeriodMs_);
    } catch (const std::exception& e) {
        EngineLog("The game stopped: " + std::string(e.what()));
    } catch (...) {
        EngineLog("The game stopped on an unknown error.");
    }
}

void TEngine::Tick() {
    // Runs one platform step. LoadResources calls it while a frame may already be running.
    platform_->Tick();
}

void TEngine::Frame() {
    // Frames do nothing until SetActiveFlag(true) sets running_.
    if (!running_) return;
    const uint32_t now = platform_->TickCountMs();
    // The clock wraps; the difference stays right across the wrap.
    const int32_t elapsed = static_cast<int32_t>(now - lastTickTime_);
    lastTickTime_ = now;
    UpdateMuteSounds();
    // Without a game the clock still advances, so a later game does not receive the skipped time
    // as one large step.
    if (!game_) return;
    // This local reference keeps the game alive for the whole frame, even if game_ is cleared
    // during it.
    const Ref<IGame> game = game_;
    UpdateGame(elapsed);
    // Every frame is presented, with word whether its pixels changed: the
    // platform may leave a window that shows them already as it is.
    const bool changed = redrawNeeded_ || std::exchange(surfaceResized_, false);
    if (redrawNeeded_) game->Render(backSurface_);
    PresentSurface(changed);
    SwapBuffers();
    StartupTracePresented();
    InputLogTimeLine("presented");
    // Clears the rectangles and redrawNeeded_, so the next frame renders only if something is
    // invalidated again.
    ClearUpdateRects();
    ReleaseSparePixelBlocks();
}

void TEngine::UpdateGame(int32_t elapsedMs) {
    if (!game_) return;
    const Ref<IGame> game = game_;
    // Update comes before EndFrame. Frame calls this before it renders.
    game->Update(elapsedMs);
    game->EndFrame();
}

void TEngine::OnPlatformEvent(const TPlatformEvent& event) {
    switch (event.kind) {
        case TPlatformEventKind::Mouse: {
            // Moves are many: only those of a drag (a button held) are told.
            const bool logged = InputLogOn() && (event.code != kMouseMove || event.buttons != 0);
            if (logged) {
                InputLogTimeLine("taken");
                InputLogBeginEvent();
            }
            // Mouse input reaches the game only while the application is active. Key input below
            // is passed on whether active or not.
            if (active_ && game_) {
                const Ref<IGame> game = game_;
                uint32_t buttons = 0;
                // Only moves pass the held buttons; clicks and other mouse codes pass 0.
                if (event.code == kMouseMove) {
                    // The system pointer shows only outside the window's content.
                    if (!fullScreen_) SetCursorVisible(!event.inside);
                    buttons = event.buttons;
                }
                game->MouseEvent(event.code, event.x, event.y, static_cast<int32_t>(buttons));
            }
            if (logged) {
                InputLogLine("mouse " + std::string(InputLogMouseWord(event.code)) + " " +
                             std::to_string(event.x) + " " + std::to_string(event.y) + " " +
                             InputLogEventWhere());
            }
            return;
        }
        case TPlatformEventKind::Key: {
            const bool logged = InputLogOn();
            if (logged) {
                InputLogTimeLine("taken");
                InputLogBeginEvent();
            }
            // Enter is passed on as Return.
            const uint8_t character = event.character == 3 ? 13 : event.character;
            if (game_) {
                const Ref<IGame> game = game_;
                game->KeyEvent(event.keyKind, character, event.modifiers);
            }
            if (logged) {
                InputLogLine("key " + std::string(InputLogKeyWord(event.keyKind)) + " " +
                             std::to_string(character) + " " + InputLogEventWhere());
            }
            return;
        }
        case TPlatformEventKind::Activate:
            SetActive(true);
            return;
        case TPlatformEventKind::Deactivate:
            SetActive(false);
            return;
        case TPlatformEventKind::CloseRequest:
            // A close request goes through the game's QueryQuit, which may refuse it.
            QueryQuitAndEndLoop();
            return;
        case TPlatformEventKind::QuitRequest:
            // The session is ending (or a signal asked): nobody is there to
            // answer a query. The loop ends, and the game's Done saves what
            // leaving through the close box would.
            EngineLog("Asked to quit from outside the window: ending without a query");
            platform_->QuitLoop();
            return;
    }
}

void TEngine::QueryQuitAndEndLoop() {
    // With no game, or before running, the loop ends without asking anyone.
    if (running_ && game_) {
        const Ref<IGame> game = game_;
        if (!game->QueryQuit()) return;
    }
    platform_->QuitLoop();
}

void TEngine::Quit() {
    // Unlike a close request, this does nothing when there is no game.
    if (!game_) return;
    const Ref<IGame> game = game_;
    if (game->QueryQuit()) platform_->QuitLoop();
}

void TEngine::SetActive(bool active) {
    // Deactivation leaves running_ set, so frames keep coming; only the mouse events are held
    // back.
    active_ = active;
    // Activation restarts the frame clock, so time spent inactive is not passed to the game as one
    // step.
    if (active) SetActiveFlag(true);
    if (soundAvailable_) audio_->SetActive(active);
    if (game_) {
        const Ref<IGame> game = game_;
        game->SetActive(active);
    }
}

void TEngine::SetActiveFlag(bool running) {
    running_ = running;
    lastTickTime_ = platform_->TickCountMs();
}

void TEngine::ResetFrameClock() {
    // Without a display, lastTickTime_ is left as it was.
    if (windowReady_) lastTickTime_ = platform_->TickCountMs();
}

void TEngine::SetCursorVisible(bool visible) {
    // The state is cached, so the frequent mouse moves call the platform only on a real change.
    if (cursorVisible_ == visible) return;
    cursorVisible_ = visible;
    platform_->SetSystemCursorVisible(visible);
}

TPoint TEngine::GetMousePos() {
    const TPlatformPoint p = platform_->GetMousePos();
    return {p.x, p.y};
}

// ---------------------------------------------------------------------------
// Display

bool TEngine::ApplySettings() {
    bool result = ApplyScreenSettings();
    // The caption is applied only when the screen settings succeeded.
    if (result) result = ApplyCaption();
    return result;
}

bool TEngine::ApplyScreenSettings() {
    bool result = true;
    bool displayChanged = false;
    bool sizeChanged = false;
    bool wideChanged = false;
    // Each setting on its own: one that cannot be read changes nothing.
    try {
        const int32_t width = DecimalOrZero(SettingText("ScreenWidth"));
        if (width != screenWidth_) {
            screenWidth_ = width;
            displayChanged = sizeChanged = true;
        }
    } catch (const std::exception&) {
    }
    try {
        const int32_t height = DecimalOrZero(SettingText("ScreenHeight"));
        if (height != screenHeight_) {
            screenHeight_ = height;
            displayChanged = sizeChanged = true;
        }
    } catch (const std::exception&) {
    }
    try {
        // Any text other than "yes" means windowed.
        const bool full = SettingText("FullScreenMode") == "yes";
        if (full != fullScreen_) {
            fullScreen_ = full;
            displayChanged = true;
        }
    } catch (const std::exception&) {
    }
    try {
        // Taken over only in full screen.
        const bool wide = SettingText("WideScreenMode") == "yes";
        // In a window, a changed WideScreenMode is not adopted. It stays pending until full screen
        // applies it.
        if (wide != wideScreen_ && fullScreen_) {
            wideScreen_ = wide;
            displayChanged = wideChanged = true;
        }
    } catch (const std::exception&) {
    }
    try {
        const int32_t depth = DecimalOrZero(SettingText("ScreenBPP"));
        if (depth != screenDepth_) {
            screenDepth_ = depth;
            // Colour depth only forces a rebuild in full screen; in a window the new value is
            // stored and nothing else happens.
            if (fullScreen_) displayChanged = true;
        }
    } catch (const std::exception&) {
    }

    if (displayChanged) {
        if (fullScreen_) {
            // When the wide mode changes in full screen, the display passes through a window
            // before full screen is made again.
            if (wideChanged) result = SwitchToWindow();
            result = SwitchToFullScreen();
        } else {
            result = SwitchToWindow();
        }
        // The time spent rebuilding the display is not fed to the game as a frame step.
        ResetFrameClock();
    }
    if (sizeChanged) {
        backSurface_->SetSize(screenWidth_, screenHeight_);
        // A resized surface holds no presented pixels. This flag makes the next frame present it
        // even without a redraw.
        surfaceResized_ = true;
    }
    return result;
}

bool TEngine::SwitchToFullScreen() {
    // The old display is destroyed before a new one is made. Failure is only logged; windowReady_
    // records it, and the loop goes on with nothing shown.
    DestroyDisplay();
    windowReady_ = platform_->CreateDisplay({screenWidth_, screenHeight_, true});
    if (!windowReady_ || !platform_->CanPresent()) {
        EngineLog("The full screen could not be set up: " + platform_->LastError());
    }
    return true;
}

bool TEngine::SwitchToWindow() {
    DestroyDisplay();
    windowReady_ = platform_->CreateDisplay({screenWidth_, screenHeight_, false});
    if (!windowReady_ || !platform_->CanPresent()) {
        EngineLog("The window could not be set up: " + platform_->LastError());
    }
    return true;
}

void TEngine::DestroyDisplay() {
    platform_->DestroyDisplay();
}

bool TEngine::ApplyCaption() {
    try {
        // SettingText may throw, and then the title keeps its earlier value.
        caption_ = SettingText("ApplicationCaption");
        platform_->SetTitle(caption_);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

void TEngine::PresentSurface(bool changed) {
    if (!backSurface_) return;
    // The first scan line's address goes to the platform with the surface size, and the platform
    // reads the rows from there. A surface with no pixels is not presented.
    const uint32_t* pixels = backSurface_->GetScanLine(0);
    if (pixels) {
        platform_->PresentPixels(pixels, backSurface_->GetWidth(), backSurface_->GetHeight(),
                                 changed);
    }
}

void TEngine::SwapBuffers() {
    platform_->SwapBuffers();
}

void TEngine::InvalidateRect(int32_t left, int32_t top, int32_t right, int32_t bottom) {
    // Right and bottom are exclusive. Example: on 640 by 480, (-10, 5, 700, 20) clamps to (0, 5,
    // 640, 20).
    if (left > screenWidth_ || top > screenHeight_ || right <= 0 || bottom <= 0) return;
    left = std::max(left, 0);
    top = std::max(top, 0);
    right = std::min(right, screenWidth_);
    bottom = std::min(bottom, screenHeight_);
    // An inverted rectangle covers nothing either.
    if (left >= right || top >= bottom) return;
    backSurface_->AddUpdateRect({left, top, right, bottom});
    redrawNeeded_ = true;
}

void TEngine::ClearUpdateRects() {
    backSurface_->ClearUpdateRects();
    redrawNeeded_ = false;
}

// ---------------------------------------------------------------------------
// Settings, folders and files

std::string TEngine::SettingText(const std::string& name) {
    return settings_->GetValue(name, Variant()).ToString();
}

void TEngine::SetOption(const std::string& name, const Variant& value) {
    settings_->SetValue(name, value);
    // The volumes are stored and also forwarded to the audio part, so they take effect at once.
    if (name == "MusicVolume") {
        SetMusicVolume(value);
    } else if (name == "SoundVolume") {
        SetSoundVolume(value);
    }
}

std::string TEngine::GetOption(const std::string& name) {
    // Any failure reading the setting gives an empty string.
    try {
        return SettingText(name);
    } catch (const std::exception&) {
        return {};
    }
}

std::string TEngine::GetAppDir() {
    return GetResourcesDir();
}
std::string TEngine::GetUserDir() {
    return GetUserDataDir();
}

bool TEngine::SaveUserTextFile(const std::string& text, const std::string& fileName) {
    return ::SaveUserTextFile(text, fileName);
}

bool TEngine::SaveResourceTextFile(const std::string& text, const std::string& fileName) {
    return ::SaveResourceTextFile(text, fileName);
}

bool TEngine::ReadText(const std::string& fileName, const std::string& key, std::string& text) {
    // Cleared first, so every failure leaves the text empty.
    text.clear();
    std::unique_ptr<TStream> stream = OpenStream(fileName);
    if (!stream) return false;
    try {
        text = NormalizeLineBreaks(ReadAllText(*stream));
    } catch (const std::exception&) {
        text.clear();
        return false;
    }
    // Line breaks are normalised before decoding. A non-empty key means the text is hex, decoded
    // with XTEA.
    if (!key.empty()) text = TCipher_Xtea(key).CodeString(text, paDecode, kFormatHex);
    return true;
}

std::string TEngine::ReadTextFile(const std::string& fileName, const std::string& key) {
    std::string text;
    // Returns an empty string on failure, which looks the same as an empty file.
    ReadText(fileName, key, text);
    return text;
}

std::unique_ptr<TStream> TEngine::OpenStream(const std::string& fileName) {
    try {
        // Any exception gives null, which callers, including the audio host's openStream, treat as
        // "not there".
        return OpenResource(fileName, true);
    } catch (...) {
        return nullptr;
    }
}

void TEngine::OpenURL(const std::string& url) {
    if (fullScreen_) {
        // The browser must not open behind the game.
        SetOption("FullScreenMode", "no");
        ApplyScreenSettings();
    }
    if (!platform_->OpenURL(url)) EngineLog("Cannot open the address " + url);
}

Ref<ISurface> TEngine::CreateSurface() {
    return Query<ISurface>(CreateAbstractObject(ClassOf<TSurface>()));
}

uint32_t TEngine::ColorToPixel(uint32_t color) {
    // Returns 0 until a display exists.
    if (!windowReady_) return 0;
    const TPixelFormat& f = pixelFormat_;
    // The colour is 0xRRGGBB: bits 16-23 are red, 8-15 green and 0-7 blue, and each is placed by
    // the pixel format.
    return ChannelBits((color >> 16) & 0xFF, f.redShift, f.redBits) |
           ChannelBits((color >> 8) & 0xFF, f.greenShift, f.greenBits) |
           ChannelBits(color & 0xFF, f.blueShift, f.blueBits);
}

// ---------------------------------------------------------------------------
// Resources

void TEngine::LoadResources(const Ref<IHierStorage>& node, const std::string& groupName,
                            uint8_t loadMode) {
    if (!node) return;
    // Entries are the "resource" children of the node's "content" child; a missing node or content
    // loads nothing.
    const Ref<IHierStorage> content = node->GetChild("content", 0);
    if (!content) return;
    const Ref<IResourceOwner> owner(this);
    const int32_t count = content->GetChildCount("resource");
    for (int32_t i = 0; i < count; ++i) {
        // The nested tick lets a splash screen animate while the list loads,
        // and takes the close box: a quit stops the load.
        if (loadMode == kLoadResourcesTicking) {
            Tick();
            // A quit stops the loop, and the entries already added stay loaded.
            if (platform_->QuitRequested()) return;
        }
        const Ref<IHierStorage> item = content->GetChild("resource", i);
        if (!item) continue;
        const std::string name = ReadString(item, "name", "");
        // The collection keeps names unique ignoring case: an entry whose name
        // is taken in any capitals would only be created, decoded and refused.
        if (resources_->Find(Variant(name))) continue;
        const Ref<IResourceSlave> resource =
            CreateResourceByType(ReadString(item, "type", ""), name);
        // An unknown type creates nothing and is skipped without a log line.
        if (!resource) continue;
        if (const Ref<IPersistObject> persist = Query<IPersistObject>(resource))
            persist->Load(item);
        resource->SetGroupName(groupName);
        resource->SetOwner(owner);
        resources_->Add(resource);
        // Fonts are checked only during the game's start, where an unusable font is start damage.
        if (startingGame_) CheckStartFont(*resource, item);
        if (StartupTraceOn()) StartupTrace("resource \"" + name + "\" of \"" + groupName + "\"");
    }
}

void TEngine::CheckStartFont(IResourceSlave& resource, const Ref<IHierStorage>& item) {
    // Only font resources are checked; every other resource returns at once.
    TFontResource* const font = dynamic_cast<TFontResource*>(&resource);
    if (!font) return;
    const std::string name = font->GetName();
    if (font->Symbols()->GetCount() == 0) {
        // The glyphs are in the document the entry's out-storage names, or
        // else in the entry itself.
        std::string table;
        // Takes the "file" value from the entry's "_outstorage" text. When there is none, the list
        // currently being loaded is named instead.
        GetParam(ReadString(item, "_outstorage", ""), "file", '\\', '=', table);
        if (table.empty()) table = startingList_;
        EngineLog("The font \"" + name + "\" has no glyphs: \"" + table + "\" holds none.");
        StartDamaged("The file", table, "it holds no glyph of the font \"" + name + "\"");
    } else if (!font->GetSurface()) {
        // The decoder has said why.
        StartDamaged("The file", font->FileName(),
                     "the picture of the font \"" + name + "\" cannot be decoded from it");
    }
}

void TEngine::LoadResourceFile(const std::string& fileName, const std::string& groupName,
                               uint8_t loadMode) {
    // A list the game's start loads holds what its first screens show: one
    // that cannot be used stops the start.
    const auto failed = [&](const std::string& reason) {
        EngineLog("The resource list \"" + fileName + "\" " + reason + ".");
        if (startingGame_) StartDamaged("The resource list", fileName, "it " + reason);
        ReportDataDamage(fileName, "it " + reason);
    };
    try {
        std::string text;
        if (!ReadText(fileName, GetDataFileKey(), text)) {
            failed("cannot be read");
            return;
        }
        Ref<IHierStorage> root;
        try {
            root = LoadStorageFromXML(text);
        } catch (const EOutStorageError&) {
            throw;
        } catch (const std::exception& e) {
            failed("is no valid XML: " + std::string(e.what()));
            return;
        }
        if (StartupTraceOn()) StartupTrace("the resource list \"" + fileName + "\" is read");
        // CheckStartFont uses this name as a fallback. Every exit path clears it again.
        startingList_ = fileName;
        LoadResources(root, groupName, loadMode);
        startingList_.clear();
    } catch (const EOutStorageError& e) {
        startingList_.clear();
        EngineLog("The resource list \"" + fileName + "\" stopped loading: \"" + e.File() +
                  "\" is no valid XML: " + e.what());
        if (startingGame_) StartDamaged("The file", e.File(), "it is no valid XML: " + e.Message());
    } catch (const std::exception& e) {
        startingList_.clear();
        failed("stopped loading: " + std::string(e.what()));
    } catch (...) {
        startingList_.clear();
        failed("stopped loading");
    }
}

void TEngine::RemoveResources(const std::string& groupName) {
    // Removes every resource whose group has this name.
    if (resources_) resources_->RemoveGroup(groupName);
}

Ref<IResource> TEngine::GetResource(const std::string& name) {
    return resources_->Find(Variant(name));
}

void TEngine::RemoveResource(const std::string& name) {
    // A name that is not there is never passed to Delete.
    if (resources_->Find(Variant(name))) resources_->Delete(Variant(name));
}

// ---------------------------------------------------------------------------
// Sound and music

bool TEngine::InitSound() {
    // Sound is unavailable until the audio part says otherwise. An exception leaves it off, and
    // the game then runs silent.
    soundAvailable_ = false;
    try {
        soundAvailable_ = audio_->InitSound();
    } catch (const std::exception& e) {
        EngineLog("No sound: " + std::string(e.what()));
    }
    // Without sound the game runs silent; the audio part has said why.
    return soundAvailable_;
}

void TEngine::ShutdownSound() {
    audio_->ShutdownSound();
    // Once cleared, the per-frame muting update and the activation calls leave the audio part
    // alone.
    soundAvailable_ = false;
}

void TEngine::UpdateMuteSounds() {
    // Runs once per frame from Frame, and only while sound is available.
    if (soundAvailable_) audio_->UpdateMuteSounds();
}

void TEngine::SetMusicVolume(const Variant& value) {
    audio_->SetMusicVolume(value);
}
void TEngine::SetSoundVolume(const Variant& value) {
    audio_->SetSoundVolume(value);
}

// This and the playback, loading and freeing calls after it forward unchanged to the audio part.
TChannelHandle TEngine::PlayMusic(const Ref<IMusic>& music) {
    return audio_->PlayMusic(music);
}
void TEngine::StopMusic(const Ref<IMusic>& music) {
    audio_->StopMusic(music);
}
TChannelHandle TEngine::PlaySound(const Ref<ISound>& sound) {
    return audio_->PlaySound(sound);
}
void TEngine::StopSound(const Ref<ISound>& sound) {
    audio_->StopSound(sound);
}
void TEngine::StopAllSounds() {
    audio_->StopAllSounds();
}

TMusicHandle TEngine::LoadMusic(const std::string& fileName) {
    return audio_->LoadMusic(fileName);
}

void TEngine::FreeMusic(TMusicHandle music) {
    audio_->FreeMusic(music);
}

TSampleHandle TEngine::LoadSample(const std::string& fileName, uint16_t maxPlaybacks, bool loop) {
    return audio_->LoadSample(fileName, maxPlaybacks, loop);
}

TChannelHandle TEngine::LoadLoopedSampleChannel(const std::string& fileName,
                                                TSampleHandle& sample) {
    return audio_->LoadLoopedSampleChannel(fileName, sample);
}

void TEngine::FreeSample(TSampleHandle sample) {
    audio_->FreeSample(sample);
}
