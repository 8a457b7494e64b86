/*
 * Directs drawing to the window or to textures, and keeps the table of surfaces, which are
 * textures known by an id. Two stacks work together: Surface_SetTarget on slot 0 records the view
 * and the targets in g_surfaceStack, pushes the render-buffer stack and binds through
 * Graphics::SetRenderTarget and bindFBO, and Surface_ResetTarget undoes one such level.
 * g_CurrentFrameBuffer records the framebuffer bound for drawing, and code that binds another one
 * for a moment returns to it. Pending vertices are flushed before a target changes, since they
 * belong to the old one. A surface's depth-stencil buffer is made late, by
 * _PrepareTargetDepthForDraw or _ClearTargetDepthLater.
 */
#include "render/render_target.h"

#include <algorithm>
#include <array>
#include <iterator>
#include <map>

#include "render/gl_api.h"
#include "render/gpu_texture.h"
#include "render/graphics.h"
#include "render/graphics_window.h"
#include "render/render_states.h"
#include "render/texture.h"
#include "render/vertex_batch.h"
#include "value/console.h"
#include "value/degrees.h"

// 1 at the start, -1 once a surface is bound to slot 0, and 1 again when a restore leaves the
// stack top at 0 or 1.
int g_RenderTargetActive = 1;
int g_CurrentFrameBuffer = 0;
// The size follows the bound target through bindFBO and RestoreRenderTarget; -1 means not known
// yet, or not given by the caller.
int g_CurrFBOWidth = -1;
int g_CurrFBOHeight = -1;
int g_maxColAttachments = 1;
int g_defaultDrawBuffer = GL_BACK;
int g_defaultFramebuffer = 0;

namespace {

constexpr RenderBufferEntry kEmptyEntry = {0, {0, 0, 0, 0}, -1, -1};

constexpr std::array<RenderBufferEntry, kRenderBufferStackSize> EmptyStack()
{
    std::array<RenderBufferEntry, kRenderBufferStackSize> stack{};
    stack.fill(kEmptyEntry);
    return stack;
}

std::array<RenderBufferEntry, kRenderBufferStackSize> g_renderBufferStack = EmptyStack();
// Index of the current entry, not a count of entries: entry 0 is there from the first use, so the
// index equals the number of pushes not yet popped.
int g_renderBufferStackTop = 0;
bool g_RenderBufferStackInitialised = false;

// The stack starts at its first use: entry 0 is the window at the device
// size, and the driver is asked what it supports.
void InitialiseStackIfNeeded()
{
    // The device size is read only once, at the first use of the stack, so g_DeviceWidth and
    // g_DeviceHeight have to be set by then.
    if (g_RenderBufferStackInitialised) return;
    g_RenderBufferStackInitialised = true;
    g_renderBufferStackTop = 0;
    g_renderBufferStack[0] = {0, {0, 0, 0, 0}, g_DeviceWidth, g_DeviceHeight};
    g_CurrFBOWidth = g_DeviceWidth;
    g_CurrFBOHeight = g_DeviceHeight;
    initRenderBufferStack();
}

// Refuses -1 because the cast to GLuint would turn it into 4294967295, a name that
// glBindFramebuffer cannot take. It changes only the OpenGL binding; the caller keeps the records.
void BindFramebuffer(int framebuffer)
{
    if (framebuffer == -1) {
        dbg_csol->Output("%s", "Binding framebuffer -1: no framebuffer of that name, binding left as it was\n");
        return;
    }
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(framebuffer));
}

}  // namespace

void initRenderBufferStack()
{
    // Without a context there is no driver to ask; the starting values stay.
    if (!qxgl::Loaded()) return;
    GLint attachments = 1;
    glGetIntegerv(GL_MAX_COLOR_ATTACHMENTS, &attachments);
    // An entry has four colour slots, and _UpdateActiveDrawBuffers has room for four buffers, so a
    // driver that offers 8 attachments counts as 4. The lower bound keeps slot 0 usable.
    g_maxColAttachments = std::clamp(attachments, 1, 4);
    GLint drawBuffer = GL_BACK;
    glGetIntegerv(GL_DRAW_BUFFER, &drawBuffer);
    g_defaultDrawBuffer = drawBuffer;
}

bool pushRenderBufferStack()
{
    InitialiseStackIfNeeded();
    // The top index may reach kRenderBufferStackSize - 1 at most, so that many pushes can be open
    // at once, one fewer than the array has entries.
    if (g_renderBufferStackTop >= kRenderBufferStackSize - 1) return false;
    ++g_renderBufferStackTop;
    // The new level starts as a copy of the current one, so the records still describe the bound
    // framebuffer until bindFBO overwrites the copy.
    g_renderBufferStack[g_renderBufferStackTop] = g_renderBufferStack[g_renderBufferStackTop - 1];
    return true;
}

