// Where the game reads each file of its built data, as the mapping of the
// damaged-files table found it on intact data (damaged_files_map_test.cpp),
// and what the table's runs take from it (damaged_files_test.cpp): each
// route's player files, its steps (the clicks a player gives and the screens
// they lead to) and the files each step opened first; the files the start
// cannot do without; where the OK of each screen that has one lies.
//
// The files are plain text, one record a line, fields separated by tabs:
//
//   routes/<name>.txt    start <stack>
//                        click <from> <x> <y> <taken> <shown>
//                        end <stack>
//                        opened <step> <file>
//   routes/<name>/home/  the player data the route starts with
//   start-files.txt      <file>
//   oks.txt              <screen> <x> <y>
//
// A stack is the input log's ("GS_Main GS_Map", bottom first); <taken> the
// log's words on the press and the release ("screen=S widget=W|screen=S
// widget=W"); <shown> a patch of the window around the click that must show
// before it is given ("-": none needed), as hexadecimal pixels; <step> 0 for
// the start and i for the i-th click; a file is relative to the data folder,
// with "/".
#pragma once

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

// The routes the mapping walks, in the order a file's route is chosen in
// when several open it first at the same cost.
inline const std::vector<std::string>& DamagedFilesRouteNames() {
    static const std::vector<std::string> names = [] {
        std::vector<std::string> all = {"menu",    "map",      "map_expert",     "map_new", "trophies",
                                        "dialogs", "story",    "bonus",          "bonus_new", "scene_progress"};
        for (const char* kind : {"scene_", "mosaic_", "shop_", "levels_"})
            for (const char* location : {"japan", "rome", "tibet", "egypt", "greece", "aztecs", "china"})
                all.push_back(kind + std::string(location));
        all.push_back("tutorial");
        return all;
    }();
    return names;
}

inline std::filesystem::path DamagedFilesMapDir() { return QM_DAMAGED_FILES_MAP_DIR; }

// A patch of the window: its pixels (0xRRGGBB), rows top down.
struct TWindowPatch {
    int left = 0, top = 0, width = 0, height = 0;
    std::vector<uint32_t> pixels;

    bool Empty() const { return pixels.empty(); }
    std::string Text() const {
        if (Empty()) return "-";
        std::ostringstream out;
        out << left << ',' << top << ',' << width << ',' << height << ',' << std::hex;
        for (const uint32_t p : pixels) out << p << '.';
        return out.str();
    }
    static TWindowPatch FromText(const std::string& text) {
        TWindowPatch patch;
        if (text == "-") return patch;
        std::istringstream in(text);
        char comma = 0;
        in >> patch.left >> comma >> patch.top >> comma >> patch.width >> comma >> patch.height >> comma >> std::hex;
        for (uint32_t p; in >> p;) {
            patch.pixels.push_back(p);
            in >> comma;
        }
        if (patch.pixels.size() != size_t(patch.width) * size_t(patch.height)) patch.pixels.clear();
        return patch;
    }
};

struct TRouteStep {
    std::string from;   // the stack the click is given on
    int x = 0, y = 0;
    std::string taken;  // who took the press and the release
    TWindowPatch shown;
};

struct TRoute {
    std::string name;
    std::string start;  // the stack the start settles on
    std::vector<TRouteStep> steps;
    std::string end;    // the stack the last step settles on
    // The files each step (0 the start, i the i-th click) opened first.
    std::map<int, std::set<std::string>> opened;

    // The stack step i (0 the start) settles on.
    const std::string& After(int i) const {
        return i == 0 ? (steps.empty() ? end : steps[0].from)
                      : size_t(i) < steps.size() ? steps[size_t(i)].from : end;
    }

    // The clicks (indices into steps) that lead from the start to the click
    // of step target (1 based) and take it: the route itself, less every
    // excursion that came back (a level entered and left, a menu opened and
    // closed): clicks on screens above some screens, between a click on
    // those screens and the next click on them. Clicks on the same screens
    // one after another all stay, since each may change what the next does.
    // Empty for the start.
    std::vector<size_t> WayTo(int target) const {
        std::vector<size_t> way;
        const auto above = [](const std::string& stack, const std::string& base) {
            return stack.size() > base.size() && stack.compare(0, base.size() + 1, base + " ") == 0;
        };
        for (size_t j = 0; j < size_t(std::max(target, 0)) && j < steps.size(); ++j) {
            const std::string& at = steps[j].from;
            for (size_t e = way.size(); e-- > 0;) {
                if (steps[way[e]].from == at) {
                    if (e + 1 < way.size()) way.resize(e);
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

inline bool WriteRoute(const TRoute& route) {
    std::filesystem::create_directories(RouteFile(route.name).parent_path());
    const std::filesystem::path partial = RouteFile(route.name).string() + ".partial";
    {
        std::ofstream out(partial);
        out << "start\t" << route.start << "\n";
        for (const TRouteStep& s : route.steps)
            out << "click\t" << s.from << "\t" << s.x << "\t" << s.y << "\t" << s.taken << "\t" << s.shown.Text() << "\n";
        out << "end\t" << route.end << "\n";
        for (const auto& [step, files] : route.opened)
            for (const std::string& file : files) out << "opened\t" << step << "\t" << file << "\n";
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
    bool ended = false;
    for (std::string line; std::getline(in, line);) {
        const std::vector<std::string> f = SplitTabs(line);
        if (f[0] == "start" && f.size() == 2) {
            route.start = f[1];
        } else if (f[0] == "click" && f.size() == 6) {
            route.steps.push_back({f[1], std::stoi(f[2]), std::stoi(f[3]), f[4], TWindowPatch::FromText(f[5])});
        } else if (f[0] == "end" && f.size() == 2) {
            route.end = f[1];
            ended = true;
        } else if (f[0] == "opened" && f.size() == 3) {
            route.opened[std::stoi(f[1])].insert(f[2]);
        } else {
            return false;
        }
    }
    return ended && !route.start.empty();
}

inline std::filesystem::path StartFilesFile() { return DamagedFilesMapDir() / "start-files.txt"; }
inline std::filesystem::path OkButtonsFile() { return DamagedFilesMapDir() / "oks.txt"; }

inline std::vector<std::string> ReadLines(const std::filesystem::path& file) {
    std::ifstream in(file);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        if (!line.empty()) lines.push_back(line);
    return lines;
}

struct TPoint2 {
    int x = 0, y = 0;
};
// The centre of each screen's "button_ok", by the screen's name.
inline std::map<std::string, TPoint2> ReadOkButtons() {
    std::map<std::string, TPoint2> oks;
    for (const std::string& line : ReadLines(OkButtonsFile())) {
        const std::vector<std::string> f = SplitTabs(line);
        if (f.size() == 3) oks[f[0]] = {std::stoi(f[1]), std::stoi(f[2])};
    }
    return oks;
}
