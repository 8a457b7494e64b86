#pragma once
// QXObjectBase: the base of every object a script can hold in an object or
// accessor value: game instances, the global object, function objects
// (CScriptRef), accessor objects, arguments objects, arrays and the plain
// objects and prototypes of the prototype-based runtime. Objects are not
// reference counted: the garbage collector decides their life. Every such
// object is entered in the slot table (object/slot_table.h) when it is made
// and leaves it when it is freed.
//
// Properties are keyed by the numeric slot id of their name, the same ids
// as instance variables (Code_Variable_Find_Slot_From_Name). An object keeps
// its property values in a dense block indexed by slot id, or in a property
// map from slot id to a value taken from the value pool (object/value_pool.h).
// A slot id beyond the dense block falls back to the property map, so a name
// added after the object was made never reads outside the block.
//
// Main thread only.
#include <cstdint>

#include "value/function_record.h"
#include "value/rvalue.h"

template <typename K, typename V, int N>
class CHashMap;
class CScript;
class CCode;

// Property operations (see m_getOwnProperty and its siblings).
typedef void (*GetOwnPropertyFunc)(QXObjectBase* obj, RValue* out, const char* name);
typedef void (*DeletePropertyFunc)(QXObjectBase* obj, RValue* result, const char* name, bool strict);
typedef int (*DefineOwnPropertyFunc)(QXObjectBase* obj, const char* name, RValue* descriptor, bool throwError);
typedef int (*HasInstanceFunc)(QXObjectBase* self, RValue* value);

// Object kinds (m_kind).
enum : int32_t {
    OBJECT_KIND_PLAIN = 0,
    OBJECT_KIND_INSTANCE = 1,
    OBJECT_KIND_ACCESSOR = 2,  // getter in slot id 0, setter in slot id 1
    OBJECT_KIND_FUNCTION = 3,
};

// Object flags (m_flags).
enum : uint32_t {
    OBJECT_FLAG_EXTENSIBLE = 1u << 0,      // new properties may be added
    OBJECT_FLAG_DISPOSE_CALLED = 1u << 1,  // the collector ran its dispose
    // An accessor whose halves still hold their native routines as pointers:
    // the function objects around them are made when first asked for.
    OBJECT_FLAG_HALVES_LATER = 1u << 2,
};

using CPropertyMap = CHashMap<int, RValue*, 3>;  // slot id -> pooled value

// The root of the instance hierarchy; holds nothing.
class CInstanceBase {};

class QXObjectBase : public CInstanceBase {
public:
    // A new object in the state every object starts in (extensible, no
    // values, generation 0). The constructor does not enter the slot table:
    // Alloc, CScriptRef and CInstance do.
    QXObjectBase(int slotCount, int defaultKind);
    // Releases the object's values and blocks. Whoever destroys a live
    // object clears its slot-table entry first; if it is still entered here,
    // the destructor clears it, so the table never keeps a dead object.
    virtual ~QXObjectBase();
    QXObjectBase(const QXObjectBase&) = delete;
    QXObjectBase& operator=(const QXObjectBase&) = delete;

    // Makes an object, reusing one from the free list when there is one, and
    // enters it in the slot table. dense: the object gets a block of
    // slotCount values of the default kind (payload and flags zero).
    static QXObjectBase* Alloc(unsigned slotCount, int defaultKind, bool dense);
    // Frees an object: a function object leaves the slot table and is
    // deleted; any other leaves the slot table, runs its "dispose" function
    // (a plain object without a dense block), is emptied and goes on the
    // free list. Null does nothing.
    static void Free(QXObjectBase* obj);
    // Releases obj's values: dense ones in place, pooled ones onto *freeList
    // (the first one so returned becomes *freeTail when that is null), or onto
    // the pool's shared list when freeList is null. The prototype is dropped.
    static void FreeVars(QXObjectBase* obj, RValue** freeList, RValue** freeTail);
    // Deletes every object on the free list.
    static void FreeAll();
    // obj's "dispose" function: unset when obj is not plain, has a dense
    // block, already had it called, or its "dispose" is not a function.
    static RValue GetDispose(QXObjectBase* obj);

    // The property-map value of a slot id, made (from the pool, with the
    // default kind, payload 0 and flags 0) when missing. Null only when the
    // pool cannot grow.
    RValue* InternalGetQXVar(int slot);
    virtual RValue* InternalGetQXVarRef(int slot);
    // Makes the property map (when missing) large enough for `count`
    // entries in all, so that adding that many grows it no more. For makers
    // that know the number of properties beforehand (JSON.parse).
    void ReserveProperties(int count);

    // The value of a named property, or null when the name has no slot id.
    // A name that has one but is not held yet gets an entry of the default
    // kind. FindOrAllocValue gives the name a slot id when it has none.
    RValue* FindValue(const char* name);
    RValue* FindOrAllocValue(const char* name);

