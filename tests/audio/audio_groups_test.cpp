// Audio groups: a group file beside the game is loaded on the group's
// loader thread, the next frame marks it loaded and posts the asynchronous
// event 72 once, and unloading waits for the group's voices to stop.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <thread>

#include "audio/audio_groups.h"
#include "audio_fixture.h"
#include "data/ds_map.h"
#include "data/ds_services.h"
#include "net/async_queue.h"
#include "raised_events.h"
#include "recording_console.h"
#include "value/console.h"
#include "value/conversion.h"

namespace {

namespace fs = std::filesystem;

using audio_test::AudioFixture;
using audio_test::MonoWav;
using audio_test::Put32;
using test_support::RecordingConsole;

using test_support::g_raisedEvents;
using test_support::RecordRaised;

// A group file: a FORM header and an AUDO chunk whose entry `index`
// holds the bytes.
std::vector<uint8_t> GroupFile(int index, const std::vector<uint8_t>& bytes, const char* tag = "AUDO")
{
    const auto count = static_cast<uint32_t>(index + 1);
    std::vector<uint8_t> body;
    Put32(body, count);
    const uint32_t entry = 16 + 4 + 4 * count;  // from the start of the file
    for (uint32_t i = 0; i < count; ++i) Put32(body, i == count - 1 ? entry : 0);
    Put32(body, static_cast<uint32_t>(bytes.size()));
    body.insert(body.end(), bytes.begin(), bytes.end());
    while (body.size() % 4 != 0) body.push_back(0);
    std::vector<uint8_t> file = {'F', 'O', 'R', 'M'};
    Put32(file, static_cast<uint32_t>(body.size() + 8));
    file.insert(file.end(), tag, tag + 4);
    Put32(file, static_cast<uint32_t>(body.size()));
    file.insert(file.end(), body.begin(), body.end());
    return file;
}

class AudioGroupsTest : public AudioFixture {
protected:
    void SetUp() override
    {
        AudioFixture::SetUp();
        g_raisedEvents.clear();
        m_wav = MonoWav(48000, std::vector<int16_t>(4800, 8000));
        WriteFile("blip.wav", m_wav);
        Load(R"({"audio_groups": ["audiogroup_default", "audiogroup_sfx", "audiogroup_empty", "audiogroup_bad"],
                 "sounds": [{"name": "snd_sfx", "file": "blip.wav", "group": 1},
                            {"name": "snd_main", "file": "blip.wav"},
                            {"name": "snd_bad", "file": "blip.wav", "group": 3}]})");
        WriteFile("audiogroup1.dat", GroupFile(g_AudioSounds[0]->dataIndex, m_wav));
    }
    void TearDown() override
    {
        AudioGroup_SetThreadStarter(nullptr);
        AsyncQueue_Clear();
        AudioFixture::TearDown();
    }

