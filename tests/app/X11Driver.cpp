/*
 * Starts a program as a child process on the X display, finds its window, feeds it pointer and key
 * input through XTEST, and reads back its pixels and title. Start forks and execs the program. Its
 * standard output and error go straight to a log, or through pipes that a TRelay thread copies
 * into files. WaitForWindow then fixes window_, and Shot, Title and the input methods all act on
 * that window, so they are useful only after it returns true. Running reaps the child with waitpid
 * and ends the relay, so every later status query and the destructor see the stored exitStatus_.
 * The PNG helpers write shots out and read the build's art back for comparison.
 */
#include "tests/app/X11Driver.h"

#include <fcntl.h>
#include <png.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <thread>

// Xlib last: its macros ("None", "Bool", "Status") clash with other headers.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#include "platform/FileSizeSignal.h"

namespace {

// Installed as the Xlib error handler once the display opens; returning 0 lets the call carry on,
// where the default handler would end the whole test process on a BadWindow.
int IgnoreXErrors(Display*, XErrorEvent*) {
    return 0;  // a window that goes away while it is looked at is no failure
}

// The process id a window says it belongs to; -1 without one.
long WindowPid(Display* display, Window window) {
    // With only_if_exists True the atom is 0 when no client ever created it, so no window can
    // carry the property and the lookup is skipped.
    const Atom property = XInternAtom(display, "_NET_WM_PID", True);
    if (property == 0) return -1;
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    long pid = -1;
    // Asks for one 32-bit item; Xlib hands format-32 data back as an array of C longs, which is
    // why it is read as unsigned long.
    if (XGetWindowProperty(display, window, property, 0, 1, False, XA_CARDINAL, &type, &format,
                           &count, &after, &data) == Success &&
        data && count == 1 && format == 32) {
        pid = static_cast<long>(*reinterpret_cast<unsigned long*>(data));
    }
    if (data) XFree(data);
    return pid;
}

// The largest viewable window of the process below root.
void FindProcessWindow(Display* display, Window parent, long pid, Window& best, long& bestArea) {
    // A depth-first walk of the whole tree; best and bestArea are in-out, and callers start them
    // at 0, so any viewable window of the pid with a positive area wins. Of two such windows,
    // 1024x768 (786432) beats 1x1 (1); on equal areas the first one found stays.
    Window root = 0, up = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(display, parent, &root, &up, &children, &count)) return;
    for (unsigned int i = 0; i < count; ++i) {
        XWindowAttributes attributes;
        if (XGetWindowAttributes(display, children[i], &attributes) &&
            attributes.map_state == IsViewable && WindowPid(display, children[i]) == pid) {
            // Multiplied as long so that large sizes cannot overflow int.
            const long area = long{attributes.width} * attributes.height;
            if (area > bestArea) {
                best = children[i];
                bestArea = area;
            }
        }
        // Descends into every child, matched or not, so windows nested under a frame are found
        // too.
        FindProcessWindow(display, children[i], pid, best, bestArea);
    }
    if (children) XFree(children);
}

// Writes the whole buffer, resuming after interruptions; false on a failure.
bool WriteAll(int fd, const char* data, size_t size) {
    // A short write advances the pointer and writes the rest; a write of 0 counts as failure, so
    // the loop cannot spin forever.
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

}  // namespace

// Passes what the program writes into pipes on to files, on a thread of its
// own, until each pipe is closed at the program's end or, once the program
// has ended, nothing more comes (a process it started may hold a pipe).
struct TX11Driver::TRelay {
    struct TPipe {
        int from;  // the pipe's reading end
        int to;    // the file
    };
    std::vector<TPipe> pipes;
    // Written by the driver's thread and read by the relay thread, hence atomic.
    std::atomic<bool> programEnded{false};
    std::thread thread;

    // The flag goes up before the join so that Run can return at its next idle poll. The
    // descriptors are closed only after the thread stops, because closing them earlier would pull
    // them out from under its read.
    ~TRelay() {
        programEnded = true;
        if (thread.joinable()) thread.join();
        for (const TPipe& pipe : pipes) {
            if (pipe.from >= 0) ::close(pipe.from);
            if (pipe.to >= 0) ::close(pipe.to);
        }
    }

