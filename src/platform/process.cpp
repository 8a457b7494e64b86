#include "platform/process.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace platform {

namespace {

void Drain(ChildProcess* child)
{
    if (child->outFd < 0) return;
    char block[4096];
    for (;;) {
        const ssize_t n = read(child->outFd, block, sizeof block);
        if (n > 0) {
            child->output.append(block, static_cast<size_t>(n));
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n == 0) {
            close(child->outFd);
            child->outFd = -1;
        }
        return;
    }
}

int ExitCode(int status)
{
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

bool Process_Exists(const char* argv0)
{
    if (argv0 == nullptr || *argv0 == '\0') return false;
    if (std::strchr(argv0, '/') != nullptr) return access(argv0, X_OK) == 0;
    const char* path = std::getenv("PATH");
    if (path == nullptr) return false;
    std::string folders = path;
    size_t start = 0;
    while (start <= folders.size()) {
        size_t end = folders.find(':', start);
        if (end == std::string::npos) end = folders.size();
        const std::string candidate = folders.substr(start, end - start) + "/" + argv0;
        if (end > start && access(candidate.c_str(), X_OK) == 0) return true;
        start = end + 1;
    }
    return false;
}

bool Process_Start(const std::vector<std::string>& argv, ChildProcess* child)
{
    *child = ChildProcess{};
    if (argv.empty() || !Process_Exists(argv[0].c_str())) return false;
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) return false;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    pid_t pid = -1;
    const int failed = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    if (failed != 0) {
        close(fds[0]);
        return false;
    }
    fcntl(fds[0], F_SETFL, fcntl(fds[0], F_GETFL) | O_NONBLOCK);
    child->pid = pid;
    child->outFd = fds[0];
    return true;
}

bool Process_Poll(ChildProcess* child, int* exitCode)
{
    if (child->pid < 0) return false;
    Drain(child);
    int status = 0;
    const pid_t done = waitpid(child->pid, &status, WNOHANG);
    if (done != child->pid) return false;
    // What is still in the pipe belongs to the answer.
    if (child->outFd >= 0) {
        fcntl(child->outFd, F_SETFL, fcntl(child->outFd, F_GETFL) & ~O_NONBLOCK);
        Drain(child);
    }
    child->pid = -1;
    *exitCode = ExitCode(status);
    return true;
}

int Process_Wait(ChildProcess* child)
{
    if (child->pid < 0) return -1;
    if (child->outFd >= 0) fcntl(child->outFd, F_SETFL, fcntl(child->outFd, F_GETFL) & ~O_NONBLOCK);
    Drain(child);
    int status = 0;
    while (waitpid(child->pid, &status, 0) < 0 && errno == EINTR) {
    }
    child->pid = -1;
    return ExitCode(status);
}

}  // namespace platform
