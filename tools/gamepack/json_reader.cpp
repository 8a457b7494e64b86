/*
 * Parses a JSON text with json-c and hands out its values as checked C++ types, throwing PackError
 * with the key path at the first problem. JsonDocument owns the parsed tree; JsonObject and
 * JsonArray only borrow pointers into it, so the document must outlive them. Getters fetch a
 * value, build its path and pass it to the shared Read functions, which check the type before
 * converting. An object also collects the keys it was asked for, so Finish belongs after the last
 * getter.
 */
#include "json_reader.h"

#include <json-c/json.h>

#include <cmath>
#include <cstring>
#include <utility>

namespace gamepack {

// Does not return, which is why the checks below have no return after calling it and go straight
// on to use the value.
void Fail(const std::string& path, const std::string& what)
{
    throw PackError{path.empty() ? what : path + ": " + what};
}

JsonDocument::JsonDocument(const std::string& text)
{
    // json_tokener_parse_ex takes its length as an int, so a longer text could not be passed
    // whole.
    if (text.size() > static_cast<size_t>(INT32_MAX)) {
        Fail("", "the description is too large");
    }
    json_tokener* tok = json_tokener_new();
    if (tok == nullptr) {
        Fail("", "out of memory");
    }
    // Plain JSON only: no comments, single quotes or trailing commas.
    json_tokener_set_flags(tok, JSON_TOKENER_STRICT);
    m_root = json_tokener_parse_ex(tok, text.c_str(), static_cast<int>(text.size()));
    // The error and the stop position live in the tokener and must be read before it is freed.
    json_tokener_error err = json_tokener_get_error(tok);
    size_t end = json_tokener_get_parse_end(tok);
    json_tokener_free(tok);

    std::string what;
    if (err == json_tokener_continue) {
        what = "unexpected end of the text";
        end = text.size();
    } else if (err != json_tokener_success) {
        what = json_tokener_error_desc(err);
    } else {
        // Only white space may follow the value.
        for (size_t i = end; i < text.size() && what.empty(); i++) {
            if (std::strchr(" \t\r\n", text[i]) == nullptr) {
                what = "unexpected text after the end of the description";
                end = i;
            }
        }
    }
    if (what.empty()) {
        return;
    }
    // A constructor that throws gets no destructor call, so the tree is released by hand; it
    // exists here when a complete value was followed by other text.
    if (m_root != nullptr) {
        json_object_put(m_root);
        m_root = nullptr;
    }
    int line = 1;
    int column = 1;
    for (size_t i = 0; i < end && i < text.size(); i++) {
        if (text[i] == '\n') {
            line++;
            column = 1;
        } else {
            column++;
        }
    }
    Fail("", "bad JSON at line " + std::to_string(line) + ", column " + std::to_string(column) + ": " + what);
}

JsonDocument::~JsonDocument()
{
    if (m_root != nullptr) {
        json_object_put(m_root);
    }
}

int64_t ReadInt(json_object* value, const std::string& path, int64_t min, int64_t max)
{
    if (!json_object_is_type(value, json_type_int)) {
        Fail(path, "expected an integer");
    }
    int64_t v = json_object_get_int64(value);
    // Values beyond the 64-bit range come back clamped; they are out of any
    // range asked for here except the full one, which Uint64 handles.
    if (v < min || v > max) {
        Fail(path, "expected an integer from " + std::to_string(min) + " to " + std::to_string(max));
    }
    return v;
}

std::string ReadString(json_object* value, const std::string& path)
{
    if (!json_object_is_type(value, json_type_string)) {
        Fail(path, "expected a string");
    }
    // Built from the stored length rather than up to the first NUL, so that an embedded NUL is
    // still there for the check below.
    std::string s(json_object_get_string(value), static_cast<size_t>(json_object_get_string_len(value)));
    // Texts are stored NUL-terminated; an embedded NUL would cut them short.
    if (s.find('\0') != std::string::npos) {
        Fail(path, "a text may not contain a NUL character");
    }
    return s;
}

JsonObject ReadObject(json_object* value, const std::string& path)
{
    if (!json_object_is_type(value, json_type_object)) {
        Fail(path, "expected an object");
    }
    return JsonObject(value, path);
}

JsonArray ReadArray(json_object* value, const std::string& path)
{
    if (!json_object_is_type(value, json_type_array)) {
        Fail(path, "expected an array");
    }
    return JsonArray(value, path);
}

JsonObject::JsonObject(json_object* value, std::string path) : m_value(value), m_path(std::move(path)) {}

std::string JsonObject::KeyPath(const char* key) const
{
    return m_path.empty() ? std::string(key) : m_path + "." + key;
}

json_object* JsonObject::Get(const char* key)
{
    // Marked before the lookup, so an optional key that is absent counts as known too.
    m_known.insert(key);
    json_object* v = nullptr;
    if (!json_object_object_get_ex(m_value, key, &v)) {
        return nullptr;
    }
    // A key given as null counts as a value of the wrong type, not as absent.
    if (v == nullptr) {
        Fail(KeyPath(key), "null is not allowed here");
    }
    return v;
}

bool JsonObject::IsString(const char* key)
{
    json_object* v = Get(key);
    return v != nullptr && json_object_is_type(v, json_type_string);
}

bool JsonObject::Has(const char* key)
{
    // Unlike Get, this does not look at the value: a key given as null is reported as present, and
    // the getter called next rejects it.
    m_known.insert(key);
    return json_object_object_get_ex(m_value, key, nullptr);
}

int64_t JsonObject::Int(const char* key, int64_t def, int64_t min, int64_t max)
{
    json_object* v = Get(key);
    // The default is returned as it stands, without a check against min and max.
    return v == nullptr ? def : ReadInt(v, KeyPath(key), min, max);
}

uint64_t JsonObject::Uint64(const char* key, uint64_t def)
{
    json_object* v = Get(key);
    if (v == nullptr) {
        return def;
    }
    // The signed read only serves to find negative numbers. 18446744073709551615 comes back from
    // it clamped to 9223372036854775807, passes, and is then returned in full by the unsigned
    // read.
    if (!json_object_is_type(v, json_type_int) || json_object_get_int64(v) < 0) {
        Fail(KeyPath(key), "expected an integer from 0 to 18446744073709551615");
    }
    return json_object_get_uint64(v);
}

double JsonObject::Number(const char* key, double def)
{
    json_object* v = Get(key);
    if (v == nullptr) {
        return def;
    }
    if (!json_object_is_type(v, json_type_int) && !json_object_is_type(v, json_type_double)) {
        Fail(KeyPath(key), "expected a number");
    }
    double d = json_object_get_double(v);
    if (!std::isfinite(d)) {
        Fail(KeyPath(key), "expected a finite number");
    }
    return d;
}

bool JsonObject::Bool(const char* key, bool def)
{
    json_object* v = Get(key);
    if (v == nullptr) {
        return def;
    }
    if (!json_object_is_type(v, json_type_boolean)) {
        Fail(KeyPath(key), "expected true or false");
    }
    return json_object_get_boolean(v) != 0;
}

std::string JsonObject::String(const char* key, const std::string& def)
{
    json_object* v = Get(key);
    return v == nullptr ? def : ReadString(v, KeyPath(key));
}

// The result has its own set of known keys. Finish on the parent does not look inside it, and a
// second call for the same key starts with an empty set, so Finish must be called on the object
// that did the reading.
JsonObject JsonObject::Object(const char* key)
{
    json_object* v = Get(key);
    if (v == nullptr) {
        Fail(KeyPath(key), "missing");
    }
    return ReadObject(v, KeyPath(key));
}

JsonArray JsonObject::Array(const char* key)
{
    json_object* v = Get(key);
    if (v == nullptr) {
        Fail(KeyPath(key), "missing");
    }
    return ReadArray(v, KeyPath(key));
}

// Listing a key does not mark it as known; a caller that walks the keys still has to read each one
// through a getter before Finish.
std::vector<std::string> JsonObject::Keys() const
{
    std::vector<std::string> keys;
    json_object_object_foreach(m_value, key, val)
    {
        (void)val;
        keys.emplace_back(key);
    }
    return keys;
}

void JsonObject::Finish() const
{
    for (const std::string& key : Keys()) {
        if (m_known.count(key) == 0) {
            Fail(KeyPath(key.c_str()), "unknown key");
        }
    }
}

JsonArray::JsonArray(json_object* value, std::string path) : m_value(value), m_path(std::move(path)) {}

size_t JsonArray::Size() const
{
    return json_object_array_length(m_value);
}

std::string JsonArray::ItemPath(size_t i) const
{
    return m_path + "[" + std::to_string(i) + "]";
}

static json_object* Item(json_object* array, size_t i, const std::string& path)
{
    // json-c gives a null pointer both for a null element and for an index past the end, so
    // callers keep i below Size() for the message to be true.
    json_object* v = json_object_array_get_idx(array, i);
    if (v == nullptr) {
        Fail(path, "null is not allowed here");
    }
    return v;
}

JsonObject JsonArray::ObjectAt(size_t i) const
{
    return ReadObject(Item(m_value, i, ItemPath(i)), ItemPath(i));
}

std::string JsonArray::StringAt(size_t i) const
{
    return ReadString(Item(m_value, i, ItemPath(i)), ItemPath(i));
}

int64_t JsonArray::IntAt(size_t i, int64_t min, int64_t max) const
{
    return ReadInt(Item(m_value, i, ItemPath(i)), ItemPath(i), min, max);
}

double JsonArray::NumberAt(size_t i) const
{
    json_object* v = Item(m_value, i, ItemPath(i));
    if (!json_object_is_type(v, json_type_int) && !json_object_is_type(v, json_type_double)) {
        Fail(ItemPath(i), "expected a number");
    }
    const double d = json_object_get_double(v);
    if (!std::isfinite(d)) {
        Fail(ItemPath(i), "expected a finite number");
    }
    return d;
}

JsonArray JsonArray::ArrayAt(size_t i) const
{
    return ReadArray(Item(m_value, i, ItemPath(i)), ItemPath(i));
}

bool JsonArray::IsStringAt(size_t i) const
{
    return json_object_is_type(Item(m_value, i, ItemPath(i)), json_type_string);
}

}  // namespace gamepack
