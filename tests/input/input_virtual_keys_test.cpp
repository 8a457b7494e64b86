// Virtual keys and the system's pause, through a running game: keys made by
// the built-ins and by options.ini are pressed by the mouse as the desktop
// shell publishes it once per frame, report pressed, held and released,
// leave with the room, are drawn when shown (on a real Mesa device), and bad
// handles are refused; a raised pause is seen by os_is_paused for exactly
// one step.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "code/error.h"
#include "code/function_table.h"
#include "data/ini_file.h"
#include "graphics_device.h"
#include "platform/platform.h"
#include "builtin_call.h"
#include "real_value.h"
#include "input/input.h"
#include "input/input_pause.h"
#include "input/input_virtual_keys.h"
#include "runtime/run_state.h"
#include "shell/input_capture.h"
#include "startup_test_support.h"

namespace {

using test_support::CallBuiltin;

// The shell publishes the mouse once per frame as input event 0: waiting
// (bit 31) with bit 0 for a button that went down since the last frame,
// while any button is held; 0 with none held.
TEST(MousePublication, InputEventZeroFollowsTheWindowsButtons)
{
    InputCapture_Reset();
    IO_Latch_MouseButton(0, false);
    IO_Latch_MouseButton(1, false);
    platform::Event press;
    press.kind = platform::EventKind::MouseButtonDown;
    press.button = 2;
    press.x = 7;
    press.y = 9;
    InputCapture_Handle(press);
    const uint32_t states[] = {0x80000003u, 0x80000002u};
    for (uint32_t state : states) {
        InputCapture_UpdateEvents();
        EXPECT_EQ(g_InputEvents[0].state, state);
    }
    platform::Event release = press;
    release.kind = platform::EventKind::MouseButtonUp;
    InputCapture_Handle(release);
    InputCapture_UpdateEvents();
    EXPECT_EQ(g_InputEvents[0].state, 0u);
    InputCapture_Reset();
}

class VirtualKeys : public startup_test::HarnessFixture {
protected:
    void SetUp() override
    {
        HarnessFixture::SetUp();
        harness::GameSetup setup;
        setup.json = R"({"header": {"room_order": [0, 1]},
                         "rooms": [{"name": "a"}, {"name": "b"}]})";
        ASSERT_TRUE(m_game.Start(setup)) << m_game.Error();
        Draw_Automatic = false;
    }
    void TearDown() override
    {
        // The shell's capture is process state: leave it as found.
        IO_Latch_MouseButton(0, false);
        InputCapture_Reset();
        Draw_Automatic = true;
        HarnessFixture::TearDown();
    }

    // One frame with the left button held (or not) at a window point, as
    // the window's events and the shell's per-frame publication leave it.
    void Frame(bool down, int x = 0, int y = 0)
    {
        IO_Latch_MousePos(x, y);
        IO_Latch_MouseButton(0, down);
        InputCapture_UpdateEvents();
        ASSERT_EQ(m_game.RunFrames(1), 1);
    }
};

TEST_F(VirtualKeys, HandlesAreReusedAfterDelete)
{
    EXPECT_EQ(CallBuiltin("virtual_key_add", {10, 10, 50, 50, 65}), 1);
    EXPECT_EQ(CallBuiltin("virtual_key_add", {0, 0, 5, 5, 66}), 2);
    CallBuiltin("virtual_key_delete", {1});
    EXPECT_EQ(CallBuiltin("Quix_AddVirtualKey", {0, 0, 5, 5, 67}), 1);
}

// A key over (10, 10, 50, 50): pressed (not held) in the first step of a
// press at its corner, held after, released in the step after it ends; a
// press at (60, 60), its exclusive bound, misses it.
TEST_F(VirtualKeys, PressInsideReportsPressedThenHeldThenReleased)
{
    ASSERT_EQ(CallBuiltin("virtual_key_add", {10, 10, 50, 50, 65}), 1);
    Frame(true, 10, 10);
    EXPECT_TRUE(IO_Key_Pressed(65));
    EXPECT_FALSE(IO_Key_Down(65));
    Frame(true, 30, 30);
    EXPECT_FALSE(IO_Key_Pressed(65));
    EXPECT_TRUE(IO_Key_Down(65));
    Frame(false);
    EXPECT_TRUE(IO_Key_Released(65));
    EXPECT_FALSE(IO_Key_Down(65));
    Frame(true, 60, 60);
    EXPECT_FALSE(IO_Key_Pressed(65));
    EXPECT_FALSE(IO_Key_Down(65));
}

