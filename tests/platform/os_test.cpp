// Whole-file reading: what each outcome leaves, and that a folder or a
// missing file is answered rather than thrown.
#include "platform/os.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

class ReadWholeFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_dir = fs::temp_directory_path() / ("os_test_" + std::to_string(::getpid()));
        fs::create_directories(m_dir);
    }
    void TearDown() override
    {
        std::error_code ignored;
        fs::remove_all(m_dir, ignored);
    }
    std::string Write(const char* name, const std::string& bytes)
    {
        const fs::path path = m_dir / name;
        std::ofstream(path, std::ios::binary) << bytes;
        return path.string();
    }

    fs::path m_dir;
};

TEST_F(ReadWholeFileTest, BoundedReadAnswersEachOutcome)
{
    const std::string bytes("ab\0cd", 5);
    const std::string file = Write("five.bin", bytes);
    struct Case {
        std::string path;
        uint64_t bound;
        platform::FileRead expected;
        size_t size;
    };
    const Case cases[] = {
        {file, 5, platform::FileRead::Ok, 5},
        {Write("empty.bin", ""), 5, platform::FileRead::Ok, 0},
        {file, 4, platform::FileRead::TooBig, 0},
        {(m_dir / "missing.bin").string(), 5, platform::FileRead::CannotOpen, 0},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> read{1, 2, 3};
        std::string reason;
        EXPECT_EQ(platform::ReadWholeFile(c.path, c.bound, &read, &reason), c.expected) << c.path;
        EXPECT_EQ(read.size(), c.size) << c.path;
        if (c.expected == platform::FileRead::CannotOpen) {
            EXPECT_EQ(reason, "No such file or directory");
        }
    }
    std::vector<uint8_t> read;
    ASSERT_EQ(platform::ReadWholeFile(file, 5, &read, nullptr), platform::FileRead::Ok);
    EXPECT_EQ(std::string(read.begin(), read.end()), bytes);
}

TEST_F(ReadWholeFileTest, UnboundedReadRefusesAFolderAndAMissingFile)
{
    std::string text;
    std::vector<uint8_t> bytes;
    EXPECT_FALSE(platform::ReadWholeFile(m_dir.string(), &text));
    EXPECT_FALSE(platform::ReadWholeFile(m_dir.string(), &bytes));
    EXPECT_FALSE(platform::ReadWholeFile((m_dir / "missing").string(), &text));
    ASSERT_TRUE(platform::ReadWholeFile(Write("text.txt", "line\n"), &text));
    EXPECT_EQ(text, "line\n");
}

}  // namespace
