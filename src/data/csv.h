#pragma once
// CSV text loaded into a ds grid of strings.
//
// Records end at a line end outside quotes: CR, LF and CR LF each end one
// record. Text after the last line end is one more record (a last line
// without its line end), and an empty line is a record whose one field is
// the empty string. Fields are split at commas outside quotes. A quote at
// the start of a field opens quoting and is dropped; while quoting, commas
// and line breaks belong to the field, and a quote followed by a comma, a
// line end or the end of the text closes quoting and is dropped. Any other
// quote is paired over the rest of the record: the first of a pair is
// dropped and the second kept, so a doubled quote gives one quote.
//
// The grid is as wide as the first record has fields and has one row per
// record. Each field becomes a string in its cell; fields beyond the width
// are dropped, and cells of missing fields keep the grid's initial real 0.
// Main thread only (the grid table).
#include <cstddef>

// The id of a new grid holding the fields of the CSV text, or -1 for an
// empty text, a text without any line end outside quotes (a single record
// without its line end), or one whose grid would be larger than any grid
// may be (said on stderr).
int CsvToGrid(const char* text, size_t length);

// Reads the file of that name from the save area, else from the bundle,
// and loads it as CsvToGrid does; -1 when it is found in neither.
int LoadCSV(const char* name);
