// The context stack and the write barrier's root-set records.
#include <algorithm>
#include <vector>

#include "object_test_support.h"

namespace {

using object_test::InRoots;
using object_test::ObjectValue;
using object_test::RootCount;

using ContextStack = object_test::ObjectRuntimeTest;
using WriteBarrier = object_test::ObjectRuntimeTest;

// Checks two linked parts of the collector: the stack of container objects, and the barrier that
// enters objects in per-generation root sets when an older object comes to hold a younger one.
// Tests build objects at a chosen generation, store one in another directly, through Add or
// through COPY_RValue, then look at the root sets. A value copy names no container, so the barrier
// takes it from the top of the context stack, which ties the two parts together. Both depend on
// g_fJSGarbageCollection, so tests that expect pushes or records turn it on first. The two fixture
// names alias one class and only split the tests into separate suites.
QXObjectBase* NewObject(int generation)
{
    QXObjectBase* obj = QXObjectBase::Alloc(0, VALUE_UNSET, false);
    // Set by hand so that a test gets an old object without running collections to age it.
    obj->m_generation = generation;
    return obj;
}

TEST_F(ContextStack, StaysEmptyWithTheCollectorOff)
{
    QXObjectBase* obj = NewObject(0);
    PushContextStack(obj);
    EXPECT_EQ(g_ContextStackTop, 0);
    EXPECT_EQ(GetContextStackTop(), nullptr);
    // With the push ignored the stack is already empty, so this pop must not take the count below
    // zero.
    PopContextStack();
    EXPECT_EQ(g_ContextStackTop, 0);
}

TEST_F(ContextStack, PushesAndPopsInOrderAndGrowsByDoubling)
{
    g_fJSGarbageCollection = true;
    std::vector<QXObjectBase*> objects;
    // Capacity expected after each push: the third finds 2 slots full and doubles to 4, the fourth
    // fits, the fifth doubles to 8.
    const int maxAfter[] = {1, 2, 4, 4, 8};
    for (int i = 0; i < 5; ++i) {
        objects.push_back(NewObject(0));
        PushContextStack(objects.back());
        EXPECT_EQ(GetContextStackTop(), objects.back());
        EXPECT_EQ(g_ContextStackMax, maxAfter[i]);
    }
    PushContextStack(nullptr);  // a null entry is kept like any other
    // The count is what tells a null entry from an empty stack, since GetContextStackTop returns
    // null for both.
    EXPECT_EQ(g_ContextStackTop, 6);
    EXPECT_EQ(GetContextStackTop(), nullptr);
    PopContextStack();
    for (int i = 4; i >= 0; --i) {
        EXPECT_EQ(GetContextStackTop(), objects[static_cast<size_t>(i)]);
        PopContextStack();
    }
    EXPECT_EQ(GetContextStackTop(), nullptr);
    PopContextStack();  // on the empty stack
    EXPECT_EQ(g_ContextStackTop, 0);
    EXPECT_EQ(g_ContextStackMax, 8);  // never shrinks
}

// Pushing depends on the collector flag but popping must not, or an entry pushed before the flag
// was cleared would stay on the stack.
TEST_F(ContextStack, PopWorksAfterTheCollectorIsTurnedOff)
{
    g_fJSGarbageCollection = true;
    PushContextStack(NewObject(0));
    g_fJSGarbageCollection = false;
    PopContextStack();
    EXPECT_EQ(g_ContextStackTop, 0);
}

TEST_F(WriteBarrier, RecordsOnlyAnOlderContainerHoldingAYoungerObject)
{
    struct Case {
        bool collectorOn;
        int storedGen;
        int containerGen;
        std::vector<int> storedIn;     // generations whose root set gets stored
        std::vector<int> containerIn;  // ... and container
    };
    // A younger stored object goes into its own generation's set, and the container into those
    // strictly between the two: 0 into 3 gives stored in 0 and container in 1 and 2. Neighbouring
    // generations leave nothing between, and equal or older stored objects record nothing.
    const Case cases[] = {
        {false, 0, 3, {}, {}},
        {true, 0, 3, {0}, {1, 2}},
        {true, 0, 1, {0}, {}},
        {true, 1, 3, {1}, {2}},
        {true, 2, 3, {2}, {}},
        {true, 0, 2, {0}, {1}},
        {true, 2, 2, {}, {}},
        {true, 3, 0, {}, {}},
        {true, 3, 3, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "stored gen " << c.storedGen << " into gen " << c.containerGen
                                          << (c.collectorOn ? "" : ", collector off"));
        // The sets are global, so entries left by the previous case would upset the counts below.
        for (CGCGeneration& gen : g_GCGens) gen.ResetRoots();
        g_fJSGarbageCollection = c.collectorOn;
        QXObjectBase* container = NewObject(c.containerGen);
        QXObjectBase* stored = NewObject(c.storedGen);
        DeterminePotentialRoot(container, stored);
        DeterminePotentialRoot(container, stored);  // recorded once
        for (int g = 0; g < kGCGenerations; ++g) {
            const bool storedExpected = std::find(c.storedIn.begin(), c.storedIn.end(), g) != c.storedIn.end();
            const bool containerExpected =
                std::find(c.containerIn.begin(), c.containerIn.end(), g) != c.containerIn.end();
            EXPECT_EQ(InRoots(g, stored), storedExpected) << "generation " << g;
            EXPECT_EQ(InRoots(g, container), containerExpected) << "generation " << g;
            // The count also catches a duplicate or an unrelated object, which the two membership
            // checks would miss.
            EXPECT_EQ(RootCount(g), (storedExpected ? 1 : 0) + (containerExpected ? 1 : 0));
        }
    }
}

TEST_F(WriteBarrier, NullContainerOrStoredRecordsNothing)
{
    g_fJSGarbageCollection = true;
    QXObjectBase* old = NewObject(3);
    QXObjectBase* young = NewObject(0);
    DeterminePotentialRoot(nullptr, young);
    DeterminePotentialRoot(old, nullptr);
    DeterminePotentialRoot(nullptr, nullptr);
    for (int g = 0; g < kGCGenerations; ++g) EXPECT_EQ(RootCount(g), 0);

    // A copy made outside any push has no container either.
    RValue source = ObjectValue(young);
    RValue copy;
    // The context stack is empty here, so the barrier gets a null container.
    COPY_RValue(&copy, &source);
    for (int g = 0; g < kGCGenerations; ++g) EXPECT_EQ(RootCount(g), 0);
}

TEST_F(WriteBarrier, StoresIntoAnObjectPassTheBarrierWithItAsContainer)
{
    g_fJSGarbageCollection = true;
    QXObjectBase* global = NewObject(3);
    QXObjectBase* direct = NewObject(0);
    QXObjectBase* copied = NewObject(1);
    global->Add("direct", direct, 7);
    RValue value = ObjectValue(copied);
    global->Add("copied", value, 7);
    EXPECT_EQ(g_ContextStackTop, 0);  // the push was popped again
    EXPECT_TRUE(InRoots(0, direct));
    EXPECT_TRUE(InRoots(1, copied));
    // Only the store of direct puts global here, as 1 lies between 0 and 3; copied, itself of
    // generation 1, adds global to set 2 alone.
    EXPECT_TRUE(InRoots(1, global));
    EXPECT_TRUE(InRoots(2, global));
    EXPECT_FALSE(InRoots(3, global));

    // A store under a pushed container, as the variable setters do.
    QXObjectBase* holder = NewObject(2);
    QXObjectBase* young = NewObject(0);
    PushContextStack(holder);
    RValue source = ObjectValue(young);
    RValue copy;
    // The destination is a local variable, so holder can reach the barrier only through the
    // context stack. With generations 0 and 2, that leaves holder in set 1.
    COPY_RValue(&copy, &source);
    PopContextStack();
    EXPECT_TRUE(InRoots(0, young));
    EXPECT_TRUE(InRoots(1, holder));
}

TEST_F(WriteBarrier, GenerationRecordsStartEmptyAtTheirLevels)
{
    for (int g = 0; g < kGCGenerations; ++g) {
        const CGCGeneration& gen = g_GCGens[g];
        EXPECT_EQ(gen.m_level, g);
        EXPECT_EQ(gen.m_roots->Capacity(), 256);
        EXPECT_EQ(gen.m_roots->GrowThreshold(), 153);
        EXPECT_EQ(gen.m_lastCollectionFrame, -1);
        EXPECT_EQ(gen.m_efficiency, 4096.0f);
        EXPECT_EQ(gen.m_dynamicRoots, nullptr);
    }
    QXObjectBase* global = NewObject(3);
    // Called directly because the barrier never enters a container in the set of its own
    // generation.
    g_GCGens[3].AddRoot(global);
    // Null is ignored, so the count below stays at 1.
    g_GCGens[3].AddRoot(nullptr);
    EXPECT_TRUE(InRoots(3, global));
    EXPECT_EQ(RootCount(3), 1);
    g_GCGens[3].RemoveRoot(global);
    EXPECT_EQ(RootCount(3), 0);
}

}  // namespace
