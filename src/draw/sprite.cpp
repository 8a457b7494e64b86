/*
 * Reads the game data's sprite entries into a table of sprites and serves lookups on that table by
 * id and by name. An id is a position in g_SpriteItems, and a null slot stands for an entry the
 * data left out or a deleted sprite. Loading checks each entry against the chunk's bounds before
 * reading it, then leaves frames and masks as pointers into the game data, which therefore has to
 * stay in memory while the sprites are used. Sprites built from bitmaps instead get textures first
 * and page entries of their own second, because the entries copy the texture ids. A name's text
 * lives in g_SpriteNames, and both the sprite and the lookup are handed pointers to it, so a name
 * leaves the lookup before its text is freed.
 */
#include "draw/sprite.h"

#include <cstdio>
#include <cstring>

#include "code/asset_find.h"
#include "draw/bitmap32.h"
#include "draw/draw_modules.h"
#include "draw/vector_sprite.h"
#include "draw/skeleton_sprite.h"
#include "image/image_decode.h"
#include "render/texture.h"
#include "data/chunk_reader.h"
#include "code/game_data.h"
#include "value/hash_map.h"
#include "value/murmur_hash.h"

std::vector<std::unique_ptr<CSprite>> g_SpriteItems;
// Owns the text that each sprite's m_name points at, by slot. It can be longer than the sprite
// table, since Sprite_Free leaves it alone.
std::vector<std::unique_ptr<char[]>> g_SpriteNames;
// Counts slots, empty ones included, so valid ids run from 0 to this value less one.
int32_t g_NumberOfSprites = 0;
// Made before main with its 128 empty buckets; its destructor frees the
// bucket array at exit.
CHashMap<const char*, int, 7> g_spriteLookup;

