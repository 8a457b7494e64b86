/*
 * Keeps the table of backgrounds, whose index is the id, and the pixels, texture and page entry
 * behind each one. A background loaded from the game data points at a page entry inside that data;
 * one made at run time owns a bitmap, a texture filled from it and a local entry naming that
 * texture. Every change of the bitmap therefore runs InitTexture and then InitLocalTPE, in that
 * order. Drawing goes through the entry when there is one and the texture id otherwise. The
 * Background_ functions check ids and names before they reach a record.
 */
#include "draw/background.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "code/asset_find.h"
#include "data/chunk_reader.h"
#include "data/file_support.h"
#include "data/save_area.h"
#include "draw/bitmap32.h"
#include "draw/draw_modules.h"
#include "image/image_decode.h"
#include "platform/files.h"
#include "platform/os.h"
#include "render/gpu_texture.h"
#include "render/screen_grab.h"
#include "render/texture.h"
#include "code/game_data.h"
#include "value/console.h"
#include "value/degrees.h"
#include "value/memory_manager.h"

namespace {

constexpr const char* kTag = "BGND";
constexpr const char kUndefinedName[] = "<undefined>";

// Entry layout: five words, the tile-set format word, then (format 2 and
// up, layer-based games only) the tile-set words and the cell table.
constexpr uint32_t kEntryFixedSize = 24;
// The cell table starts right after these 64 bytes, which include the six fixed words.
constexpr uint32_t kTileSetHeaderSize = 64;
constexpr uint32_t kTileSetFormat = 2;
constexpr uint32_t kPageEntrySize = 22;
// Image files added at run time are read whole; none may be larger.
constexpr uint64_t kMaxImageFileBytes = 256ull << 20;

// Slots are emptied but not removed on deletion, so the ids behind them stay the same.
struct Slot {
    std::unique_ptr<CBackground> background;
    std::string name;  // empty for an empty slot
};
std::vector<Slot> g_Backgrounds;

bool InFile(const ChunkReader& c, uint64_t at, uint64_t size)
{
    return c.file.Holds(at, size);
}

// Fills a local table and swaps it in only when every entry has been read, so a refused chunk
// leaves g_Backgrounds untouched here.
bool LoadBackgrounds(const ChunkReader& c)
{
    if (!c.inFile) return c.Refuse("%s", "the chunk does not lie in the game data");
    uint32_t count = 0;
    if (!c.CountedList(count, "backgrounds")) return false;
    std::vector<Slot> table(count);
    for (uint32_t i = 0; i < count; ++i) {
        // The offsets follow the count word: background 3 has its offset at byte 16. An offset of
        // 0 leaves the slot empty but keeps its id.
        const uint32_t at = c.Word(4 + 4ull * i);
        if (at == 0) continue;
        const int id = static_cast<int>(i);
        auto background = std::make_unique<CBackground>();
        if (!background->LoadFromChunk(c, at, id)) return false;
        // The first word of an entry is the offset of its name.
        const uint32_t nameAt = c.file.Word(at);
        if (nameAt != 0 && !c.file.HoldsText(nameAt))
            return c.Refuse("background %d: its name does not end inside the game data", id);
        table[i].name = nameAt != 0 ? c.file.Text(nameAt) : "";
        table[i].background = std::move(background);
    }
    g_Backgrounds = std::move(table);
    return true;
}

// Appends at the end even when earlier slots are empty, so a deleted id is not handed out again.
// The name is made from the id: id 12 is called "__newbackground12".
int AppendSlot(std::unique_ptr<CBackground> background)
{
    const int id = static_cast<int>(g_Backgrounds.size());
    char name[40];
    std::snprintf(name, sizeof name, "__newbackground%d", id);
    g_Backgrounds.push_back(Slot{std::move(background), name});
    return id;
}

// An empty slot receives a new empty background; the slot's background.
CBackground* FillSlot(int id)
{
    // Callers have already checked that id lies inside the table.
    Slot& slot = g_Backgrounds[static_cast<size_t>(id)];
    if (slot.background == nullptr) slot.background = std::make_unique<CBackground>();
    return slot.background.get();
}

bool IsUrl(const char* name)
{
    return std::strncmp(name, "http://", 7) == 0 || std::strncmp(name, "https://", 8) == 0;
}

// The path of a file in the save area, else in the game's folder; empty
// when it is in neither or the name would leave them.
std::string FindImageFile(const char* name)
{
    if (!NameStaysInside(name)) return {};
    // The save area comes first, so a file saved there takes the place of one with the same name
    // in the game's folder.
    for (const char* folder : {GetSavePrePend(), GetFilePrePend()}) {
        if (folder == nullptr) continue;
        const std::string path = std::string(folder) + name;
        if (platform::IsFile(path)) return path;
    }
    return {};
}

}  // namespace

