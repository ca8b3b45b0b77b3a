/*
 * Checks a Quillmarch level definition read through a catalogue entry and a temp file. The level
 * number comes from the file's "name", settings come from the backslash-separated "extraparams",
 * and params merge with the entry's winning. Rows can be found by index or by name. It also checks
 * that saving writes back only the name, type and properties. A file that cannot be loaded gives a
 * null definition, a LEVEL log line and a damage report naming the file. The fixture clears the
 * storage cache around each test.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "core/storage/XMLStorage.h"
#include "nonogram/LevelDefs.h"
#include "tests/nonogram/LevelCatalogue.h"
#include "tests/support/DamageCapture.h"
#include "tests/support/LogCapture.h"
#include "tests/support/TempDir.h"

namespace {

// Name "12" gives level number 12. extraparams holds four settings, one written as "hints = 2".
// The file's DisplayName is one the entry overrides, "own" exists only in the file, and two rows
// are named "a" and "b".
const char kLevel[] =
    R"(<level name="12" LevelName="Crane" extraparams="rows=2\cols=3\errors=3\hints = 2">)"
    R"(<properties><param name="DisplayName" value="from the file"/><param name="own" value="x"/></properties>)"
    R"(<rows><row name="a" cells="0a1"/><row name="b" cells="F00"/></rows></level>)";

// The entry's "name" is "ignored" so that tests can show the key comes from "level" only.
// DisplayName becomes "Level <key>". more is spliced inside properties to add extra params.
std::string Entry(const std::string& key, const std::string& file, const std::string& more = "") {
    return "<level name=\"ignored\" level=\"" + key +
           "\"><properties>"
           "<param name=\"filename\" value=\"" +
           file +
           "\"/>"
           "<param name=\"DisplayName\" value=\"Level " +
           key +
           "\"/>"
           "<param name=\"level_type\" value=\"nonogram\"/>" +
           more + "</properties></level>";
}

class LevelDefs : public ::testing::Test {
protected:
    void SetUp() override { ClearStorageCache(); }
    void TearDown() override { ClearStorageCache(); }
    TTempDir folder_{"levels"};
};

TEST_F(LevelDefs, ALevelFileLoadsWithItsRowsSettingsAndTheEntrysParameters) {
    const std::string file = folder_.Write("12.xml", kLevel);
    // The entry adds a "tip" param that the file lacks, to show entry-only params reach the
    // definition.
    const auto levels = Catalogue(Entry("japan_1", file, R"(<param name="tip" value="t3"/>)"));
    ASSERT_EQ(levels->GetCount(), 1);
    const Ref<IQuillmarchLevelDefRef> entry = levels->GetItemByName("japan_1");
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->GetLevel(), "japan_1");  // the "level" attribute names it
    EXPECT_EQ(entry->GetDisplayName(), "Level japan_1");
    EXPECT_EQ(entry->GetLevelType(), "nonogram");
    EXPECT_FALSE(levels->GetItemByName("japan_2"));

    const Ref<IQuillmarchLevelDef> def = entry->LoadLevelDef();
    ASSERT_TRUE(def);  // no "type": a QuillmarchLevelDef
    EXPECT_EQ(def->GetLevelNumber(), 12);
    EXPECT_EQ(def->GetProperty("LevelName").ToString(), "Crane");
    EXPECT_EQ(def->GetProperty("rows").ToString(), "2");
    EXPECT_EQ(def->GetProperty("hints").ToString(), "2");  // blanks around "=" go
    // Settings come from "extraparams" only.
    EXPECT_EQ(def->GetProperty("own").ToString(), "");
    EXPECT_EQ(def->GetProperty("nowhere").ToString(), "");
    // The entry's parameters overwrite the file's of the same name.
    const Ref<IParamCollection> params = def->GetParams();
    EXPECT_EQ(params->GetValue("DisplayName", Variant()).ToString(), "Level japan_1");
    EXPECT_EQ(params->GetValue("filename", Variant()).ToString(), file);
    EXPECT_EQ(params->GetValue("tip", Variant()).ToString(), "t3");
    // A param only the file has survives the merge.
    EXPECT_EQ(params->GetValue("own", Variant()).ToString(), "x");

    const Ref<ILevelDefRowCollection> rows = def->GetRows();
    ASSERT_EQ(rows->GetCount(), 2);
    EXPECT_EQ(rows->GetItem(Variant(0))->GetCells(), "0a1");
    EXPECT_EQ(rows->GetItem(Variant("b"))->GetCells(), "F00");
}

// The definition is loaded straight from storage, with no catalogue entry in the way. Its saved
// XML is then searched for the pieces that must and must not be written.
TEST_F(LevelDefs, SavingWritesNameTypeAndPropertiesOnly) {
    const Ref<IHierStorage> root = LoadStorageFromXML(kLevel);
    const Ref<TQuillmarchLevelDef> def = CreateObject<TQuillmarchLevelDef>();
    def->Load(root);
    const Ref<IHierStorageRoot> out = CreateStorage("level");
    def->Save(Query<IHierStorage>(out));
    std::string xml;
    ASSERT_TRUE(out->SaveToXML(xml));
    EXPECT_NE(xml.find("name=\"12\""), std::string::npos);
    EXPECT_NE(xml.find("QuillmarchLevelDef"), std::string::npos);
    EXPECT_NE(xml.find("DisplayName"), std::string::npos);
    // Searching for "rows" rules out both the <rows> element and the "rows" setting from
    // extraparams.
    EXPECT_EQ(xml.find("rows"), std::string::npos) << xml;
    EXPECT_EQ(xml.find("Crane"), std::string::npos) << xml;
    EXPECT_EQ(xml.find("extraparams"), std::string::npos) << xml;
}

// The file is damaged data of the game, reported by its name for the player
// to hear of, however it fails: missing, a folder, no XML, or no level; an
// entry that names no file reports none.
TEST_F(LevelDefs, ALevelThatCannotBeLoadedIsNullWithALogLineAndItsFileReported) {
    // One file for each failure: a known class that is not a level definition, an unregistered
    // class, and malformed XML. A directory stands where a file is expected.
    folder_.Write("widget.xml", R"(<level type="group_widget"/>)");
    folder_.Write("unknown.xml", R"(<level type="NoSuchClass"/>)");
    folder_.Write("broken.xml", R"(<level <<)");
    std::filesystem::create_directory(folder_.File("folder.xml"));
    struct TCase {
        std::string file, why;
    };
    // Each case pairs a path with a fragment of the expected LEVEL log line. broken.xml and the
    // entry with no filename fix no reason text.
    const TCase cases[] = {
        {folder_.File("missing.xml"), "missing or cannot be read"},
        {folder_.File("folder.xml"), "missing or cannot be read"},
        {folder_.File("unknown.xml"), "no class"},
        {folder_.File("widget.xml"), "no level definition"},
        {folder_.File("broken.xml"), ""},
        {"", ""},
    };
    for (const TCase& c : cases) {
        // Fresh captures for each case keep one case's reports out of the next.
        TDamageCapture damage;
        TLogCapture log;
        const auto levels = Catalogue(Entry("1", c.file));
        EXPECT_FALSE(levels->GetItemByName("1")->LoadLevelDef()) << c.file;
        EXPECT_TRUE(log.Has({"LEVEL", c.why})) << c.file;
        // Once, or twice where the storage's loader reported it first.
        const std::vector<std::string> files = damage.Files();
        // The reports are collapsed to a set because one failure may be reported twice. This
        // compares which files were named, not how often.
        const std::set<std::string> reported(files.begin(), files.end());
        // An entry that names no file must report no file at all.
        const std::set<std::string> expected =
            c.file.empty() ? std::set<std::string>{} : std::set<std::string>{c.file};
        EXPECT_EQ(reported, expected) << c.file;
    }
}

TEST_F(LevelDefs, ANameThatIsNoNumberIsLevelZero) {
    // Each string is a non-number: a word, an empty string, digits followed by letters, and
    // "99999999999", which is beyond the 32-bit range. Each gives level 0.
    for (const char* name : {"japan", "", "12x", "99999999999"}) {
        const Ref<TQuillmarchLevelDef> def = CreateObject<TQuillmarchLevelDef>();
        def->SetName(name);
        EXPECT_EQ(def->GetLevelNumber(), 0) << name;
    }
}

}  // namespace
