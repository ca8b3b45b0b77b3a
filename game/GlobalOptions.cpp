/*
 * Keeps the single options store and the session counter. The free functions reach the store only
 * through g_options and answer false while it is null. TGlobalOptions::Load reads the player file
 * once and keeps its document. SetOption changes that document in memory, and WriteOption and
 * WriteOptions then save the whole document back through Save. BeginSession reads "SessionID"
 * through the same functions and keeps the number in g_sessionID.
 */
#include "game/GlobalOptions.h"

#include <exception>

#include "core/base/Log.h"
#include "core/persist/ValueText.h"
#include "core/storage/XMLStorage.h"
#include "engine/EngineStartup.h"
#include "game/GameConfig.h"
#include "game/PlayerDataFile.h"

namespace {

constexpr char kOptionsRoot[] = "options";

// Null before InitGlobalOptions and after DoneGlobalOptions.
Ref<TGlobalOptions> g_options;
// Set only by BeginSession; DoneGlobalOptions puts it back to 0.
int32_t g_sessionID = 0;

TPlayerFileFormat OptionsFormat() {
    return {kOptionsFileName, kOptionsRoot, GetOptionsFileKey()};
}

bool IsNameStart(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
}

// An option is stored as an element of its name, so the name must be one the
// XML reader takes back; anything else would leave a file that no longer
// parses.
bool IsElementName(const std::string& name) {
    // For example "2x" fails on its first character, while "Music.Volume" and "_a-1" pass.
    if (name.empty() || !IsNameStart(name[0])) return false;
    for (char c : name) {
        if (!IsNameStart(c) && !(c >= '0' && c <= '9') && c != '-' && c != '.') return false;
    }
    return true;
}

}  // namespace

bool TGlobalOptions::Load() {
    // document_ is set only on success, so a Load that failed is tried again by the next call.
    if (document_) return true;
    Ref<IHierStorage> root;
    try {
        // Without a player data folder the options are read from nowhere.
        const std::string dir = GetUserDataDir();
        if (!dir.empty()) ReadPlayerFile(dir + kOptionsFileName, OptionsFormat(), true, root);
    } catch (const std::exception& e) {
        Log(kPlayerLogModule, std::string("Cannot read the options: ") + e.what());
        // A partly read result is dropped so the empty-store path below is taken.
        root = nullptr;
    }
    Ref<IHierStorageRoot> document = Query<IHierStorageRoot>(root);
    if (!document) {
        // Missing or damaged (then set aside): the store starts empty.
        document = CreateStorage(kOptionsRoot);
        root = Query<IHierStorage>(document);
    }
    // When even the empty document cannot be made, the store stays unloaded and every later read
    // or write answers false.
    if (!document || !root) return false;
    document_ = document;
    root_ = root;
    return true;
}

bool TGlobalOptions::Save() {
    if (!document_) return false;
    const TOptionsSave optionsSave;
    std::string xml;
    try {
        if (!document_->SaveToXML(xml)) {
            Log(kPlayerLogModule, "Cannot make the document of the options");
            return false;
        }
    } catch (const std::exception& e) {
        Log(kPlayerLogModule, std::string("Cannot make the document of the options: ") + e.what());
        return false;
    }
    const std::string path = GetUserDataDir() + kOptionsFileName;
    // A file that could not be set aside is not overwritten; the new values then live only in
    // memory.
    if (IsPlayerFileHeld(path)) {
        ReportPlayerFileNotSaved(kOptionsFileName,
                                 path + " is damaged and could not be set aside, so it is kept.");
        return false;
    }
    std::string text;
    if (!EncodeCheckedPlayerFileText(xml, OptionsFormat(), text)) return false;
    // The writer logs its own failures.
    if (SaveUserTextFile(text, kOptionsFileName)) {
        ReportPlayerFileSaved(kOptionsFileName);
        return true;
    }
    ReportPlayerFileNotSaved(kOptionsFileName, LastSaveFailure() + ".");
    return false;
}

bool TGlobalOptions::ReadOption(const std::string& name, std::string& value) {
    try {
        if (!Load()) return false;
        const Variant text = root_->GetChildText(name);
        // An absent option gives an empty text but still answers true.
        value = text.IsUnassigned() ? std::string() : text.ToString();
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

bool TGlobalOptions::WriteOption(const std::string& name, const std::string& value) {
    // When the option is refused, the && skips the save.
    return SetOption(name, value) && Save();
}

bool TGlobalOptions::WriteOptions(const std::vector<std::pair<std::string, std::string>>& options) {
    bool result = true;
    bool changed = false;
    for (const auto& [name, value] : options) {
        if (SetOption(name, value)) {
            changed = true;
        } else {
            result = false;
        }
    }
    // Save runs only when at least one option was set. For example, with one bad name and one good
    // one, the good one is saved but the call still answers false.
    return changed ? Save() && result : result;
}

bool TGlobalOptions::SetOption(const std::string& name, const std::string& value) {
    if (!IsElementName(name)) {
        Log(kPlayerLogModule, "\"" + name + "\" cannot name an option; it is not stored");
        return false;
    }
    // A zero byte cannot be stored: the file would not read back, and every
    // later save of the store would be refused with it.
    if (value.find('\0') != std::string::npos) {
        Log(kPlayerLogModule,
            "The value of the option " + name + " holds a zero byte; it is not stored");
        return false;
    }
    try {
        if (!Load()) return false;
        root_->SetChildText(name, Variant(value));
    } catch (const std::exception& e) {
        Log(kPlayerLogModule, "Cannot set the option " + name + ": " + e.what());
        return false;
    }
    return true;
}

bool ReadGlobalOption(const std::string& name, std::string& value) {
    return g_options && g_options->ReadOption(name, value);
}

bool WriteGlobalOption(const std::string& name, const std::string& value) {
    return g_options && g_options->WriteOption(name, value);
}

bool WriteGlobalOptions(const std::vector<std::pair<std::string, std::string>>& options) {
    return g_options && g_options->WriteOptions(options);
}

void InitGlobalOptions() {
    g_options = CreateObject<TGlobalOptions>();
}

void DoneGlobalOptions() {
    // GetSessionID then answers 0 again, as it does before BeginSession.
    g_options = nullptr;
    g_sessionID = 0;
}

// ---------------------------------------------------------------------------
// Session counter

int32_t ReadSessionID() {
    std::string text;
    if (!ReadGlobalOption("SessionID", text)) return 0;
    int64_t value = 0;
    // For example "12" gives 12, while "abc" or "3000000000" (out of the int32 range) give 0.
    if (!ParseIntegerText(text, INT32_MIN, INT32_MAX, value)) return 0;
    return static_cast<int32_t>(value);
}

void BeginSession() {
    // Whether the write below succeeds is not checked, so this run keeps its number even when the
    // next one is not stored.
    g_sessionID = ReadSessionID();
    // Past the largest number the count starts again, as with any other
    // stored text that is no number.
    const int64_t next = int64_t(g_sessionID) + 1;
    // For example, with a stored INT32_MAX this session is INT32_MAX and 0 is stored for the next
    // one.
    WriteGlobalOption("SessionID", std::to_string(next > INT32_MAX ? 0 : next));
}

int32_t GetSessionID() {
    return g_sessionID;
}
