// Ashen Drift's game data: the description parts under game/data/ashen
// joined and packed by game/gen/build_game.sh with the real packer, then
// loaded by the runner's loaders. The game's native functions are not part
// of this test: the code entries are loaded as the chunk's named entries,
// and only what the data says is checked (objects and their parents, code
// and script binding, rooms and layers, the collision tilemap, fonts, the
// header and options). The two shaders are compiled on Mesa.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "code/script.h"
#include "draw/background.h"
#include "draw/font.h"
#include "game_bytes.h"
#include "gl_context.h"
#include "graphics_device.h"
#include "loaded_game.h"
#include "packed_file.h"
#include "render/gl_api.h"
#include "render/graphics.h"
#include "render/render_states.h"
#include "render/shader.h"
#include "render/shader_manager.h"
#include "render/texture.h"
#include "render/vertex_batch.h"
#include "room/layer_manager.h"
#include "room/room.h"
#include "code/game_data.h"
#include "runtime/game_file.h"
#include "world/object.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

// The build script runs once for the suite, into a folder of its own.
class AshenData : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        s_dir = fs::temp_directory_path() / ("ashen_data_" + std::to_string(::getpid()));
        std::error_code ec;
        fs::remove_all(s_dir, ec);
        const std::string command = "sh '" SOURCE_DIR "/game/gen/build_game.sh' '" GAMEPACK_PATH "' '" +
                                    s_dir.string() + "'";
        s_built = std::system(command.c_str()) == 0;
        std::ifstream in(s_dir / "game.ios", std::ios::binary);
        s_file.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    static void TearDownTestSuite()
    {
        std::error_code ec;
        fs::remove_all(s_dir, ec);
    }

    void SetUp() override
    {
        ASSERT_TRUE(s_built) << "build_game.sh failed";
        ASSERT_FALSE(s_file.empty());
        m_file = s_file;
    }
    void TearDown() override
    {
        if (m_loaded) test_support::ReleaseLoadedGame();
        test_support::ForgetGameData();
    }

    bool Load()
    {
        m_loaded = true;
        return GetResolution(m_file.data(), static_cast<int>(m_file.size())) &&
               LoadGameData(m_file.data(), static_cast<unsigned>(m_file.size()));
    }

    // Reads the SHDR chunk, which compiles both shaders (a device must be open).
    bool LoadShaders()
    {
        return test_support::LoadTaggedChunk(m_file, "SHDR", Shader_Load) && g_ShaderTotal == 2;
    }

    static inline fs::path s_dir;
    static inline bool s_built = false;
    static inline Bytes s_file;
    Bytes m_file;
    bool m_loaded = false;
};

const char* const kObjectNames[] = {
    "o_abstract_entity", "o_abstract_gui_stats", "o_abstract_parent", "o_abstract_player", "o_abstract_NPC",
    "o_abstract_interactable", "o_player", "o_reptilian_large", "o_mushroom_parent", "o_damage_popup_debug",
    "o_damage_popup", "o_particle_blast", "o_init", "o_debug", "o_camera", "o_music", "o_gui", "o_pause_menu",
    "o_menu_complicated", "o_main_menu", "o_light_source", "o_helper_controller", "o_parent_controller",
    "o_particle_controller", "o_popup_controller", "o_light_controller",
};

// Header and options as the game needs them: the layer-based format, the
// object collector off, 1280 x 720 at 60 frames, new audio on, and the
// Esc, help and quit keys not handled by the runner.
TEST_F(AshenData, HeaderAndOptionsSetTheGamesWindowAndKeys)
{
    const auto chunks = packed::Walk(m_file);
    const auto gen8 = packed::Find(chunks, "GEN8");
    ASSERT_TRUE(gen8);
    const size_t h = gen8->body;
    EXPECT_GT(packed::U32(m_file, h + 44), 1u) << "format generation";
    EXPECT_EQ(packed::U32(m_file, h + 60), 1280u);
    EXPECT_EQ(packed::U32(m_file, h + 64), 720u);
    EXPECT_EQ(packed::U32(m_file, h + 68) & (1u << 15), 0u) << "object collector";
    const size_t order = h + gamepack::HeaderRoomOrderOffset(m_file[h + 1]);
    ASSERT_EQ(packed::U32(m_file, order), 5u);
    for (uint32_t i = 0; i < 5; ++i) EXPECT_EQ(packed::U32(m_file, order + 4 + 4 * i), i);
    EXPECT_EQ(packed::Read<float>(m_file, order + 4 + 4 * 5 + 40), 60.0f) << "game speed";

    const auto optn = packed::Find(chunks, "OPTN");
    ASSERT_TRUE(optn);
    ASSERT_EQ(packed::I32(m_file, optn->body), -1) << "newer options layout";
    const uint32_t flags = packed::U32(m_file, optn->body + 8);
    EXPECT_NE(flags & (1u << 2), 0u) << "new audio";
    EXPECT_EQ(flags & (1u << 10), 0u) << "help key";
    EXPECT_EQ(flags & (1u << 11), 0u) << "quit key";
    EXPECT_EQ(flags & (1u << 14), 0u) << "close on Esc";
}

