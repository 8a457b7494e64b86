// Ashen Drift's art: the generator game/gen/gen_art.py run into a fresh
// folder, its sprites-and-backgrounds part packed with gamepack and loaded
// by the runner. Checks the sprite numbers, frame counts and box geometry
// the game code relies on, the collision tile set, that the committed files
// are what the generator writes, and one player frame drawn on Mesa.
#include <gtest/gtest.h>

#include <png.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "device_frame.h"
#include "draw/background.h"
#include "draw/draw_color.h"
#include "draw/sprite.h"
#include "game_bytes.h"
#include "gamepack.h"
#include "graphics_device.h"
#include "loaded_game.h"
#include "render/graphics.h"
#include "render/render_states.h"
#include "code/game_data.h"
#include "runtime/game_file.h"
#include "config/room_change.h"
#include "value/game_format.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

std::string ReadText(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// A PNG decoded by libpng as 8-bit RGBA, rows top first (empty on failure).
struct Picture {
    int width = 0;
    int height = 0;
    Bytes rgba;
    const uint8_t* At(int x, int y) const { return &rgba[4 * (static_cast<size_t>(y) * width + x)]; }
};

Picture Decode(const fs::path& path)
{
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    Picture picture;
    if (!png_image_begin_read_from_file(&image, path.c_str())) return picture;
    image.format = PNG_FORMAT_RGBA;
    Bytes rgba(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, rgba.data(), 0, nullptr)) return picture;
    picture.width = static_cast<int>(image.width);
    picture.height = static_cast<int>(image.height);
    picture.rgba = std::move(rgba);
    return picture;
}

// The generator runs once for the suite, into a folder of its own.
class AshenArt : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        s_dir = fs::temp_directory_path() / ("ashen_art_" + std::to_string(::getpid()));
        std::error_code ec;
        fs::remove_all(s_dir, ec);
        fs::create_directories(s_dir);
        const std::string command =
            "python3 '" SOURCE_DIR "/game/gen/gen_art.py' --out '" + s_dir.string() + "'";
        s_generated = std::system(command.c_str()) == 0;
    }
    static void TearDownTestSuite()
    {
        std::error_code ec;
        fs::remove_all(s_dir, ec);
    }

    void SetUp() override { ASSERT_TRUE(s_generated) << "gen_art.py failed"; }
    void TearDown() override
    {
        if (m_loaded) test_support::ReleaseLoadedGame();
        g_isOrvex = m_orvex;
        test_support::ForgetGameData();
    }

    // The generated part as a whole description of the layer-based format.
    static std::string Description()
    {
        const std::string part = ReadText(s_dir / "sprites.json");
        const size_t open = part.find('{');
        if (open == std::string::npos) return part;
        return "{\"header\": {\"generation\": 2}," + part.substr(open + 1);
    }

    // Packs the generated part and loads it as the runner does.
    bool PackAndLoad()
    {
        std::string error;
        if (!gamepack::PackJson(Description(), s_dir.string(), m_file, error)) {
            ADD_FAILURE() << error;
            return false;
        }
        m_loaded = true;
        return GetResolution(m_file.data(), static_cast<int>(m_file.size())) &&
               LoadGameData(m_file.data(), static_cast<unsigned>(m_file.size()));
    }

    static inline fs::path s_dir;
    static inline bool s_generated = false;
    Bytes m_file;
    bool m_loaded = false;
    bool m_orvex = g_isOrvex;
};

// The committed art is the generator's output: same part file, same pixels
// in every frame (compared decoded, so another zlib cannot fail it).
TEST_F(AshenArt, CommittedFilesAreWhatTheGeneratorWrites)
{
    const fs::path committed = fs::path(SOURCE_DIR) / "game/data/ashen";
    EXPECT_EQ(ReadText(committed / "sprites.json"), ReadText(s_dir / "sprites.json"));
    std::set<std::string> made, kept;
    for (const auto& e : fs::directory_iterator(s_dir / "art")) made.insert(e.path().filename().string());
    for (const auto& e : fs::directory_iterator(committed / "art")) kept.insert(e.path().filename().string());
    EXPECT_EQ(made, kept);
    for (const std::string& name : made) {
        const Picture a = Decode(s_dir / "art" / name);
        const Picture b = Decode(committed / "art" / name);
        EXPECT_FALSE(a.rgba.empty()) << name;
        EXPECT_TRUE(a.width == b.width && a.height == b.height && a.rgba == b.rgba) << name;
    }
}

