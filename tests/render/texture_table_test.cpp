// The texture table without a device: ids reused lowest first, the image
// size beside the GL texture's texel size, the creation variants, typed
// handles for texture-page entries, and the embedded-images chunk with
// every offset checked against the game data.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "game_bytes.h"
#include "recording_console.h"
#include "render/gpu_texture.h"
#include "render/graphics.h"
#include "render/texture.h"
#include "code/game_data.h"

namespace {

using Bytes = std::vector<uint8_t>;

class TexTable : public ::testing::Test {
protected:
    void TearDown() override
    {
        FINALIZE_Graphics_Texture();
        g_SupportNPOT = true;
        test_support::ForgetGameData();
    }
    test_support::RecordingConsole m_console;
    test_support::ConsoleRoute m_dbg{dbg_csol, m_console};
};

TEST_F(TexTable, FreedIdsAreReusedLowestFirst)
{
    EXPECT_EQ(GR_Texture_Create_Empty(4, 4, false, false, 0), 0);
    EXPECT_EQ(GR_Texture_Create_Empty(4, 4, false, false, 0), 1);
    EXPECT_EQ(GR_Texture_Create_Empty(4, 4, false, false, 0), 2);
    EXPECT_TRUE(GR_Texture_Free(1));
    EXPECT_FALSE(GR_Texture_Free(1));
    EXPECT_FALSE(GR_Texture_Free(-1));
    EXPECT_FALSE(GR_Texture_Free(99));
    EXPECT_EQ(GR_Texture_Create_Empty(4, 4, false, false, 0), 1);
    EXPECT_EQ(GR_Texture_Create_Empty(4, 4, false, false, 0), 3);
    EXPECT_EQ(tex_numb, 4);
    // Init at graphics start empties the table and frees what was left.
    GR_Texture_Init();
    EXPECT_EQ(tex_numb, 0);
    EXPECT_EQ(Texture::ms_pFirst, nullptr);
}

TEST_F(TexTable, EntriesKeepTheImageSizeAndTheGLTexelSize)
{
    g_SupportNPOT = false;
    const int padded = GR_Texture_Create_Empty(100, 60, false, false, 0);
    const TexTableEntry* e = GR_Texture_Get_Entry(padded);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->width, 100);
    EXPECT_EQ(e->height, 60);
    EXPECT_FLOAT_EQ(e->texelWidth, 1.0f / 128);
    EXPECT_FLOAT_EQ(e->texelHeight, 1.0f / 64);
    EXPECT_DOUBLE_EQ(GR_Texture_Get_Width(padded), 100.0 / 128);
    EXPECT_DOUBLE_EQ(GR_Texture_Get_Height(padded), 60.0 / 64);
    EXPECT_DOUBLE_EQ(GR_Texture_Get_Width(-5), 1.0);

    // Data that is no image: a texture of size 0 whose texel size stays 1,
    // not the reciprocal of 0.
    const uint8_t junk[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    const int undecodable = GR_Texture_Create(junk, sizeof junk, false, true);
    EXPECT_EQ(GR_Texture_Get_Surface(undecodable)->m_width, 0);
    EXPECT_EQ(GR_Texture_Get_Entry(undecodable)->texelWidth, 1.0f);

    // Width x height x 4 bytes are pixels, copied into the texture.
    const uint32_t pixels[2] = {0x11223344, 0x55667788};
    const int filled = GR_Texture_Create_And_Fill(2, 1, reinterpret_cast<const uint8_t*>(pixels), 8);
    const Texture* t = GR_Texture_Get_Surface(filled);
    ASSERT_NE(t->m_pPixels, nullptr);
    EXPECT_EQ(t->m_pPixels[0], 0x11223344u);
    EXPECT_EQ(t->m_pPixels[1], 0x55667788u);
    EXPECT_EQ(GR_Texture_Get_Entry(filled)->width, 2);

    // Bytes become white pixels with that alpha.
    const uint8_t alpha[2] = {0x00, 0x80};
    const Texture* bytes = GR_Texture_Get_Surface(GR_Texture_Create_Bytes(2, 1, alpha));
    EXPECT_EQ(bytes->m_pPixels[0], 0x00FFFFFFu);
    EXPECT_EQ(bytes->m_pPixels[1], 0x80FFFFFFu);

    // An existing texture entered with a size of its own.
    const int added = GR_Texture_Add(Graphics::CreateTexture(64, 64, 1, 0, kTextureFormatRGBA), 50, 25);
    EXPECT_FLOAT_EQ(GR_Texture_Get_Entry(added)->texelWidth, 1.0f / 50);
    EXPECT_FLOAT_EQ(GR_Texture_Get_Entry(added)->texelHeight, 1.0f / 25);
}

TEST_F(TexTable, PageEntriesAreNamedByTypedHandles)
{
    QXTPageEntry entries[2] = {};
    const TextureHandle a = TextureHandle::ForEntry(&entries[0]);
    const TextureHandle b = TextureHandle::ForEntry(&entries[1]);
    EXPECT_EQ(a.kind, TextureHandle::Kind::PageEntry);
    EXPECT_NE(a.index, b.index);
    EXPECT_EQ(TextureHandle::ForEntry(&entries[0]).index, a.index);
    EXPECT_EQ(GR_PageEntry_Get(a.index), &entries[0]);
    EXPECT_EQ(GR_PageEntry_Get(b.index), &entries[1]);
    EXPECT_EQ(GR_PageEntry_Get(-1), nullptr);
    EXPECT_EQ(GR_PageEntry_Get(b.index + 1), nullptr);
    EXPECT_EQ(TextureHandle::ForEntry(nullptr).kind, TextureHandle::Kind::None);
    // A texture id and an entry index of the same value stay apart.
    EXPECT_NE(TextureHandle::ForId(a.index).kind, a.kind);
    // Nothing to draw with: none, an id that names no texture, an entry
    // whose texture is not in the table.
    EXPECT_FALSE(GR_Texture_Draw(TextureHandle{}, 0, 0, 0, 0, 1, 1, 0, 0xFFFFFF, 1));
    EXPECT_FALSE(GR_Texture_Draw(TextureHandle::ForId(7), 0, 0, 0, 0, 1, 1, 0, 0xFFFFFF, 1));
    EXPECT_FALSE(GR_Texture_Draw(a, 0, 0, 0, 0, 1, 1, 0, 0xFFFFFF, 1));
    FINALIZE_Graphics_Texture();
    EXPECT_EQ(GR_PageEntry_Get(a.index), nullptr);
}

// A game data buffer holding texts and page entries, with an EMBI body at
// its end made of the given words.
struct FakeGameData {
    Bytes bytes;
    size_t body = 0;

