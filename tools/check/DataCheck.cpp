#include "tools/check/DataCheck.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <regex>
#include <set>

#include "core/base/AsciiText.h"
#include "core/base/Log.h"
#include "core/base/ParamStringUtils.h"
#include "core/base/Streams.h"
#include "core/packs/Cipher.h"
#include "core/object/GeneralClasses.h"
#include "core/persist/EngineGeneralClasses.h"
#include "core/packs/PackableFiles.h"
#include "core/packs/ResourceReader.h"
#include "core/storage/XMLStorage.h"
#include "engine/Engine.h"
#include "engine/EngineStartup.h"
#include "engine/resources/EngineImages.h"
#include "game/GameConfig.h"
#include "game/HighScores.h"
#include "game/PlayerDataFile.h"
#include "nonogram/solver/LevelPicture.h"
#include "platform/HeadlessPlatform.h"
#include "platform/audio/AudioDevice.h"
#include "tools/check/BonusScale.h"
#include "tools/check/StrictDecode.h"

namespace {

// The screens the shell opens by name, whatever the definition says. (The
// main screen is the one "maings" names, checked with the game's values.)
const char* const kShellScreens[] = {
    "GS_Logo",         "GS_Splash",          "GS_Quit",
    "GS_Options",      "GS_HighScores",      "GS_UserProfiles",       "GS_NewUser",
    "GS_QueryDeleteProfile", "GS_TooManyProfiles", "GS_QueryNotUniqueName", "GS_SubmitScore",
    "GS_SubmitError"};
// The game object's values that name a screen.
const char* const kGameScreenValues[] = {"splashlogosgs", "splashgs", "closequerygs", "maings"};
// The language keys the program asks for itself.
const char* const kProgramKeys[] = {"CreateNewUser", "thousand_separator"};

// The game finds screens, classes, resources, cursors, factories, grids and
// texts by name ignoring ASCII case, and so does the check.
struct TNoCase {
    bool operator()(const std::string& a, const std::string& b) const {
        return UpperAsciiString(a) < UpperAsciiString(b);
    }
};
using TNames = std::set<std::string, TNoCase>;

std::string Slashes(std::string path) {
    for (char& c : path) {
        if (c == '\\') c = '/';
    }
    return path;
}

struct TNode {
    Ref<IHierStorage> node;
    std::string path;  // "game/gamescreens/gamescreen[GS_Logo]/..."
    // Inside the template of a widget factory that fills in "%param%" macros
    // from its caller's parameters: such a text is no language key, and a
    // value holding one is only known once filled in.
    bool macros = false;
};

// The child of a node, read without its out-storage when that cannot be read
// (a damaged font description): the element then reads as one whose
// out-storage is missing reads, its own values kept, so that what it names
// is still checked. The attribute is dropped from the check's own copy of the
// document; fault says what stopped the read.
Ref<IHierStorage> ChildOf(const Ref<IHierStorage>& node, int32_t index, std::string& fault) {
    try {
        return node->GetChild("", index);
    } catch (const std::exception& e) {
        const Ref<IXMLStorageSlave> slave = Query<IXMLStorageSlave>(node);
        const Ref<IXmlNode> parent = slave ? slave->GetNode() : nullptr;
        const Ref<IXmlNodeList> children = parent ? parent->GetChildNodes() : nullptr;
        const Ref<IXmlNode> element = children ? children->Get(index) : nullptr;
        if (!element || !element->AttrExists(u"_outstorage")) throw;
        element->RemoveAttr(u"_outstorage");
        if (fault.empty()) fault = e.what();
        return node->GetChild("", index);
    }
}

// The elements of a tree in document order, each with a readable path.
// Answers what stopped an element's out-storage from being read (empty when
// nothing did).
std::string Walk(const Ref<IHierStorage>& node, const std::string& path, std::vector<TNode>& out,
                 bool macros = false) {
    out.push_back({node, path, macros});
    if (node->GetNodeName() == "widgetfactory") {
        macros = ReadBool(node, "usemacros", true);
    }
    std::string fault;
    const int32_t count = node->GetChildCount("");
    for (int32_t i = 0; i < count; ++i) {
        const Ref<IHierStorage> child = ChildOf(node, i, fault);
        if (!child) continue;
        const std::string name = child->GetNodeName();
        if (name.empty() || name[0] == '#') continue;  // text and comments
        // A catalogue's level is keyed by its "level".
        std::string key = child->GetValue("name", Variant("")).ToString();
        if (key.empty() && name == "level") key = child->GetValue("level", Variant("")).ToString();
        const std::string inner =
            Walk(child, path + "/" + name + (key.empty() ? "" : "[" + key + "]"), out, macros);
        if (fault.empty()) fault = inner;
    }
    return fault;
}

std::map<std::string, std::string> Values(const Ref<IHierStorage>& node) {
    std::map<std::string, std::string> values;
    const int32_t count = node->GetValueCount();
    for (int32_t i = 0; i < count; ++i) {
        values[node->GetValueName(i)] = node->GetValueAt(i, Variant("")).ToString();
    }
    return values;
}

// The parameter of a "properties" list; empty when absent.
std::string Property(const Ref<IHierStorage>& node, const std::string& name) {
    const Ref<IHierStorage> properties = node->FindChild("properties");
    if (!properties) return "";
    const int32_t count = properties->GetChildCount("param");
    for (int32_t i = 0; i < count; ++i) {
        const Ref<IHierStorage> param = properties->GetChild("param", i);
        if (param && param->GetValue("name", Variant("")).ToString() == name) {
            return param->GetValue("value", Variant("")).ToString();
        }
    }
    return "";
}

class TChecker {
    struct TScenePicture {
        std::string name;
        std::string file;
        std::string format;
    };
    struct TResourceList {
        std::string group;
        std::string file;  // with "/"
        Ref<IHierStorage> root;
    };

public:
    explicit TChecker(std::string dataDir) : dataDir_(std::move(dataDir)) {}

