// Layer drawing on a real Mesa device, read back: a tilemap whose every
// cell carries mirror, flip and rotate bits against a picture built on the
// CPU from the tile set's pixels; only the visible cells are emitted; the
// order of layers by depth and at equal depth; instances drawn only on
// visible layers; the tiles of a legacy tile set.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "../draw/drawn_frame_fixture.h"
#include "draw/background.h"
#include "draw/draw_color.h"
#include "draw/sprite.h"
#include "graphics_device.h"
#include "tile_set_fixture.h"
#include "render/graphics.h"
#include "render/render_states.h"
#include "render/texture.h"
#include "render/vertex_batch.h"
#include "room/layer_manager.h"
#include "room/room.h"
#include "room/room_draw.h"
#include "room/tilemap.h"
#include "value/game_format.h"
#include "world/instance.h"
#include "world/object.h"

namespace {

constexpr int kSize = 64;
using tile_set_fixture::kTile;
using tile_set_fixture::kTiles;
using tile_set_fixture::TilePixel;
constexpr uint32_t kBlack = 0xFF000000u;

// The shared tile set's pixels are unique to tile, column and row, so any
// mirror, flip or turn shows in the read-back.
class LayerDraw : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(draw_test::StartClearedFrame(m_device, kBlack));
        Background_Init();
        m_tileSet = tile_set_fixture::AddTileSet(m_frames);
        ASSERT_GE(m_tileSet, 0);
        g_isOrvex = true;
        Run_Room = &m_room;
    }

    void TearDown() override
    {
        Run_Room = nullptr;
        g_isOrvex = false;
        CLayerManager::CleanRoomLayers(&m_room);
        if (CBackground* b = Background_Data(m_tileSet)) b->m_pTiles = nullptr;
        Background_Init();
        GR_D3D_Finish_Frame(false);
    }

    uint32_t Pixel(int x, int y) { return m_device.gl().ReadPixel(x, kSize - 1 - y) | 0xFF000000u; }

    CLayerTilemapElement* AddTilemap(CLayer* layer, int width, int height, float x = 0, float y = 0)
    {
        auto* map = CLayerManager::GetNewTilemapElement();
        map->m_backgroundIndex = m_tileSet;
        map->m_mapWidth = width;
        map->m_mapHeight = height;
        map->m_x = x;
        map->m_y = y;
        map->m_tiles.assign(static_cast<size_t>(width) * height, 0);
        CLayerManager::AddNewElement(&m_room, layer, map, true);
        return map;
    }

    static void DrawAll(int right = kSize, int bottom = kSize)
    {
        const tagQXRECT rect{0, 0, right, bottom};
        DrawRoomLayers(rect);
    }

    test_support::DeviceOn m_device{kSize, kSize};
    CRoom m_room;
    int m_tileSet = -1;
    std::vector<uint32_t> m_frames;
};

// Each of the 64 cells shows tile 1 + (x + y) mod 3 with the three bits
// taken from its position, so every combination of mirror, flip and turn
// appears; the reference applies mirror, then flip, then a quarter turn
// clockwise to the tile's pixels.
TEST_F(LayerDraw, TilemapCellsMirrorFlipAndRotateLikeTheReference)
{
    CLayer* layer = CLayerManager::AddLayer(&m_room, 0, "map");
    CLayerTilemapElement* map = AddTilemap(layer, 8, 8);
    for (int cy = 0; cy < 8; ++cy)
        for (int cx = 0; cx < 8; ++cx)
            map->m_tiles[cy * 8 + cx] = static_cast<uint32_t>(1 + (cx + cy) % 3) |
                                        (static_cast<uint32_t>((cx + 3 * cy) % 8) << 28);
    DrawAll();
    for (int cy = 0; cy < 8; ++cy) {
        for (int cx = 0; cx < 8; ++cx) {
            const uint32_t word = map->m_tiles[cy * 8 + cx];
            const int t = static_cast<int>(TileIndex(word));
            for (int y = 0; y < kTile; ++y) {
                for (int x = 0; x < kTile; ++x) {
                    // Destination (x, y) of a turned tile shows (y, n-1-x)
                    // of the mirrored and flipped one.
                    int mx = x, my = y;
                    if (word & kTileRotate) {
                        mx = y;
                        my = kTile - 1 - x;
                    }
                    if (word & kTileMirror) mx = kTile - 1 - mx;
                    if (word & kTileFlip) my = kTile - 1 - my;
                    ASSERT_EQ(Pixel(cx * kTile + x, cy * kTile + y), TilePixel(t, mx, my))
                        << "cell (" << cx << ", " << cy << ") word 0x" << std::hex << word << std::dec << " pixel ("
                        << x << ", " << y << ")";
                }
            }
        }
    }
}

