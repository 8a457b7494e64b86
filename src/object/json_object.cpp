#include "object/json_object.h"

#include <json-c/json.h>

#include <algorithm>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "object/array_object.h"
#include "object/exceptions.h"
#include "object/gc_context.h"
#include "object/object_base.h"
#include "object/property.h"
#include "object/property_iterator.h"
#include "object/standard_objects.h"
#include "object/type_conversion.h"
#include "value/array.h"
#include "value/make_value.h"
#include "value/number_text.h"
#include "value/ref_string.h"
#include "value/ref_string_build.h"
#include "value/rvalue.h"

namespace {

// Parsed members and elements alike are enumerable, configurable and
// writable. Elements stored without the enumerable bit would be passed over
// by the enumerable listing that writing JSON uses, so every parsed array
// would write back empty.
constexpr int kFlagsMember = 7;
constexpr int kFlagsElement = 7;

struct ContextScope {
    explicit ContextScope(QXObjectBase* obj) { PushContextStack(obj); }
    ~ContextScope() { PopContextStack(); }
    ContextScope(const ContextScope&) = delete;
    ContextScope& operator=(const ContextScope&) = delete;
};

// Owns one json-c value.
struct JsonRef {
    json_object* j = nullptr;
    ~JsonRef() { json_object_put(j); }
};

const char* TextOf(const RValue* v)
{
    if (KIND_RValue(v) != VALUE_STRING || v->pRefString == nullptr || v->pRefString->get() == nullptr) return "";
    return v->pRefString->get();
}

// --- parsing ----------------------------------------------------------------

// json_parse; false when an Array could not be made (a RangeError is then
// in flight). Recursion is bounded by the tokener's nesting limit.
bool Parse(json_object* j, RValue& out);

bool ParseObject(json_object* j, RValue& out)
{
    QXObjectBase* obj = JS_NewOrdinaryObject(&out);
    // The map is sized once for every member rather than grown step by step.
    obj->ReserveProperties(json_object_object_length(j));
    ContextScope scope(obj);
    json_object_object_foreach(j, key, member)
    {
        RValue temp = MakeUnsetValue();
        const bool ok = Parse(member, temp);
        obj->Add(key, temp, kFlagsMember);
        FREE_RValue(&temp);
        if (!ok) return false;
    }
    return true;
}

bool ParseArray(json_object* j, RValue& out)
{
    const size_t n = json_object_array_length(j);
    const uint32_t length = n < kMaxArrayLength ? static_cast<uint32_t>(n) : kMaxArrayLength;
    QXObjectBase* array = F_JSNewArray_NoArguments(out, nullptr, nullptr, length);
    if (array == nullptr) return false;
    QXObjectBase* store = JS_ElementStore(array);
    if (store == nullptr) return true;
    for (uint32_t i = 0; i < length; ++i) {
        RValue* element = JS_SlotValue(store, static_cast<int>(i));
        if (element == nullptr) continue;
        FREE_RValue(element);
        *element = MakeUnsetValue();
        const bool ok = Parse(json_object_array_get_idx(j, i), *element);
        element->flags = kFlagsElement;
        if (KIND_RValue(element) == VALUE_OBJECT) DeterminePotentialRoot(store, element->pObj);
        if (!ok) return false;
    }
    return true;
}

bool Parse(json_object* j, RValue& out)
{
    switch (json_object_get_type(j)) {
        case json_type_object:
            return ParseObject(j, out);
        case json_type_array:
            return ParseArray(j, out);
        default:
            json_value(j, &out);
            return true;
    }
}

// --- reading text straight into objects ---------------------------------------

// JSON.parse reads plain JSON itself, building the objects as it goes; any
// text outside that plain form (json-c's extensions, escapes of a zero or a
// surrogate half, whole numbers beyond 18 digits, deep nesting, errors) is
// left to json-c, whose results and error texts are the ones kept. A first
// pass checks the text and counts each object's members and each array's
// elements, so the second cannot fail half-way and sizes everything once.
class TextReader {
public:
    explicit TextReader(const char* text) : m_text(text) {}

