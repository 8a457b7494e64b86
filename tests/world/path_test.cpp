// Paths on their own: the internal points, length, time and positions of
// straight and smooth, open and closed paths against values worked out by
// gen/gen_path.py; the point edits and transforms against points worked by
// hand; the path table; the resource stream layout.
#include <gtest/gtest.h>

#include <cmath>
#include <utility>
#include <vector>

#include "code/asset_find.h"
#include "data/memory_stream.h"
#include "world/path.h"

namespace {

// One expected sample: t is the fraction of the path's length handed to GetPosition, and x, y and
// speed are what it must write back.
struct Position {
    float t, x, y, speed;
};

// The members are filled by position from the generated table, so adding, removing or reordering
// one here needs the same change in what gen_path.py writes.
struct GeneratedCase {
    const char* name;
    int kind;
    bool closed;
    int precision;
    std::vector<PathPoint> points;
    int internalCount;
    float length;
    float time;
    std::vector<Position> positions;
};

// The include lands between the braces, so the generated file may hold only comma-separated
// initialisers of GeneratedCase, no declarations.
const GeneratedCase kGenerated[] = {
#include "gen/path_cases.inc"
};

// Appends to whatever the path already holds and never clears it, so callers hand in a path
// without points. The settings go in before the points.
void Fill(CPath& path, int kind, bool closed, int precision, const std::vector<PathPoint>& points)
{
    path.SetKind(kind);
    path.SetClosed(closed);
    path.SetPrecision(precision);
    for (const PathPoint& p : points) path.AddPoint(p.x, p.y, p.speed);
}

// Leaves the speeds out. Callers compare the result with EXPECT_EQ, that is exactly, so
// hand-written expectations need values a float holds exactly, such as 3.5 or 0.5.
std::vector<std::pair<float, float>> InternalXY(const CPath& path)
{
    std::vector<std::pair<float, float>> out;
    for (int i = 0; i < path.InternalCount(); ++i) out.emplace_back(path.Internal()[i].x, path.Internal()[i].y);
    return out;
}

// Flattens each control point to {x, y, speed}, so that whole lists compare with == and a loop can
// walk the three components by index.
std::vector<std::vector<float>> Points(CPath& path)
{
    std::vector<std::vector<float>> out;
    for (int i = 0; i < path.GetCount(); ++i) {
        const PathPoint* p = path.GetPoint(i);
        out.push_back({p->x, p->y, p->speed});
    }
    return out;
}

using XY = std::vector<std::pair<float, float>>;
using P3 = std::vector<std::vector<float>>;

// Length and time are held to float precision (EXPECT_FLOAT_EQ allows 4 units in the last place),
// while sampled positions and speeds get an absolute tolerance of a thousandth.
TEST(Path, GeneratedShapesLengthsTimesAndPositions)
{
    for (const GeneratedCase& c : kGenerated) {
        CPath path;
        Fill(path, c.kind, c.closed, c.precision, c.points);
        EXPECT_EQ(path.InternalCount(), c.internalCount) << c.name;
        EXPECT_FLOAT_EQ(path.GetPathLength(), c.length) << c.name;
        EXPECT_FLOAT_EQ(path.GetPathTime(), c.time) << c.name;
        for (const Position& p : c.positions) {
            float x, y, speed;
            path.GetPosition(p.t, &x, &y, &speed);
            EXPECT_NEAR(x, p.x, 1e-3) << c.name << " at " << p.t;
            EXPECT_NEAR(y, p.y, 1e-3) << c.name << " at " << p.t;
            EXPECT_NEAR(speed, p.speed, 1e-3) << c.name << " at " << p.t;
        }
    }
}

// A new path is closed, which is why other tests call SetClosed(false) before they expect an open
// length.
TEST(Path, NewPathDefaultsAndEmptyPosition)
{
    CPath path;
    EXPECT_EQ(path.GetKind(), 0);
    EXPECT_TRUE(path.GetClosed());
    EXPECT_EQ(path.GetPrecision(), 4);
    EXPECT_EQ(path.GetPathLength(), 0);
    EXPECT_EQ(path.GetPathTime(), 0);
    // Starting at 1 shows that GetPosition writes all three outputs on an empty path; values left
    // untouched would fail the checks below.
    float x = 1, y = 1, speed = 1;
    path.GetPosition(0.5f, &x, &y, &speed);
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 0);
    // An empty path reports speed 100, whereas the stand-alone point returned for a bad index
    // carries speed 1. The two defaults differ and both are pinned here.
    EXPECT_EQ(speed, 100);
    // A missing point reads as 0, 0, 1.
    EXPECT_EQ(path.GetPoint(0), &g_wayPoint);
    EXPECT_EQ(path.GetPoint(-1)->speed, 1);
}