// The masks hide bits while drawing and leave the cells as they are.
TEST_F(LayerDraw, MasksHideTheTransformBits)
{
    CLayer* layer = CLayerManager::AddLayer(&m_room, 0, "map");
    CLayerTilemapElement* map = AddTilemap(layer, 2, 1);
    map->m_tiles = {0x70000001, 0x80000002};  // every bit on tile 1; bit 31 on tile 2
    map->m_tiledataMask = 0x7FFFF;
    DrawAll();
    map->m_tiledataMask = 0x7FFFFFFF;
    for (int y = 0; y < kTile; ++y) {
        for (int x = 0; x < kTile; ++x) {
            EXPECT_EQ(Pixel(x, y), TilePixel(1, x, y));
            EXPECT_EQ(Pixel(kTile + x, y), TilePixel(2, x, y));
        }
    }
    EXPECT_EQ(map->m_tiles[0], 0x70000001u);
}

// A map much larger than the view emits the quads of the cells the view
// shows (a partly covered edge cell included) and no others.
TEST_F(LayerDraw, OnlyVisibleCellsAreEmitted)
{
    CLayer* layer = CLayerManager::AddLayer(&m_room, 0, "map");
    CLayerTilemapElement* map = AddTilemap(layer, 100, 100, -6, 0);
    for (uint32_t& cell : map->m_tiles) cell = 1;
    Graphics::Flush();
    const int before = g_TrianglesDrawn;
    DrawAll(30, 20);
    // Columns from (0 + 6) / 4 = 1 to (4 + 30 + 6) / 4 = 10, rows 0 to (4 + 20) / 4 = 6.
    EXPECT_EQ(g_TrianglesDrawn - before, 9 * 6 * 6);
}

// Deeper layers are drawn first; of two layers at one depth the one added
// first is drawn last, on top.
TEST_F(LayerDraw, LayersDrawByDepthAndInListOrderAtEqualDepth)
{
    struct Case {
        int depthA, depthB;
        int shown;  // tile seen at (0, 0)
    };
    const Case cases[] = {{10, 20, 1}, {20, 10, 2}, {10, 10, 1}};
    for (const Case& c : cases) {
        CLayerManager::CleanRoomLayers(&m_room);
        GR_Draw_Clear(kBlack);
        AddTilemap(CLayerManager::AddLayer(&m_room, c.depthA, "a"), 1, 1)->m_tiles[0] = 1;
        AddTilemap(CLayerManager::AddLayer(&m_room, c.depthB, "b"), 1, 1)->m_tiles[0] = 2;
        DrawAll();
        EXPECT_EQ(Pixel(0, 0), TilePixel(c.shown, 0, 0)) << c.depthA << " " << c.depthB;
    }
}

// An instance's sprite is drawn from its layer only while the layer is
// visible.
TEST_F(LayerDraw, InstancesDrawOnlyOnVisibleLayers)
{
    Object_Init();
    Object_Create(0, "thing", -1);
    Sprite_Init();
    const int sprite = Sprite_AddEmpty();
    CSprite* s = Sprite_Data(sprite);
    const std::vector<uint32_t> frame(16, TilePixel(3, 1, 1));
    ASSERT_TRUE(
        s->LoadFromData(reinterpret_cast<const uint8_t*>(frame.data()), 4, 4, 1, false, false, false, 0, 0, true));
    CInstance* instance = m_room.AddInstance(8, 8, 5, 0);
    instance->SetSpriteIndex(sprite);
    CLayer* layer = CLayerManager::GetLayerFromID(&m_room, instance->i_layer);
    ASSERT_NE(layer, nullptr);
    for (bool visible : {false, true}) {
        GR_Draw_Clear(kBlack);
        layer->m_visible = visible;
        DrawAll();
        EXPECT_EQ(Pixel(9, 9), visible ? TilePixel(3, 1, 1) : kBlack) << visible;
    }
    m_room.DeleteInstance(instance);
    Sprite_Init();
    Object_Init();
}

