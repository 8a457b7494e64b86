// Loading vector sprites: the stored form read into the dictionary, the
// timeline and the collision masks, with the bitmap and gradient textures
// made as they are read.
#include "draw/vector_sprite.h"

#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "data/file_support.h"
#include "data/save_area.h"
#include "draw/sprite.h"
#include "image/image_decode.h"
#include "platform/files.h"
#include "platform/os.h"
#include "render/texture.h"
#include "value/console.h"
#include "value/memory_manager.h"

float g_SWF_twipscale = 0.05f;
float g_inv_SWF_twipscale = 20.0f;

namespace {

// A stand-alone vector file is read whole; larger ones are refused.
constexpr uint64_t kMaxQXSFileBytes = 256ull << 20;

// The smallest stored sizes, which bound a count before anything is
// allocated for it.
constexpr uint64_t kItemMinBytes = 8;
constexpr uint64_t kSubShapeMinBytes = 12;
constexpr uint64_t kFrameMinBytes = 20;
constexpr uint64_t kObjectBytes = 100;
constexpr uint64_t kMaskMinBytes = 4;

// Reads the stored form, word by word, never past its end. The first
// problem is kept as the reason and every later read fails.
class Reader {
public:
    Reader(const uint8_t* data, size_t length) : m_data(data), m_length(length) {}

    bool Fail(const char* format, ...) __attribute__((format(printf, 2, 3)))
    {
        if (!m_reason.empty()) return false;
        char line[256];
        va_list args;
        va_start(args, format);
        std::vsnprintf(line, sizeof line, format, args);
        va_end(args);
        m_reason = line;
        return false;
    }

    bool Word(uint32_t& value, const char* what)
    {
        if (!m_reason.empty()) return false;
        if (m_length - m_at < 4) return Fail("%s runs past the end of the data", what);
        std::memcpy(&value, m_data + m_at, 4);
        m_at += 4;
        return true;
    }
    bool Int(int32_t& value, const char* what)
    {
        uint32_t w = 0;
        if (!Word(w, what)) return false;
        value = static_cast<int32_t>(w);
        return true;
    }
    bool Float(float& value, const char* what)
    {
        uint32_t w = 0;
        if (!Word(w, what)) return false;
        std::memcpy(&value, &w, 4);
        return true;
    }
    // True when count elements of `each` bytes still fit in the data.
    bool Fits(uint64_t count, uint64_t each, const char* what)
    {
        if (!m_reason.empty()) return false;
        if (each != 0 && count > (m_length - m_at) / each)
            return Fail("the %llu %s run past the end of the data", static_cast<unsigned long long>(count), what);
        return true;
    }
    // Skips bytes padded to a multiple of 4; where they start.
    bool Bytes(uint64_t count, const uint8_t** start, const char* what)
    {
        if (!m_reason.empty()) return false;
        const uint64_t padded = (count + 3) & ~uint64_t{3};
        if (padded > m_length - m_at)
            return Fail("the %llu bytes of %s run past the end of the data", static_cast<unsigned long long>(count),
                        what);
        *start = m_data + m_at;
        m_at += static_cast<size_t>(padded);
        return true;
    }
    // A 3 x 3 row-major matrix [a c tx; b d ty; 0 0 1] as a row-vector 4 x 4
    // matrix; the third row is not used.
    bool Matrix(qxMatrix& m, const char* what)
    {
        float f[9] = {};
        for (float& v : f)
            if (!Float(v, what)) return false;
        qxMatrix::SetIdentity(m);
        m.m[0] = f[0];
        m.m[1] = f[3];
        m.m[4] = f[1];
        m.m[5] = f[4];
        m.m[12] = f[2];
        m.m[13] = f[5];
        return true;
    }
    bool Points(std::vector<SWF_Point>& out, uint32_t count, const char* what)
    {
        if (!Fits(count, 8, what)) return false;
        out.resize(count);
        for (SWF_Point& p : out)
            if (!Float(p.x, what) || !Float(p.y, what)) return false;
        return true;
    }
    // count elements of `per` indices, each kept from the low 16 bits of a
    // word; every index must name one of `limit` points.
    bool Indices(std::vector<uint16_t>& out, uint32_t count, int per, const char* what, size_t limit,
                 const char* pointsWhat)
    {
        if (!Fits(count, 4ull * static_cast<uint64_t>(per), what)) return false;
        out.resize(static_cast<size_t>(count) * static_cast<size_t>(per));
        for (uint16_t& index : out) {
            uint32_t w = 0;
            if (!Word(w, what)) return false;
            index = static_cast<uint16_t>(w & 0xFFFF);
            if (limit != SIZE_MAX && index >= limit)
                return Fail("one of the %s names point %u of %zu %s", what, static_cast<unsigned>(index), limit,
                            pointsWhat);
        }
        return true;
    }

