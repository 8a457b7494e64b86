// The incremental collector's slices with the program changing the graph
// between them. Each test runs with no time to spare, so every step does
// the least work a slice does (a few dozen objects) and a chain longer than
// that holds the slice up where the test needs it.
#include <vector>

#include "gc_test_support.h"
#include "value/make_value.h"
#include "world/instance.h"

namespace {

using namespace gc_test;
using object_test::ObjectValue;

// Longer than a least slice marks.
constexpr int kChain = 300;

// A chain of n objects linked through "next"; the head is returned.
QXObjectBase* Chain(int n)
{
    QXObjectBase* head = NewObject();
    QXObjectBase* at = head;
    for (int i = 1; i < n; ++i) {
        QXObjectBase* next = NewObject();
        Hold(at, "next", next);
        at = next;
    }
    return head;
}

class IncrementalCollector : public CollectorTest {
protected:
    void SetUp() override
    {
        CollectorTest::SetUp();
        m_budget = g_GCStepBudget;
        g_GCStepBudget = 0;
        g_GCWorkPerObjectMade = 0;
    }
    void TearDown() override
    {
        g_GCStepBudget = m_budget;
        g_GCWorkPerObjectMade = 2;
        CollectorTest::TearDown();
    }

    // Starts a cycle and runs its first slice.
    void BeginCycle()
    {
        ASSERT_EQ(GCIncrementalPhase(), GCPhase::Idle);
        g_GCobjectthresh = 0;
        g_GCCycleGrowth = 0.0f;
        DoGenerationalGC();
        g_GCobjectthresh = 200;
        g_GCCycleGrowth = 1.0f;
        ASSERT_EQ(GCIncrementalPhase(), GCPhase::Mark);
    }
    // Least slices until the cycle ends.
    void EndCycle()
    {
        while (GCIncrementalPhase() != GCPhase::Idle) DoGenerationalGC();
    }

    int64_t m_budget = 0;
};

// An object or an array moved from one not yet visited into one already
// visited, and cut from the first, is still found; so are objects made
// while marking.
TEST_F(IncrementalCollector, LinksMadeDuringMarkingAreNeverLost)
{
    QXObjectBase* chain = Chain(kChain);
    QXObjectBase* holder = NewObject();
    QXObjectBase* moved = NewObject();
    Hold(holder, "x", moved);
    // An array's cells take the same path.
    QXObjectBase* inCell = NewObject();
    HoldValue(holder, "cells", ArrayOf({ObjectValue(inCell)}, holder));
    QXObjectBase* listed = NewObject();
    HoldValue(holder, "list", ArrayOf({ObjectValue(listed)}, holder));
    HoldValue(m_global, "all", ArrayOf({ObjectValue(chain), ObjectValue(holder)}, m_global));

    BeginCycle();  // the global object is visited, the holder is not yet
    Hold(m_global, "moved", moved);
    Hold(holder, "x", nullptr);
    RValue* cells = m_global->FindOrAllocValue("cells2");
    PushContextStack(m_global);
    RValue v = ObjectValue(inCell);
    COPY_RValue(ARRAY_LVAL_RValue(cells, 0), &v);
    PopContextStack();
    HoldValue(holder, "cells", MakeRealValue(0));
    m_global->Add("list", *holder->FindOrAllocValue("list"), 7);
    HoldValue(holder, "list", MakeRealValue(0));
    QXObjectBase* made = NewObject();
    Hold(chain, "made", made);
    QXObjectBase* dropped = NewObject();
    EndCycle();

    EXPECT_TRUE(Alive(moved));
    EXPECT_TRUE(Alive(inCell));
    EXPECT_TRUE(Alive(listed));
    EXPECT_TRUE(Alive(made));
    EXPECT_TRUE(Alive(dropped));  // made during the cycle
    FinishGCCycle();
    EXPECT_FALSE(Alive(dropped));
    EXPECT_TRUE(Alive(moved));
    EXPECT_TRUE(Alive(inCell));
    EXPECT_TRUE(Alive(listed));
}

// An array still waiting on the mark stack when a slice ends may be freed
// before the next one.
TEST_F(IncrementalCollector, AnArrayFreedBetweenSlicesIsNotRead)
{
    QXObjectBase* kept = NewObject();
    RValue inner = ArrayOf({ObjectValue(kept)}, m_global);
    HoldValue(m_global, "outer", ArrayOf({ObjectValue(Chain(kChain)), inner}, m_global));
    FREE_RValue(&inner);

    BeginCycle();  // the chain's head cell goes first; the inner array waits
    RValue* outer = m_global->FindOrAllocValue("outer");
    PushContextStack(m_global);
    RValue* cell = ARRAY_LVAL_RValue(outer, 1);
    FREE_RValue(cell);  // the inner array's last reference
    *cell = MakeRealValue(1);
    PopContextStack();
    EndCycle();

    FinishGCCycle();
    EXPECT_FALSE(Alive(kept));
}

// A room may delete an instance the mark stack still names.
TEST_F(IncrementalCollector, AnInstanceDeletedBetweenSlicesIsNotRead)
{
    CRoom room;
    Run_Room = &room;
    auto* early = new CInstance(0.0f, 0.0f, 100001, -1, false);
    auto* late = new CInstance(0.0f, 0.0f, 100002, -1, false);
    room.m_Active.Append(early);
    room.m_Active.Append(late);
    QXObjectBase* heldByEarly = NewObject();
    Hold(early, "v", heldByEarly);
    Hold(late, "v", Chain(kChain));  // visited first, holding the slice up

    BeginCycle();
    room.m_Active.Remove(early);
    delete early;
    EndCycle();

    FinishGCCycle();
    EXPECT_FALSE(Alive(heldByEarly));
    Run_Room = nullptr;
}

// An unreachable object's dispose runs once, after the sweep, with what it
// reaches still whole; the next cycle frees them.
TEST_F(IncrementalCollector, DisposeRunsOnceWithWhatItReachesKept)
{
    CScriptRef* disposer = NewFunction(&RecordDispose);
    Hold(m_global, "disposer", disposer);
    QXObjectBase* owner = NewObject();
    Hold(owner, "dispose", disposer);
    QXObjectBase* part = Chain(3);
    Hold(owner, "part", part);
    QXObjectBase* other = NewObject();  // no dispose, nothing holds it
    Hold(m_global, "chain", Chain(kChain));

    BeginCycle();
    EndCycle();
    ASSERT_EQ(DisposeCalls(), std::vector<QXObjectBase*>{owner});
    EXPECT_TRUE(Alive(owner));
    EXPECT_TRUE(Alive(part));
    EXPECT_FALSE(Alive(other));

    FinishGCCycle();
    EXPECT_FALSE(Alive(owner));
    EXPECT_FALSE(Alive(part));
    EXPECT_EQ(DisposeCalls().size(), 1u);
    EXPECT_TRUE(Alive(disposer));
}

// The game's end: a full collection in the middle of a cycle frees
// everything unreachable.
TEST_F(IncrementalCollector, AFullCollectionAbandonsTheCycle)
{
    QXObjectBase* chain = Chain(kChain);
    Hold(m_global, "chain", chain);
    QXObjectBase* garbage = Chain(kChain);
    BeginCycle();
    Hold(m_global, "chain", nullptr);
    MarkAndSweep(nullptr);
    EXPECT_EQ(GCIncrementalPhase(), GCPhase::Idle);
    EXPECT_FALSE(Alive(chain));
    EXPECT_FALSE(Alive(garbage));
    EXPECT_TRUE(Alive(m_global));
}

}  // namespace
