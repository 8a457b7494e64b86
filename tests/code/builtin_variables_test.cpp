// The built-in variable registry: its name map, the fixed table of names
// and ids, and the accessors that reach state which exists today.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "code/builtin_variables.h"
#include "runtime/variable_registration.h"
#include "code/code.h"
#include "code/error.h"
#include "code/events.h"
#include "code_exec_fixture.h"
#include "real_value.h"
#include "room/room.h"
#include "room/room_order.h"
#include "code/game_data.h"
#include "config/game_header.h"
#include "config/save_paths.h"
#include "config/frame_clock.h"
#include "runtime/score.h"
#include "value/array.h"
#include "value/hash_map.h"
#include "value/murmur_hash.h"
#include "value/ref_string.h"
#include "value/rvalue.h"
#include "world/instance.h"

namespace {

using NameMap = CHashMap<const char*, int, 7>;

// Every built-in variable in registration order; a trailing '*' marks a
// read-only one.
const char* const kGoldenTable[] = {
    // Instance block.
    "x", "y", "xprevious", "yprevious", "xstart", "ystart", "hspeed", "vspeed", "direction", "speed", "friction",
    "gravity", "gravity_direction", "object_index*", "id*", "alarm", "solid", "visible", "persistent", "depth",
    "bbox_left*", "bbox_right*", "bbox_top*", "bbox_bottom*", "sprite_index", "image_index", "image_single",
    "image_number*", "sprite_width*", "sprite_height*", "sprite_xoffset*", "sprite_yoffset*", "image_xscale",
    "image_yscale", "image_angle", "image_alpha", "image_blend", "image_speed", "mask_index", "path_index*",
    "path_position", "path_positionprevious", "path_speed", "path_scale", "path_orientation", "path_endaction",
    "timeline_index", "timeline_position", "timeline_speed", "timeline_running", "timeline_loop", "async_load*",
    "event_data*", "phy_rotation", "phy_position_x", "phy_position_y", "phy_angular_velocity",
    "phy_linear_velocity_x", "phy_linear_velocity_y", "phy_speed_x", "phy_speed_y", "phy_angular_damping",
    "phy_linear_damping", "phy_bullet", "phy_fixed_rotation", "phy_active", "phy_mass*", "phy_inertia*",
    "phy_com_x*", "phy_com_y*", "phy_speed*", "phy_dynamic*", "phy_kinematic*", "phy_sleeping*",
    "phy_position_xprevious*", "phy_position_yprevious*", "phy_collision_points*", "phy_collision_x*",
    "phy_collision_y*", "phy_col_normal_x*", "phy_col_normal_y*", "display_aa*", "delta_time*", "webgl_enabled*",
    "layer",
    // Global block.
    "argument_relative*", "argument", "argument0", "argument1", "argument2", "argument3", "argument4", "argument5",
    "argument6", "argument7", "argument8", "argument9", "argument10", "argument11", "argument12", "argument13",
    "argument14", "argument15", "argument_count*", "debug_mode*", "pointer_invalid*", "pointer_null*",
    "undefined*", "room", "room_first*", "room_last*", "transition_kind", "transition_steps", "score", "lives",
    "health", "game_id*", "game_guid*", "game_display_name*", "game_project_name*", "game_save_id*",
    "working_directory*", "temp_directory*", "program_directory*", "instance_count*", "instance_id*",
    "room_width", "room_height", "room_caption", "room_speed", "room_persistent", "background_color",
    "background_showcolor", "background_colour", "background_showcolour", "background_visible",
    "background_foreground", "background_index", "background_x", "background_y", "background_width*",
    "background_height*", "background_htiled", "background_vtiled", "background_xscale", "background_yscale",
    "background_hspeed", "background_vspeed", "background_blend", "background_alpha", "view_enabled",
    "view_current*", "view_visible", "view_xview", "view_yview", "view_wview", "view_hview", "view_xport",
    "view_yport", "view_wport", "view_hport", "view_angle", "view_hborder", "view_vborder", "view_hspeed",
    "view_vspeed", "view_object", "view_surface_id", "view_camera", "mouse_x*", "mouse_y*", "mouse_button",
    "mouse_lastbutton", "keyboard_key", "keyboard_lastkey", "keyboard_lastchar", "keyboard_string",
    "cursor_sprite", "show_score", "show_lives", "show_health", "caption_score", "caption_lives",
    "caption_health", "fps*", "fps_real*", "current_time*", "current_year*", "current_month*", "current_day*",
    "current_weekday*", "current_hour*", "current_minute*", "current_second*", "event_type*", "event_number*",
    "event_object*", "event_action*", "secure_mode*", "error_occurred", "error_last", "application_surface*",
    "font_texture_page_size",
    // Service variables.
    "os_type*", "os_device*", "os_version*", "os_browser*", "browser_width*", "browser_height*",
};

// Each test gets a freshly filled registry on top of the script fixture, and reads and writes
// variables by name through the record's own accessors. Every read lands in the one slot m_result,
// so a value has to be checked before the next read replaces it.
class BuiltinVariables : public code_exec_test::CodeExecFixture {
protected:
    void SetUp() override
    {
        CodeExecFixture::SetUp();
        INITIALIZE_Variable_BuiltIn();
    }

