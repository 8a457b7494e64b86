/*
 * Sets up the bounds within which a chunk may be read and turns a failed check into a reported
 * refusal. Both public refusal functions pass through RefuseWith and answer false, so a loader can
 * report and leave in one return statement.
 */
#include "data/chunk_reader.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>

#include "data/run_failure.h"
#include "value/console.h"

uint8_t* g_pWADBaseAddress = nullptr;
uint32_t g_WADLength = 0;

namespace {

// Longer problems are cut to 255 characters. The text is formatted once because a va_list may not
// be walked twice.
bool RefuseWith(const char* tag, const char* format, va_list args)
{
    char problem[256];
    std::vsnprintf(problem, sizeof problem, format, args);
    dbg_csol->Output("Game data: chunk %s: %s\n", tag, problem);
    // A refused chunk ends the load, and with it the run.
    ReportRunFailure("Game data: chunk %s: %s", tag, problem);
    return false;
}

}  // namespace

ChunkReader::ChunkReader(const char* chunkTag, uint8_t* chunkBody, uint32_t chunkLength, uint8_t* fileStart)
    : tag(chunkTag), body(chunkBody), length(chunkLength)
{
    // Without a usable file start, inFile stays false and the file view empty.
    if (chunkBody == nullptr || fileStart == nullptr || chunkBody < fileStart) return;
    at = static_cast<uint64_t>(chunkBody - fileStart);
    inFile = true;
    file.base = fileStart;
    const uint64_t known = fileStart == g_pWADBaseAddress ? g_WADLength : 0;
    file.length = std::max(known, at + chunkLength);
}

bool ChunkReader::Refuse(const char* format, ...) const
{
    va_list args;
    va_start(args, format);
    RefuseWith(tag, format, args);
    va_end(args);
    return false;
}

bool ChunkReader::CountedList(uint32_t& count, const char* what, uint64_t at, uint64_t entrySize) const
{
    count = 0;
    if (!Fits(at, 4)) return Refuse("%s", "the chunk is too short to hold its count");
    count = Word(at);
    // Dividing avoids the overflow a product could cause; entrySize must not be 0. With length 20,
    // at 0 and entries of 4 bytes, 16 / 4 allows a count of 4 and refuses 5.
    if (count > (length - at - 4) / entrySize)
        return Refuse("the list of %u %s runs past the end of the chunk", count, what);
    return true;
}

bool RefuseChunk(const char* tag, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    RefuseWith(tag, format, args);
    va_end(args);
    return false;
}
