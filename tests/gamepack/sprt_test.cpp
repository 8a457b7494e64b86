// The sprite chunk: what the packer writes from a description with PNG
// frames (entries, frames on generated texture pages, boxes and packed
// masks), read back by the runner's loader; malformed chunks refused.
#include <gtest/gtest.h>

#include <png.h>
#include <unistd.h>

#include <array>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "loaded_game.h"
#include "code/function_table.h"
#include "draw/bitmap32.h"
#include "draw/sprite.h"
#include "object/value_pool.h"
#include "render/texture.h"
#include "room/room_order.h"
#include "code/game_data.h"
#include "runtime/game_file.h"
#include "render/texture_pages.h"
#include "runtime/language.h"
#include "value/console.h"
#include "world/object.h"
#include "game_bytes.h"
#include "packed_file.h"
#include "recording_console.h"
#include "sprite_pages.h"
#include "sprite_picture.h"

namespace {

namespace fs = std::filesystem;
using Rows = std::vector<std::string>;
using Bytes = std::vector<uint8_t>;

// RGBA of a frame character.
std::array<uint8_t, 4> Colour(char c)
{
    // The alpha values matter most here: h is half transparent and f has alpha 1, which counts as
    // solid at tolerance 0 but not at tolerance 1. Characters without a case, such as the dot, are
    // fully transparent.
    switch (c) {
        case 'r': return {255, 0, 0, 255};
        case 'g': return {0, 255, 0, 255};
        case 'b': return {0, 0, 255, 255};
        case 'h': return {255, 255, 255, 128};
        case 'f': return {10, 20, 30, 1};
        default: return {0, 0, 0, 0};
    }
}

// Lays the rows out top to bottom with four bytes a pixel and no padding, so row y of a 5 pixel
// wide picture starts at byte 20 * y.
Bytes Pixels(const Rows& rows)
{
    Bytes pixels;
    for (const std::string& row : rows)
        for (char c : row) {
            const auto rgba = Colour(c);
            pixels.insert(pixels.end(), rgba.begin(), rgba.end());
        }
    return pixels;
}

using test_support::Box;
using test_support::Picture;

// The f in the lower right corner is the one pixel that stretches the shared box to column 4.
// Without it, the two ember frames together reach only to column 3.
const Rows kEmber0 = {".r...", "rhr..", ".r..f"};
const Rows kEmber1 = {".....", "..gg.", "..g.."};
const Rows kBlock = {"bbbb", "bbbb"};

// Gives each test a folder of small PNG frames that Pack resolves file names against, and a
// recording console for the loader's messages. Tests pack a description, may patch words of the
// result, and load it with LoadSprites.
class SprtTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The process id and the test name keep tests that run at the same time out of each
        // other's folders.
        m_dir = fs::temp_directory_path() /
                ("sprt_test_" + std::to_string(::getpid()) + "_" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // The name of a parameterised test contains a slash, so the path may be two levels deep
        // and both have to be created.
        fs::create_directories(m_dir);
        WriteFrame("ember0.png", kEmber0);
        WriteFrame("ember1.png", kEmber1);
        WriteFrame("block.png", kBlock);
        Sprite_Init();
    }
    void TearDown() override
    {
        Sprite_Init();
        // LoadSprites sets this global for the layout it reads, so it goes back to the value saved
        // when the fixture was built.
        g_isOrvex = m_orvex;
        test_support::ForgetGameData();
        std::error_code ec;
        fs::remove_all(m_dir, ec);
    }

    // The width comes from the first row and Pixels adds no padding, so there must be at least one
    // row and all rows must be equally long; a shorter one would leave libpng reading past the
    // buffer.
    void WriteFrame(const std::string& name, const Rows& rows)
    {
        png_image image;
        std::memset(&image, 0, sizeof image);
        // libpng's simplified interface refuses a png_image whose version is not set, and expects
        // the remaining fields to start as zero.
        image.version = PNG_IMAGE_VERSION;
        image.width = static_cast<png_uint_32>(rows[0].size());
        image.height = static_cast<png_uint_32>(rows.size());
        image.format = PNG_FORMAT_RGBA;
        const Bytes pixels = Pixels(rows);
        ASSERT_TRUE(png_image_write_to_file(&image, (m_dir / name).c_str(), 0, pixels.data(), 0, nullptr))
            << image.message;
    }

