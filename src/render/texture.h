#pragma once
// The texture table and texture drawing.
//
// Everything above the back end names a texture by its id, an index into
// tex_textures. An entry holds the back-end Texture (gpu_texture.h), the
// image's size as asked for or read from its header, and the reciprocals of
// the GL texture's size, which turn page pixels into texture coordinates (a
// texture padded to a power of two draws its image from the top-left part).
// Entries are never removed: ids stay stable and a new texture takes the
// lowest free id.
//
// Images on texture pages are described by texture-page entries
// (QXTPageEntry, inside the game data). Sprite frames, backgrounds and fonts
// name their image with a TextureHandle: a texture id or a page entry, told
// apart by its kind, never by its value.
//
// The quad family writes six 24-byte vertices per quad into the vertex
// batch, at the current 2D depth GR_Depth. Angles are in radians; a
// positive angle turns the quad counter-clockwise on the y-down room.
// Every member draws nothing and answers false for an id or entry that
// names no texture.
//
// Main thread only.
#include <cstdint>
#include <memory>
#include <vector>

#include "render/gpu_texture.h"

// --- The table ------------------------------------------------------------------

struct TexTableEntry {
    Texture* texture = nullptr;  // null after the entry is freed
    int16_t width = 0;           // the image's size, not the GL texture's
    int16_t height = 0;
    float texelWidth = 1.0f;     // 1 / the GL texture's width (1 for size 0)
    float texelHeight = 1.0f;
    bool inUse = false;
};

extern std::vector<std::unique_ptr<TexTableEntry>> tex_textures;
// The number of entries (tex_textures.size()).
extern int tex_numb;

// A texture-page entry: where an image lies on a texture page, eleven
// little-endian 16-bit fields, read in place from the game data (so the
// record is packed: the data need not be aligned).
struct __attribute__((packed)) QXTPageEntry {
    int16_t x;           // left of the image on the page
    int16_t y;           // top of the image on the page
    int16_t width;       // the rectangle on the page
    int16_t height;
    int16_t xOffset;     // where the trimmed image lies in the full frame
    int16_t yOffset;
    int16_t cropWidth;   // the trimmed image's size as drawn (0 is drawn as 1)
    int16_t cropHeight;
    int16_t fullWidth;   // the full frame (the step of tiled drawing)
    int16_t fullHeight;
    int16_t texture;     // texture id (the loader replaces the page index)
};
static_assert(sizeof(QXTPageEntry) == 22);

// A texture id or a texture-page entry. A page entry is named by its index
// in the page-entry table, which TextureHandle::ForEntry fills; the table
// lives until GR_Texture_End.
struct TextureHandle {
    enum class Kind : uint8_t { None, TextureId, PageEntry };
    Kind kind = Kind::None;
    int32_t index = -1;

    static TextureHandle ForId(int id) { return {Kind::TextureId, id}; }
    // The entry's index, added to the table the first time it is named;
    // None for null.
    static TextureHandle ForEntry(QXTPageEntry* entry);
};
// The entry of a page-entry index, or null.
QXTPageEntry* GR_PageEntry_Get(int index);
// Takes an entry out of the table: its index names nothing from then on
// and is not handed out again. For entries about to be freed.
void GR_PageEntry_Forget(const QXTPageEntry* entry);
// Scripts name a texture-page entry by this value plus the entry's index in
// the page-entry table (TextureHandle::ForEntry); texture ids stay below it.
constexpr uint32_t kPageEntryHandleBase = 0x4001;

// The current 2D depth: the z of everything 2D drawing writes.
extern float GR_Depth;
// While true, members marked "ids" below set the lowest bit of red and of
// blue of each corner's colour (top-left neither, top-right red,
// bottom-right blue, bottom-left both), so a shader can tell corners apart.
extern bool g_CornerIdsEnabled;
// Whether surfaces made from now on ask for a depth buffer (true at start).
extern bool g_createsurfacedepthbuffers;

// --- Creation -----------------------------------------------------------------------

// An empty texture of the given size: a render target (its GL texture made
// at once) or a pixel block. Kind 1 and 2 ask for the special formats 12 and
// 13 (kept in the record, made as RGBA).
int GR_Texture_Create_Empty(int width, int height, bool renderTarget, bool special, int kind);
// A texture over encoded data (PNG, "RAW ", "PVR!"; kept, not copied): the
// entry takes the size in its header. The mip flag is not used: texture pages
// ask for mipmaps through the record's flags.
int GR_Texture_Create(const uint8_t* data, uint32_t length, bool mipFlag, bool allowScaling);
// As GR_Texture_Create, with the global texture scale not applied.
int GR_Texture_Create_From_File(const uint8_t* data, uint32_t length);
// width x height x 4 bytes of data are taken as 32-bit pixels (copied and
// uploaded at once); any other length as encoded data. The entry takes the
// given size.
int GR_Texture_Create_And_Fill(int width, int height, const uint8_t* data, uint32_t length);
// A white texture whose alpha is each byte of `bytes` (width x height).
int GR_Texture_Create_Bytes(int width, int height, const uint8_t* bytes);
// Enters an existing back-end texture with the given size.
int GR_Texture_Add(Texture* texture, int width, int height);

// --- The table's operations ---------------------------------------------------------

// Frees the entry's texture; its id becomes free. False when the id named
// no texture.
bool GR_Texture_Free(int id);
bool GR_Texture_Exists(int id);
// The fraction of the GL texture the image covers (1.0 without padding, and
// for an id that names no texture).
double GR_Texture_Get_Width(int id);
double GR_Texture_Get_Height(int id);
// The back-end texture of an id, or null.
Texture* GR_Texture_Get_Surface(int id);
Texture* GR_Texture_Get(int id);
// The table entry of an id in use, or null.
TexTableEntry* GR_Texture_Get_Entry(int id);
// Binds the id's texture (or the blank texture) on the default stage.
void GR_Texture_Set(int id);
void GR_Texture_Preload(int id);
void GR_Texture_Set_Priority(int id, int priority);

