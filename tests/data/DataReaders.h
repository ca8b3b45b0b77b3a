// Who reads each file of the game's built data, and how to make it read it
// again: the game's own readers, run one at a time in this process on a copy
// of the data. The start's own files (the definition, the base texts, the
// lists loaded before the first screen and the fonts they name) are read by
// the program's start (StartFiles); every other file by one of these:
//
// - "picture", "font", "sound", "music": a resource of a resource list, read
//   again as a screen makes it read (unloaded, loaded, its picture asked
//   for). A picture or a font's atlas is read a second way too: ahead, as a
//   shown screen reads the pictures it is about to draw (waiting for their
//   first use, begun on the engine's thread, their pixels decoded on a
//   worker thread, taken before the next frame, then drawn), and each way
//   must tell of its file;
// - "scene picture", "bonus picture": a picture a location's scene loads as
//   it comes to the location, or a bonus round as it starts. Their screens
//   decode them as they load them, before they are shown, so the read-ahead
//   passes them by (a round's background that a resource list already
//   holds under its name is the list's picture, read both ways). Were one
//   left waiting for its first use, its reader would open no file and the
//   file would be named as read by no reader;
// - "list": a resource list, loaded again with its resources (a font's glyph
//   table is read with the list);
// - "level": an entry of a level catalogue the game's screens hold, whose
//   file is read as a level or a bonus round starts it;
// - "high scores": the high scores shipped with the game.
//
// Which reader reads a file is found by reading the intact copy with each
// reader in turn while the system says which files are opened (inotify):
// the first reader that opens a file is its reader. Nothing in the game is
// told it is watched.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "core/base/DataDamage.h"
#include "core/base/ParamStringUtils.h"
#include "core/lang/MultiLanguages.h"
#include "core/packs/Cipher.h"
#include "core/storage/XMLStorage.h"
#include "engine/audio/EngineSounds.h"
#include "engine/resources/DecodeAhead.h"
#include "engine/resources/EngineImages.h"
#include "engine/resources/PictureDecoder.h"
#include "game/GameConfig.h"
#include "game/HighScores.h"
#include "minigames/BonusScreens.h"
#include "nonogram/TutorialScreen.h"
#include "tests/data/BuiltGame.h"
#include "tests/support/DataFiles.h"
#include "tests/support/FileOpenWatch.h"
#include "tests/support/TempDir.h"
#include "widgets/GroupStorage.h"
#include "world/GameScreenMain.h"
#include "world/LocationScreens.h"

// A data file's text deciphered with the key the build enciphers the game
// definition and the resource lists with.
inline std::string DecipheredDataFile(const std::filesystem::path& file) {
    return TCipher_Xtea(GetDataFileKey()).CodeString(ReadWholeFile(file), paDecode, kFormatHex);
}

// A list's "\"-separated path as the data folder's relative "/" path.
inline std::string RelativeDataPath(std::string path) {
    std::replace(path.begin(), path.end(), '\\', '/');
    while (path.rfind("./", 0) == 0) path.erase(0, 2);
    return path;
}

// The resource lists the definition in the data folder names: its file (as
// written there), its name and whether the start loads it ("synch").
struct TResourceList {
    std::string file;
    std::string name;
    bool start = false;
};

inline std::vector<TResourceList> DefinitionLists(const std::filesystem::path& data) {
    std::vector<TResourceList> lists;
    const Ref<IHierStorage> definition = LoadStorageFromXML(DecipheredDataFile(data / kDefinitionFile));
    const Ref<IHierStorage> files = definition ? definition->FindChild("resourcefiles") : nullptr;
    for (int32_t i = 0; files && i < files->GetChildCount("resourcefile"); ++i) {
        const Ref<IHierStorage> list = files->GetChild("resourcefile", i);
        lists.push_back({list->GetValue("filename", Variant("")).ToString(),
                         list->GetValue("name", Variant("")).ToString(),
                         list->GetValue("loadmode", Variant("")).ToString() == "synch"});
    }
    return lists;
}

// A resource a list names: its name, its file and, for a font, its glyph
// table (empty for the others), as the data folder's relative "/" paths.
struct TListedResource {
    std::string name;
    std::string file;
    std::string glyphTable;
    bool font = false;
};

