#pragma once
// The audio engine: sound records read from the game data (SOND, AGRP,
// AUDO), the pool of mixer sources with one voice each, and playing,
// stopping, pausing and querying sounds through sound ids and voice
// handles. Main thread only; the mixer runs on the output's thread.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/audio_output.h"

struct ChunkReader;
struct GameDataView;
struct CEmitter;

// Sound id ranges.
constexpr int kBufferSoundBase = 100000;
constexpr int kPlayQueueBase = 200000;
constexpr int kStreamBase = 300000;
constexpr int BASE_SOUND_INDEX = 400000;

// One playable sound.
struct cAudio_Sound {
    std::string fileName;
    float gain = 1.0f;
    float pitch = 1.0f;
    const uint8_t* data = nullptr;  // the entry's bytes (after its count word)
    uint32_t dataSize = 0;          // the entry's byte count
    int32_t bufferId = 0;
    int32_t dataIndex = 0;
    int32_t audioBuffer = -1;
    float gainStep = 0.0f;
    int32_t gainFadeTicks = 0;
    bool streamed = false;
    bool compressed = false;
    bool decodeAtLoad = false;
    bool destroyed = false;
    const uint8_t* compressedData = nullptr;
    uint32_t compressedLength = 0;
    std::string path;
    float length = 0.0f;
    int32_t sampleRate = 0;
    int32_t channels = 1;
    int64_t totalSamples = 0;
    float startPosition = 0.0f;
    int32_t audioGroup = 0;
    bool isQueue = false;

    ~cAudio_Sound();
    cAudio_Sound() = default;
    cAudio_Sound(const cAudio_Sound&) = delete;
    cAudio_Sound& operator=(const cAudio_Sound&) = delete;

    // Deletes the sound's audio buffer when it is a live one; -1 after.
    void FreeALBuffer();
    // Makes the sound playable (an audio buffer for a WAV image).
    void Prepare(int group);
};

// One playing instance of a sound.
struct CNoise {
    bool loop = false;
    bool active = false;
    int32_t stopCountdown = 0;
    bool oggVoice = false;
    bool stopRequested = false;
    int32_t sourceIndex = -1;
    int32_t handle = 0;
    int32_t soundId = 0;
    float priority = 1.0f;
    float pitch = 1.0f;
    float gain = 1.0f;
    float gainStep = 0.0f;
    int32_t gainFadeTicks = 0;
    int32_t syncGroup = -1;
    uint32_t listenerMask = 1;
    CEmitter* emitter = nullptr;  // the emitter it plays on, or none
};

// A movable point that voices sound from (they follow it every tick).
struct CEmitter {
    float position[3] = {};
    float velocity[3] = {};
    bool active = false;
    float falloffRef = 100.0f;
    float falloffMax = 100000.0f;
    float falloffFactor = 1.0f;
    float gain = 1.0f;
    float pitch = 1.0f;
    uint32_t listenerMask = 1;
    std::vector<CNoise*> voices;  // owned by the voice list; a slot may be empty

    CEmitter();
    void Reset();
    void AddNoiseToEmitter(CNoise* voice);
    void RemoveNoiseFromEmitter(CNoise* voice);
};

// The one listener; its gain is the master gain.
struct CListener {
    float position[3] = {};
    float velocity[3] = {};
    float orientation[6] = {0, 0, -1, 0, 0, 1};  // "at" then "up"
    float gain = 1.0f;

    void Reset();
    void SetGain(float g);
    // Sends position, velocity and orientation to the mixer.
    void Update();
};

// Tables and globals.
extern std::vector<std::unique_ptr<cAudio_Sound>> g_AudioSounds;  // asset table
extern std::vector<std::string> g_AudioNames;                     // one per asset (empty: no sound)
extern std::vector<std::string> g_AudioGroupNames;                // from AGRP
extern std::vector<std::unique_ptr<CNoise>> g_AudioVoices;
extern int g_NumSources;
extern int g_MaxNumPlayingSounds;
extern int g_NoiseHandleIndex;
extern uint32_t g_GlobalListenerMask;
extern bool g_bAudioInterupt;

// Chunk readers; false (with one line naming the problem) for a damaged
// chunk, which is then left unread.
bool Audio_Load(uint8_t* body, uint32_t length, uint8_t* base);
bool AudioGroup_Load(uint8_t* body, uint32_t length, uint8_t* base);
// Wires the sounds of `group` to their data in an AUDO chunk body that lies
// in `file` (the game data, or an audio group file image).
bool Audio_WAVs(const ChunkReader& chunk, int group);
bool Audio_WAVs(uint8_t* body, uint32_t length, uint8_t* base, int group);

void Audio_Prepare();
int Audio_Find(const char* name);
int Audio_Number();
const char* Audio_Name(int index);
const char* Audio_GetName(int id);
cAudio_Sound* Audio_GetSound(int id);
// Whether the sounds of a group may play; group 0 always may.
bool AudioGroup_IsLoaded(int group);
// The checks before a sound plays, each saying on the debug console why it
// refuses: the sound an id names (null when none), and whether its audio
// group is loaded.
cAudio_Sound* Audio_SoundToPlay(int id);
bool Audio_GroupLoadedToPlay(int id, const cAudio_Sound* sound);

// The output the next SND_Init opens (null: the system output; the null
// output under -headless). Tests hand in a memory output.
void Audio_UseOutput(std::unique_ptr<platform::AudioOutput> output);

void Audio_Init();
void Audio_CreateSources(int n);
void Audio_SetNumChannels(int n);
void Audio_Quit();

int Audio_PlaySound(int id, double priority, int loop);
int Audio_PlaySoundAt(int id, float x, float y, float z, float falloffRef, float falloffMax, float falloffFactor,
                      int loop, double priority);
