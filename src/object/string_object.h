#pragma once
// String wrapper objects: the UTF-16 copy of their text that positions and
// "length" count in, and their own-property look-up, which reads the
// characters as the properties "0", "1", ...; the text helpers and the
// built-ins of the String constructor and prototype (builtins_string_object.cpp).
// Main thread only.
#include <cstdint>
#include <string>

#include "value/function_record.h"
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

// ---------------------------------------------------------------------------
// Text helpers shared by the String built-ins. Texts are NUL-terminated
// UTF-8; positions and lengths count UTF-16 units.

// One code point of a UTF-8 text at *p, advancing *p past it. The sequence
// length comes from the lead byte alone and following bytes are not checked,
// but the terminating zero is never read past.
uint32_t UTF8_DecodeCodePoint(const unsigned char** p);
// Appends cp in the UTF-8 form of its size (a lone surrogate in the
// three-byte form of its own value).
void UTF8_AppendCodePoint(std::string& text, uint32_t cp);
// Appends n UTF-16 units as UTF-8: a high unit and the low unit after it
// join, a high unit ending the run stays alone, a high unit followed by
// anything else is dropped, a low unit alone stays alone. A unit 0 ends the
// text: nothing after it is appended.
void UTF16_AppendUnits(std::string& text, const uint16_t* units, int n);
// The UTF-16 unit at index pos of a string value's text (for a code point
// above 0xFFFF its high unit, then its low unit), or 0 when the text ends
// before pos or pos is negative.
uint16_t UTF8_get_U16_at_pos(RValue& str, int pos);

// ---------------------------------------------------------------------------
// Built-ins of the String constructor and the String prototype. Each takes
// self as its receiver; positions are UTF-16 unit indices, except that split
// and replace work on the UTF-8 bytes.

// String called as a function: the empty string without an argument (or
// with an unset one), else ToString of the argument.
void F_JSStringCall(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
// String.fromCharCode(units...): the text of the UTF-16 units of its
// arguments (each the low 16 bits of its integer part).
void JS_String_fromCharCode(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
// toString and valueOf: the text of a String wrapper (any other receiver
// throws a TypeError).
void JS_String_prototype_toString(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void JS_String_prototype_charAt(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void JS_String_prototype_charCodeAt(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void JS_String_prototype_concat(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void JS_String_prototype_indexOf(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void JS_String_prototype_lastIndexOf(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
// Byte-wise comparison of the UTF-8 texts; no locale is consulted.
void JS_String_prototype_localeCompare(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
// The first occurrence of a text (no regular expressions), replaced by a
// text with $-patterns or by a function's result.
void JS_String_prototype_replace(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void JS_String_prototype_slice(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void JS_String_prototype_split(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void JS_String_prototype_substring(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
// Simple one-to-one case mappings of each code point.
void JS_String_prototype_toLowerCase(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void JS_String_prototype_toUpperCase(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void JS_String_prototype_trim(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
