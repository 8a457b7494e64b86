#pragma once
// Built-in variables of the game runtime's global state: score, lives and
// health with their captions, the game's identity and folders, input state,
// the frame rate and the clock, and two graphics settings.

#include "code/builtin_variables.h"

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
