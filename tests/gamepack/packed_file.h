#pragma once
// Reading a packed game data file back in tests: the chunk walk and
// little-endian fields read with memcpy at given offsets.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "gamepack.h"

namespace packed {

struct Chunk {
    std::string tag;
    size_t body = 0;  // file offset of the body
    uint32_t length = 0;
};

template <typename T>
T Read(const std::vector<uint8_t>& file, size_t at)
{
    T v{};
    if (at + sizeof v > file.size()) {
        ADD_FAILURE() << "read of " << sizeof v << " bytes at " << at << " past the end (" << file.size() << ")";
        return v;
    }
    std::memcpy(&v, file.data() + at, sizeof v);
    return v;
}

inline uint32_t U32(const std::vector<uint8_t>& f, size_t at) { return Read<uint32_t>(f, at); }
inline int32_t I32(const std::vector<uint8_t>& f, size_t at) { return Read<int32_t>(f, at); }
inline int16_t I16(const std::vector<uint8_t>& f, size_t at) { return Read<int16_t>(f, at); }

// The NUL-terminated text at a file offset.
inline std::string TextAt(const std::vector<uint8_t>& f, size_t at)
{
    std::string s;
    for (; at < f.size() && f[at] != 0; at++) {
        s += static_cast<char>(f[at]);
    }
    EXPECT_LT(at, f.size()) << "text runs off the end of the file";
    return s;
}

// The text a name offset stored at `at` refers to, checking that the pooled
// length word in front of it matches.
inline std::string NameAt(const std::vector<uint8_t>& f, size_t at)
{
    uint32_t offset = U32(f, at);
    EXPECT_GE(offset, 4u) << "name offset at " << at;
    if (offset < 4) {
        return "";
    }
    std::string text = TextAt(f, offset);
    EXPECT_EQ(U32(f, offset - 4), text.size()) << "length word of \"" << text << "\"";
    return text;
}

// Walks the container; every chunk must end exactly where the next begins
// and the last exactly at the end of the file.
inline std::vector<Chunk> Walk(const std::vector<uint8_t>& f)
{
    std::vector<Chunk> chunks;
    EXPECT_GE(f.size(), 8u);
    if (f.size() < 8) {
        return chunks;
    }
    EXPECT_EQ(std::string(f.begin(), f.begin() + 4), "FORM");
    EXPECT_EQ(U32(f, 4), f.size() - 8);
    size_t at = 8;
    while (at + 8 <= f.size()) {
        Chunk c;
        c.tag.assign(f.begin() + static_cast<long>(at), f.begin() + static_cast<long>(at) + 4);
        c.length = U32(f, at + 4);
        c.body = at + 8;
        chunks.push_back(c);
        at = c.body + c.length;
    }
    EXPECT_EQ(at, f.size()) << "the chunk lengths do not add up to the file";
    return chunks;
}

// A copy, so that it may be called on the walk's result directly.
inline std::optional<Chunk> Find(const std::vector<Chunk>& chunks, const std::string& tag)
{
    for (const Chunk& c : chunks) {
        if (c.tag == tag) {
            return c;
        }
    }
    return std::nullopt;
}

// Packs or fails the test; files resolve against the test data folder.
inline std::vector<uint8_t> Pack(const std::string& json)
{
    std::vector<uint8_t> out;
    std::string error;
    EXPECT_TRUE(gamepack::PackJson(json, TEST_DATA_DIR, out, error)) << error;
    return out;
}

}  // namespace packed
