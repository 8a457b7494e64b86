// The sprite table, the SPRT entry reader and the name lookup, on game data
// made by hand.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "draw/bitmap32.h"
#include "draw/draw_modules.h"
#include "game_bytes.h"
#include "image/image_decode.h"
#include "draw/sprite.h"
#include "render/texture.h"
#include "code/game_data.h"
#include "value/console.h"
#include "value/hash_map.h"
#include "recording_console.h"

namespace {

// Little-endian bytes that hand out the file offset of what they append.
struct Data {
    // The eight header bytes keep offset 0 out of reach: the first append lands at 8. Entries use
    // 0 for an absent slot or frame, so no real item can be mistaken for a missing one.
    std::vector<uint8_t> bytes{'F', 'O', 'R', 'M', 0, 0, 0, 0};

    // Copies the word in host byte order, so the bytes come out little-endian on a little-endian
    // host. The returned value is an offset rather than a pointer because later appends may move
    // the vector's storage.
    size_t Put(uint32_t v)
    {
        const size_t at = bytes.size();
        bytes.resize(at + 4);
        std::memcpy(bytes.data() + at, &v, 4);
        return at;
    }
    size_t PutFloat(float f)
    {
        uint32_t v;
        std::memcpy(&v, &f, 4);
        return Put(v);
    }
    void Set(size_t at, uint32_t v) { std::memcpy(bytes.data() + at, &v, 4); }
    // Returns the offset of the first character. The text gets a terminating zero, then zeros up
    // to a multiple of four, so the words put after it stay aligned: "a" takes 4 bytes, "spr_box"
    // exactly 8.
    size_t PutText(const std::string& text)
    {
        const size_t at = bytes.size();
        bytes.insert(bytes.end(), text.begin(), text.end());
        bytes.push_back(0);
        while (bytes.size() % 4 != 0) bytes.push_back(0);
        return at;
    }
    // Eleven 16-bit fields fill 22 bytes. The entry takes 24, the last two left zero by resize,
    // which keeps whatever follows on a four-byte boundary.
    size_t PutPageEntry(const std::array<int16_t, 11>& fields)
    {
        const size_t at = bytes.size();
        bytes.resize(at + 24);
        std::memcpy(bytes.data() + at, fields.data(), 22);
        return at;
    }
};

// The fixed words of an entry: name, size, the box (left, right, bottom,
// top), transparent, smooth, preload, box mode, precise, origin, then word
// 56 (a frame count, or -1 for the newer form).
void PutHead(Data& d, size_t name, int32_t w, int32_t h, int32_t word56, int32_t xo = 0, int32_t yo = 0)
{
    // Fifteen words, 60 bytes, so the last one sits at byte 56 of the entry. The box covers the
    // whole frame with inclusive edges: 8 x 1 gives left 0, right 7, bottom 0, top 0.
    for (int32_t v : {static_cast<int32_t>(name), w, h, 0, w - 1, h - 1, 0, 1, 0, 1, 0, 1, xo, yo, word56})
        d.Put(static_cast<uint32_t>(v));
}

// Builds a sprite chunk in memory and loads it. The order matters: texts and page entries go in
// first because sprite entries store their offsets, then BeginChunk, then Entry and the entry's
// words for each id, then Load. Loaded sprites hold pointers into d.bytes, so nothing may be
// appended while those pointers are still used.
class SpriteTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Sprite_Init();
        g_isOrvex = false;
    }
    void TearDown() override
    {
        Sprite_Init();
        // m_orvex took its value when the fixture was constructed, before SetUp cleared the flag,
        // so a test may change the format freely without affecting the next one.
        g_isOrvex = m_orvex;
        test_support::ForgetGameData();
    }

    // The chunk body starts here: the count and a table of entry offsets,
    // filled by Entry.
    void BeginChunk(uint32_t count)
    {
        m_body = d.Put(count);
        m_table.clear();
        // A table word stays 0 until Entry patches it. A test that skips an id therefore stores
        // the "no sprite here" form for it.
        for (uint32_t i = 0; i < count; ++i) m_table.push_back(d.Put(0));
    }
    // The entry of id i starts at the current end.
    size_t Entry(size_t i)
    {
        // The table holds offsets from the start of the data, not from the chunk body. Call this
        // just before writing the entry's words, as it records the current end.
        d.Set(m_table[i], static_cast<uint32_t>(d.bytes.size()));
        return d.bytes.size();
    }
    // Loads the chunk, which runs to the end of the data.
    bool Load()
    {
        // The length is taken from the current end, so every entry must be complete by now. The
        // body starts at the count word, as m_body does.
        return test_support::LoadChunkBody(d.bytes, m_body, static_cast<unsigned>(d.bytes.size() - m_body),
                                           Sprite_Load);
    }
    // Frames are compared by address: a sprite from game data points straight at its page entry in
    // these bytes. The pointer is good until d.bytes grows.
    QXTPageEntry* At(size_t offset) { return reinterpret_cast<QXTPageEntry*>(d.bytes.data() + offset); }
    // Loads sprites with these names (no frames, no masks).
    void LoadNamed(const std::vector<std::string>& names)
    {
        std::vector<size_t> texts;
        for (const std::string& n : names) texts.push_back(d.PutText(n));
        BeginChunk(static_cast<uint32_t>(names.size()));
        for (size_t i = 0; i < names.size(); ++i) {
            Entry(i);
            PutHead(d, texts[i], 1, 1, 0);
            d.Put(0);  // no masks
        }
        // A fatal assertion in a helper returns from the helper alone, so after a failed load the
        // calling test still runs on to its own checks.
        ASSERT_TRUE(Load()) << m_dbg.Text();
    }

    Data d;
    size_t m_body = 0;
    std::vector<size_t> m_table;
    test_support::RecordingConsole m_dbg;

