// The file area's registration, and the process and environment built-ins:
// starting other programs (always refused), the runner's command line and
// environment variables. The file, INI, JSON, zip and CSV bodies live beside
// the code they call; they are registered here, in the area's order.
#include "runtime/builtins_process.h"

#include <string>

#include "code/builtin_accessor.h"
#include "code/function_table.h"
#include "platform/os.h"
#include "runtime/command_line.h"
#include "value/console.h"
#include "value/conversion.h"
#include "value/rvalue.h"
#include "data/builtins_file.h"
#include "data/builtins_file_formats.h"
#include "data/builtins_json.h"
#include "net/builtins_http.h"

namespace {

// The runner never starts other programs on behalf of game code: a program
// name from game data would otherwise run with the user's rights. Both
// answer -1 and say so on the debug console.
void RefuseExecute(RValue& result, const char* program)
{
    // A null name is printed as an empty string, because handing null to %s is undefined. For the
    // name tool the console shows "Cannot execute tool".
    dbg_csol->Output("Cannot execute %s\n", program != nullptr ? program : "");
    Builtin_SetReal(&result, -1.0);
}

void F_ExecuteProgram(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    // This 0 never reaches the game: RefuseExecute always runs next and replaces it with -1, even
    // when the name is null or empty.
    Builtin_SetReal(&result, 0.0);
    // Only the program name is read; the other two of the three registered arguments are ignored.
    RefuseExecute(result, QXGetString(args, 0));
}

void F_ExecuteShell(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    // Needed here, unlike in F_ExecuteProgram, because the early return below leaves this 0 as the
    // answer.
    Builtin_SetReal(&result, 0.0);
    const char* target = QXGetString(args, 0);
    // An empty or null target counts as nothing to run: the game gets 0 and the console stays
    // silent. Any other target gets -1 and a console line.
    if (target == nullptr || target[0] == '\0') return;
    RefuseExecute(result, target);
}

void F_ParameterCount(RValue& result, CInstance*, CInstance*, int, RValue*)
{
    // The count is given as it stands, without the kMaxArgs limit that F_ParameterString applies
    // to its index.
    Builtin_SetReal(&result, g_nArgC);
}

void F_ParameterString(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    const int i = QXGetInt32(args, 0);
    // The index is used only after all three tests pass. With g_nArgC at 3, indexes 0 to 2 give
    // their text, while -1 and 3 give an empty string. The kMaxArgs test still holds the index
    // down if g_nArgC is larger.
    Builtin_SetString(&result, i >= 0 && i < g_nArgC && i < kMaxArgs ? g_pArgV[i] : "");
}

void F_EnvironmentGetVariable(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    std::string value;
    const char* name = QXGetString(args, 0);
    // The null test comes first, so the platform call never sees a null name. Clearing on failure
    // drops anything the call may have left in value; a variable that is not set therefore reads
    // the same as one set to nothing.
    if (name == nullptr || !platform::EnvironmentVariable(name, &value)) value.clear();
    Builtin_SetString(&result, value.c_str());
}

}  // namespace

