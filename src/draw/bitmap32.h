#pragma once
// CBitmap32: the in-memory 32-bit image that run-time sprite frames,
// backgrounds and their masks are made from, and that their textures and
// saved images come from.
//
// A pixel is 4 bytes: red, green, blue, alpha (as a little-endian word,
// alpha in bits 24-31). Every constructor produces that order - from a
// colour, a gradient or decoded pixels alike - so an engine colour reaches
// the screen unchanged whichever way its bitmap was made. Rows top first,
// no padding. An invalid bitmap (a failed construction, or Free) holds no
// pixels and every operation leaves it alone.
#include <cstdint>
#include <memory>
#include <vector>

class CStream;
class IBitmap;

// Visible-pixel extents of a bitmap, inclusive.
struct BitmapBounds {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
};

class CBitmap32 {
public:
    // Reads a bitmap stream: version 800 (width, height, a plain nested
    // stream of the pixels) or 540 (valid flag; width, height and a
    // compressed nested stream of the pixels). Anything else, or pixel data
    // shorter than the size needs, gives an invalid bitmap.
    explicit CBitmap32(CStream* stream);
    // A copy.
    explicit CBitmap32(const CBitmap32* other);
    // The w x h rectangle of other at (x, y); invalid unless other is valid
    // and holds the whole rectangle.
    CBitmap32(const CBitmap32* other, int x, int y, int w, int h);
    // w x h (each at least 1) of an opaque engine colour.
    CBitmap32(int w, int h, uint32_t colour);
    // A w x h gradient from colour1 to colour2: kind 0 horizontal, 1
    // vertical, 2 rectangle, 3 ellipse, 4 double horizontal, 5 double
    // vertical; any other kind is opaque black.
    CBitmap32(int w, int h, uint32_t colour1, uint32_t colour2, int kind);
    // Opaque conversion of a 24- or 32-bit bitmap; then, when
    // removeBackground is set, RemoveBackground and (when smooth is set)
    // SmoothEdges.
    CBitmap32(IBitmap* bitmap, bool removeBackground, bool smooth);
    // The same keeping the alpha of a 32-bit bitmap.
    CBitmap32(IBitmap* bitmap, bool removeBackground, bool smooth, int);
    CBitmap32(IBitmap* bitmap, bool removeBackground, bool smooth, bool keepAlpha);
    CBitmap32(int, IBitmap* bitmap, bool removeBackground, bool smooth);
    virtual ~CBitmap32() = default;
    CBitmap32(const CBitmap32&) = delete;
    CBitmap32& operator=(const CBitmap32&) = delete;

    void Assign(const CBitmap32* other);
    // The colour of the bottom-left pixel becomes transparent everywhere it
    // occurs; then ImproveBoundary.
    void RemoveBackground();
    // Each transparent pixel takes 32 alpha from every neighbour (3 x 3,
    // clipped) that has at least 32.
    void SmoothEdges();
    // Transparent pixels take the colour (not the alpha) of their first
    // visible neighbour: left, right, above, below.
    void ImproveBoundary();
    void SetAlpha(int alpha);
    // Over the overlapping area: alpha = min(alpha, other's (r + g + b) / 3).
    void SetAlphaFromBitmap(const CBitmap32* other);
    // Nearest-neighbour resize to w x h (both positive and acceptable).
    void Stretch(int w, int h);
    // Extents of the pixels with alpha above 0: left > right when there is
    // none; all 0 for an invalid bitmap.
    BitmapBounds BoundingBox() const;
    // A new 24-bit (bytes 0, 1, 2 of each pixel) or 32-bit bitmap of the
    // same pixels; null when invalid.
    std::unique_ptr<IBitmap> CreateBitmap24() const;
    std::unique_ptr<IBitmap> CreateBitmap32() const;
    // Writes the bitmap stream (version 540).
    bool SaveToStream(CStream* stream) const;
    // Writes an 8-bit RGBA PNG file to the real path. False (with one line
    // on rel_csol) when it could not.
    bool SaveToFile(const char* path) const;

    bool IsValid() const { return m_valid; }
    int GetWidth() const { return m_width; }
    int GetHeight() const { return m_height; }
    // width x height x 4 bytes (empty when invalid).
    std::vector<uint8_t>& GetData() { return m_pixels; }
    const std::vector<uint8_t>& GetData() const { return m_pixels; }
    // Frees the pixels; the bitmap becomes invalid.
    void Free();

private:
    // Makes a valid w x h bitmap of zero pixels; false (invalid) when the
    // size is not acceptable.
    bool Allocate(int w, int h);
    void FromIBitmap(IBitmap* bitmap, bool keepAlpha, bool removeBackground, bool smooth);
    uint32_t Pixel(int x, int y) const;
    void SetPixel(int x, int y, uint32_t value);

    bool m_valid = false;
    int m_width = 0;
    int m_height = 0;
    std::vector<uint8_t> m_pixels;
};

struct QXTPageEntry;

// The pixels of a texture-page entry read back from its page: a bitmap of
// the entry's full size, transparent outside the part on the page, made
// without colour removal or smoothing. A page stored at reduced size holds
// its entries smaller than they are drawn; the bitmap is then smaller by
// the same whole factor, which `scale` receives. Null when the entry has
// no area on the page, its full size reduces to nothing (or to more than an
// image may hold), or the page cannot be read.
std::unique_ptr<CBitmap32> Bitmap32_ReadBackEntry(const QXTPageEntry& entry, int* scale);

namespace Graphics_Bitmap32 {
// Per channel b * t + a * (1 - t), rounded to nearest (halves to even), of
// two engine colours; no alpha.
uint32_t Color_Merge(uint32_t a, uint32_t b, double t);
}  // namespace Graphics_Bitmap32
