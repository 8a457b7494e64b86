// Layer drawing: the current room's layers, deepest first, and each kind of
// element. Tilemaps on a tile set that lies untrimmed on its texture are
// drawn as one run of quads per view over the cells the view shows, all on
// the tile set's texture, so the batch is never broken between cells.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "code/events.h"
#include "code/script.h"
#include "draw/background.h"
#include "draw/particles.h"
#include "draw/skeleton_sprite.h"
#include "draw/sprite.h"
#include "object/object_base.h"
#include "render/builtins_shader.h"
#include "render/graphics.h"
#include "render/texture.h"
#include "render/vertex_batch.h"
#include "room/layer_manager.h"
#include "room/room.h"
#include "room/room_draw.h"
#include "room/tilemap.h"
#include "value/object_hooks.h"
#include "value/rvalue.h"
#include "world/instance.h"
#include "world/object.h"

namespace {

// Where a tile set's tiles lie on its texture.
struct TilemapParams {
    Texture* texture = nullptr;  // null: nothing to draw with
    float uOrigin = 0, vOrigin = 0, tileU = 0, tileV = 0, strideU = 0, strideV = 0;
    float r = 1, s = 1;  // stored image to full image size
    bool batchable = false;
};

TilemapParams CalcLayerTilemapParams(const CBackground* b)
{
    TilemapParams p;
    const float bx = static_cast<float>(b->m_hBorder), by = static_cast<float>(b->m_vBorder);
    const float tw = static_cast<float>(b->m_tileWidth), th = static_cast<float>(b->m_tileHeight);
    if (b->m_pTPE == nullptr) {
        // A texture of its own, its image at the top left.
        const TexTableEntry* t = GR_Texture_Get_Entry(b->m_textureId);
        if (t == nullptr || t->texture == nullptr) return p;
        const float ow = t->texelWidth, oh = t->texelHeight;
        p.texture = t->texture;
        p.uOrigin = bx * ow;
        p.vOrigin = by * oh;
        p.tileU = tw * ow;
        p.tileV = th * oh;
        p.strideU = 2 * bx * ow + p.tileU;
        p.strideV = 2 * by * oh + p.tileV;
        p.batchable = true;
        return p;
    }
    const QXTPageEntry& e = *b->m_pTPE;
    const TexTableEntry* t = GR_Texture_Get_Entry(e.texture);
    if (t == nullptr || t->texture == nullptr) return p;
    const float ow = t->texelWidth, oh = t->texelHeight;
    p.texture = t->texture;
    const bool trimmed = e.xOffset != 0 || e.yOffset != 0 || e.cropWidth != e.fullWidth || e.cropHeight != e.fullHeight;
    if (!trimmed && e.cropWidth > 0 && e.cropHeight > 0) {
        p.r = static_cast<float>(e.width) / e.cropWidth;
        p.s = static_cast<float>(e.height) / e.cropHeight;
        p.tileU = tw * ow * p.r;
        p.tileV = th * oh * p.s;
        p.uOrigin = e.x * ow + bx * ow * p.r;
        p.vOrigin = e.y * oh + by * oh * p.s;
        p.strideU = 2 * bx * ow * p.r + p.tileU;
        p.strideV = 2 * by * oh * p.s + p.tileV;
        p.batchable = true;
    } else {
        p.r = e.fullWidth > 0 ? static_cast<float>(e.width) / e.fullWidth : 1.0f;
        p.s = e.fullHeight > 0 ? static_cast<float>(e.height) / e.fullHeight : 1.0f;
    }
    return p;
}


// A tilemap origin this far from 0 or more (or not a number) puts every
// cell outside any view: no map is wider or taller than 2^62 pixels
// (int32 cells of int32 pixels), and views lie within the int32 range.
// Origins nearer than that keep the cell window's 64-bit arithmetic exact.
constexpr float kFarOrigin = 0x1p62f;

// The image tile a (masked) cell word shows at an animation frame; 0 draws
// nothing.
uint32_t ImageTile(const CBackground* b, uint32_t word, int frame)
{
    const uint32_t index = TileIndex(word);
    if (index == 0) return 0;
    const int64_t cell = b->TileCell(static_cast<int>(index), frame);
    return cell > 0 ? static_cast<uint32_t>(cell) : 0;
}

// Writes one tile quad: corners and texture coordinates per the mirror,
// flip and rotate bits.
void WriteTileQuad(Vertex24* v, const TilemapParams& p, const CBackground* b, uint32_t imageTile, uint32_t word,
                   float x, float y, float w, float h, float z)
{
    const uint32_t columns = b->m_columns > 0 ? static_cast<uint32_t>(b->m_columns) : 1;
    const float uL = static_cast<float>(imageTile % columns) * p.strideU + p.uOrigin;
    const float vT = static_cast<float>(imageTile / columns) * p.strideV + p.vOrigin;
    const float uR = uL + p.tileU, vB = vT + p.tileV;
    const float lu = (word & kTileMirror) ? uR : uL, ru = (word & kTileMirror) ? uL : uR;
    const float tv = (word & kTileFlip) ? vB : vT, bv = (word & kTileFlip) ? vT : vB;
    struct UV {
        float u, v;
    } tl{lu, tv}, tr{ru, tv}, bl{lu, bv}, br{ru, bv};
    if (word & kTileRotate) {
        tl = {lu, bv};
        tr = {lu, tv};
        bl = {ru, bv};
        br = {ru, tv};
    }
    constexpr uint32_t white = 0xFFFFFFFFu;
    const Vertex24 vtl{x, y, z, white, tl.u, tl.v}, vtr{x + w, y, z, white, tr.u, tr.v},
        vbl{x, y + h, z, white, bl.u, bl.v}, vbr{x + w, y + h, z, white, br.u, br.v};
    v[0] = vtl;
    v[1] = vtr;
    v[2] = vbl;
    v[3] = vbl;
    v[4] = vtr;
    v[5] = vbr;
}

// A tile of a tile set whose texture entry is trimmed, through the
// background's own drawing.
void DrawTileGeneral(CBackground* b, const TilemapParams& p, uint32_t imageTile, uint32_t word, float x, float y)
{
    const uint32_t columns = b->m_columns > 0 ? static_cast<uint32_t>(b->m_columns) : 1;
    const float tw = static_cast<float>(b->m_tileWidth), th = static_cast<float>(b->m_tileHeight);
    const float bx = static_cast<float>(b->m_hBorder), by = static_cast<float>(b->m_vBorder);
    const float c = static_cast<float>(imageTile % columns), w = static_cast<float>(imageTile / columns);
    const float sx = c * (2 * bx * p.r + tw * p.r) + bx * p.r, sy = w * (2 * by * p.s + th * p.s) + by * p.s;
    const bool mirror = word & kTileMirror, flip = word & kTileFlip;
    float dx = x, dy = y;
    if (word & kTileRotate) {
        if (!flip) dx += th;
        if (mirror) dy += tw;
    } else {
        if (mirror) dx += tw;
        if (flip) dy += th;
    }
    b->DrawGeneral(sx, sy, tw * p.r, th * p.s, dx, dy, (mirror ? -1.0f : 1.0f) / p.r, (flip ? -1.0f : 1.0f) / p.s,
                   (word & kTileRotate) ? -90.0f : 0.0f, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 1.0f);
}

void DrawLayerBackgroundElement(const tagQXRECT& rect, CLayer* layer, CLayerBackgroundElement* element)
{
    const CBackZV2* b = element->m_pBackground.get();
    if (b == nullptr || !b->m_visible) return;
    CSprite* sprite = Sprite_Data(b->m_index);
    if (sprite == nullptr) {
        // No sprite: the view is filled with the colour at its alpha.
        const float a = std::clamp(b->m_alpha * 255.0f, 0.0f, 255.0f);
        const uint32_t colour = (static_cast<uint32_t>(a) << 24) | (b->m_blend & 0xFFFFFF);
        auto* v = static_cast<Vertex16*>(Graphics::AllocVerts(PR_TRIANGLESTRIP, nullptr, VF_PosColour, 4));
        if (v == nullptr) return;
        const float l = static_cast<float>(rect.left), t = static_cast<float>(rect.top);
        const float r = static_cast<float>(rect.right), bo = static_cast<float>(rect.bottom);
        v[0] = {l, bo, GR_Depth, colour};
        v[1] = {l, t, GR_Depth, colour};
        v[2] = {r, bo, GR_Depth, colour};
        v[3] = {r, t, GR_Depth, colour};
        Graphics::Flush();
        return;
    }
    float xscale = b->m_xscale, yscale = b->m_yscale;
    if (b->m_stretch && Run_Room != nullptr && sprite->m_width > 0 && sprite->m_height > 0) {
        xscale = static_cast<float>(Run_Room->m_Width) / sprite->m_width;
        yscale = static_cast<float>(Run_Room->m_Height) / sprite->m_height;
    }
    const int32_t xo = sprite->m_xorigin, yo = sprite->m_yorigin;
    sprite->m_xorigin = sprite->m_yorigin = 0;
    sprite->DrawTiled(Sprite_FrameOf(b->m_imageIndex), layer->m_xoffset, layer->m_yoffset, xscale, yscale,
                      b->m_htiled, b->m_vtiled, static_cast<float>(rect.left), static_cast<float>(rect.top),
                      static_cast<float>(rect.right - rect.left), static_cast<float>(rect.bottom - rect.top),
                      b->m_blend, b->m_alpha);
    sprite->m_xorigin = xo;
    sprite->m_yorigin = yo;
}

void DrawLayerSpriteElement(CLayer* layer, CLayerSpriteElement* e)
{
    CSprite* sprite = Sprite_Data(e->m_spriteIndex);
    if (sprite == nullptr) return;
    sprite->Draw(Sprite_FrameOf(e->m_imageIndex), layer->m_xoffset + e->m_x, layer->m_yoffset + e->m_y, e->m_xscale,
                 e->m_yscale, e->m_angle, e->m_blend & 0xFFFFFF, e->m_alpha);
}

// A tile cut from frame 0 of a sprite, placed at the layer's offset; one
// that lies wholly outside rect, or whose sprite does not exist, draws
// nothing.
void DrawSpriteTile(const tagQXRECT& rect, const CLayer* layer, int spriteIndex, float x, float y, int xo, int yo,
                    int width, int height, float xscale, float yscale, uint32_t blend, float alpha)
{
    CSprite* sprite = Sprite_Data(spriteIndex);
    if (sprite == nullptr) return;
    const float dx = layer->m_xoffset + x, dy = layer->m_yoffset + y;
    const float right = dx + width * xscale, bottom = dy + height * yscale;
    if (std::min(dx, right) > rect.right || std::min(dy, bottom) > rect.bottom || std::max(dx, right) < rect.left ||
        std::max(dy, bottom) < rect.top)
        return;
    sprite->DrawPart(0, static_cast<float>(xo), static_cast<float>(yo), static_cast<float>(width),
                     static_cast<float>(height), dx, dy, xscale, yscale, blend & 0xFFFFFF, alpha);
}

void DrawLayerTileElement(const tagQXRECT& rect, CLayer* layer, CLayerTileElement* e)
{
    if (!e->m_visible) return;
    DrawSpriteTile(rect, layer, e->m_index, e->m_x, e->m_y, e->m_xo, e->m_yo, e->m_width, e->m_height, e->m_xscale,
                   e->m_yscale, e->m_blend, e->m_alpha);
}

// Every visible tile of every block, in order.
void DrawLayerOldTilemapElement(const tagQXRECT& rect, CLayer* layer, CLayerOldTilemapElement* e)
{
    for (const CTileSlab* block : e->m_tiles) {
        for (int k = 0; k < std::min(block->m_count, CTileSlab::kTiles); ++k) {
            const RTile& t = block->m_tiles[k];
            if (!t.m_visible) continue;
            DrawSpriteTile(rect, layer, t.m_index, t.m_x, t.m_y, t.m_xo, t.m_yo, t.m_width, t.m_height, t.m_xscale,
                           t.m_yscale, static_cast<uint32_t>(t.m_blend), t.m_alpha);
        }
    }
}

// Integer division truncating toward zero, in 64 bits so that no room or
// map size can overflow it.
int64_t Div(int64_t a, int64_t b) { return a / b; }

}  // namespace

