// Emitters (points that voices sound from and follow), the listener, and
// listener masks.
#include <cmath>

#include "audio/audio_engine.h"
#include "audio/mixer_api.h"
#include "data/ds_services.h"
#include "config/options.h"
#include "config/run_config.h"
#include "value/console.h"

// Keeps the emitter table, whose index is the emitter id, and the one listener, and passes their
// settings on to the mixer's sources. Audio_PlaySoundOn takes a voice, links it to an emitter,
// copies the emitter's settings to the voice's source and starts it. Position and velocity setters
// only store their values, which Audio_UpdateEmitters later sends to the playing voices; falloff
// and pitch setters also write to the sources at once. The listener works alike: its setters
// store, and CListener::Update sends.
std::vector<std::unique_ptr<CEmitter>> g_AudioEmitters;
std::unique_ptr<CListener> g_pAudioListener;

namespace {

// While this holds, the calls that test it do nothing or return a fixed answer. The position,
// velocity and falloff calls test g_UseNewAudio alone.
bool EngineOff()
{
    return g_fNoAudio || !g_UseNewAudio;
}

// Audio_PlaySoundOn calls this before its own mixer work as well as after it, so the log tells an
// error left by earlier calls from one of its own.
void LogPendingError(const char* format, int value)
{
    if (qalGetError() != QAL_NO_ERROR) dbg_csol->Output(format, value);
}

}  // namespace

CEmitter::CEmitter()
{
    Reset();
}

// Copies the global listener mask as it stands now; a later Audio_SetListenerMask does not reach
// this emitter. The voices are forgotten, not stopped, since the list holds plain pointers it does
// not own.
void CEmitter::Reset()
{
    for (int i = 0; i < 3; ++i) position[i] = velocity[i] = 0.0f;
    falloffRef = 100.0f;
    falloffMax = 100000.0f;
    falloffFactor = 1.0f;
    gain = 1.0f;
    pitch = 1.0f;
    listenerMask = g_GlobalListenerMask;
    voices.clear();
}

void CEmitter::AddNoiseToEmitter(CNoise* voice)
{
    voice->emitter = this;
    voice->listenerMask = listenerMask;
    // The first empty slot, or one whose voice is no longer active, is reused, so the list grows
    // only when every slot holds an active voice. With slots {active, null, inactive} the new
    // voice goes into the second.
    for (CNoise*& slot : voices) {
        if (slot == nullptr || !slot->active) {
            slot = voice;
            return;
        }
    }
    voices.push_back(voice);
}

void CEmitter::RemoveNoiseFromEmitter(CNoise* voice)
{
    for (CNoise*& slot : voices) {
        if (slot == voice) {
            // The slot is emptied, not erased, so a loop over the voices stays valid if a voice is
            // removed during it. This is why such loops test for null.
            slot = nullptr;
            break;
        }
    }
    voice->emitter = nullptr;
}

void CListener::Reset()
{
    *this = CListener{};
}

// Gain goes to the mixer here because Update sends only position, velocity and orientation.
void CListener::SetGain(float g)
{
    gain = g;
    qalListenerf(QAL_GAIN, g);
}

void CListener::Update()
{
    if (qalcGetCurrentContext() == nullptr) return;
    qalListener3f(QAL_POSITION, position[0], position[1], position[2]);
    // The error is read after each call so that the message names the property that failed.
    int error = qalGetError();
    if (error != QAL_NO_ERROR) dbg_csol->Output("Error setting listener position %d\n", error);
    qalListener3f(QAL_VELOCITY, velocity[0], velocity[1], velocity[2]);
    error = qalGetError();
    if (error != QAL_NO_ERROR) dbg_csol->Output("Error setting listener velocity %d\n", error);
    qalListenerfv(QAL_ORIENTATION, orientation);
    error = qalGetError();
    if (error != QAL_NO_ERROR) dbg_csol->Output("Error setting listener orientation %d\n", error);
}

// ---------------------------------------------------------------------------
// Emitters

CEmitter* Audio_GetEmitter(int id)
{
    // The result may be null inside the table too, for a slot not filled yet, and may be a
    // released emitter: callers that care test active. The pointer survives growth of the table,
    // which moves only the owning pointers.
    if (id < 0 || static_cast<size_t>(id) >= g_AudioEmitters.size()) return nullptr;
    return g_AudioEmitters[static_cast<size_t>(id)].get();
}

