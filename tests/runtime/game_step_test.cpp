// The game step, run through the headless harness on packed games whose
// events are native functions that log what ran: the order of the stages,
// the queued changes applied after every stage, the early stop when a room
// change is pending, and instances made during a pass that do not take part
// in it.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "code/events.h"
#include "graphics_device.h"
#include "headless_harness.h"
#include "render/gl_api.h"
#include "room/room.h"
#include "config/room_change.h"
#include "value/random.h"
#include "world/instance.h"
#include "startup_test_support.h"

namespace {

// One event run: the frame it ran in (-1 during start-up), the instance and
// the event.
struct Entry {
    int frame;
    int id;
    int type;
    int number;
    bool operator==(const Entry&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Entry& e)
{
    return out << "{frame " << e.frame << ", id " << e.id << ", " << e.type << "/" << e.number << "}";
}

int s_frame = -1;
std::vector<Entry> s_trace;
// What an event does besides logging, by (object, type, number).
std::map<std::tuple<int, int, int>, std::function<void(CInstance*)>> s_actions;

// The one native function of the test game: every event runs it.
void LogEvent(CInstance* self, CInstance*)
{
    s_trace.push_back({s_frame, self->i_id, Current_Event_Type, Current_Event_Number});
    auto it = s_actions.find({self->i_objindex, Current_Event_Type, Current_Event_Number});
    if (it != s_actions.end()) it->second(self);
}

constexpr int kFirstId = 100001;

class GameStep : public startup_test::StartupFixture {
protected:
    void SetUp() override
    {
        StartupFixture::SetUp();
        s_frame = -1;
        s_trace.clear();
        s_actions.clear();
    }
    void TearDown() override
    {
        m_game.Stop();
        s_actions.clear();
        StartupFixture::TearDown();
    }

    // Starts a game of the given objects and rooms (JSON arrays); `more`
    // adds header keys and top-level sections (each starting with a comma).
    void Start(const std::string& objects, const std::string& rooms, const std::string& headerMore = "",
               const std::string& more = "")
    {
        harness::GameSetup setup;
        setup.json = R"({"header": {"room_order": [0, 1])" + headerMore + R"(}, "objects": )" + objects +
                     R"(, "rooms": )" + rooms + more + "}";
        setup.code = {{"log_event", LogEvent}};
        ASSERT_TRUE(m_game.Start(setup)) << m_game.Error() << ": " << DebugText();
    }

    std::string DebugText() const
    {
        std::string text;
        for (const std::string& line : m_dbg.m_lines) text += line;
        return text;
    }

    void Frames(int n)
    {
        for (int i = 0; i < n; ++i) {
            s_frame = m_game.Frame();
            m_game.RunFrames(1);
        }
    }

    // The entries of one frame.
    static std::vector<Entry> FrameTrace(int frame)
    {
        std::vector<Entry> out;
        for (const Entry& e : s_trace)
            if (e.frame == frame) out.push_back(e);
        return out;
    }

    harness::HeadlessGame m_game;
};

// An object with the step-stage events, all logging.
const char* kStagesObject = R"([{"name": "o", "events": [
    {"type": 0, "number": 0, "code": 0}, {"type": 3, "number": 1, "code": 0},
    {"type": 2, "number": 0, "code": 0}, {"type": 2, "number": 3, "code": 0},
    {"type": 3, "number": 0, "code": 0}, {"type": 3, "number": 2, "code": 0},
    {"type": 7, "number": 2, "code": 0}, {"type": 7, "number": 4, "code": 0},
    {"type": 8, "number": 0, "code": 0}]}])";
const char* kTwoRooms = R"([{"name": "r0", "instances": [{"x": 10, "y": 10, "object": 0}]},
                            {"name": "r1"}])";

