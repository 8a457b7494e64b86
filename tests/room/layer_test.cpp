// Layers of layer-format rooms: read from packer-made game data, damaged
// layer records refused, rooms' layer lists, dynamic layers and instances
// on layers, the cell operations of tilemaps, and the tile blocks of legacy
// tile sets.
#include <cstring>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "draw/background.h"
#include "draw/sprite.h"
#include "game_bytes.h"
#include "gamepack.h"
#include "room/layer_load.h"
#include "room/layer_manager.h"
#include "room/tilemap.h"
#include "config/frame_clock.h"
#include "room_fixture.h"

namespace {

using Bytes = std::vector<uint8_t>;

bool FindChunk(const Bytes& file, const char* tag, size_t& body, uint32_t& length)
{
    for (size_t at = 8; at + 8 <= file.size();) {
        uint32_t size;
        std::memcpy(&size, file.data() + at + 4, 4);
        if (std::memcmp(file.data() + at, tag, 4) == 0) {
            body = at + 8;
            length = size;
            return true;
        }
        at += 8 + size;
    }
    return false;
}

// One room with a layer of each type, two of them at one depth.
const char* kLayerGame = R"({"header": {"generation": 2, "max_instance_id": 100000},
  "rooms": [{"name": "rm_layers", "instances": [{"x": 1, "y": 2, "object": -1, "id": 100001}],
    "layers": [
      {"name": "Tiles", "id": 7, "type": "tilemap", "depth": 100, "x_offset": 16, "tile_set": 3,
       "width": 3, "height": 2, "cells": [1, 268435458, 3, 0, 536870913, 1073741826]},
      {"name": "Things", "id": 3, "type": "instances", "depth": -50, "instances": [100001, 100005]},
      {"name": "Sky", "id": 10, "type": "background", "depth": 1000, "visible": false,
       "background": {"sprite": 4, "htiled": true, "stretch": true, "colour": 2164195328}},
      {"name": "Props", "id": 5, "type": "assets", "depth": 100,
       "tiles": [{"x": 1, "sprite": 2, "width": 8, "height": 8}, {"x": 2}, {"x": 3, "colour": 2147483903}],
       "sprites": [{"name": "tree", "sprite": 6, "x": 40, "y": 50, "angle": 45}, {"sprite": 7}]},
      {"id": 4, "type": "none", "depth": 0}
    ]}]})";

class Layers : public room_test::RoomFixture {
protected:
    void SetUp() override
    {
        RoomFixture::SetUp();
        g_wadVersion = 15;
    }

    bool Pack(const std::string& json)
    {
        std::string error;
        if (!gamepack::PackJson(json, ".", m_file, error)) {
            ADD_FAILURE() << error;
            return false;
        }
        return FindChunk(m_file, "ROOM", m_body, m_length);
    }

    bool LoadPacked()
    {
        return test_support::LoadChunkBody(m_file, m_body, m_length, Room_Load);
    }

    uint32_t Peek(size_t at) const
    {
        uint32_t v;
        std::memcpy(&v, m_file.data() + at, 4);
        return v;
    }
    void Poke(size_t at, uint32_t v) { std::memcpy(m_file.data() + at, &v, 4); }

    // File offsets of the first room's layer list and of its layer records.
    uint32_t LayerList() const { return Peek(Peek(m_body + 4) + 88); }
    uint32_t LayerRecord(int i) const { return Peek(LayerList() + 4 + 4 * i); }

    static std::vector<int> Ids(CRoom* room)
    {
        std::vector<int> ids;
        for (CLayer* l = room->m_Layers.m_pFirst; l != nullptr; l = l->m_pNext) ids.push_back(l->m_id);
        return ids;
    }

    Bytes m_file;
    size_t m_body = 0;
    uint32_t m_length = 0;
};

