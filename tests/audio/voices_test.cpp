// The audio engine from packed game data to sound at a memory output: a
// tone measured by an outside script, voice handles and stealing, pause and
// resume, failed starts, and damaged sound chunks.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "audio_fixture.h"
#include "audio/audio_engine.h"
#include "audio/mixer_api.h"
#include "audio/sound.h"
#include "audio/sound_engine.h"
#include "data/chunk_reader.h"
#include "game_bytes.h"
#include "gamepack.h"
#include "recording_console.h"
#include "config/run_config.h"
#include "value/console.h"

namespace {

using test_support::ConsoleRoute;
using test_support::RecordingConsole;

using audio_test::MonoWav;
using audio_test::Put16;
using audio_test::Put32;

std::vector<int16_t> Sine(int rate, double hz, double amplitude, int frames)
{
    std::vector<int16_t> s(static_cast<size_t>(frames));
    for (int i = 0; i < frames; ++i)
        s[static_cast<size_t>(i)] = static_cast<int16_t>(std::lround(amplitude * 32767.0 * std::sin(2 * M_PI * hz * i / rate)));
    return s;
}

// The fixture's engine over a memory output, and a voice's read position.
class AudioEngineTest : public audio_test::AudioFixture {
protected:
    int SourceOffset(int handle)
    {
        int offset = -1;
        qalGetSourcei(Audio_SourceOf(Audio_GetNoiseFromID(handle)), QAL_SAMPLE_OFFSET, &offset);
        return offset;
    }
};

// A 1 kHz tone recorded at 22,050 Hz, mixed at 48 kHz: its frequency and
// level as measured by a script outside the engine.
TEST_F(AudioEngineTest, ToneKeepsItsFrequencyAcrossRates)
{
    WriteFile("tone.wav", MonoWav(22050, Sine(22050, 1000.0, 0.5, 22050 * 2)));
    Load(R"({"sounds": [{"name": "snd_tone", "file": "tone.wav"}]})");
    ASSERT_EQ(Audio_Find("snd_tone"), 0);
    Audio_Tick();
    ASSERT_GT(Audio_PlaySound(0, 1.0, 0), BASE_SOUND_INDEX);
    m_output->Pump(48000);
    const std::string wav = (m_dir / "mixed.wav").string();
    std::string reason;
    ASSERT_TRUE(m_output->WriteWav(wav, reason)) << reason;

    const std::string command = "python3 " SOURCE_DIR "/tests/audio/tools/tone_stats.py " + wav;
    FILE* p = popen(command.c_str(), "r");
    ASSERT_NE(p, nullptr);
    double hz = 0, rms = 0;
    const int read = std::fscanf(p, "%lf %lf", &hz, &rms);
    pclose(p);
    ASSERT_EQ(read, 2);
    EXPECT_NEAR(hz, 1000.0, 5.0);
    // Amplitude 0.5 at the listener: each side at 0.5 / sqrt(2), whose RMS
    // is 0.25.
    EXPECT_NEAR(rms, 0.25, 0.01);
}

TEST_F(AudioEngineTest, StealingAtFullPool)
{
    WriteFile("loop.wav", MonoWav(48000, std::vector<int16_t>(4800, 1000)));
    Load(R"({"sounds": [{"name": "snd_loop", "file": "loop.wav"}]})");
    std::vector<int> handles;
    for (int i = 0; i < 128; ++i) handles.push_back(Audio_PlaySound(0, 5.0, 1));
    EXPECT_EQ(handles.front(), 400001);
    EXPECT_EQ(handles.back(), 400128);
    ASSERT_EQ(g_AudioVoices.size(), 128u);

    struct Step {
        double priority;
        int expected;  // 0: a new handle
        int stolen;    // index of the voice whose handle goes, -1: none
    };
    const Step steps[] = {
        {5.0, -1, -1},  // equal priority steals nothing
        {4.0, -1, -1},
        {6.0, 0, 0},    // the earliest of the lowest goes
        {6.0, 0, 1},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.priority);
        const int h = Audio_PlaySound(0, s.priority, 1);
        if (s.expected == -1) {
            EXPECT_EQ(h, -1);
        } else {
            EXPECT_GT(h, 400128);
            EXPECT_EQ(Audio_GetNoiseFromID(handles[static_cast<size_t>(s.stolen)]), nullptr);
            EXPECT_TRUE(Audio_SoundIsPlaying(h));
        }
    }
    // A voice under a deferred stop is stolen first, even by priority 1.
    Audio_StopSound(handles[50]);
    EXPECT_EQ(Audio_GetNoiseFromID(handles[50]), nullptr);
    const int h = Audio_PlaySound(0, 1.0, 1);
    EXPECT_GT(h, 400128);
    EXPECT_EQ(g_AudioVoices[50]->handle, h);
}

