// Which files of a folder tree a program opens, as the system sees it
// (inotify's IN_OPEN on every folder of the tree), with no help from the
// program: the oracle of what a screen of the game reads. Writes into the
// tree are noted too, since a program must not change its data.
#pragma once

#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <map>
#include <set>
#include <string>

class TFileOpenWatch {
public:
    // Watches every folder below root as it is now.
    explicit TFileOpenWatch(const std::filesystem::path& root) {
        fd_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        if (fd_ < 0) {
            failure_ = "inotify is not available";
            return;
        }
        Add(root, "");
        std::error_code error;
        for (std::filesystem::recursive_directory_iterator it(root, error), end; !error && it != end;
             it.increment(error)) {
            if (it->is_directory()) Add(it->path(), it->path().lexically_relative(root).generic_string() + "/");
        }
        if (error && failure_.empty()) failure_ = "the folders of " + root.string() + " cannot be listed";
    }
    ~TFileOpenWatch() {
        if (fd_ >= 0) ::close(fd_);
    }
    TFileOpenWatch(const TFileOpenWatch&) = delete;
    TFileOpenWatch& operator=(const TFileOpenWatch&) = delete;

    // Empty while every folder is watched and no event was lost.
    const std::string& Failure() const { return failure_; }

    // The files (relative to the root, "/" between folders) opened since the
    // last call, and those written, made, removed or moved.
    struct TSeen {
        std::set<std::string> opened;
        std::set<std::string> changed;
    };
    TSeen Take() {
        Read();
        TSeen seen;
        std::swap(seen, seen_);
        return seen;
    }

private:
    void Add(const std::filesystem::path& folder, const std::string& relative) {
        const int wd = ::inotify_add_watch(fd_, folder.c_str(),
                                           IN_OPEN | IN_MODIFY | IN_CREATE | IN_DELETE | IN_MOVED_TO |
                                               IN_MOVED_FROM | IN_ONLYDIR);
        if (wd < 0) {
            failure_ = "the folder " + folder.string() + " cannot be watched (errno " + std::to_string(errno) +
                       "; fs.inotify.max_user_watches?)";
            return;
        }
        folders_[wd] = relative;
    }

    void Read() {
        if (fd_ < 0) return;
        alignas(inotify_event) char buffer[64 * 1024];
        for (;;) {
            const ssize_t n = ::read(fd_, buffer, sizeof buffer);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) return;
            for (ssize_t at = 0; at < n;) {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
                at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
                if (event->mask & IN_Q_OVERFLOW) failure_ = "inotify's queue overflowed: opens were lost";
                // A folder listed is no file read.
                if (event->len == 0 || ((event->mask & IN_OPEN) && (event->mask & IN_ISDIR))) continue;
                const auto folder = folders_.find(event->wd);
                if (folder == folders_.end()) continue;
                const std::string file = folder->second + event->name;
                if (event->mask & IN_OPEN)
                    seen_.opened.insert(file);
                else
                    seen_.changed.insert(file);
            }
        }
    }

    int fd_ = -1;
    std::map<int, std::string> folders_;
    TSeen seen_;
    std::string failure_;
};
