// Motion built-ins and moves worked out by hand: motion_add,
// move_towards_point, move_contact_solid/_all, move_outside_*, and the plain
// and advanced bounces, against 10 x 10 boxes (sprite box 0..9, origin 0)
// placed on whole pixels so every box edge is known.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "../code/code_exec_fixture.h"
#include "box_sprite.h"
#include "draw/sprite.h"
#include "real_value.h"
#include "room/room.h"
#include "world/builtins_motion.h"
#include "world/instance.h"
#include "world/instance_commands.h"
#include "world/object.h"

namespace {

using code_exec_test::CodeExecFixture;
using Body = void (*)(RValue&, CInstance*, CInstance*, int, RValue*);

// Object indexes, used both to create the objects in SetUp and to add instances of them to the
// room.
constexpr int kMover = 0;
constexpr int kWall = 1;

// These tests skip the script layer: the room is built in memory, and each built-in's C++ body is
// called directly with an argument array. Mover and Wall fill the room, Call runs the body, and
// the test reads the mover's members.
class MotionTest : public CodeExecFixture {
protected:
    void SetUp() override
    {
        CodeExecFixture::SetUp();
        const int sprite = AddBoxSprite();
        Object_Init();
        Object_Create(kMover, "mover", -1)->m_spriteIndex = sprite;
        Object_Create(kWall, "wall", -1)->m_spriteIndex = sprite;
        // The wrap test depends on this width: its expected 199.5 and 200 both follow from 200.
        room.m_Width = 200;
        room.m_Height = 200;
        Run_Room = &room;
    }
    void TearDown() override
    {
        // The global must not keep pointing at the room, which is a member of this fixture and
        // dies with it. The instances are then cleared ahead of the sprite and instance class
        // teardown.
        Run_Room = nullptr;
        room.ClearInstances();
        Sprite_Init();
        FINALIZE_Instance_Class();
        CodeExecFixture::TearDown();
    }

    // The room keeps the instance, so the pointer is good only until ClearInstances. Tests that
    // clear the room between cases have to fetch a new mover each time.
    CInstance* Mover(float x, float y) { return room.AddInstance(x, y, kMover); }
    // A wall of 10 x 10 pixel blocks, w blocks wide and h blocks high.
    CInstance* Wall(float x, float y, float w = 1, float h = 1, bool solid = true)
    {
        CInstance* wall = room.AddInstance(x, y, kWall);
        wall->SetImageScaleX(w);
        wall->SetImageScaleY(h);
        // Solidity is set on the instance, not on the wall object, so one object serves both solid
        // and passable walls.
        wall->i_solid = solid;
        return wall;
    }
    static void Call(Body body, CInstance* self, std::vector<double> values)
    {
        std::vector<RValue> args;
        for (double v : values) args.push_back(Real(v));
        RValue result = Real(0);
        // The mover is passed for both instance parameters. The result is dropped, since these
        // tests judge a built-in by what it does to the mover.
        body(result, self, self, static_cast<int>(args.size()), args.data());
    }