private:
    bool m_orvex = g_isOrvex;
    // Built from m_dbg, so it must stay declared after it: members are constructed in declaration
    // order and destroyed in reverse.
    test_support::ConsoleRoute m_route{dbg_csol, m_dbg};
};

TEST_F(SpriteTest, EntryFieldsAreReadInTheirStoredOrder)
{
    // The flags below are the opposite of a fresh CSprite's (transparent, preload and precise off,
    // smooth on) and the box words all differ, so a skipped or swapped word shows up as a wrong
    // field.
    const size_t name = d.PutText("spr_box");
    BeginChunk(1);
    Entry(0);
    // Box words in file order: left, right, bottom, top.
    for (int32_t v : {static_cast<int32_t>(name), 12, 7, 2, 9, 6, 1, 0, 1, 0, 2, 0, -3, 4, 0}) d.Put(static_cast<uint32_t>(v));
    d.Put(0);
    ASSERT_TRUE(Load()) << m_dbg.Text();

    const CSprite* s = Sprite_Data(0);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->m_width, 12);
    EXPECT_EQ(s->m_height, 7);
    EXPECT_EQ((SpriteRect{s->m_bboxLeft, s->m_bboxTop, s->m_bboxRight, s->m_bboxBottom}), (SpriteRect{2, 1, 9, 6}));
    EXPECT_FALSE(s->m_transparent);
    EXPECT_TRUE(s->m_smooth);
    EXPECT_FALSE(s->m_preload);
    EXPECT_EQ(s->m_bboxMode, kBBoxManual);
    EXPECT_FALSE(s->m_precise);
    EXPECT_EQ(s->m_xorigin, -3);
    EXPECT_EQ(s->m_yorigin, 4);
    EXPECT_EQ(s->m_kind, kSpriteBitmap);
    EXPECT_EQ(s->m_index, 0);
    // The name is the table's own copy.
    EXPECT_STREQ(Sprite_Name(0), "spr_box");
    EXPECT_EQ(s->m_name, g_SpriteNames[0].get());
    EXPECT_NE(static_cast<const void*>(s->m_name), static_cast<const void*>(d.bytes.data() + name));
    EXPECT_EQ(Sprite_Find("spr_box"), 0);
}

