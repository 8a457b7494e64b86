#include "render/screen_grab.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "image/png_read.h"
#include "render/gl_api.h"
#include "render/gpu_texture.h"
#include "render/graphics.h"
#include "render/graphics_window.h"
#include "render/render_target.h"
#include "render/texture.h"
#include "value/memory_manager.h"

namespace {

size_t BlockBytes(int w, int h)
{
    return static_cast<size_t>(w) * static_cast<size_t>(h) * 4;
}

bool SizeAllowed(int w, int h)
{
    return w > 0 && h > 0 && w <= kMaxGrabSide && h <= kMaxGrabSide;
}

// The size of the framebuffer bound now: the window's drawable, or the
// render target's size.
void CurrentFramebufferSize(int* width, int* height)
{
    if (g_CurrentFrameBuffer == 0 || g_CurrFBOWidth < 0 || g_CurrFBOHeight < 0) {
        *width = GR_Window_Get_Width();
        *height = GR_Window_Get_Height();
    } else {
        *width = g_CurrFBOWidth;
        *height = g_CurrFBOHeight;
    }
}

// The overlap of the rectangle (x, y, w, h) with (0, 0, width, height):
// its first column and row and its size; false when they do not overlap.
struct Overlap {
    int x0, y0, w, h;
};
bool Clip(int x, int y, int w, int h, int width, int height, Overlap* out)
{
    const int64_t x0 = std::max<int64_t>(x, 0);
    const int64_t y0 = std::max<int64_t>(y, 0);
    const int64_t x1 = std::min<int64_t>(int64_t{x} + w, width);
    const int64_t y1 = std::min<int64_t>(int64_t{y} + h, height);
    if (x1 <= x0 || y1 <= y0) return false;
    *out = {static_cast<int>(x0), static_cast<int>(y0), static_cast<int>(x1 - x0), static_cast<int>(y1 - y0)};
    return true;
}

// Reads the rectangle (x, y, w, h) of the framebuffer bound for reading
// (OpenGL's coordinates: rows from the bottom) into a new zeroed block, rows
// bottom first. Only the part inside the framebuffer's width x height is
// read, straight into its place in the block with one read. Null when the
// size is not allowed or nothing of the rectangle lies inside.
uint8_t* ReadFramebufferRect(int x, int y, int w, int h, int width, int height)
{
    Overlap part;
    if (!SizeAllowed(w, h) || !Clip(x, y, w, h, width, height, &part)) return nullptr;

    auto* block = static_cast<uint8_t*>(MemoryManager::Alloc(BlockBytes(w, h), __FILE__, __LINE__, true));
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glPixelStorei(GL_PACK_ROW_LENGTH, w);
    glPixelStorei(GL_PACK_SKIP_PIXELS, part.x0 - x);
    glPixelStorei(GL_PACK_SKIP_ROWS, part.y0 - y);
    glReadPixels(part.x0, part.y0, part.w, part.h, GL_RGBA, GL_UNSIGNED_BYTE, block);
    glPixelStorei(GL_PACK_ROW_LENGTH, 0);
    glPixelStorei(GL_PACK_SKIP_PIXELS, 0);
    glPixelStorei(GL_PACK_SKIP_ROWS, 0);
    return block;
}

// Copies the rectangle (x, y, w, h) out of pixels of width x height (rows
// width pixels apart) into a new zeroed block; null when the size is not
// allowed or nothing of it lies inside.
uint8_t* CopyPixelRect(const uint32_t* pixels, int width, int height, int x, int y, int w, int h)
{
    Overlap part;
    if (!SizeAllowed(w, h) || !Clip(x, y, w, h, width, height, &part)) return nullptr;
    auto* block = static_cast<uint8_t*>(MemoryManager::Alloc(BlockBytes(w, h), __FILE__, __LINE__, true));
    const size_t rowBytes = static_cast<size_t>(part.w) * 4;
    for (int row = 0; row < part.h; ++row) {
        const uint32_t* from = pixels + static_cast<size_t>(part.y0 + row) * static_cast<size_t>(width) + part.x0;
        uint8_t* to = block + (static_cast<size_t>(part.y0 - y + row) * w + static_cast<size_t>(part.x0 - x)) * 4;
        std::memcpy(to, from, rowBytes);
    }
    return block;
}

// A GL name that names an object (-1 is not made, 0 is none).
bool Made(int32_t name)
{
    return name > 0;
}

// Turns a block's rows upside down in place.
void FlipRows(uint8_t* block, int w, int h)
{
    const size_t stride = static_cast<size_t>(w) * 4;
    std::vector<uint8_t> row(stride);
    for (int top = 0, bottom = h - 1; top < bottom; ++top, --bottom) {
        uint8_t* a = block + static_cast<size_t>(top) * stride;
        uint8_t* b = block + static_cast<size_t>(bottom) * stride;
        std::memcpy(row.data(), a, stride);
        std::memcpy(a, b, stride);
        std::memcpy(b, row.data(), stride);
    }
}

}  // namespace

