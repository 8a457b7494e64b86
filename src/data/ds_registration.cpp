#include "data/ds_registration.h"

// The data-structure built-ins are not written yet: nothing to register.
void Setup_SetupDataStructureFunctions(bool /*debug*/) {}
