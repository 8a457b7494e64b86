// The physics world in a running game: a packed game whose room has a
// world and whose objects carry physics properties. A box falls onto a
// floor at the step worked out from the world's settings, contacts raise
// collision events with their contact data, categories follow the
// collision events, fixtures, bodies and joints are made, read and
// destroyed through the built-ins, and every message of the built-ins and
// the phy_ variables is shown where it belongs.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "../code/packed_game_fixture.h"
#include "builtin_variable.h"
#include "code/builtin_variables.h"
#include "code/error.h"
#include "code/events.h"
#include "physics/builtins_physics_vars.h"
#include "physics/physics_fixture.h"
#include "physics/physics_joint.h"
#include "physics/physics_object.h"
#include "physics/physics_world.h"
#include "room/room.h"
#include "solid_png.h"
#include "world/instance.h"
#include "world/object.h"

namespace {

using test_support::BuiltinGetter;
using test_support::BuiltinSetter;

namespace fs = std::filesystem;

struct Hit {
    int frame;
    int self;
    int other;
    int points;
    float normalX, normalY;
};

int s_frame = 0;
std::vector<Hit> s_hits;

void OnCollision(CInstance* self, CInstance* other)
{
    RValue v{};
    Hit hit{s_frame, self->i_id, other != nullptr ? other->i_id : -1, 0, 0, 0};
    if (BuiltinGetter("phy_collision_points")(self, 0, &v)) hit.points = static_cast<int>(v.val);
    if (BuiltinGetter("phy_col_normal_x")(self, 0, &v)) hit.normalX = static_cast<float>(v.val);
    if (BuiltinGetter("phy_col_normal_y")(self, 0, &v)) hit.normalY = static_cast<float>(v.val);
    s_hits.push_back(hit);
}

fs::path BlockPath()
{
    return fs::temp_directory_path() / ("physics_game_" + std::to_string(getpid()) + ".png");
}

constexpr int kBox = 100001, kFloor = 100002, kBall = 100003, kBall2 = 100004, kPlain = 100005;

// Objects: 0 "box" (a 20 × 20 px dynamic box from its physics properties,
// a collision event with the floor), 1 "floor" (a static 200 × 20 px box),
// 2 "ball" (a dynamic circle of radius 10 px, no collision events), 3
// "plain" (no physics). Scale 0.1 m per px, gravity (0, 10), 60 steps a
// second. The box starts with its bottom 100 px (10 m) above the floor.
std::string Game(const std::string& instances)
{
    return R"({"header": {"room_order": [0]},
        "sprites": [{"name": "s", "frames": [")" + BlockPath().string() + R"("], "precise": false}],
        "objects": [
          {"name": "box", "sprite": 0, "visible": false,
           "physics": {"shape": 1, "density": 1, "restitution": 0, "linear_damping": 0, "angular_damping": 0,
                       "friction": 0.5, "points": [[-10, -10], [10, -10], [10, 10], [-10, 10]]},
           "events": [{"type": 4, "number": 1, "code": 0}]},
          {"name": "floor", "sprite": 0, "visible": false,
           "physics": {"shape": 1, "density": 0, "points": [[-100, -10], [100, -10], [100, 10], [-100, 10]]}},
          {"name": "ball", "sprite": 0, "visible": false,
           "physics": {"shape": 0, "density": 1, "linear_damping": 0, "points": [[0, 0], [10, 0]]}},
          {"name": "plain", "sprite": 0, "visible": false}],
        "rooms": [{"name": "r0", "width": 400, "height": 400, "speed": 60, "physics": true, "gravity_x": 0,
                   "gravity_y": 10, "pixels_to_metres": 0.1, "instances": )" +
           instances + "}]}";
}

const char* kFall = R"([{"x": 100, "y": 0, "object": 0, "id": 100001}, {"x": 100, "y": 120, "object": 1, "id": 100002}])";
const char* kAll = R"([{"x": 100, "y": 0, "object": 0, "id": 100001}, {"x": 100, "y": 120, "object": 1, "id": 100002},
                       {"x": 300, "y": 50, "object": 2, "id": 100003}, {"x": 340, "y": 50, "object": 2, "id": 100004},
                       {"x": 10, "y": 10, "object": 3, "id": 100005}])";

class PhysicsGame : public packed_game_test::PackedGame {
protected:
    void SetUp() override
    {
        PackedGame::SetUp();
        ASSERT_TRUE(test_support::WriteSolidPng(BlockPath(), 10, 200, 100, 50));
        s_frame = 0;
        s_hits.clear();
    }
    void TearDown() override
    {
        g_fNoErrorWindow = false;
        PackedGame::TearDown();
        std::error_code ignored;
        fs::remove(BlockPath(), ignored);
    }
    void StartGame(const char* instances)
    {
        Start(Game(instances), {{"on_collision", OnCollision}});
        g_fNoErrorWindow = true;
    }
    void Frame()
    {
        s_frame = m_game.Frame();
        m_game.RunFrames(1);
    }
    static CInstance* Instance(int id) { return CInstance::ms_ID2Instance.Find(static_cast<uint32_t>(id)); }
    static CPhysicsWorld* World() { return Run_Room != nullptr ? Run_Room->m_pPhysicsWorld : nullptr; }
    static double Run(const char* name, std::vector<double> numbers, CInstance* self = nullptr)
    {
        std::vector<RValue> args;
        for (double n : numbers) args.push_back(Real(n));
        RValue r = Call(name, std::move(args), self);
        const double d = r.val;
        FREE_RValue(&r);
        return d;
    }
    bool Reported(const std::string& text) const { return AnyConsoleContains(text); }
    void Forget()
    {
        m_rel.lines.clear();
        m_dbg.lines.clear();
    }
};

