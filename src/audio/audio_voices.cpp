// Voices: the pool of mixer sources with one voice each, allocation and
// stealing, starting, stopping, pausing, the state queries and the
// per-frame tick.
#include <algorithm>
#include <cmath>

#include "audio/audio_buffer_sounds.h"
#include "audio/audio_debug_draw.h"
#include "audio/audio_engine.h"
#include "audio/audio_groups.h"
#include "audio/ogg_audio.h"
#include "audio/mixer_api.h"
#include "diag/graphics_perf.h"
#include "platform/clock.h"
#include "config/options.h"
#include "config/run_config.h"
#include "value/console.h"

// Grows on demand up to the source count. Voices are not removed one by one; an inactive one is
// reused, so its source index stays fixed.
std::vector<std::unique_ptr<CNoise>> g_AudioVoices;
int g_NumSources = 128;
int g_MaxNumPlayingSounds = 127;
// The next handle. It starts above BASE_SOUND_INDEX so that handles and sound ids can share one
// parameter in the public functions.
int g_NoiseHandleIndex = BASE_SOUND_INDEX + 1;
uint32_t g_GlobalListenerMask = 1;
bool g_bAudioInterupt = false;

namespace {

// Given to a voice that is fading out, so that it is the first choice when a voice has to be
// stolen.
constexpr float kStoppingPriority = -1000000000.0f;
constexpr float kAudioMaxDistance = 100000.0f;
// The overlay switch of the audio debug table.
constexpr int kAudioDebugFlag = 0x10;
// A new mixer source's falloff.
constexpr float kSourceReferenceDistance = 1.0f;
constexpr float kSourceRolloff = 1.0f;
// The largest source pool a game may ask for (a multiple of 4): each
// source has a voice, and its Ogg channel a 32 KB decoding block.
constexpr int kMaxSources = 512;

// Entry i belongs to the voice whose sourceIndex is i and to the Ogg channel of the same index. A
// 0 means there is no source.
std::vector<int> g_pAudioSources;  // source names, by source index

// Either switch is enough. The functions that test it give up before they touch a voice or source.
bool EngineOff()
{
    return g_fNoAudio || !g_UseNewAudio;
}

// A voice without a source reads as QAL_INITIAL, which the callers treat as not playing.
int SourceState(const CNoise* v)
{
    int state = QAL_INITIAL;
    const int source = Audio_SourceOf(v);
    if (source != 0) qalGetSourcei(source, QAL_SOURCE_STATE, &state);
    return state;
}

// Reading the error also clears it, as in OpenAL. Called before a group of calls it keeps an old
// error from being blamed on them. The format must take exactly one int.
void LogPendingError(const char* format, int value)
{
    const int error = qalGetError();
    if (error != QAL_NO_ERROR) dbg_csol->Output(format, value);
}

void CheckAL(const char* text)
{
    const int error = qalGetError();
    if (error != QAL_NO_ERROR) dbg_csol->Output("OpenAL error: %d (%s)\n", error, text);
}

bool IsOggSound(const cAudio_Sound* s)
{
    return s != nullptr && (s->streamed || s->compressed);
}

}  // namespace

// Answers 0 for a null voice, a bad index, or after the source table was cleared; callers that
// depend on a real source compare with 0.
int Audio_SourceOf(const CNoise* voice)
{
    if (voice == nullptr || voice->sourceIndex < 0 || static_cast<size_t>(voice->sourceIndex) >= g_pAudioSources.size())
        return 0;
    return g_pAudioSources[static_cast<size_t>(voice->sourceIndex)];
}

// ---------------------------------------------------------------------------
// Set-up and tear-down

void Audio_CreateSources(int n)
{
    g_NumSources = n;
    g_MaxNumPlayingSounds = n - 1;
    // Zeros first, so that sources which could not be made read as "no source" through
    // Audio_SourceOf.
    g_pAudioSources.assign(static_cast<size_t>(n), 0);
    qalGetError();
    qalGenSources(n, g_pAudioSources.data());
    const int error = qalGetError();
    if (error != QAL_NO_ERROR) dbg_csol->Output("Error creating audio sources %d\n", error);
    // Must follow the creation of the sources, because the Ogg channels are given their names.
    g_OggAudio.Init(4, n, g_pAudioSources);
    g_MaxNumPlayingSounds = n;
}

