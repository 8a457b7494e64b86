#pragma once
// INI text: sections of keys with text values. The runner reads its
// settings file (options.ini) with it, and the INI built-ins read, change
// and write the game's own INI files with it.
//
// Text as read: an optional UTF-8 byte-order mark; blanks (space, tab, CR,
// LF) and comments (";" or "#" to the end of the line) are skipped between
// items. Any text before the first "[" is skipped, so keys before the first
// section are ignored. "[name]" starts a section; the name is every
// character between the brackets, untrimmed (it may span lines); an
// unclosed "[" ends the text. A key is name "=" value: the name runs from
// its first character to the next "=", across line ends (so a line without
// "=" becomes part of the next key's name), but never across a line that
// starts with "[" (the lines before such a header are dropped, and the
// header is read); trailing blanks, ";" and "#" are trimmed from the name,
// which may be empty. After the "=", blanks and comments are skipped; when
// that crosses a line end the key has no value and is dropped. A value in
// single or double quotes runs to the matching quote or the line end (the
// rest of the line is ignored); in a double-quoted value, "" stands for
// one double quote and "r and "n for a carriage return and a line feed
// (the forms the writer uses, below). Any other value runs to a CR, LF,
// ";" or "#", trailing spaces and tabs removed.
//
// When a section occurs twice the later one in the file is found, and the
// same for a key within a section; new sections and keys count as later
// than all others. The written form lists sections, and the keys within
// each, from the latest to the earliest: "[name]" CR LF, then name="value"
// CR LF per key. No byte-order mark, no comments, no blank lines.
//
// So that whatever game code stores reads back as the one value it wrote,
// a double quote inside a value is written doubled ("") and a carriage
// return and a line feed as "r and "n; a value without them is written
// exactly as it is. Names that cannot be written back as themselves are
// refused: a section name holding "]", a key name holding "=", CR or LF or
// starting with "[", ";" or "#".
#include <cstddef>
#include <string>
#include <vector>

class IniFile {
public:
    // An empty INI without a name: never written to a file.
    IniFile() = default;
    // The runner's own settings file: reads and parses the file at a real
    // path; a missing or unreadable file gives an INI without sections
    // (Loaded() false). Never written back.
    explicit IniFile(const char* path);
    // A game INI file: keeps the name and parses the file of that name in
    // the save area, else in the bundle; a missing file gives an INI without
    // sections. WriteIniFile writes it back into the save area. The load
    // flag changes nothing: the file is read either way.
    IniFile(const char* name, bool load);

    // Parses text (length bytes), replacing what was held. True.
    bool SetText(const char* text, size_t length);

    // The value of a key in the (last) section of that name, or null.
    const char* GetKey(const char* section, const char* key) const;
    bool HasSection(const char* section) const;
    // The value converted as atoi does, or def when the key is missing.
    int ReadInt(const char* section, const char* key, int def) const;
    // The value converted as atof does and narrowed, or def.
    float ReadFloat(const char* section, const char* key, float def) const;
    // The value, or def when the key is missing.
    const char* ReadString(const char* section, const char* key, const char* def) const;

    // Sets a key (null value: the empty text), making the section and the
    // key when missing; marks the INI changed. The section "SYSTEM_COMMAND"
    // stores nothing: its key "INI_FILE_FLUSH" with the value "NOW" writes
    // the file at once. False for a null section or key name, a name that
    // cannot be written back (above), or a flush whose write failed.
    bool SetKey(const char* section, const char* key, const char* value);
    // Remove a key, or a section with all its keys, from the (last)
    // section of that name; false when there is none.
    bool DeleteKey(const char* section, const char* key);
    bool DeleteSection(const char* section);

    // The whole text in the written form. When the INI has a name and
    // changed since it was read or last written, the text is also written
    // to that name in the save area. *written (when given) is false only
    // when that write failed: the failure is then said on stderr and the
    // INI stays changed, so a later write tries again.
    std::string WriteIniFile(bool* written = nullptr);

    // True when the path constructor could read its file, or the name
    // constructor found its file.
    bool Loaded() const { return m_loaded; }
    bool Dirty() const { return m_dirty; }
    const std::string& Name() const { return m_name; }

private:
    struct Key {
        std::string name;
        std::string value;
    };
    struct Section {
        std::string name;
        std::vector<Key> keys;  // in file order: the last one is found first
    };
    Section* FindSection(const char* name);
    const Section* FindSection(const char* name) const;
    void Parse(const char* text, size_t length);

    std::vector<Section> m_sections;  // in file order
    std::string m_name;               // empty: not written to a file
    bool m_loaded = false;
    bool m_dirty = false;
};
