#pragma once
// The engine's own mixer behind an interface in the manner of OpenAL 1.1:
// devices, a context with its listener, buffers, sources and buffer queues.
// The enumeration values and error codes are the published ones; the
// function and type names carry the prefix qal so that they never clash
// with a system audio library linked into the same program.
//
// Unlike the bare interface it follows:
//  - qalGetError reports (and clears) the first error that the calling
//    thread's own calls recorded on the current context since its last
//    query; the context's last-error field keeps the most recent one;
//  - qalBufferData copies the samples, so a caller may free its block at
//    once;
//  - a buffer that a source holds cannot be deleted (QAL_INVALID_OPERATION);
//  - a device whose hardware has a channel count without mixing kernels (3
//    to 7) is driven as stereo;
//  - a context is never freed while a render call may still use it.
#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/audio_output.h"
#include "platform/mutex.h"

// Errors.
constexpr int QAL_NO_ERROR = 0;
constexpr int QAL_INVALID_NAME = 0xA001;
constexpr int QAL_INVALID_ENUM = 0xA002;
constexpr int QAL_INVALID_VALUE = 0xA003;
constexpr int QAL_INVALID_OPERATION = 0xA004;

// Sample formats.
constexpr int QAL_FORMAT_MONO8 = 0x1100;
constexpr int QAL_FORMAT_MONO16 = 0x1101;
constexpr int QAL_FORMAT_STEREO8 = 0x1102;
constexpr int QAL_FORMAT_STEREO16 = 0x1103;
constexpr int QAL_FORMAT_QUAD8_LOKI = 0x10004;
constexpr int QAL_FORMAT_QUAD16_LOKI = 0x10005;
constexpr int QAL_FORMAT_MONO_FLOAT32 = 0x10010;
constexpr int QAL_FORMAT_STEREO_FLOAT32 = 0x10011;
constexpr int QAL_FORMAT_MONO_DOUBLE_EXT = 0x10012;
constexpr int QAL_FORMAT_STEREO_DOUBLE_EXT = 0x10013;
constexpr int QAL_FORMAT_QUAD8 = 0x1204;
constexpr int QAL_FORMAT_QUAD16 = 0x1205;
constexpr int QAL_FORMAT_QUAD32 = 0x1206;
constexpr int QAL_FORMAT_51CHN8 = 0x120A;
constexpr int QAL_FORMAT_51CHN16 = 0x120B;
constexpr int QAL_FORMAT_51CHN32 = 0x120C;
constexpr int QAL_FORMAT_61CHN8 = 0x120D;
constexpr int QAL_FORMAT_61CHN16 = 0x120E;
constexpr int QAL_FORMAT_61CHN32 = 0x120F;
constexpr int QAL_FORMAT_71CHN8 = 0x1210;
constexpr int QAL_FORMAT_71CHN16 = 0x1211;
constexpr int QAL_FORMAT_71CHN32 = 0x1212;

// Parameters.
constexpr int QAL_SOURCE_RELATIVE = 0x202;
constexpr int QAL_CONE_INNER_ANGLE = 0x1001;
constexpr int QAL_CONE_OUTER_ANGLE = 0x1002;
constexpr int QAL_PITCH = 0x1003;
constexpr int QAL_POSITION = 0x1004;
constexpr int QAL_DIRECTION = 0x1005;
constexpr int QAL_VELOCITY = 0x1006;
constexpr int QAL_LOOPING = 0x1007;
constexpr int QAL_BUFFER = 0x1009;
constexpr int QAL_GAIN = 0x100A;
constexpr int QAL_MIN_GAIN = 0x100D;
constexpr int QAL_MAX_GAIN = 0x100E;
constexpr int QAL_ORIENTATION = 0x100F;
constexpr int QAL_SOURCE_STATE = 0x1010;
constexpr int QAL_INITIAL = 0x1011;
constexpr int QAL_PLAYING = 0x1012;
constexpr int QAL_PAUSED = 0x1013;
constexpr int QAL_STOPPED = 0x1014;
constexpr int QAL_BUFFERS_QUEUED = 0x1015;
constexpr int QAL_BUFFERS_PROCESSED = 0x1016;
constexpr int QAL_REFERENCE_DISTANCE = 0x1020;
constexpr int QAL_ROLLOFF_FACTOR = 0x1021;
constexpr int QAL_CONE_OUTER_GAIN = 0x1022;
constexpr int QAL_MAX_DISTANCE = 0x1023;
constexpr int QAL_SEC_OFFSET = 0x1024;
constexpr int QAL_SAMPLE_OFFSET = 0x1025;
constexpr int QAL_BYTE_OFFSET = 0x1026;
constexpr int QAL_SOURCE_TYPE = 0x1027;
constexpr int QAL_UNDETERMINED = 0x1030;
constexpr int QAL_FREQUENCY = 0x2001;
constexpr int QAL_BITS = 0x2002;
constexpr int QAL_CHANNELS = 0x2003;
constexpr int QAL_SIZE = 0x2004;
constexpr int QAL_SOURCE_DOPPLER_FACTOR = 0xC000;
constexpr int QAL_SOURCE_DISTANCE_MODEL = 0xD000;
constexpr int QAL_NONE = 0;
constexpr int QAL_INVERSE_DISTANCE = 0xD001;
constexpr int QAL_INVERSE_DISTANCE_CLAMPED = 0xD002;
constexpr int QAL_LINEAR_DISTANCE = 0xD003;
constexpr int QAL_LINEAR_DISTANCE_CLAMPED = 0xD004;
constexpr int QAL_EXPONENT_DISTANCE = 0xD005;
constexpr int QAL_EXPONENT_DISTANCE_CLAMPED = 0xD006;
constexpr int QALC_DEVICE_SPECIFIER = 0x1005;
constexpr int QALC_CAPTURE_DEVICE_SPECIFIER = 0x310;