// The same new-form entry of kind 0, read with and without the layer-based
// format: a speed whose bits are 1, speed type 1, two frames.
class SpriteNewForm : public SpriteTest, public ::testing::WithParamInterface<bool> {};

// One run of words is read in two ways. With the flag set, the words after the kind are speed,
// speed type, frame count 2, two offsets and mask count 0. Without it, the speed word 1 is the
// mask count and the speed type word holds the mask.
TEST_P(SpriteNewForm, LayerBasedGamesReadTheSpeedWordsAndAFrameCount)
{
    const bool layerBased = GetParam();
    g_isOrvex = layerBased;
    const size_t e0 = d.PutPageEntry({1, 2, 3, 4, 0, 0, 3, 4, 3, 4, 0});
    const size_t e1 = d.PutPageEntry({5, 6, 3, 4, 0, 0, 3, 4, 3, 4, 0});
    BeginChunk(1);
    const size_t at = Entry(0);
    // An 8 x 1 frame packs into one mask byte, so the single mask of the second reading fits
    // inside the word it falls on.
    PutHead(d, 0, 8, 1, -1);
    d.Put(123);  // not read
    d.Put(0);    // kind 0
    d.Put(1);    // the speed's bits (the mask count, read without the layer-based format)
    d.Put(1);    // speed type (the packed mask, read without it)
    d.Put(2);
    d.Put(static_cast<uint32_t>(e0));
    d.Put(static_cast<uint32_t>(e1));
    d.Put(0);
    ASSERT_TRUE(Load()) << m_dbg.Text();

    const CSprite* s = Sprite_Data(0);
    ASSERT_NE(s, nullptr);
    if (layerBased) {
        EXPECT_EQ(s->m_numb, 2);
        EXPECT_EQ(s->m_frames, (std::vector<QXTPageEntry*>{At(e0), At(e1)}));
        // The smallest positive float, whose bit pattern is the integer 1. It shows that the word
        // is reinterpreted as a float and not converted, which would give 1.0.
        EXPECT_EQ(s->m_playbackSpeed, 1.401298464324817e-45f);
        EXPECT_EQ(s->m_playbackSpeedType, kSpeedFramesPerGameFrame);
        EXPECT_EQ(s->m_storedMaskCount, 0);
    } else {
        // No speed words, no frame-count word: no frames, and the word after
        // the kind is the mask count.
        EXPECT_EQ(s->m_numb, 0);
        EXPECT_TRUE(s->m_frames.empty());
        EXPECT_EQ(s->m_playbackSpeed, 30.0f);
        EXPECT_EQ(s->m_playbackSpeedType, kSpeedFramesPerSecond);
        EXPECT_EQ(s->m_storedMaskCount, 1);
        // 60 bytes of head, the unread word at 60, the kind at 64 and the mask count at 68 put the
        // first mask byte at 72. The masks are left packed in the game data, and the sprite points
        // at them.
        EXPECT_EQ(s->m_pStoredMasks, d.bytes.data() + at + 72);
    }
}

INSTANTIATE_TEST_SUITE_P(LayerBased, SpriteNewForm, ::testing::Bool());

// The stored mask count for a three-frame sprite, and whether m_sepMasks should then be set.
struct MaskCountCase {
    uint32_t masks;
    bool perFrame;
};

class SpriteMaskCount : public SpriteTest, public ::testing::WithParamInterface<MaskCountCase> {};

TEST_P(SpriteMaskCount, DecidesWhetherMasksAreOnePerFrame)
{
    const MaskCountCase c = GetParam();
    BeginChunk(1);
    Entry(0);
    PutHead(d, 0, 8, 1, 3);  // the older form, three frames (none listed)
    // Three zero page entry offsets. They must still be written, since the reader takes one word
    // per frame before it reaches the mask count.
    for (int i = 0; i < 3; ++i) d.Put(0);
    d.Put(c.masks);
    // Mask i has just pixel i set, counted from the left: 0x80, 0x40, 0x20. Each mask is one byte
    // because the frame is 8 x 1.
    for (uint32_t i = 0; i < c.masks; ++i) d.bytes.push_back(static_cast<uint8_t>(0x80 >> i));
    ASSERT_TRUE(Load()) << m_dbg.Text();
    CSprite* s = Sprite_Data(0);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->m_numb, 3);
    EXPECT_EQ(s->m_sepMasks, c.perFrame);
    s->UnpackWADMask();
    ASSERT_EQ(s->m_masks.size(), c.masks);
    // With three masks this looks at pixel 2 of the last one, stored as 0x20. It fails if the bits
    // are unpacked from the low end or if the masks are read with the wrong stride.
    EXPECT_EQ(s->m_masks.back().m_mask[c.masks - 1], 1);
}

