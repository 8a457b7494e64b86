#pragma once
// Sprites: the engine's animated image resources, addressed by id. A sprite
// is a row of frames of one size with an origin, a bounding box, optional
// collision masks and a playback speed.
//
// Sprites from the game data (the SPRT chunk) draw each frame straight from
// its texture-page entry inside the loaded game data and hold no pixels.
// Sprites made or changed at run time own one 32-bit bitmap per frame, a
// texture made from each and a local texture-page entry covering it.
//
// The sprite table only grows: an id is a slot index and is never handed
// out again while the game runs; a deleted sprite leaves an empty slot.
// Only a slot just made for an addition that then failed is given back.
// Main thread only.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "draw/sprite_mask.h"
#include "render/page_entry.h"

struct ChunkReader;
struct QXTPageEntry;
struct TextureHandle;
class CBitmap32;
struct SWF_Data;
class CSkeletonSprite;
class IBitmap;
class IBitmapLoader;
template <typename K, typename V, int N>
class CHashMap;

// Sprite kinds.
constexpr int32_t kSpriteBitmap = 0;
constexpr int32_t kSpriteVector = 1;
constexpr int32_t kSpriteSkeleton = 2;
// The frame count of a skeleton sprite, which has no frames of its own.
constexpr int32_t kSkeletonFrameCount = 0x7FFFFFFF;

// Playback speed types.
constexpr int32_t kSpeedFramesPerSecond = 0;
constexpr int32_t kSpeedFramesPerGameFrame = 1;

// An image index or animation frame truncated toward zero for drawing; a
// value that is not a number counts as 0 and one beyond the int range as
// its nearest end, so game code cannot make the conversion undefined.
int Sprite_FrameOf(float index);

class CSprite {
public:
    CSprite();
    virtual ~CSprite();
    CSprite(const CSprite&) = delete;
    CSprite& operator=(const CSprite&) = delete;

    // Releases everything the sprite owns and resets it. The playback
    // speed, speed type and one-mask-per-frame flag are kept.
    void Clear();

    // Reads the SPRT entry at file offset entryAt of the chunk's file
    // (clears first); id names the sprite in messages. The entry and what
    // it holds must lie inside the chunk, frame entries inside the file.
    // False, after the chunk's refusal line, when the entry is malformed.
    bool LoadFromChunk(const ChunkReader& chunk, uint32_t entryAt, int id);

    // (Re)makes one texture per frame bitmap; game-data frames keep theirs.
    void InitTexture();
    // (Re)makes one local texture-page entry per frame bitmap.
    void InitLocalTPE();
    // Frees every texture id that is 0 or more and sets it to -1.
    void FreeTexture();
    // What a frame draws from: its texture-page entry, or the texture id of
    // a sprite that has no frame array or owns its entries; a None handle
    // for a vector sprite or a sprite without frames. The frame wraps into
    // 0 .. frame count - 1.
    TextureHandle GetTexture(int frame) const;
    // The box of a frame's image inside the frame: the entry's offsets and
    // size, or the frame bitmap's visible box; all 0 outside the frames.
    SpriteRect GetBoundingBoxImg(int frame) const;
    // A new 32-bit (or 24-bit) bitmap copy of a frame bitmap; null for a
    // frame outside 0 .. frame count - 1, a sprite without frame bitmaps or
    // one that is not a bitmap sprite.
    std::unique_ptr<IBitmap> GetBitmap32(int frame) const;
    std::unique_ptr<IBitmap> GetBitmap24(int frame) const;

    // --- Collision masks and bounding boxes (sprite_mask.cpp) ------------