    std::vector<TDataProblem> Run() {
        const std::string definitionPath = GetGameDefinitionPath();
        definitionFile_ = Slashes(definitionPath);
        const Ref<IHierStorage> root = ReadXml(definitionPath, GetDataFileKey(), "game definition");
        if (!root) return problems_;
        WalkFile(root, definitionFile_, nodes_);
        CheckTypes();
        CheckScreens(root);
        CheckResources();
        CheckCursors();
        CheckLanguage();
        CheckLevels();
        ReportLog(dataDir_);
        CheckHighScores();
        CheckBonusScale();
        CheckPackable();
        return problems_;
    }

    // A log line, kept until the read that wrote it reports it.
    void Logged(std::string_view module, std::string_view message) {
        log_.push_back({std::string(module), std::string(message)});
    }

private:
    struct TLogLine {
        std::string module;
        std::string message;
    };
    enum class TFound { kMissing, kUnreadable, kReadable };

    // The lines logged while a file was read (an out-storage it names that
    // cannot be read) become its problems. Each read reports its own lines
    // at once, so that none is put under a file read later.
    void ReportLog(const std::string& where) {
        for (const TLogLine& line : log_) Problem(where, FormatLogLine(line.module, line.message));
        log_.clear();
    }

    // A file of the data opened as the game opens it. Null with a problem
    // under where when it is missing, or there but unreadable (a damaged
    // pack or pack entry: the reader's log line says why); found tells which.
    std::unique_ptr<TStream> Open(const std::string& path, const std::string& where,
                                  const std::string& what, TFound* found = nullptr) {
        ReportLog(dataDir_);  // nothing earlier is this file's
        std::unique_ptr<TStream> stream = OpenResource(path);
        std::string why;
        for (const TLogLine& line : log_) why += (why.empty() ? "" : "; ") + line.message;
        log_.clear();
        TFound result = TFound::kReadable;
        if (!stream) {
            result = why.empty() ? TFound::kMissing : TFound::kUnreadable;
            Problem(where, what + " \"" + Slashes(path) + "\" " +
                               (why.empty() ? "does not exist" : "cannot be read: " + why));
        }
        if (found) *found = result;
        return stream;
    }

    // Walks a file's tree into out and reports under where what its reading
    // logged. An element whose out-storage cannot be read is walked without
    // it; the storage's log line names that file and why.
    void WalkFile(const Ref<IHierStorage>& root, const std::string& where,
                  std::vector<TNode>& out) {
        ReportLog(dataDir_);
        const std::string fault = Walk(root, root->GetNodeName(), out);
        if (!fault.empty() && log_.empty()) Problem(where, "an element cannot be read: " + fault);
        ReportLog(where);
    }

    void Problem(const std::string& where, const std::string& what) {
        problems_.push_back({where, what});
    }
    std::string At(const TNode& n, const std::string& value) const {
        return definitionFile_ + ": " + n.path + (value.empty() ? "" : " " + value);
    }

