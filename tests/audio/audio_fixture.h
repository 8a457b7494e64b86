#pragma once
// The audio engine started over a memory output, with sounds packed by the
// project's packer into a game file in a temporary folder that is also the
// game's bundle folder (group files and streamed sounds lie there).
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "audio/audio_engine.h"
#include "audio/mixer_api.h"
#include "audio/sound.h"
#include "audio/sound_engine.h"
#include "game_bytes.h"
#include "gamepack.h"
#include "platform/audio_output.h"
#include "data/chunk_reader.h"
#include "config/options.h"
#include "config/run_config.h"
#include "config/save_paths.h"
#include "runtime/game_load.h"

namespace audio_test {

namespace fs = std::filesystem;

inline void Put16(std::vector<uint8_t>& b, uint16_t v)
{
    b.push_back(static_cast<uint8_t>(v));
    b.push_back(static_cast<uint8_t>(v >> 8));
}

inline void Put32(std::vector<uint8_t>& b, uint32_t v)
{
    Put16(b, static_cast<uint16_t>(v));
    Put16(b, static_cast<uint16_t>(v >> 16));
}

// A mono 16-bit WAV file image.
inline std::vector<uint8_t> MonoWav(int rate, const std::vector<int16_t>& samples)
{
    std::vector<uint8_t> b;
    const auto data = static_cast<uint32_t>(samples.size() * 2);
    b.insert(b.end(), {'R', 'I', 'F', 'F'});
    Put32(b, 36 + data);
    b.insert(b.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    Put32(b, 16);
    Put16(b, 1);
    Put16(b, 1);
    Put32(b, static_cast<uint32_t>(rate));
    Put32(b, static_cast<uint32_t>(rate * 2));
    Put16(b, 2);
    Put16(b, 16);
    b.insert(b.end(), {'d', 'a', 't', 'a'});
    Put32(b, data);
    for (int16_t s : samples) Put16(b, static_cast<uint16_t>(s));
    return b;
}

// The samples of a 16-bit PCM WAV file (as the real decoder writes them).
inline std::vector<int16_t> ReadPcm(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::vector<uint8_t> b((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Walk the chunks to "data".
    size_t at = 12;
    while (at + 8 <= b.size()) {
        uint32_t size;
        std::memcpy(&size, &b[at + 4], 4);
        if (std::memcmp(&b[at], "data", 4) == 0) {
            std::vector<int16_t> out(std::min<size_t>(size, b.size() - at - 8) / 2);
            std::memcpy(out.data(), &b[at + 8], out.size() * 2);
            return out;
        }
        at += 8 + size + (size & 1);
    }
    return {};
}

class AudioFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_dir = fs::temp_directory_path() / ("audio_a1_" + std::to_string(::getpid()));
        fs::create_directories(m_dir);
        // The game file's folder is the bundle: group files lie beside it.
        m_gameName = (m_dir / "game.ios").string();
        g_pGameName = m_gameName.data();
        g_InitFilePathBuffer = false;
        g_fNoAudio = false;
        g_UseNewAudio = true;
        g_mixerTimestamp = 0;
        g_audioTimestamp = 0;
        auto out = std::make_unique<platform::MemoryAudioOutput>(48000, 2);
        m_output = out.get();
        Audio_UseOutput(std::move(out));
        SND_Init();
    }
    void TearDown() override
    {
        SND_End();
        // The emitter table and the global mask outlive an engine run.
        g_AudioEmitters.clear();
        g_GlobalListenerMask = 1;
        g_UseNewAudio = false;
        test_support::ForgetGameData();
        g_pGameName = nullptr;
        g_InitFilePathBuffer = false;
        fs::remove_all(m_dir);
    }

    void WriteFile(const std::string& name, const std::vector<uint8_t>& bytes)
    {
        std::ofstream(m_dir / name, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }

    // Writes <stem>.ogg of the mono samples by the real encoder and puts the
    // samples the real decoder makes of it in `reference`.
    void EncodeOgg(const std::string& stem, int rate, const std::vector<int16_t>& samples,
                   std::vector<int16_t>* reference)
    {
        WriteFile(stem + ".wav", MonoWav(rate, samples));
        const std::string path = (m_dir / stem).string();
        const std::string encode = "oggenc -Q -q 4 -s 7 -o " + path + ".ogg " + path + ".wav";
        ASSERT_EQ(std::system(encode.c_str()), 0);
        const std::string decode = "oggdec -Q -b 16 -e 0 -s 1 -o " + path + "_reference.wav " + path + ".ogg";
        ASSERT_EQ(std::system(decode.c_str()), 0);
        *reference = ReadPcm(path + "_reference.wav");
    }

    // Packs the description's sounds and reads them as the chunk walk does.
    void Load(const std::string& json)
    {
        std::string error;
        ASSERT_TRUE(gamepack::PackJson(json, m_dir.string() + "/", m_file, error)) << error;
        ASSERT_TRUE(test_support::LoadTaggedChunk(m_file, "SOND", Audio_Load));
        ASSERT_TRUE(test_support::LoadTaggedChunk(m_file, "AGRP", AudioGroup_Load));
        ASSERT_TRUE(test_support::LoadTaggedChunk(m_file, "AUDO", [](uint8_t* body, uint32_t length, uint8_t* file) {
            return Audio_WAVs(body, length, file, 0);
        }));
        Audio_Prepare();
    }

    // The louder channel's level at the last frame of a fresh block.
    float Level(int frames = 2048)
    {
        m_output->Clear();
        m_output->Pump(frames);
        const std::vector<float>& s = m_output->Samples();
        return std::max(std::fabs(s[s.size() - 2]), std::fabs(s[s.size() - 1]));
    }
    // Left and right at the last frame of a fresh block.
    std::pair<float, float> LeftRight(int frames = 2048)
    {
        m_output->Clear();
        m_output->Pump(frames);
        const std::vector<float>& s = m_output->Samples();
        return {s[s.size() - 2], s[s.size() - 1]};
    }

    float SourceGain(int handle)
    {
        float gain = -1.0f;
        qalGetSourcef(Audio_SourceOf(Audio_GetNoiseFromID(handle)), QAL_GAIN, &gain);
        return gain;
    }

    fs::path m_dir;
    std::string m_gameName;
    std::vector<uint8_t> m_file;
    platform::MemoryAudioOutput* m_output = nullptr;
};

}  // namespace audio_test
