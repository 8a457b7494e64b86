// The command line: every option and the tokenizer's edge cases.
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "code/native_call.h"
#include "startup_test_support.h"

namespace {

using startup_test::StartupFixture;

class CommandLineTest : public StartupFixture {
protected:
    // Parses a copy of text (the parser takes a writable text).
    static void Parse(const std::string& text)
    {
        std::vector<char> copy(text.begin(), text.end());
        copy.push_back('\0');
        ProcessCommandLine(copy.data());
    }

    static std::vector<std::string> Tokens()
    {
        return std::vector<std::string>(g_pArgV, g_pArgV + g_nArgC);
    }

    static bool Is(const char* text, const char* expected)
    {
        return text != nullptr && std::strcmp(text, expected) == 0;
    }
};

TEST_F(CommandLineTest, EveryOptionSetsItsGlobals)
{
    struct Case {
        const char* line;
        std::function<bool()> set;
    };
    const Case cases[] = {
        {"-debug", [] { return DebugMode && GraphicsPerf::ms_DisplayFlags == 2 && CPhysicsWorld::ms_debugMode; }},
        {"-trace", [] { return g_fVMTrace; }},
        {"-vmtrace", [] { return g_fVMDebug; }},
        {"-ext", [] { return ExtDisabled; }},
        {"-noerrors", [] { return !option_displayerrors; }},
        {"-oldexec", [] { return !g_fVMUse; }},
        {"-noaudio", [] { return g_fNoAudio; }},
        {"-inawindow", [] { return g_fInAWindow; }},
        {"-game my.ios", [] { return Is(g_pGameName, "my.ios"); }},
        {"-exit back.ios", [] { return Is(g_pExitGame_CMD, "back.ios"); }},
        {"-dir /games", [] { return Is(g_pExitDir_CMD, "/games"); }},
        {"-record in.rec", [] { return g_IO_Record && !g_IO_Playback && Is(g_pIO_RecordFileName, "in.rec"); }},
        {"-steam", [] { return g_SteamWorkshop; }},
        {"-software", [] { return g_SoftwareVertexProcessing; }},
        {"-intel", [] { return g_IntelHWMode && g_bManualClear; }},
        {"-audiodebug", [] { return GraphicsPerf::ms_DisplayFlags == 0x10; }},
        {"-networkdebug", [] { return g_DebugNetworkOutput; }},
        {"-vanillaGFX", [] { return g_bVanillaGFX; }},
        {"-playback in.rec", [] { return g_IO_Playback && !g_IO_Record && Is(g_pIO_RecordFileName, "in.rec"); }},
        {"-output out.txt", [] { return g_ConsoleOutput && Is(g_ConsoleOutputFileName, "out.txt"); }},
        {"-debugoutput dbg.txt",
         [] { return init_csol == dbg_csol && g_DebugConsoleOutput && Is(g_DebugConsoleOutputFileName, "dbg.txt"); }},
        {"-headless",
         [] {
             return g_fHeadless && g_fExitAfterFirstRoomCreationCode && g_fInhibitDefaultOutput && g_fNoErrorWindow &&
                    g_fDisableWindow;
         }},
        {"-profiledump prof.txt 30", [] { return Is(g_ProfileDumpFileName, "prof.txt") && g_ProfileDumpInterval == 30; }},
        {"zvplayer://level/3/", [] { return Is(g_pPlayerLaunchArg, "level/3"); }},
        {"-sleepmargin 4", [] { return g_SleepMargin == 4 && g_OverrideSleepMargin; }},
        {"-multivb", [] { return g_OverrideVBmethod && !g_UseSingleDynamicVB; }},
        {"-novb", [] { return g_OverrideVBmethod && g_UseDrawPrimitiveUP; }},
        {"-compresstextures", [] { return g_CompressTextures; }},
        {"-manualvsync", [] { return g_ManualVSync; }},
        {"-nodirectinput", [] { return g_NoDirectInput; }},
    };
    for (const Case& c : cases) {
        startup_test::ResetRunConfig();
        tagIConsole* savedInit = init_csol;
        Parse(c.line);
        EXPECT_TRUE(c.set()) << c.line;
        init_csol = savedInit;  // -debugoutput repoints it
    }
}

TEST_F(CommandLineTest, ResetsItsFlagsOnEveryParseAndOnANullText)
{
    Parse("-debug -ext -record r -playback p -oldexec -noaudio -inawindow -audiodebug");
    ProcessCommandLine(nullptr);
    EXPECT_FALSE(DebugMode);
    EXPECT_FALSE(ExtDisabled);
    EXPECT_FALSE(g_IO_Record);
    EXPECT_FALSE(g_IO_Playback);
    EXPECT_TRUE(g_fVMUse);
    EXPECT_FALSE(g_fNoAudio);
    EXPECT_FALSE(g_fInAWindow);
    EXPECT_EQ(GraphicsPerf::ms_DisplayFlags, 0);
    // A null text keeps the tokens of the last parse; an empty one drops them.
    EXPECT_EQ(g_nArgC, 10);
    Parse("");
    EXPECT_EQ(g_nArgC, 0);
}

TEST_F(CommandLineTest, QuotesGroupAndAreNotCopied)
{
    Parse("-game \"/home/me/My Games/run.ios\" a\"b c\"d \"\"");
    EXPECT_EQ(Tokens(), (std::vector<std::string>{"-game", "/home/me/My Games/run.ios", "ab cd", ""}));
    EXPECT_STREQ(g_pGameName, "/home/me/My Games/run.ios");
}

TEST_F(CommandLineTest, BytesFrom128SeparateTokensUnlessQuoted)
{
    Parse("caf\xC3\xA9s \"caf\xC3\xA9s\" tab\there");
    EXPECT_EQ(Tokens(), (std::vector<std::string>{"caf", "s", "caf\xC3\xA9s", "tab", "here"}));
}

// -debug turns debugging on only before a game is named. Start-up parses
// the launch line twice, the second time with the name recorded: that parse
// keeps the debugging the first one turned on (it used to switch it off, so
// the option never worked), but a later line cannot turn it on.
TEST_F(CommandLineTest, DebugCountsOnlyBeforeAGameIsNamed)
{
    Parse("-debug -game a.ios");
    EXPECT_TRUE(DebugMode);
    Parse("-debug -game a.ios");
    EXPECT_TRUE(DebugMode);
    EXPECT_EQ(GraphicsPerf::ms_DisplayFlags, 2);
    Parse("-game a.ios");
    EXPECT_FALSE(DebugMode);
    Parse("-debug -game a.ios");
    EXPECT_FALSE(DebugMode);

    startup_test::ResetRunConfig();
    Parse("-game a.ios -debug");
    EXPECT_FALSE(DebugMode);
}

TEST_F(CommandLineTest, OptionArgumentsAtTheEndAreEmpty)
{
    Parse("-profiledump");
    ASSERT_NE(g_ProfileDumpFileName, nullptr);
    EXPECT_STREQ(g_ProfileDumpFileName, "");
    EXPECT_EQ(g_ProfileDumpInterval, 0);
    // An argument is the next token, whatever it looks like.
    Parse("-game -noaudio");
    EXPECT_STREQ(g_pGameName, "-noaudio");
    EXPECT_FALSE(g_fNoAudio);
}

TEST_F(CommandLineTest, LaunchFormsStoreTheTextBehindThePrefix)
{
    for (const char* form : {"zvplayer://chapter2/", "zvplayer:chapter2", "zvplayer://chapter2"}) {
        Parse(form);
        EXPECT_STREQ(g_pPlayerLaunchArg, "chapter2") << form;
    }
    Parse("zvplayer://");
    EXPECT_STREQ(g_pPlayerLaunchArg, "");
    Parse("zvplayer:/");
    EXPECT_STREQ(g_pPlayerLaunchArg, "");
}

TEST_F(CommandLineTest, RecordThenPlaybackKeepsBothFlagsAndTheSecondName)
{
    Parse("-record first.rec -playback second.rec");
    EXPECT_TRUE(g_IO_Record);
    EXPECT_TRUE(g_IO_Playback);
    EXPECT_STREQ(g_pIO_RecordFileName, "second.rec");
}

TEST_F(CommandLineTest, UnknownTokensAreCountedAndChangeNothing)
{
    Parse("  mystery -noaudio -NOAUDIO  42 ");
    EXPECT_EQ(Tokens(), (std::vector<std::string>{"mystery", "-noaudio", "-NOAUDIO", "42"}));
    EXPECT_TRUE(g_fNoAudio);
}

TEST_F(CommandLineTest, NumbersReadLikeAtoiWithoutOverflow)
{
    Parse("-sleepmargin abc");
    EXPECT_EQ(g_SleepMargin, 0);
    Parse("-sleepmargin 12ms");
    EXPECT_EQ(g_SleepMargin, 12);
    Parse("-sleepmargin 99999999999999999999");
    EXPECT_EQ(g_SleepMargin, INT32_MAX);
    Parse("-profiledump f -99999999999999999999");
    EXPECT_EQ(g_ProfileDumpInterval, INT32_MIN);
}

TEST_F(CommandLineTest, TokensBeyondTheRecordAreStillActedOn)
{
    std::string line;
    for (int i = 0; i < kMaxArgs + 20; ++i) line += "filler ";
    line += "-noaudio";
    Parse(line);
    EXPECT_EQ(g_nArgC, kMaxArgs);
    EXPECT_TRUE(g_fNoAudio);
    EXPECT_TRUE(m_rel.Contains("More than 100 command-line tokens"));
    EXPECT_EQ(m_rel.m_lines.size(), 1u);
}

TEST_F(CommandLineTest, ALongTokenIsCutAndTheNextOneStillRead)
{
    const std::string name(kCmdBufferSize + 500, 'n');
    Parse("-game " + name + " -noaudio");
    EXPECT_EQ(std::string(g_pGameName), name.substr(0, kCmdBufferSize - 1));
    EXPECT_TRUE(g_fNoAudio);
    EXPECT_TRUE(m_rel.Contains("cut to its first 4095 bytes"));
}

TEST_F(CommandLineTest, GetNextCmdAtTheEndReadsNothing)
{
    char text[] = "-game   ";
    const int behind = GetNextCmd(0, text);
    EXPECT_EQ(behind, 5);
    EXPECT_STREQ(g_CmdBuffer, "-game");
    const int count = g_nArgC;
    EXPECT_EQ(GetNextCmd(8, text), 8);
    EXPECT_STREQ(g_CmdBuffer, "");
    EXPECT_EQ(GetNextCmd(5, text), 8);
    EXPECT_EQ(g_nArgC, count);
    EXPECT_EQ(GetNextCmd(0, nullptr), 0);
}

TEST_F(CommandLineTest, BuiltCommandLinesGiveTheArgumentsBack)
{
    const std::vector<std::string> arguments = {"-game", "/tmp/A folder/g\xC3\xA9.ios", "", "tab\tinside", "-noaudio"};
    char line[256] = {};
    for (const std::string& argument : arguments)
        ASSERT_TRUE(AppendCommandLineArgument(line, sizeof line, argument.c_str())) << argument;
    ProcessCommandLine(line);
    EXPECT_EQ(Tokens(), arguments);

    // A double quote cannot be carried (it would end the quoted name and
    // let the rest pass as options), and the line never overflows.
    char small[16] = {};
    EXPECT_FALSE(AppendCommandLineArgument(small, sizeof small, "x\" -record \"/tmp/evil"));
    EXPECT_TRUE(AppendCommandLineArgument(small, sizeof small, "0123456789"));
    EXPECT_FALSE(AppendCommandLineArgument(small, sizeof small, "abcd"));
    EXPECT_STREQ(small, "0123456789 ");
}

}  // namespace
