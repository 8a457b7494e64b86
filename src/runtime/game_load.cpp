#include "runtime/game_load.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "audio/sound.h"
#include "audio/sound_engine.h"
#include "code/constant_table.h"
#include "code/error.h"
#include "code/extension.h"
#include "code/script.h"
#include "code/timeline.h"
#include "data/ini_file.h"
#include "data/run_failure.h"
#include "diag/graphics_perf.h"
#include "draw/background.h"
#include "draw/font.h"
#include "draw/graphics_perf_draw.h"
#include "draw/sprite.h"
#include "input/graphics_perf_input.h"
#include "input/input.h"
#include "physics/physics_world.h"
#include "platform/files.h"
#include "platform/message.h"
#include "platform/os.h"
#include "render/graphics.h"
#include "room/room.h"
#include "code/code_chunks.h"
#include "code/game_data.h"
#include "runtime/game_file.h"
#include "config/game_header.h"
#include "config/game_identity.h"
#include "runtime/language.h"
#include "code/llvm_handover.h"
#include "config/main_window.h"
#include "config/options.h"
#include "config/room_change.h"
#include "config/run_config.h"
#include "config/save_paths.h"
#include "value/console.h"
#include "value/memory_manager.h"
#include "value/ref_string.h"
#include "world/object.h"
#include "world/path.h"

IniFile* g_pGameINI = nullptr;
char* g_pGameININame = nullptr;

bool g_DefaultOrient_landscape = false;
bool g_DefaultOrient_landscapeFlipped = false;
bool g_DefaultOrient_portrait = false;
bool g_DefaultOrient_portraitFlipped = false;

namespace {

constexpr const char* kSection = "Mac";

// False when the buffer is the compiled game's own game data, which is not
// ours to free.
bool s_ownsGameFileBuffer = false;

void ReplaceName(char*& name, const char* text)
{
    char* copy = text != nullptr ? QXStrDup(text) : nullptr;
    MemoryManager::Free(name);
    name = copy;
}

void ReleaseGameFile()
{
    if (s_ownsGameFileBuffer) MemoryManager::Free(g_pGameFileBuffer);
    s_ownsGameFileBuffer = false;
    g_pGameFileBuffer = nullptr;
    g_GameFileLength = 0;
    g_GameFileSize = 0;
}

void ReleaseIni()
{
    delete g_pGameINI;
    g_pGameINI = nullptr;
}

// Reads the whole file; on failure returns false with the reason in `why`.
bool ReadWholeFile(const std::string& path, std::string& why)
{
    const platform::PathKind kind = platform::KindOf(path);
    if (kind == platform::PathKind::Missing) {
        why = "the game data file " + path + " does not exist";
        return false;
    }
    if (kind == platform::PathKind::Folder) {
        why = path + " is a folder, not a game data file";
        return false;
    }
    std::vector<uint8_t> bytes;
    std::string reason;
    switch (platform::ReadWholeFile(path, static_cast<uint64_t>(kMaxGameFileLength), &bytes, &reason)) {
        case platform::FileRead::CannotOpen:
            why = "the game data file " + path + " cannot be opened: " + reason;
            return false;
        case platform::FileRead::CannotRead:
            why = "the game data file " + path + " cannot be read";
            return false;
        case platform::FileRead::TooBig:
            why = "the game data file " + path + " is too big";
            return false;
        case platform::FileRead::Ok:
            break;
    }
    if (bytes.empty()) {
        why = "the game data file " + path + " is empty";
        return false;
    }
    auto* buffer = static_cast<uint8_t*>(MemoryManager::Alloc(bytes.size(), __FILE__, __LINE__, false));
    std::memcpy(buffer, bytes.data(), bytes.size());
    g_pGameFileBuffer = buffer;
    s_ownsGameFileBuffer = true;
    g_GameFileLength = static_cast<int>(bytes.size());
    g_GameFileSize = g_GameFileLength + 128;
    return true;
}

// options.ini beside the game data file: everything from the path's last
// "/" (else its last "\") is replaced. A path with neither names no folder,
// and the path itself is recorded as the place looked at.
void LoadSettings(const std::string& path)
{
    size_t cut = path.rfind('/');
    if (cut == std::string::npos) cut = path.rfind('\\');
    if (cut == std::string::npos) {
        ReplaceName(g_pGameININame, path.c_str());
        return;
    }
    const std::string iniPath = path.substr(0, cut) + "/options.ini";
    init_csol->Output("Checking if INIFile exists at %s\n", iniPath.c_str());
    if (platform::IsFile(iniPath)) {
        init_csol->Output("INIFile %s Exists, loading....\n", iniPath.c_str());
        auto* ini = new IniFile(iniPath.c_str());  // owned through g_pGameINI
        // A game launched from the player keeps the settings it started
        // with; the new file is then not used, and released.
        if (g_pGameINI != nullptr && g_bLaunchedFromPlayer) {
            delete ini;
        } else {
            ReleaseIni();
            g_pGameINI = ini;
        }
        IO_Setup(g_pGameINI);
        Sound_Setup(g_pGameINI);
        Platform_Setup(g_pGameINI);
    }
    ReplaceName(g_pGameININame, iniPath.c_str());
}

// An options.ini boolean: "True", "False", or a number that is true when
// not 0. A missing key leaves the flag as it was.
void ReadBool(IniFile* ini, const char* key, bool& flag)
{
    const char* value = ini->GetKey(kSection, key);
    if (value == nullptr) return;
    if (std::strcmp(value, "True") == 0)
        flag = true;
    else if (std::strcmp(value, "False") == 0)
        flag = false;
    else
        flag = std::atoi(value) != 0;
}

void ReadInt(IniFile* ini, const char* key, int& value)
{
    value = ini->ReadInt(kSection, key, value);
}

// A text without one pair of surrounding double quotes.
std::string Unquoted(const char* text)
{
    std::string s(text);
    if (s.size() >= 2 && s.front() == '"' && s.back() == '"') s = s.substr(1, s.size() - 2);
    return s;
}

// The request to stop that a load failure makes: a game launched from the
// player ends; otherwise the caller's false ends the process with status 1.
void StopAfterLoadFailure()
{
    if (g_bLaunchedFromPlayer) QXZVL_game_end();
}

struct PrepareStep {
    const char* line;
    bool (*run)();
    const char* failure;
};

bool PrepareSound()
{
    SND_Init();
    return Sound_Prepare();
}

const PrepareStep kPrepareSteps[] = {
    {"Extension_Prepare() \n", Extension_Prepare, "Failed to prepare extension packages."},
    {"Code_Constant_Prepare() \n", Code_Constant_Prepare, "Failed to define the constants."},
    {"Script_Prepare() \n", Script_Prepare, "Failed to compile the scripts."},
    {"TimeLine_Prepare() \n", TimeLine_Prepare, "Failed to compile the actions in the time lines."},
    {"Object_Prepare() \n", Object_Prepare, "Failed to compile the actions in the objects."},
    // A room that fails shows the objects' message: room creation code is
    // compiled as part of the objects' actions.
    {"Room_Prepare() \n", Room_Prepare, "Failed to compile the actions in the objects."},
    {"Sound_Prepare() \n", PrepareSound, "Failed to prepare the sounds."},
};

}  // namespace