// ---------------------------------------------------------------------------
// The record

CBackground::~CBackground()
{
    FreeTexture();
}

TextureHandle CBackground::GetTexture() const
{
    // The page entry wins whenever there is one; the bare texture id serves backgrounds without an
    // entry.
    return m_pTPE != nullptr ? TextureHandle::ForEntry(m_pTPE) : TextureHandle::ForId(m_textureId);
}

std::unique_ptr<IBitmap> CBackground::GetBitmap24() const
{
    return m_bitmap != nullptr ? m_bitmap->CreateBitmap24() : nullptr;
}

// Cells are stored tile by tile: with 4 frames per tile, tile 3 at frame 2 is cell 3 * 4 + 2 = 14.
// The 64-bit result keeps -1 apart from every 32-bit cell value.
int64_t CBackground::TileCell(int tile, int frame) const
{
    if (m_pTiles == nullptr || tile < 0 || frame < 0 || tile >= m_tileCount || frame >= m_framesPerTile) return -1;
    uint32_t cell;
    // Copied byte by byte because the table lies at whatever offset the file gives it, which need
    // not be aligned for a uint32_t.
    std::memcpy(&cell, m_pTiles + static_cast<int64_t>(tile) * m_framesPerTile + frame, sizeof cell);
    return cell;
}

void CBackground::Clear()
{
    m_bitmap.reset();
    m_width = m_height = 0;
    m_transparent = m_smooth = m_preload = false;
    // Dropped before m_localEntry is released, since it may point at that entry.
    m_pTPE = nullptr;
    m_localEntry.reset();
    FreeTexture();
    m_tileWidth = m_tileHeight = m_hBorder = m_vBorder = m_columns = 0;
}

