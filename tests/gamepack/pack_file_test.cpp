// PackFile: reading the description from disk, resolving the files it names
// against its own folder, writing the result, and the failures of each step.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "packed_file.h"

namespace {

namespace fs = std::filesystem;

// Runs the packer on real files in a temporary folder made anew for each test. A test writes its
// description there, calls PackFile, and compares the output's bytes with what PackJson gives for
// the same text, or checks the error text of a step that must fail. SetUp has to succeed first, as
// the tests build their paths from m_dir.
class GamePackFile : public ::testing::Test {
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/gamepack_test_XXXXXX";
        // mkdtemp writes the folder's name over the six X characters, so the pattern has to be a
        // writable array and not a string literal.
        ASSERT_NE(mkdtemp(pattern), nullptr);
        m_dir = pattern;
    }
    void TearDown() override
    {
        std::error_code ec;
        fs::remove_all(m_dir, ec);
    }

    static void WriteText(const fs::path& path, const std::string& text)
    {
        // The stream is a temporary, so the file is flushed and closed at the end of this
        // statement, before the packer opens it.
        std::ofstream(path, std::ios::binary) << text;
    }
    static std::vector<uint8_t> ReadBytes(const fs::path& path)
    {
        std::ifstream in(path, std::ios::binary);
        return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
    }

    fs::path m_dir;
};

TEST_F(GamePackFile, WritesWhatPackJsonGivesWithFilesBesideTheDescription)
{
    fs::create_directory(m_dir / "art");
    fs::copy_file(fs::path(TEST_DATA_DIR) / "page_4x4.png", m_dir / "art" / "page.png");
    const std::string json = R"({"texture_pages": [{"file": "art/page.png"}]})";
    WriteText(m_dir / "game.json", json);

    std::string error;
    ASSERT_TRUE(gamepack::PackFile((m_dir / "game.json").string(), (m_dir / "game.ios").string(), error)) << error;

    std::vector<uint8_t> expected;
    ASSERT_TRUE(gamepack::PackJson(json, (m_dir / "").string(), expected, error)) << error;
    EXPECT_EQ(ReadBytes(m_dir / "game.ios"), expected);
    EXPECT_FALSE(fs::exists(m_dir / "game.ios.tmp"));
}

TEST_F(GamePackFile, WritesIntoAPipeInsteadOfReplacingIt)
{
    WriteText(m_dir / "game.json", "{}");
    const fs::path fifo = m_dir / "out.fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    // Opening the read end first, without blocking, lets the packer open
    // the write end; the small file fits in the pipe's buffer.
    int fd = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(fd, 0);
    std::string error;
    bool ok = gamepack::PackFile((m_dir / "game.json").string(), fifo.string(), error);
    std::vector<uint8_t> got(65536);
    ssize_t n = read(fd, got.data(), got.size());
    // Closed before ok is checked, since a failed ASSERT returns at once and would leave the
    // descriptor open.
    close(fd);
    ASSERT_TRUE(ok) << error;
    // A failed read gives -1, which cast to size_t would be a huge size; it becomes an empty
    // result that the comparison reports.
    got.resize(n > 0 ? static_cast<size_t>(n) : 0);

    std::vector<uint8_t> expected;
    ASSERT_TRUE(gamepack::PackJson("{}", "", expected, error)) << error;
    EXPECT_EQ(got, expected);
    EXPECT_TRUE(fs::is_fifo(fifo));
}

TEST_F(GamePackFile, FailuresNameTheFile)
{
    std::string error;
    EXPECT_FALSE(gamepack::PackFile((m_dir / "missing.json").string(), (m_dir / "out.ios").string(), error));
    EXPECT_NE(error.find("missing.json"), std::string::npos) << error;

    WriteText(m_dir / "bad.json", R"({"header": {"name": 5}})");
    // Cleared so that the message of the step before cannot satisfy the next search.
    error.clear();
    EXPECT_FALSE(gamepack::PackFile((m_dir / "bad.json").string(), (m_dir / "out.ios").string(), error));
    EXPECT_NE(error.find("bad.json: header.name: expected a string"), std::string::npos) << error;
    EXPECT_FALSE(fs::exists(m_dir / "out.ios"));

    WriteText(m_dir / "good.json", "{}");
    error.clear();
    // The parent folder does not exist, so the write fails whatever rights the test runs with.
    const fs::path unwritable = m_dir / "no_such_dir" / "out.ios";
    EXPECT_FALSE(gamepack::PackFile((m_dir / "good.json").string(), unwritable.string(), error));
    EXPECT_NE(error.find("cannot write"), std::string::npos) << error;
}

}  // namespace
