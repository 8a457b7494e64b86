// Input through a running game: the keyboard and mouse stages raise their
// events from the step's state (keys injected through the same latches a
// window fills), a session recorded with -record plays back with -playback
// to the same instance variables at every step, and damaged or truncated
// recordings end playback with a message on standard error.
#include <gtest/gtest.h>

#include <png.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "builtin_call.h"
#include "code/events.h"
#include "code/function_table.h"
#include "headless_harness.h"
#include "input/input.h"
#include "runtime/run_state.h"
#include "world/instance.h"
#include "startup_test_support.h"
#include "value/random.h"

namespace {

struct Entry {
    int frame;
    int type;
    int number;
    bool operator==(const Entry&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Entry& e)
{
    return out << "{" << e.frame << ": " << e.type << "/" << e.number << "}";
}

int s_frame = -1;
std::vector<Entry> s_trace;

void LogEvent(CInstance*, CInstance*)
{
    s_trace.push_back({s_frame, Current_Event_Type, Current_Event_Number});
}

// The recorded game's events: D held moves right, W pressed moves down 5
// and W released moves up 1, a left click anywhere moves right 100.
void MoveRight(CInstance* self, CInstance*) { self->i_x += 1; }
void PressDown(CInstance* self, CInstance*) { self->i_y += 5; }
void ReleaseUp(CInstance* self, CInstance*) { self->i_y -= 1; }
void Click(CInstance* self, CInstance*) { self->i_x += 100; }

constexpr int kFirstId = 100001;

class InputEvents : public startup_test::StartupFixture {
protected:
    void SetUp() override
    {
        StartupFixture::SetUp();
        s_frame = -1;
        s_trace.clear();
        const std::string stem = "input_events_" + std::to_string(::getpid());
        m_file = (std::filesystem::temp_directory_path() / (stem + ".rec")).string();
        // A 4 x 4 opaque frame (the packer reads frames from the temporary
        // folder the harness packs in).
        m_frame = stem + ".png";
        std::vector<uint8_t> pixels(4 * 4 * 4, 255);
        png_image image;
        std::memset(&image, 0, sizeof image);
        image.version = PNG_IMAGE_VERSION;
        image.width = 4;
        image.height = 4;
        image.format = PNG_FORMAT_RGBA;
        ASSERT_TRUE(png_image_write_to_file(
            &image, (std::filesystem::temp_directory_path() / m_frame).c_str(), 0, pixels.data(), 0, nullptr));
    }
    void TearDown() override
    {
        m_game.Stop();
        Draw_Automatic = true;
        std::error_code ignored;
        std::filesystem::remove(m_file, ignored);
        std::filesystem::remove(std::filesystem::temp_directory_path() / m_frame, ignored);
        StartupFixture::TearDown();
    }

    void Start(const std::string& events, std::vector<ZVLFuncEntry> code, std::vector<std::string> arguments = {},
               bool pinRandomize = true)
    {
        harness::GameSetup setup;
        setup.json = R"({"header": {"room_order": [0]},
            "sprites": [{"name": "s", "frames": [")" + m_frame + R"("], "precise": false}],
            "objects": [{"name": "o", "sprite": 0, "events": )" +
                     events + R"(}],
            "rooms": [{"name": "r", "instances": [{"x": 10, "y": 10, "object": 0}]}]})";
        setup.code = std::move(code);
        setup.arguments = std::move(arguments);
        setup.pinRandomize = pinRandomize;
        ASSERT_TRUE(m_game.Start(setup)) << m_game.Error();
        // Nothing here is drawn: the steps run without a graphics device.
        Draw_Automatic = false;
    }

    void Frame()
    {
        s_frame = m_game.Frame();
        m_game.RunFrames(1);
    }

    static std::vector<Entry> FrameTrace(int frame)
    {
        std::vector<Entry> out;
        for (const Entry& e : s_trace)
            if (e.frame == frame) out.push_back(e);
        return out;
    }

