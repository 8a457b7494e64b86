// The geometry and vector built-ins and the shape tests, called by name
// through the function table. Expected values come from
// tests/value/gen/gen_geometry.py (float32 emulated step by step in Python)
// or are geometric facts of the chosen figures.
#include <gtest/gtest.h>

#include <cmath>
#include <iterator>
#include <limits>
#include <string>
#include <tuple>
#include <vector>

#include "builtin_call.h"
#include "code/function_table.h"
#include "registration_check.h"
#include "runtime/function_registration.h"
#include "value/builtins_geometry.h"
#include "value/value_ops.h"
#include "value_test_support.h"

namespace {

using value_test::ErrorCapture;

// NaN compares unequal to itself, so a wanted NaN has to be tested with std::isnan, as ExpectExact
// does.
const double kNaN = std::numeric_limits<double>::quiet_NaN();

// Calls the built-in with that name on number arguments; the result, which
// starts as -7 so that a body that sets none shows.
QXRValue Call(const char* name, std::vector<QXRValue> args)
{
    QXRValue result(-7.0);
    test_support::RunBuiltin(result, name, args);
    return result;
}

// The iterator range turns each double into a QXRValue. A wrong result kind is reported without
// stopping, and a built-in that sets no result shows up as -7.
double Number(const char* name, const std::vector<double>& numbers)
{
    const QXRValue r = Call(name, std::vector<QXRValue>(numbers.begin(), numbers.end()));
    EXPECT_EQ(KIND_RValue(&r), VALUE_REAL) << name;
    return r.val;
}

// One call: the arguments in the order the built-in takes them, and the number wanted back.
struct Case {
    std::vector<double> args;
    double want;
};

// Exactly, NaN included.
void ExpectExact(const char* name, const std::vector<Case>& cases)
{
    // The trace carries the case's position because many rows differ in numbers alone, and a
    // failure would otherwise not say which one it was.
    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(std::string(name) + " case " + std::to_string(i));
        const double got = Number(name, cases[i].args);
        if (std::isnan(cases[i].want))
            EXPECT_TRUE(std::isnan(got)) << got;
        else
            EXPECT_EQ(got, cases[i].want);
    }
}

// Within two units in the last place of the single-precision value wanted,
// for results that pass through the C library's float trigonometry (not
// every one of its results is correctly rounded). A zero is wanted exactly.
void ExpectNearFloat(double got, double want)
{
    // The spacing of floats depends on magnitude alone, so the sign is removed before stepping up
    // to the next float. For 10 the step is 2^-20, which allows a difference of about 1.9e-6.
    const float w = std::fabs(static_cast<float>(want));
    // The step is widened to double before it is doubled. For a wanted 0 it is the smallest float
    // above zero, about 1.4e-45, so even a tiny trigonometric residue fails.
    const double ulp = static_cast<double>(std::nextafter(w, std::numeric_limits<float>::infinity()) - w);
    EXPECT_NEAR(got, want, 2 * ulp);
}

// The counterpart of ExpectExact for trigonometric results. The tolerance is worked out again for
// each row from the value wanted there.
void ExpectNear(const char* name, const std::vector<Case>& cases)
{
    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(std::string(name) + " case " + std::to_string(i));
        ExpectNearFloat(Number(name, cases[i].args), cases[i].want);
    }
}

// Registers the built-ins afresh for each test and undoes what the tests change outside the table:
// the global epsilon and the hook that is told about it.
class GeometryBuiltins : public ::testing::Test {
protected:
    void SetUp() override
    {
        FINALIZE_Code_Function();
        InitZVLFunctions();
        // The epsilon is a global that the value operators read as well. Without saving and
        // restoring it, the 0.1 left by the epsilon test would loosen comparisons in later tests
        // and break that test's own check of the starting value.
        m_epsilon = g_ZVLMathEpsilon;
    }
    void TearDown() override
    {
        FINALIZE_Code_Function();
        g_ZVLMathEpsilon = m_epsilon;
        // The epsilon test installs a hook of its own. Clearing it keeps later calls of
        // math_set_epsilon from reaching that test's list.
        g_pSetLLVMVar = nullptr;
    }

