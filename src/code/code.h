#pragma once
// Code objects: every piece of game code the engine runs on its own
// initiative (an event, a timeline moment, a room's or an instance's
// creation code, a script body, the global initialisation) is a CCode made
// from a code index. It runs as a function of the compiled game, as byte
// code, or, for a constant, by handing over a stored value.
#include <cstdint>

#include "value/rvalue.h"

class CInstance;
class VMBuffer;
struct ZVLFuncEntry;

// Code object kinds. Kinds 1 and 2 are both code and run alike (the
// constructor's flag picks one); kind 3 delivers m_value.
enum : int32_t {
    CODE_KIND_CODE = 1,
    CODE_KIND_CODE_FLAGGED = 2,
    CODE_KIND_CONSTANT = 3,
};

class CCode {
public:
    // A code object for a code index, read from the compiled game's code
    // table or from the game data's code entry. An index without code gives
    // a code object that runs as nothing; a code entry that does not lie
    // inside the game data is reported as a fatal load error and also gives
    // one. An index of 0 or more puts the object on the list of all code
    // objects.
    CCode(int index, bool flag);
    // Leaves the list of all code objects (unless m_keep) and releases the
    // value. The buffers stay: they live until FINALIZE_Code_Main.
    virtual ~CCode();
    CCode(const CCode&) = delete;
    CCode& operator=(const CCode&) = delete;

    // The source text: from the debug data when loaded, "" in compiled mode
    // and for an index without code, null for byte code without debug data.
    const char* GetText() const { return m_pText; }

    CCode* m_pNext;               // next in the list of all code objects
    int32_t m_kind;               // CODE_KIND_*
    const char* m_pText;          // borrowed
    RValue m_value;               // what a kind-3 object delivers; the number 0 at first
    VMBuffer* m_pVM;              // instruction words (byte-code mode), or null
    VMBuffer* m_pVMDebugInfo;     // debug-info words (byte code with debug data), or null
    const char* m_pName;          // borrowed: the entry's or the compiled function's name
    int32_t m_index;              // the code index
    ZVLFuncEntry* m_pFunc;        // the compiled game's entry (compiled mode), or null
    bool m_keep;                  // leave the list alone on destruction
    int32_t m_subFunctionOffset;  // byte offset where this code starts in its words
    int32_t m_localsCount;
    int32_t m_argumentCount;
    int32_t m_flags;              // 1 arguments object, 2 locals outlive the call, 4 no locals object
};

// The list of all code objects, newest first, and its length.
extern CCode* g_pFirstCode;
extern int g_TotalCodeBlocks;

// The code-entry table: rooms keep their creation codes and their
// instances' creation codes as positions in it. It owns its code objects.
extern CCode** g_ppCodeEntries;
extern int g_nCodeEntries;    // capacity
extern int g_nCodeCurrEntry;  // entries in use

// The relative switch of the action built-ins.
extern bool Argument_Relative;
// The arguments of the script or code that runs, and their number; saved
// and restored by every path that runs code.
extern RValue* Argument;
extern int g_ArgumentCount;

// Appends a code object for a code index to the code-entry table (a null
// entry for the index 0xFFFFFFFF, or when the game runs no code) and
// returns its position.
int Code_CreateEntry(unsigned index, bool flag);

// Checks the byte code of every code entry of the loaded game data (after
// the function chunk has bound the calls' ids). A stream that fails the
// check is refused with a line on stderr naming the entry and the fault;
// its code objects, those made already and those made later, run as
// nothing. Byte-code mode only; the game goes on loading.
void Code_CheckByteCode();
// The code object at a position, null outside the table.
CCode* Code_GetEntry(int position);

// Runs a code object for self and other. Compiled code is called with
// (self, other) and leaves result alone; byte code runs in the interpreter
// (VM::Exec), which leaves in result the value the code leaves on its
// stack, if any; a constant is copied into result (what result held is
// released first). Code_Error_Occured is cleared first and tells afterwards
// whether an error was reported. Returns true. pass is handed to the
// interpreter untouched.
bool Code_Execute(CInstance* self, CInstance* other, CCode* code, RValue* result, int pass);
// The same for a script's code: the running script's arguments (Argument,
// g_ArgumentCount, set by the caller) become the run's arguments.
bool Code_Execute_Special(CInstance* self, CInstance* other, CCode* code, RValue* result, int pass);

int Code_Main_GET_Argument_Relative();
// Sets the switch when value is 1, clears it otherwise.
void Code_Main_SET_Argument_Relative(int value);

// Deletes the code-entry table's code objects and frees the table, and
// releases every buffer that code objects made; code objects still alive
// lose their buffers.
void FINALIZE_Code_Main();
