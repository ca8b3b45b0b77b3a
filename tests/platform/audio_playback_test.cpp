// Playback through the audio backend, heard as rendered PCM without a device,
// and through SDL's file-writing audio driver.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/audio/AudioDevice.h"
#include "tests/platform/AudioFixtures.h"
#include "tests/support/EnvGuard.h"
#include "tests/support/LogCapture.h"
#include "tests/support/TempDir.h"
#include "tests/support/WavFile.h"

namespace {

constexpr int kRate = 44100;
constexpr float kHalf = 16384.0f / 32768.0f;  // the level of the DC test sample

// Builds a mono 16-bit WAV at kRate whose every frame is 16384. Played at volume v and a given
// pan, each output frame then reads kHalf times that side's gain, so looping it gives a steady
// level to measure gains and slides against.
std::string DcWav(size_t frames) {
    return MakeWav16(kRate, 1, std::vector<int16_t>(frames, 16384));
}

// Frame i holds i * 10, so the output tells the playing position.
std::string RampWav(size_t frames) {
    // Frame i holds i * 10. For the lengths used here (at most 1000 frames, so at most 9990),
    // every value fits in int16 and no two frames share a value.
    std::vector<int16_t> v(frames);
    for (size_t i = 0; i < frames; ++i) v[i] = static_cast<int16_t>(i * 10);
    return MakeWav16(kRate, 1, v);
}
// Mirrors how a frame of RampWav is expected to come out: the int16 value divided by 32768. For
// example, frame 100 holds 1000 and reads 1000/32768, about 0.0305.
float RampValue(size_t frame) {
    return static_cast<float>(frame * 10) / 32768.0f;
}

// A four-channel ProTracker module: one looped square-wave sample struck on
// row 0 and a pattern break on row 3, so the song lasts 4 rows (0.48 s).
std::string MakeModule() {
    // The first 20 bytes are the title field, zero-padded after "test".
    std::string m(20, '\0');
    std::memcpy(m.data(), "test", 4);
    // This is the 30-byte record for sample 1. Its 32-word length matches the 64 sample bytes
    // appended at the end.
    std::string sample(30, '\0');
    std::memcpy(sample.data(), "square", 6);
    sample[23] = 32;  // length in words, big-endian
    sample[25] = 64;  // volume
    sample[29] = 32;  // loop length in words
    m += sample;
    // Samples 2 to 31 are present but empty, so the layout still has all 31 records.
    for (int i = 1; i < 31; ++i) {
        std::string empty(30, '\0');
        empty[29] = 1;  // the customary "no loop" length of one word
        m += empty;
    }
    m += '\x01';  // song length
    m += '\x7F';
    // The 128-entry order table is all zero, so the one played position uses pattern 0.
    m += std::string(128, '\0');
    m += "M.K.";
    // There is one pattern of 64 rows × 4 channels × 4 bytes per cell, which is 1024 bytes.
    std::string pattern(64 * 4 * 4, '\0');
    const int period = 428;
    pattern[0] = static_cast<char>(period >> 8);  // sample 1, high nibble 0
    pattern[1] = static_cast<char>(period & 0xFF);
    pattern[2] = 0x10;                    // sample 1, low nibble; no effect
    // The offset (3 * 4 + 1) * 4 + 2 = 54 is the third byte of row 3's second cell, the byte
    // holding the effect number.
    pattern[(3 * 4 + 1) * 4 + 2] = 0x0D;  // row 3, channel 2: pattern break
    m += pattern;
    // One period of a square wave: 32 bytes at +100, then 32 at -100. The whole module is 20 + 31
    // × 30 + 2 + 128 + 4 + 1024 + 64 = 2172 bytes, a size another test asserts.
    for (int i = 0; i < 64; ++i) m += static_cast<char>(i < 32 ? 100 : -100);
    return m;
}

// Takes the largest magnitude over interleaved stereo frames [fromFrame, toFrame), both channels
// included. toFrame is clamped to the frames present, and an empty range gives 0.
float Peak(const std::vector<float>& pcm, size_t fromFrame = 0, size_t toFrame = SIZE_MAX) {
    float peak = 0.0f;
    toFrame = std::min(toFrame, pcm.size() / 2);
    for (size_t i = 2 * fromFrame; i < 2 * toFrame; ++i) peak = std::max(peak, std::fabs(pcm[i]));
    return peak;
}

// Looks only at the left channel and counts rising zero crossings in frames [from, to). The result
// is the periods between the first and last crossing over the frames they span. For example, at
// 441 Hz there is one crossing every 100 frames, so 10 crossings span 900 frames and give 9 ×
// 44100 / 900 = 441. With fewer than two crossings the result is 0.
double MeasureFrequency(const std::vector<float>& stereo, size_t from, size_t to) {
    int crossings = 0;
    size_t first = 0, last = 0;
    for (size_t i = from + 1; i < to; ++i) {
        if (stereo[2 * (i - 1)] < 0.0f && stereo[2 * i] >= 0.0f) {
            if (crossings == 0) first = i;
            last = i;
            ++crossings;
        }
    }
    if (crossings < 2) return 0.0;
    return (crossings - 1) * static_cast<double>(kRate) / static_cast<double>(last - first);
}

class AudioPlayback : public ::testing::Test {
protected:
    // Opens the mixer with no output device, so nothing plays on its own. Every frame is pulled by
    // Render, which keeps each test deterministic and sample-exact.
    void SetUp() override { ASSERT_TRUE(device_.OpenWithoutOutput(kRate)); }

    // The next `frames` stereo frames; rendered in uneven pieces so that
    // nothing depends on how the output is cut.
    std::vector<float> Render(size_t frames) {
        // The buffer is interleaved stereo, left then right, so frame i is out[2 * i] and out[2 *
        // i + 1].
        std::vector<float> out(2 * frames);
        size_t done = 0;
        size_t piece = 333;
        while (done < frames) {
            size_t n = std::min(piece, frames - done);
            device_.RenderFloat(out.data() + 2 * done, n);
            done += n;
            // Pieces alternate between 333 and 1500 frames. Slides, sample ends and loop points
            // therefore fall inside a render call as well as on its edges.
            piece = piece == 333 ? 1500 : 333;
        }
        return out;
    }

