// The real SDL backend under an X server (Xvfb in ./test.sh) with Mesa's
// OpenGL: what is presented is what the window's pixels read back as.
#include <SDL2/SDL.h>
#include <SDL2/SDL_opengl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/SdlPlatform.h"
#include "tests/support/EnvGuard.h"
#include "tests/support/WindowReadback.h"

// Xlib, after everything else: its macros ("None", "Bool", "Status") would
// clash with names in the headers above.
#include <SDL2/SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace {

// The window as the X server holds it, seen and disturbed from a connection
// of its own, as another program on the desktop would.
class TOtherXClient {
public:
    explicit TOtherXClient(SDL_Window* window) : display_(XOpenDisplay(nullptr)) {
        SDL_SysWMinfo info;
        SDL_VERSION(&info.version);
        if (SDL_GetWindowWMInfo(window, &info) && info.subsystem == SDL_SYSWM_X11) {
            sdlDisplay_ = info.info.x11.display;
            window_ = info.info.x11.window;
        }
    }
    ~TOtherXClient() {
        if (display_) XCloseDisplay(display_);
    }
    TOtherXClient(const TOtherXClient&) = delete;
    TOtherXClient& operator=(const TOtherXClient&) = delete;

    bool Usable() const { return display_ && sdlDisplay_ && window_; }

    // The top-left w by h pixels the server holds for the window, as opaque
    // 0xFFRRGGBB words, once every request the program sent has reached it.
    std::vector<uint32_t> Pixels(int w, int h) {
        XSync(sdlDisplay_, False);
        std::vector<uint32_t> pixels;
        XImage* image = XGetImage(display_, window_, 0, 0, unsigned(w), unsigned(h), AllPlanes,
                                  ZPixmap);
        if (!image) return pixels;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                pixels.push_back(uint32_t(XGetPixel(image, x, y) & 0xFFFFFF) | 0xFF000000u);
        XDestroyImage(image);
        return pixels;
    }

    // Paints over the window without telling it: the server sends no Expose.
    void PaintOver(uint32_t rgb) {
        GC gc = XCreateGC(display_, window_, 0, nullptr);  // of the window's depth
        XSetForeground(display_, gc, rgb);
        XFillRectangle(display_, window_, gc, 0, 0, 4096, 4096);
        XFreeGC(display_, gc);
        XSync(display_, False);
    }

    // What the window shows where it has lost its content: this colour.
    void SetBackground(uint32_t rgb) {
        XSetWindowBackground(display_, window_, rgb);
        XSync(display_, False);
    }

    // Clears the window to its background, and the server tells it so
    // (Expose).
    void ClearAndExpose() {
        XClearArea(display_, window_, 0, 0, 0, 0, True);
        XSync(display_, False);
    }

private:
    Display* display_ = nullptr;
    Display* sdlDisplay_ = nullptr;
    Window window_ = 0;
};

class SdlPlatform : public ::testing::Test {
protected:
    void SetUp() override {
        const char* display = std::getenv("DISPLAY");
        if (!display || !*display) GTEST_SKIP() << "no X display (DISPLAY is not set)";
        try {
            platform = std::make_unique<TSdlPlatform>();
        } catch (const EPlatformError& e) {
            FAIL() << e.Message();
        }
    }

    // A pattern in which every pixel differs from its neighbours in every
    // channel, with alpha varying too.
    static std::vector<uint32_t> Pattern(int w, int h) {
        std::vector<uint32_t> p(static_cast<size_t>(w) * h);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                p[static_cast<size_t>(y) * w + x] =
                    (static_cast<uint32_t>((x * 7 + y) & 0xFF) << 24) |
                    (static_cast<uint32_t>((x * 5 + 17) & 0xFF) << 16) |
                    (static_cast<uint32_t>((y * 3 + 40) & 0xFF) << 8) |
                    static_cast<uint32_t>((x * 11 + y * 13) & 0xFF);
        return p;
    }

    // Waits until SDL's queue holds an Expose of the window, which the server
    // sends once the window has lost what it showed; leaves it there for
    // the next tick. False when none comes.
    bool ExposeQueued() {
        const uint32_t id = SDL_GetWindowID(platform->Window());
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        do {
            SDL_PumpEvents();
            SDL_Event events[64];
            const int count =
                SDL_PeepEvents(events, 64, SDL_PEEKEVENT, SDL_WINDOWEVENT, SDL_WINDOWEVENT);
            for (int i = 0; i < count; ++i) {
                if (events[i].window.windowID == id &&
                    events[i].window.event == SDL_WINDOWEVENT_EXPOSED) {
                    return true;
                }
            }
            SDL_Delay(1);
        } while (std::chrono::steady_clock::now() < end);
        return false;
    }

