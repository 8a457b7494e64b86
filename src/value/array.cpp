#include "value/array.h"

#include <cstdarg>
#include <cstdlib>
#include <new>

#include "value/memory_manager.h"
#include "value/rvalue.h"
#include "value/value_error.h"

bool g_fIndexOutOfRange = false;
int g_nIndexOutOfRange1 = 0;
int g_nIndexOutOfRange2 = 0;
int g_nMaxIndexRange1 = 0;
int g_nMaxIndexRange2 = 0;

namespace {

void SplitIndex(int index, int* row, int* column)
{
    ldiv_t parts = ldiv(index, ARRAY_ROW_STRIDE);
    *row = static_cast<int>(parts.quot);
    *column = static_cast<int>(parts.rem);
}

void RecordOutOfRange(const RefDynamicArrayOfRValue* array, int row, int column)
{
    g_fIndexOutOfRange = true;
    g_nIndexOutOfRange1 = row;
    g_nIndexOutOfRange2 = column;
    g_nMaxIndexRange1 = array != nullptr ? array->rowCount : 0;
    g_nMaxIndexRange2 = array != nullptr && row >= 0 && row < array->rowCount ? array->rows[row].length : -1;
}

// The row count becomes row + 1 when row is beyond it (new rows are empty).
// row is at most INT32_MAX / 32000, so the size cannot overflow.
void GrowRows(RefDynamicArrayOfRValue* array, int row)
{
    if (row < array->rowCount) return;
    void* block = array->rows;
    MemoryManager::SetLength(&block, static_cast<size_t>(row + 1) * sizeof(ArrayRow), __FILE__, __LINE__);
    array->rows = static_cast<ArrayRow*>(block);
    array->rowCount = row + 1;
}

// The row's length becomes column + 1 when column is beyond it (new cells
// read as the number 0). column is below 32000.
RValue* GrowCells(ArrayRow* row, int column)
{
    if (column >= row->length && column < row->capacity) {
        row->length = column + 1;  // the block's cells past the length are zero
    } else if (column >= row->length) {
        // The block is asked for in whole powers of two of cells (at least
        // 4, at most a row's 32000): the memory manager keeps a block that
        // is already large enough, so a row that grows one cell at a time
        // moves only when it doubles. Cells past the length stay zero.
        size_t cells = 4;
        while (cells < static_cast<size_t>(column) + 1) cells *= 2;
        if (cells > static_cast<size_t>(ARRAY_ROW_STRIDE)) cells = static_cast<size_t>(ARRAY_ROW_STRIDE);
        void* block = row->cells;
        MemoryManager::SetLength(&block, cells * sizeof(RValue), __FILE__, __LINE__);
        row->cells = static_cast<RValue*>(block);
        row->length = column + 1;
        row->capacity = static_cast<int32_t>(cells);
    }
    return &row->cells[column];
}

void FreeRecord(RefDynamicArrayOfRValue* array)
{
    for (int r = 0; r < array->rowCount; ++r) {
        ArrayRow& row = array->rows[r];
        for (int c = 0; c < row.length; ++c) {
            FREE_RValue(&row.cells[c]);
            SET_Undefined(&row.cells[c]);
        }
        MemoryManager::Free(row.cells);
        row.cells = nullptr;
    }
    MemoryManager::Free(array->rows);
    array->rows = nullptr;
    array->~RefDynamicArrayOfRValue();
    MemoryManager::Free(array);
}

// Drops holder's reference to array; the last reference frees it.
// The owner is cleared before the count drops: once the count is down,
// another thread may free the record.
bool Unref(RefDynamicArrayOfRValue* array, RValue* holder)
{
    array->ClearOwnerIfMe(holder);
    if (array->refcount.fetch_sub(1, std::memory_order_acq_rel) > 1) return false;
    FreeRecord(array);
    return true;
}

// Copy on write: a value that neither owns its array nor holds it alone
// gets a private copy before writing.
void SeparateForWrite(RValue* value)
{
    RefDynamicArrayOfRValue* array = value->pRefArray;
    if (array->owner.load() != value && array->refcount.load() != 1)
        value->pRefArray = CopyRefArrayAndUnref(array, value);
}

// Makes value (whose old payload is already dealt with) an array with a new
// record that it owns.
RefDynamicArrayOfRValue* MakeArrayValue(RValue* value)
{
    value->v64 = 0;
    value->flags = 0;
    value->kind = VALUE_ARRAY;
    value->pRefArray = ARRAY_RefAlloc(value);
    return value->pRefArray;
}

// Makes a fresh result a one-row array of count number cells (all 0) and
// returns the cells.
RValue* MakeOneRow(RValue* result, int count)
{
    RefDynamicArrayOfRValue* array = MakeArrayValue(result);
    array->rows = static_cast<ArrayRow*>(MemoryManager::Alloc(sizeof(ArrayRow), __FILE__, __LINE__, true));
    array->rowCount = 1;
    if (count > 0) {
        array->rows[0].cells = static_cast<RValue*>(
            MemoryManager::Alloc(static_cast<size_t>(count) * sizeof(RValue), __FILE__, __LINE__, true));
        if (array->rows[0].cells != nullptr) array->rows[0].length = count;
    }
    return array->rows[0].cells;
}

}  // namespace

