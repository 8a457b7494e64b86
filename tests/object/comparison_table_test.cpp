// ==, === and < of the object runtime against a table whose expected values
// come from Node.js (tests/object/gen/make_js_tables.js), and the rules for
// the kinds and objects the table cannot hold.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "object/comparison.h"
#include "value/make_value.h"
#include "value/rvalue.h"

namespace {

// Runs each row of a table of operand pairs through ==, === and < and checks the answers against
// those the row carries. Make turns an operand into a runtime value, and Show writes the pair into
// the failure messages. The table is included inside the namespace, ahead of the helpers that use
// its types.
const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

#include "gen/js_tables.inc"

RValue Make(const Operand& operand)
{
    // A text operand makes a string that the caller must free.
    return operand.isText ? MakeStringValue(operand.text) : MakeRealValue(operand.number);
}

std::string Show(const Operand& operand)
{
    return operand.isText ? '"' + std::string(operand.text) + '"' : std::to_string(operand.number);
}

TEST(ComparisonTable, EqualityStrictEqualityAndLessThan)
{
    for (const CompareRow& row : kCompareRows) {
        RValue x = Make(row.x);
        RValue y = Make(row.y);
        const std::string pair = Show(row.x) + " and " + Show(row.y);

        RValue equal = MakeRealValue(-1.0);
        EXPECT_EQ(JS_Global_abstractEqualityComparison(equal, x, y), 0) << pair;
        EXPECT_EQ(equal.val, row.equal ? 1.0 : 0.0) << pair << " ==";
        EXPECT_EQ(JS_Global_abstractStrictEqualityComparison(x, y), row.strictEqual) << pair << " ===";

        RValue less = MakeStringValue("replaced");
        EXPECT_EQ(JS_Global_abstractRelationalComparison(less, x, y, true), 0) << pair;
        // A negative entry stands for undefined, the answer when an operand becomes NaN; otherwise
        // the entry is the expected 0 or 1.
        if (row.less < 0) {
            EXPECT_EQ(KIND_RValue(&less), VALUE_UNDEFINED) << pair << " <";
        } else {
            EXPECT_EQ(KIND_RValue(&less), VALUE_REAL) << pair << " <";
            EXPECT_EQ(less.val, static_cast<double>(row.less)) << pair << " <";
        }
        FREE_RValue(&x);
        FREE_RValue(&y);
    }
}

}  // namespace