INSTANTIATE_TEST_SUITE_P(Counts, SpriteMaskCount, ::testing::Values(MaskCountCase{1, false}, MaskCountCase{3, true}));

struct RadiusCase {
    int32_t w, h, xo, yo, radius;
};

class SpriteRadius : public SpriteTest, public ::testing::WithParamInterface<RadiusCase> {};

// The corners are (0, 0) to (w, h), not w - 1 and h - 1: a 4 x 3 frame with its origin at 0, 0
// gives exactly 5.
TEST_P(SpriteRadius, IsTheFarthestCornerRoundedUp)
{
    const RadiusCase c = GetParam();
    BeginChunk(1);
    Entry(0);
    PutHead(d, 0, c.w, c.h, 0, c.xo, c.yo);
    d.Put(0);
    ASSERT_TRUE(Load()) << m_dbg.Text();
    EXPECT_EQ(Sprite_Data(0)->m_radius, c.radius);
}

// In the last case the exact distance, sqrt(10000000001), is a little over 100000. The expected
// value is 100000 and not 100001 because a float cannot hold that sum and drops the 1. The square
// is also too large for a 32-bit integer.
INSTANTIATE_TEST_SUITE_P(Corners, SpriteRadius,
                         ::testing::Values(RadiusCase{10, 6, 5, 3, 6},    // every corner sqrt(34) = 5.83
                                           RadiusCase{10, 6, 0, 0, 12},   // sqrt(136) = 11.66
                                           RadiusCase{4, 3, 0, 0, 5},     // exactly 5
                                           RadiusCase{1, 1, 0, 0, 2},     // sqrt(2)
                                           RadiusCase{0, 0, 0, 0, 0},
                                           RadiusCase{2, 2, -3, 50, 51},  // an origin outside the frame: sqrt(2525)
                                           RadiusCase{1, 1, 100000, 0, 100000}));

// Entry(1) is skipped, so id 1 has no sprite but still counts: later ids keep their place in the
// table and the number stays 3.
TEST_F(SpriteTest, ZeroOffsetsLeaveEmptySlots)
{
    const size_t a = d.PutText("a");
    const size_t c = d.PutText("c");
    BeginChunk(3);
    Entry(0);
    PutHead(d, a, 1, 1, 0);
    d.Put(0);
    Entry(2);
    PutHead(d, c, 1, 1, 0);
    d.Put(0);
    ASSERT_TRUE(Load()) << m_dbg.Text();

    EXPECT_EQ(Sprite_Number(), 3);
    EXPECT_TRUE(Sprite_Exists(0));
    EXPECT_FALSE(Sprite_Exists(1));
    EXPECT_TRUE(Sprite_Exists(2));
    EXPECT_EQ(Sprite_Data(1), nullptr);
    EXPECT_STREQ(Sprite_Name(1), "<undefined>");
    EXPECT_EQ(Sprite_Find("c"), 2);
    // Just below the range, the count itself, and far beyond it. The name falls back to a fixed
    // text and not to null, so it can be printed without a check.
    for (int outside : {-1, 3, 1 << 30}) {
        EXPECT_EQ(Sprite_Data(outside), nullptr) << outside;
        EXPECT_FALSE(Sprite_Exists(outside)) << outside;
        EXPECT_STREQ(Sprite_Name(outside), "<undefined>") << outside;
    }
    EXPECT_EQ(Sprite_Find("b"), -1);
    EXPECT_EQ(Sprite_Find(nullptr), -1);
}