    // Passes the bytes straight to the loader. A load failure comes back as handle 0, which the
    // tests compare against.
    TAudioHandle Sample(const std::string& bytes, uint16_t maxPlaybacks = 1, bool loop = false) {
        return device_.LoadSample(bytes.data(), bytes.size(), maxPlaybacks, loop);
    }
    TAudioHandle Music(const std::string& bytes, bool loop = true) {
        return device_.LoadMusic(bytes.data(), bytes.size(), loop);
    }
    // Takes a fresh channel for the sample and starts it from the beginning. If the channel is
    // refused, the EXPECT fails but the test goes on with whatever handle came back.
    TAudioHandle Play(TAudioHandle sample) {
        TAudioHandle ch = device_.GetSampleChannel(sample);
        EXPECT_TRUE(device_.PlayChannel(ch, true));
        return ch;
    }

    // Declared before device_, so it is built first and destroyed last, and exists for the
    // device's whole lifetime.
    TLogCapture log_;
    TAudioDevice device_;
};


TEST_F(AudioPlayback, SamplePlaysOnceAtFullVolumeInTheCentre) {
    TAudioHandle sample = Sample(RampWav(100));
    ASSERT_NE(sample, 0u);
    TAudioHandle ch = device_.GetSampleChannel(sample);
    ASSERT_NE(ch, 0u);
    EXPECT_EQ(device_.ChannelActivity(ch), TChannelActivity::Stopped);
    // The channel exists but has never been played, so the mix stays silent.
    EXPECT_EQ(Peak(Render(50)), 0.0f) << "a channel sounds only once played";
    ASSERT_TRUE(device_.PlayChannel(ch, true));
    EXPECT_EQ(device_.ChannelActivity(ch), TChannelActivity::Playing);
    // The sample has 100 frames. Rendering 150 checks the exact values of all of them, then the 50
    // frames after a one-shot sample ends.
    auto out = Render(150);
    for (size_t i = 0; i < 100; ++i) {
        ASSERT_FLOAT_EQ(out[2 * i], RampValue(i)) << i;
        ASSERT_FLOAT_EQ(out[2 * i + 1], RampValue(i)) << i;
    }
    // Frames 100 to 149 must be silent, and the channel reports Stopped on its own once its data
    // ran out.
    EXPECT_EQ(Peak(out, 100), 0.0f);
    EXPECT_EQ(device_.ChannelActivity(ch), TChannelActivity::Stopped);
}

TEST_F(AudioPlayback, VolumeAndPanAttributes) {
    TAudioHandle sample = Sample(DcWav(1000), 1, true);
    struct Case {
        int volume, pan;
        float left, right;
    } cases[] = {
        {kAudioKeepVolume, kAudioKeepPan, 1.0f, 1.0f},  // a fresh channel: 100, centre
        {100, 0, 1.0f, 1.0f},
        {50, 0, 0.5f, 0.5f},
        {100, -100, 1.0f, 0.0f},
        {100, 100, 0.0f, 1.0f},
        {80, 50, 0.4f, 0.8f},
        {40, -25, 0.4f, 0.3f},
        {150, 300, 0.0f, 1.0f},  // clamped
        {-7, -300, 0.0f, 0.0f},  // another negative volume is silence
        {kAudioKeepVolume, 100, 0.0f, 1.0f},
    };
    // Each case takes a new channel. With maxPlaybacks 1, the StopChannel at the end of the
    // iteration is what lets the next GetSampleChannel succeed. The cases show the rule being
    // tested: the louder side keeps the volume and the other is scaled down by the pan. For
    // example, {80, 50} gives right 0.8 and left 0.8 × (1 − 0.5) = 0.4.
    for (const Case& c : cases) {
        TAudioHandle ch = device_.GetSampleChannel(sample);
        ASSERT_NE(ch, 0u);
        ASSERT_TRUE(device_.SetChannelAttributes(ch, c.volume, c.pan));
        ASSERT_TRUE(device_.PlayChannel(ch, true));
        auto out = Render(10);
        // out[18] and out[19] are the left and right of frame 9, the last of the ten frames
        // rendered.
        EXPECT_NEAR(out[18], kHalf * c.left, 1e-6) << c.volume << "," << c.pan;
        EXPECT_NEAR(out[19], kHalf * c.right, 1e-6) << c.volume << "," << c.pan;
        device_.StopChannel(ch);
    }
    // Keep values leave what was set.
    TAudioHandle ch = Play(sample);
    // With volume 30 and pan -50, left keeps 0.3 and right becomes 0.3 × 0.5 = 0.15. The all-keep
    // call after it must change neither.
    device_.SetChannelAttributes(ch, 30, -50);
    device_.SetChannelAttributes(ch, kAudioKeepVolume, kAudioKeepPan);
    auto out = Render(4);
    EXPECT_NEAR(out[6], kHalf * 0.3f, 1e-6);
    EXPECT_NEAR(out[7], kHalf * 0.15f, 1e-6);
}

TEST_F(AudioPlayback, VolumeSlidesAreLinearAndFadeAndStopStops) {
    TAudioHandle ch = Play(Sample(DcWav(1000), 1, true));
    // Slide times are in milliseconds: 100 ms at 44100 Hz is 4410 frames. The volume falls
    // linearly from 1 to 0 over those frames.
    ASSERT_TRUE(device_.SlideChannelAttributes(ch, 0, kAudioKeepPan, 100));  // 4410 frames
    auto out = Render(5000);
    // Checks every 49th frame against the straight line. For example, at k = 2205 the expected
    // level is kHalf × 0.5.
    for (size_t k = 0; k < 4410; k += 49)
        ASSERT_NEAR(out[2 * k], kHalf * (1.0f - k / 4410.0f), 2e-5) << k;
    EXPECT_EQ(Peak(out, 4410), 0.0f);
    EXPECT_EQ(device_.ChannelActivity(ch), TChannelActivity::Playing) << "a slide to 0 plays on";

    device_.SetChannelAttributes(ch, 100, kAudioKeepPan);
    // A fade to stop over 50 ms takes 2205 frames. After the first 1000 frames the channel must
    // still play. In the next 1300, frame k is frame k + 1000 of the fade, so silence and Stopped
    // come from frame 1205 on.
    ASSERT_TRUE(device_.SlideChannelAttributes(ch, kAudioVolumeFadeAndStop, kAudioKeepPan, 50));
    out = Render(1000);
    EXPECT_EQ(device_.ChannelActivity(ch), TChannelActivity::Playing);
    out = Render(1300);
    for (size_t k = 0; k < 1205; k += 41)
        ASSERT_NEAR(out[2 * k], kHalf * (1.0f - (k + 1000) / 2205.0f), 2e-5) << k;
    EXPECT_EQ(device_.ChannelActivity(ch), TChannelActivity::Stopped);
    EXPECT_EQ(Peak(out, 1205), 0.0f);

    // Time 0 applies at once; fading to stop at once stops.
    device_.PlayChannel(ch, false);
    // The channel was resumed without restarting and has just faded to zero. A 0 ms slide to 60
    // must already apply to the very next frame.
    device_.SlideChannelAttributes(ch, 60, kAudioKeepPan, 0);
    EXPECT_NEAR(Render(1)[0], kHalf * 0.6f, 1e-6);
    device_.SlideChannelAttributes(ch, kAudioVolumeFadeAndStop, kAudioKeepPan, 0);
    EXPECT_EQ(device_.ChannelActivity(ch), TChannelActivity::Stopped);
}

// The shape of a music crossfade: the old channel fades out and stops while
// the new one rises from silence, then back the other way.
TEST_F(AudioPlayback, CrossfadeBothWays) {
    // Both samples loop. The first plays panned hard left; the second is panned hard right but is
    // not started yet, so the first 100 frames carry only the left side.
    TAudioHandle left = Play(Sample(DcWav(1000), 1, true));
    TAudioHandle right = device_.GetSampleChannel(Sample(DcWav(700), 1, true));
    device_.SetChannelAttributes(left, 100, -100);
    device_.SetChannelAttributes(right, kAudioKeepVolume, 100);
    Render(100);

    // The target is first set to volume 0, so its slide starts from silence and not from its
    // previous level. The source fades to stop over 2000 ms, which is 88200 frames. Restart
    // chooses between starting the target from the top and resuming it.
    auto crossfade = [&](TAudioHandle from, TAudioHandle to, bool restart) {
        device_.SlideChannelAttributes(from, kAudioVolumeFadeAndStop, kAudioKeepPan, 2000);
        device_.SetChannelAttributes(to, 0, kAudioKeepPan);
        device_.SlideChannelAttributes(to, 100, kAudioKeepPan, 2000);
        device_.PlayChannel(to, restart);
    };
    crossfade(left, right, true);
    auto out = Render(2 * kRate + 500);
    // Checks every 0.1 s of the 2 s crossfade. At fraction t of the fade, left reads kHalf × (1 −
    // t) and right reads kHalf × t.
    for (size_t k = 0; k < 2 * kRate; k += 4410) {
        float t = k / (2.0f * kRate);
        ASSERT_NEAR(out[2 * k], kHalf * (1.0f - t), 2e-5) << k;
        ASSERT_NEAR(out[2 * k + 1], kHalf * t, 2e-5) << k;
    }
    EXPECT_NEAR(out[2 * (2 * kRate + 400) + 1], kHalf, 1e-6);
    // From the 2 s mark only the right channel sounds, so no frame may exceed kHalf, and the left
    // channel must have stopped.
    EXPECT_NEAR(Peak(out, 2 * kRate), kHalf, 1e-6);
    EXPECT_EQ(device_.ChannelActivity(left), TChannelActivity::Stopped);

    crossfade(right, left, false);
    // The stopped left channel resumes at volume 0 and rises. Half a second in, a quarter of the 2
    // s fade has passed, so left is at 0.25 and right at 0.75.
    out = Render(kRate);
    EXPECT_EQ(device_.ChannelActivity(left), TChannelActivity::Playing);
    EXPECT_NEAR(out[2 * (kRate / 2)], kHalf * 0.25f, 2e-5);
    EXPECT_NEAR(out[2 * (kRate / 2) + 1], kHalf * 0.75f, 2e-5);
    Render(kRate);
    EXPECT_EQ(device_.ChannelActivity(right), TChannelActivity::Stopped);
}

TEST_F(AudioPlayback, SlidesRunOnWhileAChannelIsPausedOrStopped) {
    // maxPlaybacks 2 lets one sample feed both channels.
    TAudioHandle sample = Sample(DcWav(1000), 2, true);
    TAudioHandle paused = Play(sample), stopped = Play(sample);
    device_.SlideChannelAttributes(paused, 0, kAudioKeepPan, 100);
    device_.SlideChannelAttributes(stopped, kAudioVolumeFadeAndStop, kAudioKeepPan, 100);
    device_.PauseChannel(paused);
    device_.StopChannel(stopped);
    // 4410 frames is the full 100 ms of both slides, rendered while neither channel is playing.
    Render(4410);
    device_.PlayChannel(paused, false);
    // Resuming the paused channel gives silence, because its volume slide reached 0 during the
    // pause.
    EXPECT_EQ(Peak(Render(100)), 0.0f) << "its fade went on while it was paused";
    device_.PauseChannel(paused);
    // A 10 ms fade to stop, 441 frames, completes while the channel is paused and leaves it
    // Stopped.
    device_.SlideChannelAttributes(paused, kAudioVolumeFadeAndStop, kAudioKeepPan, 10);
    Render(441);
    EXPECT_EQ(device_.ChannelActivity(paused), TChannelActivity::Stopped);
}

TEST_F(AudioPlayback, SlidesOfVolumeAndPanAreIndependent) {
    TAudioHandle ch = Play(Sample(DcWav(1000), 1, true));
    device_.SlideChannelAttributes(ch, 0, kAudioKeepPan, 100);
    // 2205 frames is half of the 100 ms volume slide, so the volume is now 0.5.
    Render(2205);
    // A pan slide with the volume kept leaves the volume slide running.
    device_.SlideChannelAttributes(ch, kAudioKeepVolume, 100, 100);
    // The pan slides to the right over 4410 frames. Right's gain does not fall as pan moves right,
    // so the right channel follows the volume slide alone.
    auto out = Render(4410);
    EXPECT_NEAR(out[1], kHalf * 0.5f, 1e-4);  // right: half volume, pan not yet moved
    // At frame 1102, about half of the volume slide's remaining 2205 frames have passed, so the
    // volume is about 0.25.
    EXPECT_NEAR(out[2 * 1102 + 1], kHalf * 0.25f, 1e-4);
    // From frame 2205 the volume slide has reached 0, so the output is silent whatever the pan is.
    EXPECT_EQ(Peak(out, 2205), 0.0f);

    // Setting the volume ends its slide.
    device_.SetChannelAttributes(ch, 100, 0);
    device_.SlideChannelAttributes(ch, 0, kAudioKeepPan, 1000);
    Render(4410);
    // This set comes partway through a 1000 ms slide. It must end that slide, so volume 80 holds
    // for the whole next second.
    device_.SetChannelAttributes(ch, 80, kAudioKeepPan);
    out = Render(kRate);
    EXPECT_NEAR(out[0], kHalf * 0.8f, 1e-6);
    EXPECT_NEAR(out[2 * (kRate - 1)], kHalf * 0.8f, 1e-6);
}

TEST_F(AudioPlayback, MaxPlaybacksAllowsThatManyAndRefusesMore) {
    // A one-second, non-looping sample that allows up to three channels at once.
    TAudioHandle sample = Sample(DcWav(kRate), 3);
    TAudioHandle a = Play(sample), b = Play(sample), c = Play(sample);
    ASSERT_NE(a, 0u);
    ASSERT_NE(b, 0u);
    ASSERT_NE(c, 0u);
    EXPECT_EQ(device_.GetSampleChannel(sample), 0u) << "a fourth playback is refused";
    // At half volume the three stay within the limiter's limit, so they add up.
    for (TAudioHandle ch : {a, b, c}) device_.SetChannelAttributes(ch, 50, 0);
    auto out = Render(100);
    // Frame 99, left side: three copies at volume 0.5 each give 3 × 0.5 × 0.5 = 0.75.
    EXPECT_NEAR(out[198], 3 * kHalf * 0.5f, 1e-5) << "three copies sound at once";
    EXPECT_EQ(device_.ChannelActivity(a), TChannelActivity::Playing);

    device_.StopChannel(b);
    // Stopping b frees a playback slot. The channel handed out for it gets a new handle, so b can
    // no longer reach it.
    TAudioHandle d = device_.GetSampleChannel(sample);
    ASSERT_NE(d, 0u);
    EXPECT_NE(d, b);
    EXPECT_EQ(device_.ChannelActivity(b), TChannelActivity::Stopped);
    EXPECT_FALSE(device_.PlayChannel(b, true)) << "the recycled channel's old handle is dead";
    device_.SetChannelAttributes(d, 50, 0);
    device_.PlayChannel(d, true);
    // Together with a and c, d again gives three copies at half volume.
    EXPECT_NEAR(Render(1)[0], 3 * kHalf * 0.5f, 1e-5);

    // A paused playback still counts; 0 means one.
    TAudioHandle one = Sample(DcWav(100), 0);
    TAudioHandle p = Play(one);
    device_.PauseChannel(p);
    EXPECT_EQ(device_.GetSampleChannel(one), 0u);
    device_.StopChannel(p);
    EXPECT_NE(device_.GetSampleChannel(one), 0u);
}

// A sine of `amplitude` (of full scale) at 441 Hz: 100 frames a period.
static std::vector<int16_t> Sine(size_t frames, float amplitude) {
    // The period is 100 frames, which is 441 Hz at kRate. Values are rounded to the nearest int16,
    // and the same vector is used to compute the expected sum.
    std::vector<int16_t> v(frames);
    for (size_t i = 0; i < frames; ++i)
        v[i] = static_cast<int16_t>(std::lround(amplitude * 32767.0f * std::sin(2.0 * M_PI * static_cast<double>(i) / 100.0)));
    return v;
}

// A mix within the limit comes out as the plain sum of its sources, sample
// for sample, also right after the limiter has turned a loud moment down
// once its release time is over.
TEST_F(AudioPlayback, LimiterLeavesAMixWithinTheLimitUnchanged) {
    struct Case {
        const char* what;
        std::vector<float> amplitudes;  // one sine per entry, at full volume
    };
    const std::vector<Case> cases = {
        {"one quiet sound", {0.3f}},
        {"one sound just within the limit", {0.89f}},
        {"three sounds adding up to just within it", {0.3f, 0.3f, 0.29f}},
    };
    // Each case starts with the limiter having turned down a loud burst. The check then shows that
    // once the release time is over, no gain reduction is left over.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // First a loud moment, then its release time and a little more of silence.
        std::vector<int16_t> loud(2000, 30000);
        // Two separate loads of the same 2000 frames at 30000 add up to about 1.83 of full scale,
        // loud enough to make the limiter act. Only the first handle is checked.
        TAudioHandle burst = Play(Sample(MakeWav16(kRate, 1, loud), 4));
        Play(Sample(MakeWav16(kRate, 1, loud), 4));
        ASSERT_NE(burst, 0u);
        ASSERT_GT(Peak(Render(2000)), 0.0f);
        // The release time is converted from milliseconds to frames, plus 20 ms of margin. For
        // example, an extra 20 ms alone is 882 frames.
        Render(static_cast<size_t>(kRate * (TAudioMixer::kLimiterReleaseMs + 20) / 1000));

        std::vector<std::vector<int16_t>> sources;
        for (float a : c.amplitudes) {
            // The source vectors are kept so that the expected output can be summed from the same
            // int16 values the WAVs hold.
            sources.push_back(Sine(1000, a));
            Play(Sample(MakeWav16(kRate, 1, sources.back())));
        }
        auto out = Render(1000);
        for (size_t i = 0; i < 1000; ++i) {
            float sum = 0.0f;
            for (const auto& s : sources) sum += static_cast<float>(s[i]) / 32768.0f;
            // The 1e-6 tolerance allows only float rounding, so any gain left on the mix would
            // fail here.
            ASSERT_NEAR(out[2 * i], sum, 1e-6) << i;
            ASSERT_NEAR(out[2 * i + 1], sum, 1e-6) << i;
        }
    }
}

