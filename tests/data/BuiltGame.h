// What the tests on the built data share: the way to the main menu, the
// pictures of the built level files, the board's cells as the window shows
// them, and frames kept as pictures for a person to look at.
#pragma once

#include <gtest/gtest.h>
#include <png.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/storage/XMLStorage.h"
#include "engine/EngineStartup.h"
#include "game/GameConfig.h"
#include "tests/support/GameHarness.h"
#include "tests/support/TempDir.h"
#include "widgets/WidgetUtils.h"

// The seven locations, in the order of the journey; also the values the game
// gives "%level_location%".
inline constexpr const char* kLocations[] = {"japan", "rome", "tibet", "egypt", "greece", "aztecs", "china"};

// A harness for the game's 1024 x 768 screen on a copy of the built data
// folder dataDir, with the program's configuration applied.
inline std::unique_ptr<TGameHarness> HarnessOnBuiltData(const std::string& dataDir) {
    ApplyQuillmarchConfiguration();
    auto game = std::make_unique<TGameHarness>(1024, 768);
    std::filesystem::copy(dataDir, game->Folder().Path(),
                          std::filesystem::copy_options::recursive |
                              std::filesystem::copy_options::overwrite_existing);
    ClearStorageCache();
    return game;
}

// Starts the game on the built definition in its folder, as the program does.
inline bool StartBuiltDefinition(TGameHarness& game) {
    return game.Start(ReadFileBytes(game.Folder().File("data/ini/Quillmarch.ini")));
}

// Runs the started game to its main menu with the player `name` (letters
// only): on a first start the menu asks for a player at once, and the name is
// typed into the new-player screen as a player types it.
inline ::testing::AssertionResult ReachMainMenuWithPlayer(TGameHarness& game, const std::string& name) {
    const auto onTop = [&](const char* screen) {
        const Ref<IGameScreenSlave> top = game.Top();
        return top && top->GetName() == screen;
    };
    // A message over the menu (damaged data) is closed as a player closes
    // it; one may come a frame after the new-player screen, once the menu's
    // pictures are drawn.
    const auto message = [&] {
        return onTop("GS_DataDamaged") || onTop("GS_SaveFailed") || onTop("GS_ScreenNotShown");
    };
    for (int i = 0, settled = 0; i < 1000 && settled < 3; ++i) {
        if (message()) game.ClickAt("button_ok");
        game.Step(1, 20);
        settled = onTop("GS_NewUser") ? settled + 1 : 0;
    }
    if (game.StackNames() != "GS_Main GS_NewUser") {
        return ::testing::AssertionFailure() << "no new-player screen over the menu: " << game.StackNames();
    }
    for (const char c : name) {
        const char lower = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (lower < 'a' || lower > 'z') return ::testing::AssertionFailure() << "not a letter: " << c;
        game.PressKey(static_cast<SDL_Scancode>(SDL_SCANCODE_A + (lower - 'a')), SDLK_a + (lower - 'a'),
                      std::string(1, c).c_str());
    }
    game.ClickAt("button_ok");
    game.Step(2, 20);
    if (game.StackNames() != "GS_Main") {
        return ::testing::AssertionFailure() << "the menu is not alone: " << game.StackNames();
    }
    return ::testing::AssertionSuccess();
}

// Puts back the shell's configuration that the program's configuration and
// the built definition change.
inline void ResetBuiltGameConfiguration() {
    ResetGameShellConfiguration();
    SetGameDefinitionPath(kDefaultGameDefinitionPath);
    SetDataFileKey("");
    SetProductName(kDefaultProductName);
    SetGameVersion("");
    ClearStorageCache();
}

// Ends a game started on the built data, whatever it logged, and puts back
// the shell's configuration its definition changed.
inline void DropBuiltGame(std::unique_ptr<TGameHarness>& game) {
    game.reset();
    ResetBuiltGameConfiguration();
}

// Ends a game started on the built data, which must have logged nothing
// (the data names nothing the program cannot find or take), and puts back
// the shell's configuration its definition changed.
inline void EndBuiltGame(std::unique_ptr<TGameHarness>& game) {
    if (game) {
        std::string lines;
        for (const std::string& line : game->Log().Lines()) lines += line + "\n";
        EXPECT_EQ(lines, "");
    }
    DropBuiltGame(game);
}

// The widget of that name in the tree under root, depth first; null when none.
inline Ref<IWidget> FindNamed(const Ref<IWidget>& root, const std::string& name) {
    if (!root) return nullptr;
    if (root->GetName() == name) return root;
    const Ref<IWidgetCollection> children = root->GetChildren();
    for (int32_t i = 0; children && i < children->GetCount(); ++i) {
        if (Ref<IWidget> found = FindNamed(children->GetWidgetByIndex(i), name)) return found;
    }
    return nullptr;
}

// Frames of frameMs, at most 20 s of the game's clock, until the screen is on
// top, each screen that comes first closed by its "OK" or "Close" button as
// it shows.
inline bool ClickThroughTo(TGameHarness& game, const std::string& screen, int32_t frameMs = 20) {
    const auto onTop = [&] {
        const Ref<IGameScreenSlave> top = game.Top();
        return top && top->GetName() == screen;
    };
    for (int32_t i = 0; i < 20000 / frameMs && !onTop(); ++i) {
        for (const char* button : {"button_ok", "button_close"}) {
            const Ref<IWidget> widget = game.Find(button);
            if (widget && widget->GetVisible()) {
                game.ClickAt(button);
                break;
            }
        }
        game.Step(1, frameMs);
    }
    return onTop();
}

