#pragma once
// Decompression of PVRTC images (2 and 4 bits per pixel) to RGBA8, and the
// reading of the legacy header that compressed texture pages begin with.
//
// The format: the image is stored as 64-bit little-endian words, one per
// 4x4 pixels (4-bit mode) or 8x4 pixels (2-bit mode), in reflected Morton
// order. Each word holds 32 bits of modulation data and one colour of each
// of two low-resolution images A and B; both images are bilinearly upscaled
// (wrapping around the edges) and blended per pixel by the modulation.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace pvrtc {

// The largest width and height accepted.
constexpr int kMaxSize = 8192;

// True when width and height are powers of two from 1 to kMaxSize.
bool ValidSize(int width, int height);

// The bytes of compressed data an image of that size takes. Images smaller
// than 8x8 (4-bit) or 16x8 (2-bit) are stored at that minimum size and
// decode as its top-left corner. 0 for sizes ValidSize refuses.
size_t DataSize(int width, int height, bool twoBit);

// Decompresses `size` bytes at `data` into width x height RGBA8 pixels at
// `rgba` (rows top to bottom, width x height x 4 bytes). False, with `rgba`
// untouched, when the size is not valid or `size` is below DataSize.
bool Decompress(const void* data, size_t size, int width, int height, bool twoBit, uint8_t* rgba);

// The legacy header (32-bit little-endian fields at these byte offsets).
constexpr size_t kHeaderLengthOffset = 0;  // the compressed data starts here
constexpr size_t kHeightOffset = 4;
constexpr size_t kWidthOffset = 8;
constexpr size_t kBitsPerPixelOffset = 24;  // 2 selects the 2-bit mode
constexpr size_t kTagOffset = 44;           // the four bytes "PVR!"
constexpr size_t kMinHeaderLength = kTagOffset + 4;

enum class HeaderResult {
    Decoded,    // the image was decompressed
    NotTagged,  // no "PVR!" tag: not an image of this kind
    Refused,    // tagged, but the header or the data length does not add up
};

// Reads the header of `size` bytes at `data` and decompresses the image it
// describes into `rgba` (resized to width x height x 4), with its size in
// `width` and `height`. On Refused, `why` names the fault. Never reads
// outside the `size` bytes.
HeaderResult DecodeTaggedImage(const void* data, size_t size, std::vector<uint8_t>* rgba, int* width,
                               int* height, const char** why);

}  // namespace pvrtc
