// Planning grids through their built-ins on a packed game run by the
// headless harness: routes around walls of instances and of rectangles,
// with and without diagonal steps, worked out by hand on 16-pixel cells at
// (0, 0), so cell (cx, cy) has its centre at (16 cx + 8, 16 cy + 8).
#include <gtest/gtest.h>
#include <png.h>
#include <unistd.h>

#include <climits>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "../code/packed_game_fixture.h"
#include "code/error.h"
#include "world/instance.h"
#include "world/motion_grid.h"
#include "world/path.h"
#include "graphics_device.h"
#include "render/graphics.h"
#include "solid_png.h"

namespace {

namespace fs = std::filesystem;
using packed_game_test::PackedGame;

constexpr int kWallObject = 0, kCornerObject = 1;
constexpr int kCorner = 100004;  // the corner instance at (64, 64)

// Walls: three 16 x 16 blocks down column 2 (x 32..47, y 0..47). The
// corner instance's 32 x 32 box covers x and y 64..95, but only its top
// left quarter (64..79) is opaque and its mask is precise.
const char kGame[] = R"({"header": {"room_order": [0]},
    "sprites": [{"name": "block", "frames": ["BLOCK"], "precise": false},
                {"name": "corner", "frames": ["CORNER"], "bbox_mode": "full", "precise": true}],
    "objects": [{"name": "wall", "sprite": 0, "solid": true}, {"name": "corner", "sprite": 1}],
    "rooms": [{"name": "r", "width": 320, "height": 320, "instances": [
        {"x": 32, "y": 0, "object": 0}, {"x": 32, "y": 16, "object": 0}, {"x": 32, "y": 32, "object": 0},
        {"x": 64, "y": 64, "object": 1}]}]})";

// A size x size PNG whose top left quarter is opaque white and the rest
// fully transparent.
bool WriteQuarterPng(const fs::path& path, int size)
{
    std::vector<uint8_t> pixels;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            const uint8_t a = x < size / 2 && y < size / 2 ? 255 : 0;
            pixels.insert(pixels.end(), {255, 255, 255, a});
        }
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(size);
    image.height = static_cast<png_uint_32>(size);
    image.format = PNG_FORMAT_RGBA;
    return png_image_write_to_file(&image, path.c_str(), 0, pixels.data(), 0, nullptr) != 0;
}

using Points = std::vector<std::pair<float, float>>;

Points Centres(const std::vector<std::pair<int, int>>& cells)
{
    Points out;
    for (auto [cx, cy] : cells) out.push_back({16.0f * cx + 8, 16.0f * cy + 8});
    return out;
}

class MotionGrid : public PackedGame {
protected:
    void SetUp() override
    {
        PackedGame::SetUp();
        BeforeStart();
        m_dir = fs::temp_directory_path() / ("motion_grid_" + std::to_string(getpid()));
        fs::create_directories(m_dir);
        ASSERT_TRUE(test_support::WriteSolidPng(m_dir / "block.png", 16, 255, 255, 255));
        ASSERT_TRUE(WriteQuarterPng(m_dir / "corner.png", 32));
        std::string json = kGame;
        json.replace(json.find("BLOCK"), 5, (m_dir / "block.png").string());
        json.replace(json.find("CORNER"), 6, (m_dir / "corner.png").string());
        Start(json, {});
    }
    void TearDown() override
    {
        PackedGame::TearDown();
        std::error_code ignored;
        fs::remove_all(m_dir, ignored);
    }
    virtual void BeforeStart() {}

    static double Num(const char* name, const std::vector<double>& args)
    {
        std::vector<RValue> values;
        for (double a : args) values.push_back(Real(a));
        return Number(name, std::move(values));
    }
    static double Grid(int hcells, int vcells, int size = 16)
    {
        return Num("mp_grid_create", {0, 0, double(hcells), double(vcells), double(size), double(size)});
    }
    // The cells of a grid as "." free and "#" forbidden, row by row.
    static std::string Picture(double grid, int hcells, int vcells)
    {
        std::string s;
        for (int cy = 0; cy < vcells; ++cy) {
            for (int cx = 0; cx < hcells; ++cx) {
                const double v = Num("mp_grid_get_cell", {grid, double(cx), double(cy)});
                s += v == 0 ? '.' : v == -1 ? '#' : '?';
            }
            s += '\n';
        }
        return s;
    }
    // Only 0 and -1 remain once a search is over.
    static bool OnlyFreeAndForbidden(double grid)
    {
        const CGrid* g = gridstruct[static_cast<size_t>(grid)].get();
        for (int32_t i = 0; i < g->m_cellCount; ++i)
            if (g->m_cells[i] != 0 && g->m_cells[i] != -1) return false;
        return true;
    }
    static Points PathPoints(int path)
    {
        Points out;
        CPath* p = Path_Data(path);
        for (int i = 0; p != nullptr && i < p->GetCount(); ++i) out.push_back({p->GetPoint(i)->x, p->GetPoint(i)->y});
        return out;
    }

