/*
 * Turns a command-line text or an argument vector into the global run options. Both entry points
 * reset the per-parse flags and feed the shared ParseTokens loop through a callback that yields
 * one token per call, null at the end. The text form gets its tokens from GetNextCmd, which strips
 * quotes and cuts at the buffer size; the vector form hands over whole elements. Copies of the
 * tokens stay in g_pArgV until the next parse or FreeCommandLine releases them. The last two
 * functions serve the opposite direction: they check and quote arguments so that the tokenizer can
 * read them back whole.
 */
#include "runtime/command_line.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "code/error.h"
#include "code/native_call.h"
#include "data/run_failure.h"
#include "data/timing.h"
#include "diag/graphics_perf.h"
#include "physics/physics_world.h"
#include "render/graphics.h"
#include "config/save_paths.h"
#include "config/run_config.h"
#include "runtime/startup.h"
#include "value/console.h"
#include "net/debugger_link.h"
#include "value/console_output.h"
#include "value/memory_manager.h"
#include "value/ref_string.h"

char* g_pCommandLine = nullptr;
char g_CmdBuffer[kCmdBufferSize] = {};
char* g_pArgV[kMaxArgs] = {};
int g_nArgC = 0;
char* g_pPlayerLaunchArg = nullptr;
std::vector<std::string> g_RestartArguments;

namespace {

constexpr char kLaunchPrefix[] = "zvplayer:";         // 9 characters
constexpr char kLaunchPrefixSlashes[] = "zvplayer://";  // 11 characters

// One console line per parse for each kind of cut.
bool s_reportedLongToken = false;
bool s_reportedManyTokens = false;

bool IsSeparator(char c)
{
    // The cast gives the same answer whether plain char is signed or not: byte 0xC3 becomes -61
    // and separates. The terminating zero passes this test too, so scanning loops must check for
    // it first.
    return static_cast<signed char>(c) < 33;
}

void ReleaseArgs()
{
    for (int i = 0; i < g_nArgC; ++i) {
        MemoryManager::Free(g_pArgV[i]);
        // Slots from g_nArgC on are null, so clearing the used ones leaves the whole table empty.
        g_pArgV[i] = nullptr;
    }
    g_nArgC = 0;
}

// Replaces an owned text with a copy of text.
void Replace(char*& owned, const char* text)
{
    // The copy is made before the old block is freed, so text may point into the block being
    // replaced.
    char* copy = QXStrDup(text);
    MemoryManager::Free(owned);
    owned = copy;
}

void Release(char*& owned)
{
    MemoryManager::Free(owned);
    // Without the null, a Replace in a later parse would free the same block again.
    owned = nullptr;
}

// atoi without its undefined behaviour: leading blanks, an optional sign and
// decimal digits; 0 when there are none; values beyond int are clamped.
int ReadInt(const char* text)
{
    errno = 0;
    // Where long is as narrow as int, strtol itself clamps; where it is wider, the two tests below
    // do. "3000000000" gives 2147483647, "12ab" gives 12 and "" gives 0.
    long value = std::strtol(text, nullptr, 10);
    if (value > INT_MAX) return INT_MAX;
    if (value < INT_MIN) return INT_MIN;
    return static_cast<int>(value);
}

// The player-launch form: the text behind "zvplayer://" or "zvplayer:",
// without one trailing "/".
void StoreLaunchArgument(const char* token)
{
    size_t start = std::strncmp(token, kLaunchPrefixSlashes, 11) == 0 ? 11 : 9;
    size_t length = std::strlen(token + start);
    if (length > 0 && token[start + length - 1] == '/') --length;
    char* text = static_cast<char*>(MemoryManager::Alloc(length + 1, __FILE__, __LINE__, true));
    std::memcpy(text, token + start, length);
    text[length] = '\0';
    MemoryManager::Free(g_pPlayerLaunchArg);
    g_pPlayerLaunchArg = text;
}

}  // namespace

