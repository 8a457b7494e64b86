// The instance block of the built-in variables, read and written the way the
// compiled game does on self (Variable_GetValue_Direct and
// Variable_SetValue_Direct by the variable's id), on instances of a packed
// game whose sprites the packer measured from real PNG files. Expected
// values are worked out by hand from those sprites: the conversions
// (float32, rounding ties to even, truth rules), the clamps, the fixed alarm
// array, read-only refusals and the side effects on velocity, box and image.
#include <gtest/gtest.h>
#include <png.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <limits>
#include <set>
#include <string>
#include <vector>

#include "code/builtin_variables.h"
#include "code/variable_access.h"
#include "headless_harness.h"
#include "real_value.h"
#include "room/layer_manager.h"
#include "room/room.h"
#include "world/instance_change.h"
#include "config/frame_clock.h"
#include "world/instance.h"
#include "startup_test_support.h"
#include "value/array.h"
#include "value/rvalue.h"

namespace {

namespace fs = std::filesystem;

constexpr int kNoIndex = ARRAY_INDEX_NO_INDEX;
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
// 0.1 narrowed to float32 and widened back.
constexpr double kPoint1f = 0.100000001490116119384765625;

// Writes a PNG of width x height whose pixels are opaque inside the
// inclusive rectangle and fully transparent elsewhere.
bool WritePng(const fs::path& path, int width, int height, int left, int top, int right, int bottom)
{
    std::vector<uint8_t> pixels;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const bool inside = x >= left && x <= right && y >= top && y <= bottom;
            pixels.insert(pixels.end(), {200, 100, 50, static_cast<uint8_t>(inside ? 255 : 0)});
        }
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(width);
    image.height = static_cast<png_uint_32>(height);
    image.format = PNG_FORMAT_RGBA;
    return png_image_write_to_file(&image, path.c_str(), 0, pixels.data(), 0, nullptr) != 0;
}

int Id(const char* name)
{
    const int id = Variable_BuiltIn_Find(name);
    EXPECT_GE(id, 0) << name;
    return id;
}

bool Write(CInstance* self, const char* name, double value, int index = kNoIndex)
{
    RValue v = Real(value);
    return Variable_SetValue_Direct(self, Id(name), index, &v);
}

// The variable's value as a real; NaN stands for a refused read.
double Read(CInstance* self, const char* name, int index = kNoIndex)
{
    RValue result = Real(-12345.0);
    if (!Variable_GetValue_Direct(self, Id(name), index, &result)) return kNaN;
    return result.val;
}

// Sprite 0 "box": three 32 x 16 frames, origin (10, 8), opaque at columns 4
// to 27 and rows 2 to 13, so its automatic box is (4, 2)-(27, 13). Sprite 1
// "block": one 8 x 8 frame, opaque everywhere, origin (0, 0). Object 0 has
// sprite 0 and depth 10; the room holds one instance of it.
class InstanceVars : public startup_test::StartupFixture {
protected:
    void SetUp() override
    {
        StartupFixture::SetUp();
        m_dir = fs::temp_directory_path() / ("instance_vars_" + std::to_string(getpid()));
        fs::create_directories(m_dir);
        ASSERT_TRUE(WritePng(m_dir / "box.png", 32, 16, 4, 2, 27, 13));
        ASSERT_TRUE(WritePng(m_dir / "block.png", 8, 8, 0, 0, 7, 7));
        const std::string box = "\"" + (m_dir / "box.png").string() + "\"";
        const std::string block = "\"" + (m_dir / "block.png").string() + "\"";
        harness::GameSetup setup;
        setup.json = R"({"header": {"room_order": [0]},
            "sprites": [{"name": "box", "frames": [)" + box + "," + box + "," + box + R"(], "origin": [10, 8]},
                        {"name": "block", "frames": [)" + block + R"(]}],
            "objects": [{"name": "thing", "sprite": 0, "depth": 10}],
            "rooms": [{"name": "r", "width": 256, "height": 256, "instances": [{"x": 1, "y": 1, "object": 0}]}]})";
        ASSERT_TRUE(m_game.Start(setup)) << m_game.Error() << m_dbg.Text() << m_rel.Text();
        ASSERT_NE(Run_Room, nullptr);
    }
    void TearDown() override
    {
        m_game.Stop();
        std::error_code ignored;
        fs::remove_all(m_dir, ignored);
        StartupFixture::TearDown();
    }

    // A new instance of the object at (100, 50), with every field at its
    // default.
    CInstance* Fresh() { return Run_Room->AddInstance(100, 50, 0); }

    fs::path m_dir;
    harness::HeadlessGame m_game;
};

