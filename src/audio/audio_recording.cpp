// Recorders: the list of capture devices, starting and stopping recording
// on one, and the tick step that hands captured sound to the game, more
// than a tenth of a second at a time, in a new binary buffer with
// asynchronous event 73.
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "audio/audio_buffer_sounds.h"
#include "audio/audio_capture.h"
#include "audio/mixer_api.h"
#include "data/buffer.h"
#include "data/buffer_table.h"
#include "data/ds_services.h"
#include "net/async_queue.h"
#include "value/console.h"

namespace {

constexpr int kRecordRate = 16000;
// Capacity asked of the capture device, in frames: 32000 at 16000 a second is two seconds of
// sound, so a tick that comes late by less than that still finds its input.
constexpr int kCaptureFrames = 32000;
constexpr int kBufferFast = 3;

std::vector<std::unique_ptr<std::string>> g_recordingDevices;  // a slot may be empty
// A stopped recorder leaves a null slot instead of being erased, so the ids of the others stay
// valid.
std::vector<std::unique_ptr<SRecordingInfo>> g_recorders;       // the index is the recorder id

void deviceListClear()
{
    g_recordingDevices.clear();
}

void deviceListAdd(const char* name)
{
    g_recordingDevices.push_back(std::make_unique<std::string>(name));
}

// Rebuilds the list from scratch, so a device index holds good until the next call; a device may
// stand at another index afterwards.
void enumerateCaptureDevices()
{
    deviceListClear();
    for (const std::string& name : platform::CaptureDeviceNames()) deviceListAdd(name.c_str());
}

// Null for an index outside the list and for an empty slot alike, so callers need one test for
// both.
const std::string* DeviceName(int index)
{
    if (index < 0 || static_cast<size_t>(index) >= g_recordingDevices.size()) return nullptr;
    return g_recordingDevices[static_cast<size_t>(index)].get();
}

}  // namespace

// The one place that refreshes the device list. Until it has been called the list is empty, and
// asking for a device's info or starting to record on it answers -1.
int Audio_GetRecorderCount()
{
    enumerateCaptureDevices();
    return static_cast<int>(g_recordingDevices.size());
}

int Audio_GetRecorderInfo(int deviceIndex)
{
    const int count = static_cast<int>(g_recordingDevices.size());
    if (deviceIndex < 0 || deviceIndex > count) {
        dbg_csol->Output("audio_get_recorder_info: device %d not available\n", deviceIndex);
        return -1;
    }
    const std::string* name = DeviceName(deviceIndex);
    if (name == nullptr) {
        dbg_csol->Output("audio_get_recorder_info: device %d no longer attached\n", deviceIndex);
        return -1;
    }
    // Five entries, each a key, a number and a string; where the string is null the number is the
    // value, as for "index", and where it is not, as for "name", the 0.0 is a filler. The caller
    // gets the id of the new map.
    return CreateDsMap(5, "name", 0.0, name->c_str(), "index", static_cast<double>(deviceIndex), nullptr,
                       "data_format", static_cast<double>(kAudioBufferS16), nullptr, "sample_rate",
                       static_cast<double>(kRecordRate), nullptr, "channels", static_cast<double>(kAudioMono), nullptr);
}

SRecordingInfo* GetRecorder(int id)
{
    if (id < 0 || static_cast<size_t>(id) >= g_recorders.size()) return nullptr;
    return g_recorders[static_cast<size_t>(id)].get();
}

// Matches by name, not by index, because the device list may have been rebuilt in another order
// since the recorder was started.
SRecordingInfo* GetRecorderFromDevice(int deviceIndex)
{
    const std::string* name = DeviceName(deviceIndex);
    if (name == nullptr) return nullptr;
    for (auto& r : g_recorders)
        if (r != nullptr && r->deviceName == *name) return r.get();
    return nullptr;
}

