/*
 * Holds the game's translated texts and expands "%key%" references in text. TMLStrings keeps its
 * strings in insertion order in a vector and finds them through an open-addressing index over the
 * hash CRC32OfStringUpper gives for each name; only the hash is kept, not the name. Replaced or
 * deleted strings leave holes that are compacted away once they outnumber the live ones.
 * TMultiLanguages owns that table, the list ScanLanguages fills and the text variables.
 * LoadLanguage rebuilds the table from the base file with one language file laid over it, and the
 * free functions at the end answer defaults while no instance exists.
 */
#include "core/lang/MultiLanguages.h"

#include <algorithm>
#include <filesystem>
#include <memory>

#include "core/base/Log.h"
#include "core/packs/ResourceReader.h"
#include "core/storage/XMLStorage.h"

// MultiLanguagesInit sets this and MultiLanguagesDone clears it; while it is empty LoadBaseFile
// loads nothing and reports no damage.
std::string DefaultLanguageFile;

namespace {

std::unique_ptr<TMultiLanguages> g_multiLanguages;

bool SameIgnoringAsciiCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (UpperCaseMap[uint8_t(a[i])] != UpperCaseMap[uint8_t(b[i])]) return false;
    }
    return true;
}

// A key given as a position the way the named tables take one; false for a
// name or anything else.
bool KeyPosition(const Variant& key, int32_t& position) {
    // Only these three integer types count as positions; any other non-string key makes GetItem
    // answer empty and Delete do nothing.
    if (const auto* v = key.Get<int32_t>()) {
        position = *v;
    } else if (const auto* v16 = key.Get<int16_t>()) {
        position = *v16;
    } else if (const auto* v8 = key.Get<uint8_t>()) {
        position = *v8;
    } else {
        return false;
    }
    return true;
}

std::string ValueText(const Ref<IHierStorage>& storage, const std::string& name) {
    // The default passed is an empty string, so callers treat an empty answer as a missing value.
    return storage->GetValue(name, Variant(std::string())).ToString();
}

}  // namespace

// ---------------------------------------------------------------------------
// TLanguage, TLanguages, TMLStrings

std::string TLanguage::GetDisplayName() const {
    // Name "German" with NativeName "Deutsch" gives "German - Deutsch"; with no native name, just
    // "German".
    return NativeName.empty() ? Name : Name + " - " + NativeName;
}

TLanguage* TLanguages::Add(const std::string& id, const std::string& name,
                           const std::string& nativeName, const std::string& fileName) {
    return items_.Add(std::make_unique<TLanguage>(id, name, nativeName, fileName), false, id);
}

namespace {

// The first place a hash probes: its bits mixed, so that keys that differ
// only in their last characters spread over the index.
size_t HomePlace(THash hash, size_t places) {
    uint32_t h = hash;
    h ^= h >> 16;
    h *= 0x85EBCA6Bu;
    h ^= h >> 13;
    h *= 0xC2B2AE35u;
    h ^= h >> 16;
    // The mask needs places to be a power of two; the index starts at 16 and only doubles.
    return h & (places - 1);
}

// FindPlace answers this before the index is first built, and EntryAt answers it for a position
// out of range; callers test for it before indexing keys_.
constexpr size_t kNone = std::string::npos;

}  // namespace

size_t TMLStrings::FindPlace(THash hash) const {
    if (keys_.empty()) return kNone;
    const size_t mask = keys_.size() - 1;
    size_t place = HomePlace(hash, keys_.size());
    while (keys_[place].entry != 0 && keys_[place].hash != hash) place = (place + 1) & mask;
    return place;
}

void TMLStrings::RebuildKeys(size_t places) {
    // Entry numbers are the index plus one, so that 0 can mark an empty place; dead entries get no
    // place.
    keys_.assign(places, TKeyPlace{});
    for (size_t i = 0; i < entries_.size(); ++i) {
        if (!entries_[i].live) continue;
        keys_[FindPlace(entries_[i].hash)] = {entries_[i].hash, static_cast<uint32_t>(i + 1)};
    }
}