// A mix far above full scale (four sounds, each near full scale) comes out
// turned down as a whole: every sample within the limit, none at full scale,
// and the waveform kept (each sample the same share of the sum, not cut flat
// at the top while the rest passes).
TEST_F(AudioPlayback, LimiterTurnsALoudMixDownWithoutCuttingIt) {
    // Four copies of a 0.5 sine peak at 2.0 of full scale, far above the limit.
    const std::vector<int16_t> sine = Sine(kRate / 2, 0.5f);
    TAudioHandle sample = Sample(MakeWav16(kRate, 1, sine), 4);
    for (int i = 0; i < 4; ++i) ASSERT_NE(Play(sample), 0u);
    auto out = Render(kRate / 2);
    float peak = 0.0f;
    for (size_t i = 0; i < kRate / 2; ++i) {
        const float sum = 4.0f * static_cast<float>(sine[i]) / 32768.0f;
        // All channels are centred, so left and right must be identical in every frame.
        ASSERT_EQ(out[2 * i], out[2 * i + 1]) << i;
        ASSERT_LT(std::fabs(out[2 * i]), 1.0f) << i;
        peak = std::max(peak, std::fabs(out[2 * i]));
        // After the first crest the gain stays near limit / crest (0.45):
        // it climbs back by only a little between two crests.
        if (i > 25 && std::fabs(sum) > 0.2f) {
            const float gain = out[2 * i] / sum;
            ASSERT_GT(gain, 0.44f) << i;
            ASSERT_LT(gain, 0.47f) << i;
        }
    }
    EXPECT_LE(peak, TAudioMixer::kLimit + 1e-6f);
    // The peak must land just under kLimit. This rules out both clipping and a gain that was
    // pushed lower than needed.
    EXPECT_GT(peak, TAudioMixer::kLimit - 0.01f) << "turned down to the limit, not below it";
}

