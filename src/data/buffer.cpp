#include "data/buffer.h"

#include <algorithm>
#include <cstring>

#include "value/conversion.h"
#include "value/memory_manager.h"
#include "value/ref_string.h"

namespace {

void SetNumber(RValue* out, double d)
{
    FREE_RValue(out);
    out->val = d;
    out->flags = 0;
    out->kind = VALUE_REAL;
}

void SetInt32(RValue* out, int32_t n)
{
    FREE_RValue(out);
    out->v64 = 0;
    out->v32 = n;
    out->flags = 0;
    out->kind = VALUE_INT32;
}

void SetInt64(RValue* out, int64_t n)
{
    FREE_RValue(out);
    out->v64 = n;
    out->flags = 0;
    out->kind = VALUE_INT64;
}

void StoreLittleEndian(uint8_t* bytes, uint64_t value, int n)
{
    for (int i = 0; i < n; ++i) bytes[i] = static_cast<uint8_t>(value >> (8 * i));
}

uint64_t LoadLittleEndian(const uint8_t* bytes, int n)
{
    uint64_t value = 0;
    for (int i = 0; i < n; ++i) value |= static_cast<uint64_t>(bytes[i]) << (8 * i);
    return value;
}

int32_t ClampToInt32(int64_t n)
{
    return static_cast<int32_t>(std::clamp<int64_t>(n, INT32_MIN, INT32_MAX));
}

// The bytes a typed write stores: a fixed-size value in `fixed`, or a text
// pointed at. n is -1 when the value yields nothing to write.
struct ValueBytes {
    uint8_t fixed[8] = {};
    const uint8_t* bytes = fixed;
    int n = -1;
};

ValueBytes ConvertForWrite(eBuffer_Type type, const RValue* value)
{
    ValueBytes out;
    switch (type) {
        case eBuffer_U8:
        case eBuffer_S8:
            out.fixed[0] = static_cast<uint8_t>(QXGetInt32(value, 0));
            out.n = 1;
            break;
        case eBuffer_U16:
            StoreLittleEndian(out.fixed, QXGetUint32(value, 0), 2);
            out.n = 2;
            break;
        case eBuffer_S16:
            StoreLittleEndian(out.fixed, static_cast<uint32_t>(QXGetInt32(value, 0)), 2);
            out.n = 2;
            break;
        case eBuffer_U32:
            StoreLittleEndian(out.fixed, QXGetUint32(value, 0), 4);
            out.n = 4;
            break;
        case eBuffer_S32:
            StoreLittleEndian(out.fixed, static_cast<uint32_t>(QXGetInt32(value, 0)), 4);
            out.n = 4;
            break;
        case eBuffer_F32: {
            float f = QXGetFloat(value, 0);
            uint32_t bits;
            std::memcpy(&bits, &f, sizeof bits);
            StoreLittleEndian(out.fixed, bits, 4);
            out.n = 4;
            break;
        }
        case eBuffer_F64: {
            double d = QXGetReal(value, 0);
            uint64_t bits;
            std::memcpy(&bits, &d, sizeof bits);
            StoreLittleEndian(out.fixed, bits, 8);
            out.n = 8;
            break;
        }
        case eBuffer_Bool:
            out.fixed[0] = QXGetBool(value, 0) ? 1 : 0;
            out.n = 1;
            break;
        case eBuffer_U64:
            StoreLittleEndian(out.fixed, static_cast<uint64_t>(QXGetInt64(value, 0)), 8);
            out.n = 8;
            break;
        case eBuffer_String:
        case eBuffer_Text: {
            const char* text = QXGetString(value, 0);
            if (text == nullptr) break;
            out.bytes = reinterpret_cast<const uint8_t*>(text);
            size_t length = std::strlen(text) + (type == eBuffer_String ? 1 : 0);
            if (length > static_cast<size_t>(IBuffer::kMaxSize)) break;
            out.n = static_cast<int>(length);
            break;
        }
        default:
            break;
    }
    return out;
}

// The value a typed read gives for the bytes of a fixed-size type.
void ConvertRead(eBuffer_Type type, const uint8_t* bytes, RValue* out)
{
    switch (type) {
        case eBuffer_U8:
        case eBuffer_Bool:
            SetInt32(out, bytes[0]);
            break;
        case eBuffer_S8:
            SetInt32(out, static_cast<int8_t>(bytes[0]));
            break;
        case eBuffer_U16:
            SetInt32(out, static_cast<uint16_t>(LoadLittleEndian(bytes, 2)));
            break;
        case eBuffer_S16:
            SetInt32(out, static_cast<int16_t>(LoadLittleEndian(bytes, 2)));
            break;
        case eBuffer_U32:
            SetInt64(out, static_cast<int64_t>(LoadLittleEndian(bytes, 4)));
            break;
        case eBuffer_S32:
            SetInt32(out, static_cast<int32_t>(LoadLittleEndian(bytes, 4)));
            break;
        case eBuffer_F32: {
            uint32_t bits = static_cast<uint32_t>(LoadLittleEndian(bytes, 4));
            float f;
            std::memcpy(&f, &bits, sizeof f);
            SetNumber(out, f);
            break;
        }
        case eBuffer_F64: {
            uint64_t bits = LoadLittleEndian(bytes, 8);
            double d;
            std::memcpy(&d, &bits, sizeof d);
            SetNumber(out, d);
            break;
        }
        case eBuffer_U64:
            SetInt64(out, static_cast<int64_t>(LoadLittleEndian(bytes, 8)));
            break;
        default:
            SetNumber(out, 0.0);
            break;
    }
}

}  // namespace

