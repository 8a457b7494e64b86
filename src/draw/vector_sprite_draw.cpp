// Drawing vector sprites: the shapes' pre-triangulated points are placed on
// the CPU and appended to the back end's vertex batch as coloured or
// textured triangles, with a fringe that fades to transparent along every
// boundary edge when anti-aliasing is on. Masks count up and down in the
// stencil buffer, so an object inside n masks draws where the stencil holds
// n. Also the shape operations behind collision_shape and draw_shape.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "draw/sprite.h"
#include "draw/vector_sprite.h"
#include "render/graphics.h"
#include "render/render_states.h"
#include "render/shader.h"
#include "render/texture.h"
#include "render/vertex_batch.h"
#include "value/builtins_geometry.h"
#include "value/console.h"

// Scratch buffers, reused by every draw so no frame allocates for them.
SWF_Point g_SWFvertbuff[kSWFMaxVerts];
// Entry i is the fringe copy of g_SWFvertbuff[i]. Both are refilled for the next filled mesh, so
// nothing may hold on to their contents across meshes.
SWF_Point g_SWFaavertbuff[kSWFMaxVerts];
// Outlines have their own pair of buffers, matched index by index in the same way as the fill
// pair.
SWF_Point g_SWFlinevertbuff[kSWFMaxVerts];
SWF_Point g_SWFlineaavertbuff[kSWFMaxVerts];

// Masks are drawn without a fringe even while this is set.
bool g_SWF_AA = false;
// Multiplies the result of FringeScale, so 2 makes the fringe about two pixels wide at offset
// level 1.
float g_AA_extrascale = 1.0f;

namespace {

// Colour factors of one draw, per channel red, green, blue, alpha.
struct Colours {
    // P scales the inside of a shape and Q its fringe. BlendFactors gives both the same red, green
    // and blue, but Q an alpha of 0.
    int32_t P[4];
    int32_t Q[4];
    // Factors count in 256ths, because the colour functions shift the product right by 8. The add
    // values are plain channel steps put on afterwards.
    int32_t mul[4];
    int32_t add[4];
    int32_t fringeAdd[4];
};

// Texture-page mode: a user shader reads its base texture, so solid fills
// and lines are drawn textured with one defined texel of the sprite's page.
struct PageMode {
    // While this is false the other members keep their defaults and are not read.
    bool on = false;
    Texture* texture = nullptr;
    float u = 0.0f;
    float v = 0.0f;
};

// The render states a frame of masks changes, saved and put back.
struct SavedStates {
    // Take fills these by position, so its list of reads must keep this order.
    uint32_t addressU, addressV, ref, enable, func, pass, colourWrite, depthWrite;

    static SavedStates Take()
    {
        return {g_States.GetSamplerState(0, SS_AddressU), g_States.GetSamplerState(0, SS_AddressV),
                g_States.GetRenderState(RS_StencilRef),   g_States.GetRenderState(RS_StencilEnable),
                g_States.GetRenderState(RS_StencilFunc),  g_States.GetRenderState(RS_StencilPass),
                g_States.GetRenderState(RS_ColourWriteEnable), g_States.GetRenderState(RS_DepthWriteEnable)};
    }
    // Writes back the same eight states Take read. A state that drawing newly changes has to be
    // added to both.
    void Put() const
    {
        g_States.SetSamplerState(0, SS_AddressU, addressU);
        g_States.SetSamplerState(0, SS_AddressV, addressV);
        g_States.SetRenderState(RS_StencilRef, ref);
        g_States.SetRenderState(RS_StencilEnable, enable);
        g_States.SetRenderState(RS_StencilFunc, func);
        g_States.SetRenderState(RS_StencilPass, pass);
        g_States.SetRenderState(RS_ColourWriteEnable, colourWrite);
        g_States.SetRenderState(RS_DepthWriteEnable, depthWrite);
    }
};

// Takes 64 bits so the sum can be clamped after the add: a negative add may bring it below 0, a
// positive one above 255.
uint32_t Clamp255(int64_t v)
{
    return static_cast<uint32_t>(std::clamp<int64_t>(v, 0, 255));
}

// Channel 0 goes to the low byte. Each channel must already be 0..255, or its high bits would
// spill into the next one.
uint32_t Pack(const uint32_t c[4])
{
    return c[0] | c[1] << 8 | c[2] << 16 | c[3] << 24;
}

// The inner and fringe colours of a solid colour c (red in the low byte).
void SolidColours(uint32_t c, const Colours& k, uint32_t* inner, uint32_t* fringe)
{
    uint32_t in[4], out[4];
    for (int i = 0; i < 4; ++i) {
        const int64_t ck = (c >> (8 * i)) & 0xFF;
        // Example: channel 200 with P 128, mul 256 and add 10 gives 200 * 128 >> 8 = 100, then 100
        // * 256 >> 8 = 100, then 110.
        in[i] = Clamp255((((ck * k.P[i]) >> 8) * k.mul[i] >> 8) + k.add[i]);
        // With Q's alpha at 0 the product vanishes, so the fringe's alpha is fringeAdd[3] alone.
        out[i] = Clamp255((((ck * k.Q[i]) >> 8) * k.mul[i] >> 8) + k.fringeAdd[i]);
    }
    *inner = Pack(in);
    *fringe = Pack(out);
}

// The inner and fringe colours of a gradient or bitmap fill, whose texels
// carry the colour.
void TexturedColours(const Colours& k, uint32_t* inner, uint32_t* fringe)
{
    uint32_t in[4], out[4];
    for (int i = 0; i < 4; ++i) {
        // No fill colour enters here, as the texture supplies it: P 255 with mul 256 and add 0
        // gives 255.
        in[i] = Clamp255(((int64_t{k.P[i]} * k.mul[i]) >> 8) + k.add[i]);
        out[i] = Clamp255(((int64_t{k.Q[i]} * k.mul[i]) >> 8) + k.fringeAdd[i]);
    }
    *inner = Pack(in);
    *fringe = Pack(out);
}

SWF_Point Apply(const qxMatrix& m, float x, float y)
{
    // Points are row vectors, so the translation sits in elements 12 and 13. Depth and w are left
    // out because the shapes are flat.
    return {x * m.m[0] + y * m.m[4] + m.m[12], x * m.m[1] + y * m.m[5] + m.m[13]};
}

// The linear part only: offsets are directions.
SWF_Point ApplyLinear(const qxMatrix& m, float x, float y)
{
    // Adding the translation here would push each fringe point away by the object's whole
    // position.
    return {x * m.m[0] + y * m.m[4], x * m.m[1] + y * m.m[5]};
}

// The caller keeps count within both the input's size and the scratch buffer behind out.
void Transform(const qxMatrix& m, const std::vector<SWF_Point>& in, size_t count, SWF_Point* out)
{
    for (size_t i = 0; i < count; ++i) out[i] = Apply(m, in[i].x, in[i].y);
}

// Needs the placed points already transformed, since each fringe point is its placed point plus
// the offset, scaled and then turned by the matrix.
void Fringe(const qxMatrix& m, const SWF_Point* placed, const std::vector<SWF_Point>& offsets, size_t count,
            float scale, SWF_Point* out)
{
    for (size_t i = 0; i < count; ++i) {
        const SWF_Point d = ApplyLinear(m, offsets[i].x * scale, offsets[i].y * scale);
        out[i] = {placed[i].x + d.x, placed[i].y + d.y};
    }
}

// How a list of triangles is textured: not at all, at one constant
// coordinate (page mode), or through a matrix from the untransformed points.
struct Texturing {
    Texture* texture = nullptr;
    bool textured = false;
    // When set, u and v are used for every vertex and coords is ignored. When clear, coords is
    // used and u and v are ignored.
    bool constant = false;
    float u = 0.0f, v = 0.0f;
    qxMatrix coords{};
};

// The geometry of one list: placed points, fringe points and, for texture
// coordinates, the untransformed points with their offsets.
struct Geometry {
    // Points into the scratch buffers, so a Geometry is good only until the next mesh is
    // transformed.
    const SWF_Point* placed;
    const SWF_Point* fringe;  // null: no fringe
    const std::vector<SWF_Point>* source;
    const std::vector<SWF_Point>* offsets;
    // Must be the scale the fringe points were placed with, or the texture would slide against the
    // geometry along the fringe.
    float fringeScale;
};

// Writes one list of triangles to the vertex batch. Emit picks the vertex type, Edges and
// Triangles say which points make up an item, Batched splits the items to fit the buffer, and Put
// writes each vertex. It holds references, so the Texturing and Geometry must outlive it.
struct Emitter {
    const Texturing& tex;
    const Geometry& g;
    uint32_t inner;
    uint32_t outer;
    // Grows after a batch is written, so triangles whose allocation failed are not counted.
    int count = 0;  // triangles emitted

