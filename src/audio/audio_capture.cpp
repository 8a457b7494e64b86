// The capture device and its byte ring: the input thread writes what the
// backend records at the hardware rate, and each read on the main thread
// reduces it to 16000 Hz by averaging, each newer sample weighing half.
#include "audio/audio_capture.h"

#include <algorithm>
#include <cstring>

#include "value/console.h"

// ---------------------------------------------------------------------------
// The ring

QXRingBuffer::QXRingBuffer(uint32_t size) : m_data(size, 0), m_size(size) {}

uint32_t QXRingBuffer::LengthUsed()
{
    m_mutex.Lock();
    const uint32_t used = m_size == 0 ? 0 : (m_write - m_read + m_size) % m_size;
    m_mutex.Unlock();
    return used;
}

uint32_t QXRingBuffer::LengthFree()
{
    m_mutex.Lock();
    const uint32_t free = m_size == 0 ? 0 : (m_read - m_write + m_size - 1) % m_size;
    m_mutex.Unlock();
    return free;
}

uint32_t QXRingBuffer::Write(const void* src, uint32_t bytes)
{
    const uint32_t k = std::min(LengthFree(), bytes);
    m_mutex.Lock();
    const auto* p = static_cast<const uint8_t*>(src);
    const uint32_t first = std::min(k, m_size - m_write);
    if (first > 0) std::memcpy(m_data.data() + m_write, p, first);
    if (k > first) std::memcpy(m_data.data(), p + first, k - first);
    if (m_size != 0) m_write = (m_write + k) % m_size;
    m_mutex.Unlock();
    return k;
}

uint32_t QXRingBuffer::Read(void* dst, uint32_t bytes)
{
    const uint32_t k = std::min(LengthUsed(), bytes);
    m_mutex.Lock();
    auto* p = static_cast<uint8_t*>(dst);
    const uint32_t first = std::min(k, m_size - m_read);
    if (first > 0) std::memcpy(p, m_data.data() + m_read, first);
    if (k > first) std::memcpy(p + first, m_data.data(), k - first);
    if (m_size != 0) m_read = (m_read + k) % m_size;
    m_mutex.Unlock();
    return k;
}

// ---------------------------------------------------------------------------
// The device

namespace {

constexpr int kDeliveryRate = 16000;
constexpr int kRequestedSamples = 32000;
constexpr int kRingSeconds = 32;

std::function<std::unique_ptr<platform::AudioCapture>()> g_makeCapture;

void CaptureCallback(void* user, const int16_t* samples, int count)
{
    static_cast<QALCcaptureDevice*>(user)->Deliver(samples, count);
}

}  // namespace

void Capture_UseBackend(std::function<std::unique_ptr<platform::AudioCapture>()> make)
{
    g_makeCapture = std::move(make);
}

QALCcaptureDevice* QALCcaptureDevice::GetCaptureDevice(const char*)
{
    static QALCcaptureDevice* s_captureDevice = new QALCcaptureDevice;
    return s_captureDevice;
}

void QALCcaptureDevice::Deliver(const int16_t* samples, int count)
{
    // Only while recording and with a ring; what does not fit is dropped.
    if (!recording || ring == nullptr || count <= 0) return;
    ring->Write(samples, static_cast<uint32_t>(count) * 2u);
}

bool QALCcaptureDevice::openRecording(int freq, int samples)
{
    std::unique_ptr<platform::AudioCapture> capture = g_makeCapture ? g_makeCapture() : platform::MakeSystemAudioCapture();
    if (capture == nullptr) {
        rel_csol->Output("%s", "Error : openRecording : no capture device\n");
        return false;
    }
    int rate = 0;
    std::string reason;
    if (!capture->Open(CaptureCallback, this, rate, reason) || rate <= 0) {
        rel_csol->Output("Error : openRecording : %s\n", reason.c_str());
        return false;
    }
    ratio = static_cast<float>(static_cast<double>(rate) / freq);
    requestedSamples = samples;
    frequency = freq;
    hardwareRate = rate;
    // One second of hardware-rate samples staged, 32 seconds in the ring.
    staging.assign(static_cast<size_t>(rate), 0);
    ring = std::make_unique<QXRingBuffer>(static_cast<uint32_t>(kRingSeconds * 2 * rate));
    input = std::move(capture);
    return true;
}

