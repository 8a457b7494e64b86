#pragma once
// The graphics device: it opens OpenGL in the context the shell made
// current, records what the driver supports, resets and closes the device,
// brackets every frame (scene begin and end, the flip request), keeps the
// current view, projection and world matrices with their two products, sets
// the viewport and the view area (the part of the room the viewport shows,
// turned into a view and a projection matrix), keeps the room extents that
// sprite culling uses, and clears the target.
//
// Every operation that touches OpenGL does nothing (or answers false) while
// the device is closed. Main thread only, with the context current.
#include <cstdint>

#include "render/matrix.h"

// --- Device -----------------------------------------------------------------

// Opens the device for the window's drawable: the region is the given size
// limited to the display, the render states start from their defaults, the
// target is cleared and the viewport and view area cover the device. False
// only when the display's colour depth is neither 16 nor 32 (a message says
// so). When no OpenGL context is current (a run without a window) the device
// stays closed, one console line says so, and the answer is true: the game
// runs without drawing.
bool GR_D3D_Init(void* window, int width, int height, uint32_t flags);
// After a display change: frees the surfaces, has the shell rebuild its
// presentation, clears colour, depth and stencil, and re-applies the render
// settings. True.
bool GR_D3D_Reset();
// After a window resize; nothing to do on this platform.
void GR_D3D_PartialReset();
// Closes the device: frees the blank texture and the device's resources.
void GR_D3D_End();

// The region (the drawing size of the window): each side limited to the
// display; the same size again changes nothing; otherwise the viewport and
// the view area are set to cover it.
void GR_D3D_Set_Region(int width, int height);
void GR_D3D_Get_Region(int* width, int* height);

// --- Frame ------------------------------------------------------------------

// Opens the frame's scene; false while the device is closed.
bool GR_D3D_Start_Frame();
// Closes the scene and, when flip is set, asks the shell to present it;
// false while the device is closed.
bool GR_D3D_Finish_Frame(bool flip);
// Begin, end and flip at once.
bool GR_D3D_Refresh();

// --- Viewport and view area -------------------------------------------------

// Flushes drawing, stores the rectangle in g_ViewPortX.. and applies it.
void GR_D3D_Set_View_Port(int x, int y, int w, int h);
// The room rectangle (x, y, w, h) seen at an angle in degrees: sets the room
// extents and builds the view and projection matrices.
void GR_D3D_Set_View_Area(float x, float y, float w, float h, float angle);
// Sets the room extents as the view area does, without the matrices.
void SetViewExtents(float x, float y, float w, float h, float angle);
// The world matrix, the projection or the target changed: the transformed
// room extents must be worked out again.
void DirtyRoomExtents();
// Brings g_transRoomExtents up to date: the room extents in the local space
// of the world matrix.
void UpdateTransRoomExtents();

// --- Driver information -----------------------------------------------------

// Reads the driver's version, limits and extensions into the globals below.
void GetOpenGLInfo();
// Reads "major.minor" from a GL_VERSION text ("4.5 (Compatibility Profile)
// Mesa 22.3.6", "OpenGL ES 2.0 ...", "OpenGL ES-CM 1.1"). False, with the
// numbers untouched, when the text holds no version.
bool ParseGLVersion(const char* text, int* major, int* minor);
// True when the driver's version is at least major.minor.
bool CheckGLVersion(int major, int minor);
// True when both are given and name is one of the space-separated names of
// the list.
bool HasExtension(const char* list, const char* name);
// Writes the pending OpenGL error, if any, with the label to the debug console.
void GLError(const char* label);

// --- Display back end (the display_* built-ins) -----------------------------

int Graphics_DisplayWidth();
int Graphics_DisplayHeight();
int DisplayFrequency();
int DisplayColorDepth();
bool DisplayTest(int width, int height, int frequency, int depth);
bool DisplaySet(int width, int height, int frequency, int depth);
bool DisplaySetSize(int width, int height);
bool DisplaySetFrequency(int frequency);
bool DisplaySetColorDepth(int depth);
void DisplayReset();
void DisplaySetMouse(int x, int y);
int DisplayGetMouseX();
int DisplayGetMouseY();
void ExitFullScreen();

// Current matrix slots.
enum eMatrix : int {
    MATRIX_VIEW = 0,
    MATRIX_PROJECTION = 1,
    MATRIX_WORLD = 2,
    MATRIX_WORLD_VIEW = 3,             // computed: world * view
    MATRIX_WORLD_VIEW_PROJECTION = 4,  // computed: world * view * projection
    MATRIX_MAX = 5,
};

// Clear flags: colour; depth and stencil; bit 2 has no effect of its own.
enum eClearFlags : uint32_t {
    CLEAR_COLOUR = 1,
    CLEAR_DEPTH = 2,
    CLEAR_STENCIL = 4,
};