    // A file of the data read as the game reads it (deciphered when key is
    // set); null with a problem when it cannot be read or parsed.
    Ref<IHierStorage> ReadXml(const std::string& path, const std::string& key,
                              const std::string& what, const std::string& where = "") {
        const std::string shown = where.empty() ? Slashes(path) : where;
        std::unique_ptr<TStream> stream = Open(path, shown, "the " + what);
        if (!stream) return nullptr;
        try {
            std::string text = NormalizeLineBreaks(ReadAllText(*stream));
            if (!key.empty()) text = TCipher_Xtea(key).CodeString(text, paDecode, kFormatHex);
            const Ref<IHierStorage> root = LoadStorageFromXML(text);
            if (root) return root;
            Problem(shown, "the " + what + " \"" + Slashes(path) + "\" is no valid XML");
        } catch (const std::exception& e) {
            Problem(shown, "the " + what + " \"" + Slashes(path) + "\" cannot be read: " + e.what());
        }
        return nullptr;
    }

    void CheckTypes() {
        for (const TNode& n : nodes_) {
            const std::string type = n.node->GetValue("type", Variant("")).ToString();
            if (n.macros && type.find('%') != std::string::npos) continue;
            if (!type.empty() && !FindRegisteredClass(type)) {
                Problem(At(n, "type"), "the class \"" + type + "\" is not registered");
            }
        }
    }

    void CheckScreens(const Ref<IHierStorage>& root) {
        TNames screens;
        for (const TNode& n : nodes_) {
            if (n.node->GetNodeName() == "gamescreen") {
                screens.insert(n.node->GetValue("name", Variant("")).ToString());
            }
        }
        for (const char* name : kShellScreens) {
            if (!screens.count(name)) {
                Problem(definitionFile_ + ": gamescreens",
                        std::string("no screen \"") + name + "\" (the shell opens it)");
            }
        }
        const TNode game{root, root->GetNodeName()};
        for (const char* value : kGameScreenValues) {
            const std::string name = root->GetValue(value, Variant("")).ToString();
            if (name.empty()) {
                Problem(At(game, value), "names no screen");
            } else if (!screens.count(name)) {
                Problem(At(game, value), "no screen \"" + name + "\"");
            }
        }
        // What a button or setting opens ("gamescreenname"), and any other
        // value that names a screen "GS_...", alone or inside a parameter
        // string.
        static const std::regex screenName("(^|[^A-Za-z0-9_])(GS_[A-Za-z0-9_]+)");
        for (const TNode& n : nodes_) {
            if (n.node.get() == root.get()) continue;
            const bool screen = n.node->GetNodeName() == "gamescreen";
            for (const auto& [name, value] : Values(n.node)) {
                if (screen && name == "name") continue;
                if (name == "gamescreenname") {
                    if (!value.empty() && !screens.count(value) &&
                        !(n.macros && value.find('%') != std::string::npos)) {
                        Problem(At(n, name), "no screen \"" + value + "\"");
                    }
                    continue;
                }
                for (auto it = std::sregex_iterator(value.begin(), value.end(), screenName);
                     it != std::sregex_iterator(); ++it) {
                    const std::string screen = (*it)[2].str();
                    if (!screens.count(screen)) Problem(At(n, name), "no screen \"" + screen + "\"");
                }
            }
        }
    }

