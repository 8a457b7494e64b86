// The system's version as game code reads it: a version text turned into
// one number, and the service variables read through the built-in variable
// table.
#include <gtest/gtest.h>

#include <string>

#include "code/builtin_variables.h"
#include "runtime/variable_registration.h"
#include "platform/os.h"
#include "shell/builtins_os_vars.h"
#include "shell/services.h"
#include "value/rvalue.h"

namespace {

constexpr double kMajor = 16777216.0;  // 2^24
constexpr double kMinor = 4096.0;      // 2^12

TEST(OsVersion, VersionTextsBecomeOneNumber)
{
    const struct {
        const char* text;
        double number;
    } cases[] = {
        {"10.9.5", 10 * kMajor + 9 * kMinor + 5},
        {"12", 12 * kMajor},
        {"22.04", 22 * kMajor + 4 * kMinor},
        {"6.1.0-18-amd64", 6 * kMajor + 1 * kMinor},
        {"3.19.1.7", 3 * kMajor + 19 * kMinor + 1},
        // Minor and patch keep their low 12 bits.
        {"1.4097.8193", 1 * kMajor + 1 * kMinor + 1},
        {"5.", 5 * kMajor},
        {"rolling", 0},
        {"", 0},
    };
    for (const auto& c : cases) EXPECT_EQ(OsVersionNumber(c.text), c.number) << c.text;
}

TEST(OsVersion, ServiceVariablesThroughTheVariableTable)
{
    const std::string system = platform::OsVersionText();
    EXPECT_GT(OsVersionNumber(system), 0.0) << system;

    Shell_InstallServices();
    INITIALIZE_Variable_BuiltIn();
    const struct {
        const char* name;
        double value;
    } cases[] = {
        {"os_type", 1},
        {"os_device", -1},
        {"os_version", OsVersionNumber(system)},
        {"os_browser", -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const int id = Variable_BuiltIn_Find(c.name);
        ASSERT_GE(id, 0);
        const RVariableRoutine& record = builtin_variables[id];
        EXPECT_FALSE(record.f_canset);
        ASSERT_NE(record.f_getroutine, nullptr);
        RValue value{};
        EXPECT_TRUE(record.f_getroutine(nullptr, 0, &value));
        EXPECT_EQ(KIND_RValue(&value), VALUE_REAL);
        EXPECT_EQ(value.val, c.value);
    }
    FINALIZE_Variable_BuiltIn();
}

}  // namespace