    void UV(bool fringe, uint16_t i, float* u, float* v) const
    {
        if (tex.constant) {
            *u = tex.u;
            *v = tex.v;
            return;
        }
        // Texture coordinates come from the shape's own points, before placement, so the texture
        // stays fixed to the shape however it is moved, scaled or turned.
        float x = (*g.source)[i].x, y = (*g.source)[i].y;
        // The fringe vertex is moved in shape space by the same scaled offset as its position, so
        // the texture runs on across the edge without a jump.
        if (fringe) {
            x += (*g.offsets)[i].x * g.fringeScale;
            y += (*g.offsets)[i].y * g.fringeScale;
        }
        const SWF_Point p = Apply(tex.coords, x, y);
        *u = p.x;
        *v = p.y;
    }

    // One vertex: a point or its fringe copy.
    template <typename V>
    void Put(V& out, bool fringe, uint16_t i) const
    {
        // g.fringe may be null, so fringe vertices may be asked for only when fringe edges were
        // handed to Emit.
        const SWF_Point p = fringe ? g.fringe[i] : g.placed[i];
        // The vertex type is told by its size at compile time, which works only while Vertex24 and
        // Vertex16 differ in size.
        if constexpr (sizeof(V) == sizeof(Vertex24)) {
            float u = 0.0f, v = 0.0f;
            UV(fringe, i, &u, &v);
            out = Vertex24{p.x, p.y, GR_Depth, fringe ? outer : inner, u, v};
        } else {
            out = Vertex16{p.x, p.y, GR_Depth, fringe ? outer : inner};
        }
    }

    // V has to agree with tex.textured, which chooses the vertex format here. Emit makes that
    // choice once for the whole list.
    template <typename V>
    V* Alloc(int vertices) const
    {
        return static_cast<V*>(Graphics::AllocVerts(PR_TRIANGLELIST, tex.textured ? tex.texture : nullptr,
                                                    tex.textured ? VF_PosColourTex : VF_PosColour, vertices));
    }

    // `n` items of `per` vertices (`triangles` triangles) each, in batches
    // the dynamic vertex buffer holds; put(v, item) writes an item's
    // vertices and moves v on.
    template <typename V, typename PutItem>
    void Batched(size_t n, size_t per, int triangles, PutItem put)
    {
        // Example: room for 1000 vertices at 6 per edge gives 166 edges a batch, so 400 edges go
        // out as 166, 166 and 68. The floor of 1 keeps the step from being 0, which would loop for
        // ever.
        const size_t step = std::max(1, Graphics::GetMaxDynamicVertexCount() / static_cast<int>(per));
        for (size_t first = 0; first < n; first += step) {
            const size_t run = std::min(step, n - first);
            V* v = Alloc<V>(static_cast<int>(run * per));
            // A failed allocation drops the rest of this list; the batches before it stay queued.
            if (v == nullptr) return;
            for (size_t item = first; item < first + run; ++item) put(v, item);
            count += static_cast<int>(run) * triangles;
        }
    }

