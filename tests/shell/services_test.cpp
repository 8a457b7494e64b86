// The platform services reach the runtime only through what the shell
// installs: without them the built-in table, the constants and the service
// variables hold none of their names; installed, all three do.
#include <gtest/gtest.h>

#include "code/builtin_variables.h"
#include "runtime/variable_registration.h"
#include "code/constant_table.h"
#include "code/function_table.h"
#include "runtime/function_registration.h"
#include "config/services.h"
#include "shell/services.h"
#include "value/rvalue.h"

namespace {

struct Names {
    bool function;
    bool constant;
    bool variable;
};

Names RegisteredServiceNames()
{
    FINALIZE_Code_Function();
    FINALIZE_Code_Constant();
    FINALIZE_Variable_BuiltIn();
    InitZVLFunctions();
    INITIALIZE_Code_Constant();
    INITIALIZE_Variable_BuiltIn();
    Names found{};
    int id = -1;
    found.function = Code_Function_Find("url_open", &id);
    RValue value{};
    found.constant = Code_Constant_Find("leaderboard_type_time_mins_secs", &value);
    found.variable = Variable_BuiltIn_Find("os_type") >= 0;
    FINALIZE_Code_Function();
    FINALIZE_Code_Constant();
    FINALIZE_Variable_BuiltIn();
    return found;
}

TEST(PlatformServices, RegisteredOnlyWhenTheShellInstallsThem)
{
    Services_Install(nullptr);
    const Names without = RegisteredServiceNames();
    EXPECT_FALSE(without.function);
    EXPECT_FALSE(without.constant);
    EXPECT_FALSE(without.variable);

    Shell_InstallServices();
    const Names with = RegisteredServiceNames();
    EXPECT_TRUE(with.function);
    EXPECT_TRUE(with.constant);
    EXPECT_TRUE(with.variable);
}

}  // namespace
