// The soft-particle built-ins in a running game: every name resolved
// through the function table and run, in a room without a physics world
// (each reports its own message) and in one with a world, where particles
// made by the built-ins fall with the world's steps, are read into buffers
// and deleted by region.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "../code/packed_game_fixture.h"
#include "builtin_call.h"
#include "code/error.h"
#include "data/buffer.h"
#include "data/buffer_table.h"
#include "data/ds_list.h"
#include "data/ds_tables.h"
#include "physics/particles/builtins_physics_particles.h"
#include "physics/particles/physics_particles.h"
#include "physics/physics_world.h"
#include "room/room.h"
#include "solid_png.h"
#include "value/conversion.h"

namespace {

namespace fs = std::filesystem;

// A room without a physics world, and one with a world of 0.1 m per
// pixel, gravity (0, 10) and 60 steps a second.
const char* kPlainGame = R"({"header": {"room_order": [0]},
    "rooms": [{"name": "plain", "width": 200, "height": 200, "speed": 60}]})";
const char* kWetGame = R"({"header": {"room_order": [0]},
    "rooms": [{"name": "wet", "width": 200, "height": 200, "speed": 60, "physics": true, "gravity_x": 0,
               "gravity_y": 10, "pixels_to_metres": 0.1}]})";

fs::path BlockPath()
{
    return fs::temp_directory_path() / ("particle_tank_" + std::to_string(getpid()) + ".png");
}

// A tank of static wall instances in a world room (bodies need a sprite):
// the floor's top at y = 180, walls inside from x = 20 to 180, 160 px
// high; 0.1 m per pixel.
std::string TankGame()
{
    return R"({"header": {"room_order": [0]},
    "sprites": [{"name": "s", "frames": [")" + BlockPath().string() + R"("], "precise": false}],
    "objects": [
      {"name": "floor", "sprite": 0, "visible": false,
       "physics": {"shape": 1, "density": 0, "points": [[-100, -10], [100, -10], [100, 10], [-100, 10]]}},
      {"name": "wall", "sprite": 0, "visible": false,
       "physics": {"shape": 1, "density": 0, "points": [[-10, -80], [10, -80], [10, 80], [-10, 80]]}}],
    "rooms": [{"name": "tank", "width": 200, "height": 200, "speed": 60, "physics": true, "gravity_x": 0,
               "gravity_y": 10, "pixels_to_metres": 0.1,
               "instances": [{"x": 100, "y": 190, "object": 0, "id": 100001},
                             {"x": 10, "y": 100, "object": 1, "id": 100002},
                             {"x": 190, "y": 100, "object": 1, "id": 100003}]}]})";
}

class ParticleBuiltins : public packed_game_test::PackedGame {
protected:
    void StartIn(const char* game)
    {
        Start(game, {});
        g_fNoErrorWindow = true;
    }
    void TearDown() override
    {
        g_fNoErrorWindow = false;
        FreeAllIBuffers();
        PackedGame::TearDown();
    }
    void EnterWetRoom()
    {
        StartIn(kWetGame);
        ASSERT_NE(Run_Room, nullptr);
        ASSERT_NE(Run_Room->m_pPhysicsWorld, nullptr);
    }
    static double Run(const char* name, std::vector<double> numbers)
    {
        std::vector<RValue> args;
        for (double n : numbers) args.push_back(Real(n));
        RValue r = Call(name, std::move(args));
        const double d = r.val;
        FREE_RValue(&r);
        return d;
    }
};

struct Row {
    const char* name;
    int args;
    double result;           // without a world: -1 where the built-in sets it first, else untouched (-7)
    const char* reportedAs;  // the name the message begins with
};