TEST_F(Layers, ReadsEveryLayerTypeIntoTheTemplateRoom)
{
    ASSERT_TRUE(Pack(kLayerGame));
    ASSERT_TRUE(LoadPacked()) << Text();
    CRoom* room = Room_Data(0);
    ASSERT_NE(room, nullptr);
    // By depth; the two layers of depth 100 keep their file order.
    EXPECT_EQ(Ids(room), (std::vector<int>{3, 4, 7, 5, 10}));
    EXPECT_GE(CLayerManager::m_LayerIDWatermark, 10);

    CLayer* tiles = CLayerManager::GetLayerFromName(room, "TILES");
    ASSERT_NE(tiles, nullptr);
    EXPECT_EQ(tiles->m_xoffset, 16.0f);
    ASSERT_EQ(tiles->m_elements.m_Count, 1);
    auto* map = static_cast<CLayerTilemapElement*>(tiles->m_elements.m_pFirst);
    ASSERT_EQ(map->m_type, eLayerElement_Tilemap);
    EXPECT_EQ(map->m_name, "Tiles");
    EXPECT_EQ(map->m_backgroundIndex, 3);
    EXPECT_EQ(map->m_mapWidth, 3);
    EXPECT_EQ(map->m_mapHeight, 2);
    EXPECT_EQ(map->m_tiles, (std::vector<uint32_t>{1, 0x10000002, 3, 0, 0x20000001, 0x40000002}));
    EXPECT_EQ(map->m_tiledataMask, 0x7FFFFFFFu);

    CLayer* sky = CLayerManager::GetLayerFromID(room, 10);
    ASSERT_NE(sky, nullptr);
    EXPECT_FALSE(sky->m_visible);
    auto* bg = static_cast<CLayerBackgroundElement*>(sky->m_elements.m_pFirst);
    ASSERT_EQ(bg->m_type, eLayerElement_Background);
    ASSERT_NE(bg->m_pBackground, nullptr);
    EXPECT_EQ(bg->m_pBackground->m_index, 4);
    EXPECT_TRUE(bg->m_pBackground->m_htiled);
    EXPECT_FALSE(bg->m_pBackground->m_vtiled);
    EXPECT_TRUE(bg->m_pBackground->m_stretch);
    EXPECT_EQ(bg->m_pBackground->m_blend, 0xFF0000u);
    EXPECT_NEAR(bg->m_pBackground->m_alpha, 128 / 255.0, 1e-6);

    // The template lists an assets layer's elements in reverse file order:
    // sprites (last first), then tiles (last first).
    CLayer* props = CLayerManager::GetLayerFromID(room, 5);
    ASSERT_NE(props, nullptr);
    std::vector<int> kinds;
    for (CLayerElementBase* e = props->m_elements.m_pFirst; e != nullptr; e = e->m_pNext) kinds.push_back(e->m_type);
    EXPECT_EQ(kinds, (std::vector<int>{4, 4, 7, 7, 7}));
    auto* tree = static_cast<CLayerSpriteElement*>(props->m_elements.m_pFirst->m_pNext);
    EXPECT_EQ(tree->m_name, "tree");
    EXPECT_EQ(tree->m_x, 40.0f);
    EXPECT_EQ(tree->m_angle, 45.0f);
    auto* lastTile = static_cast<CLayerTileElement*>(props->m_elements.m_pFirst->m_pNext->m_pNext);
    EXPECT_EQ(lastTile->m_x, 3.0f);
    EXPECT_TRUE(lastTile->m_visible);
    EXPECT_EQ(lastTile->m_blend, 0xFFu);
    EXPECT_NEAR(lastTile->m_alpha, 128 / 255.0, 1e-6);

    // The live copy lists them in file order, with the same element ids.
    CRoom live;
    live.Assign(room, false);
    CLayer* copied = CLayerManager::GetLayerFromID(&live, 5);
    ASSERT_NE(copied, nullptr);
    EXPECT_EQ(static_cast<CLayerTileElement*>(copied->m_elements.m_pFirst)->m_x, 1.0f);
    EXPECT_EQ(copied->m_elements.m_pLast->m_id, props->m_elements.m_pFirst->m_id);
    EXPECT_EQ(CLayerManager::GetElementFromID(&live, map->m_id)->m_type, eLayerElement_Tilemap);

    CLayer* things = CLayerManager::GetLayerFromID(room, 3);
    ASSERT_NE(things, nullptr);
    EXPECT_EQ(things->m_elements.m_Count, 2);
    EXPECT_EQ(CLayerManager::GetLayerIDForInstance(room, 100005), 3);
}