void DrawLayerInstanceElement(const tagQXRECT&, CLayer*, CLayerInstanceElement* element)
{
    CInstance* instance = element->m_pInstance;
    if (instance == nullptr || instance->i_marked || instance->i_deactivated || !instance->i_visible ||
        instance->i_object == nullptr)
        return;
    // Skeleton sprites pose the drawing instance's skeleton and send it
    // their animation events.
    CSkeletonSprite::ms_drawInstance = instance;
    if (instance->i_object->HasEventRecursive(EVENT_DRAW, 0)) {
        Perform_Event(instance, instance, EVENT_DRAW, 0);
    } else if (CSprite* sprite = Sprite_Data(instance->i_spriteindex)) {
        if (instance->i_imagescalex == 1.0f && instance->i_imagescaley == 1.0f && instance->i_imageangle == 0.0f &&
            instance->i_imageblend == 0xFFFFFFu && instance->i_imagealpha == 1.0f)
            sprite->DrawSimple(Sprite_FrameOf(std::floor(instance->i_imageindex)), instance->i_x, instance->i_y);
        else
            sprite->Draw(Sprite_FrameOf(instance->i_imageindex), instance->i_x, instance->i_y,
                         instance->i_imagescalex, instance->i_imagescaley, instance->i_imageangle,
                         instance->i_imageblend, instance->i_imagealpha);
    }
    CSkeletonSprite::ms_drawInstance = nullptr;
}

