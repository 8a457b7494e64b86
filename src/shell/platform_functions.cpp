#include "shell/platform_functions.h"

#include "config/rom_disk.h"
#include "shell/achievement_cache.h"

// The achievement cache is written one last time.
void QuitQuixFunctions() { FlushAchievementCache(); }

// Releases what the runner keeps for the whole process: the unpacked
// built-in files.
void FINALIZE_All()
{
    FINALIZE_RomDisk();
}
