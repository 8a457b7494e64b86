// The in-game message window: show_message_ext drawn on the Mesa device
// (background, button sprite, layout, text) and clicked through with mouse
// input written into the same latches the window's events write, one
// scripted event per pass of the window's loop; the game paused meanwhile;
// the answer at once without a window; the message settings' lines; and
// the message and question dialogs asked in the window when the helper
// dialog program is missing.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "builtin_call.h"
#include "code/function_table.h"
#include "draw/background.h"
#include "draw/draw_color.h"
#include "draw/sprite.h"
#include "draw/text_layout.h"
#include "graphics_device.h"
#include "input/builtins_input.h"
#include "input/input.h"
#include "input/message_window.h"
#include "net/async_queue.h"
#include "net/input_query.h"
#include "picture_png.h"
#include "recording_console.h"
#include "render/graphics.h"
#include "render/render_states.h"
#include "config/run_config.h"
#include "config/run_status.h"
#include "shell/message_window_shell.h"
#include "value/console.h"
#include "value/make_value.h"
#include "value/rvalue.h"

namespace {

constexpr int kW = 320;
constexpr int kH = 240;
// The window covers the middle half of the view: (80, 60) to (239, 179).
constexpr int kLeft = 80, kTop = 60, kWidth = 160, kHeight = 120;

constexpr uint32_t kBlack = 0xFF000000u;  // read back as 0xAABBGGRR
constexpr uint32_t kGrey = 0xFF808080u;
constexpr uint32_t kButtonGrey = 0xFF404040u;
constexpr uint32_t kHoverBlue = 0xFFFFC0C0u;  // (192, 192, 255)
// The background's four pixels, stretched over the window.
constexpr uint32_t kBgTopLeft = 0xFF40E0F0u, kBgTopRight = 0xFFE0F040u;
constexpr uint32_t kBgBottomLeft = 0xFFF040E0u, kBgBottomRight = 0xFFC0C0C0u;
// The button sprite's three frames: up, over, pressed.
constexpr uint32_t kFrameUp = 0xFF90EE90u, kFrameOver = 0xFF80FFFFu, kFrameDown = 0xFFFFB080u;
constexpr int kButtonW = 36, kButtonH = 20;

// One pass of the window's loop: where the mouse is and whether its left
// button is held when the pass reads it.
struct Mouse {
    int x;
    int y;
    bool down;
    // Pressed and released again before the pass reads it.
    bool tap = false;
};

struct Script {
    std::vector<Mouse> script;
    size_t pass = 0;
    // Each pass: the game was paused, the window still up.
    std::vector<bool> paused;
    std::vector<bool> up;
    // The frame drawn in pass `capture`.
    size_t capture = 1000;
    test_support::Picture shot;
    test_support::HeadlessGL* gl = nullptr;
    // A key goes down while the window is up.
    bool pressKey = false;
};
Script g_run;

bool Available() { return true; }
void BeginFrame()
{
    GR_D3D_Start_Frame();
    GR_Draw_Clear(kBlack);
}
void EndFrame()
{
    GR_D3D_Finish_Frame(false);
    if (g_run.pass == g_run.capture + 1 && g_run.gl != nullptr) g_run.shot = test_support::ReadFrame(*g_run.gl);
}
// Latches the next scripted mouse state; past the script's end the game is
// asked to quit, so a window that does not close fails instead of hanging.
void Pump()
{
    g_run.paused.push_back(Run_Paused);
    g_run.up.push_back(windowMessage.bIsInMessageMode);
    if (g_run.pressKey) IO_Latch_KeyDown('K');
    if (g_run.pass >= g_run.script.size()) {
        Run_Running = false;
        return;
    }
    const Mouse m = g_run.script[g_run.pass++];
    IO_Latch_MousePos(m.x, m.y);
    if (m.tap) IO_Latch_MouseButton(0, true);
    IO_Latch_MouseButton(0, m.down);
}
void RenderSize(int* width, int* height)
{
    *width = kW;
    *height = kH;
}
void NoSleep(int64_t) {}

const MessageWindowHooks kHooks = {Available, BeginFrame, EndFrame, Pump, RenderSize, NoSleep};

class MessageWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_device.open()) << m_device.console().Text();
        GR_D3D_Set_Texture_Interpolation(false);
        GR_Text_ResetToDefault();
        FINALIZE_Code_Function();
        InitInteractionFunctions();
        Sprite_Init();
        Background_Init();
        windowMessage = MessageWindowState{};
        g_run = Script{};
        g_run.gl = &m_device.gl();
        IO_Latch_MouseButton(0, false);
        Run_Running = true;
        Run_Paused = false;
        g_fHeadless = false;
        MessageWindow_SetHooks(&kHooks);
    }
    void TearDown() override
    {
        MessageWindow_SetHooks(nullptr);
        InputQuery_SetBackend(nullptr);
        Run_Running = false;
        Run_Paused = false;
        g_fHeadless = false;
        windowMessage = MessageWindowState{};
        Sprite_Init();
        Background_Init();
        FINALIZE_Graphics_Text();
        FINALIZE_Code_Function();
    }

    RValue Call(const char* name, std::vector<RValue> args)
    {
        return test_support::CallBuiltinValues(name, std::move(args));
    }
    double ShowExt(const char* text, const char* b1, const char* b2, const char* b3)
    {
        RValue r = Call("show_message_ext",
                        {MakeStringValue(text), MakeStringValue(b1), MakeStringValue(b2), MakeStringValue(b3)});
        const double v = r.kind == VALUE_REAL ? r.val : -100;
        FREE_RValue(&r);
        return v;
    }
    void Set(const char* name, double index)
    {
        RValue r = Call(name, {MakeRealValue(index)});
        FREE_RValue(&r);
    }

    int AddBackground()
    {
        const int id = Background_AddEmpty();
        const uint32_t pixels[] = {kBgTopLeft, kBgTopRight, kBgBottomLeft, kBgBottomRight};
        EXPECT_TRUE(Background_Data(id)->LoadFromData(reinterpret_cast<const uint8_t*>(pixels), 2, 2, false, false,
                                                      true, true));
        return id;
    }
    int AddButtonSprite()
    {
        const int id = Sprite_AddEmpty();
        std::vector<uint32_t> strip;
        for (int y = 0; y < kButtonH; ++y)
            for (uint32_t colour : {kFrameUp, kFrameOver, kFrameDown}) strip.insert(strip.end(), kButtonW, colour);
        EXPECT_TRUE(Sprite_Data(id)->LoadFromData(reinterpret_cast<const uint8_t*>(strip.data()), 3 * kButtonW,
                                                  kButtonH, 3, false, false, false, 0, 0, true));
        return id;
    }
    static uint32_t At(const test_support::Picture& p, int x, int y)
    {
        const uint8_t* c = &p.rgba[4 * (static_cast<size_t>(y) * p.width + x)];
        return 0xFF000000u | uint32_t(c[2]) << 16 | uint32_t(c[1]) << 8 | c[0];
    }

    test_support::DeviceOn m_device{kW, kH};
};

