/*
 * Works on single cells of the ds structures: compares them, adds or multiplies them, copies them
 * out, and turns them into bytes and back. WriteValue writes a kind followed by its payload, and
 * ReadValue takes the same layout, or one of two earlier ones, from a DsReader. A reader's failure
 * sticks: the first problem is kept and later reads yield no data, so callers may read several
 * items before they test Failed(). Arrays and nested structures recurse in both directions, and
 * kDsMaxDepth limits how deep.
 */
#include "data/ds_values.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

#include "data/ds_tables.h"
#include "data/memory_stream.h"
#include "value/array.h"
#include "value/console.h"
#include "value/console_output.h"
#include "value/conversion.h"
#include "value/game_format.h"
#include "value/memory_manager.h"
#include "value/ref_string.h"

double theprec = 1e-08;
bool g_DsCheckedMode = true;

// The sign is dropped because a negative tolerance would make Within return 1 even for two equal
// numbers.
void DS_SetPrecision(double precision)
{
    theprec = std::fabs(precision);
}

// ---------------------------------------------------------------------------
// Comparison

namespace {

int Sign(double d) { return d < 0 ? -1 : (d > 0 ? 1 : 0); }

// Within epsilon: 0 unless |d| > epsilon (so a NaN difference is equal).
int Within(double d, double epsilon)
{
    // Equality within a tolerance does not carry over: at 1e-08, 0 equals 0.8e-08 and that equals
    // 1.6e-08, yet 0 and 1.6e-08 differ.
    if (!(std::fabs(d) > epsilon)) return 0;
    return d < 0 ? -1 : 1;
}

template <typename T>
int Exact(T l, T r)
{
    // Compares instead of subtracting, since the difference of two large integers can overflow.
    return l < r ? -1 : (l > r ? 1 : 0);
}

// Single precision: both operands narrowed, the difference taken narrowed.
int WithinSingle(double l, double r, double epsilon)
{
    // A float holds whole numbers exactly only up to 16777216, so the int32 16777217 compares
    // equal to the real 16777216.
    const float d = static_cast<float>(l) - static_cast<float>(r);
    return Within(static_cast<double>(d), epsilon);
}

bool IsNumberKind(uint32_t k)
{
    return k == VALUE_REAL || k == VALUE_INT32 || k == VALUE_INT64 || k == VALUE_BOOL;
}

// Both kinds must have passed IsNumberKind, because the default branches stand for the number
// kinds not listed. A bool keeps its number in val, like a real.
int CompareNumbers(const RValue& left, uint32_t L, const RValue& right, uint32_t R, double eps)
{
    switch (L) {
        case VALUE_REAL:
            switch (R) {
                case VALUE_REAL:
                case VALUE_BOOL:
                    return Within(left.val - right.val, eps);
                case VALUE_INT32:
                    return WithinSingle(left.val, right.v32, eps);
                default:  // int64
                    // Against an int64 the real loses its fraction and epsilon plays no part: 2.9
                    // equals the int64 2.
                    return Exact<int64_t>(TruncToInt64(left.val), right.v64);
            }
        case VALUE_INT32:
            switch (R) {
                case VALUE_REAL:
                    return WithinSingle(left.v32, right.val, eps);
                case VALUE_INT32:
                    return Exact<int32_t>(left.v32, right.v32);
                case VALUE_INT64:
                    return Exact<int64_t>(left.v32, right.v64);
                default:  // bool
                    return Exact<int32_t>(left.v32, TruncToInt32(right.val));
            }
        case VALUE_INT64:
            switch (R) {
                case VALUE_INT32:
                    return Exact<int64_t>(left.v64, right.v32);
                case VALUE_INT64:
                    return Exact<int64_t>(left.v64, right.v64);
                default:  // real, bool
                    return Exact<int64_t>(left.v64, TruncToInt64(right.val));
            }
        default:  // bool
            switch (R) {
                case VALUE_INT32:
                    return Exact<int32_t>(TruncToInt32(left.val), right.v32);
                case VALUE_INT64:
                    return Exact<int64_t>(TruncToInt64(left.val), right.v64);
                default:  // real, bool
                    return Within(left.val - right.val, eps);
            }
    }
}

const char* TextOf(const RValue& v) { return v.pRefString != nullptr ? v.pRefString->get() : nullptr; }

}  // namespace