    // Two triangles per edge (i0, i1): the edge and its fringe copy.
    template <typename V>
    void Edges(const std::vector<uint16_t>& edges)
    {
        // The quad between an edge and its fringe copy is split along the line from i1 to the
        // fringe copy of i0, so both triangles share those two points. A leftover odd index is
        // dropped by the division.
        Batched<V>(edges.size() / 2, 6, 2, [&](V*& v, size_t e) {
            const uint16_t i0 = edges[2 * e], i1 = edges[2 * e + 1];
            Put(*v++, false, i0);
            Put(*v++, false, i1);
            Put(*v++, true, i0);
            Put(*v++, true, i0);
            Put(*v++, false, i1);
            Put(*v++, true, i1);
        });
    }

    template <typename V>
    void Triangles(const std::vector<uint16_t>& indices)
    {
        // Indices come in threes; one or two left over at the end are ignored.
        Batched<V>(indices.size() / 3, 3, 1, [&](V*& v, size_t t) {
            for (size_t k = 3 * t; k < 3 * t + 3; ++k) Put(*v++, false, indices[k]);
        });
    }

    // A null fringeEdges leaves only the interior. The vertex type chosen here must match the
    // format Alloc asks for, as both follow tex.textured.
    void Emit(const std::vector<uint16_t>* fringeEdges, const std::vector<uint16_t>& triangles)
    {
        if (tex.textured) {
            if (fringeEdges != nullptr) Edges<Vertex24>(*fringeEdges);
            Triangles<Vertex24>(triangles);
        } else {
            if (fringeEdges != nullptr) Edges<Vertex16>(*fringeEdges);
            Triangles<Vertex16>(triangles);
        }
    }
};

// Changes stage 0 for whatever is drawn next, so DrawSWF and DrawShape read the old modes before
// they draw and put them back.
void SetAddressing(uint32_t mode)
{
    g_States.SetSamplerState(0, SS_AddressU, mode);
    g_States.SetSamplerState(0, SS_AddressV, mode);
}

constexpr uint32_t kWrap = 0;
constexpr uint32_t kClamp = 1;

// The texture-page entry i of the sprite and its texture, or false.
bool PageEntry(const CSprite& sprite, int32_t i, const QXTPageEntry** entry, TexTableEntry** texture)
{
    // Deals with negative indices before the cast to size_t, where they would turn into huge
    // values.
    if (i < 0 || static_cast<size_t>(i) >= sprite.m_frames.size() || sprite.m_frames[i] == nullptr) return false;
    *entry = sprite.m_frames[i];
    *texture = GR_Texture_Get_Entry((*entry)->texture);
    // The entry may already be written when this returns false, so callers use the outputs only
    // after true.
    return *texture != nullptr && (*texture)->texture != nullptr;
}

PageMode PageModeOf(const CSprite& sprite)
{
    PageMode mode;
    const QXTPageEntry* entry = nullptr;
    TexTableEntry* texture = nullptr;
    // Without a user shader, or when frame 0 has no loaded texture, the mode stays off and solid
    // fills go out untextured.
    if (g_ActiveUserShader < 0 || !PageEntry(sprite, 0, &entry, &texture)) return mode;
    mode.on = true;
    mode.texture = texture->texture;
    // Page pixels to texture coordinates: x 64 on a page with a texel width of 1/1024 gives u
    // 0.0625.
    mode.u = static_cast<float>(entry->x) * texture->texelWidth;
    mode.v = static_cast<float>(entry->y) * texture->texelHeight;
    return mode;
}

// With row vectors, a is applied first and b second; swapping the arguments changes the result.
qxMatrix Product(const qxMatrix& a, const qxMatrix& b)
{
    qxMatrix out;
    qxMatrix::Multiply(out, a, b);
    return out;
}

qxMatrix Scale(float x, float y)
{
    qxMatrix m;
    qxMatrix::SetScale(m, x, y, 1.0f);
    return m;
}

qxMatrix Translate(float x, float y)
{
    qxMatrix m;
    qxMatrix::SetTranslation(m, x, y, 0.0f);
    return m;
}

// The screen pixels one unit of the combined matrix spans, made into the
// fringe scale: one unit of fringe offset is about one pixel at level 1.
float FringeScale(const qxMatrix& combined)
{
    qxMatrix wvp;
    Graphics::GetMatrix(MATRIX_WORLD_VIEW_PROJECTION, wvp);
    const qxMatrix full = Product(combined, wvp);
    float sx[3], sy[3];
    // The origin and one unit along each axis are projected, so the matrix's scaling, turning and
    // any perspective are measured together.
    const float px[3] = {0.0f, 1.0f, 0.0f}, py[3] = {0.0f, 0.0f, 1.0f};
    for (int i = 0; i < 3; ++i) {
        const float* m = full.m;
        const float x = px[i] * m[0] + py[i] * m[4] + m[12];
        const float y = px[i] * m[1] + py[i] * m[5] + m[13];
        const float w = px[i] * m[3] + py[i] * m[7] + m[15];
        // A w of 0 cannot be divided by, so the undivided value is used.
        sx[i] = w != 0.0f ? x / w : x;
        sy[i] = w != 0.0f ? y / w : y;
    }
    const float vw = static_cast<float>(g_ViewPortW), vh = static_cast<float>(g_ViewPortH);
    const float ax = (sx[1] - sx[0]) * vw, ay = (sy[1] - sy[0]) * vh;
    const float bx = (sx[2] - sx[0]) * vw, by = (sy[2] - sy[0]) * vh;
    const float length = std::max(std::sqrt(ax * ax + ay * ay), std::sqrt(bx * bx + by * by));
    // Clip space is 2 wide across the viewport, so length is twice the pixels a unit covers.
    // Example: a step of 0.05 in clip space on an 800 pixel viewport gives length 40, which is 20
    // pixels, and a scale of 2 / 40 = 0.05 units per pixel. A length of 0 falls back to 1.
    const float scale = length * 0.5f > 0.0f ? 2.0f / length : 1.0f;
    return scale * g_AA_extrascale;
}

// The first dictionary item with the character id, or null.
const SWF_DictionaryItem* ItemById(const SWF_Data& data, int id)
{
    // Empty dictionary slots are skipped, and where two items share an id the earlier one wins.
    for (const auto& item : data.dictionary)
        if (item != nullptr && item->id == id) return item.get();
    return nullptr;
}

// Emits one shape; the number of triangles emitted.
int DrawDictionaryItem(const CSprite& sprite, const SWF_DictionaryItem* item, const qxMatrix& combined,
                       float fringeScale, bool aa, const PageMode& page, const qxMatrix& gradientMap,
                       const Colours& k)
{
    // Ids that were not found arrive here as null, and bitmaps are dictionary items too; neither
    // draws anything.
    if (item == nullptr || item->type != kSWFItemShape || item->subShapes.empty()) return 0;
    const SWF_Data& data = *sprite.m_swf;
    int triangles = 0;
    for (const SWF_SubShape& sub : item->subShapes) {
        // Set when a fill's texture-page entry cannot be had. It gives up the remaining meshes of
        // this sub-shape, while the next sub-shape still draws.
        bool subShapeEnded = false;
        for (const SWF_Mesh& mesh : sub.meshes) {
            if (subShapeEnded) break;
            // Fill.
            if (mesh.fillStyle >= 0 && !mesh.fillTriangles.empty()) {
                // The scratch buffers have a fixed size, so a larger fill is skipped whole, and
                // the mesh's outline with it.
                if (mesh.fillPoints.size() > static_cast<size_t>(kSWFMaxVerts)) {
                    dbg_csol->Output("SWF subshape has too many verts!!\n");
                    continue;
                }
                // Has to come before Fringe, which builds on the placed points.
                Transform(combined, mesh.fillPoints, mesh.fillPoints.size(), g_SWFvertbuff);
                // A mesh without offsets is drawn with hard edges even when anti-aliasing is on.
                const bool fringe = aa && !mesh.fillFringeOffsets.empty();
                if (fringe) {
                    if (mesh.fillFringeOffsets.size() > static_cast<size_t>(kSWFMaxVerts)) {
                        dbg_csol->Output("SWF subshape has too many aa verts!!\n");
                        continue;
                    }
                    Fringe(combined, g_SWFvertbuff, mesh.fillFringeOffsets,
                           std::min(mesh.fillFringeOffsets.size(), mesh.fillPoints.size()), fringeScale,
                           g_SWFaavertbuff);
                }
                const SWF_FillStyle& style = sub.fillStyles[static_cast<size_t>(mesh.fillStyle)];
                Texturing tex;
                uint32_t inner = 0, outer = 0;
                // Cleared when this fill cannot be drawn. Unlike subShapeEnded, it leaves the
                // mesh's outline and the later meshes alone.
                bool draws = true;
                switch (style.type) {
                    case kSWFFillSolid:
                        SolidColours(style.colour, k, &inner, &outer);
                        // The constant coordinate gives the user shader a texel to read, while the
                        // fill's colour still comes from the vertices.
                        if (page.on) {
                            tex.textured = tex.constant = true;
                            tex.texture = page.texture;
                            tex.u = page.u;
                            tex.v = page.v;
                        }
                        break;
                    case kSWFFillGradient: {
                        TexturedColours(k, &inner, &outer);
                        tex.textured = true;
                        // The style's matrix goes first, then gradientMap brings the result into
                        // 0..1 texture coordinates.
                        tex.coords = Product(style.matrix, gradientMap);
                        // A negative index means the gradient has a texture of its own, already
                        // spanning 0..1, so no page mapping is added.
                        if (style.tpeIndex < 0) {
                            tex.texture = style.textureId >= 0 ? GR_Texture_Get(style.textureId) : nullptr;
                            draws = tex.texture != nullptr;
                        } else {
                            const QXTPageEntry* e = nullptr;
                            TexTableEntry* t = nullptr;
                            if (!PageEntry(sprite, style.tpeIndex, &e, &t)) {
                                subShapeEnded = true;
                                draws = false;
                                // Leaves only the switch; the flag set above is what stops the
                                // mesh loop afterwards.
                                break;
                            }
                            tex.texture = t->texture;
                            // Maps 0..1 from the entry's first texel to its last. Example: x 100,
                            // width 65 and a texel width of 1/1024 take 0 to 100/1024 and 1 to
                            // 164/1024.
                            tex.coords = Product(
                                tex.coords,
                                Product(Scale(static_cast<float>(e->width - 1) * t->texelWidth,
                                              static_cast<float>(e->height - 1) * t->texelHeight),
                                        Translate(static_cast<float>(e->x) * t->texelWidth,
                                                  static_cast<float>(e->y) * t->texelHeight)));
                        }
                        SetAddressing(kClamp);
                        break;
                    }
                    case kSWFFillBitmap: {
                        TexturedColours(k, &inner, &outer);
                        tex.textured = true;
                        // bitmapIndex is a position in the dictionary, not a character id, so
                        // ItemById is not used here.
                        const SWF_DictionaryItem* bitmap =
                            style.bitmapIndex >= 0 ? data.dictionary[static_cast<size_t>(style.bitmapIndex)].get()
                                                   : nullptr;
                        if (bitmap == nullptr || bitmap->type != kSWFItemBitmap) {
                            draws = false;
                            break;
                        }
                        if (bitmap->tpeIndex >= 0) {
                            const QXTPageEntry* e = nullptr;
                            TexTableEntry* t = nullptr;
                            if (!PageEntry(sprite, bitmap->tpeIndex, &e, &t)) {
                                subShapeEnded = true;
                                draws = false;
                                break;
                            }
                            // The sizes are divided by below, so each is held to at least 1.
                            const float ew = std::max<float>(1.0f, e->width), eh = std::max<float>(1.0f, e->height);
                            const float fw = std::max<float>(1.0f, e->fullWidth),
                                        fh = std::max<float>(1.0f, e->fullHeight);
                            tex.texture = t->texture;
                            // Lets the image be stored smaller than its full size. Example: a 200
                            // pixel wide image kept as 100 texels at x 50 moves pixel 200 by 50 *
                            // 200 / 100 = 100 to 300, and 300 * 100 / 200 = 150 is the entry's
                            // right edge.
                            tex.coords = Product(style.matrix,
                                                 Product(Translate(e->x * fw / ew, e->y * fh / eh),
                                                         Scale(ew * t->texelWidth / fw, eh * t->texelHeight / fh)));
                        } else {
                            const TexTableEntry* t =
                                bitmap->textureId >= 0 ? GR_Texture_Get_Entry(bitmap->textureId) : nullptr;
                            if (t == nullptr || t->texture == nullptr || bitmap->width <= 0 || bitmap->height <= 0) {
                                draws = false;
                                break;
                            }
                            // Image pixels to texture coordinates: 1 / its width, or less when
                            // the texture was padded to a power of two.
                            tex.texture = t->texture;
                            tex.coords = Product(style.matrix, Scale(t->texelWidth, t->texelHeight));
                        }
                        // Kinds 0 and 2 repeat the texture past its edges; the others hold the
                        // edge texels.
                        SetAddressing(style.bitmapKind == 0 || style.bitmapKind == 2 ? kWrap : kClamp);
                        break;
                    }
                    default:
                        draws = false;  // a style of unknown type
                        break;
                }
                // The failed mesh's outline is skipped as well, since this leaves the mesh loop
                // before reaching it.
                if (subShapeEnded) break;
                if (draws) {
                    const Geometry g{g_SWFvertbuff, fringe ? g_SWFaavertbuff : nullptr, &mesh.fillPoints,
                                     &mesh.fillFringeOffsets, fringeScale};
                    Emitter out{tex, g, inner, outer};
                    // The fringe points and fringe edges are null together, so Put never reads a
                    // missing fringe buffer.
                    out.Emit(fringe ? &mesh.fillFringeEdges : nullptr, mesh.fillTriangles);
                    triangles += out.count;
                }
            }
            // Outline.
            if (mesh.lineStyle >= 0 && !mesh.lineTriangles.empty()) {
                const size_t n = std::min(mesh.linePoints.size(), static_cast<size_t>(kSWFMaxVerts));
                Transform(combined, mesh.linePoints, n, g_SWFlinevertbuff);
                const bool fringe = aa && !mesh.lineFringeOffsets.empty();
                if (fringe)
                    Fringe(combined, g_SWFlinevertbuff, mesh.lineFringeOffsets,
                           std::min({mesh.lineFringeOffsets.size(), n, static_cast<size_t>(kSWFMaxVerts)}),
                           fringeScale, g_SWFlineaavertbuff);
                uint32_t inner = 0, outer = 0;
                // A line style is just a colour, so outlines take the solid path and are textured
                // only in page mode.
                SolidColours(sub.lineStyles[static_cast<size_t>(mesh.lineStyle)], k, &inner, &outer);
                Texturing tex;
                if (page.on) {
                    tex.textured = tex.constant = true;
                    tex.texture = page.texture;
                    tex.u = page.u;
                    tex.v = page.v;
                }
                const Geometry g{g_SWFlinevertbuff, fringe ? g_SWFlineaavertbuff : nullptr, &mesh.linePoints,
                                 &mesh.lineFringeOffsets, fringeScale};
                Emitter out{tex, g, inner, outer};
                out.Emit(fringe ? &mesh.lineFringeEdges : nullptr, mesh.lineTriangles);
                triangles += out.count;
            }
        }
    }
    return triangles;
}

// P and Q from a blend colour (red in the low byte) and an alpha 0..1.
void BlendFactors(uint32_t colour, float alpha, int32_t P[4], int32_t Q[4])
{
    const float scaled = alpha * 255.0f;
    // A NaN alpha is the one value unequal to itself and becomes 0. Clamping before the cast
    // matters because converting a float beyond the int range is undefined. Example: 0.5 gives
    // 127.5, cut to 127.
    const int32_t a = scaled == scaled ? static_cast<int32_t>(std::clamp(scaled, 0.0f, 255.0f)) : 0;
    // The fringe keeps the blend colour, so an edge fades in alpha without also shifting in hue.
    for (int i = 0; i < 3; ++i) P[i] = Q[i] = static_cast<int32_t>((colour >> (8 * i)) & 0xFF);
    P[3] = a;
    Q[3] = 0;
}

qxMatrix GradientMap()
{
    // Maps -16384..16384 to 0..1: -16384 / 32768 + 0.5 = 0 and 16384 / 32768 + 0.5 = 1.
    return Product(Scale(1.0f / 32768.0f, 1.0f / 32768.0f), Translate(0.5f, 0.5f));
}

// Placement in row-vector order: scale (twips to pixels), turn, move.
qxMatrix Placement(float x, float y, float xscale, float yscale, float angle)
{
    qxMatrix rotation;
    qxMatrix::SetZRotation(rotation, angle);
    // The move comes last so that x and y are neither scaled nor turned, and turning after scaling
    // keeps a stretched shape from skewing.
    return Product(Product(Scale(xscale * g_SWF_twipscale, yscale * g_SWF_twipscale), rotation), Translate(x, y));
}

// Mask drawing: counts up (push) or down (release), writing no colour.
void MaskWriteStates(uint32_t pass)
{
    g_States.SetRenderState(RS_StencilEnable, 1);
    // A mask counts wherever it covers, even outside the masks already open. A pixel inside one of
    // two masks then holds 1 and a pixel inside both holds 2, so testing for 2 keeps just the
    // overlap.
    g_States.SetRenderState(RS_StencilFunc, CMP_Always);
    g_States.SetRenderState(RS_StencilPass, pass);
    g_States.SetRenderState(RS_ColourWriteEnable, 0);
    g_States.SetRenderState(RS_DepthWriteEnable, 0);
}

// Drawing inside n masks: only where the stencil holds n.
void MaskTestStates(size_t n, uint32_t colourWrite, uint32_t depthWrite)
{
    // Leaves RS_StencilEnable as it is: MaskWriteStates has switched it on, and callers switch it
    // off before drawing when no mask is left.
    g_States.SetRenderState(RS_StencilRef, static_cast<uint32_t>(n));
    g_States.SetRenderState(RS_StencilFunc, CMP_Equal);
    // Shapes drawn inside masks must not change the counts, or the next shape would fail the
    // equality test.
    g_States.SetRenderState(RS_StencilPass, STENCILOP_Keep);
    g_States.SetRenderState(RS_ColourWriteEnable, colourWrite);
    g_States.SetRenderState(RS_DepthWriteEnable, depthWrite);
}

// --- The mask queue of draw_shape -----------------------------------------------

// One queued mask, drawn again (counting down) when it is released. The
// sprite is named by its id: a sprite deleted meanwhile is skipped.
struct ShapeMask {
    int32_t sprite;
    int32_t id;
    int32_t depth;
    // The mask is released as soon as a shape with a greater depth is drawn.
    int32_t clipDepth;
    // The matrix, colours and page mode are kept from the first drawing, because counting down
    // must cover the same pixels as counting up did.
    qxMatrix combined;
    Colours colours;
    PageMode page;
};

// The queue of masks a script's draw_shape sequence has open, and the
// states its opening call saved. What a mask beyond the 256th does is ours
// to choose: it draws as a plain shape.
constexpr int kMaxActiveMasks = 256;
// The first g_numActiveMaskObjects entries are live and stand in the order the masks were drawn.
ShapeMask gp_ActiveMaskObjects[kMaxActiveMasks];
int g_numActiveMaskObjects = 0;
// These starting values stand until a DrawShape call with id -1 stores the current states. The
// colour and depth write values are also used by every mask test in DrawShape.
uint32_t g_oldStencilRef = 0;
uint32_t g_oldStencilEnable = 0;
uint32_t g_oldStencilFunc = CMP_Always;
uint32_t g_oldStencilPass = STENCILOP_Keep;
uint32_t g_oldColourWriteEnable = 0xF;
uint32_t g_oldZWriteEnable = 1;

// Draws one timeline object placed by the sprite's placement.
void DrawSWFObject(const CSprite& sprite, const SWF_TimelineObject& o, const qxMatrix& placement,
                   const qxMatrix& gradientMap, const int32_t P[4], const int32_t Q[4], bool aa)
{
    if (o.present == 0) return;
    // The object's own matrix places it within the sprite, then the sprite's placement puts it on
    // the screen.
    const qxMatrix combined = Product(o.matrix, placement);
    // Worked out per object, since each has its own matrix and so its own pixels per unit.
    const float fringeScale = aa ? FringeScale(combined) : 1.0f;
    Colours k{};
    for (int i = 0; i < 4; ++i) {
        k.P[i] = P[i];
        k.Q[i] = Q[i];
        k.mul[i] = o.colourMul[i];
        k.add[i] = o.colourAdd[i];
        k.fringeAdd[i] = o.fringeAdd[i];
    }
    // The timeline names its item by dictionary position, whereas DrawShape and Collision look it
    // up by character id.
    const SWF_DictionaryItem* item = sprite.m_swf->dictionary[static_cast<size_t>(o.index)].get();
    DrawDictionaryItem(sprite, item, combined, fringeScale, aa, PageModeOf(sprite), gradientMap, k);
}

}  // namespace

