#pragma once
// Dialogs that ask the player something: the modal waits of show_message,
// show_question, get_string and get_integer, and the asynchronous dialogs
// that answer later as asynchronous event 63. The asynchronous dialogs are
// request records of the async queue, kept in a dialog list of their own
// from which exactly one window is open at a time, oldest first.
// Main thread only.
#include <string>

#include "net/async_queue.h"

enum DialogKind : int { kDialogInput = 0, kDialogQuestion = 1, kDialogMessage = 2, kDialogLogin = 3 };

// The event number the dialogs' answers are delivered as.
constexpr int kDialogEvent = 63;

// The windows that show the dialogs. Modal calls return the answer; open
// shows the window of an asynchronous dialog, which later reports through
// InputQueryHandleReturn, InputQueryQuestionHandleReturn,
// InputQuery_MessageDismissed or InputQuery_SetUserNamePassword.
struct DialogBackend {
    void (*message)(const char* caption, const char* text);
    // 1 for yes, 0 for no.
    int (*question)(const char* caption, const char* text);
    // True with the typed text for OK, false for cancel.
    bool (*input)(const char* caption, const char* prompt, const char* defaultText, std::string* answer);
    // For a login, caption is the user name and text the password to preset.
    void (*open)(int kind, const char* caption, const char* text, const char* defaultText, int id);
    // Called every step while a dialog waits, to report a closed window's
    // answer; may be null.
    void (*poll)();
    // The open or save file window; true with the chosen path, false when
    // cancelled. Any text may be null.
    bool (*file)(bool save, const char* filter, const char* name, const char* folder, const char* title,
                 std::string* path);
};

// The open or save file window: the chosen path, "" when cancelled.
std::string InputQuery_FileName(bool save, const char* filter, const char* name, const char* folder,
                                const char* title);

// Installs the windows; nullptr puts back the answer-at-once windows, which
// give every dialog its cancel value at once with a line on stderr (no
// window exists: -headless, or nothing installed a window back end).
void InputQuery_SetBackend(const DialogBackend* backend);

// Modal dialogs: return once answered.
void InputQuery_ShowMessage(const char* caption, const char* text);
int InputQuery_Question(const char* caption, const char* text);
std::string InputQuery_Input(const char* caption, const char* prompt, const char* defaultText);

// Asynchronous dialogs: each returns its dialog id at once.
int InputQuery_InputAsync(const char* caption, const char* prompt, const char* defaultText);
int InputQuery_QuestionAsync(const char* caption, const char* text);
int InputQuery_ShowMessageAsync(const char* caption, const char* text);
int InputQuery_LoginAsync(const char* userName, const char* password);

// Answers of the open asynchronous dialog's window. An answer while no
// asynchronous window is open completes nothing.
void InputQueryHandleReturn(const char* text);
void InputQueryQuestionHandleReturn(int answer);
void InputQuery_MessageDismissed();
// Completes a dialog: status 7, the answer's status number and text. An id
// no longer in the request list is ignored.
void InputQuery_SetResult(int id, int status, const char* text);
// Completes a login: text is the user name, one separator at position
// count, then the password.
void InputQuery_SetUserNamePassword(int id, int count, const char* text);

// The leading numeric part of an answer, 0 when it has none.
double InputQuery_LeadingNumber(const std::string& text);

// The id of the dialog whose window is open, -1 when none.
extern int g_idDialog;
