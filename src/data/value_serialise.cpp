// The saved-game form of one value (RValue::Serialise and DeSerialise).
//
// Each item goes through the buffer's typed write of its scratch value:
// the whole kind word as buffer_s32, then by kind: number and bool the
// double (buffer_f64); string the text and a zero byte; array the row count,
// then per row its length and each cell in this same form; pointer and
// int64 the 64 bits (buffer_u64); int32 the integer. Every other kind is
// written as its kind word alone.
//
// What the form cannot hold is said on stderr rather than lost silently:
// objects, accessors and iterators (they load with no value), an array that
// contains itself and arrays nested beyond kMaxDepth (the inner array is
// written as an empty one, which keeps the form readable).
//
// Reading distrusts the data: every item must lie within the buffer's used
// bytes, a count may not claim more items than the bytes left can hold, the
// nesting is bounded and kind words must name a kind. A kind word with
// marks above its low 24 bits is kept whole with a zero payload and nothing
// more is read for it, as for any kind written alone. A refused value is
// left undefined, with one stderr line saying where and why.
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "data/buffer.h"
#include "value/conversion.h"
#include "value/memory_manager.h"
#include "value/ref_string.h"
#include "value/rvalue.h"

namespace {

// The deepest nesting of arrays that is written and read back; deeper
// nesting cannot come from anything but a cycle or damaged data, and would
// only run the stack out.
constexpr int kMaxDepth = 4096;

void Report(const char* format, ...) __attribute__((format(printf, 1, 2)));
void Report(const char* format, ...)
{
    char line[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    std::fprintf(stderr, "%s\n", line);
    std::fflush(stderr);
}

// Kind words that carry a payload the written form cannot keep.
bool LosesPayload(const RValue& value)
{
    switch (value.kind) {
        case VALUE_OBJECT:
        case VALUE_ACCESSOR:
            return value.pObj != nullptr;
        case VALUE_ITERATOR:
            return value.ptr != nullptr;
        case VALUE_VEC3:
        case VALUE_UNDEFINED:
        case VALUE_VEC4:
        case VALUE_VEC44:
        case VALUE_NULL:
        case VALUE_UNSET:
            return false;
        default:
            return true;  // a word this runtime does not make
    }
}

// Kind words a value can hold: a kind in the low 24 bits, with or without
// marks above them (a marked word is read as its kind word alone). A word
// whose low bits name no kind is damage.
bool IsKnownKindWord(uint32_t kind)
{
    const uint32_t low = kind & MASK_KIND_RVALUE;
    return low <= VALUE_ITERATOR || low == VALUE_UNSET;
}

class Writer {
public:
    explicit Writer(IBuffer* buffer) : m_buffer(buffer) {}

    bool Value(const RValue& value, int depth)
    {
        Item(eBuffer_S32, static_cast<double>(value.kind));
        switch (value.kind) {
            case VALUE_REAL:
            case VALUE_BOOL:
                Item(eBuffer_F64, value.val);
                break;
            case VALUE_STRING:
                Check(m_buffer->Write(value.pRefString != nullptr ? value.pRefString->get() : nullptr));
                break;
            case VALUE_ARRAY:
                Array(value.pRefArray, depth);
                break;
            case VALUE_PTR:
                Item64(static_cast<int64_t>(reinterpret_cast<intptr_t>(value.ptr)));
                break;
            case VALUE_INT32:
                Item(eBuffer_S32, value.v32);
                break;
            case VALUE_INT64:
                Item64(value.v64);
                break;
            default:
                if (LosesPayload(value)) {
                    Report("Serialise: a value of kind %s (kind word 0x%08X) cannot be saved; only its kind is "
                           "written, and it loads with no value",
                           KindName(&value), value.kind);
                    m_complete = false;
                }
                break;
        }
        return m_complete;
    }

private:
    void Array(const RefDynamicArrayOfRValue* array, int depth)
    {
        if (array != nullptr && depth >= kMaxDepth) {
            Report("Serialise: arrays nested deeper than %d levels cannot be saved; the deeper array is written "
                   "empty",
                   kMaxDepth);
            m_complete = false;
            array = nullptr;
        }
        for (const RefDynamicArrayOfRValue* open : m_path) {
            if (open == array) {
                Report("Serialise: an array that contains itself cannot be saved; the inner reference is written "
                       "as an empty array");
                m_complete = false;
                array = nullptr;
                break;
            }
        }
        if (array == nullptr) {
            Item(eBuffer_S32, 0.0);
            return;
        }
        m_path.push_back(array);
        Item(eBuffer_S32, array->rowCount);
        for (int r = 0; r < array->rowCount && m_written; ++r) {
            const ArrayRow& row = array->rows[r];
            Item(eBuffer_S32, row.length);
            for (int c = 0; c < row.length && m_written; ++c) Value(row.cells[c], depth + 1);
        }
        m_path.pop_back();
    }

    void Item(eBuffer_Type type, double number)
    {
        RValue& scratch = m_buffer->m_scratch;
        FREE_RValue(&scratch);
        scratch.val = number;
        scratch.flags = 0;
        scratch.kind = VALUE_REAL;
        Check(m_buffer->Write(type, &scratch));
        SET_Undefined(&scratch);
    }

    void Item64(int64_t n)
    {
        RValue& scratch = m_buffer->m_scratch;
        FREE_RValue(&scratch);
        scratch.v64 = n;
        scratch.flags = 0;
        scratch.kind = VALUE_INT64;
        Check(m_buffer->Write(eBuffer_U64, &scratch));
        SET_Undefined(&scratch);
    }

    // A refused write (a full buffer that cannot grow) ends the value: what
    // follows could not be read back in step anyway.
    void Check(int result)
    {
        if (result == 0 || !m_written) return;
        Report("Serialise: the buffer refused a write (result %d, at byte %d of %d); the value is not saved whole",
               result, m_buffer->Tell(), m_buffer->Size());
        m_written = false;
        m_complete = false;
    }

    IBuffer* m_buffer;
    std::vector<const RefDynamicArrayOfRValue*> m_path;  // arrays being written, outermost first
    bool m_written = true;
    bool m_complete = true;
};

class Reader {
public:
    explicit Reader(IBuffer* buffer) : m_buffer(buffer)
    {
        // Every item takes at least 4 bytes, so no count may claim more
        // items than a quarter of the bytes left. A wrap buffer's data may
        // run round the block, but one value never spans more than a lap.
        bool wrap = buffer->Format() == eBuffer_Format_Wrap;
        m_bytesLeft = wrap ? buffer->Size() : static_cast<int64_t>(buffer->UsedSize()) - buffer->Tell();
    }

    // Reads into value, which holds nothing to release; false after the
    // report, with value holding whatever it could release safely.
    bool Value(RValue* value, int depth)
    {
        value->v64 = 0;
        int start = m_buffer->Tell();
        int32_t word;
        if (!Int32(&word, 4)) return false;
        uint32_t kind = static_cast<uint32_t>(word);
        if (!IsKnownKindWord(kind)) {
            return Refuse("the kind word 0x%08X at byte %d names no kind", kind, start);
        }
        switch (kind) {
            case VALUE_REAL:
            case VALUE_BOOL: {
                if (!Item(eBuffer_F64, 8)) return false;
                value->v64 = Scratch().v64;
                break;
            }
            case VALUE_STRING: {
                int at = m_buffer->Tell();
                char* text = m_buffer->ReadString();
                if (text == nullptr || !WithinData()) {
                    QXStrFree(text);
                    return Refuse("the text at byte %d has no end", at);
                }
                m_bytesLeft -= static_cast<int64_t>(m_buffer->Tell()) - at;
                QXSetString(value, text);
                QXStrFree(text);
                return true;  // QXSetString has set the kind
            }
            case VALUE_ARRAY:
                return Array(value, depth);
            case VALUE_PTR:
                if (!Item(eBuffer_U64, 8)) return false;
                value->v64 = Scratch().v64;
                // A pointer from another run points at nothing this run
                // owns: it must never be deleted through the owned flag.
                value->flags &= ~RVALUE_FLAG_OWNED;
                break;
            case VALUE_INT32: {
                int32_t n;
                if (!Int32(&n, 4)) return false;
                value->v32 = n;
                break;
            }
            case VALUE_INT64:
                if (!Item(eBuffer_U64, 8)) return false;
                value->v64 = Scratch().v64;
                break;
            default:
                break;  // the kind alone
        }
        value->kind = kind;
        return true;
    }

private:
    bool Array(RValue* value, int depth)
    {
        int start = m_buffer->Tell();
        // The writer keeps arrays down to kMaxDepth (the deepest written empty).
        if (depth > kMaxDepth) return Refuse("arrays nested deeper than %d levels at byte %d", kMaxDepth, start);
        int32_t rows;
        if (!Int32(&rows, 4)) return false;
        if (!CountFits(rows, "rows", start)) return false;

        RefDynamicArrayOfRValue* array = ARRAY_RefAlloc(value);
        value->pRefArray = array;
        value->kind = VALUE_ARRAY;
        if (rows > 0) {
            array->rows = static_cast<ArrayRow*>(
                MemoryManager::Alloc(static_cast<size_t>(rows) * sizeof(ArrayRow), __FILE__, __LINE__, true));
            array->rowCount = rows;
        }
        for (int r = 0; r < rows; ++r) {
            int at = m_buffer->Tell();
            int32_t length;
            if (!Int32(&length, 4) || !CountFits(length, "cells", at)) return false;
            if (length == 0) continue;
            ArrayRow& row = array->rows[r];
            row.cells = static_cast<RValue*>(
                MemoryManager::Alloc(static_cast<size_t>(length) * sizeof(RValue), __FILE__, __LINE__, true));
            row.length = length;  // zero-filled cells are the number 0, safe to release
            for (int c = 0; c < length; ++c) {
                if (!Value(&row.cells[c], depth + 1)) {
                    // The failed cell may hold a partly read array of its own.
                    FREE_RValue(&row.cells[c]);
                    SET_Undefined(&row.cells[c]);
                    return false;
                }
            }
        }
        return true;
    }

    bool CountFits(int32_t count, const char* what, int at)
    {
        if (count >= 0 && static_cast<int64_t>(count) * 4 <= m_bytesLeft) return true;
        return Refuse("an array claims %d %s at byte %d, more than the %lld bytes left can hold", count, what, at,
                      static_cast<long long>(m_bytesLeft));
    }

    bool Int32(int32_t* out, int bytes)
    {
        if (!Item(eBuffer_S32, bytes)) return false;
        *out = QXGetInt32(&Scratch(), 0);
        return true;
    }

    // One fixed-size item into the scratch value.
    bool Item(eBuffer_Type type, int bytes)
    {
        int at = m_buffer->Tell();
        if (m_buffer->Read(type, &Scratch()) != 0 || !WithinData() || m_bytesLeft < bytes)
            return Refuse("the data ends inside a value (reading %d bytes at byte %d of %d)", bytes, at,
                          m_buffer->UsedSize());
        m_bytesLeft -= bytes;
        return true;
    }

    // A read past the used bytes has read the block's unused zeros, not
    // data (a wrap buffer's cursor runs round, so only its reads' own
    // results count).
    bool WithinData() const
    {
        return m_buffer->Format() == eBuffer_Format_Wrap || m_buffer->Tell() <= m_buffer->UsedSize();
    }

    bool Refuse(const char* format, ...) __attribute__((format(printf, 2, 3)))
    {
        char why[400];
        va_list args;
        va_start(args, format);
        std::vsnprintf(why, sizeof why, format, args);
        va_end(args);
        Report("DeSerialise: saved value refused: %s", why);
        return false;
    }

    RValue& Scratch() { return m_buffer->m_scratch; }

    IBuffer* m_buffer;
    int64_t m_bytesLeft;
};

}  // namespace

bool RValue::Serialise(IBuffer* buffer) const
{
    if (buffer == nullptr) return false;
    bool complete = Writer(buffer).Value(*this, 0);
    FREE_RValue(&buffer->m_scratch);
    SET_Undefined(&buffer->m_scratch);
    return complete;
}

bool RValue::DeSerialise(IBuffer* buffer)
{
    if (buffer == nullptr) return false;
    bool whole = Reader(buffer).Value(this, 0);
    FREE_RValue(&buffer->m_scratch);
    SET_Undefined(&buffer->m_scratch);
    if (!whole) {
        // The payload is 0 unless an array was built, which is released.
        FREE_RValue(this);
        v64 = 0;
        kind = VALUE_UNDEFINED;
    }
    return whole;
}
