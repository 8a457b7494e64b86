#include "world/object.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "code/error.h"
#include "code/events.h"
#include "object/slot_table.h"
#include "value/console.h"
#include "value/memory_manager.h"
#include "value/ref_string.h"
#include "world/instance.h"

Hash<CObjectZV>* g_ObjectHash = nullptr;
int g_ObjectNumber = 0;

namespace {

// How many steps a walk up a parent chain may take: a chain that loops
// (possible only through bad data) is cut after as many steps as there are
// objects.
int ChainSteps()
{
    return g_ObjectHash != nullptr && g_ObjectHash->m_Count > 1 ? g_ObjectHash->m_Count : 1;
}

// Calls fn(object) for each ancestor of object, nearest first. The walk
// goes by parent index through the table, so it never reaches a record
// that has been deleted, and stops at an index that names no object.
template <typename Fn>
void ForAncestors(CObjectZV* object, Fn&& fn)
{
    int steps = ChainSteps();
    for (CObjectZV* a = object; a->m_parentIndex >= 0 && steps-- > 0;) {
        a = Object_Data(a->m_parentIndex);
        if (a == nullptr || a == object) break;
        fn(a);
    }
}

template <typename Fn>
void ForSelfAndAncestors(CObjectZV* object, Fn&& fn)
{
    fn(object);
    ForAncestors(object, fn);
}

// Unlinks every node of the list; the instances stay where they are.
void EmptyInstanceList(SLinkedList<CInstance>& list)
{
    while (list.m_pFirst != nullptr) list.RemoveNode(list.m_pFirst);
}

// Drops the object's index from every per-event list and its record from
// the collision pairs, so that nothing in them names a freed record.
void ForgetInLists(CObjectZV* object)
{
    const int index = object->m_index;
    for (int type = 0; type < kObjectEventTypes; ++type) {
        for (int number = 0; number < kObjectEventNumbers; ++number) {
            SObjectEventList& list = obj_has_event[type][number];
            int32_t& count = obj_numb_event[type][number];
            int kept = 0;
            for (int i = 0; i < count && list.objects != nullptr; ++i)
                if (list.objects[i] != index) list.objects[kept++] = list.objects[i];
            count = kept;
        }
    }
    for (int i = 0; i < obj_col_numb; ++i) {
        SObjectColPair& pair = obj_col_pairs.entries[i];
        if (pair.objectA == object || pair.objectB == object) {
            pair.objectA = pair.objectA == object ? nullptr : pair.objectA;
            pair.objectB = pair.objectB == object ? nullptr : pair.objectB;
            pair.inUse = 0;
        }
    }
}

// Clears the links to the object from every instance that exists, not only
// those in its instance lists: instances kept in a persistent room for the
// next visit, deactivated ones, those whose change into the object is still
// queued and those of room templates all point at it too. Every instance
// sits in the slot table, so that is where they are found.
void ForgetInInstances(const CObjectZV* object)
{
    for (int32_t i = 0; i < g_slotObjects.m_capacity; ++i) {
        QXObjectBase* entry = g_slotObjects.Get(i);
        if (entry == nullptr || entry->m_kind != OBJECT_KIND_INSTANCE) continue;
        auto* instance = static_cast<CInstance*>(entry);
        if (instance->i_object == object) instance->i_object = nullptr;
        if (instance->i_oldobject == object) instance->i_oldobject = nullptr;
    }
}

// Deleted objects wait here until the run ends instead of being freed at
// once: object_delete may come from an event of the object itself, or
// while a pass or a with-block walks the object's instance list, and those
// keep reading the record, its list nodes and its events after the call.
// The instances in the lists may be gone by the time the record is freed,
// so the lists are emptied without reading them first.
struct RetiredObjectDeleter {
    void operator()(CObjectZV* object) const
    {
        object->ClearInstanceInfo();
        delete object;
    }
};
std::vector<std::unique_ptr<CObjectZV, RetiredObjectDeleter>> s_retiredObjects;

}  // namespace

CObjectZV::CObjectZV(int index)
    : m_flags(0),
      m_spriteIndex(-1),
      m_depth(0),
      m_parentIndex(-1),
      m_maskIndex(-1),
      m_name(nullptr),
      m_index(index),
      m_physics(0),
      m_sensor(0),
      m_shape(0),
      m_group(0),
      m_density(0.0f),
      m_restitution(0.0f),
      m_linearDamping(0.0f),
      m_angularDamping(0.0f),
      m_friction(0.0f),
      m_awake(0),
      m_kinematic(0),
      m_pointCount(0),
      m_points(nullptr),
      m_parent(nullptr)
{
    for (EventSlots& slots : m_events) {
        slots.count = 0;
        slots.events = nullptr;
    }
    Clear();
}

CObjectZV::~CObjectZV()
{
    Clear();
    MemoryManager::Free(m_points);
    m_points = nullptr;
    m_pointCount = 0;
}

