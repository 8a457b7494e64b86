// 3D models through the d3d_model_* built-ins on a real Mesa device: the
// entries each builder appends, recordings and recolouring, the text and
// buffer forms (saved, loaded, compared; damaged data refused), file look-up
// through the save area, texture ids reused, and a model drawn against the
// same commands drawn at once.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "d3d_scene.h"
#include "data/buffer.h"
#include "data/buffer_table.h"
#include "data/load_save.h"
#include "scoped_save_area.h"

namespace {

using render_test::Arg;
using render_test::D3DScene;

class Model3D : public D3DScene {
protected:
    void TearDown() override
    {
        FreeAllIBuffers();
        D3DScene::TearDown();
    }
    C3D_Model& Model(double id)
    {
        C3D_Model* m = GR_3DM_Get(static_cast<int>(id));
        EXPECT_NE(m, nullptr);
        static C3D_Model none;
        return m != nullptr ? *m : none;
    }
    bool Console(const std::string& part) { return m_device->console().Contains(part); }

    // Every builder once, with values the text forms hold exactly (four
    // decimals), in the order of the kinds 0..15.
    void BuildEveryKind(double id)
    {
        struct Step {
            const char* name;
            std::vector<Arg> args;
        } calls[] = {
            {"d3d_model_primitive_begin", {id, double(PR_TRIANGLELIST)}},
            {"d3d_model_primitive_end", {id}},
            {"d3d_model_vertex", {id, 1.0, 2.0, 3.0}},
            {"d3d_model_vertex_color", {id, 1.5, 2.5, 3.5, 255.0, 0.5}},
            {"d3d_model_vertex_texture", {id, 1.0, 2.0, 3.0, 0.25, 0.75}},
            {"d3d_model_vertex_texture_colour", {id, 1.0, 2.0, 3.0, 0.25, 0.75, double(0xFF8040), 1.0}},
            {"d3d_model_vertex_normal", {id, 1.0, 2.0, 3.0, 0.0, 0.0, -1.0}},
            {"d3d_model_vertex_normal_colour", {id, 1.0, 2.0, 3.0, 0.0, 1.0, 0.0, double(0x00FF00), 0.125}},
            {"d3d_model_vertex_normal_texture", {id, 1.0, 2.0, 3.0, 1.0, 0.0, 0.0, 0.5, 0.5}},
            {"d3d_model_vertex_normal_texture_color", {id, 1.0, 2.0, 3.0, 1.0, 0.0, 0.0, 0.5, 0.5, double(0xFFFFFF), 1.0}},
            {"d3d_model_block", {id, -1.0, -2.0, -3.0, 1.0, 2.0, 3.0, 2.0, 1.0}},
            {"d3d_model_cylinder", {id, -1.0, -2.0, -3.0, 1.0, 2.0, 3.0, 2.0, 1.0, 1.0, 24.0}},
            {"d3d_model_cone", {id, -1.0, -2.0, -3.0, 1.0, 2.0, 3.0, 2.0, 1.0, 0.0, 7.0}},
            {"d3d_model_ellipsoid", {id, -1.0, -2.0, -3.0, 1.0, 2.0, 3.0, 2.0, 1.0, 16.0}},
            {"d3d_model_wall", {id, -1.0, -2.0, -3.0, 1.0, 2.0, 3.0, 2.0, 1.0}},
            {"d3d_model_floor", {id, -1.0, -2.0, -3.0, 1.0, 2.0, 3.0, 2.0, 1.0}},
        };
        for (const Step& c : calls) Call(c.name, c.args);
    }
};

std::string ReadText(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream all;
    all << in.rdbuf();
    return all.str();
}

bool SameEntries(const std::vector<ModelEntry>& a, const std::vector<ModelEntry>& b)
{
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i].kind != b[i].kind || std::memcmp(a[i].slot, b[i].slot, sizeof a[i].slot) != 0) return false;
    return true;
}

