#pragma once
// The game's side of the hand-over: its entry point and the tables that it
// hands to the runner.
#include "code/game_data.h"
#include "code/llvm_handover.h"

struct SQXStackTrace;

// The game's code table by code index (no terminator: nCode bounds it), its
// variable table and its built-in table (both null-terminated).
extern ZVLFuncEntry g_ZVLFuncs[];
extern SLLVMVar* g_Vars[];
extern SLLVMFunc* g_Funcs[];

// The head of the compiled functions' call chain (null between calls).
extern SQXStackTrace* g_pQXStackTraceStart;

// Fills the runner's record with the game's tables and counts. Allocates
// nothing and stores the same values on every call.
void InitLLVM(SLLVMVars* vars);
