// The output device of the mixer: opening an output, choosing the mix
// layout from the hardware's channel count, the stereo panning table, and
// the render function that the output calls on its own thread.
#include <cmath>
#include <numbers>

#include "audio/mixer_api.h"
#include "value/console.h"

namespace {

// Drives an output for the mixer and feeds it samples. qalcOpenDevice fills the panning table,
// then OpenOutput probes the hardware, fixes the frequency, format and buffer size, and hands
// qalcRender to the output as its callback. From then on the output pulls samples through
// qalcRender, which runs the two mixing passes under the render lock. Skipped formats come back as
// atomic bits that qalcReportSkipped turns into log lines. Contexts keep a raw pointer to their
// device and lock it when destroyed, so they must go before qalcCloseDevice.
constexpr float kPi = std::numbers::pi_v<float>;

// The mix layout for a hardware channel count. The mixer has kernels for 1,
// 2 and 8 channels; any other count is driven as stereo (the output, or
// the system's mixer under it, spreads two channels over its speakers).
struct Layout {
    int channels;
    int format;
};

Layout LayoutFor(int hardwareChannels)
{
    switch (hardwareChannels) {
    case 1: return {1, QAL_FORMAT_MONO_FLOAT32};
    case 2: return {2, QAL_FORMAT_STEREO_FLOAT32};
    case 8: return {8, QAL_FORMAT_71CHN32};
    default: return {2, QAL_FORMAT_STEREO_FLOAT32};
    }
}

bool OpenOutput(QALCdevice* device)
{
    std::string reason;
    int frequency = 0;
    int hardwareChannels = 0;
    // A probe that succeeds but reports a zero or negative rate or channel count is treated as a
    // failure too.
    if (!device->output->Probe(frequency, hardwareChannels, reason) || frequency <= 0 || hardwareChannels <= 0) {
        rel_csol->Output("Audio: the %s output has no usable format (%s)\n", device->output->Name(), reason.c_str());
        return false;
    }
    const Layout layout = LayoutFor(hardwareChannels);
    if (layout.channels != hardwareChannels) {
        rel_csol->Output("Audio: %d output channels cannot be mixed directly, using stereo\n", hardwareChannels);
    }
    // All that qalcRender reads is set before Start, because the output may call it from its own
    // thread as soon as it runs.
    device->frequency = frequency;
    device->format = layout.format;
    // For stereo this is 4096 x 2 = 8192 floats; a second attempt on another output overwrites the
    // size and the format.
    device->mixBuffer.assign(static_cast<size_t>(kMaxMixFrames) * static_cast<size_t>(layout.channels), 0.0f);
    if (!device->output->Start(layout.channels, qalcRender, device, reason)) {
        rel_csol->Output("Audio: the %s output did not start (%s)\n", device->output->Name(), reason.c_str());
        return false;
    }
    device->started = true;
    return true;
}

}  // namespace

void qalcInitPanning(QALCdevice* device)
{
    // The stereo layout: speaker 0 front-left at -90 degrees, speaker 1
    // front-right at +90 (negative is the listener's left).
    const float angles[2] = {-kPi / 2, kPi / 2};
    device->speakerCount = 2;
    device->speakerMap[0] = 0;
    device->speakerMap[1] = 1;
    const int last = device->speakerCount - 1;
    // The 512 rows are four quadrants of 128, in the order front right, back right, back left,
    // front left. Each divisor runs from 128 down to 1, so it is never zero. Row 64 gives
    // atan(64/64), 45 degrees to the right.
    for (int r = 0; r < kPanRows; ++r) {
        float* row = device->panning[r];
        for (int c = 0; c < kChannelSlots; ++c) row[c] = 0.0f;
        float theta;
        if (r < 128) {
            theta = std::atan(static_cast<float>(r) / static_cast<float>(128 - r));
        } else if (r < 256) {
            theta = kPi / 2 + std::atan(static_cast<float>(r - 128) / static_cast<float>(256 - r));
        } else if (r < 384) {
            theta = -kPi + std::atan(static_cast<float>(r - 256) / static_cast<float>(384 - r));
        } else {
            theta = -kPi / 2 + std::atan(static_cast<float>(r - 384) / static_cast<float>(512 - r));
        }
        bool matched = false;
        for (int s = 0; s < last; ++s) {
            if (angles[s] <= theta && theta < angles[s + 1]) {
                // The position between two speakers is scaled to 0..pi/2, so the squares of the
                // two gains add up to 1. Row 0 (straight ahead) gives a = pi/4 and about 0.707 on
                // each side.
                const float a = (theta - angles[s]) * (kPi / 2) / (angles[s + 1] - angles[s]);
                row[device->speakerMap[s]] = std::cos(a);
                row[device->speakerMap[s + 1]] = std::sin(a);
                matched = true;
                break;
            }
        }
        if (!matched) {
            // Directions behind the listener lie on the arc from the last speaker round to the
            // first. Adding a full turn keeps the angle growing along it: row 256 goes from -pi to
            // pi, a becomes pi/4, and both sides get about 0.707.
            if (theta < angles[0]) theta += 2 * kPi;
            const float a = (theta - angles[last]) * (kPi / 2) / (2 * kPi + angles[0] - angles[last]);
            row[device->speakerMap[last]] = std::cos(a);
            row[device->speakerMap[0]] = std::sin(a);
        }
    }
}

