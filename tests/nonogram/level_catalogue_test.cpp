// Level files with pieces missing or repeated, read through a catalogue
// entry: every row kept in file order, settings from "extraparams" only, the
// entry's values over the file's; and a catalogue whose keys repeat.
#include <gtest/gtest.h>

#include <string>

#include "core/storage/XMLStorage.h"
#include "game/GameLevelDefs.h"
#include "nonogram/LevelDefs.h"
#include "tests/nonogram/LevelCatalogue.h"
#include "tests/support/LogCapture.h"
#include "tests/support/TempDir.h"

namespace {

// Builds one catalogue element. The key goes in the "level" attribute and the path in the
// "filename" param, along with a fixed DisplayName "entry" and level_type "nonogram". Both strings
// are pasted in as they are, so callers pass plain keys and temp-folder paths.
std::string CatalogueEntry(const std::string& key, const std::string& file) {
    return "<level level=\"" + key + "\"><properties><param name=\"filename\" value=\"" + file +
           "\"/><param name=\"DisplayName\" value=\"entry\"/>"
           "<param name=\"level_type\" value=\"nonogram\"/></properties></level>";
}

// "number|title|rows=..|cols=..|cells,cells|DisplayName|own".
std::string Describe(const Ref<IQuillmarchLevelDef>& def) {
    // A failed load gives a null definition, which describes as "null". The last two cases expect
    // that.
    if (!def) return "null";
    // Missing properties print as empty strings, so "<level/>" starts as "0||rows=|cols=|".
    std::string text = std::to_string(def->GetLevelNumber()) + "|" +
                       def->GetProperty("LevelName").ToString() +
                       "|rows=" + def->GetProperty("rows").ToString() +
                       "|cols=" + def->GetProperty("cols").ToString() + "|";
    const Ref<ILevelDefRowCollection> rows = def->GetRows();
    // Every row's cells are joined by commas in index order, so a lost, repeated or reordered row
    // changes the string.
    for (int32_t i = 0; i < rows->GetCount(); ++i) {
        text += (i ? "," : "") + rows->GetItem(Variant(i))->GetCells();
    }
    // The last two fields come from the merged params. DisplayName reads "entry" in every loaded
    // case because the entry's value wins over the file's.
    const Ref<IParamCollection> params = def->GetParams();
    return text + "|" + params->GetValue("DisplayName", Variant()).ToString() + "|" +
           params->GetValue("own", Variant()).ToString();
}

// The storage cache is cleared before and after each test so that a file loaded in one test is not
// served from the cache in another. folder_ is the temp directory every level file is written to.
class LevelCatalogue : public ::testing::Test {
protected:
    void SetUp() override { ClearStorageCache(); }
    void TearDown() override { ClearStorageCache(); }
    TTempDir folder_{"catalogue"};
};

TEST_F(LevelCatalogue, LevelFilesWithPiecesMissingOrRepeated) {
    // Each case holds its label, the raw text of the level file, and the Describe string its load
    // must give.
    struct Case {
        const char* what;
        const char* file;
        const char* expected;
    } cases[] = {
        {"complete", R"(<level name="7" LevelName="Crane" extraparams="rows=2\cols=3">
            <properties><param name="own" value="x"/></properties>
            <rows><row name="0" cells="101"/><row name="1" cells="0F0"/></rows></level>)",
         "7|Crane|rows=2|cols=3|101,0F0|entry|x"},
        {"nothing but the root", R"(<level/>)", "0||rows=|cols=||entry|"},
        {"no rows", R"(<level name="3" extraparams="rows=2\cols=2"/>)", "3||rows=2|cols=2||entry|"},
        {"an empty extraparams", R"(<level extraparams=""><rows><row cells="1"/></rows></level>)",
         "0||rows=|cols=|1|entry|"},
        // A repeated name, or none, still keeps every row in its place.
        {"repeated row names", R"(<level><rows><row name="a" cells="1"/><row name="a" cells="2"/>
            <row cells="3"/><row name="b" cells="4"/><row cells="5"/><row name="a" cells="6"/>
            </rows></level>)",
         "0||rows=|cols=|1,2,3,4,5,6|entry|"},
        // Braces go, blanks around "=" go, the last of a repeated name holds.
        {"extraparams", R"(<level extraparams="rows = 4\pic={a=b}\rows=5\cols=1\noequals"/>)",
         "0||rows=5|cols=1||entry|"},
        // The file's "DisplayName" gives way to the entry's.
        {"the entry's values first", R"(<level><properties>
            <param name="DisplayName" value="file"/><param name="own" value="kept"/>
            </properties></level>)",
         "0||rows=|cols=||entry|kept"},
        {"another kind of object", R"(<level type="QuillmarchLevelDefRef"/>)", "null"},
        {"no XML", "not xml", "null"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The file is named after c.what, so every case needs a distinct label or it would
        // overwrite another's file.
        const std::string file = folder_.Write(std::string(c.what) + ".xml", c.file);
        // Each case gets a fresh one-entry catalogue keyed "k" that points at that case's file.
        const auto levels = Catalogue(CatalogueEntry("k", file));
        const Ref<IQuillmarchLevelDefRef> entry = levels->GetItemByName("k");
        ASSERT_TRUE(entry);
        // The log is captured for the load only; this test asserts nothing about it.
        TLogCapture log;
        EXPECT_EQ(Describe(entry->LoadLevelDef()), c.expected);
    }
}