// Moves the index only and never drops entry 0. The OpenGL binding and g_CurrentFrameBuffer stay
// as they are, so a caller that has bound another target must bind the old one back itself, as
// RestoreRenderTarget does.
void popRenderBufferStack()
{
    if (g_renderBufferStackTop > 0) --g_renderBufferStackTop;
}

// Gives the entry below the current one, which is the target saved by the last push. After one
// push the index is 1 and entry 0 comes back; with no push open the result is the empty entry with
// size -1.
RenderBufferEntry topRenderBufferStack()
{
    if (g_renderBufferStackTop <= 0) return kEmptyEntry;
    return g_renderBufferStack[g_renderBufferStackTop - 1];
}

int countRenderBufferStack()
{
    return g_renderBufferStackTop;
}

// Overwrites the current stack entry instead of pushing one, so a caller that wants the old target
// back has to push first, as Surface_SetTarget does through SaveRenderTarget.
void bindFBO(int framebuffer, int width, int height)
{
    InitialiseStackIfNeeded();
    // Without a context only the records change.
    const bool gl = qxgl::Loaded();
    RenderBufferEntry& entry = g_renderBufferStack[g_renderBufferStackTop];
    // Extra attachments are taken off before the new binding, because glFramebufferTexture2D works
    // on whichever framebuffer is bound at that moment. Slot 0 is left attached, as it belongs to
    // the framebuffer for good.
    if (entry.framebuffer != 0) {
        for (int slot = 1; slot < g_maxColAttachments; ++slot) {
            if (entry.colour[slot] == 0) continue;
            if (gl)
                glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0 + static_cast<GLenum>(slot),
                                       GL_TEXTURE_2D, 0, 0);
            entry.colour[slot] = 0;
        }
    }
    if (gl) BindFramebuffer(framebuffer);
    entry.framebuffer = framebuffer;
    entry.width = width;
    entry.height = height;
    g_CurrentFrameBuffer = framebuffer;
    g_CurrFBOWidth = width;
    g_CurrFBOHeight = height;
    // Comes after the binding and after the entry is rewritten: the draw-buffer list is part of
    // the bound framebuffer's own state, and it is built from the entry.
    if (gl) _UpdateActiveDrawBuffers();
}

void _UpdateActiveDrawBuffers()
{
    const RenderBufferEntry& entry = g_renderBufferStack[g_renderBufferStackTop];
    if (entry.framebuffer == 0) {
        glDrawBuffer(static_cast<GLenum>(g_defaultDrawBuffer));
        return;
    }
    // Filled slots are packed without gaps. With slots 1 and 3 in use the list is attachments 0, 1
    // and 3, and count is 3.
    GLenum buffers[4] = {GL_COLOR_ATTACHMENT0};
    GLsizei count = 1;
    for (int slot = 1; slot < g_maxColAttachments; ++slot) {
        if (entry.colour[slot] != 0) buffers[count++] = GL_COLOR_ATTACHMENT0 + static_cast<GLenum>(slot);
    }
    glDrawBuffers(count, buffers);
}

GLRenderTarget::~GLRenderTarget()
{
    release();
}

bool GLRenderTarget::initWithCGSize(float width, float height)
{
    m_width = width;
    m_height = height;
    return create();
}

