/*
 * Holds the engine's process-wide start-up state in file-scope globals: the game configuration
 * strings, the data folders, the platform and audio factories, the first start-up damage and the
 * single engine reference. The folder and text-file helpers work out paths from these settings on
 * every call. They report failures through the log and a per-thread last-failure text rather than
 * exceptions. EngineStartupInit must run first: it sets the character-type locale, the pack
 * extension and the default language file, moves into the data folder and loads the base language.
 * RunEngine then creates, runs and ends the engine and drops the reference, and EngineStartupDone
 * releases any reference still held.
 */
#include "engine/EngineStartup.h"

#include <langinfo.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <clocale>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <optional>
#include <system_error>

#include "core/base/AsciiText.h"
#include "core/base/Exception.h"
#include "core/base/FileReplace.h"
#include "core/base/Streams.h"
#include "core/lang/MultiLanguages.h"
#include "core/packs/ResourceReader.h"
#include "engine/Engine.h"
#include "engine/interfaces/EngineInterfaces.h"
#include "platform/Folders.h"
#include "platform/SdlPlatform.h"
#include "platform/audio/AudioDevice.h"

namespace {

std::string g_gameDefinitionPath = kDefaultGameDefinitionPath;
std::string g_dataFileKey;
std::string g_productName = kDefaultProductName;
std::string g_gameVersion;
std::string g_resourcesDir;  // empty: the current folder

TPlatformFactory g_platformFactory;
TAudioBackendFactory g_audioBackendFactory;

// The only strong reference the program keeps on the engine; RunEngine and EngineStartupDone reset
// it.
Ref<IApp> g_engine;
// Empty until NoteStartDamage stores the first damage; CreateEngine resets it so each start
// reports only its own.
std::optional<TStartDamage> g_startDamage;

std::string ErrorText(int error) {
    return std::strerror(error);
}

}  // namespace

// ---------------------------------------------------------------------------
// Configuration

const std::string& GetGameDefinitionPath() {
    return g_gameDefinitionPath;
}
void SetGameDefinitionPath(std::string path) {
    g_gameDefinitionPath = std::move(path);
}
const std::string& GetDataFileKey() {
    return g_dataFileKey;
}
void SetDataFileKey(std::string key) {
    g_dataFileKey = std::move(key);
}
const std::string& GetProductName() {
    return g_productName;
}
void SetProductName(std::string name) {
    g_productName = std::move(name);
}
const std::string& GetGameVersion() {
    return g_gameVersion;
}
void SetGameVersion(std::string version) {
    g_gameVersion = std::move(version);
}

// ---------------------------------------------------------------------------
// Folders

std::string GetResourcesDir() {
    // A set folder already went through MakeFolderPath in SetResourcesDir, so it is answered as
    // stored.
    if (!g_resourcesDir.empty()) return g_resourcesDir;
    std::error_code ec;
    const std::filesystem::path current = std::filesystem::current_path(ec);
    // When the current folder cannot be read the answer is empty: SaveResourceTextFile then writes
    // to the bare file name, and EngineStartupInit skips the change of folder.
    return ec ? std::string() : MakeFolderPath(current.string());
}

void SetResourcesDir(const std::string& path) {
    g_resourcesDir = MakeFolderPath(path);
}

namespace {

// why receives the reason whenever the answer is empty; both public wrappers call this again, so
// GetUserDataDir and WhyNoUserDataDir each query the platform afresh.
std::string UserDataDir(std::string& why) {
    const std::string dir = GetUserDataDir(GetProductName(), why);
    // The shipped data is only ever read: a data home that leads into it
    // keeps nothing.
    if (!dir.empty() && dir == GetResourcesDir()) {
        // This empty answer makes every player-file load return empty and every player-file save
        // fail with this sentence as its reason.
        why = "The folder " + dir + " holds the game's own data.";
        return {};
    }
    return dir;
}

}  // namespace

std::string GetUserDataDir() {
    std::string why;
    return UserDataDir(why);
}

std::string WhyNoUserDataDir() {
    std::string why;
    UserDataDir(why);
    return why;
}

// ---------------------------------------------------------------------------
// Text files

std::string NormalizeLineBreaks(std::string_view text) {
    // One extra character for the line feed added to an unterminated last line.
    std::string result;
    result.reserve(text.size() + 1);
    size_t i = 0;
    // Example: "a\r\nb\rc" becomes "a\nb\nc\n": the pair is one break, a lone \r is one break, and
    // the unterminated "c" gets a line feed; empty text stays empty, and text already ending in a
    // break gets no extra one.
    while (i < text.size()) {
        const size_t end = text.find_first_of("\r\n", i);
        if (end == std::string_view::npos) {
            result.append(text.substr(i));
            result.push_back('\n');
            break;
        }
        result.append(text.substr(i, end - i));
        result.push_back('\n');
        i = end + 1;
        // Only \r followed by \n is merged, so "\n\r" counts as two breaks.
        if (text[end] == '\r' && i < text.size() && text[i] == '\n') ++i;
    }
    return result;
}