void DrawLayerTilemapElement(const tagQXRECT& rect, CLayer* layer, CLayerTilemapElement* e, float x, float y,
                             float depth)
{
    CBackground* b = Background_Data(e->m_backgroundIndex);
    if (b == nullptr || b->m_tileWidth <= 0 || b->m_tileHeight <= 0) return;
    const int64_t width = e->m_mapWidth, height = e->m_mapHeight;
    if (width <= 0 || height <= 0 || e->m_tiles.size() != static_cast<size_t>(width * height)) return;
    const TilemapParams p = CalcLayerTilemapParams(b);
    if (p.texture == nullptr) return;
    float ox = x, oy = y, z = depth;
    if (layer != nullptr) {
        ox = e->m_x + layer->m_xoffset;
        oy = e->m_y + layer->m_yoffset;
        z = GR_Depth;
    }
    if (!(std::fabs(ox) < kFarOrigin) || !(std::fabs(oy) < kFarOrigin)) return;
    const uint32_t mask = e->m_tiledataMask & CLayerManager::m_TiledataMask;
    const int frame = Sprite_FrameOf(e->m_animationFrame);
    const int64_t tw = b->m_tileWidth, th = b->m_tileHeight;
    const float ftw = static_cast<float>(tw), fth = static_cast<float>(th);

    if (!p.batchable) {
        for (int64_t row = 0; row < height; ++row) {
            for (int64_t col = 0; col < width; ++col) {
                const uint32_t word = e->m_tiles[static_cast<size_t>(col + row * width)] & mask;
                const uint32_t tile = ImageTile(b, word, frame);
                if (tile != 0) DrawTileGeneral(b, p, tile, word, ox + col * ftw, oy + row * fth);
            }
        }
        return;
    }

    // The window of cells the view shows.
    const int64_t ix = static_cast<int64_t>(ox), iy = static_cast<int64_t>(oy);
    const int64_t c0 = std::max<int64_t>(0, Div(rect.left - ix, tw));
    const int64_t c1 = std::min<int64_t>(width, Div(tw + rect.right - ix, tw));
    const int64_t r0 = std::max<int64_t>(0, Div(rect.top - iy, th));
    const int64_t r1 = std::min<int64_t>(height, Div(th + rect.bottom - iy, th));
    if (c0 >= c1 || r0 >= r1) return;

    // Quads are reserved in runs as large as the batch takes and the
    // window still needs; the unused end of the last run is given back.
    const int64_t maxQuads = Graphics::GetMaxDynamicVertexCount() / 6;
    int64_t left = (c1 - c0) * (r1 - r0);
    Vertex24* v = nullptr;
    int64_t reserved = 0;
    for (int64_t row = r0; row < r1; ++row) {
        for (int64_t col = c0; col < c1; ++col, --left) {
            const uint32_t word = e->m_tiles[static_cast<size_t>(col + row * width)] & mask;
            const uint32_t tile = ImageTile(b, word, frame);
            if (tile == 0) continue;
            if (reserved == 0) {
                reserved = std::min(maxQuads, left);
                v = static_cast<Vertex24*>(
                    Graphics::AllocVerts(PR_TRIANGLELIST, p.texture, VF_PosColourTex, static_cast<int>(reserved * 6)));
                if (v == nullptr) return;
            }
            WriteTileQuad(v, p, b, tile, word, ox + col * ftw, oy + row * fth, ftw, fth, z);
            v += 6;
            --reserved;
        }
    }
    if (reserved > 0) Graphics::FreeVerts(static_cast<int>(reserved * 6));
}

