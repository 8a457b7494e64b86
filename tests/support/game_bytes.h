#pragma once
// Reading and patching the bytes of a packed game data file in tests.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace test_support {

// The body offset and length of the first chunk with that tag.
inline bool FindChunk(const std::vector<uint8_t>& file, const char* tag, size_t* body, uint32_t* length)
{
    for (size_t at = 8; at + 8 <= file.size();) {
        uint32_t n;
        std::memcpy(&n, file.data() + at + 4, 4);
        if (std::memcmp(file.data() + at, tag, 4) == 0) {
            *body = at + 8;
            *length = n;
            return true;
        }
        at += 8 + static_cast<size_t>(n);
    }
    return false;
}

// Writes a little-endian 32-bit word at a byte offset the caller has checked.
inline void PutWord(std::vector<uint8_t>& bytes, size_t at, uint32_t value)
{
    std::memcpy(bytes.data() + at, &value, 4);
}

// The little-endian 32-bit word at a byte offset; 0 when it runs past the end.
inline uint32_t U32(const std::vector<uint8_t>& bytes, size_t at)
{
    uint32_t value = 0;
    if (at + 4 <= bytes.size()) std::memcpy(&value, bytes.data() + at, 4);
    return value;
}

// Writes a little-endian 32-bit word; a write past the end fails the test.
inline void SetU32(std::vector<uint8_t>& bytes, size_t at, uint32_t value)
{
    ASSERT_LE(at + 4, bytes.size());
    std::memcpy(bytes.data() + at, &value, 4);
}

}  // namespace test_support