// Hands out the lowest id that is not in use, so the id of a released emitter comes back.
int Audio_CreateEmitter()
{
    if (!g_UseNewAudio) return -1;
    for (size_t i = 0; i < g_AudioEmitters.size(); ++i) {
        auto& slot = g_AudioEmitters[i];
        if (slot == nullptr) slot = std::make_unique<CEmitter>();
        else if (slot->active) continue;
        // A released emitter keeps its voices (they may still be stopping)
        // and the settings of its last use.
        slot->active = true;
        return static_cast<int>(i);
    }
    // No slot was free: the table grows by eight, but only the first new one gets an emitter. With
    // 8 active emitters the new id is 8, and slots 9 to 15 stay null until the loop above fills
    // them.
    const size_t id = g_AudioEmitters.size();
    g_AudioEmitters.resize(id + 8);
    g_AudioEmitters[id] = std::make_unique<CEmitter>();
    g_AudioEmitters[id]->active = true;
    return static_cast<int>(id);
}

// Stops the emitter's active voices that have a source and marks the slot free. The object itself
// stays, so a voice's emitter pointer remains valid, but Audio_UpdateEmitters skips it from then
// on.
void Audio_ReleaseEmitter(int id)
{
    if (!g_UseNewAudio) return;
    CEmitter* e = Audio_GetEmitter(id);
    if (e == nullptr) return;
    for (CNoise* v : e->voices)
        if (v != nullptr && v->active && Audio_SourceOf(v) != 0) Audio_StopSound(v->handle);
    e->active = false;
}

bool Audio_EmitterExists(int id)
{
    if (EngineOff()) return false;
    const CEmitter* e = Audio_GetEmitter(id);
    return e != nullptr && e->active;
}

void Audio_SetEmitterPosition(int id, float x, float y, float z)
{
    if (!g_UseNewAudio) return;
    if (CEmitter* e = Audio_GetEmitter(id)) {
        e->position[0] = x;
        e->position[1] = y;
        e->position[2] = z;
    }
}

void Audio_SetEmitterVelocity(int id, float x, float y, float z)
{
    if (!g_UseNewAudio) return;
    if (CEmitter* e = Audio_GetEmitter(id)) {
        e->velocity[0] = x;
        e->velocity[1] = y;
        e->velocity[2] = z;
    }
}

void Audio_GetEmitterPosition(int id, float out[3])
{
    const CEmitter* e = g_UseNewAudio ? Audio_GetEmitter(id) : nullptr;
    // The output is filled in either case, with zeros when there is no such emitter.
    for (int i = 0; i < 3; ++i) out[i] = e != nullptr ? e->position[i] : 0.0f;
}

void Audio_GetEmitterVelocity(int id, float out[3])
{
    const CEmitter* e = g_UseNewAudio ? Audio_GetEmitter(id) : nullptr;
    for (int i = 0; i < 3; ++i) out[i] = e != nullptr ? e->velocity[i] : 0.0f;
}

void Audio_SetEmitterFalloff(int id, float ref, float max, float factor)
{
    if (!g_UseNewAudio) return;
    CEmitter* e = Audio_GetEmitter(id);
    if (e == nullptr) return;
    e->falloffRef = ref;
    e->falloffMax = max;
    e->falloffFactor = factor;
    // Playing voices must be told here, since Audio_UpdateEmitters sends only position and
    // velocity.
    for (CNoise* v : e->voices) {
        if (v == nullptr || !Audio_NoiseIsPlaying(v)) continue;
        const int source = Audio_SourceOf(v);
        qalSourcef(source, QAL_MAX_DISTANCE, max);
        qalSourcef(source, QAL_REFERENCE_DISTANCE, ref);
        qalSourcef(source, QAL_ROLLOFF_FACTOR, factor);
        if (qalGetError() != QAL_NO_ERROR) dbg_csol->Output("%s", "Error updating emitter\n");
    }
}

void Audio_SetEmitterGain(int id, float gain)
{
    if (EngineOff()) return;
    if (!Audio_FiniteOrRefused(gain, "audio_emitter_gain", "gain")) return;
    CEmitter* e = Audio_GetEmitter(id);
    // A negative gain leaves the old one in place. The value is only stored; Audio_PlaySoundOn
    // multiplies it into the source gain when a sound starts.
    if (e != nullptr && gain >= 0.0f) e->gain = gain;
}

float Audio_GetEmitterGain(int id)
{
    if (EngineOff()) return 0.0f;
    const CEmitter* e = Audio_GetEmitter(id);
    return e != nullptr ? e->gain : 0.0f;
}