    harness::HeadlessGame m_game;
    std::string m_file;
    std::string m_frame;
};

TEST_F(InputEvents, KeyHeldForThreeStepsRaisesKeyboardPressAndReleaseEvents)
{
    Start(R"([{"type": 5, "number": 65, "code": 0}, {"type": 5, "number": 0, "code": 0},
              {"type": 5, "number": 1, "code": 0}, {"type": 9, "number": 65, "code": 0},
              {"type": 10, "number": 65, "code": 0}, {"type": 9, "number": 0, "code": 0},
              {"type": 10, "number": 1, "code": 0}])",
          {{"log", LogEvent}});
    m_game.PressKey(1, 'A');
    m_game.ReleaseKey(4, 'A');
    for (int i = 0; i < 6; ++i) Frame();
    const std::vector<Entry> none = {{0, 5, 0}, {0, 9, 0}};
    EXPECT_EQ(FrameTrace(0), none);
    EXPECT_EQ(FrameTrace(1), (std::vector<Entry>{{1, 5, 65}, {1, 9, 65}, {1, 5, 1}}));
    EXPECT_EQ(FrameTrace(2), (std::vector<Entry>{{2, 5, 65}, {2, 5, 1}, {2, 9, 0}}));
    EXPECT_EQ(FrameTrace(3), (std::vector<Entry>{{3, 5, 65}, {3, 5, 1}, {3, 9, 0}}));
    EXPECT_EQ(FrameTrace(4), (std::vector<Entry>{{4, 10, 65}, {4, 5, 0}, {4, 9, 0}, {4, 10, 1}}));
    EXPECT_EQ(FrameTrace(5), (std::vector<Entry>{{5, 5, 0}, {5, 9, 0}}));
}

TEST_F(InputEvents, KeyCodesBelowEightRaiseNothingByThemselves)
{
    Start(R"([{"type": 5, "number": 0, "code": 0}, {"type": 5, "number": 1, "code": 0},
              {"type": 5, "number": 5, "code": 0}])",
          {{"log", LogEvent}});
    FakeKeyDown(5);
    Frame();
    EXPECT_TRUE(IO_Key_Down(5));
    EXPECT_EQ(FrameTrace(0), (std::vector<Entry>{{0, 5, 0}}));
}

// In the newer format the pressed block runs before the held block; the
// global pressed event (12) after the local one (4) and before 53.
TEST_F(InputEvents, LeftClickOverTheInstanceRaisesItsMouseEventsInOrder)
{
    Start(R"([{"type": 6, "number": 0, "code": 0}, {"type": 6, "number": 3, "code": 0},
              {"type": 6, "number": 4, "code": 0}, {"type": 6, "number": 7, "code": 0},
              {"type": 6, "number": 12, "code": 0}, {"type": 6, "number": 50, "code": 0},
              {"type": 6, "number": 53, "code": 0}, {"type": 6, "number": 13, "code": 0},
              {"type": 6, "number": 56, "code": 0}, {"type": 6, "number": 60, "code": 0},
              {"type": 6, "number": 61, "code": 0}])",
          {{"log", LogEvent}});
    IO_Latch_MousePos(11, 11);
    IO_Latch_MouseButton(0, true);
    Frame();
    EXPECT_EQ(FrameTrace(0), (std::vector<Entry>{{0, 6, 4}, {0, 6, 12}, {0, 6, 53}, {0, 6, 0}, {0, 6, 50}}));
    // Released away from the instance: only the global events; no button
    // held: event 3 only under the mouse (it is not).
    IO_Latch_MousePos(50, 50);
    IO_Latch_MouseButton(0, false);
    IO_Latch_Wheel(true);
    Frame();
    EXPECT_EQ(FrameTrace(1), (std::vector<Entry>{{1, 6, 13}, {1, 6, 56}, {1, 6, 60}}));
    IO_Latch_MousePos(12, 12);
    IO_Latch_Wheel(false);
    Frame();
    EXPECT_EQ(FrameTrace(2), (std::vector<Entry>{{2, 6, 3}, {2, 6, 61}}));
}

TEST_F(InputEvents, MouseEnterAndLeaveOncePerCrossing)
{
    Start(R"([{"type": 6, "number": 10, "code": 0}, {"type": 6, "number": 11, "code": 0}])", {{"log", LogEvent}});
    IO_Latch_MousePos(50, 50);
    Frame();
    IO_Latch_MousePos(11, 12);
    Frame();
    Frame();
    IO_Latch_MousePos(0, 0);
    Frame();
    Frame();
    EXPECT_EQ(s_trace, (std::vector<Entry>{{1, 6, 10}, {3, 6, 11}}));
}