    // Collects error messages for the length of a test, so a test can check either that none came
    // or what the one message said.
    ErrorCapture m_errors;
    double m_epsilon = 0.0;
};

// A name with the argument count its record in the function table must show.
struct Entry {
    const char* name;
    int argCount;
};

// The math area's fourth block, in registration order.
constexpr Entry kBlock[] = {
    {"point_distance", 4}, {"point_direction", 4}, {"lengthdir_x", 2}, {"lengthdir_y", 2},
    {"point_distance_3d", 6}, {"dot_product", 4}, {"dot_product_normalised", 4}, {"dot_product_normalized", 4},
    {"dot_product_3d", 6}, {"dot_product_3d_normalised", 6}, {"dot_product_3d_normalized", 6},
    {"math_set_epsilon", 1}, {"math_get_epsilon", 0}, {"angle_difference", 2},
};
// The shape tests that close the game area, in registration order.
constexpr Entry kShapeTests[] = {
    {"point_in_rectangle", 6}, {"point_in_triangle", 8}, {"point_in_circle", 5},
    {"rectangle_in_rectangle", 8}, {"rectangle_in_triangle", 10}, {"rectangle_in_circle", 7},
};

TEST_F(GeometryBuiltins, EveryNameResolvesInOrderAndRuns)
{
    // Building the tuple turns each array into a pointer, so its length has to travel with it. The
    // last element is the flag expected in the record: 0 for the math names and 1 for the shape
    // tests.
    for (const auto& [entries, count, flag] :
         {std::tuple{kBlock, std::size(kBlock), 0}, std::tuple{kShapeTests, std::size(kShapeTests), 1}}) {
        int first = -1;
        // Only the first name is looked up. The others must follow it without a gap, since entry i
        // is checked at first + i.
        ASSERT_TRUE(Code_Function_Find(entries[0].name, &first));
        for (size_t i = 0; i < count; ++i) {
            const Entry& e = entries[i];
            SCOPED_TRACE(e.name);
            ASSERT_NO_FATAL_FAILURE(test_support::ExpectRecord(first + static_cast<int>(i), e.name, e.argCount, flag));
            // Every body runs on arguments of 0.5 (math_set_epsilon sets no
            // result).
            const double r = Number(e.name, std::vector<double>(static_cast<size_t>(e.argCount), 0.5));
            // With 0.5 everywhere the vectors have a length above zero, so the normalised products
            // have no reason to give NaN. The loop also sets the epsilon to 0.5, which TearDown
            // takes back.
            EXPECT_FALSE(std::isnan(r));
        }
    }
    // The shape tests stand after the room group of the game area and right
    // before the math area, whose first name follows them when it is there.
    int shapes = -1, room = -1, math = -1, isBool = -1;
    ASSERT_TRUE(Code_Function_Find("point_in_rectangle", &shapes));
    ASSERT_TRUE(Code_Function_Find("room_next", &room));
    ASSERT_TRUE(Code_Function_Find("point_distance", &math));
    EXPECT_GT(shapes, room);
    EXPECT_LT(shapes, math);
    // is_bool may be absent. When it is registered, it has to come straight after the six shape
    // tests, at shapes + 6.
    if (Code_Function_Find("is_bool", &isBool)) {
        EXPECT_EQ(isBool, shapes + 6);
    }
    EXPECT_TRUE(m_errors.Messages().empty());
}

TEST_F(GeometryBuiltins, DistancesInSinglePrecision)
{
    // The wanted values are floats widened to double: the root of 2 is 1.41421353..., not the
    // double 1.41421356.... In the last row the square is about 1e-40, below the normal float
    // range, so it keeps few digits and the root comes back as 9.99997e-21. Flushing such values
    // to zero would give 0.
    ExpectExact("point_distance", {
    {{0.0, 0.0, 3.0, 4.0}, 5.0},
    {{7.5, -2.0, 7.5, -2.0}, 0.0},
    {{1.0, 1.0, 2.0, 2.0}, 1.4142135381698608},
    {{-100.25, 3.0, 50.5, -70.125}, 167.5494842529297},
    {{0.0, 0.0, 1e-20, 0.0}, 9.999973025467516e-21},
    });
    // In the first row 1 + 4 + 4 = 9, which gives 3. The second has equal points and must give
    // exactly 0.
    ExpectExact("point_distance_3d", {
    {{0.0, 0.0, 0.0, 1.0, 2.0, 2.0}, 3.0},
    {{1.0, 2.0, 3.0, 1.0, 2.0, 3.0}, 0.0},
    {{-1.5, 2.25, 10.0, 4.0, -7.0, 0.5}, 14.354877471923828},
    });
}

