#include "data/crc32.h"

#include <array>

namespace {

// Entry n: n shifted right eight times, each shift followed by an XOR with
// the polynomial when the bit shifted out was 1.
constexpr uint32_t TableEntry(uint32_t n)
{
    for (int bit = 0; bit < 8; ++bit) n = (n & 1u) != 0 ? 0xEDB88320u ^ (n >> 1) : n >> 1;
    return n;
}

constexpr std::array<uint32_t, 256> MakeTable()
{
    std::array<uint32_t, 256> table{};
    for (uint32_t i = 0; i < 256; ++i) table[i] = TableEntry(i);
    return table;
}

// Built by the compiler, so no first call has to fill it and no thread can
// see it half made.
constexpr std::array<uint32_t, 256> kTable = MakeTable();

inline uint32_t Step(uint32_t reg, unsigned char byte) { return (reg >> 8) ^ kTable[(reg ^ byte) & 0xFFu]; }

}  // namespace

bool CheckFastCRC()
{
    for (uint32_t i = 0; i < 256; ++i)
        if (kTable[i] != TableEntry(i)) return false;
    return true;
}

uint32_t CalcCRC(const char* data, int length, uint32_t reg)
{
    if (data == nullptr) return reg;
    const auto* p = reinterpret_cast<const unsigned char*>(data);
    for (int i = 0; i < length; ++i) reg = Step(reg, p[i]);
    return reg;
}

uint32_t CalcCRC(const char* data, int length)
{
    return CalcCRC(data, length, 0xFFFFFFFFu);
}

uint32_t CalcCRC(const char* text, uint32_t reg)
{
    if (text == nullptr) return reg;
    for (const auto* p = reinterpret_cast<const unsigned char*>(text); *p != 0; ++p) reg = Step(reg, *p);
    return reg;
}

uint32_t CalcCRC(const char* text)
{
    return CalcCRC(text, 0xFFFFFFFFu);
}