    // Ticks until one runs a frame: the events queued before it go first.
    bool TickToFrame() {
        for (int i = 0; i < 100; ++i)
            if (platform->Tick() == TTickOutcome::Frame) return true;
        return false;
    }

    TSystemLibraryLeaksIgnored leaksIgnored;  // outlives the platform
    std::unique_ptr<TSdlPlatform> platform;
};

TEST_F(SdlPlatform, APresentedSurfaceReadsBackFromTheWindowUnchanged) {
    constexpr int kW = 64, kH = 48;
    ASSERT_TRUE(platform->CreateDisplay({kW, kH, false})) << platform->LastError();
    ASSERT_TRUE(platform->CanPresent()) << platform->LastError();
    EXPECT_EQ(platform->LastError(), "");
    const std::vector<uint32_t> surface = Pattern(kW, kH);
    platform->PresentPixels(surface.data(), kW, kH, true);
    EXPECT_EQ(Opaque(ReadWindowPixels(GL_BACK, kW, kH, kH)), Opaque(surface));
    platform->SwapBuffers();

    // A window larger than the picture (as a full-screen window is when the
    // display keeps a larger mode): the picture is scaled to fit, its aspect
    // kept, centred between black bars, and the pointer maps back onto it.
    SDL_SetWindowSize(platform->Window(), 100, 80);
    SDL_PumpEvents();
    int dw = 0, dh = 0;
    SDL_GL_GetDrawableSize(platform->Window(), &dw, &dh);
    ASSERT_EQ(dw, 100);
    ASSERT_EQ(dh, 80);
    // The same picture: drawn again all the same, at the new size.
    platform->PresentPixels(surface.data(), kW, kH, false);
    const std::vector<uint32_t> shown = Opaque(ReadWindowPixels(GL_BACK, dw, dh, dh));
    // 64 x 48 fits 100 x 80 at 100 / 64 = 1.5625: 100 x 75, 2 rows of bar above.
    const double scale = 100.0 / 64;
    const double top = 2;
    int mismatches = 0;
    for (int y = 0; y < dh; ++y) {
        for (int x = 0; x < dw; ++x) {
            const uint32_t pixel = shown[size_t(y) * dw + x];
            const double sy = (y + 0.5 - top) / scale, sx = (x + 0.5) / scale;
            if (sy < 0 || sy >= kH) {
                if (pixel != 0xFF000000u) ++mismatches;  // the bars are black
                continue;
            }
            // The source pixel whose scaled area holds this pixel's centre
            // (either neighbour where the centre lies on their border, on
            // each axis by itself: a centre on a corner may go either way
            // across and either way down).
            bool found = false;
            for (const double dx : {-0.01, 0.0, 0.01}) {
                for (const double dy : {-0.01, 0.0, 0.01}) {
                    const int i = std::min(kW - 1, std::max(0, int(std::floor(sx + dx))));
                    const int j = std::min(kH - 1, std::max(0, int(std::floor(sy + dy))));
                    found |= pixel == (surface[size_t(j) * kW + i] | 0xFF000000u);
                }
            }
            if (!found) ++mismatches;
        }
    }
    EXPECT_EQ(mismatches, 0);
    EXPECT_EQ(platform->ContentSize(), (TPlatformPoint{kW, kH}));
    EXPECT_EQ(platform->PictureFromWindow({0, 2}), (TPlatformPoint{0, 0}));
    EXPECT_EQ(platform->PictureFromWindow({99, 76}), (TPlatformPoint{63, 47}));
    EXPECT_EQ(platform->PictureFromWindow({50, 40}), (TPlatformPoint{32, 24}));
    EXPECT_LT(platform->PictureFromWindow({50, 0}).y, 0);
}

TEST_F(SdlPlatform, FullScreenHidesThePointerWhateverIsAsked) {
    ASSERT_TRUE(platform->CreateDisplay({320, 240, true})) << platform->LastError();
    ASSERT_TRUE(platform->CanPresent()) << platform->LastError();
    EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_DISABLE);
    platform->SetSystemCursorVisible(true);
    EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_DISABLE);
    // Without a window manager (as under Xvfb) the X server never gives the
    // window the whole screen, so only presenting itself is tried here.
    const std::vector<uint32_t> surface = Pattern(320, 240);
    platform->PresentPixels(surface.data(), 320, 240, true);
    platform->SwapBuffers();

    platform->DestroyDisplay();
    EXPECT_FALSE(platform->HasDisplay());
    EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_ENABLE);
}

