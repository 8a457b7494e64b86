#pragma once
// The checks the sound table and the legacy sound table share when they
// read the sound records (SOND) and the sound data entries (AUDO) of the
// game file: each refuses the chunk, naming what lies outside the file.
#include <cstdint>

#include "data/chunk_reader.h"

// Bytes of one sound record.
constexpr uint32_t kSoundRecordSize = 36;

// Sound record `i` at `at` lies in the file, and so does its name.
bool SoundChunk_RecordInFile(const ChunkReader& c, uint32_t i, uint32_t at);

// Reads the count of sound records and checks each one there is (offset
// not 0): it lies in the file with its name, and check(i, at) holds (it
// refuses the chunk itself when not).
template <typename Check>
bool SoundChunk_Records(const ChunkReader& c, uint32_t& count, Check check)
{
    if (!c.CountedList(count, "sounds")) return false;
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t at = c.Word(4 + 4ull * i);
        if (at == 0) continue;
        if (!SoundChunk_RecordInFile(c, i, at) || !check(i, at)) return false;
    }
    return true;
}
// Reads the count of sound data entries and checks that each lies whole in
// the file.
bool SoundChunk_DataEntries(const ChunkReader& c, uint32_t& count);
