#pragma once
// A sprite's collision data as tests compare it: a mask as rows of text and
// the bounding box.
#include <string>
#include <vector>

#include "draw/sprite.h"

namespace test_support {

// A mask as rows of '#' (solid) and '.' (empty).
inline std::vector<std::string> Picture(const CMask& mask, int w, int h)
{
    std::vector<std::string> rows;
    for (int y = 0; y < h; ++y) {
        std::string row;
        for (int x = 0; x < w; ++x) row += mask.m_mask[static_cast<size_t>(y * w + x)] != 0 ? '#' : '.';
        rows.push_back(row);
    }
    return rows;
}

inline SpriteRect Box(const CSprite& s)
{
    return SpriteRect{s.m_bboxLeft, s.m_bboxTop, s.m_bboxRight, s.m_bboxBottom};
}

}  // namespace test_support