bool RunnerLoadGame()
{
    init_csol->Output("RunnerLoadGame: %s\n", g_pGameName != nullptr ? g_pGameName : "");
    LLVM_Init();

    const bool embedded = g_pLLVMVars != nullptr && g_pLLVMVars->pWadData != nullptr;
    std::string path;
    if (embedded) {
        path = GetExeName();
    } else {
        // The named file, or with no name the bundle's own game data file.
        path = ShellResolveGamePath(g_pGameName);
        init_csol->Output("RunnerLoadGame() - %s\n", path.c_str());
    }
    ReplaceName(g_pGameFileName, path.c_str());
    ReplaceName(g_pGameName, path.c_str());
    SetWorkingDirectory();

    init_csol->Output("QXG Game launching. Game file: %s\n", path.c_str());
    LoadSettings(path);
    LoadDebugFile(path.c_str());

    init_csol->Output("Reading File %s\n", path.c_str());
    ReleaseGameFile();
    if (embedded) {
        if (g_pLLVMVars->nWadLength > 0) {
            g_pGameFileBuffer = g_pLLVMVars->pWadData;
            g_GameFileLength = g_pLLVMVars->nWadLength;
            g_GameFileSize = g_GameFileLength + 128;
        }
    } else {
        memLogPushContext("WAD file");
        std::string why;
        const bool read = ReadWholeFile(path, why);
        memLogPopContext();
        if (read) {
            init_csol->Output("Loaded File %s(%d)\n", path.c_str(), g_GameFileLength);
        } else {
            rel_csol->Output("FAILED to load File %s\n", path.c_str());
            rel_csol->Output("Cannot start: %s\n", why.c_str());
            ReportRunFailure("Cannot start: %s", why.c_str());
        }
    }

    if (g_pGameFileBuffer == nullptr) {
        char message[1024];
        std::snprintf(message, sizeof message, "Unable to find game!!: %s", path.c_str());
        ShowMessage(message);
        StopAfterLoadFailure();
        return false;
    }
    if (g_GameFileLength >= 4 && (std::memcmp(g_pGameFileBuffer, "FORM", 4) == 0 ||
                                  std::memcmp(g_pGameFileBuffer, "MROF", 4) == 0)) {
        init_csol->Output("%s", "IFF wad found\n");
    }
    if (g_pOrigName == nullptr) g_pOrigName = QXStrDup(path.c_str());
    return true;
}

