#include "shell/executable_path.h"

#include <filesystem>
#include <string>
#include <system_error>

const char* GetExeName()
{
    static const std::string path = [] {
        std::error_code error;
        std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", error);
        return error ? std::string() : exe.string();
    }();
    return path.c_str();
}
