// The engine's services: settings, text files in and out, the player data
// folder, resource lists, and the text helpers of the start-up unit.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <climits>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <random>

#include "core/lang/MultiLanguages.h"
#include "core/storage/XMLStorage.h"
#include "engine/audio/EngineSounds.h"
#include "engine/resources/EngineResources.h"
#include "tests/engine/EngineTestSupport.h"
#include "tests/support/EnvGuard.h"
#include "tests/support/KillTest.h"
#include "tests/support/Locale.h"
#include "tests/support/TempDir.h"

namespace enginetest {
namespace {

using EngineServices = EngineTest;
namespace fs = std::filesystem;

// Lists the names of the folder's direct entries and sorts them, so tests can compare against a
// fixed vector whatever order the directory iterator yields. The iterator throws if the folder
// does not exist.
std::vector<std::string> FolderEntries(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Options are kept as text. The int32_t 3 reads back as "3", and a name never set reads back as
// "". Volume names also reach the audio side.
TEST_F(EngineServices, OptionsAreStoredAndTheVolumesApplied) {
    StartEngine();
    EXPECT_EQ(engine->GetOption("NeverSet"), "");
    engine->SetOption("Difficulty", int32_t{3});
    EXPECT_EQ(engine->GetOption("Difficulty"), "3");
    engine->SetOption("MusicVolume", "55");
    engine->SetOption("SoundVolume", "150");
    EXPECT_EQ(engine->Audio()->GetMusicVolume(), 55);
    // A sound volume of 150 is expected to reach the audio side as 100, so out-of-range volumes
    // are capped there.
    EXPECT_EQ(engine->Audio()->GetSoundVolume(), 100);
    // Names take effect only as written; the setting itself ignores case.
    engine->SetOption("musicvolume", "10");
    // The lower-case write replaced the stored MusicVolume text, but the audio volume below keeps
    // its earlier 55.
    EXPECT_EQ(engine->GetOption("MusicVolume"), "10");
    EXPECT_EQ(engine->Audio()->GetMusicVolume(), 55);
    // Screen settings wait for ApplySettings.
    engine->SetOption("ScreenWidth", "800");
    // ScreenWidth() reports the applied size, not the stored option, so it stays 0 until the
    // settings are applied.
    EXPECT_EQ(engine->ScreenWidth(), 0);
}

// Each case pairs raw bytes with the text expected back. For example, "a\n\rb" gives "a", then a
// lone CR that makes a second, empty line, then "b" with an added LF: "a\n\nb\n". An empty file
// stays empty rather than gaining a lone LF.
TEST_F(EngineServices, TextFilesAreReadAsLinesEachEndedByALineFeed) {
    StartEngine();
    const struct {
        const char* name;
        std::string bytes;
        std::string text;
    } cases[] = {
        {"crlf.txt", "a\r\nb\r\n", "a\nb\n"}, {"cr.txt", "a\rb\r", "a\nb\n"},
        {"lfcr.txt", "a\n\rb", "a\n\nb\n"},   {"nobreak.txt", "last line", "last line\n"},
        {"blank.txt", "\n\n", "\n\n"},        {"empty.txt", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The file is written with forward slashes and read back by a name with backslashes, so
        // the engine must accept backslash separators.
        data.Write(std::string("data/") + c.name, c.bytes);
        EXPECT_EQ(engine->ReadTextFile(std::string("data\\") + c.name, ""), c.text);
    }
    // A missing file reads as empty text, whether or not a key is given.
    EXPECT_EQ(engine->ReadTextFile("data/missing.txt", ""), "");
    EXPECT_EQ(engine->ReadTextFile("data/missing.txt", kTestDataKey), "");
    // With the data file key, the enciphered definition reads back as plain XML text, with a final
    // LF like any other line.
    EXPECT_EQ(engine->ReadTextFile("data/ini/QuillmarchCiphered.ini", kTestDataKey),
              "<game name=\"Ciphered Quest\" type=\"QmTestGame\" pattern=\"$FF102030\"/>\n");
    // OpenStream gives an empty result for a missing file and a usable one for an existing file.
    EXPECT_FALSE(engine->OpenStream("data/missing.txt"));
    EXPECT_TRUE(engine->OpenStream("data/ini/Quillmarch.ini"));
}

// Player files are saved into the player folder. Line breaks become LF, and the last line gets
// one.
TEST_F(EngineServices, PlayerFilesAreReplacedWholeOrNotAtAll) {
    StartEngine();
    const std::string folder = engine->GetUserDir();
    // "one\r\ntwo\rthree" becomes "one\ntwo\nthree\n": the CRLF and the lone CR each become LF,
    // and the unended last line gets one.
    EXPECT_TRUE(engine->SaveUserTextFile("one\r\ntwo\rthree", "users.dat"));
    EXPECT_EQ(ReadFileBytes(folder + "users.dat"), "one\ntwo\nthree\n");
    EXPECT_EQ(LoadUserTextFile("users.dat"), "one\ntwo\nthree\n");
    // A player file that does not exist loads as "".
    EXPECT_EQ(LoadUserTextFile("nobody.dat"), "");

    // A rewrite keeps the file's permissions and leaves no temporary file.
    ASSERT_EQ(::chmod((folder + "users.dat").c_str(), 0640), 0);
    EXPECT_TRUE(engine->SaveUserTextFile("four", "users.dat"));
    EXPECT_EQ(ReadFileBytes(folder + "users.dat"), "four\n");
    struct stat st;
    ASSERT_EQ(::stat((folder + "users.dat").c_str(), &st), 0);
    // The mask drops the file-type bits, so only permissions and the setuid, setgid and sticky
    // bits are compared.
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    // Only the saved file is left: the temporary file used for the rewrite is gone.
    EXPECT_EQ(FolderEntries(folder), std::vector<std::string>{"users.dat"});

    // The disk fills up half-way through: the old profiles survive and the
    // caller hears of it. The signal of the write past the limit is ignored,
    // as the program ignores it.
    {
        // A write past RLIMIT_FSIZE raises SIGXFSZ, whose default action ends the process.
        // Ignoring it makes the write fail with an error instead, which the save must report.
        struct sigaction ignore {};
        struct sigaction previous {};
        ignore.sa_handler = SIG_IGN;
        sigaction(SIGXFSZ, &ignore, &previous);
        rlimit limit{};
        getrlimit(RLIMIT_FSIZE, &limit);
        // Only the soft limit drops to 1024 bytes and the hard limit stays, so the old limit can
        // be restored below. The 4096-byte text is bound to pass the soft limit.
        const rlimit small{1024, limit.rlim_max};
        setrlimit(RLIMIT_FSIZE, &small);
        const bool saved = engine->SaveUserTextFile(std::string(4096, 'x'), "users.dat");
        // The limit and the handler are restored right after the save, so the checks and saves
        // that follow run without them.
        setrlimit(RLIMIT_FSIZE, &limit);
        sigaction(SIGXFSZ, &previous, nullptr);
        EXPECT_FALSE(saved);
    }
    // The failed save left the earlier "four\n" whole.
    EXPECT_EQ(ReadFileBytes(folder + "users.dat"), "four\n");
    // The log line names the full path of the file that could not be saved.
    EXPECT_TRUE(LogHas("Cannot save " + folder + "users.dat"));
    EXPECT_EQ(FolderEntries(folder), std::vector<std::string>{"users.dat"});

    // A name that cannot be written at all.
    log.clear();
    fs::create_directory(folder + "adir");
    // A folder in the place of the file must make the save fail and must survive it as a folder.
    EXPECT_FALSE(engine->SaveUserTextFile("x", "adir"));
    EXPECT_FALSE(engine->SaveUserTextFile("x", "no/such/folder.dat"));
    // Each failed save adds exactly one log line.
    EXPECT_EQ(log.size(), 2u);
    EXPECT_TRUE(fs::is_directory(folder + "adir"));
    EXPECT_EQ(FolderEntries(folder), (std::vector<std::string>{"adir", "users.dat"}));
    fs::remove_all(folder);

    // Files beside the game's data.
    EXPECT_TRUE(engine->SaveResourceTextFile("a\rb", "saved.txt"));
    EXPECT_EQ(ReadFileBytes(data.File("saved.txt")), "a\nb\n");
}

// Saves of a player file killed while they write leave their temporary files
// behind; the next save of that file removes them, but not one a live save
// still holds, nor the temporary files of other names.
TEST_F(EngineServices, SavesRemoveTheTemporaryFilesOfKilledSaves) {
    StartEngine();
    const std::string folder = engine->GetUserDir();
    // Both versions are large, so a save takes long enough to be killed part-way through its
    // write.
    const std::string versions[] = {std::string(300'000, 'a'), std::string(300'000, 'b')};
    ASSERT_TRUE(engine->SaveUserTextFile(versions[0], "users.dat"));
    // Counts every entry other than the saved file itself, that is, the leftover temporary files.
    auto temporaries = [&] {
        size_t n = 0;
        for (const std::string& name : FolderEntries(folder)) n += name != "users.dat";
        return n;
    };

    std::vector<int64_t> spans;
    // Three saves, each killed at the first change in the folder, measure how long a save takes to
    // get going. The versions alternate with the file's content, so each save changes it.
    for (int v : {1, 0, 1}) {
        spans.push_back(
            RunInChildAndKillAfterFirstChange(
                [&] { engine->SaveUserTextFile(versions[v], "users.dat"); }, folder, std::nullopt)
                .count());
    }
    // After sorting, spans[1] is the median of the three, and it bounds the random kill delays
    // below.
    std::sort(spans.begin(), spans.end());
    ASSERT_GT(spans[1], 0);
    // The fixed seed makes the sequence of delays the same on every run.
    std::mt19937 rng(66);
    std::uniform_int_distribution<int64_t> delay(0, spans[1]);
    size_t most = 0;
    int left = 0;
    // Each of the 100 runs saves the other version and is killed after a random delay between 0
    // and the median span.
    for (int run = 0; run < 100; ++run) {
        const size_t before = temporaries();
        RunInChildAndKillAfterFirstChange(
            [&] { engine->SaveUserTextFile(versions[run % 2], "users.dat"); }, folder,
            std::chrono::microseconds(delay(rng)));
        const size_t after = temporaries();
        // A run that left more temporary files than before was killed while it wrote.
        if (after > before) ++left;
        most = std::max(most, after);
        const std::string text = ReadFileBytes(folder + "users.dat");
        // Whatever the moment of the kill, the file holds one whole version with its LF, never a
        // mix of both.
        ASSERT_TRUE(text == versions[0] + "\n" || text == versions[1] + "\n");
    }
    // Without at least one kill mid-write, the loop would prove nothing about the clean-up.
    EXPECT_GT(left, 0) << "no save was killed while it wrote";
    EXPECT_LE(most, 1u) << "each save removes what the killed ones before it left";

    // One a live save holds stays, and so do those of other files.
    const std::string held = folder + "users.dat.tmp-Held00";
    const int fd = ::open(held.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(fd, 0);
    // The exclusive flock is held until the close below, and the save must leave the locked file
    // alone.
    ASSERT_EQ(::flock(fd, LOCK_EX), 0);
    // A temporary of another file, and one whose suffix is longer than the usual six characters.
    // The test expects a save of users.dat to keep both.
    std::ofstream(folder + "other.dat.tmp-Abc123") << "x";
    std::ofstream(folder + "users.dat.tmp-toolong1") << "x";
    ASSERT_TRUE(engine->SaveUserTextFile("final", "users.dat"));
    EXPECT_EQ(FolderEntries(folder),
              (std::vector<std::string>{"other.dat.tmp-Abc123", "users.dat", "users.dat.tmp-Held00",
                                        "users.dat.tmp-toolong1"}));
    ::close(fd);
    // Once the close has released the lock, the next save removes the formerly held file.
    ASSERT_TRUE(engine->SaveUserTextFile("final", "users.dat"));
    EXPECT_EQ(FolderEntries(folder), (std::vector<std::string>{"other.dat.tmp-Abc123", "users.dat",
                                                               "users.dat.tmp-toolong1"}));
}

// The player folder is built from XDG_DATA_HOME, a fixed first folder and the product name, with a
// trailing slash. Looking it up creates the folder.
TEST_F(EngineServices, ThePlayerDataFolderOrNone) {
    const std::string dataHome = std::getenv("XDG_DATA_HOME");
    EXPECT_EQ(GetUserDataDir(), dataHome + "/Tessalind/Marrowglade/");
    // An empty reason means the folder was found.
    EXPECT_EQ(WhyNoUserDataDir(), "");
    EXPECT_TRUE(fs::is_directory(dataHome + "/Tessalind/Marrowglade"));
    // Changing the product name changes the last folder in the path.
    SetProductName("Quillmarchmac");
    EXPECT_EQ(GetUserDataDir(), dataHome + "/Tessalind/Quillmarchmac/");
    fs::remove_all(dataHome + "/Tessalind");

    // Without a folder the player's files are neither written nor read, in
    // the application data folder (the current one) or anywhere else.
    TTempDir app("app-data");
    app.Write("users.dat", "shipped");
    SetResourcesDir(app.Path().string());
    // Checks one case without a player folder: the reason is reported, saves fail and loads are
    // empty. LastSaveFailure gives the reason without its last character. For example, "...
    // player's files." becomes "Cannot save options.dat: ... player's files".
    const auto expectNone = [&](const std::string& why) {
        EXPECT_EQ(GetUserDataDir(), "");
        EXPECT_EQ(WhyNoUserDataDir(), why);
        EXPECT_FALSE(SaveUserTextFile("mine", "users.dat"));
        EXPECT_FALSE(SaveUserTextFile("mine", "options.dat"));
        EXPECT_EQ(LastSaveFailure(), "Cannot save options.dat: " + why.substr(0, why.size() - 1));
        EXPECT_EQ(LoadUserTextFile("users.dat"), "");
        // The shipped file is unchanged, and no options.dat appeared beside it.
        EXPECT_EQ(ReadFileBytes(app.File("users.dat")), "shipped");
        EXPECT_FALSE(fs::exists(app.Path() / "options.dat"));
    };
    {
        // The current folder is the application folder, and both variables are unset. A fallback
        // to the current folder would therefore find users.dat there.
        TCurrentFolder current(app.Path());
        TEnvGuard xdg("XDG_DATA_HOME", nullptr);
        TEnvGuard home("HOME", nullptr);
        expectNone("Neither XDG_DATA_HOME nor HOME names a folder for the player's files.");
    }
    {
        // The maker folder cannot be made.
        TTempDir home("xdg-blocked");
        // A plain file where the first folder must go makes the folder impossible to create.
        home.Write("Tessalind", "a file in the way");
        TEnvGuard xdg("XDG_DATA_HOME", home.Path().c_str());
        expectNone("The folder " + home.Path().string() +
                   "/Tessalind cannot be made: a file is in its place.");
    }
    {
        // A data home that leads into the application data folder.
        fs::create_directories(app.Path() / "Tessalind" / "Quillmarchmac");
        // With the resources folder set to the path the player folder would take, the player
        // folder would land in the game's own data. It is refused.
        SetResourcesDir((app.Path() / "Tessalind" / "Quillmarchmac").string());
        TEnvGuard xdg("XDG_DATA_HOME", app.Path().c_str());
        expectNone("The folder " + GetResourcesDir() + " holds the game's own data.");
    }
}

TEST_F(EngineServices, ResourceListsAreReadWithTheDataFileKey) {
    StartEngine();
    // The key is set before the list is loaded, so the enciphered list can be read.
    SetDataFileKey(kTestDataKey);
    engine->LoadResourceFile("data/lists/ciphered.xml", "level", kLoadResourcesAtOnce);
    ASSERT_EQ(engine->Resources()->GetCount(), 2);
    // Each resource takes the group name passed to LoadResourceFile.
    EXPECT_EQ(engine->GetResource("second")->GetGroupName(), "level");
    // IResourceOwner answers the same resource.
    EXPECT_EQ(static_cast<IResourceOwner*>(engine.get())->GetResource("second"),
              engine->GetResource("second"));

    // A missing list, or a plain one under the key, loads nothing.
    engine->LoadResourceFile("data/lists/none.xml", "other", kLoadResourcesAtOnce);
    // A missing list only logs that it cannot be read.
    EXPECT_TRUE(LogHas("\"data/lists/none.xml\" cannot be read"));
    // A plain list read under the key adds nothing, so the count stays 2.
    engine->LoadResourceFile("data/lists/plain.xml", "other", kLoadResourcesAtOnce);
    EXPECT_EQ(engine->Resources()->GetCount(), 2);

    engine->RemoveResource("first");
    // Removing a name that is already gone is expected to have no effect.
    engine->RemoveResource("first");  // already gone: nothing
    EXPECT_FALSE(engine->GetResource("first"));
    EXPECT_TRUE(engine->GetResource("second"));
    // Reloading the list under "menu" adds back only the removed "first". The existing "second"
    // keeps its group "level" and is not replaced.
    engine->LoadResourceFile("data/lists/ciphered.xml", "menu", kLoadResourcesAtOnce);
    EXPECT_EQ(engine->GetResource("first")->GetGroupName(), "menu");
    EXPECT_EQ(engine->GetResource("second")->GetGroupName(), "level");
    // Removing the "level" group leaves only "first", in "menu".
    engine->RemoveResources("level");
    EXPECT_EQ(engine->Resources()->GetCount(), 1);
    engine->RemoveResources("");
    EXPECT_EQ(engine->Resources()->GetCount(), 0);
}

// A resource that counts the loads of its data.
class TCountingResource : public TResource {
public:
    using TResource::Load;
    // Counts each load after the base load has run. The count is static, so the test resets it
    // before use.
    void Load() override {
        TResource::Load();
        ++loads;
    }
    static inline int loads = 0;
};

// Two list entries whose names differ only in case. Only the first is loaded, and a lower-case
// lookup finds it, so names are compared without regard to case.
TEST_F(EngineServices, AListEntryWhoseNameIsTakenInOtherCapitalsIsNeverLoaded) {
    // Class registration is global, so a repeated run of the test registers the class only once.
    if (!FindRegisteredClass("QmCountingResource"))
        RegisterObjectClass(ClassOf<TCountingResource>(), "QmCountingResource");
    StartEngine();
    // The static count may hold loads from an earlier run, so it is reset here.
    TCountingResource::loads = 0;
    Ref<IHierStorage> list = LoadStorageFromXML(
        "<resources><content>"
        "<resource name=\"Logo\" type=\"QmCountingResource\" file=\"a.png\"/>"
        "<resource name=\"LOGO\" type=\"QmCountingResource\" file=\"b.png\"/>"
        "</content></resources>");
    engine->LoadResources(list, "menu", kLoadResourcesAtOnce);
    EXPECT_EQ(TCountingResource::loads, 1);
    EXPECT_EQ(engine->Resources()->GetCount(), 1);
    // The file name a.png shows the entry kept is the first one in the list.
    EXPECT_EQ(engine->GetResource("logo")->GetFileName(), "a.png");
}

TEST_F(EngineServices, SurfacesAndThePixelFormat) {
    StartEngine();
    const Ref<ISurface> a = engine->CreateSurface();
    const Ref<ISurface> b = engine->CreateSurface();
    ASSERT_TRUE(a && b);
    // Each call creates its own surface, and a new surface starts with width 0.
    EXPECT_NE(a.get(), b.get());
    EXPECT_EQ(a->GetWidth(), 0);
    // The pixel format is never filled, so colours convert to 0.
    const TPixelFormat format = engine->GetPixelFormat();
    EXPECT_EQ(format.redMask | format.greenMask | format.blueMask, 0u);
    EXPECT_EQ(engine->ColorToPixel(0xFFFFFF), 0u);
    // ApplySettings does not fill the format either: the colour still converts to 0.
    engine->ApplySettings();
    EXPECT_EQ(engine->ColorToPixel(0x336699), 0u);
}

// FormatThousands groups digits by three, using the translated "thousand_separator" string.
TEST(EngineHelpers, FormatThousandsUsesTheTranslatedSeparator) {
    TCommaLocale locale;  // the locale plays no part
    TMLStrings& strings = GetMultiLanguages()->Strings();
    strings.SetString("'", "thousand_separator");
    const std::pair<int32_t, const char*> cases[] = {
        {0, "0"},
        {999, "999"},
        {1000, "1'000"},
        {-1234, "-1'234"},
        {123456, "123'456"},
        {1234567, "1'234'567"},
        {INT32_MAX, "2'147'483'647"},
        {INT32_MIN, "-2'147'483'648"},
    };
    for (const auto& [value, text] : cases) EXPECT_EQ(FormatThousands(value), text) << value;
    // Counts kept in 64 bits (magic points, prices) go through it as well.
    EXPECT_EQ(FormatThousands(int64_t{5000000000}), "5'000'000'000");
    // The same holds for INT64_MIN: its magnitude is one more than INT64_MAX.
    EXPECT_EQ(FormatThousands(INT64_MIN), "-9'223'372'036'854'775'808");
    // Without the translated separator, the digits are not grouped.
    strings.Delete("thousand_separator");
    EXPECT_EQ(FormatThousands(1234567), "1234567");
}

// StrToFloatDot accepts only a dot as decimal point, even under a locale whose decimal point is a
// comma. No valid input in the table yields -7.0, so -7.0 marks a rejection.
TEST(EngineHelpers, StrToFloatDotReadsADotWhateverTheLocale) {
    TCommaLocale locale;
    if (!locale.Active()) GTEST_SKIP() << "no locale with a decimal comma could be made";
    const std::pair<const char*, double> cases[] = {
        {"1.5", 1.5},  {" -2.25 ", -2.25}, {"+3", 3.0},     {"1e3", 1000.0}, {".5", 0.5},
        {"", -7.0},    {"1,5", -7.0},      {"abc", -7.0},   {"1.5x", -7.0},  {"inf", -7.0},
        {"nan", -7.0}, {"+-1", -7.0},      {"1.2.3", -7.0}, {"-", -7.0},
        {"\r\n1.5\v", 1.5},  // blanks are the codes up to 32, as everywhere
    };
    for (const auto& [text, value] : cases) EXPECT_EQ(StrToFloatDot(text, -7.0), value) << text;
}

// StrToColorDef reads decimal, or hex after "$", and 7 marks a rejection. A minus wraps into 32
// bits: "-1" gives 0xFFFFFFFF and "-$10" gives 0xFFFFFFF0. The range is -2147483648 to 4294967295,
// so 4294967296 and -2147483649 fail. Nine hex digits, a "0x" prefix and a doubled minus fail as
// well.
TEST(EngineHelpers, StrToColorDefReadsDecimalAndDollarHex) {
    const std::pair<const char*, uint32_t> cases[] = {
        {"$FF00FF", 0xFF00FF},
        {"$ff336699", 0xFF336699},
        {"255", 255},
        {" 42", 42},
        {"\r\n42\f", 42},
        {"-1", 0xFFFFFFFF},
        {"4294967295", 0xFFFFFFFF},
        {"-$10", 0xFFFFFFF0},
        {"4294967296", 7},
        {"-2147483649", 7},
        {"$123456789", 7},
        {"", 7},
        {"$", 7},
        {"12a", 7},
        {"0x10", 7},
        {"--1", 7},
    };
    for (const auto& [text, value] : cases) EXPECT_EQ(StrToColorDef(text, 7), value) << text;
}

}  // namespace
}  // namespace enginetest
