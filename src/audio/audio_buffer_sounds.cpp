// Buffer sounds and play queues: sound records over samples that the game
// wrote into binary buffers, and queues that play such buffers one after
// another and tell the game, with asynchronous event 74, each time one has
// been played.
//
// The mixer keeps its own copy of a buffer sound's samples, so the game's
// buffer is never read by the audio thread; while a buffer sound uses a
// binary buffer, the buffer's in-use count keeps game code from deleting
// it.
#include "audio/audio_buffer_sounds.h"

#include <algorithm>
#include <cstdint>

#include "audio/audio_engine.h"
#include "audio/mixer_api.h"
#include "code/error.h"
#include "data/buffer.h"
#include "data/buffer_table.h"
#include "data/ds_services.h"
#include "net/async_queue.h"
#include "config/options.h"
#include "config/run_config.h"
#include "value/console.h"

namespace {

constexpr int kMinRate = 1000;
constexpr int kMaxRate = 48000;
constexpr float kAudioMaxDistance = 100000.0f;
constexpr float kQueuePriority = 10.0f;

// A buffer sound: the record and the binary buffer whose in-use count it
// raised (the serial tells that buffer from a later one in the same slot).
struct BufferSound {
    std::unique_ptr<cAudio_Sound> sound;
    uint32_t bufferSerial = 0;
};

struct PlayQueue {
    std::unique_ptr<cAudio_Sound> sound;
    int format = kAudioBufferS16;
    int channelCode = kAudioMono;
    CNoise* voice = nullptr;  // none until the first buffer is queued
};

std::vector<BufferSound> g_BufferSounds;
std::vector<PlayQueue> g_PlayQueues;

int ClampRate(int rate)
{
    return std::clamp(rate, kMinRate, kMaxRate);
}

void CheckAL(const char* text)
{
    const int error = qalGetError();
    if (error != QAL_NO_ERROR) dbg_csol->Output("OpenAL error: %d (%s)\n", error, text);
}

BufferSound* FindBufferSound(int id)
{
    if (id < kBufferSoundBase || id >= kPlayQueueBase) return nullptr;
    const size_t slot = static_cast<size_t>(id - kBufferSoundBase);
    if (slot >= g_BufferSounds.size() || g_BufferSounds[slot].sound == nullptr) return nullptr;
    return &g_BufferSounds[slot];
}

PlayQueue* FindQueue(int id)
{
    if (id < kPlayQueueBase || id >= kStreamBase) return nullptr;
    const size_t slot = static_cast<size_t>(id - kPlayQueueBase);
    if (slot >= g_PlayQueues.size() || g_PlayQueues[slot].sound == nullptr) return nullptr;
    return &g_PlayQueues[slot];
}

bool IsQueueId(int id)
{
    return id >= kPlayQueueBase && id < kStreamBase;
}

// The queue's voice while it still plays this queue (a voice may have been
// taken for another sound since).
CNoise* QueueVoice(PlayQueue& q, int id)
{
    if (q.voice != nullptr && q.voice->soundId != id) q.voice = nullptr;
    return q.voice;
}

// The binary buffer a buffer sound raised the count of, when it is still
// the same one.
IBuffer* SoundBuffer(const BufferSound& b)
{
    IBuffer* buffer = GetIBuffer(b.sound->bufferId);
    return buffer != nullptr && GetIBufferSerial(b.sound->bufferId) == b.bufferSerial ? buffer : nullptr;
}

void ReleaseBufferSound(BufferSound& b)
{
    if (IBuffer* buffer = SoundBuffer(b)) buffer->AddUse(-1);
    b.sound.reset();
}

}  // namespace

// ---------------------------------------------------------------------------
// Buffer sounds

cAudio_Sound* Audio_GetBufferSound(int id)
{
    if (BufferSound* b = FindBufferSound(id)) return b->sound.get();
    if (PlayQueue* q = FindQueue(id)) return q->sound.get();
    return nullptr;
}

