#pragma once
// Reading and patching the bytes of a packed game data file in tests, and
// loading its chunks by hand.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "data/chunk_reader.h"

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

// Makes `size` bytes at `data` the game data in memory, as loading a file
// does: every offset a loader reads is taken from there.
inline void UseAsGameData(uint8_t* data, size_t size)
{
    g_pWADBaseAddress = data;
    g_WADLength = static_cast<uint32_t>(size);
}
inline void UseAsGameData(std::vector<uint8_t>& file) { UseAsGameData(file.data(), file.size()); }
inline void ForgetGameData() { UseAsGameData(nullptr, 0); }

// A chunk's loader: the chunk's body, its length, the file it stands in.
using ChunkLoader = bool (*)(uint8_t* body, uint32_t length, uint8_t* file);

// Loads the chunk whose body stands at `body` of `file` by hand, as the
// chunk walk hands it over: the file becomes the game data first.
inline bool LoadChunkBody(std::vector<uint8_t>& file, size_t body, uint32_t length, ChunkLoader load)
{
    UseAsGameData(file);
    return load(file.data() + body, length, file.data());
}

// The same for the file's first chunk with that tag; false, and a failure,
// when it has none.
inline bool LoadTaggedChunk(std::vector<uint8_t>& file, const char* tag, ChunkLoader load)
{
    size_t body = 0;
    uint32_t length = 0;
    if (!FindChunk(file, tag, &body, &length)) {
        ADD_FAILURE() << "no " << tag << " chunk";
        return false;
    }
    return LoadChunkBody(file, body, length, load);
}

}  // namespace test_support
