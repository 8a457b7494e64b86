#pragma once
// Variable name tables: the names behind variable ids and slots.
//
// Game code addresses a variable by number. A built-in variable's id is its
// index in the built-in variable table (below 10000); every other variable
// has the id 100000 + slot, the slot being a position in the global
// variables, in every instance's variable storage (the same slot for the
// same name in all instances), or in the locals object of a running
// function. These tables assign slots to names while the game data loads,
// find the slot of a name at run time and name a slot again for messages
// and the debugger.
//
// Two generations of tables live side by side: the tables by scope (global
// names, instance names with a name hash, local names per function), used
// by newer game data and by the object runtime; and a flat list whose
// position is the slot, used by older game data and by the compiled game's
// variable references.
//
// Every name kept here is the tables' own copy (a memory-manager block);
// FINALIZE_Code_Variable releases them all.
#include <cstddef>
#include <cstdint>

#include "value/variable_count.h"

template <typename T>
class cARRAY_OF_POINTERS;
template <typename K, typename V, int N>
class CHashMap;
class QXObjectBase;

// First id of a user variable: id = kVariableIdBase + slot.
constexpr int kVariableIdBase = 100000;
// Built-in variables have ids below this.
constexpr int kBuiltinVariableIdLimit = 10000;
// The instance slot that `arguments` is recorded with; only the name hash
// holds it.
constexpr int kArgumentsSlot = 10000000;

// Scope codes of the lookups.
enum : int {
    VARIABLE_SCOPE_INSTANCE = -1,
    VARIABLE_SCOPE_GLOBAL = -5,
    VARIABLE_SCOPE_LOOKUP = -6,  // find the name in every scope
    VARIABLE_SCOPE_LOCAL = -7,
};

// The number of global-variable slots (the global object's size).
inline int g_nGlobalVariables = 0;

// The flat list: VarNumb names; the id of name i is 100000 + i.
extern char** VarNames;
extern int VarNumb;

// Names by global slot and by instance slot; an item may be null (a slot
// without a name). Both start with capacity 8 and grow by 8.
extern cARRAY_OF_POINTERS<char> g_VarNamesGlobal;
extern cARRAY_OF_POINTERS<char> g_VarNamesInstance;

// Instance-variable name -> slot (128 slots to start). Made by
// Code_Variable_Init (or by the first name added at run time); null before.
extern CHashMap<const char*, int, 7>* g_instanceVarLookup;

// The local names of one function: names[j] is local slot j.
struct VarLocalNames {
    char* pFunctionName;  // may be null
    int32_t count;
    char** pNames;        // count names, each may be null
};
extern VarLocalNames* g_localVariableNamesForFunctions;
extern int g_numFunctionsForLocalVars;

// Sizes the global and instance slot arrays to the given capacities (their
// names below the new capacity stay) and makes a new, empty name hash.
// locals is not used. Returns 0.
int Code_Variable_Init(int globals, int instances, int locals);

// The loader's binding of one variable entry:
//  scope -1 (instance): keeps the name at the slot (when the slot lies
//   within the instance array's capacity) and in the name hash;
//  scope -5 (global): keeps the name at the global slot, which must lie
//   within the capacity Code_Variable_Init gave;
//  scope -6: looks the name up: a global slot, else an instance slot, else
//   a built-in variable index (-1 when none);
//  any other scope: keeps nothing.
// Returns the id (100000 + slot); -1 for a slot it cannot take (negative,
// or a global slot outside the array).
int Code_Variable_Find_Set(const char* name, int scope, int slot);

// The slot of a name for an object: for the global object while the
// collector is off, the first global slot with that name; otherwise the
// instance slot from the name hash. -1 when none.
int Code_Variable_Find_Slot_From_Name(QXObjectBase* object, const char* name);
// The same, adding the name when it is new (the first free slot of the
// array, or a new one at its end). Returns the slot.
int Code_Variable_FindAlloc_Slot_From_Name(QXObjectBase* object, const char* name);
// The instance slot of a name from the name hash, -1 when none.
int Code_Variable_Find_Slot_From_Local_Name(const char* name);
// The first global slot with that name, -1 when none.
int Code_Variable_Find_Slot_From_Global_Name(const char* name);

// The id of a name in every scope (built-in, instance, global), for the
// debugger; -1 when none.
int New_Code_Variable_Find(const char* name);

// The flat list. Variable_FindName gives 100000 + the name's position,
// appending the name when it is new; Variable_FindNameNoAlloc only
// searches (-1 when absent); Code_Variable_Find gives a built-in variable's
// index when there is one, else what Variable_FindName gives.
// Variable_GetName names an id of the list, "<unknown variable>" outside it.
int Code_Variable_Find(const char* name);
int Variable_FindName(const char* name);
int Variable_FindNameNoAlloc(const char* name);
const char* Variable_GetName(int id);

// The name of an id in a scope (-5 global; -7 or -12 local to function;
// -1, -9, -11 or an instance id: instance). "<unknown variable>" when there
// is none; null for a slot of the array that has no name.
const char* Variable_GetName_Scope(const char* function, int scope, int id);
// As Variable_GetName_Scope, with a built-in variable's name for an id
// below 100000.
const char* Code_Variable_Find_Name(const char* function, int scope, int id);

// Reads the local-name lists of the function chunk: a 32-bit function
// count, then per function a 32-bit local count, a 32-bit function-name
// offset and that many {32-bit slot, 32-bit name offset} pairs (all
// little-endian; name offsets relative to the game data's start, 0 for
// none). data holds length bytes. Every count and offset is checked: a
// block that does not fit, or a name outside the game data, is reported as
// a load error and refused (false, the previous lists kept). Otherwise the
// lists replace the previous ones.
bool Code_Variable_Read_Local_Names(const unsigned char* data, size_t length);

// Releases every name, the name hash and the local-name lists, and empties
// the tables.
void FINALIZE_Code_Variable();