TEST_F(PhysicsGame, RoomAndObjectPhysicsComeFromTheGameData)
{
    StartGame(kFall);
    CPhysicsWorld* world = World();
    ASSERT_NE(world, nullptr);
    EXPECT_FLOAT_EQ(world->m_scale, 0.1f);
    EXPECT_EQ(world->m_updateSpeed, 60);
    EXPECT_EQ(world->World()->GetGravity().y, 10.0f);
    const CObjectZV* box = Object_Data(0);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->m_physics, 1);
    EXPECT_EQ(box->m_shape, 1);
    EXPECT_EQ(box->m_pointCount, 4);
    EXPECT_EQ(box->m_linearDamping, 0.0f);
    EXPECT_EQ(box->m_friction, 0.5f);

    CInstance* b = Instance(kBox);
    ASSERT_NE(b, nullptr);
    ASSERT_NE(b->i_physicsobject, nullptr);
    b2Body* body = b->i_physicsobject->m_pBody;
    EXPECT_EQ(body->GetType(), b2_dynamicBody);
    EXPECT_FLOAT_EQ(body->GetMass(), 4.0f);  // 2 m × 2 m at density 1
    EXPECT_EQ(Instance(kFloor)->i_physicsobject->m_pBody->GetType(), b2_staticBody);
    // The box collides with the floor: slot 0 for the box (its first body
    // was built first), slot 1 for the floor, each in the other's mask.
    EXPECT_EQ(world->m_slots[0].object, 0);
    EXPECT_EQ(world->m_slots[1].object, 1);
    EXPECT_EQ(world->m_slots[0].mask, 2u);
    EXPECT_EQ(world->m_slots[1].mask, 1u);
    b2Fixture* boxFixture = body->GetFixtureList();
    EXPECT_EQ(PhysicsFixtureCategory(boxFixture), 1u);
    EXPECT_EQ(PhysicsFixtureMask(boxFixture), 2u);
}

// Free fall with semi-implicit Euler steps of dt = 1/60 s and g = 10 m/s²:
// after n steps the body has fallen g·dt²·n(n+1)/2 = n(n+1)/720 m, that is
// n(n+1)/72 px at 0.1 m per px. The gap of 10 m is first closed by step
// 85 (85·86/720 = 10.15 m; step 84 leaves 0.083 m, beyond the shapes'
// skins), so the box lands, and raises its collision event, in step 85.
TEST_F(PhysicsGame, FallingBoxLandsAtTheStepWorkedOutByHand)
{
    StartGame(kFall);
    CInstance* box = Instance(kBox);
    ASSERT_NE(box, nullptr);
    const float y0 = box->i_y;
    EXPECT_EQ(y0, 0.0f);
    int firstStepFrame = -1;
    for (int i = 0; i < 200; ++i) {
        Frame();
        if (firstStepFrame < 0 && box->i_y != y0) firstStepFrame = s_frame;
        if (firstStepFrame < 0) continue;
        const int n = s_frame - firstStepFrame + 1;
        if (n < 85) {
            ASSERT_NEAR(box->i_y, n * (n + 1) / 72.0, 2e-3) << "step " << n;
            EXPECT_EQ(box->i_x, 100.0f);
            EXPECT_EQ(box->i_imageangle, 0.0f);
        }
    }
    ASSERT_FALSE(s_hits.empty());
    EXPECT_EQ(s_hits[0].frame - firstStepFrame + 1, 85);
    EXPECT_EQ(s_hits[0].self, kBox);
    EXPECT_EQ(s_hits[0].other, kFloor);
    // Settled on the floor's top (110 px) with its 10 px half height; the
    // shapes' skins keep it a fraction of a pixel above.
    EXPECT_NEAR(box->i_y, 100.0f, 0.5f);
    RValue v{};
    ASSERT_TRUE(BuiltinGetter("phy_position_y")(box, 0, &v));
    EXPECT_NEAR(v.val, box->i_y, 1e-3);
    ASSERT_TRUE(BuiltinGetter("phy_position_yprevious")(box, 0, &v));
    EXPECT_NEAR(v.val, box->i_y, 0.05);
}

TEST_F(PhysicsGame, RestingContactRaisesOneEventPairPerStepWithItsPoints)
{
    StartGame(kFall);
    // A resting body falls asleep and its contacts are then not solved:
    // this one stays awake.
    Instance(kBox)->i_physicsobject->m_pBody->SetSleepingAllowed(false);
    for (int i = 0; i < 120; ++i) Frame();
    // Settled: one event on the box per step (the floor has no event).
    s_hits.clear();
    Frame();
    ASSERT_EQ(s_hits.size(), 1u);
    EXPECT_EQ(s_hits[0].points, 2);  // a face on a face
    // The normal points from fixture A to fixture B: straight up or down.
    EXPECT_NEAR(std::fabs(s_hits[0].normalY), 1.0f, 1e-4);
    EXPECT_NEAR(s_hits[0].normalX, 0.0f, 1e-4);

    // Four sub-steps merge into one record of four manifolds: still one
    // event, now with 4 × 2 points.
    Run("physics_world_update_speed", {240});
    s_hits.clear();
    Frame();
    ASSERT_EQ(s_hits.size(), 1u);
    EXPECT_EQ(s_hits[0].points, 8);

    // Ten sub-steps: manifolds 9 and 10 are dropped with the warning.
    Run("physics_world_update_speed", {600});
    s_hits.clear();
    Forget();
    Frame();
    ASSERT_EQ(s_hits.size(), 1u);
    EXPECT_EQ(s_hits[0].points, 16);
    EXPECT_TRUE(Reported("WARNING: Too many manifolds in collision"));

    // Outside a collision event there is no contact data.
    RValue v{};
    ASSERT_TRUE(BuiltinGetter("phy_collision_points")(Instance(kBox), 0, &v));
    EXPECT_EQ(v.val, 0.0);
    EXPECT_FALSE(BuiltinGetter("phy_collision_x")(Instance(kBox), 0, &v));
}

TEST_F(PhysicsGame, PausedWorldNeitherStepsNorWritesBack)
{
    StartGame(kFall);
    Run("physics_pause_enable", {1});
    const float y = Instance(kBox)->i_y;
    for (int i = 0; i < 5; ++i) Frame();
    EXPECT_EQ(Instance(kBox)->i_y, y);
    Run("physics_pause_enable", {0});
    Frame();
    EXPECT_GT(Instance(kBox)->i_y, y);
}