    // Turns the packed masks stored in the game data into masks, once.
    void UnpackWADMask(int unused = 0);
    // Frees the masks and, for a precise, transparent bitmap sprite with
    // frame bitmaps of its own, makes one mask per frame from the alpha.
    void CreateMask();
    void ComputeCollisionMask() { CreateMask(); }
    void FreeMask();
    // Stores a changed precise flag; a bitmap sprite then remakes its masks.
    void SetCollisionChecking(bool precise);
    // Computes the bounding box by the mode and all masks anew, of the kind
    // (kMaskPrecise .. kMaskDiamond) with the tolerance (compared with the
    // pixel's alpha bits in place, see sprite_mask::Solid).
    void ComputeMask(bool separate, int bboxMode, const SpriteRect& rect, int kind, int tolerance);
    // Fills one mask from one frame bitmap (null: no pixels), then adds the
    // solid bytes of source when given.
    void TMaskCreate(const CMask* source, CMask* dest, const CBitmap32* bitmap, int unused, int kind,
                     int tolerance) const;
    // Recomputes the bounding radius and, unless the mode is manual, the box.
    void ComputeBoundingBox();
    // Takes the rectangle as the box, only in manual mode.
    void SetBoundingBox(const SpriteRect& rect);
    // A mode 0..2 that differs from the current one is stored and the box
    // recomputed.
    void SetBoundingBoxMode(int mode);
    // The mask of a frame: mask (frame mod mask count), the remainder made
    // non-negative; null when no masks are built.
    const CMask* MaskOfFrame(int frame) const;

    // --- Precise collision tests (sprite_collision.cpp) ------------------
    // The sprite placed with its origin at the integer position (x, y),
    // scaled and rotated (degrees, counter-clockwise on screen); bbox is
    // that placement's inclusive room box. Room pixel (i, j) is tested at
    // its centre, mapped back into the frame and read from the frame's
    // mask. Each test first unpacks stored masks; a sprite without masks
    // answers true (the caller's box overlap stands), one without frames
    // false. Integer points and line ends name room pixels.

    bool PreciseCollisionPoint(int frame, const SpriteRect& bbox, int x, int y, float xscale, float yscale,
                               float angle, int px, int py);
    bool PreciseCollisionRectangle(int frame, const SpriteRect& bbox, int x, int y, float xscale, float yscale,
                                   float angle, const SpriteRect& rect);
    // The ellipse inscribed in rect.
    bool PreciseCollisionEllipse(int frame, const SpriteRect& bbox, int x, int y, float xscale, float yscale,
                                 float angle, const SpriteRect& rect);
    bool PreciseCollisionLine(int frame, const SpriteRect& bbox, int x, int y, float xscale, float yscale,
                              float angle, int x1, int y1, int x2, int y2);
    // True when a pixel of the two boxes' overlap is solid in both sprites;
    // a sprite without masks counts as a solid rectangle of its frame.
    bool PreciseCollision(int frame, const SpriteRect& bbox, int x, int y, float xscale, float yscale, float angle,
                          CSprite* other, int otherFrame, const SpriteRect& otherBbox, int ox, int oy,
                          float oxscale, float oyscale, float oangle);

    // --- Drawing (sprite_draw.cpp) ---------------------------------------
    // Frame indexes wrap into 0 .. frame count - 1; angles in degrees;
    // colours are 24-bit (red in the low byte); alpha 0..1.

    void Draw(int frame, float x, float y, float xscale, float yscale, float angle, uint32_t colour, float alpha);
    void DrawSimple(int frame, float x, float y);
    void DrawStretched(int frame, float x, float y, float width, float height, uint32_t colour, float alpha);
    void DrawPart(int frame, float left, float top, float width, float height, float x, float y, float xscale,
                  float yscale, uint32_t colour, float alpha);
    void DrawGeneral(int frame, float left, float top, float width, float height, float x, float y, float xscale,
                     float yscale, float angle, uint32_t colour1, uint32_t colour2, uint32_t colour3,
                     uint32_t colour4, float alpha);
    void DrawTiled(int frame, float x, float y, float xscale, float yscale, bool htiled, bool vtiled,
                   float areaLeft, float areaTop, float areaWidth, float areaHeight, uint32_t colour, float alpha);
    void DrawPos(int frame, float x1, float y1, float x2, float y2, float x3, float y3, float x4, float y4,
                 uint32_t colour, float alpha);
    // Set while drawing must not cull sprites (projections, render targets).
    static bool ms_ignoreCull;

    // --- Sprites made and changed at run time (sprite_runtime.cpp) -------
    // Every loader below leaves the sprite owning its pixels: one bitmap,
    // texture and local texture-page entry per frame. keepAlpha keeps the
    // image's own alpha (background removal and smoothing only when asked);
    // otherwise the image is made opaque, then the background removed when
    // transparent is set.

