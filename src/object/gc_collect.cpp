#include "object/gc_collect.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <unordered_set>
#include <utility>
#include <vector>

#include "object/function_call.h"
#include "object/gc_context.h"
#include "object/gc_lists.h"
#include "object/object_base.h"
#include "object/slot_table.h"
#include "object/value_pool.h"
#include "platform/clock.h"
#include "platform/mutex.h"
#include "platform/thread.h"
#include "platform/thread_clock.h"
#include "value/array.h"
#include "value/console.h"
#include "value/context_marking_hook.h"
#include "value/hash_map.h"
#include "value/make_value.h"
#include "value/memory_manager.h"

int32_t g_objectstouched = 0;
int32_t g_MaxGen = 4;
bool g_FirstTime = true;

void (*g_pfnMarkGCRoots)(unsigned* bitmap, int count) = nullptr;
void (*g_pfnAddGCDynamicRoots)(CGCGeneration* gen) = nullptr;

int32_t g_GenToCollect = 0;
int32_t g_GCframe = 0;
unsigned* g_pGCMap = nullptr;
int32_t g_GCMapSize = 0;
QXObjectBase** g_pObjectsToGC = nullptr;
int32_t g_ObjectsToGCSize = 0;
int32_t g_ObjectsToGCCapacity = 0;
QXObjectBase* g_pObjectGCFreeList = nullptr;
QXObjectBase* g_pObjectGCFreeListTail = nullptr;
RValue* g_pGCRValueFreeList = nullptr;
RValue* g_pGCRValueFreeListTail = nullptr;
std::atomic<int32_t> g_ObjectGCbuildframe{0};
std::atomic<int32_t> g_ObjectGCcleanframe{0};
CThread* g_pGCThread = nullptr;

int32_t g_GCobjectthresh = 200;
float g_GCefficiencythresh = 4.0f;
float g_GCefficiencythreshscale = 0.5f;
float g_GCefficiencyupscale = 1.1f;
float g_GCtimescalethresh = 2.0f;
int32_t g_GCrootagethresh = 30;
float g_GCinitialcollectionefficiency = 4096.0f;
double g_GCThreadFuncWaitMargin = 0.9;
double g_GCThreadFuncWaitBlend = 0.1;

