#include "runtime/startup.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "audio/sound_engine.h"
#include "code/code.h"
#include "code/constant_table.h"
#include "code/error.h"
#include "code/events.h"
#include "code/function_table.h"
#include "code/script.h"
#include "code/timeline.h"
#include "code/variable_names.h"
#include "code/variable_runtime.h"
#include "code/vm.h"
#include "data/ds_registration.h"
#include "data/file_support.h"
#include "data/run_failure.h"
#include "data/timing.h"
#include "diag/profiler.h"
#include "draw/draw_modules.h"
#include "input/input.h"
#include "net/debugger_link.h"
#include "net/networking.h"
#include "platform/os.h"
#include "render/graphics.h"
#include "render/texture.h"
#include "room/camera_manager.h"
#include "room/room.h"
#include "runtime/command_line.h"
#include "runtime/game_file.h"
#include "config/game_header.h"
#include "runtime/game_load.h"
#include "runtime/main_loop.h"
#include "runtime/variable_registration.h"
#include "config/main_window.h"
#include "config/rom_disk.h"
#include "config/run_config.h"
#include "runtime/run_state.h"
#include "config/run_status.h"
#include "config/save_paths.h"
#include "runtime/score.h"
#include "config/services.h"
#include "value/console.h"
#include "value/console_output.h"
#include "value/crc.h"
#include "value/memory_manager.h"
#include "world/instance.h"
#include "world/motion_grid.h"
#include "world/object.h"
#include "world/path.h"

bool g_ReStart = true;
char* g_pExitGame_CMD = nullptr;
char* g_pExitDir_CMD = nullptr;
char* g_pExecuteGame = nullptr;
char* g_pExitGame = nullptr;
char* g_pNextSaveDirectory = nullptr;
bool g_bGetResolution = true;
bool g_PackageBuild = true;
int64_t g_StartTime = 0;
int g_argc = 0;
char** g_argv = nullptr;
char g_requestedExecutableFile[4096] = {};

