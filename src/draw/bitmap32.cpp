/*
 * Keeps images in memory as tightly packed rows of four bytes per pixel (red, green, blue, alpha),
 * builds them from streams, colours, gradients, decoded bitmaps or texture pages, edits them, and
 * writes them out as bitmaps, streams or PNG files. Constructors that fill in fresh pixels go
 * through Allocate, which drops the old image, checks the size and marks the bitmap valid last;
 * decoded bitmaps reach it through FromIBitmap. Operations that walk the pixels check m_valid
 * first, because width and height outlive a freed image. Pixels read as one word have red in bits
 * 0-7 and alpha in bits 24-31, which fits the byte order on little-endian machines.
 */
#include "draw/bitmap32.h"

#include <png.h>

#include <algorithm>
#include <cmath>
#include <csetjmp>
#include <cstring>

#include "data/memory_stream.h"
#include "image/image_decode.h"
#include "platform/files.h"
#include "render/screen_grab.h"
#include "render/texture.h"
#include "value/console.h"
#include "value/memory_manager.h"

namespace {

uint8_t Channel(uint32_t colour, int shift)
{
    return static_cast<uint8_t>(colour >> shift);
}

// An engine colour (red in bits 0-7) as an opaque pixel: bytes red, green,
// blue, 255.
uint32_t OpaquePixel(uint32_t colour)
{
    return 0xFF000000u | (colour & 0xFFFFFFu);
}

}  // namespace

// Blends each channel separately, t = 0 giving a and t = 1 giving b; bits 24-31 of the result stay
// 0. Halves round to the even number in the default rounding mode: 0 and 255 at t = 0.5 make
// 127.5, stored as 128.
uint32_t Graphics_Bitmap32::Color_Merge(uint32_t a, uint32_t b, double t)
{
    uint32_t result = 0;
    for (int shift = 0; shift <= 16; shift += 8) {
        const double value = Channel(b, shift) * t + Channel(a, shift) * (1.0 - t);
        result |= (static_cast<uint32_t>(std::nearbyint(value)) & 0xFFu) << shift;
    }
    return result;
}

// ---------------------------------------------------------------------------
// Construction

bool CBitmap32::Allocate(int w, int h)
{
    // The old image goes even when the new size is then refused, so a failed call leaves the
    // bitmap invalid. A successful one starts as transparent black, all bytes 0.
    Free();
    if (!ImageSizeAcceptable(w, h)) return false;
    m_pixels.assign(static_cast<size_t>(w) * static_cast<size_t>(h) * 4, 0);
    m_width = w;
    m_height = h;
    m_valid = true;
    return true;
}

void CBitmap32::Free()
{
    // Swapping with an empty vector gives the memory back, where clear() would keep the capacity.
    // m_width and m_height keep their old values.
    std::vector<uint8_t>().swap(m_pixels);
    m_valid = false;
}

// No range check: the caller keeps x and y inside a valid image. Copying the bytes avoids reading
// a 32-bit word through a byte pointer.
uint32_t CBitmap32::Pixel(int x, int y) const
{
    uint32_t value;
    std::memcpy(&value, &m_pixels[(static_cast<size_t>(y) * m_width + x) * 4], 4);
    return value;
}

void CBitmap32::SetPixel(int x, int y, uint32_t value)
{
    std::memcpy(&m_pixels[(static_cast<size_t>(y) * m_width + x) * 4], &value, 4);
}