namespace {

constexpr int kNoGeneration = 4;            // g_MaxGen outside generational collections
constexpr float kGrowthLimit = 2.0f;        // touched / reference touched that forces promotion
constexpr int64_t kWorkerIntervalCap = 40000;  // microseconds

// ---------------------------------------------------------------------------
// Mark stack

// One thing still to visit: an object, or the cells of an array.
struct MarkItem {
    QXObjectBase* obj;
    const RefDynamicArrayOfRValue* array;
};

std::vector<MarkItem> s_markStack;
// Arrays whose cells were pushed in the collection s_visitedCounter names;
// an array is walked once per collection, which also ends a walk through
// an array that holds itself.
std::unordered_set<const RefDynamicArrayOfRValue*> s_visitedArrays;
uint32_t s_visitedCounter = 0;
bool s_visitedValid = false;
// Set while the incremental collector marks what a pending dispose function
// reaches: an object whose dispose already ran keeps that fact.
bool s_keepDisposeFlags = false;
// Set while the incremental collector gathers its roots: Mark4GC and
// RVALUE_GC only push, and the slices visit later.
bool s_pushOnly = false;

void PushValue(const RValue& v)
{
    const uint32_t kind = KIND_RValue(&v);
    if ((kind == VALUE_OBJECT || kind == VALUE_ACCESSOR) && v.pObj != nullptr)
        s_markStack.push_back({v.pObj, nullptr});
    else if (kind == VALUE_ARRAY && v.pRefArray != nullptr)
        s_markStack.push_back({nullptr, v.pRefArray});
}

void SetBit(unsigned* bitmap, int count, int32_t index)
{
    if (index >= 0 && index < count) bitmap[index >> 5] |= 1u << (index & 31);
}

// The children of obj in the order a depth-first walk takes them: a
// function's scope and bound this, the prototype, the property map, the
// dense values. They are pushed in that order and then reversed, so that
// the first child is popped first.
void PushChildren(QXObjectBase* obj)
{
    const size_t first = s_markStack.size();
    if (obj->m_kind == OBJECT_KIND_FUNCTION) {
        auto* fn = static_cast<CScriptRef*>(obj);
        PushValue(fn->m_scope);
        PushValue(fn->m_boundThis);
    }
    if (obj->m_pPrototype != nullptr) s_markStack.push_back({obj->m_pPrototype, nullptr});
    if (obj->m_pPropertyMap != nullptr)
        for (auto& entry : *obj->m_pPropertyMap) PushValue(*entry.m_value);
    if (obj->m_denseValues != nullptr)
        for (uint32_t i = 0; i < obj->m_capacity; ++i) PushValue(obj->m_denseValues[i]);
    std::reverse(s_markStack.begin() + static_cast<std::ptrdiff_t>(first), s_markStack.end());
}

void PushCells(const RefDynamicArrayOfRValue* array)
{
    if (!s_visitedValid || s_visitedCounter != QXObjectBase::ms_currentCounter) {
        s_visitedArrays.clear();
        s_visitedCounter = QXObjectBase::ms_currentCounter;
        s_visitedValid = true;
    }
    if (!s_visitedArrays.insert(array).second) return;
    const size_t first = s_markStack.size();
    for (int32_t r = 0; r < array->rowCount; ++r) {
        const ArrayRow& row = array->rows[r];
        for (int32_t c = 0; c < row.length; ++c) PushValue(row.cells[c]);
    }
    std::reverse(s_markStack.begin() + static_cast<std::ptrdiff_t>(first), s_markStack.end());
}

void VisitObject(QXObjectBase* obj, unsigned* bitmap, int count)
{
    if (!g_FirstTime && obj->m_generation > g_MaxGen) return;
    g_FirstTime = false;
    if (obj->m_markCounter >= QXObjectBase::ms_currentCounter) return;
    obj->m_markCounter = QXObjectBase::ms_currentCounter;
    ++g_objectstouched;
    if (!s_keepDisposeFlags) obj->m_flags &= ~OBJECT_FLAG_DISPOSE_CALLED;
    SetBit(bitmap, count, obj->m_slotIndex);
    PushChildren(obj);
}

// Visits everything above `base` on the mark stack.
void DrainMarkStack(size_t base, unsigned* bitmap, int count)
{
    while (s_markStack.size() > base) {
        const MarkItem item = s_markStack.back();
        s_markStack.pop_back();
        if (item.obj != nullptr)
            VisitObject(item.obj, bitmap, count);
        else
            PushCells(item.array);
    }
}

// Calls fn on every object of an object or accessor value, and on every
// object held in an array value (nested arrays too, each array once).
template <typename Fn>
void ForEachObjectOf(const RValue* value, Fn&& fn)
{
    const uint32_t kind = KIND_RValue(value);
    if ((kind == VALUE_OBJECT || kind == VALUE_ACCESSOR) && value->pObj != nullptr) {
        fn(value->pObj);
        return;
    }
    if (kind != VALUE_ARRAY || value->pRefArray == nullptr) return;
    std::vector<const RefDynamicArrayOfRValue*> pending{value->pRefArray};
    std::unordered_set<const RefDynamicArrayOfRValue*> seen{value->pRefArray};
    while (!pending.empty()) {
        const RefDynamicArrayOfRValue* array = pending.back();
        pending.pop_back();
        for (int32_t r = 0; r < array->rowCount; ++r) {
            const ArrayRow& row = array->rows[r];
            for (int32_t c = 0; c < row.length; ++c) {
                const RValue& cell = row.cells[c];
                const uint32_t k = KIND_RValue(&cell);
                if ((k == VALUE_OBJECT || k == VALUE_ACCESSOR) && cell.pObj != nullptr)
                    fn(cell.pObj);
                else if (k == VALUE_ARRAY && cell.pRefArray != nullptr && seen.insert(cell.pRefArray).second)
                    pending.push_back(cell.pRefArray);
            }
        }
    }
}

// ---------------------------------------------------------------------------
// Worker hand-over

// The worker's wake-ups. Made with the worker and freed after it is joined,
// so nothing here outlives the thread or is touched by static destruction.
struct WorkerSync {
    std::mutex mutex;
    std::condition_variable work;  // the worker waits: a batch queued, or stop
    std::condition_variable idle;  // the main thread waits: the batch released
    bool stop = false;             // under mutex
};
WorkerSync* s_sync = nullptr;
Mutex* s_threadMutex = nullptr;

bool WorkerHasBatch()
{
    return g_ObjectGCcleanframe.load(std::memory_order_acquire) <
           g_ObjectGCbuildframe.load(std::memory_order_acquire);
}

// Releases the queued objects' values into the worker's output lists and
// puts the emptied objects on the worker's object list.
// Function objects the worker emptied: never reused as other objects, so
// they wait apart for the main thread to delete them, and the rest of the
// output joins the free list in one link.
QXObjectBase* s_deadFunctions = nullptr;

// The batch the worker releases. Publishing hands the main thread's filled
// queue over whole and takes this block, emptied, in exchange, so the main
// thread goes on queueing while the worker releases and never waits for it.
QXObjectBase** s_batch = nullptr;
int32_t s_batchSize = 0;
int32_t s_batchCapacity = 0;

// The dead objects are cold: releasing one waits on its header, then its
// property map, then the map's entries. Each of those is asked for some
// objects ahead, one level per stage, so the waits overlap.
constexpr int32_t kReleaseAheadObject = 12;
constexpr int32_t kReleaseAheadMap = 8;
constexpr int32_t kReleaseAheadEntries = 4;

void PrefetchForRelease(int32_t i)
{
    if (i + kReleaseAheadObject < s_batchSize) __builtin_prefetch(s_batch[i + kReleaseAheadObject]);
    if (i + kReleaseAheadMap < s_batchSize)
        if (const CPropertyMap* map = s_batch[i + kReleaseAheadMap]->m_pPropertyMap) __builtin_prefetch(map);
    if (i + kReleaseAheadEntries < s_batchSize)
        if (const CPropertyMap* map = s_batch[i + kReleaseAheadEntries]->m_pPropertyMap)
            __builtin_prefetch(map->Elements());
}

void ReleaseBatch()
{
    for (int32_t i = 0; i < s_batchSize; ++i) {
        PrefetchForRelease(i);
        QXObjectBase* obj = s_batch[i];
        QXObjectBase::FreeVars(obj, &g_pGCRValueFreeList, &g_pGCRValueFreeListTail);
        obj->m_pScopeLink = nullptr;
        if (obj->m_kind == OBJECT_KIND_FUNCTION) {
            obj->m_pNextFree = s_deadFunctions;
            s_deadFunctions = obj;
            continue;
        }
        if (g_pObjectGCFreeList == nullptr) g_pObjectGCFreeListTail = obj;
        obj->m_pNextFree = g_pObjectGCFreeList;
        g_pObjectGCFreeList = obj;
    }
    s_batchSize = 0;
}

// Main thread: waits until the worker has released the last batch. Without
// a worker the batch is released here.
void WaitForWorkerIdle()
{
    if (!WorkerHasBatch()) return;
    if (s_sync == nullptr) {
        ReleaseBatch();
        g_ObjectGCcleanframe.store(g_ObjectGCbuildframe.load(std::memory_order_relaxed), std::memory_order_release);
        return;
    }
    std::unique_lock<std::mutex> lock(s_sync->mutex);
    s_sync->idle.wait(lock, [] { return !WorkerHasBatch(); });
}

// Main thread, while the worker is idle: its output becomes the free lists'.
void AdoptWorkerOutput()
{
    // Function objects are never reused as other objects: they are deleted
    // here (their values were released by the worker, so the destructor
    // touches neither the pool nor the slot table); the rest go on the free
    // list.
    for (QXObjectBase* obj = s_deadFunctions; obj != nullptr;) {
        QXObjectBase* next = obj->m_pNextFree;
        delete obj;
        obj = next;
    }
    s_deadFunctions = nullptr;
    if (g_pObjectGCFreeList != nullptr && g_pObjectGCFreeListTail != nullptr) {
        g_pObjectGCFreeListTail->m_pNextFree = QXObjectBase::ms_pFreeList;
        QXObjectBase::ms_pFreeList = g_pObjectGCFreeList;
    }
    g_pObjectGCFreeList = nullptr;
    g_pObjectGCFreeListTail = nullptr;
    if (g_pGCRValueFreeList != nullptr && g_pGCRValueFreeListTail != nullptr) {
        void* link = g_pRValueFreeList;  // the link is the value's first word
        std::memcpy(static_cast<void*>(g_pGCRValueFreeListTail), &link, sizeof link);
        g_pRValueFreeList = g_pGCRValueFreeList;
    }
    g_pGCRValueFreeList = nullptr;
    g_pGCRValueFreeListTail = nullptr;
}

// Main thread, while the worker is idle: the queue becomes the worker's
// batch, and the worker's emptied block the queue.
void PublishBatch()
{
    std::swap(g_pObjectsToGC, s_batch);
    std::swap(g_ObjectsToGCCapacity, s_batchCapacity);
    s_batchSize = g_ObjectsToGCSize;
    g_ObjectsToGCSize = 0;
    if (s_sync == nullptr) {
        g_ObjectGCbuildframe.fetch_add(1, std::memory_order_release);
        return;
    }
    {
        std::lock_guard<std::mutex> lock(s_sync->mutex);
        g_ObjectGCbuildframe.fetch_add(1, std::memory_order_release);
    }
    s_sync->work.notify_one();
}

void QueueDead(QXObjectBase* obj)
{
    if (g_ObjectsToGCSize >= g_ObjectsToGCCapacity) {
        const int32_t capacity = g_ObjectsToGCCapacity == 0 ? 256 : g_ObjectsToGCCapacity * 2;
        auto* grown = static_cast<QXObjectBase**>(MemoryManager::ReAlloc(
            g_pObjectsToGC, sizeof(QXObjectBase*) * static_cast<size_t>(capacity), __FILE__, __LINE__, false));
        if (grown == nullptr) return;  // out of memory: the object is kept, out of the table
        g_pObjectsToGC = grown;
        g_ObjectsToGCCapacity = capacity;
    }
    g_pObjectsToGC[g_ObjectsToGCSize++] = obj;
}

void RemoveFromRootSets(int32_t index, int oldest)
{
    for (int g = 0; g <= oldest && g < kGCGenerations; ++g)
        if (g_GCGens[g].m_roots != nullptr) g_GCGens[g].m_roots->Delete(index);
}

// The sweep reads the generation and counters of most objects it passes:
// their cache lines are asked for a few indices ahead, so the loads
// overlap instead of waiting one by one.
constexpr int32_t kSweepPrefetch = 16;
// Marked objects are not read: only an index whose bit is clear is asked.
inline void PrefetchSlot(const unsigned* bitmap, int n, int32_t index)
{
    if (index >= n || (bitmap[index >> 5] & (1u << (index & 31))) != 0) return;
    if (QXObjectBase* obj = g_slotObjects.Get(index)) __builtin_prefetch(&obj->m_generation);
}

// An object made while this collection sweeps (by a dispose function) has
// its bit clear but is alive: it must not be swept.
bool MadeDuringThisCollection(const QXObjectBase* obj)
{
    return obj->m_creationCounter == QXObjectBase::ms_currentCounter;
}

// ---------------------------------------------------------------------------
// Generation lists

// Slot indices by list, and for each slot index its list (-1: none) and
// its place in that list, so an entry leaves in constant time.
struct GenerationLists {
    std::vector<int32_t> list[kGCGenerations];
    std::vector<int8_t> which;
    std::vector<int32_t> place;
};
// Never destroyed: an instance a room deletes during the program's exit
// still clears its slot.
GenerationLists& s_lists = *new GenerationLists();

void FileUnder(int32_t index, int to)
{
    std::vector<int32_t>& list = s_lists.list[to];
    s_lists.which[static_cast<size_t>(index)] = static_cast<int8_t>(to);
    s_lists.place[static_cast<size_t>(index)] = static_cast<int32_t>(list.size());
    list.push_back(index);
}

// The list an object belongs under: its generation, held to 0 .. 3.
int ListFor(const QXObjectBase* obj) { return std::clamp(obj->m_generation, 0, kGCGenerations - 1); }

void Refile(int32_t index, int to)
{
    GCLists_Remove(index);
    FileUnder(index, to);
}

// The sweep's candidates: slot index and object, gathered before any is
// freed so that a dispose function cannot disturb the walk of the lists.
struct Candidate {
    int32_t index;
    QXObjectBase* obj;
};
std::vector<Candidate> s_candidates;
std::vector<int32_t> s_refile;

// ---------------------------------------------------------------------------
// Incremental collector state

struct IncrementalCycle {
    GCPhase phase = GCPhase::Idle;
    uint32_t counter = 0;        // the collection counter of the cycle
    std::vector<unsigned> map;   // marks by slot index, for the slots at the start
    int32_t slots = 0;           // the slot table's capacity at the start
    int32_t cursor = 0;          // the next slot index a pass looks at
    // Unreachable objects whose dispose function runs once the sweep is done.
    std::vector<QXObjectBase*> disposable;
    // Objects that left the slot table while marking (an instance its room
    // deleted): the mark stack may still name them.
    std::vector<QXObjectBase*> removed;
    // Objects that received values while marking, to be looked at again
    // (once each however many stores: their bit in againBits, by slot
    // index, is set while they wait; an object outside the table may wait
    // twice, which costs a second look only).
    std::vector<QXObjectBase*> again;
    std::vector<unsigned> againBits;
    int32_t reachedByLastCycle = 0;  // objects the last cycle marked: the live estimate
    uint32_t completed = 0;       // cycles ended
    int64_t entered = 0;          // objects entered into the table, ever
    int64_t enteredAtLastStep = 0;
};
// Never destroyed, like the generation lists.
IncrementalCycle& s_cycle = *new IncrementalCycle();

// The object at slot index i no longer waits to be looked at again (it is
// looked at now, or it left the table).
void ClearAgainBit(int32_t i)
{
    if (i >= 0 && static_cast<size_t>(i >> 5) < s_cycle.againBits.size())
        s_cycle.againBits[static_cast<size_t>(i >> 5)] &= ~(1u << (i & 31));
}

}  // namespace