    // Empties the consoles and forgets an earlier error's end of the game,
    // so that every report is shown again.
    void FreshReports()
    {
        m_dbg.lines.clear();
        m_init.lines.clear();
        m_rel.lines.clear();
        aborterror = false;
    }

    fs::path m_dir;
};

// --- Routes ------------------------------------------------------------------

TEST_F(MotionGrid, RoutesGoAroundWallsOfInstancesAndRectangles)
{
    // The wall down column 2, rows 0..2, of a 5 x 5 grid; from cell (0, 0)
    // to cell (4, 0). Without diagonals the step back prefers left, right,
    // up, down; with them a diagonal never cuts the wall's corner.
    const Points straight = [] {
        Points p{{8, 8}};
        for (auto c : Centres({{0, 1}, {0, 2}, {0, 3}, {1, 3}, {2, 3}, {3, 3}, {3, 2}, {3, 1}, {3, 0}}))
            p.push_back(c);
        p.push_back({72, 8});
        return p;
    }();
    const Points diagonal = [] {
        Points p{{8, 8}};
        for (auto c : Centres({{1, 1}, {1, 2}, {1, 3}, {2, 3}, {3, 3}, {4, 2}, {4, 1}})) p.push_back(c);
        p.push_back({72, 8});
        return p;
    }();
    const int path = Path_Add();
    for (bool byInstances : {true, false}) {
        SCOPED_TRACE(byInstances ? "walls of instances" : "walls of a rectangle");
        const double grid = Grid(5, 5);
        if (byInstances)
            Num("mp_grid_add_instances", {grid, kWallObject, 0});
        else
            Num("mp_grid_add_rectangle", {grid, 47, 47, 32, 0});  // corners in either order
        EXPECT_EQ(Picture(grid, 5, 5), "..#..\n..#..\n..#..\n.....\n.....\n");
        for (bool diag : {false, true}) {
            SCOPED_TRACE(diag ? "diagonal" : "orthogonal");
            EXPECT_EQ(Num("mp_grid_path", {grid, double(path), 8, 8, 72, 8, double(diag)}), 1);
            EXPECT_EQ(PathPoints(path), diag ? diagonal : straight);
            CPath* p = Path_Data(path);
            ASSERT_NE(p, nullptr);
            EXPECT_EQ(p->GetKind(), 0);
            EXPECT_FALSE(p->GetClosed());
            EXPECT_EQ(p->GetPoint(0)->speed, 100.0f);
            EXPECT_TRUE(OnlyFreeAndForbidden(grid));
        }
        Num("mp_grid_destroy", {grid});
    }
}

TEST_F(MotionGrid, RoutesOfTheEmptyThreeByThreeGridAndOfOneCell)
{
    struct Case {
        const char* name;
        double xs, ys, xg, yg;
        bool diagonal;
        Points route;
    };
    // 32-pixel cells: centres at 16, 48 and 80.
    const Case cases[] = {
        {"corner to corner, orthogonal", 5, 5, 70, 70, false, {{5, 5}, {16, 48}, {16, 80}, {48, 80}, {70, 70}}},
        {"corner to corner, diagonal", 5, 5, 70, 70, true, {{5, 5}, {48, 48}, {70, 70}}},
        {"start and goal in one cell", 3, 4, 30, 31, false, {{3, 4}, {30, 31}}},
    };
    const int path = Path_Add();
    const double grid = Grid(3, 3, 32);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Num("mp_grid_path", {grid, double(path), c.xs, c.ys, c.xg, c.yg, double(c.diagonal)}), 1);
        EXPECT_EQ(PathPoints(path), c.route);
    }
}