TEST(Path, ShapesWorkedByHand)
{
    // A length of 0 switches the length check off, so those cases are judged on their internal
    // points alone.
    struct Case {
        const char* name;
        int kind;
        bool closed;
        int precision;
        std::vector<PathPoint> points;
        XY internal;
        float length;
    };
    // Worked numbers: the closed pair runs out and back, 100 + 100 = 200. In the smooth precision
    // 1 case the midpoint is x = (0 + 6 * 80 + 80) / 8 = 70 and y = (0 + 0 + 80) / 8 = 10. The
    // short legs give (0 + 24 + 4) / 8 = 3.5 and (0 + 0 + 4) / 8 = 0.5.
    const Case cases[] = {
        {"straight closed pair", 0, true, 4, {{0, 0, 100}, {100, 0, 100}}, {{0, 0}, {100, 0}, {0, 0}}, 200},
        // Three points at precision 1: P0, (P0 + 6 P1 + P2) / 8, P2.
        {"smooth three points, precision 1", 1, false, 1, {{0, 0, 100}, {80, 0, 100}, {80, 80, 100}},
         {{0, 0}, {70, 10}, {80, 80}}, 0},
        {"smooth precision 0 is the first-to-last segment", 1, false, 0,
         {{0, 0, 100}, {50, 90, 100}, {100, 0, 100}}, {{0, 0}, {100, 0}}, 100},
        {"smooth two points are their segment", 1, false, 6, {{0, 0, 100}, {30, 40, 100}}, {{0, 0}, {30, 40}}, 50},
        {"smooth one point is that point twice", 1, false, 4, {{5, 6, 100}}, {{5, 6}, {5, 6}}, 0},
        // Legs of 4 pixels or less are never split: one midpoint only.
        {"short legs", 1, false, 8, {{0, 0, 100}, {4, 0, 100}, {4, 4, 100}}, {{0, 0}, {3.5f, 0.5f}, {4, 4}}, 0},
        {"smooth closed at precision 0 holds nothing", 1, true, 0, {{0, 0, 100}, {50, 0, 100}, {50, 50, 100}},
         {}, 0},
    };
    for (const Case& c : cases) {
        CPath path;
        Fill(path, c.kind, c.closed, c.precision, c.points);
        EXPECT_EQ(InternalXY(path), c.internal) << c.name;
        if (c.length != 0) EXPECT_FLOAT_EQ(path.GetPathLength(), c.length) << c.name;
    }
}

// At a constant speed the time is length * 100 / speed: 100 px take 100 at speed 100 and 200 at
// speed 50. No recompute is asked for in between, so ChangePoint has to refresh the time itself.
TEST(Path, TimeFollowsTheSpeeds)
{
    CPath path;
    Fill(path, 0, false, 4, {{0, 0, 100}, {100, 0, 100}});
    EXPECT_FLOAT_EQ(path.GetPathTime(), 100);
    // Both ends change, which keeps the speed constant along the segment; changing one alone would
    // leave a speed that varies and a time that is not a plain division.
    path.ChangePoint(0, 0, 0, 50);
    path.ChangePoint(1, 100, 0, 50);
    EXPECT_FLOAT_EQ(path.GetPathTime(), 200);
}

