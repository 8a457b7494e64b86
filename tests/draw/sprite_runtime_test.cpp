// Sprites made and changed at run time, through the built-ins on a real
// device: image files written by ImageMagick (data/make_sprite_images.sh)
// are added from the save area or the game's folder, drawn and read back;
// damaged and oversized files are refused with a line on standard error;
// copies, merges and saved frames keep their pixels; a deleted sprite's
// textures are freed.
#include <gtest/gtest.h>
#include <png.h>
#include <zlib.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "builtin_call.h"
#include "code/error.h"
#include "code/function_table.h"
#include "data/save_area.h"
#include "draw/bitmap32.h"
#include "draw/builtins_graphics.h"
#include "runtime/graphics_registration.h"
#include "draw/draw_color.h"
#include "draw/draw_modules.h"
#include "draw/sprite.h"
#include "drawn_frame_fixture.h"
#include "graphics_device.h"
#include "recording_console.h"
#include "render/graphics.h"
#include "render/render_states.h"
#include "render/texture.h"
#include "room/room.h"
#include "runtime/builtins_resource.h"
#include "world/instance.h"
#include "world/object.h"
#include "config/game_header.h"
#include "config/save_paths.h"
#include "scoped_save_area.h"
#include "value/conversion.h"
#include "value/game_format.h"
#include "value/ref_string.h"
#include "value/rvalue.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

constexpr int kSize = 32;
// RGBA bytes packed as 0xAABBGGRR, as the read-back answers them.
constexpr uint32_t kRed = 0xFF0000FFu;
constexpr uint32_t kGreen = 0xFF00FF00u;
constexpr uint32_t kBlue = 0xFFFF0000u;
constexpr uint32_t kYellow = 0xFF00FFFFu;
constexpr uint32_t kWhite = 0xFFFFFFFFu;
constexpr uint32_t kBlack = 0xFF000000u;
// The clear colour: the same in either byte order.
constexpr uint32_t kBackdrop = 0x800080u;
constexpr uint32_t kBackdropRead = 0xFF800080u;

Bytes ReadFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteFile(const fs::path& path, const Bytes& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

Bytes Fixture(const char* name)
{
    return ReadFile(fs::path(TEST_DATA_DIR) / name);
}

// A PNG file's 8-bit RGBA pixels, read by libpng's simplified reader.
Bytes DecodeWithLibpng(const fs::path& path, int* width, int* height)
{
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) return {};
    image.format = PNG_FORMAT_RGBA;
    Bytes pixels(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) return {};
    *width = static_cast<int>(image.width);
    *height = static_cast<int>(image.height);
    return pixels;
}

// A PNG signature and a well-formed header chunk claiming the size, then
// the end chunk: no pixels at all.
Bytes PngClaiming(uint32_t width, uint32_t height)
{
    Bytes out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    const auto chunk = [&out](const char* type, const Bytes& body) {
        const auto n = static_cast<uint32_t>(body.size());
        for (int shift : {24, 16, 8, 0}) out.push_back(static_cast<uint8_t>(n >> shift));
        const size_t start = out.size();
        out.insert(out.end(), type, type + 4);
        out.insert(out.end(), body.begin(), body.end());
        const uLong crc = crc32(0, out.data() + start, static_cast<uInt>(out.size() - start));
        for (int shift : {24, 16, 8, 0}) out.push_back(static_cast<uint8_t>(crc >> shift));
    };
    Bytes header;
    for (uint32_t v : {width, height})
        for (int shift : {24, 16, 8, 0}) header.push_back(static_cast<uint8_t>(v >> shift));
    header.insert(header.end(), {8, 6, 0, 0, 0});
    chunk("IHDR", header);
    chunk("IEND", {});
    return out;
}

class SpriteRuntime : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(draw_test::StartClearedFrame(m_device, kBackdrop));
        g_fNoErrorWindow = true;
        g_isOrvex = true;
        Register(800);
        Sprite_Init();
        for (const char* name : {"strip.png", "blocks.jpg", "marks.gif", "deep.png"})
            fs::copy_file(fs::path(TEST_DATA_DIR) / name, m_area.SaveArea() / name);
        m_device.console().lines.clear();
    }
    void TearDown() override
    {
        GR_D3D_Finish_Frame(false);
        FINALIZE_Sprite_Main();
        FINALIZE_Code_Function();
        g_fNoErrorWindow = false;
        g_fileVersion = m_fileVersion;
        g_isOrvex = m_isOrvex;
    }

    // The graphics and resource areas registered for a data file version.
    void Register(int version)
    {
        FINALIZE_Code_Function();
        g_fileVersion = version;
        InitGraphicFunctions();
        InitResourceFunctions();
    }

    // Calls a built-in by name through the function table with numbers and
    // texts.
    using Arg = test_support::Arg;
    RValue Call(const char* name, const std::vector<Arg>& given)
    {
        return test_support::CallBuiltin(nullptr, nullptr, name, test_support::ArgValues(given), Real(-12345.0));
    }
    double Number(const char* name, const std::vector<Arg>& args)
    {
        RValue result = Call(name, args);
        const double value = result.kind == VALUE_REAL ? result.val : -12345.0;
        FREE_RValue(&result);
        return value;
    }

    uint32_t Pixel(int x, int y)
    {
        Graphics::Flush();
        return m_device.gl().ReadPixel(x, kSize - 1 - y) | 0xFF000000u;
    }

    test_support::DeviceOn m_device{kSize, kSize};
    test_support::ScopedSaveArea m_area{"sprite_runtime"};
    int m_fileVersion = g_fileVersion;
    bool m_isOrvex = g_isOrvex;
};