int QXCompareVal(const RValue& left, const RValue& right, double epsilon)
{
    // Masking removes the nested marks, so a marked cell compares by its id as a number.
    const uint32_t L = left.kind & MASK_KIND_RVALUE;
    const uint32_t R = right.kind & MASK_KIND_RVALUE;
    if (IsNumberKind(L) && IsNumberKind(R)) return CompareNumbers(left, L, right, R, epsilon);
    if (L == R) {
        switch (L) {
            case VALUE_STRING: {
                // A text cell without a string object equals nothing, not even itself. Here, as
                // for arrays, 1 means only "not equal" and gives no order.
                if (left.pRefString == nullptr || right.pRefString == nullptr) return 1;
                const char* a = TextOf(left);
                const char* b = TextOf(right);
                if (a != nullptr && b != nullptr) return Sign(std::strcmp(a, b));
                if (a == nullptr && b == nullptr) return 0;
                const char* present = a != nullptr ? a : b;
                // A null text equals an empty one. Against a longer text the result is 1 whichever
                // side is null.
                return present[0] != '\0' ? 1 : 0;
            }
            case VALUE_ARRAY:
                // Arrays are equal only when they are the same object; two arrays with the same
                // contents differ.
                return left.pRefArray != nullptr && left.pRefArray == right.pRefArray ? 0 : 1;
            case VALUE_PTR: {
                const auto l = reinterpret_cast<uintptr_t>(left.ptr);
                const auto r = reinterpret_cast<uintptr_t>(right.ptr);
                // The order runs opposite to the addresses.
                return l == r ? 0 : (l < r ? 1 : -1);
            }
            case VALUE_UNDEFINED:
                return 0;
            default:
                break;
        }
    }
    // Numbers sort before every other kind; no other pair is equal.
    return L == VALUE_REAL ? -1 : 1;
}

// ---------------------------------------------------------------------------
// Cell arithmetic

void DoOperation(int operation, RValue* destination, const RValue* source)
{
    // Only a whole kind word of 1 counts as a string here.
    const bool destinationText = destination->kind == VALUE_STRING;
    const bool sourceText = source->kind == VALUE_STRING;
    // 1 stores the source, 2 adds it and 3 multiplies by it; other codes leave the destination as
    // it was.
    switch (operation) {
        case 1:
            DsStore(destination, source);
            break;
        case 2:
            if (destinationText && sourceText) {
                // The whole of both texts: no fixed-size buffer cuts the result.
                const char* a = TextOf(*destination);
                const char* b = TextOf(*source);
                std::string joined = a != nullptr ? a : "";
                joined += b != nullptr ? b : "";
                QXCreateString(destination, joined.c_str());
            } else if (destinationText || sourceText) {
                // A text and a non-text cannot be added, so the source replaces the destination.
                DsStore(destination, source);
            } else {
                // The sum is taken before the release, which may end the destination's old value.
                // The result is a real whatever kinds went in.
                const double sum = QXGetReal(source, 0) + QXGetReal(destination, 0);
                FREE_RValue(destination);
                destination->val = sum;
                destination->flags = 0;
                destination->kind = VALUE_REAL;
            }
            break;
        case 3:
            // A text on either side leaves the destination unchanged.
            if (!destinationText && !sourceText) {
                const double product = QXGetReal(source, 0) * QXGetReal(destination, 0);
                FREE_RValue(destination);
                destination->val = product;
                destination->flags = 0;
                destination->kind = VALUE_REAL;
            }
            break;
        default:
            break;
    }
}

// ---------------------------------------------------------------------------
// Cells

void DsCopyOutAny(RValue& result, const RValue* cell)
{
    if (cell == nullptr) {
        FREE_RValue(&result);
        SET_Undefined(&result);
        return;
    }
    // Copying comes before releasing result, because the cell may live in something that only
    // result keeps alive.
    RValue copy;
    COPY_RValue(&copy, cell);
    // Without its mark the copy is just the id as a number, so the container stays the one owner
    // of the nested structure.
    copy.kind &= MASK_KIND_RVALUE;
    FREE_RValue(&result);
    // Only an array needs the move's owner hand-over; anything else is
    // stored whole, its kind known without reading the result back.
    if (copy.kind == VALUE_ARRAY)
        MOVE_RValue(&result, &copy);
    else
        result = copy;
}

