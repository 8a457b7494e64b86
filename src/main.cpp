// The runner's entry point: the shell's driver runs everything.
#include "shell/shell_main.h"

int main(int argc, char** argv)
{
    return RunnerMain(argc, argv);
}
