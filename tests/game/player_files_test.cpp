// The four player files: their text form, element trees, the folders they
// are read from, and what happens to damaged files and failed saves.
#include <gtest/gtest.h>

#include <functional>

#include "game/GlobalOptions.h"
#include "game/PlayerDataFile.h"
#include "tests/game/PlayerDataDescribe.h"
#include "tests/game/PlayerDataTestSupport.h"
#include "tests/support/EnvGuard.h"
#include "tests/support/TempDir.h"

namespace playerdata {
namespace {

// One player file: how to fill it and save it, and how to read it into fresh
// objects and describe what they hold.
struct FileCase {
    // Name of the file in the player data folder.
    const char* fileName;
    // Element the deciphered document must start with; records.dat shares "highscores" with
    // highscores.dat.
    const char* rootName;
    std::function<std::string()> key;
    // Fills the sample data, saves it, and answers whether the save succeeded.
    std::function<bool(const Ref<IEngine>&)> saveSample;
    // Reads the saved file into objects made fresh for each call, so nothing carries over from the
    // sample in memory.
    std::function<std::string(const Ref<IEngine>&)> loadAndDescribe;
    // The description the sample gives straight from memory: the value every load is compared
    // with.
    std::function<std::string()> describeSample;
};

// Gives "name=value;" for the three options in order, for example
// "FullScreenMode=no;MusicVolume=80;PlayerName=…;". If any read fails it returns the marker at
// once, so a half-read store never matches an expected text.
std::string DescribeOptions() {
    std::string out;
    for (const char* name : {"FullScreenMode", "MusicVolume", "PlayerName"}) {
        std::string value;
        if (!ReadGlobalOption(name, value)) return "<store unreadable>";
        out += std::string(name) + "=" + value + ";";
    }
    return out;
}

// The && chain stops at the first write that fails and answers false, so a later option is not
// written after an earlier one failed.
bool SaveSampleOptions() {
    return WriteGlobalOption("FullScreenMode", "no") && WriteGlobalOption("MusicVolume", "80") &&
           WriteGlobalOption("PlayerName", kAwkwardName);
}

std::vector<FileCase> FileCases() {
    return {
        {"highscores.dat", "highscores", GetHighScoresFileKey,
         [](const Ref<IEngine>& e) { return SampleHighScores()->Save(e); },
         [](const Ref<IEngine>& e) {
             Ref<THighScores> scores = NewHighScores();
             // false asks for the player's own data, not the shipped defaults; the defaults are
             // read by passing true.
             scores->Load(e, false);
             return Describe(scores);
         },
         [] { return Describe(SampleHighScores()); }},
        {"records.dat", "highscores", GetRecordsFileKey,
         [](const Ref<IEngine>& e) { return SampleLevelRecords()->Save(e); },
         [](const Ref<IEngine>& e) {
             Ref<TLevelRecords> records = NewLevelRecords();
             records->Load(e);
             return Describe(records);
         },
         [] { return Describe(SampleLevelRecords()); }},
        {"users.dat", "userprofiles", GetUsersFileKey,
         [](const Ref<IEngine>& e) { return SampleProfiles()->Save(e); },
         [](const Ref<IEngine>& e) {
             Ref<TUserProfileCollection> profiles = NewProfiles();
             profiles->Load(e);
             return Describe(profiles);
         },
         [] { return Describe(SampleProfiles()); }},
        {"options.dat", "options", GetOptionsFileKey,
         [](const Ref<IEngine>&) { return SaveSampleOptions(); },
         [](const Ref<IEngine>&) {
             // A new store reads the file afresh.
             DoneGlobalOptions();
             // The store is closed before it is opened again, so the values come from options.dat
             // rather than the memory of the closed store.
             InitGlobalOptions();
             return DescribeOptions();
         },
         [] {
             // Matches the three writes of SaveSampleOptions, in the order DescribeOptions reads
             // them.
             return std::string("FullScreenMode=no;MusicVolume=80;PlayerName=") + kAwkwardName +
                    ";";
         }},
    };
}

class PlayerFilesTest : public PlayerDataTest {
protected:
    void SetUp() override {
        PlayerDataTest::SetUp();
        // Every test here starts from the two-table definition (main and bonus); a test that wants
        // another must set it again.
        SetLevelRecordsDefinition(kTwoLevelTables);
    }
};

// For each file: the save is checked as one line of uppercase hex plus a feed, it is deciphered
// and its root checked, and it is loaded back equal to the sample. It is then rewritten without
// the feed and loaded again, and it must not be set aside as damaged.
TEST_F(PlayerFilesTest, EachFileIsOneHexLineThatLoadsBackEqualWithOrWithoutItsLineFeed) {
    for (const FileCase& c : FileCases()) {
        SCOPED_TRACE(c.fileName);
        ASSERT_TRUE(c.saveSample(Engine()));
        const std::string bytes = ReadFileBytes(UserFile(c.fileName));
        ASSERT_FALSE(bytes.empty());
        ASSERT_EQ(bytes.back(), '\n');
        const std::string line = bytes.substr(0, bytes.size() - 1);
        EXPECT_TRUE(IsUpperHex(line)) << line.substr(0, 80);
        // Each byte is two hex digits, so an odd length could not decipher.
        EXPECT_EQ(line.size() % 2, 0u);
        // The line deciphers under the file's key to a document of its root.
        EXPECT_EQ(TreeOf(PlainText(line, c.key())).rfind(c.rootName, 0), 0u)
            << TreeOf(PlainText(line, c.key()));

        const std::string expected = c.describeSample();
        EXPECT_EQ(c.loadAndDescribe(Engine()), expected);

        // Without its final line feed the file reads the same.
        TTempDir scratch;
        // Written in a scratch folder and copied over, with overwrite_existing because the save
        // has just made the file.
        scratch.Write("x", line);
        std::filesystem::copy_file(scratch.File("x"), UserFile(c.fileName),
                                   std::filesystem::copy_options::overwrite_existing);
        EXPECT_EQ(c.loadAndDescribe(Engine()), expected);
        EXPECT_TRUE(UserFilesStartingWith(std::string(c.fileName) + ".damaged").empty());
    }
}

// Ann's 500 is added before Bob's 700, yet the file lists Bob first. Each param list is written
// Score then Player, whatever order it was given in.
TEST_F(PlayerFilesTest, HighScoresTree) {
    Ref<THighScores> scores = NewHighScores();
    Ref<IRecord> ann = scores->AddScore(Params({{"Score", "500"}, {"Player", "Ann"}}), "japan");
    Ref<IRecord> bob = scores->AddScore(Params({{"Player", "Bob"}, {"Score", "700"}}), "japan");
    Ref<IRecord> cy = scores->AddScore(Params({{"Score", "9"}, {"Player", "Cy"}}), "online_china");
    ASSERT_TRUE(ann && bob && cy);
    ASSERT_TRUE(scores->Save(Engine()));

    std::string expected = "highscores(recordtables(";
    Ref<IRecordTableCollection> tables = scores->GetTables();
    // Walks every table the collection holds, not just the two filled here; a table without
    // records is written as a bare "records".
    for (int32_t t = 0; t < tables->GetCount(); ++t) {
        const std::string name = tables->GetItem(Variant(t))->GetName();
        // Tables are separated by one space, and the first has none before it.
        expected += (t ? " " : "") + std::string("recordtable[name=") + name + "](records";
        if (name == "japan") {
            expected += "(record[name=" + bob->GetName() +
                        "](params(param[name=Score](\"700\") param[name=Player](\"Bob\"))) "
                        "record[name=" +
                        ann->GetName() +
                        "](params(param[name=Score](\"500\") param[name=Player](\"Ann\"))))";
        } else if (name == "online_china") {
            expected += "(record[name=" + cy->GetName() +
                        "](params(param[name=Score](\"9\") param[name=Player](\"Cy\"))))";
        }
        expected += ")";
    }
    expected += "))";
    EXPECT_EQ(TreeOf(PlainText(ReadFileBytes(UserFile("highscores.dat")), GetHighScoresFileKey())),
              expected);
}

// The sample writes level 12 before level 3 in main and one level in bonus; level params are
// attributes, not text.
TEST_F(PlayerFilesTest, LevelRecordsTree) {
    ASSERT_TRUE(SampleLevelRecords()->Save(Engine()));
    EXPECT_EQ(TreeOf(PlainText(ReadFileBytes(UserFile("records.dat")), GetRecordsFileKey())),
              std::string("highscores(levelrecordtables(") +
                  "levelrecordtable[name=main](levelrecords("
                  "levelrecord[name=12](params(param[name=time,value=93] param[name=note,value=" +
                  kAwkwardName +
                  "])) "
                  "levelrecord[name=3](params(param[name=time,value=7])))) "
                  "levelrecordtable[name=bonus](levelrecords("
                  "levelrecord[name=1](params(param[name=stars,value=2]))))))");
}

// An empty definition gives a collection with no tables, so the element has no children at all.
TEST_F(PlayerFilesTest, LevelRecordsOfTheGameHaveNoTables) {
    SetLevelRecordsDefinition("");
    ASSERT_TRUE(NewLevelRecords()->Save(Engine()));
    EXPECT_EQ(TreeOf(PlainText(ReadFileBytes(UserFile("records.dat")), GetRecordsFileKey())),
              "highscores(levelrecordtables)");
}

TEST_F(PlayerFilesTest, UserProfilesTree) {
    ASSERT_TRUE(SampleProfiles()->Save(Engine()));
    // The free text of the datastorage element, with its "&" and "<", comes back as text in the
    // tree.
    EXPECT_EQ(TreeOf(PlainText(ReadFileBytes(UserFile("users.dat")), GetUsersFileKey())),
              std::string("userprofiles[current_user_profile_name=") + kAwkwardName +
                  "](userprofile[name=Ann](params(param[name=location_state_japan,value="
                  "completed] param[name=UseAutoComplete,value=yes]) "
                  "datastorage(\"<free text & more>\")) "
                  "userprofile[name=" +
                  kAwkwardName + "](params(param[name=note,value=" + kAwkwardName + "])))");
}

// ShowHints is written twice but kept once, in its first place and with its last value "no".
TEST_F(PlayerFilesTest, OptionsTreeHasOneElementPerOption) {
    ASSERT_TRUE(WriteGlobalOption("ShowHints", "yes"));
    ASSERT_TRUE(WriteGlobalOption("MusicVolume", "80"));
    ASSERT_TRUE(WriteGlobalOption("ShowHints", "no"));
    EXPECT_EQ(TreeOf(PlainText(ReadFileBytes(UserFile("options.dat")), GetOptionsFileKey())),
              "options(ShowHints(\"no\") MusicVolume(\"80\"))");
}

// ---------------------------------------------------------------------------
// Folders

TEST_F(PlayerFilesTest, HighScoresComeFromTheShippedCopyUntilThePlayerHasOne) {
    // Only the shipped folder holds a copy, and its one row carries the name "Record7".
    WritePlayerFile(AppFile("highscores.dat"),
                    "<highscores><recordtables><recordtable name=\"rome\"><records>"
                    "<record name=\"Record7\"><params><param name=\"Score\">900</param>"
                    "<param name=\"Player\">Shipped</param></params></record>"
                    "</records></recordtable></recordtables></highscores>",
                    GetHighScoresFileKey());

    Ref<THighScores> first = NewHighScores();
    EXPECT_EQ(first->Load(Engine(), false), TPlayerFileLoad::kLoaded);
    EXPECT_EQ(Describe(first), "rome: {Score=900,Player=Shipped} | ");
    // The row read is named afresh: names are never taken from files.
    EXPECT_NE(
        first->GetTables()->GetItem(Variant("rome"))->GetRecords()->GetItem(Variant(0))->GetName(),
        "Record7");
    // Reading the shipped copy creates no copy in the player's folder.
    EXPECT_FALSE(std::filesystem::exists(UserFile("highscores.dat")));

    // The first save creates the player's copy; from then on it is the one read.
    first->AddScore(Params({{"Score", "950"}, {"Player", "Me"}}), "rome");
    ASSERT_TRUE(first->Save(Engine()));
    ASSERT_TRUE(std::filesystem::exists(UserFile("highscores.dat")));
    Ref<THighScores> second = NewHighScores();
    EXPECT_EQ(second->Load(Engine(), false), TPlayerFileLoad::kLoaded);
    // The new 950 comes before the shipped 900, and both now come from the player's file.
    EXPECT_EQ(Describe(second), "rome: {Score=950,Player=Me} {Score=900,Player=Shipped} | ");

    // Asking for the defaults reads the shipped copy whatever the player has.
    Ref<THighScores> defaults = NewHighScores();
    // true reads the shipped copy even though the player's file now exists.
    EXPECT_EQ(defaults->Load(Engine(), true), TPlayerFileLoad::kLoaded);
    EXPECT_EQ(Describe(defaults), "rome: {Score=900,Player=Shipped} | ");
}

TEST_F(PlayerFilesTest, LevelRecordsComeFromThePlayersCopyElseTheShippedOne) {
    // Absent from both folders: nothing is read and nothing is said.
    Ref<TLevelRecords> none = NewLevelRecords();
    // kMissing with an empty log is how an absent file differs from a damaged one, which is
    // logged.
    EXPECT_EQ(none->Load(Engine()), TPlayerFileLoad::kMissing);
    EXPECT_TRUE(log.Lines().empty());

    // The shipped file holds main with level 4, plus a table "unknown" that the definition lacks.
    WritePlayerFile(AppFile("records.dat"),
                    "<highscores><levelrecordtables><levelrecordtable name=\"main\"><levelrecords>"
                    "<levelrecord name=\"4\"><params><param name=\"time\" value=\"60\"/></params>"
                    "</levelrecord></levelrecords></levelrecordtable>"
                    "<levelrecordtable name=\"unknown\"><levelrecords><levelrecord name=\"1\"/>"
                    "</levelrecords></levelrecordtable></levelrecordtables></highscores>",
                    GetRecordsFileKey());
    Ref<TLevelRecords> shipped = NewLevelRecords();
    EXPECT_EQ(shipped->Load(Engine()), TPlayerFileLoad::kLoaded);
    // The tables follow the definition: "unknown" is dropped, and bonus appears, empty, although
    // the file has none.
    EXPECT_EQ(Describe(shipped), "main: 4{time=60} | bonus: | ");

    // Level 4 of main gets time 50 in place of 60; the saved player copy then shows 50.
    shipped->GetRecord(Params({{"time", "50"}}), "main", 4);
    ASSERT_TRUE(shipped->Save(Engine()));
    Ref<TLevelRecords> own = NewLevelRecords();
    EXPECT_EQ(own->Load(Engine()), TPlayerFileLoad::kLoaded);
    EXPECT_EQ(Describe(own), "main: 4{time=50} | bonus: | ");
}

TEST_F(PlayerFilesTest, ProfilesAreReadFromThePlayerDataFolderOnly) {
    WritePlayerFile(AppFile("users.dat"),
                    "<userprofiles><userprofile name=\"Shipped\"/></userprofiles>",
                    GetUsersFileKey());
    Ref<TUserProfileCollection> profiles = NewProfiles();
    // A users.dat in the shipped folder is ignored: nothing is loaded and no profile is made.
    EXPECT_EQ(profiles->Load(Engine()), TPlayerFileLoad::kMissing);
    EXPECT_EQ(profiles->GetCount(), 0);
}

TEST_F(PlayerFilesTest, ThePlayerDataFolderIsNamedByTheProductName) {
    // Two folder levels under XDG_DATA_HOME, with a trailing slash.
    EXPECT_EQ(UserDir(), (xdg.Path() / "Tessalind" / "Quillmarchmac").string() + "/");
}

// ---------------------------------------------------------------------------
// Damaged files

struct Damage {
    // The label put into the trace of each failing check.
    const char* what;
    // The bytes of a damaged file, given a good file's bytes and its key.
    std::function<std::string(const std::string& good, const std::string& key)> make;
};

// Five ways a file can be damaged. Half of the good line, which may leave an odd hex length. A
// valid line under a different key. The right key holding another root. No bytes at all. Non-hex
// bytes.
std::vector<Damage> Damages() {
    return {
        {"truncated", [](const std::string& good,
                         const std::string&) { return good.substr(0, good.size() / 2) + "\n"; }},
        {"enciphered under another key",
         [](const std::string& good, const std::string& key) {
             // Deciphering with the file's own key and enciphering again with another keeps the
             // hex form but spoils the text.
             const std::string plain = TCipher_Xtea(key).CodeString(good, paDecode, kFormatHex);
             return TCipher_Xtea("another0key1of16").CodeString(plain, paEncode, kFormatHex) + "\n";
         }},
        {"another file's root element",
         [](const std::string&, const std::string& key) {
             return TCipher_Xtea(key).CodeString("<somethingelse/>", paEncode, kFormatHex) + "\n";
         }},
        {"empty", [](const std::string&, const std::string&) { return std::string(); }},
        {"not text at all",
         [](const std::string&, const std::string&) { return std::string("\x01\x02\xff\n", 4); }},
    };
}

// The paths the damage listener was told, "<path> -> <kept as>", while it
// lives.
class TDamageHeard {
public:
    TDamageHeard() {
        // The listener captures this, so the object must not be copied or moved while it is
        // registered.
        SetPlayerFileDamageListener([this](const std::string& path, const std::string& keptAs) {
            heard.push_back(path + " -> " + keptAs);
        });
    }
    // Unregisters on destruction, so no later damage calls into a dead object.
    ~TDamageHeard() { SetPlayerFileDamageListener(nullptr); }
    std::vector<std::string> heard;
};

TEST_F(PlayerFilesTest, ADamagedFileIsSetAsideAndTheDataStartsEmpty) {
    TDamageHeard damage;
    for (const FileCase& c : FileCases()) {
        ASSERT_TRUE(c.saveSample(Engine()));
        const std::string good = ReadFileBytes(UserFile(c.fileName));
        // Loading with the file removed gives what a load that starts empty should describe.
        const std::string emptyDescription = [&] {
            std::filesystem::remove(UserFile(c.fileName));
            return c.loadAndDescribe(Engine());
        }();
        for (const Damage& d : Damages()) {
            SCOPED_TRACE(std::string(c.fileName) + ": " + d.what);
            const std::string bad = d.make(good, c.key());
            TTempDir scratch;
            scratch.Write("bad", bad);
            // overwrite_existing is needed: the first damage replaces the good save, and each
            // later one replaces the fresh save below.
            std::filesystem::copy_file(scratch.File("bad"), UserFile(c.fileName),
                                       std::filesystem::copy_options::overwrite_existing);
            // Cleared so that the checks below only match lines from this load.
            log.Clear();

            EXPECT_EQ(c.loadAndDescribe(Engine()), emptyDescription);
            // The damaged file is kept, byte for byte, under a new name.
            const std::string aside = UserFile(c.fileName) + ".damaged-1";
            EXPECT_FALSE(std::filesystem::exists(UserFile(c.fileName)));
            EXPECT_EQ(ReadFileBytes(aside), bad);
            // The log line must name the damaged path, say "is damaged", and give where the file
            // was kept.
            EXPECT_TRUE(log.Has({"PLAYER: ", UserFile(c.fileName), "is damaged", aside}))
                << (log.Lines().empty() ? "" : log.Lines().back());
            // And the game hears of it, to tell the player.
            EXPECT_EQ(damage.heard, std::vector<std::string>{UserFile(c.fileName) + " -> " + aside});
            damage.heard.clear();

            // The next save writes a fresh, readable file and leaves it alone.
            ASSERT_TRUE(c.saveSample(Engine()));
            EXPECT_EQ(c.loadAndDescribe(Engine()), c.describeSample());
            EXPECT_EQ(ReadFileBytes(aside), bad);
            // Removing the kept copy frees "-1" for the next damage; otherwise it would take "-2".
            std::filesystem::remove(aside);
        }
    }
}

// One object loads twice. Each load moves users.dat aside, which lets the plain copy_file (no
// overwrite) succeed the second time; the first copy keeps "-1" and the second takes "-2".
TEST_F(PlayerFilesTest, ASecondDamagedFileTakesTheNextFreeName) {
    Ref<TUserProfileCollection> profiles = NewProfiles();
    for (const char* bad : {"first\n", "second\n"}) {
        TTempDir scratch;
        scratch.Write("bad", bad);
        std::filesystem::copy_file(scratch.File("bad"), UserFile("users.dat"));
        EXPECT_EQ(profiles->Load(Engine()), TPlayerFileLoad::kDamaged);
    }
    EXPECT_EQ(ReadFileBytes(UserFile("users.dat.damaged-1")), "first\n");
    EXPECT_EQ(ReadFileBytes(UserFile("users.dat.damaged-2")), "second\n");
}

TEST_F(PlayerFilesTest, ADamagedFileThatCannotBeSetAsideIsNeverWrittenOver) {
    // A name so long that no longer name fits in the folder: renaming fails.
    SetUsersFileName(std::string(250, 'u'));
    TTempDir scratch;
    scratch.Write("bad", "not a profile file\n");
    // Nothing has been saved yet, so the player folder may not exist.
    std::filesystem::create_directories(UserDir());
    std::filesystem::copy_file(scratch.File("bad"), UserFile(GetUsersFileName()));

    Ref<TUserProfileCollection> profiles = NewProfiles();
    EXPECT_EQ(profiles->Load(Engine()), TPlayerFileLoad::kDamaged);
    EXPECT_EQ(profiles->GetCount(), 0);
    EXPECT_TRUE(log.Has({"PLAYER: ", "could not be renamed aside"}));

    profiles->FindOrAdd("Ann");
    log.Clear();
    // The save is refused while the damaged file is still in place, and its bytes stay as they
    // were.
    EXPECT_FALSE(profiles->Save(Engine()));
    EXPECT_TRUE(log.Has({"PLAYER: ", "Not saved", "is damaged"}));
    EXPECT_EQ(ReadFileBytes(UserFile(GetUsersFileName())), "not a profile file\n");
}

// A damaged shipped file is logged as not read, keeps its bytes and name, and the listener hears
// nothing.
TEST_F(PlayerFilesTest, ADamagedShippedFileIsLoggedAndLeftAlone) {
    TDamageHeard damage;
    TTempDir scratch;
    scratch.Write("bad", "garbage\n");
    std::filesystem::copy_file(scratch.File("bad"), AppFile("highscores.dat"));
    Ref<THighScores> scores = NewHighScores();
    EXPECT_EQ(scores->Load(Engine(), false), TPlayerFileLoad::kDamaged);
    EXPECT_EQ(Describe(scores), "");
    EXPECT_TRUE(log.Has({"PLAYER: ", AppFile("highscores.dat"), "is damaged", "not read"}));
    EXPECT_EQ(ReadFileBytes(AppFile("highscores.dat")), "garbage\n");
    EXPECT_EQ(damage.heard, std::vector<std::string>{});
}

// Without a player data folder nothing is read as the player's and nothing
// is written: not into the application data folder, whose shipped copies are
// still read (and a damaged one there is not set aside), nor anywhere else.
TEST_F(PlayerFilesTest, WithoutAPlayerDataFolderOnlyTheShippedCopiesAreRead) {
    // This shipped row has no Player and no name, so Player describes as empty.
    WritePlayerFile(AppFile("highscores.dat"),
                    "<highscores><recordtables><recordtable name=\"rome\"><records>"
                    "<record><params><param name=\"Score\">900</param></params></record>"
                    "</records></recordtable></recordtables></highscores>",
                    GetHighScoresFileKey());
    TTempDir scratch;
    scratch.Write("bad", "garbage\n");
    // Damaged copies in the shipped folder for the other three files.
    for (const char* name : {"users.dat", "options.dat", "records.dat"}) {
        std::filesystem::copy_file(scratch.File("bad"), AppFile(name));
    }
    const std::string shippedScores = ReadFileBytes(AppFile("highscores.dat"));
    TEnvGuard noXdg("XDG_DATA_HOME", nullptr);
    TEnvGuard noHome("HOME", nullptr);
    // With both variables cleared the player folder is empty, and saving counts as off.
    ASSERT_EQ(UserDir(), "");
    EXPECT_TRUE(IsSavingOff(Engine()));

    Ref<THighScores> scores = NewHighScores();
    EXPECT_EQ(scores->Load(Engine(), false), TPlayerFileLoad::kLoaded);
    EXPECT_EQ(Describe(scores), "rome: {Score=900,Player=} | ");
    Ref<TUserProfileCollection> profiles = NewProfiles();
    // users.dat is never read from the shipped folder, so its garbage gives kMissing, not
    // kDamaged.
    EXPECT_EQ(profiles->Load(Engine()), TPlayerFileLoad::kMissing);
    Ref<TLevelRecords> records = NewLevelRecords();
    // records.dat is read from the shipped folder, so its garbage counts as damaged but is not set
    // aside.
    EXPECT_EQ(records->Load(Engine()), TPlayerFileLoad::kDamaged);
    DoneGlobalOptions();
    InitGlobalOptions();
    // Each read succeeds with an empty value; the shipped options.dat supplies nothing.
    EXPECT_EQ(DescribeOptions(), "FullScreenMode=;MusicVolume=;PlayerName=;");

    profiles->FindOrAdd("Ann");
    // Every save fails, and the shipped files, damaged or not, stay byte for byte with no kept
    // copies beside them.
    EXPECT_FALSE(profiles->Save(Engine()));
    EXPECT_FALSE(scores->Save(Engine()));
    EXPECT_FALSE(records->Save(Engine()));
    EXPECT_FALSE(SaveSampleOptions());
    EXPECT_TRUE(log.Has({"Cannot save users.dat: Neither XDG_DATA_HOME nor HOME"}));
    for (const char* name : {"users.dat", "options.dat", "records.dat"}) {
        EXPECT_EQ(ReadFileBytes(AppFile(name)), "garbage\n") << name;
        EXPECT_FALSE(std::filesystem::exists(AppFile(std::string(name) + ".damaged-1"))) << name;
    }
    EXPECT_EQ(ReadFileBytes(AppFile("highscores.dat")), shippedScores);
}

// ---------------------------------------------------------------------------
// Failed saves

TEST_F(PlayerFilesTest, ASaveThatFailsAnswersFalseAndSaysSo) {
    for (const FileCase& c : FileCases()) {
        SCOPED_TRACE(c.fileName);
        // A folder where the file should go: the rename onto it fails.
        std::filesystem::create_directories(UserFile(c.fileName) + "/inside");
        log.Clear();
        EXPECT_FALSE(c.saveSample(Engine()));
        EXPECT_TRUE(log.Has({"Cannot save", UserFile(c.fileName)}));
        // Nothing is left behind but the folder.
        EXPECT_EQ(UserFilesStartingWith(c.fileName), std::vector<std::string>{c.fileName});
        // Removes the folder and its child, so the next case starts clean.
        std::filesystem::remove_all(UserFile(c.fileName));
    }
}

TEST_F(PlayerFilesTest, ASaveThatWouldNotReadBackIsRefusedAndTheOldFileKept) {
    ASSERT_TRUE(SampleProfiles()->Save(Engine()));
    const std::string before = ReadFileBytes(UserFile("users.dat"));
    // The reader stops at a zero byte, so a name holding one would cut the
    // file short.
    Ref<TUserProfileCollection> profiles = SampleProfiles();
    // The length 8 keeps the zero byte inside the name instead of ending the string there.
    profiles->FindOrAdd(std::string("nul\0name", 8));
    log.Clear();
    EXPECT_FALSE(profiles->Save(Engine()));
    EXPECT_TRUE(log.Has({"PLAYER: ", "Not saved", "users.dat", "would not read back"}));
    // The refused save leaves users.dat exactly as the good save wrote it.
    EXPECT_EQ(ReadFileBytes(UserFile("users.dat")), before);

    // An option value holding one is refused before it reaches the store.
    EXPECT_FALSE(WriteGlobalOption("MusicVolume", std::string("5\0", 2)));
    EXPECT_TRUE(log.Has({"PLAYER: ", "MusicVolume", "zero byte"}));
    // A refused value does not stop the store from taking later writes.
    EXPECT_TRUE(WriteGlobalOption("SoundVolume", "7"));
    // Set beforehand to show that the read overwrites it: MusicVolume was never stored, so it
    // reads as empty.
    std::string value = "unchanged";
    EXPECT_TRUE(ReadGlobalOption("MusicVolume", value));
    EXPECT_EQ(value, "");
}

TEST_F(PlayerFilesTest, SavingWithoutAnEngineAnswersFalse) {
    EXPECT_FALSE(SampleProfiles()->Save(nullptr));
    EXPECT_FALSE(SampleHighScores()->Save(nullptr));
    EXPECT_FALSE(SampleLevelRecords()->Save(nullptr));
    // One log check covers all three refusals; a line from any of them satisfies it.
    EXPECT_TRUE(log.Has({"PLAYER: ", "without an engine"}));
}

}  // namespace
}  // namespace playerdata
