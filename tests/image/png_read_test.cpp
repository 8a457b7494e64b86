// PNG decoding for textures: every colour type comes out as 8-bit RGBA equal
// to the pixels the files were made from (small files written by
// ImageMagick's convert), damaged data is refused without reading past it,
// and the global texture scale halves images that allow it.
#include <gtest/gtest.h>
#include <png.h>
#include <zlib.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "image/png_read.h"
#include "recording_console.h"

namespace {

using Bytes = std::vector<uint8_t>;

Bytes ReadFile(const std::string& name)
{
    std::ifstream in(std::string(TEST_DATA_DIR) + "/" + name, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A PNG of RGBA pixels, written by libpng.
Bytes EncodeRGBA(const Bytes& pixels, int width, int height)
{
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(width);
    image.height = static_cast<png_uint_32>(height);
    image.format = PNG_FORMAT_RGBA;
    png_alloc_size_t size = 0;
    EXPECT_TRUE(png_image_write_to_memory(&image, nullptr, &size, 0, pixels.data(), 0, nullptr));
    Bytes out(size);
    EXPECT_TRUE(png_image_write_to_memory(&image, out.data(), &size, 0, pixels.data(), 0, nullptr));
    out.resize(size);
    return out;
}

void AppendChunk(Bytes& out, const char* type, const Bytes& body)
{
    const auto n = static_cast<uint32_t>(body.size());
    for (int shift : {24, 16, 8, 0}) out.push_back(static_cast<uint8_t>(n >> shift));
    const size_t start = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), body.begin(), body.end());
    const uLong crc = crc32(0, out.data() + start, static_cast<uInt>(out.size() - start));
    for (int shift : {24, 16, 8, 0}) out.push_back(static_cast<uint8_t>(crc >> shift));
}

// A well-formed PNG header for an RGBA image of the given size, then one
// small compressed block and the end chunk.
Bytes ClaimedSize(uint32_t width, uint32_t height)
{
    Bytes out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    Bytes header;
    for (uint32_t v : {width, height})
        for (int shift : {24, 16, 8, 0}) header.push_back(static_cast<uint8_t>(v >> shift));
    header.insert(header.end(), {8, 6, 0, 0, 0});
    AppendChunk(out, "IHDR", header);
    Bytes zeros(64, 0);
    Bytes packed(compressBound(zeros.size()));
    uLongf packedSize = packed.size();
    compress(packed.data(), &packedSize, zeros.data(), zeros.size());
    packed.resize(packedSize);
    AppendChunk(out, "IDAT", packed);
    AppendChunk(out, "IEND", {});
    return out;
}

class PngRead : public ::testing::Test {
protected:
    void TearDown() override
    {
        FreePNGFile();
        g_TextureScale = 1;
    }

