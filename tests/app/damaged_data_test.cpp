// The program on a copy of the built data that a disk or a download has
// damaged, in a real window under the X display, as a player meets it: the
// base language file missing or damaged (the game goes on, its captions
// blank, and one line says why); the pack cut short, the game definition,
// the start-up's resource list or a font of it damaged (the window says the
// data is damaged, names the file and says why, in lines broken between
// words and folders); a data folder that is none; and the close box while
// the game loads. The program's output and the damaged data's windows are
// kept in test-artifacts/damaged-data of the build folder.
#include <gtest/gtest.h>

#include <signal.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "app/BuiltInText.h"
#include "core/packs/Cipher.h"
#include "core/storage/XMLStorage.h"
#include "engine/EngineStartup.h"
#include "game/GameConfig.h"
#include "tests/app/AppUnderTest.h"
#include "tests/app/BuiltInWindowText.h"
#include "tests/app/InputLogReader.h"
#include "tests/app/X11Driver.h"
#include "tests/support/BuiltDataCopy.h"
#include "tests/support/TempDir.h"

namespace {

namespace fs = std::filesystem;
using std::chrono::milliseconds;

const milliseconds kTimeout(20000);

class DamagedData : public ::testing::Test {
protected:
    void SetUp() override {
        QM_REQUIRE_X_DISPLAY(driver);
        fs::create_directories(artifacts);
    }

    // Starts the program on data, its player data in a new folder of its
    // own, and waits for its window.
    ::testing::AssertionResult Launch(const TTempDir& data, const std::string& run,
                                      std::vector<std::string> environment = {}) {
        return Launch(data.Path(), run, std::move(environment));
    }
    ::testing::AssertionResult Launch(const fs::path& data, const std::string& run,
                                      std::vector<std::string> environment = {}) {
        if (!Start(data, run, std::move(environment)))
            return ::testing::AssertionFailure() << "the program did not start";
        if (!driver.WaitForWindow(kTimeout))
            return ::testing::AssertionFailure() << "no window; see " << LogPath(run);
        return ::testing::AssertionSuccess();
    }

    bool Start(const fs::path& data, const std::string& run, std::vector<std::string> environment) {
        home = std::make_unique<TTempDir>("damaged-home");
        environment.push_back(AppAsanOptions());
        environment.push_back("XDG_DATA_HOME=" + home->Path().string());
        return driver.Start(AppProgram(), {"--data", data.string()}, LogPath(run), environment);
    }

    std::string LogPath(const std::string& run) const {
        return (artifacts / (run + ".log")).string();
    }

    // The program's standard output and error, one string per line.
    std::vector<std::string> Output(const std::string& run) const {
        std::ifstream in(LogPath(run));
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        return lines;
    }

    // Waits until the no-game window's text holds each of parts, however its
    // lines break; the shot, empty when the time ran out. shown: the text as
    // last read, for the failure's message.
    TShot WaitForWindowText(const std::vector<std::string>& parts, std::string& shown) {
        return driver.WaitFor(
            [&](const TShot& s) {
                shown = WindowText(s);
                const std::string text = Squeezed(shown);
                for (const std::string& part : parts)
                    if (text.find(Squeezed(part)) == std::string::npos) return false;
                return true;
            },
            kTimeout);
    }

