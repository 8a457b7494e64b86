// The 3D and GPU area through the function table on a real headless Mesa
// device: the names each data format registers, matrices against values
// computed here, the transform and matrix stacks, lights and fog, and the
// gpu_* render states read back and seen in drawn pixels.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "builtin_call.h"
#include "code/error.h"
#include "code/function_table.h"
#include "data/ds_map.h"
#include "data/ds_services.h"
#include "graphics_device.h"
#include "recording_console.h"
#include "render/builtin_shaders.h"
#include "render/builtins_3d.h"
#include "render/colour.h"
#include "render/graphics.h"
#include "render/lights.h"
#include "render/mode_3d.h"
#include "render/render_states.h"
#include "render/texture.h"
#include "render/vertex_batch.h"
#include "value/array.h"
#include "value/game_format.h"
#include "value/rvalue.h"

namespace {

using test_support::PackRGBA;

// One argument: a number or an array of numbers.
struct Arg {
    // The constructors are implicit, so a braced list can mix matrices and numbers, as in {m, 0,
    // 0, 0}.
    Arg(double n) : number(n) {}
    Arg(int n) : number(n) {}
    Arg(std::vector<double> a) : array(std::move(a)), isArray(true) {}
    double number = 0;
    std::vector<double> array;
    bool isArray = false;
};

// Calls built-ins by name as a script would. The function table, the format flag and the error
// hooks are process-wide, so SetUp and TearDown put them in a known state around each test. Call
// keeps its result in m_result, and Number and Array turn that into plain C++ values.
class Area3D : public ::testing::Test {
protected:
    void SetUp() override
    {
        // With std::exit in this hook a script error could end the whole test process; the
        // recording function returns instead. TearDown puts std::exit back.
        g_pfnErrorExit = &test_support::RecordExit;
        g_fNoErrorWindow = true;
        aborterror = false;
        test_support::ExitStatuses().clear();
    }
    void TearDown() override
    {
        FINALIZE_Code_Function();
        g_isOrvex = false;
        g_pfnErrorExit = std::exit;
        g_fNoErrorWindow = false;
        aborterror = false;
    }

    void Register(bool layerFormat)
    {
        // The table is emptied first so that names of the other format do not linger. The flag has
        // to be set before Init3DFunctions, because it decides which names are registered.
        FINALIZE_Code_Function();
        g_isOrvex = layerFormat;
        Init3DFunctions();
    }

    static bool Known(const char* name)
    {
        int id = -1;
        return Code_Function_Find(name, &id);
    }

    // Calls a registered built-in; the result stays in m_result.
    void Call(const char* name, const std::vector<Arg>& in = {})
    {
        std::vector<RValue> args(in.size());
        for (size_t i = 0; i < in.size(); ++i) {
            // The slot must hold a valid value before SET_RValue works on it. Storing elements by
            // index then turns it into an array; an empty vector stores nothing and leaves the
            // argument undefined.
            SET_Undefined(&args[i]);
            if (!in[i].isArray) {
                args[i].val = in[i].number;
                args[i].flags = 0;
                args[i].kind = VALUE_REAL;
                continue;
            }
            for (size_t j = 0; j < in[i].array.size(); ++j) {
                RValue n;
                n.val = in[i].array[j];
                n.flags = 0;
                n.kind = VALUE_REAL;
                SET_RValue(&args[i], &n, static_cast<int>(j));
            }
        }
        // The previous result is released here, so anything read from m_result holds just until
        // the next Call. Array copies the numbers out for that reason.
        FREE_RValue(&m_result);
        SET_Undefined(&m_result);
        const bool ran = test_support::RunBuiltin(m_result, name, args);
        // The arguments are freed before the ASSERT, which returns from Call on failure and would
        // otherwise leave them allocated.
        for (RValue& a : args) FREE_RValue(&a);
        ASSERT_TRUE(ran) << name;
    }
    double Number(const char* name, const std::vector<Arg>& in = {})
    {
        Call(name, in);
        // A result that is not a real comes back as -12345, a value no test here expects, so a
        // wrong kind shows up as a failed comparison.
        return KIND_RValue(&m_result) == VALUE_REAL ? m_result.val : -12345.0;
    }
    std::vector<double> Array(const char* name, const std::vector<Arg>& in = {})
    {
        Call(name, in);
        std::vector<double> out;
        // A result that is not an array gives an empty vector, which then fails on its size in
        // ExpectNear or in a comparison with a filled vector. For an array, row 0 alone is read.
        if (KIND_RValue(&m_result) != VALUE_ARRAY) return out;
        const ArrayRow& row = m_result.pRefArray->rows[0];
        for (int i = 0; i < row.length; ++i) out.push_back(row.cells[i].val);
        return out;
    }

