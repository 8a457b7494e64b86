#pragma once
// The built-in variable table: the variables the engine itself provides
// (x, room_speed ...), addressed by their index (always below 10000).
// The table is registered by the built-in variable module; until then it
// is empty and every lookup answers "none".

class CInstance;
struct RValue;

// Reads or writes a built-in variable of an instance (null for a global
// one) at an array index; answers whether it succeeded.
typedef bool (*PFUNC_BUILTIN_VAR)(CInstance* self, int arrayIndex, RValue* value);

struct RVariableRoutine {
    const char* f_name;
    PFUNC_BUILTIN_VAR f_getroutine;  // may be null
    PFUNC_BUILTIN_VAR f_setroutine;  // may be null
    bool f_canset;
};

// The table and its length.
extern RVariableRoutine* builtin_variables;
extern int builtin_numb;

// The index of the built-in variable with exactly that name, -1 when none
// (also for a null name).
int Variable_BuiltIn_Find(const char* name);
// The name of a built-in variable index; "<unknown variable>" outside the
// table.
const char* Variable_BuiltIn_Find_Name(int index);
