// The action built-ins on a small packed game in the headless harness:
// every name in its registration order with its argument count, found and
// run through the function table; the relative flag; and each family.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "../code/packed_game_fixture.h"
#include "builtin_call.h"
#include "device_frame.h"
#include "draw/draw_color.h"
#include "graphics_device.h"
#include "net/input_query.h"
#include "draw/primitives.h"
#include "render/graphics.h"
#include "render/vertex_batch.h"
#include "code/code.h"
#include "code/error.h"
#include "code/events.h"
#include "code/function_table.h"
#include "room/room.h"
#include "runtime/builtins_action.h"
#include "runtime/highscore.h"
#include "runtime/score.h"
#include "value/random.h"
#include "world/instance.h"

namespace {

// One expected row. argCount is compared with the count in the function table, and it also sets
// how many zeros EveryActionRunsThroughTheTable passes.
struct Registered {
    const char* name;
    int argCount;
};

// Every action name, in registration order.
const Registered kActions[] = {
        {"action_path_old", 3}, {"action_set_sprite", 2}, {"action_draw_font", 1}, {"action_draw_font_old", 6},
        {"action_fill_color", 1}, {"action_fill_colour", 1}, {"action_line_color", 1}, {"action_line_colour", 1},
        {"action_highscore", 0}, {"action_set_relative", 1}, {"action_move", 2}, {"action_set_motion", 2},
        {"action_set_hspeed", 1}, {"action_set_vspeed", 1}, {"action_set_gravity", 2}, {"action_set_friction", 1},
        {"action_move_point", 3}, {"action_move_to", 2}, {"action_move_start", 0}, {"action_move_random", 2},
        {"action_snap", 2}, {"action_wrap", 1}, {"action_reverse_xdir", 0}, {"action_reverse_ydir", 0},
        {"action_move_contact", 3}, {"action_bounce", 2}, {"action_path", 4}, {"action_path_end", 0},
        {"action_path_position", 1}, {"action_path_speed", 1}, {"action_linear_step", 4},
        {"action_potential_step", 4}, {"action_kill_object", 0}, {"action_create_object", 3},
        {"action_create_object_motion", 5}, {"action_create_object_random", 6}, {"action_change_object", 2},
        {"action_kill_position", 2}, {"action_sprite_set", 3}, {"action_sprite_transform", 4},
        {"action_sprite_color", 2}, {"action_sprite_colour", 2}, {"action_sound", 2}, {"action_end_sound", 1},
        {"action_if_sound", 1}, {"action_another_room", 1}, {"action_current_room", 0}, {"action_previous_room", 0},
        {"action_next_room", 0}, {"action_if_previous_room", 0}, {"action_if_next_room", 0},
        {"action_set_alarm", 2}, {"action_sleep", 2}, {"action_set_timeline", 2},
        {"action_set_timeline_position", 1}, {"action_set_timeline_speed", 1}, {"action_timeline_set", 4},
        {"action_timeline_start", 0}, {"action_timeline_pause", 0}, {"action_timeline_stop", 0},
        {"action_message", 1}, {"action_show_info", 0}, {"action_show_video", 3}, {"action_end_game", 0},
        {"action_restart_game", 0}, {"action_save_game", 1}, {"action_load_game", 1},
        {"action_replace_sprite", 3}, {"action_replace_sound", 2}, {"action_replace_background", 2},
        {"action_if_empty", 3}, {"action_if_collision", 3}, {"action_if", 1}, {"action_if_number", 3},
        {"action_if_object", 3}, {"action_if_question", 1}, {"action_if_dice", 1}, {"action_if_mouse", 1},
        {"action_if_aligned", 2}, {"action_execute_script", 6}, {"action_inherited", 0},
        {"action_if_variable", 3}, {"action_draw_variable", 3}, {"action_set_score", 1}, {"action_if_score", 2},
        {"action_draw_score", 3}, {"action_highscore_show", 11}, {"action_highscore_clear", 0},
        {"action_set_life", 1}, {"action_if_life", 2}, {"action_draw_life", 3}, {"action_draw_life_images", 3},
        {"action_set_health", 1}, {"action_if_health", 2}, {"action_draw_health", 6}, {"action_set_caption", 6},
        {"action_partsyst_create", 1}, {"action_partsyst_destroy", 0}, {"action_partsyst_clear", 0},
        {"action_parttype_create_old", 6}, {"action_parttype_create", 6}, {"action_parttype_color", 6},
        {"action_parttype_colour", 6}, {"action_parttype_life", 3}, {"action_parttype_speed", 6},
        {"action_parttype_gravity", 3}, {"action_parttype_secondary", 5}, {"action_partemit_create", 6},
        {"action_partemit_destroy", 1}, {"action_partemit_burst", 3}, {"action_partemit_stream", 3},
        {"action_cd_play", 2}, {"action_cd_stop", 0}, {"action_cd_pause", 0}, {"action_cd_resume", 0},
        {"action_cd_present", 0}, {"action_cd_playing", 0}, {"action_set_cursor", 2}, {"action_webpage", 1},
        {"action_draw_sprite", 4}, {"action_draw_background", 4}, {"action_draw_text", 3},
        {"action_draw_text_transformed", 6}, {"action_draw_rectangle", 5}, {"action_draw_gradient_hor", 6},
        {"action_draw_gradient_vert", 6}, {"action_draw_ellipse", 5}, {"action_draw_ellipse_gradient", 6},
        {"action_draw_line", 4}, {"action_draw_arrow", 5}, {"action_color", 1}, {"action_colour", 1},
        {"action_font", 2}, {"action_fullscreen", 1}, {"action_snapshot", 1}, {"action_effect", 6},
};

// What the game's events and scripts saw.
int s_noLives = 0;
int s_noHealth = 0;
// Raised only by mover's user event. The child's own handler for that event does nothing, so a
// rise proves that the parent's handler ran.
int s_parentEvent = 0;
std::vector<double> s_scriptArgs;

void NoLives(CInstance*, CInstance*) { ++s_noLives; }
void NoHealth(CInstance*, CInstance*) { ++s_noHealth; }
void ParentUserEvent(CInstance*, CInstance*) { ++s_parentEvent; }
// Body of the child's own user event. It leaves the counters alone, so a test can tell it from
// ParentUserEvent.
void Nothing(CInstance*, CInstance*) {}

// Stands in for compiled script code. It records its arguments and answers 99, so a test can check
// both directions of the call.
void Script(CInstance*, CInstance*, RValue* result, int argc, RValue** args)
{
    // Keeps the arguments of the latest call alone; without this, a second call would append to
    // the first.
    s_scriptArgs.clear();
    // Reads val without looking at the kind, so tests must pass plain numbers to this script.
    for (int i = 0; i < argc; ++i) s_scriptArgs.push_back(args[i]->val);
    *result = Real(99);
}

// Object 0 "mover" answers the no-lives and no-health events; object 1 is
// a solid wall; object 2 "child" has mover as parent and its own user
// event 0 (which mover has too). One mover stands in a 640 x 480 room.
const char* kGame = R"({"header": {"room_order": [0, 1]},
    "objects": [{"name": "mover", "events": [{"type": 7, "number": 6, "code": 0}, {"type": 7, "number": 9, "code": 1},
                                             {"type": 7, "number": 10, "code": 2}]},
                {"name": "wall", "solid": true},
                {"name": "child", "parent": 0, "events": [{"type": 7, "number": 10, "code": 3}]}],
    "scripts": [{"name": "scr", "code": 4}],
    "paths": [{"name": "line", "closed": false, "points": [[0, 0], [100, 0]]}],
    "rooms": [{"name": "r0", "width": 640, "height": 480, "instances": [{"x": 100, "y": 100, "object": 0}]},
              {"name": "r1"}]})";

