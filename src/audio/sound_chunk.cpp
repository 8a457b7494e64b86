// Checks of the sound records and sound data entries of the game file.
#include "audio/sound_chunk.h"

#include "data/chunk_reader.h"

// Follows an offset only once the bytes behind it are known to lie in the file: a record's 36
// bytes are checked before its first word is read as the offset of its name.
bool SoundChunk_RecordInFile(const ChunkReader& c, uint32_t i, uint32_t at)
{
    if (!c.file.Holds(at, kSoundRecordSize))
        return c.Refuse("sound %u: its record at %u lies outside the file", i, at);
    if (c.file.Text(c.file.Word(at)) == nullptr) return c.Refuse("sound %u: its name does not lie in the file", i);
    return true;
}

bool SoundChunk_DataEntries(const ChunkReader& c, uint32_t& count)
{
    if (!c.CountedList(count, "sound data entries")) return false;
    for (uint32_t i = 0; i < count; ++i) {
        // The offsets follow the 4-byte count, so entry 2 is read at 4 + 8 = 12.
        const uint32_t at = c.Word(4 + 4ull * i);
        // Offset 0 marks an absent entry, which still counts.
        if (at == 0) continue;
        if (!c.file.Holds(at, 4)) return c.Refuse("entry %u: its offset %u lies outside the file", i, at);
        const uint32_t size = c.file.Word(at);
        // The 64-bit sum cannot wrap for an offset near 4 GiB.
        if (!c.file.Holds(at + 4ull, size))
            return c.Refuse("entry %u: its %u bytes run past the end of the file", i, size);
    }
    return true;
}
