// The random-number and arithmetic built-ins, and their block of the math area's registration.
#include "value/builtins_random_math.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "code/builtin_accessor.h"
#include "code/error.h"
#include "code/function_table.h"
#include "platform/clock.h"
#include "value/builtins_math.h"
#include "value/conversion.h"
#include "value/degrees.h"
#include "value/random.h"
#include "value/rvalue.h"

uint32_t (*g_pRandomizeSeedHook)(uint32_t clockSeed) = nullptr;

namespace {

constexpr double kLog2E = 1.4426950408889634;

constexpr const char* kSqrtError = "Cannot apply sqrt to negative number.";
constexpr const char* kArcSinError = "Error in function arcsin().";
constexpr const char* kArcCosError = "Error in function arccos().";

void SetNumber(RValue& result, double value)
{
    Builtin_SetReal(&result, value);
}

// A 63-bit draw: the first generator output gives the low 32 bits, the
// second, top bit cleared, the high 31.
uint64_t Draw63()
{
    const uint64_t low = QXRandom();
    const uint64_t high = QXRandom() & 0x7FFFFFFFu;
    return (high << 32) | low;
}

// |n| as an unsigned number, INT64_MIN included.
uint64_t Magnitude(int64_t n)
{
    return n >= 0 ? static_cast<uint64_t>(n) : 0 - static_cast<uint64_t>(n);
}

// 0 to n inclusive (n to 0 for negative n). |n| + 1 is worked unsigned so
// that the extreme values of n do not overflow.
int64_t IRandom(int64_t n)
{
    const uint64_t r = Draw63() % (Magnitude(n) + 1);
    // r is below 2^63, so it fits either way; a zero stays a plain zero.
    return n >= 0 ? static_cast<int64_t>(r) : -static_cast<int64_t>(r);
}

// The smaller bound plus the draw modulo the width + 1. The width is worked
// unsigned; it wraps to 0 only for the whole 64-bit range, where every draw
// already lies inside.
int64_t IRandomRange(int64_t a, int64_t b)
{
    const int64_t low = a < b ? a : b;
    const int64_t high = a < b ? b : a;
    const uint64_t span = static_cast<uint64_t>(high) - static_cast<uint64_t>(low) + 1;
    const uint64_t draw = Draw63();
    const uint64_t r = span != 0 ? draw % span : draw;
    return static_cast<int64_t>(static_cast<uint64_t>(low) + r);
}

double RandomRange(double a, double b)
{
    const double f = fQXRandom(1.0);
    return a < b ? (b - a) * f + a : (a - b) * f + b;
}

// Results of the single-precision trigonometry below 1e-5 in magnitude are
// rounding noise of a zero (sin of pi, cos of 90 degrees): they become 0.
double Snapped(float r)
{
    return std::fabs(r) < 1e-5f ? 0.0 : static_cast<double>(r);
}

// The domain of the arc sine and cosine; outside it (NaN included) the
// error is shown and the caller answers 0.
bool InArcDomain(float x, const char* message)
{
    if (x >= -1.0f && x <= 1.0f) return true;
    Error_Show_Action(message, false);
    return false;
}

// The values of a call: a built-in's argument array or a direct entry's
// list of pointers.
struct Values {
    const RValue* args = nullptr;
    QXRValue* const* pointers = nullptr;

