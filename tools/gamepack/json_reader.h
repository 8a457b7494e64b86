#pragma once
// Reading the description: typed access to JSON values that knows the key
// path of every value, so that each complaint names where it is ("header.
// window.width: expected an integer"). Problems are thrown as PackError and
// turned into an error text by PackJson; nothing outside the library sees
// an exception.
#include <cstdint>
#include <set>
#include <string>
#include <vector>

struct json_object;

namespace gamepack {

struct PackError {
    std::string message;
};

// Throws PackError with "path: what" (or just what for an empty path).
[[noreturn]] void Fail(const std::string& path, const std::string& what);

// The parsed document; frees the json-c tree when it goes.
class JsonDocument {
public:
    // Throws PackError for text that is not one complete JSON value.
    explicit JsonDocument(const std::string& text);
    ~JsonDocument();
    JsonDocument(const JsonDocument&) = delete;
    JsonDocument& operator=(const JsonDocument&) = delete;

    json_object* Root() const { return m_root; }

private:
    json_object* m_root = nullptr;
};

class JsonArray;

// A JSON object being read. Every getter marks its key as known; Finish
// reports the first key that no getter asked for.
class JsonObject {
public:
    JsonObject(json_object* value, std::string path);

    const std::string& Path() const { return m_path; }
    bool Has(const char* key);
    // True when the key is present and holds a string.
    bool IsString(const char* key);

    int64_t Int(const char* key, int64_t def, int64_t min, int64_t max);
    uint64_t Uint64(const char* key, uint64_t def);
    double Number(const char* key, double def);
    bool Bool(const char* key, bool def);
    std::string String(const char* key, const std::string& def);
    // The key must be present.
    JsonObject Object(const char* key);
    JsonArray Array(const char* key);

    // Path of a key of this object, for messages.
    std::string KeyPath(const char* key) const;
    // Keys in file order.
    std::vector<std::string> Keys() const;
    void Finish() const;

private:
    json_object* Get(const char* key);

    json_object* m_value;
    std::string m_path;
    std::set<std::string> m_known;
};

class JsonArray {
public:
    JsonArray(json_object* value, std::string path);

    size_t Size() const;
    std::string ItemPath(size_t i) const;
    JsonObject ObjectAt(size_t i) const;
    std::string StringAt(size_t i) const;
    int64_t IntAt(size_t i, int64_t min, int64_t max) const;
    double NumberAt(size_t i) const;  // a finite number
    JsonArray ArrayAt(size_t i) const;
    bool IsStringAt(size_t i) const;

private:
    json_object* m_value;
    std::string m_path;
};

// Checks and converts a value; path names it in messages.
int64_t ReadInt(json_object* value, const std::string& path, int64_t min, int64_t max);
std::string ReadString(json_object* value, const std::string& path);
JsonObject ReadObject(json_object* value, const std::string& path);
JsonArray ReadArray(json_object* value, const std::string& path);

}  // namespace gamepack
