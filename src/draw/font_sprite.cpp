// Sprite fonts: fonts whose glyphs are the frames of a sprite.
#include <algorithm>
#include <climits>

#include "draw/font.h"
#include "draw/sprite.h"
#include "render/texture.h"
#include "value/utf8.h"

namespace {

// Builds the glyph table of a font whose characters are sprite frames, starting from UTF-8 text, a
// list of codes or a first character. The text constructor decodes its map and delegates to the
// list constructor, while Font_AddSprite and Font_ReplaceSprite build their list with FrameMap and
// pass it on. Each record keeps its frame number in w, so a glyph still finds its frame after
// sorting.
constexpr uint16_t kSpace = 32;

std::vector<uint16_t> DecodeMap(const char* map)
{
    std::vector<uint16_t> codes;
    // utf8_extract_char moves p forward itself, hence the loop without an increment.
    const char* p = map != nullptr ? map : "";
    while (*p != 0) codes.push_back(utf8_extract_char(&p));
    return codes;
}

}  // namespace

CFontZV::CFontZV(int sprite, const char* map, bool proportional, int separation)
    : CFontZV(sprite, DecodeMap(map), proportional, separation)
{
}

CFontZV::CFontZV(int sprite, const std::vector<uint16_t>& map, bool proportional, int separation)
{
    Clear();
    CSprite* s = Sprite_Data(sprite);
    if (s == nullptr) return;
    m_spriteIndex = sprite;

    // Clamped because a negative count would turn into a huge size_t below.
    const int frames = std::max(0, s->m_numb);
    const size_t count = std::min(map.size(), static_cast<size_t>(frames));
    // Only codes that have a frame are searched; a space further along the map does not count.
    const bool hasSpace = std::find(map.begin(), map.begin() + static_cast<std::ptrdiff_t>(count), kSpace) !=
                          map.begin() + static_cast<std::ptrdiff_t>(count);
    // At least one glyph results, even with an empty map, so front() below is valid.
    const size_t total = count + (hasSpace ? 0 : 1);
    m_glyphs.resize(total);
    int widest = -999;  // the appended space's shift when there is no other glyph
    for (size_t i = 0; i < total; ++i) {
        QXGlyph2& g = m_glyphs[i];
        g.code = i < count ? map[i] : kSpace;
        g.w = static_cast<int16_t>(i);
        g.h = static_cast<int16_t>(s->m_height);
        if (proportional) {
            int left = 0;
            int right = s->m_width;
            // An appended space may have index equal to frames, which has no frame to measure.
            if (static_cast<int>(i) < frames) {
                const QXTPageEntry* e =
                    i < s->m_frames.size() ? s->m_frames[i] : nullptr;
                if (e != nullptr) {
                    left = e->xOffset;
                    right = e->xOffset + e->cropWidth;
                } else {
                    const SpriteRect box = s->GetBoundingBoxImg(static_cast<int>(i));
                    left = box.left;
                    right = box.right;
                }
            }
            // The negative offset cancels the blank left edge. With xOffset 3, cropWidth 10 and
            // separation 2, shift is 12 and offset -3.
            g.shift = static_cast<int16_t>(right - left + separation);
            g.offset = static_cast<int16_t>(-left);
        } else {
            g.shift = static_cast<int16_t>(s->m_width + separation);
            g.offset = 0;
        }
        if (g.code != kSpace) widest = std::max<int>(widest, g.shift);
    }
    // Must precede SortGlyphs, while the appended space is still last. A space from the map keeps
    // its own shift.
    if (!hasSpace) m_glyphs[total - 1].shift = static_cast<int16_t>(widest);
    m_lineHeight = s->m_height;
    SortGlyphs();
    m_first = m_glyphs.front().code;
    m_last = m_first + static_cast<int>(m_glyphs.size());
}

namespace {

// Frame i stands for character first + i, translated through the FONT
// chunk's code-page table when asked. The table has 256 entries: a
// character outside it is taken as it is instead of reading past the table.
std::vector<uint16_t> FrameMap(int sprite, int first, bool translate)
{
    std::vector<uint16_t> codes;
    const CSprite* s = Sprite_Data(sprite);
    if (s == nullptr) return codes;
    for (int i = 0; i < s->m_numb && i < 0x10000; ++i) {
        // Widened so that a large first plus i cannot overflow int.
        const long long c = static_cast<long long>(first) + i;
        // With first 250 and translation on, frames 0 to 5 use the table and frame 6 becomes code
        // 256 directly.
        const int code = c >= 0 && c <= 255 && translate ? Font_CodePage(static_cast<int>(c))
                                                         : static_cast<int>(c & 0xFFFF);
        codes.push_back(static_cast<uint16_t>(code));
    }
    return codes;
}

}  // namespace

int Font_AddSprite(int sprite, int first, bool proportional, int separation)
{
    return Font_AddSpriteCodes(sprite, FrameMap(sprite, first, true), proportional, separation);
}

bool Font_ReplaceSprite(int id, int sprite, int first, bool proportional, int separation)
{
    // Unlike Font_AddSprite, codes are not translated here: first 200 gives 200, 201 and so on.
    return Font_ReplaceSpriteCodes(id, sprite, FrameMap(sprite, first, false), proportional, separation);
}
