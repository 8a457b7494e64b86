#include "render/gpu_texture.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "image/png_read.h"
#include "render/gl_api.h"
#include "render/graphics.h"
#include "render/pvrtc_upload.h"
#include "render/render_states.h"
#include "render/render_target.h"
#include "render/vertex_batch.h"
#include "image/pvrtc.h"
#include "value/console.h"

Texture* Texture::ms_pFirst = nullptr;

int g_DefaultTextureStage = 0;
int g_CurrActiveTexture = 0;
Texture* _pLastTexture[8] = {};

int g_TextureFilterMag[8] = {1, 1, 1, 1, 1, 1, 1, 1};
int g_TextureFilterMin[8] = {1, 1, 1, 1, 1, 1, 1, 1};
int g_TextureFilterMip[8] = {1, 1, 1, 1, 1, 1, 1, 1};
int g_TextureWrapModeU[8] = {};
int g_TextureWrapModeV[8] = {};
float g_TextureMinMip[8] = {};
float g_TextureMaxMip[8] = {16.0f, 16.0f, 16.0f, 16.0f, 16.0f, 16.0f, 16.0f, 16.0f};
float g_TextureMipBias[8] = {};
int g_TextureMaxAniso[8] = {16, 16, 16, 16, 16, 16, 16, 16};

Texture* g_pBlankTexture = nullptr;
int g_numTextureSwaps = 0;
bool g_ForceTextureSet = false;
bool g_bForceSurfaceFlush = false;

