// Backgrounds: the BGND chunk the packer writes read back by the loader
// (tile-set words only in layer-based games), damaged chunks refused without
// reading outside the file, tiled and stretched drawing read back from
// Mesa, and the resource built-ins called through the function table.
#include <gtest/gtest.h>

#include <png.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "builtin_call.h"
#include "code/error.h"
#include "code/function_table.h"
#include "draw/background.h"
#include "draw/bitmap32.h"
#include "draw/builtins_graphics.h"
#include "runtime/graphics_registration.h"
#include "draw/draw_color.h"
#include "drawn_frame_fixture.h"
#include "game_bytes.h"
#include "gamepack.h"
#include "graphics_device.h"
#include "recording_console.h"
#include "render/graphics.h"
#include "render/render_states.h"
#include "render/texture.h"
#include "runtime/builtins_resource.h"
#include "code/game_data.h"
#include "config/game_header.h"
#include "config/room_change.h"
#include "scoped_save_area.h"
#include "value/console.h"
#include "value/game_format.h"
#include "value/conversion.h"
#include "value/ref_string.h"
#include "value/rvalue.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

// On a little-endian machine the low byte comes first in memory, so these words are stored as R,
// G, B, A. That is why they can go straight to libpng as PNG_FORMAT_RGBA and be compared directly
// with a pixel read back.
constexpr uint32_t kRed = 0xFF0000FFu;  // RGBA bytes packed as 0xAABBGGRR
constexpr uint32_t kGreen = 0xFF00FF00u;
constexpr uint32_t kBlue = 0xFFFF0000u;
constexpr uint32_t kWhite = 0xFFFFFFFFu;
constexpr uint32_t kBlack = 0xFF000000u;

// 2 x 2: red, green / blue, white.
const std::vector<uint32_t> kQuad = {kRed, kGreen, kBlue, kWhite};

// A 6 x 4 tile sheet and a 3 x 2 picture, packed: in the newer format the
// sheet carries a tile set of three tiles, two frames each.
std::string Description(int generation)
{
    // The tiles list holds tile_count x frames_per_tile = 3 x 2 = 6 cells, tile by tile: tile 0
    // has 0 and 1, tile 1 has 2 and 3, tile 2 has 1 and 0. Changing one of the three settings
    // means changing the others.
    const std::string tiles = generation > 1 ? R"(, "tile_set": {"tile_width": 2, "tile_height": 2, "border_x": 1,
        "border_y": 0, "columns": 2, "frames_per_tile": 2, "tile_count": 3, "frame_time": 250000,
        "tiles": [0, 1, 2, 3, 1, 0]})"
                                             : "";
    // A background's id is its place in this array, and the tests depend on that order. The second
    // bg_sky leaves out the smooth and preload settings, so a lookup by name that returned the
    // wrong entry would also show in its flags.
    return R"({"header": {"generation": )" + std::to_string(generation) + R"(},
      "backgrounds": [
        {"name": "bg_sheet", "image": "sheet.png", "transparent": true)" + tiles + R"(},
        {"name": "bg_sky", "image": "sky.png", "smooth": true, "preload": false},
        {"name": "bg_none"},
        {"name": "bg_sky", "image": "sky.png"}
      ]})";
}