void DrawTile(const tagQXRECT&, CBackground* b, uint32_t tiledata, int frame, float x, float y, float depth)
{
    if (b == nullptr || b->m_framesPerTile <= 0 || b->m_tileWidth <= 0 || b->m_tileHeight <= 0) return;
    const TilemapParams p = CalcLayerTilemapParams(b);
    if (p.texture == nullptr) return;
    // Not culled: a position that is not a finite number draws nothing
    // rather than handing such corners to the batch.
    if (!std::isfinite(x) || !std::isfinite(y)) return;
    // A tile set drawn quad by quad takes the global mask; a batched one
    // draws the word as given.
    const uint32_t word = p.batchable ? tiledata : tiledata & CLayerManager::m_TiledataMask;
    const int64_t index = TileIndex(word);
    if (index == 0) return;
    // Any frame picks an entry by its remainder (truncating toward zero);
    // the frame table is one run of entries, tile after tile, so a
    // negative remainder reads the entries just before the tile's own.
    const int64_t frames = b->m_framesPerTile;
    const int64_t entry = index * frames + frame % frames;
    const int64_t cell = b->TileCell(static_cast<int>(entry / frames), static_cast<int>(entry % frames));
    if (cell <= 0) return;
    const uint32_t tile = static_cast<uint32_t>(cell);
    if (!p.batchable) {
        DrawTileGeneral(b, p, tile, word, x, y);
        return;
    }
    auto* v = static_cast<Vertex24*>(Graphics::AllocVerts(PR_TRIANGLELIST, p.texture, VF_PosColourTex, 6));
    if (v == nullptr) return;
    WriteTileQuad(v, p, b, tile, word, x, y, static_cast<float>(b->m_tileWidth), static_cast<float>(b->m_tileHeight),
                  depth);
}