// A session with keys and clicks, recorded live and played back: the same
// position at every step, and a file of one record per step.
TEST_F(InputEvents, RecordedSessionPlaysBackToTheSameStateAtEveryStep)
{
    constexpr int kSteps = 300;
    const std::string events = R"([{"type": 5, "number": 68, "code": 0}, {"type": 9, "number": 87, "code": 1},
                                   {"type": 10, "number": 87, "code": 2}, {"type": 6, "number": 53, "code": 3}])";
    const std::vector<ZVLFuncEntry> code = {
        {"right", MoveRight}, {"down", PressDown}, {"up", ReleaseUp}, {"click", Click}};
    auto run = [&](const std::vector<std::string>& arguments, bool live) {
        std::vector<std::pair<double, double>> positions;
        Start(events, code, arguments);
        if (live) {
            // Keys on a fixed irregular pattern; W is tapped within a step
            // now and then, D held for stretches.
            for (int f = 3; f < kSteps; f += 17) {
                m_game.PressKey(f, 'D');
                m_game.ReleaseKey(f + 5 + f % 7, 'D');
            }
            for (int f = 5; f < kSteps; f += 11) {
                m_game.PressKey(f, 'W');
                m_game.ReleaseKey(f % 3 == 0 ? f : f + 2, 'W');
            }
        }
        for (int f = 0; f < kSteps; ++f) {
            if (live && f % 50 == 25) IO_Latch_MouseButton(0, true);
            if (live && f % 50 == 27) IO_Latch_MouseButton(0, false);
            Frame();
            CInstance* self = CInstance::ms_ID2Instance.Find(kFirstId);
            if (self == nullptr) break;
            positions.emplace_back(self->i_x, self->i_y);
        }
        m_game.Stop();
        return positions;
    };
    const auto recorded = run({"-record", m_file}, true);
    ASSERT_EQ(recorded.size(), static_cast<size_t>(kSteps));
    EXPECT_EQ(std::filesystem::file_size(m_file), kSteps * kIORecordSize);
    // The session did move: keys and clicks reached the events.
    EXPECT_GT(recorded.back().first, 10 + 500);
    EXPECT_NE(recorded.back().second, 10);

    const auto played = run({"-playback", m_file}, false);
    ASSERT_EQ(played.size(), recorded.size());
    for (int f = 0; f < kSteps; ++f) {
        ASSERT_EQ(played[f], recorded[f]) << "step " << f;
    }
}

// Writes records: the first holds key `key`, the rest are as given.
std::vector<uint8_t> RecordHolding(int key)
{
    IO_Init();
    _IO_KeyDown[key] = 1;
    _IO_KeyPressed[key] = 1;
    std::vector<uint8_t> record(kIORecordSize);
    IO_Record_Encode(record.data());
    IO_Init();
    return record;
}

TEST_F(InputEvents, TruncatedRecordingEndsPlaybackWithAMessage)
{
    std::vector<uint8_t> bytes = RecordHolding('D');
    bytes.resize(kIORecordSize + 1000, 0);  // the second record is cut short
    std::ofstream(m_file, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    Start(R"([{"type": 5, "number": 68, "code": 0}])", {{"right", MoveRight}}, {"-playback", m_file});
    testing::internal::CaptureStderr();
    for (int i = 0; i < 4; ++i) Frame();
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("ends inside step 2 (1000 of its 3034 bytes); playback ends here"), std::string::npos) << err;
    // Step 1 came from the file; the held key of the last whole record stays.
    EXPECT_TRUE(IO_Key_Down('D'));
    EXPECT_FALSE(IO_Key_Pressed('D'));
    EXPECT_EQ(CInstance::ms_ID2Instance.Find(kFirstId)->i_x, 14);
}

TEST_F(InputEvents, RecordWithoutTextEndIsCutAndSaidOnStandardError)
{
    std::vector<uint8_t> bytes = RecordHolding('D');
    for (size_t i = 0; i < kIOStringUnits; ++i) {
        bytes[2 + 2 * i] = 'x';
        bytes[3 + 2 * i] = 0;
    }
    std::ofstream(m_file, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    Start(R"([{"type": 5, "number": 68, "code": 0}])", {{"right", MoveRight}}, {"-playback", m_file});
    testing::internal::CaptureStderr();
    Frame();
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("step 1 of"), std::string::npos) << err;
    EXPECT_NE(err.find("typed text has no end"), std::string::npos) << err;
    EXPECT_EQ(std::string(IO_String_Get()), std::string(1024, 'x'));
}

TEST_F(InputEvents, PlaybackFileThatCannotBeOpenedIsSaid)
{
    testing::internal::CaptureStderr();
    Start(R"([{"type": 5, "number": 68, "code": 0}])", {{"right", MoveRight}},
          {"-playback", m_file + ".missing"});
    Frame();
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("Input playback: cannot open"), std::string::npos) << err;
}

// The randomising game: randomize (the runner's own, seeded from the clock)
// at creation and every 40 steps, and a random step right each step.
std::vector<double> s_seeds;

void Randomize(CInstance*, CInstance*)
{
    RValue result{};
    ASSERT_TRUE(test_support::RunBuiltin(result, "randomize", 0, nullptr));
    s_seeds.push_back(result.val);
}
void RandomStep(CInstance* self, CInstance* other)
{
    if (s_frame % 40 == 7) Randomize(self, other);
    self->i_x += static_cast<float>(QXRandom(9));
}

