// The interaction and file areas' registration (every name in its order,
// with its argument count and flag, resolving through the function table),
// the keyboard and mouse built-ins' rules called through the table, and the
// process and environment built-ins.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "builtin_call.h"
#include "code/function_table.h"
#include "recording_console.h"
#include "input/builtins_input.h"
#include "input/input.h"
#include "registration_check.h"
#include "runtime/builtins_process.h"
#include "runtime/command_line.h"
#include "config/run_config.h"
#include "value/console.h"
#include "value/game_format.h"
#include "value/make_value.h"
#include "value/rvalue.h"

namespace {

// Expected registration of one built-in. The id is not stored: it is the entry's position in the
// joined list, so moving an entry changes what the test demands.
struct Name {
    const char* name;
    // Argument count as registered, compared exactly with the table's record.
    int args;
};

// Common to both formats and always first, ids 0 to 80. The first 19 entries, up to and including
// show_text, are the ones expected with flag 1; show_message at id 19 is the first with flag 0. A
// name added among those 19 also needs the count passed to ExpectTable changed.
const std::vector<Name> kShellFirst = {
    {"splash_set_caption", 1}, {"splash_set_fullscreen", 1}, {"splash_set_border", 1}, {"splash_set_size", 2},
    {"splash_set_adapt", 1}, {"splash_set_top", 1}, {"splash_set_color", 1}, {"splash_set_main", 1},
    {"splash_set_scale", 1}, {"splash_set_cursor", 1}, {"splash_set_interrupt", 1}, {"splash_set_stop_key", 1},
    {"splash_set_stop_mouse", 1}, {"splash_show_video", 2}, {"splash_show_image", 2}, {"splash_show_text", 2},
    {"show_image", 3}, {"show_video", 3}, {"show_text", 4}, {"show_message", 1}, {"show_question", 1},
    {"show_message_async", 1}, {"show_question_async", 1}, {"show_error", 2}, {"show_info", 0}, {"load_info", 1},
    {"highscore_show", 1}, {"highscore_set_background", 1}, {"highscore_set_border", 1}, {"highscore_set_font", 3},
    {"highscore_set_strings", 3}, {"highscore_set_colors", 3}, {"highscore_show_ext", 7}, {"highscore_clear", 0},
    {"highscore_add", 2}, {"highscore_add_current", 0}, {"highscore_value", 1}, {"highscore_name", 1},
    {"draw_highscore", 4}, {"show_message_ext", 4}, {"message_background", 1}, {"message_button", 1},
    {"message_alpha", 1}, {"message_text_font", 4}, {"message_button_font", 4}, {"message_input_font", 4},
    {"message_mouse_color", 1}, {"message_input_color", 1}, {"message_position", 2}, {"message_size", 2},
    {"message_caption", 2}, {"show_menu", 2}, {"show_menu_pos", 4}, {"get_integer", 2}, {"get_integer_async", 2},
    {"get_string", 2}, {"get_string_async", 2}, {"get_login_async", 2}, {"get_color", 1},
    {"get_open_filename", 2}, {"get_save_filename", 2}, {"get_open_filename_ext", 4},
    {"get_save_filename_ext", 4}, {"get_directory", 1}, {"get_directory_alt", 2},
    {"keyboard_get_numlock", 0}, {"keyboard_set_numlock", 1}, {"keyboard_key_press", 1},
    {"keyboard_key_release", 1}, {"keyboard_set_map", 2}, {"keyboard_get_map", 1}, {"keyboard_unset_map", 0},
    {"keyboard_check", 1}, {"keyboard_check_pressed", 1}, {"keyboard_check_released", 1},
    {"keyboard_check_direct", 1}, {"mouse_check_button", 1}, {"mouse_check_button_pressed", 1},
    {"mouse_check_button_released", 1}, {"mouse_wheel_up", 0}, {"mouse_wheel_down", 0},
};
// Expected in the classic format only, between the shell names and kRest. These 14 entries push
// keyboard_clear from id 81 to id 95.
const std::vector<Name> kJoysticks = {
    {"joystick_exists", 1}, {"joystick_direction", 1}, {"joystick_name", 1}, {"joystick_axes", 1},
    {"joystick_buttons", 1}, {"joystick_has_pov", 1}, {"joystick_check_button", 2}, {"joystick_xpos", 1},
    {"joystick_ypos", 1}, {"joystick_zpos", 1}, {"joystick_rpos", 1}, {"joystick_upos", 1}, {"joystick_vpos", 1},
    {"joystick_pov", 1},
};
// Present in both formats, but with different ids, because only the classic format has the
// joystick names ahead of it.
const std::vector<Name> kRest = {
    {"keyboard_clear", 1}, {"mouse_clear", 1}, {"io_clear", 0}, {"io_handle", 0}, {"device_mouse_dbclick_enable", 1},
    {"keyboard_wait", 0}, {"mouse_wait", 0}, {"browser_input_capture", 1}, {"gpio_set", 2}, {"gpio_clear", 1},
    {"gpio_get", 1}, {"gpio_set_mode", 2}, {"F_GPIO_Set_Function", 2},
};
// Expected only when g_isOrvex is set, at the very end of the area, so no other id depends on it.
const std::vector<Name> kGestures = {
    {"gesture_drag_time", 1}, {"gesture_drag_distance", 1}, {"gesture_flick_speed", 1},
    {"gesture_double_tap_time", 1}, {"gesture_double_tap_distance", 1}, {"gesture_pinch_distance", 1},
    {"gesture_pinch_angle_towards", 1}, {"gesture_pinch_angle_away", 1}, {"gesture_rotate_time", 1},
    {"gesture_rotate_angle", 1}, {"gesture_tap_count", 1}, {"gesture_get_drag_time", 0},
    {"gesture_get_drag_distance", 0}, {"gesture_get_flick_speed", 0}, {"gesture_get_double_tap_time", 0},
    {"gesture_get_double_tap_distance", 0}, {"gesture_get_pinch_distance", 0},
    {"gesture_get_pinch_angle_towards", 0}, {"gesture_get_pinch_angle_away", 0}, {"gesture_get_rotate_time", 0},
    {"gesture_get_rotate_angle", 0}, {"gesture_get_tap_count", 0},
};

// Checks that ids 0.. hold exactly `names` with their counts, flag 1 for
// the first `flagged`.
void ExpectTable(const std::vector<Name>& names, int flagged)
{
    // A wrong total ends the check here, before the loop asks for records that may not exist. It
    // leaves only this function, so the caller's loop still goes on to its other format.
    ASSERT_EQ(the_numb, static_cast<int>(names.size()));
    for (size_t i = 0; i < names.size(); ++i) {
        SCOPED_TRACE(names[i].name);
        // Stops at the first wrong record: one missing or extra name shifts every later id, and
        // reporting each of them would bury the cause.
        ASSERT_NO_FATAL_FAILURE(test_support::ExpectRecord(static_cast<int>(i), names[i].name, names[i].args,
                                                           static_cast<int>(i) < flagged ? 1 : 0));
    }
}

// Takes pointers because an initializer list of vectors would copy each one. The order of the
// parts decides the expected ids.
std::vector<Name> Join(std::initializer_list<const std::vector<Name>*> parts)
{
    std::vector<Name> all;
    for (const auto* part : parts) all.insert(all.end(), part->begin(), part->end());
    return all;
}

TEST(InputRegistration, InteractionAreaInOrderInBothFormats)
{
    for (const bool layers : {false, true}) {
        SCOPED_TRACE(layers ? "layers" : "classic");
        // Has to be set before InitInteractionFunctions, which registers a different set of names
        // for each value: 108 for classic (81 + 14 + 13) and 116 for layers (81 + 13 + 22).
        g_isOrvex = layers;
        // Empties the table so that ids start at 0 again; otherwise the second pass would add its
        // names after those of the first.
        FINALIZE_Code_Function();
        InitInteractionFunctions();
        ExpectTable(layers ? Join({&kShellFirst, &kRest, &kGestures}) : Join({&kShellFirst, &kJoysticks, &kRest}),
                    19);
    }
    // The flag is a global, so it is put back to false for the tests that run after this one.
    g_isOrvex = false;
    FINALIZE_Code_Function();
}

TEST(InputRegistration, FileAreaPlacesTheProcessNamesAfterTheFileNames)
{
    FINALIZE_Code_Function();
    InitFileFunctions();
    EXPECT_EQ(the_numb, 73);
    // Samples around the joins instead of the whole list: the five process names must fill ids 49
    // to 53, with filename_change_ext just before and ini_open_from_string just after. The ends, 0
    // and 72, agree with the total of 73.
    const std::pair<const char*, int> kProcess[] = {{"file_bin_open", 0},         {"filename_change_ext", 48},
                                                    {"execute_program", 49},       {"execute_shell", 50},
                                                    {"parameter_count", 51},       {"parameter_string", 52},
                                                    {"environment_get_variable", 53}, {"ini_open_from_string", 54},
                                                    {"load_csv", 72}};
    for (const auto& [name, index] : kProcess) {
        // Reset for each name to a value no entry expects, so an id left from the previous lookup
        // cannot pass for this one.
        int id = -1;
        EXPECT_TRUE(Code_Function_Find(name, &id)) << name;
        EXPECT_EQ(id, index) << name;
    }
    FINALIZE_Code_Function();
}

// Calls a registered built-in through the function table.
class InputBuiltins : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Both areas then go into one table, which puts the file area's ids after the interaction
        // area's. The tests below therefore call by name and not by id.
        FINALIZE_Code_Function();
        InitInteractionFunctions();
        InitFileFunctions();
        // With recording and playback both off, the step's input comes only from what a test
        // latches.
        g_IO_Record = false;
        g_IO_Playback = false;
        IO_Init();
        std::memset(g_mac_keysDown, 0, sizeof g_mac_keysDown);
        g_DoMouseButton = 0;
        g_DoMouseButton_Last = 0;
        // Begins a first step with nothing held. A test that latches input has to call this again
        // before the built-ins can see it.
        IO_Start_Step();
    }
    void TearDown() override
    {
        IO_Quit();
        FINALIZE_Code_Function();
    }

    // The result as a real (strings: NaN); `before` is the caller's default.
    RValue Call(const char* name, std::vector<RValue> args, double before = -7)
    {
        return test_support::CallBuiltin(nullptr, nullptr, name, std::move(args), MakeRealValue(before));
    }
    double Real(const char* name, std::vector<RValue> args = {}, double before = -7)
    {
        RValue r = Call(name, std::move(args), before);
        // NaN compares unequal to everything, itself included, so a result of the wrong kind fails
        // any EXPECT_EQ. The number is read out before the value is freed.
        const double v = r.kind == VALUE_REAL ? r.val : std::nan("");
        FREE_RValue(&r);
        return v;
    }
    std::string Text(const char* name, std::vector<RValue> args = {})
    {
        RValue r = Call(name, std::move(args));
        // Copied into a std::string before the free below, which may release the text. The marker
        // keeps a result of the wrong kind apart from an empty string, which several tests expect.
        std::string text = r.kind == VALUE_STRING && r.pRefString != nullptr ? r.pRefString->get() : "<not a string>";
        FREE_RValue(&r);
        return text;
    }
};