// Makes the colour texture, the depth-stencil buffer and the framebuffer joining them. It can be
// called again, as it releases the earlier names first; an early return therefore leaves the
// object empty with m_ok false.
bool GLRenderTarget::create()
{
    release();
    if (!qxgl::Loaded()) return false;
    // A size that is not a positive number of pixels makes no target.
    if (!(m_width >= 1.0f && m_height >= 1.0f && m_width <= 65536.0f && m_height <= 65536.0f)) return false;
    // Fractions are dropped, so 640.7 gives 640 pixels. The range test above also turns away NaN,
    // since each of its comparisons is then false, and so keeps these casts defined.
    const auto width = static_cast<GLsizei>(m_width);
    const auto height = static_cast<GLsizei>(m_height);

    // Creating the target must not disturb the texture bound for drawing.
    GLint previousTexture = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &previousTexture);

    glGenTextures(1, &m_textureName);
    glBindTexture(GL_TEXTURE_2D, m_textureName);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    // The default minifying filter of OpenGL reads mipmaps. This texture has level 0 only and
    // would be incomplete with that default.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    // A null data pointer reserves the storage without filling it, so the pixels are undefined
    // until something is drawn or cleared.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);

    glGenRenderbuffers(1, &m_depthTextureName);
    glBindRenderbuffer(GL_RENDERBUFFER, m_depthTextureName);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, width, height);

    glGenFramebuffers(1, &m_renderBuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, m_renderBuffer);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, m_textureName, 0);
    GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
    if (status != GL_FRAMEBUFFER_COMPLETE)
        rel_csol->Output("Frame buffer error prior to depth generation 0x%04x (%d)\n", status, status);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, m_depthTextureName);
    status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
    if (status != GL_FRAMEBUFFER_COMPLETE)
        rel_csol->Output("Ooops frame buffer Kaput 0x%04x (%d)\n", status, status);
    // Only the second check decides, once depth and stencil are attached. After a failure the
    // names are kept until release, while the bind and unbind methods that test m_ok do nothing.
    m_ok = status == GL_FRAMEBUFFER_COMPLETE;

    // Back to what the back end has bound (the window's framebuffer while no
    // surface is the target).
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(std::max(g_CurrentFrameBuffer, 0)));
    glBindRenderbuffer(GL_RENDERBUFFER, 0);
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(previousTexture));
    return m_ok;
}

// Sets the names to 0, so a second call deletes nothing. Both create and the destructor rely on
// that.
void GLRenderTarget::release()
{
    // Without a context the names are gone with it; only forget them.
    if (qxgl::Loaded()) {
        if (m_renderBuffer != 0) glDeleteFramebuffers(1, &m_renderBuffer);
        if (m_textureName != 0) glDeleteTextures(1, &m_textureName);
        if (m_depthTextureName != 0) glDeleteRenderbuffers(1, &m_depthTextureName);
    }
    m_renderBuffer = 0;
    m_textureName = 0;
    m_depthTextureName = 0;
    m_ok = false;
}

void GLRenderTarget::bindRenderTarget()
{
    // Frames draw to the window's framebuffer: nothing to bind.
}

void GLRenderTarget::unbindRenderTarget()
{
    // Goes through bindFBO rather than OpenGL directly, so the current stack entry and
    // g_CurrentFrameBuffer follow the change to the window.
    if (m_ok) bindFBO(0, -1, -1);
}

void GLRenderTarget::bindTexture()
{
    if (m_ok) glBindTexture(GL_TEXTURE_2D, m_textureName);
}

void GLRenderTarget::unbindTexture()
{
    if (m_ok) glBindTexture(GL_TEXTURE_2D, 0);
}

// --- Render-target textures ---------------------------------------------------

namespace {

// The framebuffer last found to need no depth-stencil buffer made (it has
// one, or it is not a render-target texture's); -1 for none. A new
// render-target framebuffer may reuse a deleted one's name, so making one
// forgets it.
int g_depthReadyFramebuffer = -1;

// The render-target texture whose framebuffer is bound, when its
// depth-stencil buffer is still to be made; else null.
Texture* PendingDepthTarget()
{
    // The texture list is walked only when the bound framebuffer is not the one last found ready,
    // which keeps the usual call before a draw cheap.
    const int framebuffer = g_CurrentFrameBuffer;
    if (framebuffer <= 0 || framebuffer == g_depthReadyFramebuffer) return nullptr;
    for (Texture* t = Texture::ms_pFirst; t != nullptr; t = t->m_pNext)
        if (t->m_framebuffer == framebuffer) {
            // A buffer already made leaves the loop, and the framebuffer is then remembered as
            // ready, just as when no texture in the list owns it.
            if (t->m_depthBuffer > 0) break;
            return t;
        }
    g_depthReadyFramebuffer = framebuffer;
    return nullptr;
}

// Makes and attaches the bound target's depth-stencil buffer, with the far
// depth and its pending stencil value everywhere; the GL state the clear
// needs is put back as it was.
void MakeTargetDepth(Texture* t)
{
    // The attachment and the clear act on the bound framebuffer, so t has to be the texture
    // PendingDepthTarget returned, with its framebuffer still bound.
    GLuint depth = 0;
    glGenRenderbuffers(1, &depth);
    t->m_depthBuffer = static_cast<int32_t>(depth);
    glBindRenderbuffer(GL_RENDERBUFFER, depth);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, t->m_width, t->m_height);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, depth);
    glBindRenderbuffer(GL_RENDERBUFFER, 0);

    GLboolean depthMask = GL_TRUE;
    GLint stencilMask = 0, stencilClear = 0;
    GLfloat depthClear = 1.0f;
    glGetBooleanv(GL_DEPTH_WRITEMASK, &depthMask);
    glGetIntegerv(GL_STENCIL_WRITEMASK, &stencilMask);
    glGetIntegerv(GL_STENCIL_CLEAR_VALUE, &stencilClear);
    glGetFloatv(GL_DEPTH_CLEAR_VALUE, &depthClear);
    const GLboolean scissor = glIsEnabled(GL_SCISSOR_TEST);
    // glClear obeys the depth mask, the stencil mask and the scissor test. With any of them left
    // as the game set it, part of the new buffer could keep undefined contents.
    glDepthMask(GL_TRUE);
    glStencilMask(0xFF);
    glClearDepth(1.0);
    // A clear that _ClearTargetDepthLater put off takes effect here; without one the value is the
    // 0 set by _SetupRenderTargetFBO.
    glClearStencil(t->m_pendingStencil);
    glDisable(GL_SCISSOR_TEST);
    glClear(GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    if (scissor) glEnable(GL_SCISSOR_TEST);
    glClearDepth(depthClear);
    glClearStencil(stencilClear);
    glStencilMask(static_cast<GLuint>(stencilMask));
    glDepthMask(depthMask);

    const GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
    if (status != GL_FRAMEBUFFER_COMPLETE)
        dbg_csol->Output("CreateTexture(): Ooops frame buffer Kaput(1) 0x%04x (%d)\n", status, status);
    // Lets the next PendingDepthTarget call return at once without walking the texture list.
    g_depthReadyFramebuffer = g_CurrentFrameBuffer;
}

}  // namespace

