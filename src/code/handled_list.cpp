#include "code/handled_list.h"

#include "value/array_class.h"
#include "value/console.h"
#include "world/instance_change.h"
#include "world/object.h"

// The offset of the link inside an instance: CInstance is not a
// standard-layout class, but it has no virtual base, so the offset is fixed.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
CHandledContainer handledInstances = {{&handledInstances.m_head, &handledInstances.m_head, nullptr},
                                      offsetof(CInstance, i_withlink)};
#pragma GCC diagnostic pop

namespace {

CInstance* InstanceOf(CInstanceLink* link)
{
    return reinterpret_cast<CInstance*>(reinterpret_cast<char*>(link) - handledInstances.m_linkOffset);
}

// A link outside the list: pointing to itself, no owner.
void Detach(CInstanceLink* link)
{
    link->m_pNext = link;
    link->m_pPrev = link;
    link->m_pOwner = nullptr;
}

void ResetHead()
{
    handledInstances.m_head.m_pNext = &handledInstances.m_head;
    handledInstances.m_head.m_pPrev = &handledInstances.m_head;
}

// Adds the instances of items whose object index is the object's.
void AddFromArray(const cARRAY_CLASS_NO_DELETE<CInstance*>& items, const CObjectZV* object)
{
    for (int i = 0; i < items.Count(); ++i) {
        CInstance* instance = items[i];
        if (instance == nullptr || instance->i_objindex != object->m_index) continue;
        if (instance->i_marked || instance->i_deactivated) continue;
        HandleInstance(instance);
    }
}

}  // namespace

void InitialiseHandledContainer() {}

void ClearHandledContainer()
{
    // Every node leaves, not only the first and the last: a node left
    // claiming the list as its owner would later be unlinked from
    // neighbours that are no longer its own.
    CInstanceLink* head = &handledInstances.m_head;
    CInstanceLink* link = head->m_pNext;
    while (link != head) {
        CInstanceLink* next = link->m_pNext;
        Detach(link);
        link = next;
    }
    ResetHead();
}

bool InstanceHandled(CInstance* instance)
{
    CInstanceLink* head = &handledInstances.m_head;
    CInstanceLink* link = &instance->i_withlink;
    const bool wasInList = link->m_pOwner == &handledInstances;
    if (wasInList) {
        link->m_pPrev->m_pNext = link->m_pNext;
        link->m_pNext->m_pPrev = link->m_pPrev;
    }
    Detach(link);
    if (head->m_pPrev != link) {
        link->m_pPrev = head->m_pPrev;
        link->m_pNext = head;
        head->m_pPrev->m_pNext = link;
        head->m_pPrev = link;
        link->m_pOwner = &handledInstances;
    }
    return wasInList;
}

void HandleInstance(CInstance* instance)
{
    InstanceHandled(instance);
}

int CountInstances()
{
    int count = 0;
    const CInstanceLink* head = &handledInstances.m_head;
    for (const CInstanceLink* link = head->m_pNext; link != head; link = link->m_pNext) ++count;
    return count;
}

void CheckInstances(int n)
{
    if (CountInstances() == n)
        dbg_csol->Output("CheckInstances %d is okay\n", n);
    else
        dbg_csol->Output("CheckInstances %d is bad!!\n", n);
}

QXObjectBase** IterateInstances(QXObjectBase** array, QXObjectBase** self)
{
    CInstanceLink* head = &handledInstances.m_head;
    if (head->m_pNext == head) return array;
    QXObjectBase* previous = nullptr;
    CInstanceLink* link = head->m_pNext;
    while (link != head) {
        CInstanceLink* next = link->m_pNext;
        *array++ = previous;
        CInstance* instance = InstanceOf(link);
        *self = instance;
        previous = instance;
        Detach(link);
        link = next;
    }
    // Every node has left: the head must not keep pointing at them.
    ResetHead();
    return array;
}

void AddActiveInstances(CObjectZV* object)
{
    if (object == nullptr) return;
    for (auto* node = object->m_instancesRecursive.First(); node != nullptr && node->m_pObj != nullptr;
         node = node->m_pNext) {
        CInstance* instance = node->m_pObj;
        if (instance->i_marked || instance->i_deactivated) continue;
        HandleInstance(instance);
    }
}

void AddChangingInstances(CObjectZV* object)
{
    if (object != nullptr) AddFromArray(g_InstanceChangeArray, object);
}

void AddDeactivatingInstances(CObjectZV* object)
{
    if (object != nullptr) AddFromArray(g_InstanceActivateDeactive, object);
}
