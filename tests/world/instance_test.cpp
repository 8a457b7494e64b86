// Instances: their defaults and the object's defaults, ids and the id map,
// the bounding box, object changes and the events around them, copying,
// destroying, motion (speed and direction in step, friction, gravity), the
// movement stage, and the built-in variables that read and write them.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <vector>

#include "../code/code_exec_fixture.h"
#include "builtin_variable.h"
#include "code/events.h"
#include "draw/sprite.h"
#include "real_value.h"
#include "code/variable_access.h"
#include "data/buffer.h"
#include "room/room.h"
#include "room/room_order.h"
#include "code/game_data.h"
#include "runtime/game_step.h"
#include "config/options.h"
#include "value/array_class.h"
#include "value/ref_string.h"
#include "value/rvalue.h"
#include "value/variable_count.h"
#include "world/builtins_instance_vars.h"
#include "world/instance.h"
#include "world/instance_change.h"
#include "world/instance_commands.h"
#include "world/object.h"

namespace {

using code_exec_test::CodeExecFixture;
using test_support::BuiltinGetter;
using test_support::BuiltinSetter;

// One run of a test event: which code ran, on which object's table, for
// which event.
struct Run {
    // Position in g_codeTable of the function that ran, which is also its template number.
    int code;
    // Taken from Current_Object at the moment of the call, so it shows whose event table was in
    // force, not which instance ran the code.
    int object;
    int type;
    int number;
};

// Used both as the size of g_codeTable and as the count SetUp hands to g_nQXCode, so a new Native
// entry needs this raised with it.
constexpr int kCodes = 4;
std::vector<Run> g_runs;

// One instantiation per table entry, so a recorded run names its own code. The instance arguments
// are ignored; the event details come from the Current_ globals that are set while the event runs.
template <int N>
void Native(CInstance*, CInstance*)
{
    g_runs.push_back({N, Current_Object, Current_Event_Type, Current_Event_Number});
}

// Entry N must hold Native<N>: Define passes a table position to CCode, and the tests then compare
// that same number with Run::code.
ZVLFuncEntry g_codeTable[kCodes] = {{"code0", Native<0>}, {"code1", Native<1>}, {"code2", Native<2>}, {"code3", Native<3>}};

// Walks the links and compares pointers, so a copy carrying the same id counts as a different
// instance.
bool InList(const SLinkedList<CInstance>& list, const CInstance* instance)
{
    for (auto* node = list.m_pFirst; node != nullptr; node = node->m_pNext)
        if (node->m_pObj == instance) return true;
    return false;
}

// Gives each test an object table and four recording codes. Much of what the tests touch is
// global, so TearDown puts back what a test may have left behind.
class InstanceTest : public CodeExecFixture {
protected:
    void SetUp() override
    {
        CodeExecFixture::SetUp();
        g_fQXC = true;
        g_pZVLFuncs = g_codeTable;
        g_nQXCode = kCodes;
        // The record is a global that outlives a test, and several tests check its exact size.
        g_runs.clear();
        Object_Init();
    }
    void TearDown() override
    {
        // Tests point Run_Room at a CRoom local to the test body, which is gone by the time this
        // runs, so the pointer is dropped before the rest of the cleanup.
        Run_Room = nullptr;
        // Both queues hold plain pointers to instances that died with the test body. Emptying them
        // also lets the next test expect a count of exactly 1.
        g_InstanceChangeArray.setLength(0);
        g_InstanceChangeDepth.setLength(0);
        option_use_fast_collision = false;
        option_fast_collision_compatibility = false;
        g_isOrvex = false;
        FINALIZE_Instance_Class();
        CodeExecFixture::TearDown();
    }

    // An object with a mask, a depth and flags of its own.
    CObjectZV* MakeObject(int index, int depth, uint32_t flags)
    {
        // Mask 7 differs from the -1 that an instance without an object gets, so a test can tell
        // that the value came from the object.
        CObjectZV* object = Object_Create(index, "thing", -1);
        object->m_depth = depth;
        object->m_maskIndex = 7;
        object->m_flags = flags;
        return object;
    }

    // Hooks table entry `code` to one event of an object. The object must already exist, because
    // the result of Object_Data is used unchecked.
    void Define(int object, int type, int number, int code)
    {
        CEvent* event = Object_Data(object)->QXCreateEvent(type, number);
        event->m_pName = "";
        event->m_code = new CCode(code, false);
    }

