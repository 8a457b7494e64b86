#include "diag/profiler.h"
#include "room/room.h"
#include "world/instance.h"

bool HandleInstanceMovement(bool)
{
    if (g_bProfile) g_Profiler.Push(6, 5);
    // The pass stamp: instances created during this pass will not raise
    // End Of Path in it once paths are followed.
    ++CInstance::ms_CurrentCreateCounter;
    if (Run_Room != nullptr) {
        // The next link is read first: event code run from here may change
        // the list. Marked instances still in the list move too.
        CInstance* next = nullptr;
        for (CInstance* instance = Run_Room->m_Active.m_pFirst; instance != nullptr; instance = next) {
            next = instance->i_next;
            instance->Adapt_Speed();
            // Path following (and its End Of Path event) comes with paths.
            instance->SetPosition(instance->i_x + instance->i_hspeed, instance->i_y + instance->i_vspeed);
        }
    }
    if (g_bProfile) g_Profiler.Pop();
    return false;
}
