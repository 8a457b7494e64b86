#include "object/object_base.h"

#include <cstdint>
#include <new>
#include <vector>

#include "object/function_call.h"
#include "object/gc_context.h"
#include "object/gc_lists.h"
#include "object/property.h"
#include "object/slot_table.h"
#include "object/value_pool.h"
#include "platform/memory.h"
#include "platform/os.h"
#include "value/hash_map.h"
#include "value/memory_manager.h"
#include "value/variable_count.h"
#include "value/make_value.h"

uint32_t QXObjectBase::ms_currentCounter = 0;
QXObjectBase* QXObjectBase::ms_pFreeList = nullptr;

QXObjectBase* g_pGlobal = nullptr;
QXObjectBase* g_pScopeHead = nullptr;

namespace {

// A "dispose" property counts only when it holds a function object. Any
// other kind (an array, an accessor, a pointer ...) is simply no dispose
// function, never an error: freeing an object must not stop the game.
bool IsFunctionValue(const RValue& v)
{
    return KIND_RValue(&v) == VALUE_OBJECT && JS_IsCallable_Object(v.pObj);
}

// Plain objects come from chunks kept for the program's life: a freed one
// waits on the object free list and is made again there, so a chunk never
// goes back to the heap. Past the first few small chunks each one is a
// whole number of huge pages with the system advised so: a heap that grows
// by thousands of objects in a step then takes a fault per huge page, not
// one per small page (each of those costs tens of microseconds on a virtual
// machine). Main thread only, like the object free list.
constexpr size_t kObjectBytes = (sizeof(QXObjectBase) + 15) & ~size_t{15};
constexpr size_t kSmallChunkBytes = size_t{256} << 10;
constexpr int kSmallChunks = 8;
constexpr size_t kHugePageBytes = size_t{2} << 20;
constexpr size_t kHugeChunkBytes = size_t{4} << 20;

struct ObjectChunk {
    uintptr_t first;
    uintptr_t end;
};

struct ObjectChunks {
    std::vector<ObjectChunk> chunks;  // never freed: reachable to the end
    uintptr_t next = 0;               // bump pointer in the newest chunk
    uintptr_t end = 0;
    void* spare = nullptr;            // storage of destroyed objects, linked through their first word
};
ObjectChunks& s_objectChunks = *new ObjectChunks();

void* TakeObjectStorage()
{
    ObjectChunks& c = s_objectChunks;
    if (c.spare != nullptr) {
        void* storage = c.spare;
        c.spare = *static_cast<void**>(storage);
        return storage;
    }
    if (c.next + kObjectBytes > c.end) {
        const bool huge = c.chunks.size() >= static_cast<size_t>(kSmallChunks);
        const size_t bytes = huge ? kHugeChunkBytes : kSmallChunkBytes;
        void* block = platform::AllocateAligned(huge ? kHugePageBytes : 64, bytes);
        if (block == nullptr) return nullptr;
        if (huge) platform::AdviseHugePages(block, bytes);  // only advice
        c.chunks.push_back({reinterpret_cast<uintptr_t>(block), reinterpret_cast<uintptr_t>(block) + bytes});
        c.next = reinterpret_cast<uintptr_t>(block);
        c.end = c.next + bytes;
    }
    void* storage = reinterpret_cast<void*>(c.next);
    c.next += kObjectBytes;
    return storage;
}

bool InObjectChunk(const void* obj)
{
    const uintptr_t addr = reinterpret_cast<uintptr_t>(obj);
    for (const ObjectChunk& chunk : s_objectChunks.chunks)
        if (addr >= chunk.first && addr < chunk.end) return true;
    return false;
}

// Deletes an object made by Alloc or by new alike.
void DestroyObject(QXObjectBase* obj)
{
    if (!InObjectChunk(obj)) {
        delete obj;
        return;
    }
    obj->~QXObjectBase();
    *reinterpret_cast<void**>(obj) = s_objectChunks.spare;
    s_objectChunks.spare = obj;
}

}  // namespace