void Audio_Init()
{
    if (g_fNoAudio) {
        // With this cleared, the later entry points that test g_UseNewAudio alone, Audio_Quit
        // among them, also do nothing.
        g_UseNewAudio = false;
        return;
    }
    if (!g_UseNewAudio) return;
    g_pAudioListener = std::make_unique<CListener>();
    GraphicsPerf::ms_pfnDisplayAudio = QXAudioDrawDebug;
    GraphicsPerf::ms_pfnDisplayAudioSync = OggAudioSyncDrawDebug;
    // With the starting value of 127 this makes 128 sources.
    Audio_CreateSources(g_MaxNumPlayingSounds + 1);
    qalDistanceModel(QAL_INVERSE_DISTANCE);
    // Forward vector, then up vector, in OpenAL's order: facing along positive z with positive y
    // up.
    const float orientation[6] = {0, 0, 1, 0, 1, 0};
    std::copy(orientation, orientation + 6, g_pAudioListener->orientation);
    qalListener3f(QAL_POSITION, 0, 0, 0);
    qalListenerfv(QAL_ORIENTATION, orientation);
    CheckAL("Audio_Init");
}

namespace {

void DeleteSources()
{
    // Stopped and detached before deletion, so that no source still plays or holds a buffer when
    // its name goes.
    for (int source : g_pAudioSources) {
        qalSourceStop(source);
        qalSourcei(source, QAL_BUFFER, 0);
    }
    if (!g_pAudioSources.empty()) qalDeleteSources(static_cast<int>(g_pAudioSources.size()), g_pAudioSources.data());
    g_pAudioSources.clear();
}

}  // namespace

// Rebuilds the whole pool for another size. Playing sounds are cut off and their handles become
// invalid, since the voices are destroyed.
void Audio_SetNumChannels(int n)
{
    if (!g_UseNewAudio) return;
    if (n < 2) n = 2;
    if (n > kMaxSources) {
        dbg_csol->Output("Audio channel count %d is above the largest, %d\n", n, kMaxSources);
        n = kMaxSources;
    }
    // Rounds up to a multiple of 4: 5 becomes 8, and the smallest request, 2, becomes 4. The upper
    // limit is itself a multiple of 4, so rounding cannot pass it.
    n = (n + 3) / 4 * 4;
    // Compared after rounding, so asking for 126 while 128 sources exist cuts nothing off.
    if (n == g_NumSources) return;
    dbg_csol->Output("Audio setting channel count to %d\n", n);
    if (!g_fNoAudio) Audio_StopAll(true);
    // The Ogg side goes first because its channels use the sources; the emitters let go of their
    // voices before the voices are destroyed. Keep this order.
    g_OggAudio.Quit();
    DeleteSources();
    Audio_ClearEmitterVoices();
    g_AudioVoices.clear();
    Audio_CreateSources(n);
}

// Tears down in the order of use: voices are stopped, decoding ends, then the streams, groups and
// sources that it used are released, and the voices and names go last. The counters return to
// their starting values for a later Audio_Init.
void Audio_Quit()
{
    if (!g_UseNewAudio) return;
    if (!g_fNoAudio) Audio_StopAll(true);
    g_OggAudio.Quit();
    Audio_ReleaseStreams(true);
    g_AudioGroups.Finalise();
    Audio_ClearEmitterVoices();
    DeleteSources();
    g_AudioSounds.clear();
    Audio_FreeBufferSoundTables();
    Audio_FreeRecorders();
    g_AudioVoices.clear();
    g_AudioNames.clear();
    g_AudioGroupNames.clear();
    g_NumSources = 128;
    g_MaxNumPlayingSounds = 127;
    g_NoiseHandleIndex = BASE_SOUND_INDEX + 1;
    // The next start is not suspended.
    g_bAudioInterupt = false;
    g_OggAudio.Unsuspend();
}

// ---------------------------------------------------------------------------
// Allocation and starting