// ---------------------------------------------------------------------------
// Reading

DsReader::DsReader(const CStream& stream)
    : m_data(stream.GetMemory()), m_size(stream.GetMemory() != nullptr ? static_cast<size_t>(stream.GetSize()) : 0)
{
}

void DsReader::Fail(const char* problem)
{
    if (!m_failed) m_problem = problem;
    m_failed = true;
}

// Returns a pointer into the reader's own memory, not a copy, and moves past the n bytes. On
// failure it returns null and the position stays.
const uint8_t* DsReader::ReadBytes(size_t n)
{
    if (m_failed) return nullptr;
    // m_pos never exceeds m_size, so the subtraction cannot wrap, whereas m_pos + n could for a
    // huge n.
    if (n > m_size - m_pos) {
        Fail("it ends inside a value");
        return nullptr;
    }
    const uint8_t* p = m_data + m_pos;
    m_pos += n;
    return p;
}

// Lowest byte first, whatever the machine's byte order or the alignment: 04 03 02 01 gives
// 0x01020304. The 0 returned on failure is also a valid value, so only Failed() tells them apart.
uint32_t DsReader::ReadU32()
{
    const uint8_t* p = ReadBytes(4);
    if (p == nullptr) return 0;
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
}

int64_t DsReader::ReadI64()
{
    // Two statements fix the order of the reads; within one expression the compiler could read the
    // high half first.
    const uint64_t low = ReadU32();
    const uint64_t high = ReadU32();
    return static_cast<int64_t>(low | high << 32);
}

double DsReader::ReadReal()
{
    const int64_t bits = ReadI64();
    double d;
    std::memcpy(&d, &bits, sizeof d);
    return d;
}

// minBytes is the least space one element takes and must not be 0. With 12 bytes left and minBytes
// 4, a count of 3 passes and 4 fails, so a short text cannot ask for a huge allocation. Returns -1
// on failure.
int32_t DsReader::ReadCount(size_t minBytes)
{
    const int32_t count = ReadI32();
    if (m_failed) return -1;
    if (count < 0 || static_cast<size_t>(count) > Left() / minBytes) {
        Fail("a count is larger than the text can hold");
        return -1;
    }
    return count;
}

namespace {

// The packed element index of arrays limits their rows and columns.
constexpr int32_t kMaxArrayRows = 67109;
constexpr int32_t kMaxArrayColumns = ARRAY_ROW_STRIDE;

// Overwrites the cell without releasing it, so the cell must hold nothing that needs a release.
void SetReal(RValue& value, double d, uint32_t kind)
{
    value.val = d;
    value.flags = 0;
    value.kind = kind;
}

void ReadText(RValue& value, DsReader& reader)
{
    const uint32_t length = reader.ReadU32();
    const uint8_t* bytes = reader.ReadBytes(length);
    // All length bytes are consumed, but the cell's text ends at the first zero byte among them. A
    // failed read leaves an empty text, and the caller sees Failed().
    const std::string text = bytes != nullptr ? std::string(reinterpret_cast<const char*>(bytes), length) : "";
    QXSetString(&value, text.c_str());
    value.flags = 0;
}

bool ReadArray(RValue& value, DsReader& reader, int mode)
{
    value.kind = VALUE_ARRAY;
    value.flags = 0;
    value.pRefArray = ARRAY_RefAlloc(&value);
    // A row takes at least its 4-byte length and a cell at least its 4-byte kind, hence the 4 in
    // both ReadCount calls.
    const int32_t rows = reader.ReadCount(4);
    if (rows > kMaxArrayRows) reader.Fail("an array has more rows than an array can hold");
    // No rows is a valid array without row storage.
    if (reader.Failed() || rows == 0) return !reader.Failed();
    RefDynamicArrayOfRValue* array = value.pRefArray;
    array->rows = static_cast<ArrayRow*>(
        MemoryManager::Alloc(static_cast<size_t>(rows) * sizeof(ArrayRow), __FILE__, __LINE__, true));
    // Set before any row is read: rows not reached are zero-filled, with length 0, so a partly
    // read array can still be released.
    array->rowCount = rows;
    ++reader.depth;
    for (int32_t r = 0; r < rows && !reader.Failed(); ++r) {
        const int32_t length = reader.ReadCount(4);
        if (length > kMaxArrayColumns) reader.Fail("an array row is longer than an array can hold");
        // Uses continue, not return, so that the depth is always lowered again after the loop; a
        // failure ends the loop by its condition.
        if (reader.Failed() || length == 0) continue;
        // Zero-filled cells are the real 0, so a row cut short stays releasable.
        array->rows[r].cells = static_cast<RValue*>(
            MemoryManager::Alloc(static_cast<size_t>(length) * sizeof(RValue), __FILE__, __LINE__, true));
        array->rows[r].length = length;
        for (int32_t c = 0; c < length && !reader.Failed(); ++c) ReadValue(array->rows[r].cells[c], reader, mode);
    }
    --reader.depth;
    return !reader.Failed();
}

}  // namespace

