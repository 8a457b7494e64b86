#pragma once
// Making string records from known lengths, so that joining texts copies
// each byte once and measures nothing again.
#include <cstddef>

#include "value/ref_string.h"

// A new record of the first length bytes of text, which hold no zero byte;
// null text gives the record of no text.
RefString* RefString_FromBytes(const char* text, size_t length);
// A new record of length bytes, one reference, whose text block the caller
// fills through *text before the record is shared (the terminating zero is
// written already). The bytes written must hold no zero.
RefString* RefString_Make(size_t length, char** text);
// A new record holding left's text followed by right's (a null record or
// text counts as the empty text): one block, each byte copied once.
RefString* RefString_Join(const RefString* left, const RefString* right);
// left's text followed by right's (null counts as the empty text), one new
// reference: a pending join when left is long and right is not itself one,
// otherwise as RefString_Join (or the other record when one side is empty).
RefString* RefString_Concat(RefString* left, RefString* right);
// The same, taking over one reference to each of left and right (the
// caller's go with the call): an append whose operands are dropped at once
// touches no reference count for them.
RefString* RefString_ConcatTaking(RefString* left, RefString* right);
// Appends right's text to left's own when the caller holds the only
// reference to left (then true); false, with nothing changed, when anything
// else holds left, when right is left, or when the result would reach
// 2 GiB. The block grows by half again when full, so a text built by
// appending copies each byte about once; a known character count stays
// known.
bool RefString_AppendUnique(RefString* left, const RefString* right);
// The same for the first length bytes of text (no zero among them).
bool RefString_AppendBytesUnique(RefString* left, const char* text, size_t length);
