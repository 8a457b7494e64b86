// Image decoding: PNG, GIF and JPEG files made by ImageMagick at test time
// decode to known pixels; cut, garbage and oversized files are refused;
// half-size reduction; and the bitmap layer (BMP data, blocks, loaders).
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "data/memory_stream.h"
#include "image/image_decode.h"
#include "image/png_read.h"
#include "recording_console.h"
#include "value/memory_manager.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

// The first JPEG marker 0xFF `code` in a file, or the file's end.
Bytes::iterator FindJpegMarker(Bytes& jpeg, uint8_t code)
{
    const uint8_t marker[] = {0xFF, code};
    return std::search(jpeg.begin(), jpeg.end(), std::begin(marker), std::end(marker));
}

// Patches the frame header that starts at `frame` to 16384 x 4096.
void PatchFrameTo16384x4096(Bytes::iterator frame)
{
    frame[5] = 0x10;  // height 4096
    frame[6] = 0x00;
    frame[7] = 0x40;  // width 16384
    frame[8] = 0x00;
}

// A pixel block from a decoder, freed with the engine allocator.
struct Decoded {
    uint8_t* pixels = nullptr;
    int width = 0;
    int height = 0;
    Decoded() = default;
    Decoded(const Decoded&) = delete;
    Decoded& operator=(const Decoded&) = delete;
    ~Decoded() { MemoryManager::Free(pixels); }
    Bytes rgba() const { return Bytes(pixels, pixels + static_cast<size_t>(width) * height * 4); }
};

enum class Decoder { Any, Jpeg, Gif };

void Decode(Decoder decoder, const Bytes& data, Decoded* out)
{
    switch (decoder) {
        case Decoder::Any:
            out->pixels = DecodeImage(data.data(), data.size(), &out->width, &out->height);
            break;
        case Decoder::Jpeg:
            out->pixels = ReadJPEGFile(data.data(), data.size(), &out->width, &out->height, false);
            break;
        case Decoder::Gif:
            out->pixels = ReadGIFFile(data.data(), data.size(), &out->width, &out->height, false);
            break;
    }
}

// Image files are made in a fresh folder with ImageMagick's convert from
// raw pixel bytes, so every pixel is known.
class Images : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_dir = fs::temp_directory_path() / ("image_decode_" + std::to_string(std::random_device{}()));
        fs::create_directories(m_dir);
    }
    void TearDown() override { fs::remove_all(m_dir); }

    // Runs `convert <input options> <kind>:raw <output options> out` on the
    // raw bytes and returns the file.
    Bytes Make(const Bytes& raw, const std::string& input, const std::string& output)
    {
        const fs::path in = m_dir / "in.raw";
        const fs::path out = m_dir / "out.img";
        std::ofstream(in, std::ios::binary).write(reinterpret_cast<const char*>(raw.data()),
                                                  static_cast<std::streamsize>(raw.size()));
        fs::remove(out);
        const std::string command = "convert " + input + ":" + in.string() + " " + output + ":" + out.string();
        EXPECT_EQ(std::system(command.c_str()), 0) << command;
        return ReadFile(out);
    }
    // Runs convert with whole arguments; `out` names the file made.
    Bytes MakeFrom(const std::string& arguments, const std::string& out)
    {
        const std::string command = "cd " + m_dir.string() + " && convert " + arguments;
        EXPECT_EQ(std::system(command.c_str()), 0) << command;
        return ReadFile(m_dir / out);
    }
    static Bytes ReadFile(const fs::path& file)
    {
        std::ifstream in(file, std::ios::binary);
        return Bytes(std::istreambuf_iterator<char>(in), {});
    }

    fs::path m_dir;
};

// Pixels equal the reference, except that a pixel the reference makes fully
// transparent only has to be transparent (its colour is the file's choice).
void ExpectPixels(const Decoded& got, int w, int h, const Bytes& expected, int tolerance = 0)
{
    ASSERT_NE(got.pixels, nullptr);
    ASSERT_EQ(got.width, w);
    ASSERT_EQ(got.height, h);
    const Bytes pixels = got.rgba();
    for (size_t i = 0; i < expected.size(); i += 4) {
        const bool clear = expected[i + 3] == 0;
        for (size_t k = clear ? 3 : 0; k < 4; ++k) {
            EXPECT_NEAR(pixels[i + k], expected[i + k], tolerance)
                << "pixel " << (i / 4) % w << "," << (i / 4) / w << " channel " << k;
        }
    }
}

