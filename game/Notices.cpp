#include "game/Notices.h"

#include <algorithm>
#include <utility>

namespace {

bool IsKind(const TNotice& notice, const char* kind) {
    return notice.kind == kind;
}

}  // namespace

void TNoticeQueue::SaveFailed(const std::string& why, const std::string& onScreen) {
    if (onScreen == "save_failed") return;
    if (std::any_of(waiting_.begin(), waiting_.end(),
                    [](const TNotice& n) { return IsKind(n, "save_failed"); })) {
        return;
    }
    waiting_.push_back({"save_failed", why, {}});
}

void TNoticeQueue::DamagedPlayerFile(const std::string& heading, const std::string& keptAs) {
    waiting_.push_back({"data_damaged", heading + "\n" + keptAs, {}});
}

void TNoticeQueue::SavingOff(const std::string& kind, const std::string& why) {
    if (savingOffTold_) return;
    savingOffTold_ = true;
    // What failed is said by why nothing is kept.
    std::erase_if(waiting_, [](const TNotice& n) { return IsKind(n, "save_failed"); });
    waiting_.push_back({kind, why, {}});
}

void TNoticeQueue::DamagedDataFile(const std::string& file) {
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
    if (waiting_.empty()) return {};
    TNotice next = std::move(waiting_.front());
    waiting_.pop_front();
    return next;
}

void TNoticeQueue::Clear() {
    waiting_.clear();
    toldFiles_.clear();
    savingOffTold_ = false;
}
