// The external-library built-ins, found by name through the function table
// as game code finds them, against the tests' own native library: every
// argument-type combination external_define takes, the fixed-arity forms,
// and the checks and messages of defining and calling.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "builtin_call.h"
#include "code/builtins_misc.h"
#include "code/function_table.h"
#include "code/native_call.h"
#include "code_exec_fixture.h"
#include "ext_fixture_traces.h"
#include "config/run_config.h"
#include "value/make_value.h"
#include "value/rvalue.h"

namespace {

using code_exec_test::CodeExecFixture;
using ext_fixture::LibraryName;
using ext_fixture::Signature;

// Fills the function table with the miscellaneous area alone. Define and CallAny build argument
// lists for the two variadic built-ins, and the tests go through Run, so each call also checks the
// registered argument count.
class ExternalBuiltins : public CodeExecFixture {
protected:
    void SetUp() override
    {
        CodeExecFixture::SetUp();
        // Has to come before InitMiscFunctions, which reads the flag while registering: when it is
        // true, none of the external names enter the table.
        g_SteamWorkshop = false;
        InitMiscFunctions();
    }
    void TearDown() override
    {
        FINALIZE_Code_Function();
        CodeExecFixture::TearDown();
    }

    // Calls the built-in as registered (its argument count checked against
    // `registered`); the arguments are released afterwards.
    static RValue Run(const char* name, int registered, std::vector<RValue> args)
    {
        // No built-in registers -100, so a lookup that leaves the count unset fails the
        // comparison. A registered count of -1 stands for any number of arguments.
        int count = -100;
        test_support::BuiltinRoutine(name, &count);
        EXPECT_EQ(count, registered) << name;
        return test_support::CallBuiltin(nullptr, nullptr, name, std::move(args));
    }

    // Gives the real result, or -999 for a result of another kind. The tests expect -1 and 0 as
    // answers, so a wrong kind cannot pass for one of them. The value is read before the result is
    // released.
    static double Number(const char* name, int registered, std::vector<RValue> args)
    {
        RValue r = Run(name, registered, std::move(args));
        const double n = KIND_RValue(&r) == VALUE_REAL ? r.val : -999;
        FREE_RValue(&r);
        return n;
    }

    static std::string Text(const char* name, int registered, std::vector<RValue> args)
    {
        RValue r = Run(name, registered, std::move(args));
        const std::string s = KIND_RValue(&r) == VALUE_STRING ? StringTextOrEmpty(r) : "<not a string>";
        FREE_RValue(&r);
        return s;
    }

    static RValue S(const std::string& text) { return MakeStringValue(text.c_str()); }

    // external_define(library, symbol, convention, result type, n, types...).
    static double Define(const std::string& symbol, int convention, int resultType, const std::vector<int>& types)
    {
        // Five fixed arguments come first, then one type per parameter. Define("fx_r_rr", 0, 0,
        // {0, 0}) therefore passes seven arguments, the fifth being 2.
        std::vector<RValue> args = {S(LibraryName()), S(symbol), Real(convention), Real(resultType),
                                    Real(static_cast<double>(types.size()))};
        for (int t : types) args.push_back(Real(t));
        return Number("external_define", -1, std::move(args));
    }