void Audio_SetEmitterPitch(int id, float pitch)
{
    if (EngineOff() || !Audio_FiniteOrRefused(pitch, "audio_emitter_pitch", "pitch")) return;
    CEmitter* e = Audio_GetEmitter(id);
    if (e == nullptr || pitch < 0.0f) return;
    e->pitch = pitch;
    for (CNoise* v : e->voices) {
        if (v == nullptr || !v->active) continue;
        const int source = Audio_SourceOf(v);
        const cAudio_Sound* s = Audio_GetSound(v->soundId);
        // The source gets the product of both pitches: emitter 2.0 and sound 0.5 play at 1.0. A
        // voice without a source, or whose sound is no longer found, is passed over.
        if (source != 0 && s != nullptr) qalSourcef(source, QAL_PITCH, e->pitch * s->pitch);
    }
}

float Audio_GetEmitterPitch(int id)
{
    if (EngineOff()) return 1.0f;
    const CEmitter* e = Audio_GetEmitter(id);
    // An unknown emitter answers 1.0, the factor that changes nothing, whereas the gain query
    // answers 0.0.
    return e != nullptr ? e->pitch : 1.0f;
}

uint32_t Audio_EmitterGetListenerMask(int id)
{
    if (EngineOff()) return 1;
    const CEmitter* e = Audio_GetEmitter(id);
    return e != nullptr ? e->listenerMask : 1;
}

void Audio_EmitterSetListenerMask(int id, uint32_t mask)
{
    if (EngineOff()) return;
    // Voices copy the mask when they are added to the emitter, so those already playing keep
    // theirs; Audio_SoundSetListenerMask changes a single voice.
    if (CEmitter* e = Audio_GetEmitter(id)) e->listenerMask = mask;
}

// Returns the new voice's handle, 0 when the sound cannot be had or its group is not loaded, and
// -1 when the engine is off, the emitter is bad or inactive, no voice is free for this priority,
// or the start fails.
int Audio_PlaySoundOn(int emitterId, int id, int loop, double priority)
{
    if (EngineOff()) return -1;
    LogPendingError("Error prior to playing sample 2 %d\n", 0);
    if (emitterId < 0 || static_cast<size_t>(emitterId) >= g_AudioEmitters.size()) return -1;
    CEmitter* e = Audio_GetEmitter(emitterId);
    if (e == nullptr || !e->active) {
        dbg_csol->Output("Audio_PlaySound Attempting to play sound on inactive emitter %d\n", emitterId);
        return -1;
    }
    cAudio_Sound* sound = Audio_SoundToPlay(id);
    if (sound == nullptr) return 0;
    if (!Audio_GroupLoadedToPlay(id, sound)) return 0;
    // The voice is taken only after the sound and its group have passed, so those refusals have no
    // voice to give back.
    CNoise* v = Audio_GetSoundSourceToPlay(id, priority);
    if (v == nullptr) return -1;
    v->handle = g_NoiseHandleIndex++;
    v->soundId = id;
    v->loop = loop > 0;
    v->priority = static_cast<float>(priority);
    v->gain = 1.0f;
    v->gainFadeTicks = 0;
    e->AddNoiseToEmitter(v);
    LogPendingError("Error prior to playing sample %d\n", id);
    const int source = Audio_SourceOf(v);
    // The position is a point in the world, not an offset from the listener.
    qalSourcei(source, QAL_SOURCE_RELATIVE, 0);
    qalSourcef(source, QAL_MAX_DISTANCE, e->falloffMax);
    qalSourcef(source, QAL_GAIN, sound->gain * e->gain);
    qalSourcef(source, QAL_PITCH, e->pitch * sound->pitch);
    qalSourcef(source, QAL_REFERENCE_DISTANCE, e->falloffRef);
    qalSourcef(source, QAL_ROLLOFF_FACTOR, e->falloffFactor);
    // Set before the start, so the sound begins at the emitter and does not wait for the next
    // Audio_UpdateEmitters.
    qalSource3f(source, QAL_POSITION, e->position[0], e->position[1], e->position[2]);
    qalSource3f(source, QAL_VELOCITY, e->velocity[0], e->velocity[1], e->velocity[2]);
    if (!Audio_StartSoundNoise(sound, v)) {
        // A handle always names a sound that plays: a voice that did not
        // start is freed again.
        dbg_csol->Output("Error: sound %d could not start\n", id);
        Audio_SetNoiseInactive(v);
        return -1;
    }
    LogPendingError("Error playing sample %d\n", id);
    return v->handle;
}