int Audio_CreateBufferSound(int bufferId, int dataType, int rate, int offset, int length, int channels)
{
    if (dataType != kAudioBufferU8 && dataType != kAudioBufferS16) {
        Error_Show("audio_create_buffer_sound: unsupported format (use buffer_u8,buffer_s16)", false);
        return -1;
    }
    IBuffer* buffer = GetIBuffer(bufferId);
    if (buffer == nullptr) {
        dbg_csol->Output("audio_create_buffer_sound: Invalid buffer id: %d\n", bufferId);
        return -1;
    }
    const int used = buffer->UsedSize();
    if (used == 0) {
        dbg_csol->Output("audio_create_buffer_sound: not queueing data, buffer %d is empty\n", bufferId);
        return -1;
    }
    if (static_cast<unsigned>(channels) > kAudio3D) {
        Error_Show("audio_create_buffer_sound: channels should be audio_mono, audio_stereo, or audio_3d", false);
        return -1;
    }
    if (offset < 0) offset = 0;
    if (static_cast<int64_t>(used) < static_cast<int64_t>(offset) + length) {
        dbg_csol->Output("audio_create_buffer_sound: not enough data in buffer to create sound with offset %d length %d",
                         offset, length);
        return -1;
    }
    const int bytes = length != 0 ? length : used - offset;
    const int sampleBytes = dataType == kAudioBufferS16 ? 2 : 1;
    const int channelCount = channels == kAudioStereo ? 2 : 1;
    const int format = QAL_FORMAT_MONO8 + (sampleBytes == 2 ? 1 : 0) + (channelCount == 2 ? 2 : 0);
    rate = ClampRate(rate);

    auto sound = std::make_unique<cAudio_Sound>();
    qalGetError();  // start clean
    int name = 0;
    qalGenBuffers(1, &name);
    CheckAL("Audio_CreateBufferSound(1)");
    if (bytes > 0) qalBufferData(name, format, buffer->Data() + offset, bytes, rate);
    const int error = bytes > 0 ? qalGetError() : QAL_INVALID_VALUE;
    if (name == 0 || error != QAL_NO_ERROR) {
        // Samples the mixer refused (a length that is not whole frames, or
        // nothing to play): no sound is made, rather than one that is silent.
        dbg_csol->Output("OpenAL error: %d (%s)\n", error, "Audio_CreateBufferSound(2)");
        if (name != 0) qalDeleteBuffers(1, &name);
        return -1;
    }
    sound->audioBuffer = name;
    sound->channels = channelCount;
    sound->sampleRate = rate;
    sound->length = static_cast<float>(bytes / (sampleBytes * channelCount)) / static_cast<float>(rate);
    sound->bufferId = bufferId;
    sound->fileName = "buffer sound";

    size_t slot = 0;
    while (slot < g_BufferSounds.size() && g_BufferSounds[slot].sound != nullptr) ++slot;
    if (slot == g_BufferSounds.size()) g_BufferSounds.resize(g_BufferSounds.size() + 16);
    g_BufferSounds[slot].sound = std::move(sound);
    g_BufferSounds[slot].bufferSerial = GetIBufferSerial(bufferId);
    buffer->AddUse(1);
    return kBufferSoundBase + static_cast<int>(slot);
}

int Audio_FreeBufferSound(int id)
{
    BufferSound* b = FindBufferSound(id);
    if (b == nullptr) return 0;
    for (auto& v : g_AudioVoices)
        if (v->soundId == id) Audio_StopSoundNoise(v.get(), true);
    ReleaseBufferSound(*b);
    return 1;
}

// ---------------------------------------------------------------------------
// Play queues

int Audio_CreatePlayQueue(int dataType, int rate, int channels)
{
    if (static_cast<unsigned>(channels) > kAudio3D) {
        Error_Show("audio_create_play_queue: channels should be audio_mono, audio_stereo, or audio_3d", false);
        return -1;
    }
    if (dataType != kAudioBufferS16 && dataType != kAudioBufferU8) {
        Error_Show("audio_create_play_queue: unsupported format (use buffer_u8,buffer_s16)", false);
        return -1;
    }
    size_t slot = 0;
    while (slot < g_PlayQueues.size() && g_PlayQueues[slot].sound != nullptr) ++slot;
    if (slot == g_PlayQueues.size()) g_PlayQueues.emplace_back();
    PlayQueue& q = g_PlayQueues[slot];
    q.sound = std::make_unique<cAudio_Sound>();
    q.sound->sampleRate = ClampRate(rate);
    q.sound->channels = 1;
    q.sound->isQueue = true;
    q.sound->fileName = "play queue";
    q.format = dataType;
    q.channelCode = channels;
    q.voice = nullptr;
    const int id = kPlayQueueBase + static_cast<int>(slot);
    dbg_csol->Output("create queue %d\n", id);
    return id;
}

int Audio_QueueBufferSound(int queueId, int bufferId, int offset, int length)
{
    if (g_fNoAudio || !g_UseNewAudio) return -1;
    PlayQueue* q = FindQueue(queueId);
    if (q == nullptr) {
        dbg_csol->Output("audio_queue_buffer_sound : Invalid queue id: %d\n", queueId);
        return -1;
    }
    const int soundId = Audio_CreateBufferSound(bufferId, q->format, q->sound->sampleRate, offset, length, q->channelCode);
    BufferSound* b = FindBufferSound(soundId);
    if (b == nullptr) {
        dbg_csol->Output("audio_queue_buffer_sound : Invalid buffer sound id: %d\n", soundId);
        return -1;
    }
    CNoise* v = QueueVoice(*q, queueId);
    if (v == nullptr) {
        v = Audio_GetSoundSourceToPlay(queueId, kQueuePriority);
        // The voice allocator may have moved the tables; find both again.
        q = FindQueue(queueId);
        b = FindBufferSound(soundId);
        if (v == nullptr || q == nullptr) {
            // Every voice is busy with louder work: the buffer is not
            // queued, and the game hears so.
            Audio_FreeBufferSound(soundId);
            return -1;
        }
        v->handle = g_NoiseHandleIndex++;
        v->soundId = queueId;
        v->gain = 1.0f;
        v->gainFadeTicks = 0;
        v->listenerMask = g_GlobalListenerMask;
        v->loop = false;
        v->priority = kQueuePriority;
        const int source = Audio_SourceOf(v);
        qalSourcef(source, QAL_MAX_DISTANCE, kAudioMaxDistance);
        qalSourcef(source, QAL_GAIN, q->sound->gain);
        qalSourcef(source, QAL_PITCH, q->sound->pitch);
        qalSourcei(source, QAL_SOURCE_RELATIVE, 1);
        qalSource3f(source, QAL_POSITION, 0, 0, 0);
        qalSource3f(source, QAL_VELOCITY, 0, 0, 0);
        q->voice = v;
    }
    const int source = Audio_SourceOf(v);
    if (b->sound->audioBuffer != 0) {
        qalGetError();
        qalSourceQueueBuffers(source, 1, &b->sound->audioBuffer);
        if (qalGetError() != QAL_NO_ERROR) dbg_csol->Output("%s", "audio_queue_buffer_sound : OpenAL Error queueing buffer\n");
        qalSourcei(source, QAL_LOOPING, 0);
    }
    if (qalGetError() != QAL_NO_ERROR) dbg_csol->Output("%s", "audio_queue_buffer_sound : OpenAL Error playing queued sound\n");
    return v->handle;
}