    const std::string& Reason() const { return m_reason; }

private:
    const uint8_t* m_data;
    size_t m_length;
    size_t m_at = 0;
    std::string m_reason;
};

uint32_t Channel(uint32_t colour, int k)
{
    return (colour >> (8 * k)) & 0xFF;
}

bool ReadFillStyle(Reader& r, int version, const SWF_Data& data, size_t itemsRead, SWF_FillStyle& fill)
{
    if (!r.Int(fill.type, "a fill style")) return false;
    switch (fill.type) {
        case kSWFFillSolid:
            return r.Word(fill.colour, "a solid fill");
        case kSWFFillGradient: {
            if (!r.Int(fill.gradientKind, "a gradient fill")) return false;
            if (version >= 8 && !r.Int(fill.tpeIndex, "a gradient fill")) return false;
            if (!r.Matrix(fill.matrix, "a gradient matrix")) return false;
            uint32_t count = 0;
            if (!r.Word(count, "a gradient's entry count") || !r.Fits(count, 8, "gradient entries")) return false;
            fill.entries.resize(count);
            for (SWF_GradientEntry& e : fill.entries)
                if (!r.Int(e.ratio, "a gradient entry") || !r.Word(e.colour, "a gradient entry")) return false;
            // A gradient with a page entry draws from the page; the others
            // get their texture now.
            if (fill.tpeIndex < 0) {
                fill.tpeIndex = -1;
                SWF_SetupGradientTexture(fill);
            }
            return true;
        }
        case kSWFFillBitmap:
            if (!r.Int(fill.bitmapKind, "a bitmap fill") || !r.Int(fill.bitmapId, "a bitmap fill") ||
                !r.Matrix(fill.matrix, "a bitmap matrix"))
                return false;
            // The first earlier item with that id.
            fill.bitmapIndex = -1;
            for (size_t i = 0; i < itemsRead; ++i)
                if (data.dictionary[i] != nullptr && data.dictionary[i]->id == fill.bitmapId) {
                    fill.bitmapIndex = static_cast<int32_t>(i);
                    break;
                }
            return true;
        default:
            return true;  // a style of unknown type carries nothing more
    }
}

bool ReadMesh(Reader& r, int version, const SWF_SubShape& sub, SWF_Mesh& mesh)
{
    uint32_t counts[9] = {};
    const int stored = version <= 4 ? 5 : version == 5 ? 7 : 9;
    if (!r.Int(mesh.header, "a mesh header") || !r.Int(mesh.fillStyle, "a mesh header") ||
        !r.Int(mesh.lineStyle, "a mesh header"))
        return false;
    for (int i = 0; i < stored; ++i)
        if (!r.Word(counts[i], "a mesh header")) return false;
    if (mesh.fillStyle >= 0 && static_cast<size_t>(mesh.fillStyle) >= sub.fillStyles.size())
        return r.Fail("a mesh names fill style %d of %zu", static_cast<int>(mesh.fillStyle), sub.fillStyles.size());
    if (mesh.lineStyle >= 0 && static_cast<size_t>(mesh.lineStyle) >= sub.lineStyles.size())
        return r.Fail("a mesh names line style %d of %zu", static_cast<int>(mesh.lineStyle), sub.lineStyles.size());
    if (!r.Points(mesh.fillPoints, counts[0], "fill points") ||
        !r.Indices(mesh.edges, counts[1], 2, "edges", SIZE_MAX, "") ||
        !r.Indices(mesh.fillTriangles, counts[2], 3, "fill triangles", mesh.fillPoints.size(), "fill points") ||
        !r.Points(mesh.linePoints, counts[3], "line points") ||
        !r.Indices(mesh.lineTriangles, counts[4], 3, "line triangles", mesh.linePoints.size(), "line points"))
        return false;
    // A fringe edge names a point and its fringe copy, so it must lie
    // inside both lists.
    const size_t fillFringeLimit = std::min<size_t>(counts[0], counts[6]);
    const size_t lineFringeLimit = std::min<size_t>(counts[3], counts[8]);
    std::vector<uint16_t> fillEdges;
    if (!r.Indices(fillEdges, counts[5], 2, "fill fringe edges", SIZE_MAX, "") ||
        !r.Points(mesh.fillFringeOffsets, counts[6], "fill fringe offsets"))
        return false;
    std::vector<uint16_t> lineEdges;
    if (!r.Indices(lineEdges, counts[7], 2, "line fringe edges", SIZE_MAX, "") ||
        !r.Points(mesh.lineFringeOffsets, counts[8], "line fringe offsets"))
        return false;
    for (uint16_t i : fillEdges)
        if (i >= fillFringeLimit)
            return r.Fail("one of the fill fringe edges names point %u of %zu fill points with fringe offsets",
                          static_cast<unsigned>(i), fillFringeLimit);
    for (uint16_t i : lineEdges)
        if (i >= lineFringeLimit)
            return r.Fail("one of the line fringe edges names point %u of %zu line points with fringe offsets",
                          static_cast<unsigned>(i), lineFringeLimit);
    mesh.fillFringeEdges = std::move(fillEdges);
    mesh.lineFringeEdges = std::move(lineEdges);
    return true;
}

bool ReadSubShape(Reader& r, int version, const SWF_Data& data, size_t itemsRead, SWF_SubShape& sub)
{
    uint32_t fills = 0, lines = 0, meshes = 0;
    if (!r.Word(fills, "a sub-shape header") || !r.Word(lines, "a sub-shape header") ||
        !r.Word(meshes, "a sub-shape header"))
        return false;
    if (!r.Fits(fills, 4, "fill styles") || !r.Fits(lines, 4, "line styles") || !r.Fits(meshes, 32, "meshes"))
        return false;
    sub.fillStyles.resize(fills);
    for (SWF_FillStyle& fill : sub.fillStyles)
        if (!ReadFillStyle(r, version, data, itemsRead, fill)) return false;
    sub.lineStyles.resize(lines);
    for (uint32_t& colour : sub.lineStyles)
        if (!r.Word(colour, "a line style")) return false;
    sub.meshes.resize(meshes);
    for (SWF_Mesh& mesh : sub.meshes)
        if (!ReadMesh(r, version, sub, mesh)) return false;
    return true;
}

bool ReadBitmap(Reader& r, int version, const uint8_t* tables, uint32_t tableLength, SWF_DictionaryItem& item)
{
    int32_t kind = 0, width = 0, height = 0;
    if (!r.Int(kind, "a bitmap") || !r.Int(width, "a bitmap") || !r.Int(height, "a bitmap")) return false;
    if (version >= 8) return r.Int(item.tpeIndex, "a bitmap");
    uint32_t l1 = 0, l2 = 0, l3 = 0;
    if (!r.Word(l1, "a bitmap") || !r.Word(l2, "a bitmap") || !r.Word(l3, "a bitmap")) return false;
    const uint8_t* bytes = nullptr;
    if (!r.Bytes(uint64_t{l1} + l2 + l3, &bytes, "a bitmap's data")) return false;
    std::vector<uint8_t> pixels;
    int w = 0, h = 0;
    if (SWF_DecodeBitmap(kind, width, height, bytes, l1, bytes + l1, l2, bytes + l1 + l2, l3, tables, tableLength,
                         &pixels, &w, &h)) {
        item.textureId = GR_Texture_Create_And_Fill(w, h, pixels.data(), static_cast<uint32_t>(pixels.size()));
        item.width = w;
        item.height = h;
    }
    return true;
}

// The most pixels a raw bitmap may have whatever the length of its data.
constexpr size_t kSmallRawPixels = size_t{1} << 16;

// Inflates a zlib stream into exactly size bytes (a short stream leaves
// the rest 0); false for a damaged stream.
bool Inflate(const uint8_t* data, uint32_t length, uint8_t* out, size_t size)
{
    z_stream z{};
    if (inflateInit(&z) != Z_OK) return false;
    z.next_in = const_cast<Bytef*>(data);
    z.avail_in = length;
    z.next_out = out;
    z.avail_out = static_cast<uInt>(size);
    const int status = inflate(&z, Z_FINISH);
    inflateEnd(&z);
    return status == Z_STREAM_END || status == Z_BUF_ERROR || (status == Z_OK && z.avail_out == 0);
}

// Takes a decoder's block (engine allocator) into pixels.
bool TakeDecoded(uint8_t* block, int w, int h, std::vector<uint8_t>* pixels, int* outWidth, int* outHeight)
{
    if (block == nullptr) return false;
    pixels->assign(block, block + static_cast<size_t>(w) * static_cast<size_t>(h) * 4);
    MemoryManager::Free(block);
    *outWidth = w;
    *outHeight = h;
    return true;
}

}  // namespace

