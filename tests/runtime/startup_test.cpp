// Start-up and shutdown: the fixed module orders, and the restart that
// RunGame prepares.
#include <string>
#include <vector>

#include "startup_test_support.h"
#include "value/ref_string.h"

namespace {

using startup_test::StartupFixture;

// Reads the names only and calls none of the steps. Comparing whole vectors makes an added,
// missing, renamed or moved step fail, and the failure message prints both lists.
std::vector<std::string> Names(std::span<const StartupStep> steps)
{
    std::vector<std::string> names;
    for (const StartupStep& step : steps) names.push_back(step.name);
    return names;
}

class StartupTest : public StartupFixture {};

// This pins the table that Init_Steps returns; Init itself is not called here. A change to the
// start-up order has to be made in this list too.
TEST_F(StartupTest, InitRunsTheModulesInTheirFixedOrder)
{
    const std::vector<std::string> expected = {
        "RomDisk::Init",
        "Timing_Init",
        "InitFastCRC",
        "INITIALIZE_PlatformSpecific",
        "INITIALIZE_Support_File",
        "INITIALIZE_Graphics_Draw",
        "INITIALIZE_Code_Constant",
        "INITIALIZE_Graphics_Window",
        "INITIALIZE_Particle_Main",
        "INITIALIZE_Run_Global",
        "INITIALIZE_Sound_DirectX",
        "INITIALIZE_Variable_BuiltIn",
        "INITIALIZE_Path",
        "INITIALIZE_Score",
        "INITIALIZE_Main",
        "CCameraManager::SetupZVLFunctions",
        "ProcessMessages",
    };
    EXPECT_EQ(Names(Init_Steps()), expected);
}

// The same check for shutdown: the table is read and no finaliser runs.
TEST_F(StartupTest, QuitRunsTheFinalisersInTheirFixedOrder)
{
    const std::vector<std::string> expected = {
        "QuitQuixFunctions",
        "QuitNetworkingFunctions",
        "Steam_Shutdown",
        "FINALIZE_Score",
        "FINALIZE_Code_Constant",
        "FINALIZE_Code_Function",
        "FINALIZE_Code_Main",
        "FINALIZE_Code_Variable",
        "FINALIZE_Motion_Grid",
        "FINALIZE_Room_Main",
        "FINALIZE_Instance_Class",
        "FINALIZE_Run_Main",
        "FINALIZE_Object_Lists",
        "FINALIZE_Object_Main",
        "FINALIZE_Object_Class",
        "FINALIZE_Particle_Main",
        "FINALIZE_Sprite_Class",
        "FINALIZE_Sprite_Main",
        "FINALIZE_Support_File",
        "FINALIZE_VertexFormats",
        "FINALIZE_Graphics_Display",
        "FINALIZE_Background",
        "FINALIZE_Graphics_Texture",
        "FINALIZE_Script_Main",
        "FINALIZE_Variable_Main",
        "FINALIZE_Font_Main",
        "FINALIZE_Graphics_Text",
        "FINALIZE_Event_Action",
        "FINALIZE_Function_File",
        "FINALIZE_Timeline_Main",
        "FINALIZE_Runner_Form",
        "FINALIZE_Sound",
        "FINALIZE_All",
        "CProfiler::Clean",
        "GR_D3D_End",
        "qxDestroyWindow",
        "FINALIZE_PlatformSpecific",
        "VM::Quit",
    };
    EXPECT_EQ(Names(Quit_Steps()), expected);
}

TEST_F(StartupTest, InitThenQuitLeavesNothingBehind)
{
    // Set beforehand so that the false after Init proves a reset and not just an untouched
    // default.
    Run_Running = true;
    EXPECT_TRUE(Init());
    EXPECT_FALSE(Run_Running);  // the run state starts over
    Quit();
}

using Arguments = std::vector<std::string>;

TEST_F(StartupTest, ExitNamesTheGameOfTheRestart)
{
    // An array, not a pointer to a literal, so the text is writable. The inner quotes keep the
    // blank in the path from ending the name.
    char line[] = "-exit \"/games/the menu.ios\"";
    ProcessCommandLine(line);
    // Cleared first, so that a true afterwards can only come from RunGame.
    g_ReStart = false;
    RunGame();
    EXPECT_TRUE(g_ReStart);
    EXPECT_FALSE(g_bLaunchedFromPlayer);
    // The name given with -exit comes back as the -game argument, without its quotes and with no
    // -exit after it, so the chain ends with that game.
    EXPECT_EQ(g_RestartArguments, (Arguments{"-game", "/games/the menu.ios"}));
    EXPECT_EQ(g_pExitGame_CMD, nullptr);

    // The restart's parse names that game.
    ProcessCommandArguments(g_RestartArguments);
    EXPECT_STREQ(g_pGameName, "/games/the menu.ios");
}

TEST_F(StartupTest, AGameAskedToRunComesBackToTheOneThatAsked)
{
    // RunGame leaves both pointers null, so each name is set as a fresh QXStrDup copy.
    g_pExecuteGame = QXStrDup("next.ios");
    g_pExitGame = QXStrDup("first.ios");
    g_ReStart = false;
    RunGame();
    EXPECT_TRUE(g_ReStart);
    EXPECT_TRUE(g_bLaunchedFromPlayer);
    // The asking game travels along as -exit, which makes it the game to restart once next.ios has
    // ended.
    EXPECT_EQ(g_RestartArguments, (Arguments{"-game", "next.ios", "-exit", "first.ios"}));
    EXPECT_EQ(g_pExecuteGame, nullptr);
    EXPECT_EQ(g_pExitGame, nullptr);
}

// No next game and no exit game is set here, by pointer or by command line, so RunGame has nothing
// to build arguments from.
TEST_F(StartupTest, WithoutAnotherGameNothingRestarts)
{
    g_ReStart = false;
    RunGame();
    EXPECT_FALSE(g_ReStart);
    EXPECT_TRUE(g_RestartArguments.empty());
    EXPECT_EQ(g_pCommandLine, nullptr);
}

// Names reach the restart whole: quotes, blanks, option-like words and
// lengths past the text parser's token size neither split them nor pass
// for options.
TEST_F(StartupTest, RestartNamesArriveWhole)
{
    // Put between quotes in one line of text, the first name would end at its own quote and leave
    // -record standing as an option. The flags checked below stay false only if each name remains
    // a single argument.
    const std::string names[] = {
        "x.ios\" -record \"/tmp/stolen.rec",
        "/tmp/a \"quoted\" folder/it's here.ios",
        std::string(5000, 'g'),
    };
    for (const std::string& name : names) {
        // Cut to 60 characters so that the name of 5000 letters does not flood a failure message.
        SCOPED_TRACE(name.substr(0, 60));
        g_pExecuteGame = QXStrDup(name.c_str());
        // An exit name that looks like an option: it has to arrive as the value of -exit and must
        // not switch DebugMode on.
        g_pExitGame = QXStrDup("-debug");
        g_ReStart = false;
        RunGame();
        EXPECT_TRUE(g_ReStart);
        ProcessCommandArguments(g_RestartArguments);
        EXPECT_EQ(std::string(g_pGameName), name);
        ASSERT_NE(g_pExitGame_CMD, nullptr);
        EXPECT_STREQ(g_pExitGame_CMD, "-debug");
        EXPECT_FALSE(g_IO_Record);
        EXPECT_FALSE(DebugMode);
        // The four are -game, the name, -exit and -debug, which puts the name at index 1. ASSERT
        // stops the test before g_pArgV is indexed when the count is wrong.
        ASSERT_EQ(g_nArgC, 4);
        EXPECT_EQ(std::string(g_pArgV[1]), name);
    }
}

}  // namespace