    double Get(bool (*getter)(CInstance*, int, RValue*), CInstance* instance, int index = 0)
    {
        // The odd starting value exposes a getter that reports success without writing a result.
        // The index matters for array variables such as alarm.
        RValue result = Real(-12345.0);
        EXPECT_TRUE(getter(instance, index, &result));
        return result.val;
    }
    // The value always arrives as a real, so any rounding, truncation or clamping seen afterwards
    // was done by the variable's own code.
    void Set(bool (*setter)(CInstance*, int, RValue*), CInstance* instance, double value, int index = 0)
    {
        RValue v = Real(value);
        EXPECT_TRUE(setter(instance, index, &v));
    }
};

TEST_F(InstanceTest, NewInstanceTakesTheObjectsDefaults)
{
    // kObjectVisible is left out on purpose: the instance must come out invisible, which shows
    // that the flag is read from the object and not assumed to be on.
    MakeObject(3, -7, kObjectSolid | kObjectPersistent);
    CInstance instance(12.5f, 40.0f, 100001, 3, true);

    // The last constructor argument is true here, and the instance is in its object's list as soon
    // as it is built. The saved-record test passes false and handles listing separately.
    EXPECT_TRUE(InList(Object_Data(3)->m_instances, &instance));
    EXPECT_EQ(instance.i_object, Object_Data(3));
    EXPECT_EQ(instance.i_spriteindex, -1);
    EXPECT_EQ(instance.i_maskindex, 7);
    EXPECT_EQ(instance.i_depth, -7.0f);
    EXPECT_TRUE(instance.i_solid);
    EXPECT_FALSE(instance.i_visible);
    EXPECT_TRUE(instance.i_persistent);
    EXPECT_EQ(instance.i_bboxdirty, 1);

    EXPECT_EQ(instance.i_xstart, 12.5f);
    EXPECT_EQ(instance.i_yprevious, 40.0f);
    EXPECT_EQ(instance.i_imagespeed, 1.0f);
    EXPECT_EQ(instance.i_imagescalex, 1.0f);
    EXPECT_EQ(instance.i_imagescaley, 1.0f);
    EXPECT_EQ(instance.i_imagealpha, 1.0f);
    EXPECT_EQ(instance.i_imageblend, 0xFFFFFFu);
    // Direction 270 points down the screen, where y grows, so gravity pulls downwards unless told
    // otherwise.
    EXPECT_EQ(instance.i_gravitydir, 270.0f);
    for (int n = 0; n < CInstance::kAlarmCount; ++n) EXPECT_EQ(instance.i_timer[n], -1);
    EXPECT_EQ(instance.i_pathindex, -1);
    EXPECT_EQ(instance.i_pathscale, 1.0f);
    EXPECT_EQ(instance.i_timelineindex, -1);
    EXPECT_EQ(instance.i_timelinespeed, 1.0f);
    EXPECT_EQ(instance.i_layer, -1);
    EXPECT_EQ(instance.i_mouseover, 2);
    EXPECT_EQ(instance.i_collisionstamp, -1);
    // The two links show that they are free in different ways: i_withlink points at itself,
    // i_testlink has a null owner.
    EXPECT_EQ(instance.i_withlink.m_pNext, &instance.i_withlink);
    EXPECT_EQ(instance.i_testlink.m_pOwner, nullptr);

    // Object index -1 reads back 0 and has no object.
    CInstance loose(0, 0, 100002, -1, true);
    EXPECT_EQ(loose.i_objindex, 0);
    EXPECT_EQ(loose.i_object, nullptr);
    EXPECT_EQ(loose.i_maskindex, -1);
    EXPECT_EQ(loose.i_depth, 0.0f);
    EXPECT_FALSE(loose.i_solid);
}

TEST_F(InstanceTest, CreationStampAndAlarmRange)
{
    // The counter is shared by all instances; the constructor stamps its current value, and the
    // movement stage later moves it on.
    CInstance::ms_CurrentCreateCounter = 41;
    CInstance instance(0, 0, 100001, -1, false);
    EXPECT_EQ(instance.i_createcounter, 41);

    // Valid alarms are 0 to 11. Writes to 12 and -1 are dropped, and reading 12 gives -1, the same
    // value as an alarm that is not set.
    instance.SetTimer(12, 5);
    instance.SetTimer(-1, 5);
    EXPECT_EQ(instance.GetTimer(12), -1);
    instance.SetTimer(11, 5);
    EXPECT_EQ(instance.GetTimer(11), 5);
}

TEST_F(InstanceTest, RoomInstancesTakeIdsAboveTheHeadersMaximum)
{
    Object_Create(0, "thing", -1);
    // New ids start one above this maximum, so 100511 makes the first instance 100512 and the
    // second 100513.
    Room_Set_maxid(100511);
    {
        // The inner scope destroys the room before the last lookup, which checks that the room's
        // instances leave the id map with it.
        CRoom room;
        CInstance* first = room.AddInstance(0, 0, 0);
        CInstance* second = room.AddInstance(0, 0, 0);
        EXPECT_EQ(first->i_id, 100512);
        EXPECT_EQ(second->i_id, 100513);
        EXPECT_EQ(CInstance::ms_ID2Instance.Find(100512), first);

        // Rekeying moves the map entry; 100000 shares 100512's bucket.
        first->SetID(100000, true);
        EXPECT_EQ(CInstance::ms_ID2Instance.Find(100512), nullptr);
        EXPECT_EQ(CInstance::ms_ID2Instance.Find(100000), first);
    }
    EXPECT_EQ(CInstance::ms_ID2Instance.Find(100000), nullptr);
    // The maximum is global and TearDown does not touch it, so the test puts it back itself.
    Room_Set_maxid(0);
}

// ---------------------------------------------------------------------------
// Bounding box

struct BoxCase {
    // Becomes the suffix of the generated test name, so it must be unique and made of letters,
    // digits and underscores.
    const char* name;
    SpriteBoxShape shape;
    float x, y, xscale, yscale, angle;
    bool truncate;
    // Given as left, top, right, bottom. Right and bottom are the last covered pixel, not one past
    // it.
    CInstanceBox expected;
};

// Needs none of the game state of InstanceTest, because Instance_SpriteBox gets the shape, the
// placement and the rounding mode as arguments.
class InstanceBox : public ::testing::TestWithParam<BoxCase> {};

TEST_P(InstanceBox, MatchesTheScaledRotatedSpriteBox)
{
    const BoxCase& c = GetParam();
    const CInstanceBox box = Instance_SpriteBox(c.shape, c.x, c.y, c.xscale, c.yscale, c.angle, c.truncate);
    EXPECT_EQ(box.left, c.expected.left);
    EXPECT_EQ(box.top, c.expected.top);
    EXPECT_EQ(box.right, c.expected.right);
    EXPECT_EQ(box.bottom, c.expected.bottom);
}

// The first two numbers are the origin, followed by left, top, right and bottom. The edges are
// inclusive, so a 32 by 16 sprite ends at 31 and 15.
const SpriteBoxShape k32x16{0, 0, 0, 0, 31, 15};
const SpriteBoxShape k32x16Centred{16, 8, 0, 0, 31, 15};
const float kNaN = std::numeric_limits<float>::quiet_NaN();

INSTANTIATE_TEST_SUITE_P(
    Instance, InstanceBox,
    ::testing::Values(
        BoxCase{"plain", k32x16, 100, 50, 1, 1, 0, false, {100, 50, 131, 65}},
        BoxCase{"mirrored_x", k32x16, 100, 50, -1, 1, 0, false, {68, 50, 99, 65}},
        BoxCase{"mirrored_y", k32x16, 100, 50, 1, -1, 0, false, {100, 34, 131, 49}},
        BoxCase{"doubled_about_centre", k32x16Centred, 100, 50, 2, 2, 0, false, {68, 34, 131, 65}},
        BoxCase{"quarter_turn", k32x16, 100, 100, 1, 1, 90, false, {100, 68, 115, 99}},
        BoxCase{"nan_angle_is_zero", k32x16, 100, 50, 1, 1, kNaN, false, {100, 50, 131, 65}},
        BoxCase{"edge_10_7_rounds_up", k32x16, 10.7f, 0, 1, 1, 0, false, {11, 0, 42, 15}},
        BoxCase{"edge_10_7_truncates", k32x16, 10.7f, 0, 1, 1, 0, true, {10, 0, 41, 15}},
        BoxCase{"edge_10_5_ties_to_even", k32x16, 10.5f, 0, 1, 1, 0, false, {10, 0, 41, 15}},
        BoxCase{"edge_11_5_ties_to_even", k32x16, 11.5f, 0, 1, 1, 0, false, {12, 0, 43, 15}},
        BoxCase{"edge_11_5_truncates", k32x16, 11.5f, 0, 1, 1, 0, true, {11, 0, 42, 15}},
        BoxCase{"nan_position_is_clamped", k32x16, kNaN, 0, 1, 1, 0, false, {0, 0, 31, 15}}),
    [](const ::testing::TestParamInfo<BoxCase>& info) { return std::string(info.param.name); });

// An instance's box through Compute_BoundingBox in each collision mode:
// fast collision truncates the edges unless its compatibility option is
// on, which rounds them (ties to even) as slow collision does.
TEST_F(InstanceTest, FastCollisionTruncatesTheBoxUnlessTheCompatibilityOptionIsOn)
{
    Sprite_Init();
    const int sprite = Sprite_AddEmpty();
    CSprite* s = Sprite_Data(sprite);
    s->m_width = 32;
    s->m_height = 16;
    s->m_numb = 1;
    s->m_bboxRight = 31;
    s->m_bboxBottom = 15;
    struct Case {
        bool fast;
        bool compatibility;
        float x;
        int left, right;  // right: 32 columns on from the quantised left, less 1
    };
    // Truncation happens in just one combination, fast without compatibility. At 10.5 both methods
    // give 10, since the tie goes to the even number; 11.5 tells them apart, with 12 when rounded
    // and 11 when truncated.
    const Case cases[] = {
        {false, false, 10.7f, 11, 42}, {false, true, 10.7f, 11, 42}, {true, false, 10.7f, 10, 41},
        {true, true, 10.7f, 11, 42},   {true, false, 10.5f, 10, 41}, {true, true, 10.5f, 10, 41},
        {false, false, 11.5f, 12, 43}, {true, false, 11.5f, 11, 42}, {true, true, 11.5f, 12, 43},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "fast " << c.fast << ", compatibility " << c.compatibility << ", x "
                                          << c.x);
        option_use_fast_collision = c.fast;
        option_fast_collision_compatibility = c.compatibility;
        // A fresh instance for each case starts with a dirty box, so the box is worked out under
        // the options just set and not carried over from the previous case.
        CInstance instance(c.x, 0.0f, 100001, -1, false);
        instance.SetSpriteIndex(sprite);
        instance.Compute_BoundingBox(false);
        EXPECT_EQ(instance.i_bbox.left, c.left);
        EXPECT_EQ(instance.i_bbox.right, c.right);
        EXPECT_EQ(instance.i_bbox.top, 0);
        EXPECT_EQ(instance.i_bbox.bottom, 15);
    }
    Sprite_Init();
}

