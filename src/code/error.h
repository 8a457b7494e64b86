#pragma once
// Error reporting. Every error ends here: engine errors go through QXError,
// the interpreter's through VMError, problems in running game code through
// Error_Show_Action, and plain texts through Error_Show. This module also
// holds the error window's text layout and the recorder of compile-error
// texts.
#include "value/ref_string.h"

class CCode;
class VMExec;

// Set once an error has ended the game; from then on Error_Show ignores
// every further error.
extern bool aborterror;
// Set when an error happened in the code being run.
extern bool Code_Error_Occured;
// The text of the last compile error recorded by Code_Report_Error (one
// reference held here); null until the first one.
extern RefString* Code_Error_String;
// The text of the last error shown (one reference held here), and whether
// any error has been shown.
extern RefString* Display_Error_Message;
extern bool Display_Error_Occurred;
// Show errors in the error window (cleared by -noerrors: a non-fatal error
// is then only logged and remembered, and the game goes on).
extern bool option_displayerrors;
// Make every error end the game / never show the error window.
extern bool option_aborterrors;
extern bool g_fNoErrorWindow;
// Turns every error into the Code_Error_Occured flag (debugger watches).
extern bool g_fSuppressErrors;
// Set when the game was started from the authoring tool: fatal errors then
// end the game instead of the process.
extern bool g_bLaunchedFromPlayer;
// The error text handed to the debugger while it services an error; null
// otherwise.
extern const char* g_pszDebuggerErrorMsg;
// Set by the shader compiler before it reports a compilation error: the
// shader's name, and true for the fragment shader (false: vertex shader).
extern const char* g_ShaderErrorName;
extern bool g_ShaderVorP;

// How QXError and VMError end the process: at once, with no destructors
// run (platform::EndProcessNow) by default. Tests install a hook that
// records the status and returns, and the reporting code then goes on.
extern void (*g_pfnErrorExit)(int status);

// Clears the input state once an error has been shown, so no key press or
// click made while the error window was up reaches the game. The input
// module installs it as it starts (IO_Init); before that there is no input
// to clear, and the null default does nothing.
extern void (*g_pfnClearInputAfterError)();

// The error window.
class Code_Error {
public:
    // Prepares the window; nothing to do on this platform.
    void Create();
    // Shows m_text in the modal message window; returns 1, the answer that
    // ends the game.
    int Show();

    const char* m_text = nullptr;  // valid only while the window is shown
    bool m_ignore = false;         // shown for an error that need not end the game
};

// The one error window. It exists for the whole process, so an error
// reported before start-up has got that far is still shown.
extern Code_Error ErrorForm;

// A fatal engine error: formats the message (cut at 1023 characters),
// reports it as a fatal error, then ends the game (launched from the
// authoring tool) or the process with status 1. With g_fSuppressErrors it
// only sets Code_Error_Occured.
void QXError(const char* format, ...) __attribute__((format(printf, 1, 2)));

// A fatal error of the interpreter: as QXError, but the process ends with
// status -1. Sets Code_Error_Occured first; with g_fSuppressErrors it then
// only ends frame's whole run (every script activation returned from, the
// program counter at the end of the code). frame is the running
// interpreter frame, or null.
void VMError(VMExec* frame, const char* format, ...) __attribute__((format(printf, 2, 3)));

// Builds the error report around message (null counts as empty) from the
// event context and the compiled game's call stack, and shows it with
// Error_Show unless the game has already ended on an error.
void Error_Show_Action(const char* message, bool fatal);

// Shows, logs and remembers an error text; ends the game when abort is set
// or the error window's answer says so.
void Error_Show(const char* message, bool abort);

// Lays the text out for the error window (CR LF line breaks, tabs as seven
// blanks, under a rule) and shows it; returns 1 when the game is to end.
int ShowForm(const char* text, bool ignore);

// Records a compile error in code at a character position of its source
// text, once (nothing while Code_Error_Occured is set); the text goes to
// Code_Error_String.
void Code_Report_Error(CCode* code, int position, const char* message);