void Audio_SetNoiseInactive(CNoise* voice)
{
    voice->active = false;
    voice->stopCountdown = 0;
    voice->stopRequested = false;
    if (voice->emitter != nullptr) voice->emitter->RemoveNoiseFromEmitter(voice);
    // A play queue's played buffers are taken back and reported.
    if (voice->soundId >= kPlayQueueBase && voice->soundId < kStreamBase)
        Audio_Unqueue_Processed_Buffers(voice, voice->soundId, true);
    const int source = Audio_SourceOf(voice);
    // Buffer 0 detaches what the source still holds, so it comes after the queue's buffers were
    // taken back.
    if (source != 0) qalSourcei(source, QAL_BUFFER, 0);
}

// Finds a voice in four steps: the queue's own, a free or finished one, a new one, and last the
// one with the lowest priority below the request. Null means the sound is not important enough to
// play. The voice is returned with its old settings, so the caller must set it up and start it.
CNoise* Audio_GetSoundSourceToPlay(int id, double priority)
{
    if (g_fNoAudio) return nullptr;
    const cAudio_Sound* sound = Audio_GetSound(id);
    const bool oggRequest = IsOggSound(sound);
    // A play queue keeps its voice.
    if (sound != nullptr && sound->isQueue)
        if (CNoise* v = Audio_GetNoiseFromQueuedSoundID(id)) return v;
    for (auto& v : g_AudioVoices) {
        // A voice whose queue still has buffers is not free.
        if (Audio_VoiceHoldsQueue(v.get())) continue;
        if (!v->active) return v.get();
        if (!v->oggVoice) {
            const int state = SourceState(v.get());
            // A buffer sound that ran out is noticed here, by its source's state; the tick does
            // not mark it inactive.
            if (state == QAL_INITIAL || state == QAL_STOPPED) {
                Audio_SetNoiseInactive(v.get());
                return v.get();
            }
        } else if (oggRequest && v->stopRequested && v->stopCountdown == 0) {
            if (v->emitter != nullptr) v->emitter->RemoveNoiseFromEmitter(v.get());
            return v.get();
        }
    }
    // Two limits: the playing limit, and the number of sources, because each new voice takes the
    // source at its own index.
    if (static_cast<int>(g_AudioVoices.size()) < g_MaxNumPlayingSounds &&
        g_AudioVoices.size() < g_pAudioSources.size()) {
        auto v = std::make_unique<CNoise>();
        v->sourceIndex = static_cast<int32_t>(g_AudioVoices.size());
        v->listenerMask = g_GlobalListenerMask;
        g_AudioVoices.push_back(std::move(v));
        return g_AudioVoices.back().get();
    }
    if (g_AudioVoices.empty()) return nullptr;
    CNoise* lowest = nullptr;
    for (auto& v : g_AudioVoices) {
        // An Ogg voice does not give up its source at once when stopped, so a buffer sound must
        // not steal it.
        if (!oggRequest && v->oggVoice) continue;
        // Strictly lower, and the first of equals: with voices at 5, 3 and 3, a request of 4 takes
        // the second voice, while a request of 3 gets none.
        if (v->priority < priority && (lowest == nullptr || v->priority < lowest->priority)) lowest = v.get();
    }
    if (lowest == nullptr) return nullptr;
    Audio_StopSoundNoise(lowest, true);
    return lowest;
}

// Starts a voice that is already set up, by one of three ways: a play queue whose buffers are on
// the source, an Ogg channel, or one prepared buffer. On success it clears stopRequested and marks
// the voice active; on false the voice's flags are unchanged and the caller has to free it.
bool Audio_StartSoundNoise(cAudio_Sound* sound, CNoise* voice)
{
    const int source = Audio_SourceOf(voice);
    if (source == 0 || sound == nullptr) return false;
    if (sound->isQueue) {
        qalSourcePlay(source);
        voice->stopRequested = false;
        voice->oggVoice = false;
        voice->active = true;
        return true;
    }
    if (IsOggSound(sound)) {
        if (sound->streamed) Ogg_FindStreamPath(sound);
        if (g_OggAudio.Play_Sound(voice->sourceIndex, sound, voice->loop, sound->startPosition, voice->listenerMask,
                                  -1) == -1)
            return false;
        voice->stopRequested = false;
        voice->oggVoice = true;
        voice->active = true;
        return true;
    }
    // 0 was not prepared and -1 was freed; neither names a buffer.
    if (sound->audioBuffer < 1) return false;
    qalSourcei(source, QAL_BUFFER, sound->audioBuffer);
    qalBufferDebugName(sound->audioBuffer, sound->fileName.c_str());
    if (qalGetError() != QAL_NO_ERROR) dbg_csol->Output("%s", "Error setting sample buffer\n");
    qalSourcei(source, QAL_LOOPING, voice->loop ? 1 : 0);
    if (sound->startPosition > 0.0f) {
        qalSourcef(source, QAL_SEC_OFFSET, sound->startPosition);
        const int error = qalGetError();
        if (error != QAL_NO_ERROR)
            dbg_csol->Output("OpenAL error: %d (%s)\n", error, "set track position offset failed");
    }
    // The call names no source and so sets a mask for the mixer as a whole; it has to stand right
    // before the play call, here and when resuming, or another voice's mask could apply.
    qalcSetListenerMask(voice->listenerMask);
    qalSourcePlay(source);
    voice->stopRequested = false;
    voice->oggVoice = false;
    voice->active = true;
    return true;
}

