// soundtool's recipes made into WAV, Ogg Vorbis and a tracker module, each
// read back through the platform's decoders (libopenmpt for the module) and
// checked for its length, its pitches and its silences.
#include <gtest/gtest.h>
#include <libopenmpt/libopenmpt.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/audio/AudioDecoders.h"
#include "tests/support/ToolRun.h"
#include "tests/support/TempDir.h"

namespace {


// One channel of decoded sound as floats from -1 to 1.
struct TSignal {
    int rate = 0;
    std::vector<float> samples;

    size_t At(double seconds) const {
        return std::min(samples.size(), static_cast<size_t>(seconds * rate));
    }
    // Upward zero crossings a second between two times.
    double Frequency(double from, double to) const {
        int crossings = 0;
        size_t first = 0, last = 0;
        // Starts one past At(from) because each step compares a sample with the one before it.
        // At(to) caps the loop at the signal's end.
        for (size_t i = At(from) + 1; i < At(to); ++i) {
            if (samples[i - 1] < 0 && samples[i] >= 0) {
                if (crossings == 0) first = i;
                last = i;
                ++crossings;
            }
        }
        // The span from the first to the last upward crossing holds crossings - 1 whole periods,
        // so for example 221 crossings spread over 22050 samples at 22050 Hz give 220 Hz. Fewer
        // than two crossings give 0 and avoid dividing by zero.
        return crossings < 2 ? 0.0 : (crossings - 1) * double(rate) / double(last - first);
    }
    // The mean square runs over the half-open span [At(from), At(to)). An empty span gives 0, and
    // so does an all-zero span, which the exact-zero silence check relies on.
    double Rms(double from, double to) const {
        double sum = 0;
        const size_t a = At(from), b = At(to);
        for (size_t i = a; i < b; ++i) sum += double(samples[i]) * samples[i];
        return b > a ? std::sqrt(sum / double(b - a)) : 0.0;
    }
    // The largest absolute sample over the whole signal. It starts at 0, so an empty or silent
    // signal gives 0.
    float Peak() const {
        float peak = 0;
        for (float s : samples) peak = std::max(peak, std::abs(s));
        return peak;
    }
};

// Frames are interleaved, so channel c of frame i sits at i * channels + c (in stereo, frame 3's
// right sample is index 7). Dividing by 32768 scales each sample into the -1 to 1 range.
TSignal Channel(const TPcmData& pcm, int channel) {
    TSignal signal;
    signal.rate = pcm.rate;
    for (size_t i = 0; i < pcm.FrameCount(); ++i)
        signal.samples.push_back(pcm.samples[i * pcm.channels + channel] / 32768.0f);
    return signal;
}

class SoundToolTest : public ::testing::Test {
protected:
    // Makes out from the recipe text; the tool's status.
    TToolResult Make(const std::string& recipe, const std::string& out) {
        return RunTool(QM_SOUNDTOOL, {dir.Write("recipe.txt", recipe), dir.File(out)});
    }

    // Uses EXPECT rather than ASSERT, so a failed decode is recorded but the test goes on with
    // whatever pcm holds.
    TPcmData DecodeFile(const std::string& out) {
        const std::string bytes = ReadFileBytes(dir.File(out));
        TPcmData pcm;
        std::string error;
        EXPECT_TRUE(DecodeSampleFile(bytes.data(), bytes.size(), pcm, error))
            << out << ": " << error;
        return pcm;
    }