TEST_F(InstanceTest, WithoutASpriteTheBoxIsTheTruncatedPoint)
{
    // Truncation goes towards zero, so -3.7 becomes -3, not -4. It applies although fast collision
    // is off here, where a sprite's edge at 10.9 would round to 11.
    CInstance instance(10.9f, -3.7f, 100001, -1, false);
    // Set by hand so that the check below proves the computation clears it when there is no
    // sprite.
    instance.i_precise = 1;
    instance.Compute_BoundingBox(false);
    EXPECT_EQ(instance.i_bbox.left, 10);
    EXPECT_EQ(instance.i_bbox.right, 10);
    EXPECT_EQ(instance.i_bbox.top, -3);
    EXPECT_EQ(instance.i_bbox.bottom, -3);
    EXPECT_EQ(instance.i_precise, 0);
    EXPECT_EQ(instance.i_bboxdirty, 0);
}

TEST_F(InstanceTest, SettersMarkTheBoxOnlyOnChange)
{
    CInstance instance(5, 5, 100001, -1, false);
    // Clears the dirty flag that a new instance starts with; without this the check after the
    // unchanged writes could not hold.
    instance.Compute_BoundingBox(false);
    instance.SetPosition(5, 5);
    instance.SetImageScaleX(1);
    // NaN is unequal even to itself, so a plain comparison would see a change on every write. The
    // setter has to treat it as leaving the angle at 0.
    instance.SetImageAngle(kNaN);
    instance.Set_MaskIndex(-1);
    EXPECT_EQ(instance.i_bboxdirty, 0);
    instance.SetImageScaleY(-1);
    EXPECT_EQ(instance.i_bboxdirty, 1);

    // A missing sprite resets a non-negative image index.
    instance.i_imageindex = 5.5f;
    instance.SetSpriteIndex(3);
    EXPECT_EQ(instance.i_spriteindex, 3);
    EXPECT_EQ(instance.i_imageindex, 0.0f);
    // A negative image index survives setting the sprite, while the 5.5 above was reset to 0.
    instance.i_imageindex = -1.5f;
    instance.SetSpriteIndex(3);
    EXPECT_EQ(instance.i_imageindex, -1.5f);
}

