// quillmarch: the game's program. Takes the data folder from its command
// line, runs the units of every library in order, then hands over to the
// engine. Without a game definition in the data folder it opens a window
// that says so instead.
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <exception>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/BuiltInText.h"
#include "core/CoreUnits.h"
#include "core/base/Units.h"
#include "core/packs/ResourceReader.h"
#include "effects/EffectUnits.h"
#include "engine/EngineStartup.h"
#include "engine/EngineUnits.h"
#include "engine/InputLog.h"
#include "engine/StartupTrace.h"
#include "functions/FunctionUnits.h"
#include "game/GameConfig.h"
#include "game/GameUnits.h"
#include "game/LogFile.h"
#include "minigames/MinigameUnits.h"
#include "nonogram/NonogramUnits.h"
#include "platform/FileSizeSignal.h"
#include "platform/MemoryPolicy.h"
#include "platform/Platform.h"
#include "widgets/WidgetUnits.h"
#include "world/WorldUnits.h"

#ifndef QM_DEFAULT_DATA_DIR
#define QM_DEFAULT_DATA_DIR "data"
#endif

namespace {

constexpr char kVersion[] = "1.01";

void PrintUsage(FILE* out) {
    std::fprintf(out,
                 "Usage: quillmarch [--data FOLDER]\n"
                 "Starts the game on the data in FOLDER.\n"
                 "\n"
                 "  --data FOLDER  the game's data folder (default: %s)\n"
                 "  --help         show this help and end\n"
                 "  --version      show the version and end\n",
                 QM_DEFAULT_DATA_DIR);
}

// Why path cannot be the data folder ("does not exist", "is not a folder");
// empty when it can.
std::string DataFolderFault(const std::string& path) {
    struct stat st;
    if (::stat(path.c_str(), &st) != 0) {
        if (errno == ENOENT || errno == ENOTDIR) return "does not exist";
        return std::string("cannot be reached: ") + std::strerror(errno);
    }
    return S_ISDIR(st.st_mode) ? std::string() : "is not a folder";
}

// ---------------------------------------------------------------------------
// The window shown when there is no game to run: a few lines of text in a
// built-in 5 by 7 pixel font (app/BuiltInText.h).

class TNoGameWindow final : public IPlatformClient {
public:
    static constexpr int32_t kWidth = TBuiltInTextLayout::kWidth;
    static constexpr int kScale = TBuiltInTextLayout::kScale;
    static constexpr int kCell = TBuiltInTextLayout::kCell;  // glyph advance
    static constexpr int kLine = TBuiltInTextLayout::kLine;  // row advance

    // rows: the text as laid out (LayOutBuiltInText); the window is as high
    // as they need.
    TNoGameWindow(IPlatform& platform, const std::vector<std::string>& rows)
        : platform_(platform),
          height_(TBuiltInTextLayout::HeightFor(rows.size())),
          pixels_(static_cast<size_t>(kWidth) * height_, kBackground) {
        int y = TBuiltInTextLayout::kTop;
        for (const std::string& row : rows) {
            DrawCells(TBuiltInTextLayout::kLeft, y, row);
            y += kLine;
        }
    }

    int32_t Height() const { return height_; }

    void OnPlatformEvent(const TPlatformEvent& e) override {
        const bool escape =
            e.kind == TPlatformEventKind::Key && e.keyKind == kKeyDown && e.character == 27;
        if (escape || e.kind == TPlatformEventKind::CloseRequest ||
            e.kind == TPlatformEventKind::QuitRequest) {
            platform_.QuitLoop();
        }
    }

    void OnPlatformFrame() override {
        // The text never changes after the first frame.
        platform_.PresentPixels(pixels_.data(), kWidth, height_, !std::exchange(presented_, true));
        platform_.SwapBuffers();
    }

private:
    static constexpr uint32_t kBackground = 0xFF20242C;
    static constexpr uint32_t kInk = 0xFFE8E4D8;

    void DrawCells(int x, int y, const std::string& cells) {
        for (char c : cells) {
            if (const TBuiltInGlyph* g = FindBuiltInGlyph(c)) DrawGlyph(x, y, *g);
            x += kCell;
        }
    }

    void DrawGlyph(int x0, int y0, const TBuiltInGlyph& g) {
        for (size_t row = 0; row < g.rows.size(); ++row)
            for (int col = 0; col < 5; ++col) {
                if (!(g.rows[row] & (0x10 >> col))) continue;
                for (int dy = 0; dy < kScale; ++dy)
                    for (int dx = 0; dx < kScale; ++dx) {
                        const int x = x0 + col * kScale + dx;
                        const int y = y0 + static_cast<int>(row) * kScale + dy;
                        if (x >= 0 && y >= 0 && x < kWidth && y < height_)
                            pixels_[static_cast<size_t>(y) * kWidth + x] = kInk;
                    }
            }
    }

