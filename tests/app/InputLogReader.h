// The program's input log (QM_INPUT_LOG, engine/InputLog.h) read as it grows,
// so that a driver waits for what the program says it did with an input
// rather than for time.
#pragma once

#include <chrono>
#include <fstream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

class TInputLogReader {
public:
    using TClock = std::chrono::steady_clock;

    // Reads path from its start; the file may not exist yet.
    void Open(const std::string& path) {
        if (in_.is_open()) in_.close();
        path_ = path;
        lines_.clear();
        partial_.clear();
        offset_ = 0;
        revealsRunning_ = 0;
    }

    // Takes in the complete lines written since the last look. The file
    // stays open from the first look that finds it: a driver looks every few
    // milliseconds while many run side by side.
    void Poll() {
        if (!in_.is_open()) {
            in_.open(path_, std::ios::binary);
            if (!in_.is_open()) return;
        }
        in_.clear();
        in_.seekg(0, std::ios::end);
        const std::streamoff size = in_.tellg();
        if (size <= offset_) return;
        in_.seekg(offset_);
        std::string chunk(size_t(size - offset_), '\0');
        in_.read(chunk.data(), std::streamsize(chunk.size()));
        chunk.resize(size_t(in_.gcount()));
        offset_ += std::streamoff(chunk.size());
        partial_ += chunk;
        for (size_t end; (end = partial_.find('\n')) != std::string::npos;) {
            lines_.push_back(partial_.substr(0, end));
            partial_.erase(0, end + 1);
            CountReveals(lines_.back());
        }
    }

    size_t Count() {
        Poll();
        return lines_.size();
    }
    const std::vector<std::string>& Lines() const { return lines_; }

    // The last count lines that say what the program did (not when it
    // drew), each on a line of its own, indented: for a failure's message.
    std::string Tail(size_t count) {
        Poll();
        std::vector<const std::string*> told;
        for (const std::string& line : lines_)
            if (line.rfind("presented ", 0) != 0 && line.rfind("taken ", 0) != 0) told.push_back(&line);
        std::string tail;
        for (size_t i = told.size() > count ? told.size() - count : 0; i < told.size(); ++i)
            tail += "\n  " + *told[i];
        return tail;
    }

    // Looks at the log every few milliseconds until check(lines) holds or
    // alive() stops holding (the program ended) or the timeout passes.
    template <class Check, class Alive>
    bool WaitFor(Check check, Alive alive, std::chrono::milliseconds timeout) {
        const TClock::time_point end = TClock::now() + timeout;
        for (;;) {
            Poll();
            if (check(lines_)) return true;
            if (TClock::now() >= end || !alive()) {
                Poll();
                return check(lines_);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(3));
        }
    }

    // The widget named by the first line from mark on that begins with what
    // ("mouse left-up ", "key up-after 65 "), "none" when nobody took it,
    // once it is logged; empty when it is not before alive() stops holding or
    // the timeout passes.
    template <class Alive>
    std::string Taker(size_t mark, const std::string& what, Alive alive,
                      std::chrono::milliseconds timeout) {
        std::string taker;
        WaitFor(
            [&](const std::vector<std::string>& lines) {
                for (size_t i = mark; i < lines.size(); ++i) {
                    const size_t at = lines[i].find(" widget=");
                    if (lines[i].rfind(what, 0) == 0 && at != std::string::npos) {
                        taker = lines[i].substr(at + 8);
                        return true;
                    }
                }
                return false;
            },
            alive, timeout);
        return taker;
    }
    // The widget that took the first left-button release from line mark on.
    template <class Alive>
    std::string ReleaseTaker(size_t mark, Alive alive, std::chrono::milliseconds timeout) {
        return Taker(mark, "mouse left-up ", alive, timeout);
    }

    // The kinds of the messages the program showed, in order ("notice
    // <kind>" lines).
    std::vector<std::string> Notices() {
        Poll();
        std::vector<std::string> notices;
        for (const std::string& line : lines_)
            if (line.rfind("notice ", 0) == 0) notices.push_back(line.substr(7));
        return notices;
    }

    // The stack as the last "screens" line gives it ("GS_Main GS_Map"); empty
    // before the first.
    std::string Stack() const {
        for (auto it = lines_.rbegin(); it != lines_.rend(); ++it)
            if (it->rfind("screens", 0) == 0) return it->size() > 8 ? it->substr(8) : std::string();
        return {};
    }
    // Whether the stack is stack, its top has said it takes clicks since the
    // stack last changed, and no shop reveal runs (the shop's exit does
    // nothing until it ends).
    bool Settled(const std::string& stack) const {
        if (Stack() != stack || revealsRunning_ > 0) return false;
        const std::string top = stack.substr(stack.rfind(' ') == std::string::npos ? 0 : stack.rfind(' ') + 1);
        for (auto it = lines_.rbegin(); it != lines_.rend(); ++it) {
            if (it->rfind("screens", 0) == 0) return false;
            if (it->rfind("top ", 0) == 0) return *it == "top " + top + " ready";
        }
        return false;
    }

private:
    void CountReveals(const std::string& line) {
        const auto ends = [&line](std::string_view tail) {
            return line.size() >= tail.size() && line.compare(line.size() - tail.size(), tail.size(), tail) == 0;
        };
        if (line.rfind("shop reveal ", 0) == 0) {
            if (ends(" started")) ++revealsRunning_;
            if (ends(" ended") && revealsRunning_ > 0) --revealsRunning_;
        } else if (line.rfind("screens", 0) == 0 && line.find(" GS_SceneShop") == std::string::npos) {
            // The shop has left the stack, and its reveals with it.
            revealsRunning_ = 0;
        }
    }

    std::ifstream in_;
    std::string path_;
    std::vector<std::string> lines_;
    std::string partial_;
    std::streamoff offset_ = 0;
    int revealsRunning_ = 0;
};

// The input log's words on the first press and the release after it from
// line mark on ("screen=S widget=W|screen=S widget=W"); empty until the
// release is there.
inline std::string ClickTakenSince(const std::vector<std::string>& lines, size_t mark) {
    std::string down;
    for (size_t i = mark; i < lines.size(); ++i) {
        const size_t at = lines[i].find(" screen=");
        if (at == std::string::npos) continue;
        if (down.empty() && lines[i].rfind("mouse left-down ", 0) == 0) down = lines[i].substr(at + 1);
        else if (!down.empty() && lines[i].rfind("mouse left-up ", 0) == 0)
            return down + "|" + lines[i].substr(at + 1);
    }
    return {};
}
