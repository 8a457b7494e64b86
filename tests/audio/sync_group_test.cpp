// Sync groups and streams: layers of Ogg music made by the real encoder,
// mixed by a group's thread into one source and heard through the memory
// output, against the real decoder's samples of each layer.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <thread>

#include "audio/builtins_audio.h"
#include "audio/ogg_audio.h"
#include "audio/ogg_sync.h"
#include "audio_fixture.h"
#include "builtin_call.h"
#include "code/function_table.h"
#include "diag/graphics_perf.h"
#include "real_value.h"
#include "recording_console.h"
#include "value/console.h"
#include "value/make_value.h"

namespace {

using audio_test::AudioFixture;
using audio_test::MonoWav;
using test_support::ConsoleRoute;
using test_support::RecordingConsole;

constexpr int kRate = 48000;
constexpr int kBlockFrames = kOggBlockBytes / 2;  // mono layers

std::vector<int16_t> Tone(double hz, int frames, double amplitude)
{
    std::vector<int16_t> s(static_cast<size_t>(frames));
    for (int i = 0; i < frames; ++i)
        s[static_cast<size_t>(i)] = static_cast<int16_t>(std::lround(amplitude * std::sin(2 * M_PI * hz * i / kRate)));
    return s;
}

bool FailToStart(CThread&, CThread::Function, void*)
{
    return false;
}

class SyncGroupTest : public AudioFixture {
protected:
    void TearDown() override
    {
        g_OggSyncStartThread = m_realStart;
        AudioFixture::TearDown();
    }

    // Writes <stem>.ogg by the real encoder; the real decoder's samples.
    std::vector<int16_t> Encode(const std::string& stem, const std::vector<int16_t>& samples)
    {
        std::vector<int16_t> reference;
        EncodeOgg(stem, kRate, samples, &reference);
        return reference;
    }

    // Three layers of different lengths (so each wraps at its own place),
    // loaded as streamed sounds 0, 1, 2.
    void LoadLayers()
    {
        m_layers.push_back(Encode("bass", Tone(110, kRate, 5000)));
        m_layers.push_back(Encode("pad", Tone(330, kRate * 13 / 10, 5000)));
        m_layers.push_back(Encode("lead", Tone(770, kRate * 7 / 10, 5000)));
        for (const auto& l : m_layers) ASSERT_GT(l.size(), static_cast<size_t>(kRate / 2));
        Load(R"({"sounds": [{"name": "bass", "file": "bass.ogg", "kind": 100},
                            {"name": "pad", "file": "pad.ogg", "kind": 100},
                            {"name": "lead", "file": "lead.ogg", "kind": 100}]})");
    }

    // Starts the group and waits until its source plays its first blocks.
    void StartAndWait(int group)
    {
        g_OggAudio.StartSyncGroup(group);
        const int source = g_OggAudio.SyncGroup(group)->Source();
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        int state = 0;
        while (state != QAL_PLAYING && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            qalGetSourcei(source, QAL_SOURCE_STATE, &state);
        }
        ASSERT_EQ(state, QAL_PLAYING);
        m_output->Clear();
    }

    // Plays `frames` frames of the group without ever letting its source
    // run dry (only what the thread has queued and not yet taken back), a
    // frame's tick between pumps. `between` runs before each pump with the
    // frames heard so far.
    void Play(int group, int64_t frames, const std::function<void(int64_t)>& between = nullptr)
    {
        const int source = g_OggAudio.SyncGroup(group)->Source();
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(240);
        int64_t heard = static_cast<int64_t>(m_output->Samples().size() / 2);
        const int64_t end = heard + frames;
        while (heard < end && std::chrono::steady_clock::now() < deadline) {
            int processed = 0, queued = 0, offset = 0;
            qalGetSourcei(source, QAL_BUFFERS_PROCESSED, &processed);
            qalGetSourcei(source, QAL_BUFFERS_QUEUED, &queued);
            qalGetSourcei(source, QAL_SAMPLE_OFFSET, &offset);
            const int ahead = processed == 0 ? queued * kBlockFrames - offset : 0;
            if (ahead > 1) {
                if (between) between(heard);
                const int n = static_cast<int>(std::min<int64_t>({ahead - 1, 4096, end - heard}));
                m_output->Pump(n, 512);
                heard += n;
            } else {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
            Audio_Tick();
        }
        ASSERT_EQ(heard, end) << "timed out";
    }

    // What the layers sum to at group frame t, each at t modulo its length,
    // with the gains given per layer.
    float Expected(int64_t t, const std::vector<float>& gains) const
    {
        float sum = 0.0f;
        for (size_t i = 0; i < m_layers.size(); ++i) {
            if (gains[i] == 0.0f) continue;
            const auto& l = m_layers[i];
            sum += static_cast<float>(l[static_cast<size_t>(t % static_cast<int64_t>(l.size()))]) * gains[i];
        }
        return sum;
    }

    // The heard left channel at frame t in 16-bit units (a mono source at
    // the listener plays each side at 1 / sqrt(2)).
    float Heard(int64_t t) const
    {
        return m_output->Samples()[static_cast<size_t>(2 * t)] * std::sqrt(2.0f) * 32768.0f;
    }

    // The largest difference between heard and expected over [from, to).
    float Worst(int64_t from, int64_t to, const std::vector<float>& gains) const
    {
        float worst = 0.0f;
        for (int64_t t = from; t < to; ++t) worst = std::max(worst, std::fabs(Heard(t) - Expected(t, gains)));
        return worst;
    }

    std::vector<std::vector<int16_t>> m_layers;
    bool (*m_realStart)(CThread&, CThread::Function, void*) = g_OggSyncStartThread;
};