CNoise* Audio_GetSoundSourceToPlay(int id, double priority);
bool Audio_StartSoundNoise(cAudio_Sound* sound, CNoise* voice);

void Audio_StopSound(int id);
void Audio_StopAll(bool immediate);
void Audio_StopSoundNoise(CNoise* voice, bool immediate);
void Audio_SetNoiseInactive(CNoise* voice);
void Audio_PauseSound(int id);
void Audio_ResumeSound(int id);
void Audio_PauseAll();
void Audio_ResumeAll();
void Audio_PauseSoundNoise(CNoise* voice);
void Audio_ResumeSoundNoise(CNoise* voice);

bool Audio_SoundIsPlaying(int id);
bool Audio_NoiseIsPlaying(const CNoise* voice);
bool Audio_NoiseIsPaused(const CNoise* voice);
bool Audio_SoundIsPaused(int id);
bool Audio_Exists(int id);
int Audio_GetSoundType(int id);
int Audio_Model();
const char* Audio_GetDeviceName();
CNoise* Audio_GetNoiseFromID(int handle);
// The mixer source name of a voice, 0 when it has none.
int Audio_SourceOf(const CNoise* voice);

void Audio_Tick();
// Suspension: the tick does nothing and the Ogg threads hold still (the
// suspend waits until each has seen it) until Audio_Unsuspend.
void Audio_Suspend();
void Audio_Unsuspend();
// Shows the audio debug table of the overlay (on) or nothing (off).
void Audio_Debug(bool on);

// The legacy layer's music, paused and resumed with the game (nothing
// under the audio engine).
void Audio_PauseMusic();
void Audio_ResumeMusic();

// Gain, pitch, length, track position, falloff and master gain.
void Audio_SoundGain(int id, float gain, int milliseconds);
void Audio_SetGainForNoise(CNoise* voice, float gain, int milliseconds);
float Audio_GetSoundGain(int id);
float Audio_GetGainFromSoundID(int id);
void Audio_SoundPitch(int id, float pitch);
float Audio_GetSoundPitch(int id);
float Audio_SoundLength(int id);
void Audio_SetTrackPos(int id, float seconds);
float Audio_GetTrackPos(int id);
void Audio_FalloffSet(int model);
void Audio_SetMasterGain(int listener, double gain);
double Audio_GetMasterGain(int listener);
// The one rule for a gain, pitch or fade time that is not a finite number:
// the entry (a built-in's name) refuses it with one line on the debug
// console and changes nothing. True when the value may be used.
bool Audio_FiniteOrRefused(double value, const char* entry, const char* what);
// Ticks of a fade of that many milliseconds at the current frame rate.
int Audio_FadeTicks(int milliseconds);

// Emitters and listeners.
extern std::vector<std::unique_ptr<CEmitter>> g_AudioEmitters;
extern std::unique_ptr<CListener> g_pAudioListener;
int Audio_CreateEmitter();
void Audio_ReleaseEmitter(int id);
bool Audio_EmitterExists(int id);
CEmitter* Audio_GetEmitter(int id);  // null outside the table or for an empty slot
void Audio_SetEmitterPosition(int id, float x, float y, float z);
void Audio_SetEmitterVelocity(int id, float x, float y, float z);
void Audio_GetEmitterPosition(int id, float out[3]);
void Audio_GetEmitterVelocity(int id, float out[3]);
void Audio_SetEmitterFalloff(int id, float ref, float max, float factor);
void Audio_SetEmitterGain(int id, float gain);
float Audio_GetEmitterGain(int id);
void Audio_SetEmitterPitch(int id, float pitch);
float Audio_GetEmitterPitch(int id);
uint32_t Audio_EmitterGetListenerMask(int id);
void Audio_EmitterSetListenerMask(int id, uint32_t mask);
int Audio_PlaySoundOn(int emitterId, int id, int loop, double priority);
uint32_t Audio_GetListenerMask();
void Audio_SetListenerMask(uint32_t mask);
uint32_t Audio_SoundGetListenerMask(int handle);
void Audio_SoundSetListenerMask(int handle, uint32_t mask);
void Audio_SetListenerPosition(int index, float x, float y, float z);
void Audio_SetListenerVelocity(int index, float x, float y, float z);
void Audio_SetListenerOrientation(int index, float ax, float ay, float az, float ux, float uy, float uz);
int Audio_GetListenerData(int index);
int Audio_GetListenerInfo(int index);
int Audio_GetListenerCount();
// The emitter step of the tick: voices follow their emitters; ended voices
// leave them.
void Audio_UpdateEmitters();
// Empties every emitter's voice list (the voices are about to go).
void Audio_ClearEmitterVoices();

// Streams (ids from kStreamBase): -1 when the file is in neither the save
// area nor the bundle.
int Audio_CreateStream(const char* name);
// 1 when the stream was destroyed, -1 for an id that names none.
int Audio_DestroyStream(int id);
// Null for an id that names no live stream.
cAudio_Sound* Audio_GetStream(int id);
// Releases the destroyed streams nothing plays any more (all of them when
// the engine stops).
void Audio_ReleaseStreams(bool all);

// Sync groups: the built-ins' operations.
int Audio_CreateSyncGroup(bool loop);
void Audio_DestroySyncGroup(int id);
int Audio_PlayInSyncGroup(int group, int id);
bool Audio_SyncGroupIsPlaying(int id);
double Audio_SyncGroupGetTrackPos(int id);
void Audio_SyncGroupDebug(int id);

// Audio groups.
void Audio_PrepareGroup(int index);
void Audio_StopAllGroup(int index);
bool Audio_AllGroupSoundsStopped(int index);
void Audio_SetGainGroup(int index, float gain, int milliseconds);
