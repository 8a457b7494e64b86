// Reading a room's layer records. Nothing in them is trusted: every count,
// offset and size is checked against the ROOM chunk before it is followed,
// and the cell words are copied out of the file.
#include "room/layer_load.h"

#include <algorithm>
#include <cstring>

#include "data/chunk_reader.h"
#include "room/room.h"

namespace {

// Turns the layer list of one room into ParsedLayer records, and such records into the linked
// layers and elements of a room. ReadRoomLayers sets up a LayerReader, which reads the head of
// each layer and lets its type choose the one body reader that runs; the first check that fails
// ends the whole read. BuildRoomLayers comes second and tests only the room pointer, so it relies
// on records that passed the first step. It draws layers and elements from the CLayerManager
// pools, and moves on the manager's element id counter and layer id watermark.
constexpr uint32_t kLayerHeadSize = 36;
// Ten words of four bytes; the last one read starts at offset 36.
constexpr uint32_t kBackgroundBodySize = 40;  // through the speed type
constexpr uint32_t kAssetsBodySize = 8;
constexpr uint32_t kTilemapBodySize = 12;  // before the cells
constexpr uint32_t kTileRecordSize = 48;
constexpr uint32_t kSpriteRecordSize = 44;

// Holds what every check needs: the chunk, the file view and the room number for messages. It
// keeps references, so it must not outlive the chunk it was made from.
class LayerReader {
public:
    LayerReader(const ChunkReader& chunk, uint32_t slot) : c(chunk), f(chunk.file), room(slot) {}

    // True when size bytes at file offset `at` lie inside the chunk.
    bool InChunk(uint64_t at, uint64_t size) const
    {
        // The test against c.at comes first because the subtraction is unsigned: an offset before
        // the chunk would wrap to a huge number. Fits then gets an offset relative to the chunk
        // start.
        return at >= c.at && c.Fits(at - c.at, size);
    }
    // The bytes left in the chunk from file offset `at` (which lies in it).
    uint64_t LeftFrom(uint64_t at) const { return c.at + c.length - at; }

    // Makes no range check against the chunk; callers test the bytes with InChunk or List first.
    int32_t Int(uint64_t at) const { return static_cast<int32_t>(f.Word(at)); }
    float Float(uint64_t at) const
    {
        const uint32_t w = f.Word(at);
        float v;
        // Copies the bits rather than converting the number, and avoids reading the word through a
        // float pointer, which C++ does not allow.
        std::memcpy(&v, &w, sizeof v);
        return v;
    }

    // A name offset: 0 is none; otherwise a text that ends inside the file.
    bool Name(uint32_t at, std::string& out, uint32_t layer, const char* what) const
    {
        // Cleared before the zero test, so a record without a name ends with an empty string and
        // not with what the caller's string held.
        out.clear();
        if (at == 0) return true;
        const char* text = f.Text(at);
        if (text == nullptr) return c.Refuse("room %u: layer %u: the %s name lies outside the file", room, layer, what);
        out = text;
        return true;
    }

    // A counted list of `entry`-byte entries at `at`: the count is checked
    // against the chunk before anything is read.
    bool List(uint64_t at, uint64_t entry, uint32_t layer, const char* what, uint32_t& count) const
    {
        count = 0;
        if (!InChunk(at, 4))
            return c.Refuse("room %u: layer %u: its %s list lies outside the chunk", room, layer, what);
        const int32_t n = Int(at);
        // InChunk has shown that 4 bytes are left, so the subtraction cannot wrap. Dividing avoids
        // a product of count and entry size: with 20 bytes left and 4-byte entries, (20 - 4) / 4
        // allows at most 4 entries. The sign is tested before the cast, which would turn -1 into a
        // huge count.
        if (n < 0 || static_cast<uint64_t>(n) > (LeftFrom(at) - 4) / entry)
            return c.Refuse("room %u: layer %u: its %s list of %d entries runs past the end of the chunk", room, layer,
                            what, n);
        count = static_cast<uint32_t>(n);
        return true;
    }

