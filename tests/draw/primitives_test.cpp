// The primitives on a real Mesa device: the draws each one hands to OpenGL
// (primitive type and vertex count), the pixels they cover, the circle
// precision, the shapes of ellipses and rounded rectangles, health bars,
// colours and alpha from the draw state, and user primitives.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "code/error.h"
#include "code/function_table.h"
#include "draw/builtins_graphics.h"
#include "draw/draw_color.h"
#include "draw/primitives.h"
#include "drawn_frame_fixture.h"
#include "graphics_device.h"
#include "render/colour.h"
#include "render/gl_api.h"
#include "render/graphics.h"
#include "render/render_states.h"
#include "render/texture.h"
#include "render/vertex_batch.h"
#include "config/room_change.h"
#include "value/rvalue.h"

namespace {

using draw_test::Draw;
using draw_test::kSize;
using draw_test::RecordedDraws;

class Primitives : public draw_test::DrawnFrame {};

TEST_F(Primitives, EachPrimitiveHandsOverItsVertices)
{
    using D = std::vector<Draw>;
    const struct {
        const char* name;
        std::function<void()> draw;
        D draws;
    } cases[] = {
        {"point", [] { QXZVL_draw_point(1, 1); }, D{{GL_POINTS, 1}}},
        {"line", [] { GR_Draw_Line(1, 1, 9, 9); }, D{{GL_LINES, 2}}},
        {"wide line", [] { GR_Draw_Line_Width(1, 1, 9, 9, 3); }, D{{GL_TRIANGLE_FAN, 4}}},
        {"wide line of length 0", [] { GR_Draw_Line_Width(5, 5, 5, 5, 3); }, D{}},
        {"triangle", [] { GR_Draw_Triangle(0, 0, 9, 0, 0, 9, false); }, D{{GL_TRIANGLES, 3}}},
        {"triangle outline", [] { GR_Draw_Triangle(0, 0, 9, 0, 0, 9, true); }, D{{GL_LINE_STRIP, 4}}},
        {"rectangle", [] { QXZVL_draw_rectangle(0, 0, 10, 10, false); }, D{{GL_TRIANGLES, 6}}},
        {"rectangle outline", [] { QXZVL_draw_rectangle(0, 0, 10, 10, true); },
         D{{GL_LINE_STRIP, 5}, {GL_POINTS, 4}}},
        {"four-colour rectangle", [] { GR_Draw_Rectangle_Ext(0, 0, 10, 10, 1, 2, 3, 4, false); },
         D{{GL_TRIANGLE_FAN, 5}}},
        {"four-colour outline", [] { GR_Draw_Rectangle_Ext(0, 0, 10, 10, 1, 2, 3, 4, true); },
         D{{GL_LINE_STRIP, 5}}},
        {"circle", [] { GR_Draw_Circle(20, 20, 8, false); }, D{{GL_TRIANGLES, 72}}},
        {"circle outline", [] { GR_Draw_Circle(20, 20, 8, true); }, D{{GL_LINE_STRIP, 25}}},
        {"ellipse", [] { GR_Draw_Ellipse(0, 0, 30, 10, false); }, D{{GL_TRIANGLES, 72}}},
        {"rounded rectangle", [] { GR_Draw_RoundRect(0, 0, 30, 20, 10, 10, false); }, D{{GL_TRIANGLE_FAN, 30}}},
        {"rounded outline", [] { GR_Draw_RoundRect(0, 0, 30, 20, 10, 10, true); }, D{{GL_LINE_STRIP, 30}}},
        {"arrow", [] { GR_Draw_Arrow(0, 0, 20, 0, 5); }, D{{GL_LINES, 2}, {GL_TRIANGLES, 3}}},
        {"arrow of length 0", [] { GR_Draw_Arrow(5, 5, 5, 5, 10); }, D{}},
        // Both bevel halves and the face are triangle lists: one batch.
        {"button", [] { GR_Draw_Button(0, 0, 20, 10, true); }, D{{GL_TRIANGLES, 12}}},
        {"health bar", [] { GR_Draw_Healthbar(0, 0, 20, 4, 50, 0x404040, 0xFF, 0xFF00, 0xFF00, 0, true, true); },
         D{{GL_TRIANGLE_FAN, 5}, {GL_LINE_STRIP, 5}, {GL_TRIANGLE_FAN, 5}, {GL_LINE_STRIP, 5}}},
        {"empty health bar", [] { GR_Draw_Healthbar(0, 0, 20, 4, 0, 0x404040, 0xFF, 0xFF00, 0xFF00, 0, true, true); },
         D{{GL_TRIANGLE_FAN, 5}, {GL_LINE_STRIP, 5}}},
        {"bar border without back", [] { GR_Draw_Healthbar(0, 0, 20, 4, 50, 0, 0xFF, 0xFF00, 0xFF00, 0, false, true); },
         D{{GL_TRIANGLE_FAN, 5}, {GL_LINE_STRIP, 5}}},
    };
    for (const auto& c : cases) EXPECT_EQ(DrawsOf(c.draw), c.draws) << c.name;
}

TEST_F(Primitives, CirclePrecisionIsAMultipleOfFourFrom4To64)
{
    const struct {
        int asked, steps;
    } cases[] = {{3, 4}, {-5, 4}, {4, 4}, {7, 4}, {30, 28}, {64, 64}, {65, 64}, {66, 64}};
    for (const auto& c : cases) {
        GR_Draw_Circle_Precision(c.asked);
        EXPECT_EQ(g_circle_steps, c.steps) << c.asked;
        EXPECT_EQ(DrawsOf([] { GR_Draw_Circle(20, 20, 8, false); }), (std::vector<Draw>{{GL_TRIANGLES, 3 * c.steps}}))
            << c.asked;
        EXPECT_EQ(DrawsOf([] { GR_Draw_Circle(20, 20, 8, true); }), (std::vector<Draw>{{GL_LINE_STRIP, c.steps + 1}}))
            << c.asked;
        // The table closes the circle.
        EXPECT_FLOAT_EQ(g_circle_cos[c.steps], 1.0f);
        EXPECT_NEAR(g_circle_sin[c.steps], 0.0f, 1e-6);
    }
}

TEST_F(Primitives, FilledRectangleCoversBothEndColumnsAndRows)
{
    QXZVL_draw_rectangle(10, 10, 0, 0, false);  // corners in any order
    EXPECT_EQ(Lit(), Box(0, 0, 10, 10));
    GR_Draw_Clear(0xFF000000);
    GR_Draw_Rectangle_Ext(2, 3, 12, 13, 0xFF, 0xFF, 0xFF, 0xFF, false);
    EXPECT_EQ(Lit(), Box(2, 3, 12, 13));
}

TEST_F(Primitives, OutlineRectangleCoversItsBorderOnly)
{
    QXZVL_draw_rectangle(0, 0, 10, 10, true);
    std::set<std::pair<int, int>> ring = Box(0, 0, 10, 10);
    for (const auto& p : Box(1, 1, 9, 9)) ring.erase(p);
    EXPECT_EQ(Lit(), ring);
}

TEST_F(Primitives, LinesAndPointsCoverTheirPixels)
{
    GR_Draw_Line(2, 5, 12, 5);
    EXPECT_EQ(Lit(), Box(2, 5, 11, 5));
    GR_Draw_Clear(0xFF000000);
    GR_Draw_Line(7, 1, 7, 8);
    EXPECT_EQ(Lit(), Box(7, 1, 7, 7));
    GR_Draw_Clear(0xFF000000);
    QXZVL_draw_point(30, 40);
    EXPECT_EQ(Lit(), Box(30, 40, 30, 40));
    GR_Draw_Clear(0xFF000000);
    // A wide horizontal line: 4 thick about y = 10, from x = 0 to 20.
    GR_Draw_Line_Width(0, 10, 20, 10, 4);
    EXPECT_EQ(Lit(), Box(0, 8, 19, 11));
}

TEST_F(Primitives, TriangleFillsItsHalfOfTheSquare)
{
    GR_Draw_Triangle(0, 0, 20, 0, 0, 20, false);
    const auto lit = Lit();
    EXPECT_TRUE(lit.count({2, 2}));
    EXPECT_TRUE(lit.count({17, 1}));
    EXPECT_TRUE(lit.count({1, 17}));
    EXPECT_FALSE(lit.count({15, 15}));
    EXPECT_FALSE(lit.count({21, 0}));
    // draw_triangle counts a flag of 0.3 as an outline, draw_rectangle not.
    GR_Draw_Clear(0xFF000000);
    auto call = [](TRoutine body, std::vector<double> numbers) {
        std::vector<RValue> args(numbers.size());
        for (size_t i = 0; i < numbers.size(); ++i) args[i] = RValue{{numbers[i]}, 0, VALUE_REAL};
        RValue result{{0.0}, 0, VALUE_REAL};
        body(result, nullptr, nullptr, static_cast<int>(args.size()), args.data());
    };
    call(F_DrawTriangle, {0, 0, 20, 0, 0, 20, 0.3});
    EXPECT_FALSE(Lit().count({2, 2}));
    call(F_DrawRectangle, {0, 0, 4, 4, 0.3});
    EXPECT_TRUE(Lit().count({2, 2}));
}

// Ellipses and rounded rectangles read back against their true shapes: a
// rectangle from (left, top) to (right, bottom) whose corners are quarter
// ellipses with radii (a, b); an ellipse is the case where the corners meet.
// Filled, every pixel whose centre lies half a pixel inside the shape is lit
// and every one half a pixel outside is dark; an outline lights only pixels
// near the edge and reaches all four sides.
TEST_F(Primitives, EllipsesAndRoundedCornersFollowTheirShape)
{
    struct Shape {
        float left, top, right, bottom, a, b;
        // Inside the shape grown by `by` pixels (shrunk when negative).
        bool Inside(float x, float y, float by) const
        {
            if (x < left - by || x > right + by || y < top - by || y > bottom + by) return false;
            const float cx = x < left + a ? left + a : (x > right - a ? right - a : x);
            const float cy = y < top + b ? top + b : (y > bottom - b ? bottom - b : y);
            const float dx = (x - cx) / (a + by), dy = (y - cy) / (b + by);
            return dx * dx + dy * dy <= 1.0f;
        }
    };
    const struct {
        const char* name;
        std::function<void(bool)> draw;
        Shape shape;
    } cases[] = {
        // A flat ellipse 40 x 12 about (24, 16).
        {"ellipse", [](bool outline) { GR_Draw_Ellipse(4, 10, 44, 22, outline); }, {4, 10, 44, 22, 20, 6}},
        {"tall ellipse", [](bool outline) { GR_Draw_Ellipse_Ext(30, 2, 42, 60, 0xFFFFFF, 0xFFFFFF, outline); },
         {30, 2, 42, 60, 6, 29}},
        // Corners 20 wide and 12 high; the right and bottom edges are
        // bumped 0.01 off the whole pixel.
        {"rounded rectangle", [](bool outline) { GR_Draw_RoundRect(4, 4, 44, 34, 20, 12, outline); },
         {4, 4, 44.01f, 34.01f, 10, 6}},
        {"rounded rectangle, corners given the other way", [](bool outline) {
             GR_Draw_RoundRect_Ext(60, 62, 2, 40, 12, 20, 0xFFFFFF, 0xFFFFFF, outline);
         },
         {2, 40, 60.01f, 62.01f, 6, 10}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        GR_Draw_Clear(0xFF000000);
        c.draw(false);
        const auto lit = Lit();
        std::vector<std::pair<int, int>> wrong;
        for (int y = 0; y < kSize; ++y)
            for (int x = 0; x < kSize; ++x) {
                const float px = x + 0.5f, py = y + 0.5f;
                const bool on = lit.count({x, y}) != 0;
                if ((c.shape.Inside(px, py, -0.5f) && !on) || (!c.shape.Inside(px, py, 0.5f) && on))
                    wrong.push_back({x, y});
            }
        EXPECT_TRUE(wrong.empty()) << wrong.size() << " pixels, the first at (" << wrong[0].first << ", "
                                   << wrong[0].second << ")";

        GR_Draw_Clear(0xFF000000);
        c.draw(true);
        int minX = kSize, maxX = -1, minY = kSize, maxY = -1;
        wrong.clear();
        for (const auto& [x, y] : Lit()) {
            const float px = x + 0.5f, py = y + 0.5f;
            if (!c.shape.Inside(px, py, 1.0f) || c.shape.Inside(px, py, -1.5f)) wrong.push_back({x, y});
            minX = std::min(minX, x), maxX = std::max(maxX, x);
            minY = std::min(minY, y), maxY = std::max(maxY, y);
        }
        EXPECT_TRUE(wrong.empty()) << wrong.size() << " outline pixels off the edge, the first at ("
                                   << wrong[0].first << ", " << wrong[0].second << ")";
        EXPECT_LE(minX, c.shape.left + 1);
        EXPECT_GE(maxX, c.shape.right - 1);
        EXPECT_LE(minY, c.shape.top + 1);
        EXPECT_GE(maxY, c.shape.bottom - 1);
    }
}

TEST_F(Primitives, HealthBarFillsByAmountInItsColour)
{
    // A bar 21 pixels wide (0 .. 20), 5 high; min red, max green, no back.
    const struct {
        float amount;
        int direction;
        std::set<std::pair<int, int>> cover;
    } cases[] = {
        {50, 0, Box(0, 0, 10, 4)},  {100, 0, Box(0, 0, 20, 4)}, {150, 0, Box(0, 0, 20, 4)},
        {25, 7, Box(0, 0, 5, 4)},   {50, 1, Box(10, 0, 20, 4)}, {0, 0, {}},
        {-20, 0, {}},
    };
    for (const auto& c : cases) {
        GR_Draw_Clear(0xFF000000);
        GR_Draw_Healthbar(0, 0, 20, 4, c.amount, 0, 0x0000FF, GR_Color_Merge(0x0000FF, 0x00FF00, 0.5f), 0x00FF00,
                          c.direction, false, false);
        EXPECT_EQ(Lit(), c.cover) << c.amount << " " << c.direction;
    }
    // From the bottom: the lowest rows fill first.
    GR_Draw_Clear(0xFF000000);
    GR_Draw_Healthbar(0, 0, 4, 20, 50, 0, 0xFF, 0xFF, 0xFF, 3, false, false);
    EXPECT_EQ(Lit(), Box(0, 10, 4, 20));

    // Full: the max colour; a quarter: halfway between min and the middle.
    GR_Draw_Healthbar(0, 30, 19, 34, 100, 0, 0x0000FF, 0x008080, 0x00FF00, 0, false, false);
    EXPECT_EQ(Pixel(5, 32), test_support::PackRGBA(0, 255, 0, 255));
    GR_Draw_Healthbar(0, 40, 19, 44, 25, 0, 0x0000FF, 0x008080, 0x00FF00, 0, false, false);
    EXPECT_EQ(Pixel(2, 42), test_support::PackRGBA(192, 64, 0, 255));
    // Empty with a back: only the back shows.
    GR_Draw_Healthbar(30, 30, 49, 34, 0, 0x808080, 0x0000FF, 0x008080, 0x00FF00, 0, true, false);
    EXPECT_EQ(Pixel(40, 32), test_support::PackRGBA(128, 128, 128, 255));
}

TEST_F(Primitives, ColourAndAlphaComeFromTheDrawState)
{
    QXZVL_draw_set_colour(0x00FFFF);  // yellow
    QXZVL_draw_rectangle(0, 0, 4, 4, false);
    EXPECT_EQ(Pixel(2, 2), test_support::PackRGBA(255, 255, 0, 255));
    QXZVL_draw_set_alpha(0.0f);
    QXZVL_draw_rectangle(10, 0, 14, 4, false);
    GR_Draw_Circle_Ext(30, 30, 5, 0xFF0000, 0xFF0000, false);
    EXPECT_EQ(Pixel(12, 2), test_support::PackRGBA(0, 0, 0, 255));
    EXPECT_EQ(Pixel(30, 30), test_support::PackRGBA(0, 0, 0, 255));
    // Colour arguments take the draw alpha too: half of blue over black.
    QXZVL_draw_set_alpha(0.5f);
    GR_Draw_Rectangle_Ext(20, 0, 24, 4, 0xFF0000, 0xFF0000, 0xFF0000, 0xFF0000, false);
    EXPECT_EQ(Pixel(22, 2) & 0xFFFFFF, test_support::PackRGBA(0, 0, 127, 0));
    // The circle's centre and edge colours: red in the middle, blue at the rim.
    QXZVL_draw_set_alpha(1.0f);
    GR_Draw_Circle_Ext(45, 45, 15, 0x0000FF, 0xFF0000, false);
    const uint32_t middle = Pixel(45, 45), rim = Pixel(58, 45);
    EXPECT_GT(middle & 0xFF, (middle >> 16) & 0xFF) << std::hex << middle;
    EXPECT_GT((rim >> 16) & 0xFF, rim & 0xFF) << std::hex << rim;
}

TEST_F(Primitives, UserPrimitivesCountWholePrimitives)
{
    using D = std::vector<Draw>;
    auto primitive = [](int kind, int vertices) {
        return [kind, vertices] {
            GR_Draw_Primitive_Begin(kind, -1);
            for (int i = 0; i < vertices; ++i) GR_Draw_Vertex(static_cast<float>(i % 30), static_cast<float>(i / 30));
            GR_Draw_Primitive_End();
        };
    };
    const struct {
        int kind, vertices;
        D draws;
    } cases[] = {
        {1, 1002, D{{GL_POINTS, 1001}}},  // the 1002nd vertex is ignored
        {2, 1, D{}},
        {2, 3, D{{GL_LINES, 3}}},
        {3, 1, D{}},
        {3, 2, D{{GL_LINE_STRIP, 2}}},
        {4, 2, D{}},
        {4, 4, D{{GL_TRIANGLES, 4}}},  // all vertices are handed over
        {5, 2, D{}},
        {6, 2, D{}},
        {6, 3, D{{GL_TRIANGLE_FAN, 3}}},
        {7, 9, D{}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DrawsOf(primitive(c.kind, c.vertices)), c.draws) << c.kind << " " << c.vertices;
    // An end without a begin draws the last collection again.
    EXPECT_EQ(DrawsOf([] { GR_Draw_Primitive_End(); }), (D{}));
    EXPECT_EQ(DrawsOf(primitive(4, 3)), (D{{GL_TRIANGLES, 3}}));
    EXPECT_EQ(DrawsOf([] { GR_Draw_Primitive_End(); }), (D{{GL_TRIANGLES, 3}}));
}

TEST_F(Primitives, UserPrimitiveVerticesCarryTheirColours)
{
    GR_Draw_Primitive_Begin(4, -1);
    GR_Draw_Vertex_Color(0, 0, 0x0000FF, 1.0f);
    GR_Draw_Vertex_Color(20, 0, 0x0000FF, 1.0f);
    GR_Draw_Vertex_Color(0, 20, 0x0000FF, 1.0f);
    GR_Draw_Vertex(40, 40);  // the draw colour: white
    GR_Draw_Vertex(60, 40);
    GR_Draw_Vertex(40, 60);
    GR_Draw_Primitive_End();
    EXPECT_EQ(Pixel(3, 3), test_support::PackRGBA(255, 0, 0, 255));
    EXPECT_EQ(Pixel(43, 43), test_support::PackRGBA(255, 255, 255, 255));
    EXPECT_EQ(Pixel(30, 30), test_support::PackRGBA(0, 0, 0, 255));
}

TEST_F(Primitives, TexturedUserPrimitivesMapToTheTextureOrItsPageEntry)
{
    // A 4 x 4 page: the left half red, the right half blue.
    uint32_t pixels[16];
    for (int i = 0; i < 16; ++i)
        pixels[i] = i % 4 < 2 ? test_support::PackRGBA(255, 0, 0, 255) : test_support::PackRGBA(0, 0, 255, 255);
    const int id = GR_Texture_Create_And_Fill(4, 4, reinterpret_cast<const uint8_t*>(pixels), sizeof pixels);
    ASSERT_GE(id, 0);
    // The entry of the right half of the page.
    static QXTPageEntry entry{2, 0, 2, 4, 0, 0, 2, 4, 2, 4, 0};
    entry.texture = static_cast<int16_t>(id);
    const int handle = static_cast<int>(kPageEntryHandleBase) + TextureHandle::ForEntry(&entry).index;

    // The same quad, texture coordinates 0 .. 1: the whole page by id, only
    // the entry's half by its handle.
    auto quad = [](int texture, float left) {
        GR_Draw_Primitive_Begin(PR_TRIANGLESTRIP, texture);
        GR_Draw_Vertex_Texture(left, 0, 0, 0);
        GR_Draw_Vertex_Texture(left + 20, 0, 1, 0);
        GR_Draw_Vertex_Texture(left, 20, 0, 1);
        GR_Draw_Vertex_Texture(left + 20, 20, 1, 1);
        GR_Draw_Primitive_End();
    };
    quad(id, 0);
    quad(handle, 30);
    EXPECT_EQ(Pixel(2, 10), test_support::PackRGBA(255, 0, 0, 255));
    EXPECT_EQ(Pixel(17, 10), test_support::PackRGBA(0, 0, 255, 255));
    EXPECT_EQ(Pixel(32, 10), test_support::PackRGBA(0, 0, 255, 255));
    EXPECT_EQ(Pixel(47, 10), test_support::PackRGBA(0, 0, 255, 255));
    GR_Texture_Free(id);
}

TEST_F(Primitives, AnIllegalPrimitiveTextureIsAFatalError)
{
    g_fNoErrorWindow = true;
    GR_Draw_Primitive_Begin(4, 5);  // no texture 5
    aborterror = false;
    GR_Draw_Primitive_Begin(4, 0x4001 + 7);  // no page entry 7
    const std::vector<std::string> messages = test_support::ErrorMessages(m_device.console().lines);
    ASSERT_EQ(messages.size(), 2u) << m_device.console().Text();
    EXPECT_EQ(messages[0], "Illegal texture supplied.");
    EXPECT_EQ(messages[1], "Illegal texture supplied.");
    EXPECT_TRUE(aborterror);
    aborterror = false;
    New_Room = -1;
    g_fNoErrorWindow = false;
}

}  // namespace
