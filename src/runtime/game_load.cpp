#include "runtime/game_load.h"
#include "runtime/language.h"
#include "runtime/options.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>

#include "runtime/game_data.h"
#include "runtime/game_file.h"
#include "shell/executable_path.h"
#include "shell/message.h"
#include "value/console.h"
#include "value/memory_manager.h"
#include "value/ref_string.h"

char* g_pGameName = nullptr;
char* g_pGameFileName = nullptr;
uint8_t* g_pGameFileBuffer = nullptr;
int g_GameFileLength = 0;
int g_GameFileSize = 0;

namespace {

void ReplaceName(char*& name, const char* text)
{
    char* copy = QXStrDup(text);
    MemoryManager::Free(name);
    name = copy;
}

void ReleaseGameFile()
{
    MemoryManager::Free(g_pGameFileBuffer);
    g_pGameFileBuffer = nullptr;
    g_GameFileLength = 0;
    g_GameFileSize = 0;
}

// The game data file's path: the name given with -game, else game.ios in
// the executable's folder.
std::string GameFilePath()
{
    if (g_pGameName != nullptr && g_pGameName[0] != '\0') return g_pGameName;
    std::filesystem::path exe(GetExeName());
    return (exe.parent_path() / "game.ios").string();
}

// Reads the whole file; on failure returns false with the reason in `why`.
bool ReadWholeFile(const std::string& path, std::string& why)
{
    std::error_code error;
    const std::filesystem::file_status status = std::filesystem::status(path, error);
    if (error || !std::filesystem::exists(status)) {
        why = "the game data file " + path + " does not exist";
        return false;
    }
    if (std::filesystem::is_directory(status)) {
        why = path + " is a folder, not a game data file";
        return false;
    }
    FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) {
        why = "the game data file " + path + " cannot be opened: " + std::strerror(errno);
        return false;
    }
    bool ok = false;
    long length = -1;
    if (std::fseek(file, 0, SEEK_END) == 0) length = std::ftell(file);
    if (length < 0 || std::fseek(file, 0, SEEK_SET) != 0) {
        why = "the game data file " + path + " cannot be read";
    } else if (length == 0) {
        why = "the game data file " + path + " is empty";
    } else if (length > kMaxGameFileLength) {
        why = "the game data file " + path + " is too big";
    } else {
        auto* buffer = static_cast<uint8_t*>(MemoryManager::Alloc(static_cast<size_t>(length), __FILE__, __LINE__, false));
        if (std::fread(buffer, 1, static_cast<size_t>(length), file) != static_cast<size_t>(length)) {
            why = "the game data file " + path + " cannot be read";
            MemoryManager::Free(buffer);
        } else {
            g_pGameFileBuffer = buffer;
            g_GameFileLength = static_cast<int>(length);
            g_GameFileSize = g_GameFileLength + 128;
            ok = true;
        }
    }
    std::fclose(file);
    return ok;
}

}  // namespace

bool RunnerLoadGame()
{
    init_csol->Output("RunnerLoadGame: %s\n", g_pGameName != nullptr ? g_pGameName : "");
    const std::string path = GameFilePath();
    init_csol->Output("RunnerLoadGame() - %s\n", path.c_str());
    ReplaceName(g_pGameFileName, path.c_str());
    ReplaceName(g_pGameName, path.c_str());

    init_csol->Output("QXG Game launching. Game file: %s\n", path.c_str());
    init_csol->Output("Reading File %s\n", path.c_str());
    ReleaseGameFile();
    std::string why;
    if (!ReadWholeFile(path, why)) {
        rel_csol->Output("FAILED to load File %s\n", path.c_str());
        rel_csol->Output("Cannot start: %s\n", why.c_str());
        char message[1024];
        std::snprintf(message, sizeof message, "Unable to find game!!: %s", path.c_str());
        ShowMessage(message);
        return false;
    }
    init_csol->Output("Loaded File %s(%d)\n", path.c_str(), g_GameFileLength);
    if (g_GameFileLength >= 4 && (std::memcmp(g_pGameFileBuffer, "FORM", 4) == 0 ||
                                  std::memcmp(g_pGameFileBuffer, "MROF", 4) == 0)) {
        init_csol->Output("%s", "IFF wad found\n");
    }
    return true;
}

// The graphics device is not opened yet (the runner runs headless): the
// resources have no textures to make.
bool InitGraphics()
{
    return true;
}

// The resources the walk loads (objects, rooms, scripts, sounds) are not
// prepared yet; there is nothing that could fail.
bool PrepareGame()
{
    return true;
}

void FINALIZE_Runner_Form()
{
    // The walk's tables, the options and the languages point into the
    // buffer: drop them first.
    FINALIZE_Game_File();
    Option_Quit();
    FINALIZE_Language();
    if (g_pWADBaseAddress == g_pGameFileBuffer) {
        g_pWADBaseAddress = nullptr;
        g_WADLength = 0;
    }
    ReleaseGameFile();
    MemoryManager::Free(g_pGameFileName);
    g_pGameFileName = nullptr;
}
