/*
 * Reads, writes and fills the cell words of a tilemap element, and finds the cell under a room
 * pixel. Words lie row by row, so (x, y) is at x + y * width: in a map 10 wide, (3, 2) is entry
 * 23. The cell operations share one check of the array against the map's size; the pixel lookup
 * needs no cells.
 */
#include "room/tilemap.h"

#include <cmath>

#include "draw/background.h"
#include "room/layer_manager.h"

namespace {

bool HasCells(const CLayerTilemapElement* map)
{
    // Matching the length exactly keeps an in-range x and y inside the array.
    return map != nullptr && map->m_mapWidth > 0 && map->m_mapHeight > 0 &&
           map->m_tiles.size() == static_cast<size_t>(map->m_mapWidth) * static_cast<size_t>(map->m_mapHeight);
}

}  // namespace

TilemapWrite Tilemap_Set(CLayerTilemapElement* map, uint32_t data, int x, int y)
{
    if (map == nullptr || x < 0 || y < 0 || x >= map->m_mapWidth || y >= map->m_mapHeight)
        return TilemapWrite::OutsideMap;
    // The range test above passes only for positive sizes, so this means the array's length is
    // wrong.
    if (!HasCells(map)) return TilemapWrite::NoCells;
    if (const CBackground* tileSet = Background_Data(map->m_backgroundIndex)) {
        const uint32_t index = data & map->m_tiledataMask & CLayerManager::m_TiledataMask & kTileIndexMask;
        // With a count of 4, indices 0 to 3 pass; a negative count sets no limit.
        if (tileSet->m_tileCount >= 0 && index >= static_cast<uint32_t>(tileSet->m_tileCount))
            return TilemapWrite::IndexTooLarge;
    }
    map->m_tiles[static_cast<size_t>(x) + static_cast<size_t>(y) * static_cast<size_t>(map->m_mapWidth)] = data;
    return TilemapWrite::Written;
}

bool Tilemap_Get(const CLayerTilemapElement* map, int x, int y, uint32_t& data)
{
    if (!HasCells(map) || x < 0 || y < 0 || x >= map->m_mapWidth || y >= map->m_mapHeight) return false;
    data = map->m_tiles[static_cast<size_t>(x) + static_cast<size_t>(y) * static_cast<size_t>(map->m_mapWidth)];
    return true;
}

bool Tilemap_Clear(CLayerTilemapElement* map, uint32_t data)
{
    if (!HasCells(map)) return false;
    for (uint32_t& cell : map->m_tiles) cell = data;
    return true;
}

bool Tilemap_CellAtPixel(const CLayerTilemapElement* map, const CBackground* tileSet, float lx, float ly, float px,
                         float py, int& cellX, int& cellY)
{
    if (map == nullptr || tileSet == nullptr || tileSet->m_tileWidth <= 0 || tileSet->m_tileHeight <= 0) return false;
    const double tw = tileSet->m_tileWidth, th = tileSet->m_tileHeight;
    const double dx = static_cast<double>(px) - map->m_x - lx;
    const double dy = static_cast<double>(py) - map->m_y - ly;
    // The negated tests also reject NaN, which a plain dx < 0.0 would let through to the int
    // casts.
    if (!(dx >= 0.0) || !(dy >= 0.0) || dx >= tw * map->m_mapWidth || dy >= th * map->m_mapHeight) return false;
    cellX = static_cast<int>(std::floor(dx / tw));
    cellY = static_cast<int>(std::floor(dy / th));
    return true;
}
