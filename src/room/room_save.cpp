// The room record of saved games: a room's properties, its legacy
// backgrounds, views and tiles, its layers with their background, tilemap,
// sprite and tile elements, and its instances.
//
// A save file is outside input. Every count is checked against what is
// left of the buffer before it sizes anything, and a damaged record makes
// the reader return false with what it read still owned by the room (or
// given back to the pools), so deleting the room frees it all.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <initializer_list>
#include <memory>
#include <string>

#include "code/error.h"
#include "data/buffer.h"
#include "data/buffer_record.h"
#include "room/layer_manager.h"
#include "room/room.h"
#include "room/room_order.h"
#include "value/ref_string.h"
#include "world/instance.h"

namespace {

// Smallest record sizes in bytes (every value is at least 4 bytes, a text
// at least its zero), so that a count can be checked before it is used.
constexpr int kTileRecordBytes = 14 * 4;
// id, name, depth, 4 offsets and speeds, 2 flags, 3 ids, 4 element counts.
constexpr int kLayerRecordBytes = 4 + 1 + 4 + 16 + 8 + 12 + 16;
constexpr int kBackgroundElementBytes = 13 * 4;
// index, name, x, y, width, height, frame, mask (the cells counted apart).
constexpr int kTilemapRecordBytes = 4 + 1 + 5 * 4 + 4;
constexpr int kSpriteElementBytes = 10 * 4;
constexpr int kTileElementBytes = 13 * 4;
// The instance record's 64 fixed values.
constexpr int kInstanceRecordBytes = 64 * 4;

const char kPhysicsMessage[] = "ERROR: game_save unavailable for rooms using physics";

bool Damaged(const char* what)
{
    std::fprintf(stderr, "Saved game: the room record is damaged (%s).\n", what);
    return false;
}

// A view coordinate as the record holds it: truncated toward zero, held in
// the int range (NaN gives 0).
int32_t TruncatedCoordinate(float v)
{
    if (!(v == v)) return 0;
    if (v >= 2147483647.0f) return INT32_MAX;
    if (v <= -2147483648.0f) return INT32_MIN;
    return static_cast<int32_t>(std::trunc(v));
}

// A memory-manager copy of text that replaces *slot (freeing the old one).
void ReplaceText(char** slot, const std::string& text)
{
    char* copy = QXStrDup(text.c_str());
    QXFree(*slot);
    *slot = copy;
}

// --- Legacy backgrounds, views and tiles -------------------------------------

void WriteBackground(IBuffer* b, const CBackZV& bg)
{
    Record_WriteFlag(b, bg.m_visible);
    Record_WriteFlag(b, bg.m_foreground);
    Record_WriteS32(b, bg.m_index);
    Record_WriteF32(b, bg.m_x);
    Record_WriteF32(b, bg.m_y);
    Record_WriteFlag(b, bg.m_htiled);
    Record_WriteFlag(b, bg.m_vtiled);
    Record_WriteF32(b, bg.m_hspeed);
    Record_WriteF32(b, bg.m_vspeed);
    Record_WriteF32(b, bg.m_xscale);
    Record_WriteF32(b, bg.m_yscale);
    Record_WriteS32(b, static_cast<int32_t>(bg.m_blend));
    Record_WriteF32(b, bg.m_alpha);
}

bool ReadBackground(IBuffer* b, CBackZV& bg)
{
    int32_t blend = 0;
    const bool ok = Record_ReadFlag(b, &bg.m_visible) && Record_ReadFlag(b, &bg.m_foreground) &&
                    Record_ReadS32(b, &bg.m_index) && Record_ReadF32(b, &bg.m_x) && Record_ReadF32(b, &bg.m_y) &&
                    Record_ReadFlag(b, &bg.m_htiled) && Record_ReadFlag(b, &bg.m_vtiled) &&
                    Record_ReadF32(b, &bg.m_hspeed) && Record_ReadF32(b, &bg.m_vspeed) &&
                    Record_ReadF32(b, &bg.m_xscale) && Record_ReadF32(b, &bg.m_yscale) &&
                    Record_ReadS32(b, &blend) && Record_ReadF32(b, &bg.m_alpha);
    bg.m_blend = static_cast<uint32_t>(blend);
    return ok;
}

void WriteView(IBuffer* b, const CViewZV& v)
{
    Record_WriteFlag(b, v.m_visible);
    Record_WriteS32(b, TruncatedCoordinate(v.m_xview));
    Record_WriteS32(b, TruncatedCoordinate(v.m_yview));
    Record_WriteS32(b, TruncatedCoordinate(v.m_wview));
    Record_WriteS32(b, TruncatedCoordinate(v.m_hview));
    Record_WriteS32(b, v.m_xport);
    Record_WriteS32(b, v.m_yport);
    Record_WriteS32(b, v.m_wport);
    Record_WriteS32(b, v.m_hport);
    Record_WriteF32(b, v.m_angle);
    Record_WriteS32(b, v.m_hborder);
    Record_WriteS32(b, v.m_vborder);
    Record_WriteS32(b, v.m_hspeed);
    Record_WriteS32(b, v.m_vspeed);
    Record_WriteS32(b, v.m_object);
    Record_WriteS32(b, v.m_surfaceID);
    Record_WriteS32(b, v.m_cameraID);
}

bool ReadView(IBuffer* b, CViewZV& v)
{
    int32_t x = 0, y = 0, w = 0, h = 0;
    const bool ok = Record_ReadFlag(b, &v.m_visible) && Record_ReadS32(b, &x) && Record_ReadS32(b, &y) &&
                    Record_ReadS32(b, &w) && Record_ReadS32(b, &h) && Record_ReadS32(b, &v.m_xport) &&
                    Record_ReadS32(b, &v.m_yport) && Record_ReadS32(b, &v.m_wport) &&
                    Record_ReadS32(b, &v.m_hport) && Record_ReadF32(b, &v.m_angle) &&
                    Record_ReadS32(b, &v.m_hborder) && Record_ReadS32(b, &v.m_vborder) &&
                    Record_ReadS32(b, &v.m_hspeed) && Record_ReadS32(b, &v.m_vspeed) &&
                    Record_ReadS32(b, &v.m_object) && Record_ReadS32(b, &v.m_surfaceID) &&
                    Record_ReadS32(b, &v.m_cameraID);
    v.m_xview = static_cast<float>(x);
    v.m_yview = static_cast<float>(y);
    v.m_wview = static_cast<float>(w);
    v.m_hview = static_cast<float>(h);
    return ok;
}

void WriteTile(IBuffer* b, const RTile& t)
{
    Record_WriteF32(b, t.m_x);
    Record_WriteF32(b, t.m_y);
    Record_WriteS32(b, t.m_index);
    Record_WriteS32(b, t.m_xo);
    Record_WriteS32(b, t.m_yo);
    Record_WriteS32(b, t.m_width);
    Record_WriteS32(b, t.m_height);
    Record_WriteF32(b, t.m_depth);
    Record_WriteS32(b, t.m_id);
    Record_WriteF32(b, t.m_xscale);
    Record_WriteF32(b, t.m_yscale);
    Record_WriteS32(b, t.m_blend);
    Record_WriteF32(b, t.m_alpha);
    Record_WriteFlag(b, t.m_visible);
}

bool ReadTile(IBuffer* b, RTile& t)
{
    return Record_ReadF32(b, &t.m_x) && Record_ReadF32(b, &t.m_y) && Record_ReadS32(b, &t.m_index) &&
           Record_ReadS32(b, &t.m_xo) && Record_ReadS32(b, &t.m_yo) && Record_ReadS32(b, &t.m_width) &&
           Record_ReadS32(b, &t.m_height) && Record_ReadF32(b, &t.m_depth) && Record_ReadS32(b, &t.m_id) &&
           Record_ReadF32(b, &t.m_xscale) && Record_ReadF32(b, &t.m_yscale) && Record_ReadS32(b, &t.m_blend) &&
           Record_ReadF32(b, &t.m_alpha) && Record_ReadFlag(b, &t.m_visible);
}

// --- Layer elements ----------------------------------------------------------

void WriteBackgroundElement(IBuffer* b, const CBackZV2& bg)
{
    Record_WriteFlag(b, bg.m_visible);
    Record_WriteFlag(b, bg.m_foreground);
    Record_WriteS32(b, bg.m_index);
    Record_WriteFlag(b, bg.m_htiled);
    Record_WriteFlag(b, bg.m_vtiled);
    Record_WriteF32(b, bg.m_xscale);
    Record_WriteF32(b, bg.m_yscale);
    Record_WriteFlag(b, bg.m_stretch);
    Record_WriteS32(b, static_cast<int32_t>(bg.m_blend));
    Record_WriteF32(b, bg.m_alpha);
    Record_WriteF32(b, bg.m_imageIndex);
    Record_WriteF32(b, bg.m_imageSpeed);
    Record_WriteS32(b, bg.m_speedType);
}

bool ReadBackgroundElement(IBuffer* b, CBackZV2& bg)
{
    int32_t blend = 0;
    const bool ok = Record_ReadFlag(b, &bg.m_visible) && Record_ReadFlag(b, &bg.m_foreground) &&
                    Record_ReadS32(b, &bg.m_index) && Record_ReadFlag(b, &bg.m_htiled) &&
                    Record_ReadFlag(b, &bg.m_vtiled) && Record_ReadF32(b, &bg.m_xscale) &&
                    Record_ReadF32(b, &bg.m_yscale) && Record_ReadFlag(b, &bg.m_stretch) &&
                    Record_ReadS32(b, &blend) && Record_ReadF32(b, &bg.m_alpha) &&
                    Record_ReadF32(b, &bg.m_imageIndex) && Record_ReadF32(b, &bg.m_imageSpeed) &&
                    Record_ReadS32(b, &bg.m_speedType);
    bg.m_blend = static_cast<uint32_t>(blend);
    return ok;
}

void WriteTilemap(IBuffer* b, const CLayerTilemapElement& map)
{
    Record_WriteS32(b, map.m_backgroundIndex);
    Record_WriteString(b, map.m_name.c_str());
    Record_WriteF32(b, map.m_x);
    Record_WriteF32(b, map.m_y);
    // The cell array always holds width x height words; the record's sizes
    // say how many follow, so a map whose array disagrees writes zero cells
    // for what it lacks.
    Record_WriteS32(b, map.m_mapWidth);
    Record_WriteS32(b, map.m_mapHeight);
    Record_WriteF32(b, map.m_animationFrame);
    const int64_t cells = map.m_mapWidth > 0 && map.m_mapHeight > 0
                              ? static_cast<int64_t>(map.m_mapWidth) * map.m_mapHeight
                              : 0;
    for (int64_t i = 0; i < cells; ++i)
        Record_WriteU32(b, static_cast<size_t>(i) < map.m_tiles.size() ? map.m_tiles[static_cast<size_t>(i)] : 0u);
    Record_WriteU32(b, map.m_tiledataMask);
}

bool ReadTilemap(IBuffer* b, CLayerTilemapElement& map)
{
    if (!Record_ReadS32(b, &map.m_backgroundIndex)) return false;
    if (!Record_ReadString(b, &map.m_name)) return Damaged("a tilemap name runs past the end");
    if (!(Record_ReadF32(b, &map.m_x) && Record_ReadF32(b, &map.m_y) && Record_ReadS32(b, &map.m_mapWidth) &&
          Record_ReadS32(b, &map.m_mapHeight) && Record_ReadF32(b, &map.m_animationFrame)))
        return false;
    // The sizes come from the file: the cells they claim (and the mask after
    // them) must be in the buffer before anything is allocated for them.
    if (map.m_mapWidth < 0 || map.m_mapHeight < 0) return Damaged("a tilemap size is negative");
    const int64_t cells = static_cast<int64_t>(map.m_mapWidth) * map.m_mapHeight;
    const int64_t left = static_cast<int64_t>(b->Size()) - b->Tell();
    if (left < 4 || cells > (left - 4) / 4) return Damaged("a tilemap claims more cells than the record holds");
    map.m_tiles.assign(static_cast<size_t>(cells), 0u);
    for (uint32_t& cell : map.m_tiles)
        if (!Record_ReadU32(b, &cell)) return false;
    return Record_ReadU32(b, &map.m_tiledataMask);
}

void WriteSpriteElement(IBuffer* b, const CLayerSpriteElement& s)
{
    Record_WriteS32(b, s.m_spriteIndex);
    Record_WriteF32(b, s.m_imageSpeed);
    Record_WriteS32(b, s.m_speedType);
    Record_WriteF32(b, s.m_xscale);
    Record_WriteF32(b, s.m_yscale);
    Record_WriteF32(b, s.m_angle);
    Record_WriteU32(b, s.m_blend);
    Record_WriteF32(b, s.m_alpha);
    Record_WriteF32(b, s.m_x);
    Record_WriteF32(b, s.m_y);
}

bool ReadSpriteElement(IBuffer* b, CLayerSpriteElement& s)
{
    // The blend is written unsigned and read back signed: the same four bytes.
    int32_t blend = 0;
    const bool ok = Record_ReadS32(b, &s.m_spriteIndex) && Record_ReadF32(b, &s.m_imageSpeed) &&
                    Record_ReadS32(b, &s.m_speedType) && Record_ReadF32(b, &s.m_xscale) &&
                    Record_ReadF32(b, &s.m_yscale) && Record_ReadF32(b, &s.m_angle) && Record_ReadS32(b, &blend) &&
                    Record_ReadF32(b, &s.m_alpha) && Record_ReadF32(b, &s.m_x) && Record_ReadF32(b, &s.m_y);
    s.m_blend = static_cast<uint32_t>(blend);
    return ok;
}

void WriteTileElement(IBuffer* b, const CLayerTileElement& t)
{
    Record_WriteFlag(b, t.m_visible);
    Record_WriteS32(b, t.m_index);
    Record_WriteF32(b, t.m_x);
    Record_WriteF32(b, t.m_y);
    Record_WriteS32(b, t.m_width);
    Record_WriteS32(b, t.m_height);
    Record_WriteF32(b, t.m_xscale);
    Record_WriteF32(b, t.m_yscale);
    Record_WriteF32(b, t.m_reserved);
    Record_WriteU32(b, t.m_blend);
    Record_WriteF32(b, t.m_alpha);
    Record_WriteS32(b, t.m_xo);
    Record_WriteS32(b, t.m_yo);
}

bool ReadTileElement(IBuffer* b, CLayerTileElement& t)
{
    return Record_ReadFlag(b, &t.m_visible) && Record_ReadS32(b, &t.m_index) && Record_ReadF32(b, &t.m_x) &&
           Record_ReadF32(b, &t.m_y) && Record_ReadS32(b, &t.m_width) && Record_ReadS32(b, &t.m_height) &&
           Record_ReadF32(b, &t.m_xscale) && Record_ReadF32(b, &t.m_yscale) && Record_ReadF32(b, &t.m_reserved) &&
           Record_ReadU32(b, &t.m_blend) && Record_ReadF32(b, &t.m_alpha) && Record_ReadS32(b, &t.m_xo) &&
           Record_ReadS32(b, &t.m_yo);
}

int CountElements(const CLayer* layer, int kind)
{
    int n = 0;
    for (const CLayerElementBase* e = layer->m_elements.m_pFirst; e != nullptr; e = e->m_pNext)
        if (e->m_type == kind) ++n;
    return n;
}

int CountInstances(const CInstanceList& list)
{
    int n = 0;
    for (const CInstance* i = list.m_pFirst; i != nullptr; i = i->i_next) ++n;
    return n;
}

}  // namespace