TEST_F(Model3D, EachBuilderAppendsItsKindAndValues)
{
    const double id = Call("d3d_model_create");
    ASSERT_EQ(id, 0);
    BuildEveryKind(id);
    const std::vector<ModelEntry>& e = Model(id).Entries();
    ASSERT_EQ(e.size(), 16u);
    for (int k = 0; k < 16; ++k) EXPECT_EQ(e[size_t(k)].kind, k);
    EXPECT_EQ(e[0].slot[0].f, float(PR_TRIANGLELIST));
    EXPECT_EQ(e[3].slot[0].f, 1.5f);
    EXPECT_EQ(e[3].slot[3].i, 255);
    EXPECT_EQ(e[3].slot[4].f, 0.5f);
    EXPECT_EQ(e[5].slot[5].i, 0xFF8040);
    EXPECT_EQ(e[7].slot[6].i, 0x00FF00);
    EXPECT_EQ(e[7].slot[7].f, 0.125f);
    EXPECT_EQ(e[9].slot[8].i, 0xFFFFFF);
    EXPECT_EQ(e[8].slot[7].f, 0.5f);
    // The closed flag and the steps are kept as numbers.
    EXPECT_EQ(e[11].slot[8].f, 1.0f);
    EXPECT_EQ(e[11].slot[9].f, 24.0f);
    EXPECT_EQ(e[13].slot[8].f, 16.0f);
    EXPECT_EQ(e[15].slot[7].f, 1.0f);

    // Clearing empties it; ids outside the table are ignored.
    Call("d3d_model_clear", {id});
    EXPECT_TRUE(Model(id).Entries().empty());
    Call("d3d_model_vertex", {99.0, 1.0, 2.0, 3.0});
    Call("d3d_model_draw", {-1.0, 0.0, 0.0, 0.0, -1.0});
    // A destroyed model's slot goes to the next creation.
    EXPECT_EQ(Call("d3d_model_create"), 1);
    Call("d3d_model_destroy", {id});
    EXPECT_EQ(GR_3DM_Get(0), nullptr);
    EXPECT_EQ(Call("d3d_model_create"), 0);
}

TEST_F(Model3D, ExplicitColoursAreNeverRecoloured)
{
    // A strip of five coloured vertices records three triangles.
    const double id = Call("d3d_model_create");
    Call("d3d_model_primitive_begin", {id, double(PR_TRIANGLESTRIP)});
    for (int i = 0; i < 5; ++i) Call("d3d_model_vertex_color", {id, double(i), double(i % 2), 0.0, double(0x00FF00), 1.0});
    Call("d3d_model_primitive_end", {id});
    BeginScene();
    Call("d3d_model_draw", {id, 0.0, 0.0, 0.0, -1.0});
    ASSERT_EQ(Model(id).Recordings().size(), 1u);
    const GraphicsRecorder& r = *Model(id).Recordings()[0];
    EXPECT_EQ(r.triangles.size(), 9u);
    EXPECT_EQ(r.colour, GraphicsRecorder::kFixedColour);
    Draw_Color = 0xFF0000FFu;
    Call("d3d_model_draw", {id, 0.0, 0.0, 0.0, -1.0});
    ASSERT_EQ(Model(id).Recordings().size(), 1u);
    for (const Vertex36& v : Model(id).Recordings()[0]->triangles) EXPECT_EQ(v.colour, 0xFF00FF01u);
}

TEST_F(Model3D, DrawColourModelsAreRecolouredInPlace)
{
    // A square facing the camera in plain vertices: drawn white, then red.
    const double id = Call("d3d_model_create");
    Call("d3d_model_primitive_begin", {id, double(PR_TRIANGLEFAN)});
    const double corners[4][2] = {{-10, -10}, {10, -10}, {10, 10}, {-10, 10}};
    for (const auto& c : corners) Call("d3d_model_vertex", {id, 0.0, c[0], c[1]});
    Call("d3d_model_primitive_end", {id});
    Call("d3d_model_vertex_color", {id, 0.0, 0.0, 0.0, double(0x00FF00), 1.0});  // outside a primitive
    BeginScene();
    Call("d3d_model_draw", {id, 0.0, 0.0, 0.0, -1.0});
    ASSERT_EQ(Model(id).Recordings().size(), 1u);
    GraphicsRecorder* r = Model(id).Recordings()[0].get();
    EXPECT_EQ(r->colour, 0xFFFFFFFEu);
    EXPECT_EQ(r->buffers.empty(), !g_SupportVBOs);
    EXPECT_EQ(m_device->gl().ReadPixel(kSize / 2, kSize / 2), test_support::PackRGBA(254, 255, 255, 255));

    Draw_Color = 0xFF0000FFu;
    BeginScene();
    Call("d3d_model_draw", {id, 0.0, 0.0, 0.0, -1.0});
    // The same recording, its colours rewritten and its buffers made again.
    ASSERT_EQ(Model(id).Recordings().size(), 1u);
    EXPECT_EQ(Model(id).Recordings()[0].get(), r);
    EXPECT_EQ(r->colour, 0xFF0000FEu);
    for (const Vertex36& v : r->triangles) EXPECT_EQ(v.colour, 0xFF0000FEu);
    EXPECT_EQ(r->buffers.empty(), !g_SupportVBOs);
    EXPECT_EQ(m_device->gl().ReadPixel(kSize / 2, kSize / 2), test_support::PackRGBA(254, 0, 0, 255));
}