    void CheckResources() {
        // The lists, each read and then decoded by the engine.
        std::map<std::string, std::string, TNoCase> listOf;  // resource name -> its list
        std::vector<TResourceList> lists;
        for (const TNode& n : nodes_) {
            if (n.node->GetNodeName() != "resourcefile") continue;
            const std::string file = n.node->GetValue("filename", Variant("")).ToString();
            const Ref<IHierStorage> list = ReadXml(file, GetDataFileKey(), "resource list", At(n, "filename"));
            if (!list) continue;
            const std::string group = n.node->GetValue("name", Variant("")).ToString();
            lists.push_back({group, Slashes(file), list});
            std::vector<TNode> entries;
            WalkFile(list, Slashes(file), entries);
            for (const TNode& entry : entries) {
                if (entry.node->GetNodeName() != "resource") continue;
                const std::string name = entry.node->GetValue("name", Variant("")).ToString();
                if (FindRegisteredClass(entry.node->GetValue("type", Variant("")).ToString()) ==
                    ClassOf<TFontResource>()) {
                    CheckGlyphs(entry.node);
                }
                // A picture or sound whose file is gone may load as an empty
                // resource without a word, so its file is looked for first.
                const std::string resourceFile = entry.node->GetValue("file", Variant("")).ToString();
                if (!resourceFile.empty()) {
                    CheckWhole(Slashes(file) + ": resource[" + name + "] file", resourceFile);
                }
                const auto [it, added] = listOf.emplace(name, Slashes(file));
                if (!added) {
                    Problem(Slashes(file) + ": resource[" + name + "]",
                            "also in \"" + it->second + "\"");
                } else {
                    resourceLists_[Slashes(file)].push_back(name);
                }
            }
        }
        CollectScenePictures(listOf);
        // "resourcename" values, and "resourcename=NAME" inside a parameter
        // string ("\rows=10\resourcename=NAME").
        static const std::regex inParameters("(^|\\\\)resourcename=([^\\\\]*)");
        for (const TNode& n : nodes_) {
            for (const auto& [attribute, value] : Values(n.node)) {
                std::vector<std::string> names;
                if (attribute == "resourcename") {
                    names.push_back(value);
                } else {
                    for (auto it = std::sregex_iterator(value.begin(), value.end(), inParameters);
                         it != std::sregex_iterator(); ++it) {
                        names.push_back((*it)[2].str());
                    }
                }
                for (const std::string& name : names) {
                    if (n.macros && name.find('%') != std::string::npos) continue;
                    if (!name.empty() && !listOf.count(name)) {
                        Problem(At(n, attribute), "no resource \"" + name + "\" in the resource lists");
                    }
                }
            }
        }
        Decode(lists);
        DecodeStrictly();
    }

    // A file a resource names: it must exist and be readable, and once the
    // engine has loaded the resources, a picture or a sound must decode
    // completely without damage (StrictDecode.h).
    TFound CheckWhole(const std::string& where, const std::string& file) {
        TFound found;
        if (Open(file, where, "the file", &found)) wholeFiles_.emplace_back(where, file);
        return found;
    }

    // A font's glyph table as the font loader reads it (TSymbol): a glyph
    // always has its "scancode", "width" and "height", and no key the loader
    // does not read. "left", "top", "wleft" and "wright" are written only when
    // not 0, so a glyph whose "top" lost a letter would silently read as 0.
    void CheckGlyphs(const Ref<IHierStorage>& font) {
        static const std::set<std::string> kRead = {"name",  "type",   "scancode", "left",  "top",
                                                    "width", "height", "wleft",    "wright"};
        static const char* const kAlways[] = {"scancode", "width", "height"};
        const Ref<IHierStorage> symbols = font->GetChild("symbols", 0);
        const int32_t count = symbols ? symbols->GetChildCount("symbol") : 0;
        for (int32_t i = 0; i < count; ++i) {
            const Ref<IHierStorage> glyph = symbols->GetChild("symbol", i);
            if (!glyph) continue;
            const std::map<std::string, std::string> values = Values(glyph);
            const std::string where = Slashes(glyph->GetPath());
            for (const auto& [key, value] : values) {
                if (!kRead.count(key)) Problem(where, "\"" + key + "\" is no key of a glyph");
            }
            for (const char* key : kAlways) {
                if (!values.count(key))
                    Problem(where, std::string("the glyph has no \"") + key + "\"");
            }
        }
    }

    void DecodeStrictly() {
        for (const auto& [where, file] : wholeFiles_) {
            try {
                std::unique_ptr<TStream> stream = Open(file, where, "the file");
                if (!stream) continue;
                const std::string damage = StrictDamage(file, ReadAllText(*stream));
                if (!damage.empty()) {
                    Problem(where, "the file \"" + Slashes(file) + "\": " + damage);
                }
            } catch (const std::exception& e) {
                Problem(where, "the file \"" + Slashes(file) + "\" cannot be read: " + e.what());
            }
        }
    }

    // The seed high scores the game reads at its first start, read as the
    // game reads them: a damaged file would be set aside with a log line.
    void CheckHighScores() {
        const std::string path = kHighScoresFileName;
        std::error_code failed;
        if (!std::filesystem::is_regular_file(path, failed)) {
            Problem(path, "the seed high scores \"" + path + "\" do not exist");
            return;
        }
        const Ref<THighScores> scores = Query<THighScores>(
            CreateAbstractObject(ClassOf<THighScores>(), GetHighScoresDefinition()));
        if (!scores) {
            Problem(path, "the high-score store cannot be made");
            return;
        }
        const size_t before = log_.size();
        const TPlayerFileLoad loaded =
            LoadPlayerFile(path, THighScores::FileFormat(), false, *scores);
        if (loaded != TPlayerFileLoad::kLoaded && log_.size() == before) {
            Problem(path, "the seed high scores \"" + path + "\" cannot be read");
        }
        if (loaded == TPlayerFileLoad::kLoaded) seedScores_ = scores;
        ReportLog(path);
    }