int GetNextCmd(int index, char* text)
{
    // Cleared first, so every early return below leaves an empty token.
    g_CmdBuffer[0] = '\0';
    if (text == nullptr || index < 0) return index;
    const int length = static_cast<int>(std::strlen(text));
    // An index past the terminator must not be used to read the text.
    if (index >= length) return index;
    while (text[index] != '\0' && IsSeparator(text[index])) ++index;
    if (text[index] == '\0') return index;

    int used = 0;
    bool quoted = false;
    bool cut = false;
    // Quotes may open and close in mid-token: a"b c"d becomes the single token ab cd. An unclosed
    // quote carries the token on to the end of the text.
    for (; text[index] != '\0'; ++index) {
        const char c = text[index];
        if (c == '"') {
            quoted = !quoted;
            continue;
        }
        if (!quoted && IsSeparator(c)) break;
        // The last byte is kept for the terminator. An overlong token is still read to its end, so
        // its tail does not come back as further tokens.
        if (used < kCmdBufferSize - 1)
            g_CmdBuffer[used++] = c;
        else
            cut = true;
    }
    g_CmdBuffer[used] = '\0';

    if (cut && !s_reportedLongToken) {
        s_reportedLongToken = true;
        rel_csol->Output("A command-line token of %d bytes or more was cut to its first %d bytes\n", kCmdBufferSize,
                         kCmdBufferSize - 1);
    }
    // A quoted empty token ("") gets here with nothing in the buffer and is recorded like any
    // other.
    if (g_nArgC < kMaxArgs) {
        g_pArgV[g_nArgC++] = QXStrDup(g_CmdBuffer);
    } else if (!s_reportedManyTokens) {
        s_reportedManyTokens = true;
        rel_csol->Output("More than %d command-line tokens: the tokens from \"%s\" on are not recorded\n", kMaxArgs,
                         g_CmdBuffer);
    }
    return index;
}