    // True when the whole text is plain JSON that this reader builds.
    bool Check()
    {
        m_at = m_text;
        SkipSpace();
        if (!CheckValue(0)) return false;
        SkipSpace();
        return *m_at == '\0';
    }

    // The checked text as a value in a fresh out; false when an Array could
    // not be made (a RangeError is then in flight).
    bool Build(RValue& out)
    {
        m_at = m_text;
        m_next = 0;
        SkipSpace();
        return BuildValue(out);
    }

private:
    // json-c refuses 32 levels; well below that the plain reader stops.
    static constexpr int kMaxDepth = 30;

    const char* m_text;
    const char* m_at = nullptr;
    std::vector<uint32_t> m_counts;  // members or elements, by opening order
    size_t m_next = 0;
    std::string m_scratch;

    void SkipSpace()
    {
        while (*m_at == ' ' || *m_at == '\n' || *m_at == '\r' || *m_at == '\t') ++m_at;
    }
    bool Literal(const char* word)
    {
        const size_t n = std::strlen(word);
        if (std::strncmp(m_at, word, n) != 0) return false;
        m_at += n;
        return true;
    }
    static bool Digit(char c) { return c >= '0' && c <= '9'; }
    static int HexDigit(char c)
    {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    }
    // After a literal or number: only a delimiter may follow.
    bool Delimited() const
    {
        const char c = *m_at;
        return c == '\0' || c == ',' || c == ']' || c == '}' || c == ' ' || c == '\n' || c == '\r' || c == '\t';
    }

    // A number's extent: whole is true when it has no fraction or exponent.
    bool ScanNumber(bool& whole)
    {
        const char* start = m_at;
        if (*m_at == '-') ++m_at;
        if (*m_at == '0') {
            ++m_at;
        } else if (Digit(*m_at)) {
            while (Digit(*m_at)) ++m_at;
        } else {
            return false;
        }
        const size_t digits = static_cast<size_t>(m_at - start) - (*start == '-' ? 1 : 0);
        whole = true;
        if (*m_at == '.') {
            whole = false;
            ++m_at;
            if (!Digit(*m_at)) return false;
            while (Digit(*m_at)) ++m_at;
        }
        if (*m_at == 'e' || *m_at == 'E') {
            whole = false;
            ++m_at;
            if (*m_at == '+' || *m_at == '-') ++m_at;
            if (!Digit(*m_at)) return false;
            while (Digit(*m_at)) ++m_at;
        }
        if (whole && digits > 18) return false;
        return Delimited();
    }

    // A string from its opening quote, decoded into m_scratch when decode.
    bool ScanString(bool decode)
    {
        if (decode) m_scratch.clear();
        ++m_at;
        for (;;) {
            const char* run = m_at;
            while (static_cast<unsigned char>(*m_at) >= 0x20 && *m_at != '"' && *m_at != '\\') ++m_at;
            if (decode) m_scratch.append(run, static_cast<size_t>(m_at - run));
            const char c = *m_at;
            if (c == '"') {
                ++m_at;
                return true;
            }
            if (c != '\\') return false;  // a control character or the end
            const char e = m_at[1];
            m_at += 2;
            char plain = 0;
            switch (e) {
                case '"': plain = '"'; break;
                case '\\': plain = '\\'; break;
                case '/': plain = '/'; break;
                case 'b': plain = '\b'; break;
                case 'f': plain = '\f'; break;
                case 'n': plain = '\n'; break;
                case 'r': plain = '\r'; break;
                case 't': plain = '\t'; break;
                case 'u': {
                    uint32_t code = 0;
                    for (int i = 0; i < 4; ++i) {
                        const int h = HexDigit(m_at[i]);
                        if (h < 0) return false;
                        code = code * 16 + static_cast<uint32_t>(h);
                    }
                    m_at += 4;
                    if (code == 0 || (code >= 0xD800 && code <= 0xDFFF)) return false;
                    if (decode) AppendUtf8(code);
                    continue;
                }
                default:
                    return false;
            }
            if (decode) m_scratch += plain;
        }
    }
    void AppendUtf8(uint32_t code)
    {
        if (code < 0x80) {
            m_scratch += static_cast<char>(code);
        } else if (code < 0x800) {
            m_scratch += static_cast<char>(0xC0 | (code >> 6));
            m_scratch += static_cast<char>(0x80 | (code & 0x3F));
        } else {
            m_scratch += static_cast<char>(0xE0 | (code >> 12));
            m_scratch += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
            m_scratch += static_cast<char>(0x80 | (code & 0x3F));
        }
    }