TEST_F(MotionGrid, NoRouteAnswersFalseAndLeavesThePathAndGridAsTheyWere)
{
    const int path = Path_Add();
    CPath* p = Path_Data(path);
    ASSERT_NE(p, nullptr);
    p->AddPoint(1, 2, 50);
    // Goal cell (4, 4) walled in by (3, 3), (4, 3) and (3, 4); cell (1, 0)
    // forbidden. Two cells that touch only at a corner, (1, 0) and (0, 1)
    // of a 2 x 2 grid, close the diagonal between them.
    const double grid = Grid(5, 5);
    for (auto [cx, cy] : std::vector<std::pair<int, int>>{{3, 3}, {4, 3}, {3, 4}, {1, 0}})
        Num("mp_grid_add_cell", {grid, double(cx), double(cy)});
    const double corner = Grid(2, 2);
    Num("mp_grid_add_cell", {corner, 1, 0});
    Num("mp_grid_add_cell", {corner, 0, 1});
    struct Case {
        const char* name;
        double grid, xs, ys, xg, yg;
    };
    const Case cases[] = {
        {"enclosed goal", grid, 8, 8, 72, 72},
        {"start in a forbidden cell", grid, 24, 8, 8, 8},
        {"goal in a forbidden cell", grid, 8, 8, 24, 8},
        {"start left of the grid", grid, -1, 8, 8, 24},
        {"goal below the grid", grid, 8, 8, 8, 80},
        {"goal right of the grid", grid, 8, 8, 80, 8},
        {"diagonal through a closed corner", corner, 8, 8, 24, 24},
        {"no such grid", 7, 8, 8, 8, 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (bool diag : {false, true}) {
            EXPECT_EQ(Num("mp_grid_path", {c.grid, double(path), c.xs, c.ys, c.xg, c.yg, double(diag)}), 0);
            EXPECT_EQ(PathPoints(path), (Points{{1, 2}}));
        }
    }
    EXPECT_EQ(Picture(grid, 5, 5), ".#...\n.....\n.....\n...##\n...#.\n");
    EXPECT_TRUE(OnlyFreeAndForbidden(grid));
}

TEST_F(MotionGrid, TheSharedQueueGrowsWhileTheFloodWrapsAround)
{
    // On an empty 1100 x 1100 grid of 1-pixel cells, the diagonal flood
    // from the centre reaches the corner (0, 0) with a front of more than
    // 4096 cells, so the queue grows while its waiting entries wrap. The
    // route is the diagonal: every cell (k, k) between, centre (k, k).
    const int path = Path_Add();
    const double grid = Grid(1100, 1100, 1);
    ASSERT_EQ(Num("mp_grid_path", {grid, double(path), 550, 550, 0, 0, 1}), 1);
    EXPECT_GT(g_path_currsize, 4096);
    const Points route = PathPoints(path);
    ASSERT_EQ(route.size(), 551u);
    for (size_t i = 0; i < route.size(); ++i) {
        const float k = 550.0f - static_cast<float>(i);
        ASSERT_EQ(route[i], std::make_pair(k, k)) << i;
    }
    EXPECT_TRUE(OnlyFreeAndForbidden(grid));
}

// --- Cells, rectangles and instances --------------------------------------------

TEST_F(MotionGrid, CellsAndRectanglesStayInsideTheGrid)
{
    const double grid = Num("mp_grid_create", {0, 0, 10, 10, 32, 32});
    ASSERT_EQ(grid, 0);
    EXPECT_EQ(Num("mp_grid_get_cell", {grid, 0, 0}), 0);
    for (auto [cx, cy] : std::vector<std::pair<double, double>>{{10, 0}, {0, 10}, {-1, 0}, {0, -1}, {1e12, 0}}) {
        SCOPED_TRACE(std::to_string(cx) + ", " + std::to_string(cy));
        EXPECT_EQ(Num("mp_grid_get_cell", {grid, cx, cy}), -1);
        Num("mp_grid_add_cell", {grid, cx, cy});
        Num("mp_grid_clear_cell", {grid, cx, cy});
    }
    EXPECT_EQ(Num("mp_grid_get_cell", {5, 0, 0}), -1);  // no such grid
    std::string clear;
    for (int row = 0; row < 10; ++row) clear += "..........\n";
    EXPECT_EQ(Picture(grid, 10, 10), clear);

    // Truncation toward zero: up to a cell left of the grid still reaches
    // column 0; further left reaches nothing. Far corners are clamped.
    const double small = Grid(4, 3, 32);
    Num("mp_grid_add_rectangle", {small, -20, 0, -20, 0});
    EXPECT_EQ(Picture(small, 4, 3), "#...\n....\n....\n");
    Num("mp_grid_add_rectangle", {small, -40, 40, -70, 40});
    EXPECT_EQ(Picture(small, 4, 3), "#...\n....\n....\n");
    Num("mp_grid_add_rectangle", {small, INT_MAX, INT_MAX, 64, 64});
    EXPECT_EQ(Picture(small, 4, 3), "#...\n....\n..##\n");
    Num("mp_grid_add_rectangle", {small, INT_MIN, INT_MIN, INT_MAX, INT_MAX});
    Num("mp_grid_clear_rectangle", {small, 40, 40, 100, 33});
    EXPECT_EQ(Picture(small, 4, 3), "####\n#...\n####\n");
    Num("mp_grid_clear_cell", {small, 0, 0});
    Num("mp_grid_add_cell", {small, 3, 1});
    EXPECT_EQ(Picture(small, 4, 3), ".###\n#..#\n####\n");
    Num("mp_grid_clear_all", {small});
    EXPECT_EQ(Picture(small, 4, 3), "....\n....\n....\n");
}

TEST_F(MotionGrid, InstancesMarkTheirBoxOrWithPreciseOnlyTheCellsTheyTouch)
{
    // The corner instance's box spans cells 4..5 across and down; its
    // opaque quarter only cell (4, 4).
    const double whole = Grid(7, 7);
    const double precise = Grid(7, 7);
    Num("mp_grid_add_instances", {whole, kCornerObject, 0});
    Num("mp_grid_add_instances", {precise, kCornerObject, 1});
    const std::string top = ".......\n.......\n.......\n.......\n";
    EXPECT_EQ(Picture(whole, 7, 7), top + "....##.\n....##.\n.......\n");
    EXPECT_EQ(Picture(precise, 7, 7), top + "....#..\n.......\n.......\n");

    // A deactivated instance is skipped; an instance id names one.
    const double none = Grid(7, 7);
    CInstance* corner = CInstance::ms_ID2Instance.Find(kCorner);
    ASSERT_NE(corner, nullptr);
    corner->i_deactivated = 1;
    Num("mp_grid_add_instances", {none, kCornerObject, 0});
    corner->i_deactivated = 0;
    EXPECT_EQ(Picture(none, 7, 7), top + ".......\n.......\n.......\n");
    Num("mp_grid_add_instances", {none, kCorner, 0});
    EXPECT_EQ(Picture(none, 7, 7), top + "....##.\n....##.\n.......\n");
}

// --- The table ---------------------------------------------------------------------

TEST_F(MotionGrid, DestroyedSlotsAreReusedAndBadIdsDoNothing)
{
    EXPECT_EQ(Grid(2, 2), 0);
    EXPECT_EQ(Grid(2, 2), 1);
    Num("mp_grid_destroy", {0});
    Num("mp_grid_destroy", {0});
    Num("mp_grid_destroy", {-1});
    Num("mp_grid_destroy", {99});
    EXPECT_EQ(Num("mp_grid_get_cell", {0, 0, 0}), -1);
    for (const char* name : {"mp_grid_clear_all", "mp_grid_draw"}) Num(name, {0});
    Num("mp_grid_add_rectangle", {0, 0, 0, 10, 10});
    Num("mp_grid_add_instances", {0, kWallObject, 1});
    EXPECT_EQ(Grid(3, 3), 0);
    EXPECT_EQ(Grid(3, 3), 2);
}

TEST_F(MotionGrid, ShapesThatCannotBeAGridAreRefusedWithAReport)
{
    // Cell sizes of 0 or less would divide by zero when a position maps to
    // a cell; negative or overflowing cell counts would size the cells
    // wrongly and read and write past them.
    struct Case {
        const char* name;
        double hcells, vcells, width, height;
    };
    const Case cases[] = {
        {"cell width 0", 4, 4, 0, 16},
        {"negative cell height", 4, 4, 16, -16},
        {"negative cells across", -4, 4, 16, 16},
        {"cells overflowing 32 bits", 65536, 65536, 16, 16},
        {"more cells than a grid holds", 1 << 14, (1 << 12) + 1, 1, 1},
    };
    const int path = Path_Add();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FreshReports();
        const double grid = Num("mp_grid_create", {0, 0, c.hcells, c.vcells, c.width, c.height});
        EXPECT_EQ(grid, -1);
        EXPECT_TRUE(AnyConsoleContains("is not a grid")) << m_dbg.Text() << m_init.Text() << m_rel.Text();
        Num("mp_grid_add_rectangle", {grid, 0, 0, 100, 100});
        EXPECT_EQ(Num("mp_grid_get_cell", {grid, 1, 1}), -1);
        EXPECT_EQ(Num("mp_grid_path", {grid, double(path), 1, 1, 40, 40, 1}), 0);
    }
    // A grid of no cells is a grid, with nothing inside it.
    const double empty = Grid(0, 5);
    EXPECT_GE(empty, 0);
    EXPECT_EQ(Num("mp_grid_get_cell", {empty, 0, 0}), -1);
    EXPECT_EQ(Num("mp_grid_path", {empty, double(path), 0, 0, 0, 0, 0}), 0);
    // Positions far outside a grid near the int32 edges map to no cell.
    const double edge = Num("mp_grid_create", {INT_MAX - 10, INT_MIN, 4, 4, 1 << 30, 1 << 30});
    ASSERT_GE(edge, 0);
    EXPECT_EQ(Num("mp_grid_path", {edge, double(path), INT_MAX, INT_MAX, INT_MAX - 10, INT_MIN, 1}), 1);
    EXPECT_EQ(Num("mp_grid_path", {edge, double(path), 0, 0, INT_MAX, INT_MIN, 1}), 0);
}