TEST_F(GeometryBuiltins, DirectionsInEveryQuadrant)
{
    // Angles are in degrees from 0 up to 360, and y grows downwards, so a target at y = -1 lies at
    // 90. From (10, 20) to (13, 16) is 3 right and 4 up, which gives 53.13. Equal points give 0.
    const std::vector<Case> kDirectionCases = {
    {{0.0, 0.0, 1.0, 0.0}, -0.0},
    {{0.0, 0.0, 0.0, -1.0}, 90.0},
    {{0.0, 0.0, 0.0, 1.0}, 270.0},
    {{0.0, 0.0, -1.0, 0.0}, 180.0},
    {{5.0, 5.0, 5.0, 5.0}, 0.0},
    {{0.0, 0.0, 1.0, -1.0}, 45.0},
    {{0.0, 0.0, -1.0, -1.0}, 135.0},
    {{0.0, 0.0, -1.0, 1.0}, 225.0},
    {{0.0, 0.0, 1.0, 1.0}, 315.0},
    {{10.0, 20.0, 13.0, 16.0}, 53.130104064941406},
    {{10.0, 20.0, 7.0, 16.0}, 126.86990356445312},
    {{10.0, 20.0, 7.0, 24.0}, 233.13009643554688},
    {{10.0, 20.0, 13.0, 24.0}, 306.8699035644531},
    {{0.0, 0.0, 1000.0, -1.0}, 0.05729576200246811},
    {{0.0, 0.0, -1000.0, 0.001}, 180.00006103515625},
    {{100.5, -3.25, -2.75, 40.125}, 202.787109375},
    };
    ExpectNear("point_direction", kDirectionCases);
    // The C++ function takes floats, so the arguments are narrowed first. Both ways must then
    // agree exactly, with no tolerance, since they run on the same machine and maths library.
    for (const Case& c : kDirectionCases) {
        const auto& a = c.args;
        EXPECT_EQ(QXZVL_point_direction(static_cast<float>(a[0]), static_cast<float>(a[1]), static_cast<float>(a[2]),
                                        static_cast<float>(a[3])),
                  Number("point_direction", a));
    }
}

TEST_F(GeometryBuiltins, LengthDirCutsNearWholeValues)
{
    // The cut works on one side only: 5.00001 becomes 5, while 4.99999 stays as it is. It also
    // removes the residue at right angles, where the float nearest to a quarter turn has a cosine
    // slightly off zero, so 10 at 90 degrees gives exactly 0.
    const std::vector<Case> kLengthDirXCases = {
    {{10.0, 0.0}, 10.0},
    {{10.0, 90.0}, 0.0},
    {{10.0, 180.0}, -10.0},
    {{10.0, 270.0}, 0.0},
    {{10.0, 45.0}, 7.071067810058594},
    {{3.0, 30.0}, 2.598076105117798},
    {{7.0, 60.0}, 3.499999761581421},
    {{5.00001, 0.0}, 5.0},
    {{4.99999, 0.0}, 4.999989986419678},
    {{100.0, 1.0}, 99.98477172851562},
    {{-8.0, 135.0}, 5.656854152679443},
    {{2.5, 359.0}, 2.499619245529175},
    };
    // y grows downwards, so 10 at 90 degrees gives -10. A negative length points the opposite way:
    // -8 at 135 degrees gives a positive x and a positive y.
    const std::vector<Case> kLengthDirYCases = {
    {{10.0, 0.0}, 0.0},
    {{10.0, 90.0}, -10.0},
    {{10.0, 180.0}, 0.0},
    {{10.0, 270.0}, 10.0},
    {{10.0, 45.0}, -7.071067810058594},
    {{3.0, 30.0}, -1.5},
    {{7.0, 60.0}, -6.062178134918213},
    {{5.00001, 0.0}, 0.0},
    {{4.99999, 0.0}, 0.0},
    {{100.0, 1.0}, -1.745240569114685},
    {{-8.0, 135.0}, 5.656854152679443},
    {{2.5, 359.0}, 0.043631523847579956},
    };
    ExpectNear("lengthdir_x", kLengthDirXCases);
    ExpectNear("lengthdir_y", kLengthDirYCases);
    // Both lists are walked with one index, and the direct calls take their arguments from the x
    // list. The y list must therefore keep the same length and the same arguments in the same
    // order.
    for (size_t i = 0; i < kLengthDirXCases.size(); ++i) {
        const float length = static_cast<float>(kLengthDirXCases[i].args[0]);
        const float direction = static_cast<float>(kLengthDirXCases[i].args[1]);
        EXPECT_EQ(QXZVL_lengthdir_x(length, direction), Number("lengthdir_x", kLengthDirXCases[i].args));
        EXPECT_EQ(QXZVL_lengthdir_y(length, direction), Number("lengthdir_y", kLengthDirYCases[i].args));
    }
}