    // Each pass polls only the pipes still open. It returns when every pipe has reached end of
    // file, when poll fails, or when a 50 ms poll finds nothing after programEnded. Data still
    // buffered after the program ends is therefore drained first, and a grandchild that keeps a
    // write end open cannot hold it up forever.
    void Run() {
        char buffer[4096];
        for (;;) {
            std::vector<pollfd> waiting;
            for (const TPipe& pipe : pipes)
                if (pipe.from >= 0) waiting.push_back({pipe.from, POLLIN, 0});
            if (waiting.empty()) return;
            const int ready = ::poll(waiting.data(), waiting.size(), 50);
            if (ready < 0 && errno != EINTR) return;
            if (ready == 0 && programEnded) return;
            for (TPipe& pipe : pipes) {
                const auto it = std::find_if(waiting.begin(), waiting.end(),
                                             [&](const pollfd& p) { return p.fd == pipe.from; });
                // A hang-up sets revents as well, so the read below returns 0 and the pipe is
                // dropped.
                if (it == waiting.end() || it->revents == 0) continue;
                const ssize_t n = ::read(pipe.from, buffer, sizeof buffer);
                if (n > 0) {
                    WriteAll(pipe.to, buffer, static_cast<size_t>(n));
                } else if (n == 0 || errno != EINTR) {
                    ::close(pipe.from);
                    pipe.from = -1;
                }
            }
        }
    }
};

// libpng reports errors by longjmp back to the setjmp. The body is then skipped, ok stays false,
// and the cleanup below still runs. The output is 8-bit RGB written one row at a time from a
// single reused buffer.
bool WriteShotPng(const TShot& shot, const std::string& path) {
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    bool ok = false;
    if (png && info && !setjmp(png_jmpbuf(png))) {
        png_init_io(png, file);
        png_set_IHDR(png, info, shot.width, shot.height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                     PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
        png_write_info(png, info);
        std::vector<png_byte> row(static_cast<size_t>(shot.width) * 3);
        for (int y = 0; y < shot.height; ++y) {
            for (int x = 0; x < shot.width; ++x) {
                const uint32_t p = shot.At(x, y);
                // From a 0x00RRGGBB pixel such as 0x00336699 the shifts give the bytes 0x33, 0x66
                // and 0x99.
                row[x * 3] = static_cast<png_byte>(p >> 16);
                row[x * 3 + 1] = static_cast<png_byte>(p >> 8);
                row[x * 3 + 2] = static_cast<png_byte>(p);
            }
            png_write_row(png, row.data());
        }
        png_write_end(png, nullptr);
        ok = true;
    }
    png_destroy_write_struct(&png, &info);
    std::fclose(file);
    return ok;
}

// Uses libpng's simplified API, which needs the struct zeroed and its version set before the read
// starts. On any failure the picture comes back with width 0 and no pixels.
TPicture ReadPng(const std::string& path) {
    TPicture picture;
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) return picture;
    image.format = PNG_FORMAT_BGRA;  // little-endian words 0xAARRGGBB
    std::vector<uint32_t> pixels(static_cast<size_t>(image.width) * image.height);
    // Row stride 0 means tightly packed rows of width words, which matches the buffer sized
    // width*height.
    if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) {
        png_image_free(&image);
        return picture;
    }
    picture.width = static_cast<int>(image.width);
    picture.height = static_cast<int>(image.height);
    picture.pixels = std::move(pixels);
    return picture;
}

// display_ stays null when DISPLAY is unset or empty, so Connected reports false. The error
// handler is process-wide and is installed only once a connection exists.
TX11Driver::TX11Driver() {
    const char* name = std::getenv("DISPLAY");
    if (name && *name) display_ = XOpenDisplay(name);
    if (display_) XSetErrorHandler(IgnoreXErrors);
}

bool TX11Driver::DisplayNamed() {
    const char* name = std::getenv("DISPLAY");
    return name && *name;
}