    bool CheckValue(int depth)
    {
        switch (*m_at) {
            case '{':
            case '[': {
                if (depth >= kMaxDepth) return false;
                const bool object = *m_at == '{';
                const char close = object ? '}' : ']';
                const size_t slot = m_counts.size();
                m_counts.push_back(0);
                ++m_at;
                SkipSpace();
                if (*m_at == close) {
                    ++m_at;
                    return true;
                }
                uint32_t count = 0;
                for (;;) {
                    if (object) {
                        if (*m_at != '"' || !ScanString(false)) return false;
                        SkipSpace();
                        if (*m_at != ':') return false;
                        ++m_at;
                        SkipSpace();
                    }
                    if (!CheckValue(depth + 1)) return false;
                    ++count;
                    SkipSpace();
                    if (*m_at == ',') {
                        ++m_at;
                        SkipSpace();
                        continue;
                    }
                    if (*m_at != close) return false;
                    ++m_at;
                    m_counts[slot] = count;
                    return true;
                }
            }
            case '"':
                return ScanString(false);
            case 't':
                return Literal("true") && Delimited();
            case 'f':
                return Literal("false") && Delimited();
            case 'n':
                return Literal("null") && Delimited();
            default: {
                bool whole = false;
                return ScanNumber(whole);
            }
        }
    }

    bool BuildValue(RValue& out)
    {
        switch (*m_at) {
            case '{':
                return BuildObject(out);
            case '[':
                return BuildArray(out);
            case '"':
                ScanString(true);
                out.pRefString = RefString_FromBytes(m_scratch.data(), m_scratch.size());
                out.flags = 0;
                out.kind = VALUE_STRING;
                return true;
            case 't':
            case 'f':
                out.val = *m_at == 't' ? 1.0 : 0.0;
                out.kind = VALUE_REAL;
                m_at += *m_at == 't' ? 4 : 5;
                return true;
            case 'n':
                out.v64 = 0;
                out.kind = VALUE_UNDEFINED;
                m_at += 4;
                return true;
            default: {
                const char* start = m_at;
                bool whole = false;
                ScanNumber(whole);
                if (whole) {
                    // As json-c: a whole number is read as a 64-bit integer.
                    const char* d = *start == '-' ? start + 1 : start;
                    int64_t n = 0;
                    while (d < m_at) n = n * 10 + (*d++ - '0');
                    out.val = static_cast<double>(*start == '-' ? -n : n);
                } else {
                    out.val = std::strtod(start, nullptr);
                }
                out.kind = VALUE_REAL;
                return true;
            }
        }
    }

