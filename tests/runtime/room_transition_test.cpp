// Room transitions through the headless harness: game start, room start
// and end events in order, room_goto and next/previous by the room order,
// restart, persistent rooms and instances, and the end-of-frame codes -100,
// -200, -300 and -400. Also the runner itself on such a game.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "code/events.h"
#include "draw/draw_color.h"
#include "gamepack.h"
#include "headless_harness.h"
#include "room/room.h"
#include "config/room_change.h"
#include "room/room_commands.h"
#include "shell/shell_main.h"
#include "world/instance.h"
#include "startup_test_support.h"

namespace {

// One event run: the room it ran in, the instance and the event.
struct Entry {
    int room;
    int id;
    int type;
    int number;
    bool operator==(const Entry&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Entry& e)
{
    return out << "{room " << e.room << ", id " << e.id << ", " << e.type << "/" << e.number << "}";
}

std::vector<Entry> s_trace;
std::function<void(CInstance*)> s_onStep;

void LogEvent(CInstance* self, CInstance*)
{
    s_trace.push_back({Current_Room, self->i_id, Current_Event_Type, Current_Event_Number});
    if (Current_Event_Type == EVENT_STEP && Current_Event_Number == 0 && s_onStep) s_onStep(self);
}

// The step event counts its runs in game variable 0 of the instance.
void CountSteps(CInstance* self, CInstance* other)
{
    const double steps = harness::Slot(self, 0);
    harness::SetSlot(self, 0, (std::isnan(steps) ? 0 : steps) + 1);
    LogEvent(self, other);
}

constexpr int kA = 100001;  // the instance of room 0
constexpr int kB = 100002;  // the instance of room 1
constexpr int kC = 100003;  // the instance of room 2

// Object 0 logs the room events and counts its steps; object 1 is the same
// but persistent.
const char* kObjectEvents = R"([
    {"type": 0, "number": 0, "code": 0}, {"type": 3, "number": 0, "code": 1},
    {"type": 7, "number": 2, "code": 0}, {"type": 7, "number": 3, "code": 0},
    {"type": 7, "number": 4, "code": 0}, {"type": 7, "number": 5, "code": 0}])";

class RoomTransition : public startup_test::StartupFixture {
protected:
    void SetUp() override
    {
        StartupFixture::SetUp();
        s_trace.clear();
        s_onStep = nullptr;
    }
    void TearDown() override
    {
        m_game.Stop();
        s_onStep = nullptr;
        StartupFixture::TearDown();
    }

    // Three rooms in the order 0, 1, 2; room 0 may be persistent, and the
    // instance of room 0 may be of the persistent object.
    void Start(bool persistentRoom, bool persistentInstance)
    {
        const std::string objects = std::string(R"([{"name": "o", "events": )") + kObjectEvents +
                                    R"(}, {"name": "p", "persistent": true, "events": )" + kObjectEvents + "}]";
        const std::string rooms = std::string(R"([{"name": "r0", "persistent": )") +
                                  (persistentRoom ? "true" : "false") + R"(, "instances": [{"object": )" +
                                  (persistentInstance ? "1" : "0") + R"(}]},
            {"name": "r1", "instances": [{"object": 0}]},
            {"name": "r2", "instances": [{"object": 0}]}])";
        harness::GameSetup setup;
        setup.json = R"({"header": {"room_order": [0, 1, 2]}, "objects": )" + objects + R"(, "rooms": )" + rooms + "}";
        setup.code = {{"log_event", LogEvent}, {"count_steps", CountSteps}};
        setup.variables = {"steps"};
        ASSERT_TRUE(m_game.Start(setup)) << m_game.Error();
    }

    // Runs one frame whose step event (of the first instance stepped) does
    // `request` once.
    void FrameWith(std::function<void()> request)
    {
        bool done = false;
        s_onStep = [&](CInstance*) {
            if (!done) request();
            done = true;
        };
        m_game.RunFrames(1);
        s_onStep = nullptr;
    }

    // The room events of the trace, without the step events.
    static std::vector<Entry> RoomEvents()
    {
        std::vector<Entry> out;
        for (const Entry& e : s_trace)
            if (e.type != EVENT_STEP) out.push_back(e);
        return out;
    }

    harness::HeadlessGame m_game;
};

TEST_F(RoomTransition, GameAndRoomEventsRunInOrder)
{
    Start(false, false);
    FrameWith([] { Command_GotoRoom(2, 0); });
    FrameWith([] { Command_PreviousRoom(0); });
    FrameWith([] { Command_NextRoom(0); });
    const std::vector<Entry> expected = {
        {0, kA, 0, 0}, {0, kA, 7, 2}, {0, kA, 7, 4},  // game start
        {0, kA, 7, 5}, {2, kC, 0, 0}, {2, kC, 7, 4},  // to room 2
        {2, kC, 7, 5}, {1, kB, 0, 0}, {1, kB, 7, 4},  // previous: room 1
        {1, kB, 7, 5}, {2, kC, 0, 0}, {2, kC, 7, 4},  // next: room 2 again, made anew
    };
    EXPECT_EQ(RoomEvents(), expected);
}

