// The graphics registration: all 306 names with their argument counts in
// the fixed order of their 12 groups, the colour and color spellings on one
// body, the place of the area among the others, the bodies of names whose
// subsystem is not built yet, and every name called through the table on a
// real Mesa device.
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "builtin_call.h"
#include "code/error.h"
#include "code/function_table.h"
#include "device_frame.h"
#include "draw/builtins_graphics.h"
#include "runtime/graphics_registration.h"
#include "draw/background.h"
#include "draw/builtins_sprite_draw.h"
#include "draw/draw_color.h"
#include "draw/primitives.h"
#include "draw/font.h"
#include "draw/sprite.h"
#include "graphics_device.h"
#include "real_value.h"
#include "recording_console.h"
#include "data/timing.h"
#include "render/builtins_shader.h"
#include "render/graphics.h"
#include "render/graphics_window.h"
#include "render/window_color.h"
#include "runtime/builtins_resource.h"
#include "input/input.h"
#include "runtime/main_loop.h"
#include "render/texture.h"
#include "render/vertex_batch.h"
#include "runtime/function_registration.h"
#include "value/make_value.h"
#include "world/instance.h"
#include "config/room_change.h"
#include "value/array.h"
#include "value/console.h"
#include "value/ref_string.h"
#include "value/rvalue.h"