// A deferred stop silences the voice at once and frees it on the second
// tick after.
TEST_F(AudioEngineTest, DeferredStopTakesTwoTicks)
{
    WriteFile("loop.wav", MonoWav(48000, std::vector<int16_t>(4800, 1000)));
    Load(R"({"sounds": [{"name": "snd_loop", "file": "loop.wav"}]})");
    const int h = Audio_PlaySound(0, 3.0, 1);
    CNoise* v = Audio_GetNoiseFromID(h);
    ASSERT_NE(v, nullptr);
    Audio_StopSound(h);
    float gain = -1.0f;
    qalGetSourcef(Audio_SourceOf(v), QAL_GAIN, &gain);
    EXPECT_EQ(gain, 0.0f);
    EXPECT_TRUE(v->active);
    Audio_Tick();
    EXPECT_TRUE(v->active);
    EXPECT_EQ(v->stopCountdown, 2);
    Audio_Tick();
    EXPECT_FALSE(v->active);
    EXPECT_FALSE(Audio_SoundIsPlaying(h));
}

TEST_F(AudioEngineTest, PauseAndResumeKeepThePositionToTheSample)
{
    WriteFile("long.wav", MonoWav(48000, Sine(48000, 440.0, 0.5, 48000)));
    Load(R"({"sounds": [{"name": "snd_long", "file": "long.wav"}]})");
    const int h = Audio_PlaySound(0, 1.0, 0);
    ASSERT_GT(h, BASE_SOUND_INDEX);
    m_output->Pump(1000, 100);
    const int before = SourceOffset(h);
    EXPECT_EQ(before, 1000);
    Audio_PauseSound(h);
    EXPECT_TRUE(Audio_SoundIsPaused(h));
    m_output->Pump(4800, 480);
    EXPECT_EQ(SourceOffset(h), before);
    Audio_ResumeSound(h);
    EXPECT_FALSE(Audio_SoundIsPaused(h));
    m_output->Pump(777, 111);
    EXPECT_EQ(SourceOffset(h), before + 777);
}

// A sound whose data could not be made playable gives no handle.
TEST_F(AudioEngineTest, FailedStartGivesNoHandle)
{
    std::vector<uint8_t> broken = MonoWav(48000, std::vector<int16_t>(100, 0));
    broken[20] = 7;  // an unknown sample encoding
    WriteFile("broken.wav", broken);
    RecordingConsole dbg;
    ConsoleRoute route(dbg_csol, dbg);
    Load(R"({"sounds": [{"name": "snd_broken", "file": "broken.wav"}]})");
    EXPECT_TRUE(dbg.Contains("Audio: sound broken.wav: only 8-bit and 16-bit PCM")) << dbg.Text();
    EXPECT_EQ(Audio_PlaySound(0, 1.0, 0), -1);
    EXPECT_EQ(Audio_PlaySoundAt(0, 10, 0, 0, 1, 100, 1, 0, 1.0), -1);
    EXPECT_TRUE(dbg.Contains("Error: sound 0 could not start")) << dbg.Text();
    EXPECT_EQ(Audio_PlaySound(7, 1.0, 0), 0);
}

// Damaged chunk bodies are refused with a line naming the problem, and
// nothing outside the file is read.
TEST_F(AudioEngineTest, DamagedChunksAreRefused)
{
    struct Case {
        const char* tag;
        std::vector<uint32_t> body;  // words; the file is the body alone
        const char* message;
    };
    const Case cases[] = {
        {"SOND", {5, 0}, "runs past the end of the chunk"},
        {"SOND", {1, 0x7FFFFFF0}, "lies outside the file"},
        {"SOND", {1, 8, 0xFFFFFF00, 0, 0, 0, 0, 0, 0, 0, 0}, "its name does not lie in the file"},
        {"SOND", {1, 8, 44, 0, 0, 0, 0, 0x7FC00000, 0, 0, 0, 's'}, "its volume is not a finite number"},
        {"SOND", {1, 8, 44, 0, 0, 0, 0, 0xFF800000, 0, 0, 0, 's'}, "its volume is not a finite number"},
        {"AUDO", {1, 8, 0x7FFFFFFF}, "run past the end of the file"},
        {"AUDO", {1, 0xFFFFFFFE}, "lies outside the file"},
        {"AGRP", {2, 12, 0}, "lies outside the file"},
        {"SOND", {}, "too short to hold its count"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        std::vector<uint8_t> file(c.body.size() * 4);
        if (!file.empty()) std::memcpy(file.data(), c.body.data(), file.size());
        test_support::UseAsGameData(file);
        RecordingConsole dbg;
        ConsoleRoute route(dbg_csol, dbg);
        uint8_t* body = file.data();
        const auto length = static_cast<uint32_t>(file.size());
        bool ok = true;
        if (std::strcmp(c.tag, "SOND") == 0) ok = Audio_Load(body, length, body);
        else if (std::strcmp(c.tag, "AUDO") == 0) ok = Audio_WAVs(body, length, body, 0);
        else ok = AudioGroup_Load(body, length, body);
        EXPECT_FALSE(ok);
        EXPECT_TRUE(dbg.Contains(c.message)) << dbg.Text();
    }
}

}  // namespace
