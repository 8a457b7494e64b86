// A sync group of four layers of Ogg Vorbis music (in memory, mono 48 kHz,
// made by oggenc, each a tone of its own and a length of its own) playing
// in lock step at a memory output (48 kHz stereo, 512-frame blocks, mixed
// on the benchmark's thread). One iteration plays one second of output,
// mixing only what the group's thread has queued. The counter
// group_cpu_per_audio_s is the CPU seconds the group's thread spent
// decoding and mixing the layers per second of music; cpu_per_audio_s adds
// the output mixing on the main thread.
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
#include "audio/ogg_audio.h"
#include "audio/ogg_sync.h"
#include "audio/sound.h"
#include "audio/sound_engine.h"
#include "data/chunk_reader.h"
#include "config/run_config.h"
#include "value/console.h"

namespace {

namespace fs = std::filesystem;

// Encodes each layer with oggenc; empty when it is not installed.
std::vector<std::vector<uint8_t>> EncodeLayers()
{
    const fs::path dir = fs::temp_directory_path() / ("bench_sync_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    std::vector<std::vector<uint8_t>> layers;
    const double tones[4] = {110, 220, 330, 550};
    for (int i = 0; i < 4; ++i) {
        const std::vector<uint8_t> wav = ToneWav(tones[i], 48000 * (2 + i), 6000.0);
        const char* stems[4] = {"l0", "l1", "l2", "l3"};
        const fs::path w = (dir / stems[i]).replace_extension(".wav");
        const fs::path o = (dir / stems[i]).replace_extension(".ogg");
        std::ofstream(w, std::ios::binary)
            .write(reinterpret_cast<const char*>(wav.data()), static_cast<std::streamsize>(wav.size()));
        if (std::system(("oggenc -Q -o " + o.string() + " " + w.string()).c_str()) != 0) {
            layers.clear();
            break;
        }
        std::ifstream in(o, std::ios::binary);
        layers.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    fs::remove_all(dir);
    return layers;
}

void BM_SyncGroupFourOggLayers(benchmark::State& state)
{
    const std::vector<std::vector<uint8_t>> layers = EncodeLayers();
    if (layers.size() != 4) {
        state.SkipWithError("oggenc is not installed");
        return;
    }
    AudioBenchEngine engine(layers, 102);  // in-memory Ogg sounds
    platform::MemoryAudioOutput* output = engine.output;

    const int group = Audio_CreateSyncGroup(true);
    for (int id = 0; id < 4; ++id) Audio_PlayInSyncGroup(group, id);
    g_OggAudio.StartSyncGroup(group);
    const int source = g_OggAudio.SyncGroup(group)->Source();
    int playing = 0;
    while (playing != QAL_PLAYING) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        qalGetSourcei(source, QAL_SOURCE_STATE, &playing);
    }
    constexpr int kBlockFrames = kOggBlockBytes / 2;
    double audioSeconds = 0.0, groupCpu = 0.0, allCpu = 0.0;
    for (auto _ : state) {
        const double process0 = CpuSeconds(CLOCK_PROCESS_CPUTIME_ID);
        const double main0 = CpuSeconds(CLOCK_THREAD_CPUTIME_ID);
        for (int frames = 0; frames < 48000;) {
            int processed = 0, queued = 0, offset = 0;
            qalGetSourcei(source, QAL_BUFFERS_PROCESSED, &processed);
            qalGetSourcei(source, QAL_BUFFERS_QUEUED, &queued);
            qalGetSourcei(source, QAL_SAMPLE_OFFSET, &offset);
            const int ahead = processed == 0 ? queued * kBlockFrames - offset : 0;
            if (ahead <= 512) {
                std::this_thread::sleep_for(std::chrono::microseconds(200));
                continue;
            }
            output->Clear();
            output->Pump(512);
            frames += 512;
        }
        const double process = CpuSeconds(CLOCK_PROCESS_CPUTIME_ID) - process0;
        groupCpu += process - (CpuSeconds(CLOCK_THREAD_CPUTIME_ID) - main0);
        allCpu += process;
        audioSeconds += 1.0;
        Audio_Tick();
    }
    state.counters["group_cpu_per_audio_s"] = audioSeconds > 0 ? groupCpu / audioSeconds : 0.0;
    state.counters["cpu_per_audio_s"] = audioSeconds > 0 ? allCpu / audioSeconds : 0.0;
    state.counters["underruns"] = g_OggAudio.SyncGroup(group)->Underruns();
    Audio_DestroySyncGroup(group);
}

BENCHMARK(BM_SyncGroupFourOggLayers)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);

}  // namespace
