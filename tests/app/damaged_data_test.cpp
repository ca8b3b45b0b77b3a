// The program on a copy of the built data that a disk or a download has
// damaged, in a real window under the X display, as a player meets it: the
// pack cut short, the base texts, the game definition, the start-up's
// resource list or a font of it damaged (the window, under its title, says
// the data is damaged, names the file as the system writes it, in the pack
// that holds it, and says why in the reader's own words, in lines broken
// between words and folders, a path too long for the screen shortened in its
// middle); a data folder that is none; and the close box while the game
// loads. The program's output and the damaged data's windows are kept in
// test-artifacts/damaged-data of the build folder.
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
#include <optional>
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

// The window's rows, the empty ones below its last text left out.
std::vector<std::string> WindowLines(const TShot& shot) {
    std::vector<std::string> lines;
    const std::string text = WindowText(shot);
    for (size_t at = 0, end; (end = text.find('\n', at)) != std::string::npos; at = end + 1)
        lines.push_back(text.substr(at, end - at));
    while (!lines.empty() && lines.back().empty()) lines.pop_back();
    return lines;
}

// Rows as one text, a line each.
std::string Joined(const std::vector<std::string>& rows) {
    std::string all;
    for (const std::string& row : rows) all += row + "\n";
    return all;
}

// Every printable ASCII character has a glyph of its own, and so has the mark
// drawn for any other: no two draw alike, so the window's text reads back
// from its pixels one way only.
TEST(BuiltInFont, EachPrintableCharacterAndTheMarkHaveAGlyphOfTheirOwn) {
    std::string cells;
    for (char c = 0x21; c < 0x7F; ++c) cells += c;
    cells += kBuiltInMark;
    for (const char c : cells) {
        SCOPED_TRACE(std::string("the cell ") + c);
        const TBuiltInGlyph* glyph = FindBuiltInGlyph(c);
        ASSERT_NE(glyph, nullptr);
        EXPECT_EQ(glyph->c, c);
        EXPECT_NE(glyph->rows, decltype(glyph->rows){});
        for (const TBuiltInGlyph& other : kBuiltInGlyphs) {
            if (other.c == c) continue;
            EXPECT_NE(other.rows, glyph->rows) << "drawn as " << other.c;
        }
    }
    EXPECT_EQ(FindBuiltInGlyph(' '), nullptr);
    EXPECT_EQ(std::size(kBuiltInGlyphs), cells.size());
}

