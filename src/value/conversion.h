#pragma once
// Argument getters and value converters.
//
// The getters (QXGet*) read args[i] of a built-in, accept only the kinds that
// make sense for the target type and report any other kind through Value_Error,
// naming the running built-in, the argument's position and its kind; when
// the report returns they give a fixed result. The converters (*_RValue) take
// one value and convert liberally: strings are parsed, an array stands for
// its element [0][0] (which reading creates when missing, separating a
// shared array first, as a write would).
//
// Number truncation follows the processor's conversion instructions: toward
// zero, with NaN and every value outside the target range giving the
// smallest integer of the target (INT64_MIN, INT32_MIN).
//
// This is a 64-bit build: where a pointer meets a 32-bit result the low
// 32 bits are taken; PTR_RValue gives whole pointers and 64-bit values.
#include <cstdint>

struct RValue;

// Truncation toward zero; NaN and out-of-range values give INT64_MIN.
int64_t TruncToInt64(double d);
// Truncation toward zero; NaN and out-of-range values give INT32_MIN.
int32_t TruncToInt32(double d);

double QXGetReal(const RValue* args, int i);
// Numbers are truncated to 64 bits and then give their low 32 bits, so
// 4294967297 gives 1 and NaN, the infinities and |x| >= 2^63 give 0.
int32_t QXGetInt32(const RValue* args, int i);
uint32_t QXGetUint32(const RValue* args, int i);
int64_t QXGetInt64(const RValue* args, int i);
float QXGetFloat(const RValue* args, int i);
bool QXGetBool(const RValue* args, int i);
int32_t QXGetPtrOrInt(const RValue* args, int i);
void* QXGetPtr(const RValue* args, int i);
// A string's own text (null without record or text), or the text of a
// number, object, int32, int64 or bool in a block kept by the getter: the
// getter keeps the last 8 such texts and frees the oldest when it makes a
// ninth, so a built-in may hold up to 8 converted arguments at once and
// must not free or keep them. Main thread only.
const char* QXGetString(const RValue* args, int i);
// Frees the texts QXGetString keeps (also done at process exit).
void QXGetString_FreeTexts();

double REAL_RValue_Ex(const RValue* value);
int32_t INT32_RValue(const RValue* value);
int64_t INT64_RValue(const RValue* value);
void* PTR_RValue(const RValue* value);
bool BOOL_RValue(const RValue* value);
int32_t HASH_RValue(const RValue* value);

// Appends the text of value at *cursor inside the memory-manager block
// *buffer of *capacity bytes, keeps it zero-terminated and advances *cursor.
// When the text does not fit, the block grows (MemoryManager::ReAlloc) to the
// larger of twice the capacity and bytes in use + text length + 2, and the
// three are updated. *buffer may be null (capacity 0).
void STRING_RValue(char** cursor, char** buffer, int* capacity, const RValue* value);

// The cycle guard of STRING_RValue: its call count, its nesting depth, and
// the mark below which an array or object counts as not yet printed.
extern int64_t g_countSTRING_RValue;
extern int g_countInOutSTRING_RValue;
extern int64_t g_comparisonSTRING_RValue;
// The mark of an array or object whose text is being written, so that
// meeting it again inside itself prints it as already visited.
constexpr int64_t kVisitInProgress = INT64_MAX;