// Runs actions on the one mover of kGame. Act returns the raw result, Truth reads it as a number,
// and Do insists that the action left it untouched. The counters and the relative flag are
// globals, so they are reset around each test.
class Actions : public packed_game_test::PackedGame {
protected:
    void SetUp() override
    {
        PackedGame::SetUp();
        // These statics outlive a test, so counts left by an earlier one would otherwise leak into
        // this one.
        s_noLives = s_noHealth = s_parentEvent = 0;
        s_scriptArgs.clear();
        // The entries stand in the order of the "code" numbers in kGame: 0 is no_lives, 3 is
        // child_user, 4 is the script. Keep the two in step when adding one.
        Start(kGame, {{"no_lives", NoLives},
                      {"no_health", NoHealth},
                      {"parent_user", ParentUserEvent},
                      {"child_user", Nothing},
                      {"scr", packed_game_test::AsCodeEntry(Script)}});
        ASSERT_NE(Run_Room, nullptr);
        // Room r0 places a single instance, so the first active one is the mover at (100, 100).
        // The positions expected in the tests start from there.
        m_self = Run_Room->m_Active.m_pFirst;
        ASSERT_NE(m_self, nullptr);
        Argument_Relative = false;
        // Reports go to the console only: an error window would end the game.
        g_fNoErrorWindow = true;
    }
    void TearDown() override
    {
        // Both flags are globals that outlive the fixture, so they go back to false before the
        // game is taken down.
        g_fNoErrorWindow = false;
        Argument_Relative = false;
        PackedGame::TearDown();
    }