// Accepts two layouts, told apart by the leading integer: 800 has the size and a plain pixel
// stream, 540 has a flag, the size and a compressed stream. Any other number reads nothing
// further.
CBitmap32::CBitmap32(CStream* stream)
{
    if (stream == nullptr) return;
    const int version = stream->ReadInteger();
    std::unique_ptr<CStream> pixels;
    int w = 0;
    int h = 0;
    if (version == 800) {
        w = stream->ReadInteger();
        h = stream->ReadInteger();
        pixels = stream->ReadStream();
    } else if (version == 540) {
        // SaveToStream writes false here for an invalid bitmap and ends the record there, so no
        // size or pixels may be read.
        if (!stream->ReadBoolean()) return;
        w = stream->ReadInteger();
        h = stream->ReadInteger();
        pixels = stream->ReadCompressedStream();
    } else {
        return;
    }
    // The pixel data must cover the stated size.
    if (pixels == nullptr || !Allocate(w, h)) return;
    // A 10 x 10 image needs at least 400 bytes; surplus bytes are ignored, while a shorter stream
    // drops the image rather than leaving it partly filled.
    if (pixels->GetSize() < static_cast<int64_t>(m_pixels.size())) {
        Free();
        return;
    }
    std::memcpy(m_pixels.data(), pixels->GetMemory(), m_pixels.size());
}

CBitmap32::CBitmap32(const CBitmap32* other)
{
    Assign(other);
}

CBitmap32::CBitmap32(const CBitmap32* other, int x, int y, int w, int h)
{
    // The rectangle must lie wholly inside the source; it is refused, not clipped. The sums are
    // made in 64 bits so that a large x + w cannot wrap round and pass the test. Allocate stands
    // last so it runs only for an accepted rectangle.
    if (other == nullptr || !other->m_valid || x < 0 || y < 0 || w <= 0 || h <= 0 ||
        static_cast<int64_t>(x) + w > other->m_width || static_cast<int64_t>(y) + h > other->m_height ||
        !Allocate(w, h)) {
        return;
    }
    for (int row = 0; row < h; ++row) {
        const uint8_t* in = &other->m_pixels[(static_cast<size_t>(y + row) * other->m_width + x) * 4];
        std::memcpy(&m_pixels[static_cast<size_t>(row) * w * 4], in, static_cast<size_t>(w) * 4);
    }
}

CBitmap32::CBitmap32(int w, int h, uint32_t colour)
{
    if (!Allocate(std::max(w, 1), std::max(h, 1))) return;
    const uint32_t pixel = OpaquePixel(colour);
    for (int y = 0; y < m_height; ++y)
        for (int x = 0; x < m_width; ++x) SetPixel(x, y, pixel);
}

