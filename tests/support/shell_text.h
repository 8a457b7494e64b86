#pragma once
// Small helpers for tests that run programs through the shell and read what
// they wrote.
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace test_support {

// `text` in single quotes for the shell.
inline std::string ShellQuote(const std::string& text)
{
    std::string quoted = "'";
    for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

// The whole file as bytes; empty when it cannot be read.
inline std::string ReadText(const std::filesystem::path& path)
{
    std::ifstream file(path, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

// Shell lines that wait for a window titled `title` of the program whose
// process id is in $pid, trying `tries` times half a second apart, and leave
// its window id in $w; when none shows, the program is stopped and the
// script exits with 3.
inline std::string WaitForWindowLines(const std::string& title, int tries)
{
    return "w=''\n"
           "for i in $(seq 1 " +
           std::to_string(tries) +
           "); do\n"
           "  w=$(xdotool search --name " +
           ShellQuote(title) +
           " 2>/dev/null | head -1)\n"
           "  [ -n \"$w\" ] && break\n"
           "  kill -0 $pid 2>/dev/null || break\n"
           "  sleep 0.5\n"
           "done\n"
           "[ -z \"$w\" ] && { kill $pid 2>/dev/null; exit 3; }\n";
}

}  // namespace test_support
