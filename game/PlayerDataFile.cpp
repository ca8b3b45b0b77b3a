/*
 * Reads, checks and writes the player's files and reports what happened. A file is read whole,
 * deciphered when the format has a key, parsed as XML and checked for its root element. A player
 * file that fails these checks is renamed aside, while a shipped file that fails is reported as
 * damaged game data. Saving builds the text, proves that it reads back and writes it through the
 * engine, unless saving is off for the run or the target is a held damaged file. Save outcomes and
 * set-aside files go to listeners the game installs, and TOptionsSave marks outcomes as being
 * about options while it lives.
 */
#include "game/PlayerDataFile.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <set>
#include <utility>

#include "core/base/DataDamage.h"
#include "core/base/Log.h"
#include "core/base/Streams.h"
#include "core/base/Utf8.h"
#include "core/packs/Cipher.h"
#include "core/storage/XMLStorage.h"
#include "engine/EngineStartup.h"

namespace {

// Damaged files that could not be renamed aside: never written over.
std::set<std::string>& HeldFiles() {
    // Paths enter this set only in SetAsideDamagedPlayerFile and stay for the life of the process;
    // SavePlayerFile refuses them.
    static std::set<std::string> held;
    return held;
}

bool IsRegularFile(const std::string& path) {
    struct stat st;
    // Only a regular file counts as present for reading, so a folder at the path reads as
    // kMissing.
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool Exists(const std::string& path) {
    struct stat st;
    // lstat is used so that any entry, even a link pointing nowhere, makes a set-aside name count
    // as taken.
    return ::lstat(path.c_str(), &st) == 0;
}

void PlayerLog(const std::string& message) {
    Log(kPlayerLogModule, message);
}

// The reason of the last save reported failed.
std::string& LastNotSaved() {
    // Set on every failed report and not cleared by later successes.
    static std::string why;
    return why;
}

// Why saving was turned off for the run; empty while it is on.
std::string& SavingTurnedOff() {
    static std::string why;
    return why;
}

TPlayerFileSaveListener& SaveListener() {
    static TPlayerFileSaveListener listener;
    return listener;
}

// What the saves made now keep (TOptionsSave).
TSavedMatter& MatterSavedNow() {
    static TSavedMatter matter = TSavedMatter::kProgress;
    return matter;
}

void ReportSaveOutcome(const TPlayerFileSaveOutcome& outcome) {
    // A copy: the listener may replace itself while it runs.
    if (const TPlayerFileSaveListener listener = SaveListener()) listener(outcome);
}

TPlayerFileDamageListener& DamageListener() {
    static TPlayerFileDamageListener listener;
    return listener;
}

void ReportPlayerFileDamaged(const std::string& path, const std::string& keptAs) {
    // A copy: the listener may replace itself while it runs.
    if (const TPlayerFileDamageListener listener = DamageListener()) listener(path, keptAs);
}

}  // namespace

std::string EncodePlayerFileText(const std::string& xml, const std::string& key) {
    // An empty key means the format is stored as plain XML text.
    if (key.empty()) return xml;
    return TCipher_Xtea(key).CodeString(xml, paEncode, kFormatHex);
}

Ref<IHierStorage> DecodePlayerFileText(const std::string& text, const TPlayerFileFormat& format,
                                       std::string& why) {
    // Whitespace-only text is refused before deciphering, so an empty file is named as such rather
    // than as a parse failure.
    if (text.find_first_not_of(" \t\r\n") == std::string::npos) {
        why = "it is empty";
        return nullptr;
    }
    const std::string plain =
        format.key.empty() ? text : TCipher_Xtea(format.key).CodeString(text, paDecode, kFormatHex);
    Ref<IHierStorage> root;
    try {
        root = LoadStorageFromXML(plain);
    } catch (const std::exception& e) {
        // The message says whether deciphering took part.
        why = format.key.empty() ? std::string("it does not parse: ") + e.what()
                                 : std::string("it does not decipher and parse: ") + e.what();
        return nullptr;
    }
    if (!root) {
        why = "it holds no document";
        return nullptr;
    }
    const std::string rootName = root->GetNodeName();
    // A well-formed document of another kind is refused too, and why names both roots.
    if (rootName != format.rootName) {
        why = "its root element is \"" + rootName + "\", not \"" + format.rootName + "\"";
        return nullptr;
    }
    return root;
}

bool IsPlayerFileHeld(const std::string& path) {
    // Logs each time a held path is asked about, so every refused save appears in the log.
    if (HeldFiles().count(path) == 0) return false;
    PlayerLog("Not saved: " + path + " is damaged and could not be set aside, so it is kept");
    return true;
}

bool SetAsideDamagedPlayerFile(const std::string& path, const std::string& why) {
    int error = 0;
    // Tries path.damaged-1 up to path.damaged-1000 and skips names in use; if -1 exists, the file
    // becomes path.damaged-2.
    for (int n = 1; n <= 1000; ++n) {
        const std::string aside = path + ".damaged-" + std::to_string(n);
        if (Exists(aside)) continue;
        if (::rename(path.c_str(), aside.c_str()) == 0) {
            PlayerLog(path + " is damaged (" + why + "); it was renamed " + aside +
                      " and its data starts empty");
            ReportPlayerFileDamaged(path, aside);
            return true;
        }
        // A failed rename stops the search at once rather than trying the next name, and errno is
        // kept for the log.
        error = errno;
        break;
    }
    // This is reached on a rename failure, or when all 1000 names are taken (error stays 0). The
    // path is then held, so later saves never write over it.
    HeldFiles().insert(path);
    PlayerLog(path + " is damaged (" + why + ") and could not be renamed aside (" +
              (error ? std::strerror(error) : "every name is taken") +
              "); its data starts empty and the file is not written over");
    return false;
}

namespace {

// A damaged file of the player's is set aside (and the player told, through
// the damage listener); one shipped with the game is part of its data.
void SetAsideOrReport(const std::string& path, const std::string& why, bool setAside) {
    if (setAside) {
        SetAsideDamagedPlayerFile(path, why);
        return;
    }
    // Shipped files are never renamed; they are logged and handed to ReportDataDamage instead.
    PlayerLog(path + " is damaged (" + why + "); it is not read");
    ReportDataDamage(path, why);
}

}  // namespace

TPlayerFileLoad ReadPlayerFile(const std::string& path, const TPlayerFileFormat& format,
                               bool setAside, Ref<IHierStorage>& root) {
    // Cleared first so that root is null for every result but kLoaded.
    root = nullptr;
    // A missing file is not damage, so nothing is set aside or reported.
    if (!IsRegularFile(path)) return TPlayerFileLoad::kMissing;
    std::string why;
    try {
        TFileStream stream(path, TFileMode::OpenRead);
        root = DecodePlayerFileText(ReadAllText(stream), format, why);
    } catch (const std::exception& e) {
        // A read error is treated as damage, like a bad document.
        why = std::string("it cannot be read: ") + e.what();
    }
    if (root) return TPlayerFileLoad::kLoaded;
    SetAsideOrReport(path, why, setAside);
    return TPlayerFileLoad::kDamaged;
}

TPlayerFileLoad LoadPlayerFile(const std::string& path, const TPlayerFileFormat& format,
                               bool setAside, TPersistBase& owner) {
    Ref<IHierStorage> root;
    const TPlayerFileLoad result = ReadPlayerFile(path, format, setAside, root);
    if (result != TPlayerFileLoad::kLoaded) return result;
    try {
        owner.LoadFrom(root);
        return TPlayerFileLoad::kLoaded;
    } catch (const std::exception& e) {
        // A document that parses but then throws while loading may leave partial data, so the
        // owner is emptied before the file is set aside or reported.
        owner.ClearContent();
        SetAsideOrReport(path, std::string("it does not load: ") + e.what(), setAside);
        return TPlayerFileLoad::kDamaged;
    }
}

TPlayerFileLoad LoadUserPlayerFile(const Ref<IEngine>& engine, const TPlayerFileFormat& format,
                                   TPersistBase& owner) {
    const std::string dir = engine ? engine->GetUserDir() : std::string();
    // Without a user folder there is no player copy, and the result reads as missing.
    if (dir.empty()) return TPlayerFileLoad::kMissing;
    return LoadPlayerFile(dir + format.fileName, format, true, owner);
}

bool EncodeCheckedPlayerFileText(const std::string& xml, const TPlayerFileFormat& format,
                                 std::string& text) {
    text = EncodePlayerFileText(xml, format.key);
    std::string why;
    // The encoded text is decoded again before any write, so text that would not read back is
    // never put on disk; on failure the text is emptied.
    if (DecodePlayerFileText(text, format, why)) return true;
    text.clear();
    PlayerLog("Not saved: " + format.fileName + " would not read back (" + why + ")");
    return false;
}

bool MakePlayerFileText(const TPlayerFileFormat& format, const Ref<IPersistObject>& owner,
                        std::string& text) {
    text.clear();
    try {
        Ref<IHierStorageRoot> document = CreateStorage(format.rootName);
        std::string xml;
        // Each of the three steps can fail without throwing, and all three failures lead to the
        // same log line.
        if (!document || !document->SaveObject(owner) || !document->SaveToXML(xml)) {
            PlayerLog("Cannot make the document of " + format.fileName);
            return false;
        }
        return EncodeCheckedPlayerFileText(xml, format, text);
    } catch (const std::exception& e) {
        PlayerLog("Cannot make the document of " + format.fileName + ": " + e.what());
        return false;
    }
}

bool SavePlayerFile(const Ref<IEngine>& engine, const TPlayerFileFormat& format,
                    const Ref<IPersistObject>& owner) {
    // This case goes only to the log, not to the save listener.
    if (!engine || !owner) {
        PlayerLog("Cannot save " + format.fileName + " without " + (engine ? "data" : "an engine"));
        return false;
    }
    if (!SavingTurnedOff().empty()) {
        // Turned off for the run: told once, as a run without a folder is.
        ReportPlayerFileNotSaved(format.fileName, SavingTurnedOff());
        return false;
    }
    // Checked before making the text, so a held file costs no encoding.
    const std::string path = engine->GetUserDir() + format.fileName;
    if (IsPlayerFileHeld(path)) {
        ReportPlayerFileNotSaved(format.fileName,
                                 path + " is damaged and could not be set aside, so it is kept.");
        return false;
    }
    std::string text;
    if (!MakePlayerFileText(format, owner, text)) {
        ReportPlayerFileNotSaved(format.fileName,
                                 "The data of " + format.fileName + " could not be put in writing.");
        return false;
    }
    // The engine's writer logs its own failures.
    if (engine->SaveUserTextFile(text, format.fileName)) {
        ReportPlayerFileSaved(format.fileName);
        return true;
    }
    // Uses the engine's last failure reason when it gave one, and otherwise names the path; either
    // way a period ends it.
    const std::string& why = LastSaveFailure();
    ReportPlayerFileNotSaved(format.fileName,
                             why.empty() ? path + " could not be written." : why + ".");
    return false;
}

bool IsSavingOff(const Ref<IEngine>& engine) {
    // Saving is off when there is no engine, no user folder, or a reason stored by TurnSavingOff.
    return !engine || engine->GetUserDir().empty() || !SavingTurnedOff().empty();
}

void TurnSavingOff(const std::string& fileName, const std::string& why) {
    // The first reason stays; later calls neither log nor report.
    if (!SavingTurnedOff().empty()) return;
    // An empty why becomes a sentence naming the file, so the stored reason is never empty once
    // saving is off.
    SavingTurnedOff() = why.empty() ? fileName + " could not be saved." : why;
    PlayerLog("Cannot save for the rest of the run, saving is off: " + SavingTurnedOff());
    ReportPlayerFileNotSaved(fileName, SavingTurnedOff());
}

void TurnSavingOn() {
    SavingTurnedOff().clear();
}

const std::string& WhySavingTurnedOff() {
    return SavingTurnedOff();
}

const std::string& LastPlayerFileNotSaved() {
    return LastNotSaved();
}

bool IsStorableText(const std::string& text) {
    // Text counts as storable only when converting it to wide characters and back gives the same
    // bytes, so text that the conversion alters is refused.
    return text.empty() || WideToUTF8(UTF8ToWide(text)) == text;
}

TPlayerFileSaveListener SetPlayerFileSaveListener(TPlayerFileSaveListener listener) {
    // Returns the replaced listener so that the caller can put it back later.
    return std::exchange(SaveListener(), std::move(listener));
}

void ReportPlayerFileNotSaved(const std::string& fileName, const std::string& why) {
    LastNotSaved() = why;
    // The matter comes from MatterSavedNow, so inside a TOptionsSave scope the outcome is about
    // options.
    ReportSaveOutcome({fileName, MatterSavedNow(), false, why});
}

void ReportPlayerFileSaved(const std::string& fileName) {
    ReportSaveOutcome({fileName, MatterSavedNow(), true, {}});
}

// Swaps in kOptions and keeps the previous matter; nested scopes restore in reverse order as each
// destructor runs.
TOptionsSave::TOptionsSave() : previous_(std::exchange(MatterSavedNow(), TSavedMatter::kOptions)) {}

TOptionsSave::~TOptionsSave() {
    MatterSavedNow() = previous_;
}

// As with the save listener, the old listener is returned so that it can be restored.
TPlayerFileDamageListener SetPlayerFileDamageListener(TPlayerFileDamageListener listener) {
    return std::exchange(DamageListener(), std::move(listener));
}