// Linear probing without tombstones: the keys after the erased one move back
// into the gap unless their own first place lies between.
void TMLStrings::EraseKey(size_t place) {
    const size_t mask = keys_.size() - 1;
    size_t gap = place;
    for (size_t next = (gap + 1) & mask; keys_[next].entry != 0; next = (next + 1) & mask) {
        const size_t home = HomePlace(keys_[next].hash, keys_.size());
        // With 8 places, gap 2 and next 4, a key whose home is 3 or 4 stays put. One whose home is
        // 5, 6, 7, 0, 1 or 2 probed past the gap, so it moves into place 2 and place 4 becomes the
        // new gap.
        const bool staysPut =
            gap <= next ? (gap < home && home <= next) : (gap < home || home <= next);
        if (!staysPut) {
            keys_[gap] = keys_[next];
            gap = next;
        }
    }
    // The last gap left in the run becomes empty.
    keys_[gap] = TKeyPlace{};
}

void TMLStrings::RemoveEntry(size_t entry) {
    // Only marks the entry dead and frees its text; the hash stays. The caller must erase or reuse
    // the index place that pointed at it.
    entries_[entry].live = false;
    entries_[entry].text = std::string();
    --count_;
    ++holes_;
}

void TMLStrings::CompactIfSparse() {
    // With 100 live strings and 70 holes nothing happens; with 50 live and 70 holes the holes go.
    // Removing them shifts entry indices, so the whole index is rebuilt at its current size.
    if (holes_ <= 64 || holes_ <= static_cast<size_t>(count_)) return;
    std::erase_if(entries_, [](const TEntry& e) { return !e.live; });
    holes_ = 0;
    RebuildKeys(keys_.size());
}

void TMLStrings::SetString(std::string_view text, std::string_view name) {
    const THash hash = CRC32OfStringUpper(name);
    // The count includes the new key: with 16 places an eighth key fits (2 × 8 = 16), and a ninth
    // doubles the index to 32.
    if (2 * (static_cast<size_t>(count_) + 1) > keys_.size()) {
        RebuildKeys(std::max<size_t>(16, 2 * keys_.size()));
    }
    const size_t place = FindPlace(hash);
    // For a name already present, the old entry becomes a hole and the new text is appended, so a
    // replaced string moves to the end of the position order while keeping its index place.
    if (keys_[place].entry != 0) RemoveEntry(keys_[place].entry - 1);
    entries_.push_back({hash, std::string(text), true});
    ++count_;
    keys_[place] = {hash, static_cast<uint32_t>(entries_.size())};
    CompactIfSparse();
}

std::string TMLStrings::Get(std::string_view key, const std::string& defaultValue) const {
    const std::string* text = Find(key);
    return text ? *text : defaultValue;
}

const std::string* TMLStrings::Find(std::string_view key) const {
    const size_t place = FindPlace(CRC32OfStringUpper(key));
    if (place == kNone || keys_[place].entry == 0) return nullptr;
    return &entries_[keys_[place].entry - 1].text;
}

int32_t TMLStrings::IndexOf(std::string_view name) const {
    const size_t place = FindPlace(CRC32OfStringUpper(name));
    if (place == kNone || keys_[place].entry == 0) return -1;
    const size_t entry = keys_[place].entry - 1;
    // With no holes the entry index is the position; otherwise the live entries before it are
    // counted.
    if (holes_ == 0) return static_cast<int32_t>(entry);
    int32_t position = 0;
    for (size_t i = 0; i < entry; ++i) position += entries_[i].live ? 1 : 0;
    return position;
}

size_t TMLStrings::EntryAt(int32_t position) const {
    if (position < 0 || position >= count_) return kNone;
    if (holes_ == 0) return static_cast<size_t>(position);
    // Position is below count_, so a live entry of that rank exists and the loop ends.
    for (size_t i = 0;; ++i) {
        if (entries_[i].live && position-- == 0) return i;
    }
}

const std::string& TMLStrings::GetItem(const Variant& key) const {
    // Misses answer a reference to this static string, which stays valid for the whole program.
    static const std::string kEmpty;
    if (key.Get<std::string>() || key.Get<WideString>()) {
        const std::string* text = Find(key.ToString());
        return text ? *text : kEmpty;
    }
    int32_t position = 0;
    if (!KeyPosition(key, position)) return kEmpty;
    const size_t entry = EntryAt(position);
    return entry == kNone ? kEmpty : entries_[entry].text;
}

