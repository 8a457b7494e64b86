#include "net/dialog_windows.h"

#include <cstdio>

#include "net/input_query.h"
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

void Message(const char* caption, const char* text)
{
    RunModal(DialogWindows_MessageArgs(caption, text), nullptr);
}

int Question(const char* caption, const char* text)
{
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

void Open(int kind, const char* caption, const char* text, const char* defaultText, int id)
{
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

bool DialogWindows_Install()
{
    // Without it the caller decides who asks, and says so.
    if (!platform::Process_Exists(kProgram)) return false;
    InputQuery_SetBackend(&kWindows);
    return true;
}
