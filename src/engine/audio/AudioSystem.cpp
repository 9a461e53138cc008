// The audio system behind the Audio facade: the OpenAL device and context, the voice pool, the
// clip buffers, the music streams and the loopback rendering, run at the end of every frame.
#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <unordered_map>

#include "engine/audio/Audio.h"
#include "engine/audio/AudioListener.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"

namespace engine {

namespace {

// No effect slots are used: without auxiliary sends each of the context's voices (OpenAL Soft
// lays out 256 of them, whatever the game plays) is about 3 KB smaller.
constexpr ALCint kNoSends[] = {ALC_MAX_AUXILIARY_SENDS, 0, 0};

// Four buffers of 4096 frames queue 16384 frames, about 0.37 s at 44100 Hz. Update has to come
// round more often than that to refill them, or the source runs dry and stops.
constexpr int kMusicBuffers = 4;
constexpr int kMusicBufferFrames = 4096;

// OpenAL's frame is right-handed (looking along -z); ours is left-handed looking along +z with
// +x on the right, so flipping z keeps left and right where they are.
inline void ToAl(Vec3 v, float out[3]) {
    // A point at (1, 2, 3) goes to OpenAL as (1, 2, -3). Positions and the listener's forward and
    // up vectors all pass through here, so both sides of the mix share one frame.
    out[0] = v.x;
    out[1] = v.y;
    out[2] = -v.z;
}

// One OpenAL source of the pool with the state of the sound on it. The source lives from Open to
// Close, while Play fills in the other fields for each new sound.
struct Voice {
    ALuint source = 0;
    // Release counts this up, so a handle from an earlier sound no longer matches: a handle made
    // at generation 1 fails in Find once the voice stands at 2.
    uint32_t generation = 1;
    bool active = false;
    bool loop = false;
    bool spatial = true;
    bool heldByPause = false;  // paused by SetPaused, to be played on at resume
    bool ignorePause = false;
    int priority = 0;
    // A running number from playSequence_, not a time; the smaller of two is the older sound when
    // a voice is stolen.
    uint64_t started = 0;
    float gain = 1.f;
    AudioGroup group = AudioGroup::Effects;
    Ref<Transform> follow;
    bool following = false;
    AudioClipPtr clip;  // kept alive while it plays
};

// One streamed track. There are two slots so the old track can fade out while the new one fades
// in. An active slot has a stream, which Update relies on when it asks for the channel count.
struct MusicSlot {
    ALuint source = 0;
    std::array<ALuint, kMusicBuffers> buffers{};
    std::unique_ptr<AudioStream> stream;
    bool active = false;
    bool ended = false;  // the stream ran out; the slot stops once its queue drains
    float level = 0.f;   // fade level
    float target = 0.f;
    float rate = 0.f;  // level per second
    // Holds one device buffer's worth of samples and is reused for each refill. Its size is also
    // the measure of a full read: fewer samples than this means the stream ended.
    std::vector<int16_t> scratch;
    bool heldByPause = false;
};

// Play, Stop and the setters change the OpenAL sources at once; Update does what needs time to
// pass: following objects, freeing finished voices, fading and refilling music.
class AudioSystem final : public EngineSystem {
public:
    explicit AudioSystem(const AudioConfig& c) : config_(c) {}
    ~AudioSystem() override;
    int Order() const override { return 900; }  // after everything that moves things this frame

    bool Open();
    void Close();
    // Unscaled time keeps fades and loopback rendering at real speed when the game slows or stops
    // its clock.
    void OnEndOfFrame() override { Update(Engine::Current().time().unscaledDeltaTime); }
    void OnSceneUnloading(Scene&) override {}

