// The damaged-files table: where the game tells the player of a file of its
// data that it cannot read, the real program says so legibly and leaves a
// way on. That every file, damaged each way, is told under its own name by
// its reader is proven in process (tests/data/damaged_files_readers_test.cpp);
// here the real program runs once for each place the game tells from: each
// route of the mapping (damaged_files_map_test.cpp, tests/app/DamagedFilesMap.h)
// and each kind of reader on it, with the first file of that kind the route
// is the first to open, damaged one of the ways in turn. Beside those, the
// message's own panel, button and font, and a level file missing and one
// that is a folder. For each row the program starts, in a window of its own
// X server, on a copy of the built data with the row's file damaged:
//
// - a file the start cannot do without (the game definition, the base
//   texts, the start-up lists and the fonts they name) gets the
//   damaged-data window, whose text, read from its pixels, names the file;
//   Escape ends it;
// - any other file: the program is walked to the screen that first reads
//   it, as the mapping found it on intact data. The message that tells of
//   the file is read from the window's pixels against the built fonts and
//   the data's texts: its heading, the file's name on its panel, and its
//   OK's face and caption. Every message on the way is closed by its OK;
//   the program then shows exactly the route's screens, or, where a screen
//   cannot work without the file (it said so), exactly the screens it was
//   opened from, as its log says and its window shows (the stack's
//   landmark, as the mapping saw it); SIGTERM ends it with status 0 and no
//   sanitizer report.
//
// The canary row runs first, alone, as the others' fixture: a change that
// stops the notices fails it within minutes, and the rows are not run. The
// full run, every built file damaged each way through the real program, is
// the suite EveryFile (CTest's label "full"; see the README). The output,
// input log and last window of a failing row are kept in
// test-artifacts/damaged-files of the build folder.
#include <gtest/gtest.h>

#include <signal.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <ostream>
#include <regex>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "core/base/Utf8.h"
#include "tests/app/AppUnderTest.h"
#include "tests/app/BuiltInWindowText.h"
#include "tests/app/DamagedFilesMap.h"
#include "tests/app/DamagedFilesRun.h"
#include "tests/app/InputLogReader.h"
#include "tests/app/OwnXServer.h"
#include "tests/app/X11Driver.h"
#include "tests/support/DataFiles.h"
#include "tests/support/GlyphReader.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestMain.h"

