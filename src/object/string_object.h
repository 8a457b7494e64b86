#pragma once
// String wrapper objects: the UTF-16 copy of their text that positions and
// "length" count in, and their own-property look-up, which reads the
// characters as the properties "0", "1", ... Main thread only.
#include <cstdint>

#include "value/rvalue.h"

class QXObjectBase;

// The UTF-16 form of a UTF-8 text. A String wrapper owns one through a
// pointer value with the owned flag, so releasing that property deletes it.
class C_UTF16String : public COwnedPointer {
public:
    // Decodes utf8 (null: the empty text) one code point at a time, the
    // length of each sequence taken from its lead byte; a code point above
    // 0xFFFF becomes a surrogate pair.
    explicit C_UTF16String(const char* utf8);
    ~C_UTF16String() override;
    C_UTF16String(const C_UTF16String&) = delete;
    C_UTF16String& operator=(const C_UTF16String&) = delete;

    // out becomes a new string of the units [start, start + n), written as
    // UTF-8: pairs join, a lone surrogate is written in the three-byte form
    // of its own value, a unit 0 ends the text. n <= 0 (or a range outside
    // the units) gives the empty string.
    void ToUTF8(RValue& out, int start, int n) const;

    uint16_t* units;  // memory-manager block of count units, or null
    int32_t count;
};

// The own-property look-up of String wrappers: an ordinary own property
// that holds a value; otherwise a canonical index name ("0", "1", ...) below
// the unit count reads that character (flags 1: enumerable only), another
// index name reads undefined, and any other name is no own property (out
// unset). out receives its own copy.
void JS_String_GetOwnProperty(QXObjectBase* obj, RValue* out, const char* name);
