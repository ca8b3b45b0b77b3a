// The messages waiting for the player: each due message is told in turn,
// none is lost to another, a failing disk is told once for the progress and
// once for the options until a save of them succeeds again, and each damaged
// file of the data once a run.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "game/Notices.h"

namespace {

// The waiting messages as "kind: reason" or "kind: file, file".
std::vector<std::string> Waiting(const TNoticeQueue& queue) {
    std::vector<std::string> out;
    for (const TNotice& notice : queue.Waiting()) {
        std::string text = notice.kind + ":";
        if (!notice.reason.empty()) text += " " + notice.reason;
        for (size_t i = 0; i < notice.files.size(); ++i) text += (i ? ", " : " ") + notice.files[i];
        out.push_back(text);
    }
    return out;
}

TEST(NoticeQueue, DueMessagesWaitInTurnAndNoneIsLostToAnother) {
    const struct {
        const char* name;
        std::function<void(TNoticeQueue&)> events;
        std::vector<std::string> waiting;
    } cases[] = {
        {"two damaged player files: one message for each kept copy",
         [](TNoticeQueue& q) {
             q.DamagedPlayerFile("Kept:", "/home/a/users.dat.damaged-1");
             q.DamagedPlayerFile("Kept:", "/home/a/options.dat.damaged-1");
         },
         {"data_damaged: Kept:\n/home/a/users.dat.damaged-1",
          "data_damaged: Kept:\n/home/a/options.dat.damaged-1"}},
        {"a damaged file of the data while a failed save waits",
         [](TNoticeQueue& q) {
             q.SaveFailed(TSavedMatter::kProgress, "disk full");
             q.DamagedDataFile("data/images/map.jpg");
         },
         {"save_failed: disk full", "files_damaged: data/images/map.jpg"}},
        {"a damaged data file and another failed save while a failed save shows",
         [](TNoticeQueue& q) {
             q.SaveFailed(TSavedMatter::kProgress, "disk full");
             q.TakeNext();
             q.SaveFailed(TSavedMatter::kProgress, "disk full");
             q.DamagedDataFile("data/music/menu.ogg");
         },
         {"files_damaged: data/music/menu.ogg"}},
        {"failed saves: one message for the progress, one for the options",
         [](TNoticeQueue& q) {
             q.SaveFailed(TSavedMatter::kOptions, "options.dat: read-only");
             q.SaveFailed(TSavedMatter::kProgress, "users.dat: read-only");
             q.SaveFailed(TSavedMatter::kOptions, "users.dat: read-only");
             q.SaveFailed(TSavedMatter::kProgress, "records.dat: read-only");
         },
         {"options_save_failed: options.dat: read-only", "save_failed: users.dat: read-only"}},
        {"damaged files join the message that waits, each once",
         [](TNoticeQueue& q) {
             q.DamagedDataFile("data/a.png");
             q.SaveFailed(TSavedMatter::kProgress, "disk full");
             q.DamagedDataFile("data/b.png");
             q.DamagedDataFile("data/a.png");
         },
         {"files_damaged: data/a.png, data/b.png", "save_failed: disk full"}},
        {"saving off takes the place of failed saves, once",
         [](TNoticeQueue& q) {
             q.DamagedDataFile("data/a.png");
             q.SaveFailed(TSavedMatter::kProgress, "no folder");
             q.SaveFailed(TSavedMatter::kOptions, "no folder");
             q.SavingOff("saving_off", "no HOME");
             q.SavingOff("players_not_kept", "users.dat is a folder");
         },
         {"files_damaged: data/a.png", "saving_off: no HOME"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TNoticeQueue queue;
        c.events(queue);
        EXPECT_EQ(Waiting(queue), c.waiting);
    }
}

TEST(NoticeQueue, AFailedSaveIsToldAgainOnlyAfterASaveOfItsMatterSucceeds) {
    TNoticeQueue queue;
    queue.SaveFailed(TSavedMatter::kOptions, "read-only");
    EXPECT_EQ(queue.TakeNext().kind, "options_save_failed");
    // Shown and closed: saving keeps failing, and nothing more is told,
    // also after the progress was saved.
    queue.SaveFailed(TSavedMatter::kOptions, "read-only");
    queue.Saved(TSavedMatter::kProgress);
    queue.SaveFailed(TSavedMatter::kOptions, "read-only");
    EXPECT_TRUE(queue.Empty());
    // The options were saved: their next failure is told again.
    queue.Saved(TSavedMatter::kOptions);
    queue.SaveFailed(TSavedMatter::kOptions, "disk full");
    EXPECT_EQ(Waiting(queue), std::vector<std::string>{"options_save_failed: disk full"});
    // A save that succeeds while the message waits leaves one message.
    queue.Saved(TSavedMatter::kOptions);
    queue.SaveFailed(TSavedMatter::kOptions, "disk full again");
    EXPECT_EQ(Waiting(queue), std::vector<std::string>{"options_save_failed: disk full"});
    // A new run tells it again.
    queue.TakeNext();
    queue.Clear();
    queue.SaveFailed(TSavedMatter::kOptions, "read-only");
    EXPECT_EQ(Waiting(queue), std::vector<std::string>{"options_save_failed: read-only"});
}

TEST(NoticeQueue, MessagesAreTakenInOrderAndARestPutBackComesNext) {
    TNoticeQueue queue;
    queue.DamagedDataFile("data/a.png");
    queue.DamagedDataFile("data/b.png");
    queue.DamagedPlayerFile("Kept:", "users.dat.damaged-1");
    TNotice first = queue.TakeNext();
    ASSERT_EQ(first.kind, "files_damaged");
    ASSERT_EQ(first.files, (std::vector<std::string>{"data/a.png", "data/b.png"}));
    // Only the first fitted the screen: the other is told before the rest.
    queue.PutFirst({"files_damaged", {}, {"data/b.png"}});
    EXPECT_EQ(Waiting(queue), (std::vector<std::string>{"files_damaged: data/b.png",
                                                        "data_damaged: Kept:\nusers.dat.damaged-1"}));
    EXPECT_EQ(queue.TakeNext().files, std::vector<std::string>{"data/b.png"});
    EXPECT_EQ(queue.TakeNext().kind, "data_damaged");
    EXPECT_TRUE(queue.Empty());
    EXPECT_EQ(queue.TakeNext().kind, "");
    // A file told is not told again this run; a new run tells it again.
    queue.DamagedDataFile("data/a.png");
    EXPECT_TRUE(queue.Empty());
    queue.Clear();
    queue.DamagedDataFile("data/a.png");
    EXPECT_EQ(Waiting(queue), std::vector<std::string>{"files_damaged: data/a.png"});
}

}  // namespace