    // Starting as undefined gives the first Call, and the destructor if no Call was made, a valid
    // value to free.
    RValue m_result = [] {
        RValue v;
        SET_Undefined(&v);
        return v;
    }();

public:
    ~Area3D() override { FREE_RValue(&m_result); }
};

// --- Registration -------------------------------------------------------------------

const std::vector<std::pair<const char*, int>> kOlderOnly = {
    {"d3d_start", 0}, {"d3d_end", 0}, {"d3d_set_perspective", 1}, {"d3d_set_hidden", 1}, {"d3d_set_depth", 1},
    {"d3d_set_shading", 1}, {"d3d_set_fog", 4}, {"d3d_set_culling", 1}, {"d3d_set_zwriteenable", 1},
    {"d3d_primitive_begin", 1}, {"d3d_primitive_begin_texture", 2}, {"d3d_primitive_end", 0}, {"d3d_vertex", 3},
    {"d3d_vertex_color", 5}, {"d3d_vertex_colour", 5}, {"d3d_vertex_texture", 5}, {"d3d_vertex_texture_color", 7},
    {"d3d_vertex_texture_colour", 7}, {"d3d_vertex_normal", 6}, {"d3d_vertex_normal_color", 8},
    {"d3d_vertex_normal_colour", 8}, {"d3d_vertex_normal_texture", 8}, {"d3d_vertex_normal_texture_color", 10},
    {"d3d_vertex_normal_texture_colour", 10}, {"d3d_draw_block", 9}, {"d3d_draw_cylinder", 11},
    {"d3d_draw_cone", 11}, {"d3d_draw_ellipsoid", 10}, {"d3d_draw_wall", 9}, {"d3d_draw_floor", 9},
    {"d3d_set_projection", 9}, {"d3d_set_projection_ext", 13}, {"d3d_set_projection_ortho", 5},
    {"d3d_set_projection_perspective", 5}, {"d3d_transform_set_identity", 0}, {"d3d_transform_set_translation", 3},
    {"d3d_transform_set_scaling", 3}, {"d3d_transform_set_rotation_x", 1}, {"d3d_transform_set_rotation_y", 1},
    {"d3d_transform_set_rotation_z", 1}, {"d3d_transform_set_rotation_axis", 4},
    {"d3d_transform_add_translation", 3}, {"d3d_transform_add_scaling", 3}, {"d3d_transform_add_rotation_x", 1},
    {"d3d_transform_add_rotation_y", 1}, {"d3d_transform_add_rotation_z", 1}, {"d3d_transform_add_rotation_axis", 4},
    {"d3d_transform_stack_clear", 0}, {"d3d_transform_stack_empty", 0}, {"d3d_transform_stack_push", 0},
    {"d3d_transform_stack_pop", 0}, {"d3d_transform_stack_top", 0}, {"d3d_transform_stack_discard", 0},
    {"d3d_transform_vertex", 3}, {"d3d_model_create", 0}, {"d3d_model_destroy", 1}, {"d3d_model_clear", 1},
    {"d3d_model_load", 2}, {"d3d_model_save", 2}, {"d3d_model_load_buffer", 2}, {"d3d_model_save_buffer", 2},
    {"d3d_model_draw", 5}, {"d3d_model_primitive_begin", 2}, {"d3d_model_primitive_end", 1},
    {"d3d_model_vertex", 4}, {"d3d_model_vertex_color", 6}, {"d3d_model_vertex_colour", 6},
    {"d3d_model_vertex_texture", 6}, {"d3d_model_vertex_texture_color", 8}, {"d3d_model_vertex_texture_colour", 8},
    {"d3d_model_vertex_normal", 7}, {"d3d_model_vertex_normal_color", 9}, {"d3d_model_vertex_normal_colour", 9},
    {"d3d_model_vertex_normal_texture", 9}, {"d3d_model_vertex_normal_texture_color", 11},
    {"d3d_model_vertex_normal_texture_colour", 11}, {"d3d_model_block", 9}, {"d3d_model_cylinder", 11},
    {"d3d_model_cone", 11}, {"d3d_model_ellipsoid", 10}, {"d3d_model_wall", 9}, {"d3d_model_floor", 9},
    {"d3d_light_define_ambient", 1}, {"d3d_light_define_direction", 5}, {"d3d_light_define_point", 6},
    {"d3d_light_enable", 2}, {"d3d_set_lighting", 1}, {"Quix_EnableAlphaBlend", 1}, {"draw_enable_alphablend", 1},
};

// These names exist in both formats. The older format registers them after its own names, the
// newer one ahead of its own, and the order in this table is the order of their ids.
const std::vector<std::pair<const char*, int>> kBoth = {
    {"matrix_get", 1}, {"matrix_set", 2}, {"matrix_build_identity", 0}, {"matrix_build", 9},
    {"matrix_build_lookat", 9}, {"matrix_build_projection_ortho", 4}, {"matrix_build_projection_perspective", 4},
    {"matrix_build_projection_perspective_fov", 4}, {"matrix_multiply", 2}, {"matrix_transform_vertex", 4},
    {"frustum_build", 0}, {"frustum_test_sphere", 4}, {"draw_texture_flush", 0}, {"draw_flush", 0},
};

// A count of -1 goes with names that take more than one form of call: gpu_set_fog is called below
// with four numbers and also with one array.
const std::vector<std::pair<const char*, int>> kNewerOnly = {
    {"matrix_stack_push", 0}, {"matrix_stack_pop", 0}, {"matrix_stack_set", 1}, {"matrix_stack_clear", 0},
    {"matrix_stack_top", 0}, {"matrix_stack_is_empty", 0}, {"gpu_set_blendenable", 1}, {"gpu_set_ztestenable", 1},
    {"gpu_set_zfunc", 1}, {"gpu_set_zwriteenable", 1}, {"gpu_set_fog", -1}, {"gpu_set_cullmode", 1},
    {"gpu_set_blendmode", 1}, {"gpu_set_blendmode_ext", -1}, {"gpu_set_blendmode_ext_sepalpha", -1},
    {"gpu_set_colorwriteenable", -1}, {"gpu_set_colourwriteenable", -1}, {"gpu_set_alphatestenable", 1},
    {"gpu_set_alphatestref", 1}, {"gpu_set_alphatestfunc", 1}, {"gpu_set_texfilter", 1},
    {"gpu_set_texfilter_ext", 2}, {"gpu_set_texrepeat", 1}, {"gpu_set_texrepeat_ext", 2},
    {"gpu_set_tex_filter", 1}, {"gpu_set_tex_filter_ext", 2}, {"gpu_set_tex_repeat", 1},
    {"gpu_set_tex_repeat_ext", 2}, {"gpu_set_tex_mip_filter", 1}, {"gpu_set_tex_mip_filter_ext", 2},
    {"gpu_set_tex_mip_bias", 1}, {"gpu_set_tex_mip_bias_ext", 2}, {"gpu_set_tex_min_mip", 1},
    {"gpu_set_tex_min_mip_ext", 2}, {"gpu_set_tex_max_mip", 1}, {"gpu_set_tex_max_mip_ext", 2},
    {"gpu_set_tex_max_aniso", 1}, {"gpu_set_tex_max_aniso_ext", 2}, {"gpu_set_tex_mip_enable", 1},
    {"gpu_set_tex_mip_enable_ext", 2}, {"gpu_get_blendenable", 0}, {"gpu_get_ztestenable", 0},
    {"gpu_get_zfunc", 0}, {"gpu_get_zwriteenable", 0}, {"gpu_get_fog", 0}, {"gpu_get_cullmode", 0},
    {"gpu_get_blendmode", 0}, {"gpu_get_blendmode_ext", 0}, {"gpu_get_blendmode_ext_sepalpha", 0},
    {"gpu_get_blendmode_src", 0}, {"gpu_get_blendmode_dest", 0}, {"gpu_get_blendmode_srcalpha", 0},
    {"gpu_get_blendmode_destalpha", 0}, {"gpu_get_colorwriteenable", 0}, {"gpu_get_colourwriteenable", 0},
    {"gpu_get_alphatestenable", 0}, {"gpu_get_alphatestref", 0}, {"gpu_get_alphatestfunc", 0},
    {"gpu_get_texfilter", 0}, {"gpu_get_texfilter_ext", 1}, {"gpu_get_texrepeat", 0},
    {"gpu_get_texrepeat_ext", 1}, {"gpu_get_tex_filter", 0}, {"gpu_get_tex_filter_ext", 1},
    {"gpu_get_tex_repeat", 0}, {"gpu_get_tex_repeat_ext", 1}, {"gpu_get_tex_mip_filter", 0},
    {"gpu_get_tex_mip_filter_ext", 1}, {"gpu_get_tex_mip_bias", 0}, {"gpu_get_tex_mip_bias_ext", 1},
    {"gpu_get_tex_min_mip", 0}, {"gpu_get_tex_min_mip_ext", 1}, {"gpu_get_tex_max_mip", 0},
    {"gpu_get_tex_max_mip_ext", 1}, {"gpu_get_tex_max_aniso", 1}, {"gpu_get_tex_max_aniso_ext", 2},
    {"gpu_get_tex_mip_enable", 0}, {"gpu_get_tex_mip_enable_ext", 1}, {"gpu_push_state", 0},
    {"gpu_pop_state", 0}, {"gpu_get_state", 0}, {"gpu_set_state", 1}, {"draw_light_define_ambient", 1},
    {"draw_light_define_direction", 5}, {"draw_light_define_point", 6}, {"draw_light_enable", 2},
    {"draw_set_lighting", 1}, {"draw_light_get_ambient", 0}, {"draw_light_get", 1}, {"draw_get_lighting", 0},
};

// The names of one format in order, consecutive ids, with their counts.
void ExpectRegistered(const std::vector<std::vector<std::pair<const char*, int>>>& runs)
{
    // The id of the first name is not fixed in advance. It sets the base, and from then on each
    // name must have the id of the one before it plus 1, also across the step from one table to
    // the next.
    int expected = -1;
    for (const auto& run : runs) {
        for (const auto& [name, count] : run) {
            int id = -1;
            ASSERT_TRUE(Code_Function_Find(name, &id)) << name;
            if (expected >= 0) {
                EXPECT_EQ(id, expected) << name;
            }
            expected = id + 1;
            // A count of -99 appears in no table, so a lookup that fails to write argc is noticed.
            int argc = -99;
            TRoutine routine = nullptr;
            Code_Function_GET_the_function(id, nullptr, &routine, &argc, nullptr);
            EXPECT_EQ(argc, count) << name;
            EXPECT_NE(routine, nullptr) << name;
        }
    }
}

TEST_F(Area3D, EachDataFormatRegistersItsNamesInOrder)
{
    // The tables hold 89, 14 and 90 names. The older format therefore registers 89 + 14 = 103 and
    // the newer 14 + 90 = 104, the two totals checked below. A name added to one table changes
    // these numbers too.
    ASSERT_EQ(kOlderOnly.size() + kBoth.size() + kNewerOnly.size(), 193u);
    Register(false);
    ExpectRegistered({kOlderOnly, kBoth});
    EXPECT_EQ(the_numb, 103);
    for (const char* name : {"matrix_stack_push", "gpu_set_fog", "draw_light_get"}) EXPECT_FALSE(Known(name)) << name;

    // Cleared so that the check further down proves that registering the newer format sets the
    // drawing colour to opaque white.
    Draw_Color = 0;
    Register(true);
    ExpectRegistered({kBoth, kNewerOnly});
    EXPECT_EQ(the_numb, 104);
    for (const char* name : {"d3d_start", "d3d_set_fog", "draw_enable_alphablend"})
        EXPECT_FALSE(Known(name)) << name;
    EXPECT_EQ(Draw_Color, 0xFFFFFFFFu);
    EXPECT_EQ(Array("matrix_stack_top"), Array("matrix_build_identity"));
}

TEST_F(Area3D, SpellingsShareOneBody)
{
    Register(false);
    const auto same = [](const char* a, const char* b) {
        const TRoutine ra = test_support::BuiltinRoutine(a);
        // Two null routines would compare equal, so the first one has to be non-null for the pair
        // to count.
        return ra != nullptr && ra == test_support::BuiltinRoutine(b);
    };
    EXPECT_TRUE(same("d3d_vertex_color", "d3d_vertex_colour"));
    EXPECT_TRUE(same("Quix_EnableAlphaBlend", "draw_enable_alphablend"));
    Register(true);
    EXPECT_TRUE(same("gpu_set_texfilter", "gpu_set_tex_filter"));
    EXPECT_TRUE(same("gpu_get_texrepeat_ext", "gpu_get_tex_repeat_ext"));
    EXPECT_TRUE(same("gpu_set_colorwriteenable", "gpu_set_colourwriteenable"));
}

// --- Matrices, against values computed here -------------------------------------

class Matrices3D : public Area3D {
protected:
    // Adds an open device to the base fixture and starts with the newer format's names. Tests of
    // the d3d_ functions call Register(false) themselves, which replaces the whole table.
    void SetUp() override
    {
        Area3D::SetUp();
        m_device = std::make_unique<test_support::DeviceOn>(64, 64);
        ASSERT_TRUE(m_device->open());
        Register(true);
    }
    void TearDown() override
    {
        // The matrix stack and the world matrix outlive a test, so both are reset here while the
        // device is still open. A world matrix left behind would move what later tests draw.
        GR_3D_Transform_Stack_Clear();
        qxMatrix id;
        qxMatrix::SetIdentity(id);
        Graphics::SetMatrix(MATRIX_WORLD, id);
        m_device.reset();
        Area3D::TearDown();
    }
    // Returns the errors among the lines gathered since the console was last cleared. A test's
    // expected list therefore covers all of its calls up to that point, and an unexpected error
    // from an earlier call makes it fail too.
    std::vector<std::string> Errors() { return test_support::ErrorMessages(m_device->console().lines); }