namespace {

constexpr uint8_t kPngTag[4] = {0x89, 'P', 'N', 'G'};
constexpr uint8_t kRawTag[4] = {'R', 'A', 'W', ' '};
constexpr uint8_t kPvrTag[4] = {'P', 'V', 'R', '!'};
constexpr uint32_t kRawHeaderSize = 16;
// Beyond any texture a driver makes; larger headers are refused.
constexpr uint32_t kMaxRawSide = 16384;

enum class Source { None, Png, Raw, Pvr, Unknown };

Source SourceOf(const Texture* t)
{
    if (t->m_pData == nullptr) return Source::None;
    const uint8_t* d = t->m_pData;
    const uint32_t n = t->m_dataSize;
    if (n >= 4 && std::memcmp(d, kPngTag, 4) == 0) return Source::Png;
    if (n >= 4 && std::memcmp(d, kRawTag, 4) == 0) return Source::Raw;
    if (n >= pvrtc::kMinHeaderLength && std::memcmp(d + pvrtc::kTagOffset, kPvrTag, 4) == 0) return Source::Pvr;
    return Source::Unknown;
}

uint32_t Word(const uint8_t* p)
{
    uint32_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

// The header of "RAW " data, when the pixels it announces are all there.
struct RawImage {
    int width = 0;
    int height = 0;
    bool fourBit = false;  // 16-bit 4-4-4-4 pixels
    const uint8_t* pixels = nullptr;
};

bool ReadRawHeader(const Texture* t, RawImage* out)
{
    if (t->m_dataSize < kRawHeaderSize) return false;
    const uint32_t w = Word(t->m_pData + 4);
    const uint32_t h = Word(t->m_pData + 8);
    const bool fourBit = Word(t->m_pData + 12) == 1;
    if (w == 0 || h == 0 || w > kMaxRawSide || h > kMaxRawSide) return false;
    const uint64_t bytes = uint64_t{w} * h * (fourBit ? 2 : 4);
    if (bytes > t->m_dataSize - kRawHeaderSize) return false;
    out->width = static_cast<int>(w);
    out->height = static_cast<int>(h);
    out->fourBit = fourBit;
    out->pixels = t->m_pData + kRawHeaderSize;
    return true;
}

// The size in the header of "PVR!" data; false when the decoder would
// refuse it (a size it does not take, or less data than the image needs).
bool ReadPvrSize(const Texture* t, int* width, int* height)
{
    const uint32_t headerLength = Word(t->m_pData + pvrtc::kHeaderLengthOffset);
    const uint32_t h = Word(t->m_pData + pvrtc::kHeightOffset);
    const uint32_t w = Word(t->m_pData + pvrtc::kWidthOffset);
    const bool twoBit = Word(t->m_pData + pvrtc::kBitsPerPixelOffset) == 2;
    if (w > uint32_t(pvrtc::kMaxSize) || h > uint32_t(pvrtc::kMaxSize)) return false;
    if (!pvrtc::ValidSize(static_cast<int>(w), static_cast<int>(h))) return false;
    if (headerLength < pvrtc::kMinHeaderLength || headerLength > t->m_dataSize) return false;
    if (t->m_dataSize - headerLength < pvrtc::DataSize(static_cast<int>(w), static_cast<int>(h), twoBit))
        return false;
    *width = static_cast<int>(w);
    *height = static_cast<int>(h);
    return true;
}

// Reads the PNG header's size into the record.
bool getTextureInfo(Texture* t)
{
    if (t->m_dataSize < 8 || std::memcmp(t->m_pData, "\x89PNG\r\n\x1a\n", 8) != 0) {
        dbg_csol->Output("%s", "Not a PNG\n");
        dbg_csol->Output("%s", "getTextureInfo :: a PNG error occured\n");
        return false;
    }
    int w = 0;
    int h = 0;
    if (!ReadPNGSize(t->m_pData, t->m_dataSize, &w, &h)) {
        dbg_csol->Output("%s", "getTextureInfo :: a PNG error occured\n");
        return false;
    }
    t->m_width = w;
    t->m_height = h;
    t->m_format = kTextureFormatRGBA;
    return true;
}

void Link(Texture* t)
{
    t->m_pNext = Texture::ms_pFirst;
    Texture::ms_pFirst = t;
}

void Unlink(Texture* t)
{
    for (Texture** at = &Texture::ms_pFirst; *at != nullptr; at = &(*at)->m_pNext) {
        if (*at == t) {
            *at = t->m_pNext;
            t->m_pNext = nullptr;
            return;
        }
    }
}

bool DeviceOpen()
{
    return g_GraphicsInitialised;
}

// A render target's framebuffer exists (bare records hold name 0).
bool HasFramebuffer(const Texture* t)
{
    return t->m_framebuffer > 0;
}

void MakeStageActive(int stage)
{
    if (stage == g_CurrActiveTexture) return;
    glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(stage));
    g_CurrActiveTexture = stage;
}

GLuint NameOf(int32_t name)
{
    return name > 0 ? static_cast<GLuint>(name) : 0;
}

// Deletes the GL objects that exist and forgets their names.
void DeleteGLObjects(Texture* t)
{
    if (DeviceOpen()) {
        GLuint texture = NameOf(t->m_glTexture);
        GLuint framebuffer = NameOf(t->m_framebuffer);
        GLuint depth = NameOf(t->m_depthBuffer);
        GLuint stencil = NameOf(t->m_stencilBuffer);
        if (texture != 0) glDeleteTextures(1, &texture);
        if (framebuffer != 0) glDeleteFramebuffers(1, &framebuffer);
        if (depth != 0) glDeleteRenderbuffers(1, &depth);
        if (stencil != 0) glDeleteRenderbuffers(1, &stencil);
    }
    t->m_glTexture = t->m_framebuffer = t->m_depthBuffer = t->m_stencilBuffer = kNoGLName;
    // The flag describes the GL texture, which is gone.
    t->m_flags &= ~kTextureHasMips;
}

// The GL texture a bind of `t` uses: the blank texture's for a texture
// whose source was refused.
GLuint BindName(const Texture* t)
{
    if ((t->m_flags & kTextureRefused) != 0 || t->m_glTexture == kNoGLName)
        return g_pBlankTexture != nullptr ? NameOf(g_pBlankTexture->m_glTexture) : 0;
    return NameOf(t->m_glTexture);
}

// Applies the active stage's sampler settings to the bound GL texture.
void _SetCurrentTextureSettings()
{
    const int s = g_CurrActiveTexture;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, g_TextureFilterMag[s] == 1 ? GL_LINEAR : GL_NEAREST);
    const Texture* t = _pLastTexture[s];
    if (t == nullptr || (t->m_flags & kTextureHasMips) == 0 || (t->m_flags & kTextureRefused) != 0) {
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, g_TextureFilterMin[s] == 1 ? GL_LINEAR : GL_NEAREST);
    } else {
        // Rows: mip filter point, linear, anisotropic; columns: min filter.
        static constexpr GLint kMinFilter[3][3] = {
            {GL_NEAREST_MIPMAP_NEAREST, GL_LINEAR_MIPMAP_NEAREST, GL_LINEAR_MIPMAP_NEAREST},
            {GL_NEAREST_MIPMAP_LINEAR, GL_LINEAR_MIPMAP_LINEAR, GL_LINEAR_MIPMAP_LINEAR},
            {GL_NEAREST_MIPMAP_LINEAR, GL_LINEAR_MIPMAP_LINEAR, GL_LINEAR_MIPMAP_LINEAR},
        };
        const int mip = std::clamp(g_TextureFilterMip[s], 0, 2);
        const int min = std::clamp(g_TextureFilterMin[s], 0, 2);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, kMinFilter[mip][min]);
        if (g_SupportLODBias) glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_LOD_BIAS, g_TextureMipBias[s]);
        if (g_SupportAniso) {
            const int aniso = mip == 2 ? std::min(g_TextureMaxAniso[s], g_MaxAniso) : 1;
            glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MAX_ANISOTROPY_EXT, static_cast<float>(std::max(aniso, 1)));
        }
        if (g_SupportMinMaxLOD) {
            glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MIN_LOD, g_TextureMinMip[s]);
            glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MAX_LOD, g_TextureMaxMip[s]);
        }
    }
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, g_TextureWrapModeU[s] == 1 ? GL_CLAMP_TO_EDGE : GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, g_TextureWrapModeV[s] == 1 ? GL_CLAMP_TO_EDGE : GL_REPEAT);
}

