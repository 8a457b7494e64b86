// Touch and gestures: the touch actions' history, each recogniser driven by
// a table of finger tracks (step by step, at exact step times) through the
// gesture stage of a running game, with the events the game's instances
// receive and the values their event_data maps hold; the dispatch of the
// local and global forms; the map's lifetime; and fingers from the window
// as pointer devices read by the device_mouse_* built-ins.
#include <gtest/gtest.h>

#include <png.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "builtin_call.h"
#include "code/events.h"
#include "data/ds_map.h"
#include "data/ds_services.h"
#include "headless_harness.h"
#include "input/gesture.h"
#include "input/gesture_events.h"
#include "world/builtins_instance_vars.h"
#include "input/input.h"
#include "input/touch.h"
#include "platform/platform.h"
#include "shell/input_capture.h"
#include "startup_test_support.h"
#include "value/game_format.h"
#include "world/instance.h"

namespace {

using test_support::CallBuiltin;

// ---------------------------------------------------------------------------
// Pointer devices held in a step.

struct F {
    int device;
    int x;
    int y;
};

void HoldDevices(const std::vector<F>& held)
{
    for (int d = 0; d < kIODevices; ++d) _IO_ButtonDown[d * kIOButtons] = 0;
    for (const F& f : held) {
        _IO_ButtonDown[f.device * kIOButtons] = 1;
        g_MousePosX[f.device] = f.x;
        g_MousePosY[f.device] = f.y;
    }
}

void ForgetTouches()
{
    CleanGestures();
    g_TouchActions.DeleteAll();
    HoldDevices({});
}

class TouchActions : public ::testing::Test {
protected:
    void SetUp() override
    {
        Touch_SetDPI(72.0f, 72.0f);
        ForgetTouches();
    }
    void TearDown() override
    {
        ForgetTouches();
        Touch_SetDPI(0.0f, 0.0f);
    }
    static void Step(int64_t time, const std::vector<F>& held)
    {
        HoldDevices(held);
        UpdateTouchActions(time);
    }
};

TEST_F(TouchActions, PressReleaseAndPressAgainGiveTwoActionsWithOwnUids)
{
    Step(1000, {{0, 144, 72}});
    CTouchAction* first = GetTouchAction(0, -1);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->ValidCount(), 1);
    EXPECT_EQ(first->m_start.time, 1000);
    // 72 dots per inch: 144 and 72 pixels are 2 and 1 inches.
    EXPECT_FLOAT_EQ(first->m_start.xInches, 2.0f);
    EXPECT_FLOAT_EQ(first->m_start.yInches, 1.0f);
    EXPECT_TRUE(IsTouchDown(0, first->m_uid));
    const int uid = first->m_uid;

    // Released: kept for this step, marked, without a record.
    Step(2000, {});
    EXPECT_EQ(GetTouchAction(0, -1), first);
    EXPECT_TRUE(first->m_released);
    EXPECT_EQ(first->m_releaseTime, 2000);
    EXPECT_EQ(first->ValidCount(), 1);
    EXPECT_FALSE(IsTouchDown(0, -1));

    // Pressed again on the next step: the old one goes, a new uid comes.
    Step(3000, {{0, 10, 10}});
    ASSERT_EQ(g_TouchActions.Count(), 1);
    CTouchAction* second = GetTouchAction(0, -1);
    EXPECT_NE(second->m_uid, uid);
    EXPECT_EQ(GetTouchActionFromUID(uid), nullptr);
    EXPECT_EQ(GetTouchActionFromUID(second->m_uid), second);

    Step(4000, {});
    Step(5000, {});
    EXPECT_EQ(g_TouchActions.Count(), 0);
}

TEST_F(TouchActions, TheRingKeepsTheLast63RecordsAndTheStart)
{
    for (int step = 1; step <= 100; ++step) Step(step * 1000, {{0, step, 0}});
    const CTouchAction* t = GetTouchAction(0, -1);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->ValidCount(), 63);
    EXPECT_EQ(t->m_start.x, 1);
    EXPECT_EQ(t->Last()->x, 100);
    const TouchRecord* r = t->Last();
    int count = 1;
    while (const TouchRecord* before = t->Before(r)) {
        r = before;
        ++count;
    }
    EXPECT_EQ(count, 63);
    EXPECT_EQ(r->x, 38);
    EXPECT_EQ(r->time, 38000);
}

