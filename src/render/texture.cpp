/*
 * Keeps a table that turns integer ids into back-end textures, and turns draw calls on those ids,
 * or on texture-page entries, into coloured, textured vertices in the graphics batch. A draw
 * resolves its id or entry to a table entry in use, places corners around an anchor, derives
 * texture coordinates from the reciprocal texel sizes and hands them to the quad writer; the tiled
 * forms fill vertices themselves. Page entries are reached through a second table that gives each
 * address a lasting index. A list of named images is read from a chunk of the game data. Shutdown
 * frees surfaces first, then textures, then the page-entry table and the image list.
 */
#include "render/texture.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <unordered_map>

#include "render/colour.h"
#include "render/graphics.h"
#include "render/page_entry.h"
#include "render/render_target.h"
#include "render/vertex_batch.h"
#include "data/chunk_reader.h"
#include "value/console.h"

// Entries are held by pointer, so a TexTableEntry* stays good when the vector grows;
// FreeAllEntries is what destroys them.
std::vector<std::unique_ptr<TexTableEntry>> tex_textures;
// Has to follow tex_textures.size(): AllocTexture sets it after growing the table and
// FreeAllEntries sets it back to 0.
int tex_numb = 0;
float GR_Depth = 0.0f;
bool g_CornerIdsEnabled = false;
bool g_createsurfacedepthbuffers = true;
// Points into g_embeddedStore, so it must be set again whenever that vector is replaced or freed.
EmbeddedImage* g_EmbeddedImages = nullptr;
int g_NumEmbeddedImages = 0;

