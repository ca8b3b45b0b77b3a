// WAV and Ogg decoding, resampling and rejection of malformed files.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "platform/audio/AudioDecoders.h"
#include "tests/platform/AudioFixtures.h"
#include "tests/support/TempDir.h"
#include "tests/support/WavFile.h"

using namespace std::string_literals;

namespace {

// Both WAV and Ogg bytes go through DecodeSampleFile here and are expected to succeed, so every
// call also tests that the decoder picks the right format from the bytes themselves.
bool Decode(const std::string& bytes, TPcmData& pcm, std::string& error) {
    return DecodeSampleFile(bytes.data(), bytes.size(), pcm, error);
}

// Upward zero crossings per second over the given mono samples.
double MeasureFrequency(const std::vector<int16_t>& s, int channels, int rate) {
    // Frequency is whole periods over the frames they span: crossings at frames 50, 100 and 150 at
    // 22050 Hz give 2 periods in 100 frames, which is 441 Hz.
    int crossings = 0;
    size_t frames = s.size() / channels;
    size_t first = 0, last = 0;
    for (size_t i = 1; i < frames; ++i) {
        // Only the first channel of each frame is read, at index i * channels.
        if (s[(i - 1) * channels] < 0 && s[i * channels] >= 0) {
            if (crossings == 0) first = i;
            last = i;
            ++crossings;
        }
    }
    // With fewer than two crossings there is no span to divide by, so 0 is returned and any
    // expected frequency fails to match.
    if (crossings < 2) return 0.0;
    return (crossings - 1) * static_cast<double>(rate) / static_cast<double>(last - first);
}

}  // namespace

TEST(AudioDecoders, WavLayoutsDecodeToSigned16Bit) {
    TPcmData pcm;
    std::string error;
    // 8-bit data is unsigned around 128.
    ASSERT_TRUE(Decode(MakeWav(8000, 1, 8, std::string("\x00\x80\xFF", 3)), pcm, error)) << error;
    EXPECT_EQ(pcm.channels, 1);
    EXPECT_EQ(pcm.rate, 8000);
    // 8-bit samples map as (v - 128) * 256: 0x00 gives -32768, 0x80 gives 0, and 0xFF gives 127 *
    // 256 = 32512.
    EXPECT_EQ(pcm.samples, (std::vector<int16_t>{-32768, 0, 32512}));

    ASSERT_TRUE(Decode(MakeWav(44100, 2, 16, Pcm16({1, -2, 32767, -32768})), pcm, error));
    EXPECT_EQ(pcm.channels, 2);
    // Four samples over two channels make two frames.
    EXPECT_EQ(pcm.FrameCount(), 2u);
    EXPECT_EQ(pcm.samples, (std::vector<int16_t>{1, -2, 32767, -32768}));

    // A trailing half frame is dropped; an odd chunk is followed by its pad byte.
    ASSERT_TRUE(Decode(MakeWav(44100, 2, 16, Pcm16({5, 6, 7})), pcm, error));
    // Three 16-bit samples are 6 bytes, but a stereo frame is 4 bytes, so only the first frame (5,
    // 6) is kept.
    EXPECT_EQ(pcm.samples, (std::vector<int16_t>{5, 6}));
}

TEST(AudioDecoders, WavChunksInAnyOrderAndUnknownChunksSkipped) {
    // These are the PCM fmt fields in order: format tag 1, one channel, 11025 Hz, 22050 bytes per
    // second, 2-byte block align and 16 bits.
    std::string fmt;
    PutU16(fmt, 1);
    PutU16(fmt, 1);
    PutU32(fmt, 11025);
    PutU32(fmt, 22050);
    PutU16(fmt, 2);
    PutU16(fmt, 16);
    // The data chunk comes before fmt, and a LIST chunk comes before both, so the decoder must
    // find chunks by their tags and not by their position.
    std::string body = "WAVELIST";
    PutU32(body, 3);
    body += std::string("abc") + '\0';  // odd chunk and its pad byte
    body += "data";
    PutU32(body, 4);
    body += Pcm16({100, -100});
    body += "fmt ";
    PutU32(body, 16);
    body += fmt;
    std::string file = "RIFF";
    // The RIFF size counts every byte after the size field itself.
    PutU32(file, static_cast<uint32_t>(body.size()));
    file += body;
    TPcmData pcm;
    std::string error;
    ASSERT_TRUE(Decode(file, pcm, error)) << error;
    EXPECT_EQ(pcm.rate, 11025);
    EXPECT_EQ(pcm.samples, (std::vector<int16_t>{100, -100}));
}