TEST_F(PhysicsGame, FixtureDefinitionsAndTheirChecks)
{
    StartGame(kAll);
    const int f1 = static_cast<int>(Run("physics_fixture_create", {}));
    const int f2 = static_cast<int>(Run("physics_fixture_create", {}));
    EXPECT_EQ(f2, f1 + 1);
    CPhysicsFixture* def = CPhysicsFixtureFactory::FindFixture(static_cast<unsigned>(f1));
    ASSERT_NE(def, nullptr);
    EXPECT_FLOAT_EQ(def->m_def.friction, 0.2f);
    EXPECT_EQ(def->m_def.density, 0.0f);
    EXPECT_EQ(def->m_def.restitution, 0.0f);
    EXPECT_EQ(def->m_categoryBits, 1u);
    EXPECT_EQ(def->m_maskBits, 0xFFFFu);
    EXPECT_EQ(def->m_def.filter.groupIndex, 0);
    EXPECT_FALSE(def->m_def.isSensor);
    EXPECT_TRUE(def->m_awake);
    EXPECT_FALSE(def->m_kinematic);
    Run("physics_fixture_delete", {static_cast<double>(f1)});
    Run("physics_fixture_delete", {static_cast<double>(f2)});
    EXPECT_EQ(CPhysicsFixtureFactory::FindFixture(static_cast<unsigned>(f1)), nullptr);
    EXPECT_GT(Run("physics_fixture_create", {}), f2);

    // A point on a shape that takes none, and a ninth polygon point, are
    // refused with the built-in's message.
    const double circle = Run("physics_fixture_create", {});
    Run("physics_fixture_set_circle_shape", {circle, 4});
    Forget();
    Run("physics_fixture_add_point", {circle, 1, 1});
    EXPECT_TRUE(Reported("The fixture must be a polygon shape, convex, ordered clockwise and have no more than 8 points"));
    const int poly = static_cast<int>(Run("physics_fixture_create", {}));
    Run("physics_fixture_set_polygon_shape", {static_cast<double>(poly)});
    const double octagon[8][2] = {{0, -10}, {7, -7}, {10, 0}, {7, 7}, {0, 10}, {-7, 7}, {-10, 0}, {-7, -7}};
    for (const auto& p : octagon) Run("physics_fixture_add_point", {static_cast<double>(poly), p[0], p[1]});
    Forget();
    Run("physics_fixture_add_point", {static_cast<double>(poly), 0, -11});
    EXPECT_TRUE(Reported("no more than 8 points"));
    EXPECT_EQ(CPhysicsFixtureFactory::FindFixture(static_cast<unsigned>(poly))->m_pointCount, 8);

    // Polygons: clockwise in screen terms and straight lines pass; an
    // anti-clockwise third point is a fatal error (the last case: the game
    // reports nothing after it).
    struct Case {
        const char* name;
        std::vector<std::pair<double, double>> points;
        bool refused;
    };
    const Case cases[] = {
        {"clockwise", {{0, 0}, {10, 0}, {10, 10}}, false},
        {"on a line", {{0, 0}, {10, 0}, {20, 0}}, false},
        {"anti-clockwise", {{0, 0}, {10, 10}, {10, 0}}, true},
    };
    for (const Case& c : cases) {
        Forget();
        const int f = static_cast<int>(Run("physics_fixture_create", {}));
        Run("physics_fixture_set_polygon_shape", {static_cast<double>(f)});
        for (const auto& [x, y] : c.points) Run("physics_fixture_add_point", {static_cast<double>(f), x, y});
        EXPECT_EQ(Reported("ERROR: The polygon shape for fixture " + std::to_string(f) +
                           " is concave or ordered anti-clockwise"),
                  c.refused)
            << c.name;
        EXPECT_EQ(CPhysicsFixtureFactory::FindFixture(static_cast<unsigned>(f))->m_pointCount, 3) << c.name;
    }

    // A chain grows 8 → 12 → 18.
    CPhysicsFixture* chain = CPhysicsFixtureFactory::CreateFixture();
    chain->SetChainShape(false);
    for (int i = 0; i < 13; ++i) EXPECT_TRUE(chain->AddShapePoint(static_cast<float>(i), 0.0f));
    EXPECT_EQ(chain->m_pointCapacity, 18);
    // A box takes no points; an edge keeps its two.
    chain->SetBoxShape(1.0f, 1.0f);
    EXPECT_FALSE(chain->AddShapePoint(1.0f, 1.0f));
    chain->SetEdgeShape(0, 0, 1, 1);
    EXPECT_EQ(chain->m_pointCount, 2);
    chain->SetPolygonShape();
    EXPECT_EQ(chain->m_pointCount, 0);
}

TEST_F(PhysicsGame, BindingMakesBodiesOfEveryShape)
{
    StartGame(kAll);
    CInstance* plain = Instance(kPlain);
    ASSERT_EQ(plain->i_physicsobject, nullptr);
    struct Case {
        const char* name;
        std::vector<std::pair<const char*, std::vector<double>>> setup;  // fixture id goes first
        float density;
    };
    const Case cases[] = {
        {"circle", {{"physics_fixture_set_circle_shape", {5}}}, 1.0f},
        {"box", {{"physics_fixture_set_box_shape", {5, 3}}}, 2.0f},
        {"edge", {{"physics_fixture_set_edge_shape", {0, 0, 10, 0}}}, 0.0f},
        {"polygon",
         {{"physics_fixture_set_polygon_shape", {}},
          {"physics_fixture_add_point", {0, 0}},
          {"physics_fixture_add_point", {10, 0}},
          {"physics_fixture_add_point", {10, 10}}},
         0.5f},
        {"chain",
         {{"physics_fixture_set_chain_shape", {0}},
          {"physics_fixture_add_point", {0, 0}},
          {"physics_fixture_add_point", {10, 0}},
          {"physics_fixture_add_point", {20, 5}}},
         0.0f},
    };
    int expectedIndex = 0;
    for (const Case& c : cases) {
        const double f = Run("physics_fixture_create", {});
        Run("physics_fixture_set_density", {f, c.density});
        Run("physics_fixture_set_restitution", {f, 0.25});
        for (const auto& [name, args] : c.setup) {
            std::vector<double> all{f};
            all.insert(all.end(), args.begin(), args.end());
            Run(name, all);
        }
        EXPECT_EQ(Run("physics_fixture_bind", {f, -1}, plain), expectedIndex) << c.name;
        ++expectedIndex;
        ASSERT_NE(plain->i_physicsobject, nullptr) << c.name;
        EXPECT_FLOAT_EQ(static_cast<float>(Run("physics_get_restitution", {expectedIndex - 1.0}, plain)), 0.25f);
    }
    // The first fixture (density 1) made the body dynamic.
    EXPECT_EQ(plain->i_physicsobject->m_pBody->GetType(), b2_dynamicBody);
    int fixtures = 0;
    for (b2Fixture* f = plain->i_physicsobject->m_pBody->GetFixtureList(); f != nullptr; f = f->GetNext()) ++fixtures;
    EXPECT_EQ(fixtures, 5);
    // Removing fixture 0 leaves a gap: the next binding gets index 5.
    EXPECT_EQ(Run("physics_remove_fixture", {kPlain, 0}), 1);
    EXPECT_EQ(Run("physics_remove_fixture", {kPlain, 0}), 0);
    const double f = Run("physics_fixture_create", {});
    Run("physics_fixture_set_circle_shape", {f, 2});
    EXPECT_EQ(Run("physics_fixture_bind", {f, -1}, plain), 5);
}

