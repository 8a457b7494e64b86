// The built-ins of the String constructor and the String prototype.
// Positions and lengths count UTF-16 units, converted from the UTF-8 text at
// each call; split and replace work on the UTF-8 bytes. Every result is
// assembled in a std::string, so no input length can outgrow a buffer.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include <utf8proc.h>

#include "object/array_object.h"
#include "object/exceptions.h"
#include "object/function_call.h"
#include "object/object_base.h"
#include "object/string_object.h"
#include "object/type_conversion.h"
#include "value/make_value.h"
#include "value/ref_string.h"
#include "value/ref_string_build.h"
#include "value/rvalue.h"

namespace {

QXObjectBase* Receiver(CInstance* self) { return reinterpret_cast<QXObjectBase*>(self); }

// Argument i, or undefined when the caller passed fewer.
RValue ArgumentAt(int argc, RValue* args, int i)
{
    if (i < argc && args != nullptr) return args[i];
    RValue undefined;
    SET_Undefined(&undefined);
    return undefined;
}

// A string value owned for the length of a call.
class Text {
public:
    Text() : m_value(MakeUnsetValue()) {}
    ~Text() { FREE_RValue(&m_value); }
    Text(const Text&) = delete;
    Text& operator=(const Text&) = delete;

    RValue& value() { return m_value; }
    const char* c_str() const
    {
        const char* text = m_value.pRefString != nullptr ? m_value.pRefString->get() : nullptr;
        return text != nullptr ? text : "";
    }
    std::string str() const { return c_str(); }

private:
    RValue m_value;
};

// ToString of in into text. False when the built-in must end: the
// conversion failed (a TypeError "NoMessage" is thrown) or an exception is
// already unwinding.
bool ToText(RValue in, Text& text)
{
    const int status = F_JS_ToString(text.value(), &in);
    if (status == 0 && KIND_RValue(&text.value()) == VALUE_STRING) return true;
    if (status != 2) JSThrowTypeError("NoMessage");
    return false;
}

bool ReceiverText(CInstance* self, Text& text)
{
    RValue receiver;
    receiver.pObj = Receiver(self);
    receiver.flags = 0;
    receiver.kind = VALUE_OBJECT;
    return ToText(receiver, text);
}

// ToNumber of in as a double: a conversion that fails or gives no number
// counts as 0. False when an exception is unwinding.
bool NumberOf(RValue in, double& d)
{
    RValue number = MakeUnsetValue();
    const int status = F_JS_ToNumber(number, in);
    d = status == 0 && KIND_RValue(&number) == VALUE_REAL ? number.val : 0.0;
    FREE_RValue(&number);
    return status != 2;
}

// A position argument: its number truncated toward zero to a signed 32-bit
// integer; NaN gives 0, the infinities and every value outside the 32-bit
// range the smallest 32-bit integer.
bool PositionOf(RValue in, int32_t& position)
{
    double d = 0.0;
    if (!NumberOf(in, d)) return false;
    if (std::isnan(d))
        position = 0;
    else if (d > -2147483649.0 && d < 2147483648.0)
        position = static_cast<int32_t>(d);
    else
        position = INT32_MIN;
    return true;
}

// The integer part of d as a 64-bit integer; magnitudes of 2^63 and more
// (and NaN) give 0, as the conversions' 32-bit truncation does.
int64_t Truncate64(double d)
{
    if (!(d > -0x1p63 && d < 0x1p63)) return 0;
    return static_cast<int64_t>(d);
}

// result (its old payload released) becomes a new string of text, which
// ends at its first zero byte.
void SetText(RValue& result, const char* text)
{
    RValue out = MakeStringValue(text);
    FREE_RValue(&result);
    result = out;
}

void SetNumber(RValue& result, double d)
{
    FREE_RValue(&result);
    result = MakeRealValue(d);
}

// The units of t equal those of s from index at on (which leaves room for them).
bool SameUnits(const C_UTF16String& s, int at, const C_UTF16String& t)
{
    return std::equal(t.units, t.units + t.count, s.units + at);
}

}  // namespace

void F_JSStringCall(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    if (argc < 1 || args == nullptr || KIND_RValue(&args[0]) == VALUE_UNSET) {
        SetText(result, "");
        return;
    }
    Text text;
    if (!ToText(args[0], text)) return;
    SetText(result, text.c_str());
}

