// Sound through the whole engine: resources from a resource list, played by
// IEngine, paused with the application, the volume settings as options, and
// out through SDL's file-writing driver.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <thread>

#include "core/storage/XMLStorage.h"
#include "engine/audio/SoundResources.h"
#include "tests/engine/EngineTestSupport.h"
#include "tests/support/DamageCapture.h"
#include "tests/support/EnvGuard.h"
#include "tests/support/WavFile.h"

namespace {

using namespace enginetest;

// Sample rate of the test WAVs, so a count of frames is a duration: kRate / 10 frames is 0.1 s.
constexpr int kRate = 44100;
// A 16-bit sample of 16384 divided by 32768 is 0.5 as a float. Every level check below compares
// against this with a 1e-4 tolerance.
constexpr float kHalf = 16384.0f / 32768.0f;

class SoundThroughEngine : public EngineTest {
protected:
    // Writes a one-channel WAV at half scale into the data folder and loads
    // it as the sound resource "Beep".
    void LoadBeep(size_t frames) {
        // Every sample is 16384, so whatever the mixer plays of it at full volume comes out at
        // exactly kHalf.
        data.Write("sounds/beep.wav", MakeWav16(kRate, 1, std::vector<int16_t>(frames, 16384)));
        // The group name "test" is what RemovingTheGroupFreesTheSample later passes to
        // RemoveResources.
        engine->LoadResources(LoadStorageFromXML(R"(<resources><content>
            <resource name="Beep" type="SoundResource" file="sounds\beep.wav"/>
          </content></resources>)"),
                              "test", kLoadResourcesAtOnce);
        ASSERT_TRUE(engine->GetResource("Beep"));
    }

    // Each call makes a new sound that names the resource only. Once "Beep" is removed, PlaySound
    // of a fresh one returns 0.
    Ref<ISound> Beep() {
        Ref<TSound> sound = CreateObject<TSound>();
        sound->SetResourceName("Beep");
        return sound;
    }

    // The static_cast reaches RenderFloat and GetSampleChannel on the concrete device, which the
    // tests call directly.
    TAudioDevice* Device() { return static_cast<TAudioDevice*>(engine->Audio()->GetBackend()); }

    // Pulls ms milliseconds of stereo output from the mixer and returns the mean of the left
    // channel. For ms = 100 that is 4410 frames and 8820 interleaved floats, of which the 4410 at
    // even indices are averaged. A steady full-volume beep gives kHalf, silence 0, and a sound
    // ending midway something in between.
    float ListenLeft(int ms) {
        const size_t frames = static_cast<size_t>(kRate) * ms / 1000;
        pcm.resize(2 * frames);
        Device()->RenderFloat(pcm.data(), frames);
        double sum = 0;
        for (size_t i = 0; i < frames; ++i) sum += pcm[2 * i];
        return static_cast<float>(sum / frames);
    }

