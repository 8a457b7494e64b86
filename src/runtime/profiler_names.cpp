/*
 * Gives the profiler its names for built-in functions, code blocks and the game file, through
 * callbacks that look them up when called.
 */
#include "runtime/profiler_names.h"

#include "code/code.h"
#include "code/function_table.h"
#include "diag/profiler.h"
#include "config/save_paths.h"

namespace {

int BuiltinCount() { return the_numb; }

const char* BuiltinName(int id)
{
    const char* name = nullptr;
    Code_Function_GET_the_function(id, &name, nullptr, nullptr, nullptr);
    return name;
}

int CodeCount() { return g_TotalCodeBlocks; }

void CodeNames(const char** names, int count)
{
    // Blocks with an index outside the array are skipped, and entries without a block keep what
    // the caller put there.
    for (CCode* code = g_pFirstCode; code != nullptr; code = code->m_pNext)
        if (code->m_index >= 0 && code->m_index < count) names[code->m_index] = code->m_pName;
}

const char* GameFileName() { return g_pGameFileName; }

}  // namespace

void InstallProfilerHooks()
{
    g_ProfilerHooks = ProfilerHooks{BuiltinCount, BuiltinName, CodeCount, CodeNames, GameFileName};
}
