// The legacy sound layer: a game packed with the legacy sound kind plays
// its samples through four sources each and its MP3 music through the
// music player, heard through the memory output; the resource table and
// its built-ins, and the CD built-ins.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "audio/builtins_audio.h"
#include "audio/legacy_sound.h"
#include "audio_fixture.h"
#include "builtin_call.h"
#include "code/asset_find.h"
#include "code/error.h"
#include "code/function_table.h"
#include "game_bytes.h"
#include "real_value.h"
#include "recording_console.h"
#include "runtime/builtins_resource.h"
#include "value/console.h"
#include "value/conversion.h"
#include "value/game_format.h"
#include "value/make_value.h"

namespace {

using audio_test::MonoWav;
using test_support::ConsoleRoute;
using test_support::RecordingConsole;

constexpr int kRate = 48000;

std::vector<int16_t> Tone(double hz, int frames, double amplitude)
{
    std::vector<int16_t> s(static_cast<size_t>(frames));
    for (int i = 0; i < frames; ++i)
        s[static_cast<size_t>(i)] = static_cast<int16_t>(std::lround(amplitude * std::sin(2 * M_PI * hz * i / kRate)));
    return s;
}

class LegacySoundTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_dir = audio_test::fs::temp_directory_path() / ("legacy_sound_" + std::to_string(::getpid()));
        audio_test::fs::create_directories(m_dir);
        m_gameName = (m_dir / "game.ios").string();
        g_pGameName = m_gameName.data();
        g_InitFilePathBuffer = false;
        g_fNoAudio = false;
        g_UseNewAudio = false;
        g_fNoErrorWindow = true;
        g_isOrvex = false;  // a frame rate of 30 (no room): a step is 33 ms
        g_mixerTimestamp = 0;
        g_audioTimestamp = 0;
        auto out = std::make_unique<platform::MemoryAudioOutput>(kRate, 2);
        m_output = out.get();
        Audio_UseOutput(std::move(out));
        SND_Init();
        Sound_Init();
        InitSoundFunctions();
        InitResourceFunctions();
    }
    void TearDown() override
    {
        FINALIZE_Code_Function();
        g_fNoErrorWindow = false;
        SND_End();
        Sound_End();
        test_support::ForgetGameData();
        g_pGameName = nullptr;
        g_InitFilePathBuffer = false;
        audio_test::fs::remove_all(m_dir);
    }

    void WriteFile(const std::string& name, const std::vector<uint8_t>& bytes)
    {
        std::ofstream(m_dir / name, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }

    // Packs a game of the legacy sound kind and reads its sound chunks as
    // the chunk walk does, then prepares them.
    void Load(const std::string& sounds)
    {
        std::string error;
        const std::string json = R"({"options": {"use_new_audio": false}, "sounds": )" + sounds + "}";
        ASSERT_TRUE(gamepack::PackJson(json, m_dir.string() + "/", m_file, error)) << error;
        ASSERT_TRUE(test_support::LoadTaggedChunk(m_file, "SOND", Sound_Load));
        ASSERT_TRUE(test_support::LoadTaggedChunk(m_file, "AUDO", Sound_WAVs));
        ASSERT_TRUE(Sound_Prepare());
    }

    // A boom (WAV sample, preloaded), the theme (MP3 music) and a lazy
    // sample that preloads nothing.
    void LoadGame()
    {
        WriteFile("boom.wav", MonoWav(kRate, Tone(440, kRate / 2, 16000)));
        std::filesystem::copy_file(std::string(TEST_DATA_DIR) + "/tone.mp3", m_dir / "theme.mp3");
        Load(R"([{"name": "snd_boom", "file": "boom.wav", "volume": 1.0},
                 {"name": "mus_theme", "file": "theme.mp3"},
                 {"name": "snd_lazy", "file": "boom.wav", "preload": false}])");
    }

    RValue Call(const char* name, std::vector<RValue> args, RValue result = Real(-7.0))
    {
        return test_support::CallBuiltinValues(name, std::move(args), result);
    }
    double Number(const char* name, std::vector<RValue> args)
    {
        RValue r = Call(name, std::move(args));
        const double value = r.val;
        FREE_RValue(&r);
        return value;
    }
    // A string result, or "(kind n)" for another kind.
    std::string Text(const char* name, std::vector<RValue> args)
    {
        RValue r = Call(name, std::move(args));
        std::string text = r.kind == VALUE_STRING ? QXGetString(&r, 0) : "(kind " + std::to_string(r.kind) + ")";
        FREE_RValue(&r);
        return text;
    }
    static RValue Str(const char* text) { return MakeStringValue(text); }

    static float Gain(int source)
    {
        float gain = -1.0f;
        qalGetSourcef(source, QAL_GAIN, &gain);
        return gain;
    }
    static int State(int source)
    {
        int state = 0;
        qalGetSourcei(source, QAL_SOURCE_STATE, &state);
        return state;
    }
    // The largest level heard over a fresh block of frames.
    float Peak(int frames)
    {
        m_output->Clear();
        m_output->Pump(frames);
        float peak = 0.0f;
        for (float v : m_output->Samples()) peak = std::max(peak, std::fabs(v));
        return peak;
    }
    // Rising zero crossings of the left channel over a fresh block.
    int RisingCrossings(int frames)
    {
        m_output->Clear();
        m_output->Pump(frames);
        const auto& s = m_output->Samples();
        int n = 0;
        for (size_t i = 2; i < s.size(); i += 2) n += s[i - 2] < 0.0f && s[i] >= 0.0f ? 1 : 0;
        return n;
    }

    audio_test::fs::path m_dir;
    std::string m_gameName;
    std::vector<uint8_t> m_file;
    platform::MemoryAudioOutput* m_output = nullptr;
    RecordingConsole m_dbg;
    ConsoleRoute m_route{dbg_csol, m_dbg};
    RecordingConsole m_release;
    ConsoleRoute m_errors{rel_csol, m_release};
};