namespace {

struct Group {
    const char* name;
    std::vector<std::pair<const char*, int>> entries;
};

// The graphics area, group by group, as scripts know it.
const std::vector<Group> kGroups = {
    {"display", {
        {"display_get_width", 0}, {"display_get_height", 0}, {"display_get_colordepth", 0},
        {"display_get_frequency", 0}, {"display_get_orientation", 0}, {"display_set_size", 2},
        {"display_set_colordepth", 1}, {"display_set_frequency", 1}, {"display_set_all", 4}, {"display_test_all", 4},
        {"display_reset", 1}, {"display_mouse_get_x", 0}, {"display_mouse_get_y", 0}, {"display_mouse_set", 2},
        {"draw_enable_drawevent", 1}, {"display_get_windows_vertex_buffer_method", 0},
        {"display_get_windows_alternate_sync", 0}, {"display_set_windows_vertex_buffer_method", 1},
        {"display_set_windows_alternate_sync", 1}, {"display_set_ui_visibility", 1},
        {"display_set_timing_method", 1}, {"display_get_timing_method", 0}, {"display_set_sleep_margin", 1},
        {"display_get_sleep_margin", 0},
    }},
    {"window", {
        {"window_set_visible", 1}, {"window_get_visible", 0}, {"window_set_fullscreen", 1},
        {"window_get_fullscreen", 0}, {"window_set_showborder", 1}, {"window_get_showborder", 0},
        {"window_set_showicons", 1}, {"window_get_showicons", 0}, {"window_set_stayontop", 1},
        {"window_get_stayontop", 0}, {"window_set_sizeable", 1}, {"window_get_sizeable", 0},
        {"window_set_caption", 1}, {"window_get_caption", 0}, {"window_set_cursor", 1}, {"window_get_cursor", 0},
        {"window_set_color", 1}, {"window_set_colour", 1}, {"window_get_color", 0}, {"window_get_colour", 0},
        {"window_set_min_width", 1}, {"window_set_max_width", 1}, {"window_set_min_height", 1},
        {"window_set_max_height", 1}, {"window_set_position", 2}, {"window_set_size", 2},
        {"window_set_rectangle", 4}, {"window_center", 0}, {"window_default", 0}, {"window_get_x", 0},
        {"window_get_y", 0}, {"window_get_width", 0}, {"window_get_height", 0}, {"window_get_visible_rects", 4},
        {"window_mouse_get_x", 0}, {"window_mouse_get_y", 0}, {"window_mouse_set", 2},
        {"window_view_mouse_get_x", 1}, {"window_view_mouse_get_y", 1}, {"window_view_mouse_set", 3},
        {"window_views_mouse_get_x", 0}, {"window_views_mouse_get_y", 0}, {"window_views_mouse_set", 2},
    }},
    {"draw state and colours", {
        {"screen_save", 1}, {"screen_save_part", 5}, {"draw_getpixel", 2}, {"draw_getpixel_ext", 2},
        {"draw_set_color", 1}, {"draw_set_colour", 1}, {"draw_set_alpha", 1}, {"draw_get_color", 0},
        {"draw_get_colour", 0}, {"draw_get_alpha", 0}, {"make_color", 3}, {"make_colour", 3}, {"make_color_rgb", 3},
        {"make_colour_rgb", 3}, {"make_color_hsv", 3}, {"make_colour_hsv", 3}, {"color_get_red", 1},
        {"colour_get_red", 1}, {"color_get_green", 1}, {"colour_get_green", 1}, {"color_get_blue", 1},
        {"colour_get_blue", 1}, {"color_get_hue", 1}, {"colour_get_hue", 1}, {"color_get_saturation", 1},
        {"colour_get_saturation", 1}, {"color_get_value", 1}, {"colour_get_value", 1}, {"merge_color", 3},
        {"merge_colour", 3}, {"draw_set_blend_mode", 1}, {"draw_set_blend_mode_ext", 2},
        {"draw_set_color_write_enable", 4}, {"draw_set_colour_write_enable", 4}, {"draw_set_alpha_test", 1},
        {"draw_set_alpha_test_ref_value", 1}, {"draw_get_alpha_test", 0}, {"draw_get_alpha_test_ref_value", 0},
        {"draw_clear", 1}, {"draw_clear_alpha", 2},
    }},
    {"primitives", {
        {"draw_point", 2}, {"draw_line", 4}, {"draw_line_width", 5}, {"draw_rectangle", 5}, {"draw_roundrect", 5},
        {"draw_roundrect_ext", 7}, {"draw_triangle", 7}, {"draw_circle", 4}, {"draw_ellipse", 5}, {"draw_arrow", 5},
        {"draw_button", 5}, {"draw_healthbar", 11}, {"draw_path", 4}, {"draw_point_color", 3},
        {"draw_point_colour", 3}, {"draw_line_color", 6}, {"draw_line_colour", 6}, {"draw_line_width_color", 7},
        {"draw_line_width_colour", 7}, {"draw_rectangle_color", 9}, {"draw_rectangle_colour", 9},
        {"draw_roundrect_color", 7}, {"draw_roundrect_colour", 7}, {"draw_roundrect_color_ext", 9},
        {"draw_roundrect_colour_ext", 9}, {"draw_triangle_color", 10}, {"draw_triangle_colour", 10},
        {"draw_circle_color", 6}, {"draw_circle_colour", 6}, {"draw_ellipse_color", 7}, {"draw_ellipse_colour", 7},
        {"draw_set_circle_precision", 1}, {"draw_primitive_begin", 1}, {"draw_primitive_begin_texture", 2},
        {"draw_primitive_end", 0}, {"draw_vertex", 2}, {"draw_vertex_color", 4}, {"draw_vertex_colour", 4},
        {"draw_vertex_texture", 4}, {"draw_vertex_texture_color", 6}, {"draw_vertex_texture_colour", 6},
    }},
    {"textures", {
        {"sprite_get_uvs", 2}, {"background_get_uvs", 2}, {"font_get_uvs", 2}, {"sprite_get_texture", 2},
        {"background_get_texture", 1}, {"font_get_texture", 1}, {"texture_exists", 1},
        {"texture_set_interpolation", 1}, {"texture_set_interpolation_ext", 2}, {"texture_set_blending", 1},
        {"texture_set_repeat", 1}, {"texture_set_repeat_ext", 2}, {"texture_get_width", 1},
        {"texture_get_height", 1}, {"texture_preload", 1}, {"texture_set_priority", 2}, {"texture_global_scale", 1},
        {"texture_get_uvs", 1},
    }},
    {"text", {
        {"draw_set_font", 1}, {"draw_set_halign", 1}, {"draw_set_valign", 1}, {"string_width", 1},
        {"string_height", 1}, {"string_width_ext", 3}, {"string_height_ext", 3}, {"draw_text", 3},
        {"draw_text_ext", 5}, {"draw_text_transformed", 6}, {"draw_text_ext_transformed", 8}, {"draw_text_color", 8},
        {"draw_text_colour", 8}, {"draw_text_transformed_color", 11}, {"draw_text_transformed_colour", 11},
        {"draw_text_ext_color", 10}, {"draw_text_ext_colour", 10}, {"draw_text_ext_transformed_color", 13},
        {"draw_text_ext_transformed_colour", 13},
    }},
    {"shapes, sprites and backgrounds", {
        {"collision_shape", 9}, {"draw_self", 0}, {"draw_sprite", 4}, {"draw_shape", 12}, {"draw_shape_string", 11},
        {"draw_sprite_ext", 9}, {"draw_sprite_pos", 11}, {"draw_sprite_stretched", 6},
        {"draw_sprite_stretched_ext", 8}, {"draw_sprite_part", 8}, {"draw_sprite_part_ext", 12},
        {"draw_sprite_general", 16}, {"draw_sprite_tiled", 4}, {"draw_sprite_tiled_ext", 8}, {"draw_background", 3},
        {"draw_background_ext", 8}, {"draw_background_stretched", 5}, {"draw_background_stretched_ext", 7},
        {"draw_background_part", 7}, {"draw_background_part_ext", 11}, {"draw_background_general", 15},
        {"draw_background_tiled", 3}, {"draw_background_tiled_ext", 7},
    }},
    {"shader corner ids", {
        {"shader_enable_corner_id", 1},
    }},
    {"legacy tiles", {
        {"tile_get_x", 1}, {"tile_get_y", 1}, {"tile_get_left", 1}, {"tile_get_top", 1}, {"tile_get_width", 1},
        {"tile_get_height", 1}, {"tile_get_depth", 1}, {"tile_get_visible", 1}, {"tile_get_xscale", 1},
        {"tile_get_yscale", 1}, {"tile_get_blend", 1}, {"tile_get_alpha", 1}, {"tile_get_background", 1},
        {"tile_set_visible", 2}, {"tile_set_background", 2}, {"tile_set_region", 5}, {"tile_set_position", 3},
        {"tile_set_depth", 2}, {"tile_set_scale", 3}, {"tile_set_blend", 2}, {"tile_set_alpha", 2},
        {"tile_get_count", 0}, {"tile_get_id", 1}, {"tile_get_ids", 0}, {"tile_get_ids_at_depth", 1},
        {"tile_add", 8}, {"tile_exists", 1}, {"tile_delete", 1}, {"tile_layer_hide", 1}, {"tile_layer_show", 1},
        {"tile_layer_delete", 1}, {"tile_layer_shift", 3}, {"tile_layer_find", 3}, {"tile_layer_delete_at", 3},
        {"tile_layer_depth", 2},
    }},
    {"surfaces", {
        {"surface_create", 2}, {"surface_create_ext", 3}, {"surface_create_special", 3}, {"surface_resize", 3},
        {"surface_free", 1}, {"surface_exists", 1}, {"surface_get_width", 1}, {"surface_get_height", 1},
        {"surface_get_texture", 1}, {"surface_set_target", 1}, {"surface_set_target_ext", 2},
        {"surface_reset_target", 0}, {"surface_depth_disable", 1}, {"surface_get_depth_disable", 0},
        {"draw_surface", 3}, {"draw_surface_ext", 8}, {"draw_surface_stretched", 5},
        {"draw_surface_stretched_ext", 7}, {"draw_surface_part", 7}, {"draw_surface_part_ext", 11},
        {"draw_surface_general", 15}, {"draw_surface_tiled", 3}, {"draw_surface_tiled_ext", 7}, {"surface_save", 2},
        {"surface_save_part", 6}, {"surface_getpixel", 3}, {"surface_getpixel_ext", 3}, {"surface_copy", 4},
        {"surface_copy_part", 8},
    }},
    {"skeleton animation", {
        {"skeleton_animation_set", 1}, {"skeleton_animation_get", 0}, {"skeleton_animation_mix", 3},
        {"skeleton_animation_set_ext", 2}, {"skeleton_animation_get_ext", 1}, {"skeleton_animation_get_duration", 1},
        {"skeleton_animation_get_frames", 1}, {"skeleton_animation_clear", 1}, {"skeleton_skin_set", 1},
        {"skeleton_skin_get", 0}, {"skeleton_attachment_set", 2}, {"skeleton_attachment_get", 1},
        {"skeleton_attachment_create", 8}, {"skeleton_collision_draw_set", 1}, {"skeleton_bone_data_get", 2},
        {"skeleton_bone_data_set", 2}, {"skeleton_bone_state_get", 2}, {"skeleton_bone_state_set", 2},
        {"draw_skeleton", 11}, {"draw_skeleton_time", 11}, {"draw_skeleton_instance", 11},
        {"draw_skeleton_collision", 9}, {"skeleton_animation_list", 2}, {"skeleton_skin_list", 2},
        {"skeleton_slot_data", 2}, {"skeleton_animation_get_frame", 1}, {"skeleton_animation_set_frame", 2},
        {"skeleton_get_minmax", 0}, {"skeleton_get_num_bounds", 0}, {"skeleton_get_bounds", 1},
    }},
    {"vector-sprite smoothing", {
        {"draw_enable_swf_aa", 1}, {"draw_set_swf_aa_level", 1}, {"draw_get_swf_aa_level", 0},
    }},
};

// An empty built-in table before and after each test.
class GraphicsRegistration : public ::testing::Test {
protected:
    void SetUp() override { FINALIZE_Code_Function(); }
    void TearDown() override
    {
        FINALIZE_Code_Function();
        Draw_Color = 0xFF000000;
        Draw_Alpha = 255;
    }

    static int Id(const char* name)
    {
        int id = -1;
        Code_Function_Find(name, &id);
        return id;
    }