    IPlatform& platform_;
    int32_t height_;
    std::vector<uint32_t> pixels_;
    bool presented_ = false;
};

// Whether the game definition is there. When something is there that cannot
// be read (a damaged pack or pack entry), damage is the reader's line that
// says so, which is in the log too.
bool FindGameDefinition(std::string& damage) {
    const bool found = OpenResource(GetGameDefinitionPath()) != nullptr;
    damage = LastOpenFailure();
    return found;
}

// The window of a data folder without the game (no damage), or whose data
// the game cannot start without is damaged.
int ShowNoGameWindow(const std::string& dataFolder, const TStartDamage* damage) {
    const TDataFileLocation file =
        LocateDataFile(dataFolder, damage ? damage->file : GetGameDefinitionPath());
    const std::string inside = file.pack.empty() ? "" : " inside " + file.pack;
    // The file's lines: its path, and the pack that holds it.
    const auto fileLines = [&](std::string_view kind) {
        std::vector<TBuiltInLine> lines = {BuiltInLine(kind), BuiltInLine("  ", file.path)};
        if (!file.pack.empty()) lines.push_back(BuiltInLine("inside ", file.pack));
        lines.push_back(BuiltInLine("in the data folder"));
        lines.push_back(BuiltInLine("  ", dataFolder));
        return lines;
    };
    std::vector<TBuiltInLine> lines;
    if (!damage) {
        std::fprintf(stderr,
                     "quillmarch: the game is not there yet: there is no game definition "
                     "\"%s\"%s in the data folder %s\n",
                     file.path.c_str(), inside.c_str(), dataFolder.c_str());
        lines = {BuiltInLine("The game is not there yet."), BuiltInLine("")};
        for (TBuiltInLine& line : fileLines("There is no game definition"))
            lines.push_back(std::move(line));
    } else {
        std::string kind = damage->kind;
        if (!kind.empty()) kind[0] = static_cast<char>(std::tolower(kind[0]));
        std::fprintf(stderr,
                     "quillmarch: the data of the game is damaged: %s \"%s\"%s in the data "
                     "folder %s cannot be read: %s\n",
                     kind.c_str(), file.path.c_str(), inside.c_str(), dataFolder.c_str(),
                     damage->reason.c_str());
        lines = {BuiltInLine("The data of the game is damaged."), BuiltInLine("")};
        for (TBuiltInLine& line : fileLines(damage->kind)) lines.push_back(std::move(line));
        lines.push_back(BuiltInLine("cannot be read:"));
        // A reason that names the data folder may give way in it, as the
        // folder's own line does.
        const std::string_view reason = damage->reason;
        const size_t at = reason.find(dataFolder);
        lines.push_back(at == std::string::npos
                            ? BuiltInLine(reason)
                            : BuiltInLine(reason.substr(0, at), dataFolder,
                                          reason.substr(at + dataFolder.size())));
    }
    lines.push_back(BuiltInLine(""));
    lines.push_back(BuiltInLine("Close the window or press Escape to end."));
    const std::vector<std::string> rows = LayOutBuiltInText(
        std::move(lines), TBuiltInTextLayout::kPerLine, TBuiltInTextLayout::kMaxRows);
    std::unique_ptr<IPlatform> platform = CreateEnginePlatform();
    // Before the window exists, so that it never shows without its title.
    platform->SetTitle(damage ? "Quillmarch: the data of the game is damaged"
                              : "Quillmarch: the game is not there yet");
    if (!platform->CreateDisplay(
            {TNoGameWindow::kWidth, TBuiltInTextLayout::HeightFor(rows.size()), false})) {
        std::fprintf(stderr, "quillmarch: %s\n", platform->LastError().c_str());
        return 1;
    }
    TNoGameWindow window(*platform, rows);
    platform->SetClient(&window);
    platform->Run(10);
    platform->SetClient(nullptr);
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    // A write past a file-size limit fails instead of ending the game
    // (platform/FileSizeSignal.h).
    IgnoreFileSizeSignal();
    StartupTraceBegin();
    UseMappedLargeBlocks();
    std::string dataFolder = QM_DEFAULT_DATA_DIR;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            PrintUsage(stdout);
            return 0;
        }
        if (arg == "--version") {
            std::printf("quillmarch %s\n", kVersion);
            return 0;
        }
        if (arg == "--data" && i + 1 < argc) {
            dataFolder = argv[++i];
            continue;
        }
        std::fprintf(stderr, "quillmarch: %s: %s\n",
                     arg == "--data" ? "--data needs a folder" : "unknown argument", arg.c_str());
        PrintUsage(stderr);
        return 2;
    }
    if (const std::string fault = DataFolderFault(dataFolder); !fault.empty()) {
        std::fprintf(stderr, "quillmarch: the data folder %s %s\n", dataFolder.c_str(),
                     fault.c_str());
        return 1;
    }
    SetResourcesDir(dataFolder);

    try {
        // Every library's classes are registered, the game object ("Game")
        // among them, before the engine reads the game definition.
        TUnitRunner units({CoreUnits(), EngineUnits(), FunctionUnits(), WidgetUnits(),
                           EffectUnits(), GameUnits(), NonogramUnits(), WorldUnits(),
                           MinigameUnits()});
        StartupTrace("the units are initialised (classes registered, language loaded)");
        // The file names, keys and tables of this game; the default language
        // is loaded by now.
        ApplyQuillmarchConfiguration();
        // The log goes to the player data folder too (named by now), kept
        // across runs so the lines before a crash are still there after it.
        OpenLogFile();
        // QM_INPUT_LOG: what became of each click and key, for a driver
        // that waits for the program rather than for time.
        OpenInputLogFromEnvironment();
        StartupTrace("the configuration is applied and the log file open");
        // A data folder without the game (as before the game's data is
        // written) gets a window that says so rather than nothing at all,
        // and one whose game cannot be read a window that says what is
        // damaged.
        std::string packDamage;
        if (!FindGameDefinition(packDamage)) {
            const TStartDamage damage{"The game definition", GetGameDefinitionPath(), packDamage};
            return ShowNoGameWindow(GetResourcesDir(), packDamage.empty() ? nullptr : &damage);
        }
        if (RunEngine()) return 0;
        // Data the game cannot do without is damaged: say which, rather than
        // end without a word.
        if (const TStartDamage* damage = StartDamage())
            return ShowNoGameWindow(GetResourcesDir(), damage);
        return 1;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "quillmarch: %s\n", e.what());
        return 1;
    }
}
