#pragma once
// Render targets: the framebuffer bindings of the back end and the shell's
// primary render target.
//
// The render-buffer stack holds one entry per binding level: a framebuffer
// name, the colour textures attached at slots 1..3, and the target's size.
// Entry 0 is the window (framebuffer 0 at the device size). The shell's view
// pushes an entry at the start of each frame and pops it at the end, then
// binds framebuffer 0 again; surfaces push and pop entries of their own.
//
// Main thread, with the device's context current.

#include <cstdint>

// 1 while drawing goes to the window, -1 while a surface is the target (the
// projection's height and the front face take its sign).
extern int g_RenderTargetActive;
// The framebuffer last bound and the size of the bound target (-1 before).
extern int g_CurrentFrameBuffer;
extern int g_CurrFBOWidth;
extern int g_CurrFBOHeight;
// Colour attachments usable (at most 4; 1 until the driver is asked).
extern int g_maxColAttachments;
// The window's draw buffer, as found at the first use of the stack.
extern int g_defaultDrawBuffer;
extern int g_defaultFramebuffer;

// One binding level.
struct RenderBufferEntry {
    int framebuffer;
    int colour[4];  // textures attached at slots 1..3 (slot 0 unused); 0 = none
    int width;
    int height;
};
constexpr int kRenderBufferStackSize = 100;

// Pushes a copy of the current entry, so the binding continues until a new
// one is bound; false when the stack is full.
bool pushRenderBufferStack();
// Drops the current entry (never below entry 0).
void popRenderBufferStack();
// A copy of the entry below the current one; {0, 0, 0, 0, 0, -1, -1} when
// the current entry is entry 0.
RenderBufferEntry topRenderBufferStack();
// The index of the current entry.
int countRenderBufferStack();
// Asks the driver for the colour-attachment count and the window's draw
// buffer.
void initRenderBufferStack();
// Binds a framebuffer in the current entry: detaches the extra colour
// attachments of the framebuffer bound before, records the name and size,
// and selects the draw buffers.
void bindFBO(int framebuffer, int width, int height);
// Selects the draw buffers of the current entry: the window's draw buffer
// for framebuffer 0, else colour attachment 0 and each attached slot.
void _UpdateActiveDrawBuffers();

// An off-screen target the shell's view keeps as its primary render target:
// an RGBA8 colour texture and a 24-bit depth, 8-bit stencil renderbuffer
// attached to a framebuffer. Frames draw to framebuffer 0, so binding it
// does nothing. Owns its GL objects; released on destruction.
class GLRenderTarget {
public:
    GLRenderTarget() = default;
    ~GLRenderTarget();
    GLRenderTarget(const GLRenderTarget&) = delete;
    GLRenderTarget& operator=(const GLRenderTarget&) = delete;

    // Stores the size in pixels and creates the target; true when it is
    // complete.
    bool initWithCGSize(float width, float height);
    // Creates the GL objects at the stored size; true when the framebuffer
    // is complete (an incomplete one is reported on the console).
    bool create();
    // Deletes the GL objects.
    void release();

    void bindRenderTarget();
    // Binds the window's framebuffer again (when the target is usable).
    void unbindRenderTarget();
    // Binds the colour texture, or no texture.
    void bindTexture();
    void unbindTexture();

    float width() const { return m_width; }
    float height() const { return m_height; }
    // 0 for a target without height.
    float aspectWbyH() const { return m_height != 0.0f ? m_width / m_height : 0.0f; }
    bool isOk() const { return m_ok; }
    unsigned textureName() const { return m_textureName; }
    unsigned depthTextureName() const { return m_depthTextureName; }
    unsigned renderBuffer() const { return m_renderBuffer; }

private:
    float m_width = 0.0f;
    float m_height = 0.0f;
    unsigned m_textureName = 0;
    unsigned m_depthTextureName = 0;
    unsigned m_renderBuffer = 0;
    bool m_ok = false;
};

// --- Render-target textures ---------------------------------------------------

struct Texture;
// Gives a render-target texture whose GL texture exists its framebuffer: the
// texture at colour attachment 0, cleared to transparent black. Its packed
// 24-bit depth, 8-bit stencil renderbuffer is made by the first draw that
// tests depth or stencil on it (_PrepareTargetDepthForDraw): a few
// megabytes a surface that a 2D game never uses. Nothing for a null texture
// or one without a GL texture.
void _SetupRenderTargetFBO(Texture* texture, int width, int height);
// Before a draw: with the depth or the stencil test on and a render-target
// texture bound whose depth-stencil buffer is not made yet, makes it, filled
// with the far depth and the stencil value last cleared to.
void _PrepareTargetDepthForDraw();
// A clear of depth and stencil (to 1.0 and `stencil`) of the bound target:
// true when it has no depth-stencil buffer yet and the clear covers it
// whole, so the value is only kept for when the buffer is made and the
// caller clears neither; false otherwise (the buffer is made first when the
// clear covers part of it).
bool _ClearTargetDepthLater(int stencil, bool wholeTarget);