SWF_Data::~SWF_Data()
{
    for (auto& item : dictionary) {
        if (item == nullptr) continue;
        if (item->textureId >= 0) GR_Texture_Free(item->textureId);
        for (SWF_SubShape& sub : item->subShapes)
            for (SWF_FillStyle& fill : sub.fillStyles)
                if (fill.textureId >= 0) GR_Texture_Free(fill.textureId);
    }
}

uint32_t SWF_SampleGradient(const SWF_FillStyle& gradient, int t)
{
    const std::vector<SWF_GradientEntry>& e = gradient.entries;
    if (e.empty()) return 0;
    t = std::clamp(t, 0, 255);
    if (t < e[0].ratio) return e[0].colour;
    for (size_t i = 1; i < e.size(); ++i) {
        if (e[i].ratio < t) continue;
        const int64_t span = int64_t{e[i].ratio} - e[i - 1].ratio;
        const int64_t f = span == 0 ? 0 : ((int64_t{t} - e[i - 1].ratio) * 256) / span;
        uint32_t colour = 0;
        for (int k = 0; k < 4; ++k) {
            const int64_t c = ((int64_t{Channel(e[i - 1].colour, k)} * (256 - f)) >> 8) +
                              ((int64_t{Channel(e[i].colour, k)} * f) >> 8);
            colour |= static_cast<uint32_t>(std::clamp<int64_t>(c, 0, 255)) << (8 * k);
        }
        return colour;
    }
    return e.back().colour;
}