    // Reads an image file (the save area first, then the game's folder)
    // and loads it as a strip of frameCount frames. False, with one line
    // saying why on the debug console and standard error, when the file is
    // missing, too large, damaged or not a PNG, JPEG or GIF image.
    bool LoadFromFile(const char* name, int frameCount, bool precise, bool transparent, bool smooth, bool preload,
                      int xorigin, int yorigin, bool keepAlpha);
    // The same for the encoded bytes of an image (name is for messages).
    bool LoadFromImageData(const char* name, const uint8_t* data, size_t length, int frameCount, bool precise,
                           bool transparent, bool smooth, int xorigin, int yorigin, bool keepAlpha);
    // Decoded RGBA pixels (rows top first) cut into frameCount frames of
    // width / frameCount (1 frame when frameCount is 0 or less). False when
    // the pixels cannot make a frame of at least 1 x 1.
    bool LoadFromData(const uint8_t* pixels, int width, int height, int frameCount, bool precise, bool transparent,
                      bool smooth, int xorigin, int yorigin, bool keepAlpha);
    // One frame per image of an animated loader (an animated GIF), each
    // made opaque, then the background removed when transparent is set; the
    // first image gives the size. False when an image makes no frame.
    bool LoadFromAnimation(IBitmapLoader* loader, bool precise, bool transparent, bool smooth, int xorigin,
                           int yorigin);
    // One frame of the bitmap's size (cleared first, the name kept); no
    // frames when image is null.
    void CreateFromBitmap(IBitmap* image, bool precise, bool transparent, bool smooth, bool preload, int xorigin,
                          int yorigin, bool keepAlpha);
    // Appends a frame, stretched to the sprite's size (a sprite without
    // frames takes the image's). A sprite still drawing from game-data
    // frames has no pixels to extend: false, nothing changes.
    bool AddFromBitmap(IBitmap* image, bool transparent, bool smooth, bool keepAlpha);
    // Appends copies of the source's frames, stretched to this sprite's
    // size. Both must own their pixels (else the report and false).
    bool AddFromSprite(const CSprite* source);
    // Frame i takes its alpha from the source's frame i mod its count; both
    // must own their pixels (else the report).
    void SetAlphaFromSprite(const CSprite* source);
    // Becomes a copy of a bitmap sprite (not its speed, name or index);
    // game-data frames are shared, not copied.
    void Assign(const CSprite* source);
    // Reads the frames of a sprite that draws from game-data frames back
    // from their texture pages into frame bitmaps of its own. A frame on a
    // page stored at reduced size keeps its full size on screen. False when
    // there is nothing to read or a frame cannot be read.
    bool GenerateBitmapData();

    // --- Vector sprites (vector_sprite.cpp, vector_sprite_draw.cpp) -------

    // Builds the dictionary, timeline and masks from the stored vector form
    // and sets the sprite's size, box, origin, frame count and radius (a
    // sprite read from a stand-alone file takes its precise flag from the
    // masks). False for null data, and, with the reason and the sprite
    // unchanged, for data that is damaged or runs past `length`.
    bool BuildSWFData(const uint8_t* data, size_t length, int xorigin, int yorigin, bool fromFile,
                      std::string* reason);
    // Reads a stand-alone vector file from the save area, else the game's
    // folder, and builds from it; the sprite becomes a vector sprite. False
    // when the file is in neither (nothing changes) or is refused (a line
    // on the debug console and standard error).
    bool LoadFromQXSFile(const char* name, int xorigin, int yorigin);
    // Releases the dictionary and timeline with their textures.
    void ClearSWFData();
    // Expands the stored run-length masks (each a start and a byte length)
    // into one width x height mask each, when precise collision is on.
    void SetupSWFCollisionMasks(const std::vector<std::pair<const uint8_t*, uint32_t>>& stored);
    // Draws a timeline frame (wrapped into the frame count): the origin in
    // pixels, then position, scale, angle in degrees, blend colour (red in
    // the low byte) and alpha 0..1.
    void DrawSWF(int frame, float xorigin, float yorigin, float x, float y, float xscale, float yscale,
                 float angle, uint32_t colour, float alpha);
    void DrawSWFTiled(int frame, float x, float y, float xscale, float yscale, bool htiled, bool vtiled,
                      float areaLeft, float areaTop, float areaWidth, float areaHeight, uint32_t colour,
                      float alpha);
    // True when the point lies in a fill triangle of the first dictionary
    // item with the character id, placed at (x, y) turned by the angle.
    bool Collision(int id, float x, float y, float angle, float xscale, float yscale, float px, float py) const;
    // Draws one shape by character id; id -1 opens and -2 closes a
    // sequence of shapes with masks (see builtins_shape.cpp).
    void DrawShape(int id, int depth, int clipDepth, float x, float y, float xscale, float yscale, float angle,
                   uint32_t colour, uint32_t addColour, float alpha);
    void DrawShapeString() {}
    // The vector data (null for other sprites).
    std::unique_ptr<SWF_Data> m_swf;