void GCLists_Enter(int32_t index)
{
    if (index < 0) return;
    if (static_cast<size_t>(index) >= s_lists.which.size()) {
        const size_t size = std::max<size_t>(static_cast<size_t>(g_slotObjects.m_capacity), static_cast<size_t>(index) + 1);
        s_lists.which.resize(size, -1);
        s_lists.place.resize(size, 0);
    }
    if (s_lists.which[static_cast<size_t>(index)] >= 0) GCLists_Remove(index);  // a stale entry
    FileUnder(index, 0);
    ++s_cycle.entered;
    // Made during a cycle: its counter marks it already; its bit too, so
    // the passes over the slots skip it without reading the object.
    if (s_cycle.phase != GCPhase::Idle && index < s_cycle.slots)
        s_cycle.map[static_cast<size_t>(index >> 5)] |= 1u << (index & 31);
}

void GCLists_Remove(int32_t index)
{
    if (index < 0 || static_cast<size_t>(index) >= s_lists.which.size()) return;
    const int from = s_lists.which[static_cast<size_t>(index)];
    if (from < 0) return;
    if (s_cycle.phase == GCPhase::Mark) {
        if (QXObjectBase* obj = g_slotObjects.Get(index)) s_cycle.removed.push_back(obj);
        ClearAgainBit(index);  // a new object may take the index
    }
    std::vector<int32_t>& list = s_lists.list[from];
    const int32_t at = s_lists.place[static_cast<size_t>(index)];
    const int32_t last = list.back();
    list[static_cast<size_t>(at)] = last;
    s_lists.place[static_cast<size_t>(last)] = at;
    list.pop_back();
    s_lists.which[static_cast<size_t>(index)] = -1;
}

void GCLists_Reset()
{
    for (auto& list : s_lists.list) std::vector<int32_t>().swap(list);
    std::vector<int8_t>().swap(s_lists.which);
    std::vector<int32_t>().swap(s_lists.place);
    std::vector<Candidate>().swap(s_candidates);
    std::vector<int32_t>().swap(s_refile);
}