inline std::vector<TListedResource> ListedResources(const std::filesystem::path& data, const TResourceList& list) {
    std::vector<TListedResource> listed;
    // A font's glyph table is read from the data folder as its entry is.
    TCurrentFolder inData(data);
    const Ref<IHierStorage> root = LoadStorageFromXML(DecipheredDataFile(data / RelativeDataPath(list.file)));
    const Ref<IHierStorage> content = root ? root->FindChild("content") : nullptr;
    for (int32_t j = 0; content && j < content->GetChildCount("resource"); ++j) {
        const Ref<IHierStorage> resource = content->GetChild("resource", j);
        TListedResource entry{resource->GetValue("name", Variant("")).ToString(),
                              RelativeDataPath(resource->GetValue("file", Variant("")).ToString()), "",
                              resource->GetValue("type", Variant("")).ToString() == "FontResource"};
        // "\file=data/fonts/NAME.xml": the glyph table.
        std::string table;
        if (entry.font)
            GetParam(resource->GetValue("_outstorage", Variant("")).ToString(), "file", '\\', '=', table);
        if (!table.empty()) entry.glyphTable = RelativeDataPath(table);
        listed.push_back(std::move(entry));
    }
    return listed;
}

// The files the start cannot do without, from the data: the game
// definition and the base texts (the program's fixed names), every resource
// list the definition loads before the first screen ("synch"), and the
// fonts those lists name: each font's atlas and its glyph table. Sorted.
inline std::vector<std::string> StartFiles(const std::filesystem::path& data) {
    std::vector<std::string> files = {kDefinitionFile, kBaseTextsFile};
    for (const TResourceList& list : DefinitionLists(data)) {
        if (!list.start) continue;
        files.push_back(RelativeDataPath(list.file));
        for (const TListedResource& resource : ListedResources(data, list)) {
            if (!resource.font) continue;
            files.push_back(resource.file);
            if (!resource.glyphTable.empty()) files.push_back(resource.glyphTable);
        }
    }
    std::sort(files.begin(), files.end());
    files.erase(std::unique(files.begin(), files.end()), files.end());
    return files;
}

// Every file of a data folder, relative with "/", sorted.
inline std::vector<std::string> DataFolderFiles(const std::filesystem::path& data) {
    std::vector<std::string> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(data))
        if (entry.is_regular_file()) files.push_back(entry.path().lexically_relative(data).generic_string());
    std::sort(files.begin(), files.end());
    return files;
}

// How a reader reads its file: when the game first needs it, or ahead of a
// shown screen's first frame.
enum class TReadPath { kOnDemand, kAhead };

inline const char* ReadPathName(TReadPath path) {
    return path == TReadPath::kAhead ? "read ahead" : "read on demand";
}

struct TDataReader {
    std::string kind;
    std::string name;
    std::function<void()> read;
    std::function<void()> reset;  // once the file is whole again; may be empty
    // The file read ahead, for a reader whose file the game reads ahead;
    // empty for the others.
    std::function<void()> readAhead{};

    std::vector<TReadPath> Paths() const {
        if (readAhead) return {TReadPath::kOnDemand, TReadPath::kAhead};
        return {TReadPath::kOnDemand};
    }
};

class TDataReaders {
public:
    // The readers of the built data in built: the game started on a copy of
    // it, its start-up lists loaded, nothing on its screens yet.
    explicit TDataReaders(const std::filesystem::path& built) : dataFiles_(DataFolderFiles(built)) {
        game_ = HarnessOnBuiltData(built.string());
        const bool started =
            GetMultiLanguages()->LoadLanguageFile(game_->Folder().File(kBaseTextsFile)) && StartBuiltDefinition(*game_);
        for (int i = 0; started && i < 600 && game_->Game()->IsStarting(); ++i) game_->Step(1, 100);
        if (!started || game_->Game()->IsStarting()) {
            ADD_FAILURE() << "the game did not start on the built data";
            return;
        }
        lists_ = DefinitionLists(Folder());
        AddResourceReaders();
        AddLocationReaders();
        AddLevelReaders();
        AddHighScoresReader();
        AddListReaders();
    }
    ~TDataReaders() {
        DropBuiltGame(game_);
        GetMultiLanguages()->Strings().Clear();
    }
    TDataReaders(const TDataReaders&) = delete;
    TDataReaders& operator=(const TDataReaders&) = delete;

    std::filesystem::path Folder() const { return game_->Folder().Path(); }
    const std::vector<TDataReader>& Readers() const { return readers_; }
    // The built data's files, relative with "/", sorted.
    const std::vector<std::string>& DataFiles() const { return dataFiles_; }

