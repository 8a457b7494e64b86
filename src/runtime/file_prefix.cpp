/*
 * Both lookups forward to the save-path code and cache nothing.
 */
#include "runtime/file_prefix.h"

#include "runtime/save_paths.h"

const char* GetFilePrePend()
{
    return sysGetFilePrePend();
}

const char* GetSavePrePend()
{
    return sysGetSavePrePend();
}
