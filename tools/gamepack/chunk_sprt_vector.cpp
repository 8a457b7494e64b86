// Vector sprites for the sprite chunk: the readable description of shapes,
// bitmaps, the timeline and masks written in the stored vector form that
// follows a kind-1 sprite entry. Points and translations are given in
// pixels and stored in twips (20 to a pixel).
#include <zlib.h>

#include <cmath>
#include <cstring>

#include "chunks.h"
#include "files.h"
#include "sprite_pages.h"

namespace gamepack {

namespace {

constexpr float kTwips = 20.0f;
// The square a gradient's texture covers, in the gradient's own units.
constexpr float kGradientHalf = 16384.0f;

// Appends little-endian values to a byte vector it only refers to. The vector must outlive it, and
// everything written lands there at once, in call order.
struct Out {
    std::vector<uint8_t>& bytes;

    void U32(uint32_t v)
    {
        // Shifting gives the low byte first whatever the host's byte order: 0x80000000 becomes 00
        // 00 00 80.
        for (int i = 0; i < 4; i++) {
            bytes.push_back(static_cast<uint8_t>(v >> (8 * i)));
        }
    }
    void I32(int32_t v) { U32(static_cast<uint32_t>(v)); }
    void F32(float f)
    {
        // The float's bits are copied, not its value converted: 1.0 is stored as 0x3F800000.
        uint32_t v;
        std::memcpy(&v, &f, 4);
        U32(v);
    }
    void Data(const std::vector<uint8_t>& data)
    {
        bytes.insert(bytes.end(), data.begin(), data.end());
    }
    void Pad()
    {
        // Alignment is counted from the start of the vector, not from the last block. At 13 bytes
        // three zeros are added, at 16 none.
        while (bytes.size() % 4 != 0) {
            bytes.push_back(0);
        }
    }
    // The stored 3 x 3 matrix [a c tx; b d ty; 0 0 1], row by row.
    void Matrix(float a, float b, float c, float d, float tx, float ty)
    {
        // The parameters come column by column but are stored by row, so b and c change places and
        // tx is the third float.
        for (float f : {a, c, tx, b, d, ty, 0.0f, 0.0f, 1.0f}) {
            F32(f);
        }
    }
};

// A colour: [r, g, b] or [r, g, b, a] with alpha 255 when left out; stored
// with red in the low byte.
uint32_t Colour(JsonArray a, const std::string& path)
{
    if (a.Size() != 3 && a.Size() != 4) {
        Fail(path, "expected a colour [red, green, blue] or [red, green, blue, alpha]");
    }
    uint32_t c = 0;
    // The loop always runs over four channels, so a missing alpha is filled in as 255. [255, 128,
    // 0] gives 0xFF0080FF.
    for (size_t i = 0; i < 4; i++) {
        const uint32_t v = i < a.Size() ? static_cast<uint32_t>(a.IntAt(i, 0, 255)) : 255;
        c |= v << (8 * i);
    }
    return c;
}

std::vector<float> Numbers(JsonArray a, size_t n, const std::string& path)
{
    // The exact length lets callers index the result without checking it again.
    if (a.Size() != n) {
        Fail(path, "expected " + std::to_string(n) + " numbers");
    }
    std::vector<float> v;
    for (size_t i = 0; i < n; i++) {
        v.push_back(static_cast<float>(a.NumberAt(i)));
    }
    return v;
}

// A list of [x, y] pairs, each multiplied by scale.
void Pairs(Out& out, JsonObject& o, const char* key, float scale)
{
    // An absent list writes nothing, which agrees with the 0 that CountOf reports for it. The
    // count itself is not written here; the caller has to put it out beforehand.
    if (!o.Has(key)) {
        return;
    }
    JsonArray a = o.Array(key);
    for (size_t i = 0; i < a.Size(); i++) {
        const std::vector<float> p = Numbers(a.ArrayAt(i), 2, a.ItemPath(i));
        out.F32(p[0] * scale);
        out.F32(p[1] * scale);
    }
}

// A list of index tuples of n each.
void Tuples(Out& out, JsonObject& o, const char* key, size_t n)
{
    // As in Pairs, an absent list adds nothing and the count is the caller's task.
    if (!o.Has(key)) {
        return;
    }
    JsonArray a = o.Array(key);
    for (size_t i = 0; i < a.Size(); i++) {
        JsonArray t = a.ArrayAt(i);
        if (t.Size() != n) {
            Fail(a.ItemPath(i), "expected " + std::to_string(n) + " point indices");
        }
        for (size_t k = 0; k < n; k++) {
            // Indices are limited to 16 bits but each takes a full 32-bit word.
            out.U32(static_cast<uint32_t>(t.IntAt(k, 0, 65535)));
        }
    }
}

// Must treat an absent key as Pairs and Tuples do, or the counts written ahead would not match the
// data that follows.
uint32_t CountOf(JsonObject& o, const char* key)
{
    return o.Has(key) ? static_cast<uint32_t>(o.Array(key).Size()) : 0;
}

// A box [left, top, right, bottom] in pixels.
std::vector<float> Box(JsonObject& o)
{
    if (!o.Has("box")) {
        Fail(o.KeyPath("box"), "missing");
    }
    std::vector<float> b = Numbers(o.Array("box"), 4, o.KeyPath("box"));
    // Equal edges have to be refused because WriteFill divides by the width and the height.
    // Written as negations, the tests also refuse a NaN.
    if (!(b[2] > b[0]) || !(b[3] > b[1])) {
        Fail(o.KeyPath("box"), "expected right > left and bottom > top");
    }
    return b;
}

// Each fill starts with its type number: 1 for a solid colour, 2 for a gradient and 3 for a
// bitmap. For the last two, the matrix goes from the shape's twips to the gradient's units or the
// bitmap's pixels, not the other way.
void WriteFill(Out& out, JsonObject f, int version)
{
    const std::string type = f.String("type", "");
    if (type == "solid") {
        out.I32(1);
        out.U32(Colour(f.Array("colour"), f.KeyPath("colour")));
    } else if (type == "linear" || type == "radial") {
        // The gradient square (-16384 .. 16384) laid over the box.
        const std::vector<float> b = Box(f);
        // The square is 32768 units wide. A box 100 pixels wide is 2000 twips, which gives a scale
        // of 16.384.
        const float sx = 2.0f * kGradientHalf / ((b[2] - b[0]) * kTwips);
        const float sy = 2.0f * kGradientHalf / ((b[3] - b[1]) * kTwips);
        out.I32(2);
        out.I32(type == "linear" ? 0 : 1);
        if (version >= 8) {
            out.I32(-1);
        }
        // The translation puts the box's left edge at -16384. For a box from 10 to 110 pixels it
        // is -200 * 16.384 - 16384 = -19660.8, so x = 200 twips maps to -16384 and x = 2200 to
        // 16384.
        out.Matrix(sx, 0.0f, 0.0f, sy, -b[0] * kTwips * sx - kGradientHalf, -b[1] * kTwips * sy - kGradientHalf);
        JsonArray entries = f.Array("entries");
        out.U32(static_cast<uint32_t>(entries.Size()));
        for (size_t i = 0; i < entries.Size(); i++) {
            JsonArray e = entries.ArrayAt(i);
            if (e.Size() != 2) {
                Fail(entries.ItemPath(i), "expected [ratio, colour]");
            }
            out.I32(static_cast<int32_t>(e.IntAt(0, 0, 255)));
            out.U32(Colour(e.ArrayAt(1), entries.ItemPath(i)));
        }
    } else if (type == "bitmap") {
        // The bitmap's pixels laid over the box.
        const std::vector<float> b = Box(f);
        const float w = static_cast<float>(f.Int("width", 1, 1, 65535));
        const float h = static_cast<float>(f.Int("height", 1, 1, 65535));
        // A bitmap 64 pixels wide over a box 32 pixels wide gives 64 / 640 = 0.1 bitmap pixels per
        // twip. The bitmap's size comes from this fill's own keys, not from the dictionary item.
        const float sx = w / ((b[2] - b[0]) * kTwips);
        const float sy = h / ((b[3] - b[1]) * kTwips);
        out.I32(3);
        // The stored word is the opposite of the key: 0 repeats, 1 does not, and not repeating is
        // the default.
        out.I32(f.Bool("repeat", false) ? 0 : 1);
        out.I32(static_cast<int32_t>(f.Int("bitmap", 0, INT32_MIN, INT32_MAX)));
        out.Matrix(sx, 0.0f, 0.0f, sy, -b[0] * kTwips * sx, -b[1] * kTwips * sy);
    } else {
        Fail(f.KeyPath("type"), "expected \"solid\", \"linear\", \"radial\" or \"bitmap\"");
    }
    f.Finish();
}

// All list counts are written first and the lists follow in the same order, so the names in the
// array and the calls at the end must be kept in step.
void WriteMesh(Out& out, JsonObject m, int version)
{
    out.I32(0);
    out.I32(static_cast<int32_t>(m.Int("fill", -1, -1, INT32_MAX)));
    out.I32(static_cast<int32_t>(m.Int("line", -1, -1, INT32_MAX)));
    const char* lists[9] = {"fill_points",       "edges",           "fill_triangles",
                            "line_points",       "line_triangles",  "fill_fringe_edges",
                            "fill_fringe_offsets", "line_fringe_edges", "line_fringe_offsets"};
    // Version 4 has the first five lists, version 5 adds the two fill fringe lists, and versions 6
    // and 7 also have the two line fringe lists.
    const int stored = version <= 4 ? 5 : version == 5 ? 7 : 9;
    for (int i = 0; i < 9; i++) {
        // Refusing a list the version lacks also makes the calls below correct without version
        // tests: the list is then known to be absent, and an absent list writes nothing.
        if (i >= stored && m.Has(lists[i])) {
            Fail(m.KeyPath(lists[i]), "needs a newer vector version");
        }
        if (i < stored) {
            out.U32(CountOf(m, lists[i]));
        }
    }
    Pairs(out, m, "fill_points", kTwips);
    Tuples(out, m, "edges", 2);
    Tuples(out, m, "fill_triangles", 3);
    Pairs(out, m, "line_points", kTwips);
    Tuples(out, m, "line_triangles", 3);
    Tuples(out, m, "fill_fringe_edges", 2);
    // Fringe offsets are stored as given, while the point lists are converted to twips.
    Pairs(out, m, "fill_fringe_offsets", 1.0f);
    Tuples(out, m, "line_fringe_edges", 2);
    Pairs(out, m, "line_fringe_offsets", 1.0f);
    m.Finish();
}

void WriteShape(Out& out, JsonObject& item, int version)
{
    for (int i = 0; i < 4; i++) {
        out.U32(0);
    }
    JsonArray subs = item.Array("sub_shapes");
    out.U32(static_cast<uint32_t>(subs.Size()));
    for (size_t s = 0; s < subs.Size(); s++) {
        JsonObject sub = subs.ObjectAt(s);
        // The three counts stand before the contents, which then follow in the same order: fills,
        // lines, meshes.
        const uint32_t fills = CountOf(sub, "fills"), lines = CountOf(sub, "lines"), meshes = CountOf(sub, "meshes");
        out.U32(fills);
        out.U32(lines);
        out.U32(meshes);
        // The array is fetched inside the loop, so a sub-shape without the key, whose count is 0,
        // never asks for it.
        for (size_t i = 0; i < fills; i++) {
            WriteFill(out, sub.Array("fills").ObjectAt(i), version);
        }
        for (size_t i = 0; i < lines; i++) {
            JsonArray l = sub.Array("lines");
            // A line style consists of its colour alone.
            out.U32(Colour(l.ArrayAt(i), l.ItemPath(i)));
        }
        for (size_t i = 0; i < meshes; i++) {
            WriteMesh(out, sub.Array("meshes").ObjectAt(i), version);
        }
        sub.Finish();
    }
}

std::vector<uint8_t> ReadFile(JsonObject& o, const char* key, const std::string& baseDir)
{
    const std::string path = ResolvePath(baseDir, o.String(key, ""));
    std::vector<uint8_t> bytes;
    std::string reason;
    if (!ReadWholeFile(path, bytes, reason)) {
        Fail(o.KeyPath(key), "cannot read \"" + path + "\": " + reason);
    }
    return bytes;
}

// A bitmap: a PNG file (kind 3), a JPEG file (kind 1), or a JPEG file with
// the alpha of a PNG file of the same size, compressed (kind 2).
void WriteBitmap(Out& out, JsonObject& item, const std::string& baseDir)
{
    // The second block stays empty except for a JPEG with alpha, and its length is then written as
    // 0.
    std::vector<uint8_t> data1, data2;
    int32_t kind = 0, width = 0, height = 0;
    if (item.Has("png")) {
        data1 = ReadFile(item, "png", baseDir);
        RgbaImage image;
        std::string reason;
        // The decoded pixels only prove the file readable and give its size; the PNG file itself
        // is what gets stored.
        if (!DecodePng(data1, image, reason)) {
            Fail(item.KeyPath("png"), "is not a readable PNG image: " + reason);
        }
        kind = 3;
        width = static_cast<int32_t>(image.width);
        height = static_cast<int32_t>(image.height);
    } else if (item.Has("jpeg")) {
        data1 = ReadFile(item, "jpeg", baseDir);
        // The JPEG is not decoded here. Without an alpha image, width and height go out as 0; with
        // one, they are taken from that image.
        kind = 1;
        if (item.Has("alpha")) {
            RgbaImage image;
            std::string reason;
            if (!DecodePng(ReadFile(item, "alpha", baseDir), image, reason)) {
                Fail(item.KeyPath("alpha"), "is not a readable PNG image: " + reason);
            }
            std::vector<uint8_t> alpha;
            // Pixels are four bytes with alpha last, so starting at 3 and stepping by 4 collects
            // one byte per pixel: 16 for a 4 x 4 image.
            for (size_t i = 3; i < image.pixels.size(); i += 4) {
                alpha.push_back(image.pixels[i]);
            }
            // compressBound gives the largest size the result can have. compress takes size as the
            // room available and sets it to the bytes used, hence the second resize.
            uLongf size = compressBound(alpha.size());
            data2.resize(size);
            if (compress(data2.data(), &size, alpha.data(), alpha.size()) != Z_OK) {
                Fail(item.KeyPath("alpha"), "cannot be compressed");
            }
            data2.resize(size);
            kind = 2;
            width = static_cast<int32_t>(image.width);
            height = static_cast<int32_t>(image.height);
        }
    } else {
        Fail(item.Path(), "a bitmap needs \"png\" or \"jpeg\"");
    }
    out.I32(kind);
    out.I32(width);
    out.I32(height);
    // Both lengths are exact and leave out the padding. The second block follows the first
    // directly, and only the end is padded: 10 and 5 bytes are followed by one zero.
    out.U32(static_cast<uint32_t>(data1.size()));
    out.U32(static_cast<uint32_t>(data2.size()));
    out.U32(0);
    out.Data(data1);
    out.Data(data2);
    out.Pad();
}

// A mask given as rows of '#' (solid) and '.' (empty), run-length coded:
// each byte holds the value in its top bit and the run length - 1 below.
std::vector<uint8_t> MaskRuns(JsonArray rows, int32_t width, int32_t height, const std::string& path)
{
    if (rows.Size() != static_cast<size_t>(height)) {
        Fail(path, "expected " + std::to_string(height) + " rows");
    }
    // The rows are joined into one sequence before coding, so a run may continue from the end of
    // one row into the next.
    std::vector<uint8_t> bits;
    for (size_t r = 0; r < rows.Size(); r++) {
        const std::string row = rows.StringAt(r);
        if (row.size() != static_cast<size_t>(width)) {
            Fail(rows.ItemPath(r), "expected " + std::to_string(width) + " characters");
        }
        for (char c : row) {
            if (c != '#' && c != '.') {
                Fail(rows.ItemPath(r), "expected only '#' and '.'");
            }
            bits.push_back(c == '#' ? 1 : 0);
        }
    }
    std::vector<uint8_t> runs;
    for (size_t i = 0; i < bits.size();) {
        size_t n = 1;
        // The low seven bits hold the length - 1, at most 127, so a run ends at 128 and a longer
        // one goes on in another byte.
        while (i + n < bits.size() && bits[i + n] == bits[i] && n < 128) {
            n++;
        }
        // Two solid pixels give 0x81 and three empty ones 0x02. A run of 300 solid pixels becomes
        // 0xFF, 0xFF, 0xAB: 128 + 128 + 44.
        runs.push_back(static_cast<uint8_t>(bits[i] << 7 | (n - 1)));
        i += n;
    }
    return runs;
}

}  // namespace

// Writes the vector data into s.vectorData and then sets the sprite's size from the timeline's
// bounds. The data must be empty on entry, since Out appends and pads from the start of the
// vector.
void ParseVectorSprite(JsonObject v, const std::string& baseDir, SpriteEntry& s)
{
    const int version = static_cast<int>(v.Int("version", 7, 4, 7));
    std::vector<uint8_t>& bytes = s.vectorData;
    Out out{bytes};
    // The word before the data: below 8, so no frame list follows.
    out.U32(static_cast<uint32_t>(version));
    if (version == 4) {
        out.U32(0);  // no JPEG tables, version 4
    } else {
        out.U32(0x80000000u);
        out.U32(static_cast<uint32_t>(version));
    }

    JsonArray items = v.Array("dictionary");
    out.U32(static_cast<uint32_t>(items.Size()));
    for (size_t i = 0; i < items.Size(); i++) {
        JsonObject item = items.ObjectAt(i);
        const std::string type = item.String("type", "");
        // The number goes out before the type is checked. An unknown type writes 0 here but then
        // ends in Fail below.
        out.I32(type == "shape" ? 1 : type == "bitmap" ? 2 : 0);
        // Without an id an item gets its position in the dictionary, counted from 0.
        out.I32(static_cast<int32_t>(item.Int("id", static_cast<int64_t>(i), INT32_MIN, INT32_MAX)));
        if (type == "shape") {
            WriteShape(out, item, version);
        } else if (type == "bitmap") {
            WriteBitmap(out, item, baseDir);
        } else if (type != "empty") {
            Fail(item.KeyPath("type"), "expected \"shape\", \"bitmap\" or \"empty\"");
        }
        item.Finish();
    }

    JsonObject timeline = v.Object("timeline");
    // The order differs from that of a fill's box: the second number gives the width and the
    // fourth the height, so [0, 64, 0, 48] makes a sprite of 64 x 48.
    const std::vector<float> bounds = Numbers(timeline.Array("bounds"), 4, timeline.KeyPath("bounds"));
    JsonArray frames = timeline.Array("frames");
    JsonArray masks = v.Has("masks") ? v.Array("masks") : JsonArray(nullptr, v.KeyPath("masks"));
    const size_t maskCount = v.Has("masks") ? masks.Size() : 0;
    // The casts drop fractions, so 64.9 becomes 64. Every mask must have exactly this many columns
    // and rows.
    const int32_t maskWidth = static_cast<int32_t>(bounds[1]), maskHeight = static_cast<int32_t>(bounds[3]);
    out.U32(0);
    out.U32(static_cast<uint32_t>(frames.Size()));
    for (float b : bounds) {
        out.F32(b * kTwips);
    }
    out.U32(static_cast<uint32_t>(maskCount));
    out.I32(maskCount > 0 ? maskWidth : 0);
    out.I32(maskCount > 0 ? maskHeight : 0);
    for (size_t f = 0; f < frames.Size(); f++) {
        JsonObject frame = frames.ObjectAt(f);
        JsonArray objects = frame.Array("objects");
        out.U32(static_cast<uint32_t>(objects.Size()));
        // The timeline's bounds are repeated for each frame and again for each object; the
        // description has no bounds of their own for these.
        for (float b : bounds) {
            out.F32(b * kTwips);
        }
        for (size_t k = 0; k < objects.Size(); k++) {
            JsonObject o = objects.ObjectAt(k);
            out.U32(o.Bool("present", true) ? 1 : 0);
            out.I32(static_cast<int32_t>(o.Int("item", 0, INT32_MIN, INT32_MAX)));
            // Without a depth, objects are numbered from 1 in the order listed.
            out.I32(static_cast<int32_t>(o.Int("depth", static_cast<int64_t>(k) + 1, INT32_MIN, INT32_MAX)));
            out.I32(static_cast<int32_t>(o.Int("clip_depth", 0, INT32_MIN, INT32_MAX)));
            for (const char* key : {"colour_multiply", "colour_add"}) {
                // The character at index 7 tells the two keys apart: 'm' in "colour_multiply", 'a'
                // in "colour_add". The defaults are 256 for each multiplier and 0 for each addend.
                const std::vector<float> c = o.Has(key) ? Numbers(o.Array(key), 4, o.KeyPath(key))
                                                        : std::vector<float>(4, key[7] == 'm' ? 256.0f : 0.0f);
                for (float x : c) {
                    // Values are rounded to the nearest integer, not cut off: 127.6 is stored as
                    // 128.
                    out.I32(static_cast<int32_t>(std::lround(x)));
                }
            }
            for (float b : bounds) {
                out.F32(b * kTwips);
            }
            // [a, b, c, d, tx, ty]: x' = a x + c y + tx, y' = b x + d y + ty,
            // the translation in pixels.
            const std::vector<float> m = o.Has("matrix") ? Numbers(o.Array("matrix"), 6, o.KeyPath("matrix"))
                                                         : std::vector<float>{1, 0, 0, 1, 0, 0};
            // Only the translation is converted to twips, so 10 pixels become 200; the other four
            // factors have no unit. The default is the identity.
            out.Matrix(m[0], m[1], m[2], m[3], m[4] * kTwips, m[5] * kTwips);
            o.Finish();
        }
        frame.Finish();
    }
    timeline.Finish();
    // The masks follow after all frames, each as its length in bytes, its runs and padding. The
    // length leaves out the padding.
    for (size_t i = 0; i < maskCount; i++) {
        const std::vector<uint8_t> runs = MaskRuns(masks.ArrayAt(i), maskWidth, maskHeight, masks.ItemPath(i));
        out.U32(static_cast<uint32_t>(runs.size()));
        out.Data(runs);
        out.Pad();
    }
    v.Finish();
    // Bounds that come to 0 or less still give a sprite of at least 1 x 1. These values replace
    // the size read by ParseSprites and are the ones its box is computed from.
    s.width = std::max(1, maskWidth);
    s.height = std::max(1, maskHeight);
}

}  // namespace gamepack