// Reads one entry, checking each range against the file before using it. The page entry and the
// cell table are not copied: m_pTPE and m_pTiles point into the game data, which must outlive this
// background.
bool CBackground::LoadFromChunk(const ChunkReader& c, uint32_t entryAt, int id)
{
    Clear();
    // Clear leaves these four fields alone, so they are reset here for entries without a tile set.
    m_framesPerTile = m_tileCount = 0;
    m_frameTime = 0;
    m_pTiles = nullptr;
    const GameDataView& f = c.file;
    if (!InFile(c, entryAt, kEntryFixedSize)) return c.Refuse("background %d: its entry lies outside the file", id);
    // Widened to 64 bits so that an entry near the 4 GB limit cannot wrap round to a low offset.
    const auto word = [&f, entryAt](uint32_t at) { return f.Word(uint64_t{entryAt} + at); };

    const uint32_t entry = word(16);
    if (entry != 0) {
        if (!f.Holds(entry, kPageEntrySize))
            return c.Refuse("background %d: texture-page entry offset %u lies outside the file", id, entry);
        m_pTPE = reinterpret_cast<QXTPageEntry*>(f.base + entry);
        m_width = m_pTPE->fullWidth;
        m_height = m_pTPE->fullHeight;
        if (m_width < 0 || m_height < 0) {
            // A refused entry must not leave a page entry behind for drawing to pick up.
            m_pTPE = nullptr;
            return c.Refuse("background %d: its size %d x %d is negative", id, static_cast<int>(m_width),
                            static_cast<int>(m_height));
        }
    }
    m_transparent = word(4) != 0;
    m_smooth = word(8) != 0;
    m_preload = word(12) != 0;

    // Without tile-set words the entry ends here, which is why just 24 bytes were checked so far.
    if (!g_isOrvex || word(20) < kTileSetFormat) return true;
    if (!InFile(c, entryAt, kTileSetHeaderSize))
        return c.Refuse("background %d: its tile-set words lie outside the file", id);
    const auto value = [&word](uint32_t at) { return static_cast<int32_t>(word(at)); };
    const int32_t framesPerTile = value(44), tileCount = value(48);
    if (framesPerTile < 0 || tileCount < 0)
        return c.Refuse("background %d: its tile count %d or frames per tile %d is negative", id, tileCount,
                        framesPerTile);
    // Both counts are non-negative 32-bit numbers, so the product times 4 still fits in 64 bits.
    // Negative counts had to be refused first, as they would turn into huge unsigned ones.
    const uint64_t cells = static_cast<uint64_t>(tileCount) * static_cast<uint64_t>(framesPerTile);
    if (!InFile(c, uint64_t{entryAt} + kTileSetHeaderSize, 4 * cells))
        return c.Refuse("background %d: its table of %d tiles x %d frames runs past the end of the file", id,
                        tileCount, framesPerTile);
    m_tileWidth = value(24);
    m_tileHeight = value(28);
    m_hBorder = value(32);
    m_vBorder = value(36);
    m_columns = value(40);
    m_framesPerTile = framesPerTile;
    m_tileCount = tileCount;
    m_frameTime = static_cast<int64_t>(f.Word64(uint64_t{entryAt} + 56));
    m_pTiles = reinterpret_cast<const uint32_t*>(f.base + entryAt + kTileSetHeaderSize);
    return true;
}

void CBackground::FreeTexture()
{
    // An id below 0 means no texture; setting it back to -1 makes a second call harmless.
    if (m_textureId >= 0) GR_Texture_Free(m_textureId);
    m_textureId = -1;
}

// Replaces the texture with one filled from the bitmap. Without a valid bitmap the id stays -1.
// The new id can differ from the old one, so InitLocalTPE has to follow.
void CBackground::InitTexture()
{
    FreeTexture();
    if (m_bitmap == nullptr || !m_bitmap->IsValid()) return;
    const std::vector<uint8_t>& pixels = m_bitmap->GetData();
    m_textureId = GR_Texture_Create_And_Fill(m_bitmap->GetWidth(), m_bitmap->GetHeight(), pixels.data(),
                                             static_cast<uint32_t>(pixels.size()));
    if (m_preload && m_textureId >= 0) GR_Texture_Preload(m_textureId);
}

void CBackground::InitLocalTPE()
{
    // An entry from the game data is kept: it already names the page that holds the image.
    if (m_pTPE != nullptr && !OwnsEntry()) return;
    const auto w = static_cast<int16_t>(m_bitmap != nullptr ? m_bitmap->GetWidth() : 0);
    const auto h = static_cast<int16_t>(m_bitmap != nullptr ? m_bitmap->GetHeight() : 0);
    // The entry covers the whole bitmap with no offset, so a 64 x 32 bitmap gets 64 x 32 for all
    // three of its sizes. It stores the texture id, which must be set by now.
    m_localEntry = MakeLocalPageEntry(QXTPageEntry{0, 0, w, h, 0, 0, w, h, w, h, static_cast<int16_t>(m_textureId)});
    m_pTPE = m_localEntry.get();
}

// Takes size, texture and entry from the new m_bitmap, which must not be null. Callers have run
// Clear, so an invalid bitmap leaves an empty background of size 0.
void CBackground::AdoptBitmap()
{
    if (!m_bitmap->IsValid()) {
        m_bitmap.reset();
        return;
    }
    m_width = m_bitmap->GetWidth();
    m_height = m_bitmap->GetHeight();
    InitTexture();
    InitLocalTPE();
}

