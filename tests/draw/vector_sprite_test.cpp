// Vector sprites packed by the game data packer from a readable description,
// loaded from the sprite chunk and drawn on a real Mesa device: solid,
// gradient, bitmap and outline fills at several scales, turns and blend
// colours, nested masks, the anti-aliasing fringe, the timeline's frames,
// the shape built-ins and the collisions of shapes and masks. Damaged
// vector data is refused at load with a line naming the chunk.
//
// Pictures are compared with references in data/vector/ (each channel
// within 2); VECTOR_WRITE_REFERENCES=1 writes them anew. Key pixels of
// each picture are also checked against values worked out by hand.
#include <gtest/gtest.h>

#include <png.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "builtin_call.h"
#include "code/error.h"
#include "code/function_table.h"
#include "device_frame.h"
#include "draw/builtins_graphics.h"
#include "runtime/graphics_registration.h"
#include "draw/builtins_sprite_draw.h"
#include "draw/sprite.h"
#include "draw/vector_sprite.h"
#include "game_bytes.h"
#include "gamepack.h"
#include "graphics_device.h"
#include "real_value.h"
#include "recording_console.h"
#include "render/graphics.h"
#include "render/builtins_shader.h"
#include "render/render_states.h"
#include "render/shader.h"
#include "render/texture.h"
#include "code/game_data.h"
#include "config/room_change.h"
#include "scoped_save_area.h"
#include "value/console.h"
#include "value/game_format.h"
#include "value/rvalue.h"
#include "world/instance.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

constexpr int kSize = 64;

// Sprite ids in the packed description.
enum { kRect, kGradients, kBitmaps, kLines, kMasks, kTriangle };

// 2 x 2: red, green / blue, white.
const std::vector<uint32_t> kQuad = {0xFF0000FFu, 0xFF00FF00u, 0xFFFF0000u, 0xFFFFFFFFu};

// A rectangle of w x h pixels at (x, y) as a fill mesh of fill style 0,
// with its one-pixel fringe.
std::string Rect(float x, float y, float w, float h, int fill = 0)
{
    const auto n = [](float v) { return std::to_string(v); };
    return R"({"fill": )" + std::to_string(fill) + R"(, "fill_points": [[)" + n(x) + "," + n(y) + "],[" + n(x + w) +
           "," + n(y) + "],[" + n(x + w) + "," + n(y + h) + "],[" + n(x) + "," + n(y + h) +
           R"(]], "fill_triangles": [[0,1,2],[0,2,3]], "fill_fringe_edges": [[0,1],[1,2],[2,3],[3,0]],
           "fill_fringe_offsets": [[-1,-1],[1,-1],[1,1],[-1,1]]})";
}

std::string Solid(int r, int g, int b)
{
    return R"({"type": "solid", "colour": [)" + std::to_string(r) + "," + std::to_string(g) + "," +
           std::to_string(b) + "]}";
}

