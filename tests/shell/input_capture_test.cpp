// Input from the window system to a running game: a packed game runs in the
// test process while a real window on a virtual X server takes the pointer
// and key events that xdotool sends; the shell's event pump turns them into
// the input latches, and the next step raises the keyboard, key-press,
// key-release, mouse and global mouse events, which set the game's
// variables. Without xdotool the test is skipped.
#include <gtest/gtest.h>

#include <png.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "code/events.h"
#include "gl_context.h"
#include "headless_harness.h"
#include "input/input.h"
#include "platform/os.h"
#include "platform/platform.h"
#include "render/graphics_window.h"
#include "config/run_config.h"
#include "runtime/run_state.h"
#include "shell/input_capture.h"
#include "shell/shell_main.h"

namespace {

// Each event adds one to its own global variable.
enum Slot { kKeyboard, kPress, kRelease, kGlobalClick, kLocalClick, kWheel, kSlots };
void Count(int slot) { harness::SetGlobalSlot(slot, harness::GlobalSlot(slot) + 1); }
void OnKeyboard(CInstance*, CInstance*) { Count(kKeyboard); }
void OnPress(CInstance*, CInstance*) { Count(kPress); }
void OnRelease(CInstance*, CInstance*) { Count(kRelease); }
void OnGlobalClick(CInstance*, CInstance*) { Count(kGlobalClick); }
void OnLocalClick(CInstance*, CInstance*) { Count(kLocalClick); }
void OnWheel(CInstance*, CInstance*) { Count(kWheel); }

bool RunCommand(const std::string& command)
{
    return std::system(command.c_str()) == 0;
}

class InputCapture : public ::testing::Test {
protected:
    void TearDown() override
    {
        m_game.Stop();
        Draw_Automatic = true;
        if (platform::IsOpen()) platform::Close();
        InputCapture_Reset();
        std::error_code ignored;
        std::filesystem::remove(std::filesystem::temp_directory_path() / m_frame, ignored);
    }

    // Takes the window system's events for a while: they reach the latches.
    static void Pump()
    {
        for (int i = 0; i < 25; ++i) {
            Shell_PumpEvents();
            platform::SleepMicroseconds(8000);
        }
    }

    // Pumps, runs one step, and reads the counts.
    std::vector<double> Step()
    {
        Pump();
        m_game.RunFrames(1);
        std::vector<double> counts;
        for (int s = 0; s < kSlots; ++s) counts.push_back(harness::GlobalSlot(s));
        return counts;
    }

    harness::HeadlessGame m_game;
    std::string m_frame;
};

TEST_F(InputCapture, XdotoolKeysAndClicksReachTheGameEventsInTheNextStep)
{
    if (!test_support::EnsureDisplay()) return;
    if (!RunCommand("command -v xdotool > /dev/null")) GTEST_SKIP() << "xdotool is not installed (scripts/install-deps)";

    // A 4 x 4 opaque frame for the instance at (10, 10).
    m_frame = "input_capture_" + std::to_string(::getpid()) + ".png";
    std::vector<uint8_t> pixels(4 * 4 * 4, 255);
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = 4;
    image.height = 4;
    image.format = PNG_FORMAT_RGBA;
    ASSERT_TRUE(png_image_write_to_file(&image, (std::filesystem::temp_directory_path() / m_frame).c_str(), 0,
                                        pixels.data(), 0, nullptr));
    harness::GameSetup setup;
    setup.json = R"({"header": {"room_order": [0]},
        "sprites": [{"name": "s", "frames": [")" + m_frame + R"("], "precise": false}],
        "objects": [{"name": "o", "sprite": 0, "events": [
            {"type": 5, "number": 65, "code": 0}, {"type": 9, "number": 65, "code": 1},
            {"type": 10, "number": 65, "code": 2}, {"type": 6, "number": 53, "code": 3},
            {"type": 6, "number": 4, "code": 4}, {"type": 6, "number": 60, "code": 5}]}],
        "rooms": [{"name": "r", "instances": [{"x": 10, "y": 10, "object": 0}]}]})";
    setup.code = {{"keyboard", OnKeyboard}, {"press", OnPress},         {"release", OnRelease},
                  {"global", OnGlobalClick}, {"local", OnLocalClick}, {"wheel", OnWheel}};
    setup.variables = {"keyboard", "press", "release", "global", "local", "wheel"};
    ASSERT_TRUE(m_game.Start(setup)) << m_game.Error();
    Draw_Automatic = false;
    for (int s = 0; s < kSlots; ++s) harness::SetGlobalSlot(s, 0);

    platform::WindowOptions options;
    options.width = 200;
    options.height = 150;
    options.title = "input capture test";
    options.resizable = false;
    ASSERT_TRUE(platform::OpenWindow(options));
    platform::SetWindowPosition(100, 100);
    Pump();
    int wx = 0, wy = 0;
    platform::GetWindowPosition(&wx, &wy);
    // Window pixels are drawable pixels one to one here.
    g_DeviceWidth = 200;
    g_DeviceHeight = 150;

    // Onto the instance, then a left click: pressed there and everywhere.
    ASSERT_TRUE(RunCommand("xdotool mousemove " + std::to_string(wx + 11) + " " + std::to_string(wy + 12)));
    EXPECT_EQ(Step(), (std::vector<double>{0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(g_MousePosX[0], 11);
    EXPECT_EQ(g_MousePosY[0], 12);
    ASSERT_TRUE(RunCommand("xdotool click 1"));
    EXPECT_EQ(Step(), (std::vector<double>{0, 0, 0, 1, 1, 0}));

    // The pointer is over the window, so the keys go to it: A down and up
    // between two steps is pressed and released in one, and held in none.
    ASSERT_TRUE(RunCommand("xdotool key a"));
    EXPECT_EQ(Step(), (std::vector<double>{1, 1, 1, 1, 1, 0}));
    EXPECT_STREQ(IO_String_Get(), "a");
    // Held across steps: keyboard events in each, one press, then a release.
    ASSERT_TRUE(RunCommand("xdotool keydown a"));
    EXPECT_EQ(Step(), (std::vector<double>{2, 2, 1, 1, 1, 0}));
    EXPECT_EQ(Step(), (std::vector<double>{3, 2, 1, 1, 1, 0}));
    ASSERT_TRUE(RunCommand("xdotool keyup a"));
    EXPECT_EQ(Step(), (std::vector<double>{3, 2, 2, 1, 1, 0}));

    // The wheel turned up (button 4), away from the instance: global event.
    ASSERT_TRUE(RunCommand("xdotool mousemove " + std::to_string(wx + 150) + " " + std::to_string(wy + 100) + " click 4"));
    EXPECT_EQ(Step(), (std::vector<double>{3, 2, 2, 1, 1, 1}));
    EXPECT_EQ(g_MousePosX[0], 150);
}

}  // namespace