TEST_F(AudioPlayback, FinishedChannelsAreRecycledOldestFirst) {
    // A 10-frame sample with two slots. Both channels end well within the 20 rendered frames.
    TAudioHandle sample = Sample(DcWav(10), 2);
    TAudioHandle a = Play(sample), b = Play(sample);
    Render(20);
    EXPECT_EQ(device_.ChannelActivity(a), TChannelActivity::Stopped);
    // Both slots hold finished channels, so c reuses one. The checks that follow show it was a's:
    // a's handle is now dead, while b's still answers.
    TAudioHandle c = device_.GetSampleChannel(sample);
    ASSERT_NE(c, 0u);
    EXPECT_FALSE(device_.StopChannel(a));
    EXPECT_TRUE(device_.StopChannel(b));
    // This takes b's finished slot, which kills b's handle in turn. c and d then fill both slots
    // and a third request is refused.
    TAudioHandle d = device_.GetSampleChannel(sample);
    ASSERT_NE(d, 0u);
    EXPECT_FALSE(device_.StopChannel(b));
    EXPECT_TRUE(device_.PlayChannel(c, true));
    EXPECT_TRUE(device_.PlayChannel(d, true));
    EXPECT_EQ(device_.GetSampleChannel(sample), 0u);
}

TEST_F(AudioPlayback, LoopingSampleWraps) {
    TAudioHandle ch = Play(Sample(RampWav(100), 1, true));
    auto out = Render(350);
    // With the loop on, frame i reads sample frame i % 100, for example frame 250 reads frame 50,
    // with no gap at the wrap.
    for (size_t i = 0; i < 350; ++i) ASSERT_FLOAT_EQ(out[2 * i], RampValue(i % 100)) << i;
    EXPECT_EQ(device_.ChannelActivity(ch), TChannelActivity::Playing);
}