// A UTF-8 text as the window draws it: printable ASCII as it is, and a mark
// for each other character (a byte that starts no UTF-8 sequence is one).
std::string AsDrawn(std::string_view text) {
    std::string out;
    for (size_t at = 0; at < text.size();) {
        const auto byte = static_cast<unsigned char>(text[at]);
        size_t length = byte < 0x80 ? 1 : byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : byte >= 0xC0 ? 2 : 0;
        for (size_t i = 1; i < length; ++i)
            if (at + i >= text.size() || (static_cast<unsigned char>(text[at + i]) & 0xC0) != 0x80)
                length = 0;
        out += byte >= 0x20 && byte < 0x7F ? static_cast<char>(byte) : kBuiltInMark;
        at += std::max<size_t>(length, 1);
    }
    return out;
}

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

    // Waits until the no-game window's text holds each of parts (UTF-8, as
    // the program writes them), however its lines break; the shot, empty when
    // the time ran out. shown: the text as last read, for the failure's
    // message.
    TShot WaitForWindowText(const std::vector<std::string>& parts, std::string& shown) {
        return driver.WaitFor(
            [&](const TShot& s) {
                shown = WindowText(s);
                const std::string text = Squeezed(shown);
                for (const std::string& part : parts)
                    if (text.find(Squeezed(AsDrawn(part))) == std::string::npos) return false;
                return true;
            },
            kTimeout);
    }

    // Starts the program on data and waits until its window holds each of
    // parts under the title given (the X window's own, from the moment the
    // window is seen); keeps the window's
    // picture as run's, and ends it with Escape or else its close box, after
    // which the program ends with 1. The shot, empty when the text never
    // showed.
    TShot ExpectWindow(const fs::path& data, const std::string& run,
                       const std::vector<std::string>& parts, bool closeBox = false,
                       const std::string& title = kDamagedTitle) {
        const ::testing::AssertionResult launched = Launch(data, run);
        EXPECT_TRUE(launched);
        if (!launched) {
            driver.WaitForExit(milliseconds(0));  // ends it, as the next case starts its own
            return {};
        }
        // From the moment it is seen, not only once it has been drawn.
        EXPECT_EQ(driver.Title(), title) << "as the window was first seen";
        std::string shown;
        const TShot shot = WaitForWindowText(parts, shown);
        std::string expected;
        for (const std::string& part : parts) expected += "\n  " + AsDrawn(part);
        EXPECT_FALSE(shot.Empty()) << "expected:" << expected << "\nthe window shows:\n" << shown;
        if (!shot.Empty()) WriteShotPng(shot, (artifacts / (run + ".png")).string());
        EXPECT_EQ(driver.Title(), title);
        if (closeBox)
            driver.CloseWindow();
        else
            driver.Key("Escape");
        EXPECT_TRUE(driver.WaitForExit(kTimeout));
        EXPECT_EQ(driver.ExitStatus(), 1);
        return shot;
    }

    // Waits until the window's last row is last (UTF-8); the shot, empty
    // when it never was. rows: the window's rows then, or as last seen.
    TShot WaitForLastRow(const std::string& last, std::vector<std::string>& rows) {
        const std::string drawn = AsDrawn(last);
        const TShot shot = driver.WaitFor(
            [&](const TShot& s) {
                rows = WindowLines(s);
                return !rows.empty() && rows.back() == drawn;
            },
            kTimeout);
        if (!shot.Empty()) rows = WindowLines(shot);
        return shot;
    }

    static constexpr char kDamagedTitle[] = "Quillmarch: the data of the game is damaged";

    TX11Driver driver;
    std::unique_ptr<TTempDir> home;
    fs::path artifacts = fs::path(QM_ARTIFACTS_DIR) / "damaged-data";
};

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

std::string Enciphered(const std::string& plain) {
    return TCipher_Xtea(DataFileKey()).CodeString(plain, paEncode, kFormatHex) + "\n";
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

// The lines of the damaged-data window that name a file and its data folder,
// and say why it cannot be read. pack: the pack that holds the file, if one
// does.
std::vector<std::string> DamageText(const std::string& kind, const std::string& file,
                                    const std::string& pack, const fs::path& folder,
                                    const std::string& reason) {
    return {"The data of the game is damaged.",
            kind + file + (pack.empty() ? "" : "inside " + pack) + "in the data folder" +
                folder.string(),
            "cannot be read: " + reason, "Close the window or press Escape to end."};
}

// A pack cut short is no missing game: the window says that the data is
// damaged and names the definition inside the pack, in the data folder it
// names too, and the pack's reader says why.
TEST_F(DamagedData, ATruncatedPackIsNamedAsDamagedInTheWindow) {
    for (const TPackCut& cut : kPackCuts) {
        SCOPED_TRACE(cut.name);
        TTempDir data{"damaged-data"};
        ASSERT_EQ(CopyBuiltData(AppData(), QM_SGDTOOL, data.Path(), true), "");
        CutPack(data.Path() / "data.sgd", cut);
        ExpectWindow(data.Path(), std::string("pack-") + cut.name,
                     DamageText("The game definition", "ini/Quillmarch.ini", "data.sgd",
                                data.Path() / "",
                                "The pack \"data.sgd\" is damaged: it is no readable ZIP archive"));
    }
}

// A damage to a file's bytes, as a disk or a cut download makes it; one that
// gives no bytes removes the file.
struct TDamage {
    const char* name;
    std::function<std::optional<std::string>(const std::string& bytes, bool enciphered)> apply;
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
         return std::optional(damaged);
     }},
    {"truncated",
     [](const std::string& bytes, bool) { return std::optional(bytes.substr(0, bytes.size() / 2)); }},
    {"emptied", [](const std::string&, bool) { return std::optional(std::string()); }},
    {"garbage",
     [](const std::string& bytes, bool) {
         std::string garbage(bytes.size(), '\0');
         for (size_t i = 0; i < garbage.size(); ++i)
             garbage[i] = static_cast<char>((i * 37 + 11) & 0xFF);
         return std::optional(garbage);
     }},
};
const TDamage kRemoved = {"removed",
                          [](const std::string&, bool) { return std::optional<std::string>(); }};

