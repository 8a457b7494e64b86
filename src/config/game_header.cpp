/*
 * Defines the shared state that describes the loaded game data, with the values that hold until a
 * header is read.
 */
#include "config/game_header.h"

uint8_t* g_pGameFileBuffer = nullptr;
int g_GameFileLength = 0;
int g_GameFileSize = 0;
uint8_t* g_pWADEndAddress = nullptr;

uint8_t* g_pQXHeader = nullptr;
int g_DebugWad = 0;
int g_DebugBuild = 0;
int g_wadVersion = 0;
int g_fileVersion = 0;
char* g_pQuixConfig = nullptr;
char* g_pGameProjectName = nullptr;
char* g_pGameDisplayName = nullptr;
int32_t Game_Id = 0;
uint8_t Game_GUID[16] = {};
int g_InitialScreenSizeX = 800;
int g_InitialScreenSizeY = 480;
// g_ApplicationWidth and g_ApplicationHeight live with the surfaces
// (render/render_target.cpp); the header sets them here.
uint32_t g_InitialScreenFlags = 0;
// Every bit is set, so a test of any classification bit succeeds until a header supplies its own
// mask.
uint64_t g_FunctionClassifications = ~0ull;
int32_t g_SteamAppId = 0;
int32_t g_DebuggerServerPort = 0;
uint8_t* g_pZVS2Header = nullptr;
double g_WadGameSpeed = 60.0;

uint32_t* g_ppQXString = nullptr;
int g_QXStringCount = 0;
uint8_t* g_ppVariables = nullptr;
int g_VariableCount = 0;
int g_numGlobalScripts = 0;
int32_t* g_pGlobalScripts = nullptr;
// Entries hold raw pointers into the game data, so they are usable only while that buffer exists.
std::vector<DeferredChunk> g_DeferredChunks;
