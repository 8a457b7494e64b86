#pragma once
// The byte-code side of the game data: the code chunk (CODE) with its
// entries and the translation of older byte code, the variable chunk (VARI)
// and the function chunk (FUNC) whose records carry chains of references
// that are patched into the byte code, and the debug information file.
//
// A reference chain threads through the byte code: each reference is the
// file offset of an instruction whose 4-byte operand, before patching,
// holds the distance in bytes to the next reference of the same record
// (variables: the low 28 bits in the newer layout, 29 in the older, with
// flag bits above; functions: the whole word). Patching replaces the
// distance with the variable's or function's id and keeps the flag bits.
//
// Every chain is checked before anything is written: each reference must
// be an instruction with a 4-byte operand inside a code entry's byte code,
// no operand may be reached twice (a loop, or two chains through one
// operand), and the count may not run the chain outside the code. A chunk
// that fails a check is refused with a console line and left unchanged. A
// name the runner cannot bind is reported as a load error and refuses the
// load too: no operand is ever left holding an id of -1.
#include <cstdint>
#include <string>

// Older opcode -> opcode, for byte code of header versions up to 14. The six
// older comparisons (17 to 22) all become the single compare (21).
extern const int g_o2nIns[32];

// Local-variable count of the newer variable chunk.
extern int g_nLocalVariables;

// The debug information file, when one was loaded: its bytes (owned here
// when LoadDebugFile read them), its size and its name. The per-code tables
// g_ppDebugInfo and g_ppDebugScript and the base g_pDEBUGBaseAddress live in
// game_data.h; the room instances' names are here: g_DebugInstNameCount
// offsets, each of a word that holds the offset of an instance's name.
extern uint8_t* g_pDebugFile;
extern uint32_t g_DebugFileSize;
extern char* g_pGameDBGName;
extern uint32_t* g_ppDebugInstNames;
extern int g_DebugInstNameCount;

// CODE in the pre-scan: g_nQXCode = the entry count, g_ppQXCode = the offset
// list, g_fCompiledToVM set. When an entry holds byte code, a compiled game
// handed over at start-up steps aside (FINALIZE_LLVM): the data decides the
// mode. A hand-over of variable and built-in records without a code table
// stays (native functions beside byte code need their records bound).
// Otherwise, in a compiled game (g_fQXC) only the flag is set and the count
// stays the compiled table's. False when the list does not fit the chunk.
bool Code_Load(unsigned char* body, unsigned length, unsigned char* file);

// CODE in the walk: checks every entry's byte code (each instruction and its
// operand inside the entry) and, for header versions up to 14, translates it
// to the current opcode numbering in place. Newer-layout sub-function
// entries (inside another entry's code) are left to their parent. False,
// with nothing changed, when an entry is malformed.
bool Code_Patch(unsigned char* body, unsigned length, unsigned char* file);

// The offset of the instruction after the one at offset in code.
int Code_Patch_Instruction(const unsigned char* code, int offset);

// One older instruction word in the current numbering.
uint32_t RewriteOldWord(uint32_t word);
// Translates the instruction at offset and gives the next one's offset.
int RewriteOldCodeInstruction(unsigned char* code, int offset);
// Translates length bytes of older byte code in place. Stops before an
// instruction whose operand would run past the end, and then is false.
bool RewriteOldCode(unsigned char* code, int length);

// VARI: binds every variable record and patches its chain. Chooses the
// layout by the header version (g_subFunctionsOption); the newer layout
// sizes the variable tables from the chunk's counts first.
bool VARI_Load(unsigned char* body, unsigned length, unsigned char* file);
bool OLD_VARI_Load(unsigned char* body, unsigned length, unsigned char* file);

// FUNC: binds every function record and patches its chain; the newer layout
// then reads the local-variable names that follow the records.
bool FUNC_Load(unsigned char* body, unsigned length, unsigned char* file);
bool OLD_FUNC_Load(unsigned char* body, unsigned length, unsigned char* file);

// Forgets which operands have been patched (kept between the variable and
// the function chunk of one file). Called when a new file is scanned.
void Code_Chunks_Reset();

// The debug file of a game file: its path with the extension of its last
// path component replaced by ".qxdebug"; empty when that component has no
// ".".
std::string DebugFileNameFor(const char* gamePath);

// Reads the debug file of the game file at gamePath, when there is one, and
// applies it. False when there is none (not an error: code then runs without
// source text) or it is refused (with a console line).
bool LoadDebugFile(const char* gamePath);

// Walks a debug file in memory (not copied; it must outlive its use): the
// DBGI, SCPT and INST chunks set the tables above, other chunks are passed
// over. False, with a console line and the tables left empty, for a file
// that is not a whole container or a chunk whose lists or records do not lie
// inside it.
bool LoadDebugInfo(void* file, unsigned length);
bool DebugInfo_Load(unsigned char* body, unsigned length, unsigned char* file);
bool DebugScript_Load(unsigned char* body, unsigned length, unsigned char* file);
bool DebugInstNames_Load(unsigned char* body, unsigned length, unsigned char* file);

// Releases the debug file and empties every debug table.
void FINALIZE_Debug_File();