    void TearDown() override
    {
        // The last getter may have left a string reference in m_result, so it is dropped first,
        // while the registry and the base fixture are still up. The rest is undone in the reverse
        // order of SetUp.
        Release(&m_result);
        FINALIZE_Variable_BuiltIn();
        CodeExecFixture::TearDown();
    }

    static void Release(RValue* v)
    {
        FREE_RValue(v);
        // Marking the slot undefined after the free keeps a second release from dropping the same
        // reference again.
        SET_Undefined(v);
    }

    // Finds a variable's record by name. The id goes straight in as the table index, so the name
    // has to be a registered one.
    static const RVariableRoutine& Record(const char* name)
    {
        const int id = Variable_BuiltIn_Find(name);
        EXPECT_GE(id, 0) << name;
        return builtin_variables[id];
    }

    // The return value is the getter's own answer, and the value itself stays in m_result for the
    // caller to look at. Without an explicit index the getter is told that none was given, which
    // is not the same as index 0.
    bool Get(const char* name, CInstance* self = nullptr, int index = ARRAY_INDEX_NO_INDEX)
    {
        return Record(name).f_getroutine(self, index, &m_result);
    }

    // The number the getter delivers (NaN when it answers false).
    double GetReal(const char* name, CInstance* self = nullptr, int index = ARRAY_INDEX_NO_INDEX)
    {
        // NaN also stands for a value of another kind than real. It compares unequal to
        // everything, itself included, so an EXPECT_EQ on the result fails instead of matching a
        // number left over from an earlier read.
        if (!Get(name, self, index) || KIND_RValue(&m_result) != VALUE_REAL) return std::nan("");
        return m_result.val;
    }

    std::string GetText(const char* name)
    {
        // The marker text keeps a failed read or a value of another kind apart from an empty
        // string. A string with a null text pointer does read as "", so a test that expects ""
        // accepts both.
        if (!Get(name) || KIND_RValue(&m_result) != VALUE_STRING) return "<not a string>";
        const char* text = m_result.pRefString->get();
        return text != nullptr ? text : "";
    }

    // Writes through the setter and answers what the setter answered. The value is freed here
    // whether or not the setter took it, so a test that passes a string does not free it
    // afterwards. Only writable variables belong here, since a read-only one has no setter to
    // call.
    bool Set(const char* name, RValue value, CInstance* self = nullptr, int index = ARRAY_INDEX_NO_INDEX)
    {
        const RVariableRoutine& record = Record(name);
        EXPECT_TRUE(record.f_canset) << name;
        const bool ok = record.f_setroutine(self, index, &value);
        FREE_RValue(&value);
        return ok;
    }

