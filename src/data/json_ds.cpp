#include "data/json_ds.h"

#include <json-c/json.h>

#include <algorithm>
#include <cctype>
#include <cinttypes>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "data/ds_list.h"
#include "data/ds_map.h"
#include "data/ds_tables.h"
#include "object/json_object.h"
#include "value/array.h"
#include "value/memory_manager.h"
#include "value/number_text.h"
#include "value/ref_string.h"

namespace {

// Owns one json-c value.
struct JsonRef {
    json_object* j = nullptr;
    JsonRef() = default;
    explicit JsonRef(json_object* object) : j(object) {}
    ~JsonRef() { json_object_put(j); }
    JsonRef(const JsonRef&) = delete;
    JsonRef& operator=(const JsonRef&) = delete;
};

RValue MarkedId(int id, uint32_t mark)
{
    RValue v;
    v.val = id;
    v.flags = 0;
    v.kind = VALUE_REAL | mark;
    return v;
}

const char* StringText(const RValue* v)
{
    const RefString* s = v->pRefString;
    return s != nullptr && s->get() != nullptr ? s->get() : "";
}

// --- encoding ---------------------------------------------------------------

// One encoding walk: the engine arrays on the path from the top down (an
// array that holds itself is null where it recurs; maps and lists are
// guarded by their busy flags) and the nesting depth.
struct EncodeWalk {
    std::vector<const RefDynamicArrayOfRValue*> arrays;
    int depth = 0;
};

json_object* Encode(RValue* v, EncodeWalk& walk);

// A double as "%lf" prints it. Whole numbers, the common case, are written
// without the C library's formatting.
json_object* EncodeReal(double d)
{
    if (!std::isfinite(d)) return nullptr;
    char text[400];
    if (std::fabs(d) < 1e15 && d == std::trunc(d)) {
        char* p = text;
        long long n = static_cast<long long>(d);
        if (n < 0 || std::signbit(d)) *p++ = '-';
        unsigned long long u = n < 0 ? 0ull - static_cast<unsigned long long>(n) : static_cast<unsigned long long>(n);
        char digits[24];
        int count = 0;
        do {
            digits[count++] = static_cast<char>('0' + u % 10);
            u /= 10;
        } while (u != 0);
        while (count > 0) *p++ = digits[--count];
        std::memcpy(p, ".000000", 8);
    } else {
        std::snprintf(text, sizeof text, "%lf", d);
    }
    return json_object_new_double_s(d, text);
}

// Runs fn(structure) with the structure marked busy, so that a chain of
// nested marks leading back to it finds nothing.
template <typename T, typename Fn>
json_object* WhileBusy(T* item, EncodeWalk& walk, Fn&& fn)
{
    if (item == nullptr || walk.depth >= kJsonMaxDepth) return nullptr;
    ++walk.depth;
    item->busy = true;
    json_object* result = fn(item);
    item->busy = false;
    --walk.depth;
    return result;
}

// The member name of a key: false for keys of kinds that have none.
bool KeyName(const RValue& key, char* buffer, size_t size, const char** name)
{
    switch (key.kind) {
        case VALUE_STRING:
            *name = StringText(&key);
            return true;
        case VALUE_REAL: {
            double d = key.val;
            if (d == std::trunc(d) && std::fabs(d) < 9.2e18) {
                std::snprintf(buffer, size, "%lld", static_cast<long long>(d));
            } else if (g_dfmt(buffer, &d, 0, size) == nullptr) {
                std::snprintf(buffer, size, "%.17g", d);
            }
            *name = buffer;
            return true;
        }
        case VALUE_INT32:
            std::snprintf(buffer, size, "%d", key.v32);
            *name = buffer;
            return true;
        case VALUE_INT64:
            std::snprintf(buffer, size, "%" PRId64, key.v64);
            *name = buffer;
            return true;
        case VALUE_BOOL:
            *name = key.val != 0.0 ? "1" : "0";
            return true;
        default:
            return false;
    }
}

json_object* EncodeMap(CDS_Map* map, EncodeWalk& walk)
{
    return WhileBusy(map, walk, [&walk](CDS_Map* m) {
        json_object* object = json_object_new_object();
        char buffer[64];
        m->ForEach([&](MapStore& entry) {
            const char* name = nullptr;
            if (!KeyName(entry.key, buffer, sizeof buffer, &name)) return;
            json_object_object_add(object, name, Encode(&entry.value, walk));
        });
        return object;
    });
}

json_object* EncodeList(CDS_List* list, EncodeWalk& walk)
{
    return WhileBusy(list, walk, [&walk](CDS_List* l) {
        json_object* array = json_object_new_array_ext(l->Size());
        for (int i = 0; i < l->Size(); ++i) json_object_array_add(array, Encode(l->GetValue(i), walk));
        return array;
    });
}

json_object* EncodeEngineArray(const RefDynamicArrayOfRValue* a, EncodeWalk& walk)
{
    if (walk.depth >= kJsonMaxDepth) return nullptr;
    if (a != nullptr && std::find(walk.arrays.begin(), walk.arrays.end(), a) != walk.arrays.end()) return nullptr;
    json_object* array = json_object_new_array();
    if (a == nullptr || a->rows == nullptr) return array;
    ++walk.depth;
    walk.arrays.push_back(a);
    for (int32_t r = 0; r < a->rowCount; ++r) {
        const ArrayRow& row = a->rows[r];
        for (int32_t c = 0; c < row.length && row.cells != nullptr; ++c)
            json_object_array_add(array, Encode(&row.cells[c], walk));
    }
    walk.arrays.pop_back();
    --walk.depth;
    return array;
}

json_object* Encode(RValue* v, EncodeWalk& walk)
{
    const uint32_t kind = v->kind;
    // The marks count only on reals; a mark that names no structure, or a
    // kind word with other high bits, is null.
    if ((kind & kDsMarkMap) != 0) return EncodeMap(DsNestedMap(*v), walk);
    if ((kind & kDsMarkList) != 0) return EncodeList(DsNestedList(*v), walk);
    if ((kind & ~MASK_KIND_RVALUE) != 0) return nullptr;
    switch (kind) {
        case VALUE_REAL:
            return EncodeReal(v->val);
        case VALUE_STRING: {
            const char* text = StringText(v);
            return json_object_new_string_len(text, static_cast<int>(std::strlen(text)));
        }
        case VALUE_ARRAY:
            return EncodeEngineArray(v->pRefArray, walk);
        case VALUE_PTR: {
            char text[32];
            std::snprintf(text, sizeof text, "%p", v->ptr);
            return json_object_new_string(text);
        }
        case VALUE_OBJECT:
            return EncodeObject(v);
        case VALUE_INT32:
            return json_object_new_int(v->v32);
        case VALUE_INT64:
            return json_object_new_int64(v->v64);
        case VALUE_BOOL:
            return json_object_new_boolean(v->val != 0.0);
        default:
            // undefined and the kinds JSON has no form for
            return nullptr;
    }
}

// --- decoding ---------------------------------------------------------------

// 2^53: integers up to this size are held exactly by a real.
constexpr int64_t kExactInReal = int64_t{1} << 53;

// A JSON scalar as a value (a fresh out): numbers as reals, except
// integers a real cannot hold exactly, which stay 64-bit integers.
void ScalarValue(json_object* j, RValue* out)
{
    SET_Undefined(out);
    if (json_object_get_type(j) != json_type_int) {
        json_value(j, out);
        out->flags = 0;
        return;
    }
    const int64_t n = json_object_get_int64(j);
    if (n == INT64_MAX && json_object_get_uint64(j) > static_cast<uint64_t>(INT64_MAX)) {
        out->val = static_cast<double>(json_object_get_uint64(j));
        out->kind = VALUE_REAL;
    } else if (n >= -kExactInReal && n <= kExactInReal) {
        out->val = static_cast<double>(n);
        out->kind = VALUE_REAL;
    } else {
        out->v64 = n;
        out->kind = VALUE_INT64;
    }
}

// The value of one member or element (a fresh out): nested structures are
// made and stored, their marked ids given.
void DecodeValue(json_object* j, RValue* out)
{
    switch (json_object_get_type(j)) {
        case json_type_object:
            *out = MarkedId(json_parse(j), kDsMarkMap);
            break;
        case json_type_array: {
            auto list = std::make_unique<CDS_List>();
            json_parse_array_to_list(j, nullptr, list.get());
            *out = MarkedId(DsLists().Add(std::move(list)), kDsMarkList);
            break;
        }
        default:
            ScalarValue(j, out);
            break;
    }
}

// Stores a new map into the table: its id.
int StoreMap(std::unique_ptr<CDS_Map> map)
{
    DS_AutoMutex lock;
    const int id = FindFreeDsMapIndex();
    DsMaps().Store(id, std::move(map));
    return id;
}

bool IsBlank(char c)
{
    return std::isspace(static_cast<unsigned char>(c)) != 0;
}

// Parses a whole text with the nesting bound; null, with the reason in
// *problem, when it is not one JSON value with only blanks after it.
json_object* ParseText(const char* text, const char** problem, size_t* offset)
{
    const size_t length = std::strlen(text);
    *offset = 0;
    if (length >= static_cast<size_t>(INT_MAX)) {
        *problem = "the text is too long";
        return nullptr;
    }
    json_tokener* tokener = json_tokener_new_ex(kJsonMaxDepth);
    if (tokener == nullptr) {
        *problem = "out of memory";
        return nullptr;
    }
    // The terminating zero goes to the tokener too, so that it completes a
    // value that runs to the end of the text.
    json_object* parsed = json_tokener_parse_ex(tokener, text, static_cast<int>(length + 1));
    const json_tokener_error error = json_tokener_get_error(tokener);
    size_t end = json_tokener_get_parse_end(tokener);
    json_tokener_free(tokener);
    if (error != json_tokener_success) {
        json_object_put(parsed);
        *problem = json_tokener_error_desc(error);
        *offset = end;
        return nullptr;
    }
    while (end < length && IsBlank(text[end])) ++end;
    if (end < length) {
        json_object_put(parsed);
        *problem = "text follows the JSON value";
        *offset = end;
        return nullptr;
    }
    return parsed;
}

// A new map whose member "default" is value (which it takes over).
int DefaultMap(RValue* value)
{
    auto map = std::make_unique<CDS_Map>();
    RValue key;
    QXSetString(&key, "default");
    key.flags = 0;
    map->Add(&key, value);
    FREE_RValue(&key);
    FREE_RValue(value);
    return StoreMap(std::move(map));
}

int DefaultString(const char* text)
{
    RValue value;
    QXSetString(&value, text);
    value.flags = 0;
    return DefaultMap(&value);
}

}  // namespace