// The child is killed and reaped before the relay ends, so its pipes reach end of file. The spare
// key's mapping is given back before the connection closes, because that mapping lives on in the
// server after the connection is gone.
TX11Driver::~TX11Driver() {
    if (pid_ > 0 && Running()) {
        ::kill(pid_, SIGKILL);
        int status = 0;
        ::waitpid(pid_, &status, 0);
    }
    EndRelay();
    if (display_) {
        FreeSpareKey();
        XCloseDisplay(display_);
    }
}

bool TX11Driver::HasXTest() const {
    int event = 0, error = 0, major = 0, minor = 0;
    return display_ && XTestQueryExtension(display_, &event, &error, &major, &minor);
}

// Passes no file-size limit and no piped outputs, so the output goes straight to logPath.
bool TX11Driver::Start(const std::string& program, const std::vector<std::string>& args,
                       const std::string& logPath, const std::vector<std::string>& environment) {
    return Start(program, args, logPath, TLaunch{environment, 0, {}});
}

// The i-th piped output is the child's descriptor 3+i, whether or not the log also goes through a
// pipe; i = 0 gives "/dev/fd/3".
std::string TX11Driver::PipedOutputName(size_t i) {
    return "/dev/fd/" + std::to_string(3 + i);
}

// The previous run's relay is drained first. argv points into the strings of all, which outlive
// the execv. Resetting window_ and exitStatus_ makes Running and Shot refer to the new child only.
bool TX11Driver::Start(const std::string& program, const std::vector<std::string>& args,
                       const std::string& logPath, const TLaunch& launch) {
    EndRelay();
    std::vector<std::string> all{program};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& arg : all) argv.push_back(arg.data());
    argv.push_back(nullptr);
    window_ = 0;
    exitStatus_ = -1;

    // The pipes: the program's output first when it goes through one, then
    // the piped outputs. The child's ends go to standard output and error,
    // and to 3, 4, ... in order.
    const bool pipeOutput = launch.fileSizeLimit > 0;
    std::vector<std::string> files;
    if (pipeOutput) files.push_back(logPath);
    files.insert(files.end(), launch.pipedOutputs.begin(), launch.pipedOutputs.end());
    // Owns the read ends and the open files from here on, so an early return closes them; no
    // thread exists yet, so nothing is joined.
    auto relay = std::make_unique<TRelay>();  // closes the reading ends on a failure
    std::vector<int> childEnds;
    const auto closeChildEnds = [&childEnds] {
        for (const int end : childEnds) ::close(end);
    };
    const auto fail = [&] {
        closeChildEnds();
        return false;
    };
    for (const std::string& file : files) {
        int ends[2];
        // O_CLOEXEC keeps the parent's descriptors out of the exec'd program. dup2 clears that
        // flag on its target, so the child's 1, 2, 3 and so on survive exec while the originals
        // close.
        if (::pipe2(ends, O_CLOEXEC) != 0) return fail();
        const int to = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        // Pushed before `to` is checked, so the read end is owned and closed even when the file
        // cannot be opened.
        relay->pipes.push_back({ends[0], to});
        childEnds.push_back(ends[1]);
        if (to < 0) return fail();
    }
    std::vector<int> moved(childEnds.size());  // made before the fork, for the child

    // Taken before the fork, so StartTime includes the fork and exec.
    started_ = TClock::now();
    const pid_t parent = ::getpid();
    pid_ = ::fork();
    if (pid_ < 0) return fail();
    if (pid_ == 0) {
        // Ends with its test, however the test ends (a crash, a cut).
        ::prctl(PR_SET_PDEATHSIG, SIGTERM);
        // If the parent died before prctl took effect, the child has been reparented, so it exits
        // instead of running with no test.
        if (::getppid() != parent) ::_exit(127);
        if (!pipeOutput) {
            const int log = ::open(logPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            if (log >= 0) {
                ::dup2(log, 1);
                ::dup2(log, 2);
            }
        }
        // Above the numbers they go to first, so that none is overwritten
        // before it is placed.
        for (size_t i = 0; i < childEnds.size(); ++i)
            moved[i] = ::fcntl(childEnds[i], F_DUPFD_CLOEXEC, 64);
        // For example, with a log pipe and one piped output, files holds the log and then the
        // input log: moved[0] becomes 1 and 2, and moved[1] becomes 3+1-1 = 3. Without a log pipe,
        // moved[0] becomes 3. Both match PipedOutputName(0).
        size_t next = 0;
        if (pipeOutput) {
            ::dup2(moved[0], 1);
            ::dup2(moved[0], 2);
            next = 1;
        }
        for (size_t i = next; i < moved.size(); ++i)
            ::dup2(moved[i], static_cast<int>(3 + i - next));
        for (const std::string& variable : launch.environment) {
            // The split is at the first '=', so "A=b=c" sets A to "b=c".
            const size_t equals = variable.find('=');
            if (equals != std::string::npos) {
                ::setenv(variable.substr(0, equals).c_str(), variable.substr(equals + 1).c_str(),
                         1);
            } else {
                ::unsetenv(variable.c_str());
            }
        }
        // The signals' actions as a shell gives them, whatever this process
        // does with them: an ignored one would stay ignored in the program.
        RestoreFileSizeSignal();
        if (launch.fileSizeLimit > 0) {
            // Soft and hard limits are equal, so the program cannot raise its own limit.
            const rlimit limit{launch.fileSizeLimit, launch.fileSizeLimit};
            // Exit 126 tells a failed limit apart from a failed exec, which exits 127.
            if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) ::_exit(126);
        }
        ::execv(program.c_str(), argv.data());
        ::_exit(127);
    }
    // Without the parent's copies, the pipes end with the program.
    closeChildEnds();
    // With nothing to relay, no thread is started and the empty relay is destroyed on return.
    if (!relay->pipes.empty()) {
        // Run gets a raw pointer; relay_ keeps the object alive until EndRelay joins the thread.
        relay->thread = std::thread(&TRelay::Run, relay.get());
        relay_ = std::move(relay);
    }
    return true;
}