TEST_F(AudioPlayback, PauseResumeStopAndRestart) {
    TAudioHandle ch = Play(Sample(RampWav(1000)));
    Render(100);
    ASSERT_TRUE(device_.PauseChannel(ch));
    EXPECT_EQ(device_.ChannelActivity(ch), TChannelActivity::Paused);
    EXPECT_EQ(Peak(Render(50)), 0.0f);
    ASSERT_TRUE(device_.PlayChannel(ch, false));
    // Pausing after 100 frames keeps the position at 100. Rendering 10 frames advances it to 110,
    // and that is where the stop below leaves it.
    EXPECT_FLOAT_EQ(Render(10)[0], RampValue(100)) << "resumed where it paused";
    ASSERT_TRUE(device_.StopChannel(ch));
    EXPECT_FALSE(device_.PauseChannel(ch)) << "a stopped channel cannot pause";
    EXPECT_EQ(Peak(Render(50)), 0.0f);
    device_.PlayChannel(ch, false);
    EXPECT_FLOAT_EQ(Render(1)[0], RampValue(110)) << "resumed where it stopped";
    device_.PlayChannel(ch, true);
    EXPECT_FLOAT_EQ(Render(1)[0], RampValue(0)) << "restarted";
    // The 1000-frame sample has run out by now, so it reports Stopped by itself.
    Render(2000);
    EXPECT_EQ(device_.ChannelActivity(ch), TChannelActivity::Stopped);
    device_.PlayChannel(ch, false);
    // Frame index 2 is the left of frame 1, so the ended channel restarted at frame 0.
    EXPECT_FLOAT_EQ(Render(2)[2], RampValue(1)) << "an ended channel plays again from the start";
}

TEST_F(AudioPlayback, PausedOutputFreezesPositionsAndSlides) {
    TAudioHandle ch = Play(Sample(RampWav(1000)));
    // A 10 ms slide to 0 is 441 frames. After 100 frames the expected gain is 1 − 100/441.
    device_.SlideChannelAttributes(ch, 0, kAudioKeepPan, 10);  // 441 frames
    Render(100);
    ASSERT_TRUE(device_.Pause());
    // Pausing the whole device renders silence and advances neither the sample position nor the
    // slide.
    EXPECT_EQ(Peak(Render(5000)), 0.0f);
    ASSERT_TRUE(device_.Start());
    auto out = Render(1);
    EXPECT_NEAR(out[0], RampValue(100) * (1.0f - 100.0f / 441.0f), 1e-6);
}