TEST_F(SpriteTest, NamesThatHashAlikeResolveToTheirOwnIds)
{
    // MurmurHash3 gives these 0x97F2C3AF and 0x17F2C3AF: equal once the top
    // bit is cleared, so the lookup stores the same hash for both.
    LoadNamed({"spr_64232", "spr_73307", "spr_player"});
    const auto* a = g_spriteLookup.FindElement("spr_64232");
    const auto* b = g_spriteLookup.FindElement("spr_73307");
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(a->m_hash, 0x17F2C3AFu);
    EXPECT_EQ(b->m_hash, 0x17F2C3AFu);
    EXPECT_EQ(g_spriteLookup.FindElement("spr_player")->m_hash, 0x6F5B1E4Du);
    EXPECT_EQ(Sprite_Find("spr_64232"), 0);
    EXPECT_EQ(Sprite_Find("spr_73307"), 1);
    EXPECT_EQ(Sprite_Find("spr_player"), 2);

    // With one of the two names loaded, asking for the other reaches an equal hash. The answer
    // must still be -1, so the lookup has to compare the text as well.
    Sprite_Init();
    LoadNamed({"spr_64232"});
    EXPECT_EQ(Sprite_Find("spr_73307"), -1);
    EXPECT_EQ(Sprite_Find("spr_64232"), 0);
}

TEST_F(SpriteTest, NameHashIsMurmurHash3X86_32)
{
    // The texts cover whole four-byte blocks ("abcd"), a tail with no block ("a", "abc") and both
    // together: 13 characters are three blocks and one byte, 43 are ten blocks and three.
    struct Vector {
        std::string text;
        uint32_t seed, hash;
    };
    // Published reference values, checked against an independent
    // implementation.
    const Vector vectors[] = {
        {"", 0, 0x00000000u},
        {"", 1, 0x514E28B7u},
        {"", 0xFFFFFFFFu, 0x81F16F39u},
        {"a", 0, 0x3C2569B2u},
        {"abc", 0, 0xB3DD93FAu},
        {"abcd", 0x9747B28Cu, 0xF0478627u},
        {"test", 0, 0xBA6BD213u},
        {"Hello, world!", 0, 0xC0363E43u},
        {"The quick brown fox jumps over the lazy dog", 0, 0x2E4FF723u},
    };
    for (const Vector& v : vectors)
        EXPECT_EQ(murmurhash(v.text.c_str(), static_cast<uint32_t>(v.text.size()), v.seed), v.hash) << v.text;
}

TEST_F(SpriteTest, TheTableGrowsAndNeverHandsOutAnIdAgain)
{
    LoadNamed({"a", "b"});
    EXPECT_EQ(Sprite_AddEmpty(), 2);
    EXPECT_STREQ(Sprite_Name(2), "__newsprite2");
    EXPECT_EQ(Sprite_Find("__newsprite2"), 2);
    EXPECT_EQ(Sprite_Number(), 3);

    // Deleting empties the slot and drops the name from the lookup, but the table keeps its
    // length. The next sprite therefore gets id 3 and not the free id 1, and an old id 1 held by a
    // script cannot come to mean another sprite.
    EXPECT_TRUE(Sprite_Delete(1));
    EXPECT_FALSE(Sprite_Exists(1));
    EXPECT_EQ(Sprite_Find("b"), -1);
    EXPECT_STREQ(Sprite_Name(1), "<undefined>");
    EXPECT_EQ(Sprite_Number(), 3);
    EXPECT_FALSE(Sprite_Delete(1));
    EXPECT_FALSE(Sprite_Delete(3));
    EXPECT_FALSE(Sprite_Delete(-1));

    EXPECT_EQ(Sprite_AddEmpty(), 3);
    EXPECT_EQ(Sprite_Number(), 4);
    EXPECT_FALSE(Sprite_Exists(1));
    EXPECT_EQ(Sprite_Data(3)->m_index, 3);
}

