#pragma once
// The tile set the tile-drawing tests share: kTiles tiles of kTile x kTile
// pixels side by side in one row (tile 0 the empty one), each pixel's red
// and green from its place in the tile and blue from the tile's number, so
// a read-back pixel tells which tile and which texel landed there.
#include <cstdint>
#include <vector>

#include "draw/background.h"
#include "gl_context.h"

namespace tile_set_fixture {

constexpr int kTile = 4;   // tile size in pixels
constexpr int kTiles = 4;  // tiles in the set

inline uint32_t TilePixel(int t, int x, int y)
{
    return test_support::PackRGBA(static_cast<uint8_t>(40 + 50 * x), static_cast<uint8_t>(40 + 50 * y),
                                  static_cast<uint8_t>(60 * t), 255);
}

// Adds the tile set to the background table; frames receives the tile
// frame table the background points at (keep it alive with the set).
// Returns the background id, or -1 when the image could not be made.
inline int AddTileSet(std::vector<uint32_t>& frames)
{
    std::vector<uint32_t> image(kTile * kTiles * kTile);
    for (int t = 0; t < kTiles; ++t)
        for (int y = 0; y < kTile; ++y)
            for (int x = 0; x < kTile; ++x) image[y * kTile * kTiles + t * kTile + x] = TilePixel(t, x, y);
    const int id = Background_AddEmpty();
    CBackground* b = Background_Data(id);
    if (!b->LoadFromData(reinterpret_cast<const uint8_t*>(image.data()), kTile * kTiles, kTile, false, false, false,
                         true))
        return -1;
    b->m_tileWidth = b->m_tileHeight = kTile;
    b->m_columns = kTiles;
    b->m_framesPerTile = 1;
    b->m_tileCount = kTiles;
    frames.clear();
    for (uint32_t t = 0; t < kTiles; ++t) frames.push_back(t);
    b->m_pTiles = frames.data();
    return id;
}

}  // namespace tile_set_fixture