    // Value-initialised because TearDown releases it even when a test has read nothing.
    RValue m_result{};
};

}  // namespace

// ---------------------------------------------------------------------------
// The name map.

TEST(BuiltinVariablesNameMap, HashesNamesWithMurmur3SeedZeroWithoutTheTopBit)
{
    // Published MurmurHash3 x86_32 values for seed 0.
    EXPECT_EQ(MurmurHash3_x86_32_Text("The quick brown fox jumps over the lazy dog", 0), 0x2E4FF723u);
    EXPECT_EQ(MurmurHash3_x86_32_Text("abc", 0), 0xB3DD93FAu);
    // The stored hash is the full one with bit 31 cleared: 0xB3DD93FA & 0x7FFFFFFF is 0x33DD93FA.
    // The longer text below hashes to 0x2E4FF723, whose top bit is already clear, so it is stored
    // unchanged.
    EXPECT_EQ(NameMap::StoredHash("abc"), 0x33DD93FAu);
    EXPECT_EQ(NameMap::StoredHash("The quick brown fox jumps over the lazy dog"), 0x2E4FF723u);
}

// The thresholds are six tenths of the capacity, rounded down: 128 gives 76, 256 gives 153 and 512
// gives 307. Growth comes with the first name added while the count is already above the
// threshold. With 77 names the map still has 128 slots, the 78th takes it to 256, and in the same
// way the 155th takes it to 512.
TEST(BuiltinVariablesNameMap, GrowsAtTheSeventyEighthAndHundredFiftyFifthName)
{
    // This test runs without the fixture, so it empties the registry itself. The ids checked at
    // the end are right only if the first name added gets id 0.
    FINALIZE_Variable_BuiltIn();
    std::vector<std::string> names;
    for (int i = 0; i < 160; ++i) names.push_back("var" + std::to_string(i));

    struct Step {
        int registered;
        int capacity;
        int threshold;
    };
    // Each pair of neighbouring rows sits on either side of a growth: 77 and 78, then 154 and 155.
    const Step steps[] = {{1, 128, 76}, {77, 128, 76}, {78, 256, 153}, {154, 256, 153}, {155, 512, 307}};
    int done = 0;
    for (const Step& step : steps) {
        // The counter carries on from step to step, so registered is a running total. The second
        // step adds 76 names to the one already there, and the third adds a single name.
        for (; done < step.registered; ++done) Variable_BuiltIn_Add(names[done].c_str(), nullptr, nullptr, false);
        ASSERT_NE(g_builtinVarLookup, nullptr);
        EXPECT_EQ(g_builtinVarLookup->Capacity(), step.capacity) << step.registered;
        EXPECT_EQ(g_builtinVarLookup->GrowThreshold(), step.threshold) << step.registered;
        EXPECT_EQ(g_builtinVarLookup->Count(), step.registered);
    }
    // Names added before a growth have to survive the move to the larger table with their ids
    // unchanged, so all 155 are looked up again after both growths.
    for (int i = 0; i < done; ++i) EXPECT_EQ(Variable_BuiltIn_Find(names[i].c_str()), i);
    FINALIZE_Variable_BuiltIn();
}

// ---------------------------------------------------------------------------
// The table.

TEST_F(BuiltinVariables, RegistersEveryNameInItsFixedOrder)
{
    // The count comes from the golden table itself. It must match before the loop starts, as the
    // loop uses one id to index both tables.
    constexpr int kCount = static_cast<int>(sizeof kGoldenTable / sizeof kGoldenTable[0]);
    ASSERT_EQ(builtin_numb, kCount);
    for (int id = 0; id < kCount; ++id) {
        const RVariableRoutine& record = builtin_variables[id];
        // Rebuilds the golden notation from the record, so one comparison covers the name, its
        // position and whether it can be written.
        const std::string line = std::string(record.f_name) + (record.f_canset ? "" : "*");
        EXPECT_EQ(line, kGoldenTable[id]) << "id " << id;
        // A setter is present exactly when the variable is writable. Code that checks f_canset can
        // then call f_setroutine without a null check of its own.
        EXPECT_EQ(record.f_canset, record.f_setroutine != nullptr) << record.f_name;
        EXPECT_NE(record.f_getroutine, nullptr) << record.f_name;
    }
    // The global block starts right after the instance block's 85 names.
    EXPECT_EQ(g_nStartGlobalVariables, 85);
    EXPECT_STREQ(builtin_variables[g_nStartGlobalVariables].f_name, "argument_relative");
    // The full table holds more than 154 names and fewer than 308, which by the growth rule puts
    // the map at 512 slots.
    EXPECT_EQ(g_builtinVarLookup->Capacity(), 512);
}

