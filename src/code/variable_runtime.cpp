#include "code/variable_runtime.h"

#include "code/builtin_variables.h"
#include "code/variable_access.h"
#include "code/variable_list.h"

// INITIALIZE_Variable_BuiltIn lives with the order of the areas' variable
// tables in runtime/variable_registration.cpp.

// Variable_Global_Init lives with the global variables in variable_access.cpp.

// Releases the built-in registry's name copies and its name map, the
// declared-globals table and the variable lists' free store.
void FINALIZE_Variable_Main()
{
    FINALIZE_Variable_BuiltIn();
    FINALIZE_Variable_Access();
    FINALIZE_Variable_List();
}
