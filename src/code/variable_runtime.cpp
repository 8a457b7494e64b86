#include "code/variable_runtime.h"

// The built-in variables are not registered yet: there is no registry to build.
void INITIALIZE_Variable_BuiltIn() {}

// The global variables' declared table is not kept yet: nothing to prepare.
void Variable_Global_Init() {}

// Nothing was built, so nothing to release.
void FINALIZE_Variable_Main() {}