void CSprite::DrawSWF(int frame, float xorigin, float yorigin, float x, float y, float xscale, float yscale,
                      float angle, uint32_t colour, float alpha)
{
    // An empty timeline must stop here, as the frame number is taken modulo the frame count below.
    if (m_swf == nullptr || m_swf->timeline == nullptr || m_swf->timeline->frames.empty()) return;
    // Taken before anything is drawn, because the saved colour and depth write values are also
    // what objects inside masks are drawn with.
    const SavedStates saved = SavedStates::Take();
    const std::vector<SWF_Frame>& frames = m_swf->timeline->frames;
    const int count = static_cast<int>(frames.size());
    int f = frame % count;
    // The remainder keeps the sign of frame: with 10 frames, 23 gives 3, while -3 gives -3 and
    // becomes 7.
    if (f < 0) f += count;

    // The origin is moved to zero first, so scaling and turning happen about it. It is converted
    // to the shapes' units because Placement's scale comes afterwards.
    const qxMatrix placement = Product(Translate(-xorigin * g_inv_SWF_twipscale, -yorigin * g_inv_SWF_twipscale),
                                       Placement(x, y, xscale, yscale, angle));
    const qxMatrix gradientMap = GradientMap();
    int32_t P[4], Q[4];
    BlendFactors(colour, alpha, P, Q);

    // Open masks, as pointers into the frame's object list, which stays unchanged while it is
    // drawn.
    std::vector<const SWF_TimelineObject*> masks;
    // Draws the mask again with the same placement to take its count back, then tests for the
    // number of masks left. Drawing has to come before the erase, which drops the pointer.
    const auto release = [&](size_t i) {
        MaskWriteStates(STENCILOP_Decr);
        DrawSWFObject(*this, *masks[i], placement, gradientMap, P, Q, false);
        masks.erase(masks.begin() + static_cast<std::ptrdiff_t>(i));
        MaskTestStates(masks.size(), saved.colourWrite, saved.depthWrite);
    };
    for (const SWF_TimelineObject& o : frames[static_cast<size_t>(f)].objects) {
        for (;;) {
            // A mask covers depths up to and including its clip depth: with clip depth 5, an
            // object at depth 5 is still inside and one at depth 6 releases it. The search starts
            // anew after each release because erasing invalidates the iterator.
            const auto it = std::find_if(masks.begin(), masks.end(),
                                         [&o](const SWF_TimelineObject* m) { return m->clipDepth < o.depth; });
            if (it == masks.end()) break;
            release(static_cast<size_t>(it - masks.begin()));
        }
        const bool isMask = o.clipDepth > 0;
        if (isMask) {
            // Pushed before drawing, so the test set up after the mask is drawn already counts it.
            masks.push_back(&o);
            MaskWriteStates(STENCILOP_Incr);
        }
        // Outside any mask the stencil must not decide. A mask being drawn is already in the list,
        // so its counting is not switched off here.
        if (masks.empty()) g_States.SetRenderState(RS_StencilEnable, 0);
        // A mask's fringe would widen the pixels counted up, while the count down draws without
        // one, so masks go without in both passes.
        DrawSWFObject(*this, o, placement, gradientMap, P, Q, g_SWF_AA && !isMask);
        // Colour writes were off for the mask itself; this turns them back to the saved value for
        // the objects inside it.
        if (isMask) MaskTestStates(masks.size(), saved.colourWrite, saved.depthWrite);
    }
    // Masks still open are drawn once more counting down, so the stencil
    // holds what it held before the frame.
    for (const SWF_TimelineObject* m : masks) {
        MaskWriteStates(STENCILOP_Decr);
        DrawSWFObject(*this, *m, placement, gradientMap, P, Q, false);
    }
    // The mask passes leave colour and depth writing off, and fills may have changed the
    // addressing, so the states go back even if no object drew.
    saved.Put();
}