// The frame against the committed picture tests/input/data/<name>.png: at
// most a few pixels may differ by more than a little in a channel. A frame
// that differs is written to the temporary folder and named.
::testing::AssertionResult LooksLikeReference(const test_support::Picture& shot, const std::string& name)
{
    namespace fs = std::filesystem;
    const fs::path reference = fs::path(TEST_DATA_DIR) / (name + ".png");
    test_support::Picture expected;
    int different = -1;
    if (test_support::ReadPng(reference, expected) && expected.width == shot.width &&
        expected.height == shot.height) {
        different = 0;
        for (size_t i = 0; i < shot.rgba.size(); i += 4)
            for (size_t c = 0; c < 3; ++c)
                if (std::abs(shot.rgba[i + c] - expected.rgba[i + c]) > 12) {
                    ++different;
                    break;
                }
        if (different <= 8) return ::testing::AssertionSuccess();
    }
    const fs::path actual = fs::temp_directory_path() / (name + "_actual.png");
    test_support::WritePng(actual, shot);
    return ::testing::AssertionFailure() << name << ": " << different << " pixels differ from " << reference
                                         << " (-1: no reference); the frame drawn is " << actual;
}

// Three buttons over a background with a button sprite: hovering shows the
// sprite's second frame, holding the third; a press over button 2 released
// over button 3 clicks button 3. The game stays paused until then, and a
// key held meanwhile does not reach it.
TEST_F(MessageWindow, ThreeButtonsWithBackgroundAndSpriteAreDrawnAndClickedThrough)
{
    Set("message_background", AddBackground());
    Set("message_button", AddButtonSprite());
    // Three buttons: centres at a quarter, half and three quarters of the
    // window, sprite-sized, 20 pixels above the window's bottom.
    const int top = kTop + kHeight - 20 - kButtonH;
    const int left[] = {kLeft + 40 - kButtonW / 2, kLeft + 80 - kButtonW / 2, kLeft + 120 - kButtonW / 2};
    const int cy = top + kButtonH - 2;
    g_run.script = {{0, 0, false}, {left[1] + 3, cy, false}, {left[1] + 3, cy, true}, {left[2] + 3, cy, true},
                    {left[2] + 3, cy, false}};
    g_run.capture = 1;
    g_run.pressKey = true;
    EXPECT_EQ(ShowExt("Pick one", "One", "Two", "Six"), 3);

    EXPECT_EQ(g_run.pass, 5u);
    EXPECT_EQ(g_run.paused, std::vector<bool>(5, true));
    EXPECT_EQ(g_run.up, std::vector<bool>(5, true));
    EXPECT_FALSE(Run_Paused);
    EXPECT_FALSE(windowMessage.bIsInMessageMode);
    EXPECT_EQ(g_mac_keysDown[static_cast<int>('K')], 0);

    const test_support::Picture& shot = g_run.shot;
    ASSERT_EQ(shot.width, kW);
    EXPECT_EQ(At(shot, 10, 10), kBlack);
    EXPECT_EQ(At(shot, kLeft + 1, kTop + 1), kBgTopLeft);
    EXPECT_EQ(At(shot, kLeft + kWidth - 2, kTop + 1), kBgTopRight);
    EXPECT_EQ(At(shot, kLeft + 1, kTop + kHeight - 2), kBgBottomLeft);
    EXPECT_EQ(At(shot, kLeft + kWidth - 2, kTop + kHeight - 2), kBgBottomRight);
    EXPECT_EQ(At(shot, kLeft + kWidth, kTop), kBlack);
    EXPECT_EQ(At(shot, left[0] + 1, cy), kFrameUp);
    EXPECT_EQ(At(shot, left[1] + 1, cy), kFrameOver);
    EXPECT_EQ(At(shot, left[2] + 1, cy), kFrameUp);
    EXPECT_EQ(At(shot, left[0] - 1, cy), kBgBottomLeft);
    EXPECT_TRUE(LooksLikeReference(shot, "message_window_three_buttons"));
}

