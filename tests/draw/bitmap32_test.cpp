// 32-bit bitmaps: construction from colours, gradients, bitmaps and streams;
// background removal, edge smoothing, alpha, stretching and bounds on small
// known images; conversion out; PNG files.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "data/memory_stream.h"
#include "draw/bitmap32.h"
#include "image/image_decode.h"
#include "recording_console.h"
#include "value/memory_manager.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Pixels as little-endian words: 0xAABBGGRR.
uint32_t At(const CBitmap32& b, int x, int y)
{
    // Copying the four bytes avoids reading a byte array through a wider pointer. The coordinates
    // are not checked, so they must lie inside the bitmap.
    uint32_t value;
    std::memcpy(&value, &b.GetData()[(static_cast<size_t>(y) * b.GetWidth() + x) * 4], 4);
    return value;
}

std::vector<uint32_t> Words(const CBitmap32& b)
{
    // Row by row from the top, the same order as the lists given to Image32, so the two can be
    // compared directly.
    std::vector<uint32_t> words;
    for (int y = 0; y < b.GetHeight(); ++y)
        for (int x = 0; x < b.GetWidth(); ++x) words.push_back(At(b, x, y));
    return words;
}

// A bitmap of 32-bit words, rows top first, through the bitmap layer.
std::unique_ptr<IBitmap> Image32(int w, int h, const std::vector<uint32_t>& words)
{
    // No pixel format is set, so this relies on a new bitmap being 32-bit. The words are copied in
    // one block, so there must be exactly w x h of them and the rows must follow each other
    // without gaps.
    auto bitmap = IBitmap::Create();
    bitmap->SetWidth(w);
    bitmap->SetHeight(h);
    uint8_t* row = nullptr;
    int stride = 0;
    uint8_t* first = bitmap->LockBits(0, &row, &stride);
    std::memcpy(first, words.data(), words.size() * 4);
    return bitmap;
}

constexpr uint32_t kMagenta = 0xFFFF00FF;
constexpr uint32_t kRed = 0xFF0000FF;
constexpr uint32_t kGreen = 0xFF00FF00;
constexpr uint32_t kBlue = 0xFFFF0000;
constexpr uint32_t kWhite = 0xFFFFFFFF;

TEST(Bitmap32, ColourBitmapsAreOpaqueWithRedInByteZero)
{
    // Sizes of 0 and -5 are raised to 1. The colour 0x112233 keeps red in its low byte, so the
    // stored bytes are 33 22 11 and then an alpha of FF.
    const CBitmap32 one(0, -5, 0x112233);
    ASSERT_TRUE(one.IsValid());
    EXPECT_EQ(one.GetWidth(), 1);
    EXPECT_EQ(one.GetHeight(), 1);
    EXPECT_EQ(one.GetData(), (Bytes{0x33, 0x22, 0x11, 0xFF}));

    const CBitmap32 block(3, 2, 0x0000FF);
    EXPECT_EQ(Words(block), std::vector<uint32_t>(6, kRed));

    // Sizes nothing could hold make an invalid bitmap, not an allocation.
    const CBitmap32 huge(100000, 100000, 0);
    EXPECT_FALSE(huge.IsValid());
    EXPECT_TRUE(huge.GetData().empty());
}

TEST(Bitmap32, RemovingTheBackgroundKeysOnTheBottomLeftPixel)
{
    const std::vector<uint32_t> image = {
        kMagenta, kRed,     kMagenta,  //
        kGreen,   kMagenta, kBlue,     //
        kMagenta, kMagenta, kMagenta,  //
    };
    auto source = Image32(3, 3, image);
    const CBitmap32 b(source.get(), true, false);
    // Keyed pixels are transparent and take the colour of their first
    // visible neighbour: left, right, above, below.
    const std::vector<uint32_t> expected = {
        kRed & 0xFFFFFF,   kRed,                 kRed & 0xFFFFFF,   //
        kGreen,            kGreen & 0xFFFFFF,    kBlue,             //
        kGreen & 0xFFFFFF, kMagenta & 0xFFFFFF,  kBlue & 0xFFFFFF,  //
    };
    EXPECT_EQ(Words(b), expected);

    // Without removal the conversion is opaque and unchanged; smoothing
    // alone does nothing.
    const CBitmap32 kept(source.get(), false, true);
    EXPECT_EQ(Words(kept), image);
}