struct Assign {
    const char* name;
    double value;
    int index;
};

struct Case {
    const char* what;
    std::vector<Assign> writes;  // in order, on a fresh instance
    const char* read;
    int index;
    double expected;  // NaN: the read is refused
    double tolerance;
};

// Box of sprite 0 at (100, 50), scale 1, angle 0: left = rint(4 - 10 + 100)
// = 94, right = rint(24 + 94) - 1 = 117, top = rint(2 - 8 + 50) = 44,
// bottom = rint(12 + 44) - 1 = 55.
const Case kCases[] = {
    // Position and motion.
    {"x reads back", {{"x", 120.25, kNoIndex}}, "x", kNoIndex, 120.25, 0},
    {"x is float32", {{"x", 0.1, kNoIndex}}, "x", kNoIndex, kPoint1f, 0},
    {"y reads back", {{"y", -60.5, kNoIndex}}, "y", kNoIndex, -60.5, 0},
    {"xprevious", {{"xprevious", 7.5, kNoIndex}}, "xprevious", kNoIndex, 7.5, 0},
    {"yprevious", {{"yprevious", 0.1, kNoIndex}}, "yprevious", kNoIndex, kPoint1f, 0},
    {"xstart", {{"xstart", -3, kNoIndex}}, "xstart", kNoIndex, -3, 0},
    {"ystart", {{"ystart", 0.1, kNoIndex}}, "ystart", kNoIndex, kPoint1f, 0},
    {"hspeed gives speed", {{"hspeed", -3, kNoIndex}}, "speed", kNoIndex, 3, 0},
    {"hspeed -3 points at 180", {{"hspeed", -3, kNoIndex}}, "direction", kNoIndex, 180, 0},
    {"vspeed -4 points at 90", {{"vspeed", -4, kNoIndex}}, "direction", kNoIndex, 90, 0},
    {"hspeed 3, vspeed -4: speed 5", {{"hspeed", 3, kNoIndex}, {"vspeed", -4, kNoIndex}}, "speed", kNoIndex, 5, 0},
    // atan2(4, 3) in degrees.
    {"hspeed 3, vspeed -4: direction", {{"hspeed", 3, kNoIndex}, {"vspeed", -4, kNoIndex}}, "direction", kNoIndex,
     53.13010235, 1e-4},
    {"speed along 0 is hspeed", {{"speed", 2, kNoIndex}}, "hspeed", kNoIndex, 2, 0},
    {"direction 90 turns it up", {{"speed", 2, kNoIndex}, {"direction", 90, kNoIndex}}, "vspeed", kNoIndex, -2, 0},
    {"direction 90 leaves no hspeed", {{"speed", 2, kNoIndex}, {"direction", 90, kNoIndex}}, "hspeed", kNoIndex, 0,
     0},
    {"direction -90 wraps to 270", {{"direction", -90, kNoIndex}}, "direction", kNoIndex, 270, 0},
    {"direction 720 wraps to 0", {{"direction", 720, kNoIndex}}, "direction", kNoIndex, 0, 0},
    {"negative speed runs backwards", {{"speed", -2, kNoIndex}}, "hspeed", kNoIndex, -2, 0},
    {"negative speed is kept", {{"speed", -2, kNoIndex}}, "speed", kNoIndex, -2, 0},
    {"friction", {{"friction", 0.25, kNoIndex}}, "friction", kNoIndex, 0.25, 0},
    {"gravity", {{"gravity", 0.1, kNoIndex}}, "gravity", kNoIndex, kPoint1f, 0},
    {"gravity_direction defaults to 270", {}, "gravity_direction", kNoIndex, 270, 0},
    {"gravity_direction", {{"gravity_direction", 90, kNoIndex}}, "gravity_direction", kNoIndex, 90, 0},

    // Identity and alarms.
    {"object_index", {}, "object_index", kNoIndex, 0, 0},
    {"alarm off reads -1", {}, "alarm", 4, -1, 0},
    {"alarm 3", {{"alarm", 30, 3}}, "alarm", 3, 30, 0},
    {"alarm 3 leaves alarm 0", {{"alarm", 30, 3}}, "alarm", 0, -1, 0},
    {"alarm 11", {{"alarm", 6, 11}}, "alarm", 11, 6, 0},
    {"alarm[12] writes alarm 0", {{"alarm", 30, 12}}, "alarm", 0, 30, 0},
    {"alarm[12] leaves alarm 11", {{"alarm", 30, 12}}, "alarm", 11, -1, 0},
    {"alarm[-1] writes alarm 0", {{"alarm", 7, -1}}, "alarm", 0, 7, 0},
    {"alarm without index writes alarm 0", {{"alarm", 5, kNoIndex}}, "alarm", 0, 5, 0},
    {"alarm[12] reads alarm 0", {{"alarm", 9, 0}}, "alarm", 12, 9, 0},
    {"alarm[-5] reads alarm 0", {{"alarm", 9, 0}}, "alarm", -5, 9, 0},
    {"alarm rounds ties to even down", {{"alarm", 2.5, 3}}, "alarm", 3, 2, 0},
    {"alarm rounds ties to even up", {{"alarm", 3.5, 3}}, "alarm", 3, 4, 0},
    {"alarm rounds the float32 value", {{"alarm", 16777217.0, 3}}, "alarm", 3, 16777216, 0},

    // Flags: not zero after rounding the float32 value.
    {"visible -1 is visible", {{"visible", 0, kNoIndex}, {"visible", -1, kNoIndex}}, "visible", kNoIndex, 1, 0},
    {"visible 0.4 rounds to 0", {{"visible", 0.4, kNoIndex}}, "visible", kNoIndex, 0, 0},
    {"solid 0.6 rounds to 1", {{"solid", 0.6, kNoIndex}}, "solid", kNoIndex, 1, 0},
    {"persistent 0.5 rounds to 0", {{"persistent", 0.5, kNoIndex}}, "persistent", kNoIndex, 0, 0},
    {"persistent 1.5 rounds to 2: set", {{"persistent", 1.5, kNoIndex}}, "persistent", kNoIndex, 1, 0},

    // Depth and layer.
    {"depth defaults to the object's", {}, "depth", kNoIndex, 10, 0},
    // Within the depth of its layer, so the instance keeps the value.
    {"depth is float32", {{"depth", 10.1, kNoIndex}}, "depth", kNoIndex, static_cast<double>(10.1f), 0},
    {"layer without a layer", {}, "layer", kNoIndex, -1, 0},
    {"layer naming no layer", {{"layer", 99999, kNoIndex}}, "layer", kNoIndex, -1, 0},

    // The box of sprite 0.
    {"bbox_left", {}, "bbox_left", kNoIndex, 94, 0},
    {"bbox_right", {}, "bbox_right", kNoIndex, 117, 0},
    {"bbox_top", {}, "bbox_top", kNoIndex, 44, 0},
    {"bbox_bottom", {}, "bbox_bottom", kNoIndex, 55, 0},
    // left = rint(4 - 10 + 120.25) = 114, right = rint(24 + 114) - 1.
    {"bbox_left follows x", {{"x", 120.25, kNoIndex}}, "bbox_left", kNoIndex, 114, 0},
    {"bbox_right follows x", {{"x", 120.25, kNoIndex}}, "bbox_right", kNoIndex, 137, 0},
    // top = rint(2 - 8 + 60.5) = 54 (ties to even), bottom = rint(12 + 54) - 1.
    {"bbox_top rounds ties to even", {{"y", 60.5, kNoIndex}}, "bbox_top", kNoIndex, 54, 0},
    {"bbox_bottom follows y", {{"y", 60.5, kNoIndex}}, "bbox_bottom", kNoIndex, 65, 0},
    // Mirrored twice as wide: left = 6 * 2 + 100 = 112, right = -48 + 112 = 64;
    // swapped, right - 1.
    {"bbox_left mirrored", {{"image_xscale", -2, kNoIndex}}, "bbox_left", kNoIndex, 64, 0},
    {"bbox_right mirrored", {{"image_xscale", -2, kNoIndex}}, "bbox_right", kNoIndex, 111, 0},
    // top = -6 * 0.5 + 50 = 47, bottom = 12 * 0.5 + 47 - 1.
    {"bbox_top half height", {{"image_yscale", 0.5, kNoIndex}}, "bbox_top", kNoIndex, 47, 0},
    {"bbox_bottom half height", {{"image_yscale", 0.5, kNoIndex}}, "bbox_bottom", kNoIndex, 52, 0},
    // A quarter turn counter-clockwise about the origin: x spans -6 .. 18 and
    // y -6 .. 6 around it, so columns 94 .. 105 and rows 32 .. 55.
    {"bbox_left turned", {{"image_angle", 90, kNoIndex}}, "bbox_left", kNoIndex, 94, 0},
    {"bbox_right turned", {{"image_angle", 90, kNoIndex}}, "bbox_right", kNoIndex, 105, 0},
    {"bbox_top turned", {{"image_angle", 90, kNoIndex}}, "bbox_top", kNoIndex, 32, 0},
    {"bbox_bottom turned", {{"image_angle", 90, kNoIndex}}, "bbox_bottom", kNoIndex, 55, 0},
    // The mask sprite 1 (8 x 8, origin 0) decides the box: 100 .. 107, 50 .. 57.
    {"bbox_left from the mask", {{"mask_index", 1, kNoIndex}}, "bbox_left", kNoIndex, 100, 0},
    {"bbox_right from the mask", {{"mask_index", 1, kNoIndex}}, "bbox_right", kNoIndex, 107, 0},
    {"bbox_bottom from the mask", {{"mask_index", 1, kNoIndex}}, "bbox_bottom", kNoIndex, 57, 0},
    {"bbox_right from the scaled mask", {{"mask_index", 1, kNoIndex}, {"image_xscale", 2, kNoIndex}}, "bbox_right",
     kNoIndex, 115, 0},
    // Neither sprite nor mask: the point, truncated.
    {"bbox_left without a sprite", {{"sprite_index", -1, kNoIndex}, {"x", 10.9, kNoIndex}}, "bbox_left", kNoIndex,
     10, 0},
    {"bbox_bottom without a sprite", {{"sprite_index", -1, kNoIndex}, {"y", -3.7, kNoIndex}}, "bbox_bottom",
     kNoIndex, -3, 0},

    // Sprite and image.
    {"sprite_index truncates", {{"sprite_index", 1.9, kNoIndex}}, "sprite_index", kNoIndex, 1, 0},
    {"sprite_index names nothing", {{"sprite_index", 40, kNoIndex}}, "sprite_index", kNoIndex, 40, 0},
    {"image_number", {}, "image_number", kNoIndex, 3, 0},
    {"image_number of the new sprite", {{"sprite_index", 1, kNoIndex}}, "image_number", kNoIndex, 1, 0},
    {"image_number without a sprite", {{"sprite_index", -1, kNoIndex}}, "image_number", kNoIndex, 0, 0},
    {"image_index is not wrapped on write", {{"image_index", 4.5, kNoIndex}}, "image_index", kNoIndex, 4.5, 0},
    {"image_index is float32", {{"image_index", 0.1, kNoIndex}}, "image_index", kNoIndex, kPoint1f, 0},
    {"a sprite change restarts a frame past its end",
     {{"image_index", 2.5, kNoIndex}, {"sprite_index", 1, kNoIndex}}, "image_index", kNoIndex, 0, 0},
    {"image_single while animating", {{"image_speed", 0.5, kNoIndex}}, "image_single", kNoIndex, -1, 0},
    {"image_single while still", {{"image_index", 1.5, kNoIndex}, {"image_speed", 0, kNoIndex}}, "image_single",
     kNoIndex, 1.5, 0},
    {"image_single with a NaN speed", {{"image_index", 2, kNoIndex}, {"image_speed", kNaN, kNoIndex}}, "image_single",
     kNoIndex, 2, 0},
    {"image_single 2 sets the frame", {{"image_single", 2, kNoIndex}}, "image_index", kNoIndex, 2, 0},
    {"image_single 2 stops the animation", {{"image_single", 2, kNoIndex}}, "image_speed", kNoIndex, 0, 0},
    {"image_single -1 animates", {{"image_single", 2, kNoIndex}, {"image_single", -1, kNoIndex}}, "image_speed",
     kNoIndex, 1, 0},
    {"image_single -1 keeps the frame", {{"image_single", 2, kNoIndex}, {"image_single", -1, kNoIndex}},
     "image_index", kNoIndex, 2, 0},
    {"sprite_width", {}, "sprite_width", kNoIndex, 32, 0},
    {"sprite_width mirrored", {{"image_xscale", -2, kNoIndex}}, "sprite_width", kNoIndex, -64, 0},
    {"sprite_width without a sprite", {{"sprite_index", -1, kNoIndex}}, "sprite_width", kNoIndex, 0, 0},
    {"sprite_height", {{"image_yscale", 0.5, kNoIndex}}, "sprite_height", kNoIndex, 8, 0},
    {"sprite_xoffset", {{"image_xscale", -2, kNoIndex}}, "sprite_xoffset", kNoIndex, -20, 0},
    {"sprite_yoffset", {}, "sprite_yoffset", kNoIndex, 8, 0},
    {"sprite_yoffset without a sprite", {{"sprite_index", -1, kNoIndex}}, "sprite_yoffset", kNoIndex, 0, 0},
    {"image_xscale", {{"image_xscale", 0.1, kNoIndex}}, "image_xscale", kNoIndex, kPoint1f, 0},
    {"image_yscale", {{"image_yscale", -1, kNoIndex}}, "image_yscale", kNoIndex, -1, 0},
    {"image_angle", {{"image_angle", 45, kNoIndex}}, "image_angle", kNoIndex, 45, 0},
    {"image_alpha", {{"image_alpha", 0.1, kNoIndex}}, "image_alpha", kNoIndex, kPoint1f, 0},
    {"image_blend defaults to white", {}, "image_blend", kNoIndex, 16777215, 0},
    {"image_blend rounds", {{"image_blend", 255.5, kNoIndex}}, "image_blend", kNoIndex, 256, 0},
    {"image_blend reads unsigned", {{"image_blend", -1, kNoIndex}}, "image_blend", kNoIndex, 4294967295.0, 0},
    {"image_speed", {{"image_speed", -0.25, kNoIndex}}, "image_speed", kNoIndex, -0.25, 0},
    {"mask_index ties to even", {{"mask_index", 2.5, kNoIndex}}, "mask_index", kNoIndex, 2, 0},
    {"mask_index rounds up", {{"mask_index", 3.5, kNoIndex}}, "mask_index", kNoIndex, 4, 0},

    // Path.
    {"path_index", {}, "path_index", kNoIndex, -1, 0},
    {"path_position clamps above", {{"path_position", 1.5, kNoIndex}}, "path_position", kNoIndex, 1, 0},
    {"path_position clamps below", {{"path_position", -2, kNoIndex}}, "path_position", kNoIndex, 0, 0},
    {"path_position", {{"path_position", 0.25, kNoIndex}}, "path_position", kNoIndex, 0.25, 0},
    {"path_positionprevious clamps", {{"path_positionprevious", 2, kNoIndex}}, "path_positionprevious", kNoIndex,
     1, 0},
    {"path_speed", {{"path_speed", -3, kNoIndex}}, "path_speed", kNoIndex, -3, 0},
    {"path_scale", {{"path_scale", 0.1, kNoIndex}}, "path_scale", kNoIndex, kPoint1f, 0},
    {"path_orientation", {{"path_orientation", 45, kNoIndex}}, "path_orientation", kNoIndex, 45, 0},
    {"path_endaction rounds", {{"path_endaction", 2.6, kNoIndex}}, "path_endaction", kNoIndex, 3, 0},
    {"path_endaction ties to even", {{"path_endaction", 2.5, kNoIndex}}, "path_endaction", kNoIndex, 2, 0},

    // Timeline.
    {"timeline_index unchecked", {{"timeline_index", 4, kNoIndex}}, "timeline_index", kNoIndex, 4, 0},
    {"timeline_index rounds", {{"timeline_index", 1.5, kNoIndex}}, "timeline_index", kNoIndex, 2, 0},
    {"timeline_position", {{"timeline_position", 0.1, kNoIndex}}, "timeline_position", kNoIndex, kPoint1f, 0},
    {"timeline_speed defaults to 1", {}, "timeline_speed", kNoIndex, 1, 0},
    {"timeline_speed negative", {{"timeline_speed", -0.5, kNoIndex}}, "timeline_speed", kNoIndex, -0.5, 0},
    {"timeline_running -1 stops", {{"timeline_running", 1, kNoIndex}, {"timeline_running", -1, kNoIndex}},
     "timeline_running", kNoIndex, 0, 0},
    {"timeline_running 0.5 rounds to 0", {{"timeline_running", 0.5, kNoIndex}}, "timeline_running", kNoIndex, 0, 0},
    {"timeline_running 0.6 runs", {{"timeline_running", 0.6, kNoIndex}}, "timeline_running", kNoIndex, 1, 0},
    {"timeline_loop", {{"timeline_loop", 1, kNoIndex}}, "timeline_loop", kNoIndex, 1, 0},

    // Global values read through the instance block.
    {"display_aa", {}, "display_aa", kNoIndex, 0, 0},
    {"webgl_enabled", {}, "webgl_enabled", kNoIndex, 1, 0},
    // Outside an asynchronous or gesture event no map is published.
    {"async_load is -1 outside an event", {}, "async_load", kNoIndex, -1, 0},
    {"event_data is -1 outside an event", {}, "event_data", kNoIndex, -1, 0},
};