namespace Graphics {

uint8_t* GrabScreenRect(int unusedWidth, int unusedHeight, int x, int y, int* w, int* h)
{
    (void)unusedWidth;
    (void)unusedHeight;
    if (!g_GraphicsInitialised || w == nullptr || h == nullptr) return nullptr;
    Graphics::Flush();
    int width = 0, height = 0;
    CurrentFramebufferSize(&width, &height);
    // Window rows count from the top, OpenGL's from the bottom.
    const int64_t glY = int64_t{GR_Window_Get_Height()} - y - *h;
    if (glY < INT32_MIN || glY > INT32_MAX) return nullptr;
    uint8_t* block = ReadFramebufferRect(x, static_cast<int>(glY), *w, *h, width, height);
    if (block != nullptr) FlipRows(block, *w, *h);
    return block;
}

uint8_t* Texture_GrabRect(Texture* texture, int x, int y, int w, int h)
{
    if (!g_GraphicsInitialised || texture == nullptr) return nullptr;
    Graphics::Flush();
    if (!Made(texture->m_framebuffer) && (g_TextureScale != 1 || texture->m_glTexture == kNoGLName)) {
        bool mustFree = false;
        const uint32_t* pixels = _GetCPUSideTextureData(texture, mustFree);
        if (pixels != nullptr) {
            // A decoded PNG has its header's size; under a texture scale the
            // record may keep a smaller one.
            int width = texture->m_width, height = texture->m_height;
            if (mustFree) ReadPNGSize(texture->m_pData, texture->m_dataSize, &width, &height);
            uint8_t* block = CopyPixelRect(pixels, width, height, x, y, w, h);
            if (mustFree) FreePNGFile();
            return block;
        }
    }
    if (!Made(texture->m_glTexture)) return nullptr;

    // The texture as the colour of a framebuffer of its own, read like one.
    GLuint framebuffer = 0;
    glGenFramebuffers(1, &framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D,
                           static_cast<GLuint>(texture->m_glTexture), 0);
    uint8_t* block = nullptr;
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE)
        block = ReadFramebufferRect(x, y, w, h, texture->m_width, texture->m_height);
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(g_CurrentFrameBuffer));
    glDeleteFramebuffers(1, &framebuffer);
    return block;
}

uint8_t* Surface_GrabRect(Texture* texture, int x, int y, int w, int h)
{
    if (!g_GraphicsInitialised || texture == nullptr || !Made(texture->m_framebuffer)) return nullptr;
    Graphics::Flush();
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(texture->m_framebuffer));
    uint8_t* block = ReadFramebufferRect(x, y, w, h, texture->m_width, texture->m_height);
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(g_CurrentFrameBuffer));
    return block;
}

void Surface_SetRect(const uint8_t* pixels, Texture* texture, int x, int y, int w, int h)
{
    if (!g_GraphicsInitialised || pixels == nullptr || texture == nullptr || !Made(texture->m_glTexture)) return;
    Overlap part;
    if (w <= 0 || h <= 0 || !Clip(x, y, w, h, texture->m_width, texture->m_height, &part)) return;
    Graphics::Flush();

    GLint bound = 0, alignment = 4;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    glGetIntegerv(GL_UNPACK_ALIGNMENT, &alignment);
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(texture->m_glTexture));
    // The clipped part goes up in one call: the unpack state picks its rows
    // and columns out of the whole block.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, w);
    glPixelStorei(GL_UNPACK_SKIP_PIXELS, part.x0 - x);
    glPixelStorei(GL_UNPACK_SKIP_ROWS, part.y0 - y);
    glTexSubImage2D(GL_TEXTURE_2D, 0, part.x0, part.y0, part.w, part.h, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glPixelStorei(GL_UNPACK_SKIP_PIXELS, 0);
    glPixelStorei(GL_UNPACK_SKIP_ROWS, 0);
    glPixelStorei(GL_UNPACK_ALIGNMENT, alignment);
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(bound));
}