    // A function that returns a value cannot use ASSERT, so a failed packing is recorded and the
    // test goes on with whatever bytes are in out.
    Bytes Pack(const std::string& json)
    {
        Bytes out;
        std::string error;
        EXPECT_TRUE(gamepack::PackJson(json, m_dir.string(), out, error)) << error;
        return out;
    }
    std::string PackError(const std::string& json)
    {
        Bytes out;
        std::string error;
        EXPECT_FALSE(gamepack::PackJson(json, m_dir.string(), out, error));
        return error;
    }

    // Reads the SPRT chunk of a packed file with the runner's loader.
    bool LoadSprites(Bytes& file, bool layerBased)
    {
        // The entry layout depends on this flag, so it has to be set before the load and has to
        // match the generation the file was packed with.
        g_isOrvex = layerBased;
        return test_support::LoadTaggedChunk(file, "SPRT", Sprite_Load);
    }

    // The RGBA pixels of texture page `page` of a packed file.
    static png_image DecodePage(const Bytes& file, uint32_t page, bool newer, Bytes& pixels)
    {
        size_t body = 0;
        uint32_t length = 0;
        EXPECT_TRUE(test_support::FindChunk(file, "TXTR", &body, &length));
        const size_t entry = packed::U32(file, body + 4 + 4 * page);
        // A newer texture entry has one word more in front of the data offset, which moves it from
        // byte 4 to byte 8.
        const size_t data = packed::U32(file, entry + (newer ? 8 : 4));
        png_image image;
        std::memset(&image, 0, sizeof image);
        image.version = PNG_IMAGE_VERSION;
        EXPECT_TRUE(png_image_begin_read_from_memory(&image, file.data() + data, file.size() - data));
        // Set after the header is read and before the pixels are: it makes PNG_IMAGE_SIZE count
        // four bytes a pixel and makes libpng convert to RGBA. The returned image still carries
        // the width, which callers need to step from row to row.
        image.format = PNG_FORMAT_RGBA;
        pixels.assign(PNG_IMAGE_SIZE(image), 0);
        EXPECT_TRUE(png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr));
        return image;
    }

    fs::path m_dir;
    test_support::RecordingConsole m_dbg;

private:
    // This initialiser runs while the fixture is constructed, before any test body can change the
    // flag.
    bool m_orvex = g_isOrvex;
    // Declared after m_dbg, so it is built after the console it refers to and destroyed before it.
    test_support::ConsoleRoute m_route{dbg_csol, m_dbg};
};

// Builds one description for both formats; the playback speed is added just for generation 2,
// because the older format refuses it. The texture page listed here takes index 0, so the page
// generated for the frames becomes page 1. The four sprites cover separate masks, a shared mask
// with a tolerance, a manual box reaching outside its frame, and a sprite without frames.
std::string Description(int generation)
{
    const std::string speed = generation > 1 ? R"(, "playback_speed": 12.5, "playback_speed_type": "per_second")" : "";
    return R"({"header": {"generation": )" + std::to_string(generation) + R"(},
      "texture_pages": [{"file": ")" TEST_DATA_DIR R"(/page_4x4.png"}],
      "texture_items": [{"w": 2, "h": 2, "page": 0}],
      "sprites": [
        {"name": "spr_ember", "frames": ["ember0.png", "ember1.png"], "origin": [2, 1],
         "separate_masks": true, "smooth": true)" + speed + R"(},
        {"name": "spr_faint", "frames": ["ember0.png", "ember1.png"], "tolerance": 1},
        {"name": "spr_block", "frames": ["block.png"], "bbox_mode": "manual", "bbox": [1, -4, 2, 9],
         "mask": "rectangle", "transparent": false, "preload": false},
        {"name": "spr_empty", "width": 3, "height": 2, "precise": false}
      ]})";
}

class SprtReadBack : public SprtTest, public ::testing::WithParamInterface<int> {};