int32_t GCLists_Count(int list)
{
    return list >= 0 && list < kGCGenerations ? static_cast<int32_t>(s_lists.list[list].size()) : 0;
}

// ---------------------------------------------------------------------------
// Marking

void QXObjectBase::Mark4GC(unsigned* bitmap, int count)
{
    const size_t base = s_markStack.size();
    s_markStack.push_back({this, nullptr});
    if (!s_pushOnly) DrainMarkStack(base, bitmap, count);
}

void RVALUE_GC(const RValue* value, unsigned* bitmap, int count)
{
    if (value == nullptr) return;
    const size_t base = s_markStack.size();
    PushValue(*value);
    if (!s_pushOnly) DrainMarkStack(base, bitmap, count);
}

void RVALUE_GC_ADDROOT(const RValue* value, CGCGeneration* gen)
{
    if (value == nullptr || gen == nullptr) return;
    ForEachObjectOf(value, [gen](QXObjectBase* obj) { gen->AddDynamicRootIndex(obj->m_slotIndex); });
}

// ---------------------------------------------------------------------------
// Full collector

bool MarkAndSweep(QXObjectBase* obj)
{
    if (!g_fJSGarbageCollection) return false;
    AbandonGCCycle();
    ++QXObjectBase::ms_currentCounter;
    const int n = g_slotObjects.m_capacity;
    const int words = (n + 31) / 32;
    auto* bitmap = static_cast<unsigned*>(
        MemoryManager::Alloc(sizeof(unsigned) * static_cast<size_t>(std::max(words, 1)), __FILE__, __LINE__, true));
    if (bitmap == nullptr) return false;

    g_MaxGen = kNoGeneration;
    if (g_pGlobal != nullptr) g_pGlobal->Mark4GC(bitmap, n);
    if (g_pfnMarkGCRoots != nullptr) g_pfnMarkGCRoots(bitmap, n);

    if (obj != nullptr) {
        const int32_t i = obj->m_slotIndex;
        const bool unreachable = i < 0 || i >= n || (bitmap[i >> 5] & (1u << (i & 31))) == 0;
        MemoryManager::Free(bitmap);
        return unreachable;
    }

    // The dead are gathered first and their dispose functions run while
    // every one of them is still whole (a dispose found through a
    // prototype must not be looked up in a prototype freed a moment
    // before); then they are freed. An object whose dispose already ran in
    // a generational collection is not disposed again.
    if (n % 32 != 0) bitmap[words - 1] |= ~0u << (n % 32);
    std::vector<std::pair<int32_t, QXObjectBase*>> dead;
    for (int w = 0; w < words; ++w) {
        if (bitmap[w] == ~0u) continue;
        for (int b = 0; b < 32; ++b) {
            const int32_t i = w * 32 + b;
            PrefetchSlot(bitmap, n, i + kSweepPrefetch);
            if ((bitmap[w] & (1u << b)) != 0) continue;
            QXObjectBase* obj = g_slotObjects.Get(i);
            if (obj == nullptr || obj->m_kind == OBJECT_KIND_INSTANCE) continue;
            dead.emplace_back(i, obj);
        }
    }
    for (const auto& [i, obj] : dead) {
        if (g_slotObjects.Get(i) != obj) continue;
        RValue dispose = QXObjectBase::GetDispose(obj);
        // Marked as done either way, so that Free looks nothing up.
        obj->m_flags |= OBJECT_FLAG_DISPOSE_CALLED;
        if (KIND_RValue(&dispose) != VALUE_UNSET) Call_RValue(obj, nullptr, &dispose, 0, nullptr);
        FREE_RValue(&dispose);
    }
    for (const auto& [i, obj] : dead) {
        // A dispose function may have changed the table since the walk.
        if (g_slotObjects.Get(i) != obj || MadeDuringThisCollection(obj)) continue;
        // Its index may be reused: it must not stay a root.
        RemoveFromRootSets(i, kGCGenerations - 1);
        QXObjectBase::Free(obj);
    }
    MemoryManager::Free(bitmap);
    return false;
}

// ---------------------------------------------------------------------------
// Generational collector

