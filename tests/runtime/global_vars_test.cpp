// The global built-in variables, read and written by id through the
// variable access that compiled game code uses: rounding and narrowing of
// written values, the fixed arrays of backgrounds and views, refused
// writes, and the side effects of lives, health, the room and its speed.
#include <gtest/gtest.h>

#include <cmath>
#include <ctime>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "../code/code_exec_fixture.h"
#include "code/builtin_variables.h"
#include "runtime/variable_registration.h"
#include "code/code.h"
#include "code/error.h"
#include "code/events.h"
#include "code/variable_access.h"
#include "diag/graphics_perf.h"
#include "draw/font.h"
#include "platform/clock.h"
#include "real_value.h"
#include "render/render_target.h"
#include "room/room.h"
#include "room/room_draw.h"
#include "room/room_order.h"
#include "input/input.h"
#include "code/game_data.h"
#include "config/game_header.h"
#include "world/instance.h"
#include "config/frame_clock.h"
#include "world/object.h"
#include "config/run_status.h"
#include "runtime/score.h"
#include "scoped_env.h"
#include "scoped_save_area.h"
#include "value/builtins_date.h"
#include "value/ref_string.h"
#include "value/rvalue.h"

namespace {

using code_exec_test::CodeExecFixture;

// The index given for a variable used without one. On a variable that is an array it means element
// 0, so view_xview written at 9 is read back with kNo.
constexpr int kNo = ARRAY_INDEX_NO_INDEX;
// Numbers of the events under EVENT_OTHER. SetUp creates the player object's two events with them,
// and the lives and health test expects the same numbers in g_otherEvents.
constexpr int kOtherNoMoreLives = 6;
constexpr int kOtherNoMoreHealth = 9;

// The Other events the test object runs, in the order they ran.
std::vector<int> g_otherEvents;

// One function serves both events: it logs the number of the event being run, so the log tells
// which one it was and how often.
void RecordOther(CInstance*, CInstance*) { g_otherEvents.push_back(Current_Event_Number); }

// The single entry has index 0, which is the index SetUp gives to CCode. g_nQXCode must stay equal
// to the number of entries here.
ZVLFuncEntry g_codeTable[] = {{"record_other", RecordOther}};

// Gives each test a current room with one instance in it, freshly registered variables and reset
// score state. Read and Write look the name up and go through the access by id with m_self as the
// calling instance; a read leaves its value in m_result, which the fixture owns and frees.
class GlobalVars : public CodeExecFixture {
protected:
    void SetUp() override
    {
        CodeExecFixture::SetUp();
        // Registers the built-in variables; Id can find no name before this has run.
        INITIALIZE_Variable_BuiltIn();
        Run_ScoreState_Init();
        // Saved here and put back in TearDown, so a test may switch the format and leave it
        // switched, as the room speed test does.
        m_savedFormat = g_isOrvex;
        g_isOrvex = false;

        // One object that answers "No More Lives" and "No More Health", and
        // one instance of it in the current room.
        g_fQXC = true;
        g_pZVLFuncs = g_codeTable;
        // The length of g_codeTable.
        g_nQXCode = 1;
        Object_Init();
        Object_Create(0, "player", -1);
        // Both events share the one recorded function, as RecordOther tells them apart by the
        // current event number.
        for (int number : {kOtherNoMoreLives, kOtherNoMoreHealth}) {
            CEvent* event = Object_Data(0)->QXCreateEvent(EVENT_OTHER, number);
            event->m_pName = "";
            event->m_code = new CCode(0, false);
        }
        m_room = std::make_unique<CRoom>();
        // This instance is the one that answers the events, and the read-only test expects its id,
        // 100001, at instance_id[0].
        m_room->m_Active.Append(new CInstance(0, 0, 100001, 0, true));
        // Run_Room only borrows the room; m_room owns it.
        Run_Room = m_room.get();
        g_otherEvents.clear();
        // The instance the variables are accessed from. It is not put in the room's active list,
        // so instance_count still reads 1.
        m_self = std::make_unique<CInstance>(0, 0, 100900, -1, false);
    }