CBitmap32::CBitmap32(int w, int h, uint32_t colour1, uint32_t colour2, int kind)
{
    w = std::max(w, 1);
    h = std::max(h, 1);
    // Painted as a 24-bit bitmap (bytes red, green, blue), then converted.
    std::unique_ptr<IBitmap> canvas = IBitmap::Create();
    canvas->SetPixelFormat(kPixelFormat24);
    canvas->SetWidth(w);
    canvas->SetHeight(h);
    uint8_t* row = nullptr;
    int stride = 0;
    uint8_t* first = canvas->LockBits(0, &row, &stride);
    if (first == nullptr) return;
    // t is the share of colour2. Canvas rows are stepped by the stride, which may be larger than w
    // x 3.
    auto paint = [&](int x, int y, double t) {
        const uint32_t c = Graphics_Bitmap32::Color_Merge(colour1, colour2, t);
        uint8_t* p = first + static_cast<size_t>(y) * stride + static_cast<size_t>(x) * 3;
        p[0] = Channel(c, 0);
        p[1] = Channel(c, 8);
        p[2] = Channel(c, 16);
    };
    const double half = std::min(w, h) / 2.0;
    switch (kind) {
        case 0:
        case 1:
        case 2:
        case 4:
        case 5:
            for (int y = 0; y < h; ++y) {
                for (int x = 0; x < w; ++x) {
                    double t = 0.0;
                    // The divisor is the full width, so colour2 itself is not reached: w = 4 gives
                    // 0, 0.25, 0.5 and 0.75.
                    if (kind == 0) t = static_cast<double>(x) / w;
                    if (kind == 1) t = static_cast<double>(y) / h;
                    // Distance to the nearest edge, so colour2 gathers in the middle: on a 4 x 4
                    // canvas half is 2, the border gets 0 and the inner four pixels get 0.5.
                    if (kind == 2) t = std::min({x, w - 1 - x, y, h - 1 - y}) / half;
                    if (kind == 4) t = std::min(x, w - 1 - x) / (w / 2.0);
                    if (kind == 5) t = std::min(y, h - 1 - y) / (h / 2.0);
                    paint(x, y, t);
                }
            }
            break;
        case 3:
            // Fills everything with colour1 first, since the corners lie outside even the largest
            // ellipse and would otherwise stay unpainted.
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x) paint(x, y, 0.0);
            // Rings shrinking inwards, each a step further towards colour2.
            for (int k = 0; k < half; ++k) {
                // Each ring is a filled ellipse painted over the previous one, so the order must
                // run from outside in. For 5 x 5, half is 2.5 and k = 0, 1, 2 gives t = 0, 0.4,
                // 0.8. Keeping k below half also keeps rx and ry above 0 for the divisions below.
                const double t = k / half;
                const double rx = (w - 2.0 * k) / 2.0;
                const double ry = (h - 2.0 * k) / 2.0;
                for (int y = k; y < h - k; ++y) {
                    for (int x = k; x < w - k; ++x) {
                        const double dx = x - w / 2.0;
                        const double dy = y - h / 2.0;
                        if (dx * dx / (rx * rx) + dy * dy / (ry * ry) <= 1.0) paint(x, y, t);
                    }
                }
            }
            break;
        default:
            break;  // nothing painted: opaque black
    }
    // Released before the conversion, because FromIBitmap takes a lock of its own on the same
    // canvas.
    canvas->UnlockBits(first);
    FromIBitmap(canvas.get(), false, false, false);
}

CBitmap32::CBitmap32(IBitmap* bitmap, bool removeBackground, bool smooth)
{
    FromIBitmap(bitmap, false, removeBackground, smooth);
}

// The unnamed int only selects this overload, which keeps the alpha whatever its value; a bool in
// that place selects the next constructor, where the value decides.
CBitmap32::CBitmap32(IBitmap* bitmap, bool removeBackground, bool smooth, int)
{
    FromIBitmap(bitmap, true, removeBackground, smooth);
}

CBitmap32::CBitmap32(IBitmap* bitmap, bool removeBackground, bool smooth, bool keepAlpha)
{
    FromIBitmap(bitmap, keepAlpha, removeBackground, smooth);
}

CBitmap32::CBitmap32(int, IBitmap* bitmap, bool removeBackground, bool smooth)
{
    FromIBitmap(bitmap, false, removeBackground, smooth);
}

void CBitmap32::FromIBitmap(IBitmap* bitmap, bool keepAlpha, bool removeBackground, bool smooth)
{
    if (bitmap == nullptr) return;
    const int format = bitmap->GetPixelFormat();
    // Keeping the alpha needs a 32-bit source; otherwise 24-bit will do too. A refusal here comes
    // before Allocate, so it leaves the present image untouched.
    if (format != kPixelFormat32 && (keepAlpha || format != kPixelFormat24)) return;
    uint8_t* row = nullptr;
    int stride = 0;
    uint8_t* first = bitmap->LockBits(0, &row, &stride);
    // The lock may have succeeded when the allocation fails, so it has to be released on this path
    // as well.
    if (first == nullptr || !Allocate(bitmap->GetWidth(), bitmap->GetHeight())) {
        if (first != nullptr) bitmap->UnlockBits(first);
        return;
    }
    const int bytes = format == kPixelFormat24 ? 3 : 4;
    for (int y = 0; y < m_height; ++y) {
        // Source rows are found by stride because they may be padded; the rows of m_pixels never
        // are.
        const uint8_t* in = first + static_cast<size_t>(y) * stride;
        uint8_t* out = &m_pixels[static_cast<size_t>(y) * m_width * 4];
        if (keepAlpha) {
            std::memcpy(out, in, static_cast<size_t>(m_width) * 4);
            continue;
        }
        for (int x = 0; x < m_width; ++x, in += bytes, out += 4) {
            out[0] = in[0];
            out[1] = in[1];
            out[2] = in[2];
            out[3] = 255;
        }
    }
    bitmap->UnlockBits(first);
    // Runs after the copy since it works on the finished pixels. Smoothing without background
    // removal has no effect.
    if (removeBackground) {
        RemoveBackground();
        if (smooth) SmoothEdges();
    }
}

