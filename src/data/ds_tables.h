#pragma once
// The six id tables of the ds structures. Game code names every stack,
// queue, list, map, priority queue and grid by the index of its slot in the
// table of its kind; ids of different kinds overlap.
//
// Allocation: the lowest empty slot below the used-slot count is taken
// again; when there is none, the new id is the used-slot count, which then
// grows by one (the slot array grows by 16 when full). The used-slot count
// never shrinks: destroying a structure only empties its slot. An id is
// valid when 0 <= id < used-slot count and its slot is not empty.
//
// The map table is guarded by the data-structure lock (maps are also made
// by code that completes asynchronous work); the other tables are used from
// the main thread only.
#include <cstdint>
#include <memory>
#include <vector>

#include "data/ds_values.h"

class CDS_Stack;
class CDS_Queue;
class CDS_List;
class CDS_Map;
class CDS_Priority;
class CDS_Grid;

template <typename T>
class CDsTable {
public:
    CDsTable() = default;
    ~CDsTable() { DestroyAll(); }
    CDsTable(const CDsTable&) = delete;
    CDsTable& operator=(const CDsTable&) = delete;

    // Reserves an id by the allocation rule; its slot stays empty until Store.
    // The search starts at the lowest slot that may be empty, so making n
    // structures in a row costs n steps, not n * n / 2.
    int Reserve()
    {
        for (int i = m_lowestFree; i < m_used; ++i)
            if (m_items[static_cast<size_t>(i)] == nullptr) return m_lowestFree = i;
        m_lowestFree = m_used;
        if (m_used >= static_cast<int>(m_items.size())) m_items.resize(static_cast<size_t>(m_used) + 16, nullptr);
        return m_used++;
    }
    // Stores a structure into a reserved (empty) slot.
    void Store(int id, std::unique_ptr<T> item)
    {
        m_items[static_cast<size_t>(id)] = item.release();
        if (id == m_lowestFree && m_items[static_cast<size_t>(id)] != nullptr) ++m_lowestFree;
    }
    int Add(std::unique_ptr<T> item)
    {
        const int id = Reserve();
        Store(id, std::move(item));
        return id;
    }

    // The structure of a valid id, else null.
    T* Get(int id) const { return InLiveRange(id) ? m_items[static_cast<size_t>(id)] : nullptr; }
    bool InLiveRange(int id) const { return id >= 0 && id < m_used; }
    // Empties the slot before the structure is destroyed, so that nothing
    // its destruction reaches can find it half gone.
    void Destroy(int id)
    {
        if (!InLiveRange(id)) return;
        std::unique_ptr<T> item(m_items[static_cast<size_t>(id)]);
        m_items[static_cast<size_t>(id)] = nullptr;
        if (id < m_lowestFree) m_lowestFree = id;
    }
    // Destroys every structure; the table starts again from id 0.
    void DestroyAll()
    {
        for (int i = 0; i < m_used; ++i) Destroy(i);
        m_items.clear();
        m_used = 0;
        m_lowestFree = 0;
    }

    int Used() const { return m_used; }
    int Capacity() const { return static_cast<int>(m_items.size()); }
    T** Items() { return m_items.data(); }

private:
    std::vector<T*> m_items;  // owned; null for an empty slot
    int m_used = 0;
    int m_lowestFree = 0;  // no slot below it is empty
};

CDsTable<CDS_Stack>& DsStacks();
CDsTable<CDS_Queue>& DsQueues();
CDsTable<CDS_List>& DsLists();
CDsTable<CDS_Map>& DsMaps();  // under DsMutex()
CDsTable<CDS_Priority>& DsPriorities();
CDsTable<CDS_Grid>& DsGrids();

// Reserve a list (map) id for a caller that then stores its new structure
// into the table at that index; maps under the lock, which the caller holds
// until it has stored the map.
int FindFreeDsListIndex();
int FindFreeDsMapIndex();

// The slot arrays for the modules that walk every structure of a kind; the
// used-slot count goes to count.
CDS_Stack** GetTheStacks(int& count);
CDS_Queue** GetTheQueues(int& count);
CDS_Priority** GetThePriorityQueues(int& count);
CDS_Grid** GetTheGrids(int& count);

// Destroys every structure of every kind and empties the tables.
void FINALIZE_DataStructures();

// --- Nested structures -----------------------------------------------------

// The structure a nested mark names, when it exists and is not busy.
CDS_Map* DsNestedMap(const RValue& cell);
CDS_List* DsNestedList(const RValue& cell);

// When cell is a nested mark naming an existing structure (not one being
// cleared), destroys that structure and empties its slot.
void DsDestroyNested(const RValue& cell);

// Stores into dst (which holds nothing to release) a copy of src for a
// copied container: a nested mark becomes a mark of a new copy of the
// nested structure; a mark naming nothing is dropped.
void DsCopyCell(RValue* dst, const RValue& src);

// True when the structure (kind, id) is the structure (targetKind,
// targetId) or holds it through a chain of nested marks; nesting the first
// inside the second would then make a loop.
enum class DsKind { Map, List };
bool DsNestingWouldLoop(DsKind kind, int id, DsKind targetKind, int targetId);

// The text-form records of nested structures (see ds_values.h).
bool DsWriteNested(CStream& stream, const RValue& cell, int depth);
bool DsReadNested(uint32_t recordKind, RValue& cell, DsReader& reader);