    // Frames until the group is loaded: each runs the audio tick and the
    // asynchronous-event stage, as a game step does.
    bool RunUntilLoaded(int index)
    {
        for (int frame = 0; frame < 2000; ++frame) {
            Audio_Tick();
            AsyncQueue_Deliver(RecordRaised);
            if (g_AudioGroups.IsGroupLoaded(index)) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return false;
    }
    void RunFrames(int n)
    {
        for (int i = 0; i < n; ++i) {
            Audio_Tick();
            AsyncQueue_Deliver(RecordRaised);
        }
    }

    std::vector<uint8_t> m_wav;
};

TEST_F(AudioGroupsTest, LoadPostsEventSeventyTwoOnce)
{
    EXPECT_EQ(Audio_PlaySound(0, 1.0, 0), -1);  // not loaded yet
    EXPECT_EQ(g_AudioGroups.GetLoadProgress(1), 0);
    ASSERT_TRUE(g_AudioGroups.LoadGroup(1));
    EXPECT_FALSE(g_AudioGroups.LoadGroup(1)) << "already loading";
    ASSERT_TRUE(RunUntilLoaded(1));
    EXPECT_EQ(g_AudioGroups.GetLoadProgress(1), 100);
    RunFrames(5);
    ASSERT_EQ(g_raisedEvents.size(), 1u);
    EXPECT_EQ(g_raisedEvents[0].number, 72);
    EXPECT_EQ(g_raisedEvents[0].entries["type"], "audiogroup_load");
    EXPECT_EQ(g_raisedEvents[0].entries["group_id"], "1");
    EXPECT_EQ(g_HTTP_AsyncLoad, -1);
    EXPECT_FALSE(g_AudioGroups.LoadGroup(1)) << "already loaded";
    EXPECT_GT(Audio_PlaySound(0, 1.0, 0), BASE_SOUND_INDEX);
}

// Unloading waits for the group's voices; a second load reuses the
// group's loader thread (joined when its load finished) and posts the
// event again, once.
TEST_F(AudioGroupsTest, UnloadWaitsForVoicesAndReloadDeliversAgain)
{
    ASSERT_TRUE(g_AudioGroups.LoadGroup(1));
    ASSERT_TRUE(RunUntilLoaded(1));
    const int h = Audio_PlaySound(0, 1.0, 1);
    ASSERT_GT(h, BASE_SOUND_INDEX);
    const int source = Audio_SourceOf(Audio_GetNoiseFromID(h));
    ASSERT_TRUE(g_AudioGroups.UnloadGroup(1));
    EXPECT_EQ(g_AudioGroups.GetGroup(1)->m_state, CAudioGroup::kUnloading);
    float gain = -1.0f;
    qalGetSourcef(source, QAL_GAIN, &gain);
    EXPECT_EQ(gain, 0.0f);  // silenced at once
    // The voice stops at the second tick; until the tick after, when the
    // group sees it stopped, its data stays.
    RunFrames(2);
    EXPECT_EQ(g_AudioGroups.GetGroup(1)->m_state, CAudioGroup::kUnloading);
    EXPECT_FALSE(g_AudioGroups.GetGroup(1)->m_image.empty());
    RunFrames(1);
    EXPECT_EQ(g_AudioGroups.GetGroup(1)->m_state, CAudioGroup::kUnloaded);
    EXPECT_TRUE(g_AudioGroups.GetGroup(1)->m_image.empty());
    EXPECT_EQ(Audio_PlaySound(0, 1.0, 0), -1);

    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        g_raisedEvents.clear();
        ASSERT_TRUE(g_AudioGroups.LoadGroup(1));
        ASSERT_TRUE(RunUntilLoaded(1));
        RunFrames(3);
        EXPECT_EQ(g_raisedEvents.size(), 1u);
        ASSERT_TRUE(g_AudioGroups.UnloadGroup(1));
        RunFrames(1);
    }
}

// A loader thread that cannot start leaves the group unloaded and the load
// refused, so no event is awaited that never comes.
TEST_F(AudioGroupsTest, LoaderThreadThatCannotStartRefusesTheLoad)
{
    AudioGroup_SetThreadStarter([](CThread*, CThread::Function, void*) { return false; });
    RecordingConsole dbg;
    test_support::ConsoleRoute route(dbg_csol, dbg);
    EXPECT_FALSE(g_AudioGroups.LoadGroup(1));
    EXPECT_TRUE(dbg.Has("Failed to load audiogroup1.dat\n")) << dbg.Text();
    EXPECT_EQ(g_AudioGroups.GetGroup(1)->m_state, CAudioGroup::kUnloaded);
    RunFrames(3);
    EXPECT_TRUE(g_raisedEvents.empty());
    AudioGroup_SetThreadStarter(nullptr);
    EXPECT_TRUE(g_AudioGroups.LoadGroup(1));
    EXPECT_TRUE(RunUntilLoaded(1));
}