TEST_F(GameStep, StagesRunInTheirFixedOrder)
{
    // The create event sets alarm 0 to fire in the second step, alarm 3 to
    // 0 (stopped without firing).
    s_actions[{0, EVENT_CREATE, 0}] = [](CInstance* self) {
        self->SetTimer(0, 2);
        self->SetTimer(3, 0);
    };
    Start(kStagesObject, kTwoRooms);
    Frames(3);

    const int id = kFirstId;
    const std::vector<Entry> start = {{-1, id, 0, 0}, {-1, id, 7, 2}, {-1, id, 7, 4}};
    EXPECT_EQ(FrameTrace(-1), start);
    const std::vector<Entry> plain = {{0, id, 3, 1}, {0, id, 3, 0}, {0, id, 3, 2}, {0, id, 8, 0}};
    EXPECT_EQ(FrameTrace(0), plain);
    const std::vector<Entry> withAlarm = {{1, id, 3, 1}, {1, id, 2, 0}, {1, id, 3, 0}, {1, id, 3, 2}, {1, id, 8, 0}};
    EXPECT_EQ(FrameTrace(1), withAlarm);
    EXPECT_EQ(FrameTrace(2).size(), 4u);  // the alarm is off again
}

TEST_F(GameStep, ARoomChangeInBeginStepStopsTheStep)
{
    s_actions[{0, EVENT_STEP, 1}] = [](CInstance*) { New_Room = 1; };
    Start(kStagesObject, kTwoRooms);
    Frames(1);
    const std::vector<Entry> stopped = {{0, kFirstId, 3, 1}};
    EXPECT_EQ(FrameTrace(0), stopped);
    EXPECT_EQ(Current_Room, 1);
    EXPECT_EQ(New_Room, -1);
}

TEST_F(GameStep, InstancesMadeDuringAPassTakeNoPartInIt)
{
    // The first instance makes another in its step event, once.
    s_actions[{0, EVENT_STEP, 0}] = [](CInstance* self) {
        if (self->i_id == kFirstId && s_frame == 0) Run_Room->AddInstance(50, 50, 0);
    };
    Start(kStagesObject, kTwoRooms);
    Frames(2);
    const int made = kFirstId + 1;
    // Drawing walks the room by depth from the back: of two instances of
    // one depth the later one is behind, so it draws first.
    const std::vector<Entry> first = {{0, kFirstId, 3, 1}, {0, kFirstId, 3, 0}, {0, kFirstId, 3, 2},
                                      {0, made, 3, 2},     {0, made, 8, 0},     {0, kFirstId, 8, 0}};
    EXPECT_EQ(FrameTrace(0), first);
    const std::vector<Entry> second = {{1, kFirstId, 3, 1}, {1, made, 3, 1}, {1, kFirstId, 3, 0}, {1, made, 3, 0},
                                       {1, kFirstId, 3, 2}, {1, made, 3, 2}, {1, made, 8, 0}, {1, kFirstId, 8, 0}};
    EXPECT_EQ(FrameTrace(1), second);
}

TEST_F(GameStep, QueuedObjectChangesApplyBeforeTheNextStage)
{
    // Object 0 changes into object 1 in its begin step; the step stage
    // already runs object 1's step event for it.
    const char* objects = R"([{"name": "a", "events": [{"type": 3, "number": 1, "code": 0},
                                                      {"type": 3, "number": 0, "code": 0}]},
                              {"name": "b", "events": [{"type": 3, "number": 0, "code": 0},
                                                      {"type": 3, "number": 2, "code": 0}]}])";
    s_actions[{0, EVENT_STEP, 1}] = [](CInstance* self) { self->ChangeObjectIndex(1); };
    Start(objects, kTwoRooms);
    Frames(1);
    const std::vector<Entry> changed = {{0, kFirstId, 3, 1}, {0, kFirstId, 3, 0}, {0, kFirstId, 3, 2}};
    EXPECT_EQ(FrameTrace(0), changed);
    EXPECT_EQ(m_game.InstanceReal(kFirstId, "object_index"), 1.0);
}

// Alarms count down only while running: 1 fires in the very next step, 0
// set by the game stops the alarm without firing, -1 stays off.
TEST_F(GameStep, EventStageAlarmsFireWhenTheyReachZero)
{
    s_actions[{0, EVENT_CREATE, 0}] = [](CInstance* self) {
        self->SetTimer(0, 1);
        self->SetTimer(3, 0);
    };
    Start(kStagesObject, kTwoRooms);
    Frames(2);
    std::vector<int> fired;
    for (const Entry& e : s_trace)
        if (e.type == EVENT_ALARM) fired.push_back(e.frame * 100 + e.number);
    EXPECT_EQ(fired, std::vector<int>{0});  // alarm 0 in frame 0, alarm 3 never
    CInstance* instance = CInstance::ms_ID2Instance.Find(kFirstId);
    ASSERT_NE(instance, nullptr);
    EXPECT_EQ(instance->GetTimer(0), -1);
    EXPECT_EQ(instance->GetTimer(3), -1);
}

