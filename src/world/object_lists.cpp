// The lists the event stages walk instead of searching objects: per event,
// the objects that handle it; and the collision pairs of the slow
// collision mode. Also the with-iteration over a target's instances.
#include "code/events.h"
#include "room/room.h"
#include "config/options.h"
#include "value/array_class.h"
#include "value/memory_manager.h"
#include "world/instance.h"
#include "world/instance_change.h"
#include "world/object.h"

// Turns the object table into flat lists of object indexes, and collision events into object flags
// and pairs. Create_Object_Lists rebuilds these from the objects as they stand, so it has to run
// again once objects or their events change. obj_numb_event holds the valid length of each array
// in obj_has_event; the arrays are reused between rebuilds until FINALIZE_Object_Lists frees them.
// WithObjIterator works apart from the lists: it turns a target number into a state, and operator*
// and Next() move that state through the sources of instances until operator* gives null.
int32_t obj_numb_event[kObjectEventTypes][kObjectEventNumbers];
SObjectEventList obj_has_event[kObjectEventTypes][kObjectEventNumbers];
SObjectColPairs obj_col_pairs = {0, nullptr};
int32_t obj_col_numb = 0;

namespace {

// Lists grow by this many entries at a time.
constexpr int kListGrowth = 5;

// Writes at the count and grows the array only when the count has reached the capacity, so
// capacities run 0, 5, 10 and so on. A null array with capacity 0 is the valid starting state.
void AppendToList(int type, int number, int object)
{
    SObjectEventList& list = obj_has_event[type][number];
    int32_t& count = obj_numb_event[type][number];
    if (count >= list.capacity) {
        const int32_t capacity = list.capacity + kListGrowth;
        void* block = MemoryManager::ReAlloc(list.objects, sizeof(int32_t) * static_cast<size_t>(capacity),
                                             __FILE__, __LINE__, true);
        // On failure the pointer, capacity and count keep their old values, and this object is
        // left out of the list.
        if (block == nullptr) return;
        list.objects = static_cast<int32_t*>(block);
        list.capacity = capacity;
    }
    list.objects[count++] = object;
}

// Only the counts go to zero. Arrays and capacities stay, so the next fill overwrites old entries
// and allocates only when it outgrows them.
void ClearCounts(int type)
{
    for (int number = 0; number < kObjectEventNumbers; ++number) obj_numb_event[type][number] = 0;
}

// True when the event lookup of object i finds a collision event with p.
// The lookup's own errors cannot arise: the type and number are in range.
bool HasCollisionWith(CObjectZV* object, int p)
{
    return object->GetEventRecursive(EVENT_COLLISION, p) != nullptr;
}

// Stores the pair in the order given, not sorted. objectB may be null, because the caller passes
// on what Object_Data returned for that index.
void AppendPair(int a, int b, CObjectZV* objectA, CObjectZV* objectB)
{
    if (obj_col_numb >= obj_col_pairs.capacity) {
        const int32_t capacity = obj_col_pairs.capacity + kListGrowth;
        void* block = MemoryManager::ReAlloc(obj_col_pairs.entries, sizeof(SObjectColPair) * static_cast<size_t>(capacity),
                                             __FILE__, __LINE__, true);
        if (block == nullptr) return;
        obj_col_pairs.entries = static_cast<SObjectColPair*>(block);
        obj_col_pairs.capacity = capacity;
    }
    obj_col_pairs.entries[obj_col_numb++] = SObjectColPair{a, b, objectA, objectB, 1};
}

// Looks for the pair with its lower index first. After (2, 5) is stored, a query for (5, 2) gives
// lo 2 and hi 5 and finds it.
bool PairListed(int a, int b)
{
    const int lo = a < b ? a : b;
    const int hi = a < b ? b : a;
    for (int i = 0; i < obj_col_numb; ++i) {
        const SObjectColPair& pair = obj_col_pairs.entries[i];
        if (pair.inUse != 0 && pair.a == lo && pair.b == hi) return true;
    }
    return false;
}

}  // namespace