TEST_F(Model3D, SavedModelsLoadAsTheSameModel)
{
    test_support::ScopedSaveArea area("model3d");
    const double id = Call("d3d_model_create");
    BuildEveryKind(id);

    // The text file: the version, the count, then each value right-aligned
    // in ten characters; a colour as the number of its integer.
    Call("d3d_model_save", {id, std::string("models/every.d3d")});
    const std::string text = ReadText(area.SaveArea() / "models" / "every.d3d");
    EXPECT_EQ(text.substr(0, 7), "100\n16\n");
    EXPECT_NE(text.find("\n3     1.5000     2.5000     3.5000   255.0000     0.5000     0.0000"), std::string::npos)
        << text;

    const double copy = Call("d3d_model_create");
    EXPECT_EQ(Call("d3d_model_load", {copy, std::string("models/every.d3d")}), 1);
    EXPECT_TRUE(SameEntries(Model(copy).Entries(), Model(id).Entries()));

    // The buffer form: zero-terminated lines, the cursor back at the start.
    const int buffer = CreateBuffer(16, eBuffer_Format_Grow, 1);
    Call("d3d_model_save_buffer", {id, double(buffer)});
    IBuffer* b = GetIBuffer(buffer);
    EXPECT_EQ(b->Tell(), 0);
    const std::string bytes(reinterpret_cast<const char*>(b->Data()), size_t(b->UsedSize()));
    EXPECT_EQ(bytes.substr(0, 8), std::string("100\n\0" "16\n", 8));
    std::string line = "3 1.5000 2.5000 3.5000 255.0000 0.5000 0.0000 0.0000 0.0000 0.0000 0.0000\n";
    line.push_back('\0');
    EXPECT_NE(bytes.find(line), std::string::npos);
    const double fromBuffer = Call("d3d_model_create");
    Call("d3d_model_load_buffer", {fromBuffer, double(buffer)});
    EXPECT_TRUE(Console("Calling d3d_model_load_buffer"));
    EXPECT_TRUE(SameEntries(Model(fromBuffer).Entries(), Model(id).Entries()));

    // Lines shorter than eleven numbers keep the values of the line before.
    ASSERT_TRUE(LoadSave::WriteFile("short.d3d", "100\r\n2\r\n2 1 2 3\r\n2 7\r\n", 23));
    EXPECT_EQ(Call("d3d_model_load", {copy, std::string("short.d3d")}), 1);
    ASSERT_EQ(Model(copy).Entries().size(), 2u);
    EXPECT_EQ(Model(copy).Entries()[1].slot[0].f, 7.0f);
    EXPECT_EQ(Model(copy).Entries()[1].slot[2].f, 3.0f);
}

TEST_F(Model3D, DamagedModelsAreRefusedWithAMessage)
{
    test_support::ScopedSaveArea area("model3d_bad");
    struct Case {
        const char* what;
        std::string text;
        const char* message;
    } cases[] = {
        {"another version", "101\n0\n", "not a model"},
        {"empty", "", "not a model"},
        {"no count", "100\n", "entry count is missing"},
        {"count not a number", "100\nmany\n2 1 2 3\n", "entry count is missing"},
        {"negative count", "100\n-3\n", "entry count is missing"},
        {"count past the lines", "100\n3\n2 1 2 3\n2 1 2 3\n", "3 entries announced, 2 found"},
        {"count past the data", "100\n2000000000\n2 1 2 3\n", "the data holds fewer"},
        {"count past 32 bits", "100\n99999999999\n", "entry count is missing"},
        {"an entry without a kind", "100\n1\nblock 1 2 3\n", "entry 1 has no kind"},
    };
    const double id = Call("d3d_model_create");
    for (const Case& c : cases) {
        Call("d3d_model_block", {id, 0.0, 0.0, 0.0, 1.0, 1.0, 1.0, 1.0, 1.0});
        m_device->console().lines.clear();
        ASSERT_TRUE(LoadSave::WriteFile("bad.d3d", c.text.data(), int(c.text.size())));
        // The file is found, so the built-in answers 1; the model is empty.
        EXPECT_EQ(Call("d3d_model_load", {id, std::string("bad.d3d")}), 1) << c.what;
        EXPECT_TRUE(Model(id).Entries().empty()) << c.what;
        EXPECT_FALSE(GR_3DM_LoadFromFile(int(id), "bad.d3d")) << c.what;
        if (!c.text.empty()) EXPECT_TRUE(Console(c.message)) << c.what << ": " << m_device->console().Text();
        // The same bytes in a buffer are refused alike.
        const int buffer = CreateBuffer(int(c.text.size()) + 1, eBuffer_Format_Fixed, 1);
        GetIBuffer(buffer)->Write(c.text.data(), 1, int(c.text.size()));
        EXPECT_FALSE(GR_3DM_LoadFromBuffer(int(id), buffer)) << c.what;
        FreeIBuffer(buffer);
    }
    EXPECT_FALSE(GR_3DM_LoadFromBuffer(int(id), 77));

    m_device->console().lines.clear();
    EXPECT_EQ(Call("d3d_model_load", {id, std::string("nowhere.d3d")}), 0);
    EXPECT_TRUE(m_device->console().Has("d3d_model_load - unable to find file nowhere.d3d\n") ||
                Console("d3d_model_load - unable to find file nowhere.d3d"));
}