// Every count, offset and size of a layer record is checked against the
// ROOM chunk: a damaged one refuses the chunk with a line on the console
// (and standard error) and loads no room, never reading outside the file.
TEST_F(Layers, RefusesLayerRecordsThatReachOutsideTheChunk)
{
    struct Damage {
        const char* what;
        int layer;      // -1: the list itself
        uint32_t at;    // offset inside the record (or list)
        uint32_t value;
    };
    const Damage cases[] = {
        {"layer count past the chunk", -1, 0, 0x10000000},
        {"negative layer count", -1, 0, 0x80000000},
        {"layer record past the file", -1, 4, 0x7FFFFFF0},
        {"layer record offset 0", -1, 4, 0},
        {"layer name past the file", 0, 0, 0x7FFFFFF0},
        {"tilemap larger than the chunk", 0, 40, 0x10000},
        {"tilemap of negative width", 0, 40, 0xFFFFFFFF},
        {"tilemap width x height overflowing 32 bits", 0, 44, 0x40000000},
        {"instance count past the chunk", 1, 36, 0x3FFFFFFF},
        {"tile list past the file", 3, 36, 0x7FFFFFF0},
        {"sprite list past the file", 3, 40, 0xFFFFFFF0},
    };
    for (const Damage& d : cases) {
        SCOPED_TRACE(d.what);
        ASSERT_TRUE(Pack(kLayerGame));
        Poke((d.layer < 0 ? LayerList() : LayerRecord(d.layer)) + d.at, d.value);
        lines.clear();
        EXPECT_FALSE(LoadPacked());
        EXPECT_NE(Text().find("Game data: chunk ROOM: room 0"), std::string::npos) << Text();
        EXPECT_EQ(Room_Number(), 0);
    }
    // A tile record and a sprite record aimed past the chunk's end.
    for (int list : {36, 40}) {
        ASSERT_TRUE(Pack(kLayerGame));
        const uint32_t entries = Peek(LayerRecord(3) + list);
        Poke(entries + 4, static_cast<uint32_t>(m_body + m_length - 8));
        lines.clear();
        EXPECT_FALSE(LoadPacked());
        EXPECT_NE(Text().find("lies outside the chunk"), std::string::npos) << Text();
    }
}

TEST_F(Layers, LayersKeepDepthOrderAndDynamicLayersComeAndGo)
{
    CRoom room;
    CLayer* a = CLayerManager::AddLayer(&room, 10, "a");
    CLayer* b = CLayerManager::AddLayer(&room, 10, "b");
    CLayer* c = CLayerManager::AddLayer(&room, 5, "c");
    EXPECT_EQ(Ids(&room), (std::vector<int>{c->m_id, a->m_id, b->m_id}));
    EXPECT_EQ(b->m_id, a->m_id + 1);
    // Deeper: after the layers of equal depth; shallower: before them.
    CLayerManager::ChangeLayerDepth(&room, c, 10, false);
    EXPECT_EQ(Ids(&room), (std::vector<int>{a->m_id, b->m_id, c->m_id}));
    CLayerManager::ChangeLayerDepth(&room, c, 20, false);
    CLayerManager::ChangeLayerDepth(&room, c, 10, false);
    EXPECT_EQ(Ids(&room), (std::vector<int>{c->m_id, a->m_id, b->m_id}));

    // An element of a dynamic layer: removing the last one removes the layer
    // when asked to.
    for (bool removeEmpty : {false, true}) {
        auto* e = CLayerManager::GetNewSpriteElement();
        const int id = CLayerManager::AddNewElementAtDepth(&room, 33, e, false, true);
        CLayer* dynamic = CLayerManager::GetLayerWithDepth(&room, 33, true);
        ASSERT_NE(dynamic, nullptr);
        EXPECT_TRUE(dynamic->m_dynamic);
        EXPECT_EQ(CLayerManager::GetElementFromID(&room, id), e);
        CLayerManager::RemoveElement(&room, id, removeEmpty, false);
        EXPECT_EQ(CLayerManager::GetElementFromID(&room, id), nullptr);
        EXPECT_EQ(CLayerManager::GetLayerWithDepth(&room, 33, true) != nullptr, !removeEmpty);
    }
    EXPECT_EQ(CLayerManager::AddNewElementAtDepth(&room, 77, CLayerManager::GetNewTileElement(), false, false), -1);
}