// The path of a cell of the board, on a level's screen or a bonus round's.
inline std::string BoardCellPath(int32_t row, int32_t col) {
    return "control_game_nonogram/grid/cells/cell" + std::to_string(row) + "_" + std::to_string(col);
}

// Whether a pixel (0xRRGGBB) has the hover highlight's gold: a strong
// yellow-orange, as bright as the lit cells are drawn. A closed cell's
// parchment and its shade are paler, the boards' dimmed backgrounds darker.
inline bool LooksGold(uint32_t pixel) {
    const int r = int(pixel >> 16 & 0xFF), g = int(pixel >> 8 & 0xFF), b = int(pixel & 0xFF);
    const int high = std::max({r, g, b}), low = std::min({r, g, b});
    if (high < 128 || r != high || b != low) return false;
    const double saturation = double(high - low) / high;
    const double hue = 60.0 * (g - b) / (r - b);  // 0 red, 60 yellow
    return saturation >= 0.3 && hue >= 30 && hue <= 58;
}

// Cells named "row_col", sorted and separated by " ".
inline std::string CellList(std::vector<std::string> cells) {
    std::sort(cells.begin(), cells.end());
    std::string text;
    for (const std::string& cell : cells) text += (text.empty() ? "" : " ") + cell;
    return text;
}

// The board's cells ("row_col", sorted, separated by " ") whose square is
// nearly all that gold as the last frame shows them: a lit cell is gold to
// its edges, while the gold letters of a banner passing over a cell leave
// most of it as it is. The board of the screen on top, or of the screen of
// that name when one is given (a board under another screen).
inline std::string GoldCells(TGameHarness& game, int32_t rows, int32_t cols,
                             const std::string& screen = "") {
    const Ref<IGameScreenSlave> holder = screen.empty() ? game.Top() : game.Screen(screen);
    const Ref<IWidget> window = holder ? holder->GetWindowWidget() : nullptr;
    std::vector<std::string> gold;
    for (int32_t r = 0; r < rows; ++r) {
        for (int32_t c = 0; c < cols; ++c) {
            const Ref<IWidget> cell = window ? window->FindWidget(BoardCellPath(r, c)) : nullptr;
            if (!cell) continue;
            const TRect bounds = GetWidgetScreenBounds(cell);
            int64_t golden = 0, all = 0;
            for (int32_t y = bounds.top; y < bounds.bottom; ++y) {
                for (int32_t x = bounds.left; x < bounds.right; ++x, ++all) {
                    golden += LooksGold(game.Pixel(x, y));
                }
            }
            if (all > 0 && golden * 5 >= all * 4) gold.push_back(std::to_string(r) + "_" + std::to_string(c));
        }
    }
    return CellList(std::move(gold));
}

// The pointer over a closed cell in the middle of a board that plays lights
// its row and column: those cells, and no others, read as gold. The pointer
// stands in the cell's lower right corner, so that the arrow drawn down and
// right of it hides little of the cell.
inline ::testing::AssertionResult HoverCrossLooksGold(TGameHarness& game, int32_t rows, int32_t cols) {
    const int32_t row = rows / 2, col = cols / 2;
    const TRect middle = GetWidgetScreenBounds(game.Find(BoardCellPath(row, col)));
    game.MouseMove(middle.right - 3, middle.bottom - 3);
    game.Step(1, 20);
    std::vector<std::string> cross;
    for (int32_t r = 0; r < rows; ++r) {
        for (int32_t c = 0; c < cols; ++c) {
            if (r == row || c == col) cross.push_back(std::to_string(r) + "_" + std::to_string(c));
        }
    }
    const std::string expected = CellList(std::move(cross));
    const std::string lit = GoldCells(game, rows, cols);
    if (lit == expected) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "gold cells \"" << lit << "\", the lit cross \"" << expected << "\"";
}

// The rows of a built level file, one string of colour codes each ('0' empty).
inline std::vector<std::string> PictureRows(const std::filesystem::path& file) {
    std::vector<std::string> rows;
    const Ref<IHierStorage> root = LoadStorageFromXML(ReadFileBytes(file.string()));
    if (const Ref<IHierStorage> list = root->FindChild("rows")) {
        for (int32_t i = 0; i < list->GetChildCount("row"); ++i)
            rows.push_back(list->GetChild("row", i)->GetValue("cells", Variant("")).ToString());
    }
    return rows;
}

// The back surface as an RGB PNG file.
inline bool WriteFramePng(const TEngineHarness& game, const std::filesystem::path& file) {
    std::filesystem::create_directories(file.parent_path());
    FILE* out = std::fopen(file.string().c_str(), "wb");
    if (!out) return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    std::vector<uint8_t> row(size_t(game.Width()) * 3);
    bool ok = info != nullptr;
    if (ok && setjmp(png_jmpbuf(png)) == 0) {
        png_init_io(png, out);
        png_set_IHDR(png, info, game.Width(), game.Height(), 8, PNG_COLOR_TYPE_RGB,
                     PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
        png_write_info(png, info);
        for (int32_t y = 0; y < game.Height(); ++y) {
            for (int32_t x = 0; x < game.Width(); ++x) {
                const uint32_t pixel = game.Pixel(x, y);
                row[size_t(x) * 3] = uint8_t(pixel >> 16);
                row[size_t(x) * 3 + 1] = uint8_t(pixel >> 8);
                row[size_t(x) * 3 + 2] = uint8_t(pixel);
            }
            png_write_row(png, row.data());
        }
        png_write_end(png, nullptr);
    } else {
        ok = false;
    }
    png_destroy_write_struct(&png, info ? &info : nullptr);
    std::fclose(out);
    return ok;
}