    void TearDown() override
    {
        // A string from the last read may still be held here, so it is let go before the rest is
        // taken down.
        Release(&m_result);
        m_self.reset();
        m_room.reset();
        // The room it pointed to has just been destroyed, and the global would otherwise dangle
        // into the next test.
        Run_Room = nullptr;
        // The read-only test appends room numbers to this global list; without the reset they
        // would be the first rooms of a later test.
        g_RoomList.setLength(0);
        // The cursor sprite is a global outside the room, so the value a test wrote would outlive
        // the fixture.
        Cursor_Sprite = -1;
        g_isOrvex = m_savedFormat;
        Run_ScoreState_Free();
        FINALIZE_Variable_BuiltIn();
        CodeExecFixture::TearDown();
    }

    // Frees the value and marks it undefined, so it no longer points at a freed string and can be
    // released or read into again.
    static void Release(RValue* v)
    {
        FREE_RValue(v);
        SET_Undefined(v);
    }

    static int Id(const char* name)
    {
        // The lookup is done again on every access, so no id is kept from one registration of the
        // variables to the next.
        const int id = Variable_BuiltIn_Find(name);
        // Ids below g_nStartGlobalVariables are not globals. The failure is noted but the id is
        // still returned, since a function with a result cannot use ASSERT.
        EXPECT_GE(id, g_nStartGlobalVariables) << name << " is not a global built-in";
        return id;
    }

    // Reads as compiled code in an instance's event does.
    bool Read(const char* name, int index = kNo)
    {
        return Variable_GetValue_Direct(m_self.get(), Id(name), index, &m_result);
    }

    // The number read; NaN when the read fails or gives no real.
    double ReadReal(const char* name, int index = kNo)
    {
        // NaN equals nothing, itself included, so a failed read fails any EXPECT_EQ on the result.
        // A 64-bit integer counts as no real here too, which is why the page size test uses Read
        // and looks at the kind.
        if (!Read(name, index) || KIND_RValue(&m_result) != VALUE_REAL) return std::nan("");
        return m_result.val;
    }

    std::string ReadText(const char* name)
    {
        // The marker keeps a failed read apart from an empty string; a string value with a null
        // pointer reads as "".
        if (!Read(name) || KIND_RValue(&m_result) != VALUE_STRING) return "<not a string>";
        const char* text = m_result.pRefString->get();
        return text != nullptr ? text : "";
    }

    // Takes over the value: it is freed here whether or not the write was accepted, so a caller
    // that made a string for it must not free that string again.
    bool Write(const char* name, RValue value, int index = kNo)
    {
        const bool ok = Variable_SetValue_Direct(m_self.get(), Id(name), index, &value);
        FREE_RValue(&value);
        return ok;
    }

