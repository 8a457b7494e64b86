/*
 * Turns the options chunk into the global option values. Option_Load first checks the sizes, the
 * constants and the image offset, and writes no option until these checks have passed. Then the
 * reader for the layout found stores the settings, and ApplyConstants handles the constants.
 * Option_Init provides the starting values, which stand when Option_Load refuses a chunk. Both
 * paths go through Option_Quit, so constants from an earlier read do not pile up.
 */
#include "runtime/options_chunk.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "code/error.h"
#include "data/timing.h"
#include "draw/draw_color.h"
#include "render/window_color.h"
#include "data/chunk_reader.h"
#include "code/game_data.h"
#include "config/game_header.h"
#include "config/options.h"
#include "config/run_config.h"
#include "runtime/run_state.h"
#include "value/console.h"
#include "value/memory_manager.h"
#include "value/ref_string.h"

namespace {

// Newer layout: a 64-byte block of settings, then the constants. Older
// layout: 36 words of settings, then the constants.
constexpr uint32_t kNewerLayoutVersion = 2;
// Both values are the offset of the first name and value pair. The number of pairs is in the word
// just before it, at 60 or at 140.
constexpr size_t kNewerConstantsAt = 64;
constexpr size_t kOlderConstantsAt = 36 * 4;

// Neither text is owned by this struct; ApplyConstants duplicates the ones it keeps.
struct Constant {
    const char* name;
    const char* value;  // null for none
};

// A value text read as a decimal integer (0 for none or no digits), held
// to the range of int32.
int32_t DecimalValue(const char* text)
{
    if (text == nullptr) return 0;
    // Reading stops at the first character that is not a digit: "12px" gives 12 and "0x10" gives
    // 0.
    long value = std::strtol(text, nullptr, 10);
    // These limits matter where long has 64 bits; with 32 bits strtol already stops at the same
    // bounds.
    if (value > INT32_MAX) return INT32_MAX;
    if (value < INT32_MIN) return INT32_MIN;
    return static_cast<int32_t>(value);
}

// A value text read as an unsigned integer whose prefix gives the base:
// "0x" hexadecimal, "0" octal, else decimal. The low 32 bits are kept.
uint32_t PrefixedValue(const char* text)
{
    if (text == nullptr) return 0;
    // "0x1F" gives 31, and "010" gives 8 where DecimalValue would give 10.
    return static_cast<uint32_t>(std::strtoul(text, nullptr, 0));
}

// Both layouts set the colour through here so that the option and the window's own colour stay
// equal.
void SetWindowColor(int32_t colour)
{
    option_windowcolor = colour;
    GR_Window_Set_Color(static_cast<unsigned>(colour));
}

void ReadNewerLayout(const ChunkReader& c)
{
    uint32_t flags = c.Word(8);  // the high half at 12 carries nothing read here
    // Tests bit n of the flag word: flags of 0x12 have bits 1 and 4 set, which turns on
    // option_interpolate and option_showcursor.
    auto bit = [flags](int n) { return (flags >> n & 1u) != 0; };
    // Running in a window overrides the game's wish for fullscreen, in both layouts.
    option_fullscreen = bit(0) && !g_fInAWindow;
    option_interpolate = bit(1);
    g_UseNewAudio = bit(2);
    option_noborder = bit(3);
    option_showcursor = bit(4);
    option_sizeable = bit(5);
    option_stayontop = bit(6);
    option_changeresolution = bit(7);
    option_nobuttons = bit(8);
    option_screenkey = bit(9);
    option_helpkey = bit(10);
    option_quitkey = bit(11);
    option_savekey = bit(12);
    option_screenshotkey = bit(13);
    option_closeesc = bit(14);
    option_freeze = bit(15);
    option_showprogress = bit(16);
    option_loadtransparent = bit(17);
    option_scaleprogress = bit(18);
    option_writeerrors = bit(20);
    option_aborterrors = bit(21);
    option_variableerrors = bit(22);
    // Game data below version 5 leaves option_CreationEventOrder as it was. g_wadVersion must
    // therefore be known before this chunk is read.
    if (g_wadVersion >= 5) option_CreationEventOrder = bit(23);
    option_use_front_touch = bit(24);
    option_use_rear_touch = bit(25);
    option_use_fast_collision = bit(26);
    option_fast_collision_compatibility = bit(27);

    option_scale = c.Int(16);
    SetWindowColor(c.Int(20));
    option_colordepth = c.Int(24);
    option_resolution = c.Int(28);
    option_frequency = c.Int(32);
    option_sync_vertex = c.Int(36);
    option_priority = c.Int(40);
    // The word at 52, passed over here, is the image offset that Option_Load reads itself. The
    // result is 1 or 0, unlike the starting value of 255.
    option_loadalpha = c.Flag(56) ? 1 : 0;
}

void ReadOlderLayout(const ChunkReader& c)
{
    // Settings are addressed by word number, so word(8) reads the four bytes at 32. Word 26, the
    // image offset, and word 35, the constant count, are left to Option_Load.
    auto word = [&c](int n) { return c.Int(4 * static_cast<size_t>(n)); };
    auto flag = [&c](int n) { return c.Flag(4 * static_cast<size_t>(n)); };
    option_fullscreen = flag(0) && !g_fInAWindow;
    option_interpolate = flag(1);
    g_UseNewAudio = flag(2);
    option_noborder = flag(3);
    option_showcursor = flag(4);
    option_scale = word(5);
    option_sizeable = flag(6);
    option_stayontop = flag(7);
    SetWindowColor(word(8));
    option_changeresolution = flag(9);
    option_colordepth = word(10);
    option_resolution = word(11);
    option_frequency = word(12);
    option_nobuttons = flag(13);
    option_sync_vertex = word(14);
    option_screenkey = flag(15);
    option_helpkey = flag(16);
    option_quitkey = flag(17);
    option_savekey = flag(18);
    option_screenshotkey = flag(19);
    option_closeesc = flag(20);
    option_priority = word(21);
    option_freeze = flag(22);
    option_showprogress = flag(23);
    option_loadtransparent = flag(27);
    option_loadalpha = flag(28) ? 1 : 0;
    option_scaleprogress = flag(29);
    option_writeerrors = flag(31);
    option_aborterrors = flag(32);
    option_variableerrors = flag(33);
    if (g_wadVersion >= 5) option_CreationEventOrder = flag(34);
    // This layout has no touch settings; the collision mode stays as it is.
    option_use_front_touch = false;
    option_use_rear_touch = false;
}

// Keeps copies of every constant that is not one of the two runner
// settings, and applies those settings.
void ApplyConstants(const std::vector<Constant>& constants)
{
    // The first pass applies the runner settings and counts the rest; the second copies exactly
    // that many. Both passes must test the same names, or the copies no longer match the size of
    // the arrays.
    int kept = 0;
    for (const Constant& constant : constants) {
        if (std::strcmp(constant.name, "@@SleepMargin") == 0) {
            if (!g_OverrideSleepMargin) g_SleepMargin = DecimalValue(constant.value);
        } else if (std::strcmp(constant.name, "@@DrawColour") == 0) {
            Draw_Color = PrefixedValue(constant.value);
            g_InitialDrawColor = Draw_Color;
        } else {
            ++kept;
        }
    }

    // The copy loop appends at option_const_numb, so the old arrays must be gone and the count
    // back at 0 by now. Doing this before the early return also leaves no old constants behind
    // when none are kept.
    Option_Quit();
    if (kept == 0) return;
    size_t bytes = static_cast<size_t>(kept) * sizeof(char*);
    option_const_name = static_cast<char**>(MemoryManager::Alloc(bytes, __FILE__, __LINE__, true));
    option_const_val = static_cast<char**>(MemoryManager::Alloc(bytes, __FILE__, __LINE__, true));
    for (const Constant& constant : constants) {
        if (std::strcmp(constant.name, "@@SleepMargin") == 0 || std::strcmp(constant.name, "@@DrawColour") == 0) {
            continue;
        }
        option_const_name[option_const_numb] = QXStrDup(constant.name);
        option_const_val[option_const_numb] = QXStrDup(constant.value);
        ++option_const_numb;
        // The version constants are applied in addition to being kept. One without a value sets 0,
        // and a game that lacks them leaves the version as it was.
        if (std::strcmp(constant.name, "VersionMajor") == 0) g_GameVersionMajor = DecimalValue(constant.value);
        if (std::strcmp(constant.name, "VersionMinor") == 0) g_GameVersionMinor = DecimalValue(constant.value);
    }
}

}  // namespace

