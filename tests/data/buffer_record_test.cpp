// The typed record values saved games are made of: each kind written and
// read back at its width and byte order, and the readers' refusals of a
// record cut short, an unterminated text and a count the buffer cannot hold.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "data/buffer.h"
#include "data/buffer_record.h"

namespace {

TEST(BufferRecord, ValuesRoundTripAtTheirWidths)
{
    Buffer_Standard buffer(4, eBuffer_Format_Grow, 1);
    Record_WriteS32(&buffer, -7);
    Record_WriteU32(&buffer, 0xF0000001u);
    Record_WriteS16(&buffer, -2);
    Record_WriteF32(&buffer, 1.5f);
    Record_WriteF64(&buffer, 1e300);
    Record_WriteFlag(&buffer, true);
    Record_WriteString(&buffer, "ab");
    Record_WriteString(&buffer, nullptr);
    EXPECT_EQ(buffer.Tell(), 4 + 4 + 2 + 4 + 8 + 4 + 3 + 1);
    const uint8_t head[] = {0xF9, 0xFF, 0xFF, 0xFF, 0x01, 0x00, 0x00, 0xF0, 0xFE, 0xFF};
    EXPECT_EQ(std::memcmp(buffer.Data(), head, sizeof head), 0);

    buffer.Seek(eBuffer_Seek_Start, 0);
    int32_t s32 = 0;
    uint32_t u32 = 0;
    int16_t s16 = 0;
    float f32 = 0;
    double f64 = 0;
    bool flag = false;
    std::string a, b;
    ASSERT_TRUE(Record_ReadS32(&buffer, &s32) && Record_ReadU32(&buffer, &u32) && Record_ReadS16(&buffer, &s16) &&
                Record_ReadF32(&buffer, &f32) && Record_ReadF64(&buffer, &f64) && Record_ReadFlag(&buffer, &flag) &&
                Record_ReadString(&buffer, &a) && Record_ReadString(&buffer, &b));
    EXPECT_EQ(s32, -7);
    EXPECT_EQ(u32, 0xF0000001u);
    EXPECT_EQ(s16, -2);
    EXPECT_EQ(f32, 1.5f);
    EXPECT_EQ(f64, 1e300);
    EXPECT_TRUE(flag);
    EXPECT_EQ(a, "ab");
    EXPECT_EQ(b, "");
    EXPECT_FALSE(Record_ReadS32(&buffer, &s32));
}

TEST(BufferRecord, ReadersRefuseWhatTheBufferCannotHold)
{
    Buffer_Standard text(3, eBuffer_Format_Fixed, 1);
    std::memcpy(text.Data(), "abc", 3);  // no terminating zero
    std::string out;
    EXPECT_FALSE(Record_ReadString(&text, &out));

    struct Case {
        int32_t count;
        int each;
        bool ok;
    };
    for (const Case& c : {Case{2, 4, true}, Case{3, 4, false}, Case{-1, 4, false}, Case{INT32_MAX, 8, false},
                          Case{1000, 0, true}}) {
        Buffer_Standard buffer(12, eBuffer_Format_Fixed, 1);
        std::memcpy(buffer.Data(), &c.count, 4);
        int32_t count = 0;
        EXPECT_EQ(Record_ReadCount(&buffer, &count, c.each), c.ok) << c.count << " x " << c.each;
    }
}

}  // namespace
