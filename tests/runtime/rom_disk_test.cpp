// The ROM disk: every built-in file with its size and image header, the
// particle shapes and the debug font, lookups by index, and tables that do
// not unpack or whose files do not fit.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "console_lines.h"
#include "config/rom_disk.h"

namespace {

using runtime_test::ConsoleLines;

uint32_t LE32(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24; }
uint32_t BE32(const uint8_t* p) { return static_cast<uint32_t>(p[0]) << 24 | p[1] << 16 | p[2] << 8 | p[3]; }

void Put32(std::vector<uint8_t>& bytes, size_t at, uint32_t value)
{
    for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<uint8_t>(value >> (8 * i));
}

const uint8_t* File(int i) { return static_cast<const uint8_t*>(RomDisk::Load(i)); }

// A plain table of two files, "abc" and "hello hello hello!".
std::vector<uint8_t> PlainTable()
{
    std::vector<uint8_t> table(20);
    Put32(table, 0, 2);
    Put32(table, 4, 3);
    Put32(table, 8, 20);
    Put32(table, 12, 18);
    Put32(table, 16, 23);
    for (char c : std::string("abchello hello hello!")) table.push_back(static_cast<uint8_t>(c));
    return table;
}

// A packed table: "ROMZ", the stream's length, the table's length, then the
// raw deflate stream.
std::vector<uint8_t> Packed(const std::vector<uint8_t>& stream, uint32_t tableLength)
{
    std::vector<uint8_t> packed = {'R', 'O', 'M', 'Z', 0, 0, 0, 0, 0, 0, 0, 0};
    Put32(packed, 4, static_cast<uint32_t>(stream.size()));
    Put32(packed, 8, tableLength);
    packed.insert(packed.end(), stream.begin(), stream.end());
    return packed;
}

// The table as one stored (uncompressed) deflate block.
std::vector<uint8_t> StoredStream(const std::vector<uint8_t>& table)
{
    const auto n = static_cast<uint16_t>(table.size());
    std::vector<uint8_t> stream = {0x01, static_cast<uint8_t>(n), static_cast<uint8_t>(n >> 8),
                                   static_cast<uint8_t>(~n), static_cast<uint8_t>(~n >> 8)};
    stream.insert(stream.end(), table.begin(), table.end());
    return stream;
}

class RomDiskTest : public ::testing::Test {
protected:
    void TearDown() override { FINALIZE_RomDisk(); }
};

TEST_F(RomDiskTest, EveryBuiltInFileHasItsSizeAndFormat)
{
    RomDisk::Init(g_RomDisk);
    struct Expected {
        int size;
        bool png;
        uint32_t width;
        uint32_t height;
        uint8_t colourType;  // PNG only: 6 RGBA, 2 RGB
    };
    std::vector<Expected> files(15, Expected{16400, false, 64, 64, 0});
    files.push_back({131088, false, 256, 128, 0});
    files.push_back({3018, true, 64, 64, 6});
    files.push_back({112826, true, 1920, 1080, 2});

    int64_t total = 0;
    for (int i = 0; i < static_cast<int>(files.size()); ++i) {
        const Expected& e = files[static_cast<size_t>(i)];
        ASSERT_EQ(RomDisk::Size(i), e.size) << "file " << i;
        const uint8_t* p = File(i);
        ASSERT_NE(p, nullptr) << "file " << i;
        total += e.size;
        if (!e.png) {
            EXPECT_EQ(std::memcmp(p, "RAW ", 4), 0) << "file " << i;
            EXPECT_EQ(LE32(p + 4), e.width) << "file " << i;
            EXPECT_EQ(LE32(p + 8), e.height) << "file " << i;
            EXPECT_EQ(LE32(p + 12), 0u) << "file " << i;
            EXPECT_EQ(static_cast<uint32_t>(e.size), 16 + e.width * e.height * 4) << "file " << i;
            continue;
        }
        EXPECT_EQ(std::memcmp(p, "\x89PNG\r\n\x1a\n", 8), 0) << "file " << i;
        EXPECT_EQ(BE32(p + 8), 13u) << "file " << i;
        EXPECT_EQ(std::memcmp(p + 12, "IHDR", 4), 0) << "file " << i;
        EXPECT_EQ(BE32(p + 16), e.width) << "file " << i;
        EXPECT_EQ(BE32(p + 20), e.height) << "file " << i;
        EXPECT_EQ(p[24], 8) << "file " << i << ": bit depth";
        EXPECT_EQ(p[25], e.colourType) << "file " << i;
        EXPECT_EQ(BE32(p + e.size - 12), 0u) << "file " << i;
        EXPECT_EQ(std::memcmp(p + e.size - 8, "IEND", 4), 0) << "file " << i;
    }
    EXPECT_EQ(RomDisk::ms_nRomDiskSize, total);
}

// Files 1 to 14 are the particle shapes (file 0 the flat white square): white
// pixels carrying the shape in alpha, clear in the corners except the pixel
// shape, which fills its square.
TEST_F(RomDiskTest, ParticleShapesAreWhiteWithTheShapeInAlpha)
{
    RomDisk::Init(g_RomDisk);
    for (int i = 0; i <= 14; ++i) {
        const uint8_t* pixels = File(i) + 16;
        int maxAlpha = 0;
        int minAlpha = 255;
        for (int p = 0; p < 64 * 64; ++p) {
            ASSERT_EQ(pixels[4 * p] & pixels[4 * p + 1] & pixels[4 * p + 2], 255) << "file " << i << " pixel " << p;
            maxAlpha = std::max(maxAlpha, static_cast<int>(pixels[4 * p + 3]));
            minAlpha = std::min(minAlpha, static_cast<int>(pixels[4 * p + 3]));
        }
        EXPECT_GT(maxAlpha, 128) << "file " << i;
        if (i <= 1) {
            EXPECT_EQ(minAlpha, 255) << "file " << i << " is opaque";
        } else {
            EXPECT_EQ(pixels[3], 0) << "file " << i << ": top left corner";
            EXPECT_EQ(pixels[4 * (64 * 64 - 1) + 3], 0) << "file " << i << ": bottom right corner";
        }
    }
}

// Every glyph of the codes 32 to 136 lies on the font image; the blank has
// no ink and every other glyph has some. 'M' advances 12 texels and '@' is
// 13 high, which the overlay's text layout relies on.
TEST_F(RomDiskTest, DebugFontGlyphsLieOnTheFontImage)
{
    RomDisk::Init(g_RomDisk);
    const uint8_t* image = File(15) + 16;
    for (int code = 32; code <= 136; ++code) {
        const unsigned char* g = GeneralFontTable + 4 * (code - 32);
        const int x = g[0], y = g[1], w = g[2], h = g[3];
        ASSERT_LE(x + w, 256) << code;
        ASSERT_LE(y + h, 128) << code;
        EXPECT_GE(h, 13) << code;
        EXPECT_LE(h, 15) << code;
        int ink = 0;
        for (int row = y; row < y + h; ++row) {
            for (int column = x; column < x + w; ++column) ink += image[4 * (row * 256 + column) + 3] != 0;
        }
        if (code == ' ') {
            EXPECT_EQ(ink, 0);
        } else {
            EXPECT_GT(ink, 0) << code;
        }
    }
    auto glyph = [](char c) { return GeneralFontTable + 4 * (c - 32); };
    EXPECT_EQ(glyph('M')[2], 12);
    EXPECT_EQ(glyph('@')[3], 13);
    EXPECT_EQ(glyph(' ')[2], 7);
}

TEST_F(RomDiskTest, IndexesOutsideTheTable)
{
    RomDisk::Init(g_RomDisk);
    for (int i : {18, 19, 1000, -1, INT_MIN, INT_MAX}) {
        EXPECT_EQ(RomDisk::Size(i), 0) << i;
        EXPECT_EQ(RomDisk::Load(i), nullptr) << i;
    }
    FINALIZE_RomDisk();
    EXPECT_EQ(RomDisk::Size(0), 0);
    EXPECT_EQ(RomDisk::Load(0), nullptr);
}

// Addresses inside the table answer true up to the last byte of the file
// that ends last.
TEST_F(RomDiskTest, MemoryInRomDisk)
{
    RomDisk::Init(g_RomDisk);
    const uint8_t* last = File(17) + RomDisk::Size(17) - 1;
    EXPECT_TRUE(RomDisk::MemoryInRomDisk(RomDisk::ms_pRomDiskBase));
    EXPECT_TRUE(RomDisk::MemoryInRomDisk(File(0)));
    EXPECT_TRUE(RomDisk::MemoryInRomDisk(last));
    EXPECT_FALSE(RomDisk::MemoryInRomDisk(last + 1));
    EXPECT_FALSE(RomDisk::MemoryInRomDisk(RomDisk::ms_pRomDiskBase - 1));
    EXPECT_FALSE(RomDisk::MemoryInRomDisk(nullptr));
    int local = 0;
    EXPECT_FALSE(RomDisk::MemoryInRomDisk(&local));
}

TEST_F(RomDiskTest, PlainTableIsUsedWhereItLies)
{
    std::vector<uint8_t> table = PlainTable();
    RomDisk::Init(table.data());
    EXPECT_EQ(RomDisk::ms_pRomDiskBase, table.data());
    EXPECT_EQ(RomDisk::ms_nRomDiskSize, 21);
    EXPECT_EQ(RomDisk::Size(0), 3);
    EXPECT_EQ(RomDisk::Load(1), table.data() + 23);
    EXPECT_EQ(RomDisk::Size(2), 0);
    EXPECT_TRUE(RomDisk::MemoryInRomDisk(table.data() + table.size() - 1));
    EXPECT_FALSE(RomDisk::MemoryInRomDisk(table.data() + table.size()));
}

// Packed tables in the three block kinds: stored, and the fixed Huffman
// code as Python's zlib wrote it for the plain table.
TEST_F(RomDiskTest, PackedTablesUnpack)
{
    const std::vector<uint8_t> plain = PlainTable();
    const std::vector<uint8_t> fixed = {0x63, 0x62, 0x60, 0x60, 0x60, 0x06, 0x62, 0x11, 0x20,
                                        0x16, 0x02, 0x62, 0x71, 0x20, 0x4E, 0x4C, 0x4A, 0xCE,
                                        0x48, 0xCD, 0xC9, 0xC9, 0x57, 0x40, 0x22, 0x15, 0x01};
    for (const std::vector<uint8_t>& stream : {StoredStream(plain), fixed}) {
        std::vector<uint8_t> packed = Packed(stream, static_cast<uint32_t>(plain.size()));
        RomDisk::Init(packed.data());
        ASSERT_EQ(RomDisk::Size(1), 18);
        EXPECT_EQ(std::string(static_cast<const char*>(RomDisk::Load(1)), 18), "hello hello hello!");
        EXPECT_EQ(std::string(static_cast<const char*>(RomDisk::Load(0)), 3), "abc");
        EXPECT_NE(RomDisk::ms_pRomDiskBase, packed.data()) << "unpacked into a block of its own";
        EXPECT_EQ(std::memcmp(RomDisk::ms_pRomDiskBase, plain.data(), plain.size()), 0);
    }
    // The runner's table uses dynamic Huffman codes (and is checked file by
    // file above).
    RomDisk::Init(g_RomDisk);
    EXPECT_EQ(g_RomDisk[12] >> 1 & 3, 2);
}

// A table that does not unpack, or whose files do not fit it, leaves the
// disk empty and says so.
TEST_F(RomDiskTest, BadTablesLeaveTheDiskEmpty)
{
    const std::vector<uint8_t> plain = PlainTable();
    const uint32_t packedLength = LE32(g_RomDisk + 4);
    const std::vector<uint8_t> builtIn(g_RomDisk, g_RomDisk + 12 + packedLength);

    std::vector<uint8_t> truncated = builtIn;
    Put32(truncated, 4, 100);
    std::vector<uint8_t> tooLong = builtIn;
    Put32(tooLong, 8, LE32(builtIn.data() + 8) + 1);
    std::vector<uint8_t> tooShort = builtIn;
    Put32(tooShort, 8, LE32(builtIn.data() + 8) - 1);
    std::vector<uint8_t> badCheck = Packed(StoredStream(plain), static_cast<uint32_t>(plain.size()));
    badCheck[12 + 3] ^= 1;
    std::vector<uint8_t> reservedBlock = Packed({0x07, 0, 0, 0}, 4);
    std::vector<uint8_t> fileOutside = plain;
    Put32(fileOutside, 12, 19);
    std::vector<uint8_t> countOutside = plain;
    Put32(countOutside, 0, 100);
    std::vector<uint8_t> negativeSize = plain;
    Put32(negativeSize, 4, 0xFFFFFFFF);

    const struct {
        const char* name;
        std::vector<uint8_t> table;
    } cases[] = {
        {"TruncatedStream", truncated},
        {"TableLongerThanTheStream", tooLong},
        {"TableShorterThanTheStream", tooShort},
        {"StoredLengthCheck", badCheck},
        {"ReservedBlockType", reservedBlock},
        {"FilePastThePackedTable", Packed(StoredStream(fileOutside), static_cast<uint32_t>(plain.size()))},
        {"CountPastThePackedTable", Packed(StoredStream(countOutside), static_cast<uint32_t>(plain.size()))},
        {"PlainTableNegativeSize", negativeSize},
    };
    for (const auto& c : cases) {
        RomDisk::Init(g_RomDisk);
        std::vector<uint8_t> table = c.table;
        ConsoleLines console;
        RomDisk::Init(table.data());
        EXPECT_EQ(RomDisk::Size(0), 0) << c.name;
        EXPECT_EQ(RomDisk::Load(0), nullptr) << c.name;
        EXPECT_EQ(RomDisk::ms_pRomDiskBase, nullptr) << c.name;
        EXPECT_EQ(RomDisk::ms_nRomDiskSize, 0) << c.name;
        ASSERT_EQ(console.lines.size(), 1u) << c.name;
        EXPECT_EQ(console.lines[0].rfind("ROM disk: ", 0), 0u) << c.name << ": " << console.lines[0];
    }

    ConsoleLines console;
    RomDisk::Init(nullptr);
    EXPECT_EQ(RomDisk::Load(0), nullptr);
    EXPECT_TRUE(console.lines.empty());
}

}  // namespace