// Six vector sprites:
//  rect: a red 20 x 10 rectangle; frame 1 the same with colour multiply
//    and add;
//  gradients: a linear black-to-white gradient over 32 x 8 above a radial
//    white-to-black one over 32 x 32;
//  bitmaps: the 2 x 2 quadrants (PNG) over 16 x 16, and a JPEG with a
//    compressed alpha plane (left half clear) over 16 x 8 below it;
//  lines: a white outline bar 20 x 2, only line triangles;
//  masks: two overlapping masks (0..16 and 8..24) over a blue 24 x 24
//    square, then a white 4 x 4 square after them;
//  triangle: a right triangle of 8 with a matching collision mask.
std::string Description()
{
    std::string masksRows;
    for (int y = 0; y < 8; ++y) {
        std::string row;
        for (int x = 0; x < 8; ++x) row += x + y < 8 ? '#' : '.';
        masksRows += (y ? ",\"" : "\"") + row + "\"";
    }
    return R"({"header": {"generation": 2}, "sprites": [
      {"name": "spr_rect", "vector": {
        "dictionary": [{"type": "shape", "id": 1, "sub_shapes": [{"fills": [)" + Solid(255, 0, 0) +
           R"(], "meshes": [)" + Rect(0, 0, 20, 10) + R"(]}]}],
        "timeline": {"bounds": [0, 20, 0, 10], "frames": [
          {"objects": [{"item": 0}]},
          {"objects": [{"item": 0, "colour_multiply": [128, 256, 256, 256], "colour_add": [0, 100, 0, 0]}]}]}}},
      {"name": "spr_gradients", "vector": {
        "dictionary": [{"type": "shape", "id": 1, "sub_shapes": [{"fills": [
            {"type": "linear", "box": [0, 0, 32, 8], "entries": [[0, [0, 0, 0]], [255, [255, 255, 255]]]},
            {"type": "radial", "box": [0, 8, 32, 40], "entries": [[0, [255, 255, 255]], [255, [0, 0, 0]]]}],
          "meshes": [)" + Rect(0, 0, 32, 8, 0) + "," + Rect(0, 8, 32, 32, 1) + R"(]}]}],
        "timeline": {"bounds": [0, 32, 0, 40], "frames": [{"objects": [{"item": 0}]}]}}},
      {"name": "spr_bitmaps", "vector": {
        "dictionary": [
          {"type": "bitmap", "id": 7, "png": "quad.png"},
          {"type": "bitmap", "id": 8, "jpeg": "blocks.jpg", "alpha": "half.png"},
          {"type": "shape", "id": 1, "sub_shapes": [{"fills": [
            {"type": "bitmap", "bitmap": 7, "width": 2, "height": 2, "box": [0, 0, 16, 16]},
            {"type": "bitmap", "bitmap": 8, "width": 16, "height": 8, "box": [0, 16, 16, 24]}],
          "meshes": [)" + Rect(0, 0, 16, 16, 0) + "," + Rect(0, 16, 16, 8, 1) + R"(]}]}],
        "timeline": {"bounds": [0, 16, 0, 24], "frames": [{"objects": [{"item": 2}]}]}}},
      {"name": "spr_lines", "vector": {
        "dictionary": [{"type": "shape", "id": 3, "sub_shapes": [{"lines": [[255, 255, 255]], "meshes": [
          {"line": 0, "line_points": [[0,0],[20,0],[20,2],[0,2]], "line_triangles": [[0,1,2],[0,2,3]],
           "line_fringe_edges": [[0,1],[1,2],[2,3],[3,0]], "line_fringe_offsets": [[-1,-1],[1,-1],[1,1],[-1,1]]}]}]}],
        "timeline": {"bounds": [0, 20, 0, 2], "frames": [{"objects": [{"item": 0}]}]}}},
      {"name": "spr_masks", "vector": {
        "dictionary": [
          {"type": "shape", "id": 1, "sub_shapes": [{"fills": [)" + Solid(255, 255, 255) + R"(], "meshes": [)" +
           Rect(0, 0, 16, 24) + R"(]}]},
          {"type": "shape", "id": 2, "sub_shapes": [{"fills": [)" + Solid(255, 255, 255) + R"(], "meshes": [)" +
           Rect(8, 0, 16, 24) + R"(]}]},
          {"type": "shape", "id": 3, "sub_shapes": [{"fills": [)" + Solid(0, 0, 255) + R"(], "meshes": [)" +
           Rect(0, 0, 24, 24) + R"(]}]},
          {"type": "shape", "id": 4, "sub_shapes": [{"fills": [)" + Solid(255, 255, 255) + R"(], "meshes": [)" +
           Rect(20, 26, 4, 4) + R"(]}]}],
        "timeline": {"bounds": [0, 24, 0, 30], "frames": [{"objects": [
          {"item": 0, "depth": 1, "clip_depth": 3}, {"item": 1, "depth": 2, "clip_depth": 3},
          {"item": 2, "depth": 3}, {"item": 3, "depth": 4}]}]}}},
      {"name": "spr_triangle", "precise": true, "vector": {
        "dictionary": [{"type": "shape", "id": 5, "sub_shapes": [{"fills": [)" + Solid(255, 255, 0) +
           R"(], "meshes": [
          {"fill": 0, "fill_points": [[0,0],[8,0],[0,8]], "fill_triangles": [[0,1,2]]}]}]}],
        "timeline": {"bounds": [0, 8, 0, 8], "frames": [{"objects": [{"item": 0}]}]},
        "masks": [[)" + masksRows + R"(]]}}
    ]})";
}

void WritePng(const fs::path& path, int w, int h, const void* pixels)
{
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(w);
    image.height = static_cast<png_uint_32>(h);
    image.format = PNG_FORMAT_RGBA;
    ASSERT_TRUE(png_image_write_to_file(&image, path.c_str(), 0, pixels, 0, nullptr)) << image.message;
}

// The packed game's SPRT chunk, loaded.
class VectorSprites : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_dir = fs::temp_directory_path() / ("vector_sprite_" + std::to_string(::getpid()) + "_" +
                                             ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(m_dir);
        WritePng(m_dir / "quad.png", 2, 2, kQuad.data());
        std::vector<uint32_t> half(16 * 8);
        for (int i = 0; i < 16 * 8; ++i) half[i] = (i % 16) < 8 ? 0x00FFFFFFu : 0xFFFFFFFFu;
        WritePng(m_dir / "half.png", 16, 8, half.data());
        fs::copy_file(fs::path(TEST_DATA_DIR) / "blocks.jpg", m_dir / "blocks.jpg");
        Sprite_Init();
        g_SWF_AA = false;
        g_AA_extrascale = 1.0f;
    }
    void TearDown() override
    {
        Sprite_Init();
        g_isOrvex = m_orvex;
        test_support::ForgetGameData();
        g_SWF_AA = false;
        g_AA_extrascale = 1.0f;
        std::error_code ec;
        fs::remove_all(m_dir, ec);
    }

    Bytes Pack(const std::string& json)
    {
        Bytes out;
        std::string error;
        EXPECT_TRUE(gamepack::PackJson(json, m_dir.string(), out, error)) << error;
        return out;
    }

    bool Load(Bytes& file)
    {
        g_isOrvex = true;  // generation 2
        return test_support::LoadTaggedChunk(file, "SPRT", Sprite_Load);
    }

    fs::path m_dir;
    Bytes m_file;
    bool m_orvex = g_isOrvex;
};

// --- Loading --------------------------------------------------------------------

TEST_F(VectorSprites, TheLoaderReadsWhatThePackerWrote)
{
    m_file = Pack(Description());
    ASSERT_TRUE(Load(m_file));
    const CSprite& rect = *Sprite_Data(kRect);
    EXPECT_EQ(rect.m_kind, kSpriteVector);
    EXPECT_EQ(rect.m_numb, 2);
    ASSERT_NE(rect.m_swf, nullptr);
    ASSERT_EQ(rect.m_swf->dictionary.size(), 1u);
    const SWF_Mesh& mesh = rect.m_swf->dictionary[0]->subShapes[0].meshes[0];
    // Points are stored in twips.
    EXPECT_EQ(mesh.fillPoints[2].x, 400.0f);
    EXPECT_EQ(mesh.fillPoints[2].y, 200.0f);
    EXPECT_EQ(mesh.fillTriangles.size(), 6u);
    EXPECT_EQ(mesh.fillFringeEdges.size(), 8u);
    // Without masks the size is the timeline's right and bottom bounds; a
    // precise game-data sprite takes the bounds as its box.
    EXPECT_EQ(rect.m_width, 20);
    EXPECT_EQ(rect.m_height, 10);
    EXPECT_EQ(rect.m_bboxRight, 20);
    EXPECT_EQ(rect.m_bboxBottom, 10);
    EXPECT_EQ(rect.m_radius, 22);  // sqrt(20^2 + 10^2) = 22.36, truncated
    // The colour transform of frame 1; the fringe add has no red term.
    const SWF_TimelineObject& o = rect.m_swf->timeline->frames[1].objects[0];
    EXPECT_EQ(o.colourMul[0], 128);
    EXPECT_EQ(o.colourAdd[1], 100);
    EXPECT_EQ(o.fringeAdd[1], 100);

    // A bitmap fill finds its bitmap among the earlier items, and both
    // bitmaps were decoded into textures.
    const SWF_Data& bitmaps = *Sprite_Data(kBitmaps)->m_swf;
    EXPECT_EQ(bitmaps.dictionary[2]->subShapes[0].fillStyles[0].bitmapIndex, 0);
    EXPECT_EQ(bitmaps.dictionary[2]->subShapes[0].fillStyles[1].bitmapIndex, 1);
    EXPECT_GE(bitmaps.dictionary[0]->textureId, 0);
    EXPECT_EQ(bitmaps.dictionary[1]->width, 16);
    EXPECT_GE(bitmaps.dictionary[1]->textureId, 0);

    // The stored mask sets the size and becomes the collision mask.
    const CSprite& tri = *Sprite_Data(kTriangle);
    EXPECT_EQ(tri.m_width, 8);
    ASSERT_EQ(tri.m_masks.size(), 1u);
    EXPECT_EQ(tri.m_masks[0].m_mask[0], 1);
    EXPECT_EQ(tri.m_masks[0].m_mask[7], 1);
    EXPECT_EQ(tri.m_masks[0].m_mask[8 + 7], 0);
    EXPECT_EQ(tri.m_masks[0].m_mask[7 * 8], 1);
    EXPECT_EQ(tri.m_masks[0].m_mask[7 * 8 + 1], 0);
}

// Versions 4 and 5 store shorter mesh headers: no fringe data in 4, and no
// line fringe data in 5.
TEST_F(VectorSprites, OlderVersionsReadShorterMeshHeaders)
{
    for (int version : {4, 5, 6}) {
        SCOPED_TRACE(version);
        const std::string lineFringe =
            version >= 6 ? R"(, "line_fringe_edges": [[0,1]], "line_fringe_offsets": [[0,-1],[0,-1]])" : "";
        const std::string fillFringe =
            version >= 5 ? R"(, "fill_fringe_edges": [[0,1]], "fill_fringe_offsets": [[0,-1],[0,-1],[0,1]])" : "";
        const std::string json = R"({"header": {"generation": 2}, "sprites": [{"name": "v", "vector": {
            "version": )" + std::to_string(version) + R"(, "dictionary": [{"type": "shape", "sub_shapes": [{
            "fills": [{"type": "solid", "colour": [1, 2, 3]}], "lines": [[4, 5, 6]], "meshes": [{"fill": 0,
            "line": 0, "fill_points": [[0,0],[4,0],[0,4]], "fill_triangles": [[0,1,2]], "line_points": [[0,0],[4,0],
            [4,1]], "line_triangles": [[0,1,2]])" + fillFringe + lineFringe + R"(}]}]}],
            "timeline": {"bounds": [0, 4, 0, 4], "frames": [{"objects": [{"item": 0}]}]}}}]})";
        Sprite_Init();
        m_file = Pack(json);
        ASSERT_TRUE(Load(m_file));
        const SWF_Mesh& mesh = Sprite_Data(0)->m_swf->dictionary[0]->subShapes[0].meshes[0];
        EXPECT_EQ(mesh.fillFringeEdges.size(), version >= 5 ? 2u : 0u);
        EXPECT_EQ(mesh.fillFringeOffsets.size(), version >= 5 ? 3u : 0u);
        EXPECT_EQ(mesh.lineFringeEdges.size(), version >= 6 ? 2u : 0u);
        EXPECT_EQ(mesh.linePoints.size(), 3u);
        EXPECT_EQ(Sprite_Data(0)->m_swf->dictionary[0]->subShapes[0].lineStyles[0], 0xFF060504u);
    }
}

// The packer refuses a description it cannot write, saying where.
TEST_F(VectorSprites, ThePackerRefusesDescriptionsItCannotWrite)
{
    const auto sprite = [](const std::string& extra, const std::string& vector) {
        return R"({"header": {"generation": 2}, "sprites": [{"name": "v")" + extra + R"(, "vector": {)" + vector +
               R"(}}]})";
    };
    const std::string shape = R"("dictionary": [{"type": "shape", "sub_shapes": [{"fills": [{"type": "solid",
        "colour": [1, 2, 3]}], "meshes": [{"fill": 0, "fill_points": [[0,0],[1,0],[0,1]], "fill_triangles":
        [[0,1,2]], "fill_fringe_edges": [[0,1]]}]}]}])";
    const std::string timeline = R"("timeline": {"bounds": [0, 2, 0, 1], "frames": [{"objects": [{"item": 0}]}]})";
    const std::vector<std::pair<std::string, std::string>> cases = {
        {sprite(R"(, "frames": ["quad.png"])", shape + "," + timeline), "a vector sprite has no frame images"},
        {sprite("", R"("version": 4, )" + shape + "," + timeline), "needs a newer vector version"},
        {sprite("", shape + "," + timeline + R"(, "masks": [["#"]])"), "expected 2 characters"},
        {sprite("", R"("dictionary": [{"type": "shape", "sub_shapes": [{"fills": [{"type": "plaid"}]}]}], )" +
                        timeline),
         R"(expected "solid", "linear", "radial" or "bitmap")"},
    };
    for (const auto& [json, expected] : cases) {
        Bytes out;
        std::string error;
        EXPECT_FALSE(gamepack::PackJson(json, m_dir.string(), out, error));
        EXPECT_NE(error.find(expected), std::string::npos) << error;
    }
}

// The word offsets, inside a sprite's vector data, of a one-shape sprite
// with one solid fill: the item count, then the mesh's fill point count.
constexpr size_t kItemCountWord = 3;
constexpr size_t kFillPointCountWord = 19;

TEST_F(VectorSprites, DamagedVectorDataIsRefusedWithAReason)
{
    const auto one = [](const std::string& mesh, int item) {
        return R"({"header": {"generation": 2}, "sprites": [{"name": "v", "vector": {"dictionary": [{"type":
            "shape", "sub_shapes": [{"fills": [{"type": "solid", "colour": [1, 2, 3]}], "meshes": [)" +
               mesh + R"(]}]}], "timeline": {"bounds": [0, 4, 0, 4], "frames": [{"objects": [{"item": )" +
               std::to_string(item) + "}]}]}}}]}";
    };
    const std::string good = R"({"fill": 0, "fill_points": [[0,0],[4,0],[0,4]], "fill_triangles": [[0,1,2]]})";
    struct Case {
        const char* name;
        std::string json;
        size_t patchWord;  // 0: none
        uint32_t value;
        const char* expected;
    };
    const std::vector<Case> cases = {
        {"triangle index past the points",
         one(R"({"fill": 0, "fill_points": [[0,0],[4,0],[0,4]], "fill_triangles": [[0,1,3]]})", 0), 0, 0,
         "one of the fill triangles names point 3 of 3 fill points"},
        {"fringe edge past the offsets",
         one(R"({"fill": 0, "fill_points": [[0,0],[4,0],[0,4]], "fill_triangles": [[0,1,2]],
               "fill_fringe_edges": [[1,2]], "fill_fringe_offsets": [[0,0],[0,0]]})", 0),
         0, 0, "fill fringe edges names point 2 of 2"},
        {"object naming no item", one(good, 1), 0, 0, "a timeline object names dictionary item 1 of 1"},
        {"point count past the chunk", one(good, 0), kFillPointCountWord, 0x10000000u,
         "the 268435456 fill points run past the end of the data"},
        {"item count past the chunk", one(good, 0), kItemCountWord, 0x7FFFFFFFu,
         "the 2147483647 dictionary items run past the end of the data"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Sprite_Init();
        m_file = Pack(c.json);
        if (c.patchWord != 0) {
            size_t body = 0;
            uint32_t length = 0;
            ASSERT_TRUE(test_support::FindChunk(m_file, "SPRT", &body, &length));
            uint32_t entry = 0;
            std::memcpy(&entry, m_file.data() + body + 4, 4);
            // Entry words up to the kind, the speed and its type, the word W.
            const size_t data = entry + 68 + 8 + 4;
            std::memcpy(m_file.data() + data + 4 * (c.patchWord - 1), &c.value, 4);
        }
        test_support::RecordingConsole console;
        test_support::ConsoleRoute route(dbg_csol, console);
        EXPECT_FALSE(Load(m_file));
        EXPECT_TRUE(console.Contains("chunk SPRT: sprite 0: its vector data is damaged")) << console.Text();
        EXPECT_TRUE(console.Contains(c.expected)) << console.Text();
    }
}

// Bounds are floats from outside: ones that are no number or lie beyond the
// int range give the nearest int (0 for no number), never an undefined
// conversion; the radius is held to the int range too.
TEST_F(VectorSprites, BoundsBeyondTheIntRangeAreHeldToIt)
{
    const float bounds[4] = {std::nanf(""), 1e30f, -1e30f, INFINITY};
    std::vector<uint32_t> w = {0, 0, 0, 0};  // version 4, no items; the timeline's word and no frames
    for (float b : bounds) {
        uint32_t u;
        std::memcpy(&u, &b, 4);
        w.push_back(u);
    }
    w.insert(w.end(), {0, 0, 0});  // no masks
    CSprite sprite;
    std::string reason;
    ASSERT_TRUE(sprite.BuildSWFData(reinterpret_cast<const uint8_t*>(w.data()), w.size() * 4, 0, 0, false, &reason))
        << reason;
    EXPECT_EQ(sprite.m_width, INT32_MAX);
    EXPECT_EQ(sprite.m_height, INT32_MAX);
    EXPECT_EQ(sprite.m_bboxLeft, 0);
    EXPECT_EQ(sprite.m_bboxTop, INT32_MIN);
    EXPECT_EQ(sprite.m_radius, INT32_MAX);
    EXPECT_EQ(sprite.m_numb, 0);
    // Null data is refused and changes nothing.
    EXPECT_FALSE(sprite.BuildSWFData(nullptr, 0, 0, 0, false, &reason));
    EXPECT_EQ(sprite.m_width, INT32_MAX);
}

// --- Gradients and masks, by their rules ------------------------------------------

TEST(VectorSpriteData, GradientsSampleBetweenTheirEntries)
{
    SWF_FillStyle g;
    g.type = kSWFFillGradient;
    g.entries = {{0, 0xFF000000u}, {255, 0xFFFFFFFFu}};
    // f = (128 * 256) / 255 = 128: each channel (0 * 128) >> 8 +
    // (255 * 128) >> 8 = 127, and alpha (255 * 128) >> 8 twice = 254.
    EXPECT_EQ(SWF_SampleGradient(g, 128), 0xFE7F7F7Fu);
    EXPECT_EQ(SWF_SampleGradient(g, -5), 0xFF000000u);
    EXPECT_EQ(SWF_SampleGradient(g, 300), 0xFFFFFFFFu);
    // Below the first ratio, the first colour; past the last, the last.
    g.entries = {{64, 0xFF0000FFu}, {128, 0xFFFF0000u}};
    EXPECT_EQ(SWF_SampleGradient(g, 10), 0xFF0000FFu);
    EXPECT_EQ(SWF_SampleGradient(g, 200), 0xFFFF0000u);
    // Two equal ratios: f is 0, the earlier colour.
    g.entries = {{0, 0xFF0000FFu}, {100, 0xFF0000FFu}, {100, 0xFFFF0000u}};
    EXPECT_EQ(SWF_SampleGradient(g, 100), 0xFF0000FFu);

    // A radial texture: the first colour at its centre, the last at a
    // distance of 31 texels.
    g.gradientKind = kSWFGradientRadial;
    g.entries = {{0, 0xFFFFFFFFu}, {255, 0xFF000000u}};
    int w = 0, h = 0;
    const std::vector<uint32_t> radial = SWF_GradientPixels(g, &w, &h);
    ASSERT_EQ(w, 64);
    ASSERT_EQ(h, 64);
    EXPECT_EQ(radial[31 * 64 + 31], 0xFFFFFFFFu);
    EXPECT_EQ(radial[31 * 64 + 62], 0xFF000000u);
    EXPECT_EQ(radial[0 * 64 + 31], 0xFF000000u);
    g.gradientKind = 5;
    EXPECT_TRUE(SWF_GradientPixels(g, &w, &h).empty());
}

TEST(VectorSpriteData, StoredMasksAreRunsOfOneValue)
{
    struct Case {
        std::vector<uint8_t> runs;
        std::vector<uint8_t> expected;
    };
    const std::vector<Case> cases = {
        {{0x85}, {1, 1, 1, 1, 1, 1, 9, 9}},     // six pixels of 1
        {{0x00, 0x81}, {0, 1, 1, 9, 9, 9, 9, 9}},  // one 0, two 1
        {{0xFF}, {1, 1, 1, 1, 1, 1, 1, 1}},     // 128 pixels cut at the end
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> out(8, 9);
        SWF_ExpandMask(c.runs.data(), c.runs.size(), out.data(), out.size());
        EXPECT_EQ(out, c.expected);
    }
}

// Stored bitmaps of each kind decode to pixels: the shared JPEG tables are
// joined in front of a kind-0 image; palette rows are padded to 4 bytes;
// raw pixels are copied as far as they go; damaged data decodes to nothing.
TEST(VectorSpriteData, StoredBitmapsDecodeByTheirKind)
{
    Bytes jpeg;
    {
        std::FILE* f = std::fopen((fs::path(TEST_DATA_DIR) / "blocks.jpg").c_str(), "rb");
        ASSERT_NE(f, nullptr);
        int c;
        while ((c = std::fgetc(f)) != EOF) jpeg.push_back(static_cast<uint8_t>(c));
        std::fclose(f);
    }
    std::vector<uint8_t> px;
    int w = 0, h = 0;
    // Kind 0: the tables are the first 100 bytes, the image the rest.
    ASSERT_TRUE(SWF_DecodeBitmap(0, 0, 0, jpeg.data() + 100, static_cast<uint32_t>(jpeg.size() - 100), nullptr, 0,
                                 nullptr, 0, jpeg.data(), 100, &px, &w, &h));
    EXPECT_EQ(w, 16);
    EXPECT_EQ(h, 8);
    std::vector<uint8_t> whole;
    ASSERT_TRUE(SWF_DecodeBitmap(1, 0, 0, jpeg.data(), static_cast<uint32_t>(jpeg.size()), nullptr, 0, nullptr, 0,
                                 nullptr, 0, &whole, &w, &h));
    EXPECT_EQ(px, whole);
    // Kind 2 with an alpha plane that is not a zlib stream.
    const uint8_t junk[4] = {1, 2, 3, 4};
    EXPECT_FALSE(SWF_DecodeBitmap(2, 0, 0, jpeg.data(), static_cast<uint32_t>(jpeg.size()), junk, 4, nullptr, 0,
                                  nullptr, 0, &px, &w, &h));
    // Kind 5: a 3 x 2 image of palette indexes, rows of 4 bytes; index 9
    // lies past the palette and stays transparent.
    const uint8_t indexes[8] = {0, 1, 0, 7, 1, 9, 0, 7};
    const uint32_t palette[2] = {0xFF0000FFu, 0xFF00FF00u};
    ASSERT_TRUE(SWF_DecodeBitmap(5, 3, 2, indexes, 8, nullptr, 0, reinterpret_cast<const uint8_t*>(palette), 8,
                                 nullptr, 0, &px, &w, &h));
    std::vector<uint32_t> got(6);
    std::memcpy(got.data(), px.data(), 24);
    EXPECT_EQ(got, (std::vector<uint32_t>{palette[0], palette[1], palette[0], palette[1], 0, palette[0]}));
    // Kind 6: 32-bit pixels, only as many as the data holds.
    const uint32_t raw[3] = {1, 2, 3};
    ASSERT_TRUE(SWF_DecodeBitmap(6, 2, 2, reinterpret_cast<const uint8_t*>(raw), 12, nullptr, 0, nullptr, 0, nullptr,
                                 0, &px, &w, &h));
    std::memcpy(got.data(), px.data(), 16);
    EXPECT_EQ(std::vector<uint32_t>(got.begin(), got.begin() + 4), (std::vector<uint32_t>{1, 2, 3, 0}));
    // A large raw image whose data holds far fewer pixels than its size is
    // refused before anything is allocated; with its data it decodes.
    for (const int kind : {5, 6, 9}) {
        const size_t bytesEach = kind == 5 ? 1 : 4;
        const std::vector<uint8_t> full(512 * 512 * bytesEach, 0);
        EXPECT_FALSE(SWF_DecodeBitmap(kind, 4096, 4096, full.data(), 16, nullptr, 0, nullptr, 0, nullptr, 0, &px, &w,
                                      &h))
            << kind;
        ASSERT_TRUE(SWF_DecodeBitmap(kind, 512, 512, full.data(), static_cast<uint32_t>(full.size()), nullptr, 0,
                                     nullptr, 0, nullptr, 0, &px, &w, &h))
            << kind;
        EXPECT_EQ(px.size(), size_t{512} * 512 * 4);
    }
    // A PNG that is not one; a kind above 9.
    EXPECT_FALSE(SWF_DecodeBitmap(3, 0, 0, junk, 4, nullptr, 0, nullptr, 0, nullptr, 0, &px, &w, &h));
    EXPECT_FALSE(SWF_DecodeBitmap(10, 2, 2, junk, 4, nullptr, 0, nullptr, 0, nullptr, 0, &px, &w, &h));
}

// --- Drawing ------------------------------------------------------------------------

// One draw of a case: the sprite, frame, position, scales, angle, blend
// colour, alpha and anti-aliasing (level 0: off).
struct DrawCase {
    const char* name;
    int sprite;
    int frame;
    float x, y, xscale, yscale, angle;
    uint32_t colour;
    float alpha;
    float aaLevel;
};

class VectorDrawing : public VectorSprites {
protected:
    void SetUp() override
    {
        VectorSprites::SetUp();
        ASSERT_NO_FATAL_FAILURE(test_support::StartDeviceFrame(m_device));
        DirtyRoomExtents();
        GR_D3D_Set_Texture_Interpolation(false);
        Graphics::Clear(0xFF000000u, 1.0f, 0, CLEAR_COLOUR | CLEAR_DEPTH | CLEAR_STENCIL);
        m_file = Pack(Description());
        ASSERT_TRUE(Load(m_file));
    }
    void TearDown() override
    {
        GR_D3D_Finish_Frame(false);
        VectorSprites::TearDown();
    }

    void Draw(const DrawCase& c)
    {
        g_SWF_AA = c.aaLevel > 0.0f;
        g_AA_extrascale = c.aaLevel > 0.0f ? c.aaLevel : 1.0f;
        Sprite_Data(c.sprite)->Draw(c.frame, c.x, c.y, c.xscale, c.yscale, c.angle, c.colour, c.alpha);
        Graphics::Flush();
    }

    // Red, green, blue, alpha of the room pixel (x, y).
    std::vector<int> Pixel(int x, int y)
    {
        Graphics::Flush();
        const std::vector<uint8_t> p = m_device.gl().ReadRGBA(x, kSize - 1 - y, 1, 1);
        return {p[0], p[1], p[2]};
    }

    // The picture against its reference (rows top first, RGB).
    void ExpectPicture(const std::string& name)
    {
        Graphics::Flush();
        const std::vector<uint8_t> bottomUp = m_device.gl().ReadRGBA(0, 0, kSize, kSize);
        std::vector<uint8_t> picture(bottomUp.size());
        for (int y = 0; y < kSize; ++y)
            std::memcpy(&picture[static_cast<size_t>(y) * kSize * 4],
                        &bottomUp[static_cast<size_t>(kSize - 1 - y) * kSize * 4], kSize * 4);
        for (size_t i = 3; i < picture.size(); i += 4) picture[i] = 255;
        const fs::path path = fs::path(TEST_DATA_DIR) / "vector" / (name + ".png");
        const char* write = std::getenv("VECTOR_WRITE_REFERENCES");
        if (write != nullptr && write[0] == '1') {
            fs::create_directories(path.parent_path());
            WritePng(path, kSize, kSize, picture.data());
            return;
        }
        png_image image;
        std::memset(&image, 0, sizeof image);
        image.version = PNG_IMAGE_VERSION;
        ASSERT_TRUE(png_image_begin_read_from_file(&image, path.c_str())) << path;
        image.format = PNG_FORMAT_RGBA;
        std::vector<uint8_t> reference(PNG_IMAGE_SIZE(image));
        ASSERT_TRUE(png_image_finish_read(&image, nullptr, reference.data(), 0, nullptr));
        ASSERT_EQ(reference.size(), picture.size());
        int differing = 0;
        for (size_t i = 0; i < picture.size(); ++i)
            if (std::abs(int(picture[i]) - int(reference[i])) > 2) ++differing;
        EXPECT_EQ(differing, 0) << name << " differs from its reference in " << differing << " channels";
    }

    test_support::DeviceOn m_device{kSize, kSize};
};

// Every case against its reference picture.
TEST_F(VectorDrawing, CasesMatchTheirReferencePictures)
{
    const std::vector<DrawCase> cases = {
        {"rect_plain", kRect, 0, 10, 10, 1, 1, 0, 0xFFFFFF, 1, 0},
        {"rect_scaled", kRect, 0, 10, 10, 2, 3, 0, 0xFFFFFF, 1, 0},
        {"rect_mirrored_turned", kRect, 0, 40, 40, -1, 1, 30, 0xFFFFFF, 1, 0},
        {"rect_blend_half", kRect, 0, 10, 10, 1, 1, 0, 0x00FFFF, 0.5f, 0},
        {"rect_colour_transform", kRect, 1, 10, 10, 1, 1, 0, 0xFFFFFF, 1, 0},
        {"rect_fringe_level_1", kRect, 0, 10.5f, 10.5f, 2, 2, 15, 0xFFFFFF, 1, 1},
        {"rect_fringe_level_half", kRect, 0, 10.5f, 10.5f, 2, 2, 15, 0xFFFFFF, 1, 0.5f},
        {"gradients", kGradients, 0, 0, 0, 1, 1, 0, 0xFFFFFF, 1, 0},
        {"gradients_turned", kGradients, 0, 20, 4, 1, 1, -30, 0xFFFFFF, 1, 0},
        {"bitmaps", kBitmaps, 0, 0, 0, 2, 2, 0, 0xFFFFFF, 1, 0},
        {"lines", kLines, 0, 4, 4, 2, 2, -45, 0xFFFFFF, 1, 1},
        {"masks", kMasks, 0, 0, 0, 2, 2, 0, 0xFFFFFF, 1, 0},
    };
    for (const DrawCase& c : cases) {
        SCOPED_TRACE(c.name);
        Graphics::Clear(0xFF000000u, 1.0f, 0, CLEAR_COLOUR | CLEAR_DEPTH | CLEAR_STENCIL);
        Draw(c);
        ExpectPicture(c.name);
    }
}

// Where the rectangle lands, and its colour: a white blend makes 255 into
// (255 * 255) >> 8 = 254 before the colour transform, for red and alpha
// alike, so the red drawn over black is 254 * 254 / 255 = 253.
TEST_F(VectorDrawing, PlacementAndColoursFollowTheirRules)
{
    struct Case {
        DrawCase draw;
        int x, y;                // a pixel inside
        int outX, outY;          // a pixel just outside
        std::vector<int> colour; // of the inside pixel
    };
    const std::vector<Case> cases = {
        {{"plain", kRect, 0, 10, 10, 1, 1, 0, 0xFFFFFF, 1, 0}, 29, 19, 30, 19, {253, 0, 0}},
        {{"scaled", kRect, 0, 10, 10, 2, 3, 0, 0xFFFFFF, 1, 0}, 49, 39, 50, 39, {253, 0, 0}},
        // Turned 90 degrees counter-clockwise: x runs up the screen.
        {{"turned", kRect, 0, 20, 40, 1, 1, 90, 0xFFFFFF, 1, 0}, 29, 20, 30, 20, {253, 0, 0}},
        // Frame 1: red (254 * 128) >> 8 = 127, green 0 + 100.
        {{"frame 1", kRect, 1, 10, 10, 1, 1, 0, 0xFFFFFF, 1, 0}, 10, 10, 9, 10, {127, 100, 0}},
        // Frame -1 of two is frame 1.
        {{"frame -1", kRect, -1, 10, 10, 1, 1, 0, 0xFFFFFF, 1, 0}, 10, 10, 9, 10, {127, 100, 0}},
        // A blue blend colour leaves no red.
        {{"blue blend", kRect, 0, 10, 10, 1, 1, 0, 0xFF0000, 1, 0}, 10, 10, 9, 10, {0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.draw.name);
        Graphics::Clear(0xFF000000u, 1.0f, 0, CLEAR_COLOUR | CLEAR_DEPTH | CLEAR_STENCIL);
        Draw(c.draw);
        EXPECT_EQ(Pixel(c.x, c.y), c.colour);
        EXPECT_EQ(Pixel(c.outX, c.outY), (std::vector<int>{0, 0, 0}));
    }
}

// The fringe: off, nothing outside the edge; at level 1 the pixel whose
// centre lies half a pixel outside is half covered; at level 0.5 the
// fringe ends at that centre.
TEST_F(VectorDrawing, TheFringeFadesOverOnePixelAtLevelOne)
{
    const std::vector<std::pair<float, std::pair<int, int>>> cases = {
        {0.0f, {0, 0}}, {1.0f, {110, 145}}, {0.5f, {0, 12}}};
    for (const auto& [level, range] : cases) {
        SCOPED_TRACE(level);
        Graphics::Clear(0xFF000000u, 1.0f, 0, CLEAR_COLOUR | CLEAR_DEPTH | CLEAR_STENCIL);
        Draw({"", kRect, 0, 10, 10, 1, 1, 0, 0xFFFFFF, 1, level});
        const int red = Pixel(30, 15)[0];
        EXPECT_GE(red, range.first);
        EXPECT_LE(red, range.second);
        EXPECT_EQ(Pixel(29, 15)[0], 253);
    }
}

TEST_F(VectorDrawing, GradientAndBitmapFillsTakeTheirTexels)
{
    Draw({"", kGradients, 0, 0, 0, 1, 1, 0, 0xFFFFFF, 1, 0});
    // Column x samples texel 8x + 4 of the linear ramp: x = 16 gives
    // t = 132, f = 132, grey (255 * 132) >> 8 = 131 at alpha 123 + 131 =
    // 254, so 130 over black; x = 0 gives grey 3 at alpha 254: 3.
    EXPECT_EQ(Pixel(16, 4), (std::vector<int>{130, 130, 130}));
    EXPECT_EQ(Pixel(0, 4), (std::vector<int>{3, 3, 3}));
    // The radial gradient: white at its centre (the pixel's centre lies
    // 2.8 texels off it: t = 23), black in its corners.
    EXPECT_GE(Pixel(16, 24)[0], 225);
    EXPECT_EQ(Pixel(1, 9), (std::vector<int>{0, 0, 0}));

    Graphics::Clear(0xFF000000u, 1.0f, 0, CLEAR_COLOUR | CLEAR_DEPTH | CLEAR_STENCIL);
    Draw({"", kBitmaps, 0, 0, 0, 2, 2, 0, 0xFFFFFF, 1, 0});
    // The 2 x 2 quadrants over 32 x 32 on screen.
    EXPECT_EQ(Pixel(8, 8), (std::vector<int>{255, 0, 0}));
    EXPECT_EQ(Pixel(24, 8), (std::vector<int>{0, 255, 0}));
    EXPECT_EQ(Pixel(8, 24), (std::vector<int>{0, 0, 255}));
    EXPECT_EQ(Pixel(24, 24), (std::vector<int>{255, 255, 255}));
    // The JPEG below: its left half has alpha 0 from the inflated plane.
    EXPECT_EQ(Pixel(8, 40), (std::vector<int>{0, 0, 0}));
    const std::vector<int> right = Pixel(24, 40);
    EXPECT_GT(right[0] + right[1] + right[2], 0);
}

// Two overlapping masks: the blue square shows only where both lie; the
// square after them is released from the masks; and the stencil holds 0
// again afterwards, so a plain draw is not clipped.
TEST_F(VectorDrawing, NestedMasksClipToTheirOverlap)
{
    Draw({"", kMasks, 0, 0, 0, 2, 2, 0, 0xFFFFFF, 1, 0});
    EXPECT_EQ(Pixel(24, 10), (std::vector<int>{0, 0, 253}));  // inside both (16..32 on screen)
    EXPECT_EQ(Pixel(8, 10), (std::vector<int>{0, 0, 0}));     // inside the first only
    EXPECT_EQ(Pixel(40, 10), (std::vector<int>{0, 0, 0}));    // inside the second only
    EXPECT_EQ(Pixel(44, 56), (std::vector<int>{253, 253, 253}));  // the square after the masks
    EXPECT_EQ(g_States.GetRenderState(RS_StencilEnable), 0u);
    Draw({"", kRect, 0, 0, 0, 1, 1, 0, 0xFFFFFF, 1, 0});
    EXPECT_EQ(Pixel(8, 5), (std::vector<int>{253, 0, 0}));
}

// An instance drawing itself shows the timeline frame of its image_index.
TEST_F(VectorDrawing, DrawSelfShowsTheFrameOfImageIndex)
{
    auto self = std::make_unique<CInstance>(0.0f, 0.0f, 0, 0, false);
    self->i_spriteindex = kRect;
    self->i_x = 10;
    self->i_y = 10;
    RValue result = Real(0);
    const std::vector<std::pair<float, std::vector<int>>> cases = {
        {0.0f, {253, 0, 0}}, {1.0f, {127, 100, 0}}, {2.5f, {253, 0, 0}}, {-0.5f, {127, 100, 0}}};
    for (const auto& [index, colour] : cases) {
        SCOPED_TRACE(index);
        Graphics::Clear(0xFF000000u, 1.0f, 0, CLEAR_COLOUR | CLEAR_DEPTH | CLEAR_STENCIL);
        self->i_imageindex = index;
        F_DrawSelf(result, self.get(), self.get(), 0, nullptr);
        EXPECT_EQ(Pixel(12, 12), colour);
    }
}

// Tiling repeats the frame at steps of its size over the area: every pixel
// is covered; without tiling one copy is drawn.
TEST_F(VectorDrawing, TilingRepeatsTheFrameAtItsSize)
{
    Sprite_Data(kRect)->DrawTiled(0, 5, 3, 1, 1, true, true, 0, 0, kSize, kSize, 0xFFFFFF, 1);
    for (const auto& [x, y] : std::vector<std::pair<int, int>>{{0, 0}, {63, 63}, {4, 2}, {40, 57}})
        EXPECT_EQ(Pixel(x, y), (std::vector<int>{253, 0, 0})) << x << ", " << y;
    Graphics::Clear(0xFF000000u, 1.0f, 0, CLEAR_COLOUR | CLEAR_DEPTH | CLEAR_STENCIL);
    Sprite_Data(kRect)->DrawTiled(0, 5, 3, 1, 1, false, false, 0, 0, kSize, kSize, 0xFFFFFF, 1);
    EXPECT_EQ(Pixel(5, 3), (std::vector<int>{253, 0, 0}));
    EXPECT_EQ(Pixel(4, 3), (std::vector<int>{0, 0, 0}));
    EXPECT_EQ(Pixel(25, 3), (std::vector<int>{0, 0, 0}));
}

// A fill mesh of more than 65,536 points is skipped with a console line.
TEST_F(VectorDrawing, AFillMeshOfTooManyPointsIsSkipped)
{
    std::string points = "[0,0],[20,0],[20,20]";
    for (int i = 3; i < 70000; ++i) points += ",[1,1]";
    const std::string json = R"({"header": {"generation": 2}, "sprites": [{"name": "big", "vector": {
        "dictionary": [{"type": "shape", "sub_shapes": [{"fills": [{"type": "solid", "colour": [255, 0, 0]}],
        "meshes": [{"fill": 0, "fill_points": [)" + points + R"(], "fill_triangles": [[0,1,2]]}]}]}],
        "timeline": {"bounds": [0, 20, 0, 20], "frames": [{"objects": [{"item": 0}]}]}}}]})";
    Sprite_Init();
    m_file = Pack(json);
    ASSERT_TRUE(Load(m_file));
    m_device.console().lines.clear();
    Draw({"", 0, 0, 0, 0, 1, 1, 0, 0xFFFFFF, 1, 0});
    EXPECT_TRUE(m_device.console().Has("SWF subshape has too many verts!!\n")) << m_device.console().Text();
    EXPECT_EQ(Pixel(15, 2), (std::vector<int>{0, 0, 0}));
}