// Expands raw single- or two-channel grey, or RGB, to RGBA.
Bytes ToRGBA(const Bytes& raw, int channels)
{
    Bytes rgba;
    for (size_t i = 0; i < raw.size(); i += static_cast<size_t>(channels)) {
        if (channels <= 2) {
            rgba.insert(rgba.end(), {raw[i], raw[i], raw[i], channels == 2 ? raw[i + 1] : uint8_t{255}});
        } else {
            rgba.insert(rgba.end(), {raw[i], raw[i + 1], raw[i + 2], channels == 4 ? raw[i + 3] : uint8_t{255}});
        }
    }
    return rgba;
}

// 4 x 4 test images.
Bytes GreyRamp()
{
    Bytes raw;
    for (int i = 0; i < 16; ++i) raw.push_back(static_cast<uint8_t>(i * 17));
    return raw;
}

Bytes ColourPattern(int channels, bool binaryAlpha)
{
    Bytes raw;
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 4; ++x) {
            raw.insert(raw.end(), {static_cast<uint8_t>(x * 60 + 10), static_cast<uint8_t>(y * 70), uint8_t{200}});
            if (channels == 4) {
                uint8_t alpha = static_cast<uint8_t>(255 - x * 40 - y * 20);
                if (binaryAlpha) alpha = (x + y) % 3 == 0 ? 0 : 255;
                raw.push_back(alpha);
            }
        }
    }
    return raw;
}

TEST_F(Images, PngOfEveryColourTypeDecodesToRGBA)
{
    Bytes greyAlpha;
    for (int i = 0; i < 16; ++i) greyAlpha.insert(greyAlpha.end(), {uint8_t(i * 17), uint8_t(255 - i * 13)});
    struct Case {
        const char* what;
        Bytes raw;
        int channels;
        std::string input;
        std::string output;
        int colourType;
        int bitDepth;
    };
    const std::string grey = "-define png:color-type=0 -define png:bit-depth=";
    const Case cases[] = {
        {"grey", GreyRamp(), 1, "gray", grey + "8 png", 0, 8},
        {"grey, 4 bits", GreyRamp(), 1, "gray", grey + "4 png", 0, 4},
        {"grey, 16 bits", GreyRamp(), 1, "gray", "-depth 16 " + grey + "16 png", 0, 16},
        {"grey and alpha", greyAlpha, 2, "graya", "-define png:color-type=4 -define png:bit-depth=8 png", 4, 8},
        {"palette with transparency", ColourPattern(4, true), 4, "rgba", "PNG8", 3, 8},
        {"RGB", ColourPattern(3, false), 3, "rgb", "PNG24", 2, 8},
        {"RGBA", ColourPattern(4, false), 4, "rgba", "PNG32", 6, 8},
        {"RGB, 16 bits", ColourPattern(3, false), 3, "rgb", "-depth 16 PNG48", 2, 16},
        {"RGBA, 16 bits", ColourPattern(4, false), 4, "rgba", "-depth 16 PNG64", 6, 16},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Bytes file = Make(c.raw, "-size 4x4 -depth 8 " + c.input, "-strip " + c.output);
        // The file is of the kind the case is about (IHDR bit depth, colour type).
        ASSERT_GT(file.size(), 26u);
        EXPECT_EQ(file[24], c.bitDepth);
        EXPECT_EQ(file[25], c.colourType);
        Decoded got;
        Decode(Decoder::Any, file, &got);
        ExpectPixels(got, 4, 4, ToRGBA(c.raw, c.channels));
    }
}

TEST_F(Images, HeldPngDecodeIsNeverReturnedForOtherData)
{
    const Bytes red = MakeFrom("-size 2x2 xc:'#ff0000' -strip PNG32:red.png", "red.png");
    const Bytes blue = MakeFrom("-size 2x2 xc:'#0000ff' -strip PNG32:blue.png", "blue.png");
    ASSERT_EQ(red.size(), blue.size());
    // One buffer, refilled with other data while the first decode is held.
    Bytes buffer = red;
    int w = 0;
    int h = 0;
    const uint8_t* first = ReadPNGFile(buffer.data(), buffer.size(), &w, &h, false);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first[0], 255);
    buffer = blue;
    const uint8_t* second = ReadPNGFile(buffer.data(), buffer.size(), &w, &h, false);
    if (second != nullptr) {
        EXPECT_EQ(second[0], 0);
        EXPECT_EQ(second[2], 255);
    }
    FreePNGFile();
}

TEST_F(Images, GifTransparentIndexGivesAlphaZeroExactlyThere)
{
    const Bytes raw = ColourPattern(4, true);
    const Bytes file = Make(raw, "-size 4x4 -depth 8 rgba", "GIF");
    // The file marks a transparent index in its graphic control extension.
    const uint8_t gce[] = {0x21, 0xF9, 0x04};
    auto at = std::search(file.begin(), file.end(), std::begin(gce), std::end(gce));
    ASSERT_NE(at, file.end());
    EXPECT_EQ(at[3] & 1, 1);
    Decoded got;
    Decode(Decoder::Any, file, &got);
    ExpectPixels(got, 4, 4, raw);
}

TEST_F(Images, GifInterlacedRowsLandInPlace)
{
    Bytes raw;
    for (int y = 0; y < 11; ++y)
        for (int x = 0; x < 3; ++x) raw.insert(raw.end(), {uint8_t(y * 20), uint8_t(x * 90), uint8_t(250 - y * 20)});
    const Bytes file = Make(raw, "-size 3x11 -depth 8 rgb", "-interlace GIF GIF");
    ASSERT_GT(file.size(), 20u);
    Decoded got;
    Decode(Decoder::Gif, file, &got);
    ExpectPixels(got, 3, 11, ToRGBA(raw, 3));
}

TEST_F(Images, GifFrameIsPlacedOnTheScreenAndClippedToIt)
{
    // A 3 x 2 red frame at (2, 3) on an 8 x 6 screen.
    Bytes file = MakeFrom("-size 3x2 xc:'#ff0000' -page 8x6+2+3 frame.gif", "frame.gif");
    ASSERT_GT(file.size(), 10u);
    auto canvas = [](int w, int h, int fromX, int toX, int fromY, int toY) {
        Bytes pixels(static_cast<size_t>(w) * h * 4, 0);
        for (int y = fromY; y < toY; ++y)
            for (int x = fromX; x < toX; ++x) {
                uint8_t* p = &pixels[(static_cast<size_t>(y) * w + x) * 4];
                p[0] = 255;
                p[3] = 255;
            }
        return pixels;
    };
    Decoded placed;
    Decode(Decoder::Gif, file, &placed);
    ExpectPixels(placed, 8, 6, canvas(8, 6, 2, 5, 3, 5));
    // Outside the frame the canvas is transparent black, colour included.
    EXPECT_EQ(placed.rgba()[0], 0);

    // The same frame on a 4 x 4 screen (the header's logical screen size
    // patched): only its part inside the screen is drawn.
    file[6] = 4;
    file[8] = 4;
    Decoded clipped;
    Decode(Decoder::Gif, file, &clipped);
    ExpectPixels(clipped, 4, 4, canvas(4, 4, 2, 4, 3, 4));
}

// Each image of an animation is composed over what the one before it left,
// after that one's disposal: cleared to transparent (Background) or put back
// as it was before it (Previous). Expected: ImageMagick's -coalesce frames.
TEST_F(Images, GifImagesAreComposedAfterTheDisposalOfTheOneBefore)
{
    const Bytes file = MakeFrom(
        "-delay 10 -dispose Background -size 4x2 xc:'#ff0000' -dispose Previous -size 2x1 -page 4x2+2+1 "
        "xc:'#00ff00' -dispose None -size 1x1 -page 4x2+0+0 xc:'#0000ff' disposed.gif",
        "disposed.gif");
    const uint8_t r[] = {255, 0, 0, 255}, g[] = {0, 255, 0, 255}, b[] = {0, 0, 255, 255}, c[] = {0, 0, 0, 0};
    const uint8_t* expected[3][8] = {
        {r, r, r, r, r, r, r, r},
        {c, c, c, c, c, c, g, g},
        {b, c, c, c, c, c, c, c},
    };
    Decoded all;
    int frames = 0;
    all.pixels = ReadGIFFrames(file.data(), file.size(), &all.width, &all.height, &frames);
    ASSERT_NE(all.pixels, nullptr);
    ASSERT_EQ(frames, 3);
    ASSERT_EQ(all.width, 4);
    ASSERT_EQ(all.height, 2);
    for (int f = 0; f < 3; ++f) {
        for (int i = 0; i < 8; ++i) {
            const uint8_t* got = all.pixels + (f * 8 + i) * 4;
            const uint8_t* want = expected[f][i];
            EXPECT_EQ(got[3], want[3]) << "frame " << f << " pixel " << i;
            if (want[3] != 0) {
                EXPECT_EQ(Bytes(got, got + 3), Bytes(want, want + 3)) << "frame " << f << " pixel " << i;
            }
        }
    }

    // The first-image decoder still gives the first image alone.
    Decoded first;
    Decode(Decoder::Gif, file, &first);
    ExpectPixels(first, 4, 2, Bytes(all.pixels, all.pixels + 32));

    // Data that ends inside the last image fails; data that ends where the
    // next record would begin keeps the images before it.
    const Bytes cut(file.begin(), file.end() - 4);
    Decoded none;
    none.pixels = ReadGIFFrames(cut.data(), cut.size(), &none.width, &none.height, &frames);
    EXPECT_EQ(none.pixels, nullptr);
    const Bytes noTrailer(file.begin(), file.end() - 1);
    Decoded kept;
    kept.pixels = ReadGIFFrames(noTrailer.data(), noTrailer.size(), &kept.width, &kept.height, &frames);
    EXPECT_NE(kept.pixels, nullptr);
    EXPECT_EQ(frames, 3);
}