TEST_F(LegacySoundTest, PackedGamePlaysStopsLoopsAndSetsTheVolume)
{
    ASSERT_NO_FATAL_FAILURE(LoadGame());
    ASSERT_EQ(Sound_Number(), 3);
    EXPECT_EQ(Sound_Find("mus_theme"), 1);
    const CSound* boom = Sound_Data(0);
    ASSERT_GE(boom->sampleIndex, 0) << "preloaded";
    EXPECT_EQ(Sound_Data(2)->sampleIndex, -1) << "not preloaded";

    Call("sound_play", {Real(0)});
    EXPECT_EQ(Number("sound_isplaying", {Real(0)}), 1);
    // A mono sample at the listener: each side at 1 / sqrt(2).
    EXPECT_NEAR(Peak(4800), 16000.0f / 32768.0f / std::sqrt(2.0f), 0.01f);
    Call("sound_stop", {Real(0)});
    EXPECT_EQ(Number("sound_isplaying", {Real(0)}), 0);
    EXPECT_EQ(Peak(512), 0.0f);

    // Looping: still sounding after twice the sample's length.
    Call("sound_loop", {Real(0)});
    Peak(kRate);
    EXPECT_GT(Peak(4800), 0.2f);
    EXPECT_EQ(Number("sound_isplaying", {Real(0)}), 1);

    // The volume is kept in the sound and reaches the playing source at the
    // next frame; the master volume scales the next play.
    Call("sound_volume", {Real(0), Real(0.5)});
    Sound_Tick();
    EXPECT_EQ(boom->volume, 0.5);
    EXPECT_FLOAT_EQ(SND_SampleVolume(boom->sampleIndex), 0.5f);
    EXPECT_FLOAT_EQ(Gain(SND_SampleSource(boom->sampleIndex, 1)), 0.5f) << "the looping source";
    Call("sound_global_volume", {Real(0.5)});
    Call("sound_play", {Real(0)});
    EXPECT_FLOAT_EQ(Gain(SND_SampleSource(boom->sampleIndex, 2)), 0.25f);
    Call("sound_stop_all", {});
    for (int k = 0; k < 4; ++k) EXPECT_NE(State(SND_SampleSource(boom->sampleIndex, k)), QAL_PLAYING);

    // Compiled game code's direct entry points do the same.
    QXZVL_sound_play(0);
    EXPECT_EQ(Number("sound_isplaying", {Real(0)}), 1);
    QXZVL_sound_stop(0);
    EXPECT_EQ(Number("sound_isplaying", {Real(0)}), 0);

    // A sound that preloads nothing is loaded when first played.
    Call("sound_play", {Real(2)});
    EXPECT_GE(Sound_Data(2)->sampleIndex, 0);
    EXPECT_EQ(Number("sound_isplaying", {Real(2)}), 1);
}

