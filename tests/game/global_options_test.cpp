// The global options store, the session counter and the game's
// configuration values.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "core/lang/MultiLanguages.h"
#include "game/GlobalOptions.h"
#include "tests/game/PlayerDataDescribe.h"
#include "tests/game/PlayerDataTestSupport.h"

namespace playerdata {
namespace {

class GlobalOptionsTest : public PlayerDataTest {
protected:
    // Decrypts the options file with the options key and turns it into a tree string such as
    // options(ShowHints("yes")), so tests compare the file's content rather than its raw bytes.
    std::string OptionsTree() {
        return TreeOf(PlainText(ReadFileBytes(UserFile("options.dat")), GetOptionsFileKey()));
    }
    // A new store, which reads the file afresh.
    static void Restart() {
        // The store keeps its document in memory, so only a store built anew by Done followed by
        // Init sees what is on disk.
        DoneGlobalOptions();
        InitGlobalOptions();
    }
};

// A missing file is not an error: the read succeeds, clears the out value to empty and creates
// nothing, while the first write creates the file and logs nothing.
TEST_F(GlobalOptionsTest, OnAFreshMachineAReadAnswersEmptyAndTheFirstWriteMakesTheFile) {
    std::string value = "unchanged";
    EXPECT_TRUE(ReadGlobalOption("ShowHints", value));
    EXPECT_EQ(value, "");
    EXPECT_FALSE(std::filesystem::exists(UserFile("options.dat")));

    ASSERT_TRUE(WriteGlobalOption("ShowHints", "yes"));
    EXPECT_EQ(OptionsTree(), "options(ShowHints(\"yes\"))");
    // The front line is only streamed when the check fails, that is when the log holds at least
    // one line.
    EXPECT_TRUE(log.Lines().empty()) << log.Lines().front();
}

// After the file is removed, the read still answers 55 from memory.
TEST_F(GlobalOptionsTest, AWriteIsReadBackWithoutReadingTheFileAgain) {
    ASSERT_TRUE(WriteGlobalOption("MusicVolume", "55"));
    // The store keeps its document: a file changed behind its back is not seen.
    std::filesystem::remove(UserFile("options.dat"));
    std::string value;
    ASSERT_TRUE(ReadGlobalOption("MusicVolume", value));
    EXPECT_EQ(value, "55");
    // The new store finds no file, so the same read gives the empty answer of a fresh machine.
    Restart();
    ASSERT_TRUE(ReadGlobalOption("MusicVolume", value));
    EXPECT_EQ(value, "");
}

TEST_F(GlobalOptionsTest, WithAnEmptyKeyTheFileIsPlainXml) {
    SetOptionsFileKey("");
    ASSERT_TRUE(WriteGlobalOption("FullScreenMode", "no"));
    const std::string bytes = ReadFileBytes(UserFile("options.dat"));
    EXPECT_NE(bytes.find("<options>"), std::string::npos) << bytes;
    EXPECT_EQ(TreeOf(bytes), "options(FullScreenMode(\"no\"))");
    // The restarted store reads the file back under the same key setting, so the stored value
    // survives.
    Restart();
    std::string value;
    ASSERT_TRUE(ReadGlobalOption("FullScreenMode", value));
    EXPECT_EQ(value, "no");
}

TEST_F(GlobalOptionsTest, ANameThatCannotBeAnElementIsRefused) {
    // Each name breaks an XML element name: it is empty, holds a space, starts with a digit or a
    // hyphen, or holds < or /.
    for (const char* name : {"", "two words", "1st", "a<b", "-x", "x/y"}) {
        EXPECT_FALSE(WriteGlobalOption(name, "v")) << name;
    }
    EXPECT_TRUE(log.Has({"PLAYER: ", "cannot name an option"}));
    // Letters, underscore, hyphen, digit and dot are accepted when the name begins with a letter.
    EXPECT_TRUE(WriteGlobalOption("Good_name-2.x", "v"));
    // What was written before stays readable.
    Restart();
    std::string value;
    ASSERT_TRUE(ReadGlobalOption("Good_name-2.x", value));
    EXPECT_EQ(value, "v");
}

TEST_F(GlobalOptionsTest, AFailedWriteAnswersFalseAndKeepsTheValueInMemory) {
    // A directory at the file's path makes the save fail, yet the value has already entered the
    // in-memory document.
    std::filesystem::create_directories(UserFile("options.dat"));
    EXPECT_FALSE(WriteGlobalOption("SoundVolume", "10"));
    std::string value;
    ASSERT_TRUE(ReadGlobalOption("SoundVolume", value));
    EXPECT_EQ(value, "10");
}

TEST_F(GlobalOptionsTest, SeveralOptionsAreWrittenTogetherAndWhatCannotBeStoredIsLeftOut) {
    struct TCase {
        const char* name;
        std::vector<std::pair<std::string, std::string>> options;
        bool result;
        const char* tree;  // the file's, read afresh
    };
    // The result is true only when every pair is stored, but the storable pairs are saved even
    // when another is refused; when none can be stored, no file is written at all.
    const TCase cases[] = {
        {"all stored, in their order",
         {{"MusicVolume", "30"}, {"FullScreenMode", "no"}, {"ShowHints", "yes"}},
         true,
         "options(MusicVolume(\"30\") FullScreenMode(\"no\") ShowHints(\"yes\"))"},
        {"a bad name and a zero byte refused, the others stored",
         {{"two words", "1"}, {"SoundVolume", "70"}, {"Zero", std::string("a\0b", 3)}},
         false,
         "options(SoundVolume(\"70\"))"},
        {"nothing to store: no file", {{"1st", "v"}}, false, ""},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Removing the file and restarting gives each case an empty store, so earlier cases leave
        // no values behind.
        std::filesystem::remove(UserFile("options.dat"));
        Restart();
        EXPECT_EQ(WriteGlobalOptions(c.options), c.result);
        // An empty tree string marks a case where no file may exist.
        ASSERT_EQ(std::filesystem::exists(UserFile("options.dat")), *c.tree != '\0');
        if (*c.tree) {
            EXPECT_EQ(OptionsTree(), c.tree);
        }
    }
    // The log gathers lines across all cases, so both refusals are checked once after the loop.
    EXPECT_TRUE(log.Has({"PLAYER: ", "cannot name an option"}));
    EXPECT_TRUE(log.Has({"PLAYER: ", "holds a zero byte"}));
}

TEST_F(GlobalOptionsTest, AFailedSaveOfSeveralAnswersFalseAndKeepsTheValuesInMemory) {
    std::filesystem::create_directories(UserFile("options.dat"));
    EXPECT_FALSE(WriteGlobalOptions({{"SoundVolume", "10"}, {"MusicVolume", "20"}}));
    std::string value;
    ASSERT_TRUE(ReadGlobalOption("SoundVolume", value));
    EXPECT_EQ(value, "10");
    ASSERT_TRUE(ReadGlobalOption("MusicVolume", value));
    EXPECT_EQ(value, "20");
}

// Once the unit is done, every call refuses and nothing reaches the disk.
TEST_F(GlobalOptionsTest, WithoutTheUnitBothFunctionsAnswerFalse) {
    DoneGlobalOptions();
    std::string value;
    EXPECT_FALSE(ReadGlobalOption("ShowHints", value));
    EXPECT_FALSE(WriteGlobalOption("ShowHints", "yes"));
    EXPECT_FALSE(WriteGlobalOptions({{"ShowHints", "yes"}}));
    EXPECT_FALSE(std::filesystem::exists(UserFile("options.dat")));
}

// With no stored counter, ReadSessionID answers 0; BeginSession keeps the stored value as this
// run's ID and stores one more, so this run gets 0 and stores 1, and the next run gets 1 and
// stores 2.
TEST_F(GlobalOptionsTest, SessionsAreNumberedFromZero) {
    EXPECT_EQ(ReadSessionID(), 0);
    EXPECT_EQ(GetSessionID(), 0);
    BeginSession();
    EXPECT_EQ(GetSessionID(), 0);
    EXPECT_EQ(OptionsTree(), "options(SessionID(\"1\"))");
    // The next run.
    Restart();
    BeginSession();
    EXPECT_EQ(GetSessionID(), 1);
    EXPECT_EQ(ReadSessionID(), 2);
}

TEST_F(GlobalOptionsTest, AStoredCounterThatIsNoNumberStartsAgain) {
    // Text that is no number, empty text and a value beyond int range all give ID 0 with 1 stored;
    // the largest int is kept as the ID, and the next value stored wraps to 0.
    for (const char* stored : {"abc", "", "99999999999", "2147483647"}) {
        ASSERT_TRUE(WriteGlobalOption("SessionID", stored));
        BeginSession();
        EXPECT_EQ(GetSessionID(), std::string(stored) == "2147483647" ? 2147483647 : 0) << stored;
        std::string next;
        ASSERT_TRUE(ReadGlobalOption("SessionID", next));
        EXPECT_EQ(next, std::string(stored) == "2147483647" ? "0" : "1") << stored;
    }
}

TEST(GameConfigTest, TheGamesConfiguration) {
    ApplyQuillmarchConfiguration();
    EXPECT_EQ(GetProductName(), "Quillmarchmac");
    EXPECT_EQ(GetGameDefinitionPath(), "data\\ini\\Quillmarch.ini");
    EXPECT_EQ(GetGameVersion(), "1.01");
    EXPECT_EQ(GetGlobalOptionsList(),
              ";FullScreenMode;MusicVolume;SoundVolume;ShowHints;WideScreenMode;");
    EXPECT_EQ(GetUsersFileName(), "users.dat");
    EXPECT_EQ(GetLevelRecordsDefinition(), "");
    EXPECT_EQ(GetNewUserText(), Translate("%CreateNewUser%"));
    // Only the start of the high-score definition is checked, since rfind from position 0 finds
    // just a prefix.
    EXPECT_EQ(GetHighScoresDefinition().rfind(
                  "\\record_table={name=japan\\max_records=3\\record_structure={param=Score\\param="
                  "Player}}\\record_table={name=rome\\max_records=3",
                  0),
              0u);
    // Five keys of lower-case letters and digits, all different.
    const std::vector<std::pair<std::string, size_t>> keys = {
        {GetOptionsFileKey(), 22}, {GetRecordsFileKey(), 16},    {GetDataFileKey(), 26},
        {GetUsersFileKey(), 16},   {GetHighScoresFileKey(), 15},
    };
    // Each key's length and alphabet are checked, and each key is compared with every earlier one,
    // so all five are pairwise different.
    for (size_t i = 0; i < keys.size(); ++i) {
        EXPECT_EQ(keys[i].first.size(), keys[i].second) << keys[i].first;
        EXPECT_EQ(keys[i].first.find_first_not_of("abcdefghijklmnopqrstuvwxyz0123456789"),
                  std::string::npos);
        for (size_t j = 0; j < i; ++j) EXPECT_NE(keys[i].first, keys[j].first);
    }
    // Resetting and restoring the defaults keeps this game's values out of later tests: the users
    // key comes back empty and the new-user text falls back to plain English.
    ResetGameShellConfiguration();
    SetGameDefinitionPath(kDefaultGameDefinitionPath);
    SetDataFileKey("");
    SetProductName(kDefaultProductName);
    SetGameVersion("");
    EXPECT_EQ(GetUsersFileKey(), "");
    EXPECT_EQ(GetNewUserText(), "Create new user");
}

}  // namespace
}  // namespace playerdata
