// The runner's entry point: hands the game's InitLLVM to the engine, then
// the shell's driver runs everything.
#include "handover.h"
#include "code/llvm_handover.h"
#include "shell/shell_main.h"

int main(int argc, char** argv)
{
    g_pfnInitLLVM = InitLLVM;
    return RunnerMain(argc, argv);
}
