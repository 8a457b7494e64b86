/*
 * Turns INI text into an in-memory list of sections, each with a list of keys, and turns that list
 * back into text. The constructors and SetText hand their bytes to Parse, which copies names and
 * values out while a Cursor moves through the text. Lookups, changes and removals go through
 * FindSection and search from the back, so the latest of several equal names wins. Changes set the
 * dirty flag, which WriteIniFile checks before it touches the save area and clears only after a
 * successful write.
 */
#include "data/ini_file.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>

#include "data/load_save.h"
#include "platform/os.h"
#include "value/memory_manager.h"

namespace {

constexpr const char* kSystemSection = "SYSTEM_COMMAND";

// Line ends count as blanks here, which is why skipping blanks can move on to a later line.
bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

bool IsLineEnd(char c)
{
    return c == '\r' || c == '\n';
}

// Walks INI text; every step stays inside the text.
struct Cursor {
    // Not owned and not necessarily zero-terminated: length alone bounds the walk.
    const char* text;
    size_t length;
    size_t pos = 0;

    bool AtEnd() const { return pos >= length; }
    // Needs !AtEnd(); it does no check of its own.
    char Peek() const { return text[pos]; }

    // Stops on the CR or LF instead of passing it, so that SkipBlanksAndComments still sees the
    // line end and can report it as crossed.
    void SkipToLineEnd()
    {
        while (!AtEnd() && !IsLineEnd(Peek())) ++pos;
    }
    // Blanks and comments, across lines; true when a line end was passed.
    bool SkipBlanksAndComments()
    {
        bool crossed = false;
        while (!AtEnd()) {
            if (IsBlank(Peek())) {
                crossed = crossed || IsLineEnd(Peek());
                ++pos;
            } else if (Peek() == ';' || Peek() == '#') {
                SkipToLineEnd();
            } else {
                break;
            }
        }
        return crossed;
    }
    // True when the line that starts at `at` begins, after spaces and tabs,
    // with a section header.
    bool HeaderLineAt(size_t at) const
    {
        while (at < length && (text[at] == ' ' || text[at] == '\t')) ++at;
        return at < length && text[at] == '[';
    }
};

// A double-quoted value from just after its opening quote to the closing
// quote or the line end; "" gives a quote, "r and "n a CR and a LF.
std::string ReadDoubleQuoted(Cursor& c)
{
    // Example: after the opening quote, a""b" gives a"b. The doubled quote is taken as a pair, and
    // the last one, with no quote, r or n after it, closes the value.
    std::string value;
    while (!c.AtEnd() && !IsLineEnd(c.Peek())) {
        const char ch = c.Peek();
        if (ch != '"') {
            value += ch;
            ++c.pos;
            continue;
        }
        // A quote that is the last byte of the text gets a zero as its neighbour, so it closes the
        // value without a read past the end.
        const char next = c.pos + 1 < c.length ? c.text[c.pos + 1] : '\0';
        if (next == '"' || next == 'r' || next == 'n') {
            value += next == '"' ? '"' : next == 'r' ? '\r' : '\n';
            c.pos += 2;
            continue;
        }
        break;  // the closing quote
    }
    return value;
}

// The value in its written form: between double quotes, with the three
// characters that would end it early escaped.
void AppendQuoted(std::string& out, const std::string& value)
{
    // A value that ends in a quote, such as a", becomes "a""": the reader takes the first two of
    // the three final quotes as one character and the third as the end.
    out += '"';
    for (const char ch : value) {
        if (ch == '"')
            out += "\"\"";
        else if (ch == '\r')
            out += "\"r";
        else if (ch == '\n')
            out += "\"n";
        else
            out += ch;
    }
    out += '"';
}

// Names that read back as themselves from the written form.
bool SectionNameFits(const char* name)
{
    // The reader ends a header at the first "]", so a]b would come back as a.
    return std::strchr(name, ']') == nullptr;
}

bool KeyNameFits(const char* name)
{
    // A leading "[" would be read as a header and a leading ";" or "#" as a comment; "=" would end
    // the name early.
    return name[0] != '[' && name[0] != ';' && name[0] != '#' && std::strpbrk(name, "=\r\n") == nullptr;
}

}  // namespace

IniFile::IniFile(const char* path)
{
    if (path == nullptr) return;
    std::string text;
    m_loaded = platform::ReadWholeFile(path, &text);
    if (m_loaded) Parse(text.data(), text.size());
}

