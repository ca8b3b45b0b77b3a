// An X server of a test's own: Xvfb at the game's screen size, which picks a
// free display number and writes it once it takes clients (-displayfd), so
// that tests with windows run side by side, each window taking only its own
// test's clicks. The display is named in DISPLAY for this process and the
// programs it starts; the server ends with the object.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <string>

class TOwnXServer {
public:
    TOwnXServer() {
        int ends[2];
        if (::pipe2(ends, O_CLOEXEC) != 0) {
            failure_ = "no pipe for the X server's display number";
            return;
        }
        const pid_t parent = ::getpid();
        pid_ = ::fork();
        if (pid_ == 0) {
            // Ends with its test, however the test ends (a crash, a cut).
            ::prctl(PR_SET_PDEATHSIG, SIGTERM);
            if (::getppid() != parent) ::_exit(127);
            // The writing end as descriptor 3, which -displayfd names; the
            // server's chatter goes nowhere.
            if (ends[1] == 3)
                ::fcntl(3, F_SETFD, 0);
            else
                ::dup2(ends[1], 3);
            const int null = ::open("/dev/null", O_WRONLY);
            if (null >= 0) {
                ::dup2(null, 1);
                ::dup2(null, 2);
            }
            // -noreset: the server would reset when its last client leaves,
            // refusing a program that connects meanwhile.
            ::execlp("Xvfb", "Xvfb", "-displayfd", "3", "-screen", "0", "1024x768x24", "-nolisten",
                     "tcp", "-noreset", static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ::close(ends[1]);
        if (pid_ < 0) {
            ::close(ends[0]);
            failure_ = "the X server could not be started";
            return;
        }
        // The number comes once the server is ready; a server that ends
        // closes the pipe first. The bound is for a machine that never
        // schedules it.
        std::string number;
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (number.find('\n') == std::string::npos && std::chrono::steady_clock::now() < end) {
            pollfd waiting{ends[0], POLLIN, 0};
            const int ready = ::poll(&waiting, 1, 100);
            if (ready < 0 && errno != EINTR) break;
            if (ready <= 0) continue;
            char chunk[32];
            const ssize_t n = ::read(ends[0], chunk, sizeof chunk);
            if (n <= 0) break;
            number.append(chunk, static_cast<size_t>(n));
        }
        ::close(ends[0]);
        if (number.empty() || number.find('\n') == std::string::npos) {
            failure_ = "Xvfb never said its display number (is Xvfb installed?)";
            Stop();
            return;
        }
        display_ = ":" + number.substr(0, number.find('\n'));
        ::setenv("DISPLAY", display_.c_str(), 1);
    }

    ~TOwnXServer() { Stop(); }
    TOwnXServer(const TOwnXServer&) = delete;
    TOwnXServer& operator=(const TOwnXServer&) = delete;

    bool Running() const { return !display_.empty(); }
    // ":N", empty when the server did not start.
    const std::string& Display() const { return display_; }
    // Why it did not start.
    const std::string& Failure() const { return failure_; }

private:
    void Stop() {
        if (pid_ <= 0) return;
        ::kill(pid_, SIGTERM);
        int status = 0;
        while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
        }
        pid_ = -1;
    }

    pid_t pid_ = -1;
    std::string display_;
    std::string failure_;
};