// Graphics start: an empty table (textures still entered are freed).
void GR_Texture_Init();
// Shutdown: frees every texture of the table, the table, the page-entry
// table and the embedded images.
void GR_Texture_End();
void FINALIZE_Graphics_Texture();

// Graphics shutdown and context loss: frees the blank texture and drops the
// GL objects of every texture, render targets included (they come back from
// their sources or pixels on the next device).
void InvalidateTextureResources();

namespace Graphics {
// Drops the GL objects of every back-end texture (all), or of those not
// uploaded from 32-bit pixels; the next use makes them again.
void TextureFlush(bool all);
}  // namespace Graphics
// Drops the GL objects of the texture a handle names (a page entry names
// its texture id's); the next use makes them again. Nothing for an id out
// of range or not in use.
void GR_Texture_Flush(const TextureHandle& handle);

// --- Drawing --------------------------------------------------------------------------

// Alpha values are 0..1; colours are 0xBBGGRR.

// The image at (x, y), unscaled, white with the current draw alpha; ids.
bool GR_Texture_Draw_Simple(int id, float x, float y);
bool GR_Texture_Draw_Simple(QXTPageEntry* entry, float x, float y);
// The whole image stretched over (x, y) .. (x + w, y + h).
bool GR_Texture_Draw_Stretched(int id, float x, float y, float w, float h, uint32_t colour, float alpha);
// The image with its origin (xo, yo) at (x, y), scaled and rotated about it.
// The entry form places the trimmed image where it lay in the full frame; ids.
bool GR_Texture_Draw(int id, float xo, float yo, float x, float y, float xscale, float yscale, float angle,
                     uint32_t colour, float alpha);
bool GR_Texture_Draw(QXTPageEntry* entry, float xo, float yo, float x, float y, float xscale, float yscale,
                     float angle, uint32_t colour, float alpha);
// Either form, by handle.
bool GR_Texture_Draw(const TextureHandle& handle, float xo, float yo, float x, float y, float xscale,
                     float yscale, float angle, uint32_t colour, float alpha);
// The entry's image on four free corners: top-left, top-right, bottom-right,
// bottom-left; ids.
bool GR_Texture_Draw_Pos(QXTPageEntry* entry, float x1, float y1, float x2, float y2, float x3, float y3,
                         float x4, float y4, uint32_t colour, float alpha);
// The source rectangle (left, top, width, height), in image pixels (the
// full frame's for an entry), with its top-left at (x, y), scaled, rotated
// about (x, y). The entry form crops against the trimmed image; ids.
bool GR_Texture_Draw_Part(int id, float left, float top, float width, float height, float x, float y,
                          float xscale, float yscale, float angle, uint32_t colour, float alpha);
bool GR_Texture_Draw_Part(QXTPageEntry* entry, float left, float top, float width, float height, float x,
                          float y, float xscale, float yscale, float angle, uint32_t colour, float alpha);
// As the part members with a colour per corner (top-left, top-right,
// bottom-right, bottom-left).
bool GR_Texture_Draw_Part_Color(int id, float left, float top, float width, float height, float x, float y,
                                float xscale, float yscale, float angle, uint32_t c1, uint32_t c2, uint32_t c3,
                                uint32_t c4, float alpha);
bool GR_Texture_Draw_Part_Color(QXTPageEntry* entry, float left, float top, float width, float height, float x,
                                float y, float xscale, float yscale, float angle, uint32_t c1, uint32_t c2,
                                uint32_t c3, uint32_t c4, float alpha);
// The image repeated from (x, y) across and/or down: the id form over the
// region given, each tile a fan of its own; the entry form over the visible
// room (g_roomExtents), the region arguments unused.
bool GR_Texture_Draw_Tiled(int id, float xo, float yo, float x, float y, float xscale, float yscale, bool htiled,
                           bool vtiled, float regionLeft, float regionTop, float regionWidth, float regionHeight,
                           uint32_t colour, float alpha);
bool GR_Texture_Draw_Tiled(QXTPageEntry* entry, float xo, float yo, float x, float y, float xscale, float yscale,
                           bool htiled, bool vtiled, float regionLeft, float regionTop, float regionWidth,
                           float regionHeight, uint32_t colour, float alpha);
// A back-end texture on four corners with the texture rectangle (left, top)
// .. (right, bottom) and a colour per corner (colours carry their alpha).
void DrawIt_Color(Texture* texture, float x1, float y1, float x2, float y2, float x3, float y3, float x4, float y4,
                  float left, float top, float right, float bottom, uint32_t c1, uint32_t c2, uint32_t c3,
                  uint32_t c4);

// --- Embedded images -------------------------------------------------------------------

// A named image of the game data: its name and texture-page entry (both in
// the game data; null for none).
struct EmbeddedImage {
    const char* name = nullptr;
    QXTPageEntry* entry = nullptr;
};
extern EmbeddedImage* g_EmbeddedImages;
extern int g_NumEmbeddedImages;

// The EMBI chunk: version 1, a count, then per image a name offset and a
// texture-page entry offset (from the start of the game data; 0 = none).
// Another version leaves the list empty. False, with a console line, when
// the chunk is cut short or an offset points outside the game data.
bool EmbeddedImages_Load(uint8_t* chunk, uint32_t length, uint8_t* base);
// The first image named `name` exactly, or (substring) whose name holds it;
// null when there is none.
EmbeddedImage* EmbeddedImage_Find(const char* name, bool substring);
// Forgets the list.
void EmbeddedImages_Free();
