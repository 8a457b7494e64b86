#include "code/builtin_variables.h"

#include <cstring>

RVariableRoutine* builtin_variables = nullptr;
int builtin_numb = 0;

int Variable_BuiltIn_Find(const char* name)
{
    if (name == nullptr || builtin_variables == nullptr) return -1;
    for (int i = 0; i < builtin_numb; ++i) {
        const char* entry = builtin_variables[i].f_name;
        if (entry != nullptr && std::strcmp(entry, name) == 0) return i;
    }
    return -1;
}

const char* Variable_BuiltIn_Find_Name(int index)
{
    if (builtin_variables == nullptr || index < 0 || index >= builtin_numb ||
        builtin_variables[index].f_name == nullptr)
        return "<unknown variable>";
    return builtin_variables[index].f_name;
}