// A stand-alone vector file is read from the save area; the sprite becomes
// a vector sprite with automatic box and preload on, and without masks it
// has precise collision off. A name in neither place changes nothing.
TEST_F(VectorDrawing, AStandAloneFileLoadsAsAVectorSprite)
{
    test_support::ScopedSaveArea area{"vector_sprite"};
    // The vector data of the packed rectangle: from after the word W to
    // the end of the chunk (the rectangle is the first sprite; the data of
    // the second follows it, so pack it alone).
    const std::string json = R"({"header": {"generation": 2}, "sprites": [{"name": "r", "vector": {
        "dictionary": [{"type": "shape", "sub_shapes": [{"fills": [{"type": "solid", "colour": [255, 0, 0]}],
        "meshes": [)" + Rect(0, 0, 20, 10) + R"(]}]}],
        "timeline": {"bounds": [0, 20, 0, 10], "frames": [{"objects": [{"item": 0}]}]}}}]})";
    const Bytes file = Pack(json);
    size_t body = 0;
    uint32_t length = 0;
    ASSERT_TRUE(test_support::FindChunk(file, "SPRT", &body, &length));
    uint32_t entry = 0;
    std::memcpy(&entry, file.data() + body + 4, 4);
    const size_t data = entry + 68 + 8 + 4;
    {
        std::FILE* f = std::fopen((area.SaveArea() / "rect.qxs").c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fwrite(file.data() + data, 1, body + length - data, f);
        std::fclose(f);
    }
    CSprite sprite;
    EXPECT_FALSE(sprite.LoadFromQXSFile("missing.qxs", 0, 0));
    EXPECT_EQ(sprite.m_kind, kSpriteBitmap);
    ASSERT_TRUE(sprite.LoadFromQXSFile("rect.qxs", 5, 5));
    EXPECT_EQ(sprite.m_kind, kSpriteVector);
    EXPECT_FALSE(sprite.m_precise);
    EXPECT_EQ(sprite.m_width, 20);
    EXPECT_EQ(sprite.m_height, 10);
    EXPECT_EQ(sprite.m_xorigin, 5);
    sprite.Draw(0, 20, 20, 1, 1, 0, 0xFFFFFF, 1);
    EXPECT_EQ(Pixel(15, 15), (std::vector<int>{253, 0, 0}));
    EXPECT_EQ(Pixel(14, 15), (std::vector<int>{0, 0, 0}));
}