// Packs a small game from JSON and two PNG files, then loads only its BGND chunk. A test calls
// Pack, may patch the returned bytes, and then calls Load, so damage goes into a file that was
// well formed to begin with.
class BackgroundChunk : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The process id and the test name keep tests running at the same time from sharing a
        // folder.
        m_dir = fs::temp_directory_path() / ("background_test_" + std::to_string(::getpid()) + "_" +
                                             ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // The name of a parameterised test ends in /0 or /1, which makes the path one level
        // deeper, so the parents have to be created as well.
        fs::create_directories(m_dir);
        WritePng("sheet.png", 6, 4, std::vector<uint32_t>(24, kGreen));
        WritePng("sky.png", 3, 2, std::vector<uint32_t>(6, kBlue));
        // Ids are expected to count from 0, so whatever an earlier test left in the table has to
        // go first.
        Background_Init();
    }
    void TearDown() override
    {
        Background_Init();
        // Load overwrites this global, so the value saved when the fixture was built is put back
        // for the tests that follow.
        g_isOrvex = m_orvex;
        test_support::ForgetGameData();
        // With an error code passed in, remove_all reports a failure through it instead of
        // throwing, so a folder that cannot be removed does not fail the test.
        std::error_code ec;
        fs::remove_all(m_dir, ec);
    }

    // Uses libpng's simplified write interface, which expects a zeroed struct with its version
    // set. A row stride of 0 means the rows are packed without gaps, so pixels must hold w x h
    // words. A failed ASSERT leaves only this helper, not the test that called it.
    void WritePng(const std::string& name, int w, int h, const std::vector<uint32_t>& pixels)
    {
        png_image image;
        std::memset(&image, 0, sizeof image);
        image.version = PNG_IMAGE_VERSION;
        image.width = static_cast<png_uint_32>(w);
        image.height = static_cast<png_uint_32>(h);
        image.format = PNG_FORMAT_RGBA;
        ASSERT_TRUE(png_image_write_to_file(&image, (m_dir / name).c_str(), 0, pixels.data(), 0, nullptr))
            << image.message;
    }

    // A packing error is recorded as a non-fatal failure and the bytes are returned as they are,
    // so the caller still runs on and its own checks may fail too.
    Bytes Pack(const std::string& json)
    {
        Bytes out;
        std::string error;
        EXPECT_TRUE(gamepack::PackJson(json, m_dir.string(), out, error)) << error;
        return out;
    }

    bool Load(Bytes& file, bool layerBased)
    {
        // Has to be set before the loader runs, because it decides whether the words after an
        // entry's first fields are read as a tile set.
        g_isOrvex = layerBased;
        return test_support::LoadTaggedChunk(file, "BGND", Background_Load);
    }

    // The file offset of background i's entry.
    static size_t EntryAt(const Bytes& file, size_t i)
    {
        // The chunk body starts with a 32-bit count, followed by one 32-bit offset per background.
        // Slot i is therefore at body + 4 + 4 * i, which for background 1 is body + 8. The offset
        // stored there counts from the start of the file, not of the chunk.
        size_t body = 0;
        uint32_t length = 0;
        EXPECT_TRUE(test_support::FindChunk(file, "BGND", &body, &length));
        uint32_t at = 0;
        std::memcpy(&at, file.data() + body + 4 + 4 * i, sizeof at);
        return at;
    }

    fs::path m_dir;
    test_support::RecordingConsole m_dbg;

private:
    // Initialised while the fixture is being constructed, before a test body can call Load, so it
    // holds the value from before the test.
    bool m_orvex = g_isOrvex;
    // Declared after m_dbg, so it is constructed later and destroyed earlier: the console it
    // routes to exists for as long as the route does.
    test_support::ConsoleRoute m_route{dbg_csol, m_dbg};
};

// The parameter is the generation number written into the packed header: 1 packs no tile set, 2
// packs one.
class BackgroundReadBack : public BackgroundChunk, public ::testing::WithParamInterface<int> {};