// Without a sprite: one button is centred and half as wide as the window,
// two sit at a third and two thirds, three at the quarters, each half as
// wide as its slot; a button under the mouse turns light blue.
TEST_F(MessageWindow, ButtonsWithoutSpriteAreLaidOutInSlots)
{
    struct Case {
        const char* b1;
        const char* b2;
        const char* b3;
        std::vector<int> centres;  // from the window's left
        int width;
        int clicked;  // the button number of the first centre
    };
    const Case kCases[] = {
        {"OK", "", "", {80}, 80, 1},
        {"", "Yes", "No", {53, 106}, 41, 2},
        {"A", "B", "C", {40, 80, 120}, 26, 1},
        {"", "", "", {80}, 80, 1},  // no text: one plain button still closes it
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(std::string(c.b1) + "|" + c.b2 + "|" + c.b3);
        g_run = Script{};
        g_run.gl = &m_device.gl();
        const int top = kTop + kHeight - 20 - 20;
        const int x = kLeft + c.centres[0];
        g_run.script = {{x, top + 10, false}, {x, top + 10, true}, {x, top + 10, false}};
        g_run.capture = 0;
        EXPECT_EQ(ShowExt("zvl", c.b1, c.b2, c.b3), c.clicked);
        const test_support::Picture& shot = g_run.shot;
        ASSERT_EQ(shot.width, kW);
        for (size_t i = 0; i < c.centres.size(); ++i) {
            const int left = kLeft + c.centres[i] - c.width / 2;
            const uint32_t fill = i == 0 ? kHoverBlue : kButtonGrey;
            EXPECT_EQ(At(shot, left + 1, top + 18), fill) << i;
            EXPECT_EQ(At(shot, left, top + 18), kBlack) << i;  // the outline
            EXPECT_EQ(At(shot, left + c.width - 2, top + 18), fill) << i;
            EXPECT_EQ(At(shot, left - 1, top + 18), kGrey) << i;
            EXPECT_EQ(At(shot, left + c.width, top + 18), kGrey) << i;
        }
    }
}

