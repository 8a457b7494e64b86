#pragma once
// Where recorded sound comes from: the system's capture devices over SDL2
// (a microphone, or SDL's file-backed "disk" driver, which reads raw
// samples from the file named by SDL_DISKAUDIOFILEIN). A capture delivers
// 16-bit signed mono samples at the device's own rate to a callback on
// SDL's audio thread. Nothing outside src/platform/ includes SDL.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace platform {

// Receives `count` samples; runs on the capture's thread.
using AudioCaptureFn = void (*)(void* user, const int16_t* samples, int count);

class AudioCapture {
public:
    virtual ~AudioCapture() = default;

    // Opens the default capture device, paused, as 16-bit mono at the
    // device's own rate, which it writes to `rate`. False with a reason
    // when there is no device or it refuses.
    virtual bool Open(AudioCaptureFn fn, void* user, int& rate, std::string& reason) = 0;
    // Starts and pauses the delivery of samples.
    virtual void Start() = 0;
    virtual void Pause() = 0;
    // Closes the device; when it returns no callback runs and none will
    // start. Safe to call when not open.
    virtual void Close() = 0;
};

// The names of the system's capture devices, in the system's order (empty
// when the audio system cannot start or has none).
std::vector<std::string> CaptureDeviceNames();

std::unique_ptr<AudioCapture> MakeSystemAudioCapture();

}  // namespace platform
