#include "runtime/variable_registration.h"

#include "code/builtin_variables.h"
#include "code/builtins_code_vars.h"
#include "config/services.h"
#include "net/builtins_net_vars.h"
#include "physics/builtins_physics_vars.h"
#include "room/builtins_room_vars.h"
#include "runtime/builtins_global_vars.h"
#include "world/builtins_instance_vars.h"

void INITIALIZE_Variable_BuiltIn()
{
    Variable_BuiltIn_Start();
    InitLocalVariables();
    InitGlobalVariables();
}

// Each group is registered by the built-ins file of the variables' owner;
// the order of the groups here fixes the variable ids.
void InitLocalVariables()
{
    InitInstanceVariables();
    InitAsyncLoadVariable();
    InitEventDataVariable();
    InitPhysicsVariables();
    InitInstanceDisplayVariables();
}

void InitGlobalVariables()
{
    g_nStartGlobalVariables = builtin_numb;

    InitArgumentVariables();
    InitDebugModeVariable();
    InitPointerVariables();
    InitRoomVariables();
    InitGameVariables();
    InitRoomPropertyVariables();
    InitInputAndClockVariables();
    InitEventAndErrorVariables();
    InitSurfaceAndFontVariables();
    Services_RegisterVariables();
}
