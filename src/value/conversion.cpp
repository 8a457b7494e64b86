/*
 * Turns tagged RValue values into C++ numbers, pointers, hashes and text. The argument getters and
 * the value converters both go by KIND_RValue and share the truncation helpers, which settle NaN
 * and out-of-range input. Text is made by STRING_RValue, which appends to a growing block and
 * calls itself for array cells; QXGetString runs it on non-string arguments and parks the block in
 * a ring of slots. Nested text calls share three global counters that work with the visit marks
 * kept in arrays, so that an array holding itself cannot recurse forever.
 */
#include "value/conversion.h"

#include <algorithm>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "value/crc.h"
#include "value/function_record.h"
#include "value/memory_manager.h"
#include "value/object_hooks.h"
#include "value/rvalue.h"
#include "value/value_error.h"

// Grows by one on each STRING_RValue call, nested ones included. A call's number also serves as
// the mark it leaves on an array it has printed.
int64_t g_countSTRING_RValue = 0;
int g_countInOutSTRING_RValue = 0;
int64_t g_comparisonSTRING_RValue = 0;

namespace {

// The name of the built-in being run, for the getters' messages.
const char* FunctionName()
{
    return g_pFunction != nullptr ? g_pFunction->name : "unknown";
}

int32_t Low32(int64_t v)
{
    // Going through unsigned types keeps the low 32 bits without a range check: 4294967295 becomes
    // -1.
    return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(v)));
}

int32_t Low32(const void* p)
{
    return static_cast<int32_t>(static_cast<uint32_t>(reinterpret_cast<uintptr_t>(p)));
}

float ToFloat(double d)
{
    // Beyond the largest float (past the halfway point to the next power of
    // two) the conversion is undefined in C++; IEEE rounding gives infinity.
    const double limit = 0x1.ffffffp127;
    // The limit itself must be included: it is the tie between the largest float and 2^128, which
    // round-to-even takes up to infinity. NaN fails both tests and reaches the cast.
    if (d >= limit) return HUGE_VALF;
    if (d <= -limit) return -HUGE_VALF;
    return static_cast<float>(d);
}

// ToNumber of a string or object argument.
double ArgumentToNumber(const RValue* arg)
{
    RValue number;
    number.v64 = 0;
    number.flags = 0;
    // Starts as unset, so a hook that stores no real number makes the result 0.0.
    number.kind = VALUE_UNSET;
    g_pfnToNumber(number, const_cast<RValue&>(*arg));
    return KIND_RValue(&number) == VALUE_REAL ? number.val : 0.0;
}

// The texts QXGetString made for non-string arguments: the last few stay
// valid, the oldest is freed when its slot is reused.
struct ConvertedTexts {
    static constexpr int kSlots = 8;
    char* slots[kSlots] = {};
    int next = 0;

    ~ConvertedTexts() { FreeAll(); }
    // Takes ownership of the block. The slots form a ring: texts one to eight fill slots 0 to 7,
    // and the ninth frees the first and takes slot 0.
    const char* Keep(char* text)
    {
        MemoryManager::Free(slots[next]);
        slots[next] = text;
        next = (next + 1) % kSlots;
        return text;
    }
    void FreeAll()
    {
        for (char*& slot : slots) {
            MemoryManager::Free(slot);
            // Clearing the slot keeps a later Keep or the destructor from freeing the same block
            // twice.
            slot = nullptr;
        }
        next = 0;
    }
} s_convertedTexts;

// The record of the next array along the chain of first elements: the
// array that element [0][0] holds, or null.
const RefDynamicArrayOfRValue* FirstElementArray(const RefDynamicArrayOfRValue* array)
{
    // An array without a cell [0][0] ends the chain. This is a plain read and creates nothing,
    // unlike the write access in ArrayScalar.
    if (array == nullptr || array->rowCount < 1 || array->rows[0].length < 1) return nullptr;
    const RValue* first = &array->rows[0].cells[0];
    return KIND_RValue(first) == VALUE_ARRAY ? first->pRefArray : nullptr;
}

