// Where the shell puts and finds things: the save area under the XDG data
// home, the game file and save prefixes, full path names, the game name
// handed over by the game, and the zip extraction that unpacks packages.
#include "shell_fixture.h"

#include <sys/stat.h>

#include "data/save_area.h"
#include "data/load_save.h"
#include "data/zip_unzip.h"
#include "config/game_identity.h"
#include "config/save_paths.h"
#include "value/memory_manager.h"

namespace {

using namespace shell_test;

class ShellPaths : public ShellFixture {
protected:
    void TearDown() override
    {
        MemoryManager::Free(g_pGameName);
        g_pGameName = nullptr;
        ShellFixture::TearDown();
    }

    static void SetGameName(const char* name)
    {
        MemoryManager::Free(g_pGameName);
        g_pGameName = name != nullptr ? QXStrDup(name) : nullptr;
        g_InitFilePathBuffer = false;
    }
};

TEST_F(ShellPaths, TheSaveAreaLiesInTheDataHome)
{
    const std::string home = (m_dir / "home").string();
    struct Case {
        const char* what;
        std::optional<std::string> xdg;
        fs::path expected;
    };
    const Case cases[] = {
        {"XDG_DATA_HOME set", (m_dir / "xdg").string(), m_dir / "xdg" / "Ashen Drift"},
        {"XDG_DATA_HOME unset", std::nullopt, m_dir / "home" / ".local" / "share" / "Ashen Drift"},
        {"XDG_DATA_HOME relative", std::string("relative/data"), m_dir / "home" / ".local" / "share" / "Ashen Drift"},
    };
    ScopedEnv homeEnv("HOME", home);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScopedEnv xdg("XDG_DATA_HOME", c.xdg);
        g_InitFilePathBuffer = false;
        EXPECT_EQ(pathForDataFile(), c.expected.string());
        EXPECT_TRUE(fs::is_directory(c.expected));
        EXPECT_EQ(std::string(sysGetSavePrePend()), c.expected.string() + "/");
    }
}

TEST_F(ShellPaths, TheSaveFolderIsNamedAfterTheGame)
{
    struct Case {
        const char* propagated;
        const char* folder;
    };
    for (const Case& c : {Case{"Ember Tale", "Ember Tale"}, Case{"a/b\\c", "a_b_c"}, Case{"..", "Ashen Drift"},
                          Case{"", "Ashen Drift"}}) {
        SCOPED_TRACE(c.propagated);
        PropagateGameName(c.propagated);
        EXPECT_EQ(ShellGameFolderName(), c.folder);
        EXPECT_EQ(fs::path(pathForDataFile()).filename(), c.folder);
    }
}

TEST_F(ShellPaths, TheFilePrefixIsTheGameFilesFolder)
{
    // A bare name lies in the current folder and no name means the game file
    // beside the executable: never the root, which would open every absolute
    // path to the bundle's readers.
    const std::string here = fs::current_path().string() + "/";
    const std::string exeFolder = ShellBundleFolder() + "/";
    ASSERT_NE(exeFolder, "/");
    struct Case {
        const char* game;
        std::string prefix;
    };
    for (const Case& c : {Case{"/games/tale/game.ios", "/games/tale/"}, Case{"game.ios", here},
                          Case{"", exeFolder}, Case{nullptr, exeFolder}, Case{"C:\\games\\game.ios", "C:\\games/"},
                          Case{"/game.ios", "/"}}) {
        SCOPED_TRACE(c.game != nullptr ? c.game : "(none)");
        SetGameName(c.game);
        EXPECT_EQ(std::string(sysGetFilePrePend()), c.prefix);
        EXPECT_EQ(std::string(GetFilePrePend()), c.prefix);
        const std::string save = sysGetSavePrePend();
        EXPECT_EQ(save, (m_dir / "data" / "Ashen Drift").string() + "/");
        EXPECT_EQ(std::string(GetSavePrePend()), save);
    }
}