    // Runs the action with the mover as its instance. The caller owns the returned value and must
    // free it, as it may hold a string.
    RValue Act(const char* name, std::vector<RValue> args) { return Call(name, std::move(args), m_self); }
    // For actions that answer a question. The number is copied out before the result is freed.
    double Truth(const char* name, std::vector<RValue> args)
    {
        RValue r = Act(name, std::move(args));
        const double d = r.val;
        FREE_RValue(&r);
        return d;
    }
    // For actions that give no answer. A result still at -7 shows that the action did not write to
    // it; an action that does answer must go through Truth or Act instead.
    void Do(const char* name, std::vector<RValue> args)
    {
        RValue r = Act(name, std::move(args));
        EXPECT_EQ(r.val, -7) << name << " changed its result";
        FREE_RValue(&r);
    }
    // Counts the live instances of exactly this object; children of the object are not included.
    int Count(int object) const
    {
        int n = 0;
        // A killed instance stays linked in the active list with i_marked set, so the walk has to
        // skip it.
        for (CInstance* i = Run_Room->m_Active.m_pFirst; i != nullptr; i = i->i_next)
            if (i->i_objindex == object && !i->i_marked) ++n;
        return n;
    }

    // Borrowed from the room's active list, not owned by the fixture.
    CInstance* m_self = nullptr;
};

// Ids are handed out in registration order, so the names must have consecutive ids. If the first
// is n, the third must be n + 2, and an extra registration between two rows shows up as a shift.
TEST_F(Actions, EveryNameIsRegisteredInOrderWithItsCount)
{
    int first = -1;
    // The base is looked up rather than fixed, so functions registered ahead of the actions do not
    // disturb the test.
    ASSERT_TRUE(Code_Function_Find(kActions[0].name, &first));
    int expected = first;
    for (const Registered& r : kActions) {
        int id = -1;
        ASSERT_TRUE(Code_Function_Find(r.name, &id)) << r.name;
        EXPECT_EQ(Function_GetArguments(id), r.argCount) << r.name;
        EXPECT_EQ(id, expected++) << r.name << " is out of order";
    }
    // The loop cannot notice a row missing from the end of kActions; the fixed size does.
    EXPECT_EQ(std::size(kActions), 136u);
    // The placeholders share one body that does nothing; colour spellings
    // share theirs.
    const TRoutine unknown = test_support::BuiltinRoutine("action_path_old");
    for (const char* name : {"action_draw_font", "action_fill_colour", "action_line_color", "action_highscore"})
        EXPECT_EQ(test_support::BuiltinRoutine(name), unknown) << name;
}

// Every action runs with zero arguments on an instance and comes back.
TEST_F(Actions, EveryActionRunsThroughTheTable)
{
    // There is nothing to expect here: the check is that each call returns. The actions share one
    // mover and run in table order, so later ones meet what earlier ones left, including an
    // instance already marked by action_kill_object. Some report errors, such as action_webpage,
    // which relies on g_fNoErrorWindow from SetUp.
    for (const Registered& r : kActions) {
        std::vector<RValue> args;
        for (int i = 0; i < r.argCount; ++i) args.push_back(Real(0));
        RValue result = Act(r.name, std::move(args));
        FREE_RValue(&result);
    }
}

TEST_F(Actions, RelativeFlagAddsOwnValuesOnlyWhereMarked)
{
    // The flag is rounded from a number: 0.7 turns it on and 0.4, further down, turns it off.
    // Truncating would lose the first, and testing for non-zero would get the second wrong.
    Do("action_set_relative", {Real(0.7)});
    EXPECT_TRUE(Argument_Relative);
    // The mover starts at (100, 100), so adding (10, 5) gives (110, 105).
    Do("action_move_to", {Real(10), Real(5)});
    EXPECT_FLOAT_EQ(m_self->i_x, 110);
    EXPECT_FLOAT_EQ(m_self->i_y, 105);
    m_self->SetHspeed(3);
    Do("action_set_hspeed", {Real(2)});
    EXPECT_FLOAT_EQ(m_self->i_hspeed, 5);
    // An alarm that is off takes the steps as they are.
    m_self->SetTimer(3, -1);
    // The arguments are the steps, then the alarm number. Adding to the -1 of an alarm that is off
    // would give 19 instead of 20.
    Do("action_set_alarm", {Real(20), Real(3)});
    EXPECT_EQ(m_self->GetTimer(3), 20);
    // Now the alarm is running, so the steps add up: 20 + 5 = 25.
    Do("action_set_alarm", {Real(5), Real(3)});
    EXPECT_EQ(m_self->GetTimer(3), 25);
    // Unmarked: snap ignores the flag.
    Do("action_snap", {Real(32), Real(32)});
    // 110 / 32 is about 3.4, so the nearest grid line is 3 * 32 = 96.
    EXPECT_FLOAT_EQ(m_self->i_x, 96);

    Do("action_set_relative", {Real(0.4)});
    EXPECT_FALSE(Argument_Relative);
    // With the flag off the same call is absolute and lands on 10, not 106.
    Do("action_move_to", {Real(10), Real(5)});
    EXPECT_FLOAT_EQ(m_self->i_x, 10);
    // The direct setter takes a bool and writes the same global that the built-in does.
    QXZVL_action_set_relative(true);
    EXPECT_TRUE(Argument_Relative);
}