// maxNumber is inclusive: 0 fills the list of number 0 alone, 12 fills 13 lists. The counts of the
// whole type are cleared first, so numbers above maxNumber end up with empty lists.
void CreateList(int type, int maxNumber)
{
    if (type < 0 || type >= kObjectEventTypes) return;
    ClearCounts(type);
    if (maxNumber >= kObjectEventNumbers) maxNumber = kObjectEventNumbers - 1;
    for (int number = 0; number <= maxNumber; ++number) {
        // Objects are visited by rising index, so each list comes out sorted and without
        // duplicates.
        for (int j = 0; j < g_ObjectNumber; ++j) {
            CObjectZV* object = Object_Data(j);
            if (object != nullptr && object->GetEventRecursive(type, number) != nullptr) AppendToList(type, number, j);
        }
    }
}

void CreateColPairs()
{
    // The pair array is dropped and grown again from nothing, while the event lists keep their
    // blocks.
    obj_col_numb = 0;
    obj_col_pairs.capacity = 0;
    MemoryManager::Free(obj_col_pairs.entries);
    obj_col_pairs.entries = nullptr;

    // Stays true when no existing object has m_physics at 0, which includes a table with no
    // objects. In that case pairs are listed even if option_use_fast_collision is set.
    bool allPhysics = true;
    for (int i = 0; i < g_ObjectNumber && allPhysics; ++i) {
        CObjectZV* object = Object_Data(i);
        if (object != nullptr && object->m_physics == 0) allPhysics = false;
    }

    for (int i = 0; i < g_ObjectNumber; ++i) {
        CObjectZV* object = Object_Data(i);
        if (object == nullptr) continue;
        for (int p = 0; p < g_ObjectNumber; ++p) {
            if (!HasCollisionWith(object, p)) continue;
            CObjectZV* other = Object_Data(p);
            if (!allPhysics && option_use_fast_collision) {
                // The tree finds the pairs; only the flags are wanted.
                if (other == nullptr) continue;
                object->m_flags |= kObjectInCollisionPair;
                other->m_flags |= kObjectInCollisionPair;
                continue;
            }
            // Both objects may have a collision event naming the other, and the pair must be
            // stored once. As i rises, (2, 5) is reached before (5, 2), so the second visit finds
            // the first. A pair stored as (5, 2) means that (2, 5) was already passed without an
            // event.
            if (PairListed(i, p)) continue;
            object->m_flags |= kObjectInCollisionPair;
            if (other != nullptr) other->m_flags |= kObjectInCollisionPair;
            AppendPair(i, p, object, other);
        }
    }
}

void Create_Object_Lists()
{
    CreateList(EVENT_CREATE, 0);
    CreateList(EVENT_DESTROY, 0);
    CreateList(EVENT_ALARM, 12);
    CreateList(EVENT_STEP, 16);
    ClearCounts(EVENT_COLLISION);  // collisions use the pairs
    CreateList(EVENT_KEYBOARD, 128);
    CreateList(EVENT_MOUSE, 128);
    CreateList(EVENT_OTHER, 128);
    CreateList(EVENT_DRAW, 0);
    CreateList(EVENT_KEYPRESS, 128);
    CreateList(EVENT_KEYRELEASE, 128);
    CreateList(EVENT_GESTURE, 128);
    CreateList(EVENT_PRE_CREATE, 0);
    CreateColPairs();
}

// Puts counts, capacities and pointers back to their starting values, so the lists can be built
// again afterwards.
void FINALIZE_Object_Lists()
{
    for (int type = 0; type < kObjectEventTypes; ++type) {
        for (int number = 0; number < kObjectEventNumbers; ++number) {
            SObjectEventList& list = obj_has_event[type][number];
            MemoryManager::Free(list.objects);
            list.objects = nullptr;
            list.capacity = 0;
            obj_numb_event[type][number] = 0;
        }
    }
    MemoryManager::Free(obj_col_pairs.entries);
    obj_col_pairs.entries = nullptr;
    obj_col_pairs.capacity = 0;
    obj_col_numb = 0;
}

// ---------------------------------------------------------------------------
// With-iteration

