/*
 * Converts between UTF-8 bytes and 16-bit codes. Reading goes through DecodeChar, which gives a
 * code and its length in bytes; the forward walks test for the zero byte first and then step by
 * that length, which is at least 1 and never crosses the terminator, so they end exactly on it.
 * Writing mirrors this with the same size limits, 0x80 and 0x800, in utf8_add_char and
 * utf8_char_size.
 */
#include "value/utf8.h"

#include <cstring>

namespace {

// Decodes the character at p and stores its length in bytes. Never reads a
// byte after a zero byte (see the header).
inline unsigned DecodeChar(const unsigned char* p, int* length)
{
    const unsigned lead = p[0];
    if (lead < 0x80) {
        *length = 1;
        return lead;
    }
    const unsigned c1 = p[1];
    // A 4-byte lead such as 0xF0 has bit 5 set too: three bytes are taken, and the fourth then
    // decodes as a character of its own.
    if (lead & 0x20) {
        if (c1 == 0) {
            *length = 1;
            return (lead << 12) & 0xFFFF;
        }
        const unsigned c2 = p[2];
        if (c2 == 0) {
            *length = 2;
            return ((lead << 12) | ((c1 & 0x3F) << 6)) & 0xFFFF;
        }
        *length = 3;
        // The mask drops the marker bits of the lead: E2 82 AC gives 0xE2000 | 0x80 | 0x2C =
        // 0xE20AC, cut to 0x20AC.
        return ((lead << 12) | ((c1 & 0x3F) << 6) | (c2 & 0x3F)) & 0xFFFF;
    }
    if (c1 == 0) {
        *length = 1;
        return (lead & 0x1F) << 6;
    }
    *length = 2;
    // C3 A9 gives (3 << 6) | 0x29 = 0xE9.
    return ((lead & 0x1F) << 6) | (c1 & 0x3F);
}

inline const unsigned char* U(const char* p)
{
    return reinterpret_cast<const unsigned char*>(p);
}

// The C library's tolower in the "C" locale: ASCII letters only.
inline unsigned AsciiLower(unsigned c)
{
    return (c >= 'A' && c <= 'Z') ? c + ('a' - 'A') : c;
}

}  // namespace

unsigned short utf8_get_char(const char* p)
{
    int length;
    return static_cast<unsigned short>(DecodeChar(U(p), &length));
}

unsigned short utf8_extract_char(const char** cursor)
{
    int length;
    // At the terminator this yields 0 with length 1 and the cursor moves beyond it, so a caller
    // must stop once it gets 0.
    const unsigned code = DecodeChar(U(*cursor), &length);
    *cursor += length;
    return static_cast<unsigned short>(code);
}

unsigned short utf8_extract_char(char** cursor)
{
    int length;
    const unsigned code = DecodeChar(U(*cursor), &length);
    *cursor += length;
    return static_cast<unsigned short>(code);
}

void utf8_add_char(char** cursor, unsigned code)
{
    // Higher bits are lost, so 0x10041 is written as the single byte 0x41.
    code &= 0xFFFF;
    unsigned char* p = reinterpret_cast<unsigned char*>(*cursor);
    if (code < 0x80) {
        *p++ = static_cast<unsigned char>(code);
    } else if (code < 0x800) {
        *p++ = static_cast<unsigned char>(0xC0 | ((code >> 6) & 0x1F));
        *p++ = static_cast<unsigned char>(0x80 | (code & 0x3F));
    } else {
        *p++ = static_cast<unsigned char>(0xE0 | ((code >> 12) & 0x0F));
        *p++ = static_cast<unsigned char>(0x80 | ((code >> 6) & 0x3F));
        *p++ = static_cast<unsigned char>(0x80 | (code & 0x3F));
    }
    *cursor = reinterpret_cast<char*>(p);
}

int utf8_char_size(unsigned code)
{
    code &= 0xFFFF;
    if (code < 0x80) return 1;
    if (code < 0x800) return 2;
    return 3;
}

int utf8_strlen(const char* text)
{
    const unsigned char* p = U(text);
    int count = 0;
    while (*p != 0) {
        int length;
        DecodeChar(p, &length);
        p += length;
        ++count;
    }
    return count;
}

int utf8_strncmp(const char* a, const char* b, int n)
{
    const unsigned char* pa = U(a);
    const unsigned char* pb = U(b);
    while (*pa != 0) {
        if (n <= 0 || *pb == 0) break;
        int la, lb;
        const unsigned ca = DecodeChar(pa, &la);
        const unsigned cb = DecodeChar(pb, &lb);
        if (ca != cb) break;
        --n;
        pa += la;
        pb += lb;
    }
    // n drops only on a match, so 0 means that the first n characters agreed or that n was 0 from
    // the start. A negative n goes on to compare the first characters.
    if (n == 0) return 0;
    int length;
    const int ca = *pa != 0 ? static_cast<int>(DecodeChar(pa, &length)) : 0;
    const int cb = *pb != 0 ? static_cast<int>(DecodeChar(pb, &length)) : 0;
    return ca - cb;
}

int utf8_stricmp(const char* a, const char* b)
{
    const unsigned char* pa = U(a);
    const unsigned char* pb = U(b);
    while (*pa != 0 && *pb != 0) {
        int la, lb;
        const unsigned ca = DecodeChar(pa, &la);
        const unsigned cb = DecodeChar(pb, &lb);
        if (AsciiLower(ca) != AsciiLower(cb)) {
            // Case is folded for the test only: "B" against "a" gives 66 - 97 = -31.
            return static_cast<int>(ca) - static_cast<int>(cb);
        }
        pa += la;
        pb += lb;
    }
    // At least one text has ended; its code is 0.
    int length;
    const int ca = *pa != 0 ? static_cast<int>(DecodeChar(pa, &length)) : 0;
    const int cb = *pb != 0 ? static_cast<int>(DecodeChar(pb, &length)) : 0;
    return ca - cb;
}

const char* utf8_strrchr(const char* text, int a, int b)
{
    const int ta = static_cast<signed char>(a);
    const int tb = static_cast<signed char>(b);
    const unsigned char* start = U(text);
    // Indices rather than pointers so that no position before the start is
    // ever formed.
    size_t i = std::strlen(text);
    for (;;) {
        int length;
        const int code = static_cast<int>(DecodeChar(start + i, &length));
        if (code == ta || code == tb) return text + i;
        // Back to the first byte of the previous character; stepping past
        // the start ends the search.
        if (i == 0) return nullptr;
        --i;
        // Continuation bytes (10xxxxxx) belong to an earlier lead: in the bytes 61 C3 A9, index 2
        // moves back to 1. If none precedes them, the search ends with null.
        while ((start[i] & 0xC0) == 0x80) {
            if (i == 0) return nullptr;
            --i;
        }
    }
}

char* utf8_strrchr(char* text, int a, int b)
{
    return const_cast<char*>(utf8_strrchr(static_cast<const char*>(text), a, b));
}