TEST_P(BackgroundReadBack, TheLoaderReadsWhatThePackerWrote)
{
    // The same comparison as in Description, so the loader is told to expect tile-set words
    // exactly when they were packed.
    const bool newer = GetParam() > 1;
    Bytes file = Pack(Description(GetParam()));
    ASSERT_TRUE(Load(file, newer)) << m_dbg.Text();
    ASSERT_EQ(Background_Number(), 4);

    // Two backgrounds share a name: the lower id is found.
    EXPECT_EQ(Background_Find("bg_sky"), 1);
    EXPECT_EQ(Background_Find("bg_sheet"), 0);
    // An unknown name answers -1. Id 4 below is one past the last background and gets a
    // placeholder name, not a null pointer.
    EXPECT_EQ(Background_Find("bg_nothing"), -1);
    EXPECT_STREQ(Background_Name(2), "bg_none");
    EXPECT_STREQ(Background_Name(4), "<undefined>");

    const CBackground* sheet = Background_Data(0);
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->GetWidth(), 6);
    EXPECT_EQ(sheet->GetHeight(), 4);
    EXPECT_TRUE(sheet->GetTransparent());
    EXPECT_FALSE(sheet->Smooth());
    EXPECT_TRUE(sheet->GetPreload());
    EXPECT_EQ(sheet->GetBitmap(), nullptr);  // game-data backgrounds hold no pixels

    const CBackground* sky = Background_Data(1);
    EXPECT_EQ(sky->GetWidth(), 3);
    EXPECT_EQ(sky->GetHeight(), 2);
    EXPECT_TRUE(sky->Smooth());
    EXPECT_FALSE(sky->GetPreload());

    // Without a texture-page entry the size is 0 x 0.
    EXPECT_EQ(Background_Data(2)->GetWidth(), 0);
    EXPECT_EQ(Background_Data(2)->GetHeight(), 0);

    if (newer) {
        EXPECT_EQ(sheet->m_tileWidth, 2);
        EXPECT_EQ(sheet->m_tileHeight, 2);
        EXPECT_EQ(sheet->m_hBorder, 1);
        EXPECT_EQ(sheet->m_vBorder, 0);
        EXPECT_EQ(sheet->m_columns, 2);
        EXPECT_EQ(sheet->m_framesPerTile, 2);
        EXPECT_EQ(sheet->m_tileCount, 3);
        EXPECT_EQ(sheet->m_frameTime, 250000);
        // Word t x frames per tile + f.
        EXPECT_EQ(sheet->TileCell(0, 1), 1);
        EXPECT_EQ(sheet->TileCell(1, 0), 2);
        // Tile 2 starts at word 2 x 2 + 0 = 4, which holds 1, and its second frame is word 5,
        // which holds 0.
        EXPECT_EQ(sheet->TileCell(2, 0), 1);
        EXPECT_EQ(sheet->TileCell(2, 1), 0);
        // Tile 3 and frame 2 are each one past the end. The frame needs a check of its own: tile
        // 0, frame 2 works out as word 2, which exists but belongs to tile 1.
        EXPECT_EQ(sheet->TileCell(3, 0), -1);
        EXPECT_EQ(sheet->TileCell(0, 2), -1);
    } else {
        // Without tile-set words the fields stay 0, and with a tile count of 0 even cell (0, 0) is
        // out of range.
        EXPECT_EQ(sheet->m_tileWidth, 0);
        EXPECT_EQ(sheet->m_tileCount, 0);
        EXPECT_EQ(sheet->TileCell(0, 0), -1);
    }
}

INSTANTIATE_TEST_SUITE_P(BothFormats, BackgroundReadBack, ::testing::Values(1, 2));

// A layer-based game reads no tile set from an entry whose format word is
// below 2, whatever follows it.
TEST_F(BackgroundChunk, AFormatWordBelowTwoHasNoTileSet)
{
    Bytes file = Pack(Description(2));
    // The word 20 bytes into the entry is its format word. The tile-set words behind it are still
    // in the file, so a loader that ignored the format word would find a width of 2 here.
    const size_t entry = EntryAt(file, 0);
    const uint32_t one = 1;
    std::memcpy(file.data() + entry + 20, &one, 4);
    ASSERT_TRUE(Load(file, true)) << m_dbg.Text();
    EXPECT_EQ(Background_Data(0)->m_tileWidth, 0);
    EXPECT_EQ(Background_Data(0)->TileCell(0, 0), -1);
}