void Platform_SetupM(IniFile* ini)
{
    if (ini == nullptr) return;
    if (const char* name = ini->GetKey(kSection, "DisplayName")) PropagateGameName(Unquoted(name).c_str());
    if (const char* text = ini->GetKey(kSection, "Copyright")) PropagateCopyright(Unquoted(text).c_str());
    ReadInt(ini, "MajorVersion", g_MajorVersion);
    ReadInt(ini, "MinorVersion", g_MinorVersion);
    ReadInt(ini, "BuildVersion", g_BuildVersion);
}

void Platform_Setup(IniFile* ini)
{
    if (ini == nullptr) return;
    Platform_SetupM(ini);
    ReadBool(ini, "OrientLandscape", g_DefaultOrient_landscape);
    ReadBool(ini, "OrientLandscapeFlipped", g_DefaultOrient_landscapeFlipped);
    ReadBool(ini, "OrientPortrait", g_DefaultOrient_portrait);
    ReadBool(ini, "OrientPortraitFlipped", g_DefaultOrient_portraitFlipped);
    RestrictOrientation(g_DefaultOrient_landscape, g_DefaultOrient_portrait, g_DefaultOrient_landscapeFlipped,
                        g_DefaultOrient_portraitFlipped);
    if (ini->GetKey(kSection, "Debug") != nullptr) {
        const int debug = ini->ReadInt(kSection, "Debug", 0);
        DebugMode = debug != 0;
        if (debug != 0) {
            GraphicsPerf::ms_DisplayFlags = 2;
            CPhysicsWorld::SetDebugMode();
        }
    }
    if (ini->GetKey(kSection, "Trace") != nullptr) g_fVMTrace = ini->ReadInt(kSection, "Trace", 0) != 0;
}

bool OverwriteGameINIKey(IniFile* to, IniFile* from, const char* section, const char* key)
{
    if (to == nullptr || from == nullptr) return false;
    const char* value = from->GetKey(section, key);
    if (value == nullptr) return false;
    return to->SetKey(section, key, value);
}

void OverwriteGameINI(IniFile* /*to*/, IniFile* /*from*/) {}

void Facebook_Setup(IniFile* /*ini*/) {}

void Misc_Setup(IniFile* /*ini*/) {}

// Opens the graphics device in the window's context (without a context the
// device stays closed and the game runs without drawing). The resource
// textures do not exist yet: their progress lines mark where they join.
bool InitGraphics()
{
    init_csol->Output("%s", "GR_D3D_Init()\n");
    if (!GR_D3D_Init(g_pMainWindow, g_InitialScreenSizeX, g_InitialScreenSizeY, g_InitialScreenFlags)) return false;
    GraphicsPerf_InstallDrawing();
    GraphicsPerf_InstallInput();
    init_csol->Output("%s", "Background_InitTextures()\n");
    Background_InitTextures();
    init_csol->Output("%s", "Sprite_InitTextures()\n");
    Sprite_InitTextures();
    init_csol->Output("%s", "Font_InitTextures()\n");
    Font_InitTextures();
    Graphics::EndInit();
    return true;
}

bool PrepareGame()
{
    // A header that gives a largest instance id below the rooms' own ids
    // is refused before anything is prepared.
    if (!Room_CheckInstanceIds()) return false;
    for (const PrepareStep& step : kPrepareSteps) {
        init_csol->Output("%s", step.line);
        if (!step.run()) {
            ShowMessage(step.failure);
            return false;
        }
    }
    Audio_Prepare();
    init_csol->Output("%s", "InitGraphics() \n");
    init_csol->Output("%s", "Finished PrepareGame() \n");
    return true;
}

void FINALIZE_Runner_Form()
{
    Path_Quit();
    TimeLine_Quit();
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
    FINALIZE_LLVM();
    FINALIZE_Debug_File();
    ReleaseIni();
    MemoryManager::Free(g_pGameININame);
    g_pGameININame = nullptr;
    MemoryManager::Free(g_pGameFileName);
    g_pGameFileName = nullptr;
}
