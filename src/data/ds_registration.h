#pragma once
// Registration of the data-structure built-ins.

// Registers the 130 ds_* built-ins in their fixed order (the order gives
// their ids), with the validating bodies of ds_grid_set and ds_grid_get.
void InitDataStructuresFunctions();

// Re-binds "ds_grid_set" and "ds_grid_get" to their checked (debug) or fast
// bodies and sets the checked mode of the ds built-ins.
void Setup_SetupDataStructureFunctions(bool debug);
