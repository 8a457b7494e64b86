#include "data/save_area.h"

namespace {

// Constant-initialised, so a lookup installed by another file's start-up
// code is never overwritten by this file's own initialisation.
constinit SaveAreaLookup s_filePrefix = nullptr;
constinit SaveAreaLookup s_savePrefix = nullptr;

}  // namespace

void SetSaveAreaLookups(SaveAreaLookup filePrefix, SaveAreaLookup savePrefix)
{
    s_filePrefix = filePrefix;
    s_savePrefix = savePrefix;
}

const char* GetFilePrePend()
{
    return s_filePrefix != nullptr ? s_filePrefix() : nullptr;
}

const char* GetSavePrePend()
{
    return s_savePrefix != nullptr ? s_savePrefix() : nullptr;
}