void Audio_UpdateEmitters()
{
    for (auto& e : g_AudioEmitters) {
        if (e == nullptr || !e->active) continue;
        // Taken by reference, so that setting v to null below empties the slot itself.
        for (CNoise*& v : e->voices) {
            if (v == nullptr) continue;
            if (Audio_NoiseIsPlaying(v)) {
                const int source = Audio_SourceOf(v);
                qalSource3f(source, QAL_POSITION, e->position[0], e->position[1], e->position[2]);
                qalSource3f(source, QAL_VELOCITY, e->velocity[0], e->velocity[1], e->velocity[2]);
                if (qalGetError() != QAL_NO_ERROR) dbg_csol->Output("%s", "Error updating emitter\n");
            } else {
                // The voice has ended: its stop state is cleared and the link is cut on both
                // sides, so neither keeps a pointer to the other.
                v->active = false;
                v->stopCountdown = 0;
                v->stopRequested = false;
                v->emitter = nullptr;
                v = nullptr;
            }
        }
    }
}

// Empties the slots of released emitters too, which Audio_UpdateEmitters skips. The voices
// themselves are not touched.
void Audio_ClearEmitterVoices()
{
    for (auto& e : g_AudioEmitters)
        if (e != nullptr)
            for (CNoise*& v : e->voices) v = nullptr;
}

// ---------------------------------------------------------------------------
// Listener masks

uint32_t Audio_GetListenerMask()
{
    return g_GlobalListenerMask;
}

void Audio_SetListenerMask(uint32_t mask)
{
    g_GlobalListenerMask = mask;
}

uint32_t Audio_SoundGetListenerMask(int handle)
{
    if (EngineOff() || handle < BASE_SOUND_INDEX) return 1;
    const CNoise* v = Audio_GetNoiseFromID(handle);
    return v != nullptr ? v->listenerMask : 1;
}

void Audio_SoundSetListenerMask(int handle, uint32_t mask)
{
    if (EngineOff() || handle < BASE_SOUND_INDEX) return;
    CNoise* v = Audio_GetNoiseFromID(handle);
    if (v == nullptr) return;
    // The mask is kept on the voice even when it has no source to pass it to.
    v->listenerMask = mask;
    const int source = Audio_SourceOf(v);
    if (source != 0) qalSourceSetListenerMask(source, mask);
}

// ---------------------------------------------------------------------------
// The listener (index 0 only)

void Audio_SetListenerPosition(int index, float x, float y, float z)
{
    if (index != 0 || g_pAudioListener == nullptr) return;
    float* p = g_pAudioListener->position;
    p[0] = x;
    p[1] = y;
    p[2] = z;
}

void Audio_SetListenerVelocity(int index, float x, float y, float z)
{
    if (index != 0 || g_pAudioListener == nullptr) return;
    float* p = g_pAudioListener->velocity;
    p[0] = x;
    p[1] = y;
    p[2] = z;
}

void Audio_SetListenerOrientation(int index, float ax, float ay, float az, float ux, float uy, float uz)
{
    if (index != 0 || g_pAudioListener == nullptr) return;
    // The look-at vector fills elements 0 to 2 and the up vector 3 to 5, the order in which Update
    // hands them to the mixer and Audio_GetListenerData reads them back.
    float* o = g_pAudioListener->orientation;
    o[0] = ax;
    o[1] = ay;
    o[2] = az;
    o[3] = ux;
    o[4] = uy;
    o[5] = uz;
}

int Audio_GetListenerData(int index)
{
    if (index != 0) return -1;
    // A default listener stands in when there is none, so the map has the same twelve keys either
    // way.
    CListener none;
    const CListener& l = g_pAudioListener != nullptr ? *g_pAudioListener : none;
    // Each entry is a key, a number and a string, with a null string for numeric entries; the
    // leading count must match the number of entries.
    return CreateDsMap(12, "x", static_cast<double>(l.position[0]), nullptr, "y",
                       static_cast<double>(l.position[1]), nullptr, "z", static_cast<double>(l.position[2]), nullptr,
                       "vx", static_cast<double>(l.velocity[0]), nullptr, "vy", static_cast<double>(l.velocity[1]),
                       nullptr, "vz", static_cast<double>(l.velocity[2]), nullptr, "lookat_x",
                       static_cast<double>(l.orientation[0]), nullptr, "lookat_y",
                       static_cast<double>(l.orientation[1]), nullptr, "lookat_z",
                       static_cast<double>(l.orientation[2]), nullptr, "up_x", static_cast<double>(l.orientation[3]),
                       nullptr, "up_y", static_cast<double>(l.orientation[4]), nullptr, "up_z",
                       static_cast<double>(l.orientation[5]), nullptr);
}

int Audio_GetListenerInfo(int index)
{
    if (index != 0) return -1;
    return CreateDsMap(3, "name", 0.0, "default", "mask", 1.0, nullptr, "index", 0.0, nullptr);
}

int Audio_GetListenerCount()
{
    return 1;
}