    // --- Fields ----------------------------------------------------------

    int32_t m_bboxMode = kBBoxAutomatic;
    // The collision box in frame pixels, inclusive on all four edges.
    int32_t m_bboxLeft = 0;
    int32_t m_bboxTop = 0;
    int32_t m_bboxRight = 0;
    int32_t m_bboxBottom = 0;
    int32_t m_numb = 0;  // frames; kSkeletonFrameCount for a skeleton sprite
    int32_t m_width = 1;
    int32_t m_height = 1;
    int32_t m_xorigin = 0;
    int32_t m_yorigin = 0;
    // The largest distance from the origin to a frame corner, rounded up;
    // drawing culls with it.
    int32_t m_radius = 0;
    bool m_precise = true;      // per-pixel collision checking
    bool m_maskCreated = false; // m_masks is valid
    bool m_transparent = true;  // run-time images: the background was removed
    bool m_smooth = false;      // run-time images: edges were smoothed
    bool m_preload = true;      // textures are made on the GPU as soon as they exist
    bool m_sepMasks = true;     // stored masks are one per frame (else one for all)
    bool m_ownsLocalEntries = false;
    int32_t m_localEntryCount = 0;

    // Collision masks (m_maskCreated): one per frame or one for all.
    std::vector<CMask> m_masks;
    // Frame bitmaps of a sprite that owns pixels; empty otherwise.
    std::vector<std::unique_ptr<CBitmap32>> m_bitmaps;
    // Texture-table ids, one per frame bitmap; -1 where none.
    std::vector<int32_t> m_textures;
    // One texture-page entry per frame (null where none): entries inside
    // the game data (shared, never freed here) or the local entries below.
    // Empty when the sprite has no frame array.
    std::vector<QXTPageEntry*> m_frames;
    // The local entries m_frames points at when m_ownsLocalEntries is set.
    std::vector<LocalPageEntry> m_localEntries;

    const char* m_name = nullptr;  // the table's copy of the name
    int32_t m_index = 0;           // the sprite's id

    // Packed masks inside the game data (one bit per pixel), unpacked on
    // first use.
    int32_t m_storedMaskCount = 0;
    const uint8_t* m_pStoredMasks = nullptr;

    // Animation speed: frames per second or per game frame (m_playbackSpeedType).
    float m_playbackSpeed = 30.0f;
    int32_t m_playbackSpeedType = kSpeedFramesPerSecond;

    int32_t m_kind = kSpriteBitmap;
    // The skeleton of a skeleton sprite (kind 2), else null.
    std::unique_ptr<CSkeletonSprite> m_skeleton;
    // Set for a vector entry of the game data that lists its frames.
    bool m_vectorFramesListed = false;

    // True when the sprite draws from game-data frames: a frame array it
    // does not own.
    bool DrawsFromGameData() const { return !m_frames.empty() && !m_ownsLocalEntries; }

private:
    const CBitmap32* FrameBitmap(int frame) const;
    // Clear() that keeps the sprite's name and table index.
    void ClearKeepingIdentity();
    // Makes the frames just loaded into m_bitmaps the sprite's frames.
    void UseLoadedFrames(int frames, int width, int height, bool precise, int xorigin, int yorigin);
    // Textures, local entries, bounding box and default masks of the
    // frame bitmaps.
    void MakeFramesReady();
    bool LoadFrameList(const ChunkReader& chunk, uint64_t at, uint32_t count, int id);
    bool LoadBitmapBody(const ChunkReader& chunk, uint64_t at, int id);
};