namespace {

constexpr const char* kTag = "SPRT";
constexpr const char kUndefinedName[] = "<undefined>";

// A texture-page entry is eleven 16-bit fields.
constexpr uint32_t kPageEntrySize = 22;
// Fixed fields of an entry, and the new-form words up to its kind.
constexpr uint32_t kEntryFixedSize = 60;
// Byte offsets from the start of the entry. The loader does not read the word at 60, between the
// fixed fields and the kind.
constexpr uint32_t kNewFormKindAt = 64;
constexpr uint32_t kNewFormBodyAt = 68;
// Words 1 to 3 are the JSON, atlas and image lengths and words 4 and 5 the page's width and
// height; word 0 is not read.
constexpr uint32_t kSkeletonWords = 6;
// A mask's byte count is a 32-bit size: sprites with more pixels keep no masks.
constexpr uint64_t kMaxMaskBytes = INT32_MAX;

float FloatAt(const GameDataView& f, uint64_t at)
{
    const uint32_t word = f.Word(at);
    float value;
    std::memcpy(&value, &word, sizeof value);
    return value;
}

// True when size bytes at file offset at lie inside the chunk's body.
bool InChunk(const ChunkReader& c, uint64_t at, uint64_t size)
{
    // The first test guards the subtraction: both values are unsigned, so an offset before the
    // chunk would wrap to a huge number.
    return at >= c.at && c.Fits(at - c.at, size);
}

// Empties the lookup in place: every bucket empty, the bucket count kept.
void EmptyLookup()
{
    std::memset(static_cast<void*>(g_spriteLookup.m_elements), 0,
                sizeof(*g_spriteLookup.m_elements) * static_cast<size_t>(g_spriteLookup.m_curSize));
    g_spriteLookup.m_numUsed = 0;
}

// Removes the lookup entry of one id. Entries are found by text, and two
// sprites may share a name, so every entry with the text comes out and all
// but the id's go back in.
void RemoveName(const char* name, int id)
{
    if (name == nullptr) return;
    // With ids 3 and 7 both named "spr_a", removing id 3 takes both entries out, keeps ("spr_a",
    // 7) here and puts it back afterwards. Putting it back inside the loop would make the search
    // find it again without end.
    std::vector<std::pair<const char*, int>> others;
    while (auto* e = g_spriteLookup.FindElement(name)) {
        if (e->m_value != id) others.emplace_back(e->m_key, e->m_value);
        g_spriteLookup.Delete(name);
    }
    for (const auto& [key, value] : others) g_spriteLookup.Insert(key, value);
}

// Gives a slot its own copy of the name (a name the slot kept from before
// leaves the lookup first) and enters a non-empty name in the lookup.
const char* NameSlot(size_t slot, const char* name)
{
    if (g_SpriteNames.size() <= slot) g_SpriteNames.resize(slot + 1);
    // Has to come before the new text is stored, because the old text is the search key and is
    // freed by the assignment below. A slot without a name gives null, which RemoveName ignores.
    RemoveName(g_SpriteNames[slot].get(), static_cast<int>(slot));
    const size_t length = std::strlen(name);
    g_SpriteNames[slot] = std::make_unique<char[]>(length + 1);
    std::memcpy(g_SpriteNames[slot].get(), name, length + 1);
    // A nameless sprite still owns an empty text, so Sprite_Name gives "" for it rather than the
    // undefined name.
    if (length > 0) g_spriteLookup.Insert(g_SpriteNames[slot].get(), static_cast<int>(slot));
    return g_SpriteNames[slot].get();
}

// Appends a slot holding a sprite under a copy of the name; the id.
int AppendSlot(std::unique_ptr<CSprite> sprite, const char* name)
{
    // The new id is the slot count, not the first free slot, so a slot emptied by Sprite_Delete is
    // not filled again here.
    const int id = g_NumberOfSprites;
    const size_t slot = static_cast<size_t>(id);
    sprite->m_index = id;
    sprite->m_name = NameSlot(slot, name);
    // Cuts or pads the table to exactly this many slots, so that the push below lands at the index
    // equal to the id.
    g_SpriteItems.resize(slot);
    g_SpriteItems.push_back(std::move(sprite));
    g_NumberOfSprites = id + 1;
    return id;
}

// The order matters: the lookup holds pointers into g_SpriteNames and the sprites' m_name points
// there too, so both go before the texts do. Destroying the sprites also frees their textures.
void ResetTable()
{
    EmptyLookup();
    g_SpriteItems.clear();
    g_SpriteItems.shrink_to_fit();
    g_SpriteNames.clear();
    g_SpriteNames.shrink_to_fit();
    g_NumberOfSprites = 0;
}

bool LoadSprites(const ChunkReader& c)
{
    if (!c.inFile) return c.Refuse("%s", "the chunk does not lie in the game data");
    uint32_t count = 0;
    if (!c.CountedList(count, "sprites")) return false;

    ResetTable();
    // All slots exist before any entry is read, so a zero offset leaves a null slot and the later
    // sprites keep the ids that match their place in the list.
    g_SpriteItems.resize(count);
    g_SpriteNames.resize(count);
    g_NumberOfSprites = static_cast<int32_t>(count);
    for (uint32_t i = 0; i < count; ++i) {
        // The offset list follows the 4-byte count, so sprite 2's offset is read at byte 12 of the
        // chunk. The offset itself counts from the start of the file.
        const uint32_t at = c.Word(4 + 4ull * i);
        if (at == 0) continue;
        const int id = static_cast<int>(i);
        auto sprite = std::make_unique<CSprite>();
        // LoadFromChunk begins with Clear, which wipes the name and index; that is why both are
        // set after it.
        if (!sprite->LoadFromChunk(c, at, id)) return false;
        const uint32_t nameAt = c.file.Word(at);
        if (nameAt != 0 && !c.file.HoldsText(nameAt))
            return c.Refuse("sprite %d: its name does not end inside the game data", id);
        // A sprite without a name gets an empty one that the lookup leaves out.
        sprite->m_name = NameSlot(i, nameAt != 0 ? c.file.Text(nameAt) : "");
        sprite->m_index = id;
        g_SpriteItems[i] = std::move(sprite);
    }
    return true;
}

}  // namespace

bool CSprite::ms_ignoreCull = false;

CSprite::CSprite()
{
    Clear();
}

CSprite::~CSprite()
{
    Clear();
}

