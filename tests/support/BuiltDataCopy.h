// A copy of the data a build made, for a test to damage as a disk or a
// download may: whole, or with its data/ part in the pack data.sgd as
// sgdtool packs it (or as the build packed it), and the ways a pack is cut
// short.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

// Puts the data/ part of folder into the pack data.sgd, made by the sgdtool
// program given. Empty, or what went wrong.
inline std::string PackDataFolder(const std::string& sgdtool, const std::filesystem::path& folder) {
    const std::string command = "'" + sgdtool + "' pack '" + (folder / "data").string() + "' '" +
                                (folder / "data.sgd").string() + "'";
    if (std::system(command.c_str()) != 0) return "failed: " + command;
    std::filesystem::remove_all(folder / "data");
    return "";
}

// Copies the built folder into folder; packed, data/ becomes data.sgd as
// PackDataFolder makes it. Empty, or what went wrong.
inline std::string CopyBuiltData(const std::filesystem::path& built, const std::string& sgdtool,
                                 const std::filesystem::path& folder, bool packed) {
    namespace fs = std::filesystem;
    fs::copy(built, folder, fs::copy_options::recursive);
    if (!packed || fs::exists(folder / "data.sgd")) return "";
    return PackDataFolder(sgdtool, folder);
}

// A file damaged as a disk or a download damages it: overwritten by 4 KiB
// of random bytes (the same ones each time), or cut to its first half.
// Empty, or what went wrong.
inline std::string ScrambleFile(const std::filesystem::path& file) {
    if (!std::filesystem::exists(file)) return "no file " + file.string();
    std::mt19937 random(20261212);
    std::string bytes(4096, '\0');
    for (char& c : bytes) c = static_cast<char>(random() & 0xFF);
    std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
    return "";
}
inline std::string CutFileToHalf(const std::filesystem::path& file) {
    if (!std::filesystem::exists(file)) return "no file " + file.string();
    std::filesystem::resize_file(file, std::filesystem::file_size(file) / 2);
    return "";
}

// A pack cut short: the bytes kept of its size.
struct TPackCut {
    const char* name;
    uintmax_t (*kept)(uintmax_t size);
};

inline constexpr TPackCut kPackCuts[] = {
    {"cut_to_half", [](uintmax_t size) { return size / 2; }},
    {"without_its_last_100_bytes", [](uintmax_t size) { return size - 100; }},
};

inline void CutPack(const std::filesystem::path& pack, const TPackCut& cut) {
    std::filesystem::resize_file(pack, cut.kept(std::filesystem::file_size(pack)));
}
