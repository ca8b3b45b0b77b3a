/*
 * Sends input-log lines to a single sink held in globals, opened from the QM_INPUT_LOG variable or
 * set directly by a test. A cached flag lets every call return at once while no sink is set.
 * Before handing on an input the engine calls InputLogBeginEvent; the game then notes the screen
 * and the widget that took it, and InputLogEventWhere formats the two. Time lines measure from the
 * moment the sink was last set.
 */
#include "engine/InputLog.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <utility>

#include "platform/Platform.h"

namespace {

bool g_inputLogOn = false;
TInputLogSink g_sink;
std::string g_screen;
std::string g_taker;
std::chrono::steady_clock::time_point g_opened;

// The file sink: each line flushed at once, so a reader sees it as soon as
// the input is handled.
class TFileSink {
public:
    // own is false for standard error, so the destructor closes only a file this code opened.
    explicit TFileSink(FILE* file, bool own) : file_(file), own_(own) {}
    TFileSink(const TFileSink&) = delete;
    ~TFileSink() {
        if (own_ && file_) std::fclose(file_);
    }
    void Write(std::string_view line) {
        std::fwrite(line.data(), 1, line.size(), file_);
        std::fputc('\n', file_);
        std::fflush(file_);
    }

private:
    FILE* file_;
    bool own_;
};

}  // namespace

void OpenInputLogFromEnvironment() {
    const char* value = std::getenv("QM_INPUT_LOG");
    if (!value || !*value) return;
    const std::string target = value;
    FILE* file = target == "1" ? stderr : std::fopen(target.c_str(), "w");
    if (!file) {
        std::fprintf(stderr, "quillmarch: the input log %s cannot be written\n", target.c_str());
        return;
    }
    // Held through a shared pointer because std::function needs a copyable callable and TFileSink
    // cannot be copied; the file closes when the last copy of the sink is dropped, for example
    // when SetInputLogSink replaces it.
    auto sink = std::make_shared<TFileSink>(file, file != stderr);
    SetInputLogSink([sink](std::string_view line) { sink->Write(line); });
}

void SetInputLogSink(TInputLogSink sink) {
    g_sink = std::move(sink);
    g_inputLogOn = static_cast<bool>(g_sink);
    // Every call, including one that stops the log, restarts the clock that InputLogTimeLine
    // measures from.
    g_opened = std::chrono::steady_clock::now();
}

bool InputLogOn() {
    return g_inputLogOn;
}

void InputLogLine(std::string_view line) {
    if (g_inputLogOn) g_sink(line);
}

void InputLogTimeLine(std::string_view word) {
    if (!g_inputLogOn) return;
    const std::chrono::duration<double, std::milli> since =
        std::chrono::steady_clock::now() - g_opened;
    char text[32];
    // Example: 5120.43 ms after opening, the word "taken" gives "taken 5120.4".
    std::snprintf(text, sizeof text, " %.1f", since.count());
    g_sink(std::string(word) + text);
}

void InputLogBeginEvent() {
    g_screen.clear();
    g_taker.clear();
}

void InputLogNoteScreen(std::string_view name) {
    g_screen = name;
}

void InputLogNoteTaker(std::string_view widgetPath) {
    g_taker = widgetPath;
}

bool InputLogHasTaker() {
    return !g_taker.empty();
}

std::string InputLogEventWhere() {
    // An empty screen or widget is written as "none".
    return "screen=" + (g_screen.empty() ? std::string("none") : g_screen) +
           " widget=" + (g_taker.empty() ? std::string("none") : g_taker);
}

std::string_view InputLogMouseWord(int32_t code) {
    switch (code) {
        case kMouseMove: return "move";
        case kMouseLeftDown: return "left-down";
        case kMouseLeftUp: return "left-up";
        case kMouseLeftDouble: return "left-double";
        case kMouseMiddleDown: return "middle-down";
        case kMouseMiddleUp: return "middle-up";
        case kMouseMiddleDouble: return "middle-double";
        case kMouseRightDown: return "right-down";
        case kMouseRightUp: return "right-up";
        case kMouseRightDouble: return "right-double";
        case kMouseWheelUp: return "wheel-up";
        case kMouseWheelDown: return "wheel-down";
        // Any code not listed becomes "other" rather than being left out of the line.
        default: return "other";
    }
}

std::string_view InputLogKeyWord(int32_t kind) {
    switch (kind) {
        case kKeyDown: return "down";
        case kKeyUp: return "up";
        case kKeyUpAfter: return "up-after";
        default: return "other";
    }
}
