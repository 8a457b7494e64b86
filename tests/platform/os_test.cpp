// Whole-file reading: what each outcome leaves, and that a folder or a
// missing file is answered rather than thrown. The system's version text.
#include "platform/os.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>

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

TEST(OsVersionText, OsReleaseGivesItsVersionId)
{
    const struct {
        const char* text;
        const char* id;
    } cases[] = {
        {"NAME=\"Debian GNU/Linux\"\nVERSION_ID=\"12\"\nID=debian\n", "12"},
        {"VERSION_ID=22.04", "22.04"},
        {"ID=alpine\r\nVERSION_ID='3.19.1'\r\n", "3.19.1"},
        {"ID=arch\nBUILD_ID=rolling\n", ""},
        {"PRETTY_VERSION_ID=7\n", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(platform::OsReleaseVersionId(c.text), c.id) << c.text;
}

TEST(OsVersionText, IsWhatTheSystemsOwnToolsSay)
{
    // os-release read by the shell it is written for, else uname.
    FILE* pipe = popen(
        "sh -c 'f=/etc/os-release; [ -r $f ] || f=/usr/lib/os-release; v=$(. $f 2>/dev/null; echo \"$VERSION_ID\");"
        " case $v in [0-9]*) echo \"$v\";; *) uname -r;; esac'",
        "r");
    ASSERT_NE(pipe, nullptr);
    char line[256] = {};
    const bool read = std::fgets(line, sizeof line, pipe) != nullptr;
    pclose(pipe);
    ASSERT_TRUE(read);
    std::string text = line;
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    ASSERT_FALSE(text.empty());
    EXPECT_EQ(platform::OsVersionText(), text);
}

}  // namespace