    // Owns the room that Run_Room points to.
    std::unique_ptr<CRoom> m_room;
    std::unique_ptr<CInstance> m_self;
    // The value of the last read, overwritten by the next one; tests look at it directly when the
    // kind matters.
    RValue m_result{};
    bool m_savedFormat = false;

private:
    // Sends what is printed to dbg_csol to this fixture for as long as the fixture lives, so that
    // tests can look for the text.
    test_support::ConsoleRoute m_debugRoute{dbg_csol, *this};
};

// ---------------------------------------------------------------------------
// Writable variables: what a write stores is what the next read gives.

TEST_F(GlobalVars, WrittenValuesAreRoundedOrNarrowedAsEachVariableKeepsThem)
{
    // Name and index are given separately for the write and the read, so a case can write through
    // one spelling or index and read through another: background_colour and background_color share
    // one value, and an index of 9 ends up in element 0.
    struct Case {
        const char* written;
        int writeIndex;
        double value;
        const char* read;
        int readIndex;
        double expected;
    };
    const double nan = std::nan("");
    // Rounding is to the nearest integer with ties to even; float32 fields
    // keep the nearest single; an array index outside 0..7 (or none) is
    // element 0.
    const Case cases[] = {
        {"score", kNo, 2.5, "score", kNo, 2},
        {"score", kNo, -3.5, "score", kNo, -4},
        {"lives", kNo, 3.5, "lives", kNo, 4},
        {"health", kNo, 0.25, "health", kNo, 0.25},
        {"cursor_sprite", kNo, 2.5, "cursor_sprite", kNo, 2},
        {"show_lives", kNo, 0.6, "show_lives", kNo, 1},
        {"show_health", kNo, 0.5, "show_health", kNo, 0},
        {"show_score", kNo, 0.4, "show_score", kNo, 0},
        {"transition_steps", kNo, 5, "transition_steps", kNo, 0},
        {"room_width", kNo, 640.5, "room_width", kNo, 640},
        {"room_height", kNo, 481.5, "room_height", kNo, 482},
        {"room_speed", kNo, 30.7, "room_speed", kNo, 30},
        {"room_persistent", kNo, 1.5, "room_persistent", kNo, 1},
        {"background_color", kNo, 1193046.4, "background_color", kNo, 1193046},
        {"background_colour", kNo, -1, "background_color", kNo, 4294967295.0},
        {"background_showcolour", kNo, 2, "background_showcolor", kNo, 1},
        {"background_visible", 3, 1, "background_visible", 3, 1},
        {"background_visible", 9, 1, "background_visible", 0, 1},
        {"background_foreground", 1, 0.4, "background_foreground", 1, 0},
        {"background_index", 2, 4.5, "background_index", 2, 4},
        {"background_x", 1, 0.1, "background_x", 1, 0.100000001490116119384765625},
        {"background_y", -1, 3.25, "background_y", 0, 3.25},
        {"background_htiled", 7, 0.6, "background_htiled", 7, 1},
        {"background_vtiled", 7, -2, "background_vtiled", 7, 0},
        {"background_xscale", 4, 1.1, "background_xscale", 4, 1.10000002384185791015625},
        {"background_yscale", 4, 2, "background_yscale", 4, 2},
        {"background_hspeed", 5, -0.3, "background_hspeed", 5, -0.300000011920928955078125},
        {"background_vspeed", 5, 1.5, "background_vspeed", 5, 1.5},
        {"background_blend", 0, -1, "background_blend", 0, -1},
        {"background_blend", 6, 16777215, "background_blend", 6, 16777215},
        {"background_alpha", 2, 0.5, "background_alpha", 2, 0.5},
        {"view_enabled", kNo, 1, "view_enabled", kNo, 1},
        {"view_visible", 1, 1, "view_visible", 1, 1},
        {"view_xview", 9, 100, "view_xview", kNo, 100},
        {"view_yview", 2, 0.3, "view_yview", 2, 0.300000011920928955078125},
        {"view_wview", 3, 320, "view_wview", 3, 320},
        {"view_hview", 3, 240.5, "view_hview", 3, 240.5},
        {"view_xport", 1, 2.5, "view_xport", 1, 2},
        {"view_yport", 1, 3.5, "view_yport", 1, 4},
        {"view_wport", 1, 640.4, "view_wport", 1, 640},
        {"view_hport", 1, -1.5, "view_hport", 1, -2},
        {"view_angle", 4, 45.1, "view_angle", 4, 45.09999847412109375},
        {"view_hborder", 5, 32.5, "view_hborder", 5, 32},
        {"view_vborder", 5, 33.5, "view_vborder", 5, 34},
        {"view_hspeed", 5, -1, "view_hspeed", 5, -1},
        {"view_vspeed", 5, 2.5, "view_vspeed", 5, 2},
        {"view_object", 6, 3.4, "view_object", 6, 3},
        {"view_surface_id", 6, 7, "view_surface_id", 6, 7},
        {"view_camera", -3, 1.5, "view_camera", 0, 2},
        {"error_occurred", kNo, 0.5, "error_occurred", kNo, 1},
        {"error_occurred", kNo, 0.49, "error_occurred", kNo, 0},
        {"error_occurred", kNo, nan, "error_occurred", kNo, 1},
    };
    // A few cases traced: room_speed 30.7 gives 30, so it is cut off where rounding would give 31.
    // background_colour -1 comes back as 4294967295, an unsigned 32-bit value, while
    // background_blend keeps -1. show_health 0.5 is rounded to 0 first and is off, but
    // error_occurred turns on from 0.5 upwards and for NaN. A background_vtiled of -2 is off.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.written) + " = " + std::to_string(c.value) + " at " + std::to_string(c.writeIndex));
        EXPECT_TRUE(Write(c.written, Real(c.value), c.writeIndex));
        // The comparison is exact. The long decimals in the table are the full values of the
        // nearest singles, so 0.1 must come back as 0.100000001490116119384765625, not as 0.1.
        EXPECT_EQ(ReadReal(c.read, c.readIndex), c.expected);
    }
    // Indexes outside the arrays, such as 9, -1 and -3, were used above, so this also shows that
    // they are taken without a report.
    EXPECT_TRUE(ErrorMessages().empty());

