#include "platform/SdlPlatform.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_opengl.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <utility>

#include "platform/PictureFit.h"
#include "platform/TickPacer.h"
#include "platform/UrlOpener.h"
#include "platform/Utf8Text.h"

// The few OpenGL 1.x entry points presenting needs, looked up by name once a
// context exists, so the program does not link the GL library itself.
//
// A frame goes into one texture kept for the window's life (glTexSubImage2D)
// and is drawn as one textured quad. glDrawPixels would do the same with a
// texture of its own for every call, and Mesa keeps copies of the last few
// frames drawn that way (the pixels, to compare the next call with, and their
// textures): some 25 MB at 1024 x 768, against the one texture here.
struct TSdlPlatform::TGl {
    using EnableFn = void(APIENTRY*)(GLenum);
    using ViewportFn = void(APIENTRY*)(GLint, GLint, GLsizei, GLsizei);
    using ClearColorFn = void(APIENTRY*)(GLfloat, GLfloat, GLfloat, GLfloat);
    using ClearFn = void(APIENTRY*)(GLbitfield);
    using GetErrorFn = GLenum(APIENTRY*)();
    using GenTexturesFn = void(APIENTRY*)(GLsizei, GLuint*);
    using DeleteTexturesFn = void(APIENTRY*)(GLsizei, const GLuint*);
    using BindTextureFn = void(APIENTRY*)(GLenum, GLuint);
    using TexParameteriFn = void(APIENTRY*)(GLenum, GLenum, GLint);
    using TexEnviFn = void(APIENTRY*)(GLenum, GLenum, GLint);
    using PixelStoreiFn = void(APIENTRY*)(GLenum, GLint);
    using TexImage2DFn = void(APIENTRY*)(GLenum, GLint, GLint, GLsizei, GLsizei, GLint, GLenum,
                                         GLenum, const void*);
    using TexSubImage2DFn = void(APIENTRY*)(GLenum, GLint, GLint, GLint, GLsizei, GLsizei, GLenum,
                                            GLenum, const void*);
    using BeginFn = void(APIENTRY*)(GLenum);
    using EndFn = void(APIENTRY*)();
    using TexCoord2fFn = void(APIENTRY*)(GLfloat, GLfloat);
    using Vertex2dFn = void(APIENTRY*)(GLdouble, GLdouble);
    using PixelZoomFn = void(APIENTRY*)(GLfloat, GLfloat);
    using RasterPos2dFn = void(APIENTRY*)(GLdouble, GLdouble);
    using DrawPixelsFn = void(APIENTRY*)(GLsizei, GLsizei, GLenum, GLenum, const void*);

    EnableFn Enable = nullptr;
    EnableFn Disable = nullptr;
    ViewportFn Viewport = nullptr;
    ClearColorFn ClearColor = nullptr;
    ClearFn Clear = nullptr;
    GetErrorFn GetError = nullptr;
    GenTexturesFn GenTextures = nullptr;
    DeleteTexturesFn DeleteTextures = nullptr;
    BindTextureFn BindTexture = nullptr;
    TexParameteriFn TexParameteri = nullptr;
    TexEnviFn TexEnvi = nullptr;
    PixelStoreiFn PixelStorei = nullptr;
    TexImage2DFn TexImage2D = nullptr;
    TexSubImage2DFn TexSubImage2D = nullptr;
    BeginFn Begin = nullptr;
    EndFn End = nullptr;
    TexCoord2fFn TexCoord2f = nullptr;
    Vertex2dFn Vertex2d = nullptr;
    PixelZoomFn PixelZoom = nullptr;
    RasterPos2dFn RasterPos2d = nullptr;
    DrawPixelsFn DrawPixels = nullptr;

    // The frame's texture (0: none yet) and the size it was made for.
    GLuint texture = 0;
    int32_t textureWidth = 0;
    int32_t textureHeight = 0;
    // The driver refused a texture of this size (an old one without
    // textures of any size): frames of it go through glDrawPixels.
    int32_t refusedWidth = 0;
    int32_t refusedHeight = 0;

