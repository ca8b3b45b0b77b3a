// The damaged-files table: every file of the built data, cut in half and
// overwritten by garbage, one file at a time, as a disk or a download damages
// it. For each, the real program starts on a copy of the built data with
// that file damaged, in a window of its own X server, and is walked to the
// screen that first reads the file, as the mapping found it on intact data
// (damaged_files_map_test.cpp, tests/app/DamagedFilesMap.h). It must not
// crash nor hang, must tell the player, and must leave a way on:
//
// - a file the start cannot do without (the game definition, the base
//   texts, the start-up resource list and the fonts it names, as the data
//   says) gets the damaged-data window, whose text, read from its pixels,
//   names the file; Escape ends it;
// - any other file is named in the input log ("damaged-file <file>") for the
//   message screen that tells it; every message screen on the way ("notice
//   <kind>") is closed by its OK, and the walk ends on the route's screens,
//   or on those a screen that could not work led back to, ready for the
//   player; SIGTERM then ends the program with status 0 and no sanitizer
//   report.
//
// The rows come from the built data folder itself, so a new data file joins
// the table by itself; one the mapping's routes never open fails, naming
// it. Each row runs alone, so the rows share the machine with the rest of
// the suite. The output, input log and last window of a failing row are kept
// in test-artifacts/damaged-files of the build folder.
#include <gtest/gtest.h>

#include <signal.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <ostream>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "tests/app/AppUnderTest.h"
#include "tests/app/BuiltInWindowText.h"
#include "tests/app/DamagedFilesMap.h"
#include "tests/app/DamagedFilesRun.h"
#include "tests/app/InputLogReader.h"
#include "tests/app/OwnXServer.h"
#include "tests/app/X11Driver.h"
#include "tests/support/TempDir.h"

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

// A damage to a file's bytes.
struct TDamage {
    const char* name;
    std::string (*apply)(const std::string& bytes, const std::string& file);
};

const TDamage kDamages[] = {
    {"cut_in_half", [](const std::string& bytes,
                       const std::string&) { return bytes.substr(0, bytes.size() / 2); }},
    // As many bytes, drawn from a generator seeded by the file's name, so
    // that a row damages alike in every run.
    {"garbage",
     [](const std::string& bytes, const std::string& file) {
         std::seed_seq seed(file.begin(), file.end());
         std::mt19937 random(seed);
         std::string garbage(bytes.size(), '\0');
         for (char& c : garbage) c = static_cast<char>(random() & 0xFF);
         return garbage;
     }},
};

struct TRow {
    std::string file;  // relative to the data folder, with "/"
    const TDamage* damage;
};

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

// The row as GoogleTest names its parameter.
void PrintTo(const TRow& row, std::ostream* out) {
    *out << row.file << " " << row.damage->name;
}

std::vector<TRow> Rows() {
    std::vector<TRow> rows;
    for (const std::string& file : BuiltFiles())
        for (const TDamage& damage : kDamages) rows.push_back({file, &damage});
    return rows;
}

std::string RowName(const TRow& row) {
    std::string name;
    for (const char c : row.file) name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
    return name + "__" + row.damage->name;
}