namespace {

// Starts a programmed voice; a voice that did not start is freed again and
// the caller answers -1, so a handle always names a sound that plays.
int StartOrRefuse(cAudio_Sound* sound, CNoise* voice, int id)
{
    if (Audio_StartSoundNoise(sound, voice)) return voice->handle;
    dbg_csol->Output("Error: sound %d could not start\n", id);
    Audio_SetNoiseInactive(voice);
    return -1;
}

// Gives the voice a fresh handle at each play, so an old handle no longer finds a voice that was
// reused. Gain and priority are set again because a stop leaves them at 0 and at the stopping
// value.
void SetVoice(CNoise* v, int id, int loop, double priority)
{
    v->handle = g_NoiseHandleIndex++;
    v->soundId = id;
    v->gain = 1.0f;
    v->gainFadeTicks = 0;
    v->loop = loop > 0;
    v->priority = static_cast<float>(priority);
}

}  // namespace

// Plays at the listener, without position. Answers the voice's handle, 0 when no such sound
// exists, and -1 when it cannot play now: engine off, group not loaded, no voice free, or a failed
// start.
int Audio_PlaySound(int id, double priority, int loop)
{
    if (EngineOff()) return -1;
    cAudio_Sound* sound = Audio_SoundToPlay(id);
    if (sound == nullptr) return 0;
    if (!Audio_GroupLoadedToPlay(id, sound)) return -1;
    CNoise* v = Audio_GetSoundSourceToPlay(id, priority);
    if (v == nullptr) return -1;
    // A play queue plays once at a time.
    if (sound->isQueue && SourceState(v) == QAL_PLAYING) return -1;
    LogPendingError("Error before playing sample %d\n", id);
    SetVoice(v, id, loop, priority);
    v->listenerMask = g_GlobalListenerMask;
    const int source = Audio_SourceOf(v);
    qalSourcef(source, QAL_MAX_DISTANCE, kAudioMaxDistance);
    // A source that last played on an emitter or at a place keeps that
    // falloff: back to a new source's, under which a sound at the listener
    // is not attenuated.
    qalSourcef(source, QAL_REFERENCE_DISTANCE, kSourceReferenceDistance);
    qalSourcef(source, QAL_ROLLOFF_FACTOR, kSourceRolloff);
    // The sound's own gain is enough at the start, as the voice's gain was just set to 1; the tick
    // multiplies in the others.
    qalSourcef(source, QAL_GAIN, sound->gain);
    qalSourcef(source, QAL_PITCH, sound->pitch);
    // Relative to the listener at position zero, so the sound follows the listener wherever it
    // moves.
    qalSourcei(source, QAL_SOURCE_RELATIVE, 1);
    qalSource3f(source, QAL_POSITION, 0, 0, 0);
    qalSource3f(source, QAL_VELOCITY, 0, 0, 0);
    const int result = StartOrRefuse(sound, v, id);
    LogPendingError("Error playing simple sound %d\n", id);
    return result;
}

