#pragma once
// Shared set-up of the INI, CSV and zip tests: the ds built-ins and the file
// area registered, a fresh save area, and the file helpers they share.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "ds_test_fixture.h"
#include "runtime/builtins_process.h"
#include "scoped_save_area.h"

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
    }
    void TearDown() override
    {
        Call("ini_close");
        DsFixture::TearDown();
    }

    // The save area's path of a game file name.
    fs::path Saved(const std::string& name) const { return m_area.SaveArea() / name; }

    test_support::ScopedSaveArea m_area{"formats"};
};

}  // namespace formats_test
