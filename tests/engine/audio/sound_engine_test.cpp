// The engine's audio part: music stack and crossfade, sounds and their
// volume, muting, playback limits, random-choice groups, pausing, and
// running silent. Heard as rendered PCM through the audio device without
// output, checked as the call log of a recording backend, and once through
// SDL's file-writing driver.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "core/base/Log.h"
#include "core/base/Random.h"
#include "core/base/Streams.h"
#include "core/object/GeneralClasses.h"
#include "core/storage/XMLStorage.h"
#include "engine/audio/EngineSounds.h"
#include "engine/audio/SoundResources.h"
#include "engine/resources/EngineResources.h"
#include "platform/audio/AudioDevice.h"
#include "tests/engine/audio/SoundClasses.h"
#include "tests/support/EnvGuard.h"
#include "tests/support/TempDir.h"
#include "tests/support/WavFile.h"

namespace {

// Sample rate of every WAV built here and of the device opened without output; Listen also uses it
// to turn milliseconds into frames, so kRate / 10 frames is 100 ms.
constexpr int kRate = 44100;
// The float level a 16-bit sample of 16384 becomes once divided by 32768, that is 0.5; a constant
// stream of that level at full volume gives a mean output of kHalf on its side.
constexpr float kHalf = 16384.0f / 32768.0f;

// Stereo, every frame (left, right).
std::string StereoDcWav(int16_t left, int16_t right, size_t frames) {
    // Interleaved, so frame i takes slots 2i and 2i+1; one second of (16384, 0) is 88200 values.
    // With a constant level the mixer's mean output per side is that level times the current gain,
    // which is what the tests read back.
    std::vector<int16_t> v(2 * frames);
    for (size_t i = 0; i < frames; ++i) {
        v[2 * i] = left;
        v[2 * i + 1] = right;
    }
    return MakeWav16(kRate, 2, v);
}

// One channel at a constant level; the tests read it on the left, so 8192 gives 0.25 and 6554
// about 0.2.
std::string MonoDcWav(int16_t level, size_t frames) {
    return MakeWav16(kRate, 1, std::vector<int16_t>(frames, level));
}

// Whole file as raw bytes; a file that cannot be opened gives an empty string, which the Ogg tests
// check before using it.
std::string FileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// ---------------------------------------------------------------------------
// A backend that records every call and plays nothing.

class TRecordingBackend final : public IAudioBackend {
public:
    // What Open answers, and so whether the backend counts itself open; with false, every later
    // load returns 0 and no handle counter moves.
    bool openAnswer = true;
    // When set, GetSampleChannel answers 0, as if every playback of the sample were in use.
    bool refuseChannels = false;  // every playback taken
    // One entry per call as "Name(args)", with bools as 0 or 1; the tests compare these strings
    // verbatim and in order.
    std::vector<std::string> calls;
    // Each channel's state as this backend sees it; tests write into it directly to make a sound
    // end, since nothing here ever plays out.
    std::map<TAudioHandle, TChannelActivity> activity;
    // Filled by GetSampleChannel and scanned by StopSample, so stopping a sample reaches every
    // channel made from it.
    std::map<TAudioHandle, TAudioHandle> sampleOf;  // channel -> sample
    // Limit recorded per sample handle; it is also the set of known samples, so asking a channel
    // for an unknown handle gives 0. The limit itself is never enforced here.
    std::map<TAudioHandle, uint16_t> maxPlaybacks;

    // Empties only the call log: handles, channel states and counters go on, so numbering keeps
    // rising within a test.
    void Clear() { calls.clear(); }
    // Counts entries that start with prefix; rfind(prefix, 0) == 0 is a starts-with test, so
    // "Slide(100,0," matches "Slide(100,0,-101,100)".
    size_t CountCalls(const std::string& prefix) const {
        return std::count_if(calls.begin(), calls.end(),
                             [&](const std::string& c) { return c.rfind(prefix, 0) == 0; });
    }

    // Records the requested rate and opens only when openAnswer is true; the engine is seen to ask
    // for 44100.
    bool Open(int frequency) override {
        calls.push_back("Open(" + std::to_string(frequency) + ")");
        open_ = openAnswer;
        return open_;
    }
    void Close() override {
        calls.push_back("Close");
        open_ = false;
    }
    bool IsOpen() const override { return open_; }
    // Start and Pause only record themselves ("Start", "PauseAll") and report whether the backend
    // is open.
    bool Start() override {
        calls.push_back("Start");
        return open_;
    }
    bool Pause() override {
        calls.push_back("PauseAll");
        return open_;
    }
    // Music handles count from 100 in load order, so the first module loaded gets 100; when closed
    // the answer is 0 and the counter stays.
    TAudioHandle LoadMusic(const void*, size_t size, bool loop) override {
        calls.push_back("LoadMusic(" + std::to_string(size) + "," + std::to_string(loop) + ")");
        return open_ ? nextMusic_++ : 0;
    }
    bool FreeMusic(TAudioHandle music) override {
        calls.push_back("FreeMusic(" + std::to_string(music) + ")");
        return open_;
    }
    std::string LastLoadFault() const override { return {}; }
    // Samples count from 200 in load order; the group tests subtract 200 to get a member's index.
    TAudioHandle LoadSample(const void*, size_t size, uint16_t max, bool loop) override {
        calls.push_back("LoadSample(" + std::to_string(size) + "," + std::to_string(max) + "," +
                        std::to_string(loop) + ")");
        if (!open_) return 0;
        TAudioHandle h = nextSample_++;
        maxPlaybacks[h] = max;
        return h;
    }
    bool FreeSample(TAudioHandle sample) override {
        calls.push_back("FreeSample(" + std::to_string(sample) + ")");
        return open_;
    }
    // Channels count from 1000 and each call makes a new one, even for the same sample; a new
    // channel starts Stopped until it is played.
    TAudioHandle GetSampleChannel(TAudioHandle sample) override {
        calls.push_back("GetSampleChannel(" + std::to_string(sample) + ")");
        if (!open_ || refuseChannels || !maxPlaybacks.count(sample)) return 0;
        TAudioHandle ch = nextChannel_++;
        sampleOf[ch] = sample;
        activity[ch] = TChannelActivity::Stopped;
        return ch;
    }
    // Marks every channel made from the sample Stopped; the engine's stop by resource shows as one
    // StopSample call.
    bool StopSample(TAudioHandle sample) override {
        calls.push_back("StopSample(" + std::to_string(sample) + ")");
        for (auto& [ch, s] : sampleOf)
            if (s == sample) activity[ch] = TChannelActivity::Stopped;
        return open_;
    }
    // Channels never handed out, 0 included, read as Stopped, so a refused playback counts as
    // ended.
    TChannelActivity ChannelActivity(TAudioHandle channel) override {
        auto it = activity.find(channel);
        return it == activity.end() ? TChannelActivity::Stopped : it->second;
    }
    // Records restart as 0 or 1 and marks the channel Playing; the crossfade log uses this to tell
    // a fresh start (1) from a resumed music (0).
    bool PlayChannel(TAudioHandle channel, bool restart) override {
        calls.push_back("Play(" + std::to_string(channel) + "," + std::to_string(restart) + ")");
        activity[channel] = TChannelActivity::Playing;
        return open_;
    }
    bool StopChannel(TAudioHandle channel) override {
        calls.push_back("Stop(" + std::to_string(channel) + ")");
        activity[channel] = TChannelActivity::Stopped;
        return open_;
    }
    bool PauseChannel(TAudioHandle channel) override {
        calls.push_back("Pause(" + std::to_string(channel) + ")");
        activity[channel] = TChannelActivity::Paused;
        return open_;
    }
    // Volume and pan are recorded exactly as the engine sends them, so -101 for pan and the
    // engine's own values, such as 0 before a fade-in, show up unaltered.
    bool SetChannelAttributes(TAudioHandle channel, int volume, int pan) override {
        calls.push_back("Set(" + std::to_string(channel) + "," + std::to_string(volume) + "," +
                        std::to_string(pan) + ")");
        return open_;
    }
    // The fade call; CallsOfTheCrossfade shows the engine sliding a music to -2 when it fades it
    // out.
    bool SlideChannelAttributes(TAudioHandle channel, int volume, int pan,
                                uint32_t timeMs) override {
        calls.push_back("Slide(" + std::to_string(channel) + "," + std::to_string(volume) + "," +
                        std::to_string(pan) + "," + std::to_string(timeMs) + ")");
        return open_;
    }

private:
    // Closed until Open succeeds, so loads before InitSound answer 0.
    bool open_ = false;
    // Three separate ranges make each handle's kind readable in the call log: music 100 and up,
    // samples 200 and up, channels 1000 and up.
    TAudioHandle nextMusic_ = 100;
    TAudioHandle nextSample_ = 200;
    TAudioHandle nextChannel_ = 1000;
};

// ---------------------------------------------------------------------------
// The engine side the audio part needs: files, resources, settings, a log,
// and an owner that loads resources through the audio part.

class TAudioOwner final : public TAbstractObject, public virtual IResourceOwner {
public:
    // Holds a plain pointer to the audio part; after Drop every load answers 0 and every free does
    // nothing, so resources released late never reach a destroyed audio part.
    explicit TAudioOwner(TEngineAudio* audio) : audio_(audio) {}
    void Drop() { audio_ = nullptr; }

