// The random-number and arithmetic built-ins, called by name through the
// function table. Expected values come from tests/value/gen/gen_random_math.py
// (an independent Python model: WELL512, the draws, ties-to-even rounding,
// float32 emulation), or from the rules' own worked examples.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <limits>
#include <numbers>
#include <string>
#include <vector>

#include "builtin_call.h"
#include "code/function_table.h"
#include "platform/clock.h"
#include "registration_check.h"
#include "value/builtins_math.h"
#include "value/builtins_random_math.h"
#include "value/random.h"
#include "value_test_support.h"

namespace {

using value_test::ErrorCapture;
using value_test::RefCount;

const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

// The int64_t parameter makes the result a VALUE_INT64 whatever the type of the literal at the
// call, so Int64(3) and QXRValue(3.0) are equal numbers of different kinds.
QXRValue Int64(int64_t n)
{
    return QXRValue(n);
}

// Takes a reference because KIND_RValue needs an address, which lets a test ask for the kind of a
// temporary such as the result of Call. The temporary lives until the end of the full expression,
// long enough for the read.
uint32_t Kind(const RValue& v)
{
    return KIND_RValue(&v);
}

// Equal as numbers, NaN equal to NaN, and a zero of the same sign.
void ExpectSameNumber(double got, double want)
{
    // NaN is unequal to everything, itself included, so EXPECT_EQ could never pass for it and the
    // test has to ask isnan instead.
    if (std::isnan(want)) {
        EXPECT_TRUE(std::isnan(got)) << got;
        return;
    }
    EXPECT_EQ(got, want);
    // -0.0 == 0.0 holds, so the comparison above cannot tell the two zeros apart. round(-0.5)
    // wants 0.0, for example, and a result of -0.0 is caught only by the sign bit.
    if (want == 0.0) {
        EXPECT_EQ(std::signbit(got), std::signbit(want));
    }
}

// Within `ulps` units in the last place of the single-precision value want:
// the C library's float functions are not all correctly rounded.
void ExpectNearFloat(double got, double want, int ulps)
{
    // The magnitude is used so that the step towards infinity moves away from zero for negative
    // values too. For a want of 0.5 the step is 2^-24, about 5.96e-8, and the tolerance is that
    // times ulps.
    const float w = std::fabs(static_cast<float>(want));
    const double ulp = static_cast<double>(std::nextafter(w, std::numeric_limits<float>::infinity()) - w);
    EXPECT_NEAR(got, want, ulps * ulp);
}

// Registers the built-ins afresh for each test and puts the process-wide generator back
// afterwards. Tests reach a built-in through Call, which returns the whole value, or Number, which
// also demands a VALUE_REAL. gtest builds a new fixture object per test, so m_errors starts anew
// each time.
class RandomMathBuiltins : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The table is finalized before registration as well as in TearDown, so the setup does not
        // depend on an earlier suite having cleaned up.
        FINALIZE_Code_Function();
        InitMathFunctions();
    }
    void TearDown() override
    {
        FINALIZE_Code_Function();
        // The polynomial choice and the generator state outlive a test. Without this reset, a test
        // that stopped between switching to the old polynomial and switching back would change the
        // draws of the tests after it.
        ChangeToOldPoly(false);
        InitRandom(0);
    }

    static TRoutine Routine(const char* name)
    {
        return test_support::BuiltinRoutine(name);
    }

    // Calls the built-in with that name; the result value, which starts as
    // undefined, as compiled code prepares it.
    static QXRValue Call(const char* name, std::vector<QXRValue> args = {})
    {
        // A new result for each call means that nothing left by an earlier built-in can be
        // mistaken for this one's answer.
        QXRValue result;
        test_support::RunBuiltin(result, name, args);
        return result;
    }

    static double Number(const char* name, std::vector<QXRValue> args = {})
    {
        const QXRValue r = Call(name, std::move(args));
        // The check is not fatal: a wrong kind marks the test as failed, but val is still read and
        // returned, so the caller's own comparison may fail as well.
        EXPECT_EQ(KIND_RValue(&r), VALUE_REAL) << name;
        return r.val;
    }

    ErrorCapture m_errors;
};

// One expected registration. An argCount of -1 stands for a built-in that takes a variable number
// of arguments, as with min and choose.
struct Entry {
    const char* name;
    int argCount;
};

// The block in registration order, with the argument counts.
constexpr Entry kBlock[] = {
    {"random", 1}, {"random_range", 2}, {"irandom", 1}, {"irandom_range", 2}, {"random_use_old_version", 1},
    {"random_set_seed", 1}, {"random_get_seed", 0}, {"randomize", 0}, {"randomise", 0},
    {"abs", 1}, {"round", 1}, {"floor", 1}, {"ceil", 1}, {"sign", 1}, {"frac", 1}, {"sqrt", 1}, {"sqr", 1},
    {"exp", 1}, {"ln", 1}, {"log2", 1}, {"log10", 1},
    {"sin", 1}, {"cos", 1}, {"tan", 1}, {"arcsin", 1}, {"arccos", 1}, {"arctan", 1}, {"arctan2", 2},
    {"dsin", 1}, {"dcos", 1}, {"dtan", 1}, {"darcsin", 1}, {"darccos", 1}, {"darctan", 1}, {"darctan2", 2},
    {"degtorad", 1}, {"radtodeg", 1}, {"power", 2}, {"logn", 2}, {"min", -1}, {"max", -1}, {"min3", 3},
    {"max3", 3}, {"mean", -1}, {"median", -1}, {"choose", -1}, {"clamp", 3}, {"lerp", 3},
};

