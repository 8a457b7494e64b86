// Gain with timed fades, pitch, sound length, track position, the falloff
// model and the master gain.
#include <algorithm>
#include <cfloat>
#include <cmath>

#include "audio/audio_engine.h"
#include "audio/mixer_api.h"
#include "audio/ogg_audio.h"
#include "room/room.h"
#include "config/frame_clock.h"
#include "config/options.h"
#include "config/run_config.h"
#include "value/console.h"
#include "value/game_format.h"

namespace {

bool EngineOff()
{
    return g_fNoAudio || !g_UseNewAudio;
}

// Accepts null. A streamed or compressed sound gets its length and position from the Ogg side; any
// other sound gets them from its mixer buffer.
bool IsOggSound(const cAudio_Sound* s)
{
    return s != nullptr && (s->streamed || s->compressed);
}

float EmitterGain(const CNoise* v)
{
    return v->emitter != nullptr ? v->emitter->gain : 1.0f;
}

// The mixer holds one gain per source, the product of the sound's gain, the voice's gain and its
// emitter's gain, so a change to one factor means sending all three again. A sound at 0.5 with a
// voice at 0.8 and no emitter gives 0.4. A voice without a source keeps its stored gain and
// nothing is sent.
void SetGainForNoiseImmediate(CNoise* v)
{
    const int source = Audio_SourceOf(v);
    if (!v->active || source == 0) return;
    qalSourcef(source, QAL_GAIN, Audio_GetGainFromSoundID(v->soundId) * v->gain * EmitterGain(v));
}

void SetGainForSoundImmediate(int id)
{
    for (auto& v : g_AudioVoices)
        if (v->soundId == id) SetGainForNoiseImmediate(v.get());
}

// Starts a fade of `gain`/`step`/`ticks` towards target, or sets it at once.
// Answers true when the gain was set at once (the caller applies it).
bool FadeOrSet(float& gain, float& step, int32_t& ticks, float target, int milliseconds)
{
    // Only 0 means at once; a negative time becomes a fade of one tick. Going from 1.0 to 0.0 in
    // 1000 ms at 30 ticks a second gives 30 ticks of -1/30 each. The gain itself does not move
    // here.
    if (milliseconds != 0) {
        const int n = Audio_FadeTicks(milliseconds);
        step = (target - gain) / static_cast<float>(n);
        ticks = n;
        return false;
    }
    // A gain already at its target still falls through while a fade is running, because the
    // remaining ticks have to be dropped.
    if (target == gain && ticks <= 0) return false;
    gain = target;
    ticks = 0;
    return true;
}

// Zero and negative pitches become 0.0039, so the mixer never receives them. The caller has
// already refused NaN.
float ClampPitch(float pitch)
{
    if (pitch < 0.0039f) return 0.0039f;
    return std::min(pitch, 256.0f);
}

}  // namespace

bool Audio_FiniteOrRefused(double value, const char* entry, const char* what)
{
    if (std::isfinite(value)) return true;
    dbg_csol->Output("%s: a %s that is not a finite number is ignored\n", entry, what);
    return false;
}

// Works in whole milliseconds per tick, so the result is rounded: at 60 ticks a second a tick
// counts as 16 ms, and 1000 ms becomes 62 ticks. Without a running room the rate is taken as 30.
int Audio_FadeTicks(int milliseconds)
{
    int rate = 30;
    if (g_isOrvex) {
        // Above 1000 frames a second a tick is 1 ms all the same; the bound
        // keeps the conversion in range (NaN gives 0).
        const double fps = g_GameTimer.GetFPS();
        rate = fps >= 1000.0 ? 1000 : fps > 0.0 ? static_cast<int>(fps) : 0;
    } else if (Run_Room != nullptr) {
        rate = Run_Room->m_Speed;
    }
    // A rate of 0 or less counts as one tick a second, which avoids dividing by zero. A room speed
    // above 1000 would round to 0 ms, so it is raised to 1.
    const int perTick = rate > 0 ? std::max(1, 1000 / rate) : 1000;
    // At least one tick, since FadeOrSet divides by the result.
    return std::max(1, milliseconds / perTick);
}