// A button sprite of a single frame shows it whether the mouse is away,
// over the button or pressing it.
TEST_F(MessageWindow, ASingleFrameSpriteShowsItsFrameInEveryState)
{
    const int id = Sprite_AddEmpty();
    const std::vector<uint32_t> frame(kButtonW * kButtonH, kFrameDown);
    ASSERT_TRUE(Sprite_Data(id)->LoadFromData(reinterpret_cast<const uint8_t*>(frame.data()), kButtonW, kButtonH, 1,
                                              false, false, false, 0, 0, true));
    Set("message_button", id);
    const int left = kLeft + 80 - kButtonW / 2, y = kTop + kHeight - 22;
    for (const Mouse m : {Mouse{0, 0, false}, Mouse{left + 3, y, false}, Mouse{left + 3, y, true}}) {
        g_run = Script{};
        g_run.gl = &m_device.gl();
        g_run.script = {m, {left + 3, y, true}, {left + 3, y, false}};
        g_run.capture = 0;
        EXPECT_EQ(ShowExt("zvl", "OK", "", ""), 1);
        ASSERT_EQ(g_run.shot.width, kW);
        EXPECT_EQ(At(g_run.shot, left + 1, y), kFrameDown) << m.x << "," << m.down;
    }
}

// A click is a press anywhere then a release over the button: held down
// over it and released outside does nothing. A press and release between
// two passes of the loop (a tap) counts too, outside the button as nothing.
TEST_F(MessageWindow, OnlyAReleaseOverTheButtonClicksIt)
{
    const int x = kLeft + 80, y = kTop + kHeight - 30;
    g_run.script = {{x, y, true}, {10, 10, false}, {10, 10, true}, {x, y, true}, {x, y, false}};
    EXPECT_EQ(ShowExt("zvl", "OK", "", ""), 1);
    EXPECT_EQ(g_run.pass, 5u);

    g_run = Script{};
    g_run.script = {{10, 10, false, true}, {10, 10, false}, {x, y, false, true}, {x, y, false}};
    EXPECT_EQ(ShowExt("zvl", "OK", "", ""), 1);
    EXPECT_EQ(g_run.pass, 4u);
}

// A background that does not exist leaves the window without one (plain
// grey); a sprite that does not exist leaves the button sprite as it was;
// a background deleted after it was set draws as none.
TEST_F(MessageWindow, MissingResourcesAreHandled)
{
    const int background = AddBackground();
    const int sprite = AddButtonSprite();
    struct Case {
        const char* name;
        int index;
        int background;
        int sprite;
    };
    const Case kCases[] = {
        {"message_background", background, background, -1},
        {"message_background", 99, -1, -1},
        {"message_background", -1, -1, -1},
        {"message_button", sprite, -1, sprite},
        {"message_button", 99, -1, sprite},
        {"message_button", -1, -1, sprite},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.index));
        Set(c.name, c.index);
        EXPECT_EQ(windowMessage.background, c.background);
        EXPECT_EQ(windowMessage.buttonSprite, c.sprite);
    }
    Set("message_background", background);
    ASSERT_TRUE(Background_Delete(background));
    const int x = kLeft + 80, y = kTop + kHeight - 30;
    g_run.script = {{x, y, true}, {x, y, false}};
    g_run.capture = 0;
    EXPECT_EQ(ShowExt("zvl", "OK", "", ""), 1);
    ASSERT_EQ(g_run.shot.width, kW);
    EXPECT_EQ(At(g_run.shot, kLeft + 1, kTop + 1), kGrey);
}

// Nobody can click: under -headless, or with no window, the built-in
// answers 0 at once with a line on stderr; while the game is quitting it
// answers 0 with its console line; a request to quit while the window is up
// ends the wait with 0.
TEST_F(MessageWindow, AnswersAtOnceWhenNobodyCanClick)
{
    g_fHeadless = true;
    testing::internal::CaptureStderr();
    EXPECT_EQ(ShowExt("zvl headless", "OK", "", ""), 0);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("zvl headless"), std::string::npos);
    g_fHeadless = false;

    MessageWindow_SetHooks(nullptr);
    testing::internal::CaptureStderr();
    EXPECT_EQ(ShowExt("zvl no window", "OK", "", ""), 0);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("answered with its cancel value"), std::string::npos);
    EXPECT_TRUE(g_run.paused.empty());
    MessageWindow_SetHooks(&kHooks);

    test_support::RecordingConsole console;
    test_support::ConsoleRoute route(rel_csol, console);
    Run_Running = false;
    EXPECT_EQ(ShowExt("zvl quitting", "OK", "", ""), 0);
    EXPECT_TRUE(console.Has("Messages are disabled whilst game is quitting on Mac (zvl quitting)\n"))
        << console.Text();
    EXPECT_TRUE(g_run.paused.empty());

    Run_Running = true;
    g_run.script = {{0, 0, false}};  // then the pump asks to quit
    EXPECT_EQ(ShowExt("zvl", "OK", "", ""), 0);
    EXPECT_EQ(g_run.paused.size(), 2u);
    EXPECT_FALSE(Run_Paused);
    EXPECT_FALSE(windowMessage.bIsInMessageMode);
}

