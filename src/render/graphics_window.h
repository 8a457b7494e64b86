#pragma once
// The window and display sizes as the renderer keeps them. The desktop
// shell writes them when the window or its drawable changes; room drawing,
// the viewport's y flip and the window built-ins read them.

// The window's outer and client size in pixels.
extern int g_WindowWidth;
extern int g_WindowHeight;
extern int g_ClientWidth;
extern int g_ClientHeight;
// The drawable OpenGL draws into, in backing pixels (1024 by 768 until the
// shell knows better).
extern int g_DeviceWidth;
extern int g_DeviceHeight;
// The display the window is on (1024 by 768 until the shell knows better).
extern int g_DisplayWidth;
extern int g_DisplayHeight;
// A frame asked to be presented: set by the back end's flip, read by the
// shell's view at the end of the frame. True at start-up.
extern bool g_fFlip;

// The drawable's size, which the viewport's y flip uses.
int GR_Window_Get_Width();
int GR_Window_Get_Height();
// Clears the current context's colour to opaque black and its depth to 1,
// outside any frame: the shell's hand-over from the splash to the game.
void GR_Window_Clear();

// --- Window views -----------------------------------------------------------

// What room drawing showed of each room view in the last frame: the room
// rectangle (view) and where in the port space it went (port). Only views
// 0..7 are ever defined; the table has room for 32.
struct WindowView {
    bool defined = false;
    float viewX = 0.0f, viewY = 0.0f, viewW = 0.0f, viewH = 0.0f;
    float portX = 0.0f, portY = 0.0f, portW = 0.0f, portH = 0.0f;
    float angle = 0.0f;
    int surface = -1;  // -1: drawn into the window
    int camera = -1;
};
constexpr int kWindowViews = 32;
extern WindowView views[kWindowViews];
extern int views_count;

// The application surface: whether the game wants it, whether the frame
// being drawn used it, its size, and whether it is shown letterboxed.
extern bool g_AppSurfaceEnabled;
extern bool g_bUsingAppSurface;
extern bool g_KeepAspectRatio;
// Scale from the ports' space to the application surface (set per frame by
// room drawing).
extern float g_DisplayScaleX;
extern float g_DisplayScaleY;
// The window region (the room's drawing size).
extern int wind_regionwidth;
extern int wind_regionheight;

void GR_View_Undefine_All();
// Index outside 0..31: nothing.
void GR_Window_View_Define(int index, float portX, float portY, float portW, float portH, float viewX, float viewY,
                           float viewW, float viewH, float angle, int surface, int camera);
void GR_Window_View_UnDefine(int index);

// The letterbox offsets of the application surface in the window: zero
// unless the aspect ratio is kept while the surface is in use.
void Get_LetterboxOffset(int* ox, int* oy);
// The rectangle of the window the application surface is shown in (the
// whole device without letterboxing).
void Get_FullScreenOffset(int* left, int* top, int* right, int* bottom);

int GR_Window_Get_Region_Width();
int GR_Window_Get_Region_Height();
// Where the game's display starts in the window (GUI conversion), 0 by 0.
extern int g_DisplayOffsetX;
extern int g_DisplayOffsetY;