// ---------------------------------------------------------------------------
// Object changes, copies, destruction

TEST_F(InstanceTest, ObjectChangeMovesListsOnlyWhenTheStepRelinks)
{
    MakeObject(0, 10, kObjectVisible);
    MakeObject(1, 5, kObjectSolid);
    CRoom room;
    Run_Room = &room;
    // The four-argument form gives the instance a depth of its own, here 5 and 20 around the 10
    // that the middle instance takes from object 0.
    CInstance* low = room.AddInstance(0, 0, 5, 0);
    CInstance* changing = room.AddInstance(0, 0, 0);
    CInstance* high = room.AddInstance(0, 0, 20, 0);

    // Index, depth and flags switch at once, but the instance stays in the old object's list and
    // is queued. Code that walks an object's instances between the change and the relink still
    // finds it under the old object.
    changing->ChangeObjectIndex(1);
    EXPECT_EQ(changing->i_objindex, 1);
    EXPECT_EQ(changing->i_depth, 5.0f);
    EXPECT_TRUE(changing->i_solid);
    EXPECT_FALSE(changing->i_visible);
    EXPECT_TRUE(InList(Object_Data(0)->m_instances, changing));
    EXPECT_FALSE(InList(Object_Data(1)->m_instances, changing));
    ASSERT_EQ(g_InstanceChangeArray.Count(), 1);
    EXPECT_EQ(g_InstanceChangeArray[0], changing);
    ASSERT_EQ(g_InstanceChangeDepth.Count(), 1);

    // Called directly in place of the step. It moves the instance between the object lists and
    // lets go of the old object.
    changing->RelinkObjectTypes();
    EXPECT_FALSE(InList(Object_Data(0)->m_instances, changing));
    EXPECT_TRUE(InList(Object_Data(1)->m_instances, changing));
    EXPECT_EQ(changing->i_oldobject, nullptr);
    // Sorted after every instance of lower or equal depth.
    EXPECT_EQ(room.m_Active.m_pFirst, low);
    EXPECT_EQ(low->i_next, changing);
    EXPECT_EQ(changing->i_next, high);
    // The count shows that re-sorting neither lost the instance nor linked it a second time.
    EXPECT_EQ(room.m_Active.m_Count, 3);
}

TEST_F(InstanceTest, ChangeCommandRunsTheEventsAroundTheChange)
{
    MakeObject(0, 0, 0);
    MakeObject(1, 0, 0);
    // Codes are numbered in the order the events should run: Destroy and Clean Up of the old
    // object, then Pre-Create and Create of the new one.
    Define(0, EVENT_DESTROY, 0, 0);
    Define(0, EVENT_CLEAN_UP, 0, 1);
    Define(1, EVENT_PRE_CREATE, 0, 2);
    Define(1, EVENT_CREATE, 0, 3);
    CInstance instance(0, 0, 100001, 0, true);

    // Changing into the object it already has does nothing, even when events are asked for.
    Command_Change(&instance, 0, true);
    EXPECT_TRUE(g_runs.empty());

    Command_Change(&instance, 1, true);
    ASSERT_EQ(g_runs.size(), 4u);
    EXPECT_EQ(g_runs[0].code, 0);
    EXPECT_EQ(g_runs[1].code, 1);
    EXPECT_EQ(g_runs[2].code, 2);
    // The event runs on the new object's table, so the switch has taken place between Clean Up and
    // Pre-Create.
    EXPECT_EQ(g_runs[2].object, 1);
    EXPECT_EQ(g_runs[3].code, 3);

    g_runs.clear();
    // With false the object still changes, but none of the four events run.
    Command_Change(&instance, 0, false);
    EXPECT_TRUE(g_runs.empty());
    EXPECT_EQ(instance.i_objindex, 0);
    instance.RelinkObjectTypes();

    // A missing target is reported as an error and the instance keeps its object.
    Command_Change(&instance, 9, true);
    EXPECT_EQ(instance.i_objindex, 0);
    ASSERT_EQ(ErrorMessages().size(), 1u);
    EXPECT_NE(ErrorMessages()[0].find("Asking to change into non-existing object: 9"), std::string::npos);
}