// ---------------------------------------------------------------------------
// Edits

void CBitmap32::Assign(const CBitmap32* other)
{
    // Without this test, Free would empty the source before it was copied.
    if (other == this) return;
    Free();
    if (other == nullptr) return;
    m_valid = other->m_valid;
    m_width = other->m_width;
    m_height = other->m_height;
    m_pixels = other->m_pixels;
}

void CBitmap32::RemoveBackground()
{
    if (!m_valid) return;
    // The first pixel of the last row supplies the background colour. Matching ignores alpha, and
    // storing the key with a zero top byte makes the pixel transparent; an image of one colour
    // disappears entirely.
    const uint32_t key = Pixel(0, m_height - 1) & 0xFFFFFFu;
    for (int y = 0; y < m_height; ++y)
        for (int x = 0; x < m_width; ++x)
            if ((Pixel(x, y) & 0xFFFFFFu) == key) SetPixel(x, y, key);
    ImproveBoundary();
}

// Gives transparent pixels the colour of a visible neighbour, tried left, right, above, then
// below, so that filtered drawing does not blend the removed colour into the edges. Alpha stays 0,
// so a recoloured pixel does not count as visible and the colour spreads by one pixel only, even
// though the image is changed in place.
void CBitmap32::ImproveBoundary()
{
    if (!m_valid) return;
    auto visible = [&](int x, int y) { return (Pixel(x, y) >> 24) != 0; };
    for (int y = 0; y < m_height; ++y) {
        for (int x = 0; x < m_width; ++x) {
            const uint32_t pixel = Pixel(x, y);
            if ((pixel >> 24) != 0) continue;
            int nx = -1;
            int ny = -1;
            if (x > 0 && visible(x - 1, y)) {
                nx = x - 1, ny = y;
            } else if (x < m_width - 1 && visible(x + 1, y)) {
                nx = x + 1, ny = y;
            } else if (y > 0 && visible(x, y - 1)) {
                nx = x, ny = y - 1;
            } else if (y < m_height - 1 && visible(x, y + 1)) {
                nx = x, ny = y + 1;
            }
            if (nx >= 0) SetPixel(x, y, Pixel(nx, ny) & 0xFFFFFFu);
        }
    }
}

// Every transparent pixel takes 32 off the alpha of each neighbour, diagonals included, and the
// losses add up: an opaque pixel on a straight edge touches three and ends at 255 - 96 = 159.
void CBitmap32::SmoothEdges()
{
    if (!m_valid) return;
    for (int y = 0; y < m_height; ++y) {
        for (int x = 0; x < m_width; ++x) {
            if ((Pixel(x, y) >> 24) != 0) continue;
            for (int ny = std::max(y - 1, 0); ny <= std::min(y + 1, m_height - 1); ++ny) {
                for (int nx = std::max(x - 1, 0); nx <= std::min(x + 1, m_width - 1); ++nx) {
                    const uint32_t pixel = Pixel(nx, ny);
                    const uint32_t alpha = pixel >> 24;
                    // Alpha below 32 is left alone, which prevents wrapping below 0. An opaque
                    // pixel therefore stops at 31 and is not mistaken for a transparent one later
                    // in the scan.
                    if (alpha >= 32) SetPixel(nx, ny, (pixel & 0xFFFFFFu) | (alpha - 32) << 24);
                }
            }
        }
    }
}