void Audio_Unqueue_Processed_Buffers(CNoise* voice, int queueId, bool shutdown)
{
    if (voice == nullptr) return;
    const int source = Audio_SourceOf(voice);
    if (source == 0) return;
    int processed = 0;
    qalGetSourcei(source, QAL_BUFFERS_PROCESSED, &processed);
    for (int i = 0; i < processed; ++i) {
        int name = 0;
        qalSourceUnqueueBuffers(source, 1, &name);
        int bufferId = -1;
        for (size_t slot = 0; slot < g_BufferSounds.size(); ++slot) {
            const cAudio_Sound* s = g_BufferSounds[slot].sound.get();
            if (s == nullptr || s->audioBuffer != name) continue;
            bufferId = s->bufferId;
            Audio_FreeBufferSound(kBufferSoundBase + static_cast<int>(slot));
            break;
        }
        if (!IsQueueId(voice->soundId)) continue;
        const int map = CreateDsMap(3, "queue_id", static_cast<double>(queueId), nullptr, "buffer_id",
                                    static_cast<double>(bufferId), nullptr, "queue_shutdown", shutdown ? 1.0 : 0.0, nullptr);
        CreateAsynEventWithDSMap(map, kAsyncPlayQueueEvent);
    }
}

int Audio_FreePlayQueue(int queueId)
{
    PlayQueue* q = FindQueue(queueId);
    if (q == nullptr) return 0;
    if (CNoise* v = QueueVoice(*q, queueId)) {
        // Started and stopped at once, every buffer still queued counts as
        // played and is taken back.
        const int source = Audio_SourceOf(v);
        qalSourcePlay(source);
        qalSourceStop(source);
        Audio_Unqueue_Processed_Buffers(v, queueId, true);
        Audio_StopSoundNoise(v, true);
        if (!v->active) {
            Audio_SetNoiseInactive(v);
            // The voice no longer plays this queue (a later queue may take
            // the same id).
            v->soundId = -1;
        }
    }
    q = FindQueue(queueId);
    if (q != nullptr) {
        q->sound.reset();
        q->voice = nullptr;
    }
    return 1;
}

CNoise* Audio_GetNoiseFromQueuedSoundID(int id)
{
    for (auto& v : g_AudioVoices)
        if (v->stopCountdown == 0 && v->soundId == id) return v.get();
    return nullptr;
}

bool Audio_VoiceHoldsQueue(const CNoise* voice)
{
    if (voice == nullptr || !IsQueueId(voice->soundId)) return false;
    const int source = Audio_SourceOf(voice);
    if (source == 0) return false;
    int queued = 0;
    qalGetSourcei(source, QAL_BUFFERS_QUEUED, &queued);
    return queued >= 1;
}

// ---------------------------------------------------------------------------
// Tick steps and tear-down

void Audio_FadeBufferSounds()
{
    auto fade = [](cAudio_Sound* s) {
        if (s == nullptr || s->gainFadeTicks <= 0) return;
        s->gain = std::clamp(s->gain + s->gainStep, 0.0f, 1.0f);
        --s->gainFadeTicks;
    };
    for (auto& b : g_BufferSounds) fade(b.sound.get());
    for (auto& q : g_PlayQueues) fade(q.sound.get());
}

void Audio_PlayQueuesTick()
{
    for (size_t slot = 0; slot < g_PlayQueues.size(); ++slot) {
        if (g_PlayQueues[slot].sound == nullptr) continue;
        const int id = kPlayQueueBase + static_cast<int>(slot);
        Audio_Unqueue_Processed_Buffers(Audio_GetNoiseFromQueuedSoundID(id), id, false);
    }
}

void Audio_FreeBufferSoundTables()
{
    for (auto& q : g_PlayQueues) q.sound.reset();
    g_PlayQueues.clear();
    for (auto& b : g_BufferSounds)
        if (b.sound != nullptr) ReleaseBufferSound(b);
    g_BufferSounds.clear();
}