TEST_F(InstanceTest, DestroyRunsItsEventsOnceAndMarks)
{
    MakeObject(0, 0, 0);
    Define(0, EVENT_DESTROY, 0, 0);
    Define(0, EVENT_CLEAN_UP, 0, 1);
    // The count is shared by the whole class, so it starts from zero here to make the single mark
    // measurable.
    CInstance::ms_markedCount = 0;
    CInstance instance(0, 0, 100001, 0, true);

    Command_Destroy(&instance);
    // The second call must find the instance already destroyed: the events stay at two and the
    // marked count at one. Destroying marks the instance and does not free it, which is why its
    // fields can still be read below.
    Command_Destroy(&instance);
    ASSERT_EQ(g_runs.size(), 2u);
    EXPECT_EQ(g_runs[0].type, EVENT_DESTROY);
    EXPECT_EQ(g_runs[1].type, EVENT_CLEAN_UP);
    EXPECT_TRUE(instance.i_destroyed);
    EXPECT_TRUE(instance.i_marked);
    EXPECT_EQ(CInstance::ms_markedCount, 1);
}

TEST_F(InstanceTest, AssignCopiesStateAndSharesVariablePayloads)
{
    MakeObject(0, 0, 0);
    CInstance source(3, 4, 100001, 0, true);
    source.i_pathposition = 0.25f;
    source.i_pathxstart = 60;
    source.i_timelinerunning = 1;
    source.i_timer[4] = 9;
    source.i_hspeed = 2;
    QXCreateString(source.InternalGetQXVar(0), "shared");
    CInstance copy(0, 0, 100002, -1, false);
    // Planted values that tell the two cases apart: Assign resets i_carriedover to 0 but leaves
    // the copy's own creation stamp of 77.
    copy.i_carriedover = 1;
    copy.i_createcounter = 77;

    // The copy takes over the id as well, so two instances now answer to 100001. The copy began
    // without an object, so its place in the object's list comes from this call.
    copy.Assign(&source, true);
    EXPECT_EQ(copy.i_id, 100001);
    EXPECT_EQ(copy.i_x, 3.0f);
    EXPECT_EQ(copy.i_pathposition, 0.25f);
    EXPECT_EQ(copy.i_pathxstart, 60.0f);
    EXPECT_TRUE(copy.i_timelinerunning);
    EXPECT_EQ(copy.i_timer[4], 9);
    EXPECT_EQ(copy.i_hspeed, 2.0f);
    EXPECT_EQ(copy.i_carriedover, 0);
    EXPECT_EQ(copy.i_createcounter, 77);
    EXPECT_TRUE(InList(Object_Data(0)->m_instances, &copy));
    // Equal pointers mean that the string is shared between the two instances, not duplicated.
    EXPECT_EQ(copy.InternalGetQXVar(0)->pRefString, source.InternalGetQXVar(0)->pRefString);
}

// ---------------------------------------------------------------------------
// Motion

TEST_F(InstanceTest, SpeedAndDirectionStayInStep)
{
    CInstance i(0, 0, 100001, -1, false);
    // The y axis points down, so a positive vertical speed is direction 270 and a negative one is
    // 90.
    i.SetVspeed(3);
    EXPECT_EQ(i.i_direction, 270.0f);
    EXPECT_EQ(i.i_speed, 3.0f);
    i.SetVspeed(-3);
    EXPECT_EQ(i.i_direction, 90.0f);
    i.SetVspeed(0);
    EXPECT_EQ(i.i_direction, 0.0f);
    EXPECT_EQ(i.i_speed, 0.0f);
    // Negative zero compares equal to zero, so the equality check above would miss it; the sign
    // bit has to be checked separately.
    EXPECT_FALSE(std::signbit(i.i_direction));

    // A 3-4-5 triangle: the speed is 5 and the direction is 360 - 53.13 = 306.87, to the right and
    // down.
    i.SetHspeed(3);
    i.SetVspeed(4);
    EXPECT_EQ(i.i_speed, 5.0f);
    EXPECT_NEAR(i.i_direction, 306.8699, 1e-3);

    // Directions wrap into the range from 0 up to but not including 360, so -90 becomes 270 and
    // both 360 and 720 become 0.
    struct {
        float set, direction;
    } wraps[] = {{-90, 270}, {720, 0}, {360, 0}, {45, 45}};
    for (const auto& w : wraps) {
        i.SetDirection(w.set);
        EXPECT_EQ(i.i_direction, w.direction) << w.set;
    }

    i.SetDirection(90);
    i.SetSpeed(2);
    // Compared exactly: the cosine of 90 degrees in floating point leaves a tiny residue, which
    // the setter must not let through.
    EXPECT_EQ(i.i_hspeed, 0.0f);
    EXPECT_EQ(i.i_vspeed, -2.0f);

    // Adds the vector (-2, 0) to the current (0, -2). The sum (-2, -2) points up and to the left,
    // which is 135 degrees.
    i.AddTo_Speed(180, 2);
    EXPECT_EQ(i.i_hspeed, -2.0f);
    EXPECT_EQ(i.i_direction, 135.0f);
}