// Version 8 data: a bitmap names the sprite's texture-page entry holding
// its image and carries no pixels; its fill draws from that page. Without
// the entry, the rest of the sub-shape is not drawn.
TEST_F(VectorDrawing, PageBitmapsOfVersionEightDrawFromTheirEntry)
{
    std::vector<uint32_t> w;
    const auto f = [&w](float v) {
        uint32_t u;
        std::memcpy(&u, &v, 4);
        w.push_back(u);
    };
    const auto identityWith = [&](float a, float d, float tx, float ty) {
        for (float v : {a, 0.0f, tx, 0.0f, d, ty, 0.0f, 0.0f, 1.0f}) f(v);
    };
    w = {0x80000000u, 8, 2};
    w.insert(w.end(), {2, 7, 3, 2, 2, 0});           // bitmap 7: kind 3, 2 x 2, page entry 0
    w.insert(w.end(), {1, 1, 0, 0, 0, 0, 1, 1, 0, 1});  // shape 1: one sub-shape, one fill, one mesh
    w.insert(w.end(), {3, 1, 7});                     // bitmap fill of bitmap 7, clamped
    identityWith(2.0f / 320.0f, 2.0f / 320.0f, 0, 0);  // 16 pixels (320 twips) to the image's 2
    w.insert(w.end(), {0, 0, 0xFFFFFFFFu, 4, 0, 2, 0, 0, 0, 0, 0, 0});
    for (float v : {0.0f, 0.0f, 320.0f, 0.0f, 320.0f, 320.0f, 0.0f, 320.0f}) f(v);
    w.insert(w.end(), {0, 1, 2, 0, 2, 3});
    w.insert(w.end(), {0, 1});  // timeline: one frame
    for (float v : {0.0f, 320.0f, 0.0f, 320.0f}) f(v);
    w.insert(w.end(), {0, 0, 0, 1});  // no masks; one object
    for (float v : {0.0f, 320.0f, 0.0f, 320.0f}) f(v);
    w.insert(w.end(), {1, 1, 1, 0, 256, 256, 256, 256, 0, 0, 0, 0});
    for (float v : {0.0f, 320.0f, 0.0f, 320.0f}) f(v);
    identityWith(1, 1, 0, 0);

    // A 4 x 4 page with the 2 x 2 quadrants at (2, 2).
    std::vector<uint32_t> page(16, 0xFF000000u);
    page[2 * 4 + 2] = kQuad[0];
    page[2 * 4 + 3] = kQuad[1];
    page[3 * 4 + 2] = kQuad[2];
    page[3 * 4 + 3] = kQuad[3];
    const int texture = GR_Texture_Create_And_Fill(4, 4, reinterpret_cast<const uint8_t*>(page.data()), 64);
    QXTPageEntry entry{2, 2, 2, 2, 0, 0, 2, 2, 2, 2, static_cast<int16_t>(texture)};

    CSprite sprite;
    std::string reason;
    ASSERT_TRUE(sprite.BuildSWFData(reinterpret_cast<const uint8_t*>(w.data()), w.size() * 4, 0, 0, false, &reason))
        << reason;
    EXPECT_EQ(sprite.m_swf->dictionary[0]->textureId, -1);  // nothing decoded at load
    EXPECT_EQ(sprite.m_swf->dictionary[0]->tpeIndex, 0);
    sprite.DrawSWF(0, 0, 0, 0, 0, 1, 1, 0, 0xFFFFFF, 1);
    EXPECT_EQ(Pixel(8, 8), (std::vector<int>{0, 0, 0}));  // no page entry: nothing
    sprite.m_frames.push_back(&entry);
    sprite.DrawSWF(0, 0, 0, 0, 0, 1, 1, 0, 0xFFFFFF, 1);
    EXPECT_EQ(Pixel(4, 4), (std::vector<int>{255, 0, 0}));
    EXPECT_EQ(Pixel(12, 4), (std::vector<int>{0, 255, 0}));
    EXPECT_EQ(Pixel(4, 12), (std::vector<int>{0, 0, 255}));
    EXPECT_EQ(Pixel(12, 12), (std::vector<int>{255, 255, 255}));
    sprite.m_frames.clear();
    GR_Texture_Free(texture);
}