namespace {

// The size of the command line that start-up builds.
constexpr int kStartupCommandLineSize = 8192;

constexpr const char* kMacBanner =
    "\n***************************************\n"
    "*     Quix Games Mac Runner V0.1      *\n"
    "***************************************\t \n";
constexpr const char* kRunnerBanner =
    "\n***************************************\n"
    "*     Quix Games Runner v%d.%d(%d)[r%d]    *\n"
    "***************************************\t \n";

void InitRomDisk()
{
    RomDisk::Init(g_RomDisk);
}

void CleanProfiler()
{
    g_Profiler.Clean();
}

void DestroyMainWindow()
{
    if (g_pMainWindow == nullptr) return;
    qxDestroyWindow(g_pMainWindow);
    g_pMainWindow = nullptr;
}

const StartupStep kInitSteps[] = {
    {"RomDisk::Init", InitRomDisk},
    {"Timing_Init", Timing_Init},
    {"InitFastCRC", InitFastCRC},
    {"INITIALIZE_PlatformSpecific", INITIALIZE_PlatformSpecific},
    {"INITIALIZE_Support_File", INITIALIZE_Support_File},
    {"INITIALIZE_Graphics_Draw", INITIALIZE_Graphics_Draw},
    {"INITIALIZE_Code_Constant", INITIALIZE_Code_Constant},
    {"INITIALIZE_Graphics_Window", INITIALIZE_Graphics_Window},
    {"INITIALIZE_Particle_Main", INITIALIZE_Particle_Main},
    {"INITIALIZE_Run_Global", INITIALIZE_Run_Global},
    {"INITIALIZE_Sound_DirectX", INITIALIZE_Sound_DirectX},
    {"INITIALIZE_Variable_BuiltIn", INITIALIZE_Variable_BuiltIn},
    {"INITIALIZE_Path", INITIALIZE_Path},
    {"INITIALIZE_Score", INITIALIZE_Score},
    {"INITIALIZE_Main", INITIALIZE_Main},
    {"CCameraManager::SetupZVLFunctions", CCameraManager::SetupZVLFunctions},
    {"ProcessMessages", ProcessMessages},
};

const StartupStep kQuitSteps[] = {
    {"QuitQuixFunctions", Services_QuitFunctions},
    {"QuitNetworkingFunctions", QuitNetworkingFunctions},
    {"Steam_Shutdown", Services_ShutdownWorkshop},
    {"FINALIZE_Score", FINALIZE_Score},
    {"FINALIZE_Code_Constant", FINALIZE_Code_Constant},
    {"FINALIZE_Code_Function", FINALIZE_Code_Function},
    {"FINALIZE_Code_Main", FINALIZE_Code_Main},
    {"FINALIZE_Code_Variable", FINALIZE_Code_Variable},
    {"FINALIZE_Motion_Grid", FINALIZE_Motion_Grid},
    {"FINALIZE_Room_Main", FINALIZE_Room_Main},
    {"FINALIZE_Instance_Class", FINALIZE_Instance_Class},
    {"FINALIZE_Run_Main", FINALIZE_Run_Main},
    {"FINALIZE_Object_Lists", FINALIZE_Object_Lists},
    {"FINALIZE_Object_Main", FINALIZE_Object_Main},
    {"FINALIZE_Object_Class", FINALIZE_Object_Class},
    {"FINALIZE_Particle_Main", FINALIZE_Particle_Main},
    {"FINALIZE_Sprite_Class", FINALIZE_Sprite_Class},
    {"FINALIZE_Sprite_Main", FINALIZE_Sprite_Main},
    {"FINALIZE_Support_File", FINALIZE_Support_File},
    {"FINALIZE_VertexFormats", FINALIZE_VertexFormats},
    {"FINALIZE_Graphics_Display", FINALIZE_Graphics_Display},
    {"FINALIZE_Background", FINALIZE_Background},
    {"FINALIZE_Graphics_Texture", FINALIZE_Graphics_Texture},
    {"FINALIZE_Script_Main", FINALIZE_Script_Main},
    {"FINALIZE_Variable_Main", FINALIZE_Variable_Main},
    {"FINALIZE_Font_Main", FINALIZE_Font_Main},
    {"FINALIZE_Graphics_Text", FINALIZE_Graphics_Text},
    {"FINALIZE_Event_Action", FINALIZE_Event_Action},
    {"FINALIZE_Function_File", FINALIZE_Function_File},
    {"FINALIZE_Timeline_Main", FINALIZE_Timeline_Main},
    {"FINALIZE_Runner_Form", FINALIZE_Runner_Form},
    {"FINALIZE_Sound", FINALIZE_Sound},
    {"FINALIZE_All", Services_FinaliseAll},
    {"CProfiler::Clean", CleanProfiler},
    {"GR_D3D_End", GR_D3D_End},
    {"qxDestroyWindow", DestroyMainWindow},
    {"FINALIZE_PlatformSpecific", FINALIZE_PlatformSpecific},
    {"VM::Quit", VM::Quit},
};

// Appends an argument to the command line being built. An argument that
// cannot be carried whole refuses the start: leaving it out would keep its
// option and give that option the next argument instead.
bool AddArgument(const char* argument)
{
    if (AppendCommandLineArgument(g_pCommandLine, kStartupCommandLineSize, argument)) return true;
    ReportRunFailure("Cannot start: the command line cannot take the argument (it would pass %d bytes, or it holds "
                     "a double quote): %.80s",
                     kStartupCommandLineSize - 1, argument != nullptr ? argument : "");
    return false;
}

// Makes `arguments` the command line of the restart: a vector keeps each
// name whole, whatever bytes it holds, so no name can end early or pass
// for an option.
void SetRestartArguments(std::vector<std::string> arguments)
{
    g_RestartArguments = std::move(arguments);
}

// The restart's arguments as one line, for the consoles only.
std::string JoinedForDisplay(const std::vector<std::string>& arguments)
{
    std::string line;
    for (const std::string& argument : arguments) {
        if (!line.empty()) line += ' ';
        line += argument;
    }
    return line;
}

void Release(char*& name)
{
    MemoryManager::Free(name);
    name = nullptr;
}

}  // namespace