    // One temporary directory per test. Repeated runs with the same output name overwrite the
    // earlier file.
    TTempDir dir{"soundtool"};
};

TEST_F(SoundToolTest, ToneHasItsPitchLengthAndPeak) {
    ASSERT_EQ(
        Make("rate 22050\npeak 0.5\ntone sine 440 length=0.5 attack=0 release=0\n", "sine.wav")
            .status,
        0);
    const TPcmData pcm = DecodeFile("sine.wav");
    EXPECT_EQ(pcm.channels, 1);
    EXPECT_EQ(pcm.rate, 22050);
    // With attack and release at 0, the file is exactly 0.5 s at 22050 Hz, which is 11025 frames.
    EXPECT_EQ(pcm.FrameCount(), 11025u);
    const TSignal s = Channel(pcm, 0);
    EXPECT_NEAR(s.Frequency(0, 0.5), 440.0, 2.0);
    EXPECT_NEAR(s.Peak(), 0.5, 0.005);
}

// The recipe also carries a comment line and a trailing comment, which must be ignored.
TEST_F(SoundToolTest, TonesStartSlideAndFadeWhereTheRecipeSays) {
    // A sine from 0.25 s that glides from 300 Hz to 600 Hz while held for
    // half a second, then fades over 0.2 s; the file ends with the fade.
    ASSERT_EQ(Make("# a glide\ntone sine 300 at=0.25 length=0.5 slide=600 release=0.2  # held\n",
                   "glide.wav")
                  .status,
              0);
    const TPcmData pcm = DecodeFile("glide.wav");
    // With no rate line in the recipe, the file comes out at 44100 Hz.
    EXPECT_EQ(pcm.rate, 44100);
    // The file lasts at= 0.25 plus length 0.5 plus release 0.2, which is 0.95 s or 41895 frames.
    EXPECT_EQ(pcm.FrameCount(), static_cast<size_t>(0.95 * 44100));
    const TSignal s = Channel(pcm, 0);
    // Before at= nothing may sound at all, so the check compares with exactly 0.
    EXPECT_EQ(s.Rms(0, 0.25), 0.0);
    EXPECT_GT(s.Rms(0.26, 0.3), 0.3);
    // These windows lie near the start and the end of the held half second. The expected pitches
    // therefore sit just above 300 Hz and just below 600 Hz, and the tolerances cover the rise
    // within each window.
    EXPECT_NEAR(s.Frequency(0.26, 0.32), 330.0, 12.0);
    EXPECT_NEAR(s.Frequency(0.68, 0.75), 585.0, 15.0);
    // The release falls away to nothing.
    EXPECT_LT(s.Rms(0.85, 0.9), s.Rms(0.75, 0.8));
    EXPECT_LT(s.Rms(0.93, 0.95), 0.05);
}

// Three notes of one instrument two octaves apart, then a rest, played
// twice: 32 steps of 0.125 s.
constexpr char kScale[] =
    "tempo 120\n"
    "steps 4\n"
    "instrument tone sine volume=0.6 attack=0.005 release=0.02 pan=-1\n"
    "pattern a\n"
    "  tone: A3 - - - | A4 - - - | A5 - - - | . . . .\n"
    "  tone: | E4 - - - | . . . . | - - - - | . . . .\n"
    "order a a\n";
// Holds the same 32 steps as kScale with the two lines joined and the bars left out. Step 16 is
// E4, as in the second line of kScale.
constexpr char kScaleOnOneLine[] =
    "tempo 120\n"
    "steps 4\n"
    "instrument tone sine volume=0.6 attack=0.005 release=0.02 pan=-1\n"
    "pattern a\n"
    "  tone: A3 - - - A4 - - - A5 - - - . . . . E4 - - - . . . . - - - - . . . .\n"
    "order a a\n";

// Each step lasts 0.125 s, so A3, A4 and A5 fill 0 to 0.5, 0.5 to 1 and 1 to 1.5 s, and E4 fills 2
// to 2.5 s. Each window skips about 0.1 s at the start and 0.05 s at the end to stay clear of
// attack and release. The tolerance is a fraction of the pitch: 0.01 gives 8.8 Hz at 880.
void ExpectScale(const TSignal& s, double tolerance) {
    struct TNote {
        double from, to, frequency;
    };
    // The order plays the pattern twice, so the second pass starts at 4 s.
    for (double start : {0.0, 4.0}) {
        for (const TNote& n : {TNote{0.1, 0.45, 220}, TNote{0.6, 0.95, 440}, TNote{1.1, 1.45, 880},
                               TNote{2.1, 2.45, 329.63}}) {
            EXPECT_NEAR(s.Frequency(start + n.from, start + n.to), n.frequency,
                        n.frequency * tolerance)
                << "at " << start + n.from << " s";
            EXPECT_GT(s.Rms(start + n.from, start + n.to), 0.1) << "at " << start + n.from << " s";
        }
        // The rests, and the held step that follows one, are silent.
        for (double rest : {1.6, 2.6, 3.1, 3.6})
            EXPECT_LT(s.Rms(start + rest, start + rest + 0.3), 0.01)
                << "at " << start + rest << " s";
    }
}

TEST_F(SoundToolTest, MusicAsOggLastsItsStepsExactly) {
    // A pattern's lines for one instrument continue one another.
    ASSERT_EQ(Make(std::string("channels 2\n") + kScale, "scale.ogg").status, 0);
    const TPcmData pcm = DecodeFile("scale.ogg");
    EXPECT_EQ(pcm.channels, 2);
    EXPECT_EQ(pcm.rate, 44100);
    // 64 steps of 0.125 s give exactly 8 s, or 352800 frames, with nothing added for the release.
    EXPECT_EQ(pcm.FrameCount(), 8u * 44100);
    const TSignal left = Channel(pcm, 0), right = Channel(pcm, 1);
    ExpectScale(left, 0.01);
    // Panned fully left.
    EXPECT_LT(right.Rms(0, 8), left.Rms(0, 8) * 0.02);
}

TEST_F(SoundToolTest, MusicAsModulePlaysTheSameNotesForTheSameTime) {
    for (const char* recipe : {kScale, kScaleOnOneLine}) {
        ASSERT_EQ(Make(recipe, "scale.mod").status, 0);
        const std::string bytes = ReadFileBytes(dir.File("scale.mod"));
        // Offset 1080 holds the four-character tag of a four-channel module.
        EXPECT_EQ(bytes.substr(1080, 4), "M.K.");
        std::string error;
        TModulePtr module = LoadModule(bytes.data(), bytes.size(), false, error);
        ASSERT_TRUE(module) << error;
        // libopenmpt must find the same 8 s length as the Ogg file.
        EXPECT_NEAR(openmpt_module_get_duration_seconds(module.get()), 8.0, 0.01);
        TSignal s;
        s.rate = 44100;
        s.samples.resize(8 * 44100);
        const size_t got = openmpt_module_read_float_mono(module.get(), s.rate, s.samples.size(),
                                                          s.samples.data());
        // libopenmpt returns the frames it rendered, so a short count means the module ended
        // before 8 s.
        EXPECT_EQ(got, s.samples.size());
        // The module is checked a little more loosely than the Ogg file: 1.5%, or 13.2 Hz at 880.
        ExpectScale(s, 0.015);
    }
}

TEST_F(SoundToolTest, DecayingInstrumentsFallAwayInBothForms) {
    const std::string recipe =
        "instrument pluck triangle volume=0.8 decay=0.1 release=0.05\n"
        "instrument hat noise volume=0.3 decay=0.02\n"
        "pattern p\n  pluck: C4 - - - - - - -\n  hat: C7 . . . C7 . . .\norder p\n";
    ASSERT_EQ(Make(recipe, "pluck.wav").status, 0);
    ASSERT_EQ(Make(recipe, "pluck.mod").status, 0);
    const TSignal wav = Channel(DecodeFile("pluck.wav"), 0);
    // With no tempo or steps line, 8 steps fill exactly one second.
    EXPECT_EQ(wav.samples.size(), 44100u);  // 8 steps at 120 beats a minute
    const std::string bytes = ReadFileBytes(dir.File("pluck.mod"));
    std::string error;
    TModulePtr module = LoadModule(bytes.data(), bytes.size(), false, error);
    ASSERT_TRUE(module) << error;
    TSignal played;
    played.rate = 44100;
    // Renders one second to match the WAV. Unlike the test above, the rendered count is not
    // checked.
    played.samples.resize(44100);
    openmpt_module_read_float_mono(module.get(), played.rate, played.samples.size(),
                                   played.samples.data());
    const TSignal& mod = played;
    for (const TSignal* s : {&wav, &mod}) {
        // The first window catches the start of the pluck and the first hat. The second ends
        // before the hat on step 4 at 0.5 s, so by then both decays must have brought the level
        // below a fifth of the start.
        EXPECT_GT(s->Rms(0.01, 0.06), 0.05);
        EXPECT_LT(s->Rms(0.4, 0.49), s->Rms(0.01, 0.06) * 0.2);
    }
}

// Each format is made twice and compared byte for byte. The noise instrument means even noise must
// come out the same on each run.
TEST_F(SoundToolTest, TheSameRecipeGivesTheSameBytes) {
    const std::string recipe =
        "instrument hiss noise volume=0.5 decay=0.05\ninstrument lead square duty=0.3\n"
        "pattern p\n  hiss: C6 . C6 .\n  lead: E4 - G4 -\norder p p\n";
    for (const char* out : {"a.wav", "a.ogg", "a.mod"}) {
        ASSERT_EQ(Make(recipe, out).status, 0) << out;
        const std::string first = ReadFileBytes(dir.File(out));
        ASSERT_EQ(Make(recipe, out).status, 0) << out;
        EXPECT_EQ(ReadFileBytes(dir.File(out)), first) << out;
    }
}

TEST_F(SoundToolTest, MistakesAreReportedWithTheirLineAndNothingIsWritten) {
    struct TCase {
        std::string recipe;
        const char* out;
        const char* message;
    };
    const std::string two = "instrument a sine\ninstrument b sine\n";
    // Each case pairs a recipe and an output name with a piece of the expected message. For
    // example, a module allows four channels, so five instruments fail, and C2 to C6 spans more
    // than the three octaves a module allows.
    const TCase cases[] = {
        {"tone sinus 440\n", "x.wav", "recipe.txt:1: unknown wave \"sinus\""},
        {"\ntone sine abc\n", "x.wav", "recipe.txt:2: frequency: \"abc\" is no number"},
        {"tone sine 440 legnth=1\n", "x.wav", "recipe.txt:1: unknown option \"legnth\""},
        {"rate 100\ntone sine 440\n", "x.wav", "recipe.txt:1: rate: 100 is outside"},
        {"tone sine 440 volume=2\n", "x.wav", "volume: 2 is outside 0 to 1"},
        {"tone sine 440\nloud\n", "x.wav", "recipe.txt:2: unknown statement \"loud\""},
        {"instrument a sine\npattern p\n  b: C4\n", "x.wav", "recipe.txt:3: instrument \"b\""},
        {"instrument a sine\npattern p\n  a: H4\n", "x.wav", "recipe.txt:3: \"H4\" is no note"},
        {"instrument a sine\n  a: C4\n", "x.wav", "recipe.txt:2: a track line outside a pattern"},
        {two + "pattern p\n  a: C4 -\n  b: C4\norder p\n", "x.wav", "recipe.txt:3: the lines"},
        {"instrument a sine\npattern p\n  a: C4\norder q\n", "x.wav",
         "recipe.txt:4: the order names pattern \"q\""},
        {"# nothing\n", "x.wav", "makes no sound"},
        {"tone sine 440\n", "x.mod", "a module needs patterns"},
        {two + "instrument c sine\ninstrument d sine\ninstrument e sine\npattern p\n"
               "  a: C4\n  b: C4\n  c: C4\n  d: C4\n  e: C4\norder p\n",
         "x.mod", "four channels, and 5 instruments play"},
        {"instrument a sine\npattern p\n  a: C2 C6\norder p\n", "x.mod", "three octaves"},
        {"tone sine 440\n", "x.mp3", "ends in .wav, .ogg or .mod"},
    };
    // Every case must end with status 1 and print its message.
    for (const TCase& c : cases) {
        const TToolResult result = Make(c.recipe, c.out);
        EXPECT_EQ(result.status, 1) << c.recipe;
        EXPECT_NE(result.output.find(c.message), std::string::npos)
            << c.recipe << " said " << result.output;
        // A failed run must leave no output file, not even a partial one.
        EXPECT_FALSE(std::filesystem::exists(dir.File(c.out))) << c.recipe;
    }
}

}  // namespace