int ExecuteLayerScript(int layerID, int script, int eventType, int eventNumber)
{
    if (script == -1) return eventNumber;
    const int savedObject = Current_Object, savedType = Current_Event_Type, savedNumber = Current_Event_Number;
    Current_Object = layerID;
    Current_Event_Type = eventType;
    Current_Event_Number = eventNumber;
    // With the object collector the global object runs it; otherwise the
    // layer manager's script instance, made at room start.
    CInstance* self = g_fJSGarbageCollection ? reinterpret_cast<CInstance*>(g_pGlobal)
                                             : CLayerManager::m_pScriptInstance;
    if (self != nullptr) Script_PerformDroppingResult(script, self);
    Current_Object = savedObject;
    Current_Event_Type = savedType;
    Current_Event_Number = savedNumber;
    return Current_Event_Number;
}

void SetLayerShader(int shader)
{
    if (shader == -1) return;
    RValue result, argument;
    result.v64 = 0;
    result.flags = 0;
    result.kind = VALUE_UNDEFINED;
    argument.val = static_cast<double>(shader);
    argument.flags = 0;
    argument.kind = VALUE_REAL;
    F_Shader_Set(result, nullptr, nullptr, 1, &argument);
    FREE_RValue(&result);
}

void ResetLayerShader(int shader)
{
    if (shader == -1) return;
    RValue result;
    result.v64 = 0;
    result.flags = 0;
    result.kind = VALUE_UNDEFINED;
    F_Shader_Reset(result, nullptr, nullptr, 0, nullptr);
    FREE_RValue(&result);
}