IniFile::IniFile(const char* name, bool /*load*/)
{
    if (name == nullptr || name[0] == '\0') return;
    // Kept even when no file is found, so a later write can create it.
    m_name = name;
    int length = 0;
    uint8_t* text = nullptr;
    // The save area comes first, so what the game has written there hides the bundled file of the
    // same name.
    if (LoadSave::SaveFileExists(name))
        text = LoadSave::ReadSaveFile(name, &length);
    else if (LoadSave::BundleFileExists(name))
        text = LoadSave::ReadBundleFile(name, &length);
    if (text == nullptr) return;
    m_loaded = true;
    if (length > 0) Parse(reinterpret_cast<const char*>(text), static_cast<size_t>(length));
    // Parse has copied what it needs into strings, so the buffer can go.
    MemoryManager::Free(text);
}

bool IniFile::SetText(const char* text, size_t length)
{
    // Frees the strings that earlier GetKey results point into. The dirty flag is left as it was.
    m_sections.clear();
    if (text != nullptr) Parse(text, length);
    return true;
}

void IniFile::Parse(const char* text, size_t length)
{
    Cursor c{text, length};
    if (length > 2 && std::memcmp(text, "\xEF\xBB\xBF", 3) == 0) c.pos = 3;

    // Everything before the first "[" is skipped.
    c.SkipBlanksAndComments();
    // Leading comments are already passed, so a "[" inside them is not taken for a header.
    const void* first = c.AtEnd() ? nullptr : std::memchr(text + c.pos, '[', length - c.pos);
    if (first == nullptr) return;
    c.pos = static_cast<size_t>(static_cast<const char*>(first) - text);

    while (!c.AtEnd()) {
        c.SkipBlanksAndComments();
        if (c.AtEnd()) break;

        if (c.Peek() == '[') {
            const void* close = std::memchr(text + c.pos + 1, ']', length - c.pos - 1);
            if (close == nullptr) break;  // an unclosed header ends the text
            const size_t start = c.pos + 1;
            const size_t end = static_cast<size_t>(static_cast<const char*>(close) - text);
            m_sections.push_back({std::string(text + start, end - start), {}});
            c.pos = end + 1;
            continue;
        }

        // The name runs to the next "=", across line ends, unless a header
        // line comes first: the lines before it are then dropped.
        const size_t nameStart = c.pos;
        size_t eq = nameStart;
        bool header = false;
        while (eq < length && text[eq] != '=') {
            // With CR LF the test fails at the CR, since a LF follows it, and succeeds at the LF,
            // right before the header line.
            if (IsLineEnd(text[eq]) && c.HeaderLineAt(eq + 1)) {
                header = true;
                break;
            }
            ++eq;
        }
        if (header) {
            // Resumes just after the line end; the next round skips any indent and reads the
            // header.
            c.pos = eq + 1;
            continue;
        }
        // Trailing text without "=" is not a key, and nothing can follow it.
        if (eq >= length) break;
        size_t nameEnd = eq;
        // Example: for "speed ; = 5" the name shrinks from "speed ; " to "speed".
        while (nameEnd > nameStart && (IsBlank(text[nameEnd - 1]) || text[nameEnd - 1] == ';' ||
                                       text[nameEnd - 1] == '#'))
            --nameEnd;
        std::string name(text + nameStart, nameEnd - nameStart);

        c.pos = eq + 1;
        // A key with an empty value survives only in quotes, as name="", which is the form
        // AppendQuoted writes.
        if (c.SkipBlanksAndComments() || c.AtEnd()) continue;  // no value on its line: dropped

        std::string value;
        const char quote = c.Peek();
        if (quote == '"') {
            ++c.pos;
            value = ReadDoubleQuoted(c);
            c.SkipToLineEnd();
        } else if (quote == '\'') {
            // No escapes here: the first matching quote ends the value.
            const size_t start = c.pos + 1;
            size_t end = start;
            while (end < length && !IsLineEnd(text[end]) && text[end] != quote) ++end;
            value.assign(text + start, end - start);
            c.pos = end;
            c.SkipToLineEnd();
        } else {
            // Example: "10 ; note" gives "10". The position stays on the ";", and the next round
            // skips the comment.
            size_t end = c.pos;
            while (end < length && !IsLineEnd(text[end]) && text[end] != ';' && text[end] != '#') ++end;
            size_t trimmed = end;
            while (trimmed > c.pos && (text[trimmed - 1] == ' ' || text[trimmed - 1] == '\t')) --trimmed;
            value.assign(text + c.pos, trimmed - c.pos);
            c.pos = end;
        }
        // A section exists by now: parsing starts at a "[", which either adds one or ends the
        // loop.
        m_sections.back().keys.push_back({std::move(name), std::move(value)});
    }
}