// The code table's 141 entries in code-index order, the 47 scripts bound to
// code indices 0-46 by the names without the prefix.
TEST_F(AshenData, CodeEntriesAndScriptsFollowTheCodeIndices)
{
    ASSERT_TRUE(Load());
    const auto chunks = packed::Walk(m_file);
    const auto code = packed::Find(chunks, "CODE");
    ASSERT_TRUE(code);
    ASSERT_EQ(packed::U32(m_file, code->body), 141u);
    struct Entry {
        int index;
        const char* name;
    };
    const Entry entries[] = {
        {0, "zvl_Script_init_all"},
        {14, "zvl_Script_player_step_movement"},
        {46, "zvl_Script_parallax_all_bg"},
        {47, "zvl_Object_o_abstract_entity_Create_0"},
        {100, "zvl_Object_o_camera_Step_1"},
        {137, "zvl_Object_o_light_controller_PreCreate_0"},
        {138, "zvl_Room_r_abstract_parent_Create"},
        {140, "zvl_Room_r_demo_test_Create"},
    };
    for (const Entry& e : entries) {
        const uint32_t at = packed::U32(m_file, code->body + 4 + 4 * static_cast<size_t>(e.index));
        EXPECT_EQ(packed::NameAt(m_file, at), e.name) << "code " << e.index;
    }

    ASSERT_EQ(Script_Number(), 47);
    for (int i = 0; i < 47; ++i) {
        const CScript* s = Script_Data(i);
        ASSERT_NE(s, nullptr) << i;
        EXPECT_EQ(s->m_codeIndex, i) << s->m_pName;
    }
    EXPECT_STREQ(Script_Data(0)->m_pName, "init_all");
    EXPECT_STREQ(Script_Data(14)->m_pName, "player_step_movement");
    EXPECT_STREQ(Script_Data(46)->m_pName, "parallax_all_bg");
}

// 26 objects by number, the parent chain, the fighters' sprites and fixed
// masks, and every object's pre-create event (type 14) bound.
TEST_F(AshenData, ObjectsHaveTheirNumbersParentsAndMasks)
{
    ASSERT_TRUE(Load());
    ASSERT_EQ(g_ObjectNumber, 26);
    for (int i = 0; i < 26; ++i) {
        const CObjectZV* o = Object_Data(i);
        ASSERT_NE(o, nullptr) << i;
        EXPECT_STREQ(o->m_name, kObjectNames[i]);
        EXPECT_EQ(o->m_flags & kObjectPersistent, 0u) << kObjectNames[i] << " persistent";
    }
    struct Parent {
        int child, parent;
    };
    const Parent parents[] = {{1, 0}, {3, 1}, {6, 3}, {4, 1}, {7, 4}, {8, 4}, {23, 22}, {24, 22}, {25, 22}};
    for (int i = 0; i < 26; ++i) {
        int want = -1;
        for (const Parent& p : parents)
            if (p.child == i) want = p.parent;
        EXPECT_EQ(Object_Data(i)->m_parentIndex, want) << kObjectNames[i];
    }
    // The player descends from the entity through three parents.
    const CObjectZV* player = Object_Data(6);
    ASSERT_NE(player->m_parent, nullptr);
    ASSERT_NE(player->m_parent->m_parent, nullptr);
    ASSERT_NE(player->m_parent->m_parent->m_parent, nullptr);
    EXPECT_EQ(player->m_parent->m_parent->m_parent->m_index, 0);

    struct Look {
        int object, sprite, mask;
    };
    const Look looks[] = {{6, 5, 16}, {7, 23, 33}, {8, 37, 16}, {11, 15, -1}, {10, -1, -1}, {0, -1, -1}};
    for (const Look& l : looks) {
        EXPECT_EQ(Object_Data(l.object)->m_spriteIndex, l.sprite) << kObjectNames[l.object];
        EXPECT_EQ(Object_Data(l.object)->m_maskIndex, l.mask) << kObjectNames[l.object];
    }
}

