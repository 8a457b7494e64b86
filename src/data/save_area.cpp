/*
 * Answers folder and full-path questions through four installed function pointers, calling them
 * afresh each time and storing no result. Without them the folder getters return null, while full
 * paths are still worked out here.
 */
#include "data/save_area.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "platform/files.h"

namespace {

// Constant-initialised, so a lookup installed by another file's start-up
// code is never overwritten by this file's own initialisation.
constinit SaveAreaLookup s_filePrefix = nullptr;
constinit SaveAreaLookup s_savePrefix = nullptr;
constinit SaveAreaLookup s_workingDirectory = nullptr;
constinit FullPathLookup s_fullPath = nullptr;

}  // namespace

void SetSaveAreaLookups(SaveAreaLookup filePrefix, SaveAreaLookup savePrefix)
{
    s_filePrefix = filePrefix;
    s_savePrefix = savePrefix;
}

void SetSavePathLookups(SaveAreaLookup workingDirectory, FullPathLookup fullPath)
{
    s_workingDirectory = workingDirectory;
    s_fullPath = fullPath;
}

const char* GetFilePrePend()
{
    return s_filePrefix != nullptr ? s_filePrefix() : nullptr;
}

const char* GetSavePrePend()
{
    return s_savePrefix != nullptr ? s_savePrefix() : nullptr;
}

const char* GetWorkingDirectoryPrePend()
{
    return s_workingDirectory != nullptr ? s_workingDirectory() : nullptr;
}

void GetFullPathOf(const char* name, char* out, int size)
{
    if (out == nullptr || size <= 0) return;
    if (s_fullPath != nullptr) {
        // The installed function gets name as it came, null included, and must terminate the text
        // itself.
        s_fullPath(name, out, size);
        return;
    }
    if (name == nullptr) name = "";
    // Trailing slashes are then dropped, but a lone "/" stays, as it is the root.
    std::string path = platform::NormalPath(platform::JoinPath(platform::CurrentFolder(), name));
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    // One byte is kept for the terminator: with size 4, "/home" is cut to "/ho".
    const size_t length = std::min(path.size(), static_cast<size_t>(size - 1));
    std::memcpy(out, path.data(), length);
    out[length] = '\0';
}