// A file the game cannot start without: its path in the data folder, which
// the window shows, and what the window calls it.
enum class TStartFileForm { kDocument, kGlyphTable, kFontPicture };
struct TStartFile {
    const char* name;
    const char* path;
    bool enciphered;
    const char* kind;
    TStartFileForm form;
};

const TStartFile kStartFiles[] = {
    {"base_texts", "lang/default.lng", false, "The base texts", TStartFileForm::kDocument},
    {"definition", "data/ini/Quillmarch.ini", true, "The game definition",
     TStartFileForm::kDocument},
    {"startup_list", "data/resources/startup.xml", true, "The resource list",
     TStartFileForm::kDocument},
    {"font", "data/fonts/normal.xml", false, "The file", TStartFileForm::kGlyphTable},
    {"font_picture", "data/fonts/normal.png", false, "The file", TStartFileForm::kFontPicture},
};

// What the window gives as the reason for the damaged file: the XML parser's
// words on its bytes, or for a font what it lacks.
::testing::AssertionResult ExpectedReason(const TStartFile& file,
                                          const std::optional<std::string>& damaged,
                                          std::string& reason) {
    if (!damaged) {
        reason = "it is not there";
        return ::testing::AssertionSuccess();
    }
    if (file.form == TStartFileForm::kFontPicture) {
        reason = "the picture of the font \"font_normal\" cannot be decoded from it";
        return ::testing::AssertionSuccess();
    }
    const std::string parser = ParserReason(PlainText(*damaged, file.enciphered));
    if (parser.empty())
        return ::testing::AssertionFailure() << "the damage left a document that reads";
    reason = file.form == TStartFileForm::kGlyphTable && parser == "The document holds no element"
                 ? "it holds no glyph of the font \"font_normal\""
                 : "it is no valid XML: " + parser;
    return ::testing::AssertionSuccess();
}

// The base texts, the game definition, the start-up's resource list and a
// font of it (its glyph table and its picture), each damaged in each way
// (the base texts removed too, and the definition once inside an intact
// pack): the window says the data is damaged, names the file as the system
// writes it (and the pack that holds it) and the data folder, and gives the
// parser's reason (for a font, what it lacks). Escape and the close box each
// end it.
TEST_F(DamagedData, AFileTheStartNeedsDamagedIsNamedWithTheReasonInTheWindow) {
    struct TCase {
        const TStartFile& file;
        const TDamage& damage;
        bool packed;
    };
    std::vector<TCase> cases;
    for (const TStartFile& file : kStartFiles)
        for (const TDamage& damage : kDamages) cases.push_back({file, damage, false});
    cases.push_back({kStartFiles[0], kRemoved, false});
    cases.push_back({kStartFiles[1], kDamages[0], true});
    int closed = 0;
    for (const TCase& c : cases) {
        const std::string run =
            std::string(c.file.name) + "-" + c.damage.name + (c.packed ? "-packed" : "");
        SCOPED_TRACE(run);
        TTempDir data{"damaged-data"};
        ASSERT_EQ(CopyBuiltData(AppData(), QM_SGDTOOL, data.Path(), false), "");
        const std::string bytes = ReadFileBytes(data.File(c.file.path));
        ASSERT_FALSE(bytes.empty());
        const std::optional<std::string> damaged = c.damage.apply(bytes, c.file.enciphered);
        if (damaged)
            data.Write(c.file.path, *damaged);
        else
            fs::remove(data.File(c.file.path));
        std::string shown = c.file.path;
        std::string pack;
        if (c.packed) {
            ASSERT_EQ(PackDataFolder(QM_SGDTOOL, data.Path()), "");
            ASSERT_TRUE(fs::is_regular_file(data.Path() / "data.sgd"));
            ASSERT_FALSE(fs::exists(data.Path() / "data"));
            shown.erase(0, std::string("data/").size());
            pack = "data.sgd";
        }
        std::string reason;
        ASSERT_TRUE(ExpectedReason(c.file, damaged, reason));
        ExpectWindow(data.Path(), run,
                     DamageText(c.file.kind, shown, pack, data.Path() / "", reason),
                     closed++ % 2 == 1);
    }
}

