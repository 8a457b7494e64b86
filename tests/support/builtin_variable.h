#pragma once
// The getter and setter of a built-in variable, found by name in the
// variable table as game code finds them. Without a table the lookup builds
// one and takes it down again, so a test leaves the registry as it was.
#include <gtest/gtest.h>

#include "code/builtin_variables.h"
#include "runtime/variable_registration.h"

namespace test_support {

inline RVariableRoutine BuiltinVariable(const char* name)
{
    const bool built = g_builtinVarLookup == nullptr;
    if (built) INITIALIZE_Variable_BuiltIn();
    const int id = Variable_BuiltIn_Find(name);
    EXPECT_GE(id, 0) << name;
    const RVariableRoutine record = id >= 0 ? builtin_variables[id] : RVariableRoutine{};
    if (built) FINALIZE_Variable_BuiltIn();
    return record;
}

inline PFUNC_BUILTIN_VAR BuiltinGetter(const char* name) { return BuiltinVariable(name).f_getroutine; }
inline PFUNC_BUILTIN_VAR BuiltinSetter(const char* name) { return BuiltinVariable(name).f_setroutine; }

}  // namespace test_support