    void Update(float dt);
    VoiceHandle Play(const AudioClipPtr& clip, const SoundParams& p);
    // Turns a handle into its voice, or null when the sound has ended or the voice was given to
    // another. The pointer leads into voices_, which Close clears, so it is for immediate use.
    Voice* Find(VoiceHandle h) {
        if (!h.valid() || h.slot >= voices_.size()) return nullptr;
        Voice& v = voices_[h.slot];
        return v.active && v.generation == h.generation ? &v : nullptr;
    }
    // Frees a voice for the next Play. The stop comes first because OpenAL refuses to change the
    // buffer of a playing source.
    void Release(Voice& v) {
        alSourceStop(v.source);
        alSourcei(v.source, AL_BUFFER, 0);
        v.active = false;
        v.heldByPause = false;
        v.clip.reset();
        v.follow.Reset();
        ++v.generation;
    }
    // Muting is kept apart from the gain, so unmuting brings back the level set before, or one set
    // while muted.
    float EffectiveGroup(AudioGroup g) const {
        const int i = static_cast<int>(g);
        return muted_[i] ? 0.f : groupGain_[i];
    }
    // OpenAL rejects a negative gain, hence the floor at zero.
    void ApplyGain(Voice& v) { alSourcef(v.source, AL_GAIN, std::max(0.f, v.gain * EffectiveGroup(v.group))); }
    // Pushes a changed group gain or mute to what is playing now. Idle voices need nothing, since
    // Play applies the gain when it starts one.
    void ApplyGroupGains() {
        for (Voice& v : voices_)
            if (v.active) ApplyGain(v);
        for (MusicSlot& m : music_)
            if (m.active) alSourcef(m.source, AL_GAIN, m.level * EffectiveGroup(AudioGroup::Music));
    }
    void SetPaused(bool p);
    void PlayMusic(std::unique_ptr<AudioStream> stream, float fade);
    void StopMusic(float fade);
    void Render(int frames);
    // Groups the source and listener changes up to EndDeferred so the mixer takes them together.
    // Without the extension the pointers stay null and each change simply applies on its own.
    void BeginDeferred() {
        if (deferUpdates_) deferUpdates_();
    }
    void EndDeferred() {
        if (processUpdates_) processUpdates_();
    }

