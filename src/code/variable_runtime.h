#pragma once
// Start-up and shutdown of the variable runtime: the built-in variable
// registry and the global variables. The registry is built by
// INITIALIZE_Variable_BuiltIn (runtime/variable_registration.h).

// Prepares the global variables once the game data is loaded and before the
// game is prepared.
void Variable_Global_Init();
// Releases the registry and the global-variable state at shutdown.
void FINALIZE_Variable_Main();