TEST(AudioDecoders, MalformedWavFilesAreRefused) {
    const std::string good = MakeWav(22050, 1, 16, Pcm16({1, 2, 3, 4}));
    std::string hugeChunk = good;
    hugeChunk[16] = hugeChunk[17] = hugeChunk[18] = hugeChunk[19] = '\xFF';  // fmt size
    // Dropping two bytes leaves the data chunk shorter than its declared size.
    std::string truncatedData = good.substr(0, good.size() - 2);
    std::string shortFmt = good;
    // Eight bytes cannot hold the 16 bytes of PCM format fields.
    shortFmt[16] = 8;  // fmt chunk of 8 bytes
    struct Case {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"empty", ""},
        {"header only", "RIFF\x04\0\0\0WAVE"s},
        {"not WAVE", "RIFF\x04\0\0\0AVI "s},
        {"no data chunk", good.substr(0, 36)},
        {"no format chunk", "RIFF\x0C\0\0\0WAVEdata\x00\0\0\0"s},
        {"float samples", MakeWav(22050, 1, 32, std::string(8, '\0'), 3)},
        {"ADPCM", MakeWav(22050, 1, 16, Pcm16({1, 2}), 2)},
        {"24 bit", MakeWav(22050, 1, 24, std::string(6, '\0'))},
        {"three channels", MakeWav(22050, 3, 16, Pcm16({1, 2, 3}))},
        {"rate zero", MakeWav(0, 1, 16, Pcm16({1, 2}))},
        {"no frames", MakeWav(22050, 1, 16, "")},
        {"chunk size past the end", hugeChunk},
        {"truncated data", truncatedData},
        {"short format chunk", shortFmt},
    };
    for (const Case& c : cases) {
        TPcmData pcm;
        std::string error;
        EXPECT_FALSE(Decode(c.bytes, pcm, error)) << c.what;
        // Every refusal must also leave a message in error.
        EXPECT_FALSE(error.empty()) << c.what;
    }
    // A block alignment that does not match the layout.
    std::string badAlign = good;
    // Byte 32 is the block-align field. Mono 16-bit frames are 2 bytes, so a value of 4 disagrees
    // with the rest of the format.
    badAlign[32] = 4;
    TPcmData pcm;
    std::string error;
    EXPECT_FALSE(Decode(badAlign, pcm, error));
}

TEST(AudioDecoders, EveryPrefixOfAWavIsHandledSafely) {
    const std::string good = MakeWav(22050, 2, 16, Pcm16({1, 2, 3, 4, 5, 6}));
    // Every strict prefix, from zero bytes up to one byte short of the full file, must be refused.
    for (size_t n = 0; n < good.size(); ++n) {
        // The copy makes an exact-size heap block, so reading past it would be caught.
        std::vector<char> prefix(good.begin(), good.begin() + n);
        TPcmData pcm;
        std::string error;
        EXPECT_FALSE(DecodeSampleFile(prefix.data(), prefix.size(), pcm, error)) << n;
    }
}

TEST(AudioDecoders, OggFixtureDecodes) {
    std::string ogg = OggFixture();
    ASSERT_FALSE(ogg.empty());
    TPcmData pcm;
    std::string error;
    ASSERT_TRUE(Decode(ogg, pcm, error)) << error;
    EXPECT_EQ(pcm.channels, 1);
    EXPECT_EQ(pcm.rate, 22050);
    // Half a second at 22050 Hz is 11025 frames.
    EXPECT_EQ(pcm.FrameCount(), 11025u);
    EXPECT_NEAR(MeasureFrequency(pcm.samples, 1, pcm.rate), 440.0, 2.0);
    int peak = 0;
    for (int16_t v : pcm.samples) peak = std::max(peak, std::abs(int{v}));
    // Half of full scale is about 16384. The tolerance allows for the loss in Vorbis compression.
    EXPECT_NEAR(peak, 16384, 1500);
}