std::string LoadUserTextFile(const std::string& fileName) {
    const std::string dir = GetUserDataDir();
    if (dir.empty()) return {};
    const std::string path = dir + fileName;
    struct stat st;
    // Missing files and entries that are not regular files, such as folders, answer empty without
    // a log line; only read failures below are logged.
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return {};
    try {
        TFileStream stream(path, TFileMode::OpenRead);
        return NormalizeLineBreaks(ReadAllText(stream));
    } catch (const std::exception& e) {
        EngineLog("Cannot read " + path + ": " + e.what());
        return {};
    }
}

namespace {
// Per thread, so a save on one thread does not overwrite the reason another thread is about to
// read.
thread_local std::string g_lastSaveFailure;
}  // namespace

bool SaveTextFileAtomically(const std::string& text, const std::string& path) {
    // Cleared first so that LastSaveFailure is empty after a success.
    g_lastSaveFailure.clear();
    try {
        ReplaceFileContents(path, NormalizeLineBreaks(text));
        return true;
    } catch (const Exception& e) {
        g_lastSaveFailure = e.Message();
        EngineLog(e.Message());
        return false;
    }
}

const std::string& LastSaveFailure() {
    return g_lastSaveFailure;
}

bool SaveUserTextFile(const std::string& text, const std::string& fileName) {
    std::string why;
    const std::string dir = UserDataDir(why);
    if (dir.empty()) {
        // The reason is embedded after a colon, so its closing period is dropped, giving for
        // example "Cannot save options.txt: The folder /x/ holds the game's own data".
        if (!why.empty() && why.back() == '.') why.pop_back();
        g_lastSaveFailure = "Cannot save " + fileName + ": " + why;
        EngineLog(g_lastSaveFailure);
        return false;
    }
    // The folder path ends in a separator, so the file name is appended directly.
    return SaveTextFileAtomically(text, dir + fileName);
}

bool SaveResourceTextFile(const std::string& text, const std::string& fileName) {
    return SaveTextFileAtomically(text, GetResourcesDir() + fileName);
}

// ---------------------------------------------------------------------------
// Value helpers

std::string FormatThousands(int64_t value) {
    const int64_t wide = value;
    // The magnitude is computed in unsigned arithmetic so that the lowest int64_t value, whose
    // negation does not fit in int64_t, still yields its digits.
    const uint64_t magnitude = wide < 0 ? 0 - uint64_t(wide) : uint64_t(wide);
    const std::string digits = std::to_string(magnitude);
    const std::string separator = Translate("%thousand_separator%");
    std::string result;
    result.reserve(digits.size() + (digits.size() / 3) * separator.size() + 1);
    if (wide < 0) result.push_back('-');
    for (size_t i = 0; i < digits.size(); ++i) {
        // A separator before every group of three that has digits before it.
        if (i > 0 && (digits.size() - i) % 3 == 0) result += separator;
        result.push_back(digits[i]);
    }
    return result;
}

double StrToFloatDot(std::string_view text, double defaultValue) {
    std::string_view t = Trim(text);
    if (t.empty()) return defaultValue;
    // std::from_chars accepts no leading "+", so one is removed here; "+-5" would then read as -5,
    // so it is rejected.
    if (t.front() == '+') {
        t.remove_prefix(1);
        if (t.empty() || t.front() == '-') return defaultValue;
    }
    double value = 0;
    const auto [end, ec] =
        std::from_chars(t.data(), t.data() + t.size(), value, std::chars_format::general);
    // The whole trimmed text must be consumed, so "1,5" or "2x" give the default; from_chars also
    // reads "inf" and "nan", which the isfinite test turns back into the default.
    if (ec != std::errc() || end != t.data() + t.size() || !std::isfinite(value)) {
        return defaultValue;
    }
    return value;
}

uint32_t StrToColorDef(std::string_view text, uint32_t defaultValue) {
    std::string_view t = Trim(text);
    bool negative = false;
    // from_chars on an unsigned type takes no sign, so the sign is removed here and applied
    // afterwards by two's-complement negation.
    if (!t.empty() && (t.front() == '+' || t.front() == '-')) {
        negative = t.front() == '-';
        t.remove_prefix(1);
    }
    if (t.empty()) return defaultValue;
    uint64_t result = 0;
    if (t.front() == '$') {
        t.remove_prefix(1);
        // At most 8 hexadecimal digits keep the value within 32 bits; "$FF" gives 255 and "-$1"
        // gives 0xFFFFFFFF.
        if (t.empty() || t.size() > 8) return defaultValue;
        const auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), result, 16);
        if (ec != std::errc() || end != t.data() + t.size()) return defaultValue;
        const uint32_t bits = static_cast<uint32_t>(result);
        return negative ? 0u - bits : bits;
    }
    // Any other leading character, including a second sign, yields the default.
    if (t.front() < '0' || t.front() > '9') return defaultValue;
    const auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), result, 10);
    if (ec != std::errc() || end != t.data() + t.size()) return defaultValue;
    if (negative) {
        // The most negative accepted value, -2147483648, maps to 0x80000000; "-1" maps to
        // 0xFFFFFFFF.
        if (result > 2147483648ull) return defaultValue;
        return 0u - static_cast<uint32_t>(result);
    }
    if (result > 0xFFFFFFFFull) return defaultValue;
    return static_cast<uint32_t>(result);
}