TEST_F(InputBuiltins, KeyRuleCases)
{
    // A latch alone changes nothing a built-in reads; the step start that follows turns it into
    // held and pressed state.
    IO_Latch_KeyDown('Q');
    IO_Start_Step();
    struct Case {
        const char* name;
        double key;
        double expected;
    };
    // Code 1 asks for any key and code 0 for no key. With only Q held, check(1) is 1 and check(0)
    // is 0, while released(0) is 1 because no key was released in this step. Codes outside 0..255,
    // such as -5 and 300, answer 0 and do not fail.
    const Case kCases[] = {
        {"keyboard_check", 'Q', 1},         {"keyboard_check", 'R', 0},          {"keyboard_check", 1, 1},
        {"keyboard_check", 0, 0},           {"keyboard_check", -5, 0},           {"keyboard_check", 300, 0},
        {"keyboard_check_pressed", 'Q', 1}, {"keyboard_check_pressed", 300, 0},  {"keyboard_check_pressed", 1, 1},
        {"keyboard_check_released", 0, 1}, {"keyboard_check_released", 'Q', 0},
    };
    for (const Case& c : kCases)
        EXPECT_EQ(Real(c.name, {MakeRealValue(c.key)}), c.expected) << c.name << "(" << c.key << ")";
    // Through the table the direct check leaves the result alone; compiled
    // code's entry answers by the key rule.
    EXPECT_EQ(Real("keyboard_check_direct", {MakeRealValue('Q')}), -7);
    EXPECT_TRUE(QXZVL_keyboard_check_direct('Q'));
    EXPECT_FALSE(QXZVL_keyboard_check(0));
}