TEST_F(AudioPlayback, StopSampleAndFreeSample) {
    // Sample a allows two channels and b allows one. Both are one second long, so all three
    // channels are still playing when checked.
    TAudioHandle a = Sample(DcWav(kRate), 2), b = Sample(DcWav(kRate), 1);
    TAudioHandle a1 = Play(a), a2 = Play(a), b1 = Play(b);
    ASSERT_TRUE(device_.StopSample(a));
    EXPECT_EQ(device_.ChannelActivity(a1), TChannelActivity::Stopped);
    EXPECT_EQ(device_.ChannelActivity(a2), TChannelActivity::Stopped);
    EXPECT_EQ(device_.ChannelActivity(b1), TChannelActivity::Playing);
    // Only b1 sounds: a single copy at full volume gives kHalf.
    EXPECT_NEAR(Render(1)[0], kHalf, 1e-6);

    device_.PlayChannel(a1, false);
    // a1 is playing again when its sample is freed. Freeing ends it too, and its handle stops
    // working.
    ASSERT_TRUE(device_.FreeSample(a));
    EXPECT_FALSE(device_.PlayChannel(a1, true));
    EXPECT_EQ(device_.GetSampleChannel(a), 0u);
    EXPECT_FALSE(device_.FreeSample(a));
    // b1 is unaffected and still the only sound.
    EXPECT_NEAR(Render(1)[0], kHalf, 1e-6);
    TAudioHandle again = Sample(DcWav(10));
    EXPECT_NE(again, a) << "a reused slot gets a new handle";
}

TEST_F(AudioPlayback, HandleKindsDoNotMix) {
    TAudioHandle sample = Sample(DcWav(10));
    TAudioHandle ch = device_.GetSampleChannel(sample);
    // Handles of the three kinds exist side by side. Each call below must refuse a handle of the
    // wrong kind.
    TAudioHandle music = Music(MakeModule());
    ASSERT_NE(music, 0u);
    EXPECT_EQ(device_.GetSampleChannel(music), 0u);
    EXPECT_EQ(device_.GetSampleChannel(ch), 0u);
    EXPECT_FALSE(device_.FreeMusic(sample));
    EXPECT_FALSE(device_.FreeMusic(ch));
    EXPECT_FALSE(device_.FreeSample(music));
    EXPECT_FALSE(device_.FreeSample(ch));
    EXPECT_FALSE(device_.PlayChannel(sample, true));
    // These are arbitrary values and 0. None was handed out by this device, so each call refuses
    // them.
    for (TAudioHandle bogus : {0u, 0xFFFFFFFFu, 12345u, 0xC0000000u, 0x8000FFFFu}) {
        EXPECT_FALSE(device_.PlayChannel(bogus, true));
        EXPECT_FALSE(device_.SetChannelAttributes(bogus, 50, 0));
        EXPECT_EQ(device_.GetSampleChannel(bogus), 0u);
    }
}

TEST_F(AudioPlayback, ModuleMusicPlaysLoopsPausesAndEnds) {
    TAudioHandle looped = Music(MakeModule(), true);
    ASSERT_NE(looped, 0u) << testing::PrintToString(log_.Lines());
    EXPECT_EQ(device_.ChannelActivity(looped), TChannelActivity::Stopped);
    // A loaded music, like a sample channel, stays silent until it is played.
    EXPECT_EQ(Peak(Render(1000)), 0.0f);
    ASSERT_TRUE(device_.PlayChannel(looped, true));
    // The song lasts 0.48 s, so three seconds covers six passes through the loop.
    auto out = Render(3 * kRate);
    EXPECT_GT(Peak(out, 0, kRate / 4), 0.05f);
    EXPECT_GT(Peak(out, 3 * kRate - kRate / 4), 0.05f) << "still sounding after six loops";
    EXPECT_EQ(device_.ChannelActivity(looped), TChannelActivity::Playing);

    device_.SetChannelAttributes(looped, 0, kAudioKeepPan);
    // Volume 0 silences the music, but it keeps playing.
    EXPECT_EQ(Peak(Render(2000)), 0.0f);
    device_.SetChannelAttributes(looped, 100, kAudioKeepPan);
    device_.PauseChannel(looped);
    EXPECT_EQ(Peak(Render(2000)), 0.0f);
    device_.PlayChannel(looped, false);
    EXPECT_GT(Peak(Render(2000)), 0.05f);
    ASSERT_TRUE(device_.FreeMusic(looped));
    EXPECT_FALSE(device_.FreeMusic(looped));
    // After the free, nothing is left sounding.
    EXPECT_EQ(Peak(Render(2000)), 0.0f);

    // Without looping, the song ends after 0.48 s, so from one second on the output is silent and
    // the music reports Stopped.
    TAudioHandle once = Music(MakeModule(), false);
    device_.PlayChannel(once, true);
    out = Render(2 * kRate);
    EXPECT_GT(Peak(out, 0, kRate / 4), 0.05f);
    EXPECT_EQ(Peak(out, kRate), 0.0f);
    EXPECT_EQ(device_.ChannelActivity(once), TChannelActivity::Stopped);
    device_.PlayChannel(once, false);
    EXPECT_GT(Peak(Render(kRate / 4)), 0.05f) << "an ended music starts again";
}

// A module cut short loads and plays what is left (the decoder takes the
// rest as silence); one line says what its header declared that is missing.
// MakeModule's layout: a 1084-byte header, one four-channel pattern of 1024
// bytes, then its one sample of 64 bytes.
TEST_F(AudioPlayback, ModuleCutShortPlaysAndSaysWhatItLacks) {
    struct TCut {
        const char* name;
        size_t kept;
        const char* line;  // empty for none
        bool sounds;
    };
    // The cut sizes follow the layout: 2164 lacks the sample's last 8 bytes, 2108 lacks all 64,
    // and 1596 lacks half the pattern and the whole sample. A short sample still sounds; a missing
    // one does not.
    const TCut cuts[] = {
        {"whole", 2172, "", true},
        {"its sample's last bytes", 2164,
         "AUDIO: music is damaged: the file has 2164 of the 2172 bytes its header declares; cut "
         "short: sample 1",
         true},
        {"without its sample", 2108,
         "AUDIO: music is damaged: the file has 2108 of the 2172 bytes its header declares; cut "
         "short: sample 1",
         false},
        {"half its pattern", 1084 + 512,
         "AUDIO: music is damaged: the file has 1596 of the 2172 bytes its header declares; cut "
         "short: pattern 0, sample 1",
         false},
    };
    const std::string module = MakeModule();
    ASSERT_EQ(module.size(), 2172u);
    for (const TCut& cut : cuts) {
        SCOPED_TRACE(cut.name);
        // A fresh capture for each cut, so the expectation compares this cut's lines only.
        TLogCapture log;
        const TAudioHandle music = Music(module.substr(0, cut.kept), false);
        ASSERT_NE(music, 0u) << testing::PrintToString(log.Lines());
        // An empty expected string stands for no log line at all.
        EXPECT_EQ(log.Lines(), *cut.line ? std::vector<std::string>{cut.line}
                                         : std::vector<std::string>{});
        ASSERT_TRUE(device_.PlayChannel(music, true));
        // Playing and then freeing each cut also checks that partial data renders without fault.
        EXPECT_EQ(Peak(Render(kRate / 4)) > 0.05f, cut.sounds);
        EXPECT_TRUE(device_.FreeMusic(music));
    }
}

