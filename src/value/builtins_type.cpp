// The type tests, typeof and the array built-ins, and their block of the math area's registration.
//
// Array writes go straight into the record the argument holds (every holder
// sees them); element positions are packed as row * 32000 + column.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstdint>
#include <cstring>

#include "code/builtin_accessor.h"
#include "code/error.h"
#include "code/function_table.h"
#include "value/array.h"
#include "value/builtins_math.h"
#include "value/conversion.h"
#include "value/rvalue.h"
#include "value/value_ops.h"

namespace {

// ---- kind tests --------------------------------------------------------

// Each test compares the whole kind word with one kind and answers 1 or 0;
// it reads no argument through a getter, so it never reports.
template <uint32_t Kind>
void KindTest(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    Builtin_SetReal(&result, args[0].kind == Kind ? 1.0 : 0.0);
}

constexpr TRoutine F_IsBool = KindTest<VALUE_BOOL>;
constexpr TRoutine F_IsReal = KindTest<VALUE_REAL>;
constexpr TRoutine F_IsString = KindTest<VALUE_STRING>;
constexpr TRoutine F_IsArray = KindTest<VALUE_ARRAY>;
constexpr TRoutine F_IsUndefined = KindTest<VALUE_UNDEFINED>;
constexpr TRoutine F_IsInt32 = KindTest<VALUE_INT32>;
constexpr TRoutine F_IsInt64 = KindTest<VALUE_INT64>;
constexpr TRoutine F_IsPtr = KindTest<VALUE_PTR>;
constexpr TRoutine F_IsVec3 = KindTest<VALUE_VEC3>;
constexpr TRoutine F_IsVec4 = KindTest<VALUE_VEC4>;
constexpr TRoutine F_IsMatrix = KindTest<VALUE_VEC44>;

bool HasRecord(const RValue& value)
{
    return value.kind == VALUE_ARRAY && value.pRefArray != nullptr;
}

// ---- element access ------------------------------------------------------

// The packed index of (row, column); false when it does not fit the 32-bit
// index, which no element can have.
bool PackIndex(int32_t row, int32_t column, int* index)
{
    int64_t packed = static_cast<int64_t>(row) * ARRAY_ROW_STRIDE + column;
    if (packed < INT32_MIN || packed > INT32_MAX) return false;
    *index = static_cast<int>(packed);
    return true;
}

// Reads the element at index of array into result; false (result the
// number 0, the out-of-range numbers recorded) when it does not exist. The
// no-index value is a real index here, and always out of range.
bool ReadElement(RValue* result, RValue* array, int index)
{
    if (index != ARRAY_INDEX_NO_INDEX) return GET_RValue(result, array, index);
    ldiv_t parts = ldiv(index, ARRAY_ROW_STRIDE);
    g_fIndexOutOfRange = true;
    g_nIndexOutOfRange1 = static_cast<int>(parts.quot);
    g_nIndexOutOfRange2 = static_cast<int>(parts.rem);
    g_nMaxIndexRange1 = array->pRefArray != nullptr ? array->pRefArray->rowCount : 0;
    g_nMaxIndexRange2 = -1;
    Builtin_SetReal(result, 0.0);
    return false;
}

// ---- shape ---------------------------------------------------------------

void F_ArrayLength1D(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    int length = 0;
    if (HasRecord(args[0]) && args[0].pRefArray->rowCount > 0) length = args[0].pRefArray->rows[0].length;
    Builtin_SetReal(&result, length);
}

void F_ArrayLength2D(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    int row = QXGetInt32(args, 1);
    int length = 0;
    if (HasRecord(args[0]) && row >= 0 && row < args[0].pRefArray->rowCount)
        length = args[0].pRefArray->rows[row].length;
    Builtin_SetReal(&result, length);
}

void F_ArrayHeight2D(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    int rows = 0;
    if (argc == 1 && HasRecord(args[0])) rows = args[0].pRefArray->rowCount;
    Builtin_SetReal(&result, rows);
}

// ---- get and set ---------------------------------------------------------

void F_ArrayGet(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    if (!HasRecord(args[0])) {
        FREE_RValue(&result);
        SET_Undefined(&result);
        return;
    }
    int index = QXGetInt32(args, 1);
    // Only this read counts: a record left by an earlier access is cleared.
    g_fIndexOutOfRange = false;
    if (!ReadElement(&result, &args[0], index)) {
        QXError("array_get :: Index [%d,%d] out of range [%d,%d]", g_nIndexOutOfRange1, g_nIndexOutOfRange2,
                g_nMaxIndexRange1, g_nMaxIndexRange2);
    }
}

enum class SetResult { None, Stored, Previous };

// The stores of array_set and array_set_2D and their _pre and _post forms.
// The caller has checked the arguments; a packed index that cannot exist
// stores nothing.
void Store(RValue& result, RValue* array, bool indexFits, int index, RValue* value, SetResult answer)
{
    if (answer == SetResult::Previous) {
        if (indexFits)
            ReadElement(&result, array, index);
        else
            Builtin_SetReal(&result, 0.0);
    }
    if (indexFits) SET_RValue_Array(array, value, index);
    if (answer == SetResult::Stored) ASSIGN_RValue(&result, value);
}

// Checks the arguments of the one-dimensional (2d false) or two-dimensional
// store; reports and answers false when they do not fit.
bool StoreArgumentsFit(int argc, RValue* args, bool twoD)
{
    int wanted = twoD ? 4 : 3;
    if (argc == wanted && HasRecord(args[0])) return true;
    const char* name = twoD ? "array_set_2d" : "array_set";
    if (argc >= 1 && args[0].kind != VALUE_ARRAY)
        QXError("%s :: argument 0 is not an array", name);
    else
        QXError("%s :: takes %d arguments", name, wanted);
    return false;
}

void ArraySet(RValue& result, int argc, RValue* args, SetResult answer)
{
    if (!StoreArgumentsFit(argc, args, false)) return;
    int index = QXGetInt32(args, 1);
    Store(result, &args[0], true, index, &args[2], answer);
}

void ArraySet2D(RValue& result, int argc, RValue* args, SetResult answer)
{
    if (!StoreArgumentsFit(argc, args, true)) return;
    int index = 0;
    bool fits = PackIndex(QXGetInt32(args, 1), QXGetInt32(args, 2), &index);
    Store(result, &args[0], fits, index, &args[3], answer);
}

void F_ArraySet(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    ArraySet(result, argc, args, SetResult::None);
}
void F_ArraySetPre(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    ArraySet(result, argc, args, SetResult::Stored);
}
void F_ArraySetPost(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    ArraySet(result, argc, args, SetResult::Previous);
}
void F_ArraySet2D(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    ArraySet2D(result, argc, args, SetResult::None);
}
void F_ArraySet2DPre(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    ArraySet2D(result, argc, args, SetResult::Stored);
}
void F_ArraySet2DPost(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    ArraySet2D(result, argc, args, SetResult::Previous);
}

void F_ArrayGet2D(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    if (argc != 3 || !HasRecord(args[0])) return;
    int index = 0;
    if (PackIndex(QXGetInt32(args, 1), QXGetInt32(args, 2), &index))
        ReadElement(&result, &args[0], index);
    else
        Builtin_SetReal(&result, 0.0);
}

// ---- equality ------------------------------------------------------------

bool IsNumeric(uint32_t kind)
{
    return kind == VALUE_REAL || kind == VALUE_INT32 || kind == VALUE_INT64 || kind == VALUE_BOOL;
}

// Whether two cells count as equal under the value comparison's rules:
// numbers within epsilon (int32 against a number in single precision,
// int64 and int32 exactly, with the number truncated toward zero), strings
// by text, arrays, objects and pointers by identity, two undefined values.
bool CellsEqual(const RValue& left, const RValue& right, double epsilon)
{
    uint32_t l = KIND_RValue(&left);
    uint32_t r = KIND_RValue(&right);
    if (IsNumeric(l) && IsNumeric(r)) {
        bool lReal = l == VALUE_REAL || l == VALUE_BOOL;
        bool rReal = r == VALUE_REAL || r == VALUE_BOOL;
        if (lReal && rReal) return !(std::fabs(left.val - right.val) > epsilon);
        if (l == VALUE_INT64 || r == VALUE_INT64) {
            int64_t a = l == VALUE_INT64 ? left.v64 : l == VALUE_INT32 ? left.v32 : TruncToInt64(left.val);
            int64_t b = r == VALUE_INT64 ? right.v64 : r == VALUE_INT32 ? right.v32 : TruncToInt64(right.val);
            return a == b;
        }
        // int32 against int32, a number or a bool.
        if (l == VALUE_INT32 && r == VALUE_INT32) return left.v32 == right.v32;
        const RValue& number = l == VALUE_INT32 ? right : left;
        int32_t integer = l == VALUE_INT32 ? left.v32 : right.v32;
        if (KIND_RValue(&number) == VALUE_BOOL) return TruncToInt32(number.val) == integer;
        float difference = static_cast<float>(number.val) - static_cast<float>(integer);
        return !(std::fabs(difference) > epsilon);
    }
    if (l != r) return false;
    switch (l) {
        case VALUE_STRING: {
            if (left.pRefString == nullptr || right.pRefString == nullptr) return false;
            const char* a = left.pRefString->get();
            const char* b = right.pRefString->get();
            if (a != nullptr && b != nullptr) return std::strcmp(a, b) == 0;
            if (a == nullptr && b == nullptr) return true;
            return (a != nullptr ? a : b)[0] == '\0';
        }
        case VALUE_ARRAY:
            return left.pRefArray != nullptr && left.pRefArray == right.pRefArray;
        case VALUE_PTR:
            return left.ptr == right.ptr;
        case VALUE_OBJECT:
            return left.pObj == right.pObj;
        case VALUE_UNDEFINED:
            return true;
        default:
            return false;
    }
}

void F_ArrayEquals(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    if (argc != 2) {
        QXError("array_equals :: takes 2 arguments");
        return;
    }
    if (args[0].kind != VALUE_ARRAY) {
        QXError("array_equals :: argument 0 is not an array");
        return;
    }
    if (args[1].kind != VALUE_ARRAY) {
        QXError("array_equals :: argument 1 is not an array");
        return;
    }
    const RefDynamicArrayOfRValue* a = args[0].pRefArray;
    const RefDynamicArrayOfRValue* b = args[1].pRefArray;
    int rowsA = a != nullptr ? a->rowCount : 0;
    int rowsB = b != nullptr ? b->rowCount : 0;
    bool equal = rowsA == rowsB;
    for (int row = 0; equal && row < rowsA; ++row) {
        const ArrayRow& ra = a->rows[row];
        const ArrayRow& rb = b->rows[row];
        equal = ra.length == rb.length;
        for (int c = 0; equal && c < ra.length; ++c) equal = CellsEqual(rb.cells[c], ra.cells[c], g_ZVLMathEpsilon);
    }
    FREE_RValue(&result);
    result.val = equal ? 1.0 : 0.0;
    result.flags = 0;
    result.kind = VALUE_BOOL;
}

// ---- create and copy -----------------------------------------------------

void F_ArrayCreate(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    FREE_RValue(&result);
    result.flags = 0;
    result.kind = VALUE_ARRAY;
    result.pRefArray = ARRAY_RefAlloc(&result);
    if (argc < 1) return;
    int count = QXGetInt32(args, 0);
    // Every cell from count - 1 down to 0 is stored, so a count above 32000
    // fills row 0 whole before continuing into row 1 and beyond.
    RValue zero;
    zero.v64 = 0;
    zero.flags = 0;
    zero.kind = VALUE_REAL;
    RValue* fill = argc >= 2 ? &args[1] : &zero;
    for (int index = count - 1; index >= 0; --index) SET_RValue_Array(&result, fill, index);
}

void F_ArrayCopy(RValue& /*result*/, CInstance*, CInstance*, int argc, RValue* args)
{
    if (argc != 5) {
        QXError("array_copy :: takes 5 arguments");
        return;
    }
    if (args[0].kind != VALUE_ARRAY) {
        QXError("array_copy :: argument 0 is not an array");
        return;
    }
    if (args[2].kind != VALUE_ARRAY) {
        QXError("array_copy :: argument 2 is not an array");
        return;
    }
    int destIndex = QXGetInt32(args, 1);
    int srcIndex = QXGetInt32(args, 3);
    int length = QXGetInt32(args, 4);
    const RefDynamicArrayOfRValue* source = args[2].pRefArray;
    if (source == nullptr) return;
    // Only offsets whose source index lies within the source's rows can
    // find a cell; the others leave the destination as it is.
    int64_t highest = std::min<int64_t>(static_cast<int64_t>(length) - 1,
                                        static_cast<int64_t>(source->rowCount) * ARRAY_ROW_STRIDE - 1 - srcIndex);
    int64_t lowest = std::max<int64_t>(0, -static_cast<int64_t>(srcIndex));
    // From the highest offset down, so that an overlapping range of one
    // array copies correctly when the destination lies above the source.
    for (int64_t k = highest; k >= lowest; --k) {
        int64_t to = static_cast<int64_t>(destIndex) + k;
        if (to > INT32_MAX) continue;  // no such element
        RValue* cell = ARRAY_RVAL_RValue(&args[2], static_cast<int>(srcIndex + k));
        if (cell != nullptr) SET_RValue_Array(&args[0], cell, static_cast<int>(to));
    }
}

void F_Typeof(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    Builtin_SetString(&result, KindName(&args[0]));
}

}  // namespace

