#include "shell/platform_functions.h"

#include "runtime/rom_disk.h"

// The platform-service built-ins are not written yet: they hold nothing.
void QuitQuixFunctions() {}

// Releases what the runner keeps for the whole process: the unpacked
// built-in files.
void FINALIZE_All()
{
    FINALIZE_RomDisk();
}
