#include "platform/os.h"
#include "platform/thread_clock.h"

#include <sched.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/utsname.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

extern char** environ;
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <system_error>
#include <thread>

const char* GetExeName()
{
    static const std::string path = [] {
        std::error_code error;
        std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", error);
        return error ? std::string() : exe.string();
    }();
    return path.c_str();
}

namespace platform {

int64_t MonotonicMicroseconds()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<int64_t>(now.tv_sec) * 1000000 + now.tv_nsec / 1000;
}

int64_t ThreadCpuMicroseconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<int64_t>(now.tv_sec) * 1000000 + now.tv_nsec / 1000;
}

double MonotonicSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

void SleepMicroseconds(int64_t microseconds)
{
    if (microseconds <= 0) return;
    timespec request{};
    request.tv_sec = static_cast<time_t>(microseconds / 1000000);
    request.tv_nsec = static_cast<long>((microseconds % 1000000) * 1000);
    timespec remaining{};
    nanosleep(&request, &remaining);
}

void YieldThread()
{
    sched_yield();
}

namespace {

// fread rather than a stream: a read error (a folder, say) is answered with
// false instead of an exception.
template <class Bytes>
bool ReadAll(const std::string& path, Bytes* bytes)
{
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) return false;
    bytes->clear();
    char block[4096];
    size_t got;
    while ((got = std::fread(block, 1, sizeof block, file)) > 0) bytes->insert(bytes->end(), block, block + got);
    const bool ok = std::ferror(file) == 0;
    std::fclose(file);
    return ok;
}

}  // namespace

std::string HomeFolder()
{
    const char* home = std::getenv("HOME");
    if (home != nullptr && home[0] == '/') return home;
    std::error_code error;
    const std::filesystem::path temp = std::filesystem::temp_directory_path(error);
    return error ? std::string("/tmp") : temp.string();
}

std::string UserDataFolder()
{
    const char* xdg = std::getenv("XDG_DATA_HOME");
    if (xdg != nullptr && xdg[0] == '/') return xdg;
    return (std::filesystem::path(HomeFolder()) / ".local" / "share").string();
}

void EndProcessNow(int status)
{
    std::fflush(nullptr);
    _exit(status);
}

std::string UserCacheFolder()
{
    const char* xdg = std::getenv("XDG_CACHE_HOME");
    if (xdg != nullptr && xdg[0] == '/') return xdg;
    return (std::filesystem::path(HomeFolder()) / ".cache").string();
}

bool ReadWholeFile(const std::string& path, std::vector<uint8_t>* bytes)
{
    return ReadAll(path, bytes);
}

bool EnvironmentVariable(const char* name, std::string* value)
{
    const char* found = name != nullptr && name[0] != '\0' ? std::getenv(name) : nullptr;
    if (found == nullptr) return false;
    *value = found;
    return true;
}

bool ReadWholeFile(const std::string& path, std::string* bytes)
{
    return ReadAll(path, bytes);
}

FileRead ReadWholeFile(const std::string& path, uint64_t maxBytes, std::vector<uint8_t>* bytes, std::string* reason)
{
    bytes->clear();
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) {
        if (reason != nullptr) *reason = std::strerror(errno);
        return FileRead::CannotOpen;
    }
    FileRead result = FileRead::Ok;
    long length = -1;
    if (std::fseek(file, 0, SEEK_END) == 0) length = std::ftell(file);
    if (length < 0 || std::fseek(file, 0, SEEK_SET) != 0) {
        result = FileRead::CannotRead;
    } else if (static_cast<uint64_t>(length) > maxBytes) {
        result = FileRead::TooBig;
    } else {
        bytes->resize(static_cast<size_t>(length));
        if (std::fread(bytes->data(), 1, bytes->size(), file) != bytes->size()) {
            bytes->clear();
            result = FileRead::CannotRead;
        }
    }
    std::fclose(file);
    return result;
}

int64_t WallClockSeconds()
{
    return static_cast<int64_t>(std::time(nullptr));
}

bool LocalTimeNow(std::tm* out)
{
    const std::time_t now = std::time(nullptr);
    return localtime_r(&now, out) != nullptr;
}