// Puts the sprite back to an empty 1 x 1 bitmap sprite without frames. The constructor, the
// destructor and LoadFromChunk all rely on it, so anything a sprite comes to own has to be
// released here.
void CSprite::Clear()
{
    ClearSWFData();
    // The local entries go with the frame array that points at them; a
    // game-data frame array only points into the game data.
    m_frames.clear();
    m_localEntries.clear();
    m_ownsLocalEntries = false;
    m_localEntryCount = 0;
    m_skeleton.reset();
    m_bitmaps.clear();
    // Must run before the id array is emptied, or the textures could no longer be found to be
    // freed.
    FreeTexture();
    m_textures.clear();
    m_numb = 0;
    m_bboxLeft = m_bboxTop = m_bboxRight = m_bboxBottom = 0;
    m_transparent = true;
    m_smooth = false;
    m_preload = true;
    m_bboxMode = kBBoxAutomatic;
    m_precise = true;
    m_width = m_height = 1;
    m_xorigin = m_yorigin = 0;
    FreeMask();
    m_storedMaskCount = 0;
    m_pStoredMasks = nullptr;
    m_vectorFramesListed = false;
    m_name = nullptr;
    m_index = 0;
    m_kind = kSpriteBitmap;
}

bool CSprite::LoadFromChunk(const ChunkReader& c, uint32_t entryAt, int id)
{
    Clear();
    const GameDataView& f = c.file;
    // One check covers every fixed field, so the word reads up to offset 56 below need none of
    // their own.
    if (!InChunk(c, entryAt, kEntryFixedSize)) return c.Refuse("sprite %d: its entry lies outside the chunk", id);
    const auto word = [&f, entryAt](uint32_t at) { return static_cast<int32_t>(f.Word(uint64_t{entryAt} + at)); };

    m_width = word(4);
    m_height = word(8);
    if (m_width < 0 || m_height < 0)
        return c.Refuse("sprite %d: its size %d x %d is negative", id, static_cast<int>(m_width),
                        static_cast<int>(m_height));
    // The box is stored left, right, bottom, top.
    m_bboxLeft = word(12);
    m_bboxRight = word(16);
    m_bboxBottom = word(20);
    m_bboxTop = word(24);
    m_transparent = word(28) != 0;
    m_smooth = word(32) != 0;
    m_preload = word(36) != 0;
    m_bboxMode = word(40);
    m_precise = word(44) != 0;
    m_xorigin = word(48);
    m_yorigin = word(52);

    uint64_t body = uint64_t{entryAt} + kEntryFixedSize;
    // This word tells the two entry forms apart: -1 means the newer form with a kind word, and
    // zero or more is the older form's frame count.
    const int32_t frames = word(56);
    if (frames != -1) {
        // The older form: a bitmap sprite with its frame count.
        if (frames < 0) return c.Refuse("sprite %d: its frame count %d is negative", id, static_cast<int>(frames));
        m_numb = frames;
        return LoadBitmapBody(c, body, id);
    }
    // The newer form needs 68 bytes, or 76 when the playback speed and its type follow the kind.
    const uint32_t fixed = kNewFormBodyAt + (g_isOrvex ? 8u : 0u);
    if (!InChunk(c, entryAt, fixed)) return c.Refuse("sprite %d: its entry lies outside the chunk", id);
    m_kind = word(kNewFormKindAt);
    body = uint64_t{entryAt} + kNewFormBodyAt;
    if (g_isOrvex) {
        m_playbackSpeed = FloatAt(f, body);
        m_playbackSpeedType = static_cast<int32_t>(f.Word(body + 4));
        body += 8;
    }
    switch (m_kind) {
        case kSpriteBitmap:
            return LoadBitmapBody(c, body, id);
        case kSpriteVector: {
            if (!InChunk(c, body, 4)) return c.Refuse("sprite %d: its vector data lies outside the chunk", id);
            // A value below 8 means that no frame list is present and the vector data starts right
            // after this word.
            const uint32_t listed = f.Word(body);
            body += 4;
            if (listed >= 8) {
                if (!InChunk(c, body, 4))
                    return c.Refuse("sprite %d: its vector frame list lies outside the chunk", id);
                const uint32_t count = f.Word(body);
                if (!LoadFrameList(c, body + 4, count, id)) return false;
                // Steps over the count word and one 4-byte offset per frame: 3 frames take 16
                // bytes. The sum is 64-bit, so a large count cannot wrap it.
                body += 4 + 4ull * count;
            }
            m_vectorFramesListed = true;
            // The vector data runs to the end of the chunk at most.
            const uint64_t end = c.at + c.length;
            std::string reason;
            // The start is compared with the end first, since end - body is unsigned and would
            // wrap to a huge length if the data started past the end.
            if (body > end ||
                !BuildSWFData(f.base + body, static_cast<size_t>(end - body), m_xorigin, m_yorigin, false, &reason))
                return c.Refuse("sprite %d: its vector data is damaged: %s", id,
                                body > end ? "it starts past the end of the chunk" : reason.c_str());
            return true;
        }
        case kSpriteSkeleton: {
            if (!InChunk(c, body, 4ull * kSkeletonWords))
                return c.Refuse("sprite %d: its skeleton header lies outside the chunk", id);
            // The lengths are added in 64 bits: three of 0x80000000 give 0x180000000, where a
            // 32-bit sum would wrap to 0x80000000 and understate the data.
            const uint64_t data = uint64_t{f.Word(body + 4)} + f.Word(body + 8) + f.Word(body + 12);
            if (!InChunk(c, body + 4ull * kSkeletonWords, data))
                return c.Refuse("sprite %d: its skeleton data runs past the end of the chunk", id);
            m_numb = kSkeletonFrameCount;
            const auto count = [&f, body](uint32_t word) { return static_cast<int>(f.Word(body + 4ull * word)); };
            // The bounds check above read the lengths as unsigned, while the constructor takes
            // ints, so a length above INT32_MAX would arrive negative.
            if (count(1) < 0 || count(2) < 0 || count(3) < 0)
                return c.Refuse("sprite %d: its skeleton data has a negative length", id);
            m_skeleton = std::make_unique<CSkeletonSprite>(f.base + body + 4ull * kSkeletonWords, count(1), count(2),
                                                           count(3), count(4), count(5));
            return true;
        }
        default:
            return true;  // an unknown kind carries nothing more that is read
    }
}

