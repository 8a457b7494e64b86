#include "image/pvrtc.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <vector>

namespace {

using Pixel = std::array<int, 4>;

// Colour halves of a word: colour A in the low 16 bits (bit 0 the mode
// flag), colour B in the high 16 bits.
constexpr uint32_t kOpaqueBlack = 0x8000;  // as colour A or B
constexpr uint32_t kOpaqueWhite = 0xFFFF;  // as colour B; as colour A it also sets the mode flag
constexpr uint32_t kOpaqueWhiteA = 0xFFFE;
constexpr uint32_t kModeFlag = 1;

uint32_t Colours(uint32_t a, uint32_t b)
{
    return (b << 16) | a;
}

void PutWord(std::vector<uint8_t>* data, size_t index, uint32_t modulation, uint32_t colours)
{
    uint8_t* p = data->data() + index * 8;
    for (int i = 0; i < 4; ++i) {
        p[i] = static_cast<uint8_t>(modulation >> (8 * i));
        p[4 + i] = static_cast<uint8_t>(colours >> (8 * i));
    }
}

// An image whose words are all the same.
std::vector<uint8_t> Uniform(int width, int height, bool twoBit, uint32_t modulation, uint32_t colours)
{
    std::vector<uint8_t> data(pvrtc::DataSize(width, height, twoBit));
    for (size_t i = 0; i < data.size() / 8; ++i) PutWord(&data, i, modulation, colours);
    return data;
}

struct Image {
    int width;
    std::vector<uint8_t> rgba;
    Pixel at(int x, int y) const
    {
        const uint8_t* p = rgba.data() + (static_cast<size_t>(y) * width + x) * 4;
        return {p[0], p[1], p[2], p[3]};
    }
};

Image Decode(const std::vector<uint8_t>& data, int width, int height, bool twoBit)
{
    Image image{width, std::vector<uint8_t>(static_cast<size_t>(width) * height * 4, 0xCD)};
    EXPECT_TRUE(pvrtc::Decompress(data.data(), data.size(), width, height, twoBit, image.rgba.data()));
    return image;
}

// The legacy header in front of `payload`.
std::vector<uint8_t> Tagged(uint32_t width, uint32_t height, uint32_t bitsPerPixel,
                            const std::vector<uint8_t>& payload, uint32_t headerLength = 52)
{
    std::vector<uint8_t> file(52, 0);
    auto put = [&](size_t offset, uint32_t v) { std::memcpy(file.data() + offset, &v, 4); };
    put(0, headerLength);
    put(4, height);
    put(8, width);
    put(24, bitsPerPixel);
    std::memcpy(file.data() + 44, "PVR!", 4);
    file.insert(file.end(), payload.begin(), payload.end());
    return file;
}

}  // namespace