// Reads the depth and stencil switches as last applied to the back end, so it must run after the
// pending states are flushed. With both off the draw needs no depth-stencil buffer, and none is
// made.
void _PrepareTargetDepthForDraw()
{
    if (!g_ZEnable && !g_StencilEnable) return;
    if (Texture* t = PendingDepthTarget()) MakeTargetDepth(t);
}

// True means the clear is only recorded and the caller has no depth or stencil to clear. False
// means a buffer is there, was just made, or is not this code's concern, and the caller clears it
// itself. Only the stencil value is stored, since the late buffer starts at the far depth.
bool _ClearTargetDepthLater(int stencil, bool wholeTarget)
{
    Texture* t = PendingDepthTarget();
    if (t == nullptr) return false;
    if (wholeTarget) {
        // Keeps the low eight bits, the depth of the stencil buffer: 0x1FF is stored as 0xFF.
        t->m_pendingStencil = stencil & 0xFF;
        return true;
    }
    // Part of the target cleared to another value: the buffer is needed now.
    MakeTargetDepth(t);
    return false;
}

// Needs a texture that already has its OpenGL name; otherwise it does nothing and m_framebuffer
// keeps its value. The colour texture becomes attachment 0 of a new framebuffer, and drawing then
// returns to the framebuffer bound before.
void _SetupRenderTargetFBO(Texture* texture, int width, int height)
{
    if (texture == nullptr || texture->m_glTexture <= 0 || !qxgl::Loaded()) return;
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(texture->m_glTexture));
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);

    GLuint framebuffer = 0;
    glGenFramebuffers(1, &framebuffer);
    texture->m_framebuffer = static_cast<int32_t>(framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D,
                           static_cast<GLuint>(texture->m_glTexture), 0);
    // The depth-stencil renderbuffer waits for the first draw that tests
    // depth or stencil here (most surfaces of a 2D game never do): until
    // then the target's depth is the far depth and its stencil 0.
    texture->m_depthBuffer = kNoGLName;
    texture->m_pendingStencil = 0;
    g_depthReadyFramebuffer = -1;

    // A new target starts transparent black; the viewport and scissor of
    // the target being drawn to are kept.
    GLint viewport[4] = {0, 0, 0, 0};
    GLint scissor[4] = {0, 0, 0, 0};
    glGetIntegerv(GL_VIEWPORT, viewport);
    glGetIntegerv(GL_SCISSOR_BOX, scissor);
    glViewport(0, 0, width, height);
    glScissor(0, 0, width, height);
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    glDisable(GL_SCISSOR_TEST);
    glClear(GL_COLOR_BUFFER_BIT);
    glEnable(GL_SCISSOR_TEST);
    glViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
    glScissor(scissor[0], scissor[1], scissor[2], scissor[3]);

    const GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
    if (status != GL_FRAMEBUFFER_COMPLETE)
        dbg_csol->Output("CreateTexture(): Ooops frame buffer Kaput(1) 0x%04x (%d)\n", status, status);
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(std::max(g_CurrentFrameBuffer, 0)));
}