TEST_F(AudioPlayback, OggPlaysAsSampleAndAsMusicAtItsPitch) {
    const std::string ogg = OggFixture();
    // The expectations treat the fixture as a 440 Hz tone that lasts about half a second.
    TAudioHandle music = Music(ogg, true);
    ASSERT_NE(music, 0u);
    device_.PlayChannel(music, true);
    auto out = Render(3 * kRate / 2);
    // Loud output after 1.25 s shows that the looped music wrapped around more than once.
    EXPECT_GT(Peak(out, kRate + kRate / 4), 0.4f) << "looped past its half second";
    // The last 100 frames of the first half second are left out of the frequency range.
    EXPECT_NEAR(MeasureFrequency(out, 0, kRate / 2 - 100), 440.0, 2.0);

    TAudioHandle sample = Sample(ogg);
    ASSERT_NE(sample, 0u);
    // As a one-shot sample, the same file plays once. The music is stopped so that only the sample
    // is measured.
    TAudioHandle ch = Play(sample);
    device_.StopChannel(music);
    out = Render(kRate);
    EXPECT_NEAR(MeasureFrequency(out, 0, kRate / 2 - 100), 440.0, 2.0);
    // The 10-frame margin past half a second allows for where the decoded length ends.
    EXPECT_EQ(Peak(out, kRate / 2 + 10), 0.0f);
    EXPECT_EQ(device_.ChannelActivity(ch), TChannelActivity::Stopped);
}

TEST_F(AudioPlayback, ResampledWavKeepsItsPitch) {
    std::vector<int16_t> sine(22050);
    // One second of a 441 Hz sine recorded at 22050 Hz. The mixer must resample it to kRate
    // without changing its pitch or its duration.
    for (size_t i = 0; i < sine.size(); ++i)
        sine[i] = static_cast<int16_t>(std::lround(10000 * std::sin(2 * M_PI * 441.0 * i / 22050)));
    ASSERT_NE(Play(Sample(MakeWav16(22050, 1, sine))), 0u);
    auto out = Render(kRate + 100);
    EXPECT_NEAR(MeasureFrequency(out, 0, kRate), 441.0, 0.5);
    EXPECT_EQ(Peak(out, kRate), 0.0f) << "one second at 22050 Hz lasts one second";
}

TEST_F(AudioPlayback, BadFilesLoadAsNothingWithALogLine) {
    const std::string wav = DcWav(100);
    const std::string ogg = OggFixture();
    // The inputs are empty, text, a WAV missing its last 3 bytes, half of a valid Ogg, and 5000
    // zero bytes.
    const std::string bad[] = {
        "",
        "garbage",
        wav.substr(0, wav.size() - 3),
        ogg.substr(0, ogg.size() / 2),
        std::string(5000, '\0'),
    };
    for (const std::string& bytes : bad) {
        // Cleared for each input, so exactly one sample line and one music line must come from
        // that input's two loads.
        log_.Clear();
        EXPECT_EQ(Sample(bytes), 0u);
        EXPECT_EQ(Music(bytes), 0u);
        ASSERT_EQ(log_.Lines().size(), 2u);
        EXPECT_TRUE(log_.Lines()[0].starts_with("AUDIO: sample not loaded: ")) << log_.Lines()[0];
        EXPECT_TRUE(log_.Lines()[1].starts_with("AUDIO: music not loaded: ")) << log_.Lines()[1];
    }
    // A null buffer with a nonzero size must also give handle 0. The log is not checked for these
    // calls.
    EXPECT_EQ(device_.LoadSample(nullptr, 100, 1, false), 0u);
    EXPECT_EQ(device_.LoadMusic(nullptr, 100, false), 0u);
    EXPECT_EQ(Music(wav), 0u) << "a WAV is no music";
}

// Three copies add up to 1.5 of full scale: the 16-bit output gets the
// limiter's level, not full scale.
TEST_F(AudioPlayback, SixteenBitOutputRoundsAndALoudMixIsLimitedBelowFullScale) {
    TAudioHandle sample = Sample(DcWav(100), 3);
    Play(sample);
    std::vector<int16_t> out(8);
    // Four frames fill eight int16 values. The expectation of 16384 matches 0.5 × 32767 = 16383.5
    // rounded, which is the same scaling used for the limited value below.
    device_.RenderInt16(out.data(), 4);
    EXPECT_EQ(out[0], 16384);
    EXPECT_EQ(out[7], 16384);
    Play(sample);
    Play(sample);
    device_.RenderInt16(out.data(), 4);
    // Three copies sum to 1.5. In the very next frames the output already sits at the limit, not
    // at full scale.
    EXPECT_EQ(out[0], std::lround(TAudioMixer::kLimit * 32767.0f));
    EXPECT_EQ(out[7], out[0]);
    EXPECT_LT(out[0], 32767);
}