void CSprite::DrawSWFTiled(int frame, float x, float y, float xscale, float yscale, bool htiled, bool vtiled,
                           float areaLeft, float areaTop, float areaWidth, float areaHeight, uint32_t colour,
                           float alpha)
{
    if (xscale == 0.0f || yscale == 0.0f) return;
    const float cellW = std::fabs(xscale) * static_cast<float>(m_width);
    const float cellH = std::fabs(yscale) * static_cast<float>(m_height);
    // Written as negated comparisons so that NaN sizes stop here too. The divisions below need
    // cells above 0.
    if (!(cellW > 0.0f) || !(cellH > 0.0f)) return;
    float offX = static_cast<float>(m_xorigin) * xscale, offY = static_cast<float>(m_yorigin) * yscale;
    // offX is the distance from the position back to the cell's left edge. Example: width 100,
    // origin 20 and xscale -1 give -20 + 100 = 80, and the mirrored sprite does reach from 80 left
    // of the position to 20 right of it.
    if (xscale < 0.0f) offX += cellW;
    if (yscale < 0.0f) offY += cellH;
    const float left = htiled ? areaLeft : 0.0f;
    const float top = vtiled ? areaTop : 0.0f;
    // The start taken into -cell .. 0 of the area's edge.
    const auto start = [](float v, float cell) {
        // Example with a cell of 100: 30 becomes -70 and -130 becomes -30, so the first copy
        // begins at or just before the area's edge.
        float s = std::fmod(v, cell);
        if (s > 0.0f) s -= cell;
        return s;
    };
    // In a direction that is not tiled, left and offX cancel out again below, leaving the plain x.
    const float sx = htiled ? start(x - left - offX, cellW) : x - left - offX;
    const float sy = vtiled ? start(y - top - offY, cellH) : y - top - offY;
    // The copies a direction takes, held to a million so the count stays
    // an int whatever the area.
    const auto copies = [](float area, float cell) { return std::min(SWF_ToInt(std::ceil(area / cell)), 1 << 20) + 1; };
    const int nx = htiled ? copies(areaWidth, cellW) : 1;
    const int ny = vtiled ? copies(areaHeight, cellH) : 1;
    // Adding offX and offY turns a cell's corner back into the position of the sprite's origin,
    // which is what DrawSWF expects.
    for (int j = 0; j < ny; ++j)
        for (int i = 0; i < nx; ++i)
            DrawSWF(frame, static_cast<float>(m_xorigin), static_cast<float>(m_yorigin),
                    left + sx + offX + static_cast<float>(i) * cellW, top + sy + offY + static_cast<float>(j) * cellH,
                    xscale, yscale, 0.0f, colour, alpha);
}

