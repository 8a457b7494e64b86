/*
 * Decodes JPEG, GIF and PNG data into blocks of four bytes per pixel from the engine allocator,
 * shrinks textures, and holds bitmaps that convert to and from BMP data. The decoders first set
 * the caller's size to -1, test the claimed size against set limits before allocating for it, and
 * return either a block the caller owns or null. TBitmap owns one block, a small header followed
 * by the pixels with the top row first, and drops it when its shape outgrows it. BitmapLoader
 * keeps one such block per frame and gives each bitmap it creates a copy.
 */
#include "image/image_decode.h"

// jpeglib.h needs size_t and FILE declared before it.
#include <cstdio>
#include <jpeglib.h>
#include <gif_lib.h>

#include <algorithm>
#include <climits>
#include <csetjmp>
#include <cstring>
#include <vector>

#include "data/memory_stream.h"
#include "image/png_read.h"
#include "value/console.h"
#include "value/memory_manager.h"

bool ImageSizeAcceptable(int64_t width, int64_t height)
{
    // The sides are tested before the product, so a negative value is not turned into a huge
    // unsigned one and the multiplication cannot overflow.
    return width > 0 && height > 0 && width <= kMaxPNGSide && height <= kMaxPNGSide &&
           static_cast<uint64_t>(width) * static_cast<uint64_t>(height) <= kMaxPNGPixels;
}

namespace {

// A decoder allocates for the size its header claims, so that size is
// checked against what the data could hold first: a few bytes claiming a
// huge image are refused before anything is allocated. Images of up to
// kSmallImagePixels pass whatever their length.
constexpr uint64_t kSmallImagePixels = uint64_t{1} << 16;
// A GIF code has at most 12 bits and stands for at most 4096 pixels.
constexpr uint64_t kGifPixelsPerByte = 4096 * 8 / 12 + 1;
// A JPEG codes every 8x8 block of its image with at least one bit (its DC
// value); real encoders spend two or more.
constexpr uint64_t kJpegPixelsPerByte = 64 * 8;

// Each byte of data buys pixelsPerByte pixels on top of the small allowance. For 100 bytes of GIF
// that is 100 * 2731 + 65536 = 338636 pixels, so a 500 x 500 screen (250000) fits the data and a
// 600 x 600 one (360000) does not.
bool SizeFitsData(int64_t width, int64_t height, size_t length, uint64_t pixelsPerByte)
{
    if (!ImageSizeAcceptable(width, height)) return false;
    // Any length past kMaxPNGPixels holds every acceptable size; the clamp
    // keeps the product from overflowing.
    const uint64_t room = std::min<uint64_t>(length, kMaxPNGPixels) * pixelsPerByte + kSmallImagePixels;
    return static_cast<uint64_t>(width) * static_cast<uint64_t>(height) <= room;
}

uint8_t* AllocPixels(int width, int height)
{
    // The sides are widened before they are multiplied, so the byte count is not limited to an
    // int. A negative side would become an enormous count, so callers must pass a checked size.
    return static_cast<uint8_t*>(
        MemoryManager::Alloc(static_cast<size_t>(width) * static_cast<size_t>(height) * 4, __FILE__, __LINE__, true));
}

// Either pointer may be null. The decoders call this with -1 on entry and with the real size only
// on success, so a failed decode leaves -1 in both.
void SetSize(int* width, int* height, int w, int h)
{
    if (width != nullptr) *width = w;
    if (height != nullptr) *height = h;
}

// ---------------------------------------------------------------------------
// JPEG

// The memory source: all the data is the one input buffer. Asked for more,
// it supplies an end-of-image marker (so the decoder stops) and notes that
// the data ran out, which fails the decode.
struct JpegMemorySource {
    // Must stay the first member: the library keeps a pointer to it in cinfo->src, and the
    // callbacks cast that pointer back to the whole struct.
    jpeg_source_mgr pub;
    // Set by the fill and skip callbacks and tested by DecodeJpeg, since the library itself
    // carries on after the supplied marker.
    bool ranOut;
};

// Kept in static storage because the library goes on reading these bytes after JpegFillInput has
// returned.
const JOCTET kEndOfImage[2] = {0xFF, JPEG_EOI};

// The buffer is already set up by jpeg_memory_src and is not owned by the source, so starting and
// ending need no work. The library still calls both, so the pointers must be valid.
void JpegInitSource(j_decompress_ptr) {}
void JpegTermSource(j_decompress_ptr) {}

boolean JpegFillInput(j_decompress_ptr cinfo)
{
    auto* source = reinterpret_cast<JpegMemorySource*>(cinfo->src);
    source->ranOut = true;
    source->pub.next_input_byte = kEndOfImage;
    source->pub.bytes_in_buffer = 2;
    // TRUE tells the library that there are bytes to read. FALSE would mean a suspended source, to
    // be resumed when more data arrives, and none will.
    return TRUE;
}

void JpegSkipInput(j_decompress_ptr cinfo, long count)
{
    auto* source = reinterpret_cast<JpegMemorySource*>(cinfo->src);
    // Tested while the count is still signed; a negative one cast to size_t would look like a skip
    // past the end.
    if (count <= 0) return;
    if (static_cast<size_t>(count) > source->pub.bytes_in_buffer) {
        // A skip past the end stops there; the next read finds no data.
        source->pub.next_input_byte += source->pub.bytes_in_buffer;
        source->pub.bytes_in_buffer = 0;
        source->ranOut = true;
        return;
    }
    source->pub.next_input_byte += count;
    source->pub.bytes_in_buffer -= static_cast<size_t>(count);
}

// Library errors jump back to the decode instead of ending the process.
struct JpegErrorManager {
    // Must stay the first member, because JpegErrorExit casts the library's err pointer back to
    // this struct.
    jpeg_error_mgr pub;
    jmp_buf jump;
};

// The library requires that this handler does not return. The jump makes the setjmp in DecodeJpeg
// return 1, which ends the decode with false. A longjmp runs no destructors, so DecodeJpeg must
// keep only plain locals after its setjmp.
void JpegErrorExit(j_common_ptr cinfo)
{
    longjmp(reinterpret_cast<JpegErrorManager*>(cinfo->err)->jump, 1);
}

// Replaces the library's default, which prints its messages to stderr.
void JpegOutputMessage(j_common_ptr) {}

// One JPEG decode. Whatever a jump out of the library must find is kept
// here, in memory the library's callers can reach, not in locals.
struct JpegJob {
    jpeg_decompress_struct cinfo;
    JpegErrorManager error;
    // Stored here as soon as the block exists, so ReadJPEGFile can still free it when an error
    // jumps out halfway through the rows.
    uint8_t* pixels = nullptr;
    int width = 0;
    int height = 0;
};

// Runs the decode; false on any failure (the caller frees job.pixels).
bool DecodeJpeg(JpegJob& job, const void* data, size_t length)
{
    jpeg_decompress_struct& cinfo = job.cinfo;
    // A library error in any call below comes back to this line with 1. Only the return follows,
    // so no local changed since then is read.
    if (setjmp(job.error.jump) != 0) return false;
    jpeg_memory_src(&cinfo, data, length);
    auto* source = reinterpret_cast<JpegMemorySource*>(cinfo.src);
    int header;
    // JPEG data may begin with a stream that holds only tables. The library remembers those
    // tables, so reading goes on until an image header turns up or the data runs out.
    do {
        header = jpeg_read_header(&cinfo, FALSE);
    } while (header == JPEG_HEADER_TABLES_ONLY && !source->ranOut);
    if (header != JPEG_HEADER_OK || source->ranOut) return false;
    // Checked before decompression starts: progressive data makes the
    // library allocate for the whole image there.
    if (!SizeFitsData(cinfo.image_width, cinfo.image_height, length, kJpegPixelsPerByte)) return false;
    if (cinfo.num_components != 1 && cinfo.num_components != 3 && cinfo.num_components != 4) return false;

    jpeg_start_decompress(&cinfo);
    const int components = cinfo.output_components;
    // The output size and component count are what the buffers and the row loop really use, so
    // they are checked in their own right and not taken from the header check above.
    if (!ImageSizeAcceptable(cinfo.output_width, cinfo.output_height) ||
        (components != 1 && components != 3 && components != 4)) {
        return false;
    }
    job.width = static_cast<int>(cinfo.output_width);
    job.height = static_cast<int>(cinfo.output_height);
    job.pixels = AllocPixels(job.width, job.height);
    if (job.pixels == nullptr) return false;
    // The row buffer belongs to the decompressor and goes with it.
    JSAMPARRAY row = (*cinfo.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&cinfo), JPOOL_IMAGE,
                                               cinfo.output_width * static_cast<JDIMENSION>(components), 1);
    while (cinfo.output_scanline < cinfo.output_height) {
        // Taken before the read, because jpeg_read_scanlines advances output_scanline.
        const size_t y = cinfo.output_scanline;
        if (jpeg_read_scanlines(&cinfo, row, 1) != 1) return false;
        uint8_t* out = job.pixels + y * static_cast<size_t>(job.width) * 4;
        const JSAMPLE* in = row[0];
        // Widens each row to four bytes per pixel: a grey value fills all three colours, three
        // components get an opaque alpha, and four components are copied unchanged, the fourth
        // landing in the alpha place.
        for (int x = 0; x < job.width; ++x, out += 4) {
            if (components == 1) {
                out[0] = out[1] = out[2] = in[x];
                out[3] = 255;
            } else if (components == 3) {
                out[0] = in[3 * x];
                out[1] = in[3 * x + 1];
                out[2] = in[3 * x + 2];
                out[3] = 255;
            } else {
                std::memcpy(out, in + 4 * x, 4);
            }
        }
        // The library would fill the rest of a cut-off image with made-up data and only warn, so
        // the decode stops at the first row after the data ran out.
        if (source->ranOut) return false;
    }
    jpeg_finish_decompress(&cinfo);
    // Finishing reads on to the end-of-image marker, so data that lacks only that marker fails
    // even though every row was read.
    return !source->ranOut;
}

