// Recording through SDL's file-backed "disk" capture driver, the path a
// microphone takes: a 1 kHz tone recorded at 48 kHz arrives in the
// asynchronous event 73 as 16-bit mono at 16 kHz (its frequency measured
// by a script outside the engine), with the recorder's info as the game
// reads it; stopping and starting again; and the answers without a device.
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "audio/audio_buffer_sounds.h"
#include "audio_calls.h"
#include "data/buffer.h"
#include "data/buffer_table.h"
#include "recording_console.h"
#include "scoped_env.h"
#include "value/console.h"

namespace {

using audio_test::Raised;
using test_support::ConsoleRoute;
using test_support::RecordingConsole;
using test_support::ScopedEnv;

std::vector<int16_t> g_recorded;

// Copies what event 73 hands over before the queue frees its buffer.
void KeepRecorded(int map)
{
    CDS_Map* m = GetDsMap(map);
    if (m == nullptr) return;
    const auto& e = Raised().back().entries;
    const int id = std::stoi(e.at("buffer_id"));
    const int bytes = std::stoi(e.at("data_len"));
    IBuffer* b = GetIBuffer(id);
    ASSERT_NE(b, nullptr);
    ASSERT_GE(b->UsedSize(), bytes);
    const size_t at = g_recorded.size();
    g_recorded.resize(at + static_cast<size_t>(bytes / 2));
    std::memcpy(g_recorded.data() + at, b->Data(), static_cast<size_t>(bytes));
}

class RecordingTest : public audio_test::AudioCallsFixture {
protected:
    void SetUp() override
    {
        AudioCallsFixture::SetUp();
        g_recorded.clear();
        // Three seconds of a 1 kHz tone at 48 kHz, raw 16-bit samples.
        m_input = (m_dir / "tone-in.raw").string();
        std::vector<int16_t> tone(3 * 48000);
        for (size_t i = 0; i < tone.size(); ++i)
            tone[i] = static_cast<int16_t>(std::lround(12000.0 * std::sin(2 * M_PI * 1000.0 * i / 48000.0)));
        std::ofstream(m_input, std::ios::binary)
            .write(reinterpret_cast<const char*>(tone.data()), static_cast<std::streamsize>(tone.size() * 2));
    }
    void TearDown() override
    {
        AudioCallsFixture::TearDown();
        FreeAllIBuffers();
        audio_test::g_onRaise = nullptr;
    }