TEST_F(InputBuiltins, NoKeyIsTrueWhileOnlyAMouseButtonIsHeld)
{
    // Latches count buttons from 0 and the built-ins from 1, so latch 0 is the button that
    // mouse_check_button(1) reports. There, -1 means any button and 0 means none.
    IO_Latch_MouseButton(0, true);
    IO_Start_Step();
    EXPECT_EQ(Real("keyboard_check", {MakeRealValue(0)}), 1);
    EXPECT_EQ(Real("mouse_check_button", {MakeRealValue(-1)}), 1);
    EXPECT_EQ(Real("mouse_check_button", {MakeRealValue(0)}), 0);
    EXPECT_EQ(Real("mouse_check_button", {MakeRealValue(1)}), 1);
    EXPECT_EQ(Real("mouse_check_button", {MakeRealValue(2)}), 0);
    EXPECT_EQ(Real("mouse_check_button", {MakeRealValue(4)}), 0);
    EXPECT_EQ(Real("mouse_check_button_pressed", {MakeRealValue(1)}), 1);
    // Clearing works within the current step: the two checks below see the change without another
    // IO_Start_Step.
    Real("mouse_clear", {MakeRealValue(-1)});
    EXPECT_EQ(Real("mouse_check_button_pressed", {MakeRealValue(1)}), 0);
    EXPECT_EQ(Real("mouse_check_button", {MakeRealValue(0)}), 1);
}