    // Calls the built-in of a name through the table with numbers.
    static double CallByName(const char* name, std::vector<double> numbers)
    {
        return test_support::CallBuiltin(name, numbers);
    }
};

TEST_F(GraphicsRegistration, RegistersEveryNameWithItsCountInGroupOrder)
{
    InitGraphicFunctions();
    size_t total = 0;
    for (const Group& g : kGroups) total += g.entries.size();
    ASSERT_EQ(total, 306u);
    ASSERT_EQ(the_numb, 306);
    int id = 0;
    for (const Group& g : kGroups) {
        for (const auto& [name, count] : g.entries) {
            EXPECT_STREQ(the_functions[id].name, name) << g.name << ", id " << id;
            EXPECT_EQ(the_functions[id].argCount, count) << name;
            EXPECT_NE(the_functions[id].routine, nullptr) << name;
            ++id;
        }
    }
}

TEST_F(GraphicsRegistration, NoNameIsRegisteredTwice)
{
    InitGraphicFunctions();
    std::set<std::string> names;
    for (int id = 0; id < the_numb; ++id)
        EXPECT_TRUE(names.insert(the_functions[id].name).second) << the_functions[id].name;
}

TEST_F(GraphicsRegistration, BothSpellingsOfColourShareOneBody)
{
    InitGraphicFunctions();
    const int color = Id("draw_set_color");
    const int colour = Id("draw_set_colour");
    ASSERT_GE(color, 0);
    ASSERT_GE(colour, 0);
    EXPECT_NE(color, colour);
    EXPECT_EQ(the_functions[color].routine, the_functions[colour].routine);

    // Every name spelt with "color" has a "colour" twin on the same body.
    int pairs = 0;
    for (int id = 0; id < the_numb; ++id) {
        std::string name = the_functions[id].name;
        const size_t at = name.find("color");
        if (at == std::string::npos || name.find("colordepth") != std::string::npos) continue;
        const int twin = Id(name.replace(at, 5, "colour").c_str());
        ASSERT_GE(twin, 0) << the_functions[id].name;
        EXPECT_EQ(the_functions[id].routine, the_functions[twin].routine) << the_functions[id].name;
        ++pairs;
    }
    EXPECT_EQ(pairs, 30);
    EXPECT_EQ(the_functions[Id("make_color")].routine, the_functions[Id("make_colour_rgb")].routine);
    EXPECT_EQ(the_functions[Id("skeleton_animation_get")].routine,
              the_functions[Id("skeleton_animation_get_ext")].routine);
}

TEST_F(GraphicsRegistration, CallsThroughTheTableReachTheBodies)
{
    InitGraphicFunctions();
    const struct {
        const char* name;
        TRoutine body;
    } bodies[] = {{"draw_rectangle", F_DrawRectangle},     {"draw_healthbar", F_DrawHealthbar},
                  {"draw_clear_alpha", F_DrawClearAlpha},  {"screen_save_part", F_ScreenSavePart},
                  {"draw_sprite", F_DrawSprite},           {"draw_sprite_ext", F_DrawSpriteExt},
                  {"draw_self", F_DrawSelf},               {"draw_sprite_tiled_ext", F_DrawSpriteTiledExt}};
    for (const auto& b : bodies) EXPECT_EQ(the_functions[Id(b.name)].routine, b.body) << b.name;
    CallByName("draw_set_color", {double(0x123456)});
    EXPECT_EQ(CallByName("draw_get_colour", {}), double(0x123456));
    EXPECT_EQ(CallByName("make_color", {1, 2, 3}), double(0x030201));
    EXPECT_EQ(CallByName("colour_get_blue", {double(0x030201)}), 3.0);
}

TEST_F(GraphicsRegistration, TheAreaKeepsItsNamesTogetherAfterTheAreasBeforeIt)
{
    InitZVLFunctions();
    const int first = Id("display_get_width");
    ASSERT_GT(first, 0);
    EXPECT_EQ(Id("draw_get_swf_aa_level"), first + 305);
}

// --- Every name through the table on a real device ------------------------------

// The graphics area on a 64 x 64 Mesa device whose view shows room pixels one
// to one, with one 4 x 4 sprite (id 0) and an instance that shows it.
class GraphicsOnDevice : public GraphicsRegistration {
protected:
    void SetUp() override
    {
        GraphicsRegistration::SetUp();
        ASSERT_NO_FATAL_FAILURE(test_support::StartDeviceFrame(m_device));
        DirtyRoomExtents();
        Sprite_Init();
        g_fNoErrorWindow = true;
        const std::vector<uint32_t> pixels(16, 0xFFFFFFFFu);
        m_texture = GR_Texture_Create_And_Fill(4, 4, reinterpret_cast<const uint8_t*>(pixels.data()), 64);
        m_entry = QXTPageEntry{0, 0, 4, 4, 0, 0, 4, 4, 4, 4, static_cast<int16_t>(m_texture)};
        CSprite* sprite = Sprite_Data(Sprite_AddEmpty());
        sprite->m_width = sprite->m_height = 4;
        sprite->m_numb = 1;
        sprite->m_radius = 6;
        sprite->m_frames.push_back(&m_entry);
        m_self = std::make_unique<CInstance>(0.0f, 0.0f, 0, 0, false);
        m_self->i_spriteindex = 0;
        m_self->i_x = m_self->i_y = 10;
        // One 4 x 4 background (id 0) with pixels of its own.
        Background_Init();
        Background_Data(Background_AddEmpty())
            ->LoadFromData(reinterpret_cast<const uint8_t*>(pixels.data()), 4, 4, false, false, false, true);
    }
    void TearDown() override
    {
        GR_PageEntry_Forget(&m_entry);
        m_self.reset();
        GR_D3D_Finish_Frame(false);
        Sprite_Init();
        Background_Init();
        GR_Texture_Free(m_texture);
        INITIALIZE_Graphics_Draw();
        g_fNoErrorWindow = false;
        New_Room = -1;
        GraphicsRegistration::TearDown();
    }

