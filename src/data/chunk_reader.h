#pragma once
// Bounds-checked reading of the game data for the chunk loaders.
//
// Nothing read from the game data is trusted: a loader checks every offset,
// count and length against the chunk or the file before it reads there, and
// refuses a chunk that fails a check with one console line that names the
// chunk and the problem. Words are read with memcpy because nothing in the
// file need be aligned.
#include <cstdint>
#include <cstring>

// The game data in memory and its size in bytes. Every offset read from the
// data is checked against this size before it is followed; a chunk that lies
// in this file may be read anywhere inside it.
extern uint8_t* g_pWADBaseAddress;
extern uint32_t g_WADLength;

// The bytes of a game data file (or of a debug file) that may be read.
struct GameDataView {
    uint8_t* base = nullptr;
    uint64_t length = 0;

    bool Holds(uint64_t offset, uint64_t size) const { return offset <= length && size <= length - offset; }
    // The little-endian word at a file offset; the caller has checked it.
    uint32_t Word(uint64_t offset) const
    {
        uint32_t value;
        std::memcpy(&value, base + offset, sizeof value);
        return value;
    }
    uint64_t Word64(uint64_t offset) const
    {
        uint64_t value;
        std::memcpy(&value, base + offset, sizeof value);
        return value;
    }
    // True when a zero-terminated text starts at offset inside the file.
    bool HoldsText(uint64_t offset) const
    {
        return base != nullptr && offset < length && std::memchr(base + offset, 0, length - offset) != nullptr;
    }
    // The zero-terminated text at offset, or null when it does not end
    // inside the file.
    const char* Text(uint64_t offset) const
    {
        return HoldsText(offset) ? reinterpret_cast<const char*>(base + offset) : nullptr;
    }
};

// A chunk as its loader sees it: the body, its length and the file around
// it. When file is the loaded game data the whole of it is readable;
// otherwise only the bytes up to the chunk's end are known to exist. A body
// that does not lie in the file (or no file) leaves the file empty.
struct ChunkReader {
    const char* tag = "";
    GameDataView file;
    uint8_t* body = nullptr;
    uint64_t at = 0;  // offset of the body in the file, when it lies there
    uint32_t length = 0;
    bool inFile = false;

    ChunkReader() = default;
    ChunkReader(const char* chunkTag, uint8_t* chunkBody, uint32_t chunkLength, uint8_t* fileStart);

    // A chunk whose body lies at a known offset of a checked file.
    static ChunkReader Within(const char* chunkTag, const GameDataView& data, uint64_t bodyAt, uint32_t bodyLength)
    {
        ChunkReader c;
        c.tag = chunkTag;
        c.file = data;
        c.body = data.base + bodyAt;
        c.at = bodyAt;
        c.length = bodyLength;
        c.inFile = true;
        return c;
    }

    // True when size bytes from a body offset lie inside the body.
    bool Fits(uint64_t offset, uint64_t size) const { return offset <= length && size <= length - offset; }
    // The little-endian word at a body offset; the caller has checked it.
    uint32_t Word(uint64_t offset) const
    {
        uint32_t value;
        std::memcpy(&value, body + offset, sizeof value);
        return value;
    }
    int32_t Int(uint64_t offset) const { return static_cast<int32_t>(Word(offset)); }
    bool Flag(uint64_t offset) const { return Word(offset) != 0; }

    // Writes "Game data: chunk <tag>: <problem>" on dbg_csol and on standard
    // error (ReportRunFailure); always false.
    bool Refuse(const char* format, ...) const __attribute__((format(printf, 2, 3)));

    // Opens a counted list: reads the count word at body offset `at` and
    // checks that `count` entries of entrySize bytes follow it inside the
    // body. Otherwise refuses the chunk ("the chunk is too short to hold its
    // count", or "the list of <count> <what> runs past the end of the chunk")
    // and answers false.
    bool CountedList(uint32_t& count, const char* what, uint64_t at = 0, uint64_t entrySize = 4) const;
};

// The same refusal line for a chunk known only by its tag; always false.
bool RefuseChunk(const char* tag, const char* format, ...) __attribute__((format(printf, 2, 3)));