// After a minute of play every frame heard is the three layers' samples at
// the group's position: none has drifted by even one sample.
TEST_F(SyncGroupTest, LayersStayInLockStepForAMinute)
{
    ASSERT_NO_FATAL_FAILURE(LoadLayers());
    const int group = Audio_CreateSyncGroup(true);
    ASSERT_EQ(group, 0);
    for (int id = 0; id < 3; ++id) EXPECT_EQ(Audio_PlayInSyncGroup(group, id), id) << "the next slot";
    ASSERT_NO_FATAL_FAILURE(StartAndWait(group));
    EXPECT_TRUE(Audio_SyncGroupIsPlaying(group));
    const int64_t minute = 60LL * kRate;
    ASSERT_NO_FATAL_FAILURE(Play(group, minute));
    // Truncation of each mixed sample and the output's float conversion
    // stay within one unit.
    EXPECT_LT(Worst(0, minute, {1, 1, 1}), 1.01f);
    EXPECT_EQ(g_OggAudio.SyncGroup(group)->Underruns(), 0);
    // The position is what was heard.
    EXPECT_NEAR(Audio_SyncGroupGetTrackPos(group), 60.0, 1.0 / kRate * 2);
    Audio_DestroySyncGroup(group);
    EXPECT_EQ(g_OggAudio.SyncGroup(group), nullptr);
    EXPECT_EQ(Audio_SyncGroupGetTrackPos(group), -1.0);
}

// A layer silent from the start is not decoded; brought back, it sounds
// at the group's position, not where it was left.
TEST_F(SyncGroupTest, MutedLayerRejoinsAtTheGroupsPosition)
{
    ASSERT_NO_FATAL_FAILURE(LoadLayers());
    const int group = Audio_CreateSyncGroup(true);
    for (int id = 0; id < 3; ++id) Audio_PlayInSyncGroup(group, id);
    Audio_SoundGain(1, 0.0f, 0);
    ASSERT_NO_FATAL_FAILURE(StartAndWait(group));
    const int64_t before = 3LL * kRate;
    ASSERT_NO_FATAL_FAILURE(Play(group, before));
    EXPECT_LT(Worst(0, before, {1, 0, 1}), 1.01f);
    Audio_SoundGain(1, 1.0f, 0);
    Audio_Tick();
    ASSERT_NO_FATAL_FAILURE(Play(group, 3LL * kRate));
    // The blocks queued before the change, and the one ramp block, lie in
    // the first second after it.
    EXPECT_LT(Worst(before + kRate, before + 3LL * kRate, {1, 1, 1}), 1.01f);
}

