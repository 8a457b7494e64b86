#pragma once
// The dialog windows of a desktop session: helper dialog program windows
// started with an argument vector. Installed when the runner has a window
// and the helper program exists.

// Installs the windows when the helper program exists; true when it does.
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