void Audio_SetGainForNoise(CNoise* voice, float gain, int milliseconds)
{
    // Null is accepted because Audio_SoundGain passes on the result of its handle lookup
    // unchecked.
    if (g_fNoAudio || voice == nullptr || !Audio_FiniteOrRefused(gain, "audio_sound_gain", "gain")) return;
    if (FadeOrSet(voice->gain, voice->gainStep, voice->gainFadeTicks, gain, milliseconds))
        SetGainForNoiseImmediate(voice);
}

// An id from BASE_SOUND_INDEX up is a voice handle and changes that voice alone. A lower id
// changes the sound's own gain, which is a factor in every active voice playing it.
void Audio_SoundGain(int id, float gain, int milliseconds)
{
    if (EngineOff() || !Audio_FiniteOrRefused(gain, "audio_sound_gain", "gain")) return;
    // Clamped after the finite check, so minus infinity is refused instead of silencing the sound.
    if (gain < 0.0f) gain = 0.0f;
    if (id >= BASE_SOUND_INDEX) return Audio_SetGainForNoise(Audio_GetNoiseFromID(id), gain, milliseconds);
    cAudio_Sound* s = Audio_GetSound(id);
    if (s == nullptr) return;
    if (FadeOrSet(s->gain, s->gainStep, s->gainFadeTicks, gain, milliseconds)) SetGainForSoundImmediate(id);
}

float Audio_GetSoundGain(int id)
{
    if (!g_UseNewAudio) return 0.0f;
    if (id >= BASE_SOUND_INDEX) {
        const CNoise* v = Audio_GetNoiseFromID(id);
        return v != nullptr ? v->gain : 0.0f;
    }
    const cAudio_Sound* s = Audio_GetSound(id);
    return s != nullptr ? s->gain : 0.0f;
}

// An id without a sound gives 1.0 here, not the 0.0 of Audio_GetSoundGain: the result is used as a
// factor, and 1.0 leaves the voice's gain unchanged.
float Audio_GetGainFromSoundID(int id)
{
    const cAudio_Sound* s = g_fNoAudio ? nullptr : Audio_GetSound(id);
    return s != nullptr ? s->gain : 1.0f;
}

void Audio_SoundPitch(int id, float pitch)
{
    if (EngineOff() || !Audio_FiniteOrRefused(pitch, "audio_sound_pitch", "pitch")) return;
    pitch = ClampPitch(pitch);
    if (id >= BASE_SOUND_INDEX) {
        CNoise* v = Audio_GetNoiseFromID(id);
        if (v == nullptr) return;
        // Stored before the source is looked up, so a voice without a source still remembers its
        // pitch.
        v->pitch = pitch;
        const int source = Audio_SourceOf(v);
        if (source != 0) qalSourcef(source, QAL_PITCH, pitch);
        return;
    }
    cAudio_Sound* s = Audio_GetSound(id);
    if (s == nullptr || s->destroyed) return;
    s->pitch = pitch;
    for (auto& v : g_AudioVoices) {
        if (!v->active || v->soundId != id) continue;
        const int source = Audio_SourceOf(v.get());
        // The emitter's pitch multiplies the sound's: 2.0 on an emitter at 0.5 plays at 1.0.
        const float emitterPitch = v->emitter != nullptr ? v->emitter->pitch : 1.0f;
        if (source != 0) qalSourcef(source, QAL_PITCH, pitch * emitterPitch);
    }
}

float Audio_GetSoundPitch(int id)
{
    if (!g_UseNewAudio) return 1.0f;
    if (id >= BASE_SOUND_INDEX) {
        const CNoise* v = Audio_GetNoiseFromID(id);
        return v != nullptr ? v->pitch : 1.0f;
    }
    const cAudio_Sound* s = Audio_GetSound(id);
    return s != nullptr ? s->pitch : 1.0f;
}

