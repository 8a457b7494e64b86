// The resource area through the function table: every name of the area in
// its order, with the names that the data format adds or leaves out, and the
// two asset look-ups answering for a packed game.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "builtin_call.h"
#include "code/constant_table.h"
#include "code/error.h"
#include "code/function_table.h"
#include "gamepack.h"
#include "loaded_game.h"
#include "real_value.h"
#include "recording_console.h"
#include "registration_check.h"
#include "runtime/builtins_resource.h"
#include "runtime/game_file.h"
#include "config/game_header.h"
#include "value/console.h"
#include "value/game_format.h"
#include "value/ref_string.h"
#include "value/rvalue.h"

namespace {

// Which registrations a name belongs to.
enum Format { kAlways, kV800, kV799, kClassic, kOrvex };

// One expected record of the function table. A name can occur twice with different formats, as
// sprite_add does with six arguments for kV800 and eight for kV799; no tested setting registers
// both.
struct Entry {
    const char* name;
    // -1 marks a function that takes any number of arguments; script_execute is the only one here.
    int argCount;
    // Compared with the flag stored in the record; the test gives it no further meaning.
    int flag;
    // Decides, together with the file version and the layer setting, whether the entry is expected
    // at all. An entry left out shifts the index of those after it.
    Format format;
};

// The resource area, in registration order.
const Entry kEntries[] = {
        {"sprite_name", 1, 0, kAlways}, {"sprite_exists", 1, 0, kAlways}, {"sprite_get_name", 1, 0, kAlways},
        {"sprite_get_number", 1, 0, kAlways}, {"sprite_get_width", 1, 0, kAlways},
        {"sprite_get_height", 1, 0, kAlways}, {"sprite_get_transparent", 1, 0, kAlways},
        {"sprite_get_smooth", 1, 0, kAlways}, {"sprite_get_preload", 1, 0, kAlways},
        {"sprite_get_xoffset", 1, 0, kAlways}, {"sprite_get_yoffset", 1, 0, kAlways},
        {"sprite_get_bbox_mode", 1, 0, kAlways}, {"sprite_get_bbox_left", 1, 0, kAlways},
        {"sprite_get_bbox_right", 1, 0, kAlways}, {"sprite_get_bbox_top", 1, 0, kAlways},
        {"sprite_get_bbox_bottom", 1, 0, kAlways}, {"sprite_get_precise", 1, 0, kAlways},
        {"sprite_collision_mask", 9, 0, kAlways}, {"sprite_set_cache_size", 2, 0, kAlways},
        {"sprite_set_cache_size_ext", 3, 0, kAlways}, {"font_set_cache_size", 2, 0, kAlways},
        {"sprite_get_tpe", 2, 0, kAlways}, {"sprite_set_offset", 3, 1, kAlways},
        {"sprite_set_bbox_mode", 2, 1, kAlways}, {"sprite_set_bbox", 5, 1, kAlways},
        {"sprite_set_precise", 2, 1, kAlways}, {"sprite_set_alpha_from_sprite", 2, 1, kAlways},
        {"sprite_add", 6, 1, kV800}, {"sprite_create_from_screen", 8, 1, kV800},
        {"sprite_add_from_screen", 7, 1, kV800}, {"sprite_create_from_surface", 9, 1, kV800},
        {"sprite_add_from_surface", 8, 1, kV800}, {"sprite_replace", 7, 1, kV800},
        {"sprite_add_sprite", 1, 1, kV800}, {"sprite_replace_sprite", 2, 1, kV800},
        {"sprite_save_strip", 2, 1, kV800}, {"sprite_add", 8, 1, kV799}, {"sprite_create_from_screen", 10, 1, kV799},
        {"sprite_add_from_screen", 5, 1, kV799}, {"sprite_create_from_surface", 11, 1, kV799},
        {"sprite_add_from_surface", 6, 1, kV799}, {"sprite_replace", 9, 1, kV799}, {"sprite_add_alpha", 6, 1, kV799},
        {"sprite_replace_alpha", 7, 1, kV799}, {"sprite_delete", 1, 1, kAlways}, {"sprite_duplicate", 1, 1, kAlways},
        {"sprite_assign", 2, 1, kAlways}, {"sprite_merge", 2, 1, kAlways}, {"sprite_save", 3, 1, kAlways},
        {"sprite_prefetch", 1, 1, kAlways}, {"sprite_prefetch_multi", 1, 1, kAlways},
        {"sprite_flush", 1, 1, kAlways}, {"sprite_flush_multi", 1, 1, kAlways}, {"sprite_set_speed", 3, 1, kOrvex},
        {"sprite_get_speed_type", 1, 1, kOrvex}, {"sprite_get_speed", 1, 1, kOrvex},
        {"background_name", 1, 0, kAlways}, {"background_exists", 1, 0, kAlways},
        {"background_get_name", 1, 0, kAlways}, {"background_get_width", 1, 0, kAlways},
        {"background_get_height", 1, 0, kAlways}, {"background_get_transparent", 1, 0, kAlways},
        {"background_get_smooth", 1, 0, kAlways}, {"background_get_preload", 1, 0, kAlways},
        {"background_set_alpha_from_background", 2, 1, kAlways}, {"background_create_color", 3, 1, kV800},
        {"background_create_colour", 3, 1, kV800}, {"background_replace", 4, 1, kV800},
        {"background_create_from_screen", 6, 1, kV800}, {"background_create_from_surface", 7, 1, kV800},
        {"background_create_gradient", 5, 1, kV800}, {"background_add", 3, 1, kV800},
        {"background_add_background", 1, 1, kV800}, {"background_replace_background", 2, 1, kV800},
        {"background_create_color", 4, 1, kV799}, {"background_create_colour", 4, 1, kV799},
        {"background_replace", 5, 1, kV799}, {"background_create_from_screen", 7, 1, kV799},
        {"background_create_from_surface", 8, 1, kV799}, {"background_create_gradient", 6, 1, kV799},
        {"background_add", 4, 1, kV799}, {"background_add_alpha", 2, 1, kV799},
        {"background_replace_alpha", 3, 1, kV799}, {"background_delete", 1, 1, kAlways},
        {"background_duplicate", 1, 1, kAlways}, {"background_assign", 2, 1, kAlways},
        {"background_save", 2, 1, kAlways}, {"background_prefetch", 1, 1, kAlways},
        {"background_prefetch_multi", 1, 1, kAlways}, {"background_flush", 1, 1, kAlways},
        {"background_flush_multi", 1, 1, kAlways}, {"sound_name", 1, 0, kAlways}, {"sound_exists", 1, 0, kAlways},
        {"sound_get_name", 1, 0, kAlways}, {"sound_get_kind", 1, 0, kAlways}, {"sound_get_preload", 1, 0, kAlways},
        {"sound_discard", 1, 0, kAlways}, {"sound_restore", 1, 0, kAlways}, {"sound_add", 3, 1, kAlways},
        {"sound_replace", 4, 1, kAlways}, {"sound_delete", 1, 1, kAlways}, {"audio_delete", 1, 1, kAlways},
        {"font_name", 1, 0, kAlways}, {"font_exists", 1, 0, kAlways}, {"font_get_name", 1, 0, kAlways},
        {"font_get_fontname", 1, 0, kAlways}, {"font_get_size", 1, 0, kAlways}, {"font_get_bold", 1, 0, kAlways},
        {"font_get_italic", 1, 0, kAlways}, {"font_get_first", 1, 0, kAlways}, {"font_get_last", 1, 0, kAlways},
        {"font_add_enable_aa", 1, 1, kAlways}, {"font_add_get_enable_aa", 0, 1, kAlways},
        {"font_add", 6, 1, kAlways}, {"font_add_sprite", 4, 1, kAlways}, {"font_add_sprite_ext", 4, 1, kAlways},
        {"font_replace_sprite", 5, 1, kAlways}, {"font_replace_sprite_ext", 5, 1, kAlways},
        {"font_delete", 1, 1, kAlways}, {"font_set_dynamic_texture_size", 1, 1, kAlways},
        {"font_get_dynamic_texture_size", 0, 1, kAlways}, {"script_name", 1, 0, kAlways},
        {"script_exists", 1, 0, kAlways}, {"script_get_name", 1, 0, kAlways}, {"script_get_text", 1, 0, kAlways},
        {"script_execute", -1, 0, kAlways}, {"path_name", 1, 0, kAlways}, {"path_exists", 1, 0, kAlways},
        {"path_get_name", 1, 0, kAlways}, {"path_get_length", 1, 0, kAlways}, {"path_get_time", 2, 0, kAlways},
        {"path_get_kind", 1, 0, kAlways}, {"path_get_closed", 1, 0, kAlways}, {"path_get_precision", 1, 0, kAlways},
        {"path_get_number", 1, 0, kAlways}, {"path_get_point_x", 2, 0, kAlways}, {"path_get_point_y", 2, 0, kAlways},
        {"path_get_point_speed", 2, 0, kAlways}, {"path_get_x", 2, 0, kAlways}, {"path_get_y", 2, 0, kAlways},
        {"path_get_speed", 2, 0, kAlways}, {"path_set_kind", 2, 1, kAlways}, {"path_set_closed", 2, 1, kAlways},
        {"path_set_precision", 2, 1, kAlways}, {"path_add", 0, 1, kAlways}, {"path_duplicate", 1, 1, kAlways},
        {"path_assign", 2, 1, kAlways}, {"path_append", 2, 1, kAlways}, {"path_delete", 1, 1, kAlways},
        {"path_add_point", 4, 1, kAlways}, {"path_insert_point", 5, 1, kAlways},
        {"path_change_point", 5, 1, kAlways}, {"path_delete_point", 2, 1, kAlways},
        {"path_clear_points", 1, 1, kAlways}, {"path_reverse", 1, 1, kAlways}, {"path_mirror", 1, 1, kAlways},
        {"path_flip", 1, 1, kAlways}, {"path_rotate", 2, 1, kAlways}, {"path_rescale", 3, 1, kAlways},
        {"path_shift", 3, 1, kAlways}, {"timeline_name", 1, 0, kAlways}, {"timeline_exists", 1, 0, kAlways},
        {"timeline_get_name", 1, 0, kAlways}, {"timeline_add", 0, 1, kAlways}, {"timeline_delete", 1, 1, kAlways},
        {"timeline_moment_clear", 2, 1, kAlways}, {"timeline_clear", 1, 1, kAlways},
        {"timeline_moment_add", 3, 1, kAlways}, {"timeline_moment_add_script", 3, 1, kAlways},
        {"timeline_size", 1, 1, kAlways}, {"timeline_max_moment", 1, 1, kAlways}, {"object_name", 1, 0, kAlways},
        {"object_exists", 1, 0, kAlways}, {"object_get_name", 1, 0, kAlways}, {"object_get_sprite", 1, 0, kAlways},
        {"object_get_solid", 1, 0, kAlways}, {"object_get_visible", 1, 0, kAlways},
        {"object_get_depth", 1, 0, kClassic}, {"object_set_depth", 2, 1, kClassic},
        {"object_get_persistent", 1, 0, kAlways}, {"object_get_mask", 1, 0, kAlways},
        {"object_get_parent", 1, 0, kAlways}, {"object_get_physics", 1, 0, kAlways},
        {"object_is_ancestor", 2, 0, kAlways}, {"object_set_sprite", 2, 1, kAlways},
        {"object_set_solid", 2, 1, kAlways}, {"object_set_visible", 2, 1, kAlways},
        {"object_set_persistent", 2, 1, kAlways}, {"object_set_mask", 2, 1, kAlways},
        {"object_set_parent", 2, 1, kAlways}, {"object_set_collisions", 2, 1, kAlways},
        {"object_add", 0, 1, kAlways}, {"object_delete", 1, 1, kAlways}, {"object_event_clear", 3, 1, kAlways},
        {"object_event_add", 4, 1, kAlways}, {"room_name", 1, 0, kAlways}, {"room_exists", 1, 0, kAlways},
        {"room_get_name", 1, 0, kAlways}, {"room_set_width", 2, 1, kAlways}, {"room_set_height", 2, 1, kAlways},
        {"room_set_caption", 2, 1, kAlways}, {"room_set_persistent", 2, 1, kAlways},
        {"room_set_code", 2, 1, kAlways}, {"room_set_background_color", 3, 1, kAlways},
        {"room_set_background_colour", 3, 1, kAlways}, {"room_set_background", 12, 1, kAlways},
        {"room_set_view", 16, 1, kClassic}, {"room_set_viewport", 7, 1, kOrvex}, {"room_get_viewport", 2, 1, kOrvex},
        {"room_set_view_enabled", 2, 1, kAlways}, {"room_add", 0, 1, kAlways}, {"room_duplicate", 1, 1, kAlways},
        {"room_assign", 2, 1, kAlways}, {"room_instance_add", 4, 1, kAlways}, {"room_instance_clear", 1, 1, kAlways},
        {"room_tile_add", 9, 1, kAlways}, {"room_tile_add_ext", 12, 1, kAlways}, {"room_tile_clear", 1, 1, kAlways},
        {"room_get_camera", 2, 1, kOrvex}, {"room_set_camera", 3, 1, kOrvex}, {"asset_get_index", 1, 1, kAlways},
        {"asset_get_type", 1, 1, kAlways},
};

// Fixture that keeps a failing builtin from ending the test process: exits are recorded, error
// windows are off and console output goes to recorders. The function table is not filled here,
// because its content depends on format globals that a test has to set first.
class ResourceBuiltins : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Saved so that TearDown can put back whatever handler was installed before, instead of
        // assuming one.
        m_savedErrorExit = g_pfnErrorExit;
        // A builtin that reports a fatal error now leaves a status in a list, which the tests
        // check to be empty at their end.
        g_pfnErrorExit = &test_support::RecordExit;
        // A window would wait for a click and block an unattended run.
        g_fNoErrorWindow = true;
        // The list is shared by the whole process, so statuses of an earlier test must go first.
        test_support::ExitStatuses().clear();
    }
    void TearDown() override
    {
        // Drops what LoadGameData created, so that later tests do not find the sprites, objects
        // and rooms of this game.
        test_support::ReleaseLoadedGame();
        FINALIZE_Code_Constant();
        // Version 800 without layers is the state the tests leave behind; both globals steer which
        // names a later registration adds.
        g_fileVersion = 800;
        g_isOrvex = false;
        g_pfnErrorExit = m_savedErrorExit;
        g_fNoErrorWindow = false;
        // Error flags are global too, and one left set could make an unrelated later test look
        // like a failure.
        aborterror = false;
        Code_Error_Occured = false;
    }

    // Runs a one-argument builtin by name through the function table. The caller still owns the
    // argument and frees it, and it also frees the result when that may hold a string.
    static RValue Call(const char* name, const RValue& arg)
    {
        // Copies the RValue itself, not the text it refers to, so freeing this copy as well would
        // release the string twice.
        RValue args[1] = {arg};
        // No expected answer in these tests is -7, so a function that returns without writing its
        // result is caught.
        RValue result = Real(-7);
        test_support::RunBuiltin(result, name, 1, args);
        return result;
    }

    // The recorders are declared before the routes that use them. Members are destroyed in reverse
    // order, so a route ends while its recorder still exists; keep that order when adding one.
    test_support::RecordingConsole m_dbg;
    void (*m_savedErrorExit)(int) = nullptr;
    test_support::RecordingConsole m_init;
    // Sends dbg_csol to m_dbg for the life of the fixture, which lets a failed load print the
    // collected text.
    test_support::ConsoleRoute m_dbgRoute{dbg_csol, m_dbg};
    test_support::ConsoleRoute m_initRoute{init_csol, m_init};
    // The room bodies report the rooms and backgrounds that do not exist.
    test_support::RecordingConsole m_rel;
    // Follows the same order rule as the two routes above.
    test_support::ConsoleRoute m_relRoute{rel_csol, m_rel};
};

