// Where the game reads each file of its built data, as the mapping of the
// damaged-files table found it on intact data (damaged_files_map_test.cpp),
// and what the table's runs take from it (damaged_files_test.cpp): each
// route's player files, its steps (the clicks, drags and pointings a player
// gives and the screens they lead to) and the files each step opened; the
// files the start cannot do without; where the OK of each screen that has
// one lies.
//
// The files are plain text, one record a line, fields separated by tabs;
// each begins with the stamp of the data and of the mapping's program it was
// made from ("data <stamp>"), so that a mapping already made for them is not
// made again:
//
//   routes/<name>.txt    start <stack>
//                        click <from> <x> <y> <taken> <shown> <flags>
//                        drag <from> <x> <y> <through> <taken> <shown> <flags>
//                        point <from> <x> <y> <flags>
//                        end <stack>
//                        opened <step> <file> <ms>
//                        landmark <stack> <patch> <files>
//   routes/<name>/home/  the player data the route starts with
//   routes/<name>/patch-<i>.txt  the window patch of step i: <left>,<top>,
//                        <width>,<height>, then each pixel, hexadecimal,
//                        followed by "."
//   routes/<name>/landmark-<i>.txt  a patch by which the window shows a
//                        stack the route settled on
//   start-files.txt      <file>
//   readers.txt          <file> <kind>
//   oks.txt              <screen> <x> <y>
//   message.txt          <part> <left> <top> <width> <height> <source> <ink>
//
// A stack is the input log's ("GS_Main GS_Map", bottom first); <taken> the
// log's words on the press and the release ("screen=S widget=W|screen=S
// widget=W"); <shown> the file of a patch of the window around the press
// that must show before it is given ("-": none needed); <flags>
// "-" or some of these, separated by ",": "keep" for a step that changes
// what later steps meet (a move on a board, a restart), which a run never
// leaves out; "unnamed" for a press that acted though the log names nobody
// for it (the bonus board's), which a run gives once, when the window shows
// what <shown> holds; <step> 0 for the start
// and i for the i-th step; <ms> how long after the step's screens settled
// the file was opened (0: before); a file is relative to the data folder,
// with "/"; <kind> the kind of the game's reader that reads the file
// (tests/data/DataReaders.h), "start" for the start's own files. A landmark
// is a button of the stack's top screen as the window shows it once the
// stack has settled, with the files of the pictures and fonts drawn where
// it is (<files>, separated by ","): a run whose damaged file is one of them
// does not look for it. message.txt places the
// parts of the message that tells of damaged files, in window pixels: its
// "panel" (<source> the picture's file), "title" and "files" (<source> the
// font's atlas without ".png", <ink> the text's colour, 0xRRGGBB in
// hexadecimal), its "ok" and the OK's "caption" (a font, as above) and
// "face" (<source> the button's picture). A drag is pressed at x, y, moved through each point of
// <through> ("x,y x,y ...") in turn and released at the last; a pointing
// leaves the pointer at x, y.
#pragma once

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

// The routes the mapping walks, in the order a file's route is chosen in
// when several open it first at the same cost.
inline const std::vector<std::string>& DamagedFilesRouteNames() {
    static const std::vector<std::string> names = [] {
        std::vector<std::string> all = {"menu",    "map",       "map_expert",
                                        "map_new", "trophies",  "dialogs",
                                        "story",   "bonus_new", "scene_progress"};
        for (const char* kind : {"scene_", "mosaic_", "shop_", "levels_"})
            for (const char* location :
                 {"japan", "rome", "tibet", "egypt", "greece", "aztecs", "china"})
                all.push_back(kind + std::string(location));
        all.push_back("tutorial");
        for (const char* location : {"rome", "tibet", "egypt", "greece", "aztecs", "china"})
            all.push_back("map_open_" + std::string(location));
        for (const char* location :
             {"japan", "rome", "tibet", "egypt", "greece", "aztecs", "china"})
            all.push_back("solve_" + std::string(location));
        for (const char* location :
             {"japan", "rome", "tibet", "egypt", "greece", "aztecs", "china"})
            all.push_back("rounds_" + std::string(location));
        for (const char* name : {"trophies_new", "play", "tutorial_part2", "bonus_record"})
            all.push_back(name);
        return all;
    }();
    return names;
}

inline std::filesystem::path DamagedFilesMapDir() {
    return QM_DAMAGED_FILES_MAP_DIR;
}