    // The writes reached the fields the index names.
    EXPECT_EQ(m_room->m_Views[0].m_xview, 100.0f);
    // Element 0 was set by the write at index 9, element 3 by the write at its own index.
    EXPECT_TRUE(m_room->m_Backgrounds[0].m_visible);
    EXPECT_TRUE(m_room->m_Backgrounds[3].m_visible);
    // The -1 written through background_colour, kept as 32 set bits.
    EXPECT_EQ(m_room->m_Colour, 0xFFFFFFFFu);
    EXPECT_EQ(m_room->m_Speed, 30);
    // 2.5 is a tie and goes to the even neighbour, 2.
    EXPECT_EQ(Cursor_Sprite, 2);
    EXPECT_TRUE(Score_ShowCaptionSet);
}

TEST_F(GlobalVars, TextVariablesTakeStringsAndIgnoreOtherKinds)
{
    struct Case {
        const char* name;
        const char* text;
    };
    for (const Case& c : {Case{"room_caption", "Level 1"}, Case{"caption_score", "Points: "},
                          Case{"caption_lives", "Ships: "}, Case{"caption_health", "Shield: "},
                          Case{"error_last", "something broke"}}) {
        SCOPED_TRACE(c.name);
        RValue text{};
        QXCreateString(&text, c.text);
        // Write frees the string before ReadText runs, so the text read back is one the variable
        // holds for itself. The result is not checked, as the read decides.
        Write(c.name, text);
        EXPECT_EQ(ReadText(c.name), c.text);
        Write(c.name, Real(4));
        // Writing the number 4 empties room_caption, while the other four keep the string written
        // just before.
        const bool clearsOnOtherKinds = std::string(c.name) == "room_caption";
        EXPECT_EQ(ReadText(c.name), clearsOnOtherKinds ? "" : c.text);
    }
}

// ---------------------------------------------------------------------------
// Refusals and side effects.

TEST_F(GlobalVars, EveryReadOnlyGlobalRefusesAWrite)
{
    // Taken before the refused writes, to show at the end that none of them reached the room.
    const int width = m_room->m_Width;
    // Ids are indexes into builtin_variables, with the globals running from
    // g_nStartGlobalVariables up to builtin_numb.
    for (int id = g_nStartGlobalVariables; id < builtin_numb; ++id) {
        if (builtin_variables[id].f_canset) continue;
        RValue value = Real(12345);
        EXPECT_FALSE(Variable_SetValue_Direct(m_self.get(), id, kNo, &value)) << builtin_variables[id].f_name;
    }
    // The read-only globals by name, as the variable table's runs give them
    // (not as the registry marks them), so a read-only one given a setter
    // is noticed; the indexed ones at index 0 too.
    const char* const kReadOnly[] = {
        "argument_relative", "argument_count", "debug_mode", "pointer_invalid", "pointer_null", "undefined",
        "room_first", "room_last", "game_id", "game_guid", "game_display_name", "game_project_name",
        "game_save_id", "working_directory", "temp_directory", "program_directory", "instance_count",
        "instance_id", "background_width", "background_height", "view_current", "mouse_x", "mouse_y", "fps",
        "fps_real", "current_time", "current_year", "current_month", "current_day", "current_weekday",
        "current_hour", "current_minute", "current_second", "event_type", "event_number", "event_object",
        "event_action", "secure_mode", "application_surface", "os_type", "os_device", "os_version", "os_browser",
        "browser_width", "browser_height",
    };
    for (const char* name : kReadOnly) {
        const int id = Variable_BuiltIn_Find(name);
        // An ASSERT, so that a name no longer registered stops the test and is not taken for a
        // variable that refuses the write.
        ASSERT_GE(id, g_nStartGlobalVariables) << name;
        // Tried both without an index and at element 0, so an array such as background_width is
        // refused in either form.
        for (int index : {kNo, 0}) {
            RValue value = Real(12345);
            EXPECT_FALSE(Variable_SetValue_Direct(m_self.get(), id, index, &value)) << name << " [" << index << "]";
        }
    }
    // A refusal shows only in the false result; nothing is reported.
    EXPECT_TRUE(ErrorMessages().empty());
    // Score can be written, so 12345 here would mean that a write to some read-only id had landed
    // in it.
    EXPECT_EQ(Score, 0);
    EXPECT_EQ(m_room->m_Width, width);
}