    // Streams and nested resources are not served through the owner; the tests' files reach the
    // audio part through the host's openStream instead.
    std::unique_ptr<TStream> OpenStream(const std::string&) override { return nullptr; }
    TPixelFormat GetPixelFormat() override { return {}; }
    uint32_t ColorToPixel(uint32_t color) override { return color; }
    TMusicHandle LoadMusic(const std::string& fileName) override {
        return audio_ ? audio_->LoadMusic(fileName) : 0;
    }
    void FreeMusic(TMusicHandle music) override {
        if (audio_) audio_->FreeMusic(music);
    }
    TSampleHandle LoadSample(const std::string& fileName, uint16_t maxPlaybacks,
                             bool loop) override {
        return audio_ ? audio_->LoadSample(fileName, maxPlaybacks, loop) : 0;
    }
    // sample is cleared before forwarding, so a caller still sees 0 when the audio part has been
    // dropped.
    TChannelHandle LoadLoopedSampleChannel(const std::string& fileName,
                                           TSampleHandle& sample) override {
        sample = 0;
        return audio_ ? audio_->LoadLoopedSampleChannel(fileName, sample) : 0;
    }
    void FreeSample(TSampleHandle sample) override {
        if (audio_) audio_->FreeSample(sample);
    }
    Ref<IResource> GetResource(const std::string&) override { return nullptr; }

private:
    TEngineAudio* audio_;
};

// A TEngineAudio wired to in-memory files, a settings map and a resource collection, with the core
// log captured for as long as the rig lives.
struct TAudioRig {
    Ref<IAudioBackend> backend;
    // Looked up by exact name; a missing name makes openStream return nullptr, which the audio
    // part reports as "sound not found".
    std::map<std::string, std::string> files;
    // Read through getSetting; an absent name answers Variant::Null.
    std::map<std::string, Variant> settings;
    std::vector<std::string> log;  // the core log's lines while the rig lives
    Ref<TResourceCollection> resources;
    std::unique_ptr<TEngineAudio> audio;
    Ref<TAudioOwner> owner;

    // Both volumes start at "100", so a test that wants other volumes sets them before InitSound
    // reads them, as VolumeSettings does.
    explicit TAudioRig(Ref<IAudioBackend> b) : backend(std::move(b)) {
        EnsureSoundClasses();
        resources = CreateObject<TResourceCollection>();
        settings["MusicVolume"] = Variant("100");
        settings["SoundVolume"] = Variant("100");
        TEngineAudioHost host;
        // Each open builds a new stream from the stored bytes, so several resources can load the
        // same file.
        host.openStream = [this](const std::string& name) -> std::unique_ptr<TStream> {
            auto it = files.find(name);
            if (it == files.end()) return nullptr;
            return std::make_unique<TMemoryStream>(it->second);
        };
        host.resources = [this]() -> IResourceCollection* { return resources.get(); };
        host.getSetting = [this](const std::string& name) {
            auto it = settings.find(name);
            return it == settings.end() ? Variant::Null() : it->second;
        };
        // The audio part is built before the owner, which keeps a pointer to it; the log sink goes
        // in last and the previous one is kept for the destructor.
        audio = std::make_unique<TEngineAudio>(backend, std::move(host));
        owner = MakeRef<TAudioOwner>(audio.get());
        previousSink = SetLogSink([this](std::string_view module, std::string_view message) {
            log.push_back(FormatLogLine(module, message));
        });
    }
    // The resources are removed from the collection while the owner still reaches the audio part,
    // so they can free their handles; only then is the owner cut off and the old log sink
    // restored.
    ~TAudioRig() {
        resources->RemoveGroup("");
        owner->Drop();
        SetLogSink(std::move(previousSink));
    }
    // A whole-line match, e.g. "SOUND: sound not found: missing.wav", not a fragment.
    bool Logged(const std::string& line) const {
        return std::find(log.begin(), log.end(), line) != log.end();
    }
    TLogSink previousSink;

