#include "data/hash_newlines.h"

#include "value/game_format.h"
#include "value/utf8.h"

int String_Replace_Hash(char* text)
{
    if (text == nullptr) return 0;
    if (g_isOrvex) return utf8_strlen(text);

    const char* read = text;
    char* write = text;
    char* last = nullptr;  // where the last written character starts
    unsigned lastCode = 0;
    int count = 0;
    while (*read != '\0') {
        const unsigned code = utf8_extract_char(&read);
        if (code == '#' && lastCode == '\\') {
            // The backslash becomes the "#"; both are one byte.
            *last = '#';
            lastCode = '#';
            continue;
        }
        const unsigned out = code == '#' ? '\n' : code;
        if (out == 0) break;  // a malformed character that decodes to the end
        // Writing stays behind reading, so nothing unread is overwritten.
        if (write + utf8_char_size(out) > read) break;
        last = write;
        utf8_add_char(&write, out);
        lastCode = out;
        ++count;
    }
    *write = '\0';
    return count;
}