namespace {

// -debug turned debugging on in this parse, and in the one before it.
bool s_debugOption = false;
bool s_debugOptionBefore = false;

// Resets the flags that every parse sets again.
void ResetCommandLineFlags()
{
    // Must come before the clearing below, or the memory of the previous parse's -debug is lost.
    // Flags not reset here, such as g_fVMTrace or g_fHeadless, keep what an earlier parse set.
    s_debugOptionBefore = s_debugOption;
    s_debugOption = false;
    DebugMode = false;
    ExtDisabled = false;
    g_IO_Record = false;
    g_IO_Playback = false;
    g_fVMUse = true;
    g_fNoAudio = false;
    g_fInAWindow = false;
    GraphicsPerf::ms_DisplayFlags = 0;
}

void BeginParse()
{
    ReleaseArgs();
    s_reportedLongToken = false;
    s_reportedManyTokens = false;
}

// Acts on the tokens that `next` gives one by one (null at the end); an
// option's argument is the next token, "" at the end.
template <typename Next>
void ParseTokens(Next next)
{
    // The next token is consumed without looking at it: "-game -debug" names the game "-debug" and
    // leaves debugging alone.
    auto argument = [&]() -> const char* {
        const char* token = next();
        return token != nullptr ? token : "";
    };
    // In the text form every token lies in g_CmdBuffer, so fetching an argument overwrites option
    // as well. A branch must therefore copy or convert each argument before fetching another, and
    // must not look at option afterwards.
    for (const char* option = next(); option != nullptr; option = next()) {
        auto is = [option](const char* name) { return std::strcmp(option, name) == 0; };

        if (is("-debug")) {
            // Only before a game is named: a restart's command line cannot
            // turn debugging on for the game that is already known.
            // Start-up parses the launch line a second time once the first
            // parse has named the game; there it keeps what the first parse
            // turned on rather than losing it to the reset.
            if (g_pGameName == nullptr || s_debugOptionBefore) {
                // Position matters in a first parse: "-debug -game x" turns debugging on, while
                // "-game x -debug" finds the game already named and does not.
                s_debugOption = true;
                DebugMode = true;
                GraphicsPerf::ms_DisplayFlags = 2;
                CPhysicsWorld::SetDebugMode();
            }
        } else if (is("-trace")) {
            g_fVMTrace = true;
        } else if (is("-vmtrace")) {
            g_fVMDebug = true;
        } else if (is("-ext")) {
            ExtDisabled = true;
        } else if (is("-noerrors")) {
            option_displayerrors = false;
        } else if (is("-oldexec")) {
            g_fVMUse = false;
        } else if (is("-noaudio")) {
            g_fNoAudio = true;
        } else if (is("-inawindow")) {
            g_fInAWindow = true;
        } else if (is("-game")) {
            Replace(g_pGameName, argument());
        } else if (is("-exit")) {
            Replace(g_pExitGame_CMD, argument());
        } else if (is("-dir")) {
            Replace(g_pExitDir_CMD, argument());
        } else if (is("-record")) {
            g_IO_Record = true;
            Replace(g_pIO_RecordFileName, argument());
        } else if (is("-steam")) {
            g_SteamWorkshop = true;
        } else if (is("-software")) {
            g_SoftwareVertexProcessing = true;
        } else if (is("-intel")) {
            g_IntelHWMode = true;
            g_bManualClear = true;
        } else if (is("-audiodebug")) {
            // Added to the flags already there: after -debug, which sets 2, the result is 0x12.
            GraphicsPerf::ms_DisplayFlags |= 0x10;
        } else if (is("-networkdebug")) {
            g_DebugNetworkOutput = true;
        } else if (is("-vanillaGFX")) {
            g_bVanillaGFX = true;
        } else if (is("-playback")) {
            g_IO_Playback = true;
            // Recording and playback share one file name, so the later option on the line decides
            // it.
            Replace(g_pIO_RecordFileName, argument());
        } else if (is("-output")) {
            g_ConsoleOutput = true;
            SetConsoleOutputFileName(g_ConsoleOutputFileName, argument());
        } else if (is("-debugoutput")) {
            // Redirects only what is written through init_csol from here on.
            init_csol = dbg_csol;
            g_DebugConsoleOutput = true;
            SetConsoleOutputFileName(g_DebugConsoleOutputFileName, argument());
        } else if (is("-headless")) {
            g_fHeadless = true;
            g_fExitAfterFirstRoomCreationCode = true;
            g_fInhibitDefaultOutput = true;
            g_fNoErrorWindow = true;
            g_fDisableWindow = true;
        } else if (is("-debugger")) {
            // Starts the debugger link (on 127.0.0.1 only) at start-up.
            g_bDebuggerStart = true;
        } else if (is("-debuggerport")) {
            g_DebuggerRequestedPort = ReadInt(argument());
        } else if (is("-debuggerping")) {
            Replace(g_pszDebuggerIP, argument());
            // The address comes first, then the port. A missing port is read from "" and becomes
            // 0.
            g_DebuggerIPPort = ReadInt(argument());
        } else if (is("-profiledump")) {
            Replace(g_ProfileDumpFileName, argument());
            g_ProfileDumpInterval = ReadInt(argument());
        } else if (std::strncmp(option, kLaunchPrefix, 9) == 0) {
            // The token carries its own text, so no further token is consumed.
            StoreLaunchArgument(option);
        } else if (is("-sleepmargin")) {
            g_SleepMargin = ReadInt(argument());
            g_OverrideSleepMargin = true;
        } else if (is("-multivb")) {
            g_OverrideVBmethod = true;
            g_UseSingleDynamicVB = false;
        } else if (is("-novb")) {
            g_OverrideVBmethod = true;
            g_UseDrawPrimitiveUP = true;
        } else if (is("-compresstextures")) {
            g_CompressTextures = true;
        } else if (is("-manualvsync")) {
            g_ManualVSync = true;
        } else if (is("-nodirectinput")) {
            g_NoDirectInput = true;
        }
        // Any other token is no option: it stays recorded and changes nothing.
    }
}

}  // namespace

void ProcessCommandLine(char* text)
{
    ResetCommandLineFlags();
    // Leaves before BeginParse, so the tokens of the earlier parse survive a null text; an empty
    // text releases them.
    if (text == nullptr) return;
    BeginParse();
    if (text[0] == '\0') return;
    int index = 0;
    ParseTokens([&]() -> const char* {
        while (text[index] != '\0' && IsSeparator(text[index])) ++index;
        // The end is detected here because GetNextCmd leaves an empty buffer both at the end and
        // for a quoted empty token, and only the end may stop the loop.
        if (text[index] == '\0') {
            g_CmdBuffer[0] = '\0';
            return nullptr;
        }
        index = GetNextCmd(index, text);
        return g_CmdBuffer;
    });
}