int Audio_PlaySoundAt(int id, float x, float y, float z, float falloffRef, float falloffMax, float falloffFactor,
                      int loop, double priority)
{
    if (EngineOff()) return -1;
    cAudio_Sound* sound = Audio_SoundToPlay(id);
    if (sound == nullptr) return 0;
    if (!Audio_GroupLoadedToPlay(id, sound)) return 0;
    CNoise* v = Audio_GetSoundSourceToPlay(id, priority);
    if (v == nullptr) return -1;
    if (qalGetError() != QAL_NO_ERROR) dbg_csol->Output("%s", "Error prior to playing sample\n");
    SetVoice(v, id, loop, priority);
    const int source = Audio_SourceOf(v);
    // Absolute coordinates: the sound stays at its place while the listener moves. The source may
    // have been relative in its last play, so this must be set each time.
    qalSourcei(source, QAL_SOURCE_RELATIVE, 0);
    qalSourcef(source, QAL_GAIN, sound->gain);
    qalSourcef(source, QAL_PITCH, sound->pitch);
    if (qalGetError() != QAL_NO_ERROR) dbg_csol->Output("%s", "Error setting sample buffer\n");
    qalSourcef(source, QAL_MAX_DISTANCE, falloffMax);
    if (qalGetError() != QAL_NO_ERROR) dbg_csol->Output("%s", "Error playing sample\n");
    qalSourcef(source, QAL_REFERENCE_DISTANCE, falloffRef);
    qalSourcef(source, QAL_ROLLOFF_FACTOR, falloffFactor);
    qalSource3f(source, QAL_POSITION, x, y, z);
    qalSource3f(source, QAL_VELOCITY, 0, 0, 0);
    if (qalGetError() != QAL_NO_ERROR) dbg_csol->Output("%s", "Error updating sample position\n");
    return StartOrRefuse(sound, v, id);
}

// ---------------------------------------------------------------------------
// Stopping, pausing, resuming

void Audio_StopSoundNoise(CNoise* voice, bool immediate)
{
    if (voice == nullptr || g_fNoAudio || !voice->active) return;
    const int source = Audio_SourceOf(voice);
    if (!immediate) {
        if (voice->stopCountdown == 0) {
            voice->stopCountdown = 1;
            voice->gain = 0.0f;
            // A voice on its way out is the first to be stolen.
            voice->priority = kStoppingPriority;
            qalSourcef(source, QAL_GAIN, 0.0f);
        }
        return;
    }
    voice->stopRequested = true;
    if (IsOggSound(Audio_GetSound(voice->soundId))) {
        // The voice ends when its channel reports the end.
        g_OggAudio.Stop_Sound(voice->sourceIndex);
        return;
    }
    qalSourceStop(source);
    const int error = qalGetError();
    if (error != QAL_NO_ERROR) dbg_csol->Output("Error stopping sound %d error code %d\n", voice->soundId, error);
    Audio_SetNoiseInactive(voice);
}

// Voices that are stopping are left out, so a handle stops working as soon as its stop is asked
// for, although the source is muted and still running.
CNoise* Audio_GetNoiseFromID(int handle)
{
    for (auto& v : g_AudioVoices)
        if (v->active && v->stopCountdown == 0 && v->handle == handle) return v.get();
    return nullptr;
}

// A handle stops one voice, a sound id every voice that plays that sound. An unknown handle gives
// null, which Audio_StopSoundNoise ignores.
void Audio_StopSound(int id)
{
    if (EngineOff()) return;
    if (id >= BASE_SOUND_INDEX) return Audio_StopSoundNoise(Audio_GetNoiseFromID(id), false);
    for (auto& v : g_AudioVoices)
        if (v->soundId == id && !v->stopRequested && v->stopCountdown == 0 && v->active)
            Audio_StopSoundNoise(v.get(), false);
}

void Audio_StopAll(bool immediate)
{
    if (EngineOff()) return;
    for (auto& v : g_AudioVoices) Audio_StopSoundNoise(v.get(), immediate);
}

// Ogg sounds are paused through their channel and others at the source. A source that is not
// playing is left alone, so pausing twice does no harm.
void Audio_PauseSoundNoise(CNoise* voice)
{
    if (voice == nullptr || !voice->active || Audio_GetSound(voice->soundId) == nullptr) return;
    if (IsOggSound(Audio_GetSound(voice->soundId))) return g_OggAudio.Pause_Sound(voice->sourceIndex);
    const int source = Audio_SourceOf(voice);
    if (SourceState(voice) != QAL_PLAYING) return;
    qalSourcePause(source);
    const int error = qalGetError();
    if (error != QAL_NO_ERROR) dbg_csol->Output("Error pausing sound %d error code %d\n", voice->soundId, error);
}

