// Where the readers of the game's data report a file they could not read or
// decode: a damaged picture, sound, list, level or pack entry. The log has a
// line for each already; this tells whoever listens (the game, which tells
// the player once per file what it goes on without). With no listener the
// log line is all there is.
//
// The file is named as the data names it ("data\images\map.png", relative
// to the data folder, or a path); why is the reader's reason. Reports come
// from the thread that reads, which for the game's data is the main thread.
#pragma once

#include <functional>
#include <string>

using TDataDamageListener = std::function<void(const std::string& file, const std::string& why)>;

// Replaces the listener; an empty one stops the reports. Answers the
// previous listener.
TDataDamageListener SetDataDamageListener(TDataDamageListener listener);

// Tells the listener, when there is one, that file could not be read or
// decoded, and why.
void ReportDataDamage(const std::string& file, const std::string& why);