// Precision is clamped to the nearest end of 0..8, but an unknown kind falls back to 0 rather than
// to the nearest valid kind.
TEST(Path, SettersClampAndRecompute)
{
    CPath path;
    path.SetPrecision(20);
    EXPECT_EQ(path.GetPrecision(), 8);
    path.SetPrecision(-1);
    EXPECT_EQ(path.GetPrecision(), 0);
    path.SetKind(5);
    EXPECT_EQ(path.GetKind(), 0);
    Fill(path, 0, true, 0, {{0, 0, 100}, {100, 0, 100}});
    EXPECT_FLOAT_EQ(path.GetPathLength(), 200);
    // Opening the path drops the 100 px leg back to the first point, and the length must follow
    // from the setter alone.
    path.SetClosed(false);
    EXPECT_FLOAT_EQ(path.GetPathLength(), 100);
}

TEST(Path, PointEditsAndTransforms)
{
    // The square's centre is (20, 10): x 10..30, y 0..20.
    const std::vector<PathPoint> start = {{10, 0, 100}, {30, 0, 50}, {30, 20, 100}};
    struct Case {
        const char* name;
        // A plain function pointer, so the lambdas in the table cannot capture anything; each
        // works only on the path it is given.
        void (*edit)(CPath&);
        P3 points;
    };
    // The transforms work about the centre (20, 10). Mirror maps x to 40 - x, so 10 becomes 30;
    // flip maps y to 20 - y. Scale(2, 0.5) turns x 10 into 20 - 10 * 2 = 0 and y 0 into 10 - 10 *
    // 0.5 = 5. Appending a path to itself must stop after the original three points and give six.
    const Case cases[] = {
        {"insert before 1", [](CPath& p) { p.InsertPoint(1, 20, 5, 70); },
         {{10, 0, 100}, {20, 5, 70}, {30, 0, 50}, {30, 20, 100}}},
        {"insert at the end", [](CPath& p) { p.InsertPoint(3, 1, 2, 3); },
         {{10, 0, 100}, {30, 0, 50}, {30, 20, 100}, {1, 2, 3}}},
        {"insert out of range", [](CPath& p) { p.InsertPoint(4, 1, 2, 3); p.InsertPoint(-1, 1, 2, 3); },
         {{10, 0, 100}, {30, 0, 50}, {30, 20, 100}}},
        {"change 2", [](CPath& p) { p.ChangePoint(2, 0, 0, 1); }, {{10, 0, 100}, {30, 0, 50}, {0, 0, 1}}},
        {"change out of range", [](CPath& p) { p.ChangePoint(3, 0, 0, 1); },
         {{10, 0, 100}, {30, 0, 50}, {30, 20, 100}}},
        {"delete 0", [](CPath& p) { p.DeletePoint(0); }, {{30, 0, 50}, {30, 20, 100}}},
        {"delete out of range", [](CPath& p) { p.DeletePoint(3); }, {{10, 0, 100}, {30, 0, 50}, {30, 20, 100}}},
        {"reverse", [](CPath& p) { p.Reverse(); }, {{30, 20, 100}, {30, 0, 50}, {10, 0, 100}}},
        {"shift", [](CPath& p) { p.Shift(5, -5); }, {{15, -5, 100}, {35, -5, 50}, {35, 15, 100}}},
        {"mirror", [](CPath& p) { p.Mirror(); }, {{30, 0, 100}, {10, 0, 50}, {10, 20, 100}}},
        {"flip", [](CPath& p) { p.Flip(); }, {{10, 20, 100}, {30, 20, 50}, {30, 0, 100}}},
        // A quarter turn counter-clockwise on a y-down screen: right of the
        // centre goes above it.
        {"rotate 90", [](CPath& p) { p.Rotate(90); }, {{10, 20, 100}, {10, 0, 50}, {30, 0, 100}}},
        {"rescale", [](CPath& p) { p.Scale(2, 0.5f); }, {{0, 5, 100}, {40, 5, 50}, {40, 15, 100}}},
        {"append itself", [](CPath& p) { p.Append(&p); },
         {{10, 0, 100}, {30, 0, 50}, {30, 20, 100}, {10, 0, 100}, {30, 0, 50}, {30, 20, 100}}},
        {"append an empty path", [](CPath& p) { CPath e; p.Append(&e); p.Append(nullptr); },
         {{10, 0, 100}, {30, 0, 50}, {30, 20, 100}}},
        {"clear", [](CPath& p) { p.Clear(); }, {}},
    };
    for (const Case& c : cases) {
        CPath path;
        Fill(path, 0, false, 4, start);
        c.edit(path);
        P3 got = Points(path);
        // ASSERT rather than EXPECT: the loop below indexes c.points by the size of got, so
        // unequal sizes have to end the test here.
        ASSERT_EQ(got.size(), c.points.size()) << c.name;
        for (size_t i = 0; i < got.size(); ++i)
            for (size_t k = 0; k < 3; ++k) EXPECT_NEAR(got[i][k], c.points[i][k], 1e-4) << c.name << " point " << i;
        // Every edit leaves the internal points in step with the control
        // points: an open straight path's internal points are its points.
        ASSERT_EQ(path.InternalCount(), path.GetCount()) << c.name;
        for (int i = 0; i < path.GetCount(); ++i) EXPECT_EQ(path.Internal()[i].x, path.GetPoint(i)->x) << c.name;
    }
}