TEST_F(TouchActions, VelocityIsInchesPerSecondSinceTheRecordBefore)
{
    CTouchAction t;
    t.AddRecord(1000000, 0, 0);
    EXPECT_EQ(t.Last()->xVelocity, 0.0f);
    // 36 pixels (half an inch) right and 72 up in a quarter of a second.
    t.AddRecord(1250000, 36, -72);
    EXPECT_FLOAT_EQ(t.Last()->xVelocity, 2.0f);
    EXPECT_FLOAT_EQ(t.Last()->yVelocity, -4.0f);
    // Same time: no velocity rather than a division by zero.
    t.AddRecord(1250000, 100, 100);
    EXPECT_EQ(t.Last()->xVelocity, 0.0f);
    EXPECT_EQ(t.Last()->yVelocity, 0.0f);
}

TEST(GestureAngles, TheLineTurningThroughStraightDownIsASmallChange)
{
    // The second finger just right, then just left, of straight below.
    const float right = GesturePairAngle(0.0f, 0.0f, 0.01f, 1.0f);
    const float left = GesturePairAngle(0.0f, 0.0f, -0.01f, 1.0f);
    EXPECT_LT(right, 0.02f);
    EXPECT_GT(left, 6.26f);
    EXPECT_NEAR(GestureAngleChange(right, left), -0.02f, 1e-3f);
    EXPECT_NEAR(GestureAngleChange(left, right), 0.02f, 1e-3f);
    // Anticlockwise on the screen (window y down) grows the angle.
    EXPECT_NEAR(GesturePairAngle(0, 0, 1, 0), M_PI / 2, 1e-6);
    EXPECT_NEAR(GesturePairAngle(0, 0, 0, -1), M_PI, 1e-6);
}

// ---------------------------------------------------------------------------
// A running game: "pad" (64 x 64 at the room's origin) has every local
// gesture event, "watch" every global one; both run Record.

const char* const kKeys[] = {
    "gesture", "touch", "posX", "posY", "rawposX", "rawposY", "guiposX", "guiposY", "diffX", "diffY",
    "rawdiffX", "rawdiffY", "guidiffX", "guidiffY", "rawstartposX", "rawstartposY", "guistartposX",
    "guistartposY", "viewstartposX", "viewstartposY", "tapcount", "isflick", "touch1", "touch2", "posX1",
    "posY1", "rawposX1", "rawposY1", "posX2", "rawposX2", "rawposY2", "midpointX", "midpointY",
    "rawmidpointX", "rawmidpointY", "relativescale", "absolutescale", "pivotX", "pivotY", "rawpivotX",
    "rawpivotY", "relativeangle", "absoluteangle"};

struct Seen {
    int number;
    int instance;
    int step;
    int map;
    std::map<std::string, double> values;
};
std::vector<Seen> s_seen;
int s_step = 0;
bool s_replaceMap = false;
int s_replacement = -1;

void Record(CInstance* self, CInstance*)
{
    Seen seen{Current_Event_Number, self->i_id, s_step, g_Generic_EventData, {}};
    if (CDS_Map* map = GetDsMap(g_Generic_EventData)) {
        for (const char* key : kKeys) {
            const QXRValue k(key);
            if (const MapStore* e = map->Find(&k)) seen.values[key] = e->value.val;
        }
    }
    s_seen.push_back(std::move(seen));
    if (s_replaceMap) {
        // The game destroys the event's map and makes one of its own,
        // which takes the freed id.
        DestroyDsMap(g_Generic_EventData);
        s_replacement = dsMapCreate();
        dsMapAddDouble(s_replacement, "gesture", seen.values["gesture"]);
    }
}

constexpr int kPad = 100001;
constexpr int kWatch = 100002;
constexpr int64_t kBase = 1000000;
constexpr int64_t kFrame = 16667;