// Forgets the active stage's binding and binds the blank texture there.
void UnbindStage()
{
    if (g_UsingGL2 != 1 || !DeviceOpen()) return;
    const int s = g_CurrActiveTexture;
    if (_pLastTexture[s] != g_pBlankTexture) ++g_numTextureSwaps;
    _pLastTexture[s] = nullptr;
    if (g_pBlankTexture == nullptr) return;
    _CreateTextureIfInvalid(g_pBlankTexture, false, -1);
    glBindTexture(GL_TEXTURE_2D, NameOf(g_pBlankTexture->m_glTexture));
    _SetCurrentTextureSettings();
}

GLuint GenerateAndBind()
{
    GLuint name = 0;
    glGenTextures(1, &name);
    glBindTexture(GL_TEXTURE_2D, name);
    // Complete with level 0 alone until a bind applies the stage's filters.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    return name;
}

// Binds again what the active stage's record says is bound there (making a
// texture binds it on the way): the stage's texture, or the blank texture
// with the stage's settings.
void RestoreStageBinding()
{
    const Texture* last = _pLastTexture[g_CurrActiveTexture];
    if (last != nullptr) {
        glBindTexture(GL_TEXTURE_2D, BindName(last));
    } else if (g_pBlankTexture != nullptr) {
        glBindTexture(GL_TEXTURE_2D, NameOf(g_pBlankTexture->m_glTexture));
        _SetCurrentTextureSettings();
    }
}

// Mip levels 1.. down to 1x1, each texel the truncated per-channel average
// of the 2x2 block (or, for a strip, the two texels) below it.
void GenerateMips(Texture* t, int width, int height, const uint8_t* pixels)
{
    if (width > 1 || height > 1) {
        const size_t quarter = size_t{4} * std::max(1, width / 2) * std::max(1, height / 2);
        std::vector<uint8_t> ping(quarter);
        std::vector<uint8_t> pong(quarter);
        const uint8_t* src = pixels;
        uint8_t* dst = ping.data();
        int w = width;
        int h = height;
        for (int level = 1;; ++level) {
            const int nw = std::max(1, w / 2);
            const int nh = std::max(1, h / 2);
            for (int y = 0; y < nh; ++y) {
                for (int x = 0; x < nw; ++x) {
                    uint8_t* out = dst + (size_t(y) * nw + x) * 4;
                    if (w == 1 || h == 1) {
                        // A strip: two neighbours along it.
                        const size_t i = h == 1 ? size_t(2 * x) : size_t(2 * y);
                        const uint8_t* a = src + i * 4;
                        for (int k = 0; k < 4; ++k) out[k] = static_cast<uint8_t>((a[k] + a[4 + k]) >> 1);
                    } else {
                        const uint8_t* a = src + (size_t(2 * y) * w + 2 * x) * 4;
                        const uint8_t* b = a + size_t(w) * 4;
                        for (int k = 0; k < 4; ++k)
                            out[k] = static_cast<uint8_t>((a[k] + a[4 + k] + b[k] + b[4 + k]) >> 2);
                    }
                }
            }
            glTexImage2D(GL_TEXTURE_2D, level, GL_RGBA, nw, nh, 0, GL_RGBA, GL_UNSIGNED_BYTE, dst);
            if (nw == 1 && nh == 1) break;
            src = dst;
            dst = dst == ping.data() ? pong.data() : ping.data();
            w = nw;
            h = nh;
        }
    }
    // A 1x1 image is its own complete chain.
    t->m_flags |= kTextureHasMips;
}

