// draw_tile and draw_tilemap, called by name through the function table,
// on a real Mesa device and read back: the tile lands at the given position
// with its transform bits applied, a tilemap at the given origin, and an
// index beyond the tile set draws nothing.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <vector>

#include "code/function_table.h"
#include "device_frame.h"
#include "draw/background.h"
#include "draw/draw_color.h"
#include "graphics_device.h"
#include "tile_set_fixture.h"
#include "builtin_call.h"
#include "real_value.h"
#include "render/graphics.h"
#include "render/render_states.h"
#include "render/texture.h"
#include "render/vertex_batch.h"
#include "room/layer_manager.h"
#include "room/room.h"
#include "room/room_draw.h"
#include "room/tilemap.h"
#include "value/console.h"

namespace {

using test_support::CallBuiltin;

constexpr int kSize = 64;
using tile_set_fixture::kTile;
using tile_set_fixture::kTiles;
using tile_set_fixture::TilePixel;
constexpr uint32_t kBlack = 0xFF000000u;

class TileDrawBuiltins : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(test_support::StartDeviceFrame(m_device));
        m_savedDbg = dbg_csol;
        dbg_csol = &m_console;
        DirtyRoomExtents();
        GR_D3D_Set_Texture_Interpolation(false);
        QXZVL_draw_set_alpha(1.0f);
        GR_Draw_Clear(kBlack);
        Background_Init();
        m_tileSet = tile_set_fixture::AddTileSet(m_frames);
        ASSERT_GE(m_tileSet, 0);
        FINALIZE_Code_Function();
        CLayerManager::InitLayerFunctions();
        Run_Room = &m_room;
        m_console.lines.clear();  // the texture lines of the set-up
    }

    void TearDown() override
    {
        Run_Room = nullptr;
        CLayerManager::CleanRoomLayers(&m_room);
        FINALIZE_Code_Function();
        if (CBackground* b = Background_Data(m_tileSet)) b->m_pTiles = nullptr;
        Background_Init();
        GR_D3D_Finish_Frame(false);
        dbg_csol = m_savedDbg;
    }

    uint32_t Pixel(int x, int y)
    {
        Graphics::Flush();
        return m_device.gl().ReadPixel(x, kSize - 1 - y) | 0xFF000000u;
    }

    // The first pixel that is not black, or -1 when all are.
    int FirstLit()
    {
        for (int y = 0; y < kSize; ++y)
            for (int x = 0; x < kSize; ++x)
                if (Pixel(x, y) != kBlack) return y * kSize + x;
        return -1;
    }

    test_support::DeviceOn m_device{kSize, kSize};
    test_support::RecordingConsole m_console;
    tagIConsole* m_savedDbg = nullptr;
    CRoom m_room;
    int m_tileSet = -1;
    std::vector<uint32_t> m_frames;
};

TEST_F(TileDrawBuiltins, DrawTileAndDrawTilemapLandWhereAsked)
{
    // Tile 2 at (8, 8), and tile 3 mirrored at (20, 8).
    CallBuiltin("draw_tile", {double(m_tileSet), 2, 0, 8, 8});
    CallBuiltin("draw_tile", {double(m_tileSet), double(3u | kTileMirror), 0, 20, 8});
    // Index 4 is beyond the set: nothing drawn, one line.
    CallBuiltin("draw_tile", {double(m_tileSet), 4, 0, 40, 8});
    // A 2 x 1 map drawn at (8, 30): cell 1 holds tile 1 flipped.
    const int layer = static_cast<int>(CLayerManager::AddLayer(&m_room, 0, "map")->m_id);
    const int map = static_cast<int>(CallBuiltin("layer_tilemap_create", {double(layer), 0, 0, double(m_tileSet), 2, 1}));
    CallBuiltin("tilemap_set", {double(map), double(1u | kTileFlip), 1, 0});
    CallBuiltin("draw_tilemap", {double(map), 8, 30});

    for (int y = 0; y < kTile; ++y) {
        for (int x = 0; x < kTile; ++x) {
            EXPECT_EQ(Pixel(8 + x, 8 + y), TilePixel(2, x, y)) << x << ", " << y;
            EXPECT_EQ(Pixel(20 + x, 8 + y), TilePixel(3, kTile - 1 - x, y)) << x << ", " << y;
            EXPECT_EQ(Pixel(40 + x, 8 + y), kBlack) << x << ", " << y;
            EXPECT_EQ(Pixel(8 + x, 30 + y), kBlack) << x << ", " << y;  // the empty cell
            EXPECT_EQ(Pixel(8 + kTile + x, 30 + y), TilePixel(1, x, kTile - 1 - y)) << x << ", " << y;
        }
    }
    EXPECT_EQ(Pixel(8 + kTile, 8), kBlack);
    EXPECT_EQ(m_console.lines, std::vector<std::string>{"draw_tile() - tile index outside tile set count\n"});
}