class Gestures : public startup_test::StartupFixture {
protected:
    void SetUp() override
    {
        StartupFixture::SetUp();
        s_seen.clear();
        s_step = 0;
        s_replaceMap = false;
        m_frame = "gesture_" + std::to_string(::getpid()) + ".png";
        std::vector<uint8_t> pixels(64 * 64 * 4, 255);
        png_image image;
        std::memset(&image, 0, sizeof image);
        image.version = PNG_IMAGE_VERSION;
        image.width = 64;
        image.height = 64;
        image.format = PNG_FORMAT_RGBA;
        ASSERT_TRUE(png_image_write_to_file(
            &image, (std::filesystem::temp_directory_path() / m_frame).c_str(), 0, pixels.data(), 0, nullptr));
        std::string local, global;
        for (int kind = 0; kind <= 12; ++kind) {
            local += std::string(kind ? ", " : "") + R"({"type": 13, "number": )" + std::to_string(kind) +
                     R"(, "code": 0})";
            global += std::string(kind ? ", " : "") + R"({"type": 13, "number": )" + std::to_string(kind + 64) +
                      R"(, "code": 0})";
        }
        harness::GameSetup setup;
        setup.json = R"({"header": {"room_order": [0]},
            "sprites": [{"name": "s", "frames": [")" + m_frame + R"("], "precise": false}],
            "objects": [{"name": "pad", "sprite": 0, "events": [)" + local + R"(]},
                        {"name": "watch", "events": [)" + global + R"(]}],
            "rooms": [{"name": "r", "instances": [{"x": 0, "y": 0, "object": 0}, {"x": 0, "y": 0, "object": 1}]}]})";
        setup.code = {{"record", Record}};
        ASSERT_TRUE(m_game.Start(setup)) << m_game.Error();
        ASSERT_TRUE(g_isOrvex);
        Touch_SetDPI(72.0f, 72.0f);
        Gesture_ResetTunables();
        ForgetTouches();
    }
    void TearDown() override
    {
        ForgetTouches();
        Gesture_ResetTunables();
        Touch_SetDPI(0.0f, 0.0f);
        m_game.Stop();
        std::error_code ignored;
        std::filesystem::remove(std::filesystem::temp_directory_path() / m_frame, ignored);
        StartupFixture::TearDown();
    }

public:
    // Step k of a track runs the gesture stage at kBase + k frames.
    static void Step(int k, const std::vector<F>& held)
    {
        HoldDevices(held);
        s_step = k;
        ProcessGestures(kBase + k * kFrame);
    }
    // Runs the track, then idle steps until every gesture has ended.
    static void Run(const std::vector<std::vector<F>>& steps)
    {
        int k = 0;
        for (const auto& held : steps) Step(k++, held);
        for (int i = 0; i < 30; ++i) Step(k++, {});
    }

protected:
    harness::HeadlessGame m_game;
    std::string m_frame;
};

struct Want {
    int number;
    std::map<std::string, double> values;
    int step = -1;  // -1: any
};

struct Case {
    const char* name;
    std::vector<std::pair<const char*, double>> settings;  // gesture_* built-in, argument
    std::vector<std::vector<F>> steps;
    int lo, hi;  // the global event numbers compared
    std::vector<Want> want;
    double tolerance = 1e-4;
};

std::vector<std::vector<F>> Repeat(int n, std::vector<F> held) { return std::vector<std::vector<F>>(n, held); }