TEST_F(RandomMathBuiltins, EveryNameResolvesInBlockOrderAndRuns)
{
    ASSERT_EQ(std::size(kBlock), 48u);
    // Only the first id is looked up by name; the others are expected to follow without gaps, so
    // irandom must sit at first + 2. Adding, removing or moving a built-in in the block means
    // changing kBlock and the count of 48 together.
    int first = -1;
    ASSERT_TRUE(Code_Function_Find("random", &first));
    for (size_t i = 0; i < std::size(kBlock); ++i) {
        const Entry& e = kBlock[i];
        SCOPED_TRACE(e.name);
        TRoutine routine = nullptr;
        // A fatal assertion inside a helper returns from the helper only. This wrapper stops the
        // test as well, so routine is not called when the record was wrong.
        ASSERT_NO_FATAL_FAILURE(
                test_support::ExpectRecord(first + static_cast<int>(i), e.name, e.argCount, 0, &routine));
        ASSERT_NE(routine, nullptr);
        // Every body answers a number for arguments of 0.5 (two of them for
        // the variadic ones).
        std::vector<QXRValue> args(e.argCount < 0 ? 2 : e.argCount, QXRValue(0.5));
        // The value 0.5 lies inside the domain of sqrt, arcsin and arccos, so one argument value
        // suits the whole block and the error list must still be empty after the loop.
        QXRValue result;
        routine(result, nullptr, nullptr, static_cast<int>(args.size()), static_cast<RValue*>(args.data()));
        EXPECT_EQ(KIND_RValue(&result), VALUE_REAL);
    }
    EXPECT_TRUE(m_errors.Messages().empty());
    // The twin names share one body.
    EXPECT_EQ(Routine("randomize"), Routine("randomise"));
    EXPECT_EQ(Routine("min3"), Routine("min"));
    EXPECT_EQ(Routine("max3"), Routine("max"));
}

// --- random numbers ---

struct Sequence {
    const char* name;
    uint32_t seed;
    std::vector<QXRValue> args;
    std::vector<double> values;
};

