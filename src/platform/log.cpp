#include "platform/log.h"

#include <cstdarg>
#include <cstdio>

namespace platform {

namespace {

// Constant-initialised so that a writer installed by another translation
// unit's static initialiser is never overwritten afterwards.
constinit LogWriter s_writer = nullptr;

}  // namespace

void SetLogWriter(LogWriter writer)
{
    s_writer = writer;
}

void Log(LogChannel channel, const char* format, ...)
{
    // Platform lines are short; a longer one is cut.
    char line[4096];
    va_list args;
    va_start(args, format);
    std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    if (s_writer != nullptr) {
        s_writer(channel, line);
    } else if (channel == LogChannel::Release) {
        std::fputs(line, stderr);
    }
}

}  // namespace platform