void Audio_ResumeSoundNoise(CNoise* voice)
{
    if (voice == nullptr || !voice->active || Audio_GetSound(voice->soundId) == nullptr) return;
    if (IsOggSound(Audio_GetSound(voice->soundId))) return g_OggAudio.Resume_Sound(voice->sourceIndex);
    const int source = Audio_SourceOf(voice);
    // Playing a source that is not paused would start it from the beginning, as in OpenAL.
    if (SourceState(voice) != QAL_PAUSED) return;
    qalcSetListenerMask(voice->listenerMask);
    qalSourcePlay(source);
    const int error = qalGetError();
    if (error != QAL_NO_ERROR) dbg_csol->Output("Error resuming sound %d error code %d\n", voice->soundId, error);
}

namespace {

// Calls fn once for a handle, with null when the handle is not found, or for each voice with that
// sound id, inactive ones included. So fn must accept both; the pause and resume functions do.
template <typename Fn>
void ForVoicesOf(int id, Fn fn)
{
    if (EngineOff()) return;
    if (id >= BASE_SOUND_INDEX) return fn(Audio_GetNoiseFromID(id));
    for (auto& v : g_AudioVoices)
        if (v->soundId == id) fn(v.get());
}

}  // namespace

void Audio_PauseSound(int id)
{
    ForVoicesOf(id, Audio_PauseSoundNoise);
}

void Audio_ResumeSound(int id)
{
    ForVoicesOf(id, Audio_ResumeSoundNoise);
}

void Audio_PauseAll()
{
    if (EngineOff()) return;
    for (auto& v : g_AudioVoices) Audio_PauseSoundNoise(v.get());
}

void Audio_ResumeAll()
{
    if (EngineOff()) return;
    for (auto& v : g_AudioVoices) Audio_ResumeSoundNoise(v.get());
}

// ---------------------------------------------------------------------------
// Queries

bool Audio_NoiseIsPlaying(const CNoise* voice)
{
    if (voice == nullptr || !voice->active) return false;
    const cAudio_Sound* s = Audio_GetSound(voice->soundId);
    // The source's state is not asked for Ogg voices: they count as playing until their channel
    // has reported the end and the voice is made inactive.
    if (IsOggSound(s)) return true;
    const int state = SourceState(voice);
    // A paused voice counts as playing too, so both queries can be true at once.
    return state == QAL_PLAYING || state == QAL_PAUSED;
}

bool Audio_NoiseIsPaused(const CNoise* voice)
{
    return voice != nullptr && voice->active && SourceState(voice) == QAL_PAUSED;
}

bool Audio_SoundIsPlaying(int id)
{
    if (EngineOff()) return false;
    if (id >= BASE_SOUND_INDEX) return Audio_NoiseIsPlaying(Audio_GetNoiseFromID(id));
    for (auto& v : g_AudioVoices)
        if (v->soundId == id && Audio_NoiseIsPlaying(v.get())) return true;
    return false;
}

bool Audio_SoundIsPaused(int id)
{
    if (EngineOff()) return false;
    if (id >= BASE_SOUND_INDEX) return Audio_NoiseIsPaused(Audio_GetNoiseFromID(id));
    for (auto& v : g_AudioVoices)
        if (v->soundId == id && Audio_NoiseIsPaused(v.get())) return true;
    return false;
}

bool Audio_Exists(int id)
{
    if (g_fNoAudio) return false;
    if (id >= BASE_SOUND_INDEX) return Audio_NoiseIsPlaying(Audio_GetNoiseFromID(id));
    return id >= 0 && id < Audio_Number() && g_AudioSounds[static_cast<size_t>(id)] != nullptr;
}

int Audio_GetSoundType(int id)
{
    if (g_fNoAudio) return -1;
    const cAudio_Sound* s = Audio_GetSound(id);
    // 1 for a streamed sound, 0 for one held in memory, -1 when there is none.
    return s == nullptr ? -1 : (s->streamed ? 1 : 0);
}

