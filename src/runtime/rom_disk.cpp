#include "runtime/rom_disk.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <vector>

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

// A decoder of one raw deflate stream (RFC 1951) into a buffer of known
// size. The packed table is the only user, so it decodes into memory in one
// go and never reads or writes outside either buffer.
class Inflater {
public:
    Inflater(const unsigned char* in, size_t inSize, unsigned char* out, size_t outSize)
        : m_in(in), m_inSize(inSize), m_out(out), m_outSize(outSize)
    {
    }

    // True when the stream is well formed and fills the output exactly.
    bool Run()
    {
        uint32_t last = 0;
        do {
            uint32_t type = 0;
            if (!Bits(1, &last) || !Bits(2, &type)) return false;
            bool ok = false;
            switch (type) {
                case 0: ok = Stored(); break;
                case 1: ok = Fixed(); break;
                case 2: ok = Dynamic(); break;
                default: return false;
            }
            if (!ok) return false;
        } while (last == 0);
        return m_outPos == m_outSize;
    }

private:
    static constexpr int kMaxBits = 15;
    static constexpr int kMaxLengthCodes = 286;
    static constexpr int kMaxDistanceCodes = 30;
    static constexpr int kFixedLengthCodes = 288;

    // A canonical Huffman code: how many codes of each length, and the
    // symbols ordered by code.
    struct Huffman {
        uint16_t count[kMaxBits + 1];
        uint16_t symbol[kFixedLengthCodes];
    };

    bool Bits(int n, uint32_t* value)
    {
        while (m_bitCount < n) {
            if (m_inPos == m_inSize) return false;
            m_bitBuffer |= static_cast<uint32_t>(m_in[m_inPos++]) << m_bitCount;
            m_bitCount += 8;
        }
        *value = m_bitBuffer & ((1u << n) - 1);
        m_bitBuffer >>= n;
        m_bitCount -= n;
        return true;
    }

    bool Stored()
    {
        // The block starts at the next byte boundary; fewer than 8 bits are
        // ever left in the buffer, so dropping them gets there.
        m_bitBuffer = 0;
        m_bitCount = 0;
        if (m_inSize - m_inPos < 4) return false;
        uint32_t length = m_in[m_inPos] | m_in[m_inPos + 1] << 8;
        uint32_t check = m_in[m_inPos + 2] | m_in[m_inPos + 3] << 8;
        m_inPos += 4;
        if (length != (~check & 0xFFFF)) return false;
        if (m_inSize - m_inPos < length || m_outSize - m_outPos < length) return false;
        std::memcpy(m_out + m_outPos, m_in + m_inPos, length);
        m_inPos += length;
        m_outPos += length;
        return true;
    }

    // Builds h from n code lengths; false when the lengths ask for more codes
    // than there are (an incomplete code is allowed: a missing code simply
    // fails to decode).
    static bool Build(Huffman* h, const uint8_t* lengths, int n)
    {
        std::memset(h->count, 0, sizeof(h->count));
        for (int s = 0; s < n; ++s) h->count[lengths[s]]++;
        int left = 1;
        for (int len = 1; len <= kMaxBits; ++len) {
            left <<= 1;
            left -= h->count[len];
            if (left < 0) return false;
        }
        uint16_t offsets[kMaxBits + 1];
        offsets[1] = 0;
        for (int len = 1; len < kMaxBits; ++len) offsets[len + 1] = offsets[len] + h->count[len];
        for (int s = 0; s < n; ++s) {
            if (lengths[s] != 0) h->symbol[offsets[lengths[s]]++] = static_cast<uint16_t>(s);
        }
        return true;
    }

    bool Decode(const Huffman& h, int* symbol)
    {
        int code = 0;
        int first = 0;
        int index = 0;
        for (int len = 1; len <= kMaxBits; ++len) {
            uint32_t bit = 0;
            if (!Bits(1, &bit)) return false;
            code |= static_cast<int>(bit);
            int count = h.count[len];
            if (code - count < first) {
                *symbol = h.symbol[index + (code - first)];
                return true;
            }
            index += count;
            first = (first + count) << 1;
            code <<= 1;
        }
        return false;
    }