std::vector<uint32_t> SWF_GradientPixels(const SWF_FillStyle& gradient, int* width, int* height)
{
    std::vector<uint32_t> pixels;
    *width = *height = 0;
    if (gradient.gradientKind == kSWFGradientLinear) {
        *width = 256;
        *height = 1;
        for (int i = 0; i < 256; ++i) pixels.push_back(SWF_SampleGradient(gradient, i));
    } else if (gradient.gradientKind == kSWFGradientRadial) {
        *width = *height = 64;
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 64; ++x) {
                const float dx = static_cast<float>(x - 31), dy = static_cast<float>(y - 31);
                const int t = static_cast<int>(std::sqrt(dx * dx + dy * dy) * 8.225806f);
                pixels.push_back(SWF_SampleGradient(gradient, t));
            }
    }
    return pixels;
}

void SWF_SetupGradientTexture(SWF_FillStyle& gradient)
{
    int w = 0, h = 0;
    const std::vector<uint32_t> pixels = SWF_GradientPixels(gradient, &w, &h);
    if (pixels.empty()) return;
    if (gradient.textureId >= 0) GR_Texture_Free(gradient.textureId);
    gradient.textureId = GR_Texture_Create_And_Fill(w, h, reinterpret_cast<const uint8_t*>(pixels.data()),
                                                    static_cast<uint32_t>(pixels.size() * 4));
}