    std::unique_ptr<test_support::DeviceOn> m_device;
};

void ExpectNear(const std::vector<double>& got, const std::vector<double>& want, double tolerance = 1e-5)
{
    // The size check has to stop the function, since the loop indexes got by the length of want.
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i) EXPECT_NEAR(got[i], want[i], tolerance) << "element " << i;
}

TEST_F(Matrices3D, LookAtOrthoAndPerspectiveMatchTheirDefinitions)
{
    // Looking from (1, 2, -5) at (1, 2, 0) with y up: the axes stay, the
    // eye goes to the origin (x' = x - 1, y' = y - 2, z' = z + 5).
    ExpectNear(Array("matrix_build_lookat", {1, 2, -5, 1, 2, 0, 0, 1, 0}),
               {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, -1, -2, 5, 1});
    // Looking down +x from the origin: x becomes depth, z becomes -x'.
    ExpectNear(Array("matrix_build_lookat", {0, 0, 0, 3, 0, 0, 0, 1, 0}),
               {0, 0, 1, 0, 0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 0, 1});
    // Ortho w x h, depth zn..zf to 0..1: 2/w, 2/h, 1/(zf - zn), -zn/(zf - zn).
    ExpectNear(Array("matrix_build_projection_ortho", {200, 100, 1, 11}),
               {0.01, 0, 0, 0, 0, 0.02, 0, 0, 0, 0, 0.1, 0, 0, 0, -0.1, 1});
    // Perspective from the near plane's size: 2zn/w, 2zn/h, zf/(zf - zn),
    // w' = z, -zn*zf/(zf - zn).
    ExpectNear(Array("matrix_build_projection_perspective", {4, 2, 1, 3}),
               {0.5, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1.5, 1, 0, 0, -1.5, 0});
    // 90 degrees of view: cot(45) = 1 over the aspect.
    ExpectNear(Array("matrix_build_projection_perspective_fov", {90, 2, 1, 3}),
               {0.5, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1.5, 1, 0, 0, -1.5, 0});
    // The scale is 2zn/w, which a width of 0 would turn into a division by zero, so the call
    // reports an error instead. The check below also shows that the five builds above reported
    // none.
    Number("matrix_build_projection_perspective", {0, 2, 1, 3});
    EXPECT_EQ(Errors(), std::vector<std::string>{
                            "matrix_build_projection_perspective() - can't have width or height of zero"});
}