// Frame counts the attack point arrays index by frame, and the other single
// frames the game names; every number up to 38 exists.
TEST_F(AshenArt, SpritesHaveTheFrameCountsTheGameIndexes)
{
    ASSERT_TRUE(PackAndLoad());
    ASSERT_EQ(Sprite_Number(), 39);
    struct Case {
        int sprite;
        int frames;
    };
    const Case cases[] = {{11, 6}, {12, 7}, {13, 5}, {14, 6}, {29, 10}, {30, 7},
                          {0, 1},  {16, 1}, {17, 1}, {33, 1}, {34, 1}};
    for (const Case& c : cases) {
        const CSprite* s = Sprite_Data(c.sprite);
        ASSERT_NE(s, nullptr) << c.sprite;
        EXPECT_EQ(s->m_numb, c.frames) << "sprite " << c.sprite;
    }
    // Every sprite a fighter shows, the corpses and the scenery have frames.
    for (int n : {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 15, 22, 23, 24, 25, 26, 27, 28, 37, 38})
        EXPECT_GE(Sprite_Data(n)->m_numb, 1) << "sprite " << n;
}

// The hit boxes: their size and origin are the boxes the hit test uses.
TEST_F(AshenArt, HitBoxSpritesAreFullRectanglesOfTheirSize)
{
    ASSERT_TRUE(PackAndLoad());
    struct Case {
        int sprite, width, height, xorigin, yorigin;
    };
    const Case cases[] = {{16, 24, 48, 12, 24}, {17, 16, 16, 8, 8}, {33, 48, 80, 24, 40}, {34, 24, 24, 12, 12}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sprite);
        const CSprite* s = Sprite_Data(c.sprite);
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s->m_width, c.width);
        EXPECT_EQ(s->m_height, c.height);
        EXPECT_EQ(s->m_xorigin, c.xorigin);
        EXPECT_EQ(s->m_yorigin, c.yorigin);
        EXPECT_EQ(s->m_bboxLeft, 0);
        EXPECT_EQ(s->m_bboxTop, 0);
        EXPECT_EQ(s->m_bboxRight, c.width - 1);
        EXPECT_EQ(s->m_bboxBottom, c.height - 1);
    }
    // Full opaque rectangles in the frames as well.
    for (const char* name : {"spr_hitbox_body_0.png", "spr_hitbox_head_0.png", "spr_hitbox_body_large_0.png",
                             "spr_hitbox_head_large_0.png"}) {
        const Picture p = Decode(s_dir / "art" / name);
        ASSERT_FALSE(p.rgba.empty()) << name;
        for (size_t i = 3; i < p.rgba.size(); i += 4) ASSERT_EQ(p.rgba[i], 255) << name;
    }
}

// A fighter's box is fixed whatever it shows and equals its body box; its
// sides stay out of the sizes at which the tile probes report false walls
// (32-33, 63-65 and 94-97 pixels).
TEST_F(AshenArt, FighterBoxesAreTheBodyBoxAndAvoidTheProbeSizes)
{
    ASSERT_TRUE(PackAndLoad());
    auto forbidden = [](int size) {
        return (size >= 32 && size <= 33) || (size >= 63 && size <= 65) || (size >= 94 && size <= 97);
    };
    struct Case {
        int body;                  // the hit-box sprite that is the mask
        std::vector<int> sprites;  // the art shown with that mask
    };
    const Case cases[] = {{16, {5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 37, 38}}, {33, {0, 23, 24, 25, 26, 27, 29, 30}}};
    for (const Case& c : cases) {
        const CSprite* body = Sprite_Data(c.body);
        const int w = body->m_bboxRight - body->m_bboxLeft + 1;
        const int h = body->m_bboxBottom - body->m_bboxTop + 1;
        EXPECT_FALSE(forbidden(w)) << c.body;
        EXPECT_FALSE(forbidden(h)) << c.body;
        for (int n : c.sprites) {
            SCOPED_TRACE(n);
            const CSprite* s = Sprite_Data(n);
            EXPECT_FALSE(s->m_precise);
            EXPECT_EQ(s->m_bboxLeft - s->m_xorigin, -body->m_xorigin);
            EXPECT_EQ(s->m_bboxTop - s->m_yorigin, -body->m_yorigin);
            EXPECT_EQ(s->m_bboxRight - s->m_bboxLeft + 1, w);
            EXPECT_EQ(s->m_bboxBottom - s->m_bboxTop + 1, h);
        }
    }
}