void JS_String_fromCharCode(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    std::vector<uint16_t> units;
    units.reserve(static_cast<size_t>(std::max(argc, 0)));
    for (int i = 0; i < argc; ++i) {
        double d = 0.0;
        if (!NumberOf(args[i], d)) return;
        const int64_t whole = std::isinf(d) ? 0 : Truncate64(d);
        units.push_back(static_cast<uint16_t>(static_cast<uint64_t>(whole) & 0xFFFF));
    }
    std::string text;
    UTF16_AppendUnits(text, units.data(), static_cast<int>(units.size()));
    SetText(result, text.c_str());
}

void JS_String_prototype_toString(RValue& result, CInstance* self, CInstance*, int, RValue*)
{
    QXObjectBase* obj = Receiver(self);
    if (obj == nullptr || obj->m_className == nullptr || std::strcmp(obj->m_className, "String") != 0) {
        JSThrowTypeError("NoMessage");
        return;
    }
    const RValue* primitive = obj->FindValue("[[PrimitiveValue]]");
    const char* text = primitive != nullptr && KIND_RValue(primitive) == VALUE_STRING && primitive->pRefString != nullptr
                           ? primitive->pRefString->get()
                           : nullptr;
    // A copy first: result may be the very property the text lives in.
    const std::string copy = text != nullptr ? text : "";
    SetText(result, copy.c_str());
}

void JS_String_prototype_charAt(RValue& result, CInstance* self, CInstance*, int argc, RValue* args)
{
    Text text;
    int32_t position = 0;
    if (!ReceiverText(self, text) || !PositionOf(ArgumentAt(argc, args, 0), position)) return;
    const uint16_t unit = UTF8_get_U16_at_pos(text.value(), position);
    std::string out;
    UTF16_AppendUnits(out, &unit, 1);
    SetText(result, out.c_str());
}

void JS_String_prototype_charCodeAt(RValue& result, CInstance* self, CInstance*, int argc, RValue* args)
{
    Text text;
    int32_t position = 0;
    if (!ReceiverText(self, text) || !PositionOf(ArgumentAt(argc, args, 0), position)) return;
    SetNumber(result, UTF8_get_U16_at_pos(text.value(), position));
}

void JS_String_prototype_concat(RValue& result, CInstance* self, CInstance*, int argc, RValue* args)
{
    Text receiver;
    if (!ReceiverText(self, receiver)) return;
    // Every part converted first (a conversion may throw), then the parts
    // appended in turn: a long text grows by pending joins, so a text built
    // by repeated concat copies each byte about once.
    std::vector<RValue> parts;
    parts.reserve(static_cast<size_t>(argc));
    bool ok = true;
    for (int i = 0; i < argc && ok; ++i) {
        RValue part = MakeUnsetValue();
        RValue in = args[i];
        const int status = F_JS_ToString(part, &in);
        ok = status == 0 && KIND_RValue(&part) == VALUE_STRING;
        if (!ok && status != 2) JSThrowTypeError("NoMessage");
        parts.push_back(part);
    }
    if (ok) {
        RefString* joined = RefString_Concat(receiver.value().pRefString, nullptr);
        for (RValue& part : parts) {
            // The result so far is held only here once it is new: it
            // grows in place.
            if (part.pRefString != nullptr) part.pRefString->inc();
            joined = RefString_ConcatTaking(joined, part.pRefString);
        }
        RValue out = MakeUnsetValue();
        QXCreateString(&out, joined);
        joined->dec();
        FREE_RValue(&result);
        result = out;
    }
    for (RValue& part : parts) FREE_RValue(&part);
}

void JS_String_prototype_indexOf(RValue& result, CInstance* self, CInstance*, int argc, RValue* args)
{
    Text receiver;
    Text search;
    int32_t position = 0;
    if (!ReceiverText(self, receiver) || !ToText(ArgumentAt(argc, args, 0), search)) return;
    if (argc >= 2 && !PositionOf(args[1], position)) return;
    const C_UTF16String s(receiver.c_str());
    const C_UTF16String t(search.c_str());
    const int32_t start = std::min(std::max(position, 0), s.count);
    double found = -1;
    if (t.count == 0) {
        found = start;
    } else {
        for (int32_t k = start; k <= s.count - t.count; ++k) {
            if (SameUnits(s, k, t)) {
                found = k;
                break;
            }
        }
    }
    SetNumber(result, found);
}

void JS_String_prototype_lastIndexOf(RValue& result, CInstance* self, CInstance*, int argc, RValue* args)
{
    Text receiver;
    Text search;
    if (!ReceiverText(self, receiver) || !ToText(ArgumentAt(argc, args, 0), search)) return;
    const C_UTF16String s(receiver.c_str());
    const C_UTF16String t(search.c_str());
    int32_t position = s.count;
    if (argc >= 2 && !PositionOf(args[1], position)) return;
    // A negative position is not clamped to 0: it finds nothing.
    double found = -1;
    for (int32_t k = std::min(s.count - t.count, position); k >= 0; --k) {
        if (SameUnits(s, k, t)) {
            found = k;
            break;
        }
    }
    SetNumber(result, found);
}

