#include "image/pvrtc.h"

#include <algorithm>
#include <cstring>

namespace pvrtc {

namespace {

// One colour of a word, with red, green and blue widened to 5 bits and
// alpha to 4 bits.
struct Colour {
    int r, g, b, a;
};

// 4-bit and 3-bit channels widen to 5 bits by repeating their top bits.
int Widen4(uint32_t v)
{
    return static_cast<int>((v << 1) | (v >> 3));
}

int Widen3(uint32_t v)
{
    return static_cast<int>((v << 2) | (v >> 1));
}

// Colour A: the low 16 bits of the colour half (bit 0 is the mode flag).
// Opaque: 1 RRRRR GGGGG BBBB; translucent: 0 AAA RRRR GGGG BBB.
Colour ColourA(uint32_t colourBits)
{
    const uint32_t c = colourBits & 0xFFFF;
    if (c & 0x8000) {
        return {static_cast<int>((c >> 10) & 31), static_cast<int>((c >> 5) & 31), Widen4((c >> 1) & 15), 15};
    }
    return {Widen4((c >> 8) & 15), Widen4((c >> 4) & 15), Widen3((c >> 1) & 7), static_cast<int>(((c >> 12) & 7) << 1)};
}

// Colour B: the high 16 bits. Opaque: 1 RRRRR GGGGG BBBBB; translucent:
// 0 AAA RRRR GGGG BBBB.
Colour ColourB(uint32_t colourBits)
{
    const uint32_t c = colourBits >> 16;
    if (c & 0x8000) {
        return {static_cast<int>((c >> 10) & 31), static_cast<int>((c >> 5) & 31), static_cast<int>(c & 31), 15};
    }
    return {Widen4((c >> 8) & 15), Widen4((c >> 4) & 15), Widen4(c & 15), static_cast<int>(((c >> 12) & 7) << 1)};
}

bool IsPowerOfTwo(int v)
{
    return v > 0 && (v & (v - 1)) == 0;
}

// Word index of block (x, y) in reflected Morton order: the bits of x and y
// interleaved (y in the lower bit of each pair) as far as the smaller
// dimension needs, the rest of the larger one's bits above.
size_t MortonOffset(uint32_t x, uint32_t y, uint32_t blocksX, uint32_t blocksY)
{
    const uint32_t minDim = std::min(blocksX, blocksY);
    size_t offset = 0;
    uint32_t shift = 0;
    for (uint32_t mask = 1; mask < minDim; mask <<= 1, ++shift) {
        offset |= static_cast<size_t>((y & mask) | ((x & mask) << 1)) << shift;
    }
    offset |= static_cast<size_t>((x | y) >> shift) << (shift * 2);
    return offset;
}

int FloorDiv(int a, int b)
{
    return a >= 0 ? a / b : -((-a + b - 1) / b);
}

int Wrap(int v, int n)
{
    return ((v % n) + n) % n;
}

// Modulation weights (eighths of colour B) of the standard and the
// punch-through modes.
constexpr int kStandardWeight[4] = {0, 3, 5, 8};
constexpr int kPunchWeight[4] = {0, 4, 4, 8};

struct Word {
    uint32_t modulation;
    uint32_t colour;
};

class Decoder {
public:
    Decoder(const uint8_t* data, int width, int height, bool twoBit)
        : m_twoBit(twoBit),
          m_blockW(twoBit ? 8 : 4),
          m_width(std::max(width, 2 * m_blockW)),
          m_height(std::max(height, 8)),
          m_blocksX(m_width / m_blockW),
          m_blocksY(m_height / 4),
          m_words(static_cast<size_t>(m_blocksX) * m_blocksY)
    {
        // Gather the words into row order once.
        for (int by = 0; by < m_blocksY; ++by) {
            for (int bx = 0; bx < m_blocksX; ++bx) {
                const uint8_t* p = data + 8 * MortonOffset(bx, by, m_blocksX, m_blocksY);
                Word& w = m_words[static_cast<size_t>(by) * m_blocksX + bx];
                w.modulation = static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
                               static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
                w.colour = static_cast<uint32_t>(p[4]) | static_cast<uint32_t>(p[5]) << 8 |
                           static_cast<uint32_t>(p[6]) << 16 | static_cast<uint32_t>(p[7]) << 24;
            }
        }
    }