// Rebuilds the table for four formats and compares it with kEntries record by record: the count
// first, then name, argument count and flag at each index, and last a call of the routine with
// arguments that name no resource.
TEST_F(ResourceBuiltins, EveryNameResolvesInOrderForEachDataFormat)
{
    // The version and the layer switch are independent of each other, so both are given for every
    // run.
    struct Setting {
        int version;
        bool orvex;
    };
    // Version 799 sits right below the boundary at 800, and 700 shows that the older names depend
    // on being below it rather than on one exact number. The layer switch is tried on both sides
    // of the boundary.
    for (const Setting setting : {Setting{800, false}, Setting{799, true}, Setting{800, true}, Setting{700, false}}) {
        SCOPED_TRACE(std::to_string(setting.version) + (setting.orvex ? " layers" : " classic"));
        // Both globals must be set before InitResourceFunctions, which reads them while it
        // registers.
        g_fileVersion = setting.version;
        g_isOrvex = setting.orvex;
        // Empties the table left by the previous setting; without this the new records would be
        // added behind the old ones and the indices below would not start at 0.
        FINALIZE_Code_Function();
        InitResourceFunctions();
        std::vector<const Entry*> expected;
        for (const Entry& e : kEntries) {
            // kV800 means 800 and up, and kV799 means anything below 800. For 799 with layers, the
            // kAlways, kV799 and kOrvex entries are taken and the kV800 and kClassic ones are
            // skipped.
            const bool in = e.format == kAlways || (e.format == kV800 && setting.version >= 800) ||
                            (e.format == kV799 && setting.version < 800) || (e.format == kClassic && !setting.orvex) ||
                            (e.format == kOrvex && setting.orvex);
            // Pointers are enough, since kEntries is a constant array that lives for the whole
            // program.
            if (in) expected.push_back(&e);
        }
        // Must be fatal: with fewer records than expected, the loop below would ask for indices
        // that are not in the table.
        ASSERT_EQ(the_numb, static_cast<int>(expected.size()));
        // The position in the expected list is also the record's index in the table, so swapping
        // two registrations fails even if both names are still there.
        for (size_t i = 0; i < expected.size(); ++i) {
            const Entry& e = *expected[i];
            SCOPED_TRACE(e.name);
            // Later registrations of the same name are never found, so the
            // name must lead to this very record (byte code reaches
            // script_execute through an id of its own).
            TRoutine routine = nullptr;
            // A fatal failure inside the helper ends only the helper, so the macro is needed to
            // stop this test before an unset routine is called. The last argument is false just
            // for script_execute, whose id is not checked against its index.
            ASSERT_NO_FATAL_FAILURE(test_support::ExpectRecord(static_cast<int>(i), e.name, e.argCount, e.flag,
                                                               &routine, std::string(e.name) != "script_execute"));
            ASSERT_NE(routine, nullptr);
            // Room -1 and resource -1 exist nowhere: every body runs on
            // nothing and leaves the tables as they were.
            std::vector<RValue> args(static_cast<size_t>(std::max(e.argCount, 1)), Real(-1));
            // Holds a plain number before the call, so it can be freed afterwards even if the
            // routine writes nothing.
            RValue result = Real(-7);
            // Function by function the count matches the record, except that the variable -1
            // becomes 1. The array has at least one element, so functions without parameters also
            // get a valid pointer.
            routine(result, nullptr, nullptr, e.argCount < 0 ? 1 : e.argCount, args.data());
            // Some routines answer with a string, which the result then owns.
            FREE_RValue(&result);
        }
    }
    // None of the calls on missing resources may count as fatal.
    EXPECT_TRUE(test_support::ExitStatuses().empty());
}

