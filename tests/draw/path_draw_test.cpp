// draw_path on a real Mesa device: the line strip a path hands to OpenGL
// (one vertex per quarter of its length, rounded to even, at most 1001) and
// the pixels it covers, where the path lies and with its start moved.
#include <gtest/gtest.h>

#include <set>
#include <utility>
#include <vector>

#include "draw/draw_color.h"
#include "draw/primitives.h"
#include "drawn_frame_fixture.h"
#include "real_value.h"
#include "render/gl_api.h"
#include "render/graphics.h"
#include "render/render_states.h"
#include "value/rvalue.h"
#include "world/builtins_path.h"
#include "world/path.h"

namespace {

using draw_test::Draw;
using draw_test::kSize;

// The shared frame, with an empty path table.
class PathDraw : public draw_test::DrawnFrame {
protected:
    void SetUp() override
    {
        DrawnFrame::SetUp();
        Path_Init();
    }
    void TearDown() override
    {
        Path_Quit();
        DrawnFrame::TearDown();
    }

    static int StraightPath(std::vector<std::pair<float, float>> points)
    {
        const int index = Path_Add();
        CPath* path = Path_Data(index);
        path->SetClosed(false);
        for (const auto& [x, y] : points) path->AddPoint(x, y, 100);
        return index;
    }

    static void DrawPath(int path, float x, float y, bool absolute)
    {
        RValue args[4] = {Real(path), Real(x), Real(y), Real(absolute ? 1 : 0)};
        RValue result = Real(0);
        F_DrawPath(result, nullptr, nullptr, 4, args);
    }

    using DrawnFrame::DrawsOf;
    std::vector<Draw> DrawsOf(int path)
    {
        return DrawsOf([path] { DrawPath(path, 0, 0, true); });
    }
};

TEST_F(PathDraw, VertexCountFollowsTheLength)
{
    using D = std::vector<Draw>;
    const struct {
        const char* name;
        std::vector<std::pair<float, float>> points;
        D draws;
    } cases[] = {
        {"length 2: nothing", {{0, 0}, {2, 0}}, D{}},
        // 6 / 4 = 1.5 rounds to even 2: three vertices.
        {"length 6", {{0, 0}, {6, 0}}, D{{GL_LINE_STRIP, 3}}},
        {"length 10", {{0, 0}, {10, 0}}, D{{GL_LINE_STRIP, 3}}},
        {"length 40", {{10, 10}, {50, 10}}, D{{GL_LINE_STRIP, 11}}},
        // The primitive keeps 1001 vertices: only the first 1000 segments.
        {"length 8000", {{0, 0}, {8000, 0}}, D{{GL_LINE_STRIP, 1001}}},
    };
    for (const auto& c : cases) EXPECT_EQ(DrawsOf(StraightPath(c.points)), c.draws) << c.name;
}

TEST_F(PathDraw, PixelsWhereItLiesAndMoved)
{
    // An L through pixel centres: (10.5, 10.5) to (50.5, 10.5) to
    // (50.5, 30.5); length 60, 15 segments.
    const int path = StraightPath({{10.5f, 10.5f}, {50.5f, 10.5f}, {50.5f, 30.5f}});
    DrawPath(path, 0, 0, true);
    std::set<std::pair<int, int>> expected = Box(10, 10, 49, 10);
    for (const auto& p : Box(50, 10, 50, 29)) expected.insert(p);
    EXPECT_EQ(Lit(), expected);

    // With its start put at (5.5, 40.5).
    GR_Draw_Clear(0xFF000000);
    DrawPath(path, 5.5f, 40.5f, false);
    expected = Box(5, 40, 44, 40);
    for (const auto& p : Box(45, 40, 45, 59)) expected.insert(p);
    EXPECT_EQ(Lit(), expected);
}

}  // namespace