// The key's bounds, one at a time with the other coordinate inside: left
// and top are in, right (left + width) and bottom (top + height) are out.
TEST_F(VirtualKeys, RightAndBottomBoundsAreExclusiveEachOnItsOwn)
{
    ASSERT_EQ(CallBuiltin("virtual_key_add", {10, 10, 50, 50, 65}), 1);
    const struct {
        int x, y;
        bool hit;
    } cases[] = {
        {59, 30, true}, {60, 30, false}, {61, 30, false},  // the right edge
        {30, 59, true}, {30, 60, false},                   // the bottom edge
        {10, 30, true}, {9, 30, false},                    // the left edge
        {30, 10, true}, {30, 9, false},                    // the top edge
    };
    for (const auto& c : cases) {
        Frame(true, c.x, c.y);
        EXPECT_EQ(IO_Key_Pressed(65), c.hit) << c.x << "," << c.y;
        Frame(false);
    }
}

// Only the first 32 entries can be hit.
TEST_F(VirtualKeys, TheThirtyThirdKeyNeverReacts)
{
    for (int i = 0; i < 32; ++i) CallBuiltin("virtual_key_add", {200, 200, 1, 1, 66});
    ASSERT_EQ(CallBuiltin("virtual_key_add", {0, 0, 20, 20, 65}), 33);
    Frame(true, 5, 5);
    EXPECT_FALSE(IO_Key_Pressed(65));
}

// Game code may give any key code; one outside the key arrays reports
// nothing instead of writing past them.
TEST_F(VirtualKeys, KeyCodeOutsideTheKeyArraysIsIgnored)
{
    ASSERT_EQ(CallBuiltin("virtual_key_add", {0, 0, 20, 20, 300}), 1);
    ASSERT_EQ(CallBuiltin("virtual_key_add", {0, 0, 20, 20, -5}), 2);
    Frame(true, 5, 5);
    Frame(true, 5, 5);
    Frame(false);
    // Nor does it wrap round to another key.
    for (int k : {300 & 0xFF, -5 & 0xFF}) EXPECT_FALSE(IO_Key_Pressed(k) || IO_Key_Down(k) || IO_Key_Released(k)) << k;
}

TEST_F(VirtualKeys, IllegalHandlesAreReportedAndChangeNothing)
{
    g_fNoErrorWindow = true;  // reported, and the game goes on
    ASSERT_EQ(CallBuiltin("virtual_key_add", {0, 0, 5, 5, 65}), 1);
    for (double handle : {0.0, 129.0}) {
        m_rel.lines.clear();
        m_dbg.lines.clear();
        CallBuiltin("virtual_key_show", {handle});
        EXPECT_TRUE(AnyConsoleContains("Illegal virtual key handle")) << handle;
    }
    EXPECT_EQ(g_pVirtualKeys[0].flags, kVirtualKeyInUse);
    CallBuiltin("virtual_key_show", {1});
    EXPECT_EQ(g_pVirtualKeys[0].flags, kVirtualKeyInUse | kVirtualKeyShown);
    CallBuiltin("virtual_key_hide", {1});
    EXPECT_EQ(g_pVirtualKeys[0].flags, kVirtualKeyInUse);
}

TEST_F(VirtualKeys, NoneIsLeftAfterARoomChange)
{
    CallBuiltin("virtual_key_add", {0, 0, 5, 5, 65});
    CallBuiltin("virtual_key_add", {0, 0, 5, 5, 66});
    GoTo(1);
    for (int i = 0; i < g_NumSoftwareKeys; ++i) EXPECT_EQ(g_pVirtualKeys[i].flags, 0) << i;
    EXPECT_EQ(CallBuiltin("virtual_key_add", {0, 0, 5, 5, 65}), 1);
}

// options.ini's keys: KEY names a key constant ("VK_..."), a character, or
// a button ("MB_...", with BUTTON naming it).
TEST_F(VirtualKeys, OptionsKeysAreReadFromTheirSections)
{
    const std::string text =
        "[IO_VIRTUAL_BUTTONS]\nNUM_BUTTONS=4\n"
        "[IO_BUTTON_0]\nX=1\nY=2\nW=3\nH=4\nU=5\nV=6\nKEY=VK_LEFT\n"
        "[IO_BUTTON_1]\nKEY=q\n"
        "[IO_BUTTON_2]\nKEY=MB_MIDDLE\nBUTTON=MB_MIDDLE\n"
        "[IO_BUTTON_3]\nKEY=\" q\"\n";
    IniFile ini;
    ini.SetText(text.data(), text.size());
    IO_Setup(&ini);
    const SVirtualKeyDef& first = g_pVirtualKeys[0];
    EXPECT_EQ(first.flags, kVirtualKeyInUse);
    EXPECT_EQ((std::vector<int>{first.left, first.top, first.right, first.bottom, first.width, first.height, first.u,
                                first.v}),
              (std::vector<int>{1, 2, 4, 6, 3, 4, 5, 6}));
    struct Case {
        int key;
        int button;
    };
    const Case expected[] = {{37, 0}, {'q', 0}, {0, 3}, {0, 0}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(g_pVirtualKeys[i].key, expected[i].key) << i;
        EXPECT_EQ(g_pVirtualKeys[i].button, expected[i].button) << i;
    }
    EXPECT_EQ(g_pVirtualKeys[4].flags, 0);
}