// Outside Room fires once per exit; Intersect Boundary, for an instance
// without sprite or mask, in every step its point is outside the room.
TEST_F(GameStep, EventStageOutsideRoomOncePerExitAndBoundaryEveryStep)
{
    const char* objects = R"([{"name": "o", "events": [{"type": 7, "number": 0, "code": 0},
                                                      {"type": 7, "number": 1, "code": 0}]}])";
    Start(objects, R"([{"name": "r0", "width": 100, "height": 100, "instances": [{"x": 50, "y": 50, "object": 0}]},
                       {"name": "r1"}])");
    CInstance* instance = CInstance::ms_ID2Instance.Find(kFirstId);
    ASSERT_NE(instance, nullptr);
    // Inside, outside, outside, inside, outside again.
    const float xs[] = {50, 150, 160, 50, -5};
    for (float x : xs) {
        instance->SetPosition(x, 50);
        Frames(1);
    }
    std::vector<std::pair<int, int>> events;  // (frame, number)
    for (const Entry& e : s_trace) events.emplace_back(e.frame, e.number);
    const std::vector<std::pair<int, int>> expected = {{1, 0}, {1, 1}, {2, 1}, {4, 0}, {4, 1}};
    EXPECT_EQ(events, expected);
}

// The harness: key presses and releases land at the start of their frame,
// the random seed is pinned, and global variables are read between frames.
TEST_F(GameStep, HarnessInjectsKeysPinsTheSeedAndReadsGlobals)
{
    s_actions[{0, EVENT_STEP, 0}] = [](CInstance*) { harness::SetGlobalSlot(0, s_frame * 10.0); };
    harness::GameSetup setup;
    setup.json = std::string(R"({"header": {"room_order": [0]}, "objects": )") + kStagesObject +
                R"(, "rooms": [{"name": "r0", "instances": [{"object": 0}]}]})";
    setup.code = {{"log_event", LogEvent}};
    setup.variables = {"score_kept"};
    setup.seed = 1234;
    ASSERT_TRUE(m_game.Start(setup)) << m_game.Error() << ": " << DebugText();
    EXPECT_EQ(g_nRandSeed, 1234u);

    m_game.PressKey(1, 'A');
    m_game.ReleaseKey(3, 'A');
    std::vector<bool> down;
    for (int i = 0; i < 4; ++i) {
        Frames(1);
        down.push_back(m_game.KeyDown('A'));
    }
    EXPECT_EQ(down, (std::vector<bool>{false, true, true, false}));
    EXPECT_EQ(m_game.GlobalReal("score_kept"), 30.0);
    EXPECT_EQ(m_game.InstanceReal(kFirstId, "x"), 0.0);
}

// The view events of frame `frame` for one instance: the event numbers
// (40 + v Outside View v, 50 + v Boundary View v).
std::vector<int> ViewEvents(int frame, int id)
{
    std::vector<int> out;
    for (const Entry& e : s_trace)
        if (e.frame == frame && e.id == id && e.type == EVENT_OTHER && e.number >= 40) out.push_back(e.number);
    return out;
}

// A point instance (no sprite), a 10 x 10 box instance, both with Outside
// View 0 and Boundary View 0, and a box whose object has the events of
// view 1 only.
const char* kViewObjects = R"([
    {"name": "point", "events": [{"type": 7, "number": 40, "code": 0}, {"type": 7, "number": 50, "code": 0}]},
    {"name": "box", "sprite": 0, "events": [{"type": 7, "number": 40, "code": 0}, {"type": 7, "number": 50, "code": 0}]},
    {"name": "view1", "sprite": 0, "events": [{"type": 7, "number": 41, "code": 0}, {"type": 7, "number": 51, "code": 0}]}])";
const char* kViewSprite = R"(, "sprites": [{"name": "s", "width": 10, "height": 10, "bbox_mode": "full"}])";
constexpr int kPoint = kFirstId, kBox = kFirstId + 1, kView1Box = kFirstId + 2;