// Both rows are named "a". Lookup by index keeps the second row's own name, while lookup by name
// returns the first row, whose cells are "1".
TEST_F(LevelCatalogue, RowsKeepTheirNamesAndTheFirstOfANameIsFound) {
    const std::string file = folder_.Write(
        "rows.xml",
        R"(<level><rows><row name="a" cells="1"/><row name="a" cells="2"/></rows></level>)");
    const Ref<IQuillmarchLevelDef> def =
        Catalogue(CatalogueEntry("k", file))->GetItem(Variant(0))->LoadLevelDef();
    ASSERT_TRUE(def);
    const Ref<ILevelDefRowCollection> rows = def->GetRows();
    ASSERT_EQ(rows->GetCount(), 2);
    EXPECT_EQ(rows->GetItem(Variant(1))->GetName(), "a");
    EXPECT_EQ(rows->GetItem(Variant("a"))->GetCells(), "1");
}

// The ref holds no loaded copy. Each LoadLevelDef yields a new object from the file's current
// contents, and the first object keeps the value it was loaded with.
TEST_F(LevelCatalogue, EachLoadReadsTheFileAfresh) {
    const std::string file = folder_.Write("l.xml", R"(<level LevelName="one"/>)");
    const Ref<IQuillmarchLevelDefRef> entry = Catalogue(CatalogueEntry("k", file))->GetItemByName("k");
    const Ref<IQuillmarchLevelDef> first = entry->LoadLevelDef();
    folder_.Write("l.xml", R"(<level LevelName="two"/>)");
    // Without this clear, the second load could be served the cached storage of the old file
    // contents.
    ClearStorageCache();
    const Ref<IQuillmarchLevelDef> second = entry->LoadLevelDef();
    ASSERT_TRUE(first && second);
    EXPECT_NE(first.get(), second.get());
    EXPECT_EQ(first->GetProperty("LevelName").ToString(), "one");
    EXPECT_EQ(second->GetProperty("LevelName").ToString(), "two");
}

// Four entries: "b", "a", "b" again, and one with no "level" attribute. The second "b" is dropped
// with a LEVEL log line, leaving three entries in file order. The keyless one stays at index 2.
TEST_F(LevelCatalogue, EntriesInFileOrderAndARepeatedKeyKeepsTheFirst) {
    TLogCapture log;
    const auto levels =
        Catalogue(CatalogueEntry("b", "b.xml") + CatalogueEntry("a", "a.xml") + CatalogueEntry("b", "second.xml") +
                  R"(<level name="only_name"><properties/></level>)");
    ASSERT_EQ(levels->GetCount(), 3);
    EXPECT_EQ(levels->GetItem(Variant(0))->GetLevel(), "b");
    EXPECT_EQ(levels->GetItem(Variant(1))->GetLevel(), "a");
    EXPECT_EQ(levels->GetItemByName("b")->GetFileName(), "b.xml");
    EXPECT_TRUE(log.Has({"LEVEL", "\"b\" twice"}));
    // Without "level" the entry has no key; its "name" is not one either.
    EXPECT_EQ(levels->GetItem(Variant(2))->GetLevel(), "");
    EXPECT_FALSE(levels->GetItemByName("only_name"));
    EXPECT_EQ(levels->GetItem(Variant(2))->GetFileName(), "");
    // A key that appears nowhere finds nothing rather than falling back to another entry.
    EXPECT_FALSE(levels->GetItemByName("c"));
}

// A plain TLevelDefRef, not the Quillmarch ref, loaded from XML still produces a definition that
// queries as IQuillmarchLevelDef, because the default definition type is "QuillmarchLevelDef".
TEST_F(LevelCatalogue, TheShellsCataloguesMakeThisGamesDefinitionsByDefault) {
    EXPECT_EQ(GetDefaultLevelDefType(), "QuillmarchLevelDef");
    const std::string file =
        folder_.Write("shell.xml", R"(<level LevelName="Shell" extraparams="rows=3"/>)");
    const Ref<TLevelDefRef> entry = CreateObject<TLevelDefRef>();
    ASSERT_TRUE(LoadPersistObject(
        Ref<IInterface>(entry),
        LoadStorageFromXML(R"(<level level="4"><properties><param name="filename" value=")" + file +
                           R"("/></properties></level>)")));
    const Ref<IQuillmarchLevelDef> def = Query<IQuillmarchLevelDef>(entry->LoadLevelDef());
    ASSERT_TRUE(def);
    EXPECT_EQ(def->GetProperty("rows").ToString(), "3");
    // The entry's "filename" param is merged into the definition's params, just as it is for
    // catalogue entries.
    EXPECT_EQ(def->GetParams()->GetValue("filename", Variant()).ToString(), file);
}

}  // namespace