void JS_String_prototype_localeCompare(RValue& result, CInstance* self, CInstance*, int argc, RValue* args)
{
    Text receiver;
    Text that;
    if (!ReceiverText(self, receiver) || !ToText(ArgumentAt(argc, args, 0), that)) return;
    const auto* a = reinterpret_cast<const unsigned char*>(receiver.c_str());
    const auto* b = reinterpret_cast<const unsigned char*>(that.c_str());
    while (*a != 0 && *a == *b) {
        ++a;
        ++b;
    }
    SetNumber(result, static_cast<int>(*a) - static_cast<int>(*b));
}

void JS_String_prototype_replace(RValue& result, CInstance* self, CInstance*, int argc, RValue* args)
{
    Text receiver;
    Text search;
    if (!ReceiverText(self, receiver) || !ToText(ArgumentAt(argc, args, 0), search)) return;
    const std::string s = receiver.str();
    const std::string p = search.str();
    const size_t at = s.find(p);
    if (at == std::string::npos) {
        SetText(result, s.c_str());
        return;
    }
    const std::string before = s.substr(0, at);
    const std::string after = s.substr(at + p.size());

    RValue replaceValue = ArgumentAt(argc, args, 1);
    std::string out = before;
    if (JS_IsCallable(replaceValue)) {
        RValue callArgs[3] = {MakeStringValue(p.c_str()), MakeRealValue(static_cast<double>(at)),
                              MakeStringValue(s.c_str())};
        RValue returned;
        SET_Undefined(&returned);
        const int status = Call_ScriptRef(Receiver(self), &returned, static_cast<CScriptRef*>(replaceValue.pObj), 3,
                                          callArgs);
        for (RValue& a : callArgs) FREE_RValue(&a);
        Text replacement;
        const bool converted = status != 2 && ToText(returned, replacement);
        FREE_RValue(&returned);
        if (!converted) return;
        out += replacement.c_str();
    } else {
        Text replacement;
        if (!ToText(replaceValue, replacement)) return;
        const std::string r = replacement.str();
        for (size_t i = 0; i < r.size(); ++i) {
            if (r[i] != '$' || i + 1 == r.size()) {
                out += r[i];
                continue;
            }
            switch (r[i + 1]) {
                case '$': out += '$'; break;
                case '&': out += p; break;
                case '\'': out += after; break;
                case '`': out += before; break;
                default: out.append(r, i, 2); break;  // "$1" and the like stay as they are
            }
            ++i;
        }
    }
    out += after;
    SetText(result, out.c_str());
}

void JS_String_prototype_slice(RValue& result, CInstance* self, CInstance*, int argc, RValue* args)
{
    Text receiver;
    int32_t start = 0;
    if (!ReceiverText(self, receiver) || !PositionOf(ArgumentAt(argc, args, 0), start)) return;
    const C_UTF16String s(receiver.c_str());
    int32_t end = s.count;
    const RValue endArgument = ArgumentAt(argc, args, 1);
    if (KIND_RValue(&endArgument) != VALUE_UNDEFINED && !PositionOf(endArgument, end)) return;
    // Widened: len + INT32_MIN must not wrap.
    const auto clamp = [&](int32_t at) {
        const int64_t len = s.count;
        return static_cast<int32_t>(at < 0 ? std::max<int64_t>(len + at, 0) : std::min<int64_t>(at, len));
    };
    const int32_t from = clamp(start);
    const int32_t to = clamp(end);
    s.ToUTF8(result, from, std::max(to - from, 0));
}

void JS_String_prototype_substring(RValue& result, CInstance* self, CInstance*, int argc, RValue* args)
{
    Text receiver;
    int32_t start = 0;
    if (!ReceiverText(self, receiver) || !PositionOf(ArgumentAt(argc, args, 0), start)) return;
    const C_UTF16String s(receiver.c_str());
    int32_t end = s.count;
    const RValue endArgument = ArgumentAt(argc, args, 1);
    if (KIND_RValue(&endArgument) != VALUE_UNDEFINED && !PositionOf(endArgument, end)) return;
    const int32_t a = std::clamp(start, 0, s.count);
    const int32_t b = std::clamp(end, 0, s.count);
    s.ToUTF8(result, std::min(a, b), std::max(a, b) - std::min(a, b));
}