    // Answers the name of the first entry point missing, or null when all are there.
    const char* Load() {
        if (!Find(Enable, "glEnable")) return "glEnable";
        if (!Find(Disable, "glDisable")) return "glDisable";
        if (!Find(Viewport, "glViewport")) return "glViewport";
        if (!Find(ClearColor, "glClearColor")) return "glClearColor";
        if (!Find(Clear, "glClear")) return "glClear";
        if (!Find(GetError, "glGetError")) return "glGetError";
        if (!Find(GenTextures, "glGenTextures")) return "glGenTextures";
        if (!Find(DeleteTextures, "glDeleteTextures")) return "glDeleteTextures";
        if (!Find(BindTexture, "glBindTexture")) return "glBindTexture";
        if (!Find(TexParameteri, "glTexParameteri")) return "glTexParameteri";
        if (!Find(TexEnvi, "glTexEnvi")) return "glTexEnvi";
        if (!Find(PixelStorei, "glPixelStorei")) return "glPixelStorei";
        if (!Find(TexImage2D, "glTexImage2D")) return "glTexImage2D";
        if (!Find(TexSubImage2D, "glTexSubImage2D")) return "glTexSubImage2D";
        if (!Find(Begin, "glBegin")) return "glBegin";
        if (!Find(End, "glEnd")) return "glEnd";
        if (!Find(TexCoord2f, "glTexCoord2f")) return "glTexCoord2f";
        if (!Find(Vertex2d, "glVertex2d")) return "glVertex2d";
        if (!Find(PixelZoom, "glPixelZoom")) return "glPixelZoom";
        if (!Find(RasterPos2d, "glRasterPos2d")) return "glRasterPos2d";
        if (!Find(DrawPixels, "glDrawPixels")) return "glDrawPixels";
        return nullptr;
    }

    // Everything that could slow the copy or change a pixel is switched off;
    // the texture's pixels are shown as they are.
    void SetupState() const {
        Disable(GL_DITHER);
        Disable(GL_ALPHA_TEST);
        Disable(GL_BLEND);
        Disable(GL_STENCIL_TEST);
        Disable(GL_FOG);
        Disable(GL_LIGHTING);
        Disable(GL_DEPTH_TEST);
        Enable(GL_TEXTURE_2D);
        TexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
        PixelStorei(GL_UNPACK_ALIGNMENT, 4);
        ClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    }

    // The pixels into the frame's texture, made anew when the size changes.
    // False when the driver refuses the texture (a size it cannot take).
    bool Upload(const uint32_t* pixels, int32_t width, int32_t height) {
        // BGRA with 8-8-8-8 reversed reads each native ARGB word as it is.
        if (texture != 0 && width == textureWidth && height == textureHeight) {
            TexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, width, height, GL_BGRA,
                          GL_UNSIGNED_INT_8_8_8_8_REV, pixels);
            return true;
        }
        if (width == refusedWidth && height == refusedHeight) return false;
        // Earlier errors are cleared first, so that the check below sees this
        // upload's own; bounded, as a driver without a current context
        // answers an error on every call.
        for (int i = 0; i < 16 && GetError() != GL_NO_ERROR; ++i) {
        }
        if (texture == 0) GenTextures(1, &texture);
        BindTexture(GL_TEXTURE_2D, texture);
        // Nearest texels: one texel a pixel at the picture's own size, and
        // the same blocky scaling glPixelZoom gave at another.
        TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_BGRA,
                   GL_UNSIGNED_INT_8_8_8_8_REV, pixels);
        if (GetError() != GL_NO_ERROR) {
            textureWidth = textureHeight = 0;
            refusedWidth = width;
            refusedHeight = height;
            return false;
        }
        textureWidth = width;
        textureHeight = height;
        return true;
    }

    // The texture over the rectangle left, top, right, bottom in the
    // viewport's -1..1 units; its first row at the top.
    void DrawQuad(double left, double top, double right, double bottom) const {
        Begin(GL_QUADS);
        TexCoord2f(0.0f, 0.0f);
        Vertex2d(left, top);
        TexCoord2f(1.0f, 0.0f);
        Vertex2d(right, top);
        TexCoord2f(1.0f, 1.0f);
        Vertex2d(right, bottom);
        TexCoord2f(0.0f, 1.0f);
        Vertex2d(left, bottom);
        End();
    }

    // The pixels drawn as they are, scaled by scale, their top-left corner
    // at left, top: for a size the driver has no texture for.
    void DrawPixelsAt(const uint32_t* pixels, int32_t width, int32_t height, double scale,
                      double left, double top) const {
        // Texturing would colour the drawn pixels too.
        Disable(GL_TEXTURE_2D);
        PixelZoom(float(scale), float(-scale));
        RasterPos2d(left, top);
        DrawPixels(width, height, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, pixels);
        Enable(GL_TEXTURE_2D);
    }

    // Before the context goes: the texture goes with it, and a new context
    // starts without one.
    void Forget() {
        texture = 0;
        textureWidth = textureHeight = 0;
        refusedWidth = refusedHeight = 0;
    }

