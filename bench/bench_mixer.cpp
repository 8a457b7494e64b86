// CPU time of the mixer per second of sound: 32, 64 and 128 looping mono
// 16-bit voices placed around the listener, mixed to 48 kHz stereo in
// 512-frame blocks. One iteration is one second of output, so the reported
// CPU time is CPU seconds per audio second. bench/compare_openal.c does the
// same work with the system's OpenAL library, when present (128 voices, or
// the count given as its argument).
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "audio/mixer_api.h"

namespace {

void BM_MixVoices(benchmark::State& state)
{
    const int voices = static_cast<int>(state.range(0));
    auto out = std::make_unique<platform::MemoryAudioOutput>(48000, 2);
    QALCdevice* device = qalcOpenDevice(std::move(out));
    QALCcontext* context = qalcCreateContext(device);
    qalcMakeContextCurrent(context);

    std::vector<int16_t> samples(44100);
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = static_cast<int16_t>(12000.0 * std::sin(2.0 * M_PI * 440.0 * static_cast<double>(i) / 44100.0));
    int buffer = 0;
    qalGenBuffers(1, &buffer);
    qalBufferData(buffer, QAL_FORMAT_MONO16, samples.data(), static_cast<int>(samples.size() * 2), 44100);
    std::vector<int> sources(static_cast<size_t>(voices));
    qalGenSources(voices, sources.data());
    for (int i = 0; i < voices; ++i) {
        const float angle = 2.0f * static_cast<float>(M_PI) * static_cast<float>(i) / static_cast<float>(voices);
        qalSourcei(sources[static_cast<size_t>(i)], QAL_BUFFER, buffer);
        qalSourcei(sources[static_cast<size_t>(i)], QAL_LOOPING, 1);
        qalSource3f(sources[static_cast<size_t>(i)], QAL_POSITION, 5.0f * std::cos(angle), 0.0f, 5.0f * std::sin(angle));
        qalSourcePlay(sources[static_cast<size_t>(i)]);
    }
    std::vector<float> block(2 * 512);
    for (auto _ : state) {
        for (int frames = 0; frames < 48000; frames += 512) qalcRender(device, block.data(), 512);
        benchmark::DoNotOptimize(block.data());
    }
    qalcMakeContextCurrent(nullptr);
    qalcDestroyContext(context);
    qalcCloseDevice(device);
}

BENCHMARK(BM_MixVoices)->Arg(32)->Arg(64)->Arg(128)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

}  // namespace