    bool Codes(const Huffman& lengthCode, const Huffman& distanceCode)
    {
        static const uint16_t kLengthBase[29] = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
                                                 31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
        static const uint8_t kLengthExtra[29] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                                 2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
        static const uint16_t kDistanceBase[30] = {1,   2,   3,   4,   5,   7,    9,    13,   17,   25,
                                                   33,  49,  65,  97,  129, 193,  257,  385,  513,  769,
                                                   1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
        static const uint8_t kDistanceExtra[30] = {0, 0, 0, 0, 1, 1, 2, 2,  3,  3,  4,  4,  5,  5,  6,
                                                   6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};
        for (;;) {
            int symbol = 0;
            if (!Decode(lengthCode, &symbol)) return false;
            if (symbol < 256) {
                if (m_outPos == m_outSize) return false;
                m_out[m_outPos++] = static_cast<unsigned char>(symbol);
                continue;
            }
            if (symbol == 256) return true;
            symbol -= 257;
            if (symbol >= 29) return false;
            uint32_t extra = 0;
            if (!Bits(kLengthExtra[symbol], &extra)) return false;
            size_t length = kLengthBase[symbol] + extra;
            if (!Decode(distanceCode, &symbol)) return false;
            if (symbol >= 30) return false;
            if (!Bits(kDistanceExtra[symbol], &extra)) return false;
            size_t distance = kDistanceBase[symbol] + extra;
            if (distance > m_outPos || m_outSize - m_outPos < length) return false;
            // Byte by byte: a copy may overlap the bytes it is writing.
            for (size_t i = 0; i < length; ++i, ++m_outPos) m_out[m_outPos] = m_out[m_outPos - distance];
        }
    }

    bool Fixed()
    {
        uint8_t lengths[kFixedLengthCodes];
        int s = 0;
        for (; s < 144; ++s) lengths[s] = 8;
        for (; s < 256; ++s) lengths[s] = 9;
        for (; s < 280; ++s) lengths[s] = 7;
        for (; s < kFixedLengthCodes; ++s) lengths[s] = 8;
        Huffman lengthCode;
        Huffman distanceCode;
        Build(&lengthCode, lengths, kFixedLengthCodes);
        std::memset(lengths, 5, kMaxDistanceCodes);
        Build(&distanceCode, lengths, kMaxDistanceCodes);
        return Codes(lengthCode, distanceCode);
    }

    bool Dynamic()
    {
        static const uint8_t kOrder[19] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};
        uint32_t lengthCount = 0;
        uint32_t distanceCount = 0;
        uint32_t codeCount = 0;
        if (!Bits(5, &lengthCount) || !Bits(5, &distanceCount) || !Bits(4, &codeCount)) return false;
        lengthCount += 257;
        distanceCount += 1;
        codeCount += 4;
        if (lengthCount > kMaxLengthCodes || distanceCount > kMaxDistanceCodes) return false;

        uint8_t lengths[kMaxLengthCodes + kMaxDistanceCodes] = {};
        for (uint32_t i = 0; i < codeCount; ++i) {
            uint32_t len = 0;
            if (!Bits(3, &len)) return false;
            lengths[kOrder[i]] = static_cast<uint8_t>(len);
        }
        Huffman lengthCode;
        if (!Build(&lengthCode, lengths, 19)) return false;

        uint32_t total = lengthCount + distanceCount;
        uint32_t i = 0;
        std::memset(lengths, 0, sizeof(lengths));
        while (i < total) {
            int symbol = 0;
            if (!Decode(lengthCode, &symbol)) return false;
            if (symbol < 16) {
                lengths[i++] = static_cast<uint8_t>(symbol);
                continue;
            }
            uint8_t value = 0;
            uint32_t repeat = 0;
            if (symbol == 16) {
                if (i == 0 || !Bits(2, &repeat)) return false;
                value = lengths[i - 1];
                repeat += 3;
            } else if (symbol == 17) {
                if (!Bits(3, &repeat)) return false;
                repeat += 3;
            } else {
                if (!Bits(7, &repeat)) return false;
                repeat += 11;
            }
            if (total - i < repeat) return false;
            while (repeat-- > 0) lengths[i++] = value;
        }
        if (lengths[256] == 0) return false;  // no end-of-block code

        Huffman distanceCode;
        if (!Build(&lengthCode, lengths, static_cast<int>(lengthCount))) return false;
        if (!Build(&distanceCode, lengths + lengthCount, static_cast<int>(distanceCount))) return false;
        return Codes(lengthCode, distanceCode);
    }

    const unsigned char* m_in;
    size_t m_inSize;
    size_t m_inPos = 0;
    unsigned char* m_out;
    size_t m_outSize;
    size_t m_outPos = 0;
    uint32_t m_bitBuffer = 0;
    int m_bitCount = 0;
};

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
    if (!Inflater(table + 12, packedLength, g_unpacked.data(), length).Run()) {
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