// The value an array stands for in a conversion: its element [0][0]
// through the write access, again while that is an array. Null when the
// chain of first elements comes back to an array already on it (an array
// that holds itself first): it stands for no value, and following it would
// copy forever.
const RValue* ArrayScalar(const RValue* value)
{
    // Two walkers find a ring: fast takes two steps a round, slow takes one. If an array holds
    // itself first, both stand on it after one round and the result is null. A chain that ends
    // makes fast null and stops the loop.
    const RefDynamicArrayOfRValue* slow = value->pRefArray;
    const RefDynamicArrayOfRValue* fast = value->pRefArray;
    while (fast != nullptr) {
        fast = FirstElementArray(FirstElementArray(fast));
        slow = FirstElementArray(slow);
        // The null test matters: for an array that holds just the number 5, both walkers are null
        // after the first round, which is an end and not a ring.
        if (fast != nullptr && fast == slow) return nullptr;
    }
    // Only now, with the chain known to end, is the write access used. The value returned is not
    // an array, so the converters' recursive call goes just one level deep.
    const RValue* v = value;
    while (KIND_RValue(v) == VALUE_ARRAY) v = ARRAY_LVAL_RValue(const_cast<RValue*>(v), 0);
    return v;
}

// 32-bit strtol: values beyond the 32-bit range saturate.
int32_t StrToInt32(const char* text)
{
    // Parsing in 64 bits first lets the clamp see the overflow: "3000000000" gives 2147483647.
    // Text that doesn't begin with a number gives 0.
    long long n = std::strtoll(text, nullptr, 10);
    if (n > INT32_MAX) return INT32_MAX;
    if (n < INT32_MIN) return INT32_MIN;
    return static_cast<int32_t>(n);
}

const char* StringText(const RValue* v)
{
    // Null can mean a missing record or a record without text, so callers test the result and not
    // the record.
    return v->pRefString != nullptr ? v->pRefString->get() : nullptr;
}

void Append(char** cursor, char** buffer, int* capacity, const char* text, size_t length)
{
    // The offset is saved before growing because ReAlloc may move the block, which would leave the
    // old cursor dangling. For the same reason text must not point into the buffer itself.
    size_t used = static_cast<size_t>(*cursor - *buffer);
    size_t needed = used + length + 1;
    if (*buffer == nullptr || needed > static_cast<size_t>(*capacity)) {
        // With capacity 16 and 10 bytes in use, adding 10 needs 21 and grows to 32, while adding
        // 30 needs 41 and grows to 42.
        size_t grown = std::max(2 * static_cast<size_t>(std::max(*capacity, 0)), needed + 1);
        // The capacity is kept in an int, so when doubling would pass its range the block gets
        // exactly what is needed.
        if (grown > INT32_MAX) grown = needed;
        if (grown > INT32_MAX) std::abort();  // a 2 GiB text is beyond any use
        *buffer = static_cast<char*>(MemoryManager::ReAlloc(*buffer, grown, __FILE__, __LINE__, false));
        *cursor = *buffer + used;
        *capacity = static_cast<int>(grown);
    }
    std::memcpy(*cursor, text, length);
    *cursor += length;
    **cursor = '\0';
}

void Append(char** cursor, char** buffer, int* capacity, const char* text)
{
    Append(cursor, buffer, capacity, text, std::strlen(text));
}

// Counts a call of STRING_RValue for the cycle guard: an outermost call
// starts a new comparison mark.
struct StringCallScope {
    int64_t count;
    StringCallScope()
    {
        // Each call keeps its own number, as nested calls raise the global one further before it
        // finishes.
        count = ++g_countSTRING_RValue;
        // Marks left by earlier outermost calls are lower than this new number, so their arrays
        // print in full again.
        if (g_countInOutSTRING_RValue == 0) g_comparisonSTRING_RValue = count;
        ++g_countInOutSTRING_RValue;
    }
    // The depth must return to zero after an outermost call, or the next one would not start a new
    // mark.
    ~StringCallScope() { --g_countInOutSTRING_RValue; }
};