bool WantsMips(const Texture* t, int mode)
{
    return mode == 1 || (mode == 2 && (t->m_flags & kTextureGenerateMips) != 0);
}

// Uploads 32-bit pixels as level 0 of the bound texture, with mipmaps when
// the mode asks for them.
void UploadPixels(Texture* t, int width, int height, const uint8_t* pixels, int mode)
{
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
    t->m_flags |= kTextureFromPixels;
    if (WantsMips(t, mode)) GenerateMips(t, width, height, pixels);
}

void Refuse(Texture* t, const char* line)
{
    dbg_csol->Output("%s", line);
    t->m_flags |= kTextureRefused;
}

// Decodes straight into the GL texture, a band of rows at a time, so the
// whole image is never held beside the driver's copy; false when the image
// must be decoded whole (interlaced). A refused image is refused here.
bool LoadTextureFromPNGBands(Texture* t)
{
    bool made = false;
    PNGBandSink sink;
    sink.begin = [&](int width, int height) {
        UnbindStage();
        t->m_width = width;
        t->m_height = height;
        t->m_glTexture = static_cast<int32_t>(GenerateAndBind());
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        made = true;
        return true;
    };
    sink.rows = [&](const uint8_t* pixels, int first, int count) {
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, first, t->m_width, count, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
    };
    const PNGBands result = ReadPNGBands(t->m_pData, t->m_dataSize, sink);
    if (result == PNGBands::NotBanded) return false;
    if (result == PNGBands::Refused) {
        // Rows already given go with their texture.
        if (made) {
            const GLuint name = NameOf(t->m_glTexture);
            glDeleteTextures(1, &name);
            t->m_glTexture = kNoGLName;
        }
        Refuse(t, "LoadTextureFromPNG :: a PNG error occured\n");
        return true;
    }
    t->m_flags |= kTextureFromPixels;
    t->m_format = kTextureFormatRGBA;
    return true;
}

void LoadTextureFromPNG(Texture* t, int mode)
{
    // Halving or mipmaps need the whole image.
    const bool scaled = t->m_allowScaling && g_TextureScale > 1;
    if (!scaled && !WantsMips(t, mode) && LoadTextureFromPNGBands(t)) return;
    int w = 0;
    int h = 0;
    // A decode someone else still holds only delays this one to a later bind.
    const bool busy = PNGDecodeHeld();
    const uint8_t* pixels = ReadPNGFile(t->m_pData, t->m_dataSize, &w, &h, t->m_allowScaling);
    if (pixels == nullptr) {
        if (busy)
            dbg_csol->Output("%s", "LoadTextureFromPNG :: a PNG error occured\n");
        else
            Refuse(t, "LoadTextureFromPNG :: a PNG error occured\n");
        return;
    }
    UnbindStage();
    // The record keeps the full image's size: page coordinates stay right
    // when the pixels were halved. An image that was not scaled is its size.
    const int scale = t->m_allowScaling && g_TextureScale > 1 ? g_TextureScale : 1;
    t->m_width = w * scale;
    t->m_height = h * scale;
    t->m_glTexture = static_cast<int32_t>(GenerateAndBind());
    UploadPixels(t, w, h, pixels, mode);
    FreePNGFile();
    t->m_format = kTextureFormatRGBA;
}

