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

}  // namespace test_support