    // Reads the head that all layer types share, then hands over to the reader for the type. Each
    // of those checks its own bytes, since this check covers the head alone.
    bool Layer(uint32_t index, uint32_t at, ParsedLayer& l) const
    {
        if (at == 0 || !InChunk(at, kLayerHeadSize))
            return c.Refuse("room %u: layer %u: its record at %u lies outside the chunk", room, index, at);
        if (!Name(f.Word(at), l.name, index, "layer")) return false;
        l.id = Int(at + 4);
        l.type = Int(at + 8);
        l.depth = Int(at + 12);
        l.xoffset = Float(at + 16);
        l.yoffset = Float(at + 20);
        l.hspeed = Float(at + 24);
        l.vspeed = Float(at + 28);
        l.visible = f.Word(at + 32) != 0;
        // Widened to 64 bits before the addition, so an offset near the top of the 32-bit range
        // cannot wrap round to a small one.
        const uint64_t body = static_cast<uint64_t>(at) + kLayerHeadSize;
        switch (l.type) {
        case 1: return Background(index, body, l);
        case 2: return Instances(index, body, l);
        case 3: return Assets(index, body, l);
        case 4: return Tilemap(index, body, l);
        default: return true;  // a layer without elements
        }
    }

private:
    bool Background(uint32_t index, uint64_t at, ParsedLayer& l) const
    {
        if (!InChunk(at, kBackgroundBodySize))
            return c.Refuse("room %u: layer %u: its background runs past the end of the chunk", room, index);
        CBackZV2& b = l.background;
        b.m_visible = f.Word(at) != 0;
        b.m_foreground = f.Word(at + 4) != 0;
        b.m_index = Int(at + 8);
        b.m_htiled = f.Word(at + 12) != 0;
        b.m_vtiled = f.Word(at + 16) != 0;
        b.m_stretch = f.Word(at + 20) != 0;
        const uint32_t colour = f.Word(at + 24);
        // One word carries both values: the low 24 bits are the blend colour and the top byte is
        // the alpha, scaled to 0..1. For 0x80FF0000 the blend is 0xFF0000 and the alpha 128 / 255,
        // about 0.502.
        b.m_blend = colour & 0xFFFFFF;
        b.m_alpha = static_cast<float>((colour >> 24) / 255.0);
        b.m_imageIndex = Float(at + 28);
        b.m_imageSpeed = Float(at + 32);
        b.m_speedType = Int(at + 36);
        // The bytes read here hold no scale, so both axes get a fixed 1.
        b.m_xscale = b.m_yscale = 1.0f;
        return true;
    }

    bool Instances(uint32_t index, uint64_t at, ParsedLayer& l) const
    {
        uint32_t count = 0;
        if (!List(at, 4, index, "instance", count)) return false;
        // List has limited the count by the bytes left in the chunk, so a false count cannot ask
        // for a huge allocation here.
        l.instances.resize(count);
        // The ids follow the 4-byte count directly. The ull factor keeps the offset arithmetic in
        // 64 bits.
        for (uint32_t j = 0; j < count; ++j) l.instances[j] = Int(at + 4 + 4ull * j);
        return true;
    }

    bool Assets(uint32_t index, uint64_t at, ParsedLayer& l) const
    {
        if (!InChunk(at, kAssetsBodySize))
            return c.Refuse("room %u: layer %u: its asset lists run past the end of the chunk", room, index);
        // Both words are file offsets of lists, not counts. Zero means the layer has no such list,
        // and an empty list is accepted as well.
        const uint32_t tiles = f.Word(at), sprites = f.Word(at + 4);
        uint32_t count = 0;
        if (tiles != 0) {
            if (!List(tiles, 4, index, "tile", count)) return false;
            for (uint32_t k = 0; k < count; ++k) {
                // The list holds file offsets, not the records themselves, so a valid list can
                // still point anywhere and each record needs its own range check.
                const uint32_t rec = f.Word(tiles + 4ull + 4ull * k);
                if (!InChunk(rec, kTileRecordSize))
                    return c.Refuse("room %u: layer %u: tile %u lies outside the chunk", room, index, k);
                ParsedLayerTile t;
                t.x = Int(rec);
                t.y = Int(rec + 4);
                t.sprite = Int(rec + 8);
                t.left = Int(rec + 12);
                t.top = Int(rec + 16);
                t.width = Int(rec + 20);
                t.height = Int(rec + 24);
                // Height ends at byte 28 and the scales start at byte 36; the eight bytes between
                // them are not read.
                t.xscale = Float(rec + 36);
                t.yscale = Float(rec + 40);
                t.colour = f.Word(rec + 44);
                l.tiles.push_back(t);
            }
        }
        if (sprites != 0) {
            if (!List(sprites, 4, index, "sprite", count)) return false;
            for (uint32_t k = 0; k < count; ++k) {
                const uint32_t rec = f.Word(sprites + 4ull + 4ull * k);
                if (!InChunk(rec, kSpriteRecordSize))
                    return c.Refuse("room %u: layer %u: sprite %u lies outside the chunk", room, index, k);
                ParsedLayerSprite s;
                // The record's range check covers only the offset of the name; the text lies
                // elsewhere and is checked by Name.
                if (!Name(f.Word(rec), s.name, index, "sprite")) return false;
                s.sprite = Int(rec + 4);
                s.x = Int(rec + 8);
                s.y = Int(rec + 12);
                s.xscale = Float(rec + 16);
                s.yscale = Float(rec + 20);
                s.colour = f.Word(rec + 24);
                s.imageSpeed = Float(rec + 28);
                s.speedType = Int(rec + 32);
                s.imageIndex = Float(rec + 36);
                s.angle = Float(rec + 40);
                l.sprites.push_back(std::move(s));
            }
        }
        return true;
    }