    // external_call(index, arguments...).
    static RValue CallAny(double index, std::vector<RValue> args)
    {
        // The index goes in front, so a function of two parameters is called with three arguments.
        args.insert(args.begin(), Real(index));
        return Run("external_call", -1, std::move(args));
    }
};

TEST_F(ExternalBuiltins, DefineTakesEveryTypeCombinationAndCallPassesTheValues)
{
    const std::vector<Signature> all = ext_fixture::MixedSignatures();
    for (size_t i = 0; i < all.size(); ++i) {
        const Signature& s = all[i];
        SCOPED_TRACE(s.Symbol());
        std::vector<int> types;
        // Type 1 is a string and 0 a real, for the parameters as for the result.
        for (bool t : s.textArgs) types.push_back(t ? 1 : 0);
        // The constants dll_cdecl 0 and dll_stdcall 1 alternate.
        const double index = Define(s.Symbol(), static_cast<int>(i % 2), s.textResult ? 1 : 0, types);
        // A refused definition answers -1. Stopping here keeps that value from being used as an
        // index in the call below.
        ASSERT_GE(index, 0);
        RValue r = CallAny(index, s.Arguments());
        if (s.textResult) {
            // The kind is settled before the value is read, because the text and the number are
            // held in different members of the value.
            ASSERT_EQ(KIND_RValue(&r), VALUE_STRING);
            EXPECT_EQ(StringTextOrEmpty(r), s.Trace());
        } else {
            ASSERT_EQ(KIND_RValue(&r), VALUE_REAL);
            EXPECT_EQ(r.val, s.Number());
        }
        FREE_RValue(&r);
    }
    // Above four parameters strings are refused, so these sizes are tested with reals alone, up to
    // the limit of kNativeMaxArgs. The arguments 1 to n all differ.
    for (int n = 5; n <= kNativeMaxArgs; ++n) {
        SCOPED_TRACE(n);
        const double index = Define("fx_real" + std::to_string(n), 0, 0, std::vector<int>(static_cast<size_t>(n), 0));
        ASSERT_GE(index, 0);
        std::vector<RValue> args;
        for (int k = 1; k <= n; ++k) args.push_back(Real(k));
        RValue r = CallAny(index, std::move(args));
        EXPECT_EQ(r.val, ext_fixture::SumOfSquares(n));
        FREE_RValue(&r);
    }
    EXPECT_TRUE(ErrorMessages().empty());
}

TEST_F(ExternalBuiltins, FixedArityFormsDefineAndCall)
{
    const std::string lib = LibraryName();
    struct Case {
        int n;
        const char* defineName;
        int defineCount;
        std::vector<RValue> defineArgs;  // after the library and the symbol
        const char* callName;
        std::vector<RValue> callArgs;  // after the index
        std::string expected;          // a text result, or the number's text
    };
    // After the library and the symbol, the fixed forms take the parameter types and then the
    // result type, with no calling convention. For fx_s_rs the list 0, 1, 1 reads real, string,
    // string result. This order differs from external_define, where the result type comes before
    // the parameter types.
    std::vector<Case> cases;
    cases.push_back({0, "external_define0", 3, {Real(1)}, "external_call0", {}, ""});
    cases.push_back({1, "external_define1", 4, {Real(1), Real(0)}, "external_call1", {S("abc")}, "300"});
    cases.push_back({2, "external_define2", 5, {Real(0), Real(1), Real(1)}, "external_call2", {Real(1), S("x")},
                     "r1,sx,"});
    // The expected 203 agrees with two characters counted at 100 each plus the reals 1 and 2, just
    // as "abc" gives 300 in the one-argument case.
    cases.push_back({3, "external_define3", 6, {Real(1), Real(0), Real(0), Real(0)}, "external_call3",
                     {S("ab"), Real(1), Real(2)}, "203"});
    cases.push_back({4, "external_define4", 7, {Real(1), Real(1), Real(1), Real(1), Real(1)}, "external_call4",
                     {S("a"), S("b"), S("c"), S("d")}, "sa,sb,sc,sd,"});
    // Indexed by the number of parameters. The letter after fx_ is the result and the letters
    // after the second underscore are the parameters, s for a string and r for a real.
    const char* const symbols[] = {"fx_s_", "fx_r_s", "fx_s_rs", "fx_r_srr", "fx_s_ssss"};
    const char* const defineReals[] = {"external_define5", "external_define6", "external_define7", "external_define8"};
    const char* const callReals[] = {"external_call5", "external_call6", "external_call7", "external_call8"};
    for (int n = 5; n <= 8; ++n) {
        std::vector<RValue> args;
        for (int k = 1; k <= n; ++k) args.push_back(Real(k));
        // The forms for five to eight parameters take no parameter types, since these are all
        // reals. Three arguments remain: library, symbol and result type. Subtracting 5 turns n
        // into the position in the name arrays.
        cases.push_back({n, defineReals[n - 5], 3, {Real(0)}, callReals[n - 5], std::move(args),
                         std::to_string(static_cast<int>(ext_fixture::SumOfSquares(n)))});
    }
    for (Case& c : cases) {
        SCOPED_TRACE(c.defineName);
        const std::string symbol = c.n <= 4 ? symbols[c.n] : "fx_real" + std::to_string(c.n);
        std::vector<RValue> define = {S(lib), S(symbol)};
        define.insert(define.end(), c.defineArgs.begin(), c.defineArgs.end());
        const double index = Number(c.defineName, c.defineCount, std::move(define));
        ASSERT_GE(index, 0);
        std::vector<RValue> call = {Real(index)};
        call.insert(call.end(), c.callArgs.begin(), c.callArgs.end());
        // The registered count is the number of parameters plus one for the index.
        RValue r = Run(c.callName, c.n + 1, std::move(call));
        // A real goes through int before it becomes text, so 300.0 compares as "300" and not as
        // "300.000000".
        const std::string got =
            KIND_RValue(&r) == VALUE_STRING ? StringTextOrEmpty(r) : std::to_string(static_cast<int>(r.val));
        EXPECT_EQ(got, c.expected);
        FREE_RValue(&r);
    }
    // A library that cannot be found.
    EXPECT_EQ(Number("external_define0", 3, {S("no_such_library.so"), S("fx_r_"), Real(0)}), -1);
    // Here the library loads but the symbol is not in it; the answer and the message are the same
    // as for a missing library.
    EXPECT_EQ(Number("external_define5", 3, {S(lib), S("fx_no_such_symbol"), Real(0)}), -1);
    // Exactly two reports, one for each failed definition above, which also shows that the loop
    // before them reported nothing.
    EXPECT_EQ(ErrorMessages(), std::vector<std::string>(2, "Error defining an external function."));
}

TEST_F(ExternalBuiltins, DefineChecksItsArguments)
{
    struct Case {
        const char* what;
        std::vector<RValue> args;
        const char* message;
    };
    const std::string lib = LibraryName();
    std::vector<RValue> seventeen = {S(lib), S("fx_real16"), Real(0), Real(0), Real(17)};
    // 22 is the five fixed arguments plus 17 types. The stated count and the real one agree, so
    // the definition gets past the count check and is refused by the limit of 16.
    seventeen.resize(22, Real(0));
    std::vector<RValue> textAmongSix = {S(lib), S("fx_real6"), Real(0), Real(0), Real(6)};
    // One string in fourth place among six parameters is enough for the refusal.
    for (int t : {0, 0, 0, 1, 0, 0}) textAmongSix.push_back(Real(t));
    std::vector<Case> cases;
    cases.push_back({"four arguments", {S(lib), S("fx_r_"), Real(0), Real(0)},
                     "Wrong number of arguments to external_define()"});
    // The fifth argument announces two types but one follows, six arguments in place of seven.
    cases.push_back({"a count that does not match", {S(lib), S("fx_r_rr"), Real(0), Real(0), Real(2), Real(0)},
                     "Wrong number of arguments to external_define()"});
    // Adding the five fixed arguments to 2147483647 does not fit a 32-bit int. The mismatch must
    // still be reported as a wrong count.
    cases.push_back({"a count that wraps", {S(lib), S("fx_r_"), Real(0), Real(0), Real(2147483647)},
                     "Wrong number of arguments to external_define()"});
    cases.push_back({"seventeen arguments", std::move(seventeen), "DLL functions can have at most 16 arguments"});
    cases.push_back({"a string among six", std::move(textAmongSix),
                     "DLL functions with more than 4 arguments cannot have string arguments"});
    cases.push_back({"a missing library", {S("no_such_library.so"), S("fx_r_"), Real(0), Real(0), Real(0)},
                     "Error defining an external function."});
    for (Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Drops the previous case's report, so that the comparison below sees the message of this
        // case alone.
        m_lines.clear();
        EXPECT_EQ(Number("external_define", -1, std::move(c.args)), -1);
        EXPECT_EQ(ErrorMessages(), std::vector<std::string>{c.message});
    }
    // A refused definition is reported without asking the process to exit.
    EXPECT_TRUE(code_exec_test::ExitStatuses().empty());
}

TEST_F(ExternalBuiltins, CallChecksItsIndexAndArgumentCount)
{
    const double index = Define("fx_r_rr", 0, 0, {0, 0});
    ASSERT_GE(index, 0);
    // A correct call first, 1 + 2 = 3, so the zeros expected below come from the checks and not
    // from a function that fails to work.
    RValue r = CallAny(index, {Real(1), Real(2)});
    EXPECT_EQ(r.val, 3);
    FREE_RValue(&r);
    struct Case {
        const char* what;
        double index;
        int count;
        double expected;
    };
    // A negative index answers -1, while a wrong argument count or an index past the table answers
    // 0. DLL_FunctionCount() is used as the first index past the end.
    const Case cases[] = {
        {"too few", index, 1, 0},
        {"too many for the function", index, 3, 0},
        {"more than sixteen", index, 17, 0},
        {"a negative index", -1, 2, -1},
        {"an index past the table", static_cast<double>(DLL_FunctionCount()), 2, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<RValue> args;
        for (int i = 0; i < c.count; ++i) args.push_back(Real(i + 1));
        RValue result = CallAny(c.index, std::move(args));
        EXPECT_EQ(KIND_RValue(&result), VALUE_REAL);
        EXPECT_EQ(result.val, c.expected);
        FREE_RValue(&result);
    }
    // No index at all.
    EXPECT_EQ(Number("external_call", -1, {}), 0);
    // Unlike a bad definition, a bad call is silent and shows itself through its result alone.
    EXPECT_TRUE(ErrorMessages().empty());
}

TEST_F(ExternalBuiltins, FreeClosesTheLibraryForEveryFunctionDefinedFromIt)
{
    // Two functions from one library, defined through the variadic form and a fixed form, to show
    // that a single external_free reaches both.
    const double sum = Define("fx_r_rr", 0, 0, {0, 0});
    const double text = Number("external_define1", 4, {S(LibraryName()), S("fx_s_r"), Real(0), Real(1)});
    ASSERT_GE(sum, 0);
    ASSERT_GE(text, 0);
    RValue result = Run("external_free", 1, {S(LibraryName())});
    EXPECT_EQ(result.val, -7);  // no result is set
    // The indexes outlive the library: calling through them answers a real 0. That holds for the
    // string function below too, where a string result would come back from Number as -999.
    RValue r = CallAny(sum, {Real(1), Real(2)});
    EXPECT_EQ(r.val, 0);
    FREE_RValue(&r);
    EXPECT_EQ(Number("external_call1", 2, {Real(text), Real(4)}), 0);
}

}  // namespace
