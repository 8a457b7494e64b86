// The runner's entry point. Until the game data loader exists it prints the
// banner, looks for the game data file and says what it is missing.
#include <cstdio>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "value/console.h"
#include "value/memory_manager.h"

static std::string ExecutableDir()
{
    char path[4096];
    ssize_t n = readlink("/proc/self/exe", path, sizeof(path) - 1);
    if (n <= 0) return ".";
    path[n] = '\0';
    char* slash = strrchr(path, '/');
    if (slash) *slash = '\0';
    return path;
}

int main(int argc, char** argv)
{
    dbg_csol->Output("%s", "\n***************************************\n*     Quix Games Mac Runner V0.1      *\n***************************************\t \n");
    MemoryManager::Init();

    std::string game = ExecutableDir() + "/game.ios";
    for (int i = 1; i < argc; ++i) {
        if (strcmp(argv[i], "-game") == 0) {
            if (i + 1 >= argc) {
                rel_csol->Output("-game needs a file name\n");
                return 2;
            }
            game = argv[++i];
        }
    }

    struct stat st{};
    if (stat(game.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
        rel_csol->Output("No game data file at %s: nothing to run yet (the game data loader is not built)\n", game.c_str());
        return 1;
    }
    rel_csol->Output("Found %s, but this runner cannot load game data files yet\n", game.c_str());
    return 1;
}