int Audio_Model()
{
    return g_UseNewAudio ? 1 : 0;
}

const char* Audio_GetDeviceName()
{
    return qalcGetString(qalcGetContextsDevice(qalcGetCurrentContext()), QALC_DEVICE_SPECIFIER);
}

void Audio_Debug(bool on)
{
    // The whole switch word: on shows the audio table alone, off shows
    // nothing.
    GraphicsPerf::ms_DisplayFlags = on ? kAudioDebugFlag : 0;
}

// ---------------------------------------------------------------------------
// Suspension and the tick

void Audio_Suspend()
{
    dbg_csol->Output("%s", "Suspending Audio...\n");
    // Makes Audio_Tick return at once, so fades, stop countdowns and recording stand still until
    // Audio_Unsuspend.
    g_bAudioInterupt = true;
    g_OggAudio.Suspend();
    dbg_csol->Output("%s", "Audio Suspended\n");
}

void Audio_Unsuspend()
{
    // Without a suspension before it this does nothing.
    if (!g_bAudioInterupt) return;
    g_bAudioInterupt = false;
    g_OggAudio.Unsuspend();
}

// One frame's work. Sound gains are moved on before the voices, so that the gain sent to a source
// already holds this frame's fade step; emitters, recorders and play queues follow.
void Audio_Tick()
{
    if (EngineOff() || g_bAudioInterupt) return;
    const int64_t now = Timing_Time();
    int64_t expected = 0;
    // Stored only while the value is 0, so the mixer's timestamp keeps the first tick's time;
    // g_audioTimestamp beside it is renewed on every tick.
    g_mixerTimestamp.compare_exchange_strong(expected, now);
    g_audioTimestamp.store(now);
    g_AudioGroups.Update();
    if (g_pAudioListener != nullptr) g_pAudioListener->Update();
    CheckAL("Audio_Tick Start");
    g_OggAudio.Tick(g_AudioVoices);
    for (auto& s : g_AudioSounds) {
        if (s == nullptr || s->gainFadeTicks <= 0) continue;
        // One step a tick for gainFadeTicks ticks: from 1.0 with a step of -0.1 and 5 ticks left,
        // the gain ends near 0.5.
        s->gain = std::clamp(s->gain + s->gainStep, 0.0f, 1.0f);
        --s->gainFadeTicks;
    }
    Audio_FadeBufferSounds();
    for (auto& v : g_AudioVoices) {
        if (!v->active) continue;
        if (v->stopCountdown != 0) {
            // A stop sets the countdown to 1. The first tick makes it 2, the second finds 2 and
            // stops the voice for good. A buffer voice is then inactive; an Ogg voice that is
            // still active goes back to 0 on the third tick, which lets Audio_GetSoundSourceToPlay
            // hand it to another Ogg sound.
            const int old = v->stopCountdown++;
            if (old == 2) Audio_StopSoundNoise(v.get(), true);
            else if (old > 2) v->stopCountdown = 0;
            continue;
        }
        if (v->gainFadeTicks > 0) {
            v->gain += v->gainStep;
            // Written as a negated test so that a gain that is not a number also becomes 0.
            if (!(v->gain >= 0.0f)) v->gain = 0.0f;
            if (v->gain > 1.0f) v->gain = 1.0f;
            --v->gainFadeTicks;
        }
        const cAudio_Sound* s = Audio_GetSound(v->soundId);
        const int source = Audio_SourceOf(v.get());
        const float emitterGain = v->emitter != nullptr ? v->emitter->gain : 1.0f;
        // The three gains multiply: a sound at 0.5, a voice at 0.8 and an emitter at 0.5 give 0.2.
        // A missing sound or emitter counts as 1.
        if (source != 0) qalSourcef(source, QAL_GAIN, (s != nullptr ? s->gain : 1.0f) * v->gain * emitterGain);
    }
    Audio_UpdateEmitters();
    Audio_RecordingTick();
    Audio_PlayQueuesTick();
    // What the mixer had to skip is said here, off the audio thread.
    qalcReportSkipped(qalcGetContextsDevice(qalcGetCurrentContext()));
    CheckAL("Audio_Tick End");
}