    AudioConfig config_;
    ALCdevice* device_ = nullptr;
    ALCcontext* context_ = nullptr;
    bool loopback_ = false;
    // Output rate in frames per second: the configured one on the loopback device, the device's
    // own otherwise.
    int rate_ = 44100;
    LPALCRENDERSAMPLESSOFT renderSamples_ = nullptr;
    LPALDEFERUPDATESSOFT deferUpdates_ = nullptr;
    LPALPROCESSUPDATESSOFT processUpdates_ = nullptr;
    std::vector<Voice> voices_;
    std::array<MusicSlot, 2> music_{};
    // Slot of the track that is wanted, or -1. A track fading out is no longer current although
    // its slot is still active.
    int currentMusic_ = -1;
    // Device buffers by clip address. The entry shares ownership of the clip, so the address
    // cannot pass to another clip while it is a key. Entries stay until Close.
    std::unordered_map<const AudioClip*, std::pair<AudioClipPtr, ALuint>> buffers_;
    std::array<float, 2> groupGain_{1.f, 1.f};
    std::array<bool, 2> muted_{false, false};
    float master_ = 1.f;
    bool paused_ = false;
    uint64_t playSequence_ = 0;
    // The fraction of a frame left over by the last loopback render, added to the next one.
    double renderCarry_ = 0.0;
    bool capturing_ = false;
    // Interleaved stereo floats, two for each rendered frame.
    std::vector<float> capture_;
    std::vector<float> renderScratch_;
};

AudioSystem* g_system = nullptr;
Audio::PlayObserver g_observer = nullptr;

// Opens a device and context, then makes the sources. On failure context_ stays null, which Sys
// reads as no audio, so the facade's calls turn into no-ops. An already open system must be closed
// first, as Init does.
bool AudioSystem::Open() {
    if (config_.device == AudioDevice::None) return false;
    if (config_.device == AudioDevice::Default) {
        device_ = alcOpenDevice(nullptr);
        if (!device_) {
            // Static, so the warning appears once per process however often Open is tried.
            static bool logged = false;
            if (!logged) Log::Warning("audio: no sound output could be opened; running silent");
            logged = true;
        }
    }
    if (!device_) {
        // The loopback device keeps every voice and stream on the same path as with an output,
        // so a run without sound still plays, ends and steals voices exactly as one with it.
        if (!alcIsExtensionPresent(nullptr, "ALC_SOFT_loopback")) {
            Log::Warning("audio: OpenAL has no loopback device; running silent");
            return false;
        }
        auto openLoopback =
            reinterpret_cast<LPALCLOOPBACKOPENDEVICESOFT>(alcGetProcAddress(nullptr, "alcLoopbackOpenDeviceSOFT"));
        renderSamples_ = reinterpret_cast<LPALCRENDERSAMPLESSOFT>(alcGetProcAddress(nullptr, "alcRenderSamplesSOFT"));
        if (!openLoopback || !renderSamples_ || !(device_ = openLoopback(nullptr))) {
            Log::Warning("audio: the loopback device could not be opened; running silent");
            return false;
        }
        loopback_ = true;
        // The loopback device has no hardware to dictate a rate. Its stereo float format must
        // agree with Render, which provides two floats per frame.
        rate_ = config_.sampleRate;
        const ALCint attrs[] = {ALC_FORMAT_CHANNELS_SOFT, ALC_STEREO_SOFT, ALC_FORMAT_TYPE_SOFT, ALC_FLOAT_SOFT,
                                ALC_FREQUENCY, rate_, ALC_HRTF_SOFT, ALC_FALSE,
                                // no limiter: what a test measures is the mix itself
                                ALC_OUTPUT_LIMITER_SOFT, ALC_FALSE, ALC_MAX_AUXILIARY_SENDS, 0, 0};
        context_ = alcCreateContext(device_, attrs);
    } else {
        context_ = alcCreateContext(device_, kNoSends);
        ALCint r = 0;
        // The device picks its own rate; if the query gives nothing, rate_ keeps its earlier
        // value.
        alcGetIntegerv(device_, ALC_FREQUENCY, 1, &r);
        if (r > 0) rate_ = r;
    }
    if (!context_ || !alcMakeContextCurrent(context_)) {
        Log::Warning("audio: no OpenAL context could be made; running silent");
        if (context_) alcDestroyContext(context_);
        alcCloseDevice(device_);
        context_ = nullptr;
        device_ = nullptr;
        return false;
    }
    if (alIsExtensionPresent("AL_SOFT_deferred_updates")) {
        deferUpdates_ = reinterpret_cast<LPALDEFERUPDATESSOFT>(alGetProcAddress("alDeferUpdatesSOFT"));
        processUpdates_ = reinterpret_cast<LPALPROCESSUPDATESSOFT>(alGetProcAddress("alProcessUpdatesSOFT"));
    }
    // Gain falls as reference / (reference + rolloff * (distance - reference)), with the distance
    // held between the reference and maximum. With reference 2 and rolloff 1, a sound 6 away plays
    // at 2 / (2 + 4), a third.
    alDistanceModel(AL_INVERSE_DISTANCE_CLAMPED);
    alDopplerFactor(0.f);
    voices_.resize(static_cast<size_t>(std::max(1, config_.voices)));
    for (Voice& v : voices_) {
        alGenSources(1, &v.source);
        if (alGetError() != AL_NO_ERROR) {
            Log::Warning("audio: the device gave fewer sources than asked");
            // The index of the failed voice is the number that succeeded, so this keeps just
            // those. The resize ends the life of v, so the loop must be left right after it.
            voices_.resize(static_cast<size_t>(&v - voices_.data()));
            break;
        }
    }
    for (MusicSlot& m : music_) {
        alGenSources(1, &m.source);
        alGenBuffers(kMusicBuffers, m.buffers.data());
        // Relative to the listener, at its position and without rolloff, music keeps its level
        // wherever the listener goes.
        alSourcei(m.source, AL_SOURCE_RELATIVE, AL_TRUE);
        alSourcef(m.source, AL_ROLLOFF_FACTOR, 0.f);
    }
    // Clears any leftover error, so the check after the first clip upload in Play does not trip
    // over one from here.
    alGetError();
    Log::Info("audio: {} at {} Hz, {} voices",
              loopback_ ? "loopback device" : alcGetString(device_, ALC_DEVICE_SPECIFIER), rate_, voices_.size());
    return true;
}

// Gives everything back in dependency order: sources, buffers, context, device. A second call
// returns at once because context_ is null by then.
void AudioSystem::Close() {
    if (!context_) return;
    // OpenAL calls act on the current context, so ours has to be current before anything is
    // deleted.
    alcMakeContextCurrent(context_);
    for (Voice& v : voices_) {
        alSourceStop(v.source);
        alDeleteSources(1, &v.source);
    }
    for (MusicSlot& m : music_) {
        alSourceStop(m.source);
        // Setting buffer 0 empties the queue; OpenAL will not delete a buffer that is still
        // attached to a source.
        alSourcei(m.source, AL_BUFFER, 0);
        alDeleteSources(1, &m.source);
        alDeleteBuffers(kMusicBuffers, m.buffers.data());
    }
    for (auto& [key, entry] : buffers_) alDeleteBuffers(1, &entry.second);
    buffers_.clear();
    voices_.clear();
    // A context should not be current when it is destroyed.
    alcMakeContextCurrent(nullptr);
    alcDestroyContext(context_);
    alcCloseDevice(device_);
    context_ = nullptr;
    device_ = nullptr;
}

// Starts a clip on a pooled voice and returns its handle. The handle is empty when the clip is
// unusable, the audio is paused, all voices outrank the sound, or the upload fails.
VoiceHandle AudioSystem::Play(const AudioClipPtr& clip, const SoundParams& p) {
    if (!clip || clip->samples.empty() || clip->channels < 1 || clip->channels > 2 || clip->sampleRate <= 0) return {};
    if (paused_ && !p.ignorePause) return {};
    // Pick a free voice, else steal the lowest priority (the oldest among equals) if it does
    // not outrank the newcomer.
    Voice* chosen = nullptr;
    for (Voice& v : voices_)
        if (!v.active) {
            chosen = &v;
            break;
        }
    // With voices at priorities 0, 1 and 1, a newcomer of priority 1 takes the 0. If all stood at
    // 2 it would be refused.
    if (!chosen) {
        for (Voice& v : voices_)
            if (!chosen || v.priority < chosen->priority ||
                (v.priority == chosen->priority && v.started < chosen->started))
                chosen = &v;
        // Equal priority gives way, so among equals the newest sound is heard.
        if (!chosen || chosen->priority > p.priority) return {};
        // Also moves the generation on, so the former owner's handle cannot touch the new sound.
        Release(*chosen);
    }
    // The first play of a clip uploads it; later plays share the same device buffer, even several
    // at once.
    auto it = buffers_.find(clip.get());
    if (it == buffers_.end()) {
        ALuint b = 0;
        alGenBuffers(1, &b);
        // The size is in bytes: 1000 stereo frames are 2000 samples, so 4000 bytes.
        alBufferData(b, clip->channels == 2 ? AL_FORMAT_STEREO16 : AL_FORMAT_MONO16, clip->samples.data(),
                     static_cast<ALsizei>(clip->samples.size() * sizeof(int16_t)), clip->sampleRate);
        if (alGetError() != AL_NO_ERROR) {
            alDeleteBuffers(1, &b);
            Log::Warning("audio: clip '{}' could not be loaded", clip->name);
            return {};
        }
        it = buffers_.emplace(clip.get(), std::make_pair(clip, b)).first;
    }
    Voice& v = *chosen;
    v.active = true;
    v.loop = p.loop;
    // OpenAL positions mono buffers only, so a stereo clip is played flat whatever the caller
    // asked.
    v.spatial = p.spatial && clip->channels == 1;
    v.priority = p.priority;
    v.started = ++playSequence_;
    v.gain = std::max(0.f, p.gain);
    v.group = p.group;
    v.ignorePause = p.ignorePause;
    v.heldByPause = false;
    v.clip = clip;
    v.follow = p.follow;
    // Remembers that there was an object to follow. Update needs this to tell a sound whose object
    // is gone from one that never had any.
    v.following = static_cast<bool>(p.follow);
    const ALuint s = v.source;
    alSourcei(s, AL_BUFFER, static_cast<ALint>(it->second.second));
    alSourcei(s, AL_LOOPING, p.loop ? AL_TRUE : AL_FALSE);
    // OpenAL wants a pitch above zero; SetPitch keeps to the same range.
    alSourcef(s, AL_PITCH, std::clamp(p.pitch, 0.05f, 8.f));
    ApplyGain(v);
    float pos[3] = {0, 0, 0};
    if (v.spatial) {
        ToAl(v.following ? v.follow->position() : p.position, pos);
        alSourcei(s, AL_SOURCE_RELATIVE, AL_FALSE);
        alSourcef(s, AL_REFERENCE_DISTANCE, std::max(0.01f, p.referenceDistance));
        // The maximum is never let below the requested reference distance, which keeps the clamped
        // range the right way round.
        alSourcef(s, AL_MAX_DISTANCE, std::max(p.referenceDistance, p.maxDistance));
        alSourcef(s, AL_ROLLOFF_FACTOR, std::max(0.f, p.rolloff));
    } else {
        // The voice may have been spatial last time, so the flat settings are written out too; pos
        // is still zero, which puts the sound on the listener.
        alSourcei(s, AL_SOURCE_RELATIVE, AL_TRUE);
        alSourcef(s, AL_ROLLOFF_FACTOR, 0.f);
    }
    alSourcefv(s, AL_POSITION, pos);
    alSourcePlay(s);
    // Reached only for a sound that was started; the refused ones returned earlier.
    if (g_observer) g_observer(*clip, p);
    return {static_cast<uint32_t>(&v - voices_.data()), v.generation};
}

// Pauses or resumes the active voices and music, leaving alone voices marked ignorePause.
void AudioSystem::SetPaused(bool p) {
    // A repeated call must not get through: a second pause would find the sources already paused,
    // clear their held marks, and resume would then leave them silent.
    if (p == paused_) return;
    paused_ = p;
    BeginDeferred();
    auto hold = [&](ALuint source, bool& held) {
        if (p) {
            ALint state = 0;
            alGetSourcei(source, AL_SOURCE_STATE, &state);
            // Marks only what was really playing, so a one-shot that had just ended is not started
            // again at resume.
            held = state == AL_PLAYING;
            if (held) alSourcePause(source);
        } else if (held) {
            held = false;
            alSourcePlay(source);
        }
    };
    for (Voice& v : voices_)
        if (v.active && !v.ignorePause) hold(v.source, v.heldByPause);
    for (MusicSlot& m : music_)
        if (m.active) hold(m.source, m.heldByPause);
    EndDeferred();
}

// Starts a track in the other slot, fading it in while the current one fades out over the same
// time. The buffers are filled here, before the source starts.
void AudioSystem::PlayMusic(std::unique_ptr<AudioStream> stream, float fade) {
    if (!stream || stream->channels() < 1 || stream->channels() > 2 || stream->sampleRate() <= 0) return;
    // The slot that is not the current one (a slot still fading out from before is cut).
    const int next = currentMusic_ == 0 ? 1 : 0;
    // Has to follow the choice of next, because it resets currentMusic_ to -1 and the choice would
    // then always fall on slot 0, cutting a track there instead of fading it.
    StopMusic(fade);
    MusicSlot& m = music_[static_cast<size_t>(next)];
    alSourceStop(m.source);
    // Drops the old queue, which frees the slot's buffers for refilling.
    alSourcei(m.source, AL_BUFFER, 0);
    m.stream = std::move(stream);
    m.active = true;
    m.ended = false;
    m.level = fade > 0.f ? 0.f : 1.f;
    m.target = 1.f;
    // A fade of 2 s gives 0.5 per second. Without a fade the level already stands at its target
    // and the rate is not used.
    m.rate = fade > 0.f ? 1.f / fade : 0.f;
    const int ch = m.stream->channels();
    m.scratch.assign(static_cast<size_t>(kMusicBufferFrames * ch), 0);
    int queued = 0;
    for (ALuint b : m.buffers) {
        const size_t n = m.stream->Read(m.scratch);
        if (n == 0) break;
        alBufferData(b, ch == 2 ? AL_FORMAT_STEREO16 : AL_FORMAT_MONO16, m.scratch.data(),
                     static_cast<ALsizei>(n * sizeof(int16_t)), m.stream->sampleRate());
        alSourceQueueBuffers(m.source, 1, &b);
        ++queued;
        // A short read is the stream's end; Update then lets the queue drain without reading
        // again.
        if (n < m.scratch.size()) {
            m.ended = true;
            break;
        }
    }
    currentMusic_ = next;
    // The stream gave nothing at all, so there is no music to be current.
    if (queued == 0) {
        m.active = false;
        currentMusic_ = -1;
        return;
    }
    alSourcef(m.source, AL_GAIN, m.level * EffectiveGroup(AudioGroup::Music));
    if (!paused_) alSourcePlay(m.source);
}

// Only sets the fade going; Update lowers the level and frees the slot. With no fade the level
// drops to 0 now and the next Update stops the source.
void AudioSystem::StopMusic(float fade) {
    if (currentMusic_ < 0) return;
    MusicSlot& m = music_[static_cast<size_t>(currentMusic_)];
    m.target = 0.f;
    // The rate comes from the present level, so the fade takes the time asked even when it
    // interrupts a fade-in: from 0.5 over 2 s it is 0.25 per second. The floor keeps the rate
    // above zero at level 0.
    m.rate = fade > 0.f ? std::max(m.level, 0.001f) / fade : 0.f;
    if (fade <= 0.f) m.level = 0.f;
    currentMusic_ = -1;
}

// The per-frame step: voices, then the listener, then music, and last the loopback rendering,
// which hears the changes just made.
void AudioSystem::Update(float dt) {
    if (!context_) return;
    BeginDeferred();
    for (Voice& v : voices_) {
        if (!v.active) continue;
        if (v.following) {
            if (Transform* t = v.follow.Get()) {
                float pos[3];
                ToAl(t->position(), pos);
                alSourcefv(v.source, AL_POSITION, pos);
            } else if (v.loop) {
                // A loop on an object that is gone (a wrecked car, a reloaded level) ends with it.
                Release(v);
                continue;
            } else {
                v.following = false;  // a one-shot finishes where its object was
            }
        }
        // A looping source does not end by itself, and a held one is waiting for resume, so
        // neither is checked for its end.
        if (!v.loop && !v.heldByPause) {
            ALint state = 0;
            alGetSourcei(v.source, AL_SOURCE_STATE, &state);
            if (state == AL_STOPPED || state == AL_INITIAL) Release(v);
        }
    }
    // With no enabled listener the last position and orientation stay in force.
    if (AudioListener* l = AudioListener::Active()) {
        const Transform& t = l->transform();
        float pos[3], ori[6];
        ToAl(t.position(), pos);
        ToAl(t.forward(), ori);
        // OpenAL takes the orientation as six floats, forward then up.
        ToAl(t.up(), ori + 3);
        alListenerfv(AL_POSITION, pos);
        alListenerfv(AL_ORIENTATION, ori);
    }
    alListenerf(AL_GAIN, master_);
    for (size_t i = 0; i < music_.size(); ++i) {
        MusicSlot& m = music_[i];
        if (!m.active) continue;
        if (!paused_ && m.level != m.target) {
            // At rate 0.5 and dt 0.1 the level moves by 0.05, stopping at the target. A rate of 0
            // gives a step of 1, the whole range in one go.
            const float step = m.rate > 0.f ? m.rate * dt : 1.f;
            m.level = m.level < m.target ? std::min(m.target, m.level + step) : std::max(m.target, m.level - step);
        }
        alSourcef(m.source, AL_GAIN, m.level * EffectiveGroup(AudioGroup::Music));
        ALint processed = 0;
        alGetSourcei(m.source, AL_BUFFERS_PROCESSED, &processed);
        const int ch = m.stream->channels();
        while (processed-- > 0) {
            ALuint b = 0;
            alSourceUnqueueBuffers(m.source, 1, &b);
            // The remaining buffers are still taken off the queue, so its length can reach 0 and
            // end the slot.
            if (m.ended) continue;
            const size_t n = m.stream->Read(m.scratch);
            if (n > 0) {
                alBufferData(b, ch == 2 ? AL_FORMAT_STEREO16 : AL_FORMAT_MONO16, m.scratch.data(),
                             static_cast<ALsizei>(n * sizeof(int16_t)), m.stream->sampleRate());
                alSourceQueueBuffers(m.source, 1, &b);
            }
            // The last, partly filled buffer has been queued above and still plays out.
            if (n < m.scratch.size()) m.ended = true;
        }
        ALint queued = 0, state = 0;
        alGetSourcei(m.source, AL_BUFFERS_QUEUED, &queued);
        alGetSourcei(m.source, AL_SOURCE_STATE, &state);
        const bool fadedOut = m.target == 0.f && m.level <= 0.f;
        if (fadedOut || (queued == 0 && m.ended)) {
            alSourceStop(m.source);
            alSourcei(m.source, AL_BUFFER, 0);
            m.active = false;
            // The stream is let go only once its source has stopped and the slot is inactive.
            m.stream.reset();
            if (currentMusic_ == static_cast<int>(i)) currentMusic_ = -1;
        } else if (state == AL_STOPPED && queued > 0 && !paused_) {
            alSourcePlay(m.source);  // an underrun (a long hitch) stops a streaming source
        }
    }
    // Comes before Render so the deferred changes are part of the frames rendered for this step.
    EndDeferred();
    if (loopback_ && dt > 0.f) {
        // At 44100 Hz a dt of 0.0167 is 736.47 frames: 736 are rendered and 0.47 carried over, so
        // the total keeps pace with time.
        renderCarry_ += static_cast<double>(dt) * rate_;
        const int frames = static_cast<int>(renderCarry_);
        renderCarry_ -= frames;
        Render(frames);
    }
}

// Pulls frames out of the loopback device, which moves its playback on; nothing else does so in
// that mode. The samples are kept only while capturing.
void AudioSystem::Render(int frames) {
    if (!loopback_ || frames <= 0) return;
    // Rendered in pieces so a long hitch cannot ask for one huge buffer.
    constexpr int kChunk = 2048;
    renderScratch_.resize(static_cast<size_t>(kChunk) * 2);
    while (frames > 0) {
        const int n = std::min(frames, kChunk);
        renderSamples_(device_, renderScratch_.data(), n);
        if (capturing_) capture_.insert(capture_.end(), renderScratch_.begin(), renderScratch_.begin() + n * 2);
        frames -= n;
    }
}

// The engine g_system was looked up in; a different current engine makes Sys look again.
Engine* g_engine = nullptr;

// Clears the cached pointer so Sys cannot hand out a destroyed system.
AudioSystem::~AudioSystem() {
    Close();
    if (g_system == this) g_system = nullptr;
}

// Gives the current engine's audio system, or null without an engine, a system or an open context.
// The facade goes through this, which is why its calls do nothing when running silent.
AudioSystem* Sys() {
    if (!Engine::HasCurrent()) return nullptr;
    Engine* e = &Engine::Current();
    if (e != g_engine) {
        g_engine = e;
        g_system = e->GetSystem<AudioSystem>();
    }
    return g_system && g_system->context_ ? g_system : nullptr;
}

}  // namespace

// Can be called again to change the configuration: the system is added once, then closed and
// reopened. Returns false when it runs silent.
bool Audio::Init(const AudioConfig& config) {
    Engine& e = Engine::Current();
    AudioSystem* s = e.GetSystem<AudioSystem>();
    if (!s) s = &e.AddSystem<AudioSystem>(config);
    s->Close();
    s->config_ = config;
    g_engine = &e;
    g_system = s;
    return s->Open();
}

void Audio::Shutdown() {
    if (AudioSystem* s = Sys()) s->Close();
}

bool Audio::available() { return Sys() != nullptr; }
bool Audio::isLoopback() {
    AudioSystem* s = Sys();
    return s && s->loopback_;
}

VoiceHandle Audio::Play(const AudioClipPtr& clip, const SoundParams& params) {
    AudioSystem* s = Sys();
    return s ? s->Play(clip, params) : VoiceHandle{};
}

void Audio::Stop(VoiceHandle voice) {
    if (AudioSystem* s = Sys())
        if (Voice* v = s->Find(voice)) s->Release(*v);
}

// A finished one-shot still counts as playing until the next Update releases its voice.
bool Audio::IsPlaying(VoiceHandle voice) {
    AudioSystem* s = Sys();
    return s && s->Find(voice) != nullptr;
}

void Audio::SetPitch(VoiceHandle voice, float pitch) {
    if (AudioSystem* s = Sys())
        if (Voice* v = s->Find(voice)) alSourcef(v->source, AL_PITCH, std::clamp(pitch, 0.05f, 8.f));
}

void Audio::SetGain(VoiceHandle voice, float gain) {
    if (AudioSystem* s = Sys())
        if (Voice* v = s->Find(voice)) {
            v->gain = std::max(0.f, gain);
            s->ApplyGain(*v);
        }
}

void Audio::SetPosition(VoiceHandle voice, Vec3 position) {
    if (AudioSystem* s = Sys())
        if (Voice* v = s->Find(voice); v && v->spatial) {
            // Ends the following, or the next Update would put the sound back on its object.
            v->following = false;
            v->follow.Reset();
            float pos[3];
            ToAl(position, pos);
            alSourcefv(v->source, AL_POSITION, pos);
        }
}

void Audio::StopAll() {
    if (AudioSystem* s = Sys())
        for (Voice& v : s->voices_)
            if (v.active) s->Release(v);
}

void Audio::SetMasterGain(float gain) {
    if (AudioSystem* s = Sys()) {
        s->master_ = std::clamp(gain, 0.f, 1.f);
        alListenerf(AL_GAIN, s->master_);
    }
}
float Audio::masterGain() {
    AudioSystem* s = Sys();
    return s ? s->master_ : 0.f;
}

void Audio::SetGroupGain(AudioGroup group, float gain) {
    if (AudioSystem* s = Sys()) {
        // An infinite or NaN gain counts as silence, since clamping would let NaN through.
        s->groupGain_[static_cast<size_t>(group)] = std::isfinite(gain) ? std::clamp(gain, 0.f, 1.f) : 0.f;
        s->ApplyGroupGains();
    }
}
float Audio::groupGain(AudioGroup group) {
    AudioSystem* s = Sys();
    return s ? s->groupGain_[static_cast<size_t>(group)] : 0.f;
}
void Audio::SetGroupMuted(AudioGroup group, bool muted) {
    if (AudioSystem* s = Sys()) {
        s->muted_[static_cast<size_t>(group)] = muted;
        s->ApplyGroupGains();
    }
}
bool Audio::groupMuted(AudioGroup group) {
    AudioSystem* s = Sys();
    return s && s->muted_[static_cast<size_t>(group)];
}

void Audio::SetPaused(bool paused) {
    if (AudioSystem* s = Sys()) s->SetPaused(paused);
}
bool Audio::paused() {
    AudioSystem* s = Sys();
    return s && s->paused_;
}

void Audio::PlayMusic(std::unique_ptr<AudioStream> stream, float fadeSeconds) {
    if (AudioSystem* s = Sys()) s->PlayMusic(std::move(stream), fadeSeconds);
}
void Audio::StopMusic(float fadeSeconds) {
    if (AudioSystem* s = Sys()) s->StopMusic(fadeSeconds);
}
// False as soon as StopMusic is called, even while the track is still fading out.
bool Audio::musicPlaying() {
    AudioSystem* s = Sys();
    return s && s->currentMusic_ >= 0;
}
float Audio::musicFadeLevel() {
    AudioSystem* s = Sys();
    return s && s->currentMusic_ >= 0 ? s->music_[static_cast<size_t>(s->currentMusic_)].level : 0.f;
}

// Kept outside the system, so it can be set before Init and outlives Shutdown.
void Audio::SetPlayObserver(PlayObserver observer) { g_observer = observer; }

int Audio::liveVoices() {
    AudioSystem* s = Sys();
    if (!s) return 0;
    return static_cast<int>(
        std::count_if(s->voices_.begin(), s->voices_.end(), [](const Voice& v) { return v.active; }));
}
int Audio::voiceCount() {
    AudioSystem* s = Sys();
    return s ? static_cast<int>(s->voices_.size()) : 0;
}

void Audio::StartCapture() {
    if (AudioSystem* s = Sys()) {
        s->capturing_ = true;
        s->capture_.clear();
    }
}
// Ends the capture and hands the samples over without copying; they are interleaved stereo.
std::vector<float> Audio::TakeCapture() {
    AudioSystem* s = Sys();
    if (!s) return {};
    s->capturing_ = false;
    return std::move(s->capture_);
}
void Audio::RenderLoopback(int frames) {
    if (AudioSystem* s = Sys()) s->Render(frames);
}
int Audio::sampleRate() {
    AudioSystem* s = Sys();
    return s ? s->rate_ : 0;
}

// The same step as at the end of a frame, with the caller's own time.
void Audio::Update(float unscaledDt) {
    if (AudioSystem* s = Sys()) s->Update(unscaledDt);
}

}  // namespace engine