namespace {

// Angles smaller than this, in radians, are drawn as unrotated; the members with a colour per
// corner use the finer limit below.
constexpr float kRotateThreshold = 0.001f;
constexpr float kRotateThresholdColour = 0.0001f;
// More tiles than this in one tiled draw (a tiny scale over a wide view)
// would stall the frame: such a draw is refused.
constexpr double kMaxTiles = double(1 << 22);

// Index to entry, and below it entry to index. The two must change together; a forgotten entry
// leaves a null here so that the indices after it do not move.
std::vector<QXTPageEntry*> g_pageEntries;
std::unordered_map<const QXTPageEntry*, int> g_pageEntryIndex;
std::vector<EmbeddedImage> g_embeddedStore;

// --- Table ------------------------------------------------------------------------

int AllocTexture()
{
    // The lowest free slot is reused before the table grows. The slot is not marked as taken here,
    // so the caller must set inUse before the next call or the same id is given out twice.
    for (size_t id = 0; id < tex_textures.size(); ++id)
        if (!tex_textures[id]->inUse) return static_cast<int>(id);
    tex_textures.push_back(std::make_unique<TexTableEntry>());
    tex_numb = static_cast<int>(tex_textures.size());
    return tex_numb - 1;
}

// Sizes are stored in 16 bits: a negative value becomes 0 and 40000 becomes 32767, where a plain
// cast would wrap to a negative size.
int16_t ToInt16(int v)
{
    return static_cast<int16_t>(std::clamp(v, 0, 32767));
}

// 1 / size; 1 where there is no size to divide by.
float Reciprocal(int size)
{
    return size > 0 ? 1.0f / static_cast<float>(size) : 1.0f;
}

// Enters a texture with the image size given and the texel size of the GL
// texture; returns the new id.
int Enter(Texture* texture, int width, int height)
{
    const int id = AllocTexture();
    TexTableEntry& e = *tex_textures[static_cast<size_t>(id)];
    e.texture = texture;
    e.width = ToInt16(width);
    e.height = ToInt16(height);
    // The texel size comes from the GL texture, not the image: a 100-pixel image in a 128-pixel
    // texture gets 1/128, so its right edge lies at 100/128 = 0.78125. A null texture is still
    // entered, with a texel size of 1.
    e.texelWidth = texture != nullptr ? Reciprocal(texture->m_width) : 1.0f;
    e.texelHeight = texture != nullptr ? Reciprocal(texture->m_height) : 1.0f;
    e.inUse = true;
    return id;
}

// Destroys the entries themselves, so TexTableEntry pointers taken earlier dangle afterwards, and
// ids start again from 0.
void FreeAllEntries()
{
    for (auto& e : tex_textures) {
        // An entry not in use has already given up its texture in GR_Texture_Free.
        if (e->inUse) Graphics::FreeTexture(e->texture);
    }
    tex_textures.clear();
    tex_textures.shrink_to_fit();
    tex_numb = 0;
}

// --- Quads --------------------------------------------------------------------------

struct Pt {
    float x;
    float y;
};

// Clockwise on screen from the top-left. The values index the corner, colour and
// texture-coordinate arrays as well as the id table in CornerId, so they cannot be renumbered
// alone.
enum Corner { TopLeft = 0, TopRight = 1, BottomRight = 2, BottomLeft = 3 };

// Vertex orders as corner indices.
constexpr int kStandardOrder[6] = {TopLeft, TopRight, BottomRight, BottomRight, BottomLeft, TopLeft};
// Splits the quad along the top-right to bottom-left diagonal, where the standard order splits it
// from top-left to bottom-right.
constexpr int kPartOrder[6] = {TopLeft, TopRight, BottomLeft, TopRight, BottomRight, BottomLeft};

// Alpha 0..1 to a byte: truncated, or rounded to nearest, then clamped.
uint32_t AlphaTrunc(float alpha)
{
    const float v = alpha * 255.0f;
    // The negated test also sends NaN to 0. Both limits are tested before the cast, because
    // converting a float outside the integer's range is undefined.
    if (!(v > 0.0f)) return 0;
    return v >= 255.0f ? 255u : static_cast<uint32_t>(v);
}

// Differs from AlphaTrunc by the added half: an alpha of 0.5 gives 128 here and 127 there.
uint32_t AlphaRound(float alpha)
{
    const float v = alpha * 255.0f + 0.5f;
    if (!(v > 0.0f)) return 0;
    return v >= 255.0f ? 255u : static_cast<uint32_t>(v);
}

// Any alpha already in the colour is replaced. alphaByte must be 0..255, which both alpha
// conversions ensure.
uint32_t WithAlpha(uint32_t colour, uint32_t alphaByte)
{
    return (colour & 0xFFFFFFu) | alphaByte << 24;
}

uint32_t CornerId(uint32_t colour, int corner)
{
    if (!g_CornerIdsEnabled) return colour;
    static constexpr uint32_t kIds[4] = {0x000000u, 0x000001u, 0x010000u, 0x010001u};
    // Both id bits are cleared before the corner's own are set, so white 0xFFFFFFFF becomes
    // 0xFFFEFFFF at the top-right. Alpha and green are untouched.
    return (colour & ~0x010001u) | kIds[corner];
}

// The defaults mean no rotation, so an empty {} can be passed wherever a quad stays upright.
struct Rotation {
    bool on = false;
    float s = 0.0f;
    float c = 1.0f;
};

Rotation MakeRotation(float angle, float threshold)
{
    // Written as a negated comparison so that a NaN angle also counts as no rotation.
    if (!(std::fabs(angle) >= threshold)) return {};
    return {true, std::sin(angle), std::cos(angle)};
}

// The corner at offset (px, py) from the anchor (ax, ay).
Pt Place(float ax, float ay, float px, float py, const Rotation& r)
{
    if (!r.on) return {ax + px, ay + py};
    // With y growing downwards, a quarter turn (s = 1, c = 0) takes the offset (10, 0) to (ax, ay
    // - 10), that is, straight up: counter-clockwise on screen.
    return {ax + r.c * px + r.s * py, ay - r.s * px + r.c * py};
}

// The quad with corners (left, top) .. (right, bottom) relative to the anchor.
void Corners(Pt (&p)[4], float ax, float ay, float left, float top, float right, float bottom, const Rotation& r)
{
    p[TopLeft] = Place(ax, ay, left, top, r);
    p[TopRight] = Place(ax, ay, right, top, r);
    p[BottomRight] = Place(ax, ay, right, bottom, r);
    p[BottomLeft] = Place(ax, ay, left, bottom, r);
}

// The format flag and the Vertex24 cast must describe the same layout. The result can be null, so
// callers test it before writing.
Vertex24* Reserve(Texture* texture, int prim, int count)
{
    return static_cast<Vertex24*>(Graphics::AllocVerts(prim, texture, VF_PosColourTex, count));
}

// The depth is read as the vertex is written, so a later change of GR_Depth does not move vertices
// already in the batch.
void Put(Vertex24& v, Pt p, uint32_t colour, float u, float t)
{
    v.x = p.x;
    v.y = p.y;
    v.z = GR_Depth;
    v.colour = colour;
    v.u = u;
    v.v = t;
}

// A quad: corners, the texture rectangle and a colour per corner. The
// standard corner order is the batch's own quad (four vertices); another
// order is written as six vertices of a triangle list, which keeps its
// diagonal and so its pixels.
bool Quad(Texture* texture, const Pt (&p)[4], float u0, float v0, float u1, float v1, const uint32_t (&c)[4],
          const int (&order)[6] = kStandardOrder)
{
    const float us[4] = {u0, u1, u1, u0};
    const float vs[4] = {v0, v0, v1, v1};
    // Compares addresses, not contents: only the default argument, or kStandardOrder itself, takes
    // the four-vertex path. An equal copy of the array would be written as six vertices.
    if (&order == &kStandardOrder) {
        Vertex24* v = Graphics::AllocQuads(texture, 1);
        if (v == nullptr) return false;
        for (int i = 0; i < 4; ++i) Put(v[i], p[i], c[i], us[i], vs[i]);
        return true;
    }
    Vertex24* v = Reserve(texture, PR_TRIANGLELIST, 6);
    if (v == nullptr) return false;
    // Position, colour and texture coordinates are all looked up through the same corner index,
    // which keeps them matched whatever the order.
    for (int i = 0; i < 6; ++i) Put(v[i], p[order[i]], c[order[i]], us[order[i]], vs[order[i]]);
    return true;
}

// The same colour on every corner, with or without corner ids.
void OneColour(uint32_t (&c)[4], uint32_t colour, bool ids)
{
    for (int k = 0; k < 4; ++k) c[k] = ids ? CornerId(colour, k) : colour;
}

// Resolves a page entry to the table entry of its texture. Null covers both a null page and a
// texture id not in use, so the entry members need one test. After a success cropWidth and
// cropHeight are not 0, which GR_Texture_Draw_Part relies on when it divides by them.
TexTableEntry* EntryOf(QXTPageEntry* page)
{
    if (page == nullptr) return nullptr;
    TexTableEntry* e = GR_Texture_Get_Entry(page->texture);
    if (e == nullptr) return nullptr;
    // A trimmed size of 0 is drawn (and kept) as 1.
    if (page->cropWidth == 0) page->cropWidth = 1;
    if (page->cropHeight == 0) page->cropHeight = 1;
    return e;
}

struct UV {
    float u0, v0, u1, v1;
};

// An image at x = 64, 32 pixels wide, on a 256-pixel texture gets u from 64/256 = 0.25 to 96/256 =
// 0.375.
UV PageRect(const QXTPageEntry& page, const TexTableEntry& e)
{
    return {page.x * e.texelWidth, page.y * e.texelHeight, (page.x + page.width) * e.texelWidth,
            (page.y + page.height) * e.texelHeight};
}

// The first step of the entry part members: a source rectangle given in
// full-frame pixels moved into the trimmed image, shifting the anchor by
// the part cut away (whole pixels).
void CropToTrimmed(const QXTPageEntry& page, float sine, float cosine, float xs, float ys, float& left, float& top,
                   float& width, float& height, float& x, float& y)
{
    // With xOffset 10 and left 4, six pixels of the source lie in the trimmed margin: width loses
    // 6 and left becomes 0. With left 15 nothing is cut and left becomes 5. The width may come out
    // zero or negative.
    if (left < page.xOffset) {
        const float d = page.xOffset - left;
        x += std::trunc(cosine * xs * d);
        y -= std::trunc(sine * ys * d);
        width -= d;
        left = 0.0f;
    } else {
        left -= page.xOffset;
    }
    // The same steps for the vertical axis, working on the anchor as the horizontal step left it.
    if (top < page.yOffset) {
        const float d = page.yOffset - top;
        height -= d;
        x += std::trunc(sine * xs * d);
        y += std::trunc(cosine * ys * d);
        top = 0.0f;
    } else {
        top -= page.yOffset;
    }
}

}  // namespace

