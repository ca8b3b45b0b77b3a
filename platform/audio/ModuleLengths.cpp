#include "platform/audio/ModuleLengths.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace {

constexpr size_t kSamples = 31;
constexpr size_t kSampleInfo = 20;  // after the title
constexpr size_t kSampleInfoSize = 30;
constexpr size_t kOrders = 952;
constexpr size_t kOrderCount = 128;
constexpr size_t kSignature = 1080;
constexpr size_t kHeader = 1084;
constexpr size_t kRows = 64;
constexpr size_t kNoteSize = 4;

int Digit(uint8_t c) {
    return c >= '0' && c <= '9' ? c - '0' : -1;
}

// The channels a signature names, 0 for none known.
int Channels(const uint8_t* s) {
    const std::string tag(reinterpret_cast<const char*>(s), 4);
    for (const char* four : {"M.K.", "M!K!", "M&K!", "N.T.", "FLT4"}) {
        if (tag == four) return 4;
    }
    for (const char* eight : {"FLT8", "OCTA", "OKTA", "CD81"}) {
        if (tag == eight) return 8;
    }
    if (tag.compare(1, 3, "CHN") == 0 && Digit(s[0]) > 0) return Digit(s[0]);
    if ((tag.compare(2, 2, "CH") == 0 || tag.compare(2, 2, "CN") == 0) && Digit(s[0]) >= 0 &&
        Digit(s[1]) >= 0) {
        return 10 * Digit(s[0]) + Digit(s[1]);
    }
    if (tag.compare(0, 3, "TDZ") == 0 && Digit(s[3]) > 0) return Digit(s[3]);
    return 0;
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

std::string ModuleShortfall(const void* data, size_t size) {
    if (!data || size < kHeader) return {};
    const auto* bytes = static_cast<const uint8_t*>(data);
    const size_t channels = static_cast<size_t>(Channels(bytes + kSignature));
    if (channels == 0) return {};
    // Every pattern up to the highest the order list names, in the list's
    // whole length as ProTracker counts them, then the samples' data.
    size_t patterns = 0;
    for (size_t i = 0; i < kOrderCount; ++i) {
        patterns = std::max<size_t>(patterns, bytes[kOrders + i] + size_t{1});
    }
    std::vector<size_t> cutPatterns, cutSamples;
    size_t end = kHeader;
    for (size_t p = 0; p < patterns; ++p) {
        end += kRows * channels * kNoteSize;
        if (end > size) cutPatterns.push_back(p);
    }
    for (size_t s = 0; s < kSamples; ++s) {
        const uint8_t* info = bytes + kSampleInfo + s * kSampleInfoSize;
        const size_t length = 2 * (size_t{info[22]} << 8 | info[23]);  // in 16-bit words
        if (length == 0) continue;
        end += length;
        if (end > size) cutSamples.push_back(s + 1);
    }
    if (end <= size) return {};
    std::string what;
    if (!cutPatterns.empty()) what = Named("pattern", cutPatterns);
    if (!cutSamples.empty()) what += (what.empty() ? "" : ", ") + Named("sample", cutSamples);
    return "the file has " + std::to_string(size) + " of the " + std::to_string(end) +
           " bytes its header declares; cut short: " + what;
}
