// A touch on the game's window under a virtual X server: touch events put
// into the window system's queue come back through the platform layer's
// event pump, as a touch screen's do, press pointer device 0 and raise the
// tap event of the instance under the finger, whose code reads the
// position from event_data.
#include "builtin_call.h"
#include "shell_fixture.h"

#include <png.h>

#include <cstring>

#include "code/function_table.h"
#include "gl_context.h"
#include "input/touch.h"
#include "platform/platform.h"
#include "value/make_value.h"

namespace {

using namespace shell_test;

class TouchWindow : public ShellFixture {
protected:
    void TearDown() override
    {
        Touch_SetDPI(0.0f, 0.0f);
        ShellFixture::TearDown();
    }

    static double Global(const char* name)
    {
        RValue result = test_support::CallBuiltin(nullptr, nullptr, "variable_global_get", {MakeStringValue(name)},
                                                  MakeRealValue(-1));
        const double value = result.kind == VALUE_REAL ? result.val : -1;
        FREE_RValue(&result);
        return value;
    }

    static void Touch(platform::EventKind kind, int x, int y)
    {
        platform::Event e;
        e.kind = kind;
        e.finger = 7;
        e.x = x;
        e.y = y;
        ASSERT_TRUE(platform::PushTouchEvent(e));
    }

    // Lets the window system deliver what was pushed, then runs a frame.
    static void Frame()
    {
        Shell_PumpEvents();
        ASSERT_EQ(Tick(), kEngineRunning);
    }
};

TEST_F(TouchWindow, AnInjectedTouchRaisesTheTapEventUnderTheFinger)
{
    if (!test_support::EnsureDisplay()) return;
    setenv("LIBGL_ALWAYS_SOFTWARE", "1", 0);
    std::vector<uint8_t> pixels(64 * 64 * 4, 255);
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = 64;
    image.height = 64;
    image.format = PNG_FORMAT_RGBA;
    ASSERT_TRUE(png_image_write_to_file(&image, (m_dir / "pad.png").c_str(), 0, pixels.data(), 0, nullptr));
    // The pad's tap event: global.tap_x = ds_map_find_value(event_data, "rawposX");
    // global.taps = global.tap_count's value as the map gives it.
    const std::string game = PackGame("tap.ios", R"({"header": {"room_order": [0]},
        "sprites": [{"name": "pad", "frames": ["pad.png"], "precise": false}],
        "objects": [{"name": "pad", "sprite": 0, "events": [{"type": 13, "number": 0, "code": 0}]}],
        "rooms": [{"name": "r", "width": 320, "height": 240, "instances": [{"x": 0, "y": 0, "object": 0}]}],
        "code": [{"name": "tap", "asm": [
            "push.s \"rawposX\"", "conv.s.v", "pushbltn.v event_data", "call.i ds_map_find_value 2",
            "pop.v.v global.tap_x",
            "push.s \"tapcount\"", "conv.s.v", "pushbltn.v event_data", "call.i ds_map_find_value 2",
            "pop.v.v global.tap_count"]}]})");
    SetArguments({"-game", game});
    g_glView.prepareGL();
    g_glView.initOpenGL();
    macRunnerDelegate.applicationDidFinishLaunching();
    ASSERT_EQ(RunToRunning(), kEngineRunning) << m_rel.Text();
    ASSERT_EQ(platform::Kind(), platform::BackendKind::Window);
    Frame();

    Touch(platform::EventKind::TouchDown, 20, 30);
    Frame();
    EXPECT_EQ(Global("tap_count"), -1);
    Touch(platform::EventKind::TouchUp, 20, 30);
    Frame();
    EXPECT_EQ(Global("tap_count"), 1);
    EXPECT_EQ(Global("tap_x"), 20);

    Run_Running = false;
    macRunnerDelegate.endRun();
}

}  // namespace