TEST_P(SprtReadBack, TheLoaderReadsWhatThePackerWrote)
{
    const int generation = GetParam();
    const bool newer = generation > 1;
    Bytes file = Pack(Description(generation));
    ASSERT_FALSE(file.empty());
    ASSERT_TRUE(LoadSprites(file, newer)) << m_dbg.Text();
    ASSERT_EQ(Sprite_Number(), 4);

    const CSprite* ember = Sprite_Data(Sprite_Find("spr_ember"));
    ASSERT_NE(ember, nullptr);
    EXPECT_EQ(ember->m_index, 0);
    EXPECT_EQ(ember->m_width, 5);
    EXPECT_EQ(ember->m_height, 3);
    EXPECT_EQ(ember->m_xorigin, 2);
    EXPECT_EQ(ember->m_yorigin, 1);
    EXPECT_EQ(ember->m_radius, 4);  // sqrt(13) to the lower right corner
    EXPECT_EQ(ember->m_numb, 2);
    EXPECT_EQ(ember->m_bboxMode, kBBoxAutomatic);
    // The box edges are inclusive, so a 5 x 3 frame covered to its corners gives right 4 and
    // bottom 2.
    EXPECT_EQ(Box(*ember), (SpriteRect{0, 0, 4, 2}));
    EXPECT_TRUE(ember->m_transparent);
    EXPECT_TRUE(ember->m_smooth);
    EXPECT_TRUE(ember->m_preload);
    EXPECT_TRUE(ember->m_precise);
    // The generation 1 description gives no speed, so the sprite must show the default of 30.
    EXPECT_EQ(ember->m_playbackSpeed, newer ? 12.5f : 30.0f);
    EXPECT_EQ(ember->m_playbackSpeedType, kSpeedFramesPerSecond);

    // Each frame is a texture-page entry of the whole frame on the
    // generated page (page 1, after the description's own page), and the
    // page holds the frame's pixels there.
    ASSERT_EQ(ember->m_frames.size(), 2u);
    Bytes page;
    const png_image image = DecodePage(file, 1, newer, page);
    for (size_t f = 0; f < 2; ++f) {
        const QXTPageEntry* e = ember->m_frames[f];
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(e->width, 5);
        EXPECT_EQ(e->height, 3);
        EXPECT_EQ(e->xOffset, 0);
        EXPECT_EQ(e->yOffset, 0);
        EXPECT_EQ(e->cropWidth, 5);
        EXPECT_EQ(e->cropHeight, 3);
        EXPECT_EQ(e->fullWidth, 5);
        EXPECT_EQ(e->fullHeight, 3);
        EXPECT_EQ(e->texture, 1);  // the page index until the texture chunk is read
        const Bytes expected = Pixels(f == 0 ? kEmber0 : kEmber1);
        for (int y = 0; y < 3; ++y) {
            // Byte position of the frame's row y on the page: whole page rows above it plus the
            // entry's x, times four bytes. The 20 bytes compared are one frame row, 5 pixels of 4
            // bytes.
            const size_t at = 4 * ((static_cast<size_t>(e->y) + y) * image.width + static_cast<size_t>(e->x));
            EXPECT_EQ(Bytes(page.begin() + static_cast<long>(at), page.begin() + static_cast<long>(at) + 20),
                      Bytes(expected.begin() + 20 * y, expected.begin() + 20 * (y + 1)))
                << "frame " << f << " row " << y;
        }
    }

    CSprite* mutableEmber = Sprite_Data(0);
    // The file stores masks as one bit a pixel; m_masks is compared only after this call has
    // expanded them.
    mutableEmber->UnpackWADMask();
    ASSERT_EQ(mutableEmber->m_masks.size(), 2u);
    EXPECT_TRUE(mutableEmber->m_sepMasks);
    // The last pixel of the bottom row has alpha 1 and is solid here, because this sprite keeps
    // tolerance 0.
    EXPECT_EQ(Picture(mutableEmber->m_masks[0], 5, 3), (Rows{".#...", "###..", ".#..#"}));
    EXPECT_EQ(Picture(mutableEmber->m_masks[1], 5, 3), (Rows{".....", "..##.", "..#.."}));

    // One mask for all frames: the union, without the pixel of alpha 1.
    CSprite* faint = Sprite_Data(1);
    EXPECT_EQ(Box(*faint), (SpriteRect{0, 0, 3, 2}));
    faint->UnpackWADMask();
    ASSERT_EQ(faint->m_masks.size(), 1u);
    EXPECT_FALSE(faint->m_sepMasks);
    // Row by row this is the OR of both frames: "###.." with "..##." gives "####.", and ".#..."
    // with "..#.." gives ".##..".
    EXPECT_EQ(Picture(faint->m_masks[0], 5, 3), (Rows{".#...", "####.", ".##.."}));

    CSprite* block = Sprite_Data(2);
    EXPECT_EQ(block->m_bboxMode, kBBoxManual);
    // The values given are left 1, top -4, right 2, bottom 9. In a 4 x 2 frame, top is raised to 0
    // and bottom lowered to 1, while left and right already fit.
    EXPECT_EQ(Box(*block), (SpriteRect{1, 0, 2, 1}));  // clamped into the frame
    EXPECT_FALSE(block->m_transparent);
    EXPECT_FALSE(block->m_preload);
    block->UnpackWADMask();
    ASSERT_EQ(block->m_masks.size(), 1u);
    // All pixels of this frame are opaque, so the empty outer columns show that a rectangle mask
    // follows the box and not the picture.
    EXPECT_EQ(Picture(block->m_masks[0], 4, 2), (Rows{".##.", ".##."}));

    const CSprite* empty = Sprite_Data(3);
    EXPECT_EQ(empty->m_width, 3);
    EXPECT_EQ(empty->m_height, 2);
    EXPECT_EQ(empty->m_numb, 0);
    EXPECT_FALSE(empty->m_precise);
    EXPECT_EQ(empty->m_storedMaskCount, 0);
    EXPECT_TRUE(empty->m_frames.empty());
}