void CObjectZV::Clear()
{
    m_flags = kObjectVisible | kObjectCollisions;
    m_spriteIndex = -1;
    m_depth = 0;
    m_parentIndex = -1;
    m_parent = nullptr;
    m_maskIndex = -1;
    QXStrFree(m_name);
    m_name = nullptr;
    for (EventSlots& slots : m_events) {
        for (int32_t i = 0; i < slots.count; ++i) CEvent::Free(slots.events[i]);
        MemoryManager::Free(slots.events);
        slots.events = nullptr;
        slots.count = 0;
    }
    // Instances that outlive their object must not reach back into it.
    m_instances.ForEach([this](CInstance* instance) {
        if (instance->i_object == this) instance->i_object = nullptr;
        if (instance->i_oldobject == this) instance->i_oldobject = nullptr;
    });
    EmptyInstanceList(m_instances);
    EmptyInstanceList(m_instancesRecursive);
}

void CObjectZV::SetName(const char* name)
{
    QXStrFree(m_name);
    m_name = name != nullptr && name[0] != '\0' ? QXStrDup(name) : nullptr;
}

void CObjectZV::SetNameRef(char* name)
{
    QXStrFree(m_name);
    m_name = name;
}

CEvent* CObjectZV::QXCreateEvent(int type, int number)
{
    if (type < 0 || type >= kObjectEventTypes || number < 0) return nullptr;
    EventSlots& slots = m_events[type];
    if (number >= slots.count) {
        size_t bytes = sizeof(CEvent*) * (static_cast<size_t>(number) + 1);
        void* block = MemoryManager::ReAlloc(slots.events, bytes, __FILE__, __LINE__, true);
        if (block == nullptr) return nullptr;
        slots.events = static_cast<CEvent**>(block);
        for (int32_t i = slots.count; i <= number; ++i) slots.events[i] = new CEvent();  // owned by the table
        slots.count = number + 1;
    }
    return slots.events[number];
}

bool CObjectZV::Compile()
{
    for (int type = 0; type < kObjectEventTypes; ++type) {
        const EventSlots& slots = m_events[type];
        for (int32_t number = 0; number < slots.count; ++number) {
            CEvent* event = slots.events[number];
            if (event == nullptr) continue;
            Current_Event_Type = type;
            Current_Event_Number = number;
            if (!event->Compile()) return false;
        }
    }
    return true;
}

CEvent* CObjectZV::GetEventDirect(int type, int number)
{
    if (type < 0 || type >= kObjectEventTypes || number < 0) {
        Error_Show_Action("Invalid event argument", true);
        return nullptr;
    }
    const EventSlots& slots = m_events[type];
    if (number >= slots.count) return nullptr;
    CEvent* event = slots.events[number];
    return event != nullptr && event->m_pName != nullptr ? event : nullptr;
}

CEvent* CObjectZV::GetEventRecursive(int type, int number)
{
    int owner = m_index;
    return Find_Event(m_index, type, number, owner);
}

bool CObjectZV::HasEventRecursive(int type, int number)
{
    if (type < 0 || type >= kObjectEventTypes || number < 0) return false;
    bool found = false;
    CObjectZV* object = this;
    for (int steps = ChainSteps(); object != nullptr && steps-- > 0 && !found;) {
        const EventSlots& slots = object->m_events[type];
        found = number < slots.count && slots.events[number] != nullptr && slots.events[number]->m_pName != nullptr;
        if (object->m_parentIndex < 0) break;
        object = Object_Data(object->m_parentIndex);
    }
    return found;
}

bool CObjectZV::IsDecendentOf(int index)
{
    int parent = m_parentIndex;
    for (int steps = ChainSteps(); parent >= 0 && steps-- > 0;) {
        if (parent == index) return true;
        CObjectZV* object = Object_Data(parent);
        if (object == nullptr) break;
        parent = object->m_parentIndex;
    }
    return false;
}

void CObjectZV::AddInstance(CInstance* instance)
{
    m_instances.Add(instance);
    ForSelfAndAncestors(this, [instance](CObjectZV* object) { object->m_instancesRecursive.Add(instance); });
}

void CObjectZV::RemoveInstance(CInstance* instance)
{
    if (!m_instances.Remove(instance)) return;
    ForSelfAndAncestors(this, [instance](CObjectZV* object) { object->m_instancesRecursive.Remove(instance); });
}

void CObjectZV::ClearInstanceInfo()
{
    EmptyInstanceList(m_instances);
    EmptyInstanceList(m_instancesRecursive);
}

void CObjectZV::SetParent(int parentIndex)
{
    CObjectZV* parent = parentIndex >= 0 ? Object_Data(parentIndex) : nullptr;
    // A parent that is this object or one of its descendants would make the
    // chain loop; callers rule that out, and it is refused here as well.
    if (parent == this || (parent != nullptr && parent->IsDecendentOf(m_index))) return;

    // The instances of this object and its descendants leave the old
    // ancestors' recursive lists and join the new ones'.
    m_instancesRecursive.ForEach([this](CInstance* instance) {
        ForAncestors(this, [instance](CObjectZV* a) { a->m_instancesRecursive.Remove(instance); });
    });
    m_parentIndex = parentIndex < 0 ? -1 : parentIndex;
    m_parent = parent;
    m_instancesRecursive.ForEach([this](CInstance* instance) {
        ForAncestors(this, [instance](CObjectZV* a) { a->m_instancesRecursive.Add(instance); });
    });
}