// The settings this platform does not have write their fixed lines.
TEST_F(MessageWindow, OtherSettingsWriteTheirLines)
{
    struct Case {
        const char* name;
        int args;
        const char* line;
    };
    const Case kCases[] = {
        {"message_alpha", 1, "message_alpha(alpha) not impleneted\n"},
        {"message_text_font", 4, "message_text_font(name,size,color,style) not impleneted\n"},
        {"message_button_font", 4, "message_button_font(name,size,color,style) not impleneted\n"},
        {"message_input_font", 4, "message_input_font(name,size,color,style) not impleneted\n"},
        {"message_mouse_color", 1, "message_mouse_color(col) not impleneted\n"},
        {"message_input_color", 1, "message_input_color(col) not impleneted\n"},
        {"message_position", 2, "message_position(x,y) not impleneted\n"},
        {"message_size", 2, "message_size(w,h)not impleneted\n"},
        {"message_caption", 2, "message_caption(show,str) not impleneted\n"},
    };
    for (const Case& c : kCases) {
        test_support::RecordingConsole console;
        test_support::ConsoleRoute route(rel_csol, console);
        std::vector<RValue> args;
        for (int i = 0; i < c.args; ++i) args.push_back(MakeRealValue(1));
        RValue r = Call(c.name, std::move(args));
        FREE_RValue(&r);
        EXPECT_EQ(console.lines, std::vector<std::string>{c.line}) << c.name;
    }
    EXPECT_EQ(windowMessage.positionX, 0);
    EXPECT_EQ(windowMessage.width, 0);
}

// Without the helper dialog program, messages and questions (modal and
// asynchronous) are asked in the message window; a text entry cannot be,
// and answers its cancel value at once.
TEST_F(MessageWindow, DialogsAskInTheWindowWithoutTheHelperProgram)
{
    testing::internal::CaptureStderr();
    Shell_InstallMessageWindowDialogs();
    EXPECT_NE(testing::internal::GetCapturedStderr().find("messages and questions are asked in the game's window"),
              std::string::npos);
    const int y = kTop + kHeight - 30;
    const int yes = kLeft + 53, no = kLeft + 106;
    struct Case {
        int x;
        int answer;
    };
    for (const Case c : {Case{yes, 1}, Case{no, 0}}) {
        g_run = Script{};
        g_run.script = {{c.x, y, true}, {c.x, y, false}};
        EXPECT_EQ(InputQuery_Question("zvl", "zvl Sure?"), c.answer);
        EXPECT_EQ(windowMessage.button[0].text, "Yes");
        EXPECT_EQ(windowMessage.button[1].text, "No");
        EXPECT_EQ(g_run.pass, 2u);
    }

    g_run = Script{};
    g_run.script = {{kLeft + 80, y, true}, {kLeft + 80, y, false}};
    InputQuery_ShowMessage("zvl", "zvl Note");
    EXPECT_EQ(windowMessage.message, "zvl Note");
    EXPECT_EQ(windowMessage.button[0].text, "OK");
    EXPECT_EQ(g_run.pass, 2u);

    g_run = Script{};
    g_run.script = {{no, y, true}, {no, y, false}};
    const int id = InputQuery_QuestionAsync("zvl", "zvl Later?");
    EXPECT_EQ(g_run.pass, 2u);
    EXPECT_EQ(g_idDialog, -1);  // answered: no window waits
    const HTTP_REQ_CONTEXT* answer = AsyncQueue_Find(id);
    ASSERT_NE(answer, nullptr);
    EXPECT_EQ(answer->status, kAsyncComplete);
    EXPECT_EQ(answer->httpStatus, 0);
    AsyncQueue_Clear();

    g_run = Script{};
    testing::internal::CaptureStderr();
    EXPECT_EQ(InputQuery_Input("zvl", "zvl Name?", "x"), "");
    EXPECT_NE(testing::internal::GetCapturedStderr().find("input answered with its cancel value"), std::string::npos);
    EXPECT_EQ(g_run.pass, 0u);
}

}  // namespace