    test_support::DeviceOn m_device{64, 64};
    int m_texture = -1;
    QXTPageEntry m_entry{};
    std::unique_ptr<CInstance> m_self;
};

using test_support::Arg;

// What a call does: adds vertices to the batch (exactly `value` of them
// when that is not 0), answers the number `value`, or leaves the result as
// the caller made it (its effect shows in the calls after it), or answers a
// text or an array (checked by tests of their own). `says` is a console
// text the call writes; without it the call writes nothing.
enum class Does { Draws, Answers, Keeps, Other };
struct Call {
    const char* name;
    std::vector<Arg> args;
    Does does;
    double value = 0;
    const char* says = nullptr;
};

TEST_F(GraphicsOnDevice, EveryNameReachesABodyThatRuns)
{
    InitGraphicFunctions();
    const double t = m_texture;
    const auto D = Does::Draws;
    const auto A = Does::Answers;
    const auto K = Does::Keeps;
    const auto O = Does::Other;
    const char* kRefused = "is not a file name in the save area";
    const double colour = GR_Window_Get_Color() & 0xFFFFFFu;
    const double margin = g_SleepMargin;
    // The names whose subsystem is built, in an order where each call's
    // effect is seen by a later one.
    const Call calls[] = {
        // Display and window (the device has no window: sizes and positions
        // are kept, nothing moves).
        {"display_get_width", {}, A, double(g_DisplayWidth)},
        {"display_get_height", {}, A, double(g_DisplayHeight)},
        {"display_get_colordepth", {}, A, 32},
        {"display_get_frequency", {}, A, 60},
        {"display_get_orientation", {}, A, 0},
        {"display_set_size", {800, 600}, A, 1},
        {"display_set_colordepth", {32}, A, 1},
        {"display_set_frequency", {60}, A, 1},
        {"display_set_all", {800, 600, 60, 32}, A, 1},
        {"display_test_all", {800, 600, 60, 32}, A, 1},
        {"display_reset", {0}, K},
        {"display_mouse_get_x", {}, A, 0},
        {"display_mouse_get_y", {}, A, 0},
        {"display_mouse_set", {1, 2}, K},
        {"draw_enable_drawevent", {1}, K},
        {"display_get_windows_vertex_buffer_method", {}, A, 0},
        {"display_get_windows_alternate_sync", {}, A, 0},
        {"display_set_windows_vertex_buffer_method", {1}, A, 0},
        {"display_set_windows_alternate_sync", {1}, A, 0},
        {"display_set_ui_visibility", {1}, A, 0},
        {"display_set_timing_method", {0}, K},
        {"display_get_timing_method", {}, A, 1},
        {"display_set_timing_method", {2}, K},
        {"display_get_timing_method", {}, A, 1},
        {"display_set_timing_method", {1}, K},
        {"display_get_timing_method", {}, A, 0},
        {"display_set_sleep_margin", {7}, K},
        {"display_get_sleep_margin", {}, A, 7},
        {"display_set_sleep_margin", {margin}, K},
        {"window_set_visible", {0}, K},
        {"window_get_visible", {}, A, 1},
        {"window_set_fullscreen", {1}, K},
        {"window_get_fullscreen", {}, A, 1},
        {"window_set_fullscreen", {0}, K},
        {"window_get_fullscreen", {}, A, 0},
        {"window_set_showborder", {1}, K},
        {"window_get_showborder", {}, A, 0},
        {"window_set_showicons", {1}, K},
        {"window_get_showicons", {}, A, 0},
        {"window_set_stayontop", {1}, K},
        {"window_get_stayontop", {}, A, 0},
        {"window_set_sizeable", {1}, K},
        {"window_get_sizeable", {}, A, 0},
        {"window_set_caption", {"caption"}, K},
        {"window_get_caption", {}, O},
        {"window_set_cursor", {-5}, K},
        {"window_get_cursor", {}, A, -5},
        {"window_set_cursor", {0}, K},
        {"window_set_color", {double(0x123456)}, K},
        {"window_get_colour", {}, A, double(0x123456)},
        {"window_set_colour", {colour}, K},
        {"window_get_color", {}, A, colour},
        {"window_set_min_width", {-1}, K},
        {"window_set_max_width", {-1}, K},
        {"window_set_min_height", {-1}, K},
        {"window_set_max_height", {-1}, K},
        {"window_set_position", {10, 20}, K},
        {"window_set_size", {0, 480}, K},
        {"window_set_rectangle", {10, 20, 0, 0}, K},
        {"window_center", {}, K},
        {"window_default", {}, K},
        {"window_get_x", {}, A, 0},
        {"window_get_y", {}, A, 0},
        {"window_get_width", {}, A, double(g_DeviceWidth)},
        {"window_get_height", {}, A, double(g_DeviceHeight)},
        {"window_get_visible_rects", {0, 0, 100, 100}, O},
        {"window_mouse_get_x", {}, A, double(g_MousePosX[0])},
        {"window_mouse_get_y", {}, A, double(g_MousePosY[0])},
        {"window_mouse_set", {double(g_MouseX), double(g_MouseY)}, K},
        {"window_view_mouse_get_x", {0}, A, double(g_MousePosX[0])},
        {"window_view_mouse_get_y", {0}, A, double(g_MousePosY[0])},
        {"window_view_mouse_set", {0, 1, 2}, K},
        {"window_views_mouse_get_x", {}, A, double(g_MousePosX[0])},
        {"window_views_mouse_get_y", {}, A, double(g_MousePosY[0])},
        {"window_views_mouse_set", {1, 2}, K},
        {"draw_clear_alpha", {double(0xFF0000), 1}, K},
        {"draw_getpixel_ext", {5, 5}, A, double(0xFFFF0000u)},
        {"draw_clear", {double(0x00FF00)}, K},
        {"draw_getpixel", {5, 5}, A, double(0x00FF00)},
        {"screen_save", {"../shot.png"}, K, 0, kRefused},
        {"screen_save_part", {"../part.png", 0, 0, 8, 8}, K, 0, kRefused},
        {"draw_set_color", {double(0x123456)}, K},
        {"draw_get_color", {}, A, double(0x123456)},
        {"draw_set_colour", {double(0x00FFFF)}, K},
        {"draw_get_colour", {}, A, double(0x00FFFF)},
        {"draw_set_alpha", {0.5}, K},
        {"draw_get_alpha", {}, A, 0.49803924560546875},
        {"make_color", {1, 2, 3}, A, double(0x030201)},
        {"make_colour", {4, 5, 6}, A, double(0x060504)},
        {"make_color_rgb", {7, 8, 9}, A, double(0x090807)},
        {"make_colour_rgb", {10, 11, 12}, A, double(0x0C0B0A)},
        {"make_color_hsv", {0, 255, 255}, A, double(0x0000FF)},
        {"make_colour_hsv", {85, 255, 255}, A, double(0x00FF00)},
        {"color_get_red", {double(0x030201)}, A, 1},
        {"colour_get_red", {double(0x030204)}, A, 4},
        {"color_get_green", {double(0x030201)}, A, 2},
        {"colour_get_green", {double(0x030501)}, A, 5},
        {"color_get_blue", {double(0x030201)}, A, 3},
        {"colour_get_blue", {double(0x060201)}, A, 6},
        {"color_get_hue", {double(0x00FF00)}, A, 85},
        {"colour_get_hue", {double(0xFF0000)}, A, 170},
        {"color_get_saturation", {double(0x7F7FFF)}, A, 128},
        {"colour_get_saturation", {double(0x808080)}, A, 0},
        {"color_get_value", {double(0x808080)}, A, 128},
        {"colour_get_value", {double(0x0000FF)}, A, 255},
        {"merge_color", {0, double(0x0000FF), 0.5}, A, double(0x000080)},
        {"merge_colour", {double(0x0000FF), double(0xFF0000), 1}, A, double(0xFF0000)},
        {"draw_set_blend_mode", {0}, K},
        {"draw_set_blend_mode_ext", {5, 6}, K},
        {"draw_set_color_write_enable", {1, 1, 1, 1}, K},
        {"draw_set_colour_write_enable", {1, 1, 1, 1}, K},
        {"draw_set_alpha_test", {1}, K},
        {"draw_get_alpha_test", {}, A, 1},
        {"draw_set_alpha_test_ref_value", {100}, K},
        {"draw_get_alpha_test_ref_value", {}, A, 100},
        // Primitives.
        {"draw_point", {1, 1}, D},
        {"draw_line", {0, 0, 10, 10}, D},
        {"draw_line_width", {0, 0, 10, 10, 3}, D},
        {"draw_rectangle", {0, 0, 10, 10, 0}, D},
        {"draw_roundrect", {0, 0, 20, 20, 0}, D},
        {"draw_roundrect_ext", {0, 0, 20, 20, 5, 5, 1}, D},
        {"draw_triangle", {0, 0, 10, 0, 0, 10, 0}, D},
        {"draw_set_circle_precision", {8}, K},
        {"draw_circle", {20, 20, 5, 0}, D, 24},
        {"draw_ellipse", {0, 0, 20, 10, 0}, D, 24},
        {"draw_set_circle_precision", {24}, K},
        {"draw_arrow", {0, 0, 20, 0, 5}, D},
        {"draw_button", {0, 0, 20, 10, 1}, D},
        {"draw_healthbar", {0, 0, 20, 4, 50, 0, 255, double(0xFF00), 0, 1, 1}, D},
        {"draw_point_color", {1, 1, 255}, D},
        {"draw_point_colour", {1, 1, 255}, D},
        {"draw_line_color", {0, 0, 10, 10, 255, 0}, D},
        {"draw_line_colour", {0, 0, 10, 10, 255, 0}, D},
        {"draw_line_width_color", {0, 0, 10, 10, 3, 255, 0}, D},
        {"draw_line_width_colour", {0, 0, 10, 10, 3, 255, 0}, D},
        {"draw_rectangle_color", {0, 0, 10, 10, 1, 2, 3, 4, 0}, D},
        {"draw_rectangle_colour", {0, 0, 10, 10, 1, 2, 3, 4, 1}, D},
        {"draw_roundrect_color", {0, 0, 20, 20, 1, 2, 0}, D},
        {"draw_roundrect_colour", {0, 0, 20, 20, 1, 2, 1}, D},
        {"draw_roundrect_color_ext", {0, 0, 20, 20, 5, 5, 1, 2, 0}, D},
        {"draw_roundrect_colour_ext", {0, 0, 20, 20, 5, 5, 1, 2, 1}, D},
        {"draw_triangle_color", {0, 0, 10, 0, 0, 10, 1, 2, 3, 0}, D},
        {"draw_triangle_colour", {0, 0, 10, 0, 0, 10, 1, 2, 3, 1}, D},
        {"draw_circle_color", {20, 20, 5, 1, 2, 0}, D},
        {"draw_circle_colour", {20, 20, 5, 1, 2, 1}, D},
        {"draw_ellipse_color", {0, 0, 20, 10, 1, 2, 0}, D},
        {"draw_ellipse_colour", {0, 0, 20, 10, 1, 2, 1}, D},
        // User primitives: the vertices reach the batch at the end.
        {"draw_primitive_begin", {4}, K},
        {"draw_vertex", {0, 0}, K},
        {"draw_vertex_color", {10, 0, 255, 1}, K},
        {"draw_vertex_colour", {0, 10, 255, 1}, K},
        {"draw_primitive_end", {}, D, 3},
        {"draw_primitive_begin_texture", {5, t}, K},
        {"draw_vertex_texture", {0, 0, 0, 0}, K},
        {"draw_vertex_texture_color", {10, 0, 1, 0, 255, 1}, K},
        {"draw_vertex_texture_colour", {0, 10, 0, 1, 255, 1}, K},
        {"draw_vertex_texture", {10, 10, 1, 1}, K},
        {"draw_primitive_end", {}, D, 4},
        // Sprites.
        {"draw_self", {}, D},
        {"draw_sprite", {0, 0, 10, 10}, D},
        {"draw_sprite_ext", {0, 0, 10, 10, 1, 1, 30, double(0xFFFFFF), 1}, D},
        {"draw_sprite_pos", {0, 0, 0, 0, 8, 0, 8, 8, 0, 8, 1}, D},
        {"draw_sprite_stretched", {0, 0, 0, 0, 8, 8}, D},
        {"draw_sprite_stretched_ext", {0, 0, 0, 0, 8, 8, double(0xFFFFFF), 1}, D},
        {"draw_sprite_part", {0, 0, 0, 0, 2, 2, 10, 10}, D},
        {"draw_sprite_part_ext", {0, 0, 0, 0, 2, 2, 10, 10, 1, 1, double(0xFFFFFF), 1}, D},
        {"draw_sprite_general", {0, 0, 0, 0, 2, 2, 10, 10, 1, 1, 0, 1, 2, 3, 4, 1}, D},
        {"draw_sprite_tiled", {0, 0, 0, 0}, D},
        {"draw_sprite_tiled_ext", {0, 0, 0, 0, 2, 2, double(0xFFFFFF), 1}, D},
        // Text in the default font, which the first call makes (with its texture).
        {"draw_set_font", {-1}, K, 0, "Texture #"},
        {"draw_set_halign", {1}, K},
        {"draw_set_valign", {0}, K},
        {"string_width", {"ab"}, Does::Other},
        {"string_height", {"ab"}, Does::Other},
        {"string_width_ext", {"ab cd", -1, 10}, Does::Other},
        {"string_height_ext", {"ab cd", 20, 10}, Does::Other},
        {"draw_text", {10, 10, "ab"}, D, 12},
        {"draw_text_ext", {10, 10, "a\nb", -1, -1}, D, 12},
        {"draw_text_transformed", {10, 10, "ab", 2, 2, 30}, D, 12},
        {"draw_text_ext_transformed", {10, 10, "a b", 20, 100, 1, 1, 0}, D, 18},  // the space too
        {"draw_text_color", {10, 10, "ab", 1, 2, 3, 4, 1}, D, 8},
        {"draw_text_colour", {10, 10, "ab", 1, 2, 3, 4, 1}, D, 8},
        {"draw_text_transformed_color", {10, 10, "ab", 1, 1, 30, 1, 2, 3, 4, 1}, D, 8},
        {"draw_text_transformed_colour", {10, 10, "ab", 1, 1, 30, 1, 2, 3, 4, 1}, D, 8},
        {"draw_text_ext_color", {10, 10, "a\nb", -1, -1, 1, 2, 3, 4, 1}, D, 8},
        {"draw_text_ext_colour", {10, 10, "a\nb", -1, -1, 1, 2, 3, 4, 1}, D, 8},
        {"draw_text_ext_transformed_color", {10, 10, "a\nb", -1, -1, 1, 1, 30, 1, 2, 3, 4, 1}, D, 8},
        {"draw_text_ext_transformed_colour", {10, 10, "a\nb", -1, -1, 1, 1, 30, 1, 2, 3, 4, 1}, D, 8},
        {"draw_set_halign", {0}, K},
        // Backgrounds.
        {"draw_background", {0, 10, 10}, D},
        {"draw_background_ext", {0, 10, 10, 1, 1, 30, double(0xFFFFFF), 1}, D},
        {"draw_background_stretched", {0, 0, 0, 8, 8}, D},
        {"draw_background_stretched_ext", {0, 0, 0, 8, 8, double(0xFFFFFF), 1}, D},
        {"draw_background_part", {0, 0, 0, 2, 2, 10, 10}, D},
        {"draw_background_part_ext", {0, 0, 0, 2, 2, 10, 10, 1, 1, double(0xFFFFFF), 1}, D},
        {"draw_background_general", {0, 0, 0, 2, 2, 10, 10, 1, 1, 0, 1, 2, 3, 4, 1}, D},
        {"draw_background_tiled", {0, 0, 0}, D},
        {"draw_background_tiled_ext", {0, 0, 0, 2, 2, double(0xFFFFFF), 1}, D},
    };

    std::set<std::string> called;
    auto run = [&](const char* name, const std::vector<Arg>& given) {
        called.insert(name);
        return test_support::CallBuiltin(m_self.get(), m_self.get(), name, test_support::ArgValues(given),
                                         Real(12345.0));
    };

    for (const Call& c : calls) {
        SCOPED_TRACE(c.name);
        Graphics::Flush();
        m_device.console().lines.clear();
        RValue result = run(c.name, c.args);
        const int vertices = g_CurrentVertexCount;
        if (c.does == Does::Other) {
            RValue other = result;
            FREE_RValue(&other);
        } else if (c.does == Does::Answers) {
            EXPECT_EQ(result.val, c.value);
        } else {
            EXPECT_EQ(result.val, 12345.0);
            if (c.does == Does::Keeps) {
                EXPECT_EQ(vertices, 0);
            } else if (c.value == 0) {
                EXPECT_GT(vertices, 0);
            } else {
                EXPECT_EQ(vertices, c.value);
            }
        }
        if (c.says != nullptr) {
            EXPECT_TRUE(m_device.console().Contains(c.says)) << m_device.console().Text();
        } else {
            EXPECT_TRUE(m_device.console().lines.empty()) << m_device.console().Text();
        }
    }

    // No frame carries out the resets the display built-ins asked for.
    g_DoReset = 0;

    // Surfaces, texture values and corner ids are called through the table,
    // against their pixels and reports, in tests/render/surface_test.cpp;
    // the textures of sprite frames and fonts in the tests below; the legacy
    // tiles over a room in tests/room/tile_builtins_test.cpp.
    const std::set<std::string> textureNames = {
        "texture_exists", "texture_set_interpolation", "texture_set_interpolation_ext", "texture_set_blending",
        "texture_set_repeat", "texture_set_repeat_ext", "texture_get_width", "texture_get_height",
        "texture_preload", "texture_set_priority", "texture_global_scale", "texture_get_uvs",
        "sprite_get_texture", "font_get_texture", "background_get_texture", "sprite_get_uvs",
        "background_get_uvs", "font_get_uvs"};
    for (const Group& g : kGroups) {
        const std::string group = g.name;
        for (const auto& [name, count] : g.entries)
            if (group == "surfaces" || group == "shader corner ids" || group == "legacy tiles" ||
                textureNames.count(name))
                called.insert(name);
    }

    // The skeleton names are run through the table in
    // tests/draw/skeleton_builtins_test.cpp.
    for (const Group& g : kGroups)
        if (std::string(g.name) == "skeleton animation")
            for (const auto& entry : g.entries) called.insert(entry.first);

    // draw_path is run through the table in tests/world/path_builtins_test.cpp
    // and against its pixels in tests/draw/path_draw_test.cpp.
    called.insert("draw_path");
    // The shape and vector anti-aliasing names are run through the table in
    // tests/draw/vector_sprite_test.cpp.
    for (const char* name : {"collision_shape", "draw_shape", "draw_shape_string", "draw_enable_swf_aa",
                             "draw_set_swf_aa_level", "draw_get_swf_aa_level"})
        called.insert(name);

    // Every name of the area has a body that some test runs.
    for (int id = 0; id < the_numb; ++id)
        EXPECT_TRUE(called.count(the_functions[id].name)) << the_functions[id].name << " is run by no test";
}

// A sprite frame's texture is a value the texture built-ins take: the texel
// size is that of the frame's texture page; a negative frame is the one the
// calling instance shows, and frames wrap.
TEST_F(GraphicsOnDevice, SpriteFramesGiveTheirTexturePage)
{
    InitGraphicFunctions();
    InitShaderFunctions();  // the texel sizes
    // A second frame on an 8 x 2 page.
    const std::vector<uint32_t> pixels(16, 0xFFFFFFFFu);
    const int wide = GR_Texture_Create_And_Fill(8, 2, reinterpret_cast<const uint8_t*>(pixels.data()), 64);
    QXTPageEntry second{0, 0, 4, 2, 0, 0, 4, 2, 4, 2, static_cast<int16_t>(wide)};
    CSprite* sprite = Sprite_Data(0);
    sprite->m_frames.push_back(&second);
    sprite->m_numb = 2;
    m_self->i_imageindex = 1.75f;
    m_device.console().lines.clear();

    auto call = [&](const char* name, std::vector<RValue> args) {
        RValue result{};
        result.kind = VALUE_UNDEFINED;
        test_support::RunBuiltin(result, name, args, m_self.get(), m_self.get());
        return result;
    };
    auto number = [](double n) { return RValue{{n}, 0, VALUE_REAL}; };
    struct Case {
        int frame;
        double texelWidth, texelHeight;
    } const cases[] = {{0, 0.25, 0.25}, {1, 0.125, 0.5}, {2, 0.25, 0.25}, {-1, 0.125, 0.5}, {-3, 0.125, 0.5}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.frame);
        const RValue texture = call("sprite_get_texture", {number(0), number(c.frame)});
        EXPECT_EQ(KIND_RValue(&texture), VALUE_PTR);
        EXPECT_EQ(call("texture_get_texel_width", {texture}).val, c.texelWidth);
        EXPECT_EQ(call("texture_get_texel_height", {texture}).val, c.texelHeight);
    }
    EXPECT_TRUE(m_device.console().lines.empty()) << m_device.console().Text();

