// Game loading: finding the game data file and options.ini beside it, the
// settings of its "Mac" section, and the preparation of the loaded game.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "code/constant_table.h"
#include "data/ini_file.h"
#include "gamepack.h"
#include "diag/graphics_perf.h"
#include "physics/physics_world.h"
#include "config/game_header.h"
#include "runtime/game_load.h"
#include "config/save_paths.h"
#include "config/options.h"
#include "config/run_config.h"
#include "config/game_identity.h"
#include "startup_test_support.h"

namespace {

class GameLoadTest : public startup_test::StartupFixture {
protected:
    void SetUp() override
    {
        StartupFixture::SetUp();
        // The process id keeps parallel runs apart and the test name keeps the tests of one run
        // apart, as in k4_game_load_4711_DebugAndTraceKeys.
        m_dir = std::filesystem::temp_directory_path() /
                ("k4_game_load_" + std::to_string(::getpid()) + "_" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(m_dir);
        ResetSettings();
    }

    void TearDown() override
    {
        FINALIZE_Runner_Form();
        MemoryManager::Free(g_pGameName);
        // Without the null, the first LoadGameNamed of the next test would free the same string a
        // second time.
        g_pGameName = nullptr;
        ResetSettings();
        std::error_code error;
        // The overload with an error code does not throw, so a directory that cannot be removed
        // does not fail the test.
        std::filesystem::remove_all(m_dir, error);
        StartupFixture::TearDown();
    }

    static void ResetSettings()
    {
        // Version 1.0.0 is the state that the test without options.ini expects to find untouched;
        // a 2.3.41 left by another test would break it.
        g_MajorVersion = 1;
        g_MinorVersion = 0;
        g_BuildVersion = 0;
        g_DefaultOrient_landscape = g_DefaultOrient_landscapeFlipped = false;
        g_DefaultOrient_portrait = g_DefaultOrient_portraitFlipped = false;
        PropagateGameName("");
        PropagateCopyright("");
    }

    // A packer-made game data file at <dir>/<name>.
    std::string WriteGame(const std::string& name = "game.ios")
    {
        std::vector<uint8_t> bytes;
        std::string error;
        // An ASSERT cannot be used in a function that returns a value, so a packing failure is
        // only recorded and the test carries on with whatever bytes there are.
        EXPECT_TRUE(gamepack::PackJson("{}", TEST_DATA_DIR, bytes, error)) << error;
        const std::filesystem::path file = m_dir / name;
        // The stream is a temporary that closes at the end of this statement, so the file is
        // complete before its path is returned.
        std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                    static_cast<std::streamsize>(bytes.size()));
        return file.string();
    }

    void WriteIni(const std::string& text)
    {
        // Opening the stream truncates the file, so a second call in one test replaces the earlier
        // settings instead of adding to them.
        std::ofstream(m_dir / "options.ini", std::ios::binary) << text;
    }

    bool LoadGameNamed(const std::string& name)
    {
        // The global owns its string, so the previous name is released before the copy takes its
        // place; TearDown releases the last one.
        MemoryManager::Free(g_pGameName);
        g_pGameName = QXStrDup(name.c_str());
        return RunnerLoadGame();
    }