TEST_F(Matrices3D, BuiltMatricesTransformPointsAsComputedHere)
{
    // The nine arguments are a translation, three angles in degrees and three scales. The second
    // row fixes the order of rotation and scale: (0, 1, 0) turns to (1, 0, 0) and is then doubled
    // to (2, 0, 0), while scaling first would give (1, 0, 0).
    struct Case {
        std::vector<double> build;  // matrix_build's nine arguments
        std::vector<double> point;
        std::vector<double> image;
    } cases[] = {
        // 90 degrees about z, then twice as wide: (1, 0, 0) -> (0, -1, 0).
        {{0, 0, 0, 0, 0, 90, 2, 1, 1}, {1, 0, 0}, {0, -1, 0}},
        {{0, 0, 0, 0, 0, 90, 2, 1, 1}, {0, 1, 0}, {2, 0, 0}},
        // Translation alone.
        {{5, -3, 2, 0, 0, 0, 1, 1, 1}, {1, 1, 1}, {6, -2, 3}},
        // 90 degrees about x: m[9] = sin 90 takes z into y.
        {{0, 0, 0, 90, 0, 0, 1, 1, 1}, {0, 0, 1}, {0, 1, 0}},
    };
    for (const Case& c : cases) {
        // The numbers are passed one by one because a vector handed over whole would become a
        // single array argument.
        const std::vector<double> m = Array("matrix_build", {c.build[0], c.build[1], c.build[2], c.build[3],
                                                              c.build[4], c.build[5], c.build[6], c.build[7],
                                                              c.build[8]});
        ExpectNear(Array("matrix_transform_vertex", {m, c.point[0], c.point[1], c.point[2]}), c.image);
    }
    // a (translate by (1, 0, 0)) then b (scale by 2): (0, 0, 0) -> (2, 0, 0).
    const std::vector<double> a = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 1, 0, 0, 1};
    const std::vector<double> b = {2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 1};
    // The translation sits in elements 12 to 14, so points are row vectors and the left matrix
    // acts first: 0 + 1 = 1, times 2 = 2. With the operands swapped the origin would land on 0 * 2
    // + 1 = 1.
    const std::vector<double> ab = Array("matrix_multiply", {a, b});
    ExpectNear(Array("matrix_transform_vertex", {ab, 0, 0, 0}), {2, 0, 0});
}

TEST_F(Matrices3D, TransformVertexTakesOnlyAWholeMatrix)
{
    // A short array has no 16 elements to read: refused, no vector.
    Call("matrix_transform_vertex", {std::vector<double>{1, 0, 0, 0}, 1, 2, 3});
    EXPECT_EQ(KIND_RValue(&m_result), VALUE_UNDEFINED);
    EXPECT_EQ(Errors(), std::vector<std::string>{"Illegal matrix"});
    // The second case starts clean: without this the first message would still be in the list that
    // Errors returns.
    m_device->console().lines.clear();
    aborterror = false;
    Call("matrix_transform_vertex", {5, 1, 2, 3});
    EXPECT_EQ(Errors(), std::vector<std::string>{"Illegal argument type"});
}

