#pragma once
// Backgrounds: whole pictures addressed by id, drawn behind or over a room,
// and in layer-based games the tile sets whose cells tilemaps draw.
//
// Backgrounds from the game data (the BGND chunk) draw straight from their
// texture-page entry inside the loaded game data and hold no pixels.
// Backgrounds made at run time own a 32-bit bitmap, a texture made from it
// and a local texture-page entry covering the whole texture.
//
// The table only grows: an id is a slot index and is never handed out again
// while the game runs; a deleted background leaves an empty slot.
// Main thread only.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "render/page_entry.h"

struct ChunkReader;
struct QXTPageEntry;
struct TextureHandle;
class CBitmap32;
class IBitmap;

class CBackground {
public:
    CBackground() = default;
    ~CBackground();
    CBackground(const CBackground&) = delete;
    CBackground& operator=(const CBackground&) = delete;

    int GetWidth() const { return m_width; }
    int GetHeight() const { return m_height; }
    bool GetTransparent() const { return m_transparent; }
    bool Smooth() const { return m_smooth; }
    bool GetPreload() const { return m_preload; }
    // The texture-page entry when there is one, else the texture id.
    TextureHandle GetTexture() const;
    const CBitmap32* GetBitmap() const { return m_bitmap.get(); }
    // A 24-bit copy of the bitmap, or null without one.
    std::unique_ptr<IBitmap> GetBitmap24() const;

    // Reads the BGND entry at file offset entryAt of the chunk's file
    // (releases the image first); id names the background in messages. The
    // entry, its tile cell table and its texture-page entry must lie inside
    // the file. False, after the chunk's refusal line, when they do not.
    bool LoadFromChunk(const ChunkReader& chunk, uint32_t entryAt, int id);

    // Replaces the image with a decoded one. An image larger than the
    // device's largest texture becomes an opaque red one of the clamped size.
    void CreateFromBitmap(IBitmap* image, bool transparent, bool smooth, bool preload, bool keepAlpha);
    // Reads the file from the save area, else from the game's folder, and
    // decodes it; true when an image was decoded.
    bool LoadFromFile(const char* name, bool transparent, bool smooth, bool preload, bool keepAlpha);
    // Decodes PNG, JPEG or GIF data, chosen by its first bytes; false (with
    // a console line naming `name`) when no decoder takes it.
    bool LoadFromFileData(const char* name, const uint8_t* data, size_t length, bool transparent, bool smooth,
                          bool preload, bool keepAlpha);
    // Raw RGBA pixels, width x height.
    bool LoadFromData(const uint8_t* pixels, int width, int height, bool transparent, bool smooth, bool preload,
                      bool keepAlpha);
    void CreateColor(int width, int height, uint32_t colour, bool preload);
    void CreateGradient(int width, int height, uint32_t colour1, uint32_t colour2, int kind, bool preload);
    // Takes the alpha from the other background's bitmap; both need one.
    void SetAlphaFromBackground(const CBackground* other);
    // Becomes a copy of other (the tile-set words are not copied).
    void Assign(const CBackground* other);
    // Gives a background that draws from a texture page pixels of its own,
    // read back from the page; false when it has a bitmap already or the
    // read-back gives nothing.
    bool GenerateBitmapData();

    // Frees the texture and makes a new one from the bitmap (none without).
    void InitTexture();
    // Keeps an entry from the game data; otherwise (re)makes the local entry.
    void InitLocalTPE();
    void FreeTexture();
    // Takes the new bitmap's size and makes its texture and local entry; an
    // invalid bitmap is dropped and the background stays empty.
    void AdoptBitmap();
    // Releases the image: bitmap, texture, owned entry, size, flags and the
    // tile-set size words.
    void Clear();

    // --- Drawing (colours are 24-bit, alpha 0..1, angles in degrees) ------
    void DrawSimple(float x, float y);
    void Draw(float x, float y, float xscale, float yscale, float angle, uint32_t colour, float alpha);
    void DrawStretched(float x, float y, float width, float height, uint32_t colour, float alpha);
    void DrawPart(float left, float top, float width, float height, float x, float y, float xscale, float yscale,
                  uint32_t colour, float alpha);
    void DrawGeneral(float left, float top, float width, float height, float x, float y, float xscale,
                     float yscale, float angle, uint32_t colour1, uint32_t colour2, uint32_t colour3,
                     uint32_t colour4, float alpha);
    void DrawTiled(float x, float y, float xscale, float yscale, bool htiled, bool vtiled, float areaLeft,
                   float areaTop, float areaWidth, float areaHeight, uint32_t colour, float alpha);

    // --- Fields ----------------------------------------------------------
    int32_t m_width = 0;
    int32_t m_height = 0;
    bool m_transparent = false;
    bool m_smooth = false;
    bool m_preload = false;
    int32_t m_textureId = -1;
    std::unique_ptr<CBitmap32> m_bitmap;
    // The entry drawn through: inside the game data (shared) or m_localEntry.
    QXTPageEntry* m_pTPE = nullptr;
    LocalPageEntry m_localEntry;

    // Tile-set words of a layer-based game's BGND entry (all 0 otherwise).
    int32_t m_tileWidth = 0;
    int32_t m_tileHeight = 0;
    int32_t m_hBorder = 0;
    int32_t m_vBorder = 0;
    int32_t m_columns = 0;
    int32_t m_framesPerTile = 0;
    int32_t m_tileCount = 0;
    int64_t m_frameTime = 0;  // microseconds per animation frame
    // tile count x frames per tile cell numbers inside the game data; null
    // when the entry has no tile set.
    const uint32_t* m_pTiles = nullptr;

    bool OwnsEntry() const { return m_localEntry != nullptr && m_pTPE == m_localEntry.get(); }
    // The cell number that tile t shows at animation frame f: word
    // t x frames per tile + f of the table; -1 outside the table.
    int64_t TileCell(int tile, int frame) const;
};

// Empties the table before a game data file is loaded.
void Background_Init();
// Reads the BGND chunk: one slot per entry offset (offset 0 leaves the slot
// empty). False, with nothing loaded, for a malformed chunk.
bool Background_Load(unsigned char* chunk, unsigned length, unsigned char* data);
// Makes the textures and local entries of the backgrounds that own pixels.
void Background_InitTextures();
int Background_Number();
bool Background_Exists(int id);
// The slot's name, or "<undefined>".
const char* Background_Name(int id);
// The lowest live id with exactly this name, or -1.
int Background_Find(const char* name);
CBackground* Background_Data(int id);
// Appends a slot holding an empty background named "__newbackground<id>".
int Background_AddEmpty();
// From a file (or a URL); the new id, or -1.
int Background_Add(const char* name, bool transparent, bool smooth, bool preload);
bool Background_Replace(int id, const char* name, bool transparent, bool smooth, bool preload);
bool Background_Delete(int id);
// A copy with pixels of its own; -1 for an id that names no background.
int Background_Duplicate(int id);
bool Background_Assign(int dest, int src);
void FINALIZE_Background();
