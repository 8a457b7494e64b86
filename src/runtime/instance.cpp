#include "runtime/instance.h"

#include "code/variable_table.h"
#include "object/slot_table.h"
#include "runtime/object.h"

CInstanceIdMap CInstance::ms_ID2Instance;

CInstance::CInstance(float x, float y, int id, int objectIndex, bool addToObject)
    : QXObjectBase(g_nInstanceVariables, static_cast<int>(VALUE_UNSET)),
      i_persistent(false),
      i_marked(false),
      i_deactivated(false),
      i_id(id),
      i_objindex(0),
      i_object(nullptr),
      i_x(x),
      i_y(y),
      i_next(nullptr),
      i_prev(nullptr)
{
    i_withlink.m_pNext = &i_withlink;
    i_withlink.m_pPrev = &i_withlink;
    i_withlink.m_pOwner = nullptr;
    for (int32_t& alarm : i_timer) alarm = -1;
    m_kind = OBJECT_KIND_INSTANCE;
    SetObjectIndex(objectIndex, addToObject);
    // Instances are script-visible objects: the collector finds them by
    // their slot index like every other object.
    QXSlotTable_Enter(this);
}

CInstance::~CInstance()
{
    QXSlotTable_Clear(m_slotIndex);
    m_slotIndex = -1;
    if (i_object != nullptr) i_object->RemoveInstance(this);
    i_object = nullptr;
}

void CInstance::SetObjectIndex(int objectIndex, bool addToObject)
{
    i_objindex = objectIndex == -1 ? 0 : objectIndex;
    if (i_object != nullptr) i_object->RemoveInstance(this);
    i_object = Object_Data(objectIndex);
    if (i_object != nullptr && addToObject) i_object->AddInstance(this);
}

int CInstance::GetTimer(int n) const
{
    return n >= 0 && n < kAlarmCount ? i_timer[n] : -1;
}

void CInstance::SetTimer(int n, int value)
{
    if (n >= 0 && n < kAlarmCount) i_timer[n] = value;
}

void FINALIZE_Instance_Class()
{
    CInstance::ms_ID2Instance.Clear(eDelete_Delete);
}
