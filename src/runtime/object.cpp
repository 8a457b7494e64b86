/*
 * Keeps the game's objects in a table by index, each with its event slots and its instance lists.
 * Object_Create hands a new object to g_ObjectHash, which owns it until FINALIZE_Object_Main
 * deletes the table. Adding or removing an instance climbs the parent chain by looking parent
 * indexes up in that same table, so ancestors have to be in it before instances are added, or
 * their recursive lists miss them.
 */
#include "runtime/object.h"

#include <cstring>

#include "code/error.h"
#include "code/events.h"
#include "runtime/instance.h"
#include "value/memory_manager.h"
#include "value/ref_string.h"

Hash<CObjectZV>* g_ObjectHash = nullptr;
int g_ObjectNumber = 0;

namespace {

// Calls fn(object) for the object and each of its ancestors, nearest
// first. A parent chain that loops (possible in bad game data) is cut after
// as many steps as there are objects.
template <typename Fn>
void ForSelfAndAncestors(CObjectZV* object, Fn&& fn)
{
    // The limit is 1 without a table. With three objects of which 1 and 2 name each other as
    // parent, a walk from 1 visits 1, 2, 1 and stops.
    int steps = g_ObjectHash != nullptr && g_ObjectHash->m_Count > 1 ? g_ObjectHash->m_Count : 1;
    while (object != nullptr && steps-- > 0) {
        fn(object);
        // A parent index that has no object ends the walk as well, through the null from
        // Object_Data.
        if (object->m_parentIndex < 0) break;
        object = Object_Data(object->m_parentIndex);
    }
}

// Unlinks every node of the list; the instances stay where they are.
void EmptyInstanceList(SLinkedList<CInstance>& list)
{
    while (list.m_pFirst != nullptr) list.RemoveNode(list.m_pFirst);
}

}  // namespace

CObjectZV::CObjectZV(int index) : m_parentIndex(-1), m_name(nullptr), m_index(index)
{
    for (EventSlots& slots : m_events) {
        slots.count = 0;
        slots.events = nullptr;
    }
}

CObjectZV::~CObjectZV()
{
    for (EventSlots& slots : m_events) {
        for (int32_t i = 0; i < slots.count; ++i) CEvent::Free(slots.events[i]);
        MemoryManager::Free(slots.events);
        slots.events = nullptr;
        slots.count = 0;
    }
    // Instances that outlive their object must not reach back into it.
    m_instances.ForEach([this](CInstance* instance) {
        // The test leaves alone an instance that already points at another object. Only
        // m_instances needs this walk, since the recursive list also holds instances of
        // descendants.
        if (instance->i_object == this) instance->i_object = nullptr;
    });
    EmptyInstanceList(m_instances);
    EmptyInstanceList(m_instancesRecursive);
    QXStrFree(m_name);
    m_name = nullptr;
}

void CObjectZV::SetName(const char* name)
{
    // The old text is released before the new one is read, so name must not be the object's own
    // m_name.
    QXStrFree(m_name);
    m_name = name != nullptr && name[0] != '\0' ? QXStrDup(name) : nullptr;
}

CEvent* CObjectZV::QXCreateEvent(int type, int number)
{
    if (type < 0 || type >= kObjectEventTypes || number < 0) return nullptr;
    EventSlots& slots = m_events[type];
    // Asking for number 3 of an empty type makes slots 0 to 3 and sets count to 4; asking for
    // number 1 afterwards returns the event made then.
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

CEvent* CObjectZV::GetEventDirect(int type, int number)
{
    if (type < 0 || type >= kObjectEventTypes || number < 0) {
        Error_Show_Action("Invalid event argument", true);
        return nullptr;
    }
    const EventSlots& slots = m_events[type];
    if (number >= slots.count) return nullptr;
    CEvent* event = slots.events[number];
    // Slots filled in by QXCreateEvent hold events without a name, so a present event alone does
    // not mean a defined one. Parents are not searched.
    return event != nullptr && event->m_pName != nullptr ? event : nullptr;
}

void CObjectZV::AddInstance(CInstance* instance)
{
    m_instances.Add(instance);
    ForSelfAndAncestors(this, [instance](CObjectZV* object) { object->m_instancesRecursive.Add(instance); });
}

void CObjectZV::RemoveInstance(CInstance* instance)
{
    // An instance missing from the object's own list ends the call before any ancestor is touched.
    // The parent chain must still be the one AddInstance climbed, or former ancestors keep their
    // nodes.
    if (!m_instances.Remove(instance)) return;
    ForSelfAndAncestors(this, [instance](CObjectZV* object) { object->m_instancesRecursive.Remove(instance); });
}

void Object_Init()
{
    if (g_ObjectHash == nullptr) g_ObjectHash = new Hash<CObjectZV>(512);  // freed by FINALIZE_Object_Main
    g_ObjectNumber = 0;
}

CObjectZV* Object_Create(int index, const char* name, int parentIndex)
{
    if (g_ObjectHash == nullptr) Object_Init();
    if (index < 0 || g_ObjectHash->Find(static_cast<uint32_t>(index)) != nullptr) return nullptr;
    auto* object = new CObjectZV(index);  // owned by g_ObjectHash
    object->SetName(name);
    object->m_parentIndex = parentIndex;
    g_ObjectHash->Insert(static_cast<uint32_t>(index), object);
    // Index 7 in an empty table gives 8; adding index 3 later leaves it at 8.
    if (index >= g_ObjectNumber) g_ObjectNumber = index + 1;
    return object;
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
        // The callback cannot stop the walk, so the test on found keeps the first match. Objects
        // without a name are skipped, which means an empty name finds none of them.
        if (found < 0 && object != nullptr && object->m_name != nullptr && std::strcmp(object->m_name, name) == 0)
            found = object->m_index;
    });
    return found;
}

void FINALIZE_Object_Main()
{
    g_ObjectNumber = 0;
    delete g_ObjectHash;  // destroys and deletes every object
    g_ObjectHash = nullptr;
}

// The per-event lists and the collision pairs are not built yet: nothing to free.
void FINALIZE_Object_Lists() {}

void FINALIZE_Object_Class() {}

bool Object_Prepare()
{
    return true;
}
