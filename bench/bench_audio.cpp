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

#include "audio/audio_engine.h"
#include "audio/mixer_api.h"
#include "audio/sound.h"
#include "audio/sound_engine.h"
#include "data/chunk_reader.h"
#include "runtime/options.h"
#include "runtime/run_config.h"
#include "value/console.h"

namespace {

namespace fs = std::filesystem;

double CpuSeconds(clockid_t clock)
{
    timespec t{};
    clock_gettime(clock, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

void Put(std::vector<uint8_t>& b, uint32_t v, int bytes)
{
    for (int i = 0; i < bytes; ++i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

std::vector<uint8_t> ReadAll(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A two-second mono 48 kHz tone as a WAV image.
std::vector<uint8_t> ToneWav()
{
    const int frames = 96000;
    std::vector<uint8_t> b = {'R', 'I', 'F', 'F'};
    Put(b, 36 + frames * 2, 4);
    for (char c : std::string("WAVEfmt ")) b.push_back(static_cast<uint8_t>(c));
    Put(b, 16, 4);
    Put(b, 1, 2);
    Put(b, 1, 2);
    Put(b, 48000, 4);
    Put(b, 96000, 4);
    Put(b, 2, 2);
    Put(b, 16, 2);
    for (char c : std::string("data")) b.push_back(static_cast<uint8_t>(c));
    Put(b, frames * 2, 4);
    for (int i = 0; i < frames; ++i)
        Put(b, static_cast<uint16_t>(static_cast<int16_t>(12000.0 * std::sin(2 * M_PI * 440.0 * i / 48000.0))), 2);
    return b;
}

// The engine over a memory output with one sound of the given bytes and
// kind; the consoles are quiet.
class Engine {
public:
    Engine(const std::vector<uint8_t>& bytes, int kind)
    {
        dbg_csol = &g_dummyConsole;
        rel_csol = &g_dummyConsole;
        g_fNoAudio = false;
        g_UseNewAudio = true;
        auto out = std::make_unique<platform::MemoryAudioOutput>(48000, 2);
        output = out.get();
        Audio_UseOutput(std::move(out));
        SND_Init();
        // A game file of one sound: SOND with one record, AUDO with one entry.
        m_file.assign(8, 0);
        const uint32_t name = static_cast<uint32_t>(m_file.size());
        for (char c : std::string("snd\0", 4)) m_file.push_back(static_cast<uint8_t>(c));
        const uint32_t sond = static_cast<uint32_t>(m_file.size());
        Put(m_file, 1, 4);
        Put(m_file, sond + 8, 4);
        const uint32_t record[9] = {name, static_cast<uint32_t>(kind), 0, name, 0, 0x3F800000u, 0, 0, 0};
        for (uint32_t w : record) Put(m_file, w, 4);
        const uint32_t audo = static_cast<uint32_t>(m_file.size());
        Put(m_file, 1, 4);
        Put(m_file, audo + 8, 4);
        Put(m_file, static_cast<uint32_t>(bytes.size()), 4);
        m_file.insert(m_file.end(), bytes.begin(), bytes.end());
        g_pWADBaseAddress = m_file.data();
        g_WADLength = static_cast<uint32_t>(m_file.size());
        Audio_Load(m_file.data() + sond, audo - sond, m_file.data());
        Audio_WAVs(m_file.data() + audo, static_cast<uint32_t>(m_file.size()) - audo, m_file.data(), 0);
        Audio_Prepare();
    }
    ~Engine()
    {
        SND_End();
        g_pWADBaseAddress = nullptr;
        g_WADLength = 0;
    }
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    platform::MemoryAudioOutput* output = nullptr;

private:
    std::vector<uint8_t> m_file;
};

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
    Engine engine(ogg, 102);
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
    Engine engine(ToneWav(), 101);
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
