// Recording overhead: what one second of captured sound costs the runner.
// A stand-in input hands 48 kHz mono samples to the capture device in the
// small slices a sound card's input thread delivers; the game's
// frames (60 a second) run the audio tick, which reduces the waiting input
// to 16 kHz, puts it in a new binary buffer and posts event 73, and the
// asynchronous-event stage delivers each event and frees its buffer.
//  - BM_CaptureRingAndReduce: the capture device alone (ring writes and the
//    reduction to 16 kHz).
//  - BM_RecordingPerSecond: the whole path through the recorder, the tick
//    and the event queue.
// One iteration is one second of capture, so the CPU time is CPU seconds
// per second of recording.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "audio/audio_buffer_sounds.h"
#include "audio/audio_capture.h"
#include "audio/audio_engine.h"
#include "audio/sound.h"
#include "audio/sound_engine.h"
#include "data/buffer_table.h"
#include "net/async_queue.h"
#include "platform/audio_capture.h"
#include "config/options.h"
#include "config/run_config.h"
#include "value/console.h"

namespace {

class QuietConsole : public tagIConsole {
public:
    bool Create(const wchar_t*, bool) override { return true; }
    void Output(const char*, ...) override {}
};
QuietConsole g_quiet;

// An input whose samples the benchmark hands over.
class PushedCapture : public platform::AudioCapture {
public:
    bool Open(platform::AudioCaptureFn fn, void* user, int& rate, std::string&) override
    {
        m_fn = fn;
        m_user = user;
        rate = 48000;
        return true;
    }
    void Start() override {}
    void Pause() override {}
    void Close() override { m_fn = nullptr; }
    void Push(const int16_t* s, int n)
    {
        if (m_fn != nullptr) m_fn(m_user, s, n);
    }

private:
    platform::AudioCaptureFn m_fn = nullptr;
    void* m_user = nullptr;
};

PushedCapture* g_input = nullptr;

std::vector<int16_t> Tone()
{
    std::vector<int16_t> s(48000);
    for (size_t i = 0; i < s.size(); ++i) s[i] = static_cast<int16_t>(10000 * std::sin(2 * M_PI * 440.0 * i / 48000));
    return s;
}

void UseInput()
{
    Capture_UseBackend([] {
        auto c = std::make_unique<PushedCapture>();
        g_input = c.get();
        return c;
    });
}

void BM_CaptureRingAndReduce(benchmark::State& state)
{
    UseInput();
    QALCcaptureDevice* device = qalcCaptureOpenDevice("input", 16000, 0x1101, 32000);
    qalcCaptureStart(device);
    const std::vector<int16_t> tone = Tone();
    std::vector<int16_t> out(16000);
    for (auto _ : state) {
        // Sixty frames, each with 800 input samples arriving and the
        // waiting ones read once more than a tenth of a second is there.
        for (int frame = 0; frame < 60; ++frame) {
            g_input->Push(tone.data() + 800 * frame, 800);
            int waiting = 0;
            qalcGetIntegerv(device, QALC_CAPTURE_SAMPLES, 1, &waiting);
            if (waiting > 1600) benchmark::DoNotOptimize(qalcCaptureSamples(device, out.data(), waiting));
        }
    }
    qalcCaptureCloseDevice(device);
    Capture_UseBackend(nullptr);
}
BENCHMARK(BM_CaptureRingAndReduce)->Unit(benchmark::kMicrosecond);

void BM_RecordingPerSecond(benchmark::State& state)
{
    dbg_csol = &g_quiet;
    rel_csol = &g_quiet;
    g_fNoAudio = false;
    g_UseNewAudio = true;
    Audio_UseOutput(platform::MakeNullAudioOutput());
    SND_Init();
    UseInput();
    // SDL's file-backed driver lists one capture device for the recorder
    // to find; the stand-in input takes its place when it opens.
    setenv("SDL_AUDIODRIVER", "disk", 0);
    const std::vector<int16_t> tone = Tone();
    Audio_GetRecorderCount();
    if (Audio_StartRecording(0) != 0) {
        state.SkipWithError("no capture device to record from");
        SND_End();
        return;
    }
    for (auto _ : state) {
        for (int frame = 0; frame < 60; ++frame) {
            for (int k = 0; k < 800; k += 200) g_input->Push(tone.data() + 800 * frame + k, 200);
            Audio_Tick();
            AsyncQueue_Deliver([](int) {});
        }
    }
    Audio_StopRecording(0);
    SND_End();
    FreeAllIBuffers();
    Capture_UseBackend(nullptr);
}
BENCHMARK(BM_RecordingPerSecond)->Unit(benchmark::kMicrosecond);

}  // namespace