// Each file is added, its frames counted and measured, one frame drawn at
// (0, 0) and read back against the colours ImageMagick reports for it.
TEST_F(SpriteRuntime, AddedImagesDrawWhatTheFilesHold)
{
    struct Probe {
        int x, y;
        uint32_t colour;
    };
    struct Case {
        const char* file;
        int frames, width, height, drawn;
        std::vector<Probe> probes;
    } const cases[] = {
        // The blue frame's bottom-right pixel is transparent.
        {"strip.png", 3, 2, 2, 2,
         {{0, 0, kBlue}, {1, 0, kBlue}, {0, 1, kBlue}, {1, 1, kBackdropRead}, {2, 0, kBackdropRead}}},
        {"strip.png", 3, 2, 2, 1, {{0, 0, kGreen}, {1, 1, kGreen}}},
        {"marks.gif", 1, 4, 2, 0, {{0, 0, kYellow}, {1, 0, kWhite}, {2, 0, kBackdropRead}, {3, 0, kBlack},
                                   {1, 1, kBackdropRead}, {3, 1, kYellow}}},
        {"deep.png", 1, 2, 1, 0, {{0, 0, 0xFF9A5612u}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        GR_Draw_Clear(kBackdrop);
        const double id = Number("sprite_add", {c.file, double(c.frames), 0, 0, 0, 0});
        ASSERT_GE(id, 0.0) << m_device.console().Text();
        EXPECT_EQ(Number("sprite_get_number", {id}), c.frames);
        EXPECT_EQ(Number("sprite_get_width", {id}), c.width);
        EXPECT_EQ(Number("sprite_get_height", {id}), c.height);
        Call("draw_sprite", {id, double(c.drawn), 0, 0});
        for (const Probe& p : c.probes) EXPECT_EQ(Pixel(p.x, p.y), p.colour) << p.x << ", " << p.y;
    }

    // The JPEG's two 8 x 8 blocks decode near pure red and blue.
    const double blocks = Number("sprite_add", {"blocks.jpg", 2, 0, 0, 0, 0});
    ASSERT_GE(blocks, 0.0) << m_device.console().Text();
    EXPECT_EQ(Number("sprite_get_width", {blocks}), 8.0);
    for (int frame : {0, 1}) {
        Call("draw_sprite", {blocks, double(frame), 8, 8});
        const uint32_t p = Pixel(12, 12);
        const int r = p & 0xFF, g = (p >> 8) & 0xFF, b = (p >> 16) & 0xFF;
        EXPECT_NEAR(r, frame == 0 ? 254 : 0, 4);
        EXPECT_NEAR(g, 0, 4);
        EXPECT_NEAR(b, frame == 0 ? 0 : 254, 4);
    }
}

// An animated GIF gives one frame per image whatever frame count is asked
// for, each drawn as ImageMagick coalesces it; the frame-optimised file
// (images holding only the pixels that change) gives the same frames.
TEST_F(SpriteRuntime, AnimatedGifsGiveAFramePerImage)
{
    for (const char* name : {"anim.gif", "anim_optimized.gif"})
        fs::copy_file(fs::path(TEST_DATA_DIR) / name, m_area.SaveArea() / name);
    const uint32_t frames[3][8] = {
        {kRed, kRed, kRed, kRed, kRed, kRed, kRed, kRed},
        {kGreen, kGreen, kRed, kRed, kGreen, kGreen, kRed, kRed},
        {kGreen, kGreen, kRed, kRed, kGreen, kBlue, kRed, kRed},
    };
    for (const char* file : {"anim.gif", "anim_optimized.gif"}) {
        SCOPED_TRACE(file);
        const double id = Number("sprite_add", {file, 2, 0, 0, 0, 0});
        ASSERT_GE(id, 0.0) << m_device.console().Text();
        EXPECT_EQ(Number("sprite_get_number", {id}), 3.0);
        EXPECT_EQ(Number("sprite_get_width", {id}), 4.0);
        EXPECT_EQ(Number("sprite_get_height", {id}), 2.0);
        for (int frame = 0; frame < 3; ++frame) {
            SCOPED_TRACE(frame);
            GR_Draw_Clear(kBackdrop);
            Call("draw_sprite", {id, double(frame), 0, 0});
            for (int i = 0; i < 8; ++i) EXPECT_EQ(Pixel(i % 4, i / 4), frames[frame][i]) << i % 4 << ", " << i / 4;
        }
    }
}

// A 16-bit PNG arrives as 8-bit pixels: the values ImageMagick gives for it.
TEST_F(SpriteRuntime, SixteenBitPngIsReducedToEightBits)
{
    const int id = static_cast<int>(Number("sprite_add", {"deep.png", 1, 0, 0, 0, 0}));
    ASSERT_GE(id, 0) << m_device.console().Text();
    const CSprite* sprite = Sprite_Data(id);
    ASSERT_EQ(sprite->m_bitmaps.size(), 1u);
    const Bytes expected = {18, 86, 154, 255, 255, 0, 128, 64};
    EXPECT_EQ(sprite->m_bitmaps[0]->GetData(), expected);
}

TEST_F(SpriteRuntime, FrameCountsCutTheStrip)
{
    struct Case {
        int frames;
        double id, number, width;
    } const cases[] = {
        {3, 0, 3, 2}, {0, 1, 1, 6}, {-2, 2, 1, 6}, {4, 3, 4, 1},
        // Six pixels cannot make seven frames: refused, the id handed out
        // again next.
        {7, -1, -1, -1}, {1, 4, 1, 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.frames);
        const double id = Number("sprite_add", {"strip.png", double(c.frames), 0, 0, 3, 1});
        EXPECT_EQ(id, c.id);
        EXPECT_EQ(Number("sprite_get_number", {id}), c.number);
        EXPECT_EQ(Number("sprite_get_width", {id}), c.width);
        if (c.id >= 0) {
            EXPECT_EQ(Number("sprite_get_xoffset", {id}), 3.0);
        }
    }
}

// Files come from the save area first, then from the game's folder; a file
// in neither, or a name leaving them, gives -1 and its id is used again.
TEST_F(SpriteRuntime, FilesAreFoundInTheSaveAreaThenTheGamesFolder)
{
    static fs::path bundle;
    bundle = m_area.Folder() / "bundle";
    fs::create_directories(bundle);
    static const std::string prefix = bundle.string() + "/";
    SetSaveAreaLookups([] { return prefix.c_str(); }, sysGetSavePrePend);
    struct Restore {
        ~Restore() { SetSaveAreaLookups(sysGetFilePrePend, sysGetSavePrePend); }
    } restore;
    WriteFile(bundle / "only_here.gif", Fixture("marks.gif"));
    WriteFile(bundle / "strip.png", Fixture("marks.gif"));  // the save area's copy wins

    EXPECT_EQ(Number("sprite_add", {"missing.png", 1, 0, 0, 0, 0}), -1.0);
    EXPECT_EQ(Number("sprite_add", {"../strip.png", 1, 0, 0, 0, 0}), -1.0);
    EXPECT_EQ(Number("sprite_add", {"", 1, 0, 0, 0, 0}), -1.0);
    EXPECT_EQ(Number("sprite_add", {"only_here.gif", 1, 0, 0, 0, 0}), 0.0);
    EXPECT_EQ(Number("sprite_get_width", {0}), 4.0);
    EXPECT_EQ(Number("sprite_add", {"strip.png", 1, 0, 0, 0, 0}), 1.0);
    EXPECT_EQ(Number("sprite_get_width", {1}), 6.0);
    RValue name = Call("sprite_get_name", {1});
    EXPECT_STREQ(QXGetString(&name, 0), "__newsprite1");
    FREE_RValue(&name);
    EXPECT_EQ(Sprite_Find("__newsprite1"), 1);
}

// Damaged and oversized images are refused with one line on standard error
// naming the file; the slot is given back.
TEST_F(SpriteRuntime, DamagedAndOversizedImagesAreRefused)
{
    const Bytes png = Fixture("strip.png"), jpeg = Fixture("blocks.jpg"), gif = Fixture("marks.gif");
    Bytes bigGif = gif;
    bigGif[6] = bigGif[7] = bigGif[8] = bigGif[9] = 0xFF;  // a 65535 x 65535 screen
    struct Case {
        const char* file;
        Bytes bytes;
        const char* why;
    } const cases[] = {
        {"cut.png", Bytes(png.begin(), png.begin() + 60), "damaged"},
        {"cut.jpg", Bytes(jpeg.begin(), jpeg.begin() + 40), "damaged"},
        {"cut.gif", Bytes(gif.begin(), gif.begin() + 20), "damaged"},
        {"noise.png", Bytes(64, 0x5A), "damaged"},
        {"empty.png", Bytes{}, "damaged"},
        {"huge.png", PngClaiming(20000, 20000), "is not accepted"},
        {"wide.png", PngClaiming(0x7FFFFFFF, 1), "is not accepted"},
        {"huge.gif", bigGif, "is not accepted"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        WriteFile(m_area.SaveArea() / c.file, c.bytes);
        testing::internal::CaptureStderr();
        EXPECT_EQ(Number("sprite_add", {c.file, 1, 0, 0, 0, 0}), -1.0);
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_NE(err.find(c.file), std::string::npos) << err;
        EXPECT_NE(err.find(c.why), std::string::npos) << err;
        EXPECT_EQ(Sprite_Number(), 0);
        EXPECT_EQ(Sprite_Find("__newsprite0"), -1);
    }
    // Replacing with a damaged file fails and leaves the sprite as it was.
    const double id = Number("sprite_add", {"strip.png", 3, 0, 0, 0, 0});
    EXPECT_EQ(Number("sprite_replace", {id, "cut.png", 1, 0, 0, 0, 0}), 0.0);
    EXPECT_EQ(Number("sprite_get_number", {id}), 3.0);
    EXPECT_EQ(Number("sprite_replace", {id, "blocks.jpg", 2, 0, 0, 0, 0}), 1.0);
    EXPECT_EQ(Number("sprite_get_number", {id}), 2.0);
    EXPECT_EQ(Number("sprite_replace", {9, "blocks.jpg", 2, 0, 0, 0, 0}), -1.0);
}

// A failed add of the alpha form gives its slot back and takes its name out
// of the lookup with it: the next sprite reuses both.
TEST_F(SpriteRuntime, FailedAlphaAddLeavesNoNameBehind)
{
    Register(799);
    WriteFile(m_area.SaveArea() / "cut.png", Bytes(64, 0x5A));
    EXPECT_EQ(Number("sprite_add", {"strip.png", 3, 0, 1, 0, 0, 0, 0}), 0.0);
    testing::internal::CaptureStderr();
    EXPECT_EQ(Number("sprite_add_alpha", {"cut.png", 1, 0, 1, 0, 0}), -1.0);
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(Sprite_Number(), 1);
    EXPECT_EQ(Sprite_Find("__newsprite1"), -1);
    EXPECT_EQ(Number("sprite_add_alpha", {"marks.gif", 1, 0, 1, 0, 0}), 1.0);
    EXPECT_EQ(Sprite_Find("__newsprite1"), 1);
    EXPECT_EQ(Number("sprite_get_transparent", {1}), 1.0);
    EXPECT_EQ(Number("sprite_replace_alpha", {1, "strip.png", 3, 0, 1, 0, 0}), -1.0);
    EXPECT_EQ(Number("sprite_get_number", {1}), 3.0);
}

TEST_F(SpriteRuntime, DeletingFreesTheTextures)
{
    const int id = static_cast<int>(Number("sprite_add", {"strip.png", 3, 0, 0, 0, 0}));
    ASSERT_EQ(id, 0);
    const std::vector<int32_t> textures = Sprite_Data(id)->m_textures;
    ASSERT_EQ(textures.size(), 3u);
    for (int32_t t : textures) EXPECT_TRUE(GR_Texture_Exists(t)) << t;
    EXPECT_EQ(Number("sprite_delete", {id}), 1.0);
    for (int32_t t : textures) EXPECT_FALSE(GR_Texture_Exists(t)) << t;
    EXPECT_EQ(Number("sprite_delete", {id}), -1.0);
    EXPECT_FALSE(Sprite_Delete(id));
    EXPECT_EQ(Number("sprite_get_width", {id}), -1.0);
    EXPECT_EQ(Number("sprite_exists", {id}), 0.0);
    EXPECT_EQ(Sprite_Find("__newsprite0"), -1);
    // The id is not handed out again.
    EXPECT_EQ(Number("sprite_add", {"marks.gif", 1, 0, 0, 0, 0}), 1.0);
}

// Copies own their pixels; merging stretches the source's frames to the
// destination's size; the reports name what is missing.
TEST_F(SpriteRuntime, DuplicateAssignAndMerge)
{
    const double strip = Number("sprite_add", {"strip.png", 3, 0, 0, 0, 0});
    const double blocks = Number("sprite_add", {"blocks.jpg", 2, 0, 0, 0, 0});
    const double copy = Number("sprite_duplicate", {blocks});
    EXPECT_EQ(copy, 2.0);
    EXPECT_EQ(Number("sprite_get_number", {copy}), 2.0);
    EXPECT_NE(Sprite_Data(2)->m_textures, Sprite_Data(1)->m_textures);

    Call("sprite_merge", {copy, strip});
    EXPECT_EQ(Number("sprite_get_number", {copy}), 5.0);
    EXPECT_EQ(Number("sprite_get_width", {copy}), 8.0);
    // Frame 4 is the strip's blue frame stretched to 8 x 8.
    Call("draw_sprite", {copy, 4, 0, 0});
    EXPECT_EQ(Pixel(0, 0), kBlue);
    EXPECT_EQ(Pixel(3, 3), kBlue);
    EXPECT_EQ(Pixel(7, 7), kBackdropRead);

    Call("sprite_assign", {strip, copy});
    EXPECT_EQ(Number("sprite_get_number", {strip}), 5.0);
    EXPECT_EQ(Number("sprite_get_width", {strip}), 8.0);
    RValue name = Call("sprite_get_name", {strip});
    EXPECT_STREQ(QXGetString(&name, 0), "__newsprite0");
    FREE_RValue(&name);

    m_device.console().lines.clear();
    Call("sprite_assign", {strip, 42});
    Call("sprite_merge", {42, strip});
    EXPECT_EQ(Number("sprite_duplicate", {42}), -1.0);
    EXPECT_TRUE(m_device.console().Contains("Cannot assign to or from non-existing sprite"));
    EXPECT_TRUE(m_device.console().Contains("Cannot merge to or from non-existing sprite"));

    // A sprite drawing from game-data frames holds no pixels to merge.
    QXTPageEntry entry{0, 0, 2, 2, 0, 0, 2, 2, 2, 2, -1};
    const int data = Sprite_AddEmpty();
    CSprite* s = Sprite_Data(data);
    s->m_numb = 1;
    s->m_frames.push_back(&entry);
    m_device.console().lines.clear();
    Call("sprite_merge", {double(data), strip});
    Call("sprite_merge", {strip, double(data)});
    EXPECT_TRUE(m_device.console().Contains("sprite_merge() requires the destination sprite to have been duplicated"));
    EXPECT_TRUE(m_device.console().Contains("sprite_merge() requires the source sprite to have been duplicated"));
    EXPECT_EQ(Number("sprite_get_number", {strip}), 5.0);
    s->m_frames.clear();
}

// A sprite drawing from a texture page stored at half size is read back
// into pixels of its own when duplicated, and still drawn at full size.
TEST_F(SpriteRuntime, DuplicatingAHalfSizePageKeepsTheFullSize)
{
    const Bytes page = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255};
    const int texture = GR_Texture_Create_And_Fill(2, 2, page.data(), static_cast<uint32_t>(page.size()));
    ASSERT_GE(texture, 0);
    // The 4 x 4 frame lies on the page as 2 x 2 pixels.
    QXTPageEntry entry{0, 0, 2, 2, 0, 0, 4, 4, 4, 4, static_cast<int16_t>(texture)};
    const int data = Sprite_AddEmpty();
    CSprite* s = Sprite_Data(data);
    s->m_numb = 1;
    s->m_width = s->m_height = 4;
    s->m_frames.push_back(&entry);

    const double copy = Number("sprite_duplicate", {double(data)});
    ASSERT_GE(copy, 0.0);
    const CSprite* c = Sprite_Data(static_cast<int>(copy));
    ASSERT_EQ(c->m_bitmaps.size(), 1u);
    EXPECT_FALSE(c->DrawsFromGameData());
    EXPECT_EQ(c->m_bitmaps[0]->GetData(), page);
    s->m_frames.clear();
    GR_Texture_Free(texture);

    Call("draw_sprite", {copy, 0, 8, 8});
    struct Probe {
        int x, y;
        uint32_t colour;
    } const probes[] = {{8, 8, kRed}, {9, 9, kRed}, {10, 8, kGreen}, {11, 9, kGreen}, {8, 10, kBlue},
                        {11, 11, kWhite}, {12, 12, kBackdropRead}};
    for (const Probe& p : probes) EXPECT_EQ(Pixel(p.x, p.y), p.colour) << p.x << ", " << p.y;
}

// Sprites and backgrounds read a page entry back the same way: a cropped
// width of 0 (drawn as 1) reads as not reduced, and a full size that the
// reduction leaves empty reads back nothing.
TEST_F(SpriteRuntime, PageEntriesReadBackAtTheirFullSize)
{
    const Bytes page = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255};
    const int texture = GR_Texture_Create_And_Fill(2, 2, page.data(), static_cast<uint32_t>(page.size()));
    ASSERT_GE(texture, 0);
    const int16_t t = static_cast<int16_t>(texture);
    struct Case {
        const char* what;
        QXTPageEntry entry;
        int width, height, scale;
        Bytes pixels;
    } const cases[] = {
        {"whole page", {0, 0, 2, 2, 0, 0, 2, 2, 2, 2, t}, 2, 2, 1, page},
        {"no cropped width", {0, 0, 2, 2, 0, 0, 0, 0, 2, 2, t}, 2, 2, 1, page},
        {"half-size page", {0, 0, 2, 2, 0, 0, 4, 4, 4, 4, t}, 2, 2, 2, page},
        {"offset in a larger frame", {0, 0, 1, 1, 1, 0, 1, 1, 2, 1, t}, 2, 1, 1, {0, 0, 0, 0, 255, 0, 0, 255}},
        {"full size reduced to nothing", {0, 0, 1, 1, 0, 0, 2, 2, 1, 1, t}, 0, 0, 0, {}},
        {"no area on the page", {0, 0, 0, 2, 0, 0, 2, 2, 2, 2, t}, 0, 0, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        int scale = 0;
        const std::unique_ptr<CBitmap32> bitmap = Bitmap32_ReadBackEntry(c.entry, &scale);
        if (c.width == 0) {
            EXPECT_EQ(bitmap, nullptr);
            continue;
        }
        ASSERT_NE(bitmap, nullptr);
        EXPECT_EQ(bitmap->GetWidth(), c.width);
        EXPECT_EQ(bitmap->GetHeight(), c.height);
        EXPECT_EQ(scale, c.scale);
        EXPECT_EQ(bitmap->GetData(), c.pixels);
    }
    GR_Texture_Free(texture);
}

// Saved frames and strips read back, through libpng, as the pixels of the
// file they were loaded from.
TEST_F(SpriteRuntime, SavedFramesAndStripsHoldTheirPixels)
{
    int w = 0, h = 0;
    const Bytes original = DecodeWithLibpng(fs::path(TEST_DATA_DIR) / "strip.png", &w, &h);
    ASSERT_EQ(original.size(), 6u * 2 * 4);
    const double id = Number("sprite_add", {"strip.png", 3, 0, 0, 0, 0});

    Call("sprite_save_strip", {id, "out/strip.png"});
    Bytes saved = DecodeWithLibpng(m_area.SaveArea() / "out/strip.png", &w, &h);
    EXPECT_EQ(w, 6);
    EXPECT_EQ(h, 2);
    EXPECT_EQ(saved, original);

    Call("sprite_save", {id, 2, "frame.png"});
    saved = DecodeWithLibpng(m_area.SaveArea() / "frame.png", &w, &h);
    const Bytes blueFrame = {0, 0, 255, 255, 0, 0, 255, 255, 0, 0, 255, 255, 0, 0, 255, 0};
    EXPECT_EQ(saved, blueFrame);

    m_device.console().lines.clear();
    Call("sprite_save", {id, 3, "none.png"});
    EXPECT_TRUE(m_device.console().Contains("sprite_save() failed - no bitmap data available"));
    EXPECT_FALSE(fs::exists(m_area.SaveArea() / "none.png"));
    Call("sprite_save", {id, 0, "../escape.png"});
    EXPECT_FALSE(fs::exists(m_area.Folder() / "data" / "escape.png"));

    const int empty = Sprite_AddEmpty();
    Sprite_Data(empty)->m_numb = 2;
    Call("sprite_save_strip", {double(empty), "empty.png"});
    EXPECT_TRUE(m_device.console().Contains("sprite_save_strip() failed - Missing bitmap data"));
    EXPECT_FALSE(fs::exists(m_area.SaveArea() / "empty.png"));
}

// A rectangle of the screen becomes a sprite, or a frame of one.
TEST_F(SpriteRuntime, ScreenRectanglesBecomeSprites)
{
    const double strip = Number("sprite_add", {"strip.png", 3, 0, 0, 0, 0});
    Call("draw_sprite", {strip, 0, 4, 4});
    Call("draw_sprite", {strip, 1, 6, 4});
    const double grabbed = Number("sprite_create_from_screen", {4, 4, 4, 2, 0, 0, 1, 1});
    ASSERT_GE(grabbed, 0.0);
    EXPECT_EQ(Number("sprite_get_width", {grabbed}), 4.0);
    EXPECT_EQ(Number("sprite_get_height", {grabbed}), 2.0);
    EXPECT_EQ(Number("sprite_get_xoffset", {grabbed}), 1.0);
    GR_Draw_Clear(kBackdrop);
    Call("draw_sprite", {grabbed, 0, 11, 21});
    EXPECT_EQ(Pixel(10, 20), kRed);
    EXPECT_EQ(Pixel(13, 21), kGreen);
    EXPECT_EQ(Pixel(14, 20), kBackdropRead);

    Call("sprite_add_from_screen", {grabbed, 10, 20, 4, 2, 0, 0});
    EXPECT_EQ(Number("sprite_get_number", {grabbed}), 2.0);
    // A rectangle that cannot be grabbed still gives a new, empty sprite.
    const double none = Number("sprite_create_from_screen", {0, 0, 0, 0, 0, 0, 0, 0});
    EXPECT_GE(none, 0.0);
    EXPECT_EQ(Number("sprite_get_number", {none}), 0.0);
}

// A rectangle of a surface becomes a sprite whose pixels are the surface's.
TEST_F(SpriteRuntime, SurfaceRectanglesBecomeSprites)
{
    const double strip = Number("sprite_add", {"strip.png", 3, 0, 0, 0, 0});
    const double surface = Number("surface_create", {4, 4});
    ASSERT_GE(surface, 0.0);
    ASSERT_EQ(Number("surface_set_target", {surface}), 1.0);
    GR_Draw_Clear(kBackdrop);
    Call("draw_sprite", {strip, 0, 0, 0});
    Call("draw_sprite", {strip, 1, 2, 0});
    Call("draw_sprite", {strip, 2, 0, 2});
    ASSERT_EQ(Number("surface_reset_target", {}), 1.0);

    const double made = Number("sprite_create_from_surface", {surface, 0, 0, 4, 4, 0, 0, 0, 0});
    ASSERT_GE(made, 0.0);
    ASSERT_EQ(Number("sprite_get_number", {made}), 1.0);
    EXPECT_EQ(Number("sprite_get_width", {made}), 4.0);
    EXPECT_EQ(Number("sprite_get_preload", {made}), 0.0);
    const Bytes& pixels = Sprite_Data(static_cast<int>(made))->m_bitmaps[0]->GetData();
    const auto rgb = [&pixels](int x, int y) {
        const size_t at = (static_cast<size_t>(y) * 4 + static_cast<size_t>(x)) * 4;
        return 0xFF000000u | pixels[at] | pixels[at + 1] << 8 | pixels[at + 2] << 16;
    };
    struct Probe {
        int x, y;
        uint32_t colour;
    } const probes[] = {{0, 0, kRed}, {1, 1, kRed}, {2, 0, kGreen}, {3, 1, kGreen}, {0, 2, kBlue}, {1, 2, kBlue},
                        {0, 3, kBlue}, {3, 3, kBackdropRead}};
    for (const Probe& p : probes) EXPECT_EQ(rgb(p.x, p.y), p.colour) << p.x << ", " << p.y;

    // Drawn to the window it shows the same pixels.
    GR_Draw_Clear(kBackdrop);
    Call("draw_sprite", {made, 0, 8, 8});
    for (const Probe& p : probes) {
        if (p.colour == kBackdropRead) continue;
        EXPECT_EQ(Pixel(8 + p.x, 8 + p.y), p.colour) << p.x << ", " << p.y;
    }

    Call("sprite_add_from_surface", {made, surface, 2, 0, 2, 2, 0, 0});
    EXPECT_EQ(Number("sprite_get_number", {made}), 2.0);
    // No such surface: an empty sprite, and no frame added.
    const double none = Number("sprite_create_from_surface", {surface + 9, 0, 0, 4, 4, 0, 0, 0, 0});
    EXPECT_EQ(Number("sprite_get_number", {none}), 0.0);
    Call("sprite_add_from_surface", {made, surface + 9, 0, 0, 2, 2, 0, 0});
    EXPECT_EQ(Number("sprite_get_number", {made}), 2.0);
    Call("surface_free", {surface});
}

// Queries and setters, on a sprite and on an id that names none.
TEST_F(SpriteRuntime, QueriesAndSetters)
{
    const double id = Number("sprite_add", {"marks.gif", 1, 1, 0, 0, 0});
    Call("sprite_set_offset", {id, 2, 1});
    Call("sprite_set_bbox_mode", {id, 2});
    Call("sprite_set_bbox", {id, 1, 0, 2, 1});
    Call("sprite_set_speed", {id, 12.5, 1});
    struct Case {
        const char* name;
        double value, missing;
    } const cases[] = {
        {"sprite_exists", 1, 0},       {"sprite_get_number", 1, -1},     {"sprite_get_width", 4, -1},
        {"sprite_get_height", 2, -1},  {"sprite_get_xoffset", 2, -1},    {"sprite_get_yoffset", 1, -1},
        {"sprite_get_bbox_mode", 2, -1}, {"sprite_get_bbox_left", 1, -1}, {"sprite_get_bbox_top", 0, -1},
        {"sprite_get_bbox_right", 2, -1}, {"sprite_get_bbox_bottom", 1, -1}, {"sprite_get_transparent", 1, -1},
        {"sprite_get_smooth", 0, -1},  {"sprite_get_preload", 1, -1},    {"sprite_get_precise", 0, -1},
        {"sprite_get_speed", 12.5, -1}, {"sprite_get_speed_type", 1, -1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Number(c.name, {id}), c.value) << c.name;
        EXPECT_EQ(Number(c.name, {77}), c.missing) << c.name;
    }
    EXPECT_TRUE(m_device.console().Contains("Sprite id 77 not found"));

    // A precise mask of the visible pixels.
    Call("sprite_collision_mask", {id, 1, 1, 0, 0, 0, 0, 0, 0});
    const CSprite* s = Sprite_Data(static_cast<int>(id));
    ASSERT_EQ(s->m_masks.size(), 1u);
    // The background (the bottom-left pixel's black) was removed as well.
    const std::vector<uint8_t> solid = {1, 1, 0, 0, 0, 0, 1, 1};
    for (size_t i = 0; i < solid.size(); ++i) EXPECT_EQ(s->m_masks[0].m_mask[i] != 0, solid[i] != 0) << i;
    EXPECT_EQ(Number("sprite_get_precise", {id}), 1.0);
    Call("sprite_set_precise", {id, 0});
    EXPECT_EQ(Number("sprite_get_precise", {id}), 0.0);

    // Alpha from another sprite: the yellow pixel's (r + g + b) / 3.
    const double strip = Number("sprite_add", {"strip.png", 3, 0, 0, 0, 0});
    Call("sprite_set_alpha_from_sprite", {strip, id});
    EXPECT_EQ(Sprite_Data(static_cast<int>(strip))->m_bitmaps[1]->GetData()[3], 170);
    EXPECT_EQ(Number("sprite_add_sprite", {0}), -1.0);
    EXPECT_EQ(Number("sprite_replace_sprite", {0, 1}), -1.0);
    EXPECT_TRUE(m_device.console().Contains("unsupported function"));
}

// Changing a sprite's origin marks every instance of the room that shows it,
// active or deactivated, for a new bounding box; others are left alone.
TEST_F(SpriteRuntime, SettersMarkTheInstancesShowingTheSprite)
{
    const int id = static_cast<int>(Number("sprite_add", {"marks.gif", 1, 0, 0, 0, 0}));
    {
        CRoom room;
        Run_Room = &room;
        ASSERT_NE(Object_Create(0, "shown", -1), nullptr);
        CInstance* showing = room.AddInstance(0, 0, 0);
        CInstance* other = room.AddInstance(0, 0, 0);
        CInstance* asleep = room.AddInstance(0, 0, 0);
        room.m_Active.Remove(asleep);
        room.m_Deactive.Append(asleep);
        showing->i_spriteindex = asleep->i_spriteindex = id;
        other->i_spriteindex = id + 1;
        for (const char* name : {"sprite_set_offset", "sprite_set_bbox_mode", "sprite_set_precise"}) {
            SCOPED_TRACE(name);
            for (CInstance* i : {showing, other, asleep}) i->i_bboxdirty = 0;
            Call(name, {double(id), 1, 1});
            EXPECT_EQ(showing->i_bboxdirty, 1);
            EXPECT_EQ(asleep->i_bboxdirty, 1);
            EXPECT_EQ(other->i_bboxdirty, 0);
        }
    }
    Run_Room = nullptr;
    FINALIZE_Instance_Class();
    FINALIZE_Object_Main();
}

// Every sprite resource built-in resolves through the function table to a
// body of its own, for both argument lists, and runs without answering
// "not available yet".
TEST_F(SpriteRuntime, EveryNameResolvesToARealBody)
{
    struct Name {
        const char* name;
        int argc;
        int fileArg = -1;  // the argument that names an image file
    };
    const std::vector<Name> common = {
        {"sprite_name", 1}, {"sprite_exists", 1}, {"sprite_get_name", 1}, {"sprite_get_number", 1},
        {"sprite_get_width", 1}, {"sprite_get_height", 1}, {"sprite_get_transparent", 1}, {"sprite_get_smooth", 1},
        {"sprite_get_preload", 1}, {"sprite_get_xoffset", 1}, {"sprite_get_yoffset", 1},
        {"sprite_get_bbox_mode", 1}, {"sprite_get_bbox_left", 1}, {"sprite_get_bbox_right", 1},
        {"sprite_get_bbox_top", 1}, {"sprite_get_bbox_bottom", 1}, {"sprite_get_precise", 1},
        {"sprite_collision_mask", 9}, {"sprite_set_offset", 3}, {"sprite_set_bbox_mode", 2},
        {"sprite_set_bbox", 5}, {"sprite_set_precise", 2}, {"sprite_set_alpha_from_sprite", 2},
        {"sprite_delete", 1}, {"sprite_duplicate", 1}, {"sprite_assign", 2}, {"sprite_merge", 2},
        {"sprite_save", 3}, {"sprite_set_speed", 3}, {"sprite_get_speed_type", 1}, {"sprite_get_speed", 1},
    };
    const std::vector<Name> current = {
        {"sprite_add", 6, 0}, {"sprite_create_from_screen", 8}, {"sprite_add_from_screen", 7},
        {"sprite_create_from_surface", 9}, {"sprite_add_from_surface", 8}, {"sprite_replace", 7, 1},
        {"sprite_add_sprite", 1}, {"sprite_replace_sprite", 2}, {"sprite_save_strip", 2},
    };
    const std::vector<Name> older = {
        {"sprite_add", 8, 0}, {"sprite_create_from_screen", 10}, {"sprite_add_from_screen", 5},
        {"sprite_create_from_surface", 11}, {"sprite_add_from_surface", 6}, {"sprite_replace", 9, 1},
        {"sprite_add_alpha", 6, 0}, {"sprite_replace_alpha", 7, 1},
    };
    for (int version : {800, 799}) {
        Register(version);
        std::vector<Name> names = common;
        const auto& extra = version >= 800 ? current : older;
        names.insert(names.end(), extra.begin(), extra.end());
        for (const Name& n : names) {
            SCOPED_TRACE(n.name);
            int argc = -100;
            ASSERT_NE(test_support::BuiltinRoutine(n.name, &argc), nullptr);
            EXPECT_EQ(argc, n.argc);
            // Each runs on a sprite of its own, then on an id naming none.
            Sprite_Init();
            const double sprite = Number("sprite_add", {"strip.png", 3, 0, 0, 0, 0});
            for (double target : {sprite, 99.0}) {
                m_device.console().lines.clear();
                std::vector<Arg> args(static_cast<size_t>(n.argc), Arg(1.0));
                args[0] = Arg(target);
                if (n.fileArg >= 0) args[static_cast<size_t>(n.fileArg)] = Arg("strip.png");
                RValue result = Call(n.name, args);
                FREE_RValue(&result);
                EXPECT_FALSE(m_device.console().Contains("not available yet")) << m_device.console().Text();
            }
        }
    }
}

}  // namespace
