#pragma once
// The JSON form of ds maps and lists, over json-c. A map is a JSON object,
// a value marked as a nested map or list (ds_values.h) a nested object or
// array; decoding makes new maps and lists and marks them the same way, so
// that encoding a decoded map gives the structure back.
//
// Encoding, value to JSON: real -> number (printed "%lf", six decimals;
// NaN and the infinities, which JSON cannot write, as null); string ->
// string; engine array -> one array of every row's cells in row order;
// int32 and int64 -> integer (the whole 64 bits); bool -> true/false;
// undefined -> null; pointer -> its "%p" text; object -> the object
// runtime's EncodeObject; a nested mark that names no structure, and every
// other kind, -> null. Member names: a string key's text; a number key's
// shortest exact decimal text (2 -> "2", 2.7 -> "2.7", so distinct keys stay
// distinct members); int32, int64 and bool keys their number; keys of other
// kinds are left out.
//
// Decoding, JSON to value: object -> new map (256 buckets), its id marked
// as a map; array -> new list, its id marked as a list; true/false -> 1/0;
// numbers -> reals, except integers beyond 2^53 in size, which a real
// cannot hold exactly: those stay 64-bit integers; string -> string; a null
// member is left out, a null element is the real 0. Ids are handed out
// children first.
//
// Nesting deeper than kJsonMaxDepth is neither written (the deeper value is
// null) nor read (the text is refused), and a structure that holds itself
// is written as null where it recurs, so no input can run either walk off
// the stack. Every function here holds the data-structure lock while it
// works; main thread (lists are main-thread structures).
#include <string>

#include "data/ds_values.h"

struct json_object;
class CDS_Map;
class CDS_List;

constexpr int kJsonMaxDepth = kDsMaxDepth;

// New json-c values owned by the caller (null stands for JSON null).
json_object* EncodeDsValue(RValue* value);
json_object* EncodeDSMap(CDS_Map* map);
json_object* EncodeDSList(CDS_List* list);
json_object* EncodeArray(RValue* value);

// json_encode: the JSON text of the map with that id; false, text
// untouched, when the id names no map.
bool JsonEncodeMap(int id, std::string* text);
// When the id names a map, frees *text (a memory-manager block) and stores
// a new block holding the map's JSON text; otherwise leaves it unchanged.
void DSMapToJSON(int id, char** text);

// json_decode: a new map from a text, or -1 (after one line saying why)
// when the text is damaged JSON. An object text is decoded as it stands;
// an array text becomes the member "default" of a new map; any other text
// becomes the string member "default", taken literally. An object text
// that does not parse is taken as such a string when it holds no quotation
// mark; one that does is refused, as is an array text that does not parse.
int JsonDecode(const char* text);
// Parses an object text: with id < 0 into a new map (its id is returned),
// else into the existing map with that id (-1 is returned). -1, tables
// unchanged, when the text is not a JSON object or no map has that id.
int JSONToDSMap(const char* text, int id);
// Parses an object text whose member `member` is a non-empty array: with
// id < 0 into a new list (its id is returned), else appended to the list
// with that id (-1 is returned). -1 otherwise.
int JSONToDSList(const char* text, const char* member, int id);

// A new map filled from a json-c object: its id.
int json_parse(json_object* object);
void json_parse_to_map(json_object* object, CDS_Map* map);
// Appends the elements of an array to the list: of object's member
// `member` when a name is given, else of object itself.
void json_parse_array_to_list(json_object* object, const char* member, CDS_List* list);
// A new list from object's member `member` (an array): its id, or -1.
int json_parse_array(json_object* object, const char* member);