void MarkAndSweepGen(int generation, int frame)
{
    if (generation < 0 || generation >= kGCGenerations || !g_fJSGarbageCollection) return;
    AbandonGCCycle();
    const int G = generation;
    CGCGeneration& record = g_GCGens[G];
    const uint32_t counter = ++QXObjectBase::ms_currentCounter;

    WaitForWorkerIdle();
    AdoptWorkerOutput();

    const int64_t t0 = Timing_Time();
    const int n = g_slotObjects.m_capacity;
    const int32_t words = (n + 31) / 32;
    if (words != g_GCMapSize) {
        auto* map = static_cast<unsigned*>(MemoryManager::ReAlloc(
            g_pGCMap, sizeof(unsigned) * static_cast<size_t>(std::max(words, 1)), __FILE__, __LINE__, false));
        if (map == nullptr) return;
        g_pGCMap = map;
        g_GCMapSize = words;
    }
    if (words > 0) std::fill(g_pGCMap, g_pGCMap + words, 0u);

    record.ResetDynamicRoots();
    if (g_pfnAddGCDynamicRoots != nullptr) g_pfnAddGCDynamicRoots(&record);

    g_objectstouched = 0;
    g_MaxGen = G;
    uint32_t maxAge = 0;
    if (record.m_roots != nullptr) {
        for (auto& entry : *record.m_roots) {
            QXObjectBase* root = g_slotObjects.Get(entry.m_key);
            if (root == nullptr) {
                dbg_csol->Output("Garbage collection gen %d: Object %d in roots not found\n", G, entry.m_key);
                continue;
            }
            g_FirstTime = true;
            if (root->m_generation == G) maxAge = std::max(maxAge, counter - root->m_creationCounter);
            root->Mark4GC(g_pGCMap, n);
        }
    }
    for (int32_t r = 0; r < record.m_dynamicRootCount; ++r) {
        const int32_t index = record.m_dynamicRoots[r];
        QXObjectBase* root = g_slotObjects.Get(index);
        if (root == nullptr) {
            dbg_csol->Output("Garbage collection gen %d: Object %d in dynamic roots not found\n", G, index);
            continue;
        }
        g_FirstTime = true;
        root->Mark4GC(g_pGCMap, n);
    }
    g_MaxGen = kNoGeneration;
    record.m_lastFreed = 0;

    // Sweep: only the lists of the collected generations are walked. The
    // candidates are gathered first; freeing and dispose functions follow.
    s_candidates.clear();
    s_refile.clear();
    for (int t = 0; t <= G; ++t) {
        for (const int32_t i : s_lists.list[t]) {
            if ((g_pGCMap[i >> 5] & (1u << (i & 31))) != 0) continue;
            QXObjectBase* obj = g_slotObjects.Get(i);
            if (obj == nullptr) continue;
            if (obj->m_generation > G) {
                s_refile.push_back(i);  // raised by its maker: filed too young
                continue;
            }
            if (obj->m_kind == OBJECT_KIND_INSTANCE) continue;
            s_candidates.push_back({i, obj});
        }
    }
    for (const int32_t i : s_refile)
        if (QXObjectBase* obj = g_slotObjects.Get(i)) Refile(i, ListFor(obj));
    for (const Candidate& c : s_candidates) {
        const int32_t i = c.index;
        QXObjectBase* dead = c.obj;
        // A dispose function may have changed the table since the walk.
        if (g_slotObjects.Get(i) != dead || MadeDuringThisCollection(dead)) continue;
        RemoveFromRootSets(i, G);
        if ((dead->m_flags & OBJECT_FLAG_DISPOSE_CALLED) != 0) {
            QXSlotTable_Clear(i);
            dead->m_slotIndex = -1;
            QueueDead(dead);
        } else {
            RValue dispose = QXObjectBase::GetDispose(dead);
            if (KIND_RValue(&dispose) == VALUE_UNSET) {
                QXSlotTable_Clear(i);
                dead->m_slotIndex = -1;
                QueueDead(dead);
            } else {
                Call_RValue(dead, nullptr, &dispose, 0, nullptr);
                dead->m_flags |= OBJECT_FLAG_DISPOSE_CALLED;
            }
            FREE_RValue(&dispose);
        }
        ++record.m_lastFreed;
    }

    PublishBatch();

    if (G >= 2) {
        for (int t = G - 2; t >= 0; --t) {
            CGCGeneration& from = g_GCGens[t];
            CGCGeneration& to = g_GCGens[t + 1];
            if (from.m_roots == nullptr) continue;
            for (auto& entry : *from.m_roots) {
                QXObjectBase* root = g_slotObjects.Get(entry.m_key);
                if (root == nullptr)
                    dbg_csol->Output("Garbage collection gen %d: Trying to promote object %d but it doesn't exist\n", G,
                                     entry.m_key);
                else
                    to.AddRoot(root);
            }
            from.ResetRoots();
        }
        // Every object younger than G - 1 is one generation older: only the
        // lists below G - 1 hold such objects. Oldest list first, so that
        // nothing is promoted twice.
        for (int t = G - 2; t >= 0; --t) {
            std::vector<int32_t> moving;
            moving.swap(s_lists.list[t]);
            for (const int32_t i : moving) s_lists.which[static_cast<size_t>(i)] = -1;
            for (const int32_t i : moving) {
                QXObjectBase* obj = g_slotObjects.Get(i);
                if (obj == nullptr) continue;
                if (obj->m_generation < G - 1) ++obj->m_generation;
                FileUnder(i, ListFor(obj));
            }
            if (s_lists.list[t].empty()) {  // nothing is filed back under t: keep the block
                moving.clear();
                s_lists.list[t].swap(moving);
            }
        }
    }

    const int32_t prev = record.m_lastCollectionFrame;
    if (prev == -1) {
        record.m_referenceTouched = g_objectstouched;
        record.m_referenceGeneration = G;
    } else if (prev + 1 < frame) {
        record.m_referenceGeneration = G;
        for (int j = G + 1; j < kGCGenerations; ++j) {
            if (g_GCGens[j].m_lastCollectionFrame <= prev) continue;
            record.m_referenceTouched = g_objectstouched;
            record.m_efficiency = g_objectstouched > 0
                                      ? static_cast<float>(record.m_lastFreed) / static_cast<float>(g_objectstouched)
                                      : g_GCinitialcollectionefficiency;
            record.m_previousRootAge = record.m_rootAge;
            record.m_referenceGeneration = j;
        }
    }
    record.m_rootAge = static_cast<int32_t>(maxAge);
    record.m_lastCollectionFrame = frame;
    record.m_lastTouched = g_objectstouched;
    record.m_lastDuration = Timing_Time() - t0;
}

void DoGenerationalGC()
{
    if (!g_fJSGarbageCollection) return;
    if (g_GCIncremental) {
        IncrementalGCStep();
        ++g_GCframe;
        return;
    }
    MarkAndSweepGen(g_GenToCollect, g_GCframe);
    const int G = g_GenToCollect;
    int next = 0;
    if (G >= 0 && G < kGCGenerations) {
        CGCGeneration& record = g_GCGens[G];
        if (record.m_referenceTouched != 0 && record.m_lastTouched > g_GCobjectthresh) {
            bool promote = false;
            bool decided = false;
            if (static_cast<float>(record.m_lastTouched) / static_cast<float>(record.m_referenceTouched) >
                kGrowthLimit) {
                promote = true;
                decided = true;
            }
            if (!decided && record.m_lastTouched > 0 && record.m_efficiency > 0.0f) {
                const float x = static_cast<float>(record.m_lastFreed) / static_cast<float>(record.m_lastTouched);
                const float efficiency = record.m_efficiency;
                record.m_efficiency = efficiency * g_GCefficiencyupscale;
                if (x < g_GCefficiencythresh && x / efficiency < g_GCefficiencythreshscale) {
                    promote = true;
                    decided = true;
                }
            }
            if (!decided && G == 1) {
                const int64_t young = g_GCGens[0].m_lastDuration;
                promote = young >= 1 && static_cast<float>(static_cast<double>(g_GCGens[1].m_lastDuration) /
                                                            static_cast<double>(young)) > g_GCtimescalethresh;
            }
            if (G >= 2) {
                next = promote ? G + 1 : 0;
            } else if (record.m_rootAge > g_GCrootagethresh) {
                next = record.m_referenceGeneration <= G || record.m_rootAge < record.m_previousRootAge ? G + 1 : G + 2;
            } else {
                next = promote ? G + 1 : 0;
            }
            if (next >= kGCGenerations) {
                next = 0;
                g_GCGens[kGCGenerations - 1].m_referenceTouched = g_GCGens[kGCGenerations - 1].m_lastTouched;
            }
        }
    }
    g_GenToCollect = next;
    ++g_GCframe;
}

// ---------------------------------------------------------------------------
// Incremental collector

bool g_GCIncremental = true;
int64_t g_GCStepBudget = 2000;
int64_t g_GCStepLimit = 2000;
int64_t g_GCWorkPerObjectMade = 2;
float g_GCCycleGrowth = 1.0f;
bool g_GCMarking = false;

