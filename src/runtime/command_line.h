#pragma once
// The command line: the tokenizer and the parser that turns the process
// arguments into the run configuration.
//
// Tokens are separated by every byte that, read as a signed 8-bit value, is
// below 33: the blank, every control character and every byte from 128 up
// (so the bytes of a multi-byte UTF-8 character separate tokens unless they
// are quoted). A double quote toggles quoting and is not copied; inside
// quotes every byte belongs to the token. Main thread only.

#include <string>
#include <vector>

// Fixed sizes of the parser's state. A token longer than the buffer keeps
// its first kCmdBufferSize - 1 bytes (the rest is skipped); tokens beyond
// kMaxArgs are read and acted on but not recorded in g_pArgV. Each case
// writes one console line per parse.
constexpr int kCmdBufferSize = 4096;
constexpr int kMaxArgs = 100;

// The command line that start-up parses (a memory-manager block), or null.
extern char* g_pCommandLine;
// The token read last, zero-terminated.
extern char g_CmdBuffer[kCmdBufferSize];
// Copies of the tokens of the last parse (memory-manager blocks owned here),
// options and their arguments alike, known or not; g_nArgC of them.
extern char* g_pArgV[kMaxArgs];
extern int g_nArgC;
// The text of a player-launch argument ("zvplayer:..."), a memory-manager
// block owned here, or null.
extern char* g_pPlayerLaunchArg;

// Reads the token of text that starts at index (separators first skipped)
// into g_CmdBuffer, records a copy in g_pArgV and returns the index just
// behind it. A null text, or nothing but separators from index on, leaves
// g_CmdBuffer empty, records nothing and returns the index of the end.
int GetNextCmd(int index, char* text);

// Parses the text and sets the run configuration. First resets DebugMode,
// ExtDisabled, g_IO_Record, g_IO_Playback, g_fVMUse, g_fNoAudio,
// g_fInAWindow and the overlay flags; a null text stops there. Then the
// tokens of an earlier parse are released, and every token is compared with
// the options, exactly and case-sensitively; a token that is no option is
// ignored (it stays recorded). An option's argument is the next token,
// whatever it looks like; at the end of the text it is the empty string.
// Numbers are read with atoi.
void ProcessCommandLine(char* text);

// Parses an argument vector as ProcessCommandLine parses the tokens of a
// text, except that each element is one whole token, whatever bytes it
// holds: nothing separates, quotes or cuts it (g_CmdBuffer shows only its
// first kCmdBufferSize - 1 bytes). A restart's command line is parsed so.
void ProcessCommandArguments(const std::vector<std::string>& arguments);

// The command line of a restart that RunGame prepared, as an argument
// vector; while it holds any, start-up parses it instead of g_pCommandLine.
extern std::vector<std::string> g_RestartArguments;

// Releases the recorded tokens, the player-launch text, g_pCommandLine and
// the restart's arguments.
void FreeCommandLine();

// Checks that every process argument (argv[1] on) can be carried whole
// through the command line: a double quote would split it (and could let the
// rest pass as options), and a token is cut at kCmdBufferSize - 1 bytes, so
// either would run something other than what was asked. Each argument that
// cannot is named in a line on standard error; false when there was one.
bool CheckCommandLineArguments(int argc, char** argv);

// Appends one argument and a blank to the command line being built in
// `line` (`size` bytes, zero-terminated). The argument is enclosed in double
// quotes when it is empty or holds a separator, so that it comes back as one
// token. False, with `line` unchanged, when the argument would not fit or
// holds a double quote (which the tokenizer cannot carry: it would split the
// argument and could smuggle options in).
bool AppendCommandLineArgument(char* line, int size, const char* argument);
