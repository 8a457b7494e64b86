#include "runtime/builtins_global_vars.h"

#include <cstring>
#include <ctime>
#include <string>

#include "code/builtin_accessor.h"
#include "code/events.h"
#include "data/save_area.h"
#include "data/timing.h"
#include "diag/graphics_perf.h"
#include "draw/font.h"
#include "input/input.h"
#include "input/input_dispatch.h"
#include "platform/os.h"
#include "render/render_target.h"
#include "config/game_header.h"
#include "config/save_paths.h"
#include "config/frame_clock.h"
#include "config/run_status.h"
#include "runtime/score.h"
#include "value/builtins_date.h"
#include "value/console.h"
#include "value/conversion.h"
#include "value/memory_manager.h"
#include "value/ref_string.h"
#include "value/utf8.h"

namespace {

// Other event numbers run when lives or health run out.
constexpr int kEventOther = 7;
constexpr int kOtherNoMoreLives = 6;
constexpr int kOtherNoMoreHealth = 9;

// The caption text, empty when none is set.
bool GetCaption(const RefString* caption, RValue* result)
{
    Builtin_SetString(result, caption != nullptr && caption->get() != nullptr ? caption->get() : "");
    return true;
}

// The caption shares the string value's text; a value of another kind has
// no text to share and is ignored.
bool SetCaption(RefString*& caption, RValue* value)
{
    if (KIND_RValue(value) != VALUE_STRING || value->pRefString == nullptr) return false;
    RefString* previous = caption;
    value->pRefString->inc();
    caption = value->pRefString;
    if (previous != nullptr) previous->dec();
    return true;
}

#define CAPTION(caption)                                                           \
    [](CInstance*, int, RValue* result) { return GetCaption(caption, result); }, \
        [](CInstance*, int, RValue* value) { return SetCaption(caption, value); }

bool SV_Lives(CInstance*, int, RValue* value)
{
    const int32_t old = Lives;
    Lives = Builtin_Rounded(value);
    if (old > 0 && Lives <= 0) Perform_Event_All(kEventOther, kOtherNoMoreLives);
    return true;
}

bool SV_Health(CInstance*, int, RValue* value)
{
    const double old = Health;
    Health = Builtin_Number(value);
    if (old > 0 && !(Health > 0)) Perform_Event_All(kEventOther, kOtherNoMoreHealth);
    return true;
}

bool SV_ShowScore(CInstance*, int, RValue* value)
{
    Score_ShowCaption = Builtin_AboveZero(value);
    Score_ShowCaptionSet = true;
    return true;
}

// The executable's folder without its final separator.
bool GV_ProgramDirectory(CInstance*, int, RValue* result)
{
    std::string folder = GetExeName();
    const size_t separator = folder.find_last_of("/\\");
    folder.erase(separator == std::string::npos ? 0 : separator + 1);
    if (!folder.empty() && (folder.back() == '/' || folder.back() == '\\')) folder.pop_back();
    Builtin_SetString(result, folder.c_str());
    return true;
}

// The mouse in room coordinates, as the mouse stage's hit tests take it.
int MouseRoom(bool wantY)
{
    int x = 0, y = 0;
    Input_MouseToRoom(0, &x, &y);
    return wantY ? y : x;
}

// The last character as a one-character string (empty for none).
bool GV_KeyboardLastChar(CInstance*, int, RValue* result)
{
    char text[4] = {};
    char* at = text;
    if (IO_Char_Last_Get() != 0) utf8_add_char(&at, static_cast<unsigned>(IO_Char_Last_Get()));
    Builtin_SetString(result, text);
    return true;
}

bool SV_KeyboardLastChar(CInstance*, int, RValue* value)
{
    if (KIND_RValue(value) != VALUE_STRING || value->pRefString == nullptr) return true;
    const char* text = value->pRefString->get();
    if (text != nullptr && text[0] != '\0') IO_Char_Last_Set(text[0]);
    return true;
}

// Any value but a string empties the typed text.
bool SV_KeyboardString(CInstance*, int, RValue* value)
{
    const bool text = KIND_RValue(value) == VALUE_STRING && value->pRefString != nullptr;
    IO_String_Set(text ? value->pRefString->get() : nullptr);
    return true;
}

// The clock fields break the time down anew on each read, in local time or
// UTC as date_set_timezone last chose.
#define CLOCK_FIELD(expression)                           \
    [](CInstance*, int, RValue* result) {                 \
        std::tm now{};                                    \
        if (!CurrentTimeToTM(&now)) return false;         \
        Builtin_SetReal(result, (expression));            \
        return true;                                      \
    }

// Read back as a 64-bit integer; written as the low 32 bits of one.
bool GV_FontTexturePageSize(CInstance*, int, RValue* result)
{
    FREE_RValue(result);
    result->v64 = g_nFontTextureSize;
    result->flags = 0;
    result->kind = VALUE_INT64;
    return true;
}

// 1 when bit 0 of the header's debug byte is clear.
const BuiltinVariableSpec kDebugModeVariables[] = {
    {"debug_mode", BUILTIN_BOOL_GETTER((g_DebugWad & 1) == 0), nullptr},
};

const BuiltinVariableSpec kGameVariables[] = {
    {"score", BUILTIN_REAL_GETTER(Score), BUILTIN_SETTER(Score = Builtin_Rounded(value))},
    {"lives", BUILTIN_REAL_GETTER(Lives), SV_Lives},
    {"health", BUILTIN_REAL_GETTER(Health), SV_Health},

    {"game_id", BUILTIN_REAL_GETTER(Game_Id), nullptr},
    // The header's GUID is not exposed to game code.
    {"game_guid", BUILTIN_STRING_GETTER(""), nullptr},
    {"game_display_name", BUILTIN_STRING_GETTER(g_pGameDisplayName), nullptr},
    {"game_project_name", BUILTIN_STRING_GETTER(g_pGameProjectName), nullptr},
    // The folder prefix of the save area; empty while none is set up.
    {"game_save_id", BUILTIN_STRING_GETTER(GetSavePrePend()), nullptr},
    {"working_directory", BUILTIN_STRING_GETTER(g_pWorkingDirectory), nullptr},
    // Nothing on this platform sets a temporary folder for the game, so it
    // reads as an empty string.
    {"temp_directory", BUILTIN_STRING_GETTER(""), nullptr},
    {"program_directory", GV_ProgramDirectory, nullptr},
};

// Mouse and keyboard read the step's input state.
const BuiltinVariableSpec kInputAndClockVariables[] = {
    {"mouse_x", BUILTIN_REAL_GETTER(MouseRoom(false)), nullptr},
    {"mouse_y", BUILTIN_REAL_GETTER(MouseRoom(true)), nullptr},

    {"mouse_button", BUILTIN_REAL_GETTER(IO_Button_Current_Get(0)),
     BUILTIN_SETTER(IO_Button_Current_Set(Builtin_Rounded(value), 0))},
    {"mouse_lastbutton", BUILTIN_REAL_GETTER(IO_Button_Last_Get(0)),
     BUILTIN_SETTER(IO_Button_Last_Set(Builtin_Rounded(value), 0))},
    {"keyboard_key", BUILTIN_REAL_GETTER(IO_Key_Current_Get()),
     BUILTIN_SETTER(IO_Key_Current_Set(Builtin_Rounded(value)))},
    {"keyboard_lastkey", BUILTIN_REAL_GETTER(IO_Key_Last_Get()),
     BUILTIN_SETTER(IO_Key_Last_Set(Builtin_Rounded(value)))},
    {"keyboard_lastchar", GV_KeyboardLastChar, SV_KeyboardLastChar},
    {"keyboard_string", BUILTIN_STRING_GETTER(IO_String_Get()), SV_KeyboardString},
    // The sprite drawn as the mouse cursor, -1 for none.
    {"cursor_sprite", BUILTIN_REAL_GETTER(Cursor_Sprite), BUILTIN_SETTER(Cursor_Sprite = Builtin_Rounded(value))},
    {"show_score", BUILTIN_BOOL_GETTER(Score_ShowCaption), SV_ShowScore},
    {"show_lives", BUILTIN_BOOL_GETTER(Lives_ShowCaption),
     BUILTIN_SETTER(Lives_ShowCaption = Builtin_AboveZero(value))},
    {"show_health", BUILTIN_BOOL_GETTER(Health_ShowCaption),
     BUILTIN_SETTER(Health_ShowCaption = Builtin_AboveZero(value))},
    {"caption_score", CAPTION(Score_Caption)},
    {"caption_lives", CAPTION(Lives_Caption)},
    {"caption_health", CAPTION(Health_Caption)},

    {"fps", BUILTIN_REAL_GETTER(Fps), nullptr},
    // The frame rate of the last frame without its buffer flip, as the
    // performance overlay measured it.
    {"fps_real", BUILTIN_REAL_GETTER(static_cast<double>(g_curRoomFPS)), nullptr},
    // Milliseconds since the clock started.
    {"current_time", BUILTIN_REAL_GETTER(static_cast<double>(Timing_Time() / 1000)), nullptr},
    {"current_year", CLOCK_FIELD(now.tm_year + 1900), nullptr},
    {"current_month", CLOCK_FIELD(now.tm_mon + 1), nullptr},
    {"current_day", CLOCK_FIELD(now.tm_mday), nullptr},
    {"current_weekday", CLOCK_FIELD(now.tm_wday), nullptr},
    {"current_hour", CLOCK_FIELD(now.tm_hour), nullptr},
    {"current_minute", CLOCK_FIELD(now.tm_min), nullptr},
    {"current_second", CLOCK_FIELD(now.tm_sec), nullptr},
};

// The application surface's id and the side of the glyph cache texture of
// TrueType fonts made from now on.
const BuiltinVariableSpec kSurfaceAndFontVariables[] = {
    {"application_surface", BUILTIN_REAL_GETTER(g_ApplicationSurface), nullptr},

    {"font_texture_page_size", GV_FontTexturePageSize,
     BUILTIN_SETTER(g_nFontTextureSize = static_cast<int32_t>(static_cast<uint32_t>(QXGetInt64(value, 0))))},
};

#undef CAPTION
#undef STRING_GETTER
#undef CLOCK_FIELD

}  // namespace

void InitDebugModeVariable() { Variable_BuiltIn_AddTable(kDebugModeVariables); }

void InitGameVariables() { Variable_BuiltIn_AddTable(kGameVariables); }

void InitInputAndClockVariables() { Variable_BuiltIn_AddTable(kInputAndClockVariables); }

void InitSurfaceAndFontVariables() { Variable_BuiltIn_AddTable(kSurfaceAndFontVariables); }