// --- Handles ------------------------------------------------------------------------

TextureHandle TextureHandle::ForEntry(QXTPageEntry* entry)
{
    // Entries are told apart by address, so naming one twice gives the same index. The table keeps
    // the pointer, not a copy: an entry must outlive its place here or be taken out with
    // GR_PageEntry_Forget.
    if (entry == nullptr) return {};
    auto found = g_pageEntryIndex.find(entry);
    if (found != g_pageEntryIndex.end()) return {Kind::PageEntry, found->second};
    // Taken before the push, so it is the position the new entry is about to fill.
    const int index = static_cast<int>(g_pageEntries.size());
    g_pageEntries.push_back(entry);
    g_pageEntryIndex.emplace(entry, index);
    return {Kind::PageEntry, index};
}

QXTPageEntry* GR_PageEntry_Get(int index)
{
    // A valid index can still give null, when its entry has been forgotten.
    if (index < 0 || static_cast<size_t>(index) >= g_pageEntries.size()) return nullptr;
    return g_pageEntries[static_cast<size_t>(index)];
}

void GR_PageEntry_Forget(const QXTPageEntry* entry)
{
    auto found = g_pageEntryIndex.find(entry);
    if (found == g_pageEntryIndex.end()) return;
    // The slot is emptied rather than erased, since erasing it would shift the later indices held
    // by other handles.
    g_pageEntries[static_cast<size_t>(found->second)] = nullptr;
    // Without this, a new entry allocated at the same address would be found under the old index,
    // whose slot is now null.
    g_pageEntryIndex.erase(found);
}

// Forgetting comes before the delete so that neither table is left with the address of freed
// memory.
void PageEntryDeleter::operator()(QXTPageEntry* entry) const
{
    GR_PageEntry_Forget(entry);
    delete entry;
}

// The copy has an address of its own, so TextureHandle::ForEntry gives it an index apart from that
// of the original.
LocalPageEntry MakeLocalPageEntry(const QXTPageEntry& value)
{
    return LocalPageEntry(new QXTPageEntry(value));
}

// --- Creation -----------------------------------------------------------------------

int GR_Texture_Create_Empty(int width, int height, bool renderTarget, bool special, int kind)
{
    uint32_t flags = 0;
    // Depth and special apply to render targets alone; for a plain texture both are ignored.
    if (renderTarget) {
        flags = kCreateRenderTarget;
        if (g_createsurfacedepthbuffers) flags |= kCreateDepth;
        if (special) flags |= kCreateSpecial;
    }
    const int format = kind == 1 ? 12 : kind == 2 ? 13 : kTextureFormatRGBA;
    Texture* texture = Graphics::CreateTexture(width, height, 1, flags, format);
    // The result is entered whatever CreateTexture gave, so the caller gets an id even for a null
    // texture.
    return Enter(texture, width, height);
}

int GR_Texture_Create(const uint8_t* data, uint32_t length, bool /*mipFlag*/, bool allowScaling)
{
    ImageInfo info;
    Texture* texture = Graphics::CreateTextureFromFile(data, length, &info, kTextureFormatRGBA, allowScaling);
    // The image size comes from info and the texel size from the texture, which is what makes
    // padded textures sample correctly.
    return Enter(texture, info.width, info.height);
}

int GR_Texture_Create_From_File(const uint8_t* data, uint32_t length)
{
    return GR_Texture_Create(data, length, false, false);
}

int GR_Texture_Create_And_Fill(int width, int height, const uint8_t* data, uint32_t length)
{
    ImageInfo info;
    Texture* texture;
    // The length must match exactly: 16 x 16 needs 1024 bytes. The product is taken in 64 bits,
    // because 65536 x 65536 x 4 would wrap to 0 in 32 and match an empty buffer.
    if (width > 0 && height > 0 && data != nullptr && uint64_t{length} == uint64_t(width) * uint64_t(height) * 4) {
        // Pixels in the caller's memory need not be word-aligned.
        std::vector<uint32_t> pixels(size_t(width) * size_t(height));
        std::memcpy(pixels.data(), data, length);
        texture = Graphics::CreateTextureFromData(pixels.data(), width, height, &info, kTextureFormatRGBA);
    } else {
        texture = Graphics::CreateTextureFromFile(data, length, &info, kTextureFormatRGBA, false);
    }
    return Enter(texture, width, height);
}

int GR_Texture_Create_Bytes(int width, int height, const uint8_t* bytes)
{
    const int id = GR_Texture_Create_Empty(width, height, false, false, 4);
    // The texture is already made and entered here, so with no bytes to copy the id is still
    // returned, its pixels not filled in.
    if (width <= 0 || height <= 0 || bytes == nullptr) return id;
    std::vector<uint32_t> pixels(size_t(width) * size_t(height));
    // The byte goes to the top, alpha, and the colour bits are all set: 0x80 becomes 0x80FFFFFF.
    for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = uint32_t{bytes[i]} << 24 | 0xFFFFFFu;
    Graphics::CopySurface(GR_Texture_Get_Surface(id), 0, width, height, pixels.data());
    return id;
}

