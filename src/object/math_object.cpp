#include "object/math_object.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "object/exceptions.h"
#include "object/type_conversion.h"
#include "value/make_value.h"
#include "value/rvalue.h"

namespace {

// The NaN the object runtime's numbers use.
const double kNaN = std::bit_cast<double>(uint64_t{0x7FFFFFFFFFFFFFFF});

void SetNumber(RValue& result, double d)
{
    FREE_RValue(&result);
    result = MakeRealValue(d);
}

// ToNumber of arg into n. False when the built-in must return at once: the
// value had no number form (the TypeError is thrown here) or a conversion
// of an object threw and its exception is unwinding.
bool ArgumentNumber(RValue& arg, double& n)
{
    RValue out = MakeUnsetValue();
    const int status = F_JS_ToNumber(out, arg);
    n = KIND_RValue(&out) == VALUE_REAL ? out.val : kNaN;
    FREE_RValue(&out);
    if (status == 1) JSThrowTypeError("NoMessage");
    return status == 0;
}

// The functions of one number: NaN without an argument.
template <double (*F)(double)>
void OneArgument(RValue& result, int argc, RValue* args)
{
    double x = kNaN;
    if (argc > 0 && !ArgumentNumber(args[0], x)) return;
    SetNumber(result, F(x));
}

double Abs(double x) { return std::fabs(x); }
double Acos(double x) { return std::acos(x); }
double Asin(double x) { return std::asin(x); }
double Atan(double x) { return std::atan(x); }
double Ceil(double x) { return std::ceil(x); }
double Cos(double x) { return std::cos(x); }
double Exp(double x) { return std::exp(x); }
double Floor(double x) { return std::floor(x); }
double Log(double x) { return std::log(x); }
double Sin(double x) { return std::sin(x); }
double Sqrt(double x) { return std::sqrt(x); }
double Tan(double x) { return std::tan(x); }

// Nearest integer with ties to even, as a signed 32-bit integer; anything
// that has none in that range gives its smallest value.
double RoundToInt32(double x)
{
    constexpr double kOutside = -2147483648.0;
    if (!std::isfinite(x) || std::fabs(x) > 4294967296.0) return kOutside;
    const long n = std::lrint(x);
    if (n < INT32_MIN || n > INT32_MAX) return kOutside;
    return static_cast<double>(n);
}

// x to the power y by the language's rules. They differ from the C library
// only where y is NaN or infinite and |x| is 1 (the C library gives 1, the
// language NaN); the order of the checks below is the language's.
double Power(double x, double y)
{
    if (std::isnan(y)) return kNaN;
    if (y == 0.0) return 1.0;
    if (std::isnan(x)) return kNaN;
    if (std::isinf(y)) {
        const double a = std::fabs(x);
        if (a == 1.0) return kNaN;
        const bool large = (a > 1.0) == (y > 0.0);
        return large ? HUGE_VAL : 0.0;
    }
    return std::pow(x, y);
}

// max (larger = true) and min: a NaN, or a value beyond the current one,
// becomes current; once NaN it stays. Every argument is converted all the
// same, in order.
void Extreme(RValue& result, int argc, RValue* args, bool larger)
{
    double current = larger ? -HUGE_VAL : HUGE_VAL;
    for (int i = 0; i < argc; ++i) {
        double n;
        if (!ArgumentNumber(args[i], n)) return;
        if (std::isnan(current)) continue;
        if (std::isnan(n) || (larger ? n > current : n < current)) current = n;
    }
    SetNumber(result, current);
}

}  // namespace

void JS_Math_abs(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    OneArgument<Abs>(result, argc, args);
}

void JS_Math_acos(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    OneArgument<Acos>(result, argc, args);
}

void JS_Math_asin(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    OneArgument<Asin>(result, argc, args);
}

void JS_Math_atan(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    OneArgument<Atan>(result, argc, args);
}

void JS_Math_ceil(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    OneArgument<Ceil>(result, argc, args);
}

void JS_Math_cos(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    OneArgument<Cos>(result, argc, args);
}

void JS_Math_exp(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    OneArgument<Exp>(result, argc, args);
}

void JS_Math_floor(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    OneArgument<Floor>(result, argc, args);
}

void JS_Math_log(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    OneArgument<Log>(result, argc, args);
}

void JS_Math_sin(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    OneArgument<Sin>(result, argc, args);
}

void JS_Math_sqrt(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    OneArgument<Sqrt>(result, argc, args);
}

void JS_Math_tan(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    OneArgument<Tan>(result, argc, args);
}

void JS_Math_round(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    // No argument gives NaN; a NaN argument has no integer.
    if (argc < 1) SetNumber(result, kNaN);
    else OneArgument<RoundToInt32>(result, argc, args);
}

void JS_Math_atan2(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    if (argc < 2) {
        SetNumber(result, kNaN);
        return;
    }
    double y;
    double x;
    if (!ArgumentNumber(args[0], y) || !ArgumentNumber(args[1], x)) return;
    SetNumber(result, std::atan2(y, x));
}

void JS_Math_pow(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    if (argc < 2) {
        SetNumber(result, kNaN);
        return;
    }
    // The exponent is converted before the base.
    double y;
    double x;
    if (!ArgumentNumber(args[1], y) || !ArgumentNumber(args[0], x)) return;
    SetNumber(result, Power(x, y));
}

void JS_Math_max(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    Extreme(result, argc, args, true);
}

void JS_Math_min(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    Extreme(result, argc, args, false);
}

void JS_Math_random(RValue& result, CInstance*, CInstance*, int, RValue*)
{
    SetNumber(result, std::rand() / 2147483647.0);
}