constexpr const char* kRandomEvents = R"([{"type": 0, "number": 0, "code": 0}, {"type": 3, "number": 0, "code": 1},
                                          {"type": 5, "number": 68, "code": 2}])";

TEST_F(InputEvents, PlaybackDrawsTheRecordedRunsRandomNumbers)
{
    constexpr int kSteps = 200;
    const std::vector<ZVLFuncEntry> code = {{"create", Randomize}, {"step", RandomStep}, {"right", MoveRight}};
    auto run = [&](const std::vector<std::string>& arguments) {
        s_seeds.clear();
        std::vector<float> xs;
        Start(kRandomEvents, code, arguments, false);
        for (int f = 0; f < kSteps; ++f) {
            Frame();
            xs.push_back(CInstance::ms_ID2Instance.Find(kFirstId)->i_x);
        }
        m_game.Stop();
        return xs;
    };
    const auto recorded = run({"-record", m_file});
    const std::vector<double> seeds = s_seeds;
    ASSERT_EQ(seeds.size(), 1u + 5u);
    // One record a step, and one a randomize call.
    ASSERT_EQ(std::filesystem::file_size(m_file), (kSteps + seeds.size()) * kIORecordSize);
    std::ifstream in(m_file, std::ios::binary);
    std::vector<uint8_t> bytes(std::filesystem::file_size(m_file));
    in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    std::vector<double> inFile;
    for (size_t at = 0; at < bytes.size(); at += kIORecordSize) {
        uint32_t seed = 0;
        if (IO_Record_IsSeed(bytes.data() + at, &seed)) inFile.push_back(seed);
    }
    EXPECT_EQ(inFile, seeds);

    testing::internal::CaptureStderr();
    const auto played = run({"-playback", m_file});
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(s_seeds, seeds);
    ASSERT_EQ(played.size(), recorded.size());
    for (int f = 0; f < kSteps; ++f) ASSERT_EQ(played[f], recorded[f]) << "step " << f;
}

// Step records as given (key D held where true) and seed records (seed
// given) in one file.
struct FileRecord {
    bool seed;
    uint32_t value;
};
void WriteRecords(const std::string& file, const std::vector<FileRecord>& records)
{
    std::ofstream out(file, std::ios::binary);
    for (const FileRecord& r : records) {
        std::vector<uint8_t> bytes(kIORecordSize);
        if (r.seed) {
            IO_Record_EncodeSeed(bytes.data(), r.value);
        } else {
            IO_Init();
            _IO_KeyDown[static_cast<int>('D')] = static_cast<uint8_t>(r.value);
            IO_Record_Encode(bytes.data());
            IO_Init();
        }
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
}

// A recording without seeds (made before they were kept): randomize says so
// and seeds from the clock, and every step still takes its own record.
TEST_F(InputEvents, RecordingWithoutASeedKeepsItsStepsInOrder)
{
    WriteRecords(m_file, {{false, 0}, {false, 1}, {false, 1}});
    s_seeds.clear();
    testing::internal::CaptureStderr();
    Start(R"([{"type": 0, "number": 0, "code": 0}, {"type": 5, "number": 68, "code": 1}])",
          {{"create", Randomize}, {"right", MoveRight}}, {"-playback", m_file}, false);
    for (int i = 0; i < 4; ++i) Frame();
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("holds no seed for the randomize call after step 0"), std::string::npos) << err;
    EXPECT_EQ(s_seeds.size(), 1u);
    // Steps 2 and 3 hold D; step 4 keeps the last record's held key.
    EXPECT_EQ(CInstance::ms_ID2Instance.Find(kFirstId)->i_x, 13);
}

// A seed where the run asks for none is passed over: the step after it
// plays as recorded, and a seed the run asks for later is the next one.
TEST_F(InputEvents, SeedTheRunDoesNotAskForIsPassedOver)
{
    WriteRecords(m_file, {{false, 0}, {true, 77}, {false, 1}});
    testing::internal::CaptureStderr();
    Start(R"([{"type": 5, "number": 68, "code": 0}])", {{"right", MoveRight}}, {"-playback", m_file}, false);
    Frame();
    Frame();
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("holds a seed after step 1 that this run did not ask for"), std::string::npos) << err;
    EXPECT_TRUE(IO_Key_Down('D'));
    EXPECT_EQ(CInstance::ms_ID2Instance.Find(kFirstId)->i_x, 11);
}

}  // namespace