    std::filesystem::path m_dir;
};

TEST_F(GameLoadTest, FindsTheGameAndReadsTheMacSettingsBesideIt)
{
    const std::string game = WriteGame();
    // The MajorVersion=9 in another section is a decoy: reading 2 later proves that the section is
    // respected. The text also mixes line endings, quoted values, spaces around the equals sign
    // and a trailing comment.
    WriteIni("[Other]\nMajorVersion=9\n"
             "[Mac]\r\n"
             "DisplayName=\"Ashen Drift\"\r\n"
             "Copyright = \"(c) Ashen Works\" ; a comment\r\n"
             "MajorVersion=2\nMinorVersion=3\nBuildVersion=41\n"
             "OrientLandscape=True\nOrientPortraitFlipped=1\n");
    ASSERT_TRUE(LoadGameNamed(game));

    const std::string ini = (m_dir / "options.ini").string();
    EXPECT_STREQ(g_pGameFileName, game.c_str());
    EXPECT_STREQ(g_pGameName, game.c_str());
    EXPECT_STREQ(g_pGameININame, ini.c_str());
    ASSERT_NE(g_pGameFileBuffer, nullptr);
    EXPECT_EQ(std::memcmp(g_pGameFileBuffer, "FORM", 4), 0);
    EXPECT_EQ(g_GameFileSize, g_GameFileLength + 128);
    EXPECT_TRUE(m_init.Has("Checking if INIFile exists at " + ini + "\n"));
    EXPECT_TRUE(m_init.Has("INIFile " + ini + " Exists, loading....\n"));
    EXPECT_TRUE(m_init.Has("IFF wad found\n"));

    EXPECT_STREQ(Shell_GameName(), "Ashen Drift");
    EXPECT_STREQ(Shell_Copyright(), "(c) Ashen Works");
    EXPECT_EQ(g_MajorVersion, 2);
    EXPECT_EQ(g_MinorVersion, 3);
    EXPECT_EQ(g_BuildVersion, 41);
    EXPECT_TRUE(g_DefaultOrient_landscape);
    EXPECT_FALSE(g_DefaultOrient_portrait);
    EXPECT_TRUE(g_DefaultOrient_portraitFlipped);
}

TEST_F(GameLoadTest, WithoutOptionsIniTheSettingsKeepTheirDefaults)
{
    ASSERT_TRUE(LoadGameNamed(WriteGame()));
    EXPECT_EQ(g_pGameINI, nullptr);
    // The path is filled in even when no such file exists, so only a null g_pGameINI tells that no
    // settings were loaded.
    EXPECT_STREQ(g_pGameININame, (m_dir / "options.ini").string().c_str());
    EXPECT_FALSE(m_init.Contains("Exists, loading"));
    EXPECT_EQ(g_MajorVersion, 1);
    EXPECT_EQ(g_MinorVersion, 0);
}

TEST_F(GameLoadTest, RelativeNameIsFoundFromTheWorkingDirectory)
{
    const std::string game = WriteGame("relative_game.ios");
    const std::filesystem::path saved = std::filesystem::current_path();
    std::filesystem::current_path(m_dir);
    const bool loaded = LoadGameNamed("relative_game.ios");
    // The working directory is restored before the assertion, because a failed ASSERT returns at
    // once and would leave the process inside a directory that TearDown deletes.
    std::filesystem::current_path(saved);
    ASSERT_TRUE(loaded);
    EXPECT_STREQ(g_pGameFileName, game.c_str());
    EXPECT_TRUE(m_init.Has("RunnerLoadGame() - " + game + "\n"));
}

TEST_F(GameLoadTest, MissingGameIsReportedAndRefused)
{
    const std::string missing = (m_dir / "absent.ios").string();
    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(LoadGameNamed(missing));
    const std::string shown = ::testing::internal::GetCapturedStderr();
    EXPECT_TRUE(m_rel.Has("FAILED to load File " + missing + "\n"));
    EXPECT_NE(shown.find("Unable to find game!!: " + missing), std::string::npos);
    EXPECT_EQ(g_pGameFileBuffer, nullptr);
}

TEST_F(GameLoadTest, PlayerLaunchedGameKeepsItsFirstSettings)
{
    g_bLaunchedFromPlayer = true;
    WriteIni("[Mac]\nMajorVersion=5\n");
    ASSERT_TRUE(LoadGameNamed(WriteGame()));
    // The file on disk now says 7, so the 5 expected below can only come from the settings kept
    // from the first load.
    WriteIni("[Mac]\nMajorVersion=7\n");
    ASSERT_TRUE(LoadGameNamed(WriteGame("second.ios")));
    ASSERT_NE(g_pGameINI, nullptr);
    EXPECT_EQ(g_pGameINI->ReadInt("Mac", "MajorVersion", 0), 5);
    EXPECT_EQ(g_MajorVersion, 5);
}

TEST_F(GameLoadTest, BooleanKeysReadTrueFalseOrANumber)
{
    const struct {
        const char* value;
        // "yes" is neither of the two words nor a number and counts as false, while -3 is true
        // because it is a number other than 0.
        bool expected;
    } cases[] = {{"True", true}, {"1", true}, {"False", false}, {"0", false}, {"yes", false}, {"-3", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        // Starting from the opposite value shows that the key was really applied: for "0" the flag
        // starts true and has to be cleared.
        g_DefaultOrient_landscape = !c.expected;
        IniFile ini;
        const std::string text = std::string("[Mac]\nOrientLandscape=") + c.value + "\n";
        ini.SetText(text.data(), text.size());
        Platform_Setup(&ini);
        EXPECT_EQ(g_DefaultOrient_landscape, c.expected);
    }
}

TEST_F(GameLoadTest, DebugAndTraceKeys)
{
    IniFile ini;
    const std::string on = "[Mac]\nDebug=1\nTrace=2\n";
    ini.SetText(on.data(), on.size());
    DebugMode = false;
    GraphicsPerf::ms_DisplayFlags = 0;
    Platform_Setup(&ini);
    EXPECT_TRUE(DebugMode);
    // The number given for Trace arrives here as it is, not reduced to on or off.
    EXPECT_EQ(GraphicsPerf::ms_DisplayFlags, 2);
    EXPECT_TRUE(CPhysicsWorld::ms_debugMode);
    EXPECT_TRUE(g_fVMTrace);

    // Debug=0 clears the debug mode that -debug set.
    const std::string off = "[Mac]\nDebug=0\nTrace=0\n";
    // The same IniFile takes a second text, whose values must win over those of the first.
    ini.SetText(off.data(), off.size());
    Platform_Setup(&ini);
    EXPECT_FALSE(DebugMode);
    EXPECT_FALSE(g_fVMTrace);
}

TEST_F(GameLoadTest, IniTextIsParsedAndBadLinesAreSkipped)
{
    // The text starts with a UTF-8 byte order mark, has a key before any section, and ends in a
    // section header that is never closed.
    const std::string text =
        "\xEF\xBB\xBF"
        "key_before=ignored\n"
        "[A]\n"
        "plain = some text   ; comment\n"
        "single='quoted ; kept' trailing\n"
        "no_equals_sign\n"
        "empty=\n"
        "# whole-line comment\n"
        "dup=first\n"
        "dup=second\n"
        "number=12abc\n"
        "[B\n";
    IniFile ini;
    ini.SetText(text.data(), text.size());
    // An unquoted value ends at the semicolon and loses the spaces before it; a quoted one keeps
    // its semicolon and drops what follows the closing quote.
    EXPECT_STREQ(ini.GetKey("A", "plain"), "some text");
    EXPECT_STREQ(ini.GetKey("A", "single"), "quoted ; kept");
    EXPECT_STREQ(ini.GetKey("A", "dup"), "second");
    // Reading a number stops at the first character that is not a digit, so 12abc gives 12.
    EXPECT_EQ(ini.ReadInt("A", "number", 0), 12);
    // A key with nothing after its equals sign looks the same to the caller as a key that is
    // absent.
    EXPECT_EQ(ini.GetKey("A", "empty"), nullptr);
    EXPECT_EQ(ini.GetKey("A", "no_equals_sign"), nullptr);
    EXPECT_EQ(ini.GetKey("", "key_before"), nullptr);
    EXPECT_EQ(ini.ReadInt("A", "missing", 7), 7);
    EXPECT_STREQ(ini.ReadString("B", "x", "default"), "default");
}

TEST_F(GameLoadTest, PreparationRunsEveryStepInOrder)
{
    // Lines logged during set-up are dropped, since the whole list is compared below and one
    // extra, missing or swapped line fails the test. No game is loaded here, hence the 0 objects.
    m_init.m_lines.clear();
    ASSERT_TRUE(PrepareGame());
    const std::vector<std::string> expected = {
        "Extension_Prepare() \n", "Code_Constant_Prepare() \n", "Script_Prepare() \n", "TimeLine_Prepare() \n",
        "Object_Prepare() \n",    "Preparing 0 objects:\n",    "Room_Prepare() \n",          "Sound_Prepare() \n",  "InitGraphics() \n",
        "Finished PrepareGame() \n",
    };
    EXPECT_EQ(m_init.m_lines, expected);
}

TEST_F(GameLoadTest, FailingStepStopsThePreparationWithItsMessage)
{
    // A constant name that starts with a digit is refused. The arrays are writable because the
    // option globals take plain char pointers.
    char name[] = "9_not_a_name";
    char value[] = "1";
    char* names[] = {name};
    char* values[] = {value};
    option_const_numb = 1;
    option_const_name = names;
    option_const_val = values;
    m_init.m_lines.clear();
    ::testing::internal::CaptureStderr();
    const bool prepared = PrepareGame();
    const std::string shown = ::testing::internal::GetCapturedStderr();
    // These globals point at local arrays, so they are cleared before the function returns; a
    // later PrepareGame would otherwise read dead stack memory.
    option_const_numb = 0;
    option_const_name = nullptr;
    option_const_val = nullptr;

    EXPECT_FALSE(prepared);
    // The failing step has already logged its own line, and the absence of Script_Prepare shows
    // that nothing after it ran.
    const std::vector<std::string> expected = {"Extension_Prepare() \n", "Code_Constant_Prepare() \n"};
    EXPECT_EQ(m_init.m_lines, expected);
    EXPECT_NE(shown.find("Failed to define the constants."), std::string::npos);
}

}  // namespace
