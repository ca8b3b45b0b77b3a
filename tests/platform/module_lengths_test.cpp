// The module reader against the decoder. Small modules are laid out here
// byte by byte; libopenmpt, which plays them in the game, says whether each
// is whole: a file is whole when its sound is the sound of a copy the decoder
// cannot be short of (the same bytes with more after them, or the same song
// laid out plainly), and a cut copy is short when its sound differs.
#include <gtest/gtest.h>

#include <libopenmpt/libopenmpt.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "platform/audio/AudioDecoders.h"
#include "platform/audio/ModuleLengths.h"

using namespace std::string_literals;

namespace {

constexpr int kRenderRate = 8000;

std::string Shortfall(const std::string& bytes) {
    return ModuleShortfall(bytes.data(), bytes.size());
}

// Bytes a decoder that reads past a file's end would hear: a module copy
// with these after it sounds as the module itself when nothing was missing.
std::string Junk() {
    return std::string(4096, '\x5A');
}

// The whole song as the decoder plays it once, in stereo; empty when the
// decoder does not load the bytes. Float, as 16-bit output is dithered.
std::vector<float> Render(const std::string& bytes) {
    std::string error;
    TModulePtr module = LoadModule(bytes.data(), bytes.size(), false, error);
    if (!module) return {};
    std::vector<float> sound, block(2 * 1024);
    while (sound.size() < size_t{2} * kRenderRate * 60) {
        const size_t frames =
            openmpt_module_read_interleaved_float_stereo(module.get(), kRenderRate, 1024, block.data());
        if (frames == 0) break;
        sound.insert(sound.end(), block.begin(), block.begin() + 2 * frames);
    }
    return sound;
}

// The decoder's name for the format it read the bytes as.
std::string DecoderFormat(const std::string& bytes) {
    std::string error;
    TModulePtr module = LoadModule(bytes.data(), bytes.size(), false, error);
    if (!module) return "(not loaded)";
    const char* name = openmpt_module_get_metadata(module.get(), "type_long");
    std::string text = name ? name : "";
    openmpt_free_string(name);
    return text;
}

size_t DecoderChannels(const std::string& bytes) {
    std::string error;
    TModulePtr module = LoadModule(bytes.data(), bytes.size(), false, error);
    return module ? static_cast<size_t>(openmpt_module_get_num_channels(module.get())) : 0;
}

// A sample as stored, and its length in the header (in bytes).
struct TSample {
    std::string stored;
    size_t length;
};

TSample Pcm(const std::string& data) {
    return {data, data.size()};
}

// A square wave whose every byte is far from silence, its last one apart.
TSample Square(int which, size_t length = 32) {
    std::string data(length, '\0');
    for (size_t i = 0; i < length; ++i) {
        data[i] = static_cast<char>((i < length / 2 ? 1 : -1) * (40 + 7 * which));
    }
    data.back() = static_cast<char>(100 + which);
    return Pcm(data);
}

// A wave of bytes 0 to 31 only, which the decoder's pattern check takes for
// note data.
TSample LowSaw(size_t length) {
    std::string data(length, '\0');
    for (size_t i = 0; i < length; ++i) data[i] = static_cast<char>(i % 32);
    return Pcm(data);
}

// `decoded` 8-bit points packed as ModPlug ADPCM: the magic, a table of
// sixteen steps, then two 4-bit step indices a byte.
TSample Adpcm(size_t decoded) {
    std::string data = "ADPCM";
    for (int step : {0, 1, 2, 4, 8, 16, 32, 64, -1, -2, -4, -8, -16, -32, -64, -128}) {
        data += static_cast<char>(step);
    }
    for (size_t i = 0; i < (decoded + 1) / 2; ++i) {
        data += static_cast<char>(i % 8 < 4 ? 0x66 : 0xEE);  // 32 up twice, then 32 down twice
    }
    return {data, decoded};
}

// 32 points packed as ADPCM take 37 bytes, of which 32 are there.
TSample ShortOfItsPacking() {
    TSample packed = Adpcm(32);
    packed.stored.resize(32);
    return packed;
}

// A module in the ProTracker layout: a 1084-byte header (title, 31 sample
// headers, song length, restart, 128 order entries, signature), the patterns
// as stored, then the samples.
struct TModuleFile {
    std::string signature = "M.K.";
    size_t channels = 4;  // of a pattern as stored
    std::string padding;  // after the signature
    uint8_t songLength = 1;
    std::vector<uint8_t> orders = {0};  // the rest of the 128 are 0
    size_t patterns = 1;                // stored
    std::vector<TSample> samples = {Square(1), Square(2)};
    uint8_t volume = 48;  // M.K. with all at 64 may be read as 8 channels