namespace Graphics {

bool SetRenderTarget(int slot, Texture* texture)
{
    // Vertices still in the batch were meant for the old target, so they are drawn before anything
    // is bound.
    Flush();
    InitialiseStackIfNeeded();
    if (slot < 0 || slot >= g_maxColAttachments || texture == nullptr) return false;
    // Runs before m_glTexture and m_framebuffer are read, because both are tested below as they
    // stand after this call.
    _CreateTextureIfInvalid(texture, true, -1);
    RenderBufferEntry& entry = g_renderBufferStack[g_renderBufferStackTop];
    if (slot != 0) {
        // Extra slots only exist on a surface's framebuffer: with the window
        // bound there is nothing to attach to, and saying so beats a
        // success that draws nowhere.
        if (entry.framebuffer == 0 || entry.framebuffer == g_defaultFramebuffer) return false;
        if (texture->m_glTexture <= 0) return false;
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0 + static_cast<GLenum>(slot), GL_TEXTURE_2D,
                               static_cast<GLuint>(texture->m_glTexture), 0);
        // The entry remembers the attachment so that bindFBO and RestoreRenderTarget can take it
        // off again, and so that _UpdateActiveDrawBuffers includes it.
        entry.colour[slot] = texture->m_glTexture;
        _UpdateActiveDrawBuffers();
        return true;
    }
    if (texture->m_framebuffer > 0) {
        bindFBO(texture->m_framebuffer, texture->m_width, texture->m_height);
        g_RenderTargetActive = -1;
    }
    return true;
}

bool SaveRenderTarget()
{
    InitialiseStackIfNeeded();
    return pushRenderBufferStack();
}

// Returns to the entry below the current one. It returns false and changes no target when nothing
// was pushed.
bool RestoreRenderTarget()
{
    Flush();
    InitialiseStackIfNeeded();
    if (g_renderBufferStackTop == 0) return false;
    const bool gl = qxgl::Loaded();
    RenderBufferEntry& entry = g_renderBufferStack[g_renderBufferStackTop];
    // Done while the framebuffer being left is still bound, as the detaching call has no other way
    // to name it. A surface bound again later then starts with slot 0 alone.
    for (int slot = 1; slot < g_maxColAttachments; ++slot) {
        if (entry.colour[slot] == 0) continue;
        if (gl && entry.framebuffer > 0)
            glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0 + static_cast<GLenum>(slot),
                                   GL_TEXTURE_2D, 0, 0);
        entry.colour[slot] = 0;
    }
    const RenderBufferEntry& below = g_renderBufferStack[g_renderBufferStackTop - 1];
    // Each framebuffer keeps its own draw buffers: binding is enough.
    if (gl) BindFramebuffer(below.framebuffer);
    g_CurrentFrameBuffer = below.framebuffer;
    g_CurrFBOWidth = below.width;
    g_CurrFBOHeight = below.height;
    // Popped last, because entry and below are both found from the index as it was before the pop.
    popRenderBufferStack();
    if (g_renderBufferStackTop < 2) g_RenderTargetActive = 1;
    return true;
}

}  // namespace Graphics

// --- Surfaces -----------------------------------------------------------------

int g_ApplicationSurface = kNoApplicationSurface;
// The application surface's size, kept beside its record. It becomes 1 by 1 when the texture is
// freed on its own or cannot be created.
int g_ApplicationWidth = 0;
int g_ApplicationHeight = 0;
bool g_NewApplicationSize = false;
int g_NewApplicationWidth = 0;
int g_NewApplicationHeight = 0;
// The surface id in each target slot, -1 for none. FreeSurfaceTexture looks here to learn whether
// a surface is in use as a target.
int currenttargets[4] = {-1, -1, -1, -1};
// Any hook may be null: each is tested before its call, and the view area then falls back to
// GR_D3D_Set_View_Area.
SurfaceTargetHooks g_SurfaceTargetHooks;