int GR_Texture_Add(Texture* texture, int width, int height)
{
    const int id = Enter(texture, width, height);
    TexTableEntry& e = *tex_textures[static_cast<size_t>(id)];
    // Replaces the reciprocals Enter took from the back-end texture, so that the given size spans
    // the whole texture: a width of 200 gives 200 x 1/200 = 1.
    e.texelWidth = Reciprocal(width);
    e.texelHeight = Reciprocal(height);
    return id;
}

// --- The table's operations ---------------------------------------------------------

TexTableEntry* GR_Texture_Get_Entry(int id)
{
    if (id < 0 || static_cast<size_t>(id) >= tex_textures.size()) return nullptr;
    TexTableEntry* e = tex_textures[static_cast<size_t>(id)].get();
    return e->inUse ? e : nullptr;
}

// The slot stays in the table and AllocTexture may hand its id out again, so a page entry that
// still holds the id will then draw the new texture. A second call on a freed id returns false.
bool GR_Texture_Free(int id)
{
    TexTableEntry* e = GR_Texture_Get_Entry(id);
    if (e == nullptr) return false;
    Graphics::FreeTexture(e->texture);
    e->texture = nullptr;
    e->inUse = false;
    return true;
}

bool GR_Texture_Exists(int id)
{
    return GR_Texture_Get_Entry(id) != nullptr;
}

// A 100-pixel image in a 128-pixel texture gives 0.78125, the u of its right edge.
double GR_Texture_Get_Width(int id)
{
    const TexTableEntry* e = GR_Texture_Get_Entry(id);
    return e != nullptr ? double(e->width) * double(e->texelWidth) : 1.0;
}

double GR_Texture_Get_Height(int id)
{
    const TexTableEntry* e = GR_Texture_Get_Entry(id);
    return e != nullptr ? double(e->height) * double(e->texelHeight) : 1.0;
}

Texture* GR_Texture_Get_Surface(int id)
{
    const TexTableEntry* e = GR_Texture_Get_Entry(id);
    return e != nullptr ? e->texture : nullptr;
}

Texture* GR_Texture_Get(int id)
{
    return GR_Texture_Get_Surface(id);
}

void GR_Texture_Set(int id)
{
    Graphics::SetTexture(g_DefaultTextureStage, GR_Texture_Get_Surface(id));
}

void GR_Texture_Preload(int id)
{
    // An id not in use, or one entered with a null texture, is passed over.
    if (Texture* t = GR_Texture_Get_Surface(id)) Graphics::PreLoadTexture(t);
}

void GR_Texture_Set_Priority(int id, int priority)
{
    if (Texture* t = GR_Texture_Get_Surface(id)) Graphics::SetTexturePriority(t, priority);
}

void GR_Texture_Init()
{
    // Textures still entered would be lost with their entries: free them.
    FreeAllEntries();
}

void GR_Texture_End()
{
    // Surfaces name textures of the table: they go first.
    GR_Surface_FreeAll();
    FreeAllEntries();
    // The entries are not owned here, so only the pointers are dropped. Indices start again from 0
    // afterwards, so handles from before must not be kept.
    g_pageEntries.clear();
    g_pageEntries.shrink_to_fit();
    g_pageEntryIndex.clear();
    EmbeddedImages_Free();
}

void FINALIZE_Graphics_Texture()
{
    GR_Texture_End();
}

void InvalidateTextureResources()
{
    FreeTextureResources();
    // Raised for this one flush and lowered straight after, or later flushes would run with it
    // set.
    g_bForceSurfaceFlush = true;
    Graphics::TextureFlush(true);
    g_bForceSurfaceFlush = false;
}

namespace Graphics {

void TextureFlush(bool all)
{
    // Walks the back end's own linked list, not tex_textures, so textures without an id are
    // reached too. The link is read after the flush, which therefore must not destroy or unlink
    // the texture.
    for (Texture* t = Texture::ms_pFirst; t != nullptr; t = t->m_pNext) {
        if (all || (t->m_flags & kTextureFromPixels) == 0) FlushTexture(t);
    }
}

}  // namespace Graphics

void GR_Texture_Flush(const TextureHandle& handle)
{
    int id = handle.index;
    if (handle.kind == TextureHandle::Kind::PageEntry) {
        const QXTPageEntry* entry = GR_PageEntry_Get(handle.index);
        if (entry == nullptr) return;
        // A page entry leads to its texture id, so the whole page is flushed, along with the other
        // images on it.
        id = entry->texture;
    } else if (handle.kind != TextureHandle::Kind::TextureId) {
        return;
    }
    Graphics::FlushTexture(GR_Texture_Get(id));
}

// --- Drawing --------------------------------------------------------------------------

bool GR_Texture_Draw_Simple(int id, float x, float y)
{
    TexTableEntry* e = GR_Texture_Get_Entry(id);
    if (e == nullptr) return false;
    uint32_t c[4];
    // The alpha is the top byte of Draw_Color, already 0..255, so neither alpha conversion is
    // needed.
    OneColour(c, WithAlpha(0xFFFFFF, Draw_Color >> 24), true);
    Pt p[4];
    Corners(p, x, y, 0.0f, 0.0f, e->width, e->height, {});
    return Quad(e->texture, p, 0.0f, 0.0f, e->width * e->texelWidth, e->height * e->texelHeight, c);
}

