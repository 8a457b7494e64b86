#include "code/error.h"
#include "code/timeline.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "code/code.h"
#include "code/err_stream_console.h"
#include "code/events.h"
#include "code/vm_exec.h"
#include "data/run_failure.h"
#include "net/debugger_link.h"
#include "platform/message.h"
#include "platform/os.h"
#include "config/room_change.h"
#include "code/stack_trace.h"
#include "value/console.h"
#include "value/console_output.h"
#include "value/game_format.h"
#include "value/value_error.h"
#include "world/object.h"

bool aborterror = false;
bool Code_Error_Occured = false;
RefString* Code_Error_String = nullptr;
RefString* Display_Error_Message = nullptr;
bool Display_Error_Occurred = false;
bool option_displayerrors = true;
bool option_aborterrors = false;
bool g_fNoErrorWindow = false;
bool g_fSuppressErrors = false;
bool g_bLaunchedFromPlayer = false;
const char* g_pszDebuggerErrorMsg = nullptr;
void (*g_pfnClearInputAfterError)() = nullptr;
const char* g_ShaderErrorName = nullptr;
bool g_ShaderVorP = false;

void (*g_pfnErrorExit)(int status) = platform::EndProcessNow;

Code_Error ErrorForm;

// The timeline table's name of a timeline index. Until the timeline table
// defines it, no timeline exists.

namespace {

constexpr int kRuleLength = 92;

// Drops the references to the last error texts at process exit.
struct ErrorTextOwner {
    ~ErrorTextOwner()
    {
        if (Display_Error_Message != nullptr) Display_Error_Message->dec();
        Display_Error_Message = nullptr;
        if (Code_Error_String != nullptr) Code_Error_String->dec();
        Code_Error_String = nullptr;
    }
} s_errorTextOwner;

// The value and object floors report through hooks; these hand their
// reports to this module's reporters.
void FatalErrorFromBelow(const char* text) { QXError("%s", text); }

void CodeErrorFromBelow(const char* text, bool fatal)
{
    Error_Show_Action(text, fatal);
    Code_Error_Occured = true;
}

// Installs the reporters as soon as this module is part of the program, so
// every error of the lower floors reaches them.
struct LowerFloorReporters {
    LowerFloorReporters()
    {
        g_pfnFatalError = FatalErrorFromBelow;
        g_pfnCodeError = CodeErrorFromBelow;
    }
} s_lowerFloorReporters;

// Ends the game after a fatal report: through the game-end command when
// the authoring tool started it, else by leaving the process.
void EndAfterFatal(int status)
{
    if (g_bLaunchedFromPlayer) {
        QXZVL_game_end();
        return;
    }
    g_pfnErrorExit(status);
}

}  // namespace

void Code_Error::Create() {}

int Code_Error::Show()
{
    ShowMessage(m_text != nullptr ? m_text : "");
    return 1;
}