    // The top-left width x height pixels of the decoded image.
    void Run(int width, int height, uint8_t* rgba) const
    {
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) Pixel(x, y, rgba + (static_cast<size_t>(y) * width + x) * 4);
        }
    }

private:
    const Word& WordAt(int bx, int by) const
    {
        return m_words[static_cast<size_t>(Wrap(by, m_blocksY)) * m_blocksX + Wrap(bx, m_blocksX)];
    }

    void Pixel(int x, int y, uint8_t* out) const
    {
        // The four low-resolution samples around the pixel: sample (X, Y) sits
        // at the centre of its block.
        const int halfW = m_blockW / 2;
        const int xLow = FloorDiv(x - halfW, m_blockW);
        const int yLow = FloorDiv(y - 2, 4);
        const int xr = (x - halfW) - xLow * m_blockW;
        const int yr = (y - 2) - yLow * 4;
        const uint32_t cp = WordAt(xLow, yLow).colour;
        const uint32_t cq = WordAt(xLow + 1, yLow).colour;
        const uint32_t cr = WordAt(xLow, yLow + 1).colour;
        const uint32_t cs = WordAt(xLow + 1, yLow + 1).colour;
        const int wp = (m_blockW - xr) * (4 - yr);
        const int wq = xr * (4 - yr);
        const int wr = (m_blockW - xr) * yr;
        const int ws = xr * yr;

        int imageA[4];
        int imageB[4];
        Upscale(ColourA(cp), ColourA(cq), ColourA(cr), ColourA(cs), wp, wq, wr, ws, imageA);
        Upscale(ColourB(cp), ColourB(cq), ColourB(cr), ColourB(cs), wp, wq, wr, ws, imageB);

        bool punch = false;
        const int weight = Weight(x, y, &punch);
        for (int i = 0; i < 4; ++i) out[i] = static_cast<uint8_t>((imageA[i] * (8 - weight) + imageB[i] * weight) / 8);
        if (punch) out[3] = 0;
    }

    // Bilinear upscale of one image to 8-bit RGBA. The sum of the weights is
    // 16 (4-bit mode) or 32 (2-bit mode), so the sums are fixed-point values
    // with 4 or 5 fraction bits, widened to 8 bits by repeating top bits.
    void Upscale(const Colour& p, const Colour& q, const Colour& r, const Colour& s, int wp, int wq, int wr,
                 int ws, int out[4]) const
    {
        const int c[4] = {
            p.r * wp + q.r * wq + r.r * wr + s.r * ws,
            p.g * wp + q.g * wq + r.g * wr + s.g * ws,
            p.b * wp + q.b * wq + r.b * wr + s.b * ws,
            p.a * wp + q.a * wq + r.a * wr + s.a * ws,
        };
        if (m_twoBit) {
            for (int i = 0; i < 3; ++i) out[i] = c[i] / 4 + c[i] / 128;
            out[3] = c[3] / 2 + c[3] / 32;
        } else {
            for (int i = 0; i < 3; ++i) out[i] = c[i] / 2 + c[i] / 64;
            out[3] = c[3] + c[3] / 16;
        }
    }

