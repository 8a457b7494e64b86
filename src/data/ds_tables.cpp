/*
 * Keeps the six id tables in one static object and handles cells that name other structures. Such
 * a cell is a real whose val is an id in the map or list table and whose kind carries a mark.
 * DsNestedMap and DsNestedList turn it into a pointer, and destroying, copying and writing go
 * through them, so a busy structure looks absent there. Copying and reading fill the new structure
 * first and add it to its table when it is complete. Changes to the map table are made here under
 * the lock.
 */
#include "data/ds_tables.h"

#include <set>
#include <utility>

#include "data/ds_grid.h"
#include "data/ds_list.h"
#include "data/ds_map.h"
#include "data/ds_priority.h"
#include "data/memory_stream.h"
#include "value/conversion.h"

namespace {

// The six tables, destroyed together at exit: the structures first (a map
// may still name a list), then the tables. The lock is made before them, so
// it outlives them.
struct DsState {
    // The tables already exist when this body runs, but the object counts as constructed only
    // after it. Statics are destroyed in reverse order of completed construction, so a lock made
    // here is still there for ~DsState.
    DsState() { (void)DsMutex(); }
    // Runs before the member tables are destroyed, so State() can still be used; their own
    // destructors then find nothing left.
    ~DsState() { FINALIZE_DataStructures(); }

    CDsTable<CDS_Stack> stacks;
    CDsTable<CDS_Queue> queues;
    CDsTable<CDS_List> lists;
    CDsTable<CDS_Map> maps;
    CDsTable<CDS_Priority> priorities;
    CDsTable<CDS_Grid> grids;
};

DsState& State()
{
    static DsState state;
    return state;
}

int NestedId(const RValue& cell)
{
    return TruncToInt32(cell.val);
}

// Code that masks the mark off the kind sees an ordinary real holding the id.
RValue Marked(int id, uint32_t mark)
{
    RValue v;
    v.val = id;
    v.flags = 0;
    v.kind = VALUE_REAL | mark;
    return v;
}

}  // namespace

CDsTable<CDS_Stack>& DsStacks() { return State().stacks; }
CDsTable<CDS_Queue>& DsQueues() { return State().queues; }
CDsTable<CDS_List>& DsLists() { return State().lists; }
CDsTable<CDS_Map>& DsMaps() { return State().maps; }
CDsTable<CDS_Priority>& DsPriorities() { return State().priorities; }
CDsTable<CDS_Grid>& DsGrids() { return State().grids; }

int FindFreeDsListIndex()
{
    return DsLists().Reserve();
}

int FindFreeDsMapIndex()
{
    // The caller holds this lock already, until it has stored its map, so the lock must allow a
    // second taking by the same thread.
    DS_AutoMutex lock;
    return DsMaps().Reserve();
}

// The array is the table's own storage: a creation that grows the table moves it, so fetch pointer
// and count again afterwards. Slots can be null. The same goes for the three functions below.
CDS_Stack** GetTheStacks(int& count)
{
    count = DsStacks().Used();
    return DsStacks().Items();
}

CDS_Queue** GetTheQueues(int& count)
{
    count = DsQueues().Used();
    return DsQueues().Items();
}

CDS_Priority** GetThePriorityQueues(int& count)
{
    count = DsPriorities().Used();
    return DsPriorities().Items();
}

CDS_Grid** GetTheGrids(int& count)
{
    count = DsGrids().Used();
    return DsGrids().Items();
}

void FINALIZE_DataStructures()
{
    DS_AutoMutex lock;
    DsState& s = State();
    // Once the map table is empty, a mark in a list that named a map finds nothing, and
    // DsDestroyNested ignores it.
    s.maps.DestroyAll();
    s.lists.DestroyAll();
    s.stacks.DestroyAll();
    s.queues.DestroyAll();
    s.priorities.DestroyAll();
    s.grids.DestroyAll();
}

// ---------------------------------------------------------------------------
// Nested structures

CDS_Map* DsNestedMap(const RValue& cell)
{
    if (!DsIsNestedMap(cell.kind)) return nullptr;
    CDS_Map* map = DsMaps().Get(NestedId(cell));
    // Counting a busy map as absent ends a chain of marks that leads back to it, which would
    // otherwise recurse without end.
    return map != nullptr && !map->busy ? map : nullptr;
}

CDS_List* DsNestedList(const RValue& cell)
{
    if (!DsIsNestedList(cell.kind)) return nullptr;
    CDS_List* list = DsLists().Get(NestedId(cell));
    return list != nullptr && !list->busy ? list : nullptr;
}