namespace {

std::map<int, RSurface> g_surfaces;
// The next id to try. It only counts up, so the id of a freed surface is not handed to the next
// one created.
int g_currSurfID = 0;

// What one slot-0 level keeps of the level below.
struct SurfaceLevel {
    int viewport[4];
    float viewArea[5];
    bool ignoreCull;
    int targets[4];
};
std::array<SurfaceLevel, kSurfaceStackDepth> g_surfaceStack{};
// The number of open slot-0 levels and also the index of the next free one; the innermost open
// level is at depth - 1.
int g_surfaceStackDepth = 0;

Texture* TextureOf(const RSurface& s)
{
    return GR_Texture_Get(s.texture);
}

bool IsCurrentTarget(int id)
{
    return std::find(std::begin(currenttargets), std::end(currenttargets), id) != std::end(currenttargets);
}

void SetViewArea(float x, float y, float w, float h, float angle)
{
    if (g_SurfaceTargetHooks.setViewArea != nullptr)
        g_SurfaceTargetHooks.setViewArea(x, y, w, h, angle);
    else
        GR_D3D_Set_View_Area(x, y, w, h, angle);
}

// A surface that is a target stops being one before its texture goes.
void FreeSurfaceTexture(RSurface& s)
{
    if (IsCurrentTarget(s.id)) Surface_ResetTarget();
    if (s.texture >= 0) GR_Texture_Free(s.texture);
    s.texture = -1;
}

// A negative id makes a new record; any other id must exist and gets a new texture in its old
// record. The old texture is not freed here, so the caller has to do that first, as
// GR_Surface_Resize does. Returns the id, or -1 on failure.
int CreateSurface(int width, int height, int id, bool special, int kind)
{
    // The texture would be clamped to the driver's limit while the record
    // kept the size asked for.
    if (!GR_Surface_SizeFits(width, height)) return -1;
    RSurface* record = nullptr;
    if (id < 0) {
        while (g_surfaces.count(g_currSurfID) != 0) ++g_currSurfID;
        id = g_currSurfID++;
        record = &g_surfaces[id];
        record->id = id;
    } else {
        auto it = g_surfaces.find(id);
        if (it == g_surfaces.end()) return -1;
        record = &it->second;
    }
    const int texture = GR_Texture_Create_Empty(width, height, true, special, kind);
    if (texture < 0 || GR_Texture_Get(texture) == nullptr) {
        if (texture >= 0) GR_Texture_Free(texture);
        // The record goes even when the surface existed before the call, so after a failed resize
        // the id is no longer valid.
        g_surfaces.erase(id);
        if (id == g_ApplicationSurface) g_ApplicationWidth = g_ApplicationHeight = 1;
        return -1;
    }
    record->texture = texture;
    record->width = width;
    record->height = height;
    if (id == g_ApplicationSurface) {
        g_ApplicationWidth = width;
        g_ApplicationHeight = height;
    }
    return id;
}

}  // namespace

bool GR_Surface_SizeFits(int width, int height)
{
    return width > 0 && height > 0 && width <= g_MaxSurfaceSize && height <= g_MaxSurfaceSize;
}

int GR_Surface_Create(int width, int height, int id)
{
    return CreateSurface(width, height, id, false, 4);
}

int GR_Surface_Create_Special(int width, int height, int id, int kind)
{
    return CreateSurface(width, height, id, true, kind);
}

bool GR_Surface_Exists(int id)
{
    return g_surfaces.count(id) != 0;
}

RSurface* GR_Surface_Get(int id)
{
    auto it = g_surfaces.find(id);
    return it != g_surfaces.end() ? &it->second : nullptr;
}

int GR_Surface_Get_Width(int id)
{
    // The application surface is answered from the globals without looking at its record; any
    // other unknown id gives -1.
    if (id == g_ApplicationSurface) return g_ApplicationWidth;
    const RSurface* s = GR_Surface_Get(id);
    return s != nullptr ? s->width : -1;
}

int GR_Surface_Get_Height(int id)
{
    if (id == g_ApplicationSurface) return g_ApplicationHeight;
    const RSurface* s = GR_Surface_Get(id);
    return s != nullptr ? s->height : -1;
}

int GR_Surface_Get_Texture(int id)
{
    const RSurface* s = GR_Surface_Get(id);
    return s != nullptr ? s->texture : -1;
}

// Frees the texture but keeps the record, with texture -1 and size 0 by 0, so the id still exists
// and a new texture can be put in it.
bool GR_Texture_Free_Only(int id)
{
    // The batch may still hold vertices that use this texture, so they are drawn before it is
    // freed.
    Graphics::Flush();
    RSurface* s = GR_Surface_Get(id);
    if (s == nullptr) return false;
    FreeSurfaceTexture(*s);
    s->width = s->height = 0;
    if (id == g_ApplicationSurface) g_ApplicationWidth = g_ApplicationHeight = 1;
    return true;
}

