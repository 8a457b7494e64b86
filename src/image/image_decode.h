#pragma once
// Decoding images from memory and the small bitmap layer that carries
// decoded pixels to CBitmap32.
//
// Decoded pixels are width x height 32-bit pixels, rows top first, each the
// bytes red, green, blue, alpha (the order texture upload reads). Every
// in-memory bitmap here keeps that byte order, including bitmaps read from
// BMP data, whose blue-green-red rows are put in this order as they are
// read.
//
// Decoders never read outside the data they are given, refuse truncated or
// malformed data (null) and refuse images larger than the PNG reader's
// limits (kMaxPNGSide on a side, kMaxPNGPixels in all), or larger than
// their data could hold, before allocating for them. Main thread only.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

class CStream;
struct jpeg_decompress_struct;

// True for a width and height that are both positive and within the limits
// every decoder accepts.
bool ImageSizeAcceptable(int64_t width, int64_t height);

// JPEG data as a new block of pixels (engine allocator; the caller frees it
// with MemoryManager::Free), or null. Grey images come out as opaque grey,
// colour images opaque; four-component data is passed through as it is.
// The flag is not used.
uint8_t* ReadJPEGFile(const void* data, size_t length, int* width, int* height, bool flag);
// The first image of GIF data, composed on a canvas of the logical screen's
// size: the frame's pixels at its offset, clipped to the screen, looked up
// in its local colour map or else the global one. Pixels of its transparent
// index (from the graphic control extension before it) get alpha 0; the
// canvas outside the frame, and indexes past the colour map, are transparent
// black. A new block (engine allocator) or null. The flag is not used.
uint8_t* ReadGIFFile(const void* data, size_t length, int* width, int* height, bool flag);
// Every image of GIF data, each composed as the first is, over the canvas the
// images before it left after their disposal (kept, cleared to transparent
// black, or put back as it was before them); where a transparent pixel has
// something below it, that shows. The canvases one after another (*frames
// of them, rows top first) in a new block (engine allocator), or null. All
// the canvases together are held to the pixel limit of one image.
uint8_t* ReadGIFFrames(const void* data, size_t length, int* width, int* height, int* frames);
// Chooses the decoder by the leading bytes: FF D8 FF is JPEG, "GIF8" is GIF,
// anything else (and JPEG data that fails to decode) PNG, read through
// ReadPNGFile and copied out. A new block (engine allocator) owned by the
// caller, or null with width and height -1.
uint8_t* DecodeImage(const void* data, size_t length, int* width, int* height);

// Makes `decompressor` read `length` bytes of memory. Past the end it
// supplies an end-of-image marker and records that the data ran out (see
// ReadJPEGFile); skips stop at the end.
void jpeg_memory_src(jpeg_decompress_struct* decompressor, const void* data, size_t length);

// Halves 32-bit (RGBA) or 24-bit (RGB) pixels: destination pixel (j, i)
// averages the 2x2 block of the source at (j * sw / dw, i * sh / dh) in
// 16.16 fixed point, the block clamped to the source at its right and
// bottom edges. dst may be src (rows are written in order).
void HalfTextureRGBA(int dw, int dh, uint8_t* dst, int sw, int sh, const uint8_t* src);
void HalfTextureRGB(int dw, int dh, uint8_t* dst, int sw, int sh, const uint8_t* src);

// Pixel formats of a bitmap.
enum TPixelFormat {
    kPixelFormat1 = 1,   // 1 bit
    kPixelFormat4 = 2,   // 4 bits
    kPixelFormat8 = 3,   // 8 bits
    kPixelFormat15 = 4,  // 15 bits
    kPixelFormat16 = 5,  // 16 bits
    kPixelFormat24 = 6,  // 24 bits: red, green, blue
    kPixelFormat32 = 7,  // 32 bits: red, green, blue, alpha
};
// Bit count to pixel format: 1, 4, 8, 15, 16, 24; anything else 32 bits.
int GetTPixelFormat(int bits);
// The row stride of a format (rows are not padded): width/8, width/2,
// width, 2, 2, 3 or 4 x width.
int64_t PixelFormatStride(int format, int width);

// The in-memory image block (a BMP file without its two-byte "BM" magic):
// file size, reserved, pixel offset, then the 40-byte info header.
constexpr int kDIBHeaderSize = 52;