// The result is the first angle minus the second, brought into the range from -180 up to but not
// including 180, so half a turn gives -180 in either order. 190.5 - (-10.25) = 200.75 becomes
// -159.25, and 725 loses two full turns to leave 5.
TEST_F(GeometryBuiltins, AngleDifferenceIsSignedAndWrapped)
{
    // The last row shows the single-precision rounding: 0.001 comes back as 2^-10, the nearest
    // multiple of 2^-14, which is the spacing of floats between 512 and 1024.
    ExpectExact("angle_difference", {
    {{10.0, 350.0}, 20.0},
    {{350.0, 10.0}, -20.0},
    {{180.0, 0.0}, -180.0},
    {{0.0, 180.0}, -180.0},
    {{90.0, 0.0}, 90.0},
    {{0.0, 90.0}, -90.0},
    {{-30.0, 30.0}, -60.0},
    {{725.0, 0.0}, 5.0},
    {{-725.0, 0.0}, -5.0},
    {{190.5, -10.25}, -159.25},
    {{0.001, 0.0}, 0.0009765625},
    });
}

TEST_F(GeometryBuiltins, DotProducts)
{
    // Double precision.
    ExpectExact("dot_product", {
    {{1.0, 2.0, 3.0, 4.0}, 11.0},
    {{0.1, 0.2, 0.3, 0.4}, 0.11000000000000001},
    {{-1.5, 2.0, 10000000000.0, 1e-10}, -15000000000.0},
    });
    // In the first row 1*4 + 2*5 + 3*6 = 32.
    ExpectExact("dot_product_3d", {
    {{1.0, 2.0, 3.0, 4.0, 5.0, 6.0}, 32.0},
    {{0.1, 0.2, 0.3, 0.4, 0.5, 0.6}, 0.32},
    });
    // Single precision; a vector of length 0 gives NaN.
    const std::vector<Case> kDotNormalisedCases = {
    {{1.0, 0.0, 0.0, 1.0}, 0.0},
    {{3.0, 4.0, 3.0, 4.0}, 1.0},
    {{1.0, 0.0, -2.0, 0.0}, -1.0},
    {{0.1, 0.2, 0.3, 0.4}, 0.9838699102401733},
    {{1.0, 0.0, 0.0, 0.0}, kNaN},
    {{2.0, 1.0, -1.0, 3.0}, 0.1414213478565216},
    };
    // A zero vector makes the division 0 / 0, hence the NaN. The last row has perpendicular
    // vectors, whose product is 0 whatever their lengths.
    const std::vector<Case> kDot3DNormalisedCases = {
    {{1.0, 2.0, 3.0, 4.0, 5.0, 6.0}, 0.9746318459510803},
    {{0.1, 0.2, 0.3, 0.4, 0.5, 0.6}, 0.9746317267417908},
    {{0.0, 0.0, 0.0, 1.0, 1.0, 1.0}, kNaN},
    {{1.0, 0.0, 0.0, 0.0, 0.0, -5.0}, 0.0},
    };
    // The two spellings are separate names in the function table, so each is run on the same
    // cases.
    ExpectExact("dot_product_normalised", kDotNormalisedCases);
    ExpectExact("dot_product_normalized", kDotNormalisedCases);
    ExpectExact("dot_product_3d_normalised", kDot3DNormalisedCases);
    ExpectExact("dot_product_3d_normalized", kDot3DNormalisedCases);
    // The double-precision forms read strings as numbers; the others refuse them.
    EXPECT_EQ(Call("dot_product", {QXRValue("3"), QXRValue(1.0), QXRValue(2.0), QXRValue(0.0)}).val, 6.0);
    // This has to come before the next call, which leaves its own message in the same capture.
    EXPECT_TRUE(m_errors.Messages().empty());
    Call("point_distance", {QXRValue("3"), QXRValue(0.0), QXRValue(0.0), QXRValue(4.0)});
    // The call must leave exactly this one message. The string "3" is refused although it reads as
    // a number, and the count of arguments in the text starts at 1.
    EXPECT_EQ(m_errors.OnlyMessage(), "test_fn argument 1 incorrect type (string) expecting a Number (QXGF)");
}