TEST(AudioBackendClosed, EveryCallAnswersNothing) {
    TLogCapture quiet;
    TAudioDevice device;
    const std::string wav = DcWav(100);
    // Runs every call on a closed device. Each must answer false, 0 or Stopped, and RenderInt16
    // must write silence over the buffer's 7s.
    auto check = [&](TAudioHandle known) {
        EXPECT_FALSE(device.IsOpen());
        EXPECT_FALSE(device.Start());
        EXPECT_FALSE(device.Pause());
        EXPECT_EQ(device.LoadSample(wav.data(), wav.size(), 1, false), 0u);
        EXPECT_EQ(device.LoadMusic(wav.data(), wav.size(), true), 0u);
        EXPECT_EQ(device.GetSampleChannel(known), 0u);
        EXPECT_FALSE(device.StopSample(known));
        EXPECT_FALSE(device.FreeSample(known));
        EXPECT_FALSE(device.FreeMusic(known));
        EXPECT_EQ(device.ChannelActivity(known), TChannelActivity::Stopped);
        EXPECT_FALSE(device.PlayChannel(known, true));
        EXPECT_FALSE(device.StopChannel(known));
        EXPECT_FALSE(device.PauseChannel(known));
        EXPECT_FALSE(device.SetChannelAttributes(known, 50, 0));
        EXPECT_FALSE(device.SlideChannelAttributes(known, 50, 0, 100));
        std::vector<int16_t> out(20, 7);
        device.RenderInt16(out.data(), 10);
        EXPECT_EQ(out, std::vector<int16_t>(20, 0));
    };
    // An arbitrary value checks a device that was never opened.
    check(0x40000000u);
    // Closing forgets everything it had.
    ASSERT_TRUE(device.OpenWithoutOutput(kRate));
    TAudioHandle sample = device.LoadSample(wav.data(), wav.size(), 1, false);
    TAudioHandle ch = device.GetSampleChannel(sample);
    ASSERT_NE(ch, 0u);
    device.PlayChannel(ch, true);
    device.Close();
    // These are real handles from before Close. Each call must still refuse them.
    check(sample);
    check(ch);
    ASSERT_TRUE(device.OpenWithoutOutput(kRate));
    EXPECT_FALSE(device.PlayChannel(ch, true)) << "handles do not survive a close";
    EXPECT_EQ(device.GetSampleChannel(sample), 0u);
}

TEST(AudioDevice, WithoutADeviceOpenFailsAndTheGameRunsSilent) {
    // The guard points SDL at a driver name that does not exist, so Open cannot succeed.
    TEnvGuard driver("SDL_AUDIODRIVER", "no-such-driver");
    TLogCapture log;
    TAudioDevice device;
    EXPECT_FALSE(device.Open(kAudioOutputRate));
    EXPECT_FALSE(device.IsOpen());
    // Exactly one line is logged. A failed Open leaves the device closed, and loads on it return
    // 0.
    ASSERT_EQ(log.Lines().size(), 1u);
    EXPECT_TRUE(log.Has({"AUDIO: no audio"})) << log.Lines()[0];
    const std::string wav = DcWav(100);
    EXPECT_EQ(device.LoadSample(wav.data(), wav.size(), 1, false), 0u);
    EXPECT_FALSE(device.Start());
}

// A device SDL finds but cannot open (the disk driver's file cannot be
// made): Open fails and SDL's audio is stopped behind the caller's back; the
// next Open starts it again and works, and its device plays.
TEST(AudioDevice, AnOpenAfterAFailedOneWorks) {
    TTempDir dir("audio");
    TEnvGuard driver("SDL_AUDIODRIVER", "disk");
    const std::string file = dir.File("out.raw");
    // The disk driver is available, but its output file is placed in a folder that does not exist,
    // so Open fails.
    TEnvGuard output("SDL_DISKAUDIOFILE", dir.File("no-such-folder/out.raw").c_str());
    TLogCapture log;
    TAudioDevice failed;
    EXPECT_FALSE(failed.Open(kAudioOutputRate));
    EXPECT_TRUE(log.Has({"AUDIO: no audio device"}));
    // The env var now points at a writable file before the second device opens.
    TEnvGuard good("SDL_DISKAUDIOFILE", file.c_str());
    TAudioDevice device;  // while the failed one's clean-up may still run
    ASSERT_TRUE(device.Open(kAudioOutputRate));
    const std::string wav = DcWav(kRate / 20);
    TAudioHandle ch = device.GetSampleChannel(device.LoadSample(wav.data(), wav.size(), 1, false));
    ASSERT_TRUE(device.PlayChannel(ch, true));
    // The real device plays at its own pace, so the test polls every 10 ms until the 50 ms sample
    // ends, for at most 10 seconds.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (device.ChannelActivity(ch) == TChannelActivity::Playing &&
           std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(device.ChannelActivity(ch), TChannelActivity::Stopped);
    device.Close();
    // 2205 frames × 2 channels × 4 bytes is the least the second device must have written.
    EXPECT_GE(ReadFileBytes(file).size(), size_t{kRate / 20} * 8) << "the second device was fed";
}

TEST(AudioDevice, DiskDriverWritesWhatIsPlayed) {
    TTempDir dir("audio");
    const std::string file = dir.File("out.raw");
    TEnvGuard driver("SDL_AUDIODRIVER", "disk");
    TEnvGuard output("SDL_DISKAUDIOFILE", file.c_str());
    TAudioDevice device;
    ASSERT_TRUE(device.Open(kAudioOutputRate));
    const std::string wav = DcWav(kRate / 10);
    // A 100 ms sample is 4410 frames. A handle of 0 from either step makes the PlayChannel
    // assertion fail.
    TAudioHandle ch = device.GetSampleChannel(device.LoadSample(wav.data(), wav.size(), 1, false));
    ASSERT_TRUE(device.PlayChannel(ch, true));
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (device.ChannelActivity(ch) == TChannelActivity::Playing &&
           std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(device.ChannelActivity(ch), TChannelActivity::Stopped);
    device.Close();

    // The file holds what the device was fed: 32-bit float stereo.
    std::string bytes = ReadFileBytes(file);
    ASSERT_GE(bytes.size(), size_t{kRate / 10} * 8);
    // The raw bytes are reinterpreted as floats in native layout, whole floats only.
    std::vector<float> pcm(bytes.size() / sizeof(float));
    std::memcpy(pcm.data(), bytes.data(), pcm.size() * sizeof(float));
    size_t loud =
        std::count_if(pcm.begin(), pcm.end(), [](float v) { return std::fabs(v - kHalf) < 1e-4f; });
    // 4410 frames × 2 channels = 8820 values must read kHalf, meaning both sides of every frame at
    // full volume and centre.
    EXPECT_GE(loud, size_t{2 * kRate / 10}) << "every frame of the sample reached the file";
}

}  // namespace
