#pragma once
// Arrays of values: one- or two-dimensional tables with value semantics.
// Assigning an array shares its record; the first write through a value
// that neither owns the record nor holds it alone copies it first (copy on
// write).
//
// An element is addressed by one packed index, row * 32000 + column, split
// with ldiv (both parts truncated toward zero). ARRAY_INDEX_NO_INDEX means
// the operation applies to the whole value. Because the packed index is a
// 32-bit integer, a row is at most 67108 and a column at most 31999, so no
// table or cell block can grow past about a megabyte and no size computation
// can overflow.
//
// Record, row table and cell blocks come from the memory manager and are
// zero-filled when made or grown, so a row added by growth is empty and a
// cell added by growth is the number 0. The row table grows exactly; a
// row's cells are asked for in powers of two, so a row filled one element
// at a time moves only when it doubles (its length stays exact).
#include <atomic>
#include <climits>
#include <cstdint>

struct RValue;

struct ArrayRow {
    int32_t length;   // cells in the block
    // Cells the block is known to hold (a block growth asked for); 0 when
    // not known. Growth within it needs no call to the memory manager.
    int32_t capacity;
    RValue* cells;    // memory-manager block, or null
};
static_assert(sizeof(ArrayRow) == 16, "a row's capacity lies in what was padding");

struct RefDynamicArrayOfRValue {
    std::atomic<int32_t> refcount;  // values that hold the record
    ArrayRow* rows;                 // row table of rowCount entries, or null
    // The one value through which the array may be written in place; null
    // when there is none. Atomic: see the thread note in rvalue.h. Only ever
    // compared, never read through: it may name a value that has moved.
    std::atomic<RValue*> owner;
    // Text conversion's cycle guard (see STRING_RValue). 64-bit so that the
    // call counter it is compared with never wraps.
    int64_t visitMark;
    int32_t rowCount;

    void SetOwnerIfNone(RValue* value)
    {
        RValue* none = nullptr;
        owner.compare_exchange_strong(none, value);
    }
    void ClearOwnerIfMe(RValue* value)
    {
        RValue* me = value;
        owner.compare_exchange_strong(me, nullptr);
    }
};

constexpr int ARRAY_INDEX_NO_INDEX = INT32_MIN;
constexpr int ARRAY_ROW_STRIDE = 32000;

// Set by an access to an element that does not exist; never cleared here
// (callers clear g_fIndexOutOfRange before an access they check).
extern bool g_fIndexOutOfRange;
extern int g_nIndexOutOfRange1;  // requested row
extern int g_nIndexOutOfRange2;  // requested column
extern int g_nMaxIndexRange1;    // row count (0 without record)
extern int g_nMaxIndexRange2;    // the requested row's length, or -1

// A new record: one reference, no rows, the given owner.
RefDynamicArrayOfRValue* ARRAY_RefAlloc(RValue* owner);

// A copy of src owned by owner (one reference); every cell copied by the
// copy rule. src loses one reference. Null for a null src.
RefDynamicArrayOfRValue* CopyRefArrayAndUnref(RefDynamicArrayOfRValue* src, RValue* owner);

// The array case of FREE_RValue: drops value's reference (clearing the
// owner if it is value); the last reference frees every cell depth first,
// every row and the record, and nulls value's payload.
void ARRAY_Release(RValue* value);

// Reads src (no index) or one of its elements into result. False only when
// the element does not exist: result is then the number 0 and the
// out-of-range globals describe the request.
bool GET_RValue(RValue* result, RValue* src, int index);

// Assigns value to dst (no index) or to one element of dst's array, making
// dst an array when it is not one.
void SET_RValue(RValue* dst, RValue* value, int index);

// Stores value into an element of the array record dst holds (dst may write
// it in place), growing rows and cells. A negative row or column stores
// nothing and is recorded in the out-of-range globals.
void SET_RValue_Array(RValue* dst, RValue* value, int index);

// The address of an element for writing: makes value an array when it is
// not one, separates a shared array, and grows it so the element exists.
// Null for a negative row or column.
RValue* ARRAY_LVAL_RValue(RValue* value, int index);

// The address of an existing element for reading, or null (not an array,
// no record, out of range). Reports an unset value.
RValue* ARRAY_RVAL_RValue(const RValue* value, int index);

// Makes a fresh result a one-row array of count numbers (the doubles that
// follow). The result's old payload is not released.
void CreateArray(RValue* result, int count, ...);
// The same from count pairs {double, const char*}: a non-null text gives a
// string cell holding a copy of it, a null text the number.
void CreateArrayValOrString(RValue* result, int count, ...);
