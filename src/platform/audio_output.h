#pragma once
// Where mixed sound goes. The sound engine's device opens one of these
// outputs and hands it a render function; the output calls that function
// whenever it needs frames (interleaved 32-bit floats, `channels` per frame).
//  - the system output, over SDL2 audio: its callback runs on SDL's audio
//    thread;
//  - the null output: asks for frames at the pace of real time on a thread
//    of its own and drops them, for headless runs and runs whose system
//    output could not open (sounds still start, play and end);
//  - the memory output: asks for frames only when its owner pumps it and
//    keeps every frame, so that tests and headless runs can examine (or
//    write as a WAV file) exactly what was mixed.
// Nothing outside src/platform/ includes SDL.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace platform {

// Fills `frames` frames at `out`; runs on the output's thread.
using AudioRenderFn = void (*)(void* user, float* out, int frames);

class AudioOutput {
public:
    virtual ~AudioOutput() = default;

    // What the hardware offers before anything is opened: its rate and
    // channel count. False (with a reason) when there is no such device.
    virtual bool Probe(int& frequency, int& channels, std::string& reason) = 0;
    // Opens the output at the rate given by Probe with `channels` channels
    // of floats and starts asking `render` for frames. False with a reason
    // when the output refuses.
    virtual bool Start(int channels, AudioRenderFn render, void* user, std::string& reason) = 0;
    // Stops asking for frames; when it returns no render call is running and
    // none will start. Safe to call when not started.
    virtual void Stop() = 0;
    virtual const char* Name() const = 0;
};

// Frames the memory output keeps, interleaved.
class MemoryAudioOutput : public AudioOutput {
public:
    // The rate and channel count the pretend hardware reports.
    MemoryAudioOutput(int frequency, int hardwareChannels);

    bool Probe(int& frequency, int& channels, std::string& reason) override;
    bool Start(int channels, AudioRenderFn render, void* user, std::string& reason) override;
    void Stop() override;
    const char* Name() const override { return "memory"; }

    // Asks the render function for `frames` frames in blocks of `block`
    // frames (the block a sound card would ask for) and keeps them. Nothing
    // happens when not started.
    void Pump(int frames, int block = 512);
    // Forgets the kept frames (keeps their storage).
    void Clear() { m_samples.clear(); }

    int Frequency() const { return m_frequency; }
    int Channels() const { return m_channels; }
    const std::vector<float>& Samples() const { return m_samples; }
    // Writes the kept frames as a 16-bit PCM WAV file; false with a reason.
    bool WriteWav(const std::string& path, std::string& reason) const;

private:
    int m_frequency;
    int m_hardwareChannels;
    int m_channels = 0;
    AudioRenderFn m_render = nullptr;
    void* m_user = nullptr;
    std::vector<float> m_samples;
    std::vector<float> m_block;
};

std::unique_ptr<AudioOutput> MakeNullAudioOutput();
std::unique_ptr<AudioOutput> MakeSystemAudioOutput();

}  // namespace platform
