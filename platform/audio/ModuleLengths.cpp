#include "platform/audio/ModuleLengths.h"

#include <libopenmpt/libopenmpt.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr size_t kSamples = 31;
constexpr size_t kSampleInfo = 20;  // after the title
constexpr size_t kSampleInfoSize = 30;
constexpr size_t kSongLength = 950;
constexpr size_t kRestart = 951;
constexpr size_t kOrders = 952;
constexpr size_t kOrderCount = 128;
constexpr size_t kSignature = 1080;
constexpr size_t kHeader = 1084;
constexpr size_t kChannelBytes = 64 * 4;  // a pattern's 64 rows of 4-byte notes, per channel
constexpr size_t kPlainPattern = 4 * kChannelBytes;

// What a signature says of the layout after the header.
struct TSignature {
    size_t channels = 0;  // 0: not this layout
    size_t patternsAt = kHeader;
    bool halves = false;        // patterns stored as 4-channel halves
    bool deltaSamples = false;  // which cannot be ADPCM
    bool maybeEight = false;    // "M.K." may stand for eight channels
};

bool InRange(uint8_t c, char low, char high) {
    return c >= low && c <= high;
}

// The signatures the decoder reads as this layout, as it reads them.
TSignature ReadSignature(const uint8_t* s) {
    const auto is = [s](const char* tag, size_t length = 4) {
        return std::memcmp(s, tag, length) == 0;
    };
    TSignature read;
    for (const char* four : {"M.K.", "M!K!", "PATT", "NSMS", "LARD", "M&K!", "FEST", "N.T."}) {
        if (is(four)) read.channels = 4;
    }
    read.maybeEight = is("M.K.");
    if (is("OKTA") || is("OCTA")) read.channels = 8;
    if (is("CD81") || is("CD61")) read.channels = s[2] - '0';
    if (is("M\0\0\0") || is("8\0\0\0")) {
        read.channels = s[0] == '8' ? 8 : 4;
        read.deltaSamples = true;
    }
    if (is("FA0", 3) && InRange(s[3], '4', '8')) {
        read.channels = s[3] - '0';
        read.patternsAt = kHeader + 4;  // Digital Tracker's four bytes of nothing
    }
    if ((is("FLT", 3) || is("EXO", 3)) && InRange(s[3], '4', '9')) {
        read.channels = s[3] - '0';
        read.halves = read.channels == 8;  // Startrekker's eight channels
    }
    if (InRange(s[0], '1', '9') && std::memcmp(s + 1, "CHN", 3) == 0) read.channels = s[0] - '0';
    if (InRange(s[0], '1', '9') && InRange(s[1], '0', '9') &&
        (std::memcmp(s + 2, "CH", 2) == 0 || std::memcmp(s + 2, "CN", 2) == 0)) {
        read.channels = 10 * (s[0] - '0') + (s[1] - '0');
    }
    if (is("TDZ", 3) && InRange(s[3], '1', '9')) read.channels = s[3] - '0';
    return read;
}

// Whether the decoder takes the 1024 bytes at `at` for 4-channel note data:
// at most `odd` notes with a first byte over 31. Fewer bytes are none.
bool LooksLikeNotes(const uint8_t* bytes, size_t size, size_t at, size_t odd) {
    if (at > size || size - at < kPlainPattern) return false;
    size_t found = 0;
    for (size_t i = 0; i < kPlainPattern; i += 4) found += (bytes[at + i] & 0xE0) != 0;
    return found <= odd;
}

// How the decoder lays out what follows the header.
struct TLayout {
    size_t patternsAt;
    size_t patterns;      // as stored
    size_t patternBytes;  // each
    bool halves;          // two stored to one played
};

// The patterns the decoder reads, counted as libopenmpt 0.6 counts them:
// - each below 128 that an order entry names, past the song's length too;
// - only the song's own when the file is exactly as long as they and the
//   samples, and what would come next is no note data;
// - every one named, past 127 too, when the file is exactly that long;
// - of eight channels in an "M.K." file converted from another format: as
//   long as eight-channel patterns and every sample's declared words, its
//   samples untuned at full volume, no restart, and note data half way.
TLayout ReadLayout(const uint8_t* bytes, size_t size, const TSignature& signature,
                   size_t sampleBytes, size_t declaredSampleBytes, bool converted) {
    // A song length of 0 takes in every entry.
    const size_t songLength = bytes[kSongLength] == 0 ? kOrderCount : bytes[kSongLength];
    size_t named = 0, played = 0, namedAny = 0;
    for (size_t i = 0; i < kOrderCount; ++i) {
        const size_t pattern = bytes[kOrders + i];
        if (pattern < 128 && pattern >= named) {
            named = pattern + 1;
            if (i < songLength) played = named;
        }
        namedAny = std::max(namedAny, pattern + 1);
    }
    const size_t start = signature.patternsAt;
    size_t channels = signature.channels;
    const size_t withoutPatterns = start + sampleBytes;
    if (converted && declaredSampleBytes > 0 &&
        start + named * 8 * kChannelBytes + declaredSampleBytes == (size & ~size_t{1})) {
        if (LooksLikeNotes(bytes, size, start + named * kPlainPattern, 16)) channels = 8;
    } else if (named != played && withoutPatterns + played * channels * kChannelBytes == size) {
        if (!LooksLikeNotes(bytes, size, start + played * channels * kChannelBytes, 64)) {
            named = played;
        }
    }
    if (namedAny > named && withoutPatterns + namedAny * channels * kChannelBytes == size) {
        named = namedAny;
    }
    // The halves are counted as the entries name them, even or odd, and
    // one more is read.
    if (signature.halves) return {start, named + 1, kPlainPattern, true};
    return {start, named, channels * kChannelBytes, false};
}