std::vector<std::vector<F>> Join(std::initializer_list<std::vector<std::vector<F>>> parts)
{
    std::vector<std::vector<F>> out;
    for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

void Check(const Case& c)
{
    SCOPED_TRACE(c.name);
    std::vector<const Seen*> got;
    for (const Seen& s : s_seen)
        if (s.instance == kWatch && s.number >= c.lo && s.number <= c.hi) got.push_back(&s);
    ASSERT_EQ(got.size(), c.want.size());
    for (size_t i = 0; i < got.size(); ++i) {
        SCOPED_TRACE("event " + std::to_string(i));
        EXPECT_EQ(got[i]->number, c.want[i].number);
        if (c.want[i].step >= 0) {
            EXPECT_EQ(got[i]->step, c.want[i].step);
        }
        for (const auto& [key, value] : c.want[i].values) {
            const auto it = got[i]->values.find(key);
            ASSERT_NE(it, got[i]->values.end()) << key;
            EXPECT_NEAR(it->second, value, c.tolerance) << key;
        }
    }
}

void RunCase(const Case& c)
{
    s_seen.clear();
    ForgetTouches();
    Gesture_ResetTunables();
    for (const auto& [name, value] : c.settings) CallBuiltin(name, {value});
    Gestures::Run(c.steps);
    Check(c);
}

F D(int x, int y = 10) { return {0, x, y}; }

TEST_F(Gestures, SingleFingerTracks)
{
    const std::vector<F> up;
    const std::vector<Case> cases = {
        {"a click is a tap; the first map's previous position is (0, 0)", {}, {{D(10)}, up}, 64, 69,
         {{64, {{"tapcount", 1}, {"rawposX", 10}, {"rawposY", 10}, {"rawdiffX", 10}, {"rawdiffY", 10},
                {"rawstartposX", 10}, {"touch", 0}}, 1}}},
        {"a second quick close click adds tap count 2 and a double tap", {}, {{D(10)}, up, {D(12)}, up}, 64, 69,
         {{64, {{"tapcount", 1}}, 1},
          {64, {{"tapcount", 2}, {"rawposX", 12}, {"rawdiffX", 2}}, 3},
          {65, {{"rawposX", 12}, {"rawdiffX", 0}}, 3}}},
        {"a second press 0.28 inch away starts a new tap", {}, {{D(10)}, up, {D(30)}, up}, 64, 69,
         {{64, {{"tapcount", 1}, {"rawposX", 10}}, 1}, {64, {{"tapcount", 1}, {"rawposX", 30}}, 3}}},
        {"a second press 0.117 s after the release is too late", {},
         Join({{{D(10)}}, Repeat(7, up), {{D(12)}, up}}), 64, 69,
         {{64, {{"tapcount", 1}}, 1}, {64, {{"tapcount", 1}, {"rawposX", 12}}, 9}}},
        {"gesture_double_tap_time(0.25) lets the late press double tap", {{"gesture_double_tap_time", 0.25}},
         Join({{{D(10)}}, Repeat(7, up), {{D(12)}, up}}), 64, 69,
         {{64, {{"tapcount", 1}}, 1}, {64, {{"tapcount", 2}}, 9}, {65, {}, 9}}},
        {"gesture_double_tap_distance(0.5) lets the far press double tap", {{"gesture_double_tap_distance", 0.5}},
         {{D(10)}, up, {D(30)}, up}, 64, 69,
         {{64, {{"tapcount", 1}}, 1}, {64, {{"tapcount", 2}, {"rawposX", 30}}, 3}, {65, {{"rawposX", 30}}, 3}}},
        {"without tap counts a click is told once the double-tap time has passed", {{"gesture_tap_count", 0}},
         {{D(10)}, up}, 64, 69, {{64, {{"tapcount", 1}, {"rawposX", 10}}, 7}}},
        {"without tap counts a double click is only a double tap", {{"gesture_tap_count", 0}},
         {{D(10)}, up, {D(12)}, up}, 64, 69, {{65, {{"rawposX", 12}}, 3}}},
        {"a press held still past 0.16 s is a drag from the press position", {},
         Join({Repeat(11, {D(10)}), {{D(20)}, {D(20)}, up}}), 64, 69,
         {{66, {{"rawposX", 10}, {"rawdiffX", 0}, {"diffX", 0}, {"guidiffX", 0}, {"rawstartposX", 10}}, 10},
          {67, {{"rawposX", 20}, {"rawdiffX", 10}}, 11},
          {68, {{"isflick", 0}, {"rawposX", 20}, {"rawdiffX", 0}}, 13}}},
        {"gesture_drag_time(0.05) drags sooner", {{"gesture_drag_time", 0.05}}, Join({Repeat(5, {D(10)}), {up}}),
         64, 69, {{66, {{"rawposX", 10}}, 3}, {68, {{"isflick", 0}}, 5}}},
        {"a step of 8 pixels (0.11 inch) is a drag at once", {}, {{D(10)}, {D(18)}, {D(18)}, up}, 64, 69,
         {{66, {{"rawposX", 10}}, 1}, {68, {{"isflick", 0}, {"rawposX", 18}}, 3}}},
        {"gesture_drag_distance(0.2) keeps that step a tap", {{"gesture_drag_distance", 0.2}},
         {{D(10)}, {D(18)}, {D(18)}, up}, 64, 69,
         {{64, {{"tapcount", 1}, {"rawposX", 18}, {"rawstartposX", 10}}, 3}}},
        {"0.056 inch a step drags only by time", {},
         {{D(10)}, {D(14)}, {D(18)}, {D(22)}, {D(26)}, {D(30)}, {D(34)}, {D(38)}, {D(42)}, {D(46)}, {D(50)},
          {D(50)}, up},
         64, 69, {{66, {{"rawposX", 10}}, 10}, {68, {{"isflick", 0}, {"rawposX", 50}}, 12}}},
        {"20 pixels in the last step (16.7 inches a second) flick", {},
         Join({Repeat(11, {D(10)}), {{D(30)}, up}}), 64, 69,
         {{66, {}, 10},
          {67, {{"rawdiffX", 20}}, 11},
          {68, {{"isflick", 1}, {"rawposX", 30}, {"rawdiffX", 20}}, 12},
          {69, {{"rawposX", 30}, {"rawdiffX", 20}}, 12}}},
        {"gesture_flick_speed(20) makes that release no flick", {{"gesture_flick_speed", 20}},
         Join({Repeat(11, {D(10)}), {{D(30)}, up}}), 64, 69,
         {{66, {}, 10}, {67, {}, 11}, {68, {{"isflick", 0}}, 12}}},
    };
    for (const Case& c : cases) RunCase(c);
}

// A point of a circle of radius 65 at integer pixels, as (x, y) with y up,
// in ascending angle; the second finger circles the first through them.
constexpr int kCircle[][2] = {{65, 0},  {63, 16},  {60, 25},  {56, 33},  {52, 39},  {39, 52},  {33, 56},
                              {25, 60}, {16, 63},  {0, 65},   {-16, 63}, {-25, 60}, {-33, 56}, {-39, 52}};

double CircleDegrees(int k) { return std::atan2(kCircle[k][1], kCircle[k][0]) * 180.0 / M_PI; }

std::vector<std::vector<F>> Circling()
{
    std::vector<std::vector<F>> steps;
    for (const auto& p : kCircle) steps.push_back({{0, 200, 200}, {1, 200 + p[0], 200 - p[1]}});
    steps.push_back({{0, 200, 200}});
    return steps;
}

TEST_F(Gestures, TwoFingerTracks)
{
    const F a{0, 100, 100};
    auto B = [](int x, int y = 100) { return F{1, x, y}; };
    const std::vector<F> up;
    const std::vector<Case> cases = {
        {"apart: pinch out, the first finger lifted ends it", {},
         {{a, B(200)}, {a, B(210)}, {a, B(220)}, {a, B(240)}, {a, B(250)}, {B(250)}, up}, 70, 73,
         {{70, {{"rawmidpointX", 160}, {"rawmidpointY", 100}, {"relativescale", 1}, {"absolutescale", 1},
                {"touch1", 0}, {"touch2", 1}, {"rawposX1", 100}, {"rawposX2", 220}}, 2},
          {72, {{"relativescale", 140.0 / 120}, {"absolutescale", 140.0 / 120}}, 3},
          {72, {{"relativescale", 150.0 / 140}, {"absolutescale", 150.0 / 120}}, 4},
          {73, {{"relativescale", 1}, {"absolutescale", 1}}, 5}}},
        {"together: pinch in, the second finger lifted ends it", {},
         {{a, B(200)}, {a, B(190)}, {a, B(180)}, {a, B(160)}, {a, B(150)}, {a}, up}, 70, 73,
         {{70, {{"rawmidpointX", 140}}, 2},
          {71, {{"relativescale", 0.75}, {"absolutescale", 0.75}}, 3},
          {71, {{"relativescale", 50.0 / 60}, {"absolutescale", 50.0 / 80}}, 4},
          {73, {{"touch1", 0}, {"touch2", 1}}, 5}}},
        {"sideways, outside the 45 degree cones: no pinch", {},
         {{a, B(200)}, {a, B(200, 90)}, {a, B(200, 80)}, {a, B(200, 70)}, up}, 70, 73, {}},
        {"gesture_pinch_angle_towards(100) widens the cone", {{"gesture_pinch_angle_towards", 100}},
         {{a, B(200)}, {a, B(200, 90)}, {a, B(200, 80)}, {a, B(200, 70)}, up}, 70, 73,
         {{70, {{"rawmidpointX", 150}, {"rawmidpointY", 90}}, 2}, {72, {}, 3}, {73, {}, 4}}},
        {"two fingers held still make no gesture", {}, Join({Repeat(20, {a, B(200)}), {up}}), 70, 76, {}},
        {"circling past 0.16 s rotates", {}, Circling(), 74, 76,
         {{74, {{"rawpivotX", 187.5}, {"rawpivotY", 170}, {"relativeangle", 0}, {"absoluteangle", 0}}, 11},
          {75, {{"relativeangle", CircleDegrees(12) - CircleDegrees(11)},
                {"absoluteangle", CircleDegrees(12) - CircleDegrees(11)}}, 12},
          {75, {{"relativeangle", CircleDegrees(13) - CircleDegrees(12)},
                {"absoluteangle", CircleDegrees(13) - CircleDegrees(11)}}, 13},
          {76, {{"relativeangle", 0}, {"absoluteangle", CircleDegrees(13) - CircleDegrees(11)}}, 14}},
         1e-3},
        {"gesture_rotate_angle(120) asks more turn than 0.16 s gives", {{"gesture_rotate_angle", 120}}, Circling(),
         74, 76, {}},
    };
    for (const Case& c : cases) RunCase(c);
}

// A second press held until the drag time passes: in tap-count mode the
// tap gesture makes the drag from the first press's position; without it
// the double tap makes it from the second press and tells the tap first.
TEST_F(Gestures, ASecondPressHeldBecomesADrag)
{
    const std::vector<F> up;
    const auto track = Join({{{D(10)}, up}, Repeat(11, {D(12)}), {{D(20)}, {D(20)}, up}});
    const std::vector<Case> cases = {
        {"tap-count mode", {}, track, 64, 69,
         {{64, {{"tapcount", 1}, {"rawposX", 10}}, 1},
          {66, {{"rawposX", 10}, {"rawstartposX", 10}, {"rawdiffX", 0}}, 12},
          {67, {{"rawposX", 20}, {"rawdiffX", 8}}, 13},
          {68, {{"isflick", 0}, {"rawposX", 20}, {"rawdiffX", 0}}, 15}}},
        {"without tap counts", {{"gesture_tap_count", 0}}, track, 64, 69,
         {{64, {{"tapcount", 1}, {"rawposX", 12}, {"rawdiffX", 0}, {"rawstartposX", 12}}, 12},
          {66, {{"rawposX", 12}, {"rawstartposX", 12}, {"rawdiffX", 0}}, 12},
          {67, {{"rawposX", 20}, {"rawdiffX", 8}}, 13},
          {68, {{"isflick", 0}, {"rawposX", 20}}, 15}}},
    };
    for (const Case& c : cases) RunCase(c);
}

// Two fingers both moving: apart along their line is a pinch; side by side
// in the same direction is none.
TEST_F(Gestures, PinchWithBothFingersMoving)
{
    auto A = [](int x) { return F{0, x, 100}; };
    auto B = [](int x) { return F{1, x, 100}; };
    const std::vector<F> up;
    const std::vector<Case> cases = {
        // 10 pixels each (0.139 inch) by step 2: the pinch is made then and
        // starts at step 3 from the fingers at 85 and 215.
        {"apart", {}, {{A(100), B(200)}, {A(95), B(205)}, {A(90), B(210)}, {A(85), B(215)}, {A(80), B(220)}, up},
         70, 73,
         {{70, {{"rawposX1", 85}, {"rawposX2", 215}, {"rawmidpointX", 150}, {"relativescale", 1}}, 3},
          {72, {{"relativescale", 140.0 / 130}, {"absolutescale", 140.0 / 130}}, 4},
          {73, {{"relativescale", 1}, {"absolutescale", 1}}, 5}}},
        {"together", {}, {{A(100), B(200)}, {A(105), B(195)}, {A(110), B(190)}, {A(115), B(185)}, {A(120), B(180)}, up},
         70, 73,
         {{70, {{"rawmidpointX", 150}}, 3},
          {71, {{"relativescale", 60.0 / 70}, {"absolutescale", 60.0 / 70}}, 4},
          {73, {}, 5}}},
        {"both the same way", {}, {{A(100), B(200)}, {A(105), B(205)}, {A(110), B(210)}, {A(115), B(215)}, up}, 70, 73, {}},
    };
    for (const Case& c : cases) RunCase(c);
}

// A rotate needs the line to have turned one way over the whole rotate
// time, with both fingers down for all of it.
TEST_F(Gestures, RotateNeedsASteadyTurnOverTheRotateTime)
{
    auto circle = [](int k) { return F{1, 200 + kCircle[k][0], 200 - kCircle[k][1]}; };
    const F a{0, 200, 200};
    std::vector<std::vector<F>> reversed, young, late;
    // Forward by 120 degrees in 6 steps, then back past where the line was
    // 8 steps before (the turn's total changes sign within the rotate time)
    // by step 10, the first step with the rotate time behind it; lifted
    // after that.
    for (int k = 0; k <= 12; k += 2) reversed.push_back({a, circle(k)});
    for (int k = 11; k >= 5; k -= 2) reversed.push_back({a, circle(k)});
    reversed.push_back({a});
    // Down together, turned 80 degrees in 6 steps, then lifted.
    for (int k = 0; k <= 12; k += 2) young.push_back({a, circle(k)});
    young.push_back({});
    // The first finger held long before; the second joins and turns fast.
    for (int i = 0; i < 15; ++i) late.push_back({a});
    for (int k = 0; k <= 12; k += 2) late.push_back({a, circle(k)});
    late.push_back({a});
    const std::vector<Case> cases = {
        {"turned back within the rotate time", {}, reversed, 74, 76, {}},
        {"down for less than the rotate time", {}, young, 74, 76, {}},
        {"second finger down for less than the rotate time", {}, late, 74, 76, {}},
    };
    for (const Case& c : cases) RunCase(c);
}

// A flick goes to the instances under the drag's start and to those under
// the release point that have a flick event, each once; the drag end only
// to those under the start.
TEST_F(Gestures, FlickReachesInstancesUnderTheReleasePoint)
{
    struct Track {
        const char* name;
        int from, to;
        std::vector<int> pad;  // local event numbers the pad (0..63 pixels) receives
    };
    const Track tracks[] = {
        {"onto the pad", 200, 40, {5}},
        {"off the pad", 10, 200, {2, 3, 4, 5}},
        {"across the pad", 10, 40, {2, 3, 4, 5}},
    };
    for (const Track& t : tracks) {
        SCOPED_TRACE(t.name);
        s_seen.clear();
        ForgetTouches();
        Run(Join({Repeat(11, {D(t.from)}), {{D(t.to)}, {}}}));
        std::vector<int> pad;
        bool flicked = false;
        for (const Seen& seen : s_seen) {
            if (seen.instance == kPad) pad.push_back(seen.number);
            if (seen.instance == kWatch && seen.number == 68) flicked = seen.values.at("isflick") == 1;
        }
        EXPECT_TRUE(flicked);
        EXPECT_EQ(pad, t.pad);
    }
}

TEST_F(Gestures, LocalFormGoesToInstancesUnderThePointGlobalToAll)
{
    Run({{D(10)}, {}});
    ASSERT_EQ(s_seen.size(), 2u);
    EXPECT_EQ(s_seen[0].instance, kPad);
    EXPECT_EQ(s_seen[0].number, 0);
    EXPECT_EQ(s_seen[1].instance, kWatch);
    EXPECT_EQ(s_seen[1].number, 64);
    EXPECT_EQ(s_seen[0].map, s_seen[1].map);
    // Room positions: the room is drawn 1:1 in the window here.
    EXPECT_EQ(s_seen[0].values["posX"], 10);
    EXPECT_EQ(s_seen[0].values["posY"], 10);

    s_seen.clear();
    ForgetTouches();
    Run({{D(200, 200)}, {}});
    ASSERT_EQ(s_seen.size(), 1u);
    EXPECT_EQ(s_seen[0].instance, kWatch);
}

TEST_F(Gestures, TheMapLivesUntilTheNextStageAndEventDataIsThenMinusOne)
{
    Step(0, {D(10)});
    Step(1, {});
    ASSERT_FALSE(s_seen.empty());
    const int map = s_seen[0].map;
    ASSERT_GE(map, 0);
    EXPECT_EQ(g_Generic_EventData, -1);
    EXPECT_NE(GetDsMap(map), nullptr);
    Step(2, {});
    EXPECT_EQ(GetDsMap(map), nullptr);
}

TEST_F(Gestures, AMapTheGameDestroyedIsNotDestroyedAgainUnderItsReusedId)
{
    s_replaceMap = true;
    Step(0, {D(200, 200)});
    Step(1, {});
    s_replaceMap = false;
    ASSERT_EQ(s_seen.size(), 1u);
    ASSERT_EQ(s_replacement, s_seen[0].map);
    Step(2, {});
    EXPECT_NE(GetDsMap(s_replacement), nullptr);
    DestroyDsMap(s_replacement);
}

TEST_F(Gestures, SettersAndGettersRoundTripThroughTheFunctionTable)
{
    struct Row {
        const char* set;
        const char* get;
        double value;
        double read;
    };
    const Row rows[] = {
        {"gesture_drag_time", "gesture_get_drag_time", 0.0000015, 0.000001},
        {"gesture_drag_distance", "gesture_get_drag_distance", 0.25, 0.25},
        {"gesture_flick_speed", "gesture_get_flick_speed", 3.5, 3.5},
        {"gesture_double_tap_time", "gesture_get_double_tap_time", 0.25, 0.25},
        {"gesture_double_tap_distance", "gesture_get_double_tap_distance", 0.5, 0.5},
        {"gesture_pinch_distance", "gesture_get_pinch_distance", 0.125, 0.125},
        {"gesture_pinch_angle_towards", "gesture_get_pinch_angle_towards", 30, 30},
        {"gesture_pinch_angle_away", "gesture_get_pinch_angle_away", 60, 60},
        {"gesture_rotate_time", "gesture_get_rotate_time", 0.5, 0.5},
        {"gesture_rotate_angle", "gesture_get_rotate_angle", 10, 10},
        {"gesture_tap_count", "gesture_get_tap_count", 0, 0},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.set);
        CallBuiltin(r.set, {r.value});
        EXPECT_NEAR(CallBuiltin(r.get), r.read, 1e-12);
    }
    EXPECT_EQ(g_GestureDragTriggerTime, 1);
    EXPECT_FALSE(g_GestureUseTapCount);

    // Times beyond what microseconds hold are clamped before the
    // conversion; not a number counts as 0.
    const std::pair<double, int64_t> times[] = {
        {std::nan(""), 0}, {1e300, int64_t{1} << 62}, {-1e300, -(int64_t{1} << 62)}, {INFINITY, int64_t{1} << 62}};
    const std::pair<const char*, const int64_t*> setters[] = {{"gesture_drag_time", &g_GestureDragTriggerTime},
                                                              {"gesture_double_tap_time", &g_GestureDoubleTapTriggerTime},
                                                              {"gesture_rotate_time", &g_GestureRotateTriggerTime}};
    for (const auto& [set, stored] : setters) {
        for (const auto& [seconds, micro] : times) {
            SCOPED_TRACE(std::string(set) + " " + std::to_string(seconds));
            CallBuiltin(set, {seconds});
            EXPECT_EQ(*stored, micro);
        }
    }
}