    // A bonus level (a level card under "level_buttons" with its "rounds"
    // and "total_leveltime") on the scale of what its game gives
    // (BonusScale.h): its trophy's limit above whatever a game at a
    // person's pace gives and within what every quick game gives, so that
    // the trophy marks a good game; each score its high-score tables are
    // seeded with likewise above a person's pace, so that entering the
    // table is worth something, and below every quick game, so that such a
    // game tops it.
    void CheckBonusScale() {
        static const std::regex card(".*/widget\\[level_buttons\\]/widgets/widget\\[[^/]*\\]");
        for (const TNode& n : nodes_) {
            if (n.node->GetNodeName() != "widget" || !std::regex_match(n.path, card)) continue;
            TTwoArrayOfString settings;
            SplitParams(n.node->GetValue("extraparams", Variant("")).ToString(), settings, '\\', '=');
            std::string roundsText, secondsText;
            int64_t rounds = 0, seconds = 0;
            if (!FindParamValue(settings, "rounds", roundsText) ||
                !FindParamValue(settings, "total_leveltime", secondsText))
                continue;
            const std::string location = n.node->GetValue("name", Variant("")).ToString();
            if (!TryTextToInt64(roundsText, rounds) || !TryTextToInt64(secondsText, seconds) ||
                rounds < 1 || seconds < 1 || rounds > 1000 || seconds > 86400) {
                Problem(At(n, "extraparams"), "the bonus level's \"rounds\" and \"total_leveltime\" are no "
                                              "playable numbers");
                continue;
            }
            TBonusScale scale;
            if (!BonusScaleOf(bonusPools_[location], static_cast<int32_t>(rounds),
                              static_cast<int32_t>(seconds), scale)) {
                Problem(At(n, "extraparams"),
                        "the bonus level's points cannot be weighed: its pool (the levels whose "
                        "\"bonus_scene\" is \"" + location + "\") holds fewer pictures than its rounds, "
                        "or one that cannot be worked out line by line");
                continue;
            }
            const std::string person = "above what a game at " + std::string(kPersonPace.name) +
                                       " gives (up to " + std::to_string(scale.personMost) + ")";
            const std::string quick = "what any game at " + std::string(kQuickPace.name) +
                                      " gives (at least " + std::to_string(scale.quickLeast) + ")";
            const std::string option = "trophy_bonus_" + location + "_limit";
            if (const TNode* limit = GameParam(option)) {
                const std::string text = limit->node->GetValue("value", Variant("")).ToString();
                int64_t points = 0;
                if (!TryTextToInt64(text, points) || points <= scale.personMost || points > scale.quickLeast) {
                    Problem(At(*limit, "value"), "the trophy's " + text + " points must lie " + person +
                                                     " and no higher than " + quick);
                }
            } else {
                Problem(At(n, "name"), "no game option \"" + option + "\" for the bonus level's trophy");
            }
            if (!seedScores_) continue;
            for (const std::string& name : {location, "online_" + location}) {
                const Ref<IRecordTable> table = seedScores_->GetTables()->GetItem(Variant(name));
                const Ref<IRecordCollection> records = table ? table->GetRecords() : nullptr;
                for (int32_t i = 0; records && i < records->GetCount(); ++i) {
                    const int32_t score = records->GetItem(Variant(i))->GetScore();
                    if (score <= scale.personMost || score >= scale.quickLeast) {
                        Problem(std::string(kHighScoresFileName) + ": table[" + name + "] row " +
                                    std::to_string(i + 1),
                                "the seeded score " + std::to_string(score) + " must lie " + person +
                                    " and below " + quick);
                    }
                }
            }
        }
    }

    // A game option of the definition ("params"); null when absent.
    const TNode* GameParam(const std::string& name) const {
        const std::string path = nodes_.empty() ? "" : nodes_[0].path + "/params/param[" + name + "]";
        for (const TNode& n : nodes_) {
            if (n.path == path) return &n;
        }
        return nullptr;
    }

