#include "data/json_ds.h"

#include <json-c/json.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cinttypes>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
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

// A double as "%lf" prints it into text (400 bytes hold any) when that
// text reads back as the same number; else its shortest text that does
// (six decimals would make 1.5e-7 zero and cut every longer fraction).
// False for one that is not finite. Whole numbers, the common case, are
// written without the C library's formatting.
bool RealText(double d, char* text, size_t size)
{
    if (!std::isfinite(d)) return false;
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
        std::snprintf(text, size, "%lf", d);
        if (std::strtod(text, nullptr) != d) {
            const std::to_chars_result end = std::to_chars(text, text + size - 1, d);
            *end.ptr = '\0';
        }
    }
    return true;
}

json_object* EncodeReal(double d)
{
    char text[400];
    return RealText(d, text, sizeof text) ? json_object_new_double_s(d, text) : nullptr;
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

// --- direct writing ---------------------------------------------------------

// Writes the spaced text the parser's library writes for the tree Encode
// builds, straight from the structures: building that tree for a large
// map costs more than the text. It gives up when a map has two members of
// one name (a key 1 and a key "1", say), since the tree keeps the first
// one's place with the last one's value, and before it meets an object,
// whose encoding may run game code; the tree is built then.
class DirectWriter {
public:
    std::string text;

    // False when the tree must be built instead.
    bool TopMap(CDS_Map* map) { return map != nullptr && Map(map); }

private:
    EncodeWalk walk;
    // The member names of the maps being written, as spans of text: a
    // small map compares its names one by one.
    std::vector<std::pair<size_t, size_t>> names;
    static constexpr int kFewMembers = 16;

    void Quoted(const char* s)
    {
        static const char kHex[] = "0123456789abcdef";
        text += '"';
        const char* run = s;
        for (;; ++s) {
            const auto c = static_cast<unsigned char>(*s);
            if (c >= 0x20 && c != '"' && c != '\\' && c != '/') continue;
            text.append(run, static_cast<size_t>(s - run));
            run = s + 1;
            if (c == 0) break;
            switch (c) {
                case '"': text += "\\\""; break;
                case '\\': text += "\\\\"; break;
                case '/': text += "\\/"; break;
                case '\b': text += "\\b"; break;
                case '\f': text += "\\f"; break;
                case '\n': text += "\\n"; break;
                case '\r': text += "\\r"; break;
                case '\t': text += "\\t"; break;
                default:
                    text += "\\u00";
                    text += kHex[c >> 4];
                    text += kHex[c & 0xF];
                    break;
            }
        }
        text += '"';
    }

    // Runs fn with the structure marked busy (see WhileBusy); null where
    // the tree holds null.
    template <typename T, typename Fn>
    bool Busy(T* item, Fn&& fn)
    {
        if (item == nullptr || walk.depth >= kJsonMaxDepth) {
            text += "null";
            return true;
        }
        ++walk.depth;
        item->busy = true;
        const bool ok = fn(item);
        item->busy = false;
        --walk.depth;
        return ok;
    }

    bool Map(CDS_Map* map)
    {
        return Busy(map, [this](CDS_Map* m) {
            const size_t base = names.size();
            std::unordered_set<std::string> many;
            const bool few = m->Size() <= kFewMembers;
            bool ok = true;
            bool first = true;
            char buffer[64];
            text += '{';
            m->ForEach([&](MapStore& entry) {
                const char* name = nullptr;
                if (!ok || !KeyName(entry.key, buffer, sizeof buffer, &name)) return;
                text += first ? " " : ", ";
                first = false;
                const size_t start = text.size();
                Quoted(name);
                const size_t length = text.size() - start;
                if (few) {
                    for (size_t i = base; i < names.size(); ++i)
                        if (names[i].second == length && text.compare(names[i].first, length, text, start, length) == 0)
                            ok = false;
                    names.emplace_back(start, length);
                } else if (!many.insert(text.substr(start, length)).second) {
                    ok = false;
                }
                text += ": ";
                ok = ok && Value(&entry.value);
            });
            names.resize(base);
            text += " }";
            return ok;
        });
    }

    bool List(CDS_List* list)
    {
        return Busy(list, [this](CDS_List* l) {
            text += '[';
            for (int i = 0; i < l->Size(); ++i) {
                text += i == 0 ? " " : ", ";
                if (!Value(l->GetValue(i))) return false;
            }
            text += " ]";
            return true;
        });
    }

    bool EngineArray(const RefDynamicArrayOfRValue* a)
    {
        if (walk.depth >= kJsonMaxDepth ||
            (a != nullptr && std::find(walk.arrays.begin(), walk.arrays.end(), a) != walk.arrays.end())) {
            text += "null";
            return true;
        }
        text += '[';
        bool first = true;
        bool ok = true;
        if (a != nullptr && a->rows != nullptr) {
            ++walk.depth;
            walk.arrays.push_back(a);
            for (int32_t r = 0; r < a->rowCount && ok; ++r) {
                const ArrayRow& row = a->rows[r];
                for (int32_t c = 0; c < row.length && row.cells != nullptr && ok; ++c) {
                    text += first ? " " : ", ";
                    first = false;
                    ok = Value(&row.cells[c]);
                }
            }
            walk.arrays.pop_back();
            --walk.depth;
        }
        text += " ]";
        return ok;
    }

    bool Value(RValue* v)
    {
        const uint32_t kind = v->kind;
        if ((kind & kDsMarkMap) != 0) return Map(DsNestedMap(*v));
        if ((kind & kDsMarkList) != 0) return List(DsNestedList(*v));
        char number[400];
        switch ((kind & ~MASK_KIND_RVALUE) != 0 ? VALUE_UNDEFINED : kind) {
            case VALUE_REAL:
                if (!RealText(v->val, number, sizeof number)) break;
                text += number;
                return true;
            case VALUE_STRING:
                Quoted(StringText(v));
                return true;
            case VALUE_ARRAY:
                return EngineArray(v->pRefArray);
            case VALUE_PTR:
                std::snprintf(number, sizeof number, "%p", v->ptr);
                Quoted(number);
                return true;
            case VALUE_OBJECT:
                // Encoding an object may run its getters: done once, by
                // the tree.
                return false;
            case VALUE_INT32:
                std::snprintf(number, sizeof number, "%d", v->v32);
                text += number;
                return true;
            case VALUE_INT64:
                std::snprintf(number, sizeof number, "%" PRId64, v->v64);
                text += number;
                return true;
            case VALUE_BOOL:
                text += v->val != 0.0 ? "true" : "false";
                return true;
            default:
                break;
        }
        text += "null";
        return true;
    }
};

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

// --- direct reading ---------------------------------------------------------

// Reads plain JSON (the strict grammar, blanks being space, tab, line feed
// and carriage return) straight into maps and lists, without building the
// parser's tree first: for a large document that tree costs more memory and
// time than the structures themselves. It makes exactly what the tree walk
// above makes, in the same order (a nested structure gets its id when it is
// complete), and gives up on anything it does not read the same way the
// parser does: other blanks, comments, a duplicate member name, an escape
// of a surrogate or of the zero character, a number outside 64 bits or
// outside a double's range, deep nesting, any error. What it made by then
// is destroyed and the text goes the parser's way, which then decides.
class DirectReader {
public:
    explicit DirectReader(const char* text) : m_p(text) {}
    ~DirectReader()
    {
        for (auto& [name, record] : m_names) record->dec();
    }
    DirectReader(const DirectReader&) = delete;
    DirectReader& operator=(const DirectReader&) = delete;

    // The top value (an object or array) as a marked id in *out; false,
    // with nothing made, when the text needs the parser.
    bool Read(RValue* out)
    {
        SkipBlanks();
        bool isNull = false;
        if ((*m_p != '{' && *m_p != '[') || !Value(out, &isNull)) return false;
        while (*m_p != '\0' && IsBlank(*m_p)) ++m_p;
        if (*m_p == '\0') return true;
        DsDestroyNested(*out);
        return false;
    }

private:
    const char* m_p;
    int m_depth = 0;
    std::string m_text;  // the text of the string just read
    // Member names met so far, each one string record that every map using
    // the name shares: the objects of a document mostly repeat a few names.
    std::unordered_map<std::string, RefString*> m_names;
    static constexpr size_t kMostNames = 4096;

    // The member name just read, as a key (a fresh out).
    void Name(RValue* key)
    {
        const auto known = m_names.find(m_text);
        if (known != m_names.end()) {
            SET_Undefined(key);
            QXCreateString(key, known->second);
        } else {
            QXSetString(key, m_text.c_str());
            if (m_names.size() < kMostNames) {
                key->pRefString->inc();
                m_names.emplace(m_text, key->pRefString);
            }
        }
        key->flags = 0;
    }

    void SkipBlanks()
    {
        while (*m_p == ' ' || *m_p == '\n' || *m_p == '\r' || *m_p == '\t') ++m_p;
    }

    // One value (a fresh out) at m_p, blanks before it skipped; a null sets
    // *isNull and leaves out undefined.
    bool Value(RValue* out, bool* isNull)
    {
        *isNull = false;
        switch (*m_p) {
            case '{':
                return Object(out);
            case '[':
                return Array(out);
            case '"':
                ++m_p;
                if (!String()) return false;
                SET_Undefined(out);
                QXCreateString(out, m_text.c_str());
                out->flags = 0;
                return true;
            case 't':
                return Word("true", 1.0, out);
            case 'f':
                return Word("false", 0.0, out);
            case 'n':
                if (std::strncmp(m_p, "null", 4) != 0 || IsWordByte(m_p[4])) return false;
                m_p += 4;
                SET_Undefined(out);
                *isNull = true;
                return true;
            default:
                return Number(out);
        }
    }

    static bool IsWordByte(char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_'; }

    bool Word(const char* word, double d, RValue* out)
    {
        const size_t n = std::strlen(word);
        if (std::strncmp(m_p, word, n) != 0 || IsWordByte(m_p[n])) return false;
        m_p += n;
        out->val = d;
        out->flags = 0;
        out->kind = VALUE_REAL;
        return true;
    }

    // After a value: a blank, a separator or the end of the text.
    static bool Ends(char c)
    {
        return c == ',' || c == '}' || c == ']' || c == ' ' || c == '\n' || c == '\r' || c == '\t' || c == '\0';
    }

    // -?(0|[1-9][0-9]*)(.[0-9]+)?([eE][+-]?[0-9]+)?, as ScalarValue makes it.
    bool Number(RValue* out)
    {
        const char* start = m_p;
        const char* q = m_p;
        if (*q == '-') ++q;
        if (*q == '0') {
            ++q;
        } else if (*q >= '1' && *q <= '9') {
            while (*q >= '0' && *q <= '9') ++q;
        } else {
            return false;
        }
        bool whole = true;
        if (*q == '.') {
            whole = false;
            ++q;
            if (*q < '0' || *q > '9') return false;
            while (*q >= '0' && *q <= '9') ++q;
        }
        if (*q == 'e' || *q == 'E') {
            whole = false;
            ++q;
            if (*q == '+' || *q == '-') ++q;
            if (*q < '0' || *q > '9') return false;
            while (*q >= '0' && *q <= '9') ++q;
        }
        if (!Ends(*q)) return false;
        out->flags = 0;
        if (whole) {
            int64_t n = 0;
            const auto [end, error] = std::from_chars(start, q, n);
            if (error != std::errc() || end != q) return false;
            if (n >= -kExactInReal && n <= kExactInReal) {
                out->val = static_cast<double>(n);
                out->kind = VALUE_REAL;
            } else {
                out->v64 = n;
                out->kind = VALUE_INT64;
            }
        } else {
            double d = 0.0;
            const auto [end, error] = std::from_chars(start, q, d);
            if (error != std::errc() || end != q || !std::isfinite(d)) return false;
            out->val = d;
            out->kind = VALUE_REAL;
        }
        m_p = q;
        return true;
    }

    static int HexDigit(char c)
    {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    }

    // A string's text into m_text, m_p just past its opening quotation mark.
    bool String()
    {
        m_text.clear();
        for (;;) {
            const char* run = m_p;
            while (*m_p != '"' && *m_p != '\\' && static_cast<unsigned char>(*m_p) >= 0x20) ++m_p;
            m_text.append(run, static_cast<size_t>(m_p - run));
            if (*m_p == '"') {
                ++m_p;
                return true;
            }
            if (*m_p != '\\') return false;  // a control character or the end
            char c = m_p[1];
            m_p += 2;
            switch (c) {
                case '"': case '\\': case '/': break;
                case 'b': c = '\b'; break;
                case 'f': c = '\f'; break;
                case 'n': c = '\n'; break;
                case 'r': c = '\r'; break;
                case 't': c = '\t'; break;
                case 'u': {
                    uint32_t code = 0;
                    for (int i = 0; i < 4; ++i) {
                        const int h = HexDigit(m_p[i]);
                        if (h < 0) return false;
                        code = code << 4 | static_cast<uint32_t>(h);
                    }
                    m_p += 4;
                    if (code == 0 || (code >= 0xD800 && code <= 0xDFFF)) return false;
                    if (code < 0x80) {
                        m_text += static_cast<char>(code);
                    } else if (code < 0x800) {
                        m_text += static_cast<char>(0xC0 | (code >> 6));
                        m_text += static_cast<char>(0x80 | (code & 0x3F));
                    } else {
                        m_text += static_cast<char>(0xE0 | (code >> 12));
                        m_text += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
                        m_text += static_cast<char>(0x80 | (code & 0x3F));
                    }
                    continue;
                }
                default:
                    return false;
            }
            m_text += c;
        }
    }

    // The nesting bound is the parser's to report: deep text goes its way.
    bool Enter()
    {
        ++m_p;
        return ++m_depth < kJsonMaxDepth - 2;
    }

    bool Object(RValue* out)
    {
        const bool ok = Enter() && ObjectBody(out);
        --m_depth;
        return ok;
    }

    // The members of the objects being read: an object's map is made once
    // its members are known, so that its entry storage fits them.
    std::vector<std::pair<RValue, RValue>> m_members;

    // Releases the members from base on, with what their values name.
    void DropMembers(size_t base)
    {
        for (size_t i = base; i < m_members.size(); ++i) {
            DsDestroyNested(m_members[i].second);
            FREE_RValue(&m_members[i].first);
            FREE_RValue(&m_members[i].second);
        }
        m_members.resize(base);
    }

    // An object's members onto m_members, m_p just inside its brace.
    bool Members()
    {
        SkipBlanks();
        if (*m_p == '}') {
            ++m_p;
            return true;
        }
        for (;;) {
            if (*m_p != '"') return false;
            ++m_p;
            if (!String()) return false;
            SkipBlanks();
            if (*m_p != ':') return false;
            ++m_p;
            SkipBlanks();
            RValue key;
            Name(&key);
            RValue value;
            bool isNull = false;
            if (!Value(&value, &isNull)) {
                FREE_RValue(&key);
                return false;
            }
            m_members.emplace_back(key, value);
            SkipBlanks();
            if (*m_p == '}') {
                ++m_p;
                return true;
            }
            if (*m_p != ',') return false;
            ++m_p;
            SkipBlanks();
        }
    }

    // Two member names of one object: the reader's names are string records
    // with text.
    static bool SameName(const RValue& a, const RValue& b)
    {
        return a.pRefString == b.pRefString ||
               (a.pRefString->size() == b.pRefString->size() &&
                std::memcmp(a.pRefString->get(), b.pRefString->get(), static_cast<size_t>(a.pRefString->size())) == 0);
    }

    bool ObjectBody(RValue* out)
    {
        const size_t base = m_members.size();
        if (!Members()) {
            DropMembers(base);
            return false;
        }
        const auto isNull = [this](size_t i) { return KIND_RValue(&m_members[i].second) == VALUE_UNDEFINED; };
        size_t nulls = 0;
        for (size_t i = base; i < m_members.size(); ++i) nulls += isNull(i) ? 1 : 0;
        auto map = std::make_unique<CDS_Map>();
        map->ExpectEntries(static_cast<int>(m_members.size() - base - nulls));
        // A null member is left out; its name still counts, so that another
        // member of that name is seen as the duplicate it is.
        size_t i = base;
        for (; i < m_members.size(); ++i) {
            if (isNull(i)) continue;
            RValue& key = m_members[i].first;
            RValue& value = m_members[i].second;
            if (!map->Add(&key, &value)) break;
            FREE_RValue(&key);
            FREE_RValue(&value);
        }
        bool duplicate = i < m_members.size();
        for (size_t j = base; j < m_members.size() && !duplicate && nulls > 0; ++j) {
            if (!isNull(j)) continue;
            duplicate = map->Exists(&m_members[j].first);
            for (size_t k = base; k < j && !duplicate; ++k)
                duplicate = isNull(k) && SameName(m_members[k].first, m_members[j].first);
        }
        // The null members' names, up to where the adding stopped.
        for (size_t j = base; j < i; ++j)
            if (isNull(j)) FREE_RValue(&m_members[j].first);
        if (duplicate) {
            // The map, and what its values name, go too.
            m_members.erase(m_members.begin() + static_cast<std::ptrdiff_t>(base),
                            m_members.begin() + static_cast<std::ptrdiff_t>(i));
            DropMembers(base);
            return false;
        }
        m_members.resize(base);
        *out = MarkedId(StoreMap(std::move(map)), kDsMarkMap);
        return true;
    }

    bool Array(RValue* out)
    {
        const bool ok = Enter() && ArrayBody(out);
        --m_depth;
        return ok;
    }

    // The elements of the arrays being read: a list is made once its
    // elements are counted, with room for exactly them.
    std::vector<RValue> m_elements;

    // Releases the elements from base on, with what they name.
    void DropElements(size_t base)
    {
        for (size_t i = base; i < m_elements.size(); ++i) {
            DsDestroyNested(m_elements[i]);
            FREE_RValue(&m_elements[i]);
        }
        m_elements.resize(base);
    }

    // An array's elements onto m_elements, m_p just inside its bracket.
    bool Elements()
    {
        SkipBlanks();
        if (*m_p == ']') {
            ++m_p;
            return true;
        }
        for (;;) {
            RValue value;
            bool isNull = false;
            if (!Value(&value, &isNull)) return false;
            if (isNull) {
                value.val = 0.0;
                value.flags = 0;
                value.kind = VALUE_REAL;
            }
            m_elements.push_back(value);
            SkipBlanks();
            if (*m_p == ']') {
                ++m_p;
                return true;
            }
            if (*m_p != ',') return false;
            ++m_p;
            SkipBlanks();
        }
    }

    bool ArrayBody(RValue* out)
    {
        const size_t base = m_elements.size();
        if (!Elements()) {
            DropElements(base);
            return false;
        }
        auto list = std::make_unique<CDS_List>();
        list->ExpectCells(static_cast<int>(m_elements.size() - base));
        for (size_t i = base; i < m_elements.size(); ++i) {
            list->Add(&m_elements[i]);
            FREE_RValue(&m_elements[i]);
        }
        m_elements.resize(base);
        *out = MarkedId(DsLists().Add(std::move(list)), kDsMarkList);
        return true;
    }
};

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
    DirectWriter writer;
    if (writer.TopMap(map)) {
        *text = std::move(writer.text);
        return true;
    }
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
    const size_t length = std::strlen(text);
    const char* last = text + length;
    while (last > first && IsBlank(last[-1])) --last;
    const char open = last > first ? *first : '\0';
    const char close = last > first ? last[-1] : '\0';

    // A text that is neither an object nor an array is the string itself.
    // (Pasting it between quotation marks, unescaped, would let a text
    // holding quotation marks add members of its own.)
    const bool object = open == '{' && close == '}';
    if (!object && !(open == '[' && close == ']')) return DefaultString(text);

    // Plain JSON is read straight into the structures; the parser takes
    // the rest (and refuses a text too long for it).
    if (length < static_cast<size_t>(INT_MAX)) {
        DS_AutoMutex lock;
        RValue top;
        if (DirectReader(text).Read(&top)) return object ? static_cast<int>(top.val) : DefaultMap(&top);
    }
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
