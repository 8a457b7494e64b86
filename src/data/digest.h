#pragma once
// Digests and base64: MD5 (RFC 1321) and SHA-1 (FIPS 180 / RFC 3174) over
// nettle, and the base64 codec (RFC 4648, standard alphabet with "="
// padding). Any thread.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// The digest of a block as lower-case hexadecimal text: 32 characters for
// MD5, 40 for SHA-1.
std::string MD5Text(const void* data, size_t length);
std::string SHA1Text(const void* data, size_t length);
// The base64 text of a block.
std::string Base64Encode(const void* data, size_t length);
// The bytes a base64 text stands for, exactly (no trailing zeros); decoding
// stops at the first character that is not part of the alphabet or
// padding. False for a null text.
bool Base64Decode(const char* text, std::vector<uint8_t>* out);

// HMAC-SHA1 (RFC 2104) of a block under a key: the 20 digest bytes.
void HmacSHA1(const void* key, size_t keyLength, const void* data, size_t length, uint8_t out[20]);

// --- Incremental digests ---------------------------------------------------
// The running hash lives in opaque storage (the library's own context), so
// this header needs none of its declarations.

struct MD5_CTX {
    alignas(8) unsigned char state[128];
    unsigned char digest[16];  // filled by MD5Final
};
// Starts a digest.
void MD5Init(MD5_CTX* context);
void MD5Update(MD5_CTX* context, const unsigned char* data, unsigned int length);
// Finishes the digest into context->digest; MD5Init before reuse.
void MD5Final(MD5_CTX* context);

struct SHA1Context {
    uint32_t hash[5];     // the digest words, after SHA1Result
    uint32_t lengthLow;   // message length in bits, modulo 2^64
    uint32_t lengthHigh;
    int computed;         // SHA1Result has run
    int corrupted;        // input after the result, or a length overflow
    alignas(8) unsigned char state[128];
};
void SHA1Reset(SHA1Context* context);
// Adds bytes. Input after SHA1Result, or past 2^64 - 1 bits, marks the
// context corrupted instead.
void SHA1Input(SHA1Context* context, const unsigned char* data, unsigned int length);
// 0 for a corrupted context; otherwise finishes the digest into hash (the
// first call only) and answers 1.
int SHA1Result(SHA1Context* context);

// --- Base64 over caller buffers --------------------------------------------

// Writes the encoding of length bytes and a zero byte; out holds
// 4 * ceil(length / 3) + 1 bytes.
void base64_encode(const char* data, unsigned int length, char* out);
// Decodes the terminated text into out, which holds size bytes: at most
// size - 1 bytes of data are written, then, with terminate, a zero byte
// when room is left before the last byte. Decoding ends at the first "="
// or character outside the alphabet; a last group of 2 or 3 characters
// gives 1 or 2 bytes, a single leftover character nothing.
void base64_decode(const char* text, unsigned long size, char* out, bool terminate);
