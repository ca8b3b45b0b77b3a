// The messages the game has for the player about their progress and its own
// data, waiting to be shown one at a time in the order they fell due.
//
// Kinds (each has the language keys "title_<kind>" and "<kind>"):
// - "save_failed": the player's progress was not saved, and why;
//   "options_save_failed": the same for their options. Each is told once
//   until a save of what it speaks of succeeds again: a failing disk fails
//   every save, and the player needs hearing it once.
// - "data_damaged": a damaged player file was set aside; one message for
//   each copy kept, so that each path can be shown whole.
// - "saving_off": nothing is kept this run (no player folder), and why;
//   "players_not_kept": the same, because the first player could not be
//   saved. Told once a run; it takes the place of a waiting "save_failed".
// - "files_damaged": files of the game's data that could not be read; each
//   file is told once a run, and the files that fall due while one such
//   message waits join it.
#pragma once

#include <deque>
#include <set>
#include <string>
#include <vector>

#include "game/PlayerDataFile.h"

struct TNotice {
    std::string kind;
    std::string reason;              // shown as it is (paths are not translated)
    std::vector<std::string> files;  // "files_damaged": the files, as shown
};

class TNoticeQueue {
public:
    // A save of matter failed, or succeeded.
    void SaveFailed(TSavedMatter matter, const std::string& why);
    void Saved(TSavedMatter matter);
    void DamagedPlayerFile(const std::string& heading, const std::string& keptAs);
    // Once a run: a second call adds nothing.
    void SavingOff(const std::string& kind, const std::string& why);
    // A file not told before this run.
    void DamagedDataFile(const std::string& file);
    // Puts a notice back at the front: the part of a message that did not
    // fit on screen, told next.
    void PutFirst(TNotice notice);

    bool Empty() const { return waiting_.empty(); }
    const std::deque<TNotice>& Waiting() const { return waiting_; }
    // The next message, taken off the queue.
    TNotice TakeNext();
    // Forgets everything waiting and told: a new run.
    void Clear();

private:
    std::deque<TNotice> waiting_;
    std::set<std::string> toldFiles_;
    // The kinds of failed saves told (or waiting) since their matter was
    // last saved.
    std::set<std::string> toldSaveFailures_;
    bool savingOffTold_ = false;
};