// ---------------------------------------------------------------------------
// GIF

struct GifSource {
    const uint8_t* data;
    size_t length;
    // Offset of the next unread byte. It does not pass length, which keeps the subtraction in
    // GifRead from wrapping.
    size_t at;
};

// Read callback for giflib. Near the end it returns fewer bytes than asked for, and then 0, which
// the library takes as a read error.
int GifRead(GifFileType* gif, GifByteType* out, int count)
{
    auto* source = static_cast<GifSource*>(gif->UserData);
    if (count <= 0) return 0;
    size_t n = std::min(static_cast<size_t>(count), source->length - source->at);
    std::memcpy(out, source->data + source->at, n);
    source->at += n;
    return static_cast<int>(n);
}

// Closes the file on every way out.
struct GifCloser {
    // Null when DGifOpen failed, in which case there is nothing to close.
    GifFileType* gif;
    ~GifCloser()
    {
        int error = 0;
        if (gif != nullptr) DGifCloseFile(gif, &error);
    }
};

// Skips the data blocks that follow an extension's first block.
bool SkipExtensionBlocks(GifFileType* gif, GifByteType* block)
{
    // The library sets block to null when it reaches the empty block that ends an extension.
    // Stopping earlier would leave the rest to be misread as the next record.
    while (block != nullptr) {
        if (DGifGetExtensionNext(gif, &block) == GIF_ERROR) return false;
    }
    return true;
}