void SurfaceCopy(Texture* destination, int x, int y, Texture* source, int sx, int sy, int w, int h)
{
    if (!g_GraphicsInitialised || destination == nullptr || source == nullptr) return;
    if (!Made(destination->m_framebuffer) || destination->m_width <= 0 || destination->m_height <= 0) return;
    // The texture coordinates are divided by the source's size.
    if (source->m_width <= 0 || source->m_height <= 0) return;
    Graphics::Flush();

    qxMatrix view, projection, world;
    GetMatrix(MATRIX_VIEW, view);
    GetMatrix(MATRIX_PROJECTION, projection);
    GetMatrix(MATRIX_WORLD, world);

    // The destination counts as the bound target while the copy draws (its
    // depth-stencil buffer is made by a draw that tests depth on it).
    const int boundFramebuffer = g_CurrentFrameBuffer;
    g_CurrentFrameBuffer = destination->m_framebuffer;
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(destination->m_framebuffer));
    const float dw = static_cast<float>(destination->m_width);
    const float dh = static_cast<float>(destination->m_height);
    // The orthographic view of the whole target: the camera at its centre,
    // looking along +z, up +y; on a render target the projection's height is
    // positive, so room row y lands on framebuffer row y.
    qxMatrix copyView, copyProjection, identity;
    const qxVector3 eye = {dw * 0.5f, dh * 0.5f, -16000.0f};
    const qxVector3 at = {dw * 0.5f, dh * 0.5f, 0.0f};
    const qxVector3 up = {0.0f, 1.0f, 0.0f};
    qxMatrix::LookAtLH(copyView, eye, at, up);
    qxMatrix::OrthoLH(copyProjection, dw, dh, 1.0f, 32000.0f);
    qxMatrix::SetIdentity(identity);
    const int target = g_RenderTargetActive;
    g_RenderTargetActive = -1;
    SetMatrix(MATRIX_VIEW, copyView);
    SetMatrix(MATRIX_PROJECTION, copyProjection);
    // A world transform would move the copy off its pixels.
    SetMatrix(MATRIX_WORLD, identity);
    DirtyRoomExtents();
    glViewport(0, 0, destination->m_width, destination->m_height);
    glScissor(0, 0, destination->m_width, destination->m_height);
    g_RenderTargetActive = target;

    const float sw = static_cast<float>(source->m_width);
    const float sh = static_cast<float>(source->m_height);
    const float x1 = static_cast<float>(x), y1 = static_cast<float>(y);
    const float x2 = static_cast<float>(int64_t{x} + w), y2 = static_cast<float>(int64_t{y} + h);
    DrawIt_Color(source, x1, y1, x2, y1, x2, y2, x1, y2, static_cast<float>(sx) / sw, static_cast<float>(sy) / sh,
                 static_cast<float>(int64_t{sx} + w) / sw, static_cast<float>(int64_t{sy} + h) / sh, 0xFFFFFFFF,
                 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF);
    Graphics::Flush();

    SetMatrix(MATRIX_VIEW, view);
    SetMatrix(MATRIX_PROJECTION, projection);
    SetMatrix(MATRIX_WORLD, world);
    DirtyRoomExtents();
    g_CurrentFrameBuffer = boundFramebuffer;
    SetViewPort(old_view_port_x, old_view_port_y, old_view_port_w, old_view_port_h);
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(g_CurrentFrameBuffer));
}

}  // namespace Graphics

uint32_t GR_D3D_GetPixel(int x, int y)
{
    int w = 1, h = 1;
    uint8_t* pixel = Graphics::GrabScreenRect(w, h, x, y, &w, &h);
    if (pixel == nullptr) return 0;
    const uint32_t value = uint32_t{pixel[0]} | uint32_t{pixel[1]} << 8 | uint32_t{pixel[2]} << 16 |
                           uint32_t{pixel[3]} << 24;
    MemoryManager::Free(pixel);
    return value;
}

uint8_t* GR_D3D_Screenshot_Part(int x, int y, int w, int h, int* outW, int* outH)
{
    if (outW != nullptr) *outW = 0;
    if (outH != nullptr) *outH = 0;
    const int64_t extentW = int64_t{g_roomExtents.right} - g_roomExtents.left;
    const int64_t extentH = int64_t{g_roomExtents.bottom} - g_roomExtents.top;
    int64_t cx = std::max(x, 0), cy = std::max(y, 0), cw = w, ch = h;
    if (cx + cw > extentW) cw = extentW - cx;
    if (cy + ch > extentH) ch = extentH - cy;
    if (cw <= 0 || ch <= 0 || cw > kMaxGrabSide || ch > kMaxGrabSide) return nullptr;

    int gw = static_cast<int>(cw), gh = static_cast<int>(ch);
    uint8_t* block = Graphics::GrabScreenRect(region_width, region_height, static_cast<int>(cx), static_cast<int>(cy),
                                              &gw, &gh);
    if (block == nullptr) return nullptr;
    if (outW != nullptr) *outW = gw;
    if (outH != nullptr) *outH = gh;
    return block;
}

uint8_t* GR_D3D_Screenshot_Full(int* outW, int* outH)
{
    return GR_D3D_Screenshot_Part(0, 0, region_width, region_height, outW, outH);
}