// Fingers from the window: each takes the lowest free pointer device.
TEST_F(Gestures, FingersArePointerDevicesForTheDeviceMouseBuiltins)
{
    auto touch = [](platform::EventKind kind, long long finger, int x, int y) {
        platform::Event e;
        e.kind = kind;
        e.finger = finger;
        e.x = x;
        e.y = y;
        InputCapture_Handle(e);
    };
    using K = platform::EventKind;
    touch(K::TouchDown, 501, 10, 20);
    touch(K::TouchDown, 502, 300, 40);
    touch(K::TouchMotion, 502, 310, 45);
    IO_Start_Step();
    EXPECT_EQ(CallBuiltin("device_mouse_check_button", {1, 1}), 1);
    EXPECT_EQ(CallBuiltin("device_mouse_check_button_pressed", {1, 1}), 1);
    EXPECT_EQ(CallBuiltin("device_mouse_raw_x", {1}), 310);
    EXPECT_EQ(CallBuiltin("device_mouse_raw_y", {1}), 45);
    EXPECT_EQ(CallBuiltin("device_mouse_raw_x", {0}), 10);
    EXPECT_EQ(CallBuiltin("mouse_check_button", {1}), 1);

    // The first finger leaves; the second keeps device 1, a new one takes 0.
    touch(K::TouchUp, 501, 10, 20);
    IO_Start_Step();
    EXPECT_EQ(CallBuiltin("device_mouse_check_button_released", {0, 1}), 1);
    EXPECT_EQ(CallBuiltin("device_mouse_check_button", {1, 1}), 1);
    EXPECT_EQ(CallBuiltin("device_mouse_check_button_pressed", {1, 1}), 0);
    touch(K::TouchDown, 503, 50, 60);
    touch(K::TouchUp, 502, 310, 45);
    IO_Start_Step();
    EXPECT_EQ(CallBuiltin("device_mouse_raw_x", {0}), 50);
    EXPECT_EQ(CallBuiltin("device_mouse_check_button", {1, 1}), 0);
    EXPECT_EQ(CallBuiltin("device_mouse_check_button_released", {1, 1}), 1);
    touch(K::TouchUp, 503, 50, 60);
    IO_Start_Step();
    InputCapture_Reset();
}

