// GPU textures on a real headless Mesa context: sizes raised to powers of
// two, "RAW " sources (a short body is refused once and shows the blank
// texture), software mipmaps read back level by level, lazy re-creation
// after a flush, bind counting, region uploads clipped to the texture, and
// PNG sources under the global texture scale.
#include <gtest/gtest.h>
#include <png.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

#include "graphics_device.h"
#include "image/png_read.h"
#include "render/gl_api.h"
#include "render/gpu_texture.h"
#include "render/graphics.h"
#include "render/render_states.h"
#include "render/texture.h"

namespace {

using Bytes = std::vector<uint8_t>;

// The pixels of one level of a texture, read back from OpenGL.
Bytes LevelPixels(const Texture* t, int level, int* width = nullptr, int* height = nullptr)
{
    GLint w = 0;
    GLint h = 0;
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(t->m_glTexture));
    glGetTexLevelParameteriv(GL_TEXTURE_2D, level, GL_TEXTURE_WIDTH, &w);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, level, GL_TEXTURE_HEIGHT, &h);
    Bytes pixels(size_t(w) * size_t(h) * 4);
    if (!pixels.empty()) glGetTexImage(GL_TEXTURE_2D, level, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    if (width != nullptr) *width = w;
    if (height != nullptr) *height = h;
    // The stage forgets its texture (the blank one is bound), so the cache
    // stays true to OpenGL.
    _InvalidateTextureState();
    return pixels;
}

GLint BoundTexture()
{
    GLint name = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &name);
    return name;
}

Bytes RawSource(uint32_t width, uint32_t height, uint32_t format, const Bytes& body)
{
    Bytes out = {'R', 'A', 'W', ' '};
    for (uint32_t v : {width, height, format})
        for (int shift : {0, 8, 16, 24}) out.push_back(static_cast<uint8_t>(v >> shift));
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

Bytes EncodePNG(const Bytes& rgba, int width, int height)
{
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(width);
    image.height = static_cast<png_uint_32>(height);
    image.format = PNG_FORMAT_RGBA;
    png_alloc_size_t size = 0;
    png_image_write_to_memory(&image, nullptr, &size, 0, rgba.data(), 0, nullptr);
    Bytes out(size);
    png_image_write_to_memory(&image, out.data(), &size, 0, rgba.data(), 0, nullptr);
    out.resize(size);
    return out;
}

std::vector<uint32_t> Words(const Bytes& bytes)
{
    std::vector<uint32_t> words(bytes.size() / 4);
    std::memcpy(words.data(), bytes.data(), words.size() * 4);
    return words;
}

class GpuTexture : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_device = std::make_unique<test_support::DeviceOn>();
        ASSERT_TRUE(m_device->open());
    }
    void TearDown() override
    {
        for (Texture* t : m_made) Graphics::FreeTexture(t);
        g_SupportNPOT = true;
        MAX_TEXTURE_SIZE = m_maxTextureSize;
        g_TextureScale = 1;
        g_ForceTextureSet = false;
    }
    Texture* Keep(Texture* t)
    {
        m_made.push_back(t);
        return t;
    }
    Texture* FromPixels(const Bytes& rgba, int width, int height)
    {
        const std::vector<uint32_t> words = Words(rgba);
        return Keep(Graphics::CreateTextureFromData(words.data(), width, height, nullptr, kTextureFormatRGBA));
    }
    Texture* FromFile(const Bytes& data, bool allowScale = false)
    {
        return Keep(Graphics::CreateTextureFromFile(data.data(), static_cast<uint32_t>(data.size()), nullptr,
                                                    kTextureFormatRGBA, allowScale));
    }
    int Lines(const std::string& text) const
    {
        int n = 0;
        for (const std::string& line : m_device->console().lines) n += line == text;
        return n;
    }

    std::unique_ptr<test_support::DeviceOn> m_device;
    std::vector<Texture*> m_made;
    int m_maxTextureSize = MAX_TEXTURE_SIZE;
};

