// Ashen Drift's sounds: the generator game/gen/gen_sounds.py run into a
// fresh folder (without the encoder) gives the committed effects and the
// samples the committed music was encoded from; the game data the build
// packed holds sounds 0-18 in audio group 0, as the runner reads them.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "audio/audio_engine.h"
#include "audio/wav_reader.h"
#include "game_bytes.h"
#include "loaded_game.h"
#include "code/game_data.h"
#include "runtime/game_file.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

Bytes ReadBytes(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string ReadText(const fs::path& path)
{
    const Bytes b = ReadBytes(path);
    return {b.begin(), b.end()};
}

// The 16-bit samples of a WAV file read by the runner's WAV reader.
std::vector<int16_t> Samples(const Bytes& file, WavImage& wav)
{
    std::string error;
    if (!ReadWavImage(file.data(), file.size(), wav, error)) {
        ADD_FAILURE() << error;
        return {};
    }
    std::vector<int16_t> samples(wav.size / 2);
    std::memcpy(samples.data(), wav.samples, samples.size() * 2);
    return samples;
}

// What an Ogg Vorbis file says of itself: the identification header of its
// first page (channels, rate) and the granule position of its last page,
// which is the number of samples per channel of the whole stream.
struct OggFacts {
    bool vorbis = false;
    int channels = 0;
    uint32_t rate = 0;
    int64_t samples = -1;
};

OggFacts ReadOgg(const Bytes& f)
{
    OggFacts facts;
    size_t at = 0;
    bool first = true;
    while (at + 27 <= f.size() && std::memcmp(&f[at], "OggS", 4) == 0) {
        const size_t segments = f[at + 26];
        if (at + 27 + segments > f.size()) break;
        size_t body = 0;
        for (size_t s = 0; s < segments; ++s) body += f[at + 27 + s];
        const size_t data = at + 27 + segments;
        if (data + body > f.size()) break;
        if (first && body >= 16 && f[data] == 1 && std::memcmp(&f[data + 1], "vorbis", 6) == 0) {
            facts.vorbis = true;
            facts.channels = f[data + 11];
            std::memcpy(&facts.rate, &f[data + 12], 4);
        }
        first = false;
        std::memcpy(&facts.samples, &f[at + 6], 8);
        at = data + body;
    }
    if (at != f.size()) facts.vorbis = false;  // not whole pages to the end
    return facts;
}

// The generator runs once for the suite, into a folder of its own.
class AshenSounds : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        s_dir = fs::temp_directory_path() / ("ashen_sounds_" + std::to_string(::getpid()));
        std::error_code ec;
        fs::remove_all(s_dir, ec);
        fs::create_directories(s_dir);
        const std::string command =
            "python3 '" SOURCE_DIR "/game/gen/gen_sounds.py' --no-encode --out '" + s_dir.string() + "'";
        s_generated = std::system(command.c_str()) == 0;
    }
    static void TearDownTestSuite()
    {
        std::error_code ec;
        fs::remove_all(s_dir, ec);
    }
    void TearDown() override
    {
        if (m_loaded) test_support::ReleaseLoadedGame();
        test_support::ForgetGameData();
    }

    static inline fs::path s_dir;
    static inline bool s_generated = false;
    Bytes m_file;
    bool m_loaded = false;
};