// The text has nine characters, one per direction, and a '1' marks a candidate. With a single mark
// the choice is certain, so exact values can be expected.
TEST_F(Actions, MoveChoosesAmongTheMarkedDirections)
{
    m_self->SetSpeed(3);
    // Nothing is marked, so the motion stays as it was: the speed is still 3, not 4.
    Do("action_move", {Text("000000000"), Real(4)});
    EXPECT_FLOAT_EQ(m_self->i_speed, 3);
    // The fifth character is the middle of the 3 x 3 grid and means stop; the given speed of 4 is
    // not used.
    Do("action_move", {Text("000010000"), Real(4)});
    EXPECT_FLOAT_EQ(m_self->i_speed, 0);
    // The eighth character is straight up, which is direction 90.
    Do("action_move", {Text("000000010"), Real(4)});
    EXPECT_FLOAT_EQ(m_self->i_speed, 4);
    EXPECT_FLOAT_EQ(m_self->i_direction, 90);
    // Eight characters instead of nine: the action reports the bad argument.
    Do("action_move", {Text("00000001"), Real(4)});
    EXPECT_TRUE(AnyConsoleContains("Wrong argument to action_move()."));
}

TEST_F(Actions, MotionSettersAndReversal)
{
    // Direction first, then speed: heading 0 at speed 2 gives an hspeed of 2, which the reversal
    // turns into -2.
    Do("action_set_motion", {Real(0), Real(2)});
    Do("action_reverse_xdir", {});
    EXPECT_FLOAT_EQ(m_self->i_hspeed, -2);
    Do("action_set_gravity", {Real(270), Real(0.5)});
    EXPECT_FLOAT_EQ(m_self->i_gravitydir, 270);
    EXPECT_FLOAT_EQ(m_self->i_gravity, 0.5);
    Do("action_set_friction", {Real(0.25)});
    EXPECT_FLOAT_EQ(m_self->i_friction, 0.25);
    Do("action_move_to", {Real(7), Real(8)});
    // Returns to the position the instance was created at; the action_move_to just before has not
    // changed that start.
    Do("action_move_start", {});
    EXPECT_FLOAT_EQ(m_self->i_x, 100);
    // A path position is a fraction of the path, so 3 is held to the upper end, 1.
    Do("action_path_position", {Real(3)});
    EXPECT_FLOAT_EQ(m_self->i_pathposition, 1);
}

// Without a sprite the mover may land anywhere in the room, on the grid.
TEST_F(Actions, PathIsStartedAndEndedThroughThePathBuiltins)
{
    Do("action_path", {Real(0), Real(4), Real(0), Real(1)});
    EXPECT_EQ(m_self->i_pathindex, 0);
    EXPECT_FLOAT_EQ(m_self->i_pathspeed, 4);
    // Set directly, so the speed below is added to the one the path started with: 4 + 1 = 5.
    Argument_Relative = true;
    Do("action_path_speed", {Real(1)});
    EXPECT_FLOAT_EQ(m_self->i_pathspeed, 5);
    Do("action_path_end", {});
    EXPECT_EQ(m_self->i_pathindex, -1);
}

// The planners step the mover straight at the goal in an empty room; the
// relative flag moves the goal with the mover.
TEST_F(Actions, StepsGoThroughThePlanners)
{
    // The goal is level with the mover at (100, 100), so a step of 4 changes x alone, to 104, and
    // the next planner carries it on to 108.
    Do("action_linear_step", {Real(200), Real(100), Real(4), Real(0)});
    EXPECT_FLOAT_EQ(m_self->i_x, 104);
    Do("action_potential_step", {Real(200), Real(100), Real(4), Real(0)});
    EXPECT_FLOAT_EQ(m_self->i_x, 108);
    Argument_Relative = true;
    // The goal is now an offset: (108 + 0, 100 + 50) is straight below, so x stays and y goes from
    // 100 to 104. Read as absolute, (0, 50) would pull the mover up and to the left.
    Do("action_linear_step", {Real(0), Real(50), Real(4), Real(0)});
    EXPECT_FLOAT_EQ(m_self->i_x, 108);
    EXPECT_FLOAT_EQ(m_self->i_y, 104);
}

