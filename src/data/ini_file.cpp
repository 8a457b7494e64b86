#include "data/ini_file.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/os.h"

namespace {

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
    const char* text;
    size_t length;
    size_t pos = 0;

    bool AtEnd() const { return pos >= length; }
    char Peek() const { return text[pos]; }

    void SkipToLineEnd()
    {
        while (!AtEnd() && !IsLineEnd(Peek())) ++pos;
    }
    // Blanks and comments, across lines.
    void SkipBlanksAndComments()
    {
        while (!AtEnd()) {
            if (IsBlank(Peek())) {
                ++pos;
            } else if (Peek() == ';' || Peek() == '#') {
                SkipToLineEnd();
            } else {
                break;
            }
        }
    }
};

}  // namespace

IniFile::IniFile(const char* path)
{
    if (path == nullptr) return;
    std::string text;
    m_loaded = platform::ReadWholeFile(path, &text);
    if (m_loaded) Parse(text.data(), text.size());
}

bool IniFile::SetText(const char* text, size_t length)
{
    m_sections.clear();
    if (text != nullptr) Parse(text, length);
    return true;
}

void IniFile::Parse(const char* text, size_t length)
{
    Cursor c{text, length};
    if (length > 2 && std::memcmp(text, "\xEF\xBB\xBF", 3) == 0) c.pos = 3;

    while (!c.AtEnd()) {
        c.SkipBlanksAndComments();
        if (c.AtEnd()) break;

        if (c.Peek() == '[') {
            const char* close = static_cast<const char*>(std::memchr(text + c.pos + 1, ']', length - c.pos - 1));
            if (close == nullptr) break;  // an unclosed header ends the text
            const size_t start = c.pos + 1;
            m_sections.push_back({std::string(text + start, static_cast<size_t>(close - text) - start), {}});
            c.pos = static_cast<size_t>(close - text) + 1;
            continue;
        }

        // A key line: name "=" value on one line. Anything else (and any key
        // before the first section) is skipped to the end of its line.
        const size_t lineStart = c.pos;
        size_t eq = lineStart;
        while (eq < length && !IsLineEnd(text[eq]) && text[eq] != '=') ++eq;
        if (eq >= length || text[eq] != '=' || m_sections.empty()) {
            c.SkipToLineEnd();
            continue;
        }
        size_t nameEnd = eq;
        while (nameEnd > lineStart && (IsBlank(text[nameEnd - 1]) || text[nameEnd - 1] == ';' ||
                                       text[nameEnd - 1] == '#'))
            --nameEnd;
        std::string name(text + lineStart, nameEnd - lineStart);

        c.pos = eq + 1;
        while (!c.AtEnd() && (c.Peek() == ' ' || c.Peek() == '\t')) ++c.pos;
        if (c.AtEnd() || IsLineEnd(c.Peek()) || c.Peek() == ';' || c.Peek() == '#') {
            c.SkipToLineEnd();  // no value on its line: the key is dropped
            continue;
        }

        std::string value;
        const char first = c.Peek();
        if (first == '"' || first == '\'') {
            size_t end = c.pos + 1;
            while (end < length && !IsLineEnd(text[end]) && text[end] != first) ++end;
            value.assign(text + c.pos + 1, end - c.pos - 1);
            c.pos = end;
            c.SkipToLineEnd();
        } else {
            size_t end = c.pos;
            while (end < length && !IsLineEnd(text[end]) && text[end] != ';' && text[end] != '#') ++end;
            size_t trimmed = end;
            while (trimmed > c.pos && (text[trimmed - 1] == ' ' || text[trimmed - 1] == '\t')) --trimmed;
            value.assign(text + c.pos, trimmed - c.pos);
            c.pos = end;
        }
        m_sections.back().keys.push_back({std::move(name), std::move(value)});
    }
}

const IniFile::Section* IniFile::FindSection(const char* name) const
{
    if (name == nullptr) return nullptr;
    for (auto it = m_sections.rbegin(); it != m_sections.rend(); ++it)
        if (it->name == name) return &*it;
    return nullptr;
}

const char* IniFile::GetKey(const char* section, const char* key) const
{
    const Section* s = FindSection(section);
    if (s == nullptr || key == nullptr) return nullptr;
    for (auto it = s->keys.rbegin(); it != s->keys.rend(); ++it)
        if (it->name == key) return it->value.c_str();
    return nullptr;
}

int IniFile::ReadInt(const char* section, const char* key, int def) const
{
    const char* value = GetKey(section, key);
    return value != nullptr ? std::atoi(value) : def;
}

const char* IniFile::ReadString(const char* section, const char* key, const char* def) const
{
    const char* value = GetKey(section, key);
    return value != nullptr ? value : def;
}

bool IniFile::SetKey(const char* section, const char* key, const char* value)
{
    if (section == nullptr || key == nullptr) return false;
    Section* s = const_cast<Section*>(FindSection(section));
    if (s == nullptr) {
        m_sections.push_back({section, {}});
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
