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

struct RValue;
// Calls extension function id (0 for the first) with argc arguments; false
// when no such function exists. No package is loaded yet, so there is no
// function to call: it answers false for every id and leaves result as the
// caller set it.
bool Extension_Call_DLL_Function(int id, int argc, RValue* args, RValue* result);