// ---------------------------------------------------------------------------
// Layers

void CLayerManager::SerializeLayer(CLayer* layer, IBuffer* buffer)
{
    if (layer == nullptr || buffer == nullptr) return;
    Record_WriteS32(buffer, layer->m_id);
    Record_WriteString(buffer, layer->m_name.c_str());
    Record_WriteS32(buffer, layer->m_depth);
    Record_WriteF32(buffer, layer->m_xoffset);
    Record_WriteF32(buffer, layer->m_yoffset);
    Record_WriteF32(buffer, layer->m_hspeed);
    Record_WriteF32(buffer, layer->m_vspeed);
    Record_WriteFlag(buffer, layer->m_visible);
    Record_WriteFlag(buffer, layer->m_dynamic);
    Record_WriteS32(buffer, layer->m_beginScript);
    Record_WriteS32(buffer, layer->m_endScript);
    Record_WriteS32(buffer, layer->m_shaderID);

    // Each kind in list order (front to back). Instance, legacy tile-set
    // and particle elements are not part of the record.
    Record_WriteS32(buffer, CountElements(layer, eLayerElement_Background));
    for (CLayerElementBase* e = layer->m_elements.m_pFirst; e != nullptr; e = e->m_pNext) {
        if (e->m_type != eLayerElement_Background) continue;
        // An element without settings draws nothing: its record holds the
        // settings of a new (invisible) one.
        const CBackZV2* settings = static_cast<CLayerBackgroundElement*>(e)->m_pBackground.get();
        WriteBackgroundElement(buffer, settings != nullptr ? *settings : CBackZV2());
    }
    Record_WriteS32(buffer, CountElements(layer, eLayerElement_Tilemap));
    for (CLayerElementBase* e = layer->m_elements.m_pFirst; e != nullptr; e = e->m_pNext)
        if (e->m_type == eLayerElement_Tilemap) WriteTilemap(buffer, *static_cast<CLayerTilemapElement*>(e));
    Record_WriteS32(buffer, CountElements(layer, eLayerElement_Sprite));
    for (CLayerElementBase* e = layer->m_elements.m_pFirst; e != nullptr; e = e->m_pNext)
        if (e->m_type == eLayerElement_Sprite) WriteSpriteElement(buffer, *static_cast<CLayerSpriteElement*>(e));
    Record_WriteS32(buffer, CountElements(layer, eLayerElement_Tile));
    for (CLayerElementBase* e = layer->m_elements.m_pFirst; e != nullptr; e = e->m_pNext)
        if (e->m_type == eLayerElement_Tile) WriteTileElement(buffer, *static_cast<CLayerTileElement*>(e));
}

