#include "data/buffer.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "data/digest.h"
#include "data/load_save.h"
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

// n taken into 0 .. m - 1 (m > 0), for negative n too.
int Modulo(int64_t n, int m)
{
    int64_t r = n % m;
    return static_cast<int>(r < 0 ? r + m : r);
}

int32_t ClampToInt32(int64_t n)
{
    return static_cast<int32_t>(std::clamp<int64_t>(n, INT32_MIN, INT32_MAX));
}

// The bytes a typed write stores: a fixed-size value in `fixed`, or a text
// pointed at. n is -1 when the value yields nothing to write.
struct ValueBytes {
    uint8_t fixed[8] = {};
    const uint8_t* text = nullptr;  // a text's bytes, when not fixed
    int n = -1;
    // Where the bytes are; worked out on each use, so a copied ValueBytes
    // never points into the object it was copied from.
    const uint8_t* Bytes() const { return text != nullptr ? text : fixed; }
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
            out.text = reinterpret_cast<const uint8_t*>(text);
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

BufferSurfaceHooks g_BufferSurfaceHooks = {nullptr, nullptr, nullptr};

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
    // Taken into 1 .. 1024 rather than cut to its low 9 bits, so that 512
    // and 1024 (which buffer_create accepts) give what they ask for.
    int wanted = std::clamp(argument, 1, 1024);
    int alignment = 1;
    while (alignment < wanted) alignment *= 2;
    return alignment;
}

void IBuffer::WrapForward()
{
    if (m_format != eBuffer_Format_Wrap || m_size <= 0 || m_cursor < m_size) return;
    SetWrappedCursor(m_cursor);
}

void IBuffer::SetWrappedCursor(int64_t cursor)
{
    if (cursor >= m_size) {
        // Each lap moves the stream by size bytes against the block; counted
        // in one step, since a far seek could stand for billions of laps.
        int64_t laps = cursor / m_size;
        cursor -= laps * m_size;
        m_wrapOffset =
            static_cast<int32_t>((m_wrapOffset + (laps % m_alignment) * (m_size % m_alignment)) % m_alignment);
    }
    m_cursor = static_cast<int32_t>(cursor);
}