// ---------------------------------------------------------------------------
// Making and destroying

QXObjectBase::QXObjectBase(int slotCount, int defaultKind)
{
    ResetAsNew(static_cast<unsigned>(slotCount), defaultKind);
}

QXObjectBase::~QXObjectBase()
{
    if (m_slotIndex >= 0 && g_slotObjects.Get(m_slotIndex) == this) QXSlotTable_Clear(m_slotIndex);
    m_slotIndex = -1;
    ReleasePropertyMap([](RValue* v) { RValuePool_Give(v); });
    ReleaseDenseValues();
    m_pPrototype = nullptr;
    m_slotCount = 0;
    if (m_pAllocTrace != nullptr) MemoryManager::Free(m_pAllocTrace);
    m_pAllocTrace = nullptr;
}

void QXObjectBase::ResetAsNew(unsigned slotCount, int defaultKind)
{
    m_denseValues = nullptr;
    m_pNextFree = nullptr;
    m_pScopeLink = nullptr;
    // The debug pointers are recorded only in the interpreter's debug mode,
    // which does not exist yet; the memory manager keeps no stack traces on
    // this platform anyway.
    m_pAllocTrace = nullptr;
    m_pCreationCallStack = nullptr;
    m_pPrototype = nullptr;
    m_slotCount = slotCount;
    m_flags = OBJECT_FLAG_EXTENSIBLE;
    m_capacity = slotCount;
    m_markCounter = ms_currentCounter;
    m_generation = 0;
    m_creationCounter = ms_currentCounter;
    m_className = nullptr;
    m_slotIndex = -1;
    m_kind = OBJECT_KIND_PLAIN;
    m_getOwnProperty = nullptr;
    m_deleteProperty = nullptr;
    m_defineOwnProperty = nullptr;
    m_defaultKind = static_cast<uint32_t>(defaultKind);
    m_pPropertyMap = nullptr;
    m_visitMark = 0;
}

static_assert(sizeof(CPropertyMap) <= sizeof(QXObjectBase::m_propertyMapRoom) && alignof(CPropertyMap) <= 8,
              "the property map fits the room the object keeps for it");

CPropertyMap* QXObjectBase::PropertyMap()
{
    if (m_pPropertyMap == nullptr) m_pPropertyMap = ::new (m_propertyMapRoom) CPropertyMap();  // 8 buckets
    return m_pPropertyMap;
}

template <typename Give>
void QXObjectBase::ReleasePropertyMap(Give&& give)
{
    if (m_pPropertyMap == nullptr) return;
    for (auto& entry : *m_pPropertyMap) {
        RValue* v = entry.m_value;
        FREE_RValue(v);
        SET_Undefined(v);
        give(v);
    }
    m_pPropertyMap->~CPropertyMap();
    m_pPropertyMap = nullptr;
}

void QXObjectBase::ReleaseDenseValues()
{
    if (m_denseValues == nullptr) return;
    for (uint32_t i = 0; i < m_capacity; ++i) {
        FREE_RValue(&m_denseValues[i]);
        SET_Undefined(&m_denseValues[i]);
    }
    MemoryManager::Free(m_denseValues);
    m_denseValues = nullptr;
    m_capacity = 0;
    m_slotCount = 0;
}

QXObjectBase* QXObjectBase::Alloc(unsigned slotCount, int defaultKind, bool dense)
{
    QXObjectBase* obj = ms_pFreeList;
    if (obj != nullptr) {
        ms_pFreeList = obj->m_pNextFree;
        obj->ResetAsNew(slotCount, defaultKind);
    } else {
        // Owned by the collector through the slot table (and at shutdown by
        // FINALIZE_ObjectRuntime).
        void* storage = TakeObjectStorage();
        if (storage == nullptr) throw std::bad_alloc();
        obj = new (storage) QXObjectBase(static_cast<int>(slotCount), defaultKind);
    }
    if (dense && slotCount > 0) {
        auto* values = static_cast<RValue*>(
            MemoryManager::Alloc(size_t{slotCount} * sizeof(RValue), __FILE__, __LINE__, true));
        if (values != nullptr) {
            for (unsigned i = 0; i < slotCount; ++i) values[i].kind = static_cast<uint32_t>(defaultKind);
            obj->m_denseValues = values;
        }
        obj->m_capacity = values != nullptr ? slotCount : 0;
    }
    QXSlotTable_Enter(obj);
    obj->m_generation = 0;
    obj->m_creationCounter = ms_currentCounter;
    return obj;
}