// Length in seconds, or -1 when it cannot be told. A negative stored length means it is not worked
// out yet; once found it is kept in the sound, so later calls return early.
float Audio_SoundLength(int id)
{
    if (EngineOff()) return -1.0f;
    if (id >= BASE_SOUND_INDEX) {
        const CNoise* v = Audio_GetNoiseFromID(id);
        if (v == nullptr) return -1.0f;
        id = v->soundId;
    }
    cAudio_Sound* s = Audio_GetSound(id);
    if (s == nullptr) return -1.0f;
    if (s->length >= 0.0f) return s->length;
    if (IsOggSound(s)) {
        Ogg_CalcSoundInfo(s);
        return s->length;
    }
    if (s->audioBuffer == -1) return s->length;
    // Clears any error left by an earlier mixer call, so the check after the four queries reports
    // on them alone.
    qalGetError();
    int size = 0, bits = 0, channels = 0, frequency = 0;
    qalGetBufferi(s->audioBuffer, QAL_SIZE, &size);
    qalGetBufferi(s->audioBuffer, QAL_BITS, &bits);
    qalGetBufferi(s->audioBuffer, QAL_CHANNELS, &channels);
    qalGetBufferi(s->audioBuffer, QAL_FREQUENCY, &frequency);
    if (qalGetError() != QAL_NO_ERROR) return -1.0f;
    // A buffer that reports nothing sensible has no length to give.
    if (channels <= 0 || bits < 8 || frequency <= 0) return -1.0f;
    // Bytes to frames to seconds: 176400 bytes in 2 channels of 16 bits are 44100 frames, which at
    // 44100 Hz last 1.0 second.
    s->length = static_cast<float>(size / channels / (bits / 8)) / static_cast<float>(frequency);
    return s->length;
}

namespace {

// For a plain sound the source's own offset is the answer. An Ogg voice is fed in blocks, so its
// position is the blocks counted by g_OggAudio, plus the offset the source reports, plus the
// second at which playing started.
float NoisePosition(const CNoise* v)
{
    cAudio_Sound* s = Audio_GetSound(v->soundId);
    if (s == nullptr) return 0.0f;
    const int source = Audio_SourceOf(v);
    if (!IsOggSound(s)) {
        float seconds = 0.0f;
        if (source != 0) qalGetSourcef(source, QAL_SEC_OFFSET, &seconds);
        return seconds;
    }
    if (v->stopRequested) return 0.0f;
    // A sample rate of 0 means the stream's details have not been read yet; the division below
    // needs them.
    if (s->sampleRate == 0) Ogg_CalcSoundInfo(s);
    int offset = 0;
    if (source != 0) qalGetSourcei(source, QAL_SAMPLE_OFFSET, &offset);
    const int error = qalGetError();
    if (error != QAL_NO_ERROR) dbg_csol->Output("OpenAL error: %d (%s)\n", error, "Audio_GetTrackPos");
    int blocks = 0;
    float start = 0.0f;
    if (s->sampleRate <= 0 || !g_OggAudio.ChannelPosition(v->sourceIndex, &blocks, &start)) return 0.0f;
    // Frames in one block of 16-bit samples, two bytes per channel. A channel count of 0 is
    // treated as mono to keep the divisor above zero.
    const int framesPerBlock = kOggBlockBytes / (std::max(1, s->channels) * 2);
    // The product is taken in 64 bits so that a long-running loop cannot overflow it. With 4096
    // frames a block, 10 blocks and an offset of 512 at 44100 Hz, the position is 41472 / 44100,
    // about 0.94 seconds past the start.
    float position =
        static_cast<float>(static_cast<int64_t>(framesPerBlock) * blocks + offset) / static_cast<float>(s->sampleRate) +
        start;
    // The block count can run past one pass of the sound. A loop wraps, so 25 seconds into a 10
    // second sound reads 5; a voice that does not loop stays at the end.
    if (s->length > 0.0f && position > s->length) position = v->loop ? std::fmod(position, s->length) : s->length;
    return position;
}

}  // namespace