json_object* EncodeDsValue(RValue* value)
{
    DS_AutoMutex lock;
    EncodeWalk walk;
    return Encode(value, walk);
}

json_object* EncodeDSMap(CDS_Map* map)
{
    DS_AutoMutex lock;
    EncodeWalk walk;
    return EncodeMap(map, walk);
}

json_object* EncodeDSList(CDS_List* list)
{
    DS_AutoMutex lock;
    EncodeWalk walk;
    return EncodeList(list, walk);
}

json_object* EncodeArray(RValue* value)
{
    DS_AutoMutex lock;
    EncodeWalk walk;
    return EncodeEngineArray(KIND_RValue(value) == VALUE_ARRAY ? value->pRefArray : nullptr, walk);
}

bool JsonEncodeMap(int id, std::string* text)
{
    DS_AutoMutex lock;
    CDS_Map* map = DsMaps().Get(id);
    if (map == nullptr) return false;
    // A map being encoded already (a call from inside the walk) is busy.
    EncodeWalk walk;
    JsonRef object(EncodeMap(map, walk));
    if (object.j == nullptr) return false;
    size_t length = 0;
    const char* json = json_object_to_json_string_length(object.j, JSON_C_TO_STRING_SPACED, &length);
    text->assign(json, length);
    return true;
}