namespace Graphics {
// Marks the device open and puts OpenGL in its starting state; true.
bool OpenWindow(void* window, int width, int height, uint32_t flags);
// Scene bracket of a frame; a second begin or an end without a begin does
// nothing.
void SceneBegin();
void SceneEnd();
// Asks the shell to present the frame (g_fFlip).
void Flip();
// Draws what is batched and applies the pending render states.
void Flush();

// Sets the view, projection or world matrix (slot 0..2) and recomputes the
// products; nothing while the device is closed.
void SetMatrix(int slot, const qxMatrix& matrix);
// Copies the current matrix of a slot 0..4; slots outside give the identity.
void GetMatrix(int slot, qxMatrix& out);
// Applies a viewport and its scissor box (y flipped on the window).
void SetViewPort(int x, int y, int w, int h);
// Clears the target within the applied viewport: colour (bytes red, green,
// blue, alpha of `colour`), depth and stencil, as the flags ask.
void Clear(uint32_t colour, float depth, uint32_t stencil, uint32_t flags);

// Has the shell rebuild its presentation after a display change; true.
bool GraphicsReset();
void SetVSync(bool on);
void SetMultiSample(int samples);
bool ShadersSupported();
int FogType();
void Init();
void EndInit();
void Quit();
void UpdateWindowSize();
int PickResolution();
int CheckDoFrameFirst();
int64_t GetTimer();
int64_t GetTimerFreq();
void GetTiming();
}  // namespace Graphics

// --- State ------------------------------------------------------------------

// The device is open.
extern bool g_GraphicsInitialised;
// Screen-flag setting: bit 3 interpolate pixels (true at start).
extern bool g_InterpolatePixels;
// Clears draw a covering quad instead of calling glClear (-intel).
extern bool g_bManualClear;
// The swap interval the game's settings ask for (1); SetVSync sets it and
// the frame loop presents with it.
extern uint8_t g_Sync;

// The current matrices, by eMatrix slot.
extern qxMatrix m_CurrentMatrix[MATRIX_MAX];

// The viewport as last set (-1 before), and the rectangle last applied.
extern int g_ViewPortX, g_ViewPortY, g_ViewPortW, g_ViewPortH;
extern int old_view_port_x, old_view_port_y, old_view_port_w, old_view_port_h;
// The view area as last set (-1 before), in room units and degrees.
extern float g_ViewAreaX, g_ViewAreaY, g_ViewAreaW, g_ViewAreaH, g_ViewAreaA;
extern float g_ProjNear, g_ProjFar;
// The drawing size of the window (640 by 480 before the device opens).
extern int region_width, region_height;

// A rectangle of the room: left, top, right, bottom.
struct RoomExtents {
    int left;
    int top;
    int right;
    int bottom;
};
// The room rectangle the current view shows (its bounding box when rotated).
extern RoomExtents g_roomExtents;
// The same in the world matrix's local space, and whether it is stale.
extern RoomExtents g_transRoomExtents;
extern bool g_transRoomExtentsDirty;

// Frame state.
extern int begin_end;    // 1 while a scene is open
extern int g_SceneBegin;  // scenes begun
extern bool FrameToggle;  // flips with each scene
extern int g_LastVerts;   // vertices of this scene
extern int g_col;         // clears done
extern uint32_t g_LastColour;

// Driver facts (their values before the device opens).
extern int g_GLVersionMajor;  // 1
extern int g_GLVersionMinor;  // 0
extern char g_GLSLVersionString[64];
extern int MAX_TEXTURE_SIZE;  // 2048
// The largest side of a render target: the least of the driver's largest
// texture, renderbuffer and viewport.
extern int g_MaxSurfaceSize;  // 2048
extern bool g_SupportVBOs;
extern bool g_SupportNPOT;
extern bool g_SupportMinMaxLOD;
extern bool g_SupportLODBias;
extern float g_MaxLODBias;
extern bool g_SupportAniso;
extern int g_MaxAniso;
// 1: the programmable pipeline is in use.
extern int g_UsingGL2;

// The 1x1 opaque white texture (its GL name; 0 while there is none).
extern unsigned g_SolidWhiteTextureName;
// Creates it when missing, and frees it.
void _CreateBlankTexture();
void _DestroyBlankTexture();

// --- Start-up and shutdown of the display modules ---------------------------

// Registers the vertex-buffer built-ins in their checked (debug) or
// unchecked form.
void Setup_VertexBufferFunctions(bool debug);
// Start-up of the window's graphics state, and the finalisers of the vertex
// formats and of the display.
void INITIALIZE_Graphics_Window();
void FINALIZE_VertexFormats();
void FINALIZE_Graphics_Display();