// Channel slots of every per-channel array: front-left, front-right,
// front-centre, low-frequency, back-left, back-right, back-centre,
// side-left, side-right.
constexpr int kChannelSlots = 9;
constexpr int kPanRows = 512;
// The largest block one mixing pass handles; a longer request is mixed in
// blocks of this size, so the mixing buffer is sized once at open.
constexpr int kMaxMixFrames = 4096;

int channelsFromFormat(int format);
int bytesFromFormat(int format);

struct QALCcontext;

struct QALCdevice {
    int error = 0;
    int format = QAL_FORMAT_STEREO16;
    int frequency = 48000;
    uint32_t listenerMask = 1;
    int speakerCount = 2;
    int speakerMap[kChannelSlots] = {};
    float panning[kPanRows][kChannelSlots] = {};

    std::unique_ptr<platform::AudioOutput> output;
    // The system output that did not start, kept until the device closes:
    // letting it go at once shuts the system audio layer down, which waits
    // out its device watcher's sleep in the middle of start-up.
    std::unique_ptr<platform::AudioOutput> unstarted;
    bool started = false;
    // Held by each render call for its whole length and by whoever changes
    // or frees the current context, so that no pass runs on a freed one.
    Mutex renderLock{"audio render"};
    // The mixing buffer: frames x channels floats, sized once at open.
    std::vector<float> mixBuffer;
    // Sources skipped for want of a kernel, by sample bytes (bit n = n
    // bytes); the audio thread sets bits, the main thread reports them.
    std::atomic<uint32_t> skippedSampleBytes{0};
    std::atomic<uint32_t> skippedChannels{0};

    QALCdevice() = default;
    QALCdevice(const QALCdevice&) = delete;
    QALCdevice& operator=(const QALCdevice&) = delete;
};

struct QALbuffer {
    std::vector<uint8_t> data;  // owned copy of the samples
    int size = 0;
    int format = 0;
    int frequency = 0;
    int sampleFrames = 0;
    int name = 0;
    QALbuffer* queueNext = nullptr;
    QALbuffer* queuePrev = nullptr;
    bool queued = false;  // in some source's queue
    int users = 0;        // sources holding it as their current buffer
    std::string debugName = "test";
};

struct QALsource {
    QALbuffer* queueHead = nullptr;
    QALbuffer* queueTail = nullptr;
    int buffersQueued = 0;
    int buffersProcessed = 0;
    uint32_t listenerMask = 1;
    int name = 0;
    int state = QAL_INITIAL;
    float gains[kChannelSlots] = {};
    float effectivePitch = 1.0f;
    int64_t playTime = 0;
    int firstBlockFrames = 0;
    float pitch = 1.0f;
    float gain = 1.0f;
    float coneOuterGain = 0.0f;
    float minGain = 0.0f;
    float maxGain = 1.0f;
    float coneInner = 360.0f;
    float coneOuter = 360.0f;
    float referenceDistance = 1.0f;
    float maxDistance = 3.4028235e38f;
    float rolloff = 1.0f;
    float position[3] = {};
    float velocity[3] = {};
    float direction[3] = {};
    bool relative = false;
    bool looping = false;
    int distanceModel = QAL_INVERSE_DISTANCE_CLAMPED;
    uint32_t sampleOffset = 0;
    uint32_t fraction = 0;
    float dopplerFactor = 1.0f;
    QALbuffer* current = nullptr;
    bool live = true;
    // What the last block's gains and effective pitch were worked out from
    // (the source's and the listener's parameters): the mixing pass keeps
    // them while these stay the same.
    static constexpr int kParamInputs = 40;
    float paramInputs[kParamInputs] = {};
    bool paramsKnown = false;
};

