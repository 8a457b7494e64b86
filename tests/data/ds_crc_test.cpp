// The data floor's CRC-32 against zlib's (tests/data/gen/gen_crc.py writes
// the table: zlib.crc32 with the final inversion undone).
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "data/crc32.h"
#include "value/crc.h"

namespace {

struct Block {
    std::string bytes;
    uint32_t expected;
};

std::vector<Block> ReferenceTable()
{
    std::vector<Block> blocks;
    std::ifstream in(TEST_DATA_DIR "/ds_crc.txt");
    std::string hex, crc;
    while (in >> hex >> crc) {
        Block b;
        if (hex != "-")
            for (size_t i = 0; i + 1 < hex.size(); i += 2) b.bytes += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
        b.expected = static_cast<uint32_t>(std::stoul(crc, nullptr, 16));
        blocks.push_back(b);
    }
    return blocks;
}

}  // namespace

TEST(DsCrc, CheckValuesOfTheRegisterWithoutFinalInversion)
{
    EXPECT_EQ(CalcCRC("123456789"), 0x340BC6D9u);  // the complement of 0xCBF43926
    EXPECT_EQ(CalcCRC("abc"), 0xCADBBE3Du);
    EXPECT_EQ(CalcCRC(""), 0xFFFFFFFFu);
    EXPECT_EQ(CalcCRC(static_cast<const char*>(nullptr)), 0xFFFFFFFFu);
    EXPECT_EQ(CalcCRC("abc", 0), 0xFFFFFFFFu);   // a length of 0
    EXPECT_EQ(CalcCRC("abc", -3), 0xFFFFFFFFu);  // and below
    EXPECT_TRUE(CheckFastCRC());
}

TEST(DsCrc, BlocksAndTextsAgreeWithZlib)
{
    const std::vector<Block> blocks = ReferenceTable();
    ASSERT_GE(blocks.size(), 50u);
    for (const Block& b : blocks) {
        SCOPED_TRACE(b.bytes.size());
        EXPECT_EQ(CalcCRC(b.bytes.data(), static_cast<int>(b.bytes.size())), b.expected);
        // Fed in two parts through the register form, the result is the same.
        const int half = static_cast<int>(b.bytes.size() / 2);
        EXPECT_EQ(CalcCRC(b.bytes.data() + half, static_cast<int>(b.bytes.size()) - half,
                          CalcCRC(b.bytes.data(), half, 0xFFFFFFFFu)),
                  b.expected);
        // Texts stop at their terminator; the value core's text CRC is the same register.
        if (b.bytes.find('\0') == std::string::npos) {
            EXPECT_EQ(CalcCRC(b.bytes.c_str()), b.expected);
            EXPECT_EQ(CalcCRC_string(b.bytes.c_str()), b.expected);
        }
    }
}

TEST(DsCrc, TheEightBytesOfADouble)
{
    const double d = 5.0;
    char bytes[8];
    std::memcpy(bytes, &d, 8);
    EXPECT_EQ(CalcCRC(bytes, 8), CalcCRC(bytes, 8, 0xFFFFFFFFu));
    EXPECT_NE(CalcCRC(bytes, 8), CalcCRC(bytes, 7));
}