    // Frames until `seconds` of recorded sound have arrived (real time: the
    // driver reads its file at the pace of a sound card).
    void RecordFor(double seconds)
    {
        const size_t want = static_cast<size_t>(seconds * 16000);
        for (int i = 0; i < 800 && g_recorded.size() < want; ++i) {
            Frame();
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }

    std::string m_input;
    ScopedEnv m_driver{"SDL_AUDIODRIVER", "disk"};
    ScopedEnv m_file{"SDL_DISKAUDIOFILEIN", std::nullopt};
};

TEST_F(RecordingTest, AToneArrivesAsSixteenKilohertzMonoInEventSeventyThree)
{
    ScopedEnv file("SDL_DISKAUDIOFILEIN", m_input);
    const int count = static_cast<int>(Number("audio_get_recorder_count", {}));
    ASSERT_GE(count, 1);
    const int info = static_cast<int>(Number("audio_get_recorder_info", {Real(0)}));
    ASSERT_GE(info, 0);
    CDS_Map* map = GetDsMap(info);
    ASSERT_NE(map, nullptr);
    std::map<std::string, std::string> entries;
    map->ForEach([&entries](MapStore& e) {
        entries[QXGetString(&e.key, 0)] =
            e.value.kind == VALUE_REAL ? std::to_string(static_cast<int>(e.value.val)) : QXGetString(&e.value, 0);
    });
    EXPECT_FALSE(entries["name"].empty());
    EXPECT_EQ(entries["index"], "0");
    EXPECT_EQ(entries["data_format"], "4");
    EXPECT_EQ(entries["sample_rate"], "16000");
    EXPECT_EQ(entries["channels"], "0");

    audio_test::g_onRaise = KeepRecorded;
    ASSERT_EQ(Number("audio_start_recording", {Real(0)}), 0);
    RecordingConsole debug;
    {
        ConsoleRoute d(dbg_csol, debug);
        EXPECT_EQ(Number("audio_start_recording", {Real(0)}), -1);
    }
    EXPECT_TRUE(debug.Has("audio_start_recording: device 0 already recording\n"));
    RecordFor(2.3);
    ASSERT_GE(g_recorded.size(), 32768u + 1600u);
    int last = -1;
    for (const auto& e : Raised()) {
        EXPECT_EQ(e.number, 73);
        EXPECT_EQ(e.entries.at("channel_index"), "0");
        const int bytes = std::stoi(e.entries.at("data_len"));
        EXPECT_GT(bytes, 3200) << "more than a tenth of a second at a time";
        const int id = std::stoi(e.entries.at("buffer_id"));
        EXPECT_EQ(GetIBuffer(id), nullptr) << "the event's buffer is freed after it";
        last = id;
    }
    EXPECT_GE(last, 0);

    // The first 34368 samples (skipping the first tenth of a second) as a
    // 16 kHz WAV file, measured outside.
    const std::vector<int16_t> part(g_recorded.begin() + 1600, g_recorded.begin() + 1600 + 32768);
    std::vector<uint8_t> wav = audio_test::MonoWav(16000, part);
    const std::string path = (m_dir / "recorded.wav").string();
    WriteFile("recorded.wav", wav);
    FILE* p = popen(("python3 " SOURCE_DIR "/tests/audio/tools/tone_stats.py " + path).c_str(), "r");
    ASSERT_NE(p, nullptr);
    double hz = 0, rms = 0;
    const int read = std::fscanf(p, "%lf %lf", &hz, &rms);
    pclose(p);
    ASSERT_EQ(read, 2);
    EXPECT_NEAR(hz, 1000.0, 2.0);
    // Amplitude 12000 / 32768, less the averaging's loss at 1 kHz.
    EXPECT_NEAR(rms, 12000.0 / 32768.0 / std::sqrt(2.0), 0.03);

    EXPECT_EQ(Number("audio_stop_recording", {Real(0)}), 0);
    {
        ConsoleRoute d(dbg_csol, debug);
        EXPECT_EQ(Number("audio_stop_recording", {Real(0)}), -1);
    }
    EXPECT_TRUE(debug.Has("audio_stop_recording : recorder 0 is not currently recording\n"));
    // Started again, the device records afresh into the same slot.
    Raised().clear();
    g_recorded.clear();
    ASSERT_EQ(Number("audio_start_recording", {Real(0)}), 0);
    RecordFor(0.3);
    EXPECT_FALSE(Raised().empty());
    EXPECT_EQ(Number("audio_stop_recording", {Real(0)}), 0);
}

TEST_F(RecordingTest, WithoutADeviceStartingAndInfoAnswerMinusOne)
{
    RecordingConsole debug;
    ConsoleRoute d(dbg_csol, debug);
    // No device list read yet: no device 0.
    EXPECT_EQ(Number("audio_start_recording", {Real(0)}), -1);
    EXPECT_TRUE(debug.Has("audio_start_recording: device 0 not available\n")) << debug.Text();
    EXPECT_EQ(Number("audio_start_recording", {Real(-1)}), -1);
    EXPECT_TRUE(debug.Has("audio_start_recording: device -1 out of range\n"));
    EXPECT_EQ(Number("audio_get_recorder_info", {Real(0)}), -1);
    EXPECT_TRUE(debug.Has("audio_get_recorder_info: device 0 no longer attached\n"));
    EXPECT_EQ(Number("audio_get_recorder_info", {Real(5)}), -1);
    EXPECT_TRUE(debug.Has("audio_get_recorder_info: device 5 not available\n"));
    // A device whose input cannot be opened (the driver's file is missing).
    ScopedEnv file("SDL_DISKAUDIOFILEIN", (m_dir / "missing.raw").string());
    ASSERT_GE(Number("audio_get_recorder_count", {}), 1);
    EXPECT_EQ(Number("audio_start_recording", {Real(0)}), -1);
    EXPECT_TRUE(debug.Contains("audio_start_recording : Unable to open recording device '")) << debug.Text();
    EXPECT_EQ(GetRecorder(0), nullptr) << "its slot stays empty";
}

}  // namespace