std::span<const StartupStep> Init_Steps()
{
    return kInitSteps;
}

std::span<const StartupStep> Quit_Steps()
{
    return kQuitSteps;
}

bool Mac_Startup()
{
    dbg_csol->Output("%s", kMacBanner);
    // A restart parses the arguments RunGame left, each a whole token.
    const bool restart = !g_RestartArguments.empty();
    if (!restart && !g_bLaunchedFromPlayer && g_pCommandLine == nullptr) {
        g_pCommandLine =
            static_cast<char*>(MemoryManager::Alloc(kStartupCommandLineSize, __FILE__, __LINE__, true));
        bool whole = true;
        for (int i = 1; i < g_argc && whole; ++i) whole = AddArgument(g_argv[i]);
        if (whole && g_PackageBuild) {
            whole = AddArgument("-game") &&
                    AddArgument(g_pGameName != nullptr ? g_pGameName : g_requestedExecutableFile);
            if (whole && g_DebugConsoleOutputFileName[0] != '\0')
                whole = AddArgument("-debugoutput") && AddArgument(g_DebugConsoleOutputFileName);
            if (whole && g_ConsoleOutputFileName[0] != '\0')
                whole = AddArgument("-output") && AddArgument(g_ConsoleOutputFileName);
        }
        if (!whole) {
            // Parsed again, a line without that argument would run something else.
            MemoryManager::Free(g_pCommandLine);
            g_pCommandLine = nullptr;
            return false;
        }
        dbg_csol->Output("CommandLine: %s\n", g_pCommandLine);
    }
    MemoryManager::Init();
    dbg_csol->Output("MemoryManager allocated: %d\n", MemoryManager::m_Total);
    if (restart) {
        dbg_csol->Output("Processing command line %s\n", JoinedForDisplay(g_RestartArguments).c_str());
        ProcessCommandArguments(g_RestartArguments);
    } else {
        dbg_csol->Output("Processing command line %s\n", g_pCommandLine != nullptr ? g_pCommandLine : "");
        ProcessCommandLine(g_pCommandLine);
    }
    if (!Init()) return false;
    return BeginToEnd_ReadGame();
}

int Mac_Process()
{
    return MainLoop_Process();
}

void Mac_End()
{
    if (!Run_Running) Run_EndGame();
    EndOfGame();
    Quit();
    RunGame();
    FINALIZE_Run_Global();
    g_InitFilePathBuffer = false;
}

bool BeginToEnd_ReadGame()
{
    init_csol->Output("%s", "Create Error Form\n");
    ErrorForm.Create();
    init_csol->Output(kRunnerBanner, 1, 0, 189, 32908);
    if (!RunnerLoadGame()) {
        dbg_csol->Output("%s", "Failed to load the game\n");
        return false;
    }
    g_StartTime = platform::WallClockSeconds();
    init_csol->Output("%s", "Get Resolution\n");
    if (!GetResolution(g_pGameFileBuffer, g_GameFileLength)) {
        dbg_csol->Output("%s", "Failed to load the game\n");
        return false;
    }
    init_csol->Output("%s", "Create Window\n");
    CreateMainWindow(g_InitialScreenSizeX, g_InitialScreenSizeY);
    g_bGetResolution = false;
    return true;
}