namespace {

// The states from 0 up are passed in rising order, each source being tried when the one before is
// used up. The two negative states stand alone and do not lead on to another source.
enum : int32_t {
    kWithAll = -2,
    kWithSingle = -1,
    kWithObjectList = 0,
    kWithChangeArray = 1,
    kWithActivateArray = 2,
    kWithDeactivated = 3,
    kWithEnd = 4,
};

// Targets up to kMaxObjectIndex are read as object indexes, larger ones as instance ids.
constexpr int kFirstInstanceId = kMaxObjectIndex + 1;

}  // namespace

WithObjIterator::WithObjIterator(int target, CInstance* self, CInstance* other, bool includeDeactivated)
    : m_target(target), m_includeDeactivated(includeDeactivated)
{
    if (target == -3) {
        m_state = kWithAll;
        m_active = Run_Room != nullptr ? Run_Room->m_Active.m_pFirst : nullptr;
    } else if (target == -2) {
        m_state = kWithSingle;
        m_single = other;
    } else if (target == -1) {
        m_state = kWithSingle;
        m_single = self;
    } else if (target >= kFirstInstanceId) {
        m_state = kWithSingle;
        m_single = CInstance::ms_ID2Instance.Find(static_cast<uint32_t>(target));
    } else {
        m_object = Object_Data(target);
        if (m_object == nullptr) {
            m_state = kWithEnd;
        } else {
            m_node = m_object->m_instancesRecursive.m_pFirst;
            // An object without listed instances may still have some in the pending arrays, so the
            // walk starts there instead of ending.
            m_state = m_node != nullptr ? kWithObjectList : kWithChangeArray;
        }
    }
}

// Gives the current instance, or null when the walk is over. Although it only reads in the first
// three states, in the later ones it searches and changes the state, so calling it twice without
// Next() yields the same instance.
CInstance* WithObjIterator::operator*()
{
    switch (m_state) {
        case kWithAll: return m_active;
        case kWithSingle: return m_single;
        case kWithObjectList: return m_node != nullptr ? m_node->m_pObj : nullptr;
        default: break;
    }
    // The pending arrays, then the deactivated list: the first entry from
    // the current position on that matches the target. The position is
    // left on it, so Next() moves past it.
    if (m_state == kWithChangeArray) {
        for (; m_arrayIndex < g_InstanceChangeArray.Count(); ++m_arrayIndex) {
            CInstance* instance = g_InstanceChangeArray.Get(m_arrayIndex);
            if (instance != nullptr && instance->i_objindex == m_target) return instance;
        }
        m_state = kWithActivateArray;
        m_arrayIndex = 0;
    }
    if (m_state == kWithActivateArray) {
        for (; m_arrayIndex < g_InstanceActivateDeactive.Count(); ++m_arrayIndex) {
            CInstance* instance = g_InstanceActivateDeactive.Get(m_arrayIndex);
            if (instance != nullptr && instance->i_objindex == m_target) return instance;
        }
        m_state = kWithDeactivated;
        m_arrayIndex = 0;
        // The head of the deactivated list is read only now, after both pending arrays are used
        // up.
        m_deactive = Run_Room != nullptr ? Run_Room->m_Deactive.m_pFirst : nullptr;
    }
    if (m_state == kWithDeactivated && m_includeDeactivated) {
        for (; m_deactive != nullptr; m_deactive = m_deactive->i_next)
            if (m_deactive->i_objindex == m_target) return m_deactive;
    }
    m_state = kWithEnd;
    return nullptr;
}

// Steps past the instance that operator* gave, so the two must alternate: in the array states the
// index moves by one whether or not that entry was looked at. The links of the current instance or
// node are read here, so it must still be readable at this point.
void WithObjIterator::Next()
{
    switch (m_state) {
        case kWithAll:
            if (m_active != nullptr) m_active = m_active->i_next;
            break;
        // A single target is visited once; the null left here ends the walk.
        case kWithSingle: m_single = nullptr; break;
        case kWithObjectList:
            if (m_node != nullptr) m_node = m_node->m_pNext;
            if (m_node == nullptr) {
                m_state = kWithChangeArray;
                m_arrayIndex = 0;
            }
            break;
        case kWithChangeArray:
        case kWithActivateArray: ++m_arrayIndex; break;
        case kWithDeactivated:
            if (m_deactive != nullptr) m_deactive = m_deactive->i_next;
            break;
        default: break;
    }
}