// Four sources per sample: four quick plays sound together, the fifth
// restarts the first.
TEST_F(LegacySoundTest, FifthPlayRestartsTheOldestSource)
{
    ASSERT_NO_FATAL_FAILURE(LoadGame());
    const int sample = Sound_Data(0)->sampleIndex;
    for (int i = 0; i < 4; ++i) Call("sound_play", {Real(0)});
    m_output->Pump(1024);
    for (int k = 0; k < 4; ++k) EXPECT_EQ(State(SND_SampleSource(sample, k)), QAL_PLAYING) << k;
    Call("sound_play", {Real(0)});
    m_output->Pump(256);
    int first = -1, second = -1;
    qalGetSourcei(SND_SampleSource(sample, 0), QAL_SAMPLE_OFFSET, &first);
    qalGetSourcei(SND_SampleSource(sample, 1), QAL_SAMPLE_OFFSET, &second);
    EXPECT_LE(first, 256) << "restarted";
    EXPECT_GE(second, 1024 + 256);
}

// A fade of 500 ms with 30 frames a second (no room) runs 15 equal steps,
// one per frame; playing again starts at the faded volume and the sound's
// own volume comes back at the next frame.
TEST_F(LegacySoundTest, FadeStepsOncePerFrame)
{
    ASSERT_NO_FATAL_FAILURE(LoadGame());
    const int sample = Sound_Data(0)->sampleIndex;
    Call("sound_loop", {Real(0)});
    Sound_Tick();
    Call("sound_fade", {Real(0), Real(0.0), Real(500)});
    for (int step = 1; step <= 15; ++step) {
        Sound_Tick();
        EXPECT_NEAR(SND_SampleVolume(sample), 1.0f - step / 15.0f, 1e-5f) << step;
    }
    Sound_Tick();
    EXPECT_NEAR(SND_SampleVolume(sample), 0.0f, 1e-6f) << "held at the target";
    EXPECT_EQ(Sound_Data(0)->volume, 1.0) << "a fade leaves the stored volume";
    Call("sound_play", {Real(0)});
    EXPECT_NEAR(Gain(SND_SampleSource(sample, 1)), 0.0f, 1e-6f);
    Sound_Tick();
    EXPECT_FLOAT_EQ(SND_SampleVolume(sample), 1.0f);
    EXPECT_FLOAT_EQ(Gain(SND_SampleSource(sample, 1)), 1.0f);
}

// MP3 music (made by an MP3 encoder: 440 Hz at half scale, 22050 Hz mono)
// decoded into the mixer: it plays, fades by the music volume steps,
// pauses, resumes and stops.
TEST_F(LegacySoundTest, Mp3MusicPlaysFadesPausesAndResumes)
{
    ASSERT_NO_FATAL_FAILURE(LoadGame());
    EXPECT_EQ(Sound_Data(1)->kind, 1);
    ASSERT_GE(Sound_Data(1)->sampleIndex, 0);
    EXPECT_EQ(SND_SampleVolume(Sound_Data(1)->sampleIndex), -1.0f) << "a music entry without a sample";
    // Inside the tone (past the decoder's start-up): its pitch and level.
    Call("sound_play", {Real(1)});
    EXPECT_STREQ(Music_Name(), "theme.mp3");
    EXPECT_EQ(Number("sound_isplaying", {Real(1)}), 1);
    Peak(kRate / 10);
    EXPECT_EQ(RisingCrossings(kRate / 5), 88) << "440 Hz";
    EXPECT_NEAR(Peak(kRate / 10), 0.5f / std::sqrt(2.0f), 0.05f);
    // Played once, it ends; looping, it plays on past its length.
    Peak(kRate / 2);
    EXPECT_EQ(Number("sound_isplaying", {Real(1)}), 0);
    Call("sound_loop", {Real(1)});
    Peak(kRate);
    EXPECT_EQ(Number("sound_isplaying", {Real(1)}), 1);

    // 100 ms at 30 frames a second: three steps of the music volume.
    Call("sound_fade", {Real(1), Real(0.25), Real(100)});
    const float expected[] = {0.75f, 0.5f, 0.25f, 0.25f};
    for (float v : expected) {
        Sound_Tick();
        EXPECT_FLOAT_EQ(Music_Volume(), v);
    }
    EXPECT_FLOAT_EQ(Gain(Music_Source()), 0.25f);
    EXPECT_NEAR(Peak(4800), 0.25f * 0.5f / std::sqrt(2.0f), 0.02f);

    Audio_PauseMusic();
    EXPECT_EQ(Number("sound_isplaying", {Real(1)}), 0);
    EXPECT_EQ(Peak(2048), 0.0f);
    Audio_ResumeMusic();
    EXPECT_EQ(Number("sound_isplaying", {Real(1)}), 1);
    EXPECT_GT(Peak(4800), 0.05f);

    Call("sound_stop", {Real(1)});
    EXPECT_EQ(Number("sound_isplaying", {Real(1)}), 0);
    EXPECT_STREQ(Music_Name(), "");
}