bool GR_Texture_Draw_Simple(QXTPageEntry* page, float x, float y)
{
    TexTableEntry* e = EntryOf(page);
    if (e == nullptr) return false;
    uint32_t c[4];
    OneColour(c, WithAlpha(0xFFFFFF, Draw_Color >> 24), true);
    Pt p[4];
    // The trimmed image is moved to where it lay in the full frame, so (x, y) remains the frame's
    // top-left corner.
    const float left = x + page->xOffset;
    const float top = y + page->yOffset;
    // The quad takes the trimmed size while the texture rectangle takes the size on the page;
    // where the two differ the image is stretched to the trimmed size.
    Corners(p, left, top, 0.0f, 0.0f, page->cropWidth, page->cropHeight, {});
    const UV uv = PageRect(*page, *e);
    return Quad(e->texture, p, uv.u0, uv.v0, uv.u1, uv.v1, c);
}

bool GR_Texture_Draw_Stretched(int id, float x, float y, float w, float h, uint32_t colour, float alpha)
{
    TexTableEntry* e = GR_Texture_Get_Entry(id);
    if (e == nullptr) return false;
    uint32_t c[4];
    OneColour(c, WithAlpha(colour, AlphaTrunc(alpha)), false);
    Pt p[4];
    // The size is given directly in place of a scale, and the texture rectangle still covers just
    // the image, without any padding.
    Corners(p, x, y, 0.0f, 0.0f, w, h, {});
    return Quad(e->texture, p, 0.0f, 0.0f, e->width * e->texelWidth, e->height * e->texelHeight, c);
}

bool GR_Texture_Draw(int id, float xo, float yo, float x, float y, float xscale, float yscale, float angle,
                     uint32_t colour, float alpha)
{
    TexTableEntry* e = GR_Texture_Get_Entry(id);
    if (e == nullptr) return false;
    if (e->width == 0 || e->height == 0) {
        // A sizeless entry is given 8 x 8 with a texel size of 1/8, so the texture coordinates run
        // from 0 to 8 x 0.125 = 1. The change is written to the table and stays for later calls.
        e->width = e->height = 8;
        e->texelWidth = e->texelHeight = 0.125f;
    }
    uint32_t c[4];
    OneColour(c, WithAlpha(colour, AlphaTrunc(alpha)), false);
    Pt p[4];
    // Offsets are measured from the origin, which lands on (x, y). With xo = 16, width 64 and
    // scale 2, left is -32 and right is 96: 128 pixels in all.
    Corners(p, x, y, -xo * xscale, -yo * yscale, (e->width - xo) * xscale, (e->height - yo) * yscale,
            MakeRotation(angle, kRotateThreshold));
    return Quad(e->texture, p, 0.0f, 0.0f, e->width * e->texelWidth, e->height * e->texelHeight, c);
}

bool GR_Texture_Draw(QXTPageEntry* page, float xo, float yo, float x, float y, float xscale, float yscale,
                     float angle, uint32_t colour, float alpha)
{
    TexTableEntry* e = EntryOf(page);
    if (e == nullptr) return false;
    uint32_t c[4];
    OneColour(c, WithAlpha(colour, AlphaTrunc(alpha)), true);
    // The origin is in full-frame pixels, so the trim offset is taken off first. With xo = 16,
    // xOffset = 4, cropWidth = 40 and scale 2, left is -12 x 2 = -24 and right is 28 x 2 = 56.
    const float left = -(xo - page->xOffset) * xscale;
    const float right = (page->cropWidth - (xo - page->xOffset)) * xscale;
    const float top = -(yo - page->yOffset) * yscale;
    const float bottom = (page->cropHeight - (yo - page->yOffset)) * yscale;
    Pt p[4];
    Corners(p, x, y, left, top, right, bottom, MakeRotation(angle, kRotateThreshold));
    const UV uv = PageRect(*page, *e);
    return Quad(e->texture, p, uv.u0, uv.v0, uv.u1, uv.v1, c);
}

bool GR_Texture_Draw(const TextureHandle& handle, float xo, float yo, float x, float y, float xscale,
                     float yscale, float angle, uint32_t colour, float alpha)
{
    switch (handle.kind) {
        case TextureHandle::Kind::TextureId:
            return GR_Texture_Draw(handle.index, xo, yo, x, y, xscale, yscale, angle, colour, alpha);
        case TextureHandle::Kind::PageEntry:
            // The lookup gives null for a forgotten index, and the entry form then returns false.
            return GR_Texture_Draw(GR_PageEntry_Get(handle.index), xo, yo, x, y, xscale, yscale, angle, colour,
                                   alpha);
        case TextureHandle::Kind::None: break;
    }
    return false;
}

bool GR_Texture_Draw_Pos(QXTPageEntry* page, float x1, float y1, float x2, float y2, float x3, float y3, float x4,
                         float y4, uint32_t colour, float alpha)
{
    TexTableEntry* e = EntryOf(page);
    if (e == nullptr) return false;
    uint32_t c[4];
    OneColour(c, WithAlpha(colour, AlphaTrunc(alpha)), true);
    // The corners are absolute positions in the order of Corner, with no anchor, scale or rotation
    // applied.
    const Pt p[4] = {{x1, y1}, {x2, y2}, {x3, y3}, {x4, y4}};
    const UV uv = PageRect(*page, *e);
    return Quad(e->texture, p, uv.u0, uv.v0, uv.u1, uv.v1, c);
}

bool GR_Texture_Draw_Part(int id, float left, float top, float width, float height, float x, float y,
                          float xscale, float yscale, float angle, uint32_t colour, float alpha)
{
    TexTableEntry* e = GR_Texture_Get_Entry(id);
    if (e == nullptr) return false;
    uint32_t c[4];
    OneColour(c, WithAlpha(colour, AlphaTrunc(alpha)), false);
    Pt p[4];
    // The offsets start at 0, which makes the top-left corner the anchor and so the centre of
    // rotation. The source rectangle is not cropped to the image.
    Corners(p, x, y, 0.0f, 0.0f, width * xscale, height * yscale, MakeRotation(angle, kRotateThreshold));
    return Quad(e->texture, p, left * e->texelWidth, top * e->texelHeight, (left + width) * e->texelWidth,
                (top + height) * e->texelHeight, c);
}

