#include "image/png_read.h"

#include <png.h>

#include <algorithm>
#include <csetjmp>
#include <cstring>
#include <vector>

#include "image/image_decode.h"
#include "value/console.h"

int g_TextureScale = 1;

namespace {

// Deflate cannot expand data by more than about 1032 to 1; an image whose
// filtered rows need more than this many bytes per byte of file is cut
// short or corrupt, and is refused before its pixels are allocated.
constexpr uint64_t kMaxInflateRatio = 1100;
constexpr uint64_t kInflateSlack = 65536;

// The bytes libpng reads, with a cursor that never passes their end.
struct MemorySource {
    const uint8_t* data = nullptr;
    size_t length = 0;
    size_t at = 0;
};

void ReadFromMemory(png_structp png, png_bytep out, png_size_t count)
{
    auto* source = static_cast<MemorySource*>(png_get_io_ptr(png));
    if (count > source->length - source->at) png_error(png, "the data ends early");
    std::memcpy(out, source->data + source->at, count);
    source->at += count;
}

// libpng reports through these instead of writing to stderr; an error ends
// the decode through the jump set before it.
void OnError(png_structp png, png_const_charp /*message*/)
{
    png_longjmp(png, 1);
}

void OnWarning(png_structp /*png*/, png_const_charp /*message*/) {}

// The held decode.
struct Decode {
    bool held = false;
    std::vector<uint8_t> pixels;
};
Decode g_decode;

// libpng's structures for one read, released on every way out.
struct PngRead {
    png_structp png = nullptr;
    png_infop info = nullptr;
    MemorySource source;

    PngRead(const void* data, size_t length)
    {
        source.data = static_cast<const uint8_t*>(data);
        source.length = length;
        png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, OnError, OnWarning);
        if (png != nullptr) info = png_create_info_struct(png);
        if (info != nullptr) {
            png_set_read_fn(png, &source, ReadFromMemory);
            png_set_user_limits(png, kMaxPNGSide, kMaxPNGSide);
        }
    }
    ~PngRead() { png_destroy_read_struct(&png, info != nullptr ? &info : nullptr, nullptr); }
    PngRead(const PngRead&) = delete;
    PngRead& operator=(const PngRead&) = delete;

    bool ok() const { return info != nullptr; }
};

bool HasSignature(const void* data, size_t length)
{
    return data != nullptr && length >= 8 && png_sig_cmp(static_cast<png_const_bytep>(data), 0, 8) == 0;
}

// Reads the header into (width, height). Runs under the caller's jump.
bool CheckHeader(PngRead& r, png_uint_32* width, png_uint_32* height)
{
    png_read_info(r.png, r.info);
    *width = png_get_image_width(r.png, r.info);
    *height = png_get_image_height(r.png, r.info);
    if (*width == 0 || *height == 0 || *width > kMaxPNGSide || *height > kMaxPNGSide) return false;
    if (uint64_t{*width} * *height > kMaxPNGPixels) return false;
    // The filtered rows as stored (a filter byte each), against what the
    // compressed bytes could ever hold.
    const uint64_t bits = uint64_t{*width} * png_get_bit_depth(r.png, r.info) * png_get_channels(r.png, r.info);
    const uint64_t stored = uint64_t{*height} * (1 + (bits + 7) / 8);
    return stored <= uint64_t{r.source.length} * kMaxInflateRatio + kInflateSlack;
}