private:
    template <class Fn>
    static bool Find(Fn& fn, const char* name) {
        fn = reinterpret_cast<Fn>(SDL_GL_GetProcAddress(name));
        return fn != nullptr;
    }
};

namespace {

// The signals that ask the program to end: the session ending (SIGHUP at
// logout, SIGTERM at shutdown) and Ctrl+C. Each becomes a quit event on the
// next pump, which the engine answers by ending with a save and no query.
constexpr int kQuitSignals[] = {SIGTERM, SIGHUP, SIGINT};
volatile std::sig_atomic_t g_quitSignal = 0;

extern "C" void OnQuitSignal(int signal) {
    g_quitSignal = signal;
}

}  // namespace

TSdlPlatform::TSdlPlatform() : gl_(std::make_unique<TGl>()) {
    if (const char* rate = std::getenv("QM_CLOCK_RATE"); (clockRate_ = ClockRateFromText(rate)) == 0) {
        std::fprintf(stderr,
                     "quillmarch: QM_CLOCK_RATE=%s is no whole number from 1 to %u; the game's "
                     "clock keeps the wall clock's pace\n",
                     rate, unsigned(kMaxClockRate));
        clockRate_ = 1;
    }
    // SDL's own handlers cover only SIGINT and SIGTERM; ours cover SIGHUP too.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    for (size_t i = 0; i < std::size(kQuitSignals); ++i) {
        struct sigaction action {};
        action.sa_handler = OnQuitSignal;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART;
        ::sigaction(kQuitSignals[i], &action, &previousSignalActions_[i]);
    }
    // The close box must reach the game's close query, not end the program
    // through a quit event of SDL's own.
    SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
    // A double click is two clicks on one spot. SDL's default radius (32
    // pixels) would make quick clicks on neighbouring cells of a large board
    // double clicks, which the board does not take.
    SDL_SetHint(SDL_HINT_MOUSE_DOUBLE_CLICK_RADIUS, "4");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        RestoreSignalActions();
        throw EPlatformError(std::string("The video could not be started: ") + SDL_GetError());
    }
    // Without a display SDL falls back to drivers that show nothing; a game
    // nobody can see is refused unless such a driver was asked for by name.
    const char* driver = SDL_GetCurrentVideoDriver();
    const char* asked = SDL_getenv("SDL_VIDEODRIVER");
    if (driver && (SDL_strcmp(driver, "offscreen") == 0 || SDL_strcmp(driver, "dummy") == 0) &&
        !(asked && SDL_strcasecmp(asked, driver) == 0)) {
        SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
        RestoreSignalActions();
        throw EPlatformError(
            "There is no display to open a window on: no X11 or Wayland display could be reached.");
    }
    SDL_StartTextInput();
}

TSdlPlatform::~TSdlPlatform() {
    DestroyDisplay();
    SDL_ShowCursor(SDL_ENABLE);
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
    RestoreSignalActions();
}

void TSdlPlatform::RestoreSignalActions() {
    for (size_t i = 0; i < std::size(kQuitSignals); ++i) {
        ::sigaction(kQuitSignals[i], &previousSignalActions_[i], nullptr);
    }
}

void TSdlPlatform::Run(uint32_t periodMs) {
    using Clock = TTickPacer::Clock;
    TTickPacer pacer(std::chrono::milliseconds(periodMs > 0 ? periodMs : 1), Clock::now());
    while (!QuitRequested()) {
        std::this_thread::sleep_until(pacer.Due());
        const TTickOutcome outcome = Tick();
        pacer.Ticked(outcome, Clock::now());
    }
}

uint32_t TSdlPlatform::TickCountMs() {
    const auto since = std::chrono::steady_clock::now().time_since_epoch();
    return GameClockMs(std::chrono::duration_cast<std::chrono::milliseconds>(since).count(),
                       clockRate_);
}

