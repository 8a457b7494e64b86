// A model of reachability: random object graphs are mutated between steps
// (links made and cut, arrays grown, objects held by globals, instances,
// ds structures, prototypes and closures) and collected step by step. A
// reference mark of the test's own copy of the graph is checked after each
// collection: nothing reachable is freed or disposed, everything
// unreachable is freed within two collections of the oldest generation (or
// three ends of an incremental cycle, which may have marked it before it
// was cut and keeps it one more cycle for its dispose), and each dispose
// function runs once. The incremental collector runs with no time to spare,
// so each step does the least work a slice does and the graph changes
// between its slices.
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

#include "data/ds_list.h"
#include "data/ds_map.h"
#include "gc_test_support.h"
#include "object/gc_lists.h"
#include "real_value.h"
#include "value/make_value.h"
#include "world/instance.h"

namespace {

using namespace gc_test;
using object_test::ObjectValue;

constexpr int kProps = 4;       // properties p0.. of every node
constexpr int kGlobals = 6;     // global properties g0..
constexpr int kInstances = 2;   // room instances, each with kInstanceVars
constexpr int kInstanceVars = 2;
constexpr int kMapKeys = 4;     // one ds_map, keys 0..
constexpr int kNone = -1;

RValue Number(double d) { return Real(d); }

struct Node {
    QXObjectBase* obj = nullptr;
    int32_t slot = -1;
    bool function = false;
    bool dispose = false;
    bool freed = false;
    int disposeCalls = 0;
    int oldestSinceUnreachable = 0;  // collections of the oldest generation while unreachable
    int props[kProps] = {kNone, kNone, kNone, kNone};
    std::vector<int> cells;  // the array in property "arr"; kNone for a number
    int proto = kNone;
    int scope = kNone;       // functions: the closure's scope
};

// How the steps collect.
enum class Schedule {
    Full,            // the full collector every step
    Cycle,           // generations 0,0,1,0,2,0,0,3 in turn
    CycleWorker,     // the same with the worker thread releasing
    PolicyWorker,    // the collector's own choice, generation 3 forced every 8th step
    Incremental,     // the incremental collector, one least slice a step
    IncrementalWorker,  // the same with the worker thread releasing
    IncrementalWhole,   // the incremental collector with its usual budget
    IncrementalMixed,   // slices, and a generational collection every 11th step
};

bool IsIncremental(Schedule s)
{
    return s == Schedule::Incremental || s == Schedule::IncrementalWorker || s == Schedule::IncrementalWhole ||
           s == Schedule::IncrementalMixed;
}

struct ModelCase {
    const char* name;
    Schedule schedule;
    unsigned seed;
};

class Model : public CollectorTest, public ::testing::WithParamInterface<ModelCase> {
protected:
    void SetUp() override
    {
        CollectorTest::SetUp();
        Run_Room = &m_room;
        for (int i = 0; i < kInstances; ++i) {
            auto* inst = new CInstance(0.0f, 0.0f, 100001 + i, -1, false);  // the room owns it
            m_room.m_Active.Append(inst);
            m_instances.push_back(inst);
        }
        m_disposer = NewFunction(&RecordDispose);
        Hold(m_global, "disposer", m_disposer);
        auto map = std::make_unique<CDS_Map>();
        m_map = map.get();
        DsMaps().Add(std::move(map));
        auto list = std::make_unique<CDS_List>();
        m_list = list.get();
        DsLists().Add(std::move(list));
    }
    void TearDown() override
    {
        Run_Room = nullptr;
        g_GCIncremental = true;
        g_GCStepBudget = m_budget;
        g_GCWorkPerObjectMade = 2;
        CollectorTest::TearDown();
    }

    int Pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(m_rng); }
    bool Chance(int percent) { return Pick(100) < percent; }

    // A node the program may hold now, or kNone with none.
    int Held()
    {
        if (m_held.empty()) return kNone;
        return m_held[static_cast<size_t>(Pick(static_cast<int>(m_held.size())))];
    }

