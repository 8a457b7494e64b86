/*
 * Hashes text one byte at a time through a 256-entry table, built on the first CalcCRC_string call
 * or earlier through InitFastCRC.
 */
#include "value/crc.h"

#include <array>

namespace {

std::array<uint32_t, 256> MakeTable()
{
    std::array<uint32_t, 256> table{};
    for (uint32_t i = 0; i < 256; ++i) {
        uint32_t c = i;
        for (int bit = 0; bit < 8; ++bit) c = (c & 1) != 0 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        table[i] = c;
    }
    return table;
}

}  // namespace

uint32_t CalcCRC_string(const char* text)
{
    static const std::array<uint32_t, 256> table = MakeTable();  // built once, thread-safe
    uint32_t crc = 0xFFFFFFFFu;
    // This test must stay below the table's definition, because InitFastCRC passes null just to
    // get the table built.
    if (text == nullptr) return crc;
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p != 0; ++p)
        crc = table[(crc ^ *p) & 0xFF] ^ (crc >> 8);
    return crc;
}

void InitFastCRC()
{
    (void)CalcCRC_string(nullptr);  // the table is made on the function's first call
}
