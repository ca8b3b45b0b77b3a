// Every file of the built data, damaged each way a file is damaged (cut in
// half, overwritten by garbage, emptied, missing, a folder in its place), is
// told under its own name by the reader the game uses for it: in this
// process, under the sanitizers, one file and one damage at a time
// (tests/data/DataReaders.h). The files come from the built data folder, so
// a file that joins the data joins the check by itself; one that no reader
// of the game reads fails it, named. A picture a screen draws is read on
// demand and ahead, as a shown screen reads it, and must be told each way.
// The start's own files stop the start, which names them.
//
// That the player is then told, legibly and with a way on, is the
// damaged-files table's part (tests/app/damaged_files_test.cpp), for each
// place the game tells from.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "engine/EngineStartup.h"
#include "tests/data/DataReaders.h"
#include "tests/support/DataFiles.h"
#include "tests/support/EngineHarness.h"

namespace {

namespace fs = std::filesystem;

std::string Joined(const std::set<std::string>& told) {
    std::string text;
    for (const std::string& file : told) text += (text.empty() ? "" : ", ") + file;
    return text.empty() ? "nothing" : text;
}

class DamagedFiles : public ::testing::TestWithParam<const TDataDamage*> {
protected:
    static void SetUpTestSuite() {
        readers_ = new TDataReaders(QM_BUILT_DATA_DIR);
        indexFailure_ = new std::string();
        index_ = new std::map<std::string, size_t>(readers_->Index(*indexFailure_));
        const std::vector<std::string> start = StartFiles(readers_->Folder());
        startFiles_ = new std::set<std::string>(start.begin(), start.end());
    }
    static void TearDownTestSuite() {
        delete startFiles_;
        delete index_;
        delete indexFailure_;
        indexFailure_ = nullptr;
        delete readers_;
        startFiles_ = nullptr;
        index_ = nullptr;
        readers_ = nullptr;
        GetMultiLanguages()->Strings().Clear();
    }

    static TDataReaders* readers_;
    static std::map<std::string, size_t>* index_;
    static std::set<std::string>* startFiles_;
    static std::string* indexFailure_;
};
TDataReaders* DamagedFiles::readers_ = nullptr;
std::map<std::string, size_t>* DamagedFiles::index_ = nullptr;
std::set<std::string>* DamagedFiles::startFiles_ = nullptr;
std::string* DamagedFiles::indexFailure_ = nullptr;

// Each file the game has is read by one of its readers, or by its start.
TEST_F(DamagedFiles, EveryBuiltFileIsReadByTheGame) {
    ASSERT_FALSE(index_->empty()) << "no file was seen opened: " << *indexFailure_;
    std::string unread;
    for (const std::string& file : readers_->DataFiles())
        if (!startFiles_->count(file) && !index_->count(file)) unread += "\n  " + file;
    EXPECT_EQ(unread, "") << "no reader of the game reads these files of the built data";
}

// Each way a file is read is checked on its own: one way's report would hide
// the other's silence.
TEST_P(DamagedFiles, IsToldUnderItsOwnNameByItsReader) {
    const TDataDamage& damage = *GetParam();
    ASSERT_FALSE(index_->empty());
    std::string untold;
    size_t readAhead = 0;
    for (const std::string& file : readers_->DataFiles()) {
        const auto reader = index_->find(file);
        if (startFiles_->count(file) || reader == index_->end()) continue;
        const TDataReader& by = readers_->Readers()[reader->second];
        const std::string whole = ApplyDataDamage(damage, readers_->Folder(), file);
        std::vector<std::pair<TReadPath, std::set<std::string>>> toldBy;
        for (const TReadPath path : by.Paths()) toldBy.emplace_back(path, readers_->Read(reader->second, path));
        RestoreDataFile(readers_->Folder(), file, whole);
        readers_->Reset(reader->second);
        for (const auto& [path, told] : toldBy) {
            if (path == TReadPath::kAhead) ++readAhead;
            if (!told.count(file))
                untold += "\n  " + file + ", " + ReadPathName(path) + " (the " + by.kind + " reader" +
                          (by.name.empty() ? "" : " \"" + by.name + "\"") + " told " + Joined(told) + ")";
        }
    }
    EXPECT_EQ(untold, "") << "these files, " << damage.name << ", were not told under their own names";
    EXPECT_NE(readAhead, 0u) << "no file was read ahead, as a shown screen reads its pictures";
}

INSTANTIATE_TEST_SUITE_P(EachDamage, DamagedFiles, ::testing::ValuesIn([] {
                             std::vector<const TDataDamage*> all;
                             for (const TDataDamage& damage : kDataDamages) all.push_back(&damage);
                             return all;
                         }()),
                         [](const ::testing::TestParamInfo<const TDataDamage*>& info) {
                             return std::string(info.param->name);
                         });

// The start's own files: the start stops, and says which file, before any
// screen (the program shows its damaged-data window with those words).
TEST(DamagedStartFiles, EachStopsTheStartNamingIt) {
    ApplyQuillmarchConfiguration();
    TEngineHarness context("start", 1024, 768);
    const fs::path folder = context.Folder().Path();
    fs::copy(QM_BUILT_DATA_DIR, folder, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    const TCurrentFolder inData(folder);
    std::string untold;
    for (const std::string& file : StartFiles(folder)) {
        for (const TDataDamage& damage : kDataDamages) {
            const std::string whole = ApplyDataDamage(damage, folder, file);
            ClearStorageCache();
            LoadLanguage("");
            CreateEngine();
            const TStartDamage* told = StartDamage();
            const std::string named = told ? RelativeDataPath(told->file) : std::string();
            if (GetEngineApp()) GetEngineApp()->Done();
            RestoreDataFile(folder, file, whole);
            if (named != file)
                untold += "\n  " + file + " " + damage.name + ": " +
                          (GetEngineApp() ? "the game started" : named.empty() ? "nothing named" : "named " + named);
        }
    }
    ResetBuiltGameConfiguration();
    GetMultiLanguages()->Strings().Clear();
    EXPECT_EQ(untold, "") << "the start did not name these damaged files";
}

}  // namespace