CLayer* CLayerManager::DeSerializeLayer(CRoom* room, IBuffer* buffer, bool isCurrentRoom)
{
    if (buffer == nullptr) return nullptr;
    CLayer* layer = ThePools().m_LayerPool.Take();

    // A record cut short or damaged: the elements read so far and the layer
    // go back to their pools, and the room is as it was before.
    bool linked = false;
    auto fail = [room, layer, &linked]() -> CLayer* {
        while (CLayerElementBase* e = layer->m_elements.m_pFirst) {
            if (room != nullptr) {
                RemoveElement(room, layer, e, false);
            } else {
                layer->m_elements.Remove(e);
                ReturnElement(e);
            }
        }
        if (linked) {
            UnlinkLayer(room, layer);
            CLayer* listed = nullptr;
            if (room->m_Layers.m_LayerLookup.FindValue(layer->m_id, &listed) && listed == layer)
                room->m_Layers.m_LayerLookup.Delete(layer->m_id);
        }
        ThePools().m_LayerPool.Return(layer);
        return nullptr;
    };

    if (!Record_ReadS32(buffer, &layer->m_id)) return fail();
    if (!Record_ReadString(buffer, &layer->m_name)) {
        Damaged("a layer name runs past the end");
        return fail();
    }
    if (!(Record_ReadS32(buffer, &layer->m_depth) && Record_ReadF32(buffer, &layer->m_xoffset) &&
          Record_ReadF32(buffer, &layer->m_yoffset) && Record_ReadF32(buffer, &layer->m_hspeed) &&
          Record_ReadF32(buffer, &layer->m_vspeed) && Record_ReadFlag(buffer, &layer->m_visible) &&
          Record_ReadFlag(buffer, &layer->m_dynamic) && Record_ReadS32(buffer, &layer->m_beginScript) &&
          Record_ReadS32(buffer, &layer->m_endScript) && Record_ReadS32(buffer, &layer->m_shaderID)))
        return fail();
    // The layer keeps its id: later layers must not be given it again (a
    // load in a new run starts the counter below the ids it restores).
    m_CurrentLayerID = std::max(m_CurrentLayerID, layer->m_id);
    if (room != nullptr) {
        InsertLayerIntoActiveList(room, layer);
        linked = true;
    }

    // Each element gets a new id and goes to the front of the layer, so a
    // restored layer lists each kind in the reverse of its saved order.
    // Without a room the elements cannot be entered anywhere: they are read
    // and given back.
    auto add = [room, layer, isCurrentRoom](CLayerElementBase* e) {
        if (room != nullptr) {
            AddNewElement(room, layer, e, isCurrentRoom);
        } else {
            ReturnElement(e);
        }
    };
    int32_t count = 0;
    if (!Record_ReadCount(buffer, &count, kBackgroundElementBytes)) {
        Damaged("a background element count does not fit the record");
        return fail();
    }
    for (int32_t i = 0; i < count; ++i) {
        CLayerBackgroundElement* e = GetNewBackgroundElement();
        e->m_pBackground = std::make_unique<CBackZV2>();
        if (!ReadBackgroundElement(buffer, *e->m_pBackground)) {
            ReturnElement(e);
            return fail();
        }
        add(e);
    }
    if (!Record_ReadCount(buffer, &count, kTilemapRecordBytes)) {
        Damaged("a tilemap count does not fit the record");
        return fail();
    }
    for (int32_t i = 0; i < count; ++i) {
        CLayerTilemapElement* e = GetNewTilemapElement();
        if (!ReadTilemap(buffer, *e)) {
            ReturnElement(e);
            return fail();
        }
        add(e);
    }
    if (!Record_ReadCount(buffer, &count, kSpriteElementBytes)) {
        Damaged("a sprite element count does not fit the record");
        return fail();
    }
    for (int32_t i = 0; i < count; ++i) {
        CLayerSpriteElement* e = GetNewSpriteElement();
        if (!ReadSpriteElement(buffer, *e)) {
            ReturnElement(e);
            return fail();
        }
        add(e);
    }
    if (!Record_ReadCount(buffer, &count, kTileElementBytes)) {
        Damaged("a tile element count does not fit the record");
        return fail();
    }
    for (int32_t i = 0; i < count; ++i) {
        CLayerTileElement* e = GetNewTileElement();
        if (!ReadTileElement(buffer, *e)) {
            ReturnElement(e);
            return fail();
        }
        add(e);
    }
    return layer;
}

