#pragma once
// A fresh temporary folder whose "data" subfolder is the user's data home
// while the object lives, so the save area lies inside it; the old
// environment and a fresh save-area lookup come back afterwards.
#include <filesystem>
#include <random>
#include <string>

#include "config/save_paths.h"
#include "scoped_env.h"

namespace test_support {

class ScopedSaveArea {
public:
    explicit ScopedSaveArea(const std::string& tag)
        : m_folder(std::filesystem::temp_directory_path() / (tag + "_" + std::to_string(std::random_device{}()))),
          m_xdg("XDG_DATA_HOME", MakeDataHome(m_folder))
    {
        g_InitFilePathBuffer = false;
        m_saveArea = sysGetSavePrePend();
    }
    ~ScopedSaveArea()
    {
        g_InitFilePathBuffer = false;
        std::error_code ignored;
        std::filesystem::remove_all(m_folder, ignored);
    }
    ScopedSaveArea(const ScopedSaveArea&) = delete;
    ScopedSaveArea& operator=(const ScopedSaveArea&) = delete;

    // The temporary folder (outside the save area) and the save area.
    const std::filesystem::path& Folder() const { return m_folder; }
    const std::filesystem::path& SaveArea() const { return m_saveArea; }

private:
    static std::string MakeDataHome(const std::filesystem::path& folder)
    {
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder / "data");
        return (folder / "data").string();
    }

    std::filesystem::path m_folder;
    ScopedEnv m_xdg;
    std::filesystem::path m_saveArea;
};

}  // namespace test_support
