#pragma once
// UTF-8 text helpers. A character is a 16-bit code: only the
// 1-, 2- and 3-byte forms are handled and nothing is validated. Decoding
// follows the lead byte L:
//   L < 0x80                 -> L, 1 byte
//   L >= 0x80, bit 5 set     -> ((L << 12) | (p[1] & 0x3F) << 6 | (p[2] & 0x3F)) & 0xFFFF, 3 bytes
//   L >= 0x80, bit 5 clear   -> ((L & 0x1F) << 6) | (p[1] & 0x3F), 2 bytes
// Decoding never reads past a terminating
// zero. A continuation byte that would be the zero is not read; it counts
// as 0 and the character ends at the zero (so a truncated sequence at the
// end of a text is 1 or 2 bytes long instead of running off the end).
// Pure functions; any thread.

// Decodes the character at p.
unsigned short utf8_get_char(const char* p);

// Decodes the character at *cursor and advances *cursor past it.
unsigned short utf8_extract_char(char** cursor);
unsigned short utf8_extract_char(const char** cursor);

// Encodes the low 16 bits of code at *cursor (1 to 3 bytes, no terminator)
// and advances *cursor past them.
void utf8_add_char(char** cursor, unsigned code);

// The encoded length (1, 2 or 3) of the low 16 bits of code.
int utf8_char_size(unsigned code);

// The number of characters before the terminating zero.
int utf8_strlen(const char* text);

// Compares at most n characters; texts that agree over n characters, or
// that end together, give 0; otherwise the code at a minus the code at b
// where the comparison stopped (0 at a text's end). n <= 0 compares the
// first characters.
int utf8_strncmp(const char* a, const char* b, int n);

// strcmp over decoded characters, ignoring ASCII case (A-Z match a-z); on a
// mismatch the result is a's code minus b's code as decoded.
int utf8_stricmp(const char* a, const char* b);

// The last character of text equal to a or b (each taken as a signed byte,
// so only 0..127 can match), or null. A target of 0 finds the terminator.
const char* utf8_strrchr(const char* text, int a, int b);
char* utf8_strrchr(char* text, int a, int b);