bool TSdlPlatform::CreateDisplay(const TDisplayMode& mode) {
    DestroyDisplay();
    lastError_.clear();
    if (mode.width <= 0 || mode.height <= 0) {
        lastError_ = "The window cannot be " + std::to_string(mode.width) + " by " +
                     std::to_string(mode.height) + " pixels.";
        return false;
    }
    SDL_GL_ResetAttributes();
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);

    Uint32 flags = SDL_WINDOW_OPENGL;
    int x = SDL_WINDOWPOS_CENTERED_DISPLAY(0);
    int y = SDL_WINDOWPOS_CENTERED_DISPLAY(0);
    if (mode.fullScreen) {
        // The closest display mode to the size; when the display cannot take
        // the size exactly, the picture is scaled to fit it and centred.
        flags |= SDL_WINDOW_FULLSCREEN;
    } else if (positionKnown_) {
        x = windowX_;
        y = windowY_;
    }
    const std::string title = title_.empty() ? std::string(kInitialWindowTitle) : title_;
    window_ = SDL_CreateWindow(title.c_str(), x, y, mode.width, mode.height, flags);
    if (!window_) {
        lastError_ = std::string("The window could not be created: ") + SDL_GetError();
        return false;
    }
    windowId_ = SDL_GetWindowID(window_);
    fullScreen_ = mode.fullScreen;
    pictureWidth_ = mode.width;
    pictureHeight_ = mode.height;
    ApplyCursor();

    context_ = SDL_GL_CreateContext(window_);
    if (!context_) {
        lastError_ = std::string("The OpenGL context could not be created: ") + SDL_GetError();
        return true;
    }
    if (SDL_GL_MakeCurrent(window_, context_) != 0) {
        lastError_ = std::string("The OpenGL context could not be made current: ") + SDL_GetError();
        return true;
    }
    if (const char* missing = gl_->Load()) {
        lastError_ = std::string("OpenGL lacks ") + missing + ".";
        return true;
    }
    // Full screen ties swaps to the display's refresh; a window keeps the
    // timer's pace.
    SDL_GL_SetSwapInterval(mode.fullScreen ? 1 : 0);
    gl_->SetupState();
    glReady_ = true;
    return true;
}

void TSdlPlatform::DestroyDisplay() {
    glReady_ = false;
    viewportWidth_ = viewportHeight_ = -1;
    pictureShown_ = pictureDrawn_ = false;
    if (context_) {
        if (gl_->texture != 0 && SDL_GL_MakeCurrent(window_, context_) == 0) {
            gl_->DeleteTextures(1, &gl_->texture);
        }
        gl_->Forget();
        SDL_GL_DeleteContext(context_);
        context_ = nullptr;
    }
    if (window_) {
        if (!fullScreen_) {
            SDL_GetWindowPosition(window_, &windowX_, &windowY_);
            positionKnown_ = true;
        }
        SDL_DestroyWindow(window_);
        window_ = nullptr;
    }
    windowId_ = 0;
    fullScreen_ = false;
    ApplyCursor();
}

bool TSdlPlatform::CanPresent() const {
    return window_ && context_ && glReady_;
}

void TSdlPlatform::SetTitle(const std::string& utf8) {
    title_ = MakeWindowTitle(utf8);
    if (window_) SDL_SetWindowTitle(window_, title_.c_str());
}

void TSdlPlatform::PresentPixels(const uint32_t* pixels, int32_t width, int32_t height,
                                 bool changed) {
    // Uploading, drawing and swapping the whole picture costs a software
    // renderer most of a core at 100 frames a second, so a picture the
    // window still shows is left as it is: it is drawn again when it
    // changes, on a new window, at a new drawable size and when the window
    // system says the window lost it (ObserveEvent). A swap leaves the back
    // buffer undefined, so a frame that draws draws the whole picture.
    if (changed || width != pictureWidth_ || height != pictureHeight_) pictureShown_ = false;
    if (!CanPresent() || !pixels || width <= 0 || height <= 0) return;
    int drawableWidth = 0;
    int drawableHeight = 0;
    SDL_GL_GetDrawableSize(window_, &drawableWidth, &drawableHeight);
    if (drawableWidth <= 0 || drawableHeight <= 0) return;
    if (drawableWidth != viewportWidth_ || drawableHeight != viewportHeight_) pictureShown_ = false;
    if (pictureShown_) return;
    if (SDL_GL_MakeCurrent(window_, context_) != 0) return;
    pictureWidth_ = width;
    pictureHeight_ = height;
    if (drawableWidth != viewportWidth_ || drawableHeight != viewportHeight_) {
        gl_->Viewport(0, 0, drawableWidth, drawableHeight);
        viewportWidth_ = drawableWidth;
        viewportHeight_ = drawableHeight;
    }
    // A display of another size (a full screen that kept its own mode)
    // shows the picture scaled to fit, centred between black bars.
    const TPictureFit fit = FitPicture(width, height, drawableWidth, drawableHeight);
    if (fit.width != drawableWidth || fit.height != drawableHeight) gl_->Clear(GL_COLOR_BUFFER_BIT);
    // The picture's corners in the viewport's -1..1 units.
    const double left = -1.0 + 2.0 * fit.left / drawableWidth;
    const double right = -1.0 + 2.0 * (fit.left + fit.width) / drawableWidth;
    const double top = 1.0 - 2.0 * fit.top / drawableHeight;
    const double bottom = 1.0 - 2.0 * (fit.top + fit.height) / drawableHeight;
    if (gl_->Upload(pixels, width, height)) {
        gl_->DrawQuad(left, top, right, bottom);
    } else {
        gl_->DrawPixelsAt(pixels, width, height, fit.scale, left, top);
    }
    pictureDrawn_ = true;
}

