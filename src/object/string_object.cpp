#include "object/string_object.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include "object/object_base.h"
#include "object/type_conversion.h"
#include "value/make_value.h"
#include "value/memory_manager.h"
#include "value/ref_string.h"

namespace {

bool IsHigh(uint16_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool IsLow(uint16_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

C_UTF16String* UTF16Of(QXObjectBase* obj)
{
    RValue* v = obj->FindValue("[[PrimitiveValue_UTF16]]");
    if (v == nullptr || KIND_RValue(v) != VALUE_PTR || v->ptr == nullptr) return nullptr;
    return static_cast<C_UTF16String*>(static_cast<COwnedPointer*>(v->ptr));
}

// The index a property name stands for, as the absolute value of its
// number truncated to 32 bits (NaN 0; the infinities and numbers outside
// the 32-bit range the smallest 32-bit integer).
int64_t NameIndex(const char* name)
{
    RValue text = MakeStringValue(name);
    RValue number = MakeRealValue(0.0);
    F_JS_ToNumber(number, text);
    FREE_RValue(&text);
    const double d = number.val;
    int64_t position = 0;
    if (d != d)
        position = 0;
    else if (d > -2147483649.0 && d < 2147483648.0)
        position = static_cast<int32_t>(d);
    else
        position = INT32_MIN;
    return std::llabs(position);
}

}  // namespace

uint32_t UTF8_DecodeCodePoint(const unsigned char** p)
{
    const unsigned char lead = **p;
    ++*p;
    if (lead < 0x80) return lead;
    int more;
    uint32_t cp;
    if (lead & 0x10) {
        more = 3;
        cp = lead & 0x07;
    } else if (lead & 0x20) {
        more = 2;
        cp = lead & 0x0F;
    } else {
        more = 1;
        cp = lead & 0x1F;
    }
    // A sequence cut short by the terminating zero ends there, its missing
    // bytes counting as zero bits.
    for (int i = 0; i < more; ++i) {
        uint32_t bits = 0;
        if (**p != 0) {
            bits = **p & 0x3Fu;
            ++*p;
        }
        cp = (cp << 6) | bits;
    }
    return cp;
}

void UTF8_AppendCodePoint(std::string& text, uint32_t cp)
{
    if (cp <= 0x7F) {
        text += static_cast<char>(cp);
    } else if (cp <= 0x7FF) {
        text += static_cast<char>(0xC0 | (cp >> 6));
        text += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp <= 0xFFFF) {
        text += static_cast<char>(0xE0 | (cp >> 12));
        text += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        text += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        text += static_cast<char>(0xF0 | ((cp >> 18) & 0x07));
        text += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        text += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        text += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

void UTF16_AppendUnits(std::string& text, const uint16_t* units, int n)
{
    for (int i = 0; i < n;) {
        const uint16_t unit = units[i++];
        if (unit == 0) return;  // the text ends at a unit 0, as a C string would
        if (!IsHigh(unit)) {
            UTF8_AppendCodePoint(text, unit);  // a plain unit, or a lone low surrogate
        } else if (i == n) {
            UTF8_AppendCodePoint(text, unit);  // a high surrogate ending the run
        } else if (IsLow(units[i])) {
            UTF8_AppendCodePoint(text, 0x10000 + (uint32_t{unit} - 0xD800) * 0x400 + (uint32_t{units[i]} - 0xDC00));
            ++i;
        }
        // A high surrogate followed by anything else is dropped.
    }
}

uint16_t UTF8_get_U16_at_pos(RValue& str, int pos)
{
    if (pos < 0 || KIND_RValue(&str) != VALUE_STRING || str.pRefString == nullptr) return 0;
    const char* text = str.pRefString->get();
    if (text == nullptr) return 0;
    int index = 0;
    for (const auto* p = reinterpret_cast<const unsigned char*>(text); *p != 0;) {
        const uint32_t cp = UTF8_DecodeCodePoint(&p);
        if (cp > 0xFFFF) {
            if (index == pos) return static_cast<uint16_t>(0xD800 + ((cp - 0x10000) >> 10));
            if (index + 1 == pos) return static_cast<uint16_t>(0xDC00 + (cp & 0x3FF));
            index += 2;
        } else {
            if (index == pos) return static_cast<uint16_t>(cp);
            index += 1;
        }
    }
    return 0;
}

C_UTF16String::C_UTF16String(const char* utf8) : units(nullptr), count(0)
{
    if (utf8 == nullptr) return;
    int64_t n = 0;
    for (const auto* p = reinterpret_cast<const unsigned char*>(utf8); *p != 0;)
        n += UTF8_DecodeCodePoint(&p) > 0xFFFF ? 2 : 1;
    if (n == 0 || n > INT32_MAX) return;
    units = static_cast<uint16_t*>(
        MemoryManager::Alloc(static_cast<size_t>(n) * sizeof(uint16_t), __FILE__, __LINE__, true));
    if (units == nullptr) return;
    count = static_cast<int32_t>(n);
    int32_t i = 0;
    for (const auto* p = reinterpret_cast<const unsigned char*>(utf8); *p != 0;) {
        const uint32_t cp = UTF8_DecodeCodePoint(&p);
        if (cp > 0xFFFF) {
            units[i++] = static_cast<uint16_t>(0xD800 + ((cp - 0x10000) >> 10));
            units[i++] = static_cast<uint16_t>(0xDC00 + (cp & 0x3FF));
        } else {
            units[i++] = static_cast<uint16_t>(cp);
        }
    }
}

C_UTF16String::~C_UTF16String()
{
    if (units != nullptr) MemoryManager::Free(units);
}

void C_UTF16String::ToUTF8(RValue& out, int start, int n) const
{
    std::string text;
    if (n > 0 && start >= 0 && start <= count && n <= count - start) UTF16_AppendUnits(text, units + start, n);
    QXCreateString(&out, text.c_str());
}

void JS_String_GetOwnProperty(QXObjectBase* obj, RValue* out, const char* name)
{
    out->v64 = 0;
    out->flags = 0;
    out->kind = VALUE_UNSET;
    if (RValue* v = obj->FindValue(name)) {
        const uint32_t kind = KIND_RValue(v);
        if (kind != VALUE_UNSET && kind != VALUE_UNDEFINED) {
            COPY_RValue(out, v);
            return;
        }
    }
    // Only a name in decimal digits can be an index ("toString", read by
    // every conversion of the wrapper, is not worth a number parse).
    if (name == nullptr || name[0] < '0' || name[0] > '9') return;
    const int64_t index = NameIndex(name);
    char canonical[32];
    std::snprintf(canonical, sizeof canonical, "%lld", static_cast<long long>(index));
    if (std::string(canonical) != name) return;
    // The character comes from the wrapper's own UTF-16 copy, never through
    // a script-visible toString: a toString that reads this[i] would
    // otherwise call itself without end.
    const C_UTF16String* text = UTF16Of(obj);
    if (text != nullptr && index < text->count) {
        text->ToUTF8(*out, static_cast<int>(index), 1);
        out->flags = RVALUE_FLAG_ENUMERABLE;
    } else {
        SET_Undefined(out);
    }
}