TEST_F(Matrices3D, DeviceMatricesAndTheFrustum)
{
    const std::vector<double> view = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    // Lowered by hand to show which matrix raises it. Setting matrix 0, the view, must leave it
    // down; setting matrix 2, the world, must raise it.
    g_transRoomExtentsDirty = false;
    Call("matrix_set", {0, view});
    EXPECT_FALSE(g_transRoomExtentsDirty);
    // A width of 4, a height of 2 and a depth of 0 to 1 give the scales 2/4 = 0.5, 2/2 = 1 and
    // 1/(1 - 0) = 1. The visible box is x -2..2 and y -1..1.
    Call("matrix_set", {1, Array("matrix_build_projection_ortho", {4, 2, 0, 1})});
    ExpectNear(Array("matrix_get", {1}), {0.5, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1});
    // The planes come from the view and projection set above, so those calls have to be made
    // first.
    EXPECT_EQ(Number("frustum_build"), 0.0);
    // The left plane is x = -2.
    EXPECT_EQ(Number("frustum_test_sphere", {-1.5, 0, 0.5, 0}), 1.0);
    // The centre lies 0.5 outside the left plane. A radius of 0.4 does not reach it and one of 0.6
    // does, so a sphere that is partly inside counts as visible.
    EXPECT_EQ(Number("frustum_test_sphere", {-2.5, 0, 0.5, 0.4}), 0.0);
    EXPECT_EQ(Number("frustum_test_sphere", {-2.5, 0, 0.5, 0.6}), 1.0);
    Call("matrix_set", {2, Array("matrix_build_identity")});
    EXPECT_TRUE(g_transRoomExtentsDirty);
    Call("matrix_get", {3});
    EXPECT_EQ(Errors(), std::vector<std::string>{"Illegal matrix type"});
}

TEST_F(Matrices3D, TheMatrixStackMultipliesNewMatricesFirst)
{
    Call("matrix_stack_clear");
    EXPECT_EQ(Number("matrix_stack_is_empty"), 1.0);
    Call("matrix_stack_set", {Array("matrix_build", {0, 0, 0, 0, 0, 0, 2, 2, 2})});
    // The pushed matrix goes on the left of the current top, so it acts first: the origin moves to
    // 5 and is then doubled to 10. Multiplied the other way round the result would be 5.
    Call("matrix_stack_push", {Array("matrix_build", {5, 0, 0, 0, 0, 0, 1, 1, 1})});
    EXPECT_EQ(Number("matrix_stack_is_empty"), 0.0);
    ExpectNear(Array("matrix_transform_vertex", {Array("matrix_stack_top"), 0, 0, 0}), {10, 0, 0});
    Call("matrix_stack_pop");
    // This is one pop more than there were pushes. The top is then the identity and not the scale
    // that matrix_stack_set had put there.
    Call("matrix_stack_pop");
    ExpectNear(Array("matrix_stack_top"), Array("matrix_build_identity"));
    // Called without an argument here. kMatrixStackTop pushes fit without an error, and the next
    // one is refused with a message.
    for (int i = 0; i < kMatrixStackTop; ++i) Call("matrix_stack_push");
    EXPECT_TRUE(Errors().empty());
    Call("matrix_stack_push");
    EXPECT_EQ(Errors(), std::vector<std::string>{"matrix_stack_push() - stack is full"});
    Call("matrix_stack_clear");
}

TEST_F(Matrices3D, TheTransformStackSavesWorldMatrices)
{
    Register(false);
    // Translation, then a rotation applied after it: (0, 0, 0) -> (0, -10, 0).
    Call("d3d_transform_set_translation", {10, 0, 0});
    // The added rotation acts on the translated point. A turn of 90 degrees about z takes +x to
    // -y, so (10, 0, 0) becomes (0, -10, 0); with the rotation first the origin would end at (10,
    // 0, 0).
    Call("d3d_transform_add_rotation_z", {90});
    ExpectNear(Array("d3d_transform_vertex", {0, 0, 0}), {0, -10, 0}, 1e-4);
    // The axis form about z equals the z rotation.
    Call("d3d_transform_set_rotation_axis", {0, 0, 1, 90});
    const std::vector<double> axis = Array("matrix_get", {2});
    Call("d3d_transform_set_rotation_z", {90});
    ExpectNear(Array("matrix_get", {2}), axis);

    // The stack holds 51 world matrices. Each is a different translation, 0 to 50 along x, so the
    // pops below can tell which one came back. The 52nd push returns 0 and leaves the stack as it
    // was.
    for (int i = 0; i < 51; ++i) {
        Call("d3d_transform_set_translation", {double(i), 0, 0});
        ASSERT_EQ(Number("d3d_transform_stack_push"), 1.0) << i;
    }
    EXPECT_EQ(Number("d3d_transform_stack_push"), 0.0);
    // This reads the newest saved matrix without removing it, so the loop below can still pop all
    // 51.
    EXPECT_EQ(Number("d3d_transform_stack_top"), 1.0);
    ExpectNear(Array("d3d_transform_vertex", {0, 0, 0}), {50, 0, 0});
    // The matrices come back newest first, and each pop makes the saved one the world matrix,
    // which d3d_transform_vertex then applies to the origin.
    for (int i = 50; i >= 0; --i) {
        ASSERT_EQ(Number("d3d_transform_stack_pop"), 1.0) << i;
        ExpectNear(Array("d3d_transform_vertex", {0, 0, 0}), {double(i), 0, 0});
    }
    EXPECT_EQ(Number("d3d_transform_stack_pop"), 0.0);
    EXPECT_EQ(Number("d3d_transform_stack_empty"), 1.0);
}

TEST_F(Matrices3D, DepthAndModeFollowTheFormat)
{
    Register(false);
    g_isOrvex = false;
    // Outside 3D mode the depth does not follow the call and stays 0. Once d3d_start has run, a
    // depth that is too large is limited: 20000 becomes 16000.
    Call("d3d_set_depth", {500});
    EXPECT_EQ(GR_Depth, 0.0f);
    EXPECT_EQ(Number("d3d_start"), 1.0);
    Call("d3d_set_depth", {20000});
    EXPECT_EQ(GR_Depth, 16000.0f);
    EXPECT_EQ(Number("d3d_end"), 1.0);
    EXPECT_FALSE(GR_3DMode);
    // GR_Depth is process-wide, so it is put back for the tests that follow.
    GR_Depth = 0.0f;
}

// --- Lights and fog ---------------------------------------------------------------