namespace {

// Work items between two looks at the clock.
constexpr int kWorkBetweenClockReads = 64;
constexpr int kSlotsBetweenClockReads = 256;
// A pass over the slots costs about one unit of marking work per this many
// slots, and a unit for each unreached object it handles.
constexpr int kSlotsPerUnit = 8;

// This step's slice: it ends once it has worked the budget and the owed
// work is done, or once it has worked the limit whatever it still owes
// (the rest is owed by the next steps). Both are processor time of the
// game's thread, so a busy machine that takes the processor away does not
// shrink the work of a slice and let the heap run ahead. That clock is a
// system call: the monotonic clock is watched, and the processor time read
// only when the wall clock says a length may have passed; what is missing
// then moves the wall marks on. A slice never runs past kWallCap times its
// limit on the wall clock.
int64_t s_deadline = 0;  // wall clock: the budget may have been worked
int64_t s_limit = 0;     // wall clock: the limit may have been worked
int64_t s_wallCap = 0;
int64_t s_cpuStart = 0;
int64_t s_budgetLength = 0;
int64_t s_limitLength = 0;
int64_t s_owed = 0;
constexpr int64_t kWallCap = 4;
constexpr int64_t kLeastRecheck = 50;  // microseconds between two reads of the processor time

void StartSlice(int64_t budget, int64_t limit)
{
    const int64_t now = Timing_Time();
    s_budgetLength = budget;
    s_limitLength = std::max(limit, budget);
    s_deadline = now + s_budgetLength;
    s_limit = now + s_limitLength;
    s_wallCap = s_limitLength > INT64_MAX / 8 ? INT64_MAX : now + kWallCap * s_limitLength;
    s_cpuStart = platform::ThreadCpuMicroseconds();
}

bool SliceOver(int units)
{
    s_owed -= units;
    const int64_t now = Timing_Time();
    if (now < (s_owed > 0 ? s_limit : s_deadline)) return false;
    if (now >= s_wallCap) return true;
    const int64_t used = platform::ThreadCpuMicroseconds() - s_cpuStart;
    if (used >= s_limitLength || (s_owed <= 0 && used >= s_budgetLength)) return true;
    s_deadline = now + std::max(s_budgetLength - used, kLeastRecheck);
    s_limit = now + std::max(s_limitLength - used, kLeastRecheck);
    return false;
}

bool MarkedThisCycle(const QXObjectBase* obj) { return obj->m_markCounter >= s_cycle.counter; }

bool BitSet(int32_t i) { return (s_cycle.map[static_cast<size_t>(i >> 5)] & (1u << (i & 31))) != 0; }

// An object the sweep passes over: not marked, not made during the cycle
// (made objects carry the cycle's counter as their mark), not an instance.
QXObjectBase* Unreached(int32_t i)
{
    if (BitSet(i)) return nullptr;
    QXObjectBase* obj = g_slotObjects.Get(i);
    if (obj == nullptr || MarkedThisCycle(obj) || obj->m_kind == OBJECT_KIND_INSTANCE) return nullptr;
    return obj;
}

// Drops mark-stack entries for objects that left the table between steps.
void ForgetRemoved()
{
    if (s_cycle.removed.empty()) return;
    std::unordered_set<QXObjectBase*> gone(s_cycle.removed.begin(), s_cycle.removed.end());
    std::erase_if(s_markStack, [&gone](const MarkItem& item) { return item.obj != nullptr && gone.count(item.obj) != 0; });
    std::erase_if(s_cycle.again, [&gone](QXObjectBase* obj) { return gone.count(obj) != 0; });
    s_cycle.removed.clear();
}

// Arrays are not owned by the collector and may be freed between steps:
// the ones still on the mark stack when a slice ends are replaced by the
// objects they hold.
void ExpandArrays()
{
    std::vector<const RefDynamicArrayOfRValue*> arrays;
    std::erase_if(s_markStack, [&arrays](const MarkItem& item) {
        if (item.obj != nullptr) return false;
        arrays.push_back(item.array);
        return true;
    });
    for (const RefDynamicArrayOfRValue* array : arrays) {
        RValue value;
        value.kind = VALUE_ARRAY;
        value.flags = 0;
        value.pRefArray = const_cast<RefDynamicArrayOfRValue*>(array);
        ForEachObjectOf(&value, [](QXObjectBase* obj) { s_markStack.push_back({obj, nullptr}); });
    }
}

void LookAgainLater(QXObjectBase* obj)
{
    const int32_t i = obj->m_slotIndex;
    if (i >= 0) {
        const size_t word = static_cast<size_t>(i >> 5);
        if (word >= s_cycle.againBits.size()) s_cycle.againBits.resize(std::max(word + 1, s_cycle.againBits.size() * 2), 0u);
        unsigned& bits = s_cycle.againBits[word];
        if ((bits & (1u << (i & 31))) != 0) return;
        bits |= 1u << (i & 31);
    }
    s_cycle.again.push_back(obj);
}

// Forgets the objects waiting to be looked at again.
void ClearLookAgain()
{
    for (QXObjectBase* obj : s_cycle.again) ClearAgainBit(obj->m_slotIndex);
    s_cycle.again.clear();
}

// The objects that received values go back on the mark stack with their
// children, whether or not they were visited already.
void LookAgain()
{
    for (QXObjectBase* obj : s_cycle.again) {
        ClearAgainBit(obj->m_slotIndex);
        PushChildren(obj);
    }
    s_cycle.again.clear();
}

// Visits mark-stack entries, and looks again at the objects that received
// values, until both are done (true) or the slice is over. Each object
// looked at again is a unit of work, like each entry.
bool MarkUntil()
{
    int work = 0;
    for (;;) {
        if (++work == kWorkBetweenClockReads) {
            work = 0;
            if (SliceOver(kWorkBetweenClockReads)) return false;
        }
        if (!s_markStack.empty()) {
            const MarkItem item = s_markStack.back();
            s_markStack.pop_back();
            if (item.obj != nullptr)
                VisitObject(item.obj, s_cycle.map.data(), s_cycle.slots);
            else
                PushCells(item.array);
        } else if (!s_cycle.again.empty()) {
            QXObjectBase* obj = s_cycle.again.back();
            s_cycle.again.pop_back();
            ClearAgainBit(obj->m_slotIndex);
            PushChildren(obj);
        } else {
            return true;
        }
    }
}

// The global object and the rooms' roots go on the mark stack.
void PushRoots()
{
    s_pushOnly = true;
    if (g_pGlobal != nullptr) g_pGlobal->Mark4GC(s_cycle.map.data(), s_cycle.slots);
    if (g_pfnMarkGCRoots != nullptr) g_pfnMarkGCRoots(s_cycle.map.data(), s_cycle.slots);
    s_pushOnly = false;
}

void BeginCycle()
{
    s_cycle.counter = ++QXObjectBase::ms_currentCounter;
    s_cycle.slots = g_slotObjects.m_capacity;
    // The block is kept from cycle to cycle: freeing it let the C library
    // hand the heap's top back to the system, and the next cycle and the
    // game's allocations fault it all in again.
    const size_t words = static_cast<size_t>((s_cycle.slots + 31) / 32);
    if (s_cycle.map.capacity() < words) s_cycle.map.reserve(words + words / 2);  // as the table grows
    s_cycle.map.assign(words, 0u);
    s_cycle.cursor = 0;
    s_cycle.disposable.clear();
    s_cycle.removed.clear();
    ClearLookAgain();
    s_markStack.clear();
    s_visitedValid = false;
    g_objectstouched = 0;
    PushRoots();
    s_cycle.phase = GCPhase::Mark;
    g_GCMarking = true;
    g_pfnContextPushedWhileMarking = LookAgainLater;
}

// Marking is done once the stack is empty after the roots were looked at
// again: objects moved into them without the barrier are found here.
void FinishMarking()
{
    s_visitedValid = false;
    PushRoots();
    LookAgain();
    DrainMarkStack(0, s_cycle.map.data(), s_cycle.slots);
    g_GCMarking = false;
    g_pfnContextPushedWhileMarking = nullptr;
    s_cycle.phase = GCPhase::FindDisposable;
    s_cycle.cursor = 0;
}

// What a pass's handler did with an unreached object: an object taken is a
// unit of work; at Stop the slice ends and the object is handled again by
// the next one.
enum class Visit { Passed, Took, Stop };

// The most dead objects the incremental sweep queues for one batch. The
// two blocks that take turns as queue and batch reach this size once and
// then stay (growing them faulted fresh pages in, slice after slice).
constexpr int32_t kSweepBatch = 16384;

// Room in the queue for one more dead object: a full queue goes to the
// worker when it is idle (without a worker its batch is released here).
// False while the worker still releases the last one.
bool SweepQueueRoom()
{
    if (g_ObjectsToGCSize < kSweepBatch) return true;
    if (WorkerHasBatch()) {
        if (s_sync != nullptr) return false;
        WaitForWorkerIdle();
    }
    PublishBatch();
    return true;
}

// Walks the slots from the cycle's cursor (words of reached slots skipped),
// calling handle(i, obj) for each unreached object, until the slice is over
// (false) or the slots end (true).
template <typename Handle>
bool VisitUnreachedUntil(Handle handle)
{
    int32_t& i = s_cycle.cursor;
    int found = 0;
    for (int work = 0; i < s_cycle.slots; ++i) {
        if (++work == kSlotsBetweenClockReads) {
            work = 0;
            const int units = kSlotsBetweenClockReads / kSlotsPerUnit + found;
            found = 0;
            if (SliceOver(units)) return false;
        }
        if ((i & 31) == 0 && s_cycle.map[static_cast<size_t>(i >> 5)] == ~0u) {
            i += 31;
            continue;
        }
        PrefetchSlot(s_cycle.map.data(), s_cycle.slots, i + kSweepPrefetch);
        QXObjectBase* obj = Unreached(i);
        if (obj == nullptr) continue;
        const Visit visit = handle(i, obj);
        if (visit == Visit::Stop) return false;
        if (visit == Visit::Took) ++found;
    }
    return true;
}

// The first pass over the slots: an unreached object whose dispose has not
// run is kept for this cycle with everything it reaches, so the dispose
// function sees them whole; it runs after the sweep.
bool FindDisposableUntil()
{
    const bool done = VisitUnreachedUntil([](int32_t, QXObjectBase* obj) {
        if ((obj->m_flags & OBJECT_FLAG_DISPOSE_CALLED) != 0) return Visit::Passed;
        RValue dispose = QXObjectBase::GetDispose(obj);
        if (KIND_RValue(&dispose) != VALUE_UNSET) {
            s_cycle.disposable.push_back(obj);
            s_keepDisposeFlags = true;
            s_visitedValid = false;
            obj->Mark4GC(s_cycle.map.data(), s_cycle.slots);
            s_keepDisposeFlags = false;
        }
        FREE_RValue(&dispose);
        return Visit::Took;
    });
    if (!done) return false;
    s_cycle.phase = GCPhase::Sweep;
    s_cycle.cursor = 0;
    return true;
}

// The second pass: every unreached object leaves the table and goes to the
// worker.
bool SweepUntil()
{
    return VisitUnreachedUntil([](int32_t i, QXObjectBase* obj) {
        if (!SweepQueueRoom()) return Visit::Stop;
        // Its index may be reused: it must not stay a root.
        RemoveFromRootSets(i, kGCGenerations - 1);
        QXSlotTable_Clear(i);
        obj->m_slotIndex = -1;
        QueueDead(obj);
        return Visit::Took;
    });
}

// The sweep is done: the kept unreachable objects' dispose functions run,
// each once; the next cycle frees them if they are still unreachable.
void EndCycle()
{
    std::vector<QXObjectBase*> disposable;
    disposable.swap(s_cycle.disposable);
    s_cycle.phase = GCPhase::Idle;
    for (QXObjectBase* obj : disposable) {
        if (obj->m_slotIndex < 0 || g_slotObjects.Get(obj->m_slotIndex) != obj) continue;
        RValue dispose = QXObjectBase::GetDispose(obj);
        obj->m_flags |= OBJECT_FLAG_DISPOSE_CALLED;
        if (KIND_RValue(&dispose) != VALUE_UNSET) Call_RValue(obj, nullptr, &dispose, 0, nullptr);
        FREE_RValue(&dispose);
    }
    s_cycle.reachedByLastCycle = g_objectstouched;
    ++s_cycle.completed;
}

// Takes the worker's output when it is idle.
void AdoptIfIdle()
{
    if (WorkerHasBatch()) {
        if (s_sync != nullptr) return;
        WaitForWorkerIdle();
    }
    AdoptWorkerOutput();
}

// Due once the objects beyond the last cycle's live estimate (garbage it
// left, made during it or since) reach g_GCCycleGrowth times that estimate.
// The estimate leaves out what was made during the cycle: counting it let
// a long cycle's garbage raise the next one's threshold, and the heap grew
// from cycle to cycle.
bool CycleDue()
{
    const double reached = s_cycle.reachedByLastCycle;
    const double beyond = static_cast<double>(g_slotObjects.m_count) - reached;
    return beyond >= std::max(static_cast<double>(g_GCobjectthresh), static_cast<double>(g_GCCycleGrowth) * reached);
}

}  // namespace