// The landing place is random, so the test checks what holds for any outcome: both coordinates are
// multiples of 16, and x lies within the room's width of 640.
TEST_F(Actions, MoveRandomLandsOnTheGridInsideTheRoom)
{
    Do("action_move_random", {Real(16), Real(16)});
    EXPECT_EQ(std::fmod(m_self->i_x, 16.0f), 0);
    EXPECT_EQ(std::fmod(m_self->i_y, 16.0f), 0);
    EXPECT_GE(m_self->i_x, 0);
    EXPECT_LT(m_self->i_x, 640);
}

TEST_F(Actions, InstancesAreCreatedChangedAndKilled)
{
    // Creates a wall at (5, 6), moving at speed 3 in direction 90. The later counts build on this
    // one wall.
    Do("action_create_object_motion", {Real(1), Real(5), Real(6), Real(3), Real(90)});
    ASSERT_EQ(Count(1), 1);
    // The game defines objects 0 to 2, so 42 names none and the creation is reported.
    Do("action_create_object", {Real(42), Real(0), Real(0)});
    EXPECT_TRUE(AnyConsoleContains("Creating instance for non-existing object: 42"));

    // Drops the report just provoked, which would otherwise make the next check for "non-existing"
    // fail.
    m_rel.lines.clear();
    // None of the four candidates exists. The random form creates nothing and, unlike
    // action_create_object, does not report it.
    Do("action_create_object_random", {Real(40), Real(41), Real(42), Real(43), Real(0), Real(0)});
    EXPECT_FALSE(AnyConsoleContains("non-existing"));
    EXPECT_EQ(Count(1), 1);
    // One candidate of four exists, and a wall must still appear, so missing objects do not count
    // as a possible outcome of the draw.
    Do("action_create_object_random", {Real(40), Real(1), Real(42), Real(43), Real(0), Real(0)});
    EXPECT_EQ(Count(1), 2);

    Do("action_kill_object", {});
    // Killing only marks the instance, which is why m_self can still be read here.
    EXPECT_TRUE(m_self->i_marked);
}

TEST_F(Actions, TimelineAndSpriteFields)
{
    // The third argument works the other way round from what one might expect: 1 leaves the
    // timeline stopped. The fourth is the loop flag, here 0.
    Do("action_timeline_set", {Real(2), Real(0), Real(1), Real(0)});
    EXPECT_EQ(m_self->i_timelineindex, 2);
    EXPECT_FALSE(m_self->i_timelinerunning);
    EXPECT_FALSE(m_self->i_timelineloop);
    Do("action_timeline_start", {});
    EXPECT_TRUE(m_self->i_timelinerunning);
    // Moved off zero so that the reset done by the stop can be seen.
    m_self->i_timelineposition = 9;
    Do("action_timeline_stop", {});
    EXPECT_EQ(m_self->i_timelineposition, 0);
    EXPECT_FALSE(m_self->i_timelinerunning);

    Do("action_sprite_colour", {Real(0x00FF00), Real(0.5)});
    EXPECT_EQ(m_self->i_imageblend, 0x00FF00u);
    EXPECT_FLOAT_EQ(m_self->i_imagealpha, 0.5);
    // The last argument picks the mirroring, and 3 flips both axes, so scales 2 and 3 are stored
    // as -2 and -3.
    Do("action_sprite_transform", {Real(2), Real(3), Real(45), Real(3)});
    EXPECT_FLOAT_EQ(m_self->i_imagescalex, -2);
    EXPECT_FLOAT_EQ(m_self->i_imagescaley, -3);
}

// The question action asks through the player's yes/no dialog, and the
// message action shows the runner's message window with one "OK" (here no
// window exists, so it answers at once).
TEST_F(Actions, QuestionAndMessageGoToTheDialogs)
{
    // The lambda below captures nothing; it can reach these two because they are static.
    static std::string asked;
    static int answer = 0;
    DialogBackend backend{};
    backend.question = [](const char*, const char* text) {
        asked = text;
        return answer;
    };
    // backend is a local, so it has to be unset before the test ends. The checks in between are
    // EXPECTs, so a failed one still reaches that reset.
    InputQuery_SetBackend(&backend);
    for (int yes : {1, 0}) {
        answer = yes;
        EXPECT_EQ(Truth("action_if_question", {Text("Again?")}), yes);
        EXPECT_EQ(asked, "Again?");
    }
    InputQuery_SetBackend(nullptr);
    Do("action_message", {Text("Hello")});
}