IniFile::Section* IniFile::FindSection(const char* name)
{
    if (name == nullptr) return nullptr;
    // The pointer returned points into m_sections and holds only until a section is added or
    // removed.
    for (auto it = m_sections.rbegin(); it != m_sections.rend(); ++it)
        if (it->name == name) return &*it;
    return nullptr;
}

const IniFile::Section* IniFile::FindSection(const char* name) const
{
    return const_cast<IniFile*>(this)->FindSection(name);
}

bool IniFile::HasSection(const char* section) const
{
    return FindSection(section) != nullptr;
}

const char* IniFile::GetKey(const char* section, const char* key) const
{
    const Section* s = FindSection(section);
    if (s == nullptr || key == nullptr) return nullptr;
    // The text returned belongs to the stored key, so callers must copy it if they keep it across
    // a change to the INI.
    for (auto it = s->keys.rbegin(); it != s->keys.rend(); ++it)
        if (it->name == key) return it->value.c_str();
    return nullptr;
}

int IniFile::ReadInt(const char* section, const char* key, int def) const
{
    const char* value = GetKey(section, key);
    // The default covers a missing key only; a value that does not start with a number gives 0.
    return value != nullptr ? std::atoi(value) : def;
}

float IniFile::ReadFloat(const char* section, const char* key, float def) const
{
    const char* value = GetKey(section, key);
    return value != nullptr ? static_cast<float>(std::atof(value)) : def;
}

const char* IniFile::ReadString(const char* section, const char* key, const char* def) const
{
    const char* value = GetKey(section, key);
    return value != nullptr ? value : def;
}

bool IniFile::SetKey(const char* section, const char* key, const char* value)
{
    if (section == nullptr || key == nullptr) return false;
    // Set before the flush command is handled, because WriteIniFile skips the file when nothing is
    // marked changed.
    m_dirty = true;
    if (std::strcmp(section, kSystemSection) == 0) {
        if (std::strcmp(key, "INI_FILE_FLUSH") != 0 || value == nullptr || std::strcmp(value, "NOW") != 0)
            return true;
        bool written = true;
        WriteIniFile(&written);
        return written;
    }
    if (!SectionNameFits(section) || !KeyNameFits(key)) return false;
    Section* s = FindSection(section);
    if (s == nullptr) {
        m_sections.push_back({section, {}});
        // Taken after the push, which may move the sections to new storage.
        s = &m_sections.back();
    }
    for (auto it = s->keys.rbegin(); it != s->keys.rend(); ++it) {
        if (it->name == key) {
            it->value = value != nullptr ? value : "";
            return true;
        }
    }
    s->keys.push_back({key, value != nullptr ? value : ""});
    return true;
}

bool IniFile::DeleteKey(const char* section, const char* key)
{
    Section* s = FindSection(section);
    if (s == nullptr || key == nullptr) return false;
    for (auto it = s->keys.rbegin(); it != s->keys.rend(); ++it) {
        if (it->name == key) {
            // A reverse iterator's base() lies one past its element, so it is advanced first: for
            // the last of three keys this gives index 2, the key itself. An earlier key of the
            // same name stays and is found from then on.
            s->keys.erase(std::next(it).base());
            m_dirty = true;
            return true;
        }
    }
    return false;
}

bool IniFile::DeleteSection(const char* section)
{
    Section* s = FindSection(section);
    if (s == nullptr) return false;
    // The pointer's distance from the start of the storage is the section's index, which gives the
    // iterator erase needs.
    m_sections.erase(m_sections.begin() + (s - m_sections.data()));
    m_dirty = true;
    return true;
}

std::string IniFile::WriteIniFile(bool* written)
{
    if (written != nullptr) *written = true;
    std::string text;
    for (auto s = m_sections.rbegin(); s != m_sections.rend(); ++s) {
        text += '[';
        text += s->name;
        text += "]\r\n";
        for (auto k = s->keys.rbegin(); k != s->keys.rend(); ++k) {
            text += k->name;
            text += '=';
            AppendQuoted(text, k->value);
            text += "\r\n";
        }
    }
    if (!m_dirty || m_name.empty()) return text;
    // WriteFile takes its length as an int, so a longer text counts as a failed write instead of
    // being cut by the cast.
    const bool ok = text.size() <= static_cast<size_t>(INT_MAX) &&
                    LoadSave::WriteFile(m_name.c_str(), text.data(), static_cast<int>(text.size()));
    if (ok) {
        m_dirty = false;
    } else {
        std::fprintf(stderr, "INI file %s could not be written; its changes are kept in memory\n", m_name.c_str());
        std::fflush(stderr);
        if (written != nullptr) *written = false;
    }
    return text;
}