void CBackground::CreateFromBitmap(IBitmap* image, bool transparent, bool smooth, bool preload, bool keepAlpha)
{
    Clear();
    m_transparent = transparent;
    m_smooth = smooth;
    m_preload = preload;
    // A null image leaves an empty background that still carries the three flags.
    if (image == nullptr) return;
    int width = image->GetWidth(), height = image->GetHeight();
    const int largest = Graphics::GetMaxTextureSize();
    // An image over the limit is not scaled: it is replaced by a plain bitmap cut to the limit.
    // With a limit of 16384, a 20000 x 1000 image becomes a 16384 x 1000 one without its picture.
    if (width > largest || height > largest) {
        dbg_csol->Output("Error creating background: image width or height exceeds maximum texture size of %d\n",
                         largest);
        width = std::min(width, largest);
        height = std::min(height, largest);
        m_bitmap = std::make_unique<CBitmap32>(width, height, 255u);
    } else {
        m_bitmap = std::make_unique<CBitmap32>(image, transparent, smooth, keepAlpha);
    }
    AdoptBitmap();
}

bool CBackground::LoadFromData(const uint8_t* pixels, int width, int height, bool transparent, bool smooth,
                               bool preload, bool keepAlpha)
{
    std::unique_ptr<IBitmapLoader> loader = IBitmapLoader::Create(pixels, width, height);
    // Only the first frame is used. With no frame the function returns before CreateFromBitmap, so
    // nothing is cleared.
    std::unique_ptr<IBitmap> image = loader->GetFrameCount() > 0 ? loader->Create(0) : nullptr;
    if (image == nullptr) return false;
    CreateFromBitmap(image.get(), transparent, smooth, preload, keepAlpha);
    return m_bitmap != nullptr;
}

bool CBackground::LoadFromFileData(const char* name, const uint8_t* data, size_t length, bool transparent,
                                   bool smooth, bool preload, bool keepAlpha)
{
    // The leading bytes choose what reaches the decoder. "GIF8" covers both GIF87a and GIF89a.
    static const uint8_t kJpeg[] = {0xFF, 0xD8, 0xFF}, kGif[] = {'G', 'I', 'F', '8'},
                         kPng[] = {0x89, 'P', 'N', 'G'};
    const auto starts = [data, length](const uint8_t* magic, size_t n) {
        // The length is tested before memcmp, so a file shorter than the signature is not read
        // past its end.
        return data != nullptr && length >= n && std::memcmp(data, magic, n) == 0;
    };
    bool decoded = false;
    if (starts(kJpeg, sizeof kJpeg) || starts(kGif, sizeof kGif) || starts(kPng, sizeof kPng)) {
        int width = 0, height = 0;
        uint8_t* pixels = DecodeImage(data, length, &width, &height);
        if (pixels != nullptr) {
            decoded = LoadFromData(pixels, width, height, transparent, smooth, preload, keepAlpha);
            // The decoded pixels belong to this function and are released whether or not the
            // background could be made from them.
            MemoryManager::Free(pixels);
        }
    }
    if (!decoded) dbg_csol->Output("Failed to decode background data in %s\n", name != nullptr ? name : "");
    return decoded;
}

bool CBackground::LoadFromFile(const char* name, bool transparent, bool smooth, bool preload, bool keepAlpha)
{
    FreeTexture();
    std::vector<uint8_t> bytes;
    std::string reason;
    const std::string path = FindImageFile(name);
    if (path.empty() || platform::ReadWholeFile(path, kMaxImageFileBytes, &bytes, &reason) != platform::FileRead::Ok) {
        dbg_csol->Output("Failed to decode background data in %s\n", name);
        return false;
    }
    return LoadFromFileData(name, bytes.data(), bytes.size(), transparent, smooth, preload, keepAlpha);
}

void CBackground::CreateColor(int width, int height, uint32_t colour, bool preload)
{
    Clear();
    m_preload = preload;
    m_bitmap = std::make_unique<CBitmap32>(width, height, colour);
    // A size the bitmap does not accept shows up as an invalid bitmap, which AdoptBitmap drops.
    AdoptBitmap();
}

