// Script vertex formats and vertex buffers through the function table on a
// real headless Mesa device: a buffer in a custom format drawn as a list, a
// strip and a fan gives the pixels of the same triangles drawn with the
// primitive built-ins; format layout, the debug writers' checks, the bytes
// the writers store, the release writers' safety, frozen buffers, and
// buffers larger than the batch.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "builtin_call.h"
#include "code/error.h"
#include "code/function_table.h"
#include "draw/builtins_graphics.h"
#include "runtime/graphics_registration.h"
#include "graphics_device.h"
#include "recording_console.h"
#include "render/builtins_vertex.h"
#include "render/graphics.h"
#include "render/render_states.h"
#include "render/texture.h"
#include "render/vertex_batch.h"
#include "render/vertex_buffer.h"
#include "value/rvalue.h"

namespace {

using test_support::PackRGBA;

struct V {
    float x, y;
    uint32_t colour;  // 0xBBGGRR
    float u, v;
};

class VertexBuffers : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_pfnErrorExit = &test_support::RecordExit;
        g_fNoErrorWindow = true;
        aborterror = false;
        test_support::ExitStatuses().clear();
        m_device = std::make_unique<test_support::DeviceOn>(64, 64);
        ASSERT_TRUE(m_device->open()) << m_device->console().Text();
        InitGraphicFunctions();
        InitVertexFormats();
        InitBufferVertexFunctions();
        GR_D3D_Set_Texture_Interpolation(false);
        GR_D3D_Set_View_Port(0, 0, 64, 64);
        GR_D3D_Set_View_Area(0, 0, 64, 64, 0);
        // 2 x 2: white, yellow / cyan, magenta.
        const uint32_t pixels[4] = {0xFFFFFFFFu, 0xFF00FFFFu, 0xFFFFFF00u, 0xFFFF00FFu};
        m_texture = GR_Texture_Create_And_Fill(2, 2, reinterpret_cast<const uint8_t*>(pixels), 16);
    }

    void TearDown() override
    {
        Setup_VertexBufferFunctions(true);
        FreeAllBufferVertex();
        FINALIZE_VertexFormats();
        FINALIZE_Graphics_Texture();
        m_device.reset();
        FINALIZE_Code_Function();
        g_pfnErrorExit = std::exit;
        g_fNoErrorWindow = false;
        aborterror = false;
    }

    double Call(const char* name, const std::vector<double>& numbers = {})
    {
        std::vector<RValue> args = Reals(numbers);
        RValue result;
        SET_Undefined(&result);
        test_support::RunBuiltin(result, name, args);
        const double value = KIND_RValue(&result) == VALUE_REAL ? result.val : -12345.0;
        FREE_RValue(&result);
        return value;
    }

    // Position, colour, texture coordinate.
    int Format()
    {
        Call("vertex_format_begin");
        Call("vertex_format_add_position");
        Call("vertex_format_add_colour");
        Call("vertex_format_add_texcoord");
        return static_cast<int>(Call("vertex_format_end"));
    }

    int Buffer(int format, const std::vector<V>& vertices)
    {
        const int b = static_cast<int>(Call("vertex_create_buffer"));
        Call("vertex_begin", {double(b), double(format)});
        for (const V& v : vertices) {
            Call("vertex_position", {double(b), v.x, v.y});
            Call("vertex_colour", {double(b), double(v.colour), 1});
            Call("vertex_texcoord", {double(b), v.u, v.v});
        }
        Call("vertex_end", {double(b)});
        return b;
    }

    std::vector<uint8_t> Frame()
    {
        Graphics::Flush();
        return m_device->gl().ReadRGBA(0, 0, 64, 64);
    }
    void Clear() { Graphics::Clear(0xFF000000u, 1.0f, 0, CLEAR_COLOUR); }
    std::vector<std::string> Errors() { return test_support::ErrorMessages(m_device->console().lines); }

    std::unique_ptr<test_support::DeviceOn> m_device;
    int m_texture = -1;
};