// Spot checks through the public look-up by name, where the previous test went by index. Each case
// rebuilds the table from nothing, so the order of the cases does not matter.
TEST_F(ResourceBuiltins, TheDataFormatPicksTheNames)
{
    // One name under one format, with the number of arguments the look-up should report.
    struct Case {
        int version;
        bool orvex;
        const char* name;
        int argCount;  // -100: not registered
    };
    // Most names come from one side of a format boundary. background_create_colour is there on
    // both sides and differs only in its count, 3 for version 800 and 4 for 799, so finding the
    // name alone would not prove that the right record was added.
    const Case cases[] = {
        {799, false, "sprite_add", 8},         {799, false, "sprite_add_alpha", 6},
        {799, false, "sprite_save_strip", -100}, {800, false, "sprite_add", 6},
        {800, false, "sprite_save_strip", 2},  {800, false, "sprite_add_alpha", -100},
        {800, false, "sprite_replace_alpha", -100}, {799, false, "background_add_alpha", 2},
        {800, false, "background_create_colour", 3}, {799, false, "background_create_colour", 4},
        {800, true, "object_get_depth", -100}, {800, true, "object_set_depth", -100},
        {800, true, "room_set_view", -100},    {800, true, "room_get_camera", 2},
        {800, true, "sprite_get_speed", 1},    {800, false, "object_get_depth", 1},
        {800, false, "room_get_camera", -100}, {800, false, "sprite_set_speed", -100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.version) + (c.orvex ? " layers" : ""));
        g_fileVersion = c.version;
        g_isOrvex = c.orvex;
        // Without this a name registered for the previous case would still be found, and the -100
        // cases would fail.
        FINALIZE_Code_Function();
        InitResourceFunctions();
        // Starts at an id that belongs to no function, so a look-up that fails without writing it
        // still leaves something the next call can be asked about.
        int id = -1;
        EXPECT_EQ(Code_Function_Find(c.name, &id), c.argCount != -100);
        // Doubles as a check of the id: a wrong one would most likely lead to a record with
        // another count. For a name that was not found, the answer must be -100.
        EXPECT_EQ(Function_GetArguments(id), c.argCount);
    }
}

