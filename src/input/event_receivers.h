#pragma once
// The instances that receive an input event in one pass of the step.
#include <cstdint>

#include "code/events.h"
#include "world/instance.h"
#include "world/object.h"

// An instance takes part in a pass unless it is marked for deletion,
// deactivated, or was made during the pass (created after `stamp`).
inline bool InputEvent_TakesPart(const CInstance* instance, int64_t stamp)
{
    return !instance->i_marked && !instance->i_deactivated && instance->i_createcounter <= stamp;
}

// Calls fn(instance) on every instance of every object listed for the
// event, in list order, then in instance order, skipping those that take
// no part in the pass. The object count is read again after every object;
// an event outside the table has no receivers.
template <typename Fn>
void InputEvent_ForReceivers(int type, int number, int64_t stamp, Fn&& fn)
{
    if (type < 0 || type >= kObjectEventTypes || number < 0 || number >= kObjectEventNumbers) return;
    for (int k = 0; k < obj_numb_event[type][number]; ++k) {
        CObjectZV* object = Object_Data(obj_has_event[type][number].objects[k]);
        if (object == nullptr) continue;
        for (auto* node = object->m_instances.m_pFirst; node != nullptr;) {
            auto* next = node->m_pNext;
            CInstance* instance = node->m_pObj;
            if (instance != nullptr && InputEvent_TakesPart(instance, stamp)) fn(instance);
            node = next;
        }
    }
}
