// Files and folders through the platform layer, on real files in a
// temporary folder: why an open fails, what a write leaves on disk, folder
// listing, wildcard matching and removal, and which paths lie under a root.
#include "platform/files.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "platform/os.h"
#include "scoped_env.h"

namespace {

class FilesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        char folder[] = "/tmp/files_test_XXXXXX";
        ASSERT_NE(::mkdtemp(folder), nullptr);
        m_dir = folder;
    }
    void TearDown() override { platform::RemoveTree(m_dir); }

    std::string Path(const std::string& name) const { return m_dir + "/" + name; }
    static std::string Contents(const std::string& path)
    {
        std::string text;
        EXPECT_TRUE(platform::ReadWholeFile(path, &text)) << path;
        return text;
    }

    std::string m_dir;
};

TEST_F(FilesTest, AFileThatCannotBeOpenedSaysWhy)
{
    const std::string folder = Path("folder");
    ASSERT_TRUE(platform::MakeFolders(folder));
    struct Case {
        std::string path;
        platform::OpenMode mode;
        const char* why;
    };
    const Case cases[] = {
        {Path("missing.bin"), platform::OpenMode::Read, "No such file or directory"},
        {Path("no/such/folder.bin"), platform::OpenMode::Write, "No such file or directory"},
        {folder, platform::OpenMode::Write, "Is a directory"},
        {folder, platform::OpenMode::Append, "Is a directory"},
    };
    for (const Case& c : cases) {
        platform::File file;
        EXPECT_FALSE(file.Open(c.path, c.mode)) << c.path;
        EXPECT_FALSE(file.IsOpen());
        EXPECT_EQ(file.Why(), c.why) << c.path;
    }
    std::string reason;
    EXPECT_FALSE(platform::WriteWholeFile(folder, "x", 1, &reason));
    EXPECT_EQ(reason, "Is a directory");
    EXPECT_EQ(platform::KindOf(folder), platform::PathKind::Folder);
}

TEST_F(FilesTest, WrittenBytesReadBackWithSeekAndAppend)
{
    const std::string path = Path("data.bin");
    const std::string bytes("head\0tail", 9);
    {
        platform::File file;
        ASSERT_TRUE(file.Open(path, platform::OpenMode::Write));
        ASSERT_TRUE(file.Write(bytes));
        ASSERT_TRUE(file.Flush());
        EXPECT_EQ(file.Tell(), 9);
        // Closed by the handle going.
    }
    uint64_t size = 0;
    ASSERT_TRUE(platform::FileSize(path, &size));
    EXPECT_EQ(size, 9u);
    {
        platform::File file;
        ASSERT_TRUE(file.Open(path, platform::OpenMode::Append));
        ASSERT_TRUE(file.Write("+more"));
        ASSERT_TRUE(file.Close());
    }
    EXPECT_EQ(Contents(path), bytes + "+more");

    platform::File file;
    ASSERT_TRUE(file.Open(path, platform::OpenMode::Read));
    char block[16] = {};
    ASSERT_TRUE(file.Seek(-5, platform::SeekFrom::End));
    EXPECT_EQ(file.Read(block, sizeof block), 5u);
    EXPECT_EQ(std::string(block, 5), "+more");
    EXPECT_EQ(file.Why(), "");  // a short read at the end is no failure
    ASSERT_TRUE(file.Seek(5, platform::SeekFrom::Start));
    ASSERT_TRUE(file.Seek(-1, platform::SeekFrom::Current));
    EXPECT_EQ(file.Read(block, 5), 5u);
    EXPECT_EQ(std::string(block, 5), std::string("\0tail", 5));
    EXPECT_FALSE(file.Seek(-100, platform::SeekFrom::Current));
    EXPECT_EQ(file.Why(), "Invalid argument");

    // A moved handle owns the file; the one it left is closed.
    platform::File moved = std::move(file);
    EXPECT_FALSE(file.IsOpen());
    EXPECT_TRUE(moved.IsOpen());
    EXPECT_EQ(moved.Tell(), 9);

    // A whole-file write replaces what was there.
    ASSERT_TRUE(platform::WriteWholeFile(path, "new", 3));
    EXPECT_EQ(Contents(path), "new");
    ASSERT_TRUE(platform::WriteWholeFile(path, nullptr, 0));
    EXPECT_EQ(Contents(path), "");
}