TEST_F(PhysicsGame, JointsOfEveryKindAreMadeReadAndDestroyed)
{
    StartGame(kAll);
    CInstance* a = Instance(kBall);
    CInstance* b = Instance(kBall2);
    ASSERT_NE(a->i_physicsobject, nullptr);
    ASSERT_NE(b->i_physicsobject, nullptr);
    const double A = kBall, B = kBall2;
    struct Case {
        const char* name;
        std::vector<double> args;
        int kind;
    };
    const std::vector<Case> cases = {
        {"physics_joint_distance_create", {A, B, 300, 50, 300, 150, 0}, kJointDistance},
        {"physics_joint_rope_create", {A, B, 300, 50, 340, 50, 64, 0}, kJointRope},
        {"physics_joint_revolute_create", {A, B, 320, 50, -45, 45, 1, 10, 2, 1, 0}, kJointRevolute},
        {"physics_joint_prismatic_create", {A, B, 320, 50, 1, 0, -10, 10, 1, 5, 1, 1, 0}, kJointPrismatic},
        {"physics_joint_pulley_create", {A, B, 300, 0, 340, 0, 0, 0, 0, 0, 1, 0}, kJointPulley},
        {"physics_joint_wheel_create", {A, B, 340, 50, 0, 1, 1, 10, 2, 4, 0.7, 0}, kJointWheel},
        {"physics_joint_weld_create", {A, B, 320, 50, 90, 2, 0.5, 0}, kJointWeld},
        {"physics_joint_friction_create", {A, B, 320, 50, 3, 4, 0}, kJointFriction},
    };
    std::vector<int> ids;
    for (const Case& c : cases) {
        const double id = Run(c.name, c.args);
        ASSERT_GT(id, 0) << c.name;
        CPhysicsJoint* joint = CPhysicsJointFactory::FindJoint(static_cast<unsigned>(id));
        ASSERT_NE(joint, nullptr) << c.name;
        EXPECT_EQ(joint->m_kind, c.kind) << c.name;
        ids.push_back(static_cast<int>(id));
        // Every value id answers (0 where it does not apply).
        for (int v = -1; v <= 25; ++v) {
            const double value = Run("physics_joint_get_value", {id, static_cast<double>(v)});
            EXPECT_TRUE(std::isfinite(value)) << c.name << " value " << v;
            if (v < 0 || v > 24) {
                EXPECT_EQ(value, 0.0) << c.name << " value " << v;
            }
        }
    }
    auto value = [](int id, int v) { return Run("physics_joint_get_value", {static_cast<double>(id), static_cast<double>(v)}); };
    // Distance: anchors 100 px apart at 0.1 m per px.
    EXPECT_NEAR(value(ids[0], 15), 100, 1e-3);
    Run("physics_joint_set_value", {static_cast<double>(ids[0]), 15, 50});
    EXPECT_NEAR(value(ids[0], 15), 50, 1e-3);
    EXPECT_NEAR(value(ids[0], 1), 50, 1e-3);  // anchor on body A, y
    // Rope: its maximum length.
    EXPECT_NEAR(value(ids[1], 22), 64, 1e-3);
    // Revolute: limits in degrees, the switch by one half.
    EXPECT_NEAR(value(ids[2], 19), -45, 1e-3);
    EXPECT_NEAR(value(ids[2], 20), 45, 1e-3);
    Run("physics_joint_set_value", {static_cast<double>(ids[2]), 19, -30});
    EXPECT_NEAR(value(ids[2], 19), -30, 1e-3);
    EXPECT_NEAR(value(ids[2], 20), 45, 1e-3);
    Run("physics_joint_set_value", {static_cast<double>(ids[2]), 21, 0.5});
    EXPECT_EQ(value(ids[2], 21), 0);
    Run("physics_joint_set_value", {static_cast<double>(ids[2]), 21, 0.51});
    EXPECT_EQ(value(ids[2], 21), 1);
    EXPECT_NEAR(value(ids[2], 7), 2, 1e-6);
    EXPECT_NEAR(value(ids[2], 10), 10, 1e-6);
    EXPECT_EQ(value(ids[2], 17), 0);
    Run("physics_joint_set_value", {static_cast<double>(ids[2]), 17, 1});
    EXPECT_EQ(value(ids[2], 17), 0);
    // Prismatic: motor force limit; wheel: frequency and ratio kept.
    EXPECT_NEAR(value(ids[3], 14), 5, 1e-6);
    EXPECT_NEAR(value(ids[5], 18), 4, 1e-6);
    EXPECT_NEAR(value(ids[5], 17), 0.7, 1e-6);
    // Weld: reference angle 90 degrees is −π/2 in the library.
    EXPECT_NEAR(value(ids[6], 8), -1.5707964, 1e-6);
    // Friction: torque then force.
    EXPECT_NEAR(value(ids[7], 23), 4, 1e-6);
    EXPECT_NEAR(value(ids[7], 24), 3, 1e-6);

    // Gear: between two revolute or prismatic joints only.
    EXPECT_EQ(Run("physics_joint_gear_create", {A, B, static_cast<double>(ids[2]), static_cast<double>(ids[1]), 1}), -1);
    const double gear =
        Run("physics_joint_gear_create", {A, B, static_cast<double>(ids[2]), static_cast<double>(ids[3]), 2});
    EXPECT_GT(gear, ids.back());
    Forget();
    EXPECT_EQ(Run("physics_joint_gear_create", {A, B, static_cast<double>(ids[2]), 99999, 1}), -1);
    EXPECT_TRUE(Reported("A joint does not exist"));

    // Deleting one joint by id, then the others with the body.
    Run("physics_joint_delete", {static_cast<double>(ids[0])});
    EXPECT_EQ(CPhysicsJointFactory::FindJoint(static_cast<unsigned>(ids[0])), nullptr);
    const int before = World()->World()->GetJointCount();
    EXPECT_EQ(before, 8);
    World()->DestroyBody(a->i_physicsobject);
    delete a->i_physicsobject;
    a->i_physicsobject = nullptr;
    for (int id : ids) EXPECT_EQ(CPhysicsJointFactory::FindJoint(static_cast<unsigned>(id)), nullptr) << id;
    EXPECT_EQ(World()->World()->GetJointCount(), 0);
    for (int i = 0; i < 3; ++i) Frame();  // the world still steps
}

