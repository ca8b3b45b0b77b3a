// The game's data files as the tests see them: the two the program names
// itself, and the ways a file is damaged, as a disk, a download or a
// careless hand leaves it: cut in half, overwritten by garbage, emptied,
// missing, and a folder in its place. A damage writes the file anew, never
// through a link, so that a copy of the data linked to the build's damages
// only itself; RestoreDataFile puts the bytes back the same way.
#pragma once

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>

// The files the program itself names, relative to the data folder: the game
// definition and the base texts.
inline constexpr char kDefinitionFile[] = "data/ini/Quillmarch.ini";
inline constexpr char kBaseTextsFile[] = "lang/default.lng";

struct TDataDamage {
    const char* name;
    // The file's bytes as damaged; unused by the damages that take the file
    // away.
    std::string (*bytes)(const std::string& whole, const std::string& relative);
    bool missing = false;  // no file at all
    bool folder = false;   // a folder in the file's place
};

inline const TDataDamage kDataDamages[] = {
    {"cut_in_half", [](const std::string& whole, const std::string&) { return whole.substr(0, whole.size() / 2); }},
    // As many bytes, drawn from a generator seeded by the file's name, so
    // that a file is damaged alike in every run.
    {"garbage",
     [](const std::string& whole, const std::string& relative) {
         std::seed_seq seed(relative.begin(), relative.end());
         std::mt19937 random(seed);
         std::string garbage(whole.size(), '\0');
         for (char& c : garbage) c = static_cast<char>(random() & 0xFF);
         return garbage;
     }},
    {"emptied", [](const std::string&, const std::string&) { return std::string(); }},
    {"missing", nullptr, true, false},
    {"a_folder", nullptr, false, true},
};

inline const TDataDamage* FindDataDamage(const std::string& name) {
    for (const TDataDamage& damage : kDataDamages)
        if (name == damage.name) return &damage;
    return nullptr;
}

inline std::string ReadWholeFile(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

inline void WriteWholeFile(const std::filesystem::path& file, const std::string& bytes) {
    std::filesystem::remove_all(file);
    std::ofstream(file, std::ios::binary) << bytes;
}

// Damages the file of the data folder named relative (with "/"); its
// bytes before, for Restore.
inline std::string ApplyDataDamage(const TDataDamage& damage, const std::filesystem::path& folder,
                                   const std::string& relative) {
    const std::filesystem::path file = folder / relative;
    const std::string whole = ReadWholeFile(file);
    if (damage.missing) {
        std::filesystem::remove_all(file);
    } else if (damage.folder) {
        std::filesystem::remove_all(file);
        std::filesystem::create_directory(file);
    } else {
        WriteWholeFile(file, damage.bytes(whole, relative));
    }
    return whole;
}

inline void RestoreDataFile(const std::filesystem::path& folder, const std::string& relative,
                            const std::string& whole) {
    WriteWholeFile(folder / relative, whole);
}