void LoadTextureFromRaw(Texture* t, int mode)
{
    RawImage raw;
    if (!ReadRawHeader(t, &raw)) {
        Refuse(t, "Texture: \"RAW \" data is shorter than its header says, or its size is not usable\n");
        return;
    }
    t->m_width = raw.width;
    t->m_height = raw.height;
    t->m_glTexture = static_cast<int32_t>(GenerateAndBind());
    if (raw.fourBit) {
        t->m_format = kTextureFormatRGBA4444;
        // Rows of 2-byte pixels need not be 4-byte aligned.
        glPixelStorei(GL_UNPACK_ALIGNMENT, 2);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, raw.width, raw.height, 0, GL_RGBA, GL_UNSIGNED_SHORT_4_4_4_4,
                     raw.pixels);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    } else {
        t->m_format = kTextureFormatRGBA;
        UploadPixels(t, raw.width, raw.height, raw.pixels, mode);
    }
}

void LoadTextureFromPVR(Texture* t)
{
    int w = 0;
    int h = 0;
    if (!ReadPvrSize(t, &w, &h)) {
        Refuse(t, "Texture: the compressed page's header does not match its data\n");
        return;
    }
    t->m_width = w;
    t->m_height = h;
    t->m_format = kTextureFormatRGBA;
    t->m_glTexture = static_cast<int32_t>(GenerateAndBind());
    GLUploadPVRTTexture(w, h, t->m_pData, t->m_dataSize);
}

void _CreateTexture(Texture* t, bool unbindFirst, int mode)
{
    if (unbindFirst && g_UsingGL2 == 1) {
        UnbindStage();
        // Unbinding makes the blank texture when it is missing: when that is
        // the texture being made, it is done.
        if (t->m_glTexture != kNoGLName) return;
    }
    if (t->m_pData != nullptr) {
        switch (SourceOf(t)) {
            case Source::Png:
                dbg_csol->Output("Texture #3 %d,%d\n", t->m_width, t->m_height);
                LoadTextureFromPNG(t, mode);
                break;
            case Source::Raw: LoadTextureFromRaw(t, mode); break;
            case Source::Pvr: LoadTextureFromPVR(t); break;
            default: Refuse(t, "FAILED\n"); break;
        }
    } else {
        dbg_csol->Output("Texture #1 %d,%d\n", t->m_width, t->m_height);
        if (t->m_width <= 0 || t->m_height <= 0) {
            // Nothing to upload: counts as made, binds texture 0.
            t->m_glTexture = t->m_framebuffer = t->m_depthBuffer = t->m_stencilBuffer = 0;
        } else if (t->m_pPixels != nullptr) {
            dbg_csol->Output("Texture #2 %d,%d\n", t->m_width, t->m_height);
            t->m_glTexture = static_cast<int32_t>(GenerateAndBind());
            UploadPixels(t, t->m_width, t->m_height, reinterpret_cast<const uint8_t*>(t->m_pPixels), mode);
        } else {
            // A render target whose objects were dropped: its contents are
            // lost, and it gets a new framebuffer.
            t->m_glTexture = static_cast<int32_t>(GenerateAndBind());
            glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, t->m_width, t->m_height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
            _SetupRenderTargetFBO(t, t->m_width, t->m_height);
        }
    }
    _SetTextureNPOTFlags(t);
    RestoreStageBinding();
}

}  // namespace

// --- Stage state ----------------------------------------------------------------

void UpdateCurrentTextureSettings(int stage)
{
    if (g_UsingGL2 != 1 || stage < 0 || stage > 7 || !DeviceOpen()) return;
    MakeStageActive(stage);
    if (_pLastTexture[stage] != nullptr) _SetCurrentTextureSettings();
}

void _InvalidateTextureState()
{
    UnbindStage();
}

void ResetCurrentTextures()
{
    g_ForceTextureSet = true;
    for (int stage = 0; stage < 8; ++stage) Graphics::SetTexture(stage, _pLastTexture[stage]);
    g_ForceTextureSet = false;
    // Drawing binds through the default stage; leave it active so the frame
    // start's unbind step acts on it.
    if (DeviceOpen()) MakeStageActive(g_DefaultTextureStage);
}

// --- Lazy creation ----------------------------------------------------------------