TEST_F(PhysicsGame, BuiltInMessagesWhereSomethingIsMissing)
{
    StartGame(kAll);
    CInstance* plain = Instance(kPlain);
    struct Case {
        const char* name;
        std::vector<double> args;
        bool withPlainSelf;
        std::string message;
        double result;
    };
    const Case cases[] = {
        {"physics_apply_force", {0, 0, 1, 1}, true, "The instance does not have an associated physics representation", -7},
        {"physics_get_friction", {0}, true, "The instance does not have an associated physics representation", -1},
        {"physics_fixture_set_density", {9999, 1}, false, "The physics fixture does not exist", -7},
        {"physics_fixture_bind", {9999, -1}, true, "The physics fixture does not exist", -1},
        {"physics_joint_get_value", {9999, 0}, false, "A joint does not exist", -7},
        {"physics_joint_distance_create", {-4, kBall, 0, 0, 0, 0, 0}, true, "Unable to find instance: -4", -1},
        {"physics_joint_wheel_create", {kPlain, kBall, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0}, true,
         "physics_joint_wheel_create: An instance does not have an associated physics representation", -1},
        {"physics_joint_rope_create", {kPlain, kBall, 0, 0, 0, 0, 10, 0}, true,
         "physics_rope_distance_create: An instance does not have an associated physics representation", -1},
    };
    for (const Case& c : cases) {
        Forget();
        std::vector<RValue> args;
        for (double n : c.args) args.push_back(Real(n));
        RValue r = Call(c.name, std::move(args), c.withPlainSelf ? plain : nullptr);
        EXPECT_EQ(r.val, c.result) << c.name;
        FREE_RValue(&r);
        EXPECT_TRUE(Reported(c.message)) << c.name;
    }
    // The phy_ setters' own messages.
    RValue v = Real(3);
    Forget();
    EXPECT_FALSE(BuiltinSetter("phy_rotation")(plain, 0, &v));
    EXPECT_TRUE(Reported("Can not set the physics property for object \"plain\", as physics have not been enabled for "
                         "this object."));
}

TEST_F(PhysicsGame, WithoutAWorldEveryBuiltInSaysSo)
{
    StartGame(kAll);
    // The room loses its world (its bodies go with it).
    delete Run_Room->m_pPhysicsWorld;
    Run_Room->m_pPhysicsWorld = nullptr;
    EXPECT_EQ(Instance(kBox)->i_physicsobject, nullptr);
    struct Case {
        const char* name;
        std::string message;
    };
    const Case cases[] = {
        {"physics_world_gravity", "The current room does not have a physics world representation"},
        {"physics_world_update_speed", "The current room does not have a physics world representation"},
        {"physics_world_draw_debug", "The current room does not have a physics world representation"},
        {"physics_pause_enable", "physics_pause_enable() The current room does not have a physics world representation"},
        {"physics_fixture_bind", "Cannot bind a fixture if no physics world exists for the current room"},
        {"physics_remove_fixture", "Cannot bind a fixture if no physics world exists for the current room"},
        {"physics_joint_delete", "The current room does not have a physics world representation"},
    };
    const int f = static_cast<int>(Run("physics_fixture_create", {}));
    for (const Case& c : cases) {
        Forget();
        Run(c.name, {static_cast<double>(f), 0, 0, 0});
        EXPECT_TRUE(Reported(c.message)) << c.name;
    }
    RValue v = Real(3);
    Forget();
    EXPECT_FALSE(BuiltinSetter("phy_position_x")(Instance(kBox), 0, &v));
    EXPECT_TRUE(Reported("Can not set any physics properties as physics has not been in this room."));
    // A new world: gravity (0, 10), then only scale and speed change.
    Run("physics_world_create", {0.05});
    ASSERT_NE(World(), nullptr);
    EXPECT_EQ(World()->World()->GetGravity().y, 10.0f);
    CPhysicsWorld* made = World();
    Run("physics_world_create", {0.2});
    EXPECT_EQ(World(), made);
    EXPECT_FLOAT_EQ(World()->m_scale, 0.2f);
}

TEST_F(PhysicsGame, EveryPhysicsBuiltInResolvesAndRuns)
{
    StartGame(kAll);
    const char* names[] = {
        "physics_world_create", "physics_world_gravity", "physics_world_update_speed",
        "physics_world_update_iterations", "physics_world_draw_debug", "physics_pause_enable",
        "physics_fixture_create", "physics_fixture_set_kinematic", "physics_fixture_set_awake",
        "physics_fixture_set_density", "physics_fixture_set_restitution", "physics_fixture_set_friction",
        "physics_fixture_set_collision_group", "physics_fixture_set_sensor", "physics_fixture_set_linear_damping",
        "physics_fixture_set_angular_damping", "physics_fixture_set_circle_shape", "physics_fixture_set_box_shape",
        "physics_fixture_set_edge_shape", "physics_fixture_set_polygon_shape", "physics_fixture_set_chain_shape",
        "physics_fixture_add_point", "physics_fixture_bind", "physics_fixture_bind_ext", "physics_fixture_delete",
        "physics_apply_force", "physics_apply_impulse", "physics_apply_angular_impulse", "physics_apply_local_force",
        "physics_apply_local_impulse", "physics_apply_torque", "physics_mass_properties", "physics_draw_debug",
        "physics_test_overlap", "physics_remove_fixture", "physics_get_friction", "physics_get_density",
        "physics_get_restitution", "physics_set_friction", "physics_set_density", "physics_set_restitution",
        "physics_joint_distance_create", "physics_joint_rope_create", "physics_joint_revolute_create",
        "physics_joint_prismatic_create", "physics_joint_pulley_create", "physics_joint_wheel_create",
        "physics_joint_gear_create", "physics_joint_weld_create", "physics_joint_friction_create",
        "physics_joint_enable_motor", "physics_joint_get_value", "physics_joint_set_value", "physics_joint_delete",
    };
    CInstance* box = Instance(kBox);
    // Self is the box. The arguments name the two balls for the joint
    // built-ins and a fixture id that does not exist for the fixture ones;
    // the world settings get sane values of their own.
    const std::vector<double> generic{kBall, kBall2, 10, 10, 20, 20, 0, 5, 1, 1, 1, 0, 0};
    const std::map<std::string, std::vector<double>> own = {
        {"physics_world_create", {0.1}},     {"physics_world_update_speed", {60}},
        {"physics_world_update_iterations", {10}}, {"physics_pause_enable", {0}},
        {"physics_mass_properties", {1, 0, 0, 1}},
    };
    for (const char* name : names) {
        int id = -1;
        ASSERT_TRUE(Code_Function_Find(name, &id)) << name;
        std::vector<RValue> args;
        auto it = own.find(name);
        for (double n : it != own.end() ? it->second : generic) args.push_back(Real(n));
        RValue r = Call(name, std::move(args), box);
        EXPECT_EQ(KIND_RValue(&r), VALUE_REAL) << name;
        FREE_RValue(&r);
    }
    for (int i = 0; i < 3; ++i) Frame();
}