    std::string Bytes() const;
};

// Row 0 sets one tick a row and strikes a sample by the pattern's number;
// the last row's last channel strikes the last sample at half volume, so a
// pattern's every byte up to its last one is heard.
std::string Pattern(size_t channels, size_t index, size_t samples) {
    static const int kPeriods[] = {428, 404, 381, 360, 339, 320, 302, 285};
    std::string pattern(64 * channels * 4, '\0');
    const auto note = [&](size_t row, size_t channel, int period, size_t sample, int effect,
                          int param) {
        char* cell = pattern.data() + (row * channels + channel) * 4;
        cell[0] = static_cast<char>((sample & 0x10) | (period >> 8));
        cell[1] = static_cast<char>(period & 0xFF);
        cell[2] = static_cast<char>(((sample & 0x0F) << 4) | effect);
        cell[3] = static_cast<char>(param);
    };
    note(0, 0, kPeriods[index % 8], index % samples + 1, 0x0F, 0x01);
    note(63, channels - 1, 320, samples, 0x0C, 0x20);
    return pattern;
}

std::string TModuleFile::Bytes() const {
    std::string m = "quillmarch test";
    m.resize(20, '\0');
    for (size_t s = 0; s < 31; ++s) {
        std::string header(30, '\0');
        if (s < samples.size()) {
            const size_t words = samples[s].length / 2;
            header[22] = static_cast<char>(words >> 8);
            header[23] = static_cast<char>(words & 0xFF);
            header[25] = static_cast<char>(volume);
            header[28] = static_cast<char>(words >> 8);  // looped whole
            header[29] = static_cast<char>(words & 0xFF);
        }
        m += header;
    }
    m += static_cast<char>(songLength);
    m += '\0';  // no restart
    std::string list(128, '\0');
    std::copy(orders.begin(), orders.end(), list.begin());
    m += list;
    m += signature;
    m += padding;
    for (size_t p = 0; p < patterns; ++p) m += Pattern(channels, p, samples.size());
    for (const TSample& sample : samples) m += sample.stored;
    return m;
}

// The signatures the decoder reads as the ProTracker layout, with the
// channels of a pattern each names. "FLT8" and "EXO8" store each pattern as
// two four-channel halves, named by even order entries.
struct TSignature {
    TSignature(std::string tag, size_t channels, bool halves = false, std::string padding = {})
        : tag(std::move(tag)), channels(channels), halves(halves), padding(std::move(padding)) {}
    std::string tag;
    size_t channels;
    bool halves;
    std::string padding;
};

std::vector<TSignature> Signatures() {
    std::vector<TSignature> all;
    for (const char* four : {"M.K.", "M!K!", "PATT", "NSMS", "LARD", "M&K!", "FEST", "N.T."}) {
        all.push_back({four, 4});
    }
    all.push_back({"OKTA", 8});
    all.push_back({"OCTA", 8});
    all.push_back({"CD81", 8});
    all.push_back({"CD61", 6});
    all.push_back({"M\0\0\0"s, 4});  // delta samples
    all.push_back({"8\0\0\0"s, 8});
    for (char n = '4'; n <= '8'; ++n)
        all.push_back({"FA0"s + n, size_t(n - '0'), false, "\0\x40\0\0"s});
    for (const char* tracker : {"FLT", "EXO"}) {
        for (char n = '4'; n <= '9'; ++n)
            all.push_back({tracker + std::string(1, n), size_t(n - '0'), n == '8'});
    }
    for (char n = '1'; n <= '9'; ++n) all.push_back({n + "CHN"s, size_t(n - '0')});
    for (int n = 10; n <= 99; ++n) {
        all.push_back({std::to_string(n) + "CH", size_t(n)});
        all.push_back({std::to_string(n) + "CN", size_t(n)});
    }
    for (char n = '1'; n <= '9'; ++n) all.push_back({"TDZ"s + n, size_t(n - '0')});
    return all;
}

// The signature as the decoder names it: bytes below a blank as blanks.
std::string Printable(const std::string& tag) {
    std::string shown = tag;
    for (char& c : shown) {
        if (static_cast<unsigned char>(c) < ' ') c = ' ';
    }
    return shown;
}

// Two patterns in a song of two, and two samples.
TModuleFile TwoPatterns(const TSignature& signature) {
    TModuleFile m;
    m.signature = signature.tag;
    m.padding = signature.padding;
    m.songLength = 2;
    if (signature.halves) {
        m.channels = 4;
        m.orders = {0, 2};
        m.patterns = 4;
    } else {
        m.channels = signature.channels;
        m.orders = {0, 1};
        m.patterns = 2;
    }
    return m;
}

std::string Declared(size_t has, size_t of, const std::string& lacking) {
    return "the file has " + std::to_string(has) + " of the " + std::to_string(of) +
           " bytes its header declares; cut short: " + lacking;
}

}  // namespace

