/*
 * Keeps the built-in variables in a fixed array, where a variable's index is its number, and a map
 * from name to that index. Adding appends a record and its map entry; finding by name goes through
 * the map, finding by number reads the array. The map's keys are the names the records own, so
 * both are emptied together.
 */
#include "code/builtin_variables.h"

#include <cstring>
#include <memory>

#include "platform/files.h"
#include "platform/message.h"
#include "value/hash_map.h"
#include "value/ref_string.h"

RVariableRoutine builtin_variables[kMaxBuiltinVariables];
int builtin_numb = 0;
int g_nStartGlobalVariables = 0;
CHashMap<const char*, int, 7>* g_builtinVarLookup = nullptr;

namespace {

// Owns the name map that g_builtinVarLookup points at.
std::unique_ptr<CHashMap<const char*, int, 7>> s_lookupOwner;

void FreeNames()
{
    for (RVariableRoutine& record : builtin_variables) {
        QXStrFree(record.f_name);
        // Drops the pointer to the freed name, since Variable_BuiltIn_Add frees whatever name a
        // record still holds.
        record = RVariableRoutine{};
    }
    builtin_numb = 0;
}

}  // namespace

void Variable_BuiltIn_Add(const char* name, PFUNC_BUILTIN_VAR getter, PFUNC_BUILTIN_VAR setter, bool /*unused*/)
{
    if (builtin_numb >= kMaxBuiltinVariables) {
        ShowMessage("INTERNAL ERROR: Adding too many variables");
        return;
    }
    if (name == nullptr) return;
    // Made on demand for a variable added before Variable_BuiltIn_Start, which discards such early
    // records.
    if (g_builtinVarLookup == nullptr) {
        s_lookupOwner = std::make_unique<CHashMap<const char*, int, 7>>();
        g_builtinVarLookup = s_lookupOwner.get();
    }
    RVariableRoutine& record = builtin_variables[builtin_numb];
    QXStrFree(record.f_name);
    record.f_name = QXStrDup(name);
    record.f_getroutine = getter;
    record.f_setroutine = setter;
    // A null setter makes the variable read-only.
    record.f_canset = setter != nullptr;
    // The key is the record's own copy, so the map never points at a text
    // the caller may free.
    g_builtinVarLookup->Insert(record.f_name, builtin_numb);
    ++builtin_numb;
}

void Variable_BuiltIn_AddTable(const BuiltinVariableSpec* table, int count)
{
    for (int i = 0; i < count; ++i) Variable_BuiltIn_Add(table[i].name, table[i].getter, table[i].setter, true);
}

int Variable_BuiltIn_Find(const char* name)
{
    if (name == nullptr || g_builtinVarLookup == nullptr) return -1;
    int index = -1;
    return g_builtinVarLookup->FindValue(name, &index) ? index : -1;
}

const char* Variable_BuiltIn_Find_Name(int index)
{
    if (index < 0 || index >= builtin_numb || builtin_variables[index].f_name == nullptr)
        return "<unknown built-in variable>";
    return builtin_variables[index].f_name;
}

void Variable_BuiltIn_Start()
{
    // Starting again is allowed: the old records and map go first.
    FINALIZE_Variable_BuiltIn();
    s_lookupOwner = std::make_unique<CHashMap<const char*, int, 7>>();
    g_builtinVarLookup = s_lookupOwner.get();
}

void FINALIZE_Variable_BuiltIn()
{
    // From here until the map is gone its keys point at freed names, so no lookup may run in
    // between.
    FreeNames();
    g_nStartGlobalVariables = 0;
    g_builtinVarLookup = nullptr;
    s_lookupOwner.reset();
}

void CreateNameFile()
{
    platform::File file;
    if (!file.Open("vnames.txt", platform::OpenMode::Write)) return;
    for (int i = 0; i < builtin_numb; ++i) {
        const RVariableRoutine& record = builtin_variables[i];
        file.Write(record.f_name != nullptr ? record.f_name : "");
        // An asterisk after the name marks a variable that cannot be set.
        file.Write(record.f_canset ? "\n" : "*\n");
    }
}
