#pragma once
// Legacy tiles: the 48-byte record a room or an assets layer stores in the
// game data, and the live record rooms and legacy tile-set elements draw.
#include <cstdint>

// One legacy tile of a live room (cut from a background) or of a legacy
// tile-set element (cut from frame 0 of a sprite).
struct RTile {
    float m_x = 0.0f, m_y = 0.0f;
    int32_t m_index = -1;  // background or sprite it is cut from
    int32_t m_xo = 0, m_yo = 0, m_width = 0, m_height = 0;
    float m_depth = 0.0f;
    int32_t m_id = 0;
    float m_xscale = 1.0f, m_yscale = 1.0f;
    int32_t m_blend = 0xFFFFFF;
    float m_alpha = 1.0f;
    bool m_visible = true;
};

// A stored tile in the file's 48-byte layout.
struct QXRoomTile {
    int32_t x, y, background, left, top, width, height, depth, id;
    float xscale, yscale;
    uint32_t colour;  // alpha in the top byte
};
static_assert(sizeof(QXRoomTile) == 48, "room tile records are 48 bytes");

// The live tile of a stored record: its colour's low three bytes are the
// blend, the top byte the alpha; visible.
RTile TileFromRecord(const QXRoomTile& record);
