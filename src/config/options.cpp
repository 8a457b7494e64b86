/*
 * Holds the game options as plain globals with their start values, and releases the declared
 * constants. Only the constants' arrays need clean-up here; the scalar settings keep whatever was
 * last stored in them when Option_Quit runs.
 */
#include "config/options.h"

#include "value/memory_manager.h"
#include "value/ref_string.h"

int option_const_numb = 0;
char** option_const_name = nullptr;
char** option_const_val = nullptr;

bool option_fullscreen = false;
bool option_interpolate = false;
bool option_noborder = false;
bool option_showcursor = true;
int32_t option_scale = 100;
bool option_sizeable = false;
bool option_stayontop = false;
int32_t option_windowcolor = 0xFFFFFF;
bool option_changeresolution = false;
int32_t option_colordepth = 0;
int32_t option_resolution = 0;
int32_t option_frequency = 0;
bool option_nobuttons = false;
bool option_freeze = false;
int32_t option_sync_vertex = 0;
bool option_screenkey = true;
bool option_helpkey = true;
bool option_quitkey = true;
bool option_savekey = true;
bool option_screenshotkey = true;
bool option_closeesc = true;
int32_t option_priority = 0;
bool option_showprogress = true;
bool option_loadtransparent = false;
int32_t option_loadalpha = 255;
bool option_scaleprogress = true;
bool option_writeerrors = false;
bool option_variableerrors = false;

bool g_UseNewAudio = false;
bool option_use_front_touch = false;
bool option_use_rear_touch = false;
bool option_use_fast_collision = false;
bool option_fast_collision_compatibility = false;
bool option_CreationEventOrder = false;
unsigned char* option_WADloadimage = nullptr;

int32_t g_GameVersionMajor = 0;
int32_t g_GameVersionMinor = 0;

// Frees the texts before the arrays, because the arrays hold the pointers needed to reach them.
// Resetting the count and both pointers afterwards stops later code from walking freed memory.
void Option_Quit()
{
    for (int i = 0; i < option_const_numb; ++i) {
        // Each array is tested separately, so a nonzero count with only one array allocated still
        // frees the texts that exist.
        if (option_const_name != nullptr) QXStrFree(option_const_name[i]);
        if (option_const_val != nullptr) QXStrFree(option_const_val[i]);
    }
    MemoryManager::Free(option_const_name);
    MemoryManager::Free(option_const_val);
    option_const_name = nullptr;
    option_const_val = nullptr;
    // With the count at 0, a second call skips the loop.
    option_const_numb = 0;
}