void InitTypeArrayFunctions()
{
    Function_Add("is_bool", F_IsBool, 1, false);
    Function_Add("is_real", F_IsReal, 1, false);
    Function_Add("is_string", F_IsString, 1, false);
    Function_Add("is_array", F_IsArray, 1, false);
    Function_Add("is_undefined", F_IsUndefined, 1, false);
    Function_Add("is_int32", F_IsInt32, 1, false);
    Function_Add("is_int64", F_IsInt64, 1, false);
    Function_Add("is_ptr", F_IsPtr, 1, false);
    Function_Add("is_vec3", F_IsVec3, 1, false);
    Function_Add("is_vec4", F_IsVec4, 1, false);
    Function_Add("is_matrix", F_IsMatrix, 1, false);
    Function_Add("typeof", F_Typeof, 1, false);
    Function_Add("array_length_1d", F_ArrayLength1D, 1, false);
    Function_Add("array_length_2d", F_ArrayLength2D, 2, false);
    Function_Add("array_height_2d", F_ArrayHeight2D, 1, false);
    Function_Add("array_get", F_ArrayGet, 2, false);
    Function_Add("array_set", F_ArraySet, 3, false);
    Function_Add("array_set_pre", F_ArraySetPre, 3, false);
    Function_Add("array_set_post", F_ArraySetPost, 3, false);
    Function_Add("array_get_2D", F_ArrayGet2D, 3, false);
    Function_Add("array_set_2D", F_ArraySet2D, 4, false);
    Function_Add("array_set_2D_pre", F_ArraySet2DPre, 4, false);
    Function_Add("array_set_2D_post", F_ArraySet2DPost, 4, false);
    Function_Add("array_equals", F_ArrayEquals, 2, false);
    Function_Add("array_create", F_ArrayCreate, -1, false);
    Function_Add("array_copy", F_ArrayCopy, 5, false);
}
