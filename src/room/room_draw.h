#pragma once
// Drawing of one frame of the current room. The room is drawn into the
// application surface (an off-screen surface at the game's size) once per
// visible view through that view's port, surface and camera, or once whole
// when views are off; the surface is then shown in the window with its
// aspect ratio kept when the game asks, and the GUI events draw on top
// under the GUI transform. The draw events run in this order: pre-draw,
// then per view draw begin, draw, draw end; then post-draw, GUI begin, GUI,
// GUI end.
//
// Also here: the per-frame upkeep of the views (camera updates or the
// legacy follow, the window views, the display scale), the default camera
// of layer-format games, the window region set at room start and the GUI
// transform. Main thread only.
#include <cstdint>

#include "render/matrix.h"

struct Texture;

// A rectangle of the room being drawn: left, top, right, bottom.
struct tagQXRECT {
    int32_t left;
    int32_t top;
    int32_t right;
    int32_t bottom;
};

// Draw event numbers.
enum eDrawEvent : int {
    kDrawEventNormal = 0,
    kDrawEventGUI = 64,
    kDrawEventBegin = 72,
    kDrawEventEnd = 73,
    kDrawEventGUIBegin = 74,
    kDrawEventGUIEnd = 75,
    kDrawEventPre = 76,
    kDrawEventPost = 77,
};

// The application-surface state of room drawing (its id and size live with
// the surfaces, render/render_target.h).
extern int g_OldApplicationWidth;   // size kept while the surface is off (-1)
extern int g_OldApplicationHeight;
extern bool g_Application_Surface_Autodraw;  // show it in the window (true)
// The texture of the surface the current view draws into, null when none.
extern Texture* g_CurrViewSurfaceTexture;
// The view being drawn; 0 outside the view loop.
extern int Current_View;

// GUI settings: size (negative: the window size), maximised mode with its
// offsets (2147483648.0: none given) and scales.
extern int g_GUI_Width;
extern int g_GUI_Height;
extern bool g_GUI_Maximise;
extern float g_GUI_Xoffset;
extern float g_GUI_Yoffset;
extern float g_GUI_X_Scale;
extern float g_GUI_Y_Scale;
// True while the three GUI events run.
extern bool g_InGUI_Zone;
// Window pixel positions to GUI positions.
extern qxMatrix g_ScreenToGUITransform;
constexpr float kGUIOffsetUnset = 2147483648.0f;

// One frame of the current room.
void Draw_Room();
// The room for one view: clear, draw begin, the room's contents, draw end.
void DrawTheRoom(tagQXRECT* rect);
// Legacy rooms: instances and tiles merged by depth, or instances only.
void DoSlowDrawRoom(tagQXRECT* rect);
void DrawInstancesOnly(tagQXRECT* rect);
// Runs a draw event on every instance that takes part (layer order in
// layer rooms, depth order in legacy rooms).
void ExecuteDrawEvent(tagQXRECT* rect, int type, int number);
// The same; with clear set the window colour is cleared in just before the
// first instance runs the event. True when that clear was made.
bool ExecutePreDrawEvent(tagQXRECT* rect, int type, int number, bool clear);

// Per-frame upkeep of the views: camera updates or the legacy follow, the
// window views, and the display scale from the ports to the application
// surface (1 by 1 when no port is visible).
void UpdateViews();
// At room start and after a load: the window region from the visible ports
// (or the room), limited to the display.
void Draw_Room_SetSize();

// The default camera of layer-format games; its id.
int CreateDefaultCamera();
// Points the default camera at the rectangle and makes it active.
void UpdateDefaultCamera(float x, float y, float w, float h, float angle);

// The GUI pass's viewport, projection and view; the GUI scale alone.
void SetGuiView();
void Calc_GUI_Scale();
// The GUI view matrix M, the window-to-GUI matrix S, and their scales and
// offsets.
void CalcGUITransformMat(qxMatrix& M, qxMatrix& S, float& sx, float& sy, float& ox, float& oy);
// Shows the application surface in the window rectangle (x, y, w, h),
// letterboxed when keepAspect is set. flag has no effect; final puts the
// device's render states right for a plain copy and back afterwards.
void RenderSurface_AspectAdjusted(int surface, int x, int y, int w, int h, bool keepAspect, bool flag, bool final);

// Resets the GUI settings and the display scale for a new room.
void RoomDraw_ResetForRoom();
// Hands the surface targets what they need of room drawing (the default
// camera, the GUI pass); called once at start-up.
void RoomDraw_Init();