// With a game shader in force, solid fills are drawn textured with the
// texel of the sprite's first page entry, so a shader that reads its base
// texture reads a defined colour: here green, where the fill is red.
TEST_F(VectorDrawing, SolidFillsUnderAGameShaderReadTheFirstPageEntry)
{
    const std::string vertex = "#version 120\\nattribute vec3 in_Position;\\nattribute vec2 in_TextureCoord;\\n"
                               "uniform mat4 zv_Matrices[5];\\nvarying vec2 v_uv;\\nvoid main() {\\n"
                               "v_uv = in_TextureCoord;\\ngl_Position = zv_Matrices[4] * vec4(in_Position, 1.0);\\n}\\n";
    const std::string fragment = "#version 120\\nuniform sampler2D zv_BaseTexture;\\nvarying vec2 v_uv;\\n"
                                 "void main() {\\ngl_FragColor = texture2D(zv_BaseTexture, v_uv);\\n}\\n";
    Bytes shaders = Pack(R"({"shaders": [{"name": "sh_base", "vertex": ")" + vertex + R"(", "fragment": ")" +
                         fragment + R"("}]})");
    ASSERT_TRUE(test_support::LoadTaggedChunk(shaders, "SHDR", Shader_Load));

    // A 4 x 4 blue page, green at (1, 2) where the entry starts.
    std::vector<uint32_t> page(16, 0xFFFF0000u);
    page[2 * 4 + 1] = 0xFF00FF00u;
    const int texture = GR_Texture_Create_And_Fill(4, 4, reinterpret_cast<const uint8_t*>(page.data()), 64);
    QXTPageEntry entry{1, 2, 2, 2, 0, 0, 2, 2, 2, 2, static_cast<int16_t>(texture)};
    CSprite& rect = *Sprite_Data(kRect);
    rect.m_frames.push_back(&entry);

    FINALIZE_Code_Function();
    InitShaderFunctions();
    RValue result = Real(0);
    RValue arg = Real(0);
    ASSERT_TRUE(test_support::RunBuiltin(result, "shader_set", 1, &arg));
    rect.DrawSWF(0, 0, 0, 10, 10, 1, 1, 0, 0xFFFFFF, 1);
    EXPECT_EQ(Pixel(15, 15), (std::vector<int>{0, 255, 0}));
    // Without a page entry the fill is drawn untextured: no green.
    rect.m_frames.clear();
    rect.DrawSWF(0, 0, 0, 10, 40, 1, 1, 0, 0xFFFFFF, 1);
    EXPECT_NE(Pixel(15, 45), (std::vector<int>{0, 255, 0}));

    rect.m_frames.clear();
    Shader_FreeAll();
    Graphics::Flush();
    FINALIZE_Code_Function();
    GR_Texture_Free(texture);
}