TEST_F(InputBuiltins, KeyPressedByGameCodeShowsFromTheNextStep)
{
    // Goes through the same latch-then-step path as a real key, hence 0 straight after the call
    // and 1 once the next step has begun.
    Real("keyboard_key_press", {MakeRealValue(70)});
    EXPECT_EQ(Real("keyboard_check", {MakeRealValue(70)}), 0);
    IO_Start_Step();
    EXPECT_EQ(Real("keyboard_check", {MakeRealValue(70)}), 1);
    EXPECT_EQ(Real("keyboard_check_pressed", {MakeRealValue(70)}), 1);
    Real("keyboard_key_release", {MakeRealValue(70)});
    IO_Start_Step();
    EXPECT_EQ(Real("keyboard_check", {MakeRealValue(70)}), 0);
    EXPECT_EQ(Real("keyboard_check_released", {MakeRealValue(70)}), 1);
    // A code the map sends outside 0..255 is ignored.
    Real("keyboard_set_map", {MakeRealValue(71), MakeRealValue(400)});
    Real("keyboard_key_press", {MakeRealValue(71)});
    IO_Start_Step();
    // Code 1 is any key, and 70 was released above, so 0 here shows that the press of 71, mapped
    // to 400, set no key at all.
    EXPECT_EQ(Real("keyboard_check", {MakeRealValue(1)}), 0);
}

