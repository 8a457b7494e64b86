// Layer begin and end scripts and layer shaders in a packed layer-format
// game run frame by frame on a real Mesa device: the scripts run around the
// layer in every draw pass with the layer as the current object, and a
// layer's shader draws that layer only.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "../code/packed_game_fixture.h"
#include "code/events.h"
#include "graphics_device.h"
#include "room/layer_manager.h"
#include "solid_png.h"

namespace {

namespace fs = std::filesystem;

constexpr int kSize = 64;
constexpr uint32_t kRed = 0xFF0000FFu;    // as read back: 0xAABBGGRR
constexpr uint32_t kGreen = 0xFF00FF00u;  // what the game's shader draws

// Which script ran, for which layer and event, and on which instance.
struct ScriptRun {
    int script;
    int currentObject;
    int eventType, eventNumber;
    bool onScriptInstance;
    bool operator==(const ScriptRun&) const = default;
};
std::vector<ScriptRun> s_runs;

template <int Script>
void RecordingScript(CInstance* self, CInstance*, RValue*, int, RValue**)
{
    s_runs.push_back({Script, Current_Object, Current_Event_Type, Current_Event_Number,
                      self != nullptr && self == CLayerManager::m_pScriptInstance});
}

// A red 8 x 8 sprite element on each of two layers: "Front" (id 1, depth
// 0) at (0, 0) and "Back" (id 2, depth 10) at (16, 0). Shader 0 draws green.
std::string Game(const fs::path& png)
{
    return R"({"header": {"room_order": [0], "window": {"width": 64, "height": 64}},
        "options": {"interpolate": false},
        "sprites": [{"name": "red", "frames": [")" +
           png.string() + R"("]}],
        "shaders": [{"name": "sh_green", "attributes": ["in_Position", "in_Colour", "in_TextureCoord"],
            "vertex": "#version 120\nattribute vec3 in_Position;\nuniform mat4 zv_Matrices[5];\nvoid main() { gl_Position = zv_Matrices[4] * vec4(in_Position, 1.0); }\n",
            "fragment": "#version 120\nvoid main() { gl_FragColor = vec4(0.0, 1.0, 0.0, 1.0); }\n"}],
        "rooms": [{"name": "r", "width": 64, "height": 64,
            "layers": [{"name": "Front", "id": 1, "type": "assets", "depth": 0, "sprites": [{"sprite": 0, "x": 0, "y": 0}]},
                       {"name": "Back", "id": 2, "type": "assets", "depth": 10, "sprites": [{"sprite": 0, "x": 16, "y": 0}]}]}],
        "scripts": [{"name": "scr_begin", "code": 0}, {"name": "scr_end", "code": 1}]})";
}

class LayerScripts : public packed_game_test::PackedGame {
protected:
    void SetUp() override
    {
        PackedGame::SetUp();
        s_runs.clear();
        m_dir = fs::temp_directory_path() / ("layer_scripts_" + std::to_string(getpid()));
        fs::create_directories(m_dir);
        ASSERT_TRUE(test_support::WriteSolidPng(m_dir / "red.png", 8, 255, 0, 0));
        m_device = std::make_unique<test_support::DeviceOn>(kSize, kSize);
        ASSERT_TRUE(m_device->open()) << m_device->console().Text();
        Start(Game(m_dir / "red.png"), {{"scr_begin", packed_game_test::AsCodeEntry(RecordingScript<0>)},
                                        {"scr_end", packed_game_test::AsCodeEntry(RecordingScript<1>)}});
    }
    void TearDown() override
    {
        m_game.Stop();
        m_device.reset();
        std::error_code ignored;
        fs::remove_all(m_dir, ignored);
        PackedGame::TearDown();
    }

    uint32_t Pixel(int x, int y) { return m_device->gl().ReadPixel(x, kSize - 1 - y); }

    fs::path m_dir;
    std::unique_ptr<test_support::DeviceOn> m_device;
};

// Each draw pass of a frame (pre-draw, draw begin, the layer drawing, draw
// end, post-draw and the three GUI passes) runs the begin script before the
// layer and the end script after it, on the layer manager's script
// instance; a hidden layer runs neither.
TEST_F(LayerScripts, BeginAndEndScriptsRunAroundTheLayerInEveryPass)
{
    EXPECT_EQ(Number("layer_script_begin", {Real(1), Real(0)}), -1);
    EXPECT_EQ(Number("layer_script_end", {Real(1), Real(1)}), -1);
    s_runs.clear();
    ASSERT_EQ(m_game.RunFrames(1), 1);
    std::vector<ScriptRun> expected;
    for (int number : {76, 72, 0, 73, 77, 74, 64, 75}) {
        expected.push_back({0, 1, EVENT_DRAW, number, true});
        expected.push_back({1, 1, EVENT_DRAW, number, true});
    }
    EXPECT_EQ(s_runs, expected);

    Call("layer_set_visible", {Real(1), Real(0)});
    s_runs.clear();
    ASSERT_EQ(m_game.RunFrames(1), 1);
    EXPECT_TRUE(s_runs.empty());
}

// The deeper layer's shader draws its sprite green; the nearer layer, drawn
// after it, is back on the built-in shaders and draws red.
TEST_F(LayerScripts, ALayerShaderDrawsThatLayerOnly)
{
    ASSERT_EQ(m_game.RunFrames(1), 1);
    EXPECT_EQ(Pixel(1, 1), kRed);
    EXPECT_EQ(Pixel(17, 1), kRed);
    EXPECT_EQ(Number("layer_shader", {Real(2), Real(0)}), -1);
    ASSERT_EQ(m_game.RunFrames(1), 1);
    EXPECT_EQ(Pixel(1, 1), kRed);
    EXPECT_EQ(Pixel(17, 1), kGreen);
}

}  // namespace
