/*
 * Formats each console write into one stored string, which the query methods scan linearly, while
 * exit statuses gather in a separate list shared by the whole process.
 */
#include "recording_console.h"

#include <cstdarg>
#include <cstdio>
#include <utility>

namespace test_support {

void RecordingConsole::Output(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    // Measuring consumes a va_list, so it works on a copy and leaves args intact for the second
    // pass.
    va_list measure;
    va_copy(measure, args);
    const int length = std::vsnprintf(nullptr, 0, format, measure);
    va_end(measure);
    // A negative length, meaning a formatting error, still records an empty line.
    std::string line(length > 0 ? static_cast<size_t>(length) : 0, '\0');
    std::vsnprintf(line.data(), line.size() + 1, format, args);
    va_end(args);
    lines.push_back(std::move(line));
}

std::string RecordingConsole::Text() const
{
    std::string all;
    for (const std::string& line : lines) all += line;
    return all;
}

bool RecordingConsole::Has(const std::string& text) const
{
    for (const std::string& line : lines)
        if (line == text) return true;
    return false;
}

bool RecordingConsole::Contains(const std::string& part) const
{
    for (const std::string& line : lines)
        if (line.find(part) != std::string::npos) return true;
    return false;
}

std::vector<int>& ExitStatuses()
{
    // Built on the first call, so order of static initialisation doesn't matter.
    static std::vector<int> statuses;
    return statuses;
}

void RecordExit(int status)
{
    ExitStatuses().push_back(status);
}

std::vector<std::string> ErrorMessages(const std::vector<std::string>& lines)
{
    std::vector<std::string> messages;
    for (const std::string& line : lines) {
        size_t start = line.find(":\n\n\n");
        if (line.rfind("ERROR!!! :: ", 0) != 0 || start == std::string::npos) continue;
        start += 4;
        // For "ERROR!!! :: x:\n\n\nbad\n" the marker is at 13, start becomes 17 and "bad" is kept;
        // without a closing newline, substr clamps to the end.
        messages.push_back(line.substr(start, line.find('\n', start) - start));
    }
    return messages;
}

}  // namespace test_support
