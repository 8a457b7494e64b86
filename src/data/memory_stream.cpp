#include "data/memory_stream.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "data/file_support.h"
#include "data/save_area.h"
#include "platform/files.h"
#include "platform/os.h"
#include "value/console.h"
#include "value/memory_manager.h"

namespace {

constexpr int kZlibChunk = 16384;

// A game file name as a path under `prefix`, or empty when the name may
// not be mapped there: absolute names must already lie under the prefix,
// relative ones may not climb out of it. `bundle` applies the bundle's
// naming (lower-case, "_" for spaces) to the part after the prefix.
std::string MapUnder(const char* prefix, const char* name, bool bundle)
{
    if (prefix == nullptr || prefix[0] == '\0' || name == nullptr || name[0] == '\0') return {};
    std::string text(name);
    std::replace(text.begin(), text.end(), '\\', '/');
    std::string base(prefix);
    if (base.back() != '/') base += '/';
    std::string rest;
    if (text[0] == '/') {
        if (text.compare(0, base.size(), base) != 0) return {};
        rest = text.substr(base.size());
    } else {
        rest = text;
    }
    if (HasParentStep(rest)) return {};
    if (bundle) {
        for (char& c : rest) {
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
            if (c == ' ') c = '_';
        }
    }
    return base + rest;
}

// The whole file at a real path, or false.
bool ReadWholeFile(const std::string& path, std::string* out)
{
    uint64_t size = 0;
    if (path.empty() || !platform::FileSize(path, &size)) return false;
    if (size > static_cast<uint64_t>(CStream::kStreamMaxSize)) return false;
    return platform::ReadWholeFile(path, out);
}

// zlib allocates through the engine allocator (zero-filled blocks).
voidpf ZAlloc(voidpf, uInt items, uInt size)
{
    return MemoryManager::Alloc(static_cast<size_t>(items) * size, __FILE__, __LINE__, true);
}

void ZFree(voidpf, voidpf block)
{
    MemoryManager::Free(block);
}

// The substitution tables of the legacy scrambling.
uint8_t g_encode[256];
uint8_t g_decode[256];

}  // namespace

// ---------------------------------------------------------------------------
// Construction, the block and positions

CStream::CStream(int size)
{
    if (size > 0) Reset(size);
}

CStream::~CStream()
{
    Clear();
}

void CStream::Clear()
{
    if (!m_borrowed) MemoryManager::Free(m_pMemory);
    m_pMemory = nullptr;
    m_size = 0;
}

void CStream::Free()
{
    delete this;
}

bool CStream::Reset(int64_t size)
{
    if (size < 0 || size > kStreamMaxSize) return false;
    uint8_t* block = nullptr;
    if (size > 0) {
        block = static_cast<uint8_t*>(MemoryManager::Alloc(static_cast<size_t>(size), __FILE__, __LINE__, true));
        if (block == nullptr) return false;
    }
    Clear();
    m_borrowed = false;
    m_pMemory = block;
    m_size = size;
    return true;
}

bool CStream::Grow(int64_t n)
{
    if (m_position < 0 || n < 0) return false;
    if (m_size - m_position >= n) return true;
    int64_t need = m_position + n;
    if (need > kStreamMaxSize) return false;
    int64_t size = std::min<int64_t>(std::max(2 * m_size, need), kStreamMaxSize);
    uint8_t* block;
    if (m_borrowed || m_pMemory == nullptr) {
        // A borrowed block is not ours to reallocate: move into our own.
        block = static_cast<uint8_t*>(MemoryManager::Alloc(static_cast<size_t>(size), __FILE__, __LINE__, true));
        if (block == nullptr) return false;
        if (m_pMemory != nullptr && m_size > 0) std::memcpy(block, m_pMemory, static_cast<size_t>(m_size));
    } else {
        block = static_cast<uint8_t*>(
            MemoryManager::ReAlloc(m_pMemory, static_cast<size_t>(size), __FILE__, __LINE__, true));
        if (block == nullptr) return false;
        // The allocator keeps (or copies) a block's whole capacity, which
        // may run past the bytes the stream counted as its own: clear them.
        std::memset(block + m_size, 0, static_cast<size_t>(size - m_size));
    }
    m_pMemory = block;
    m_size = size;
    m_borrowed = false;
    return true;
}

