/*
 * Storage for the code-table and debug-data globals, which all start null, zero or false until a
 * load fills them.
 */
#include "code/game_data.h"

uint32_t* g_ppQXCode = nullptr;
int g_nQXCode = 0;
bool g_subFunctionsOption = false;

bool g_fQXC = false;
bool g_fCompiledToVM = false;

uint32_t* g_ppDebugInfo = nullptr;
uint32_t* g_ppDebugScript = nullptr;
uint8_t* g_pDEBUGBaseAddress = nullptr;
uint32_t g_DEBUGLength = 0;

ZVLFuncEntry* g_pZVLFuncs = nullptr;
