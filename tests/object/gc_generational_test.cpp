// The generational collector: the choice of the next generation,
// promotion, dispose functions and the hand-over to its worker thread.
#include <dirent.h>

#include <sys/resource.h>

#include <chrono>
#include <thread>

#include "gc_test_support.h"
#include "object/gc_lists.h"
#include "platform/thread.h"
#include "value/make_value.h"

namespace {

using namespace gc_test;
using object_test::InRoots;
using object_test::ObjectValue;
using object_test::RootCount;

// DoGenerationalGC with the incremental collector turned off: the
// generation policy the incremental collector departs from.
class Generational : public CollectorTest {
protected:
    void SetUp() override
    {
        CollectorTest::SetUp();
        g_GCIncremental = false;
    }
    void TearDown() override
    {
        g_GCIncremental = true;
        CollectorTest::TearDown();
    }
};

// n young objects held by the global object (so each is a root of
// generation 0 through the write barrier).
std::vector<QXObjectBase*> HeldObjects(QXObjectBase* global, int n)
{
    std::vector<QXObjectBase*> objects;
    for (int i = 0; i < n; ++i) {
        objects.push_back(NewObject());
        Hold(global, ("o" + std::to_string(i)).c_str(), objects.back());
    }
    return objects;
}

TEST_F(Generational, FirstCollectionSetsTheReferenceAndKeepsTheInitialEfficiency)
{
    HeldObjects(m_global, 3);
    NewObject();  // unreachable
    DoGenerationalGC();
    const CGCGeneration& gen0 = g_GCGens[0];
    EXPECT_EQ(gen0.m_lastTouched, 3);
    EXPECT_EQ(gen0.m_referenceTouched, 3);
    EXPECT_EQ(gen0.m_lastFreed, 1);
    EXPECT_EQ(gen0.m_referenceGeneration, 0);
    EXPECT_FLOAT_EQ(gen0.m_efficiency, 4096.0f);
    EXPECT_EQ(gen0.m_lastCollectionFrame, 0);
    EXPECT_EQ(g_GCframe, 1);
    EXPECT_EQ(g_GenToCollect, 0);  // 200 or fewer touched
}

// The figures a collection starts from, the objects it finds, and the
// generation the next step collects. Each collection follows one of the
// same generation in the frame before, so the reference figures stay as
// given.
struct PolicyCase {
    const char* name;
    int generation;
    int live;                 // young objects the roots reach
    int dead;                 // young objects nothing reaches
    uint32_t age;             // collections since the live objects were made
    int referenceTouched;
    float efficiency;
    int referenceGeneration;
    int previousRootAge;
    int64_t youngDuration;    // generation 0's last duration
    int expectedNext;
};

const PolicyCase kPolicy[] = {
    // 200 or fewer objects touched: always generation 0.
    {"few_touched", 0, 150, 0, 1, 10, 4096.0f, 0, 0, 0, 0},
    // Touched more than twice the reference: promote.
    {"growth_promotes", 0, 300, 0, 1, 100, 4096.0f, 0, 0, 0, 1},
    // Few freed against the efficiency so far: promote (none freed counts
    // as few, so the cases that must not promote free a few).
    {"low_yield_promotes", 0, 300, 10, 1, 300, 0.5f, 0, 0, 0, 1},
    // Freed / touched at least 4: no promotion.
    {"high_yield_stays", 0, 300, 1300, 1, 300, 0.5f, 0, 0, 0, 0},
    // Generation 1 without a measured generation-0 duration: no promotion.
    {"gen1_no_duration", 1, 300, 10, 1, 301, 0.01f, 0, 0, 0, 0},
    // Old roots: the next generation up, or two up when the reference
    // came from an older generation and the roots did not get younger.
    {"old_roots_next", 0, 300, 0, 40, 300, 0.01f, 0, 0, 0, 1},
    {"old_roots_skip", 0, 300, 0, 40, 300, 0.01f, 3, 0, 0, 2},
    {"old_roots_younger", 0, 300, 0, 40, 300, 0.01f, 3, 100, 0, 1},
    {"gen2_promotes", 2, 300, 0, 1, 100, 4096.0f, 2, 0, 0, 3},
    {"gen2_stays", 2, 300, 10, 1, 301, 0.01f, 2, 0, 0, 0},
    // Generation 3 promoting wraps to 0.
    {"gen3_wraps", 3, 300, 0, 1, 100, 4096.0f, 3, 0, 0, 0},
};

class Policy : public Generational, public ::testing::WithParamInterface<PolicyCase> {};

TEST_P(Policy, ChoosesTheNextGeneration)
{
    const PolicyCase& c = GetParam();
    HeldObjects(m_global, c.live);
    for (int i = 0; i < c.dead; ++i) NewObject();
    QXObjectBase::ms_currentCounter += c.age - 1;  // the collection adds the last one

    CGCGeneration& record = g_GCGens[c.generation];
    g_GenToCollect = c.generation;
    g_GCframe = 5;
    record.m_lastCollectionFrame = 4;
    record.m_referenceTouched = c.referenceTouched;
    record.m_efficiency = c.efficiency;
    record.m_referenceGeneration = c.referenceGeneration;
    record.m_previousRootAge = c.previousRootAge;
    g_GCGens[0].m_lastDuration = c.youngDuration;

    DoGenerationalGC();
    // Generation 0 counts its roots; older ones also the global object
    // that their root sets hold.
    EXPECT_EQ(record.m_lastTouched, c.live + (c.generation > 0 ? 1 : 0)) << c.name;
    EXPECT_EQ(record.m_lastFreed, c.dead) << c.name;
    EXPECT_EQ(g_GenToCollect, c.expectedNext) << c.name;
    EXPECT_EQ(g_GCframe, 6);
    if (c.generation == 3) {
        EXPECT_EQ(g_GCGens[3].m_referenceTouched, g_GCGens[3].m_lastTouched);
    }
}

INSTANTIATE_TEST_SUITE_P(Generational, Policy, ::testing::ValuesIn(kPolicy),
                         [](const ::testing::TestParamInfo<PolicyCase>& info) { return std::string(info.param.name); });

TEST_F(Generational, OlderGenerationsPromoteRootsAndObjects)
{
    QXObjectBase* a = NewObject();
    Hold(m_global, "a", a);
    QXObjectBase* b = NewObject();
    Hold(a, "b", b);
    ASSERT_TRUE(InRoots(0, a));

    MarkAndSweepGen(0, 0);
    MarkAndSweepGen(1, 1);
    EXPECT_EQ(a->m_generation, 0);  // 0 and 1 never promote
    EXPECT_EQ(b->m_generation, 0);

    EXPECT_GT(GCLists_Count(0), 0);

    MarkAndSweepGen(2, 2);
    // Promotion moves the lists: nothing young is left under generation 0.
    EXPECT_EQ(GCLists_Count(0), 0);
    EXPECT_GE(GCLists_Count(1), 2);
    EXPECT_EQ(RootCount(0), 0);
    EXPECT_TRUE(InRoots(1, a));
    EXPECT_EQ(a->m_generation, 1);
    EXPECT_EQ(b->m_generation, 1);
    EXPECT_EQ(m_global->m_generation, 3);

    MarkAndSweepGen(3, 3);
    EXPECT_FALSE(InRoots(1, a));
    EXPECT_TRUE(InRoots(2, a));
    EXPECT_EQ(a->m_generation, 2);
    EXPECT_EQ(b->m_generation, 2);
    EXPECT_EQ(GCLists_Count(0) + GCLists_Count(1), 0);
    EXPECT_TRUE(Alive(a));
    EXPECT_TRUE(Alive(b));
}

TEST_F(Generational, DisposeRunsOnceAndTheObjectGoesAtTheNextCollection)
{
    CScriptRef* dispose = NewFunction();
    Hold(m_global, "disposer", dispose);  // the function itself stays reachable
    QXObjectBase* obj = NewObject();
    Hold(obj, "dispose", dispose);

    MarkAndSweepGen(0, 0);
    ASSERT_EQ(DisposeCalls().size(), 1u);
    EXPECT_EQ(DisposeCalls()[0], obj);
    EXPECT_TRUE(Alive(obj));
    EXPECT_NE(obj->m_flags & OBJECT_FLAG_DISPOSE_CALLED, 0u);

    MarkAndSweepGen(0, 1);
    EXPECT_EQ(DisposeCalls().size(), 1u);
    EXPECT_FALSE(Alive(obj));
}

TEST_F(Generational, SweptFunctionObjectsAreDeletedNotReused)
{
    NewFunction();  // unreachable
    QXObjectBase* plain = NewObject();  // unreachable
    MarkAndSweepGen(0, 0);
    MarkAndSweepGen(0, 1);  // adopts the first collection's dead objects
    bool plainReusable = false;
    for (QXObjectBase* obj = QXObjectBase::ms_pFreeList; obj != nullptr; obj = obj->m_pNextFree) {
        EXPECT_EQ(dynamic_cast<CScriptRef*>(obj), nullptr) << "a function object is on the free list";
        plainReusable = plainReusable || obj == plain;
    }
    EXPECT_TRUE(plainReusable);
}

TEST_F(Generational, MarkingAgainClearsTheDisposeMark)
{
    CScriptRef* dispose = NewFunction();
    Hold(m_global, "disposer", dispose);
    QXObjectBase* obj = NewObject();
    Hold(obj, "dispose", dispose);

    MarkAndSweepGen(0, 0);
    ASSERT_EQ(DisposeCalls().size(), 1u);
    Hold(m_global, "back", obj);  // reachable again
    MarkAndSweepGen(0, 1);
    EXPECT_EQ(obj->m_flags & OBJECT_FLAG_DISPOSE_CALLED, 0u);
    // Its root entry keeps it through collections of generation 0; one of
    // generation 1 finds it unreachable.
    Hold(m_global, "back", nullptr);
    MarkAndSweepGen(1, 2);
    EXPECT_EQ(DisposeCalls().size(), 2u);
    EXPECT_TRUE(Alive(obj));
}

// A dispose function that makes objects while the sweep runs: they may take
// free indices the sweep has not reached yet, whose bits are clear.
QXObjectBase* g_madeByDispose[2];
void DisposeThatAllocates(RValue&, CInstance*, CInstance*, int, RValue*)
{
    for (int i = 0; i < 2; ++i) {
        g_madeByDispose[i] = NewObject();
        Hold(g_pGlobal, i == 0 ? "made0" : "made1", g_madeByDispose[i]);
    }
}

class DisposeAllocates : public CollectorTest, public ::testing::WithParamInterface<bool> {};

TEST_P(DisposeAllocates, ObjectsMadeDuringTheSweepAreKept)
{
    const bool full = GetParam();
    g_madeByDispose[0] = g_madeByDispose[1] = nullptr;
    CScriptRef* dispose = NewFunction(&DisposeThatAllocates);
    Hold(m_global, "disposer", dispose);
    QXObjectBase* obj = NewObject();
    Hold(obj, "dispose", dispose);

    if (full)
        MarkAndSweep(nullptr);
    else
        MarkAndSweepGen(0, 0);
    for (QXObjectBase* made : g_madeByDispose) {
        ASSERT_NE(made, nullptr);
        EXPECT_TRUE(Alive(made));
    }
    // The next collection still finds them held by the global object.
    MarkAndSweepGen(0, 1);
    for (QXObjectBase* made : g_madeByDispose) EXPECT_TRUE(Alive(made));
}

INSTANTIATE_TEST_SUITE_P(Collectors, DisposeAllocates, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return std::string(info.param ? "full" : "generational");
                         });