TEST_F(SpriteTest, DeletingOneOfTwoSpritesOfTheSameNameKeepsTheOther)
{
    LoadNamed({"twin", "twin", "other"});
    EXPECT_EQ(Sprite_Find("twin"), 0);
    // The lookup's entry for "twin" belongs to id 0, so deleting id 1 must leave it alone.
    // Removing by name without checking the id would lose the remaining sprite.
    EXPECT_TRUE(Sprite_Delete(1));
    EXPECT_EQ(Sprite_Find("twin"), 0);
    EXPECT_TRUE(Sprite_Delete(0));
    EXPECT_EQ(Sprite_Find("twin"), -1);
    EXPECT_EQ(Sprite_Find("other"), 2);
}

TEST_F(SpriteTest, FreeingAndShutdownLeaveNoIdReachingAFreedSlot)
{
    LoadNamed({"a", "b"});
    // Unlike a delete, this takes the count back to 0, so ids start again. A name can then resolve
    // to an id that has no sprite, and the result of Sprite_Find still has to be checked with
    // Sprite_Data.
    Sprite_Free();
    EXPECT_EQ(Sprite_Number(), 0);
    EXPECT_EQ(Sprite_Data(0), nullptr);
    // The names stay until a slot takes a new one.
    EXPECT_EQ(Sprite_Find("a"), 0);
    EXPECT_EQ(Sprite_AddEmpty(), 0);
    EXPECT_EQ(Sprite_Find("a"), -1);
    EXPECT_EQ(Sprite_Find("b"), 1);

    // Shutdown frees the names, so the lookup must not keep them.
    FINALIZE_Sprite_Main();
    EXPECT_EQ(Sprite_Number(), 0);
    EXPECT_EQ(Sprite_Find("b"), -1);
    EXPECT_EQ(Sprite_Find("__newsprite0"), -1);
    EXPECT_EQ(g_spriteLookup.Count(), 0);
}

TEST_F(SpriteTest, GetTextureWrapsTheFrameIndex)
{
    std::vector<size_t> entries;
    for (int16_t i = 0; i < 4; ++i) entries.push_back(d.PutPageEntry({i, 0, 1, 1, 0, 0, 1, 1, 1, 1, 0}));
    BeginChunk(1);
    Entry(0);
    PutHead(d, 0, 1, 1, 4);
    for (size_t e : entries) d.Put(static_cast<uint32_t>(e));
    d.Put(0);
    ASSERT_TRUE(Load()) << m_dbg.Text();

    const CSprite* s = Sprite_Data(0);
    // Negative frames count back from the end: -1 gives 3, and -6 gives 2. The % operator alone
    // would leave -6 at -2, so a negative remainder needs the frame count added.
    for (const auto& [frame, expected] : std::vector<std::pair<int, size_t>>{{-1, 3}, {0, 0}, {5, 1}, {-6, 2}}) {
        const TextureHandle h = s->GetTexture(frame);
        ASSERT_EQ(h.kind, TextureHandle::Kind::PageEntry) << frame;
        EXPECT_EQ(GR_PageEntry_Get(h.index), At(entries[expected])) << frame;
    }
    GR_Texture_End();

    // A sprite without a frame array names its texture ids.
    CSprite own;
    own.m_numb = 2;
    own.m_textures = {7, 9};
    const TextureHandle h = own.GetTexture(-1);
    EXPECT_EQ(h.kind, TextureHandle::Kind::TextureId);
    EXPECT_EQ(h.index, 9);
    // With neither frames nor textures there is nothing to name, and the handle's kind says so,
    // even though m_numb is still 2.
    own.m_textures.clear();
    own.m_kind = kSpriteVector;
    EXPECT_EQ(own.GetTexture(0).kind, TextureHandle::Kind::None);
}