    const RValue* At(int i) const;
    // Value i read as a number; a built-in's argument keeps its position
    // for the getter's message.
    double Key(int i) const { return pointers != nullptr ? QXGetReal(At(i), 0) : QXGetReal(args, i); }
};

const RValue* Values::At(int i) const
{
    if (pointers != nullptr) return pointers[i];
    return &args[i];
}

// min and max: the result is a copy of the chosen value with its kind. For
// min a later value replaces unless its key is >= the current one (so NaN
// on either side replaces); for max only a strictly greater key replaces.
// Equal keys keep the earlier value.
void PickExtreme(RValue* result, int n, const Values& values, bool largest)
{
    if (n <= 0) {
        Builtin_SetReal(result, 0.0);
        return;
    }
    ASSIGN_RValue(result, values.At(0));
    double key = values.Key(0);
    for (int i = 1; i < n; ++i) {
        const double k = values.Key(i);
        const bool replace = largest ? k > key : !(k >= key);
        if (replace) {
            ASSIGN_RValue(result, values.At(i));
            key = k;
        }
    }
}

void Choose(RValue* result, int n, const Values& values)
{
    if (n <= 0) {
        Builtin_SetReal(result, 0.0);
        return;
    }
    // The draw passes through single precision, which may round a large one
    // up to n; that one is held at the last value.
    int64_t index = static_cast<int64_t>(static_cast<float>(QXRandom(n)));
    if (index >= n) index = n - 1;
    ASSIGN_RValue(result, values.At(static_cast<int>(index)));
}

// 0 for equal values and for a NaN difference, else the sign of a - b.
int CompareDoubles(const void* a, const void* b)
{
    const double d = *static_cast<const double*>(a) - *static_cast<const double*>(b);
    if (d == 0.0 || std::isnan(d)) return 0;
    return d > 0.0 ? 1 : -1;
}

// --- random numbers ---

void F_Random(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    SetNumber(result, fQXRandom(QXGetReal(args, 0)));
}

void F_RandomRange(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    const double a = QXGetReal(args, 0);
    const double b = QXGetReal(args, 1);
    SetNumber(result, RandomRange(a, b));
}

void F_IRandom(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    SetNumber(result, static_cast<double>(IRandom(QXGetInt64(args, 0))));
}

void F_IRandomRange(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    const int64_t a = QXGetInt64(args, 0);
    const int64_t b = QXGetInt64(args, 1);
    SetNumber(result, static_cast<double>(IRandomRange(a, b)));
}

void F_RandomUseOldVersion(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    ChangeToOldPoly(QXGetInt32(args, 0) > 0);
    SetNumber(result, 0.0);
}

void F_RandomSetSeed(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    InitRandom(QXGetUint32(args, 0));
    SetNumber(result, 0.0);
}

void F_RandomGetSeed(RValue& result, CInstance*, CInstance*, int, RValue*)
{
    SetNumber(result, static_cast<double>(g_nRandSeed));
}

void F_Randomize(RValue& result, CInstance*, CInstance*, int, RValue*)
{
    // The absolute clock in microseconds; summed unsigned, as only its bits
    // matter.
    const uint64_t t = static_cast<uint64_t>(Timing_Time()) + static_cast<uint64_t>(g_TimingStart);
    uint32_t seed = Random_ClockSeed(static_cast<int64_t>(t));
    if (g_pRandomizeSeedHook != nullptr) seed = g_pRandomizeSeedHook(seed);
    InitRandom(seed);
    SetNumber(result, static_cast<double>(seed));
}

// --- rounding, powers and logarithms ---

void F_Abs(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    SetNumber(result, std::fabs(QXGetReal(args, 0)));
}

void F_Round(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    SetNumber(result, static_cast<double>(Builtin_RoundDouble(QXGetReal(args, 0))));
}

void F_Floor(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    SetNumber(result, std::floor(QXGetReal(args, 0)));
}

void F_Ceil(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    SetNumber(result, std::ceil(QXGetReal(args, 0)));
}

void F_Sign(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    SetNumber(result, QXZVL_sign(QXGetReal(args, 0)));
}

void F_Frac(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    double whole;
    SetNumber(result, std::modf(QXGetReal(args, 0), &whole));
}

void F_Sqrt(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    const double x = QXGetReal(args, 0);
    if (!(x >= 0.0)) {
        Error_Show_Action(kSqrtError, false);
        SetNumber(result, 0.0);
        return;
    }
    SetNumber(result, std::sqrt(x));
}

void F_Sqr(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    const double x = QXGetReal(args, 0);
    SetNumber(result, x * x);
}

void F_Exp(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    SetNumber(result, std::exp(QXGetReal(args, 0)));
}

void F_Ln(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    SetNumber(result, std::log(QXGetReal(args, 0)));
}

void F_Log2(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    SetNumber(result, std::log(QXGetReal(args, 0)) * kLog2E);
}

void F_Log10(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    SetNumber(result, std::log10(QXGetReal(args, 0)));
}

// --- trigonometry, single precision ---

void F_Sin(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    SetNumber(result, Snapped(std::sin(QXGetFloat(args, 0))));
}

void F_Cos(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    SetNumber(result, Snapped(std::cos(QXGetFloat(args, 0))));
}

void F_Tan(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    SetNumber(result, Snapped(std::tan(QXGetFloat(args, 0))));
}

void F_ArcSin(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    const float x = QXGetFloat(args, 0);
    SetNumber(result, InArcDomain(x, kArcSinError) ? Snapped(std::asin(x)) : 0.0);
}

void F_ArcCos(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    const float x = QXGetFloat(args, 0);
    SetNumber(result, InArcDomain(x, kArcCosError) ? Snapped(std::acos(x)) : 0.0);
}

void F_ArcTan(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    SetNumber(result, Snapped(std::atan(QXGetFloat(args, 0))));
}

// arctan2(y, x): the angle of the point (x, y).
void F_ArcTan2(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    const float y = QXGetFloat(args, 0);
    const float x = QXGetFloat(args, 1);
    SetNumber(result, Snapped(std::atan2(y, x)));
}

void F_DSin(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    SetNumber(result, Snapped(std::sin(QXGetFloat(args, 0) * kDegToRad)));
}

void F_DCos(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    SetNumber(result, Snapped(std::cos(QXGetFloat(args, 0) * kDegToRad)));
}

void F_DTan(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    SetNumber(result, Snapped(std::tan(QXGetFloat(args, 0) * kDegToRad)));
}

void F_DArcSin(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    const float x = QXGetFloat(args, 0);
    SetNumber(result, InArcDomain(x, kArcSinError) ? Snapped(std::asin(x) * kRadToDeg) : 0.0);
}

void F_DArcCos(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    const float x = QXGetFloat(args, 0);
    SetNumber(result, InArcDomain(x, kArcCosError) ? Snapped(std::acos(x) * kRadToDeg) : 0.0);
}

void F_DArcTan(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    SetNumber(result, Snapped(std::atan(QXGetFloat(args, 0)) * kRadToDeg));
}

void F_DArcTan2(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    const float y = QXGetFloat(args, 0);
    const float x = QXGetFloat(args, 1);
    SetNumber(result, Snapped(std::atan2(y, x) * kRadToDeg));
}

// --- conversions and functions of several values ---

void F_DegToRad(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    SetNumber(result, QXGetReal(args, 0) * kDegToRadDouble);
}

void F_RadToDeg(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    SetNumber(result, QXGetReal(args, 0) * kRadToDegDouble);
}

void F_Power(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    const double base = QXGetReal(args, 0);
    const double exponent = QXGetReal(args, 1);
    SetNumber(result, std::pow(base, exponent));
}

// logn(base, x)
void F_Logn(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    const double base = QXGetReal(args, 0);
    const double x = QXGetReal(args, 1);
    SetNumber(result, std::log(x) / std::log(base));
}

void F_Min(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    PickExtreme(&result, argc, Values{args, nullptr}, false);
}

void F_Max(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    PickExtreme(&result, argc, Values{args, nullptr}, true);
}

void F_Mean(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    if (argc <= 0) {
        SetNumber(result, 0.0);
        return;
    }
    double sum = 0.0;
    for (int i = 0; i < argc; ++i) sum += QXGetReal(args, i);
    SetNumber(result, sum / argc);
}

// The upper middle of the sorted values; no averaging for an even count.
void F_Median(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    if (argc <= 0) {
        SetNumber(result, 0.0);
        return;
    }
    std::vector<double> values(static_cast<size_t>(argc));
    for (int i = 0; i < argc; ++i) values[static_cast<size_t>(i)] = QXGetReal(args, i);
    // qsort stays within the array whatever a NaN does to the ordering.
    std::qsort(values.data(), values.size(), sizeof(double), CompareDoubles);
    SetNumber(result, values[static_cast<size_t>(argc / 2)]);
}

void F_Choose(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    Choose(&result, argc, Values{args, nullptr});
}

// clamp(x, low, high): a low above high gives high.
void F_Clamp(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    const double x = QXGetReal(args, 0);
    const double low = QXGetReal(args, 1);
    const double high = QXGetReal(args, 2);
    const double m = low > x ? low : x;
    SetNumber(result, m < high ? m : high);
}

// lerp(a, b, t); t is not held to 0..1.
void F_Lerp(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    const double a = QXGetReal(args, 0);
    const double b = QXGetReal(args, 1);
    const double t = QXGetReal(args, 2);
    SetNumber(result, (b - a) * t + a);
}

}  // namespace