TEST_F(Actions, QuestionsGiveOneOrZero)
{
    // A die with one side or fewer must say yes. NaN is tried as well because comparisons with it
    // are false, so a plain "sides <= 1" test would not catch it.
    EXPECT_EQ(Truth("action_if_dice", {Real(1)}), 1);
    EXPECT_EQ(Truth("action_if_dice", {Real(0.5)}), 1);
    EXPECT_EQ(Truth("action_if_dice", {Real(NAN)}), 1);
    // Arguments are object, number and comparison: 0 is equal, 1 less, 2 greater. One mover equals
    // 1 and is less than 2, while zero walls are not more than 0.
    EXPECT_EQ(Truth("action_if_number", {Real(0), Real(1), Real(0)}), 1);
    EXPECT_EQ(Truth("action_if_number", {Real(0), Real(2), Real(1)}), 1);
    EXPECT_EQ(Truth("action_if_number", {Real(1), Real(0), Real(2)}), 0);
    EXPECT_EQ(Truth("action_if_variable", {Real(1), Real(2), Real(1)}), 1);
    // Comparison 4 accepts equal values; comparison 2, on the next line, does not.
    EXPECT_EQ(Truth("action_if_variable", {Real(2), Real(2), Real(4)}), 1);
    EXPECT_EQ(Truth("action_if_variable", {Real(2), Real(2), Real(2)}), 0);
    EXPECT_EQ(Truth("action_if_empty", {Real(300), Real(300), Real(1)}), 1);
    EXPECT_EQ(Truth("action_if_collision", {Real(300), Real(300), Real(1)}), 0);
    // The game starts in the first of its two rooms, so there is a next room but no previous one.
    EXPECT_EQ(Truth("action_if_previous_room", {}), 0);
    EXPECT_EQ(Truth("action_if_next_room", {}), 1);
    // x = 64 is a multiple of 32. A vertical grid of 0 leaves y unchecked, so y = 30 passes; with
    // 16 it fails, as 30 leaves a remainder of 14.
    m_self->SetPosition(64, 30);
    EXPECT_EQ(Truth("action_if_aligned", {Real(32), Real(0)}), 1);
    EXPECT_EQ(Truth("action_if_aligned", {Real(32), Real(16)}), 0);

    // action_if hands its argument back as it came, even a string, so this goes through Act: Truth
    // would read the value as a number.
    RValue r = Act("action_if", {Text("yes")});
    ASSERT_EQ(KIND_RValue(&r), VALUE_STRING);
    EXPECT_STREQ(r.pRefString->get(), "yes");
    FREE_RValue(&r);
}

TEST_F(Actions, ScriptRunsWithTheFiveArguments)
{
    // The first argument picks the script, and the remaining five are what the script receives.
    // Its 99 comes back as the action's own result.
    RValue r = Act("action_execute_script", {Real(0), Real(1), Real(2), Real(3), Real(4), Real(5)});
    EXPECT_EQ(s_scriptArgs, (std::vector<double>{1, 2, 3, 4, 5}));
    EXPECT_EQ(r.val, 99);
    FREE_RValue(&r);
}

TEST_F(Actions, InheritedRunsTheParentsEvent)
{
    // Made at run time because the room holds only the mover, which has no parent.
    Do("action_create_object", {Real(2), Real(0), Real(0)});
    CInstance* child = nullptr;
    for (CInstance* i = Run_Room->m_Active.m_pFirst; i != nullptr; i = i->i_next)
        if (i->i_objindex == 2) child = i;
    ASSERT_NE(child, nullptr);
    // action_inherited learns from these globals which event is running. Type 7, number 10 is the
    // user event that both child and mover define in kGame.
    Current_Object = 2;
    Current_Event_Type = 7;
    Current_Event_Number = 10;
    RValue r = Call("action_inherited", {}, child);
    FREE_RValue(&r);
    EXPECT_EQ(s_parentEvent, 1);
    // The search starts from Current_Object, not from the instance's own object. Mover has no
    // parent, so nothing runs and the count stays at 1, though the instance is still a child.
    Current_Object = 0;
    r = Call("action_inherited", {}, child);
    FREE_RValue(&r);
    EXPECT_EQ(s_parentEvent, 1);
}