// A 400 x 400 room whose views are on (or not), with the given views.
std::string ViewRoom(bool enabled, const std::string& views)
{
    return std::string(R"([{"name": "r0", "width": 400, "height": 400, "enable_views": )") +
           (enabled ? "true" : "false") + R"(, "views": )" + views + R"(, "instances": [
        {"x": 150, "y": 150, "object": 0}, {"x": 150, "y": 150, "object": 1}, {"x": 150, "y": 150, "object": 2}]},
        {"name": "r1"}])";
}
const char* kView0 = R"([{"visible": true, "xview": 100, "yview": 100, "wview": 100, "hview": 100}])";
const char* kOlderFormat = R"(, "generation": 1)";

struct ViewCase {
    const char* what;
    float px, py;  // the point instance
    float bx, by;  // the box instances
    std::vector<int> point, box;
};

// Places the instances of each case, runs a frame and compares the view
// events that ran.
void CheckViewCases(std::function<void(int)> frames, const std::vector<ViewCase>& cases)
{
    CInstance* point = CInstance::ms_ID2Instance.Find(kPoint);
    CInstance* box = CInstance::ms_ID2Instance.Find(kBox);
    CInstance* view1Box = CInstance::ms_ID2Instance.Find(kView1Box);
    ASSERT_TRUE(point != nullptr && box != nullptr && view1Box != nullptr);
    for (const ViewCase& c : cases) {
        SCOPED_TRACE(c.what);
        point->SetPosition(c.px, c.py);
        box->SetPosition(c.bx, c.by);
        view1Box->SetPosition(c.bx, c.by);
        const int frame = s_frame + 1;
        frames(1);
        EXPECT_EQ(ViewEvents(frame, kPoint), c.point);
        EXPECT_EQ(ViewEvents(frame, kBox), c.box);
        // Its object has the events of view 1 only, which is not visible.
        EXPECT_EQ(ViewEvents(frame, kView1Box), std::vector<int>{});
    }
}

// View 0 covers 100..200 on both axes. Outside View fires in every step in
// which the instance is outside; Boundary View only for a box that is
// neither beyond a side nor strictly inside.
TEST_F(GameStep, EventStageViewEventsOfAnAxisAlignedView)
{
    Start(kViewObjects, ViewRoom(true, kView0), kOlderFormat, kViewSprite);
    CInstance* box = CInstance::ms_ID2Instance.Find(kBox);
    ASSERT_NE(box, nullptr);
    box->SetPosition(150, 150);
    box->Compute_BoundingBox(true);
    const float reach = static_cast<float>(box->i_bbox.right - 150);  // right side of the box from its x
    ASSERT_GT(reach, 0.0f);
    CheckViewCases([this](int n) { Frames(n); },
                   {{"both inside", 150, 150, 150, 150, {}, {}},
                    {"the point on the right edge, the box across it", 200, 150, 195, 150, {}, {50}},
                    {"the box touching the right edge from inside", 150, 150, 200 - reach, 150, {}, {50}},
                    {"the box's left side on the right edge", 150, 150, 200, 150, {}, {50}},
                    {"both beyond the right side", 201, 150, 201, 150, {40}, {40}},
                    {"still outside: again", 201, 150, 201, 150, {40}, {40}},
                    {"both above the view", 150, 99, 150, 80, {40}, {40}},
                    {"the box across the top edge", 150, 100, 150, 95, {}, {50}}});
}

// Turned 45 degrees, view 0 sees a diamond about (150, 150) whose corners
// lie 70.7 away; the rectangle around it is 79..220. A negative angle
// counts as not turned.
TEST_F(GameStep, EventStageViewEventsOfATurnedView)
{
    Start(kViewObjects, ViewRoom(true, kView0), kOlderFormat, kViewSprite);
    Run_Room->m_Views[0].m_angle = 45.0f;
    CheckViewCases([this](int n) { Frames(n); },
                   {{"both inside the diamond", 150, 150, 145, 145, {}, {}},
                    {"inside the rectangle, outside the diamond", 105, 105, 80, 80, {40}, {40}},
                    {"the box across the diamond's edge", 150, 150, 80, 145, {}, {50}},
                    {"the box beyond the rectangle", 150, 150, 230, 150, {}, {40}}});
    Run_Room->m_Views[0].m_angle = -45.0f;
    CheckViewCases([this](int n) { Frames(n); }, {{"a negative angle: the plain rectangle", 105, 105, 145, 145, {}, {}}});
}

