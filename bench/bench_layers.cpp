// Layer drawing on the headless OpenGL backend.
//
// BM_TilemapView: a 256 x 256 tilemap of 16-pixel tiles seen through a
// 1280 x 720 view in the middle of the map; one frame is DrawRoomLayers,
// then the flush and glFinish. Reported: microseconds per frame (wall),
// the vertex batches one frame flushes and the vertices it emits (only the
// visible 81 x 46 cells, 6 vertices each, are expected; at most 2 batches).
//
// BM_LayerRoom: a room of 1,000 instances on 4 layers (each drawn with its
// sprite) and 2 tilemaps of 128 x 128 cells, drawn through the same view;
// microseconds per drawn frame.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "draw/background.h"
#include "draw/sprite.h"
#include "headless_device.h"
#include "render/gl_api.h"
#include "render/graphics.h"
#include "render/texture.h"
#include "render/vertex_batch.h"
#include "room/layer_manager.h"
#include "room/room.h"
#include "room/room_draw.h"
#include "value/game_format.h"
#include "world/instance.h"
#include "world/object.h"

namespace {

constexpr int kSize = 256;
constexpr int kTile = 16;
constexpr int kTiles = 8;
const tagQXRECT kView{1024, 1024, 1024 + 1280, 1024 + 720};

// The device, a tile set of 8 tiles and a 16 x 16 sprite, and a room that is
// the current one while the benchmark runs.
class Scene {
public:
    Scene() : m_device(kSize)
    {
        if (!m_device.ok()) return;
        GR_D3D_Set_View_Port(0, 0, kSize, kSize);
        GR_D3D_Set_View_Area(static_cast<float>(kView.left), static_cast<float>(kView.top),
                             static_cast<float>(kView.right - kView.left), static_cast<float>(kView.bottom - kView.top),
                             0);
        std::vector<uint32_t> image(kTile * kTiles * kTile, 0xFF3060C0u);
        Background_Init();
        m_tileSet = Background_AddEmpty();
        CBackground* b = Background_Data(m_tileSet);
        b->LoadFromData(reinterpret_cast<const uint8_t*>(image.data()), kTile * kTiles, kTile, false, false, false,
                        true);
        b->m_tileWidth = b->m_tileHeight = kTile;
        b->m_columns = kTiles;
        b->m_framesPerTile = 1;
        b->m_tileCount = kTiles;
        for (uint32_t t = 0; t < kTiles; ++t) m_frames.push_back(t);
        b->m_pTiles = m_frames.data();

        Sprite_Init();
        m_sprite = Sprite_AddEmpty();
        const std::vector<uint32_t> frame(16 * 16, 0xFF20C040u);
        Sprite_Data(m_sprite)->LoadFromData(reinterpret_cast<const uint8_t*>(frame.data()), 16, 16, 1, false, false,
                                            false, 0, 0, true);
        Object_Init();
        Object_Create(0, "thing", -1);
        g_isOrvex = true;
        Run_Room = &m_room;
    }
    ~Scene()
    {
        Run_Room = nullptr;
        m_room.Clear();
        g_isOrvex = false;
        Object_Init();
        Sprite_Init();
        if (CBackground* b = Background_Data(m_tileSet)) b->m_pTiles = nullptr;
        Background_Init();
    }
    bool ok() const { return m_device.ok(); }

    void AddTilemap(int depth, int cells)
    {
        auto* map = CLayerManager::GetNewTilemapElement();
        map->m_backgroundIndex = m_tileSet;
        map->m_mapWidth = map->m_mapHeight = cells;
        map->m_tiles.resize(static_cast<size_t>(cells) * cells);
        for (size_t i = 0; i < map->m_tiles.size(); ++i)
            map->m_tiles[i] = static_cast<uint32_t>(1 + i % (kTiles - 1)) | static_cast<uint32_t>(i % 8) << 28;
        CLayerManager::AddNewElement(&m_room, CLayerManager::AddLayer(&m_room, depth, nullptr), map, true);
    }

    void AddInstances(int count, int layers)
    {
        for (int i = 0; i < count; ++i) {
            CInstance* instance = m_room.AddInstance(static_cast<float>(kView.left + (i * 37) % 1280),
                                                     static_cast<float>(kView.top + (i * 53) % 720),
                                                     100 * (i % layers), 0);
            instance->SetSpriteIndex(m_sprite);
        }
    }

private:
    HeadlessDevice m_device;
    CRoom m_room;
    int m_tileSet = -1;
    int m_sprite = -1;
    std::vector<uint32_t> m_frames;
};

void Frame()
{
    DrawRoomLayers(kView);
    glFinish();
}

void BM_TilemapView(benchmark::State& state)
{
    Scene scene;
    if (!scene.ok()) {
        state.SkipWithError("no headless OpenGL device");
        return;
    }
    scene.AddTilemap(0, 256);
    GR_D3D_Start_Frame();
    Graphics::Flush();
    const int batches = g_numVertexBatches, triangles = g_TrianglesDrawn;
    Frame();
    state.counters["batches_per_frame"] = g_numVertexBatches - batches;
    state.counters["vertices_per_frame"] = g_TrianglesDrawn - triangles;
    for (auto _ : state) Frame();
    GR_D3D_Finish_Frame(false);
}
BENCHMARK(BM_TilemapView)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_LayerRoom(benchmark::State& state)
{
    Scene scene;
    if (!scene.ok()) {
        state.SkipWithError("no headless OpenGL device");
        return;
    }
    scene.AddInstances(1000, 4);
    scene.AddTilemap(50, 128);
    scene.AddTilemap(250, 128);
    GR_D3D_Start_Frame();
    for (auto _ : state) Frame();
    GR_D3D_Finish_Frame(false);
}
BENCHMARK(BM_LayerRoom)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace
