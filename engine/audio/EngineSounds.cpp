/*
 * Plays the engine's music and sound effects through an audio backend, reading files through the
 * host's stream opener and finding resources through the host's collection. Nothing acts until
 * InitSound succeeds: the public methods check available_, and ShutdownSound clears it together
 * with the three channel lists. Music channels form a stack where only the top sounds; PlayMusic
 * crossfades onto a new top and StopMusic pops it and fades the one below back in. Sounds record
 * their channels so StopSound and StopAllSounds can reach them later. Sounds marked to mute the
 * music keep it faded out until UpdateMuteSounds sees every one of them stopped.
 */
#include "engine/audio/EngineSounds.h"

#include <algorithm>
#include <exception>
#include <limits>

#include "core/base/AsciiText.h"
#include "core/base/DataDamage.h"
#include "core/base/Log.h"

namespace {

// The value's text as a decimal integer of 32 bits.
bool VariantToInt32(const Variant& value, int32_t& result) {
    // A value whose ToString throws, a text that is not an integer and a number outside 32 bits
    // all answer false and leave result as it was; "3000000000" parses as int64 but is above
    // 2147483647, so it is refused.
    std::string text;
    try {
        text = value.ToString();
    } catch (const std::exception&) {
        return false;
    }
    int64_t parsed = 0;
    if (!TryTextToInt64(text, parsed)) return false;
    if (parsed < std::numeric_limits<int32_t>::min() ||
        parsed > std::numeric_limits<int32_t>::max())
        return false;
    result = static_cast<int32_t>(parsed);
    return true;
}

}  // namespace

// Nothing is opened here; InitSound opens the backend.
TEngineAudio::TEngineAudio(Ref<IAudioBackend> backend, TEngineAudioHost host)
    : backend_(std::move(backend)), host_(std::move(host)) {}

TEngineAudio::~TEngineAudio() {
    // ShutdownSound returns at once when sound never became available, so destroying an instance
    // whose InitSound failed leaves the backend untouched.
    ShutdownSound();
}

void TEngineAudio::Log(const std::string& message) const {
    ::Log("SOUND", message);
}

bool TEngineAudio::InitSound() {
    // A second call answers true at once and does not apply the settings again.
    if (available_) return true;
    if (!backend_) return false;
    // Open is tried only on a closed backend, so a backend opened elsewhere is used at whatever
    // rate it already has.
    if (!backend_->IsOpen() && !backend_->Open(kOutputRate)) {
        Log("no audio output, running silent");
        return false;
    }
    // Set before the volumes are applied, because SetMusicVolume and SetSoundVolume do nothing
    // while available_ is false.
    available_ = true;
    // A missing setting leaves this volume and the next as they are.
    try {
        const Variant music = host_.getSetting ? host_.getSetting("MusicVolume") : Variant();
        if (music.IsUnassigned()) return true;
        SetMusicVolume(music);
        const Variant sound = host_.getSetting ? host_.getSetting("SoundVolume") : Variant();
        if (sound.IsUnassigned()) return true;
        SetSoundVolume(sound);
    } catch (const std::exception& e) {
        // A throwing setting lookup is only logged: sound stays available and InitSound still
        // answers true.
        Log(std::string("volume settings not applied: ") + e.what());
    }
    return true;
}

void TEngineAudio::ShutdownSound() {
    if (!available_) return;
    // The handles in the lists belong to the closed backend, so they are dropped along with it.
    backend_->Close();
    available_ = false;
    musicStack_.clear();
    mutingSounds_.clear();
    playedSounds_.clear();
}

// ---------------------------------------------------------------------------
// Loading

bool TEngineAudio::ReadWholeFile(const std::string& fileName, std::vector<uint8_t>& data,
                                 const char* what) {
    data.clear();
    try {
        std::unique_ptr<TStream> stream;
        if (host_.openStream) stream = host_.openStream(fileName);
        if (!stream) {
            Log(std::string(what) + " not found: " + fileName);
            ReportDataDamage(fileName, "it is missing or cannot be opened");
            return false;
        }
        // The bytes left from where the stream stands, so an opener that hands back an advanced
        // stream is read from its position.
        const int64_t size = stream->GetSize() - stream->GetPosition();
        if (size <= 0) {
            Log(std::string(what) + " is empty: " + fileName);
            ReportDataDamage(fileName, "it is empty");
            return false;
        }
        data.resize(static_cast<size_t>(size));
        stream->ReadBuffer(data.data(), data.size());
        return true;
    } catch (const std::exception& e) {
        Log(std::string(what) + " not read: " + fileName + ": " + e.what());
        ReportDataDamage(fileName, e.what());
        // Cleared so a read that fails partway leaves the caller no partial bytes.
        data.clear();
        return false;
    }
}

void TEngineAudio::ReportLoadFault(const std::string& fileName) {
    // Called after every load, whether or not it answered a handle; an empty fault text reports
    // nothing.
    const std::string fault = backend_->LastLoadFault();
    if (!fault.empty()) ReportDataDamage(fileName, fault);
}

TMusicHandle TEngineAudio::LoadMusic(const std::string& fileName) {
    if (!available_) return 0;
    // The backend keeps what it needs; the file's bytes go on return.
    std::vector<uint8_t> data;
    if (!ReadWholeFile(fileName, data, "music")) return 0;
    const TMusicHandle handle = backend_->LoadMusic(data.data(), data.size(), true);
    if (handle == 0) Log("music not loaded: " + fileName);
    ReportLoadFault(fileName);
    return handle;
}

void TEngineAudio::FreeMusic(TMusicHandle music) {
    if (!available_) return;
    backend_->FreeMusic(music);
}

TSampleHandle TEngineAudio::LoadSample(const std::string& fileName, uint16_t maxPlaybacks,
                                       bool loop) {
    if (!available_) return 0;
    std::vector<uint8_t> data;
    if (!ReadWholeFile(fileName, data, "sound")) return 0;
    const TSampleHandle handle = backend_->LoadSample(data.data(), data.size(), maxPlaybacks, loop);
    if (handle == 0) Log("sound not loaded: " + fileName);
    ReportLoadFault(fileName);
    return handle;
}

TChannelHandle TEngineAudio::LoadLoopedSampleChannel(const std::string& fileName,
                                                     TSampleHandle& sample) {
    // A single looping playback; without sound LoadSample answers 0, so both sample and the
    // channel come back 0.
    sample = LoadSample(fileName, 1, true);
    if (sample == 0) return 0;
    return backend_->GetSampleChannel(sample);
}

void TEngineAudio::FreeSample(TSampleHandle sample) {
    if (!available_) return;
    backend_->FreeSample(sample);
}

// ---------------------------------------------------------------------------
// Music

Ref<IResource> TEngineAudio::FindResource(const std::string& name) const {
    // Either a host without a resources function or one that answers null makes every lookup
    // answer null.
    IResourceCollection* resources = host_.resources ? host_.resources() : nullptr;
    if (!resources) return nullptr;
    return resources->Find(Variant(name));
}

Ref<IMusicResource> TEngineAudio::FindMusicResource(const Ref<IMusic>& music) const {
    return Query<IMusicResource>(FindResource(music->GetResourceName()));
}

// For example, a music volume of -20 gives level 0, silence, rather than a backend "keep" value.
int TEngineAudio::MusicLevel() const {
    // Negative values would read as the backend's "keep" or "fade and stop".
    return std::max<int32_t>(musicVolume_, 0);
}

TChannelHandle TEngineAudio::PlayMusic(const Ref<IMusic>& music) {
    if (!available_ || !music) return 0;
    Ref<IMusicResource> resource = FindMusicResource(music);
    if (!resource) return 0;
    // PrepareToPlay comes before GetHandle so the handle read is the one just prepared.
    resource->PrepareToPlay();
    const TChannelHandle handle = resource->GetHandle();
    if (handle == 0) return 0;

    // The old top fades out and stops over the crossfade but stays on the stack, so StopMusic can
    // bring it back.
    if (!musicStack_.empty())
        backend_->SlideChannelAttributes(musicStack_.back(), kAudioVolumeFadeAndStop, kAudioKeepPan,
                                         kCrossfadeMs);
    // A channel still sounding, such as the same music already lower on the stack, is stopped
    // before it is started again.
    if (backend_->ChannelActivity(handle) != TChannelActivity::Stopped)
        backend_->StopChannel(handle);

    // A module's handle is the music itself; an Ogg music's handle is the
    // channel of its looping sample. Either is played as it is.
    const uint8_t format = resource->GetFormat();
    // Any other format answers 0 and pushes nothing.
    const TChannelHandle channel =
        (format == kMusicFormatMo3 || format == kMusicFormatOgg) ? handle : 0;
    if (channel == 0) return 0;

    // Every play is an entry of its own, so a screen and its child screen
    // playing the same music each stop their own. The oldest entry goes when
    // the stack is full.
    if (musicStack_.size() >= kMaxMusicStack)
        musicStack_.erase(musicStack_.begin(),
                          musicStack_.begin() + (musicStack_.size() - kMaxMusicStack + 1));
    // With 16 entries the erase above removes 16 - 16 + 1 = 1, so after this push the stack holds
    // 16 again.
    musicStack_.push_back(channel);

    // Starting at 0 and sliding up over the crossfade time lets the new music rise while the old
    // top fades out.
    backend_->SetChannelAttributes(channel, 0, kAudioKeepPan);
    backend_->SlideChannelAttributes(channel, MusicLevel(), kAudioKeepPan, kCrossfadeMs);
    backend_->PlayChannel(channel, true);
    return channel;
}

void TEngineAudio::StopMusic(const Ref<IMusic>& music) {
    // Only a music on top of the stack stops; StopMusic for one lower down does nothing.
    if (!available_ || !music || musicStack_.empty()) return;
    Ref<IMusicResource> resource = FindMusicResource(music);
    if (!resource) return;
    const TChannelHandle handle = resource->GetHandle();
    if (handle == 0 || musicStack_.back() != handle) return;

    // Popped at once, while still fading, so a PlayMusic during the fade takes the entry below as
    // the present top.
    backend_->SlideChannelAttributes(handle, kAudioVolumeFadeAndStop, kAudioKeepPan, kCrossfadeMs);
    musicStack_.pop_back();
    if (musicStack_.empty()) return;
    const TChannelHandle previous = musicStack_.back();
    // The entry below was faded out and stopped by the crossfade; it restarts from 0 and, with a
    // music volume of 0 or less, stays silent.
    backend_->SetChannelAttributes(previous, 0, kAudioKeepPan);
    if (musicVolume_ > 0)
        backend_->SlideChannelAttributes(previous, musicVolume_, kAudioKeepPan, kCrossfadeMs);
    backend_->PlayChannel(previous, false);
}

void TEngineAudio::FadeOutMusic(int32_t timeMs) {
    if (!available_ || musicStack_.empty()) return;
    // Only -1 means the default; other negative times slide over 0 ms rather than pause, for
    // example -5 becomes a slide of 0 ms.
    if (timeMs == -1) timeMs = kDefaultFadeMs;
    const TChannelHandle top = musicStack_.back();
    // A time of 0 pauses instead of sliding, so FadeInMusic(0) can resume the channel with
    // PlayChannel.
    if (timeMs == 0)
        backend_->PauseChannel(top);
    else
        backend_->SlideChannelAttributes(top, 0, kAudioKeepPan,
                                         static_cast<uint32_t>(std::max(timeMs, 0)));
}

void TEngineAudio::FadeInMusic(int32_t timeMs) {
    if (!available_ || musicStack_.empty()) return;
    if (timeMs == -1) timeMs = kDefaultFadeMs;
    const TChannelHandle top = musicStack_.back();
    // The mirror of FadeOutMusic: 0 resumes a paused channel, any other time slides back up to the
    // music level.
    if (timeMs == 0)
        backend_->PlayChannel(top, false);
    else
        backend_->SlideChannelAttributes(top, MusicLevel(), kAudioKeepPan,
                                         static_cast<uint32_t>(std::max(timeMs, 0)));
}

// ---------------------------------------------------------------------------
// Sounds

void TEngineAudio::DropStoppedPlayedSounds() {
    // Drops entries whose channels have ended, so the list does not grow with finished sounds; run
    // on each PlaySound.
    std::erase_if(playedSounds_, [this](const TPlayedSound& played) {
        return backend_->ChannelActivity(played.channel) == TChannelActivity::Stopped;
    });
}