void QXError(const char* format, ...)
{
    if (g_fSuppressErrors) {
        Code_Error_Occured = true;
        return;
    }
    char text[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    if (g_fSuppressErrors) return;

    Error_Show_Action(text, true);
    EndAfterFatal(1);
}

void VMError(VMExec* frame, const char* format, ...)
{
    Code_Error_Occured = true;
    // While errors are suppressed (a debugger watch or break condition is
    // being run) the whole run ends quietly. Every script activation above
    // the run's first is returned from first, so their locals and
    // arguments are released as a return releases them; then the program
    // counter goes to the end of the code.
    if (g_fSuppressErrors) {
        if (frame != nullptr) VMExec_EndAll(frame);
        return;
    }
    char text[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);

    Error_Show_Action(text, true);
    EndAfterFatal(-1);
}

void Error_Show_Action(const char* message, bool fatal)
{
    if (message == nullptr) message = "";
    const char* prefix = fatal ? "FATAL " : "";
    // The interpreter frame may later name the object action from its debug
    // information; without a frame it is the event's action index.
    const int actionNumber = Current_Action_Index + 1;
    const std::string dashes(kRuleLength, '-');
    const std::string hashes(kRuleLength, '#');

    TErrStreamConsole callStack;
    callStack.Output("%s\n", dashes.c_str());
    if (g_ppQXStackTrace != nullptr) {
        for (const SQXStackTrace* record = *g_ppQXStackTrace; record != nullptr; record = record->pNext) {
            const char* name = record->pName != nullptr ? record->pName : "";
            if (record->line < 0)
                callStack.Output("called from - %s\n", name);
            else
                callStack.Output("called from - %s (line %d)\n", name, record->line);
        }
    }

    // At most 32766 characters of the header are kept.
    static char header[32768];
    if (Current_Event_Type == EVENT_TIMELINE) {
        std::snprintf(header, sizeof header - 1,
                      "%sERROR in\naction number %d\nat time step%d\nof time line %s:\n\n\n%s", prefix, actionNumber,
                      Current_Event_Number, TimeLine_Name(Current_Object), message);
    } else if (Current_Event_Type == EVENT_SHADER) {
        const char* title = g_ShaderVorP ? "FATAL ERROR in Fragment Shader compilation\n\nShaderName: "
                                         : "FATAL ERROR in Vertex Shader compilation\n\nShaderName: ";
        std::snprintf(header, sizeof header - 1, "%s%s\n\n\n%s\n", title,
                      g_ShaderErrorName != nullptr ? g_ShaderErrorName : "", message);
    } else {
        std::snprintf(header, sizeof header - 1, "%sERROR in\naction number %d\nof %s\nfor object %s:\n\n\n%s", prefix,
                      actionNumber, Get_Event_Name(Current_Event_Type, Current_Event_Number),
                      Object_Name(Current_Object), message);
    }

    // The byte-code frame's line (" at %s (line %d) - %s\n" or "at %s\n")
    // goes after the header once the interpreter frame exists.
    TErrStreamConsole report;
    report.Output("%s\n", hashes.c_str());
    report.Output("%s\n", header);
    report.Output("%s\n", hashes.c_str());
    report.Output("%s", callStack.Text());

    if (!aborterror) Error_Show(report.Text(), fatal);
}

void Error_Show(const char* message, bool abort)
{
    if (aborterror) return;
    if (message == nullptr) message = "";
    abort = abort || option_aborterrors;
    // Leaving full-screen mode comes first; the window never covers the
    // screen exclusively here, so there is nothing to leave.
    const bool window = !g_fNoErrorWindow && option_displayerrors;
    if (window) {
        if (abort)
            ShowForm(message, false);
        else
            abort = ShowForm(message, true) != 0;
    }
    // No key press or click may survive the window.
    if (g_pfnClearInputAfterError != nullptr) g_pfnClearInputAfterError();

    RefString* previous = Display_Error_Message;
    Display_Error_Message = RefString::assign(message);
    if (previous != nullptr) previous->dec();
    Display_Error_Occurred = true;

    if (!g_fSuppressErrors) {
        rel_csol->Output("ERROR!!! :: %s\n", message);
        // Under -headless and in the layer-based format the console is kept
        // off standard output; with no window shown either, standard error
        // is the one place left where whoever runs the game can see it.
        if (!window && (g_fInhibitDefaultOutput || g_isOrvex)) ReportRunFailure("ERROR!!! :: %s", message);
    }

    if (abort) {
        aborterror = true;
        New_Room = -400;
    }
}

int ShowForm(const char* text, bool ignore)
{
    if (text == nullptr) text = "";
    // A rule, then the text line by line with CR LF breaks: any pair of
    // line-break characters counts as one break, a tab becomes seven blanks.
    std::string window = "\r\n";
    window.append(43, '_');
    window += "\r\n";
    std::string line;
    for (const char* p = text; *p != '\0'; ++p) {
        if (*p == '\r' || *p == '\n') {
            window += line;
            window += "\r\n";
            line.clear();
            if (p[1] == '\r' || p[1] == '\n') ++p;
        } else if (*p == '\t') {
            line.append(7, ' ');
        } else {
            line += *p;
        }
    }
    window += line;
    const size_t limit = 2 * std::strlen(text) + 255;
    if (window.size() > limit) window.resize(limit);

    ErrorForm.m_text = window.c_str();
    ErrorForm.m_ignore = ignore;
    int answer;
    if (DebuggerIsConnected()) {
        // The debugger shows the error itself and decides when the game
        // goes on.
        g_pszDebuggerErrorMsg = window.c_str();
        DebuggerMessageLoop();
        g_pszDebuggerErrorMsg = nullptr;
        answer = 0;
    } else {
        answer = ErrorForm.Show() == 1 ? 1 : 0;
    }
    ErrorForm.m_text = nullptr;
    return answer;
}

void Code_Report_Error(CCode* code, int position, const char* message)
{
    if (Code_Error_Occured) return;
    Code_Error_Occured = true;
    if (Code_Error_String != nullptr) Code_Error_String->dec();
    Code_Error_String = nullptr;
    if (message == nullptr) message = "";

    const char* source = code != nullptr && code->GetText() != nullptr ? code->GetText() : "";
    const int length = static_cast<int>(std::strlen(source));
    if (position < 0) position = 0;
    if (position > length) position = length;

    // Line and column of the position; a carriage return takes no column.
    int line = 1;
    int column = 0;
    int lineStart = 0;
    for (int i = 0; i < position; ++i) {
        if (source[i] == '\n') {
            ++line;
            column = 0;
            lineStart = i + 1;
        } else if (source[i] != '\r') {
            ++column;
        }
    }
    const char* lineEnd = std::strchr(source + lineStart, '\n');
    const std::string lineText(source + lineStart, lineEnd != nullptr ? lineEnd : source + length);

    // The texts are sized to fit: nothing of them is cut.
    const bool isCode = code != nullptr && code->m_kind == CODE_KIND_CODE;
    int size = isCode ? std::snprintf(nullptr, 0, "Error in code at line %d:\n   %s\n\nat position %d: %s", line,
                                      lineText.c_str(), column + 1, message)
                      : std::snprintf(nullptr, 0, "Error in expression: %s\n position %d: %s", source, column + 1,
                                      message);
    std::string text(static_cast<size_t>(size), '\0');
    if (isCode)
        std::snprintf(text.data(), text.size() + 1, "Error in code at line %d:\n   %s\n\nat position %d: %s", line,
                      lineText.c_str(), column + 1, message);
    else
        std::snprintf(text.data(), text.size() + 1, "Error in expression: %s\n position %d: %s", source, column + 1,
                      message);
    Code_Error_String = RefString::assign(text.c_str());
}