int64_t CStream::Left() const
{
    if (m_pMemory == nullptr || m_position < 0 || m_position >= m_size) return 0;
    return m_size - m_position;
}

int64_t CStream::Seek(int64_t offset, short origin)
{
    switch (origin) {
        case 0:
            m_position = offset;
            break;
        case 1:
            m_position += offset;
            break;
        case 2:
            m_position = m_size + offset;
            break;
        default:
            break;
    }
    return m_position;
}

// ---------------------------------------------------------------------------
// Bytes and items

int CStream::Write(const void* data, int n)
{
    if (data == nullptr || n <= 0) return 0;
    if (!Grow(n)) return 0;
    std::memmove(m_pMemory + m_position, data, static_cast<size_t>(n));
    m_position += n;
    return n;
}

int CStream::_AllocExtraSpace(int n)
{
    if (n <= 0 || !Grow(n)) return 0;
    return n;
}

int CStream::Read(void* out, int n)
{
    if (out == nullptr || n <= 0) return 0;
    int count = static_cast<int>(std::min<int64_t>(n, Left()));
    if (count <= 0) return 0;
    std::memcpy(out, m_pMemory + m_position, static_cast<size_t>(count));
    m_position += count;
    return count;
}

bool CStream::ReadItem(void* out, int n)
{
    std::memset(out, 0, static_cast<size_t>(n));
    if (Left() <= 0) return false;
    Read(out, n);
    return true;
}

void CStream::WriteInteger(int32_t value)
{
    uint8_t bytes[4];
    for (int i = 0; i < 4; ++i) bytes[i] = static_cast<uint8_t>(static_cast<uint32_t>(value) >> (8 * i));
    Write(bytes, 4);
}

void CStream::WriteInteger64(int64_t value)
{
    uint8_t bytes[8];
    for (int i = 0; i < 8; ++i) bytes[i] = static_cast<uint8_t>(static_cast<uint64_t>(value) >> (8 * i));
    Write(bytes, 8);
}

void CStream::WriteReal(double value)
{
    uint64_t bits;
    std::memcpy(&bits, &value, 8);
    WriteInteger64(static_cast<int64_t>(bits));
}

void CStream::WriteBoolean(bool value)
{
    WriteInteger(value ? 1 : 0);
}

int32_t CStream::ReadInteger()
{
    uint8_t bytes[4];
    ReadItem(bytes, 4);
    uint32_t value = 0;
    for (int i = 0; i < 4; ++i) value |= static_cast<uint32_t>(bytes[i]) << (8 * i);
    return static_cast<int32_t>(value);
}

int64_t CStream::ReadInteger64()
{
    uint8_t bytes[8];
    ReadItem(bytes, 8);
    uint64_t value = 0;
    for (int i = 0; i < 8; ++i) value |= static_cast<uint64_t>(bytes[i]) << (8 * i);
    return static_cast<int64_t>(value);
}

double CStream::ReadReal()
{
    uint64_t bits = static_cast<uint64_t>(ReadInteger64());
    double value;
    std::memcpy(&value, &bits, 8);
    return value;
}

bool CStream::ReadBoolean()
{
    return ReadInteger() != 0;
}

// ---------------------------------------------------------------------------
// Strings and nested streams

void CStream::WriteString(const char* text)
{
    size_t length = text == nullptr ? 0 : std::strlen(text);
    if (static_cast<int64_t>(length) > kStreamMaxSize) return;
    WriteInteger(static_cast<int32_t>(length));
    if (length > 0) Write(text, static_cast<int>(length));
}

char* CStream::ReadString()
{
    if (Left() <= 0) {
        // No length word left: an empty text.
        return static_cast<char*>(MemoryManager::Alloc(1, __FILE__, __LINE__, true));
    }
    uint32_t length = static_cast<uint32_t>(ReadInteger());
    if (length == 0) return nullptr;
    // Only the bytes that are there are kept: a length word from damaged
    // data never sizes the allocation beyond the stream.
    int64_t count = std::min<int64_t>(length, Left());
    char* text = static_cast<char*>(MemoryManager::Alloc(static_cast<size_t>(count) + 1, __FILE__, __LINE__, true));
    if (text == nullptr) return nullptr;
    Read(text, static_cast<int>(count));
    return text;
}