TEST_F(BuiltinVariables, FindsExactNamesOnly)
{
    EXPECT_EQ(Variable_BuiltIn_Find("x"), 0);
    EXPECT_EQ(Variable_BuiltIn_Find("argument_relative"), 85);
    EXPECT_EQ(Variable_BuiltIn_Find("browser_height"), builtin_numb - 1);
    // Case matters, a longer name that merely starts with a known one does not match, and the
    // numbered arguments end at argument15.
    for (const char* missing : {"X", "Room_Speed", "xx", "", "argument16"})
        EXPECT_EQ(Variable_BuiltIn_Find(missing), -1) << missing;
    // A null name gets the same -1 as an unknown one.
    EXPECT_EQ(Variable_BuiltIn_Find(nullptr), -1);

    // The aliases have ids of their own and the same accessors.
    const int color = Variable_BuiltIn_Find("background_color");
    const int colour = Variable_BuiltIn_Find("background_colour");
    EXPECT_NE(color, colour);
    EXPECT_EQ(builtin_variables[color].f_getroutine, builtin_variables[colour].f_getroutine);
    EXPECT_EQ(builtin_variables[color].f_setroutine, builtin_variables[colour].f_setroutine);
}

TEST_F(BuiltinVariables, NamesIdsAndAnswersUnknownOutsideTheTable)
{
    EXPECT_STREQ(Variable_BuiltIn_Find_Name(0), "x");
    EXPECT_STREQ(Variable_BuiltIn_Find_Name(Variable_BuiltIn_Find("room_speed")), "room_speed");
    // The ids tried are one below the table, the first one past its end, and one far beyond. Each
    // gives a printable text and not null, so the result can go straight into a message.
    for (int id : {-1, builtin_numb, 9999})
        EXPECT_STREQ(Variable_BuiltIn_Find_Name(id), "<unknown built-in variable>") << id;
}

TEST_F(BuiltinVariables, ASecondRegistrationOfANameKeepsTheFirstFindable)
{
    const int before = builtin_numb;
    std::string name = "x";  // a separate buffer, freed right after
    Variable_BuiltIn_Add(name.c_str(), nullptr, nullptr, false);
    // Overwrites the caller's buffer. Had the registry kept the pointer instead of its own copy of
    // the name, the lookup by id below would now read "zzzz".
    name.assign("zzzz");
    EXPECT_EQ(builtin_numb, before + 1);
    EXPECT_STREQ(Variable_BuiltIn_Find_Name(before), "x");
    // The duplicate takes up a slot and an id of its own, but a lookup by name still leads to the
    // first record.
    EXPECT_EQ(Variable_BuiltIn_Find("x"), 0);
}

TEST_F(BuiltinVariables, DropsRegistrationsBeyondTheTable)
{
    std::vector<std::string> names;
    // The bound is inclusive, which makes one name more than there are free slots. With two slots
    // left, three names are made: the second to last takes the final id, kMaxBuiltinVariables - 1,
    // and the last one is dropped without changing the count.
    for (int i = builtin_numb; i <= kMaxBuiltinVariables; ++i) names.push_back("extra" + std::to_string(i));
    for (const std::string& name : names) Variable_BuiltIn_Add(name.c_str(), nullptr, nullptr, false);
    EXPECT_EQ(builtin_numb, kMaxBuiltinVariables);
    EXPECT_EQ(Variable_BuiltIn_Find(names.back().c_str()), -1);
    EXPECT_EQ(Variable_BuiltIn_Find(names[names.size() - 2].c_str()), kMaxBuiltinVariables - 1);
}