    // Holds the last rendered block, interleaved left and right, so a test can inspect both
    // channels after ListenLeft.
    std::vector<float> pcm;
};

TEST_F(SoundThroughEngine, DiskDriverHearsASoundPlayedByTheGame) {
    withSound = false;  // the engine opens the real device itself
    TTempDir out("sound");
    const std::string file = out.File("out.raw");
    TEnvGuard driver("SDL_AUDIODRIVER", "disk");
    TEnvGuard output("SDL_DISKAUDIOFILE", file.c_str());
    // The environment is set before the engine starts, so SDL opens its disk driver writing to
    // file.
    StartEngine();
    ASSERT_TRUE(engine->IsSoundAvailable());
    LoadBeep(kRate / 10);
    // Full volume writes samples unscaled, so they can be matched against kHalf.
    engine->SetOption("SoundVolume", Variant("100"));

    const TChannelHandle ch = Ref<IEngine>(engine)->PlaySound(Beep());
    ASSERT_NE(ch, 0u);
    IAudioBackend* backend = engine->Audio()->GetBackend();
    // Polls every 10 ms until the channel reports Stopped, giving up after 10 s so the test cannot
    // hang. The count below then decides the result.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (backend->ChannelActivity(ch) != TChannelActivity::Stopped &&
           std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    engine->Done();

    const std::string bytes = ReadFileBytes(file);
    // The disk file holds raw samples with no header, read here as floats; a trailing partial
    // float is dropped by the division.
    std::vector<float> written(bytes.size() / sizeof(float));
    std::memcpy(written.data(), bytes.data(), written.size() * sizeof(float));
    const size_t loud = std::count_if(written.begin(), written.end(),
                                      [](float v) { return std::fabs(v - kHalf) < 1e-4f; });
    // The beep is 4410 frames with two values per frame, so at least 2 * 4410 = 8820 values at
    // kHalf are required. Silence before or after it is 0 and does not count.
    EXPECT_GE(loud, size_t{2 * kRate / 10}) << "every frame of the sound reached the file";
}

TEST_F(SoundThroughEngine, OutputPausesWhileTheApplicationIsInactive) {
    StartEngine();
    ASSERT_TRUE(engine->IsSoundAvailable());
    // One second of sound; the active listening below adds up to 0.1 + 0.8 = 0.9 s.
    LoadBeep(kRate);
    engine->SetOption("SoundVolume", Variant("100"));
    ASSERT_NE(Ref<IEngine>(engine)->PlaySound(Beep()), 0u);
    EXPECT_NEAR(ListenLeft(100), kHalf, 1e-4f);

    engine->SetActive(false);
    // All 300 ms rendered while inactive must be zeros, on both channels.
    ListenLeft(300);
    EXPECT_TRUE(std::all_of(pcm.begin(), pcm.end(), [](float v) { return v == 0; }));
    engine->SetActive(true);
    // If the paused 300 ms had advanced the sound, 0.1 + 0.3 + 0.8 = 1.2 s would run past its end.
    // The last 0.2 s would be silent, pulling the mean to 0.6 / 0.8 * 0.5 = 0.375 instead of
    // kHalf.
    EXPECT_NEAR(ListenLeft(800), kHalf, 1e-4f) << "the sound resumes where it was";
}

TEST_F(SoundThroughEngine, VolumeSettingsAsOptions) {
    StartEngine();
    ASSERT_TRUE(engine->IsSoundAvailable());
    // The defaults were applied when sound started.
    EXPECT_EQ(engine->Audio()->GetSoundVolume(), 70);
    EXPECT_EQ(engine->Audio()->GetMusicVolume(), 30);
    // Sound volume stops at 100 while music volume keeps 150, as the two checks below show.
    engine->SetOption("SoundVolume", Variant("150"));
    engine->SetOption("MusicVolume", Variant("150"));
    EXPECT_EQ(engine->Audio()->GetSoundVolume(), 100);
    EXPECT_EQ(engine->Audio()->GetMusicVolume(), 150);

    LoadBeep(kRate);
    engine->SetOption("SoundVolume", Variant("50"));
    ASSERT_NE(Ref<IEngine>(engine)->PlaySound(Beep()), 0u);
    // Volume 50 scales linearly: 0.5 * 0.5 = 0.25, over a 10 ms (441-frame) window.
    EXPECT_NEAR(ListenLeft(10), kHalf / 2, 1e-4f);
}

TEST_F(SoundThroughEngine, RemovingTheGroupFreesTheSample) {
    StartEngine();
    LoadBeep(kRate);
    // The mixer's sample handle, captured before removal so it can still be looked up afterwards.
    const TSampleHandle sample = Query<ISoundResource>(engine->GetResource("Beep"))->GetHandle();
    ASSERT_NE(sample, 0u);
    engine->RemoveResources("test");
    EXPECT_FALSE(engine->GetResource("Beep"));
    // A zero channel for the handle means the mixer no longer holds the sample.
    EXPECT_EQ(Device()->GetSampleChannel(sample), 0u) << "the sample is gone from the mixer";
    EXPECT_EQ(Ref<IEngine>(engine)->PlaySound(Beep()), 0u);
}

// A sound or a music that cannot be read or decoded is reported as damaged
// data by the file the data names, with the decoder's reason; a whole one,
// and a sound the engine refuses for want of room, are not.
TEST_F(SoundThroughEngine, DamagedSoundsAndMusicAreReportedWithTheirFile) {
    StartEngine();
    ASSERT_TRUE(engine->IsSoundAvailable());
    const std::string wav = MakeWav16(kRate, 1, std::vector<int16_t>(kRate / 10, 16384));
    const std::string ogg = ReadFileBytes(QM_TESTS_DIR "/platform/data/audio/sine440_22050_mono.ogg");
    // More than 1000 bytes, so cutting the file in half leaves a nonempty but incomplete stream.
    ASSERT_GT(ogg.size(), 1000u);
    std::string garbage(4096, '\0');
    // A fixed pattern computed from each index, so the bytes are the same on every run and not all
    // zero.
    for (size_t i = 0; i < garbage.size(); ++i) garbage[i] = char((i * 2654435761u) >> 13);
    const struct {
        const char* file;
        const std::string* bytes;  // null: no file
        size_t length;
        bool music;
        const char* why;  // empty: not reported
    } cases[] = {
        {"sounds/whole.wav", &wav, wav.size(), false, ""},
        {"sounds/cut.wav", &wav, wav.size() / 2, false, "truncated sound data"},
        {"sounds/garbage.wav", &garbage, garbage.size(), false, "unknown sound format"},
        {"sounds/empty.wav", &wav, 0, false, "it is empty"},
        {"sounds/gone.wav", nullptr, 0, false, "it is missing or cannot be opened"},
        {"music/whole.ogg", &ogg, ogg.size(), true, ""},
        {"music/cut.ogg", &ogg, ogg.size() / 2, true, "truncated Ogg stream"},
        {"music/garbage.mod", &garbage, garbage.size(), true, "*"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        // A null bytes pointer writes nothing, so that case loads a missing file; a length of 0
        // writes an empty one.
        if (c.bytes) data.Write(c.file, c.bytes->substr(0, c.length));
        // Constructed anew for each case, before that case's load.
        TDamageCapture damage;
        const uint32_t handle = c.music ? engine->LoadMusic(c.file) : engine->LoadSample(c.file, 1, false);
        // An empty reason marks a file that must load, with a nonzero handle and no reports.
        if (std::string(c.why).empty()) {
            EXPECT_NE(handle, 0u);
            EXPECT_TRUE(damage.Reports().empty());
            continue;
        }
        EXPECT_EQ(handle, 0u);
        // Exactly one report, naming the loaded file. It is asserted first so that Reports()[0]
        // below exists.
        ASSERT_EQ(damage.Files(), std::vector<std::string>{c.file});
        // "*" accepts any reason; it is used for music/garbage.mod.
        if (std::string(c.why) != "*") {
            EXPECT_EQ(damage.Reports()[0].why, c.why);
        }
        // Even under "*", the reason must not be empty.
        EXPECT_FALSE(damage.Reports()[0].why.empty());
    }
}

}  // namespace