// The parameter is the header's generation: 1 gives the older entry layout and 2 the newer one.
INSTANTIATE_TEST_SUITE_P(Generations, SprtReadBack, ::testing::Values(1, 2));

// The packer and the runner share their mask rules: the runner computing
// masks at run time from the same frames gives what the packer stored.
TEST_F(SprtTest, PackedMasksMatchMasksTheRunnerComputes)
{
    Bytes file = Pack(Description(2));
    ASSERT_TRUE(LoadSprites(file, true)) << m_dbg.Text();

    // Built by hand from the same rows that were written as PNG files, so a difference in the
    // masks cannot come from different pixels.
    CSprite runTime;
    runTime.m_width = 5;
    runTime.m_height = 3;
    runTime.m_numb = 2;
    for (const Rows* rows : {&kEmber0, &kEmber1}) {
        auto bitmap = std::make_unique<CBitmap32>(5, 3, 0u);
        bitmap->GetData() = Pixels(*rows);
        runTime.m_bitmaps.push_back(std::move(bitmap));
    }
    for (int tolerance : {0, 1}) {
        // spr_ember was packed with tolerance 0 and spr_faint with tolerance 1, so each pass
        // compares with the sprite that used the same value.
        CSprite* packedSprite = Sprite_Data(tolerance == 0 ? 0 : 1);
        packedSprite->UnpackWADMask();
        // ComputeMask takes the tolerance in the top byte, where a 32-bit colour has its alpha: 1
        // becomes 0x01000000.
        runTime.ComputeMask(true, kBBoxAutomatic, SpriteRect{}, kMaskPrecise, tolerance << 24);
        EXPECT_EQ(Box(runTime), Box(*packedSprite)) << tolerance;
        ASSERT_EQ(runTime.m_masks.size(), 2u);
        if (tolerance == 0) {
            EXPECT_EQ(runTime.m_masks[0].m_mask, packedSprite->m_masks[0].m_mask);
            EXPECT_EQ(runTime.m_masks[1].m_mask, packedSprite->m_masks[1].m_mask);
        } else {
            // spr_faint holds a single mask for both frames, while the run-time sprite has one per
            // frame, so the two are ORed before comparing. An expanded mask has one byte a pixel,
            // 5 * 3 = 15.
            std::vector<uint8_t> both(15);
            for (size_t i = 0; i < both.size(); ++i)
                both[i] = runTime.m_masks[0].m_mask[i] | runTime.m_masks[1].m_mask[i];
            EXPECT_EQ(both, packedSprite->m_masks[0].m_mask);
        }
    }
}

