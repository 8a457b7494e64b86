#pragma once
// The script table's lookup by name. The table is filled from the game
// data's script chunk; until that loader exists it is empty.

// The index of the script with that exact (case-sensitive) name; when two
// scripts share a name the higher index wins. -1 when none, or for a null
// name.
int Script_Find(const char* name);

class CInstance;
struct RValue;
struct DynamicArrayOfRValue;

// Runs script index on self/other (its argument array is a length and a
// pointer to values). False when the script cannot run.
bool Script_Perform(int index, CInstance* self, CInstance* other, int argc, RValue* result,
                    DynamicArrayOfRValue* args);

// Releases the script table at the end of a game.
void FINALIZE_Script_Main();

// Prepares the loaded scripts for running. The script table is not loaded
// yet, so there is nothing that could fail: true.
bool Script_Prepare();