// The look-ups hold every id a file can give, -1 included.
TEST_F(Layers, LookupsHoldTheIdMinusOne)
{
    CRoom room;
    CLayer* layer = CLayerManager::AddLayer(&room, 0, "x");
    room.m_Layers.m_LayerLookup.Delete(layer->m_id);
    layer->m_id = -1;
    room.m_Layers.m_LayerLookup.Insert(-1, layer);
    EXPECT_EQ(CLayerManager::GetLayerFromID(&room, -1), layer);
    auto* e = CLayerManager::GetNewInstanceElement();
    e->m_instanceID = -1;
    CLayerManager::AddNewElement(&room, layer, e, false);
    EXPECT_EQ(CLayerManager::GetLayerIDForInstance(&room, -1), -1);
    EXPECT_EQ(e->m_pLayer, layer);
    CLayerInstanceElement* found = nullptr;
    EXPECT_TRUE(room.m_Layers.m_InstanceElementLookup.FindValue(-1, &found));
    EXPECT_EQ(found, e);
}

TEST_F(Layers, InstancesGoToDynamicLayersByTruncatedDepth)
{
    g_isOrvex = true;
    CRoom room;
    Run_Room = &room;
    CLayerManager::AddLayer(&room, 100, "named");
    CInstance* first = room.AddInstance(0, 0, 0, -1);
    first->i_depth = 100.7f;
    CLayerManager::RemoveInstance(&room, first);
    CLayerManager::AddInstance(&room, first);
    CLayer* onto = CLayerManager::GetLayerFromID(&room, first->i_layer);
    ASSERT_NE(onto, nullptr);
    EXPECT_TRUE(onto->m_dynamic);
    EXPECT_EQ(onto->m_depth, 100);
    EXPECT_TRUE(first->i_onlayer);

    CInstance* second = room.AddInstance(0, 0, 100, -1);
    EXPECT_EQ(second->i_layer, first->i_layer);
    // Deactivating moves its element behind the others; reactivating back.
    second->SetDeactivated(true);
    EXPECT_EQ(static_cast<CLayerInstanceElement*>(onto->m_elements.m_pLast)->m_pInstance, second);
    second->SetDeactivated(false);
    EXPECT_EQ(static_cast<CLayerInstanceElement*>(onto->m_elements.m_pFirst)->m_pInstance, second);

    // Deleting both removes the dynamic layer; the named one stays.
    const int dynamicId = onto->m_id;
    room.DeleteInstance(first);
    room.DeleteInstance(second);
    EXPECT_EQ(CLayerManager::GetLayerFromID(&room, dynamicId), nullptr);
    EXPECT_NE(CLayerManager::GetLayerFromName(&room, "named"), nullptr);
    Run_Room = nullptr;
}

// A new depth moves a lone instance's dynamic layer itself, or (moving
// deeper) merges it into the dynamic layer already at that depth; one of
// two instances moves alone.
TEST_F(Layers, DepthChangesMoveDynamicLayersOrTheInstance)
{
    g_isOrvex = true;
    CRoom room;
    Run_Room = &room;
    CInstance* a = room.AddInstance(0, 0, 10, -1);
    const int layerA = a->i_layer;
    a->i_depth = 20;
    CLayerManager::ChangeInstanceDepth(&room, a);
    EXPECT_EQ(a->i_layer, layerA);
    EXPECT_EQ(CLayerManager::GetLayerFromID(&room, layerA)->m_depth, 20);

    CInstance* b = room.AddInstance(0, 0, 5, -1);
    const int layerB = b->i_layer;
    b->i_depth = 20;
    CLayerManager::ChangeInstanceDepth(&room, b);
    EXPECT_EQ(b->i_layer, layerA);
    EXPECT_EQ(CLayerManager::GetLayerFromID(&room, layerB), nullptr);
    EXPECT_EQ(CLayerManager::GetLayerFromID(&room, layerA)->m_elements.m_Count, 2);

    b->i_depth = 40;
    CLayerManager::ChangeInstanceDepth(&room, b);
    EXPECT_NE(b->i_layer, layerA);
    EXPECT_EQ(CLayerManager::GetLayerFromID(&room, b->i_layer)->m_depth, 40);
    EXPECT_EQ(CLayerManager::GetLayerFromID(&room, layerA)->m_elements.m_Count, 1);
    Run_Room = nullptr;
}

