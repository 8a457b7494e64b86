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
void GetCaption(const RefString* caption, RValue* result)
{
    Builtin_SetString(result, caption != nullptr && caption->get() != nullptr ? caption->get() : "");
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

}  // namespace

// 1 when bit 0 of the header's debug byte is clear.
bool GV_DebugMode(CInstance*, int, RValue* result)
{
    Builtin_SetBool(result, (g_DebugWad & 1) == 0);
    return true;
}

// ---------------------------------------------------------------------------
// Score, lives and health.

bool GV_Score(CInstance*, int, RValue* result)
{
    Builtin_SetReal(result, Score);
    return true;
}

bool SV_Score(CInstance*, int, RValue* value)
{
    Score = Builtin_Rounded(value);
    return true;
}

bool GV_Lives(CInstance*, int, RValue* result)
{
    Builtin_SetReal(result, Lives);
    return true;
}

bool SV_Lives(CInstance*, int, RValue* value)
{
    const int32_t old = Lives;
    Lives = Builtin_Rounded(value);
    if (old > 0 && Lives <= 0) Perform_Event_All(kEventOther, kOtherNoMoreLives);
    return true;
}

bool GV_Health(CInstance*, int, RValue* result)
{
    Builtin_SetReal(result, Health);
    return true;
}

bool SV_Health(CInstance*, int, RValue* value)
{
    const double old = Health;
    Health = Builtin_Number(value);
    if (old > 0 && !(Health > 0)) Perform_Event_All(kEventOther, kOtherNoMoreHealth);
    return true;
}

bool GV_ShowScore(CInstance*, int, RValue* result)
{
    Builtin_SetBool(result, Score_ShowCaption);
    return true;
}

bool SV_ShowScore(CInstance*, int, RValue* value)
{
    Score_ShowCaption = Builtin_AboveZero(value);
    Score_ShowCaptionSet = true;
    return true;
}

bool GV_ShowLives(CInstance*, int, RValue* result)
{
    Builtin_SetBool(result, Lives_ShowCaption);
    return true;
}

bool SV_ShowLives(CInstance*, int, RValue* value)
{
    Lives_ShowCaption = Builtin_AboveZero(value);
    return true;
}

bool GV_ShowHealth(CInstance*, int, RValue* result)
{
    Builtin_SetBool(result, Health_ShowCaption);
    return true;
}

bool SV_ShowHealth(CInstance*, int, RValue* value)
{
    Health_ShowCaption = Builtin_AboveZero(value);
    return true;
}

bool GV_CaptionScore(CInstance*, int, RValue* result)
{
    GetCaption(Score_Caption, result);
    return true;
}

bool SV_CaptionScore(CInstance*, int, RValue* value) { return SetCaption(Score_Caption, value); }

bool GV_CaptionLives(CInstance*, int, RValue* result)
{
    GetCaption(Lives_Caption, result);
    return true;
}

bool SV_CaptionLives(CInstance*, int, RValue* value) { return SetCaption(Lives_Caption, value); }

bool GV_CaptionHealth(CInstance*, int, RValue* result)
{
    GetCaption(Health_Caption, result);
    return true;
}

bool SV_CaptionHealth(CInstance*, int, RValue* value) { return SetCaption(Health_Caption, value); }

// ---------------------------------------------------------------------------
// The game's identity and folders.

bool GV_GameId(CInstance*, int, RValue* result)
{
    Builtin_SetReal(result, Game_Id);
    return true;
}

// The header's GUID is not exposed to game code.
bool GV_GameGuId(CInstance*, int, RValue* result)
{
    Builtin_SetString(result, "");
    return true;
}

bool GV_GameDisplayName(CInstance*, int, RValue* result)
{
    Builtin_SetString(result, g_pGameDisplayName);
    return true;
}

bool GV_GameProjectName(CInstance*, int, RValue* result)
{
    Builtin_SetString(result, g_pGameProjectName);
    return true;
}

// The folder prefix of the save area; empty while none is set up.
bool GV_SaveDirectory(CInstance*, int, RValue* result)
{
    Builtin_SetString(result, GetSavePrePend());
    return true;
}

// Nothing on this platform sets a temporary folder for the game, so it
// reads as an empty string.
bool GV_TempDirectory(CInstance*, int, RValue* result)
{
    Builtin_SetString(result, "");
    return true;
}