TEST_F(InstanceVars, EachVariableReadsWhatItsWritesLeave)
{
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        CInstance* self = Fresh();
        ASSERT_NE(self, nullptr);
        for (const Assign& w : c.writes) EXPECT_TRUE(Write(self, w.name, w.value, w.index)) << w.name;
        const double got = Read(self, c.read, c.index);
        if (std::isnan(c.expected))
            EXPECT_TRUE(std::isnan(got)) << got;
        else if (c.tolerance > 0)
            EXPECT_NEAR(got, c.expected, c.tolerance);
        else
            EXPECT_EQ(got, c.expected);
    }
}

// Every name of the instance block outside the physics variables has a row
// above, so a variable added to the block without a case is noticed.
TEST_F(InstanceVars, TheTableCoversTheInstanceBlock)
{
    std::set<std::string> covered;
    for (const Case& c : kCases) {
        covered.insert(c.read);
        for (const Assign& w : c.writes) covered.insert(w.name);
    }
    covered.insert({"id", "delta_time"});  // checked on their own below
    for (int id = 0; id < g_nStartGlobalVariables; ++id) {
        const std::string name = Variable_BuiltIn_Find_Name(id);
        if (name.rfind("phy_", 0) == 0) continue;
        EXPECT_EQ(covered.count(name), 1u) << name;
    }
}

