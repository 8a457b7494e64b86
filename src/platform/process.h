#pragma once
// Helper programs the runner starts (the dialog windows): started with an
// argument vector, never through a shell, so no text the game or the player
// gives can change what runs. Their standard output is collected.
#include <string>
#include <sys/types.h>
#include <vector>

namespace platform {

struct ChildProcess {
    pid_t pid = -1;
    int outFd = -1;
    std::string output;
};

// Starts argv[0], looked up on PATH. False when it cannot be started (not
// installed); the child then holds nothing.
bool Process_Start(const std::vector<std::string>& argv, ChildProcess* child);
// Reads what the child wrote so far; true with its exit code once it has
// ended (an abnormal end gives -1). Never waits.
bool Process_Poll(ChildProcess* child, int* exitCode);
// Waits for the child's end and gives its exit code.
int Process_Wait(ChildProcess* child);
// True when argv0 names a program found on PATH.
bool Process_Exists(const char* argv0);

}  // namespace platform
