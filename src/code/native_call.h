#pragma once
// Calls into native shared libraries that ship with the game: the table of
// defined native functions, where a library is looked for, the signatures
// that can be called and how values cross over. Extension packages bind
// their functions here at preparation, and the external_* built-ins let
// game code define and call functions itself. Main thread only.
#include <cstdint>

struct RValue;

// Set by the command-line option -ext: no native function is ever called,
// and every call yields the real 0.
extern bool ExtDisabled;

// At most this many arguments; from kNativeMaxMixedArgs + 1 on, every
// argument must be a real.
constexpr int kNativeMaxArgs = 16;
constexpr int kNativeMaxMixedArgs = 4;

// One defined native function. Records are never removed: an index, once
// given out, names the same function for the whole run.
struct DLL_RFunction {
    char* m_libraryPath;  // the path that opened (owned)
    void* m_library;      // null once the library was closed
    char* m_symbolName;   // owned
    void* m_symbol;
    int32_t m_convention;  // 0 C convention, 1 standard call (the same here)
    int32_t m_argCount;    // 0 .. 16
    int32_t m_argKinds[kNativeMaxArgs];  // 1 string, 0 real
    int32_t m_resultKind;                // 1 string, 0 real
    char* m_requestedName;  // the file name the definition asked for (owned)
};

// Looks a library up by its file name and opens it (or reuses the handle of
// an earlier definition from the same path). Only a plain file name is
// taken (no folder part, no ".."); the library is looked for beside the
// game data file, then beside the executable, never in the save area.
// Writes the path it tried into `path` (`size` bytes). Null when it cannot
// be opened, after the release console got "error trying to load %s - %s\n".
void* TryLoadModule(const char* name, char* path, int size);

// Defines a native function and returns its index, or -1. `flags` holds at
// least `argc` entries (1 string argument, 0 real); resultFlag 1 means a
// string result.
int DLL_Define(const char* file, const char* symbol, int convention, int argc, const int* flags, int resultFlag);

// Calls function `index` with `argc` values from `args`; result (whose
// content is released first) becomes the function's value, the real 0 when
// nothing could be called.
void DLL_Call(int index, int argc, RValue* args, RValue* result);

// Closes the library opened from `path`, or defined under that file name;
// its functions stay defined but are refused from then on.
void DLL_Free(const char* path);

// The number of defined functions and one of them (null outside the table).
int DLL_FunctionCount();
const DLL_RFunction* DLL_Function(int index);