TEST_F(InstanceVars, IdAndDeltaTimeReadTheirSources)
{
    CInstance* self = Fresh();
    EXPECT_EQ(Read(self, "id"), static_cast<double>(self->i_id));
    g_ZVL_DeltaTime = 16667;
    EXPECT_EQ(Read(self, "delta_time"), 16667.0);
}

// Read-only variables refuse the write and keep their value.
TEST_F(InstanceVars, ReadOnlyVariablesRefuseWrites)
{
    const char* const names[] = {"object_index",   "id",            "bbox_left",      "bbox_right",
                                 "bbox_top",       "bbox_bottom",   "image_number",   "sprite_width",
                                 "sprite_height",  "sprite_xoffset", "sprite_yoffset", "path_index",
                                 "display_aa",     "delta_time",    "webgl_enabled",  "async_load",
                                 "event_data"};
    CInstance* self = Fresh();
    for (const char* name : names) {
        SCOPED_TRACE(name);
        const double before = Read(self, name);
        EXPECT_FALSE(Write(self, name, 12345));
        const double after = Read(self, name);
        if (std::isnan(before))
            EXPECT_TRUE(std::isnan(after));
        else
            EXPECT_EQ(after, before);
    }
}

// The same variable through another instance's target (the interpreter's
// path): an alarm index outside 0 .. 11 still means alarm 0.
TEST_F(InstanceVars, AlarmsThroughATargetUseTheSameArray)
{
    CInstance* self = Fresh();
    RValue v = Real(12);
    EXPECT_TRUE(Variable_SetValue(self->i_id, Id("alarm"), 12, &v));
    RValue got = Real(0);
    EXPECT_TRUE(Variable_GetValue(self->i_id, Id("alarm"), 0, &got));
    EXPECT_EQ(got.val, 12.0);
    EXPECT_EQ(self->i_timer[0], 12);
    EXPECT_EQ(self->i_timer[11], -1);
}