// Reads an image (its descriptor already read) onto the canvas, in its local
// colour map or else the global one, clipped to the screen. A pixel of the
// transparent index shows what lies below it; where nothing does (alpha 0)
// it keeps its colour with alpha 0. Indexes past the map change nothing.
bool ReadImage(GifFileType* gif, int transparent, uint8_t* canvas, int screenW, int screenH)
{
    const GifImageDesc& desc = gif->Image;
    const ColorMapObject* map = desc.ColorMap != nullptr ? desc.ColorMap : gif->SColorMap;
    // The image's own size is checked here because it may be larger than the screen, and the line
    // buffer below is allocated from it.
    if (map == nullptr || !ImageSizeAcceptable(desc.Width, desc.Height)) return false;
    std::vector<GifPixelType> line(static_cast<size_t>(desc.Width));

    // Interlaced images come in four passes of rows.
    static const int kStart[4] = {0, 4, 2, 1};
    // For an image 10 rows high the passes deliver rows 0 and 8, then 4, then 2 and 6, then 1, 3,
    // 5, 7 and 9.
    static const int kStep[4] = {8, 8, 4, 2};
    const int passes = desc.Interlace ? 4 : 1;
    for (int pass = 0; pass < passes; ++pass) {
        const int start = desc.Interlace ? kStart[pass] : 0;
        const int step = desc.Interlace ? kStep[pass] : 1;
        for (int row = start; row < desc.Height; row += step) {
            // Every row is read, even one that lies off the screen, because the compressed data is
            // one sequence and the next row can only be reached through this one.
            if (DGifGetLine(gif, line.data(), desc.Width) == GIF_ERROR) return false;
            // Added in 64 bits so that an offset and a row taken from the data cannot overflow an
            // int before the clipping test.
            const int64_t y = static_cast<int64_t>(desc.Top) + row;
            if (y < 0 || y >= screenH) continue;
            for (int x = 0; x < desc.Width; ++x) {
                const int64_t cx = static_cast<int64_t>(desc.Left) + x;
                if (cx < 0 || cx >= screenW) continue;
                const int index = line[static_cast<size_t>(x)];
                uint8_t* out = canvas + (static_cast<size_t>(y) * screenW + static_cast<size_t>(cx)) * 4;
                if (index >= map->ColorCount) continue;  // no colour
                const bool clear = index == transparent;
                if (clear && out[3] != 0) continue;
                const GifColorType& colour = map->Colors[index];
                out[0] = colour.Red;
                out[1] = colour.Green;
                out[2] = colour.Blue;
                out[3] = clear ? 0 : 255;
            }
        }
    }
    return true;
}

// The screen rectangle an image covers, clipped to the screen.
struct GifRect {
    // Right and bottom are exclusive, so the default of four zeros covers nothing.
    int64_t left = 0, top = 0, right = 0, bottom = 0;
};

// Clamps both edges of each axis. An image at left 90 and 20 wide on a screen of 100 gives 90 to
// 100, ten columns; one wholly outside has both edges clamped to the same side and comes out
// empty.
GifRect ClippedRect(const GifImageDesc& desc, int screenW, int screenH)
{
    GifRect r;
    r.left = std::clamp<int64_t>(desc.Left, 0, screenW);
    r.top = std::clamp<int64_t>(desc.Top, 0, screenH);
    r.right = std::clamp<int64_t>(static_cast<int64_t>(desc.Left) + desc.Width, 0, screenW);
    r.bottom = std::clamp<int64_t>(static_cast<int64_t>(desc.Top) + desc.Height, 0, screenH);
    return r;
}