bool GR_Texture_Draw_Part(QXTPageEntry* page, float left, float top, float width, float height, float x, float y,
                          float xscale, float yscale, float angle, uint32_t colour, float alpha)
{
    TexTableEntry* e = EntryOf(page);
    if (e == nullptr) return false;
    uint32_t c[4];
    OneColour(c, WithAlpha(colour, AlphaTrunc(alpha)), true);
    // Must come before the visible size is worked out: it changes left, top, width, height and the
    // anchor, and the tests below compare them with the trimmed image.
    CropToTrimmed(*page, std::sin(angle), std::cos(angle), xscale, yscale, left, top, width, height, x, y);
    const float cropW = page->cropWidth;
    const float cropH = page->cropHeight;
    // With cropW = 40, left = 30 and width = 20 the rectangle would end at 50, so just 10 pixels
    // are drawn.
    const float visibleW = cropW < left + width ? cropW - left : width;
    const float visibleH = cropH < top + height ? cropH - top : height;
    // A rectangle wholly in the trimmed margin has nothing to draw, which counts as success. The
    // negated tests also catch NaN.
    if (!(visibleW > 0.0f) || !(visibleH > 0.0f)) return true;

    Pt p[4];
    Corners(p, x, y, 0.0f, 0.0f, visibleW * xscale, visibleH * yscale, MakeRotation(angle, kRotateThreshold));
    // Trimmed pixels to page pixels.
    const float sx = page->width / cropW;
    const float sy = page->height / cropH;
    // The page may hold the image at another size than it is drawn. With a page width of 20 for a
    // cropW of 40, sx is 0.5, so left = 30 at page->x = 100 samples from page pixel 115.
    return Quad(e->texture, p, (left * sx + page->x) * e->texelWidth, (top * sy + page->y) * e->texelHeight,
                ((left + visibleW) * sx + page->x) * e->texelWidth, ((top + visibleH) * sy + page->y) * e->texelHeight,
                c, kPartOrder);
}

bool GR_Texture_Draw_Part_Color(int id, float left, float top, float width, float height, float x, float y,
                                float xscale, float yscale, float angle, uint32_t c1, uint32_t c2, uint32_t c3,
                                uint32_t c4, float alpha)
{
    TexTableEntry* e = GR_Texture_Get_Entry(id);
    if (e == nullptr) return false;
    const uint32_t a = AlphaTrunc(alpha);
    // The colours follow the order of Corner, and one alpha replaces whatever each carried.
    const uint32_t c[4] = {WithAlpha(c1, a), WithAlpha(c2, a), WithAlpha(c3, a), WithAlpha(c4, a)};
    Pt p[4];
    Corners(p, x, y, 0.0f, 0.0f, width * xscale, height * yscale, MakeRotation(angle, kRotateThresholdColour));
    return Quad(e->texture, p, left * e->texelWidth, top * e->texelHeight, (left + width) * e->texelWidth,
                (top + height) * e->texelHeight, c);
}

bool GR_Texture_Draw_Part_Color(QXTPageEntry* page, float left, float top, float width, float height, float x,
                                float y, float xscale, float yscale, float angle, uint32_t c1, uint32_t c2,
                                uint32_t c3, uint32_t c4, float alpha)
{
    TexTableEntry* e = EntryOf(page);
    if (e == nullptr) return false;
    // Rounded, where the id form truncates: an alpha of 0.5 gives 128 here and 127 there.
    const uint32_t a = AlphaRound(alpha);
    const uint32_t c[4] = {CornerId(WithAlpha(c1, a), TopLeft), CornerId(WithAlpha(c2, a), TopRight),
                           CornerId(WithAlpha(c3, a), BottomRight), CornerId(WithAlpha(c4, a), BottomLeft)};
    CropToTrimmed(*page, std::sin(angle), std::cos(angle), xscale, yscale, left, top, width, height, x, y);
    const float visibleW = std::min<float>(page->cropWidth, width);
    const float visibleH = std::min<float>(page->cropHeight, height);
    Pt p[4];
    Corners(p, x, y, 0.0f, 0.0f, visibleW * xscale, visibleH * yscale, MakeRotation(angle, kRotateThresholdColour));
    return Quad(e->texture, p, (page->x + left) * e->texelWidth, (page->y + top) * e->texelHeight,
                (page->x + left + visibleW) * e->texelWidth, (page->y + top + visibleH) * e->texelHeight, c);
}