    // Failed decodes write to the debug console; kept out of the test log.
    test_support::RecordingConsole m_quiet;
    test_support::ConsoleRoute m_route{dbg_csol, m_quiet};
};

struct Fixture {
    const char* file;
    int width;
    int height;
    Bytes rgba;
};

TEST_F(PngRead, EveryColourTypeDecodesToItsRGBAPixels)
{
    const Fixture cases[] = {
        {"rgba.png", 2, 2, {255, 0, 0, 255, 0, 255, 0, 128, 0, 0, 255, 64, 255, 255, 255, 255}},
        {"interlaced.png", 2, 2, {255, 0, 0, 255, 0, 255, 0, 128, 0, 0, 255, 64, 255, 255, 255, 255}},
        {"grey.png", 3, 1, {0, 0, 0, 255, 128, 128, 128, 255, 255, 255, 255, 255}},
        // Palette entry 0 is transparent black through the tRNS chunk.
        {"palette.png", 2, 2, {255, 0, 0, 255, 0, 0, 0, 0, 0, 0, 255, 255, 255, 0, 0, 255}},
        // 16-bit samples 0xFFFF, 0x0000, 0x8080, 0x1212, 0xABAB.
        {"deep.png", 2, 1, {255, 0, 128, 255, 0x12, 0xAB, 0, 128}},
    };
    for (const Fixture& c : cases) {
        const Bytes file = ReadFile(c.file);
        ASSERT_FALSE(file.empty()) << c.file;
        int w = 0;
        int h = 0;
        const uint8_t* pixels = ReadPNGFile(file.data(), file.size(), &w, &h, false);
        ASSERT_NE(pixels, nullptr) << c.file;
        EXPECT_EQ(w, c.width) << c.file;
        EXPECT_EQ(h, c.height) << c.file;
        EXPECT_EQ(Bytes(pixels, pixels + c.rgba.size()), c.rgba) << c.file;
        FreePNGFile();

        EXPECT_TRUE(ReadPNGSize(file.data(), file.size(), &w, &h)) << c.file;
        EXPECT_EQ(w, c.width) << c.file;
        EXPECT_EQ(h, c.height) << c.file;
    }
}

// Every cut of a real file, garbage after the signature and headers that
// claim sizes no texture has (or that their few bytes could not hold) are
// refused; under the address sanitizer nothing is read past the data (each
// input is a block of its own).
TEST_F(PngRead, DamagedOrImplausibleDataIsRefused)
{
    std::vector<Bytes> bad;
    const Bytes file = ReadFile("rgba.png");
    ASSERT_FALSE(file.empty());
    // The signature and the header chunk: what a size needs.
    constexpr size_t kHeaderEnd = 8 + 25;
    for (size_t n = 0; n < file.size(); ++n) {
        std::vector<uint8_t> cut(file.begin(), file.begin() + static_cast<long>(n));
        int w = 0;
        int h = 0;
        EXPECT_EQ(ReadPNGFile(cut.data(), cut.size(), &w, &h, false), nullptr) << n;
        EXPECT_EQ(w, -1);
        EXPECT_EQ(h, -1);
        if (n < kHeaderEnd) {
            EXPECT_FALSE(ReadPNGSize(cut.data(), cut.size(), &w, &h)) << n;
        }
    }
    Bytes garbage = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    for (int i = 0; i < 200; ++i) garbage.push_back(static_cast<uint8_t>(i * 37 + 11));
    bad.push_back(garbage);
    bad.push_back(ClaimedSize(100000, 100000));
    bad.push_back(ClaimedSize(16384, 16384));
    bad.push_back(ClaimedSize(0, 4));

    for (const Bytes& data : bad) {
        std::vector<uint8_t> exact(data);
        int w = 0;
        int h = 0;
        EXPECT_EQ(ReadPNGFile(exact.data(), exact.size(), &w, &h, false), nullptr) << exact.size();
        EXPECT_EQ(w, -1);
        EXPECT_EQ(h, -1);
        EXPECT_FALSE(ReadPNGSize(exact.data(), exact.size(), &w, &h));
    }
    int w = 0;
    int h = 0;
    EXPECT_EQ(ReadPNGFile(nullptr, 10, &w, &h, false), nullptr);
    EXPECT_EQ(w, -1);
}

// A failed decode says so on the debug console: data without the signature
// in two lines, a damaged or refused image in one.
TEST_F(PngRead, FailedDecodesWriteTheirErrorLines)
{
    const Bytes file = ReadFile("rgba.png");
    ASSERT_GT(file.size(), 40u);
    struct Case {
        const char* what;
        Bytes data;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {"not a PNG", {'G', 'I', 'F', '8', '9', 'a', 0, 0, 0, 0}, {"Not a PNG\n", "ReadPNG :: a PNG error occured\n"}},
        {"cut", Bytes(file.begin(), file.end() - 20), {"ReadPNG :: a PNG error occured\n"}},
        {"implausible size", ClaimedSize(100000, 100000), {"ReadPNG :: a PNG error occured\n"}},
        {"whole", file, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test_support::RecordingConsole console;
        test_support::ConsoleRoute route(dbg_csol, console);
        int w = 0;
        int h = 0;
        ReadPNGFile(c.data.data(), c.data.size(), &w, &h, false);
        FreePNGFile();
        EXPECT_EQ(console.lines, c.lines);
    }
}

// Band by band: the rows come top first in bands of at most kPNGBandRows,
// the same pixels as the whole decode; an interlaced image is left to the
// whole decode before any row is given; every cut of a file is refused
// with the whole decode's line, whatever was given before it.
TEST_F(PngRead, BandsGiveTheWholeDecodesRowsInOrder)
{
    struct Got {
        int width = 0, height = 0, bands = 0;
        Bytes rgba;
    };
    const auto read = [](const Bytes& file, Got* got) {
        PNGBandSink sink;
        sink.begin = [got](int width, int height) {
            got->width = width;
            got->height = height;
            return true;
        };
        sink.rows = [got](const uint8_t* pixels, int first, int count) {
            EXPECT_EQ(size_t(first) * size_t(got->width) * 4, got->rgba.size());
            EXPECT_LE(count, kPNGBandRows);
            got->rgba.insert(got->rgba.end(), pixels, pixels + size_t(count) * size_t(got->width) * 4);
            ++got->bands;
        };
        return ReadPNGBands(file.data(), file.size(), sink);
    };

    // 3 x 150: bands of 64, 64 and 22 rows.
    Bytes tall(3 * 150 * 4);
    for (size_t i = 0; i < tall.size(); ++i) tall[i] = static_cast<uint8_t>(i * 7 + i / 13);
    const Bytes tallFile = EncodeRGBA(tall, 3, 150);
    Got got;
    ASSERT_EQ(read(tallFile, &got), PNGBands::Done);
    EXPECT_EQ(got.width, 3);
    EXPECT_EQ(got.height, 150);
    EXPECT_EQ(got.bands, 3);
    EXPECT_EQ(got.rgba, tall);

    for (const char* name : {"rgba.png", "grey.png", "palette.png", "deep.png"}) {
        const Bytes file = ReadFile(name);
        ASSERT_FALSE(file.empty()) << name;
        int w = 0;
        int h = 0;
        const uint8_t* whole = ReadPNGFile(file.data(), file.size(), &w, &h, false);
        ASSERT_NE(whole, nullptr) << name;
        Got bands;
        EXPECT_EQ(read(file, &bands), PNGBands::Done) << name;
        EXPECT_EQ(bands.rgba, Bytes(whole, whole + size_t(w) * size_t(h) * 4)) << name;
        FreePNGFile();
    }

    Got interlaced;
    EXPECT_EQ(read(ReadFile("interlaced.png"), &interlaced), PNGBands::NotBanded);
    EXPECT_EQ(interlaced.width, 0);

    for (size_t n = 0; n < tallFile.size(); n += 7) {
        test_support::RecordingConsole console;
        test_support::ConsoleRoute route(dbg_csol, console);
        const Bytes cut(tallFile.begin(), tallFile.begin() + static_cast<long>(n));
        Got part;
        EXPECT_EQ(read(cut, &part), PNGBands::Refused) << n;
        ASSERT_FALSE(console.lines.empty()) << n;
        EXPECT_EQ(console.lines.back(), "ReadPNG :: a PNG error occured\n") << n;
    }
}

TEST_F(PngRead, TextureScaleHalvesOnlyImagesThatAllowIt)
{
    // 4x4: each 2x2 block holds 0, 4, 8, 12 in red; green 255; blue the
    // block's number; alpha 255.
    Bytes pixels(4 * 4 * 4);
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 4; ++x) {
            uint8_t* p = &pixels[size_t(y * 4 + x) * 4];
            p[0] = static_cast<uint8_t>(4 * ((y % 2) * 2 + x % 2));
            p[1] = 255;
            p[2] = static_cast<uint8_t>((y / 2) * 2 + x / 2);
            p[3] = 255;
        }
    }
    const Bytes file = EncodeRGBA(pixels, 4, 4);
    g_TextureScale = 2;