bool GR_Surface_Resize(int id, int width, int height)
{
    // Checked before anything is freed: a size that does not fit leaves the old surface and its
    // picture untouched. After that the picture is lost, as the new texture starts empty.
    if (!GR_Surface_SizeFits(width, height)) return false;
    GR_Texture_Free_Only(id);
    return GR_Surface_Create(width, height, id) >= 0;
}

void GR_Surface_Free(int id, bool force)
{
    // The application surface goes only when force is set, so an ordinary free cannot remove it.
    if (id == g_ApplicationSurface && !force) return;
    Graphics::Flush();
    RSurface* s = GR_Surface_Get(id);
    if (s == nullptr) return;
    FreeSurfaceTexture(*s);
    g_surfaces.erase(id);
}

// The id counter keeps running, so surfaces made afterwards do not take over the ids freed here.
void GR_Surface_FreeAll()
{
    for (auto& [id, s] : g_surfaces) FreeSurfaceTexture(s);
    g_surfaces.clear();
    g_ApplicationSurface = kNoApplicationSurface;
}

int GR_Surface_Count()
{
    return static_cast<int>(g_surfaces.size());
}

// Returns the full number of surfaces even if out is too small or null, so a first call with null
// gives the capacity needed. With 5 surfaces and a capacity of 3, three ids are written and 5 is
// returned. The ids come in ascending order, the order of the map.
int GR_Surface_Ids(int* out, int capacity)
{
    int n = 0;
    for (const auto& entry : g_surfaces) {
        if (out != nullptr && n < capacity) out[n] = entry.first;
        ++n;
    }
    return n;
}

void GR_Surface_DrawSimple(int id, float x, float y)
{
    if (const RSurface* s = GR_Surface_Get(id)) GR_Texture_Draw_Simple(s->texture, x, y);
}

// The angle is in degrees here and in radians for the texture code, so 180 is passed on as about
// 3.14159. An unknown id draws nothing.
void GR_Surface_Draw(int id, float x, float y, float xscale, float yscale, float angle, uint32_t colour, float alpha)
{
    if (const RSurface* s = GR_Surface_Get(id))
        GR_Texture_Draw(s->texture, 0.0f, 0.0f, x, y, xscale, yscale, angle * kDegToRad, colour, alpha);
}

void GR_Surface_DrawStretched(int id, float x, float y, float w, float h, uint32_t colour, float alpha)
{
    const RSurface* s = GR_Surface_Get(id);
    // The size test prevents a division by zero for a surface whose texture was freed by
    // GR_Texture_Free_Only, which leaves its size at 0. A NaN width or height is turned away too.
    if (s == nullptr || !(w > 0.0f && h > 0.0f) || s->width <= 0 || s->height <= 0) return;
    // The wanted size becomes a scale: a surface 100 pixels wide drawn 250 wide gets 2.5.
    GR_Texture_Draw(s->texture, 0.0f, 0.0f, x, y, w / static_cast<float>(s->width),
                    h / static_cast<float>(s->height), 0.0f, colour, alpha);
}

// False means only that the id is unknown; it says nothing about whether any pixels were drawn.
bool GR_Surface_DrawPart(int id, float left, float top, float width, float height, float x, float y, float xscale,
                         float yscale, uint32_t colour, float alpha)
{
    const RSurface* s = GR_Surface_Get(id);
    if (s == nullptr) return false;
    GR_Texture_Draw_Part(s->texture, left, top, width, height, x, y, xscale, yscale, 0.0f, colour, alpha);
    return true;
}

void GR_Surface_DrawGeneral(int id, float left, float top, float width, float height, float x, float y,
                            float xscale, float yscale, float angle, uint32_t c1, uint32_t c2, uint32_t c3,
                            uint32_t c4, float alpha)
{
    if (const RSurface* s = GR_Surface_Get(id))
        GR_Texture_Draw_Part_Color(s->texture, left, top, width, height, x, y, xscale, yscale,
                                   angle * kDegToRad, c1, c2, c3, c4, alpha);
}

void GR_Surface_DrawTiled(int id, float x, float y, float xscale, float yscale, bool htiled, bool vtiled,
                          float regionLeft, float regionTop, float regionWidth, float regionHeight, uint32_t colour,
                          float alpha)
{
    if (const RSurface* s = GR_Surface_Get(id))
        GR_Texture_Draw_Tiled(s->texture, 0.0f, 0.0f, x, y, xscale, yscale, htiled, vtiled, regionLeft, regionTop,
                              regionWidth, regionHeight, colour, alpha);
}

