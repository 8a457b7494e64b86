#pragma once
// The string built-ins work on UTF-8 texts and count positions in
// characters (1 to 3 bytes each, as value/utf8.h reads them), except the
// byte built-ins. Their block of the math area is registered by
// InitStringFunctions (value/builtins_math.h). Below are the direct entries
// that compiled game logic calls without the function table.
struct RValue;

// The text form of value, as string() gives it, in a new memory-manager
// block that the caller frees with MemoryManager::Free.
char* QXZVL_string(const RValue& value);

// The code of the first character; 0 for a null or empty text.
int QXZVL_ord(const char* text);

// The byte at index - 1 read as a signed 8-bit number (0x80..0xFF give
// -128..-1). An index below 1 reads the first byte, one beyond the end the
// last byte; a null or empty text gives 0.
int QXZVL_StringByteAt(const char* text, int index);

// The 0-based character position of the first occurrence of substr in
// text, or -1 (also when either text is null or empty).
int StringPos(const char* substr, const char* text);
