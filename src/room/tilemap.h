#pragma once
// Tilemaps: the cell word and the operations on a tilemap element's cells.
//
// A cell word holds the tile index in bits 0-18 (0 = empty) and three
// transform bits: 28 mirror, 29 flip, 30 rotate a quarter turn clockwise
// (applied after mirror and flip). Drawing ANDs every word with the
// tilemap's mask and the global mask; the masks never change stored cells.
#include <cstdint>

struct CLayerTilemapElement;
class CBackground;

constexpr uint32_t kTileIndexMask = 0x7FFFF;
constexpr uint32_t kTileMirror = 0x10000000;
constexpr uint32_t kTileFlip = 0x20000000;
constexpr uint32_t kTileRotate = 0x40000000;
constexpr uint32_t kTileDefaultMask = 0x7FFFFFFF;

// Cell-word helpers.
constexpr uint32_t TileIndex(uint32_t data) { return data & kTileIndexMask; }
constexpr uint32_t TileSetIndex(uint32_t data, uint32_t index) { return index | (data & ~kTileIndexMask); }
constexpr uint32_t TileSetBit(uint32_t data, uint32_t bit, bool on) { return on ? data | bit : data & ~bit; }

// What a cell write answers.
enum class TilemapWrite {
    Written,
    OutsideMap,     // the cell is not in the map
    NoCells,        // the map has no cell array
    IndexTooLarge,  // the masked tile index is not below the tile set's count
};

// Stores `data` (unmasked) at cell (x, y). When the tile set exists, the
// index (data AND both masks AND the index mask) must be below its tile
// count.
TilemapWrite Tilemap_Set(CLayerTilemapElement* map, uint32_t data, int x, int y);
// The stored word at cell (x, y); false outside the map.
bool Tilemap_Get(const CLayerTilemapElement* map, int x, int y, uint32_t& data);
// Every cell becomes `data`; false (nothing done) when the map has no
// cells. Answers whether it cleared the map.
bool Tilemap_Clear(CLayerTilemapElement* map, uint32_t data);
// The cell under the room pixel (px, py), with the layer offset (lx, ly)
// added to the map's position; false outside the map or without a usable
// tile size.
bool Tilemap_CellAtPixel(const CLayerTilemapElement* map, const CBackground* tileSet, float lx, float ly, float px,
                         float py, int& cellX, int& cellY);
