// The conversion instructions (standard mode and the object runtime's two
// modes), the int-to-variable form chosen at decoding, the boxing of typed
// stack values into values, and the effective types the operator,
// comparison and conversion instructions give variable operands.
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "code/error.h"
#include "code/vm_handlers.h"
#include "object/exceptions.h"
#include "object/type_conversion.h"
#include "value/conversion.h"
#include "value/make_value.h"

int VMEffectiveType(int type, const uint8_t* at, VMEffectiveUse use)
{
    if (type != eVMT_Variable) return type;
    const RValue v = VMRead<RValue>(at);
    switch (KIND_RValue(&v)) {
        case VALUE_REAL:
        case VALUE_BOOL:
            return eVME_Double;
        case VALUE_STRING:
            return eVME_String;
        case VALUE_INT32:
            return eVME_Int;
        case VALUE_INT64:
            return eVME_Long;
        case VALUE_ARRAY:
            return use == VMEffectiveUse::Compare ? eVME_Int : eVME_IllegalArray;
        case VALUE_PTR:
            return use == VMEffectiveUse::Compare ? eVME_Int : eVME_IllegalPointer;
        case VALUE_OBJECT:
            return use == VMEffectiveUse::Compare ? eVME_Int : eVME_Malformed;
        case VALUE_UNDEFINED:
            if (use == VMEffectiveUse::Arithmetic) return eVME_UndefinedValue;
            return use == VMEffectiveUse::Compare ? eVME_Undefined : eVME_Bool;
        case VALUE_NULL:
            return use == VMEffectiveUse::Convert ? eVME_Bool : eVME_Malformed;
        case VALUE_UNSET:
            return use == VMEffectiveUse::Convert ? eVME_NotFound : eVME_Malformed;
        default:
            return eVME_Malformed;
    }
}

uint8_t* boxType(RValue& value, eVM_Type type, uint8_t* address)
{
    switch (type) {
        case eVMT_Double:
            value = MakeRealValue(VMRead<double>(address));
            return address + 8;
        case eVMT_Float:
            value = MakeRealValue(VMRead<float>(address));
            return address + 4;
        case eVMT_Int:
            value = MakeRealValue(VMRead<int32_t>(address));
            return address + 4;
        case eVMT_Long:
            value = MakeRealValue(static_cast<double>(VMRead<int64_t>(address)));
            return address + 8;
        case eVMT_Bool:
            value.val = VMRead<int32_t>(address) != 0 ? 1.0 : 0.0;
            value.flags = 0;
            value.kind = VALUE_BOOL;
            return address + 4;
        case eVMT_Variable:
            value = VMRead<RValue>(address);
            return address + 16;
        case eVMT_String:
            value.pRefString = VMRead<RefString*>(address);
            value.flags = 0;
            value.kind = VALUE_STRING;
            return address + 8;
        case eVMT_Undefined:
            SET_Undefined(&value);
            return address;
        default:
            return address;
    }
}

