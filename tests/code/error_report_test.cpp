// The error report: its layout byte for byte in each event context, the
// compiled game's call-stack lines, the error window's text layout, the
// -noerrors behaviour, the ways a fatal error ends the game or the process,
// and the compile-error text.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "code/code.h"
#include "code/error.h"
#include "code/events.h"
#include "config/room_change.h"
#include "code/stack_trace.h"
#include "value/console.h"
#include "value/console_output.h"
#include "value/game_format.h"
#include "world/object.h"
#include "recording_console.h"

// The timeline table's name of a timeline, as the report asks for it.
const char* TimeLine_Name(int index);

namespace {

using test_support::ExitStatuses;
using test_support::RecordExit;

// These rules must match the report's own to the character, since the tests compare whole texts.
const std::string kHashes(92, '#');
const std::string kDashes(92, '-');
const std::string kWindowRule = "\r\n" + std::string(43, '_') + "\r\n";

// Records the release console's lines and puts every setting the report
// reads back after the test.
class ErrorReportTest : public ::testing::Test, public test_support::RecordingConsole {
protected:
    void SetUp() override
    {
        // A fatal error would normally end the process and the test run with it. The hook stores
        // the status and returns instead, so code after the exit call keeps running, which the
        // real exit would not allow.
        g_pfnErrorExit = &RecordExit;
        // The recorded statuses are shared by all tests, so leftovers from an earlier one have to
        // go.
        ExitStatuses().clear();
        g_fNoErrorWindow = true;  // the window's text would go to stderr
        Reset();
    }

    void TearDown() override
    {
        Reset();
        FINALIZE_Object_Main();
        g_fNoErrorWindow = false;
        g_pfnErrorExit = std::exit;
    }