// --- The shape built-ins ----------------------------------------------------------

RValue CallWith(const char* name, const std::vector<double>& numbers)
{
    return test_support::CallBuiltin(nullptr, nullptr, name, Reals(numbers));
}

class ShapeBuiltins : public VectorDrawing {
protected:
    void SetUp() override
    {
        VectorDrawing::SetUp();
        FINALIZE_Code_Function();
        InitGraphicFunctions();
    }
    void TearDown() override
    {
        FINALIZE_Code_Function();
        VectorDrawing::TearDown();
    }
};

// collision_shape: the point against the fill triangles of the shape
// placed at (100, 100); points a tenth of a pixel either side of the
// hypotenuse x + y = 8 (scaled, turned).
TEST_F(ShapeBuiltins, CollisionShapeTestsPointsAgainstFillTriangles)
{
    struct Case {
        double x, y, angle, xscale, yscale, px, py;
        bool hit;
    };
    const std::vector<Case> cases = {
        {100, 100, 0, 1, 1, 103.95, 103.95, true},
        {100, 100, 0, 1, 1, 104.05, 104.05, false},
        {100, 100, 0, 1, 1, 99.9, 101, false},
        // Doubled and turned 90 degrees: (x, y) goes to (2y, -2x).
        {100, 100, 90, 2, 2, 107.9, 92.1, true},
        {100, 100, 90, 2, 2, 108.1, 91.9, false},
    };
    for (const Case& c : cases) {
        RValue r = CallWith("collision_shape", {kTriangle, 5, c.x, c.y, c.angle, c.xscale, c.yscale, c.px, c.py});
        EXPECT_EQ(r.kind, VALUE_BOOL);
        EXPECT_EQ(r.val != 0, c.hit) << c.px << ", " << c.py;
        FREE_RValue(&r);
    }
    // A shape with only outlines never collides; an unknown id neither.
    RValue r = CallWith("collision_shape", {kLines, 3, 0, 0, 0, 1, 1, 10, 1});
    EXPECT_EQ(r.val, 0.0);
    r = CallWith("collision_shape", {kTriangle, 99, 100, 100, 0, 1, 1, 101, 101});
    EXPECT_EQ(r.val, 0.0);
}