const Row kRows[] = {
    {"physics_particle_create", 8, -1, "physics_particle_create"},
    {"physics_particle_delete", 1, -7, "physics_particle_delete"},
    {"physics_particle_delete_region_circle", 3, -7, "physics_particle_delete_region_circle"},
    {"physics_particle_delete_region_box", 4, -7, "physics_particle_delete_region_box"},
    {"physics_particle_delete_region_poly", 1, -7, "physics_particle_delete_region_poly"},
    {"physics_particle_set_flags", 2, -7, "physics_particle_set_flags"},
    {"physics_particle_set_category_flags", 2, -7, "physics_particle_set_category_flags"},
    {"physics_particle_draw", 4, -7, "physics_particles_draw"},
    {"physics_particle_draw_ext", 9, -7, "physics_particle_draw_ext"},
    {"physics_particle_count", 0, -1, "physics_particle_count"},
    {"physics_particle_get_data", 2, -1, "physics_particle_data"},
    {"physics_particle_get_data_particle", 3, -1, "physics_particle_get_data_particle"},
    {"physics_particle_group_begin", 12, -7, "physics_particle_group_begin"},
    {"physics_particle_group_circle", 2, -7, "physics_particle_group_circle"},
    {"physics_particle_group_box", 3, -7, "physics_particle_group_box"},
    {"physics_particle_group_polygon", 1, -7, "physics_particle_group_polygon"},
    {"physics_particle_group_add_point", 3, -7, "physics_particle_group_add_point"},
    {"physics_particle_group_end", 0, -1, "physics_particle_group_end"},
    {"physics_particle_group_join", 2, -7, "physics_particle_group_join"},
    {"physics_particle_group_delete", 1, -7, "physics_particle_group_delete"},
    {"physics_particle_group_count", 1, -1, "physics_particle_group_count"},
    {"physics_particle_group_get_data", 3, -1, "physics_particle_group_get_data"},
    {"physics_particle_group_get_mass", 1, -1, "physics_particle_group_get_mass"},
    {"physics_particle_group_get_inertia", 1, -1, "physics_particle_group_get_inertia"},
    {"physics_particle_group_get_centre_x", 1, -1, "physics_particle_group_get_centre_x"},
    {"physics_particle_group_get_centre_y", 1, -1, "physics_particle_group_get_centre_y"},
    {"physics_particle_group_get_vel_x", 1, -1, "physics_particle_group_get_vel_x"},
    {"physics_particle_group_get_vel_y", 1, -1, "physics_particle_group_get_vel_y"},
    {"physics_particle_group_get_ang_vel", 1, -1, "physics_particle_group_get_ang_vel"},
    {"physics_particle_group_get_x", 1, -1, "physics_particle_group_get_x"},
    {"physics_particle_group_get_y", 1, -1, "physics_particle_group_get_y"},
    {"physics_particle_group_get_angle", 1, -1, "physics_particle_group_get_angle"},
    {"physics_particle_set_group_flags", 2, -7, "physics_particle_set_group_flags"},
    {"physics_particle_get_group_flags", 1, -1, "physics_particle_get_group_flags"},
    {"physics_particle_get_max_count", 0, -1, "physics_particle_max_count"},
    {"physics_particle_get_radius", 0, -1, "physics_particle_radius"},
    {"physics_particle_get_density", 0, -1, "physics_particle_density"},
    {"physics_particle_get_damping", 0, -1, "physics_particle_damping"},
    {"physics_particle_get_gravity_scale", 0, -1, "physics_particle_gravity_scale"},
    {"physics_particle_set_max_count", 1, -7, "physics_particle_set_max_count"},
    {"physics_particle_set_radius", 1, -7, "physics_particle_set_radius"},
    {"physics_particle_set_density", 1, -7, "physics_particle_set_density"},
    {"physics_particle_set_damping", 1, -7, "physics_particle_set_damping"},
    {"physics_particle_set_gravity_scale", 1, -7, "physics_particle_set_gravity_scale"},
};

TEST_F(ParticleBuiltins, EveryNameReportsItsOwnMessageWithoutAWorld)
{
    StartIn(kPlainGame);
    for (const Row& row : kRows) {
        int argCount = -2;
        ASSERT_NE(test_support::BuiltinRoutine(row.name, &argCount), nullptr);
        EXPECT_EQ(argCount, row.args) << row.name;
        m_rel.lines.clear();
        m_dbg.lines.clear();
        EXPECT_EQ(Run(row.name, std::vector<double>(static_cast<size_t>(row.args), 0.0)), row.result) << row.name;
        EXPECT_TRUE(AnyConsoleContains(std::string(row.reportedAs) +
                                       "() The current room does not have a physics world representation"))
            << row.name;
    }
}