TEST_F(RandomMathBuiltins, DrawsFollowTheSeededGenerator)
{
    // Rows that share a seed show how the bounds are used. With seed 42 the first draw is about
    // 0.02773865 of the span: -5 + 22.5 * 0.02773865 = -4.37588, and for the reversed bounds 10
    // and 0 it is 0.277386, measured from the lower bound. irandom includes its argument, since
    // irandom(6) reaches 6, and irandom(-6) gives the same draws negated.
    const std::vector<Sequence> kRandomSequences = {
    {"random", 12345u, {100.0},
     {39.950493490323424, 12.580747343599796, 50.7937133545056, 47.81787961255759, 42.53179500810802, 4.189594439230859, 64.9788299575448, 76.60209238529205, 73.0112848104909, 40.09757093153894, 29.549354361370206, 2.3131242021918297, 68.13664226792753, 13.481609686277807, 30.08900280110538, 18.572428077459335, 36.84493398759514, 77.6522534666583, 81.04612082242966, 26.546593103557825}},
    {"random_range", 42u, {-5.0, 17.5},
     {-4.375880393781699, 8.49047883064486, 10.03809005196672, 14.36095783195924, 13.990021694335155, 9.995360503089614, 11.423285675118677, -2.064836677745916, 8.440517312847078, 3.7851711123948917, 13.860852433135733, 14.934459842625074, 15.260440988931805, 14.377525732270442, 1.8348866986343637, -2.612339276820421, 8.885437408462167, -2.4229753727559, 4.382093936437741, 0.3125168924452737}},
    {"random_range", 42u, {10.0, 0.0},
     {0.2773864916525781, 5.995768369175494, 6.683595578651875, 8.60487014753744, 8.440009641926736, 6.6646046680398285, 7.299238077830523, 1.3045170321129262, 5.973563250154257, 3.9045204943977296, 8.38260108139366, 8.859759930055588, 9.004640439525247, 8.612233658786863, 3.0377274216152728, 1.0611825436353683, 6.171305514872074, 1.1453442787751555, 4.169819527305663, 2.361118618864566}},
    {"irandom", 2024u, {6.0},
     {6.0, 1.0, 0.0, 4.0, 0.0, 2.0, 2.0, 4.0, 0.0, 4.0, 2.0, 3.0, 1.0, 2.0, 0.0, 6.0, 2.0, 0.0, 3.0, 1.0}},
    {"irandom", 2024u, {-6.0},
     {-6.0, -1.0, 0.0, -4.0, 0.0, -2.0, -2.0, -4.0, 0.0, -4.0, -2.0, -3.0, -1.0, -2.0, 0.0, -6.0, -2.0, 0.0, -3.0, -1.0}},
    {"irandom", 99u, {1000000000000.0},
     {828749998889.0, 630265850240.0, 328695120712.0, 123459448458.0, 889879089267.0, 137600153853.0, 919084613423.0, 106545478837.0, 759198385653.0, 394025175678.0, 724038455369.0, 878650738350.0, 899872409186.0, 900663816098.0, 447174185365.0, 689013431071.0, 923921448830.0, 944750578845.0, 976912514475.0, 649941134986.0}},
    {"irandom_range", 42u, {7.0, -3.0},
     {1.0, -1.0, 3.0, -3.0, 7.0, 5.0, 3.0, 7.0, -3.0, -3.0, 2.0, 2.0, -1.0, -3.0, 3.0, 2.0, 0.0, -3.0, 2.0, 4.0}},
    {"irandom_range", 3735928559u, {1000.0, 2000.0},
     {1409.0, 1835.0, 1002.0, 1589.0, 1331.0, 1210.0, 1744.0, 1484.0, 1968.0, 1705.0, 1342.0, 1164.0, 1186.0, 1631.0, 1428.0, 1960.0, 1205.0, 1199.0, 1774.0, 1203.0}},
    };
    // Limits of the 64-bit range. NaN acts here as a hugely negative bound: irandom(NaN) mirrors
    // the INT64_MAX row, and irandom_range from NaN gives the same draws as from INT64_MIN.
    // Results are reals, so INT64_MAX comes back as 9.223372036854776e18, the nearest double.
    const std::vector<Sequence> kExtremeSequences = {
    {"irandom", 3u, {kNaN},
     {-9.494636036697617e+17, -6.26536311261005e+17, -6.37650575827792e+17, -6.025024609747267e+18, -5.843393141464703e+18}},
    {"irandom", 3u, {Int64(INT64_MAX)},
     {9.494636036697617e+17, 6.26536311261005e+17, 6.37650575827792e+17, 6.025024609747267e+18, 5.843393141464703e+18}},
    {"irandom_range", 4u, {kNaN, 9.2e+18},
     {-1.5639755444096752e+16, -3.1590511732241146e+17, -1.7841247843900708e+18, -1.666303731422619e+18, -5.920481744262749e+18}},
    {"irandom_range", 4u, {Int64(INT64_MIN), Int64(INT64_MAX)},
     {-1.5639755444096752e+16, -3.1590511732241146e+17, -1.7841247843900708e+18, -1.666303731422619e+18, -5.920481744262749e+18}},
    {"irandom_range", 4u, {Int64(INT64_MAX), Int64(INT64_MAX)},
     {9.223372036854776e+18, 9.223372036854776e+18, 9.223372036854776e+18, 9.223372036854776e+18, 9.223372036854776e+18}},
    };
    for (const std::vector<Sequence>* table : {&kRandomSequences, &kExtremeSequences}) {
        for (const Sequence& s : *table) {
            SCOPED_TRACE(std::string(s.name) + " seed " + std::to_string(s.seed));
            // Reseeding before each row keeps the rows independent, so one can be added or removed
            // without changing the others. A double holds each 32-bit seed exactly, including
            // 3735928559, which is above the signed range.
            Call("random_set_seed", {QXRValue(static_cast<double>(s.seed))});
            // The comparison is exact and the position counts: a built-in that used up one draw
            // more or fewer per call would shift the values that follow.
            for (size_t i = 0; i < s.values.size(); ++i) EXPECT_EQ(Number(s.name, s.args), s.values[i]) << i;
        }
    }
    EXPECT_TRUE(m_errors.Messages().empty());
}

TEST_F(RandomMathBuiltins, SeedsReadBackAndRepeat)
{
    Call("random_set_seed", {QXRValue(42.0)});
    EXPECT_EQ(Number("random_get_seed"), 42.0);
    const double a = Number("random", {QXRValue(1.0)});
    Call("random_set_seed", {QXRValue(42.0)});
    EXPECT_EQ(Number("random", {QXRValue(1.0)}), a);
    // A negative seed wraps to 32 bits and reads back unsigned, so -1 becomes 2^32 - 1 =
    // 4294967295.
    Call("random_set_seed", {QXRValue(-1.0)});
    EXPECT_EQ(Number("random_get_seed"), 4294967295.0);

    // The call answers 0 whatever it is given, so the switch has to be observed through
    // s_nRandomPoly, which the draws depend on.
    EXPECT_EQ(Number("random_use_old_version", {QXRValue(1.0)}), 0.0);
    EXPECT_EQ(s_nRandomPoly, kRandomPolyOld);
    Call("random_use_old_version", {QXRValue(0.0)});
    EXPECT_EQ(s_nRandomPoly, kRandomPoly);
}

