// draw_tile and draw_tilemap, called by name through the function table,
// on a real Mesa device and read back: the tile lands at the given position
// with its transform bits applied, a tilemap at the given origin, and an
// index beyond the tile set draws nothing.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "code/function_table.h"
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
        ASSERT_TRUE(m_device.open()) << m_device.console().Text();
        m_savedDbg = dbg_csol;
        dbg_csol = &m_console;
        ASSERT_TRUE(GR_D3D_Start_Frame());
        GR_D3D_Set_View_Port(0, 0, kSize, kSize);
        GR_D3D_Set_View_Area(0, 0, kSize, kSize, 0);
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

}  // namespace