TEST_F(Images, JpegDecodesWithinToleranceOfItsPixels)
{
    // Flat 8 x 8 blocks without chroma subsampling decode almost exactly.
    const std::string quadrants =
        "-size 16x16 xc:white -fill '#ff0000' -draw 'rectangle 0,0 7,7' -fill '#00ff00' "
        "-draw 'rectangle 8,0 15,7' -fill '#0000ff' -draw 'rectangle 0,8 7,15' -sampling-factor 1x1 -quality 100 ";
    Bytes expected;
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            const int q = (y / 8) * 2 + x / 8;
            const uint8_t colours[4][3] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 255}};
            expected.insert(expected.end(), {colours[q][0], colours[q][1], colours[q][2], 255});
        }
    struct Case {
        const char* what;
        std::string arguments;
    };
    const Case cases[] = {
        {"baseline", quadrants + "base.jpg"},
        {"progressive", quadrants + "-interlace Plane progressive.jpg"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string name = c.arguments.substr(c.arguments.rfind(' ') + 1);
        const Bytes file = MakeFrom(c.arguments, name);
        Decoded got;
        Decode(Decoder::Any, file, &got);
        ExpectPixels(got, 16, 16, expected, 8);
    }

    // A grey JPEG (one component) is opaque grey.
    const Bytes grey = MakeFrom("-size 8x8 xc:'#808080' -colorspace Gray -quality 95 grey.jpg", "grey.jpg");
    Decoded got;
    Decode(Decoder::Jpeg, grey, &got);
    ASSERT_NE(got.pixels, nullptr);
    ASSERT_EQ(got.width, 8);
    ASSERT_EQ(got.height, 8);
    const Bytes pixels = got.rgba();
    for (size_t i = 0; i < pixels.size(); i += 4) {
        EXPECT_NEAR(pixels[i], 128, 8);
        EXPECT_EQ(pixels[i + 1], pixels[i]);
        EXPECT_EQ(pixels[i + 2], pixels[i]);
        EXPECT_EQ(pixels[i + 3], 255);
    }
}

// The offset and length of the first chunk of a type in PNG data.
bool FindPngChunk(const Bytes& png, const char* type, size_t* at, uint32_t* length)
{
    for (size_t p = 8; p + 12 <= png.size();) {
        const uint32_t n = uint32_t(png[p]) << 24 | uint32_t(png[p + 1]) << 16 | uint32_t(png[p + 2]) << 8 | png[p + 3];
        if (std::memcmp(&png[p + 4], type, 4) == 0) {
            *at = p;
            *length = n;
            return true;
        }
        p += 12 + static_cast<size_t>(n);
    }
    return false;
}