// A bitmap: an in-memory DIB block of one pixel format.
class IBitmap {
public:
    virtual ~IBitmap() = default;
    // Clears; then reads "BM" file data from the stream's position, when
    // the stream holds some (8-, 24- and 32-bit uncompressed rows; other
    // data leaves the bitmap empty).
    virtual void LoadFromStream(CStream* stream) = 0;
    virtual void SetWidth(int width) = 0;
    virtual int GetWidth() = 0;
    virtual void SetHeight(int height) = 0;
    virtual int GetHeight() = 0;
    virtual void SetPixelFormat(int format) = 0;
    virtual int GetPixelFormat() = 0;
    // Allocates a zeroed block for the size and format when there is none.
    // Returns the first row; *rowPointer gets row `row` (null when outside
    // the image) and *stride the row stride. Null when no block can exist
    // for the size (empty or too large).
    virtual uint8_t* LockBits(int row, uint8_t** rowPointer, int* stride) = 0;
    virtual void UnlockBits(void* pointer) = 0;
    // Clears, then takes other's size, format and a copy of its block.
    virtual void FromBitmap(IBitmap* other) = 0;
    // Frees the block.
    virtual void Clear() = 0;
    virtual intptr_t GetNative() = 0;
    // Adopts a block built in memory (engine allocator): pixels at its pixel
    // offset, size from its header, 32 bits a pixel. A block whose header
    // does not fit its length is freed and the bitmap left empty.
    virtual void SetDIB(uint8_t* block, int length) = 0;

    // A new TBitmap: no block, 32 bits a pixel, 0 x 0.
    static std::unique_ptr<IBitmap> Create();
};

class TBitmap : public IBitmap {
public:
    TBitmap() = default;
    ~TBitmap() override;
    TBitmap(const TBitmap&) = delete;
    TBitmap& operator=(const TBitmap&) = delete;

    void LoadFromStream(CStream* stream) override;
    void SetWidth(int width) override;
    int GetWidth() override { return m_width; }
    void SetHeight(int height) override;
    int GetHeight() override { return m_height; }
    void SetPixelFormat(int format) override;
    int GetPixelFormat() override { return m_format; }
    uint8_t* LockBits(int row, uint8_t** rowPointer, int* stride) override;
    void UnlockBits(void*) override {}
    void FromBitmap(IBitmap* other) override;
    void Clear() override;
    intptr_t GetNative() override { return 0; }
    void SetDIB(uint8_t* block, int length) override;

    // The block and its length (null and 0 when there is none).
    const uint8_t* Block() const { return m_pBlock; }
    int BlockLength() const { return m_length; }
    // Reads "BM" file data (the magic included) from the stream's start.
    // The new block's length, 0 when the data was refused.
    int ReadDIB(CStream* stream);
    // Writes the bitmap as "BM" file data (rows bottom first, blue-green-
    // red order) at the stream's position. False when there is no block.
    bool WriteDIB(CStream* stream);

private:
    // Recomputes the stride; drops a block the new geometry would overrun.
    void Reshape();

    uint8_t* m_pBlock = nullptr;
    int m_length = 0;
    int m_pixelOffset = kDIBHeaderSize;
    int m_format = kPixelFormat32;
    int m_width = 0;
    int m_height = 0;
    int m_stride = 0;
};

// A source of bitmaps: one frame of decoded 32-bit pixels.
class IBitmapLoader {
public:
    virtual ~IBitmapLoader() = default;
    virtual bool Animated() = 0;
    virtual int GetFrameCount() = 0;
    // A new bitmap of a frame (32 bits a pixel), null for a frame that does
    // not exist.
    virtual std::unique_ptr<IBitmap> Create(int frame) = 0;

    // A loader holding a copy of width x height decoded pixels (one frame);
    // an empty loader (no frame) for null pixels or an unacceptable size.
    static std::unique_ptr<IBitmapLoader> Create(const uint8_t* pixels, int width, int height);
    // A loader of `frames` images of width x height pixels, one after
    // another; animated when there are several.
    static std::unique_ptr<IBitmapLoader> CreateAnimation(const uint8_t* pixels, int width, int height, int frames);
    // Images are not loaded through these: an empty loader.
    static std::unique_ptr<IBitmapLoader> Create(const char* name);
    static std::unique_ptr<IBitmapLoader> Create(const void* data, int length);
};

class BitmapLoader : public IBitmapLoader {
public:
    BitmapLoader() = default;
    ~BitmapLoader() override;
    BitmapLoader(const BitmapLoader&) = delete;
    BitmapLoader& operator=(const BitmapLoader&) = delete;

    bool Animated() override { return m_frameCount > 1; }
    int GetFrameCount() override { return m_frameCount; }
    std::unique_ptr<IBitmap> Create(int frame) override;

private:
    friend class IBitmapLoader;
    // One DIB block of m_length bytes a frame.
    std::vector<uint8_t*> m_blocks;
    int m_length = 0;
    int m_frameCount = 0;
};