// Reads up to maxFrames images of GIF data, each composed on a canvas of
// the logical screen's size over what the images before it left there (after
// their disposal: kept, cleared to transparent black, or put back as it was
// before them). The canvases one after another in a new block (engine
// allocator), or null. Data that ends where the next record would begin
// ends the images read so far; data that ends inside an image fails.
uint8_t* ReadGIFImages(const void* data, size_t length, int maxFrames, int* width, int* height, int* frames)
{
    SetSize(width, height, -1, -1);
    if (frames != nullptr) *frames = 0;
    if (data == nullptr || length == 0) return nullptr;
    GifSource source{static_cast<const uint8_t*>(data), length, 0};
    int error = 0;
    GifCloser file{DGifOpen(&source, GifRead, &error)};
    GifFileType* gif = file.gif;
    if (gif == nullptr) return nullptr;
    const int screenW = gif->SWidth;
    const int screenH = gif->SHeight;
    // Checked before the canvas is allocated. It also guarantees a screen of at least one pixel,
    // so the division below is by a nonzero number, and room for at least one canvas.
    if (!SizeFitsData(screenW, screenH, length, kGifPixelsPerByte)) return nullptr;
    const size_t canvasBytes = static_cast<size_t>(screenW) * static_cast<size_t>(screenH) * 4;
    // All the canvases together stay within what one image may hold.
    const uint64_t maxCanvases = kMaxPNGPixels / (static_cast<uint64_t>(screenW) * static_cast<uint64_t>(screenH));

    // The canvases, one after another; room for more is doubled as needed.
    size_t capacity = canvasBytes;
    auto* images = static_cast<uint8_t*>(MemoryManager::Alloc(capacity, __FILE__, __LINE__, true));
    if (images == nullptr) return nullptr;
    struct Owner {
        // A reference and not a copy, so it follows images when the block is moved by a growth,
        // and finds null once the block has been passed to the caller.
        uint8_t*& block;
        ~Owner() { MemoryManager::Free(block); }
    } owner{images};
    std::vector<uint8_t> before;  // the canvas an image of disposal 3 puts back
    // Images finished so far, and so also the index of the canvas the next image is composed on.
    int count = 0;
    // Palette index that means transparent for the next image; -1 matches no index.
    int transparent = -1;
    int disposal = 0;  // of the next image, from its graphic control extension
    // The disposal of an image is carried out on the canvas of the image after it, so the canvas
    // returned for an image still shows that image.
    int lastDisposal = 0;
    GifRect last;
    // With maxFrames at 1 the loop ends after the first image, and whatever follows it in the data
    // is not looked at.
    while (count < maxFrames) {
        GifRecordType type;
        if (DGifGetRecordType(gif, &type) == GIF_ERROR) {
            // A read failure with every byte consumed counts as a missing terminator and keeps the
            // images. With bytes still left, or before the first image, it fails the whole decode.
            if (count > 0 && source.at >= source.length) break;
            return nullptr;
        }
        if (type == EXTENSION_RECORD_TYPE) {
            int code = 0;
            GifByteType* block = nullptr;
            if (DGifGetExtension(gif, &code, &block) == GIF_ERROR) return nullptr;
            // The graphic control extension: flags (disposal in bits 2-4,
            // transparency in bit 0), delay (2 bytes), index.
            if (code == GRAPHICS_EXT_FUNC_CODE && block != nullptr && block[0] == 4) {
                // The first byte is the block's length, so the flags are at 1 and the index at 4.
                // Flags of 9 (binary 1001) give a disposal of (9 >> 2) & 7 = 2 and a transparent
                // index.
                disposal = (block[1] >> 2) & 7;
                transparent = (block[1] & 1) != 0 ? block[4] : -1;
            }
            if (!SkipExtensionBlocks(gif, block)) return nullptr;
        } else if (type == IMAGE_DESC_RECORD_TYPE) {
            if (DGifGetImageDesc(gif) == GIF_ERROR) return nullptr;
            if (static_cast<uint64_t>(count) >= maxCanvases) {
                dbg_csol->Output("GIF: more than %d images of %d x %d are not decoded\n", count, screenW, screenH);
                return nullptr;
            }
            const size_t need = (static_cast<size_t>(count) + 1) * canvasBytes;
            if (need > capacity) {
                // Doubling keeps the number of moves small. With room for 4 canvases and a fifth
                // needed, it grows to 8, or to maxCanvases if that is less. The cap cannot fall
                // below need, because count is already known to be under maxCanvases.
                capacity = std::min<size_t>(std::max(capacity * 2, need), maxCanvases * canvasBytes);
                auto* grown = static_cast<uint8_t*>(MemoryManager::ReAlloc(images, capacity, __FILE__, __LINE__, true));
                if (grown == nullptr) return nullptr;  // the old block goes with the owner
                images = grown;
            }
            // Worked out only after the growth, which may have moved the block.
            uint8_t* canvas = images + static_cast<size_t>(count) * canvasBytes;
            // Each canvas starts as a copy of the finished one before it; the disposal of that
            // earlier image is then applied to the copy.
            if (count > 0) std::memcpy(canvas, canvas - canvasBytes, canvasBytes);
            if (lastDisposal == 2) {
                // Disposal 2 clears only the clipped rectangle of the previous image. An image
                // that lay off the screen has an empty rectangle, so nothing is cleared.
                for (int64_t y = last.top; y < last.bottom; ++y) {
                    uint8_t* row = canvas + (static_cast<size_t>(y) * screenW + static_cast<size_t>(last.left)) * 4;
                    std::memset(row, 0, static_cast<size_t>(last.right - last.left) * 4);
                }
            } else if (lastDisposal == 3 && !before.empty()) {
                std::memcpy(canvas, before.data(), canvasBytes);
            }
            // Saved after the previous disposal and before this image is drawn, since that is the
            // state disposal 3 must bring back.
            if (disposal == 3) before.assign(canvas, canvas + canvasBytes);
            if (!ReadImage(gif, transparent, canvas, screenW, screenH)) return nullptr;
            ++count;
            lastDisposal = disposal;
            // Recorded now because reading the next descriptor overwrites gif->Image.
            last = ClippedRect(gif->Image, screenW, screenH);
            // A graphic control extension applies to one image only, so its values are reset
            // before the next record.
            transparent = -1;
            disposal = 0;
        } else if (type == TERMINATE_RECORD_TYPE && count > 0) {
            break;
        } else {
            return nullptr;  // no image, or a record that cannot be read
        }
    }
    SetSize(width, height, screenW, screenH);
    if (frames != nullptr) *frames = count;
    uint8_t* out = images;
    // Takes the block away from the owner, whose destructor would otherwise free what is being
    // returned.
    images = nullptr;
    return out;
}

bool StartsWith(const void* data, size_t length, const char* magic, size_t count)
{
    // The length is compared first, so data shorter than the signature is not read past its end.
    return data != nullptr && length >= count && std::memcmp(data, magic, count) == 0;
}

}  // namespace

// ---------------------------------------------------------------------------
// Decoders

void jpeg_memory_src(jpeg_decompress_struct* cinfo, const void* data, size_t length)
{
    // The source is made once per decompressor, in its permanent pool, and is released when the
    // decompressor is destroyed. A second call reuses it, so a source already present must be one
    // made here.
    if (cinfo->src == nullptr) {
        cinfo->src = static_cast<jpeg_source_mgr*>((*cinfo->mem->alloc_small)(
            reinterpret_cast<j_common_ptr>(cinfo), JPOOL_PERMANENT, sizeof(JpegMemorySource)));
    }
    auto* source = reinterpret_cast<JpegMemorySource*>(cinfo->src);
    source->pub.init_source = JpegInitSource;
    source->pub.fill_input_buffer = JpegFillInput;
    source->pub.skip_input_data = JpegSkipInput;
    source->pub.resync_to_restart = jpeg_resync_to_restart;
    source->pub.term_source = JpegTermSource;
    // The data is not copied; it must stay in place until the decode is over.
    source->pub.next_input_byte = static_cast<const JOCTET*>(data);
    source->pub.bytes_in_buffer = data == nullptr ? 0 : length;
    source->ranOut = false;
}