// A single point must survive Reverse unchanged, and Assign must replace settings, control points
// and internal points together.
TEST(Path, ReverseOfOnePointAndAssign)
{
    CPath one;
    Fill(one, 0, false, 4, {{3, 4, 100}});
    one.Reverse();
    EXPECT_EQ(Points(one), (P3{{3, 4, 100}}));

    CPath source;
    Fill(source, 1, false, 2, {{0, 0, 100}, {40, 0, 100}, {40, 40, 100}});
    CPath target;
    // The target differs from the source in kind, closed flag, precision and points, so anything
    // Assign left behind would show.
    Fill(target, 0, true, 4, {{9, 9, 9}});
    target.Assign(&source);
    EXPECT_EQ(target.GetKind(), 1);
    EXPECT_FALSE(target.GetClosed());
    EXPECT_EQ(target.GetPrecision(), 2);
    EXPECT_EQ(Points(target), Points(source));
    EXPECT_EQ(InternalXY(target), InternalXY(source));
}

// AddPoint returns the index of the new point. The forty points lie 1 px apart from x 0 to 39, so
// the open length is 39 and its half is at 19.5; left closed, the path would measure 78.
TEST(Path, GrowsPastItsCapacity)
{
    CPath path;
    path.SetClosed(false);
    for (int i = 0; i < 40; ++i) EXPECT_EQ(path.AddPoint(static_cast<float>(i), 0, 100), i);
    EXPECT_EQ(path.GetCount(), 40);
    EXPECT_FLOAT_EQ(path.GetPathLength(), 39);
    EXPECT_FLOAT_EQ(path.XPosition(0.5f), 19.5f);
}