TEST_F(GeometryBuiltins, TheMathEpsilonIsSetWithinItsRange)
{
    // Static because the hook is a plain function pointer: a lambda converts to one only if it
    // captures nothing, and it can still reach a static local.
    static std::vector<std::pair<int, double>> handed;
    // A static list survives the test, so a repeated run in the same process would otherwise start
    // with the old entries.
    handed.clear();
    // The hook receives the value as an untyped pointer. It is read as a double and copied at
    // once, so the list does not depend on how long the pointer stays valid.
    g_pSetLLVMVar = [](int setting, void* value) { handed.emplace_back(setting, *static_cast<double*>(value)); };

    EXPECT_EQ(Number("math_get_epsilon", {}), 1e-10);
    // The rows form a sequence and cannot be reordered: an ignored value has to leave the epsilon
    // of the row before, which is why 1, -1 and NaN all expect 1e-11.
    const struct {
        double set;
        double after;
    } cases[] = {
        {0.0, 1e-11},  // 0 stands for 1e-11
        {1.0, 1e-11}, {-1.0, 1e-11}, {kNaN, 1e-11},  // ignored
        {0.5, 0.5},
        {1e-6, 1e-6},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.set);
        // No result: the caller's value stays.
        EXPECT_EQ(Number("math_set_epsilon", {c.set}), -7.0);
        EXPECT_EQ(Number("math_get_epsilon", {}), c.after);
    }
    // Three of the six settings reach the hook. The ignored ones are not passed on, and 0 arrives
    // as the 1e-11 it stands for, so the hook sees the value stored and not the one given.
    EXPECT_EQ(handed, (std::vector<std::pair<int, double>>{{1, 1e-11}, {1, 0.5}, {1, 1e-6}}));

    // The value operators compare within it.
    Number("math_set_epsilon", {0.25});
    // The numbers differ by 0.2, which is within 0.25, so they count as equal. With 0.1 below, the
    // same pair is different.
    EXPECT_TRUE(QXRValue(1.2) == 1);
    Number("math_set_epsilon", {0.1});
    EXPECT_FALSE(QXRValue(1.2) == 1);
}

