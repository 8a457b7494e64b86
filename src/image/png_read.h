#pragma once
// PNG decoding from memory into 32-bit RGBA pixels (bytes red, green, blue,
// alpha; rows top first, width * 4 bytes apart), for textures.
//
// One decode is held at a time: ReadPNGFile keeps its pixels until
// FreePNGFile releases them. Grey, palette (with or without a transparency
// chunk) and 16-bit images come out as 8-bit RGBA. Malformed, truncated or
// implausibly large data is refused without reading past the buffer.
//
// Main thread only.
#include <cstddef>
#include <cstdint>
#include <functional>

// The largest width and height decoded, and the most pixels.
constexpr uint32_t kMaxPNGSide = 16384;
constexpr uint64_t kMaxPNGPixels = uint64_t{1} << 26;

// The global texture scale (a power of two, 1 by default): PNG textures that
// allow scaling are halved log2(scale) times when decoded.
extern int g_TextureScale;

// Decodes `length` bytes of PNG data. When `useTextureScale` is set and the
// global texture scale is 2 or more, the image is first halved (2x2 box
// filter) once per power of two in the scale, stopping early at a side
// below 2. *width and *height receive the size of the pixels returned.
// On failure both are -1 and the result is null; a failed decode writes
// "ReadPNG :: a PNG error occured" on the debug console, after "Not a PNG"
// when the data lacks the PNG signature.
//
// The pixels stay valid until FreePNGFile. While a decode is held every
// further call is refused (null, -1 by -1): a held image is never replaced
// under its user, nor handed out for data that may have changed since.
uint8_t* ReadPNGFile(const void* data, size_t length, int* width, int* height, bool useTextureScale);
// Releases the held decode, if any.
void FreePNGFile();
// True while a decode is held.
bool PNGDecodeHeld();

// Decoding band by band, for a user that takes rows as they come (a texture
// upload) and so never needs the whole image in memory: `begin` gets the
// size once the header is read (false from it ends the decode, refused),
// then `rows` gets each band of up to kPNGBandRows rows of 8-bit RGBA, top
// first, `first` the row the band starts at. Done when every row was given
// and the data ends properly; Refused for data ReadPNGFile refuses (with
// the same lines on the debug console), possibly after some bands were
// given; NotBanded, before `begin`, for an interlaced image, whose rows
// come in several passes (ReadPNGFile decodes those). Not held: it may run
// while a ReadPNGFile decode is.
constexpr int kPNGBandRows = 64;
struct PNGBandSink {
    std::function<bool(int width, int height)> begin;
    std::function<void(const uint8_t* pixels, int first, int count)> rows;
};
enum class PNGBands { Done, Refused, NotBanded };
PNGBands ReadPNGBands(const void* data, size_t length, const PNGBandSink& sink);

// The size in the PNG header of `length` bytes of data, without decoding
// the pixels. False (and -1 by -1) when the data is not a PNG image of an
// acceptable size.
bool ReadPNGSize(const void* data, size_t length, int* width, int* height);
