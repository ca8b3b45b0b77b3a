/*
 * Works out the engine's folders from the environment and the file system. The player's data
 * folder comes from XDG_DATA_HOME or HOME and is created one folder at a time with mode 0700; each
 * failure becomes a readable sentence in why. Every folder path handed out has its trailing
 * slashes trimmed and exactly one added back, with the root staying "/".
 */
#include "platform/Folders.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace {

bool IsFolder(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Makes one folder unless it is there; answers whether a folder is there
// now, and why not otherwise.
bool MakeFolder(const std::string& path, std::string& why) {
    if (IsFolder(path)) return true;
    if (mkdir(path.c_str(), 0700) == 0) return true;
    const int error = errno;
    // EEXIST with a folder now in place means it appeared after the check; only something other
    // than a folder in its place is reported.
    if (error == EEXIST && IsFolder(path)) return true;
    why = "The folder " + path + " cannot be made: " +
          (error == EEXIST ? std::string("a file is in its place") : std::strerror(error)) + ".";
    return false;
}

// Makes the folder and every missing folder above it.
bool MakeFolders(const std::string& path, std::string& why) {
    if (IsFolder(path)) return true;
    // The search starts at 1 so a leading slash makes no empty prefix: "/home/a/.local/share"
    // makes "/home", "/home/a" and "/home/a/.local", then the full path.
    for (size_t slash = path.find('/', 1); slash != std::string::npos;
         slash = path.find('/', slash + 1)) {
        if (!MakeFolder(path.substr(0, slash), why)) return false;
    }
    return MakeFolder(path, why);
}

bool IsPlainFolderName(const std::string& name) {
    return !name.empty() && name != "." && name != ".." &&
           name.find_first_of(std::string("/\0", 2)) == std::string::npos;
}

std::string WithoutTrailingSlashes(std::string path) {
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
}

// $XDG_DATA_HOME when absolute (a relative one is ignored, as the XDG rules
// say), else $HOME/.local/share; empty when neither is usable.
std::string DataHome() {
    const char* xdg = std::getenv("XDG_DATA_HOME");
    if (xdg && xdg[0] == '/') return WithoutTrailingSlashes(xdg);
    const char* home = std::getenv("HOME");
    if (home && home[0] == '/') return WithoutTrailingSlashes(home) + "/.local/share";
    return {};
}

std::string FolderPrefix(const std::string& folder) {
    // Keeps the root from becoming "//".
    return folder == "/" ? folder : folder + "/";
}

}  // namespace

std::string GetUserDataDir(const std::string& productName, std::string& why) {
    why.clear();
    const std::string home = DataHome();
    if (home.empty()) {
        why = "Neither XDG_DATA_HOME nor HOME names a folder for the player's files.";
        return {};
    }
    if (!MakeFolders(home, why)) return {};
    const std::string result = FolderPrefix(home);
    // A name that is empty, "." or "..", or that holds a slash, is not used as a folder.
    if (!IsPlainFolderName(productName)) return result;
    const std::string maker = result + kMakerName;
    const std::string product = maker + "/" + productName;
    if (!MakeFolder(maker, why) || !MakeFolder(product, why)) return {};
    return product + "/";
}

std::string GetExecutableDir() {
    std::error_code ec;
    // Relies on Linux's /proc/self/exe link; any error gives an empty result.
    const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec || exe.empty()) return {};
    return FolderPrefix(WithoutTrailingSlashes(exe.parent_path().string()));
}

std::string MakeFolderPath(const std::string& path) {
    if (path.empty()) return {};
    std::error_code ec;
    // lexically_normal folds "." and ".." without touching the disk: "a/../b/" in /x gives
    // "/x/b/".
    std::filesystem::path p = std::filesystem::absolute(path, ec);
    if (ec) return {};
    return FolderPrefix(WithoutTrailingSlashes(p.lexically_normal().string()));
}
