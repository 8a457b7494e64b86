#include "object/type_conversion.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "value/rvalue.h"
#include "value/utf8.h"

namespace {

// The NaN that the conversions produce.
const double kNaN = std::bit_cast<double>(uint64_t{0x7FFFFFFFFFFFFFFF});

// White space around a number: 9 to 13, space, no-break space, the line and
// paragraph separators, and above 0xA0 the characters of the categories
// Zs, Zl, Zp, Cf, Cs and Co. The spacing combining marks (Mc), which also
// count, need the Unicode character database and are not recognised yet.
bool IsWhiteSpace(unsigned c)
{
    if ((c >= 9 && c <= 13) || c == 32 || c == 0xA0) return true;
    if (c < 0xA1) return false;
    return c == 0xAD || (c >= 0x600 && c <= 0x605) || c == 0x61C || c == 0x6DD || c == 0x70F ||
           c == 0x890 || c == 0x891 || c == 0x8E2 || c == 0x1680 || c == 0x180E ||
           (c >= 0x2000 && c <= 0x200F) || (c >= 0x2028 && c <= 0x202F) || (c >= 0x205F && c <= 0x2064) ||
           (c >= 0x2066 && c <= 0x206F) || c == 0x3000 || (c >= 0xD800 && c <= 0xF8FF) || c == 0xFEFF ||
           (c >= 0xFFF9 && c <= 0xFFFB);
}

const char* SkipWhiteSpace(const char* p)
{
    for (;;) {
        const char* next = p;
        unsigned c = utf8_extract_char(&next);
        if (c == 0 || !IsWhiteSpace(c)) return p;
        p = next;
    }
}

int HexDigit(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

double StringToNumber(const char* text)
{
    if (text == nullptr) return 0.0;
    const char* p = SkipWhiteSpace(text);
    if (*p == '\0') return 0.0;

    double number;
    const char* end;
    if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X')) {
        end = p + 2;
        if (HexDigit(*end) < 0) return kNaN;
        uint32_t bits = 0;  // wraps like a 32-bit integer
        for (int digit; (digit = HexDigit(*end)) >= 0; ++end) bits = bits * 16 + static_cast<uint32_t>(digit);
        number = static_cast<int32_t>(bits);
    } else if ((*p == '+' || *p == '-') && std::strncmp(p + 1, "Infinity", 8) == 0) {
        number = *p == '+' ? HUGE_VAL : -HUGE_VAL;
        end = p + 9;
    } else if (std::strncmp(p, "Infinity", 8) == 0) {
        number = HUGE_VAL;
        end = p + 8;
    } else if (*p == '+' || *p == '-' || *p == '.' || (*p >= '0' && *p <= '9')) {
        char* stop;
        number = std::strtod(p, &stop);
        end = stop;
    } else {
        return kNaN;
    }
    return *SkipWhiteSpace(end) == '\0' ? number : kNaN;
}

}  // namespace

int F_JS_ToNumber(RValue& out, RValue& in)
{
    double number;
    switch (KIND_RValue(&in)) {
        case VALUE_REAL:
        case VALUE_BOOL:
            number = in.val;
            break;
        case VALUE_INT32:
            number = in.v32;
            break;
        case VALUE_INT64:
            number = static_cast<double>(in.v64);
            break;
        case VALUE_NULL:
            number = 0.0;
            break;
        case VALUE_UNDEFINED:
            number = kNaN;
            break;
        case VALUE_STRING:
            number = StringToNumber(in.pRefString != nullptr ? in.pRefString->get() : nullptr);
            break;
        case VALUE_OBJECT:
            // Converting an object to a primitive (valueOf, toString) needs
            // property access and calls of the object runtime.
            number = kNaN;
            break;
        default:
            return 0;
    }
    FREE_RValue(&out);
    out.val = number;
    out.flags = 0;
    out.kind = VALUE_REAL;
    return 0;
}
