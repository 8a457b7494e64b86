// The audio engine under load, at a memory output (48 kHz stereo, 512-frame
// blocks, so the mixing runs on the benchmark's thread):
//  - BM_OggDecodeThreads: 32 looping voices of an in-memory Ogg Vorbis sound
//    (mono, 48 kHz, made by oggenc) spread over the four decoding threads.
//    One iteration plays one second of output; the counter rtf_per_thread is
//    the audio seconds one decoding thread turns out per second of its CPU
//    time (decoded audio / the decoding threads' CPU time, both per thread).
//  - BM_MixEmittersWithFalloff: 128 looping mono voices on 16 emitters that
//    circle the listener, with the clamped inverse-distance falloff; the
//    engine tick (emitters moved, voices follow) runs 60 times a second of
//    output. One iteration is one second of output, so the CPU time is CPU
//    seconds per audio second.
#include <benchmark/benchmark.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>
#include <vector>

#include "audio_bench_support.h"
#include "audio/audio_engine.h"
#include "audio/mixer_api.h"
#include "audio/sound.h"
#include "audio/sound_engine.h"
#include "data/chunk_reader.h"
#include "config/run_config.h"
#include "value/console.h"

namespace {

namespace fs = std::filesystem;

std::vector<uint8_t> ReadAll(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A two-second 440 Hz tone.
std::vector<uint8_t> ToneWav()
{
    return ::ToneWav(440.0, 96000, 12000.0);
}

void BM_OggDecodeThreads(benchmark::State& state)
{
    const fs::path dir = fs::temp_directory_path() / ("bench_audio_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const std::vector<uint8_t> wav = ToneWav();
    std::ofstream(dir / "tone.wav", std::ios::binary)
        .write(reinterpret_cast<const char*>(wav.data()), static_cast<std::streamsize>(wav.size()));
    const std::string encode = "oggenc -Q -o " + (dir / "tone.ogg").string() + " " + (dir / "tone.wav").string();
    if (std::system(encode.c_str()) != 0) {
        state.SkipWithError("oggenc is not installed");
        fs::remove_all(dir);
        return;
    }
    const std::vector<uint8_t> ogg = ReadAll(dir / "tone.ogg");
    fs::remove_all(dir);

    constexpr int kChannels = 32;
    AudioBenchEngine engine({ogg}, 102);
    std::vector<int> sources;
    for (int i = 0; i < kChannels; ++i)
        sources.push_back(Audio_SourceOf(Audio_GetNoiseFromID(Audio_PlaySound(0, 1.0, 1))));
    double audioSeconds = 0.0, threadCpu = 0.0;
    for (auto _ : state) {
        const double process0 = CpuSeconds(CLOCK_PROCESS_CPUTIME_ID);
        const double main0 = CpuSeconds(CLOCK_THREAD_CPUTIME_ID);
        for (int frames = 0; frames < 48000;) {
            // Mix only what every channel has ready, so each second of output
            // is a second of decoded audio on every channel.
            bool ready = true;
            for (int s : sources) {
                int processed = 0;
                qalGetSourcei(s, QAL_BUFFERS_PROCESSED, &processed);
                ready = ready && processed == 0;
            }
            if (!ready) {
                std::this_thread::sleep_for(std::chrono::microseconds(200));
                continue;
            }
            engine.output->Clear();
            engine.output->Pump(512);
            frames += 512;
        }
        threadCpu += (CpuSeconds(CLOCK_PROCESS_CPUTIME_ID) - process0) - (CpuSeconds(CLOCK_THREAD_CPUTIME_ID) - main0);
        audioSeconds += 1.0;
        Audio_Tick();
    }
    // Per thread: a quarter of the channels' audio over a quarter of the CPU.
    state.counters["rtf_per_thread"] = threadCpu > 0 ? kChannels * audioSeconds / threadCpu : 0.0;
}

BENCHMARK(BM_OggDecodeThreads)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);

void BM_MixEmittersWithFalloff(benchmark::State& state)
{
    AudioBenchEngine engine({ToneWav()}, 101);
    constexpr int kEmitters = 16;
    constexpr int kVoices = 128;
    Audio_FalloffSet(2);
    std::vector<int> emitters;
    for (int e = 0; e < kEmitters; ++e) {
        emitters.push_back(Audio_CreateEmitter());
        Audio_SetEmitterFalloff(emitters.back(), 50.0f, 1000.0f, 1.0f);
    }
    for (int v = 0; v < kVoices; ++v) Audio_PlaySoundOn(emitters[static_cast<size_t>(v % kEmitters)], 0, 1, 1.0);
    double angle = 0.0;
    for (auto _ : state) {
        for (int frame = 0; frame < 60; ++frame) {
            angle += 0.01;
            for (int e = 0; e < kEmitters; ++e) {
                const double a = angle + 2 * M_PI * e / kEmitters;
                const float r = 40.0f + 30.0f * static_cast<float>(e);
                Audio_SetEmitterPosition(emitters[static_cast<size_t>(e)], r * static_cast<float>(std::cos(a)), 0.0f,
                                         r * static_cast<float>(std::sin(a)));
            }
            Audio_Tick();
            engine.output->Clear();
            engine.output->Pump(800, 512);
        }
        benchmark::DoNotOptimize(engine.output->Samples().data());
    }
}

BENCHMARK(BM_MixEmittersWithFalloff)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

}  // namespace
