// The miscellaneous area: the event built-ins, thin over event dispatch, and
// the area's registration, which keeps the order of its groups in one place.
#include "code/builtins_misc.h"

#include <cstdint>

#include "code/events.h"
#include "code/function_table.h"
#include "runtime/builtins_game_speed.h"
#include "runtime/object.h"
#include "value/builtins_date.h"
#include "value/conversion.h"
#include "value/rvalue.h"

void F_EventInherited(RValue& /*result*/, CInstance* self, CInstance* other, int /*argc*/, RValue* /*args*/)
{
    CObjectZV* object = Object_Data(Current_Object);
    if (object == nullptr || !Object_Exists(object->m_parentIndex)) return;
    Perform_Event_Object(self, other, object->m_parentIndex, Current_Event_Type, Current_Event_Number);
}

void F_EventPerform(RValue& /*result*/, CInstance* self, CInstance* other, int /*argc*/, RValue* args)
{
    Perform_Event(self, other, QXGetInt32(args, 0), QXGetInt32(args, 1));
}

void F_EventUser(RValue& /*result*/, CInstance* self, CInstance* other, int /*argc*/, RValue* args)
{
    // Wraps like the game's 32-bit arithmetic instead of overflowing.
    int number = static_cast<int>(static_cast<uint32_t>(QXGetInt32(args, 0)) + EVENT_OTHER_USER0);
    Perform_Event(self, other, EVENT_OTHER, number);
}

void F_EventPerformObject(RValue& /*result*/, CInstance* self, CInstance* other, int /*argc*/, RValue* args)
{
    Perform_Event_Object(self, other, QXGetInt32(args, 0), QXGetInt32(args, 1), QXGetInt32(args, 2));
}

void InitMiscFunctions()
{
    Function_Add("event_inherited", F_EventInherited, 0, false);
    Function_Add("event_perform", F_EventPerform, 2, false);
    Function_Add("event_user", F_EventUser, 1, false);
    Function_Add("event_perform_object", F_EventPerformObject, 3, false);
    // The external-library, window, debug, program, alarm, variable and
    // clipboard groups come here, in that order.
    InitDateFunctions();
    InitGameSpeedFunctions();
}