TEST_F(Model3D, AModelDrawsAsItsCommandsDrawnAtOnce)
{
    // A block, a cone and a coloured fan, on a tiled texture, moved by
    // (2, -3, 1) as the model draw's position and as a world translation.
    const int tex = MakeTileTexture(0xFF30A0FFu);
    const auto commands = [&](bool model, double id) {
        const auto call = [&](const char* immediate, const char* modelName, std::vector<Arg> args, bool textured) {
            if (model) {
                args.insert(args.begin(), id);
                Call(modelName, args);
            } else {
                if (textured) args.insert(args.begin() + 6, double(tex));
                Call(immediate, args);
            }
        };
        call("d3d_draw_block", "d3d_model_block", {-2.0, -20.0, -4.0, 8.0, -8.0, 4.0, 1.0, 1.0}, true);
        call("d3d_draw_cone", "d3d_model_cone", {-4.0, 2.0, -4.0, 8.0, 14.0, 10.0, 2.0, 1.0, 1.0, 16.0}, true);
        if (model)
            Call("d3d_model_primitive_begin", {id, double(PR_TRIANGLEFAN)});
        else
            Call("d3d_primitive_begin_texture", {double(PR_TRIANGLEFAN), double(tex)});
        call("d3d_vertex_color", "d3d_model_vertex_color", {-12.0, -6.0, 0.0, double(0x0000FF), 1.0}, false);
        call("d3d_vertex_color", "d3d_model_vertex_color", {-12.0, 6.0, 0.0, double(0x00FF00), 1.0}, false);
        call("d3d_vertex_texture", "d3d_model_vertex_texture", {-12.0, 6.0, 14.0, 1.0, 1.0}, false);
        call("d3d_vertex", "d3d_model_vertex", {-12.0, -6.0, 14.0}, false);
        if (model)
            Call("d3d_model_primitive_end", {id});
        else
            Call("d3d_primitive_end");
    };
    Draw_Color = 0xFFC0FFFFu;
    BeginScene();
    Call("d3d_transform_set_translation", {2.0, -3.0, 1.0});
    commands(false, 0);
    const render_test::Picture immediate = Frame();
    EXPECT_TRUE(render_test::LooksLikeReference(immediate, "model_scene"));
    Call("d3d_transform_set_identity");

    const double id = Call("d3d_model_create");
    commands(true, id);
    BeginScene();
    Call("d3d_model_draw", {id, 2.0, -3.0, 1.0, double(tex)});
    EXPECT_LE(render_test::DifferingPixels(Frame(), immediate, 2), 4);
    // The world matrix is put back after the draw.
    qxMatrix world;
    Graphics::GetMatrix(MATRIX_WORLD, world);
    EXPECT_EQ(world.m[12], 0.0f);

    // Saved and loaded, it draws the same.
    test_support::ScopedSaveArea area("model3d_draw");
    Call("d3d_model_save", {id, std::string("scene.d3d")});
    const double loaded = Call("d3d_model_create");
    Call("d3d_model_load", {loaded, std::string("scene.d3d")});
    BeginScene();
    Call("d3d_model_draw", {loaded, 2.0, -3.0, 1.0, double(tex)});
    EXPECT_LE(render_test::DifferingPixels(Frame(), immediate, 2), 4);
    GR_Texture_Free(tex);
}