    bool BuildObject(RValue& out)
    {
        const uint32_t count = m_counts[m_next++];
        QXObjectBase* obj = JS_NewOrdinaryObject(&out);
        obj->ReserveProperties(count);
        ContextScope scope(obj);
        ++m_at;
        std::string key;
        for (uint32_t i = 0; i < count; ++i) {
            SkipSpace();
            ScanString(true);
            key.swap(m_scratch);
            SkipSpace();
            ++m_at;  // ':'
            SkipSpace();
            RValue temp = MakeUnsetValue();
            const bool ok = BuildValue(temp);
            obj->Add(key.c_str(), temp, kFlagsMember);
            FREE_RValue(&temp);
            if (!ok) return false;
            SkipSpace();
            ++m_at;  // ',' or '}'
        }
        if (count == 0) {
            SkipSpace();
            ++m_at;
        }
        return true;
    }

    bool BuildArray(RValue& out)
    {
        const uint32_t n = m_counts[m_next++];
        const uint32_t length = n < kMaxArrayLength ? n : kMaxArrayLength;
        QXObjectBase* array = F_JSNewArray_NoArguments(out, nullptr, nullptr, length);
        if (array == nullptr) return false;
        QXObjectBase* store = JS_ElementStore(array);
        ++m_at;
        for (uint32_t i = 0; i < n; ++i) {
            SkipSpace();
            RValue* element = store != nullptr && i < length ? JS_SlotValue(store, static_cast<int>(i)) : nullptr;
            RValue scratch = MakeUnsetValue();
            RValue* target = element != nullptr ? element : &scratch;
            FREE_RValue(target);
            *target = MakeUnsetValue();
            const bool ok = BuildValue(*target);
            target->flags = kFlagsElement;
            if (element != nullptr && KIND_RValue(element) == VALUE_OBJECT) DeterminePotentialRoot(store, element->pObj);
            FREE_RValue(&scratch);
            if (!ok) return false;
            SkipSpace();
            ++m_at;  // ',' or ']'
        }
        if (n == 0) {
            SkipSpace();
            ++m_at;
        }
        return true;
    }
};

// --- encoding ---------------------------------------------------------------

// The walk of one encoding: the objects on the path from the top value down
// (to refuse cycles), the nesting depth, and whether it was refused.
struct EncodeState {
    std::vector<QXObjectBase*> path;
    int depth = 0;
    bool refused = false;
};

// The walk in progress on this thread, or null between encodings.
thread_local EncodeState* t_encoding = nullptr;

json_object* Encode(RValue* v, EncodeState& state);

// Enters one level of nesting; false (after the throw) when the limit is
// reached or the walk was refused already.
bool EnterLevel(EncodeState& state)
{
    if (state.refused) return false;
    if (state.depth >= kMaxJsonEncodeDepth) {
        state.refused = true;
        JSThrowRangeError("JSON.stringify - the value is nested too deeply to encode");
        return false;
    }
    ++state.depth;
    return true;
}

json_object* EncodeObjectIn(QXObjectBase* obj, EncodeState& state)
{
    if (obj == nullptr) return json_object_new_object();
    if (std::find(state.path.begin(), state.path.end(), obj) != state.path.end()) {
        if (!state.refused) {
            state.refused = true;
            JSThrowTypeError("JSON.stringify - cannot encode a cyclic structure: an object holds itself");
        }
        return nullptr;
    }
    if (!EnterLevel(state)) return nullptr;
    state.path.push_back(obj);

    json_object* result = json_object_new_object();
    QXObject_PropertyNameIterator names(obj, RVALUE_FLAG_ENUMERABLE);
    RValue name = MakeUnsetValue();
    while (!state.refused && names.Next(&name)) {
        RValue value = MakeUnsetValue();
        JS_GetProperty(obj, &value, TextOf(&name));
        // A name no object holds any more is JSON null.
        json_object_object_add(result, TextOf(&name), Encode(&value, state));
        FREE_RValue(&value);
        FREE_RValue(&name);
        name = MakeUnsetValue();
    }

    state.path.pop_back();
    --state.depth;
    return result;
}

json_object* EncodeArray(RefDynamicArrayOfRValue* array, EncodeState& state)
{
    if (!EnterLevel(state)) return nullptr;
    json_object* result = json_object_new_array();
    if (array != nullptr && array->rows != nullptr) {
        for (int32_t r = 0; r < array->rowCount && !state.refused; ++r) {
            const ArrayRow& row = array->rows[r];
            for (int32_t c = 0; c < row.length && row.cells != nullptr && !state.refused; ++c)
                json_object_array_add(result, Encode(&row.cells[c], state));
        }
    }
    --state.depth;
    return result;
}

json_object* EncodeNumber(double d)
{
    if (!std::isfinite(d)) return nullptr;
    if (d == 0.0) return json_object_new_double_s(0.0, "0");
    char text[64];
    if (g_dfmt(text, &d, 0, sizeof text) == nullptr) return json_object_new_double(d);
    return json_object_new_double_s(d, text);
}

json_object* Encode(RValue* v, EncodeState& state)
{
    if (state.refused) return nullptr;
    switch (KIND_RValue(v)) {
        case VALUE_REAL:
            return EncodeNumber(v->val);
        case VALUE_STRING: {
            const RefString* s = v->pRefString;
            if (s == nullptr || s->get() == nullptr) return json_object_new_string("");
            return json_object_new_string_len(s->get(), static_cast<int>(std::strlen(s->get())));
        }
        case VALUE_ARRAY:
            return EncodeArray(v->pRefArray, state);
        case VALUE_PTR: {
            char text[32];
            std::snprintf(text, sizeof text, "0x%" PRIxPTR, reinterpret_cast<uintptr_t>(v->ptr));
            return json_object_new_string(text);
        }
        case VALUE_UNDEFINED:
            return json_object_new_null();
        case VALUE_OBJECT:
            return EncodeObjectIn(v->pObj, state);
        case VALUE_INT32:
            return json_object_new_int(v->v32);
        case VALUE_INT64:
            return json_object_new_int(static_cast<int32_t>(static_cast<uint32_t>(v->v64)));
        case VALUE_BOOL:
            return json_object_new_boolean(v->val != 0.0);
        default:
            return nullptr;
    }
}

// --- writing text ------------------------------------------------------------

// The same walk as Encode, written straight into text in json_object_to_json_string's
// spaced form ("{ \"a\": 1 }", "[ 1, 2 ]", "{ }", "[ ]") with its escapes, so
// no json-c tree is built and freed on the way.
void Write(RValue* v, EncodeState& state, std::string& out);

void WriteEscaped(const char* text, size_t length, std::string& out)
{
    static const char kHex[] = "0123456789abcdef";
    out += '"';
    size_t start = 0;
    for (size_t i = 0; i < length; ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        const char* escape = nullptr;
        switch (c) {
            case '\b': escape = "\\b"; break;
            case '\n': escape = "\\n"; break;
            case '\r': escape = "\\r"; break;
            case '\t': escape = "\\t"; break;
            case '\f': escape = "\\f"; break;
            case '"': escape = "\\\""; break;
            case '\\': escape = "\\\\"; break;
            case '/': escape = "\\/"; break;
            default:
                if (c >= ' ') continue;
                break;
        }
        out.append(text + start, i - start);
        start = i + 1;
        if (escape != nullptr) {
            out += escape;
        } else {
            const char unicode[] = {'\\', 'u', '0', '0', kHex[c >> 4], kHex[c & 15]};
            out.append(unicode, sizeof unicode);
        }
    }
    out.append(text + start, length - start);
    out += '"';
}

void WriteNumber(double d, std::string& out)
{
    if (!std::isfinite(d)) {
        out += "null";
        return;
    }
    if (d == 0.0) {
        out += '0';
        return;
    }
    char text[64];
    if (g_dfmt(text, &d, 0, sizeof text) != nullptr) {
        out += text;
        return;
    }
    // json-c's own form of a double, as Encode falls back to.
    JsonRef number;
    number.j = json_object_new_double(d);
    out += json_object_to_json_string(number.j);
}

void WriteObjectIn(QXObjectBase* obj, EncodeState& state, std::string& out)
{
    if (obj == nullptr) {
        out += "{ }";
        return;
    }
    if (std::find(state.path.begin(), state.path.end(), obj) != state.path.end()) {
        if (!state.refused) {
            state.refused = true;
            JSThrowTypeError("JSON.stringify - cannot encode a cyclic structure: an object holds itself");
        }
        return;
    }
    if (!EnterLevel(state)) return;
    state.path.push_back(obj);

    out += '{';
    bool first = true;
    QXObject_PropertyNameIterator names(obj, RVALUE_FLAG_ENUMERABLE);
    RValue name = MakeUnsetValue();
    while (!state.refused && names.Next(&name)) {
        RValue value = MakeUnsetValue();
        const char* key = TextOf(&name);
        JS_GetProperty(obj, &value, key);
        out += first ? " " : ", ";
        first = false;
        WriteEscaped(key, std::strlen(key), out);
        out += ": ";
        Write(&value, state, out);
        FREE_RValue(&value);
        FREE_RValue(&name);
        name = MakeUnsetValue();
    }
    out += " }";

    state.path.pop_back();
    --state.depth;
}

void WriteArray(RefDynamicArrayOfRValue* array, EncodeState& state, std::string& out)
{
    if (!EnterLevel(state)) return;
    out += '[';
    bool first = true;
    if (array != nullptr && array->rows != nullptr) {
        for (int32_t r = 0; r < array->rowCount && !state.refused; ++r) {
            const ArrayRow& row = array->rows[r];
            for (int32_t c = 0; c < row.length && row.cells != nullptr && !state.refused; ++c) {
                out += first ? " " : ", ";
                first = false;
                Write(&row.cells[c], state, out);
            }
        }
    }
    out += " ]";
    --state.depth;
}

void Write(RValue* v, EncodeState& state, std::string& out)
{
    if (state.refused) return;
    char text[32];
    switch (KIND_RValue(v)) {
        case VALUE_REAL:
            WriteNumber(v->val, out);
            return;
        case VALUE_STRING: {
            const RefString* s = v->pRefString;
            if (s == nullptr || s->get() == nullptr)
                out += "\"\"";
            else
                WriteEscaped(s->get(), static_cast<size_t>(s->size()), out);
            return;
        }
        case VALUE_ARRAY:
            WriteArray(v->pRefArray, state, out);
            return;
        case VALUE_PTR:
            std::snprintf(text, sizeof text, "0x%" PRIxPTR, reinterpret_cast<uintptr_t>(v->ptr));
            WriteEscaped(text, std::strlen(text), out);
            return;
        case VALUE_OBJECT:
            WriteObjectIn(v->pObj, state, out);
            return;
        case VALUE_INT32:
            std::snprintf(text, sizeof text, "%" PRId32, v->v32);
            out += text;
            return;
        case VALUE_INT64:
            std::snprintf(text, sizeof text, "%" PRId32, static_cast<int32_t>(static_cast<uint32_t>(v->v64)));
            out += text;
            return;
        case VALUE_BOOL:
            out += v->val != 0.0 ? "true" : "false";
            return;
        default:
            // Undefined and every kind Encode has no value for.
            out += "null";
            return;
    }
}

// Runs encode with this thread's walk: a new one for an outermost call, the
// one in progress for a call made while encoding. An outermost walk that
// was refused gives null (its exception is in flight).
template <typename F>
json_object* WithEncodeState(F&& encode)
{
    if (t_encoding != nullptr) return encode(*t_encoding);
    EncodeState state;
    t_encoding = &state;
    json_object* result = encode(state);
    t_encoding = nullptr;
    if (state.refused) {
        json_object_put(result);
        return nullptr;
    }
    return result;
}

}  // namespace