// Asks for 8-bit RGBA rows whatever the image stores; false when the rows
// would still not be width * 4 bytes. Runs under the caller's jump.
bool SetRGBA(PngRead& r, png_uint_32 width, int* passes)
{
    const int colourType = png_get_color_type(r.png, r.info);
    const int bitDepth = png_get_bit_depth(r.png, r.info);
    const bool transparency = png_get_valid(r.png, r.info, PNG_INFO_tRNS) != 0;
    if (colourType == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(r.png);
    if (colourType == PNG_COLOR_TYPE_GRAY && bitDepth < 8) png_set_expand_gray_1_2_4_to_8(r.png);
    if (transparency) png_set_tRNS_to_alpha(r.png);
    if (bitDepth == 16) png_set_scale_16(r.png);
    if (colourType == PNG_COLOR_TYPE_GRAY || colourType == PNG_COLOR_TYPE_GRAY_ALPHA) png_set_gray_to_rgb(r.png);
    if ((colourType & PNG_COLOR_MASK_ALPHA) == 0 && !transparency) png_set_filler(r.png, 0xFF, PNG_FILLER_AFTER);
    *passes = png_set_interlace_handling(r.png);
    png_read_update_info(r.png, r.info);
    return png_get_rowbytes(r.png, r.info) == size_t{width} * 4;
}

// Decodes the whole image as 8-bit RGBA into g_decode.pixels. The jump
// buffer is set here: nothing below it owns anything a jump could skip.
bool DecodeRGBA(PngRead& r, std::vector<png_bytep>& rows, int* outWidth, int* outHeight)
{
    if (setjmp(png_jmpbuf(r.png)) != 0) return false;
    png_uint_32 width = 0;
    png_uint_32 height = 0;
    int passes = 0;
    if (!CheckHeader(r, &width, &height) || !SetRGBA(r, width, &passes)) return false;

    g_decode.pixels.resize(size_t{width} * height * 4);
    rows.resize(height);
    for (png_uint_32 y = 0; y < height; ++y) rows[y] = g_decode.pixels.data() + size_t{y} * width * 4;
    png_read_image(r.png, rows.data());
    // Through the end chunk, so that a file cut anywhere is refused.
    png_read_end(r.png, nullptr);
    *outWidth = static_cast<int>(width);
    *outHeight = static_cast<int>(height);
    return true;
}

// The rows of a banded decode; owned outside the jump.
struct Bands {
    std::vector<uint8_t> pixels;
    std::vector<png_bytep> rows;
};

// Decodes a non-interlaced image band by band (see ReadPNGBands). The jump
// buffer is set here, as in DecodeRGBA.
PNGBands DecodeBands(PngRead& r, Bands& bands, const PNGBandSink& sink)
{
    if (setjmp(png_jmpbuf(r.png)) != 0) return PNGBands::Refused;
    png_uint_32 width = 0;
    png_uint_32 height = 0;
    int passes = 0;
    if (!CheckHeader(r, &width, &height) || !SetRGBA(r, width, &passes)) return PNGBands::Refused;
    if (passes != 1) return PNGBands::NotBanded;
    const png_uint_32 bandRows = std::min<png_uint_32>(height, kPNGBandRows);
    bands.pixels.resize(size_t{width} * bandRows * 4);
    bands.rows.resize(bandRows);
    for (png_uint_32 y = 0; y < bandRows; ++y) bands.rows[y] = bands.pixels.data() + size_t{y} * width * 4;
    if (!sink.begin(static_cast<int>(width), static_cast<int>(height))) return PNGBands::Refused;
    for (png_uint_32 first = 0; first < height; first += bandRows) {
        const png_uint_32 count = std::min(bandRows, height - first);
        png_read_rows(r.png, bands.rows.data(), nullptr, count);
        sink.rows(bands.pixels.data(), static_cast<int>(first), static_cast<int>(count));
    }
    // Through the end chunk, so that a file cut anywhere is refused.
    png_read_end(r.png, nullptr);
    return PNGBands::Done;
}

void Refuse(int* width, int* height)
{
    if (width != nullptr) *width = -1;
    if (height != nullptr) *height = -1;
}

}  // namespace

uint8_t* ReadPNGFile(const void* data, size_t length, int* width, int* height, bool useTextureScale)
{
    // The held decode's pixels are in use until FreePNGFile: they are neither
    // replaced nor handed out again (the same buffer may hold new data).
    if (g_decode.held) {
        Refuse(width, height);
        return nullptr;
    }
    if (!HasSignature(data, length)) {
        dbg_csol->Output("%s", "Not a PNG\n");
        dbg_csol->Output("%s", "ReadPNG :: a PNG error occured\n");
        Refuse(width, height);
        return nullptr;
    }
    int w = 0;
    int h = 0;
    bool decoded = false;
    {
        PngRead r(data, length);
        std::vector<png_bytep> rows;
        decoded = r.ok() && DecodeRGBA(r, rows, &w, &h);
    }
    if (!decoded) {
        dbg_csol->Output("%s", "ReadPNG :: a PNG error occured\n");
        FreePNGFile();
        Refuse(width, height);
        return nullptr;
    }
    // Scale 2 or 3 halves once, 4 to 7 twice, and so on.
    if (useTextureScale) {
        for (int scale = g_TextureScale; scale >= 2 && w >= 2 && h >= 2; scale >>= 1) {
            HalfTextureRGBA(w / 2, h / 2, g_decode.pixels.data(), w, h, g_decode.pixels.data());
            w /= 2;
            h /= 2;
        }
        g_decode.pixels.resize(size_t(w) * size_t(h) * 4);
    }
    g_decode.held = true;
    if (width != nullptr) *width = w;
    if (height != nullptr) *height = h;
    return g_decode.pixels.data();
}

PNGBands ReadPNGBands(const void* data, size_t length, const PNGBandSink& sink)
{
    if (!HasSignature(data, length)) {
        dbg_csol->Output("%s", "Not a PNG\n");
        dbg_csol->Output("%s", "ReadPNG :: a PNG error occured\n");
        return PNGBands::Refused;
    }
    PngRead r(data, length);
    Bands bands;
    const PNGBands result = r.ok() ? DecodeBands(r, bands, sink) : PNGBands::Refused;
    if (result == PNGBands::Refused) dbg_csol->Output("%s", "ReadPNG :: a PNG error occured\n");
    return result;
}

void FreePNGFile()
{
    g_decode.held = false;
    std::vector<uint8_t>().swap(g_decode.pixels);
}

bool PNGDecodeHeld()
{
    return g_decode.held;
}

bool ReadPNGSize(const void* data, size_t length, int* width, int* height)
{
    Refuse(width, height);
    if (!HasSignature(data, length)) return false;
    PngRead r(data, length);
    if (!r.ok()) return false;
    png_uint_32 w = 0;
    png_uint_32 h = 0;
    if (setjmp(png_jmpbuf(r.png)) != 0) return false;
    if (!CheckHeader(r, &w, &h)) return false;
    if (width != nullptr) *width = static_cast<int>(w);
    if (height != nullptr) *height = static_cast<int>(h);
    return true;
}
