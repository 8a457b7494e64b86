#include "runtime/instance_commands.h"

#include <cstdio>

#include "code/error.h"
#include "code/events.h"
#include "runtime/instance.h"
#include "runtime/object.h"

void Command_Destroy(CInstance* instance)
{
    if (instance == nullptr || instance->i_destroyed) return;
    instance->i_destroyed = 1;
    Perform_Event(instance, instance, EVENT_DESTROY, 0);
    Perform_Event(instance, instance, EVENT_CLEAN_UP, 0);
    instance->i_marked = 1;
    CInstance::ms_markedCount += 1;
}

void Command_Change(CInstance* instance, int object, bool performEvents)
{
    if (instance == nullptr) return;
    if (!Object_Exists(object)) {
        char message[96];
        std::snprintf(message, sizeof message, "Asking to change into non-existing object: %d", object);
        Error_Show_Action(message, false);
        return;
    }
    if (object == instance->i_objindex) return;
    if (performEvents) {
        if (!instance->i_destroyed) Perform_Event(instance, instance, EVENT_DESTROY, 0);
        Perform_Event(instance, instance, EVENT_CLEAN_UP, 0);
    }
    instance->ChangeObjectIndex(object);
    if (performEvents) {
        Perform_Event(instance, instance, EVENT_PRE_CREATE, 0);
        Perform_Event(instance, instance, EVENT_CREATE, 0);
    }
}