TEST_F(Images, CutAndGarbageDataIsRefused)
{
    test_support::RecordingConsole console;
    test_support::ConsoleRoute route(dbg_csol, console);
    const Bytes png = MakeFrom("-size 6x5 plasma:fractal -strip PNG32:p.png", "p.png");
    const Bytes gif = MakeFrom("-size 6x5 plasma:fractal gif.gif", "gif.gif");
    const Bytes jpeg = MakeFrom("-size 16x16 plasma:fractal -quality 90 j.jpg", "j.jpg");
    size_t idat = 0;
    uint32_t idatLength = 0;
    ASSERT_TRUE(FindPngChunk(png, "IDAT", &idat, &idatLength));
    // Where each file is cut: inside its headers and inside its image data.
    struct Case {
        const char* what;
        const Bytes& file;
        std::vector<size_t> cuts;
    };
    const Case cases[] = {
        {"PNG", png, {1, 8, 20, 33, idat + 8 + idatLength / 2, idat + 8 + idatLength - 1}},
        {"GIF", gif, {1, 5, 10, 13, gif.size() / 2, gif.size() - 3, gif.size() - 2}},
        {"JPEG", jpeg, {1, 2, 3, 20, jpeg.size() / 2, jpeg.size() - 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Decoded whole;
        Decode(Decoder::Any, c.file, &whole);
        ASSERT_NE(whole.pixels, nullptr);
        for (size_t cut : c.cuts) {
            SCOPED_TRACE(cut);
            // An exact-size copy, so reading past the cut is an ASan error.
            const Bytes part(c.file.begin(), c.file.begin() + static_cast<std::ptrdiff_t>(cut));
            Decoded got;
            Decode(Decoder::Any, part, &got);
            EXPECT_EQ(got.pixels, nullptr);
            EXPECT_EQ(got.width, -1);
            EXPECT_EQ(got.height, -1);
        }
    }

    std::mt19937 random(1);
    const Bytes prefixes[] = {{}, {0xFF, 0xD8, 0xFF}, {'G', 'I', 'F', '8', '9', 'a'}, {0x89, 'P', 'N', 'G', 13, 10, 26, 10}};
    for (const Bytes& prefix : prefixes) {
        for (int round = 0; round < 20; ++round) {
            Bytes garbage = prefix;
            const size_t n = random() % 300;
            for (size_t i = 0; i < n; ++i) garbage.push_back(static_cast<uint8_t>(random()));
            Decoded got;
            Decode(Decoder::Any, garbage, &got);
            EXPECT_EQ(got.pixels, nullptr);
        }
    }
    Decoded none;
    none.pixels = DecodeImage(nullptr, 100, &none.width, &none.height);
    EXPECT_EQ(none.pixels, nullptr);
}

TEST_F(Images, ImpossibleSizesAreRefusedBeforeDecoding)
{
    // The sizes in each header are patched to 60000 x 60000.
    Bytes gif = MakeFrom("-size 4x4 xc:'#123456' screen.gif", "screen.gif");
    gif[6] = gif[8] = 0x60;
    gif[7] = gif[9] = 0xEA;

    Bytes jpeg = MakeFrom("-size 8x8 xc:'#654321' big.jpg", "big.jpg");
    const uint8_t sof[] = {0xFF, 0xC0};
    auto at = std::search(jpeg.begin(), jpeg.end(), std::begin(sof), std::end(sof));
    ASSERT_NE(at, jpeg.end());
    at[5] = at[7] = 0xEA;
    at[6] = at[8] = 0x60;

    Bytes png = MakeFrom("-size 4x4 xc:'#abcdef' -strip PNG32:big.png", "big.png");
    png[18] = png[22] = 0xEA;
    png[19] = png[23] = 0x60;
    const uint32_t crc = static_cast<uint32_t>(crc32(0, &png[12], 17));
    for (int i = 0; i < 4; ++i) png[29 + i] = static_cast<uint8_t>(crc >> (24 - 8 * i));

    for (const Bytes* file : {&gif, &jpeg, &png}) {
        Decoded got;
        Decode(Decoder::Any, *file, &got);
        EXPECT_EQ(got.pixels, nullptr);
    }
    EXPECT_FALSE(ImageSizeAcceptable(60000, 60000));
    EXPECT_FALSE(ImageSizeAcceptable(16384, 16384));
    EXPECT_FALSE(ImageSizeAcceptable(0, 5));
    EXPECT_TRUE(ImageSizeAcceptable(16384, 4096));
}

TEST_F(Images, SizesTheirDataCannotHoldAreRefused)
{
    // A one-pixel GIF (43 bytes) on a logical screen patched to 16384 x 4096:
    // within the size limits, but no canvas that big is made for it.
    const Bytes one = MakeFrom("-size 1x1 xc:'#ff0000' one.gif", "one.gif");
    ASSERT_GT(one.size(), 10u);
    auto screen = [&](int w, int h) {
        Bytes file = one;
        file[6] = static_cast<uint8_t>(w);
        file[7] = static_cast<uint8_t>(w >> 8);
        file[8] = static_cast<uint8_t>(h);
        file[9] = static_cast<uint8_t>(h >> 8);
        return file;
    };

    // An 8 x 8 JPEG whose frame header is patched to 16384 x 4096: whole
    // (its scan ends early at the end-of-image marker, and the library fills
    // the rest), and cut after the scan header.
    Bytes jpeg = MakeFrom("-size 8x8 xc:'#654321' small.jpg", "small.jpg");
    const auto frame = FindJpegMarker(jpeg, 0xC0);
    ASSERT_NE(frame, jpeg.end());
    PatchFrameTo16384x4096(frame);
    const auto scan = FindJpegMarker(jpeg, 0xDA);
    ASSERT_NE(scan, jpeg.end());
    const Bytes jpegHeader(jpeg.begin(), scan + 2 + (scan[2] << 8 | scan[3]));

    struct Case {
        const char* what;
        Bytes file;
        Decoder decoder;
    };
    const Case refused[] = {
        {"GIF", screen(16384, 4096), Decoder::Gif},
        {"JPEG", jpeg, Decoder::Jpeg},
        {"JPEG header", jpegHeader, Decoder::Jpeg},
    };
    for (const Case& c : refused) {
        SCOPED_TRACE(c.what);
        Decoded got;
        Decode(c.decoder, c.file, &got);
        EXPECT_EQ(got.pixels, nullptr);
        EXPECT_EQ(got.width, -1);
        EXPECT_EQ(got.height, -1);
    }

    // Small screens pass whatever the data, and the densest real files (one
    // flat colour, progressive with optimised codes) stay within the bound.
    Decoded placed;
    Decode(Decoder::Gif, screen(256, 256), &placed);
    ASSERT_NE(placed.pixels, nullptr);
    EXPECT_EQ(placed.width, 256);
    EXPECT_EQ(placed.rgba()[0], 255);
    EXPECT_EQ(placed.rgba()[4 * 256 * 256 - 1], 0);
    const Bytes flat = MakeFrom(
        "-size 1024x1024 xc:'#808080' -interlace Plane -define jpeg:optimize-coding=true -quality 50 flat.jpg",
        "flat.jpg");
    Decoded dense;
    Decode(Decoder::Jpeg, flat, &dense);
    ASSERT_NE(dense.pixels, nullptr);
    EXPECT_EQ(dense.width, 1024);
    EXPECT_GT(size_t{1024} * 1024 / flat.size(), 200u);  // pixels per byte of the file
}

// A header whose size its data cannot hold is refused at the header: the
// decoder reads nothing after it. The scan data of each file lies on a page
// that cannot be read, right after the header; a decoder that went on (to
// start decompressing, where progressive data makes the library read every
// scan, or to read lines) would fault, which the child process reports.
TEST_F(Images, JpegSizeBeyondItsDataIsRefusedBeforeTheScans)
{
    struct Case {
        const char* what;
        std::string arguments;
        uint8_t frameMarker;
    } const cases[] = {
        {"baseline", "-size 8x8 xc:'#654321' base.jpg", 0xC0},
        {"progressive", "-size 8x8 plasma:fractal -interlace Plane prog.jpg", 0xC2},
    };
    const size_t page = static_cast<size_t>(::sysconf(_SC_PAGESIZE));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string name = c.arguments.substr(c.arguments.rfind(' ') + 1);
        Bytes jpeg = MakeFrom(c.arguments, name);
        const auto frame = FindJpegMarker(jpeg, c.frameMarker);
        ASSERT_NE(frame, jpeg.end());
        PatchFrameTo16384x4096(frame);
        const auto scan = FindJpegMarker(jpeg, 0xDA);
        ASSERT_NE(scan, jpeg.end());
        const size_t header = static_cast<size_t>(scan - jpeg.begin()) + 2 + (scan[2] << 8 | scan[3]);
        ASSERT_LT(header, page);
        ASSERT_LT(jpeg.size() - header, page);

        // Two pages: the header ends where the first ends; the second, with
        // the rest of the file, is made unreadable.
        void* pages = ::mmap(nullptr, 2 * page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        ASSERT_NE(pages, MAP_FAILED);
        auto* at = static_cast<uint8_t*>(pages) + page - header;
        std::memcpy(at, jpeg.data(), jpeg.size());
        ASSERT_EQ(::mprotect(static_cast<uint8_t*>(pages) + page, page, PROT_NONE), 0);
        const auto decode = [&] {
            int w = 0;
            int h = 0;
            uint8_t* pixels = ReadJPEGFile(at, jpeg.size(), &w, &h, false);
            std::exit(pixels == nullptr && w == -1 && h == -1 ? 0 : 1);
        };
        EXPECT_EXIT(decode(), ::testing::ExitedWithCode(0), "");
        ::munmap(pages, 2 * page);
    }
}

TEST(HalfTexture, AveragesTwoByTwoBlocksClampedAtTheEdges)
{
    // Alphas 0, 255, 255, 255 average to 191.
    const Bytes square = {0, 0, 0, 0, 0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0, 255};
    Bytes one(4);
    HalfTextureRGBA(1, 1, one.data(), 2, 2, square.data());
    EXPECT_EQ(one[3], 191);

    // A 3 x 1 source kept at 3 x 1: the last column's block is itself.
    const Bytes row = {0, 0, 0, 0, 100, 100, 100, 100, 200, 200, 200, 200};
    Bytes out(12);
    HalfTextureRGBA(3, 1, out.data(), 3, 1, row.data());
    EXPECT_EQ(out, (Bytes{50, 50, 50, 50, 150, 150, 150, 150, 200, 200, 200, 200}));

    // In place, 4 x 4 to 2 x 2.
    Bytes image(64);
    for (size_t i = 0; i < image.size(); ++i) image[i] = static_cast<uint8_t>(i * 3);
    Bytes separate(16);
    HalfTextureRGBA(2, 2, separate.data(), 4, 4, image.data());
    HalfTextureRGBA(2, 2, image.data(), 4, 4, image.data());
    EXPECT_EQ(Bytes(image.begin(), image.begin() + 16), separate);
    // Pixel (1, 1) averages source pixels (2, 2), (3, 2), (2, 3), (3, 3).
    EXPECT_EQ(separate[12], (120 + 132 + 168 + 180) >> 2);

    test_support::RecordingConsole console;
    test_support::ConsoleRoute route(dbg_csol, console);
    const Bytes rgb = {10, 20, 30, 30, 40, 50, 50, 60, 70, 70, 80, 90};
    Bytes half(3);
    HalfTextureRGB(1, 1, half.data(), 2, 2, rgb.data());
    EXPECT_EQ(half, (Bytes{40, 50, 60}));
    EXPECT_TRUE(console.Contains("HalfTextureRGB( 1, 1, 0x"));
}

TEST(Bitmaps, TBitmapBlocksFollowSizeAndFormat)
{
    auto bitmap = IBitmap::Create();
    EXPECT_EQ(bitmap->GetPixelFormat(), kPixelFormat32);
    EXPECT_EQ(bitmap->GetWidth(), 0);
    uint8_t* row = nullptr;
    int stride = -1;
    EXPECT_EQ(bitmap->LockBits(0, &row, &stride), nullptr);  // 0 x 0: no block

    const int strides[8] = {0, 1, 5, 10, 20, 20, 30, 40};
    for (int format = 1; format <= 7; ++format) {
        SCOPED_TRACE(format);
        EXPECT_EQ(PixelFormatStride(format, 10), strides[format]);
    }
    EXPECT_EQ(GetTPixelFormat(24), kPixelFormat24);
    EXPECT_EQ(GetTPixelFormat(4), kPixelFormat4);
    EXPECT_EQ(GetTPixelFormat(12), kPixelFormat32);

    bitmap->SetPixelFormat(kPixelFormat24);
    bitmap->SetWidth(5);
    bitmap->SetHeight(3);
    uint8_t* first = bitmap->LockBits(2, &row, &stride);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(stride, 15);
    EXPECT_EQ(row, first + 30);
    auto* dib = static_cast<TBitmap*>(bitmap.get());
    EXPECT_EQ(dib->BlockLength(), kDIBHeaderSize + 45);
    first[44] = 7;
    bitmap->LockBits(3, &row, &stride);
    EXPECT_EQ(row, nullptr);  // past the last row

    // A bigger size drops the block rather than letting rows overrun it.
    bitmap->SetHeight(4);
    EXPECT_EQ(dib->Block(), nullptr);
    first = bitmap->LockBits(0, &row, &stride);
    EXPECT_EQ(dib->BlockLength(), kDIBHeaderSize + 60);

    auto copy = IBitmap::Create();
    first[59] = 9;
    copy->FromBitmap(bitmap.get());
    EXPECT_EQ(copy->GetWidth(), 5);
    EXPECT_EQ(copy->GetPixelFormat(), kPixelFormat24);
    EXPECT_EQ(copy->LockBits(0, &row, &stride)[59], 9);
    EXPECT_EQ(copy->GetNative(), 0);
}

TEST(Bitmaps, SetDIBAdoptsOnlyBlocksThatHoldTheirPixels)
{
    auto make = [](int w, int h, int length) {
        auto* block = static_cast<uint8_t*>(MemoryManager::Alloc(static_cast<size_t>(length), __FILE__, __LINE__, true));
        const int32_t fields[] = {0, 0, kDIBHeaderSize, 40, w, h};
        std::memcpy(block, fields, sizeof fields);
        return block;
    };
    auto bitmap = IBitmap::Create();
    bitmap->SetDIB(make(2, 3, kDIBHeaderSize + 24), kDIBHeaderSize + 24);
    EXPECT_EQ(bitmap->GetWidth(), 2);
    EXPECT_EQ(bitmap->GetHeight(), 3);
    EXPECT_EQ(bitmap->GetPixelFormat(), kPixelFormat32);
    bitmap->SetDIB(make(2, 3, kDIBHeaderSize + 23), kDIBHeaderSize + 23);
    EXPECT_EQ(bitmap->GetWidth(), 0);
    bitmap->SetDIB(make(-2, 3, 100), 100);
    EXPECT_EQ(bitmap->GetWidth(), 0);
    bitmap->SetDIB(make(1, 1, 24), 24);
    EXPECT_EQ(bitmap->GetWidth(), 0);
}

TEST_F(Images, BmpStreamsReadTopRowFirstInRGBAOrder)
{
    // Widths whose rows need padding in the file.
    Bytes rgb;
    for (int i = 0; i < 6; ++i) rgb.insert(rgb.end(), {uint8_t(10 + i * 30), uint8_t(20 + i * 30), uint8_t(30 + i * 30)});
    Bytes palette;
    for (int i = 0; i < 20; ++i) palette.insert(palette.end(), {uint8_t(i * 12), uint8_t(255 - i * 12), uint8_t(i * 40 % 256)});
    Bytes rgba = {10, 20, 30, 255, 40, 50, 60, 128, 70, 80, 90, 0, 100, 110, 120, 255, 130, 140, 150, 1, 160, 170, 180, 255};
    struct Case {
        const char* what;
        Bytes raw;
        int channels;
        std::string input;
        std::string output;
        int w;
        int h;
        int format;
    };
    const Case cases[] = {
        {"24 bits", rgb, 3, "-size 3x2 -depth 8 rgb", "BMP3", 3, 2, kPixelFormat24},
        {"8-bit palette", palette, 3, "-size 5x4 -depth 8 rgb", "-type Palette -compress None BMP3", 5, 4, kPixelFormat32},
        {"32 bits with alpha", rgba, 4, "-size 3x2 -depth 8 rgba", "BMP", 3, 2, kPixelFormat32},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Bytes file = Make(c.raw, c.input, c.output);
        CStream stream;
        stream.Write(file.data(), static_cast<int>(file.size()));
        stream.SetPosition(0);
        auto bitmap = IBitmap::Create();
        bitmap->LoadFromStream(&stream);
        ASSERT_EQ(bitmap->GetWidth(), c.w);
        ASSERT_EQ(bitmap->GetHeight(), c.h);
        ASSERT_EQ(bitmap->GetPixelFormat(), c.format);
        uint8_t* row = nullptr;
        int stride = 0;
        const uint8_t* first = bitmap->LockBits(0, &row, &stride);
        const int bytes = c.format == kPixelFormat24 ? 3 : 4;
        Bytes expected = c.raw;
        if (bytes == 4 && c.channels == 3) expected = ToRGBA(c.raw, 3);
        EXPECT_EQ(Bytes(first, first + static_cast<size_t>(c.h) * stride), expected);

        // Written back and read again through a stream's bitmap record.
        CStream record;
        record.WriteBitmap(bitmap.get());
        record.SetPosition(0);
        test_support::RecordingConsole console;
        test_support::ConsoleRoute route(dbg_csol, console);
        auto again = record.ReadBitmap();
        ASSERT_NE(again, nullptr);
        ASSERT_EQ(again->GetWidth(), c.w);
        const uint8_t* back = again->LockBits(0, &row, &stride);
        EXPECT_EQ(Bytes(back, back + static_cast<size_t>(c.h) * stride), expected);
    }

    // Data that is not "BM", and cut BMP data, leave the bitmap empty.
    const Bytes good = Make(rgb, "-size 3x2 -depth 8 rgb", "BMP3");
    for (size_t cut : {size_t{2}, size_t{30}, size_t{54}, good.size() - 1}) {
        SCOPED_TRACE(cut);
        CStream stream;
        stream.Write(good.data(), static_cast<int>(cut));
        stream.SetPosition(0);
        auto bitmap = IBitmap::Create();
        bitmap->LoadFromStream(&stream);
        EXPECT_EQ(bitmap->GetWidth(), 0);
    }
    CStream other;
    other.Write("XM", 2);
    other.Write(good.data() + 2, static_cast<int>(good.size() - 2));
    other.SetPosition(0);
    auto bitmap = IBitmap::Create();
    bitmap->LoadFromStream(&other);
    EXPECT_EQ(bitmap->GetWidth(), 0);

    CStream none;
    none.WriteBitmap(nullptr);
    none.SetPosition(0);
    EXPECT_EQ(none.ReadBitmap(), nullptr);
}

TEST(Bitmaps, LoaderHoldsOneFrameOfDecodedPixels)
{
    const Bytes pixels = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    auto loader = IBitmapLoader::Create(pixels.data(), 3, 1);
    EXPECT_FALSE(loader->Animated());
    EXPECT_EQ(loader->GetFrameCount(), 1);
    auto bitmap = loader->Create(0);
    ASSERT_NE(bitmap, nullptr);
    EXPECT_EQ(bitmap->GetWidth(), 3);
    EXPECT_EQ(bitmap->GetHeight(), 1);
    EXPECT_EQ(bitmap->GetPixelFormat(), kPixelFormat32);
    uint8_t* row = nullptr;
    int stride = 0;
    const uint8_t* first = bitmap->LockBits(0, &row, &stride);
    EXPECT_EQ(stride, 12);
    EXPECT_EQ(Bytes(first, first + 12), pixels);
    EXPECT_EQ(loader->Create(1), nullptr);
    EXPECT_EQ(loader->Create(-1), nullptr);

    EXPECT_EQ(IBitmapLoader::Create("picture.png")->GetFrameCount(), 0);
    EXPECT_EQ(IBitmapLoader::Create(pixels.data(), 12)->GetFrameCount(), 0);
    EXPECT_EQ(IBitmapLoader::Create(nullptr, 3, 1)->GetFrameCount(), 0);
    EXPECT_EQ(IBitmapLoader::Create(pixels.data(), 70000, 1)->GetFrameCount(), 0);
}

}  // namespace
