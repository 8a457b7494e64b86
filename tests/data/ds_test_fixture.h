#pragma once
// Shared set-up of the ds tests: the 130 ds built-ins registered and called
// by name through the function table, error reports and console lines
// recorded instead of shown, and every structure destroyed after each test.
#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "builtin_call.h"
#include "code/error.h"
#include "code/function_table.h"
#include "data/ds_registration.h"
#include "data/ds_tables.h"
#include "data/ds_values.h"
#include "recording_console.h"
#include "value/console.h"
#include "value/rvalue.h"

namespace ds_test {

inline QXRValue Int32(int32_t n)
{
    QXRValue v;
    v.v64 = 0;
    v.v32 = n;
    v.kind = VALUE_INT32;
    return v;
}

inline QXRValue Int64(int64_t n) { return QXRValue(n); }
inline QXRValue Undefined() { return QXRValue(); }

// Calls a built-in by name through the function table, with no self; the
// result starts undefined, as game code hands it.
inline QXRValue CallBuiltin(const char* name, std::vector<QXRValue> args)
{
    QXRValue result;
    test_support::RunBuiltin(result, name, args);
    return result;
}

// The text of a string value ("" for no text), or "<kind k>" for others.
inline std::string TextOf(const RValue& v)
{
    if (KIND_RValue(&v) != VALUE_STRING) return "<kind " + std::to_string(v.kind) + ">";
    return v.pRefString != nullptr && v.pRefString->get() != nullptr ? v.pRefString->get() : "";
}

class DsFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_pfnErrorExit = &test_support::RecordExit;
        g_fNoErrorWindow = true;
        test_support::ExitStatuses().clear();
        aborterror = false;
        DS_SetPrecision(1e-8);
        FINALIZE_Code_Function();
        InitDataStructuresFunctions();
    }

    void TearDown() override
    {
        FINALIZE_DataStructures();
        FINALIZE_Code_Function();
        Setup_SetupDataStructureFunctions(true);
        aborterror = false;
        g_fNoErrorWindow = false;
        g_pfnErrorExit = std::exit;
    }

    // Calls a built-in by name through the function table; the result
    // starts undefined, as game code hands it.
    QXRValue Call(const char* name, std::vector<QXRValue> args = {}) { return CallBuiltin(name, std::move(args)); }
    double Number(const char* name, std::vector<QXRValue> args = {})
    {
        QXRValue r = Call(name, std::move(args));
        EXPECT_EQ(KIND_RValue(&r), VALUE_REAL) << name;
        return r.val;
    }
    std::string Text(const char* name, std::vector<QXRValue> args = {}) { return TextOf(Call(name, std::move(args))); }

    // The messages of the error reports so far, and the other release and
    // debug console lines.
    std::vector<std::string> Errors() const { return test_support::ErrorMessages(m_release.lines); }
    std::vector<std::string> ReleaseLines() const
    {
        std::vector<std::string> plain;
        for (const std::string& line : m_release.lines)
            if (line.rfind("ERROR!!! :: ", 0) != 0) plain.push_back(line);
        return plain;
    }
    void ClearRecords()
    {
        m_release.lines.clear();
        m_debug.lines.clear();
        aborterror = false;
    }

    test_support::RecordingConsole m_release;
    test_support::RecordingConsole m_debug;

private:
    test_support::ConsoleRoute m_releaseRoute{rel_csol, m_release};
    test_support::ConsoleRoute m_debugRoute{dbg_csol, m_debug};
};

}  // namespace ds_test