    bool Tilemap(uint32_t index, uint64_t at, ParsedLayer& l) const
    {
        if (!InChunk(at, kTilemapBodySize))
            return c.Refuse("room %u: layer %u: its tilemap runs past the end of the chunk", room, index);
        l.tileSet = Int(at);
        const int32_t w = Int(at + 4), h = Int(at + 8);
        const uint64_t cellsAt = at + kTilemapBodySize;
        // Must come before the casts below: a negative size cast to unsigned would become an
        // enormous one.
        if (w < 0 || h < 0)
            return c.Refuse("room %u: layer %u: its tilemap has a size of %d x %d cells", room, index, w, h);
        // Multiplied in 64 bits, where two non-negative 32-bit sizes cannot overflow. In 32 bits,
        // 65536 x 65536 would come out as 0 and pass the check below.
        const uint64_t cells = static_cast<uint64_t>(w) * static_cast<uint64_t>(h);
        // Compares cell counts by dividing the bytes left by 4. The body check has shown that
        // cellsAt is at most the chunk's end, so LeftFrom cannot wrap.
        if (cells > LeftFrom(cellsAt) / 4)
            return c.Refuse("room %u: layer %u: its tilemap of %d x %d cells runs past the end of the chunk", room,
                            index, w, h);
        l.mapWidth = w;
        l.mapHeight = h;
        l.cells.resize(cells);
        // Skipped for an empty map, because data() of an empty vector may be null and memcpy must
        // not be given a null pointer, even for zero bytes.
        if (cells != 0) std::memcpy(l.cells.data(), f.base + cellsAt, cells * 4);
        return true;
    }

    const ChunkReader& c;
    const GameDataView& f;
    uint32_t room;
};

}  // namespace

// Fills out in list order. After a false return it may hold some layers that were read and others
// still at their defaults, so callers must not use it then.
bool ReadRoomLayers(const ChunkReader& chunk, uint32_t slot, uint32_t listAt, std::vector<ParsedLayer>& out)
{
    out.clear();
    const LayerReader r(chunk, slot);
    if (!r.InChunk(listAt, 4))
        return chunk.Refuse("room %u: its layer list at %u lies outside the chunk", slot, listAt);
    const int32_t n = r.Int(listAt);
    // The same bound as in List, written out here because a failure at this point has no layer
    // number to report.
    if (n < 0 || static_cast<uint64_t>(n) > (r.LeftFrom(listAt) - 4) / 4)
        return chunk.Refuse("room %u: its layer list of %d entries runs past the end of the chunk", slot, n);
    out.resize(static_cast<size_t>(n));
    for (uint32_t i = 0; i < static_cast<uint32_t>(n); ++i) {
        if (!r.Layer(i, chunk.file.Word(listAt + 4ull + 4ull * i), out[i])) return false;
    }
    return true;
}

