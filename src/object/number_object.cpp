#include "object/number_object.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "object/exceptions.h"
#include "object/object_base.h"
#include "object/property.h"
#include "object/type_conversion.h"
#include "value/make_value.h"
#include "value/ref_string.h"
#include "value/rvalue.h"

namespace {

bool IsNumberObject(const QXObjectBase* obj)
{
    return obj != nullptr && obj->m_className != nullptr && std::strcmp(obj->m_className, "Number") == 0;
}

// The object runtime passes its this as self.
QXObjectBase* Receiver(CInstance* self) { return reinterpret_cast<QXObjectBase*>(self); }

// The number in obj's own [[PrimitiveValue]]. False, with the TypeError
// "NoMessage" thrown, when obj has none or it holds no number: the
// formatting methods accept any receiver that holds one.
bool PrimitiveNumber(QXObjectBase* obj, double& x)
{
    RValue value = MakeUnsetValue();
    if (obj != nullptr) JS_GetOwnProperty(obj, &value, "[[PrimitiveValue]]");
    bool found = true;
    switch (KIND_RValue(&value)) {
        case VALUE_REAL:
        case VALUE_BOOL:
            x = value.val;
            break;
        case VALUE_INT32:
            x = value.v32;
            break;
        case VALUE_INT64:
            x = static_cast<double>(value.v64);
            break;
        default:
            found = false;
            break;
    }
    FREE_RValue(&value);
    if (!found) JSThrowTypeError("NoMessage");
    return found;
}

bool IsUndefined(const RValue& v) { return KIND_RValue(&v) == VALUE_UNDEFINED; }

// The digit count (or radix) an argument asks for: ToNumber, a failed
// conversion or NaN counting as 0; the zeros and infinities stay; anything
// else truncated toward zero, values outside the signed 32-bit range giving
// its smallest value. False when a conversion's exception is unwinding.
bool DigitsArgument(RValue& arg, double& digits)
{
    RValue out = MakeUnsetValue();
    const int status = F_JS_ToNumber(out, arg);
    const double d = KIND_RValue(&out) == VALUE_REAL ? out.val : 0.0;
    FREE_RValue(&out);
    if (status == 2) return false;
    if (std::isnan(d)) digits = 0.0;
    else if (d == 0.0 || std::isinf(d)) digits = d;
    else if (d <= -2147483649.0 || d >= 2147483648.0) digits = -2147483648.0;
    else digits = std::trunc(d);
    return true;
}

void SetText(RValue& result, const std::string& text) { QXCreateString(&result, text.c_str()); }

// result becomes ToString of the number x.
void SetNumberText(RValue& result, double x)
{
    RValue number = MakeRealValue(x);
    F_JS_ToString(result, &number);
}

// snprintf of one precision and one double, sized to what it writes.
std::string Format(const char* format, int precision, double x)
{
    const int n = std::snprintf(nullptr, 0, format, precision, x);
    if (n <= 0) return {};
    std::string text(static_cast<size_t>(n) + 1, '\0');
    std::snprintf(text.data(), text.size(), format, precision, x);
    text.resize(static_cast<size_t>(n));
    return text;
}

// The text of a finite x in a radix from 2 to 36, as a 1280-byte C buffer
// would hold it: at most 1279 characters. Integer digits come from fmod and
// floor of the integer part, fraction digits from repeated multiplication of
// the fraction until nothing is left of it or the buffer is full (0.5 in
// radix 3 never ends). No digit is rounded.
std::string RadixText(double x, int radix)
{
    constexpr size_t kMaxText = 1280 - 1;
    const double magnitude = std::fabs(x);
    double integer = std::floor(magnitude);
    double fraction = magnitude - integer;

    std::string text = x < 0.0 ? "-" : "";
    if (integer == 0.0) {
        text += '0';
    } else {
        std::string digits;  // least significant first
        while (integer != 0.0) {
            digits.push_back(radixChars[static_cast<int>(std::fmod(integer, radix))]);
            integer = std::floor(integer / radix);
        }
        text.append(digits.rbegin(), digits.rend());
    }
    if (fraction != 0.0) {
        text += '.';
        while (fraction != 0.0 && text.size() < kMaxText) {
            fraction *= radix;
            const double digit = std::floor(fraction);
            text.push_back(radixChars[static_cast<int>(digit)]);
            fraction -= digit;
        }
    }
    return text;
}

}  // namespace

