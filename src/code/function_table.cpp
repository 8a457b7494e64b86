#include "code/function_table.h"

#include <cstring>

#include "code/extension.h"
#include "code/script.h"
#include "code/game_data.h"
#include "value/console.h"
#include "value/memory_manager.h"

RFunction* the_functions = nullptr;
int the_numb = 0;
int g_CurrentMaxLength = 0;

namespace {

// Start-up registers about 2,500 built-ins; growing by 500 records keeps
// that to a handful of allocations.
constexpr int kGrowBy = 500;

// First record with exactly that name, or -1.
int FindBuiltIn(const char* name)
{
    for (int i = 0; i < the_numb; ++i) {
        if (std::strcmp(the_functions[i].name, name) == 0) return i;
    }
    return -1;
}

}  // namespace

void Function_Add(const char* name, TRoutine routine, int argCount, bool flag)
{
    if (name == nullptr) name = "";
    if (the_numb >= FUNCTION_ID_SCRIPT_BASE) {
        rel_csol->Output("Function_Add: no built-in id left for %s\n", name);
        return;
    }
    if (the_numb >= g_CurrentMaxLength) {
        size_t records = static_cast<size_t>(g_CurrentMaxLength) + kGrowBy;
        void* block = MemoryManager::ReAlloc(the_functions, records * sizeof(RFunction), __FILE__, __LINE__, true);
        if (block == nullptr) return;
        the_functions = static_cast<RFunction*>(block);
        g_CurrentMaxLength = static_cast<int>(records);
    }

    RFunction& record = the_functions[the_numb];
    // Longer names keep their first 63 characters.
    size_t length = strnlen(name, sizeof(record.name) - 1);
    std::memcpy(record.name, name, length);
    std::memset(record.name + length, 0, sizeof(record.name) - length);
    record.routine = routine;
    record.argCount = argCount;
    record.flag = flag;
    record.reserved = -1;
    ++the_numb;
}

void Function_Replace(const char* name, TRoutine routine)
{
    if (name == nullptr) return;
    int index = FindBuiltIn(name);
    if (index >= 0) the_functions[index].routine = routine;
}

bool Code_Function_Find(const char* name, int* id)
{
    *id = FUNCTION_ID_NONE;
    if (name == nullptr || name[0] == '\0') return false;

    // A script index so large that its id would leave the script range
    // cannot be named by an id; such a script is not callable by name.
    int script = Script_Find(name);
    if (script >= 0 && script < FUNCTION_ID_SCRIPT_EXECUTE - FUNCTION_ID_SCRIPT_BASE) {
        *id = FUNCTION_ID_SCRIPT_BASE + script;
        return true;
    }

    int extension = Extension_Function_GetId(name);
    if (extension >= 0 && extension <= INT32_MAX - FUNCTION_ID_EXTENSION_BASE) {
        *id = FUNCTION_ID_EXTENSION_BASE + extension;
        return true;
    }

    // Byte code calls script_execute through its own id; compiled code
    // finds it as an ordinary built-in below.
    if (!g_fQXC && std::strcmp(name, "script_execute") == 0) {
        *id = FUNCTION_ID_SCRIPT_EXECUTE;
        return true;
    }

    int builtIn = FindBuiltIn(name);
    if (builtIn >= 0) {
        *id = builtIn;
        return true;
    }
    return false;
}

void Code_Function_GET_the_function(int id, const char** name, TRoutine* routine, int* argCount, int* flag)
{
    if (id < 0 || id >= the_numb) return;
    const RFunction& record = the_functions[id];
    if (name != nullptr) *name = record.name;
    if (routine != nullptr) *routine = record.routine;
    if (argCount != nullptr) *argCount = record.argCount;
    if (flag != nullptr) *flag = record.flag ? 1 : 0;
}

int Function_GetArguments(int id)
{
    if (id >= FUNCTION_ID_EXTENSION_BASE) return Extension_Function_GetArguments(id - FUNCTION_ID_EXTENSION_BASE);
    if (id >= FUNCTION_ID_SCRIPT_BASE) return -1;
    if (id >= 0 && id < the_numb) return the_functions[id].argCount;
    return FUNCTION_ARGS_INVALID;
}

void FINALIZE_Code_Function()
{
    if (the_functions != nullptr) MemoryManager::Free(the_functions);
    the_functions = nullptr;
    the_numb = 0;
    g_CurrentMaxLength = 0;
}
