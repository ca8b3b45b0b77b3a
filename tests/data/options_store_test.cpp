// The options screen on the game as built, opened from the main menu as a
// player opens it: looking at the options writes nothing to the player's
// options file (so a full disk has nothing to refuse), and a volume slider
// the player drags is saved at once and is the volume of the next start.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <set>
#include <string>

#include "tests/data/BuiltGameTest.h"
#include "widgets/WidgetUtils.h"

namespace {

namespace fs = std::filesystem;

// A file as the folder holds it: a save puts a new file in the old one's
// place, so a file that was saved has a new modification time and most often
// another inode (the system may give a freed one again), whatever it holds.
struct TFileState {
    ino_t inode = 0;
    int64_t modified = 0;  // nanoseconds
    std::string bytes;
    bool operator==(const TFileState&) const = default;
};
void PrintTo(const TFileState& s, std::ostream* out) {
    *out << "inode " << s.inode << ", modified " << s.modified << ", " << s.bytes.size()
         << " bytes";
}

TFileState StateOf(const std::string& path) {
    TFileState state;
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return state;
    state.inode = st.st_ino;
    state.modified = int64_t(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec;
    state.bytes = ReadFileBytes(path);
    return state;
}

class OptionsStore : public TBuiltGameTest {
protected:
    OptionsStore() : TBuiltGameTest("Ada") {}

    std::string OptionsFile() const { return game_->UserDir() + "options.dat"; }
    void OpenOptions() {
        game_->ClickAt("button_options");
        ASSERT_TRUE(RunUntil([&] { return OnTop("GS_Options"); })) << game_->StackNames();
        game_->Step(5, 20);
    }
    void CloseOptions() {
        game_->ClickAt("button_close");
        ASSERT_TRUE(RunUntil([&] { return game_->StackNames() == "GS_Main"; }))
            << game_->StackNames();
    }
    // The player folder's file names, in order (the folder lists them in
    // an order of its own).
    std::string FileNames() const {
        std::set<std::string> sorted;
        for (const auto& entry : fs::directory_iterator(game_->UserDir()))
            sorted.insert(entry.path().filename().string());
        std::string names;
        for (const std::string& name : sorted) names += name + " ";
        return names;
    }
};

TEST_F(OptionsStore, LookingAtTheOptionsWritesNothingAndAMovedSliderIsSavedAtOnce) {
    const TFileState before = StateOf(OptionsFile());
    ASSERT_NE(before.inode, 0u) << "the first start writes the options: " << FileNames();
    const std::string names = FileNames();

    // Opened and closed twice: the first show moves the sliders from where
    // they were made to the volumes, the second finds them there.
    for (int i = 0; i < 2; ++i) {
        ASSERT_NO_FATAL_FAILURE(OpenOptions());
        EXPECT_FALSE(OnTop(TGame::kSaveFailedScreenName));
        ASSERT_NO_FATAL_FAILURE(CloseOptions());
    }
    EXPECT_EQ(StateOf(OptionsFile()), before);
    EXPECT_EQ(FileNames(), names);

    // The sound slider dragged by its thumb past the track's left end: the
    // lowest volume its data allows.
    ASSERT_NO_FATAL_FAILURE(OpenOptions());
    const Ref<IWidget> bar = game_->Find("trackbar_soundvolume");
    ASSERT_TRUE(bar);
    const int lowest = std::stoi(TextOrEmpty(bar->GetProperty("min")));
    ASSERT_NE(TextOrEmpty(bar->GetProperty("position")), std::to_string(lowest));
    const TPoint thumb = game_->CenterOf("trackbar_soundvolume/image_slider");
    const TRect track = GetWidgetScreenBounds(bar);
    game_->MouseDown(thumb.x, thumb.y);
    game_->MouseMove(track.left - 40, thumb.y);
    game_->MouseUp(track.left - 40, thumb.y);
    game_->Step(1, 20);
    // Saved at once, while the screen is still open.
    const TFileState saved = StateOf(OptionsFile());
    EXPECT_NE(saved.bytes, before.bytes);
    ASSERT_NO_FATAL_FAILURE(CloseOptions());
    EXPECT_EQ(StateOf(OptionsFile()), saved);

    // The next start plays at that volume and shows it.
    ASSERT_NO_FATAL_FAILURE(StartAgain());
    EXPECT_EQ(game_->Engine().GetOption("SoundVolume"), std::to_string(lowest));
    const TFileState started = StateOf(OptionsFile());
    ASSERT_NO_FATAL_FAILURE(OpenOptions());
    EXPECT_EQ(TextOrEmpty(game_->Find("trackbar_soundvolume")->GetProperty("position")),
              std::to_string(lowest));
    ASSERT_NO_FATAL_FAILURE(CloseOptions());
    EXPECT_EQ(StateOf(OptionsFile()), started);
}

}  // namespace