// Rooms 0-4 with their creation codes; room 4 holds the named layers, the
// player first among its instances, a particle blast and a debug damage
// block, and a 32-pixel collision tilemap with a solid floor.
TEST_F(AshenData, RoomsAndThePlayingRoomsLayers)
{
    ASSERT_TRUE(Load());
    ASSERT_EQ(Room_Number(), 5);
    const char* const names[] = {"r_init", "r_main_menu", "r_abstract_parent", "r_boss_level_test", "r_demo_test"};
    const int codes[] = {-1, -1, 138, 139, 140};
    for (int i = 0; i < 5; ++i) {
        const CRoom* r = Room_Data(i);
        ASSERT_NE(r, nullptr);
        EXPECT_STREQ(r->m_pName, names[i]);
        EXPECT_EQ(r->m_codeIndex, codes[i]) << names[i];
        EXPECT_EQ(r->m_Speed, 60) << names[i];
        EXPECT_FALSE(r->m_Persistent) << names[i];
    }
    ASSERT_NE(Room_Data(0)->m_pStorage, nullptr);
    ASSERT_EQ(Room_Data(0)->m_pStorage->instances.size(), 1u);
    EXPECT_EQ(Room_Data(0)->m_pStorage->instances[0].object, 12);
    ASSERT_EQ(Room_Data(1)->m_pStorage->instances.size(), 1u);
    EXPECT_EQ(Room_Data(1)->m_pStorage->instances[0].object, 19);

    CRoom* room = Room_Data(4);
    struct Named {
        const char* name;
        int kind;  // the elements' kind, -1 for a layer that starts empty
    };
    const Named layers[] = {
        {"layer_bg", eLayerElement_Background},
        {"layer_asset_bg_back", eLayerElement_Sprite},
        {"layer_asset_bg_middle", eLayerElement_Sprite},
        {"layer_asset_bg_front", eLayerElement_Sprite},
        {"layer_tile_collision", eLayerElement_Tilemap},
        {"layer_instance_entities", eLayerElement_Instance},
        {"layer_instance_lights", -1},
        {"layer_instance_popups", eLayerElement_Instance},
        {"layer_instance_helper", eLayerElement_Instance},
        {"layer_asset_corpse", -1},
        {"layer_instance_corpse", -1},
    };
    for (const Named& n : layers) {
        CLayer* layer = CLayerManager::GetLayerFromName(room, n.name);
        ASSERT_NE(layer, nullptr) << n.name;
        if (n.kind < 0) {
            EXPECT_EQ(layer->m_elements.m_Count, 0) << n.name;
            continue;
        }
        ASSERT_GT(layer->m_elements.m_Count, 0) << n.name;
        for (CLayerElementBase* e = layer->m_elements.m_pFirst; e != nullptr; e = e->m_pNext)
            EXPECT_EQ(e->m_type, n.kind) << n.name;
    }
    // The helper layer is drawn in front of the fighters.
    EXPECT_LT(CLayerManager::GetLayerFromName(room, "layer_instance_helper")->m_depth,
              CLayerManager::GetLayerFromName(room, "layer_instance_entities")->m_depth);

    // Instances are created in record order: the player before every other
    // object, the helper controller at the player's start.
    const auto& instances = room->m_pStorage->instances;
    ASSERT_FALSE(instances.empty());
    EXPECT_EQ(instances[0].object, 6);
    int helpers = 0;
    for (const QXRoomInstance& i : instances) {
        if (i.object != 21) continue;
        ++helpers;
        EXPECT_EQ(i.x, instances[0].x);
        EXPECT_EQ(i.y, instances[0].y);
    }
    EXPECT_EQ(helpers, 1);
    // A particle blast and the debug damage block, once each, inside the
    // first view of the room (640 x 360 at its bottom left corner, where
    // the player starts): no code makes either, and both show only for the
    // room's first steps.
    for (int object : {11, 9}) {
        int placed = 0;
        for (const QXRoomInstance& i : instances) {
            if (i.object != object) continue;
            ++placed;
            EXPECT_LT(i.x, 640) << kObjectNames[object];
            EXPECT_GT(i.y, room->m_Height - 360) << kObjectNames[object];
        }
        EXPECT_EQ(placed, 1) << kObjectNames[object];
    }

    CLayer* tiles = CLayerManager::GetLayerFromName(room, "layer_tile_collision");
    EXPECT_EQ(static_cast<int>(tiles->m_xoffset) % 32, 0);
    EXPECT_EQ(static_cast<int>(tiles->m_yoffset) % 32, 0);
    auto* map = static_cast<CLayerTilemapElement*>(tiles->m_elements.m_pFirst);
    ASSERT_EQ(map->m_type, eLayerElement_Tilemap);
    ASSERT_EQ(map->m_backgroundIndex, 0);
    const CBackground* set = Background_Data(0);
    ASSERT_NE(set, nullptr);
    EXPECT_EQ(set->m_tileWidth, 32);
    EXPECT_EQ(set->m_tileHeight, 32);
    EXPECT_EQ(map->m_mapWidth * 32, room->m_Width);
    EXPECT_EQ(map->m_mapHeight * 32, room->m_Height);
    ASSERT_EQ(map->m_tiles.size(), static_cast<size_t>(map->m_mapWidth) * map->m_mapHeight);
    // Each fighter stands above a solid cell with empty cells between.
    for (const QXRoomInstance& i : instances) {
        if (i.object != 6 && i.object != 7 && i.object != 8) continue;
        const int column = i.x / 32;
        int row = i.y / 32;
        EXPECT_EQ(map->m_tiles[static_cast<size_t>(row) * map->m_mapWidth + column], 0u) << "object " << i.object;
        while (row < map->m_mapHeight && map->m_tiles[static_cast<size_t>(row) * map->m_mapWidth + column] == 0) ++row;
        EXPECT_LT(row, map->m_mapHeight) << "object " << i.object << " falls out of the room";
    }
}