uint8_t* ReadJPEGFile(const void* data, size_t length, int* width, int* height, bool /*flag*/)
{
    SetSize(width, height, -1, -1);
    if (data == nullptr || length == 0) return nullptr;
    JpegJob job{};
    // The error manager has to be in place before jpeg_create_decompress, which may already report
    // through it. The library fills in its defaults first, then the two handlers replace their
    // entries.
    job.cinfo.err = jpeg_std_error(&job.error.pub);
    job.error.pub.error_exit = JpegErrorExit;
    job.error.pub.output_message = JpegOutputMessage;
    jpeg_create_decompress(&job.cinfo);
    const bool ok = DecodeJpeg(job, data, length);
    // Runs on success and failure alike and releases all the library's memory. The pixels come
    // from the engine allocator, so they outlive it.
    jpeg_destroy_decompress(&job.cinfo);
    if (!ok) {
        MemoryManager::Free(job.pixels);
        return nullptr;
    }
    SetSize(width, height, job.width, job.height);
    return job.pixels;
}

uint8_t* ReadGIFFile(const void* data, size_t length, int* width, int* height, bool /*flag*/)
{
    return ReadGIFImages(data, length, 1, width, height, nullptr);
}

// Sets no limit of its own on the number of images; the total pixel limit in ReadGIFImages still
// applies. Frame i begins at i * width * height * 4 in the returned block.
uint8_t* ReadGIFFrames(const void* data, size_t length, int* width, int* height, int* frames)
{
    return ReadGIFImages(data, length, INT_MAX, width, height, frames);
}

// Chooses a decoder by the first bytes and not by any file name. GIF data gets the GIF decoder's
// answer, even null, while a JPEG that fails to decode goes on to the PNG reader along with
// everything unrecognised.
uint8_t* DecodeImage(const void* data, size_t length, int* width, int* height)
{
    SetSize(width, height, -1, -1);
    const uint8_t jpegMagic[3] = {0xFF, 0xD8, 0xFF};
    if (StartsWith(data, length, reinterpret_cast<const char*>(jpegMagic), 3)) {
        if (uint8_t* pixels = ReadJPEGFile(data, length, width, height, false)) return pixels;
    } else if (StartsWith(data, length, "GIF8", 4)) {
        return ReadGIFFile(data, length, width, height, false);
    }
    // The PNG reader's size goes to locals first, so the caller sees it only when the copy below
    // has succeeded.
    int w = -1;
    int h = -1;
    const uint8_t* decoded = ReadPNGFile(data, length, &w, &h, false);
    if (decoded == nullptr) {
        SetSize(width, height, -1, -1);
        return nullptr;
    }
    // The PNG reader's pixels are released through FreePNGFile, so the caller is given a block of
    // its own. The copy must be finished before that call.
    uint8_t* pixels = AllocPixels(w, h);
    if (pixels != nullptr) std::memcpy(pixels, decoded, static_cast<size_t>(w) * static_cast<size_t>(h) * 4);
    FreePNGFile();
    if (pixels == nullptr) return nullptr;
    SetSize(width, height, w, h);
    return pixels;
}

// ---------------------------------------------------------------------------
// Halving

namespace {

// Averages four neighbouring source pixels into each destination pixel. Going from 4 to 2 wide the
// step is 2.0, so pixel 0 uses columns 0 and 1, and pixel 1 uses columns 2 and 3. The sizes need
// not be an exact half. bytes must not exceed 4, the size of sum.
void HalfTexture(int dw, int dh, uint8_t* dst, int sw, int sh, const uint8_t* src, int bytes)
{
    if (dst == nullptr || src == nullptr || dw <= 0 || dh <= 0 || sw <= 0 || sh <= 0) return;
    // In place only while every destination pixel lies before what is read.
    if (dst == src && (dw > sw || dh > sh)) return;
    // Steps are fixed point with 16 fraction bits, computed in 64 bits so the shift cannot
    // overflow. From 5 to 2 wide the step is 2.5, and pixel 1 starts at column 2.
    const uint64_t stepX = (static_cast<uint64_t>(sw) << 16) / static_cast<uint64_t>(dw);
    const uint64_t stepY = (static_cast<uint64_t>(sh) << 16) / static_cast<uint64_t>(dh);
    for (int i = 0; i < dh; ++i) {
        const int64_t sy = std::min<int64_t>((static_cast<uint64_t>(i) * stepY) >> 16, sh - 1);
        // At the last row or column the neighbour is clamped to the pixel itself, so a source one
        // pixel wide or high still works.
        const int64_t sy1 = std::min<int64_t>(sy + 1, sh - 1);
        for (int j = 0; j < dw; ++j) {
            const int64_t sx = std::min<int64_t>((static_cast<uint64_t>(j) * stepX) >> 16, sw - 1);
            const int64_t sx1 = std::min<int64_t>(sx + 1, sw - 1);
            const uint8_t* a = src + (sy * sw + sx) * bytes;
            const uint8_t* b = src + (sy * sw + sx1) * bytes;
            const uint8_t* c = src + (sy1 * sw + sx) * bytes;
            const uint8_t* d = src + (sy1 * sw + sx1) * bytes;
            // Holds the result until all four pixels have been read, because in place the
            // destination may be one of them.
            uint8_t sum[4];
            // The sum is at most 1020 and is held in an int. The shift rounds down: 255, 255, 255
            // and 254 give 254.
            for (int k = 0; k < bytes; ++k) sum[k] = static_cast<uint8_t>((a[k] + b[k] + c[k] + d[k]) >> 2);
            std::memcpy(dst + (static_cast<int64_t>(i) * dw + j) * bytes, sum, static_cast<size_t>(bytes));
        }
    }
}

}  // namespace

void HalfTextureRGBA(int dw, int dh, uint8_t* dst, int sw, int sh, const uint8_t* src)
{
    HalfTexture(dw, dh, dst, sw, sh, src, 4);
}

void HalfTextureRGB(int dw, int dh, uint8_t* dst, int sw, int sh, const uint8_t* src)
{
    dbg_csol->Output("HalfTextureRGB( %d, %d, 0x%llX, %d,%d, 0x%llX\n", dw, dh,
                     static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(dst)), sw, sh,
                     static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(src)));
    HalfTexture(dw, dh, dst, sw, sh, src, 3);
}

// ---------------------------------------------------------------------------
// Bitmaps