TEST_F(GpuTexture, SizesAreRaisedToPowersOfTwoOnlyWithoutNPOTSupport)
{
    struct Case {
        bool npot;
        int width, height;
        int expectW, expectH;
    };
    const Case cases[] = {
        {false, 100, 60, 128, 64}, {false, 5000, 10, 2048, 16}, {false, 1, 1, 1, 1},
        {false, 2048, 2049, 2048, 2048}, {true, 100, 60, 100, 60}, {true, 5000, 10, 2048, 10},
    };
    MAX_TEXTURE_SIZE = 2048;
    for (const Case& c : cases) {
        g_SupportNPOT = c.npot;
        const Texture* t = Keep(Graphics::CreateTexture(c.width, c.height, 1, 0, kTextureFormatRGBA));
        EXPECT_EQ(t->m_width, c.expectW) << c.width << "x" << c.height << " npot " << c.npot;
        EXPECT_EQ(t->m_height, c.expectH) << c.width << "x" << c.height << " npot " << c.npot;
    }
    const std::pair<int, int> pow2Cases[] = {{0, 1},     {1, 1},       {3, 4},       {64, 64},
                                             {65, 128}, {2049, 2048}, {100000, 2048}};
    for (auto [n, pow2] : pow2Cases) EXPECT_EQ(GetPOW2Size(n), pow2) << n;
    EXPECT_FALSE(_IsPowerOfTwo(0));
    EXPECT_FALSE(_IsPowerOfTwo(-4));
    EXPECT_TRUE(_IsPowerOfTwo(1024));

    // A side of 0 gives a bare record that counts as made and binds 0.
    const Texture* bare = Keep(Graphics::CreateTexture(0, 16, 1, 0, kTextureFormatRGBA));
    EXPECT_EQ(bare->m_glTexture, 0);
    EXPECT_EQ(bare->m_pPixels, nullptr);

    // A 100x60 texture made on the GPU keeps its size and is marked NPOT.
    g_SupportNPOT = true;
    Texture* odd = FromPixels(Bytes(100 * 60 * 4, 0x80), 100, 60);
    EXPECT_NE(odd->m_flags & kTextureNPOT, 0u);
    int w = 0;
    int h = 0;
    LevelPixels(odd, 0, &w, &h);
    EXPECT_EQ(w, 100);
    EXPECT_EQ(h, 60);
}

TEST_F(GpuTexture, RawSourcesUploadOnlyWhenTheirBodyHoldsThePixels)
{
    const Bytes pixels = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 128};
    const Bytes raw32 = RawSource(2, 2, 0, pixels);
    // 4-4-4-4: 0xF00F is red at full alpha; 3 pixels a row, so rows are not
    // word-aligned.
    const Bytes raw16 = RawSource(3, 1, 1, {0x0F, 0xF0, 0x0F, 0xF0, 0x0F, 0xF0});

    Texture* good = FromFile(raw32);
    EXPECT_EQ(good->m_width, 2);
    Graphics::SetTexture(0, good);
    EXPECT_EQ(LevelPixels(good, 0), pixels);
    bool mustFree = true;
    EXPECT_EQ(std::memcmp(_GetCPUSideTextureData(good, mustFree), pixels.data(), pixels.size()), 0);
    EXPECT_FALSE(mustFree);

    Texture* packed = FromFile(raw16);
    g_States.SetSamplerState(0, SS_MipEnable, 1);
    Graphics::SetTexture(0, packed);
    EXPECT_EQ(packed->m_format, kTextureFormatRGBA4444);
    EXPECT_EQ(packed->m_flags & (kTextureHasMips | kTextureFromPixels), 0u);
    EXPECT_EQ(LevelPixels(packed, 0), (Bytes{255, 0, 0, 255, 255, 0, 0, 255, 255, 0, 0, 255}));
    EXPECT_EQ(_GetCPUSideTextureData(packed, mustFree), nullptr);
    g_States.SetSamplerState(0, SS_MipEnable, 0);

    const Bytes refused[] = {
        RawSource(2, 2, 0, Bytes(pixels.begin(), pixels.end() - 1)),  // one byte short
        RawSource(64, 64, 1, Bytes(100, 0)),                           // 4-4-4-4 body short
        RawSource(0x40000000, 0x40000000, 0, pixels),                  // absurd size
        Bytes{'R', 'A', 'W', ' ', 2, 0, 0, 0},                         // header cut short
    };
    for (const Bytes& data : refused) {
        const size_t before = m_device->console().lines.size();
        Texture* t = FromFile(data);
        Graphics::SetTexture(0, t);
        Graphics::SetTexture(0, nullptr);
        Graphics::SetTexture(0, t);
        EXPECT_NE(t->m_flags & kTextureRefused, 0u) << data.size();
        // The blank texture stands in for it, and the refusal is said once.
        EXPECT_EQ(BoundTexture(), g_pBlankTexture->m_glTexture) << data.size();
        EXPECT_EQ(m_device->console().lines.size(), before + 1) << data.size();
    }
}

// The legacy compressed header: data offset, height, width, bits per pixel
// (4) and the tag, then 8x8 pixels of 4-bit PVRTC blocks (32 bytes).
Bytes PvrSource(uint32_t dataBytes)
{
    Bytes out(52, 0);
    const uint32_t fields[][2] = {{0, 52}, {4, 8}, {8, 8}, {24, 4}};
    for (const auto& f : fields) std::memcpy(&out[f[0]], &f[1], 4);
    std::memcpy(&out[44], "PVR!", 4);
    for (uint32_t i = 0; i < dataBytes; ++i) out.push_back(static_cast<uint8_t>(i * 29 + 7));
    return out;
}

