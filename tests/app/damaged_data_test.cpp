// The program on a copy of the built data that a disk or a download has
// damaged, in a real window under the X display, as a player meets it: the
// base language file missing or damaged (the game goes on, its captions
// blank, and one line says why), and the pack cut short (the window says the
// data is damaged and names the pack). The program's output and the
// damaged pack's window are kept in test-artifacts/damaged-data of the build
// folder.
#include <gtest/gtest.h>

#include <signal.h>

#include <array>
#include <cctype>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "app/BuiltInText.h"
#include "tests/app/AppUnderTest.h"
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
        if (!TX11Driver::DisplayNamed()) GTEST_SKIP() << "no X display (DISPLAY is not set)";
        ASSERT_TRUE(driver.Connected())
            << "the X display " << std::getenv("DISPLAY") << " could not be opened";
        fs::create_directories(artifacts);
    }

    // Starts the program on data, its player data in a new folder of its
    // own, and waits for its window.
    ::testing::AssertionResult Launch(const TTempDir& data, const std::string& run,
                                      std::vector<std::string> environment = {}) {
        home = std::make_unique<TTempDir>("damaged-home");
        environment.push_back(AppAsanOptions());
        environment.push_back("XDG_DATA_HOME=" + home->Path().string());
        if (!driver.Start(AppProgram(), {"--data", data.Path().string()}, LogPath(run),
                          environment))
            return ::testing::AssertionFailure() << "the program did not start";
        if (!driver.WaitForWindow(kTimeout))
            return ::testing::AssertionFailure() << "no window; see " << LogPath(run);
        return ::testing::AssertionSuccess();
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

    TX11Driver driver;
    std::unique_ptr<TTempDir> home;
    fs::path artifacts = fs::path(QM_ARTIFACTS_DIR) / "damaged-data";
};

// The lines the no-game window shows, read back from its pixels glyph by
// glyph ("\x01" for a cell that holds no glyph of the font).
std::string WindowText(const TShot& shot) {
    using TLayout = TBuiltInTextLayout;
    const auto ink = [&](int x, int y) {
        if (x >= shot.width || y >= shot.height) return false;
        const uint32_t p = shot.At(x, y);
        return ((p >> 16) & 0xFF) + ((p >> 8) & 0xFF) + (p & 0xFF) > 3 * 0x80;
    };
    std::string text;
    for (int top = TLayout::kTop; top + 7 * TLayout::kScale <= shot.height; top += TLayout::kLine) {
        std::string line;
        for (int cell = 0; cell < TLayout::kPerLine; ++cell) {
            const int left = TLayout::kLeft + cell * TLayout::kCell;
            std::array<uint8_t, 7> rows{};
            for (int row = 0; row < 7; ++row)
                for (int col = 0; col < 5; ++col)
                    if (ink(left + col * TLayout::kScale, top + row * TLayout::kScale))
                        rows[row] |= uint8_t(0x10 >> col);
            char c = rows == std::array<uint8_t, 7>{} ? ' ' : '\x01';
            for (const TBuiltInGlyph& glyph : kBuiltInGlyphs)
                if (glyph.rows == rows) c = glyph.c;
            line += c;
        }
        text += line.substr(0, line.find_last_not_of(' ') + 1) + "\n";
    }
    return text;
}

// A text as the window can show it, whatever the breaks of its lines: in
// capitals, without blanks.
std::string Squeezed(const std::string& text) {
    std::string out;
    for (const char c : text)
        if (!std::isspace(static_cast<unsigned char>(c)))
            out += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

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
        const std::string damaged = Squeezed("The data of the game is damaged.");
        const std::string named =
            Squeezed("The pack \"data.sgd\" is damaged: it is no readable ZIP archive");
        const std::string folder = Squeezed(data.Path().string());
        std::string shown;
        const TShot shot = driver.WaitFor(
            [&](const TShot& s) {
                shown = WindowText(s);
                const std::string text = Squeezed(shown);
                return text.find(damaged) != std::string::npos &&
                       text.find(named) != std::string::npos &&
                       text.find(folder) != std::string::npos;
            },
            kTimeout);
        EXPECT_FALSE(shot.Empty()) << "the window shows:\n" << shown;
        if (!shot.Empty()) WriteShotPng(shot, (artifacts / (run + ".png")).string());
        driver.Key("Escape");
        ASSERT_TRUE(driver.WaitForExit(kTimeout));
        EXPECT_EQ(driver.ExitStatus(), 1);
    }
}

}  // namespace