void AppendNumber(char** cursor, char** buffer, int* capacity, double d)
{
    // The largest double has 309 digits before the point, so "%.2f" output fits with room to
    // spare.
    char text[512];
    int64_t whole = TruncToInt64(d);
    // Whole numbers print without decimals: 3.0 gives "3" and 2.5 gives "2.50". NaN needs its own
    // test because it equals nothing; it prints as INT64_MIN. Infinity fails the comparison and
    // takes the "%.2f" branch.
    if (std::isnan(d) || static_cast<double>(whole) == d)
        std::snprintf(text, 256, "%lld", static_cast<long long>(whole));
    else
        std::snprintf(text, sizeof text, "%.2f", d);
    Append(cursor, buffer, capacity, text);
}

void AppendArray(char** cursor, char** buffer, int* capacity, const RValue* value, int64_t thisCall)
{
    // One row holding 1 and 2 comes out as "{ { 1,2 },  }". A null array, or one already visited,
    // gives just the outer braces.
    Append(cursor, buffer, capacity, "{ ");
    RefDynamicArrayOfRValue* array = value->pRefArray;
    if (array != nullptr && array->visitMark < g_comparisonSTRING_RValue) {
        // This mark is never below the comparison mark, so meeting the array again inside its own
        // cells prints empty braces instead of recursing.
        array->visitMark = kVisitInProgress;
        for (int r = 0; r < array->rowCount; ++r) {
            Append(cursor, buffer, capacity, "{ ");
            // Re-read each time: a cell's text may run code that grows rows.
            for (int c = 0; c < array->rows[r].length; ++c) {
                if (c > 0) {
                    Append(cursor, buffer, capacity, ",");
                    // Raising the comparison mark lets a finished array print again as a later
                    // sibling. Take [b, b] with b = [7]: the outer call is 1, b is 2 and the 7 is
                    // 3, so b is marked 2. The comma raises the comparison to 3, and the second b,
                    // with 2 below 3, prints in full. Arrays still being written keep their
                    // in-progress mark and stay blocked.
                    g_comparisonSTRING_RValue = g_countSTRING_RValue;
                }
                STRING_RValue(cursor, buffer, capacity, &array->rows[r].cells[c]);
            }
            Append(cursor, buffer, capacity, " }, ");
        }
        // Replaces the in-progress mark with this call's number, so that later calls can print the
        // array again.
        array->visitMark = thisCall;
    }
    Append(cursor, buffer, capacity, " }");
}

// The text of an object is the result of its "toString" function; the
// object runtime calls it and keeps the object's visit mark.
void AppendObject(char** cursor, char** buffer, int* capacity, QXObjectBase* obj, int64_t thisCall)
{
    RValue result;
    result.v64 = 0;
    result.flags = 0;
    // If the hook stores no string, nothing is appended for the object.
    result.kind = VALUE_UNSET;
    g_pfnObjectText(obj, thisCall, &result);
    if (KIND_RValue(&result) == VALUE_STRING && StringText(&result) != nullptr)
        Append(cursor, buffer, capacity, StringText(&result));
    // Freed only after Append has copied the text out of it.
    FREE_RValue(&result);
}

}  // namespace

int64_t TruncToInt64(double d)
{
    // Both bounds are exact doubles: -2^63 itself fits, 2^63 does not. NaN fails both comparisons
    // and falls through to INT64_MIN.
    if (d >= -0x1p63 && d < 0x1p63) return static_cast<int64_t>(d);
    return INT64_MIN;
}

