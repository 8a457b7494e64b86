// The layer, element and tilemap built-ins, always reached by name through
// the function table: registration order and counts; unknown layers and
// elements answer their missing values with their exact messages; real
// elements round-trip their properties; tilemap cells by room pixel at the
// cell edges; instances put on layers of running and stored rooms.
#include <cmath>
#include <string>
#include <vector>

#include "builtin_call.h"
#include "code/function_table.h"
#include "draw/background.h"
#include "registration_check.h"
#include "room/layer_manager.h"
#include "room_fixture.h"
#include "runtime/function_registration.h"
#include "value/array.h"
#include "value/conversion.h"
#include "value/ref_string.h"

namespace {

// Every name in registration order with its registered count.
const std::pair<const char*, int> kNames[] = {
    {"layer_get_id", 1}, {"layer_get_id_at_depth", 1}, {"layer_get_depth", 1}, {"layer_create", 2},
    {"layer_destroy", 1}, {"layer_destroy_instances", 1}, {"layer_add_instance", 2}, {"layer_has_instance", 2},
    {"layer_set_visible", 2}, {"layer_get_visible", 1}, {"layer_exists", 1}, {"layer_x", 2}, {"layer_y", 2},
    {"layer_get_x", 1}, {"layer_get_y", 1}, {"layer_hspeed", 2}, {"layer_vspeed", 2}, {"layer_get_hspeed", 1},
    {"layer_get_vspeed", 1}, {"layer_script_begin", 2}, {"layer_script_end", 2}, {"layer_shader", 2},
    {"layer_get_script_begin", 1}, {"layer_get_script_end", 1}, {"layer_get_shader", 1},
    {"layer_set_target_room", 1}, {"layer_get_target_room", 0}, {"layer_reset_target_room", 0},
    {"layer_get_all", 0}, {"layer_get_all_elements", 1}, {"layer_get_name", 1}, {"layer_depth", 2},
    {"layer_get_element_layer", 1}, {"layer_get_element_type", 1}, {"layer_element_move", 2},
    {"layer_force_draw_depth", 2}, {"layer_is_draw_depth_forced", 0}, {"layer_get_forced_depth", 0},
    {"layer_background_get_id", 1}, {"layer_background_exists", 2}, {"layer_background_create", 2},
    {"layer_background_destroy", 1}, {"layer_background_visible", 2}, {"layer_background_htiled", 2},
    {"layer_background_vtiled", 2}, {"layer_background_xscale", 2}, {"layer_background_yscale", 2},
    {"layer_background_stretch", 2}, {"layer_background_blend", 2}, {"layer_background_alpha", 2},
    {"layer_background_index", 2}, {"layer_background_speed", 2}, {"layer_background_sprite", 2},
    {"layer_background_change", 2}, {"layer_background_get_visible", 1}, {"layer_background_get_sprite", 1},
    {"layer_background_get_htiled", 1}, {"layer_background_get_vtiled", 1}, {"layer_background_get_xscale", 1},
    {"layer_background_get_yscale", 1}, {"layer_background_get_stretch", 1}, {"layer_background_get_blend", 1},
    {"layer_background_get_alpha", 1}, {"layer_background_get_index", 1}, {"layer_background_get_speed", 1},
    {"layer_sprite_get_id", 2}, {"layer_sprite_exists", 2}, {"layer_sprite_create", 4},
    {"layer_sprite_destroy", 1}, {"layer_sprite_change", 2}, {"layer_sprite_index", 2},
    {"layer_sprite_speed", 2}, {"layer_sprite_xscale", 2}, {"layer_sprite_yscale", 2}, {"layer_sprite_angle", 2},
    {"layer_sprite_blend", 2}, {"layer_sprite_alpha", 2}, {"layer_sprite_x", 2}, {"layer_sprite_y", 2},
    {"layer_sprite_get_sprite", 1}, {"layer_sprite_get_index", 1}, {"layer_sprite_get_speed", 1},
    {"layer_sprite_get_xscale", 1}, {"layer_sprite_get_yscale", 1}, {"layer_sprite_get_angle", 1},
    {"layer_sprite_get_blend", 1}, {"layer_sprite_get_alpha", 1}, {"layer_sprite_get_x", 1},
    {"layer_sprite_get_y", 1}, {"instance_activate_layer", 1}, {"instance_deactivate_layer", 1},
    {"layer_tilemap_get_id", 1}, {"layer_tilemap_exists", 2}, {"layer_tilemap_create", 6},
    {"layer_tilemap_destroy", 1}, {"tilemap_tileset", 2}, {"tilemap_x", 2}, {"tilemap_y", 2}, {"tilemap_set", 4},
    {"tilemap_set_at_pixel", 4}, {"tilemap_get_tileset", 1}, {"tilemap_get_tile_width", 1},
    {"tilemap_get_tile_height", 1}, {"tilemap_get_width", 1}, {"tilemap_get_height", 1}, {"tilemap_get_x", 1},
    {"tilemap_get_y", 1}, {"tilemap_get", 3}, {"tilemap_get_at_pixel", 3}, {"tilemap_get_cell_x_at_pixel", 3},
    {"tilemap_get_cell_y_at_pixel", 3}, {"tilemap_clear", 2}, {"draw_tilemap", 3}, {"draw_tile", 5},
    {"tilemap_set_global_mask", 1}, {"tilemap_get_global_mask", 0}, {"tilemap_set_mask", 2},
    {"tilemap_get_mask", 1}, {"tilemap_get_frame", 1}, {"tile_set_empty", 1}, {"tile_set_index", 2},
    {"tile_set_flip", 2}, {"tile_set_mirror", 2}, {"tile_set_rotate", 2}, {"tile_get_empty", 1},
    {"tile_get_index", 1}, {"tile_get_flip", 1}, {"tile_get_mirror", 1}, {"tile_get_rotate", 1},
    {"layer_tile_exists", 2}, {"layer_tile_create", 8}, {"layer_tile_destroy", 1}, {"layer_tile_change", 2},
    {"layer_tile_xscale", 2}, {"layer_tile_yscale", 2}, {"layer_tile_blend", 2}, {"layer_tile_alpha", 2},
    {"layer_tile_x", 2}, {"layer_tile_y", 2}, {"layer_tile_region", 5}, {"layer_tile_visible", 2},
    {"layer_tile_get_sprite", 1}, {"layer_tile_get_xscale", 1}, {"layer_tile_get_yscale", 1},
    {"layer_tile_get_blend", 1}, {"layer_tile_get_alpha", 1}, {"layer_tile_get_x", 1}, {"layer_tile_get_y", 1},
    {"layer_tile_get_region", 1}, {"layer_tile_get_visible", 1}, {"layer_instance_get_instance", 1},
};

using test_support::Arg;

// Each test starts with a function table that holds just the layer names, an empty m_room as the
// running room and no tile sets. The tests reach the built-ins by name through Call, Number or
// Array, then check the returned value, the console text gathered in lines, or the room's own
// structures. Ids of layers and elements travel as plain numbers, which is why the tests cast
// results to int before passing them on.
class LayerBuiltins : public room_test::RoomFixture {
protected:
    void SetUp() override
    {
        // The base fixture comes up first because everything below builds on it, and TearDown
        // takes it down last for the same reason.
        RoomFixture::SetUp();
        // The table is emptied before the layer names go in, so the first of them gets function id
        // 0. RegistersEveryNameInOrderAndEveryBodyRuns relies on that when it uses the id as an
        // index into kNames.
        FINALIZE_Code_Function();
        CLayerManager::InitLayerFunctions();
        g_isOrvex = true;
        // Tile sets live in a global table, so it is reset here and again in TearDown. Tests use
        // numbers such as 77 and 99 as tile sets that do not exist, which holds only while few
        // sets have been added.
        Background_Init();
        // The built-ins act on Run_Room unless a target room is set, so this line is what makes a
        // layer created by name land in m_room.
        Run_Room = &m_room;
        // Call frees m_result before every call, the first included, so it needs a valid value
        // from the start.
        SET_Undefined(&m_result);
    }
    // Undoes what SetUp and the test body changed in global state. The order matters: the result
    // first, then the pointer to the room, then the room's contents, and the base fixture at the
    // end.
    void TearDown() override
    {
        // The last result may be a string or an array, as from layer_get_name or layer_get_all,
        // and is released before the tables and the room are dismantled.
        FREE_RValue(&m_result);
        // m_room is a member of the fixture and goes away with it, so the global pointer must not
        // outlive the test.
        Run_Room = nullptr;
        CLayerManager::CleanRoomLayers(&m_room);
        m_room.Clear();  // its instances go before the instance table does
        // These are static members of CLayerManager and would otherwise leak into the next test.
        // LayersByNameIdAndDepth leaves a forced depth of -40 behind, and
        // StoredRoomsKeepInstanceIdsOnLayersMinusOneIncluded ends with a stored room still set as
        // target.
        CLayerManager::m_nTargetRoom = -1;
        CLayerManager::m_ForceDepth = false;
        CLayerManager::m_ForcedDepth = 0;
        // This mask has every bit but bit 31 set. TilemapWritesAndCellWords narrows it to 0x7FFFF
        // and relies on this line to restore it.
        CLayerManager::m_TiledataMask = 0x7FFFFFFF;
        Background_Init();
        FINALIZE_Code_Function();
        RoomFixture::TearDown();
    }