namespace Graphics {
// Binds a render-target texture at a colour slot (0..3). Slot 0 makes it
// the frame's target; slots 1..3 add draw buffers while a surface is the
// slot-0 target. False for a slot out of range, and for slots 1..3 while
// the window is the target (there is nothing to attach them to).
bool SetRenderTarget(int slot, Texture* texture);
// Keeps the GL viewport and pushes the render-buffer stack; false when it
// is full.
bool SaveRenderTarget();
// Binds the binding of the level below again and pops the render-buffer
// stack; false at the first entry.
bool RestoreRenderTarget();
}  // namespace Graphics

// --- Surfaces -----------------------------------------------------------------
//
// A surface is an off-screen image scripts draw into: a render-target
// texture of the texture table, named by a surface id. Ids count up from 0
// and are not reused while the counter moves on.

struct RSurface {
    int id = -1;
    int texture = -1;  // texture table id; -1 once its texture is freed
    int width = 0;
    int height = 0;
};

// The surface the room is drawn into (kNoApplicationSurface for none) and
// its size.
constexpr int kNoApplicationSurface = static_cast<int>(0xFEEEDEAD);
extern int g_ApplicationSurface;
extern int g_ApplicationWidth;
extern int g_ApplicationHeight;
// A size surface_resize asked for the application surface, applied by room
// drawing at its next frame.
extern bool g_NewApplicationSize;
extern int g_NewApplicationWidth;
extern int g_NewApplicationHeight;
// The surface bound at each colour slot, -1 for none.
extern int currenttargets[4];
// Levels of surface_set_target that can be open at once.
constexpr int kSurfaceStackDepth = 36;

// True for a width and height a surface can have: positive and at most
// g_MaxSurfaceSize each.
bool GR_Surface_SizeFits(int width, int height);
// A new surface (id < 0) or a new texture for an existing id; the id, or -1
// when the id has no record or no texture could be made (the record is then
// removed). Width and height must fit (GR_Surface_SizeFits); a texture is
// never made smaller than asked.
int GR_Surface_Create(int width, int height, int id);
// The same for the special formats (kind 1, 2).
int GR_Surface_Create_Special(int width, int height, int id, int kind);
bool GR_Surface_Exists(int id);
// The record, or null.
RSurface* GR_Surface_Get(int id);
// The size (the application surface's globals for it), -1 for no record.
int GR_Surface_Get_Width(int id);
int GR_Surface_Get_Height(int id);
// The texture id, -1 for none.
int GR_Surface_Get_Texture(int id);
// Frees the surface's texture only; the id stays with size 0 x 0.
bool GR_Texture_Free_Only(int id);
// A new texture of the given size under the same id; false, with the
// surface unchanged, for a size that does not fit.
bool GR_Surface_Resize(int id, int width, int height);
// Frees the surface (the application surface only when forced).
void GR_Surface_Free(int id, bool force);
// Frees every surface; the application surface becomes "none".
void GR_Surface_FreeAll();
// The number of surface records.
int GR_Surface_Count();
// The ids of the surface records in the table's order (ascending): up to
// capacity of them go to out; returns how many records there are.
int GR_Surface_Ids(int* out, int capacity);

// Drawing a surface's texture; nothing for an id without a record. Angles in
// degrees; colours 0xBBGGRR; alpha 0..1.
void GR_Surface_DrawSimple(int id, float x, float y);
void GR_Surface_Draw(int id, float x, float y, float xscale, float yscale, float angle, uint32_t colour,
                     float alpha);
void GR_Surface_DrawStretched(int id, float x, float y, float w, float h, uint32_t colour, float alpha);
// False without a record.
bool GR_Surface_DrawPart(int id, float left, float top, float width, float height, float x, float y,
                         float xscale, float yscale, uint32_t colour, float alpha);
void GR_Surface_DrawGeneral(int id, float left, float top, float width, float height, float x, float y,
                            float xscale, float yscale, float angle, uint32_t c1, uint32_t c2, uint32_t c3,
                            uint32_t c4, float alpha);
void GR_Surface_DrawTiled(int id, float x, float y, float xscale, float yscale, bool htiled, bool vtiled,
                          float regionLeft, float regionTop, float regionWidth, float regionHeight,
                          uint32_t colour, float alpha);

// What setting a surface target gave.
enum class SurfaceTargetResult {
    Ok,
    Refused,    // bad slot, no device, no such surface, too deep, or no window slot
    StackFull,  // the render-buffer stack had no room: report it
};
// Makes the surface the target of a colour slot. Slot 0 opens a level that
// keeps the viewport, view area, culling flag and slots of the level below.
SurfaceTargetResult Surface_SetTarget(int slot, int id);
// Closes the open level, restoring what it kept. False when no level is
// open (nothing is popped then).
bool Surface_ResetTarget();
// Open levels of Surface_SetTarget.
int Surface_StackDepth();

// What the layers above the renderer supply to the surface levels: the
// sprite culling flag each level keeps, the view area of layer-format games
// (their default camera), and the GUI pass's view. Null members are skipped
// (the view area then goes to GR_D3D_Set_View_Area).
struct SurfaceTargetHooks {
    bool (*getIgnoreCull)() = nullptr;
    void (*setIgnoreCull)(bool) = nullptr;
    void (*setViewArea)(float x, float y, float w, float h, float angle) = nullptr;
    bool (*inGuiPass)() = nullptr;
    void (*setGuiView)() = nullptr;
};
extern SurfaceTargetHooks g_SurfaceTargetHooks;