TChannelHandle TEngineAudio::PlaySound(const Ref<ISound>& sound) {
    if (!sound) return 0;
    Ref<ISoundResource> resource = Query<ISoundResource>(FindResource(sound->GetResourceName()));
    if (!resource) return 0;
    resource->PrepareToPlay();
    const TSampleHandle sample = resource->GetHandle();
    // A sample handle of 0 means the resource has nothing loaded to play.
    if (!available_ || sample == 0) return 0;

    // Every playback may be taken already: then nothing sounds, and nothing
    // is muted.
    const TChannelHandle channel = backend_->GetSampleChannel(sample);
    if (channel == 0) return 0;

    const int64_t master = resource->GetMasterVolume();
    const int64_t own = sound->GetVolume();
    // Worked example: master 80 and own 50 give 40, and a sound volume of 75 makes it 30; with own
    // 0 the master 80 is used and gives 60.
    int64_t volume = own > 0 ? own * master / 100 : master;
    volume = volume * soundVolume_ / 100;
    // A negative result would read as "keep the volume" (full) to the backend.
    volume = std::clamp<int64_t>(volume, 0, 100);
    backend_->SetChannelAttributes(channel, static_cast<int>(volume), sound->GetPan());
    backend_->PlayChannel(channel, true);

    DropStoppedPlayedSounds();
    // The resource's name is stored, not the sound object, so StopSound can match by name later.
    playedSounds_.push_back({sound->GetResourceName(), channel});
    if (sound->GetMuteMusic()) {
        // FadeOutMusic(-1) fades the top music over 100 ms; UpdateMuteSounds fades it back once
        // every channel listed here has stopped.
        mutingSounds_.push_back(channel);
        FadeOutMusic(-1);
    }
    return channel;
}

void TEngineAudio::StopSound(const Ref<ISound>& sound) {
    if (!sound || !available_) return;
    const std::string& name = sound->GetResourceName();
    // Every channel of the resource's sample, whichever sound played it...
    if (Ref<ISoundResource> resource = Query<ISoundResource>(FindResource(name))) {
        // StopSample stops every channel of the sample the resource holds now.
        if (const TSampleHandle sample = resource->GetHandle(); sample != 0)
            backend_->StopSample(sample);
    }
    // ...and, for a group, those of the members it chose before.
    std::erase_if(playedSounds_, [&](const TPlayedSound& played) {
        // Names match ignoring ASCII case; matching entries are removed even when their channel
        // had already stopped.
        if (!EqualIgnoringAsciiCase(played.resourceName, name)) return false;
        if (backend_->ChannelActivity(played.channel) != TChannelActivity::Stopped)
            backend_->StopChannel(played.channel);
        return true;
    });
    // The stopped channels may have been muting the music, so it is given the chance to fade back
    // in.
    UpdateMuteSounds();
}

void TEngineAudio::StopAllSounds() {
    if (!available_) return;
    // Every channel played, whichever member of a group it came from...
    for (const TPlayedSound& played : playedSounds_) backend_->StopChannel(played.channel);
    playedSounds_.clear();
    // ...and whatever else the sound resources have sounding.
    if (IResourceCollection* resources = host_.resources ? host_.resources() : nullptr) {
        // Walked by index; resources that are not sound resources are skipped.
        const int32_t count = resources->GetCount();
        for (int32_t i = 0; i < count; ++i) {
            Ref<ISoundResource> resource = Query<ISoundResource>(resources->Find(Variant(i)));
            if (!resource) continue;
            const TSampleHandle sample = resource->GetHandle();
            if (sample != 0) backend_->StopSample(sample);
        }
    }
    UpdateMuteSounds();
}

void TEngineAudio::UpdateMuteSounds() {
    // With no muting sound recorded, the music is left as it is and not faded in.
    if (!available_ || mutingSounds_.empty()) return;
    std::erase_if(mutingSounds_, [this](TChannelHandle channel) {
        return backend_->ChannelActivity(channel) == TChannelActivity::Stopped;
    });
    // Fades in only when the last muting channel has been seen stopped, not on every frame.
    if (mutingSounds_.empty()) FadeInMusic(-1);
}

// ---------------------------------------------------------------------------
// Settings and activity

void TEngineAudio::SetMusicVolume(const Variant& value) {
    if (!available_) return;
    int32_t volume = 0;
    // A value that cannot be read keeps the previous volume.
    if (!VariantToInt32(value, volume)) return;
    // Stored as given, for example 150; MusicLevel only bounds it below at 0, and the top music
    // takes it at once without a slide.
    musicVolume_ = volume;
    if (!musicStack_.empty())
        backend_->SetChannelAttributes(musicStack_.back(), MusicLevel(), kAudioKeepPan);
}

void TEngineAudio::SetSoundVolume(const Variant& value) {
    if (!available_) return;
    int32_t volume = 0;
    if (!VariantToInt32(value, volume)) return;
    // Only the top is bounded: -10 is stored as it is, and PlaySound's clamp then makes every
    // sound silent.
    soundVolume_ = std::min(volume, 100);
}

void TEngineAudio::SetActive(bool active) {
    if (!available_) return;
    // Start and Pause act on the whole backend output, music and sounds together.
    if (active)
        backend_->Start();
    else
        backend_->Pause();
}
