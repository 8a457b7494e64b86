#pragma once
// What the audio benchmarks share: CPU-time readings, the little-endian
// bytes of a tone as a WAV image, and the engine over a memory output with
// a game file of sounds.
#include <time.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "audio/audio_engine.h"
#include "audio/mixer_api.h"
#include "audio/sound.h"
#include "audio/sound_engine.h"
#include "data/chunk_reader.h"
#include "config/options.h"
#include "config/run_config.h"
#include "value/console.h"

// Seconds of CPU time on the clock (the process's or the calling thread's).
inline double CpuSeconds(clockid_t clock)
{
    timespec t{};
    clock_gettime(clock, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// Appends the low `bytes` bytes of `v`, least significant first.
inline void Put(std::vector<uint8_t>& b, uint32_t v, int bytes)
{
    for (int i = 0; i < bytes; ++i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// A mono 48 kHz 16-bit sine tone of `frames` samples at `amplitude` as a
// WAV image.
inline std::vector<uint8_t> ToneWav(double hz, int frames, double amplitude)
{
    std::vector<uint8_t> b = {'R', 'I', 'F', 'F'};
    Put(b, 36 + static_cast<uint32_t>(frames) * 2, 4);
    for (char c : std::string("WAVEfmt ")) b.push_back(static_cast<uint8_t>(c));
    Put(b, 16, 4);
    Put(b, 1, 2);
    Put(b, 1, 2);
    Put(b, 48000, 4);
    Put(b, 96000, 4);
    Put(b, 2, 2);
    Put(b, 16, 2);
    for (char c : std::string("data")) b.push_back(static_cast<uint8_t>(c));
    Put(b, static_cast<uint32_t>(frames) * 2, 4);
    for (int i = 0; i < frames; ++i)
        Put(b, static_cast<uint16_t>(static_cast<int16_t>(amplitude * std::sin(2 * M_PI * hz * i / 48000.0))), 2);
    return b;
}

// The engine over a memory output (48 kHz stereo) with a game file of one
// sound of the given kind a data entry, sound i playing entry i; the
// consoles are quiet.
class AudioBenchEngine {
public:
    AudioBenchEngine(const std::vector<std::vector<uint8_t>>& entries, int kind)
    {
        dbg_csol = &g_dummyConsole;
        rel_csol = &g_dummyConsole;
        g_fNoAudio = false;
        g_UseNewAudio = true;
        auto out = std::make_unique<platform::MemoryAudioOutput>(48000, 2);
        output = out.get();
        Audio_UseOutput(std::move(out));
        SND_Init();
        // SOND: the count, the record offsets, the records; AUDO: the
        // count, the entry offsets, each entry's size and bytes.
        const auto count = static_cast<uint32_t>(entries.size());
        m_file.assign(8, 0);
        const auto name = static_cast<uint32_t>(m_file.size());
        for (char c : std::string("snd\0", 4)) m_file.push_back(static_cast<uint8_t>(c));
        const auto sond = static_cast<uint32_t>(m_file.size());
        Put(m_file, count, 4);
        for (uint32_t i = 0; i < count; ++i) Put(m_file, sond + 4 + 4 * count + i * 36, 4);
        for (uint32_t i = 0; i < count; ++i) {
            const uint32_t record[9] = {name, static_cast<uint32_t>(kind), 0, name, 0, 0x3F800000u, 0, 0, i};
            for (uint32_t w : record) Put(m_file, w, 4);
        }
        const auto audo = static_cast<uint32_t>(m_file.size());
        Put(m_file, count, 4);
        uint32_t at = audo + 4 + 4 * count;
        for (const auto& e : entries) {
            Put(m_file, at, 4);
            at += 4 + static_cast<uint32_t>(e.size());
        }
        for (const auto& e : entries) {
            Put(m_file, static_cast<uint32_t>(e.size()), 4);
            m_file.insert(m_file.end(), e.begin(), e.end());
        }
        g_pWADBaseAddress = m_file.data();
        g_WADLength = static_cast<uint32_t>(m_file.size());
        Audio_Load(m_file.data() + sond, audo - sond, m_file.data());
        Audio_WAVs(m_file.data() + audo, static_cast<uint32_t>(m_file.size()) - audo, m_file.data(), 0);
        Audio_Prepare();
    }
    ~AudioBenchEngine()
    {
        SND_End();
        g_pWADBaseAddress = nullptr;
        g_WADLength = 0;
    }
    AudioBenchEngine(const AudioBenchEngine&) = delete;
    AudioBenchEngine& operator=(const AudioBenchEngine&) = delete;

    platform::MemoryAudioOutput* output = nullptr;

private:
    std::vector<uint8_t> m_file;
};
