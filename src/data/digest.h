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