void _CreateTextureIfInvalid(Texture* texture, bool unbindFirst, int mipMode)
{
    if (texture == nullptr || (texture->m_flags & kTextureRefused) != 0) return;
    const uint32_t f = texture->m_flags;
    const bool missing = texture->m_glTexture == kNoGLName;
    bool remake = missing;
    switch (mipMode) {
        case 0: remake = remake || (f & kTextureHasMips) != 0; break;
        case 1: remake = remake || ((f & kTextureFromPixels) != 0 && (f & kTextureHasMips) == 0); break;
        case 2: remake = remake || ((f & kTextureGenerateMips) != 0 && (f & kTextureHasMips) == 0); break;
        default: break;
    }
    if (!remake || !DeviceOpen()) return;
    if (!HasFramebuffer(texture) || g_bForceSurfaceFlush) DeleteGLObjects(texture);
    _CreateTexture(texture, unbindFirst, mipMode);
}

// --- Sizes ------------------------------------------------------------------------

int GetPOW2Size(int n)
{
    for (int size = 1; size <= MAX_TEXTURE_SIZE && size > 0; size *= 2) {
        if (size >= n) return size;
        if (size > MAX_TEXTURE_SIZE / 2) break;
    }
    return MAX_TEXTURE_SIZE;
}

bool _IsPowerOfTwo(int n)
{
    return n > 0 && (n & (n - 1)) == 0;
}

void _SetTextureNPOTFlags(Texture* texture)
{
    if (texture != nullptr && (!_IsPowerOfTwo(texture->m_width) || !_IsPowerOfTwo(texture->m_height)))
        texture->m_flags |= kTextureNPOT;
}

void _SetTextureInfo(Texture* texture)
{
    if (texture == nullptr) return;
    texture->m_width = 0;
    texture->m_height = 0;
    switch (SourceOf(texture)) {
        case Source::Png: getTextureInfo(texture); break;
        case Source::Raw: {
            RawImage raw;
            if (ReadRawHeader(texture, &raw)) {
                texture->m_width = raw.width;
                texture->m_height = raw.height;
                texture->m_format = raw.fourBit ? kTextureFormatRGBA4444 : kTextureFormatRGBA;
            }
            break;
        }
        case Source::Pvr:
            if (ReadPvrSize(texture, &texture->m_width, &texture->m_height)) texture->m_format = kTextureFormatRGBA;
            break;
        default: break;
    }
}

uint32_t* _GetCPUSideTextureData(Texture* texture, bool& mustFree)
{
    mustFree = false;
    if (texture == nullptr) return nullptr;
    switch (SourceOf(texture)) {
        case Source::None: return texture->m_pPixels;
        case Source::Png: {
            int w = 0;
            int h = 0;
            uint8_t* pixels = ReadPNGFile(texture->m_pData, texture->m_dataSize, &w, &h, false);
            if (pixels == nullptr) return nullptr;
            mustFree = true;
            return reinterpret_cast<uint32_t*>(pixels);
        }
        case Source::Raw: {
            RawImage raw;
            if (!ReadRawHeader(texture, &raw) || raw.fourBit) return nullptr;
            // Pixels are read as words: data that is not word-aligned (only
            // a damaged file places it so) has none to give.
            if (reinterpret_cast<uintptr_t>(raw.pixels) % alignof(uint32_t) != 0) return nullptr;
            return reinterpret_cast<uint32_t*>(const_cast<uint8_t*>(raw.pixels));
        }
        case Source::Pvr: return nullptr;
        default: dbg_csol->Output("%s", "FAILED\n"); return nullptr;
    }
}

// --- Blank texture ----------------------------------------------------------------

void SetupBlankTexture()
{
    Texture* t = Graphics::CreateTexture(16, 16, 1, 0, kTextureFormatRGBA);
    if (t->m_pPixels != nullptr) std::memset(t->m_pPixels, 0xFF, size_t{16} * 16 * 4);
    g_pBlankTexture = t;
    _CreateTextureIfInvalid(t, true, -1);
    dbg_csol->Output("%s", "finished(2)!!\n");
}

void InitTextureResources()
{
    FreeTextureResources();
    SetupBlankTexture();
    // A fresh context has texture 0 bound on every stage while the stage
    // cache reads "blank texture": bind the blank everywhere so the two agree.
    ResetCurrentTextures();
}