TEST_F(InputBuiltins, KeyMapBuiltinsRemapLaterPresses)
{
    Real("keyboard_set_map", {MakeRealValue(65), MakeRealValue(66)});
    EXPECT_EQ(Real("keyboard_get_map", {MakeRealValue(65)}), 66);
    // The map is applied on the way in: the press of 65 is stored as 66, and 65 itself never shows
    // as held.
    IO_Latch_KeyDown(65);
    IO_Start_Step();
    EXPECT_EQ(Real("keyboard_check", {MakeRealValue(66)}), 1);
    EXPECT_EQ(Real("keyboard_check", {MakeRealValue(65)}), 0);
    Real("keyboard_unset_map");
    // Without a mapping a code maps to itself.
    EXPECT_EQ(Real("keyboard_get_map", {MakeRealValue(65)}), 65);
}

TEST_F(InputBuiltins, EmptyBuiltinsLeaveTheResultAlone)
{
    // Each name gets two arguments whatever its registered count, since the bodies are expected to
    // read none of them.
    for (const char* name : {"keyboard_get_numlock", "keyboard_wait", "mouse_wait", "io_handle", "gpio_get"})
        EXPECT_EQ(Real(name, {MakeRealValue(1), MakeRealValue(1)}), -7) << name;
    // Tried with 0 and then 1, so whichever value the flag had before, one of the two calls has to
    // change it.
    Real("device_mouse_dbclick_enable", {MakeRealValue(0)});
    EXPECT_FALSE(g_fDoubleClickAsMbRight);
    Real("device_mouse_dbclick_enable", {MakeRealValue(1)});
    EXPECT_TRUE(g_fDoubleClickAsMbRight);
}

TEST_F(InputBuiltins, ExecuteIsAlwaysRefusedAndSaysSo)
{
    test_support::RecordingConsole dbg;
    // Sends dbg_csol to the recorder while in scope. It is declared after dbg so that it is
    // destroyed first, and the console never points at a dead recorder.
    test_support::ConsoleRoute route{dbg_csol, dbg};
    EXPECT_EQ(Real("execute_program", {MakeStringValue("/bin/true"), MakeStringValue(""), MakeRealValue(1)}), -1);
    EXPECT_TRUE(dbg.Has("Cannot execute /bin/true\n"));
    EXPECT_EQ(Real("execute_shell", {MakeStringValue("touch x"), MakeStringValue("")}), -1);
    EXPECT_TRUE(dbg.Has("Cannot execute touch x\n"));
    // No target: nothing is tried.
    EXPECT_EQ(Real("execute_shell", {MakeStringValue(""), MakeStringValue("")}), 0);
}

TEST_F(InputBuiltins, ParametersAreTheCommandLineTokens)
{
    // A named string because ProcessCommandLine takes a writable buffer; it stays alive until
    // FreeCommandLine at the end.
    std::string line = "-game x.win -debug";
    ProcessCommandLine(line.data());
    EXPECT_EQ(Real("parameter_count"), 3);
    // Index 0 is the first token itself, not a program name. The three tokens have indexes 0 to 2,
    // so 3 and -1 are both outside and give an empty string.
    EXPECT_EQ(Text("parameter_string", {MakeRealValue(0)}), "-game");
    EXPECT_EQ(Text("parameter_string", {MakeRealValue(2)}), "-debug");
    EXPECT_EQ(Text("parameter_string", {MakeRealValue(3)}), "");
    EXPECT_EQ(Text("parameter_string", {MakeRealValue(-1)}), "");
    FreeCommandLine();
}

TEST_F(InputBuiltins, EnvironmentVariables)
{
    ::setenv("INPUT_BUILTINS_TEST_VAR", "value 1", 1);
    ::unsetenv("INPUT_BUILTINS_TEST_UNSET");
    EXPECT_EQ(Text("environment_get_variable", {MakeStringValue("INPUT_BUILTINS_TEST_VAR")}), "value 1");
    // An unset variable and an empty name both give a real, empty string; a result left unwritten
    // would read as the marker from Text.
    EXPECT_EQ(Text("environment_get_variable", {MakeStringValue("INPUT_BUILTINS_TEST_UNSET")}), "");
    EXPECT_EQ(Text("environment_get_variable", {MakeStringValue("")}), "");
    ::unsetenv("INPUT_BUILTINS_TEST_VAR");
}

}  // namespace