void SWF_ExpandMask(const uint8_t* data, size_t length, uint8_t* out, size_t size)
{
    size_t at = 0;
    for (size_t i = 0; i < length && at < size; ++i) {
        const uint8_t value = data[i] >> 7;
        const size_t run = std::min<size_t>((data[i] & 0x7Fu) + 1u, size - at);
        std::memset(out + at, value, run);
        at += run;
    }
}

bool SWF_DecodeBitmap(int kind, int width, int height, const uint8_t* data1, uint32_t l1, const uint8_t* data2,
                      uint32_t l2, const uint8_t* data3, uint32_t l3, const uint8_t* tables, uint32_t tableLength,
                      std::vector<uint8_t>* pixels, int* outWidth, int* outHeight)
{
    int w = -1, h = -1;
    switch (kind) {
        case 0: {
            // The shared tables, then the image's own data.
            std::vector<uint8_t> joined(tables, tables + tableLength);
            joined.insert(joined.end(), data1, data1 + l1);
            return TakeDecoded(ReadJPEGFile(joined.data(), joined.size(), &w, &h, false), w, h, pixels, outWidth,
                               outHeight);
        }
        case 1:
            return TakeDecoded(ReadJPEGFile(data1, l1, &w, &h, false), w, h, pixels, outWidth, outHeight);
        case 2: {
            if (!TakeDecoded(ReadJPEGFile(data1, l1, &w, &h, false), w, h, pixels, outWidth, outHeight)) return false;
            std::vector<uint8_t> alpha(static_cast<size_t>(w) * static_cast<size_t>(h), 0);
            if (!Inflate(data2, l2, alpha.data(), alpha.size())) {
                pixels->clear();
                return false;
            }
            for (size_t i = 0; i < alpha.size(); ++i) (*pixels)[4 * i + 3] = alpha[i];
            return true;
        }
        case 3:
        case 4:
            // DecodeImage tells PNG and GIF apart by their leading bytes.
            return TakeDecoded(DecodeImage(data1, l1, &w, &h), w, h, pixels, outWidth, outHeight);
        case 5:
        case 8:
        case 6:
        case 7:
        case 9: {
            if (!ImageSizeAcceptable(width, height)) return false;
            const size_t count = static_cast<size_t>(width) * static_cast<size_t>(height);
            // As the image decoders do: a size beyond what the stored data
            // could hold (one byte a pixel for indexes, four for colours) is
            // refused before the pixels are allocated, so a few bytes cannot
            // claim a huge image. Small images pass whatever their length.
            const size_t held = kind == 5 || kind == 8 ? l1 : l1 / 4;
            if (count > kSmallRawPixels && count > held) return false;
            pixels->assign(count * 4, 0);
            if (kind == 5 || kind == 8) {
                // 8-bit indexes, rows padded to 4 bytes, into 32-bit colours.
                const size_t stride = (static_cast<size_t>(width) + 3) & ~size_t{3};
                const size_t colours = l3 / 4;
                for (size_t y = 0; y < static_cast<size_t>(height); ++y)
                    for (size_t x = 0; x < static_cast<size_t>(width); ++x) {
                        const size_t at = y * stride + x;
                        if (at >= l1) continue;
                        const size_t index = data1[at];
                        if (index < colours) std::memcpy(pixels->data() + 4 * (y * width + x), data3 + 4 * index, 4);
                    }
            } else {
                std::memcpy(pixels->data(), data1, std::min<size_t>(l1 / 4, count) * 4);
            }
            *outWidth = width;
            *outHeight = height;
            return true;
        }
        default:
            return false;
    }
}

// --- The sprite's vector data ---------------------------------------------------

void CSprite::ClearSWFData()
{
    m_swf.reset();
}