// A legacy tile set draws the tiles of its blocks, built from its stored
// records when it joins the current room: each a region of frame 0 of its
// sprite at the layer's offset, with its scale, blend and alpha; hidden
// tiles are skipped.
TEST_F(LayerDraw, LegacyTileSetsDrawTheirTilesFromSpriteFrames)
{
    // The sprite's frame is the tile set's picture: tile t at x = 4t.
    Sprite_Init();
    const int sprite = Sprite_AddEmpty();
    std::vector<uint32_t> picture(kTile * kTiles * kTile);
    for (int t = 0; t < kTiles; ++t)
        for (int y = 0; y < kTile; ++y)
            for (int x = 0; x < kTile; ++x) picture[y * kTile * kTiles + t * kTile + x] = TilePixel(t, x, y);
    ASSERT_TRUE(Sprite_Data(sprite)->LoadFromData(reinterpret_cast<const uint8_t*>(picture.data()), kTile * kTiles,
                                                  kTile, 1, false, false, false, 0, 0, true));
    CLayer* layer = CLayerManager::AddLayer(&m_room, 0, "props");
    layer->m_xoffset = 2;
    layer->m_yoffset = 3;
    auto* set = CLayerManager::GetNewOldTilemapElement();
    // x, y, sprite, left, top, width, height, depth, id, xscale, yscale, colour
    set->m_tileTable = std::vector<QXRoomTile>{
        {10, 10, sprite, 4, 0, 4, 4, 0, 1, 1.0f, 1.0f, 0xFFFFFFFFu},   // tile 1
        {20, 10, sprite, 8, 0, 4, 4, 0, 2, 2.0f, 1.0f, 0xFFFFFFFFu},   // tile 2, twice as wide
        {30, 30, sprite, 12, 0, 4, 4, 0, 3, 1.0f, 1.0f, 0xFF0000FFu},  // tile 3, only its red kept
        {40, 10, sprite, 4, 0, 4, 4, 0, 4, 1.0f, 1.0f, 0xFFFFFFFFu},   // hidden below
        {50, 10, sprite, 4, 0, 4, 4, 0, 5, 1.0f, 1.0f, 0x00FFFFFFu},   // alpha 0
        {10, 20, sprite + 1, 4, 0, 4, 4, 0, 6, 1.0f, 1.0f, 0xFFFFFFFFu},  // no such sprite
    };
    CLayerManager::AddNewElement(&m_room, layer, set, true);
    ASSERT_EQ(set->m_tiles.size(), 1u);
    set->m_tiles[0]->m_tiles[3].m_visible = false;
    DrawAll();
    for (int y = 0; y < kTile; ++y) {
        for (int x = 0; x < kTile; ++x) {
            SCOPED_TRACE(std::to_string(x) + " " + std::to_string(y));
            EXPECT_EQ(Pixel(12 + x, 13 + y), TilePixel(1, x, y));
            EXPECT_EQ(Pixel(22 + 2 * x, 13 + y), TilePixel(2, x, y));
            EXPECT_EQ(Pixel(23 + 2 * x, 13 + y), TilePixel(2, x, y));
            EXPECT_EQ(Pixel(32 + x, 33 + y), TilePixel(3, x, y) & 0xFF0000FFu);
            EXPECT_EQ(Pixel(42 + x, 13 + y), kBlack);
            EXPECT_EQ(Pixel(52 + x, 13 + y), kBlack);
            EXPECT_EQ(Pixel(12 + x, 23 + y), kBlack);
        }
    }
    Sprite_Init();
}

}  // namespace