TEST(Bitmap32, SmoothingLowersALonePixelSevenTimes)
{
    std::vector<uint32_t> image(9, kMagenta);
    image[4] = kWhite;
    auto source = Image32(3, 3, image);
    const CBitmap32 b(source.get(), true, true);
    // The white pixel has eight transparent neighbours. Seven steps of 32 bring 255 down to 31,
    // and the eighth is skipped because 31 is below 32.
    EXPECT_EQ(At(b, 1, 1), (31u << 24) | 0xFFFFFF);

    // Pixels of at least 32 lose 32 per transparent neighbour; less stays.
    CBitmap32 edge(3, 1, 0xFFFFFF);
    // Bytes 3, 7 and 11 are the alphas of the three pixels. The middle one has one transparent
    // neighbour, so 40 becomes 8, while 20 is already under the limit of 32.
    edge.GetData()[3] = 0;    // (0, 0) transparent
    edge.GetData()[7] = 40;   // (1, 0) alpha 40
    edge.GetData()[11] = 20;  // (2, 0) alpha 20
    edge.SmoothEdges();
    EXPECT_EQ(edge.GetData()[7], 8);
    EXPECT_EQ(edge.GetData()[11], 20);
}

TEST(Bitmap32, AlphaEdits)
{
    CBitmap32 b(3, 2, 0x808080);
    // 0x1C0 & 0xFF is 0xC0, so the bit above the low byte is dropped and does not saturate the
    // alpha.
    b.SetAlpha(0x1C0);  // the low 8 bits
    for (uint32_t word : Words(b)) EXPECT_EQ(word >> 24, 0xC0u);

    // The other bitmap's grey level caps the alpha where they overlap.
    CBitmap32 mask(2, 1, 0x000000);
    // Byte 4 is the red of the second mask pixel, and its grey level is (90 + 0 + 0) / 3 = 30. The
    // mask is only 2 x 1, so pixels outside it keep 0xC0.
    mask.GetData()[4] = 90;  // pixel (1, 0): r = 90, g = b = 0 -> 30
    b.SetAlphaFromBitmap(&mask);
    EXPECT_EQ(At(b, 0, 0) >> 24, 0u);
    EXPECT_EQ(At(b, 1, 0) >> 24, 30u);
    EXPECT_EQ(At(b, 2, 0) >> 24, 0xC0u);
    EXPECT_EQ(At(b, 0, 1) >> 24, 0xC0u);
}

TEST(Bitmap32, StretchPicksNearestSourcePixels)
{
    auto source = Image32(3, 1, {kRed, kGreen, kBlue});
    CBitmap32 narrow(source.get(), false, false);
    // Target column x reads source column x * 3 / 2 rounded down: 0 and 1. Blue is never picked.
    narrow.Stretch(2, 1);
    EXPECT_EQ(Words(narrow), (std::vector<uint32_t>{kRed, kGreen}));
    // Stretching starts from the current pixels, not the original ones, so blue stays lost.
    // Columns 0 to 3 read 0, 0, 1, 1 and both rows read row 0, giving 4 x 2 x 4 = 32 bytes.
    narrow.Stretch(4, 2);
    EXPECT_EQ(Words(narrow), (std::vector<uint32_t>{kRed, kRed, kGreen, kGreen, kRed, kRed, kGreen, kGreen}));
    EXPECT_EQ(narrow.GetData().size(), 32u);
    narrow.Stretch(0, 3);  // refused
    EXPECT_EQ(narrow.GetWidth(), 4);
}