    int MakeNode()
    {
        Node n;
        n.function = Chance(15);
        if (n.function) {
            auto* fn = NewFunction(&RecordDispose);
            n.obj = fn;
            // A closure's scope is an older object, set when it is made.
            const int scope = Held();
            if (scope != kNone) {
                fn->m_scope = ObjectValue(m_nodes[static_cast<size_t>(scope)].obj);
                DeterminePotentialRoot(fn, fn->m_scope.pObj);  // as the runtime does when it makes a closure
                n.scope = scope;
            }
        } else {
            n.obj = NewObject();
            const int proto = Held();
            // A prototype is never a disposable node, so no node inherits a dispose.
            if (proto != kNone && !m_nodes[static_cast<size_t>(proto)].dispose &&
                !m_nodes[static_cast<size_t>(proto)].function && Chance(20)) {
                n.obj->m_pPrototype = m_nodes[static_cast<size_t>(proto)].obj;
                DeterminePotentialRoot(n.obj, n.obj->m_pPrototype);
                n.proto = proto;
            }
            if (n.proto == kNone && Chance(15)) {
                Hold(n.obj, "dispose", m_disposer);
                n.dispose = true;
            }
        }
        n.slot = n.obj->m_slotIndex;
        const int id = static_cast<int>(m_nodes.size());
        m_byObject[n.obj] = id;
        m_nodes.push_back(std::move(n));
        m_held.push_back(id);
        return id;
    }

    QXObjectBase* Obj(int id) { return id == kNone ? nullptr : m_nodes[static_cast<size_t>(id)].obj; }

    void SetProp(int src, int k, int target)
    {
        Node& n = m_nodes[static_cast<size_t>(src)];
        if (n.function) return;
        Hold(n.obj, ("p" + std::to_string(k)).c_str(), Obj(target));
        n.props[k] = target;
    }

    // Writes cell i of src's array (growing it), as the interpreter's setter does.
    void SetCell(int src, size_t i, int target)
    {
        Node& n = m_nodes[static_cast<size_t>(src)];
        if (n.function) return;
        RValue* arr = n.obj->FindOrAllocValue("arr");
        PushContextStack(n.obj);
        RValue* cell = ARRAY_LVAL_RValue(arr, static_cast<int>(i));
        FREE_RValue(cell);
        RValue v = target == kNone ? Number(1) : ObjectValue(Obj(target));
        COPY_RValue(cell, &v);
        PopContextStack();
        if (n.cells.size() <= i) n.cells.resize(i + 1, kNone);
        n.cells[i] = target;
    }

    void SetGlobal(int k, int target)
    {
        Hold(m_global, ("g" + std::to_string(k)).c_str(), Obj(target));
        m_globals[k] = target;
    }

    void SetInstanceVar(int k, int target)
    {
        Hold(m_instances[static_cast<size_t>(k / kInstanceVars)], ("v" + std::to_string(k % kInstanceVars)).c_str(),
             Obj(target));
        m_instanceVars[k] = target;
    }

    void SetMapEntry(int k, int target)
    {
        RValue key = Number(k);
        m_map->Delete(&key);
        if (target != kNone) {
            RValue v = ObjectValue(Obj(target));
            m_map->Add(&key, &v);
        }
        m_mapEntries[k] = target;
    }

    void AppendToList(int target)
    {
        RValue v = ObjectValue(Obj(target));
        m_list->Add(&v);
        m_listEntries.push_back(target);
    }

    // One step's mutations.
    void Mutate()
    {
        const int ops = 30 + Pick(30);
        for (int op = 0; op < ops; ++op) {
            const int kind = Pick(100);
            if (kind < 25) {
                const int made = MakeNode();
                if (Chance(60)) {  // linked from somewhere, else garbage at once
                    const int src = Held();
                    if (src != made && Chance(70))
                        SetProp(src, Pick(kProps), made);
                    else
                        SetGlobal(Pick(kGlobals), made);
                }
            } else if (kind < 45) {
                SetProp(Held(), Pick(kProps), Held());
            } else if (kind < 55) {
                SetProp(Held(), Pick(kProps), kNone);
            } else if (kind < 65) {
                const int src = Held();
                const size_t size = m_nodes[static_cast<size_t>(src)].cells.size();
                SetCell(src, Chance(70) ? size : static_cast<size_t>(Pick(static_cast<int>(size) + 1)), Held());
            } else if (kind < 70) {
                const int src = Held();
                const size_t size = m_nodes[static_cast<size_t>(src)].cells.size();
                if (size > 0) SetCell(src, static_cast<size_t>(Pick(static_cast<int>(size))), kNone);
            } else if (kind < 80) {
                SetGlobal(Pick(kGlobals), Chance(75) ? Held() : kNone);
            } else if (kind < 87) {
                SetInstanceVar(Pick(kInstances * kInstanceVars), Chance(75) ? Held() : kNone);
            } else if (kind < 94) {
                SetMapEntry(Pick(kMapKeys), Chance(75) ? Held() : kNone);
            } else if (kind < 98) {
                AppendToList(Held());
            } else {
                m_list->Clear();
                m_listEntries.clear();
            }
        }
    }