QALCdevice* qalcOpenDevice(std::unique_ptr<platform::AudioOutput> output)
{
    auto device = std::make_unique<QALCdevice>();
    const bool system = output == nullptr;
    device->output = system ? platform::MakeSystemAudioOutput() : std::move(output);
    // Filled before the output opens, since rendering can begin inside OpenOutput.
    qalcInitPanning(device.get());
    // Only the system output has a fallback. A caller's own output that fails stays in place, and
    // the device is still returned, with started false.
    if (!OpenOutput(device.get()) && system) {
        rel_csol->Output("%s\n", "Audio: no sound output could be opened; sound is silent");
        device->unstarted = std::move(device->output);
        device->output = platform::MakeNullAudioOutput();
        OpenOutput(device.get());
    }
    return device.release();
}

bool qalcCloseDevice(QALCdevice* device)
{
    if (device == nullptr) return false;
    // Stop returns only when no render call is running.
    device->output->Stop();
    device->started = false;
    delete device;
    return true;
}

int qalcGetError(QALCdevice* device)
{
    return device != nullptr ? device->error : 0;
}

const char* qalcGetString(QALCdevice* device, int param)
{
    if (param == QALC_DEVICE_SPECIFIER) return device != nullptr ? "QXOpenAL Device" : nullptr;
    if (param == QALC_CAPTURE_DEVICE_SPECIFIER) {
        if (device == nullptr) return "default";
        rel_csol->Output("%s", "QXOpenAl alcGetString currently does not support getting the name of a device\n");
    }
    return nullptr;
}

void qalcRender(void* user, float* out, int frames)
{
    auto* device = static_cast<QALCdevice*>(user);
    const int channels = channelsFromFormat(device->format);
    device->renderLock.Lock();
    // A request of 10000 frames becomes blocks of 4096, 4096 and 1808. Both passes get the same n,
    // and the lock is held across all blocks so the current context cannot change between them.
    while (frames > 0) {
        const int n = frames < kMaxMixFrames ? frames : kMaxMixFrames;
        qaluMixData(device, out, n);
        qaluAdvanceSource(device, n);
        out += static_cast<ptrdiff_t>(n) * channels;
        frames -= n;
    }
    device->renderLock.Unlock();
}

void qalcReportSkipped(QALCdevice* device)
{
    if (device == nullptr) return;
    // Reading and clearing in one atomic step keeps a bit that the audio thread sets meanwhile for
    // the next report. Many skips of one kind give a single line.
    uint32_t bytes = device->skippedSampleBytes.exchange(0);
    uint32_t channels = device->skippedChannels.exchange(0);
    for (int n = 0; n < 32; ++n) {
        if ((bytes >> n) & 1u) rel_csol->Output("no mixing function for %d source bytes\n", n);
        if ((channels >> n) & 1u) rel_csol->Output("no mixing function for %d source channels\n", n);
    }
}