// Searches the whole tree every 2 ms and stops early once the child has ended.
bool TX11Driver::WaitForWindow(std::chrono::milliseconds timeout) {
    const TClock::time_point end = TClock::now() + timeout;
    while (TClock::now() < end && Running()) {
        Window best = 0;
        long area = 0;
        FindProcessWindow(display_, DefaultRootWindow(display_), pid_, best, area);
        if (best) {
            window_ = best;
            return true;
        }
        Sleep(std::chrono::milliseconds(2));
    }
    return false;
}

// Once exitStatus_ is set, the child has already been reaped, so no second waitpid is made.
// Examples: exit(3) gives 3, SIGKILL (9) gives 137, and a waitpid error gives 128. EndRelay runs
// before false is returned, so whatever the program wrote through pipes is already in its files.
bool TX11Driver::Running() {
    if (pid_ <= 0 || exitStatus_ >= 0) return false;
    int status = 0;
    const pid_t done = ::waitpid(pid_, &status, WNOHANG);
    if (done == 0) return true;
    exitStatus_ = done != pid_          ? 128
                  : WIFEXITED(status)   ? WEXITSTATUS(status)
                  : WIFSIGNALED(status) ? 128 + WTERMSIG(status)
                                        : 128;
    EndRelay();
    return false;
}

// reset runs ~TRelay, which blocks until Run returns: at end of file on every pipe, or after one
// idle 50 ms poll.
void TX11Driver::EndRelay() {
    if (!relay_) return;
    relay_->programEnded = true;
    relay_.reset();
}

// Skipped once the child has been reaped, when its pid may belong to another process.
void TX11Driver::Signal(int signal) {
    if (Running()) ::kill(pid_, signal);
}

// Checks every 10 ms. On timeout the child is killed and reaped, and the status is set to 128
// rather than 137. It also returns true when no program was ever started.
bool TX11Driver::WaitForExit(std::chrono::milliseconds timeout) {
    const TClock::time_point end = TClock::now() + timeout;
    while (Running()) {
        if (TClock::now() >= end) {
            ::kill(pid_, SIGKILL);
            int status = 0;
            ::waitpid(pid_, &status, 0);
            exitStatus_ = 128;
            EndRelay();
            return false;
        }
        Sleep(std::chrono::milliseconds(10));
    }
    return true;
}