TEST_F(PhysicsGame, BodyVariablesInPixelsAndDegrees)
{
    StartGame(kAll);
    for (const char* name :
         {"phy_rotation", "phy_position_x", "phy_position_y", "phy_angular_velocity", "phy_linear_velocity_x",
          "phy_linear_velocity_y", "phy_speed_x", "phy_speed_y", "phy_angular_damping", "phy_linear_damping",
          "phy_bullet", "phy_fixed_rotation", "phy_active", "phy_mass", "phy_inertia", "phy_com_x", "phy_com_y",
          "phy_speed", "phy_dynamic", "phy_kinematic", "phy_sleeping", "phy_position_xprevious",
          "phy_position_yprevious", "phy_collision_points", "phy_collision_x", "phy_collision_y", "phy_col_normal_x",
          "phy_col_normal_y"})
        EXPECT_GE(Variable_BuiltIn_Find(name), 0) << name;
    CInstance* ball = Instance(kBall);
    RValue v = Real(0);
    // Position: pixels in, pixels out.
    v = Real(250);
    ASSERT_TRUE(BuiltinSetter("phy_position_x")(ball, 0, &v));
    ASSERT_TRUE(BuiltinGetter("phy_position_x")(ball, 0, &v));
    EXPECT_NEAR(v.val, 250, 1e-3);
    EXPECT_NEAR(ball->i_physicsobject->m_pBody->GetPosition().x, 25.0f, 1e-5);
    // Rotation: degrees, the body's own sign.
    v = Real(90);
    ASSERT_TRUE(BuiltinSetter("phy_rotation")(ball, 0, &v));
    EXPECT_NEAR(ball->i_physicsobject->m_pBody->GetAngle(), 1.5707964f, 1e-6);
    // Speeds: 120 px/s is 2 px per step at 60 steps a second.
    v = Real(120);
    ASSERT_TRUE(BuiltinSetter("phy_linear_velocity_x")(ball, 0, &v));
    ASSERT_TRUE(BuiltinGetter("phy_speed_x")(ball, 0, &v));
    EXPECT_NEAR(v.val, 2, 1e-4);
    ASSERT_TRUE(BuiltinGetter("phy_speed")(ball, 0, &v));
    EXPECT_NEAR(v.val, 2, 1e-4);
    // Flags.
    ASSERT_TRUE(BuiltinGetter("phy_dynamic")(ball, 0, &v));
    EXPECT_EQ(v.val, 1);
    v = Real(1);
    ASSERT_TRUE(BuiltinSetter("phy_bullet")(ball, 0, &v));
    ASSERT_TRUE(BuiltinGetter("phy_bullet")(ball, 0, &v));
    EXPECT_EQ(v.val, 1);
    // A static body given a velocity becomes kinematic.
    CInstance* floor = Instance(kFloor);
    v = Real(60);
    ASSERT_TRUE(BuiltinSetter("phy_linear_velocity_x")(floor, 0, &v));
    ASSERT_TRUE(BuiltinGetter("phy_kinematic")(floor, 0, &v));
    EXPECT_EQ(v.val, 1);
    // The write-back shows the angle with the opposite sign.
    Frame();
    EXPECT_NEAR(ball->i_imageangle, -90.0f, 0.5f);
}

}  // namespace

