/*
 * Collects player messages in a queue and keeps sets of what has already been told, so that
 * repeated save failures and damaged files do not pile up. Clear resets both the queue and the
 * sets for a new run.
 */
#include "game/Notices.h"

#include <algorithm>
#include <utility>

namespace {

bool IsKind(const TNotice& notice, const char* kind) {
    return notice.kind == kind;
}

bool IsSaveFailure(const TNotice& notice) {
    return IsKind(notice, "save_failed") || IsKind(notice, "options_save_failed");
}

const char* SaveFailureKind(TSavedMatter matter) {
    return matter == TSavedMatter::kOptions ? "options_save_failed" : "save_failed";
}

}  // namespace

void TNoticeQueue::SaveFailed(TSavedMatter matter, const std::string& why) {
    const char* kind = SaveFailureKind(matter);
    const bool waits = std::any_of(waiting_.begin(), waiting_.end(),
                                   [kind](const TNotice& n) { return IsKind(n, kind); });
    // The kind is recorded as told even when an equal notice already waits. A second failure
    // before Saved is dropped, so two failed progress saves queue only one "save_failed".
    if (!toldSaveFailures_.insert(kind).second || waits) return;
    waiting_.push_back({kind, why, {}});
}

void TNoticeQueue::Saved(TSavedMatter matter) {
    toldSaveFailures_.erase(SaveFailureKind(matter));
}

void TNoticeQueue::DamagedPlayerFile(const std::string& heading, const std::string& keptAs) {
    waiting_.push_back({"data_damaged", heading + "\n" + keptAs, {}});
}

void TNoticeQueue::SavingOff(const std::string& kind, const std::string& why) {
    // Only the first call queues; later calls return at once, even with another kind.
    if (savingOffTold_) return;
    savingOffTold_ = true;
    // What failed is said by why nothing is kept.
    std::erase_if(waiting_, IsSaveFailure);
    waiting_.push_back({kind, why, {}});
}

void TNoticeQueue::DamagedDataFile(const std::string& file) {
    // A file already told this run is ignored; a new file joins the waiting "files_damaged" notice
    // if there is one, and otherwise starts one.
    if (!toldFiles_.insert(file).second) return;
    for (TNotice& notice : waiting_) {
        if (IsKind(notice, "files_damaged")) {
            notice.files.push_back(file);
            return;
        }
    }
    waiting_.push_back({"files_damaged", {}, {file}});
}

void TNoticeQueue::PutFirst(TNotice notice) {
    waiting_.push_front(std::move(notice));
}

TNotice TNoticeQueue::TakeNext() {
    // An empty queue yields a notice with an empty kind.
    if (waiting_.empty()) return {};
    TNotice next = std::move(waiting_.front());
    waiting_.pop_front();
    return next;
}

void TNoticeQueue::Clear() {
    waiting_.clear();
    toldFiles_.clear();
    toldSaveFailures_.clear();
    savingOffTold_ = false;
}
