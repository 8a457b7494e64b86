#pragma once
// The loaded game data and the compiled game's code table, as the chunk
// loader leaves them for the code-execution layer. Offsets stored inside the
// game data are relative to g_pWADBaseAddress; an offset of 0 means none.
#include <cstdint>

#include "data/chunk_reader.h"
#include "value/game_format.h"

class CInstance;


// The code entries of the CODE chunk: g_nQXCode 32-bit offsets (relative to
// g_pWADBaseAddress, 0 for none) stored inside the game data. In compiled
// mode g_nQXCode is the compiled game's code count and g_ppQXCode is unused.
extern uint32_t* g_ppQXCode;
extern int g_nQXCode;

// Set when the game data's byte-code version is above 14: code entries then
// carry locals, argument count, flags and a sub-function offset.
extern bool g_subFunctionsOption;

// The two ways game code can run, decided while the header is read: the
// code is compiled into the program, or the data carries a CODE chunk.
extern bool g_fQXC;
extern bool g_fCompiledToVM;

// The debug data, when a debug information file was loaded: one 32-bit
// offset per code index in each table, relative to g_pDEBUGBaseAddress,
// pointing into the debug data of g_DEBUGLength bytes.
extern uint32_t* g_ppDebugInfo;
extern uint32_t* g_ppDebugScript;
extern uint8_t* g_pDEBUGBaseAddress;
extern uint32_t g_DEBUGLength;

// An event or room-creation function of the compiled game.
typedef void (*PFUNC_ZVL)(CInstance* self, CInstance* other);

// One entry of the compiled game's code table, by code index. A script's
// entry holds its function in the script form (self, other, result,
// argument count, arguments) cast to PFUNC_ZVL; the scripts cast it back.
struct ZVLFuncEntry {
    const char* pName;
    PFUNC_ZVL pFunc;
};

// The runner's pointer to the compiled game's code table (the game's own
// table keeps the name g_ZVLFuncs), g_nQXCode entries; null without compiled
// code.
extern ZVLFuncEntry* g_pZVLFuncs;