void DSMapToJSON(int id, char** text)
{
    std::string json;
    if (!JsonEncodeMap(id, &json)) return;
    MemoryManager::Free(*text);
    *text = QXStrDup(json.c_str());
}

int JsonDecode(const char* text)
{
    if (text == nullptr) text = "";
    const char* first = text;
    while (*first != '\0' && IsBlank(*first)) ++first;
    const char* last = text + std::strlen(text);
    while (last > first && IsBlank(last[-1])) --last;
    const char open = last > first ? *first : '\0';
    const char close = last > first ? last[-1] : '\0';

    // A text that is neither an object nor an array is the string itself.
    // (Pasting it between quotation marks, unescaped, would let a text
    // holding quotation marks add members of its own.)
    const bool object = open == '{' && close == '}';
    if (!object && !(open == '[' && close == ']')) return DefaultString(text);

    const char* problem = nullptr;
    size_t offset = 0;
    JsonRef parsed(ParseText(text, &problem, &offset));
    if (parsed.j != nullptr) {
        DS_AutoMutex lock;
        if (object) return json_parse(parsed.j);
        RValue list;
        DecodeValue(parsed.j, &list);
        return DefaultMap(&list);
    }
    // Braces around plain words are taken as a string; quotation marks
    // inside them make it damaged JSON.
    if (object && std::strchr(text, '"') == nullptr) return DefaultString(text);
    DsReport("json_decode: the text is not valid JSON (%s, at byte %zu); no map was made", problem, offset);
    return -1;
}

