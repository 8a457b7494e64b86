#pragma once
// What the targets that read a named file of the game share: one folder for
// the whole run that stands for both the game's folder (the bundle, where
// the game data file lies) and its save area, and the input written there
// under the name the runner is asked to read. The folder and what is in it
// go at exit.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "data/save_area.h"
#include "config/save_paths.h"
#include "runtime/game_load.h"

namespace game_folder {

class Folder {
public:
    explicit Folder(const char* tag)
    {
        std::string pattern = "/tmp/" + std::string(tag) + "_XXXXXX";
        if (mkdtemp(pattern.data()) == nullptr) std::abort();
        m_path = pattern + "/";
        m_gameName = m_path + "game.ios";
        s_path = m_path.c_str();
        SetSaveAreaLookups(Prefix, Prefix);
        // The runner's own lookups of the game's folder start from the game
        // file's name.
        g_pGameName = m_gameName.data();
        g_InitFilePathBuffer = false;
    }
    ~Folder()
    {
        SetSaveAreaLookups(nullptr, nullptr);
        g_pGameName = nullptr;
        std::error_code error;
        std::filesystem::remove_all(m_path, error);
    }
    Folder(const Folder&) = delete;
    Folder& operator=(const Folder&) = delete;

    const std::string& Path() const { return m_path; }

    // Writes the bytes as the file `name` in the folder.
    void Write(const char* name, const uint8_t* data, size_t size) const
    {
        std::FILE* out = std::fopen((m_path + name).c_str(), "wb");
        if (out == nullptr) std::abort();
        if (size > 0 && std::fwrite(data, 1, size, out) != size) std::abort();
        if (std::fclose(out) != 0) std::abort();
    }

private:
    static const char* Prefix() { return s_path; }

    static inline const char* s_path = nullptr;
    std::string m_path;
    std::string m_gameName;
};

}  // namespace game_folder