double QXZVL_random(double x)
{
    return fQXRandom(x);
}

double QXZVL_random_range(double a, double b)
{
    return RandomRange(a, b);
}

int QXZVL_irandom(int n)
{
    return static_cast<int>(IRandom(n));
}

int QXZVL_irandom_range(int a, int b)
{
    return static_cast<int>(IRandomRange(a, b));
}

double QXZVL_abs(double x)
{
    return std::fabs(x);
}

double QXZVL_sign(double x)
{
    if (x < 0.0) return -1.0;
    return x == 0.0 ? 0.0 : 1.0;
}

double QXZVL_degtorad(double x)
{
    return x * kDegToRadDouble;
}

double QXZVL_sins(double x)
{
    const double r = std::sin(x);
    return std::fabs(r) < 9.999999747378752e-06 ? 0.0 : r;
}

double QXZVL_cos(double x)
{
    const double r = std::cos(x);
    return std::fabs(r) < 9.999999747378752e-06 ? 0.0 : r;
}

QXRValue& QXZVL_min(QXRValue& result, int n, QXRValue** values)
{
    PickExtreme(&result, n, Values{nullptr, values}, false);
    return result;
}

QXRValue& QXZVL_max(QXRValue& result, int n, QXRValue** values)
{
    PickExtreme(&result, n, Values{nullptr, values}, true);
    return result;
}