void CStream::ReadString(const char*& out)
{
    out = ReadString();
}

std::unique_ptr<CStream> CStream::ReadStream()
{
    auto stream = std::make_unique<CStream>();
    uint32_t length = static_cast<uint32_t>(ReadInteger());
    int64_t count = std::min<int64_t>(length, Left());
    if (count > 0 && stream->Reset(count)) Read(stream->m_pMemory, static_cast<int>(count));
    return stream;
}

void CStream::WriteStream(const CStream* source)
{
    int64_t size = source == nullptr ? 0 : source->m_size;
    WriteInteger(static_cast<int32_t>(size));
    if (size > 0) Write(source->m_pMemory, static_cast<int>(size));
}

std::unique_ptr<CStream> CStream::ReadCompressedStream()
{
    uint32_t length = static_cast<uint32_t>(ReadInteger());
    int64_t count = std::min<int64_t>(length, Left());
    CStream packed;
    if (count > 0) packed.CopyFrom(this, count, true);
    packed.m_position = 0;
    dbg_csol->Output("ZDecompressStream %d\n", static_cast<int>(length));
    auto stream = std::make_unique<CStream>();
    if (ZDecompressStream(packed, *stream) != 0) return nullptr;
    dbg_csol->Output("%s", "Done ZDecompressStream\n");
    // The stream is exactly the inflated bytes, not the block's growth.
    stream->m_size = stream->m_position;
    stream->m_position = 0;
    return stream;
}

void CStream::SkipCompressedStream()
{
    uint32_t length = static_cast<uint32_t>(ReadInteger());
    m_position += std::min<int64_t>(length, Left());
}

bool CStream::WriteCompressedStream(CStream* source)
{
    if (source == nullptr) return false;
    int64_t saved = source->m_position;
    source->m_position = 0;
    CStream packed;
    int result = ZCompressStream(*source, packed, Z_DEFAULT_COMPRESSION);
    source->m_position = saved;
    if (result != 0) return false;
    // The stated length is the deflate output itself (readers also accept
    // zero padding after it).
    int64_t count = packed.m_position;
    if (!Grow(4 + count)) return false;
    WriteInteger(static_cast<int32_t>(count));
    if (count > 0) Write(packed.m_pMemory, static_cast<int>(count));
    return true;
}

// ---------------------------------------------------------------------------
// Copying, memory and files

int64_t CStream::CopyFrom(CStream* other, int64_t n, bool borrow)
{
    if (other == nullptr || other == this) return 0;
    if (n == 0) {
        if (other->m_pMemory == nullptr || other->m_size <= 0) return 0;
        if (!Grow(other->m_size)) return 0;
        std::memcpy(m_pMemory + m_position, other->m_pMemory, static_cast<size_t>(other->m_size));
        m_position += other->m_size;
        other->m_position = other->m_size;
        return other->m_size;
    }
    int64_t count = std::min<int64_t>(n, other->Left());
    if (count <= 0) return 0;
    if (borrow) {
        Clear();
        m_pMemory = other->m_pMemory + other->m_position;
        m_size = count;
        m_position = count;
        m_borrowed = true;
        other->m_position += count;
        return count;
    }
    if (!Grow(count)) return 0;
    std::memcpy(m_pMemory + m_position, other->m_pMemory + other->m_position, static_cast<size_t>(count));
    m_position += count;
    other->m_position += count;
    return count;
}

void CStream::LoadFromMemory(void* memory, int64_t size)
{
    auto* bytes = static_cast<uint8_t*>(memory);
    bool inside = m_pMemory != nullptr && bytes >= m_pMemory && bytes < m_pMemory + m_size;
    if (!m_borrowed && !inside) MemoryManager::Free(m_pMemory);
    m_pMemory = bytes;
    m_size = bytes == nullptr ? 0 : std::max<int64_t>(size, 0);
    m_position = 0;
}

