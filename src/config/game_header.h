#pragma once
// What the game data's header and the pre-scan read about the game: its
// identity, the window it asks for, the format versions, and the tables the
// walk keeps pointing into the game data (runtime/game_file.h reads them).
#include <cstdint>
#include <vector>

// The game data file in memory and its length in bytes; g_GameFileSize is
// the length + 128. Null and 0 when no file is loaded. The loader
// (runtime/game_load.h) reads the file and owns the buffer, a memory-manager
// block, except when the compiled game carries its game data itself (the
// buffer is then the game's).
extern uint8_t* g_pGameFileBuffer;
extern int g_GameFileLength;
extern int g_GameFileSize;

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

// Chunks kept for later: the sound chunks of a game of the legacy sound
// layer, which that layer reads when it starts. The walk records where each
// one is and says so on init_csol.
struct DeferredChunk {
    char tag[5];
    uint8_t* body;
    uint32_t length;
};
extern std::vector<DeferredChunk> g_DeferredChunks;