// Slot 0 opens a new level that Surface_ResetTarget closes. Slots 1 to 3 add a texture to the
// current level and open none, so they need no reset of their own.
SurfaceTargetResult Surface_SetTarget(int slot, int id)
{
    if (slot < 0 || slot > 3 || !g_GraphicsInitialised) return SurfaceTargetResult::Refused;
    Graphics::Flush();
    const RSurface* s = GR_Surface_Get(id);
    Texture* texture = s != nullptr ? TextureOf(*s) : nullptr;
    if (texture == nullptr) return SurfaceTargetResult::Refused;
    if (g_surfaceStackDepth >= kSurfaceStackDepth) return SurfaceTargetResult::Refused;
    if (slot != 0) {
        if (!Graphics::SetRenderTarget(slot, texture)) return SurfaceTargetResult::Refused;
        currenttargets[slot] = id;
        return SurfaceTargetResult::Ok;
    }
    SurfaceLevel& level = g_surfaceStack[static_cast<size_t>(g_surfaceStackDepth)];
    // Recorded before the view and the targets change. The depth is raised only after the binding
    // succeeds, so a refusal leaves this entry unused and it is overwritten next time.
    level = {{g_ViewPortX, g_ViewPortY, g_ViewPortW, g_ViewPortH},
             {g_ViewAreaX, g_ViewAreaY, g_ViewAreaW, g_ViewAreaH, g_ViewAreaA},
             g_SurfaceTargetHooks.getIgnoreCull != nullptr && g_SurfaceTargetHooks.getIgnoreCull(),
             {currenttargets[0], currenttargets[1], currenttargets[2], currenttargets[3]}};
    if (!Graphics::SaveRenderTarget()) return SurfaceTargetResult::StackFull;
    if (!Graphics::SetRenderTarget(0, texture)) {
        // Takes back the push made just above, so that the two stacks stay in step after a
        // refusal.
        popRenderBufferStack();
        return SurfaceTargetResult::Refused;
    }
    ++g_surfaceStackDepth;
    // Set after the binding, so the view covers the whole new target; the old view is already
    // stored in the level.
    GR_D3D_Set_View_Port(0, 0, s->width, s->height);
    SetViewArea(0.0f, 0.0f, static_cast<float>(s->width), static_cast<float>(s->height), 0.0f);
    currenttargets[0] = id;
    DirtyRoomExtents();
    return SurfaceTargetResult::Ok;
}

bool Surface_ResetTarget()
{
    if (!g_GraphicsInitialised) return false;
    Graphics::Flush();
    // With no level open there is nothing to restore: the frame's own
    // render-buffer entry must stay where it is.
    if (g_surfaceStackDepth == 0) {
        currenttargets[0] = -1;
        return false;
    }
    // On failure the depth is left alone, so the level stays open.
    if (!Graphics::RestoreRenderTarget()) return false;
    --g_surfaceStackDepth;
    // The depth is lowered first, which makes it the index of the level being closed: closing the
    // only level reads entry 0.
    const SurfaceLevel& level = g_surfaceStack[static_cast<size_t>(g_surfaceStackDepth)];
    // Puts back all four slots as they were before slot 0 was set, so extra slots added at this
    // level are forgotten with it.
    std::copy(std::begin(level.targets), std::end(level.targets), std::begin(currenttargets));
    if (g_SurfaceTargetHooks.setIgnoreCull != nullptr) g_SurfaceTargetHooks.setIgnoreCull(level.ignoreCull);
    old_view_port_x = level.viewport[0];
    old_view_port_y = level.viewport[1];
    old_view_port_w = level.viewport[2];
    old_view_port_h = level.viewport[3];
    // When the last level closes during the GUI pass, the hook sets the GUI view in place of the
    // saved view port and view area. Nested levels still get their saved values.
    if (g_surfaceStackDepth == 0 && g_SurfaceTargetHooks.inGuiPass != nullptr && g_SurfaceTargetHooks.inGuiPass() &&
        g_SurfaceTargetHooks.setGuiView != nullptr) {
        g_SurfaceTargetHooks.setGuiView();
    } else {
        GR_D3D_Set_View_Port(level.viewport[0], level.viewport[1], level.viewport[2], level.viewport[3]);
        SetViewArea(level.viewArea[0], level.viewArea[1], level.viewArea[2], level.viewArea[3], level.viewArea[4]);
    }
    DirtyRoomExtents();
    return true;
}

int Surface_StackDepth()
{
    return g_surfaceStackDepth;
}