// Same part file, the same effects (to one step of rounding, so another
// libm cannot fail it), and a music file that is the generator's track:
// Vorbis, at its rate and channel count, exactly its length.
TEST_F(AshenSounds, CommittedFilesAreWhatTheGeneratorMakes)
{
    ASSERT_TRUE(s_generated) << "gen_sounds.py failed";
    const fs::path committed = fs::path(SOURCE_DIR) / "game/data/ashen";
    EXPECT_EQ(ReadText(committed / "sounds.json"), ReadText(s_dir / "sounds.json"));

    std::set<std::string> made, kept;
    for (const auto& e : fs::directory_iterator(s_dir / "sounds")) made.insert(e.path().stem().string());
    for (const auto& e : fs::directory_iterator(committed / "sounds")) kept.insert(e.path().stem().string());
    EXPECT_EQ(made, kept);
    ASSERT_TRUE(made.count("mus_ashen_drift"));
    made.erase("mus_ashen_drift");
    for (const std::string& name : made) {
        SCOPED_TRACE(name);
        WavImage a, b;
        const std::vector<int16_t> generated = Samples(ReadBytes(s_dir / "sounds" / (name + ".wav")), a);
        const std::vector<int16_t> stored = Samples(ReadBytes(committed / "sounds" / (name + ".wav")), b);
        ASSERT_EQ(generated.size(), stored.size());
        ASSERT_FALSE(generated.empty());
        int worst = 0;
        for (size_t i = 0; i < generated.size(); ++i) worst = std::max(worst, std::abs(generated[i] - stored[i]));
        EXPECT_LE(worst, 1);
    }

    WavImage track;
    const std::vector<int16_t> music = Samples(ReadBytes(s_dir / "sounds" / "mus_ashen_drift.wav"), track);
    const OggFacts ogg = ReadOgg(ReadBytes(committed / "sounds" / "mus_ashen_drift.ogg"));
    EXPECT_TRUE(ogg.vorbis);
    EXPECT_EQ(ogg.channels, track.channels);
    EXPECT_EQ(ogg.rate, static_cast<uint32_t>(track.frequency));
    EXPECT_EQ(ogg.samples, static_cast<int64_t>(music.size()));
    EXPECT_GE(music.size(), 8u * static_cast<size_t>(track.frequency)) << "the music lasts some seconds";
}

// The packed game as the runner reads it: 19 sounds by the numbers the code
// plays, all in group 0 with their data in the game file, groups 0-2, the
// effects short 16-bit WAVs and the music an in-memory Ogg stream.
TEST_F(AshenSounds, PackedGameHoldsEverySoundInGroupZero)
{
    m_file = ReadBytes(ASHEN_GAME_FILE);
    ASSERT_FALSE(m_file.empty()) << ASHEN_GAME_FILE;
    m_loaded = true;
    ASSERT_TRUE(GetResolution(m_file.data(), static_cast<int>(m_file.size())) &&
                LoadGameData(m_file.data(), static_cast<unsigned>(m_file.size())));

    EXPECT_EQ(g_AudioGroupNames.size(), 3u);
    ASSERT_EQ(g_AudioSounds.size(), 19u);
    struct Named {
        int sound;
        const char* name;
    };
    const Named named[] = {{1, "snd_step"}, {2, "snd_player_jump"}, {12, "snd_reptile_death"},
                           {16, "mus_ashen_drift"}, {18, "snd_headshot"}};
    for (const Named& n : named) EXPECT_EQ(g_AudioNames[static_cast<size_t>(n.sound)], n.name);

    for (size_t i = 0; i < g_AudioSounds.size(); ++i) {
        SCOPED_TRACE(g_AudioNames[i]);
        const cAudio_Sound* s = g_AudioSounds[i].get();
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s->audioGroup, 0);
        EXPECT_FALSE(s->streamed);
        ASSERT_NE(s->data, nullptr);
        if (i == 16) {
            EXPECT_TRUE(s->compressed);
            EXPECT_EQ(std::memcmp(s->data, "OggS", 4), 0);
            continue;
        }
        EXPECT_FALSE(s->compressed);
        WavImage wav;
        std::string error;
        ASSERT_TRUE(ReadWavImage(s->data, s->dataSize, wav, error)) << error;
        EXPECT_EQ(wav.bitsPerSample, 16);
        EXPECT_EQ(wav.channels, 1);
        const double seconds = wav.size / 2.0 / wav.frequency;
        EXPECT_GT(seconds, 0.05);
        EXPECT_LE(seconds, 1.0);
    }
}

}  // namespace
