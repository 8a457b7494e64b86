// The legacy tile built-ins over the tiles of the current room, every name
// resolved through the function table: single tiles read and changed by id,
// unknown ids reported without ending the game, ids kept in array order,
// and the depth-wide operations with their half-open hit boxes.
#include <string>
#include <vector>

#include "builtin_call.h"
#include "code/function_table.h"
#include "draw/background.h"
#include "room/builtins_tile.h"
#include "room_fixture.h"
#include "value/array.h"
#include "value/conversion.h"

namespace {

class TileBuiltins : public room_test::RoomFixture {
protected:
    void SetUp() override
    {
        RoomFixture::SetUp();
        FINALIZE_Code_Function();
        InitLegacyTileFunctions();
        Background_Init();
        m_background = Background_AddEmpty();
        Run_Room = &m_room;
        SET_Undefined(&m_result);
    }
    void TearDown() override
    {
        FREE_RValue(&m_result);
        Run_Room = nullptr;
        Background_Init();
        FINALIZE_Code_Function();
        RoomFixture::TearDown();
    }

    // Calls the built-in of that name through the table with numbers; the
    // result starts as 12345 and stays in m_result.
    const RValue& Call(const char* name, const std::vector<double>& numbers = {})
    {
        std::vector<RValue> args = Reals(numbers);
        FREE_RValue(&m_result);
        m_result = Real(12345.0);
        EXPECT_TRUE(test_support::RunBuiltin(m_result, name, args)) << name;
        return m_result;
    }
    double Number(const char* name, const std::vector<double>& numbers = {}) { return Call(name, numbers).val; }

    // The numbers of an array result; a failure when the result is no array.
    std::vector<double> Array(const char* name, const std::vector<double>& numbers = {})
    {
        return test_support::ArrayNumbers(Call(name, numbers), name);
    }

    // tile_add of a 10 x 10 region at (x, y) and depth.
    double Add(double x, double y, double depth)
    {
        return Number("tile_add", {double(m_background), 0, 0, 10, 10, x, y, depth});
    }

    std::vector<std::string> Errors() const { return test_support::ErrorMessages(lines); }