bool BeginToEnd_StartGame()
{
    init_csol->Output("%s", "Create Error Form\n");
    ErrorForm.Create();
    init_csol->Output("%s", "Init Graphics\n");
    if (!InitGraphics()) return false;
    init_csol->Output("%s", "IO Init\n");
    IO_Init();
    init_csol->Output("%s", "Process Messages\n");
    ProcessMessages();
    init_csol->Output("%s", "Splash!\n");
    DrawSplash();
    init_csol->Output("%s", "Start Frame\n");
    GR_D3D_Start_Frame();
    init_csol->Output("%s", "Part Create Textures\n");
    Part_CreateTextures();
    init_csol->Output("%s", "Debug Init Remote Interface\n");
    Debug_InitRemoteInterface();
    init_csol->Output("%s", "VM Init\n");
    VM::Init();
    init_csol->Output("%s", "Create Score Form\n");
    Run_Score::Create();
    init_csol->Output("%s", "Create Load Form\n");
    init_csol->Output("%s", "Do The Work\n");
    std::srand(2101988);
    if (!RunnerLoadWad()) {
        dbg_csol->Output("%s", "Failed to load the game\n");
        return false;
    }
    Variable_Global_Init();
    init_csol->Output("%s", "PrepareGame()\n");
    if (!PrepareGame()) return false;
    init_csol->Output("%s", "Run_Start\n");
    Run_Start();
    return true;
}

bool Init()
{
    for (const StartupStep& step : kInitSteps) step.run();
    return true;
}

void Quit()
{
    for (const StartupStep& step : kQuitSteps) step.run();
}

void EndOfGame()
{
    IO_Quit();
    SND_End();
    g_Profiler.ProfileDump();
}

void RunGame()
{
    if (g_pExecuteGame != nullptr) {
        if (g_pExitGame != nullptr) {
            SetRestartArguments({"-game", g_pExecuteGame, "-exit", g_pExitGame});
            std::printf("%s\n", JoinedForDisplay(g_RestartArguments).c_str());
            g_bLaunchedFromPlayer = true;
        } else {
            SetRestartArguments({"-game", g_pExecuteGame});
        }
        g_ReStart = true;
        Release(g_pExecuteGame);
        Release(g_pExitGame);
    } else if (g_pExitGame_CMD != nullptr) {
        aborterror = false;
        SetRestartArguments({"-game", g_pExitGame_CMD});
        g_bLaunchedFromPlayer = false;
        g_ReStart = true;
        Release(g_pExitGame_CMD);
    }
}

void SetDebugMode(bool debug)
{
    g_DebugMode = debug;
    Setup_SetupDataStructureFunctions(debug);
    Setup_VertexBufferFunctions(debug);
}

void SetLaunchedFromPlayer(const char* /*text*/, bool launched)
{
    g_bLaunchedFromPlayer = launched;
}

unsigned LocalRandom(unsigned& z, unsigned& w)
{
    z = 36969u * (z & 0xFFFFu) + (z >> 16);
    w = 18000u * (w & 0xFFFFu) + (w >> 16);
    return (z << 16) + (w & 0xFFFFu);
}

bool ShouldDisplaySplash()
{
    return false;
}

// The splash frames are drawn only where a platform shows a splash; this one
// never does (ShouldDisplaySplash), with or without a window.
void DrawSplash() {}

void DrawLogo(int /*frame*/) {}

void Terminate() {}

void ProcessMessages() {}

void INITIALIZE_PlatformSpecific() {}

void FINALIZE_PlatformSpecific() {}

void SetPriority() {}

void AdaptWindow() {}

void StopShow() {}

void Splash_Close_In_Main(short /*value*/) {}

void DecryptWad(char* /*data*/, int /*length*/) {}

const char* QXGetFileName()
{
    return nullptr;
}

bool Splash_Show_Movie(const char* /*file*/, bool /*loop*/)
{
    return true;
}

bool Splash_Show_Image(const char* /*file*/, int /*time*/)
{
    return true;
}

bool Splash_Show_Text(const char* /*file*/, int /*time*/)
{
    return true;
}

bool Splash_Is_Shown_In_Main()
{
    return false;
}