namespace {

namespace fs = std::filesystem;
using std::chrono::milliseconds;
using TClock = std::chrono::steady_clock;

// A press nobody took (a screen still coming in, a level's board while its
// start plays) is given again once the program's clock has gone on by
// kRetryMs, and given up once it has gone on by kGiveUpMs since the first:
// on the program's clock, as the game's own waits are, so that a busy
// machine does not use the attempts up while the game has not moved on.
constexpr double kRetryMs = 300;
constexpr int kGiveUpMs = 20000;

// A row: a file of the built data damaged one way, and why it is a row.
struct TRow {
    std::string file;  // relative to the data folder, with "/"
    const TDataDamage* damage;
    std::string why;  // "<route> <kind>", or what the row shows
};

// The row as GoogleTest names its parameter.
void PrintTo(const TRow& row, std::ostream* out) {
    *out << row.file << " " << row.damage->name << " (" << row.why << ")";
}

std::string RowName(const TRow& row) {
    std::string name;
    for (const char c : row.why + "__" + row.file)
        name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
    return name + "__" + row.damage->name;
}

// What the mapping found, read once.
struct TMap {
    std::string failure;
    std::vector<TRoute> routes;
    std::set<std::string> startFiles;
    std::map<std::string, TPoint2> oks;
    std::map<std::string, std::string> readers;  // file -> kind
    std::map<std::string, TMessagePart> message;
};

const TMap& Map() {
    static const TMap map = [] {
        TMap m;
        for (const std::string& name : DamagedFilesRouteNames()) {
            TRoute route;
            if (!ReadRoute(name, route)) {
                m.failure += " " + name;
                continue;
            }
            m.routes.push_back(std::move(route));
        }
        for (const std::string& file : ReadLines(StartFilesFile())) m.startFiles.insert(file);
        m.oks = ReadOkButtons();
        m.readers = ReadReaders();
        m.message = ReadMessageParts();
        if (!fs::is_directory(DamagedFilesMapDir()))
            m.failure = "there is no mapping in " + DamagedFilesMapDir().string();
        else if (!m.failure.empty())
            m.failure = "the mapping wrote no route" + m.failure;
        else if (m.startFiles.empty())
            m.failure = "the mapping wrote no start files";
        else if (m.oks.empty())
            m.failure = "the mapping found no OK button";
        else if (m.readers.empty())
            m.failure = "the mapping wrote no readers";
        else if (m.message.size() < 6)
            m.failure = "the mapping did not place the message's parts";
        if (!m.failure.empty()) m.failure += " (its fixture, damaged_files.map, runs first)";
        return m;
    }();
    return map;
}

// Where a file is first opened at the least cost: the route and its step
// (0 the start), the fewest steps from the start, and how long after the
// step's screens settled it was opened; null route when none opens it.
struct TTarget {
    const TRoute* route = nullptr;
    int step = 0;
    std::vector<size_t> way;
    int lateMs = 0;
};

TTarget TargetOf(const std::string& file) {
    TTarget best;
    for (const TRoute& route : Map().routes) {
        for (const auto& [step, files] : route.opened) {
            const auto found = files.find(file);
            if (found == files.end()) continue;
            std::vector<size_t> way = route.WayTo(step);
            if (!best.route || way.size() < best.way.size())
                best = {&route, step, std::move(way), found->second};
            break;  // the route's first step that opens it
        }
    }
    return best;
}

// Every file of the built data, in order.
std::vector<std::string> BuiltFiles() {
    std::vector<std::string> files;
    std::error_code error;
    for (fs::recursive_directory_iterator it(AppData(), error), end; !error && it != end;
         it.increment(error))
        if (it->is_regular_file())
            files.push_back(it->path().lexically_relative(AppData()).generic_string());
    std::sort(files.begin(), files.end());
    return files;
}

// The places the game tells from: for each route (in the mapping's order)
// and each kind of reader that reads a file first on it, the first such
// file, damaged the next way in turn. The first row is the canary.
std::vector<TRow> PlaceRows() {
    if (!Map().failure.empty()) return {};
    std::map<std::pair<std::string, std::string>, std::string> first;  // (route, kind) -> file
    for (const std::string& file : BuiltFiles()) {
        const auto kind = Map().readers.find(file);
        if (kind == Map().readers.end() || kind->second == "start") continue;
        const TTarget target = TargetOf(file);
        if (target.route) first.emplace(std::make_pair(target.route->name, kind->second), file);
    }
    std::vector<TRow> rows;
    size_t turn = 0;
    for (const std::string& route : DamagedFilesRouteNames())
        for (const auto& [place, file] : first)
            if (place.first == route)
                rows.push_back({file, &kDataDamages[turn++ % std::size(kDataDamages)], route + " " + place.second});
    return rows;
}

// The message's own pictures and font, a level file missing and one that is
// a folder, and the definition: what the issue of each asks the table for.
std::vector<TRow> PartRows() {
    if (!Map().failure.empty()) return {};
    const auto part = [](const char* name) {
        const auto found = Map().message.find(name);
        return found == Map().message.end() ? std::string() : found->second.source;
    };
    std::vector<TRow> rows = {{part("panel"), FindDataDamage("garbage"), "the message's panel"},
                              {part("face"), FindDataDamage("cut_in_half"), "the message's button"},
                              {part("title") + ".png", FindDataDamage("garbage"), "the message's font"},
                              {kDefinitionFile, FindDataDamage("emptied"), "the definition"}};
    std::vector<std::string> levels;
    for (const auto& [file, kind] : Map().readers)
        if (kind == "level" && file.find("/levels/japan/") != std::string::npos) levels.push_back(file);
    if (levels.size() >= 2) {
        rows.push_back({levels[0], FindDataDamage("missing"), "a level missing"});
        rows.push_back({levels[1], FindDataDamage("a_folder"), "a level a folder"});
    }
    return rows;
}

std::vector<TRow> CanaryRows() {
    std::vector<TRow> rows = PlaceRows();
    rows.resize(std::min<size_t>(rows.size(), 1));
    return rows;
}

std::vector<TRow> OtherPlaceRows() {
    std::vector<TRow> rows = PlaceRows();
    if (!rows.empty()) rows.erase(rows.begin());
    std::vector<TRow> parts = PartRows();
    rows.insert(rows.end(), parts.begin(), parts.end());
    return rows;
}

// Every file of the built data, each way damaged: the full run.
std::vector<TRow> EveryRow() {
    std::vector<TRow> rows;
    for (const std::string& file : BuiltFiles())
        for (const TDataDamage& damage : kDataDamages) rows.push_back({file, &damage, "every"});
    return rows;
}

// The base texts as the data has them, by key (the program asks for the
// message's words by these).
const std::map<std::string, std::u16string>& Texts() {
    static const std::map<std::string, std::u16string> texts = [] {
        std::map<std::string, std::u16string> all;
        const std::string xml = ReadWholeFile(fs::path(AppData()) / kBaseTextsFile);
        const std::regex entry(R"re(<string name="([^"]+)">([^<]*)</string>)re");
        for (std::sregex_iterator it(xml.begin(), xml.end(), entry), end; it != end; ++it) {
            std::string text = (*it)[2];
            for (const auto& [escaped, plain] : {std::pair<std::string, std::string>{"&amp;", "&"},
                                                 {"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&apos;", "'"}})
                for (size_t at; (at = text.find(escaped)) != std::string::npos;) text.replace(at, escaped.size(), plain);
            all[(*it)[1]] = UTF8ToWide(text);
        }
        return all;
    }();
    return texts;
}

std::string Narrow(const std::u16string& text) {
    return WideToUTF8(text);
}

// The sanitizers' words in the program's output.
std::string SanitizerReport(const fs::path& output) {
    std::ifstream in(output);
    for (std::string line; std::getline(in, line);) {
        if (line.find("Sanitizer") != std::string::npos ||
            line.find("runtime error:") != std::string::npos)
            return line;
    }
    return {};
}

// The names a label of file names shows, one a line: a name too wide for
// the label is broken after one of its "/" or "-" (as the text widget
// breaks a word), and goes on in the next line.
std::vector<std::u16string> NamesShown(const std::vector<std::u16string>& lines) {
    std::vector<std::u16string> names;
    bool goesOn = false;
    for (const std::u16string& line : lines) {
        if (goesOn)
            names.back() += line;
        else
            names.push_back(line);
        goesOn = !line.empty() && (line.back() == u'/' || line.back() == u'-');
    }
    return names;
}

std::string TopOf(const std::string& stack) {
    const size_t blank = stack.rfind(' ');
    return blank == std::string::npos ? stack : stack.substr(blank + 1);
}

// What lies behind the texts of a part of the message as the window shows
// it: the part's picture where it is opaque (where it is not, what shows
// through is not known), or, without the picture (the damaged file), the
// plain colour the window shows most in the part: the plain look the game
// draws in its place.
class TBehind {
public:
    TBehind(const TShot& shot, const TMessagePart& part, const TPicture& picture)
        : shot_(shot), part_(part), picture_(picture) {
        std::map<uint32_t, int> counts;
        for (int y = part.top; y < part.top + part.height && y < shot.height; ++y)
            for (int x = part.left; x < part.left + part.width && x < shot.width; ++x) ++counts[shot.At(x, y)];
        int most = 0;
        for (const auto& [colour, count] : counts)
            if (count > most) most = count, plain_ = colour;
    }
    // Whether what lies behind the pixel is known.
    bool Known(int x, int y) const {
        if (x < part_.left || y < part_.top || x >= part_.left + part_.width || y >= part_.top + part_.height ||
            x >= shot_.width || y >= shot_.height)
            return false;
        const int px = x - part_.left, py = y - part_.top;
        return picture_.pixels.empty() ||
               (px < picture_.width && py < picture_.height && (picture_.At(px, py) >> 24) == 0xFF);
    }
    uint32_t At(int x, int y) const {
        const int px = x - part_.left, py = y - part_.top;
        if (picture_.pixels.empty() || px < 0 || py < 0 || px >= picture_.width || py >= picture_.height)
            return plain_;
        return picture_.At(px, py) & 0xFFFFFF;
    }
    // Whether the window shows a face of its own over most of the area (a
    // button's) rather than this part behind it.
    bool Covers(const TMessagePart& area) const {
        int all = 0, apart = 0;
        for (int y = area.top; y < area.top + area.height; ++y) {
            for (int x = area.left; x < area.left + area.width; ++x) {
                if (!Known(x, y)) continue;
                const uint32_t a = shot_.At(x, y), b = At(x, y);
                int difference = 0;
                for (const int shift : {0, 8, 16}) difference += std::abs(int(a >> shift & 0xFF) - int(b >> shift & 0xFF));
                ++all;
                apart += difference > 48 ? 1 : 0;
            }
        }
        return all > 0 && apart * 2 >= all;
    }

private:
    const TShot& shot_;
    const TMessagePart& part_;
    const TPicture& picture_;
    uint32_t plain_ = 0;
};

class DamagedFile : public ::testing::TestWithParam<TRow> {
protected:
    void SetUp() override {
        run_ = RowName(GetParam());
        started_ = TClock::now();
        ASSERT_TRUE(xserver_.Running()) << xserver_.Failure();
        QM_REQUIRE_X_DISPLAY(driver_);
        ASSERT_TRUE(Map().failure.empty()) << Map().failure;
        fs::create_directories(DamagedFilesArtifactsDir());
        for (const fs::path& kept : {OutputPath(), InputLogPath(), ShotPath(), MessageShotPath(), LandmarkShotPath()})
            fs::remove(kept);
    }

    void TearDown() override {
        if (driver_.Connected() && driver_.Running()) {
            if (HasFailure()) {
                const TShot shot = driver_.Shot();
                if (!shot.Empty()) WriteShotPng(shot, ShotPath().string());
            }
            driver_.Signal(SIGKILL);
            driver_.WaitForExit(kRunTimeout);
        }
        if (!HasFailure()) {
            for (const fs::path& kept : {OutputPath(), InputLogPath()}) fs::remove(kept);
        }
        std::printf("[ row ] %s: %.1f s\n", run_.c_str(),
                    std::chrono::duration<double>(TClock::now() - started_).count());
    }

    fs::path OutputPath() const { return DamagedFilesArtifactsDir() / (run_ + ".log"); }
    fs::path InputLogPath() const { return DamagedFilesArtifactsDir() / (run_ + "-input.log"); }
    fs::path ShotPath() const { return DamagedFilesArtifactsDir() / (run_ + ".png"); }
    fs::path MessageShotPath() const { return DamagedFilesArtifactsDir() / (run_ + "-message.png"); }
    fs::path LandmarkShotPath() const { return DamagedFilesArtifactsDir() / (run_ + "-landmark.png"); }

    // A copy of the built data, its files linked to the build's where the
    // system allows (the program only reads them, as the mapping checks), and
    // the row's file damaged: anew, never through a link.
    void MakeData() {
        const TRow& row = GetParam();
        data_ = std::make_unique<TTempDir>("damaged-files-data");
        try {
            fs::copy(AppData(), data_->Path(),
                     fs::copy_options::recursive | fs::copy_options::create_hard_links);
        } catch (const fs::filesystem_error&) {
            fs::remove_all(data_->Path());
            fs::create_directories(data_->Path());
            fs::copy(AppData(), data_->Path(), fs::copy_options::recursive);
        }
        ASSERT_TRUE(fs::is_regular_file(data_->Path() / row.file)) << "no file " << row.file;
        ApplyDataDamage(*row.damage, data_->Path(), row.file);
    }

    void Start(const fs::path& home) {
        log_.Open(InputLogPath().string());
        ASSERT_TRUE(driver_.Start(AppProgram(), {"--data", data_->Path().string()},
                                  OutputPath().string(),
                                  DamagedFilesEnvironment(home, InputLogPath().string())));
        ASSERT_TRUE(driver_.WaitForWindow(kRunTimeout)) << "no window" << Ended();
    }

    std::string Ended() {
        if (driver_.Running()) return {};
        const std::string report = SanitizerReport(OutputPath());
        return " (the program ended with status " + std::to_string(driver_.ExitStatus()) +
               (report.empty() ? "" : ": " + report) + ")";
    }

    std::string LogTail() { return log_.Tail(10); }

    size_t Notices() const {
        return size_t(
            std::count_if(log_.Lines().begin(), log_.Lines().end(),
                          [](const std::string& line) { return line.rfind("notice ", 0) == 0; }));
    }

    // Closes a message screen by its OK. The notice's line comes before its
    // screen, and a second notice due with it may come over it: the message
    // closed is the top of the screens shown after the last notice line,
    // once it takes clicks.
    ::testing::AssertionResult CloseNotice() {
        std::string stack, top;
        const auto shown = [&](const std::vector<std::string>& lines) {
            size_t notice = lines.size();
            while (notice > 0 && lines[notice - 1].rfind("notice ", 0) != 0) --notice;
            bool screens = false;
            for (size_t i = notice; i < lines.size() && !screens; ++i)
                screens = lines[i].rfind("screens", 0) == 0;
            stack = log_.Stack();
            top = TopOf(stack);
            return screens && log_.Settled(stack);
        };
        const double began = ProgramNow(log_);
        for (int attempt = 0;; ++attempt) {
            if (attempt > 0 && !Again(began))
                return ::testing::AssertionFailure()
                       << "nobody took the clicks on the OK of " << top << " for "
                       << kGiveUpMs / 1000 << " s of the program's clock" << Ended();
            if (!log_.WaitFor(
                    shown, [&] { return driver_.Running(); }, kRunTimeout))
                return ::testing::AssertionFailure()
                       << "no message took clicks after the notice; the input log ends:"
                       << LogTail() << Ended();
            const auto ok = Map().oks.find(top);
            if (ok == Map().oks.end())
                return ::testing::AssertionFailure()
                       << "the notice's screen " << top << " has no button_ok";
            if (attempt == 0) Note(log_.Lines());
            const size_t mark = log_.Count();
            PointAndClick(driver_, log_, ok->second.x, ok->second.y);
            std::string got;
            if (!log_.WaitFor(
                    [&](const std::vector<std::string>& lines) {
                        return !(got = ClickTakenSince(lines, mark)).empty();
                    },
                    [&] { return driver_.Running(); }, kRunTimeout))
                return ::testing::AssertionFailure()
                       << "the click on the OK of " << top << " was never told" << Ended();
            const std::string expected = "screen=" + top + " widget=button_ok";
            if (got == expected + "|" + expected) {
                ++closed_;
                return ::testing::AssertionSuccess();
            }
            if (got.find("widget=none") == std::string::npos)
                return ::testing::AssertionFailure()
                       << "the click on the OK of " << top << " went to " << got;
        }
    }

    // What the notice about to be closed is: the one that tells of the row's
    // file is read from the window first; one that says a screen cannot
    // work without it means the program leads back.
    void Note(const std::vector<std::string>& lines) {
        size_t notice = lines.size();
        while (notice > 0 && lines[notice - 1].rfind("notice ", 0) != 0) --notice;
        if (notice == 0) return;
        const std::string kind = lines[notice - 1].substr(7);
        if (kind != "files_damaged" || messageRead_) return;
        for (size_t i = notice - 1; i-- > 0 && lines[i].rfind("damaged-file ", 0) == 0;) {
            if (lines[i] != "damaged-file " + GetParam().file) continue;
            messageRead_ = ReadMessage();
            return;
        }
    }

    // The message that tells of the row's file as the window shows it: its
    // heading, the file's name on its panel, its OK's face and caption, read
    // against the built fonts and the data's texts. Where the message's own
    // panel or button is the damaged file, what lies behind its texts is the
    // plain look drawn instead.
    ::testing::AssertionResult ReadMessage() {
        const std::map<std::string, TMessagePart>& parts = Map().message;
        const TMessagePart &panel = parts.at("panel"), &title = parts.at("title"), &files = parts.at("files"),
                           &ok = parts.at("ok"), &caption = parts.at("caption"), &face = parts.at("face");
        const auto picture = [&](const TMessagePart& part) {
            return part.source == GetParam().file ? TPicture{} : ReadPng((fs::path(AppData()) / part.source).string());
        };
        const TPicture panelPicture = picture(panel), facePicture = picture(face);
        const TFontAtlas titleFont = ReadFontAtlas((fs::path(AppData()) / title.source).string()),
                         filesFont = ReadFontAtlas((fs::path(AppData()) / files.source).string()),
                         captionFont = ReadFontAtlas((fs::path(AppData()) / caption.source).string());
        if (titleFont.Empty() || filesFont.Empty() || captionFont.Empty())
            return ::testing::AssertionFailure() << "the built fonts of the message cannot be read";
        std::string failure;
        TShot unread;
        const auto reads = [&](const TShot& shot) {
            unread = shot;
            const TBehind behindPanel(shot, panel, panelPicture), behindFace(shot, face, facePicture);
            const auto text = [&](const TMessagePart& part, const TFontAtlas& font, const TBehind& behind,
                                  bool wrapped) {
                const TGlyphReader reader(
                    font,
                    [&](int x, int y) {
                        return behind.Known(x, y) ? BlendedInk(behind.At(x, y), shot.At(x, y), part.ink) : 0.0;
                    },
                    wrapped);
                return ReadCentredLines(reader, font.height, part.left, part.top, part.width, part.height);
            };
            const auto heading = text(title, titleFont, behindPanel, false);
            const auto lines = text(files, filesFont, behindPanel, true);
            const std::vector<std::u16string> named = lines ? NamesShown(*lines) : std::vector<std::u16string>{};
            const auto okCaption = text(caption, captionFont, behindFace, false);
            const std::u16string file = UTF8ToWide(GetParam().file);
            if (!heading || *heading != std::vector<std::u16string>{Texts().at("title_files_damaged")}) {
                failure = "its heading reads \"" + (heading ? Narrow(heading->front()) : "(nothing)") + "\"";
            } else if (std::find(named.begin(), named.end(), file) == named.end()) {
                failure = "its panel does not show \"" + GetParam().file + "\" as a name of its own" +
                          (named.empty() ? "" : " (it shows \"" + Narrow(named.front()) + "\"...)");
            } else if (!behindPanel.Covers(ok)) {
                // Before the caption, which is read against the face.
                failure = "its OK has no face: the panel shows through it";
            } else if (!okCaption || *okCaption != std::vector<std::u16string>{Texts().at("button_ok")}) {
                failure = "its OK's caption reads \"" +
                          (okCaption ? Narrow(okCaption->front()) + (okCaption->size() > 1 ? "\"..." : "\"")
                                     : "(nothing)\"");
            } else {
                return true;
            }
            return false;
        };
        const TShot shot = driver_.WaitFor(reads, std::chrono::seconds(20), milliseconds(50));
        if (!shot.Empty()) return ::testing::AssertionSuccess();
        if (!unread.Empty()) WriteShotPng(unread, MessageShotPath().string());
        return ::testing::AssertionFailure() << "the message that tells of it is not legible: " << failure
                                             << " (the window is kept as " << MessageShotPath().filename() << ")";
    }

    // Where the program is to lead back to, once a screen said it cannot work
    // without the file: the screens under it when its message came over it
    // (the log's "screens" line that put the message on); empty while none
    // said so.
    std::string LedBackTo() const {
        const std::vector<std::string>& lines = log_.Lines();
        for (const char* message : {" GS_LevelNotLoaded", " GS_ScreenNotShown"}) {
            for (const std::string& line : lines) {
                if (line.rfind("screens ", 0) != 0 || line.size() < std::strlen(message) ||
                    line.compare(line.size() - std::strlen(message), std::string::npos, message) != 0)
                    continue;
                std::string below = line.substr(8, line.size() - 8 - std::strlen(message));
                const size_t unworkable = below.rfind(' ');
                return unworkable == std::string::npos ? std::string() : below.substr(0, unworkable);
            }
        }
        return {};
    }

    // Before a press is given again, as a screen that did not take it may
    // still be coming in or playing its start (a message, a level's board):
    // false once the program's clock has gone on by kGiveUpMs since began,
    // else true once it has gone on by kRetryMs more.
    bool Again(double began) {
        if (ProgramNow(log_) - began > kGiveUpMs) return false;
        WaitOnClock(driver_, log_, kRetryMs, [] { return false; });
        return driver_.Running();
    }

    // Waits until the program has drawn kGraceFrames frames more and its
    // clock has gone on by lateMs and a second more, or until it gives a
    // notice; not at all once it has told the row's file and every notice
    // is closed: what it owed is told.
    bool Linger(int lateMs) {
        return WaitOnClock(driver_, log_, lateMs + kLateMarginMs, [&] { return Notices() > closed_ || FileNoticed(); });
    }

    // Whether a notice named the row's file: its "damaged-file" line and the
    // notice's line after the names. The log may be read between the two,
    // and the file is not told until the notice is.
    bool FileNoticed() const {
        const std::vector<std::string>& lines = log_.Lines();
        const auto named = std::find(lines.begin(), lines.end(), "damaged-file " + GetParam().file);
        return std::any_of(named, lines.end(), [](const std::string& line) { return line.rfind("notice ", 0) == 0; });
    }

    // Waits until the program shows stack settled, closing each message
    // screen that comes on the way. last: the row's own screens, where the
    // program goes on for as long as the mapping saw it take to open the
    // file (lateMs), and a little more, for a notice it owes; or, once a
    // notice said a screen cannot work without the file, the screens it
    // was opened from (LedBackTo()).
    ::testing::AssertionResult Arrive(const std::string& stack, bool last, int lateMs = 0) {
        const auto ledBack = [&] {
            const std::string now = log_.Stack();
            return last && !LedBackTo().empty() && now == LedBackTo() && log_.Settled(now);
        };
        for (int guard = 0; guard < 50; ++guard) {
            // A screen with an OK on top that the walk did not ask for, with
            // no notice: a message the program did not say it gave.
            const auto unannounced = [&] {
                const std::string now = log_.Stack();
                return Notices() == closed_ && now != stack && Map().oks.count(TopOf(now)) &&
                       log_.Settled(now);
            };
            const bool came = log_.WaitFor(
                [&](const std::vector<std::string>&) {
                    return Notices() > closed_ || log_.Settled(stack) || ledBack() || unannounced();
                },
                [&] { return driver_.Running(); }, kRunTimeout);
            if (came && unannounced() && !log_.Settled(stack) && !ledBack())
                return ::testing::AssertionFailure()
                       << "the program showed \"" << log_.Stack()
                       << "\" with no notice line for it; its input log ends:" << LogTail();
            if (!came)
                return ::testing::AssertionFailure()
                       << "the program never came to \"" << stack << "\"" << Ended()
                       << "; its input log ends:" << LogTail();
            if (Notices() > closed_) {
                if (::testing::AssertionResult closed = CloseNotice(); !closed) return closed;
                continue;
            }
            if (!last) return ::testing::AssertionSuccess();
            const std::string settled = log_.Stack();
            if (!Linger(lateMs))
                return ::testing::AssertionFailure() << "the program stopped drawing" << Ended();
            if (Notices() > closed_ || log_.Stack() != settled || !log_.Settled(settled)) continue;
            return ::testing::AssertionSuccess();
        }
        return ::testing::AssertionFailure()
               << "more than 50 notices on the way to \"" << stack << "\"";
    }

    // Whether the log tells a line beginning with head from line mark on,
    // waiting for it.
    bool Told(size_t mark, const std::string& head) {
        return log_.WaitFor(
            [&](const std::vector<std::string>& lines) {
                for (size_t i = mark; i < lines.size(); ++i)
                    if (lines[i].rfind(head, 0) == 0) return true;
                return false;
            },
            [&] { return driver_.Running(); }, kRunTimeout);
    }

    // The route's press and release: a click, or a drag pressed at x, y,
    // moved through its points and released at the last, each move given
    // once the one before is told (moves that wait in the program's queue
    // are merged).
    void Give(const TRouteStep& step) {
        if (step.kind == TStepKind::kClick) {
            PointAndClick(driver_, log_, step.x, step.y);
            return;
        }
        const size_t mark = log_.Count();
        driver_.MoveTo(step.x, step.y);
        WaitForFrames(driver_, log_, 2);
        driver_.Press(step.x, step.y);
        bool told = Told(mark, "mouse left-down ");
        for (size_t i = 0; told && i < step.through.size(); ++i) {
            driver_.MoveTo(step.through[i].x, step.through[i].y);
            told = Told(mark, "mouse move " + std::to_string(step.through[i].x) + " " +
                                  std::to_string(step.through[i].y) + " ");
        }
        driver_.Release();
        driver_.MoveTo(kRestX, kRestY);
    }

    // The route's step: given once its screens are settled (and its widget
    // shows where it did), again while nobody takes it; a pointing leaves
    // the pointer there once the program has drawn it there.
    ::testing::AssertionResult Take(const TRouteStep& step) {
        if (::testing::AssertionResult came = Arrive(step.from, false); !came) return came;
        if (step.kind == TStepKind::kPoint) {
            driver_.MoveTo(step.x, step.y);
            if (!WaitForFrames(driver_, log_, 2))
                return ::testing::AssertionFailure() << "the program stopped drawing" << Ended();
            return ::testing::AssertionSuccess();
        }
        // A step the mapping kept no patch for is given as soon as its
        // screens settle.
        if (!step.shown.Empty()) {
            TWindowPatch shown;
            if (::testing::AssertionResult read = ReadKeptPatch(step.shown, shown); !read) return read;
            if (driver_.WaitFor([&](const TShot& s) { return PatchShown(s, shown); }, kRunTimeout, milliseconds(50))
                    .Empty())
                return ::testing::AssertionFailure()
                       << "the window never showed what it showed for the click at " << step.x << ", "
                       << step.y << Ended();
        }
        const double began = ProgramNow(log_);
        for (int attempt = 0;; ++attempt) {
            if (attempt > 0 && !Again(began))
                return ::testing::AssertionFailure()
                       << "nobody took the press meant as \"" << step.taken << "\" for "
                       << kGiveUpMs / 1000 << " s of the program's clock" << Ended();
            const size_t mark = log_.Count();
            Give(step);
            std::string got;
            if (!log_.WaitFor(
                    [&](const std::vector<std::string>& lines) {
                        return !(got = ClickTakenSince(lines, mark)).empty();
                    },
                    [&] { return driver_.Running(); }, kRunTimeout))
                return ::testing::AssertionFailure() << "the press at " << step.x << ", " << step.y
                                                     << " was never told" << Ended();
            if (SameClick(step.taken, got)) {
                // A move the bonus board takes without a name is given once,
                // as the window showed what it showed for it: given again, it
                // would be a second move.
                if (step.unnamed || step.taken.rfind("widget=none|") == std::string::npos ||
                    LedAway(driver_, log_, step.from))
                    return ::testing::AssertionSuccess();
                continue;
            }
            if (got.find("widget=none") == std::string::npos)
                return ::testing::AssertionFailure() << "the press meant as \"" << step.taken
                                                     << "\" was taken as \"" << got << "\"";
            if (::testing::AssertionResult came = Arrive(step.from, false); !came) return came;
        }
    }

    // SIGTERM, as a session's end sends it: the program ends with 0 and no
    // sanitizer report.
    void EndsCleanly() {
        driver_.Signal(SIGTERM);
        ASSERT_TRUE(driver_.WaitForExit(kRunTimeout)) << "SIGTERM did not end the program";
        EXPECT_EQ(driver_.ExitStatus(), 0) << Ended();
        EXPECT_EQ(SanitizerReport(OutputPath()), "");
    }

    TOwnXServer xserver_;  // before the driver, which opens its display
    TX11Driver driver_;
    TInputLogReader log_;
    std::unique_ptr<TTempDir> data_;
    std::unique_ptr<TTempDir> home_;
    std::string run_;
    size_t closed_ = 0;
    ::testing::AssertionResult messageRead_ =
        ::testing::AssertionFailure() << "the program never told of the file in its message";
    TClock::time_point started_;
};

TEST_P(DamagedFile, IsToldLegiblyAndLeavesAWayOn) {
    const TRow& row = GetParam();
    MakeData();
    ASSERT_FALSE(HasFatalFailure());

    if (Map().startFiles.count(row.file)) {
        // The damaged-data window names the file; the game never comes.
        home_ = std::make_unique<TTempDir>("damaged-files-home");
        Start(home_->Path());
        ASSERT_FALSE(HasFatalFailure());
        std::string shown;
        bool named = false;
        const bool came = log_.WaitFor(
            [&](const std::vector<std::string>& lines) {
                const TShot shot = driver_.Shot();
                shown = shot.Empty() ? std::string() : WindowText(shot);
                shown.erase(shown.find_last_not_of('\n') + 1);
                named = Squeezed(shown).find(Squeezed(row.file)) != std::string::npos;
                return named ||
                       std::any_of(lines.begin(), lines.end(), [](const std::string& line) {
                           return line.rfind("top ", 0) == 0;
                       });
            },
            [&] { return driver_.Running(); }, kRunTimeout);
        ASSERT_TRUE(named) << (came ? "the game went on instead of the damaged-data window"
                                    : "the damaged-data window never named the file")
                           << Ended() << "; the window shows:\n"
                           << shown << "\nits input log ends:" << LogTail();
        driver_.Key("Escape");
        ASSERT_TRUE(driver_.WaitForExit(kRunTimeout))
            << "Escape did not end the damaged-data window";
        EXPECT_LT(driver_.ExitStatus(), 128) << "a signal ended it";
        EXPECT_EQ(SanitizerReport(OutputPath()), "");
        return;
    }

    const TTarget target = TargetOf(row.file);
    ASSERT_TRUE(target.route) << "no route of the mapping opens " << row.file
                              << ": give it one in damaged_files_map_test.cpp";
    const TRoute& route = *target.route;
    SCOPED_TRACE("route " + route.name + ", step " + std::to_string(target.step));
    // The program ends on the route's screens after the step, or, where a
    // screen cannot work without the file, on those it was opened from.
    const std::string after = route.After(target.step);
    home_ = std::make_unique<TTempDir>("damaged-files-home");
    fs::copy(RouteHome(route.name), home_->Path(), fs::copy_options::recursive);
    Start(home_->Path());
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(SkipLogo(driver_, log_)) << "the logo never ended" << Ended();
    ASSERT_TRUE(Arrive(route.start, target.way.empty(), target.lateMs));
    for (size_t i = 0; i < target.way.size(); ++i) {
        ASSERT_TRUE(Take(route.steps[target.way[i]])) << "step " << target.way[i] + 1;
        if (i + 1 < target.way.size()) continue;
        ASSERT_TRUE(Arrive(after, true, target.lateMs));
    }
    log_.Poll();
    EXPECT_TRUE(FileNoticed())
        << "the player was never told of " << row.file << "; the program showed \"" << log_.Stack()
        << "\" after " << closed_ << " notice(s); its input log ends:" << LogTail();
    EXPECT_TRUE(messageRead_);
    const std::string expected = LedBackTo().empty() ? after : LedBackTo();
    EXPECT_EQ(log_.Stack(), expected) << (LedBackTo().empty() ? "the way on is not the route's"
                                                              : "a screen that could not work led elsewhere");
    // The window shows those screens, as the mapping saw them on this route
    // (or on the first that settled on them): each of their landmarks that
    // draws nothing of the damaged file.
    const std::vector<TRoute::TLandmark>* landmarks = nullptr;
    if (const auto own = route.landmarks.find(expected); own != route.landmarks.end()) landmarks = &own->second;
    for (const TRoute& other : Map().routes) {
        if (const auto found = other.landmarks.find(expected); !landmarks && found != other.landmarks.end())
            landmarks = &found->second;
    }
    for (size_t i = 0; landmarks && i < landmarks->size(); ++i) {
        if ((*landmarks)[i].files.count(row.file)) continue;
        TWindowPatch patch;
        if (::testing::AssertionResult read = ReadKeptPatch((*landmarks)[i].patch, patch); !read) {
            ADD_FAILURE() << read.message();
            continue;
        }
        TShot last;
        const bool shown = !driver_
                                .WaitFor(
                                    [&](const TShot& s) {
                                        last = s;
                                        return PatchShown(s, patch);
                                    },
                                    std::chrono::seconds(20), milliseconds(50))
                                .Empty();
        if (!shown && !last.Empty()) WriteShotPng(last, LandmarkShotPath().string());
        EXPECT_TRUE(shown) << "the window does not show \"" << expected
                           << "\" as the mapping saw it (its button at " << patch.left << ", " << patch.top
                           << "; the window is kept as " << LandmarkShotPath().filename() << ")";
    }
    EndsCleanly();
}

// The first place's row alone, the others' fixture: a change that stops the
// notices fails it, and the table, within minutes.
INSTANTIATE_TEST_SUITE_P(Canary, DamagedFile, ::testing::ValuesIn(CanaryRows()),
                         [](const ::testing::TestParamInfo<TRow>& info) { return RowName(info.param); });
INSTANTIATE_TEST_SUITE_P(Places, DamagedFile, ::testing::ValuesIn(OtherPlaceRows()),
                         [](const ::testing::TestParamInfo<TRow>& info) { return RowName(info.param); });
// Every built file, each way damaged: the full run, apart from the suite.
INSTANTIATE_TEST_SUITE_P(EveryFile, DamagedFile, ::testing::ValuesIn(EveryRow()),
                         [](const ::testing::TestParamInfo<TRow>& info) { return RowName(info.param); });

// The table has its rows: the mapping was read, and a place for each kind
// of the game's readers.
TEST(DamagedFilesTable, HasARowForEachPlaceTheGameTellsFrom) {
    ASSERT_TRUE(Map().failure.empty()) << Map().failure;
    std::set<std::string> kinds, covered;
    for (const auto& [file, kind] : Map().readers)
        if (kind != "start") kinds.insert(kind);
    for (const TRow& row : PlaceRows()) covered.insert(row.why.substr(row.why.find(' ') + 1));
    EXPECT_EQ(covered, kinds) << "a kind of reader has no place in the table";
}

// Every file of the built data is opened by a route of the mapping, so
// that each row walks to where it is read: all that none opens, at once.
TEST(DamagedFilesMapping, OpensEveryBuiltFile) {
    ASSERT_TRUE(Map().failure.empty()) << Map().failure;
    std::string unopened;
    for (const std::string& file : BuiltFiles())
        if (!Map().startFiles.count(file) && !TargetOf(file).route) unopened += "\n  " + file;
    EXPECT_EQ(unopened, "") << "no route opens these; give them one in damaged_files_map_test.cpp";
}

}  // namespace

// Every test here rests on the mapping: without it each share fails, saying
// so, instead of passing with the rows it could not make.
int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    if (!GTEST_FLAG_GET(list_tests) && !Map().failure.empty()) {
        std::fprintf(stderr, "\n*** No row can run: %s.\n", Map().failure.c_str());
        return 1;
    }
    return RunTests(argc, argv, {});
}