void QXObjectBase::Free(QXObjectBase* obj)
{
    if (obj == nullptr) return;
    if (obj->m_kind == OBJECT_KIND_FUNCTION) {
        // Function objects are never reused.
        delete obj;  // the destructor clears the slot-table entry
        return;
    }
    if (obj->m_slotIndex != -1) {
        QXSlotTable_Clear(obj->m_slotIndex);
        obj->m_slotIndex = -1;
        obj->m_generation = 0;
    }
    // A dispose function runs once: not again for an object whose dispose
    // a collection already called.
    if (obj->m_kind == OBJECT_KIND_PLAIN && obj->m_denseValues == nullptr &&
        (obj->m_flags & OBJECT_FLAG_DISPOSE_CALLED) == 0) {
        RValue dispose = MakeUnsetValue();
        JS_GetProperty(obj, &dispose, "dispose");
        if (IsFunctionValue(dispose)) Call_RValue(obj, nullptr, &dispose, 0, nullptr);
        FREE_RValue(&dispose);
    }
    obj->m_className = nullptr;
    obj->m_pPrototype = nullptr;
    FreeVars(obj, nullptr, nullptr);
    obj->m_pNextFree = ms_pFreeList;
    ms_pFreeList = obj;
    obj->m_pScopeLink = nullptr;
}

void QXObjectBase::FreeVars(QXObjectBase* obj, RValue** freeList, RValue** freeTail)
{
    if (obj == nullptr) return;
    obj->ReleaseDenseValues();
    if (freeList != nullptr) {
        obj->ReleasePropertyMap([freeList, freeTail](RValue* v) {
            if (freeTail != nullptr && *freeTail == nullptr) *freeTail = v;
            RValuePool_Push(freeList, v);
        });
    } else {
        obj->ReleasePropertyMap([](RValue* v) { RValuePool_Give(v); });
    }
    obj->m_pPrototype = nullptr;
}

void QXObjectBase::FreeAll()
{
    while (ms_pFreeList != nullptr) {
        QXObjectBase* obj = ms_pFreeList;
        ms_pFreeList = obj->m_pNextFree;
        DestroyObject(obj);
    }
}

RValue QXObjectBase::GetDispose(QXObjectBase* obj)
{
    RValue dispose = MakeUnsetValue();
    if (obj == nullptr || obj->m_kind != OBJECT_KIND_PLAIN || obj->m_denseValues != nullptr ||
        (obj->m_flags & OBJECT_FLAG_DISPOSE_CALLED) != 0)
        return dispose;
    JS_GetProperty(obj, &dispose, "dispose");
    if (KIND_RValue(&dispose) != VALUE_UNSET && !IsFunctionValue(dispose)) {
        FREE_RValue(&dispose);
        dispose = MakeUnsetValue();
    }
    return dispose;
}

// ---------------------------------------------------------------------------
// Property values

RValue* QXObjectBase::InternalGetQXVar(int slot)
{
    CPropertyMap* map = PropertyMap();
    RValue** found = map->Find(slot);
    if (found != nullptr) return *found;
    RValue* v = RValuePool_Take();
    if (v == nullptr) return nullptr;
    // A fresh cell holds recycled or fill bytes; flags 0 keeps a stale
    // "owned" bit from ever deleting a pointer stored here later.
    v->v64 = 0;
    v->flags = 0;
    v->kind = m_defaultKind;
    map->Insert(slot, v);
    return v;
}

