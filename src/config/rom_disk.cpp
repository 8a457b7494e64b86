#include "config/rom_disk.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <vector>

#include <zlib.h>

#include "value/console.h"

unsigned char* RomDisk::ms_pRomDiskBase = nullptr;
int32_t RomDisk::ms_nRomDiskSize = 0;

namespace {

int32_t g_fileCount = 0;
// Bytes from the table start to the end of the file that ends last.
size_t g_extent = 0;
// The unpacked form of a packed table; empty for a plain one.
std::vector<unsigned char> g_unpacked;

uint32_t ReadU32(const unsigned char* p)
{
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
}

// Unpacks one raw deflate stream into a buffer of exactly outSize bytes;
// false when the stream is damaged or does not fill the buffer exactly.
bool Inflate(const unsigned char* in, size_t inSize, unsigned char* out, size_t outSize)
{
    z_stream stream{};
    if (inflateInit2(&stream, -MAX_WBITS) != Z_OK) return false;
    stream.next_in = const_cast<unsigned char*>(in);
    stream.avail_in = static_cast<uInt>(inSize);
    stream.next_out = out;
    stream.avail_out = static_cast<uInt>(outSize);
    const int result = inflate(&stream, Z_FINISH);
    const bool whole = result == Z_STREAM_END && stream.avail_out == 0;
    inflateEnd(&stream);
    return whole;
}

// Reads the file entries of table (length bytes, or unknown for a plain
// table) and makes it the disk; false when an entry does not fit.
bool Mount(unsigned char* table, size_t length, bool lengthKnown)
{
    if (lengthKnown && length < 4) return false;
    int32_t count = static_cast<int32_t>(ReadU32(table));
    if (count < 0) return false;
    size_t headerEnd = 4 + 8 * static_cast<size_t>(count);
    if (lengthKnown && headerEnd > length) return false;

    int64_t sum = 0;
    size_t extent = headerEnd;
    for (int32_t i = 0; i < count; ++i) {
        const unsigned char* entry = table + 4 + 8 * static_cast<size_t>(i);
        int32_t size = static_cast<int32_t>(ReadU32(entry));
        int32_t offset = static_cast<int32_t>(ReadU32(entry + 4));
        if (size < 0 || offset < 0) return false;
        size_t end = static_cast<size_t>(offset) + static_cast<size_t>(size);
        if (lengthKnown && end > length) return false;
        sum += size;
        extent = std::max(extent, end);
    }
    if (sum > INT32_MAX) return false;

    RomDisk::ms_pRomDiskBase = table;
    RomDisk::ms_nRomDiskSize = static_cast<int32_t>(sum);
    g_fileCount = count;
    g_extent = extent;
    return true;
}

}  // namespace

void RomDisk::Init(unsigned char* table)
{
    FINALIZE_RomDisk();
    if (table == nullptr) return;

    if (std::memcmp(table, "ROMZ", 4) != 0) {
        if (!Mount(table, 0, false)) rel_csol->Output("%s", "ROM disk: a file lies outside the table\n");
        return;
    }

    uint32_t packedLength = ReadU32(table + 4);
    uint32_t length = ReadU32(table + 8);
    g_unpacked.assign(length, 0);
    if (!Inflate(table + 12, packedLength, g_unpacked.data(), length)) {
        rel_csol->Output("%s", "ROM disk: the packed table does not unpack\n");
        FINALIZE_RomDisk();
        return;
    }
    if (!Mount(g_unpacked.data(), length, true)) {
        rel_csol->Output("%s", "ROM disk: a file lies outside the table\n");
        FINALIZE_RomDisk();
    }
}

void* RomDisk::Load(int i)
{
    if (i < 0 || i >= g_fileCount) return nullptr;
    const unsigned char* entry = ms_pRomDiskBase + 4 + 8 * static_cast<size_t>(i);
    return ms_pRomDiskBase + ReadU32(entry + 4);
}

int RomDisk::Size(int i)
{
    if (i < 0 || i >= g_fileCount) return 0;
    return static_cast<int>(ReadU32(ms_pRomDiskBase + 4 + 8 * static_cast<size_t>(i)));
}

bool RomDisk::MemoryInRomDisk(const void* p)
{
    if (ms_pRomDiskBase == nullptr || p == nullptr) return false;
    uintptr_t address = reinterpret_cast<uintptr_t>(p);
    uintptr_t start = reinterpret_cast<uintptr_t>(ms_pRomDiskBase);
    return address >= start && address - start < g_extent;
}

void FINALIZE_RomDisk()
{
    RomDisk::ms_pRomDiskBase = nullptr;
    RomDisk::ms_nRomDiskSize = 0;
    g_fileCount = 0;
    g_extent = 0;
    std::vector<unsigned char>().swap(g_unpacked);
}