// Each signature: the module whole, which the decoder plays with nothing
// missing, draws no word; one byte less, which the decoder plays without its
// last sample's last byte, is said to lack that sample.
TEST(ModuleLengths, EachSignatureWholeAndOneByteShort) {
    for (const TSignature& signature : Signatures()) {
        SCOPED_TRACE(Printable(signature.tag));
        const std::string whole = TwoPatterns(signature).Bytes();
        ASSERT_EQ(DecoderFormat(whole), "ProTracker MOD (" + Printable(signature.tag) + ")");
        EXPECT_EQ(DecoderChannels(whole), signature.channels);
        const std::vector<float> sound = Render(whole);
        ASSERT_FALSE(sound.empty());
        EXPECT_EQ(Render(whole + Junk()), sound) << "the decoder wants nothing past the end";
        EXPECT_EQ(Shortfall(whole), "");

        const std::string cut = whole.substr(0, whole.size() - 1);
        EXPECT_NE(Render(cut), sound) << "the decoder misses the last byte";
        EXPECT_EQ(Shortfall(cut), Declared(cut.size(), whole.size(), "sample 2"));
    }
}

// What a cut lacks is named as the decoder numbers it: a pattern stored in
// two halves is one pattern.
TEST(ModuleLengths, NamesThePatternsAndSamplesACutLacks) {
    const TSignature mk{"M.K.", 4}, six{"6CHN", 6}, flt8{"FLT8", 8, true},
        digital{"FA04", 4, false, "\0\x40\0\0"s};
    struct TCut {
        TSignature signature;
        size_t kept;  // after the header
        const char* lacking;
    };
    const TCut cuts[] = {
        {mk, 1024 + 512, "pattern 1, samples 1 and 2"},
        {mk, 0, "patterns 0 and 1, samples 1 and 2"},
        {mk, 2048 + 32 + 16, "sample 2"},
        {six, 1536 + 100, "pattern 1, samples 1 and 2"},
        {flt8, 3 * 1024 + 512, "pattern 1, samples 1 and 2"},  // its right half
        {flt8, 2 * 1024 + 512, "pattern 1, samples 1 and 2"},  // its left half
        {flt8, 1024 + 512, "patterns 0 and 1, samples 1 and 2"},
        {flt8, 4 * 1024 + 16, "samples 1 and 2"},
        {digital, 4 + 1024 + 512, "pattern 1, samples 1 and 2"},
    };
    for (const TCut& cut : cuts) {
        SCOPED_TRACE(cut.signature.tag + " keeping " + std::to_string(cut.kept));
        const std::string whole = TwoPatterns(cut.signature).Bytes();
        const std::string bytes = whole.substr(0, 1084 + cut.kept);
        EXPECT_NE(Render(bytes), Render(whole));
        EXPECT_EQ(Shortfall(bytes), Declared(bytes.size(), whole.size(), cut.lacking));
    }
}