TEST_F(LegacySoundTest, MusicNames)
{
    ASSERT_NO_FATAL_FAILURE(LoadGame());
    struct Case {
        std::string name;
        bool plays;
        const char* says;
    };
    const Case cases[] = {
        {"THEME.mp3", true, nullptr},  // looked up in lower case
        {"theme.midi", true, nullptr},  // the MP3 of the same name
        {"Theme.mid", true, nullptr},
        {"missing.mp3", false, "MP3 error - "},
        {std::string(252, 'a') + ".mp3", false, "MP3 error - "},  // 255 characters: tried
        {std::string(253, 'a') + ".mp3", false, "too long"},       // 256: refused whole
        {std::string(5000, 'a') + ".mp3", false, "too long"},
        {"../theme.mp3", false, "MP3 error - "},  // not outside the game's folder
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name.substr(0, 40));
        m_dbg.lines.clear();
        SND_Play(c.name.c_str(), -1, false);
        EXPECT_EQ(Music_Playing(), c.plays);
        if (c.says != nullptr) EXPECT_TRUE(m_dbg.Contains(c.says)) << m_dbg.Text();
        SND_StopAll();
    }
}

TEST_F(LegacySoundTest, ResourceBuiltins)
{
    ASSERT_NO_FATAL_FAILURE(LoadGame());
    EXPECT_EQ(Text("sound_name", {Real(1)}), "mus_theme");
    EXPECT_EQ(Text("sound_get_name", {Real(0)}), "snd_boom");
    EXPECT_EQ(Text("sound_name", {Real(9)}), "<undefined>");
    EXPECT_EQ(Number("sound_exists", {Real(2)}), 1);
    EXPECT_EQ(Number("sound_exists", {Real(3)}), 0);
    EXPECT_EQ(Number("sound_get_kind", {Real(1)}), 1);
    EXPECT_EQ(Number("sound_get_kind", {Real(7)}), -1);
    EXPECT_EQ(Number("sound_get_preload", {Real(0)}), 1);
    EXPECT_EQ(Number("sound_get_preload", {Real(2)}), 0);

    // Discarded, the sample is made again (a new entry) when restored.
    const int before = SND_Count();
    Call("sound_discard", {Real(0)});
    EXPECT_EQ(Sound_Data(0)->sampleIndex, -1);
    Call("sound_restore", {Real(0)});
    EXPECT_EQ(Sound_Data(0)->sampleIndex, before);

    // Added from the bundle; a missing file still grows the table.
    EXPECT_EQ(Number("sound_add", {Str("boom.wav"), Real(0), Real(1)}), 3);
    EXPECT_GE(Sound_Data(3)->sampleIndex, 0);
    EXPECT_EQ(Sound_Data(3)->extension, ".wav");
    EXPECT_EQ(Number("sound_add", {Str("gone.wav"), Real(0), Real(1)}), -1);
    EXPECT_EQ(Sound_Number(), 5);
    EXPECT_TRUE(Sound_Exists(4));
    EXPECT_EQ(Sound_Data(4)->kind, -1) << "a cleared sound";
    EXPECT_STREQ(Sound_Name(4), "gone.wav");

    EXPECT_EQ(Number("sound_replace", {Real(4), Str("boom.wav"), Real(0), Real(0)}), 1);
    EXPECT_EQ(Sound_Data(4)->kind, 0);
    EXPECT_STREQ(Sound_Name(4), "gone.wav") << "the name stays";
    EXPECT_EQ(Number("sound_replace", {Real(40), Str("boom.wav"), Real(0), Real(0)}), 0);

    EXPECT_EQ(Number("sound_delete", {Real(4)}), 1);
    EXPECT_FALSE(Sound_Exists(4));
    m_release.lines.clear();
    EXPECT_EQ(Number("audio_delete", {Real(4)}), 0);
    EXPECT_EQ(test_support::ErrorMessages(m_release.lines),
              std::vector<std::string>{"Trying to delete non-existing sound."});

    // Same names: the lower index is found.
    Sound_Add("boom.wav", 0, false);
    Sound_Add("boom.wav", 0, false);
    EXPECT_EQ(Sound_Find("boom.wav"), 3);
}