// Background 0 is the collision tile set: 32-pixel cells, tile 0 empty (a
// cell that draws nothing) and every other tile fully opaque.
TEST_F(AshenArt, TileSetHasThirtyTwoPixelCellsAndAnEmptyTileZero)
{
    ASSERT_TRUE(PackAndLoad());
    ASSERT_GE(Background_Number(), 1);
    const CBackground* tiles = Background_Data(0);
    ASSERT_NE(tiles, nullptr);
    EXPECT_EQ(tiles->m_tileWidth, 32);
    EXPECT_EQ(tiles->m_tileHeight, 32);
    EXPECT_EQ(tiles->m_columns, 8);
    EXPECT_EQ(tiles->m_tileCount, 8);

    const Picture p = Decode(s_dir / "art" / "tiles.png");
    ASSERT_EQ(p.width, 256);
    ASSERT_EQ(p.height, 32);
    for (int t = 0; t < 8; ++t) {
        int opaque = 0;
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 32; ++x) opaque += p.At(t * 32 + x, y)[3] == 255 ? 1 : 0;
        EXPECT_EQ(opaque, t == 0 ? 0 : 32 * 32) << "tile " << t;
    }
}

// A player frame drawn by the runner on Mesa: where the frame is opaque the
// screen shows the file's pixels, where it is clear the background stays,
// and the figure has a dark outline around several shades of fill.
TEST_F(AshenArt, PlayerFrameDrawsOutlinedAndShadedOnMesa)
{
    constexpr int kSize = 64;
    constexpr uint32_t kClear = 0xFFFF00FFu;  // magenta, RGBA packed as 0xAABBGGRR
    test_support::DeviceOn device(kSize, kSize);
    ASSERT_TRUE(device.open()) << device.console().Text();
    ASSERT_TRUE(PackAndLoad()) << device.console().Text();
    ASSERT_NO_FATAL_FAILURE(test_support::StartDeviceFrame(device));
    DirtyRoomExtents();
    GR_D3D_Set_Texture_Interpolation(false);
    QXZVL_draw_set_alpha(1.0f);
    GR_Draw_Clear(kClear);
    Sprite_Data(5)->DrawSimple(0, 32, 32);  // origin (32, 32): the frame covers the device
    Graphics::Flush();
    const Bytes screen = device.gl().ReadRGBA(0, 0, kSize, kSize);
    GR_D3D_Finish_Frame(false);
    test_support::ReleaseLoadedGame();
    m_loaded = false;

    const Picture frame = Decode(s_dir / "art" / "spr_player_rest_0.png");
    ASSERT_EQ(frame.width, kSize);
    ASSERT_EQ(frame.height, kSize);
    std::set<uint32_t> colours;
    int mismatches = 0;
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x) {
            const uint8_t* want = frame.At(x, y);
            const uint8_t* got = &screen[4 * (static_cast<size_t>(kSize - 1 - y) * kSize + x)];
            const uint32_t shown = uint32_t(got[0]) | uint32_t(got[1]) << 8 | uint32_t(got[2]) << 16 | 0xFF000000u;
            if (want[3] == 255) {
                colours.insert(shown);
                mismatches += std::memcmp(want, got, 3) != 0 ? 1 : 0;
            } else if (want[3] == 0) {
                mismatches += shown != kClear ? 1 : 0;
            }
        }
    EXPECT_EQ(mismatches, 0);
    EXPECT_TRUE(colours.count(0xFF140F16u)) << "no outline colour (22, 15, 20) drawn";
    EXPECT_GE(colours.size(), 6u) << "the figure is nearly flat";
}

}  // namespace