TEST_F(GlobalVars, LivesAndHealthRunningOutRunTheirEventsOnce)
{
    struct Case {
        const char* name;
        double value;
        std::vector<int> events;
    };
    // The order matters, as each case starts from the value the one before left. An event runs
    // when the value goes from above zero to zero or below: lives 3 to 0 runs it, 0 to -2 does
    // not, 0.6 rounds to 1 and raises it again, and -0.4 then runs it once more. Health is not
    // rounded, so 0.25 is above zero and the NaN after it counts as running out. Score has no
    // event.
    const Case cases[] = {
        {"lives", 3, {}},
        {"lives", 0, {kOtherNoMoreLives}},
        {"lives", -2, {}},
        {"lives", 0.6, {}},
        {"lives", -0.4, {kOtherNoMoreLives}},  // rounds to 0 from 1
        {"health", 100, {}},
        {"health", 0, {kOtherNoMoreHealth}},
        {"health", -5, {}},
        {"health", 0.25, {}},
        {"health", std::nan(""), {kOtherNoMoreHealth}},
        {"score", 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " = " + std::to_string(c.value));
        // Emptied each time so that the log holds only what this one write caused.
        g_otherEvents.clear();
        EXPECT_TRUE(Write(c.name, Real(c.value)));
        // The whole list is compared, so an event run twice fails as surely as one not run.
        EXPECT_EQ(g_otherEvents, c.events);
    }
}

TEST_F(GlobalVars, RoomSpeedBelowOneIsReportedAndKept)
{
    // A known valid speed, which each refused write must leave in place.
    m_room->m_Speed = 30;
    // 0.4 is above zero but is cut off to 0, so it is refused like 0 and -60; NaN is refused as
    // well.
    for (double speed : {0.4, 0.0, -60.0, std::nan("")}) {
        SCOPED_TRACE(speed);
        // Without this the messages of earlier speeds would add up and the count of one would
        // fail.
        m_lines.clear();
        EXPECT_FALSE(Write("room_speed", Real(speed)));
        EXPECT_EQ(m_room->m_Speed, 30);
        ASSERT_EQ(ErrorMessages().size(), 1u);
        EXPECT_EQ(ErrorMessages()[0], "Trying to set the room speed to a value <= 0.");
        // The report is an ordinary error: the game goes on at its old speed.
        EXPECT_FALSE(AnyFatalReport());
    }

    // Newer-format games keep the unrounded rate in the game timer.
    g_isOrvex = true;
    // The timer is a global that the fixture does not reset, so its rate is put back at the end of
    // the test.
    const double savedRate = g_GameTimer.m_rate;
    EXPECT_TRUE(Write("room_speed", Real(30.7)));
    // The fraction comes back now, where the older format read 30 for the same write.
    EXPECT_EQ(ReadReal("room_speed"), 30.7);
    // The room's own field is still an integer, and holds the rate cut off to 30.
    EXPECT_EQ(m_room->m_Speed, 30);
    g_GameTimer.SetFrameRate(savedRate);
}

TEST_F(GlobalVars, TransitionKindIsNotedAndGoesBackToZero)
{
    // The write counts as done although the 3 is dropped; the read and the printed line show what
    // happened to it.
    EXPECT_TRUE(Write("transition_kind", Real(3)));
    EXPECT_EQ(ReadReal("transition_kind"), 0.0);
    EXPECT_TRUE(Has("BUG: Room transitions don't function well - setting to 0 - look at Variable_BuiltIn "
                    "SV_TransitionKind() .\n"));
}

TEST_F(GlobalVars, RoomAsksForARoomChange)
{
    // Adds a room so that the first write names one that exists.
    const int room = Room_Add();
    ASSERT_GE(room, 0);
    // The number is rounded, so the 0.4 on top still names the added room.
    EXPECT_TRUE(Write("room", Real(room + 0.4)));
    // The write leaves its request in New_Room.
    EXPECT_EQ(New_Room, room);
    EXPECT_TRUE(ErrorMessages().empty());

    // A room that does not exist is a fatal report and ends the game.
    Write("room", Real(room + 7));
    ASSERT_EQ(ErrorMessages().size(), 1u);
    EXPECT_EQ(ErrorMessages()[0], "Unexisting room number: " + std::to_string(room + 7));
    // The valid request from the first write has been replaced as well.
    EXPECT_EQ(New_Room, -400);
}