// The window shows its text as the system writes it: a data folder's small
// and capital letters as they are, "/" between folders, the punctuation of
// a reason (a type named in the definition, the parser's words on a "<" in
// a value or an end tag left open), and one mark for each character beyond
// ASCII. Every
// cell of the window is a glyph of its font, and the file's row is the
// file's path exactly.
TEST_F(DamagedData, TheWindowShowsTheTextAsTheSystemWritesIt) {
    const struct {
        const char* run;
        const char* definition;  // plain
        const char* reason;      // null: the parser's words
    } cases[] = {
        {"type-with-punctuation",
         "<Game name=\"Quillmarch\" type=\"Spiel&lt;Gr\xC3\xB6\xC3\x9F" "e&gt;[1]; a=b, (c)!\"/>",
         "it names the type \"Spiel<Gr\xC3\xB6\xC3\x9F" "e>[1]; a=b, (c)!\", which is not registered"},
        {"less-than-in-a-value", "<Game type=\"Spiel<Gr\xC3\xB6\xC3\x9F" "e\"/>", nullptr},
        {"end-tag-unclosed", "<Game></Game type>", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.run);
        TTempDir base{"damaged-data"};
        const fs::path data = base.Path() / "MixedCase Data" / "Spiele-Gr\xC3\xB6\xC3\x9F" "e";
        fs::create_directories(data.parent_path());
        ASSERT_EQ(CopyBuiltData(AppData(), QM_SGDTOOL, data, false), "");
        std::ofstream(data / "data/ini/Quillmarch.ini", std::ios::binary | std::ios::trunc)
            << Enciphered(c.definition);
        const std::string reason =
            c.reason ? c.reason : "it is no valid XML: " + ParserReason(c.definition);
        ASSERT_NE(reason, "it is no valid XML: ");
        const TShot shot =
            ExpectWindow(data, c.run,
                         DamageText("The game definition", "data/ini/Quillmarch.ini", "",
                                    data / "", reason));
        if (shot.Empty()) continue;
        const std::vector<std::string> rows = WindowLines(shot);
        const std::string all = Joined(rows);
        EXPECT_EQ(all.find('\x01'), std::string::npos) << "a cell no glyph of the font:\n" << all;
        EXPECT_NE(std::find(rows.begin(), rows.end(), "  data/ini/Quillmarch.ini"), rows.end())
            << all;
    }
}

