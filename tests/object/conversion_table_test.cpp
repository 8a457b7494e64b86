// The conversions against tables whose expected values come from Node.js
// (tests/object/gen/make_js_tables.js); rows where the runtime's own rules
// differ hold the runtime's value and say why.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

#include "object/type_conversion.h"
#include "value/make_value.h"
#include "value/rvalue.h"

namespace {

// Checks number, string, int32, uint32 and boolean conversions row by row against generated
// tables. Most tests build an RValue from a row, convert it into a separate result that already
// holds something else, then check the result's kind and value. String values are freed inside the
// loop that made or received them, while real values need no release.
const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();
// The NaN the conversions make.
constexpr uint64_t kConversionNaNBits = 0x7FFFFFFFFFFFFFFF;

#include "gen/js_tables.inc"

// The same double, NaN included; zeros by sign.
bool SameNumber(double a, double b)
{
    // NaN compares unequal even to itself, so it needs its own branch; the sign test below is
    // needed because 0.0 == -0.0 is true.
    if (std::isnan(a) || std::isnan(b)) return std::isnan(a) && std::isnan(b);
    return a == b && std::signbit(a) == std::signbit(b);
}

TEST(ConversionTable, ToNumberOfText)
{
    for (const TextNumberRow& row : kTextNumberRows) {
        RValue text = MakeStringValue(row.text);
        RValue out = MakeRealValue(123.0);
        EXPECT_EQ(F_JS_ToNumber(out, text), 0) << row.text;
        EXPECT_EQ(KIND_RValue(&out), VALUE_REAL) << row.text;
        EXPECT_TRUE(SameNumber(out.val, row.number)) << '"' << row.text << "\" gave " << out.val;
        if (std::isnan(row.number)) {
            // SameNumber accepts any NaN, so the exact bit pattern is pinned separately.
            EXPECT_EQ(std::bit_cast<uint64_t>(out.val), kConversionNaNBits) << row.text;
        }
        FREE_RValue(&text);
    }
}

TEST(ConversionTable, ToNumberConvertsInPlace)
{
    RValue value = MakeStringValue(" 0x1A ");
    // Source and destination are the same RValue, so the text must be read before the result
    // overwrites it. The spaces are skipped and hex 1A gives 1 * 16 + 10 = 26.
    EXPECT_EQ(F_JS_ToNumber(value, value), 0);
    EXPECT_EQ(KIND_RValue(&value), VALUE_REAL);
    EXPECT_EQ(value.val, 26.0);
}

TEST(ConversionTable, ToStringOfNumber)
{
    for (const NumberTextRow& row : kNumberTextRows) {
        RValue number = MakeRealValue(row.number);
        RValue out = MakeRealValue(0.0);
        EXPECT_EQ(F_JS_ToString(out, &number), 0);
        // Stops the test on a wrong kind, because the next line dereferences pRefString.
        ASSERT_EQ(KIND_RValue(&out), VALUE_STRING) << row.text;
        EXPECT_STREQ(out.pRefString->get(), row.text);
        FREE_RValue(&out);
    }
}

TEST(ConversionTable, ToInt32AndToUint32OfNumber)
{
    for (const Int32Row& row : kInt32Rows) {
        RValue number = MakeRealValue(row.number);
        // Starts as a string so that the kind check proves the conversion replaced it; the
        // ToUint32 call then reuses the real left here.
        RValue out = MakeStringValue("replaced");
        EXPECT_EQ(F_JS_ToInt32(out, number), 0);
        EXPECT_EQ(KIND_RValue(&out), VALUE_REAL);
        EXPECT_EQ(out.flags, 0u);
        EXPECT_TRUE(SameNumber(out.val, row.int32)) << row.number << " gave " << out.val;
        EXPECT_EQ(F_JS_ToUint32(out, number), 0);
        EXPECT_TRUE(SameNumber(out.val, row.uint32)) << row.number << " gave " << out.val;
    }
}

TEST(ConversionTable, ToBoolean)
{
    for (const NumberBoolRow& row : kNumberBoolRows) {
        RValue number = MakeRealValue(row.number);
        EXPECT_EQ(JS_ToBoolean(number), row.value) << row.number;
    }
    for (const TextBoolRow& row : kTextBoolRows) {
        RValue text = MakeStringValue(row.text);
        EXPECT_EQ(JS_ToBoolean(text), row.value) << '"' << row.text << '"';
        FREE_RValue(&text);
    }
}

}  // namespace