bool HaveNetworkInterface()
{
    namespace fs = std::filesystem;
    std::error_code error;
    for (const fs::directory_entry& entry : fs::directory_iterator("/sys/class/net", error)) {
        if (entry.path().filename() == "lo") continue;
        std::ifstream state(entry.path() / "operstate");
        std::string word;
        if (state >> word && word == "up") return true;
    }
    return false;
}

namespace {

std::string g_deviceOverride;

// The first line of a file without surrounding blanks; "" when unreadable.
std::string FirstLine(const char* path)
{
    std::ifstream in(path);
    std::string line;
    if (!std::getline(in, line)) return {};
    const size_t first = line.find_first_not_of(" \t\r");
    if (first == std::string::npos) return {};
    return line.substr(first, line.find_last_not_of(" \t\r") + 1 - first);
}

}  // namespace

std::string DeviceIdentifier()
{
    if (!g_deviceOverride.empty()) return g_deviceOverride;
    static const std::string own = [] {
        for (const char* path : {"/etc/machine-id", "/var/lib/dbus/machine-id"}) {
            std::string id = FirstLine(path);
            if (!id.empty()) return id;
        }
        char host[256] = {};
        if (gethostname(host, sizeof host - 1) == 0 && host[0] != '\0') return std::string(host);
        return std::string("unknown-device");
    }();
    return own;
}

void SetDeviceIdentifier(const std::string& id)
{
    g_deviceOverride = id;
}

uint32_t SystemRandom32()
{
    std::random_device random;
    return static_cast<uint32_t>(random());
}

std::string OsReleaseVersionId(const std::string& osRelease)
{
    static constexpr char kKey[] = "VERSION_ID=";
    size_t at = 0;
    while (at < osRelease.size()) {
        size_t end = osRelease.find('\n', at);
        if (end == std::string::npos) end = osRelease.size();
        if (osRelease.compare(at, sizeof kKey - 1, kKey) == 0) {
            std::string value = osRelease.substr(at + sizeof kKey - 1, end - at - (sizeof kKey - 1));
            if (!value.empty() && value.back() == '\r') value.pop_back();
            if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
                value = value.substr(1, value.size() - 2);
            return value;
        }
        at = end + 1;
    }
    return {};
}

std::string OsVersionText()
{
    for (const char* path : {"/etc/os-release", "/usr/lib/os-release"}) {
        std::string text;
        if (!ReadWholeFile(path, &text)) continue;
        const std::string id = OsReleaseVersionId(text);
        if (!id.empty() && id[0] >= '0' && id[0] <= '9') return id;
        break;  // the first file found is the one that counts
    }
    utsname names{};
    if (uname(&names) == 0) return names.release;
    return {};
}

bool PrefaultPages(void* block, size_t bytes)
{
#ifdef MADV_POPULATE_WRITE
    const auto page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
    const uintptr_t start = (reinterpret_cast<uintptr_t>(block) + page - 1) & ~(page - 1);
    const uintptr_t end = (reinterpret_cast<uintptr_t>(block) + bytes) & ~(page - 1);
    return end > start && madvise(reinterpret_cast<void*>(start), end - start, MADV_POPULATE_WRITE) == 0;
#else
    (void)block;
    (void)bytes;
    return false;
#endif
}

bool AdviseHugePages(void* block, size_t bytes)
{
#ifdef MADV_HUGEPAGE
    return madvise(block, bytes, MADV_HUGEPAGE) == 0;
#else
    (void)block;
    (void)bytes;
    return false;
#endif
}

}  // namespace platform

namespace platform {

bool OpenWithDesktop(const std::string& target)
{
    std::string program = "xdg-open";
    std::string argument = target;
    char* argv[] = {program.data(), argument.data(), nullptr};
    pid_t pid = 0;
    if (posix_spawnp(&pid, "xdg-open", nullptr, nullptr, argv, environ) != 0) return false;
    // Collects the opener's exit so it leaves no zombie behind.
    std::thread([pid] {
        int status = 0;
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    }).detach();
    return true;
}

}  // namespace platform
