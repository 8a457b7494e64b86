#pragma once
// The dialog windows of a desktop session: messages and questions are the
// window system's message boxes while the runner's window is open; text
// entry, login and file windows (and, without the runner's window, the
// messages and questions too) are helper dialog program windows started
// with an argument vector. Installed when the runner has a window.

// Installs the windows when the helper program exists or message boxes can
// be shown, and says on stderr what the missing program leaves out; false,
// without a word, when neither is there (the caller then decides who asks).
bool DialogWindows_Install();

// The argument vectors of the helper program, one per kind of window.
#include <string>
#include <vector>
std::vector<std::string> DialogWindows_MessageArgs(const char* caption, const char* text);
std::vector<std::string> DialogWindows_QuestionArgs(const char* caption, const char* text);
std::vector<std::string> DialogWindows_InputArgs(const char* caption, const char* prompt, const char* defaultText);
std::vector<std::string> DialogWindows_LoginArgs(const char* caption);
// The file window: the filter's descriptions and patterns
// ("Images|*.png;*.jpg|Text|*.txt") become its filters; a description
// without a pattern, or a pattern that is empty, adds none.
std::vector<std::string> DialogWindows_FileArgs(bool save, const char* filter, const char* name, const char* folder,
                                                const char* title);