TEST_F(BuiltinVariables, NameFileMarksReadOnlyVariables)
{
    // mkdtemp writes the generated name over the X characters, so this has to be a writable array
    // and not a pointer to a literal.
    char folder[] = "/tmp/builtin_names_XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    char previous[4096];
    ASSERT_NE(getcwd(previous, sizeof previous), nullptr);
    // CreateNameFile takes no path, and the result is read back from the current directory. The
    // test therefore moves into an empty folder of its own first.
    ASSERT_EQ(chdir(folder), 0);
    CreateNameFile();
    std::vector<std::string> lines;
    {
        std::ifstream file("vnames.txt");
        for (std::string line; std::getline(file, line);) lines.push_back(line);
    }
    // The order matters: the file is removed by its relative name while the folder is still
    // current, then the test goes back, and only then can the emptied folder be removed. The line
    // checks come after all this, so a wrong line leaves nothing behind.
    std::remove("vnames.txt");
    ASSERT_EQ(chdir(previous), 0);
    rmdir(folder);

    ASSERT_EQ(static_cast<int>(lines.size()), builtin_numb);
    EXPECT_EQ(lines[0], "x");
    // A line's position in the file is the variable's id, and object_index has id 13. The star is
    // the same read-only mark as in the golden table.
    EXPECT_EQ(lines[13], "object_index*");
}

// ---------------------------------------------------------------------------
// Accessors that reach existing state.

TEST_F(BuiltinVariables, InstanceVariablesReadAndWriteTheInstance)
{
    CInstance instance(10.0f, 20.0f, 100005, -1, false);
    instance.SetTimer(4, 7);

    EXPECT_EQ(GetReal("x", &instance), 10.0);
    EXPECT_EQ(GetReal("y", &instance), 20.0);
    EXPECT_EQ(GetReal("id", &instance), 100005.0);
    EXPECT_EQ(GetReal("object_index", &instance), 0.0);

    EXPECT_TRUE(Set("x", Real(12.5), &instance));
    EXPECT_TRUE(Set("y", Real(-3.0), &instance));
    EXPECT_EQ(instance.i_x, 12.5f);
    EXPECT_EQ(instance.i_y, -3.0f);

    // Alarms: indexes outside 0..11 (and no index) select alarm 0; writes
    // take the rounded single value.
    EXPECT_EQ(GetReal("alarm", &instance, 4), 7.0);
    // Alarm 3 was never set, and an idle alarm reads as -1.
    EXPECT_EQ(GetReal("alarm", &instance, 3), -1.0);
    EXPECT_TRUE(Set("alarm", Real(30.0), &instance, 15));
    EXPECT_EQ(instance.GetTimer(0), 30);
    // Index 11 is the last valid one, so it is not redirected to alarm 0. The value 2.5 lies
    // halfway and rounds to the even 2.
    EXPECT_TRUE(Set("alarm", Real(2.5), &instance, 11));
    EXPECT_EQ(instance.GetTimer(11), 2);
    // A read without an index goes to alarm 0, which holds the 30 that was written through index
    // 15.
    EXPECT_EQ(GetReal("alarm", &instance), 30.0);

    // persistent takes "not zero": -1 sets it.
    EXPECT_TRUE(Set("persistent", Real(-1.0), &instance));
    EXPECT_TRUE(instance.i_persistent);
    EXPECT_EQ(GetReal("persistent", &instance), 1.0);
    // 0.4 counts as zero here and clears the flag that -1 has just set.
    EXPECT_TRUE(Set("persistent", Real(0.4), &instance));
    EXPECT_FALSE(instance.i_persistent);
}