TEST_F(FilesTest, FoldersAreMadeListedRenamedAndRemoved)
{
    const std::string nested = Path("a/b/c");
    ASSERT_TRUE(platform::MakeFolders(nested));
    EXPECT_TRUE(platform::MakeFolders(nested));  // already there
    ASSERT_TRUE(platform::WriteWholeFile(Path("a/zeta.txt"), "z", 1));
    ASSERT_TRUE(platform::WriteWholeFile(Path("a/alpha.txt"), "a", 1));
    // A file in the way of a folder.
    EXPECT_FALSE(platform::MakeFolders(Path("a/alpha.txt/sub")));

    std::vector<std::string> names{"stale"};
    ASSERT_TRUE(platform::ListFolder(Path("a"), &names));
    EXPECT_EQ(names, (std::vector<std::string>{"alpha.txt", "b", "zeta.txt"}));
    EXPECT_FALSE(platform::ListFolder(Path("none"), &names));
    EXPECT_TRUE(names.empty());

    ASSERT_TRUE(platform::RenameFile(Path("a/zeta.txt"), Path("a/b/omega.txt")));
    EXPECT_EQ(platform::KindOf(Path("a/zeta.txt")), platform::PathKind::Missing);
    EXPECT_TRUE(platform::IsFile(Path("a/b/omega.txt")));
    EXPECT_FALSE(platform::RenameFile(Path("a/zeta.txt"), Path("a/again.txt")));

    EXPECT_FALSE(platform::RemoveFile(Path("a/b")));  // not empty
    EXPECT_TRUE(platform::RemoveFile(Path("a/alpha.txt")));
    EXPECT_FALSE(platform::RemoveFile(Path("a/alpha.txt")));
    EXPECT_TRUE(platform::RemoveTree(Path("a")));
    EXPECT_EQ(platform::KindOf(Path("a")), platform::PathKind::Missing);
    EXPECT_FALSE(platform::RemoveTree(Path("a")));

    ASSERT_TRUE(platform::WriteWholeFile(Path("mode.sh"), "", 0));
    ASSERT_TRUE(platform::SetPermissions(Path("mode.sh"), 0750));
    struct stat status {};
    ASSERT_EQ(::stat(Path("mode.sh").c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0750u);
    EXPECT_EQ(platform::KindOf("/dev/null"), platform::PathKind::Other);
}

TEST_F(FilesTest, WildcardPatternsMatchPathsInSortedOrder)
{
    ASSERT_TRUE(platform::MakeFolders(Path("d.sav")));
    for (const char* name : {"b.sav", "a.sav", "c.txt", "d.sav/inner.sav"})
        ASSERT_TRUE(platform::WriteWholeFile(Path(name), "x", 1)) << name;
    struct Case {
        std::string pattern;
        bool matched;
        std::vector<std::string> paths;
    };
    const Case cases[] = {
        {Path("*.sav"), true, {Path("a.sav"), Path("b.sav"), Path("d.sav")}},
        {Path("?.txt"), true, {Path("c.txt")}},
        {Path("*/inner.sav"), true, {Path("d.sav/inner.sav")}},
        {Path("*.none"), false, {}},
        {Path("missing/*"), false, {}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> paths{"stale"};
        EXPECT_EQ(platform::MatchPaths(c.pattern, &paths), c.matched) << c.pattern;
        EXPECT_EQ(paths, c.paths) << c.pattern;
    }
}

TEST_F(FilesTest, PathsLieUnderARootOnlyWithoutClimbingOut)
{
    struct Case {
        const char* path;
        const char* root;
        bool under;
    };
    const Case cases[] = {
        {"/save/game/assets/x.png", "/save/game", true},
        {"/save/game", "/save/game", true},
        {"/save/game/../other.zip", "/save/game", false},
        {"/save/gamex/file", "/save/game", false},
        {"/elsewhere/file", "/save/game", false},
        {"relative/file", "/save/game", false},
    };
    for (const Case& c : cases) EXPECT_EQ(platform::LiesUnder(c.path, c.root), c.under) << c.path;

    // A link inside the root that leads out of it is seen through once the
    // paths are resolved.
    ASSERT_TRUE(platform::MakeFolders(Path("root")));
    ASSERT_TRUE(platform::MakeFolders(Path("outside")));
    ASSERT_EQ(::symlink(Path("outside").c_str(), Path("root/link").c_str()), 0);
    const std::string root = platform::ResolvedPath(Path("root"));
    EXPECT_TRUE(platform::LiesUnder(Path("root/link/file"), Path("root")));
    EXPECT_FALSE(platform::LiesUnder(platform::ResolvedPath(Path("root/link/file")), root));
    EXPECT_TRUE(platform::LiesUnder(platform::ResolvedPath(Path("root/new/../file")), root));
}

TEST_F(FilesTest, TheSaveAreaIsMadeUnderTheUserDataFolder)
{
    const test_support::ScopedEnv data("XDG_DATA_HOME", Path("data"));
    const std::string area = platform::SaveAreaFolder("Some Game");
    EXPECT_EQ(area, Path("data/Some Game"));
    EXPECT_EQ(platform::KindOf(area), platform::PathKind::Folder);
}

}  // namespace
