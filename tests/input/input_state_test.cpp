// The step's keyboard and mouse state: the latches copied once per step,
// clearing, the setters' ranges, the typed text, the record layout of a
// recording (offsets from the file format's table), and a record whose
// typed text has no end.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "input/input.h"
#include "config/run_config.h"

namespace {

class InputState : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_IO_Record = false;
        g_IO_Playback = false;
        std::memset(g_mac_keysDown, 0, sizeof g_mac_keysDown);
        std::memset(g_mac_keysDownEdge, 0, sizeof g_mac_keysDownEdge);
        std::memset(g_mac_keysUpEdge, 0, sizeof g_mac_keysUpEdge);
        g_DoMouseButton = 0;
        g_DoMouseButton_Last = 0;
        g_MouseButtonDownEdge = 0;
        g_MouseButtonUpEdge = 0;
        IO_Init();
    }
    void TearDown() override { IO_Quit(); }
};

TEST_F(InputState, KeyDownAndUpBetweenStepsIsPressedAndReleasedButNotHeld)
{
    IO_Latch_KeyDown('A');
    IO_Latch_KeyUp('A');
    IO_Start_Step();
    EXPECT_TRUE(IO_Key_Pressed('A'));
    EXPECT_TRUE(IO_Key_Released('A'));
    EXPECT_FALSE(IO_Key_Down('A'));
    IO_Start_Step();
    EXPECT_FALSE(IO_Key_Pressed('A'));
    EXPECT_FALSE(IO_Key_Released('A'));
}

TEST_F(InputState, HeldKeyIsPressedOnlyInItsFirstStep)
{
    IO_Latch_KeyDown('A');
    IO_Start_Step();
    EXPECT_TRUE(IO_Key_Down('A'));
    EXPECT_TRUE(IO_Key_Pressed('A'));
    IO_Latch_KeyDown('A');  // auto-repeat
    IO_Start_Step();
    EXPECT_TRUE(IO_Key_Down('A'));
    EXPECT_FALSE(IO_Key_Pressed('A'));
    EXPECT_EQ(IO_Key_Current_Get(), 'A');
    EXPECT_EQ(IO_Key_Last_Get(), 'A');
}

TEST_F(InputState, IoClearForgetsAHeldKeyForTheRestOfTheStepOnly)
{
    IO_Latch_KeyDown('W');
    IO_Start_Step();
    IO_Clear();
    EXPECT_FALSE(IO_Key_Down('W'));
    IO_Start_Step();
    EXPECT_TRUE(IO_Key_Down('W'));
    EXPECT_FALSE(IO_Key_Pressed('W'));
}

// Every code the key map can send, 255 included, is held while its key is.
TEST_F(InputState, KeyCode255IsHeldLikeAnyOther)
{
    IO_Keymap_Set('K', 255);
    IO_Latch_KeyDown('K');
    IO_Start_Step();
    EXPECT_TRUE(IO_Key_Down(255));
    EXPECT_TRUE(IO_Key_Pressed(255));
    EXPECT_FALSE(IO_Key_Down('K'));
}

TEST_F(InputState, KeyMapTranslatesLaterPressesOnly)
{
    IO_Latch_KeyDown('A');
    IO_Keymap_Set('A', 'B');
    IO_Latch_KeyUp('A');  // translated: B goes up, A stays held
    IO_Start_Step();
    EXPECT_TRUE(IO_Key_Down('A'));
    EXPECT_EQ(IO_Keymap_Get('A'), 'B');
    EXPECT_EQ(IO_Keymap_Get(300), 300);
    IO_Keymap_Clear();
    EXPECT_EQ(IO_Keymap_Get('A'), 'A');
}