void DsDestroyNested(const RValue& cell)
{
    // A structure being cleared, written or copied is left alone: a chain
    // of marks has led back to it.
    if (DsNestedMap(cell) != nullptr) {
        DS_AutoMutex lock;
        DsMaps().Destroy(NestedId(cell));
    } else if (DsNestedList(cell) != nullptr) {
        DsLists().Destroy(NestedId(cell));
    }
}

void DsCopyCell(RValue* dst, const RValue& src)
{
    if (CDS_Map* map = DsNestedMap(src)) {
        DS_AutoMutex lock;
        auto copy = std::make_unique<CDS_Map>(map->BucketCount());
        copy->Assign(map);
        *dst = Marked(DsMaps().Add(std::move(copy)), kDsMarkMap);
        return;
    }
    if (CDS_List* list = DsNestedList(src)) {
        auto copy = std::make_unique<CDS_List>();
        copy->Assign(list);
        *dst = Marked(DsLists().Add(std::move(copy)), kDsMarkList);
        return;
    }
    // A mark that names no structure means nothing; keeping it would let it
    // destroy whatever structure takes that id later.
    COPY_RValue(dst, &src);
    // A mark of a busy structure gets here too and becomes its bare id.
    dst->kind &= ~kDsMarkBits;
}

namespace {

using Visited = std::set<std::pair<DsKind, int>>;

// Depth-first search over the marks. The visited set lets each structure be expanded once, so the
// search ends even if a loop exists already. It tests the marks directly, so busy structures are
// searched as well.
bool Reaches(DsKind kind, int id, DsKind targetKind, int targetId, Visited& visited)
{
    if (kind == targetKind && id == targetId) return true;
    if (!visited.insert({kind, id}).second) return false;
    const auto through = [&](const RValue& cell) {
        if (DsIsNestedMap(cell.kind)) return Reaches(DsKind::Map, NestedId(cell), targetKind, targetId, visited);
        if (DsIsNestedList(cell.kind)) return Reaches(DsKind::List, NestedId(cell), targetKind, targetId, visited);
        return false;
    };
    if (kind == DsKind::Map) {
        const CDS_Map* map = DsMaps().Get(id);
        if (map == nullptr) return false;
        bool found = false;
        map->ForEach([&](MapStore& e) { found = found || through(e.value); });
        return found;
    }
    const CDS_List* list = DsLists().Get(id);
    if (list == nullptr) return false;
    for (int i = 0; i < list->Size(); ++i)
        if (through(*list->GetValue(i))) return true;
    return false;
}

}  // namespace

// Example: list 2 holds map 5. Before list 2 is put into map 5, the call (List, 2, Map, 5) follows
// the mark to map 5 and returns true.
bool DsNestingWouldLoop(DsKind kind, int id, DsKind targetKind, int targetId)
{
    DS_AutoMutex lock;
    Visited visited;
    return Reaches(kind, id, targetKind, targetId, visited);
}

bool DsWriteNested(CStream& stream, const RValue& cell, int depth)
{
    CDS_Map* map = DsNestedMap(cell);
    CDS_List* list = map == nullptr ? DsNestedList(cell) : nullptr;
    // Nothing has been written yet, so the caller can still write the cell as a plain value.
    if (map == nullptr && list == nullptr) return false;
    DS_AutoMutex lock;
    stream.WriteInteger(static_cast<int32_t>(map != nullptr ? kDsNestedMapRecord : kDsNestedListRecord));
    // The byte count goes in front of the nested form once it is known.
    const int64_t countAt = stream.GetPosition();
    stream.WriteInteger(0);
    if (map != nullptr) {
        map->busy = true;
        map->WriteToStream(stream, depth + 1);
        map->busy = false;
    } else {
        list->busy = true;
        list->WriteToStream(stream, depth + 1);
        list->busy = false;
    }
    const int64_t end = stream.GetPosition();
    stream.SetPosition(countAt);
    // The count leaves out its own 4 bytes: with countAt 100 and end 124 it is 20.
    stream.WriteInteger(static_cast<int32_t>(end - countAt - 4));
    stream.SetPosition(end);
    return true;
}

bool DsReadNested(uint32_t recordKind, RValue& cell, DsReader& reader)
{
    if (recordKind == kDsNestedMapRecord) {
        auto map = std::make_unique<CDS_Map>();
        if (!map->ReadFromStream(reader)) return false;  // destroyed with what it nested
        // The lock is needed only now: until Add, no id leads to the new map.
        DS_AutoMutex lock;
        cell = Marked(DsMaps().Add(std::move(map)), kDsMarkMap);
        return true;
    }
    auto list = std::make_unique<CDS_List>();
    if (!list->ReadFromStream(reader, false)) return false;
    cell = Marked(DsLists().Add(std::move(list)), kDsMarkList);
    return true;
}
