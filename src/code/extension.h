#pragma once
// The extension table: the packages read from the game data's extension
// chunk, and the call table that maps each extension function id to the
// native function bound for it at preparation. Extension function id n has
// the function id FUNCTION_ID_EXTENSION_BASE + n. Main thread only.
#include <cstdint>

class CExtensionPackage;
struct RValue;

// A package whose folder is exactly this takes no part in the game.
constexpr const char* kExtensionReservedFolder = "QuixGames";

// Reads the EXTN chunk body (body, length) inside the game data that starts
// at file into the table (replacing what it held). Every offset, count and
// text is checked against the game data (ChunkReader); a damaged chunk is
// refused with the chunk named on stderr, leaving the table empty: false.
bool Extension_Load(unsigned char* body, unsigned length, unsigned char* file);

// Adds the packages' constants, builds the call tables, opens the libraries
// and binds every exported function. A library or symbol that cannot be
// found does not stop the game: calls to that function yield 0.
bool Extension_Prepare();
// Runs the packages' initialisation (finalisation) functions, packages in
// slot order and files in order; false, after an error report, when one
// cannot be found or a script fails.
bool Extension_Initialize();
bool Extension_Finalize();

// Calls extension function id (0 for the first); false, leaving result as
// it was, when no function has that id.
bool Extension_Call_DLL_Function(int id, int argc, RValue* args, RValue* result);

// The id of the first function with that exact name; -1 when none.
int Extension_Function_GetId(const char* name);
// The argument count of the first function with that id; -100 when none.
int Extension_Function_GetArguments(int id);

// The table as loaded: slot count and package (null for an empty slot or a
// package removed at preparation).
int Extension_Count();
CExtensionPackage* Extension_Package(int slot);
// The highest function id of the prepared packages, and the native index
// bound for an id (-1 unbound) and whether the id has a function.
int Extension_MaxFunction();
int Extension_CallIndex(int id);
bool Extension_HasFunction(int id);

// Frees every package and both call tables: the table is empty again.
void Extension_Clear();