    // No sprite: reported, the result left as it was.
    const RValue missing = call("sprite_get_texture", {number(9), number(0)});
    EXPECT_EQ(KIND_RValue(&missing), VALUE_UNDEFINED);
    EXPECT_TRUE(m_device.console().Contains("Trying to get texture from non-existing sprite.")) << m_device.console().Text();

    // A sprite without frames has no texture.
    sprite->m_frames.clear();
    sprite->m_numb = 0;
    EXPECT_EQ(call("sprite_get_texture", {number(0), number(0)}).val, -1.0);
    GR_PageEntry_Forget(&second);
    GR_Texture_Free(wide);
}

// --- Texture coordinates, prefetching and flushing ------------------------------

// The graphics and resource areas on the device of GraphicsOnDevice, called
// with any values; results are kept as the bodies leave them.
class TextureBuiltins : public GraphicsOnDevice {
protected:
    void SetUp() override
    {
        GraphicsOnDevice::SetUp();
        InitGraphicFunctions();
        InitResourceFunctions();
        // A 64 x 32 page; on it a frame trimmed from 64 x 64 to 32 x 16,
        // drawn at (8, 24) of its frame, lying at (16, 8) on the page.
        const std::vector<uint32_t> pixels(64 * 32, 0xFFFFFFFFu);
        m_page = GR_Texture_Create_And_Fill(64, 32, reinterpret_cast<const uint8_t*>(pixels.data()), 64 * 32 * 4);
        m_trimmed = QXTPageEntry{16, 8, 32, 16, 8, 24, 32, 16, 64, 64, static_cast<int16_t>(m_page)};
        m_device.console().lines.clear();
    }
    void TearDown() override
    {
        GR_PageEntry_Forget(&m_trimmed);
        GR_Texture_Free(m_page);
        GraphicsOnDevice::TearDown();
    }