GCPhase GCIncrementalPhase() { return s_cycle.phase; }
uint32_t GCCyclesCompleted() { return s_cycle.completed; }

void GCShade(QXObjectBase* obj)
{
    if (obj == nullptr || MarkedThisCycle(obj)) return;
    s_markStack.push_back({obj, nullptr});
}

void IncrementalGCStep()
{
    if (!g_fJSGarbageCollection) return;
    StartSlice(g_GCStepBudget, g_GCStepLimit);
    s_owed = std::max<int64_t>(s_owed, 0) + g_GCWorkPerObjectMade * (s_cycle.entered - s_cycle.enteredAtLastStep);
    s_cycle.enteredAtLastStep = s_cycle.entered;
    // A worker still releasing the last batch is not waited for.
    AdoptIfIdle();

    if (s_cycle.phase == GCPhase::Idle) {
        if (!CycleDue()) {
            s_owed = 0;  // nothing to collect yet: no debt
            // Dead objects the last cycle queued while the worker was busy.
            if (g_ObjectsToGCSize > 0 && !WorkerHasBatch()) PublishBatch();
            return;
        }
        BeginCycle();
    }
    g_MaxGen = kNoGeneration;
    if (s_cycle.phase == GCPhase::Mark) {
        ForgetRemoved();
        s_visitedValid = false;
        if (MarkUntil())
            FinishMarking();
        else
            ExpandArrays();
    }
    if (s_cycle.phase == GCPhase::FindDisposable) FindDisposableUntil();
    if (s_cycle.phase == GCPhase::Sweep && SweepUntil()) EndCycle();
    if (g_ObjectsToGCSize > 0 && !WorkerHasBatch()) PublishBatch();
}

