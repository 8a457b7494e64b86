#pragma once
// QXObjectBase: the base of every object a script can hold in an object or
// accessor value (instances, the global object, function objects, accessor
// objects, plain objects). Objects are not reference counted: the garbage
// collector decides their life.
//
// Until the collector and the slot table exist, every object made here is
// kept in a plain list of live objects and the objects still alive at
// process exit are deleted then. Property maps, the value pool and slot
// indices come with the object runtime; for now an object's properties are
// its dense values, if it has any.
#include <cstdint>

#include "code/function_table.h"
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
    OBJECT_KIND_ACCESSOR = 2,
    OBJECT_KIND_FUNCTION = 3,
};

// Object flags (m_flags).
enum : uint32_t {
    OBJECT_FLAG_EXTENSIBLE = 1u << 0,      // new properties may be added
    OBJECT_FLAG_DISPOSE_CALLED = 1u << 1,  // the collector ran its dispose
};

// The root of the instance hierarchy; holds nothing.
class CInstanceBase {};

class QXObjectBase : public CInstanceBase {
public:
    QXObjectBase(int slotCount, int defaultKind);
    virtual ~QXObjectBase();
    QXObjectBase(const QXObjectBase&) = delete;
    QXObjectBase& operator=(const QXObjectBase&) = delete;

    // Makes an object (reusing one from the free list when there is one).
    // dense: the object gets a block of slotCount values of the default kind.
    static QXObjectBase* Alloc(unsigned slotCount, int defaultKind, bool dense);
    // Frees an object: a function object is deleted; any other is emptied
    // (after its "dispose" function runs, for a plain object without dense
    // values) and put on the free list.
    static void Free(QXObjectBase* obj);
    // Deletes every object on the free list.
    static void FreeAll();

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
    CHashMap<int, RValue*, 3>* m_pPropertyMap;  // made on first use; null until then
    // Text conversion's cycle guard (see STRING_RValue).
    int64_t m_visitMark;

    static uint32_t ms_currentCounter;      // the collection counter
    static QXObjectBase* ms_pFreeList;

private:
    void ResetAsNew(unsigned slotCount, int defaultKind);
    void ReleaseValues();
};

// A function object. Calls of script functions come with the interpreter;
// a native function is called directly (Call_RValue).
class CScriptRef : public QXObjectBase {
public:
    CScriptRef(int slotCount, int defaultKind);
    ~CScriptRef() override;

    CScript* m_pScript;         // the script to run, or null
    TRoutine m_callCppBuiltin;  // native body, or null
    RValue m_scope;             // "Locals" object of a script function, else unset
    RValue m_boundThis;         // unset unless bound
    CCode* m_pCode;
    HasInstanceFunc m_hasInstance;
    TRoutine m_construct;       // body for `new`, or null
};

// True for a function object.
bool JS_IsCallable_Object(QXObjectBase* obj);