TEST_F(RandomMathBuiltins, EmptyRangesGiveTheirOneValue)
{
    Call("random_set_seed", {QXRValue(9.0)});
    // irandom(0) has a single possible result because the bound is included. A span one too wide
    // would still give 0 about half the time, so a single round could pass by luck; five make that
    // unlikely.
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(Number("random", {QXRValue(0.0)}), 0.0);
        EXPECT_EQ(Number("random_range", {QXRValue(5.0), QXRValue(5.0)}), 5.0);
        EXPECT_EQ(Number("irandom", {QXRValue(0.0)}), 0.0);
        EXPECT_EQ(Number("irandom_range", {QXRValue(-4.0), QXRValue(-4.0)}), -4.0);
    }
}

TEST_F(RandomMathBuiltins, ClockSeedsFoldBothWords)
{
    // The rows fit (low + high) ^ swapped in 32-bit arithmetic, where low and high are the two
    // words of the time and swapped is low with its 16-bit halves exchanged. For 305419896 =
    // 0x12345678, high is 0 and 0x12345678 ^ 0x56781234 = 0x444C444C = 1145848908. For 4294967296
    // only high is set, giving 1.
    const struct {
        int64_t microseconds;
        uint32_t seed;
    } kClockSeeds[] = {
    {0LL, 0u},
    {1LL, 65537u},
    {305419896LL, 1145848908u},
    {4294967296LL, 1u},
    {1700000000123456LL, 979776580u},
    {9223372036854775807LL, 2147483649u},
    {INT64_MIN, 2147483648u},
    };
    for (const auto& c : kClockSeeds) EXPECT_EQ(Random_ClockSeed(c.microseconds), c.seed) << c.microseconds;
}

TEST_F(RandomMathBuiltins, RandomizeSeedsFromTheWallClock)
{
    using std::chrono::duration_cast;
    using std::chrono::microseconds;
    using std::chrono::system_clock;
    const auto wall = [] { return duration_cast<microseconds>(system_clock::now().time_since_epoch()).count(); };
    const int64_t before = wall();
    // Timing_Init stores the wall-clock time in g_TimingStart, so it must fall between the two
    // readings around it. Adding g_TimingStart to Timing_Time() below then gives wall-clock
    // microseconds.
    Timing_Init();
    const int64_t after = wall();
    EXPECT_GE(g_TimingStart, before);
    EXPECT_LE(g_TimingStart, after);

    // The seed comes from a clock reading taken during the call.
    const int64_t t0 = Timing_Time() + g_TimingStart;
    const double seed = Number("randomize");
    const int64_t t1 = Timing_Time() + g_TimingStart;
    bool matched = false;
    // The exact microsecond that randomize read is unknown, so each one between the readings
    // before and after the call is tried until its folded seed matches.
    for (int64_t t = t0; t <= t1 && !matched; ++t) matched = Random_ClockSeed(t) == seed;
    EXPECT_TRUE(matched) << seed;
    EXPECT_EQ(Number("random_get_seed"), seed);
    // And the generator was reseeded with it.
    const double draw = Number("random", {QXRValue(1.0)});
    // Reading the seed back shows only that it was stored. Seeding again with the same number and
    // getting the same draw shows that the generator state was built from it.
    InitRandom(static_cast<uint32_t>(seed));
    EXPECT_EQ(Number("random", {QXRValue(1.0)}), draw);
}

// --- rounding and arithmetic ---

TEST_F(RandomMathBuiltins, RoundGoesToTheNearestEvenInt32)
{
    // Ties go to the even neighbour, and whatever does not fit an int32 after rounding becomes
    // -2147483648. 2147483647.4 rounds to a value that fits, but 2147483647.5 rounds up to
    // 2147483648 and does not. -2147483648.5 is a tie that lands on the even lower limit itself.
    // -0.5 gives a positive zero, since an integer has no negative one.
    const struct {
        double x;
        double want;
    } kRoundCases[] = {
    {0.5, 0.0},
    {1.5, 2.0},
    {2.5, 2.0},
    {3.5, 4.0},
    {-0.5, 0.0},
    {-1.5, -2.0},
    {-2.5, -2.0},
    {2.4999999999999996, 2.0},
    {2.5000000000000004, 3.0},
    {-7.5, -8.0},
    {1000000000.5, 1000000000.0},
    {2147483647.0, 2147483647.0},
    {2147483647.4, 2147483647.0},
    {2147483647.5, -2147483648.0},
    {-2147483648.5, -2147483648.0},
    {-2147483648.6, -2147483648.0},
    {3000000000.0, -2147483648.0},
    {-3000000000.0, -2147483648.0},
    {kNaN, -2147483648.0},
    {kInf, -2147483648.0},
    };
    for (const auto& c : kRoundCases) {
        SCOPED_TRACE(c.x);
        ExpectSameNumber(Number("round", {QXRValue(c.x)}), c.want);
    }
}