bool GV_WorkingDirectory(CInstance*, int, RValue* result)
{
    Builtin_SetString(result, g_pWorkingDirectory);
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

// ---------------------------------------------------------------------------
// Mouse and keyboard: the step's input state.

// The mouse in room coordinates, as the mouse stage's hit tests take it.
bool GV_MouseX(CInstance*, int, RValue* result)
{
    int x = 0, y = 0;
    Input_MouseToRoom(0, &x, &y);
    Builtin_SetReal(result, x);
    return true;
}

bool GV_MouseY(CInstance*, int, RValue* result)
{
    int x = 0, y = 0;
    Input_MouseToRoom(0, &x, &y);
    Builtin_SetReal(result, y);
    return true;
}

bool GV_MouseButton(CInstance*, int, RValue* result)
{
    Builtin_SetReal(result, IO_Button_Current_Get(0));
    return true;
}

bool SV_MouseButton(CInstance*, int, RValue* value)
{
    IO_Button_Current_Set(Builtin_Rounded(value), 0);
    return true;
}

bool GV_MouseLastButton(CInstance*, int, RValue* result)
{
    Builtin_SetReal(result, IO_Button_Last_Get(0));
    return true;
}

bool SV_MouseLastButton(CInstance*, int, RValue* value)
{
    IO_Button_Last_Set(Builtin_Rounded(value), 0);
    return true;
}

bool GV_KeyboardKey(CInstance*, int, RValue* result)
{
    Builtin_SetReal(result, IO_Key_Current_Get());
    return true;
}

bool SV_KeyboardKey(CInstance*, int, RValue* value)
{
    IO_Key_Current_Set(Builtin_Rounded(value));
    return true;
}

bool GV_KeyboardLastKey(CInstance*, int, RValue* result)
{
    Builtin_SetReal(result, IO_Key_Last_Get());
    return true;
}

bool SV_KeyboardLastKey(CInstance*, int, RValue* value)
{
    IO_Key_Last_Set(Builtin_Rounded(value));
    return true;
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

bool GV_KeyboardString(CInstance*, int, RValue* result)
{
    Builtin_SetString(result, IO_String_Get());
    return true;
}

// Any value but a string empties the typed text.
bool SV_KeyboardString(CInstance*, int, RValue* value)
{
    const bool text = KIND_RValue(value) == VALUE_STRING && value->pRefString != nullptr;
    IO_String_Set(text ? value->pRefString->get() : nullptr);
    return true;
}

// The sprite drawn as the mouse cursor, -1 for none.
bool GV_CursorSprite(CInstance*, int, RValue* result)
{
    Builtin_SetReal(result, Cursor_Sprite);
    return true;
}

bool SV_CursorSprite(CInstance*, int, RValue* value)
{
    Cursor_Sprite = Builtin_Rounded(value);
    return true;
}

// ---------------------------------------------------------------------------
// Frame rate and clock.

bool GV_Fps(CInstance*, int, RValue* result)
{
    Builtin_SetReal(result, Fps);
    return true;
}

// The frame rate of the last frame without its buffer flip, as the
// performance overlay measured it.
bool GV_FpsReal(CInstance*, int, RValue* result)
{
    Builtin_SetReal(result, static_cast<double>(g_curRoomFPS));
    return true;
}

// Milliseconds since the clock started.
bool GV_CurrentTime(CInstance*, int, RValue* result)
{
    Builtin_SetReal(result, static_cast<double>(Timing_Time() / 1000));
    return true;
}

// The clock fields break the time down anew on each read, in local time or
// UTC as date_set_timezone last chose.
#define CLOCK_FIELD(accessor, expression)              \
    bool accessor(CInstance*, int, RValue* result)     \
    {                                                  \
        std::tm now{};                                 \
        if (!CurrentTimeToTM(&now)) return false;      \
        Builtin_SetReal(result, (expression));         \
        return true;                                   \
    }

CLOCK_FIELD(GV_CurrentYear, now.tm_year + 1900)
CLOCK_FIELD(GV_CurrentMonth, now.tm_mon + 1)
CLOCK_FIELD(GV_CurrentDay, now.tm_mday)
CLOCK_FIELD(GV_CurrentWeekday, now.tm_wday)
CLOCK_FIELD(GV_CurrentHour, now.tm_hour)
CLOCK_FIELD(GV_CurrentMinute, now.tm_min)
CLOCK_FIELD(GV_CurrentSecond, now.tm_sec)

#undef CLOCK_FIELD

// ---------------------------------------------------------------------------
// Graphics settings: the application surface's id and the side of the
// glyph cache texture of TrueType fonts made from now on.

bool GV_ApplicationSurface(CInstance*, int, RValue* result)
{
    Builtin_SetReal(result, g_ApplicationSurface);
    return true;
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

bool SV_FontTexturePageSize(CInstance*, int, RValue* value)
{
    g_nFontTextureSize = static_cast<int32_t>(static_cast<uint32_t>(QXGetInt64(value, 0)));
    return true;
}

void InitDebugModeVariable()
{
    Variable_BuiltIn_Add("debug_mode", GV_DebugMode, nullptr, false);
}

void InitGameVariables()
{
    Variable_BuiltIn_Add("score", GV_Score, SV_Score, true);
    Variable_BuiltIn_Add("lives", GV_Lives, SV_Lives, true);
    Variable_BuiltIn_Add("health", GV_Health, SV_Health, true);

    Variable_BuiltIn_Add("game_id", GV_GameId, nullptr, false);
    Variable_BuiltIn_Add("game_guid", GV_GameGuId, nullptr, false);
    Variable_BuiltIn_Add("game_display_name", GV_GameDisplayName, nullptr, false);
    Variable_BuiltIn_Add("game_project_name", GV_GameProjectName, nullptr, false);
    Variable_BuiltIn_Add("game_save_id", GV_SaveDirectory, nullptr, false);
    Variable_BuiltIn_Add("working_directory", GV_WorkingDirectory, nullptr, false);
    Variable_BuiltIn_Add("temp_directory", GV_TempDirectory, nullptr, false);
    Variable_BuiltIn_Add("program_directory", GV_ProgramDirectory, nullptr, false);
}

void InitInputAndClockVariables()
{
    Variable_BuiltIn_Add("mouse_x", GV_MouseX, nullptr, false);
    Variable_BuiltIn_Add("mouse_y", GV_MouseY, nullptr, false);

    Variable_BuiltIn_Add("mouse_button", GV_MouseButton, SV_MouseButton, true);
    Variable_BuiltIn_Add("mouse_lastbutton", GV_MouseLastButton, SV_MouseLastButton, true);
    Variable_BuiltIn_Add("keyboard_key", GV_KeyboardKey, SV_KeyboardKey, true);
    Variable_BuiltIn_Add("keyboard_lastkey", GV_KeyboardLastKey, SV_KeyboardLastKey, true);
    Variable_BuiltIn_Add("keyboard_lastchar", GV_KeyboardLastChar, SV_KeyboardLastChar, true);
    Variable_BuiltIn_Add("keyboard_string", GV_KeyboardString, SV_KeyboardString, true);
    Variable_BuiltIn_Add("cursor_sprite", GV_CursorSprite, SV_CursorSprite, true);
    Variable_BuiltIn_Add("show_score", GV_ShowScore, SV_ShowScore, true);
    Variable_BuiltIn_Add("show_lives", GV_ShowLives, SV_ShowLives, true);
    Variable_BuiltIn_Add("show_health", GV_ShowHealth, SV_ShowHealth, true);
    Variable_BuiltIn_Add("caption_score", GV_CaptionScore, SV_CaptionScore, true);
    Variable_BuiltIn_Add("caption_lives", GV_CaptionLives, SV_CaptionLives, true);
    Variable_BuiltIn_Add("caption_health", GV_CaptionHealth, SV_CaptionHealth, true);

    Variable_BuiltIn_Add("fps", GV_Fps, nullptr, false);
    Variable_BuiltIn_Add("fps_real", GV_FpsReal, nullptr, false);
    Variable_BuiltIn_Add("current_time", GV_CurrentTime, nullptr, false);
    Variable_BuiltIn_Add("current_year", GV_CurrentYear, nullptr, false);
    Variable_BuiltIn_Add("current_month", GV_CurrentMonth, nullptr, false);
    Variable_BuiltIn_Add("current_day", GV_CurrentDay, nullptr, false);
    Variable_BuiltIn_Add("current_weekday", GV_CurrentWeekday, nullptr, false);
    Variable_BuiltIn_Add("current_hour", GV_CurrentHour, nullptr, false);
    Variable_BuiltIn_Add("current_minute", GV_CurrentMinute, nullptr, false);
    Variable_BuiltIn_Add("current_second", GV_CurrentSecond, nullptr, false);
}

void InitSurfaceAndFontVariables()
{
    Variable_BuiltIn_Add("application_surface", GV_ApplicationSurface, nullptr, false);

    Variable_BuiltIn_Add("font_texture_page_size", GV_FontTexturePageSize, SV_FontTexturePageSize, true);
}
