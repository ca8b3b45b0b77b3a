// The folders the engine keeps its files in: the player data folder under
// the user's data folder, the folder of the running program, and folder
// paths as the engine writes them (absolute, ending in "/").
//
// Paths are bytes as the file system takes them (UTF-8 in practice); no
// length or character-set limit is put on them.
#pragma once

#include <string>

// The maker's folder between the user's data folder and the product's.
inline constexpr char kMakerName[] = "Tessalind";

// The player data folder, ending in "/", evaluated afresh on every call:
// <data home>/Tessalind/<productName>/, where the data home is
// $XDG_DATA_HOME when it is an absolute path, else $HOME/.local/share;
// each folder is created (mode 0700) when missing. A product name that is
// not a plain folder name stays in the data home itself.
// Empty when there is no such folder: no data home can be found, or a
// folder on the way cannot be made; `why` then says so in a sentence a
// player can read (the system's reason included), and is empty otherwise.
// There is no fallback: the player's files are never put anywhere else.
std::string GetUserDataDir(const std::string& productName, std::string& why);

// The folder holding the running program, ending in "/"; empty when unknown.
std::string GetExecutableDir();

// `path` made absolute against the current folder and ending in "/"; an
// empty path stays empty.
std::string MakeFolderPath(const std::string& path);