TEST_F(SprtTest, FramesSpreadOverPagesWithoutOverlapping)
{
    // A shelf packer over rectangles of mixed sizes on small pages.
    const std::vector<std::pair<uint32_t, uint32_t>> sizes = {{30, 10}, {5, 40}, {64, 64}, {20, 20}, {64, 1},
                                                              {1, 64},  {33, 33}, {10, 10}, {64, 64}};
    // Pages are at most 64 pixels a side, with a gap of 2 between neighbours. The 64 x 64
    // rectangles fill a page exactly, so the gap must not be demanded at the page edges.
    const gamepack::PagePlan plan = gamepack::ShelfPack(sizes, 64, 2);
    ASSERT_EQ(plan.slots.size(), sizes.size());
    for (size_t i = 0; i < sizes.size(); ++i) {
        const gamepack::PageSlot& a = plan.slots[i];
        // An ASSERT, because the page number is used as an index into pageSizes on the following
        // lines.
        ASSERT_LT(a.page, plan.pageSizes.size());
        EXPECT_LE(a.x + sizes[i].first, plan.pageSizes[a.page].width) << i;
        EXPECT_LE(a.y + sizes[i].second, plan.pageSizes[a.page].height) << i;
        EXPECT_LE(plan.pageSizes[a.page].width, 64u);
        EXPECT_LE(plan.pageSizes[a.page].height, 64u);
        for (size_t j = 0; j < i; ++j) {
            const gamepack::PageSlot& b = plan.slots[j];
            // Two slots are apart if they are on different pages or at least 2 pixels lie between
            // them along one axis: a 30 wide slot at x 0 needs its neighbour at x 32 or beyond.
            // The condition is symmetric, so comparing with earlier slots covers all pairs.
            const bool apart = a.page != b.page || a.x + sizes[i].first + 2 <= b.x ||
                               b.x + sizes[j].first + 2 <= a.x || a.y + sizes[i].second + 2 <= b.y ||
                               b.y + sizes[j].second + 2 <= a.y;
            EXPECT_TRUE(apart) << i << " and " << j;
        }
    }
}

struct BadDescription {
    const char* name;
    const char* sprite;
    const char* error;
};

// GoogleTest finds this overload through the type's namespace, so it has to stay beside the
// struct. Without it, a failing case would be printed as raw bytes.
void PrintTo(const BadDescription& c, std::ostream* os)
{
    *os << c.name;
}

class SprtBadDescription : public SprtTest, public ::testing::WithParamInterface<BadDescription> {};

TEST_P(SprtBadDescription, IsRefusedWithItsPath)
{
    const BadDescription& c = GetParam();
    // The header asks for generation 1, which the case about the playback speed relies on; the
    // other cases fail for reasons of their own.
    const std::string error = PackError(std::string(R"({"header": {"generation": 1}, "sprites": [)") + c.sprite + "]}");
    // rfind with start 0 can match only at the beginning, so the error must start with the path
    // and may go on after the expected text.
    EXPECT_EQ(error.rfind(c.error, 0), 0u) << error;
}