TEST_F(SdlPlatform, WindowIsCentredThenPutBackAndTitledInUtf8) {
    ASSERT_TRUE(platform->CreateDisplay({200, 100, false})) << platform->LastError();
    SDL_Rect bounds{};
    ASSERT_EQ(SDL_GetDisplayBounds(0, &bounds), 0);
    int x = 0, y = 0;
    SDL_GetWindowPosition(platform->Window(), &x, &y);
    EXPECT_EQ(x, bounds.x + (bounds.w - 200) / 2);
    EXPECT_EQ(y, bounds.y + (bounds.h - 100) / 2);
    EXPECT_STREQ(SDL_GetWindowTitle(platform->Window()), "ZentoGameEngineWindow");
    platform->SetTitle("Quillmarch \xE2\x80\x94 \xC3\xA9t\xC3\xA9");
    EXPECT_STREQ(SDL_GetWindowTitle(platform->Window()),
                 "Quillmarch \xE2\x80\x94 \xC3\xA9t\xC3\xA9");

    SDL_SetWindowPosition(platform->Window(), 100, 80);
    SDL_PumpEvents();
    ASSERT_TRUE(platform->CreateDisplay({200, 100, false}));
    SDL_GetWindowPosition(platform->Window(), &x, &y);
    EXPECT_EQ(x, 100);
    EXPECT_EQ(y, 80);
    // The caption stays for the new window.
    EXPECT_STREQ(SDL_GetWindowTitle(platform->Window()),
                 "Quillmarch \xE2\x80\x94 \xC3\xA9t\xC3\xA9");
    EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_ENABLE);
    platform->SetSystemCursorVisible(false);
    EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_DISABLE);
    platform->SetSystemCursorVisible(true);
}

TEST(SdlPlatformStart, RefusesToRunWhereNothingCanBeSeen) {
    // Without any display SDL would fall back to a driver that shows
    // nothing: the game must say so instead of running unseen.
    TSystemLibraryLeaksIgnored leaksIgnored;
    TEnvGuard display("DISPLAY", nullptr);
    TEnvGuard wayland("WAYLAND_DISPLAY", nullptr);
    TEnvGuard driver("SDL_VIDEODRIVER", nullptr);
    try {
        TSdlPlatform platform;
        FAIL() << "started without a display";
    } catch (const EPlatformError& e) {
        EXPECT_NE(e.Message().find("no display"), std::string::npos) << e.Message();
    }
}

// Counts frames and quits the loop after a number of them.
struct TFrameCounter final : IPlatformClient {
    IPlatform* platform = nullptr;
    int frames = 0;
    int quitAfter = 0;
    std::vector<TPlatformEventKind> events;
    void OnPlatformEvent(const TPlatformEvent& e) override { events.push_back(e.kind); }
    void OnPlatformFrame() override {
        if (++frames == quitAfter) platform->QuitLoop();
    }
};

TEST_F(SdlPlatform, EventsFromTheQueueAndTheTenMillisecondLoop) {
    ASSERT_TRUE(platform->CreateDisplay({64, 48, false}));
    TFrameCounter client;
    client.platform = platform.get();
    platform->SetClient(&client);
    // Let the window's own first events (shown, exposed, focus) pass.
    for (int i = 0; i < 50 && platform->Tick() == TTickOutcome::Event; ++i) {
    }
    client.events.clear();

    SDL_Event close{};
    close.window.type = SDL_WINDOWEVENT;
    close.window.event = SDL_WINDOWEVENT_CLOSE;
    close.window.windowID = SDL_GetWindowID(platform->Window());
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    ASSERT_EQ(SDL_PushEvent(&close), 1);
    ASSERT_EQ(SDL_PushEvent(&quit), 1);
    EXPECT_EQ(platform->Tick(), TTickOutcome::Event);
    EXPECT_EQ(platform->Tick(), TTickOutcome::Event);
    EXPECT_EQ(client.events, (std::vector<TPlatformEventKind>{TPlatformEventKind::CloseRequest,
                                                              TPlatformEventKind::QuitRequest}));

    client.frames = 0;
    client.quitAfter = 20;
    const uint32_t start = platform->TickCountMs();
    const auto wallStart = std::chrono::steady_clock::now();
    platform->Run(10);
    const auto wall = std::chrono::steady_clock::now() - wallStart;
    EXPECT_EQ(client.frames, 20);
    EXPECT_GE(platform->TickCountMs() - start, 190u);
    EXPECT_GE(wall, std::chrono::milliseconds(190));
    EXPECT_LT(wall, std::chrono::seconds(5));
    EXPECT_EQ(platform->Tick(), TTickOutcome::Quitting);
}