// Cell writes are checked against the map and the tile set's count;
// clearing answers whether it cleared.
TEST_F(Layers, TilemapCellsAndClear)
{
    CLayerTilemapElement map;
    map.m_backgroundIndex = -1;  // no tile set: no index check
    map.m_mapWidth = 3;
    map.m_mapHeight = 2;
    map.m_tiles.assign(6, 0);
    EXPECT_EQ(Tilemap_Set(&map, 0x10000003, 2, 1), TilemapWrite::Written);
    uint32_t word = 0;
    ASSERT_TRUE(Tilemap_Get(&map, 2, 1, word));
    EXPECT_EQ(word, 0x10000003u);
    EXPECT_EQ(Tilemap_Set(&map, 1, 3, 0), TilemapWrite::OutsideMap);
    EXPECT_EQ(Tilemap_Set(&map, 1, 0, -1), TilemapWrite::OutsideMap);
    EXPECT_FALSE(Tilemap_Get(&map, -1, 0, word));

    EXPECT_TRUE(Tilemap_Clear(&map, 0x20000005));
    EXPECT_EQ(map.m_tiles, std::vector<uint32_t>(6, 0x20000005));
    CLayerTilemapElement empty;
    EXPECT_FALSE(Tilemap_Clear(&empty, 1));

    EXPECT_EQ(TileSetIndex(0x20000005, 7), 0x20000007u);
    EXPECT_EQ(TileSetIndex(0, 1u << 19), 1u << 19);
    EXPECT_EQ(TileIndex(0x80000005), 5u);
}

// Each step moves a layer by its speeds and animates its elements: sprite
// and background elements over their sprite's frames (per game frame or per
// second at the game's rate, one wrap a step), tilemaps at their tile set's
// frame time, wrapped at its frames per tile.
TEST_F(Layers, EachStepAnimatesElementsAndTilemaps)
{
    g_isOrvex = true;
    const double savedRate = g_GameTimer.m_rate;
    g_GameTimer.SetFrameRate(50);
    Sprite_Init();
    Background_Init();
    const int sprite = Sprite_AddEmpty();
    Sprite_Data(sprite)->m_numb = 4;
    const int tileSet = Background_AddEmpty();
    Background_Data(tileSet)->m_framesPerTile = 4;
    Background_Data(tileSet)->m_frameTime = 40000;  // 25 frames a second: half a frame a step

    CRoom room;
    CLayer* layer = CLayerManager::AddLayer(&room, 0, "a");
    layer->m_hspeed = 2;
    auto* perFrame = CLayerManager::GetNewSpriteElement();
    perFrame->m_spriteIndex = sprite;
    perFrame->m_speedType = 1;
    auto* perSecond = CLayerManager::GetNewSpriteElement();
    perSecond->m_spriteIndex = sprite;
    perSecond->m_imageSpeed = 25;
    auto* background = CLayerManager::GetNewBackgroundElement();
    background->m_pBackground = std::make_unique<CBackZV2>();
    background->m_pBackground->m_index = sprite;
    background->m_pBackground->m_speedType = 1;
    background->m_pBackground->m_imageSpeed = -1;
    auto* map = CLayerManager::GetNewTilemapElement();
    map->m_backgroundIndex = tileSet;
    for (CLayerElementBase* e : std::initializer_list<CLayerElementBase*>{perFrame, perSecond, background, map})
        CLayerManager::AddNewElement(&room, layer, e, true);

    struct Step {
        float perFrame, perSecond, background, tilemap;
    };
    const Step steps[] = {{1, 0.5f, 3, 0.5f}, {2, 1, 2, 1}, {3, 1.5f, 1, 1.5f}, {0, 2, 0, 2},
                          {1, 2.5f, 3, 2.5f}, {2, 3, 2, 3}, {3, 3.5f, 1, 3.5f}, {0, 0, 0, 0}};
    for (size_t i = 0; i < std::size(steps); ++i) {
        room.UpdateLayers();
        EXPECT_FLOAT_EQ(perFrame->m_imageIndex, steps[i].perFrame) << i;
        EXPECT_FLOAT_EQ(perSecond->m_imageIndex, steps[i].perSecond) << i;
        EXPECT_FLOAT_EQ(background->m_pBackground->m_imageIndex, steps[i].background) << i;
        EXPECT_FLOAT_EQ(map->m_animationFrame, steps[i].tilemap) << i;
    }
    EXPECT_EQ(layer->m_xoffset, 16);

    CLayerManager::CleanRoomLayers(&room);
    Background_Init();
    Sprite_Init();
    g_GameTimer.SetFrameRate(savedRate);
}