void QXObjectBase::ReserveProperties(int count)
{
    PropertyMap();
    // Insert grows a map that holds more entries than its threshold, so
    // count entries fit without growing while count - 1 is within it.
    while (count - 1 > m_pPropertyMap->GrowThreshold()) m_pPropertyMap->Grow();
}

RValue* QXObjectBase::InternalGetQXVarRef(int slot)
{
    return InternalGetQXVar(slot);
}

RValue* QXObjectBase::SlotValue(int id)
{
    if (id < 0) return nullptr;
    if (m_denseValues != nullptr && static_cast<uint32_t>(id) < m_capacity) return &m_denseValues[id];
    return InternalGetQXVar(id);
}

namespace {

int NoPropertySlot(QXObjectBase* /*object*/, const char* /*name*/, bool /*alloc*/) { return -1; }

}  // namespace

int (*g_pfnPropertySlot)(QXObjectBase* object, const char* name, bool alloc) = NoPropertySlot;

RValue* QXObjectBase::FindValue(const char* name)
{
    return SlotValue(g_pfnPropertySlot(this, name, false));
}

RValue* QXObjectBase::FindOrAllocValue(const char* name)
{
    return SlotValue(g_pfnPropertySlot(this, name, true));
}

RValue* QXObjectBase::AddTarget(const char* name)
{
    if (!IsExtensible()) return nullptr;
    return SlotValue(g_pfnPropertySlot(this, name, true));
}

void QXObjectBase::Add(const char* name, QXObjectBase* obj, int flags)
{
    RValue* target = AddTarget(name);
    if (target == nullptr) return;
    FREE_RValue(target);
    target->pObj = obj;
    target->kind = VALUE_OBJECT;
    target->flags = static_cast<uint32_t>(flags);
    if (obj != nullptr && g_fJSGarbageCollection) DeterminePotentialRoot(this, obj);
}

void QXObjectBase::Add(const char* name, bool b, int flags)
{
    RValue* target = AddTarget(name);
    if (target == nullptr) return;
    FREE_RValue(target);
    target->val = b ? 1.0 : 0.0;
    target->kind = VALUE_BOOL;
    target->flags = static_cast<uint32_t>(flags);
}

void QXObjectBase::Add(const char* name, int n, int flags)
{
    Add(name, static_cast<double>(n), flags);
}

void QXObjectBase::Add(const char* name, double d, int flags)
{
    RValue* target = AddTarget(name);
    if (target == nullptr) return;
    FREE_RValue(target);
    target->val = d;
    target->kind = VALUE_REAL;
    target->flags = static_cast<uint32_t>(flags);
}

void QXObjectBase::Add(const char* name, const char* text, int flags)
{
    RValue* target = AddTarget(name);
    if (target == nullptr) return;
    // The copy is made before the old value goes: text may be the old
    // string's own text.
    RValue fresh = MakeUnsetValue();
    QXSetString(&fresh, text);
    FREE_RValue(target);
    target->pRefString = fresh.pRefString;
    target->kind = VALUE_STRING;
    target->flags = static_cast<uint32_t>(flags);
}

void QXObjectBase::Add(const char* name, void* p, int flags)
{
    RValue* target = AddTarget(name);
    if (target == nullptr) return;
    // Storing the pointer the property already owns again must not delete it.
    if (KIND_RValue(target) != VALUE_PTR || target->ptr != p) FREE_RValue(target);
    target->ptr = p;
    target->kind = VALUE_PTR;
    target->flags = static_cast<uint32_t>(flags);
}

void QXObjectBase::Add(const char* name, RValue& v, int flags)
{
    RValue* target = AddTarget(name);
    if (target == nullptr) return;
    // Copied first (v may be the target itself), with this object as the
    // barrier's container; then only a string or array is released.
    RValue copy;
    PushContextStack(this);
    COPY_RValue(&copy, &v);
    PopContextStack();
    const uint32_t oldKind = KIND_RValue(target);
    if (oldKind == VALUE_STRING || oldKind == VALUE_ARRAY) FREE_RValue__Pre(target);
    MOVE_RValue(target, &copy);
    target->flags = static_cast<uint32_t>(flags);
}

