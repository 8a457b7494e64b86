#include "config/save_paths.h"

#include <algorithm>
#include <cstring>

#include "data/save_area.h"
#include "platform/files.h"
#include "platform/os.h"
#include "config/game_header.h"
#include "config/game_identity.h"
#include "value/console.h"
#include "value/memory_manager.h"

char* g_pGameName = nullptr;
char* g_pGameFileName = nullptr;
char* g_pOrigName = nullptr;
char* g_pWorkingDirectory = nullptr;
bool g_InitFilePathBuffer = false;

namespace {

// The prefixes, valid while g_InitFilePathBuffer is set.
std::string s_filePrefix = "/";
std::string s_savePrefix = "/";

// The game file's folder with a trailing "/", from g_pGameName. A bare file
// name lies in the current folder, and with no game named the game file is
// the one shipped beside the executable; the prefix is never "/" unless the
// game file really lies there, so that names mapped into the bundle cannot
// reach the whole file system.
std::string FilePrefixOf(const char* game)
{
    if (game == nullptr || game[0] == '\0') return ShellBundleFolder() + "/";
    const char* separator = std::strrchr(game, '/');
    if (separator == nullptr) separator = std::strrchr(game, '\\');
    if (separator == nullptr) {
        const std::string here = platform::CurrentFolder();
        return here.empty() ? ShellBundleFolder() + "/" : here + "/";
    }
    if (separator == game) return "/";
    return std::string(game, static_cast<size_t>(separator - game)) + "/";
}

// The lower floors (memory streams, image writing) map names through these
// folders; they are installed as the program starts, before any file is
// read or written.
[[maybe_unused]] const bool s_saveAreaInstalled = (SetSaveAreaLookups(sysGetFilePrePend, sysGetSavePrePend), true);

// Relative game names hang under the working directory; the file layer
// makes them absolute with GetFullPathName.
const char* WorkingDirectoryLookup()
{
    return g_pWorkingDirectory;
}
[[maybe_unused]] const bool s_savePathsInstalled =
    (SetSavePathLookups(WorkingDirectoryLookup, GetFullPathName), true);

}  // namespace

std::string ShellGameFolderName()
{
    std::string name;
    if (g_pGameDisplayName != nullptr && g_pGameDisplayName[0] != '\0')
        name = g_pGameDisplayName;
    else if (Shell_GameName()[0] != '\0')
        name = Shell_GameName();
    for (char& c : name)
        if (c == '/' || c == '\\') c = '_';
    if (name.empty() || name == "." || name == "..") name = ShellDefaultGameName();
    return name;
}

std::string pathForDataFile()
{
    return platform::SaveAreaFolder(ShellGameFolderName());
}

const char* sysGetFilePrePend()
{
    if (!g_InitFilePathBuffer) {
        s_filePrefix = FilePrefixOf(g_pGameName);
        s_savePrefix = pathForDataFile() + "/";
        g_InitFilePathBuffer = true;
    }
    return s_filePrefix.c_str();
}

const char* sysGetSavePrePend()
{
    sysGetFilePrePend();
    return s_savePrefix.c_str();
}

void GetFullPathName(const char* name, char* out, int size)
{
    if (out == nullptr || size <= 0) return;
    if (name == nullptr) name = "";
    std::string path;
    if (name[0] == '/') {
        path = name;
    } else {
        const char* base = g_pWorkingDirectory != nullptr && g_pWorkingDirectory[0] != '\0' ? g_pWorkingDirectory
                                                                                          : sysGetFilePrePend();
        path = platform::JoinPath(base, name);
    }
    if (!path.empty() && path[0] == '~' && (path.size() == 1 || path[1] == '/'))
        path = platform::HomeFolder() + path.substr(1);
    std::string normal = platform::NormalPath(path);
    while (normal.size() > 1 && normal.back() == '/') normal.pop_back();
    const size_t length = std::min(normal.size(), static_cast<size_t>(size - 1));
    std::memcpy(out, normal.data(), length);
    out[length] = '\0';
}

char* GetCurrentDir()
{
    const std::string path = platform::CurrentFolder();
    auto* copy = static_cast<char*>(MemoryManager::Alloc(path.size() + 1, __FILE__, __LINE__, true));
    std::memcpy(copy, path.c_str(), path.size() + 1);
    return copy;
}

void iDeleteDirectory(const char* path)
{
    if (path == nullptr) return;
    platform::RemoveTree(path);
}

std::string ShellBundleFolder()
{
    return platform::BundleFolder();
}

std::string ShellResolveGamePath(const char* name)
{
    if (name == nullptr || name[0] == '\0') return platform::JoinPath(ShellBundleFolder(), "game.ios");
    if (name[0] == '/') return name;
    const std::string inBundle = platform::JoinPath(ShellBundleFolder(), name);
    if (platform::IsFile(inBundle)) return inBundle;
    const std::string fromHere = platform::AbsolutePath(name);
    return fromHere.empty() ? std::string(name) : fromHere;
}

void SetWorkingDirectory()
{
    if (g_pWorkingDirectory != nullptr) return;
    const char* path = g_pGameFileName != nullptr ? g_pGameFileName : "";
    const char* separator = std::strrchr(path, '/');
    if (separator == nullptr) separator = std::strrchr(path, '\\');
    if (separator == nullptr || separator == path) {
        g_pWorkingDirectory = static_cast<char*>(MemoryManager::Alloc(1, __FILE__, __LINE__, true));
        return;
    }
    const size_t length = static_cast<size_t>(separator - path) + 1;
    g_pWorkingDirectory = static_cast<char*>(MemoryManager::Alloc(length + 1, __FILE__, __LINE__, true));
    std::memcpy(g_pWorkingDirectory, path, length);
    g_pWorkingDirectory[length] = '\0';
    const std::string rule(73, '#');
    init_csol->Output("%s\n", rule.c_str());
    init_csol->Output("####!!!!$$$$$$ pwd - %s\n", g_pWorkingDirectory);
    init_csol->Output("%s\n", rule.c_str());
}

void FreeWorkingDirectory()
{
    MemoryManager::Free(g_pWorkingDirectory);
    g_pWorkingDirectory = nullptr;
}