// Each sample of a block follows the ramp from the layer's last gain to its
// sound's gain; sums are truncated and held within 16 bits.
TEST(SyncGroupMix, RampsTruncatesAndClamps)
{
    struct Case {
        const char* what;
        std::vector<int16_t> mix, samples;
        float g0, g1;
        std::vector<int16_t> out;
    };
    const Case cases[] = {
        {"ramp up", {0, 0, 0, 0}, {1000, 1000, 1000, 1000}, 0.0f, 1.0f, {0, 250, 500, 750}},
        {"ramp down", {0, 0, 0, 0}, {-1000, -1000, -1000, -1000}, 1.0f, 0.0f, {-1000, -750, -500, -250}},
        {"steady, added", {100, -100}, {3, 3}, 0.5f, 0.5f, {101, -98}},
        {"clamped", {30000, -30000}, {30000, -30000}, 1.0f, 1.0f, {32767, -32767}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<int16_t> mix = c.mix;
        OggSync_MixData(mix.data(), c.samples.data(), static_cast<int>(mix.size()), c.g0, c.g1);
        EXPECT_EQ(mix, c.out);
    }
}

TEST_F(SyncGroupTest, PlayInGroupRefusals)
{
    WriteFile("beep.wav", MonoWav(kRate, Tone(440, 4800, 8000)));
    ASSERT_NO_FATAL_FAILURE(Load(R"({"sounds": [{"name": "beep", "file": "beep.wav", "kind": 0}]})"));
    const int group = Audio_CreateSyncGroup(false);
    RecordingConsole console;
    ConsoleRoute route(dbg_csol, console);
    EXPECT_EQ(Audio_PlayInSyncGroup(group, 7), -1);
    EXPECT_TRUE(console.Has("Error: no sound exists for soundid 7\n"));
    EXPECT_EQ(Audio_PlayInSyncGroup(group, 0), -1);
    EXPECT_TRUE(console.Has("Error: cannot play uncompressed sounds in a sync group\n"));
    // A start with nothing added does not play.
    g_OggAudio.StartSyncGroup(group);
    EXPECT_FALSE(Audio_SyncGroupIsPlaying(group));
    EXPECT_FALSE(Audio_SyncGroupIsPlaying(group + 1));
}

// A group whose thread cannot start is not kept: no id names it.
TEST_F(SyncGroupTest, NoIdForAGroupWhoseThreadDidNotStart)
{
    RecordingConsole console;
    ConsoleRoute route(dbg_csol, console);
    g_OggSyncStartThread = FailToStart;
    EXPECT_EQ(Audio_CreateSyncGroup(true), -1);
    EXPECT_TRUE(console.Contains("creating ogg thread"));
    EXPECT_EQ(g_OggAudio.SyncGroupCount(), 0);
    g_OggSyncStartThread = m_realStart;
    EXPECT_EQ(Audio_CreateSyncGroup(true), 0) << "the slot is free";
}

// A stream from a file in the bundle plays and loops; a missing file is
// named; destroyed ids name no sound.
TEST_F(SyncGroupTest, StreamFromDiskPlaysLoopsAndIsDestroyed)
{
    const std::vector<int16_t> ref = Encode("song", Tone(220, kRate / 2, 9000));
    ASSERT_NO_FATAL_FAILURE(Load(R"({"sounds": []})"));
    RecordingConsole console;
    ConsoleRoute route(dbg_csol, console);
    EXPECT_EQ(Audio_CreateStream("nope.ogg"), -1);
    EXPECT_TRUE(console.Has("audio_create_stream : could not file file 'nope.ogg'\n"));
    const int id = Audio_CreateStream("song.ogg");
    ASSERT_EQ(id, kStreamBase);
    EXPECT_TRUE(console.Has("create stream 300000\n"));
    EXPECT_NE(Audio_GetSound(id), nullptr);
    const int h = Audio_PlaySound(id, 1.0, 1);
    ASSERT_GT(h, BASE_SOUND_INDEX);
    // Three lengths of the stream: it loops and plays on.
    for (int frame = 0; frame < 300 && m_output->Samples().size() / 2 < 3 * ref.size(); ++frame) {
        m_output->Pump(1024, 512);
        std::this_thread::sleep_for(std::chrono::milliseconds(3));
        Audio_Tick();
    }
    EXPECT_TRUE(Audio_SoundIsPlaying(h));
    float peak = 0.0f;
    const auto& s = m_output->Samples();
    for (size_t i = s.size() / 2; i < s.size(); ++i) peak = std::max(peak, std::fabs(s[i]));
    EXPECT_GT(peak, 0.1f) << "still sounding after it looped";
    EXPECT_EQ(Audio_DestroyStream(id), 1);
    EXPECT_EQ(Audio_GetSound(id), nullptr);
    EXPECT_EQ(Audio_DestroyStream(id), -1);
    EXPECT_EQ(Audio_DestroyStream(42), -1);
    EXPECT_TRUE(console.Has("audio_destroy_stream : Invalid stream id: 42\n"));
    // The voice was stopped at once and ends with its channel.
    for (int frame = 0; frame < 200 && Audio_SoundIsPlaying(h); ++frame) {
        std::this_thread::sleep_for(std::chrono::milliseconds(3));
        Audio_Tick();
    }
    EXPECT_FALSE(Audio_SoundIsPlaying(h));
}

// A stream destroyed while a sync group plays it stays with the group,
// which plays on; its slot is freed only after the group has gone.
TEST_F(SyncGroupTest, StreamDestroyedWhileAGroupPlaysItIsKeptUntilTheGroupGoes)
{
    m_layers.push_back(Encode("song", Tone(220, kRate, 6000)));
    ASSERT_NO_FATAL_FAILURE(Load(R"({"sounds": []})"));
    const int id = Audio_CreateStream("song.ogg");
    const int group = Audio_CreateSyncGroup(true);
    ASSERT_EQ(Audio_PlayInSyncGroup(group, id), 0);
    ASSERT_NO_FATAL_FAILURE(StartAndWait(group));
    ASSERT_NO_FATAL_FAILURE(Play(group, kRate / 2));
    EXPECT_EQ(Audio_DestroyStream(id), 1);
    ASSERT_NO_FATAL_FAILURE(Play(group, 2LL * kRate));
    EXPECT_LT(Worst(0, 5LL * kRate / 2, {1}), 1.01f) << "the group played on through the destroy";
    EXPECT_EQ(Audio_CreateStream("song.ogg"), id + 1) << "the destroyed stream's slot is still held";
    Audio_DestroySyncGroup(group);
    Audio_Tick();
    EXPECT_EQ(Audio_CreateStream("song.ogg"), id) << "released once the group was gone";
}

// The sync-group and stream built-ins, found through the function table,
// reach the groups and streams.
TEST_F(SyncGroupTest, BuiltinsReachGroupsAndStreams)
{
    m_layers.push_back(Encode("song", Tone(220, kRate, 6000)));
    ASSERT_NO_FATAL_FAILURE(Load(R"({"sounds": [{"name": "song", "file": "song.ogg", "kind": 102}]})"));
    InitSoundFunctions();
    auto call = [](const char* name, std::vector<RValue> args) {
        RValue result =
                test_support::CallBuiltin(nullptr, nullptr, name, std::move(args), MakeStringValue("untouched"));
        const double value = result.kind == VALUE_REAL ? result.val : -99.0;
        FREE_RValue(&result);
        return value;
    };
    const double group = call("audio_create_sync_group", {Real(1)});
    EXPECT_EQ(group, 0);
    EXPECT_EQ(call("audio_play_in_sync_group", {Real(group), Real(0), Real(0), Real(0)}), 0);
    EXPECT_EQ(call("audio_start_sync_group", {Real(group)}), 0) << "the kind becomes real";
    EXPECT_EQ(call("audio_sync_group_is_playing", {Real(group)}), 1);
    for (int frame = 0; frame < 20; ++frame) {
        m_output->Pump(1024, 512);
        std::this_thread::sleep_for(std::chrono::milliseconds(3));
        Audio_Tick();
    }
    EXPECT_GT(call("audio_sync_group_get_track_pos", {Real(group)}), 0.0);
    call("audio_pause_sync_group", {Real(group)});
    call("audio_resume_sync_group", {Real(group)});
    call("audio_sync_group_debug", {Real(group)});
    EXPECT_EQ(GraphicsPerf::ms_DisplayFlags, 32);
    EXPECT_EQ(g_OggAudio.DebugSyncGroupId(), 0);
    call("audio_sync_group_debug", {Real(-1)});
    EXPECT_EQ(GraphicsPerf::ms_DisplayFlags, 0);
    call("audio_stop_sync_group", {Real(group)});
    EXPECT_EQ(call("audio_sync_group_is_playing", {Real(group)}), 0);
    call("audio_destroy_sync_group", {Real(group)});
    EXPECT_EQ(call("audio_sync_group_get_track_pos", {Real(group)}), -1);
    const double stream = call("audio_create_stream", {MakeStringValue("song.ogg")});
    EXPECT_EQ(stream, kStreamBase);
    EXPECT_EQ(call("audio_destroy_stream", {Real(stream)}), 1);
    EXPECT_EQ(call("audio_destroy_stream", {Real(stream)}), -1);
    FINALIZE_Code_Function();
}

}  // namespace