// Threads of this process.
int ThreadCount()
{
    int n = 0;
    if (DIR* dir = opendir("/proc/self/task")) {
        while (dirent* entry = readdir(dir))
            if (entry->d_name[0] != '.') ++n;
        closedir(dir);
    }
    return n;
}

int64_t ProcessCpuMicroseconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return (int64_t{usage.ru_utime.tv_sec} + usage.ru_stime.tv_sec) * 1000000 + usage.ru_utime.tv_usec +
           usage.ru_stime.tv_usec;
}

using GCThread = CollectorTest;

// The worker sleeps on its condition between batches and is joined when
// stopped.
TEST_F(GCThread, WaitsWithoutUsingTheProcessorAndIsJoinedWhenStopped)
{
    StartGCThread();
    ASSERT_NE(g_pGCThread, nullptr);
    const int threads = ThreadCount();  // the worker's among them

    const int64_t cpu = ProcessCpuMicroseconds();
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    // A worker that polled would use most of the 500 ms, even on a busy
    // machine; a waiting one uses next to nothing.
    EXPECT_LT(ProcessCpuMicroseconds() - cpu, 50000);

    StopGCThread();
    EXPECT_EQ(g_pGCThread, nullptr);
    EXPECT_EQ(ThreadCount(), threads - 1);
}