TEST_F(InstanceTest, FrictionSlowsWithoutReversingAndGravityAccelerates)
{
    CInstance i(0, 0, 100001, -1, false);
    // Friction of 1 is more than the speed of 0.5, so the speed must stop at 0 and not swing to
    // -0.5.
    i.SetSpeed(0.5f);
    i.i_friction = 1;
    i.Adapt_Speed();
    EXPECT_EQ(i.i_speed, 0.0f);
    EXPECT_EQ(i.i_hspeed, 0.0f);
    i.Adapt_Speed();  // at rest: friction never starts motion
    EXPECT_EQ(i.i_speed, 0.0f);

    // Friction works towards zero from either side, so -3 becomes -2. The direction stays at 0,
    // which leaves the horizontal speed negative.
    i.SetSpeed(-3);
    i.Adapt_Speed();
    EXPECT_EQ(i.i_speed, -2.0f);
    EXPECT_EQ(i.i_hspeed, -2.0f);

    CInstance falling(0, 0, 100002, -1, false);
    falling.i_gravity = 0.5f;
    for (int step = 1; step <= 3; ++step) {
        falling.Adapt_Speed();
        EXPECT_EQ(falling.i_vspeed, 0.5f * static_cast<float>(step));
        // A tolerance is needed here because the cosine of 270 degrees may leave a small sideways
        // residue.
        EXPECT_NEAR(falling.i_hspeed, 0.0f, 1e-6f);
    }
    EXPECT_EQ(falling.i_direction, 270.0f);
}

TEST_F(InstanceTest, MovementStageAppliesVelocityAfterFriction)
{
    Object_Create(0, "thing", -1);
    CRoom room;
    Run_Room = &room;
    CInstance* a = room.AddInstance(10, 10, 0);
    CInstance* b = room.AddInstance(0, 0, 0);
    // With friction taken off first, x becomes 10 + (3 - 1) = 12; moving before friction would
    // give 13. Gravity is likewise added before the move, so b reaches y 1 in its first step.
    a->SetSpeed(3);
    a->i_friction = 1;
    b->i_gravity = 1;
    b->i_marked = 1;  // marked instances still in the list move too
    const int64_t counter = CInstance::ms_CurrentCreateCounter;

    EXPECT_FALSE(HandleInstanceMovement(false));
    EXPECT_EQ(a->i_x, 12.0f);
    EXPECT_EQ(a->i_y, 10.0f);
    EXPECT_EQ(b->i_y, 1.0f);
    // Two instances moved but the counter rose by one, so it advances once per stage and not once
    // per instance.
    EXPECT_EQ(CInstance::ms_CurrentCreateCounter, counter + 1);
}

TEST_F(InstanceTest, AnimationAdvancesTheImageWithoutEndingWithoutFrames)
{
    MakeObject(0, 0, 0);
    // Defined so that an animation end raised for an instance without frames would show up in
    // g_runs.
    Define(0, EVENT_OTHER, 7, 0);
    CInstance instance(0, 0, 100001, 0, true);
    instance.i_imagespeed = 0.5f;
    Instance_Animate(&instance);
    Instance_Animate(&instance);
    Instance_Animate(&instance);
    // Three advances of 0.5 add up to 1.5; with no frames there is nothing to wrap the index
    // around.
    EXPECT_EQ(instance.i_imageindex, 1.5f);
    EXPECT_TRUE(g_runs.empty());
}

// ---------------------------------------------------------------------------
// Built-in variables

TEST_F(InstanceTest, MotionVariablesWriteThroughTheSetters)
{
    CInstance i(0, 0, 100001, -1, false);
    Set(BuiltinSetter("hspeed"), &i, 0);
    Set(BuiltinSetter("vspeed"), &i, 3);
    EXPECT_EQ(Get(BuiltinGetter("direction"), &i), 270.0);
    EXPECT_EQ(Get(BuiltinGetter("speed"), &i), 3.0);
    // Turning keeps the speed of 3, so the velocity becomes 3 to the left.
    Set(BuiltinSetter("direction"), &i, 180);
    EXPECT_EQ(Get(BuiltinGetter("hspeed"), &i), -3.0);
    Set(BuiltinSetter("friction"), &i, 0.25);
    Set(BuiltinSetter("gravity"), &i, 2);
    Set(BuiltinSetter("gravity_direction"), &i, 90);
    EXPECT_EQ(Get(BuiltinGetter("friction"), &i), 0.25);
    EXPECT_EQ(Get(BuiltinGetter("gravity"), &i), 2.0);
    EXPECT_EQ(Get(BuiltinGetter("gravity_direction"), &i), 90.0);
    Set(BuiltinSetter("xstart"), &i, 7);
    Set(BuiltinSetter("yprevious"), &i, 8);
    EXPECT_EQ(Get(BuiltinGetter("xstart"), &i), 7.0);
    EXPECT_EQ(Get(BuiltinGetter("yprevious"), &i), 8.0);
}