void CBackground::CreateGradient(int width, int height, uint32_t colour1, uint32_t colour2, int kind, bool preload)
{
    Clear();
    m_preload = preload;
    m_bitmap = std::make_unique<CBitmap32>(width, height, colour1, colour2, kind);
    AdoptBitmap();
}

void CBackground::SetAlphaFromBackground(const CBackground* other)
{
    // Alpha can only be copied between bitmaps in memory. A background drawn straight from a
    // texture page has none until GenerateBitmapData reads it back.
    if (other == nullptr || m_bitmap == nullptr || other->m_bitmap == nullptr) {
        dbg_csol->Output("%s", "Both bitmaps need to be duplicated first\n");
        return;
    }
    m_bitmap->SetAlphaFromBitmap(other->m_bitmap.get());
    // The texture still holds the old alpha, so it is filled again, and the entry is rebuilt for
    // the new texture id.
    InitTexture();
    InitLocalTPE();
}

void CBackground::Assign(const CBackground* other)
{
    Clear();
    if (other == nullptr || other == this) return;
    m_width = other->m_width;
    m_height = other->m_height;
    m_transparent = other->m_transparent;
    m_smooth = other->m_smooth;
    m_preload = other->m_preload;
    // An entry in the game data can be shared by both backgrounds. One owned by the source would
    // vanish with it, so the copy builds its own below.
    const bool sharedEntry = other->m_pTPE != nullptr && !other->OwnsEntry();
    if (sharedEntry) m_pTPE = other->m_pTPE;
    // The pixels are copied, so later changes to one background do not show in the other.
    if (other->m_bitmap != nullptr) m_bitmap = std::make_unique<CBitmap32>(other->m_bitmap.get());
    InitTexture();
    if (!sharedEntry) InitLocalTPE();
}

// Turns a background drawn from a texture page into one with its own pixels, texture and entry.
// Returns false when there is already a bitmap, when there is no entry, or when the read-back
// gives nothing; the background is unchanged then.
bool CBackground::GenerateBitmapData()
{
    if (m_bitmap != nullptr || m_pTPE == nullptr) return false;
    int scale = 1;
    m_bitmap = Bitmap32_ReadBackEntry(*m_pTPE, &scale);
    if (m_bitmap == nullptr) return false;
    // InitLocalTPE keeps an entry it does not own, so the shared one has to be let go first.
    m_pTPE = nullptr;
    InitTexture();
    InitLocalTPE();
    // The bitmap can be smaller than the size to draw by the factor scale. A 64-pixel-wide bitmap
    // with scale 2 keeps its 64 source pixels, while the crop and full widths become 128.
    m_localEntry->cropWidth = static_cast<int16_t>(m_localEntry->cropWidth * scale);
    m_localEntry->cropHeight = static_cast<int16_t>(m_localEntry->cropHeight * scale);
    m_localEntry->fullWidth = static_cast<int16_t>(m_localEntry->fullWidth * scale);
    m_localEntry->fullHeight = static_cast<int16_t>(m_localEntry->fullHeight * scale);
    return true;
}

// ---------------------------------------------------------------------------
// Drawing: one call of the texture drawing, through the entry when there is
// one and the texture id otherwise. A missing texture draws nothing.

void CBackground::DrawSimple(float x, float y)
{
    if (m_pTPE != nullptr) {
        GR_Texture_Draw_Simple(m_pTPE, x, y);
    } else {
        GR_Texture_Draw_Simple(m_textureId, x, y);
    }
}

void CBackground::Draw(float x, float y, float xscale, float yscale, float angle, uint32_t colour, float alpha)
{
    // Angles come in degrees, while the texture drawing takes radians.
    const float radians = angle * kDegToRad;
    if (m_pTPE != nullptr) {
        GR_Texture_Draw(m_pTPE, 0.0f, 0.0f, x, y, xscale, yscale, radians, colour, alpha);
    } else {
        GR_Texture_Draw(m_textureId, 0.0f, 0.0f, x, y, xscale, yscale, radians, colour, alpha);
    }
}

