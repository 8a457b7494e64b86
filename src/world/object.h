#pragma once
// CObjectZV: an object, the class of instances. It names a default sprite,
// mask, depth and flags, a parent, physics properties, the table of events
// its instances run, and the lists of its instances. g_ObjectHash finds
// objects by index.
//
// Beside the records live the lists the event stages walk: per event, the
// objects that handle it (their own event or an inherited one), and the
// collision pairs of the slow collision mode. WithObjIterator turns a
// with-target into the instances it names.
#include <cstdint>

#include "value/hash_table.h"
#include "value/linked_list.h"

class CEvent;
class CInstance;

// Event types index the event table 0 .. 14.
constexpr int kObjectEventTypes = 15;
// Event numbers the per-event object lists cover: 0 .. 255.
constexpr int kObjectEventNumbers = 256;
// Object indexes lie below the first instance id.
constexpr int kMaxObjectIndex = 99999;

// m_flags bits.
constexpr uint32_t kObjectSolid = 0x1;
constexpr uint32_t kObjectVisible = 0x2;
constexpr uint32_t kObjectPersistent = 0x4;
constexpr uint32_t kObjectInCollisionPair = 0x8;
constexpr uint32_t kObjectCollisions = 0x10;

class CObjectZV {
public:
    // An empty object with that index: Clear()'s defaults, physics off,
    // no shape points.
    explicit CObjectZV(int index);
    // As Clear(); instances that outlive the object no longer point at it.
    ~CObjectZV();
    CObjectZV(const CObjectZV&) = delete;
    CObjectZV& operator=(const CObjectZV&) = delete;

    // Flags visible and collisions enabled, no sprite, mask or parent,
    // depth 0, no name; every event deleted; both instance lists emptied
    // (the instances stay alive but no longer point at this object).
    void Clear();

    // Keeps a copy of the name (null for a null or empty name).
    void SetName(const char* name);
    // Takes ownership of a memory-manager text (null: no name).
    void SetNameRef(char* name);

    // The event slot (type, number): grows the type's array to number + 1
    // slots, each new slot holding a new empty event (not yet defined), and
    // returns the slot's event; an existing slot is returned as it is. Null
    // for a type outside 0 .. 14 or a negative number.
    CEvent* QXCreateEvent(int type, int number);

    // Prepares every event of the table (type 0 .. 14, numbers ascending),
    // with the event context naming each in turn; false at the first
    // failure.
    bool Compile();

    // The object's own defined event (its name set), or null. A type outside
    // 0 .. 14 or a negative number reports "Invalid event argument" as a
    // fatal error and gives null.
    CEvent* GetEventDirect(int type, int number);
    // The event that handles (type, number) for this object, through its
    // parents and, for collisions, through the other object's parents.
    CEvent* GetEventRecursive(int type, int number);
    // True when the object or an ancestor has the defined event; false for
    // a type or number outside the table (no report).
    bool HasEventRecursive(int type, int number);
    // True when index is this object's parent, grandparent and so on.
    bool IsDecendentOf(int index);

    // Appends the instance to m_instances and to m_instancesRecursive of this
    // object and of every ancestor.
    void AddInstance(CInstance* instance);
    // Takes the instance out of the lists AddInstance put it in.
    void RemoveInstance(CInstance* instance);
    // Empties both instance lists; the instances are not touched.
    void ClearInstanceInfo();

    // Gives the object a new parent (negative: none) and moves the
    // instances of the object and its descendants from the old ancestors'
    // recursive lists to the new ancestors'. The caller rules out cycles;
    // the per-event lists are the caller's to rebuild (Create_Object_Lists).
    void SetParent(int parentIndex);

    struct EventSlots {
        int32_t count;
        CEvent** events;  // count slots, each an event or null
    };
    struct Point {
        float x;
        float y;
    };