// A call whose arguments are all plain reals, with its expected result; calls that need strings or
// other kinds are written out separately.
struct Case {
    const char* name;
    std::vector<double> args;
    double want;
};

std::vector<QXRValue> Numbers(const std::vector<double>& args)
{
    // The range constructor converts element by element, so each argument becomes a VALUE_REAL.
    return std::vector<QXRValue>(args.begin(), args.end());
}

TEST_F(RandomMathBuiltins, ArithmeticInDoublePrecision)
{
    // degtorad(180) is pi rounded to single precision, 3.1415927410125732, even though the result
    // is a double. logn takes the base first: logn(2, 1024) = 10, and base 1 divides by ln 1 = 0,
    // giving infinity. ln(0) and a fractional power of a negative number give -infinity and NaN
    // without reporting an error.
    const Case kArithmeticCases[] = {
    {"abs", {-3.25}, 3.25},
    {"floor", {-1.5}, -2.0},
    {"floor", {2.999}, 2.0},
    {"ceil", {-1.5}, -1.0},
    {"ceil", {2.001}, 3.0},
    {"sign", {-7.0}, -1.0},
    {"sign", {0.0}, 0.0},
    {"sign", {-0.0}, 0.0},
    {"sign", {1e-300}, 1.0},
    {"frac", {-1.25}, -0.25},
    {"frac", {3.75}, 0.75},
    {"sqrt", {2.0}, 1.4142135623730951},
    {"sqrt", {0.0}, 0.0},
    {"sqr", {-1.5}, 2.25},
    {"exp", {1.0}, 2.718281828459045},
    {"exp", {-2.0}, 0.1353352832366127},
    {"ln", {10.0}, 2.302585092994046},
    {"ln", {0.0}, -kInf},
    {"log2", {8.0}, 2.9999999999999996},
    {"log2", {10.0}, 3.3219280948873626},
    {"log10", {1000.0}, 3.0},
    {"log10", {2.0}, 0.3010299956639812},
    {"degtorad", {180.0}, 3.1415927410125732},
    {"degtorad", {45.0}, 0.7853981852531433},
    {"radtodeg", {1.0}, 57.29577791868205},
    {"radtodeg", {3.1415927410125732}, 180.0},
    {"power", {2.0, 10.0}, 1024.0},
    {"power", {9.0, 0.5}, 3.0},
    {"power", {-8.0, 0.3333333333333333}, kNaN},
    {"logn", {2.0, 1024.0}, 10.0},
    {"logn", {10.0, 5.0}, 0.6989700043360187},
    {"logn", {1.0, 5.0}, kInf},
    };
    for (const Case& c : kArithmeticCases) {
        SCOPED_TRACE(c.name);
        const double got = Number(c.name, Numbers(c.args));
        // exp, ln and log10 come from the C library, as Python's do.
        if (std::isfinite(c.want) && c.want != 0.0)
            EXPECT_DOUBLE_EQ(got, c.want);
        else
            ExpectSameNumber(got, c.want);
    }
    // Strings are read as numbers by every getter but the float one.
    EXPECT_EQ(Number("abs", {QXRValue("-5")}), 5.0);
    EXPECT_TRUE(m_errors.Messages().empty());
}

