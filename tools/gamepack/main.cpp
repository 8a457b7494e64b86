// gamepack DESCRIPTION.json -o OUT.ios: writes a game data file.
// gamepack --list GAME.ios: lists what a game data file holds.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "files.h"
#include "gamepack.h"

static void Usage(FILE* to)
{
    std::fputs("usage: gamepack DESCRIPTION.json -o OUT.ios\n"
               "       gamepack --list GAME.ios\n"
               "Writes the game data file described by DESCRIPTION.json (see tools/gamepack/README.md).\n"
               "Files named in the description are read relative to its folder.\n"
               "--list prints the objects with their parents, the scripts, the sprites' frame counts\n"
               "and the shaders of a game data file.\n",
               to);
}

static int List(const char* path)
{
    std::vector<uint8_t> file;
    std::string text, error;
    if (!gamepack::ReadWholeFile(path, file, error) || !gamepack::ListGame(file, text, error)) {
        std::fprintf(stderr, "gamepack: %s: %s\n", path, error.c_str());
        return 1;
    }
    std::fputs(text.c_str(), stdout);
    return 0;
}

int main(int argc, char** argv)
{
    std::string input, output;
    for (int i = 1; i < argc; i++) {
        const char* arg = argv[i];
        if (std::strcmp(arg, "--help") == 0 || std::strcmp(arg, "-h") == 0) {
            Usage(stdout);
            return 0;
        }
        if (std::strcmp(arg, "--list") == 0) {
            if (argc != 3 || i != 1) {
                Usage(stderr);
                return 1;
            }
            return List(argv[2]);
        }
        if (std::strcmp(arg, "-o") == 0) {
            if (i + 1 >= argc || !output.empty()) {
                Usage(stderr);
                return 1;
            }
            output = argv[++i];
        } else if (arg[0] == '-' && arg[1] != '\0') {
            std::fprintf(stderr, "gamepack: unknown option %s\n", arg);
            Usage(stderr);
            return 1;
        } else if (input.empty()) {
            input = arg;
        } else {
            Usage(stderr);
            return 1;
        }
    }
    if (input.empty() || output.empty()) {
        Usage(stderr);
        return 1;
    }
    std::string error;
    if (!gamepack::PackFile(input, output, error)) {
        std::fprintf(stderr, "gamepack: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
