// The byte-code writer: growth by doubling and the words of each value form.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "code/vm_buffer.h"

namespace {

// Copies the written bytes out as whole words. m_size counts bytes and must be a multiple of 4,
// since the vector has room for m_size / 4 words while the copy takes all m_size bytes.
std::vector<uint32_t> Words(const VMWriteBuffer& buffer)
{
    std::vector<uint32_t> words(static_cast<size_t>(buffer.m_size / 4));
    if (!words.empty()) std::memcpy(words.data(), buffer.m_pCode, static_cast<size_t>(buffer.m_size));
    return words;
}

TEST(VMWriteBuffer, CapacityDoublesAndKeepsTheWrittenWords)
{
    VMWriteBuffer buffer(8);
    // The first argument is the number of words that follow; two words fill the 8 bytes exactly,
    // so nothing grows yet.
    buffer.Add(2, 0x11u, 0x22u);
    EXPECT_EQ(buffer.m_capacity, 8);
    buffer.Add(3, 0x33u, 0x44u, 0x55u);  // 20 bytes: 8 -> 16 -> 32
    EXPECT_EQ(buffer.m_capacity, 32);
    EXPECT_EQ(Words(buffer), (std::vector<uint32_t>{0x11, 0x22, 0x33, 0x44, 0x55}));

    // A writer made without room still grows.
    VMWriteBuffer empty(0);
    empty.Add(1, 0xABCDu);
    // Doubling 0 stays 0, so growth needs another starting point; only room for the one word is
    // required here.
    EXPECT_GE(empty.m_capacity, 4);
    EXPECT_EQ(Words(empty), std::vector<uint32_t>{0xABCD});
}

TEST(VMWriteBuffer, EachValueFormAppendsItsWords)
{
    VMWriteBuffer buffer(4);
    // The literal's type picks the form, so the suffixes matter.
    buffer.AddVal(1.5);                         // 0x3FF8000000000000
    buffer.AddVal(1.0f);                        // 0x3F800000
    buffer.AddVal(-2);                          // 0xFFFFFFFE
    buffer.AddVal(0x123456789ALL);              // low word first
    buffer.AddVal(true);
    buffer.AddVal(false);
    EXPECT_EQ(Words(buffer), (std::vector<uint32_t>{0x00000000u, 0x3FF80000u, 0x3F800000u, 0xFFFFFFFEu, 0x3456789Au,
                                                    0x12u, 1u, 0u}));
}

}  // namespace
