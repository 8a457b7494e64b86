#pragma once
// The hand-over from the compiled game: the game's native functions are
// linked into the runner, and the game tells the runner about them through
// one record that points at three tables of its own (code, variables,
// built-ins). The runner asks for the record at start-up, then binds names
// in both directions while the game data loads: the game's variables get
// their slots, the global object is made, and the variable and built-in
// records receive the runner's ids.
//
// The engine does not know which game it runs: the program that links a
// game sets g_pfnInitLLVM to that game's InitLLVM (the runner's main does,
// tests set their own). Without a hook there is no compiled game.
#include <cstdint>

struct SQXStackTrace;
struct ZVLFuncEntry;

// A variable of the compiled game: its name and, as linked, its fixed slot
// (-1 for a name the runner resolves at load); after loading, the runner's
// variable id for the name.
struct SLLVMVar {
    const char* pName;
    int32_t val;
};

// A built-in function the compiled game calls by number: its name and, once
// bound, the runner's function id (0 as linked).
struct SLLVMFunc {
    const char* pName;
    int32_t val;
};

// The record the game fills in InitLLVM. Pointers are the platform's
// pointers, counts are 32-bit.
struct SLLVMVars {
    uint8_t* pWadData;              // game data built into the program, or null
    int32_t nWadLength;             // its length (used only with pWadData)
    int32_t nGlobals;               // slots of the global object
    int32_t nInstances;             // slots of every instance
    int32_t nCode;                  // entries of the code table
    SLLVMVar** ppVars;              // null-terminated table of variable records
    SLLVMFunc** ppFuncs;            // null-terminated table of built-in records
    ZVLFuncEntry* pCode;            // nCode entries by code index, no terminator
    SQXStackTrace** ppStackTrace;   // the game's head pointer of its call chain
};

// The game's entry point, set by the program that links a game; null: the
// runner runs without compiled code.
extern void (*g_pfnInitLLVM)(SLLVMVars* vars);

// The record (owned here) once the game has filled it; null without a game.
extern SLLVMVars* g_pLLVMVars;

// Allocates the record and calls the game's InitLLVM through the hook, then
// takes its code table (g_pZVLFuncs, g_nQXCode, compiled mode g_fQXC) and
// its stack-trace anchor. Without a hook the record stays null. Calling it
// again replaces the record.
void LLVM_Init();

// The first binding, before the chunk walk: takes the record's slot counts,
// names the instance and global slots after the variable table, resolves
// the records marked -1 to built-in variables. Then makes the global object
// (every walk, with or without a compiled game). False, with the problem on
// dbg_csol and standard error, when the tables cannot be bound (a record
// without a name, a fixed slot outside the slot counts, a table shorter
// than the counts).
bool LLVM_FirstBinding();

// The second binding, after the chunk walk: every variable record receives
// the runner's variable id for its name and every built-in record the
// function id for its name. Then every code index the walk loaded is
// checked against the code table. False, with the offending name or index
// on dbg_csol and standard error, when a variable or built-in name is
// unknown to the runner or a code index lies outside the table: calling
// through either would crash.
bool LLVM_SecondBinding();

// True when the code index names an entry of the compiled game's code table.
bool LLVM_CodeIndexValid(int index);

// Makes the global object: max(global count, instance count) unset slots,
// in the oldest generation and its root set, heading the scope chain. An
// earlier global object is freed first.
void LLVM_CreateGlobalObject();
// Frees the global object, if any, and clears the scope head.
void LLVM_FreeGlobalObject();

// Frees the record and forgets the compiled game's tables.
void FINALIZE_LLVM();