// Order entries past the song's length name patterns the song never plays.
// The decoder still reads them, and the samples after them, unless the file
// is exactly as long as the song's own patterns and its samples and what
// would be the first such pattern is no note data; it reads an entry past
// 127 only when the file is exactly as long as all it names. A file is whole
// when it sounds as the same song laid out plainly, with more bytes after.
TEST(ModuleLengths, OrderEntriesPastTheSongAsTheDecoderReadsThem) {
    enum class TSamples { Loud, LikeNotes, Small, PackedShort };
    struct TCase {
        const char* name;
        TSignature signature;
        std::vector<uint8_t> song;    // the order entries the song plays
        std::vector<uint8_t> hidden;  // after them
        size_t stored;                // patterns, as the decoder numbers them
        TSamples samples;
        size_t after;  // bytes after the samples
        bool whole;
    };
    const TSignature mk{"M.K.", 4}, six{"6CHN", 6}, flt8{"FLT8", 8, true};
    const TCase cases[] = {
        {"a pattern past the song, stored", mk, {0}, {1}, 2, TSamples::Loud, 0, true},
        {"a pattern past the song, not stored", mk, {0}, {1}, 1, TSamples::Loud, 0, true},
        {"in six channels", six, {0}, {1}, 1, TSamples::Loud, 0, true},
        {"in halves", flt8, {0}, {1}, 1, TSamples::Loud, 0, true},
        // The decoder weighs the file against patterns of eight channels
        // each entry names, not against the halves it reads.
        {"two patterns in halves", flt8, {0, 1}, {2}, 2, TSamples::Loud, 0, false},
        {"its place holding samples like note data",
         mk,
         {0},
         {1},
         1,
         TSamples::LikeNotes,
         0,
         false},
        {"its place holding less than a pattern", mk, {0}, {1}, 1, TSamples::Small, 0, true},
        {"a byte after the samples", mk, {0}, {1}, 1, TSamples::Loud, 1, false},
        {"an entry past 127, its patterns stored", mk, {0}, {128}, 129, TSamples::Loud, 0, true},
        {"an entry past 127, its patterns stored, a sample short of its packing",
         mk,
         {0},
         {128},
         129,
         TSamples::PackedShort,
         0,
         false},
        {"an entry past 127, not stored", mk, {0}, {128}, 1, TSamples::Loud, 0, true},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        const size_t scale = c.signature.halves ? 2 : 1;
        TModuleFile m = TwoPatterns(c.signature);
        m.songLength = static_cast<uint8_t>(c.song.size());
        m.orders.clear();
        for (uint8_t entry : c.song) m.orders.push_back(static_cast<uint8_t>(entry * scale));
        switch (c.samples) {
            case TSamples::Loud:
                m.samples = {Square(1, 1100), Square(2)};
                break;
            case TSamples::LikeNotes:
                m.samples = {LowSaw(1100), Square(2)};
                break;
            case TSamples::Small:
                break;
            case TSamples::PackedShort:
                m.samples = {Square(1), ShortOfItsPacking()};
                break;
        }
        TModuleFile plain = m;
        plain.patterns = (*std::max_element(c.song.begin(), c.song.end()) + 1u) * scale;
        for (uint8_t entry : c.hidden) m.orders.push_back(static_cast<uint8_t>(entry * scale));
        m.patterns = c.stored * scale;
        const std::string bytes = m.Bytes() + std::string(c.after, '\x11');

        EXPECT_EQ(Render(bytes) == Render(plain.Bytes() + Junk()), c.whole)
            << "the decoder's reading";
        EXPECT_EQ(Shortfall(bytes).empty(), c.whole) << Shortfall(bytes);
    }
}

// An M.K. module whose samples all sound untuned at full volume, and whose
// length is that of eight-channel patterns and its samples' declared bytes,
// is read as eight channels, and measured so: whole when it sounds as its
// bytes signed "8CHN" with more after them. (A note beyond ProTracker's three
// octaves keeps the decoder from playing the M.K. one in ProTracker's way.)
// A sample shorter than its ADPCM packing needs falls short only so.
TEST(ModuleLengths, AnEightChannelModuleSignedAsFourIsMeasuredInEight) {
    const TSample packed = ShortOfItsPacking();
    struct TCase {
        const char* name;
        TSample last;
        size_t after;  // bytes after the samples: one is let pass
        bool whole;
    };
    const TCase cases[] = {{"whole", Square(2), 0, true},
                           {"a sample short of its packing", packed, 0, false},
                           {"a byte more, the sample still short", packed, 1, false}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TModuleFile m;
        m.channels = 8;
        m.volume = 64;
        m.samples = {Square(1), c.last};
        const auto bytes = [&m, &c](const char* signature) {
            m.signature = signature;
            std::string b = m.Bytes() + std::string(c.after, '\x11');
            b[1084 + 8 * 4 + 1] = 50;  // row 1, channel 0: period 50
            return b;
        };
        const std::string mk = bytes("M.K."), eight = bytes("8CHN");
        ASSERT_EQ(DecoderChannels(mk), 8u);
        EXPECT_EQ(Render(mk) == Render(eight + Junk()), c.whole);
        EXPECT_EQ(Shortfall(mk).empty(), c.whole) << Shortfall(mk);
    }
}

