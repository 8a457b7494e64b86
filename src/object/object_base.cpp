#include "object/object_base.h"

#include <unordered_set>

#include "object/function_call.h"
#include "object/property.h"
#include "value/memory_manager.h"

uint32_t QXObjectBase::ms_currentCounter = 0;
QXObjectBase* QXObjectBase::ms_pFreeList = nullptr;

namespace {

// Every object alive, free-listed ones included. Until the collector owns
// objects, this list does: whatever is left at process exit is deleted.
struct ObjectRegistry {
    std::unordered_set<QXObjectBase*> objects;
    ~ObjectRegistry()
    {
        QXObjectBase::ms_pFreeList = nullptr;
        while (!objects.empty()) delete *objects.begin();  // the destructor unregisters
    }
};

ObjectRegistry& Registry()
{
    static ObjectRegistry registry;
    return registry;
}

}  // namespace

QXObjectBase::QXObjectBase(int slotCount, int defaultKind)
{
    ResetAsNew(static_cast<unsigned>(slotCount), defaultKind);
    Registry().objects.insert(this);
}

QXObjectBase::~QXObjectBase()
{
    ReleaseValues();
    MemoryManager::Free(m_pAllocTrace);
    m_pAllocTrace = nullptr;
    Registry().objects.erase(this);
}

void QXObjectBase::ResetAsNew(unsigned slotCount, int defaultKind)
{
    m_denseValues = nullptr;
    m_pNextFree = nullptr;
    m_pScopeLink = nullptr;
    // The two debug pointers are recorded only by the interpreter's debug
    // mode, which does not exist yet.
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

void QXObjectBase::ReleaseValues()
{
    if (m_denseValues != nullptr) {
        for (uint32_t i = 0; i < m_capacity; ++i) {
            FREE_RValue(&m_denseValues[i]);
            SET_Undefined(&m_denseValues[i]);
        }
        MemoryManager::Free(m_denseValues);
        m_denseValues = nullptr;
    }
    m_capacity = 0;
    m_slotCount = 0;
    m_pPrototype = nullptr;
}

QXObjectBase* QXObjectBase::Alloc(unsigned slotCount, int defaultKind, bool dense)
{
    QXObjectBase* obj = ms_pFreeList;
    if (obj != nullptr) {
        ms_pFreeList = obj->m_pNextFree;
        obj->ResetAsNew(slotCount, defaultKind);
    } else {
        obj = new QXObjectBase(static_cast<int>(slotCount), defaultKind);  // the registry owns it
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
    // No slot table yet: the object has no slot index.
    obj->m_slotIndex = -1;
    obj->m_generation = 0;
    obj->m_creationCounter = ms_currentCounter;
    return obj;
}

void QXObjectBase::Free(QXObjectBase* obj)
{
    if (obj == nullptr) return;
    if (obj->m_kind == OBJECT_KIND_FUNCTION) {
        delete obj;
        return;
    }
    obj->m_slotIndex = -1;
    obj->m_generation = 0;
    if (obj->m_kind == OBJECT_KIND_PLAIN && obj->m_denseValues == nullptr) {
        RValue dispose;
        dispose.v64 = 0;
        dispose.flags = 0;
        dispose.kind = VALUE_UNSET;
        JS_GetProperty(obj, &dispose, "dispose");
        if (KIND_RValue(&dispose) != VALUE_UNSET && JS_IsCallable(dispose))
            Call_RValue(obj, nullptr, &dispose, 0, nullptr);
        FREE_RValue(&dispose);
    }
    obj->m_className = nullptr;
    obj->ReleaseValues();
    obj->m_pNextFree = ms_pFreeList;
    ms_pFreeList = obj;
    obj->m_pScopeLink = nullptr;
}

void QXObjectBase::FreeAll()
{
    while (ms_pFreeList != nullptr) {
        QXObjectBase* obj = ms_pFreeList;
        ms_pFreeList = obj->m_pNextFree;
        delete obj;
    }
}

CScriptRef::CScriptRef(int slotCount, int defaultKind)
    : QXObjectBase(slotCount, defaultKind),
      m_pScript(nullptr),
      m_callCppBuiltin(nullptr),
      m_pCode(nullptr),
      m_hasInstance(nullptr),
      m_construct(nullptr)
{
    m_kind = OBJECT_KIND_FUNCTION;
    m_scope.v64 = 0;
    m_scope.flags = 0;
    m_scope.kind = VALUE_UNSET;
    m_boundThis = m_scope;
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