// The case names become part of the test names, where GoogleTest accepts no spaces or punctuation,
// so they are written as single words.
INSTANTIATE_TEST_SUITE_P(
    Cases, SprtBadDescription,
    ::testing::Values(
        BadDescription{"NoName", R"({"frames": []})", "sprites[0].name: missing"},
        BadDescription{"MissingFrame", R"({"name": "a", "frames": ["nope.png"]})",
                       "sprites[0].frames[0]: cannot read"},
        BadDescription{"FramesOfTwoSizes", R"({"name": "a", "frames": ["ember0.png", "block.png"]})",
                       "sprites[0].frames[1]: is 4 x 2, frame 0 is 5 x 3"},
        BadDescription{"SizeBesideFrames", R"({"name": "a", "frames": ["block.png"], "width": 4})",
                       "sprites[0].width: the frames give the size"},
        BadDescription{"ManualWithoutBox", R"({"name": "a", "bbox_mode": "manual"})",
                       "sprites[0].bbox: missing (bbox_mode is \"manual\")"},
        BadDescription{"BoxWithoutManual", R"({"name": "a", "bbox": [0, 0, 1, 1]})",
                       "sprites[0].bbox: needs bbox_mode \"manual\""},
        BadDescription{"UnknownMask", R"({"name": "a", "mask": "star"})",
                       "sprites[0].mask: expected \"precise\", \"rectangle\", \"ellipse\" or \"diamond\""},
        BadDescription{"ToleranceTooHigh", R"({"name": "a", "tolerance": 256})",
                       "sprites[0].tolerance: expected an integer from 0 to 255"},
        BadDescription{"SpeedInTheOlderFormat", R"({"name": "a", "playback_speed": 2})",
                       "sprites[0].playback_speed: needs the newer format (header.generation 2 or more)"},
        BadDescription{"UnknownKey", R"({"name": "a", "colour": 1})", "sprites[0].colour: unknown key"}),
    [](const ::testing::TestParamInfo<BadDescription>& info) { return std::string(info.param.name); });

// A malformed chunk: a patch of one word of the second sprite's entry (or
// of the chunk), and the problem the refusal names.
struct BadChunk {
    const char* name;
    int where;  // -1: the chunk's count; -2: the second table offset; else a byte offset in entry 1
    // Signed and 64 bits wide, so that one field can hold negative counts and distances from the
    // end of the file as well as large positive values.
    int64_t value;  // relative to the file's size when `fromEnd`
    bool fromEnd;
    const char* problem;
};

void PrintTo(const BadChunk& c, std::ostream* os)
{
    *os << c.name;
}

class SprtBadChunk : public SprtTest, public ::testing::WithParamInterface<BadChunk> {};

// Newer-form entries: 60 not read, 64 kind, 68 speed, 72 speed type, 76
// frame count, 80 the frame offset, 84 the mask count, 88 the masks.
TEST_P(SprtBadChunk, IsRefusedAndLeavesNoSprites)
{
    const BadChunk& c = GetParam();
    // Nine pixels at one bit each need two bytes a row, so the mask of this 9 x 2 frame takes 4
    // bytes.
    WriteFrame("wide.png", {"r...r...r", "........r"});  // 9 wide: 2 bytes a mask row
    Bytes file = Pack(R"({"sprites": [{"name": "spr_a", "frames": ["wide.png"]},
                                      {"name": "spr_b", "frames": ["wide.png"]}]})");
    size_t body = 0;
    uint32_t length = 0;
    ASSERT_TRUE(test_support::FindChunk(file, "SPRT", &body, &length));
    // The chunk body starts with the count, then the offset of sprite 0 at +4 and of sprite 1 at
    // +8.
    const size_t entry = packed::U32(file, body + 8);
    // The second entry's masks end the chunk.
    ASSERT_EQ(entry + 88 + 4, body + length);

    // Negative values wrap to their 32-bit pattern, so -9 is stored as 0xFFFFFFF7. With fromEnd, a
    // value of -4 in a 1000 byte file becomes the offset 996.
    const auto value = static_cast<uint32_t>(c.fromEnd ? static_cast<int64_t>(file.size()) + c.value : c.value);
    const size_t at = c.where == -1 ? body : c.where == -2 ? body + 8 : entry + static_cast<size_t>(c.where);
    test_support::PutWord(file, at, value);

    EXPECT_FALSE(LoadSprites(file, true));
    EXPECT_TRUE(m_dbg.Contains(std::string("Game data: chunk SPRT: ") + c.problem)) << m_dbg.Text();
    // Sprite 0 is intact in most cases, yet it must be gone too: one bad entry refuses the whole
    // chunk.
    EXPECT_EQ(Sprite_Number(), 0);
    EXPECT_EQ(Sprite_Find("spr_a"), -1);
}

