#pragma once
// INI text: sections of keys with text values. The runner reads its
// settings file (options.ini) with it; the INI built-ins use it later.
//
// Text as read: an optional UTF-8 byte-order mark; ";" and "#" start a
// comment to the end of the line; "[name]" starts a section (the name is
// taken untrimmed); "key = value" lines belong to the section above them,
// and keys before the first section are ignored. A value in single or
// double quotes runs to the matching quote (the rest of the line is
// ignored); any other value runs to the line end or a comment, trailing
// blanks removed. A line that is none of these is skipped. When a section
// or a key occurs twice, the later one is found.
#include <string>
#include <vector>

class IniFile {
public:
    // An empty INI.
    IniFile() = default;
    // Reads and parses the file at path; a missing or unreadable file gives
    // an INI without sections (Loaded() false).
    explicit IniFile(const char* path);

    // Parses text (length bytes), replacing what was held. True.
    bool SetText(const char* text, size_t length);

    // The value of a key in the (last) section of that name, or null.
    const char* GetKey(const char* section, const char* key) const;
    // The value converted as atoi does, or def when the key is missing.
    int ReadInt(const char* section, const char* key, int def) const;
    // The value, or def when the key is missing.
    const char* ReadString(const char* section, const char* key, const char* def) const;
    // Sets a key, making the section and the key when missing. False for a
    // null section or key name.
    bool SetKey(const char* section, const char* key, const char* value);

    // True when the constructor could read its file.
    bool Loaded() const { return m_loaded; }

private:
    struct Key {
        std::string name;
        std::string value;
    };
    struct Section {
        std::string name;
        std::vector<Key> keys;  // in file order
    };
    const Section* FindSection(const char* name) const;
    void Parse(const char* text, size_t length);

    std::vector<Section> m_sections;  // in file order
    bool m_loaded = false;
};
