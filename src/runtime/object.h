#pragma once
// CObjectZV: an object, the class of instances. It has an index, a name, a
// parent, the table of events its instances run, and the lists of its
// instances. g_ObjectHash finds objects by index.
#include <cstdint>

#include "value/hash_table.h"
#include "value/linked_list.h"

class CEvent;
class CInstance;

// Event types index the event table 0 .. 14.
constexpr int kObjectEventTypes = 15;

class CObjectZV {
public:
    // An empty object with that index: no name, no parent, no events.
    explicit CObjectZV(int index);
    // Deletes every event and empties both instance lists; the instances
    // themselves stay alive but no longer point at this object.
    ~CObjectZV();
    CObjectZV(const CObjectZV&) = delete;
    CObjectZV& operator=(const CObjectZV&) = delete;

    // Keeps a copy of the name (null for a null or empty name).
    void SetName(const char* name);

    // The event slot (type, number): grows the type's array to number + 1
    // slots, each new slot holding a new empty event (not yet defined), and
    // returns the slot's event. Null for a type outside 0 .. 14 or a
    // negative number.
    CEvent* QXCreateEvent(int type, int number);

    // The object's own defined event (its name set), or null. A type outside
    // 0 .. 14 or a negative number reports "Invalid event argument" as a
    // fatal error and gives null.
    CEvent* GetEventDirect(int type, int number);

    // Appends the instance to m_instances and to m_instancesRecursive of this
    // object and of every ancestor.
    void AddInstance(CInstance* instance);
    // Takes the instance out of the lists AddInstance put it in.
    void RemoveInstance(CInstance* instance);

    struct EventSlots {
        int32_t count;
        CEvent** events;  // count slots, each an event or null
    };

    int32_t m_parentIndex;  // -1 (or any negative number) for none
    char* m_name;           // owned, or null
    int32_t m_index;
    EventSlots m_events[kObjectEventTypes];
    // Nodes {next, previous, instance}; the lists never own the instances.
    SLinkedList<CInstance> m_instances;           // instances of this object
    SLinkedList<CInstance> m_instancesRecursive;  // of this object and every descendant
};

// Objects by index (512 buckets, bucket = index & 511); null until the
// first object is made and after FINALIZE_Object_Main.
extern Hash<CObjectZV>* g_ObjectHash;
// The number of object indexes in use: the highest index + 1. Indexes
// without an object are allowed.
extern int g_ObjectNumber;

// Makes the (empty) object table.
void Object_Init();
// Makes an object with that index, name and parent and enters it in the
// table (made first when needed); g_ObjectNumber grows to cover the index.
// Null, with nothing made, for a negative index or one already in use.
CObjectZV* Object_Create(int index, const char* name, int parentIndex);

// The object of an index, or null.
CObjectZV* Object_Data(int index);
bool Object_Exists(int index);
// The object's name ("" for an object without one), or "<undefined>" when
// the index has no object. The text stays owned by the object.
const char* Object_Name(int index);
// The index of the first object, in table order, whose name equals name
// exactly; -1 when none.
int Object_Find(const char* name);

// Destroys every object and frees the table; g_ObjectNumber becomes 0.
void FINALIZE_Object_Main();

// Frees the per-event instance lists and the collision pairs of the objects.
void FINALIZE_Object_Lists();
// The object class keeps nothing of its own to free.
void FINALIZE_Object_Class();

// Prepares the loaded objects' events for running. Object events are not
// loaded yet, so there is nothing that could fail: true.
bool Object_Prepare();
