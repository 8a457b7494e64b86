// A runner for the demo game (game/data/demo): the same engine and shell
// driver as the game's runner, handed the demo room's one native function.
// The end-to-end window tests run it.
#include <cstdint>

#include "demo_game.h"
#include "code/game_data.h"
#include "code/llvm_handover.h"
#include "shell/shell_main.h"

namespace {

// By code index: the objects' events of game/data/demo/game.json name these.
ZVLFuncEntry s_code[] = {
    {"obj_panel_draw", demo_panel_draw},
};
SLLVMVar* s_vars[] = {nullptr};
SLLVMFunc* s_funcs[] = {&g_FuncDrawSetColour, &g_FuncDrawRectangle, &g_FuncDrawCircle, &g_FuncDrawHealthbar,
                        nullptr};
SQXStackTrace* s_stackHead = nullptr;

void DemoInitLLVM(SLLVMVars* vars)
{
    vars->pWadData = nullptr;
    vars->nWadLength = 0;
    vars->nGlobals = 0;
    vars->nInstances = 0;
    vars->nCode = static_cast<int32_t>(sizeof s_code / sizeof s_code[0]);
    vars->ppVars = s_vars;
    vars->ppFuncs = s_funcs;
    vars->pCode = s_code;
    vars->ppStackTrace = &s_stackHead;
}

}  // namespace

int main(int argc, char** argv)
{
    g_pfnInitLLVM = DemoInitLLVM;
    return RunnerMain(argc, argv);
}