TEST_F(ShellPaths, FullPathNamesAreNormalisedAndCutToTheBuffer)
{
    SetGameName("/games/tale/game.ios");
    struct Case {
        const char* name;
        int size;
        const char* expected;
    };
    const Case cases[] = {
        {"saves/../slot1.sav", 256, "/games/tale/slot1.sav"},
        {"./a/./b/", 256, "/games/tale/a/b"},
        {"/tmp/x/../y", 256, "/tmp/y"},
        {"slot1.sav", 8, "/games/"},
        {"slot1.sav", 1, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<char> out(static_cast<size_t>(c.size) + 4, 'X');
        GetFullPathName(c.name, out.data(), c.size);
        EXPECT_STREQ(out.data(), c.expected);
        EXPECT_EQ(out[static_cast<size_t>(c.size)], 'X');
    }
    // The working directory, once the game is loaded, wins over the prefix.
    g_pWorkingDirectory = QXStrDup("/work/dir/");
    char out[64];
    GetFullPathName("../other.txt", out, sizeof out);
    EXPECT_STREQ(out, "/work/other.txt");
    FreeWorkingDirectory();
}

TEST_F(ShellPaths, TheGameNameLosesItsQuotes)
{
    struct Case {
        const char* given;
        std::string expected;
    };
    const Case cases[] = {
        {"\"Title\"", "Title"},
        {"\"Title", "Titl"},
        {"Title", "Title"},
        {"\"", ""},
        {nullptr, "Ashen Drift"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.given != nullptr ? c.given : "(null)");
        PropagateGameName(c.given);
        EXPECT_EQ(Shell_GameName(), c.expected);
        PropagateCopyright(c.given);
        EXPECT_EQ(Shell_Copyright(), c.given != nullptr ? c.expected : "");
    }
    // Texts are bound to 511 bytes.
    const std::string longName(600, 'n');
    PropagateGameName(longName.c_str());
    EXPECT_EQ(Shell_GameName(), std::string(511, 'n'));
}

TEST_F(ShellPaths, CurrentDirectoryAndTreeRemoval)
{
    char* current = GetCurrentDir();
    EXPECT_EQ(fs::path(current), fs::current_path());
    MemoryManager::Free(current);

    fs::create_directories(m_dir / "tree" / "a" / "b");
    std::ofstream(m_dir / "tree" / "a" / "b" / "f.txt") << "x";
    iDeleteDirectory((m_dir / "tree").c_str());
    EXPECT_FALSE(fs::exists(m_dir / "tree"));
    iDeleteDirectory(nullptr);
    iDeleteDirectory((m_dir / "not there").c_str());
}

TEST_F(ShellPaths, ZipEntriesAreExtractedWithTheirModes)
{
    const fs::path archive = m_dir / "a.zip";
    ASSERT_TRUE(WriteZip(archive, {{"data/", "", 0},
                                   {"data/a.txt", "alpha", 0},
                                   {"data/run.sh", "#!/bin/sh\n", 0755},
                                   {"empty.txt", "", 0}}));
    const fs::path out = m_dir / "out";
    constexpr int kStride = 512;
    std::vector<char> names(2 * kStride, 'X');
    EXPECT_EQ(Command_Unzip(archive.c_str(), out.c_str(), 1, kStride, names.data()), 4);

    std::ifstream a(out / "data" / "a.txt");
    std::string text;
    a >> text;
    EXPECT_EQ(text, "alpha");
    EXPECT_FALSE(fs::exists(out / "empty.txt"));
    struct stat info {};
    ASSERT_EQ(stat((out / "data" / "run.sh").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0755u);
    // The names array took only the first entry.
    EXPECT_STREQ(names.data(), (out.string() + "/data/").c_str());
    EXPECT_EQ(names[kStride], 'X');
}

TEST_F(ShellPaths, AnArchiveThatCannotBeOpenedExpandsNothing)
{
    const fs::path archive = m_dir / "missing.zip";
    EXPECT_EQ(LoadSave::_ExpandCompressedFile((m_dir / "out").c_str(), archive.c_str(), nullptr, 0, 0), 0);
    EXPECT_TRUE(m_dbg.Has("Unable to open " + archive.string() + " for decompression\n"));
}

}  // namespace