bool CStream::LoadFromFile(const char* name, int skip)
{
    Clear();
    std::string data;
    if (!ReadWholeFile(MapUnder(GetSavePrePend(), name, false), &data) &&
        !ReadWholeFile(MapUnder(GetFilePrePend(), name, true), &data)) {
        return false;
    }
    int64_t from = std::clamp<int64_t>(skip, 0, static_cast<int64_t>(data.size()));
    int64_t count = static_cast<int64_t>(data.size()) - from;
    if (!Reset(count)) return false;
    if (count > 0) std::memcpy(m_pMemory, data.data() + from, static_cast<size_t>(count));
    return true;
}

bool CStream::SaveToFile(const char* path) const
{
    if (m_pMemory == nullptr || path == nullptr) return false;
    int64_t count = std::clamp<int64_t>(m_position, 0, m_size);
    return platform::WriteWholeFile(path, m_pMemory, static_cast<size_t>(count));
}

// ---------------------------------------------------------------------------
// Hexadecimal text

char IntToHex(int value)
{
    return "0123456789ABCDEF"[value & 0xF];
}

int Hex2Int(char c)
{
    return (c & 0xF) + ((c & 0x40) != 0 ? 9 : 0);
}

bool isHexdigit(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}

void CStream::ConvertToString(const char*& out) const
{
    out = nullptr;
    int64_t count = std::min(m_position, m_size);
    if (count <= 0 || m_pMemory == nullptr) return;
    char* text = static_cast<char*>(MemoryManager::Alloc(static_cast<size_t>(count) * 2 + 1, __FILE__, __LINE__, true));
    if (text == nullptr) return;
    for (int64_t i = 0; i < count; ++i) {
        text[2 * i] = IntToHex(m_pMemory[i] >> 4);
        text[2 * i + 1] = IntToHex(m_pMemory[i]);
    }
    out = text;
}

void CStream::ConvertFromString(const char* text)
{
    if (text == nullptr || text[0] == '\0') return;
    size_t length = std::strlen(text);
    int64_t count = 0;
    for (size_t i = 0; i + 1 < length; i += 2) {
        if (isHexdigit(text[i]) && isHexdigit(text[i + 1])) ++count;
    }
    if (!Reset(std::min<int64_t>(count, kStreamMaxSize))) return;
    // The first `count` pairs are decoded, whether valid or not.
    for (int64_t i = 0; i < m_size; ++i) {
        m_pMemory[i] = static_cast<uint8_t>(Hex2Int(text[2 * i]) << 4 | Hex2Int(text[2 * i + 1]));
    }
    m_position = 0;
}

// ---------------------------------------------------------------------------
// zlib

int ZDecompressStream(CStream& in, CStream& out)
{
    z_stream z{};
    z.zalloc = ZAlloc;
    z.zfree = ZFree;
    if (inflateInit(&z) != Z_OK) return Z_DATA_ERROR;
    uint8_t chunk[kZlibChunk];
    int result = Z_OK;
    bool ended = false;
    while (!ended && result == Z_OK) {
        int count = static_cast<int>(std::min<int64_t>(kZlibChunk, in.Left()));
        if (count <= 0) break;
        z.next_in = in.m_pMemory + in.m_position;
        z.avail_in = static_cast<uInt>(count);
        do {
            z.next_out = chunk;
            z.avail_out = kZlibChunk;
            int status = inflate(&z, Z_NO_FLUSH);
            if (status == Z_NEED_DICT || status == Z_DATA_ERROR || status == Z_MEM_ERROR ||
                status == Z_STREAM_ERROR) {
                result = Z_DATA_ERROR;
                break;
            }
            int produced = kZlibChunk - static_cast<int>(z.avail_out);
            if (produced > 0 && out.Write(chunk, produced) != produced) {
                result = -1;
                break;
            }
            if (status == Z_STREAM_END) {
                ended = true;
                break;
            }
            if (status == Z_BUF_ERROR) break;
        } while (z.avail_out == 0);
        in.m_position += count - static_cast<int>(z.avail_in);
        // Input that zlib did not take while it still wants more cannot
        // happen; stop rather than loop on it.
        if (!ended && result == Z_OK && z.avail_in != 0) result = Z_DATA_ERROR;
    }
    inflateEnd(&z);
    if (result == -1) return -1;
    return ended ? 0 : Z_DATA_ERROR;
}