void TMLStrings::Delete(const Variant& key) {
    size_t entry = kNone;
    if (key.Get<std::string>() || key.Get<WideString>()) {
        const size_t place = FindPlace(CRC32OfStringUpper(key.ToString()));
        if (place == kNone || keys_[place].entry == 0) throw EElHashListError("Hash not found.");
        entry = keys_[place].entry - 1;
    } else {
        int32_t position = 0;
        if (!KeyPosition(key, position)) return;
        entry = EntryAt(position);
        if (entry == kNone) throw EElHashListError("Invalid position for HashList.");
    }
    // The index place is found through the entry's hash, which RemoveEntry leaves intact.
    // Compaction comes last because it renumbers entries and rebuilds the index.
    EraseKey(FindPlace(entries_[entry].hash));
    RemoveEntry(entry);
    CompactIfSparse();
}

void TMLStrings::Clear() {
    entries_.clear();
    keys_.clear();
    count_ = 0;
    holes_ = 0;
}

// ---------------------------------------------------------------------------
// TMultiLanguages

struct TMultiLanguages::TTranslation {
    // Counts string expansions across the whole recursive translation, not per level.
    int expansions = 0;
    size_t lengthLimit = 0;  // expansions stop short of this output length
};

TMultiLanguages::TMultiLanguages() : languagesFolder_(ApplicationFolder() + "Languages/") {}

void TMultiLanguages::SetLanguagesFolder(std::string folder) {
    // The trailing slash lets file names be appended directly; an empty folder stays empty.
    if (!folder.empty() && folder.back() != '/') folder += '/';
    languagesFolder_ = std::move(folder);
}

// A base file or a listed language file that cannot be read is logged
// ("LANGUAGE", the file and who loads it); the load goes on without it.
bool TMultiLanguages::LoadLanguage(const std::string& id) {
    // Each load starts from nothing: base texts first, then the language texts, which replace base
    // strings of the same name.
    strings_.Clear();
    const TLanguage* listed = languages_.Find(Variant(id));
    // An id missing from the list falls back to a guessed file; "de" gives languagesFolder_ +
    // "de.lng".
    const std::string languageFile = listed ? listed->FileName : languagesFolder_ + id + ".lng";
    const auto who = [&id] { return id.empty() ? std::string("the start-up") : "the language \"" + id + "\""; };
    bool loaded = LoadBaseFile(baseDamage_);
    // Without its base texts every caption is blank: say which file is gone
    // or damaged, and why.
    if (!baseDamage_.empty()) {
        Log("LANGUAGE", "the base texts \"" + DefaultLanguageFile + "\" that " + who() +
                            " loads cannot be read: " + baseDamage_);
    }
    try {
        if (LoadLanguageFile(languageFile)) {
            loaded = true;
        } else if (listed) {
            Log("LANGUAGE", "the texts \"" + languageFile + "\" of " + who() + " cannot be read");
        }
    } catch (...) {
        // A broken language file leaves the base layer's strings.
    }
    return loaded;
}

// Parsed here rather than by LoadStorageFromFile, which would log a damaged
// file on a line of its own: LoadLanguage names it once, with the damage.
bool TMultiLanguages::LoadBaseFile(std::string& damage) {
    damage.clear();
    // With no base file configured the answer is false with no damage, so LoadLanguage logs
    // nothing.
    if (DefaultLanguageFile.empty()) return false;
    std::unique_ptr<TStream> stream = OpenResource(DefaultLanguageFile);
    if (!stream) {
        damage = LastOpenFailure().empty() ? "it is not there" : LastOpenFailure();
        return false;
    }
    try {
        // LoadFromStorage fails only when the file has no "strings" element.
        if (LoadFromStorage(LoadStorageFromXML(ReadStreamText(stream.get())))) return true;
        damage = "it holds no \"strings\"";
    } catch (const std::exception& e) {
        damage = "it is no valid XML: " + std::string(e.what());
    }
    return false;
}