TEST_F(Matrices3D, LightsAreKeptInBothForms)
{
    Register(true);
    EXPECT_EQ(Number("draw_light_get_ambient"), 4294967295.0);
    Call("draw_light_define_direction", {0, 0, 0, 2, 0x0000FF});
    // The elements are the enabled flag, the kind (0 directional, 1 point), three coordinates, the
    // range and the colour. The direction (0, 0, 2) is brought to unit length and reads back
    // negated as (0, 0, -1), while g_LightPos keeps +1. The colour 0x0000FF gains full alpha:
    // 0xFF0000FF = 4278190335.
    ExpectNear(Array("draw_light_get", {0}), {0, 0, -0.0, -0.0, -1, 1, 4278190335.0});
    EXPECT_NEAR(g_LightPos[0][2], 1.0f, 1e-6);
    EXPECT_EQ(g_LightRange[0], 1000000.0f);
    Call("draw_light_define_point", {1, 10, 20, 30, 0, 0xFFFFFF});
    EXPECT_EQ(Array("draw_light_get", {1}), (std::vector<double>{0, 1, 10, 20, 30, 0, 4294967295.0}));
    // A range of 0 is kept as 0.001 for the lighting but still reads back as the 0 that was given.
    EXPECT_EQ(g_LightRange[1], 0.001f);

    // A range beyond 16 bits arrives whole.
    Call("draw_light_define_point", {3, 0, 0, 0, 70000, 0xFFFFFF});
    EXPECT_EQ(g_LightRange[3], 70000.0f);
    EXPECT_EQ(Array("draw_light_get", {3})[5], 70000.0);

    for (int i : {0, 2}) Call("draw_light_define_direction", {i, 1, 0, 0, 0xFFFFFF});
    Call("draw_light_define_point", {5, 0, 0, 0, 10, 0xFFFFFF});
    for (int i : {0, 1, 2, 5}) Call("draw_light_enable", {i, 1});
    // 1 became a point light: directional 0, 2; points 1, 5.
    EXPECT_EQ(g_LightFlags, 0x27u);
    // This is the larger of the two counts of enabled lights, directional and point, not their
    // sum: 2 and 2 give 2. When light 1 turns directional the counts become 3 and 1, giving 3;
    // with it disabled they are 2 and 1, giving 2 again.
    EXPECT_EQ(g_MaxUsedLights, 2);
    Call("draw_light_define_direction", {1, 1, 0, 0, 0xFFFFFF});
    Call("draw_light_enable", {1, 1});
    EXPECT_EQ(g_MaxUsedLights, 3);
    Call("draw_light_enable", {1, 0});
    EXPECT_EQ(g_MaxUsedLights, 2);

    for (int bad : {8, -1}) Call("draw_light_enable", {bad, 1});
    EXPECT_EQ(Errors(), (std::vector<std::string>{"Light index out of range - must be between 0 and 7 (inclusive)",
                                                  "Light index out of range - must be between 0 and 7 (inclusive)"}));
    Call("draw_light_define_ambient", {double(0x808080)});
    // 0x808080 = 8421504: unlike a light's colour, the ambient reads back without an added alpha.
    EXPECT_EQ(Number("draw_light_get_ambient"), 8421504.0);
    Call("draw_set_lighting", {1});
    EXPECT_EQ(Number("draw_get_lighting"), 1.0);
    Call("draw_set_lighting", {0});
    EXPECT_EQ(Number("draw_get_lighting"), 0.0);
    // The lights and the ambient are process-wide. Left on, they would change the pixels of later
    // tests that turn lighting on.
    for (int i = 0; i < kMaxLights; ++i) Call("draw_light_enable", {i, 0});
    Call("draw_light_define_ambient", {4294967295.0});
}

TEST_F(Matrices3D, FogDistancesArriveWhole)
{
    Register(false);
    // The last two arguments are the near and far distances. Neither -100 nor 70000 would survive
    // being stored in 16 unsigned bits.
    Call("d3d_set_fog", {1, 0, -100, 70000});
    EXPECT_EQ(set_fog_far, 70000.0f);
    EXPECT_EQ(set_fog_near, -100.0f);
    Call("d3d_set_fog", {0, 0, 0, 0});
}

// A lit quad of the normal format, facing the viewer (normal (0, 0, -1)),
// drawn over the whole 64 x 64 window under an identity world.
void DrawLitQuad(uint32_t colour)
{
    // AllocVerts hands out room in the current batch, and the caller fills it in the layout it
    // asked for: Vertex36 for VF_PosNormalColourTex. The six vertices are two triangles that share
    // a diagonal.
    auto* v = static_cast<Vertex36*>(Graphics::AllocVerts(PR_TRIANGLELIST, nullptr, VF_PosNormalColourTex, 6));
    const float corners[6][2] = {{0, 0}, {64, 0}, {64, 64}, {0, 0}, {64, 64}, {0, 64}};
    for (int i = 0; i < 6; ++i) {
        // Zeroes the vertex first, so the fields not set below, such as the texture coordinates,
        // hold no leftovers from the buffer.
        v[i] = Vertex36{};
        v[i].x = corners[i][0];
        v[i].y = corners[i][1];
        v[i].z = 0.0f;
        v[i].nx = 0.0f;
        v[i].ny = 0.0f;
        v[i].nz = -1.0f;
        v[i].colour = colour;
    }
    Graphics::Flush();
}