TEST_F(GlobalVars, ArgumentsOfTheRunningScript)
{
    // These live on the test's stack, so Argument must stop pointing at them before the test
    // returns.
    RValue arguments[2] = {Real(11), Real(22)};
    RValue* savedArgument = Argument;
    const int savedCount = g_ArgumentCount;
    Argument = arguments;
    g_ArgumentCount = 2;

    EXPECT_EQ(ReadReal("argument_count"), 2.0);
    EXPECT_EQ(ReadReal("argument1"), 22.0);
    EXPECT_EQ(ReadReal("argument", 0), 11.0);
    // Reading a numbered argument that was not given succeeds with undefined and reports nothing.
    // The indexed form further down gives the same value but with a fatal report.
    ASSERT_TRUE(Read("argument2"));
    EXPECT_EQ(KIND_RValue(&m_result), VALUE_UNDEFINED);
    EXPECT_TRUE(ErrorMessages().empty());

    EXPECT_TRUE(Write("argument1", Real(5)));
    // The write goes straight into the array that Argument points to: the 22 there becomes 5.
    EXPECT_EQ(arguments[1].val, 5.0);
    // A write past the arguments given stays inside the array.
    EXPECT_FALSE(Write("argument15", Real(1)));
    // The indexed form refuses too: index 2 is the first past the two arguments given.
    EXPECT_FALSE(Write("argument", Real(1), 2));

    // Starts the log afresh, so the one message counted below belongs to the indexed read.
    m_lines.clear();
    ASSERT_TRUE(Read("argument", 2));
    EXPECT_EQ(KIND_RValue(&m_result), VALUE_UNDEFINED);
    ASSERT_EQ(ErrorMessages().size(), 1u);
    EXPECT_EQ(ErrorMessages()[0], "illegal access of argument, argument is not provided to script");
    EXPECT_TRUE(AnyFatalReport());

    Argument = savedArgument;
    g_ArgumentCount = savedCount;
}

// ---------------------------------------------------------------------------
// Read-only values.

TEST_F(GlobalVars, ReadOnlyValuesComeFromTheGameAndTheRoom)
{
    // The numbers are out of order on purpose: room_first and room_last go by place in the list, 3
    // and 4, and not by the smallest number, which is 1.
    for (int room : {3, 1, 4}) {
        g_RoomList.setLength(g_RoomList.Count() + 1);
        g_RoomList[g_RoomList.Count() - 1] = room;
    }
    const int32_t savedId = Game_Id;
    Game_Id = 987654;
    const int savedFps = Fps;
    Fps = 57;
    const int savedAction = Current_Action_Index;
    Current_Action_Index = 2;

    EXPECT_EQ(ReadReal("room_first"), 3.0);
    EXPECT_EQ(ReadReal("room_last"), 4.0);
    EXPECT_EQ(ReadReal("game_id"), 987654.0);
    EXPECT_EQ(ReadReal("fps"), 57.0);
    // The frame rate of the last frame without its flip: 16,667 us.
    GraphicsPerf::BeginFrame();
    GraphicsPerf::Pop();
    // Fixed times replace the measured ones, so the rate does not depend on the machine: 1,000,000
    // / 16,667 is 59.9988, within 0.001 of the 59.998 expected.
    GraphicsPerf::ms_markers[0].start = 1000;
    GraphicsPerf::ms_markers[0].end = 1000 + 16667;
    GraphicsPerf::ms_TimingOverflow = 1000;
    GraphicsPerf::EndFrame();
    EXPECT_NEAR(ReadReal("fps_real"), 59.998, 0.001);
    EXPECT_EQ(ReadReal("event_action"), 2.0);
    EXPECT_EQ(ReadReal("argument_relative"), 0.0);
    // Only the instance SetUp put in the room counts; m_self does not.
    EXPECT_EQ(ReadReal("instance_count"), 1.0);
    EXPECT_EQ(ReadReal("instance_id", 0), 100001.0);
    // One past the last instance gives -4 and not a failed read.
    EXPECT_EQ(ReadReal("instance_id", 1), -4.0);
    EXPECT_EQ(ReadReal("background_width", 3), 0.0);
    EXPECT_EQ(ReadReal("background_height", 3), 0.0);
    EXPECT_EQ(ReadReal("secure_mode"), 0.0);
    EXPECT_EQ(ReadText("game_guid"), "");
    EXPECT_EQ(ReadText("temp_directory"), "");

    // The executable's folder as the system names it, without a final slash.
    const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe");
    EXPECT_EQ(ReadText("program_directory"), exe.parent_path().string());

    // These are globals of the whole process, so later tests would see the values set above.
    Game_Id = savedId;
    Fps = savedFps;
    Current_Action_Index = savedAction;
}

