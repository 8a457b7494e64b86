// The draw stage of the game step on a real Mesa device: a packed game runs
// in-process through the headless harness and the room is read back after
// one frame. Instances without a draw event show their sprite (scaled and
// turned ones too), lower depths in front; invisible instances and those
// whose object draws for itself show nothing of their sprite.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "graphics_device.h"
#include "headless_harness.h"
#include "world/instance.h"
#include "solid_png.h"
#include "startup_test_support.h"

namespace {

namespace fs = std::filesystem;

constexpr int kSize = 64;

int s_drawEvents = 0;

// The draw event of the object that draws for itself: it draws nothing.
void DrawNothing(CInstance*, CInstance*)
{
    ++s_drawEvents;
}

// Create events that give the instance an image index no frame has.
void IndexNaN(CInstance* self, CInstance*) { self->i_imageindex = std::numeric_limits<float>::quiet_NaN(); }
void IndexHuge(CInstance* self, CInstance*) { self->i_imageindex = 1e30f; }
void IndexMinusInfinity(CInstance* self, CInstance*) { self->i_imageindex = -std::numeric_limits<float>::infinity(); }

class InstanceDraw : public startup_test::StartupFixture {
protected:
    void SetUp() override
    {
        StartupFixture::SetUp();
        s_drawEvents = 0;
        m_dir = fs::temp_directory_path() / ("instance_draw_" + std::to_string(getpid()));
        fs::create_directories(m_dir);
        ASSERT_TRUE(test_support::WriteSolidPng(m_dir / "red.png", 8, 255, 0, 0));
        ASSERT_TRUE(test_support::WriteSolidPng(m_dir / "green.png", 8, 0, 255, 0));
        ASSERT_TRUE(test_support::WriteSolidPng(m_dir / "blue.png", 8, 0, 0, 255));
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

    std::string Frame(const char* name) const { return "\"" + (m_dir / name).string() + "\""; }

    // The pixel at room position (x, y) as 0xAABBGGRR.
    uint32_t Pixel(int x, int y) { return m_device->gl().ReadPixel(x, kSize - 1 - y); }

    fs::path m_dir;
    std::unique_ptr<test_support::DeviceOn> m_device;
    harness::HeadlessGame m_game;
};

constexpr uint32_t kRed = 0xFF0000FFu;
constexpr uint32_t kGreen = 0xFF00FF00u;
constexpr uint32_t kBlue = 0xFFFF0000u;
constexpr uint32_t kRoom = 0xFF402010u;  // the room's colour 0x402010

TEST_F(InstanceDraw, InstancesShowTheirSpritesByDepth)
{
    // Objects: 0 red at depth 0, 1 green in front (depth -5), 2 blue but
    // invisible, 3 blue with a draw event of its own, 4 blue behind (depth 5).
    // The front instance is placed first, so only the depth can put it on top.
    const std::string json =
        R"({"header": {"room_order": [0], "window": {"width": 64, "height": 64}},
            "options": {"interpolate": false},
            "sprites": [{"name": "red", "frames": [)" + Frame("red.png") + R"(]},
                        {"name": "green", "frames": [)" + Frame("green.png") + R"(], "origin": [4, 4]},
                        {"name": "blue", "frames": [)" + Frame("blue.png") + R"(]}],
            "objects": [{"name": "plain", "sprite": 0},
                        {"name": "front", "sprite": 1, "depth": -5},
                        {"name": "hidden", "sprite": 2, "visible": false},
                        {"name": "drawer", "sprite": 2, "events": [{"type": 8, "number": 0, "code": 0}]},
                        {"name": "back", "sprite": 2, "depth": 5}],
            "rooms": [{"name": "r", "width": 64, "height": 64, "colour": 4202512, "instances": [
                {"x": 12, "y": 12, "object": 1},
                {"x": 4, "y": 4, "object": 0},
                {"x": 6, "y": 6, "object": 4},
                {"x": 30, "y": 4, "object": 2},
                {"x": 30, "y": 30, "object": 3},
                {"x": 40, "y": 40, "object": 0, "xscale": 2, "yscale": 2},
                {"x": 10, "y": 50, "object": 0, "xscale": -1, "angle": 90}]}]})";
    harness::GameSetup setup;
    setup.json = json;
    setup.code = {{"draw_nothing", DrawNothing}};
    ASSERT_TRUE(m_game.Start(setup)) << m_game.Error() << m_dbg.Text() << m_rel.Text();
    ASSERT_EQ(m_game.RunFrames(1), 1);