// A legacy tile set's 33 stored tiles become two blocks (32 and 1) when
// its room starts; a copy of the template has none until its own start, a
// copy of the running room has blocks of its own, already built; room end
// and removal give the blocks back to the pool.
TEST_F(Layers, LegacyTileSetsKeepTheirTilesInBlocksWhileTheRoomRuns)
{
    g_isOrvex = true;
    CRoom templ, live, copy;
    auto* set = CLayerManager::GetNewOldTilemapElement();
    std::vector<QXRoomTile> table;
    for (int k = 0; k < 33; ++k)
        table.push_back({k, 2 * k, 7, 1, 2, 3, 4, 50 + k, 900 + k, 1.5f, -1.0f, 0x80123456u});
    set->m_tileTable = table;
    CLayerManager::AddNewElement(&templ, CLayerManager::AddLayer(&templ, 5, "props"), set, false);
    EXPECT_TRUE(set->m_tiles.empty());

    auto setOf = [](CRoom& room) {
        CLayerElementBase* e = room.m_Layers.m_pFirst->m_elements.m_pFirst;
        EXPECT_EQ(e->m_type, eLayerElement_OldTilemap);
        return static_cast<CLayerOldTilemapElement*>(e);
    };
    LayerPool<CTileSlab>& pool = CLayerManager::ThePools().m_TilePool;
    for (CTileSlab* block : CLayerManager::GetTilesFromPool(1)) pool.Return(block);  // the pool is filled
    const size_t freeBlocks = pool.FreeCount();
    CLayerManager::DuplicateRoomLayers(&live, &templ);
    CLayerOldTilemapElement* running = setOf(live);
    EXPECT_FALSE(running->m_runtimeDataInitialised);
    CLayerManager::BuildRoomLayerRuntimeData(&live);
    ASSERT_TRUE(running->m_runtimeDataInitialised);
    EXPECT_EQ(running->m_numTiles, 33);
    ASSERT_EQ(running->m_tiles.size(), 2u);
    EXPECT_EQ(running->m_tiles[0]->m_count, 32);
    EXPECT_EQ(running->m_tiles[1]->m_count, 1);
    const RTile& last = running->m_tiles[1]->m_tiles[0];
    EXPECT_EQ(last.m_x, 32.0f);
    EXPECT_EQ(last.m_y, 64.0f);
    EXPECT_EQ(last.m_index, 7);
    EXPECT_EQ(last.m_depth, 82.0f);
    EXPECT_EQ(last.m_id, 932);
    EXPECT_EQ(last.m_xscale, 1.5f);
    EXPECT_EQ(last.m_yscale, -1.0f);
    EXPECT_EQ(last.m_blend, 0x123456);
    EXPECT_FLOAT_EQ(last.m_alpha, 128.0f / 255.0f);
    EXPECT_TRUE(last.m_visible);

    running->m_tiles[0]->m_tiles[5].m_visible = false;  // a change the copy keeps
    CLayerManager::DuplicateRoomLayers(&copy, &live);
    CLayerOldTilemapElement* copied = setOf(copy);
    EXPECT_TRUE(copied->m_runtimeDataInitialised);
    ASSERT_EQ(copied->m_tiles.size(), 2u);
    EXPECT_NE(copied->m_tiles[0], running->m_tiles[0]);
    EXPECT_FALSE(copied->m_tiles[0]->m_tiles[5].m_visible);
    EXPECT_EQ(copied->m_tiles[1]->m_tiles[0].m_id, 932);

    CLayerManager::CleanRoomLayerRuntimeData(&live);
    EXPECT_TRUE(running->m_tiles.empty());
    EXPECT_FALSE(running->m_runtimeDataInitialised);
    CLayerManager::RemoveElement(&copy, copied->m_id, false, false);
    EXPECT_EQ(pool.FreeCount(), freeBlocks);
    for (CRoom* room : {&templ, &live, &copy}) CLayerManager::CleanRoomLayers(room);
}

}  // namespace