// The sprite's stored mask answers the precise tests at the edge of the
// triangle: pixel (3, 3) is solid (3 + 3 < 8), (4, 4) is not.
TEST_F(ShapeBuiltins, TheStoredMaskAnswersPreciseCollisions)
{
    CSprite& tri = *Sprite_Data(kTriangle);
    const SpriteRect box{10, 10, 17, 17};
    EXPECT_TRUE(tri.PreciseCollisionPoint(0, box, 10, 10, 1, 1, 0, 13, 13));
    EXPECT_FALSE(tri.PreciseCollisionPoint(0, box, 10, 10, 1, 1, 0, 14, 14));
    EXPECT_TRUE(tri.PreciseCollisionRectangle(0, box, 10, 10, 1, 1, 0, SpriteRect{13, 13, 17, 17}));
    EXPECT_FALSE(tri.PreciseCollisionRectangle(0, box, 10, 10, 1, 1, 0, SpriteRect{14, 14, 17, 17}));
    EXPECT_TRUE(tri.PreciseCollisionRectangle(0, box, 10, 10, 1, 1, 0, SpriteRect{17, 5, 30, 10}));
}

// draw_shape with a mask sequence: the mask at depth 1 with clip depth 2
// covers the shape at depth 2 and is released before the one at depth 3;
// closing the sequence restores the stencil states.
TEST_F(ShapeBuiltins, DrawShapeBuildsMasksAcrossCalls)
{
    const auto shape = [](double id, double depth, double clip, double x, double y, double add = 0) {
        RValue r = CallWith("draw_shape", {kMasks, id, depth, clip, x, y, 1, 1, 0, 0xFFFFFF, add, 1});
        FREE_RValue(&r);
    };
    shape(-1, 0, 0, 0, 0);
    shape(1, 1, 2, 0, 0);  // mask: 0..16 x 0..24
    EXPECT_EQ(SWF_ActiveMaskCount(), 1);
    shape(3, 2, 0, 0, 0);  // blue 0..24, clipped to 0..16
    shape(4, 3, 0, 0, 0);  // white 20..24 x 26..30, the mask released first
    EXPECT_EQ(SWF_ActiveMaskCount(), 0);
    shape(-2, 0, 0, 0, 0);
    // The multiply is 255 here: (254 * 255) >> 8 = 253, at alpha 255 from
    // the alpha add.
    EXPECT_EQ(Pixel(8, 8), (std::vector<int>{0, 0, 253}));
    EXPECT_EQ(Pixel(20, 8), (std::vector<int>{0, 0, 0}));
    EXPECT_EQ(Pixel(22, 28), (std::vector<int>{253, 253, 253}));
    EXPECT_EQ(g_States.GetRenderState(RS_StencilEnable), 0u);
    EXPECT_EQ(g_States.GetRenderState(RS_ColourWriteEnable), 0xFu);

    // Clip depth 0 outside a sequence draws with the stencil off, and the
    // add colour is added: blue fill plus red 200.
    shape(3, 5, 0, 32, 32, 200);
    EXPECT_EQ(Pixel(40, 40), (std::vector<int>{200, 0, 253}));
}