// Fills m_frames with one pointer per listed offset. A zero offset leaves that frame null, so
// users of m_frames must expect null entries.
bool CSprite::LoadFrameList(const ChunkReader& c, uint64_t at, uint32_t count, int id)
{
    if (!InChunk(c, at, 4ull * count))
        return c.Refuse("sprite %d: its %u frame offsets run past the end of the chunk", id, count);
    m_frames.assign(count, nullptr);
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t entry = c.file.Word(at + 4ull * i);
        if (entry == 0) continue;
        // Checked against the whole file, not the chunk, because the page entries a sprite names
        // may lie elsewhere in the game data.
        if (!c.file.Holds(entry, kPageEntrySize))
            return c.Refuse("sprite %d: frame %u names texture-page entry offset %u, which the game data does not hold",
                            id, i, entry);
        // Points straight into the game data and owns nothing; m_ownsLocalEntries stays false,
        // which is how GetTexture tells these frames from local ones.
        m_frames[i] = reinterpret_cast<QXTPageEntry*>(c.file.base + entry);
    }
    return true;
}

// Reads the frame list and then the masks, moving at past each part as it goes. The masks stay
// packed in the game data; just their place and count are kept.
bool CSprite::LoadBitmapBody(const ChunkReader& c, uint64_t at, int id)
{
    const GameDataView& f = c.file;
    // An entry of the newer form arrives with m_numb still 0 from Clear, and its frame count is
    // then the first word of the body. A count already taken from the older form is kept.
    if (g_isOrvex && m_numb == 0) {
        if (!InChunk(c, at, 4)) return c.Refuse("sprite %d: its frame count lies outside the chunk", id);
        const auto frames = static_cast<int32_t>(f.Word(at));
        if (frames < 0) return c.Refuse("sprite %d: its frame count %d is negative", id, static_cast<int>(frames));
        m_numb = frames;
        at += 4;
    }
    if (!LoadFrameList(c, at, static_cast<uint32_t>(m_numb), id)) return false;
    at += 4ull * static_cast<uint32_t>(m_numb);

    if (!InChunk(c, at, 4)) return c.Refuse("sprite %d: its mask count lies outside the chunk", id);
    const auto masks = static_cast<int32_t>(f.Word(at));
    at += 4;
    if (masks < 0) return c.Refuse("sprite %d: its mask count %d is negative", id, static_cast<int>(masks));
    // Masks are one per frame or one for all frames: any more is no mask of
    // this sprite (and would only cost memory when unpacked).
    if (masks > 1 && masks > m_numb)
        return c.Refuse("sprite %d: its %d masks are more than its %d frames", id, static_cast<int>(masks),
                        static_cast<int>(m_numb));
    if (masks > 0) {
        const uint64_t each = sprite_mask::PackedMaskBytes(m_width, m_height);
        const uint64_t pixels = static_cast<uint64_t>(m_width) * static_cast<uint64_t>(m_height);
        // The product is taken in 64 bits, so it cannot wrap. 46340 x 46340 pixels still pass,
        // while 46341 x 46341 exceed INT32_MAX and are refused.
        if (pixels > kMaxMaskBytes)
            return c.Refuse("sprite %d: masks of %d x %d pixels are too large", id, static_cast<int>(m_width),
                            static_cast<int>(m_height));
        // Dividing the space left avoids a product that could overflow: with 100 bytes left and 32
        // per mask, 100 / 32 = 3, so a fourth mask is refused. The subtraction cannot wrap,
        // because the mask count just read was found to lie inside the chunk.
        if (each > 0 && static_cast<uint64_t>(masks) > (c.at + c.length - at) / each)
            return c.Refuse("sprite %d: its masks (%d of %d x %d pixels) run past the end of the chunk", id,
                            static_cast<int>(masks), static_cast<int>(m_width), static_cast<int>(m_height));
        if (!InChunk(c, at, each * static_cast<uint64_t>(masks)))
            return c.Refuse("sprite %d: its masks lie outside the chunk", id);
        m_storedMaskCount = masks;
        m_pStoredMasks = f.base + at;
        // True when every frame has its own mask: 4 masks for 4 frames, and also 1 for 1. One mask
        // for 4 frames is shared and gives false.
        m_sepMasks = masks == m_numb;
    }
    m_radius = sprite_mask::BoundingRadius(m_width, m_height, m_xorigin, m_yorigin);
    return true;
}