void QALCcaptureDevice::closeRecording()
{
    if (recording) stopRecording();
    // The backend closes first: no callback may still write the ring.
    if (input != nullptr) input->Close();
    input.reset();
    ring.reset();
    staging.clear();
    staging.shrink_to_fit();
}

void QALCcaptureDevice::startRecording()
{
    closeRecording();
    if (!openRecording(kDeliveryRate, kRequestedSamples)) return;
    recording = true;
    input->Start();
}

void QALCcaptureDevice::stopRecording()
{
    recording = false;
    if (input != nullptr) input->Pause();
}

int QALCcaptureDevice::getRecordingDataLen()
{
    if (ring == nullptr) return 0;
    return static_cast<int>(ring->LengthUsed() / (2.0 * ratio));
}

int QALCcaptureDevice::getRecordingData(int16_t* out, int samples)
{
    if (ring == nullptr || out == nullptr || samples <= 0) return 0;
    // The staging buffer holds one second of input: a longer read (after a
    // long stall of the main thread) is cut to what it can take, and the
    // rest waits in the ring for the next read.
    const int most = static_cast<int>(static_cast<double>(staging.size()) / ratio);
    samples = std::min(samples, std::max(most, 1));
    uint32_t bytes = static_cast<uint32_t>(2.0 * samples * ratio) & ~1u;
    bytes = std::min<uint32_t>(bytes, static_cast<uint32_t>(staging.size() * 2));
    const uint32_t got = ring->Read(staging.data(), bytes);
    // A ring that held less leaves silence, not stale samples.
    std::fill(staging.begin() + got / 2, staging.end(), 0);
    const auto step = static_cast<int32_t>(ratio * 16384.0f);
    int64_t a = 0;
    size_t c = 0;
    const size_t last = staging.size() - 1;
    for (int i = 0; i < samples; ++i) {
        const size_t e = std::min(static_cast<size_t>(a >> 14), last);
        int32_t v = staging[c];
        if (c != e) {
            for (size_t k = c + 1; k < e; ++k) v = (v + staging[k]) >> 1;
            c = e;
        }
        out[i] = static_cast<int16_t>(v);
        a += step;
    }
    return samples;
}

// ---------------------------------------------------------------------------
// The interface

QALCcaptureDevice* qalcCaptureOpenDevice(const char* name, int, int, int)
{
    // Nothing opens until the capture starts.
    return QALCcaptureDevice::GetCaptureDevice(name);
}

bool qalcCaptureCloseDevice(QALCcaptureDevice* device)
{
    if (device == nullptr) return false;
    device->stopRecording();
    device->closeRecording();
    return true;
}

void qalcCaptureStart(QALCcaptureDevice* device)
{
    if (device != nullptr) device->startRecording();
}

void qalcCaptureStop(QALCcaptureDevice* device)
{
    if (device != nullptr) device->stopRecording();
}

int qalcCaptureSamples(QALCcaptureDevice* device, void* buffer, int samples)
{
    return device != nullptr ? device->getRecordingData(static_cast<int16_t*>(buffer), samples) : 0;
}

void qalcGetIntegerv(QALCcaptureDevice* device, int param, int size, int* out)
{
    if (param == QALC_CAPTURE_SAMPLES) {
        if (size > 0 && out != nullptr && device != nullptr) *out = device->getRecordingDataLen();
        return;
    }
    rel_csol->Output("QXOpenAl alcGetIntegerv currently does not support parameter %d\n", param);
}