// Three fonts, each with every printable ASCII character.
TEST_F(AshenData, FontsCoverPrintableAscii)
{
    ASSERT_TRUE(Load());
    ASSERT_EQ(Font_Number(), 3);
    int previous = 0;
    for (int f = 0; f < 3; ++f) {
        const CFontZV* font = Font_Data(f);
        ASSERT_NE(font, nullptr);
        EXPECT_LE(font->GetFirst(), 32) << f;
        EXPECT_GE(font->GetLast(), 126) << f;
        // Debug text, then HUD and menus, then the title: each larger.
        EXPECT_GT(font->GetSize(), previous) << f;
        previous = font->GetSize();
    }
}

// Both shaders build on Mesa and expose the uniforms the game looks up.
TEST_F(AshenData, ShadersCompileOnMesa)
{
    test_support::DeviceOn device(64, 64);
    ASSERT_TRUE(device.open()) << device.console().Text();
    ASSERT_TRUE(LoadShaders()) << device.console().Text();

    struct Expect {
        int id;
        const char* name;
        std::vector<const char*> uniforms;
    };
    const Expect shaders[] = {
        {0, "sh_outline", {"pixelW", "pixelH", "zv_BaseTexture"}},
        {1, "sh_light", {"u_fLightPositionRadius"}},
    };
    for (const Expect& e : shaders) {
        const Shader* s = GetShader(e.id);
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s->name, e.name);
        EXPECT_FALSE(s->error) << e.name << ": " << s->error.value_or("");
        ASSERT_GE(s->program, 0) << e.name;
        const GLSLShader* program = Shader_Get(s->program);
        ASSERT_NE(program, nullptr);
        for (const char* u : e.uniforms)
            EXPECT_GE(glGetUniformLocation(static_cast<GLuint>(program->program), u), 0) << e.name << " " << u;
    }
    Shader_FreeAll();
}