TEST_F(SpriteTest, SpritesWithPixelsMakeATextureAndALocalEntryPerFrame)
{
    CSprite s;
    s.m_numb = 2;
    s.m_bitmaps.push_back(std::make_unique<CBitmap32>(3, 2, 0xFFFFFFu));
    s.m_bitmaps.push_back(std::make_unique<CBitmap32>(3, 2, 0x0000FFu));
    // Must come before InitLocalTPE, whose entries store the texture ids made here.
    s.InitTexture();
    ASSERT_EQ(s.m_textures.size(), 2u);
    for (int id : s.m_textures) EXPECT_TRUE(GR_Texture_Exists(id)) << id;
    s.InitLocalTPE();
    ASSERT_EQ(s.m_frames.size(), 2u);
    EXPECT_TRUE(s.m_ownsLocalEntries);
    EXPECT_EQ(s.m_localEntryCount, 2);
    const QXTPageEntry& e = *s.m_frames[1];
    EXPECT_EQ(e.x, 0);
    EXPECT_EQ(e.width, 3);
    EXPECT_EQ(e.height, 2);
    EXPECT_EQ(e.cropWidth, 3);
    EXPECT_EQ(e.fullHeight, 2);
    EXPECT_EQ(e.texture, s.m_textures[1]);
    // The sprite now has a frame array too, but its entries are its own, so the handle still names
    // the texture. Frames from game data give a PageEntry handle instead.
    EXPECT_EQ(s.GetTexture(1).kind, TextureHandle::Kind::TextureId);
    EXPECT_EQ((s.GetBoundingBoxImg(1)), (SpriteRect{0, 0, 3, 2}));

    // Remade textures replace the old ones.
    const std::vector<int32_t> first = s.m_textures;
    s.InitTexture();
    for (int id : first) {
        // A new texture may be given an id that was just released, so an old id has to be gone
        // only if it is not in use again.
        if (std::find(s.m_textures.begin(), s.m_textures.end(), id) == s.m_textures.end()) {
            EXPECT_FALSE(GR_Texture_Exists(id)) << id;
        }
    }
    // Copied first because FreeTexture overwrites the ids with -1 while keeping the vector's
    // length.
    const std::vector<int32_t> ids = s.m_textures;
    s.FreeTexture();
    EXPECT_EQ(s.m_textures, (std::vector<int32_t>{-1, -1}));
    for (int id : ids) EXPECT_FALSE(GR_Texture_Exists(id)) << id;
    GR_Texture_End();
}

TEST_F(SpriteTest, GameDataFramesKeepTheirEntriesAndMakeNoTextures)
{
    const size_t e0 = d.PutPageEntry({4, 8, 5, 6, 1, 2, 5, 6, 9, 9, 0});
    BeginChunk(1);
    Entry(0);
    PutHead(d, 0, 9, 9, 1);
    d.Put(static_cast<uint32_t>(e0));
    d.Put(0);
    ASSERT_TRUE(Load()) << m_dbg.Text();
    CSprite* s = Sprite_Data(0);
    Sprite_InitTextures();
    EXPECT_TRUE(s->m_textures.empty());
    EXPECT_EQ(s->m_frames, (std::vector<QXTPageEntry*>{At(e0)}));
    EXPECT_FALSE(s->m_ownsLocalEntries);
    // The box is the crop's offset and that offset plus its size: 1 + 5 = 6 and 2 + 6 = 8, so
    // right and bottom lie one past the last pixel.
    EXPECT_EQ((s->GetBoundingBoxImg(0)), (SpriteRect{1, 2, 6, 8}));
    // The frame index is not wrapped here, unlike in GetTexture: frame 1 of a one-frame sprite
    // gives an empty box.
    EXPECT_EQ((s->GetBoundingBoxImg(1)), (SpriteRect{}));
    EXPECT_EQ(s->GetBitmap32(0), nullptr);
}