    RValue Call(const char* name, std::vector<RValue> args)
    {
        return test_support::CallBuiltin(m_self.get(), m_self.get(), name, std::move(args), Real(-12345.0));
    }
    double Number(const char* name, std::vector<RValue> args)
    {
        RValue result = Call(name, std::move(args));
        const double value = KIND_RValue(&result) == VALUE_REAL ? result.val : -12345.0;
        FREE_RValue(&result);
        return value;
    }
    // The numbers of an array result; empty for anything else.
    std::vector<double> Numbers(const char* name, std::vector<RValue> args)
    {
        RValue result = Call(name, std::move(args));
        std::vector<double> out;
        if (KIND_RValue(&result) == VALUE_ARRAY && result.pRefArray->rowCount == 1) {
            const ArrayRow& row = result.pRefArray->rows[0];
            for (int i = 0; i < row.length; ++i) out.push_back(row.cells[i].val);
        }
        FREE_RValue(&result);
        return out;
    }
    static RValue N(double n) { return Real(n); }
    static RValue S(const char* text) { return MakeStringValue(text); }
    // A one-dimensional array of the values given (taken over).
    static RValue A(std::vector<RValue> cells)
    {
        RValue array{};
        array.kind = VALUE_UNDEFINED;
        for (size_t i = 0; i < cells.size(); ++i) {
            SET_RValue(&array, &cells[i], static_cast<int>(i));
            FREE_RValue(&cells[i]);
        }
        return array;
    }
    bool Said(const std::string& text) { return m_device.console().Contains(text); }

