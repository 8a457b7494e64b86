#pragma once
// Sounds the game makes from raw samples in binary buffers: buffer sounds
// (ids 100000 + slot), play queues (ids 200000 + slot) that play buffer
// after buffer and report each one played with asynchronous event 74, and
// recorders that capture 16-bit mono sound at 16000 Hz and hand it to the
// game in a new binary buffer with asynchronous event 73. Main thread only.
#include <memory>
#include <string>
#include <vector>

struct cAudio_Sound;
struct CNoise;
struct QALCcaptureDevice;

constexpr int kAsyncRecordingEvent = 73;
constexpr int kAsyncPlayQueueEvent = 74;

// Data types and channel codes the game passes.
constexpr int kAudioBufferU8 = 1;
constexpr int kAudioBufferS16 = 4;
constexpr int kAudioMono = 0;
constexpr int kAudioStereo = 1;
constexpr int kAudio3D = 2;

// Buffer sounds.
int Audio_CreateBufferSound(int bufferId, int dataType, int rate, int offset, int length, int channels);
int Audio_FreeBufferSound(int id);
// The record of a buffer-sound or play-queue id, or null.
cAudio_Sound* Audio_GetBufferSound(int id);

// Play queues.
int Audio_CreatePlayQueue(int dataType, int rate, int channels);
int Audio_QueueBufferSound(int queueId, int bufferId, int offset, int length);
int Audio_FreePlayQueue(int queueId);
// Takes back the buffers the voice's source has played, reporting each with
// event 74 when the voice plays a play queue.
void Audio_Unqueue_Processed_Buffers(CNoise* voice, int queueId, bool shutdown);
// The first voice with no deferred stop that plays that sound id, or null.
CNoise* Audio_GetNoiseFromQueuedSoundID(int id);
// Whether the voice plays a play queue that still has buffers on its source.
bool Audio_VoiceHoldsQueue(const CNoise* voice);

// Recording.
struct SRecordingInfo {
    int sampleRate = 16000;
    int format = 0x1101;
    std::string deviceName;
    bool recording = false;
    QALCcaptureDevice* device = nullptr;
};
int Audio_GetRecorderCount();
int Audio_GetRecorderInfo(int deviceIndex);
int Audio_StartRecording(int deviceIndex);
int Audio_StopRecording(int recorderId);
SRecordingInfo* GetRecorder(int id);
SRecordingInfo* GetRecorderFromDevice(int deviceIndex);

// Steps of the audio tick: gain fades of buffer sounds and play queues,
// the delivery of captured sound, and the play queues' played buffers.
void Audio_FadeBufferSounds();
void Audio_RecordingTick();
void Audio_PlayQueuesTick();
// Frees every buffer sound and play queue (the engine quits).
void Audio_FreeBufferSoundTables();
// Closes every recorder and forgets the device list (the engine quits).
void Audio_FreeRecorders();