// Mode 1 is the legacy layout, 2 the older one, and any other value the current one. The cell must
// be a valid value on entry because it is released first, and it then stays undefined unless a
// payload is stored.
bool ReadValue(RValue& value, DsReader& reader, int mode)
{
    DsRelease(&value);
    if (reader.depth >= kDsMaxDepth) {
        reader.Fail("values are nested too deeply");
        return false;
    }
    const uint32_t kind = reader.ReadU32();
    if (reader.Failed()) return false;

    if (mode == 1) {
        // Legacy: every value is a kind, a real and a text.
        const double d = reader.ReadReal();
        if (kind == VALUE_STRING) {
            ReadText(value, reader);
        } else {
            // The unused text must still be stepped over, or the next value would start in the
            // middle of it.
            const uint32_t length = reader.ReadU32();
            reader.ReadBytes(length);
            SetReal(value, d, VALUE_REAL);
        }
        return !reader.Failed();
    }

    switch (kind) {
        case VALUE_REAL:
            SetReal(value, reader.ReadReal(), VALUE_REAL);
            return !reader.Failed();
        case VALUE_STRING:
            ReadText(value, reader);
            return !reader.Failed();
        case VALUE_ARRAY:
            return ReadArray(value, reader, mode);
        default:
            break;
    }

    if (mode == 2) {
        // The older layout has payloads for reals, texts and arrays only; a
        // plain kind keeps a zero payload. Anything else (marks included)
        // would be a value made from nothing, so it reads as undefined.
        switch (kind) {
            case VALUE_INT32:
            case VALUE_INT64:
            case VALUE_BOOL:
            case VALUE_NULL:
                value.v64 = 0;
                value.kind = kind;
                break;
            default:
                break;
        }
        return true;
    }

    switch (kind) {
        case VALUE_BOOL:
            SetReal(value, reader.ReadReal(), VALUE_BOOL);
            break;
        case VALUE_PTR:
            // The whole pointer of this 64-bit build is kept in the 8 bytes.
            value.v64 = reader.ReadI64();
            value.kind = VALUE_PTR;
            break;
        case VALUE_UNDEFINED:
            break;
        case VALUE_INT32:
            // Clears all 8 bytes first, since v32 fills only half of them.
            value.v64 = 0;
            value.v32 = reader.ReadI32();
            value.kind = VALUE_INT32;
            break;
        case VALUE_INT64:
            value.v64 = reader.ReadI64();
            value.kind = VALUE_INT64;
            break;
        case kDsNestedMapRecord:
        case kDsNestedListRecord: {
            const uint32_t length = reader.ReadU32();
            const uint8_t* bytes = reader.ReadBytes(length);
            if (bytes == nullptr) return false;
            // The nested reader sees only its own bytes, so a damaged nested form cannot run into
            // the values behind it. The outer reader is already past the whole record, however
            // much of it is used.
            DsReader nested(bytes, length);
            nested.depth = reader.depth + 1;
            // The nested reader fails on its own, so its problem is handed on to the outer one.
            if (!DsReadNested(kind, value, nested)) reader.Fail(nested.Problem());
            break;
        }
        default:
            // WriteValue puts no payload behind an unsupported kind, so there is nothing to step
            // over and the cell stays undefined.
            dbg_csol->Output("Attempting to ReadValue for unsupported type %d\n", static_cast<int>(kind));
            break;
    }
    if (reader.Failed()) DsRelease(&value);
    return !reader.Failed();
}

// ---------------------------------------------------------------------------
// Writing