// A sample stored as ModPlug ADPCM takes its magic, a table and half a byte a
// point; one byte less loses its last two points. In a module of delta
// samples the same bytes are a plain sample.
TEST(ModuleLengths, AnAdpcmSampleIsMeasuredAsTheDecoderUnpacksIt) {
    TSample asDeltas = Adpcm(64);
    asDeltas.stored.resize(64, '\x03');
    struct TCase {
        std::string signature;
        TSample sample;
    };
    const TCase cases[] = {{"M.K.", Adpcm(64)}, {"M\0\0\0"s, asDeltas}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(Printable(c.signature));
        TModuleFile m;
        m.signature = c.signature;
        m.samples = {Square(1), c.sample};
        const std::string whole = m.Bytes();
        const std::vector<float> sound = Render(whole);
        ASSERT_FALSE(sound.empty());
        EXPECT_EQ(Render(whole + Junk()), sound);
        EXPECT_EQ(Shortfall(whole), "");
        const std::string cut = whole.substr(0, whole.size() - 1);
        EXPECT_NE(Render(cut), sound);
        EXPECT_EQ(Shortfall(cut), Declared(cut.size(), whole.size(), "sample 2"));
    }
}

// Bytes the decoder reads otherwise than as a ProTracker module with the
// signature they hold draw no word, however short of it they are.
TEST(ModuleLengths, SaysNothingOfWhatTheDecoderReadsOtherwise) {
    // A ProTracker 3.6 file: an IFF form whose module chunk the decoder
    // plays. Its first chunk, of a version, holds from the file's 20th byte
    // on what a module's header would there, naming six patterns.
    TModuleFile outer;
    outer.orders = {5};
    const std::string module = TModuleFile().Bytes();
    const auto chunk = [](const char* id, const std::string& body, size_t counted) {
        std::string c = id;
        const size_t size = body.size() + counted;
        for (int shift : {24, 16, 8, 0}) c += static_cast<char>(size >> shift);
        return c + body;
    };
    // The first chunk's size counts the form's "MODL" too; each counts its
    // own head.
    const std::string body = "MODL" + chunk("VERS", outer.Bytes().substr(20, 1064), 12) +
                             chunk("INFO", std::string(64, '\0'), 8) + chunk("PTDT", module, 8);
    const std::string pt36 = chunk("FORM", body, 0);
    ASSERT_EQ(pt36.substr(1080, 4), "M.K.");
    ASSERT_EQ(DecoderFormat(pt36), "ProTracker MOD (M.K.)");
    EXPECT_EQ(Render(pt36), Render(module));
    EXPECT_EQ(Shortfall(pt36), "");

    // Signatures the decoder takes for no ProTracker module, and sample
    // headers too broken for one.
    for (const char* tag : {"08CH", "0CHN", "FLT3", "TDZ0", "FA09", "M.K!"}) {
        SCOPED_TRACE(tag);
        TModuleFile m = TwoPatterns({tag, 4});
        const std::string cut = m.Bytes().substr(0, 1084 + 100);
        EXPECT_EQ(DecoderFormat(cut).rfind("ProTracker MOD", 0), std::string::npos);
        EXPECT_EQ(Shortfall(cut), "");
    }
    TModuleFile broken;
    std::string bytes = broken.Bytes().substr(0, 1084 + 100);
    for (size_t s = 0; s < 31; ++s) {
        bytes[20 + 30 * s + 24] = 0x7F;  // finetune
        bytes[20 + 30 * s + 25] = 0x7F;  // volume
    }
    EXPECT_EQ(DecoderFormat(bytes).rfind("ProTracker MOD", 0), std::string::npos);
    EXPECT_EQ(Shortfall(bytes), "");
}