void ProcessCommandArguments(const std::vector<std::string>& arguments)
{
    ResetCommandLineFlags();
    BeginParse();
    size_t at = 0;
    // Each token is the argument itself, whole (an option's argument may be
    // of any length); g_CmdBuffer only shows its beginning.
    ParseTokens([&]() -> const char* {
        if (at >= arguments.size()) {
            g_CmdBuffer[0] = '\0';
            return nullptr;
        }
        // A reference, not a copy: the returned pointer stays valid while the caller's vector is
        // unchanged, so here fetching an argument does not overwrite the option.
        const std::string& token = arguments[at++];
        const size_t shown = std::min(token.size(), static_cast<size_t>(kCmdBufferSize - 1));
        std::memcpy(g_CmdBuffer, token.data(), shown);
        g_CmdBuffer[shown] = '\0';
        if (g_nArgC < kMaxArgs) {
            g_pArgV[g_nArgC++] = QXStrDup(token.c_str());
        } else if (!s_reportedManyTokens) {
            s_reportedManyTokens = true;
            rel_csol->Output("More than %d command-line tokens: the tokens from \"%s\" on are not recorded\n",
                             kMaxArgs, g_CmdBuffer);
        }
        return token.c_str();
    });
}

void FreeCommandLine()
{
    ReleaseArgs();
    // Forgets both parses, so the next one cannot inherit the permission to turn debugging on for
    // a named game.
    s_debugOption = s_debugOptionBefore = false;
    Release(g_pPlayerLaunchArg);
    Release(g_pCommandLine);
    g_RestartArguments.clear();
    Release(g_pGameName);
    Release(g_pExitGame_CMD);
    Release(g_pExitDir_CMD);
    Release(g_pNextSaveDirectory);
    Release(g_pIO_RecordFileName);
    Release(g_ProfileDumpFileName);
    g_CmdBuffer[0] = '\0';
}

bool CheckCommandLineArguments(int argc, char** argv)
{
    // Long arguments are named by their beginning only.
    constexpr int kShown = 80;
    bool usable = true;
    // Starts behind the program name and does not stop at the first bad argument, so each one gets
    // its line. A null argv counts as usable.
    for (int i = 1; i < argc && argv != nullptr; ++i) {
        const char* argument = argv[i] != nullptr ? argv[i] : "";
        const size_t length = std::strlen(argument);
        if (std::strchr(argument, '"') != nullptr) {
            ReportRunFailure("Cannot start: command-line argument %d holds a double quote, which cannot be passed on: %s",
                             i, argument);
            usable = false;
        } else if (length >= static_cast<size_t>(kCmdBufferSize)) {
            ReportRunFailure("Cannot start: command-line argument %d is %zu bytes long (at most %d can be passed on): "
                             "%.*s...",
                             i, length, kCmdBufferSize - 1, kShown, argument);
            usable = false;
        }
    }
    return usable;
}

bool AppendCommandLineArgument(char* line, int size, const char* argument)
{
    if (argument == nullptr) argument = "";
    if (std::strchr(argument, '"') != nullptr) return false;
    // Unquoted, an empty argument would add only a blank and vanish when the line is read back.
    bool quote = argument[0] == '\0';
    for (const char* p = argument; *p != '\0' && !quote; ++p) quote = IsSeparator(*p);
    const size_t used = std::strlen(line);
    const size_t length = std::strlen(argument);
    // the argument, its quotes, the blank and the terminating zero
    const size_t needed = used + length + (quote ? 2 : 0) + 2;
    // A size of zero or less is refused before the cast could make a negative one huge. For my
    // game on an empty line, needed is 0 + 7 + 2 + 2 = 11. Nothing has been written yet, so a
    // refusal leaves the line as it was.
    if (size <= 0 || needed > static_cast<size_t>(size)) return false;
    char* end = line + used;
    if (quote) *end++ = '"';
    std::memcpy(end, argument, length);
    end += length;
    if (quote) *end++ = '"';
    *end++ = ' ';
    *end = '\0';
    return true;
}
