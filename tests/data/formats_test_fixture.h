#pragma once
// Shared set-up of the INI, CSV and zip tests: the ds built-ins and the file
// area registered; a bundle and a save area in a temporary folder
// (game_folders.h).
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "ds_test_fixture.h"
#include "game_folders.h"
#include "runtime/builtins_process.h"

namespace formats_test {

namespace fs = std::filesystem;
using file_test::ReadBytes;
using file_test::WriteBytes;

class FormatsFixture : public ds_test::DsFixture {
protected:
    void SetUp() override
    {
        DsFixture::SetUp();
        InitFileFunctions();
        m_folders = std::make_unique<file_test::GameFolders>("formats");
        m_bundle = m_folders->Bundle();
        m_save = m_folders->Save();
    }
    void TearDown() override
    {
        Call("ini_close");
        m_folders.reset();
        DsFixture::TearDown();
    }

    // The save area's path of a game file name.
    fs::path Saved(const std::string& name) const { return m_save / name; }
    // The temporary folder, outside both the bundle and the save area.
    const fs::path& Folder() const { return m_folders->Folder(); }

    std::unique_ptr<file_test::GameFolders> m_folders;
    fs::path m_bundle;
    fs::path m_save;  // with the trailing "/"
};

}  // namespace formats_test