// The steps build on each other: slot numbers and generated names follow from the adds, duplicates
// and deletes before them, so a step put in between shifts the expected indices below.
TEST(PathTable, AddDeleteDuplicateAssign)
{
    Path_Init();
    EXPECT_EQ(Path_Add(), 0);
    EXPECT_EQ(Path_Add(), 1);
    EXPECT_STREQ(Path_Name(1), "__newpath1");
    EXPECT_EQ(Path_Find("__newpath1"), 1);
    Path_Data(0)->AddPoint(1, 2, 100);
    EXPECT_EQ(Path_Duplicate(0), 2);
    EXPECT_STREQ(Path_Name(2), "__newpath2");
    EXPECT_EQ(Path_Data(2)->GetPoint(0)->y, 2);
    EXPECT_EQ(Path_Duplicate(7), -1);

    // Deleting succeeds once and leaves a hole: the slot's data is null and its name reads
    // "<undefined>", but the slots after it keep their numbers.
    EXPECT_TRUE(Path_Delete(1));
    EXPECT_FALSE(Path_Delete(1));
    EXPECT_FALSE(Path_Exists(1));
    EXPECT_STREQ(Path_Name(1), "<undefined>");
    EXPECT_EQ(Path_Data(1), nullptr);
    // Slots are never reused by add.
    EXPECT_EQ(Path_Add(), 3);

    // Assign refills an empty slot, which stays without a name.
    EXPECT_TRUE(Path_Assign(1, 0));
    // The destination comes first and the source second. A refilled slot exists with an empty
    // name, which differs from the "<undefined>" of an empty slot.
    EXPECT_TRUE(Path_Exists(1));
    EXPECT_STREQ(Path_Name(1), "");
    EXPECT_EQ(Path_Find("__newpath1"), -1);
    EXPECT_EQ(Path_Data(1)->GetCount(), 1);
    EXPECT_FALSE(Path_Assign(9, 0));
    EXPECT_FALSE(Path_Assign(0, 9));
    // The table is shared by the whole process, so it is emptied here for the tests that run after
    // this one.
    Path_Quit();
    EXPECT_EQ(Path_Number(), 0);
}

// The resource stream layout: version 530, kind, closed, precision, count,
// then reals x, y, speed.
void WritePath(CStream& s, int32_t version, int32_t count)
{
    s.WriteInteger(version);
    s.WriteInteger(0);
    s.WriteBoolean(false);
    s.WriteInteger(3);
    s.WriteInteger(count);
    // Two points are written whatever count says, so a caller can make a stream whose count
    // promises more than it holds.
    for (int i = 0; i < 2; ++i) {
        s.WriteReal(10.0 * i);
        s.WriteReal(0);
        s.WriteReal(100);
    }
}

TEST(PathStream, LoadsVersion530AndRefusesOthers)
{
    CStream good;
    WritePath(good, 530, 2);
    // Writing leaves the stream at its end; without the rewind the load would start past the data.
    good.SetPosition(0);
    CPath path;
    ASSERT_TRUE(path.LoadFromStream(&good));
    EXPECT_EQ(path.GetCount(), 2);
    EXPECT_FALSE(path.GetClosed());
    EXPECT_EQ(path.GetPrecision(), 3);
    EXPECT_FLOAT_EQ(path.GetPathLength(), 10);

    // Apart from the version number these are the same values as in the good stream, so only the
    // version can cause the refusal. The path must still hold the two points it loaded before.
    CStream wrong;
    WritePath(wrong, 531, 2);
    wrong.SetPosition(0);
    EXPECT_FALSE(path.LoadFromStream(&wrong));
    EXPECT_EQ(path.GetCount(), 2);

    // A count the stream cannot hold is refused instead of allocated.
    CStream damaged;
    WritePath(damaged, 530, 1 << 30);
    damaged.SetPosition(0);
    EXPECT_FALSE(path.LoadFromStream(&damaged));
}

// The table is a version, a slot count and, per slot, a flag saying whether it is filled; name and
// path follow only when it is. The second slot is empty: it counts in Path_Number but does not
// exist.
TEST(PathStream, TableOfVersion420)
{
    CStream s;
    s.WriteInteger(420);
    s.WriteInteger(2);
    s.WriteBoolean(true);
    s.WriteString("walk");
    WritePath(s, 530, 2);
    s.WriteBoolean(false);
    s.SetPosition(0);
    ASSERT_TRUE(Path_Load(&s));
    EXPECT_EQ(Path_Number(), 2);
    EXPECT_EQ(Path_Find("walk"), 0);
    EXPECT_FALSE(Path_Exists(1));
    EXPECT_FLOAT_EQ(Path_Data(0)->GetPathLength(), 10);
    Path_Quit();
}

}  // namespace