// ---------------------------------------------------------------------------

IBuffer::IBuffer()
{
    SET_Undefined(&m_scratch);
}

IBuffer::IBuffer(int size, eBuffer_Format format, int alignmentArgument)
{
    SET_Undefined(&m_scratch);
    m_size = std::clamp(size, 0, kMaxSize);
    m_alignment = AlignmentFor(alignmentArgument);
    m_format = format;
    m_allocated = static_cast<int64_t>(m_size) + m_alignment;
    m_pMemory = static_cast<uint8_t*>(
        MemoryManager::Alloc(static_cast<size_t>(m_allocated), __FILE__, __LINE__, true));
    uintptr_t address = reinterpret_cast<uintptr_t>(m_pMemory);
    uintptr_t mask = static_cast<uintptr_t>(m_alignment) - 1;
    m_pData = m_pMemory + (((address + mask) & ~mask) - address);
    m_usedSize = m_size;
}

IBuffer::IBuffer(void* memory, int size, eBuffer_Format format, int alignmentArgument, bool ownsMemory)
{
    SET_Undefined(&m_scratch);
    m_pMemory = static_cast<uint8_t*>(memory);
    m_pData = m_pMemory;
    m_size = memory != nullptr ? std::max(size, 0) : 0;
    m_allocated = m_size;
    m_alignment = AlignmentFor(alignmentArgument);
    m_format = format;
    m_usedSize = m_size;
    m_ownsMemory = ownsMemory;
}

IBuffer::~IBuffer()
{
    if (m_ownsMemory && m_pMemory != nullptr) MemoryManager::Free(m_pMemory);
    FREE_RValue(&m_scratch);
}

int IBuffer::SizeOf(eBuffer_Type type)
{
    switch (type) {
        case eBuffer_U8:
        case eBuffer_S8:
        case eBuffer_Bool:
            return 1;
        case eBuffer_U16:
        case eBuffer_S16:
        case eBuffer_F16:
            return 2;
        case eBuffer_U32:
        case eBuffer_S32:
        case eBuffer_F32:
            return 4;
        case eBuffer_F64:
        case eBuffer_U64:
            return 8;
        default:
            return 0;
    }
}

int IBuffer::AlignmentFor(int argument)
{
    int low = argument & 511;
    int alignment = 1;
    while (alignment < low) alignment *= 2;
    return alignment;
}