void TSdlPlatform::SwapBuffers() {
    // Nothing drawn: the window keeps showing what it shows.
    if (!std::exchange(pictureDrawn_, false) || !window_ || !context_) return;
    SDL_GL_SwapWindow(window_);
    pictureShown_ = true;
}

void TSdlPlatform::SetSystemCursorVisible(bool visible) {
    cursorVisible_ = visible;
    ApplyCursor();
}

void TSdlPlatform::ApplyCursor() {
    // Full screen always hides the system pointer, whatever was asked.
    SDL_ShowCursor(cursorVisible_ && !fullScreen_ ? SDL_ENABLE : SDL_DISABLE);
}

TPlatformPoint TSdlPlatform::GetMousePos() {
    return PictureFromWindow(WindowPointer());
}

TPlatformPoint TSdlPlatform::PictureFromWindow(TPlatformPoint point) {
    if (!window_ || pictureWidth_ <= 0 || pictureHeight_ <= 0) return point;
    int w = 0;
    int h = 0;
    SDL_GetWindowSize(window_, &w, &h);
    if (w == pictureWidth_ && h == pictureHeight_) return point;
    return AreaToPicture(FitPicture(pictureWidth_, pictureHeight_, w, h), point);
}

TPlatformPoint TSdlPlatform::WindowPointer() {
    int x = 0;
    int y = 0;
    if (window_ && SDL_GetMouseFocus() == window_) {
        SDL_GetMouseState(&x, &y);
        return {x, y};
    }
    // Outside the window: the global position less the content's corner.
    SDL_GetGlobalMouseState(&x, &y);
    if (!window_) return {x, y};
    int left = 0;
    int top = 0;
    SDL_GetWindowPosition(window_, &left, &top);
    return {x - left, y - top};
}

bool TSdlPlatform::OpenURL(const std::string& url) {
    return OpenUrlWith(urlOpener_, url);
}

void TSdlPlatform::PumpEvents() {
    SDL_PumpEvents();
    if (g_quitSignal != 0) {
        g_quitSignal = 0;
        SDL_Event quit{};
        quit.type = SDL_QUIT;
        SDL_PushEvent(&quit);
    }
}

bool TSdlPlatform::PeekEvent(SDL_Event& event) {
    return SDL_PeepEvents(&event, 1, SDL_PEEKEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) == 1;
}

bool TSdlPlatform::PopEvent(SDL_Event& event) {
    return SDL_PeepEvents(&event, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) == 1;
}

void TSdlPlatform::ObserveEvent(const SDL_Event& event) {
    if (event.type != SDL_WINDOWEVENT || event.window.windowID != windowId_) return;
    switch (event.window.event) {
        // On X11 every loss of the window's content (uncovered, cleared,
        // mapped again, resized) brings an exposure; the others are for
        // window systems that say it otherwise.
        case SDL_WINDOWEVENT_EXPOSED:
        case SDL_WINDOWEVENT_SHOWN:
        case SDL_WINDOWEVENT_RESTORED:
        case SDL_WINDOWEVENT_MAXIMIZED:
        case SDL_WINDOWEVENT_RESIZED:
        case SDL_WINDOWEVENT_SIZE_CHANGED:
            pictureShown_ = false;
            break;
        default:
            break;
    }
}

uint32_t TSdlPlatform::CurrentKeyModifiers() {
    return SDL_GetModState();
}

uint32_t TSdlPlatform::CurrentMouseButtons() {
    // The buttons really held now, also those pressed while another window
    // had the focus.
    return SDL_GetGlobalMouseState(nullptr, nullptr);
}

TPlatformPoint TSdlPlatform::ContentSize() {
    if (!window_) return {0, 0};
    return {pictureWidth_, pictureHeight_};
}
