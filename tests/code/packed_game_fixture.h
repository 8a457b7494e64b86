#pragma once
// A packed game run through the headless harness in compiled mode, for the
// script and timeline tests: the game's code table is given by the test,
// and built-ins are called by name as compiled code would call them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "builtin_call.h"
#include "code/function_table.h"
#include "value/make_value.h"
#include "value/ref_string.h"
#include "value/rvalue.h"
#include "startup_test_support.h"
#include "real_value.h"

namespace packed_game_test {

// A native function of the script form, stored in the game's code table.
inline PFUNC_ZVL AsCodeEntry(void (*script)(CInstance*, CInstance*, RValue*, int, RValue**))
{
    return reinterpret_cast<PFUNC_ZVL>(reinterpret_cast<void (*)()>(script));
}

class PackedGame : public startup_test::StartupFixture {
protected:
    void TearDown() override
    {
        m_game.Stop();
        StartupFixture::TearDown();
    }

    void Start(const std::string& json, std::vector<ZVLFuncEntry> code)
    {
        harness::GameSetup setup;
        setup.json = json;
        setup.code = std::move(code);
        ASSERT_TRUE(m_game.Start(setup)) << m_game.Error();
    }

    static RValue Text(const char* text) { return MakeStringValue(text); }

    // Calls the named built-in (as registered) with self; the arguments are
    // released afterwards. The result starts as the number -7.
    static RValue Call(const char* name, std::vector<RValue> args, CInstance* self = nullptr)
    {
        return test_support::CallBuiltin(self, self, name, std::move(args));
    }

    static double Number(const char* name, std::vector<RValue> args)
    {
        RValue r = Call(name, std::move(args));
        const double d = KIND_RValue(&r) == VALUE_REAL ? r.val : -999;
        FREE_RValue(&r);
        return d;
    }

    static std::string String(const char* name, std::vector<RValue> args)
    {
        RValue r = Call(name, std::move(args));
        std::string s = KIND_RValue(&r) == VALUE_STRING && r.pRefString != nullptr ? r.pRefString->get() : "?";
        FREE_RValue(&r);
        return s;
    }

    harness::HeadlessGame m_game;
};

}  // namespace packed_game_test