TEST_F(Matrices3D, LightingAndFogGiveTheWorkedPixels)
{
    Register(true);
    // Port and area have the same size, so one room unit is one pixel and the 64 x 64 quad covers
    // the window.
    GR_D3D_Set_View_Port(0, 0, 64, 64);
    GR_D3D_Set_View_Area(0, 0, 64, 64, 0);
    // A light shining along +z onto a quad whose normal faces -z: the
    // light's full colour times the vertex colour, plus the ambient.
    // Grey vertices (128) under a light of (255, 128, 0) and an ambient of
    // (16, 32, 64): red 128 + 16 = 144, green 128 * 128/255 + 32 = 96,
    // blue 0 + 64 = 64.
    Call("draw_light_define_direction", {0, 0, 0, 1, double(0x0080FF)});
    Call("draw_light_enable", {0, 1});
    // Colours keep red in the low byte: 0x402010 is red 0x10 = 16, green 0x20 = 32 and blue 0x40 =
    // 64.
    Call("draw_light_define_ambient", {double(0x402010)});
    Call("draw_set_lighting", {1});
    DrawLitQuad(0xFF808080u);
    const uint32_t lit = m_device->gl().ReadPixel(32, 32);
    EXPECT_NEAR(lit & 0xFF, 144, 1);
    EXPECT_NEAR((lit >> 8) & 0xFF, 96, 1);
    EXPECT_NEAR((lit >> 16) & 0xFF, 64, 1);

    // Light from behind the quad: only the ambient.
    Call("draw_light_define_direction", {0, 0, 0, -1, double(0x0080FF)});
    DrawLitQuad(0xFF808080u);
    const uint32_t back = m_device->gl().ReadPixel(32, 32);
    EXPECT_NEAR(back & 0xFF, 16, 1);
    EXPECT_NEAR((back >> 8) & 0xFF, 32, 1);
    EXPECT_NEAR((back >> 16) & 0xFF, 64, 1);
    // Lighting goes off before the fog part, so the white quad is changed by the fog alone.
    Call("draw_set_lighting", {0});
    Call("draw_light_enable", {0, 0});
    Call("draw_light_define_ambient", {4294967295.0});

    // Linear fog over view depth: the 2D view stands 16000 in front of the
    // plane, so with start 15000 and end 17000 the quad is half fogged:
    // white and blue fog mix to (128, 128, 255).
    Call("gpu_set_fog", {1, double(0xFF0000), 15000, 17000});
    DrawLitQuad(0xFFFFFFFFu);
    const uint32_t fogged = m_device->gl().ReadPixel(32, 32);
    EXPECT_NEAR(fogged & 0xFF, 128, 1);
    EXPECT_NEAR((fogged >> 8) & 0xFF, 128, 1);
    EXPECT_EQ((fogged >> 16) & 0xFF, 255u);
    Call("gpu_set_fog", {0, 0, 0, 0});
}

// --- GPU states ---------------------------------------------------------------------

TEST_F(Matrices3D, AStateSnapshotRestoresAllNinetyEightKeys)
{
    const int map = static_cast<int>(Number("gpu_get_state"));
    ASSERT_GE(map, 0);
    const CDS_Map* snapshot = GetDsMap(map);
    ASSERT_NE(snapshot, nullptr);
    // 18 render states plus 8 stages with 10 sampler states each make 98 keys.
    EXPECT_EQ(snapshot->Size(), 98);

    // Every state the snapshot holds changed: all render keys and every
    // sampler state of every stage.
    const int render[] = {RS_AlphaBlendEnable, RS_DepthEnable, RS_DepthFunc, RS_DepthWriteEnable, RS_FogEnable,
                          RS_FogColour, RS_FogStart, RS_FogEnd, RS_CullMode, RS_SrcBlend, RS_DestBlend,
                          RS_SrcBlendAlpha, RS_DestBlendAlpha, RS_SeparateAlphaBlendEnable, RS_ColourWriteEnable,
                          RS_AlphaTestEnable, RS_AlphaRef, RS_AlphaFunc};
    uint32_t before[std::size(render)];
    uint32_t beforeSampler[8][10];
    for (size_t i = 0; i < std::size(render); ++i) {
        before[i] = g_States.GetRenderState(render[i]);
        // Adding to the saved value guarantees a difference in each state, so a key that
        // gpu_set_state skipped would show up. The changed values are never drawn with and need
        // not be valid.
        g_States.SetRenderState(render[i], before[i] + 3);
    }
    for (int s = 0; s < 8; ++s) {
        for (int k = 0; k < 10; ++k) {
            beforeSampler[s][k] = g_States.GetSamplerState(s, k);
            g_States.SetSamplerState(s, k, beforeSampler[s][k] + 1);
        }
    }
    Call("gpu_set_state", {map});
    for (size_t i = 0; i < std::size(render); ++i)
        EXPECT_EQ(g_States.GetRenderState(render[i]), before[i]) << "render state " << render[i];
    for (int s = 0; s < 8; ++s)
        for (int k = 0; k < 10; ++k)
            EXPECT_EQ(g_States.GetSamplerState(s, k), beforeSampler[s][k]) << "stage " << s << " state " << k;
    EXPECT_TRUE(Errors().empty());
    // gpu_get_state creates a new map for the caller, who has to destroy it.
    DestroyDsMap(map);

    // Single keys: a stage after the name, none (stage 0), out of range.
    const int one = CreateDsMap(3, "minfilter3", 0.0, static_cast<const char*>(nullptr), "mipmip", 2.5,
                                static_cast<const char*>(nullptr), "minfilter12", 0.0,
                                static_cast<const char*>(nullptr));
    // Set to 1 so that the 0 from the key "minfilter3" is a visible change. The key without a
    // number goes to stage 0, which the plain getter reads, and "minfilter12" names a stage beyond
    // 7 and is passed over without an error.
    g_States.SetSamplerState(3, SS_MinFilter, 1);
    Call("gpu_set_state", {one});
    EXPECT_EQ(g_States.GetSamplerState(3, SS_MinFilter), 0u);
    EXPECT_EQ(Number("gpu_get_tex_min_mip"), 2.5);
    DestroyDsMap(one);
    Call("gpu_set_state", {9999});
    EXPECT_EQ(Errors(), std::vector<std::string>{"gpu_set_state() - ds_map index is invalid"});
    g_States.Reset();
}

TEST_F(Matrices3D, GettersReadWhatSettersWrote)
{
    Call("gpu_set_blendmode", {1});
    EXPECT_EQ(Number("gpu_get_blendmode"), 1.0);
    // The pair 5 and 2 is what blend mode 1 stands for, so the getter recognises it. With separate
    // alpha factors 1 and 1 no simple mode fits, and it returns -1.
    Call("gpu_set_blendmode_ext", {5, 2});
    EXPECT_EQ(Number("gpu_get_blendmode"), 1.0);
    Call("gpu_set_blendmode_ext_sepalpha", {5, 2, 1, 1});
    EXPECT_EQ(Number("gpu_get_blendmode"), -1.0);
    Call("gpu_set_colourwriteenable", {1, 0, 1, 0});
    EXPECT_EQ(Array("gpu_get_colourwriteenable"), (std::vector<double>{1, 0, 1, 0}));
    Call("gpu_set_fog", {1, double(0x0000FF), 10, 20});
    // Turning fog off changes just the enabled flag. The distances 0 and 100 given here are
    // ignored, and the getter still reports 10 and 20 from the call before.
    Call("gpu_set_fog", {0, 255, 0, 100});
    const std::vector<double> fog = Array("gpu_get_fog");
    EXPECT_EQ(fog, (std::vector<double>{0, double(GR_Color_To_D3DColor(0x0000FF, 255)), 10, 20}));
    Call("gpu_set_fog", {std::vector<double>{1, 2, 3}});
    // Stages run from 0 to 7. The setter ignores stage 9 without an error, and the getters answer
    // with fixed values, 0 for the filter and -1 for the mip filter.
    Call("gpu_set_texfilter_ext", {9, 1});
    EXPECT_EQ(Number("gpu_get_texfilter_ext", {9}), 0.0);
    EXPECT_EQ(Number("gpu_get_tex_mip_filter_ext", {9}), -1.0);
    Call("gpu_set_tex_max_aniso", {0});
    EXPECT_TRUE(m_device->console().Contains("gpu_set_tex_max_aniso() - value must be between 1 and 16"));
    // The rejected 0 leaves the anisotropy at 16. Its message goes to the console but is not among
    // the errors, so the list below holds the fog message alone.
    EXPECT_EQ(Number("gpu_get_tex_max_aniso_ext", {3}), 16.0);
    EXPECT_EQ(Errors(), std::vector<std::string>{"gpu_set_fog() - invalid array (must be 4 values)"});
    g_States.Reset();
}