// Each id becomes -1 once freed, so a second call, such as the one from Clear, frees nothing
// twice. The array keeps its length.
void CSprite::FreeTexture()
{
    for (int32_t& id : m_textures) {
        if (id >= 0) GR_Texture_Free(id);
        id = -1;
    }
}

void CSprite::InitTexture()
{
    FreeTexture();
    if (DrawsFromGameData()) return;
    // One slot per bitmap, valid or not, keeps texture indices equal to frame numbers; a missing
    // or invalid bitmap leaves -1 in its slot.
    m_textures.assign(m_bitmaps.size(), -1);
    for (size_t i = 0; i < m_bitmaps.size(); ++i) {
        const CBitmap32* bitmap = m_bitmaps[i].get();
        if (bitmap == nullptr || !bitmap->IsValid()) continue;
        const std::vector<uint8_t>& pixels = bitmap->GetData();
        m_textures[i] = GR_Texture_Create_And_Fill(bitmap->GetWidth(), bitmap->GetHeight(), pixels.data(),
                                                   static_cast<uint32_t>(pixels.size()));
        if (m_preload && m_textures[i] >= 0) GR_Texture_Preload(m_textures[i]);
    }
}

// Gives a bitmap-made sprite page entries that cover each whole bitmap, so it can be drawn like a
// game-data sprite. Call it after InitTexture, and again whenever the textures are remade, because
// the entries hold copies of the ids.
void CSprite::InitLocalTPE()
{
    if (DrawsFromGameData()) return;
    // The frame pointers go first, as they point at the local entries freed on the next line.
    m_frames.clear();
    m_localEntries.clear();
    for (size_t i = 0; i < m_bitmaps.size(); ++i) {
        const CBitmap32* bitmap = m_bitmaps[i].get();
        const auto w = static_cast<int16_t>(bitmap != nullptr ? bitmap->GetWidth() : 0);
        const auto h = static_cast<int16_t>(bitmap != nullptr ? bitmap->GetHeight() : 0);
        LocalPageEntry entry = MakeLocalPageEntry(QXTPageEntry{});
        entry->x = 0;
        entry->y = 0;
        entry->width = w;
        entry->height = h;
        entry->xOffset = 0;
        entry->yOffset = 0;
        entry->cropWidth = w;
        entry->cropHeight = h;
        entry->fullWidth = w;
        entry->fullHeight = h;
        // Keeps the low 16 bits of the id: 40000 is stored as -25536 with the same bit pattern,
        // and -1 stays -1.
        entry->texture = static_cast<int16_t>(i < m_textures.size() ? m_textures[i] & 0xFFFF : -1);
        // The pointer is taken before the entry is moved into m_localEntries, since the moved-from
        // owner no longer holds it.
        m_frames.push_back(entry.get());
        m_localEntries.push_back(std::move(entry));
    }
    m_ownsLocalEntries = true;
    m_localEntryCount = static_cast<int32_t>(m_bitmaps.size());
}