// FrameCountTooLarge writes 0x10000000, which the message prints as 268435456, and HugeMasks
// writes the width 0x40000000, printed as 1073741824. EntryOutsideTheChunk uses offset 8, which is
// inside the file but in front of the sprite chunk's body.
INSTANTIATE_TEST_SUITE_P(
    Cases, SprtBadChunk,
    ::testing::Values(
        BadChunk{"CountTooLarge", -1, 1000, false, "the list of 1000 sprites runs past the end of the chunk"},
        BadChunk{"EntryOutsideTheChunk", -2, 8, false, "sprite 1: its entry lies outside the chunk"},
        BadChunk{"EntryPastTheFile", -2, -4, true, "sprite 1: its entry lies outside the chunk"},
        BadChunk{"NameOutsideTheFile", 0, 100, true, "sprite 1: its name does not end inside the game data"},
        BadChunk{"NegativeWidth", 4, -9, false, "sprite 1: its size -9 x 2 is negative"},
        BadChunk{"FrameCountTooLarge", 76, 0x10000000, false,
                 "sprite 1: its 268435456 frame offsets run past the end of the chunk"},
        BadChunk{"NegativeFrameCount", 76, -5, false, "sprite 1: its frame count -5 is negative"},
        BadChunk{"FrameEntryPastTheFile", 80, -10, true, "sprite 1: frame 0 names texture-page entry offset"},
        BadChunk{"MoreMasksThanFrames", 84, 2, false, "sprite 1: its 2 masks are more than its 1 frames"},
        BadChunk{"NegativeMaskCount", 84, -1, false, "sprite 1: its mask count -1 is negative"},
        BadChunk{"MaskSizeMismatch", 8, 3, false, "sprite 1: its masks (1 of 9 x 3 pixels) run past the end of the chunk"},
        BadChunk{"HugeMasks", 4, 0x40000000, false, "sprite 1: masks of 1073741824 x 2 pixels are too large"},
        BadChunk{"SkeletonPastTheChunk", 64, kSpriteSkeleton, false,
                 "sprite 1: its skeleton header lies outside the chunk"}),
    [](const ::testing::TestParamInfo<BadChunk>& info) { return std::string(info.param.name); });

TEST_F(SprtTest, ChunkTooShortForItsCountIsRefused)
{
    // An empty description still produces a SPRT chunk, which gives the direct loader calls below
    // a real body to point at.
    Bytes file = Pack("{}");
    size_t body = 0;
    uint32_t length = 0;
    ASSERT_TRUE(test_support::FindChunk(file, "SPRT", &body, &length));
    test_support::UseAsGameData(file);
    // One byte less than the count needs, so the loader has to refuse before reading it.
    EXPECT_FALSE(Sprite_Load(file.data() + body, 3, file.data()));
    EXPECT_TRUE(m_dbg.Has("Game data: chunk SPRT: the chunk is too short to hold its count\n")) << m_dbg.Text();
    EXPECT_FALSE(Sprite_Load(nullptr, 0, file.data()));
    EXPECT_TRUE(m_dbg.Has("Game data: chunk SPRT: the chunk does not lie in the game data\n")) << m_dbg.Text();
}

// The whole walk: the sprite chunk comes before the texture chunks, whose
// loader then points the frames' entries at the runner's texture ids.
TEST_F(SprtTest, TheChunkWalkLoadsSpritesWithTheirPagesTextures)
{
    Bytes file = Pack(Description(2));
    // The && stops the load if GetResolution has already failed on the same bytes.
    const bool loaded = GetResolution(file.data(), static_cast<int>(file.size())) &&
                        LoadGameData(file.data(), static_cast<unsigned>(file.size()));
    // An EXPECT and not an ASSERT, so that a failed load still reaches ReleaseLoadedGame at the
    // end.
    EXPECT_TRUE(loaded) << m_dbg.Text();
    const CSprite* ember = Sprite_Data(Sprite_Find("spr_ember"));
    if (loaded && ember != nullptr) {
        ASSERT_EQ(g_QXTextureCount, 2);
        // After the sprite chunk alone this field held the page index 1. The full walk replaces it
        // with the id the runner gave that texture, taken from slot 1 of the table.
        EXPECT_EQ(ember->m_frames[0]->texture, g_QXTextures[1]);
        EXPECT_EQ(Sprite_Find("spr_block"), 2);
    } else {
        ADD_FAILURE() << "spr_ember was not loaded";
    }
    test_support::ReleaseLoadedGame();
}

}  // namespace