    CRoom room;
};

// --- motion_add and move_towards_point --------------------------------------

struct VelocityCase {
    const char* name;
    float hspeed, vspeed;  // before
    Body body;
    std::vector<double> args;
    float expectHspeed, expectVspeed, expectSpeed, expectDirection;
};

TEST_F(MotionTest, MotionAddAndMoveTowardsPointGiveTheVelocityWorkedByHand)
{
    // Upwards is a negative vspeed. Moving towards (13, 14) scales the offset (3, 4) of length 5
    // to speed 10, giving (6, 8). A negative amount differs between the two: motion_add works
    // speed and direction out again from the sum, so -3 at 0 becomes speed 3 at 180, while
    // move_towards_point keeps speed -1 at direction 180 and so moves right.
    const VelocityCase cases[] = {
        {"add 3 to the right from rest", 0, 0, F_MotionAdd, {0, 3}, 3, 0, 3, 0},
        {"add 2 upward: direction 90 exactly", 0, 0, F_MotionAdd, {90, 2}, 0, -2, 2, 90},
        {"3 right plus 4 up is 5 at 53.13", 3, 0, F_MotionAdd, {90, 4}, 3, -4, 5, 53.130102f},
        {"negative amount points backwards", 0, 0, F_MotionAdd, {0, -3}, -3, 0, 3, 180},
        {"sqrt 2 at 225 is one left, one down", 0, 0, F_MotionAdd, {225, std::sqrt(2.0)}, -1, 1, 1.4142135f, 225},
        // From (10, 10): the vector (3, 4) gives direction 360 - 53.13.
        {"towards (13, 14) at speed 10", 0, 0, F_MoveTowardsPoint, {13, 14, 10}, 6, 8, 10, 306.8699f},
        {"towards (10, 5) at speed 2", 0, 0, F_MoveTowardsPoint, {10, 5, 2}, 0, -2, 2, 90},
        // A zero vector leaves direction 0: the speed then points right.
        {"towards its own point", 1, 1, F_MoveTowardsPoint, {10, 10, 3}, 3, 0, 3, 0},
        {"negative speed moves away", 0, 0, F_MoveTowardsPoint, {0, 10, -1}, 1, 0, -1, 180},
    };
    for (const VelocityCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The room is not cleared here. Each case adds its own mover at (10, 10) and reads only
        // that one.
        CInstance* mover = Mover(10, 10);
        mover->SetHspeed(c.hspeed);
        mover->SetVspeed(c.vspeed);
        Call(c.body, mover, c.args);
        EXPECT_NEAR(mover->i_hspeed, c.expectHspeed, 1e-5);
        EXPECT_NEAR(mover->i_vspeed, c.expectVspeed, 1e-5);
        EXPECT_NEAR(mover->i_speed, c.expectSpeed, 1e-5);
        EXPECT_NEAR(mover->i_direction, c.expectDirection, 1e-4);
        EXPECT_EQ(mover->i_x, 10.0f);  // velocity only: nothing moves
    }
}

TEST_F(MotionTest, MotionSetSetsDirectionThenSpeed)
{
    CInstance* mover = Mover(0, 0);
    Call(F_MotionSet, mover, {-90, 4});
    // The direction is brought into 0..360, so -90 reads back as 270.
    EXPECT_EQ(mover->i_direction, 270.0f);
    // An exact comparison on purpose: a computed cosine of 270 degrees is usually a tiny number
    // other than zero, and that remainder must not reach hspeed.
    EXPECT_EQ(mover->i_hspeed, 0.0f);
    EXPECT_EQ(mover->i_vspeed, 4.0f);
}

// --- move_contact and move_outside ---------------------------------------

struct ContactCase {
    const char* name;
    Body body;
    float startX, startY;
    std::vector<double> args;  // direction, maximum distance
    // Applies to both the wall and the floor of the case.
    bool wallSolid;
    float expectX, expectY;
};

// The mover's box spans x .. x + 9, so the last free place before the wall at 50 is x 40, and
// before the floor at 150 it is y 140. Moving out to the left from 55 takes 15 steps to that same
// x 40; a maximum of 10 ends at 45, still overlapping. The room's edge is no limit, as the case
// ending at -5 shows.
TEST_F(MotionTest, ContactAndOutsideMovesStopWhereWorkedByHand)
{
    // A wall whose box is x 50..59, y 0..99, and a floor at y 150..159.
    const ContactCase cases[] = {
        {"right until the box touches x 49", F_MoveContactSolid, 0, 0, {0, -1}, true, 40, 0},
        {"maximum distance 15 reached first", F_MoveContactSolid, 0, 0, {0, 15}, true, 15, 0},
        {"maximum distance 0 means 1000 steps", F_MoveContactSolid, 0, 0, {0, 0}, true, 40, 0},
        {"started inside: no move", F_MoveContactSolid, 45, 0, {0, -1}, true, 45, 0},
        {"left, away from the wall", F_MoveContactSolid, 0, 0, {180, 5}, true, -5, 0},
        {"a wall that is not solid is passed", F_MoveContactSolid, 0, 0, {0, 100}, false, 100, 0},
        {"all instances stop at any wall", F_MoveContactAll, 0, 0, {0, -1}, false, 40, 0},
        {"down onto the floor", F_MoveContactSolid, 100, 100, {270, -1}, true, 100, 140},
        {"outside: left out of the wall", F_MoveOutsideSolid, 55, 0, {180, -1}, true, 40, 0},
        {"outside: not far enough", F_MoveOutsideSolid, 55, 0, {180, 10}, true, 45, 0},
        {"outside: free at the start", F_MoveOutsideAll, 0, 0, {0, -1}, false, 0, 0},
    };
    for (const ContactCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The walls are rebuilt for every case because their solidity changes, and a mover left
        // behind would be an obstacle for the move_contact_all cases.
        room.ClearInstances();
        Wall(50, 0, 1, 10, c.wallSolid);
        Wall(0, 150, 20, 1, c.wallSolid);
        CInstance* mover = Mover(c.startX, c.startY);
        Call(c.body, mover, c.args);
        EXPECT_NEAR(mover->i_x, c.expectX, 1e-4);
        EXPECT_NEAR(mover->i_y, c.expectY, 1e-4);
    }
}

TEST_F(MotionTest, MoveOutsideAnswersWhetherItEndedFree)
{
    Wall(50, 0, 1, 10);
    CInstance* mover = Mover(55, 0);
    // The first call uses up its 10 pixels and stops at 45, still in the wall. The second carries
    // on from there and is free after 5 more, at 40.
    EXPECT_FALSE(Command_MoveOutside(mover, 180, 10, false));
    EXPECT_TRUE(Command_MoveOutside(mover, 180, 10, false));
    EXPECT_EQ(mover->i_x, 40.0f);
}

// --- Bounces ------------------------------------------------------------

enum Layout { kNone, kRightWall, kFloor, kCornerBlock, kInnerCorner, kRightWallNotSolid };

struct BounceCase {
    const char* name;
    Layout layout;
    Body body;
    bool advanced;
    // The previous position matters when the mover starts inside something. Other cases set it
    // equal to the start, so going back to it changes nothing.
    float x, y, xprevious, yprevious;
    float hspeed, vspeed;
    float expectX, expectY, expectHspeed, expectVspeed;
};

// The plain bounce tests the horizontal and the vertical move apart. From (38, 48) at speed (4, 4)
// by the corner block, x 42 alone leaves the box at y 48..57 and y 52 alone leaves it at x 38..47,
// both free. Only the two together, 42..51 by 52..61, touch the block, and then both speeds
// reverse.
TEST_F(MotionTest, BouncesReverseTheSpeedsWorkedByHand)
{
    // Right wall: x 50..59 over y -100..99. Floor: y 60..69 over x -100..99.
    // Corner block: x 50..59, y 60..69.
    const BounceCase cases[] = {
        {"plain: wall ahead reverses hspeed", kRightWall, F_MoveBounceSolid, false, 38, 50, 38, 50, 4, 2, 38, 50, -4,
         2},
        {"plain: floor below reverses vspeed", kFloor, F_MoveBounceSolid, false, 20, 48, 20, 48, 3, 4, 20, 48, 3, -4},
        {"plain: only the diagonal blocked reverses both", kCornerBlock, F_MoveBounceSolid, false, 38, 48, 38, 48, 4,
         4, 38, 48, -4, -4},
        {"plain: inner corner reverses both", kInnerCorner, F_MoveBounceSolid, false, 38, 48, 38, 48, 4, 4, 38, 48,
         -4, -4},
        {"plain: nothing near changes nothing", kNone, F_MoveBounceSolid, false, 38, 48, 38, 48, 4, 4, 38, 48, 4, 4},
        // Inside the wall: back to (40, 18) first, then only h is blocked.
        {"plain: inside goes back to the previous position", kRightWall, F_MoveBounceSolid, false, 48, 20, 40, 18, 4,
         2, 40, 18, -4, 2},
        {"solid bounce ignores a wall that is not solid", kRightWallNotSolid, F_MoveBounceSolid, false, 38, 50, 38, 50,
         4, 2, 38, 50, 4, 2},
        {"bounce all takes any wall", kRightWallNotSolid, F_MoveBounceAll, false, 38, 50, 38, 50, 4, 2, 38, 50, -4, 2},
        // Advanced, straight at the wall (direction 0, speed 4): probes at
        // -10 .. -50 land at x 41..42 (blocked), at -60 on x 40 (free);
        // likewise +60: direction 180 - 0 - 60 + 60 = 180.
        {"advanced: head-on turns around", kRightWall, F_MoveBounceSolid, true, 38, 50, 38, 50, 4, 0, 38, 50, -4, 0},
        {"advanced: free all round keeps the direction", kNone, F_MoveBounceSolid, true, 38, 50, 38, 50, 4, 0, 38, 50,
         4, 0},
    };
    for (const BounceCase& c : cases) {
        SCOPED_TRACE(c.name);
        room.ClearInstances();
        switch (c.layout) {
        // The wall runs from y -100 to 99, far past the mover on both sides, so its ends play no
        // part in any probe.
        case kRightWall: Wall(50, -100, 1, 20); break;
        case kRightWallNotSolid: Wall(50, -100, 1, 20, false); break;
        case kFloor: Wall(-100, 60, 20, 1); break;
        case kCornerBlock: Wall(50, 60); break;
        case kInnerCorner:
            Wall(50, -100, 1, 20);
            Wall(-100, 60, 20, 1);
            break;
        case kNone: break;
        }
        CInstance* mover = Mover(c.x, c.y);
        mover->i_xprevious = c.xprevious;
        mover->i_yprevious = c.yprevious;
        mover->SetHspeed(c.hspeed);
        mover->SetVspeed(c.vspeed);
        // The built-in's single argument chooses the advanced bounce when it is 1 and the plain
        // one when it is 0.
        Call(c.body, mover, {c.advanced ? 1.0 : 0.0});
        // Positions are compared exactly: a bounce changes the velocity and leaves the mover in
        // place, except for the return to the previous position.
        EXPECT_EQ(mover->i_x, c.expectX);
        EXPECT_EQ(mover->i_y, c.expectY);
        EXPECT_NEAR(mover->i_hspeed, c.expectHspeed, 1e-5);
        EXPECT_NEAR(mover->i_vspeed, c.expectVspeed, 1e-5);
    }
}

TEST_F(MotionTest, AdvancedBounceOffAFloorTakesTheFirstFreeProbesEachSide)
{
    // Moving at 315 with speed 4 from (20, 48) over a floor at y 60: base
    // = lrint(31.5) * 10 = 320. A probe is blocked when its box top rounds
    // to 51 or more, i.e. when -4 sin(a) >= 2.5: 310 .. 220 are blocked,
    // 210 is free (y 50); 330 is free at once. 180 - 320 + 210 + 330 = 400,
    // so the new direction is 40.
    Wall(-100, 60, 20, 1);
    CInstance* mover = Mover(20, 48);
    // Speed 4 at 315 moves about 2.83 right and 2.83 down, which would bring the box top to 50.83
    // and its bottom row onto the floor.
    mover->SetSpeed(4);
    mover->SetDirection(315);
    Call(F_MoveBounceSolid, mover, {1});
    // An exact mirror of 315 would be 45. The result is 40 because the base is rounded to 320 and
    // the probes lie 10 degrees apart.
    EXPECT_NEAR(mover->i_direction, 40.0f, 1e-4);
    EXPECT_EQ(mover->i_speed, 4.0f);
}

// --- Snap and wrap --------------------------------------------------------

TEST_F(MotionTest, SnapRoundsHalvesToEvenAndWrapUsesTheMargin)
{
    CInstance* mover = Mover(25, 35);
    // Rounding halves upwards would give 30 instead of 20. The 0 for the vertical grid leaves y
    // unsnapped at 35.
    Call(F_MoveSnap, mover, {10, 0});  // 2.5 cells rounds to 2
    EXPECT_EQ(mover->i_x, 20.0f);
    EXPECT_EQ(mover->i_y, 35.0f);

    mover->SetPosition(-0.5f, 10);
    // Horizontal wrapping with margin 0: -0.5 lies left of the room, so the width is added, and
    // -0.5 + 200 = 199.5.
    Call(F_MoveWrap, mover, {1, 0, 0});
    EXPECT_EQ(mover->i_x, 199.5f);
    mover->SetPosition(200, 10);
    // Vertical wrapping is on as well, but y 10 is inside the room and stays as it is.
    Call(F_MoveWrap, mover, {1, 1, 0});
    EXPECT_EQ(mover->i_x, 200.0f);  // strictly greater only
}

}  // namespace