// Finger ids are counted per touch device: two screens that both report
// finger 0 touch with two pointer devices.
TEST_F(Gestures, SameFingerIdOnTwoTouchDevicesIsTwoFingers)
{
    auto touch = [](platform::EventKind kind, long long device, int x, int y) {
        platform::Event e;
        e.kind = kind;
        e.touch = device;
        e.finger = 0;
        e.x = x;
        e.y = y;
        InputCapture_Handle(e);
    };
    using K = platform::EventKind;
    touch(K::TouchDown, 11, 10, 20);
    touch(K::TouchDown, 12, 300, 40);
    touch(K::TouchMotion, 12, 310, 45);
    IO_Start_Step();
    EXPECT_EQ(CallBuiltin("device_mouse_check_button_pressed", {0, 1}), 1);
    EXPECT_EQ(CallBuiltin("device_mouse_check_button_pressed", {1, 1}), 1);
    EXPECT_EQ(CallBuiltin("device_mouse_raw_x", {0}), 10);
    EXPECT_EQ(CallBuiltin("device_mouse_raw_x", {1}), 310);
    // The first screen's finger leaves; the second's still holds.
    touch(K::TouchUp, 11, 10, 20);
    IO_Start_Step();
    EXPECT_EQ(CallBuiltin("device_mouse_check_button_released", {0, 1}), 1);
    EXPECT_EQ(CallBuiltin("device_mouse_check_button", {1, 1}), 1);
    touch(K::TouchUp, 12, 310, 45);
    IO_Start_Step();
    EXPECT_EQ(CallBuiltin("device_mouse_check_button_released", {1, 1}), 1);
    InputCapture_Reset();
}

}  // namespace