    uint32_t AddText(const char* text)
    {
        const auto at = static_cast<uint32_t>(bytes.size());
        bytes.insert(bytes.end(), text, text + std::strlen(text) + 1);
        return at;
    }
    uint32_t AddEntry(int16_t textureId)
    {
        while (bytes.size() % 2 != 0) bytes.push_back(0);
        const auto at = static_cast<uint32_t>(bytes.size());
        QXTPageEntry e{};
        e.texture = textureId;
        const auto* p = reinterpret_cast<const uint8_t*>(&e);
        bytes.insert(bytes.end(), p, p + sizeof e);
        return at;
    }
    bool Load(const std::vector<uint32_t>& words)
    {
        while (bytes.size() % 4 != 0) bytes.push_back(0);
        body = bytes.size();
        const auto* p = reinterpret_cast<const uint8_t*>(words.data());
        bytes.insert(bytes.end(), p, p + words.size() * 4);
        return test_support::LoadChunkBody(bytes, body, static_cast<uint32_t>(words.size() * 4),
                                           EmbeddedImages_Load);
    }
};

TEST_F(TexTable, EmbeddedImagesAreFoundByNameOrPart)
{
    FakeGameData data;
    data.bytes.assign(4, 0);  // offset 0 means none
    const uint32_t snow = data.AddText("pt_shape_snow");
    const uint32_t disk = data.AddText("pt_shape_disk");
    const uint32_t entry = data.AddEntry(3);
    ASSERT_TRUE(data.Load({1, 3, snow, entry, disk, 0, 0, entry}));
    ASSERT_EQ(g_NumEmbeddedImages, 3);

    const EmbeddedImage* found = EmbeddedImage_Find("snow", true);
    ASSERT_NE(found, nullptr);
    EXPECT_STREQ(found->name, "pt_shape_snow");
    EXPECT_EQ(found->entry->texture, 3);
    EXPECT_EQ(EmbeddedImage_Find("snow", false), nullptr);
    EXPECT_EQ(EmbeddedImage_Find("pt_shape_disk", false)->entry, nullptr);
    EXPECT_EQ(EmbeddedImage_Find(nullptr, true), nullptr);

    // Another layout version leaves the list empty.
    FakeGameData later;
    later.bytes.assign(4, 0);
    ASSERT_TRUE(later.Load({2, 1, 0, 0}));
    EXPECT_EQ(g_NumEmbeddedImages, 0);
    EXPECT_EQ(EmbeddedImage_Find("snow", true), nullptr);
}

TEST_F(TexTable, EmbeddedImageOffsetsOutsideTheGameDataAreRefused)
{
    struct Case {
        const char* what;
        std::vector<uint32_t> words;  // offsets are patched below: 1000 is outside
    };
    FakeGameData base;
    base.bytes.assign(4, 0);
    const uint32_t name = base.AddText("pt_shape_star");
    const uint32_t entry = base.AddEntry(0);
    const Case cases[] = {
        {"count past the chunk", {1, 2, name, entry}},
        {"name outside", {1, 1, 1000, entry}},
        {"entry outside", {1, 1, name, 1000}},
        {"entry running past the end", {1, 1, name, 0}},  // patched to the last bytes
        {"no count", {1}},
    };
    for (const Case& c : cases) {
        FakeGameData data = base;
        std::vector<uint32_t> words = c.words;
        if (std::string(c.what) == "entry running past the end")
            words[3] = static_cast<uint32_t>(data.bytes.size() + words.size() * 4 - 10);
        m_console.lines.clear();
        EXPECT_FALSE(data.Load(words)) << c.what;
        ASSERT_EQ(m_console.lines.size(), 1u) << c.what;
        EXPECT_EQ(m_console.lines[0].rfind("Game data: chunk EMBI: ", 0), 0u) << m_console.lines[0];
        EXPECT_EQ(g_NumEmbeddedImages, 0) << c.what;
    }
}

}  // namespace
