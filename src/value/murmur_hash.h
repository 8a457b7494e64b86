#pragma once
// MurmurHash3, x86 32-bit variant (Austin Appleby's public-domain algorithm).
// The text-keyed CHashMap and the built-in variable name map
// hash their keys with it, seed 0, over the text's bytes without the zero.
// Defined here, inline, because every text-key look-up starts with it.
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace murmur_detail {

inline uint32_t Rotl32(uint32_t x, int r) { return (x << r) | (x >> (32 - r)); }

inline uint32_t FMix32(uint32_t h) {
    h ^= h >> 16;
    h *= 0x85EBCA6Bu;
    h ^= h >> 13;
    h *= 0xC2B2AE35u;
    h ^= h >> 16;
    return h;
}

}  // namespace murmur_detail

// Hash of `len` bytes at `key` (may be null when len is 0).
inline uint32_t MurmurHash3_x86_32(const void* key, size_t len, uint32_t seed) {
    using murmur_detail::Rotl32;
    const uint8_t* data = static_cast<const uint8_t*>(key);
    const size_t nblocks = len / 4;
    constexpr uint32_t c1 = 0xCC9E2D51u;
    constexpr uint32_t c2 = 0x1B873593u;
    uint32_t h1 = seed;

    // Body: little-endian 4-byte blocks (read with memcpy: no alignment needs).
    for (size_t i = 0; i < nblocks; ++i) {
        uint32_t k1;
        std::memcpy(&k1, data + i * 4, 4);
        k1 *= c1;
        k1 = Rotl32(k1, 15);
        k1 *= c2;
        h1 ^= k1;
        h1 = Rotl32(h1, 13);
        h1 = h1 * 5 + 0xE6546B64u;
    }

    // Tail: the last 0-3 bytes.
    const uint8_t* tail = data + nblocks * 4;
    uint32_t k1 = 0;
    switch (len & 3) {
        case 3: k1 ^= static_cast<uint32_t>(tail[2]) << 16; [[fallthrough]];
        case 2: k1 ^= static_cast<uint32_t>(tail[1]) << 8; [[fallthrough]];
        case 1:
            k1 ^= tail[0];
            k1 *= c1;
            k1 = Rotl32(k1, 15);
            k1 *= c2;
            h1 ^= k1;
    }

    // Finalisation. The length is mixed in as a 32-bit value, as the
    // reference implementation does with its `int len`.
    h1 ^= static_cast<uint32_t>(len);
    return murmur_detail::FMix32(h1);
}

// Hash of a zero-terminated text, over its bytes up to the terminating zero.
inline uint32_t MurmurHash3_x86_32_Text(const char* text, uint32_t seed = 0) {
    return MurmurHash3_x86_32(text, std::strlen(text), seed);
}