// Whether libopenmpt reads the bytes as the module of this signature, not as
// another format, nor from within a container. Asked only of a file found
// short, as it loads the file's header once more.
bool DecoderReadsAsThis(const void* data, size_t size, const uint8_t* signature) {
    const openmpt_module_initial_ctl ctls[] = {{"load.skip_samples", "1"},
                                               {"load.skip_patterns", "1"},
                                               {"load.skip_subsongs_init", "1"},
                                               {nullptr, nullptr}};
    openmpt_module* module = openmpt_module_create_from_memory2(data, size, openmpt_log_func_silent,
                                                                nullptr, openmpt_error_func_ignore,
                                                                nullptr, nullptr, nullptr, ctls);
    if (!module) return false;
    std::string expected = "ProTracker MOD (";
    for (size_t i = 0; i < 4; ++i) expected += signature[i] < ' ' ? ' ' : char(signature[i]);
    expected += ')';
    const char* type = openmpt_module_get_metadata(module, "type_long");
    const char* container = openmpt_module_get_metadata(module, "container");
    const bool same = type && container && expected == type && container[0] == '\0';
    openmpt_free_string(type);
    openmpt_free_string(container);
    openmpt_module_destroy(module);
    return same;
}

// "pattern 1", "samples 2 to 4", "samples 1, 3 and 4".
std::string Named(const char* kind, const std::vector<size_t>& numbers) {
    std::string text = kind;
    if (numbers.size() > 1) text += 's';
    std::vector<std::string> runs;
    for (size_t i = 0; i < numbers.size();) {
        size_t j = i;
        while (j + 1 < numbers.size() && numbers[j + 1] == numbers[j] + 1) ++j;
        runs.push_back(std::to_string(numbers[i]));
        if (j > i + 1) runs.back() += " to " + std::to_string(numbers[j]);
        if (j == i + 1) runs.push_back(std::to_string(numbers[j]));
        i = j + 1;
    }
    for (size_t i = 0; i < runs.size(); ++i) {
        text += (i == 0 ? " " : i + 1 == runs.size() ? " and " : ", ") + runs[i];
    }
    return text;
}

}  // namespace

std::string ProTrackerShortfall(const void* data, size_t size) {
    if (!data || size < kHeader) return {};
    const auto* bytes = static_cast<const uint8_t*>(data);
    const TSignature signature = ReadSignature(bytes + kSignature);
    if (signature.channels == 0) return {};

    // A sample of one word is none, though a converted file stores it.
    size_t lengths[kSamples];
    size_t sampleBytes = 0, declaredSampleBytes = 0;
    bool converted = signature.maybeEight && bytes[kRestart] == 0;
    for (size_t s = 0; s < kSamples; ++s) {
        const uint8_t* info = bytes + kSampleInfo + s * kSampleInfoSize;
        const size_t words = size_t{info[22]} << 8 | info[23];
        lengths[s] = words == 1 ? 0 : 2 * words;
        sampleBytes += lengths[s];
        declaredSampleBytes += 2 * words;
        if (info[24] != 0 || (words > 0 && info[25] != 64)) converted = false;
    }
    const TLayout layout =
        ReadLayout(bytes, size, signature, sampleBytes, declaredSampleBytes, converted);

    std::vector<size_t> cutPatterns, cutSamples;
    size_t end = layout.patternsAt;
    for (size_t p = 0; p < layout.patterns; ++p) {
        end += layout.patternBytes;
        const size_t number = layout.halves ? p / 2 : p;
        if (end > size && (cutPatterns.empty() || cutPatterns.back() != number)) {
            cutPatterns.push_back(number);
        }
    }
    for (size_t s = 0; s < kSamples; ++s) {
        if (lengths[s] == 0) continue;
        // A sample may be stored as ModPlug ADPCM: its magic, sixteen steps
        // and half a byte a point.
        if (!signature.deltaSamples && end <= size && size - end >= 5 &&
            std::memcmp(bytes + end, "ADPCM", 5) == 0) {
            end += 5 + 16 + (lengths[s] + 1) / 2;
        } else {
            end += lengths[s];
        }
        if (end > size) cutSamples.push_back(s + 1);
    }
    // Nothing read past the end, or nothing but Digital Tracker's four bytes.
    if (end <= size || (cutPatterns.empty() && cutSamples.empty())) return {};
    std::string what;
    if (!cutPatterns.empty()) what = Named("pattern", cutPatterns);
    if (!cutSamples.empty()) what += (what.empty() ? "" : ", ") + Named("sample", cutSamples);
    return "the file has " + std::to_string(size) + " of the " + std::to_string(end) +
           " bytes its header declares; cut short: " + what;
}

std::string ModuleShortfall(const void* data, size_t size) {
    std::string said = ProTrackerShortfall(data, size);
    if (said.empty()) return said;
    const auto* bytes = static_cast<const uint8_t*>(data);
    // A ProTracker 3.6 form is read as one, and named as the module inside.
    if (std::memcmp(bytes, "FORM", 4) == 0 && std::memcmp(bytes + 8, "MODL", 4) == 0) return {};
    if (!DecoderReadsAsThis(data, size, bytes + kSignature)) return {};
    return said;
}