// Whether the window's pixels are the picture's (both w pixels a row); says
// how many differ and where the first one is when not.
::testing::AssertionResult Shows(const std::vector<uint32_t>& window,
                                 const std::vector<uint32_t>& picture, int w) {
    if (window.size() != picture.size()) {
        return ::testing::AssertionFailure()
               << "the window gave " << window.size() << " pixels, not " << picture.size();
    }
    size_t differing = 0, first = 0;
    for (size_t i = window.size(); i-- > 0;) {
        if (window[i] == picture[i]) continue;
        ++differing;
        first = i;
    }
    if (differing == 0) return ::testing::AssertionSuccess();
    char pixels[64];
    std::snprintf(pixels, sizeof pixels, "0x%08X instead of 0x%08X", window[first], picture[first]);
    return ::testing::AssertionFailure() << differing << " of " << window.size()
                                         << " pixels differ, the first at " << first % w << ","
                                         << first / w << ": " << pixels;
}

// Presents one picture a frame and tells whether it changed since the frame
// before, as the engine does.
struct TPicturePresenter final : IPlatformClient {
    IPlatform* platform = nullptr;
    int width = 0;
    int height = 0;
    const std::vector<uint32_t>* picture = nullptr;
    bool changed = false;  // the picture differs from the one last presented

    void Show(const std::vector<uint32_t>& next) {
        picture = &next;
        changed = true;
    }
    void OnPlatformEvent(const TPlatformEvent&) override {}
    void OnPlatformFrame() override {
        platform->PresentPixels(picture->data(), width, height, std::exchange(changed, false));
        platform->SwapBuffers();
    }
};

// Uploading, drawing and swapping a picture the window already shows costs
// a software renderer most of a core at 100 frames a second: an unchanged
// picture is drawn again only where the window lost it.
TEST_F(SdlPlatform, AnUnchangedPictureIsDrawnAgainOnlyWhereTheWindowLostIt) {
    constexpr int kW = 64, kH = 48;
    constexpr uint32_t kRed = 0xFF0000, kBlue = 0x0000FF;
    const auto filled = [&](uint32_t rgb) {
        return std::vector<uint32_t>(size_t(kW) * kH, rgb | 0xFF000000u);
    };
    ASSERT_TRUE(platform->CreateDisplay({kW, kH, false})) << platform->LastError();
    ASSERT_TRUE(platform->CanPresent()) << platform->LastError();
    TOtherXClient other(platform->Window());
    ASSERT_TRUE(other.Usable());
    const std::vector<uint32_t> first = Opaque(Pattern(kW, kH));
    std::vector<uint32_t> second = first;
    for (uint32_t& pixel : second) pixel ^= 0x00FFFFFF;
    TPicturePresenter presenter;
    presenter.platform = platform.get();
    presenter.width = kW;
    presenter.height = kH;
    platform->SetClient(&presenter);

    // The window's first exposure comes with its mapping; then the picture.
    ASSERT_TRUE(ExposeQueued());
    presenter.Show(first);
    ASSERT_TRUE(TickToFrame());
    EXPECT_TRUE(Shows(other.Pixels(kW, kH), first, kW));

    // Painted over behind the program's back: frames of the same picture
    // draw and swap nothing, so the paint stays.
    other.PaintOver(kRed);
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(TickToFrame());
    EXPECT_TRUE(Shows(other.Pixels(kW, kH), filled(kRed), kW));

    presenter.Show(second);
    ASSERT_TRUE(TickToFrame());
    EXPECT_TRUE(Shows(other.Pixels(kW, kH), second, kW));

    // The window loses its content and is told so: the next frame draws
    // the same picture again.
    SDL_Window* window = platform->Window();
    const struct {
        const char* what;
        uint32_t background;
        std::function<void()> lose;
    } losses[] = {
        {"cleared by another program", kRed, [&] { other.ClearAndExpose(); }},
        {"hidden and shown again", kBlue,
         [&] {
             SDL_HideWindow(window);
             SDL_ShowWindow(window);
         }},
    };
    for (const auto& loss : losses) {
        SCOPED_TRACE(loss.what);
        other.SetBackground(loss.background);
        loss.lose();
        ASSERT_TRUE(ExposeQueued());
        ASSERT_TRUE(Shows(other.Pixels(kW, kH), filled(loss.background), kW));
        ASSERT_TRUE(TickToFrame());
        EXPECT_TRUE(Shows(other.Pixels(kW, kH), second, kW));
    }

    // A new window (as when switching between full screen and a window)
    // shows the picture from its first frame, changed or not.
    ASSERT_TRUE(platform->CreateDisplay({kW, kH, false})) << platform->LastError();
    TOtherXClient again(platform->Window());
    ASSERT_TRUE(again.Usable());
    again.PaintOver(kRed);
    platform->PresentPixels(second.data(), kW, kH, false);
    platform->SwapBuffers();
    EXPECT_TRUE(Shows(again.Pixels(kW, kH), second, kW));
}

}  // namespace
