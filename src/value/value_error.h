#pragma once
// How the value and object floors report errors in running game code. The
// code layer installs its reporters as soon as it is part of the program
// (code/error.cpp); a program without it gets the defaults, which write the
// text as a line on the release console.

// Reports a fatal error; the text is already formatted.
extern void (*g_pfnFatalError)(const char* text);
// Reports an error in running game code (fatal: the game is to end) and
// marks that an error occurred.
extern void (*g_pfnCodeError)(const char* text, bool fatal);

// Formats the message (cut at 1023 characters) and hands it to
// g_pfnFatalError.
void Value_Error(const char* format, ...) __attribute__((format(printf, 1, 2)));
