#pragma once
// Shared set-up of the INI, CSV and zip tests: the ds built-ins and the file
// area registered; a temporary folder holding a bundle (the game file's
// folder, also the working directory) and, through a scoped data home, the
// save area; the file helpers they share.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "ds_test_fixture.h"
#include "runtime/builtins_global_vars.h"
#include "runtime/builtins_process.h"
#include "runtime/game_load.h"
#include "runtime/save_paths.h"
#include "scoped_save_area.h"
#include "value/ref_string.h"

namespace formats_test {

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

class FormatsFixture : public ds_test::DsFixture {
protected:
    void SetUp() override
    {
        DsFixture::SetUp();
        InitFileFunctions();
        m_area = std::make_unique<test_support::ScopedSaveArea>("formats");
        m_bundle = m_area->Folder() / "bundle";
        fs::create_directories(m_bundle);
        m_oldGame = g_pGameName;
        m_oldWorking = g_pWorkingDirectory;
        g_pGameName = QXStrDup((m_bundle / "game.ios").c_str());
        g_pWorkingDirectory = QXStrDup((m_bundle.string() + "/").c_str());
        g_InitFilePathBuffer = false;
        m_save = fs::path(sysGetSavePrePend());
    }
    void TearDown() override
    {
        Call("ini_close");
        QXStrFree(g_pGameName);
        QXStrFree(g_pWorkingDirectory);
        g_pGameName = m_oldGame;
        g_pWorkingDirectory = m_oldWorking;
        m_area.reset();
        g_InitFilePathBuffer = false;
        DsFixture::TearDown();
    }

    // The save area's path of a game file name.
    fs::path Saved(const std::string& name) const { return m_save / name; }
    // The temporary folder, outside both the bundle and the save area.
    const fs::path& Folder() const { return m_area->Folder(); }

    std::unique_ptr<test_support::ScopedSaveArea> m_area;
    fs::path m_bundle;
    fs::path m_save;  // with the trailing "/"
    char* m_oldGame = nullptr;
    char* m_oldWorking = nullptr;
};

}  // namespace formats_test