bool GR_Texture_Draw_Tiled(int id, float xo, float yo, float x, float y, float xscale, float yscale, bool htiled,
                           bool vtiled, float regionLeft, float regionTop, float regionWidth, float regionHeight,
                           uint32_t colour, float alpha)
{
    TexTableEntry* e = GR_Texture_Get_Entry(id);
    if (e == nullptr) return false;
    // The step between tiles is a whole number of pixels: a width of 33 at scale 0.5 steps by 16.
    // The quads below keep the full scaled size of 16.5, so neighbours overlap slightly.
    const float fw = std::trunc(e->width * xscale);
    const float fh = std::trunc(e->height * yscale);
    // A step of zero or less would never cross the region, so nothing is drawn. The upper limit
    // keeps the casts to int in range.
    if (!(fw > 0.0f) || !(fh > 0.0f) || !(fw < 2e9f) || !(fh < 2e9f)) return true;
    const int tw = static_cast<int>(fw);
    const int th = static_cast<int>(fh);
    const double regionRight = double(regionLeft) + regionWidth;
    const double regionBottom = double(regionTop) + regionHeight;
    // The colour with the alpha rounded, red in the low byte as in every
    // other member's vertices.
    const uint32_t colour32 = WithAlpha(colour, AlphaRound(alpha));

    // Starting column and row: wrapped to the tile size, then moved up to
    // the first tile that reaches into the region.
    auto start = [](float at, int step, float regionStart) {
        double s = std::round(double(at));
        s = std::fmod(s, double(step));
        // Brings the start to 0 or up to one step before it. For a position of 100 and a step of
        // 32, fmod gives 4 and this makes it -28.
        if (s > 0.0) s -= step;
        // Jumps most of the way at once, so that a distant region does not cost one loop turn per
        // tile; the loop below does the rest. From -28 towards a region at 50, the jump adds one
        // step to reach 4 and the loop one more: 36, whose tile ends at 68.
        if (s + step < regionStart) s += std::floor((regionStart - s - step) / step) * step;
        while (s + step < regionStart) s += step;
        return s;
    };
    const double sx = htiled ? start(x, tw, regionLeft) : std::round(double(x));
    const double sy = vtiled ? start(y, th, regionTop) : std::round(double(y));
    // The first tile already lies past the region, so there is nothing to draw.
    if (sx >= regionRight || sy >= regionBottom) return true;
    // Counts what the loops below will draw: from 36 to 200 by 32 is 5.125, so 6 columns.
    const double columns = htiled ? std::ceil((regionRight - sx) / tw) : 1.0;
    const double rows = vtiled ? std::ceil((regionBottom - sy) / th) : 1.0;
    // Tested before any vertex is reserved, so a refused draw leaves the batch untouched. NaN is
    // refused too.
    if (!(columns * rows <= kMaxTiles)) {
        dbg_csol->Output("%s", "Tiled drawing refused: too many tiles\n");
        return true;
    }

    const float u1 = e->width * e->texelWidth;
    const float v1 = e->height * e->texelHeight;
    // The counters are doubles because a float far from 0 can no longer hold every whole pixel,
    // and adding a small step might then not advance it.
    for (double cx = sx; cx < regionRight; cx += tw) {
        for (double cy = sy; cy < regionBottom; cy += th) {
            const float left = float(cx) - xo * xscale;
            const float right = float(cx) + (e->width - xo) * xscale;
            const float top = float(cy) - yo * yscale;
            const float bottom = float(cy) + (e->height - yo) * yscale;
            Vertex24* v = Reserve(e->texture, PR_TRIANGLEFAN, 4);
            // Tiles written before the batch ran out stay in it.
            if (v == nullptr) return false;
            Put(v[0], {left, top}, colour32, 0.0f, 0.0f);
            Put(v[1], {right, top}, colour32, u1, 0.0f);
            Put(v[2], {right, bottom}, colour32, u1, v1);
            Put(v[3], {left, bottom}, colour32, 0.0f, v1);
            // An axis that is not tiled gets a single pass; the outer loop ends the same way
            // below.
            if (!vtiled) break;
        }
        if (!htiled) break;
    }
    return true;
}

bool GR_Texture_Draw_Tiled(QXTPageEntry* page, float xo, float yo, float x, float y, float xscale, float yscale,
                           bool htiled, bool vtiled, float /*regionLeft*/, float /*regionTop*/, float /*regionWidth*/,
                           float /*regionHeight*/, uint32_t colour, float alpha)
{
    TexTableEntry* e = EntryOf(page);
    // Negative scales are refused here as well as tiny ones.
    if (e == nullptr || xscale < 0.0001f || yscale < 0.0001f) return false;
    if (!htiled && !vtiled) return GR_Texture_Draw(page, xo, yo, x, y, xscale, yscale, 0.0f, colour, alpha);

    // The step is the full frame, not the trimmed image, so the trimmed margins remain as gaps
    // between tiles. It is not cut to whole pixels.
    const float tw = page->fullWidth * xscale;
    const float th = page->fullHeight * yscale;
    // A frame of no size has no step to tile by.
    if (!(tw > 0.0f) || !(th > 0.0f)) return true;
    float coveredW = tw;
    float coveredH = th;
    if (htiled) {
        const float l = static_cast<float>(g_roomExtents.left);
        const float r = static_cast<float>(g_roomExtents.right);
        // Starts up to two steps left of the room, keeping the pattern in line with x. For a room
        // 0..320, a step of 64 and x = 100, fmod gives 36 and x becomes -28.
        x = l - tw + std::fmod(x - l, tw);
        // Enough width to reach the right edge from any such start. In the same example (383 / 64
        // + 2) x 64 = 511, which makes 7 whole columns below: from -28 they reach 420, and from
        // the furthest start, near -128, still 320.
        coveredW = ((tw - 1.0f + (r - l)) / tw + 2.0f) * tw;
    }
    if (vtiled) {
        const float t = static_cast<float>(g_roomExtents.top);
        const float b = static_cast<float>(g_roomExtents.bottom);
        y = t - th + std::fmod(y - t, th);
        coveredH = ((th - 1.0f + (b - t)) / th + 2.0f) * th;
    }
    const double columnsF = std::trunc(double(coveredW) / tw);
    const double rowsF = std::trunc(double(coveredH) / th);
    // Checked while the counts are still doubles, before they are cast to int.
    if (!(columnsF * rowsF <= kMaxTiles)) {
        dbg_csol->Output("%s", "Tiled drawing refused: too many tiles\n");
        return true;
    }
    const int columns = static_cast<int>(columnsF);
    const int rows = static_cast<int>(rowsF);

    const uint32_t colour32 = WithAlpha(colour, AlphaTrunc(alpha));
    // Corner ids by vertex: none, red, blue, blue, both, none.
    const uint32_t byVertex[6] = {CornerId(colour32, TopLeft),     CornerId(colour32, TopRight),
                                  CornerId(colour32, BottomRight), CornerId(colour32, BottomRight),
                                  CornerId(colour32, BottomLeft),  CornerId(colour32, TopLeft)};
    const UV uv = PageRect(*page, *e);
    const float w = page->cropWidth * xscale;
    const float h = page->cropHeight * yscale;

    // Rounded down to whole tiles of six vertices, so no tile is split between two reservations: a
    // limit of 1000 gives 996. The limit must be at least 6, or the loop below would make no
    // progress.
    const int maxBlock = (std::min(Graphics::GetMaxDynamicVertexCount(), kBatchVertexLimit) / 6) * 6;
    int64_t remaining = int64_t{columns} * rows * 6;
    int column = 0;
    int row = 0;
    while (remaining > 0) {
        const int block = static_cast<int>(std::min<int64_t>(maxBlock, remaining));
        Vertex24* v = Reserve(e->texture, PR_TRIANGLELIST, block);
        if (v == nullptr) return false;
        // column and row live outside the block loop, so each block carries on at the tile where
        // the last one stopped.
        for (int i = 0; i < block; i += 6) {
            // The tile's frame position plus the scaled trim offset gives the corner of the
            // trimmed image.
            const float left = x + column * tw + page->xOffset * xscale;
            const float top = y + row * th + page->yOffset * yscale;
            // Bottom-left, top-left, top-right, top-right, bottom-right, bottom-left.
            Put(v[i + 0], {left, top + h}, byVertex[0], uv.u0, uv.v1);
            Put(v[i + 1], {left, top}, byVertex[1], uv.u0, uv.v0);
            Put(v[i + 2], {left + w, top}, byVertex[2], uv.u1, uv.v0);
            Put(v[i + 3], {left + w, top}, byVertex[3], uv.u1, uv.v0);
            Put(v[i + 4], {left + w, top + h}, byVertex[4], uv.u1, uv.v1);
            Put(v[i + 5], {left, top + h}, byVertex[5], uv.u0, uv.v1);
            // Tiles are filled row by row, left to right.
            if (++column == columns) {
                column = 0;
                ++row;
            }
        }
        remaining -= block;
    }
    return true;
}