    // Runs before and after each test, and between rounds where a test loops over cases, so that
    // no error state carries over.
    static void Reset()
    {
        // This one matters most: once it is set, further errors are dropped without a trace, and
        // the next test would record nothing.
        aborterror = false;
        Code_Error_Occured = false;
        option_displayerrors = true;
        g_fSuppressErrors = false;
        g_bLaunchedFromPlayer = false;
        // The stack test points this at a local variable, so it must not survive that test. Null
        // also means that reports carry no "called from" lines.
        g_ppQXStackTrace = nullptr;
        g_ShaderErrorName = nullptr;
        g_ShaderVorP = false;
        Current_Object = 0;
        Current_Event_Type = 0;
        Current_Event_Number = 0;
        // -1 is the tests' mark for an untouched room; an error that ends the game replaces it
        // with -400 or -100.
        New_Room = -1;
    }

private:
    // The recorder is a base class, so it is constructed before this member and destroyed after
    // it; the route never refers to a recorder that is not there.
    test_support::ConsoleRoute m_release{rel_csol, *this};
};

TEST_F(ErrorReportTest, FatalErrorInStepEventGivesTheWholeReport)
{
    Object_Create(4, "obj_fighter", -1);
    Current_Object = 4;
    Current_Event_Type = EVENT_STEP;
    // The event number is printed straight after the event's name, which is why the expected
    // header reads "Step Event0".
    Current_Event_Number = 0;
    // Innermost first, as the compiled game keeps it: one with a line, one
    // at line 0 and one whose line is unknown.
    SQXStackTrace outer{nullptr, "obj_fighter_step", -1};
    SQXStackTrace middle{&outer, "scr_attack", 0};
    SQXStackTrace inner{&middle, "scr_hit_test", 27};
    SQXStackTrace* head = &inner;
    // The report reaches the chain through a pointer to the head pointer, hence the extra local.
    g_ppQXStackTrace = &head;

    Error_Show_Action("stamina below zero", true);

    // The message closes the header block; then come the closing hashes, the dashes, and one line
    // for each stack entry, innermost first.
    const std::string report = kHashes + "\n" +
                               "FATAL ERROR in\naction number 1\nof  Step Event0\nfor object obj_fighter:\n\n\n"
                               "stamina below zero\n" +
                               kHashes + "\n" + kDashes + "\n" +
                               "called from - scr_hit_test (line 27)\n"
                               "called from - scr_attack (line 0)\n"
                               "called from - obj_fighter_step\n";
    // The console text is the report with a prefix and one more line break. The stored message
    // compared below has neither.
    EXPECT_EQ(lines, std::vector<std::string>{"ERROR!!! :: " + report + "\n"});
    ASSERT_NE(Display_Error_Message, nullptr);
    EXPECT_EQ(std::string(Display_Error_Message->get()), report);
    EXPECT_TRUE(Display_Error_Occurred);
    EXPECT_TRUE(aborterror);
    EXPECT_EQ(New_Room, -400);
}

// One context for the report and the header it must give. The name becomes part of the gtest test
// name, so it may hold only letters, digits and underscores and must be unique within the suite.
struct HeaderCase {
    const char* name;
    int eventType;
    int eventNumber;
    bool fatal;
    bool fragmentShader;
    std::string header;  // the header line block after the rule; "%T" stands for the timeline's name
};

class ErrorReportHeader : public ErrorReportTest, public ::testing::WithParamInterface<HeaderCase> {};

TEST_P(ErrorReportHeader, HeaderOfTheContext)
{
    const HeaderCase& c = GetParam();
    // Index 7 serves two purposes: timeline cases read it as the timeline, while the alarm case
    // looks for an object that was not created and so prints <undefined>.
    Current_Object = 7;
    Current_Event_Type = c.eventType;
    Current_Event_Number = c.eventNumber;
    // Set in every case, though only the shader headers print it.
    g_ShaderErrorName = "sh_shadow";
    g_ShaderVorP = c.fragmentShader;

    Error_Show_Action("bad thing", c.fatal);

    std::string header = c.header;
    const size_t mark = header.find("%T");
    // The expected text takes the name from the same function the report uses, so the test holds
    // whatever that function returns for index 7.
    if (mark != std::string::npos) header.replace(mark, 2, TimeLine_Name(7));
    ASSERT_EQ(lines.size(), 1u);
    // With no call stack the dashes are followed directly by two line breaks, one from the report
    // and one from the console line. The rules are the same for fatal and non-fatal reports.
    EXPECT_EQ(lines[0], "ERROR!!! :: " + kHashes + "\n" + header + "\n" + kHashes + "\n" + kDashes + "\n\n");
}

INSTANTIATE_TEST_SUITE_P(
    ErrorReport, ErrorReportHeader,
    ::testing::Values(
        // The moment's step follows "step" without a blank.
        HeaderCase{"TimelineMoment", EVENT_TIMELINE, 30, true, false,
                   "FATAL ERROR in\naction number 1\nat time step30\nof time line %T:\n\n\nbad thing"},
        HeaderCase{"TimelineMomentNotFatal", EVENT_TIMELINE, 5, false, false,
                   "ERROR in\naction number 1\nat time step5\nof time line %T:\n\n\nbad thing"},
        // Shader headers read "FATAL" even for a non-fatal report.
        HeaderCase{"FragmentShader", EVENT_SHADER, 0, false, true,
                   "FATAL ERROR in Fragment Shader compilation\n\nShaderName: sh_shadow\n\n\nbad thing\n"},
        HeaderCase{"VertexShader", EVENT_SHADER, 0, true, false,
                   "FATAL ERROR in Vertex Shader compilation\n\nShaderName: sh_shadow\n\n\nbad thing\n"},
        HeaderCase{"AlarmWithoutObject", EVENT_ALARM, 2, false, false,
                   "ERROR in\naction number 1\nof Alarm Event for alarm 2\nfor object <undefined>:\n\n\nbad thing"}),
    [](const ::testing::TestParamInfo<HeaderCase>& info) { return std::string(info.param.name); });

TEST_F(ErrorReportTest, HeaderKeepsAtMost32766Characters)
{
    Current_Event_Type = EVENT_SHADER;
    g_ShaderErrorName = "";
    // Longer than the limit by itself, so the cut has to fall inside the message.
    const std::string message(40000, 'x');
    Error_Show_Action(message.c_str(), true);
    ASSERT_EQ(lines.size(), 1u);
    const std::string& line = lines[0];
    const size_t start = line.find('\n') + 1;
    // The search for the closing rule starts after the opening one. That it is found shows that
    // the cut shortens the header block only and that the rest of the report still follows.
    const size_t end = line.find("\n" + kHashes, start);
    // The limit covers the header's fixed words and the message together, so fewer than 32766 of
    // the x characters remain.
    EXPECT_EQ(end - start, 32766u);
}

TEST_F(ErrorReportTest, WindowLaysOutTabsAndLineBreaks)
{
    // The window's text goes to stderr until the desktop window exists.
    testing::internal::CaptureStderr();
    // The input mixes the break forms: \r\n after b is one break, \n\n after c is also just one,
    // \r\n\r\n after d is two and gives an empty line, and the lone \r after e is one. The
    // fixture's no-window setting does not stop a direct call to ShowForm.
    const int answer = ShowForm("a\tb\r\nc\n\nd\r\n\r\ne\rf", true);
    const std::string shown = testing::internal::GetCapturedStderr();
    // A tab is seven blanks; any pair of line-break characters is one break.
    EXPECT_EQ(shown, kWindowRule + "a       b\r\nc\r\nd\r\n\r\ne\r\nf\n");
    EXPECT_EQ(answer, 1);  // the window's one answer ends the game
    // The form lets go of the text once it closes, so nothing refers to the caller's string
    // afterwards.
    EXPECT_EQ(ErrorForm.m_text, nullptr);
    EXPECT_TRUE(ErrorForm.m_ignore);
}

TEST_F(ErrorReportTest, ShownErrorEndsTheGameThroughTheWindow)
{
    // With the window on, even a non-fatal error ends the game, because the window's only answer
    // is to end it.
    g_fNoErrorWindow = false;
    testing::internal::CaptureStderr();
    Error_Show("not fatal", false);
    // Error_Show passes its text on as it is; the header and the hash rules come only with
    // Error_Show_Action.
    EXPECT_EQ(testing::internal::GetCapturedStderr(), kWindowRule + "not fatal\n");
    EXPECT_TRUE(aborterror);
    EXPECT_EQ(New_Room, -400);
}

TEST_F(ErrorReportTest, NoErrorsLogsNonFatalAndGoesOn)
{
    g_fNoErrorWindow = false;
    // The window is left enabled above, so its absence below is due to this option alone.
    option_displayerrors = false;
    testing::internal::CaptureStderr();
    Error_Show("first", false);
    Error_Show("second", false);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");  // no window
    // Both errors still reach the release console, while the stored message keeps only the latest.
    EXPECT_EQ(lines, (std::vector<std::string>{"ERROR!!! :: first\n", "ERROR!!! :: second\n"}));
    ASSERT_NE(Display_Error_Message, nullptr);
    EXPECT_STREQ(Display_Error_Message->get(), "second");
    EXPECT_FALSE(aborterror);
    EXPECT_EQ(New_Room, -1);

    // A fatal error still ends the game.
    Error_Show("fatal", true);
    EXPECT_TRUE(aborterror);
    EXPECT_EQ(New_Room, -400);
}

TEST_F(ErrorReportTest, SilencedConsoleErrorsAlsoGoToStandardError)
{
    // -headless silences standard output and shows no window; the layer-based
    // format silences it too. Either way the error must still reach stderr.
    struct Case {
        const char* what;
        bool inhibit;
        bool layerFormat;
        bool stderrLine;
    };
    for (const Case& c : {Case{"headless", true, false, true}, Case{"layer format", false, true, true},
                          Case{"console shown", false, false, false}}) {
        SCOPED_TRACE(c.what);
        // Without this, a round that set aborterror would silence the next one.
        Reset();
        lines.clear();
        g_fInhibitDefaultOutput = c.inhibit;
        g_isOrvex = c.layerFormat;
        testing::internal::CaptureStderr();
        Error_Show("lost in play", false);
        const std::string err = testing::internal::GetCapturedStderr();
        // Reset does not cover these two settings, so they are put back here, before the checks.
        g_fInhibitDefaultOutput = false;
        g_isOrvex = false;
        // The fixture keeps the window off, so anything on stderr is the error line itself,
        // written once and with the same prefix as on the console.
        EXPECT_EQ(err, c.stderrLine ? "ERROR!!! :: lost in play\n" : "");
        EXPECT_EQ(lines, (std::vector<std::string>{"ERROR!!! :: lost in play\n"}));
    }
}

TEST_F(ErrorReportTest, AfterTheGameEndedFurtherErrorsAreDropped)
{
    Error_Show("ends it", true);
    ASSERT_TRUE(aborterror);
    lines.clear();
    Error_Show("too late", false);
    // Being fatal makes no difference once the game has ended: the first message stays the stored
    // one.
    Error_Show_Action("also too late", true);
    EXPECT_TRUE(lines.empty());
    EXPECT_STREQ(Display_Error_Message->get(), "ends it");
}

TEST_F(ErrorReportTest, SuppressedErrorsOnlyRaiseTheFlag)
{
    g_fSuppressErrors = true;
    QXError("hidden %d", 1);
    EXPECT_TRUE(Code_Error_Occured);
    // Cleared in between, so that VMError has to raise the flag itself rather than inherit it from
    // QXError.
    Code_Error_Occured = false;
    VMError(nullptr, "hidden %d", 2);
    EXPECT_TRUE(Code_Error_Occured);
    EXPECT_TRUE(lines.empty());
    EXPECT_TRUE(ExitStatuses().empty());
    EXPECT_FALSE(aborterror);
}

TEST_F(ErrorReportTest, FatalErrorsLeaveWithTheirStatus)
{
    QXError("engine %s", "fault");
    // The first error has set this, and with it still set the second would be dropped. The
    // recording hook is what lets the test get this far.
    aborterror = false;
    VMError(nullptr, "interpreter %s", "fault");
    // The two kinds of error differ in status: 1 for QXError and -1 for VMError.
    EXPECT_EQ(ExitStatuses(), (std::vector<int>{1, -1}));
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_NE(lines[0].find("FATAL ERROR in\naction number 1\n"), std::string::npos);
    EXPECT_NE(lines[0].find(":\n\n\nengine fault\n"), std::string::npos);
    EXPECT_NE(lines[1].find(":\n\n\ninterpreter fault\n"), std::string::npos);
    EXPECT_TRUE(Code_Error_Occured);  // VMError sets it
}

TEST_F(ErrorReportTest, LaunchedFromTheToolEndsTheGameNotTheProcess)
{
    g_bLaunchedFromPlayer = true;
    VMError(nullptr, "%s", "stop");
    EXPECT_TRUE(ExitStatuses().empty());
    // The game is told to end through the room change, with -100 here instead of the -400 of the
    // other fatal errors, and the exit hook is not called.
    EXPECT_EQ(New_Room, -100);
    EXPECT_TRUE(aborterror);
}

TEST(ErrorReportDeathTest, QXErrorLeavesTheProcessWithStatusOne)
{
    // In this style gtest starts the test program anew for each death test instead of only
    // forking, which is more reliable when threads are running.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The real exit is needed here, as EXPECT_EXIT checks the status of a child process. The
    // parent process carries on unharmed.
    g_pfnErrorExit = std::exit;
    EXPECT_EXIT(QXError("fatal %d", 3), ::testing::ExitedWithCode(1), "");
    // A process status keeps only its low eight bits, so the -1 that VMError passes arrives as
    // 255.
    EXPECT_EXIT(VMError(nullptr, "fatal %d", 4), ::testing::ExitedWithCode(255), "");
}

struct CompileErrorCase {
    const char* name;
    bool flagged;  // a kind-2 code object: the expression form
    const char* source;
    int position;
    const char* expected;
};

class ErrorReportCompile : public ErrorReportTest, public ::testing::WithParamInterface<CompileErrorCase> {
protected:
    void TearDown() override
    {
        // The recorded text is global and counted, so it is released and its pointer cleared;
        // otherwise the next case could compare against an old error.
        if (Code_Error_String != nullptr) Code_Error_String->dec();
        Code_Error_String = nullptr;
        ErrorReportTest::TearDown();
    }
};

TEST_P(ErrorReportCompile, LineAndPosition)
{
    const CompileErrorCase& c = GetParam();
    CCode code(-1, c.flagged);
    // The text is set directly on an object with index -1, so no game data is needed. The sources
    // are string literals and outlive the object.
    code.m_pText = c.source;
    Code_Report_Error(&code, c.position, "unexpected symbol");
    ASSERT_NE(Code_Error_String, nullptr);
    EXPECT_STREQ(Code_Error_String->get(), c.expected);
    EXPECT_TRUE(Code_Error_Occured);
    EXPECT_TRUE(lines.empty());  // recorded, not shown

    // Only the first compile error is recorded.
    Code_Report_Error(&code, 0, "second");
    EXPECT_STREQ(Code_Error_String->get(), c.expected);
}

// Positions count from 0 over the whole source, while the reported line and column count from 1.
// In "abc\ndefg" position 6 is the f: the second line starts at 4, so the column is 6 - 4 + 1 = 3.
// Positions outside the text are moved to its nearest end, and a null source is treated like an
// empty one. The expression form prints the whole source and no line number.
INSTANTIATE_TEST_SUITE_P(
    ErrorReport, ErrorReportCompile,
    ::testing::Values(
        // The third character of the second line.
        CompileErrorCase{"SecondLine", false, "abc\ndefg", 6,
                         "Error in code at line 2:\n   defg\n\nat position 3: unexpected symbol"},
        // A carriage return takes no column.
        CompileErrorCase{"CarriageReturn", false, "ab\r\ncd\r\nef", 5,
                         "Error in code at line 2:\n   cd\r\n\nat position 2: unexpected symbol"},
        CompileErrorCase{"PositionClampedToTheEnd", false, "x = 1", 99,
                         "Error in code at line 1:\n   x = 1\n\nat position 6: unexpected symbol"},
        CompileErrorCase{"NegativePosition", false, "x\ny", -4,
                         "Error in code at line 1:\n   x\n\nat position 1: unexpected symbol"},
        CompileErrorCase{"Expression", true, "a +\n* b", 5,
                         "Error in expression: a +\n* b\n position 2: unexpected symbol"},
        CompileErrorCase{"NoSource", false, nullptr, 3,
                         "Error in code at line 1:\n   \n\nat position 1: unexpected symbol"}),
    [](const ::testing::TestParamInfo<CompileErrorCase>& info) { return std::string(info.param.name); });

}  // namespace