TEST_F(BuiltinVariables, InstanceVariablesWithoutAnInstanceAnswerFalse)
{
    // A known value is put in the result slot beforehand, to show that a getter which answers
    // false leaves the slot untouched.
    m_result = Real(5.0);
    EXPECT_FALSE(Record("x").f_getroutine(nullptr, ARRAY_INDEX_NO_INDEX, &m_result));
    EXPECT_EQ(m_result.val, 5.0);
    RValue value = Real(1.0);
    EXPECT_FALSE(Record("alarm").f_setroutine(nullptr, 0, &value));
}

TEST_F(BuiltinVariables, ArgumentsReadTheRunningScriptsArguments)
{
    // Two values play the part of a running script's arguments. The accessors reach them through
    // the globals Argument and g_ArgumentCount, which are put back at the end because other code
    // shares them.
    RValue arguments[2] = {Real(11.0), Real(22.0)};
    RValue* savedArgument = Argument;
    const int savedCount = g_ArgumentCount;
    Argument = arguments;
    g_ArgumentCount = 2;

    EXPECT_EQ(GetReal("argument_count"), 2.0);
    EXPECT_EQ(GetReal("argument1"), 22.0);
    EXPECT_EQ(GetReal("argument", nullptr, 0), 11.0);
    // Reading a missing argument by its numbered name succeeds quietly: it gives undefined and
    // reports nothing. The same read through argument with an index, further down, is reported as
    // fatal.
    ASSERT_TRUE(Get("argument2"));
    EXPECT_EQ(KIND_RValue(&m_result), VALUE_UNDEFINED);
    EXPECT_TRUE(ErrorMessages().empty());

    // The write goes through to the script's own argument array, not to a copy.
    EXPECT_TRUE(Set("argument0", Real(5.0)));
    EXPECT_EQ(arguments[0].val, 5.0);
    // argument with an index beyond 15 writes argument 0.
    EXPECT_TRUE(Set("argument", Real(6.0), nullptr, 40));
    EXPECT_EQ(arguments[0].val, 6.0);
    // A write to an argument the script was not given stays inside the array.
    EXPECT_FALSE(Set("argument3", Real(1.0)));

    // Reading an argument that was not provided is a fatal report.
    ResetErrorState();
    // Both the error state and the lines captured so far are cleared, so the single message
    // counted below can only come from the next read.
    m_lines.clear();
    // The getter still answers true and delivers undefined. The problem shows only in the report,
    // not in the return value.
    ASSERT_TRUE(Get("argument", nullptr, 2));
    EXPECT_EQ(KIND_RValue(&m_result), VALUE_UNDEFINED);
    ASSERT_EQ(ErrorMessages().size(), 1u);
    EXPECT_EQ(ErrorMessages()[0], "illegal access of argument, argument is not provided to script");
    EXPECT_TRUE(AnyFatalReport());

    Argument = savedArgument;
    g_ArgumentCount = savedCount;
}

TEST_F(BuiltinVariables, ConstantsAndEventContext)
{
    ASSERT_TRUE(Get("pointer_invalid"));
    EXPECT_EQ(KIND_RValue(&m_result), VALUE_PTR);
    // The pointer is checked through the 64-bit integer view of the value, where a pointer with
    // all bits set reads as -1.
    EXPECT_EQ(m_result.v64, -1);
    ASSERT_TRUE(Get("pointer_null"));
    EXPECT_EQ(m_result.ptr, nullptr);
    ASSERT_TRUE(Get("undefined"));
    EXPECT_EQ(KIND_RValue(&m_result), VALUE_UNDEFINED);
    EXPECT_EQ(GetReal("secure_mode"), 0.0);
    EXPECT_EQ(GetReal("webgl_enabled"), 1.0);
    EXPECT_EQ(GetReal("os_type"), 1.0);

    // These globals describe the event being run. They are saved so that the made-up event does
    // not outlast the test.
    const int savedType = Current_Event_Type, savedNumber = Current_Event_Number, savedObject = Current_Object;
    Current_Event_Type = 7;
    Current_Event_Number = 6;
    Current_Object = 3;
    EXPECT_EQ(GetReal("event_type"), 7.0);
    EXPECT_EQ(GetReal("event_number"), 6.0);
    EXPECT_EQ(GetReal("event_object"), 3.0);
    Current_Event_Type = savedType;
    Current_Event_Number = savedNumber;
    Current_Object = savedObject;

    const int savedDebug = g_DebugWad;
    // The flag works in reverse: g_DebugWad at 0 makes debug_mode read 1, and at 1 it makes it
    // read 0.
    g_DebugWad = 0;
    EXPECT_EQ(GetReal("debug_mode"), 1.0);
    g_DebugWad = 1;
    EXPECT_EQ(GetReal("debug_mode"), 0.0);
    g_DebugWad = savedDebug;
}