void json_value(json_object* j, RValue* out)
{
    switch (json_object_get_type(j)) {
        case json_type_null:
            out->v64 = 0;
            out->kind = VALUE_UNDEFINED;
            break;
        case json_type_boolean:
            out->val = json_object_get_boolean(j) ? 1.0 : 0.0;
            out->kind = VALUE_REAL;
            break;
        case json_type_double:
        case json_type_int:
            // Integers keep their whole value: json-c holds them in 64 bits,
            // and a 32-bit read would clip 3000000000 to 2147483647.
            out->val = json_object_get_double(j);
            out->kind = VALUE_REAL;
            break;
        case json_type_string:
            QXCreateString(out, json_object_get_string(j));
            break;
        case json_type_object:
        case json_type_array:
            break;
    }
}

void json_parse(json_object* j, RValue& out)
{
    Parse(j, out);
}

void json_parse_to_object(json_object* j, RValue& out)
{
    ParseObject(j, out);
}

json_object* EncodeValue(RValue* v)
{
    return WithEncodeState([v](EncodeState& state) { return Encode(v, state); });
}

json_object* EncodeObject(RValue* v)
{
    QXObjectBase* obj = v != nullptr && KIND_RValue(v) == VALUE_OBJECT ? v->pObj : nullptr;
    return WithEncodeState([obj](EncodeState& state) { return EncodeObjectIn(obj, state); });
}