TEST(Bitmap32, BoundingBoxOfVisiblePixels)
{
    CBitmap32 clear(10, 10, 0);
    clear.SetAlpha(0);
    BitmapBounds box = clear.BoundingBox();
    // With nothing visible the box comes back inside out, left 9 and right 0, so an empty picture
    // can be told by left being greater than right.
    EXPECT_EQ(box.left, 9);
    EXPECT_EQ(box.top, 9);
    EXPECT_EQ(box.right, 0);
    EXPECT_EQ(box.bottom, 0);

    // The index is (y * width + x) * 4 + 3, the alpha byte. An alpha of 1 already counts as
    // visible, and the right and bottom edges are inclusive.
    clear.GetData()[(3 * 10 + 2) * 4 + 3] = 1;
    clear.GetData()[(6 * 10 + 7) * 4 + 3] = 255;
    box = clear.BoundingBox();
    EXPECT_EQ(box.left, 2);
    EXPECT_EQ(box.top, 3);
    EXPECT_EQ(box.right, 7);
    EXPECT_EQ(box.bottom, 6);

    // The cast picks the constructor that takes a bitmap. Its box is all zeros, unlike the
    // inside-out box of a valid but clear picture.
    const CBitmap32 invalid(static_cast<IBitmap*>(nullptr), false, false);
    box = invalid.BoundingBox();
    EXPECT_EQ(box.left + box.top + box.right + box.bottom, 0);
}

