#pragma once
// MurmurHash3, x86 32-bit variant (Austin Appleby's public-domain algorithm).
// The text-keyed CHashMap and the built-in variable name map
// hash their keys with it, seed 0, over the text's bytes without the zero.
#include <cstddef>
#include <cstdint>

// Hash of `len` bytes at `key` (may be null when len is 0).
uint32_t MurmurHash3_x86_32(const void* key, size_t len, uint32_t seed);

// Hash of a zero-terminated text, over its bytes up to the terminating zero.
uint32_t MurmurHash3_x86_32_Text(const char* text, uint32_t seed = 0);