bool CSprite::BuildSWFData(const uint8_t* bytes, size_t length, int xorigin, int yorigin, bool fromFile,
                           std::string* reason)
{
    if (bytes == nullptr) return false;
    Reader r(bytes, length);
    auto data = std::make_unique<SWF_Data>();

    // Header and the shared JPEG tables.
    uint32_t w = 0;
    int32_t version = 4;
    r.Word(w, "the header");
    uint32_t tableLength = w;
    if ((w & 0x80000000u) != 0) {
        tableLength = w & 0x7FFFFFFFu;
        r.Int(version, "the header");
    }
    const uint8_t* tables = nullptr;
    if (tableLength > 0) r.Bytes(tableLength, &tables, "the JPEG tables");

    // Dictionary.
    uint32_t items = 0;
    if (r.Word(items, "the dictionary count") && r.Fits(items, kItemMinBytes, "dictionary items")) {
        data->dictionary.resize(items);
        for (uint32_t i = 0; i < items && r.Reason().empty(); ++i) {
            auto item = std::make_unique<SWF_DictionaryItem>();
            if (!r.Int(item->type, "a dictionary item") || !r.Int(item->id, "a dictionary item")) break;
            if (item->type == kSWFItemShape) {
                uint32_t subs = 0;
                for (int32_t& k : item->kept) r.Int(k, "a shape");
                if (!r.Word(subs, "a shape") || !r.Fits(subs, kSubShapeMinBytes, "sub-shapes")) break;
                item->subShapes.resize(subs);
                for (SWF_SubShape& sub : item->subShapes)
                    if (!ReadSubShape(r, version, *data, i, sub)) break;
            } else if (item->type == kSWFItemBitmap) {
                ReadBitmap(r, version, tables, tableLength, *item);
            }
            data->dictionary[i] = std::move(item);
        }
    }

    // Timeline and its frames.
    auto timeline = std::make_unique<SWF_Timeline>();
    uint32_t frames = 0, masks = 0;
    int32_t maskWidth = 0, maskHeight = 0;
    r.Int(timeline->kept, "the timeline");
    r.Word(frames, "the timeline");
    for (float& b : timeline->bounds) r.Float(b, "the timeline bounds");
    r.Word(masks, "the timeline");
    r.Int(maskWidth, "the timeline");
    r.Int(maskHeight, "the timeline");
    if (r.Fits(frames, kFrameMinBytes, "frames")) timeline->frames.resize(frames);
    for (SWF_Frame& frame : timeline->frames) {
        uint32_t objects = 0;
        if (!r.Word(objects, "a frame")) break;
        for (float& b : frame.bounds) r.Float(b, "a frame's bounds");
        if (!r.Fits(objects, kObjectBytes, "timeline objects")) break;
        frame.objects.resize(objects);
        for (SWF_TimelineObject& o : frame.objects) {
            r.Int(o.present, "a timeline object");
            r.Int(o.index, "a timeline object");
            r.Int(o.depth, "a timeline object");
            r.Int(o.clipDepth, "a timeline object");
            for (int32_t& v : o.colourMul) r.Int(v, "a timeline object");
            for (int32_t& v : o.colourAdd) r.Int(v, "a timeline object");
            for (float& b : o.bounds) r.Float(b, "a timeline object");
            r.Matrix(o.matrix, "a timeline object's matrix");
            o.fringeAdd[0] = 0;
            o.fringeAdd[1] = o.colourAdd[1];
            o.fringeAdd[2] = o.colourAdd[2];
            o.fringeAdd[3] = o.colourAdd[3];
            for (float& b : o.bounds) b *= g_SWF_twipscale;
            if (r.Reason().empty() && (o.index < 0 || static_cast<uint32_t>(o.index) >= items)) {
                r.Fail("a timeline object names dictionary item %d of %u", static_cast<int>(o.index), items);
                break;
            }
        }
        for (float& b : frame.bounds) b *= g_SWF_twipscale;
    }
    for (float& b : timeline->bounds) b *= g_SWF_twipscale;

    // Stored masks: a byte length and that many bytes each.
    std::vector<std::pair<const uint8_t*, uint32_t>> stored;
    if (r.Fits(masks, kMaskMinBytes, "masks")) {
        for (uint32_t i = 0; i < masks; ++i) {
            uint32_t n = 0;
            const uint8_t* at = nullptr;
            if (!r.Word(n, "a mask") || !r.Bytes(n, &at, "a mask")) break;
            stored.emplace_back(at, n);
        }
    }
    if (masks > 0 && r.Reason().empty() && (maskWidth <= 0 || maskHeight <= 0 || !ImageSizeAcceptable(maskWidth, maskHeight)))
        r.Fail("its masks of %d x %d pixels are not a usable size", static_cast<int>(maskWidth),
               static_cast<int>(maskHeight));
    if (!r.Reason().empty()) {
        if (reason != nullptr) *reason = r.Reason();
        return false;
    }

    // The data is whole: it becomes the sprite's.
    ClearSWFData();
    m_swf = std::move(data);
    m_swf->timeline = std::move(timeline);
    const SWF_Timeline& t = *m_swf->timeline;
    if (masks == 0) {
        m_width = SWF_ToInt(t.bounds[1]);
        m_height = SWF_ToInt(t.bounds[3]);
        if (fromFile) m_precise = false;
    } else {
        m_width = maskWidth;
        m_height = maskHeight;
        if (fromFile) m_precise = true;
    }
    SetupSWFCollisionMasks(stored);
    if (fromFile) {
        m_bboxMode = kBBoxAutomatic;
        m_preload = true;
    }
    if (fromFile || m_precise) {
        m_bboxLeft = SWF_ToInt(t.bounds[0]);
        m_bboxTop = SWF_ToInt(t.bounds[2]);
        m_bboxRight = SWF_ToInt(t.bounds[1]);
        m_bboxBottom = SWF_ToInt(t.bounds[3]);
        m_xorigin = xorigin;
        m_yorigin = yorigin;
    }
    m_numb = static_cast<int32_t>(t.frames.size());
    m_transparent = true;
    double radius = 0.0;
    for (int32_t cx : {m_bboxLeft, m_bboxRight})
        for (int32_t cy : {m_bboxTop, m_bboxBottom}) {
            const double dx = double(cx) - m_xorigin, dy = double(cy) - m_yorigin;
            radius = std::max(radius, std::sqrt(dx * dx + dy * dy));
        }
    m_radius = static_cast<int32_t>(std::min(radius, double(INT32_MAX)));
    return true;
}

