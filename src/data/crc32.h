#pragma once
// The data floor's CRC-32: the IEEE 802.3 polynomial in its reflected form
// (0xEDB88320), one table look-up per byte, and no final inversion, so each
// result is the bitwise complement of the usual CRC-32 of the same bytes.
// The ds_map hashes its keys with it; other modules use it as a checksum.
// CalcCRC_string, the same register over a terminated text, is declared in
// value/crc.h because the value core hashes names with it.
#include <cstdint>

// True when every entry of the table equals its computed value.
bool CheckFastCRC();

// The register after feeding `length` bytes into `reg`; a length of 0 or
// less (or null data) returns `reg` unchanged.
uint32_t CalcCRC(const char* data, int length, uint32_t reg);
// The same with the register started at 0xFFFFFFFF.
uint32_t CalcCRC(const char* data, int length);
// The register after the bytes of a terminated text (a null text adds no
// bytes).
uint32_t CalcCRC(const char* text, uint32_t reg);
uint32_t CalcCRC(const char* text);
