#pragma once
// The game data file: its container, the header pre-scan that runs before
// the window exists, and the chunk walk that hands every chunk to its
// loader.
//
// The file is one "FORM" container: the tag, the length of the rest of the
// file, then chunks back to back, each a four-letter tag, a body length and
// the body. Every integer is 32-bit little-endian and every offset stored in
// the file counts from its first byte (0 means none). The file stays in
// memory for the whole run and loaders keep pointers into it, so the
// pointers below stay valid as long as the buffer does.
//
// Nothing read from the file is trusted: the container and every chunk
// length are checked before the first chunk is used, and every offset and
// count a loader follows is checked against the file. A file that fails a
// check is refused with a console line on dbg_csol that names the chunk and
// the problem; it is never read outside its buffer.

// The header pre-scan, before the window exists: checks the container,
// reads the header into config/game_header.h, registers every built-in
// function (InitZVLFunctions), and finds the code, string and variable
// chunks. False, with a console line, when the file is not a well-formed
// container or one of those chunks is malformed; the globals then keep
// their defaults where the scan had not reached them.
bool GetResolution(unsigned char* file, int length);

// Loading, step two: walks the file that step one (RunnerLoadGame) read,
// through LoadGameData. Writes "LoadGameData()\n" on init_csol first.
bool RunnerLoadWad();

// The walk of step two, over any game data buffer: resets the resource
// tables, then hands every chunk to its loader, writing
// "Process Chunk: %s   %d\n" for each on init_csol. False
// for a null or malformed file (nothing is loaded from it), when a loader
// refuses its chunk (the walk stops there), or when a chunk's tag is
// unknown ("unknown Chunk %s:%d\n" on dbg_csol; the walk goes on).
bool LoadGameData(void* file, unsigned length);

// Chunk loaders. Each takes the chunk's body, its length and the start of
// the file, and is false (with a console line) when the chunk is malformed.
// Header chunk: ids, GUID, window, room order and game speed.
bool Header_Load(unsigned char* body, unsigned length, unsigned char* file);
// Global-script chunk: records the list of code indices.
bool GLOB_Load(unsigned char* body, unsigned length, unsigned char* file);

// The size of game data built into the runner: there is none.
int RunnerGetWADSize();

// Frees what the pre-scan and the walk keep (text copies, the texture id
// list, the deferred chunk records) and puts every value of
// config/game_header.h back to its default. Call before the game data buffer is released.
void FINALIZE_Game_File();