std::string TX11Driver::Title() {
    if (!display_ || !window_) return {};
    std::string title;
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    const Atom name = XInternAtom(display_, "_NET_WM_NAME", False);
    const Atom utf8 = XInternAtom(display_, "UTF8_STRING", False);
    // Asks for at most 4096 longs (16 KiB) of UTF-8; a longer title is cut off there. format 8
    // makes count a byte count.
    if (XGetWindowProperty(display_, window_, name, 0, 4096, False, utf8, &type, &format, &count,
                           &after, &data) == Success &&
        data && type == utf8 && format == 8) {
        title.assign(reinterpret_cast<const char*>(data), count);
    }
    if (data) XFree(data);
    if (!title.empty()) return title;
    char* plain = nullptr;
    // XFetchName reads WM_NAME, the older property, used when _NET_WM_NAME is absent or empty.
    if (XFetchName(display_, window_, &plain) && plain) title = plain;
    if (plain) XFree(plain);
    return title;
}

int TX11Driver::ScreenHeight() const {
    return display_ ? DisplayHeight(display_, DefaultScreen(display_)) : 0;
}

TShot TX11Driver::Shot() {
    TShot shot;
    if (!display_ || !window_) return shot;
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(display_, window_, &attributes)) return shot;
    XImage* image =
        XGetImage(display_, window_, 0, 0, attributes.width, attributes.height, AllPlanes, ZPixmap);
    if (!image) return shot;
    shot.width = attributes.width;
    shot.height = attributes.height;
    shot.pixels.resize(static_cast<size_t>(shot.width) * shot.height);
    // The fast path reads words directly when the server's layout already is 0x00RRGGBB in
    // little-endian words; any other layout goes through XGetPixel.
    const bool direct = image->bits_per_pixel == 32 && image->red_mask == 0xFF0000 &&
                        image->green_mask == 0xFF00 && image->blue_mask == 0xFF &&
                        image->byte_order == LSBFirst;
    for (int y = 0; y < shot.height; ++y) {
        // Rows start at multiples of bytes_per_line, which can exceed width*4 because of padding.
        const auto* row = reinterpret_cast<const uint32_t*>(
            image->data + static_cast<size_t>(y) * image->bytes_per_line);
        for (int x = 0; x < shot.width; ++x) {
            const uint32_t p = direct ? row[x] : static_cast<uint32_t>(XGetPixel(image, x, y));
            // Masking drops the top byte, so 0xFF336699 becomes 0x336699 and compares with the
            // art.
            shot.pixels[static_cast<size_t>(y) * shot.width + x] = p & 0xFFFFFF;
        }
    }
    XDestroyImage(image);
    return shot;
}

// XTest motion takes root coordinates. A window whose origin is at (100, 50) maps (10, 20) to
// (110, 70). If the translation fails, the point is used unchanged.
void TX11Driver::MoveTo(int x, int y) {
    int rootX = x, rootY = y;
    Window child = 0;
    XTranslateCoordinates(display_, window_, DefaultRootWindow(display_), x, y, &rootX, &rootY,
                          &child);
    XTestFakeMotionEvent(display_, DefaultScreen(display_), rootX, rootY, CurrentTime);
    Flush();
}

void TX11Driver::Press(int x, int y) {
    MoveTo(x, y);
    Sleep(std::chrono::milliseconds(30));
    XTestFakeButtonEvent(display_, 1, True, CurrentTime);
    Flush();
}

void TX11Driver::Release() {
    XTestFakeButtonEvent(display_, 1, False, CurrentTime);
    Flush();
}

void TX11Driver::Wheel(int x, int y, bool up) {
    MoveTo(x, y);
    Sleep(std::chrono::milliseconds(30));
    // Buttons 4 and 5 are the wheel in X; one press and release make one notch.
    const unsigned button = up ? 4 : 5;
    XTestFakeButtonEvent(display_, button, True, CurrentTime);
    Flush();
    XTestFakeButtonEvent(display_, button, False, CurrentTime);
    Flush();
}

void TX11Driver::Click(int x, int y) {
    Press(x, y);
    Sleep(std::chrono::milliseconds(40));
    Release();
}

