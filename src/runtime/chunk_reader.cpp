/*
 * Records where a chunk's body lies within its file, and sends both ways of refusing a chunk
 * through one helper that logs the problem, reports a run failure and answers false.
 */
#include "runtime/chunk_reader.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>

#include "runtime/game_data.h"
#include "runtime/run_failure.h"
#include "value/console.h"

namespace {

bool RefuseWith(const char* tag, const char* format, va_list args)
{
    char problem[256];
    // Longer messages are cut to 255 characters plus the terminator.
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
    // Without a valid position inside a file, inFile and the file view are not set here.
    if (chunkBody == nullptr || fileStart == nullptr || chunkBody < fileStart) return;
    at = static_cast<uint64_t>(chunkBody - fileStart);
    inFile = true;
    file.base = fileStart;
    const uint64_t known = fileStart == g_pWADBaseAddress ? g_WADLength : 0;
    // The length reaches at least the chunk's end: with known 0, a 20-byte body at offset 100
    // gives 120.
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

bool RefuseChunk(const char* tag, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    RefuseWith(tag, format, args);
    va_end(args);
    return false;
}