TEST_F(RandomMathBuiltins, TrigonometryInSinglePrecisionSnapsNoiseToZero)
{
    // In single precision sin(3.1415927410125732) is about -8.7e-8, not 0, and the snap removes
    // it; arctan(5e-06) is small enough to be snapped too. arctan2 takes y before x, so (1, -1)
    // gives 2.356, three quarters of pi. The dcos(60) value of 0.4999999701976776 is the float
    // just below 0.5.
    const Case kTrigCases[] = {
    {"sin", {3.1415927410125732}, 0.0},
    {"sin", {0.5}, 0.4794255495071411},
    {"sin", {-2.0}, -0.9092974066734314},
    {"sin", {0.0}, 0.0},
    {"cos", {1.5707963705062866}, 0.0},
    {"cos", {1.0}, 0.5403022766113281},
    {"cos", {3.1415927410125732}, -1.0},
    {"tan", {3.1415927410125732}, 0.0},
    {"tan", {0.75}, 0.9315964579582214},
    {"tan", {-1.2}, -2.5721518993377686},
    {"arcsin", {0.5}, 0.5235987901687622},
    {"arcsin", {1.0}, 1.5707963705062866},
    {"arcsin", {-0.25}, -0.252680242061615},
    {"arcsin", {0.0}, 0.0},
    {"arccos", {1.0}, 0.0},
    {"arccos", {-1.0}, 3.1415927410125732},
    {"arccos", {0.3}, 1.2661036252975464},
    {"arctan", {1.0}, 0.7853981852531433},
    {"arctan", {-3.0}, -1.249045729637146},
    {"arctan", {5e-06}, 0.0},
    {"arctan2", {1.0, 1.0}, 0.7853981852531433},
    {"arctan2", {1.0, -1.0}, 2.356194496154785},
    {"arctan2", {-1.0, -1.0}, -2.356194496154785},
    {"arctan2", {-1.0, 1.0}, -0.7853981852531433},
    {"arctan2", {0.0, -1.0}, 3.1415927410125732},
    {"arctan2", {2.0, 0.0}, 1.5707963705062866},
    {"dsin", {30.0}, 0.5},
    {"dsin", {180.0}, 0.0},
    {"dsin", {270.0}, -1.0},
    {"dsin", {-45.0}, -0.7071067690849304},
    {"dcos", {90.0}, 0.0},
    {"dcos", {60.0}, 0.4999999701976776},
    {"dcos", {270.0}, 0.0},
    {"dcos", {135.0}, -0.7071067690849304},
    {"dtan", {45.0}, 1.0},
    {"dtan", {180.0}, 0.0},
    {"dtan", {-30.0}, -0.5773502588272095},
    {"darcsin", {1.0}, 90.0},
    {"darcsin", {0.5}, 30.000001907348633},
    {"darcsin", {-1.0}, -90.0},
    {"darccos", {0.0}, 90.0},
    {"darccos", {1.0}, 0.0},
    {"darccos", {-0.5}, 120.00000762939453},
    {"darctan", {1.0}, 45.0},
    {"darctan", {-1000000000.0}, -90.0},
    {"darctan2", {1.0, 1.0}, 45.0},
    {"darctan2", {1.0, -1.0}, 135.0},
    {"darctan2", {-1.0, -1.0}, -135.0},
    {"darctan2", {-1.0, 1.0}, -45.0},
    {"darctan2", {0.0, -5.0}, 180.0},
    {"darctan2", {-3.0, 0.0}, -90.0},
    };
    for (const Case& c : kTrigCases) {
        SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.args[0]));
        const double got = Number(c.name, Numbers(c.args));
        if (c.want == 0.0)
            EXPECT_EQ(got, 0.0);  // snapped: exactly zero
        else
            ExpectNearFloat(got, c.want, 1);
        // Converting to float and back changes a double that carries more precision than a float,
        // so equality shows that the result was narrowed.
        EXPECT_EQ(got, static_cast<double>(static_cast<float>(got))) << "not a single-precision value";
    }
    EXPECT_TRUE(m_errors.Messages().empty());
}