// ---------------------------------------------------------------------------
// Rooms

void CRoom::Serialise(IBuffer* buffer)
{
    if (buffer == nullptr) return;
    // The physics state cannot be saved: the game ends on the error, and
    // the rest of the room is written all the same.
    if (m_PhysicsWorld) Error_Show(kPhysicsMessage, true);

    Record_WriteString(buffer, m_pCaption);
    Record_WriteS32(buffer, m_Width);
    Record_WriteS32(buffer, m_Height);
    Record_WriteS32(buffer, m_Speed);
    Record_WriteFlag(buffer, m_Persistent);
    Record_WriteU32(buffer, m_Colour);
    Record_WriteFlag(buffer, m_ShowColour);
    Record_WriteString(buffer, m_pCode);
    for (const CBackZV& background : m_Backgrounds) WriteBackground(buffer, background);
    Record_WriteFlag(buffer, m_EnableViews);
    for (const CViewZV& view : m_Views) WriteView(buffer, view);

    Record_WriteS32(buffer, static_cast<int32_t>(m_Tiles.size()));
    for (const RTile& tile : m_Tiles) WriteTile(buffer, tile);

    int32_t layers = 0;
    for (CLayer* layer = m_Layers.m_pFirst; layer != nullptr; layer = layer->m_pNext) ++layers;
    Record_WriteS32(buffer, layers);
    for (CLayer* layer = m_Layers.m_pFirst; layer != nullptr; layer = layer->m_pNext)
        CLayerManager::SerializeLayer(layer, buffer);

    Record_WriteS32(buffer, CountInstances(m_Active));
    for (CInstance* instance = m_Active.m_pFirst; instance != nullptr; instance = instance->i_next)
        instance->Serialise(buffer);
    Record_WriteS32(buffer, CountInstances(m_Deactive));
    for (CInstance* instance = m_Deactive.m_pFirst; instance != nullptr; instance = instance->i_next)
        instance->Serialise(buffer);
}