    struct Probe {
        const char* what;
        int x, y;
        uint32_t colour;
    };
    const Probe probes[] = {
        {"red alone", 4, 4, kRed},
        {"green over red and blue", 11, 11, kGreen},  // green's origin (4, 4) puts it at 8..15
        {"blue behind, uncovered", 13, 6, kBlue},
        {"red over blue", 7, 7, kRed},
        {"green in front of red", 9, 9, kGreen},
        {"green alone", 15, 15, kGreen},
        {"room past green", 16, 16, kRoom},
        {"the invisible instance", 31, 5, kRoom},
        {"the instance with a draw event", 31, 31, kRoom},
        {"scaled by 2", 55, 55, kRed},
        {"past the scaled one", 56, 56, kRoom},
        // Mirrored it would cover x 2..9; turned 90 degrees counter-clockwise
        // about (10, 50) it covers x 10..17, y 50..57.
        {"mirrored and turned", 10, 50, kRed},
        {"mirrored and turned, far corner", 17, 57, kRed},
        {"left of the turned one", 9, 53, kRoom},
        {"right of the turned one", 18, 53, kRoom},
    };
    for (const Probe& p : probes) EXPECT_EQ(Pixel(p.x, p.y), p.colour) << p.what;
    EXPECT_EQ(s_drawEvents, 1);
}

TEST_F(InstanceDraw, AnImageIndexThatIsNoNumberOrOutOfRangeStillDrawsAFrame)
{
    // Not a number, 1e30 and minus infinity, plain and scaled, in rooms of
    // both formats: each draws its one frame (a wrapped index) instead of an
    // undefined conversion.
    for (const int generation : {1, 2}) {
        SCOPED_TRACE(generation);
        const std::string json =
            R"({"header": {"room_order": [0], "generation": )" + std::to_string(generation) +
            R"(, "window": {"width": 64, "height": 64}},
            "options": {"interpolate": false},
            "sprites": [{"name": "red", "frames": [)" + Frame("red.png") + R"(]}],
            "objects": [{"name": "nan", "sprite": 0, "events": [{"type": 0, "number": 0, "code": 0}]},
                        {"name": "huge", "sprite": 0, "events": [{"type": 0, "number": 0, "code": 1}]},
                        {"name": "minus_inf", "sprite": 0, "events": [{"type": 0, "number": 0, "code": 2}]}],
            "rooms": [{"name": "r", "width": 64, "height": 64, "colour": 4202512, "instances": [
                {"x": 0, "y": 0, "object": 0}, {"x": 20, "y": 0, "object": 1}, {"x": 40, "y": 0, "object": 2},
                {"x": 0, "y": 30, "object": 0, "xscale": 2}, {"x": 20, "y": 30, "object": 1, "xscale": 2},
                {"x": 40, "y": 30, "object": 2, "xscale": 2}]}]})";
        harness::GameSetup setup;
        setup.json = json;
        setup.code = {{"index_nan", IndexNaN}, {"index_huge", IndexHuge}, {"index_minus_inf", IndexMinusInfinity}};
        ASSERT_TRUE(m_game.Start(setup)) << m_game.Error() << m_dbg.Text() << m_rel.Text();
        ASSERT_EQ(m_game.RunFrames(1), 1);
        for (int x : {4, 24, 44})
            for (int y : {4, 34}) EXPECT_EQ(Pixel(x, y), kRed) << x << ", " << y;
        m_game.Stop();
    }
}

}  // namespace