void FreeTextureResources()
{
    Texture* blank = g_pBlankTexture;
    g_pBlankTexture = nullptr;
    Graphics::FreeTexture(blank);
}

// --- Graphics -----------------------------------------------------------------------

namespace Graphics {

Texture* CreateTexture(int width, int height, int mipLevels, uint32_t flags, int format)
{
    auto owned = std::make_unique<Texture>();
    Texture* t = owned.get();
    t->m_format = format;
    t->m_mipLevels = mipLevels;
    // No side beyond what the driver takes, whether or not sizes are raised.
    if (width > 0 && height > 0) {
        t->m_width = g_SupportNPOT ? std::min(width, MAX_TEXTURE_SIZE) : GetPOW2Size(width);
        t->m_height = g_SupportNPOT ? std::min(height, MAX_TEXTURE_SIZE) : GetPOW2Size(height);
    }
    if (t->m_width <= 0 || t->m_height <= 0) {
        // A bare record: made, never uploaded, binds texture 0.
        t->m_width = t->m_height = 0;
        t->m_glTexture = t->m_framebuffer = t->m_depthBuffer = t->m_stencilBuffer = 0;
        Link(owned.release());
        return t;
    }
    Link(owned.release());
    UnbindStage();
    if ((flags & kCreateRenderTarget) != 0) {
        if (DeviceOpen()) {
            t->m_glTexture = static_cast<int32_t>(GenerateAndBind());
            glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, t->m_width, t->m_height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
            _SetupRenderTargetFBO(t, t->m_width, t->m_height);
            RestoreStageBinding();
        }
        _SetTextureNPOTFlags(t);
    } else {
        const size_t bytes = size_t{4} * size_t(t->m_width) * size_t(t->m_height) + 16;
        t->m_pixelBlock.reset(new (std::nothrow) uint8_t[bytes]());
        if (t->m_pixelBlock == nullptr) {
            Refuse(t, "Texture: no memory for its pixels\n");
        } else {
            t->m_pPixels = reinterpret_cast<uint32_t*>(t->m_pixelBlock.get());
        }
    }
    return t;
}

Texture* CreateTextureFromFile(const uint8_t* data, uint32_t length, ImageInfo* out, int format, bool allowScale)
{
    auto owned = std::make_unique<Texture>();
    Texture* t = owned.get();
    t->m_pData = data;
    t->m_dataSize = data != nullptr ? length : 0;
    t->m_format = format;
    t->m_allowScaling = allowScale;
    _SetTextureInfo(t);
    if (out != nullptr) {
        *out = ImageInfo{};
        out->width = t->m_width;
        out->height = t->m_height;
        out->bitsPerPixel = t->m_format == kTextureFormatRGBA ? 32 : 16;
        out->format = t->m_format;
    }
    Link(owned.release());
    return t;
}

Texture* CreateTextureFromData(const uint32_t* pixels, int width, int height, ImageInfo* out, int /*format*/)
{
    Texture* t = CreateTexture(width, height, 0, 0, kTextureFormatRGBA);
    if (out != nullptr) {
        *out = ImageInfo{};
        out->width = t->m_width;
        out->height = t->m_height;
        out->bitsPerPixel = 32;
        out->format = kTextureFormatRGBA;
    }
    CopySurface(t, 0, width, height, pixels);
    return t;
}

bool CopySurface(Texture* texture, int /*unused*/, int width, int height, const uint32_t* pixels)
{
    if (texture == nullptr || pixels == nullptr || width <= 0 || height <= 0) return true;
    if (texture->m_pPixels == nullptr || texture->m_width <= 0 || texture->m_height <= 0) return true;
    const int tw = texture->m_width;
    const int th = texture->m_height;
    if (width < tw || height < th) std::memset(texture->m_pPixels, 0, size_t{4} * tw * th);
    // An image larger than the texture is cut to it.
    const int rows = std::min(height, th);
    const int columns = std::min(width, tw);
    for (int y = 0; y < rows; ++y)
        std::memcpy(texture->m_pPixels + size_t(y) * tw, pixels + size_t(y) * width, size_t(columns) * 4);
    _CreateTextureIfInvalid(texture, true, -1);
    return true;
}

void SetTexture(int stage, Texture* texture)
{
    if (stage < 0 || stage > 7 || g_UsingGL2 != 1) return;
    if (!g_ForceTextureSet && _pLastTexture[stage] == texture) {
        if (texture != nullptr) {
            if (texture->m_glTexture != kNoGLName || (texture->m_flags & kTextureRefused) != 0) return;
        } else if (g_pBlankTexture != nullptr && g_pBlankTexture->m_glTexture != kNoGLName) {
            return;
        }
    }
    if (!DeviceOpen()) return;
    MakeStageActive(stage);
    if (texture != nullptr) {
        const int mode = static_cast<int>(g_States.GetSamplerState(stage, SS_MipEnable));
        _CreateTextureIfInvalid(texture, true, mode);
        ++g_numTextureSwaps;
        glBindTexture(GL_TEXTURE_2D, BindName(texture));
        _pLastTexture[g_CurrActiveTexture] = texture;
    } else {
        if (g_pBlankTexture == nullptr) return;
        _CreateTextureIfInvalid(g_pBlankTexture, false, -1);
        ++g_numTextureSwaps;
        glBindTexture(GL_TEXTURE_2D, NameOf(g_pBlankTexture->m_glTexture));
        _pLastTexture[g_CurrActiveTexture] = nullptr;
    }
    _SetCurrentTextureSettings();
}

bool UpdateRegion(Texture* texture, int x, int y, int w, int h)
{
    if (texture == nullptr || texture->m_pPixels == nullptr) return false;
    if (texture->m_glTexture == kNoGLName || texture->m_glTexture == 0 || !DeviceOpen()) return true;
    int x2 = x + w;
    int y2 = y + h;
    if (x2 < 0 || y2 < 0) return true;
    x = std::max(x, 0);
    y = std::max(y, 0);
    if (x >= texture->m_width || y >= texture->m_height) return true;
    x2 = std::min(x2, texture->m_width);
    y2 = std::min(y2, texture->m_height);
    if (x2 <= x || y2 <= y) return true;

    const int cw = x2 - x;
    const int ch = y2 - y;
    std::vector<uint32_t> block(size_t(cw) * ch);
    for (int row = 0; row < ch; ++row)
        std::memcpy(block.data() + size_t(row) * cw, texture->m_pPixels + size_t(y + row) * texture->m_width + x,
                    size_t(cw) * 4);
    UnbindStage();
    glBindTexture(GL_TEXTURE_2D, NameOf(texture->m_glTexture));
    glTexSubImage2D(GL_TEXTURE_2D, 0, x, y, cw, ch, GL_RGBA, GL_UNSIGNED_BYTE, block.data());
    RestoreStageBinding();
    return true;
}

void FlushTexture(Texture* texture)
{
    if (texture == nullptr) return;
    if (HasFramebuffer(texture) && !g_bForceSurfaceFlush) return;
    DeleteGLObjects(texture);
}

void FreeTexture(Texture* texture)
{
    if (texture == nullptr) return;
    if (g_pLastTexture == texture) {
        // Vertices already batched with it are drawn while it still exists.
        if (DeviceOpen() && g_LastPrimType >= 0) Flush();
        g_pLastTexture = nullptr;
    }
    bool wasBound[8] = {};
    for (int stage = 0; stage < 8; ++stage) {
        if (_pLastTexture[stage] != texture) continue;
        _pLastTexture[stage] = nullptr;
        wasBound[stage] = true;
    }
    if (g_pBlankTexture == texture) g_pBlankTexture = nullptr;
    DeleteGLObjects(texture);
    Unlink(texture);
    // Deleting a bound GL texture leaves texture 0 bound, not the blank
    // texture the stage cache now names: bind the blank one for real, or
    // the next untextured draw there would skip the bind and sample black.
    const bool forced = g_ForceTextureSet;
    g_ForceTextureSet = true;
    for (int stage = 0; stage < 8; ++stage)
        if (wasBound[stage]) SetTexture(stage, nullptr);
    g_ForceTextureSet = forced;
    std::unique_ptr<Texture> owned(texture);
}

int GetMaxTextureSize()
{
    return MAX_TEXTURE_SIZE;
}

void PreLoadTexture(Texture* /*texture*/) {}

void SetTexturePriority(Texture* /*texture*/, int /*priority*/) {}

void SetTextureBlending(bool /*on*/) {}

}  // namespace Graphics