    // Calls the built-in of that name through the table; the result stays
    // in m_result.
    const RValue& Call(const char* name, const std::vector<Arg>& args = {}, CInstance* self = nullptr)
    {
        // The previous result is released before it is overwritten, or a string or array in it
        // would be lost. The returned reference is to m_result itself, so it shows a new value
        // after the next Call.
        FREE_RValue(&m_result);
        m_result = test_support::CallBuiltin(self, nullptr, name, test_support::ArgValues(args), Real(12345.0));
        return m_result;
    }
    // Takes the number without looking at the result's kind, so it suits built-ins that answer
    // numbers. Results that are strings or arrays are read through Call and Array instead.
    double Number(const char* name, const std::vector<Arg>& args = {}) { return Call(name, args).val; }

    // Copies the numbers out into a vector, so unlike the reference from Call the answer stays
    // valid after further calls.
    std::vector<double> Array(const char* name, const std::vector<Arg>& args = {})
    {
        return test_support::ArrayNumbers(Call(name, args), name);
    }

    // A tile set without pixels: only its tile size and count matter here.
    static int AddTileSet(int tileSize, int count)
    {
        // The count is an exclusive bound on tile indices: a set made with 4 tiles takes indices 0
        // to 3, and writing index 4 is refused. The returned id is what the tilemap built-ins
        // expect as their tile set argument.
        const int id = Background_AddEmpty();
        CBackground* b = Background_Data(id);
        b->m_tileWidth = b->m_tileHeight = tileSize;
        b->m_tileCount = count;
        b->m_framesPerTile = 1;
        return id;
    }

    // The wrapper adds its own newline, so a message that already ends in one, such as the
    // wrong-count text of tilemap_set, is expected with two.
    static std::string Error(const std::string& message) { return "ERROR!!! :: " + message + "\n"; }

