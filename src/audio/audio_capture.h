#pragma once
// Recording from the default audio input, in the manner of the capture half
// of the OpenAL 1.1 device interface: one capture device per process that
// records at the hardware rate into a thread-safe byte ring, and reads that
// reduce the ring's samples to 16-bit mono at 16000 Hz, whatever the caller
// asked for. The capture backend writes the ring on its own thread; the
// main thread starts, stops and reads.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "platform/audio_capture.h"
#include "platform/mutex.h"

constexpr int QALC_CAPTURE_SAMPLES = 0x312;

// A byte ring with one producer and one consumer. One byte always stays
// unused, so a full ring is told from an empty one.
class QXRingBuffer {
public:
    explicit QXRingBuffer(uint32_t size);
    QXRingBuffer(const QXRingBuffer&) = delete;
    QXRingBuffer& operator=(const QXRingBuffer&) = delete;

    uint32_t LengthUsed();
    uint32_t LengthFree();
    // Copies what fits (what does not is dropped); the bytes written.
    uint32_t Write(const void* src, uint32_t bytes);
    // Copies out what the ring holds, up to bytes; the bytes read.
    uint32_t Read(void* dst, uint32_t bytes);

private:
    Mutex m_mutex{"QXRingBufferMutex"};
    std::vector<uint8_t> m_data;
    uint32_t m_size;
    uint32_t m_read = 0;
    uint32_t m_write = 0;
};

// The one capture device.
struct QALCcaptureDevice {
    int frequency = 0;  // the delivery rate once opened
    std::unique_ptr<platform::AudioCapture> input;  // null when closed
    std::atomic<bool> recording{false};  // read by the input thread
    std::unique_ptr<QXRingBuffer> ring;
    float ratio = 1.0f;  // hardware rate / delivery rate
    int requestedSamples = 0;
    int hardwareRate = 0;
    std::vector<int16_t> staging;  // one second at the hardware rate

    // The device of the process, made on first use and never destroyed.
    static QALCcaptureDevice* GetCaptureDevice(const char* name);

    void startRecording();
    void stopRecording();
    bool openRecording(int frequency, int samples);
    void closeRecording();
    // Delivery samples waiting in the ring.
    int getRecordingDataLen();
    // Reduces the ring's samples to `samples` delivery samples at out. A
    // read takes at most one second of staged input: the samples delivered
    // (fewer than asked when more was waiting; the rest stays for the next
    // read).
    int getRecordingData(int16_t* out, int samples);
    // What the input thread does with samples it was handed.
    void Deliver(const int16_t* samples, int count);
};

// The capture backend the next start opens (null: the system's).
void Capture_UseBackend(std::function<std::unique_ptr<platform::AudioCapture>()> make);

QALCcaptureDevice* qalcCaptureOpenDevice(const char* name, int frequency, int format, int bufferSize);
bool qalcCaptureCloseDevice(QALCcaptureDevice* device);
void qalcCaptureStart(QALCcaptureDevice* device);
void qalcCaptureStop(QALCcaptureDevice* device);
// The samples delivered (see getRecordingData).
int qalcCaptureSamples(QALCcaptureDevice* device, void* buffer, int samples);
void qalcGetIntegerv(QALCcaptureDevice* device, int param, int size, int* out);