bool CSprite::Collision(int id, float x, float y, float angle, float xscale, float yscale, float px,
                        float py) const
{
    if (m_swf == nullptr) return false;
    // The placement below has no origin shift, just as in DrawShape, so a shape is hit where
    // DrawShape would put it given the same arguments.
    const SWF_DictionaryItem* item = ItemById(*m_swf, id);
    if (item == nullptr || item->type != kSWFItemShape) return false;
    const qxMatrix placement = Placement(x, y, xscale, yscale, angle);
    for (const SWF_SubShape& sub : item->subShapes)
        for (const SWF_Mesh& mesh : sub.meshes) {
            // Only fills are tested; a point on an outline outside the fill does not hit.
            if (mesh.fillStyle < 0 || mesh.fillTriangles.empty()) continue;
            const size_t n = std::min(mesh.fillPoints.size(), static_cast<size_t>(kSWFMaxVerts));
            // Uses the drawing code's scratch buffer, so it must not run between placing a mesh's
            // points and emitting them.
            Transform(placement, mesh.fillPoints, n, g_SWFvertbuff);
            for (size_t t = 0; t + 2 < mesh.fillTriangles.size(); t += 3) {
                const uint16_t a = mesh.fillTriangles[t], b = mesh.fillTriangles[t + 1], c = mesh.fillTriangles[t + 2];
                // Points past the buffer's end were not transformed, so a triangle that uses one
                // is passed over.
                if (a >= n || b >= n || c >= n) continue;
                if (Point_In_Triangle(px, py, g_SWFvertbuff[a].x, g_SWFvertbuff[a].y, g_SWFvertbuff[b].x,
                                      g_SWFvertbuff[b].y, g_SWFvertbuff[c].x, g_SWFvertbuff[c].y))
                    return true;
            }
        }
    return false;
}

