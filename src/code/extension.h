#pragma once
// The extension table's function lookups. The table is filled from the game
// data's extension chunk; until that loader exists it is empty.

// The id of the first extension function with that exact name; -1 when
// none, or for a null name.
int Extension_Function_GetId(const char* name);

// The argument count of the first extension function with that id; -100
// when none has it.
int Extension_Function_GetArguments(int id);

// Prepares the loaded extension packages for running. None are loaded yet,
// so there is nothing that could fail: true.
bool Extension_Prepare();
