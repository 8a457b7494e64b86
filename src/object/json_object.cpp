#include "object/json_object.h"

#include <json-c/json.h>

#include <algorithm>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstring>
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
    JsonRef encoded;
    encoded.j = Encode(value, state);
    t_encoding = outer;
    if (state.refused) return;
    QXCreateString(&result, json_object_to_json_string(encoded.j));
}