// draw_tile picks the image tile by the frame's remainder, so any frame
// number draws one of the tile's frames, and it draws the word as given:
// the global mask does not hide its mirror bit.
TEST_F(TileDrawBuiltins, DrawTileTakesTheFrameRemainderAndIgnoresTheGlobalMask)
{
    // Two tiles of two frames: tile 1 shows image tile 3, then 2.
    CBackground* b = Background_Data(m_tileSet);
    m_frames = {0, 0, 3, 2};
    b->m_pTiles = m_frames.data();
    b->m_framesPerTile = 2;
    b->m_tileCount = 2;
    struct Case {
        int frame;
        int shown;  // image tile, 0 for nothing
    };
    const Case cases[] = {{0, 3}, {1, 2}, {2, 3}, {5, 2}, {-2, 3}, {-1, 0}};
    for (const Case& c : cases) {
        GR_Draw_Clear(kBlack);
        CallBuiltin("draw_tile", {double(m_tileSet), 1, double(c.frame), 8, 8});
        EXPECT_EQ(Pixel(9, 10), c.shown != 0 ? TilePixel(c.shown, 1, 2) : kBlack) << c.frame;
    }
    GR_Draw_Clear(kBlack);
    CallBuiltin("tilemap_set_global_mask", {double(kTileIndexMask)});
    CallBuiltin("draw_tile", {double(m_tileSet), double(1u | kTileMirror), 1, 8, 8});
    CallBuiltin("tilemap_set_global_mask", {double(kTileDefaultMask)});
    EXPECT_EQ(Pixel(9, 10), TilePixel(2, kTile - 2, 2));
}

// A position that is not a number or lies far outside any view draws
// nothing and stays sound, whichever way it reaches the tilemap drawing:
// through the layer's offset, the map's position or the draw built-ins.
TEST_F(TileDrawBuiltins, NonFiniteAndFarPositionsDrawNothing)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const int layer = static_cast<int>(CLayerManager::AddLayer(&m_room, 0, "map")->m_id);
    const int map = static_cast<int>(CallBuiltin("layer_tilemap_create", {double(layer), 0, 0, double(m_tileSet), 4, 4}));
    CallBuiltin("tilemap_clear", {double(map), 1});
    struct Case {
        const char* name;
        std::vector<double> args;  // the map and the layer stand at (0, 0) unless a case moves them
        bool drawLayers;
    };
    const Case cases[] = {
        {"layer_x", {double(layer), nan}, true},
        {"layer_y", {double(layer), 1e30}, true},
        {"layer_x", {double(layer), -1e30}, true},
        {"layer_x", {double(layer), -inf}, true},
        {"tilemap_x", {double(map), nan}, true},
        {"tilemap_y", {double(map), -1e30}, true},
        {"tilemap_y", {double(map), 9.3e18}, true},
        {"draw_tilemap", {double(map), nan, 1e30}, false},
        {"draw_tilemap", {double(map), 1e30, 0}, false},
        {"draw_tilemap", {double(map), -9.3e18, 0}, false},
        {"draw_tilemap", {double(map), 0, inf}, false},
        {"draw_tile", {double(m_tileSet), 1, 0, nan, nan}, false},
        {"draw_tile", {double(m_tileSet), 1, 0, -1e30, 1e30}, false},
    };
    for (const Case& c : cases) {
        GR_Draw_Clear(kBlack);
        CallBuiltin(c.name, c.args);
        if (c.drawLayers) DrawRoomLayers(tagQXRECT{0, 0, kSize, kSize});
        EXPECT_EQ(FirstLit(), -1) << c.name << " " << c.args[1];
        CallBuiltin("layer_x", {double(layer), 0});
        CallBuiltin("layer_y", {double(layer), 0});
        CallBuiltin("tilemap_x", {double(map), 0});
        CallBuiltin("tilemap_y", {double(map), 0});
    }
    // Back at the origin the map shows again.
    GR_Draw_Clear(kBlack);
    DrawRoomLayers(tagQXRECT{0, 0, kSize, kSize});
    EXPECT_EQ(Pixel(1, 1), TilePixel(1, 1, 1));
}

}  // namespace