struct QALCcontext {
    int lastError = 0;     // the most recent failure, whichever thread it was on
    uint64_t serial = 0;   // tells this context from one made later at its address
    int distanceModel = QAL_INVERSE_DISTANCE_CLAMPED;
    float listenerPosition[3] = {0, 0, 0};
    float listenerVelocity[3] = {0, 0, 0};
    float listenerUp[3] = {0, 1, 0};
    float listenerAt[3] = {0, 0, -1};
    float listenerGain = 1.0f;
    float dopplerFactor = 1.0f;
    float dopplerVelocity = 1.0f;
    float speedOfSound = 343.3f;
    uint32_t listenerMask = 1;
    Mutex mutex{"ALC"};
    std::vector<std::unique_ptr<QALsource>> sourceStore;  // owns every record
    std::vector<QALsource*> sources;                      // live, in mixing order
    std::vector<QALsource*> freeSources;                  // deleted, last first
    int nextSourceName = 1;
    std::map<int, std::unique_ptr<QALbuffer>> buffers;
    int nextBufferName = 1;
    QALCdevice* device = nullptr;
};

// Time stamps of the start alignment (microseconds of Timing_Time).
extern std::atomic<int64_t> g_mixerTimestamp;
extern std::atomic<int64_t> g_audioTimestamp;

// Devices. qalcOpenDevice takes the output to drive (null: the system
// output, falling back to the null output with one line when it fails).
QALCdevice* qalcOpenDevice(std::unique_ptr<platform::AudioOutput> output);
bool qalcCloseDevice(QALCdevice* device);
int qalcGetError(QALCdevice* device);
const char* qalcGetString(QALCdevice* device, int param);
// The render function the output calls (both passes on the current
// context, under the device's render lock).
void qalcRender(void* device, float* out, int frames);
// Logs, on the main thread, the sources the mixer had to skip since the
// last call (the audio thread never logs).
void qalcReportSkipped(QALCdevice* device);
// Builds the stereo panning table of a device.
void qalcInitPanning(QALCdevice* device);

// Contexts and listener.
QALCcontext* qalcCreateContext(QALCdevice* device);
bool qalcMakeContextCurrent(QALCcontext* context);
QALCcontext* qalcGetCurrentContext();
QALCdevice* qalcGetContextsDevice(QALCcontext* context);
void qalcSuspendContext(QALCcontext* context);
void qalcProcessContext(QALCcontext* context);
void qalcDestroyContext(QALCcontext* context);
void qalcSetListenerMask(uint32_t mask);
void qalListenerf(int param, float value);
void qalListener3f(int param, float x, float y, float z);
void qalListenerfv(int param, const float* values);
void qalDistanceModel(int model);
int qalGetError();
int qalSetError(QALCcontext* context, int code);

// Buffers.
void qalGenBuffers(int n, int* names);
void qalDeleteBuffers(int n, const int* names);
bool qalIsBuffer(int name);
void qalBufferData(int name, int format, const void* data, int size, int frequency);
void qalGetBufferi(int name, int param, int* out);
void qalBufferDebugName(int name, const char* text);
void ConvertData(float* dst, const void* src, int sampleBytes, int count);

// Sources.
void qalGenSources(int n, int* names);
void qalDeleteSources(int n, const int* names);
void qalSourcef(int name, int param, float value);
void qalSource3f(int name, int param, float x, float y, float z);
void qalSourcei(int name, int param, int value);
void qalGetSourcei(int name, int param, int* out);
void qalGetSourcef(int name, int param, float* out);
void qalSourcePlay(int name);
void qalSourcePlayv(int n, const int* names);
void qalSourcePause(int name);
void qalSourceStop(int name);
void qalSourceSetListenerMask(int name, uint32_t mask);
void qalSourceQueueBuffers(int name, int n, const int* names);
void qalSourceUnqueueBuffers(int name, int n, int* out);

// The two passes of one block (the context mutex is taken by each).
void qaluMixData(QALCdevice* device, float* out, int frames);
void qaluAdvanceSource(QALCdevice* device, int frames);
// Step of a source in 1/16384 frames per output frame.
int32_t qaluStep(int bufferFrequency, float pitch, int deviceFrequency);
// Gains of a source (mono buffer: placed in 3D; otherwise not attenuated).
void qaluCalcSourceParams(QALsource* source, QALCcontext* context, QALCdevice* device);
void qaluCalcNonAttnSourceParams(QALsource* source, QALCcontext* context, QALCdevice* device);