TEST_F(RandomMathBuiltins, ValuesOutsideTheDomainAreReportedAndGiveZero)
{
    // A domain error gives 0, and the degree forms report under the radian names, so darcsin(-2)
    // names arcsin(). A refused string is different: the getter supplies 0 and the function
    // carries on with it, so sin gives 0 but dcos gives 1.
    const struct {
        const char* name;
        QXRValue arg;
        const char* message;
    } cases[] = {
        {"sqrt", QXRValue(-1.0), "Cannot apply sqrt to negative number."},
        {"sqrt", QXRValue(kNaN), "Cannot apply sqrt to negative number."},
        {"arcsin", QXRValue(1.5), "Error in function arcsin()."},
        {"arcsin", QXRValue(kNaN), "Error in function arcsin()."},
        {"darcsin", QXRValue(-2.0), "Error in function arcsin()."},
        {"arccos", QXRValue(-1.0001), "Error in function arccos()."},
        {"darccos", QXRValue(kInf), "Error in function arccos()."},
        // The float getter refuses strings.
        {"sin", QXRValue("1"), "test_fn argument 1 incorrect type (string) expecting a Number (QXGF)"},
        {"dcos", QXRValue("0"), "test_fn argument 1 incorrect type (string) expecting a Number (QXGF)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Messages pile up over the fixture's lifetime, and OnlyMessage must see just the one from
        // this call.
        m_errors.lines.clear();
        const double got = Number(c.name, {c.arg});
        EXPECT_EQ(m_errors.OnlyMessage(), c.message);
        // sin and dcos of the getter's 0.
        EXPECT_EQ(got, std::string(c.name) == "dcos" ? 1.0 : 0.0);
    }
}

// --- functions of several values ---

TEST_F(RandomMathBuiltins, MinMaxAndChooseKeepTheChosenArgumentsKind)
{
    const QXRValue text("2");
    // The count taken here is the baseline. Once Call has returned and its argument copies are
    // gone, r alone holds an extra reference, hence refs + 1; leaving the block must bring the
    // count back.
    const int32_t refs = RefCount(text);
    {
        // The string "2" is compared as the number 2 and wins against 3.0, yet the answer is the
        // string itself, sharing its storage, and not a real 2.
        const QXRValue r = Call("min", {text, QXRValue(3.0)});
        ASSERT_EQ(KIND_RValue(&r), VALUE_STRING);
        EXPECT_EQ(r.pRefString, text.pRefString);
        EXPECT_EQ(RefCount(text), refs + 1);
    }
    EXPECT_EQ(RefCount(text), refs);

    // Equal keys keep the earlier argument.
    EXPECT_EQ(Kind(Call("max", {QXRValue(1.0), QXRValue(3.0), Int64(3)})), VALUE_REAL);
    EXPECT_EQ(Kind(Call("min3", {Int64(3), QXRValue(3.0), QXRValue(4.0)})), VALUE_INT64);
    // true counts as 1 in the comparison and beats 0.5, and the result is still a boolean.
    EXPECT_EQ(Kind(Call("max", {QXRValue(true), QXRValue(0.5)})), VALUE_BOOL);
    EXPECT_EQ(Number("max3", {QXRValue(-1.0), QXRValue(7.0), QXRValue(6.0)}), 7.0);

    // min takes a NaN on either side, max never does.
    EXPECT_EQ(Number("min", {QXRValue(kNaN), QXRValue(5.0)}), 5.0);
    // The four results fit a min that keeps its current value only while that is <= the next, and
    // a max that replaces it only when the next is greater. Comparisons with NaN are false, so min
    // moves on to the next value and max stays with the first.
    EXPECT_TRUE(std::isnan(Number("min", {QXRValue(5.0), QXRValue(kNaN)})));
    EXPECT_TRUE(std::isnan(Number("max", {QXRValue(kNaN), QXRValue(5.0)})));
    EXPECT_EQ(Number("max", {QXRValue(5.0), QXRValue(kNaN)}), 5.0);

    // With no arguments the result is a real 0, and the check at the end of the test shows that no
    // error is reported.
    EXPECT_EQ(Number("min"), 0.0);
    EXPECT_EQ(Number("max"), 0.0);
    EXPECT_EQ(Number("choose"), 0.0);

    const QXRValue only = Call("choose", {text});
    ASSERT_EQ(KIND_RValue(&only), VALUE_STRING);
    EXPECT_EQ(only.pRefString, text.pRefString);
    EXPECT_TRUE(m_errors.Messages().empty());
}

TEST_F(RandomMathBuiltins, ChoosePicksWithTheGenerator)
{
    const int kChooseIndexes[] = {
    1, 1, 1, 0, 4, 4, 3, 3, 3, 0, 0, 3, 2, 4, 0, 3, 1, 3, 3, 2
    };
    // The kinds differ so that the picked position can be told from the result. Indexes count from
    // 0, so the first three picks are the string "b".
    const std::vector<QXRValue> args = {QXRValue(10.0), QXRValue("b"), Int64(30), QXRValue(true), QXRValue(50.0)};
    Call("random_set_seed", {QXRValue(7.0)});
    for (int index : kChooseIndexes) {
        const QXRValue r = Call("choose", args);
        EXPECT_EQ(KIND_RValue(&r), KIND_RValue(&args[index])) << index;
        EXPECT_EQ(r.v64, args[index].v64) << index;
    }
}

TEST_F(RandomMathBuiltins, MeanMedianClampAndLerp)
{
    // median sorts and takes position n / 2: 4, 1, 3, 2 becomes 1, 2, 3, 4 and position 2 holds 3.
    // clamp applies the low bound before the high one, so clamp(5, 10, 0) goes to 10 and then to
    // 0. lerp does not limit its amount: 10 + (0 - 10) * -1 = 20.
    const struct {
        const char* name;
        std::vector<double> args;
        double want;
    } cases[] = {
        {"mean", {}, 0.0},
        {"mean", {1, 2, 3, 4}, 2.5},
        {"mean", {-7}, -7.0},
        {"median", {}, 0.0},
        {"median", {4, 1, 3, 2}, 3.0},  // the upper middle, no averaging
        {"median", {3, 1, 2}, 2.0},
        {"median", {-1, -5, 10, 7, 0}, 0.0},
        {"median", {5}, 5.0},
        {"clamp", {5, 10, 0}, 0.0},  // low above high gives high
        {"clamp", {5, 0, 10}, 5.0},
        {"clamp", {-1, 0, 10}, 0.0},
        {"clamp", {11, 0, 10}, 10.0},
        {"clamp", {kNaN, 0, 10}, 10.0},
        {"lerp", {0, 10, 1.5}, 15.0},
        {"lerp", {0, 10, 0.5}, 5.0},
        {"lerp", {10, 0, -1}, 20.0},
        {"lerp", {2, 2, 100}, 2.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Number(c.name, Numbers(c.args)), c.want);
    }
    // mean reads the string as a number: (4 + 2) / 2 = 3.
    EXPECT_EQ(Number("mean", {QXRValue("4"), QXRValue(2.0)}), 3.0);
}

// --- direct entries ---

TEST_F(RandomMathBuiltins, DirectEntriesDrawAsTheBuiltIns)
{
    // b is used by the irandom_range rows alone; the irandom rows leave it at 0.
    const struct {
        const char* name;
        int a, b;
    } cases[] = {{"irandom", -6, 0}, {"irandom", 1000, 0}, {"irandom_range", 7, -3}, {"irandom_range", 50, 60}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const bool range = std::string(c.name) == "irandom_range";
        InitRandom(2024);
        std::vector<double> viaTable;
        for (int i = 0; i < 10; ++i) {
            std::vector<QXRValue> args = {QXRValue(static_cast<double>(c.a))};
            if (range) args.push_back(QXRValue(static_cast<double>(c.b)));
            viaTable.push_back(Number(c.name, args));
        }
        // The same seed replays the same stream, so each direct call must match the table call at
        // the same position.
        InitRandom(2024);
        for (int i = 0; i < 10; ++i)
            EXPECT_EQ(range ? QXZVL_irandom_range(c.a, c.b) : QXZVL_irandom(c.a), viaTable[static_cast<size_t>(i)]);
    }
    InitRandom(42);
    const double r = Number("random_range", {QXRValue(10.0), QXRValue(0.0)});
    const double x = Number("random", {QXRValue(3.0)});
    // Both entries draw from the one generator, so they must be called in the same order as the
    // built-ins above: the range first, then random.
    InitRandom(42);
    EXPECT_EQ(QXZVL_random_range(10.0, 0.0), r);
    EXPECT_EQ(QXZVL_random(3.0), x);

    // Unlike irandom, iScript_Random leaves its bound out: with n = 1 each draw is 0, and with n =
    // -10 the values run from -7 to -1 here, without reaching -10.
    const struct {
        uint32_t seed;
        int64_t n;
        std::vector<int64_t> values;
    } kScriptRandom[] = {
    {5u, -10LL, {-7LL, -4LL, -4LL, -1LL, -5LL, -7LL, -7LL, -4LL, -5LL, -3LL, -4LL, -1LL, -4LL, -3LL, -1LL, -7LL, -3LL, -5LL, -4LL, -6LL}},
    {5u, 1000000000000000LL, {618404792717797LL, 79554257714404LL, 420444356877714LL, 195048812698251LL, 599621807091315LL, 213163441244027LL, 5754013636847LL, 827613173970934LL, 544452808353865LL, 6048951264513LL, 103700457479654LL, 968651782817831LL, 20461131919294LL, 760925303010073LL, 973707798190141LL, 618027665298747LL, 959888817932513LL, 858548207488985LL, 792361781733074LL, 30849836624696LL}},
    {6u, 1LL, {0LL, 0LL, 0LL, 0LL, 0LL, 0LL, 0LL, 0LL, 0LL, 0LL, 0LL, 0LL, 0LL, 0LL, 0LL, 0LL, 0LL, 0LL, 0LL, 0LL}},
    };
    for (const auto& c : kScriptRandom) {
        InitRandom(c.seed);
        for (int64_t v : c.values) EXPECT_EQ(iScript_Random(c.n), v) << c.n;
    }
    InitRandom(1);
    // A bound of 0 leaves nothing to choose from and must give 0.
    EXPECT_EQ(iScript_Random(0), 0);
}

TEST_F(RandomMathBuiltins, DirectEntriesOfArithmetic)
{
    EXPECT_EQ(QXZVL_abs(-2.5), 2.5);
    EXPECT_EQ(QXZVL_sign(-0.0), 0.0);
    EXPECT_EQ(QXZVL_sign(-3.0), -1.0);
    EXPECT_EQ(QXZVL_degtorad(180.0), 3.1415927410125732);
    // Double precision, snapped below 1e-5.
    EXPECT_EQ(QXZVL_sins(std::numbers::pi), 0.0);
    // In double precision this cosine is about 6.1e-17, since pi / 2 cannot be held exactly, and
    // the snap turns it into 0.
    EXPECT_EQ(QXZVL_cos(std::numbers::pi / 2), 0.0);
    // These entries keep double precision, unlike the built-ins of the trigonometry table, where
    // sin(0.5) is 0.4794255495071411.
    EXPECT_DOUBLE_EQ(QXZVL_sins(0.5), 0.479425538604203);
    EXPECT_DOUBLE_EQ(QXZVL_cos(2.0), -0.4161468365471424);
    EXPECT_DOUBLE_EQ(QXZVL_sins(2e-5), 1.9999999998666667e-05);  // just above the snap
    EXPECT_EQ(QXZVL_sins(9.9e-6), 0.0);

    QXRValue a(4.0), b("1"), c(int64_t{9});
    // The direct entries take an array of pointers to values, whereas the table routines take the
    // values themselves in one contiguous array.
    QXRValue* values[] = {&a, &b, &c};
    QXRValue result;
    EXPECT_EQ(&QXZVL_min(result, 3, values), &result);
    EXPECT_EQ(KIND_RValue(&result), VALUE_STRING);
    // The same result object is reused, so max has to replace the string that min left there, kind
    // included.
    QXZVL_max(result, 3, values);
    EXPECT_EQ(KIND_RValue(&result), VALUE_INT64);
    EXPECT_EQ(result.v64, 9);
    // With a count of 1 only the first value can be picked, so no seed is needed.
    QXZVL_choose(result, 1, values);
    EXPECT_EQ(KIND_RValue(&result), VALUE_REAL);
    EXPECT_EQ(result.val, 4.0);
}

}  // namespace