void JS_String_prototype_split(RValue& result, CInstance* self, CInstance*, int argc, RValue* args)
{
    Text receiver;
    if (!ReceiverText(self, receiver)) return;
    uint32_t limit = 4294967295u;
    if (argc >= 2) {
        double d = 0.0;
        if (!NumberOf(args[1], d)) return;
        // NaN, the zeros and the infinities give 0, so does an explicit
        // undefined; otherwise the low 32 bits of the integer part.
        limit = std::isinf(d) ? 0 : static_cast<uint32_t>(static_cast<uint64_t>(Truncate64(d)));
    }
    Text separator;
    if (argc >= 1 && !ToText(args[0], separator)) return;

    // The conversions above may run script code; the Array is made after
    // them so that nothing holds it only from this frame while they run.
    QXObjectBase* array = F_JSNewArray_NoArguments(result, nullptr, nullptr, 0);
    if (array == nullptr || limit == 0) return;
    QXObjectBase* store = JS_ElementStore(array);
    if (store == nullptr) return;
    uint32_t count = 0;
    // Appends a piece; false once the limit is reached or the Array cannot
    // grow (a RangeError is then on its way).
    const auto append = [&](const std::string& piece) {
        RValue value = MakeStringValue(piece.c_str());
        const bool stored = SetArrayEntry(store, count, &value);
        FREE_RValue(&value);
        if (!stored) return false;
        ++count;
        return count < limit;
    };

    const std::string s = receiver.str();
    if (argc < 1) {
        append(s);
        return;
    }
    const std::string r = separator.str();
    if (s.empty()) {
        if (!r.empty()) append(s);
        return;
    }
    size_t p = 0;
    for (;;) {
        size_t q;
        if (r.empty()) {
            // Each byte is a piece; the last one is left for the tail.
            if (p + 1 >= s.size()) break;
            q = p + 1;
        } else {
            q = s.find(r, p);
            if (q == std::string::npos) break;
        }
        if (!append(s.substr(p, q - p))) return;
        p = q + r.size();
        if (p == s.size()) break;
    }
    append(s.substr(p));
}

namespace {

// The simple upper-case mapping of cp. utf8proc's record gives sharp s
// (U+00DF) the capital U+1E9E, a mapping the Unicode data has only as a
// full (two-letter) one; sharp s keeps its form, as every other code point
// without a simple mapping does.
utf8proc_int32_t SimpleUpper(utf8proc_int32_t cp) { return cp == 0xDF ? cp : utf8proc_toupper(cp); }

// The receiver's text with each code point replaced by its simple case
// mapping (one code point for one; none above U+10FFFF).
void MapCase(RValue& result, CInstance* self, utf8proc_int32_t (*map)(utf8proc_int32_t))
{
    Text receiver;
    if (!ReceiverText(self, receiver)) return;
    std::string out;
    for (const auto* p = reinterpret_cast<const unsigned char*>(receiver.c_str()); *p != 0;) {
        uint32_t cp = UTF8_DecodeCodePoint(&p);
        if (cp <= 0x10FFFF) cp = static_cast<uint32_t>(map(static_cast<utf8proc_int32_t>(cp)));
        UTF8_AppendCodePoint(out, cp);
    }
    SetText(result, out.c_str());
}

bool IsTrimmed(uint32_t cp)
{
    switch (cp) {
        case 0x09: case 0x0A: case 0x0C: case 0x0D: case 0x20: case 0xA0: case 0x2028: case 0x2029: return true;
        default: return false;
    }
}

}  // namespace

void JS_String_prototype_toLowerCase(RValue& result, CInstance* self, CInstance*, int, RValue*)
{
    MapCase(result, self, utf8proc_tolower);
}

void JS_String_prototype_toUpperCase(RValue& result, CInstance* self, CInstance*, int, RValue*)
{
    MapCase(result, self, SimpleUpper);
}

void JS_String_prototype_trim(RValue& result, CInstance* self, CInstance*, int, RValue*)
{
    Text receiver;
    if (!ReceiverText(self, receiver)) return;
    const auto* text = reinterpret_cast<const unsigned char*>(receiver.c_str());
    // The text between the first and the last code point that is kept.
    const unsigned char* first = nullptr;
    const unsigned char* end = text;
    for (const unsigned char* p = text; *p != 0;) {
        const unsigned char* at = p;
        if (!IsTrimmed(UTF8_DecodeCodePoint(&p))) {
            if (first == nullptr) first = at;
            end = p;
        }
    }
    const std::string out = first != nullptr ? std::string(first, end) : std::string();
    SetText(result, out.c_str());
}