int32_t TruncToInt32(double d)
{
    // The lower bound is one below INT32_MIN and exclusive, because the fraction is dropped first:
    // -2147483648.9 still gives -2147483648.
    if (d > -0x1p31 - 1.0 && d < 0x1p31) return static_cast<int32_t>(d);
    return INT32_MIN;
}

double QXGetReal(const RValue* args, int i)
{
    const RValue* arg = &args[i];
    switch (KIND_RValue(arg)) {
        case VALUE_REAL:
        case VALUE_BOOL:
            return arg->val;
        case VALUE_INT32:
            return arg->v32;
        case VALUE_INT64:
            // Integers beyond 2^53 may be rounded: 9007199254740993 becomes 9007199254740992.
            return static_cast<double>(arg->v64);
        case VALUE_STRING:
        case VALUE_OBJECT:
            return ArgumentToNumber(arg);
        default:
            // Messages count arguments from one, while i counts from zero.
            Value_Error("%s argument %d incorrect type (%s) expecting a Number (QXGR)", FunctionName(), i + 1,
                    KindName(arg));
            return 0.0;
    }
}

namespace {

// The conversion of QXGetInt32 and QXGetUint32; ok is false for a kind
// they do not accept.
int32_t GetInt32Bits(const RValue* arg, bool* ok)
{
    *ok = true;
    switch (KIND_RValue(arg)) {
        case VALUE_REAL:
        case VALUE_BOOL:
            // Wraps instead of saturating: 3000000000.0 gives -1294967296.
            return Low32(TruncToInt64(arg->val));
        case VALUE_INT32:
            return arg->v32;
        case VALUE_INT64:
            return Low32(arg->v64);
        case VALUE_STRING:
        case VALUE_OBJECT:
            return Low32(TruncToInt64(ArgumentToNumber(arg)));
        default:
            *ok = false;
            // The report is left to the two callers, so that each puts its own tag in the message.
            return 0;
    }
}

}  // namespace

int32_t QXGetInt32(const RValue* args, int i)
{
    bool ok;
    int32_t n = GetInt32Bits(&args[i], &ok);
    if (!ok)
        Value_Error("%s argument %d incorrect type (%s) expecting a Number (QXGI32)", FunctionName(), i + 1,
                KindName(&args[i]));
    return n;
}

uint32_t QXGetUint32(const RValue* args, int i)
{
    bool ok;
    int32_t n = GetInt32Bits(&args[i], &ok);
    if (!ok)
        Value_Error("%s argument %d incorrect type (%s) expecting a Number (QXGU32)", FunctionName(), i + 1,
                KindName(&args[i]));
    // Same bits read as unsigned: an argument of -1 gives 4294967295.
    return static_cast<uint32_t>(n);
}

int64_t QXGetInt64(const RValue* args, int i)
{
    const RValue* arg = &args[i];
    switch (KIND_RValue(arg)) {
        case VALUE_REAL:
        case VALUE_BOOL:
            return TruncToInt64(arg->val);
        case VALUE_INT32:
            return arg->v32;
        case VALUE_INT64:
            return arg->v64;
        case VALUE_STRING:
        case VALUE_OBJECT:
            return TruncToInt64(ArgumentToNumber(arg));
        default:
            Value_Error("%s argument %d incorrect type (%s) expecting a Number", FunctionName(), i + 1, KindName(arg));
            return 0;
    }
}

float QXGetFloat(const RValue* args, int i)
{
    const RValue* arg = &args[i];
    switch (KIND_RValue(arg)) {
        case VALUE_REAL:
        case VALUE_BOOL:
            return ToFloat(arg->val);
        case VALUE_INT32:
            return static_cast<float>(arg->v32);
        case VALUE_INT64:
            return static_cast<float>(arg->v64);
        // Strings and objects end up here too; unlike QXGetReal, this getter does not convert
        // them.
        default:
            Value_Error("%s argument %d incorrect type (%s) expecting a Number (QXGF)", FunctionName(), i + 1,
                    KindName(arg));
            return 0.0f;
    }
}