void IBuffer::WrapForward()
{
    if (m_format != eBuffer_Format_Wrap || m_size <= 0 || m_cursor < m_size) return;
    // Each lap moves the stream by size bytes against the block; counted in
    // one step, since a far seek could stand for billions of laps.
    int64_t laps = m_cursor / m_size;
    m_cursor -= static_cast<int32_t>(laps * m_size);
    m_wrapOffset = static_cast<int32_t>((m_wrapOffset + (laps % m_alignment) * (m_size % m_alignment)) % m_alignment);
}

void IBuffer::AlignCursor()
{
    if (m_alignment > 1) {
        int64_t mask = m_alignment - 1;
        int64_t aligned = ((static_cast<int64_t>(m_cursor) + m_wrapOffset + mask) & ~mask) - m_wrapOffset;
        m_cursor = ClampToInt32(aligned);
    }
    WrapForward();
}

bool IBuffer::GrowToFit(int64_t need)
{
    if (need <= m_size) return true;
    if (need > kMaxSize) return false;
    // A buffer of size 0 (an empty file loaded into a new buffer) starts
    // doubling from one byte.
    int64_t size = std::max<int64_t>(m_size, 1);
    while (size < need) size *= 2;
    Resize(static_cast<int>(std::min<int64_t>(size, kMaxSize)));
    return true;
}

void IBuffer::RaiseUsedSize(int64_t end)
{
    m_usedSize = static_cast<int32_t>(std::min<int64_t>(std::max<int64_t>(m_usedSize, end), m_size));
}

int IBuffer::Write(eBuffer_Type type, RValue* value)
{
    AlignCursor();
    if (m_cursor >= m_size && m_format != eBuffer_Format_Grow) return -2;
    if (type < eBuffer_U8 || type > eBuffer_Text || type == eBuffer_F16) return -1;

    ValueBytes bytes = ConvertForWrite(type, value);
    if (bytes.n < 0) return -1;
    int64_t end = static_cast<int64_t>(m_cursor) + bytes.n;
    if (end > m_size) {
        if (m_format == eBuffer_Format_Wrap) {
            for (int i = 0; i < bytes.n; ++i) {
                m_pData[m_cursor++] = bytes.bytes[i];
                if (m_cursor >= m_size) {
                    m_wrapOffset = (m_size + m_wrapOffset) % m_alignment;
                    m_cursor = 0;
                }
            }
            RaiseUsedSize(m_cursor);
            return 0;
        }
        if (m_format != eBuffer_Format_Grow || !GrowToFit(end)) return -2;
    }
    if (bytes.n > 0) std::memcpy(m_pData + m_cursor, bytes.bytes, static_cast<size_t>(bytes.n));
    m_cursor = static_cast<int32_t>(end);
    RaiseUsedSize(m_cursor);
    return 0;
}

int IBuffer::Read(eBuffer_Type type, RValue* out)
{
    SetNumber(out, 0.0);
    AlignCursor();
    if (m_cursor >= m_size) {
        SetNumber(out, -3.0);
        return -1;
    }
    if (type == eBuffer_String || type == eBuffer_Text) {
        // Up to the first zero byte within the used size; no wrapping.
        int32_t end = std::min(m_usedSize, m_size);
        int32_t stop = m_cursor;
        while (stop < end && m_pData[stop] != 0) ++stop;
        size_t length = stop > m_cursor ? static_cast<size_t>(stop - m_cursor) : 0;
        char* text = static_cast<char*>(MemoryManager::Alloc(length + 1, __FILE__, __LINE__, true));
        if (length > 0) std::memcpy(text, m_pData + m_cursor, length);
        QXCreateString(out, text);
        MemoryManager::Free(text);
        m_cursor = std::max(stop, m_cursor) + 1;
        return 0;
    }
    int n = SizeOf(type);
    if (n == 0) return -1;

    uint8_t bytes[8] = {};
    if (static_cast<int64_t>(m_cursor) + n > m_size) {
        if (m_format != eBuffer_Format_Wrap) {
            SetNumber(out, -3.0);
            return -1;
        }
        for (int i = 0; i < n; ++i) {
            bytes[i] = m_pData[m_cursor++];
            if (m_cursor >= m_size) {
                m_wrapOffset = (m_size + m_wrapOffset) % m_alignment;
                m_cursor = 0;
            }
        }
    } else {
        std::memcpy(bytes, m_pData + m_cursor, static_cast<size_t>(n));
        m_cursor += n;
    }
    if (type == eBuffer_F16) return -1;  // out stays the number 0
    ConvertRead(type, bytes, out);
    return 0;
}

