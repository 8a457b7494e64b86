#pragma once
// Registration of every built-in variable, area by area, into the registry
// of code/builtin_variables.h. Each area's table lives with its built-ins;
// the order of the tables here fixes the variable ids, so it never changes:
// first the instance block, then the global block, then the service
// variables.

// Empties the registry and registers every built-in variable. Start-up
// calls it once, before any game data is read; calling it again rebuilds
// the table from scratch.
void INITIALIZE_Variable_BuiltIn();
// The instance block and the global block (the latter records
// g_nStartGlobalVariables first and ends with InitQuixBuiltInVariables).
void InitLocalVariables();
void InitGlobalVariables();