bool QXGetBool(const RValue* args, int i)
{
    const RValue* arg = &args[i];
    switch (KIND_RValue(arg)) {
        case VALUE_REAL:
            // Reals need more than one half: 0.5 and negative numbers are false, 0.6 is true.
            return !(arg->val <= 0.5);  // NaN is true
        case VALUE_BOOL:
            // For the bool kind any nonzero value counts, negative ones included, and NaN is
            // false, the reverse of the real case.
            return !std::isnan(arg->val) && arg->val != 0.0;
        case VALUE_INT32:
            return arg->v32 > 0;
        case VALUE_INT64:
            return arg->v64 > 0;
        default:
            Value_Error("%s argument %d incorrect type (%s) expecting a Number (QXGB)", FunctionName(), i + 1,
                    KindName(arg));
            return false;
    }
}

int32_t QXGetPtrOrInt(const RValue* args, int i)
{
    const RValue* arg = &args[i];
    switch (KIND_RValue(arg)) {
        case VALUE_REAL:
            // Goes straight to 32 bits, so a real out of range gives INT32_MIN, whereas an int64
            // below wraps.
            return TruncToInt32(arg->val);
        case VALUE_PTR:
            return Low32(arg->ptr);
        case VALUE_INT32:
            return arg->v32;
        case VALUE_INT64:
            return Low32(arg->v64);
        default:
            Value_Error("%s argument %d incorrect type (%s) expecting a Number or Pointer", FunctionName(), i + 1,
                    KindName(arg));
            return -1;
    }
}

void* QXGetPtr(const RValue* args, int i)
{
    const RValue* arg = &args[i];
    if (KIND_RValue(arg) == VALUE_PTR) return arg->ptr;
    Value_Error("%s argument %d incorrect type (%s) expecting a Pointer", FunctionName(), i + 1, KindName(arg));
    return nullptr;
}

const char* QXGetString(const RValue* args, int i)
{
    const RValue* arg = &args[i];
    switch (KIND_RValue(arg)) {
        case VALUE_STRING:
            // The pointer belongs to the argument's string record and takes no slot in the ring.
            return StringText(arg);
        case VALUE_REAL:
        case VALUE_OBJECT:
        case VALUE_INT32:
        case VALUE_INT64:
        case VALUE_BOOL: {
            int capacity = 16;
            char* buffer = static_cast<char*>(MemoryManager::Alloc(16, __FILE__, __LINE__, true));
            char* cursor = buffer;
            STRING_RValue(&cursor, &buffer, &capacity, arg);
            // STRING_RValue may have moved the block, so the updated buffer is kept, not the one
            // first allocated.
            return s_convertedTexts.Keep(buffer);
        }
        default:
            Value_Error("%s argument %d incorrect type (%s) expecting a String (QXGS)", FunctionName(), i + 1,
                    KindName(arg));
            return nullptr;
    }
}

void QXGetString_FreeTexts()
{
    // Pointers that QXGetString returned for converted arguments are dangling after this.
    s_convertedTexts.FreeAll();
}

double REAL_RValue_Ex(const RValue* value)
{
    switch (KIND_RValue(value)) {
        case VALUE_REAL:
        case VALUE_BOOL:
            return value->val;
        case VALUE_STRING: {
            const char* text = StringText(value);
            // Reads the leading number and ignores the rest: "12abc" gives 12.
            return text != nullptr ? std::atof(text) : 0.0;
        }
        case VALUE_UNDEFINED:
            return 0.0;
        case VALUE_ARRAY: {
            const RValue* scalar = ArrayScalar(value);
            return scalar != nullptr ? REAL_RValue_Ex(scalar) : 0.0;
        }
        case VALUE_INT32:
            return value->v32;
        case VALUE_INT64:
            return static_cast<double>(value->v64);
        case VALUE_UNSET:
            Value_Error("REAL argument is unset");
            return 0.0;
        default:
            Value_Error("REAL argument incorrect type %d", static_cast<int>(KIND_RValue(value)));
            return 0.0;
    }
}