    // A location's pictures are named in the scene's item store
    // ("magic_items": item type "components", item "resources") and loaded
    // when the location is shown: each a file name (PNG by a ".png" ending,
    // else JPEG) or a parameter string with "file" and "format".
    void CollectScenePictures(std::map<std::string, std::string, TNoCase>& listOf) {
        for (const TNode& n : nodes_) {
            if (n.node->GetNodeName() != "param" || n.path.find("/magic_items/") == std::string::npos ||
                n.path.find("/item_type[components]/item[resources]/") == std::string::npos)
                continue;
            const std::string name = n.node->GetValue("name", Variant("")).ToString();
            const std::string value = n.node->GetValue("value", Variant("")).ToString();
            TScenePicture picture{name, value, ""};
            TTwoArrayOfString pairs;
            if (value.find('=') != std::string::npos && SplitParams(value, pairs, '\\', '=') > 0) {
                picture.file.clear();
                for (const auto& pair : pairs) {
                    if (pair[0] == "file") picture.file = pair[1];
                    if (pair[0] == "format") picture.format = pair[1];
                }
            } else {
                const size_t png = value.find(".png");
                picture.format = png != std::string::npos && png + 4 == value.size() ? "png" : "jpeg";
            }
            if (picture.file.empty()) continue;
            // A picture whose file is there but unreadable is named all the
            // same; it is reported once, and not loaded.
            const TFound found = CheckWhole(At(n, "value"), picture.file);
            if (found == TFound::kMissing) continue;
            const auto [it, added] = listOf.emplace(name, "the scene's item store");
            if (!added) {
                Problem(At(n, "name"), "also in \"" + it->second + "\"");
                continue;
            }
            if (found == TFound::kReadable) scenePictures_.push_back({At(n, "value"), picture});
        }
    }

    // The scene's pictures loaded as the scene loads them, and decoded.
    void DecodeScenePictures(TEngine& engine, std::vector<std::string>& log) {
        for (const auto& [where, picture] : scenePictures_) {
            const Ref<IHierStorage> list = LoadStorageFromXML(
                "<resources><content><resource type=\"ImageResource\"/></content></resources>");
            const Ref<IHierStorage> resource = list->GetChild("content", 0)->GetChild("resource", 0);
            resource->SetValue("name", Variant(picture.name));
            resource->SetValue("format", Variant(picture.format));
            resource->SetValue("file", Variant(picture.file));
            const size_t before = log.size();
            engine.LoadResources(list, "resources_location", kLoadResourcesAtOnce);
            const Ref<IImageResource> image = Query<IImageResource>(engine.GetResource(picture.name));
            if (!image || !image->GetSurface()) Problem(where, "the picture does not load");
            for (size_t i = before; i < log.size(); ++i) Problem(where, log[i]);
            engine.RemoveResources("resources_location");
        }
    }

    // Every resource of the lists loaded at once by an engine without a
    // window or sound output; every log line is a resource that failed. The
    // lists are the check's own copies, read as the game reads them and
    // walked: an entry whose out-storage cannot be read (reported by the
    // walk) loads without it, and the rest of its list is still decoded.
    void Decode(const std::vector<TResourceList>& lists) {
        if (lists.empty() && scenePictures_.empty()) return;
        std::vector<std::string> log;
        TLogSink previousSink = SetLogSink([&log](std::string_view module, std::string_view message) {
            log.push_back(FormatLogLine(module, message));
        });
        TPlatformFactory previousPlatform =
            SetPlatformFactory([] { return std::make_unique<THeadlessPlatform>(); });
        TAudioBackendFactory previousAudio = SetAudioBackendFactory([]() -> Ref<IAudioBackend> {
            Ref<TAudioDevice> device = MakeRef<TAudioDevice>();
            device->OpenWithoutOutput(44100);
            return device;
        });
        try {
            Ref<TEngine> engine = CreateObject<TEngine>();
            engine->InitSound();
            for (const TResourceList& list : lists) {
                const size_t before = log.size();
                try {
                    engine->LoadResources(list.root, list.group, kLoadResourcesAtOnce);
                } catch (const std::exception& e) {
                    Problem(list.file, std::string("the list stopped loading: ") + e.what());
                }
                for (size_t i = before; i < log.size(); ++i) Problem(list.file, log[i]);
                for (const std::string& name : resourceLists_[list.file]) {
                    if (!engine->GetResource(name)) {
                        Problem(list.file + ": resource[" + name + "]", "does not load");
                    }
                }
            }
            engine->RemoveResources("");
            DecodeScenePictures(*engine, log);
            engine->ShutdownSound();
        } catch (const std::exception& e) {
            Problem(dataDir_, std::string("the resources cannot be decoded: ") + e.what());
        }
        SetAudioBackendFactory(std::move(previousAudio));
        SetPlatformFactory(std::move(previousPlatform));
        SetLogSink(std::move(previousSink));
    }

