#pragma once
// The built-in variable registry: the variables the engine itself provides
// (x, room_speed ...), each a getter and, when writable, a setter,
// registered under its script name. A variable's id is its position in the
// table (always below 10000). The table is built once at start-up by
// INITIALIZE_Variable_BuiltIn (runtime/variable_registration.h), which adds
// the areas' tables in a fixed order, so the ids are the same for every
// game: first the instance block, then the global block, then the service
// variables.
#include <cstdint>

class CInstance;
struct RValue;
template <typename K, typename V, int N>
class CHashMap;

// Reads or writes a built-in variable through an instance (global variables
// ignore it) at an array index (ARRAY_INDEX_NO_INDEX when none was given);
// answers whether it succeeded. A getter that answers false leaves the
// result as it found it.
typedef bool (*PFUNC_BUILTIN_VAR)(CInstance* self, int arrayIndex, RValue* value);

// One row of an area's variable table: the script name, the getter and the
// setter (null: read-only).
struct BuiltinVariableSpec {
    const char* name;
    PFUNC_BUILTIN_VAR getter;
    PFUNC_BUILTIN_VAR setter;
};

struct RVariableRoutine {
    const char* f_name;              // the registry's own copy; null when unused
    PFUNC_BUILTIN_VAR f_getroutine;  // may be null
    PFUNC_BUILTIN_VAR f_setroutine;  // null for a read-only variable
    bool f_canset;                   // exactly when a setter was given
};

constexpr int kMaxBuiltinVariables = 500;

// The table and the number of records in use.
extern RVariableRoutine builtin_variables[kMaxBuiltinVariables];
extern int builtin_numb;

// The id of the first global-block variable: ids below it are the instance
// block.
extern int g_nStartGlobalVariables;

// The name map from name to id (null before INITIALIZE_Variable_BuiltIn).
// Its keys are the records' own name copies.
extern CHashMap<const char*, int, 7>* g_builtinVarLookup;

// Registers a variable under the next id: a copy of the name, the getter,
// the setter (null: read-only). The last argument is not used (writability
// follows from the setter). Beyond kMaxBuiltinVariables records the shell
// shows "INTERNAL ERROR: Adding too many variables" and nothing is added.
void Variable_BuiltIn_Add(const char* name, PFUNC_BUILTIN_VAR getter, PFUNC_BUILTIN_VAR setter, bool unused);
// Registers an area's table, row by row in its order.
void Variable_BuiltIn_AddTable(const BuiltinVariableSpec* table, int count);
template <int N>
void Variable_BuiltIn_AddTable(const BuiltinVariableSpec (&table)[N])
{
    Variable_BuiltIn_AddTable(table, N);
}

// The id of the built-in variable with exactly that name (case-sensitive),
// -1 when there is none (also for a null name, or before the registry is
// built).
int Variable_BuiltIn_Find(const char* name);
// The name of a built-in variable id; "<unknown built-in variable>" outside
// the table.
const char* Variable_BuiltIn_Find_Name(int index);

// Empties the table and builds a new name map (capacity 128), ready for the
// areas' tables.
void Variable_BuiltIn_Start();

// Diagnostic: writes "vnames.txt" in the current directory, one line per
// variable in id order, a read-only variable's name followed by '*'.
void CreateNameFile();

// Frees the name copies and the name map and empties the table.
void FINALIZE_Variable_BuiltIn();