int JSONToDSMap(const char* text, int id)
{
    if (text == nullptr) return -1;
    const char* problem = nullptr;
    size_t offset = 0;
    JsonRef parsed(ParseText(text, &problem, &offset));
    if (parsed.j == nullptr || json_object_get_type(parsed.j) != json_type_object) return -1;
    DS_AutoMutex lock;
    if (id < 0) return json_parse(parsed.j);
    if (CDS_Map* map = DsMaps().Get(id)) json_parse_to_map(parsed.j, map);
    return -1;
}

int JSONToDSList(const char* text, const char* member, int id)
{
    if (text == nullptr || member == nullptr) return -1;
    const char* problem = nullptr;
    size_t offset = 0;
    JsonRef parsed(ParseText(text, &problem, &offset));
    if (parsed.j == nullptr || json_object_get_type(parsed.j) != json_type_object) return -1;
    json_object* array = nullptr;
    if (!json_object_object_get_ex(parsed.j, member, &array) || json_object_get_type(array) != json_type_array ||
        json_object_array_length(array) == 0)
        return -1;
    DS_AutoMutex lock;
    if (id < 0) return json_parse_array(parsed.j, member);
    if (CDS_List* list = DsLists().Get(id)) json_parse_array_to_list(parsed.j, member, list);
    return -1;
}

int json_parse(json_object* object)
{
    DS_AutoMutex lock;
    auto map = std::make_unique<CDS_Map>();
    json_parse_to_map(object, map.get());
    return StoreMap(std::move(map));
}

void json_parse_to_map(json_object* object, CDS_Map* map)
{
    if (json_object_get_type(object) != json_type_object) return;
    DS_AutoMutex lock;
    json_object_object_foreach(object, name, member)
    {
        if (member == nullptr) continue;  // JSON null: the key is left out
        RValue key;
        QXSetString(&key, name);
        key.flags = 0;
        RValue value;
        DecodeValue(member, &value);
        // A nested structure whose key is taken already would be orphaned.
        if (!map->Add(&key, &value)) DsDestroyNested(value);
        FREE_RValue(&key);
        FREE_RValue(&value);
    }
}

void json_parse_array_to_list(json_object* object, const char* member, CDS_List* list)
{
    json_object* array = object;
    if (member != nullptr && !json_object_object_get_ex(object, member, &array)) return;
    if (json_object_get_type(array) != json_type_array) return;
    const size_t n = json_object_array_length(array);
    for (size_t i = 0; i < n; ++i) {
        json_object* element = json_object_array_get_idx(array, i);
        RValue value;
        if (element == nullptr) {
            value.val = 0.0;
            value.flags = 0;
            value.kind = VALUE_REAL;
        } else {
            DecodeValue(element, &value);
        }
        list->Add(&value);
        FREE_RValue(&value);
    }
}

int json_parse_array(json_object* object, const char* member)
{
    json_object* array = nullptr;
    if (member == nullptr || !json_object_object_get_ex(object, member, &array) ||
        json_object_get_type(array) != json_type_array)
        return -1;
    auto list = std::make_unique<CDS_List>();
    json_parse_array_to_list(array, nullptr, list.get());
    return DsLists().Add(std::move(list));
}
