#include "net/dialog_windows.h"

#include <cstdio>
#include <memory>

#include "net/input_query.h"
#include "platform/message_box.h"
#include "platform/platform.h"
#include "platform/process.h"

namespace {

constexpr const char* kProgram = "zenity";

std::string Or(const char* text, const char* fallback)
{
    return text != nullptr && *text != '\0' ? text : fallback;
}

// The typed answer without the line feed the program ends it with.
std::string Answer(const std::string& output)
{
    std::string text = output;
    if (!text.empty() && text.back() == '\n') text.pop_back();
    return text;
}

// A modal window: the game waits inside the built-in until it is closed.
int RunModal(const std::vector<std::string>& args, std::string* output)
{
    platform::ChildProcess child;
    if (!platform::Process_Start(args, &child)) {
        std::fprintf(stderr, "dialog window could not be started: answered with its cancel value\n");
        return -1;
    }
    const int code = platform::Process_Wait(&child);
    if (output != nullptr) *output = child.output;
    return code;
}

// With the runner's window open, messages and questions are the window
// system's own message boxes; the helper program shows the rest.
const char* const kOk[] = {"OK"};
const char* const kYesNo[] = {"Yes", "No"};

void Message(const char* caption, const char* text)
{
    if (platform::CanShowMessageBoxes()) {
        platform::ShowMessageBox(caption, text, kOk, 1, true);
        return;
    }
    RunModal(DialogWindows_MessageArgs(caption, text), nullptr);
}

// Yes is 1; No, Escape and closing the box are 0.
int Question(const char* caption, const char* text)
{
    if (platform::CanShowMessageBoxes()) return platform::ShowMessageBox(caption, text, kYesNo, 2, true) == 0 ? 1 : 0;
    return RunModal(DialogWindows_QuestionArgs(caption, text), nullptr) == 0 ? 1 : 0;
}

bool Input(const char* caption, const char* prompt, const char* defaultText, std::string* answer)
{
    std::string output;
    if (RunModal(DialogWindows_InputArgs(caption, prompt, defaultText), &output) != 0) return false;
    *answer = Answer(output);
    return true;
}

// The open asynchronous window: one at a time.
struct OpenWindow {
    platform::ChildProcess child;
    int kind = -1;
    int id = -1;
};
OpenWindow g_open;

// The open asynchronous message or question box, when boxes are shown.
std::unique_ptr<platform::AsyncMessageBox> g_openBox;
int g_openBoxKind = -1;

bool OpenBox(int kind, const char* caption, const char* text)
{
    if (kind != kDialogMessage && kind != kDialogQuestion) return false;
    if (!platform::CanShowMessageBoxes()) return false;
    const std::vector<std::string> buttons =
        kind == kDialogMessage ? std::vector<std::string>{"OK"} : std::vector<std::string>{"Yes", "No"};
    g_openBox = std::make_unique<platform::AsyncMessageBox>();
    if (!g_openBox->Start(caption, text, buttons)) {
        g_openBox.reset();
        return false;
    }
    g_openBoxKind = kind;
    return true;
}

void Open(int kind, const char* caption, const char* text, const char* defaultText, int id)
{
    // A box left open by a dialog that is gone answers nothing any more.
    g_openBox.reset();
    if (OpenBox(kind, caption, text)) return;
    std::vector<std::string> args;
    switch (kind) {
        case kDialogInput: args = DialogWindows_InputArgs(caption, text, defaultText); break;
        case kDialogQuestion: args = DialogWindows_QuestionArgs(caption, text); break;
        case kDialogMessage: args = DialogWindows_MessageArgs(caption, text); break;
        default: args = DialogWindows_LoginArgs(caption); break;
    }
    g_open = OpenWindow{};
    g_open.kind = kind;
    g_open.id = id;
    if (!platform::Process_Start(args, &g_open.child)) {
        std::fprintf(stderr, "dialog window could not be started: answered with its cancel value\n");
        g_open.kind = -1;
        switch (kind) {
            case kDialogInput: InputQueryHandleReturn(""); break;
            case kDialogQuestion: InputQueryQuestionHandleReturn(0); break;
            case kDialogMessage: InputQuery_MessageDismissed(); break;
            default: InputQuery_SetUserNamePassword(id, 0, nullptr); break;
        }
    }
}

// Called every step while dialogs wait: reports the open window's answer
// once it has been closed.
void Poll()
{
    int button = -1;
    if (g_openBox != nullptr && g_openBox->Poll(&button)) {
        g_openBox.reset();
        if (g_openBoxKind == kDialogQuestion)
            InputQueryQuestionHandleReturn(button == 0 ? 1 : 0);
        else
            InputQuery_MessageDismissed();
        g_openBoxKind = -1;
    }
    if (g_open.kind < 0) return;
    int code = 0;
    if (!platform::Process_Poll(&g_open.child, &code)) return;
    const int kind = g_open.kind;
    g_open.kind = -1;
    const std::string text = code == 0 ? Answer(g_open.child.output) : std::string();
    switch (kind) {
        case kDialogInput: InputQueryHandleReturn(text.c_str()); break;
        case kDialogQuestion: InputQueryQuestionHandleReturn(code == 0 ? 1 : 0); break;
        case kDialogMessage: InputQuery_MessageDismissed(); break;
        default: {
            // "user|password": the separator's position is the count.
            const size_t bar = text.find('|');
            InputQuery_SetUserNamePassword(g_open.id, bar == std::string::npos ? 0 : static_cast<int>(bar),
                                           bar == std::string::npos ? nullptr : text.c_str());
            break;
        }
    }
}

bool File(bool save, const char* filter, const char* name, const char* folder, const char* title, std::string* path)
{
    std::string output;
    if (RunModal(DialogWindows_FileArgs(save, filter, name, folder, title), &output) != 0) return false;
    *path = Answer(output);
    return !path->empty();
}

const DialogBackend kWindows = {Message, Question, Input, Open, Poll, File};

}  // namespace

