#include "render/texture_pages.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "data/chunk_reader.h"
#include "render/texture.h"
#include "value/console.h"
#include "value/game_format.h"
#include "value/memory_manager.h"

uint8_t* g_pTexturePageChunk = nullptr;
uint32_t g_TexturePageChunkLength = 0;
int32_t* g_QXTextures = nullptr;
int32_t g_QXTextureCount = 0;

namespace {

constexpr uint32_t kTexturePageEntrySize = 22;
constexpr uint32_t kTexturePageTextureField = 20;

bool RecordTexturePages(const char* tag, uint8_t* body, uint32_t length, uint8_t* file)
{
    const ChunkReader c(tag, body, length, file);
    if (!c.inFile) return c.Refuse("%s", "the chunk does not lie in the game data");
    uint32_t count = 0;
    if (!c.CountedList(count, "texture-page entries")) return false;
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t entry = c.Word(4 + 4 * static_cast<uint64_t>(i));
        if (entry == 0 || !c.file.Holds(entry, kTexturePageEntrySize))
            return RefuseChunk(tag, "texture-page entry %u at offset %u lies outside the file", i, entry);
    }
    g_pTexturePageChunk = body;
    g_TexturePageChunkLength = length;
    return true;
}

// The length of a PNG image that starts at data: the end of its IEND chunk,
// or 0 when data is not a PNG image that ends within limit bytes.
uint64_t PngLength(const uint8_t* data, uint64_t limit)
{
    static const uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    if (limit < sizeof kSignature || std::memcmp(data, kSignature, sizeof kSignature) != 0) return 0;
    uint64_t at = sizeof kSignature;
    while (limit - at >= 12) {  // length, type, data, CRC
        const uint64_t length = (uint64_t{data[at]} << 24) | (uint64_t{data[at + 1]} << 16) |
                                (uint64_t{data[at + 2]} << 8) | uint64_t{data[at + 3]};
        if (length > limit - at - 12) return 0;
        const bool end = std::memcmp(data + at + 4, "IEND", 4) == 0;
        at += 12 + length;
        if (end) return at;
    }
    return 0;
}

// The bytes of the image whose data starts at offset. Images are stored one
// after another, so an image runs up to the next image's data (of any entry)
// or, for the last one, to the end of the texture chunk when it lies in it,
// else to the end of the file. A PNG image is cut at the end of its IEND
// chunk, which leaves out any padding behind it.
uint32_t ImageSize(const ChunkReader& c, uint32_t offset, const std::vector<uint32_t>& sortedOffsets)
{
    uint64_t end = c.file.length;
    auto next = std::upper_bound(sortedOffsets.begin(), sortedOffsets.end(), offset);
    if (next != sortedOffsets.end())
        end = *next;
    else if (offset >= c.at && offset < c.at + c.length)
        end = c.at + c.length;
    const uint64_t size = end - offset;
    const uint64_t png = PngLength(c.file.base + offset, size);
    return static_cast<uint32_t>(png != 0 ? png : size);
}

struct TextureEntry {
    uint32_t flags;
    uint32_t mips;
    uint32_t data;  // file offset of the image, 0 for none
};

// Points every recorded texture-page entry at the runtime id of the texture
// it names; an index that names no texture is reported and left as it is.
void FixTexturePages(const GameDataView& file)
{
    if (g_pTexturePageChunk == nullptr || g_pTexturePageChunk < file.base) return;
    const ChunkReader pages = ChunkReader::Within("TPAG", file, static_cast<uint64_t>(g_pTexturePageChunk - file.base), g_TexturePageChunkLength);
    if (!file.Holds(pages.at, pages.length) || pages.length < 4) return;
    const uint32_t count = pages.Word(0);
    for (uint32_t i = 0; i < count && 4 + 4 * static_cast<uint64_t>(i) + 4 <= pages.length; ++i) {
        const uint32_t entry = pages.Word(4 + 4 * static_cast<uint64_t>(i));
        if (entry == 0 || !file.Holds(entry, kTexturePageEntrySize)) continue;  // refused when recorded
        uint8_t* field = file.base + entry + kTexturePageTextureField;
        int16_t index;
        std::memcpy(&index, field, sizeof index);
        if (index >= 0 && index < g_QXTextureCount) {
            const auto id = static_cast<int16_t>(g_QXTextures[index] & 0xFFFF);
            std::memcpy(field, &id, sizeof id);
        } else {
            dbg_csol->Output("%s", "what!!!!\n");
        }
    }
}

void FreeTextureIds()
{
    MemoryManager::Free(g_QXTextures);
    g_QXTextures = nullptr;
    g_QXTextureCount = 0;
}

bool TextureLoad(const char* tag, uint8_t* body, uint32_t length, uint8_t* file)
{
    const ChunkReader c(tag, body, length, file);
    if (!c.inFile) return c.Refuse("%s", "the chunk does not lie in the game data");
    uint32_t count = 0;
    if (!c.CountedList(count, "textures")) return false;

    // Every entry is checked before the first texture is made, so a refused
    // chunk leaves no textures behind.
    const bool newer = g_isOrvex;
    const uint32_t entrySize = newer ? 12 : 8;
    std::vector<TextureEntry> entries(count);
    std::vector<uint32_t> sortedOffsets;
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t entry = c.Word(4 + 4 * static_cast<uint64_t>(i));
        if (entry == 0 || !c.file.Holds(entry, entrySize))
            return RefuseChunk(tag, "texture entry %u at offset %u lies outside the file", i, entry);
        TextureEntry& e = entries[i];
        e.flags = c.file.Word(entry);
        e.mips = newer ? c.file.Word(entry + 4) : 0;
        e.data = c.file.Word(entry + (newer ? 8 : 4));
        if (e.data != 0 && !c.file.Holds(e.data, 1))
            return RefuseChunk(tag, "the image of texture %u at offset %u lies outside the file", i, e.data);
        if (e.data != 0) sortedOffsets.push_back(e.data);
    }
    std::sort(sortedOffsets.begin(), sortedOffsets.end());

    FreeTextureIds();
    if (count > 0) {
        g_QXTextures = static_cast<int32_t*>(MEM_ALLOC(sizeof(int32_t) * count));
        g_QXTextureCount = static_cast<int32_t>(count);
    }
    for (uint32_t i = 0; i < count; ++i) {
        const TextureEntry& e = entries[i];
        const uint8_t* data = e.data != 0 ? file + e.data : nullptr;
        const uint32_t size = e.data != 0 ? ImageSize(c, e.data, sortedOffsets) : 0;
        const int id = GR_Texture_Create(data, size, false, (e.flags & 1) != 0);
        g_QXTextures[i] = id;
        Texture* texture = GR_Texture_Get(id);
        if (newer && e.mips != 0 && texture != nullptr) {
            texture->m_flags |= kTextureGenerateMips;
            texture->m_mipLevels = static_cast<int32_t>(e.mips);
        }
    }
    FixTexturePages(c.file);
    return true;
}

}  // namespace

bool TexturePages_Load(unsigned char* body, unsigned length, unsigned char* file)
{
    return RecordTexturePages("TPAG", body, length, file);
}

bool Texture_Load(unsigned char* body, unsigned length, unsigned char* file)
{
    return TextureLoad("TXTR", body, length, file);
}

void TexturePages_Reset()
{
    g_pTexturePageChunk = nullptr;
    g_TexturePageChunkLength = 0;
    FreeTextureIds();
}