// Answers with a texture id for frames made from bitmaps and with a page entry for frames in the
// game data. Vector sprites and sprites without frames give an empty handle.
TextureHandle CSprite::GetTexture(int frame) const
{
    if (m_kind == kSpriteVector || m_numb <= 0) return TextureHandle{};
    // Wraps the frame into range either way. With 4 frames, 9 gives 1, and -1 leaves a remainder
    // of -1, which the next line turns into 3.
    int64_t i = frame % static_cast<int64_t>(m_numb);
    if (i < 0) i += m_numb;
    const auto slot = static_cast<size_t>(i);
    if (m_frames.empty() || m_ownsLocalEntries)
        return TextureHandle::ForId(slot < m_textures.size() ? m_textures[slot] : -1);
    return TextureHandle::ForEntry(slot < m_frames.size() ? m_frames[slot] : nullptr);
}

// Does not wrap the frame as GetTexture does: a frame out of range, or a sprite of another kind,
// gives null, and the two bitmap getters below pass that null on.
const CBitmap32* CSprite::FrameBitmap(int frame) const
{
    if (m_kind != kSpriteBitmap || frame < 0 || frame >= m_numb || static_cast<size_t>(frame) >= m_bitmaps.size())
        return nullptr;
    return m_bitmaps[static_cast<size_t>(frame)].get();
}

std::unique_ptr<IBitmap> CSprite::GetBitmap32(int frame) const
{
    const CBitmap32* bitmap = FrameBitmap(frame);
    return bitmap != nullptr ? bitmap->CreateBitmap32() : nullptr;
}

std::unique_ptr<IBitmap> CSprite::GetBitmap24(int frame) const
{
    const CBitmap32* bitmap = FrameBitmap(frame);
    return bitmap != nullptr ? bitmap->CreateBitmap24() : nullptr;
}

// Tries the page entry first, then the bitmap, then the vector frame, and gives a default
// rectangle when none applies. Once InitLocalTPE has run, a bitmap sprite is answered from its
// local entry, so the box is the whole frame rather than the bitmap's own bounds.
SpriteRect CSprite::GetBoundingBoxImg(int frame) const
{
    if (frame < 0 || frame >= m_numb) return SpriteRect{};
    if (!m_frames.empty()) {
        const QXTPageEntry* e = static_cast<size_t>(frame) < m_frames.size() ? m_frames[static_cast<size_t>(frame)]
                                                                              : nullptr;
        if (e == nullptr) return SpriteRect{};
        // An entry with offset 5, 3 and size 20 x 10 gives left 5, top 3, right 25, bottom 13.
        return SpriteRect{e->xOffset, e->yOffset, e->xOffset + e->width, e->yOffset + e->height};
    }
    if (const CBitmap32* bitmap = FrameBitmap(frame)) {
        const BitmapBounds b = bitmap->BoundingBox();
        return SpriteRect{b.left, b.top, b.right, b.bottom};
    }
    // A vector frame's bounds (left, right, top, bottom), truncated.
    if (m_kind == kSpriteVector && m_swf != nullptr && m_swf->timeline != nullptr &&
        static_cast<size_t>(frame) < m_swf->timeline->frames.size()) {
        const float* b = m_swf->timeline->frames[static_cast<size_t>(frame)].bounds;
        // The indices run 0, 2, 1, 3 because the rectangle wants left, top, right, bottom while
        // the bounds store left and right first.
        return SpriteRect{SWF_ToInt(b[0]), SWF_ToInt(b[2]), SWF_ToInt(b[1]), SWF_ToInt(b[3])};
    }
    return SpriteRect{};
}

// ---------------------------------------------------------------------------
// The table

void Sprite_Init()
{
    ResetTable();
}

bool Sprite_Load(unsigned char* chunk, unsigned length, unsigned char* data)
{
    const ChunkReader c(kTag, chunk, length, data);
    if (LoadSprites(c)) return true;
    ResetTable();  // nothing half-loaded stays behind
    return false;
}