namespace {

TEST_F(PhysicsGame, AnObjectChangeRebuildsTheBody)
{
    StartGame(kAll);
    CInstance* ball = Instance(kBall);
    ASSERT_EQ(ball->i_physicsobject->m_pBody->GetFixtureList()->GetType(), b2Shape::e_circle);
    ball->ChangeObjectIndex(0);  // becomes a box
    ASSERT_NE(ball->i_physicsobject, nullptr);
    EXPECT_EQ(ball->i_physicsobject->m_pBody->GetFixtureList()->GetType(), b2Shape::e_polygon);
    Frame();                     // the step applies the change
    ball->ChangeObjectIndex(3);  // no physics: no body
    EXPECT_EQ(ball->i_physicsobject, nullptr);
    for (int i = 0; i < 3; ++i) Frame();
}

TEST_F(PhysicsGame, LibraryChecksAreReportedOnlyInDebugMode)
{
    StartGame(kAll);
    const std::vector<double> pulley{kBall, kBall2, 300, 0, 340, 0, 0, 0, 0, 0, 0, 0};  // ratio 0
    Forget();
    EXPECT_EQ(Run("physics_joint_pulley_create", pulley), -1);
    EXPECT_FALSE(Reported("ratio > b2_epsilon"));
    CPhysicsWorld::SetDebugMode();
    CPhysicsWorld::SetTraceMsg("while making a pulley");
    EXPECT_EQ(Run("physics_joint_pulley_create", pulley), -1);
    EXPECT_TRUE(Reported("ratio > b2_epsilon while making a pulley"));
}

// Game values that the library's own checks would stop the program on are
// refused or made safe before they reach it; the game runs on.
TEST_F(PhysicsGame, ValuesTheLibraryRefusesNeverReachIt)
{
    StartGame(kAll);
    CPhysicsWorld::SetDebugMode();
    CInstance* ball = Instance(kBall);
    const double A = kBall, B = kBall2;
    struct Case {
        const char* name;
        std::vector<double> args;
        bool selfIsBall;
        double result;  // -7: the result is not looked at
        const char* check;
    };
    const Case cases[] = {
        {"physics_joint_distance_create", {A, A, 0, 0, 10, 10, 0}, false, -1, "bodyA != bodyB"},
        {"physics_joint_revolute_create", {A, B, 320, 50, 30, -30, 1, 0, 0, 0, 0}, false, -1, "lower <= upper"},
        {"physics_joint_friction_create", {A, B, 320, 50, -3, -4, 0}, false, -7, "force >= 0"},
        {"physics_mass_properties", {5, 10, 10, 0.1}, true, -7, "m_I > 0.0f"},
        {"physics_set_density", {0, -2}, true, 0, "density >= 0.0f"},
    };
    for (const Case& c : cases) {
        Forget();
        const double r = Run(c.name, c.args, c.selfIsBall ? ball : nullptr);
        if (c.result != -7) {
            EXPECT_EQ(r, c.result) << c.name;
        }
        EXPECT_TRUE(Reported(c.check)) << c.name;
    }
    // A revolute joint's limits are not crossed by a change either.
    const double revolute = Run("physics_joint_revolute_create", {A, B, 320, 50, -10, 10, 1, 0, 0, 0, 0});
    Forget();
    Run("physics_joint_set_value", {revolute, 19, 20});
    EXPECT_TRUE(Reported("lower <= upper"));
    EXPECT_NEAR(Run("physics_joint_get_value", {revolute, 19}), -10, 1e-4);

    // Shapes: points on a line, neighbouring chain points that meet, a box
    // without area. Each binds (the line as the library's fallback box).
    struct Shape {
        const char* name;
        std::vector<std::pair<const char*, std::vector<double>>> setup;
        const char* check;
    };
    const Shape shapes[] = {
        {"polygon on a line",
         {{"physics_fixture_set_polygon_shape", {}},
          {"physics_fixture_add_point", {0, 0}},
          {"physics_fixture_add_point", {10, 0}},
          {"physics_fixture_add_point", {20, 0}}},
         "hull.count >= 3"},
        {"chain with a repeated point",
         {{"physics_fixture_set_chain_shape", {0}},
          {"physics_fixture_add_point", {0, 0}},
          {"physics_fixture_add_point", {0, 0}},
          {"physics_fixture_add_point", {10, 0}}},
         "b2_linearSlop"},
        {"box without area", {{"physics_fixture_set_box_shape", {0, 0}}}, "area > b2_epsilon"},
    };
    for (const Shape& c : shapes) {
        const double f = Run("physics_fixture_create", {});
        Run("physics_fixture_set_density", {f, 1});
        Forget();
        for (const auto& [name, args] : c.setup) {
            std::vector<double> all{f};
            all.insert(all.end(), args.begin(), args.end());
            Run(name, all);
        }
        EXPECT_GE(Run("physics_fixture_bind", {f, -1}, ball), 1) << c.name;
        EXPECT_TRUE(Reported(c.check)) << c.name;
    }
    for (int i = 0; i < 5; ++i) Frame();
}

// Numbers that are not finite, or beyond what the library's sums hold, are
// left out where they would reach the library (which stops the program on
// them or spreads them through the world); the call goes on without them
// and the world steps on with sound bodies.
TEST_F(PhysicsGame, NonFiniteAndHugeValuesAreLeftOut)
{
    StartGame(kAll);
    CPhysicsWorld::SetDebugMode();
    CInstance* ball = Instance(kBall);
    CInstance* plain = Instance(kPlain);
    b2Body* body = ball->i_physicsobject->m_pBody;
    const double A = kBall, B = kBall2;
    auto sound = [](b2Body* b) {
        return b->GetPosition().IsValid() && std::isfinite(b->GetAngle()) && b->GetLinearVelocity().IsValid() &&
               std::isfinite(b->GetAngularVelocity()) && std::isfinite(b->GetMass()) && std::isfinite(b->GetInertia());
    };
    // 1e300 is a double beyond every float: it arrives infinite.
    for (double bad : {std::nan(""), double{INFINITY}, -double{INFINITY}, 1e300}) {
        SCOPED_TRACE(bad);
        struct Call {
            const char* name;
            std::vector<double> args;
            const char* check;
        };
        const Call calls[] = {
            {"physics_apply_force", {300, 50, bad, 0}, "b2IsValid(value)"},
            {"physics_apply_impulse", {bad, 50, 1, 0}, "b2IsValid(value)"},
            {"physics_apply_local_force", {0, 0, 0, bad}, "b2IsValid(value)"},
            {"physics_apply_local_impulse", {0, bad, 1, 0}, "b2IsValid(value)"},
            {"physics_apply_torque", {bad}, "b2IsValid(value)"},
            {"physics_apply_angular_impulse", {bad}, "b2IsValid(value)"},
            {"physics_mass_properties", {bad, 0, 0, 1}, "b2IsValid(value)"},
            {"physics_mass_properties", {1, 0, 0, bad}, "b2IsValid(value)"},
            {"physics_set_density", {0, bad}, "density >= 0.0f"},
            {"physics_set_friction", {0, bad}, "b2IsValid(value)"},
            {"physics_set_restitution", {0, bad}, "b2IsValid(value)"},
            {"physics_world_gravity", {0, bad}, "b2IsValid(value)"},
            {"physics_world_create", {bad}, "scale > 0"},
            {"physics_test_overlap", {bad, 50, 0, B}, "b2IsValid(value)"},
            {"physics_joint_distance_create", {A, B, bad, 50, 340, 50, 0}, "b2IsValid(value)"},
            {"physics_joint_revolute_create", {A, B, 320, 50, 0, 0, 1, bad, bad, 1, 0}, "b2IsValid(value)"},
            {"physics_joint_friction_create", {A, B, 320, 50, bad, bad, 0}, "b2IsValid(value)"},
        };
        for (const Call& c : calls) {
            Forget();
            Run(c.name, c.args, ball);
            EXPECT_TRUE(Reported(c.check)) << c.name;
            EXPECT_TRUE(sound(body)) << c.name;
        }
        EXPECT_EQ(World()->World()->GetGravity(), b2Vec2(0.0f, 10.0f));
        EXPECT_FLOAT_EQ(World()->m_scale, 0.1f);

        // The body variables keep what they had.
        using Setter = bool (*)(CInstance*, int, RValue*);
        const std::pair<Setter, const char*> setters[] = {
            {BuiltinSetter("phy_position_x"), "b2IsValid(value)"}, {BuiltinSetter("phy_position_y"), "b2IsValid(value)"},
            {BuiltinSetter("phy_rotation"), "b2IsValid(value)"}, {BuiltinSetter("phy_linear_velocity_x"), "b2IsValid(value)"},
            {BuiltinSetter("phy_linear_velocity_y"), "b2IsValid(value)"}, {BuiltinSetter("phy_speed_x"), "b2IsValid(value)"},
            {BuiltinSetter("phy_speed_y"), "b2IsValid(value)"}, {BuiltinSetter("phy_angular_velocity"), "b2IsValid(value)"},
            {BuiltinSetter("phy_linear_damping"), "damping >= 0.0f"}, {BuiltinSetter("phy_angular_damping"), "damping >= 0.0f"},
        };
        for (const auto& [set, check] : setters) {
            Forget();
            const b2Vec2 was = body->GetPosition();
            RValue v = Real(bad);
            EXPECT_TRUE(set(ball, 0, &v));
            EXPECT_TRUE(Reported(check)) << check;
            EXPECT_TRUE(sound(body));
            EXPECT_TRUE(std::isfinite(body->GetLinearDamping()) && std::isfinite(body->GetAngularDamping()));
            EXPECT_EQ(body->GetPosition(), was);
        }

        // A body made where the instance's place and angle are not numbers
        // starts at the origin, unturned.
        const double box = Run("physics_fixture_create", {});
        Run("physics_fixture_set_box_shape", {box, 5, 5});
        Run("physics_fixture_set_density", {box, 1});
        Run("physics_fixture_set_linear_damping", {box, bad});
        plain->i_x = static_cast<float>(bad);
        plain->i_imageangle = static_cast<float>(bad);
        plain->i_y = 30;
        Forget();
        EXPECT_GE(Run("physics_fixture_bind_ext", {box, kPlain, bad, 0}), 0);
        EXPECT_TRUE(Reported("b2IsValid(value)"));
        ASSERT_NE(plain->i_physicsobject, nullptr);
        b2Body* made = plain->i_physicsobject->m_pBody;
        EXPECT_TRUE(sound(made));
        EXPECT_EQ(made->GetPosition().x, 0.0f);
        EXPECT_FLOAT_EQ(made->GetPosition().y, 3.0f);
        EXPECT_EQ(made->GetAngle(), 0.0f);
        EXPECT_EQ(made->GetLinearDamping(), 0.0f);
        delete plain->i_physicsobject;
        plain->i_physicsobject = nullptr;
        plain->i_x = 10;
        plain->i_imageangle = 0;
    }

    // Shapes: a size that is not finite or is past what the library can
    // weigh (1e30 px) leaves the fixture's shape as it was (a 10 px box,
    // or the polygon's other points); each still binds and weighs.
    for (double bad : {std::nan(""), double{INFINITY}, 1e30}) {
        SCOPED_TRACE(bad);
        struct Shape {
            const char* name;
            std::vector<std::pair<const char*, std::vector<double>>> setup;
            float mass;  // kilograms of the bound fixture
        };
        const Shape shapes[] = {
            {"circle", {{"physics_fixture_set_circle_shape", {bad}}}, 4},
            {"box", {{"physics_fixture_set_box_shape", {10, bad}}}, 4},
            {"edge", {{"physics_fixture_set_edge_shape", {0, 0, bad, 10}}}, 4},
            {"polygon",
             {{"physics_fixture_set_polygon_shape", {}},
              {"physics_fixture_add_point", {0, 0}},
              {"physics_fixture_add_point", {20, 0}},
              {"physics_fixture_add_point", {bad, 5}},
              {"physics_fixture_add_point", {20, 20}}},
             2},
        };
        for (const Shape& c : shapes) {
            const double f = Run("physics_fixture_create", {});
            Run("physics_fixture_set_density", {f, 1});
            Run("physics_fixture_set_box_shape", {f, 10, 10});
            Forget();
            for (const auto& [name, args] : c.setup) {
                std::vector<double> all{f};
                all.insert(all.end(), args.begin(), args.end());
                Run(name, all);
            }
            EXPECT_TRUE(Reported("b2IsValid(size)")) << c.name;
            CInstance* target = Instance(kBall2);
            const float before = target->i_physicsobject->m_pBody->GetMass();
            EXPECT_GE(Run("physics_fixture_bind", {f, kBall2}), 1) << c.name;
            EXPECT_NEAR(target->i_physicsobject->m_pBody->GetMass() - before, c.mass, 1e-3) << c.name;
            EXPECT_TRUE(sound(target->i_physicsobject->m_pBody)) << c.name;
        }
    }

    // Densities the library's mass sum overflows on, and a small shape far
    // from its body's origin whose inertia about the centre of mass rounds
    // away (0.4 m at 1 km), are bound without weight.
    struct Weight {
        const char* name;
        std::vector<std::pair<const char*, std::vector<double>>> setup;
    };
    const Weight weights[] = {
        {"density past the floats", {{"physics_fixture_set_box_shape", {10, 10}}, {"physics_fixture_set_density", {3e38}}}},
        {"far from the origin",
         {{"physics_fixture_set_polygon_shape", {}},
          {"physics_fixture_add_point", {10000, 10000}},
          {"physics_fixture_add_point", {10004, 10000}},
          {"physics_fixture_add_point", {10004, 10004}},
          {"physics_fixture_set_density", {1}}}},
    };
    for (const Weight& c : weights) {
        const double f = Run("physics_fixture_create", {});
        for (const auto& [name, args] : c.setup) {
            std::vector<double> all{f};
            all.insert(all.end(), args.begin(), args.end());
            Run(name, all);
        }
        Forget();
        EXPECT_EQ(Run("physics_fixture_bind", {f, kPlain}), 0) << c.name;
        EXPECT_TRUE(Reported("m_I > 0.0f")) << c.name;
        ASSERT_NE(plain->i_physicsobject, nullptr);
        b2Body* made = plain->i_physicsobject->m_pBody;
        EXPECT_EQ(made->GetType(), b2_dynamicBody) << c.name;
        EXPECT_EQ(made->GetMass(), 0.0f) << c.name;
        // Nor does a later change of density give it one.
        Forget();
        Run("physics_set_density", {0, 3e38}, plain);
        EXPECT_TRUE(Reported("m_I > 0.0f")) << c.name;
        EXPECT_TRUE(sound(made)) << c.name;
        delete plain->i_physicsobject;
        plain->i_physicsobject = nullptr;
    }

    // An edge without length is refused: the library's edge collisions
    // divide by it.
    const double edge = Run("physics_fixture_create", {});
    Forget();
    Run("physics_fixture_set_edge_shape", {edge, 10, 10, 10, 10});
    EXPECT_TRUE(Reported("b2_linearSlop"));
    EXPECT_EQ(CPhysicsFixtureFactory::FindFixture(static_cast<unsigned>(edge))->Shape(), nullptr);

    // An update speed far past the game's rate still ends each step.
    Run("physics_world_update_speed", {2000000000});
    for (int i = 0; i < 30; ++i) Frame();
    for (int id : {kBox, kBall, kBall2})
        EXPECT_TRUE(sound(Instance(id)->i_physicsobject->m_pBody)) << id;
    EXPECT_TRUE(std::isfinite(ball->i_x) && std::isfinite(ball->i_y));
}

}  // namespace