void Object_Init()
{
    FINALIZE_Object_Lists();
    s_retiredObjects.clear();
    if (g_ObjectHash == nullptr)
        g_ObjectHash = new Hash<CObjectZV>(512);  // freed by FINALIZE_Object_Main
    else
        g_ObjectHash->Clear(eDelete_Delete);
    g_ObjectNumber = 0;
}

CObjectZV* Object_Create(int index, const char* name, int parentIndex)
{
    if (g_ObjectHash == nullptr) Object_Init();
    if (index < 0 || index > kMaxObjectIndex || g_ObjectHash->Find(static_cast<uint32_t>(index)) != nullptr)
        return nullptr;
    auto* object = new CObjectZV(index);  // owned by g_ObjectHash
    object->SetName(name);
    object->m_parentIndex = parentIndex < 0 ? -1 : parentIndex;
    if (parentIndex != index) object->m_parent = Object_Data(parentIndex);
    g_ObjectHash->Insert(static_cast<uint32_t>(index), object);
    if (index >= g_ObjectNumber) g_ObjectNumber = index + 1;
    return object;
}

void PatchParents()
{
    if (g_ObjectHash == nullptr) return;
    g_ObjectHash->ForEach([](uint32_t, CObjectZV* object) {
        if (object == nullptr || object->m_parentIndex < 0 || object->m_parentIndex > kMaxObjectIndex) return;
        if (CObjectZV* parent = Object_Data(object->m_parentIndex); parent != nullptr && parent != object)
            object->m_parent = parent;
    });
}

CObjectZV* Object_Data(int index)
{
    if (g_ObjectHash == nullptr || index < 0) return nullptr;
    return g_ObjectHash->Find(static_cast<uint32_t>(index));
}

bool Object_Exists(int index)
{
    return Object_Data(index) != nullptr;
}

const char* Object_Name(int index)
{
    CObjectZV* object = Object_Data(index);
    if (object == nullptr) return "<undefined>";
    return object->m_name != nullptr ? object->m_name : "";
}

int Object_Find(const char* name)
{
    if (g_ObjectHash == nullptr || name == nullptr) return -1;
    int found = -1;
    g_ObjectHash->ForEach([&found, name](uint32_t, CObjectZV* object) {
        if (found < 0 && object != nullptr && object->m_name != nullptr && std::strcmp(object->m_name, name) == 0)
            found = object->m_index;
    });
    return found;
}

int Object_Add()
{
    const int index = g_ObjectNumber;
    char name[32];
    std::snprintf(name, sizeof name, "__newobject%d", index);
    if (Object_Create(index, name, -1) == nullptr) return -1;
    return index;
}

bool Object_Delete(int index)
{
    CObjectZV* object = Object_Data(index);
    if (object == nullptr) return true;
    // Every instance of the object and its descendants leaves the recursive
    // lists above the object: once the object is gone, nothing could walk
    // from those instances up to them again.
    object->m_instancesRecursive.ForEach([object](CInstance* instance) {
        ForAncestors(object, [instance](CObjectZV* a) { a->m_instancesRecursive.Remove(instance); });
    });
    // Children keep their parent index (which now names no object) but
    // lose the link to the record.
    g_ObjectHash->ForEach([object](uint32_t, CObjectZV* other) {
        if (other != nullptr && other->m_parent == object) other->m_parent = nullptr;
    });
    ForgetInLists(object);
    ForgetInInstances(object);
    g_ObjectHash->Delete(static_cast<uint32_t>(index), eDelete_Leave);
    s_retiredObjects.emplace_back(object);
    return true;
}

void Object_ClearAllInstanceInfo()
{
    if (g_ObjectHash == nullptr) return;
    g_ObjectHash->ForEach([](uint32_t, CObjectZV* object) {
        if (object != nullptr) object->ClearInstanceInfo();
    });
}

void FINALIZE_Object_Main()
{
    FINALIZE_Object_Lists();
    g_ObjectNumber = 0;
    delete g_ObjectHash;  // destroys and deletes every object
    g_ObjectHash = nullptr;
    s_retiredObjects.clear();
}

void FINALIZE_Object_Class() {}

bool Object_Prepare()
{
    init_csol->Output("Preparing %d objects:\n", g_ObjectNumber);
    bool ok = true;
    if (g_ObjectHash != nullptr) {
        g_ObjectHash->ForEach([&ok](uint32_t, CObjectZV* object) {
            if (!ok || object == nullptr) return;
            init_csol->Output("\tObjects %d: %s\n", object->m_index, object->m_name != nullptr ? object->m_name : "");
            Current_Object = object->m_index;
            ok = object->Compile();
        });
    }
    if (!ok) return false;
    PatchParents();
    return true;
}
