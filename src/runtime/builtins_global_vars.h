#pragma once
// Built-in variables of the game runtime's global state: score, lives and
// health with their captions, the game's identity and folders, input state,
// the frame rate and the clock, and two graphics settings.
class CInstance;
struct RValue;

#include "code/builtin_variables.h"

BUILTIN_ACCESSOR(GV_DebugMode)
BUILTIN_ACCESSOR(GV_Score) BUILTIN_ACCESSOR(SV_Score)
BUILTIN_ACCESSOR(GV_Lives) BUILTIN_ACCESSOR(SV_Lives)
BUILTIN_ACCESSOR(GV_Health) BUILTIN_ACCESSOR(SV_Health)
BUILTIN_ACCESSOR(GV_GameId)
BUILTIN_ACCESSOR(GV_GameGuId)
BUILTIN_ACCESSOR(GV_GameDisplayName)
BUILTIN_ACCESSOR(GV_GameProjectName)
BUILTIN_ACCESSOR(GV_SaveDirectory)
BUILTIN_ACCESSOR(GV_WorkingDirectory)
BUILTIN_ACCESSOR(GV_TempDirectory)
BUILTIN_ACCESSOR(GV_ProgramDirectory)
BUILTIN_ACCESSOR(GV_MouseX)
BUILTIN_ACCESSOR(GV_MouseY)
BUILTIN_ACCESSOR(GV_MouseButton) BUILTIN_ACCESSOR(SV_MouseButton)
BUILTIN_ACCESSOR(GV_MouseLastButton) BUILTIN_ACCESSOR(SV_MouseLastButton)
BUILTIN_ACCESSOR(GV_KeyboardKey) BUILTIN_ACCESSOR(SV_KeyboardKey)
BUILTIN_ACCESSOR(GV_KeyboardLastKey) BUILTIN_ACCESSOR(SV_KeyboardLastKey)
BUILTIN_ACCESSOR(GV_KeyboardLastChar) BUILTIN_ACCESSOR(SV_KeyboardLastChar)
BUILTIN_ACCESSOR(GV_KeyboardString) BUILTIN_ACCESSOR(SV_KeyboardString)
BUILTIN_ACCESSOR(GV_CursorSprite) BUILTIN_ACCESSOR(SV_CursorSprite)
BUILTIN_ACCESSOR(GV_ShowScore) BUILTIN_ACCESSOR(SV_ShowScore)
BUILTIN_ACCESSOR(GV_ShowLives) BUILTIN_ACCESSOR(SV_ShowLives)
BUILTIN_ACCESSOR(GV_ShowHealth) BUILTIN_ACCESSOR(SV_ShowHealth)
BUILTIN_ACCESSOR(GV_CaptionScore) BUILTIN_ACCESSOR(SV_CaptionScore)
BUILTIN_ACCESSOR(GV_CaptionLives) BUILTIN_ACCESSOR(SV_CaptionLives)
BUILTIN_ACCESSOR(GV_CaptionHealth) BUILTIN_ACCESSOR(SV_CaptionHealth)
BUILTIN_ACCESSOR(GV_Fps)
BUILTIN_ACCESSOR(GV_FpsReal)
BUILTIN_ACCESSOR(GV_CurrentTime)
BUILTIN_ACCESSOR(GV_CurrentYear)
BUILTIN_ACCESSOR(GV_CurrentMonth)
BUILTIN_ACCESSOR(GV_CurrentDay)
BUILTIN_ACCESSOR(GV_CurrentWeekday)
BUILTIN_ACCESSOR(GV_CurrentHour)
BUILTIN_ACCESSOR(GV_CurrentMinute)
BUILTIN_ACCESSOR(GV_CurrentSecond)
BUILTIN_ACCESSOR(GV_ApplicationSurface)
BUILTIN_ACCESSOR(GV_FontTexturePageSize) BUILTIN_ACCESSOR(SV_FontTexturePageSize)

// Registration of these variables in the built-in table, each group at its
// place in the fixed order that InitLocalVariables and InitGlobalVariables
// keep.

// debug_mode.
void InitDebugModeVariable();
// Score, lives and health, the game's identity and its folders.
void InitGameVariables();
// Mouse, keyboard and cursor, the score display, the frame rates and the clock.
void InitInputAndClockVariables();
// application_surface and font_texture_page_size.
void InitSurfaceAndFontVariables();