// A key that reports the middle button: nothing else rewrites that
// button's held flag, so it must end with the press.
TEST_F(VirtualKeys, MiddleButtonKeyIsNotHeldAfterItsPressEnds)
{
    const std::string text = "[IO_VIRTUAL_BUTTONS]\nNUM_BUTTONS=1\n[IO_BUTTON_0]\nW=20\nH=20\nBUTTON=MB_MIDDLE\n";
    IniFile ini;
    ini.SetText(text.data(), text.size());
    IO_Setup(&ini);
    Frame(true, 5, 5);
    EXPECT_TRUE(IO_Button_Pressed(3, 0));
    Frame(true, 5, 5);
    EXPECT_TRUE(IO_Button_Down(3, 0));
    Frame(false);
    EXPECT_TRUE(IO_Button_Released(3, 0));
    EXPECT_FALSE(IO_Button_Down(3, 0));
    Frame(false);
    EXPECT_FALSE(IO_Button_Down(3, 0));
}

// Keys that are shown are drawn over the frame as white rectangles at
// their GUI place (the GUI is the window's size here); others are not.
class VirtualKeysDrawn : public startup_test::StartupFixture {
protected:
    static constexpr int kSize = 64;
    void SetUp() override
    {
        StartupFixture::SetUp();
        m_device = std::make_unique<test_support::DeviceOn>(kSize, kSize);
        ASSERT_TRUE(m_device->open()) << m_device->console().Text();
        harness::GameSetup setup;
        setup.json = R"({"header": {"room_order": [0], "window": {"width": 64, "height": 64}},
                         "rooms": [{"name": "a", "width": 64, "height": 64, "colour": 0}]})";
        ASSERT_TRUE(m_game.Start(setup)) << m_game.Error();
    }
    void TearDown() override
    {
        m_game.Stop();
        m_device.reset();
        StartupFixture::TearDown();
    }
    // The pixel at window (x, y), as 0xAABBGGRR.
    uint32_t Pixel(int x, int y) { return m_device->gl().ReadPixel(x, kSize - 1 - y); }

    std::unique_ptr<test_support::DeviceOn> m_device;
    harness::HeadlessGame m_game;
};

TEST_F(VirtualKeysDrawn, ShownKeysAreDrawnWhite)
{
    ASSERT_EQ(CallBuiltin("virtual_key_add", {8, 8, 16, 16, 65}), 1);
    ASSERT_EQ(CallBuiltin("virtual_key_add", {40, 40, 16, 16, 66}), 2);
    CallBuiltin("virtual_key_show", {1});
    ASSERT_EQ(m_game.RunFrames(1), 1);
    constexpr uint32_t kWhite = 0xFFFFFFFFu;
    EXPECT_EQ(Pixel(8, 8), kWhite);
    EXPECT_EQ(Pixel(23, 23), kWhite);
    EXPECT_NE(Pixel(24, 24), kWhite);
    EXPECT_NE(Pixel(7, 7), kWhite);
    EXPECT_NE(Pixel(44, 44), kWhite);  // not shown
}

TEST_F(VirtualKeys, RaisedPauseIsSeenForExactlyOneStep)
{
    EXPECT_EQ(CallBuiltin("os_is_paused"), 0);
    RaiseOSPauseEvent();
    RaiseOSPauseEvent();  // twice before a step: once
    ASSERT_EQ(m_game.RunFrames(1), 1);
    EXPECT_EQ(CallBuiltin("os_is_paused"), 1);
    EXPECT_TRUE(m_dbg.Has("Pause event has been registered for this frame\n"));
    ASSERT_EQ(m_game.RunFrames(1), 1);
    EXPECT_EQ(CallBuiltin("Quix_OSPauseEvent"), 0);
    EXPECT_TRUE(m_dbg.Has("Pause event has been unregistered\n"));
    ASSERT_EQ(m_game.RunFrames(1), 1);
    EXPECT_EQ(CallBuiltin("os_is_paused"), 0);
}

}  // namespace