    void CheckCursors() {
        TNames cursors;
        const TNode* list = nullptr;
        for (const TNode& n : nodes_) {
            if (n.node->GetNodeName() == "cursors") list = &n;
            if (n.node->GetNodeName() == "cursor") {
                cursors.insert(n.node->GetValue("name", Variant("")).ToString());
            }
        }
        if (list) {
            const std::string name = list->node->GetValue("default_cursor_name", Variant("")).ToString();
            if (!name.empty() && !cursors.count(name)) {
                Problem(At(*list, "default_cursor_name"), "no cursor \"" + name + "\"");
            }
        }
        // A screen's own cursor.
        for (const TNode& n : nodes_) {
            const std::string name = n.node->GetValue("cursor_name", Variant("")).ToString();
            if (!name.empty() && !cursors.count(name)) {
                Problem(At(n, "cursor_name"), "no cursor \"" + name + "\"");
            }
        }
    }

    void CheckLanguage() {
        const std::string path = "lang/default.lng";
        const Ref<IHierStorage> lang = ReadXml(path, "", "base language");
        if (!lang) return;
        TNames texts;
        std::vector<TNode> all;
        WalkFile(lang, path, all);
        for (const TNode& n : all) {
            if (n.node->GetNodeName() == "string") texts.insert(n.node->GetValue("name", Variant("")).ToString());
        }
        for (const char* key : kProgramKeys) {
            if (!texts.count(key)) Problem(path, std::string("no text \"") + key + "\" (the program asks for it)");
        }
        static const std::regex keyPattern("%([A-Za-z0-9_]+)%");
        for (const TNode& n : nodes_) {
            if (n.macros) continue;
            std::map<std::string, std::string> values = Values(n.node);
            // An element's own text too ("#text"), when it holds no elements.
            bool leaf = true;
            const int32_t count = n.node->GetChildCount("");
            for (int32_t i = 0; i < count && leaf; ++i) {
                const Ref<IHierStorage> child = n.node->GetChild("", i);
                leaf = !child || child->GetNodeName().empty() || child->GetNodeName()[0] == '#';
            }
            if (leaf) values["#text"] = n.node->GetText().ToString();
            for (const auto& [name, value] : values) {
                for (auto it = std::sregex_iterator(value.begin(), value.end(), keyPattern);
                     it != std::sregex_iterator(); ++it) {
                    const std::string key = (*it)[1].str();
                    if (!texts.count(key)) Problem(At(n, name), "no text for \"%" + key + "%\" in " + path);
                }
            }
        }
    }

    // The folder is packed for the players: what the game would find through
    // a link that a pack cannot hold (one out of the folder, say) would be
    // missing from the pack, so it is reported as the pack refuses it.
    void CheckPackable() {
        try {
            for (const TUnpackableEntry& entry : UnpackableEntries(".")) {
                Problem(Slashes(entry.name),
                        "is " + entry.reason + ", which a pack of the data cannot hold");
            }
        } catch (const std::exception& e) {
            Problem(dataDir_, e.what());
        }
    }

