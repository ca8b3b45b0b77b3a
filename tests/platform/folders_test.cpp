/*
 * Tests the lookup of the per-user data folder and two path helpers. Each test points environment
 * variables at scratch folders, then checks both the returned path and what exists on disk
 * afterwards. GetUserDataDir either returns a path ending in a slash and clears its reason string,
 * or returns an empty path and puts a sentence in the reason. The two helpers below each assert
 * one of these outcomes. Each TEnvGuard restores its variable when it leaves scope, so a guard
 * declared later in a test overrides an earlier one until the test ends.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "platform/Folders.h"
#include "tests/support/EnvGuard.h"
#include "tests/support/TempDir.h"

namespace {

namespace fs = std::filesystem;

// The folder, with no reason given for it.
std::string UserDataDir(const std::string& product) {
    // The reason starts non-empty so the check below proves a successful lookup empties it rather
    // than leaving it untouched.
    std::string why = "(not cleared)";
    const std::string dir = GetUserDataDir(product, why);
    EXPECT_EQ(why, "") << product;
    return dir;
}

// No folder at all, and the sentence that says why.
std::string NoUserDataDir(const std::string& product) {
    std::string why;
    // A failed lookup returns an empty path; the reason is handed back so the caller can compare
    // the whole sentence.
    EXPECT_EQ(GetUserDataDir(product, why), "") << product;
    return why;
}

bool IsFolder(const std::string& path) {
    return fs::is_directory(path);
}

TEST(UserDataDir, IsMakerAndProductUnderXdgDataHomeAndIsCreated) {
    TTempDir temp("xdg");
    // The data home does not exist yet, so the lookup has to create every missing level under the
    // scratch folder.
    const std::string home = temp.Path().string() + "/nested/share";  // missing yet
    TEnvGuard xdg("XDG_DATA_HOME", home.c_str());
    const std::string dir = UserDataDir("Quillmarchmac");
    EXPECT_EQ(dir, home + "/Tessalind/Quillmarchmac/");
    EXPECT_TRUE(IsFolder(dir));
    struct stat st {};
    ASSERT_EQ(stat(dir.c_str(), &st), 0);
    // Only the owner's read, write and search bits may be set on the created folder.
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    // Asked again, the same folder, content untouched.
    temp.Write("nested/share/Tessalind/Quillmarchmac/users.dat", "x");
    // A second lookup finds the folder already there and must neither fail nor empty it.
    EXPECT_EQ(UserDataDir("Quillmarchmac"), dir);
    EXPECT_EQ(ReadFileBytes(dir + "users.dat"), "x");
}

TEST(UserDataDir, TrailingSlashesAndNonAsciiNamesAreKept) {
    TTempDir temp("xdg");
    const std::string home = temp.Path().string() + "/D\xC3\xA9j\xC3\xA0";
    // The two trailing slashes collapse to one separator, and the non-ASCII bytes pass through
    // unchanged into the result.
    TEnvGuard xdg("XDG_DATA_HOME", (home + "//").c_str());
    const std::string dir = UserDataDir("Caf\xC3\xA9mac");
    EXPECT_EQ(dir, home + "/Tessalind/Caf\xC3\xA9mac/");
    EXPECT_TRUE(IsFolder(dir));
}

TEST(UserDataDir, WithoutXdgDataHomeIsUnderHomeLocalShare) {
    TTempDir temp("home");
    TEnvGuard home("HOME", temp.Path().c_str());
    // An unset, empty or relative XDG_DATA_HOME is ignored in favour of HOME plus .local/share.
    for (const char* xdgValue : {static_cast<const char*>(nullptr), "", "relative/share"}) {
        TEnvGuard xdg("XDG_DATA_HOME", xdgValue);
        EXPECT_EQ(UserDataDir("Prod"),
                  temp.Path().string() + "/.local/share/Tessalind/Prod/")
            << (xdgValue ? xdgValue : "(unset)");
    }
    // The relative value must not have been created under the working directory.
    EXPECT_FALSE(fs::exists(fs::current_path() / "relative"));
}

// No folder is put anywhere else in place of the player's: there is none,
// and the sentence says why.
TEST(UserDataDir, IsNoneWithoutADataHome) {
    TEnvGuard xdg("XDG_DATA_HOME", nullptr);
    // An unset, empty or relative HOME leaves no location at all, rather than one under the
    // working directory.
    for (const char* homeValue : {static_cast<const char*>(nullptr), "", "relative/home"}) {
        TEnvGuard home("HOME", homeValue);
        EXPECT_EQ(NoUserDataDir("Prod"),
                  "Neither XDG_DATA_HOME nor HOME names a folder for the player's files.")
            << (homeValue ? homeValue : "(unset)");
    }
    EXPECT_FALSE(fs::exists(fs::current_path() / "relative"));
}

TEST(UserDataDir, IsNoneWhenAFolderOnTheWayCannotBeMade) {
    TTempDir temp("home");
    const std::string root = temp.Path().string();
    // A regular file named blocked stands where a folder would need to go.
    temp.Write("blocked", "file");
    // The data home under $HOME, under $XDG_DATA_HOME, the maker's folder and
    // the product's: each blocked by a file.
    {
        TEnvGuard xdg("XDG_DATA_HOME", nullptr);
        // HOME is the file itself, so the .local/share levels beneath it cannot be made, and the
        // reason names the file's path.
        TEnvGuard home("HOME", (root + "/blocked").c_str());
        EXPECT_EQ(NoUserDataDir("Prod"),
                  "The folder " + root + "/blocked cannot be made: a file is in its place.");
    }
    // The blocking file now sits above the leaf; the reason names that first level that is a file,
    // not the full data home.
    TEnvGuard xdg("XDG_DATA_HOME", (root + "/blocked/share").c_str());
    EXPECT_EQ(NoUserDataDir("Prod"),
              "The folder " + root + "/blocked cannot be made: a file is in its place.");
    TTempDir product("xdg");
    product.Write("Tessalind/Prod", "file");
    // xdg2 overrides xdg for the rest of the test. Here a file takes the product folder's place,
    // and the reason names it without a trailing slash.
    TEnvGuard xdg2("XDG_DATA_HOME", product.Path().c_str());
    EXPECT_EQ(NoUserDataDir("Prod"), "The folder " + product.Path().string() +
                                         "/Tessalind/Prod cannot be made: a file is in its place.");
    TTempDir maker("xdg");
    maker.Write("Tessalind", "file");
    TEnvGuard xdg3("XDG_DATA_HOME", maker.Path().c_str());
    EXPECT_EQ(NoUserDataDir("Prod"), "The folder " + maker.Path().string() +
                                         "/Tessalind cannot be made: a file is in its place.");
    // A failed lookup leaves the blocking file in place rather than replacing it.
    EXPECT_TRUE(fs::is_regular_file(maker.Path() / "Tessalind"));
}

TEST(UserDataDir, AProductNameThatIsNoPlainFolderNameStaysInTheDataHome) {
    TTempDir temp("xdg");
    TEnvGuard xdg("XDG_DATA_HOME", temp.Path().c_str());
    // Empty, dot, dot-dot or slashed names give the data home itself, with no maker or product
    // level appended.
    for (const char* name : {"", ".", "..", "a/b", "../escape"})
        EXPECT_EQ(UserDataDir(name), temp.Path().string() + "/") << name;
    EXPECT_FALSE(fs::exists(temp.Path() / "escape"));
    // Neither the data home nor its parent gains an escape entry from the ../escape name.
    EXPECT_FALSE(fs::exists(temp.Path().parent_path() / "escape"));
}

TEST(Folders, ExecutableDirHoldsTheTestProgram) {
    const std::string dir = GetExecutableDir();
    ASSERT_FALSE(dir.empty());
    // The trailing slash lets a file name be appended directly, as the next check does with the
    // test program's name.
    EXPECT_EQ(dir.back(), '/');
    EXPECT_TRUE(fs::exists(dir + "platform_tests"));
}

TEST(Folders, MakeFolderPath) {
    EXPECT_EQ(MakeFolderPath(""), "");
    // Dot and dot-dot are resolved lexically, doubled slashes collapse, and one trailing slash is
    // added unless the path is the root or empty.
    EXPECT_EQ(MakeFolderPath("/a/b"), "/a/b/");
    EXPECT_EQ(MakeFolderPath("/a/./b/../c//"), "/a/c/");
    EXPECT_EQ(MakeFolderPath("/"), "/");
    const std::string cwd = fs::current_path().string();
    // Relative paths are resolved against the working directory, so "." becomes that directory
    // plus a slash.
    EXPECT_EQ(MakeFolderPath("data"), cwd + "/data/");
    EXPECT_EQ(MakeFolderPath("."), cwd + "/");
}

}  // namespace