void CBitmap32::SetAlpha(int alpha)
{
    if (!m_valid) return;
    // Byte 3 of each pixel is its alpha. Only the low eight bits of the argument are stored, so
    // 256 becomes 0.
    for (size_t i = 3; i < m_pixels.size(); i += 4) m_pixels[i] = static_cast<uint8_t>(alpha);
}

// Uses the other image's brightness as a mask over the area both share; pixels outside it keep
// their alpha.
void CBitmap32::SetAlphaFromBitmap(const CBitmap32* other)
{
    if (!m_valid || other == nullptr || !other->m_valid) return;
    const int w = std::min(m_width, other->m_width);
    const int h = std::min(m_height, other->m_height);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const uint32_t source = other->Pixel(x, y);
            const uint32_t grey = (Channel(source, 0) + Channel(source, 8) + Channel(source, 16)) / 3;
            const uint32_t pixel = Pixel(x, y);
            // The mask can lower alpha but not raise it. A source of 255, 128, 0 has grey 127:
            // alpha 255 drops to 127, while alpha 100 stays.
            const uint32_t alpha = std::min(pixel >> 24, grey);
            SetPixel(x, y, (pixel & 0xFFFFFFu) | alpha << 24);
        }
    }
}

// Nearest-pixel scaling into a separate buffer, since the old pixels are read until the end. An
// unacceptable size leaves the image as it was.
void CBitmap32::Stretch(int w, int h)
{
    if (!m_valid || (w == m_width && h == m_height) || !ImageSizeAcceptable(w, h)) return;
    std::vector<uint8_t> stretched(static_cast<size_t>(w) * static_cast<size_t>(h) * 4);
    for (int i = 0; i < h; ++i) {
        const int sy = static_cast<int>(static_cast<int64_t>(i) * m_height / h);
        for (int j = 0; j < w; ++j) {
            // Rounds down, so the index stays below m_width: going from 2 to 4 columns reads 0, 0,
            // 1, 1. The 64-bit product cannot overflow on large sizes.
            const int sx = static_cast<int>(static_cast<int64_t>(j) * m_width / w);
            std::memcpy(&stretched[(static_cast<size_t>(i) * w + j) * 4],
                        &m_pixels[(static_cast<size_t>(sy) * m_width + sx) * 4], 4);
        }
    }
    m_pixels.swap(stretched);
    m_width = w;
    m_height = h;
}

BitmapBounds CBitmap32::BoundingBox() const
{
    BitmapBounds box;
    if (!m_valid || m_width <= 0 || m_height <= 0) return box;
    // Starts at the far corner so that any visible pixel pulls left and top inwards. Right and
    // bottom are inclusive, and any alpha above 0 counts as visible.
    box.left = m_width - 1;
    box.top = m_height - 1;
    for (int y = 0; y < m_height; ++y) {
        for (int x = 0; x < m_width; ++x) {
            if ((Pixel(x, y) >> 24) == 0) continue;
            box.left = std::min(box.left, x);
            box.top = std::min(box.top, y);
            box.right = std::max(box.right, x);
            box.bottom = std::max(box.bottom, y);
        }
    }
    return box;
}

// ---------------------------------------------------------------------------
// Conversions out

namespace {

std::unique_ptr<IBitmap> CopyOut(const std::vector<uint8_t>& pixels, int w, int h, int format)
{
    std::unique_ptr<IBitmap> bitmap = IBitmap::Create();
    bitmap->SetPixelFormat(format);
    bitmap->SetWidth(w);
    bitmap->SetHeight(h);
    uint8_t* row = nullptr;
    int stride = 0;
    uint8_t* first = bitmap->LockBits(0, &row, &stride);
    if (first == nullptr) return nullptr;
    const int bytes = format == kPixelFormat24 ? 3 : 4;
    for (int y = 0; y < h; ++y) {
        const uint8_t* in = &pixels[static_cast<size_t>(y) * w * 4];
        uint8_t* out = first + static_cast<size_t>(y) * stride;
        // Copying three bytes for the 24-bit format drops the alpha; the channel order stays the
        // same.
        for (int x = 0; x < w; ++x, in += 4, out += bytes) std::memcpy(out, in, static_cast<size_t>(bytes));
    }
    bitmap->UnlockBits(first);
    return bitmap;
}

}  // namespace

