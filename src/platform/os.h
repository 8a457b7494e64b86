#pragma once
// The process's own contact with the operating system, apart from the
// window and its context: where the executable is, clocks and sleeping, the
// user's folders, whole-file reading, memory advice and the state of the network
// interfaces.
// Everything above this folder goes through these functions, and through
// files.h (files, folders and paths), time_zone.h, locale.h and memory.h.
#include <cstddef>
#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

// The full path of the running executable; "" when it cannot be found out.
// Read once and kept.
const char* GetExeName();

namespace platform {

// A monotonic clock in microseconds from an arbitrary start.
int64_t MonotonicMicroseconds();
// The same clock in seconds.
double MonotonicSeconds();
// Sleeps the calling thread; nothing for zero or negative times. A signal
// may end the sleep early, so callers that need the whole wait check the
// clock afterwards.
void SleepMicroseconds(int64_t microseconds);
// Gives the rest of the calling thread's time slice to another thread.
void YieldThread();

// The user's home folder ($HOME when it is an absolute path); the temporary
// folder otherwise, so that nothing is ever put at the root of the file
// system.
std::string HomeFolder();
// The user's data folder: $XDG_DATA_HOME when it is an absolute path (a
// relative or empty one is ignored), else ~/.local/share.
std::string UserDataFolder();
// The user's cache folder: $XDG_CACHE_HOME when it is an absolute path,
// else ~/.cache.
std::string UserCacheFolder();

// The value of an environment variable; false when it is not set.
bool EnvironmentVariable(const char* name, std::string* value);

// Reads a whole file into `bytes`; false (and `bytes` in an unspecified
// state) when it cannot be opened or read, a folder among them.
bool ReadWholeFile(const std::string& path, std::vector<uint8_t>* bytes);
bool ReadWholeFile(const std::string& path, std::string* bytes);

// How a bounded whole-file read ended.
enum class FileRead {
    Ok,
    CannotOpen,  // `reason` holds the system's words for why
    CannotRead,  // opened, but its size or its bytes could not be read
    TooBig,      // larger than the bound; nothing was read
};
// Reads a whole file into `bytes`, refusing one of more than `maxBytes`
// bytes before reading it.
FileRead ReadWholeFile(const std::string& path, uint64_t maxBytes, std::vector<uint8_t>* bytes, std::string* reason);

// Ends the process at once with `status` after flushing standard output
// and standard error. No destructor or exit handler runs: the objects of a
// run that a fatal error stopped depend on each other, and torn down in
// whatever order the program's end picks they read what is already gone.
// The system takes back the memory, files and windows.
[[noreturn]] void EndProcessNow(int status);

// Seconds since 1970-01-01 UTC.
int64_t WallClockSeconds();
// The current time broken down in local time; false when it cannot be.
bool LocalTimeNow(std::tm* out);

// Whether some network interface other than the loopback one reports that
// it is up.
bool HaveNetworkInterface();

// This machine's identifier: the text of /etc/machine-id (or of the D-Bus
// copy when that is missing), else the host name, else a fixed text; the
// same on every run. Read once.
std::string DeviceIdentifier();
// Makes DeviceIdentifier answer id instead, as another machine would (for
// tests); "" gives the machine's own back.
void SetDeviceIdentifier(const std::string& id);
// 32 bits from the system's random source, unpredictable and different on
// every call (for identifiers; the game's own random numbers are seeded).
uint32_t SystemRandom32();

// The operating system's version as text: the VERSION_ID of os-release
// (/etc/os-release, else /usr/lib/os-release) when it begins with a digit,
// else the kernel's release (uname), such as "6.1.0-18-amd64"; "" when
// neither can be read.
std::string OsVersionText();
// The VERSION_ID of an os-release text, without its quotes; "" when it
// has none.
std::string OsReleaseVersionId(const std::string& osRelease);

// Asks the system to back a large block with huge pages. Only advice: false
// when the system refuses, and the block works the same on small pages.
bool AdviseHugePages(void* block, size_t bytes);
// Makes the system back the whole pages of a block now, in one call, rather
// than one fault at a time as they are first written. Only advice: false
// when the system cannot; the block works the same either way.
bool PrefaultPages(void* block, size_t bytes);

}  // namespace platform

namespace platform {

// Hands a URL or a file URL to the desktop's opener (xdg-open, found on
// PATH) as one argument of a new process, never through a shell. The
// process is not waited for; its exit is collected in the background. False
// when it cannot be started.
bool OpenWithDesktop(const std::string& target);

}  // namespace platform