void CBackground::DrawStretched(float x, float y, float width, float height, uint32_t colour, float alpha)
{
    // Written as a negated test so that a NaN size is refused too. The check on m_width and
    // m_height prevents a division by zero below.
    if (!(width > 0.0f) || !(height > 0.0f) || m_width <= 0 || m_height <= 0) return;
    // Drawing a background 50 wide at a width of 200 gives an x scale of 4.
    Draw(x, y, width / static_cast<float>(m_width), height / static_cast<float>(m_height), 0.0f, colour, alpha);
}

void CBackground::DrawPart(float left, float top, float width, float height, float x, float y, float xscale,
                           float yscale, uint32_t colour, float alpha)
{
    if (m_pTPE != nullptr) {
        GR_Texture_Draw_Part(m_pTPE, left, top, width, height, x, y, xscale, yscale, 0.0f, colour, alpha);
    } else {
        GR_Texture_Draw_Part(m_textureId, left, top, width, height, x, y, xscale, yscale, 0.0f, colour, alpha);
    }
}

void CBackground::DrawGeneral(float left, float top, float width, float height, float x, float y, float xscale,
                              float yscale, float angle, uint32_t colour1, uint32_t colour2, uint32_t colour3,
                              uint32_t colour4, float alpha)
{
    const float radians = angle * kDegToRad;
    // The top byte of each corner colour is cut off because alpha travels separately: 0xFF112233
    // becomes 0x112233.
    const uint32_t c1 = colour1 & 0xFFFFFFu, c2 = colour2 & 0xFFFFFFu, c3 = colour3 & 0xFFFFFFu,
                   c4 = colour4 & 0xFFFFFFu;
    if (m_pTPE != nullptr) {
        GR_Texture_Draw_Part_Color(m_pTPE, left, top, width, height, x, y, xscale, yscale, radians, c1, c2, c3, c4,
                                   alpha);
    } else {
        GR_Texture_Draw_Part_Color(m_textureId, left, top, width, height, x, y, xscale, yscale, radians, c1, c2, c3,
                                   c4, alpha);
    }
}

void CBackground::DrawTiled(float x, float y, float xscale, float yscale, bool htiled, bool vtiled, float areaLeft,
                            float areaTop, float areaWidth, float areaHeight, uint32_t colour, float alpha)
{
    if (m_pTPE != nullptr) {
        GR_Texture_Draw_Tiled(m_pTPE, 0.0f, 0.0f, x, y, xscale, yscale, htiled, vtiled, areaLeft, areaTop, areaWidth,
                              areaHeight, colour, alpha);
    } else {
        GR_Texture_Draw_Tiled(m_textureId, 0.0f, 0.0f, x, y, xscale, yscale, htiled, vtiled, areaLeft, areaTop,
                              areaWidth, areaHeight, colour, alpha);
    }
}

// ---------------------------------------------------------------------------
// The table

void Background_Init()
{
    g_Backgrounds.clear();
}

bool Background_Load(unsigned char* chunk, unsigned length, unsigned char* data)
{
    const ChunkReader c(kTag, chunk, length, data);
    if (LoadBackgrounds(c)) return true;
    g_Backgrounds.clear();  // nothing half-loaded stays behind
    return false;
}

void Background_InitTextures()
{
    for (Slot& slot : g_Backgrounds) {
        // Backgrounds drawn from a texture page have no bitmap and need no texture of their own.
        if (slot.background == nullptr || slot.background->m_bitmap == nullptr) continue;
        slot.background->InitTexture();
        slot.background->InitLocalTPE();
    }
}

int Background_Number()
{
    return static_cast<int>(g_Backgrounds.size());
}

// The only bounds check for most callers; null stands for an id out of range as well as for an
// empty slot. The pointer survives growth of the table, because each slot holds its background by
// unique_ptr.
CBackground* Background_Data(int id)
{
    if (id < 0 || static_cast<size_t>(id) >= g_Backgrounds.size()) return nullptr;
    return g_Backgrounds[static_cast<size_t>(id)].background.get();
}

