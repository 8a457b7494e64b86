// The room record of saved games: what a room writes and what reading it
// into a new room rebuilds, and damaged records refused without leaving
// anything behind.
#include <cctype>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "data/buffer.h"
#include "data/buffer_record.h"
#include "room/camera_manager.h"
#include "room/layer_manager.h"
#include "room_fixture.h"
#include "value/ref_string.h"

namespace {

using Bytes = std::vector<uint8_t>;

Bytes Save(CRoom& room)
{
    // The buffer grows as the room writes, so 256 is just a starting size. Tell() afterwards is
    // the number of bytes written, and the copy stops there, leaving out the unused rest.
    Buffer_Standard buffer(256, eBuffer_Format_Grow, 1);
    room.Serialise(&buffer);
    return Bytes(buffer.Data(), buffer.Data() + buffer.Tell());
}

// Reads the bytes from a buffer of exactly their size, as a load from a
// file does; *consumed is where the reading stopped.
bool Load(const Bytes& bytes, CRoom& room, bool currentRoom, int* consumed = nullptr)
{
    // A fixed buffer of the exact size has no spare bytes behind the record, so a read that goes
    // too far cannot be hidden by slack space.
    Buffer_Standard buffer(static_cast<int>(bytes.size()), eBuffer_Format_Fixed, 1);
    // An empty vector may return a null data(), which memcpy must not be given even for zero
    // bytes. The cut at 0 bytes takes this path.
    if (!bytes.empty()) std::memcpy(buffer.Data(), bytes.data(), bytes.size());
    const bool ok = room.DeSerialise(&buffer, currentRoom);
    if (consumed != nullptr) *consumed = buffer.Tell();
    return ok;
}

// Gives hand-written record parts the same treatment as Save: the callback writes into a growing
// buffer, and what it wrote comes back as bytes.
Bytes Written(const std::function<void(IBuffer*)>& write)
{
    Buffer_Standard buffer(64, eBuffer_Format_Grow, 1);
    write(&buffer);
    return Bytes(buffer.Data(), buffer.Data() + buffer.Tell());
}

// Free records of every pool the room record takes from: a read that gives
// all back leaves these as they were.
struct PoolLevels {
    size_t layers, backgrounds, sprites, tilemaps, tiles;
    // The defaulted comparison lets a test check five counts with one EXPECT_EQ.
    bool operator==(const PoolLevels&) const = default;
};

PoolLevels Levels()
{
    CLayerManager::Pools& p = CLayerManager::ThePools();
    return {p.m_LayerPool.FreeCount(), p.m_BackgroundElementPool.FreeCount(), p.m_SpriteElementPool.FreeCount(),
            p.m_TilemapElementPool.FreeCount(), p.m_TileElementPool.FreeCount()};
}

// Lists the elements from front to back. Since a new element goes to the front, this is the
// reverse of the order in which they were added.
std::vector<CLayerElementBase*> Elements(CLayer* layer)
{
    std::vector<CLayerElementBase*> list;
    for (CLayerElementBase* e = layer->m_elements.m_pFirst; e != nullptr; e = e->m_pNext) list.push_back(e);
    return list;
}

class RoomSave : public room_test::RoomFixture {
protected:
    static void MakeObjects()
    {
        // An object that already exists is kept, so calling this more than once does not replace
        // objects that instances may point to.
        if (Object_Data(0) == nullptr) Object_Create(0, "crate", -1);
        if (Object_Data(1) == nullptr) Object_Create(1, "lamp", -1);
    }

    void SetUp() override
    {
        RoomFixture::SetUp();
        g_isOrvex = true;
        g_CM.Clean();
        // Filled up front, so that no pool grows during a test and the free
        // counts show every record that was not given back.
        CLayerManager::Pools& p = CLayerManager::ThePools();
        Fill(p.m_LayerPool);
        Fill(p.m_BackgroundElementPool);
        Fill(p.m_SpriteElementPool);
        Fill(p.m_TilemapElementPool);
        Fill(p.m_TileElementPool);
    }

    template <typename T>
    static void Fill(LayerPool<T>& pool)
    {
        // Grows the pool just when fewer than 64 records are free. The tests take a handful of
        // each kind, for example two layers for the rich room and two more for its loaded copy.
        if (pool.FreeCount() < 64) pool.Grow(64);
    }

    void TearDown() override
    {
        // The cameras go before the base fixture is torn down, in the reverse of the order in
        // SetUp.
        g_CM.Clean();
        RoomFixture::TearDown();
    }