    // One resource from a "resource" element, attached and added as the
    // engine's list loader does.
    Ref<IResource> AddResource(const std::string& xml) {
        // Parse the element, create by its type attribute, load its fields, attach the owner, then
        // add; by the time this returns the backend already shows the resource's LoadSample or
        // LoadMusic calls.
        Ref<IHierStorage> node = LoadStorageFromXML(xml);
        EXPECT_TRUE(node) << xml;
        const std::string type = ReadString(node, "type", "");
        Ref<IResourceSlave> slave = CreateResourceByType(type, ReadString(node, "name", ""));
        EXPECT_TRUE(slave) << type;
        // Bad XML or an unknown type fails the test and returns null, so no resource of that name
        // is found later.
        if (!slave) return nullptr;
        Query<IPersistObject>(slave)->Load(node);
        slave->SetOwner(Ref<IResourceOwner>(owner.get()));
        resources->Add(slave);
        return slave;
    }
    // extra is pasted in as raw attributes, e.g. maxplaybacks="4" or master_volume="80".
    Ref<IResource> AddSound(const std::string& name, const std::string& file,
                            const std::string& extra = "") {
        return AddResource("<resource type=\"SoundResource\" name=\"" + name + "\" file=\"" + file +
                           "\" " + extra + "/>");
    }
    // With format="ogg" the music plays through a looping sample channel (handles from 1000);
    // without it the music is loaded as a module and its handle (from 100) is its channel.
    Ref<IResource> AddOggMusic(const std::string& name, const std::string& file) {
        return AddResource("<resource type=\"MusicResource\" format=\"ogg\" name=\"" + name +
                           "\" file=\"" + file + "\"/>");
    }
};

// Defaults are -1 for volume, which VolumeFormula shows means "no own volume", and -101 for pan,
// which reaches Set unchanged.
Ref<ISound> NewSound(const std::string& resourceName, int32_t volume = -1, int32_t pan = -101,
                     bool muteMusic = false) {
    Ref<TSound> sound = CreateObject<TSound>();
    sound->SetResourceName(resourceName);
    sound->SetVolume(volume);
    sound->SetPan(pan);
    sound->SetMuteMusic(muteMusic);
    return sound;
}

// A new object each call; stopping finds the music by resource name, so a fresh object with the
// same name stops what an earlier one played.
Ref<IMusic> NewMusic(const std::string& resourceName) {
    Ref<TMusic> music = CreateObject<TMusic>();
    music->SetResourceName(resourceName);
    return music;
}

// A rig over the real mixer, pulled by hand.
struct TPcmRig : TAudioRig {
    TAudioDevice* device;
    // The real mixer, opened without output at kRate; nothing advances until Listen pulls samples,
    // so test time passes only through Listen.
    TPcmRig() : TAudioRig(MakeRef<TAudioDevice>()) {
        device = static_cast<TAudioDevice*>(backend.get());
        EXPECT_TRUE(device->OpenWithoutOutput(kRate));
        EXPECT_TRUE(audio->InitSound());
    }
    // Mean left and right level over the next `ms` milliseconds.
    std::pair<float, float> Listen(int ms) {
        // Integer frames for ms milliseconds; 10 ms gives 44100 * 10 / 1000 = 441 frames, 882
        // floats.
        const size_t frames = static_cast<size_t>(kRate) * ms / 1000;
        buffer.resize(2 * frames);
        device->RenderFloat(buffer.data(), frames);
        // Summed in double, as a 2500 ms pull is 110250 frames per side.
        double l = 0, r = 0;
        for (size_t i = 0; i < frames; ++i) {
            l += buffer[2 * i];
            r += buffer[2 * i + 1];
        }
        // Mean per side; with constant input this is level times the gain over the span, e.g. 0.5
        // at full music volume.
        return {static_cast<float>(l / frames), static_cast<float>(r / frames)};
    }
    std::vector<float> buffer;
};

// ---------------------------------------------------------------------------
// Music: crossfade, the stack

TEST(EngineAudioMusic, CrossfadeOverTwoSecondsBothWays) {
    // A on the left only and B on the right only, so each side of the output measures one music's
    // gain alone.
    TPcmRig rig;
    rig.files["a.wav"] = StereoDcWav(16384, 0, kRate);  // A on the left only
    rig.files["b.wav"] = StereoDcWav(0, 16384, kRate);  // B on the right only
    rig.AddOggMusic("MusicA", "a.wav");
    rig.AddOggMusic("MusicB", "b.wav");
    Ref<IMusic> a = NewMusic("MusicA"), b = NewMusic("MusicB");

    const TChannelHandle chA = rig.audio->PlayMusic(a);
    ASSERT_NE(chA, 0u);
    // The first 2000 ms cover A's fade-in, so the next 10 ms sit at the full music volume.
    rig.Listen(2000);
    auto [l0, r0] = rig.Listen(10);
    EXPECT_NEAR(l0, kHalf, 1e-4f) << "A has faded in to the music volume";
    EXPECT_NEAR(r0, 0.0f, 1e-6f);

    // A second music: A fades out while B fades in, both linearly over 2000 ms.
    const TChannelHandle chB = rig.audio->PlayMusic(b);
    ASSERT_NE(chB, 0u);
    for (int block = 0; block < 200; ++block) {
        auto [l, r] = rig.Listen(10);
        // t is the centre of each 10 ms block as a fraction of 2000 ms: block 0 gives 0.0025,
        // block 199 gives 0.9975. For a linear ramp the block mean equals the gain at its centre,
        // so 2e-3 covers only rounding.
        const float t = (block + 0.5f) / 200.0f;
        ASSERT_NEAR(l, kHalf * (1.0f - t), 2e-3f) << "A at block " << block;
        ASSERT_NEAR(r, kHalf * t, 2e-3f) << "B at block " << block;
    }
    auto [l1, r1] = rig.Listen(10);
    // Once faded out, A's channel is stopped, so its side is exactly zero rather than near it.
    EXPECT_EQ(l1, 0.0f);
    EXPECT_NEAR(r1, kHalf, 1e-4f);
    EXPECT_EQ(rig.backend->ChannelActivity(chA), TChannelActivity::Stopped);

    // Stopping B: B fades out and stops, A fades back in.
    rig.audio->StopMusic(b);
    // The same ramp reversed: B leaves the stack and A comes back from silence to full.
    for (int block = 0; block < 200; ++block) {
        auto [l, r] = rig.Listen(10);
        const float t = (block + 0.5f) / 200.0f;
        ASSERT_NEAR(l, kHalf * t, 2e-3f) << "A at block " << block;
        ASSERT_NEAR(r, kHalf * (1.0f - t), 2e-3f) << "B at block " << block;
    }
    EXPECT_EQ(rig.backend->ChannelActivity(chB), TChannelActivity::Stopped);
    EXPECT_EQ(rig.backend->ChannelActivity(chA), TChannelActivity::Playing);
    EXPECT_EQ(rig.audio->GetMusicStackSize(), 1u);
}

TEST(EngineAudioMusic, StoppingTheTopBringsBackThePreviousWhereItWas) {
    TPcmRig rig;
    // A: the left is a constant (how loud), the right a ramp (where it is).
    const size_t frames = 10 * kRate;
    std::vector<int16_t> v(2 * frames);
    for (size_t i = 0; i < frames; ++i) {
        v[2 * i] = 16384;
        v[2 * i + 1] = static_cast<int16_t>(16384.0 * i / frames);
    }
    rig.files["a.wav"] = MakeWav16(kRate, 2, v);
    rig.files["b.wav"] = StereoDcWav(0, 0, kRate);
    rig.AddOggMusic("MusicA", "a.wav");
    rig.AddOggMusic("MusicB", "b.wav");
    Ref<IMusic> a = NewMusic("MusicA"), b = NewMusic("MusicB");
    // E.g. a block with left 0.3 and right 0.1651 reads as 5505 ms; the ratio cancels the fade.
    auto positionMs = [&](std::pair<float, float> lr) { return lr.second / lr.first * 10000.0f; };

    rig.audio->PlayMusic(a);
    rig.Listen(2500);
    // B arrives at 2500 ms and A fades out until 4500 ms, where it stops with 4.5 s of its file
    // played.
    rig.audio->PlayMusic(b);  // A fades out over 2 s and stops at 4.5 s
    rig.Listen(3000);
    rig.audio->StopMusic(b);
    rig.Listen(1000);
    // 3000 ms after B's start is 5500 ms; A resumes at its 4.5 s, plays 1000 ms, and the next
    // block's centre is 5 ms later: 4500 + 1000 + 5 = 5505.
    EXPECT_NEAR(positionMs(rig.Listen(10)), 5505.0f, 20.0f)
        << "A went on from 4.5 s, neither from its start nor as if it had played on";

    // A music that is not on top is not stopped.
    rig.audio->PlayMusic(b);
    rig.audio->StopMusic(a);
    EXPECT_EQ(rig.audio->GetMusicStackSize(), 2u);
    // The top is B's channel, taken from B's resource handle.
    EXPECT_EQ(rig.audio->GetTopMusicChannel(),
              Query<IMusicResource>(rig.resources->Find(Variant("MusicB")))->GetHandle());
}

TEST(EngineAudioMusic, CallsOfTheCrossfade) {
    // MusicVolume 40, so every fade-in slides to 40.
    TAudioRig rig(MakeRef<TRecordingBackend>());
    auto* rec = static_cast<TRecordingBackend*>(rig.backend.get());
    rig.settings["MusicVolume"] = Variant("40");
    ASSERT_TRUE(rig.audio->InitSound());
    rig.files["a.ogg"] = "a";
    // No format attribute: loaded as a module, so its handle 100 is its channel.
    rig.files["b.mo3"] = "bb";
    rig.AddOggMusic("A", "a.ogg");
    rig.AddResource(R"(<resource type="MusicResource" name="B" file="b.mo3"/>)");
    rec->Clear();

    // The Ogg music plays its looping sample's channel itself.
    const TChannelHandle a = rig.audio->PlayMusic(NewMusic("A"));
    // The Ogg music's handle is the channel its looping sample got, the first channel 1000.
    EXPECT_EQ(a, 1000u);
    const TChannelHandle b = rig.audio->PlayMusic(NewMusic("B"));
    EXPECT_EQ(b, 100u) << "a module's handle is its channel";
    rig.audio->StopMusic(NewMusic("B"));
    // A: set silent, slide to 40 over 2000 ms, start. B arrives: A slides out, B is set silent,
    // slid to 40 and started. B stops: B slides out and A is set silent, slid to 40 and resumed
    // with restart 0.
    EXPECT_EQ(rec->calls, (std::vector<std::string>{
                              "Set(1000,0,-101)", "Slide(1000,40,-101,2000)", "Play(1000,1)",
                              "Slide(1000,-2,-101,2000)", "Set(100,0,-101)",
                              "Slide(100,40,-101,2000)", "Play(100,1)", "Slide(100,-2,-101,2000)",
                              "Set(1000,0,-101)", "Slide(1000,40,-101,2000)", "Play(1000,0)"}));

    // With the music volume at 0 the previous music resumes silent.
    rig.audio->SetMusicVolume(Variant("0"));
    // With volume 0, stopping B slides it out and A resumes silent: set to 0 and played, with no
    // fade-in slide.
    rig.audio->PlayMusic(NewMusic("B"));
    rec->Clear();
    rig.audio->StopMusic(NewMusic("B"));
    EXPECT_EQ(rec->calls, (std::vector<std::string>{"Slide(100,-2,-101,2000)", "Set(1000,0,-101)",
                                                    "Play(1000,0)"}));
}

TEST(EngineAudioMusic, TheStackStaysBoundedOverALongSession) {
    TAudioRig rig(MakeRef<TRecordingBackend>());
    ASSERT_TRUE(rig.audio->InitSound());
    for (int i = 0; i < 40; ++i) {
        // Named once: g++ 12 -O2 warns falsely (-Wrestrict) on "m" + std::to_string(i).
        const std::string n = std::to_string(i);
        rig.files["m" + n] = "x";
        rig.AddResource("<resource type=\"MusicResource\" name=\"M" + n + "\" file=\"m" + n +
                        "\"/>");
    }
    // Menu and level music in turn, many times over, never stopped: the
    // stack stays at its bound, the latest plays on top of it.
    for (int round = 0; round < 1000; ++round) {
        rig.audio->PlayMusic(NewMusic("M0"));
        rig.audio->PlayMusic(NewMusic("M1"));
    }
    EXPECT_EQ(rig.audio->GetMusicStackSize(), TEngineAudio::kMaxMusicStack);
    EXPECT_EQ(rig.audio->GetTopMusicChannel(), 101u);
    // Leaving the level brings back the menu music, and the level music
    // played before it below that.
    rig.audio->StopMusic(NewMusic("M1"));
    EXPECT_EQ(rig.audio->GetTopMusicChannel(), 100u);
    rig.audio->StopMusic(NewMusic("M0"));
    EXPECT_EQ(rig.audio->GetTopMusicChannel(), 101u);
    EXPECT_EQ(rig.audio->GetMusicStackSize(), TEngineAudio::kMaxMusicStack - 2);
    // Drains the stack one entry per stop, naming whichever music is on top, and checks that each
    // stop removes exactly one entry.
    while (rig.audio->GetMusicStackSize() > 0) {
        const size_t depth = rig.audio->GetMusicStackSize();
        rig.audio->StopMusic(NewMusic(rig.audio->GetTopMusicChannel() == 100u ? "M0" : "M1"));
        ASSERT_EQ(rig.audio->GetMusicStackSize(), depth - 1);
    }

    // Many different musics: the oldest drop off the bottom.
    for (int i = 0; i < 40; ++i) {
        const std::string n = std::to_string(i);
        rig.audio->PlayMusic(NewMusic("M" + n));
    }
    EXPECT_EQ(rig.audio->GetMusicStackSize(), TEngineAudio::kMaxMusicStack);
    EXPECT_EQ(rig.audio->GetTopMusicChannel(), 139u);
}

// A screen and its child screen each play the same music when shown and stop
// it when hidden: hiding the child leaves it playing for the parent.
TEST(EngineAudioMusic, AMusicPlayedTwiceStopsWithItsLastPlay) {
    TPcmRig rig;
    // Three seconds on the left only.
    rig.files["n.wav"] = StereoDcWav(16384, 0, 3 * kRate);
    rig.AddOggMusic("N", "n.wav");
    // Both plays push an entry for the same channel; the channel returned by the first play is
    // watched throughout.
    const TChannelHandle n = rig.audio->PlayMusic(NewMusic("N"));  // the parent
    rig.Listen(2500);
    rig.audio->PlayMusic(NewMusic("N"));  // the child
    rig.Listen(2500);
    EXPECT_NEAR(rig.Listen(10).first, kHalf, 1e-3f);
    // Removes one entry; the remaining one is the same music, so its channel keeps playing at
    // full.
    rig.audio->StopMusic(NewMusic("N"));  // the child goes
    rig.Listen(2500);
    EXPECT_EQ(rig.backend->ChannelActivity(n), TChannelActivity::Playing);
    EXPECT_NEAR(rig.Listen(10).first, kHalf, 1e-3f) << "the parent's music plays on";
    EXPECT_EQ(rig.audio->GetMusicStackSize(), 1u);

    // The last entry goes, so the channel fades out and stops and the stack is empty.
    rig.audio->StopMusic(NewMusic("N"));  // the parent goes
    rig.Listen(2500);
    EXPECT_EQ(rig.backend->ChannelActivity(n), TChannelActivity::Stopped);
    EXPECT_EQ(rig.Listen(10).first, 0.0f);
    EXPECT_EQ(rig.audio->GetMusicStackSize(), 0u);
}

// Play N, M, N, then stop N and M: N comes back, as it was below M.
TEST(EngineAudioMusic, EachPlayOfAMusicIsAnEntryOfItsOwn) {
    TPcmRig rig;
    rig.files["n.wav"] = StereoDcWav(16384, 0, kRate);  // N on the left
    rig.files["m.wav"] = StereoDcWav(0, 16384, kRate);  // M on the right
    rig.AddOggMusic("N", "n.wav");
    rig.AddOggMusic("M", "m.wav");
    const TChannelHandle n = rig.audio->PlayMusic(NewMusic("N"));
    rig.Listen(2500);
    // The stack is now N, M, N, three entries sharing two channels.
    const TChannelHandle m = rig.audio->PlayMusic(NewMusic("M"));
    rig.Listen(2500);
    rig.audio->PlayMusic(NewMusic("N"));
    rig.Listen(2500);
    EXPECT_EQ(rig.audio->GetMusicStackSize(), 3u);

    // Removes the upper N; M below it fades back in.
    rig.audio->StopMusic(NewMusic("N"));
    rig.Listen(2500);
    auto [l1, r1] = rig.Listen(10);
    EXPECT_EQ(l1, 0.0f);
    EXPECT_NEAR(r1, kHalf, 1e-3f) << "M is back";
    // Removes M; the lower N fades back in on its first channel.
    rig.audio->StopMusic(NewMusic("M"));
    rig.Listen(2500);
    auto [l2, r2] = rig.Listen(10);
    EXPECT_NEAR(l2, kHalf, 1e-3f) << "N is back";
    EXPECT_EQ(r2, 0.0f);
    EXPECT_EQ(rig.backend->ChannelActivity(n), TChannelActivity::Playing);
    EXPECT_EQ(rig.backend->ChannelActivity(m), TChannelActivity::Stopped);
    EXPECT_EQ(rig.audio->GetTopMusicChannel(), n);
}

TEST(EngineAudioMusic, OggMusicPlaysAndStops) {
    TPcmRig rig;
    // A real Ogg file from the test data; an empty string means the file could not be read.
    rig.files["theme.ogg"] = FileBytes(QM_TESTS_DIR "/platform/data/audio/sine440_22050_mono.ogg");
    ASSERT_FALSE(rig.files["theme.ogg"].empty());
    rig.AddOggMusic("Theme", "theme.ogg");
    Ref<IMusic> theme = NewMusic("Theme");
    const TChannelHandle ch = rig.audio->PlayMusic(theme);
    ASSERT_NE(ch, 0u);
    rig.Listen(2000);
    rig.Listen(100);
    float peak = 0;
    // Peak over the last 100 ms pulled; above 0.1 shows the decoded sine reached the output after
    // its fade-in.
    for (float s : rig.buffer) peak = std::max(peak, std::fabs(s));
    EXPECT_GT(peak, 0.1f) << "the Ogg music sounds";

    rig.audio->StopMusic(theme);
    // After the 2000 ms fade-out the music is stopped, so the next 100 ms are exact zeros.
    rig.Listen(2000);
    rig.Listen(100);
    EXPECT_TRUE(std::all_of(rig.buffer.begin(), rig.buffer.end(), [](float s) { return s == 0; }));
    EXPECT_EQ(rig.backend->ChannelActivity(ch), TChannelActivity::Stopped);
}

TEST(EngineAudioMusic, MusicVolumeSetsTheTopMusic) {
    TAudioRig rig(MakeRef<TRecordingBackend>());
    auto* rec = static_cast<TRecordingBackend*>(rig.backend.get());
    ASSERT_TRUE(rig.audio->InitSound());
    rig.files["a"] = "x";
    rig.AddResource(R"(<resource type="MusicResource" name="A" file="a"/>)");
    // The module gets handle 100, so the volume changes show as Set on channel 100.
    rig.audio->PlayMusic(NewMusic("A"));
    rec->Clear();
    rig.audio->SetMusicVolume(Variant(int32_t{55}));
    rig.audio->SetMusicVolume(Variant("-3"));  // kept, but never handed on as "keep"
    EXPECT_EQ(rig.audio->GetMusicVolume(), -3);
    // 55 goes out as given; the stored -3 goes out as 0.
    EXPECT_EQ(rec->calls, (std::vector<std::string>{"Set(100,55,-101)", "Set(100,0,-101)"}));
}

// ---------------------------------------------------------------------------
// Sounds: volume, settings, muting, playbacks, groups

TEST(EngineAudioSound, VolumeFormula) {
    // One case: the sound object's volume, the resource's master_volume attribute, the SoundVolume
    // setting, the pan, and the volume expected in Set.
    struct TCase {
        int32_t volume;
        int master;
        const char* soundVolume;
        int pan;
        int expected;
    };
    // Each expected value is volume * master / 100 * setting / 100 with integer division, then
    // capped at 100, e.g. 50 * 80 / 100 = 40, 40 * 70 / 100 = 28. The case at 2147483647 pins that
    // no 32-bit wrap shows in the result.
    const TCase cases[] = {
        {50, 80, "70", -101, 28},   // 50 * 80 div 100 * 70 div 100
        {50, 50, "70", 30, 17},     // 25, then 17
        {-1, 80, "70", -50, 56},    // no volume: the master volume alone
        {0, 80, "70", 100, 56},     // 0 counts as none
        {100, 100, "100", 0, 100},  //
        {99, 99, "99", 0, 97},      // 98, then 97: both divisions truncate
        {200, 100, "100", 0, 100},  // louder than full is full
        {2147483647, 255, "100", 0, 100},
        {50, 80, "-10", 0, 0},  // a negative setting silences, never "keep"
        {50, 0, "70", 0, 0},
    };
    for (const TCase& c : cases) {
        // A fresh rig per case, so the sample is always 200 and the channel always 1000.
        TAudioRig rig(MakeRef<TRecordingBackend>());
        auto* rec = static_cast<TRecordingBackend*>(rig.backend.get());
        rig.settings["SoundVolume"] = Variant(c.soundVolume);
        ASSERT_TRUE(rig.audio->InitSound());
        rig.files["s.wav"] = "x";
        rig.AddSound("S", "s.wav", "master_volume=\"" + std::to_string(c.master) + "\"");
        rec->Clear();
        const TChannelHandle ch = rig.audio->PlaySound(NewSound("S", c.volume, c.pan));
        ASSERT_EQ(ch, 1000u);
        // Exact call sequence: one channel request, attributes with the computed volume and the
        // pan as given, then a fresh start.
        EXPECT_EQ(rec->calls, (std::vector<std::string>{"GetSampleChannel(200)",
                                                        "Set(1000," + std::to_string(c.expected) +
                                                            "," + std::to_string(c.pan) + ")",
                                                        "Play(1000,1)"}))
            << "volume " << c.volume << ", master " << c.master << ", setting " << c.soundVolume;
    }
}

TEST(EngineAudioSound, VolumeSettings) {
    TAudioRig rig(MakeRef<TRecordingBackend>());
    rig.settings["MusicVolume"] = Variant("30");
    rig.settings["SoundVolume"] = Variant("70");
    ASSERT_TRUE(rig.audio->InitSound());
    EXPECT_EQ(rig.audio->GetMusicVolume(), 30);
    EXPECT_EQ(rig.audio->GetSoundVolume(), 70);

    struct TCase {
        Variant value;
        int32_t music;
        int32_t sound;
    };
    // Applied in order on one rig, so a rejected value leaves the previous accepted one, 64 from
    // the int case.
    const TCase cases[] = {
        {Variant("150"), 150, 100},  // only the sound volume is capped
        {Variant("-5"), -5, -5},     // negative values are kept as given
        {Variant(" 42 "), 42, 42},  {Variant(int32_t{64}), 64, 64},
        {Variant("abc"), 64, 64},  // not a number: nothing changes
        {Variant("12.5"), 64, 64},  {Variant("99999999999"), 64, 64},
        {Variant(), 64, 64},
    };
    for (const TCase& c : cases) {
        rig.audio->SetMusicVolume(c.value);
        rig.audio->SetSoundVolume(c.value);
        EXPECT_EQ(rig.audio->GetMusicVolume(), c.music);
        EXPECT_EQ(rig.audio->GetSoundVolume(), c.sound);
    }
}

TEST(EngineAudioSound, MutingWithTwoSoundsReturnsTheMusicAfterBoth) {
    TAudioRig rig(MakeRef<TRecordingBackend>());
    auto* rec = static_cast<TRecordingBackend*>(rig.backend.get());
    rig.settings["MusicVolume"] = Variant("60");
    ASSERT_TRUE(rig.audio->InitSound());
    rig.files["m"] = "x";
    rig.files["s"] = "y";
    rig.AddResource(R"(<resource type="MusicResource" name="M" file="m"/>)");
    rig.AddSound("S", "s", "maxplaybacks=\"4\"");
    rig.audio->PlayMusic(NewMusic("M"));  // channel 100

    // Each muting sound slides the music on channel 100 to silence over 100 ms, hence two such
    // slides.
    const TChannelHandle first = rig.audio->PlaySound(NewSound("S", -1, -101, true));
    const TChannelHandle second = rig.audio->PlaySound(NewSound("S", -1, -101, true));
    EXPECT_EQ(rig.audio->GetMutingSoundCount(), 2u);
    EXPECT_EQ(rec->CountCalls("Slide(100,0,-101,100)"), 2u) << "the music slid to silence";
    // A sound that does not mute leaves the music alone.
    rig.audio->PlaySound(NewSound("S"));
    EXPECT_EQ(rec->CountCalls("Slide(100,0,"), 2u);

    rec->Clear();
    // Polls the channel states; the first poll finds both muting sounds playing and changes
    // nothing. Marking the first Stopped in the activity map then simulates its end.
    rig.audio->UpdateMuteSounds();
    rec->activity[first] = TChannelActivity::Stopped;
    rig.audio->UpdateMuteSounds();
    EXPECT_TRUE(rec->calls.empty()) << "one muting sound still plays";
    EXPECT_EQ(rig.audio->GetMutingSoundCount(), 1u);

    rec->activity[second] = TChannelActivity::Stopped;
    rig.audio->UpdateMuteSounds();
    // When the last muting sound ends, the music slides back to the MusicVolume of 60 over 100 ms,
    // once; later polls send nothing.
    EXPECT_EQ(rec->calls, std::vector<std::string>{"Slide(100,60,-101,100)"});
    EXPECT_EQ(rig.audio->GetMutingSoundCount(), 0u);
    rec->Clear();
    rig.audio->UpdateMuteSounds();
    EXPECT_TRUE(rec->calls.empty());
}

// Stopping a sound stops every channel of its resource, whichever sound
// object played it; another resource of the same file plays on.
TEST(EngineAudioSound, StoppingASoundStopsEveryChannelOfItsResource) {
    TPcmRig rig;
    rig.files["click.wav"] = MonoDcWav(8192, kRate);
    // Click allows two playbacks; Other is a separate resource on the same file.
    rig.AddSound("Click", "click.wav", "maxplaybacks=\"2\"");
    rig.AddSound("Other", "click.wav");
    // "CLICK" finds the resource named Click, so names match regardless of case.
    Ref<ISound> first = NewSound("Click"), second = NewSound("CLICK");
    const TChannelHandle a = rig.audio->PlaySound(first);
    const TChannelHandle b = rig.audio->PlaySound(second);
    const TChannelHandle other = rig.audio->PlaySound(NewSound("Other"));
    ASSERT_NE(a, 0u);
    ASSERT_NE(b, 0u);
    ASSERT_NE(other, 0u);
    // Three mono copies at 0.25 each add up to 0.75 on the left.
    EXPECT_NEAR(rig.Listen(10).first, 0.75f, 1e-4f);

    rig.audio->StopSound(first);
    EXPECT_EQ(rig.backend->ChannelActivity(a), TChannelActivity::Stopped);
    EXPECT_EQ(rig.backend->ChannelActivity(b), TChannelActivity::Stopped);
    EXPECT_EQ(rig.backend->ChannelActivity(other), TChannelActivity::Playing);
    // Only Other's copy remains: 0.25.
    EXPECT_NEAR(rig.Listen(10).first, 0.25f, 1e-4f);

    rig.audio->StopAllSounds();
    EXPECT_EQ(rig.backend->ChannelActivity(other), TChannelActivity::Stopped);
    EXPECT_EQ(rig.Listen(10).first, 0.0f);
}

TEST(EngineAudioSound, APlayingSoundIsRememberedWithoutBeingKept) {
    TPcmRig rig;
    rig.files["click.wav"] = MonoDcWav(8192, kRate);
    rig.AddSound("Click", "click.wav", "maxplaybacks=\"2\"");
    rig.AddSound("Other", "click.wav");
    Ref<ISound> dropped = NewSound("Click");
    const TChannelHandle a = rig.audio->PlaySound(dropped);
    ASSERT_NE(a, 0u);
    // The Ref here is the only count, so dropping it destroys the sound object while its channel
    // plays.
    EXPECT_EQ(dropped->RefCount(), 1);  // the engine holds no count on it
    dropped.reset();                    // its screen went while it sounds

    Ref<ISound> other = NewSound("Other");
    const TChannelHandle b = rig.audio->PlaySound(other);
    ASSERT_NE(b, 0u);
    // The gone sound's record matches only its own resource, whatever now
    // lives where the sound was.
    rig.audio->StopSound(other);
    EXPECT_EQ(rig.backend->ChannelActivity(a), TChannelActivity::Playing);
    EXPECT_EQ(rig.backend->ChannelActivity(b), TChannelActivity::Stopped);
    rig.audio->StopAllSounds();
    EXPECT_EQ(rig.backend->ChannelActivity(a), TChannelActivity::Stopped);
}

// A group stops every member it has played, not only the last one chosen.
TEST(EngineAudioSound, StoppingAGroupStopsEveryMemberItPlayed) {
    TAudioRig rig(MakeRef<TRecordingBackend>());
    auto* rec = static_cast<TRecordingBackend*>(rig.backend.get());
    ASSERT_TRUE(rig.audio->InitSound());
    rig.files["a"] = "1";
    rig.files["b"] = "22";
    rig.AddResource(R"(<resource type="SoundGroupResource" name="Steps"><resources>
        <resource type="SoundResource" name="a" file="a" maxplaybacks="8"/>
        <resource type="SoundResource" name="b" file="b" maxplaybacks="8"/>
      </resources></resource>)");
    rig.AddSound("Alone", "a");
    // Fixed seed, so the eight choices are the same each run; the test asserts both members came
    // up.
    RandomSeed(99);
    std::vector<TChannelHandle> steps;
    for (int i = 0; i < 8; ++i) steps.push_back(rig.audio->PlaySound(NewSound("Steps")));
    std::set<TAudioHandle> members;
    // Maps each channel back to its sample to tell which member played.
    for (TChannelHandle ch : steps) members.insert(rec->sampleOf[ch]);
    ASSERT_EQ(members.size(), 2u) << "both members played";
    const TChannelHandle alone = rig.audio->PlaySound(NewSound("Alone"));

    // A new object with a lowercase name still stops the whole group's channels.
    rig.audio->StopSound(NewSound("steps"));
    for (TChannelHandle ch : steps)
        EXPECT_EQ(rec->ChannelActivity(ch), TChannelActivity::Stopped) << ch;
    EXPECT_EQ(rec->ChannelActivity(alone), TChannelActivity::Playing);
}

TEST(EngineAudioSound, StopSoundEndsMutingAtOnce) {
    TAudioRig rig(MakeRef<TRecordingBackend>());
    auto* rec = static_cast<TRecordingBackend*>(rig.backend.get());
    ASSERT_TRUE(rig.audio->InitSound());
    rig.files["m"] = "x";
    rig.files["s"] = "y";
    rig.AddResource(R"(<resource type="MusicResource" name="M" file="m"/>)");
    rig.AddSound("S", "s");
    rig.audio->PlayMusic(NewMusic("M"));
    Ref<ISound> alarm = NewSound("S", -1, -101, true);
    const TChannelHandle ch = rig.audio->PlaySound(alarm);
    rec->Clear();
    rig.audio->StopSound(alarm);
    EXPECT_EQ(rec->sampleOf[ch], 200u);
    // The sound's sample is stopped and the music slides back to the default volume 100 at once,
    // without waiting for a poll.
    EXPECT_EQ(rec->calls, (std::vector<std::string>{"StopSample(200)", "Slide(100,100,-101,100)"}));
}

TEST(EngineAudioSound, MaxPlaybacksHonoured) {
    TPcmRig rig;
    rig.files["click.wav"] = MonoDcWav(6554, kRate);  // 0.2
    rig.AddSound("Three", "click.wav", "maxplaybacks=\"3\"");
    rig.AddSound("One", "click.wav");  // absent: one playback
    Ref<ISound> three = NewSound("Three"), one = NewSound("One");

    std::vector<TChannelHandle> channels;
    // Three plays of one object, each on its own channel; sorting then unique checks no channel
    // repeats.
    for (int i = 0; i < 3; ++i) channels.push_back(rig.audio->PlaySound(three));
    EXPECT_TRUE(std::all_of(channels.begin(), channels.end(), [](auto c) { return c != 0; }));
    std::sort(channels.begin(), channels.end());
    EXPECT_EQ(std::unique(channels.begin(), channels.end()), channels.end());
    // The mixer refuses the fourth while the first three still sound.
    EXPECT_EQ(rig.audio->PlaySound(three), 0u) << "a fourth copy is refused";
    // Three copies at 0.2 add up to 0.6.
    EXPECT_NEAR(rig.Listen(10).first, 3 * 0.2f, 1e-3f) << "three copies sound together";

    // With no maxplaybacks attribute the limit is one: the second play is refused.
    EXPECT_NE(rig.audio->PlaySound(one), 0u);
    EXPECT_EQ(rig.audio->PlaySound(one), 0u);
}

TEST(EngineAudioSound, RefusedPlaybackDoesNotMute) {
    TAudioRig rig(MakeRef<TRecordingBackend>());
    auto* rec = static_cast<TRecordingBackend*>(rig.backend.get());
    ASSERT_TRUE(rig.audio->InitSound());
    rig.files["m"] = "x";
    rig.files["s"] = "y";
    rig.AddResource(R"(<resource type="MusicResource" name="M" file="m"/>)");
    rig.AddSound("S", "s");
    // No such file is stored, so the resource loads with handle 0.
    rig.AddSound("Gone", "gone.wav");  // not found: handle 0
    rig.audio->PlayMusic(NewMusic("M"));
    rec->Clear();
    rec->refuseChannels = true;
    EXPECT_EQ(rig.audio->PlaySound(NewSound("S", -1, -101, true)), 0u);
    EXPECT_EQ(rig.audio->PlaySound(NewSound("Gone", -1, -101, true)), 0u);
    EXPECT_EQ(rig.audio->PlaySound(NewSound("Nothing", -1, -101, true)), 0u);
    EXPECT_EQ(rig.audio->PlaySound(nullptr), 0u);
    // Only S has a sample to ask; Gone has handle 0, Nothing is not a resource and null is no
    // sound, so none reaches the backend, and no refused play fades the music.
    EXPECT_EQ(rec->calls, std::vector<std::string>{"GetSampleChannel(200)"})
        << "no attributes, no play, and the music is not faded";
    EXPECT_EQ(rig.audio->GetMutingSoundCount(), 0u);
}

TEST(EngineAudioGroups, MemberChosenBySeededRandom) {
    TAudioRig rig(MakeRef<TRecordingBackend>());
    auto* rec = static_cast<TRecordingBackend*>(rig.backend.get());
    ASSERT_TRUE(rig.audio->InitSound());
    rig.files["a"] = "1";
    rig.files["b"] = "22";
    rig.files["c"] = "333";
    rig.AddResource(R"(<resource type="SoundGroupResource" name="Steps"><resources>
        <resource type="SoundResource" name="a" file="a"/>
        <resource type="SoundResource" name="b" file="b"/>
        <resource type="SoundResource" name="c" file="c"/>
      </resources></resource>)");
    // Members loaded in order: samples 200, 201, 202.
    ASSERT_EQ(rec->CountCalls("LoadSample("), 3u);

    // Records the sequence of Random(3) from seed 1234, then reseeds so the engine's choices can
    // be compared with it, one draw per play.
    RandomSeed(1234);
    std::vector<int32_t> expected;
    for (int i = 0; i < 30; ++i) expected.push_back(Random(3));
    RandomSeed(1234);
    rec->Clear();
    Ref<ISound> step = NewSound("Steps");
    for (int i = 0; i < 30; ++i) ASSERT_NE(rig.audio->PlaySound(step), 0u);

    std::vector<int32_t> played;
    for (const std::string& call : rec->calls)
        if (call.rfind("GetSampleChannel(", 0) == 0)
            played.push_back(std::stoi(call.substr(17)) - 200);
    EXPECT_EQ(played, expected);
    // In thirty draws each of the three members comes up at least once.
    for (int member = 0; member < 3; ++member)
        EXPECT_NE(std::count(played.begin(), played.end(), member), 0) << member;
}

TEST(EngineAudioGroups, EmptyGroupIsSilent) {
    TAudioRig rig(MakeRef<TRecordingBackend>());
    auto* rec = static_cast<TRecordingBackend*>(rig.backend.get());
    ASSERT_TRUE(rig.audio->InitSound());
    rig.AddResource(R"(<resource type="SoundGroupResource" name="None"><resources/></resource>)");
    rig.AddResource(R"(<resource type="MusicGroupResource" name="NoMusic"/>)");
    rec->Clear();
    // Empty groups make no backend call and push nothing on the music stack.
    EXPECT_EQ(rig.audio->PlaySound(NewSound("None")), 0u);
    EXPECT_EQ(rig.audio->PlayMusic(NewMusic("NoMusic")), 0u);
    EXPECT_TRUE(rec->calls.empty());
    EXPECT_EQ(rig.audio->GetMusicStackSize(), 0u);
}

TEST(EngineAudioGroups, MusicGroupPlaysItsChosenMember) {
    TAudioRig rig(MakeRef<TRecordingBackend>());
    ASSERT_TRUE(rig.audio->InitSound());
    rig.files["x"] = "1";
    rig.files["y.ogg"] = "2";
    // Member x is a module (handle 100), y an Ogg music (channel 1000); the group's handle is that
    // of the member chosen last.
    Ref<IResource> group = rig.AddResource(R"(<resource type="MusicGroupResource" name="Tunes">
      <resources>
        <resource type="MusicResource" name="x" file="x"/>
        <resource type="MusicResource" name="y" format="ogg" file="y.ogg"/>
      </resources></resource>)");
    Ref<IMusic> tunes = NewMusic("Tunes");
    for (int i = 0; i < 10; ++i) {
        const TChannelHandle ch = rig.audio->PlayMusic(tunes);
        EXPECT_EQ(ch, Query<IMusicResource>(group)->GetHandle());
        EXPECT_TRUE(ch == 100u || ch == 1000u) << ch;
        EXPECT_EQ(rig.audio->GetTopMusicChannel(), ch);
    }
    // Stopping asks the chosen member, without choosing again.
    const TChannelHandle top = rig.audio->GetTopMusicChannel();
    const size_t depth = rig.audio->GetMusicStackSize();
    // The stop goes to the member chosen by the last play and removes exactly one entry.
    rig.audio->StopMusic(tunes);
    EXPECT_EQ(rig.audio->GetMusicStackSize(), depth - 1);
    EXPECT_NE(rig.audio->GetTopMusicChannel(), top);
}

// ---------------------------------------------------------------------------
// Running silent, pausing, bad files

TEST(EngineAudioSilent, WithoutADeviceEveryCallAnswersZero) {
    TAudioRig rig(MakeRef<TRecordingBackend>());
    auto* rec = static_cast<TRecordingBackend*>(rig.backend.get());
    // Open fails, so the audio part runs without a device.
    rec->openAnswer = false;
    EXPECT_FALSE(rig.audio->InitSound());
    EXPECT_FALSE(rig.audio->IsAvailable());
    // The failed Open is the only call; the call log is emptied to check that nothing after it
    // reaches the backend.
    EXPECT_EQ(rec->calls, std::vector<std::string>{"Open(44100)"});
    rec->Clear();

    rig.files["s"] = "x";
    rig.files["m"] = "y";
    Ref<IResource> sound = rig.AddSound("S", "s");
    Ref<IResource> music = rig.AddResource(R"(<resource type="MusicResource" name="M" file="m"/>)");
    Ref<IResource> ogg = rig.AddOggMusic("O", "s");
    EXPECT_EQ(Query<ISoundResource>(sound)->GetHandle(), 0u);
    EXPECT_EQ(Query<IMusicResource>(music)->GetHandle(), 0u);
    EXPECT_EQ(Query<IMusicResource>(ogg)->GetHandle(), 0u);

    // Preset to nonzero to prove LoadLoopedSampleChannel clears it.
    TSampleHandle sample = 77;
    EXPECT_EQ(rig.audio->LoadMusic("m"), 0u);
    EXPECT_EQ(rig.audio->LoadSample("s", 3, false), 0u);
    EXPECT_EQ(rig.audio->LoadLoopedSampleChannel("s", sample), 0u);
    EXPECT_EQ(sample, 0u);
    EXPECT_EQ(rig.audio->PlayMusic(NewMusic("M")), 0u);
    EXPECT_EQ(rig.audio->PlaySound(NewSound("S", 50, 0, true)), 0u);
    rig.audio->StopMusic(NewMusic("M"));
    rig.audio->StopSound(NewSound("S"));
    rig.audio->StopAllSounds();
    rig.audio->SetMusicVolume(Variant("50"));
    rig.audio->SetSoundVolume(Variant("50"));
    rig.audio->FadeOutMusic(-1);
    rig.audio->FadeInMusic(0);
    rig.audio->UpdateMuteSounds();
    rig.audio->SetActive(false);
    rig.audio->SetActive(true);
    rig.audio->FreeMusic(5);
    rig.audio->FreeSample(6);
    rig.audio->ShutdownSound();
    EXPECT_EQ(rig.audio->GetMusicVolume(), 0) << "volumes are not stored without sound";
    EXPECT_EQ(rig.audio->GetSoundVolume(), 0);
    EXPECT_TRUE(rec->calls.empty()) << rec->calls.front();
}

TEST(EngineAudioSilent, NoAudioDriverRunsSilent) {
    // Names an SDL audio driver that does not exist, so the real device cannot open and the engine
    // falls back to silence with both log lines.
    TEnvGuard driver("SDL_AUDIODRIVER", "no-such-driver");
    TAudioRig rig(MakeRef<TAudioDevice>());
    EXPECT_FALSE(rig.audio->InitSound());
    EXPECT_TRUE(rig.Logged("SOUND: no audio output, running silent"))
        << testing::PrintToString(rig.log);
    EXPECT_TRUE(std::any_of(rig.log.begin(), rig.log.end(), [](const std::string& line) {
        return line.starts_with("AUDIO: no audio");
    })) << testing::PrintToString(rig.log);
    rig.files["s.wav"] = MonoDcWav(1000, 100);
    rig.AddSound("S", "s.wav");
    EXPECT_EQ(rig.audio->PlaySound(NewSound("S")), 0u);
}

TEST(EngineAudioActivity, PausedWhileInactive) {
    TPcmRig rig;
    // One second at level 0.5, played once.
    rig.files["tone.wav"] = MonoDcWav(16384, kRate);  // one second
    rig.AddSound("Tone", "tone.wav");
    const TChannelHandle ch = rig.audio->PlaySound(NewSound("Tone"));
    ASSERT_NE(ch, 0u);
    EXPECT_NEAR(rig.Listen(100).first, kHalf, 1e-4f);

    // Deactivation pauses the output as a whole: the buffer is silent yet the channel still reads
    // Playing.
    rig.audio->SetActive(false);
    rig.Listen(500);
    EXPECT_TRUE(std::all_of(rig.buffer.begin(), rig.buffer.end(), [](float s) { return s == 0; }));
    EXPECT_EQ(rig.backend->ChannelActivity(ch), TChannelActivity::Playing);

    rig.audio->SetActive(true);
    // Resumes where it was: 100 ms before the pause plus 850 ms now is 950 ms of the one-second
    // sound, still at full level; the next 100 ms reach its end, so it stops.
    EXPECT_NEAR(rig.Listen(850).first, kHalf, 1e-4f) << "the sound goes on where it was";
    rig.Listen(100);
    EXPECT_EQ(rig.backend->ChannelActivity(ch), TChannelActivity::Stopped);
}

TEST(EngineAudioActivity, CallsOnDeactivationAndActivation) {
    TAudioRig rig(MakeRef<TRecordingBackend>());
    auto* rec = static_cast<TRecordingBackend*>(rig.backend.get());
    ASSERT_TRUE(rig.audio->InitSound());
    rec->Clear();
    rig.audio->SetActive(false);
    rig.audio->SetActive(true);
    rig.audio->ShutdownSound();
    rig.audio->SetActive(false);
    // Deactivation pauses all, activation starts again, shutdown closes; a deactivation after
    // shutdown sends nothing.
    EXPECT_EQ(rec->calls, (std::vector<std::string>{"PauseAll", "Start", "Close"}));
}

TEST(EngineAudioFiles, BadFilesLoadAsNothingWithALogLine) {
    TPcmRig rig;
    const std::string wav = MonoDcWav(1000, 1000);
    const std::string ogg = FileBytes(QM_TESTS_DIR "/platform/data/audio/sine440_22050_mono.ogg");
    ASSERT_GT(ogg.size(), 200u);
    std::string lyingWav = wav;
    // In the canonical 44-byte WAV header the data chunk's size starts at offset 40; setting three
    // of its bytes to 0xFF claims far more data than follows.
    lyingWav[40] = '\xFF';  // data chunk size far beyond the file
    lyingWav[41] = '\xFF';
    lyingWav[42] = '\xFF';
    // Files that fail to decode: empty, filler bytes, a WAV cut inside its header, an Ogg cut
    // after 120 bytes, Ogg magic followed by junk, and a RIFF header cut off after "fmt ".
    const std::map<std::string, std::string> bad = {
        {"empty", ""},
        {"garbage", std::string(4000, '\x5A')},
        {"header.wav", wav.substr(0, 30)},
        {"truncated.ogg", ogg.substr(0, 120)},
        {"oggmagic", "OggS" + std::string(300, '\x01')},
        {"riff.wav", "RIFF\x10\x00\x00\x00WAVEfmt "},
    };
    for (const auto& [name, bytes] : bad) rig.files[name] = bytes;
    rig.files["lying.wav"] = lyingWav;

    for (const auto& [name, bytes] : bad) {
        rig.log.clear();
        // Preset to nonzero so the test sees the looped load clear it.
        TSampleHandle sample = 1;
        EXPECT_EQ(rig.audio->LoadSample(name, 1, false), 0u) << name;
        EXPECT_EQ(rig.audio->LoadMusic(name), 0u) << name;
        EXPECT_EQ(rig.audio->LoadLoopedSampleChannel(name, sample), 0u) << name;
        EXPECT_EQ(sample, 0u);
        // Each of the three failed loads leaves at least one log line.
        EXPECT_GE(rig.log.size(), 3u) << name;
    }
    rig.log.clear();
    EXPECT_EQ(rig.audio->LoadSample("missing.wav", 1, false), 0u);
    ASSERT_EQ(rig.log.size(), 1u);
    // A missing file gives exactly one line, naming the file.
    EXPECT_EQ(rig.log[0], "SOUND: sound not found: missing.wav");

    // A WAV whose data chunk claims more than there is plays what there is,
    // or nothing; either way nothing is read beyond the file.
    rig.audio->LoadSample("lying.wav", 1, false);

    // A resource on a bad file is registered and plays nothing.
    rig.AddSound("Bad", "garbage");
    EXPECT_EQ(rig.audio->PlaySound(NewSound("Bad")), 0u);
}

// The whole way out: SDL's file-writing driver receives what a sound plays.
TEST(EngineAudioDevice, DiskDriverHearsASound) {
    TTempDir dir("sound");
    const std::string file = dir.File("out.raw");
    // SDL's disk driver writes the mixed output to the file named in SDL_DISKAUDIOFILE.
    TEnvGuard driver("SDL_AUDIODRIVER", "disk");
    TEnvGuard output("SDL_DISKAUDIOFILE", file.c_str());
    {
        TAudioRig rig(MakeRef<TAudioDevice>());
        ASSERT_TRUE(rig.audio->InitSound());
        // A 100 ms beep at level 0.5.
        rig.files["beep.wav"] = MonoDcWav(16384, kRate / 10);
        rig.AddSound("Beep", "beep.wav");
        const TChannelHandle ch = rig.audio->PlaySound(NewSound("Beep"));
        ASSERT_NE(ch, 0u);
        // The disk driver consumes output as time passes, so the test waits up to ten seconds for
        // the channel to end, polling every 10 ms.
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (rig.backend->ChannelActivity(ch) != TChannelActivity::Stopped &&
               std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        // Shut down, and the rig destroyed, before the file is read.
        rig.audio->ShutdownSound();
    }
    const std::string bytes = ReadFileBytes(file);
    // Raw bytes read back as 32-bit floats; a partial float at the end is dropped.
    std::vector<float> pcm(bytes.size() / sizeof(float));
    std::memcpy(pcm.data(), bytes.data(), pcm.size() * sizeof(float));
    const size_t loud =
        std::count_if(pcm.begin(), pcm.end(), [](float v) { return std::fabs(v - kHalf) < 1e-4f; });
    // 100 ms is 4410 frames and each stereo frame gives two values at 0.5, so at least 8820 values
    // must match.
    EXPECT_GE(loud, size_t{2 * kRate / 10});
}

}  // namespace