QXRValue& QXZVL_choose(QXRValue& result, int n, QXRValue** values)
{
    Choose(&result, n, Values{nullptr, values});
    return result;
}

uint32_t Random_ClockSeed(int64_t microseconds)
{
    const uint64_t t = static_cast<uint64_t>(microseconds);
    const uint32_t low = static_cast<uint32_t>(t);
    const uint32_t high = static_cast<uint32_t>(t >> 32);
    return std::rotl(low, 16) ^ (high + low);
}

int64_t iScript_Random(int64_t n)
{
    const uint64_t draw = Draw63();
    const uint64_t m = Magnitude(n);
    if (m == 0) return 0;
    const uint64_t r = draw % m;
    // r is below 2^63.
    return n >= 0 ? static_cast<int64_t>(r) : -static_cast<int64_t>(r);
}

void InitRandomMathFunctions()
{
    Function_Add("random", F_Random, 1, false);
    Function_Add("random_range", F_RandomRange, 2, false);
    Function_Add("irandom", F_IRandom, 1, false);
    Function_Add("irandom_range", F_IRandomRange, 2, false);
    Function_Add("random_use_old_version", F_RandomUseOldVersion, 1, false);
    Function_Add("random_set_seed", F_RandomSetSeed, 1, false);
    Function_Add("random_get_seed", F_RandomGetSeed, 0, false);
    Function_Add("randomize", F_Randomize, 0, false);
    Function_Add("randomise", F_Randomize, 0, false);

    Function_Add("abs", F_Abs, 1, false);
    Function_Add("round", F_Round, 1, false);
    Function_Add("floor", F_Floor, 1, false);
    Function_Add("ceil", F_Ceil, 1, false);
    Function_Add("sign", F_Sign, 1, false);
    Function_Add("frac", F_Frac, 1, false);
    Function_Add("sqrt", F_Sqrt, 1, false);
    Function_Add("sqr", F_Sqr, 1, false);
    Function_Add("exp", F_Exp, 1, false);
    Function_Add("ln", F_Ln, 1, false);
    Function_Add("log2", F_Log2, 1, false);
    Function_Add("log10", F_Log10, 1, false);

    Function_Add("sin", F_Sin, 1, false);
    Function_Add("cos", F_Cos, 1, false);
    Function_Add("tan", F_Tan, 1, false);
    Function_Add("arcsin", F_ArcSin, 1, false);
    Function_Add("arccos", F_ArcCos, 1, false);
    Function_Add("arctan", F_ArcTan, 1, false);
    Function_Add("arctan2", F_ArcTan2, 2, false);
    Function_Add("dsin", F_DSin, 1, false);
    Function_Add("dcos", F_DCos, 1, false);
    Function_Add("dtan", F_DTan, 1, false);
    Function_Add("darcsin", F_DArcSin, 1, false);
    Function_Add("darccos", F_DArcCos, 1, false);
    Function_Add("darctan", F_DArcTan, 1, false);
    Function_Add("darctan2", F_DArcTan2, 2, false);

    Function_Add("degtorad", F_DegToRad, 1, false);
    Function_Add("radtodeg", F_RadToDeg, 1, false);
    Function_Add("power", F_Power, 2, false);
    Function_Add("logn", F_Logn, 2, false);
    Function_Add("min", F_Min, -1, false);
    Function_Add("max", F_Max, -1, false);
    Function_Add("min3", F_Min, 3, false);
    Function_Add("max3", F_Max, 3, false);
    Function_Add("mean", F_Mean, -1, false);
    Function_Add("median", F_Median, -1, false);
    Function_Add("choose", F_Choose, -1, false);
    Function_Add("clamp", F_Clamp, 3, false);
    Function_Add("lerp", F_Lerp, 3, false);
}