namespace {

// The C library's text-to-number conversions, without their undefined
// cases: a missing text reads as empty, and the integer form is the
// 64-bit conversion cut to its low 32 bits (what the 32-bit form gives on
// this platform, without the overflow).
double TextToDouble(const char* text) { return std::strtod(text != nullptr ? text : "", nullptr); }
int32_t TextToInt(const char* text)
{
    return static_cast<int32_t>(std::strtol(text != nullptr ? text : "", nullptr, 10));
}

// The source of a conversion by its effective type: doubles and floats in
// d, ints, longs and bools in n, strings in s.
struct Source {
    int eff;
    double d;
    int64_t n;
    RefString* s;
};

Source ReadSource(int type, const uint8_t* at)
{
    Source src{VMEffectiveType(type, at, VMEffectiveUse::Convert), 0.0, 0, nullptr};
    if (type == eVMT_Variable) {
        const RValue v = VMRead<RValue>(at);
        switch (KIND_RValue(&v)) {
            case VALUE_REAL:
            case VALUE_BOOL:
                src.d = v.val;
                break;
            case VALUE_INT32:
                src.n = v.v32;
                break;
            case VALUE_INT64:
                src.n = v.v64;
                break;
            case VALUE_STRING:
                src.s = v.pRefString;
                break;
            default:
                break;  // undefined and null: the bool 0
        }
        return src;
    }
    switch (type) {
        case eVMT_Double:
            src.d = VMRead<double>(at);
            break;
        case eVMT_Float:
            src.d = VMRead<float>(at);
            break;
        case eVMT_Int:
        case eVMT_Bool:
            src.n = VMRead<int32_t>(at);
            break;
        case eVMT_Long:
            src.n = VMRead<int64_t>(at);
            break;
        case eVMT_String:
            src.s = VMRead<RefString*>(at);
            break;
        default:
            break;
    }
    return src;
}

const char* TextOf(const RefString* s) { return s != nullptr ? s->get() : nullptr; }

bool IsTrueText(const RefString* s)
{
    const char* text = TextOf(s);
    return text != nullptr && std::strcmp(text, "true") == 0;
}

// Writes the converted value into the destination slot; false for a pair
// that has no conversion. takesString is set when the source's string
// reference passes into the destination.
bool Convert(const Source& src, int dest, uint8_t* at, bool& takesString)
{
    const bool floating = src.eff == eVME_Double || src.eff == eVMT_Float;
    const bool integer = src.eff == eVME_Int || src.eff == eVME_Long;
    const bool boolean = src.eff == eVME_Bool;
    const bool text = src.eff == eVME_String;
    if (!floating && !integer && !boolean && !text) return false;
    switch (dest) {
        case eVMT_Double:
            if (src.eff == eVMT_Float)
                VMWrite(at, static_cast<double>(TruncToInt32(src.d)));  // a float goes through an int
            else if (floating)
                VMWrite(at, src.d);
            else if (integer)
                VMWrite(at, static_cast<double>(src.n));
            else if (boolean)
                VMWrite(at, src.n != 0 ? 1.0 : 0.0);
            else
                VMWrite(at, TextToDouble(TextOf(src.s)));
            return true;
        case eVMT_Float:
            if (floating)
                VMWrite(at, static_cast<float>(src.d));
            else if (integer)
                VMWrite(at, static_cast<float>(src.n));
            else if (boolean)
                VMWrite(at, src.n != 0 ? 1.0f : 0.0f);
            else
                VMWrite(at, static_cast<float>(TextToDouble(TextOf(src.s))));
            return true;
        case eVMT_Int:
            if (floating)
                VMWrite(at, TruncToInt32(src.d));
            else if (integer)
                VMWrite(at, static_cast<int32_t>(src.n));  // a long keeps its low 32 bits
            else if (boolean)
                VMWrite<int32_t>(at, src.n != 0 ? 1 : 0);
            else
                VMWrite(at, TextToInt(TextOf(src.s)));
            return true;
        case eVMT_Long:
            if (floating)
                VMWrite(at, TruncToInt64(src.d));
            else if (integer)
                VMWrite(at, src.n);
            else if (boolean)
                VMWrite<int64_t>(at, src.n != 0 ? 1 : 0);
            else
                VMWrite<int64_t>(at, TextToInt(TextOf(src.s)));
            return true;
        case eVMT_Bool:
            if (floating)
                VMWrite<int32_t>(at, src.d > 0.5 ? 1 : 0);
            else if (integer)
                VMWrite<int32_t>(at, src.n > 0 ? 1 : 0);
            else if (boolean)
                VMWrite<int32_t>(at, src.n != 0 ? 1 : 0);
            else
                VMWrite<int32_t>(at, IsTrueText(src.s) ? 1 : 0);
            return true;
        case eVMT_Variable: {
            RValue v;
            v.flags = 0;
            if (src.eff == eVME_Long) {
                v.v64 = src.n;
                v.kind = VALUE_INT64;
            } else if (floating || integer) {
                v.val = floating ? src.d : static_cast<double>(src.n);
                v.kind = VALUE_REAL;
            } else if (boolean) {
                v.val = src.n != 0 ? 1.0 : 0.0;
                v.kind = VALUE_BOOL;
            } else {
                v.pRefString = src.s;
                v.kind = VALUE_STRING;
                takesString = true;
            }
            VMWrite(at, v);
            return true;
        }
        case eVMT_String: {
            if (text) {
                VMWrite(at, src.s);
                takesString = true;
                return true;
            }
            char buffer[64];
            if (floating)
                std::snprintf(buffer, sizeof buffer, "%g", src.d);
            else if (src.eff == eVME_Int)
                std::snprintf(buffer, sizeof buffer, "%d", static_cast<int>(src.n));
            else if (src.eff == eVME_Long)
                std::snprintf(buffer, sizeof buffer, "%lld", static_cast<long long>(src.n));
            else
                std::snprintf(buffer, sizeof buffer, "%s", src.n != 0 ? "true" : "false");
            VMWrite(at, RefString::assign(buffer));
            return true;
        }
        default:
            return false;
    }
}

// A destination slot that the failed conversion left unwritten must not
// look like a reference: a variable slot becomes undefined, a string slot
// null. Number slots keep their bytes.
void ClearFailedSlot(int dest, uint8_t* at)
{
    if (dest == eVMT_Variable) {
        RValue v;
        SET_Undefined(&v);
        VMWrite(at, v);
    } else if (dest == eVMT_String) {
        VMWrite<RefString*>(at, nullptr);
    }
}

uint8_t* StandardConv(uint32_t word, uint8_t* sp, VMExec* frame)
{
    const int sourceType = VMFirstType(word);
    const int dest = VMSecondType(word);
    const int sourceSize = ParamSizeOnStack(sourceType);
    const int destSize = ParamSizeOnStack(dest);
    const Source src = ReadSource(sourceType, sp);
    // The source is read before its slot is reused by the destination.
    uint8_t* at = sp + sourceSize - destSize;
    bool takesString = false;
    bool done = false;
    switch (src.eff) {
        case eVME_IllegalArray:
            VMError(frame, "%s", "DoConv :1: illegal array use");
            break;
        case eVME_IllegalPointer:
            VMError(frame, "%s", "DoConv :1: illegal pointer use");
            break;
        case eVME_NotFound:
            VMError(frame, "%s", "DoConv :1: Could not find variable");
            break;
        case eVME_Malformed:
            VMError(frame, "%s", "DoConv :1: Malformed variable");
            break;
        default: {
            // Converting in a side buffer keeps the source's bytes intact
            // until it is released.
            uint8_t converted[16];
            done = Convert(src, dest, converted, takesString);
            if (!done) {
                VMError(frame, "%s", "DoConv :: Execution Error");
                break;
            }
            if (!takesString) VMReleaseSlot(sourceType, sp);
            std::memcpy(at, converted, static_cast<size_t>(destSize));
            return at;
        }
    }
    VMReleaseSlot(sourceType, sp);
    ClearFailedSlot(dest, at);
    return at;
}

// The object runtime's conversions: ToBoolean to a 4-byte bool (mode bit
// 0), or ToNumber to a number value (mode bit 1).
uint8_t* ObjectConv(int mode, uint32_t word, uint8_t* sp)
{
    const int sourceType = VMFirstType(word);
    const int sourceSize = ParamSizeOnStack(sourceType);
    RValue value = MakeUnsetValue();
    boxType(value, static_cast<eVM_Type>(sourceType), sp);
    const bool found = KIND_RValue(&value) != VALUE_UNSET;
    if (!found) JSThrowReferenceError("could not find lhs variable on conv");
    if ((mode & 1) != 0) {
        const bool truth = found && JS_ToBoolean(value);
        FREE_RValue(&value);
        uint8_t* at = sp + sourceSize - 4;
        VMWrite<int32_t>(at, truth ? 1 : 0);
        return at;
    }
    RValue result;
    SET_Undefined(&result);
    if (found) {
        RValue number = MakeUnsetValue();
        int status = F_JS_ToNumber(number, value);
        if (status == 0 && KIND_RValue(&number) != VALUE_REAL) status = 1;
        if (status == 0) result = MakeRealValue(number.val);
        if (status == 1) JSThrowTypeError("DoConv - could not convert expr to a number");
        FREE_RValue(&number);
    }
    FREE_RValue(&value);
    uint8_t* at = sp + sourceSize - 16;
    VMWrite(at, result);
    return at;
}

}  // namespace

uint8_t* DoConv(uint32_t word, uint8_t* sp, const uint8_t*, VMExec* frame)
{
    const int mode = VMModeBits(word);
    if ((mode & 3) != 0) return ObjectConv(mode, word, sp);
    return StandardConv(word, sp, frame);
}

uint8_t* DoConvIntToVariable(uint32_t, uint8_t* sp, const uint8_t*, VMExec*)
{
    const int32_t n = VMRead<int32_t>(sp);
    uint8_t* at = sp + 4 - 16;
    VMWrite(at, MakeRealValue(n));
    return at;
}
