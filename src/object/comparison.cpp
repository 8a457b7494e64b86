#include "object/comparison.h"

#include <cmath>
#include <cstdint>
#include <cstring>

#include "object/exceptions.h"
#include "object/type_conversion.h"
#include "value/make_value.h"
#include "value/ref_string.h"
#include "value/rvalue.h"

namespace {

// Equality of two values of the same kind, shared by == and ===. The kinds
// the language does not know are never equal, not even to themselves.
bool SameKindEqual(const RValue& x, const RValue& y)
{
    switch (KIND_RValue(&x)) {
        case VALUE_REAL:
            return x.val == y.val;  // NaN is unequal to all, +0 equals -0
        case VALUE_INT32:
            return x.v32 == y.v32;
        case VALUE_INT64:
            return x.v64 == y.v64;
        case VALUE_UNDEFINED:
        case VALUE_NULL:
            return true;
        case VALUE_STRING:
            return std::strcmp(StringTextOrEmpty(x), StringTextOrEmpty(y)) == 0;
        case VALUE_OBJECT:
            return x.pObj == y.pObj;
        case VALUE_BOOL:
            return x.val == y.val;
        default:
            return false;
    }
}

// One code point of a UTF-8 text at *p, advancing *p: the sequence length
// follows the lead byte's range (a stray continuation byte or an invalid
// lead stands alone); a sequence cut short by the end of the text ends there.
uint32_t NextCodePoint(const unsigned char** p)
{
    const unsigned char lead = **p;
    ++*p;
    int more;
    uint32_t cp;
    if (lead >= 0xC0 && lead <= 0xDF) {
        more = 1;
        cp = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        more = 2;
        cp = lead & 0x0F;
    } else if (lead >= 0xF0 && lead <= 0xF7) {
        more = 3;
        cp = lead & 0x07;
    } else {
        return lead;
    }
    for (int i = 0; i < more && **p != 0; ++i) {
        cp = (cp << 6) | (**p & 0x3Fu);
        ++*p;
    }
    return cp;
}

// px < py for two texts: a prefix (or an equal text) is below, otherwise the
// first differing code point decides.
bool TextLess(const char* px, const char* py)
{
    const size_t nx = std::strlen(px);
    const size_t ny = std::strlen(py);
    if (ny <= nx && std::memcmp(px, py, ny) == 0) return false;
    if (nx < ny && std::memcmp(px, py, nx) == 0) return true;
    const auto* a = reinterpret_cast<const unsigned char*>(px);
    const auto* b = reinterpret_cast<const unsigned char*>(py);
    for (;;) {
        const uint32_t ca = NextCodePoint(&a);
        const uint32_t cb = NextCodePoint(&b);
        if (ca != cb) return ca < cb;
    }
}

bool IsNumberOrString(uint32_t kind) { return kind == VALUE_REAL || kind == VALUE_STRING; }

// Compares x with the converted y (or the converted x with y) and releases
// the conversion's temporary.
int CompareConverted(RValue& result, RValue& x, RValue& y, RValue& converted)
{
    const int status = JS_Global_abstractEqualityComparison(result, x, y);
    FREE_RValue(&converted);
    return status;
}

}  // namespace

bool JS_Global_abstractStrictEqualityComparison(RValue& x, RValue& y)
{
    return KIND_RValue(&x) == KIND_RValue(&y) && SameKindEqual(x, y);
}

int JS_Global_abstractEqualityComparison(RValue& result, RValue& x, RValue& y)
{
    const uint32_t kx = KIND_RValue(&x);
    const uint32_t ky = KIND_RValue(&y);
    if (kx == ky) {
        result.val = SameKindEqual(x, y) ? 1.0 : 0.0;
        return 0;
    }
    if ((kx == VALUE_UNDEFINED && ky == VALUE_NULL) || (kx == VALUE_NULL && ky == VALUE_UNDEFINED)) {
        result.val = 1.0;
        return 0;
    }
    static const char* const kLeftNumber = "Failed to convert left-hand-side of == to a number.";
    static const char* const kRightNumber = "Failed to convert right-hand-side of == to a number.";
    RValue converted = MakeUnsetValue();
    int status;
    if ((kx == VALUE_REAL && ky == VALUE_STRING) || ky == VALUE_BOOL) {
        status = F_JS_ToNumber(converted, y);
        if (status == 0) return CompareConverted(result, x, converted, converted);
        FREE_RValue(&converted);
        if (status == 1) JSThrowTypeError(kRightNumber);
        return status;
    }
    if ((kx == VALUE_STRING && ky == VALUE_REAL) || kx == VALUE_BOOL) {
        status = F_JS_ToNumber(converted, x);
        if (status == 0) return CompareConverted(result, converted, y, converted);
        FREE_RValue(&converted);
        if (status == 1) JSThrowTypeError(kLeftNumber);
        return status;
    }
    if (IsNumberOrString(kx) && ky == VALUE_OBJECT) {
        status = F_JS_ToPrimitive(converted, y, VALUE_REAL);
        if (status == 0) return CompareConverted(result, x, converted, converted);
        FREE_RValue(&converted);
        if (status == 1) JSThrowTypeError("Failed to convert right-hand-side of == to a primitive.");
        return status;
    }
    if (kx == VALUE_OBJECT && IsNumberOrString(ky)) {
        status = F_JS_ToPrimitive(converted, x, VALUE_REAL);
        if (status == 0) return CompareConverted(result, converted, y, converted);
        FREE_RValue(&converted);
        if (status == 1) JSThrowTypeError("Failed to convert left-hand-side of == to a primitive.");
        return status;
    }
    result.val = 0.0;
    return 0;
}

int JS_Global_abstractRelationalComparison(RValue& result, RValue& x, RValue& y, bool leftFirst)
{
    RValue px = MakeUnsetValue();
    RValue py = MakeUnsetValue();
    int status;
    if (leftFirst) {
        status = F_JS_ToPrimitive(px, x, VALUE_REAL);
        if (status == 0) status = F_JS_ToPrimitive(py, y, VALUE_REAL);
    } else {
        status = F_JS_ToPrimitive(py, y, VALUE_REAL);
        if (status == 0) status = F_JS_ToPrimitive(px, x, VALUE_REAL);
    }
    // result may be x or y itself: it is written only once both are
    // converted (px and py hold their own references).
    FREE_RValue(&result);
    result.v64 = 0;
    result.flags = 0;
    result.kind = VALUE_REAL;
    if (status != 0) {
        FREE_RValue(&px);
        FREE_RValue(&py);
        if (status == 1) JSThrowTypeError("Comparison failed to convert left argument to primitive value.");
        return status;
    }
    if (KIND_RValue(&px) == VALUE_STRING && KIND_RValue(&py) == VALUE_STRING) {
        result.val = TextLess(StringTextOrEmpty(px), StringTextOrEmpty(py)) ? 1.0 : 0.0;
    } else {
        RValue nx = MakeUnsetValue();
        RValue ny = MakeUnsetValue();
        F_JS_ToNumber(nx, px);
        F_JS_ToNumber(ny, py);
        if (std::isnan(nx.val) || std::isnan(ny.val))
            result.kind = VALUE_UNDEFINED;
        else
            result.val = nx.val < ny.val ? 1.0 : 0.0;
    }
    FREE_RValue(&px);
    FREE_RValue(&py);
    return 0;
}
