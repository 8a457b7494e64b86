#include "data/builtins_file_formats.h"

#include "code/builtin_accessor.h"

// Pending: these built-ins are being built.
FUNCTION_NOT_AVAILABLE(F_IniOpenFromString, "ini_open_from_string")
FUNCTION_NOT_AVAILABLE(F_IniOpen, "ini_open")
FUNCTION_NOT_AVAILABLE(F_IniClose, "ini_close")
FUNCTION_NOT_AVAILABLE(F_IniReadString, "ini_read_string")
FUNCTION_NOT_AVAILABLE(F_IniReadReal, "ini_read_real")
FUNCTION_NOT_AVAILABLE(F_IniWriteString, "ini_write_string")
FUNCTION_NOT_AVAILABLE(F_IniWriteReal, "ini_write_real")
FUNCTION_NOT_AVAILABLE(F_IniKeyExists, "ini_key_exists")
FUNCTION_NOT_AVAILABLE(F_IniSectionExists, "ini_section_exists")
FUNCTION_NOT_AVAILABLE(F_IniKeyDelete, "ini_key_delete")
FUNCTION_NOT_AVAILABLE(F_IniSectionDelete, "ini_section_delete")
FUNCTION_NOT_AVAILABLE(F_ZipUnzip, "zip_unzip")
FUNCTION_NOT_AVAILABLE(F_LoadCsv, "load_csv")
