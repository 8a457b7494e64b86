// Both collectors over a table of object graphs: every object a root
// reaches is kept, however it is held; every unreachable one leaves the
// slot table.
#include <memory>
#include <string>

#include "data/ds_grid.h"
#include "data/ds_list.h"
#include "data/ds_map.h"
#include "data/ds_priority.h"
#include "gc_test_support.h"
#include "real_value.h"
#include "world/instance.h"

namespace {

using namespace gc_test;
using object_test::ObjectValue;

RValue Number(double d) { return Real(d); }

// Everything a graph builder may hang objects from. Objects made in
// generation 0 reach a generational collection through the global
// object's root entries (the write barrier), the room's instances or the
// containers; anything hung below them is found only by tracing.
struct World {
    QXObjectBase* global;
    CRoom* room;
};

// Builds a graph and gives back the objects that must survive.
using Builder = std::vector<QXObjectBase*> (*)(World& w);

struct GraphCase {
    const char* name;
    Builder build;
};

// A young object held by the global object: the start of most graphs.
QXObjectBase* Holder(World& w)
{
    QXObjectBase* holder = NewObject();
    Hold(w.global, "holder", holder);
    return holder;
}

const GraphCase kGraphs[] = {
    {"cycle",
     [](World& w) -> std::vector<QXObjectBase*> {
         QXObjectBase* a = Holder(w);
         QXObjectBase* b = NewObject();
         Hold(a, "next", b);
         Hold(b, "next", a);
         return {a, b};
     }},
    {"global",
     [](World& w) -> std::vector<QXObjectBase*> {
         QXObjectBase* a = NewObject();
         Hold(w.global, "a", a);
         return {a};
     }},
    {"prototype",
     [](World& w) -> std::vector<QXObjectBase*> {
         QXObjectBase* holder = Holder(w);
         QXObjectBase* proto = NewObject();
         holder->m_pPrototype = proto;
         return {holder, proto};
     }},
    {"array_element",
     [](World& w) -> std::vector<QXObjectBase*> {
         QXObjectBase* holder = Holder(w);
         QXObjectBase* held = NewObject();
         HoldValue(holder, "cells", ArrayOf({Number(1), ObjectValue(held)}, holder));
         return {holder, held};
     }},
    {"nested_array",
     [](World& w) -> std::vector<QXObjectBase*> {
         QXObjectBase* holder = Holder(w);
         QXObjectBase* held = NewObject();
         RValue inner = ArrayOf({ObjectValue(held)}, holder);
         RValue outer = ArrayOf({Number(2), inner}, holder);
         FREE_RValue(&inner);
         HoldValue(holder, "rows", outer);
         return {holder, held};
     }},
    {"dense_value",
     [](World& w) -> std::vector<QXObjectBase*> {
         QXObjectBase* dense = QXObjectBase::Alloc(4, VALUE_UNSET, true);
         Hold(w.global, "dense", dense);
         QXObjectBase* held = NewObject();
         dense->m_denseValues[3] = ObjectValue(held);
         return {dense, held};
     }},
    {"function_scope_and_bound_this",
     [](World& w) -> std::vector<QXObjectBase*> {
         CScriptRef* fn = NewFunction();
         Hold(w.global, "fn", fn);
         QXObjectBase* scope = NewObject();
         QXObjectBase* self = NewObject();
         fn->m_scope = ObjectValue(scope);
         fn->m_boundThis = ObjectValue(self);
         return {fn, scope, self};
     }},
    {"accessor_value",
     [](World& w) -> std::vector<QXObjectBase*> {
         QXObjectBase* holder = Holder(w);
         QXObjectBase* accessor = QXObjectBase::Alloc(0, VALUE_UNSET, false);
         accessor->m_kind = OBJECT_KIND_ACCESSOR;
         CScriptRef* getter = NewFunction();
         RValue* slot = accessor->InternalGetQXVar(0);
         slot->pObj = getter;
         slot->kind = VALUE_ACCESSOR;
         RValue value = ObjectValue(accessor);
         value.kind = VALUE_ACCESSOR;
         holder->Add("prop", value, 7);
         return {holder, accessor, getter};
     }},
    {"instance_variable",
     [](World& w) -> std::vector<QXObjectBase*> {
         auto* active = new CInstance(0.0f, 0.0f, 100001, -1, false);  // the room owns it
         w.room->m_Active.Append(active);
         auto* inactive = new CInstance(0.0f, 0.0f, 100002, -1, false);
         w.room->m_Deactive.Append(inactive);
         QXObjectBase* a = NewObject();
         QXObjectBase* b = NewObject();
         Hold(active, "a", a);
         Hold(inactive, "b", b);
         return {a, b};
     }},
    {"ds_containers",
     [](World& w) -> std::vector<QXObjectBase*> {
         std::vector<QXObjectBase*> held;
         for (int i = 0; i < 7; ++i) held.push_back(NewObject());
         RValue key = Number(1);
         auto map = std::make_unique<CDS_Map>();
         RValue v0 = ObjectValue(held[0]);
         map->Add(&key, &v0);
         DsMaps().Add(std::move(map));
         auto list = std::make_unique<CDS_List>();
         RValue v1 = ObjectValue(held[1]);
         list->Add(&v1);
         DsLists().Add(std::move(list));
         auto stack = std::make_unique<CDS_Stack>();
         RValue v2 = ObjectValue(held[2]);
         stack->Push(&v2);
         DsStacks().Add(std::move(stack));
         auto queue = std::make_unique<CDS_Queue>();
         RValue v3 = ObjectValue(held[3]);
         queue->Enqueue(&v3);
         DsQueues().Add(std::move(queue));
         auto grid = std::make_unique<CDS_Grid>(2, 2);
         RValue v4 = ObjectValue(held[4]);
         grid->Set(1, 1, &v4);
         DsGrids().Add(std::move(grid));
         auto priority = std::make_unique<CDS_Priority>();
         RValue v5 = ObjectValue(held[5]);
         RValue v6 = ObjectValue(held[6]);
         priority->Add(&v5, &v6);
         DsPriorities().Add(std::move(priority));
         (void)w;
         return held;
     }},
};

enum class Collector { Full, Generation0 };

class Graphs : public CollectorTest, public ::testing::WithParamInterface<std::tuple<GraphCase, Collector>> {};

TEST_P(Graphs, ReachableObjectsAreKeptAndUnreachableOnesFreed)
{
    const auto& [graph, collector] = GetParam();
    CRoom room;
    Run_Room = &room;
    World world{m_global, &room};
    const std::vector<QXObjectBase*> kept = graph.build(world);

    // Unreachable: a cycle, an object holding an array that holds one, and
    // a function object.
    QXObjectBase* c = NewObject();
    QXObjectBase* d = NewObject();
    Hold(c, "next", d);
    Hold(d, "next", c);
    QXObjectBase* e = NewObject();
    HoldValue(e, "cells", ArrayOf({ObjectValue(NewObject())}, e));
    NewFunction();
    const int garbage = 5;

    const int32_t before = g_slotObjects.m_count;
    if (collector == Collector::Full)
        MarkAndSweep(nullptr);
    else
        MarkAndSweepGen(0, 0);

    for (QXObjectBase* obj : kept) EXPECT_TRUE(Alive(obj)) << graph.name;
    EXPECT_EQ(g_slotObjects.m_count, before - garbage) << graph.name;
    EXPECT_TRUE(Alive(m_global));
    Run_Room = nullptr;
}

std::string GraphName(const ::testing::TestParamInfo<std::tuple<GraphCase, Collector>>& info)
{
    return std::string(std::get<0>(info.param).name) +
           (std::get<1>(info.param) == Collector::Full ? "_full" : "_generation0");
}

INSTANTIATE_TEST_SUITE_P(Collectors, Graphs,
                         ::testing::Combine(::testing::ValuesIn(kGraphs),
                                            ::testing::Values(Collector::Full, Collector::Generation0)),
                         GraphName);

using FullCollector = CollectorTest;

TEST_F(FullCollector, WithoutACurrentRoomOnlyTheGlobalObjectIsARoot)
{
    QXObjectBase* held = NewObject();
    RValue key = Number(1);
    auto map = std::make_unique<CDS_Map>();
    RValue value = ObjectValue(held);
    map->Add(&key, &value);
    DsMaps().Add(std::move(map));
    QXObjectBase* kept = NewObject();
    Hold(m_global, "kept", kept);

    EXPECT_FALSE(MarkAndSweep(kept));  // reachable
    EXPECT_TRUE(MarkAndSweep(held));   // a query frees nothing
    EXPECT_TRUE(Alive(held));
    MarkAndSweep(nullptr);
    EXPECT_FALSE(Alive(held));
    EXPECT_TRUE(Alive(kept));
}

// A freed object's index may be given to a new object: the root sets must
// not keep it, or they would keep that object alive for good.
TEST_F(FullCollector, FreedObjectsLeaveTheRootSets)
{
    QXObjectBase* dropped = NewObject();
    Hold(m_global, "x", dropped);
    const int32_t index = dropped->m_slotIndex;
    ASSERT_TRUE(g_GCGens[0].m_roots->Contains(index));
    Hold(m_global, "x", nullptr);
    MarkAndSweep(nullptr);
    for (const CGCGeneration& gen : g_GCGens) EXPECT_FALSE(gen.m_roots->Contains(index));
}

TEST_F(FullCollector, DoesNothingWithTheCollectorOff)
{
    NewObject();
    g_fJSGarbageCollection = false;
    const int32_t before = g_slotObjects.m_count;
    EXPECT_FALSE(MarkAndSweep(nullptr));
    EXPECT_EQ(g_slotObjects.m_count, before);
}

// Rooms own their instances: an instance no root reaches stays where it is
// (a persistent room's copy, a room template) and what it holds lives on.
TEST_F(FullCollector, NeverFreesAnInstanceAndKeepsWhatPersistentRoomsHold)
{
    auto* persistent = new CRoom();  // Run_Room_List owns it
    Run_Room_List.setLength(1);
    Run_Room_List[0] = persistent;
    auto* kept = new CInstance(0.0f, 0.0f, 100003, -1, false);
    persistent->m_Active.Append(kept);
    QXObjectBase* held = NewObject();
    Hold(kept, "held", held);
    auto* stray = new CInstance(0.0f, 0.0f, 100004, -1, false);  // in no list

    MarkAndSweep(nullptr);
    MarkAndSweepGen(0, 0);
    EXPECT_TRUE(Alive(kept));
    EXPECT_TRUE(Alive(held));
    EXPECT_TRUE(Alive(stray));
    delete stray;
    Run_Room_List.setLength(0);
}

// An array can hold itself: the walk through its cells ends, and what it
// holds is still found.
TEST_F(FullCollector, AnArrayThatHoldsItselfIsWalkedOnce)
{
    QXObjectBase* holder = NewObject();
    Hold(m_global, "holder", holder);
    QXObjectBase* held = NewObject();
    RValue array = ArrayOf({Number(0), ObjectValue(held)}, holder);
    RValue* self = ARRAY_LVAL_RValue(&array, 0);
    self->pRefArray = array.pRefArray;
    self->kind = VALUE_ARRAY;
    array.pRefArray->refcount.fetch_add(1);
    holder->Add("cells", array, 7);

    MarkAndSweep(nullptr);
    MarkAndSweepGen(0, 0);
    EXPECT_TRUE(Alive(held));

    // Break the loop so the array can be released.
    array.pRefArray->refcount.fetch_sub(1);
    self->kind = VALUE_REAL;
    self->val = 0;
    FREE_RValue(&array);
}

// A chain far longer than the C stack could follow by recursion.
TEST_F(FullCollector, MarksAChainOfAMillionObjects)
{
    constexpr int kLength = 1000000;
    QXObjectBase* head = NewObject();
    Hold(m_global, "head", head);
    QXObjectBase* last = head;
    for (int i = 1; i < kLength; ++i) {
        QXObjectBase* next = NewObject();
        Hold(last, "next", next);
        last = next;
    }
    const int32_t before = g_slotObjects.m_count;
    MarkAndSweep(nullptr);
    EXPECT_EQ(g_slotObjects.m_count, before);
    EXPECT_TRUE(Alive(last));

    // Dropped: the whole chain goes.
    Hold(m_global, "head", nullptr);
    MarkAndSweep(nullptr);
    EXPECT_EQ(g_slotObjects.m_count, before - kLength);
}

}  // namespace