void DrawIt_Color(Texture* texture, float x1, float y1, float x2, float y2, float x3, float y3, float x4, float y4,
                  float left, float top, float right, float bottom, uint32_t c1, uint32_t c2, uint32_t c3,
                  uint32_t c4)
{
    // Corners, texture rectangle and colours go to the quad writer as given: the rectangle is in
    // texture coordinates, not pixels, and no corner ids are added.
    const Pt p[4] = {{x1, y1}, {x2, y2}, {x3, y3}, {x4, y4}};
    const uint32_t c[4] = {c1, c2, c3, c4};
    Quad(texture, p, left, top, right, bottom, c);
}

// --- Embedded images -------------------------------------------------------------------

bool EmbeddedImages_Load(uint8_t* chunk, uint32_t length, uint8_t* base)
{
    const ChunkReader c("EMBI", chunk, length, base);
    if (!c.inFile) return c.Refuse("%s", "the chunk does not lie in the game data");
    if (c.length < 4) return c.Refuse("%s", "the chunk is too short to hold its version");
    // The old list goes once the chunk is known to hold a version. A refusal above keeps the
    // previous list, while any later failure leaves it empty.
    EmbeddedImages_Free();
    // Only layout version 1 is known; another leaves the list empty.
    if (c.Word(0) != 1) return true;
    uint32_t count = 0;
    if (!c.CountedList(count, "images", 4, 8)) return false;

    // Filled locally and published only when each record has passed, so a bad offset never leaves
    // a half-read list behind.
    std::vector<EmbeddedImage> images(count);
    for (uint32_t i = 0; i < count; ++i) {
        // Records of 8 bytes follow the version and the count: image 2 has its name offset at 24
        // and its entry offset at 28. The 64-bit index keeps the product from wrapping.
        const uint32_t name = c.Word(8 + 8 * uint64_t{i});
        const uint32_t entry = c.Word(12 + 8 * uint64_t{i});
        if (name != 0 && !c.file.HoldsText(name))
            return c.Refuse("the name of image %u at offset %u does not lie in the file", i, name);
        if (entry != 0 && !c.file.Holds(entry, sizeof(QXTPageEntry)))
            return c.Refuse("the texture-page entry of image %u at offset %u lies outside the file", i, entry);
        // Name and entry point into the game data, which must therefore stay loaded for as long as
        // the list is used.
        images[i].name = name != 0 ? c.file.Text(name) : nullptr;
        images[i].entry = entry != 0 ? reinterpret_cast<QXTPageEntry*>(c.file.base + entry) : nullptr;
    }
    g_embeddedStore = std::move(images);
    // Taken after the move, because it must point at the storage the global vector now holds.
    g_EmbeddedImages = g_embeddedStore.empty() ? nullptr : g_embeddedStore.data();
    g_NumEmbeddedImages = static_cast<int>(g_embeddedStore.size());
    return true;
}

// Searches in chunk order and skips images without a name. The result points into the list, so it
// is invalid after the next load or free. With substring set, an empty name matches the first
// named image.
EmbeddedImage* EmbeddedImage_Find(const char* name, bool substring)
{
    if (name == nullptr) return nullptr;
    for (EmbeddedImage& image : g_embeddedStore) {
        if (image.name == nullptr) continue;
        const bool match = substring ? std::strstr(image.name, name) != nullptr : std::strcmp(image.name, name) == 0;
        if (match) return &image;
    }
    return nullptr;
}

void EmbeddedImages_Free()
{
    // Swapping with an empty vector releases the memory, which clear() alone would keep. The
    // public pointer and count are reset with it, since they described that storage.
    std::vector<EmbeddedImage>().swap(g_embeddedStore);
    g_EmbeddedImages = nullptr;
    g_NumEmbeddedImages = 0;
}