TEST_F(VertexBuffers, ACustomFormatDrawsTheTrianglesOfThePrimitiveBuiltIns)
{
    const int format = Format();
    const struct {
        const char* what;
        int prim;
        std::vector<V> vertices;
    } cases[] = {
        {"triangle list", PR_TRIANGLELIST,
         {{2, 2, 0xFFFFFF, 0, 0}, {60, 4, 0x0000FF, 1, 0}, {6, 58, 0x00FF00, 0, 1},
          {62, 10, 0xFF0000, 1, 0}, {60, 62, 0xFFFFFF, 1, 1}, {20, 62, 0x00FFFF, 0, 1}}},
        {"triangle strip", PR_TRIANGLESTRIP,
         {{0, 0, 0xFFFFFF, 0, 0}, {0, 40, 0x0000FF, 0, 1}, {30, 5, 0x00FF00, 0.5f, 0},
          {25, 63, 0xFF0000, 0.5f, 1}, {63, 0, 0xFFFFFF, 1, 0}, {60, 50, 0xFF00FF, 1, 1}}},
        {"triangle fan", PR_TRIANGLEFAN,
         {{32, 32, 0xFFFFFF, 0.5f, 0.5f}, {32, 0, 0x0000FF, 0.5f, 0}, {64, 10, 0x00FF00, 1, 0},
          {60, 60, 0xFF0000, 1, 1}, {10, 64, 0xFFFF00, 0, 1}, {0, 20, 0x00FFFF, 0, 0.3f}}},
    };
    for (const auto& c : cases) {
        const int b = Buffer(format, c.vertices);
        EXPECT_EQ(Call("vertex_get_number", {double(b)}), double(c.vertices.size())) << c.what;
        Clear();
        Call("vertex_submit", {double(b), double(c.prim), double(m_texture)});
        const std::vector<uint8_t> fromBuffer = Frame();

        Clear();
        Call("draw_primitive_begin_texture", {double(c.prim), double(m_texture)});
        for (const V& v : c.vertices)
            Call("draw_vertex_texture_colour", {v.x, v.y, v.u, v.v, double(v.colour), 1});
        Call("draw_primitive_end");
        const std::vector<uint8_t> fromPrimitive = Frame();

        size_t lit = 0;
        for (size_t i = 0; i < fromBuffer.size(); i += 4) lit += fromBuffer[i] + fromBuffer[i + 1] + fromBuffer[i + 2] > 0;
        EXPECT_GT(lit, 500u) << c.what;
        EXPECT_TRUE(fromBuffer == fromPrimitive) << c.what;
    }
    EXPECT_TRUE(Errors().empty());
}

TEST_F(VertexBuffers, FormatsLayTheirElementsOutInOrder)
{
    const int format = Format();
    const VertexFormat* f = GetVertexFormat(format);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(format & VF_CustomBit, VF_CustomBit);
    EXPECT_EQ(f->stride, 20);
    ASSERT_EQ(f->elements.size(), 3u);
    EXPECT_EQ(f->elements[1].offset, 8);
    EXPECT_EQ(f->elements[2].offset, 12);
    EXPECT_EQ(f->elements[2].bit, 4u);
    EXPECT_EQ(f->allBits, 7u);
    EXPECT_EQ(GetVertexSize(format), 20);

    Call("vertex_format_begin");
    for (int i = 0; i < 32; ++i) Call("vertex_format_add_position");
    EXPECT_TRUE(Errors().empty());
    Call("vertex_format_add_position");
    Call("vertex_format_begin");
    EXPECT_EQ(Errors(), (std::vector<std::string>{
                            "vertex_format_add_position(): Too many elements",
                            "vertex_format_begin(): Can't start a new format, still creating another one."}));
    Call("vertex_format_end");
    Call("vertex_format_delete", {double(format)});
    EXPECT_EQ(GetVertexFormat(format), nullptr);
}

TEST_F(VertexBuffers, WritersStoreTheDocumentedBytes)
{
    Call("vertex_format_begin");
    Call("vertex_format_add_colour");
    const int colourOnly = static_cast<int>(Call("vertex_format_end"));
    const int b = static_cast<int>(Call("vertex_create_buffer_ext", {10}));
    EXPECT_EQ(Call("vertex_get_buffer_size", {double(b)}), 256.0);
    Call("vertex_begin", {double(b), double(colourOnly)});
    Call("vertex_colour", {double(b), double(0x0000FF), 0.5});
    Call("vertex_colour", {double(b), 0, 2});
    Call("vertex_colour", {double(b), 0, -1});
    Call("vertex_argb", {double(b), double(0x80FF0000u)});
    Call("vertex_end", {double(b)});
    const uint8_t expected[16] = {0xFF, 0, 0, 0x7F, 0, 0, 0, 0xFF, 0, 0, 0, 0, 0xFF, 0, 0, 0x80};
    const Buffer_Vertex* buffer = GetBufferVertex(b);
    ASSERT_NE(buffer, nullptr);
    EXPECT_EQ(std::memcmp(buffer->store.get(), expected, 16), 0);
    EXPECT_EQ(buffer->vertexCount, 4);

    // Debug writing: any element order within a vertex, each element once.
    const int format = Format();
    const int c = static_cast<int>(Call("vertex_create_buffer"));
    Call("vertex_begin", {double(c), double(format)});
    Call("vertex_colour", {double(c), 0, 1});
    Call("vertex_texcoord", {double(c), 0, 0});
    Call("vertex_position", {double(c), 1, 2});
    EXPECT_TRUE(Errors().empty());
    Call("vertex_position", {double(c), 1, 2});
    Call("vertex_position", {double(c), 1, 2});
    EXPECT_EQ(Errors(), std::vector<std::string>{"VERTEX BUILDER: element already written, must write the whole "
                                                 "vertex first"});
    EXPECT_EQ(Call("vertex_get_number", {double(c)}), 1.0);
}