    // The reference mark over the test's copy of the graph.
    std::vector<bool> Reachable() const
    {
        std::vector<bool> seen(m_nodes.size(), false);
        std::vector<int> pending;
        auto visit = [&](int id) {
            if (id != kNone && !seen[static_cast<size_t>(id)]) {
                seen[static_cast<size_t>(id)] = true;
                pending.push_back(id);
            }
        };
        for (int id : m_globals) visit(id);
        for (int id : m_instanceVars) visit(id);
        for (int id : m_mapEntries) visit(id);
        for (int id : m_listEntries) visit(id);
        while (!pending.empty()) {
            const Node& n = m_nodes[static_cast<size_t>(pending.back())];
            pending.pop_back();
            for (int id : n.props) visit(id);
            for (int id : n.cells) visit(id);
            visit(n.proto);
            visit(n.scope);
        }
        return seen;
    }

    // Collects once; true when the collection covered the oldest generation
    // or ended an incremental cycle.
    bool Collect(Schedule schedule, int step)
    {
        static constexpr int kCycle[] = {0, 0, 1, 0, 2, 0, 0, 3};
        switch (schedule) {
        case Schedule::Full:
            MarkAndSweep(nullptr);
            return true;
        case Schedule::Cycle:
        case Schedule::CycleWorker: {
            const int g = kCycle[step % 8];
            MarkAndSweepGen(g, step);
            return g == 3;
        }
        case Schedule::PolicyWorker: {
            if (step % 8 == 7) g_GenToCollect = 3;
            const int g = g_GenToCollect;
            DoGenerationalGC();
            return g == 3;
        }
        case Schedule::IncrementalMixed:
            if (step % 11 == 10) {
                MarkAndSweepGen(step % 4, step);
                return step % 4 == 3;
            }
            [[fallthrough]];
        case Schedule::Incremental:
        case Schedule::IncrementalWorker:
        case Schedule::IncrementalWhole: {
            const uint32_t before = GCCyclesCompleted();
            DoGenerationalGC();
            return GCCyclesCompleted() != before;
        }
        }
        return false;
    }

    std::mt19937 m_rng;
    const int64_t m_budget = g_GCStepBudget;
    CRoom m_room;
    std::vector<CInstance*> m_instances;
    CScriptRef* m_disposer = nullptr;
    CDS_Map* m_map = nullptr;
    CDS_List* m_list = nullptr;
    std::vector<Node> m_nodes;
    std::unordered_map<QXObjectBase*, int> m_byObject;  // nodes not yet freed
    std::vector<int> m_held;  // reachable at the start of the step, or made in it
    int m_globals[kGlobals] = {kNone, kNone, kNone, kNone, kNone, kNone};
    int m_instanceVars[kInstances * kInstanceVars] = {kNone, kNone, kNone, kNone};
    int m_mapEntries[kMapKeys] = {kNone, kNone, kNone, kNone};
    std::vector<int> m_listEntries;
    size_t m_freed = 0;
    int m_collectionsBound = 2;  // collections an unreachable node may outlive
    int m_stepsMidCycle = 0;     // steps that ended with an incremental cycle unfinished

    void CheckAfterCollection(int step, const std::vector<bool>& reachable, bool oldest, bool final);
};