// Markup is off: the texts are shown exactly as the game gave them.
std::vector<std::string> DialogWindows_MessageArgs(const char* caption, const char* text)
{
    return {kProgram, "--info", "--no-markup", "--title=" + Or(caption, ""), "--text=" + Or(text, "")};
}

std::vector<std::string> DialogWindows_QuestionArgs(const char* caption, const char* text)
{
    return {kProgram, "--question", "--no-markup", "--title=" + Or(caption, ""), "--text=" + Or(text, "")};
}

std::vector<std::string> DialogWindows_InputArgs(const char* caption, const char* prompt, const char* defaultText)
{
    return {kProgram, "--entry", "--title=" + Or(caption, ""), "--text=" + Or(prompt, ""),
            "--entry-text=" + Or(defaultText, "")};
}

std::vector<std::string> DialogWindows_LoginArgs(const char* caption)
{
    return {kProgram, "--password", "--username", "--title=" + Or(caption, "Login")};
}

std::vector<std::string> DialogWindows_FileArgs(bool save, const char* filter, const char* name, const char* folder,
                                                const char* title)
{
    std::vector<std::string> args = {kProgram, "--file-selection"};
    if (save) args.insert(args.end(), {"--save", "--confirm-overwrite"});
    if (title != nullptr && *title != '\0') args.push_back(std::string("--title=") + title);
    std::string start;
    if (folder != nullptr && *folder != '\0') {
        start = folder;
        if (start.back() != '/') start += '/';
    }
    if (name != nullptr) start += name;
    if (!start.empty()) args.push_back("--filename=" + start);
    if (filter == nullptr) return args;
    std::vector<std::string> parts;
    std::string text = filter;
    for (size_t at = 0;;) {
        const size_t bar = text.find('|', at);
        parts.push_back(text.substr(at, bar == std::string::npos ? std::string::npos : bar - at));
        if (bar == std::string::npos) break;
        at = bar + 1;
    }
    for (size_t i = 1; i < parts.size(); i += 2) {
        std::string patterns;
        std::string pattern = parts[i];
        for (size_t at = 0;;) {
            const size_t semi = pattern.find(';', at);
            const std::string one = pattern.substr(at, semi == std::string::npos ? std::string::npos : semi - at);
            if (!one.empty()) patterns += (patterns.empty() ? "" : " ") + one;
            if (semi == std::string::npos) break;
            at = semi + 1;
        }
        if (patterns.empty()) continue;
        const std::string& description = parts[i - 1].empty() ? patterns : parts[i - 1];
        args.push_back("--file-filter=" + description + " | " + patterns);
    }
    return args;
}

// Without the helper program, a window's message boxes still show the
// messages and questions; text entry, login and file dialogs then answer
// with their cancel values.
bool DialogWindows_Install()
{
    if (!platform::Process_Exists(kProgram)) {
        // Without both, the caller decides who asks, and says so.
        if (!platform::CanShowMessageBoxes()) return false;
        std::fprintf(stderr, "%s is not installed: text entry, login and file dialogs answer at once with their cancel values\n",
                     kProgram);
    }
    InputQuery_SetBackend(&kWindows);
    return true;
}