void Audio_SetTrackPos(int id, float seconds)
{
    if (EngineOff()) return;
    // Written as a negated test so that NaN becomes 0 along with the negative values.
    if (!(seconds >= 0.0f)) seconds = 0.0f;
    if (id >= kPlayQueueBase && id < kStreamBase) {
        dbg_csol->Output("%s", "Error: audio_sound_set_track_position not supported on sound queues.\n");
        return;
    }
    if (id < BASE_SOUND_INDEX) {
        // A sound id sets only the stored start position and leaves its playing voices where they
        // are. A position at or past the end is ignored, and so is any position when the length is
        // unknown (-1).
        cAudio_Sound* s = Audio_GetSound(id);
        if (s != nullptr && seconds < Audio_SoundLength(id)) s->startPosition = seconds;
        return;
    }
    CNoise* v = Audio_GetNoiseFromID(id);
    if (v == nullptr) return;
    // A position past the sound is its end.
    const float length = Audio_SoundLength(v->soundId);
    // An unknown length is -1 and must not be used as the limit.
    if (length >= 0.0f && seconds > length) seconds = length;
    const cAudio_Sound* s = Audio_GetSound(v->soundId);
    if (IsOggSound(s)) return g_OggAudio.Seek_Sound(v->sourceIndex, seconds);
    const int source = Audio_SourceOf(v);
    // This starting value makes a voice without a source leave at the state check. Only a playing
    // source is moved.
    int state = QAL_INITIAL;
    if (source != 0) qalGetSourcei(source, QAL_SOURCE_STATE, &state);
    if (state != QAL_PLAYING) return;
    qalSourcef(source, QAL_SEC_OFFSET, seconds);
    const int error = qalGetError();
    if (error != QAL_NO_ERROR) dbg_csol->Output("OpenAL error: %d (%s)\n", error, "Set track position failed");
}

float Audio_GetTrackPos(int id)
{
    if (EngineOff()) return 0.0f;
    // A queue answers with the first voice playing it that is not already counting down to its
    // stop.
    if (id >= kPlayQueueBase && id < kStreamBase) {
        for (auto& v : g_AudioVoices)
            if (v->stopCountdown == 0 && v->soundId == id) return NoisePosition(v.get());
        return 0.0f;
    }
    // A sound id gives the stored start position, not the position of a voice playing it.
    if (id < BASE_SOUND_INDEX) {
        const cAudio_Sound* s = Audio_GetSound(id);
        return s != nullptr ? s->startPosition : 0.0f;
    }
    const CNoise* v = Audio_GetNoiseFromID(id);
    return v != nullptr ? NoisePosition(v) : 0.0f;
}

void Audio_FalloffSet(int model)
{
    if (g_fNoAudio) return;
    // Indexed directly by the model number, so the order is part of the interface and the range
    // check below must match the table's size.
    static constexpr int kModels[] = {QAL_NONE,
                                      QAL_INVERSE_DISTANCE,
                                      QAL_INVERSE_DISTANCE_CLAMPED,
                                      QAL_LINEAR_DISTANCE,
                                      QAL_LINEAR_DISTANCE_CLAMPED,
                                      QAL_EXPONENT_DISTANCE,
                                      QAL_EXPONENT_DISTANCE_CLAMPED};
    if (model < 0 || model > 6) {
        dbg_csol->Output("%s", "Attempting to set audio falloff to unknown model\n");
        return;
    }
    qalDistanceModel(kModels[model]);
}

void Audio_SetMasterGain(int listener, double gain)
{
    if (listener != 0 || EngineOff() || g_pAudioListener == nullptr) return;
    // The listener keeps a float: a gain beyond the float range, either
    // way, is no finite gain either. Checked before the clamp to 0, which
    // would otherwise silence the game for minus infinity.
    if (!Audio_FiniteOrRefused(std::fabs(gain) > FLT_MAX ? HUGE_VAL : gain, "audio_set_master_gain", "gain")) return;
    g_pAudioListener->SetGain(static_cast<float>(std::max(gain, 0.0)));
}

double Audio_GetMasterGain(int listener)
{
    if (listener != 0 || g_pAudioListener == nullptr) return 0.0;
    return g_pAudioListener->gain;
}
