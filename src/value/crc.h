#pragma once
// CRC-32 of texts, used as the hash of string values.
#include <cstdint>

// The CRC-32 register (reflected polynomial 0xEDB88320) after the bytes of
// a zero-terminated text, starting from 0xFFFFFFFF, without the final
// inversion: the standard CRC-32 of the text XOR 0xFFFFFFFF. A null text
// counts as empty.
uint32_t CalcCRC_string(const char* text);

// Builds the table behind CalcCRC_string now, at start-up, instead of at
// the first hash.
void InitFastCRC();