TEST_F(GeometryBuiltins, ShapeTests)
{
    // The tested figure comes first in args and the containing one second. A rectangle is two
    // opposite corners, a triangle three corners, a circle its centre and radius. When the first
    // figure surrounds the second, the answer is 2 for a rectangle or circle but 0 for a triangle.
    const struct {
        const char* name;
        std::vector<double> args;
        double want;  // 0 outside, 1 inside, 2 overlapping
    } cases[] = {
        {"point_in_rectangle", {10, 5, 0, 0, 10, 10}, 1},  // on the right edge
        {"point_in_rectangle", {0, 0, 0, 0, 10, 10}, 1},
        {"point_in_rectangle", {10, 5, 10, 10, 0, 0}, 0},  // corners swapped: nothing is inside
        {"point_in_rectangle", {-0.001, 5, 0, 0, 10, 10}, 0},
        {"point_in_rectangle", {kNaN, 5, 0, 0, 10, 10}, 0},
        // Triangle (0, 0), (10, 0), (0, 10).
        {"point_in_triangle", {2, 2, 0, 0, 10, 0, 0, 10}, 1},
        {"point_in_triangle", {0, 0, 0, 0, 10, 0, 0, 10}, 1},  // the first corner
        {"point_in_triangle", {5, 0, 0, 0, 10, 0, 0, 10}, 1},  // an edge from the first corner
        {"point_in_triangle", {0, 5, 0, 0, 10, 0, 0, 10}, 1},
        {"point_in_triangle", {5, 5, 0, 0, 10, 0, 0, 10}, 0},  // the edge between the others
        {"point_in_triangle", {10, 0, 0, 0, 10, 0, 0, 10}, 0},
        {"point_in_triangle", {-1, 1, 0, 0, 10, 0, 0, 10}, 0},
        {"point_in_triangle", {6, 6, 0, 0, 10, 0, 0, 10}, 0},
        {"point_in_triangle", {5, 5, 0, 0, 5, 5, 10, 10}, 0},  // degenerate: holds nothing
        {"point_in_circle", {3, 4, 0, 0, 5}, 1},  // exactly on the circle
        {"point_in_circle", {3, 4.001, 0, 0, 5}, 0},
        {"point_in_circle", {7, 7, 7, 7, 0}, 1},
        {"rectangle_in_rectangle", {0, 0, 10, 10, 0, 0, 10, 10}, 1},  // itself
        {"rectangle_in_rectangle", {10, 10, 0, 0, -1, 11, 11, -1}, 1},  // both normalised
        {"rectangle_in_rectangle", {0, 0, 10, 10, 10, 0, 20, 10}, 2},  // one shared edge
        {"rectangle_in_rectangle", {0, 0, 10, 10, 10, 10, 20, 20}, 2},  // one shared corner
        {"rectangle_in_rectangle", {0, 0, 100, 100, 10, 10, 20, 20}, 2},  // large around small
        {"rectangle_in_rectangle", {0, 4, 10, 6, 4, 0, 6, 10}, 2},  // a cross: no corner inside
        {"rectangle_in_rectangle", {5, 5, 15, 15, 0, 0, 10, 10}, 2},
        {"rectangle_in_rectangle", {0, 0, 10, 10, 10.5, 0, 20, 10}, 0},
        // Triangle (0, 0), (100, 0), (0, 100).
        {"rectangle_in_triangle", {10, 10, 20, 20, 0, 0, 100, 0, 0, 100}, 1},
        {"rectangle_in_triangle", {40, 40, 60, 60, 0, 0, 100, 0, 0, 100}, 2},
        {"rectangle_in_triangle", {200, 200, 300, 300, 0, 0, 100, 0, 0, 100}, 0},
        {"rectangle_in_triangle", {-10, -10, 200, 200, 0, 0, 100, 0, 0, 100}, 0},  // triangle inside
        {"rectangle_in_circle", {-1, -1, 1, 1, 0, 0, 2}, 1},
        {"rectangle_in_circle", {3, 0, 5, 1, 0, 0, 3}, 2},  // nearest point exactly at the radius
        {"rectangle_in_circle", {4, 4, 5, 5, 0, 0, 3}, 0},
        {"rectangle_in_circle", {-10, -10, 10, 10, 0, 0, 1}, 2},  // circle inside
    };
    for (const auto& c : cases) {
        // The position comes from subtracting addresses, which works because c is a reference into
        // the array. A loop variable held by value would give a meaningless number.
        SCOPED_TRACE(std::string(c.name) + " " + std::to_string(&c - cases));
        EXPECT_EQ(Number(c.name, c.args), c.want);
    }
    // These corners run the other way round from the triangle in the table, so the answer must not
    // depend on the order in which they are given.
    EXPECT_TRUE(Point_In_Triangle(1, 1, 0, 0, 0, 10, 10, 0));
    EXPECT_FALSE(Point_In_Triangle(9, 9, 0, 0, 0, 10, 10, 0));
    EXPECT_TRUE(m_errors.Messages().empty());
}

}  // namespace
