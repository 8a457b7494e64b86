// Timelines: the moment look-ups on known step lists, the timeline
// built-ins on a packed game, and instances stepping along a timeline in
// the game step (headless harness, compiled mode, moments that log).
#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "code/events.h"
#include "code/timeline.h"
#include "room/room.h"
#include "world/instance.h"
#include "packed_game_fixture.h"

namespace {

// Both look-ups return list indices, not steps. FindLarger gives the first moment at or above x,
// or the count when there is none; FindSmaller gives the last at or below x, or -1. For 15 that is
// 1 (step 20) and 0 (step 10); on an exact step such as 10 both give the same index.
TEST(TimelineMoments, FindLargerAndSmallerOnStepsTenTwentyThirty)
{
    CTimeLine t;
    // Added out of order, so the checks below hold only if the list keeps itself sorted by step.
    for (int step : {30, 10, 20}) t.AddMomentScript(step, 0);
    struct Case {
        double x;
        int larger;
        int smaller;
    };
    const Case cases[] = {{15, 1, 0}, {31, 3, 2}, {10, 0, 0}, {25, 2, 1}, {5, 0, -1}, {30, 2, 2}, {9.5, 0, -1}};
    for (const Case& c : cases) {
        EXPECT_EQ(t.FindLarger(c.x), c.larger) << c.x;
        EXPECT_EQ(t.FindSmaller(c.x), c.smaller) << c.x;
    }
    EXPECT_EQ(t.GetStep(0), 10);
    // Indices outside the list, one past the end here and -1 below, yield 0.
    EXPECT_EQ(t.GetStep(3), 0);
    EXPECT_EQ(t.GetEvent(-1), 0);

    CTimeLine empty;
    EXPECT_EQ(empty.FindLarger(1), 0);
    EXPECT_EQ(empty.FindSmaller(1), -1);
}

// Moments log (frame, instance, timeline, step).
using Moment = std::tuple<int, int, int, int>;
// Set by Frames before each frame runs, so a moment can log the frame it fired in.
int s_frame = -1;
std::vector<Moment> s_moments;

void LogMoment(CInstance* self, CInstance*)
{
    // While a moment runs, Current_Object holds the timeline's index and Current_Event_Number the
    // moment's step.
    s_moments.emplace_back(s_frame, self->i_id, Current_Object, Current_Event_Number);
}

// Timeline 0 "steps" has moments at 0, 2, 3 and 5; 1 is empty; 2 "other"
// has one moment at 1; 3 "steps" repeats the name of 0.
const char* kGame = R"({"header": {"room_order": [0]},
    "objects": [{"name": "o"}],
    "rooms": [{"name": "r0", "instances": [{"object": 0}, {"object": 0}]}],
    "timelines": [{"name": "steps", "moments": [{"step": 0, "code": 0}, {"step": 2, "code": 0},
                                                 {"step": 3, "code": 0}, {"step": 5, "code": 0}]},
                  {"empty": true},
                  {"name": "other", "moments": [{"step": 1, "code": 0}]},
                  {"name": "steps"}]})";

class Timelines : public packed_game_test::PackedGame {
protected:
    void SetUp() override
    {
        PackedGame::SetUp();
        s_frame = -1;
        s_moments.clear();
        // LogMoment takes only the two instances, so it goes into the table without AsCodeEntry.
        // It is entry 0, which every moment in kGame names as its code.
        Start(kGame, {{"log_moment", LogMoment}});
        ASSERT_NE(Run_Room, nullptr);
        m_first = Run_Room->m_Active.m_pFirst;
        ASSERT_NE(m_first, nullptr);
        m_second = m_first->i_next;
        ASSERT_NE(m_second, nullptr);
    }

