/*
 * Formats each failure into a fixed buffer, writes it to standard error and raises one shared
 * counter.
 */
#include "data/run_failure.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace {

int s_failures = 0;

}  // namespace

void ReportRunFailure(const char* format, ...)
{
    if (format == nullptr) return;
    char line[1024];
    va_list args;
    va_start(args, format);
    // Longer text is cut to 1023 characters; a line break lost that way is added back below.
    std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    const size_t length = std::strlen(line);
    std::fputs(line, stderr);
    if (length == 0 || line[length - 1] != '\n') std::fputc('\n', stderr);
    std::fflush(stderr);
    ++s_failures;
}

int RunFailureCount()
{
    return s_failures;
}

void ResetRunFailures()
{
    s_failures = 0;
}