TEST_F(ShapeBuiltins, TheOtherNamesRunThroughTheTable)
{
    RValue r = CallWith("draw_set_swf_aa_level", {-3});
    EXPECT_EQ(g_AA_extrascale, 0.0f);
    r = CallWith("draw_set_swf_aa_level", {7});
    EXPECT_EQ(g_AA_extrascale, 1.0f);
    r = CallWith("draw_set_swf_aa_level", {0.25});
    r = CallWith("draw_get_swf_aa_level", {});
    EXPECT_EQ(r.val, 0.25);
    r = CallWith("draw_enable_swf_aa", {1});
    EXPECT_TRUE(g_SWF_AA);
    r = CallWith("draw_enable_swf_aa", {0});
    EXPECT_FALSE(g_SWF_AA);

    // draw_shape_string reads its arguments and draws nothing.
    Graphics::Flush();
    RValue args[11];
    for (RValue& a : args) a = Real(0);
    args[0] = Real(kRect);
    args[1] = Real(1);
    ASSERT_TRUE(test_support::RunBuiltin(r, "draw_shape_string", 11, args));
    EXPECT_EQ(Pixel(1, 1), (std::vector<int>{0, 0, 0}));

    // A sprite that does not exist: the report, and false.
    g_fNoErrorWindow = true;
    test_support::RecordingConsole console;
    test_support::ConsoleRoute route(dbg_csol, console);
    test_support::ConsoleRoute routeRel(rel_csol, console);
    r = CallWith("collision_shape", {42, 5, 0, 0, 0, 1, 1, 0, 0});
    EXPECT_EQ(r.kind, VALUE_BOOL);
    EXPECT_EQ(r.val, 0.0);
    r = CallWith("draw_shape", {42, 5, 0, 0, 0, 0, 1, 1, 0, 0, 0, 1});
    EXPECT_TRUE(console.Contains("Trying to draw non-existing sprite.")) << console.Text();
    g_fNoErrorWindow = false;
    New_Room = -1;
}

}  // namespace