TEST_F(BuiltinVariables, ScoreLivesHealthAndCaptions)
{
    // Puts the score state at its starting values, so the defaults read below do not depend on
    // what ran before.
    Run_ScoreState_Init();
    EXPECT_EQ(GetReal("lives"), -1.0);
    EXPECT_EQ(GetReal("health"), 100.0);
    EXPECT_EQ(GetText("caption_health"), "Health: ");
    EXPECT_EQ(GetText("caption_score"), "");

    EXPECT_TRUE(Set("score", Real(2.5)));
    EXPECT_EQ(Score, 2);  // ties to even
    EXPECT_TRUE(Set("lives", Real(3.5)));
    // 3.5 goes up to 4 where 2.5 went down to 2, as both ties go to the even neighbour.
    EXPECT_EQ(Lives, 4);
    EXPECT_TRUE(Set("health", Real(0.25)));
    EXPECT_EQ(Health, 0.25);  // not rounded

    // show_score takes "above zero" and marks the caption as set.
    EXPECT_TRUE(Set("show_score", Real(0.4)));
    // 0.4 is not enough to show the caption, yet the second flag is still raised. It records that
    // the variable was written, whatever the value was.
    EXPECT_FALSE(Score_ShowCaption);
    EXPECT_TRUE(Score_ShowCaptionSet);

    RValue text{};
    QXCreateString(&text, "Points: ");
    EXPECT_TRUE(Set("caption_score", text));
    EXPECT_EQ(GetText("caption_score"), "Points: ");
    // A caption takes only a string. A number is refused, and the caption pointer stays null as it
    // was.
    EXPECT_FALSE(Set("caption_lives", Real(4.0)));
    EXPECT_EQ(Lives_Caption, nullptr);
    Run_ScoreState_Free();
}

