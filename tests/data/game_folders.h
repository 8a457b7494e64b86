#pragma once
// A temporary folder holding a bundle (the game file's folder, also the
// working directory) and, through a scoped data home, the save area. The
// runtime's globals that locate them are put back when it goes.
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "config/save_paths.h"
#include "runtime/builtins_global_vars.h"
#include "runtime/game_load.h"
#include "scoped_save_area.h"
#include "value/ref_string.h"

namespace file_test {

namespace fs = std::filesystem;

inline void WriteBytes(const fs::path& path, const std::string& bytes)
{
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

inline std::string ReadBytes(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class GameFolders {
public:
    explicit GameFolders(const char* name)
        : m_area(std::make_unique<test_support::ScopedSaveArea>(name)), m_bundle(m_area->Folder() / "bundle")
    {
        fs::create_directories(m_bundle);
        m_oldGame = g_pGameName;
        m_oldWorking = g_pWorkingDirectory;
        g_pGameName = QXStrDup((m_bundle / "game.ios").c_str());
        g_pWorkingDirectory = QXStrDup((m_bundle.string() + "/").c_str());
        g_InitFilePathBuffer = false;
        m_save = fs::path(sysGetSavePrePend());
    }
    ~GameFolders()
    {
        QXStrFree(g_pGameName);
        QXStrFree(g_pWorkingDirectory);
        g_pGameName = m_oldGame;
        g_pWorkingDirectory = m_oldWorking;
        m_area.reset();
        g_InitFilePathBuffer = false;
    }
    GameFolders(const GameFolders&) = delete;
    GameFolders& operator=(const GameFolders&) = delete;

    // The temporary folder, outside both the bundle and the save area.
    const fs::path& Folder() const { return m_area->Folder(); }
    const fs::path& Bundle() const { return m_bundle; }
    const fs::path& Save() const { return m_save; }  // with the trailing "/"

private:
    std::unique_ptr<test_support::ScopedSaveArea> m_area;
    fs::path m_bundle;
    fs::path m_save;
    char* m_oldGame = nullptr;
    char* m_oldWorking = nullptr;
};

}  // namespace file_test