TEST_F(GpuTexture, CompressedPagesAreDecodedIntoTheirTexture)
{
    // Sources stay with their owner: these live through the test.
    const Bytes whole = PvrSource(32);
    const Bytes cutShort = PvrSource(31);
    Texture* page = FromFile(whole);
    EXPECT_EQ(page->m_width, 8);
    EXPECT_EQ(page->m_height, 8);
    Graphics::SetTexture(0, page);
    EXPECT_EQ(page->m_flags & kTextureRefused, 0u);
    int w = 0;
    int h = 0;
    const Bytes pixels = LevelPixels(page, 0, &w, &h);
    EXPECT_EQ(w, 8);
    EXPECT_EQ(h, 8);
    EXPECT_NE(pixels, Bytes(pixels.size(), 0));

    // Data shorter than the image needs: refused, the blank texture shown.
    Texture* cut = FromFile(cutShort);
    Graphics::SetTexture(0, cut);
    EXPECT_NE(cut->m_flags & kTextureRefused, 0u);
    EXPECT_EQ(BoundTexture(), g_pBlankTexture->m_glTexture);
}

TEST_F(GpuTexture, MipmapsAreBuiltInSoftwareByAveragingTheLevelAbove)
{
    // 4x4: red is 0, 4, 8, 12 within each 2x2 block; green the block's
    // number times 40; blue 255 down the left column and 1 elsewhere.
    Bytes rgba(4 * 4 * 4);
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 4; ++x) {
            uint8_t* p = &rgba[size_t(y * 4 + x) * 4];
            p[0] = static_cast<uint8_t>(4 * ((y % 2) * 2 + x % 2));
            p[1] = static_cast<uint8_t>(40 * ((y / 2) * 2 + x / 2));
            p[2] = x == 0 ? 255 : 1;
            p[3] = 255;
        }
    }
    Texture* square = FromPixels(rgba, 4, 4);
    // Made without mipmaps; a bind with mip enable 1 makes it again with them.
    EXPECT_EQ(square->m_flags & kTextureHasMips, 0u);
    g_States.SetSamplerState(0, SS_MipEnable, 1);
    Graphics::SetTexture(0, square);
    EXPECT_NE(square->m_flags & kTextureHasMips, 0u);
    int w = 0;
    int h = 0;
    // (0 + 4 + 8 + 12) / 4 = 6; blue (255 + 1 + 255 + 1) / 4 = 128 on the
    // left, 1 on the right.
    EXPECT_EQ(LevelPixels(square, 1, &w, &h), (Bytes{6, 0, 128, 255, 6, 40, 1, 255, 6, 80, 128, 255, 6, 120, 1, 255}));
    EXPECT_EQ(w, 2);
    EXPECT_EQ(h, 2);
    // (128 + 1 + 128 + 1) / 4 = 64; (0 + 40 + 80 + 120) / 4 = 60.
    EXPECT_EQ(LevelPixels(square, 2, &w, &h), (Bytes{6, 60, 64, 255}));
    EXPECT_EQ(w, 1);

    // A strip: 8x2 goes to 4x1, 2x1 and 1x1, each texel the mean of two.
    Bytes strip(8 * 2 * 4, 255);
    for (int x = 0; x < 8; ++x) {
        strip[size_t(x) * 4] = static_cast<uint8_t>(x * 10);        // top row red
        strip[size_t(8 + x) * 4] = static_cast<uint8_t>(x * 10 + 2);  // bottom row red
    }
    Texture* wide = FromPixels(strip, 8, 2);
    Graphics::SetTexture(0, wide);
    const Bytes level1 = LevelPixels(wide, 1, &w, &h);
    ASSERT_EQ(w, 4);
    ASSERT_EQ(h, 1);
    EXPECT_EQ(level1[0], 6);   // (0 + 10 + 2 + 12) / 4
    EXPECT_EQ(level1[12], 66);  // (60 + 70 + 62 + 72) / 4
    const Bytes level2 = LevelPixels(wide, 2, &w, &h);
    ASSERT_EQ(w, 2);
    EXPECT_EQ(level2[0], 16);  // (6 + 26) / 2
    EXPECT_EQ(level2[4], 56);  // (46 + 66) / 2
    EXPECT_EQ(LevelPixels(wide, 3, &w, &h)[0], 36);
    EXPECT_EQ(w, 1);

    // Bound with mip enable 0 it is made again without them.
    g_States.SetSamplerState(0, SS_MipEnable, 0);
    Graphics::SetTexture(0, square);
    EXPECT_EQ(square->m_flags & kTextureHasMips, 0u);
    LevelPixels(square, 1, &w, &h);
    EXPECT_EQ(w, 0);
}