// A layer-based game starts every game (a restart too) with its initial
// draw colour; an older-format game keeps the colour it drew with.
TEST_F(RoomTransition, StartingTheGameSetsTheInitialDrawColour)
{
    struct Case {
        int generation;
        uint32_t colour;  // after the restart
        int32_t alpha;
    };
    // Ending the game resets the colour and alpha to opaque black; the newer
    // format then starts again from the game's initial colour, the older one
    // keeps the reset.
    for (const Case& c : {Case{2, 0xFF3366CCu, 255}, Case{1, 0xFF000000u, 255}}) {
        SCOPED_TRACE(c.generation);
        harness::GameSetup setup;
        setup.json = R"({"header": {"room_order": [0], "generation": )" + std::to_string(c.generation) +
                     R"(}, "options": {"constants": [{"name": "@@DrawColour", "value": "0xFF3366CC"}]},
                        "objects": [{"name": "o", "events": )" + kObjectEvents + R"(}],
                        "rooms": [{"name": "r0", "instances": [{"object": 0}]}]})";
        setup.code = {{"log_event", LogEvent}, {"count_steps", CountSteps}};
        setup.variables = {"steps"};
        ASSERT_TRUE(m_game.Start(setup)) << m_game.Error();
        ASSERT_EQ(Draw_Color, 0xFF3366CCu);
        FrameWith([] {
            QXZVL_draw_set_alpha(0.5f);
            QXZVL_draw_set_colour(0x0000FF);
            Command_RestartGame();
        });
        EXPECT_TRUE(m_game.Running());
        EXPECT_EQ(Draw_Color, c.colour);
        EXPECT_EQ(Draw_Alpha, c.alpha);
        m_game.Stop();
    }
}

TEST_F(RoomTransition, RoomChangesWaitForTheEndOfTheFrame)
{
    Start(false, false);
    FrameWith([] {
        Command_GotoRoom(1, 0);
        // Still in room 0 until the frame ends.
        EXPECT_EQ(Current_Room, 0);
        EXPECT_EQ(New_Room, 1);
    });
    EXPECT_EQ(Current_Room, 1);
    EXPECT_EQ(New_Room, -1);
}

TEST_F(RoomTransition, RestartEndsTheGameAndStartsItAgain)
{
    Start(false, false);
    s_trace.clear();
    FrameWith([] { Command_RestartGame(); });
    const std::vector<Entry> expected = {
        {0, kA, 7, 5}, {0, kA, 7, 3},                  // room end, then game end
        {0, kA, 0, 0}, {0, kA, 7, 2}, {0, kA, 7, 4},  // a new game, the room made anew
    };
    EXPECT_EQ(RoomEvents(), expected);
    EXPECT_TRUE(m_game.Running());
}

TEST_F(RoomTransition, APersistentRoomIsRevisitedWithItsInstances)
{
    Start(true, false);
    m_game.RunFrames(2);
    EXPECT_EQ(m_game.InstanceReal(kA, "steps"), 2.0);
    FrameWith([] { Command_GotoRoom(1, 0); });
    // Away from the room its instance is not reachable.
    EXPECT_TRUE(std::isnan(m_game.InstanceReal(kA, "steps")));
    s_trace.clear();
    FrameWith([] { Command_GotoRoom(0, 0); });
    // No creation event on the way back, but Room Start; the count goes on.
    const std::vector<Entry> back = {{1, kB, 7, 5}, {0, kA, 7, 4}};
    EXPECT_EQ(RoomEvents(), back);
    m_game.RunFrames(1);
    EXPECT_EQ(m_game.InstanceReal(kA, "steps"), 4.0);
}

TEST_F(RoomTransition, APersistentInstanceMovesWithTheGame)
{
    Start(false, true);
    m_game.RunFrames(1);
    FrameWith([] { Command_GotoRoom(1, 0); });
    // Carried over with its state and without creation events.
    EXPECT_EQ(m_game.InstanceReal(kA, "steps"), 2.0);
    const std::vector<Entry> entry = {{0, kA, 7, 5}, {1, kB, 0, 0}, {1, kB, 7, 4}, {1, kA, 7, 4}};
    std::vector<Entry> events = RoomEvents();
    ASSERT_GE(events.size(), 4u);
    EXPECT_EQ(std::vector<Entry>(events.end() - 4, events.end()), entry);
}

TEST_F(RoomTransition, EndCodesActAtTheEndOfTheFrame)
{
    struct Case {
        int code;
        bool runs;
    };
    for (const Case& c : {Case{-100, false}, Case{-400, false}, Case{-300, true}}) {
        SCOPED_TRACE(c.code);
        Start(false, false);
        FrameWith([&] { New_Room = c.code; });
        EXPECT_EQ(m_game.Running(), c.runs);
        EXPECT_EQ(m_game.RunFrames(1), c.runs ? 1 : 0);
        m_game.Stop();
        s_trace.clear();
    }
}

TEST_F(RoomTransition, TheRunnerRunsAGameHeadlessAndExitsZero)
{
    namespace fs = std::filesystem;
    std::vector<uint8_t> bytes;
    std::string error;
    const std::string json =
        R"({"header": {"room_order": [0]}, "objects": [{"name": "o"}], "rooms": [{"name": "r0", "instances": [{"object": 0}]}]})";
    ASSERT_TRUE(gamepack::PackJson(json, fs::temp_directory_path().string(), bytes, error)) << error;
    const fs::path path = fs::temp_directory_path() / ("room_transition_" + std::to_string(::getpid()) + ".ios");
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                static_cast<std::streamsize>(bytes.size()));
    std::vector<std::string> arguments = {"runner", "-headless", "-game", path.string()};
    std::vector<char*> argv;
    for (std::string& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    EXPECT_EQ(RunnerMain(static_cast<int>(arguments.size()), argv.data()), 0);
    fs::remove(path);
}

}  // namespace