    // A layer-based room with a layer of every element kind the record
    // carries, two legacy tiles, a view on a live camera, and two active
    // instances and a deactivated one.
    void BuildRichRoom(CRoom& room)
    {
        // The objects have to exist first, because the instances below refer to them by the
        // indices 0 and 1.
        MakeObjects();
        room.AddInstance(10.0f, 20.0f, 0);
        room.AddInstance(30.0f, 40.0f, 1);
        room.AddInstance(50.0f, 60.0f, 0)->i_deactivated = 1;
        // The flag above is set directly on the instance, so the room has to update its lists
        // before the record is made from them.
        room.UpdateActive();
        room.m_pCaption = QXStrDup("Ash Hall");
        room.m_pCode = QXStrDup("");
        RTile tile;
        tile.m_index = 2;
        tile.m_width = 16;
        room.AddTile(tile);
        room.AddTile(tile);
        // The view gets the id of a camera that really exists, so that the cut test can check that
        // deleting a refused room does not delete the camera.
        room.m_Views[0].m_cameraID = g_CM.CreateCamera()->GetID();

        CLayer* back = CLayerManager::AddLayer(&room, 100, "Back");
        auto* background = CLayerManager::GetNewBackgroundElement();
        background->m_pBackground = std::make_unique<CBackZV2>();
        background->m_pBackground->m_index = 4;
        CLayerManager::AddNewElement(&room, back, background, false);
        auto* map = CLayerManager::GetNewTilemapElement();
        map->m_name = "Ground";
        map->m_mapWidth = 3;
        map->m_mapHeight = 2;
        // The cell list must hold width times height entries, here 3 x 2 = 6.
        map->m_tiles = {1, 2, 3, 0x10000004, 5, 6};
        CLayerManager::AddNewElement(&room, back, map, false);
        CLayer* front = CLayerManager::AddLayer(&room, -10, "Front");
        // Sprites and tile elements are added in turn, so the kinds are mixed on the layer
        // although the record groups them by kind.
        for (int i = 0; i < 2; ++i) {
            auto* sprite = CLayerManager::GetNewSpriteElement();
            sprite->m_spriteIndex = 7 + i;
            CLayerManager::AddNewElement(&room, front, sprite, false);
            auto* tileElement = CLayerManager::GetNewTileElement();
            tileElement->m_index = 9 + i;
            CLayerManager::AddNewElement(&room, front, tileElement, false);
        }
    }
};

TEST_F(RoomSave, PropertiesBackgroundsAndViewsComeBackAndViewPositionsLoseTheirFractions)
{
    CRoom saved;
    saved.m_pCaption = QXStrDup("Cinder Gate");
    saved.m_pCode = QXStrDup("zvl_Room_cinder_Create");
    saved.m_Width = 1920;
    saved.m_Height = 1088;
    saved.m_Speed = 60;
    saved.m_Persistent = true;
    saved.m_Colour = 0x80FF0011u;  // above the s32 range: written as u32
    saved.m_ShowColour = false;
    // Both clear flags are set here and expected to be false after the load: they are not among
    // the six properties in the record, so the new room keeps its own values.
    saved.m_ClearDisplayBuffer = true;
    saved.m_ClearViewBackground = true;
    // A slot in the middle is filled, here 3 and for the views 2, so that a record read one slot
    // off would show. Untouched slots are checked for their defaults.
    CBackZV& bg = saved.m_Backgrounds[3];
    bg.m_visible = true;
    bg.m_foreground = true;
    bg.m_index = 12;
    bg.m_x = -4.25f;
    bg.m_y = 8.5f;
    bg.m_htiled = false;
    bg.m_hspeed = 0.5f;
    bg.m_vspeed = -1.5f;
    bg.m_xscale = 2.0f;
    bg.m_yscale = 0.25f;
    bg.m_blend = 0x00FF8040u;
    bg.m_alpha = 0.75f;
    saved.m_EnableViews = true;
    CViewZV& view = saved.m_Views[2];
    view.m_visible = true;
    view.m_xview = 10.75f;
    view.m_yview = -3.5f;  // toward zero: -3
    // View positions and sizes are written as whole numbers, so 320.9 comes back as 320. The angle
    // keeps its fraction.
    view.m_wview = 320.9f;
    view.m_hview = 180.0f;
    view.m_xport = 5;
    view.m_yport = 6;
    view.m_wport = 960;
    view.m_hport = 540;
    view.m_angle = 12.5f;
    view.m_hborder = 64;
    view.m_vborder = 48;
    view.m_hspeed = 3;
    view.m_vspeed = 4;
    view.m_object = 100017;
    view.m_surfaceID = 2;
    // No camera 6 is made in this test: the record carries the number alone, and reading it does
    // not need the camera to exist.
    view.m_cameraID = 6;
    const Bytes record = Save(saved);

    CRoom room;
    int consumed = 0;
    ASSERT_TRUE(Load(record, room, false, &consumed));
    // Reading has to stop exactly at the end. A value too many or too few would shift whatever
    // follows the room in a saved game.
    EXPECT_EQ(consumed, static_cast<int>(record.size()));
    EXPECT_STREQ(room.m_pCaption, "Cinder Gate");
    EXPECT_STREQ(room.m_pCode, "zvl_Room_cinder_Create");
    EXPECT_NE(room.m_pCaption, saved.m_pCaption);  // owned copies
    EXPECT_EQ(room.m_Width, 1920);
    EXPECT_EQ(room.m_Height, 1088);
    EXPECT_EQ(room.m_Speed, 60);
    EXPECT_TRUE(room.m_Persistent);
    EXPECT_EQ(room.m_Colour, 0x80FF0011u);
    EXPECT_FALSE(room.m_ShowColour);
    EXPECT_FALSE(room.m_ClearDisplayBuffer);
    EXPECT_FALSE(room.m_ClearViewBackground);

    const CBackZV& b = room.m_Backgrounds[3];
    EXPECT_TRUE(b.m_visible);
    EXPECT_TRUE(b.m_foreground);
    EXPECT_EQ(b.m_index, 12);
    EXPECT_EQ(b.m_x, -4.25f);
    EXPECT_EQ(b.m_y, 8.5f);
    EXPECT_FALSE(b.m_htiled);
    EXPECT_TRUE(b.m_vtiled);
    EXPECT_EQ(b.m_hspeed, 0.5f);
    EXPECT_EQ(b.m_vspeed, -1.5f);
    EXPECT_EQ(b.m_xscale, 2.0f);
    EXPECT_EQ(b.m_yscale, 0.25f);
    EXPECT_EQ(b.m_blend, 0x00FF8040u);
    EXPECT_EQ(b.m_alpha, 0.75f);
    EXPECT_EQ(room.m_Backgrounds[0].m_index, -1);

    EXPECT_TRUE(room.m_EnableViews);
    const CViewZV& v = room.m_Views[2];
    EXPECT_TRUE(v.m_visible);
    EXPECT_EQ(v.m_xview, 10.0f);
    EXPECT_EQ(v.m_yview, -3.0f);
    EXPECT_EQ(v.m_wview, 320.0f);
    EXPECT_EQ(v.m_hview, 180.0f);
    EXPECT_EQ(v.m_xport, 5);
    EXPECT_EQ(v.m_yport, 6);
    EXPECT_EQ(v.m_wport, 960);
    EXPECT_EQ(v.m_hport, 540);
    EXPECT_EQ(v.m_angle, 12.5f);
    EXPECT_EQ(v.m_hborder, 64);
    EXPECT_EQ(v.m_vborder, 48);
    EXPECT_EQ(v.m_hspeed, 3);
    EXPECT_EQ(v.m_vspeed, 4);
    EXPECT_EQ(v.m_object, 100017);
    EXPECT_EQ(v.m_surfaceID, 2);
    EXPECT_EQ(v.m_cameraID, 6);
    EXPECT_FALSE(room.m_Views[1].m_visible);
    EXPECT_EQ(room.m_Views[1].m_wview, 640.0f);
}

TEST_F(RoomSave, AnEmptyRoomIsItsPropertiesTheSlotsAndFourZeroCounts)
{
    CRoom empty;
    const Bytes record = Save(empty);
    // Caption and code text as empty texts (1 byte each), six 4-byte
    // properties, 8 background records of 13 values, the views flag, 8 view
    // records of 17 values, then the tile, layer, active and deactivated
    // instance counts.
    const size_t expected = 1 + 6 * 4 + 1 + 8 * 13 * 4 + 4 + 8 * 17 * 4 + 4 * 4;
    ASSERT_EQ(record.size(), expected);
    // The last 16 bytes are the four counts. The hand-written records below rely on this: they cut
    // those 16 bytes off and put their own tail there.
    EXPECT_EQ(Bytes(record.end() - 16, record.end()), Bytes(16, 0));
    CRoom room;
    EXPECT_TRUE(Load(record, room, true));
    EXPECT_EQ(room.m_Tiles.size(), 0u);
    EXPECT_EQ(room.m_Layers.m_Count, 0);
    EXPECT_EQ(room.m_Active.m_Count, 0);
}

TEST_F(RoomSave, TilesKeepTheirIdsAndOrderAndTheTileCounterIsUnchanged)
{
    CRoom saved;
    // The tiles differ in x (0, 16.5, 33), index (3, 4, 5) and depth (1000, 999, 998), and the
    // middle one is hidden, so swapped tiles would be noticed.
    for (int i = 0; i < 3; ++i) {
        RTile tile;
        tile.m_x = 16.5f * static_cast<float>(i);
        tile.m_y = -8.0f;
        tile.m_index = 3 + i;
        tile.m_xo = 32;
        tile.m_yo = 48;
        tile.m_width = 16;
        tile.m_height = 24;
        tile.m_depth = 1000.0f - static_cast<float>(i);
        tile.m_xscale = 2.0f;
        tile.m_yscale = -1.0f;
        tile.m_blend = 0x00FF00;
        tile.m_alpha = 0.5f;
        tile.m_visible = i != 1;
        saved.AddTile(tile);
    }
    saved.DeleteTile(0);  // ids 10000002 and 10000003 remain
    const Bytes record = Save(saved);
    // The counter is noted after the save and before the load. Restored tiles bring their own ids,
    // so taking new ones from the counter would move it.
    const int32_t counter = room_maxtileid;

    CRoom room;
    ASSERT_TRUE(Load(record, room, false));
    EXPECT_EQ(room_maxtileid, counter);
    ASSERT_EQ(room.m_Tiles.size(), 2u);
    for (size_t i = 0; i < 2; ++i) {
        const RTile& a = saved.m_Tiles[i];
        const RTile& t = room.m_Tiles[i];
        EXPECT_EQ(t.m_id, a.m_id) << i;
        EXPECT_EQ(t.m_x, a.m_x);
        EXPECT_EQ(t.m_y, -8.0f);
        EXPECT_EQ(t.m_index, a.m_index);
        EXPECT_EQ(t.m_xo, 32);
        EXPECT_EQ(t.m_yo, 48);
        EXPECT_EQ(t.m_width, 16);
        EXPECT_EQ(t.m_height, 24);
        EXPECT_EQ(t.m_depth, a.m_depth);
        EXPECT_EQ(t.m_xscale, 2.0f);
        EXPECT_EQ(t.m_yscale, -1.0f);
        EXPECT_EQ(t.m_blend, 0x00FF00);
        EXPECT_EQ(t.m_alpha, 0.5f);
        EXPECT_EQ(t.m_visible, a.m_visible);
    }
    EXPECT_EQ(room.m_Tiles[0].m_id, 10000002);
    // FindTile returns the position in the list, not the id: with the first tile deleted, 10000003
    // sits at 1.
    EXPECT_EQ(room.FindTile(10000003), 1);
}

TEST_F(RoomSave, LayersKeepTheirIdsAndElementsComeBackReversedWithNewIds)
{
    CRoom saved;
    CLayer* back = CLayerManager::AddLayer(&saved, 200, "Back");
    back->m_xoffset = 1.5f;
    back->m_yoffset = -2.5f;
    back->m_hspeed = 0.25f;
    back->m_vspeed = -0.75f;
    back->m_visible = false;
    back->m_beginScript = 11;
    back->m_endScript = 12;
    back->m_shaderID = 3;
    // This layer is added second, but the list runs from the lowest depth up, so -40 comes before
    // 200 in the loaded room as well.
    CLayer* dynamic = CLayerManager::AddDynamicLayer(&saved, -40);

    // Front to back on the back layer: T1, T2, S1, S2, the tilemap, B1, B2
    // (each element added goes to the front).
    auto addBackground = [&](int index) {
        auto* e = CLayerManager::GetNewBackgroundElement();
        e->m_pBackground = std::make_unique<CBackZV2>();
        CBackZV2& s = *e->m_pBackground;
        s.m_visible = true;
        // Of the two backgrounds, the one with index 2 is the foreground one. After the reversal
        // it comes first of its kind, and the foreground check at the end of the test looks at it.
        s.m_foreground = index == 2;
        s.m_index = index;
        s.m_htiled = true;
        s.m_xscale = 1.5f;
        s.m_yscale = 0.5f;
        s.m_stretch = true;
        s.m_blend = 0x123456;
        s.m_alpha = 0.25f;
        s.m_imageIndex = 2.0f;
        s.m_imageSpeed = 15.0f;
        s.m_speedType = 1;
        CLayerManager::AddNewElement(&saved, back, e, false);
    };
    // Index 2 goes in before index 1, so that 1 ends up in front. The sprites and tiles below
    // follow the same pattern.
    addBackground(2);
    addBackground(1);
    auto* map = CLayerManager::GetNewTilemapElement();
    map->m_name = "Ground";
    map->m_backgroundIndex = 5;
    map->m_x = 32.0f;
    map->m_y = 64.0f;
    map->m_mapWidth = 3;
    map->m_mapHeight = 2;
    map->m_animationFrame = 1.0f;
    // Some cells use the high bits, up to 0xFFFFFFFF, to show that full 32-bit values come back
    // and that the mask is not applied to them by saving or loading.
    map->m_tiles = {1, 0x10000002, 3, 0x80000000, 5, 0xFFFFFFFF};
    map->m_tiledataMask = 0x7FFFF;
    CLayerManager::AddNewElement(&saved, back, map, false);
    auto addSprite = [&](int index, float frame) {
        auto* e = CLayerManager::GetNewSpriteElement();
        e->m_spriteIndex = index;
        e->m_imageIndex = frame;
        e->m_imageSpeed = 0.5f;
        e->m_speedType = 1;
        e->m_xscale = -1.0f;
        e->m_yscale = 2.0f;
        e->m_angle = 90.0f;
        e->m_blend = 0xFFFFFFFF;
        e->m_alpha = 0.5f;
        e->m_x = 100.0f + static_cast<float>(index);
        e->m_y = 50.0f;
        CLayerManager::AddNewElement(&saved, back, e, false);
    };
    addSprite(2, 0.0f);
    addSprite(1, 3.5f);
    auto addTile = [&](int index) {
        auto* e = CLayerManager::GetNewTileElement();
        e->m_visible = true;
        e->m_index = index;
        e->m_x = 8.0f * static_cast<float>(index);
        e->m_y = 4.0f;
        e->m_width = 16;
        e->m_height = 32;
        e->m_xscale = 3.0f;
        e->m_yscale = 4.0f;
        e->m_reserved = 7.0f;
        e->m_blend = 0x80FFFFFF;
        e->m_alpha = 0.125f;
        e->m_xo = 48;
        e->m_yo = 64;
        CLayerManager::AddNewElement(&saved, back, e, false);
    };
    addTile(2);
    addTile(1);
    // The ids are noted before the load, to check later that the loaded elements do not carry
    // them.
    const std::vector<CLayerElementBase*> savedOrder = Elements(back);
    std::vector<int32_t> oldIds;
    for (CLayerElementBase* e : savedOrder) oldIds.push_back(e->m_id);
    const Bytes record = Save(saved);

    CRoom room;
    int consumed = 0;
    ASSERT_TRUE(Load(record, room, false, &consumed));
    EXPECT_EQ(consumed, static_cast<int>(record.size()));
    ASSERT_EQ(room.m_Layers.m_Count, 2);
    CLayer* first = room.m_Layers.m_pFirst;
    CLayer* second = first->m_pNext;
    EXPECT_EQ(first->m_id, dynamic->m_id);
    EXPECT_EQ(first->m_depth, -40);
    EXPECT_TRUE(first->m_dynamic);
    EXPECT_EQ(first->m_elements.m_Count, 0);
    EXPECT_EQ(second->m_id, back->m_id);
    EXPECT_EQ(CLayerManager::GetLayerFromID(&room, back->m_id), second);
    EXPECT_EQ(second->m_name, "Back");
    EXPECT_EQ(second->m_depth, 200);
    EXPECT_EQ(second->m_xoffset, 1.5f);
    EXPECT_EQ(second->m_yoffset, -2.5f);
    EXPECT_EQ(second->m_hspeed, 0.25f);
    EXPECT_EQ(second->m_vspeed, -0.75f);
    EXPECT_FALSE(second->m_visible);
    EXPECT_FALSE(second->m_dynamic);
    EXPECT_EQ(second->m_beginScript, 11);
    EXPECT_EQ(second->m_endScript, 12);
    EXPECT_EQ(second->m_shaderID, 3);

    // Tiles first, then sprites, tilemaps and backgrounds, each kind in the
    // reverse of its saved order.
    const std::vector<CLayerElementBase*> loaded = Elements(second);
    ASSERT_EQ(loaded.size(), 7u);
    const int expectedTypes[] = {eLayerElement_Tile,    eLayerElement_Tile,       eLayerElement_Sprite,
                                 eLayerElement_Sprite,  eLayerElement_Tilemap,    eLayerElement_Background,
                                 eLayerElement_Background};
    // The record holds backgrounds, tilemaps, sprites and tile elements in that order, each kind
    // from front to back. The reader puts each one at the front, so the kind read last ends up
    // first and its members are turned round: T1, T2 becomes T2, T1.
    const int expectedIndex[] = {2, 1, 2, 1, 5, 2, 1};
    for (size_t i = 0; i < loaded.size(); ++i) {
        EXPECT_EQ(loaded[i]->m_type, expectedTypes[i]) << i;
        EXPECT_EQ(loaded[i]->m_pLayer, second);
        EXPECT_EQ(CLayerManager::GetElementFromID(&room, loaded[i]->m_id), loaded[i]);
        // A start value that matches no expected index.
        int index = -100;
        switch (loaded[i]->m_type) {
        case eLayerElement_Tile: index = static_cast<CLayerTileElement*>(loaded[i])->m_index; break;
        case eLayerElement_Sprite: index = static_cast<CLayerSpriteElement*>(loaded[i])->m_spriteIndex; break;
        case eLayerElement_Tilemap: index = static_cast<CLayerTilemapElement*>(loaded[i])->m_backgroundIndex; break;
        default: index = static_cast<CLayerBackgroundElement*>(loaded[i])->m_pBackground->m_index; break;
        }
        EXPECT_EQ(index, expectedIndex[i]) << i;
    }
    // Layers keep their ids but elements get new ones, so an element id remembered from before the
    // save finds nothing in the loaded room.
    for (int32_t old : oldIds) EXPECT_EQ(CLayerManager::GetElementFromID(&room, old), nullptr) << old;

    // Position 1 is T1 because of the reversal, so its x is 8 * 1. In the same way position 3 is
    // S1, with x 100 + 1.
    auto* t = static_cast<CLayerTileElement*>(loaded[1]);
    EXPECT_TRUE(t->m_visible);
    EXPECT_EQ(t->m_x, 8.0f);
    EXPECT_EQ(t->m_y, 4.0f);
    EXPECT_EQ(t->m_width, 16);
    EXPECT_EQ(t->m_height, 32);
    EXPECT_EQ(t->m_xscale, 3.0f);
    EXPECT_EQ(t->m_yscale, 4.0f);
    EXPECT_EQ(t->m_reserved, 7.0f);
    EXPECT_EQ(t->m_blend, 0x80FFFFFFu);
    EXPECT_EQ(t->m_alpha, 0.125f);
    EXPECT_EQ(t->m_xo, 48);
    EXPECT_EQ(t->m_yo, 64);

    // S1 was on frame 3.5: the frame is not part of the record.
    auto* s = static_cast<CLayerSpriteElement*>(loaded[3]);
    EXPECT_EQ(s->m_imageIndex, 0.0f);
    EXPECT_EQ(s->m_imageSpeed, 0.5f);
    EXPECT_EQ(s->m_speedType, 1);
    EXPECT_EQ(s->m_xscale, -1.0f);
    EXPECT_EQ(s->m_yscale, 2.0f);
    EXPECT_EQ(s->m_angle, 90.0f);
    EXPECT_EQ(s->m_blend, 0xFFFFFFFFu);
    EXPECT_EQ(s->m_alpha, 0.5f);
    EXPECT_EQ(s->m_x, 101.0f);
    EXPECT_EQ(s->m_y, 50.0f);

    auto* m = static_cast<CLayerTilemapElement*>(loaded[4]);
    EXPECT_EQ(m->m_name, "Ground");
    EXPECT_EQ(CLayerManager::GetElementFromName(&room, "Ground"), m);
    EXPECT_EQ(m->m_x, 32.0f);
    EXPECT_EQ(m->m_y, 64.0f);
    EXPECT_EQ(m->m_mapWidth, 3);
    EXPECT_EQ(m->m_mapHeight, 2);
    EXPECT_EQ(m->m_animationFrame, 1.0f);
    EXPECT_EQ(m->m_tiles, (std::vector<uint32_t>{1, 0x10000002, 3, 0x80000000, 5, 0xFFFFFFFF}));
    EXPECT_EQ(m->m_tiledataMask, 0x7FFFFu);

    const CBackZV2& b = *static_cast<CLayerBackgroundElement*>(loaded[5])->m_pBackground;
    EXPECT_TRUE(b.m_visible);
    EXPECT_TRUE(b.m_foreground);
    EXPECT_TRUE(b.m_htiled);
    // The saving side did not set vertical tiling, so this is the default of CBackZV2. It differs
    // from CBackZV, whose default is true.
    EXPECT_FALSE(b.m_vtiled);
    EXPECT_EQ(b.m_xscale, 1.5f);
    EXPECT_EQ(b.m_yscale, 0.5f);
    EXPECT_TRUE(b.m_stretch);
    EXPECT_EQ(b.m_blend, 0x123456u);
    EXPECT_EQ(b.m_alpha, 0.25f);
    EXPECT_EQ(b.m_imageIndex, 2.0f);
    EXPECT_EQ(b.m_imageSpeed, 15.0f);
    EXPECT_EQ(b.m_speedType, 1);
}

TEST_F(RoomSave, ALoadInANewRunNeverHandsOutARestoredLayerIdAgain)
{
    // Both statics are set back so that the ids in this test are known, whatever ran before it.
    CLayerManager::m_CurrentLayerID = 0;
    CLayerManager::m_LayerIDWatermark = 0;
    CRoom saved;
    for (int depth : {0, 10, 20}) CLayerManager::AddLayer(&saved, depth, nullptr);  // ids 1 to 3
    const Bytes record = Save(saved);

    // A new run: the counter starts again.
    CLayerManager::m_CurrentLayerID = 0;
    CRoom room;
    ASSERT_TRUE(Load(record, room, true));
    const int made = CLayerManager::AddLayer(&room, 30, nullptr)->m_id;
    // The counter was at 0 before the load, so without taking the restored ids into account the
    // new layer would get id 1 and clash with a restored one.
    EXPECT_EQ(made, 4);
    // Ids 1, 2 and 3 were made at depths 0, 10 and 20, which is (id - 1) * 10. Finding them also
    // shows that the new layer took none of their places.
    for (int id : {1, 2, 3}) EXPECT_EQ(CLayerManager::GetLayerFromID(&room, id)->m_depth, (id - 1) * 10);
}

TEST_F(RoomSave, APhysicsRoomEndsTheGameAndIsWrittenAllTheSame)
{
    CRoom plain;
    BuildRichRoom(plain);
    // The same room is saved first without physics, as the record to compare with.
    const Bytes withoutPhysics = Save(plain);
    plain.m_PhysicsWorld = true;
    plain.m_PhysicsGravityY = 10;
    testing::internal::CaptureStderr();
    const Bytes record = Save(plain);
    testing::internal::GetCapturedStderr();
    EXPECT_TRUE(aborterror);
    ASSERT_NE(Display_Error_Message, nullptr);
    EXPECT_STREQ(Display_Error_Message->get(), "ERROR: game_save unavailable for rooms using physics");
    // Equal bytes mean that neither the physics flag nor the gravity is in the record, and that
    // the error does not cut the writing short.
    EXPECT_EQ(record, withoutPhysics);
}

TEST_F(RoomSave, EveryCutOfARecordIsRefusedAndGivesEverythingBack)
{
    CRoom saved;
    BuildRichRoom(saved);
    const int camera = saved.m_Views[0].m_cameraID;
    const Bytes record = Save(saved);
    // The levels are taken while the saved room is alive and holding its own records, so a
    // difference later can come from the loaded room alone.
    const PoolLevels before = Levels();
    const int32_t counter = room_maxtileid;
    const int32_t mapped = CInstance::ms_ID2Instance.Count();
    const int32_t crates = Object_Data(0)->m_instances.Count();

    testing::internal::CaptureStderr();
    // The loop stops before the full size, so each length in it is a real cut, starting with no
    // bytes at all. The whole record is loaded once at the end to show that it was the cuts that
    // got refused.
    for (size_t cut = 0; cut < record.size(); ++cut) {
        auto room = std::make_unique<CRoom>();
        EXPECT_FALSE(Load(Bytes(record.begin(), record.begin() + static_cast<long>(cut)), *room, false)) << cut;
        // A refused room may still hold what it had read up to the failure. It has to be deleted
        // before the counts are compared.
        room.reset();
        EXPECT_EQ(Levels(), before) << cut;
        EXPECT_EQ(room_maxtileid, counter) << cut;
        EXPECT_EQ(CInstance::ms_ID2Instance.Count(), mapped) << cut;
        EXPECT_EQ(Object_Data(0)->m_instances.Count(), crates) << cut;
        // The view's camera is the running game's: the refused room leaves it.
        ASSERT_NE(g_CM.GetCamera(camera), nullptr) << cut;
    }
    const std::string err = testing::internal::GetCapturedStderr();
    // The message depends on where the cut falls. With no bytes at all there is not even the zero
    // that ends the caption.
    EXPECT_NE(err.find("Saved game: the room record is damaged (the caption runs past the end)."), std::string::npos);
    EXPECT_NE(err.find("Saved game: the room record is damaged (the views are cut short)."), std::string::npos);
    CRoom whole;
    EXPECT_TRUE(Load(record, whole, false));
}

TEST_F(RoomSave, InstancesOfARoomNotCurrentStayInItsListsOnly)
{
    MakeObjects();
    CRoom saved;
    // The form with four arguments takes the depth before the object, so this crate has depth 5
    // and object 0. The next instance is at depth -5 and uses object 1.
    CInstance* crate = saved.AddInstance(10.0f, 20.0f, 5, 0);
    saved.AddInstance(30.5f, 40.0f, -5, 1)->i_imageblend = 0x00FF00;
    CInstance* parked = saved.AddInstance(50.0f, 60.0f, 0, 0);
    parked->i_deactivated = 1;
    saved.UpdateActive();
    const Bytes record = Save(saved);
    // Deleting it after the save leaves 100003 without an owner, so the lookup below would find
    // the loaded copy if the load had entered it in the map.
    saved.DeleteInstance(parked);  // its id is now free in the running game
    // These counts come after the deletion, since it changes the map as well.
    const int32_t mapped = CInstance::ms_ID2Instance.Count();
    const int32_t crates = Object_Data(0)->m_instances.Count();
    const int32_t lamps = Object_Data(1)->m_instances.Count();

    CRoom room;
    int consumed = 0;
    ASSERT_TRUE(Load(record, room, false, &consumed));
    EXPECT_EQ(consumed, static_cast<int>(record.size()));
    // Active ones by depth, the deactivated one in its own list.
    ASSERT_EQ(room.m_Active.m_Count, 2);
    // The lamp was added second but has depth -5, so it comes before the crate at depth 5.
    CInstance* first = room.m_Active.m_pFirst;
    CInstance* second = first->i_next;
    EXPECT_EQ(first->i_id, 100002);
    EXPECT_EQ(first->i_x, 30.5f);
    EXPECT_EQ(first->i_imageblend, 0x00FF00u);
    EXPECT_EQ(first->i_object, Object_Data(1));
    EXPECT_EQ(second->i_id, 100001);
    EXPECT_EQ(second->i_depth, 5.0f);
    EXPECT_EQ(room.m_Active.m_pLast, second);
    ASSERT_EQ(room.m_Deactive.m_Count, 1);
    EXPECT_EQ(room.m_Deactive.m_pFirst->i_id, 100003);
    EXPECT_TRUE(room.m_Deactive.m_pFirst->i_deactivated);

    // Nothing outside the room knows them: not the id map, not the
    // objects' lists, and no layer holds them.
    EXPECT_EQ(CInstance::ms_ID2Instance.Count(), mapped);
    // The id still leads to the crate of the running room and not to its loaded twin, which has
    // the same id.
    EXPECT_EQ(CInstance::ms_ID2Instance.Find(100001), crate);
    EXPECT_EQ(CInstance::ms_ID2Instance.Find(100003), nullptr);
    EXPECT_EQ(Object_Data(0)->m_instances.Count(), crates);
    EXPECT_EQ(Object_Data(1)->m_instances.Count(), lamps);
    EXPECT_EQ(room.m_Layers.m_Count, 0);
}

TEST_F(RoomSave, TheCurrentRoomsInstancesEnterTheIdMapTheirObjectsAndTheirLayers)
{
    MakeObjects();
    Bytes record;
    int32_t layerId = -1;
    {
        CRoom saved;
        // With the room as the current one, its instances are placed on layers, which the test
        // needs in order to have a layer id to compare.
        Run_Room = &saved;
        saved.AddInstance(10.0f, 20.0f, 0);
        CInstance* parked = saved.AddInstance(50.0f, 60.0f, 0);
        parked->SetDeactivated(true);
        saved.UpdateActive();
        layerId = parked->i_layer;
        ASSERT_NE(CLayerManager::GetLayerFromID(&saved, layerId), nullptr);
        record = Save(saved);
        // Cleared before the block ends and the room is destroyed, so that the global does not
        // point to a dead room.
        Run_Room = nullptr;
    }
    // The saved room must be gone by now. If it still held 100001 and 100002 in the map, the
    // loaded instances would not be entered, as the next test shows.
    ASSERT_EQ(CInstance::ms_ID2Instance.Count(), 0);

    CRoom room;
    ASSERT_TRUE(Load(record, room, true));
    ASSERT_EQ(room.m_Active.m_Count, 1);
    ASSERT_EQ(room.m_Deactive.m_Count, 1);
    CInstance* active = room.m_Active.m_pFirst;
    CInstance* parked = room.m_Deactive.m_pFirst;
    EXPECT_EQ(CInstance::ms_ID2Instance.Find(100001), active);
    EXPECT_EQ(CInstance::ms_ID2Instance.Find(100002), parked);
    // Only the active one joins its object's list.
    EXPECT_EQ(Object_Data(0)->m_instances.Count(), 1);
    CLayer* layer = CLayerManager::GetLayerFromID(&room, layerId);
    ASSERT_NE(layer, nullptr);
    for (CInstance* instance : {active, parked}) {
        EXPECT_TRUE(instance->i_onlayer) << instance->i_id;
        EXPECT_EQ(instance->i_layer, layerId);
        CLayerInstanceElement* element = nullptr;
        // The lookup goes from the instance's id to its layer element, which must point back to
        // both the layer and the instance.
        ASSERT_TRUE(room.m_Layers.m_InstanceElementLookup.FindValue(instance->i_id, &element));
        EXPECT_EQ(element->m_pLayer, layer);
        EXPECT_EQ(element->m_pInstance, instance);
    }
    // The deactivated instance's element sits at the back.
    EXPECT_EQ(static_cast<CLayerInstanceElement*>(layer->m_elements.m_pLast)->m_pInstance, parked);
}

TEST_F(RoomSave, AnIdTheMapAlreadyHoldsKeepsItsInstance)
{
    MakeObjects();
    CRoom running;
    // The room with this instance stays alive throughout the test, so its id is taken when the
    // record is loaded as the current room.
    CInstance* holder = running.AddInstance(1.0f, 2.0f, 0);
    const Bytes record = Save(running);
    const int32_t mapped = CInstance::ms_ID2Instance.Count();

    // A second entry for the id would be shadowed by the first and would
    // stay behind, pointing at nothing, once the loaded room is deleted.
    auto room = std::make_unique<CRoom>();
    ASSERT_TRUE(Load(record, *room, true));
    EXPECT_EQ(CInstance::ms_ID2Instance.Find(holder->i_id), holder);
    // Deleting the loaded room must not remove the entry either: the id is the same, but the entry
    // belongs to the other instance.
    room.reset();
    EXPECT_EQ(CInstance::ms_ID2Instance.Count(), mapped);
    EXPECT_EQ(CInstance::ms_ID2Instance.Find(holder->i_id), holder);
}

// The room record after the properties and the eight backgrounds and
// views, written by hand: counts, layers and tilemaps as a damaged file
// may hold them.
void LayerHead(IBuffer* b, int id)
{
    // A layer starts with its id, name and depth, then four floats, two flags and three numbers.
    // The element counts follow, and the caller writes those.
    Record_WriteS32(b, id);
    Record_WriteString(b, "Damaged");
    Record_WriteS32(b, 0);
    for (int i = 0; i < 4; ++i) Record_WriteF32(b, 0.0f);
    Record_WriteFlag(b, true);
    Record_WriteFlag(b, false);
    for (int i = 0; i < 3; ++i) Record_WriteS32(b, -1);
}

// Writes a tilemap up to its frame. The caller adds the cells, width times height words, and one
// more word for the mask, or leaves some out to damage the record.
void TilemapHead(IBuffer* b, int32_t width, int32_t height)
{
    Record_WriteS32(b, 1);
    Record_WriteString(b, "map");
    Record_WriteF32(b, 0.0f);
    Record_WriteF32(b, 0.0f);
    Record_WriteS32(b, width);
    Record_WriteS32(b, height);
    Record_WriteF32(b, 0.0f);
}

void Counts(IBuffer* b, std::initializer_list<int32_t> counts)
{
    for (int32_t n : counts) Record_WriteS32(b, n);
}

// Zero has the same four bytes as a whole number, a float and a cleared flag, so one helper can
// fill in records of mixed fields: 14 words make a tile, 13 a background or tile element and 10 a
// sprite element.
void Words(IBuffer* b, int n)
{
    for (int i = 0; i < n; ++i) Record_WriteS32(b, 0);
}

struct TailCase {
    const char* name;
    const char* refusal;  // the reason given on standard error; null: the record loads
    std::function<void(IBuffer*)> tail;
};

// GoogleTest finds this by its name and argument types, and prints the case's name instead of the
// raw bytes of the struct.
void PrintTo(const TailCase& c, std::ostream* os) { *os << c.name; }

// A text of 64 characters with no zero after it, where the buffer ends.
void Unterminated(IBuffer* b)
{
    // The record ends inside the text, so a reader looking for the closing zero has to stop at the
    // end of the buffer.
    const std::string text(64, 'x');
    b->Write(text.data(), 1, static_cast<int>(text.size()));
}

// A tail holds the tile count and tiles, the layer count and layers, then the active and the
// deactivated instances, each with a count in front. Inside a layer the counts run in the order
// backgrounds, tilemaps, sprites, tile elements.
const TailCase kTails[] = {
    {"nothing at all", nullptr, [](IBuffer* b) { Counts(b, {0, 0, 0, 0}); }},
    {"a layer with a 2 x 2 tilemap", nullptr,
     [](IBuffer* b) {
         Counts(b, {0, 1});
         LayerHead(b, 50);
         Counts(b, {0, 1});
         TilemapHead(b, 2, 2);
         // Four cells for the 2 x 2 map and one word for the mask.
         Words(b, 4 + 1);
         // The first two counts end the layer (sprites, tile elements), the other two are the
         // room's active and deactivated instances.
         Counts(b, {0, 0, 0, 0});
     }},
    {"a negative tile count", "the tile count does not fit the record",
     [](IBuffer* b) { Counts(b, {-1, 0, 0, 0}); }},
    {"two tiles claimed, one there", "the tile count does not fit the record",
     [](IBuffer* b) {
         Counts(b, {2});
         // One tile is 56 bytes. With the three counts behind it 68 bytes are left, while two
         // tiles need 112, so the claim can be refused before a tile is read.
         Words(b, 14);
         Counts(b, {0, 0, 0});
     }},
    {"two billion layers", "the layer count does not fit the record",
     [](IBuffer* b) { Counts(b, {0, 2000000000, 0, 0}); }},
    {"a layer name without its zero", "a layer name runs past the end",
     [](IBuffer* b) {
         Counts(b, {0, 1, 50});
         Unterminated(b);
     }},
    {"a negative background element count", "a background element count does not fit the record",
     [](IBuffer* b) {
         Counts(b, {0, 1});
         LayerHead(b, 50);
         Counts(b, {-5, 0, 0, 0, 0, 0});
     }},
    {"more sprite elements than the record holds", "a sprite element count does not fit the record",
     [](IBuffer* b) {
         Counts(b, {0, 1});
         LayerHead(b, 50);
         // At 40 bytes each, 1000 sprites need 40000 bytes, and just 52 follow.
         Counts(b, {0, 0, 1000});
         Words(b, 10);
         Counts(b, {0, 0, 0});
     }},
    {"a tilemap of negative width", "a tilemap size is negative",
     [](IBuffer* b) {
         Counts(b, {0, 1});
         LayerHead(b, 50);
         Counts(b, {0, 1});
         // The product is -4 cells, which is less than what remains, so a check of the product
         // alone would let it through. The sizes need a sign check of their own.
         TilemapHead(b, -1, 4);
         Words(b, 1);
         Counts(b, {0, 0, 0, 0});
     }},
    {"a tilemap of 65536 x 65536 cells", "a tilemap claims more cells than the record holds",
     [](IBuffer* b) {
         Counts(b, {0, 1});
         LayerHead(b, 50);
         Counts(b, {0, 1});
         TilemapHead(b, 65536, 65536);  // 2^32 cells: 0 in 32-bit arithmetic
         Words(b, 1);
         Counts(b, {0, 0, 0, 0});
     }},
    {"a tilemap of the largest sizes", "a tilemap claims more cells than the record holds",
     [](IBuffer* b) {
         Counts(b, {0, 1});
         LayerHead(b, 50);
         Counts(b, {0, 1});
         // The cell count is about 4.6 * 10^18 and still fits a signed 64-bit number, but four
         // times that, the size in bytes, does not.
         TilemapHead(b, 2147483647, 2147483647);
         Words(b, 1);
         Counts(b, {0, 0, 0, 0});
     }},
    {"a tilemap without its mask", "a tilemap claims more cells than the record holds",
     [](IBuffer* b) {
         Counts(b, {0, 1});
         LayerHead(b, 50);
         Counts(b, {0, 1});
         TilemapHead(b, 4, 4);
         // The 16 cells are there and the record ends with them. The space needed is 17 words, so
         // the mask has to be part of the check.
         Words(b, 16);
     }},
    {"a tilemap name without its zero", "a tilemap name runs past the end",
     [](IBuffer* b) {
         Counts(b, {0, 1});
         LayerHead(b, 50);
         // The last number is the tilemap's background index, which comes before its name.
         Counts(b, {0, 1, 1});
         Unterminated(b);
     }},
    {"a good layer, then one with a negative tile element count", "a tile element count does not fit the record",
     [](IBuffer* b) {
         Counts(b, {0, 2});
         LayerHead(b, 50);
         // The first layer is complete, with one sprite element. The second fails after its
         // background element has been read, so both a finished layer and a half-read one have to
         // be given back.
         Counts(b, {0, 0, 1});
         Words(b, 10);
         Counts(b, {0});
         LayerHead(b, 51);
         Counts(b, {1});
         Words(b, 13);
         Counts(b, {0, 0, -1, 0, 0});
     }},
    {"more active instances than the record holds", "an instance count does not fit the record",
     [](IBuffer* b) { Counts(b, {0, 0, 3, 0}); }},
    {"a negative deactivated instance count", "an instance count does not fit the record",
     [](IBuffer* b) { Counts(b, {0, 0, 0, -1}); }},
};

class HandWrittenRoomRecord : public RoomSave, public testing::WithParamInterface<TailCase> {};

TEST_P(HandWrittenRoomRecord, IsReadOrRefusedWithEveryRecordGivenBack)
{
    CRoom empty;
    const Bytes emptyRecord = Save(empty);
    // What remains is the properties and the background and view slots of an empty room, which
    // load without trouble. A refusal can therefore come from the tail alone.
    Bytes record(emptyRecord.begin(), emptyRecord.end() - 16);  // without the four counts
    const Bytes tail = Written(GetParam().tail);
    record.insert(record.end(), tail.begin(), tail.end());
    const PoolLevels before = Levels();

    testing::internal::CaptureStderr();
    auto room = std::make_unique<CRoom>();
    int consumed = 0;
    const char* refusal = GetParam().refusal;
    // Cases without a refusal text must load, the others must fail.
    EXPECT_EQ(Load(record, *room, false, &consumed), refusal == nullptr);
    const std::string err = testing::internal::GetCapturedStderr();
    if (refusal == nullptr) {
        EXPECT_EQ(consumed, static_cast<int>(record.size()));
        // A record that loads prints nothing, so a warning about a good record fails the test too.
        EXPECT_EQ(err, "");
    } else {
        EXPECT_NE(err.find(std::string("Saved game: the room record is damaged (") + refusal + ")."),
                  std::string::npos)
            << err;
    }
    room.reset();
    EXPECT_EQ(Levels(), before);
}

INSTANTIATE_TEST_SUITE_P(Tails, HandWrittenRoomRecord, testing::ValuesIn(kTails),
                         [](const testing::TestParamInfo<TailCase>& info) {
                             std::string name;
                             // GoogleTest allows letters, digits and underscores in test names, so
                             // the rest is dropped: "a layer with a 2 x 2 tilemap" becomes
                             // "alayerwitha2x2tilemap". Two cases must still differ after that.
                             // The cast is needed because isalnum must not be given a negative
                             // char.
                             for (const char* c = info.param.name; *c != '\0'; ++c)
                                 if (std::isalnum(static_cast<unsigned char>(*c))) name += *c;
                             return name;
                         });

TEST_F(RoomSave, AFailedLayerLeavesTheRoomAsItWas)
{
    CRoom room;
    CLayer* kept = CLayerManager::AddLayer(&room, 0, "Kept");
    // Taken with the kept layer in place, so that its record does not count as missing.
    const PoolLevels before = Levels();
    // A layer at the same depth with a background element, then a tilemap
    // larger than the record.
    const Bytes record = Written([](IBuffer* b) {
        LayerHead(b, 77);
        Counts(b, {1});
        // The background element is complete, so when the tilemap fails there is already an
        // element on the new layer to give back.
        Words(b, 13);
        Counts(b, {1});
        // 100 x 100 cells and the mask need 10001 words, and three follow.
        TilemapHead(b, 100, 100);
        Words(b, 3);
    });
    Buffer_Standard buffer(static_cast<int>(record.size()), eBuffer_Format_Fixed, 1);
    std::memcpy(buffer.Data(), record.data(), record.size());

    testing::internal::CaptureStderr();
    // The layer reader is called directly here. In a full load the room is refused and deleted,
    // which would hide a layer left behind in it.
    EXPECT_EQ(CLayerManager::DeSerializeLayer(&room, &buffer, false), nullptr);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("a tilemap claims more cells than the record holds"), std::string::npos) << err;
    EXPECT_EQ(Levels(), before);
    ASSERT_EQ(room.m_Layers.m_Count, 1);
    EXPECT_EQ(room.m_Layers.m_pFirst, kept);
    // The new layer has the same depth as the kept one and would be its neighbour in the list.
    // Both ends and the link between them are checked, so that nothing points to the record given
    // back.
    EXPECT_EQ(room.m_Layers.m_pLast, kept);
    EXPECT_EQ(kept->m_pNext, nullptr);
    EXPECT_EQ(CLayerManager::GetLayerFromID(&room, 77), nullptr);
    EXPECT_EQ(CLayerManager::GetLayerFromID(&room, kept->m_id), kept);
}

}  // namespace