    // A level is played on a board that lays it out by the grid definition
    // "ROWS_COLS" and makes its cells and clue digits with the factories
    // "cellROWS_COLS_K" (K each colour of the picture, 0 for empty) and
    // "digitROWS_COLS"; the tutorial's board makes every cell with one,
    // "cellROWS_COLS".
    void CheckLevels() {
        TNames grids, factories, tutorials;
        for (const TNode& n : nodes_) {
            const std::string name = n.node->GetValue("name", Variant("")).ToString();
            if (n.node->GetNodeName() == "grid") grids.insert(name);
            if (n.node->GetNodeName() == "widgetfactory") factories.insert(name);
            if (n.node->GetNodeName() == "gamescreen" &&
                n.node->GetValue("type", Variant("")).ToString() == "QuillmarchGameScreenTutorial")
                tutorials.insert("gamescreen[" + name + "]/");
        }
        for (const TNode& n : nodes_) {
            if (n.node->GetNodeName() != "level" || n.path.find("/levels/") == std::string::npos) continue;
            const std::string file = Property(n.node, "filename");
            if (file.empty()) {
                Problem(At(n, ""), "names no level file");
                continue;
            }
            if (!Open(file, At(n, "filename"), "the level file")) continue;
            TNonogramPicture picture;
            std::string error;
            const bool loaded = LoadLevelPicture(file, picture, error);
            const std::string scene = Property(n.node, "bonus_scene");
            if (loaded && !scene.empty()) bonusPools_[scene].push_back(picture);
            if (!loaded) {
                Problem(At(n, "filename"), "the level file \"" + Slashes(file) + "\" cannot be read: " + error);
            } else {
                const std::string size = std::to_string(picture.rows) + "_" + std::to_string(picture.cols);
                if (!grids.count(size)) {
                    Problem(At(n, "filename"), "no grid definition \"" + size + "\" for the level \"" +
                                                   Slashes(file) + "\"");
                }
                std::vector<std::string> needed{"digit" + size};
                const bool tutorial = std::any_of(tutorials.begin(), tutorials.end(), [&](const std::string& screen) {
                    return n.path.find(screen) != std::string::npos;
                });
                if (tutorial) {
                    needed.push_back("cell" + size);
                } else {
                    for (const char colour : Colours(file)) needed.push_back("cell" + size + "_" + colour);
                }
                for (const std::string& factory : needed) {
                    if (!factories.count(factory)) {
                        Problem(At(n, "filename"), "no widget factory \"" + factory + "\" for the level \"" +
                                                       Slashes(file) + "\"");
                    }
                }
            }
            // The reader logs its refusal, which is reported above.
            log_.clear();
        }
    }

    // The colours of a level file that has been read, as its hex digits
    // ('0' for an empty cell), each once, lower case.
    std::set<char> Colours(const std::string& file) {
        std::set<char> colours;
        const Ref<IHierStorage> level = ReadXml(file, "", "level file");
        const Ref<IHierStorage> rows = level ? level->FindChild("rows") : nullptr;
        const int32_t count = rows ? rows->GetChildCount("row") : 0;
        for (int32_t i = 0; i < count; ++i) {
            const Ref<IHierStorage> row = rows->GetChild("row", i);
            for (const char c : row ? row->GetValue("cells", Variant("")).ToString() : "") {
                colours.insert(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
            }
        }
        return colours;
    }

    std::string dataDir_;
    std::vector<TLogLine> log_;
    std::string definitionFile_;
    std::vector<TNode> nodes_;
    std::map<std::string, std::vector<std::string>> resourceLists_;
    std::vector<std::pair<std::string, TScenePicture>> scenePictures_;  // where named, what
    std::vector<std::pair<std::string, std::string>> wholeFiles_;  // where named, the file
    // The bonus levels' pools of pictures, by "bonus_scene"; the seed high
    // scores once read.
    std::map<std::string, std::vector<TNonogramPicture>, TNoCase> bonusPools_;
    Ref<THighScores> seedScores_;
    std::vector<TDataProblem> problems_;
};

}  // namespace

std::vector<TDataProblem> CheckGameData(const std::string& dataDir) {
    // Data paths are relative to the data folder, as in the game, which runs
    // there.
    const std::filesystem::path previousFolder = std::filesystem::current_path();
    std::error_code failed;
    std::filesystem::current_path(dataDir, failed);
    if (failed) return {{dataDir, "the data folder cannot be entered: " + failed.message()}};
    const std::string previousDir = GetResourcesDir();
    FreeResourceReader();
    ClearStorageCache();
    SetResourcesDir(std::filesystem::current_path().string());
    ApplyQuillmarchConfiguration();
    std::vector<TDataProblem> problems;
    TChecker checker(dataDir);
    TLogSink previous = SetLogSink([&checker](std::string_view module, std::string_view message) {
        checker.Logged(module, message);
    });
    try {
        problems = checker.Run();
    } catch (const std::exception& e) {
        problems.push_back({dataDir, std::string("the check stopped: ") + e.what()});
    }
    SetLogSink(std::move(previous));
    std::filesystem::current_path(previousFolder, failed);
    FreeResourceReader();
    ClearStorageCache();
    SetResourcesDir(previousDir);
    return problems;
}

std::string FormatDataProblem(const TDataProblem& problem) {
    return PrintableDataText(problem.where + ": " + problem.what);
}

std::string PrintableDataText(const std::string& text) {
    std::string shown;
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F) {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\x%02X", byte);
            shown += escape;
        } else {
            shown += c;
        }
    }
    return shown;
}
