// The frame loop's decisions (budget, pacing, speed, frame counting), the
// game timer and the game-speed built-ins.
#include <cmath>
#include <string>
#include <vector>

#include "code/error.h"
#include "game_bytes.h"
#include "gamepack.h"
#include "room/room.h"
#include "config/builtins_game_speed.h"
#include "code/game_data.h"
#include "runtime/game_file.h"
#include "startup_test_support.h"
#include "value/ref_string.h"
#include "value/rvalue.h"

namespace {

using startup_test::StartupFixture;

// Drives the frame loop's helpers with fixed numbers, so no test depends on real time passing. The
// pure calculations, frame wait and swap interval, run through tables of cases; the rest work on
// globals that the loop, the game timer and the speed built-ins share. A game's speed comes from
// the current room or from the timer, depending on g_isOrvex, which loading a game file can set.
// The fixture initialises timing after the base set-up and puts the shared globals back before the
// base tear-down, so each test begins with no room and the older format.
class MainLoopTest : public StartupFixture {
protected:
    void SetUp() override
    {
        StartupFixture::SetUp();
        Timing_Init();
    }
    void TearDown() override
    {
        g_isOrvex = false;
        test_support::ForgetGameData();
        g_GameTimer = CTimingSource();
        delete Run_Room;  // clears Run_Room
        lastfpstime = 0;
        newfps = 0;
        Fps = 0;
        g_bRoomSpeedSync = true;
        StartupFixture::TearDown();
    }
};

TEST_F(MainLoopTest, FrameWaitIsTheRestOfTheBudget)
{
    struct Case {
        int speed;
        int64_t spent;
        int64_t wait;
    };
    // The budget is a million microseconds divided by the speed, in whole numbers: at 60 fps it is
    // 16666, and 10000 spent leaves 6666. An overspent frame waits 0, never a negative time. A
    // negative time spent, as from a clock set back, waits one whole budget at most.
    const Case cases[] = {
        {60, 0, 16666},      {60, 10000, 6666}, {30, 0, 33333},         {240, 0, 4166},
        {60, 20000, 0},      {1, 0, 1000000},   {1, -5000000, 1000000}, {1000, 0, 1000},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MainLoop_FrameWait(c.speed, c.spent), c.wait) << c.speed << " fps, " << c.spent << " us spent";
}

TEST_F(MainLoopTest, SwapIntervalPacesOnlyNearWholeMultiplesUpToFour)
{
    struct Case {
        float refresh;
        int speed;
        int interval;  // 0: the frame sleeps
    };
    // The interval is refresh divided by speed when that lies close to a whole number from 1 to 4.
    // 144 / 72 gives 2 and 59.94 / 60 is near enough to 1, but 144 / 60 is 2.4 and 300 / 60 is 5,
    // so both sleep. A zero speed or refresh rate sleeps too.
    const Case cases[] = {
        {60.0f, 60, 1},  {60.0f, 30, 2},  {60.0f, 50, 0},   {60.0f, 240, 0}, {60.0f, 1000, 0},
        {120.0f, 30, 4}, {144.0f, 72, 2}, {144.0f, 60, 0},  {59.94f, 60, 1}, {300.0f, 60, 0},
        {75.0f, 60, 0},  {60.0f, 0, 0},   {0.0f, 60, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MainLoop_SwapInterval(c.refresh, c.speed), c.interval) << c.refresh << " Hz, " << c.speed << " fps";
}

TEST_F(MainLoopTest, OlderFormatGamesRunAtTheRoomSpeed)
{
    bool swapAllowed = false;
    EXPECT_EQ(MainLoop_GameSpeed(&swapAllowed), 60);  // no room
    EXPECT_TRUE(swapAllowed);

    Run_Room = new CRoom;
    Run_Room->m_Speed = 45;
    EXPECT_EQ(MainLoop_GameSpeed(&swapAllowed), 45);
    // Asking for the speed also repairs the room: a speed of 0 is raised to 1 and written back.
    Run_Room->m_Speed = 0;
    EXPECT_EQ(MainLoop_GameSpeed(&swapAllowed), 1);
    EXPECT_EQ(Run_Room->m_Speed, 1);
}

TEST_F(MainLoopTest, NewerFormatGamesRunAtTheTimerRate)
{
    g_isOrvex = true;
    bool swapAllowed = false;
    g_GameTimer.SetFrameRate(50.0);
    EXPECT_EQ(MainLoop_GameSpeed(&swapAllowed), 50);
    EXPECT_TRUE(swapAllowed);

    // A rate of 0 means free running: the loop falls back to 60 and forbids pacing by swap
    // interval.
    g_GameTimer.SetFrameRate(0.0);
    EXPECT_EQ(MainLoop_GameSpeed(&swapAllowed), 60);
    EXPECT_FALSE(swapAllowed);

    g_GameTimer.SetFrameRate(0.25);  // below one frame a second
    EXPECT_EQ(MainLoop_GameSpeed(&swapAllowed), 1);
}

TEST_F(MainLoopTest, GameSpeedComesFromTheHeaderOfANewerFormatFile)
{
    struct Case {
        const char* json;
        int speed;
    };
    const Case cases[] = {
        {R"({"header": {"name": "T", "version": 15, "generation": 2, "game_speed": 50}})", 50},
        {R"({"header": {"name": "T", "version": 15, "generation": 2, "game_speed": 144}})", 144},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> bytes;
        std::string error;
        ASSERT_TRUE(gamepack::PackJson(c.json, ".", bytes, error)) << error;
        ASSERT_TRUE(GetResolution(bytes.data(), static_cast<int>(bytes.size())));
        ASSERT_TRUE(LoadGameData(bytes.data(), static_cast<unsigned>(bytes.size())));
        EXPECT_TRUE(g_isOrvex);
        EXPECT_EQ(MainLoop_GameSpeed(nullptr), c.speed) << c.json;
        // Each load is undone within its pass, while the bytes still exist, so the next file
        // starts afresh.
        FINALIZE_Game_File();
        Quit();
    }
}

TEST_F(MainLoopTest, TheTimerStepsByItsRateWhateverTheClock)
{
    CTimingSource timer;
    EXPECT_DOUBLE_EQ(timer.GetFPS(), 30.0);  // free running, nothing measured yet
    timer.SetFrameRate(60.0);
    // The step comes from the rate, not from time passed: 1000000 / 60 is cut to 16666, so three
    // updates give 49998.
    for (int i = 0; i < 3; ++i) timer.Update();
    EXPECT_EQ(timer.m_delta, 16666);
    EXPECT_EQ(timer.m_elapsed, 3 * 16666);
    EXPECT_DOUBLE_EQ(timer.GetFPS(), 60.0);

    timer.m_paused = true;
    timer.Update();
    EXPECT_EQ(timer.m_elapsed, 3 * 16666);

    timer.Reset();
    EXPECT_EQ(timer.m_elapsed, 0);
    EXPECT_EQ(timer.m_delta, 0);
    EXPECT_FALSE(timer.m_paused);
    EXPECT_DOUBLE_EQ(timer.m_rate, 60.0);

    // The step would be about 1e306 microseconds, more than a 64-bit integer holds; a positive
    // delta shows that it did not wrap.
    timer.SetFrameRate(1e-300);  // a step far beyond any clock stays finite
    timer.Update();
    EXPECT_GT(timer.m_delta, 0);
}

TEST_F(MainLoopTest, FpsChangesOnlyWhenTheClockCrossesASecond)
{
    lastfpstime = 0;
    newfps = 0;
    Fps = 0;
    for (int64_t t : {100000, 400000, 700000, 999999}) MainLoop_CountFrame(t);
    EXPECT_EQ(Fps, 0);
    EXPECT_EQ(newfps, 4);
    // This frame falls in the next second: the four counted so far become Fps, and it is itself
    // the first of the new count.
    MainLoop_CountFrame(1000001);
    EXPECT_EQ(Fps, 4);
    EXPECT_EQ(newfps, 1);
    MainLoop_CountFrame(500000);  // the clock went back: counting restarts there
    EXPECT_EQ(lastfpstime, 500000);
    EXPECT_EQ(Fps, 4);
}

TEST_F(MainLoopTest, GameSpeedBuiltIns)
{
    auto set = [](double speed, double type) {
        RValue args[2] = {};
        args[0].kind = VALUE_REAL;
        args[0].val = speed;
        args[1].kind = VALUE_REAL;
        args[1].val = type;
        RValue result = {};
        F_GameSetSpeed(result, nullptr, nullptr, 2, args);
    };
    auto get = [](double type) {
        RValue arg = {};
        arg.kind = VALUE_REAL;
        arg.val = type;
        RValue result = {};
        // Starts as undefined, so the check on the kind proves that the built-in wrote a real.
        result.kind = VALUE_UNDEFINED;
        F_GameGetSpeed(result, nullptr, nullptr, 2, &arg);
        EXPECT_EQ(result.kind, static_cast<uint32_t>(VALUE_REAL));
        return result.val;
    };

    set(30, 0);
    EXPECT_DOUBLE_EQ(g_GameTimer.m_rate, 30.0);
    EXPECT_DOUBLE_EQ(get(0), 30.0);
    set(20000, 1);  // microseconds per frame
    EXPECT_DOUBLE_EQ(g_GameTimer.m_rate, 50.0);
    set(60, 0);
    EXPECT_NEAR(get(1), 16666.666666, 1e-5);
    set(45, 7);  // an unknown type changes nothing
    EXPECT_DOUBLE_EQ(g_GameTimer.m_rate, 60.0);

    g_fNoErrorWindow = true;
    set(-1, 0);
    set(std::nan(""), 0);
    // Neither the negative speed nor the NaN reached the timer, which keeps the 60 set earlier.
    EXPECT_DOUBLE_EQ(g_GameTimer.m_rate, 60.0);
    EXPECT_TRUE(AnyConsoleContains("game_set_speed() - game time can't run backwards"));

    set(0, 0);  // free running
    EXPECT_DOUBLE_EQ(g_GameTimer.m_rate, 0.0);
    EXPECT_DOUBLE_EQ(get(0), 0.0);
    EXPECT_DOUBLE_EQ(g_GameTimer.GetFPS(), 30.0);
}

TEST_F(MainLoopTest, AFrameActsOnTheEndCodes)
{
    g_bRoomSpeedSync = false;  // no wait: the frame runs at once
    struct Case {
        int newRoom;
        bool running;
    };
    const Case cases[] = {{-1, true}, {-100, false}, {-400, false}};
    for (const Case& c : cases) {
        Run_Running = true;
        New_Room = c.newRoom;
        EXPECT_EQ(MainLoop_Process(), 60);
        EXPECT_EQ(Run_Running, c.running) << c.newRoom;
    }

    Run_Running = true;
    New_Room = -1;
    // A waiting game name ends the run within the same frame, turning New_Room from -1 into the
    // end code -400.
    g_pExecuteGame = QXStrDup("other.ios");
    MainLoop_Process();
    EXPECT_FALSE(Run_Running);
    EXPECT_EQ(New_Room, -400);
    MemoryManager::Free(g_pExecuteGame);
    g_pExecuteGame = nullptr;
}

}  // namespace