// A game with a sprite and an object that share a name, a room, a shader
// and a constant of its own.
const char kGame[] = R"({
    "options": {"constants": [{"name": "START_LIVES", "value": "3"}]},
    "sprites": [{"name": "spr_hero", "width": 4, "height": 4}, {"name": "shared", "width": 2, "height": 2}],
    "objects": [{"name": "obj_enemy"}, {"name": "shared", "sprite": 1}],
    "rooms": [{"name": "rm_start"}, {"name": "rm_cave"}],
    "shaders": [{"name": "sh_glow", "vertex": "void main() {}", "fragment": "void main() {}"}]
})";

// Packs a small game, loads it in start-up order and asks both look-ups about resources, built-in
// constants, the game's own constant and unknown names. One string argument serves both calls of a
// case.
TEST_F(ResourceBuiltins, AssetLookUpsAnswerForAPackedGame)
{
    std::vector<uint8_t> file;
    std::string error;
    // Shaders are given as text and sprites only by size, so the description names no file to be
    // read from the base directory.
    ASSERT_TRUE(gamepack::PackJson(kGame, ".", file, error)) << error;
    // The order of start-up: the built-in constants, the header scan, the
    // chunk walk, then the game's own constants.
    INITIALIZE_Code_Constant();
    // The output of dbg_csol is added to the message, since a refused file gives only false as its
    // return value.
    ASSERT_TRUE(GetResolution(file.data(), static_cast<int>(file.size()))) << m_dbg.Text();
    ASSERT_TRUE(LoadGameData(file.data(), static_cast<unsigned>(file.size()))) << m_dbg.Text();
    // Has to follow LoadGameData, because START_LIVES is not known until the options chunk has
    // been read.
    ASSERT_TRUE(Code_Constant_Prepare());

    // Both answers are reals, and -1 stands for "nothing found" in either of them. The two are
    // independent: c_red has the index 255 but the type -1.
    struct Case {
        const char* name;
        double index;
        double type;
    };
    // Indices count from 0 within a kind, so spr_hero, obj_enemy and sh_glow share index 0 and
    // only the type tells them apart. START_LIVES answers with its value, the text "3" read as a
    // number, and has no type because it names no resource.
    const Case cases[] = {
        {"spr_hero", 0, 1},   // asset_sprite
        {"shared", 1, 0},     // the sprite's index, but the object's kind
        {"obj_enemy", 0, 0},  // asset_object
        {"rm_cave", 1, 3},    // asset_room
        {"sh_glow", 0, 10},   // shaders have no constant
        {"c_red", 255, -1},   // a colour constant's value
        {"asset_font", 7, -1},
        {"START_LIVES", 3, -1},
        {"nothing_is_called_this", -1, -1},
        {"", -1, -1},
        {"SPR_HERO", -1, -1},  // names are matched exactly
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RValue name{};
        // Gives the value a string of its own, which is released at the end of the round.
        QXCreateString(&name, c.name);
        // The same argument is used for both calls, so a builtin that changed or freed it would
        // disturb the second one.
        RValue index = Call("asset_get_index", name);
        RValue type = Call("asset_get_type", name);
        // The kind is checked as well as the number, because val means something only for a real.
        EXPECT_EQ(KIND_RValue(&index), VALUE_REAL);
        EXPECT_EQ(index.val, c.index);
        EXPECT_EQ(KIND_RValue(&type), VALUE_REAL);
        EXPECT_EQ(type.val, c.type);
        FREE_RValue(&index);
        FREE_RValue(&type);
        // Comes after both calls and after the checks, as the argument has to outlive them.
        FREE_RValue(&name);
    }
    // A number is looked up by its text, which names nothing here.
    EXPECT_EQ(Call("asset_get_index", Real(0)).val, -1);
    // If the number were taken as an index, 0 would hit spr_hero or obj_enemy and give their type.
    // The answer -1 shows that it was used as a name. The results are plain reals, so nothing has
    // to be freed.
    EXPECT_EQ(Call("asset_get_type", Real(0)).val, -1);
    // An unknown name is an ordinary answer of -1 and must not end the game.
    EXPECT_TRUE(test_support::ExitStatuses().empty());
}

}  // namespace