namespace {

// Builds the value byte by byte, lowest first, so neither the alignment of p nor the byte order of
// the machine matters. Each byte is widened first, since shifting a high byte by 24 would not fit
// a signed int.
uint32_t Get32(const uint8_t* p)
{
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
}

uint16_t Get16(const uint8_t* p)
{
    return static_cast<uint16_t>(p[0] | p[1] << 8);
}

void Put32(uint8_t* p, uint32_t v)
{
    for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

void Put16(uint8_t* p, uint16_t v)
{
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}

int BitsOfFormat(int format)
{
    static const int kBits[8] = {32, 1, 4, 8, 15, 16, 24, 32};
    // The range test keeps an unknown format from indexing outside the table; it counts as 32
    // bits, just as PixelFormatStride gives it four bytes per pixel.
    return format >= 1 && format <= 7 ? kBits[format] : 32;
}

// Writes the 52-byte header of a block built in memory.
void WriteHeader(uint8_t* block, int length, int width, int height, int bits)
{
    // The layout is a BMP file header without its two letters, so each field lies 2 bytes earlier
    // than in a file, and the file size stored here counts those 2 bytes.
    Put32(block + 0, static_cast<uint32_t>(length) + 2);
    Put32(block + 4, 0);
    // Offset of the pixels from the start of the block, which SetDIB reads back.
    Put32(block + 8, kDIBHeaderSize);
    Put32(block + 12, 40);
    Put32(block + 16, static_cast<uint32_t>(width));
    Put32(block + 20, static_cast<uint32_t>(height));
    Put16(block + 24, 1);
    Put16(block + 26, static_cast<uint16_t>(bits));
}

// A new zeroed block with a header and room for `pixelBytes`.
uint8_t* NewBlock(int width, int height, int bits, int64_t pixelBytes, int* length)
{
    const int64_t total = kDIBHeaderSize + pixelBytes;
    // Lengths are kept as int, so a larger total is refused. An empty pixel area is refused too,
    // and in either case *length is left alone.
    if (pixelBytes <= 0 || total > INT32_MAX) return nullptr;
    auto* block = static_cast<uint8_t*>(MemoryManager::Alloc(static_cast<size_t>(total), __FILE__, __LINE__, true));
    if (block == nullptr) return nullptr;
    *length = static_cast<int>(total);
    WriteHeader(block, *length, width, height, bits);
    return block;
}

uint8_t* CopyBlock(const uint8_t* block, int length)
{
    if (block == nullptr || length <= 0) return nullptr;
    auto* copy = static_cast<uint8_t*>(MemoryManager::Alloc(static_cast<size_t>(length), __FILE__, __LINE__, false));
    if (copy != nullptr) std::memcpy(copy, block, static_cast<size_t>(length));
    return copy;
}

}  // namespace

int GetTPixelFormat(int bits)
{
    switch (bits) {
        case 1:
            return kPixelFormat1;
        case 4:
            return kPixelFormat4;
        case 8:
            return kPixelFormat8;
        case 15:
            return kPixelFormat15;
        case 16:
            return kPixelFormat16;
        case 24:
            return kPixelFormat24;
        default:
            return kPixelFormat32;
    }
}

// Bytes per row in memory, without padding: 5 pixels of 24 bits take 15 bytes here, while a BMP
// file row takes 16. A negative width counts as 0.
int64_t PixelFormatStride(int format, int width)
{
    const int64_t w = std::max(width, 0);
    switch (format) {
        case kPixelFormat1:
            return w / 8;
        case kPixelFormat4:
            return w / 2;
        case kPixelFormat8:
            return w;
        case kPixelFormat15:
        case kPixelFormat16:
            return 2 * w;
        case kPixelFormat24:
            return 3 * w;
        default:
            return 4 * w;
    }
}

std::unique_ptr<IBitmap> IBitmap::Create()
{
    return std::make_unique<TBitmap>();
}

TBitmap::~TBitmap()
{
    Clear();
}

// Drops only the pixels. Width, height, format and stride stay, so a later LockBits allocates a
// fresh block of the same shape.
void TBitmap::Clear()
{
    MemoryManager::Free(m_pBlock);
    m_pBlock = nullptr;
    m_length = 0;
    m_pixelOffset = kDIBHeaderSize;
}

// Called after each change of shape. A block still large enough is kept and its bytes are read in
// the new shape; one too small is dropped. A 10 x 10 bitmap of 32 bits has 52 + 400 bytes: a
// height of 5 keeps it, a width of 20 would need 852 and loses it.
void TBitmap::Reshape()
{
    const int64_t stride = PixelFormatStride(m_format, m_width);
    m_stride = static_cast<int>(std::min<int64_t>(stride, INT32_MAX));
    if (m_pBlock != nullptr &&
        static_cast<int64_t>(m_pixelOffset) + static_cast<int64_t>(std::max(m_height, 0)) * stride > m_length) {
        Clear();
    }
}

// Each setter tests the shape at once, with the other values still old, so the order counts.
// Turning 10 x 20 into 20 x 10 at 32 bits loses the pixels if the width is set first (20 x 20 does
// not fit) and keeps them if the height is.
void TBitmap::SetWidth(int width)
{
    m_width = width;
    Reshape();
}

void TBitmap::SetHeight(int height)
{
    m_height = height;
    Reshape();
}

void TBitmap::SetPixelFormat(int format)
{
    m_format = format;
    Reshape();
}

// Returns the first pixel, allocating the block on first use. The stride is reported even when
// null is returned, and a row out of range leaves *rowPointer null. The pointers hold only until
// the block is dropped by Clear or a change of shape.
uint8_t* TBitmap::LockBits(int row, uint8_t** rowPointer, int* stride)
{
    if (rowPointer != nullptr) *rowPointer = nullptr;
    if (stride != nullptr) *stride = m_stride;
    if (m_pBlock == nullptr) {
        if (!ImageSizeAcceptable(m_width, m_height)) return nullptr;
        m_pBlock = NewBlock(m_width, m_height, BitsOfFormat(m_format), static_cast<int64_t>(m_height) * m_stride,
                            &m_length);
        if (m_pBlock == nullptr) return nullptr;
        m_pixelOffset = kDIBHeaderSize;
    }
    uint8_t* first = m_pBlock + m_pixelOffset;
    if (rowPointer != nullptr && row >= 0 && row < m_height) {
        *rowPointer = first + static_cast<size_t>(row) * static_cast<size_t>(m_stride);
    }
    return first;
}

void TBitmap::FromBitmap(IBitmap* other)
{
    // Without this test, Clear would free the very pixels that are to be copied.
    if (other == this) return;
    Clear();
    if (other == nullptr) return;
    // The shape is taken over even when there are no pixels to copy, so LockBits can still make a
    // blank block of that size.
    m_width = other->GetWidth();
    m_height = other->GetHeight();
    m_format = other->GetPixelFormat();
    m_stride = static_cast<int>(std::min<int64_t>(PixelFormatStride(m_format, m_width), INT32_MAX));
    if (auto* dib = dynamic_cast<TBitmap*>(other); dib != nullptr && dib->m_pBlock != nullptr) {
        m_pBlock = CopyBlock(dib->m_pBlock, dib->m_length);
        if (m_pBlock != nullptr) {
            m_length = dib->m_length;
            m_pixelOffset = dib->m_pixelOffset;
        }
    }
}

// Takes ownership of the block in every case: it is kept if its header is sound and freed if not,
// so the caller must not use or free it afterwards. It must not be the block this bitmap already
// holds, because Clear frees that first. The pixels are taken as 32-bit.
void TBitmap::SetDIB(uint8_t* block, int length)
{
    Clear();
    m_width = m_height = 0;
    m_format = kPixelFormat32;
    m_stride = 0;
    if (block == nullptr) return;
    bool fits = false;
    if (length >= kDIBHeaderSize) {
        const int64_t offset = Get32(block + 8);
        const int64_t w = static_cast<int32_t>(Get32(block + 16));
        const int64_t h = static_cast<int32_t>(Get32(block + 20));
        // The size test comes first, so the byte count is computed only from bounded sides and
        // fits easily in 64 bits.
        fits = ImageSizeAcceptable(w, h) && offset >= kDIBHeaderSize && offset + w * h * 4 <= length;
        if (fits) {
            m_pBlock = block;
            m_length = length;
            m_pixelOffset = static_cast<int>(offset);
            m_width = static_cast<int>(w);
            m_height = static_cast<int>(h);
            m_stride = 4 * m_width;
        }
    }
    if (!fits) MemoryManager::Free(block);
}

void TBitmap::LoadFromStream(CStream* stream)
{
    Clear();
    if (stream == nullptr || stream->GetPosition() >= stream->GetSize()) return;
    char magic[2] = {0, 0};
    // Only these two letters are read at the stream's position; ReadDIB works from the start of
    // the stream's memory and checks them again.
    if (stream->Read(magic, 2) == 2 && magic[0] == 'B' && magic[1] == 'M') ReadDIB(stream);
}

// Returns the length of the new block, or 0 with no pixels held. The image is built in a local
// block, and the members are set only once every row is converted, so a refused file does not
// change the shape.
int TBitmap::ReadDIB(CStream* stream)
{
    Clear();
    const uint8_t* file = stream == nullptr ? nullptr : stream->GetMemory();
    const int64_t size = stream == nullptr ? 0 : stream->GetSize();
    // File header (14 bytes) and at least the 40-byte info header.
    if (file == nullptr || size < 54 || file[0] != 'B' || file[1] != 'M') return 0;
    const int64_t pixelStart = Get32(file + 10);
    const int64_t infoSize = Get32(file + 14);
    // Read as signed numbers. A negative height, which BMP uses for rows stored top first, is
    // therefore refused by the size check.
    const int64_t w = static_cast<int32_t>(Get32(file + 18));
    const int64_t h = static_cast<int32_t>(Get32(file + 22));
    const int bits = Get16(file + 28);
    const uint32_t compression = Get32(file + 30);
    if (infoSize < 40 || infoSize > size - 14 || !ImageSizeAcceptable(w, h)) return 0;
    if (bits != 8 && bits != 24 && bits != 32) return 0;
    if (compression == 3) {
        // Bit fields are accepted only in the usual blue-green-red order.
        if (bits != 32 || size < 66 || Get32(file + 54) != 0x00FF0000u || Get32(file + 58) != 0x0000FF00u ||
            Get32(file + 62) != 0x000000FFu) {
            return 0;
        }
    } else if (compression != 0) {
        return 0;
    }
    // Rows in the file are padded to 4 bytes and stored bottom first.
    const int64_t fileStride = (w * bits + 31) / 32 * 4;
    // File rows are rounded up to 4 bytes: 5 pixels of 24 bits are 15 bytes, stored as (120 + 31)
    // / 32 * 4 = 16. This one test covers every row read below, and it keeps the palette size from
    // being negative.
    if (pixelStart < 14 + infoSize || pixelStart + h * fileStride > size) return 0;

    // Palette images are expanded to 32 bits, so the result has either 24 or 32.
    const int outBytes = bits == 24 ? 3 : 4;
    int length = 0;
    uint8_t* block = NewBlock(static_cast<int>(w), static_cast<int>(h), outBytes * 8, w * h * outBytes, &length);
    if (block == nullptr) return 0;
    const uint8_t* palette = file + 14 + infoSize;
    // The palette is what lies between the headers and the pixels, 4 bytes per entry, whatever
    // number of colours the header claims.
    const int64_t paletteEntries = std::min<int64_t>(256, (pixelStart - 14 - infoSize) / 4);
    for (int64_t y = 0; y < h; ++y) {
        // Turns the image over: with 3 rows, output row 0 comes from file row 2.
        const uint8_t* in = file + pixelStart + (h - 1 - y) * fileStride;
        uint8_t* out = block + kDIBHeaderSize + y * w * outBytes;
        for (int64_t x = 0; x < w; ++x, out += outBytes) {
            if (bits == 8) {
                const int index = in[x];
                if (index < paletteEntries) {
                    const uint8_t* entry = palette + 4 * index;
                    out[0] = entry[2];
                    out[1] = entry[1];
                    out[2] = entry[0];
                    out[3] = 255;
                } else {
                    // An index past the palette has no entry to read, so only the alpha is set.
                    out[3] = 255;
                }
            } else {
                const uint8_t* p = in + x * (bits / 8);
                out[0] = p[2];
                out[1] = p[1];
                out[2] = p[0];
                // A 24-bit output pixel has just three bytes; a fourth would land in the next
                // pixel.
                if (bits == 32) out[3] = p[3];
            }
        }
    }
    m_pBlock = block;
    m_length = length;
    m_pixelOffset = kDIBHeaderSize;
    m_width = static_cast<int>(w);
    m_height = static_cast<int>(h);
    m_format = bits == 24 ? kPixelFormat24 : kPixelFormat32;
    m_stride = static_cast<int>(PixelFormatStride(m_format, m_width));
    return length;
}

// The reverse of ReadDIB: rows go out bottom first, in blue-green-red order and padded to 4 bytes.
// Only the 24 and 32-bit formats can be written; for others it returns false before anything
// reaches the stream.
bool TBitmap::WriteDIB(CStream* stream)
{
    if (stream == nullptr || m_pBlock == nullptr || (m_format != kPixelFormat24 && m_format != kPixelFormat32)) {
        return false;
    }
    const int bytes = m_format == kPixelFormat24 ? 3 : 4;
    const int64_t fileStride = (static_cast<int64_t>(m_width) * bytes * 8 + 31) / 32 * 4;
    const int64_t imageSize = fileStride * m_height;
    uint8_t header[54] = {};
    header[0] = 'B';
    header[1] = 'M';
    Put32(header + 2, static_cast<uint32_t>(54 + imageSize));
    Put32(header + 10, 54);
    Put32(header + 14, 40);
    Put32(header + 18, static_cast<uint32_t>(m_width));
    Put32(header + 22, static_cast<uint32_t>(m_height));
    Put16(header + 26, 1);
    Put16(header + 28, static_cast<uint16_t>(bytes * 8));
    Put32(header + 34, static_cast<uint32_t>(imageSize));
    if (stream->_AllocExtraSpace(static_cast<int>(54 + imageSize)) == 0) return false;
    stream->Write(header, 54);
    // Starts as zeros and only the pixel bytes are overwritten, so the padding at the end of each
    // row is written as zeros.
    std::vector<uint8_t> row(static_cast<size_t>(fileStride));
    // y is signed, so the loop can step below 0 and end.
    for (int64_t y = m_height - 1; y >= 0; --y) {
        const uint8_t* in = m_pBlock + m_pixelOffset + y * m_stride;
        for (int64_t x = 0; x < m_width; ++x) {
            const uint8_t* p = in + x * bytes;
            uint8_t* out = row.data() + x * bytes;
            out[0] = p[2];
            out[1] = p[1];
            out[2] = p[0];
            if (bytes == 4) out[3] = p[3];
        }
        stream->Write(row.data(), static_cast<int>(fileStride));
    }
    return true;
}

// ---------------------------------------------------------------------------
// Bitmap loaders

std::unique_ptr<IBitmapLoader> IBitmapLoader::Create(const uint8_t* pixels, int width, int height)
{
    return CreateAnimation(pixels, width, height, 1);
}

std::unique_ptr<IBitmapLoader> IBitmapLoader::CreateAnimation(const uint8_t* pixels, int width, int height,
                                                             int frames)
{
    auto loader = std::make_unique<BitmapLoader>();
    // Bad input still yields a loader, not null, but one with no frames added.
    if (pixels == nullptr || frames < 1 || !ImageSizeAcceptable(width, height)) return loader;
    const int64_t bytes = static_cast<int64_t>(width) * height * 4;
    for (int i = 0; i < frames; ++i) {
        // All frames have the same size, so one m_length serves every block.
        uint8_t* block = NewBlock(width, height, 32, bytes, &loader->m_length);
        if (block == nullptr) {
            for (uint8_t* made : loader->m_blocks) MemoryManager::Free(made);
            // The list is emptied after its blocks are freed, or the loader's destructor would
            // free them a second time.
            loader->m_blocks.clear();
            return loader;
        }
        // The frames lie one after another in pixels, the arrangement ReadGIFFrames returns. They
        // are copied, so the caller keeps its own block.
        std::memcpy(block + kDIBHeaderSize, pixels + i * bytes, static_cast<size_t>(bytes));
        loader->m_blocks.push_back(block);
    }
    // Set last, so Create can index m_blocks only when every frame has been made.
    loader->m_frameCount = frames;
    return loader;
}

std::unique_ptr<IBitmapLoader> IBitmapLoader::Create(const char*)
{
    return std::make_unique<BitmapLoader>();
}

std::unique_ptr<IBitmapLoader> IBitmapLoader::Create(const void*, int)
{
    return std::make_unique<BitmapLoader>();
}

BitmapLoader::~BitmapLoader()
{
    for (uint8_t* block : m_blocks) MemoryManager::Free(block);
}

// Returns a new bitmap with its own copy of the frame, so the same frame can be asked for again
// and the bitmap may outlive the loader. A frame out of range, or a failed copy, gives null.
std::unique_ptr<IBitmap> BitmapLoader::Create(int frame)
{
    if (frame < 0 || frame >= m_frameCount) return nullptr;
    uint8_t* copy = CopyBlock(m_blocks[static_cast<size_t>(frame)], m_length);
    if (copy == nullptr) return nullptr;
    auto bitmap = std::make_unique<TBitmap>();
    // The copy belongs to the bitmap from here on, whether SetDIB accepts it or not.
    bitmap->SetDIB(copy, m_length);
    return bitmap;
}