void QXObjectBase::AssignVars(QXObjectBase* other)
{
    if (other == nullptr || other == this || other->m_pPropertyMap == nullptr) return;
    PropertyMap();
    for (auto& entry : *other->m_pPropertyMap) {
        const RValue* source = entry.m_value;
        RValue** existing = m_pPropertyMap->Find(entry.m_key);
        RValue* target = existing != nullptr ? *existing : RValuePool_Take();
        if (target == nullptr) return;
        RValue copy;
        COPY_RValue(&copy, source);
        if (existing != nullptr) FREE_RValue(target);
        MOVE_RValue(target, &copy);
        if (existing == nullptr) m_pPropertyMap->Insert(entry.m_key, target);
    }
}

// ---------------------------------------------------------------------------
// Function objects

CScriptRef::CScriptRef(int slotCount, int defaultKind)
    : QXObjectBase(slotCount, defaultKind),
      m_pScript(nullptr),
      m_callCppBuiltin(nullptr),
      m_scope(MakeUnsetValue()),
      m_boundThis(MakeUnsetValue()),
      m_pCode(nullptr),
      m_hasInstance(nullptr),
      m_construct(nullptr)
{
    m_kind = OBJECT_KIND_FUNCTION;
    QXSlotTable_Enter(this);
}

CScriptRef::~CScriptRef()
{
    // A bound this may be a string or an array: its reference goes too.
    FREE_RValue(&m_scope);
    FREE_RValue(&m_boundThis);
}

bool JS_IsCallable_Object(QXObjectBase* obj)
{
    return obj != nullptr && obj->m_kind == OBJECT_KIND_FUNCTION;
}

QXObjectBase* QXSetInstance(RValue* value)
{
    QXObjectBase* obj = QXObjectBase::Alloc(static_cast<unsigned>(g_nInstanceVariables), VALUE_UNSET, false);
    value->pObj = obj;
    value->kind = VALUE_OBJECT;
    return obj;
}

QXObjectBase* QXSetScriptRef(RValue* value)
{
    // Owned by the object list (the collector, once it exists).
    QXObjectBase* obj = new CScriptRef(g_nInstanceVariables, VALUE_UNSET);
    value->pObj = obj;
    value->kind = VALUE_OBJECT;
    return obj;
}

// ---------------------------------------------------------------------------
// Slot table

constinit QXSlot<QXObjectBase> g_slotObjects;

int32_t QXSlotTable_Enter(QXObjectBase* obj)
{
    const int32_t index = g_slotObjects.Enter(obj);
    GCLists_Enter(index);
    return index;
}

void QXSlotTable_Clear(int32_t index)
{
    if (g_slotObjects.Get(index) != nullptr) GCLists_Remove(index);
    g_slotObjects.Clear(index);
}

// ---------------------------------------------------------------------------
// Shutdown

void FINALIZE_ObjectRuntime()
{
    for (int32_t i = 0; i < g_slotObjects.m_capacity; ++i) {
        QXObjectBase* obj = g_slotObjects.m_slots[i];
        if (obj == nullptr) continue;
        g_slotObjects.Clear(i);
        obj->m_slotIndex = -1;
        if (obj->m_kind == OBJECT_KIND_INSTANCE) {
            // The rooms own their instances and delete them later; their
            // pooled values must go now, before the pool's pages do.
            QXObjectBase::FreeVars(obj, nullptr, nullptr);
        } else {
            DestroyObject(obj);
        }
    }
    QXObjectBase::FreeAll();
    g_pGlobal = nullptr;
    g_pScopeHead = nullptr;
    g_slotObjects.Finalize();
    GCLists_Reset();
    FINALIZE_GCContext();
    FINALIZE_RValuePool();
}