bool Background_Exists(int id)
{
    return Background_Data(id) != nullptr;
}

const char* Background_Name(int id)
{
    // The text belongs to the slot, so adding or deleting backgrounds can invalidate the pointer;
    // copy it to keep it.
    return Background_Exists(id) ? g_Backgrounds[static_cast<size_t>(id)].name.c_str() : kUndefinedName;
}

// Returns the lowest id with that name, compared case by case; empty slots are skipped.
int Background_Find(const char* name)
{
    if (name == nullptr) return -1;
    for (size_t i = 0; i < g_Backgrounds.size(); ++i)
        if (g_Backgrounds[i].background != nullptr && g_Backgrounds[i].name == name) return static_cast<int>(i);
    return -1;
}

int Background_AddEmpty()
{
    return AppendSlot(std::make_unique<CBackground>());
}

int Background_Add(const char* name, bool transparent, bool smooth, bool preload)
{
    if (name == nullptr) return -1;
    if (IsUrl(name)) {
        // There is no HTTP client in this runner yet: the slot stays empty,
        // as a failed request leaves it.
        const int id = Background_AddEmpty();
        dbg_csol->Output("background_add: cannot fetch %s, URLs are not supported by this runner\n", name);
        return id;
    }
    // Checked before a slot is made, so a missing file does not use up an id.
    if (FindImageFile(name).empty()) return -1;
    const int id = Background_AddEmpty();
    // The last argument keeps the image's own alpha exactly when no transparent colour is asked
    // for.
    if (!FillSlot(id)->LoadFromFile(name, transparent, smooth, preload, !transparent)) {
        // The slot was appended just above and is still the last, so this takes back the right one
        // and its id is free for the next add.
        g_Backgrounds.pop_back();
        return -1;
    }
    return id;
}

bool Background_Replace(int id, const char* name, bool transparent, bool smooth, bool preload)
{
    // An empty slot is accepted and filled below; only ids outside the table are refused.
    if (id < 0 || static_cast<size_t>(id) >= g_Backgrounds.size() || name == nullptr) return false;
    if (IsUrl(name)) {
        // The old image goes even though nothing replaces it.
        FillSlot(id)->Clear();
        dbg_csol->Output("background_replace: cannot fetch %s, URLs are not supported by this runner\n", name);
        return false;
    }
    if (FindImageFile(name).empty()) return false;
    return FillSlot(id)->LoadFromFile(name, transparent, smooth, preload, !transparent);
}

bool Background_Delete(int id)
{
    if (!Background_Exists(id)) return false;
    Slot& slot = g_Backgrounds[static_cast<size_t>(id)];
    // The slot itself stays: erasing it would shift every later id down by one.
    slot.background.reset();
    slot.name.clear();
    return true;
}

int Background_Duplicate(int id)
{
    const CBackground* source = Background_Data(id);
    if (source == nullptr) return -1;
    auto copy = std::make_unique<CBackground>();
    copy->Assign(source);
    // When the source had only a page entry, the copy gets its own pixels here. When it had a
    // bitmap, Assign has already copied it and this call does nothing.
    copy->GenerateBitmapData();
    return AppendSlot(std::move(copy));
}

bool Background_Assign(int dest, int src)
{
    const CBackground* source = Background_Data(src);
    if (source == nullptr || dest < 0 || static_cast<size_t>(dest) >= g_Backgrounds.size()) return false;
    // Must come before Assign, which clears its target first and would wipe the background.
    if (dest == src) return true;
    // The target may be an empty slot. FillSlot does not grow the table, and source stays valid
    // throughout.
    FillSlot(dest)->Assign(source);
    return true;
}

void FINALIZE_Background()
{
    // Destroying the slots runs each background's destructor, which frees its texture, so the
    // texture functions must still be usable at this point.
    g_Backgrounds.clear();
    g_Backgrounds.shrink_to_fit();
}