bool CRoom::DeSerialise(IBuffer* buffer, bool isCurrentRoom)
{
    if (buffer == nullptr) return false;
    // The view camera ids name cameras of the running game: a room that
    // failed to read must not destroy them when it is deleted.
    auto fail = [this](const char* what) {
        Damaged(what);
        for (CViewZV& view : m_Views) view.m_cameraID = -1;
        return false;
    };

    // Not part of the record: a restored room starts without them.
    m_ClearViewBackground = false;
    m_ClearDisplayBuffer = false;

    std::string text;
    if (!Record_ReadString(buffer, &text)) return fail("the caption runs past the end");
    ReplaceText(&m_pCaption, text);
    if (!(Record_ReadS32(buffer, &m_Width) && Record_ReadS32(buffer, &m_Height) && Record_ReadS32(buffer, &m_Speed) &&
          Record_ReadFlag(buffer, &m_Persistent) && Record_ReadU32(buffer, &m_Colour) &&
          Record_ReadFlag(buffer, &m_ShowColour)))
        return fail("the room's properties are cut short");
    if (!Record_ReadString(buffer, &text)) return fail("the creation code text runs past the end");
    ReplaceText(&m_pCode, text);
    for (CBackZV& background : m_Backgrounds)
        if (!ReadBackground(buffer, background)) return fail("the backgrounds are cut short");
    if (!Record_ReadFlag(buffer, &m_EnableViews)) return fail("the views are cut short");
    for (CViewZV& view : m_Views)
        if (!ReadView(buffer, view)) return fail("the views are cut short");

    // Tiles keep the ids they were saved with: the id AddTile draws is
    // taken back.
    int32_t count = 0;
    if (!Record_ReadCount(buffer, &count, kTileRecordBytes)) return fail("the tile count does not fit the record");
    m_Tiles.clear();
    m_Tiles.reserve(static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i) {
        RTile tile;
        if (!ReadTile(buffer, tile)) return fail("the tiles are cut short");
        const int index = AddTile(tile);
        m_Tiles[static_cast<size_t>(index)].m_id = tile.m_id;
        --room_maxtileid;
    }

    if (!Record_ReadCount(buffer, &count, kLayerRecordBytes)) return fail("the layer count does not fit the record");
    for (int32_t i = 0; i < count; ++i)
        if (CLayerManager::DeSerializeLayer(this, buffer, isCurrentRoom) == nullptr)
            return fail("a layer is cut short or damaged");

    // Only the current room's instances enter the id map and the layers;
    // the others do when their room is entered again.
    for (const bool active : {true, false}) {
        if (!Record_ReadCount(buffer, &count, kInstanceRecordBytes))
            return fail("an instance count does not fit the record");
        for (int32_t i = 0; i < count; ++i) {
            auto* instance = new CInstance(0.0f, 0.0f, 0, 0, false);  // owned by this room's lists
            if (!instance->DeSerialise(buffer, isCurrentRoom)) {
                delete instance;
                return fail("an instance is cut short or damaged");
            }
            if (active)
                InsertInstance(instance);
            else
                m_Deactive.Append(instance);
            if (isCurrentRoom) {
                // An id already in the map keeps its instance: a second entry
                // would be shadowed by it, and would outlive this instance
                // when the room is deleted.
                const auto key = static_cast<uint32_t>(instance->i_id);
                if (CInstance::ms_ID2Instance.Find(key) == nullptr) CInstance::ms_ID2Instance.Insert(key, instance);
                CLayerManager::AddInstance(this, instance);
            }
        }
    }
    return true;
}
