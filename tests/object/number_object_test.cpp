// The Number function and the Number prototype's methods, called through
// the object runtime on Number objects, against tables whose texts come from
// Node.js (tests/object/gen/make_number_tables.js); rows where the runtime's
// own rules differ hold the runtime's text and say why. The texts in radixes
// other than 10 come from the runtime's digit loop re-done in Python
// (tests/object/gen/gen_radix_text.py).
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "js_call_fixture.h"
#include "object/standard_objects.h"
#include "value/make_value.h"
#include "value/rvalue.h"

namespace {

const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

#include "gen/number_tables.inc"
#include "gen/radix_tables.inc"

class NumberObjectTest : public js_call::StandardObjectsTest {
protected:
    // number.method(digits), digits < 0 meaning no argument.
    static std::string Format(const char* method, double number, int digits)
    {
        std::vector<RValue> args;
        if (digits >= 0) args.push_back(MakeRealValue(digits));
        QXObjectBase* receiver = Wrap(MakeRealValue(number));
        RValue text = Call(receiver, JS_Standard_Builtin_Number_Prototype, method, std::move(args));
        const std::string thrown = Thrown();
        return thrown.empty() ? TextOf(text) : thrown;
    }

    static void CheckRows(const char* method, const NumberFormatRow* begin, const NumberFormatRow* end)
    {
        for (const NumberFormatRow* row = begin; row != end; ++row)
            EXPECT_EQ(Format(method, row->number, row->digits), row->text)
                << method << "(" << row->digits << ") of " << row->number;
    }
};

// Radix 10 is the decimal ToString. The other radixes write every digit the
// digit loop gives, unrounded: 0.5 in radix 3, whose fraction never ends,
// stops where a 1280-byte buffer is full.
TEST_F(NumberObjectTest, ToStringInARadix)
{
    CheckRows("toString", std::begin(kToStringRows), std::end(kToStringRows));
    for (const RadixTextRow& row : kRadixTextRows)
        EXPECT_EQ(Format("toString", row.number, row.radix), row.text)
            << "toString(" << row.radix << ") of " << row.number;
}

TEST_F(NumberObjectTest, ToFixed) { CheckRows("toFixed", std::begin(kToFixedRows), std::end(kToFixedRows)); }

TEST_F(NumberObjectTest, ToExponential)
{
    CheckRows("toExponential", std::begin(kToExponentialRows), std::end(kToExponentialRows));
}

TEST_F(NumberObjectTest, ToPrecision)
{
    CheckRows("toPrecision", std::begin(kToPrecisionRows), std::end(kToPrecisionRows));
}

// The argument is converted with ToNumber and truncated; NaN counts as 0,
// the infinities stay; a radix is taken only from exactly one defined
// argument.
TEST_F(NumberObjectTest, DigitArgumentsAreConvertedAndChecked)
{
    const struct {
        const char* method;
        double number;
        std::vector<RValue> (*args)();
        const char* expected;
    } cases[] = {
        {"toString", 255, [] { return std::vector<RValue>{MakeStringValue("16")}; }, "ff"},
        {"toString", 255, [] { return std::vector<RValue>{MakeRealValue(16.9)}; }, "ff"},
        {"toString", 255, [] { return std::vector<RValue>{MakeRealValue(16), MakeRealValue(2)}; }, "255"},
        {"toString", 255, [] { return std::vector<RValue>{Undefined()}; }, "255"},
        {"toString", 255, [] { return std::vector<RValue>{MakeRealValue(10)}; }, "255"},
        {"toString", 255, [] { return std::vector<RValue>{MakeRealValue(1)}; },
         "RangeError: Number.prototype.toString radix must be between 2 and 36 inclusive."},
        {"toString", 255, [] { return std::vector<RValue>{MakeRealValue(37)}; },
         "RangeError: Number.prototype.toString radix must be between 2 and 36 inclusive."},
        {"toString", 255, [] { return std::vector<RValue>{MakeRealValue(kInf)}; },
         "RangeError: Number.prototype.toString radix must be between 2 and 36 inclusive."},
        {"toString", 255, [] { return std::vector<RValue>{MakeRealValue(kNaN)}; },
         "RangeError: Number.prototype.toString radix must be between 2 and 36 inclusive."},
        {"toFixed", 1.5, [] { return std::vector<RValue>{Undefined()}; }, "2"},
        {"toFixed", 1.25, [] { return std::vector<RValue>{MakeStringValue(" 1 ")}; }, "1.2"},
        {"toFixed", 1.5, [] { return std::vector<RValue>{MakeRealValue(-0.5)}; }, "2"},
        {"toFixed", 1.5, [] { return std::vector<RValue>{MakeRealValue(21)}; },
         "RangeError: Number.prototype.toFixed fraction digits should be >= 1 and <= 20"},
        {"toFixed", 1.5, [] { return std::vector<RValue>{MakeRealValue(-1)}; },
         "RangeError: Number.prototype.toFixed fraction digits should be >= 1 and <= 20"},
        {"toFixed", 1.5, [] { return std::vector<RValue>{MakeRealValue(1e10)}; },
         "RangeError: Number.prototype.toFixed fraction digits should be >= 1 and <= 20"},
        {"toExponential", 123456, [] { return std::vector<RValue>{Undefined()}; }, "1.23456e+05"},
        {"toExponential", 1.5, [] { return std::vector<RValue>{MakeRealValue(21)}; },
         "RangeError: Number.prototype.toExponential fraction digits should be >= 1 and <= 20"},
        {"toPrecision", 1.5, [] { return std::vector<RValue>{Undefined()}; }, "1.5"},
        {"toPrecision", 1.5, [] { return std::vector<RValue>{MakeRealValue(0)}; },
         "RangeError: Number.prototype.toPrecision fraction digits should be > 1 and <= 20"},
        {"toPrecision", 1.5, [] { return std::vector<RValue>{MakeRealValue(21)}; },
         "RangeError: Number.prototype.toPrecision fraction digits should be > 1 and <= 20"},
        // The digit count is checked before the number is looked at.
        {"toPrecision", kNaN, [] { return std::vector<RValue>{MakeRealValue(25)}; },
         "RangeError: Number.prototype.toPrecision fraction digits should be > 1 and <= 20"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.method) + " of " + std::to_string(c.number));
        RValue text = Call(Wrap(MakeRealValue(c.number)), JS_Standard_Builtin_Number_Prototype, c.method, c.args());
        const std::string thrown = Thrown();
        EXPECT_EQ(thrown.empty() ? TextOf(text) : thrown, c.expected);
        if (!thrown.empty()) FREE_RValue(&text);
    }
}