void JS_Number_Call(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    if (argc < 1) {
        FREE_RValue(&result);
        result = MakeRealValue(0.0);
        return;
    }
    RValue number = MakeUnsetValue();
    const int status = F_JS_ToNumber(number, args[0]);
    if (status != 0 || KIND_RValue(&number) != VALUE_REAL) {
        FREE_RValue(&number);
        if (status != 2) JSThrowTypeError("Could not convert to a number");
        return;
    }
    FREE_RValue(&result);
    result = number;
}

void JS_Number_Prototype_toString(RValue& result, CInstance* self, CInstance*, int argc, RValue* args)
{
    QXObjectBase* obj = Receiver(self);
    if (!IsNumberObject(obj)) {
        JSThrowTypeError("Cannot use Number.prototype.toString on an object which is not of type Number.");
        return;
    }
    double radix = 10.0;
    if (argc == 1 && !IsUndefined(args[0]) && !DigitsArgument(args[0], radix)) return;
    if (radix != 10.0 && (radix < 2.0 || radix > 36.0)) {
        JSThrowRangeError("Number.prototype.toString radix must be between 2 and 36 inclusive.");
        return;
    }
    double x;
    if (!PrimitiveNumber(obj, x)) return;
    if (radix == 10.0 || !std::isfinite(x)) SetNumberText(result, x);
    else SetText(result, RadixText(x, static_cast<int>(radix)));
}

void JS_Number_Prototype_toLocaleString(RValue& result, CInstance* self, CInstance*, int, RValue*)
{
    QXObjectBase* obj = Receiver(self);
    double x;
    if (!IsNumberObject(obj)) JSThrowTypeError("NoMessage");
    else if (PrimitiveNumber(obj, x)) SetNumberText(result, x);
}

void JS_Number_Prototype_valueOf(RValue& result, CInstance* self, CInstance*, int, RValue*)
{
    QXObjectBase* obj = Receiver(self);
    double x;
    if (!IsNumberObject(obj)) {
        JSThrowTypeError("NoMessage");
    } else if (PrimitiveNumber(obj, x)) {
        FREE_RValue(&result);
        result = MakeRealValue(x);
    }
}

void JS_Number_Prototype_toFixed(RValue& result, CInstance* self, CInstance*, int argc, RValue* args)
{
    double digits = 0.0;
    if (argc > 0 && !DigitsArgument(args[0], digits)) return;
    if (digits < 0.0 || digits > 20.0) {
        JSThrowRangeError("Number.prototype.toFixed fraction digits should be >= 1 and <= 20");
        return;
    }
    double x;
    if (!PrimitiveNumber(Receiver(self), x)) return;
    if (std::isnan(x)) SetText(result, "NaN");
    else if (std::fabs(x) >= 1e21) SetNumberText(result, x);
    else SetText(result, Format("%.*f", static_cast<int>(digits), x));
}

void JS_Number_Prototype_toExponential(RValue& result, CInstance* self, CInstance*, int argc, RValue* args)
{
    double digits = 5.0;
    if (argc > 0 && !IsUndefined(args[0]) && !DigitsArgument(args[0], digits)) return;
    if (digits < 0.0 || digits > 20.0) {
        JSThrowRangeError("Number.prototype.toExponential fraction digits should be >= 1 and <= 20");
        return;
    }
    double x;
    if (!PrimitiveNumber(Receiver(self), x)) return;
    if (std::isnan(x)) SetText(result, "NaN");
    else SetText(result, Format("%.*e", static_cast<int>(digits), x));
}

void JS_Number_Prototype_toPrecision(RValue& result, CInstance* self, CInstance*, int argc, RValue* args)
{
    const bool given = argc > 0 && !IsUndefined(args[0]);
    double digits = 0.0;
    if (given) {
        if (!DigitsArgument(args[0], digits)) return;
        if (digits < 1.0 || digits > 20.0) {
            JSThrowRangeError("Number.prototype.toPrecision fraction digits should be > 1 and <= 20");
            return;
        }
    }
    double x;
    if (!PrimitiveNumber(Receiver(self), x)) return;
    if (std::isnan(x)) {
        SetText(result, "NaN");
        return;
    }
    if (!given) {
        SetNumberText(result, x);
        return;
    }
    const int precision = static_cast<int>(digits);
    std::string text = Format("%.*g", precision, x);
    // "%g" drops trailing zeros; a short result without a point gets them
    // back as fraction digits (the sign counts in the length).
    if (text.size() < static_cast<size_t>(precision) && text.find('.') == std::string::npos)
        text = Format("%.*f", precision - static_cast<int>(text.size()), x);
    SetText(result, text);
}