void IBuffer::AlignCursor()
{
    if (m_alignment > 1) {
        int64_t mask = m_alignment - 1;
        int64_t aligned = ((static_cast<int64_t>(m_cursor) + m_wrapOffset + mask) & ~mask) - m_wrapOffset;
        // A wrap buffer's aligned cursor may pass the 32-bit range before
        // its laps are taken off.
        if (m_format == eBuffer_Format_Wrap && m_size > 0) {
            SetWrappedCursor(aligned);
            return;
        }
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
                m_pData[m_cursor++] = bytes.Bytes()[i];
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
    if (bytes.n > 0) std::memcpy(m_pData + m_cursor, bytes.Bytes(), static_cast<size_t>(bytes.n));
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
                SetWrappedCursor(cursor);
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

void IBuffer::Peek(int offset, eBuffer_Type type, RValue* out)
{
    SetNumber(out, 0.0);
    const int n = SizeOf(type);
    if (offset < 0 || n == 0 || type == eBuffer_F16 || m_size <= 0) return;
    uint8_t bytes[8] = {};
    if (m_format == eBuffer_Format_Wrap) {
        const int start = offset % m_size;
        for (int i = 0; i < n; ++i) bytes[i] = m_pData[(start + i) % m_size];
    } else {
        if (offset > m_size - n) return;
        std::memcpy(bytes, m_pData + offset, static_cast<size_t>(n));
    }
    ConvertRead(type, bytes, out);
}

void IBuffer::Poke(int offset, eBuffer_Type type, RValue* value)
{
    if (offset < 0 || type < eBuffer_U8 || type > eBuffer_Text || type == eBuffer_F16 || m_size <= 0) return;
    const ValueBytes bytes = ConvertForWrite(type, value);
    if (bytes.n < 0) return;
    if (m_format == eBuffer_Format_Wrap) {
        const int start = offset % m_size;
        for (int i = 0; i < bytes.n; ++i) m_pData[(start + i) % m_size] = bytes.Bytes()[i];
        RaiseUsedSize(static_cast<int64_t>(start) + bytes.n);
        return;
    }
    if (static_cast<int64_t>(offset) + bytes.n > m_size || offset >= m_size) return;
    if (bytes.n > 0) std::memcpy(m_pData + offset, bytes.Bytes(), static_cast<size_t>(bytes.n));
    RaiseUsedSize(static_cast<int64_t>(offset) + bytes.n);
}

void IBuffer::ClampRange(int offset, int size, int* start, int* n) const
{
    *start = 0;
    *n = 0;
    if (m_size <= 0) return;
    *start = std::clamp(offset, 0, m_size - 1);
    *n = size < 0 ? m_size - *start : std::min(size, m_size - *start);
}

bool IBuffer::RangeBytes(int offset, int size, const uint8_t** bytes, int* n, uint8_t** owned) const
{
    *owned = nullptr;
    if (m_size <= 0) return false;
    if (m_format != eBuffer_Format_Wrap) {
        int start = 0;
        ClampRange(offset, size, &start, n);
        *bytes = m_pData + start;
        return true;
    }
    // A wrap buffer's range runs round the block, as many laps as it asks.
    const int start = Modulo(offset, m_size);
    const int count = size < 0 ? m_size : size;
    if (count <= m_size - start) {
        *bytes = m_pData + start;
        *n = count;
        return true;
    }
    auto* copy = static_cast<uint8_t*>(MemoryManager::Alloc(static_cast<size_t>(count), __FILE__, __LINE__, false));
    int done = 0, at = start;
    while (done < count) {
        const int piece = std::min(count - done, m_size - at);
        std::memcpy(copy + done, m_pData + at, static_cast<size_t>(piece));
        done += piece;
        at = 0;
    }
    *bytes = copy;
    *n = count;
    *owned = copy;
    return true;
}

bool IBuffer::Save(const char* name, int offset, int size)
{
    if (name == nullptr) return false;
    int start = 0, n = 0;
    ClampRange(offset, size, &start, &n);
    return LoadSave::WriteFile(name, m_pData != nullptr ? m_pData + start : m_pData, n);
}

namespace {

bool IsWebName(const char* name)
{
    return std::strncmp(name, "http://", 7) == 0 || std::strncmp(name, "https://", 8) == 0;
}

// The whole file from the save area, else from the bundle.
uint8_t* ReadGameFile(const char* name, int* length)
{
    *length = 0;
    if (name == nullptr || IsWebName(name)) return nullptr;
    uint8_t* data = LoadSave::ReadSaveFile(name, length);
    if (data == nullptr) data = LoadSave::ReadBundleFile(name, length);
    if (data == nullptr || *length < 0) {
        if (data != nullptr) MemoryManager::Free(data);
        *length = 0;
        return nullptr;
    }
    return data;
}

}  // namespace

bool IBuffer::Load(const char* name, int srcOffset, int size, int destOffset)
{
    int length = 0;
    uint8_t* data = ReadGameFile(name, &length);
    if (data == nullptr) return false;
    LoadFromFileInMemory(data, length, srcOffset, size, destOffset);
    MemoryManager::Free(data);
    return true;
}

bool IBuffer::LoadFromFileInMemory(const uint8_t* memory, int length, int srcOffset, int size, int destOffset)
{
    if (memory == nullptr) return false;
    // An empty file copies nothing, and is still a file that was read.
    if (length < 1) return true;
    const bool grow = m_format == eBuffer_Format_Grow || m_size == 0;
    return CopyMemoryToBuffer(this, memory, length, srcOffset, size, destOffset, grow,
                              m_format == eBuffer_Format_Wrap, false) >= 0;
}

bool IBuffer::SaveToFileInMemory(uint8_t** memory, int* length, int offset, int size, bool wrap)
{
    *memory = nullptr;
    *length = 0;
    if (m_size <= 0) return false;
    int start = 0, n = 0;
    const uint8_t* bytes = nullptr;
    uint8_t* owned = nullptr;
    if (wrap) {
        const eBuffer_Format format = m_format;
        m_format = eBuffer_Format_Wrap;
        RangeBytes(offset, size, &bytes, &n, &owned);
        m_format = format;
    } else {
        ClampRange(offset, size, &start, &n);
        bytes = m_pData + start;
    }
    *memory = static_cast<uint8_t*>(MemoryManager::Alloc(static_cast<size_t>(n) + 1, __FILE__, __LINE__, true));
    if (n > 0) std::memcpy(*memory, bytes, static_cast<size_t>(n));
    *length = n;
    if (owned != nullptr) MemoryManager::Free(owned);
    return true;
}

void IBuffer::Base64encode(RValue* out, int offset, int size)
{
    int start = 0, n = 0;
    ClampRange(offset, size, &start, &n);
    const std::string text = Base64Encode(n > 0 ? m_pData + start : nullptr, static_cast<size_t>(n));
    QXCreateString(out, text.c_str());
}

bool IBuffer::Base64decode(const char* text, int destOffset, int size)
{
    std::vector<uint8_t> bytes;
    if (text == nullptr || !Base64Decode(text, &bytes)) return false;
    // Exactly the decoded bytes: nothing pads the buffer with zeros.
    if (bytes.empty() || bytes.size() > static_cast<size_t>(kMaxSize)) return bytes.empty();
    const bool grow = m_format == eBuffer_Format_Grow || m_size == 0;
    return CopyMemoryToBuffer(this, bytes.data(), static_cast<int>(bytes.size()), 0, size, destOffset, grow,
                              m_format == eBuffer_Format_Wrap, false) >= 0;
}

void IBuffer::MD5(RValue* out, int offset, int size)
{
    const uint8_t* bytes = nullptr;
    uint8_t* owned = nullptr;
    int n = 0;
    if (!RangeBytes(offset, size, &bytes, &n, &owned)) return;
    QXCreateString(out, MD5Text(bytes, static_cast<size_t>(n)).c_str());
    if (owned != nullptr) MemoryManager::Free(owned);
}

void IBuffer::SHA1(RValue* out, int offset, int size)
{
    const uint8_t* bytes = nullptr;
    uint8_t* owned = nullptr;
    int n = 0;
    if (!RangeBytes(offset, size, &bytes, &n, &owned)) return;
    QXCreateString(out, SHA1Text(bytes, static_cast<size_t>(n)).c_str());
    if (owned != nullptr) MemoryManager::Free(owned);
}

void IBuffer::Copy(int srcOffset, int size, IBuffer* dest, int destOffset)
{
    if (dest == nullptr || m_size <= 0) return;
    const bool grow = dest->m_format == eBuffer_Format_Grow || dest->m_size == 0;
    const bool wrapDest = dest->m_format == eBuffer_Format_Wrap;
    const bool wrapSrc = m_format == eBuffer_Format_Wrap;
    if (dest != this) {
        CopyMemoryToBuffer(dest, m_pData, m_size, srcOffset, size, destOffset, grow, wrapDest, wrapSrc);
        return;
    }
    // Within one buffer the source is copied first: growing would free the
    // block the copy reads from.
    std::vector<uint8_t> source(m_pData, m_pData + m_size);
    CopyMemoryToBuffer(this, source.data(), m_size, srcOffset, size, destOffset, grow, wrapDest, wrapSrc);
}

namespace {

// The bytes a fill repeats: as a typed write gives them, except that the
// integer types of one, two and four bytes all come from the signed 32-bit
// conversion.
ValueBytes ConvertForFill(eBuffer_Type type, const RValue* value)
{
    ValueBytes out;
    switch (type) {
        case eBuffer_U8:
        case eBuffer_S8:
        case eBuffer_Bool:
        case eBuffer_U16:
        case eBuffer_S16:
        case eBuffer_U32:
        case eBuffer_S32:
            out.n = IBuffer::SizeOf(type);
            StoreLittleEndian(out.fixed, static_cast<uint32_t>(QXGetInt32(value, 0)), out.n);
            return out;
        default:
            return ConvertForWrite(type, value);
    }
}

}  // namespace

void IBuffer::Fill(int offset, int size, eBuffer_Type type, RValue* value, int stride, bool zeroGaps)
{
    if (m_size <= 0 || type < eBuffer_U8 || type > eBuffer_Text || type == eBuffer_F16) return;
    const ValueBytes bytes = ConvertForFill(type, value);
    // An empty text has nothing to repeat (and would never move on).
    if (bytes.n <= 0) return;
    const bool wrap = m_format == eBuffer_Format_Wrap;
    int64_t count = size < 0 ? m_size : size;
    if (wrap) {
        offset = Modulo(offset, m_size);
        // One lap covers every byte; more would only write the same again.
        count = std::min<int64_t>(count, m_size);
    } else {
        if (offset < 0 || offset >= m_size) return;
        count = std::min<int64_t>(count, m_size - offset);
    }
    const int piece = stride > 0 && stride < bytes.n ? stride : bytes.n;
    const int64_t end = offset + count;
    const int64_t mask = m_alignment - 1;
    auto put = [&](int64_t at, const uint8_t* from, int64_t n) {
        for (int64_t i = 0; i < n; ++i) m_pData[(at + i) % m_size] = from != nullptr ? from[i] : 0;
    };
    auto reach = [&](int64_t at) { RaiseUsedSize(wrap ? std::min<int64_t>(at, m_size) : at); };

    int64_t at = offset;
    // Without a stride the first piece sits on an alignment boundary.
    if (stride <= 0 && (at & mask) != 0) {
        const int64_t next = std::min((at + mask) & ~mask, end);
        if (zeroGaps) put(at, nullptr, next - at);
        reach(next);
        at = next;
    }
    while (at < end && end - at >= piece) {
        put(at, bytes.Bytes(), piece);
        int64_t next = stride > 0 ? at + stride : ((at + piece + mask) & ~mask);
        next = std::min(next, end);
        if (zeroGaps && next > at + piece) put(at + piece, nullptr, next - at - piece);
        reach(std::max(next, at + piece));
        at = next;
    }
}

void IBuffer::GetSurface(int surface, int, int offset, int rowGap)
{
    int w = 0, h = 0;
    if (g_BufferSurfaceHooks.size == nullptr || g_BufferSurfaceHooks.grab == nullptr ||
        !g_BufferSurfaceHooks.size(surface, &w, &h) || w <= 0 || h <= 0)
        return;
    const int64_t row = static_cast<int64_t>(w) * 4;
    const int64_t gap = std::max(rowGap, 0);
    const int64_t total = row * h + gap * (h - 1);
    if (offset < 0 || offset + total > m_size) return;
    uint8_t* pixels = g_BufferSurfaceHooks.grab(surface, w, h);
    if (pixels == nullptr) return;
    for (int y = 0; y < h; ++y)
        std::memcpy(m_pData + offset + y * (row + gap), pixels + y * row, static_cast<size_t>(row));
    MemoryManager::Free(pixels);
    RaiseUsedSize(offset + total);
}

void IBuffer::SetSurface(int surface, int offset, int)
{
    int w = 0, h = 0;
    if (g_BufferSurfaceHooks.size == nullptr || g_BufferSurfaceHooks.set == nullptr ||
        !g_BufferSurfaceHooks.size(surface, &w, &h) || w <= 0 || h <= 0)
        return;
    if (offset < 0 || offset + static_cast<int64_t>(w) * h * 4 > m_size) return;
    g_BufferSurfaceHooks.set(surface, m_pData + offset, w, h);
}

int IBuffer::Write(const void* memory, int elementSize, int count)
{
    const int64_t asked = static_cast<int64_t>(elementSize) * count;
    if (memory == nullptr || asked <= 0 || asked > kMaxSize) return 0;
    const auto* src = static_cast<const uint8_t*>(memory);
    int n = static_cast<int>(asked);
    m_cursor = std::max(m_cursor, 0);
    if (m_format == eBuffer_Format_Wrap) {
        if (m_size <= 0) return 0;
        m_cursor %= m_size;
        for (int done = 0; done < n;) {
            const int piece = std::min(n - done, m_size - m_cursor);
            std::memcpy(m_pData + m_cursor, src + done, static_cast<size_t>(piece));
            done += piece;
            RaiseUsedSize(static_cast<int64_t>(m_cursor) + piece);
            m_cursor = (m_cursor + piece) % m_size;
        }
        return n;
    }
    if (m_format == eBuffer_Format_Grow) {
        const int64_t need = static_cast<int64_t>(m_cursor) + n;
        if (need > kMaxSize) return 0;
        if (need > m_size) Resize(static_cast<int>(need));
    } else {
        if (m_size <= 0 || m_cursor >= m_size) return 0;
        n = std::min(n, m_size - m_cursor);
    }
    std::memcpy(m_pData + m_cursor, src, static_cast<size_t>(n));
    m_cursor += n;
    RaiseUsedSize(m_cursor);
    return n;
}

int IBuffer::Read(void* memory, int elementSize, int count)
{
    const int64_t asked = static_cast<int64_t>(elementSize) * count;
    if (memory == nullptr || asked <= 0 || asked > kMaxSize || m_size <= 0) return 0;
    auto* dst = static_cast<uint8_t*>(memory);
    int n = static_cast<int>(asked);
    m_cursor = std::max(m_cursor, 0);
    if (m_format == eBuffer_Format_Wrap) {
        m_cursor %= m_size;
        for (int done = 0; done < n;) {
            const int piece = std::min(n - done, m_size - m_cursor);
            std::memcpy(dst + done, m_pData + m_cursor, static_cast<size_t>(piece));
            done += piece;
            m_cursor = (m_cursor + piece) % m_size;
        }
        return n;
    }
    if (m_cursor >= m_size) return 0;
    n = std::min(n, m_size - m_cursor);
    std::memcpy(dst, m_pData + m_cursor, static_cast<size_t>(n));
    m_cursor += n;
    return n;
}

namespace {

// The shared walk of the two block copies: pieces bounded by both ends, each
// end wrapping on its own. reached is told the destination position after
// each piece.
template <typename Reached>
int CopyPieces(uint8_t* dest, int destLength, const uint8_t* src, int srcLength, int s, int d, int64_t size,
               bool wrapDest, Reached reached)
{
    while (size > 0) {
        int64_t piece = std::min<int64_t>(size, srcLength - s);
        piece = std::min<int64_t>(piece, destLength - d);
        if (piece <= 0) break;
        std::memmove(dest + d, src + s, static_cast<size_t>(piece));
        s += static_cast<int>(piece);
        d += static_cast<int>(piece);
        reached(d);
        if (s >= srcLength) s = 0;
        if (d >= destLength) {
            if (!wrapDest) break;
            d = 0;
        }
        size -= piece;
    }
    return d;
}

// The source range: the offset brought into the source and, without
// wrapping, the size clipped at its end. False when there is nothing.
bool SourceRange(int srcLength, int* srcOffset, int64_t* size, bool wrapSrc)
{
    if (*size < 0) *size = srcLength;
    if (wrapSrc) {
        *srcOffset = Modulo(*srcOffset, srcLength);
    } else {
        *srcOffset = std::clamp(*srcOffset, 0, srcLength - 1);
        *size = std::min<int64_t>(*size, srcLength - *srcOffset);
    }
    return *size > 0;
}

}  // namespace

int IBuffer::CopyMemoryToBuffer(IBuffer* dest, const uint8_t* src, int srcLength, int srcOffset, int size,
                                int destOffset, bool grow, bool wrapDest, bool wrapSrc)
{
    if (dest == nullptr || src == nullptr || srcLength < 1) return -1;
    int64_t count = size;
    if (!SourceRange(srcLength, &srcOffset, &count, wrapSrc)) return std::max(destOffset, 0);
    if (grow) {
        destOffset = std::max(destOffset, 0);
        // Checked before anything is allocated: a size from game code or a
        // file may ask for more than a buffer can hold.
        if (destOffset + count > kMaxSize) return -1;
        if (dest->m_size < destOffset + count) dest->Resize(static_cast<int>(destOffset + count));
        wrapDest = false;
    } else {
        if (dest->m_size <= 0) return -1;
        if (wrapDest) {
            destOffset = Modulo(destOffset, dest->m_size);
        } else {
            destOffset = std::max(destOffset, 0);
            if (destOffset >= dest->m_size) return -1;
            count = std::min<int64_t>(count, dest->m_size - destOffset);
        }
    }
    return CopyPieces(dest->m_pData, dest->m_size, src, srcLength, srcOffset, destOffset, count, wrapDest,
                      [dest](int reached) { dest->RaiseUsedSize(reached); });
}

int IBuffer::CopyMemoryToMemory(uint8_t* dest, int destLength, const uint8_t* src, int srcLength, int srcOffset,
                                int size, int destOffset, bool wrapDest, bool wrapSrc)
{
    if (dest == nullptr || src == nullptr || srcLength < 1 || destLength < 1) return -1;
    int64_t count = size;
    if (!SourceRange(srcLength, &srcOffset, &count, wrapSrc)) return std::max(destOffset, 0);
    if (wrapDest) {
        destOffset = Modulo(destOffset, destLength);
    } else {
        destOffset = std::max(destOffset, 0);
        if (destOffset >= destLength) return -1;
        count = std::min<int64_t>(count, destLength - destOffset);
    }
    return CopyPieces(dest, destLength, src, srcLength, srcOffset, destOffset, count, wrapDest, [](int) {});
}

namespace {

bool HeaderFrom(const uint8_t* bytes, size_t length, BufferFileHeader* header)
{
    if (bytes == nullptr || length < 20) return false;
    BufferFileHeader h;
    h.magic = static_cast<uint32_t>(LoadLittleEndian(bytes, 4));
    h.version = static_cast<uint32_t>(LoadLittleEndian(bytes + 4, 4));
    for (int i = 0; i < 3; ++i) h.words[i] = static_cast<uint32_t>(LoadLittleEndian(bytes + 8 + 4 * i, 4));
    if (h.magic != 0x46465542u || h.version != 1) return false;
    *header = h;
    return true;
}

}  // namespace

bool IBuffer::GetBufferFileHeader(const char* name, BufferFileHeader* header)
{
    int length = 0;
    uint8_t* data = ReadGameFile(name, &length);
    if (data == nullptr) return false;
    const bool found = HeaderFrom(data, static_cast<size_t>(length), header);
    MemoryManager::Free(data);
    return found;
}

bool IBuffer::GetBufferFileHeaderFromBase64(const char* text, BufferFileHeader* header)
{
    std::vector<uint8_t> bytes;
    if (text == nullptr || !Base64Decode(text, &bytes)) return false;
    return HeaderFrom(bytes.data(), bytes.size(), header);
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

void Buffer_Fast::Peek(int offset, eBuffer_Type type, RValue* out)
{
    SetNumber(out, 0.0);
    if (type == eBuffer_U8 && offset >= 0 && offset < m_size) SetNumber(out, m_pData[offset]);
}

void Buffer_Fast::Poke(int offset, eBuffer_Type type, RValue* value)
{
    if (type == eBuffer_U8 && offset >= 0 && offset < m_size) m_pData[offset] = static_cast<uint8_t>(QXGetInt32(value, 0));
}