// A patch of the window: its pixels (0xRRGGBB), rows top down. A route
// keeps each in a file of its own, read only when Decoded() is asked for:
// every run reads every route, and gives a few of their steps.
struct TWindowPatch {
    int left = 0, top = 0, width = 0, height = 0;
    std::vector<uint32_t> pixels;
    std::filesystem::path file;  // where its text waits, not yet read

    bool Empty() const { return pixels.empty() && file.empty(); }
    std::string Text() const {
        std::ostringstream out;
        out << left << ',' << top << ',' << width << ',' << height << ',' << std::hex;
        for (const uint32_t p : pixels) out << p << '.';
        return out.str();
    }
    static TWindowPatch InFile(std::filesystem::path file) {
        TWindowPatch patch;
        patch.file = std::move(file);
        return patch;
    }
    // The patch with its pixels; empty when its file does not hold them all.
    TWindowPatch Decoded() const {
        if (file.empty()) return *this;
        std::ifstream in(file, std::ios::binary);
        const std::string encoded((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        TWindowPatch patch;
        const char* at = encoded.data();
        const char* const end = at + encoded.size();
        for (int* field : {&patch.left, &patch.top, &patch.width, &patch.height}) {
            const std::from_chars_result read = std::from_chars(at, end, *field);
            if (read.ec != std::errc() || read.ptr == end || *read.ptr != ',') return {};
            at = read.ptr + 1;
        }
        if (patch.width > 0 && patch.height > 0)
            patch.pixels.reserve(size_t(patch.width) * size_t(patch.height));
        while (at < end) {
            uint32_t p = 0;
            const std::from_chars_result read = std::from_chars(at, end, p, 16);
            if (read.ec != std::errc()) break;
            patch.pixels.push_back(p);
            at = read.ptr < end && *read.ptr == '.' ? read.ptr + 1 : read.ptr;
        }
        if (patch.pixels.size() != size_t(patch.width) * size_t(patch.height)) patch.pixels.clear();
        return patch;
    }
};

enum class TStepKind { kClick, kDrag, kPoint };

struct TPoint2 {
    int x = 0, y = 0;
};

struct TRouteStep {
    TStepKind kind = TStepKind::kClick;
    std::string from;  // the stack the step is given on
    int x = 0, y = 0;
    std::vector<TPoint2> through;  // where a drag moves, the last its release
    std::string taken;             // who took the press and the release; empty for a pointing
    TWindowPatch shown;
    bool keep = false;
    bool unnamed = false;

    std::string Flags() const {
        std::string flags = keep ? "keep" : "";
        if (unnamed) flags += flags.empty() ? "unnamed" : ",unnamed";
        return flags.empty() ? "-" : flags;
    }
    void SetFlags(const std::string& flags) {
        const auto has = [&](const std::string& flag) {
            return ("," + flags + ",").find("," + flag + ",") != std::string::npos;
        };
        keep = has("keep");
        unnamed = has("unnamed");
    }
};

struct TRoute {
    std::string name;
    std::string stamp;  // of the data and the program the mapping was made from
    std::string start;  // the stack the start settles on
    std::vector<TRouteStep> steps;
    std::string end;  // the stack the last step settles on
    // The files each step (0 the start, i the i-th step) opened, with how
    // long after its screens settled.
    std::map<int, std::map<std::string, int>> opened;
    // How the window shows each stack the route settled on: some of its
    // buttons, each with the files drawn where it is.
    struct TLandmark {
        TWindowPatch patch;
        std::set<std::string> files;
    };
    std::map<std::string, std::vector<TLandmark>> landmarks;

    // The stack step i (0 the start) settles on.
    const std::string& After(int i) const {
        return i == 0                     ? (steps.empty() ? end : steps[0].from)
               : size_t(i) < steps.size() ? steps[size_t(i)].from
                                          : end;
    }

    // The steps (indices into steps) that lead from the start to step
    // target (1 based) and take it: the route itself, less every excursion
    // that came back (a level entered and left, a menu opened and closed)
    // and changed nothing a step keeps: the steps on screens above some
    // screens, between a step on those screens and the next step on them.
    // Steps on the same screens one after another all stay, since each may
    // change what the next does. Empty for the start.
    std::vector<size_t> WayTo(int target) const {
        std::vector<size_t> way;
        const auto above = [](const std::string& stack, const std::string& base) {
            return stack.size() > base.size() && stack.compare(0, base.size() + 1, base + " ") == 0;
        };
        for (size_t j = 0; j < size_t(std::max(target, 0)) && j < steps.size(); ++j) {
            const std::string& at = steps[j].from;
            for (size_t e = way.size(); e-- > 0;) {
                if (steps[way[e]].from == at) {
                    const bool kept = std::any_of(way.begin() + long(e), way.end(),
                                                  [&](size_t k) { return steps[k].keep; });
                    if (e + 1 < way.size() && !kept) way.resize(e);
                    break;
                }
                if (!above(steps[way[e]].from, at)) break;
            }
            way.push_back(j);
        }
        return way;
    }
};

inline std::vector<std::string> SplitTabs(const std::string& line) {
    std::vector<std::string> fields;
    size_t at = 0;
    for (size_t tab; (tab = line.find('\t', at)) != std::string::npos; at = tab + 1)
        fields.push_back(line.substr(at, tab - at));
    fields.push_back(line.substr(at));
    return fields;
}

inline std::filesystem::path RouteFile(const std::string& name) {
    return DamagedFilesMapDir() / "routes" / (name + ".txt");
}
inline std::filesystem::path RouteHome(const std::string& name) {
    return DamagedFilesMapDir() / "routes" / name / "home";
}

// The file of the window patch of a route's step (1 based).
inline std::filesystem::path PatchFile(const std::string& route, size_t step) {
    return DamagedFilesMapDir() / "routes" / route / ("patch-" + std::to_string(step) + ".txt");
}

inline bool WriteRoute(const TRoute& route) {
    std::filesystem::create_directories(RouteFile(route.name).parent_path());
    std::filesystem::create_directories(PatchFile(route.name, 0).parent_path());
    const std::filesystem::path partial = RouteFile(route.name).string() + ".partial";
    {
        std::ofstream out(partial);
        out << "data\t" << route.stamp << "\n";
        out << "start\t" << route.start << "\n";
        for (size_t i = 0; i < route.steps.size(); ++i) {
            const TRouteStep& s = route.steps[i];
            const std::string keep = s.Flags();
            std::string shown = "-";
            if (!s.shown.Empty()) {
                shown = PatchFile(route.name, i + 1).filename().string();
                std::ofstream patch(PatchFile(route.name, i + 1));
                patch << s.shown.Text();
                if (!patch) return false;
            }
            switch (s.kind) {
                case TStepKind::kClick:
                    out << "click\t" << s.from << "\t" << s.x << "\t" << s.y << "\t" << s.taken
                        << "\t" << shown << "\t" << keep << "\n";
                    break;
                case TStepKind::kDrag: {
                    out << "drag\t" << s.from << "\t" << s.x << "\t" << s.y << "\t";
                    for (size_t i = 0; i < s.through.size(); ++i)
                        out << (i ? " " : "") << s.through[i].x << "," << s.through[i].y;
                    out << "\t" << s.taken << "\t" << shown << "\t" << keep << "\n";
                    break;
                }
                case TStepKind::kPoint:
                    out << "point\t" << s.from << "\t" << s.x << "\t" << s.y << "\t" << keep
                        << "\n";
                    break;
            }
        }
        out << "end\t" << route.end << "\n";
        for (const auto& [step, files] : route.opened)
            for (const auto& [file, ms] : files)
                out << "opened\t" << step << "\t" << file << "\t" << ms << "\n";
        size_t count = 0;
        for (const auto& [stack, landmarks] : route.landmarks) {
            for (const TRoute::TLandmark& landmark : landmarks) {
                const std::string name = "landmark-" + std::to_string(++count) + ".txt";
                std::ofstream text(PatchFile(route.name, 0).parent_path() / name);
                text << landmark.patch.Text();
                if (!text) return false;
                std::string files;
                for (const std::string& file : landmark.files) files += (files.empty() ? "" : ",") + file;
                out << "landmark\t" << stack << "\t" << name << "\t" << (files.empty() ? "-" : files) << "\n";
            }
        }
        if (!out) return false;
    }
    std::filesystem::rename(partial, RouteFile(route.name));
    return true;
}

// The route as the mapping wrote it; false when it has not.
inline bool ReadRoute(const std::string& name, TRoute& route) {
    std::ifstream in(RouteFile(name));
    if (!in) return false;
    route = TRoute{};
    route.name = name;
    const auto Patch = [&](const std::string& field) {
        return field == "-" ? TWindowPatch{} : TWindowPatch::InFile(PatchFile(name, 0).parent_path() / field);
    };
    bool ended = false;
    for (std::string line; std::getline(in, line);) {
        std::vector<std::string> f = SplitTabs(line);
        TRouteStep step;
        if (f[0] == "data" && f.size() == 2) {
            route.stamp = f[1];
        } else if (f[0] == "start" && f.size() == 2) {
            route.start = f[1];
        } else if (f[0] == "click" && f.size() == 7) {
            step = {TStepKind::kClick,
                    f[1],
                    std::stoi(f[2]),
                    std::stoi(f[3]),
                    {},
                    f[4],
                    Patch(f[5])};
            step.SetFlags(f[6]);
            route.steps.push_back(std::move(step));
        } else if (f[0] == "drag" && f.size() == 8) {
            step = {TStepKind::kDrag,
                    f[1],
                    std::stoi(f[2]),
                    std::stoi(f[3]),
                    {},
                    f[5],
                    Patch(f[6])};
            std::istringstream points(f[4]);
            char comma = 0;
            for (TPoint2 at; points >> at.x >> comma >> at.y;) step.through.push_back(at);
            if (step.through.empty()) return false;
            step.SetFlags(f[7]);
            route.steps.push_back(std::move(step));
        } else if (f[0] == "point" && f.size() == 5) {
            step = {TStepKind::kPoint, f[1], std::stoi(f[2]), std::stoi(f[3]), {}, "", {}};
            step.SetFlags(f[4]);
            route.steps.push_back(std::move(step));
        } else if (f[0] == "end" && f.size() == 2) {
            route.end = f[1];
            ended = true;
        } else if (f[0] == "opened" && f.size() == 4) {
            route.opened[std::stoi(f[1])][f[2]] = std::stoi(f[3]);
        } else if (f[0] == "landmark" && f.size() == 4) {
            TRoute::TLandmark landmark{Patch(f[2]), {}};
            for (size_t at = 0; f[3] != "-" && at <= f[3].size();) {
                const size_t comma = std::min(f[3].find(',', at), f[3].size());
                landmark.files.insert(f[3].substr(at, comma - at));
                at = comma + 1;
            }
            route.landmarks[f[1]].push_back(std::move(landmark));
        } else {
            return false;
        }
    }
    return ended && !route.start.empty();
}

inline std::filesystem::path StartFilesFile() {
    return DamagedFilesMapDir() / "start-files.txt";
}
inline std::filesystem::path OkButtonsFile() {
    return DamagedFilesMapDir() / "oks.txt";
}
inline std::filesystem::path ReadersFile() {
    return DamagedFilesMapDir() / "readers.txt";
}
inline std::filesystem::path MessageFile() {
    return DamagedFilesMapDir() / "message.txt";
}

// The lines of a file of the mapping, its stamp line left out.
inline std::vector<std::string> ReadLines(const std::filesystem::path& file) {
    std::ifstream in(file);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        if (!line.empty() && line.rfind("data\t", 0) != 0) lines.push_back(line);
    return lines;
}

// The stamp a file of the mapping was made with; empty without one.
inline std::string MappedStamp(const std::filesystem::path& file) {
    std::ifstream in(file);
    std::string line;
    std::getline(in, line);
    return line.rfind("data\t", 0) == 0 ? line.substr(5) : std::string();
}

// The kind of the game's reader of each file, by the file.
inline std::map<std::string, std::string> ReadReaders() {
    std::map<std::string, std::string> kinds;
    for (const std::string& line : ReadLines(ReadersFile())) {
        const std::vector<std::string> f = SplitTabs(line);
        if (f.size() == 2) kinds[f[0]] = f[1];
    }
    return kinds;
}

// A part of the message that tells of damaged files, where the window shows
// it.
struct TMessagePart {
    int left = 0, top = 0, width = 0, height = 0;
    std::string source;  // a picture's file, or a font's atlas without ".png"
    uint32_t ink = 0;
};

inline std::map<std::string, TMessagePart> ReadMessageParts() {
    std::map<std::string, TMessagePart> parts;
    for (const std::string& line : ReadLines(MessageFile())) {
        const std::vector<std::string> f = SplitTabs(line);
        if (f.size() != 7) continue;
        parts[f[0]] = {std::stoi(f[1]), std::stoi(f[2]), std::stoi(f[3]), std::stoi(f[4]), f[5],
                       uint32_t(std::stoul(f[6], nullptr, 16))};
    }
    return parts;
}

// The centre of each screen's "button_ok", by the screen's name.
inline std::map<std::string, TPoint2> ReadOkButtons() {
    std::map<std::string, TPoint2> oks;
    for (const std::string& line : ReadLines(OkButtonsFile())) {
        const std::vector<std::string> f = SplitTabs(line);
        if (f.size() == 3) oks[f[0]] = {std::stoi(f[1]), std::stoi(f[2])};
    }
    return oks;
}
