#pragma once
// Scripts: named pieces of game code that take arguments and return a
// value. The table is filled from the game data's SCPT chunk; each script
// is bound to a function of the compiled game (compiled mode), to a
// byte-code object (byte-code mode), or keeps its source text, which this
// runner stores but cannot run. Scripts are addressed by index.
#include <cstdint>
#include <string>

#include "value/rvalue.h"

class CCode;
class CInstance;
struct ZVLFuncEntry;

// An argument array: a length and the cells.
struct DynamicArrayOfRValue {
    int length;
    RValue* arr;
};

// The script form of a compiled game function: it writes the script's
// value into result. args holds argc pointers to the argument values.
using PFUNC_ZVL_SCRIPT = void (*)(CInstance* self, CInstance* other, RValue* result, int argc, RValue** args);

// The most arguments a script call passes; a compiled script may read this
// many argument pointers whatever the count, so the pointer array it gets
// is always this long (the cells past the count are undefined).
constexpr int kScriptMaxArguments = 16;

class CScript {
public:
    CScript() = default;
    virtual ~CScript();
    CScript(const CScript&) = delete;
    CScript& operator=(const CScript&) = delete;

    // The byte-code object (null in compiled mode and before preparation).
    CCode* GetCode() const { return m_code; }
    // Binds the script to its code; false when it has none to bind to.
    bool Compile();
    // The stored source text; "" when the game data gave a code index.
    const char* GetText() const { return m_text.c_str(); }

    CCode* m_code = nullptr;               // owned
    ZVLFuncEntry* m_compiled = nullptr;    // the compiled game's entry
    int32_t m_codeIndex = -1;              // compiled and byte-code modes
    std::string m_text;                    // source-text mode
    const char* m_pName = "";              // points into the game data
};

// Empties the table (before a chunk walk).
void Script_Init();
// Reads the SCPT chunk body (body, length) inside the game data that starts
// at file. False, with the refused chunk named on stderr, for damaged data.
bool Script_Load(unsigned char* body, unsigned length, unsigned char* file);

int Script_Number();
// The script at index, or null.
CScript* Script_Data(int index);
bool Script_Exists(int index);
// The script's name, or "<undefined>" for an index without a script.
const char* Script_Name(int index);
// The index of the script with that exact (case-sensitive) name; when two
// scripts share a name the higher index wins. -1 when none, or for a null
// name.
int Script_Find(const char* name);

// Runs script index on self/other with argc arguments from args (null for
// none; argc is cut to the array's length). The arguments are consumed:
// every cell passed is undefined afterwards. False when the index has no
// script.
bool Script_Perform(int index, CInstance* self, CInstance* other, int argc, RValue* result,
                    DynamicArrayOfRValue* args);

// Runs script index on self (as self and other) with no arguments and drops
// its result: for scripts run for their effect, such as layer and camera
// scripts.
void Script_PerformDroppingResult(int index, CInstance* self);

// Releases the script table at the end of a game.
void FINALIZE_Script_Main();

// Binds every script to its code and runs the global initialisation code;
// false, with a compilation error shown, when a script cannot be bound.
bool Script_Prepare();