RefDynamicArrayOfRValue* ARRAY_RefAlloc(RValue* owner)
{
    void* block = MemoryManager::Alloc(sizeof(RefDynamicArrayOfRValue), __FILE__, __LINE__, true);
    auto* array = new (block) RefDynamicArrayOfRValue{};
    array->refcount.store(1);
    array->owner.store(owner);
    return array;
}

RefDynamicArrayOfRValue* CopyRefArrayAndUnref(RefDynamicArrayOfRValue* src, RValue* owner)
{
    if (src == nullptr) return nullptr;
    RefDynamicArrayOfRValue* copy = ARRAY_RefAlloc(owner);
    if (src->rowCount > 0) {
        copy->rows = static_cast<ArrayRow*>(
            MemoryManager::Alloc(static_cast<size_t>(src->rowCount) * sizeof(ArrayRow), __FILE__, __LINE__, true));
        copy->rowCount = src->rowCount;
        for (int r = 0; r < src->rowCount; ++r) {
            const ArrayRow& from = src->rows[r];
            if (from.length <= 0 || from.cells == nullptr) continue;  // stays {0, null}
            ArrayRow& to = copy->rows[r];
            to.cells = static_cast<RValue*>(
                MemoryManager::Alloc(static_cast<size_t>(from.length) * sizeof(RValue), __FILE__, __LINE__, true));
            to.length = from.length;
            for (int c = 0; c < from.length; ++c) COPY_RValue(&to.cells[c], &from.cells[c]);
        }
    }
    // src had other holders; should they all have let go meanwhile (the
    // collector's thread), the last reference is this one and frees it.
    Unref(src, owner);
    return copy;
}

void ARRAY_Release(RValue* value)
{
    RefDynamicArrayOfRValue* array = value->pRefArray;
    if (array == nullptr) return;
    if (Unref(array, value)) value->pRefArray = nullptr;
}

bool GET_RValue(RValue* result, RValue* src, int index)
{
    if (KIND_RValue(src) != VALUE_ARRAY) {
        if (index != ARRAY_INDEX_NO_INDEX) Value_Error("trying to index a variable which is not an array");
        ASSIGN_RValue(result, src);
        return true;
    }

    RefDynamicArrayOfRValue* array = src->pRefArray;
    if (array != nullptr) array->SetOwnerIfNone(src);
    if (index == ARRAY_INDEX_NO_INDEX) {
        ASSIGN_RValue(result, src);
        return true;
    }

    int row, column;
    SplitIndex(index, &row, &column);
    if (array != nullptr && row >= 0 && row < array->rowCount && column >= 0 &&
        column < array->rows[row].length) {
        ASSIGN_RValue(result, &array->rows[row].cells[column]);
        return true;
    }

    RecordOutOfRange(array, row, column);
    // What result held is released first, so a string or array it held is
    // not leaked; its flags stay as they were.
    FREE_RValue(result);
    result->v64 = 0;
    result->kind = VALUE_REAL;
    return false;
}