TEST_F(Matrices3D, StatesChangeWhatIsDrawn)
{
    GR_D3D_Set_View_Port(0, 0, 64, 64);
    GR_D3D_Set_View_Area(0, 0, 64, 64, 0);
    // A single white texel leaves the drawing colour unchanged, so the pixel depends on the
    // colour, the alpha and the states under test.
    const uint32_t white = 0xFFFFFFFFu;
    const int tex = GR_Texture_Create_And_Fill(1, 1, reinterpret_cast<const uint8_t*>(&white), 4);
    const auto draw = [&](uint32_t colour, float alpha) {
        GR_Texture_Draw_Stretched(tex, 0, 0, 64, 64, colour, alpha);
        Graphics::Flush();
        return m_device->gl().ReadPixel(32, 32);
    };
    // Clear colours: red in the low byte, alpha in the top one.
    const auto clear = [](uint32_t colour) { Graphics::Clear(colour, 1.0f, 0, CLEAR_COLOUR | CLEAR_DEPTH); };
    const auto near = [](uint32_t a, uint32_t b) {
        for (int i = 0; i < 4; ++i) {
            // The channels are compared as signed ints, since an unsigned difference would wrap
            // when the first is the smaller. One step either way is allowed for rounding.
            const int d = int((a >> (8 * i)) & 0xFF) - int((b >> (8 * i)) & 0xFF);
            if (d < -1 || d > 1) return false;
        }
        return true;
    };

    // Red at half alpha over a dark red (100) window unless said otherwise.
    struct Case {
        const char* what;
        std::vector<std::pair<const char*, std::vector<Arg>>> calls;
        uint32_t colour;
        float alpha;
        uint32_t expected;
    } cases[] = {
        // 255 * 127/255 + 100 * 128/255; alpha 127 * 127/255 + 255 * 128/255.
        {"normal blend", {{"gpu_set_blendmode", {0}}}, 0x0000FF, 0.5f, PackRGBA(177, 0, 0, 191)},
        // 255 * 127/255 + 100.
        {"additive blend", {{"gpu_set_blendmode", {1}}}, 0x0000FF, 0.5f, PackRGBA(227, 0, 0, 255)},
        {"no blending", {{"gpu_set_blendenable", {0}}}, 0x0000FF, 0.5f, PackRGBA(255, 0, 0, 127)},
        {"alpha test drops it", {{"gpu_set_alphatestenable", {1}}, {"gpu_set_alphatestref", {200}}}, 0x0000FF,
         0.5f, PackRGBA(100, 0, 0, 255)},
        {"alpha test keeps it", {{"gpu_set_alphatestenable", {1}}, {"gpu_set_alphatestref", {100}}}, 0x0000FF,
         0.5f, PackRGBA(177, 0, 0, 191)},
        {"green only", {{"gpu_set_colourwriteenable", {0, 1, 0, 0}}}, 0xFFFFFF, 1.0f, PackRGBA(100, 255, 0, 255)},
        // Depth is cleared to 1 and the 2D quad lies nearer: "greater" fails.
        {"z test greater", {{"gpu_set_ztestenable", {1}}, {"gpu_set_zfunc", {int(CMP_Greater)}}}, 0xFFFFFF, 1.0f,
         PackRGBA(100, 0, 0, 255)},
        {"z test less", {{"gpu_set_ztestenable", {1}}, {"gpu_set_zfunc", {int(CMP_Less)}}}, 0xFFFFFF, 1.0f,
         PackRGBA(255, 255, 255, 255)},
    };
    for (const Case& c : cases) {
        // The reset must come before the clear: in OpenGL the colour write mask applies to clears
        // too, so the "green only" state would keep the next case from clearing red. 0x64 in the
        // low byte is the red of 100.
        g_States.Reset();
        clear(0xFF000064u);
        for (const auto& [name, args] : c.calls) Call(name, args);
        const uint32_t got = draw(c.colour, c.alpha);
        EXPECT_TRUE(near(got, c.expected)) << c.what << ": got 0x" << std::hex << got;
    }

    // Culling one winding hides the quad, the other leaves it.
    uint32_t culled[2];
    const uint32_t modes[2] = {CULL_Clockwise, CULL_CounterClockwise};
    for (int i = 0; i < 2; ++i) {
        g_States.Reset();
        clear(0xFF000000u);
        Call("gpu_set_cullmode", {double(modes[i])});
        EXPECT_EQ(Number("gpu_get_cullmode"), double(modes[i]));
        culled[i] = draw(0xFFFFFF, 1.0f);
    }
    // Which mode hides the quad is left open. One of the two results has to be the cleared black
    // and the other the drawn white.
    EXPECT_NE(culled[0], culled[1]);
    EXPECT_TRUE(culled[0] == PackRGBA(0, 0, 0, 255) || culled[1] == PackRGBA(0, 0, 0, 255));
    EXPECT_TRUE(culled[0] == PackRGBA(255, 255, 255, 255) || culled[1] == PackRGBA(255, 255, 255, 255));
    g_States.Reset();
    GR_Texture_Free(tex);
}

}  // namespace