// Answers the recorder id, which is a slot in g_recorders and need not equal the device index; -1
// on failure. Stopping and the recording event both go by this id.
int Audio_StartRecording(int deviceIndex)
{
    const int count = static_cast<int>(g_recordingDevices.size());
    if (deviceIndex < 0 || deviceIndex > count) {
        dbg_csol->Output("audio_start_recording: device %d out of range\n", deviceIndex);
        return -1;
    }
    const std::string* name = DeviceName(deviceIndex);
    if (name == nullptr) {
        dbg_csol->Output("audio_start_recording: device %d not available\n", deviceIndex);
        return -1;
    }
    if (SRecordingInfo* r = GetRecorderFromDevice(deviceIndex)) {
        if (r->recording) {
            dbg_csol->Output("audio_start_recording: device %d already recording\n", deviceIndex);
            return -1;
        }
        qalcCaptureStart(r->device);
        r->recording = true;
        for (size_t i = 0; i < g_recorders.size(); ++i)
            if (g_recorders[i].get() == r) return static_cast<int>(i);
    }
    // The lowest empty slot is taken before the list grows: with recorders 0, 1 and 2, stopping 1
    // makes the next start answer 1 again.
    size_t slot = 0;
    while (slot < g_recorders.size() && g_recorders[slot] != nullptr) ++slot;
    if (slot == g_recorders.size()) g_recorders.emplace_back();
    // Held locally until the device is known to run, so that an early return leaves the slot null
    // and the tick passes over it.
    auto r = std::make_unique<SRecordingInfo>();
    r->device = qalcCaptureOpenDevice(name->c_str(), kRecordRate, QAL_FORMAT_MONO16, kCaptureFrames);
    if (r->device == nullptr) {
        dbg_csol->Output("audio_start_recording : Unable to open recording device '%s'\n", name->c_str());
        return -1;
    }
    r->sampleRate = kRecordRate;
    r->format = QAL_FORMAT_MONO16;
    r->deviceName = *name;
    qalcCaptureStart(r->device);
    // The start call gives no result that is looked at here; a device without an input after it
    // counts as not started.
    if (r->device->input == nullptr) {
        // The device could not start: nothing records, and the slot stays
        // empty.
        dbg_csol->Output("audio_start_recording : Unable to open recording device '%s'\n", name->c_str());
        return -1;
    }
    r->recording = true;
    g_recorders[slot] = std::move(r);
    return static_cast<int>(slot);
}

int Audio_StopRecording(int recorderId)
{
    SRecordingInfo* r = GetRecorder(recorderId);
    if (r == nullptr || !r->recording) {
        dbg_csol->Output("audio_stop_recording : recorder %d is not currently recording\n", recorderId);
        return -1;
    }
    qalcCaptureStop(r->device);
    qalcCaptureCloseDevice(r->device);
    // Destroys the record but keeps its slot, which GetRecorder then answers with null, so a
    // second stop of the same id reports and returns -1.
    g_recorders[static_cast<size_t>(recorderId)].reset();
    return 0;
}

// Called from Audio_Tick, so nothing is handed over while audio is suspended or off.
void Audio_RecordingTick()
{
    for (size_t i = 0; i < g_recorders.size(); ++i) {
        SRecordingInfo* r = g_recorders[i].get();
        if (r == nullptr || !r->recording) continue;
        int frames = 0;
        qalcGetIntegerv(r->device, QALC_CAPTURE_SAMPLES, 1, &frames);
        // At 16000 a second, 1600 frames are exactly 0.1 and wait for a later tick; 1601 go out
        // now.
        if (static_cast<double>(frames) / r->sampleRate <= 0.1) continue;
        // Two bytes a frame, since the format is mono with 16-bit samples: 1601 frames need 3202
        // bytes.
        const int id = CreateBuffer(2 * frames, kBufferFast, 0);
        IBuffer* buffer = GetIBuffer(id);
        // Nothing has been read from the device yet, so its frames stay there for the next tick to
        // try again.
        if (buffer == nullptr) continue;
        // A read takes at most a second of input; the rest comes next tick.
        const int got = qalcCaptureSamples(r->device, buffer->Data(), frames);
        const int bytes = 2 * got;
        // Cuts the buffer to what was really read, so its size agrees with the "data_len" in the
        // event.
        if (got < frames) buffer->Resize(bytes);
        // "channel_index" carries the recorder id, the same number that Audio_StartRecording
        // returned, so a game with several recorders can tell them apart.
        const int map = CreateDsMap(3, "buffer_id", static_cast<double>(id), nullptr, "channel_index",
                                    static_cast<double>(i), nullptr, "data_len", static_cast<double>(bytes), nullptr);
        CreateAsynEventWithDSMapAndBuffer(map, id, kAsyncRecordingEvent);
    }
}

// Used by Audio_Quit. Devices are closed before their records go, because the records hold the
// device pointers.
void Audio_FreeRecorders()
{
    for (auto& r : g_recorders)
        if (r != nullptr && r->recording) qalcCaptureCloseDevice(r->device);
    g_recorders.clear();
    deviceListClear();
}