bool Has(const std::vector<std::string>& lines, const std::string& line) {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

// What the mapping found, read once.
struct TMap {
    bool read = false;
    std::string failure;
    std::vector<TRoute> routes;
    std::set<std::string> startFiles;
    std::map<std::string, TPoint2> oks;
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
        if (!m.failure.empty())
            m.failure = "the mapping wrote no route" + m.failure;
        else if (m.startFiles.empty())
            m.failure = "the mapping wrote no start files";
        else if (m.oks.empty())
            m.failure = "the mapping found no OK button";
        m.read = true;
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

std::string TopOf(const std::string& stack) {
    const size_t blank = stack.rfind(' ');
    return blank == std::string::npos ? stack : stack.substr(blank + 1);
}

class DamagedFile : public ::testing::TestWithParam<TRow> {
protected:
    void SetUp() override {
        run_ = RowName(GetParam());
        started_ = TClock::now();
        ASSERT_TRUE(xserver_.Running()) << xserver_.Failure();
        QM_REQUIRE_X_DISPLAY(driver_);
        ASSERT_TRUE(Map().failure.empty())
            << Map().failure << " (its fixture, damaged_files_map, runs first)";
        fs::create_directories(DamagedFilesArtifactsDir());
        for (const fs::path& kept : {OutputPath(), InputLogPath(), ShotPath()}) fs::remove(kept);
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

    // A copy of the built data, its files linked to the build's where the
    // system allows (the program only reads them, as the mapping checks), and
    // the row's file damaged: written anew, never through a link.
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
        const fs::path file = data_->Path() / row.file;
        const std::string damaged = row.damage->apply(ReadFileBytes(file.string()), row.file);
        fs::remove(file);
        std::ofstream(file, std::ios::binary) << damaged;
        ASSERT_EQ(fs::file_size(file), damaged.size());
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
        return WaitOnClock(driver_, log_, lateMs + kLateMarginMs, [&] {
            return Notices() > closed_ || Has(log_.Lines(), "damaged-file " + GetParam().file);
        });
    }

    // Waits until the program shows stack settled, closing each message
    // screen that comes on the way. last: the row's own screens, which may
    // also lead back to fewer screens once a notice was closed, and where
    // the program goes on for as long as the mapping saw it take to open
    // the file (lateMs), and a little more, for a notice it owes.
    ::testing::AssertionResult Arrive(const std::string& stack, bool last, int lateMs = 0) {
        const size_t closedBefore = closed_;
        const auto ledBack = [&] {
            const std::string now = log_.Stack();
            return last && closed_ > closedBefore && !now.empty() && now.size() < stack.size() &&
                   stack.compare(0, now.size() + 1, now + " ") == 0 && log_.Settled(now);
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
        const TWindowPatch shown = step.shown.Decoded();
        if (!shown.Empty() && driver_
                                  .WaitFor([&](const TShot& s) { return PatchShown(s, shown); },
                                           kRunTimeout, milliseconds(50))
                                  .Empty())
            return ::testing::AssertionFailure()
                   << "the window never showed what it showed for the click at " << step.x << ", "
                   << step.y << Ended();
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
    TClock::time_point started_;
};

TEST_P(DamagedFile, IsToldAndLeavesAWayOn) {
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
    home_ = std::make_unique<TTempDir>("damaged-files-home");
    fs::copy(RouteHome(route.name), home_->Path(), fs::copy_options::recursive);
    Start(home_->Path());
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(SkipLogo(driver_, log_)) << "the logo never ended" << Ended();
    ASSERT_TRUE(Arrive(route.start, target.way.empty(), target.lateMs));
    for (size_t i = 0; i < target.way.size(); ++i) {
        ASSERT_TRUE(Take(route.steps[target.way[i]])) << "step " << target.way[i] + 1;
        if (i + 1 < target.way.size()) continue;
        ASSERT_TRUE(Arrive(route.After(target.step), true, target.lateMs));
    }
    log_.Poll();
    EXPECT_TRUE(Has(log_.Lines(), "damaged-file " + row.file))
        << "the player was never told of " << row.file << "; the program showed \"" << log_.Stack()
        << "\" after " << closed_ << " notice(s); its input log ends:" << LogTail();
    EndsCleanly();
}

INSTANTIATE_TEST_SUITE_P(BuiltData, DamagedFile, ::testing::ValuesIn(Rows()),
                         [](const ::testing::TestParamInfo<TRow>& info) {
                             return RowName(info.param);
                         });

// Every file of the built data is opened by a route of the mapping, so that
// each row walks to where it is read: all that none opens, at once.
TEST(DamagedFilesMapping, OpensEveryBuiltFile) {
    ASSERT_TRUE(Map().failure.empty()) << Map().failure;
    std::string unopened;
    for (const std::string& file : BuiltFiles())
        if (!Map().startFiles.count(file) && !TargetOf(file).route) unopened += "\n  " + file;
    EXPECT_EQ(unopened, "") << "no route opens these; give them one in damaged_files_map_test.cpp";
}

}  // namespace