void JS_JSON_parse(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    RValue undefined;
    SET_Undefined(&undefined);
    RValue text = MakeUnsetValue();
    const int status = F_JS_ToString(text, argc > 0 && args != nullptr ? &args[0] : &undefined);
    if (status == 2) return;
    if (status == 1) {
        JSThrowTypeError("Could not convert JSON.parse argument to string before parsing");
        return;
    }
    const char* input = TextOf(&text);
    const size_t length = std::strlen(input);

    TextReader reader(input);
    if (reader.Check()) {
        RValue value = MakeUnsetValue();
        const bool built = reader.Build(value);
        FREE_RValue(&text);
        if (!built) {
            FREE_RValue(&value);
            return;
        }
        FREE_RValue(&result);
        result = value;
        return;
    }

    // The terminating zero goes to the tokener too: it marks the end of the
    // input, without which json-c waits for more after a number, true,
    // false or null at the top level and never completes them.
    json_tokener* tokener = json_tokener_new();
    JsonRef parsed;
    parsed.j = json_tokener_parse_ex(tokener, input, static_cast<int>(length + 1));
    const json_tokener_error error = json_tokener_get_error(tokener);
    const size_t end = json_tokener_get_parse_end(tokener);
    json_tokener_free(tokener);

    if (end < length) {
        char message[96];
        std::snprintf(message, sizeof message, "JSON.parse - unexpected non-whitespace character at pos %d of input",
                      static_cast<int>(end));
        FREE_RValue(&text);
        JSThrowSyntaxError(message);
        return;
    }
    FREE_RValue(&text);
    if (error != json_tokener_success) {
        JSThrowSyntaxError("JSON.parse - error parsing input data");
        return;
    }
    RValue value = MakeUnsetValue();
    if (!Parse(parsed.j, value)) {
        FREE_RValue(&value);
        return;
    }
    FREE_RValue(&result);
    result = value;
}

void JS_JSON_stringify(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    RValue undefined;
    SET_Undefined(&undefined);
    RValue* value = argc > 0 && args != nullptr ? &args[0] : &undefined;

    // A walk of its own, whatever is being encoded around this call.
    EncodeState state;
    EncodeState* outer = t_encoding;
    t_encoding = &state;
    std::string text;
    Write(value, state, text);
    t_encoding = outer;
    if (state.refused) return;
    RefString* record = RefString_FromBytes(text.data(), text.size());
    FREE_RValue(&result);
    result.flags = 0;
    result.kind = VALUE_STRING;
    result.v64 = 0;
    result.pRefString = record;
}