TEST_F(GpuTexture, FlushedTexturesAreMadeAgainFromTheirSourceOnTheNextBind)
{
    const Bytes rgba = {10, 20, 30, 255, 40, 50, 60, 255, 70, 80, 90, 255, 100, 110, 120, 255};
    const Bytes png = EncodePNG(rgba, 2, 2);
    Texture* fromPng = FromFile(png);
    Texture* fromPixels = FromPixels(rgba, 2, 2);
    for (Texture* t : {fromPng, fromPixels}) {
        Graphics::SetTexture(0, t);
        const int32_t first = t->m_glTexture;
        ASSERT_GT(first, 0);
        Graphics::FlushTexture(t);
        EXPECT_EQ(t->m_glTexture, kNoGLName);
        Graphics::SetTexture(0, t);
        ASSERT_NE(t->m_glTexture, kNoGLName);
        EXPECT_EQ(LevelPixels(t, 0), rgba);
    }

    // A bind reaches OpenGL once per change of texture; after a flush or
    // while forced, every time.
    Graphics::SetTexture(0, fromPixels);
    int swaps = g_numTextureSwaps;
    Graphics::SetTexture(0, fromPixels);
    EXPECT_EQ(g_numTextureSwaps, swaps);
    Graphics::FlushTexture(fromPixels);
    Graphics::SetTexture(0, fromPixels);
    EXPECT_GT(g_numTextureSwaps, swaps);
    swaps = g_numTextureSwaps;
    g_ForceTextureSet = true;
    Graphics::SetTexture(0, fromPixels);
    Graphics::SetTexture(0, fromPixels);
    EXPECT_EQ(g_numTextureSwaps, swaps + 2);
    g_ForceTextureSet = false;

    // A partial flush spares textures uploaded from 32-bit pixels (all of
    // these); a full one drops them.
    Graphics::TextureFlush(false);
    EXPECT_NE(fromPixels->m_glTexture, kNoGLName);
    Graphics::TextureFlush(true);
    EXPECT_EQ(fromPixels->m_glTexture, kNoGLName);
    EXPECT_EQ(fromPng->m_glTexture, kNoGLName);

    // Freeing forgets the stage's record of it.
    Graphics::SetTexture(0, fromPixels);
    EXPECT_EQ(_pLastTexture[0], fromPixels);
    Graphics::FreeTexture(fromPixels);
    m_made.pop_back();
    EXPECT_EQ(_pLastTexture[0], nullptr);
}

TEST_F(GpuTexture, RegionUpdatesUploadOnlyTheClippedRectangle)
{
    Texture* t = FromPixels(Bytes(4 * 4 * 4, 0), 4, 4);
    Graphics::SetTexture(0, t);
    std::fill(t->m_pPixels, t->m_pPixels + 16, 0xFFFFFFFFu);

    // Wholly outside: nothing to do, and true.
    EXPECT_TRUE(Graphics::UpdateRegion(t, 4, 0, 2, 2));
    EXPECT_TRUE(Graphics::UpdateRegion(t, -3, -3, 2, 2));
    EXPECT_EQ(LevelPixels(t, 0), Bytes(64, 0));
    // Partly outside: the 2x2 corner that lies inside.
    EXPECT_TRUE(Graphics::UpdateRegion(t, -2, -2, 4, 4));
    const Bytes got = LevelPixels(t, 0);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) EXPECT_EQ(got[size_t(y * 4 + x) * 4], x < 2 && y < 2 ? 255 : 0) << x << "," << y;

    EXPECT_FALSE(Graphics::UpdateRegion(nullptr, 0, 0, 1, 1));
    const Bytes png = EncodePNG(Bytes(4, 9), 1, 1);
    EXPECT_FALSE(Graphics::UpdateRegion(FromFile(png), 0, 0, 1, 1));
}

TEST_F(GpuTexture, TextureScaleHalvesPngPixelsAndKeepsTheFullSize)
{
    Bytes rgba(8 * 4 * 4, 200);
    const Bytes png = EncodePNG(rgba, 8, 4);
    g_TextureScale = 2;
    Texture* scaled = FromFile(png, true);
    Texture* unscaled = FromFile(png, false);
    for (Texture* t : {scaled, unscaled}) {
        Graphics::SetTexture(0, t);
        EXPECT_EQ(t->m_width, 8);
        EXPECT_EQ(t->m_height, 4);
    }
    int w = 0;
    int h = 0;
    LevelPixels(scaled, 0, &w, &h);
    EXPECT_EQ(w, 4);
    EXPECT_EQ(h, 2);
    LevelPixels(unscaled, 0, &w, &h);
    EXPECT_EQ(w, 8);
    EXPECT_EQ(h, 4);
}

}  // namespace