// ---------------------------------------------------------------------------
// Platform and audio

TPlatformFactory SetPlatformFactory(TPlatformFactory factory) {
    // std::exchange hands back the factory being replaced, so a caller such as a test can restore
    // it later.
    return std::exchange(g_platformFactory, std::move(factory));
}

TAudioBackendFactory SetAudioBackendFactory(TAudioBackendFactory factory) {
    return std::exchange(g_audioBackendFactory, std::move(factory));
}

std::unique_ptr<IPlatform> CreateEnginePlatform() {
    // An empty std::function means no factory is set, so the SDL default is built.
    if (g_platformFactory) return g_platformFactory();
    return std::make_unique<TSdlPlatform>();
}

Ref<IAudioBackend> CreateEngineAudioBackend() {
    if (g_audioBackendFactory) return g_audioBackendFactory();
    return MakeRef<TAudioDevice>();
}

// ---------------------------------------------------------------------------
// Damaged start-up data

void NoteStartDamage(TStartDamage damage) {
    // Later notes are dropped until CreateEngine resets the stored damage.
    if (!g_startDamage) g_startDamage = std::move(damage);
}

const TStartDamage* StartDamage() {
    // Points into the global optional; it stays valid until the next CreateEngine resets it.
    return g_startDamage ? &*g_startDamage : nullptr;
}

// ---------------------------------------------------------------------------
// Program body

const Ref<IApp>& GetEngineApp() {
    return g_engine;
}

void CreateEngine() {
    g_startDamage.reset();
    // The base texts are the words of every caption: without them the game
    // cannot start, as without its start-up resource lists.
    if (const std::string why = BaseTextsDamage(); !why.empty()) {
        EngineLog("The game cannot start without its base texts \"" + DefaultLanguageFile +
                  "\": " + why + ".");
        NoteStartDamage({"The base texts", DefaultLanguageFile, why});
        // Cleared so GetEngineApp shows no engine and RunEngine skips Run and Done.
        g_engine = nullptr;
        return;
    }
    Ref<IApp> app;
    try {
        // When app comes back null, Init is not called and the reference stays null.
        app = Query<IApp>(CreateAbstractObject(ClassOf<TEngine>()));
        if (app && !app->Init(GetGameDefinitionPath())) {
            // A failed Init is followed by Done here before the reference is dropped.
            app->Done();
            app = nullptr;
        }
    } catch (const Exception& e) {
        EngineLog("The engine could not start: " + e.Message());
        app = nullptr;
    }
    g_engine = std::move(app);
}

bool RunEngine() {
    bool ok = false;
    try {
        CreateEngine();
        // ok becomes true only when both Run and Done return without throwing.
        if (g_engine) {
            g_engine->Run();
            g_engine->Done();
            ok = true;
        }
    } catch (const std::exception& e) {
        EngineLog(std::string("The engine stopped: ") + e.what());
    } catch (...) {
        EngineLog("The engine stopped on an unknown error.");
    }
    // The engine goes with its last reference, here.
    Ref<IApp> engine = std::move(g_engine);
    // Nulled explicitly so the global holds nothing by the time the local releases the engine as
    // the function returns.
    g_engine = nullptr;
    return ok;
}

// ---------------------------------------------------------------------------
// Unit

void SetCharacterTypeLocale() {
    const auto readsUtf8 = [] { return std::strcmp(::nl_langinfo(CODESET), "UTF-8") == 0; };
    // The empty name takes the locale from the environment; it is kept only if its code set is
    // UTF-8.
    if (std::setlocale(LC_CTYPE, "") && readsUtf8()) return;
    // The fallback names are tried in order, and the first that exists and reports UTF-8 is kept.
    for (const char* name : {"C.UTF-8", "C.utf8", "en_US.UTF-8"}) {
        if (std::setlocale(LC_CTYPE, name) && readsUtf8()) return;
    }
    EngineLog("No UTF-8 character types: captions beyond ASCII may show wrongly.");
}

void EngineStartupInit() {
    SetCharacterTypeLocale();
    SetPackExtension(".sgd");
    DefaultLanguageFile = "lang\\default.lng";
    const std::string folder = GetResourcesDir();
    // A failed change is logged and start-up continues in the current folder; an empty folder
    // skips the change.
    if (!folder.empty() && ::chdir(folder.c_str()) != 0) {
        EngineLog("Cannot change to the data folder " + folder + ": " + ErrorText(errno));
    }
    // Runs after the change of folder so that the relative DefaultLanguageFile resolves inside the
    // data folder.
    LoadLanguage("");
}

void EngineStartupDone() {
    // Drops any reference still held, such as one left by CreateEngine called without RunEngine.
    g_engine = nullptr;
}