TEST_F(InputState, MouseButtonsAndWheelFollowTheLatches)
{
    IO_Latch_MouseButton(0, true);
    IO_Latch_Wheel(true);
    IO_Latch_Wheel(false);
    IO_Latch_MousePos(12, 34);
    IO_Start_Step();
    EXPECT_TRUE(IO_Button_Down(1, 0));
    EXPECT_TRUE(IO_Button_Pressed(1, 0));
    EXPECT_FALSE(IO_Button_Down(2, 0));
    // An up turn wins when both arrived in the same step.
    EXPECT_TRUE(IO_Wheel_Up(0));
    EXPECT_FALSE(IO_Wheel_Down(0));
    EXPECT_EQ(g_MousePosX[0], 12);
    EXPECT_EQ(g_MousePosY[0], 34);
    IO_Latch_MouseButton(0, false);
    IO_Start_Step();
    EXPECT_FALSE(IO_Button_Down(1, 0));
    EXPECT_TRUE(IO_Button_Released(1, 0));
    EXPECT_FALSE(IO_Wheel_Up(0));
}

// A click shorter than a step (a tap on a touchpad) is still a press and a
// release, as a key that goes down and up between two steps is.
TEST_F(InputState, ClickWithinOneStepIsPressedAndReleased)
{
    IO_Latch_MouseButton(1, true);
    IO_Latch_MouseButton(1, false);
    IO_Start_Step();
    EXPECT_TRUE(IO_Button_Pressed(2, 0));
    EXPECT_TRUE(IO_Button_Released(2, 0));
    EXPECT_FALSE(IO_Button_Down(2, 0));
    IO_Start_Step();
    EXPECT_FALSE(IO_Button_Pressed(2, 0));
    EXPECT_FALSE(IO_Button_Released(2, 0));
}

TEST_F(InputState, SettersIgnoreValuesOutsideTheirRange)
{
    IO_Button_Last_Set(2, 0);
    IO_Button_Last_Set(0, 0);
    EXPECT_EQ(IO_Button_Last_Get(0), 2);
    IO_Button_Current_Set(3, 10);
    EXPECT_EQ(IO_Button_Current_Get(10), 0);
    IO_Key_Current_Set(300);
    EXPECT_EQ(IO_Key_Current_Get(), 0);
    IO_Key_Current_Set(65);
    EXPECT_EQ(IO_Key_Current_Get(), 65);
    IO_Start_Step();  // lasts until the next step
    EXPECT_EQ(IO_Key_Current_Get(), 0);
    EXPECT_FALSE(IO_Key_Down(-5));
    EXPECT_FALSE(IO_Button_Down(1, -1));
}

TEST_F(InputState, TypedTextAppendsDeletesAndWraps)
{
    for (char c : std::string("abc")) IO_Latch_Char(static_cast<unsigned char>(c));
    IO_Latch_Char(127);
    IO_Start_Step();
    EXPECT_STREQ(IO_String_Get(), "ab");
    EXPECT_EQ(IO_Char_Last_Get(), 127);
    // Outside 32..255: not kept, and the last character becomes 0.
    IO_Latch_Char(0x3042);
    IO_Start_Step();
    EXPECT_STREQ(IO_String_Get(), "ab");
    EXPECT_EQ(IO_Char_Last_Get(), 0);
    // 1023 characters: the next one leaves the last one and itself.
    IO_String_Set(std::string(1022, 'x').append("y").c_str());
    IO_Latch_Char('z');
    IO_Start_Step();
    EXPECT_STREQ(IO_String_Get(), "yz");
    // Deleting from an empty text leaves it empty.
    IO_String_Set("");
    IO_Latch_Char(127);
    IO_Start_Step();
    EXPECT_STREQ(IO_String_Get(), "");
}

TEST_F(InputState, StringSetKeepsTheFirst1024Characters)
{
    std::string text;
    for (int i = 0; i < 1500; ++i) text += "\xC3\xA9";  // U+00E9, two bytes each
    IO_String_Set(text.c_str());
    EXPECT_EQ(g_IO_String_Curr, 1024);
    EXPECT_EQ(std::string(IO_String_Get()), text.substr(0, 2048));
}