TEST_F(InstanceTest, PositionWritesMoveTheBoxOnlyOnChange)
{
    CInstance i(20, 30, 100001, -1, false);
    // This read is also what brings the box up to date and clears the dirty flag, which the check
    // after the next write relies on.
    EXPECT_EQ(Get(BuiltinGetter("bbox_right"), &i), 20.0);
    Set(BuiltinSetter("x"), &i, 20);
    EXPECT_EQ(i.i_bboxdirty, 0);
    Set(BuiltinSetter("x"), &i, 30.6);
    EXPECT_EQ(i.i_bboxdirty, 1);
    // Reading the edge recomputes the dirty box. Without a sprite it is the truncated point, so
    // 30.6 gives 30.
    EXPECT_EQ(Get(BuiltinGetter("bbox_right"), &i), 30.0);
    EXPECT_EQ(Get(BuiltinGetter("bbox_bottom"), &i), 30.0);
    EXPECT_EQ(Get(BuiltinGetter("sprite_width"), &i), 0.0);
}

TEST_F(InstanceTest, FlagImageAndPathVariablesConvertAsDocumented)
{
    CInstance i(0, 0, 100001, -1, false);
    struct Case {
        bool (*setter)(CInstance*, int, RValue*);
        bool (*getter)(CInstance*, int, RValue*);
        double written, read;
    } cases[] = {
        {BuiltinSetter("visible"), BuiltinGetter("visible"), -1, 1},
        {BuiltinSetter("solid"), BuiltinGetter("solid"), 0.2, 0},
        {BuiltinSetter("timeline_running"), BuiltinGetter("timeline_running"), -1, 0},
        {BuiltinSetter("timeline_loop"), BuiltinGetter("timeline_loop"), 1, 1},
        {BuiltinSetter("sprite_index"), BuiltinGetter("sprite_index"), 2.9, 2},
        {BuiltinSetter("mask_index"), BuiltinGetter("mask_index"), 2.5, 2},
        {BuiltinSetter("image_blend"), BuiltinGetter("image_blend"), 255.5, 256},
        {BuiltinSetter("path_position"), BuiltinGetter("path_position"), 1.5, 1},
        {BuiltinSetter("path_positionprevious"), BuiltinGetter("path_positionprevious"), -2, 0},
        {BuiltinSetter("path_endaction"), BuiltinGetter("path_endaction"), 2.6, 3},
        {BuiltinSetter("timeline_index"), BuiltinGetter("timeline_index"), 4, 4},
        {BuiltinSetter("image_alpha"), BuiltinGetter("image_alpha"), 0.5, 0.5},
        {BuiltinSetter("image_xscale"), BuiltinGetter("image_xscale"), -2, -2},
        {BuiltinSetter("layer"), BuiltinGetter("layer"), 99999, -1},
    };
    // The conversions differ by variable: sprite_index cuts 2.9 to 2, path_endaction rounds 2.6 to
    // 3, path_position is held within 0 to 1, and -1 counts as true for visible but false for
    // timeline_running.
    for (const Case& c : cases) {
        Set(c.setter, &i, c.written);
        EXPECT_EQ(Get(c.getter, &i), c.read) << c.written;
    }
    // The getter answered -1 for a layer that does not exist, yet the field keeps the number that
    // was written.
    EXPECT_EQ(i.i_layer, 99999);
    EXPECT_EQ(Get(BuiltinGetter("image_number"), &i), 0.0);

    // image_single.
    i.i_imageindex = 1.25f;
    Set(BuiltinSetter("image_speed"), &i, 0.5);
    // While the image speed is not zero, image_single reads -1. Writing 2 selects that image and
    // stops the animation; writing -1 sets the speed to 1, not back to the earlier 0.5, and leaves
    // the image alone.
    EXPECT_EQ(Get(BuiltinGetter("image_single"), &i), -1.0);
    Set(BuiltinSetter("image_single"), &i, 2);
    EXPECT_EQ(i.i_imageindex, 2.0f);
    EXPECT_EQ(i.i_imagespeed, 0.0f);
    EXPECT_EQ(Get(BuiltinGetter("image_single"), &i), 2.0);
    Set(BuiltinSetter("image_single"), &i, -1);
    EXPECT_EQ(i.i_imagespeed, 1.0f);
    EXPECT_EQ(i.i_imageindex, 2.0f);

    // Alarms: an index outside 0 .. 11 selects alarm 0.
    Set(BuiltinSetter("alarm"), &i, 30, 15);
    EXPECT_EQ(i.i_timer[0], 30);
    EXPECT_EQ(Get(BuiltinGetter("alarm"), &i, 3), -1.0);
}

TEST_F(InstanceTest, DepthWritesQueueTheInstanceOnce)
{
    CInstance i(0, 0, 100001, -1, false);
    Set(BuiltinSetter("depth"), &i, 5);
    // The same value again is no change. The later write of 6 is one, but the instance is already
    // waiting in the queue and must not be entered twice.
    Set(BuiltinSetter("depth"), &i, 5);
    EXPECT_EQ(Get(BuiltinGetter("depth"), &i), 5.0);
    Set(BuiltinSetter("depth"), &i, 6);
    ASSERT_EQ(g_InstanceChangeDepth.Count(), 1);
    EXPECT_EQ(g_InstanceChangeDepth[0], &i);
}

TEST_F(InstanceTest, AccessorsNeedAnInstance)
{
    RValue result = Real(1.0);
    // Without an instance the accessors report failure through their return value instead of
    // reaching through the null pointer.
    EXPECT_FALSE(BuiltinGetter("x")(nullptr, 0, &result));
    EXPECT_FALSE(BuiltinSetter("speed")(nullptr, 0, &result));
}

