#include "tests/support/TestWatch.h"

#include <gtest/gtest.h>

#include <execinfo.h>
#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>

// The sanitizers' own, where the program is built with one.
extern "C" {
void __sanitizer_set_death_callback(void (*callback)(void)) __attribute__((weak));
void __sanitizer_print_stack_trace() __attribute__((weak));
}

namespace {

// What the signal handlers read: the test's name in a buffer of its own,
// its length published after it, and when it began.
char g_name[1024];
std::atomic<size_t> g_nameLength{0};
std::atomic<bool> g_running{false};
std::atomic<time_t> g_testBegan{0};
// What the cut says, made when the deadline is set: nothing in a signal
// handler may allocate.
char g_cut[128];
// Said once, by whichever end comes first (a sanitizer's report, then the
// abort it ends with).
std::atomic<bool> g_told{false};

struct TFatalSignal {
    int number;
    const char* name;
    struct sigaction previous;
};
// The signals a program dies of, with what handled them before the watch.
TFatalSignal g_fatal[] = {{SIGSEGV, "SIGSEGV", {}}, {SIGBUS, "SIGBUS", {}},   {SIGFPE, "SIGFPE", {}},
                          {SIGILL, "SIGILL", {}},   {SIGABRT, "SIGABRT", {}}, {SIGTERM, "SIGTERM", {}},
                          {SIGINT, "SIGINT", {}},   {SIGHUP, "SIGHUP", {}}};

time_t Now() {
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return now.tv_sec;
}

// Only what a signal handler may call: write(2), whole.
void Write(const char* text, size_t length) {
    while (length > 0) {
        const ssize_t written = ::write(STDERR_FILENO, text, length);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return;
        text += written;
        length -= size_t(written);
    }
}

void Write(const char* text) {
    Write(text, std::strlen(text));
}

void WriteNumber(long number) {
    char digits[24];
    size_t at = sizeof digits;
    do {
        digits[--at] = char('0' + number % 10);
        number /= 10;
    } while (number > 0 && at > 0);
    Write(digits + at, sizeof digits - at);
}

// "*** <what> in the test Suite.Name, N s after it began", or where no
// test runs, the last one that did.
void Tell(const char* what) {
    if (g_told.exchange(true)) return;
    Write("\n*** ");
    Write(what);
    const size_t length = g_nameLength.load();
    if (length == 0) {
        Write(" before any test\n");
        return;
    }
    const bool running = g_running.load();
    Write(running ? " in the test " : " after the test ");
    Write(g_name, length);
    if (running) {
        Write(", ");
        WriteNumber(long(Now() - g_testBegan.load()));
        Write(" s after it began");
    }
    Write("\n");
}

void WriteStack() {
    if (__sanitizer_print_stack_trace) {
        __sanitizer_print_stack_trace();
        return;
    }
    void* frames[64];
    ::backtrace_symbols_fd(frames, ::backtrace(frames, int(std::size(frames))), STDERR_FILENO);
}

void DieOf(int number) {
    struct sigaction fallback {};
    fallback.sa_handler = SIG_DFL;
    sigemptyset(&fallback.sa_mask);
    ::sigaction(number, &fallback, nullptr);
    ::raise(number);
}

extern "C" void OnFatalSignal(int number, siginfo_t* info, void* context) {
    TFatalSignal* fatal = nullptr;
    for (TFatalSignal& each : g_fatal)
        if (each.number == number) fatal = &each;
    Tell(fatal ? fatal->name : "a fatal signal");
    // The handler there before (a sanitizer's, which reports the fault)
    // goes on; else the signal's own end.
    if (fatal && (fatal->previous.sa_flags & SA_SIGINFO) && fatal->previous.sa_sigaction) {
        fatal->previous.sa_sigaction(number, info, context);
        return;
    }
    if (fatal && !(fatal->previous.sa_flags & SA_SIGINFO) && fatal->previous.sa_handler != SIG_DFL &&
        fatal->previous.sa_handler != SIG_IGN) {
        fatal->previous.sa_handler(number);
        return;
    }
    // Blocked while this runs: it ends the program once the handler returns
    // (a fault is met again).
    DieOf(number);
}

extern "C" void OnSanitizerDeath() {
    Tell("a sanitizer's report");
}

extern "C" void OnDeadline(int) {
    Tell(g_cut);
    Write("*** where it stood:\n");
    WriteStack();
    DieOf(SIGABRT);
}

class TWatchListener : public ::testing::EmptyTestEventListener {
    void OnTestStart(const ::testing::TestInfo& test) override {
        g_running.store(false);
        g_nameLength.store(0);
        const std::string name = std::string(test.test_suite_name()) + "." + test.name();
        const size_t length = std::min(name.size(), sizeof g_name);
        std::memcpy(g_name, name.data(), length);
        g_testBegan.store(Now());
        g_nameLength.store(length);
        g_running.store(true);
    }
    void OnTestEnd(const ::testing::TestInfo&) override { g_running.store(false); }
};

// A timer whose signal goes to this thread, the one that runs the tests, so
// that the stack written is the test's.
void StartDeadline(long seconds) {
    struct sigaction action {};
    action.sa_handler = OnDeadline;
    sigemptyset(&action.sa_mask);
    ::sigaction(SIGALRM, &action, nullptr);
    sigevent event{};
    event.sigev_notify = SIGEV_THREAD_ID;
    event.sigev_signo = SIGALRM;
    event._sigev_un._tid = ::gettid();  // glibc names no field for it
    timer_t timer;
    if (::timer_create(CLOCK_MONOTONIC, &event, &timer) != 0) return;
    itimerspec when{};
    when.it_value.tv_sec = seconds;
    std::snprintf(g_cut, sizeof g_cut, "cut: the program still ran after %ld s (QM_TEST_DEADLINE)", seconds);
    ::timer_settime(timer, 0, &when, nullptr);
}

}  // namespace

void WatchTests() {
    ::testing::UnitTest::GetInstance()->listeners().Append(new TWatchListener);
    for (TFatalSignal& fatal : g_fatal) {
        struct sigaction now {};
        ::sigaction(fatal.number, nullptr, &now);
        // One ignored (a run under nohup) stays so.
        if (!(now.sa_flags & SA_SIGINFO) && now.sa_handler == SIG_IGN) continue;
        struct sigaction action {};
        action.sa_sigaction = OnFatalSignal;
        sigemptyset(&action.sa_mask);
        // On the sanitizer's own stack where it set one: a stack overflow
        // leaves none.
        action.sa_flags = SA_SIGINFO | SA_ONSTACK;
        ::sigaction(fatal.number, &action, &fatal.previous);
    }
    if (__sanitizer_set_death_callback) __sanitizer_set_death_callback(OnSanitizerDeath);
    if (const char* deadline = std::getenv("QM_TEST_DEADLINE")) {
        char* end = nullptr;
        const long seconds = std::strtol(deadline, &end, 10);
        if (end != deadline && *end == '\0' && seconds > 0) StartDeadline(seconds);
    }
}