void DrawRoomLayers(const tagQXRECT& rect)
{
    CRoom* room = Run_Room;
    if (room == nullptr) return;
    for (CLayer* layer = room->m_Layers.m_pLast; layer != nullptr;) {
        CLayer* const previous = layer->m_pPrev;  // read first: a draw event may change the list
        if (layer->m_visible) {
            GR_Depth = static_cast<float>(CLayerManager::m_ForceDepth ? CLayerManager::m_ForcedDepth : layer->m_depth);
            // The shader set here is the one reset after the layer, whatever
            // its scripts do to the layer's setting.
            const int shader = layer->m_shaderID;
            SetLayerShader(shader);
            ExecuteLayerScript(layer->m_id, layer->m_beginScript, EVENT_DRAW, 0);
            for (CLayerElementBase* e = layer->m_elements.m_pFirst; e != nullptr;) {
                CLayerElementBase* const next = e->m_pNext;
                switch (e->m_type) {
                case eLayerElement_Background:
                    DrawLayerBackgroundElement(rect, layer, static_cast<CLayerBackgroundElement*>(e));
                    break;
                case eLayerElement_Instance: {
                    auto* ie = static_cast<CLayerInstanceElement*>(e);
                    // Deactivated instances sit at the back: the walk ends.
                    if (ie->m_pInstance != nullptr && ie->m_pInstance->i_deactivated) {
                        e = nullptr;
                        continue;
                    }
                    DrawLayerInstanceElement(rect, layer, ie);
                    break;
                }
                case eLayerElement_Sprite: DrawLayerSpriteElement(layer, static_cast<CLayerSpriteElement*>(e)); break;
                case eLayerElement_Tilemap:
                    DrawLayerTilemapElement(rect, layer, static_cast<CLayerTilemapElement*>(e), 0, 0, 0);
                    break;
                case eLayerElement_Tile: DrawLayerTileElement(rect, layer, static_cast<CLayerTileElement*>(e)); break;
                case eLayerElement_OldTilemap:
                    DrawLayerOldTilemapElement(rect, layer, static_cast<CLayerOldTilemapElement*>(e));
                    break;
                case eLayerElement_Particle:
                    ParticleSystem_AutoDraw(static_cast<CLayerParticleElement*>(e)->m_systemID);
                    break;
                default: break;
                }
                e = next;
            }
            // A begin script may have hidden the layer: its end script
            // still runs in this frame.
            ExecuteLayerScript(layer->m_id, layer->m_endScript, EVENT_DRAW, 0);
            ResetLayerShader(shader);
        }
        layer = previous;
    }
    Graphics::Flush();
}