    uint32_t m_flags;
    int32_t m_spriteIndex;  // -1 none
    int32_t m_depth;
    int32_t m_parentIndex;  // -1 (or any negative number) for none
    int32_t m_maskIndex;    // -1: the sprite itself
    char* m_name;           // owned, or null
    int32_t m_index;
    uint8_t m_physics;
    uint8_t m_sensor;
    int32_t m_shape;  // 0 circle, 1 box, 2 polygon
    int32_t m_group;
    float m_density;
    float m_restitution;
    float m_linearDamping;
    float m_angularDamping;
    float m_friction;
    uint8_t m_awake;
    uint8_t m_kinematic;
    int32_t m_pointCount;
    Point* m_points;     // m_pointCount points (memory-manager block), or null
    CObjectZV* m_parent;  // the record of m_parentIndex, or null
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

// Makes the object table empty (deleting any objects it held).
void Object_Init();
// Makes an object with that index, name and parent and enters it in the
// table (made first when needed); g_ObjectNumber grows to cover the index.
// Null, with nothing made, for an index outside 0 .. 99999 or one already
// in use.
CObjectZV* Object_Create(int index, const char* name, int parentIndex);

// Builds the objects from the object chunk (OBJT), then links parents.
// Every offset and count is checked against the game data; a malformed
// chunk is refused ("Game data: chunk OBJT: ..." on dbg_csol) and leaves the
// object table empty.
bool Object_Load(unsigned char* chunk, unsigned length, unsigned char* data);

// Links every object to the record its parent index names (others keep
// their link).
void PatchParents();

// The object of an index, or null.
CObjectZV* Object_Data(int index);
bool Object_Exists(int index);
// The object's name ("" for an object without one), or "<undefined>" when
// the index has no object. The text stays owned by the object.
const char* Object_Name(int index);
// The index of the first object, in table order, whose name equals name
// exactly; -1 when none.
int Object_Find(const char* name);

// A new object with index g_ObjectNumber, the defaults and the name
// "__newobject<index>"; returns the index.
int Object_Add();
// Destroys the object of the index: every instance (active, deactivated,
// waiting in a persistent room or queued to change into it), its children
// and the collision pairs stop pointing at it, its index leaves the per-event
// lists, and every instance of it and its descendants leaves the recursive
// lists of its ancestors. The index stays used. The record itself is kept,
// out of every table, until the run ends, so a pass or an event that is
// walking it when it is deleted finishes safely. Always true.
bool Object_Delete(int index);
// ClearInstanceInfo() on every object.
void Object_ClearAllInstanceInfo();

// Destroys every object and frees the table; g_ObjectNumber becomes 0.
void FINALIZE_Object_Main();
// Frees the per-event object lists and the collision pairs.
void FINALIZE_Object_Lists();
// The object class keeps nothing of its own to free.
void FINALIZE_Object_Class();

// Writes "Preparing %d objects:" to init_csol, then prepares each object's
// events; false at the first failure. Links parents again at the end.
bool Object_Prepare();

// ---------------------------------------------------------------------------
// Per-event object lists and collision pairs

struct SObjectEventList {
    int32_t capacity;
    int32_t* objects;  // object indexes, ascending
};
// For event (type, number): how many objects handle it, and which.
extern int32_t obj_numb_event[kObjectEventTypes][kObjectEventNumbers];
extern SObjectEventList obj_has_event[kObjectEventTypes][kObjectEventNumbers];

// Object a, or an ancestor of it, has a collision event with object b or an
// ancestor of b.
struct SObjectColPair {
    int32_t a;
    int32_t b;
    CObjectZV* objectA;
    CObjectZV* objectB;  // null when b names no object
    uint8_t inUse;
};
struct SObjectColPairs {
    int32_t capacity;
    SObjectColPair* entries;
};
extern SObjectColPairs obj_col_pairs;
extern int32_t obj_col_numb;

// Rebuilds the per-event lists and the collision pairs.
void Create_Object_Lists();
// The (type, number) lists for numbers 0 .. maxNumber.
void CreateList(int type, int maxNumber);
void CreateColPairs();

// ---------------------------------------------------------------------------
// With-iteration

// The instances a with-target names: -1 self, -2 other, -3 every instance
// of the current room's active list, 100000 and up the instance of that id,
// any other value an object index: the instances of the object and its
// descendants, then the pending object changes to exactly that object and
// the pending activations and deactivations of it (and, when asked, its
// deactivated instances). Callers skip marked and deactivated instances
// as they need.
class WithObjIterator {
public:
    WithObjIterator(int target, CInstance* self, CInstance* other, bool includeDeactivated);

    // The current instance, null at the end.
    CInstance* operator*();
    void Next();

private:
    SLinkedListNode<CInstance>* m_node = nullptr;
    CInstance* m_active = nullptr;
    CInstance* m_deactive = nullptr;
    CObjectZV* m_object = nullptr;
    CInstance* m_single = nullptr;
    int32_t m_target = 0;
    int32_t m_state = -1;
    int32_t m_arrayIndex = 0;
    bool m_includeDeactivated = false;
};