TEST_F(Model3D, AReusedTextureIdIsRecordedAnew)
{
    const uint32_t white = 0xFFFFFFFFu;
    const int tex = GR_Texture_Create_And_Fill(1, 1, reinterpret_cast<const uint8_t*>(&white), 4);
    const double id = Call("d3d_model_create");
    Call("d3d_model_wall", {id, -10.0, 10.0, -10.0, 10.0, -10.0, 10.0, 1.0, 1.0});
    BeginScene();
    Call("d3d_model_draw", {id, 0.0, 0.0, 0.0, double(tex)});
    ASSERT_EQ(Model(id).Recordings().size(), 1u);
    // Marked, so a replay shows: a drawn recording is kept as it is.
    Model(id).Recordings()[0]->triangles.clear();
    Call("d3d_model_draw", {id, 0.0, 0.0, 0.0, double(tex)});
    EXPECT_TRUE(Model(id).Recordings()[0]->triangles.empty());

    GR_Texture_Free(tex);
    const int again = GR_Texture_Create_And_Fill(1, 1, reinterpret_cast<const uint8_t*>(&white), 4);
    ASSERT_EQ(again, tex);
    Call("d3d_model_draw", {id, 0.0, 0.0, 0.0, double(tex)});
    ASSERT_EQ(Model(id).Recordings().size(), 1u);
    EXPECT_EQ(Model(id).Recordings()[0]->triangles.size(), 6u);
    EXPECT_EQ(Model(id).Recordings()[0]->texture, GR_Texture_Get(tex));
    // Another texture argument gets a recording of its own.
    Call("d3d_model_draw", {id, 0.0, 0.0, 0.0, -1.0});
    EXPECT_EQ(Model(id).Recordings().size(), 2u);
    GR_Texture_Free(again);
}

TEST_F(Model3D, NumbersPastTheIntegersDrawSafely)
{
    // Steps and a primitive type that are no integers (not a number, past
    // the 32-bit range) are read as the nearest ones: 3 steps, type 0.
    test_support::ScopedSaveArea area("model3d_odd");
    const std::string text =
        "100\n4\n11 -5 -5 -5 5 5 5 1 1 1 nan\n13 -5 -5 -5 5 5 5 1 1 1e30\n0 -1e30\n1\n";
    ASSERT_TRUE(LoadSave::WriteFile("odd.d3d", text.data(), int(text.size())));
    const double id = Call("d3d_model_create");
    EXPECT_EQ(Call("d3d_model_load", {id, std::string("odd.d3d")}), 1);
    ASSERT_EQ(Model(id).Entries().size(), 4u);
    BeginScene();
    Call("d3d_model_draw", {id, 0.0, 0.0, 0.0, -1.0});
    ASSERT_EQ(Model(id).Recordings().size(), 1u);
    // A closed cylinder of 3 steps (fans of 5 and a strip of 8) and an
    // ellipsoid of 128 (64 bands of 258).
    EXPECT_EQ(Model(id).Recordings()[0]->triangles.size(), 3u * (3 + 6 + 3 + 64 * 256));
}

TEST_F(Model3D, APageEntryWhoseTextureIsFreedDrawsBlank)
{
    // A recording made on a page entry is kept while the handle lives; the
    // texture behind the entry is looked up at each draw, never kept.
    const uint32_t red = 0xFF0000FFu;
    const int page = GR_Texture_Create_And_Fill(1, 1, reinterpret_cast<const uint8_t*>(&red), 4);
    QXTPageEntry entry{};
    entry.width = entry.height = entry.cropWidth = entry.cropHeight = entry.fullWidth = entry.fullHeight = 1;
    entry.texture = static_cast<int16_t>(page);
    const double handle = double(kPageEntryHandleBase) + TextureHandle::ForEntry(&entry).index;
    const double id = Call("d3d_model_create");
    Call("d3d_model_wall", {id, 0.0, 20.0, -20.0, 0.0, -20.0, 20.0, 1.0, 1.0});
    BeginScene();
    Call("d3d_model_draw", {id, 0.0, 0.0, 0.0, handle});
    EXPECT_EQ(m_device->gl().ReadPixel(kSize / 2, kSize / 2) & 0xFFFFFFu, 0x0000FEu);
    GR_Texture_Free(page);
    BeginScene();
    Call("d3d_model_draw", {id, 0.0, 0.0, 0.0, handle});
    EXPECT_EQ(Model(id).Recordings().size(), 1u);
    EXPECT_EQ(m_device->gl().ReadPixel(kSize / 2, kSize / 2) & 0xFFFFFFu, 0xFFFFFEu);
    GR_PageEntry_Forget(&entry);
}

}  // namespace
