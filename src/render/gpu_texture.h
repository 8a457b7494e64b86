#pragma once
// The OpenGL texture layer under the texture table.
//
// A Texture record says what a texture is made from: encoded data (a PNG
// file, a "RAW " block or a "PVR!" compressed page, normally inside the
// game data and not owned), a CPU-side block of 32-bit RGBA pixels, or
// nothing (a render target). Its GL texture is made lazily, at first use,
// and can be dropped at any time (flushes, graphics shutdown): the next use
// makes it again from the same source. Without non-power-of-two support
// sizes are raised to powers of two; mipmaps are built in software.
//
// Eight texture stages: Graphics::SetTexture binds a texture (null: the
// 16x16 opaque white blank texture) on a stage and applies that stage's
// sampler settings (filters, wrap, LOD range and bias, anisotropy), which
// Graphics::SetSamplerState writes into the per-stage arrays below.
//
// Every call that would reach OpenGL does nothing while the graphics device
// is closed (records are still made and kept). Main thread only, with the
// device's context current.
#include <cstdint>
#include <memory>

// Texture formats (eTextureFormat). Other codes given at creation are kept
// in the record; such textures are still made as 32-bit RGBA.
constexpr int kTextureFormatRGBA = 6;       // 32-bit RGBA bytes
constexpr int kTextureFormatRGBA4444 = 11;  // 16-bit RGBA 4-4-4-4 ("RAW " pixel format 1)

// Flags of Graphics::CreateTexture (eTextureFlags).
constexpr uint32_t kCreateRenderTarget = 2;
constexpr uint32_t kCreateDepth = 4;    // accepted, not acted on
constexpr uint32_t kCreateSpecial = 8;  // accepted, not acted on

// Record flags (Texture::m_flags).
constexpr uint32_t kTextureNPOT = 0x04;          // a side is not a power of two
constexpr uint32_t kTextureGenerateMips = 0x10;  // mipmaps wanted (the page asked for them)
constexpr uint32_t kTextureHasMips = 0x20;       // the GL texture has its mipmaps
constexpr uint32_t kTextureFromPixels = 0x40;    // uploaded from 32-bit pixels: mipmaps can be built
// The source could not be turned into an image (undecodable PNG, "RAW "
// data shorter than its header says, an unknown encoding): said once on
// the debug console, after which the texture shows as the blank texture.
constexpr uint32_t kTextureRefused = 0x100;

// A GL name that has not been made.
constexpr int kNoGLName = -1;

struct Texture {
    int32_t m_format = kTextureFormatRGBA;
    // Size in texels of the GL image (for a PNG source: the size of the full
    // image, before the global texture scale halved it).
    int32_t m_width = 0;
    int32_t m_height = 0;
    // Mip levels given at creation (the page's count for texture pages);
    // kept, not read by this layer.
    int32_t m_mipLevels = 0;
    uint32_t m_flags = 0;
    // False when the global texture scale must leave the image alone.
    bool m_allowScaling = true;

    int32_t m_glTexture = kNoGLName;
    int32_t m_framebuffer = kNoGLName;    // render targets
    int32_t m_depthBuffer = kNoGLName;    // depth (or packed depth-stencil) renderbuffer
    // A render target's depth-stencil renderbuffer is made when a draw first
    // tests depth or stencil on it (until then every depth is the far 1.0):
    // the stencil value its contents then start with.
    int32_t m_pendingStencil = 0;
    int32_t m_stencilBuffer = kNoGLName;  // separate 8-bit stencil renderbuffer

    // CPU-side pixels, rows m_width pixels apart: the owned block of an
    // empty (not render target) texture, else null.
    std::unique_ptr<uint8_t[]> m_pixelBlock;
    uint32_t* m_pPixels = nullptr;

    // Encoded source, not owned, and its length in bytes.
    const uint8_t* m_pData = nullptr;
    uint32_t m_dataSize = 0;

    // All records, newest first.
    Texture* m_pNext = nullptr;
    static Texture* ms_pFirst;
};

// What the creation functions tell the texture table.
struct ImageInfo {
    int32_t width = 0;
    int32_t height = 0;
    int32_t bitsPerPixel = 0;  // 32 for format 6, else 16
    int32_t reserved = 0;
    int32_t format = 0;
};

// --- Stage state --------------------------------------------------------------

// The stage drawing binds its texture to (0..7).
extern int g_DefaultTextureStage;
// The active stage: the GL active texture unit is GL_TEXTURE0 + stage.
extern int g_CurrActiveTexture;
// The texture last bound on each stage; null while the blank texture is.
extern Texture* _pLastTexture[8];