// A written image_index is kept as written; the animation of the next step
// wraps it back into the sprite's frames.
TEST_F(InstanceVars, ImageIndexWrapsInTheStepNotOnWrite)
{
    CInstance* self = Fresh();
    ASSERT_TRUE(Write(self, "image_speed", 0));
    ASSERT_TRUE(Write(self, "image_index", 4.5));
    EXPECT_EQ(Read(self, "image_index"), 4.5);
    ASSERT_EQ(m_game.RunFrames(1), 1);
    EXPECT_EQ(Read(self, "image_index"), 1.5);
}

// Depth writes queue the instance once for the step's re-sort; an equal
// value does nothing.
TEST_F(InstanceVars, DepthWritesQueueTheInstanceOnce)
{
    CInstance* self = Fresh();
    const int queued = g_InstanceChangeDepth.Count();
    ASSERT_TRUE(Write(self, "depth", 10));
    EXPECT_EQ(g_InstanceChangeDepth.Count(), queued);
    ASSERT_TRUE(Write(self, "depth", 5));
    ASSERT_TRUE(Write(self, "depth", -5));
    EXPECT_EQ(g_InstanceChangeDepth.Count(), queued + 1);
    EXPECT_EQ(g_InstanceChangeDepth[queued], self);
}

// A depth write moves the instance to a layer of the new depth at once: off
// the dynamic layer it shares with the room's instance onto a new one (and
// to that layer's whole depth), then, alone there, the layer moves with it.
// The room's layers, drawn deepest first, then draw it after the other.
TEST_F(InstanceVars, DepthWritesMoveTheInstanceToALayerOfThatDepth)
{
    ASSERT_EQ(Run_Room->m_Active.m_Count, 1);
    CInstance* other = Run_Room->m_Active.m_pFirst;
    CInstance* self = Fresh();
    ASSERT_TRUE(self->i_onlayer);
    ASSERT_EQ(self->i_layer, other->i_layer);
    ASSERT_TRUE(Write(self, "depth", 5.5));
    CLayer* layer = CLayerManager::GetLayerFromID(Run_Room, self->i_layer);
    ASSERT_NE(layer, nullptr);
    EXPECT_NE(layer->m_id, other->i_layer);
    EXPECT_TRUE(layer->m_dynamic);
    EXPECT_EQ(layer->m_depth, 5);
    EXPECT_EQ(Read(self, "depth"), 5);

    ASSERT_TRUE(Write(self, "depth", -5.5));
    EXPECT_EQ(self->i_layer, layer->m_id);
    EXPECT_EQ(layer->m_depth, -5);
    EXPECT_EQ(Read(self, "depth"), -5.5);
    std::vector<int> drawn;
    for (CLayer* l = Run_Room->m_Layers.m_pLast; l != nullptr; l = l->m_pPrev) drawn.push_back(l->m_id);
    EXPECT_EQ(drawn, (std::vector<int>{other->i_layer, self->i_layer}));
}