TEST_F(GlobalVars, GameSaveIdIsTheSaveAreaFolder)
{
    // The save area is redirected only while this object lives, so the variable has to be read
    // inside its scope.
    test_support::ScopedSaveArea area("global_vars_save_id");
    // The expected path ends in a slash, unlike program_directory, so that a file name can be
    // appended directly.
    EXPECT_EQ(ReadText("game_save_id"), (area.Folder() / "data" / "Ashen Drift").string() + "/");
}

TEST_F(GlobalVars, CurrentTimeIsMillisecondsOfTheRunClock)
{
    // The clock gives microseconds. The read lies between two samples, both cut to whole
    // milliseconds in the same way, so a clock that moves on meanwhile cannot fail the test.
    const int64_t before = Timing_Time() / 1000;
    const double read = ReadReal("current_time");
    const int64_t after = Timing_Time() / 1000;
    EXPECT_GE(read, static_cast<double>(before));
    EXPECT_LE(read, static_cast<double>(after));
    // A whole number: the part below a millisecond is dropped.
    EXPECT_EQ(read, std::floor(read));
}

TEST_F(GlobalVars, ClockFieldsFollowTheDateTimeZone)
{
    // Fourteen hours east of UTC, so local and UTC fields always differ.
    // Re-reads the zone once the old TZ is back.
    struct ZoneReset {
        // Declared before the ScopedEnv, so it is destroyed after it; this tzset therefore sees
        // the restored TZ.
        ~ZoneReset() { tzset(); }
    } zoneReset;
    // In this POSIX form the sign is reversed: -14 means fourteen hours ahead of UTC.
    test_support::ScopedEnv zone("TZ", std::string("ZZZ-14"));
    // localtime_r need not look at TZ itself, so the new zone is loaded explicitly.
    tzset();
    const bool savedLocal = g_bLocalTime;

    struct Field {
        const char* name;
        // Takes the expected field out of a broken-down time, with the offsets the variables use:
        // tm_year counts from 1900 and tm_mon from 0, while the weekday stays as it is, with 0 for
        // Sunday.
        int (*get)(const std::tm&);
    };
    const Field fields[] = {
        {"current_year", [](const std::tm& t) { return t.tm_year + 1900; }},
        {"current_month", [](const std::tm& t) { return t.tm_mon + 1; }},
        {"current_day", [](const std::tm& t) { return t.tm_mday; }},
        {"current_weekday", [](const std::tm& t) { return t.tm_wday; }},
        {"current_hour", [](const std::tm& t) { return t.tm_hour; }},
        {"current_minute", [](const std::tm& t) { return t.tm_min; }},
        {"current_second", [](const std::tm& t) { return t.tm_sec; }},
    };
    // The same fields are read under both settings of g_bLocalTime, which chooses between local
    // time and UTC.
    for (bool local : {true, false}) {
        g_bLocalTime = local;
        for (const Field& field : fields) {
            SCOPED_TRACE(std::string(field.name) + (local ? " local" : " UTC"));
            // The expected field from the system's own conversion, either
            // side of the read so a second turning over cannot fail it.
            auto expected = [&](std::time_t when) {
                std::tm parts{};
                if (local)
                    localtime_r(&when, &parts);
                else
                    gmtime_r(&when, &parts);
                return static_cast<double>(field.get(parts));
            };
            const std::time_t before = std::time(nullptr);
            const double read = ReadReal(field.name);
            const std::time_t after = std::time(nullptr);
            // If the minute ends between the samples, the seconds may go from 59 to 0; the read
            // has to match one of the two.
            EXPECT_TRUE(read == expected(before) || read == expected(after)) << read;
        }
    }
    // The two readings differ in the hour: the zone is really used.
    std::tm utc{}, east{};
    const std::time_t now = std::time(nullptr);
    gmtime_r(&now, &utc);
    localtime_r(&now, &east);
    // Minutes and seconds are equal in both zones, so they could not show that the zone was used.
    // Hours fourteen apart can never be the same on a 24-hour clock.
    EXPECT_NE(utc.tm_hour, east.tm_hour);

    g_bLocalTime = savedLocal;
}

