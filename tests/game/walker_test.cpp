// Walker, the small game whose code is all byte code (game/data/walker,
// packed by the build), started as the runner starts it: with Ashen
// Drift's compiled game linked in and handed over, which steps aside
// because the game data carries byte code. The walker moves 4 pixels a
// step while an arrow key is held and counts its steps in a script; its
// Draw event draws its name at its place and the step count in the corner;
// Escape ends the game.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "ashen_picture.h"
#include "builtin_call.h"
#include "code/function_table.h"
#include "handover.h"
#include "headless_harness.h"
#include "code/game_data.h"
#include "shell_text.h"  // ReadText
#include "value/make_value.h"
#include "world/instance.h"

namespace {

constexpr int kWalker = 0;  // the object
constexpr int kRight = 39;
constexpr int kLeft = 37;
constexpr int kStartX = 40;
constexpr int kStartY = 110;
constexpr int kWidth = 320;
constexpr int kHeight = 240;

::testing::AssertionResult StartWalker(harness::HeadlessGame& game)
{
    if (game.StartGameFile(WALKER_GAME_FILE, InitLLVM)) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << game.Error();
}

// An instance variable by name, as game code reads it with
// variable_instance_get; NaN when it is no number.
double InstanceVariable(int id, const char* name)
{
    RValue args[2] = {MakeRealValue(id), MakeStringValue(name)};
    RValue result = MakeUnsetValue();
    test_support::RunBuiltin(result, "variable_instance_get", 2, args);
    const double value = KIND_RValue(&result) == VALUE_REAL ? result.val : std::nan("");
    FREE_RValue(&result);
    FREE_RValue(&args[1]);
    return value;
}

TEST(Walker, ArrowKeysMoveItFourPixelsAStepAndItsScriptCountsTheSteps)
{
    harness::HeadlessGame game;
    ASSERT_TRUE(StartWalker(game));
    // The data decided: byte code, not the compiled game's table.
    EXPECT_FALSE(g_fQXC);
    EXPECT_TRUE(g_fCompiledToVM);
    CInstance* walker = ashen_test::FirstOf(kWalker);
    ASSERT_NE(walker, nullptr);
    const int id = walker->i_id;
    EXPECT_EQ(InstanceVariable(id, "steps"), 0);  // from its Create event

    // Right held for 10 steps, then left for 4: the key goes down at the
    // start of a frame and that frame's step reads it.
    struct Phase {
        int key;
        int frames;
        double x;
        double steps;
    };
    const Phase phases[] = {
        {kRight, 10, kStartX + 40, 10},
        {0, 3, kStartX + 40, 10},
        {kLeft, 4, kStartX + 24, 14},
        {0, 2, kStartX + 24, 14},
    };
    for (const Phase& p : phases) {
        SCOPED_TRACE(testing::Message() << "key " << p.key << " for " << p.frames << " frames");
        const int start = game.Frame();
        if (p.key != 0) {
            game.PressKey(start, p.key);
            game.ReleaseKey(start + p.frames, p.key);
        }
        ASSERT_EQ(game.RunFrames(p.frames), p.frames) << game.Error();
        EXPECT_EQ(game.InstanceReal(id, "x"), p.x);
        EXPECT_EQ(game.InstanceReal(id, "y"), kStartY);
        EXPECT_EQ(InstanceVariable(id, "steps"), p.steps);
    }
}

// The pixels of the frame inside a box that are not the room's colour
// (0x303030): what the Draw event drew there.
int InkPixels(const ashen_test::Picture& shot, int left, int top, int right, int bottom)
{
    int ink = 0;
    for (int y = top; y < bottom; ++y) {
        for (int x = left; x < right; ++x) {
            const uint8_t* p = &shot.rgba[(static_cast<size_t>(y) * static_cast<size_t>(shot.width) + static_cast<size_t>(x)) * 4];
            if (std::abs(p[0] - 0x30) > 24 || std::abs(p[1] - 0x30) > 24 || std::abs(p[2] - 0x30) > 24) ++ink;
        }
    }
    return ink;
}

// The Draw event's text read back from the Mesa device: the name at the
// walker's place (it moves with the walker) and the count in the corner;
// the rest of the room is its colour.
TEST(Walker, DrawEventDrawsItsNameWhereItIsAndTheStepCount)
{
    ashen_test::AshenDevice device(kWidth, kHeight);
    ASSERT_TRUE(device.open()) << device.console().Text();
    harness::HeadlessGame game;
    ASSERT_TRUE(StartWalker(game));
    ASSERT_EQ(game.RunFrames(2), 2);
    const ashen_test::Picture before = ashen_test::ReadFrame(device.gl());
    game.PressKey(game.Frame(), kRight);
    game.ReleaseKey(game.Frame() + 25, kRight);
    ASSERT_EQ(game.RunFrames(27), 27);
    const ashen_test::Picture after = ashen_test::ReadFrame(device.gl());
    game.Stop();

    ASSERT_EQ(before.width, kWidth);
    ASSERT_EQ(before.height, kHeight);
    // "Walker" at (40, 110), then at (140, 110) after 25 steps right.
    EXPECT_GT(InkPixels(before, kStartX, kStartY, kStartX + 60, kStartY + 20), 20);
    EXPECT_EQ(InkPixels(before, kStartX + 100, kStartY, kStartX + 160, kStartY + 20), 0);
    EXPECT_EQ(InkPixels(after, kStartX, kStartY, kStartX + 60, kStartY + 20), 0);
    EXPECT_GT(InkPixels(after, kStartX + 100, kStartY, kStartX + 160, kStartY + 20), 20);
    // "steps: 0" and "steps: 25" at (8, 8): the count's digits differ.
    EXPECT_GT(InkPixels(before, 8, 8, 100, 28), 20);
    int changed = 0;
    for (int y = 8; y < 28; ++y)
        for (int x = 8; x < 100; ++x)
            for (int c = 0; c < 3; ++c) {
                const size_t i = (static_cast<size_t>(y) * kWidth + static_cast<size_t>(x)) * 4 + static_cast<size_t>(c);
                if (std::abs(before.rgba[i] - after.rgba[i]) > 24) {
                    ++changed;
                    break;
                }
            }
    EXPECT_GT(changed, 10);
    // Below the name the room is bare.
    EXPECT_EQ(InkPixels(after, 0, 160, kWidth, kHeight), 0);
}

// The built runner plays the packed game in a window on a virtual X server:
// arrows held move the walker, Escape ends the game, and the runner exits
// with status 0 and nothing on its standard error.
TEST(Walker, RunnerPlaysItInAWindowAndEndsOnEscape)
{
    if (std::system("command -v xdotool > /dev/null && command -v xvfb-run > /dev/null") != 0)
        GTEST_SKIP() << "xdotool or xvfb-run is missing (scripts/install-deps)";
    namespace fs = std::filesystem;
    const fs::path dir = fs::temp_directory_path() / ("walker_window_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const fs::path script = dir / "play.sh";
    std::ofstream(script) << "cd '" << dir.string() << "'\n"
                          << "LIBGL_ALWAYS_SOFTWARE=1 '" RUNNER_PATH "' -game '" WALKER_GAME_FILE
                             "' > runner.out 2> runner.err &\n"
                          << "pid=$!\n"
                          // The window is the runner's (its title is the runner's
                          // own name, not the game's): found by its class.
                          << "w=''\n"
                          << "for i in $(seq 1 120); do\n"
                          << "  w=$(xdotool search --class runner 2>/dev/null | head -1)\n"
                          << "  [ -n \"$w\" ] && break\n"
                          << "  kill -0 $pid 2>/dev/null || break\n"
                          << "  sleep 0.5\n"
                          << "done\n"
                          << "[ -z \"$w\" ] && { kill $pid 2>/dev/null; exit 3; }\n"
                          << "sleep 4\n"
                          << "xdotool keydown --window $w Right\n"
                          << "sleep 0.5\n"
                          << "xdotool keyup --window $w Right\n"
                          << "xdotool keydown --window $w Left\n"
                          << "sleep 0.5\n"
                          << "xdotool keyup --window $w Left\n"
                          << "sleep 0.5\n"
                          << "xdotool key --window $w Escape\n"
                          // Escape ends the game: the runner must leave by itself.
                          << "for i in $(seq 1 40); do kill -0 $pid 2>/dev/null || break; sleep 0.25; done\n"
                          << "if kill -0 $pid 2>/dev/null; then kill -9 $pid; wait $pid; exit 6; fi\n"
                          << "wait $pid\n"
                          << "echo $? > status\n"
                          << "exit 0\n";
    const int serverNumber = 200 + static_cast<int>(::getpid() % 20000);
    const std::string command = "DBUS_SESSION_BUS_ADDRESS=disabled: xvfb-run -a -n " + std::to_string(serverNumber) +
                                " -s '-screen 0 1024x768x24' sh '" + script.string() + "'";
    const int status = std::system(command.c_str());
    const std::string out = test_support::ReadText(dir / "runner.out");
    const std::string err = test_support::ReadText(dir / "runner.err");
    ASSERT_EQ(status, 0) << "the game window did not appear or the runner did not end on Escape\nstdout:\n"
                         << out << "\nstderr:\n" << err;
    EXPECT_EQ(test_support::ReadText(dir / "status"), "0\n") << out << err;
    // The game opens the sound output; on a machine without a sound card
    // the system's sound library reports its own probing, which is not ours.
    std::string ours;
    std::istringstream lines(err);
    for (std::string line; std::getline(lines, line);)
        if (line.rfind("ALSA lib ", 0) != 0) ours += line + "\n";
    EXPECT_EQ(ours, "") << out;
    std::error_code ignored;
    fs::remove_all(dir, ignored);
}

}  // namespace