std::unique_ptr<IBitmap> CBitmap32::CreateBitmap24() const
{
    return m_valid ? CopyOut(m_pixels, m_width, m_height, kPixelFormat24) : nullptr;
}

std::unique_ptr<IBitmap> CBitmap32::CreateBitmap32() const
{
    return m_valid ? CopyOut(m_pixels, m_width, m_height, kPixelFormat32) : nullptr;
}

bool CBitmap32::SaveToStream(CStream* stream) const
{
    if (stream == nullptr) return false;
    // Writes the 540 layout that the stream constructor reads back. An invalid bitmap is saved as
    // just the number and a false flag, and that counts as success.
    stream->WriteInteger(540);
    stream->WriteBoolean(m_valid);
    if (!m_valid) return true;
    stream->WriteInteger(m_width);
    stream->WriteInteger(m_height);
    CStream pixels;
    pixels.Write(m_pixels.data(), static_cast<int>(m_pixels.size()));
    return stream->WriteCompressedStream(&pixels);
}

namespace {

void PngWriteError(png_structp png, png_const_charp)
{
    // libpng requires that its error handler does not return; the jump lands at the setjmp in
    // WritePng with a non-zero value.
    png_longjmp(png, 1);
}

// Given to libpng so that warnings are dropped instead of going to its default handler, which
// prints them.
void PngWriteWarning(png_structp, png_const_charp) {}

// The stages of a PNG write, each with its own failure line.
enum PngStage { kInitIo, kHeader, kBytes, kEnd };

// libpng writes through the open file; a write it cannot complete is a
// libpng error, as it is with the library's own file output.
void PngWriteData(png_structp png, png_bytep data, png_size_t length)
{
    if (!static_cast<platform::File*>(png_get_io_ptr(png))->Write(data, length)) png_error(png, "Write Error");
}

void PngFlushData(png_structp png)
{
    static_cast<platform::File*>(png_get_io_ptr(png))->Flush();
}

// Writes the rows through libpng; the caller owns the file.
bool WritePng(platform::File& file, png_structp png, png_infop info, png_bytep* rows, int w, int h)
{
    // Volatile because it changes between setjmp and a possible longjmp; an ordinary local would
    // have an indeterminate value after the jump.
    volatile PngStage stage = kInitIo;
    // Must come before the libpng calls below, whose errors jump back here. The rows and the file
    // belong to SaveToFile, so the jump skips no destructor in this function.
    if (setjmp(png_jmpbuf(png)) != 0) {
        // Indexed by PngStage, so the lines must keep the order of its enumerators.
        static const char* const kLines[] = {
            "[write_png_file] Error during init_io\n",
            "[write_png_file] Error during writing header\n",
            "[write_png_file] Error during writing bytes\n",
            "[write_png_file] Error during end of write\n",
        };
        rel_csol->Output("%s", kLines[stage]);
        return false;
    }
    png_set_write_fn(png, &file, PngWriteData, PngFlushData);
    stage = kHeader;
    png_set_IHDR(png, info, static_cast<png_uint_32>(w), static_cast<png_uint_32>(h), 8, PNG_COLOR_TYPE_RGB_ALPHA,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    stage = kBytes;
    png_write_image(png, rows);
    stage = kEnd;
    png_write_end(png, nullptr);
    return true;
}

}  // namespace

bool CBitmap32::SaveToFile(const char* path) const
{
    if (!m_valid || path == nullptr) return false;
    std::vector<png_bytep> rows(static_cast<size_t>(m_height));
    for (int y = 0; y < m_height; ++y) {
        // The row table points straight into m_pixels, whose four-byte layout is what the RGBA
        // header promises. The cast is needed because libpng takes non-const rows.
        rows[static_cast<size_t>(y)] = const_cast<png_bytep>(&m_pixels[static_cast<size_t>(y) * m_width * 4]);
    }
    platform::File file;
    if (!file.Open(path, platform::OpenMode::Write)) {
        rel_csol->Output("[write_png_file] File %s could not be opened for writing\n", path);
        return false;
    }
    bool ok = false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, PngWriteError, PngWriteWarning);
    png_infop info = png == nullptr ? nullptr : png_create_info_struct(png);
    if (png == nullptr) {
        rel_csol->Output("%s", "[write_png_file] png_create_write_struct failed\n");
    } else if (info == nullptr) {
        rel_csol->Output("%s", "[write_png_file] png_create_info_struct failed\n");
    } else {
        ok = WritePng(file, png, info, rows.data(), m_width, m_height);
    }
    // Reached on each path after the file is open; libpng accepts a null write structure here.
    png_destroy_write_struct(&png, info != nullptr ? &info : nullptr);
    // Close comes first in the test so that the file is closed even after a failed write, and a
    // failing close also makes the save fail.
    return file.Close() && ok;
}