int IBuffer::Seek(eBuffer_Seek base, int offset)
{
    switch (base) {
        case eBuffer_Seek_Start:
            m_cursor = std::max(offset, 0);
            m_wrapOffset = 0;
            break;
        case eBuffer_Seek_Relative: {
            int64_t cursor = static_cast<int64_t>(m_cursor) + offset;
            if (m_format == eBuffer_Format_Wrap && m_size > 0) {
                if (cursor < 0) {
                    // Back by whole laps: each one takes size mod alignment
                    // off the wrap offset.
                    int64_t laps = (-cursor + m_size - 1) / m_size;
                    cursor += laps * m_size;
                    int64_t step = (laps % m_alignment) * (m_size % m_alignment) % m_alignment;
                    m_wrapOffset = static_cast<int32_t>((m_wrapOffset - step + m_alignment) % m_alignment);
                }
                m_cursor = static_cast<int32_t>(cursor);
                WrapForward();
            } else {
                m_cursor = ClampToInt32(std::max<int64_t>(cursor, 0));
            }
            break;
        }
        case eBuffer_Seek_End:
            m_cursor = m_size - std::clamp(offset, 0, m_size);
            m_wrapOffset = 0;
            break;
        default:
            break;
    }
    return m_cursor;
}

int IBuffer::Resize(int newSize)
{
    newSize = std::clamp(newSize, 0, kMaxSize);
    int64_t allocated = static_cast<int64_t>(newSize) + m_alignment;
    auto* memory =
        static_cast<uint8_t*>(MemoryManager::Alloc(static_cast<size_t>(allocated), __FILE__, __LINE__, true));
    uintptr_t address = reinterpret_cast<uintptr_t>(memory);
    uintptr_t mask = static_cast<uintptr_t>(m_alignment) - 1;
    uint8_t* data = memory + (((address + mask) & ~mask) - address);
    int keep = std::min(m_size, newSize);
    if (keep > 0 && m_pData != nullptr) std::memcpy(data, m_pData, static_cast<size_t>(keep));
    if (m_ownsMemory && m_pMemory != nullptr) MemoryManager::Free(m_pMemory);
    m_pMemory = memory;
    m_pData = data;
    m_allocated = allocated;
    m_ownsMemory = true;
    m_size = newSize;
    if (m_cursor >= m_size) {
        m_cursor = 0;
        m_wrapOffset = 0;
    }
    RaiseUsedSize(m_cursor);
    return m_size;
}

int IBuffer::Write(const char* text)
{
    static const char kNoText[] = {4, 0};
    QXCreateString(&m_scratch, text != nullptr ? text : kNoText);
    int result = Write(eBuffer_String, &m_scratch);
    FREE_RValue(&m_scratch);
    SET_Undefined(&m_scratch);
    return result;
}

char* IBuffer::ReadString()
{
    char* copy = nullptr;
    if (Read(eBuffer_String, &m_scratch) == 0 && KIND_RValue(&m_scratch) == VALUE_STRING &&
        m_scratch.pRefString != nullptr)
        copy = QXStrDup(m_scratch.pRefString->get());
    FREE_RValue(&m_scratch);
    SET_Undefined(&m_scratch);
    return copy;
}

// ---------------------------------------------------------------------------

int Buffer_Fast::Write(eBuffer_Type type, RValue* value)
{
    if (type != eBuffer_U8) return -4;
    if (m_cursor >= m_size) return -2;
    m_pData[m_cursor++] = static_cast<uint8_t>(QXGetInt32(value, 0));
    return 0;
}

int Buffer_Fast::Read(eBuffer_Type type, RValue* out)
{
    SetNumber(out, 0.0);
    if (type != eBuffer_U8) return -4;
    if (m_cursor >= m_size) return -2;
    SetNumber(out, m_pData[m_cursor++]);
    return 0;
}