TEST_F(LegacySoundTest, MissingSoundsAreReportedAndTheAudioEngineGameIsLeftAlone)
{
    ASSERT_NO_FATAL_FAILURE(LoadGame());
    const char* reporting[] = {"sound_play", "sound_loop", "sound_stop"};
    for (const char* name : reporting) {
        SCOPED_TRACE(name);
        m_release.lines.clear();
        Call(name, {Real(17)});
        EXPECT_EQ(test_support::ErrorMessages(m_release.lines), std::vector<std::string>{"Sound does not exist."});
    }
    m_release.lines.clear();
    QXZVL_sound_play(17);
    EXPECT_EQ(test_support::ErrorMessages(m_release.lines), std::vector<std::string>{"Sound does not exist."});
    m_release.lines.clear();
    EXPECT_EQ(Number("sound_isplaying", {Real(17)}), 0);
    EXPECT_EQ(Number("sound_fade", {Real(-1), Real(0), Real(5)}), -7) << "the result is untouched";
    EXPECT_EQ(test_support::ErrorMessages(m_release.lines), std::vector<std::string>{"Sound does not exist."});

    // Under the audio engine the legacy built-ins do nothing and say nothing.
    g_UseNewAudio = true;
    m_release.lines.clear();
    Call("sound_play", {Real(0)});
    EXPECT_EQ(Number("sound_isplaying", {Real(0)}), -7);
    EXPECT_TRUE(m_release.lines.empty());
    EXPECT_FALSE(SND_IsPlaying("boom.wav", Sound_Data(0)->sampleIndex));
    EXPECT_EQ(Number("sound_exists", {Real(0)}), 0) << "answered by the audio engine, which has no sounds";
    g_UseNewAudio = false;
}

TEST_F(LegacySoundTest, CdAndEffectBuiltinsAnswerAndDoNothing)
{
    ASSERT_NO_FATAL_FAILURE(LoadGame());
    EXPECT_EQ(Number("cd_present", {}), 1);
    for (const char* name : {"cd_number", "cd_playing", "cd_paused", "cd_track", "cd_length", "cd_position",
                             "cd_track_position"})
        EXPECT_EQ(Number(name, {}), 0) << name;
    EXPECT_EQ(Number("cd_track_length", {Real(3)}), 0);
    EXPECT_EQ(Number("cd_play", {Real(1), Real(2)}), -7);
    for (const char* name : {"cd_init", "cd_stop", "cd_pause", "cd_resume", "cd_open_door", "cd_close_door"})
        EXPECT_EQ(Number(name, {}), -7) << name;
    EXPECT_EQ(Number("cd_set_position", {Real(1)}), -7);
    EXPECT_EQ(Number("cd_set_track_position", {Real(1)}), -7);
    EXPECT_EQ(Text("MCI_command", {Str("play cdaudio")}), "");

    // Pan, effects and 3D placement resolve the sample (loading it) and
    // change nothing else.
    struct Effect {
        const char* name;
        int args;
    };
    m_release.lines.clear();
    const Effect effects[] = {
        {"sound_pan", 2}, {"sound_effect_set", 2}, {"sound_effect_chorus", 8}, {"sound_effect_compressor", 7},
        {"sound_effect_echo", 6}, {"sound_effect_flanger", 8}, {"sound_effect_gargle", 3},
        {"sound_effect_equalizer", 4}, {"sound_effect_reverb", 5}, {"sound_3d_set_sound_position", 4},
        {"sound_3d_set_sound_velocity", 4}, {"sound_3d_set_sound_distance", 3}, {"sound_3d_set_sound_cone", 7},
    };
    for (const Effect& e : effects) {
        SCOPED_TRACE(e.name);
        Call("sound_discard", {Real(2)});
        std::vector<RValue> args(static_cast<size_t>(e.args), Real(0.5));
        args[0] = Real(2);
        Call(e.name, args);
        EXPECT_GE(Sound_Data(2)->sampleIndex, 0);
    }
    Call("sound_background_tempo", {Real(2)});
    Call("sound_set_search_directory", {Str("music")});
    EXPECT_TRUE(m_release.lines.empty()) << m_release.Text();
}

// Damaged sound chunks are refused with a line and read nothing.
TEST_F(LegacySoundTest, DamagedChunksAreRefused)
{
    struct Case {
        const char* what;
        std::vector<uint32_t> sond;
        const char* says;
    };
    const Case cases[] = {
        {"count beyond the chunk", {50}, "Game data: chunk SOND: the list of 50 sounds runs past the end"},
        {"record outside the file", {1, 0x7FFFFFF0}, "lies outside the file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> body(c.sond.size() * 4);
        std::memcpy(body.data(), c.sond.data(), body.size());
        m_dbg.lines.clear();
        m_release.lines.clear();
        test_support::UseAsGameData(body);
        EXPECT_FALSE(Sound_Load(body.data(), static_cast<uint32_t>(body.size()), body.data()));
        EXPECT_TRUE(m_dbg.Contains(c.says)) << m_dbg.Text();
        EXPECT_EQ(Sound_Number(), 0);
    }
    test_support::ForgetGameData();
}

}  // namespace