void CSprite::SetupSWFCollisionMasks(const std::vector<std::pair<const uint8_t*, uint32_t>>& stored)
{
    FreeMask();
    if (stored.empty() || !m_precise) return;
    const size_t size = static_cast<size_t>(m_width) * static_cast<size_t>(m_height);
    m_masks.assign(stored.size(), CMask{});
    for (size_t i = 0; i < stored.size(); ++i) {
        m_masks[i].Resize(static_cast<int32_t>(size));
        SWF_ExpandMask(stored[i].first, stored[i].second, m_masks[i].m_mask.data(), size);
    }
    m_sepMasks = static_cast<int32_t>(stored.size()) == m_numb || stored.size() > 1;
    m_maskCreated = true;
}

bool CSprite::LoadFromQXSFile(const char* name, int xorigin, int yorigin)
{
    if (name == nullptr || !NameStaysInside(name)) return false;
    std::string path;
    for (const char* folder : {GetSavePrePend(), GetFilePrePend()}) {
        if (folder == nullptr) continue;
        const std::string candidate = std::string(folder) + name;
        if (platform::IsFile(candidate)) {
            path = candidate;
            break;
        }
    }
    if (path.empty()) return false;
    std::vector<uint8_t> bytes;
    std::string why;
    if (platform::ReadWholeFile(path, kMaxQXSFileBytes, &bytes, &why) != platform::FileRead::Ok) {
        dbg_csol->Output("Vector sprite %s: cannot be read: %s\n", name, why.c_str());
        std::fprintf(stderr, "Vector sprite %s: cannot be read: %s\n", name, why.c_str());
        return false;
    }
    // The data is copied into the sprite's records; nothing keeps pointing
    // into the file's bytes once they are released here.
    if (!BuildSWFData(bytes.data(), bytes.size(), xorigin, yorigin, true, &why)) {
        dbg_csol->Output("Vector sprite %s: %s\n", name, why.c_str());
        std::fprintf(stderr, "Vector sprite %s: %s\n", name, why.c_str());
        return false;
    }
    m_kind = kSpriteVector;
    return true;
}
