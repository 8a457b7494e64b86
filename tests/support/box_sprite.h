#pragma once
// A sprite for collision and motion tests: one 10×10 frame whose box covers
// it all, not precise. The sprite table is started afresh.
#include "draw/sprite.h"

inline int AddBoxSprite()
{
    Sprite_Init();
    const int sprite = Sprite_AddEmpty();
    CSprite* s = Sprite_Data(sprite);
    s->m_numb = 1;
    s->m_width = 10;
    s->m_height = 10;
    s->m_bboxRight = 9;
    s->m_bboxBottom = 9;
    s->m_precise = false;
    return sprite;
}