    int m_page = -1;
    QXTPageEntry m_trimmed{};
};

TEST_F(TextureBuiltins, CoordinatesOfPageEntriesAndTextureIds)
{
    CSprite* sprite = Sprite_Data(0);
    sprite->m_frames.push_back(&m_trimmed);
    sprite->m_numb = 2;
    const int vector = Sprite_AddEmpty();
    Sprite_Data(vector)->m_kind = kSpriteVector;
    const int trimmedBackground = Background_AddEmpty();
    Background_Data(trimmedBackground)->m_pTPE = &m_trimmed;
    Font_Init();
    const int font = Font_Add("no_such_font.ttf", 12, false, false, 32, 127);
    ASSERT_GE(font, 0);
    m_device.console().lines.clear();

    // Left, top, right, bottom over the page's 64 x 32; the offsets; the
    // trimmed image's share of its frame.
    const std::vector<double> trimmed = {0.25, 0.25, 0.75, 0.75, 8, 24, 0.5, 0.25};
    const std::vector<double> whole = {0, 0, 1, 1, 0, 0, 1, 1};
    EXPECT_EQ(Numbers("sprite_get_uvs", {N(0), N(1)}), trimmed);
    EXPECT_EQ(Numbers("sprite_get_uvs", {N(0), N(-1)}), trimmed);  // frames wrap
    EXPECT_EQ(Numbers("sprite_get_uvs", {N(0), N(0)}), whole);     // the whole 4 x 4 page
    EXPECT_EQ(Numbers("background_get_uvs", {N(trimmedBackground), N(0)}), trimmed);
    // Background 0 owns its pixels: its local entry covers its texture.
    EXPECT_EQ(Numbers("background_get_uvs", {N(0), N(0)}), whole);
    // A font without a page entry names its texture id; with one, the
    // entry's rectangle.
    EXPECT_EQ(Numbers("font_get_uvs", {N(font), N(0)}), (std::vector<double>{0, 0, 1, 1}));
    Font_Data(font)->m_pTPE = &m_trimmed;
    EXPECT_EQ(Numbers("font_get_uvs", {N(font), N(0)}), (std::vector<double>{0.25, 0.25, 0.75, 0.75}));
    Font_Data(font)->m_pTPE = nullptr;
    EXPECT_TRUE(m_device.console().lines.empty()) << m_device.console().Text();

    // background_get_texture names the entry, as a value texture_get_uvs takes.
    RValue texture = Call("background_get_texture", {N(trimmedBackground)});
    ASSERT_EQ(KIND_RValue(&texture), VALUE_PTR);
    ASSERT_GE(texture.v64, int64_t{kPageEntryHandleBase});
    EXPECT_EQ(GR_PageEntry_Get(static_cast<int>(texture.v64 - kPageEntryHandleBase)), &m_trimmed);
    EXPECT_EQ(Numbers("texture_get_uvs", {texture}), trimmed);

    // Missing ids and vector sprites are reported; the result stays as it was.
    struct Refused {
        const char* name;
        double id;
        const char* says;
    } const refused[] = {
        {"sprite_get_uvs", 9, "Trying to get texture from non-existing sprite."},
        {"sprite_get_uvs", double(vector), "sprite_get_uvs: not supported for vector sprites"},
        {"background_get_uvs", 9, "Trying to get texture from non-existing background."},
        {"background_get_texture", 9, "Trying to get texture from non-existing background."},
        {"font_get_uvs", 9, "trying to get texture from non-existing font"},
    };
    for (const Refused& r : refused) {
        SCOPED_TRACE(r.name);
        m_device.console().lines.clear();
        EXPECT_EQ(Number(r.name, {N(r.id), N(0)}), -12345.0);
        EXPECT_TRUE(Said(r.says)) << m_device.console().Text();
    }
    FINALIZE_Font_Main();
}

