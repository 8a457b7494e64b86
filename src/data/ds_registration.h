#pragma once
// Registration of the data-structure built-ins.

// Registers the data-structure built-ins in their checked (debug) or
// unchecked form.
void Setup_SetupDataStructureFunctions(bool debug);
