#pragma once
// The built-in function table's record and the record of the built-in that
// is running, the table itself (registration order gives the ids) and the
// one lookup that turns any callable name into a function id.
#include <cstdint>

#include "value/function_record.h"

// Function ids: one id space for every callable name, valid within one run.
//   0 .. 99999          built-in: index of its record (registration order)
//   100000 .. 499998    script: FUNCTION_ID_SCRIPT_BASE + script index
//   499999              script_execute, as byte code sees it (byte-code mode)
//   500000 and up       extension function: FUNCTION_ID_EXTENSION_BASE +
//                       the extension function's id (0 included)
//   -1                  not found
// Every part that decodes or calls an id uses these ranges, so 500000 is
// always extension function 0 and never a script.
constexpr int FUNCTION_ID_NONE = -1;
constexpr int FUNCTION_ID_SCRIPT_BASE = 100000;
constexpr int FUNCTION_ID_SCRIPT_EXECUTE = 499999;
constexpr int FUNCTION_ID_EXTENSION_BASE = 500000;
// The argument count reported for an id that names nothing.
constexpr int FUNCTION_ARGS_INVALID = -100;

// The table: records in registration order, records in use, records the
// block holds. All zero until the first registration; the block grows by
// 500 records and may move while it grows, so keep ids, not addresses.
extern RFunction* the_functions;
extern int the_numb;
extern int g_CurrentMaxLength;

// Appends a record. A name longer than 63 characters keeps its first 63;
// a null name is stored empty (and can never be found). A name already
// present gets a second record, which lookups never find. Registration
// beyond id 99999 would leave the built-in range, so it is refused with a
// line on the release console.
void Function_Add(const char* name, TRoutine routine, int argCount, bool flag);

// Gives the first record with that exact name the new body; nothing else
// changes. Unknown names change nothing.
void Function_Replace(const char* name, TRoutine routine);

// Name to function id: a script first, then an extension function, then
// (byte-code mode only) "script_execute" as 499999, then the first built-in
// with that exact, case-sensitive name. False with id -1 when nothing has
// that name, or the name is null or empty.
bool Code_Function_Find(const char* name, int* id);

// Reads a built-in's record: the address of its name field, its body, its
// argument count and its flag as 0 or 1. Any other id leaves every output
// untouched. Null outputs are skipped.
void Code_Function_GET_the_function(int id, const char** name, TRoutine* routine, int* argCount, int* flag);

// Argument count of any function id: a built-in's record, -1 for scripts
// and script_execute, the extension function's count from 500000 on; -100
// for an id that names nothing.
int Function_GetArguments(int id);

// Releases the table; the three globals become zero.
void FINALIZE_Code_Function();
