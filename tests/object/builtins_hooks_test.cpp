// The hook built-ins: registered by the object runtime after the service
// built-ins, resolved by name through the function table and run.
#include <gtest/gtest.h>

#include "code/function_table.h"
#include "object/builtins_hooks.h"
#include "runtime/function_registration.h"
#include "value/array.h"
#include "value/rvalue.h"

namespace {

class HookBuiltins : public ::testing::Test {
protected:
    void SetUp() override { FINALIZE_Code_Function(); }
    void TearDown() override { FINALIZE_Code_Function(); }

    static int Id(const char* name)
    {
        int id = -1;
        return Code_Function_Find(name, &id) ? id : -1;
    }
};

}  // namespace

TEST_F(HookBuiltins, TheArrayLiteralFollowsTheServiceBuiltInsAndPrecedesTheLayers)
{
    InitZVLFunctions();
    const int hook = Id("@@NewZVLArray@@");
    ASSERT_GE(hook, 0);
    // The last service name, the hook table in its order, then the layer
    // area.
    EXPECT_EQ(Id("$ERROR"), Id("ds_type_priority") + 1);
    EXPECT_EQ(Id("@@typeof@@"), Id("testFailed") + 1);
    EXPECT_EQ(hook, Id("@@instanceof@@") + 1);
    EXPECT_EQ(Id("layer_get_id"), Id("@@ForInIteratorDelete@@") + 1);
    // The math area keeps its own order where the hook once stood.
    EXPECT_EQ(Id("random"), Id("array_copy") + 1);

    const char* name = nullptr;
    TRoutine routine = nullptr;
    int argCount = -100, flag = -1;
    Code_Function_GET_the_function(hook, &name, &routine, &argCount, &flag);
    EXPECT_STREQ(name, "@@NewZVLArray@@");
    EXPECT_EQ(argCount, 0);
    EXPECT_EQ(flag, 0);
    ASSERT_NE(routine, nullptr);
    RValue args[2];
    args[0].val = 3.0;
    args[0].flags = 0;
    args[0].kind = VALUE_REAL;
    args[1] = args[0];
    args[1].val = 4.0;
    RValue result;
    result.v64 = 0;
    result.flags = 0;
    result.kind = VALUE_UNDEFINED;
    routine(result, nullptr, nullptr, 2, args);
    ASSERT_EQ(KIND_RValue(&result), VALUE_ARRAY);
    ASSERT_EQ(result.pRefArray->rows[0].length, 2);
    EXPECT_EQ(result.pRefArray->rows[0].cells[1].val, 4.0);
    FREE_RValue(&result);
}