// A steady loop: each step makes objects, keeps some, drops the rest, and
// collects; the worker releases each step's dead objects while the next
// step runs, and their objects and cells come back for reuse.
TEST_F(GCThread, HandsDeadObjectsOverAcrossManySteps)
{
    StartGCThread();
    CRoom room;
    Run_Room = &room;
    // The global object holds the last 32 kept objects, under names k0 to k31.
    std::vector<QXObjectBase*> kept(32, nullptr);
    int nextKept = 0;
    // A string and an array that every object holds a reference to: the
    // main thread adds references while the worker drops those of dead
    // objects.
    RValue sharedText = MakeStringValue("shared text");
    RValue sharedArray = ArrayOf({ObjectValue(m_global)}, m_global);
    constexpr int kSteps = 300;
    for (int step = 0; step < kSteps; ++step) {
        DoGenerationalGC();
        for (QXObjectBase* obj : kept) {
            if (obj != nullptr) {
                ASSERT_TRUE(Alive(obj)) << "step " << step;
            }
        }
        for (int i = 0; i < 30; ++i) {
            QXObjectBase* obj = NewObject();
            obj->Add("name", "a string the worker releases", 7);
            obj->Add("shared", sharedText, 7);
            obj->Add("sharedCells", sharedArray, 7);
            HoldValue(obj, "cells", ArrayOf({ObjectValue(NewObject())}, obj));
            if (i % 10 == 0) {
                const int slot = nextKept++ % 32;
                Hold(m_global, ("k" + std::to_string(slot)).c_str(), obj);
                kept[static_cast<size_t>(slot)] = obj;
            }
        }
    }
    EXPECT_GT(g_GCframe, kSteps - 1);
    // Collections recycle: the free list gets the worker's objects at the
    // first collection that finds the worker done with them (on a busy
    // machine it may still be releasing the last batch).
    DoGenerationalGC();
    for (int tries = 0; tries < 200 && QXObjectBase::ms_pFreeList == nullptr; ++tries) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        DoGenerationalGC();
    }
    EXPECT_NE(QXObjectBase::ms_pFreeList, nullptr);
    StopGCThread();
    FREE_RValue(&sharedText);
    FREE_RValue(&sharedArray);
    Run_Room = nullptr;
}

}  // namespace