TEST_F(AudioGroupsTest, RefusedLoads)
{
    WriteFile("audiogroup3.dat", GroupFile(0, m_wav, "JUNK"));
    RecordingConsole dbg;
    test_support::ConsoleRoute route(dbg_csol, dbg);
    struct Case {
        int index;
        const char* line;  // null: refused without a line
    };
    const Case cases[] = {
        {0, nullptr},  // group 0 is always loaded
        {-1, nullptr},
        {9, nullptr},
        {2, nullptr},  // no sounds
        {3, "Format error loading audiogroup3.dat\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        EXPECT_FALSE(g_AudioGroups.LoadGroup(c.index));
        if (c.line != nullptr) {
            EXPECT_TRUE(dbg.Has(c.line)) << dbg.Text();
        }
    }
    std::filesystem::remove(m_dir / "audiogroup1.dat");
    EXPECT_FALSE(g_AudioGroups.LoadGroup(1));
    EXPECT_TRUE(dbg.Has("Failed to load audiogroup1.dat\n")) << dbg.Text();
    EXPECT_TRUE(g_AudioGroups.IsGroupLoaded(0));
    EXPECT_EQ(g_AudioGroups.GetLoadProgress(0), 100);
    EXPECT_STREQ(g_AudioGroups.GetGroupName(1), "audiogroup_sfx");
    EXPECT_STREQ(g_AudioGroups.GetGroupName(7), "<undefined>");
}

// A group file one byte longer than any 32-bit chunk can reach is refused
// before it is read (the file is sparse: its size costs no disk), with a
// line on stderr; the group stays unloaded, and a file within the bound
// loads again.
TEST_F(AudioGroupsTest, FileLargerThanTheChunkCanReachIsRefusedUnread)
{
    const fs::path path = m_dir / "audiogroup1.dat";
    const uint64_t written = fs::file_size(path);
    fs::resize_file(path, kMaxAudioGroupFileBytes + 1);
    RecordingConsole dbg;
    test_support::ConsoleRoute route(dbg_csol, dbg);
    testing::internal::CaptureStderr();
    EXPECT_FALSE(g_AudioGroups.LoadGroup(1));
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("Audio group file audiogroup1.dat is larger than 4294967311 bytes, not loaded\n"),
              std::string::npos)
        << err;
    EXPECT_TRUE(dbg.Has("Failed to load audiogroup1.dat\n")) << dbg.Text();
    EXPECT_EQ(g_AudioGroups.GetGroup(1)->m_state, CAudioGroup::kUnloaded);
    EXPECT_TRUE(g_AudioGroups.GetGroup(1)->m_image.empty());

    fs::resize_file(path, written);
    ASSERT_TRUE(g_AudioGroups.LoadGroup(1));
    EXPECT_TRUE(RunUntilLoaded(1));
}

// Three events posted in one step arrive in the order of posting, each
// with its own map, and async_load reads -1 between them.
TEST(AsyncQueue, DsMapEventsArriveInOrderOfPosting)
{
    g_raisedEvents.clear();
    std::vector<int> maps;
    for (int i = 0; i < 3; ++i) {
        maps.push_back(CreateDsMap(1, "n", static_cast<double>(i), nullptr));
        CreateAsynEventWithDSMap(maps.back(), 70 + i);
    }
    CreateAsynEventWithDSMap(CreateDsMap(1, "n", 9.0, nullptr), 12);  // below 60: no event
    AsyncQueue_Deliver(RecordRaised);
    ASSERT_EQ(g_raisedEvents.size(), 3u);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(g_raisedEvents[static_cast<size_t>(i)].number, 70 + i);
        EXPECT_EQ(g_raisedEvents[static_cast<size_t>(i)].entries["n"], std::to_string(i));
        EXPECT_EQ(GetDsMap(maps[static_cast<size_t>(i)]), nullptr);  // freed after its event
    }
    EXPECT_EQ(g_HTTP_AsyncLoad, -1);
    EXPECT_EQ(g_pHttpHead, nullptr);
    AsyncQueue_Deliver(RecordRaised);
    EXPECT_EQ(g_raisedEvents.size(), 3u);
}

}  // namespace
