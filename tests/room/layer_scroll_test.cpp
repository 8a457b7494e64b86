// A layer's offset and scroll speed, set through the layer built-ins of a
// running game, move what the layer draws: a packed layer-format game runs
// in-process through the headless harness on a real Mesa device, and the
// room is read back after a number of whole frames.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "startup_test_support.h"
#include "builtin_call.h"
#include "code/function_table.h"
#include "graphics_device.h"
#include "headless_harness.h"
#include "real_value.h"
#include "solid_png.h"
#include "value/make_value.h"
#include "value/ref_string.h"

namespace {

namespace fs = std::filesystem;

constexpr int kSize = 64;
constexpr uint32_t kRed = 0xFF0000FFu;
constexpr uint32_t kRoom = 0xFF402010u;  // the room's colour 0x402010

class LayerScroll : public startup_test::StartupFixture {
protected:
    void SetUp() override
    {
        StartupFixture::SetUp();
        m_dir = fs::temp_directory_path() / ("layer_scroll_" + std::to_string(getpid()));
        fs::create_directories(m_dir);
        ASSERT_TRUE(test_support::WriteSolidPng(m_dir / "red.png", 8, 255, 0, 0));
        m_device = std::make_unique<test_support::DeviceOn>(kSize, kSize);
        ASSERT_TRUE(m_device->open()) << m_device->console().Text();
    }
    void TearDown() override
    {
        m_game.Stop();
        m_device.reset();
        std::error_code ignored;
        fs::remove_all(m_dir, ignored);
        StartupFixture::TearDown();
    }

    // Calls a layer built-in of the running game by name, with the layer's
    // name as its first argument and numbers after it.
    static double CallOnLayer(const char* name, const char* layer, std::vector<double> numbers = {})
    {
        std::vector<RValue> args = Reals(numbers);
        args.insert(args.begin(), MakeStringValue(layer));
        RValue result = test_support::CallBuiltin(nullptr, nullptr, name, std::move(args), Real(0));
        const double value = result.val;
        FREE_RValue(&result);
        return value;
    }

    // The pixel at room position (x, y) as 0xAABBGGRR.
    uint32_t Pixel(int x, int y) { return m_device->gl().ReadPixel(x, kSize - 1 - y); }

    fs::path m_dir;
    std::unique_ptr<test_support::DeviceOn> m_device;
    harness::HeadlessGame m_game;
};

// The red 8 x 8 sprite element sits at (8, 8) on layer "Props". After
// layer_x 4, layer_y 0, layer_hspeed 2 and layer_vspeed 1 and three frames,
// the layer's offset is (4 + 3 * 2, 0 + 3 * 1) = (10, 3): the square covers
// x 18 to 25 and y 11 to 18.
TEST_F(LayerScroll, OffsetAndSpeedMoveTheDrawnLayer)
{
    const std::string json =
        R"({"header": {"room_order": [0], "window": {"width": 64, "height": 64}},
            "options": {"interpolate": false},
            "sprites": [{"name": "red", "frames": [")" + (m_dir / "red.png").string() + R"("]}],
            "rooms": [{"name": "r", "width": 64, "height": 64, "colour": 4202512,
                       "layers": [{"name": "Props", "id": 1, "type": "assets", "depth": 0,
                                   "sprites": [{"sprite": 0, "x": 8, "y": 8}]}]}]})";
    harness::GameSetup setup;
    setup.json = json;
    ASSERT_TRUE(m_game.Start(setup)) << m_game.Error() << m_dbg.Text() << m_rel.Text();
    ASSERT_EQ(m_game.RunFrames(1), 1);
    // Where it starts: at the element's own position.
    EXPECT_EQ(Pixel(8, 8), kRed);
    EXPECT_EQ(Pixel(15, 15), kRed);
    EXPECT_EQ(Pixel(16, 16), kRoom);

    CallOnLayer("layer_x", "props", {4});
    CallOnLayer("layer_y", "PROPS", {0});
    CallOnLayer("layer_hspeed", "Props", {2});
    CallOnLayer("layer_vspeed", "Props", {1});
    constexpr int kFrames = 3;
    ASSERT_EQ(m_game.RunFrames(kFrames), kFrames);
    EXPECT_EQ(CallOnLayer("layer_get_x", "Props"), 10);
    EXPECT_EQ(CallOnLayer("layer_get_y", "Props"), 3);

    struct Probe {
        const char* what;
        int x, y;
        uint32_t colour;
    };
    const Probe probes[] = {
        {"top-left corner", 18, 11, kRed},     {"bottom-right corner", 25, 18, kRed},
        {"left of it", 17, 11, kRoom},         {"above it", 18, 10, kRoom},
        {"right of it", 26, 18, kRoom},        {"below it", 25, 19, kRoom},
        {"where it started", 8, 8, kRoom},
    };
    for (const Probe& p : probes) EXPECT_EQ(Pixel(p.x, p.y), p.colour) << p.what;
}

}  // namespace