namespace {

// A null text is written like an empty one and reads back as empty.
void WriteText(CStream& stream, const char* text)
{
    const size_t length = text != nullptr ? std::strlen(text) : 0;
    stream.WriteInteger(static_cast<int32_t>(length));
    if (length > 0) stream.Write(text, static_cast<int>(length));
}

}  // namespace

void WriteValue(CStream& stream, const RValue& value, int depth)
{
    uint32_t kind = value.kind;
    if ((kind & kDsMarkBits) != 0) {
        // DsWriteNested writes its own record kind. When it returns false nothing has been
        // written, and the plain value can follow.
        if (DsIsNestedMark(kind) && depth < kDsMaxDepth && DsWriteNested(stream, value, depth)) return;
        // A mark that names no structure means nothing: the plain value.
        kind &= MASK_KIND_RVALUE;
    }
    // Ends the recursion for an array that contains itself. The kind changes before it is written,
    // so that no payload is expected behind it.
    if (kind == VALUE_ARRAY && depth >= kDsMaxDepth) kind = VALUE_UNDEFINED;
    stream.WriteInteger(static_cast<int32_t>(kind));
    switch (kind) {
        case VALUE_REAL:
        case VALUE_BOOL:
            stream.WriteReal(value.val);
            break;
        case VALUE_STRING:
            WriteText(stream, TextOf(value));
            break;
        case VALUE_ARRAY: {
            const RefDynamicArrayOfRValue* array = value.pRefArray;
            // A null array is written as one with no rows.
            const int32_t rows = array != nullptr ? array->rowCount : 0;
            stream.WriteInteger(rows);
            for (int32_t r = 0; r < rows; ++r) {
                const ArrayRow& row = array->rows[r];
                stream.WriteInteger(row.length);
                for (int32_t c = 0; c < row.length; ++c) WriteValue(stream, row.cells[c], depth + 1);
            }
            break;
        }
        case VALUE_PTR:
            stream.WriteInteger64(value.v64);
            break;
        case VALUE_UNDEFINED:
            break;
        case VALUE_INT32:
            stream.WriteInteger(value.v32);
            break;
        case VALUE_INT64:
            stream.WriteInteger64(value.v64);
            break;
        default:
            dbg_csol->Output("Attempting to WriteValue for unsupported type %d\n", static_cast<int>(kind));
            break;
    }
}

// When the stream yields no text, the result is one zero byte, an empty text, so callers need not
// handle null for that case.
char* DsStreamToText(const CStream& stream)
{
    const char* text = nullptr;
    stream.ConvertToString(text);
    if (text != nullptr) return const_cast<char*>(text);
    return static_cast<char*>(MemoryManager::Alloc(1, __FILE__, __LINE__, true));
}

void DsReport(const char* format, ...)
{
    char line[1024];
    va_list args;
    va_start(args, format);
    // Longer messages are cut to 1023 characters and the terminating zero.
    std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    // The line goes through "%s" so that a percent sign in the finished message is not taken as a
    // format.
    rel_csol->Output("%s\n", line);
    // The consoles write to standard output, which -headless silences.
    if (g_fInhibitDefaultOutput || g_isOrvex) {
        std::fputs(line, stderr);
        std::fputc('\n', stderr);
    }
}

// Returns the mode that ReadValue takes, or -1 on failure. With current 10, header 10 gives 0, 9
// gives 2 and 8 fails; when legacy is set, 10 and 9 both give 1.
int DsReadHeader(DsReader& reader, int32_t current, bool legacy)
{
    const int32_t header = reader.ReadI32();
    if (reader.Failed()) return -1;
    if (header != current && header != current - 1) {
        reader.Fail("its header is not one of this kind of structure");
        return -1;
    }
    if (legacy) return 1;
    return header == current ? 0 : 2;
}

// True means only that there was a text; whether it holds a usable form shows when its header is
// read.
bool DsTextToStream(const char* text, CStream& stream)
{
    if (text == nullptr) return false;
    stream.ConvertFromString(text);
    return true;
}

// The message says the structure is unchanged, so a caller must read into a separate one and
// replace the old contents only after success.
void DsReportRefused(const char* kindName, const char* problem)
{
    DsReport("ds_%s_read: the text is refused (%s); the structure is unchanged", kindName,
             problem != nullptr ? problem : "it is damaged");
}