TEST_F(SpriteTest, SkeletonEntryHasTheLargestFrameCountAndNoFrames)
{
    BeginChunk(1);
    Entry(0);
    PutHead(d, 0, 4, 4, -1);
    d.Put(0);
    d.Put(kSpriteSkeleton);
    // Not read, JSON length, atlas length, texture bytes, texture size.
    for (uint32_t v : {0u, 3u, 2u, 0u, 16u, 16u}) d.Put(v);
    // Three bytes of JSON and two of atlas text, matching the lengths above, then three zeros to
    // fill up the word.
    d.bytes.insert(d.bytes.end(), {'{', '}', '\n', 'a', '\n', 0, 0, 0});
    ASSERT_TRUE(Load()) << m_dbg.Text();
    const CSprite* s = Sprite_Data(0);
    EXPECT_EQ(s->m_kind, kSpriteSkeleton);
    EXPECT_EQ(s->m_numb, kSkeletonFrameCount);
    EXPECT_TRUE(s->m_frames.empty());
}

TEST_F(SpriteTest, VectorEntryListsItsFramesWhenTheFirstWordIsEightOrMore)
{
    const size_t e0 = d.PutPageEntry({0, 0, 2, 2, 0, 0, 2, 2, 2, 2, 0});
    BeginChunk(2);
    Entry(0);
    PutHead(d, 0, 2, 2, -1);
    d.Put(0);
    d.Put(kSpriteVector);
    // At 8 a frame count and that many page entry offsets come before the vector data. At 7, in
    // the second entry, the vector data follows at once.
    d.Put(8);
    d.Put(2);
    d.Put(static_cast<uint32_t>(e0));
    d.Put(0);
    // The vector data: no tables, no items, a timeline without frames,
    // bounds or masks.
    for (int i = 0; i < 11; ++i) d.Put(0);
    Entry(1);
    PutHead(d, 0, 2, 2, -1);
    d.Put(0);
    d.Put(kSpriteVector);
    d.Put(7);
    for (int i = 0; i < 11; ++i) d.Put(0);
    ASSERT_TRUE(Load()) << m_dbg.Text();

    const CSprite* listed = Sprite_Data(0);
    EXPECT_EQ(listed->m_kind, kSpriteVector);
    EXPECT_TRUE(listed->m_vectorFramesListed);
    // A zero offset keeps its place in the list as a null frame, so code that walks m_frames must
    // allow for null.
    EXPECT_EQ(listed->m_frames, (std::vector<QXTPageEntry*>{At(e0), nullptr}));
    // The flag is set for the entry with 7 as well, so it does not tell whether the entry carried
    // a frame list.
    EXPECT_TRUE(Sprite_Data(1)->m_vectorFramesListed);
    EXPECT_TRUE(Sprite_Data(1)->m_frames.empty());
}

TEST_F(SpriteTest, ConstructionAndClearDefaults)
{
    CSprite s;
    EXPECT_EQ(s.m_width, 1);
    EXPECT_EQ(s.m_height, 1);
    EXPECT_EQ(s.m_numb, 0);
    EXPECT_TRUE(s.m_precise);
    EXPECT_TRUE(s.m_transparent);
    EXPECT_TRUE(s.m_preload);
    EXPECT_FALSE(s.m_smooth);
    EXPECT_TRUE(s.m_sepMasks);
    EXPECT_EQ(s.m_playbackSpeed, 30.0f);
    EXPECT_EQ(s.m_playbackSpeedType, kSpeedFramesPerSecond);

    // Each field is moved off its default first, so that a field Clear resets can be told from one
    // it leaves alone.
    s.m_width = 9;
    s.m_precise = false;
    s.m_kind = kSpriteVector;
    s.m_sepMasks = false;
    s.m_playbackSpeed = 4.0f;
    s.m_playbackSpeedType = kSpeedFramesPerGameFrame;
    s.m_masks.resize(2);
    s.m_maskCreated = true;
    s.Clear();
    EXPECT_EQ(s.m_width, 1);
    EXPECT_TRUE(s.m_precise);
    EXPECT_EQ(s.m_kind, kSpriteBitmap);
    EXPECT_FALSE(s.m_maskCreated);
    EXPECT_TRUE(s.m_masks.empty());
    // Kept by Clear.
    EXPECT_FALSE(s.m_sepMasks);
    EXPECT_EQ(s.m_playbackSpeed, 4.0f);
    EXPECT_EQ(s.m_playbackSpeedType, kSpeedFramesPerGameFrame);
}

}  // namespace