void SET_RValue(RValue* dst, RValue* value, int index)
{
    if (index == ARRAY_INDEX_NO_INDEX) {
        if (KIND_RValue(dst) == VALUE_ARRAY && KIND_RValue(value) == VALUE_ARRAY && value->pRefArray != nullptr)
            value->pRefArray->SetOwnerIfNone(value);
        ASSIGN_RValue(dst, value);
        return;
    }

    if (KIND_RValue(dst) == VALUE_ARRAY && dst->pRefArray != nullptr) {
        SeparateForWrite(dst);
        dst->pRefArray->SetOwnerIfNone(dst);
        SET_RValue_Array(dst, value, index);
        return;
    }

    // dst becomes a new array. When value is dst itself, its old contents
    // are kept in a copy first, since releasing dst would destroy them.
    RValue saved;
    bool aliased = value == dst;
    if (aliased) {
        COPY_RValue(&saved, value);
        value = &saved;
    }
    FREE_RValue(dst);
    MakeArrayValue(dst);
    SET_RValue_Array(dst, value, index);
    if (aliased) FREE_RValue(&saved);
}

void SET_RValue_Array(RValue* dst, RValue* value, int index)
{
    if (KIND_RValue(dst) != VALUE_ARRAY || dst->pRefArray == nullptr) {
        SET_RValue(dst, value, index);
        return;
    }
    RefDynamicArrayOfRValue* array = dst->pRefArray;
    int row, column;
    SplitIndex(index, &row, &column);
    GrowRows(array, row);
    if (row < 0 || column < 0) {
        RecordOutOfRange(array, row, column);
        return;
    }
    // value may be a cell of this very row, which growing moves: copy it
    // out first.
    RValue copy;
    COPY_RValue(&copy, value);
    RValue* cell = GrowCells(&array->rows[row], column);
    FREE_RValue(cell);
    MOVE_RValue(cell, &copy);
}

RValue* ARRAY_LVAL_RValue(RValue* value, int index)
{
    int row, column;
    SplitIndex(index, &row, &column);
    if (KIND_RValue(value) != VALUE_ARRAY || value->pRefArray == nullptr) {
        FREE_RValue(value);
        MakeArrayValue(value);
    } else {
        SeparateForWrite(value);
    }
    RefDynamicArrayOfRValue* array = value->pRefArray;
    GrowRows(array, row);
    if (row < 0 || column < 0) return nullptr;
    return GrowCells(&array->rows[row], column);
}

RValue* ARRAY_RVAL_RValue(const RValue* value, int index)
{
    uint32_t kind = KIND_RValue(value);
    if (kind == VALUE_UNSET) {
        Value_Error("ARRAY argument is unset");
        return nullptr;
    }
    if (kind != VALUE_ARRAY || value->pRefArray == nullptr) return nullptr;
    const RefDynamicArrayOfRValue* array = value->pRefArray;
    int row, column;
    SplitIndex(index, &row, &column);
    if (row < 0 || row >= array->rowCount || column < 0 || column >= array->rows[row].length) return nullptr;
    return &array->rows[row].cells[column];
}

void CreateArray(RValue* result, int count, ...)
{
    RValue* cells = MakeOneRow(result, count);
    va_list args;
    va_start(args, count);
    for (int i = 0; cells != nullptr && i < count; ++i) cells[i].val = va_arg(args, double);
    va_end(args);
}

void CreateArrayValOrString(RValue* result, int count, ...)
{
    RValue* cells = MakeOneRow(result, count);
    va_list args;
    va_start(args, count);
    for (int i = 0; cells != nullptr && i < count; ++i) {
        double number = va_arg(args, double);
        const char* text = va_arg(args, const char*);
        if (text != nullptr)
            QXSetString(&cells[i], text);
        else
            cells[i].val = number;
    }
    va_end(args);
}