// Offsets and sizes of the record's fields, as the file format lays them out.
TEST_F(InputState, RecordPutsEachFieldAtItsOffset)
{
    _IO_LastChar = 0x1234;
    IO_String_Set("hi");
    _IO_LastKey = 0x01020304;
    _IO_CurrentKey = -2;
    _IO_KeyDown[7] = 1;
    _IO_KeyReleased[8] = 1;
    _IO_KeyPressed[9] = 1;
    _IO_LastButton[1] = 3;
    _IO_CurrentButton[2] = 2;
    _IO_ButtonDown[4] = 1;
    _IO_ButtonReleased[5] = 1;
    _IO_ButtonPressed[6] = 1;
    _IO_WheelUp[3] = 1;
    _IO_WheelDown[4] = 1;
    g_IO_MousePos[0] = 11;
    g_IO_MousePos[1] = 12;
    g_MouseX = 640;
    g_MouseY = -1;
    std::vector<uint8_t> r(kIORecordSize, 0xEE);
    IO_Record_Encode(r.data());
    auto u16 = [&](size_t at) { return r[at] | (r[at + 1] << 8); };
    auto i32 = [&](size_t at) {
        return static_cast<int32_t>(r[at] | (r[at + 1] << 8) | (r[at + 2] << 16) | (uint32_t(r[at + 3]) << 24));
    };
    EXPECT_EQ(u16(0), 0x1234);
    EXPECT_EQ(u16(2), 'h');
    EXPECT_EQ(u16(4), 'i');
    EXPECT_EQ(u16(6), 0);
    EXPECT_EQ(i32(2052), 0x01020304);
    EXPECT_EQ(i32(2056), -2);
    EXPECT_EQ(r[2060 + 7], 1);
    EXPECT_EQ(r[2316 + 8], 1);
    EXPECT_EQ(r[2572 + 9], 1);
    EXPECT_EQ(i32(2828 + 4), 3);
    EXPECT_EQ(i32(2868 + 8), 2);
    EXPECT_EQ(r[2908 + 4], 1);
    EXPECT_EQ(r[2938 + 5], 1);
    EXPECT_EQ(r[2968 + 6], 1);
    EXPECT_EQ(r[2998 + 3], 1);
    EXPECT_EQ(r[3008 + 4], 1);
    EXPECT_EQ(i32(3018), 11);
    EXPECT_EQ(i32(3022), 12);
    EXPECT_EQ(i32(3026), 640);
    EXPECT_EQ(i32(3030), -1);

    // And back.
    IO_Init();
    char why[160] = "";
    ASSERT_TRUE(IO_Record_Decode(r.data(), r.size(), why, sizeof why));
    EXPECT_STREQ(why, "");
    EXPECT_STREQ(IO_String_Get(), "hi");
    EXPECT_EQ(_IO_CurrentKey, -2);
    EXPECT_EQ(g_MouseX, 640);
    EXPECT_TRUE(IO_Wheel_Down(4));
}

// A record whose typed text fills all 1025 units with no terminator: the
// text is cut at 1024 characters and reading it stays inside its buffer.
TEST_F(InputState, RecordWithoutTextTerminatorIsBounded)
{
    std::vector<uint8_t> r(kIORecordSize, 0);
    for (size_t i = 0; i < kIOStringUnits; ++i) {
        r[2 + 2 * i] = 0x42;  // U+3042, three bytes in UTF-8
        r[3 + 2 * i] = 0x30;
    }
    char why[160] = "";
    ASSERT_TRUE(IO_Record_Decode(r.data(), r.size(), why, sizeof why));
    EXPECT_NE(std::string(why).find("no end"), std::string::npos) << why;
    EXPECT_EQ(std::strlen(IO_String_Get()), 3u * 1024u);
    // A short record is refused.
    EXPECT_FALSE(IO_Record_Decode(r.data(), 100, why, sizeof why));
}

}  // namespace