TEST_F(VertexBuffers, ReleaseWritersDropWritesWithNowhereToGo)
{
    const int format = Format();
    const int open = static_cast<int>(Call("vertex_create_buffer_ext", {256}));
    const int closed = static_cast<int>(Call("vertex_create_buffer"));
    const int freed = static_cast<int>(Call("vertex_create_buffer"));
    Call("vertex_delete_buffer", {double(freed)});
    Setup_VertexBufferFunctions(false);

    // No buffer, a freed slot, a buffer never begun: nothing is written.
    for (double id : {-1.0, 4096.0, double(freed), double(closed)}) {
        Call("vertex_position", {id, 1, 2});
        Call("vertex_argb", {id, 5});
        Call("vertex_ubyte4", {id, 1, 2, 3, 4});
        Call("vertex_submit", {id, 4, -1});
        Call("vertex_freeze", {id});
    }
    EXPECT_EQ(GetBufferVertex(closed)->writeOffset, 0);
    EXPECT_EQ(GetBufferVertex(freed), nullptr);

    // An open buffer grows as vertices arrive, 20 bytes a vertex.
    Call("vertex_begin", {double(open), double(format)});
    for (int i = 0; i < 100; ++i) {
        Call("vertex_position", {double(open), double(i), 0});
        Call("vertex_colour", {double(open), 0, 1});
        Call("vertex_texcoord", {double(open), 0, 0});
    }
    Call("vertex_end", {double(open)});
    const Buffer_Vertex* b = GetBufferVertex(open);
    EXPECT_EQ(b->vertexCount, 100);
    EXPECT_EQ(b->writeOffset, 2000);
    EXPECT_GE(b->capacity, 2000u);
    float x = 0;
    std::memcpy(&x, b->store.get() + 99 * 20, sizeof x);
    EXPECT_EQ(x, 99.0f);

    // Frozen: written nowhere, and the store is gone.
    Call("vertex_freeze", {double(open)});
    ASSERT_TRUE(GetBufferVertex(open)->frozen);
    Call("vertex_position", {double(open), 1, 2});
    EXPECT_EQ(GetBufferVertex(open)->writeOffset, 2000);
    // The one report release bodies make: a buffer never ended has no format
    // to draw with.
    EXPECT_EQ(Errors(), std::vector<std::string>{"vertex_submit: vertex format invalid"});
}

TEST_F(VertexBuffers, FrozenBuffersDrawFromTheGpuButNotAsFans)
{
    const int format = Format();
    const std::vector<V> quad = {{8, 8, 0x0000FF, 0, 0}, {56, 8, 0x0000FF, 0, 0}, {8, 56, 0x0000FF, 0, 0},
                                 {56, 56, 0x0000FF, 0, 0}};
    const int b = Buffer(format, quad);
    Call("vertex_freeze", {double(b)});
    ASSERT_TRUE(GetBufferVertex(b)->frozen);
    Clear();
    Call("vertex_submit", {double(b), PR_TRIANGLESTRIP, -1});
    Graphics::Flush();
    EXPECT_EQ(m_device->gl().ReadPixel(32, 32), PackRGBA(255, 0, 0, 255));
    EXPECT_EQ(m_device->gl().ReadPixel(4, 4), PackRGBA(0, 0, 0, 255));
    EXPECT_EQ(Call("vertex_get_buffer_size", {double(b)}), 32768.0);
    Call("vertex_submit", {double(b), PR_TRIANGLEFAN, -1});
    EXPECT_EQ(Errors(), std::vector<std::string>{"vertex_submit: Primitive type error."});
}

