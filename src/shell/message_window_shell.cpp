#include "shell/message_window_shell.h"

#include <cstdio>
#include <string>

#include "input/message_window.h"
#include "net/input_query.h"
#include "platform/os.h"
#include "platform/platform.h"
#include "config/run_status.h"
#include "shell/app_delegate.h"
#include "shell/gl_view.h"
#include "shell/input_capture.h"

namespace {

bool HaveWindow()
{
    return platform::Kind() == platform::BackendKind::Window && g_glView.hasContext();
}

void BeginFrame()
{
    macRunnerDelegate.beginFrame();
}

// The window is drawn inside a game step, which runs inside the view's own
// frame bracket: after presenting, the bracket is opened again for the rest
// of that step and its drawing.
void EndFrame()
{
    macRunnerDelegate.endFrame();
    g_glView.beginRender(false);
}

void RenderSize(int* width, int* height)
{
    const QXRenderSize size = g_glView.renderSize();
    *width = static_cast<int>(size.width);
    *height = static_cast<int>(size.height);
}

void Sleep(int64_t microseconds)
{
    platform::SleepMicroseconds(microseconds);
}

const MessageWindowHooks kShellHooks = {HaveWindow, BeginFrame, EndFrame, Shell_PumpMessageWindowEvents,
                                        RenderSize, Sleep};

// The dialogs the message window carries.
void Message(const char*, const char* text)
{
    Message_ShowMessage(text, "OK", "", "");
}

int Question(const char*, const char* text)
{
    return Message_ShowMessage(text, "Yes", "No", "") == 1 ? 1 : 0;
}

void Cancelled(const char* what)
{
    std::fprintf(stderr, "no dialog window: %s answered with its cancel value\n", what);
}

bool Input(const char*, const char*, const char*, std::string*)
{
    Cancelled("input");
    return false;
}

void Open(int kind, const char* caption, const char* text, const char*, int id)
{
    switch (kind) {
        case kDialogMessage:
            Message(caption, text);
            InputQuery_MessageDismissed();
            break;
        case kDialogQuestion: InputQueryQuestionHandleReturn(Question(caption, text)); break;
        case kDialogInput:
            Cancelled("input");
            InputQueryHandleReturn("");
            break;
        default:
            Cancelled("login");
            InputQuery_SetUserNamePassword(id, 0, nullptr);
            g_idDialog = -1;
            break;
    }
}

bool File(bool save, const char*, const char*, const char*, const char*, std::string*)
{
    Cancelled(save ? "save file" : "open file");
    return false;
}

const DialogBackend kMessageWindowDialogs = {Message, Question, Input, Open, nullptr, File};

}  // namespace

void Shell_PumpMessageWindowEvents()
{
    platform::Event event;
    while (platform::PollEvent(&event)) {
        switch (event.kind) {
            case platform::EventKind::Quit: Run_Running = false; break;
            case platform::EventKind::WindowResized: macRunnerDelegate.windowResized(event.width, event.height); break;
            case platform::EventKind::WindowExposed: g_glView.bRequiresClear = true; break;
            case platform::EventKind::KeyDown:
            case platform::EventKind::KeyUp:
            case platform::EventKind::TextInput:
            case platform::EventKind::MouseMotion:
            case platform::EventKind::MouseButtonDown:
            case platform::EventKind::MouseButtonUp:
            case platform::EventKind::MouseWheel:
            case platform::EventKind::TouchDown:
            case platform::EventKind::TouchMotion:
            case platform::EventKind::TouchUp: InputCapture_Handle(event); break;
            default: break;
        }
    }
}

void Shell_InstallMessageWindow()
{
    MessageWindow_SetHooks(&kShellHooks);
}

void Shell_InstallMessageWindowDialogs()
{
    static bool said = false;
    if (!said) {
        said = true;
        std::fprintf(stderr,
                     "zenity is not installed: messages and questions are asked in the game's window; text, login "
                     "and file dialogs answer at once with their cancel values\n");
    }
    InputQuery_SetBackend(&kMessageWindowDialogs);
}