void FinishGCCycle()
{
    if (!g_fJSGarbageCollection) return;
    const int64_t budget = g_GCStepBudget;
    g_GCStepBudget = INT64_MAX / 4;
    if (s_cycle.phase == GCPhase::Idle) {
        WaitForWorkerIdle();
        AdoptWorkerOutput();
        BeginCycle();
    }
    while (s_cycle.phase != GCPhase::Idle) IncrementalGCStep();
    g_GCStepBudget = budget;
}

void AbandonGCCycle()
{
    if (s_cycle.phase == GCPhase::Idle) return;
    ForgetRemoved();
    s_cycle.phase = GCPhase::Idle;
    g_GCMarking = false;
    g_pfnContextPushedWhileMarking = nullptr;
    s_markStack.clear();
    ClearLookAgain();
    s_cycle.disposable.clear();
    s_cycle.removed.clear();
}

// ---------------------------------------------------------------------------
// Worker

void StartGCThread()
{
    if (g_pGCThread != nullptr) return;
    s_sync = new WorkerSync();
    s_threadMutex = new Mutex("GC thread");
    auto* thread = new CThread();
    thread->m_pMutex = s_threadMutex;
    g_pGCThread = thread;
    if (!thread->Start(&GCThreadFunc, s_sync, CThread::eLow)) {
        // No thread: the collections release their batches themselves.
        g_pGCThread = nullptr;
        delete thread;
        delete s_threadMutex;
        s_threadMutex = nullptr;
        delete s_sync;
        s_sync = nullptr;
    }
}

void* GCThreadFunc(CThread* thread)
{
    auto* sync = static_cast<WorkerSync*>(thread->m_pArgument);
    constexpr int64_t kNone = INT64_MIN;
    int64_t previous = kNone;  // start of the previous batch
    int64_t lastWait = kNone;
    for (;;) {
        {
            std::unique_lock<std::mutex> lock(sync->mutex);
            sync->work.wait(lock, [sync] { return sync->stop || WorkerHasBatch(); });
            if (sync->stop) return nullptr;
        }
        const int64_t t = Timing_Time();
        int64_t deadline = kNone;
        if (previous != kNone) deadline = t + std::min(t - previous, kWorkerIntervalCap);

        ReleaseBatch();
        {
            std::lock_guard<std::mutex> lock(sync->mutex);
            g_ObjectGCcleanframe.fetch_add(1, std::memory_order_release);
        }
        sync->idle.notify_all();

        previous = t;
        if (deadline == kNone) continue;
        // Pacing: a smoothed share of the time left until one batch interval
        // after this batch began. The worker waits on its condition anyway,
        // so the pause ends early when a batch arrives: the main thread never
        // waits for a pacing worker.
        const int64_t remaining = deadline - Timing_Time();
        int64_t wait = 0;
        if (lastWait != kNone) {
            const double r = static_cast<double>(remaining);
            const double w = static_cast<double>(lastWait);
            wait = g_GCThreadFuncWaitMargin * r >= w ? static_cast<int64_t>(w + g_GCThreadFuncWaitBlend * (r - w))
                                                     : static_cast<int64_t>(g_GCThreadFuncWaitMargin * r);
        }
        if (wait < 0) wait = 0;
        lastWait = wait;
        if (wait > 0) {
            std::unique_lock<std::mutex> lock(sync->mutex);
            sync->work.wait_for(lock, std::chrono::microseconds(wait),
                                [sync] { return sync->stop || WorkerHasBatch(); });
        }
    }
}

void StopGCThread()
{
    CThread* thread = g_pGCThread;
    if (thread == nullptr) return;
    {
        std::lock_guard<std::mutex> lock(s_sync->mutex);
        s_sync->stop = true;
    }
    s_threadMutex->Lock();
    thread->m_bQuit = true;
    s_threadMutex->Unlock();
    s_sync->work.notify_all();
    thread->WaitForExit();
    g_pGCThread = nullptr;
    delete thread;
    delete s_threadMutex;
    s_threadMutex = nullptr;
    delete s_sync;
    s_sync = nullptr;
    // A batch the worker did not take is released here.
    WaitForWorkerIdle();
}

void FINALIZE_GCCollector()
{
    AbandonGCCycle();
    std::vector<unsigned>().swap(s_cycle.map);
    s_cycle.reachedByLastCycle = 0;
    StopGCThread();
    WaitForWorkerIdle();
    // Dead objects queued while the worker was busy are released here.
    if (g_ObjectsToGCSize > 0) {
        PublishBatch();
        WaitForWorkerIdle();
    }
    AdoptWorkerOutput();
    if (g_pObjectsToGC != nullptr) MemoryManager::Free(g_pObjectsToGC);
    g_pObjectsToGC = nullptr;
    g_ObjectsToGCSize = 0;
    g_ObjectsToGCCapacity = 0;
    if (s_batch != nullptr) MemoryManager::Free(s_batch);
    s_batch = nullptr;
    s_batchSize = 0;
    s_batchCapacity = 0;
    if (g_pGCMap != nullptr) MemoryManager::Free(g_pGCMap);
    g_pGCMap = nullptr;
    g_GCMapSize = 0;
    g_GenToCollect = 0;
    g_GCframe = 0;
    g_MaxGen = kNoGeneration;
    g_FirstTime = true;
    for (CGCGeneration& gen : g_GCGens) {
        gen.ResetDynamicRoots();
        gen.m_lastCollectionFrame = -1;
        gen.m_referenceTouched = 0;
        gen.m_lastTouched = 0;
        gen.m_lastFreed = 0;
        gen.m_efficiency = g_GCinitialcollectionefficiency;
        gen.m_previousRootAge = 0;
        gen.m_rootAge = 0;
        gen.m_referenceGeneration = 0;
        gen.m_lastDuration = 0;
    }
    // The adopted objects are deleted by the shutdown's FreeAll.
    QXObjectBase::FreeAll();
}