namespace {

// Leaves the count-down states set, even when the sprite is gone and nothing is drawn. Each caller
// has to set the states for whatever follows.
void RedrawMask(const ShapeMask& m)
{
    MaskWriteStates(STENCILOP_Decr);
    // Looked up afresh by id, since the sprite may have been deleted after its mask was queued.
    const CSprite* sprite = Sprite_Data(m.sprite);
    if (sprite == nullptr || sprite->m_swf == nullptr) return;
    DrawDictionaryItem(*sprite, ItemById(*sprite->m_swf, m.id), m.combined, 1.0f, false, m.page, GradientMap(),
                       m.colours);
}

}  // namespace

int SWF_ActiveMaskCount()
{
    return g_numActiveMaskObjects;
}

// Three uses in one: id -1 opens a sequence by saving the states, id -2 closes it by releasing the
// open masks and restoring them, and any other id draws one shape. Masks and stencil states stay
// in force between calls, so shapes should arrive in rising depth order.
void CSprite::DrawShape(int id, int depth, int clipDepth, float x, float y, float xscale, float yscale, float angle,
                        uint32_t colour, uint32_t addColour, float alpha)
{
    if (m_swf == nullptr || m_swf->timeline == nullptr) return;
    // Has to come before the sequence's first mask: the values saved here are also the ones later
    // shapes are drawn with.
    if (id == -1) {
        g_oldStencilRef = g_States.GetRenderState(RS_StencilRef);
        g_oldStencilEnable = g_States.GetRenderState(RS_StencilEnable);
        g_oldStencilFunc = g_States.GetRenderState(RS_StencilFunc);
        g_oldStencilPass = g_States.GetRenderState(RS_StencilPass);
        g_oldColourWriteEnable = g_States.GetRenderState(RS_ColourWriteEnable);
        g_oldZWriteEnable = g_States.GetRenderState(RS_DepthWriteEnable);
        return;
    }
    if (id == -2) {
        // The masks are counted down before the states are restored, as each redraw sets the
        // stencil and write states itself.
        for (int i = 0; i < g_numActiveMaskObjects; ++i) RedrawMask(gp_ActiveMaskObjects[i]);
        g_numActiveMaskObjects = 0;
        g_States.SetRenderState(RS_StencilRef, g_oldStencilRef);
        g_States.SetRenderState(RS_StencilEnable, g_oldStencilEnable);
        g_States.SetRenderState(RS_StencilFunc, g_oldStencilFunc);
        g_States.SetRenderState(RS_StencilPass, g_oldStencilPass);
        g_States.SetRenderState(RS_ColourWriteEnable, g_oldColourWriteEnable);
        g_States.SetRenderState(RS_DepthWriteEnable, g_oldZWriteEnable);
        return;
    }
    // Read before the releases below, since redrawing a mask with a textured fill can change the
    // addressing too.
    const uint32_t addressU = g_States.GetSamplerState(0, SS_AddressU);
    const uint32_t addressV = g_States.GetSamplerState(0, SS_AddressV);

    Colours k{};
    BlendFactors(colour, alpha, k.P, k.Q);
    for (int i = 0; i < 3; ++i) k.add[i] = k.fringeAdd[i] = static_cast<int32_t>((addColour >> (8 * i)) & 0xFF);
    k.add[3] = k.fringeAdd[3] = k.P[3];
    // There is no timeline colour transform here, so one near-unit factor serves all channels: 200
    // * 255 >> 8 gives 199.
    for (int32_t& m : k.mul) m = 255;
    // Read once per call and stored with a queued mask, so its release draws in the same mode even
    // if the user shader has changed by then.
    const PageMode page = PageModeOf(*this);

    // Masks whose clip depth this shape passes are released first.
    for (;;) {
        int found = -1;
        for (int i = 0; i < g_numActiveMaskObjects && found < 0; ++i)
            if (gp_ActiveMaskObjects[i].clipDepth < depth) found = i;
        if (found < 0) break;
        RedrawMask(gp_ActiveMaskObjects[found]);
        // Closes the gap while keeping the others in order. The ranges overlap, which std::move
        // allows because the destination starts before the source.
        std::move(gp_ActiveMaskObjects + found + 1, gp_ActiveMaskObjects + g_numActiveMaskObjects,
                  gp_ActiveMaskObjects + found);
        --g_numActiveMaskObjects;
        // Takes the write states saved by id -1, because the current ones have just been switched
        // off by the redraw.
        MaskTestStates(static_cast<size_t>(g_numActiveMaskObjects), g_oldColourWriteEnable, g_oldZWriteEnable);
    }
    const qxMatrix combined = Placement(x, y, xscale, yscale, angle);
    const bool isMask = clipDepth >= 1;
    bool queued = false;
    // A full queue takes no further mask: that shape draws as a plain shape.
    if (isMask && g_numActiveMaskObjects < kMaxActiveMasks) {
        // Everything the release needs is stored here, because this call's arguments are gone by
        // the time a later call releases the mask.
        gp_ActiveMaskObjects[g_numActiveMaskObjects++] = ShapeMask{m_index, id, depth, clipDepth, combined, k, page};
        MaskWriteStates(STENCILOP_Incr);
        queued = true;
    }
    if (g_numActiveMaskObjects == 0) g_States.SetRenderState(RS_StencilEnable, 0);
    // Depends on queued rather than isMask, so a mask turned away by a full queue still gets its
    // fringe as a plain shape.
    const bool aa = g_SWF_AA && !queued;
    const float fringeScale = aa ? FringeScale(combined) : 1.0f;
    DrawDictionaryItem(*this, ItemById(*m_swf, id), combined, fringeScale, aa, page, GradientMap(), k);
    if (queued)
        MaskTestStates(static_cast<size_t>(g_numActiveMaskObjects), g_oldColourWriteEnable, g_oldZWriteEnable);
    // The addressing is put back after each shape, unlike the stencil states, which have to last
    // until the masks are released.
    g_States.SetSamplerState(0, SS_AddressU, addressU);
    g_States.SetSamplerState(0, SS_AddressV, addressV);
}