// Per-stage sampling settings (8 stages).
extern int g_TextureFilterMag[8];    // 1 linear, 0 point
extern int g_TextureFilterMin[8];    // 1 linear, 0 point
extern int g_TextureFilterMip[8];    // 0 point, 1 linear, 2 anisotropic
extern int g_TextureWrapModeU[8];    // 1 clamp, anything else repeat
extern int g_TextureWrapModeV[8];    // 1 clamp, anything else repeat
extern float g_TextureMinMip[8];
extern float g_TextureMaxMip[8];
extern float g_TextureMipBias[8];
extern int g_TextureMaxAniso[8];

// The 16x16 opaque white texture bound for a null texture.
extern Texture* g_pBlankTexture;
// Real binds made (statistics for the performance display).
extern int g_numTextureSwaps;
// While true, Graphics::SetTexture binds even when the stage holds the texture.
extern bool g_ForceTextureSet;
// While true, flushes drop render targets' GL objects too.
extern bool g_bForceSurfaceFlush;

// A sampler setting of the stage changed: makes the stage active and
// re-applies its settings to the texture bound there.
void UpdateCurrentTextureSettings(int stage);
// Forgets the active stage's binding (binding the blank texture), so the
// next Graphics::SetTexture there reaches OpenGL; called at every frame start.
void _InvalidateTextureState();
// Binds every stage's remembered texture again, forced.
void ResetCurrentTextures();

// --- Creation and use ---------------------------------------------------------

namespace Graphics {
// A new record of the given size (each side raised to a power of two unless
// the driver supports other sizes). A side of 0 gives a bare record whose GL
// names are 0: it is never uploaded and binds texture 0. A render target
// gets its GL texture at once; any other texture gets a zeroed pixel block
// and its GL texture at first use.
Texture* CreateTexture(int width, int height, int mipLevels, uint32_t flags, int format);
// A record over encoded data (kept, not copied); size and format come from
// its header, 0 by 0 for an encoding that is not known. No GL work.
Texture* CreateTextureFromFile(const uint8_t* data, uint32_t length, ImageInfo* out, int format, bool allowScale);
// A texture holding a copy of width x height 32-bit pixels, uploaded at once
// when the device is open.
Texture* CreateTextureFromData(const uint32_t* pixels, int width, int height, ImageInfo* out, int format);
// Copies `height` rows of `width` pixels into the texture's pixel block (the
// rest zeroed when the image is smaller), then makes the GL texture if it
// has none yet. True; nothing happens for a null texture, a texture without
// a pixel block or a side of 0.
bool CopySurface(Texture* texture, int unused, int width, int height, const uint32_t* pixels);

// Binds `texture` (null: the blank texture) on a stage 0..7.
void SetTexture(int stage, Texture* texture);
// Uploads the rectangle (clipped to the texture) of the pixel block into the
// GL texture's level 0. False for a null texture or one without pixels;
// true when there was nothing to upload.
bool UpdateRegion(Texture* texture, int x, int y, int w, int h);

// Drops the GL objects (render targets only under g_bForceSurfaceFlush);
// the record and its data stay, so the next use makes them again.
void FlushTexture(Texture* texture);
// Forgets the texture wherever it is remembered as bound, deletes its GL
// objects and the record with its pixel block. The source is not freed.
void FreeTexture(Texture* texture);

int GetMaxTextureSize();
// Accepted and ignored on this back end.
void PreLoadTexture(Texture* texture);
void SetTexturePriority(Texture* texture, int priority);
void SetTextureBlending(bool on);
}  // namespace Graphics

// The blank texture: made (again) when the device's resources are made,
// freed when they are released.
void SetupBlankTexture();
void InitTextureResources();
void FreeTextureResources();

// Makes the GL texture when it is missing, or when the mip mode asks for it
// to be made again: mode 0 drops mipmaps, 1 builds them where they can be,
// 2 builds them for textures that want them, -1 leaves mipmaps as they are.
void _CreateTextureIfInvalid(Texture* texture, bool unbindFirst, int mipMode);

// The texture's pixels on the CPU side, rows m_width pixels apart, or null:
// the pixel block (mustFree false), the decoded PNG source (mustFree true:
// release with FreePNGFile) or the pixels of 32-bit "RAW " data.
uint32_t* _GetCPUSideTextureData(Texture* texture, bool& mustFree);
// Sets size and format from the source's header.
void _SetTextureInfo(Texture* texture);
// The smallest power of two >= n, at most MAX_TEXTURE_SIZE.
int GetPOW2Size(int n);
// True for 1, 2, 4, ...; false for 0 and negatives.
bool _IsPowerOfTwo(int n);
// Sets kTextureNPOT when a side is not a power of two.
void _SetTextureNPOTFlags(Texture* texture);