    int w = 0;
    int h = 0;
    const uint8_t* half = ReadPNGFile(file.data(), file.size(), &w, &h, true);
    ASSERT_NE(half, nullptr);
    ASSERT_EQ(w, 2);
    ASSERT_EQ(h, 2);
    // (0 + 4 + 8 + 12) / 4 = 6 in every pixel; blue keeps the block number.
    EXPECT_EQ(Bytes(half, half + 16), (Bytes{6, 255, 0, 255, 6, 255, 1, 255, 6, 255, 2, 255, 6, 255, 3, 255}));
    FreePNGFile();

    g_TextureScale = 4;  // halved twice
    ASSERT_NE(ReadPNGFile(file.data(), file.size(), &w, &h, true), nullptr);
    EXPECT_EQ(w, 1);
    EXPECT_EQ(h, 1);
    FreePNGFile();

    const uint8_t* full = ReadPNGFile(file.data(), file.size(), &w, &h, false);
    ASSERT_NE(full, nullptr);
    EXPECT_EQ(w, 4);
    EXPECT_EQ(Bytes(full, full + pixels.size()), pixels);
}

TEST_F(PngRead, OneDecodeIsHeldUntilItIsFreed)
{
    const Bytes a = ReadFile("rgba.png");
    const Bytes b = ReadFile("grey.png");
    int w = 0;
    int h = 0;
    const uint8_t* first = ReadPNGFile(a.data(), a.size(), &w, &h, false);
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(PNGDecodeHeld());
    // Any decode while it is held is refused, the held pixels untouched.
    for (const Bytes* data : {&a, &b}) {
        EXPECT_EQ(ReadPNGFile(data->data(), data->size(), &w, &h, false), nullptr);
        EXPECT_EQ(w, -1);
    }
    EXPECT_EQ(Bytes(first, first + 4), (Bytes{255, 0, 0, 255}));
    FreePNGFile();
    EXPECT_FALSE(PNGDecodeHeld());
    ASSERT_NE(ReadPNGFile(b.data(), b.size(), &w, &h, false), nullptr);
    EXPECT_EQ(w, 3);
}

}  // namespace