int32_t INT32_RValue(const RValue* value)
{
    // Out-of-range input differs by kind. For 3000000000, a real gives -2147483648, a string
    // saturates to 2147483647 and an int64 wraps to -1294967296.
    switch (KIND_RValue(value)) {
        case VALUE_REAL:
        case VALUE_BOOL:
            return TruncToInt32(value->val);
        case VALUE_STRING: {
            const char* text = StringText(value);
            return text != nullptr ? StrToInt32(text) : 0;
        }
        case VALUE_UNDEFINED:
            return 0;
        case VALUE_ARRAY: {
            const RValue* scalar = ArrayScalar(value);
            return scalar != nullptr ? INT32_RValue(scalar) : 0;
        }
        case VALUE_PTR:
            return Low32(value->ptr);
        case VALUE_INT32:
            return value->v32;
        case VALUE_INT64:
            return Low32(value->v64);
        case VALUE_UNSET:
            Value_Error("I32 argument is unset");
            return 0;
        default:
            Value_Error("I32 argument incorrect type %d", static_cast<int>(KIND_RValue(value)));
            return 0;
    }
}

int64_t INT64_RValue(const RValue* value)
{
    switch (KIND_RValue(value)) {
        case VALUE_REAL:
        case VALUE_BOOL:
            return TruncToInt64(value->val);
        case VALUE_STRING: {
            const char* text = StringText(value);
            return text != nullptr ? std::strtoll(text, nullptr, 10) : 0;
        }
        case VALUE_UNDEFINED:
            return 0;
        case VALUE_ARRAY: {
            const RValue* scalar = ArrayScalar(value);
            return scalar != nullptr ? INT64_RValue(scalar) : 0;
        }
        case VALUE_PTR:
            // Passing through uintptr_t widens the address without relying on a signed pointer
            // type.
            return static_cast<int64_t>(reinterpret_cast<uintptr_t>(value->ptr));
        case VALUE_INT32:
            return value->v32;
        case VALUE_INT64:
            return value->v64;
        case VALUE_UNSET:
            Value_Error("I64 argument is unset");
            return 0;
        default:
            Value_Error("I64 argument incorrect type %d", static_cast<int>(KIND_RValue(value)));
            return 0;
    }
}

void* PTR_RValue(const RValue* value)
{
    switch (KIND_RValue(value)) {
        case VALUE_REAL:
        case VALUE_BOOL:
            return reinterpret_cast<void*>(static_cast<intptr_t>(TruncToInt64(value->val)));
        case VALUE_STRING: {
            // Hexadecimal, with or without "0x": the form pointers print in.
            const char* text = StringText(value);
            if (text == nullptr) return nullptr;
            // "1F" and "0x1F" both give address 31.
            return reinterpret_cast<void*>(static_cast<uintptr_t>(std::strtoull(text, nullptr, 16)));
        }
        case VALUE_UNDEFINED:
            return nullptr;
        case VALUE_ARRAY: {
            const RValue* scalar = ArrayScalar(value);
            return scalar != nullptr ? PTR_RValue(scalar) : nullptr;
        }
        case VALUE_PTR:
            return value->ptr;
        case VALUE_OBJECT:
            return value->pObj;
        case VALUE_INT32:
            // The int32 is sign-extended, so -1 becomes a pointer with all bits set.
            return reinterpret_cast<void*>(static_cast<intptr_t>(value->v32));
        case VALUE_INT64:
            return reinterpret_cast<void*>(static_cast<intptr_t>(value->v64));
        case VALUE_UNSET:
            Value_Error("PTR argument is unset");
            return nullptr;
        default:
            Value_Error("PTR argument incorrect type %d", static_cast<int>(KIND_RValue(value)));
            return nullptr;
    }
}