// Damaged chunks: each is refused with one line naming the chunk and what is
// wrong, and nothing stays loaded.
TEST_F(BackgroundChunk, DamagedChunksAreRefused)
{
    // One damaged word per case. It goes either into a field of an entry or, when at is -1, into
    // the table slot that points to the entry.
    struct Case {
        const char* what;
        size_t entry;      // background whose entry is patched (or the table)
        int64_t at;        // byte offset in the entry; -1 patches the table slot
        uint32_t value;    // written there; kFileEnd is replaced by the file size
        const char* says;
    };
    // The file size is known only after packing, so the table carries this marker and the loop
    // replaces it.
    constexpr uint32_t kFileEnd = 0xFFFFFFF0u;
    // In an entry, byte 16 is the texture-page offset, byte 44 the frames per tile and byte 48 the
    // tile count. 0x10000000 tiles of 2 frames make 536870912 cells, far more than the file holds,
    // and 0xFFFFFFFF reads as -1 when signed.
    const Case cases[] = {
        {"entry past the end", 1, -1, kFileEnd, "background 1: its entry lies outside the file"},
        {"page entry past the end", 0, 16, kFileEnd, "background 0: texture-page entry offset"},
        {"cell table past the end", 0, 48, 0x10000000u, "background 0: its table of 268435456 tiles x 2 frames"},
        {"negative frames per tile", 0, 44, 0xFFFFFFFFu, "is negative"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The table and the recorded lines are both emptied, so the counts of 0 backgrounds and 1
        // line below belong to this case alone.
        Background_Init();
        m_dbg.lines.clear();
        Bytes file = Pack(Description(2));
        // Four bytes before the end is still inside the file, but an entry starting there would
        // run past it. The loader must check the whole extent, not just the start.
        const uint32_t value = c.value == kFileEnd ? static_cast<uint32_t>(file.size() - 4) : c.value;
        size_t body = 0;
        uint32_t length = 0;
        ASSERT_TRUE(test_support::FindChunk(file, "BGND", &body, &length));
        // For the first case this is slot 1 of the offset table, body + 4 + 4. For the others it
        // is the entry's own position plus the field offset.
        const size_t at = c.at < 0 ? body + 4 + 4 * c.entry : EntryAt(file, c.entry) + static_cast<size_t>(c.at);
        std::memcpy(file.data() + at, &value, 4);
        EXPECT_FALSE(Load(file, true));
        EXPECT_EQ(Background_Number(), 0);
        ASSERT_EQ(m_dbg.lines.size(), 1u) << m_dbg.Text();
        EXPECT_NE(m_dbg.lines[0].find("chunk BGND"), std::string::npos) << m_dbg.lines[0];
        EXPECT_NE(m_dbg.lines[0].find(c.says), std::string::npos) << m_dbg.lines[0];
    }
    // A count larger than the chunk can list.
    Background_Init();
    m_dbg.lines.clear();
    Bytes file = Pack(Description(1));
    size_t body = 0;
    uint32_t length = 0;
    ASSERT_TRUE(test_support::FindChunk(file, "BGND", &body, &length));
    // 0x40000000 slots of 4 bytes come to 2^32, which wraps to 0 in 32-bit arithmetic, so a limit
    // check on a 32-bit product would let this count through.
    const uint32_t huge = 0x40000000u;
    std::memcpy(file.data() + body, &huge, 4);
    EXPECT_FALSE(Load(file, false));
    EXPECT_EQ(Background_Number(), 0);
    EXPECT_TRUE(m_dbg.Contains("chunk BGND")) << m_dbg.Text();
}

// --- On a real device ------------------------------------------------------

constexpr int kSize = 32;

// Runs the drawing and resource built-ins by name on a real device and checks the pixels or
// answers. SetUp rebuilds the function table, so a test that needs another file version can clear
// it and register again.
class BackgroundOnDevice : public ::testing::Test {
protected:
    void SetUp() override
    {
        // An ASSERT that fails inside the helper returns only from the helper. The wrapper makes
        // SetUp stop as well, before anything uses the device.
        ASSERT_NO_FATAL_FAILURE(draw_test::StartClearedFrame(m_device, kBlack));
        g_fNoErrorWindow = true;
        FINALIZE_Code_Function();
        InitGraphicFunctions();
        // Set before InitResourceFunctions, because the registration depends on it: at 800 the
        // older alpha forms are left out.
        g_fileVersion = 800;
        InitResourceFunctions();
        Background_Init();
        // Drops whatever set-up printed, so the tests find only messages from their own calls.
        m_device.console().lines.clear();
    }
    void TearDown() override
    {
        GR_D3D_Finish_Frame(false);
        Background_Init();
        FINALIZE_Code_Function();
        g_fNoErrorWindow = false;
        // The tests change this global, so the value taken at construction is put back.
        g_fileVersion = m_fileVersion;
    }

    // Calls a built-in by name through the function table.
    RValue Call(const char* name, const std::vector<double>& numbers)
    {
        // None of the answers expected in these tests is -12345, so it cannot be mistaken for a
        // real one.
        return test_support::CallBuiltin(nullptr, nullptr, name, Reals(numbers), Real(-12345.0));
    }
    // Reads the numeric field without looking at the kind, so it suits only built-ins that answer
    // with a number. The name query goes through Call instead.
    double Number(const char* name, const std::vector<double>& numbers) { return Call(name, numbers).val; }

    // A background of the 2 x 2 quadrants, with pixels of its own.
    int AddQuad()
    {
        // The empty slot comes first and is then filled by id. In a fresh table that id is 0.
        const int id = Background_AddEmpty();
        EXPECT_TRUE(Background_Data(id)->LoadFromData(reinterpret_cast<const uint8_t*>(kQuad.data()), 2, 2, false,
                                                      false, false, true));
        return id;
    }

    uint32_t Pixel(int x, int y)
    {
        // Queued drawing has to reach the device before the read. GL counts rows from the bottom,
        // so picture row 0 is read as row 31. Alpha is forced to 255, which lets the result be
        // compared with the opaque constants whatever alpha the frame holds.
        Graphics::Flush();
        return m_device.gl().ReadPixel(x, kSize - 1 - y) | 0xFF000000u;
    }

    test_support::DeviceOn m_device{kSize, kSize};
    int m_fileVersion = g_fileVersion;
};

TEST_F(BackgroundOnDevice, StretchedDrawCoversTheAreaGiven)
{
    const int id = AddQuad();
    // The area covers x 8 to 23 and y 4 to 11, so each source pixel becomes an 8 x 4 block with
    // the seams at x = 16 and y = 8. The probes sit at block corners and one pixel outside the
    // area.
    Call("draw_background_stretched", {double(id), 8, 4, 16, 8});
    struct Probe {
        int x, y;
        uint32_t colour;
    } const probes[] = {
        {8, 4, kRed}, {15, 7, kRed}, {16, 4, kGreen}, {23, 7, kGreen}, {8, 8, kBlue}, {23, 11, kWhite},
        {7, 4, kBlack}, {24, 11, kBlack}, {8, 12, kBlack}, {8, 3, kBlack},
    };
    for (const Probe& p : probes) EXPECT_EQ(Pixel(p.x, p.y), p.colour) << p.x << ", " << p.y;

    // Nothing for a width of 0 or a negative height.
    GR_Draw_Clear(kBlack);
    Call("draw_background_stretched", {double(id), 0, 0, 0, 8});
    Call("draw_background_stretched", {double(id), 0, 0, 8, -8});
    EXPECT_EQ(Pixel(0, 0), kBlack);
    EXPECT_EQ(Pixel(4, 4), kBlack);
}

TEST_F(BackgroundOnDevice, TiledDrawRepeatsAcrossTheView)
{
    const int id = AddQuad();
    Call("draw_background_tiled", {double(id), 1, 0});
    // The pattern repeats every 2 pixels from x = 1 in both directions,
    // leftwards too.
    for (int y : {0, 1, 14, 31}) {
        for (int x : {0, 1, 2, 17, 30, 31}) {
            // At x = 0 this is -1 & 1 = 1, the right-hand column, so the pattern also holds to the
            // left of the start. At x = 17 it is 16 & 1 = 0, the left-hand column.
            const bool right = ((x - 1) & 1) != 0, bottom = (y & 1) != 0;
            const uint32_t expected = bottom ? (right ? kWhite : kBlue) : (right ? kGreen : kRed);
            EXPECT_EQ(Pixel(x, y), expected) << x << ", " << y;
        }
    }
}

TEST_F(BackgroundOnDevice, UnknownIdsReportAndDrawNothing)
{
    // SetUp emptied the table, so no id exists and 7 is as missing as 0 would be.
    Call("draw_background", {7, 0, 0});
    EXPECT_EQ(Pixel(0, 0), kBlack);
    EXPECT_TRUE(m_device.console().Contains("Trying to draw non-existing background.")) << m_device.console().Text();
}

// The resource built-ins, through the table.
TEST_F(BackgroundOnDevice, ResourceBuiltinsManageTheTable)
{
    // The table is empty at this point, so the creating calls return 0, 1 and 2 in turn, and later
    // checks rely on those numbers.
    const double made = Number("background_create_colour", {5, 3, 255});
    EXPECT_EQ(made, 0.0);
    EXPECT_EQ(Number("background_get_width", {made}), 5.0);
    EXPECT_EQ(Number("background_get_height", {made}), 3.0);
    EXPECT_EQ(Number("background_get_preload", {made}), 1.0);
    EXPECT_EQ(Number("background_get_transparent", {made}), 0.0);
    EXPECT_EQ(Number("background_exists", {made}), 1.0);

    const double gradient = Number("background_create_gradient", {7, 2, 0, 255, 0});
    EXPECT_EQ(gradient, 1.0);
    EXPECT_EQ(Number("background_get_width", {gradient}), 7.0);

    const double copy = Number("background_duplicate", {made});
    EXPECT_EQ(copy, 2.0);
    EXPECT_EQ(Number("background_get_width", {copy}), 5.0);

    // A deleted id answers -1 and 0; its slot is not handed out again.
    EXPECT_EQ(Number("background_delete", {made}), 1.0);
    EXPECT_EQ(Number("background_exists", {made}), 0.0);
    EXPECT_EQ(Number("background_get_width", {made}), -1.0);
    EXPECT_EQ(Number("background_get_smooth", {made}), -1.0);
    RValue name = Call("background_get_name", {made});
    // The kind is asserted before the value is read as a string, and the returned string is
    // released below once it has been compared.
    ASSERT_EQ(name.kind, VALUE_STRING);
    EXPECT_STREQ(QXGetString(&name, 0), "<undefined>");
    FREE_RValue(&name);
    // The answer 3, not 0, shows that new backgrounds are appended even though slot 0 is free.
    EXPECT_EQ(Number("background_create_color", {1, 1, 0}), 3.0);

    // Missing ids: the not-fatal reports and their answers.
    m_device.console().lines.clear();
    EXPECT_EQ(Number("background_delete", {made}), 0.0);
    EXPECT_EQ(Number("background_duplicate", {made}), -1.0);
    EXPECT_TRUE(m_device.console().Contains("Trying to delete non-existing background."));
    EXPECT_TRUE(m_device.console().Contains("Trying to duplicate non-existing background."));
    EXPECT_EQ(Number("background_add_background", {0}), -1.0);
    EXPECT_EQ(Number("background_replace_background", {0, 1}), -1.0);

    // Assigning copies the size; assigning from an empty slot fails.
    Call("background_assign", {double(copy), double(gradient)});
    EXPECT_EQ(Number("background_get_width", {copy}), 7.0);
    m_device.console().lines.clear();
    // Slot 0 was deleted above, so the source is missing although the destination exists.
    Call("background_assign", {double(copy), double(made)});
    EXPECT_TRUE(m_device.console().Contains("Error assigning a background.")) << m_device.console().Text();
}

// The older alpha forms (registered for data files before version 800)
// load an image keeping its own alpha, neither removing the background
// colour nor smoothing, with the preload flag given.
TEST_F(BackgroundOnDevice, AlphaFormsKeepTheImagesAlpha)
{
    // The images are written into this area, and the built-ins then open them by bare file name.
    test_support::ScopedSaveArea area("background_alpha");
    // 2 x 1: half-transparent red, then opaque blue; and a 1 x 1 clear green.
    auto write = [&](const char* name, int w, const std::vector<uint32_t>& pixels) {
        png_image image;
        std::memset(&image, 0, sizeof image);
        image.version = PNG_IMAGE_VERSION;
        image.width = static_cast<png_uint_32>(w);
        image.height = 1;
        image.format = PNG_FORMAT_RGBA;
        ASSERT_TRUE(png_image_write_to_file(&image, (area.SaveArea() / name).c_str(), 0, pixels.data(), 0, nullptr));
    };
    write("half.png", 2, {0x800000FFu, kBlue});
    write("clear.png", 1, {0x0000FF00u});
    // Registration looks at the file version, so the table is cleared and filled again after the
    // version drops to 799. TearDown restores the earlier value.
    FINALIZE_Code_Function();
    g_fileVersion = 799;
    InitGraphicFunctions();
    InitResourceFunctions();

    // Takes ready-made values because these built-ins mix strings and numbers, which the fixture's
    // Call cannot pass.
    auto call = [&](const char* name, std::vector<RValue> args) {
        return test_support::CallBuiltin(nullptr, nullptr, name, std::move(args), Real(-12345.0)).val;
    };
    auto text = [](const char* t) {
        RValue v{};
        QXCreateString(&v, t);
        return v;
    };
    auto number = [](double n) { return RValue{{n}, 0, VALUE_REAL}; };

    const double added = call("background_add_alpha", {text("half.png"), number(0)});
    ASSERT_EQ(added, 0.0) << m_device.console().Text();
    const CBackground* background = Background_Data(0);
    ASSERT_NE(background->GetBitmap(), nullptr);
    // The word 0x800000FF is stored as 255, 0, 0, 128, so the half-transparent alpha came through
    // the load unchanged.
    EXPECT_EQ(background->GetBitmap()->GetData(), (std::vector<uint8_t>{255, 0, 0, 128, 0, 0, 255, 255}));
    EXPECT_FALSE(background->GetTransparent());
    EXPECT_FALSE(background->Smooth());
    EXPECT_FALSE(background->GetPreload());
    EXPECT_EQ(call("background_add_alpha", {text("missing.png"), number(1)}), -1.0);

    EXPECT_EQ(call("background_replace_alpha", {number(0), text("clear.png"), number(1)}), 1.0);
    // Read through the pointer obtained before the call: replacing fills the same object and keeps
    // the id.
    EXPECT_EQ(background->GetWidth(), 1);
    // The pixel is fully transparent, yet its green value of 255 survives.
    EXPECT_EQ(background->GetBitmap()->GetData(), (std::vector<uint8_t>{0, 255, 0, 0}));
    EXPECT_TRUE(background->GetPreload());
    m_device.console().lines.clear();
    // A missing id makes the replace form answer 0, whereas the add form above answers -1 for a
    // missing file.
    EXPECT_EQ(call("background_replace_alpha", {number(5), text("clear.png"), number(1)}), 0.0);
    EXPECT_TRUE(m_device.console().Contains("Trying to replace non-existing background.")) << m_device.console().Text();
}

}  // namespace