bool TMultiLanguages::LoadLanguageFile(const std::string& path) {
    if (path.empty()) return false;
    Ref<IHierStorage> storage = LoadStorageFromFile(path);
    if (!storage) return false;
    return LoadFromStorage(storage);
}

bool TMultiLanguages::LoadFromStorage(const Ref<IHierStorage>& storage) {
    if (!storage) return false;
    // The language file loads after the base file, so its id and name replace the ones the base
    // set.
    languageId_ = ValueText(storage, "id");
    languageName_ = ValueText(storage, "name");
    Ref<IHierStorage> strings = storage->GetChild("strings", 0);
    if (!strings) return false;
    const int32_t count = strings->GetChildCount("string");
    for (int32_t i = 0; i < count; ++i) {
        Ref<IHierStorage> entry = strings->GetChild("string", i);
        if (!entry) continue;
        const std::string name = ValueText(entry, "name");
        // Nameless entries are skipped. Because of SetString, a later entry whose name hashes
        // alike, case ignored, replaces an earlier one.
        if (!name.empty()) strings_.SetString(entry->GetText().ToString(), name);
    }
    return true;
}

void TMultiLanguages::ScanLanguages(TBeforeLoadLngFileFunc hook) {
    namespace fs = std::filesystem;
    std::vector<std::string> names;
    std::error_code error;
    // An error opening or reading the folder ends the scan with the names found so far, without a
    // report.
    for (fs::directory_iterator it(languagesFolder_, error), end; !error && it != end;
         it.increment(error)) {
        std::string name = it->path().filename().string();
        if (name.size() >= 4 &&
            SameIgnoringAsciiCase(std::string_view(name).substr(name.size() - 4), ".lng")) {
            names.push_back(std::move(name));
        }
    }
    // Directory order differs between file systems; listing in name order
    // decides the same way everywhere which file wins a shared identifier.
    std::sort(names.begin(), names.end());
    for (const std::string& name : names) {
        const std::string path = languagesFolder_ + name;
        // The hook sees each path before the file is read, along with the list; answering false
        // skips the file.
        if (hook && !hook(path, &languages_)) continue;
        Ref<IHierStorage> storage;
        try {
            storage = LoadStorageFromFile(path);
        } catch (...) {
            continue;  // not a readable language file
        }
        if (!storage) continue;
        const std::string id = ValueText(storage, "id");
        const std::string languageName = ValueText(storage, "name");
        // A file lacking either id or name is not listed; original_name may be empty.
        if (!id.empty() && !languageName.empty()) {
            languages_.Add(id, languageName, ValueText(storage, "original_name"), path);
        }
    }
}

std::string TMultiLanguages::GetString(std::string_view key, std::string_view defaultValue) const {
    const std::string* text = strings_.Find(key);
    // Both the found text and the default go through TranslateText, so either may carry %key%
    // references.
    return TranslateText(text ? std::string_view(*text) : defaultValue);
}

void TMultiLanguages::SetVariable(const std::string& name, const std::string& value) {
    // Walking backward keeps the indices valid while erasing. Names differing only in ASCII case
    // count as one variable, and the new value goes to the end.
    for (size_t i = variableNames_.size(); i-- > 0;) {
        if (SameIgnoringAsciiCase(variableNames_[i], name)) {
            variableNames_.erase(variableNames_.begin() + ptrdiff_t(i));
            variableValues_.erase(variableValues_.begin() + ptrdiff_t(i));
        }
    }
    variableNames_.push_back(name);
    variableValues_.push_back(value);
}

int32_t TMultiLanguages::FindVariable(std::string_view name) const {
    for (size_t i = 0; i < variableNames_.size(); ++i) {
        // Compares exactly, case included, and answers the first match.
        if (variableNames_[i] == name) return int32_t(i);
    }
    return -1;
}

std::string TMultiLanguages::TranslateText(std::string_view text) const {
    // Text without a percent sign is copied as it is, with no recursion and no limit set up.
    if (text.find('%') == std::string_view::npos) return std::string(text);
    std::string out;
    out.reserve(text.size());
    TTranslation state;
    // A 10-character text may grow to 10 + kMaxExpandedLength characters in all, however deep the
    // expansions go.
    state.lengthLimit = text.size() + kMaxExpandedLength;
    TranslateInto(text, out, 0, state);
    return out;
}