    // Define or overwrite a property with the given attribute flags; nothing
    // when the object is not extensible. The old value is released first,
    // except that Add(name, RValue&) releases only strings and arrays (an
    // owned pointer it overwrites is not deleted).
    void Add(const char* name, QXObjectBase* obj, int flags);
    void Add(const char* name, bool b, int flags);
    void Add(const char* name, int n, int flags);
    void Add(const char* name, double d, int flags);
    void Add(const char* name, const char* text, int flags);
    void Add(const char* name, void* p, int flags);
    void Add(const char* name, RValue& v, int flags);

    // Copies other's property map into this object (dense values are not
    // copied); an object value passes the write barrier with the context
    // stack's top as container.
    void AssignVars(QXObjectBase* other);

    bool IsExtensible() const { return (m_flags & OBJECT_FLAG_EXTENSIBLE) != 0; }

    // Marks this object and everything it reaches in the bitmap of count
    // bits, for the collectors (object/gc_collect.h).
    void Mark4GC(unsigned* bitmap, int count);

    RValue* m_denseValues;                  // m_capacity values, or null
    QXObjectBase* m_pNextFree;              // link while on a free list
    QXObjectBase* m_pScopeLink;             // next object of a scope chain
    void* m_pAllocTrace;                    // debug: allocation trace (owned)
    const char* m_pCreationCallStack;       // debug: script call stack (not owned)
    QXObjectBase* m_pPrototype;
    uint32_t m_slotCount;
    uint32_t m_flags;                       // OBJECT_FLAG_*
    uint32_t m_capacity;                    // values in the dense block
    uint32_t m_markCounter;                 // collection counter when last marked
    int32_t m_generation;                   // 0 youngest .. 3 oldest
    uint32_t m_creationCounter;             // collection counter when made
    const char* m_className;                // not owned: "Object", "Function", ...
    int32_t m_slotIndex;                    // index in the slot table, -1 for none
    int32_t m_kind;                         // OBJECT_KIND_*
    GetOwnPropertyFunc m_getOwnProperty;    // null: the default operation
    DeletePropertyFunc m_deleteProperty;
    DefineOwnPropertyFunc m_defineOwnProperty;
    uint32_t m_defaultKind;                 // kind of a value a lookup creates
    CPropertyMap* m_pPropertyMap;           // made on first use in m_propertyMapRoom, null until then
    // Text conversion's cycle guard (see STRING_RValue).
    int64_t m_visitMark;
    // The property map lives in the object: an object with properties costs
    // one block (the map's slots) besides itself, not a second one for the
    // map's own fields.
    alignas(8) unsigned char m_propertyMapRoom[24];

    static uint32_t ms_currentCounter;      // the collection counter
    static QXObjectBase* ms_pFreeList;

private:
    void ResetAsNew(unsigned slotCount, int defaultKind);
    // The property map, made in the object when missing.
    CPropertyMap* PropertyMap();
    // The value of slot id `id`: the dense element when the block covers it,
    // else the property-map value (made when missing). Null for a negative id.
    RValue* SlotValue(int id);
    // The value Add stores into, or null when nothing may be stored.
    RValue* AddTarget(const char* name);
    // Releases every property-map value, hands each to `give`, frees the map.
    template <typename Give>
    void ReleasePropertyMap(Give&& give);
    void ReleaseDenseValues();
};

// A function object. Function objects are always made with new (they are
// deleted when freed, never reused): the object runtime owns them.
class CScriptRef : public QXObjectBase {
public:
    // A new object of kind function, entered in the slot table.
    CScriptRef(int slotCount, int defaultKind);
    ~CScriptRef() override;

    CScript* m_pScript;         // the script to run, or null
    TRoutine m_callCppBuiltin;  // native body, or null
    RValue m_scope;             // "Locals" object of a script function, else unset
    RValue m_boundThis;         // unset unless bound
    CCode* m_pCode;             // the script's code (its argument count is "length")
    HasInstanceFunc m_hasInstance;
    TRoutine m_construct;       // body for `new`, or null
};

// True for a function object.
bool JS_IsCallable_Object(QXObjectBase* obj);

// Makes a fresh value (its old payload is not released and its flags are
// left alone) an object value holding a new plain object, or a new function
// object, with the instance-variable slot count and the unset default kind.
QXObjectBase* QXSetInstance(RValue* value);
QXObjectBase* QXSetScriptRef(RValue* value);

// The slot of a property name in object, or -1; with alloc a name without
// one gets one. The code layer's variable tables install their lookup as
// soon as they are part of the program; until then no name has a slot.
extern int (*g_pfnPropertySlot)(QXObjectBase* object, const char* name, bool alloc);

// The object that holds the game's global variables (made while the game
// data loads), and the head of the scope chain, which starts at it.
extern QXObjectBase* g_pGlobal;
extern QXObjectBase* g_pScopeHead;

// Shuts the object runtime down: deletes every object still in the slot
// table (game instances only leave it: their rooms own them), then the free
// list, frees the slot table, the context stack and the value pool, and
// empties the root sets. The runtime can be used again afterwards. Runs at
// process exit by itself; tests that fill the tables may call it earlier.
void FINALIZE_ObjectRuntime();