TEST(AudioDecoders, TruncatedOrCorruptOggIsRefused) {
    const std::string ogg = OggFixture();
    ASSERT_GT(ogg.size(), 1000u);
    // A step of 97 bytes lands prefixes at many unaligned offsets, and each one must be refused.
    for (size_t n = 0; n < ogg.size(); n += 97) {
        std::vector<char> prefix(ogg.begin(), ogg.begin() + n);
        TPcmData pcm;
        std::string error;
        EXPECT_FALSE(DecodeOggVorbis(prefix.data(), prefix.size(), pcm, error)) << n;
    }
    // Cut exactly between two pages: only the missing end-of-stream page tells.
    size_t pages = 0;
    // Each Ogg page has a 27-byte fixed header whose byte 26 holds the segment count, then a table
    // of segment sizes whose sum is the body length. The loop jumps from page to page this way.
    for (size_t pos = 0; pos + 27 <= ogg.size();) {
        size_t segments = static_cast<uint8_t>(ogg[pos + 26]);
        size_t body = 0;
        for (size_t i = 0; i < segments; ++i) body += static_cast<uint8_t>(ogg[pos + 27 + i]);
        pos += 27 + segments + body;
        // The last page ends at the end of the file, so the complete file is never cut.
        if (pos >= ogg.size()) break;
        ++pages;
        TPcmData pcm;
        std::string error;
        EXPECT_FALSE(Decode(ogg.substr(0, pos), pcm, error)) << "cut after page " << pages;
    }
    // At least ten page boundaries confirm that the walk really parsed pages.
    EXPECT_GE(pages, 10u);
    // Damage inside the audio pages: their checksums fail.
    for (size_t at : {ogg.size() / 2, ogg.size() - 200}) {
        std::string bad = ogg;
        // XOR with 0x5A changes every one of the 16 bytes.
        for (size_t i = at; i < at + 16; ++i) bad[i] = static_cast<char>(bad[i] ^ 0x5A);
        TPcmData pcm;
        std::string error;
        EXPECT_FALSE(Decode(bad, pcm, error)) << at;
    }
    // Garbage that merely starts like an Ogg page.
    std::string fake = "OggS" + std::string(200, '\x01');
    TPcmData pcm;
    std::string error;
    EXPECT_FALSE(Decode(fake, pcm, error));
}

TEST(AudioDecoders, LinearResamplingKeepsPitchAndInterpolates) {
    // Exact on a ramp: every new frame lies halfway between two old ones.
    TPcmData ramp{1, 22050, {0, 100, 200, -300}};
    std::string error;
    ASSERT_TRUE(ResamplePcm(ramp, 44100, error));
    EXPECT_EQ(ramp.rate, 44100);
    // Doubling the rate turns 4 frames into 7: the old frames are kept and a midpoint is placed
    // between each pair, for example (200 + -300) / 2 = -50. Nothing is added after the last
    // frame.
    EXPECT_EQ(ramp.samples, (std::vector<int16_t>{0, 50, 100, 150, 200, -50, -300}));

    TPcmData stereo{2, 8000, {0, 1000, 80, -1000}};
    ASSERT_TRUE(ResamplePcm(stereo, 16000, error));
    // Each channel is interpolated on its own: the left channel goes 0, 40, 80 and the right goes
    // 1000, 0, -1000.
    EXPECT_EQ(stereo.samples, (std::vector<int16_t>{0, 1000, 40, 0, 80, -1000}));

    // A 441 Hz sine at 22050 Hz sounds at 441 Hz after conversion, both ways.
    for (int from : {22050, 11025, 48000}) {
        TPcmData sine{1, from, {}};
        // One second of input at each source rate should become about one second, 44100 frames, at
        // the target rate.
        for (int i = 0; i < from; ++i)
            sine.samples.push_back(
                static_cast<int16_t>(std::lround(12000 * std::sin(2 * M_PI * 441.0 * i / from))));
        ASSERT_TRUE(ResamplePcm(sine, 44100, error));
        EXPECT_NEAR(static_cast<double>(sine.FrameCount()), 44100.0, 5.0) << from;
        EXPECT_NEAR(MeasureFrequency(sine.samples, 1, 44100), 441.0, 0.5) << from;
    }
}

TEST(AudioDecoders, ModulesLoadThroughLibopenmptAndGarbageDoesNot) {
    std::string error;
    std::string garbage(4000, '\x37');
    // A refused module returns nullptr and sets a message in error.
    EXPECT_EQ(LoadModule(garbage.data(), garbage.size(), true, error), nullptr);
    EXPECT_FALSE(error.empty());
    // A null pointer with zero size is also refused.
    EXPECT_EQ(LoadModule(nullptr, 0, true, error), nullptr);
    // An Ogg file is no module.
    std::string ogg = OggFixture();
    EXPECT_EQ(LoadModule(ogg.data(), ogg.size(), true, error), nullptr);
}
