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
#include <cstdint>
#include <vector>

// One past the last byte of the game data.
extern uint8_t* g_pWADEndAddress;

// ---------------------------------------------------------------------------
// The header chunk (GEN8; GEN7 and GENL have the same layout). Its layout
// grows with its version byte: each version adds fields in front of the
// room order, and a field the version has no room for keeps its default.

extern uint8_t* g_pQXHeader;  // the header chunk's body, or null
extern int g_DebugWad;        // the header's debug byte (debug_mode derives from bit 0)
extern int g_DebugBuild;      // the same byte
extern int g_wadVersion;      // the header version byte
extern int g_fileVersion;     // 800 for GEN8, 700 for GEN7 and GENL

// Copies of the header's texts (memory-manager blocks owned here), or null.
extern char* g_pQuixConfig;        // configuration name
extern char* g_pGameProjectName;   // project name (version 8 on)
extern char* g_pGameDisplayName;   // display name (version 10 on)

extern int32_t Game_Id;
extern uint8_t Game_GUID[16];

// The window the game asks for (version 8 on; 800 x 480 before) and its
// flags; the full-screen bit is cleared when the game must stay in a window.
extern int g_InitialScreenSizeX;
extern int g_InitialScreenSizeY;
extern uint32_t g_InitialScreenFlags;

constexpr uint32_t kWindowFlagFullScreen = 0x1;
constexpr uint32_t kWindowFlagSteamWorkshop = 0x1000;
constexpr uint32_t kWindowFlagGarbageCollection = 0x8000;

// The 64 function classification bits (version 12 on; all set before).
extern uint64_t g_FunctionClassifications;
extern int32_t g_SteamAppId;          // version 13 on, else 0
extern int32_t g_DebuggerServerPort;  // version 14 on, else 0

// Newer-format headers from version 14 on end with the game speed in frames
// per second (a 32-bit float); g_pZVS2Header points at that field, null when
// the header has none. g_WadGameSpeed keeps the speed (60 when none).
extern uint8_t* g_pZVS2Header;
extern double g_WadGameSpeed;

// ---------------------------------------------------------------------------
// Tables the pre-scan and the walk keep, pointing into the game data.

// The string chunk (STRG): g_QXStringCount 32-bit offsets; string i's length
// word is at offset g_ppQXString[i] and its text at that offset + 4. The
// pre-scan checks that every text and its terminating zero lie inside the
// file. Read the offsets with memcpy: the list need not be aligned.
extern uint32_t* g_ppQXString;
extern int g_QXStringCount;

// The variable chunk (VARI) as the pre-scan found it: its body and its
// length in 32-bit words.
extern uint8_t* g_ppVariables;
extern int g_VariableCount;

// The global-script chunk (GLOB): g_numGlobalScripts code indices (32-bit,
// read with memcpy), run once when the game is prepared.
extern int g_numGlobalScripts;
extern int32_t* g_pGlobalScripts;

// The texture-page chunk (TPAG) as the walk recorded it, for the texture
// chunk that follows it: a count and that many offsets of 22-byte entries
// (checked when recorded). Null until the chunk is met.
extern uint8_t* g_pTexturePageChunk;
extern uint32_t g_TexturePageChunkLength;

// The runtime texture id of every entry of the texture chunk (TXTR), in
// file order (a memory-manager block owned here).
extern int32_t* g_QXTextures;
extern int32_t g_QXTextureCount;

// Chunks kept for later: the sound chunks of a game of the legacy sound
// layer, which that layer reads when it starts. The walk records where each
// one is and says so on init_csol.
struct DeferredChunk {
    char tag[5];
    uint8_t* body;
    uint32_t length;
};
extern std::vector<DeferredChunk> g_DeferredChunks;

// ---------------------------------------------------------------------------

// The header pre-scan, before the window exists: checks the container,
// reads the header into the globals above, registers every built-in
// function (InitZVLFunctions), and finds the code, string and variable
// chunks. False, with a console line, when the file is not a well-formed
// container or one of those chunks is malformed; the globals then keep
// their defaults where the scan had not reached them.
bool GetResolution(unsigned char* file, int length);

// Writes "LoadGameData()\n" on init_csol and walks the game data buffer.
bool RunnerLoadWad();

// The chunk walk: resets the resource tables, then hands every chunk to its
// loader, writing "Process Chunk: %s   %d\n" for each on init_csol. False
// for a null or malformed file (nothing is loaded from it), when a loader
// refuses its chunk (the walk stops there), or when a chunk's tag is
// unknown ("unknown Chunk %s:%d\n" on dbg_csol; the walk goes on).
bool LoadGameData(void* file, unsigned length);

// Chunk loaders. Each takes the chunk's body, its length and the start of
// the file, and is false (with a console line) when the chunk is malformed.
// Header chunk: ids, GUID, window, room order and game speed.
bool Header_Load(unsigned char* body, unsigned length, unsigned char* file);
// Texture chunk: creates one texture per entry from that entry's own image
// bytes, then points the recorded texture-page entries at the new ids.
bool Texture_Load(unsigned char* body, unsigned length, unsigned char* file);
// Global-script chunk: records the list of code indices.
bool GLOB_Load(unsigned char* body, unsigned length, unsigned char* file);

// The size of game data built into the runner: there is none.
int RunnerGetWADSize();

// Frees what the pre-scan and the walk keep (text copies, the texture id
// list, the deferred chunk records) and puts every global above back to its
// default. Call before the game data buffer is released.
void FINALIZE_Game_File();
