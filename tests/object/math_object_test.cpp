// The Math functions and Boolean, called through the object runtime. The
// Math results come from Node.js (tests/object/gen/make_math_tables.js);
// rows where the runtime's own rules differ hold the runtime's value and say
// why.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <string>
#include <vector>

#include "js_call_fixture.h"
#include "object/standard_objects.h"
#include "value/make_value.h"
#include "value/random.h"
#include "value/rvalue.h"

namespace {

const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

#include "gen/math_tables.inc"

// The same double, NaN included; zeros by sign.
bool SameNumber(double a, double b)
{
    if (std::isnan(a) || std::isnan(b)) return std::isnan(a) && std::isnan(b);
    return std::bit_cast<uint64_t>(a) == std::bit_cast<uint64_t>(b);
}

class MathObjectTest : public js_call::StandardObjectsTest {
protected:
    void SetUp() override
    {
        StandardObjectsTest::SetUp();
        m_math = ObjectAt(g_pGlobal, "Math");
    }
    QXObjectBase* m_math = nullptr;
};

TEST_F(MathObjectTest, FunctionsMatchTheTable)
{
    ASSERT_NE(m_math, nullptr);
    for (const MathRow& row : kMathRows) {
        std::vector<RValue> args;
        for (int i = 0; i < row.argc; ++i) args.push_back(MakeRealValue(row.args[i]));
        RValue result = CallOn(m_math, row.name, std::move(args));
        ASSERT_EQ(KIND_RValue(&result), VALUE_REAL) << row.name;
        EXPECT_TRUE(SameNumber(result.val, row.result))
            << row.name << "(" << row.args[0] << ", " << row.args[1] << ", " << row.args[2] << ") of " << row.argc
            << " gave " << result.val << ", expected " << row.result;
    }
    EXPECT_EQ(Thrown(), "");
}

// Arguments go through ToNumber; one without a number form throws the
// TypeError "NoMessage", and the function stops there.
TEST_F(MathObjectTest, ArgumentsAreConvertedToNumbers)
{
    const struct {
        const char* name;
        std::vector<RValue> (*args)();
        double expected;
    } cases[] = {
        {"abs", [] { return std::vector<RValue>{MakeStringValue(" -2.5 ")}; }, 2.5},
        {"floor", [] { return std::vector<RValue>{Undefined()}; }, kNaN},
        {"max", [] { return std::vector<RValue>{MakeStringValue("3"), Bool(true)}; }, 3},
        {"min", [] { return std::vector<RValue>{Bool(false), MakeStringValue("-1e3")}; }, -1000},
        {"pow", [] { return std::vector<RValue>{MakeStringValue("2"), MakeStringValue("10")}; }, 1024},
        {"atan2", [] { return std::vector<RValue>{MakeStringValue("0"), MakeStringValue("-1")}; }, M_PI},
    };
    for (const auto& c : cases) {
        RValue result = CallOn(m_math, c.name, c.args());
        EXPECT_EQ(Thrown(), "") << c.name;
        ASSERT_EQ(KIND_RValue(&result), VALUE_REAL) << c.name;
        EXPECT_TRUE(SameNumber(result.val, c.expected)) << c.name << " gave " << result.val;
    }
    const struct {
        const char* name;
        int bare;  // the argument that has no number form
    } refused[] = {{"abs", 0}, {"sqrt", 0}, {"round", 0}, {"max", 1}, {"min", 2}, {"pow", 0}, {"atan2", 1}};
    for (const auto& r : refused) {
        std::vector<RValue> args{MakeRealValue(1), MakeRealValue(2), MakeRealValue(3)};
        args[r.bare] = ObjectValue(BareObject());
        RValue result = CallOn(m_math, r.name, std::move(args));
        EXPECT_EQ(Thrown(), "TypeError: NoMessage") << r.name;
        EXPECT_EQ(KIND_RValue(&result), VALUE_UNDEFINED) << r.name;
    }
}

// random is the C library's generator, which the runner's start-up seeds:
// the same seed gives the same numbers, and the engine's own generator is
// not stepped.
TEST_F(MathObjectTest, RandomFollowsTheSeededCLibraryGenerator)
{
    const uint32_t engineIndex = g_RndIndex;
    std::srand(2101988);
    std::vector<double> first;
    for (int i = 0; i < 100; ++i) {
        RValue r = CallOn(m_math, "random");
        ASSERT_EQ(KIND_RValue(&r), VALUE_REAL);
        EXPECT_GE(r.val, 0.0);
        EXPECT_LE(r.val, 1.0);
        first.push_back(r.val);
    }
    std::srand(2101988);
    for (double expected : first) EXPECT_EQ(CallOn(m_math, "random").val, expected);
    EXPECT_NE(first.front(), first.back());
    EXPECT_EQ(g_RndIndex, engineIndex);
}

TEST_F(MathObjectTest, BooleanCalledAsAFunctionGivesTheTruthValue)
{
    const struct {
        std::vector<RValue> (*args)();
        bool expected;
    } cases[] = {
        {[] { return std::vector<RValue>{}; }, false},
        {[] { return std::vector<RValue>{MakeStringValue("")}; }, false},
        {[] { return std::vector<RValue>{MakeStringValue("0")}; }, true},
        {[] { return std::vector<RValue>{MakeStringValue("false")}; }, true},
        {[] { return std::vector<RValue>{MakeRealValue(kNaN)}; }, false},
        {[] { return std::vector<RValue>{MakeRealValue(-0.0)}; }, false},
        {[] { return std::vector<RValue>{MakeRealValue(-2)}; }, true},
        {[] { return std::vector<RValue>{Undefined()}; }, false},
        {[] { return std::vector<RValue>{ObjectValue(Wrap(Bool(false)))}; }, true},  // any object is true
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        RValue result = CallOn(g_pGlobal, "Boolean", cases[i].args());
        ASSERT_EQ(KIND_RValue(&result), VALUE_BOOL) << i;
        EXPECT_EQ(result.val, cases[i].expected ? 1.0 : 0.0) << i;
    }
}

TEST_F(MathObjectTest, BooleanPrototypeMethodsReadThePrimitiveValue)
{
    QXObjectBase* proto = JS_Standard_Builtin_Boolean_Prototype;
    QXObjectBase* noValue = BareObject("Boolean");
    const struct {
        QXObjectBase* self;
        const char* text;    // toString
        double value;        // valueOf: 1, 0, or -1 for the result left alone
        const char* thrown;  // by both, for a receiver of another class
    } cases[] = {
        {proto, "false", 0, nullptr},
        {Wrap(Bool(true)), "true", 1, nullptr},
        {Wrap(Bool(false)), "false", 0, nullptr},
        {noValue, "unknown-bool", -1, nullptr},
        {Wrap(MakeRealValue(1)), nullptr, 0, "object is not a Boolean"},
        {nullptr, nullptr, 0, "object is not a Boolean"},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        const auto& c = cases[i];
        const std::string text = TextOf(Call(c.self, proto, "toString"));
        EXPECT_EQ(Thrown().empty() ? text : "", c.text != nullptr ? c.text : "");
        RValue value = Call(c.self, proto, "valueOf");
        const std::string thrown = Thrown();
        if (c.thrown != nullptr) {
            EXPECT_EQ(thrown, std::string("TypeError: Boolean.valueOf : ") + c.thrown);
            RValue again = Call(c.self, proto, "toString");
            EXPECT_EQ(Thrown(), std::string("TypeError: Boolean.toString : ") + c.thrown);
            FREE_RValue(&again);
        } else if (c.value < 0) {
            EXPECT_EQ(KIND_RValue(&value), VALUE_UNDEFINED);
        } else {
            ASSERT_EQ(KIND_RValue(&value), VALUE_BOOL);
            EXPECT_EQ(value.val, c.value);
        }
        FREE_RValue(&value);
    }
}

}  // namespace
