// Ashen Drift's runner with a probe on the player, for the end-to-end
// recording tests: the same engine, shell and game as the runner, with the
// player's step event wrapped. When $ASHEN_PROBE_DIR names a folder, each
// step of the player appends "<step> <x> <y>" (the runner's step count, the
// player's position before its step) to positions.txt there, every 250th
// step of the player saves the application surface (the frame the previous
// step drew) as shot_<player step>.png in the game's save area, and the
// 1000th ends the game. A run that never gets that far ends at step 20000.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "ashen/functions.h"
#include "code/builtin_accessor.h"
#include "code/function_table.h"
#include "handover.h"
#include "input/input.h"
#include "render/render_target.h"
#include "code/llvm_handover.h"
#include "shell/shell_main.h"
#include "world/instance.h"

namespace {

constexpr int kShotEvery = 250;
constexpr int kPlayerSteps = 1000;
constexpr int kLastStep = 20000;

std::string s_dir;
int s_playerSteps = 0;
bool s_ended = false;

// Runs a built-in found by name in the function table, as game code does.
void CallBuiltin(const char* name, int argc, RValue* args)
{
    int id = -1;
    TRoutine routine = nullptr;
    if (Code_Function_Find(name, &id)) Code_Function_GET_the_function(id, nullptr, &routine, nullptr, nullptr);
    if (routine == nullptr) {
        std::fprintf(stderr, "probe: no built-in %s\n", name);
        std::exit(2);
    }
    RValue result{};
    routine(result, nullptr, nullptr, argc, args);
    FREE_RValue(&result);
}

void EndOnce()
{
    if (s_ended) return;
    s_ended = true;
    CallBuiltin("game_end", 0, nullptr);
}

void SaveShot(int playerStep)
{
    char name[32];
    std::snprintf(name, sizeof name, "shot_%04d.png", playerStep);
    RValue args[2]{};
    Builtin_SetReal(&args[0], g_ApplicationSurface);
    Builtin_SetString(&args[1], name);
    CallBuiltin("surface_save", 2, args);
    FREE_RValue(&args[1]);
}

void ProbedPlayerStep(CInstance* self, CInstance* other)
{
    ++s_playerSteps;
    if (std::FILE* log = std::fopen((s_dir + "/positions.txt").c_str(), "a")) {
        std::fprintf(log, "%d %.9g %.9g\n", g_IOFrameCount, static_cast<double>(self->i_x),
                     static_cast<double>(self->i_y));
        std::fclose(log);
    }
    if (s_playerSteps % kShotEvery == 0) SaveShot(s_playerSteps);
    zvl_Object_o_player_Step_0(self, other);
    if (s_playerSteps >= kPlayerSteps) EndOnce();
}

// The pause menu is in every playing room and the main menu in the title:
// one of them steps in every step of a run that lost its player.
void ProbedPauseMenuStep(CInstance* self, CInstance* other)
{
    zvl_Object_o_pause_menu_Step_0(self, other);
    if (g_IOFrameCount >= kLastStep) EndOnce();
}
void ProbedMainMenuStep(CInstance* self, CInstance* other)
{
    zvl_Object_o_main_menu_Step_0(self, other);
    if (g_IOFrameCount >= kLastStep) EndOnce();
}

void ProbeInitLLVM(SLLVMVars* vars)
{
    InitLLVM(vars);
    for (int i = 0; i < vars->nCode; ++i) {
        ZVLFuncEntry& entry = vars->pCode[i];
        if (entry.pFunc == zvl_Object_o_player_Step_0) entry.pFunc = ProbedPlayerStep;
        if (entry.pFunc == zvl_Object_o_pause_menu_Step_0) entry.pFunc = ProbedPauseMenuStep;
        if (entry.pFunc == zvl_Object_o_main_menu_Step_0) entry.pFunc = ProbedMainMenuStep;
    }
}

}  // namespace

int main(int argc, char** argv)
{
    const char* dir = std::getenv("ASHEN_PROBE_DIR");
    if (dir != nullptr && dir[0] != '\0') {
        s_dir = dir;
        g_pfnInitLLVM = ProbeInitLLVM;
    } else {
        g_pfnInitLLVM = InitLLVM;
    }
    return RunnerMain(argc, argv);
}
