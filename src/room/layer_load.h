#pragma once
// Layer records of a room in the ROOM chunk: read and checked into plain
// records first (a room is built only when its whole chunk passed), then
// turned into the template room's layers and elements.
#include <cstdint>
#include <string>
#include <vector>

#include "room/layer_manager.h"

struct ChunkReader;

struct ParsedLayerTile {
    int32_t x, y, sprite, left, top, width, height;
    float xscale, yscale;
    uint32_t colour;  // alpha in the top byte
};

struct ParsedLayerSprite {
    std::string name;
    int32_t sprite, x, y;
    float xscale, yscale;
    uint32_t colour;
    float imageSpeed;
    int32_t speedType;
    float imageIndex, angle;
};

struct ParsedLayer {
    std::string name;
    int32_t id = 0, type = 0, depth = 0;
    float xoffset = 0, yoffset = 0, hspeed = 0, vspeed = 0;
    bool visible = true;
    CBackZV2 background;                // type 1
    std::vector<int32_t> instances;     // type 2
    std::vector<ParsedLayerTile> tiles;      // type 3
    std::vector<ParsedLayerSprite> sprites;  // type 3
    int32_t tileSet = -1;               // type 4
    int32_t mapWidth = 0, mapHeight = 0;
    std::vector<uint32_t> cells;
};

// The layer list at file offset `listAt` of room `slot`. Every record, list
// and cell array must lie inside the ROOM chunk, names inside the file;
// otherwise the chunk is refused with a line naming the room, the layer and
// the problem, and false is returned.
bool ReadRoomLayers(const ChunkReader& chunk, uint32_t slot, uint32_t listAt, std::vector<ParsedLayer>& out);

// Builds the layers of a template room from checked records; the number of
// layers built. Layer ids are kept and raise the id watermark.
int BuildRoomLayers(CRoom* room, const std::vector<ParsedLayer>& layers);