TEST_F(BuiltinVariables, RoomSpeedAndInstanceList)
{
    auto room = std::make_unique<CRoom>();
    Run_Room = room.get();
    // The instances are appended in the order of their ids, and instance_id is expected to follow
    // that order.
    for (int id : {100001, 100002, 100003}) room->m_Active.Append(new CInstance(0, 0, id, -1, false));

    EXPECT_EQ(GetReal("instance_count"), 3.0);
    EXPECT_EQ(GetReal("instance_id", nullptr, 0), 100001.0);
    EXPECT_EQ(GetReal("instance_id", nullptr, 2), 100003.0);
    // One past the last instance, a negative index and no index at all give the same -4 instead of
    // an instance id. Unlike the alarms, nothing falls back to entry 0.
    for (int index : {3, -1, ARRAY_INDEX_NO_INDEX}) EXPECT_EQ(GetReal("instance_id", nullptr, index), -4.0) << index;

    // This flag decides where room_speed lives. When it is false, the speed is the room's
    // whole-number m_Speed; when it is true, it is the game timer's rate. Both ways are tried
    // here, and the flag is put back afterwards.
    const bool savedFormat = g_isOrvex;
    g_isOrvex = false;
    EXPECT_TRUE(Set("room_speed", Real(30.7)));
    // The fraction is cut off, not rounded: 30.7 becomes 30, where rounding would give 31.
    EXPECT_EQ(room->m_Speed, 30);
    EXPECT_EQ(GetReal("room_speed"), 30.0);
    // 0.4 is cut to 0, which is not a valid speed. The write is refused with a message that is not
    // fatal, and the room keeps its 30.
    EXPECT_FALSE(Set("room_speed", Real(0.4)));
    EXPECT_EQ(room->m_Speed, 30);
    ASSERT_EQ(ErrorMessages().size(), 1u);
    EXPECT_EQ(ErrorMessages()[0], "Trying to set the room speed to a value <= 0.");
    EXPECT_FALSE(AnyFatalReport());

    g_isOrvex = true;
    const double savedRate = g_GameTimer.m_rate;
    EXPECT_TRUE(Set("room_speed", Real(30.7)));
    // The timer's rate keeps the fraction, so 30.7 reads back unchanged. The room's own m_Speed
    // still holds the 30 from the first half, which shows that the write went to one place only.
    EXPECT_EQ(g_GameTimer.m_rate, 30.7);
    EXPECT_EQ(GetReal("room_speed"), 30.7);
    EXPECT_EQ(room->m_Speed, 30);
    g_GameTimer.SetFrameRate(savedRate);
    g_isOrvex = savedFormat;

    EXPECT_TRUE(Set("room_persistent", Real(1.0)));
    EXPECT_TRUE(room->m_Persistent);
    EXPECT_EQ(GetReal("room_persistent"), 1.0);

    room.reset();
    // With the room destroyed the count has to answer 0, although the test does not reset Run_Room
    // itself.
    EXPECT_EQ(GetReal("instance_count"), 0.0);
}

TEST_F(BuiltinVariables, ErrorStateReadsAndWrites)
{
    RValue text{};
    QXCreateString(&text, "something broke");
    EXPECT_TRUE(Set("error_last", text));
    EXPECT_EQ(GetText("error_last"), "something broke");
    // The flag switches at one half, and the half itself counts as true: 0.5 sets it and 0.49
    // clears it. Rounding ties to even, as score does, would turn 0.5 into 0.
    EXPECT_TRUE(Set("error_occurred", Real(0.5)));
    EXPECT_EQ(GetReal("error_occurred"), 1.0);
    EXPECT_TRUE(Set("error_occurred", Real(0.49)));
    EXPECT_EQ(GetReal("error_occurred"), 0.0);
}

TEST_F(BuiltinVariables, WorkingDirectoryIsTheGameFilesFolder)
{
    struct Case {
        const char* file;
        const char* folder;
    };
    // The folder keeps its trailing slash. A name without a slash gives an empty folder, and so
    // does one whose only slash is the very first character.
    for (const Case& c : {Case{"/a/b/game.dat", "/a/b/"}, Case{"game.dat", ""}, Case{"/game.dat", ""}}) {
        char* savedName = g_pGameFileName;
        // The global name is swapped for a copy made with QXStrDup, since it is released with
        // QXStrFree below. SetWorkingDirectory works from this name, so it has to be called after
        // the swap and once for each case.
        g_pGameFileName = QXStrDup(c.file);
        SetWorkingDirectory();
        EXPECT_EQ(GetText("working_directory"), c.folder) << c.file;
        FreeWorkingDirectory();
        QXStrFree(g_pGameFileName);
        g_pGameFileName = savedName;
    }
    EXPECT_EQ(GetText("game_guid"), "");
}

// The physics variables answer for themselves: an instance without a body
// is refused with their own message.
TEST_F(BuiltinVariables, PhysicsVariablesOfAnInstanceWithoutABodyAreRefused)
{
    CInstance instance(0, 0, 100001, -1, false);
    EXPECT_FALSE(Set("phy_rotation", Real(100.0), &instance, 9));
    // Only part of the last message is compared, so the text around it can differ. The wording
    // shows that the refusal comes from the physics variables and is not a general error.
    EXPECT_NE(ErrorMessages().back().find("as physics have not been enabled for this object."), std::string::npos);
}