bool BOOL_RValue(const RValue* value)
{
    // Truncation comes first, so a real 0.9 is false here although QXGetBool calls it true.
    return INT32_RValue(value) > 0;
}

int32_t HASH_RValue(const RValue* value)
{
    switch (KIND_RValue(value)) {
        case VALUE_REAL:
            // Different values may share a hash: real 3.7 and int32 3 both give 3. A match does
            // not prove equality.
            return TruncToInt32(value->val);
        case VALUE_STRING: {
            const char* text = StringText(value);
            return text != nullptr ? static_cast<int32_t>(CalcCRC_string(text)) : 0;
        }
        case VALUE_ARRAY: {
            // The row table's address, folded to 32 bits.
            if (value->pRefArray == nullptr) return 0;
            // Arrays hash by identity, not by content: equal cells in two separate row tables will
            // normally hash differently. Address 0x7F0012345678 folds to 0x12342978.
            uint64_t address = reinterpret_cast<uintptr_t>(value->pRefArray->rows);
            return Low32(static_cast<int64_t>(address ^ (address >> 32)));
        }
        case VALUE_UNDEFINED:
            return 0;
        case VALUE_INT32:
            return value->v32;
        case VALUE_INT64:
            return Low32(value->v64);
        case VALUE_UNSET:
            Value_Error("HASH argument is unset");
            return Low32(value->v64);
        default:
            // The remaining kinds use the low half of v64 and raise no error.
            return Low32(value->v64);
    }
}

void STRING_RValue(char** cursor, char** buffer, int* capacity, const RValue* value)
{
    // Must come before any appending, since it takes this call's number and sets the comparison
    // mark that AppendArray reads.
    StringCallScope call;
    // With no buffer the cursor becomes null too, so Append computes zero bytes in use; with no
    // cursor, writing starts at the front of the block.
    if (*buffer == nullptr || *cursor == nullptr) *cursor = *buffer;
    // Terminates the text up front, so kinds that append nothing still leave a valid string when a
    // block exists.
    if (*buffer != nullptr && *cursor - *buffer < *capacity) **cursor = '\0';

    switch (KIND_RValue(value)) {
        case VALUE_REAL:
            AppendNumber(cursor, buffer, capacity, value->val);
            break;
        case VALUE_STRING:
            if (StringText(value) != nullptr) Append(cursor, buffer, capacity, StringText(value));
            break;
        case VALUE_ARRAY:
            AppendArray(cursor, buffer, capacity, value, call.count);
            break;
        case VALUE_PTR: {
            // Always "0x" and hex digits, a null pointer included ("0x0").
            char text[256];
            std::snprintf(text, sizeof text, "0x%lx", static_cast<unsigned long>(reinterpret_cast<uintptr_t>(value->ptr)));
            Append(cursor, buffer, capacity, text);
            break;
        }
        case VALUE_UNDEFINED:
            Append(cursor, buffer, capacity, "undefined");
            break;
        case VALUE_OBJECT:
            if (value->pObj == nullptr)
                Append(cursor, buffer, capacity, "null");
            else
                AppendObject(cursor, buffer, capacity, value->pObj, call.count);
            break;
        case VALUE_INT32: {
            char text[256];
            std::snprintf(text, sizeof text, "%d", value->v32);
            Append(cursor, buffer, capacity, text);
            break;
        }
        case VALUE_INT64: {
            char text[256];
            std::snprintf(text, sizeof text, "%lld", static_cast<long long>(value->v64));
            Append(cursor, buffer, capacity, text);
            break;
        }
        case VALUE_BOOL:
            Append(cursor, buffer, capacity, value->val != 0.0 ? "1" : "0");
            break;
        case VALUE_UNSET:
            Value_Error("STRING argument is unset");
            break;
        default:
            break;  // vec3, vec4, vec44, accessor, null, iterator: no text
    }
}