void Option_Init()
{
    option_fullscreen = false;
    option_interpolate = false;
    option_noborder = false;
    option_showcursor = true;
    option_scale = 100;
    option_sizeable = false;
    option_stayontop = false;
    // Only the option changes here; the window gets its colour when a layout reader calls
    // SetWindowColor.
    option_windowcolor = 0xFFFFFF;
    option_changeresolution = false;
    option_colordepth = 0;
    option_resolution = 0;
    option_frequency = 0;
    option_nobuttons = false;
    option_freeze = false;
    option_sync_vertex = 0;
    option_screenkey = true;
    option_helpkey = true;
    option_quitkey = true;
    option_savekey = true;
    option_screenshotkey = true;
    option_closeesc = true;
    option_priority = 0;
    option_showprogress = true;
    option_loadtransparent = false;
    option_loadalpha = 255;
    option_scaleprogress = true;
    // option_displayerrors is left as it is: the chunk never sets it, and
    // the command line (-noerrors) has set it before the walk.
    option_writeerrors = false;
    option_aborterrors = false;
    option_variableerrors = false;
    // A restart reads the chunk again: the copies of the last read go.
    Option_Quit();
}

bool Option_Load(unsigned char* body, unsigned length, unsigned char* file)
{
    if (body == nullptr || length < 4) return RefuseChunk("OPTN", "%u bytes are too few for any layout", length);
    const ChunkReader c("OPTN", body, length, file);

    // In the older layout word 0 is the fullscreen flag; a negative number there marks the newer
    // layout.
    const bool newer = c.Int(0) < 0;
    size_t constantsAt = kOlderConstantsAt;
    size_t imageAt = 26 * 4;
    if (newer) {
        if (length < 8) return RefuseChunk("OPTN", "%u bytes are too few for the layout version", length);
        if (c.Word(4) != kNewerLayoutVersion) return RefuseChunk("OPTN", "layout version %d is not 2", c.Int(4));
        constantsAt = kNewerConstantsAt;
        imageAt = 52;
    }
    // From here on every fixed offset of the chosen layout lies inside the body, including the
    // count and the image offset, and the subtraction below cannot wrap around.
    if (length < constantsAt) return RefuseChunk("OPTN", "%u bytes are too few for the settings", length);

    const int32_t count = c.Int(constantsAt - 4);
    // A newer body of 88 bytes has room for (88 - 64) / 8 = 3 constants, so a count of 4 is
    // refused. Dividing the length avoids multiplying an unchecked count.
    if (count < 0 || static_cast<uint64_t>(count) > (length - constantsAt) / 8) {
        return RefuseChunk("OPTN", "%d constants do not fit the %u bytes of the chunk", count, length);
    }
    std::vector<Constant> constants(static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i) {
        const size_t at = constantsAt + 8 * static_cast<size_t>(i);
        Constant& constant = constants[static_cast<size_t>(i)];
        const uint32_t nameOffset = c.Word(at);
        const uint32_t valueOffset = c.Word(at + 4);
        // Offset 0 is treated like an unreadable name, so a constant without a name refuses the
        // whole chunk.
        constant.name = nameOffset != 0 ? c.file.Text(nameOffset) : nullptr;
        if (constant.name == nullptr) {
            return c.Refuse("the name of constant %d (offset %u) does not lie inside the game data", i, nameOffset);
        }
        constant.value = valueOffset != 0 ? c.file.Text(valueOffset) : nullptr;
        if (valueOffset != 0 && constant.value == nullptr) {
            return c.Refuse("the value of constant %d (offset %u) does not lie inside the game data", i, valueOffset);
        }
    }
    const uint32_t imageOffset = c.Word(imageAt);
    if (imageOffset != 0 && imageOffset >= c.file.length) {
        return RefuseChunk("OPTN", "the loading image (offset %u) does not lie inside the game data", imageOffset);
    }

    // Everything is known to be readable: from here on nothing fails.
    if (newer) {
        ReadNewerLayout(c);
    } else {
        ReadOlderLayout(c);
    }
    // This points into the game data and is no copy, so that memory has to outlive the use of the
    // image.
    option_WADloadimage = imageOffset != 0 ? file + imageOffset : nullptr;
    ApplyConstants(constants);
    return true;
}