// The input variables read and write the step's input state.
TEST_F(GlobalVars, InputVariablesReachTheStepState)
{
    // Puts the global input state at its start, so that keyboard_key reads 0 below after its
    // ignored write.
    IO_Init();
    EXPECT_TRUE(Write("mouse_lastbutton", Real(2)));
    EXPECT_TRUE(Write("mouse_lastbutton", Real(0)));  // ignored
    // An ignored write also returns true, so only the read shows that the earlier 2 is still
    // there.
    EXPECT_EQ(ReadReal("mouse_lastbutton"), 2);
    EXPECT_TRUE(Write("mouse_button", Real(3)));
    EXPECT_EQ(ReadReal("mouse_button"), 3);
    EXPECT_TRUE(Write("keyboard_key", Real(300)));  // ignored
    EXPECT_EQ(ReadReal("keyboard_key"), 0);
    EXPECT_TRUE(Write("keyboard_key", Real(65)));
    EXPECT_EQ(ReadReal("keyboard_key"), 65);
    EXPECT_TRUE(Write("keyboard_lastkey", Real(66)));
    EXPECT_EQ(ReadReal("keyboard_lastkey"), 66);
    RValue lastChar{};
    QXCreateString(&lastChar, "zq");
    EXPECT_TRUE(Write("keyboard_lastchar", lastChar));
    // Only the first character of the string written is kept.
    EXPECT_EQ(ReadText("keyboard_lastchar"), "z");
    RValue typed{};
    QXCreateString(&typed, "caf\xC3\xA9");
    EXPECT_TRUE(Write("keyboard_string", typed));
    // The text comes back byte for byte, with the two-byte last character whole.
    EXPECT_EQ(ReadText("keyboard_string"), "caf\xC3\xA9");
    EXPECT_TRUE(Write("keyboard_string", Real(4)));  // not a string: empties it
    EXPECT_EQ(ReadText("keyboard_string"), "");
    // mouse_x and mouse_y cannot be written, so the position is latched and a step started, after
    // which the variables give it.
    IO_Latch_MousePos(12, 34);
    IO_Start_Step();
    EXPECT_EQ(ReadReal("mouse_x"), 12);
    EXPECT_EQ(ReadReal("mouse_y"), 34);
    // Clears the keys, text and mouse position set here, which are global and would reach later
    // tests.
    IO_Init();
}

// The graphics settings read the state of the room drawing, the surfaces
// and the glyph cache.
TEST_F(GlobalVars, GraphicsSettingsReadTheirState)
{
    // The three settings are globals the fixture does not reset, so they are saved here and put
    // back at the end.
    const int surface = g_ApplicationSurface;
    const int view = Current_View;
    const int page = g_nFontTextureSize;
    g_ApplicationSurface = 3;
    Current_View = 5;
    EXPECT_EQ(ReadReal("application_surface"), 3);
    EXPECT_EQ(ReadReal("view_current"), 5);
    EXPECT_TRUE(Write("font_texture_page_size", Real(2048)));
    EXPECT_EQ(g_nFontTextureSize, 2048);
    // The page size reads back as a 64-bit integer; a 64-bit write keeps
    // its low 32 bits.
    ASSERT_TRUE(Read("font_texture_page_size"));
    EXPECT_EQ(KIND_RValue(&m_result), VALUE_INT64);
    EXPECT_EQ(m_result.v64, 2048);
    RValue wide{};
    // This is 2^32 + 512: the upper half is dropped and 512 remains.
    wide.v64 = int64_t{0x100000200};
    wide.kind = VALUE_INT64;
    EXPECT_TRUE(Write("font_texture_page_size", wide));
    EXPECT_EQ(g_nFontTextureSize, 512);
    g_ApplicationSurface = surface;
    Current_View = view;
    g_nFontTextureSize = page;
}

}  // namespace