// No view events without views on or for invisible views; the events of a
// visible view v are 40 + v and 50 + v.
TEST_F(GameStep, EventStageViewEventsOnlyForVisibleViewsOfARoomWithViewsOn)
{
    struct Case {
        const char* what;
        bool enabled;
        const char* views;
        std::vector<int> point, box, view1Box;
    };
    const std::vector<Case> cases = {
        {"views off", false, kView0, {}, {}, {}},
        {"view 0 invisible", true, R"([{"visible": false, "xview": 100, "yview": 100, "wview": 100, "hview": 100}])",
         {}, {}, {}},
        {"only view 1 visible", true, R"([{}, {"visible": true, "xview": 100, "yview": 100, "wview": 100, "hview": 100}])",
         {}, {}, {41}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Start(kViewObjects, ViewRoom(c.enabled, c.views), kOlderFormat, kViewSprite);
        // The point and both boxes beyond the views' right side.
        for (int id : {kPoint, kBox, kView1Box}) CInstance::ms_ID2Instance.Find(id)->SetPosition(250, 150);
        const int frame = m_game.Frame();
        Frames(1);
        EXPECT_EQ(ViewEvents(frame, kPoint), c.point);
        EXPECT_EQ(ViewEvents(frame, kBox), c.box);
        EXPECT_EQ(ViewEvents(frame, kView1Box), c.view1Box);
        m_game.Stop();
        s_trace.clear();
    }
}

// In a layer-based game a view looks through its camera; with no camera
// behind it the view is the empty rectangle at the origin.
TEST_F(GameStep, EventStageViewWithoutACameraIsTheOrigin)
{
    Start(kViewObjects, ViewRoom(true, kView0), "", kViewSprite);
    CheckViewCases([this](int n) { Frames(n); },
                   {{"inside the view's own rectangle", 150, 150, 150, 150, {40}, {40}},
                    {"at the origin", 0, 0, -5, -5, {}, {50}}});
}

// Whatever changed OpenGL behind the render-state cache is put back before
// the step's first stage runs.
TEST_F(GameStep, TheStepForcesTheCachedRenderStatesFirst)
{
    test_support::DeviceOn device;
    ASSERT_TRUE(device.open()) << device.console().Text();
    static GLboolean s_mask[4];
    s_actions[{0, EVENT_STEP, 1}] = [](CInstance*) { glGetBooleanv(GL_COLOR_WRITEMASK, s_mask); };
    Start(kStagesObject, kTwoRooms);
    Frames(1);
    glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
    Frames(1);
    EXPECT_TRUE(s_mask[0] && s_mask[1] && s_mask[2] && s_mask[3]);
    m_game.Stop();
}

// The seed is pinned before the first room is made: its creation event and
// its creation code draw the first two numbers of the seed's sequence (the
// reference values of tests/value/data/random.txt for seed 12345), on every
// run alike.
TEST_F(GameStep, HarnessPinsTheSeedBeforeTheFirstRoomRuns)
{
    const char* objects = R"([{"name": "o", "events": [{"type": 0, "number": 0, "code": 0}]}])";
    s_actions[{0, EVENT_CREATE, 0}] = [](CInstance*) { harness::SetGlobalSlot(0, QXRandom()); };
    auto roomCode = [](CInstance*, CInstance*) { harness::SetGlobalSlot(1, QXRandom()); };
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        harness::GameSetup setup;
        setup.json = std::string(R"({"header": {"room_order": [0]}, "objects": )") + objects +
                     R"(, "rooms": [{"name": "r0", "creation_code": 1, "instances": [{"object": 0}]}]})";
        setup.code = {{"log_event", LogEvent}, {"room_code", roomCode}};
        setup.variables = {"in_create", "in_room_code"};
        setup.seed = 12345;
        ASSERT_TRUE(m_game.Start(setup)) << m_game.Error() << ": " << DebugText();
        EXPECT_EQ(m_game.GlobalReal("in_create"), 0x6645F496u);
        EXPECT_EQ(m_game.GlobalReal("in_room_code"), 0x2034EB28u);
        m_game.Stop();
    }
}

}  // namespace