TEST_F(Actions, LivesAndHealthRunTheirEventsOnceWhenTheyRunOut)
{
    // Starts above zero, because the event belongs to the change: 3 to 0 runs it, and the repeated
    // 0 to 0 does not.
    Lives = 3;
    Do("action_set_life", {Real(0)});
    EXPECT_EQ(s_noLives, 1);
    Do("action_set_life", {Real(0)});
    EXPECT_EQ(s_noLives, 1);
    EXPECT_EQ(Truth("action_if_life", {Real(1), Real(1)}), 1);

    Health = 5;
    Argument_Relative = true;
    // Relative, so 5 - 5 = 0 and the event runs; taken as absolute, Health would end at -5.
    Do("action_set_health", {Real(-5)});
    EXPECT_EQ(Health, 0);
    EXPECT_EQ(s_noHealth, 1);

    // The flag is still on from the health step, so the scores add up: 10 + 5 = 15.
    Do("action_set_score", {Real(10)});
    Do("action_set_score", {Real(5)});
    EXPECT_EQ(Score, 15);
    EXPECT_EQ(Truth("action_if_score", {Real(15), Real(0)}), 1);
    EXPECT_EQ(Truth("action_if_score", {Real(15), Real(2)}), 0);

    // Three pairs of show flag and caption, for score, lives and health in that order.
    Do("action_set_caption", {Real(1), Text("S:"), Real(0), Text("L:"), Real(1), Text("H:")});
    EXPECT_TRUE(Score_ShowCaptionSet);
    EXPECT_FALSE(Lives_ShowCaption);
    EXPECT_STREQ(Health_Caption->get(), "H:");
}

// The table's drawing is asked for the 200 x 200 box in the room's middle.
std::vector<double> s_highscoreBox;
// Takes the place of draw_highscore and appends its arguments, so a second call would show up as
// more than four numbers.
void SpyDrawHighscore(RValue&, CInstance*, CInstance*, int argc, RValue* args)
{
    for (int i = 0; i < argc; ++i) s_highscoreBox.push_back(args[i].val);
}

TEST_F(Actions, HighscoreShowDrawsInTheMiddleOfTheRoom)
{
    s_highscoreBox.clear();
    Function_Replace("draw_highscore", SpyDrawHighscore);
    std::vector<RValue> args(11, Real(0));
    Do("action_highscore_show", args);
    // The centre of the 640 x 480 room is (320, 240); 100 either way gives 220 to 420 across and
    // 140 to 340 down.
    EXPECT_EQ(s_highscoreBox, (std::vector<double>{220, 140, 420, 340}));

    // Puts a score in the table first, so that the clearing has something to remove.
    HighScore_Add("x", 5);
    Do("action_highscore_clear", {});
    EXPECT_EQ(HighScore_Value(1), 0);
}

TEST_F(Actions, EmittersNeedCreatingAfterTheSystemIsMade)
{
    // Straight after registration the slots hold 0: emitter 0 of a new system.
    Do("action_partemit_burst", {Real(0), Real(0), Real(1)});
    EXPECT_FALSE(AnyConsoleContains("The particle emitter must first be created."));
    EXPECT_GE(Function_Action::part_syst, 0);

    // Making the system explicitly marks the emitter slots as not created, so a burst from slot 3
    // is now reported instead of run.
    Do("action_partsyst_create", {Real(0)});
    Do("action_partemit_burst", {Real(3), Real(0), Real(1)});
    EXPECT_TRUE(AnyConsoleContains("The particle emitter must first be created."));

    Do("action_parttype_create", {Real(1), Real(0), Real(-1), Real(1), Real(2), Real(0)});
    EXPECT_GE(Function_Action::part_type[1], 0);
    Do("action_partemit_create", {Real(1), Real(0), Real(0), Real(10), Real(0), Real(10)});
    EXPECT_GE(Function_Action::part_emit[1], 0);
    // Numbers that name no slot are ignored.
    Do("action_partemit_create", {Real(16), Real(0), Real(0), Real(10), Real(0), Real(10)});
    // Used as an index, -1 would write in front of the first type slot.
    Do("action_parttype_life", {Real(-1), Real(1), Real(2)});

    Do("action_partsyst_destroy", {});
    EXPECT_EQ(Function_Action::part_syst, -1);
    EXPECT_EQ(Truth("action_cd_present", {}), 1);
    EXPECT_EQ(Truth("action_cd_playing", {}), 0);
}

TEST_F(Actions, MissingResourcesAreReported)
{
    struct Case {
        const char* name;
        std::vector<double> args;
        const char* message;
    };
    // kGame defines no sprites or backgrounds, so index 7 names nothing. The four messages differ,
    // so one left on the console by an earlier case cannot satisfy a later one.
    const Case cases[] = {
            {"action_draw_sprite", {7, 0, 0, 0}, "Trying to draw a non-existing sprite."},
            {"action_draw_background", {7, 0, 0, 0}, "Trying to draw a non-existing background."},
            {"action_replace_sprite", {7, 0, 1}, "Trying to replace non-existing resource."},
            {"action_webpage", {0}, "Failed to open the webpage."},
    };
    for (const Case& c : cases) {
        std::vector<RValue> args;
        for (double d : c.args) args.push_back(Real(d));
        Do(c.name, args);
        EXPECT_TRUE(AnyConsoleContains(c.message)) << c.name;
    }
}