TEST(Pvrtc, DataSizeCoversTheMinimumSizeOfEachMode)
{
    struct Case {
        int width, height;
        bool twoBit;
        size_t bytes;
    } cases[] = {
        {8, 8, false, 32},  {4, 4, false, 32},   {1, 1, false, 32},    {16, 8, true, 32},
        {8, 8, true, 32},   {64, 32, false, 1024}, {64, 32, true, 512}, {8192, 8192, false, 33554432},
        {0, 8, false, 0},   {12, 8, false, 0},   {8, 16384, true, 0},  {-8, 8, false, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(pvrtc::DataSize(c.width, c.height, c.twoBit), c.bytes) << c.width << "x" << c.height;
    }
}

TEST(Pvrtc, EqualColoursGiveThatColourEverywhereWhateverTheModulation)
{
    // Colour A 554 (20, 10, 6) widens to the same 5-bit blue (12) as colour
    // B 555 (20, 10, 12): both are (165, 82, 99) in 8 bits.
    const uint32_t colourA = 0x8000 | (20 << 10) | (10 << 5) | (6 << 1);
    const uint32_t colourB = 0x8000 | (20 << 10) | (10 << 5) | 12;
    for (bool twoBit : {false, true}) {
        const int width = twoBit ? 16 : 8;
        std::vector<uint8_t> data(pvrtc::DataSize(width, 8, twoBit));
        uint32_t modulation = 0x9E3779B9;
        for (size_t i = 0; i < data.size() / 8; ++i, modulation = modulation * 1664525u + 1013904223u) {
            PutWord(&data, i, modulation, Colours(colourA, colourB));
        }
        const Image image = Decode(data, width, 8, twoBit);
        for (int y = 0; y < 8; ++y) {
            for (int x = 0; x < width; ++x) {
                ASSERT_EQ(image.at(x, y), (Pixel{165, 82, 99, 255})) << x << "," << y << " twoBit " << twoBit;
            }
        }
    }
}

TEST(Pvrtc, TranslucentColoursWidenTheirChannels)
{
    // A: alpha 7, red 15, green 8, blue 7 (3 bits); B: alpha 7, red 15,
    // green 8, blue 15. Alpha 7 pads to 14 of 15, green 8 widens to 17 of 31.
    const uint32_t colourA = (7 << 12) | (15 << 8) | (8 << 4) | (7 << 1);
    const uint32_t colourB = (7 << 12) | (15 << 8) | (8 << 4) | 15;
    const Image image = Decode(Uniform(8, 8, false, 0x1B1B1B1B, Colours(colourA, colourB)), 8, 8, false);
    EXPECT_EQ(image.at(0, 0), (Pixel{255, 140, 255, 238}));
    EXPECT_EQ(image.at(5, 6), (Pixel{255, 140, 255, 238}));
}

TEST(Pvrtc, FourBitModulationBlendsBlackToWhite)
{
    // Row y of every block holds modulation value y for all its pixels.
    const uint32_t rows = 0xFFAA5500;
    struct Case {
        uint32_t flag;
        Pixel byRow[4];
    } cases[] = {
        {0, {{0, 0, 0, 255}, {95, 95, 95, 255}, {159, 159, 159, 255}, {255, 255, 255, 255}}},
        // Punch-through: halfway for 1 and 2, and 2 is transparent.
        {kModeFlag, {{0, 0, 0, 255}, {127, 127, 127, 255}, {127, 127, 127, 0}, {255, 255, 255, 255}}},
    };
    for (const Case& c : cases) {
        const std::vector<uint8_t> data = Uniform(8, 8, false, rows, Colours(kOpaqueBlack | c.flag, kOpaqueWhite));
        const Image image = Decode(data, 8, 8, false);
        for (int y = 0; y < 8; ++y) {
            for (int x = 0; x < 8; ++x) {
                ASSERT_EQ(image.at(x, y), c.byRow[y % 4]) << x << "," << y << " flag " << c.flag;
            }
        }
    }
}

TEST(Pvrtc, ColoursAreUpscaledBilinearlyAroundBlockCentresAndWrapAround)
{
    // 2x2 blocks; only block (0, 0) (word 0) has a white colour A, and the
    // modulation picks colour A everywhere.
    std::vector<uint8_t> data = Uniform(8, 8, false, 0, Colours(kOpaqueBlack, kOpaqueBlack));
    PutWord(&data, 0, 0, Colours(kOpaqueWhiteA, kOpaqueBlack));
    const Image image = Decode(data, 8, 8, false);
    EXPECT_EQ(image.at(2, 2), (Pixel{255, 255, 255, 255}));  // block (0, 0)'s centre
    EXPECT_EQ(image.at(6, 6), (Pixel{0, 0, 0, 255}));        // block (1, 1)'s centre
    EXPECT_EQ(image.at(4, 2), (Pixel{127, 127, 127, 255}));  // halfway to block (1, 0)
    EXPECT_EQ(image.at(3, 3), (Pixel{143, 143, 143, 255}));  // weight 9 of 16
    EXPECT_EQ(image.at(0, 0), (Pixel{63, 63, 63, 255}));     // weight 4 of 16, across the edges
    EXPECT_EQ(image.at(7, 7), (Pixel{15, 15, 15, 255}));     // weight 1 of 16, across the edges
}

TEST(Pvrtc, WordsAreStoredInReflectedMortonOrder)
{
    // Word 4 is block (2, 0) of a 4x2-block image and block (0, 2) of a
    // 2x4-block one: the bits of the larger dimension go above the
    // interleaved ones.
    struct Case {
        int width, height;
        int whiteX, whiteY;
    } cases[] = {{16, 8, 10, 2}, {8, 16, 2, 10}};
    for (const Case& c : cases) {
        std::vector<uint8_t> data = Uniform(c.width, c.height, false, 0, Colours(kOpaqueBlack, kOpaqueBlack));
        PutWord(&data, 4, 0, Colours(kOpaqueWhiteA, kOpaqueBlack));
        const Image image = Decode(data, c.width, c.height, false);
        EXPECT_EQ(image.at(c.whiteX, c.whiteY), (Pixel{255, 255, 255, 255})) << c.width << "x" << c.height;
        EXPECT_EQ(image.at(2, 2), (Pixel{0, 0, 0, 255})) << c.width << "x" << c.height;
    }
}

TEST(Pvrtc, TwoBitDirectModeTakesOneBitAPixel)
{
    // Bit y * 8 + x: row 0 of each 8x4 block picks B, the rest A.
    const Image image = Decode(Uniform(16, 8, true, 0x000000FF, Colours(kOpaqueBlack, kOpaqueWhite)), 16, 8, true);
    for (int x = 0; x < 16; ++x) {
        EXPECT_EQ(image.at(x, 0), (Pixel{255, 255, 255, 255})) << x;
        EXPECT_EQ(image.at(x, 4), (Pixel{255, 255, 255, 255})) << x;
        EXPECT_EQ(image.at(x, 1), (Pixel{0, 0, 0, 255})) << x;
        EXPECT_EQ(image.at(x, 7), (Pixel{0, 0, 0, 255})) << x;
    }
}

TEST(Pvrtc, TwoBitInterpolatedModeFillsTheOtherCheckerboardPixelsFromTheirNeighbours)
{
    // Stored values: 3 in rows 0 and 2, 0 in rows 1 and 3. Pixel (1, 0) has
    // 3s left and right and 0s above (across the image's top edge) and
    // below; pixel (0, 1) has 0s left (across the left edge) and right and
    // 3s above and below. Pixel (4, 2) keeps one bit when bit 0 is set.
    const Pixel black{0, 0, 0, 255};
    const Pixel grey{127, 127, 127, 255};
    const Pixel white{255, 255, 255, 255};
    struct Case {
        const char* name;
        uint32_t modulation;
        Pixel at10, at01, at42;
    } cases[] = {
        {"all four neighbours", 0x00FF00FE, grey, grey, white},
        {"vertical neighbours", 0x00DF00FF, black, white, black},
        {"horizontal neighbours", 0x00EF00FF, white, black, white},
    };
    for (const Case& c : cases) {
        const Image image =
            Decode(Uniform(16, 8, true, c.modulation, Colours(kOpaqueBlack | kModeFlag, kOpaqueWhite)), 16, 8, true);
        EXPECT_EQ(image.at(1, 0), c.at10) << c.name;
        EXPECT_EQ(image.at(0, 1), c.at01) << c.name;
        EXPECT_EQ(image.at(4, 2), c.at42) << c.name;
        EXPECT_EQ(image.at(0, 0), white) << c.name;  // one bit, set
        EXPECT_EQ(image.at(2, 0), white) << c.name;
        EXPECT_EQ(image.at(1, 1), black) << c.name;
    }
}

TEST(Pvrtc, ImagesBelowTheMinimumSizeDecodeAsItsTopLeftCorner)
{
    std::vector<uint8_t> data = Uniform(8, 8, false, 0, Colours(kOpaqueBlack, kOpaqueBlack));
    PutWord(&data, 0, 0, Colours(kOpaqueWhiteA, kOpaqueBlack));
    const Image whole = Decode(data, 8, 8, false);
    const Image corner = Decode(data, 4, 2, false);
    for (int y = 0; y < 2; ++y) {
        for (int x = 0; x < 4; ++x) EXPECT_EQ(corner.at(x, y), whole.at(x, y)) << x << "," << y;
    }
}

TEST(Pvrtc, ShortDataOrABadSizeIsRefusedAndTheOutputLeftAlone)
{
    const std::vector<uint8_t> data = Uniform(8, 8, false, 0, Colours(kOpaqueBlack, kOpaqueWhite));
    std::vector<uint8_t> out(8 * 8 * 4, 0xCD);
    EXPECT_FALSE(pvrtc::Decompress(data.data(), data.size() - 1, 8, 8, false, out.data()));
    EXPECT_FALSE(pvrtc::Decompress(data.data(), data.size(), 8, 6, false, out.data()));
    EXPECT_FALSE(pvrtc::Decompress(nullptr, 0, 8, 8, false, out.data()));
    for (uint8_t byte : out) ASSERT_EQ(byte, 0xCD);
}

TEST(Pvrtc, TheHeaderChoosesTheModeBySizeAndBitsPerPixel)
{
    // 64 bytes: enough for a 16x8 image in either mode, decoding differently.
    std::vector<uint8_t> payload(64);
    uint32_t v = 12345;
    for (uint8_t& byte : payload) byte = static_cast<uint8_t>((v = v * 1103515245u + 12345u) >> 16);

    for (uint32_t bitsPerPixel : {2u, 4u}) {
        const bool twoBit = bitsPerPixel == 2;
        const std::vector<uint8_t> file = Tagged(16, 8, bitsPerPixel, payload);
        std::vector<uint8_t> rgba;
        int width = 0;
        int height = 0;
        const char* why = nullptr;
        ASSERT_EQ(pvrtc::DecodeTaggedImage(file.data(), file.size(), &rgba, &width, &height, &why),
                  pvrtc::HeaderResult::Decoded);
        EXPECT_EQ(width, 16);
        EXPECT_EQ(height, 8);
        EXPECT_EQ(rgba, Decode(payload, 16, 8, twoBit).rgba) << bitsPerPixel;
        EXPECT_NE(rgba, Decode(payload, 16, 8, !twoBit).rgba) << bitsPerPixel;
    }
}

TEST(Pvrtc, HeadersThatDoNotAddUpAreRefusedWithoutReadingPastTheData)
{
    const std::vector<uint8_t> payload(32, 0x5A);  // a 16x8 image in the 2-bit mode
    std::vector<uint8_t> untagged = Tagged(16, 8, 2, payload);
    untagged[44] = 'X';
    std::vector<uint8_t> shortData = Tagged(16, 8, 2, payload);
    shortData.pop_back();
    std::vector<uint8_t> headerOnly = Tagged(16, 8, 2, {});
    headerOnly.resize(pvrtc::kMinHeaderLength);

    struct Case {
        const char* name;
        std::vector<uint8_t> file;
        pvrtc::HeaderResult result;
    } cases[] = {
        {"well formed", Tagged(16, 8, 2, payload), pvrtc::HeaderResult::Decoded},
        {"no tag", untagged, pvrtc::HeaderResult::NotTagged},
        {"data one byte short", shortData, pvrtc::HeaderResult::Refused},
        {"four-bit mode needs more", Tagged(16, 8, 4, payload), pvrtc::HeaderResult::Refused},
        {"shorter than a header", std::vector<uint8_t>(untagged.begin(), untagged.begin() + 40),
         pvrtc::HeaderResult::Refused},
        {"header length beyond the data", Tagged(16, 8, 2, payload, 0xFFFFFFF0u), pvrtc::HeaderResult::Refused},
        {"header length inside the tag", Tagged(16, 8, 2, payload, 8), pvrtc::HeaderResult::Refused},
        {"header only", headerOnly, pvrtc::HeaderResult::Refused},
        {"width zero", Tagged(0, 8, 2, payload), pvrtc::HeaderResult::Refused},
        {"width not a power of two", Tagged(12, 8, 2, payload), pvrtc::HeaderResult::Refused},
        {"height too big", Tagged(16, 16384, 2, payload), pvrtc::HeaderResult::Refused},
        {"height huge", Tagged(16, 0x80000000, 2, payload), pvrtc::HeaderResult::Refused},
    };
    for (const Case& c : cases) {
        // An exact-size copy, so that a read past the end is caught.
        std::vector<uint8_t> exact(c.file);
        exact.shrink_to_fit();
        std::vector<uint8_t> rgba;
        int width = -1;
        int height = -1;
        const char* why = nullptr;
        EXPECT_EQ(pvrtc::DecodeTaggedImage(exact.data(), exact.size(), &rgba, &width, &height, &why), c.result)
            << c.name;
        if (c.result == pvrtc::HeaderResult::Refused) {
            EXPECT_NE(why, nullptr) << c.name;
            EXPECT_TRUE(rgba.empty()) << c.name;
        }
    }
}