TEST_F(ParticleBuiltins, AGroupMadeByTheBuiltinsFallsWithTheWorld)
{
    EnterWetRoom();
    Run("physics_particle_set_radius", {2});  // 0.2 m
    EXPECT_NEAR(Run("physics_particle_get_radius", {}), 2, 1e-5);
    Run("physics_particle_group_begin", {0, 0, 100, 50, 0, 0, 0, 0, 0x0000FF, 1, 1, 4});
    Run("physics_particle_group_box", {10, 10});
    const double slot = Run("physics_particle_group_end", {});
    ASSERT_EQ(slot, 0);
    const double count = Run("physics_particle_group_count", {0});
    EXPECT_EQ(count, 49);  // 7 x 7 lattice points at 0.3 m inside +-1 m
    EXPECT_EQ(Run("physics_particle_count", {}), count);
    EXPECT_NEAR(Run("physics_particle_group_get_centre_y", {0}), 50, 1e-3);
    m_game.RunFrames(30);  // half a second under 10 m/s/s: 1.25 m = 12.5 px
    EXPECT_NEAR(Run("physics_particle_group_get_centre_y", {0}), 62.5, 1.0);
    EXPECT_NEAR(Run("physics_particle_group_get_vel_y", {0}), 50, 2.0);
    EXPECT_NEAR(Run("physics_particle_group_get_y", {0}), 50, 1e-3);  // the frame it was made in
    // Read into a buffer: user data of every particle.
    const int buffer = CreateBuffer(4, eBuffer_Format_Grow, 1);
    EXPECT_EQ(Run("physics_particle_get_data", {static_cast<double>(buffer), 16}), -1);
    RValue v{};
    GetIBuffer(buffer)->Peek(4 * 48, eBuffer_S32, &v);
    EXPECT_EQ(REAL_RValue_Ex(&v), 4);
    // A bad buffer id is reported.
    m_rel.lines.clear();
    EXPECT_EQ(Run("physics_particle_get_data", {99, 16}), -1);
    EXPECT_TRUE(AnyConsoleContains("Illegal Buffer Index"));
    // The whole group goes by region; the slot is free after the step.
    Run("physics_particle_delete_region_circle", {100, 62.5, 30});
    m_game.RunFrames(1);
    EXPECT_EQ(Run("physics_particle_count", {}), 0);
    EXPECT_EQ(Run("physics_particle_group_count", {0}), 0);
}

TEST_F(ParticleBuiltins, WaterPouredIntoATankOfInstancesStaysInIt)
{
    ASSERT_TRUE(test_support::WriteSolidPng(BlockPath(), 10, 200, 100, 50));
    const std::string game = TankGame();
    StartIn(game.c_str());
    std::error_code ignored;
    fs::remove(BlockPath(), ignored);
    ASSERT_NE(Run_Room->m_pPhysicsWorld, nullptr);
    Run("physics_particle_set_radius", {1});  // 0.1 m
    for (int frame = 0; frame < 60; ++frame) {
        for (int k = 0; k < 5; ++k) {
            Run("physics_particle_create", {0, 90.0 + 4 * k, 30, 0, 20, 0xFF0000, 1, 0});
        }
        m_game.RunFrames(1);
    }
    m_game.RunFrames(240);
    const int count = static_cast<int>(Run("physics_particle_count", {}));
    ASSERT_EQ(count, 300);
    const int buffer = CreateBuffer(8, eBuffer_Format_Grow, 1);
    Run("physics_particle_get_data", {static_cast<double>(buffer), 2});
    int onTheFloor = 0;
    for (int i = 0; i < count; ++i) {
        RValue x{}, y{};
        GetIBuffer(buffer)->Peek(8 * i, eBuffer_F32, &x);
        GetIBuffer(buffer)->Peek(8 * i + 4, eBuffer_F32, &y);
        EXPECT_GT(x.val, 20) << i;
        EXPECT_LT(x.val, 180) << i;
        EXPECT_LT(y.val, 180) << i;
        if (y.val > 170) ++onTheFloor;
    }
    // Spread into a layer: 300 particles of 1.5 x 1.5 px cells over 160 px
    // make one about 4 px deep (a splash may still be in the air).
    EXPECT_GT(onTheFloor, 290);
}

TEST_F(ParticleBuiltins, PolygonRegionFromAList)
{
    EnterWetRoom();
    for (double x : {5.0, 50.0, 150.0}) Run("physics_particle_create", {0, x, 5, 0, 0, 0xFFFFFF, 1, 0});
    Run("physics_particle_set_gravity_scale", {0});
    m_rel.lines.clear();
    Run("physics_particle_delete_region_poly", {12345});
    EXPECT_TRUE(AnyConsoleContains("Data structure with index does not exist."));
    // A triangle around x = 50.
    const int list = DsLists().Add(std::make_unique<CDS_List>());
    for (double v : {40.0, 0.0, 60.0, 0.0, 50.0, 20.0}) {
        RValue r = Real(v);
        DsLists().Get(list)->Add(&r);
    }
    Run("physics_particle_delete_region_poly", {static_cast<double>(list)});
    m_game.RunFrames(1);
    EXPECT_EQ(Run("physics_particle_count", {}), 2);
    // Five values make two points: too few for a polygon, so the 1 m box
    // about the origin stands in (the particle at x = 5 goes).
    DsLists().Get(list)->Clear();
    for (double v : {140.0, 0.0, 160.0, 0.0, 150.0}) {
        RValue r = Real(v);
        DsLists().Get(list)->Add(&r);
    }
    Run("physics_particle_delete_region_poly", {static_cast<double>(list)});
    m_game.RunFrames(1);
    EXPECT_EQ(Run("physics_particle_count", {}), 1);
}

}  // namespace