    // The reader of each file it opens (by position in Readers()): the
    // first that opens it on the intact copy. Empty, with the failure said,
    // when the system does not tell.
    std::map<std::string, size_t> Index(std::string& failure) {
        std::map<std::string, size_t> index;
        TFileOpenWatch watch(Folder());
        for (size_t i = 0; i < readers_.size() && watch.Failure().empty(); ++i) {
            watch.Take();
            Read(i);
            for (const std::string& file : watch.Take().opened) index.emplace(file, i);
        }
        failure = watch.Failure();
        if (!failure.empty()) index.clear();
        return index;
    }

    // Runs the reader by one of its paths; the files it said were damaged,
    // by their names in the data folder ("/" between folders).
    std::set<std::string> Read(size_t reader, TReadPath path = TReadPath::kOnDemand) {
        std::set<std::string> told;
        const TDataDamageListener previous =
            SetDataDamageListener([&](const std::string& file, const std::string&) { told.insert(Shown(file)); });
        ClearStorageCache();
        try {
            (path == TReadPath::kAhead ? readers_[reader].readAhead : readers_[reader].read)();
        } catch (const std::exception& e) {
            told.insert("(the reader threw: " + std::string(e.what()) + ")");
        }
        SetDataDamageListener(previous);
        return told;
    }
    void Reset(size_t reader) {
        ClearStorageCache();
        if (readers_[reader].reset) readers_[reader].reset();
    }

    // A reported file's name as the data folder's relative "/" path.
    std::string Shown(const std::string& reported) const {
        std::string shown = RelativeDataPath(reported);
        const std::string folder = Folder().generic_string() + "/";
        if (shown.rfind(folder, 0) == 0) shown.erase(0, folder.size());
        return shown;
    }

private:
    TEngine& Engine() const { return game_->Engine(); }

    template <class TScreen>
    std::vector<TScreen*> Screens() const {
        std::vector<TScreen*> found;
        const Ref<IGSCollection> screens = game_->Game()->GetGameScreens();
        for (int32_t i = 0; screens && i < screens->GetCount(); ++i)
            if (auto* screen = dynamic_cast<TScreen*>(screens->GetItem(Variant(i)).get())) found.push_back(screen);
        return found;
    }

    // A picture loaded as the screens load theirs: decoded at once.
    static void Decode(const Ref<IResource>& resource) {
        if (const Ref<IImageResource> image = Query<IImageResource>(resource)) image->GetSurface();
    }

    // A picture the game's read-ahead decodes (engine/resources/DecodeAhead.h):
    // a PNG or JPEG resource, font atlases included.
    static bool ReadAheadByTheGame(const Ref<IResource>& resource) {
        const auto* image = dynamic_cast<const TImageResource*>(resource.get());
        return image && MakePictureDecoder(image->GetFormat()) != nullptr;
    }

    // The picture read as a shown screen reads those it is about to draw:
    // waiting for its first use, begun by the read-ahead, its pixels on a
    // worker thread (one, whatever processors the test may use; the game
    // starts none on a single one), taken before the next frame, then drawn.
    static void ReadAhead(const Ref<IResource>& resource) {
        const Ref<TImageResource> image(dynamic_cast<TImageResource*>(resource.get()));
        if (!image) return;
        image->Unload();
        TImageDecodeAhead ahead(1);
        ahead.Start({image});
        // Begun, the picture is loaded: one still waiting would be decoded
        // at its first use, on demand, and this path would prove nothing.
        if (image->NeedsLoad()) throw std::runtime_error("the read-ahead passed the picture by");
        ahead.Finish();
        image->GetSurface();
    }

    void AddResourceReaders() {
        const Ref<IResourceCollection> resources = Engine().Resources();
        for (int32_t i = 0; i < resources->GetCount(); ++i) {
            const Ref<IResource> resource = resources->Find(Variant(i));
            if (!resource || resource->GetFileName().empty()) continue;
            const std::string kind = Query<IFontResource>(resource)    ? "font"
                                     : Query<IImageResource>(resource) ? "picture"
                                     : Query<ISoundResource>(resource) ? "sound"
                                     : Query<IMusicResource>(resource) ? "music"
                                                                       : "";
            if (kind.empty()) continue;
            const std::string name = resource->GetName();
            // Looked up at each reading: a list read again makes its
            // resources anew.
            TDataReader reader{kind, name,
                               [this, name] {
                                   const Ref<IResource> r = Engine().GetResource(name);
                                   if (!r) return;
                                   r->Unload();
                                   r->Load();
                                   Decode(r);
                               },
                               {}};
            if (ReadAheadByTheGame(resource))
                reader.readAhead = [this, name] { ReadAhead(Engine().GetResource(name)); };
            readers_.push_back(std::move(reader));
        }
    }

