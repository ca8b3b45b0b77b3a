// A folder nobody may make, replace or remove files in while the object
// lives, the superuser included (who writes through permissions): its mode
// keeps others out and the immutable flag the superuser. Files already in it
// can still be written in place. The real program meets it as a read-only
// disk.
#pragma once

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

class TReadOnlyFolder {
public:
    explicit TReadOnlyFolder(std::filesystem::path folder) : folder_(std::move(folder)) {
        struct stat st;
        if (::stat(folder_.c_str(), &st) == 0) mode_ = st.st_mode & 07777;
        ::chmod(folder_.c_str(), 0555);
        if (::geteuid() == 0) SetImmutable(true);
    }
    ~TReadOnlyFolder() {
        if (::geteuid() == 0) SetImmutable(false);
        ::chmod(folder_.c_str(), mode_);
    }
    TReadOnlyFolder(const TReadOnlyFolder&) = delete;
    TReadOnlyFolder& operator=(const TReadOnlyFolder&) = delete;

    const std::filesystem::path& Path() const { return folder_; }
    // Whether a folder can be made in it after all.
    bool Writable() const {
        const std::filesystem::path probe = folder_ / "probe";
        if (::mkdir(probe.c_str(), 0700) != 0) return false;
        ::rmdir(probe.c_str());
        return true;
    }

private:
    void SetImmutable(bool on) const {
        const int fd = ::open(folder_.c_str(), O_RDONLY | O_DIRECTORY);
        if (fd < 0) return;
        int flags = 0;
        if (::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0) {
            flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
            ::ioctl(fd, FS_IOC_SETFLAGS, &flags);
        }
        ::close(fd);
    }

    std::filesystem::path folder_;
    mode_t mode_ = 0755;
};