int ZCompressStream(CStream& in, CStream& out, int level)
{
    z_stream z{};
    z.zalloc = ZAlloc;
    z.zfree = ZFree;
    int init = deflateInit(&z, level);
    if (init != Z_OK) return init;
    uint8_t chunk[kZlibChunk];
    int result = 0;
    bool finished = false;
    while (!finished && result == 0) {
        int count = static_cast<int>(std::min<int64_t>(kZlibChunk, in.Left()));
        z.next_in = count > 0 ? in.m_pMemory + in.m_position : nullptr;
        z.avail_in = static_cast<uInt>(count);
        in.m_position += count;
        int flush = in.Left() <= 0 ? Z_FINISH : Z_NO_FLUSH;
        do {
            z.next_out = chunk;
            z.avail_out = kZlibChunk;
            int status = deflate(&z, flush);
            if (status == Z_STREAM_ERROR) {
                result = status;
                break;
            }
            int produced = kZlibChunk - static_cast<int>(z.avail_out);
            if (produced > 0 && out.Write(chunk, produced) != produced) {
                result = -1;
                break;
            }
        } while (z.avail_out == 0);
        finished = flush == Z_FINISH;
    }
    deflateEnd(&z);
    return result;
}

// ---------------------------------------------------------------------------
// Legacy scrambling

void SetKey(int key)
{
    for (int i = 0; i < 256; ++i) g_encode[i] = static_cast<uint8_t>(i);
    // A key-seeded shuffle (linear congruential steps) gives the table.
    uint32_t state = static_cast<uint32_t>(key);
    for (int i = 255; i > 0; --i) {
        state = state * 1103515245u + 12345u;
        int j = static_cast<int>((state >> 16) % static_cast<uint32_t>(i + 1));
        std::swap(g_encode[i], g_encode[j]);
    }
    for (int i = 0; i < 256; ++i) g_decode[g_encode[i]] = static_cast<uint8_t>(i);
}

namespace {

// Applies fn(byte, index) over the range of a block [from, from + count).
template <typename Fn>
void OverRange(uint8_t* block, int64_t size, int from, int count, Fn fn)
{
    if (block == nullptr || from < 0 || from >= size) return;
    int64_t end = count <= 0 ? size : std::min<int64_t>(size, static_cast<int64_t>(from) + count);
    for (int64_t i = from; i < end; ++i) block[i] = fn(block[i], i);
}

}  // namespace

void CStream::Decrypt(int key, int from, int count)
{
    SetKey(key);
    OverRange(m_pMemory, m_size, from, count, [](uint8_t b, int64_t) { return g_decode[b]; });
}

void CStream::Encrypt(int key, int from, int count)
{
    SetKey(key);
    OverRange(m_pMemory, m_size, from, count, [](uint8_t b, int64_t) { return g_encode[b]; });
}

void CStream::Decrypt2(int key, int from, int count)
{
    SetKey(key);
    OverRange(m_pMemory, m_size, from, count,
              [](uint8_t b, int64_t i) { return g_decode[static_cast<uint8_t>(b - (i & 0xFF))]; });
}

void CStream::Encrypt2(int key, int from, int count)
{
    SetKey(key);
    OverRange(m_pMemory, m_size, from, count,
              [](uint8_t b, int64_t i) { return static_cast<uint8_t>(g_encode[b] + (i & 0xFF)); });
}

std::unique_ptr<CStream> CStream::ReadEncryptedStream()
{
    uint32_t fillers = static_cast<uint32_t>(ReadInteger());
    m_position += std::min<int64_t>(static_cast<int64_t>(fillers) * 4, Left());
    int key = ReadInteger();
    std::unique_ptr<CStream> stream = ReadStream();
    stream->Decrypt(key, 0, 0);
    return stream;
}