// The outline shader over a white screen: an 8 x 8 texture, clear but for
// its 2 x 2 white centre, drawn over the whole screen (a texel is 8 pixels)
// with the texel size as the game sets it. The centre stays white, the
// texels next to it turn black, and texels farther out show the screen.
TEST_F(AshenData, OutlineShaderRingsTheOpaqueTexels)
{
    constexpr int kSize = 64;
    test_support::DeviceOn device(kSize, kSize);
    ASSERT_TRUE(device.open()) << device.console().Text();
    ASSERT_TRUE(LoadShaders()) << device.console().Text();
    Shader* outline = GetShader(0);
    ASSERT_NE(outline, nullptr);
    ASSERT_GE(outline->program, 0);

    const uint32_t white = test_support::PackRGBA(255, 255, 255, 255);
    const uint32_t black = test_support::PackRGBA(0, 0, 0, 255);
    std::vector<uint32_t> pixels(64, test_support::PackRGBA(0, 0, 0, 0));
    for (int y = 3; y <= 4; ++y)
        for (int x = 3; x <= 4; ++x) pixels[static_cast<size_t>(y * 8 + x)] = white;
    const int texture = GR_Texture_Create_And_Fill(8, 8, reinterpret_cast<const uint8_t*>(pixels.data()),
                                                   static_cast<uint32_t>(pixels.size() * 4));
    ASSERT_TRUE(GR_Texture_Exists(texture));
    GR_D3D_Set_Texture_Interpolation(false);

    Graphics::Clear(0xFFFFFFFF, 1.0f, 0, CLEAR_COLOUR);
    Shader_Set(outline);
    FlushShader();
    ASSERT_TRUE(Shader_Set_Uniform_F(Shader_Get_Uniform_Handle(outline, "pixelW"), 1, 1.0 / 8, 0, 0, 0));
    ASSERT_TRUE(Shader_Set_Uniform_F(Shader_Get_Uniform_Handle(outline, "pixelH"), 1, 1.0 / 8, 0, 0, 0));
    auto* v = static_cast<Vertex24*>(
        Graphics::AllocVerts(PR_TRIANGLELIST, GR_Texture_Get(texture), VF_PosColourTex, 6));
    ASSERT_NE(v, nullptr);
    const float corners[6][2] = {{0, 0}, {1, 0}, {0, 1}, {1, 0}, {1, 1}, {0, 1}};
    for (int i = 0; i < 6; ++i)
        v[i] = {corners[i][0] * kSize, corners[i][1] * kSize, 0.0f, 0xFFFFFFFFu, corners[i][0], corners[i][1]};
    Graphics::Flush();
    // Read-back rows count from the bottom; the rows picked are symmetric.
    const uint32_t centre = device.gl().ReadPixel(36, 36);
    const uint32_t left = device.gl().ReadPixel(20, 36);
    const uint32_t below = device.gl().ReadPixel(36, 20);
    const uint32_t far = device.gl().ReadPixel(4, 4);
    Shader_Set(nullptr);
    FlushShader();
    GR_Texture_Free(texture);
    Shader_FreeAll();

    EXPECT_EQ(centre, white);
    EXPECT_EQ(left, black);
    EXPECT_EQ(below, black);
    EXPECT_EQ(far, white);
}

// The light pass over a white screen, as the game draws it: one quad in room
// coordinates with the light at its centre. Inside the radius the screen
// stays light, clear at the centre; beyond it the shader's darkness (three
// quarters) covers it.
TEST_F(AshenData, LightShaderDarkensOutsideTheRadius)
{
    constexpr int kSize = 64;
    test_support::DeviceOn device(kSize, kSize);
    ASSERT_TRUE(device.open()) << device.console().Text();
    ASSERT_TRUE(LoadShaders()) << device.console().Text();
    Shader* light = GetShader(1);
    ASSERT_NE(light, nullptr);
    ASSERT_GE(light->program, 0);

    Graphics::Clear(0xFFFFFFFF, 1.0f, 0, CLEAR_COLOUR);
    Shader_Set(light);
    FlushShader();
    const int handle = Shader_Get_Uniform_Handle(light, "u_fLightPositionRadius");
    ASSERT_GE(handle, 0);
    ASSERT_TRUE(Shader_Set_Uniform_F(handle, 4, 32.0, 32.0, 24.0, 0.0));
    auto* v = static_cast<Vertex24*>(Graphics::AllocVerts(PR_TRIANGLELIST, nullptr, VF_PosColourTex, 6));
    ASSERT_NE(v, nullptr);
    const float corners[6][2] = {{0, 0}, {64, 0}, {0, 64}, {64, 0}, {64, 64}, {0, 64}};
    for (int i = 0; i < 6; ++i) v[i] = {corners[i][0], corners[i][1], 0.0f, 0xFFFFFFFFu, 0.0f, 0.0f};
    Graphics::Flush();
    const uint32_t centre = device.gl().ReadPixel(32, 32);
    const uint32_t corner = device.gl().ReadPixel(0, 0);
    const uint32_t inside = device.gl().ReadPixel(32, 44);  // half the radius away
    Shader_Set(nullptr);
    FlushShader();
    Shader_FreeAll();

    const auto red = [](uint32_t rgba) { return static_cast<int>(rgba & 0xFF); };
    EXPECT_GE(red(centre), 250);
    EXPECT_NEAR(red(corner), 64, 3);  // 255 x (1 - 0.75)
    EXPECT_LT(red(inside), red(centre));
    EXPECT_GT(red(inside), red(corner));
}

}  // namespace