// The saved-game record: every field and the variable slots come back
// into a new instance, the box is written left, right, top, bottom, a
// record of fewer variables fills the first slots with a warning, and a
// record cut short or naming an object the game lacks is refused.
TEST_F(InstanceTest, SavedRecordRoundTripsAndRefusesDamage)
{
    MakeObject(3, -7, kObjectSolid);
    // Sets how many variable slots a record carries. It is global and this fixture's TearDown does
    // not reset it, hence the 0 at the end of the test.
    g_nInstanceVariables = 2;
    CInstance saved(12.5f, 40.0f, 100007, 3, false);
    saved.i_imagescalex = 2.0f;
    saved.i_imageblend = 0x123456;
    saved.i_hspeed = 3.25f;
    saved.i_timer[11] = 9;
    saved.i_pathposition = 0.5f;
    saved.i_timelinerunning = 1;
    saved.i_layer = 4;
    // Marks the box as current, so the hand-written edges below can be expected in the record
    // unchanged.
    saved.i_bboxdirty = 0;
    saved.i_bbox = {1, 2, 3, 4};  // left, top, right, bottom
    RValue text{};
    QXCreateString(&text, "kept");
    SET_RValue(Variable_SlotValue(&saved, 0), &text, ARRAY_INDEX_NO_INDEX);
    // The slot must hold its own reference to the string, since it is saved after this one is
    // released.
    FREE_RValue(&text);
    *Variable_SlotValue(&saved, 1) = Real(-2.5);
    Buffer_Standard buffer(16, eBuffer_Format_Grow, 1);
    saved.Serialise(&buffer);
    const int length = buffer.Tell();
    int32_t box[4];
    // The box starts after 27 four-byte fields, at byte 108. Fields added before it would move
    // this offset and the damage offsets used further down.
    std::memcpy(box, buffer.Data() + 4 * 27, sizeof box);
    EXPECT_EQ(box[0], 1);
    EXPECT_EQ(box[1], 3);
    EXPECT_EQ(box[2], 2);
    EXPECT_EQ(box[3], 4);

    // Two more variables in the loading game: a warning, the first two
    // slots filled, the others left unset.
    g_nInstanceVariables = 4;
    buffer.Seek(eBuffer_Seek_Start, 0);
    test_support::RecordingConsole debug;
    test_support::ConsoleRoute route{dbg_csol, debug};
    // Built with id 0 and an object index this test has not created, so the matching values below
    // must have come from the record.
    CInstance loaded(0, 0, 0, 0, false);
    ASSERT_TRUE(loaded.DeSerialise(&buffer, false));
    // The load has to consume exactly what the save wrote, even though this game has more
    // variables than the record.
    EXPECT_EQ(buffer.Tell(), length);
    EXPECT_EQ(loaded.i_id, 100007);
    EXPECT_EQ(loaded.i_objindex, 3);
    EXPECT_EQ(loaded.i_x, 12.5f);
    EXPECT_EQ(loaded.i_imagescalex, 2.0f);
    EXPECT_EQ(loaded.i_imageblend, 0x123456u);
    EXPECT_EQ(loaded.i_hspeed, 3.25f);
    EXPECT_EQ(loaded.i_timer[11], 9);
    EXPECT_EQ(loaded.i_pathposition, 0.5f);
    EXPECT_EQ(loaded.i_timelinerunning, 1);
    EXPECT_EQ(loaded.i_layer, 4);
    EXPECT_EQ(loaded.i_depth, -7.0f);
    // Loaded with false, the instance knows its object but is not entered in that object's list.
    EXPECT_FALSE(InList(Object_Data(3)->m_instances, &loaded));
    EXPECT_TRUE(debug.Has("WARNING! game_load variable mismatch - unpredictable results!\n"));
    EXPECT_STREQ(Variable_SlotValue(&loaded, 0)->pRefString->get(), "kept");
    EXPECT_EQ(Variable_SlotValue(&loaded, 1)->val, -2.5);
    EXPECT_EQ(KIND_RValue(Variable_SlotValue(&loaded, 2)), VALUE_UNSET);

    // Back to the saved count, so the refusals below come from the damage and not from differing
    // variables.
    g_nInstanceVariables = 2;
    // The cuts leave nothing, stop inside the second field, stop at byte 120 just before the last
    // edge of the box, and drop only the final byte.
    for (int cut : {0, 7, 4 * 30, length - 1}) {
        // The buffer is made at least one byte long; for the empty case the position is moved past
        // that byte, so nothing is left to read.
        Buffer_Standard shortened(cut > 0 ? cut : 1, eBuffer_Format_Fixed, 1);
        std::memcpy(shortened.Data(), buffer.Data(), static_cast<size_t>(cut));
        if (cut == 0) shortened.Seek(eBuffer_Seek_Start, 1);
        CInstance refused(0, 0, 0, 0, false);
        EXPECT_FALSE(refused.DeSerialise(&shortened, true)) << cut;
    }
    // The object index is the third four-byte field. The record length is well above 3, the one
    // object this test creates.
    std::memcpy(buffer.Data() + 8, &length, 4);  // an object index the game lacks
    buffer.Seek(eBuffer_Seek_Start, 0);
    CInstance foreign(0, 0, 0, 0, false);
    testing::internal::CaptureStderr();
    EXPECT_FALSE(foreign.DeSerialise(&buffer, true));
    EXPECT_NE(testing::internal::GetCapturedStderr().find("which the game does not have"), std::string::npos);
    g_nInstanceVariables = 0;
}

}  // namespace