// The drawing actions on real pixels of a 64 x 64 device.
class ActionDrawing : public ::testing::Test {
protected:
    static constexpr int kSize = 64;
    void SetUp() override
    {
        // An ASSERT inside the helper returns from the helper alone; this wrapper makes SetUp stop
        // too when no device could be started.
        ASSERT_NO_FATAL_FAILURE(test_support::StartDeviceFrame(m_device));
        INITIALIZE_Graphics_Draw();
        Draw_Alpha = 255;
        Draw_Color = 0xFFFFFFFF;
        GR_Draw_Clear(0xFF000000);
        // No packed game is started here, so the action names have to be registered by hand before
        // Draw can call them.
        InitActionFunctions();
        // Health is a global that the bar test overwrites; TearDown puts this value back.
        m_health = Health;
    }
    void TearDown() override
    {
        Health = m_health;
        FINALIZE_Code_Function();
        GR_D3D_Finish_Frame(false);
        Draw_Color = 0xFF000000;
    }
    // Drawing is batched, so it is flushed before the read. GL counts rows from the bottom, so y =
    // 0 is read from row 63. Alpha is returned as read and takes part in the comparisons.
    uint32_t Pixel(int x, int y)
    {
        Graphics::Flush();
        return m_device.gl().ReadPixel(x, kSize - 1 - y);
    }
    // Calls with no instance, so it suits actions that draw from their arguments and the global
    // draw state.
    static void Draw(const char* name, std::vector<double> numbers)
    {
        RValue result = test_support::CallBuiltin(nullptr, nullptr, name, Reals(numbers), Real(0));
        FREE_RValue(&result);
    }

    test_support::DeviceOn m_device{kSize, kSize};
    double m_health = 100;
};

TEST_F(ActionDrawing, HealthBarZeroIsRedFiftyYellowHundredGreen)
{
    const struct {
        double health;
        uint32_t inside;
    } cases[] = {
            {100, test_support::PackRGBA(0, 255, 0, 255)},
            {50, test_support::PackRGBA(255, 255, 0, 255)},
            {0, test_support::PackRGBA(0, 0, 0, 255)},  // back index 0: no back
    };
    for (const auto& c : cases) {
        // At health 0 without a back, nothing covers the probed pixel, so the bar of the case
        // before would still be there without this clear.
        GR_Draw_Clear(0xFF000000);
        Health = c.health;
        // The bar is 40 wide, so at health 50 it fills up to about x = 20. The probe at x = 4 lies
        // inside it for both non-zero cases.
        Draw("action_draw_health", {0, 0, 40, 10, 0, 0});
        EXPECT_EQ(Pixel(4, 5), c.inside) << c.health;
    }
    // Back index 4 is white.
    GR_Draw_Clear(0xFF000000);
    Health = 0;
    Draw("action_draw_health", {0, 0, 40, 10, 4, 0});
    // At health 0 the bar has no width, so the middle shows the back.
    EXPECT_EQ(Pixel(20, 5), test_support::PackRGBA(255, 255, 255, 255));
}

TEST_F(ActionDrawing, GradientAndRectangleUseTheirColours)
{
    // Colours keep red in the low byte, so this runs from red at the top to blue at the bottom.
    Draw("action_draw_gradient_vert", {0, 0, 20, 40, 0x0000FF, 0xFF0000});
    // Read one pixel inside the ends, where the blend is only about 1/40 away from the pure
    // colour. The limits of 200 and 60 leave room for rounding.
    const uint32_t top = Pixel(10, 1), bottom = Pixel(10, 39);
    EXPECT_GT(top & 0xFF, 200u);
    EXPECT_LT((top >> 16) & 0xFF, 60u);
    EXPECT_GT((bottom >> 16) & 0xFF, 200u);
    EXPECT_LT(bottom & 0xFF, 60u);

    // Sets the draw colour that the rectangle below picks up, as that action has no colour
    // argument.
    Draw("action_colour", {0x00FF00});
    // The final 1 asks for an outline: the left edge at x = 30 is green and the centre stays
    // black.
    Draw("action_draw_rectangle", {30, 30, 50, 50, 1});
    EXPECT_EQ(Pixel(30, 40), test_support::PackRGBA(0, 255, 0, 255));
    EXPECT_EQ(Pixel(40, 40), test_support::PackRGBA(0, 0, 0, 255));
}

}  // namespace