    // The modulation weight (0 to 8) of pixel (x, y); `punch` is set for a
    // punch-through pixel, whose alpha is 0.
    int Weight(int x, int y, bool* punch) const
    {
        x = Wrap(x, m_width);
        y = Wrap(y, m_height);
        const Word& w = m_words[static_cast<size_t>(y / 4) * m_blocksX + x / m_blockW];
        const int lx = x % m_blockW;
        const int ly = y % 4;
        const bool modeFlag = (w.colour & 1) != 0;

        if (!m_twoBit) {
            const uint32_t v = (w.modulation >> (2 * (ly * 4 + lx))) & 3;
            if (!modeFlag) return kStandardWeight[v];
            *punch = v == 2;
            return kPunchWeight[v];
        }

        // 2-bit mode, flag clear: one bit a pixel, A or B.
        if (!modeFlag) return ((w.modulation >> (ly * 8 + lx)) & 1) ? 8 : 0;

        // Flag set: 2-bit values for the pixels of one checkerboard colour,
        // the others taken from their neighbours.
        if (((lx + ly) & 1) == 0) {
            const int bit = 2 * (ly * 4 + lx / 2);
            uint32_t v = (w.modulation >> bit) & 3;
            // Bit 0, and bit 20 when bit 0 is set, are flags; their pixels
            // keep one bit, which stands for 0 or 3.
            const bool oneBit = (lx == 0 && ly == 0) || (lx == 4 && ly == 2 && (w.modulation & 1));
            if (oneBit) v = (v & 2) ? 3 : 0;
            *punch = v == 2;
            return kPunchWeight[v];
        }
        bool ignored = false;
        const int left = Weight(x - 1, y, &ignored);
        const int right = Weight(x + 1, y, &ignored);
        const int up = Weight(x, y - 1, &ignored);
        const int down = Weight(x, y + 1, &ignored);
        if ((w.modulation & 1) == 0) return (left + right + up + down + 2) / 4;
        if (w.modulation & (1u << 20)) return (up + down + 1) / 2;
        return (left + right + 1) / 2;
    }

    const bool m_twoBit;
    const int m_blockW;
    const int m_width;   // padded to the minimum size
    const int m_height;
    const int m_blocksX;
    const int m_blocksY;
    std::vector<Word> m_words;
};

uint32_t ReadU32(const uint8_t* p)
{
    uint32_t v;
    std::memcpy(&v, p, 4);  // the fields are little-endian, as is this machine
    return v;
}

}  // namespace

bool ValidSize(int width, int height)
{
    return IsPowerOfTwo(width) && IsPowerOfTwo(height) && width <= kMaxSize && height <= kMaxSize;
}

size_t DataSize(int width, int height, bool twoBit)
{
    if (!ValidSize(width, height)) return 0;
    const int blockW = twoBit ? 8 : 4;
    const size_t blocksX = static_cast<size_t>(std::max(width, 2 * blockW) / blockW);
    const size_t blocksY = static_cast<size_t>(std::max(height, 8) / 4);
    return blocksX * blocksY * 8;
}

bool Decompress(const void* data, size_t size, int width, int height, bool twoBit, uint8_t* rgba)
{
    const size_t needed = DataSize(width, height, twoBit);
    if (needed == 0 || data == nullptr || size < needed || rgba == nullptr) return false;
    Decoder(static_cast<const uint8_t*>(data), width, height, twoBit).Run(width, height, rgba);
    return true;
}

HeaderResult DecodeTaggedImage(const void* data, size_t size, std::vector<uint8_t>* rgba, int* width,
                               int* height, const char** why)
{
    const auto* bytes = static_cast<const uint8_t*>(data);
    if (bytes == nullptr || size < kMinHeaderLength) {
        *why = "data shorter than the header";
        return HeaderResult::Refused;
    }
    if (std::memcmp(bytes + kTagOffset, "PVR!", 4) != 0) return HeaderResult::NotTagged;

    const uint32_t headerLength = ReadU32(bytes + kHeaderLengthOffset);
    const uint32_t h = ReadU32(bytes + kHeightOffset);
    const uint32_t w = ReadU32(bytes + kWidthOffset);
    const bool twoBit = ReadU32(bytes + kBitsPerPixelOffset) == 2;
    if (headerLength < kMinHeaderLength || headerLength > size) {
        *why = "header length out of range";
        return HeaderResult::Refused;
    }
    if (w > static_cast<uint32_t>(kMaxSize) || h > static_cast<uint32_t>(kMaxSize) ||
        !ValidSize(static_cast<int>(w), static_cast<int>(h))) {
        *why = "image size not a power of two from 1 to 8192";
        return HeaderResult::Refused;
    }
    const size_t needed = DataSize(static_cast<int>(w), static_cast<int>(h), twoBit);
    if (size - headerLength < needed) {
        *why = "compressed data shorter than the image needs";
        return HeaderResult::Refused;
    }
    *width = static_cast<int>(w);
    *height = static_cast<int>(h);
    rgba->assign(static_cast<size_t>(w) * h * 4, 0);
    Decompress(bytes + headerLength, size - headerLength, *width, *height, twoBit, rgba->data());
    return HeaderResult::Decoded;
}

}  // namespace pvrtc