// Rebuilds the whole picture from its cropped area on a texture page: the area goes back to its
// offset and the rest stays transparent. Sizes must be positive, which also guards the division
// below. scale is written only on success.
std::unique_ptr<CBitmap32> Bitmap32_ReadBackEntry(const QXTPageEntry& e, int* scale)
{
    if (e.width <= 0 || e.height <= 0 || e.fullWidth <= 0 || e.fullHeight <= 0) return nullptr;
    // A cropped width of 0 (drawn as 1) reads as not reduced.
    const int reduced = std::max(1, e.cropWidth / e.width);
    // The factor taken from the widths serves both axes. With cropWidth 200 and width 100 it is 2,
    // so a full width of 256 becomes 128 and an xOffset of 20 becomes 10.
    const int width = e.fullWidth / reduced, height = e.fullHeight / reduced;
    if (!ImageSizeAcceptable(width, height)) return nullptr;
    uint8_t* grabbed = Graphics::Texture_GrabRect(GR_Texture_Get(e.texture), e.x, e.y, e.width, e.height);
    if (grabbed == nullptr) return nullptr;
    std::vector<uint8_t> pixels(static_cast<size_t>(width) * static_cast<size_t>(height) * 4, 0);
    const int left = e.xOffset / reduced, top = e.yOffset / reduced;
    for (int row = 0; row < e.height; ++row) {
        const int y = top + row;
        // Offsets can push part of the area outside the canvas; those pixels are skipped, as
        // writing them would run past the buffer or into another row.
        if (y < 0 || y >= height) continue;
        for (int col = 0; col < e.width; ++col) {
            const int x = left + col;
            if (x < 0 || x >= width) continue;
            std::memcpy(&pixels[(static_cast<size_t>(y) * width + x) * 4],
                        grabbed + (static_cast<size_t>(row) * e.width + col) * 4, 4);
        }
    }
    // The grabbed buffer is ours to release, and nothing below needs it once the pixels are
    // copied.
    MemoryManager::Free(grabbed);
    std::unique_ptr<IBitmapLoader> loader = IBitmapLoader::Create(pixels.data(), width, height);
    std::unique_ptr<IBitmap> image = loader->GetFrameCount() > 0 ? loader->Create(0) : nullptr;
    if (image == nullptr) return nullptr;
    // The last argument keeps the alpha, without which the empty surroundings would turn opaque;
    // it also means that only a 32-bit image yields a valid bitmap.
    auto bitmap = std::make_unique<CBitmap32>(image.get(), false, false, true);
    if (!bitmap->IsValid()) return nullptr;
    *scale = reduced;
    return bitmap;
}