    // Puts the instance at the given position as if it had been resting there: the previous
    // position is set to the same value, so no stretch before it counts as passed.
    static void Follow(CInstance* instance, int timeline, float position, float speed, bool loop)
    {
        instance->i_timelineindex = timeline;
        instance->i_timelineposition = position;
        instance->i_timelineprevposition = position;
        instance->i_timelinespeed = speed;
        instance->i_timelineloop = loop ? 1 : 0;
        instance->i_timelinerunning = 1;
    }

    void Frames(int n)
    {
        // Frames run one at a time so that s_frame is right for each; the numbering restarts at 0
        // with every call.
        for (int i = 0; i < n; ++i) {
            s_frame = i;
            m_game.RunFrames(1);
        }
    }

    // (frame, step) of the moments the first instance ran.
    std::vector<std::pair<int, int>> FirstSteps() const
    {
        std::vector<std::pair<int, int>> out;
        for (const Moment& m : s_moments)
            if (std::get<1>(m) == m_first->i_id) out.emplace_back(std::get<0>(m), std::get<3>(m));
        return out;
    }

    CInstance* m_first = nullptr;
    CInstance* m_second = nullptr;
};

TEST_F(Timelines, MomentsFireAtTheirSteps)
{
    using Steps = std::vector<std::pair<int, int>>;
    struct Case {
        float position;
        float speed;
        bool loop;
        int frames;
        Steps expected;  // (frame, step)
    };
    // Going forward, a frame runs the moments from its starting position up to, but not including,
    // the position it reaches. At speed 2.5 the frames cover 0 to 2.5, 2.5 to 5 and 5 to 7.5, so
    // step 5 fires in frame 2, not frame 1. Speed 0 passes nothing, even when resting on the
    // moment at 2. With looping at speed 1, frame 5 runs the last moment and frame 6 starts again
    // at 0.
    const Case cases[] = {
        {0, 1, false, 9, {{0, 0}, {2, 2}, {3, 3}, {5, 5}}},
        {0, 0.5f, false, 11, {{0, 0}, {4, 2}, {6, 3}, {10, 5}}},
        // Two moments passed in one step run in step order.
        {0, 2.5f, false, 4, {{0, 0}, {0, 2}, {1, 3}, {2, 5}}},
        {0, 1, true, 9, {{0, 0}, {2, 2}, {3, 3}, {5, 5}, {6, 0}, {8, 2}}},
        // Backwards every moment passed runs once, latest first.
        {5, -1, false, 8, {{0, 5}, {2, 3}, {3, 2}, {5, 0}}},
        {5, -1.5f, true, 5, {{0, 5}, {1, 3}, {2, 2}, {3, 0}, {4, 5}}},
        {2, 0, false, 3, {}},
    };
    // One game serves all the cases; clearing the log and calling Follow again gives each a fresh
    // start.
    for (const Case& c : cases) {
        s_moments.clear();
        Follow(m_first, 0, c.position, c.speed, c.loop);
        Frames(c.frames);
        m_first->i_timelinerunning = 0;
        EXPECT_EQ(FirstSteps(), c.expected) << "position " << c.position << " speed " << c.speed;
        // FirstSteps drops the timeline index, so it is checked here.
        for (const Moment& m : s_moments) EXPECT_EQ(std::get<2>(m), 0);
    }
}

TEST_F(Timelines, InstancesRunTheirMomentsInListOrder)
{
    // Both instances cover 0 to 2.5 in a single frame. The first finishes steps 0 and 2 before the
    // second runs its step 1, so the order goes by instance and not by step.
    Follow(m_first, 0, 0, 2.5f, false);
    Follow(m_second, 2, 0, 2.5f, false);
    Frames(1);
    const std::vector<Moment> expected{
        {0, m_first->i_id, 0, 0}, {0, m_first->i_id, 0, 2}, {0, m_second->i_id, 2, 1}};
    EXPECT_EQ(s_moments, expected);
}