void TX11Driver::Key(const std::string& keysymName) {
    const KeySym symbol = XStringToKeysym(keysymName.c_str());
    const KeyCode code = XKeysymToKeycode(display_, symbol);
    // A name that XStringToKeysym does not know, or a symbol no key carries, gives key code 0 and
    // is dropped without input.
    if (code == 0) return;
    XTestFakeKeyEvent(display_, code, True, CurrentTime);
    Flush();
    Sleep(std::chrono::milliseconds(25));
    XTestFakeKeyEvent(display_, code, False, CurrentTime);
    Flush();
    Sleep(std::chrono::milliseconds(25));
}

// Shift_L is held around the lowercase symbol for an uppercase letter, so 'A' sends Shift down,
// "a", Shift up. A blank is sent as the symbol named "space".
void TX11Driver::Type(const std::string& text) {
    const KeyCode shift = XKeysymToKeycode(display_, XK_Shift_L);
    for (char c : text) {
        const bool upper = c >= 'A' && c <= 'Z';
        if (upper) {
            XTestFakeKeyEvent(display_, shift, True, CurrentTime);
            Flush();
        }
        const std::string name =
            c == ' ' ? "space" : std::string(1, upper ? char(c - 'A' + 'a') : c);
        Key(name);
        if (upper) {
            XTestFakeKeyEvent(display_, shift, False, CurrentTime);
            Flush();
        }
    }
}

// Scans from the highest key code down for one whose symbols are all NoSymbol, and keeps it in
// spareKey_ so the search runs only once.
bool TX11Driver::TypeOnSpareKey(char32_t character) {
    if (spareKey_ == 0) {
        int min = 0, max = 0, perCode = 0;
        XDisplayKeycodes(display_, &min, &max);
        KeySym* map = XGetKeyboardMapping(display_, KeyCode(min), max - min + 1, &perCode);
        if (!map) return false;
        for (int code = max; code >= min && spareKey_ == 0; --code) {
            const KeySym* symbols = map + size_t(code - min) * size_t(perCode);
            if (std::all_of(symbols, symbols + perCode, [](KeySym s) { return s == NoSymbol; }))
                spareKey_ = static_cast<unsigned char>(code);
        }
        XFree(map);
        if (spareKey_ == 0) return false;
    }
    // Latin-1 characters are their own key symbols; the others are
    // 0x01000000 and the code point.
    const KeySym symbol = character < 0x100 ? KeySym(character) : KeySym(0x01000000 | character);
    KeySym symbols[2] = {symbol, symbol};
    // The same symbol is set both unshifted and shifted, so the Shift state does not change the
    // character.
    XChangeKeyboardMapping(display_, spareKey_, 2, symbols, 1);
    Flush();
    XTestFakeKeyEvent(display_, spareKey_, True, CurrentTime);
    Flush();
    XTestFakeKeyEvent(display_, spareKey_, False, CurrentTime);
    Flush();
    return true;
}

void TX11Driver::FreeSpareKey() {
    if (spareKey_ == 0) return;
    KeySym none[2] = {NoSymbol, NoSymbol};
    XChangeKeyboardMapping(display_, spareKey_, 2, none, 1);
    Flush();
    // Reset to 0 so that the next TypeOnSpareKey searches for a free key code again.
    spareKey_ = 0;
}

void TX11Driver::CloseWindow() {
    XEvent event;
    std::memset(&event, 0, sizeof event);
    event.xclient.type = ClientMessage;
    event.xclient.window = window_;
    event.xclient.message_type = XInternAtom(display_, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(display_, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    // The WM_DELETE_WINDOW protocol message, with CurrentTime in l[1]. With an empty event mask,
    // XSendEvent delivers it to the client that created the window.
    XSendEvent(display_, window_, False, NoEventMask, &event);
    Flush();
}

void TX11Driver::Sleep(std::chrono::milliseconds time) {
    std::this_thread::sleep_for(time);
}

void TX11Driver::Flush() {
    // XSync waits until the server has processed every request, so each faked event has taken
    // effect before the next step, and X errors are dealt with now.
    XSync(display_, False);
}