// --- The sprite table -------------------------------------------------------

// One slot per sprite id; a slot may be empty. Always g_NumberOfSprites long.
extern std::vector<std::unique_ptr<CSprite>> g_SpriteItems;
// The table's own copy of each slot's name (null for an empty slot).
extern std::vector<std::unique_ptr<char[]>> g_SpriteNames;
extern int32_t g_NumberOfSprites;
// Name -> id. Keys point at the copies in g_SpriteNames.
extern CHashMap<const char*, int, 7> g_spriteLookup;

// Deletes every sprite, frees every name and empties the table and the
// name lookup; runs before a game data file is loaded.
void Sprite_Init();
// Reads the SPRT chunk: one slot per entry offset of its table (offset 0
// leaves the slot empty). False, with nothing loaded, for a malformed chunk.
bool Sprite_Load(unsigned char* chunk, unsigned length, unsigned char* data);
// Makes the textures and local entries of every live sprite.
void Sprite_InitTextures();
// Frees the textures of every live sprite.
void Sprite_FreeTextures();
// Deletes every sprite and empties the table; the names (and so the
// lookup) stay.
void Sprite_Free();
// The number of slots.
int Sprite_Number();
// True when the id names a live sprite.
bool Sprite_Exists(int index);
// The slot's name, or "<undefined>" when the id names no live sprite.
const char* Sprite_Name(int index);
// The id of the sprite with that name, or -1. (Declared for the asset look-up
// in code/asset_find.h as well.)
int Sprite_Find(const char* name);
// The slot's sprite (null for an empty slot or an id outside the table).
CSprite* Sprite_Data(int index);
// Appends a slot holding a new empty sprite named "__newsprite<id>";
// returns its id.
int Sprite_AddEmpty();
// Deletes a live sprite: its slot stays, empty, and its name leaves the
// lookup. False for an id that names no live sprite.
bool Sprite_Delete(int index);

// --- Sprites made at run time (sprite_runtime.cpp) --------------------------
// File names are relative to the save area and the game's folder and may not
// leave them. URLs cannot be fetched by this runner: adding one gives a new
// empty sprite and one console line, replacing one gives false.

// A new sprite from an image file; its id, or -1 (the id is then handed out
// again by the next addition).
int Sprite_Add(const char* name, int frameCount, bool precise, bool transparent, bool smooth, bool preload,
               int xorigin, int yorigin);
// Loads an image file into an existing slot (an empty slot gets a new
// sprite) and marks the instances showing it. False for an id outside the
// table or a file that cannot be loaded.
bool Sprite_Replace(int id, const char* name, int frameCount, bool precise, bool transparent, bool smooth,
                    bool preload, int xorigin, int yorigin);
// The forms that keep the file's alpha (transparent on, smooth off).
int Sprite_Add_Alpha(const char* name, int frameCount, bool precise, bool preload, int xorigin, int yorigin);
bool Sprite_Replace_Alpha(int id, const char* name, int frameCount, bool precise, bool preload, int xorigin,
                          int yorigin);
// A new sprite copied from a live one (game-data frames read back into
// pixels of its own); its id, or -1.
int Sprite_Duplicate(int id);
// Copies a live sprite over the slot dest (an empty slot gets a new
// sprite). False when src names no live sprite or dest is outside the table.
bool Sprite_Assign(int dest, int src);
// Every instance of the current room, active or deactivated, that shows the
// sprite gets its bounding box recomputed.
void MarkInstancesAsDirty(int id);

// Slot handling for the run-time loaders (sprite.cpp). The newest slot is
// given back: the slot count drops by one and its name leaves the lookup
// and is freed, so the next sprite made takes the same id and name.
void Sprite_GiveBackLast();
// A live slot's sprite takes its id and the table's copy of its name, and
// the name is entered in the lookup again.
void Sprite_SetIndexAndName(int id);

// MurmurHash3 x86_32 of len bytes of key with a seed; the name lookup
// hashes a name's bytes with seed 0 and keeps the low 31 bits.
uint32_t murmurhash(const char* key, uint32_t len, uint32_t seed);
