#pragma once
// The sprite resources of the game data: the records the rest of the
// runner reads (size, origin, collision box, frames, playback) and the
// look-up by sprite index.
#include <cstdint>

class CSprite {
public:
    int32_t m_width = 0;
    int32_t m_height = 0;
    int32_t m_xorigin = 0;
    int32_t m_yorigin = 0;
    // The collision box in frame pixels, inclusive on all four edges.
    int32_t m_bboxLeft = 0;
    int32_t m_bboxTop = 0;
    int32_t m_bboxRight = 0;
    int32_t m_bboxBottom = 0;
    int32_t m_numb = 0;           // frames
    bool m_precise = false;       // per-pixel collision masks
    int32_t m_kind = 0;           // 2: a skeleton-animated sprite
    float m_playbackSpeed = 1.0f;
    int32_t m_playbackSpeedType = 1;  // 1: frames per game frame, else frames per second
};

// Empties the sprite table before a game data file is loaded.
void Sprite_Init();

// True when the index names a loaded sprite.
bool Sprite_Exists(int index);
// The sprite of an index, or null when there is none. Sprites are not
// loaded from the game data yet, so no index names one.
CSprite* Sprite_Data(int index);