    // The running room of every test. It is built with the fixture, before SetUp points Run_Room
    // at it, and TearDown empties it by hand because its instances must go while the instance
    // table still exists.
    CRoom m_room;
    // Holds the result of the latest Call and owns it until the next Call or TearDown frees it.
    RValue m_result;
};

// Runs in two parts: the layer area alone, where function ids start at 0 and match kNames, and
// then the complete registration, where only the position relative to the first layer name and to
// the end of the table is fixed.
TEST_F(LayerBuiltins, RegistersEveryNameInOrderAndEveryBodyRuns)
{
    // This has to stop the test on a mismatch, because the loop below indexes kNames with every id
    // up to the_numb and would read past the array if more names were registered.
    ASSERT_EQ(the_numb, static_cast<int>(std::size(kNames)));
    // A layer with one element is put into the room so that the bodies called below run against a
    // room with something in it.
    const int layer = static_cast<int>(Number("layer_create", {0, "Main"}));
    Number("layer_sprite_create", {layer, 0, 0, 0});
    for (int id = 0; id < the_numb; ++id) {
        const auto& [name, count] = kNames[id];
        SCOPED_TRACE(name);
        // One missing or extra name shifts every later one, so the loop ends at the first wrong
        // record instead of reporting all that follow.
        ASSERT_NO_FATAL_FAILURE(test_support::ExpectRecord(id, name, count, 1));
        // With ids that name nothing, and with no arguments at all.
        std::vector<Arg> unknown(static_cast<size_t>(count), Arg(987654));
        // The results are ignored on purpose. The two calls only have to return, the first with
        // the registered number of arguments and the second with an empty list that each body must
        // notice by itself.
        Call(name, unknown);
        Call(name, {});
    }
    // After every other area: the layer area closes the list.
    FINALIZE_Code_Function();
    // Registering all areas moves the layer names away from id 0, so their place is checked by
    // distance: kNames has 151 entries, which puts the last one 150 after the first.
    InitZVLFunctions();
    int first = -1, last = -1;
    ASSERT_TRUE(Code_Function_Find("layer_get_id", &first));
    ASSERT_TRUE(Code_Function_Find("layer_instance_get_instance", &last));
    EXPECT_EQ(last, first + 150);
    EXPECT_EQ(last, the_numb - 1);
}

// Unknown layers (9999) and elements (9999) of the current room, and wrong
// argument counts: the missing value and the exact console line.
TEST_F(LayerBuiltins, UnknownIdsAndWrongCountsAnswerTheirMissingValues)
{
    const int layer = static_cast<int>(Number("layer_create", {0, "Main"}));
    // A real element of the wrong kind. Passing it to background, tile, tilemap or instance
    // built-ins shows that they answer as they do for an unknown element, for example 1 for an x
    // scale and -4 for an instance.
    const int sprite = static_cast<int>(Number("layer_sprite_create", {layer, 0, 0, 0}));
    // A tilemap whose tile set does not exist.
    const int lost = static_cast<int>(Number("layer_tilemap_create", {layer, 0, 0, 77, 2, 2}));
    // Says what the console must show after a call: nothing at all, the text exactly as given, or
    // the text wrapped by Error.
    enum Line { kNone, kWarning, kError };
    // The text is compared to the last character, so a missing or extra newline fails. For kError
    // it is written without the prefix and the final newline that Error adds.
    struct Case {
        const char* name;
        std::vector<Arg> args;
        double result;
        Line line;
        std::string text;
    };
    // The missing value depends on the property and not on the kind of mistake: scales answer 1,
    // blends and visibility 0, sprites and image indices -1, instances -4. New rows need the value
    // of their own built-in, and a wrong count may answer differently from an unknown id:
    // layer_get_visible gives 0 for layer 9999 but -1 without arguments.
    const Case cases[] = {
        {"layer_get_id", {"nope"}, -1, kNone, ""},
        {"layer_get_depth", {9999}, -1, kWarning, "layer_get_depth() - layer not found in current room\n"},
        {"layer_get_visible", {9999}, 0, kWarning,
         "layer_get_visible() - could not find specified layer in current room\n"},
        {"layer_set_visible", {9999, 1}, -1, kWarning,
         "layer_set_visible() - could not find specified layer in current room\n"},
        {"layer_destroy", {9999}, -1, kWarning, "layer_destroy() - layer not found in current room\n"},
        {"layer_destroy_instances", {9999}, -1, kWarning, "layer_destroy_instances() - can't find specified layer\n"},
        {"layer_add_instance", {9999, 100001}, -1, kError,
         "layer_add_instance() - could not find specified layer in current room"},
        {"layer_add_instance", {layer, -1}, -1, kError, "layer_add_instance() - could not find specified instance"},
        {"layer_has_instance", {9999, 0}, -1, kWarning,
         "layer_has_instance() - could not find specified layer in current room\n"},
        {"layer_has_instance", {layer, 123456}, -1, kWarning,
         "layer_has_instance() - could not find specified instance\n"},
        {"layer_exists", {9999}, 0, kNone, ""},
        {"layer_get_x", {9999}, 0, kNone, ""},
        {"layer_get_hspeed", {"nope"}, 0, kNone, ""},
        {"layer_get_script_begin", {9999}, -1, kNone, ""},
        {"layer_get_shader", {9999}, -1, kNone, ""},
        {"layer_get_all_elements", {9999}, -1, kWarning, "layer_get_all_elements() - can't find specified layer\n"},
        {"layer_get_name", {9999}, -1, kNone, ""},
        {"layer_depth", {9999, 5}, -1, kWarning, "layer_depth() - can't find specified layer\n"},
        {"layer_get_element_layer", {9999}, -1, kWarning,
         "layer_get_element_layer() - can't find specified element\n"},
        {"layer_get_element_type", {9999}, -1, kWarning, "layer_get_element_type() - can't find specified element\n"},
        {"layer_element_move", {9999, layer}, -1, kWarning, "layer_element_move() - can't find specified element\n"},
        {"layer_element_move", {sprite, 9999}, -1, kWarning, "layer_element_move() - can't find target layer\n"},
        {"layer_instance_get_instance", {9999}, -4, kNone, ""},
        {"layer_instance_get_instance", {sprite}, -4, kNone, ""},
        {"layer_background_get_visible", {9999}, 0, kNone, ""},
        {"layer_background_get_sprite", {9999}, -1, kNone, ""},
        {"layer_background_get_xscale", {sprite}, 1, kNone, ""},
        {"layer_background_get_blend", {9999}, 0, kNone, ""},
        {"layer_background_get_index", {9999}, -1, kNone, ""},
        {"layer_background_exists", {layer, sprite}, 0, kNone, ""},
        {"layer_background_create", {9999, 0}, -1, kWarning,
         "layer_background_create() - could not find specified layer in current room"},
        {"layer_sprite_create", {9999, 0, 0, 0}, -1, kWarning,
         "layer_sprite_create() - could not find specified layer in current room\n"},
        {"layer_tile_create", {9999, 0, 0, 0, 0, 0, 8, 8}, -1, kWarning,
         "layer_tile_create() - could not find specified layer in current room\n"},
        {"layer_sprite_get_xscale", {9999}, 1, kNone, ""},
        {"layer_sprite_get_index", {9999}, -1, kNone, ""},
        {"layer_sprite_get_blend", {9999}, 0, kNone, ""},
        {"layer_sprite_exists", {9999, sprite}, 0, kNone, ""},
        {"layer_tile_get_visible", {sprite}, 0, kNone, ""},
        {"layer_tile_get_yscale", {9999}, 1, kNone, ""},
        {"layer_tile_get_region", {9999}, -1, kNone, ""},
        {"layer_tile_exists", {9999}, 0, kNone, ""},
        {"layer_tilemap_get_id", {9999}, -1, kWarning, "layer_tilemap_get_id() - specified tilemap not found\n"},
        {"layer_tilemap_exists", {9999, lost}, -1, kWarning, "layer_tilemap_exists() - specified tilemap not found\n"},
        {"layer_tilemap_create", {9999, 0, 0, 0, 4, 4}, -1, kWarning,
         "layer_tilemap_create() - could not find specified layer in current room\n"},
        {"tilemap_get", {9999, 0, 0}, -1, kWarning, "tilemap_get() - couldn't find specified tilemap\n"},
        {"tilemap_get", {sprite, 0, 0}, -1, kWarning, "tilemap_get() - couldn't find specified tilemap\n"},
        {"tilemap_set", {9999, 1, 0, 0}, 0, kWarning, "tilemap_set() - couldn't find specified tilemap\n"},
        {"tilemap_set_at_pixel", {9999, 1, 0, 0}, 0, kWarning,
         "tilemap_set_at_pixel() - couldn't find specified tilemap\n"},
        {"tilemap_set_at_pixel", {lost, 1, 0, 0}, 0, kError,
         "tilemap_set_at_pixel() - could not find tileset for this map\n"},
        {"tilemap_get_at_pixel", {9999, 0, 0}, -1, kWarning,
         "tilemap_get_at_pixel() - couldn't find specified tilemap\n"},
        {"tilemap_get_at_pixel", {lost, 0, 0}, -1, kError,
         "tilemap_get_at_pixel() - could not find tileset for this map"},
        {"tilemap_get_cell_x_at_pixel", {9999, 0, 0}, -1, kWarning,
         "tilemap_get_cell_x_at_pixel() - couldn't find specified tilemap\n"},
        {"tilemap_get_cell_y_at_pixel", {lost, 0, 0}, -1, kError,
         "tilemap_get_cell_y_at_pixel() - could not find tileset for this map"},
        {"tilemap_set_mask", {9999, 1}, -1, kWarning, "tilemap_set_mask() - couldn't find specified tilemap\n"},
        {"tilemap_get_frame", {9999}, -1, kWarning, "tilemap_get_frame() - couldn't find specified tilemap\n"},
        {"tilemap_get_width", {9999}, -1, kNone, ""},
        {"tilemap_get_tile_width", {lost}, -1, kError,
         "tilemap_get_tile_width() - could not find tileset for this map"},
        {"tilemap_get_tile_height", {lost}, -1, kError,
         "tilemap_get_tile_height() - could not find tileset for this map"},
        {"tilemap_clear", {9999, 0}, -1, kNone, ""},
        {"draw_tilemap", {9999, 0, 0}, -1, kWarning, "draw_tilemap() - couldn't find specified tilemap\n"},
        {"draw_tile", {9999, 1, 0, 0, 0}, -1, kWarning, "draw_tile() - couldn't find specified tilemap\n"},
        // Wrong counts.
        {"layer_get_visible", {}, -1, kError, "layer_get_visible() - wrong number of arguments"},
        {"layer_background_get_visible", {}, -1, kError,
         "layer_background_get_visible() - wrong number of arguments"},
        {"layer_create", {}, -1, kError, "layer_create() - must have at least 1 argument"},
        {"layer_destroy_instances", {}, -1, kError, "layer_destroy_instances() - takes one argument"},
        {"layer_get_all", {1}, -1, kError, "layer_get_all() - doesn't take any arguments"},
        {"layer_get_name", {}, -1, kError, "layer_get_name() - takes a layer name or ID"},
        {"layer_depth", {layer}, -1, kError, "layer_depth() - wrong number of parameters"},
        {"layer_element_move", {sprite}, -1, kError, "layer_element_move() - takes two parameters"},
        {"instance_activate_layer", {}, 0, kError, "instance_activate_layer() - wrong number of arguments"},
        {"layer_background_change", {1}, -1, kError, "layer_background_sprite() - wrong number of arguments"},
        {"layer_tile_x", {1}, -1, kError, "\"layer_tile_x\"() - wrong number of arguments"},
        {"layer_tile_region", {1, 2, 3, 4}, -1, kError, "layer_tile_region() - wrong number of arguments"},
        {"layer_tile_exists", {}, 0, kError, "layer_tile_exists() - takes one or two parameters"},
        {"tile_get_empty", {}, -1, kError, "tilemap_tile_get_empty() - wrong number of arguments"},
        {"tile_set_flip", {1}, -1, kError, "tile_set_flip() - wrong number of arguments"},
        {"tilemap_set", {1}, 0, kError, "tilemap_set() - wrong number of arguments\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name + (" -> " + c.text));
        // Lines pile up over calls, so they are cleared for each case. That lets kNone demand an
        // empty list and the other two demand exactly one line.
        lines.clear();
        EXPECT_EQ(Number(c.name, c.args), c.result);
        switch (c.line) {
            case kNone: EXPECT_TRUE(lines.empty()) << Text(); break;
            case kWarning: EXPECT_EQ(lines, std::vector<std::string>{c.text}); break;
            case kError: EXPECT_EQ(lines, std::vector<std::string>{Error(c.text)}); break;
        }
    }
    // The depth query answers an array holding -1 even after a wrong count.
    lines.clear();
    // Needs its own check because Number reads a plain number, while this built-in answers with an
    // array in every case, so game code can index the result without testing it first.
    EXPECT_EQ(Array("layer_get_id_at_depth"), std::vector<double>{-1});
    EXPECT_EQ(lines, std::vector<std::string>{Error("layer_get_id_at_depth() - takes a single argument")});
    EXPECT_EQ(Array("layer_get_id_at_depth", {12345}), std::vector<double>{-1});
}

// Without any room nothing is made and the lookups say so.
TEST_F(LayerBuiltins, WithoutARoomNothingIsMade)
{
    // The target room is still -1 here, so with no running room either there is nothing for the
    // built-ins to fall back on.
    Run_Room = nullptr;
    EXPECT_EQ(Number("layer_create", {0, "Lost"}), -1);
    EXPECT_EQ(lines, std::vector<std::string>{Error("layer_create() - can't create layer")});
    lines.clear();
    EXPECT_EQ(Number("layer_get_all"), -1);
    EXPECT_EQ(Number("layer_get_element_type", {0}), -1);
    EXPECT_EQ(Number("layer_element_move", {0, 0}), -1);
    // Comparing the whole list also proves that layer_get_all returned its -1 without printing,
    // since only the two element calls left a line.
    EXPECT_EQ(lines, (std::vector<std::string>{"layer_get_element_type() - room is invalid\n",
                                               "layer_element_move() - room is invalid\n"}));
}

// Elements made by the built-ins read back what the setters wrote.
TEST_F(LayerBuiltins, ElementPropertiesRoundTrip)
{
    const int layer = static_cast<int>(Number("layer_create", {10, "Main"}));
    // The layer was created as "Main" and is named here as "MAIN": layers can be given by id or by
    // name, and the case of the name does not matter.
    const int bg = static_cast<int>(Number("layer_background_create", {"MAIN", 3}));
    const int sprite = static_cast<int>(Number("layer_sprite_create", {layer, 40, 50, 6}));
    // The last four numbers are the region, read back below as 8, 16, 32, 24. The 5 before them is
    // the sprite.
    const int tile = static_cast<int>(Number("layer_tile_create", {layer, 1, 2, 5, 8, 16, 32, 24}));
    // The layer was found by name here, and a failed lookup would answer -1. Stopping avoids a
    // long run of failures from a background that was never made.
    ASSERT_GE(bg, 0);
    // The newest element comes first: the background was made first and is listed last.
    EXPECT_EQ(Array("layer_get_all_elements", {layer}), (std::vector<double>{double(tile), double(sprite),
                                                                              double(bg)}));
    // What the create built-ins set.
    EXPECT_EQ(Number("layer_background_get_visible", {bg}), 1);
    EXPECT_EQ(Number("layer_background_get_sprite", {bg}), 3);
    // The background answers its default blend as a signed number and the sprite below answers the
    // same 32 set bits as unsigned, so one reads -1 and the other 4294967295. Both forms are part
    // of the expected behaviour.
    EXPECT_EQ(Number("layer_background_get_blend", {bg}), -1);
    EXPECT_EQ(Number("layer_sprite_get_x", {sprite}), 40);
    EXPECT_EQ(Number("layer_sprite_get_sprite", {sprite}), 6);
    EXPECT_EQ(Number("layer_sprite_get_blend", {sprite}), 4294967295.0);
    EXPECT_EQ(Number("layer_tile_get_visible", {tile}), 1);
    EXPECT_EQ(Array("layer_tile_get_region", {tile}), (std::vector<double>{8, 16, 32, 24}));

    // One write followed by one read. The two numbers are kept apart because some setters change
    // what they are given, such as a blend of 255.7 that reads back as 255.
    struct Case {
        const char* setter;
        const char* getter;
        int element;
        double value;
        double expected;
    };
    // The rows run in order on the same three elements and build on each other. The last one
    // expects the tile's x to be 100 because an earlier row wrote it, so moving or changing that
    // row breaks it.
    const Case cases[] = {
        {"layer_background_visible", "layer_background_get_visible", bg, 0.5, 0},  // above one half only
        {"layer_background_visible", "layer_background_get_visible", bg, 0.6, 1},
        {"layer_background_htiled", "layer_background_get_htiled", bg, 1, 1},
        {"layer_background_vtiled", "layer_background_get_vtiled", bg, 1, 1},
        {"layer_background_stretch", "layer_background_get_stretch", bg, 1, 1},
        {"layer_background_xscale", "layer_background_get_xscale", bg, 2.5, 2.5},
        {"layer_background_yscale", "layer_background_get_yscale", bg, -1, -1},
        {"layer_background_blend", "layer_background_get_blend", bg, 0xFF00FF, 0xFF00FF},
        {"layer_background_alpha", "layer_background_get_alpha", bg, 0.5, 0.5},
        {"layer_background_index", "layer_background_get_index", bg, 2, 2},
        {"layer_background_speed", "layer_background_get_speed", bg, 0.25, 0.25},
        {"layer_background_sprite", "layer_background_get_sprite", bg, 7, 7},
        {"layer_background_change", "layer_background_get_sprite", bg, 8, 8},
        {"layer_sprite_change", "layer_sprite_get_sprite", sprite, 9, 9},
        {"layer_sprite_index", "layer_sprite_get_index", sprite, 1.5, 1.5},
        {"layer_sprite_speed", "layer_sprite_get_speed", sprite, 2, 2},
        {"layer_sprite_xscale", "layer_sprite_get_xscale", sprite, 3, 3},
        {"layer_sprite_yscale", "layer_sprite_get_yscale", sprite, 4, 4},
        {"layer_sprite_angle", "layer_sprite_get_angle", sprite, 90, 90},
        {"layer_sprite_blend", "layer_sprite_get_blend", sprite, -1, 4294967295.0},
        {"layer_sprite_alpha", "layer_sprite_get_alpha", sprite, 0.75, 0.75},
        {"layer_sprite_x", "layer_sprite_get_x", sprite, -3, -3},
        {"layer_sprite_y", "layer_sprite_get_y", sprite, 12.5, 12.5},
        {"layer_tile_change", "layer_tile_get_sprite", tile, 11, 11},
        {"layer_tile_xscale", "layer_tile_get_xscale", tile, 2, 2},
        {"layer_tile_yscale", "layer_tile_get_yscale", tile, 3, 3},
        {"layer_tile_blend", "layer_tile_get_blend", tile, 255.7, 255},  // truncated
        {"layer_tile_blend", "layer_tile_get_blend", tile, -1.5, 4294967295.0},  // its low 32 bits
        {"layer_tile_alpha", "layer_tile_get_alpha", tile, 0.5, 0.5},
        {"layer_tile_x", "layer_tile_get_x", tile, 100, 100},
        {"layer_tile_y", "layer_tile_get_y", tile, 200, 200},
        {"layer_tile_visible", "layer_tile_get_visible", tile, 0, 0},
        {"layer_tile_visible", "layer_tile_get_visible", tile, 0.25, 1},  // any non-zero number
        // A setter of another kind leaves the element alone.
        {"layer_sprite_x", "layer_tile_get_x", tile, 55, 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.setter);
        // Setters answer -1 on success too, as well as when the element is of another kind, so
        // only the getter on the next line can show whether the write took effect.
        EXPECT_EQ(Number(c.setter, {c.element, c.value}), -1);
        EXPECT_EQ(Number(c.getter, {c.element}), c.expected);
    }
    // Kept out of the table because it takes four values at once and its getter answers an array,
    // which does not fit the one value per row used above.
    Number("layer_tile_region", {tile, 1, 2, 3, 4});
    EXPECT_EQ(Array("layer_tile_get_region", {tile}), (std::vector<double>{1, 2, 3, 4}));

    // Finding, testing and destroying.
    EXPECT_EQ(Number("layer_sprite_exists", {layer, sprite}), 1);
    EXPECT_EQ(Number("layer_background_exists", {"main", bg}), 1);
    EXPECT_EQ(Number("layer_tile_exists", {layer, tile}), 1);
    EXPECT_EQ(Number("layer_tile_exists", {sprite}), 1);  // one argument: any kind
    EXPECT_EQ(Number("layer_get_element_type", {tile}), eLayerElement_Tile);
    EXPECT_EQ(Number("layer_get_element_layer", {bg}), layer);
    Number("layer_background_destroy", {sprite});  // whatever its kind
    // Both this and the next check are needed: the first asks for a sprite on that layer, the
    // second for an element of any kind, so together they show that the element is gone.
    EXPECT_EQ(Number("layer_sprite_exists", {layer, sprite}), 0);
    EXPECT_EQ(Number("layer_tile_exists", {sprite}), 0);
}

// The layer properties, names, depths and the target room.
TEST_F(LayerBuiltins, LayersByNameIdAndDepth)
{
    // Two layers share a name and a depth. A lookup by name answers the one made first, while a
    // lookup by depth answers both in the order they were made.
    const int a = static_cast<int>(Number("layer_create", {0, "Twin"}));
    const int b = static_cast<int>(Number("layer_create", {0, "Twin"}));
    // The name may be left out; the layer then answers an empty string as its name and not the -1
    // used for an unknown layer.
    const int nameless = static_cast<int>(Number("layer_create", {100}));
    EXPECT_EQ(Number("layer_get_id", {"tWiN"}), a);
    EXPECT_EQ(Array("layer_get_id_at_depth", {0}), (std::vector<double>{double(a), double(b)}));
    // Layers are listed by rising depth, and those of equal depth in order of creation: the twins
    // at 0, then the nameless one at 100.
    EXPECT_EQ(Array("layer_get_all"), (std::vector<double>{double(a), double(b), double(nameless)}));
    Call("layer_get_name", {nameless});
    // The text is read only from a string result, so any other kind ends the test here.
    ASSERT_EQ(m_result.kind, VALUE_STRING);
    EXPECT_STREQ(QXGetString(&m_result, 0), "");
    // A lookup ignores case but the answer keeps the spelling the layer was created with.
    Call("layer_get_name", {"TWIN"});
    EXPECT_STREQ(QXGetString(&m_result, 0), "Twin");

    Number("layer_x", {a, 16.5});
    Number("layer_vspeed", {"twin", -2});
    Number("layer_script_begin", {a, 4});
    Number("layer_set_visible", {a, 0});
    EXPECT_EQ(Number("layer_get_x", {a}), 16.5);
    EXPECT_EQ(Number("layer_get_vspeed", {a}), -2);
    EXPECT_EQ(Number("layer_get_script_begin", {a}), 4);
    EXPECT_EQ(Number("layer_get_visible", {a}), 0);
    Number("layer_depth", {a, 200});
    EXPECT_EQ(Number("layer_get_depth", {a}), 200);
    // Changing a depth also re-sorts the list: with a moved from 0 to 200 the order is b at 0,
    // nameless at 100, a at 200.
    EXPECT_EQ(Array("layer_get_all"), (std::vector<double>{double(b), double(nameless), double(a)}));

    // The first argument switches forcing on and the second is the depth. Both are static state
    // that only TearDown resets.
    Number("layer_force_draw_depth", {1, -40});
    EXPECT_EQ(Number("layer_is_draw_depth_forced"), 1);
    EXPECT_EQ(Number("layer_get_forced_depth"), -40);

    // A stored room as target: layers go there, not into the running room.
    const int stored = Room_Add();
    Number("layer_set_target_room", {stored});
    EXPECT_EQ(Number("layer_get_target_room"), stored);
    const int there = static_cast<int>(Number("layer_create", {5, "There"}));
    EXPECT_EQ(CLayerManager::GetLayerFromID(Room_Data(stored), there)->m_name, "There");
    // Layer a still exists in the running room, but while a target is set the lookups search the
    // target room alone.
    EXPECT_EQ(Number("layer_exists", {a}), 0);
    // An index with no room acts on the running room but is kept.
    Number("layer_set_target_room", {stored + 50});
    EXPECT_EQ(Number("layer_exists", {a}), 1);
    EXPECT_EQ(Number("layer_get_target_room"), stored + 50);
    Number("layer_reset_target_room");
    EXPECT_EQ(Number("layer_get_target_room"), -1);
    // TearDown cleans only m_room, so a test that puts layers into a stored room has to clean them
    // itself.
    CLayerManager::CleanRoomLayers(Room_Data(stored));
}

// Cells by room pixel: a 4 x 2 map of 16-pixel tiles at (32, 0) on a layer
// offset by (16, 0) covers x 48 up to (not including) 112 and y 0 to 32.
TEST_F(LayerBuiltins, TilemapCellsByPixelAtTheCellEdges)
{
    const int tileSet = AddTileSet(16, 4);
    const int layer = static_cast<int>(Number("layer_create", {0, "Ground"}));
    // The layer's offset is added to the map's own position: 16 + 32 gives the left edge at 48,
    // and 4 columns of 16 pixels put the right edge at 112.
    Number("layer_x", {layer, 16});
    const int map = static_cast<int>(Number("layer_tilemap_create", {layer, 32, 0, tileSet, 4, 2}));
    EXPECT_EQ(Number("tilemap_get_tile_width", {map}), 16);
    EXPECT_EQ(Number("tilemap_get_width", {map}), 4);
    // Positions are doubles so that probes can lie a fraction of a pixel either side of an edge.
    struct Probe {
        double x, y;
        int column, row;  // -1: outside
    };
    // Traced for x 63.9: less the left edge 48 it is 15.9, over 16 it is below 1, so column 0,
    // while 64 gives exactly 1. The probes at 47.99 and at y -0.01 guard against rounding toward
    // zero, which would turn a slightly negative position into column or row 0 instead of outside.
    const Probe probes[] = {
        {47, 0, -1, -1},     {47.99, 5, -1, -1}, {48, 0, 0, 0},    {63.9, 0, 0, 0},  {64, 0, 1, 0},
        {111.99, 31.99, 3, 1}, {112, 0, -1, -1}, {48, 32, -1, -1}, {48, -0.01, -1, -1}, {80, 16, 2, 1},
    };
    for (const Probe& p : probes) {
        SCOPED_TRACE(std::to_string(p.x) + ", " + std::to_string(p.y));
        EXPECT_EQ(Number("tilemap_get_cell_x_at_pixel", {map, p.x, p.y}), p.column);
        EXPECT_EQ(Number("tilemap_get_cell_y_at_pixel", {map, p.x, p.y}), p.row);
        // Writing the cell's own number: it lands exactly on that cell.
        const uint32_t word = 0x10000000u | static_cast<uint32_t>(p.column >= 0 ? 1 + p.column % 3 : 1);
        // The index part of the word runs 1, 2, 3, 1 over columns 0 to 3, so it stays below the
        // set's 4 tiles and a refusal can only mean that the pixel lies outside. Bit 28 is set as
        // well, to show that the whole word is stored.
        EXPECT_EQ(Number("tilemap_set_at_pixel", {map, double(word), p.x, p.y}), p.column >= 0 ? 1 : 0);
        EXPECT_EQ(Number("tilemap_get_at_pixel", {map, p.x, p.y}), p.column >= 0 ? double(word) : -1.0);
        if (p.column >= 0) {
            // Reading the same cell by column and row proves that the pixel and the cell built-ins
            // agree on which cell was written.
            EXPECT_EQ(Number("tilemap_get", {map, p.column, p.row}), double(word));
        }
    }
    // Pixels outside the map are refused quietly; a line is printed only for an index beyond the
    // tile set, as below.
    EXPECT_TRUE(lines.empty()) << Text();
    // Index 4 is not below the set's 4 tiles: nothing written, one line.
    EXPECT_EQ(Number("tilemap_set_at_pixel", {map, 4, 48, 0}), 0);
    EXPECT_EQ(lines, std::vector<std::string>{"tilemap_set_at_pixel() - tile index outside tile set count\n"});
    // The refused write left the cell alone: it still holds the word the probes wrote to column 0,
    // index 1 with bit 28 set.
    EXPECT_EQ(Number("tilemap_get", {map, 0, 0}), double(0x10000001u));
}

// Cell writes against the tile set's count and both masks; the cell words.
TEST_F(LayerBuiltins, TilemapWritesAndCellWords)
{
    // The two sets differ only in their count, so tile index 3 is out of range for the first and
    // allowed for the second.
    const int three = AddTileSet(16, 3);
    const int four = AddTileSet(16, 4);
    const int layer = static_cast<int>(Number("layer_create", {0}));
    const int map = static_cast<int>(Number("layer_tilemap_create", {layer, 0, 0, three, 2, 2}));
    // Index 3 with bit 28 set. The range check must look at the index bits only, since the full
    // word is far larger than either count.
    const double mirroredThree = 0x10000003u;
    EXPECT_EQ(Number("tilemap_set", {map, mirroredThree, 1, 1}), 0);
    EXPECT_EQ(lines, std::vector<std::string>{"tilemap_set() - tile index outside tile set size\n"});
    // The map keeps its cells when its tile set is swapped; the count of the new set applies to
    // writes from here on.
    Number("tilemap_tileset", {map, four});
    EXPECT_EQ(Number("tilemap_set", {map, mirroredThree, 1, 1}), 1);
    EXPECT_EQ(Number("tilemap_get", {map, 1, 1}), mirroredThree);
    Number("tilemap_tileset", {map, 99});  // no tile set: no check
    EXPECT_EQ(Number("tilemap_set", {map, 1000, 0, 1}), 1);
    EXPECT_EQ(Number("tilemap_set", {map, 1, 2, 0}), 0);  // outside
    Number("tilemap_tileset", {map, three});
    // This mask covers just the 19 index bits. The write that follows keeps bits 28 to 30 and
    // reads them back, so the mask does not alter what tilemap_set stores or tilemap_get answers.
    Number("tilemap_set_global_mask", {0x7FFFF});
    EXPECT_EQ(Number("tilemap_get_global_mask"), 0x7FFFF);
    EXPECT_EQ(Number("tilemap_set", {map, double(0x70000002u), 0, 0}), 1);
    EXPECT_EQ(Number("tilemap_get", {map, 0, 0}), double(0x70000002u));
    Number("tilemap_set_mask", {map, 4294967295.0});
    // The mask reads back as an unsigned number, so all 32 bits set gives 4294967295 and not -1.
    EXPECT_EQ(Number("tilemap_get_mask", {map}), 4294967295.0);
    // A cleared map says so.
    EXPECT_EQ(Number("tilemap_clear", {map, 2}), 1);
    // This cell held index 3 with bit 28 set, so reading a plain 2 shows that clearing replaces
    // the whole word and not just the index.
    EXPECT_EQ(Number("tilemap_get", {map, 1, 1}), 2);
    // A map made by the built-in has no name, so its layer's name never finds it.
    EXPECT_EQ(Number("layer_tilemap_get_id", {layer}), -1);
    EXPECT_EQ(Number("layer_tilemap_exists", {layer, map}), 1);

    // One call on a bare cell word; these built-ins need no map, they take a word and answer a
    // changed word or a part of it.
    struct Word {
        const char* name;
        std::vector<Arg> args;
        double expected;
    };
    // The rows fix the layout of a cell word: the tile index in the low 19 bits (0x7FFFF), mirror
    // in bit 28, flip in bit 29, rotate in bit 30. Setters leave the other bits alone, so index 7
    // put into 0x20000005 gives 0x20000007. Emptying 0xF0000005 leaves 0xF0000000, which as a
    // signed number is 4026531840 - 4294967296 = -268435456.
    const Word words[] = {
        {"tile_set_index", {double(0x20000005u), 7}, double(0x20000007u)},
        {"tile_set_index", {0, 524288}, 524288},  // bit 19, which no tile built-in reads
        {"tile_set_flip", {5, 0.5}, 5},
        {"tile_set_flip", {5, 0.6}, double(0x20000005u)},
        {"tile_set_mirror", {double(0x10000005u), 0}, 5},
        {"tile_set_rotate", {5, 1}, double(0x40000005u)},
        {"tile_set_empty", {double(0xF0000005u)}, -268435456.0},  // bit 31 reads negative
        {"tile_get_empty", {double(0x70000000u)}, 1},
        {"tile_get_index", {double(0x7FFFFFFFu)}, 0x7FFFF},
        {"tile_get_flip", {double(0x20000000u)}, 1},
        {"tile_get_mirror", {double(0x20000000u)}, 0},
        {"tile_get_rotate", {double(0x40000001u)}, 1},
    };
    for (const Word& w : words) {
        SCOPED_TRACE(w.name);
        EXPECT_EQ(Number(w.name, w.args), w.expected);
    }
    // Destroying the map's element removes it whatever built-in names it.
    Number("layer_tilemap_destroy", {map});
    EXPECT_EQ(Number("layer_tilemap_exists", {layer, map}), 0);
}

// Sizes from game code are distrusted: a negative size makes an empty map,
// a huge one is refused with a line instead of exhausting memory.
TEST_F(LayerBuiltins, TilemapSizesFromGameCodeAreBounded)
{
    const int layer = static_cast<int>(Number("layer_create", {0}));
    // The width of -5 is taken as 0 and the element is still made, so the caller gets a usable id
    // for a map without cells.
    const int empty = static_cast<int>(Number("layer_tilemap_create", {layer, 0, 0, 0, -5, 3}));
    EXPECT_EQ(Number("tilemap_get_width", {empty}), 0);
    // With no columns even cell 0, 0 lies outside, so the write is refused like any other write
    // beyond the edge.
    EXPECT_EQ(Number("tilemap_set", {empty, 1, 0, 0}), 0);
    lines.clear();
    // The two sizes multiply to 4 * 10^18 cells, which does not fit in 32 bits, so the limit has
    // to be tested without letting the product wrap to a small number.
    EXPECT_EQ(Number("layer_tilemap_create", {layer, 0, 0, 0, 2000000000, 2000000000}), -1);
    EXPECT_EQ(lines, std::vector<std::string>{"layer_tilemap_create() - tilemap too large\n"});
}

// Instances on layers of the running room: moved between layers, found by
// object, deactivated and activated layer-wise, destroyed with the layer.
TEST_F(LayerBuiltins, InstancesOnLayersOfTheRunningRoom)
{
    const int a = static_cast<int>(Number("layer_create", {10, "A"}));
    const int b = static_cast<int>(Number("layer_create", {20, "B"}));
    // Neither instance is given a layer here, so the room puts them on one it makes itself. Layers
    // a and b come into play only through layer_add_instance.
    CInstance* first = m_room.AddInstance(0, 0, 5, -1);
    CInstance* second = m_room.AddInstance(0, 0, 5, -1);
    // The id is saved before the first move because i_layer is overwritten by it, and the check
    // that the old layer has gone needs the old id.
    const int dynamic = first->i_layer;
    Number("layer_add_instance", {a, double(first->i_id)});
    EXPECT_EQ(first->i_layer, a);
    Number("layer_add_instance", {a, double(second->i_id)});
    // The emptied dynamic layer went away.
    EXPECT_EQ(CLayerManager::GetLayerFromID(&m_room, dynamic), nullptr);
    EXPECT_EQ(Number("layer_has_instance", {a, double(first->i_id)}), 1);
    // An instance on another layer answers -1 and not 0, so a caller has to compare with 1 to tell
    // whether it is there.
    EXPECT_EQ(Number("layer_has_instance", {b, double(first->i_id)}), -1);
    // The second argument may also be an object index, which matches when an instance of that
    // object is on the layer.
    EXPECT_EQ(Number("layer_has_instance", {"a", first->i_objindex}), 1);

    Number("instance_deactivate_layer", {a});
    EXPECT_TRUE(first->i_deactivated);
    EXPECT_TRUE(second->i_deactivated);
    Number("instance_activate_layer", {a});
    EXPECT_FALSE(first->i_deactivated);
    EXPECT_FALSE(second->i_deactivated);

    // A new depth reaches every instance on the layer at once.
    Number("layer_depth", {a, 30});
    EXPECT_EQ(first->i_depth, 30.0f);
    EXPECT_EQ(second->i_depth, 30.0f);

    // Moving an instance's element carries the instance to the layer.
    CLayerInstanceElement* listed = nullptr;
    // The look-up is keyed by instance id and gives the element that stands for the instance on
    // its layer. The pointer is used on the next line, so a miss must stop the test.
    ASSERT_TRUE(m_room.m_Layers.m_InstanceElementLookup.FindValue(first->i_id, &listed));
    const int element = listed->m_id;
    Number("layer_element_move", {element, b});
    EXPECT_EQ(first->i_layer, b);
    // The element keeps its id when it moves to another layer and still leads back to the same
    // instance.
    EXPECT_EQ(Number("layer_instance_get_instance", {element}), first->i_id);

    // Destroyed (marked to leave the room), off the layer, the layer kept.
    Number("layer_destroy_instances", {b});
    // Only first was moved to b, so only it is marked, and second on layer a is untouched. A
    // marked instance has not been freed yet, which is why its fields can still be read here.
    EXPECT_TRUE(first->i_marked);
    EXPECT_FALSE(second->i_marked);
    EXPECT_FALSE(first->i_onlayer);
    EXPECT_EQ(Number("layer_exists", {b}), 1);
    EXPECT_EQ(Array("layer_get_all_elements", {b}), std::vector<double>{});
}

// A stored room records instance ids without checking them; every id is a
// key of its look-ups, -1 included, and adding one again moves it.
TEST_F(LayerBuiltins, StoredRoomsKeepInstanceIdsOnLayersMinusOneIncluded)
{
    const int stored = Room_Add();
    CRoom* room = Room_Data(stored);
    // The target stays set for the rest of the test, so every built-in below works on the stored
    // room and not on m_room; TearDown resets it.
    Number("layer_set_target_room", {stored});
    const int a = static_cast<int>(Number("layer_create", {0, "A"}));
    const int b = static_cast<int>(Number("layer_create", {1, "B"}));
    // The value -1 is the interesting one: it must work as an ordinary key and not be taken for
    // "no instance". The running room refuses the same id with an error, as the missing value
    // table shows.
    for (double id : {-1.0, 100123.0}) {
        SCOPED_TRACE(id);
        Number("layer_add_instance", {a, id});
        EXPECT_EQ(CLayerManager::GetLayerIDForInstance(room, static_cast<int>(id)), a);
        Number("layer_add_instance", {b, id});
        // Asked of the layer manager directly, since layer_has_instance looks for a real instance
        // and these ids are recorded without one.
        EXPECT_EQ(CLayerManager::GetLayerIDForInstance(room, static_cast<int>(id)), b);
        // Layer a must be empty after each move. Otherwise the id would be listed on two layers
        // while the look-up names only one.
        EXPECT_EQ(CLayerManager::GetLayerFromID(room, a)->m_elements.m_Count, 0);
    }
    // Both ids ended up on b, each listed once, so the second pass neither replaced nor duplicated
    // the element for -1.
    EXPECT_EQ(CLayerManager::GetLayerFromID(room, b)->m_elements.m_Count, 2);
    EXPECT_TRUE(lines.empty()) << Text();
    CLayerManager::CleanRoomLayers(room);
}

}  // namespace