void Sprite_InitTextures()
{
    for (const auto& sprite : g_SpriteItems) {
        if (sprite == nullptr) continue;
        // Textures come first: InitLocalTPE copies their ids into the page entries.
        sprite->InitTexture();
        sprite->InitLocalTPE();
    }
}

// The sprites stay in the table with their ids set to -1, and Sprite_InitTextures can make the
// textures of bitmap sprites again.
void Sprite_FreeTextures()
{
    for (const auto& sprite : g_SpriteItems)
        if (sprite != nullptr) sprite->FreeTexture();
}

void Sprite_Free()
{
    // The slot count goes with the table, so no id reaches a freed slot.
    g_SpriteItems.clear();
    g_SpriteItems.shrink_to_fit();
    g_NumberOfSprites = 0;
}

int Sprite_Number()
{
    return g_NumberOfSprites;
}

bool Sprite_Exists(int index)
{
    return Sprite_Data(index) != nullptr;
}

const char* Sprite_Name(int index)
{
    const CSprite* sprite = Sprite_Data(index);
    return sprite != nullptr && sprite->m_name != nullptr ? sprite->m_name : kUndefinedName;
}

int Sprite_Find(const char* name)
{
    if (name == nullptr) return -1;
    int id = -1;
    return g_spriteLookup.FindValue(name, &id) ? id : -1;
}

// Null for an id out of range and for an empty slot alike, so callers need one test. The vector's
// size is checked as well as the count.
CSprite* Sprite_Data(int index)
{
    if (index < 0 || index >= g_NumberOfSprites || static_cast<size_t>(index) >= g_SpriteItems.size()) return nullptr;
    return g_SpriteItems[static_cast<size_t>(index)].get();
}

int Sprite_AddEmpty()
{
    char name[32];
    // The number is the id the sprite is about to get, so with 12 slots in the table the name is
    // "__newsprite12". The longest such name takes 22 bytes with its terminator.
    std::snprintf(name, sizeof name, "__newsprite%d", static_cast<int>(g_NumberOfSprites));
    return AppendSlot(std::make_unique<CSprite>(), name);
}

bool Sprite_Delete(int index)
{
    CSprite* sprite = Sprite_Data(index);
    if (sprite == nullptr) return false;
    const size_t slot = static_cast<size_t>(index);
    // The slot stays, now null, and the count is unchanged, so the other sprites keep their ids.
    // The sprite goes before its name text, which its m_name points at.
    g_SpriteItems[slot].reset();
    if (slot < g_SpriteNames.size()) {
        RemoveName(g_SpriteNames[slot].get(), index);
        g_SpriteNames[slot].reset();
    }
    return true;
}

// Undoes the last AppendSlot: name, slot and count all go, so the next sprite appended gets the
// same id. It also works when the last slot is already empty.
void Sprite_GiveBackLast()
{
    if (g_NumberOfSprites <= 0) return;
    const int id = g_NumberOfSprites - 1;
    const auto slot = static_cast<size_t>(id);
    if (slot < g_SpriteNames.size()) {
        RemoveName(g_SpriteNames[slot].get(), id);
        g_SpriteNames.resize(slot);
    }
    if (slot < g_SpriteItems.size()) g_SpriteItems.resize(slot);
    g_NumberOfSprites = id;
}

// Restores the index and name from the slot, for a sprite whose own copies were wiped by Clear or
// that was newly put there. The slot's text is reused, not copied.
void Sprite_SetIndexAndName(int id)
{
    CSprite* sprite = Sprite_Data(id);
    if (sprite == nullptr) return;
    const auto slot = static_cast<size_t>(id);
    const char* name = slot < g_SpriteNames.size() ? g_SpriteNames[slot].get() : nullptr;
    sprite->m_index = id;
    sprite->m_name = name;
    if (name == nullptr || *name == '\0') return;
    // Taking the id's old entry out first keeps a repeated call from entering the same name and id
    // twice.
    RemoveName(name, id);
    g_spriteLookup.Insert(name, id);
}

uint32_t murmurhash(const char* key, uint32_t len, uint32_t seed)
{
    return MurmurHash3_x86_32(key, len, seed);
}

void FINALIZE_Sprite_Main()
{
    // Sets every texture id to -1, so the sprite destructors run by ResetTable find no texture
    // left to free.
    Sprite_FreeTextures();
    ResetTable();
}