TEST_F(MotionGrid, CopiesIntoADsGridOfTheSameSizeOnly)
{
    const double grid = Grid(3, 2);
    Num("mp_grid_add_cell", {grid, 1, 0});
    Num("mp_grid_add_cell", {grid, 2, 1});
    const double ds = Num("ds_grid_create", {3, 2});
    const double narrow = Num("ds_grid_create", {3, 1});
    Num("ds_grid_clear", {narrow, 5});
    Num("ds_grid_clear", {ds, 5});

    Num("mp_grid_to_ds_grid", {grid, ds});
    const double expected[2][3] = {{0, -1, 0}, {0, 0, -1}};
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x) EXPECT_EQ(Num("ds_grid_get", {ds, double(x), double(y)}), expected[y][x]);

    struct Case {
        const char* name;
        double grid, ds;
        const char* message;
    };
    const Case cases[] = {
        {"sizes differ", grid, narrow, "Error, grid sizes do not match (mp_grid_to_ds_grid) "},
        {"no such grid", 9, ds, "Invalid source or destination grid"},
        {"negative grid", -1, ds, "Invalid source or destination grid"},
        {"no such ds_grid", grid, 9, "Invalid source or destination grid"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FreshReports();
        Num("mp_grid_to_ds_grid", {c.grid, c.ds});
        EXPECT_TRUE(AnyConsoleContains(c.message)) << m_dbg.Text() << m_init.Text() << m_rel.Text();
    }
    for (int x = 0; x < 3; ++x) EXPECT_EQ(Num("ds_grid_get", {narrow, double(x), 0}), 5);
}

// --- Drawing ---------------------------------------------------------------------

class MotionGridDrawn : public MotionGrid {
protected:
    void BeforeStart() override
    {
        m_device = std::make_unique<test_support::DeviceOn>(64, 64);
        ASSERT_TRUE(m_device->open()) << m_device->console().Text();
    }
    void TearDown() override
    {
        MotionGrid::TearDown();
        m_device.reset();
    }
    std::unique_ptr<test_support::DeviceOn> m_device;
};

TEST_F(MotionGridDrawn, ForbiddenCellsAreRedAndFreeOnesGreen)
{
    // Two 32 x 64 cells over the 64 x 64 device: the left one free, the
    // right one forbidden. Read back as 0xAABBGGRR.
    const double grid = Num("mp_grid_create", {0, 0, 2, 1, 32, 64});
    Num("mp_grid_add_cell", {grid, 1, 0});
    Num("draw_clear", {0});
    Num("mp_grid_draw", {grid});
    Graphics::Flush();
    EXPECT_EQ(m_device->gl().ReadPixel(16, 32), 0xFF008000u);
    EXPECT_EQ(m_device->gl().ReadPixel(48, 32), 0xFF0000FFu);
}

}  // namespace