void TMultiLanguages::TranslateInto(std::string_view rest, std::string& out, int depth,
                                    TTranslation& state) const {
    for (;;) {
        // With the variable name = "Bob", "Hi %name%, 50%% off %x" comes out as "Hi Bob, 50% off
        // %x".
        const size_t open = rest.find('%');
        if (open == std::string_view::npos) break;
        out.append(rest.substr(0, open));
        rest.remove_prefix(open + 1);
        const size_t close = rest.find('%');
        if (close == std::string_view::npos) {
            out += '%';  // a lone percent sign stays
            break;
        }
        if (close == 0) {  // "%%"
            out += '%';
            rest.remove_prefix(1);
            continue;
        }
        const std::string_view key = rest.substr(0, close);
        rest.remove_prefix(close + 1);
        // An expansion that would take the output past its limit (strings
        // that keep referring to one another, or a huge value repeated) is
        // left as written.
        const auto keepKey = [&] {
            out += '%';
            out.append(key);
            out += '%';
        };
        // Variables are looked up before strings, and their values are pasted without expanding
        // them further; only strings are expanded recursively.
        const int32_t variable = FindVariable(key);
        if (variable >= 0) {
            const std::string& value = variableValues_[size_t(variable)];
            if (out.size() + value.size() > state.lengthLimit) {
                keepKey();
            } else {
                out.append(value);
            }
            continue;
        }
        const std::string* text = strings_.Find(key);
        if (!text) continue;  // no variable and no string: the key vanishes
        // Any one of the depth, expansion-count or length limits keeps the key as written, as the
        // keepKey comment above describes.
        if (depth >= kMaxDepth || state.expansions >= kMaxExpansions ||
            out.size() + text->size() > state.lengthLimit) {
            keepKey();
            continue;
        }
        ++state.expansions;
        TranslateInto(*text, out, depth + 1, state);
    }
    // The text after the last handled percent sign, or everything after a lone one.
    out.append(rest);
}

// ---------------------------------------------------------------------------
// The process-wide instance

void MultiLanguagesInit() {
    // Nothing is loaded here; the texts stay empty until LoadLanguage runs.
    DefaultLanguageFile = "res:iniresource/default.lng";
    g_multiLanguages = std::make_unique<TMultiLanguages>();
}

void MultiLanguagesDone() {
    g_multiLanguages.reset();
    DefaultLanguageFile.clear();
}

TMultiLanguages* GetMultiLanguages() {
    return g_multiLanguages.get();
}

std::string Translate(std::string_view text) {
    // Without an instance, text passes through unchanged, and the functions below answer empty
    // values or their defaults.
    return g_multiLanguages ? g_multiLanguages->TranslateText(text) : std::string(text);
}

void SetTextVariable(const std::string& name, const std::string& value) {
    if (g_multiLanguages) g_multiLanguages->SetVariable(name, value);
}

bool LoadLanguage(const std::string& id) {
    return g_multiLanguages && g_multiLanguages->LoadLanguage(id);
}

std::string BaseTextsDamage() {
    return g_multiLanguages ? g_multiLanguages->BaseFileDamage() : std::string();
}

std::string GetLanguageString(std::string_view key, std::string_view defaultValue) {
    return g_multiLanguages ? g_multiLanguages->GetString(key, defaultValue)
                            : std::string(defaultValue);
}

bool LanguageStringExists(std::string_view key) {
    return g_multiLanguages && g_multiLanguages->StringExists(key);
}

std::string GetLanguageId() {
    return g_multiLanguages ? g_multiLanguages->GetLanguageId() : std::string();
}

std::string GetLanguageName() {
    return g_multiLanguages ? g_multiLanguages->GetLanguageName() : std::string();
}

TLanguages* GetLanguageList() {
    return g_multiLanguages ? g_multiLanguages->GetLanguages() : nullptr;
}

void ScanLanguageFiles(TBeforeLoadLngFileFunc hook) {
    if (g_multiLanguages) g_multiLanguages->ScanLanguages(hook);
}