    CRoom m_room;
    int m_background = -1;
    RValue m_result;
};

// One tile written through every setter and read back through every getter.
TEST_F(TileBuiltins, SettersAndGettersWorkOnOneTileById)
{
    const double id = Number("tile_add", {double(m_background), 3, 4, 16, 8, 20.5, 30.25, 7});
    EXPECT_EQ(id, 10000001);  // room_maxtileid + 1
    struct Get {
        const char* name;
        double value;
    };
    const Get fresh[] = {{"tile_get_x", 20.5},  {"tile_get_y", 30.25},      {"tile_get_left", 3},
                         {"tile_get_top", 4},   {"tile_get_width", 16},     {"tile_get_height", 8},
                         {"tile_get_depth", 7}, {"tile_get_visible", 1},    {"tile_get_xscale", 1},
                         {"tile_get_yscale", 1}, {"tile_get_blend", 0xFFFFFF}, {"tile_get_alpha", 1},
                         {"tile_get_background", double(m_background)}};
    for (const Get& g : fresh) EXPECT_EQ(Number(g.name, {id}), g.value) << g.name;

    Call("tile_set_visible", {id, 0});
    Call("tile_set_background", {id, 99});  // not checked
    Call("tile_set_region", {id, 1, 2, 5, 6});
    Call("tile_set_position", {id, -4, 9});
    Call("tile_set_depth", {id, -3});
    Call("tile_set_scale", {id, -2, 0.5});
    Call("tile_set_blend", {id, double(0x7F123456)});  // kept whole
    Call("tile_set_alpha", {id, 1.5});                  // not clamped
    const Get changed[] = {{"tile_get_x", -4},       {"tile_get_y", 9},          {"tile_get_left", 1},
                           {"tile_get_top", 2},      {"tile_get_width", 5},      {"tile_get_height", 6},
                           {"tile_get_depth", -3},   {"tile_get_visible", 0},    {"tile_get_xscale", -2},
                           {"tile_get_yscale", 0.5}, {"tile_get_blend", 0x7F123456}, {"tile_get_alpha", 1.5},
                           {"tile_get_background", 99}};
    for (const Get& g : changed) EXPECT_EQ(Number(g.name, {id}), g.value) << g.name;
    EXPECT_TRUE(Errors().empty());

    int flagged = -1;
    ASSERT_TRUE(Code_Function_Find("tile_set_blend", &flagged));
    EXPECT_TRUE(the_functions[flagged].flag);
}

// An unknown id: every single-tile built-in reports it and goes on; getters
// answer 0, setters, tile_delete and tile_exists change nothing.
TEST_F(TileBuiltins, UnknownTilesAreReportedAndChangeNothing)
{
    const double id = Add(0, 0, 0);
    const std::vector<const char*> names = {
        "tile_get_x",     "tile_get_y",         "tile_get_left",       "tile_get_top",      "tile_get_width",
        "tile_get_height", "tile_get_depth",    "tile_get_visible",    "tile_get_xscale",   "tile_get_yscale",
        "tile_get_blend", "tile_get_alpha",     "tile_get_background", "tile_set_visible",  "tile_set_background",
        "tile_set_region", "tile_set_position", "tile_set_depth",      "tile_set_scale",    "tile_set_blend",
        "tile_set_alpha", "tile_delete"};
    for (const char* name : names) {
        SCOPED_TRACE(name);
        lines.clear();
        const double result = Number(name, {id + 1, 5, 5, 5, 5});
        if (std::string(name).find("_get_") != std::string::npos) {
            EXPECT_EQ(result, 0);
        }
        EXPECT_EQ(Errors(), std::vector<std::string>{"Tile does not exist."});
    }
    EXPECT_EQ(Number("tile_exists", {id + 1}), 0);
    EXPECT_EQ(Number("tile_get_count"), 1);
    EXPECT_EQ(Number("tile_get_x", {id}), 0);

    // A background that does not exist adds nothing.
    lines.clear();
    EXPECT_EQ(Number("tile_add", {double(m_background + 1), 0, 0, 1, 1, 0, 0, 0}), -1);
    EXPECT_EQ(Errors(), std::vector<std::string>{"Background does not exist."});
    EXPECT_EQ(Number("tile_get_count"), 1);
}

// Ids are consecutive and stay with their tiles; the array keeps its
// order through deletions and tile_set_depth until it is sorted (as room
// drawing does each frame), and sorting keeps the order of equal depths.
TEST_F(TileBuiltins, IdsFollowTheArrayOrder)
{
    const double a = Add(0, 0, 10), b = Add(0, 0, 10), c = Add(0, 0, 5), d = Add(0, 0, 5);
    EXPECT_EQ(b, a + 1);
    EXPECT_EQ(d, a + 3);
    EXPECT_EQ(Array("tile_get_ids"), (std::vector<double>{a, b, c, d}));
    EXPECT_EQ(Array("tile_get_ids_at_depth", {5}), (std::vector<double>{c, d}));
    EXPECT_EQ(Number("tile_get_id", {2}), c);
    EXPECT_EQ(Number("tile_get_id", {4}), -1);
    EXPECT_EQ(Number("tile_get_id", {-1}), -1);

    Call("tile_delete", {b});
    EXPECT_EQ(Number("tile_exists", {b}), 0);
    EXPECT_EQ(Number("tile_exists", {c}), 1);
    EXPECT_EQ(Array("tile_get_ids"), (std::vector<double>{a, c, d}));

    Call("tile_set_depth", {d, 20});
    EXPECT_EQ(Number("tile_get_id", {0}), a);
    m_room.SortTiles();
    EXPECT_EQ(Array("tile_get_ids"), (std::vector<double>{d, a, c}));

    // Tiles, but none of the depth asked: an empty array.
    EXPECT_EQ(Array("tile_get_ids_at_depth", {99}), std::vector<double>{});

    // Arguments to tile_get_ids are refused and the result is left alone.
    lines.clear();
    int id = -1;
    ASSERT_TRUE(Code_Function_Find("tile_get_ids", &id));
    RValue extra{{1.0}, 0, VALUE_REAL};
    RValue result{{7.0}, 0, VALUE_REAL};
    the_functions[id].routine(result, nullptr, nullptr, 1, &extra);
    EXPECT_EQ(result.kind, VALUE_REAL);
    EXPECT_EQ(result.val, 7.0);
    EXPECT_EQ(Errors(), std::vector<std::string>{"Incorrect argument count"});

    // With no tiles left nothing is returned.
    for (double t : {a, c, d}) Call("tile_delete", {t});
    EXPECT_EQ(Number("tile_get_count"), 0);
    EXPECT_EQ(m_room.m_Tiles.capacity(), 0u);
    EXPECT_EQ(Number("tile_get_ids"), 12345);
    EXPECT_EQ(Number("tile_get_ids_at_depth", {5}), 12345);
}

// The depth-wide operations touch exactly the tiles of that depth.
TEST_F(TileBuiltins, LayerOperationsActOnOneDepth)
{
    const double a = Add(0, 0, 3), b = Add(20, 0, 3), other = Add(0, 0, 4);
    Call("tile_layer_hide", {3});
    EXPECT_EQ(Number("tile_get_visible", {a}) + Number("tile_get_visible", {b}), 0);
    EXPECT_EQ(Number("tile_get_visible", {other}), 1);
    Call("tile_layer_show", {3});
    EXPECT_EQ(Number("tile_get_visible", {b}), 1);

    Call("tile_layer_shift", {3, 5, -2});
    EXPECT_EQ(Number("tile_get_x", {b}), 25);
    EXPECT_EQ(Number("tile_get_y", {a}), -2);
    EXPECT_EQ(Number("tile_get_x", {other}), 0);

    Call("tile_layer_depth", {3, 4});
    EXPECT_EQ(Array("tile_get_ids_at_depth", {4}), (std::vector<double>{a, b, other}));
    EXPECT_EQ(Array("tile_get_ids"), (std::vector<double>{a, b, other}));  // not re-sorted

    Call("tile_layer_delete_at", {4, 6, 0});  // inside a (5..15) and other (0..10)
    EXPECT_EQ(Array("tile_get_ids"), (std::vector<double>{b}));
    Call("tile_layer_delete", {3});
    EXPECT_EQ(Number("tile_get_count"), 1);
    Call("tile_layer_delete", {4});
    EXPECT_EQ(Number("tile_get_count"), 0);
    EXPECT_EQ(m_room.m_Tiles.capacity(), 0u);
}

// tile_layer_find: left and top edges belong to a tile, right and bottom
// edges do not; negative scales extend the box the other way; of two boxes
// holding the point the one whose centre is nearer wins, the earlier on a
// tie.
TEST_F(TileBuiltins, FindHitsHalfOpenBoxesAndPrefersTheNearestCentre)
{
    const double plain = Add(0, 0, 1);      // 0..10 x 0..10
    const double flipped = Add(40, 0, 1);   // scaled -1: 30..40
    Call("tile_set_scale", {flipped, -1, 1});
    const double overlap = Add(6, 0, 1);    // 6..16, centre 11
    const double twin = Add(6, 0, 1);       // the same box, later
    const double deeper = Add(0, 20, 2);
    struct Case {
        double depth, x, y, found;
    };
    const Case cases[] = {
        {1, 0, 0, plain},     {1, 0, 9.99, plain}, {1, 16, 5, -1},       {1, 5, 10, -1},
        {1, 30, 5, flipped},  {1, 39.9, 9, flipped}, {1, 40, 5, -1},     {1, 29.9, 5, -1},
        {1, 7, 5, plain},     {1, 9, 5, overlap},  {1, 12, 5, overlap},  {2, 1, 21, deeper},
        {3, 1, 1, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.depth) + " " + std::to_string(c.x) + " " + std::to_string(c.y));
        EXPECT_EQ(Number("tile_layer_find", {c.depth, c.x, c.y}), c.found);
    }
    EXPECT_NE(twin, overlap);
}

}  // namespace
