// The save area and the bundle: how game names map to real paths, what may
// not leave the save area, whole-file reads and writes and their failures,
// the whitelist and the path texts.
#include "data/load_save.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "file_area_fixture.h"

namespace {

using namespace file_test;

// The buffer is not cleared first, so the comparison with "" depends on the call writing a
// terminated text even for a name it refuses.
std::string SaveName(const std::string& name)
{
    char out[2048];
    LoadSave::_GetSaveFileName(out, sizeof out, name.c_str());
    return out;
}

std::string BundleName(const std::string& name)
{
    char out[2048];
    LoadSave::_GetBundleFileName(out, sizeof out, name.c_str());
    return out;
}

// Takes ownership of the text: it is copied before the block is freed. A null result becomes
// "(null)", so it fails a comparison with "" instead of being passed to std::string, which must
// not be built from null.
std::string Taken(char* text)
{
    std::string copy = text != nullptr ? text : "(null)";
    MemoryManager::Free(text);
    return copy;
}

// The current folder belongs to the whole process, so the old one is put back when the scope ends,
// also when an ASSERT leaves the test early. m_old is initialised before the constructor body
// changes the folder. A copy would restore the folder a second time, hence the deleted copy
// operations.
class CurrentFolderScope {
public:
    explicit CurrentFolderScope(const char* folder) : m_old(fs::current_path()) { fs::current_path(folder); }
    ~CurrentFolderScope() { fs::current_path(m_old); }
    CurrentFolderScope(const CurrentFolderScope&) = delete;
    CurrentFolderScope& operator=(const CurrentFolderScope&) = delete;

private:
    fs::path m_old;
};

using SaveArea = FileArea;

TEST_F(SaveArea, NamesMapIntoTheSaveAreaOrNowhere)
{
    // The expected paths are joined by plain concatenation, so m_save has to end in a separator.
    // The bundle test adds one to m_bundle itself.
    const std::string save = m_save.string();
    struct Case {
        std::string name;
        std::string expected;  // "" when the name may not be written
    };
    // Dots are resolved before the decision: "x/../y.txt" drops back to the save area and stays
    // valid, while "a/../../climb.txt" goes one level down and two up, which leaves it.
    // Backslashes count as separators in both directions. A full path into the bundle is moved to
    // the same relative place in the save area.
    const Case cases[] = {
        {"scores/a.txt", save + "scores/a.txt"},
        {"a\\b.txt", save + "a/b.txt"},
        {"./x/./y.txt", save + "x/y.txt"},
        {"x/../y.txt", save + "y.txt"},
        {(m_bundle / "full.txt").string(), save + "full.txt"},
        {save + "inside/z.txt", save + "inside/z.txt"},
        {"../climb.txt", ""},
        {"a/../../climb.txt", ""},
        {"..\\..\\climb.txt", ""},
        {(Outside() / "x.txt").string(), ""},
        {save + "../next.txt", ""},
        {"/etc/passwd", ""},
        {"", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(SaveName(c.name), c.expected);
    }
}

TEST_F(SaveArea, ALinkPointingOutOfTheSaveAreaIsRefused)
{
    fs::create_directories(Outside());
    fs::create_symlink(Outside(), m_save / "link");
    Put(Outside() / "secret.txt", "outside");
    // The name holds no "..", so its text alone looks harmless; the refusal has to come from
    // following the link. "link/new.txt" does not exist yet, so the link must be noticed through
    // the parent folder.
    EXPECT_EQ(SaveName("link/secret.txt"), "");
    EXPECT_EQ(SaveName("link/new.txt"), "");
    EXPECT_FALSE(LoadSave::SaveFileExists("link/secret.txt"));
    int length = -1;
    EXPECT_EQ(LoadSave::ReadSaveFile("link/secret.txt", &length), nullptr);
    EXPECT_FALSE(LoadSave::WriteFile("link/new.txt", "x", 1));
    // A false result alone would not show that nothing was created on the far side of the link.
    EXPECT_FALSE(fs::exists(Outside() / "new.txt"));
    // A link that stays inside is followed.
    fs::create_directories(m_save / "real");
    fs::create_directory_symlink(m_save / "real", m_save / "alias");
    EXPECT_TRUE(LoadSave::WriteFile("alias/in.txt", "in", 2));
    EXPECT_EQ(Get(m_save / "real" / "in.txt"), "in");
}

TEST_F(SaveArea, TheWhitelistAdmitsWholeComponentsOnly)
{
    WhitelistScope scope;
    const fs::path allowed = Outside() / "Allowed";
    const std::string inside = (allowed / "x.txt").string();
    // Refused before the entry is added, which ties the acceptance below to the whitelist.
    EXPECT_EQ(SaveName(inside), "");
    AddToWhiteList(&g_pSaveWhitelist, allowed.c_str(), true);
    EXPECT_EQ(SaveName(inside), inside);
    // "AllowedNot" begins with the text "Allowed" but is another folder, so a bare prefix
    // comparison would wrongly admit it.
    EXPECT_EQ(SaveName(allowed.string() + "Not/x.txt"), "");
    EXPECT_TRUE(IsDirectoryInWhitelist(g_pSaveWhitelist, allowed.c_str()));
    EXPECT_FALSE(IsDirectoryInWhitelist(g_pSaveWhitelist, (allowed.string() + "bc").c_str()));

    // A directory node minds case, a file node does not.
    AddToWhiteList(&g_pSaveWhitelist, "/Users/A", true);
    AddToWhiteList(&g_pSaveWhitelist, "/Users/B/Save.DAT", false);
    EXPECT_TRUE(IsFilenameInWhiteList(g_pSaveWhitelist, "/Users/A/x"));
    EXPECT_FALSE(IsFilenameInWhiteList(g_pSaveWhitelist, "/users/a/x"));
    EXPECT_TRUE(IsFilenameInWhiteList(g_pSaveWhitelist, "/users/b/save.dat"));
    EXPECT_FALSE(IsFilenameInWhiteList(g_pSaveWhitelist, "/users/b/save.dat2"));
    // Even the exact spelling of a file node does not make it a directory entry.
    EXPECT_FALSE(IsDirectoryInWhitelist(g_pSaveWhitelist, "/Users/B/Save.DAT"));
}

TEST_F(SaveArea, BundleNamesAreLowerCaseWithUnderscores)
{
    const std::string bundle = m_bundle.string() + "/";
    {
        // From the root, every absolute path lies under the current folder, so the refusal of the
        // outside path cannot rest on that folder.
        CurrentFolderScope root("/");
        EXPECT_EQ(BundleName("Sound Files/Intro.OGG"), bundle + "sound_files/intro.ogg");
        EXPECT_EQ(BundleName(bundle + "Data/A B.png"), bundle + "data/a_b.png");
        EXPECT_EQ(BundleName("../outside.txt"), "");
        EXPECT_EQ(BundleName((Outside() / "x").string()), "");
    }
    // Run from the folder above the bundle, names under the current folder
    // but beside the bundle are not shipped files.
    CurrentFolderScope above(Folder().c_str());
    EXPECT_EQ(BundleName(bundle + "Music/Theme.OGG"), bundle + "music/theme.ogg");
    EXPECT_EQ(BundleName((Outside() / "x").string()), "");
}

TEST_F(SaveArea, ReadsTrySaveAreaThenBundleAndTheGivenNameOnlyInside)
{
    Put(m_bundle / "shipped.txt", "bundle");
    Put(m_save / "saved.txt", "save");
    Put(Outside() / "private.txt", "private");
    EXPECT_TRUE(FileExists("shipped.txt"));
    EXPECT_TRUE(FileExists("saved.txt"));
    EXPECT_FALSE(FileExists("missing.txt"));
    EXPECT_TRUE(LoadSave::BundleFileExists("shipped.txt"));
    EXPECT_FALSE(LoadSave::SaveFileExists("shipped.txt"));

    struct Case {
        std::string name;
        const char* expected;  // null when nothing may be read
    };
    const Case cases[] = {
        {"shipped.txt", "bundle"},
        {(m_bundle / "shipped.txt").string(), "bundle"},
        {(m_save / "saved.txt").string(), "save"},
        {(Outside() / "private.txt").string(), nullptr},
        {"../outside/private.txt", nullptr},
        {"/etc/hostname", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The -1 is replaced on a successful read; left in place, the cast to size_t below would
        // turn it into a huge length.
        int length = -1;
        uint8_t* block = LoadSave::ReadBundleFile(c.name.c_str(), &length);
        if (c.expected == nullptr) {
            EXPECT_EQ(block, nullptr);
        } else {
            ASSERT_NE(block, nullptr);
            EXPECT_EQ(std::string(reinterpret_cast<char*>(block), static_cast<size_t>(length)), c.expected);
        }
        // Refused names reach this call with a null block, so Free has to accept null.
        MemoryManager::Free(block);
    }
}

TEST_F(SaveArea, WholeFilesRoundTripAndMakeTheirFolders)
{
    // The explicit count of 6 keeps the bytes after the embedded zero. The "\r\n" pair and 0xFF
    // would reveal any text conversion on the way.
    const std::string bytes("a\0b\r\n\xff", 6);
    ASSERT_TRUE(LoadSave::WriteFile("deep/er/file.bin", bytes.data(), static_cast<int>(bytes.size())));
    EXPECT_EQ(Get(m_save / "deep" / "er" / "file.bin"), bytes);
    int length = -1;
    uint8_t* block = LoadSave::ReadSaveFile("deep/er/file.bin", &length);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(block), static_cast<size_t>(length)), bytes);
    // The reader places a zero just past the data, and the reported length does not count it.
    EXPECT_EQ(block[length], 0);
    MemoryManager::Free(block);
    EXPECT_EQ(LoadSave::_GetSize((m_save / "deep" / "er" / "file.bin").c_str()), 6);

    // An empty file reads as an empty block, not as a failure.
    ASSERT_TRUE(LoadSave::WriteFile("empty.txt", "", 0));
    block = LoadSave::ReadSaveFile("empty.txt", &length);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(length, 0);
    MemoryManager::Free(block);

    EXPECT_TRUE(LoadSave::RemoveSaveFile("empty.txt"));
    EXPECT_FALSE(LoadSave::RemoveSaveFile("empty.txt"));
    EXPECT_FALSE(LoadSave::RemoveSaveFile("deep"));
    EXPECT_EQ(LoadSave::ReadSaveFile("empty.txt", &length), nullptr);
    // A folder gives null, unlike the empty file above, which gives a block of length 0.
    EXPECT_EQ(LoadSave::_ReadFile(m_save.c_str(), &length), nullptr);
    EXPECT_EQ(LoadSave::_GetSize((m_save / "missing").c_str()), -1);
    EXPECT_FALSE(LoadSave::WriteFile("../climb.txt", "x", 1));
    EXPECT_FALSE(fs::exists(Folder() / "data" / "climb.txt"));
}

TEST_F(SaveArea, FailedWritesReportFailure)
{
    WhitelistScope scope;
    // A full disk: every write to this device fails for lack of space.
    AddToWhiteList(&g_pSaveWhitelist, "/dev/full", false);
    EXPECT_FALSE(LoadSave::WriteFile("/dev/full", "data", 4));
    EXPECT_FALSE(LoadSave::_WriteFile("/dev/full", "data", 4));

    // A folder nobody may create files in, the superuser included.
    AddToWhiteList(&g_pSaveWhitelist, "/proc", true);
    // The whitelist lets this name through, so the failure has to come from creating the file.
    EXPECT_FALSE(LoadSave::WriteFile("/proc/ashen_write_test.txt", "data", 4));

    // A read-only folder of the save area.
    fs::create_directories(m_save / "locked");
    ASSERT_EQ(chmod((m_save / "locked").c_str(), 0555), 0);
    // Permission bits do not stop the superuser, for whom the write would succeed.
    if (geteuid() == 0) {
        std::printf("skipping the read-only folder case: the superuser may write there\n");
    } else {
        EXPECT_FALSE(LoadSave::WriteFile("locked/x.txt", "data", 4));
    }
    // EXPECT does not leave the test, so this runs even when the case above fails.
    chmod((m_save / "locked").c_str(), 0755);
}

TEST_F(SaveArea, PathTexts)
{
    struct Case {
        const char* path;
        const char* folder;
        const char* name;
        const char* ext;
    };
    // The folder loses its closing separator, so "/a.txt" gives "" and not "/". The extension
    // search does not stop at a separator: "a.b/c" yields ".b/c".
    const Case cases[] = {
        {"/a.txt", "", "a.txt", ".txt"},
        {"a.b/c", "a.b", "c", ".b/c"},
        {"dir\\sub\\f.png", "dir\\sub", "f.png", ".png"},
        {"data/x.txt", "data", "x.txt", ".txt"},
        {"plain", "", "plain", ""},
        {"", "", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(Taken(ExtractFilePath(c.path)), c.folder);
        EXPECT_EQ(Taken(ExtractFileName(c.path)), c.name);
        EXPECT_EQ(Taken(ExtractFileExt(c.path)), c.ext);
        // The drive text is the whole path in each case.
        EXPECT_EQ(Taken(ExtractFileDrive(c.path)), c.path);
    }
    // A separator at index 0 does not count, and index 2 of "a/" is the terminator.
    EXPECT_FALSE(IsPathDelimiter("/a", 0));
    EXPECT_TRUE(IsPathDelimiter("a/b", 1));
    EXPECT_TRUE(IsPathDelimiter("a\\b", 1));
    EXPECT_FALSE(IsPathDelimiter("a/", 2));
    // Writable arrays, because the call shortens the text in place. A lone "/" is kept.
    char text[] = "a/b/";
    ExcludeTrailingPathDelimiter(text);
    EXPECT_STREQ(text, "a/b");
    char root[] = "/";
    ExcludeTrailingPathDelimiter(root);
    EXPECT_STREQ(root, "/");
}

TEST_F(SaveArea, FoldersAreForcedAndDestroyed)
{
    const fs::path top = m_save / "x";
    EXPECT_TRUE(ForceDirectories((top.string() + "/y/z/").c_str()));
    EXPECT_TRUE(fs::is_directory(top / "y" / "z"));
    // A folder that already exists counts as success.
    EXPECT_TRUE(ForceDirectories((top / "y").c_str()));
    EXPECT_FALSE(ForceDirectories(""));
    EXPECT_FALSE(ForceDirectories(nullptr));
    Put(top / "file", "f");
    // A regular file stands where a parent folder is needed.
    EXPECT_FALSE(ForceDirectories((top / "file" / "sub").c_str()));

    // The last component is taken as a file name, so folders are made up to "by" and no further.
    EnsureDirectoryIsCreated((m_save / "made" / "by" / "name.txt").c_str());
    EXPECT_TRUE(fs::is_directory(m_save / "made" / "by"));
    EXPECT_FALSE(fs::exists(m_save / "made" / "by" / "name.txt"));

    DestroyDir(top.c_str());
    EXPECT_FALSE(fs::exists(top));
}

}  // namespace