    // The pictures of a location's scene, which the scene loads as it comes
    // to the location, and the backgrounds of the bonus rounds, which a
    // round loads as it starts: the components of the magic-items store,
    // by the group of the location or the bonus level.
    void AddLocationReaders() {
        std::set<std::string> bonusLevels;
        for (const TQuillmarchGameScreenMainBonus* bonus : Screens<TQuillmarchGameScreenMainBonus>())
            for (int32_t i = 0; bonus->GetCatalogue() && i < bonus->GetCatalogue()->GetCount(); ++i)
                bonusLevels.insert(bonus->GetCatalogue()->GetItem(Variant(i))->GetLevel());
        for (TQuillmarchGameScreenScene* scene : Screens<TQuillmarchGameScreenScene>()) {
            const Ref<IGroupsStorage> store = scene->GetMagicItems();
            for (int32_t g = 0; store && g < store->GetCount(); ++g) {
                const std::string group = store->GetGroup(Variant(g))->GetName();
                const Ref<IItemCollection> pictures = store->GetItem(group, "components", "resources");
                for (int32_t i = 0; pictures && i < pictures->GetCount(); ++i) {
                    const Ref<IParam> picture = pictures->GetParam(Variant(i));
                    const std::string name = picture->GetName();
                    if (bonusLevels.count(group)) {
                        const std::string list = TQuillmarchGameScreenGameBonus::BackgroundResourceList(
                            name, TextOrEmpty(picture->GetValue()));
                        readers_.push_back({"bonus picture", name,
                                            [this, name, list] {
                                                Engine().RemoveResource(name);
                                                // As the round loads it, decoding it on the way.
                                                Engine().LoadResources(LoadStorageFromXML(list), "qm_readers",
                                                                       kLoadResourcesAtOnce);
                                            },
                                            {}});
                    } else {
                        readers_.push_back({"scene picture", name,
                                            [this, scene, picture] {
                                                Engine().RemoveResource(picture->GetName());
                                                scene->LoadLocationResource(picture);
                                            },
                                            {}});
                    }
                }
            }
        }
    }

    void AddLevelReaders() {
        std::vector<Ref<IQuillmarchLevelDefRefCollection>> catalogues;
        for (const TQuillmarchGameScreenMain* main : Screens<TQuillmarchGameScreenMain>())
            catalogues.push_back(main->GetLevels());
        for (const TQuillmarchGameScreenTutorial* tutorial : Screens<TQuillmarchGameScreenTutorial>())
            catalogues.push_back(tutorial->GetLevels());
        for (const TQuillmarchGameScreenMainBonus* bonus : Screens<TQuillmarchGameScreenMainBonus>())
            catalogues.push_back(bonus->GetCatalogue());
        std::set<std::string> files;
        for (const Ref<IQuillmarchLevelDefRefCollection>& catalogue : catalogues) {
            for (int32_t i = 0; catalogue && i < catalogue->GetCount(); ++i) {
                const Ref<IQuillmarchLevelDefRef> entry = catalogue->GetItem(Variant(i));
                if (!entry || !files.insert(entry->GetFileName()).second) continue;
                readers_.push_back({"level", entry->GetLevel(), [entry] { entry->LoadLevelDef(); }, {}});
            }
        }
    }

    void AddHighScoresReader() {
        readers_.push_back({"high scores", "",
                            [this] {
                                const Ref<IHighScores> scores =
                                    Query<IHighScores>(CreateAbstractObject(ClassOf<THighScores>()));
                                scores->Load(Ref<IEngine>(&Engine()), true);
                            },
                            {}});
    }

    void AddListReaders() {
        for (const TResourceList& list : lists_) {
            const auto load = [this, list] {
                Engine().RemoveResources(list.name);
                Engine().LoadResourceFile(list.file, list.name, kLoadResourcesAtOnce);
            };
            readers_.push_back({"list", list.name, load, load});
        }
    }

    std::vector<std::string> dataFiles_;
    std::unique_ptr<TGameHarness> game_;
    std::vector<TResourceList> lists_;
    std::vector<TDataReader> readers_;
};
