#pragma once
// Game options read from the game data's options chunk (runtime/options_chunk.h
// reads it): the window and start-up settings, the error handling, the
// collision mode, and the named constants the game declares. The error switches option_displayerrors and
// option_aborterrors belong to the error report (code/error.h); the chunk
// sets option_aborterrors too. Main thread only.
#include <cstdint>

// The constants the game declares in its options: option_const_numb names
// (option_const_name) with their value texts (option_const_val, null for a
// constant without one), parallel arrays of texts. Zero and null until the
// options chunk is read; the arrays and texts are memory-manager blocks
// owned here (Option_Quit frees them).
extern int option_const_numb;
extern char** option_const_name;
extern char** option_const_val;

// Settings with their values after Option_Init.
extern bool option_fullscreen;         // false
extern bool option_interpolate;        // false
extern bool option_noborder;           // false
extern bool option_showcursor;         // true
extern int32_t option_scale;           // 100
extern bool option_sizeable;           // false
extern bool option_stayontop;          // false
extern int32_t option_windowcolor;     // 0xFFFFFF
extern bool option_changeresolution;   // false
extern int32_t option_colordepth;      // 0
extern int32_t option_resolution;      // 0
extern int32_t option_frequency;       // 0
extern bool option_nobuttons;          // false
extern bool option_freeze;             // false
extern int32_t option_sync_vertex;     // 0
extern bool option_screenkey;          // true
extern bool option_helpkey;            // true
extern bool option_quitkey;            // true
extern bool option_savekey;            // true
extern bool option_screenshotkey;      // true
extern bool option_closeesc;           // true
extern int32_t option_priority;        // 0
extern bool option_showprogress;       // true
extern bool option_loadtransparent;    // false
extern int32_t option_loadalpha;       // 255; the chunk sets 1 or 0
extern bool option_scaleprogress;      // true
extern bool option_writeerrors;        // false
extern bool option_variableerrors;     // false

// Settings only the chunk sets (false or null until then).
extern bool g_UseNewAudio;  // the game uses the sound engine rather than the legacy sound layer
extern bool option_use_front_touch;
extern bool option_use_rear_touch;
// Collision through the collision tree; with the compatibility option the
// bounding boxes are rounded as in slow mode.
extern bool option_use_fast_collision;
extern bool option_fast_collision_compatibility;
extern bool option_CreationEventOrder;
// The loading image inside the game data, or null.
extern unsigned char* option_WADloadimage;

// The game's version, from its constants "VersionMajor" and "VersionMinor"
// (0 until then).
extern int32_t g_GameVersionMajor;
extern int32_t g_GameVersionMinor;

// Frees the constants' names, values and arrays; the count becomes 0.
void Option_Quit();
