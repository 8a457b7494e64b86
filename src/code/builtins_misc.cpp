// The miscellaneous area's registration. The bodies live beside the code
// they drive: the event built-ins with event dispatch, the game-speed
// built-ins with the main loop's game timer.
#include "code/builtins_misc.h"

#include "code/events.h"
#include "code/function_table.h"
#include "runtime/main_loop.h"

void InitMiscFunctions()
{
    Function_Add("event_inherited", F_EventInherited, 0, false);
    Function_Add("event_perform", F_EventPerform, 2, false);
    Function_Add("event_user", F_EventUser, 1, false);
    Function_Add("event_perform_object", F_EventPerformObject, 3, false);
    // The external-library, window, debug, program, alarm, variable,
    // clipboard and date groups come here, in that order.
    Function_Add("game_set_speed", F_GameSetSpeed, 2, true);
    Function_Add("game_get_speed", F_GameGetSpeed, 2, true);
}
