#include "code/error.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "runtime/room_change.h"
#include "shell/message.h"
#include "value/console.h"

bool aborterror = false;
bool Code_Error_Occured = false;
RefString* Display_Error_Message = nullptr;
bool Display_Error_Occurred = false;
bool option_displayerrors = true;
bool option_aborterrors = false;
bool g_fNoErrorWindow = false;
bool g_fSuppressErrors = false;
bool g_bLaunchedFromPlayer = false;

void (*g_pfnErrorExit)(int status) = std::exit;

namespace {

// Drops the last error text's reference at process exit.
struct DisplayErrorOwner {
    ~DisplayErrorOwner()
    {
        if (Display_Error_Message != nullptr) Display_Error_Message->dec();
        Display_Error_Message = nullptr;
    }
} s_displayErrorOwner;

// The event context of the report. Event dispatch does not exist yet, so
// there is no current event: the action number is that of the first action
// and the event and object names are empty.
constexpr int kCurrentActionIndex = 0;
const char* const kEventName = "";
const char* const kObjectName = "";

}  // namespace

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
    if (g_bLaunchedFromPlayer) {
        QXZVL_game_end();
        return;
    }
    g_pfnErrorExit(1);
}

void Error_Show_Action(const char* message, bool fatal)
{
    if (message == nullptr) message = "";
    const char* prefix = fatal ? "FATAL " : "";
    int actionNumber = kCurrentActionIndex + 1;

    // The compiled game's call stack is added here once it is kept.
    std::string callStack(92, '-');
    callStack += '\n';

    static char header[32768];
    std::snprintf(header, sizeof header - 1, "%sERROR in\naction number %d\nof %s\nfor object %s:\n\n\n%s", prefix,
                  actionNumber, kEventName, kObjectName, message);

    std::string report(92, '#');
    report += '\n';
    report += header;
    report += '\n';
    report.append(92, '#');
    report += '\n';
    report += callStack;

    if (!aborterror) Error_Show(report.c_str(), fatal);
}

void Error_Show(const char* message, bool abort)
{
    if (aborterror) return;
    if (message == nullptr) message = "";
    abort = abort || option_aborterrors;
    if (!g_fNoErrorWindow && option_displayerrors) {
        if (abort)
            ShowForm(message, false);
        else
            abort = ShowForm(message, true) != 0;
    }
    // Keyboard and mouse state are cleared here once input exists.

    RefString* previous = Display_Error_Message;
    Display_Error_Message = RefString::assign(message);
    if (previous != nullptr) previous->dec();
    Display_Error_Occurred = true;

    if (!g_fSuppressErrors) rel_csol->Output("ERROR!!! :: %s\n", message);

    if (abort) {
        aborterror = true;
        New_Room = -400;
    }
}

int ShowForm(const char* text, bool /*ignore*/)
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
    size_t limit = 2 * std::char_traits<char>::length(text) + 255;
    if (window.size() > limit) window.resize(limit);
    // No debugger can be connected: the window's one answer ends the game.
    return ShowMessage(window.c_str()) == 1 ? 1 : 0;
}