TEST(Bitmap32, GradientsFollowTheirFactors)
{
    // Returns one channel after checking that each pixel is opaque and that red equals green.
    // EXPECT is used because ASSERT needs a function returning void.
    auto reds = [](const CBitmap32& b) {
        std::vector<int> values;
        for (uint32_t word : Words(b)) {
            EXPECT_EQ(word >> 24, 0xFFu);
            EXPECT_EQ(word & 0xFF, (word >> 8) & 0xFF);  // black to white: grey
            values.push_back(static_cast<int>(word & 0xFF));
        }
        return values;
    };
    struct Case {
        const char* what;
        int w;
        int h;
        int kind;
        std::vector<int> red;
    };
    // The horizontal factor is x / width, so 255 x 1/4 = 63.75 gives 64 and 255 x 3/4 = 191.25
    // gives 191: the second colour is never quite reached. An unknown kind gives the first colour
    // everywhere.
    const Case cases[] = {
        {"horizontal", 4, 1, 0, {0, 64, 128, 191}},
        {"vertical", 1, 4, 1, {0, 64, 128, 191}},
        {"rectangle", 4, 4, 2, {0, 0, 0, 0, 0, 128, 128, 0, 0, 128, 128, 0, 0, 0, 0, 0}},
        {"ellipse", 4, 4, 3, {0, 0, 0, 0, 0, 0, 128, 0, 0, 128, 128, 0, 0, 0, 0, 0}},
        {"double horizontal", 4, 1, 4, {0, 128, 128, 0}},
        {"double vertical", 1, 4, 5, {0, 128, 128, 0}},
        {"unknown kind", 2, 1, 9, {0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const CBitmap32 b(c.w, c.h, 0x000000, 0xFFFFFF, c.kind);
        ASSERT_TRUE(b.IsValid());
        EXPECT_EQ(reds(b), c.red);
    }
    // Channels blend separately, in the engine colour's byte order.
    const CBitmap32 tinted(2, 1, 0x0000FF, 0xFF0000, 0);
    // Halfway from red to blue, both channels are 127.5 and round to 0x80, while green stays 0.
    EXPECT_EQ(At(tinted, 1, 0), 0xFF800080);
    // Halves round to the even number: 0.5 becomes 0 here, and 1.5 becomes 2 in the next check.
    EXPECT_EQ(Graphics_Bitmap32::Color_Merge(0, 1, 0.5), 0u);
    EXPECT_EQ(Graphics_Bitmap32::Color_Merge(0x000000, 0x030303, 0.5), 0x020202u);
}

TEST(Bitmap32, CopiesAndRectangles)
{
    auto source = Image32(3, 2, {kRed, kGreen, kBlue, kWhite, kMagenta, kRed});
    const CBitmap32 whole(source.get(), false, false);
    const CBitmap32 copy(&whole);
    EXPECT_EQ(Words(copy), Words(whole));

    // Takes columns 1 and 2 of both rows. A rectangle has to lie wholly inside the source: those
    // below run past the right edge, start at -1, run past the bottom and have no width, and each
    // is refused, not clipped.
    const CBitmap32 part(&whole, 1, 0, 2, 2);
    ASSERT_TRUE(part.IsValid());
    EXPECT_EQ(Words(part), (std::vector<uint32_t>{kGreen, kBlue, kMagenta, kRed}));
    struct Rect {
        int x, y, w, h;
    };
    for (const Rect& r : {Rect{2, 0, 2, 1}, Rect{-1, 0, 1, 1}, Rect{0, 1, 1, 2}, Rect{0, 0, 0, 1}}) {
        EXPECT_FALSE(CBitmap32(&whole, r.x, r.y, r.w, r.h).IsValid());
    }

    CBitmap32 target(1, 1, 0);
    // Assign takes over the size as well as the pixels, so the 1 x 1 target becomes 2 x 2.
    target.Assign(&part);
    EXPECT_EQ(Words(target), Words(part));
    target.Free();
    EXPECT_FALSE(target.IsValid());
    EXPECT_TRUE(target.GetData().empty());
    target.RemoveBackground();  // ignored when invalid
    target.Stretch(4, 4);
    EXPECT_FALSE(target.IsValid());
}

TEST(Bitmap32, ConversionsWithTheBitmapLayer)
{
    auto source = Image32(2, 1, {0x80112233, 0x00445566});
    // The alpha-keeping conversion copies all four bytes; the opaque one
    // sets alpha 255.
    EXPECT_EQ(Words(CBitmap32(source.get(), false, false, true)), (std::vector<uint32_t>{0x80112233, 0x00445566}));
    // A fourth argument of 0 gives the same result as true, so in these calls its presence, not
    // its value, is what keeps the alpha.
    EXPECT_EQ(Words(CBitmap32(source.get(), false, false, 0)), (std::vector<uint32_t>{0x80112233, 0x00445566}));
    EXPECT_EQ(Words(CBitmap32(source.get(), false, false)), (std::vector<uint32_t>{0xFF112233, 0xFF445566}));
    EXPECT_EQ(Words(CBitmap32(0, source.get(), false, false)), (std::vector<uint32_t>{0xFF112233, 0xFF445566}));

    const CBitmap32 b(source.get(), false, false, true);
    auto out24 = b.CreateBitmap24();
    ASSERT_NE(out24, nullptr);
    EXPECT_EQ(out24->GetPixelFormat(), kPixelFormat24);
    uint8_t* row = nullptr;
    int stride = 0;
    const uint8_t* bytes = out24->LockBits(0, &row, &stride);
    // Each pixel gives three bytes, red first, and its alpha is dropped. With a single row of 6
    // bytes, row padding does not enter into the comparison.
    EXPECT_EQ(Bytes(bytes, bytes + 6), (Bytes{0x33, 0x22, 0x11, 0x66, 0x55, 0x44}));
    // A 24-bit bitmap converts back opaque; it cannot keep an alpha.
    EXPECT_EQ(Words(CBitmap32(out24.get(), false, false)), (std::vector<uint32_t>{0xFF112233, 0xFF445566}));
    EXPECT_FALSE(CBitmap32(out24.get(), false, false, true).IsValid());

    auto out32 = b.CreateBitmap32();
    ASSERT_NE(out32, nullptr);
    bytes = out32->LockBits(0, &row, &stride);
    EXPECT_EQ(Bytes(bytes, bytes + 8), b.GetData());

    auto other = IBitmap::Create();
    other->SetPixelFormat(kPixelFormat8);
    other->SetWidth(2);
    other->SetHeight(2);
    // An 8-bit source is refused: the conversions accept only the 24-bit and 32-bit formats tried
    // here.
    EXPECT_FALSE(CBitmap32(other.get(), false, false).IsValid());
    const CBitmap32 invalid(static_cast<IBitmap*>(nullptr), false, false);
    EXPECT_EQ(invalid.CreateBitmap24(), nullptr);
    EXPECT_EQ(invalid.CreateBitmap32(), nullptr);
}

TEST(Bitmap32, BitmapStreams)
{
    test_support::RecordingConsole console;
    test_support::ConsoleRoute route(dbg_csol, console);
    auto source = Image32(3, 2, {kRed, 0x12345678, kBlue, kWhite, 0x00ABCDEF, kRed});
    const CBitmap32 b(source.get(), false, false, true);
    CStream stream;
    ASSERT_TRUE(b.SaveToStream(&stream));
    // Saving leaves the position behind the written data, so it is moved back before reading. It
    // is moved back again after the version check, since the constructor reads the version itself.
    stream.SetPosition(0);
    EXPECT_EQ(stream.ReadInteger(), 540);
    stream.SetPosition(0);
    const CBitmap32 back(&stream);
    ASSERT_TRUE(back.IsValid());
    EXPECT_EQ(back.GetWidth(), 3);
    EXPECT_EQ(Words(back), Words(b));

    // Version 800: the pixels in a plain nested stream.
    CStream plain;
    plain.WriteInteger(800);
    plain.WriteInteger(3);
    plain.WriteInteger(2);
    // The byte count of the pixels: 3 x 2 x 4 = 24.
    plain.WriteInteger(24);
    plain.Write(b.GetData().data(), 24);
    plain.SetPosition(0);
    EXPECT_EQ(Words(CBitmap32(&plain)), Words(b));

    // Unknown versions, an invalid record and pixel data shorter than the
    // size give invalid bitmaps.
    CStream odd;
    // Four ways to fail: a version one above the known 540, a record whose flag says there is no
    // bitmap, 24 bytes for a 30 x 20 picture that needs 2400, and a stream with nothing to read.
    odd.WriteInteger(541);
    CStream unset;
    unset.WriteInteger(540);
    unset.WriteBoolean(false);
    CStream shortPixels;
    shortPixels.WriteInteger(800);
    shortPixels.WriteInteger(30);
    shortPixels.WriteInteger(20);
    shortPixels.WriteInteger(24);
    shortPixels.Write(b.GetData().data(), 24);
    CStream empty;
    for (CStream* s : {&odd, &unset, &shortPixels, &empty}) {
        s->SetPosition(0);
        EXPECT_FALSE(CBitmap32(s).IsValid());
    }
    CStream written;
    const CBitmap32 invalid(static_cast<IBitmap*>(nullptr), false, false);
    // Saving an invalid bitmap succeeds, and what it writes reads back as an invalid bitmap.
    EXPECT_TRUE(invalid.SaveToStream(&written));
    written.SetPosition(0);
    EXPECT_FALSE(CBitmap32(&written).IsValid());
}

TEST(Bitmap32, SavesPngFiles)
{
    namespace fs = std::filesystem;
    const fs::path dir = fs::temp_directory_path() / ("bitmap32_" + std::to_string(std::random_device{}()));
    fs::create_directories(dir);
    // Alphas of 0x80 and 0 are included on purpose: the file must keep them, and also the colour
    // under a fully transparent pixel.
    auto source = Image32(3, 2, {kRed, 0x80345678, kBlue, kWhite, 0x00ABCDEF, kGreen});
    const CBitmap32 b(source.get(), false, false, true);
    const fs::path file = dir / "saved.png";
    ASSERT_TRUE(b.SaveToFile(file.c_str()));
    std::ifstream in(file, std::ios::binary);
    const Bytes png(std::istreambuf_iterator<char>(in), {});
    int w = 0;
    int h = 0;
    uint8_t* pixels = DecodeImage(png.data(), png.size(), &w, &h);
    ASSERT_NE(pixels, nullptr);
    EXPECT_EQ(w, 3);
    EXPECT_EQ(h, 2);
    EXPECT_EQ(Bytes(pixels, pixels + 24), b.GetData());
    // The decoder hands its buffer to the caller, who gives it back through the memory manager and
    // not with delete or free.
    MemoryManager::Free(pixels);

    test_support::RecordingConsole console;
    test_support::ConsoleRoute route(rel_csol, console);
    // Saving does not create folders, so opening the file fails. The call answers false and prints
    // one line with the full path.
    const std::string missing = (dir / "no" / "folder" / "x.png").string();
    EXPECT_FALSE(b.SaveToFile(missing.c_str()));
    EXPECT_TRUE(console.Has("[write_png_file] File " + missing + " could not be opened for writing\n"));
    fs::remove_all(dir);
}

}  // namespace