// Adds to the layers the room already has; nothing is cleared first. A null room gives 0 and
// changes nothing.
int BuildRoomLayers(CRoom* room, const std::vector<ParsedLayer>& layers)
{
    if (room == nullptr) return 0;
    CLayerManager::Init();
    auto add = [room](CLayer* layer, CLayerElementBase* e) {
        // Front insertion: a template lists a layer's elements in the
        // reverse of their file order; its live copies in file order.
        e->m_id = CLayerManager::m_CurrentElementID++;
        layer->m_elements.PushFront(e);
        e->m_pLayer = layer;
        room->m_Layers.m_LayerElementLookup.Insert(e->m_id, e);
        if (e->m_type == eLayerElement_Instance) {
            auto* ie = static_cast<CLayerInstanceElement*>(e);
            // The key is read from the element at this moment, so m_instanceID has to be set
            // before add is called.
            room->m_Layers.m_InstanceElementLookup.Insert(ie->m_instanceID, ie);
        }
    };
    for (const ParsedLayer& p : layers) {
        CLayer* layer = CLayerManager::ThePools().m_LayerPool.Take();
        layer->m_name = p.name;
        layer->m_id = p.id;
        layer->m_depth = p.depth;
        layer->m_xoffset = p.xoffset;
        layer->m_yoffset = p.yoffset;
        layer->m_hspeed = p.hspeed;
        layer->m_vspeed = p.vspeed;
        layer->m_visible = p.visible;
        switch (p.type) {
        case 1: {
            auto* e = CLayerManager::GetNewBackgroundElement();
            // The element gets a copy of its own, so the parsed records can be dropped after the
            // build.
            e->m_pBackground = std::make_unique<CBackZV2>(p.background);
            e->m_name = p.name;
            add(layer, e);
            break;
        }
        case 2:
            for (int32_t id : p.instances) {
                auto* e = CLayerManager::GetNewInstanceElement();
                e->m_instanceID = id;
                add(layer, e);
            }
            break;
        case 3:
            for (const ParsedLayerTile& t : p.tiles) {
                auto* e = CLayerManager::GetNewTileElement();
                e->m_visible = true;
                e->m_x = static_cast<float>(t.x);
                e->m_y = static_cast<float>(t.y);
                e->m_index = t.sprite;
                e->m_xo = t.left;
                e->m_yo = t.top;
                e->m_width = t.width;
                e->m_height = t.height;
                e->m_xscale = t.xscale;
                e->m_yscale = t.yscale;
                e->m_blend = t.colour & 0xFFFFFF;
                e->m_alpha = static_cast<float>((t.colour >> 24) / 255.0);
                add(layer, e);
            }
            // Sprites are added after tiles, and each goes to the front: tiles T0, T1 and sprite
            // S0 end up in the list as S0, T1, T0.
            for (const ParsedLayerSprite& s : p.sprites) {
                auto* e = CLayerManager::GetNewSpriteElement();
                e->m_name = s.name;
                e->m_spriteIndex = s.sprite;
                e->m_x = static_cast<float>(s.x);
                e->m_y = static_cast<float>(s.y);
                e->m_xscale = s.xscale;
                e->m_yscale = s.yscale;
                e->m_blend = s.colour & 0xFFFFFF;
                e->m_alpha = static_cast<float>((s.colour >> 24) / 255.0);
                e->m_imageSpeed = s.imageSpeed;
                e->m_speedType = s.speedType;
                e->m_imageIndex = s.imageIndex;
                e->m_angle = s.angle;
                add(layer, e);
            }
            break;
        case 4: {
            auto* e = CLayerManager::GetNewTilemapElement();
            e->m_name = p.name;
            e->m_backgroundIndex = p.tileSet;
            e->m_mapWidth = p.mapWidth;
            e->m_mapHeight = p.mapHeight;
            e->m_tiles = p.cells;
            add(layer, e);
            break;
        }
        // A layer of another type is still linked into the room, just without elements, and counts
        // in the result.
        default: break;
        }
        // Sorts by m_depth and files under m_id, so both must be set by now.
        CLayerManager::InsertLayerIntoActiveList(room, layer);
        // AddLayer starts above the watermark, which keeps new ids clear of loaded ones. Loaded
        // ids 3, 7 and 5 leave it at 7 or higher, so the next new layer gets at least 8.
        CLayerManager::m_LayerIDWatermark = std::max(CLayerManager::m_LayerIDWatermark, p.id);
    }
    return static_cast<int>(layers.size());
}