TEST_F(VertexBuffers, BuffersLargerThanTheBatchAreDrawn)
{
    const int format = Format();
    constexpr int kCount = 20000;
    // A strip whose first four vertices cover the window and the rest fold
    // back onto its corner; a list whose last whole triangle (vertices
    // 19995..19997; 20000 is not a multiple of 3) alone has an area.
    const auto fill = [&](int b, bool strip) {
        QXZVL_vertex_begin(b, format);
        for (int i = 0; i < kCount; ++i) {
            float x = 0;
            float y = 0;
            if (strip && i < 4) {
                x = (i & 1) ? 64.0f : 0.0f;
                y = (i & 2) ? 64.0f : 0.0f;
            }
            if (!strip && i >= kCount - 5 && i <= kCount - 3) {
                x = i == kCount - 4 ? 64.0f : 0.0f;
                y = i == kCount - 3 ? 64.0f : 0.0f;
            }
            QXZVL_vertex_position(b, x, y);
            QXZVL_vertex_colour(b, strip ? 0x00FF00 : 0xFF0000, 1.0f);
            QXZVL_vertex_texcoord(b, 0, 0);
        }
        QXZVL_vertex_end(b);
    };
    const int strip = static_cast<int>(Call("vertex_create_buffer"));
    const int list = static_cast<int>(Call("vertex_create_buffer"));
    fill(strip, true);
    fill(list, false);
    ASSERT_EQ(GetBufferVertex(strip)->vertexCount, kCount);

    Clear();
    Call("vertex_submit", {double(strip), PR_TRIANGLESTRIP, -1});
    Graphics::Flush();
    EXPECT_EQ(m_device->gl().ReadPixel(32, 32), PackRGBA(0, 255, 0, 255));

    Clear();
    Call("vertex_submit", {double(list), PR_TRIANGLELIST, -1});
    Graphics::Flush();
    // The last triangle covers the window's upper-left half (room y down).
    EXPECT_EQ(m_device->gl().ReadPixel(8, 63 - 8), PackRGBA(0, 0, 255, 255));
    EXPECT_EQ(m_device->gl().ReadPixel(60, 63 - 60), PackRGBA(0, 0, 0, 255));
    EXPECT_TRUE(Errors().empty());
}

TEST_F(VertexBuffers, EveryNameResolvesThroughTheTable)
{
    const char* const names[] = {
        "vertex_format_begin", "vertex_format_add_position", "vertex_format_add_position_3d",
        "vertex_format_add_colour", "vertex_format_add_color", "vertex_format_add_normal",
        "vertex_format_add_textcoord", "vertex_format_add_texcoord", "vertex_format_add_custom",
        "vertex_format_end", "vertex_format_delete", "vertex_create_buffer", "vertex_create_buffer_ext",
        "vertex_delete_buffer", "vertex_begin", "vertex_end", "vertex_position", "vertex_position_3d",
        "vertex_colour", "vertex_color", "vertex_argb", "vertex_texcoord", "vertex_normal", "vertex_float1",
        "vertex_float2", "vertex_float3", "vertex_float4", "vertex_ubyte4", "vertex_submit", "vertex_freeze",
        "vertex_get_number", "vertex_get_buffer_size", "vertex_create_buffer_from_buffer",
        "vertex_create_buffer_from_buffer_ext"};
    for (const char* name : names) {
        int id = -1;
        TRoutine routine = nullptr;
        ASSERT_TRUE(Code_Function_Find(name, &id)) << name;
        Code_Function_GET_the_function(id, nullptr, &routine, nullptr, nullptr);
        EXPECT_NE(routine, nullptr) << name;
    }
    // The custom elements and the float and byte writers.
    Call("vertex_format_begin");
    Call("vertex_format_add_custom", {1, 5});
    Call("vertex_format_add_custom", {6, 6});
    Call("vertex_format_add_custom", {7, 6});
    const int format = static_cast<int>(Call("vertex_format_end"));
    EXPECT_EQ(Errors(), std::vector<std::string>{"vertex_format_add_custom(): illegal types"});
    const int b = static_cast<int>(Call("vertex_create_buffer"));
    Call("vertex_begin", {double(b), double(format)});
    Call("vertex_ubyte4", {double(b), 1, 2, 3, 260});
    Call("vertex_float1", {double(b), 0.5});
    Call("vertex_end", {double(b)});
    const uint8_t* store = GetBufferVertex(b)->store.get();
    float f = 0;
    std::memcpy(&f, store, sizeof f);
    EXPECT_EQ(f, 0.5f);
    EXPECT_EQ(store[4], 1);
    EXPECT_EQ(store[7], 4);
}

}  // namespace