// The window's lines, on a data folder whose path takes many lines and a
// pack cut short: each line of the text is broken at a blank or after a
// "/", never inside a word, and every line is there, down to the last.
TEST_F(DamagedData, TheWindowBreaksItsLinesBetweenWordsAndFoldersAndShowsThemAll) {
    TTempDir base{"damaged-data"};
    fs::path folder = base.Path();
    for (int i = 0; i < 15; ++i) folder /= "a-folder-whose-name-is-long-" + std::to_string(i);
    fs::create_directories(folder.parent_path());
    ASSERT_EQ(CopyBuiltData(AppData(), QM_SGDTOOL, folder, true), "");
    CutPack(folder / "data.sgd", kPackCuts[0]);
    const std::vector<std::string> text = {
        "The data of the game is damaged.",
        "",
        "The game definition",
        "  ini/Quillmarch.ini",
        "inside data.sgd",
        "in the data folder",
        "  " + folder.string() + "/",
        "cannot be read:",
        "The pack \"data.sgd\" is damaged: it is no readable ZIP archive",
        "",
        "Close the window or press Escape to end."};

    ASSERT_TRUE(Launch(folder, "long-lines"));
    std::vector<std::string> shown;
    const TShot shot = WaitForLastRow(text.back(), shown);
    if (!shot.Empty()) WriteShotPng(shot, (artifacts / "long-lines.png").string());
    SCOPED_TRACE("the window shows:\n" + Joined(shown));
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

// A data folder whose path is about 1,500 characters long: the window is no
// taller than the screen, its heading and its last line are in it, and the
// folder's rows hold the path shortened in its middle: its start and its end
// as they are, "..." between them, every other line whole.
TEST_F(DamagedData, AVeryLongDataPathIsShortenedInItsMiddleAndTheWindowFitsTheScreen) {
    TTempDir base{"damaged-data"};
    fs::path folder = base.Path();
    while (folder.string().size() < 1500)
        folder /= "Folder-" + std::to_string(folder.string().size()) + "-of-a-long-path";
    fs::create_directories(folder.parent_path());
    ASSERT_EQ(CopyBuiltData(AppData(), QM_SGDTOOL, folder, true), "");
    CutPack(folder / "data.sgd", kPackCuts[0]);
    const std::string path = folder.string() + "/";

    ASSERT_TRUE(Launch(folder, "very-long-path"));
    std::vector<std::string> rows;
    const TShot shot = WaitForLastRow("Close the window or press Escape to end.", rows);
    SCOPED_TRACE("the window shows:\n" + Joined(rows));
    ASSERT_FALSE(shot.Empty()) << "the last line never showed";
    WriteShotPng(shot, (artifacts / "very-long-path.png").string());
    EXPECT_LE(shot.height, driver.ScreenHeight());
    EXPECT_LE(shot.height, 768 - 48) << "no room for a title bar and a panel";
    ASSERT_GE(rows.size(), 8u);
    EXPECT_EQ(rows.front(), "The data of the game is damaged.");
    const auto at = [&](const std::string& row) {
        return size_t(std::find(rows.begin(), rows.end(), row) - rows.begin());
    };
    const size_t from = at("in the data folder") + 1, to = at("cannot be read:");
    ASSERT_LT(from, to);
    ASSERT_LT(to, rows.size());
    EXPECT_EQ(std::vector<std::string>(rows.begin(), rows.begin() + from),
              (std::vector<std::string>{"The data of the game is damaged.", "",
                                        "The game definition", "  ini/Quillmarch.ini",
                                        "inside data.sgd", "in the data folder"}));
    // The folder's rows go on after a "/" (the shortening's "..." may stand
    // there too), each indented as the first.
    std::string shown;
    for (size_t i = from; i < to; ++i) {
        ASSERT_TRUE(rows[i].starts_with("  ")) << rows[i];
        shown += rows[i].substr(2);
    }
    const size_t dots = shown.find("...");
    ASSERT_NE(dots, std::string::npos) << "the folder is not shortened: " << shown;
    const std::string start = shown.substr(0, dots), end = shown.substr(dots + 3);
    EXPECT_FALSE(start.empty());
    EXPECT_FALSE(end.empty());
    EXPECT_TRUE(path.starts_with(start)) << start;
    EXPECT_TRUE(path.ends_with(end)) << end;
    EXPECT_LT(start.size() + end.size(), path.size());
    EXPECT_LE(std::max(start.size(), end.size()) - std::min(start.size(), end.size()), 1u)
        << "not shortened in its middle";
    std::string reason;
    for (size_t i = to + 1; i + 2 < rows.size(); ++i) reason += rows[i];
    EXPECT_EQ(Squeezed(reason),
              Squeezed("The pack \"data.sgd\" is damaged: it is no readable ZIP archive"));
    EXPECT_EQ(rows[rows.size() - 2], "");
    driver.Key("Escape");
    ASSERT_TRUE(driver.WaitForExit(kTimeout));
    EXPECT_EQ(driver.ExitStatus(), 1);
}

// A data folder without the game: its window, under its own title, says so
// and names the definition and the folder as the system writes them.
TEST_F(DamagedData, AFolderWithoutTheGameSaysSoUnderItsTitle) {
    TTempDir data{"Empty-Data"};
    ExpectWindow(data.Path(), "no-game",
                 {"The game is not there yet.",
                  "There is no game definition data/ini/Quillmarch.ini in the data folder " +
                      (data.Path() / "").string(),
                  "Close the window or press Escape to end."},
                 false, "Quillmarch: the game is not there yet");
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
    data.Write("data/resources/base.xml", Enciphered(plain));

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
