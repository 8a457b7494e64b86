#pragma once
// Error reporting. Engine errors go through QXError, problems in running
// game code through Error_Show_Action, and plain texts through Error_Show.
#include "value/ref_string.h"

// Set once an error has ended the game; from then on Error_Show ignores
// every further error.
extern bool aborterror;
// Set when an error happened in the code being run.
extern bool Code_Error_Occured;
// The text of the last error shown (one reference held here), and whether
// any error has been shown.
extern RefString* Display_Error_Message;
extern bool Display_Error_Occurred;
// Show errors in the error window (cleared by -noerrors).
extern bool option_displayerrors;
// Make every error end the game / never show the error window.
extern bool option_aborterrors;
extern bool g_fNoErrorWindow;
// Turns every error into the Code_Error_Occured flag (debugger watches).
extern bool g_fSuppressErrors;
// Set when the game was started from the authoring tool: fatal errors then
// end the game instead of the process.
extern bool g_bLaunchedFromPlayer;

// How QXError ends the process (exit by default). Tests install a hook that
// records the status and returns, and the reporting code then goes on.
extern void (*g_pfnErrorExit)(int status);

// A fatal engine error: formats the message (cut at 1023 characters),
// reports it as a fatal error, then ends the game (launched from the
// authoring tool) or the process with status 1.
void QXError(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Builds the error report around message (null counts as empty) and shows
// it with Error_Show unless the game has already ended on an error.
void Error_Show_Action(const char* message, bool fatal);

// Shows, logs and remembers an error text; ends the game when abort is set
// or the error window's answer says so.
void Error_Show(const char* message, bool abort);

// Shows the text in the error window; returns 1 when the game is to end.
int ShowForm(const char* text, bool ignore);