// Does more than register: it also resets the file slots, so it belongs to startup, before game
// code can open a file.
void InitFileFunctions()
{
    // Puts the slot table in a known state before any function that uses a slot can be called.
    File_ClearSlots();
    Function_Add("file_bin_open", F_FileBinOpen, 2, false);
    Function_Add("file_bin_rewrite", F_FileBinRewrite, 1, false);
    Function_Add("file_bin_close", F_FileBinClose, 1, false);
    Function_Add("file_bin_position", F_FileBinPosition, 1, false);
    Function_Add("file_bin_size", F_FileBinSize, 1, false);
    Function_Add("file_bin_seek", F_FileBinSeek, 2, false);
    Function_Add("file_bin_read_byte", F_FileBinReadByte, 1, false);
    Function_Add("file_bin_write_byte", F_FileBinWriteByte, 2, false);
    Function_Add("file_text_open_from_string", F_FileTextOpenFromString, 1, false);
    Function_Add("file_text_open_read", F_FileTextOpenRead, 1, false);
    Function_Add("file_text_open_write", F_FileTextOpenWrite, 1, false);
    Function_Add("file_text_open_append", F_FileTextOpenAppend, 1, false);
    Function_Add("file_text_close", F_FileTextClose, 1, false);
    Function_Add("file_text_read_string", F_FileTextReadString, 1, false);
    Function_Add("file_text_read_real", F_FileTextReadReal, 1, false);
    Function_Add("file_text_readln", F_FileTextReadln, 1, false);
    Function_Add("file_text_eof", F_FileTextEof, 1, false);
    Function_Add("file_text_eoln", F_FileTextEoln, 1, false);
    Function_Add("file_text_write_string", F_FileTextWriteString, 2, false);
    Function_Add("file_text_write_real", F_FileTextWriteReal, 2, false);
    Function_Add("file_text_writeln", F_FileTextWriteln, 1, false);
    // This family takes no file handle, so its reads and writes have one argument fewer than the
    // file_text_ ones: file_read_string has 0 against 1, file_write_string 1 against 2. The bodies
    // must keep track of the open file between calls.
    Function_Add("file_open_read", F_FileOpenRead, 1, false);
    Function_Add("file_open_write", F_FileOpenWrite, 1, false);
    Function_Add("file_open_append", F_FileOpenAppend, 1, false);
    Function_Add("file_close", F_FileClose, 0, false);
    Function_Add("file_read_string", F_FileReadString, 0, false);
    Function_Add("file_read_real", F_FileReadReal, 0, false);
    Function_Add("file_readln", F_FileReadln, 0, false);
    Function_Add("file_eof", F_FileEof, 0, false);
    Function_Add("file_write_string", F_FileWriteString, 1, false);
    Function_Add("file_write_real", F_FileWriteReal, 1, false);
    Function_Add("file_writeln", F_FileWriteln, 0, false);
    Function_Add("file_exists", F_FileExists, 1, false);
    Function_Add("file_delete", F_FileDelete, 1, false);
    Function_Add("file_rename", F_FileRename, 2, false);
    Function_Add("file_copy", F_FileCopy, 2, false);
    Function_Add("directory_exists", F_DirectoryExists, 1, false);
    Function_Add("directory_create", F_DirectoryCreate, 1, false);
    Function_Add("directory_destroy", F_DirectoryDestroy, 1, false);
    // Only the first call takes arguments. file_find_next and file_find_close have none, so the
    // search in progress has to be remembered outside the call.
    Function_Add("file_find_first", F_FileFindFirst, 2, false);
    Function_Add("file_find_next", F_FileFindNext, 0, false);
    Function_Add("file_find_close", F_FileFindClose, 0, false);
    Function_Add("file_attributes", F_FileAttributes, 2, false);
    Function_Add("filename_name", F_FilenameName, 1, false);
    Function_Add("filename_path", F_FilenamePath, 1, false);
    Function_Add("filename_dir", F_FilenameDir, 1, false);
    Function_Add("filename_drive", F_FilenameDrive, 1, false);
    Function_Add("filename_ext", F_FilenameExt, 1, false);
    Function_Add("filename_change_ext", F_FilenameChangeExt, 2, false);
    // The counts cover arguments that the bodies never read. They still describe how game code
    // calls these functions, so they should not be cut down to one.
    Function_Add("execute_program", F_ExecuteProgram, 3, false);
    Function_Add("execute_shell", F_ExecuteShell, 2, false);
    Function_Add("parameter_count", F_ParameterCount, 0, false);
    Function_Add("parameter_string", F_ParameterString, 1, false);
    Function_Add("environment_get_variable", F_EnvironmentGetVariable, 1, false);
    Function_Add("ini_open_from_string", F_IniOpenFromString, 1, false);
    // Reads, writes and deletes below take section and key names but no handle; they work on
    // whichever INI was opened last through one of the two open calls.
    Function_Add("ini_open", F_IniOpen, 1, false);
    Function_Add("ini_close", F_IniClose, 0, false);
    Function_Add("ini_read_string", F_IniReadString, 3, false);
    Function_Add("ini_read_real", F_IniReadReal, 3, false);
    Function_Add("ini_write_string", F_IniWriteString, 3, false);
    Function_Add("ini_write_real", F_IniWriteReal, 3, false);
    Function_Add("ini_key_exists", F_IniKeyExists, 2, false);
    Function_Add("ini_section_exists", F_IniSectionExists, 1, false);
    Function_Add("ini_key_delete", F_IniKeyDelete, 2, false);
    Function_Add("ini_section_delete", F_IniSectionDelete, 1, false);
    // The HTTP entries are added at this point, between INI and JSON. Moving the call would change
    // the area's registration order.
    InitHttpFunctions();
    Function_Add("json_encode", F_JsonEncode, 1, false);
    Function_Add("json_decode", F_JsonDecode, 1, false);
    Function_Add("zip_unzip", F_ZipUnzip, 2, false);
    Function_Add("load_csv", F_LoadCsv, 1, false);
}