// toString, toLocaleString and valueOf want a Number object; the three
// formatting methods take the number of any receiver that holds one, and
// refuse a receiver that holds none.
TEST_F(NumberObjectTest, ReceiversAreChecked)
{
    QXObjectBase* proto = JS_Standard_Builtin_Number_Prototype;
    QXObjectBase* boolean = Wrap(Bool(true));
    QXObjectBase* bare = BareObject();
    const char* const kNotANumber =
        "TypeError: Cannot use Number.prototype.toString on an object which is not of type Number.";
    const struct {
        QXObjectBase* self;
        const char* method;
        const char* expected;
    } cases[] = {
        {boolean, "toString", kNotANumber},
        {nullptr, "toString", kNotANumber},
        {boolean, "toLocaleString", "TypeError: NoMessage"},
        {boolean, "valueOf", "TypeError: NoMessage"},
        {boolean, "toFixed", "1"},
        {boolean, "toPrecision", "1"},
        {bare, "toFixed", "TypeError: NoMessage"},
        {nullptr, "toExponential", "TypeError: NoMessage"},
        {proto, "toString", "0"},
        {proto, "toExponential", "0.00000e+00"},
        {Wrap(MakeRealValue(1e21)), "toLocaleString", "1e+21"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.method);
        RValue result = Call(c.self, proto, c.method);
        const std::string thrown = Thrown();
        EXPECT_EQ(thrown.empty() ? TextOf(result) : thrown, c.expected);
        if (!thrown.empty()) FREE_RValue(&result);
    }
    RValue zero = Call(Wrap(MakeRealValue(-0.0)), proto, "valueOf");
    ASSERT_EQ(KIND_RValue(&zero), VALUE_REAL);
    EXPECT_TRUE(std::signbit(zero.val));
}

TEST_F(NumberObjectTest, NumberCalledAsAFunctionConverts)
{
    QXObjectBase* number = ObjectAt(g_pGlobal, "Number");
    ASSERT_NE(number, nullptr);
    const struct {
        std::vector<RValue> (*args)();
        double expected;
    } cases[] = {
        {[] { return std::vector<RValue>{}; }, 0.0},
        {[] { return std::vector<RValue>{MakeStringValue("0x10")}; }, 16.0},
        {[] { return std::vector<RValue>{MakeStringValue(" 12.5 ")}; }, 12.5},
        {[] { return std::vector<RValue>{MakeStringValue("12px")}; }, kNaN},
        {[] { return std::vector<RValue>{Bool(true)}; }, 1.0},
        {[] { return std::vector<RValue>{Undefined()}; }, kNaN},
        {[] { return std::vector<RValue>{ObjectValue(Wrap(MakeRealValue(-7)))}; }, -7.0},
    };
    for (const auto& c : cases) {
        RValue result = CallOn(g_pGlobal, "Number", c.args());
        EXPECT_EQ(Thrown(), "");
        ASSERT_EQ(KIND_RValue(&result), VALUE_REAL);
        if (std::isnan(c.expected)) EXPECT_TRUE(std::isnan(result.val));
        else EXPECT_EQ(std::bit_cast<uint64_t>(result.val), std::bit_cast<uint64_t>(c.expected)) << c.expected;
    }
    // An object with no primitive value has no number.
    RValue result = CallOn(g_pGlobal, "Number", {ObjectValue(BareObject())});
    EXPECT_EQ(Thrown(), "TypeError: Could not convert to a number");
    EXPECT_EQ(KIND_RValue(&result), VALUE_UNDEFINED);
}

}  // namespace