// Checks the nodes after a collection: reachable ones alive and never
// disposed, unreachable ones freed within two collections of the oldest
// generation (at once with `final`), each dispose function run once.
void Model::CheckAfterCollection(int step, const std::vector<bool>& reachable, bool oldest, bool final)
{
    for (QXObjectBase* self : DisposeCalls()) {
        auto it = m_byObject.find(self);
        ASSERT_NE(it, m_byObject.end()) << "step " << step << ": a dispose function ran for an object not in play";
        ++m_nodes[static_cast<size_t>(it->second)].disposeCalls;
    }
    DisposeCalls().clear();
    // Every object in the slot table is filed under one generation list.
    int32_t filed = 0;
    for (int g = 0; g < kGCGenerations; ++g) filed += GCLists_Count(g);
    ASSERT_EQ(filed, g_slotObjects.m_count) << "step " << step;
    for (size_t i = 0; i < m_nodes.size(); ++i) {
        Node& n = m_nodes[i];
        if (n.freed) continue;
        // The slot table is read, not the object: a freed function object is gone.
        const bool alive = n.slot >= 0 && g_slotObjects.Get(n.slot) == n.obj;
        if (reachable[i]) {
            ASSERT_TRUE(alive) << "step " << step << ": reachable node " << i << " was freed";
            ASSERT_EQ(n.disposeCalls, 0) << "step " << step << ": reachable node " << i << " was disposed";
            continue;
        }
        if (!alive) {
            n.freed = true;
            m_byObject.erase(n.obj);
            ++m_freed;
            EXPECT_EQ(n.disposeCalls, n.dispose ? 1 : 0) << "step " << step << ": node " << i;
            continue;
        }
        EXPECT_LE(n.disposeCalls, 1) << "step " << step << ": node " << i;
        ASSERT_FALSE(final) << "unreachable node " << i << " outlived the full collection";
        if (oldest) ++n.oldestSinceUnreachable;
        ASSERT_LT(n.oldestSinceUnreachable, m_collectionsBound)
            << "step " << step << ": unreachable node " << i << " outlived its bound of collections";
    }
}

TEST_P(Model, CollectsExactlyTheUnreachableAndDisposesEachOnce)
{
    const ModelCase& c = GetParam();
    m_rng.seed(c.seed);
    if (c.schedule == Schedule::CycleWorker || c.schedule == Schedule::PolicyWorker ||
        c.schedule == Schedule::IncrementalWorker)
        StartGCThread();
    g_GCIncremental = IsIncremental(c.schedule);
    if (IsIncremental(c.schedule)) m_collectionsBound = 3;
    if (c.schedule != Schedule::IncrementalWhole) {
        g_GCStepBudget = 0;
        g_GCWorkPerObjectMade = 0;
    }
    constexpr int kSteps = 160;
    for (int step = 0; step < kSteps; ++step) {
        // The program holds what is reachable now; it may also hold what it makes.
        const std::vector<bool> before = Reachable();
        m_held.clear();
        for (size_t i = 0; i < m_nodes.size(); ++i)
            if (before[i]) m_held.push_back(static_cast<int>(i));
        if (m_held.empty()) MakeNode();
        Mutate();
        m_held.clear();

        const std::vector<bool> reachable = Reachable();
        DisposeCalls().clear();
        const bool oldest = Collect(c.schedule, step);
        if (GCIncrementalPhase() != GCPhase::Idle) ++m_stepsMidCycle;
        CheckAfterCollection(step, reachable, oldest, false);
        if (HasFatalFailure()) return;
    }
    // The walk made garbage and freed it.
    EXPECT_GT(m_freed, m_nodes.size() / 4);
    // Least slices: the graph changed in the middle of cycles.
    if (IsIncremental(c.schedule) && c.schedule != Schedule::IncrementalWhole) {
        EXPECT_GT(m_stepsMidCycle, kSteps / 4);
    }

    // The game's end: a full collection frees everything unreachable, and
    // runs no dispose function a generational collection already ran.
    const std::vector<bool> reachable = Reachable();
    MarkAndSweep(nullptr);
    CheckAfterCollection(kSteps, reachable, true, true);
}

const ModelCase kModelCases[] = {
    {"full_1", Schedule::Full, 1},
    {"full_2", Schedule::Full, 2},
    {"cycle_1", Schedule::Cycle, 1},
    {"cycle_2", Schedule::Cycle, 2},
    {"cycle_worker_3", Schedule::CycleWorker, 3},
    {"policy_worker_4", Schedule::PolicyWorker, 4},
    {"policy_worker_5", Schedule::PolicyWorker, 5},
    {"incremental_6", Schedule::Incremental, 6},
    {"incremental_7", Schedule::Incremental, 7},
    {"incremental_worker_8", Schedule::IncrementalWorker, 8},
    {"incremental_whole_9", Schedule::IncrementalWhole, 9},
    {"incremental_mixed_10", Schedule::IncrementalMixed, 10},
};

INSTANTIATE_TEST_SUITE_P(Collectors, Model, ::testing::ValuesIn(kModelCases),
                         [](const ::testing::TestParamInfo<ModelCase>& info) { return std::string(info.param.name); });

}  // namespace