    TX11Driver driver;
    std::unique_ptr<TTempDir> home;
    fs::path artifacts = fs::path(QM_ARTIFACTS_DIR) / "damaged-data";
};

// Missing, empty or garbled, the base language file is one line of the
// program's output, and the game goes on to its main menu, which asks for a
// player at once and takes one.
TEST_F(DamagedData, ABaseLanguageFileMissingOrDamagedLeavesTheGameRunning) {
    const struct {
        const char* run;
        const char* text;    // the file; null: none
        const char* damage;  // what the line says is wrong; empty: nothing
    } cases[] = {
        {"language-missing", nullptr, ""},
        {"language-empty", "", " (The document holds no element)"},
        {"language-garbled", "<language id=\"\"><strings><string name\"yes\">Yes</string>",
         " (\"=\" expected)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.run);
        TTempDir data{"damaged-data"};
        ASSERT_EQ(CopyBuiltData(AppData(), QM_SGDTOOL, data.Path(), false), "");
        const fs::path language = data.Path() / "lang" / "default.lng";
        fs::remove(language);
        if (c.text) data.Write("lang/default.lng", c.text);
        const std::string inputLog = (artifacts / (std::string(c.run) + "-input.log")).string();
        fs::remove(inputLog);
        TInputLogReader window;
        window.Open(inputLog);
        ASSERT_TRUE(Launch(data, c.run, {"QM_INPUT_LOG=" + inputLog}));
        const auto settled = [&](const std::string& stack) {
            return window.WaitFor(
                [&](const std::vector<std::string>&) { return window.Settled(stack); },
                [&] { return driver.Running(); }, kTimeout);
        };
        EXPECT_TRUE(settled("GS_Main GS_NewUser"))
            << "the main menu never asked for a player; the stack: " << window.Stack();
        // Captions or not, a player is made and the menu is the game's.
        driver.Type("Ada");
        driver.Key("Return");
        EXPECT_TRUE(settled("GS_Main"))
            << "the new player was not taken; the stack: " << window.Stack();
        driver.Signal(SIGTERM);
        ASSERT_TRUE(driver.WaitForExit(kTimeout));
        EXPECT_EQ(driver.ExitStatus(), 0);

        std::vector<std::string> named;
        for (const std::string& line : Output(c.run))
            if (line.find("default.lng") != std::string::npos) named.push_back(line);
        EXPECT_EQ(
            named,
            std::vector<std::string>{
                "quillmarch: LANGUAGE: the base texts \"lang\\default.lng\" that the start-up "
                "loads cannot be read" +
                std::string(c.damage) + ": captions stay blank"});
    }
}

// A pack cut short is no missing game: the window says that the data is
// damaged and names the pack, in the data folder it names too.
TEST_F(DamagedData, ATruncatedPackIsNamedAsDamagedInTheWindow) {
    for (const TPackCut& cut : kPackCuts) {
        SCOPED_TRACE(cut.name);
        const std::string run = std::string("pack-") + cut.name;
        TTempDir data{"damaged-data"};
        ASSERT_EQ(CopyBuiltData(AppData(), QM_SGDTOOL, data.Path(), true), "");
        CutPack(data.Path() / "data.sgd", cut);
        ASSERT_TRUE(Launch(data, run));
        std::string shown;
        const TShot shot = WaitForWindowText(
            {"The data of the game is damaged.",
             "The pack \"data.sgd\" is damaged: it is no readable ZIP archive", data.Path().string()},
            shown);
        EXPECT_FALSE(shot.Empty()) << "the window shows:\n" << shown;
        if (!shot.Empty()) WriteShotPng(shot, (artifacts / (run + ".png")).string());
        driver.Key("Escape");
        ASSERT_TRUE(driver.WaitForExit(kTimeout));
        EXPECT_EQ(driver.ExitStatus(), 1);
    }
}

// A text as the window draws it: capitals, and "?" for a character its font
// lacks.
std::string AsDrawn(std::string_view text) {
    std::string out;
    for (const char c : text) {
        const TBuiltInGlyph* glyph = FindBuiltInGlyph(c);
        out += glyph ? glyph->c : ' ';
    }
    return out;
}

// The window's rows, the empty ones below its last text left out.
std::vector<std::string> WindowLines(const TShot& shot) {
    std::vector<std::string> lines;
    const std::string text = WindowText(shot);
    for (size_t at = 0, end; (end = text.find('\n', at)) != std::string::npos; at = end + 1)
        lines.push_back(text.substr(at, end - at));
    while (!lines.empty() && lines.back().empty()) lines.pop_back();
    return lines;
}

// The key the build enciphers the game definition and the resource lists
// with.
const std::string& DataFileKey() {
    static const std::string key = [] {
        ApplyQuillmarchConfiguration();
        return GetDataFileKey();
    }();
    return key;
}

std::string PlainText(const std::string& bytes, bool enciphered) {
    return enciphered ? TCipher_Xtea(DataFileKey()).CodeString(bytes, paDecode, kFormatHex) : bytes;
}

// What the XML parser says of a text; empty when it reads.
std::string ParserReason(const std::string& plain) {
    try {
        LoadStorageFromXML(plain);
    } catch (const std::exception& e) {
        return e.what();
    }
    return "";
}

// A damage to a file's bytes, as a disk or a cut download makes it.
struct TDamage {
    const char* name;
    std::function<std::string(const std::string& bytes, bool enciphered)> apply;
};

const TDamage kDamages[] = {
    // The first letter of the root's end tag: any other byte there is a
    // document that does not close. In an enciphered file it is one of the
    // hexadecimal digits of the cipher byte that holds it.
    {"one_byte_flipped",
     [](const std::string& bytes, bool enciphered) {
         // A picture's: the first letter of its header chunk's name.
         const std::string plain = PlainText(bytes, enciphered);
         const size_t at =
             plain.starts_with("\x89PNG") ? plain.find("IHDR") : plain.rfind("</") + 2;
         std::string damaged = bytes;
         if (enciphered) {
             char& digit = damaged.at(2 * at);
             digit = digit == '9' ? 'A' : digit == 'F' ? '0' : static_cast<char>(digit + 1);
         } else {
             damaged.at(at) ^= 0x01;
         }
         return damaged;
     }},
    {"truncated", [](const std::string& bytes, bool) { return bytes.substr(0, bytes.size() / 2); }},
    {"emptied", [](const std::string&, bool) { return std::string(); }},
    {"garbage",
     [](const std::string& bytes, bool) {
         std::string garbage(bytes.size(), '\0');
         for (size_t i = 0; i < garbage.size(); ++i)
             garbage[i] = static_cast<char>((i * 37 + 11) & 0xFF);
         return garbage;
     }},
};

// A file the game cannot start without, as the window names it.
enum class TStartFileForm { kDocument, kGlyphTable, kFontPicture };
struct TStartFile {
    const char* name;
    const char* path;  // in the data folder
    bool enciphered;
    const char* kind;
    const char* named;
    TStartFileForm form;
};

const TStartFile kStartFiles[] = {
    {"definition", "data/ini/Quillmarch.ini", true, "The game definition",
     "data\\ini\\Quillmarch.ini", TStartFileForm::kDocument},
    {"startup_list", "data/resources/startup.xml", true, "The resource list",
     "data\\resources\\startup.xml", TStartFileForm::kDocument},
    {"font", "data/fonts/normal.xml", false, "The file", "data/fonts/normal.xml",
     TStartFileForm::kGlyphTable},
    {"font_picture", "data/fonts/normal.png", false, "The file", "data\\fonts\\normal.png",
     TStartFileForm::kFontPicture},
};

// What the window gives as the reason for the damaged text: the XML parser's
// words, or for a font what it lacks.
::testing::AssertionResult ExpectedReason(const TStartFile& file, const std::string& damaged,
                                          std::string& reason) {
    if (file.form == TStartFileForm::kFontPicture) {
        reason = "the picture of the font \"font_normal\" cannot be decoded from it";
        return ::testing::AssertionSuccess();
    }
    const std::string parser = ParserReason(PlainText(damaged, file.enciphered));
    if (parser.empty())
        return ::testing::AssertionFailure() << "the damage left a document that reads";
    reason = file.form == TStartFileForm::kGlyphTable && parser == "The document holds no element"
                 ? "it holds no glyph of the font \"font_normal\""
                 : "it is no valid XML: " + parser;
    return ::testing::AssertionSuccess();
}

// The game definition, the start-up's resource list and a font of it (its
// glyph table and its picture), each damaged in each way (and the definition
// once inside an intact pack): the window says the data is damaged, names
// the file and the data folder, and gives the parser's reason (for a font,
// what it lacks). Escape and the close box each end it.
TEST_F(DamagedData, AFileTheStartNeedsDamagedIsNamedWithTheReasonInTheWindow) {
    struct TCase {
        const TStartFile& file;
        const TDamage& damage;
        bool packed;
    };
    std::vector<TCase> cases;
    for (const TStartFile& file : kStartFiles)
        for (const TDamage& damage : kDamages) cases.push_back({file, damage, false});
    cases.push_back({kStartFiles[0], kDamages[0], true});
    int closed = 0;
    for (const TCase& c : cases) {
        const std::string run =
            std::string(c.file.name) + "-" + c.damage.name + (c.packed ? "-packed" : "");
        SCOPED_TRACE(run);
        TTempDir data{"damaged-data"};
        ASSERT_EQ(CopyBuiltData(AppData(), QM_SGDTOOL, data.Path(), false), "");
        const std::string bytes = ReadFileBytes(data.File(c.file.path));
        ASSERT_FALSE(bytes.empty());
        const std::string damaged = c.damage.apply(bytes, c.file.enciphered);
        data.Write(c.file.path, damaged);
        if (c.packed) {
            ASSERT_EQ(PackDataFolder(QM_SGDTOOL, data.Path()), "");
        }

        std::string reason;
        ASSERT_TRUE(ExpectedReason(c.file, damaged, reason));
        const std::string named = AsDrawn(std::string(c.file.kind) + c.file.named +
                                          "in the data folder" + data.Path().string());
        const std::string why = AsDrawn("cannot be read: " + reason);

        const ::testing::AssertionResult launched = Launch(data, run);
        EXPECT_TRUE(launched);
        if (!launched) continue;
        std::string shown;
        const TShot shot =
            WaitForWindowText({AsDrawn("The data of the game is damaged."), named, why}, shown);
        EXPECT_FALSE(shot.Empty())
            << "expected " << named << " and " << why << "; the window shows:\n"
            << shown;
        if (!shot.Empty()) WriteShotPng(shot, (artifacts / (run + ".png")).string());
        if (closed++ % 2 == 0)
            driver.Key("Escape");
        else
            driver.CloseWindow();
        EXPECT_TRUE(driver.WaitForExit(kTimeout));
        EXPECT_EQ(driver.ExitStatus(), 1);
    }
}

// The window's lines, on a data folder whose path takes many lines and a
// pack cut short: each line of the text is broken at a blank or after a
// "/", never inside a word, and every line is there, down to the last.
TEST_F(DamagedData, TheWindowBreaksItsLinesBetweenWordsAndFoldersAndShowsThemAll) {
    TTempDir base{"damaged-data"};
    fs::path folder = base.Path();
    for (int i = 0; i < 14; ++i) folder /= "a-folder-whose-name-is-long-" + std::to_string(i);
    fs::create_directories(folder.parent_path());
    ASSERT_EQ(CopyBuiltData(AppData(), QM_SGDTOOL, folder, true), "");
    CutPack(folder / "data.sgd", kPackCuts[0]);
    const std::vector<std::string> text = {
        "The data of the game is damaged.",
        "",
        "The game definition",
        "  data\\ini\\Quillmarch.ini",
        "in the data folder",
        "  " + folder.string() + "/",
        "cannot be read:",
        "The pack \"data.sgd\" is damaged: it is no readable ZIP archive",
        "",
        "Close the window or press Escape to end."};

    ASSERT_TRUE(Launch(folder, "long-lines"));
    const std::string last = AsDrawn(text.back());
    const TShot shot = driver.WaitFor(
        [&](const TShot& s) {
            const std::vector<std::string> lines = WindowLines(s);
            return !lines.empty() && lines.back() == last;
        },
        kTimeout);
    const std::vector<std::string> shown =
        shot.Empty() ? WindowLines(driver.Shot()) : WindowLines(shot);
    if (!shot.Empty()) WriteShotPng(shot, (artifacts / "long-lines.png").string());
    std::string all;
    for (const std::string& line : shown) all += line + "\n";
    SCOPED_TRACE("the window shows:\n" + all);
    EXPECT_FALSE(shot.Empty()) << "the last line never showed";
    EXPECT_GT(shown.size(), size_t(480 / TBuiltInTextLayout::kLine));  // more than 480 pixels hold

    size_t row = 0;
    for (const std::string& line : text) {
        std::string rest = AsDrawn(line);
        for (bool first = true;; first = false) {
            ASSERT_LT(row, shown.size()) << "the window ends before \"" << rest << "\"";
            std::string piece = shown[row++];
            if (!first)
                piece.erase(0, piece.find_first_not_of(' ') == std::string::npos
                                   ? piece.size()
                                   : piece.find_first_not_of(' '));
            ASSERT_EQ(rest.substr(0, piece.size()), piece) << "row " << row;
            rest.erase(0, piece.size());
            if (rest.empty()) break;
            if (rest[0] == ' ') {
                rest.erase(0, rest.find_first_not_of(' '));
            } else {
                ASSERT_TRUE(piece.back() == '/' || piece.back() == '\\')
                    << "row " << row << " breaks a word: \"" << piece << "\" then \"" << rest
                    << "\"";
            }
        }
    }
    EXPECT_EQ(row, shown.size()) << "rows below the text";
    driver.Key("Escape");
    ASSERT_TRUE(driver.WaitForExit(kTimeout));
    EXPECT_EQ(driver.ExitStatus(), 1);
}

// --data naming what is no folder: the program says which it is, and ends.
TEST_F(DamagedData, ADataFolderThatIsNoFolderIsSaidToBeWhatItIs) {
    TTempDir base{"damaged-data"};
    const std::string file = base.Write("quillmarch-data.sgd", "a file");
    const struct {
        const char* run;
        std::string path;
        const char* says;
    } cases[] = {
        {"data-a-file", file, "is not a folder"},
        {"data-nothing", base.File("nothing-here"), "does not exist"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.run);
        ASSERT_TRUE(Start(c.path, c.run, {}));
        ASSERT_TRUE(driver.WaitForExit(kTimeout));
        EXPECT_EQ(driver.ExitStatus(), 1);
        EXPECT_EQ(Output(c.run),
                  std::vector<std::string>{"quillmarch: the data folder " + c.path + " " + c.says});
    }
}

// The close box while the game loads behind its splash ends the game at
// once: nothing is in play yet to ask about. The copy's second resource list
// is made long with more pictures, so that the load lasts well beyond the
// close on any machine; the program says through its input log when the
// splash shows, which is when the load begins.
using GameStart = DamagedData;

TEST_F(GameStart, TheCloseBoxWhileTheGameLoadsEndsItWithoutAQuestion) {
    TTempDir data{"damaged-data"};
    ASSERT_EQ(CopyBuiltData(AppData(), QM_SGDTOOL, data.Path(), false), "");
    const std::string list = data.File("data/resources/base.xml");
    std::string plain = PlainText(ReadFileBytes(list), true);
    const size_t end = plain.rfind("</content>");
    ASSERT_NE(end, std::string::npos);
    std::string more;
    for (int i = 0; i < 3000; ++i)
        more += "<resource name=\"caret_" + std::to_string(i) +
                "\" type=\"ImageResource\" format=\"png\" file=\"data\\images\\caret.png\"/>\n";
    plain.insert(end, more);
    data.Write("data/resources/base.xml",
               TCipher_Xtea(DataFileKey()).CodeString(plain, paEncode, kFormatHex) + "\n");

    const std::string inputLog = (artifacts / "close-while-loading-input.log").string();
    fs::remove(inputLog);
    TInputLogReader window;
    window.Open(inputLog);
    ASSERT_TRUE(Launch(data, "close-while-loading", {"QM_INPUT_LOG=" + inputLog}));
    const auto has = [](const std::vector<std::string>& lines, const std::string& line) {
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    };
    ASSERT_TRUE(window.WaitFor(
        [&](const std::vector<std::string>& lines) { return has(lines, "screens GS_Splash"); },
        [&] { return driver.Running(); }, kTimeout))
        << "the splash never showed";
    driver.CloseWindow();
    ASSERT_TRUE(driver.WaitForExit(kTimeout)) << "the game went on; the stack: " << window.Stack();
    EXPECT_EQ(driver.ExitStatus(), 0);
    window.Poll();
    EXPECT_FALSE(has(window.Lines(), "screens GS_Main")) << "the load ran to its end";
}

}  // namespace