// Writing a layer id puts the instance on that layer at its depth; the
// dynamic layer an instance gets for its depth reads -1.
TEST_F(InstanceVars, LayerWritesMoveTheInstanceOntoThatLayer)
{
    CInstance* self = Fresh();
    const int dynamic = self->i_layer;
    const CLayer* named = CLayerManager::AddLayer(Run_Room, 3, "named");
    ASSERT_TRUE(Write(self, "layer", named->m_id));
    EXPECT_EQ(Read(self, "layer"), named->m_id);
    EXPECT_EQ(self->i_layer, named->m_id);
    EXPECT_EQ(Read(self, "depth"), 3);
    EXPECT_EQ(named->m_elements.m_Count, 1);
    ASSERT_TRUE(Write(self, "layer", dynamic));
    EXPECT_EQ(self->i_layer, dynamic);
    EXPECT_EQ(Read(self, "layer"), -1);
    EXPECT_EQ(named->m_elements.m_Count, 0);
}

// x = x leaves the box as it is; a move marks it and the next read follows.
TEST_F(InstanceVars, BoxIsRecomputedOnlyAfterAChange)
{
    CInstance* self = Fresh();
    EXPECT_EQ(Read(self, "bbox_right"), 117.0);
    ASSERT_EQ(self->i_bboxdirty, 0);
    ASSERT_TRUE(Write(self, "x", Read(self, "x")));
    ASSERT_TRUE(Write(self, "image_xscale", 1));
    EXPECT_EQ(self->i_bboxdirty, 0);
    ASSERT_TRUE(Write(self, "x", Read(self, "x") + 10));
    EXPECT_EQ(self->i_bboxdirty, 1);
    EXPECT_EQ(Read(self, "bbox_right"), 127.0);
}

// A plain object (the global object) has no instance properties: the
// accessors refuse it rather than reading foreign memory.
TEST_F(InstanceVars, TheGlobalObjectHasNoInstanceProperties)
{
    RValue got = Real(7);
    EXPECT_FALSE(Variable_GetValue_Direct(g_pGlobal, Id("x"), kNoIndex, &got));
    EXPECT_EQ(got.val, 7.0);
    RValue v = Real(3);
    EXPECT_FALSE(Variable_SetValue_Direct(g_pGlobal, Id("alarm"), 0, &v));
}

}  // namespace