// A texture value kept after its background is deleted names nothing: the
// background's own page entry left the table when it was freed.
TEST_F(TextureBuiltins, AValueOfAFreedPageEntryNamesNothing)
{
    RValue texture = Call("background_get_texture", {N(0)});
    ASSERT_EQ(KIND_RValue(&texture), VALUE_PTR);
    ASSERT_GE(texture.v64, int64_t{kPageEntryHandleBase});
    const int index = static_cast<int>(texture.v64 - kPageEntryHandleBase);
    EXPECT_EQ(GR_PageEntry_Get(index), Background_Data(0)->m_pTPE);
    EXPECT_EQ(Number("background_delete", {N(0)}), 1.0);
    EXPECT_EQ(GR_PageEntry_Get(index), nullptr);
    EXPECT_EQ(Numbers("texture_get_uvs", {texture}), (std::vector<double>{0, 0, 1, 1, 0, 0, 1, 1}));
    // A new entry never takes the old one's index.
    const int again = Background_AddEmpty();
    const std::vector<uint32_t> pixels(4, 0xFFFFFFFFu);
    Background_Data(again)->LoadFromData(reinterpret_cast<const uint8_t*>(pixels.data()), 2, 2, false, false, false,
                                        true);
    RValue fresh = Call("background_get_texture", {N(again)});
    EXPECT_NE(fresh.v64, texture.v64);
}

// Flushing drops the GL objects of a resource's textures, which the next
// draw makes again; prefetching has nothing to upload. Missing ids are
// reported and skipped, a vector sprite ends the call with -1.
TEST_F(TextureBuiltins, PrefetchAndFlushOfSpritesAndBackgrounds)
{
    const int vector = Sprite_AddEmpty();
    Sprite_Data(vector)->m_kind = kSpriteVector;
    const Texture* frame = GR_Texture_Get(m_texture);
    const Texture* background = GR_Texture_Get(Background_Data(0)->m_textureId);
    ASSERT_NE(background, nullptr);
    auto drawBoth = [&] {
        Number("draw_sprite", {N(0), N(0), N(20), N(20)});
        Number("draw_background", {N(0), N(40), N(40)});
        Graphics::Flush();
    };
    drawBoth();
    ASSERT_NE(frame->m_glTexture, kNoGLName);
    ASSERT_NE(background->m_glTexture, kNoGLName);

    EXPECT_EQ(Number("sprite_flush", {N(0)}), 0.0);
    EXPECT_EQ(frame->m_glTexture, kNoGLName);
    EXPECT_NE(background->m_glTexture, kNoGLName);
    EXPECT_EQ(Number("background_flush", {N(0)}), 0.0);
    EXPECT_EQ(background->m_glTexture, kNoGLName);
    EXPECT_TRUE(m_device.console().lines.empty()) << m_device.console().Text();
    // Drawn again from their pixels.
    Number("draw_clear", {N(0)});
    drawBoth();
    EXPECT_EQ(m_device.gl().ReadPixel(21, 63 - 21), 0xFFFFFFFFu);
    EXPECT_EQ(m_device.gl().ReadPixel(41, 63 - 41), 0xFFFFFFFFu);

    // The array forms: a text and a missing id are reported and skipped,
    // the valid ids flushed.
    m_device.console().lines.clear();
    EXPECT_EQ(Number("sprite_flush_multi", {A({S("spr"), N(9), N(0)})}), 0.0);
    EXPECT_EQ(m_device.console().lines, (std::vector<std::string>{"sprite_flush_multi: array entry 0 has wrong type\n",
                                                                  "sprite_flush_multi: Sprite id 9 not found\n"}));
    EXPECT_EQ(frame->m_glTexture, kNoGLName);
    drawBoth();
    m_device.console().lines.clear();
    EXPECT_EQ(Number("background_flush_multi", {A({N(0), S("bg"), N(7)})}), 0.0);
    EXPECT_EQ(m_device.console().lines,
              (std::vector<std::string>{"background_flush_multi: array entry 1 has wrong type\n",
                                        "background_flush_multi: Background id 7 not found\n"}));
    EXPECT_EQ(background->m_glTexture, kNoGLName);

    // Every line of the single and array forms, with the result.
    RValue table = A({N(1), N(2)});
    RValue below = N(3);
    SET_RValue(&table, &below, ARRAY_ROW_STRIDE);  // a second row
    struct Case {
        const char* name;
        RValue arg;
        double result;
        std::vector<std::string> lines;
    };
    std::vector<Case> cases;
    cases.push_back({"sprite_prefetch", N(0), 0, {}});
    cases.push_back({"sprite_prefetch", N(9), 0, {"sprite_prefetch: Sprite id 9 not found\n"}});
    cases.push_back({"sprite_prefetch", N(vector), -1,
                     {"sprite_prefetch: not supported for vector sprites (sprite id " + std::to_string(vector) + ")\n"}});
    cases.push_back({"sprite_flush", N(9), 0, {"sprite_flush: Sprite id 9 not found\n"}});
    cases.push_back({"sprite_flush", N(vector), -1,
                     {"sprite_flush: not supported for vector sprites (sprite id " + std::to_string(vector) + ")\n"}});
    cases.push_back({"background_prefetch", N(0), 0, {}});
    cases.push_back({"background_prefetch", N(7), 0, {"background_prefetch: Background id 7 not found\n"}});
    cases.push_back({"background_flush", N(7), 0, {"background_flush: Background id 7 not found\n"}});
    cases.push_back({"sprite_prefetch_multi", A({N(0), N(9)}), 0, {"sprite_prefetch_multi: Sprite id 9 not found\n"}});
    // A vector sprite ends the walk: the text after it is never looked at.
    cases.push_back({"sprite_prefetch_multi", A({N(vector), S("x")}), -1,
                     {"sprite_prefetch_multi: not supported for vector sprites (sprite id " + std::to_string(vector) +
                      ")\n"}});
    cases.push_back({"sprite_flush_multi", N(0), -1, {"sprite_flush_multi: parameter should be array of sprite indices\n"}});
    cases.push_back({"sprite_prefetch_multi", table, -1, {"sprite_prefetch_multi: array parameter invalid\n"}});
    cases.push_back({"background_prefetch_multi", S("bg"), -1,
                     {"background_prefetch_multi: parameter should be array of sprite indices\n"}});
    cases.push_back({"background_prefetch_multi", A({N(7), N(0)}), 0,
                     {"background_prefetch_multi: Background id 7 not found\n"}});
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_device.console().lines.clear();
        EXPECT_EQ(Number(c.name, {c.arg}), c.result);
        EXPECT_EQ(m_device.console().lines, c.lines);
    }

    // Textures are not cached by size here: the cache and page-entry
    // built-ins answer 0.
    EXPECT_EQ(Number("sprite_set_cache_size", {N(0), N(4)}), 0.0);
    EXPECT_EQ(Number("sprite_set_cache_size_ext", {N(0), N(0), N(4)}), 0.0);
    EXPECT_EQ(Number("sprite_get_tpe", {N(0), N(0)}), 0.0);
}

}  // namespace