TEST_F(Timelines, BuiltinsChangeMoments)
{
    EXPECT_EQ(Number("timeline_exists", {Real(0)}), 1);
    EXPECT_EQ(Number("timeline_exists", {Real(1)}), 0);
    EXPECT_EQ(String("timeline_get_name", {Real(2)}), "other");
    EXPECT_EQ(String("timeline_name", {Real(1)}), "<undefined>");
    EXPECT_EQ(Number("asset_get_index", {Text("steps")}), 0);  // the lower of two equal names
    EXPECT_EQ(Number("timeline_size", {Real(0)}), 4);
    EXPECT_EQ(Number("timeline_max_moment", {Real(0)}), 5);
    // An existing timeline without moments gives 0, while the empty slot 1 gives -1.
    EXPECT_EQ(Number("timeline_max_moment", {Real(3)}), 0);
    EXPECT_EQ(Number("timeline_max_moment", {Real(1)}), -1);
    EXPECT_EQ(Number("timeline_size", {Real(9)}), -1);

    // A script moment replaces the moment at 2 and a new one lands at 4.
    Call("timeline_moment_add_script", {Real(0), Real(2), Real(7)});
    Call("timeline_moment_add_script", {Real(0), Real(4), Real(8)});
    const CTimeLine* t = TimeLine_Data(0);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->GetCount(), 5);
    // A script moment stores its event as twice the script index plus one, so script 7 becomes 15.
    // GetEvent takes the list index: the steps are now 0, 2, 3, 4, 5, and index 1 is step 2.
    EXPECT_EQ(t->GetEvent(1), 7 * 2 + 1);
    EXPECT_EQ(t->GetStep(3), 4);
    EXPECT_EQ(t->GetEvent(3), 8 * 2 + 1);

    Call("timeline_moment_clear", {Real(0), Real(3)});
    // No moment lies at step 6, so this call changes nothing and the size drops only from 5 to 4.
    Call("timeline_moment_clear", {Real(0), Real(6)});
    EXPECT_EQ(Number("timeline_size", {Real(0)}), 4);
    EXPECT_EQ(t->Find(3), -1);

    Call("timeline_clear", {Real(0)});
    EXPECT_EQ(Number("timeline_size", {Real(0)}), 0);
    // The deprecated call adds no moment and only writes its message.
    Call("timeline_moment_add", {Real(0), Real(1), Real(0)});
    EXPECT_EQ(Number("timeline_size", {Real(0)}), 0);
    EXPECT_TRUE(m_dbg.Contains("timeline_moment_add :: deprecated function\n"));
}

TEST_F(Timelines, DeletingATimelineKeepsTheOtherIds)
{
    // The empty slot 1 counts towards the next id, so the four entries of kGame make the new one
    // 4, and the default name carries that id.
    EXPECT_EQ(Number("timeline_add", {}), 4);
    EXPECT_EQ(String("timeline_get_name", {Real(4)}), "__newtimeline4");

    EXPECT_EQ(Number("timeline_delete", {Real(0)}), 1);
    EXPECT_EQ(Number("timeline_exists", {Real(0)}), 0);
    EXPECT_EQ(String("timeline_get_name", {Real(2)}), "other");
    EXPECT_EQ(String("timeline_get_name", {Real(4)}), "__newtimeline4");
    EXPECT_EQ(Number("asset_get_index", {Text("other")}), 2);
    // The slot freed by deleting 0 is not used again; new ids keep growing at the end.
    EXPECT_EQ(Number("timeline_add", {}), 5);

    // An instance that stored index 2 still runs timeline "other".
    Follow(m_second, 2, 0, 1, false);
    // At speed 1 the first frame covers 0 up to 1 and runs nothing; the moment at 1 fires in frame
    // 1.
    Frames(2);
    const std::vector<Moment> expected{{1, m_second->i_id, 2, 1}};
    EXPECT_EQ(s_moments, expected);

    // Deleting the same id again returns 0 and reports to the console.
    EXPECT_EQ(Number("timeline_delete", {Real(0)}), 0);
    EXPECT_TRUE(AnyConsoleContains("Trying to delete non-existing timeline.")) << m_rel.Text();
}

}  // namespace
