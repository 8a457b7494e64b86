// The constant table: the base set and the platform-service constants,
// lookups (exact and ignoring case, newest first), constants declared by
// the game data, and shutdown.
#include <gtest/gtest.h>

#include <cstring>
#include <numbers>
#include <string>

#include "code/constant_table.h"
#include "config/options.h"
#include "value/console_output.h"
#include "value/game_format.h"
#include "value/rvalue.h"
#include "world/object.h"

namespace {

// The number value of name through Code_Constant_Find; fails the test when
// the name is unknown or the value is not a number.
double FindNumber(const char* name)
{
    RValue value;
    // The undefined start gives the kind check below its meaning: it passes only if the lookup
    // wrote a number. A failed lookup writes one too, -1, so only the returned flag shows that the
    // name is known.
    SET_Undefined(&value);
    // The checks here are EXPECT rather than ASSERT because a fatal gtest assertion can only stand
    // in a function returning void, and this one returns the number.
    EXPECT_TRUE(Code_Constant_Find(name, &value)) << name;
    EXPECT_EQ(KIND_RValue(&value), VALUE_REAL) << name;
    EXPECT_EQ(value.flags, 0u) << name;
    return value.val;
}

// Lookups return the newest match and so hide duplicates; this walks const_names by position up to
// const_numb and counts the exact, case-sensitive matches.
int CountEntries(const char* name)
{
    int count = 0;
    for (int i = 0; i < const_numb; ++i) count += std::strcmp(const_names[i], name) == 0 ? 1 : 0;
    return count;
}

// The table and the option variables are global, so every test must leave them empty. Tests that
// skip INITIALIZE_Code_Constant depend on it: their first entry has to land at index 0, and
// const_numb has to count their own entries alone.
class ConstantTable : public ::testing::Test {
protected:
    void SetUp() override { m_savedOrvex = g_isOrvex; }
    void TearDown() override
    {
        FINALIZE_Code_Constant();
        g_isOrvex = m_savedOrvex;
        // The option test points these at arrays on its own stack, so they are dropped before a
        // later test could read them.
        option_const_numb = 0;
        option_const_name = nullptr;
        option_const_val = nullptr;
    }

private:
    bool m_savedOrvex = false;
};

// 512 base constants and 93 platform-service constants, counted by hand
// from the documented lists, and a sample of every block; os_psp is among
// the service constants only for games of the older data format.
TEST_F(ConstantTable, BaseTableMatchesTheList)
{
    // The format is chosen before the table is built, because it decides how many service entries
    // go in.
    g_isOrvex = false;
    INITIALIZE_Code_Constant();
    // Fatal, because the next lines index const_names directly. The total is 605: the base set
    // fills 0 to 511 and the services 512 to 604.
    ASSERT_EQ(const_numb, 512 + 93);
    EXPECT_STREQ(const_names[0], "self");
    EXPECT_STREQ(const_names[511], "buffer_seek_end");
    EXPECT_STREQ(const_names[512], "os_unknown");
    EXPECT_STREQ(const_names[const_numb - 1], "fb_login_forcing_safari");

    struct Sample {
        const char* name;
        double value;
    };
    // Colours hold red in the low byte, then green, then blue: c_orange is 4235519, or 0x40A0FF,
    // which is red 255, green 160, blue 64. The global gesture events are the plain ones plus 64,
    // so rotate_end goes from 12 to 76.
    const Sample samples[] = {
        {"self", -1}, {"global", -5}, {"local", -7}, {"true", 1}, {"false", 0},
        {"pi", 3.1415927410125732},
        {"pr_trianglefan", 6},
        {"c_aqua", 16776960}, {"c_red", 255}, {"c_silver", 12632256}, {"c_orange", 4235519},
        {"bm_zero", 1}, {"bm_inv_dest_colour", 10}, {"bm_src_alpha_sat", 11},
        {"mip_markedonly", 2}, {"tf_anisotropic", 2},
        {"audio_falloff_exponent_distance_clamped", 6}, {"audio_3d", 2},
        {"fa_bottom", 2}, {"mb_any", -1},
        {"vk_return", 13}, {"vk_f1", 112}, {"vk_f10", 121}, {"vk_f11", 128}, {"vk_f12", 129},
        {"vk_numpad0", 96}, {"vk_numpad9", 105}, {"vk_decimal", 110}, {"vk_ralt", 165},
        {"gp_face1", 32769}, {"gp_axisrv", 32788},
        {"ev_clean_up", 12}, {"ev_cleanup", 12}, {"ev_pre_create", 14},
        {"ev_joystick1_button1", 21}, {"ev_joystick1_button8", 28}, {"ev_joystick2_left", 31},
        {"ev_joystick2_button8", 43}, {"ev_global_middle_release", 58}, {"ev_mouse_wheel_down", 61},
        {"ev_no_more_health", 9}, {"ev_user0", 10}, {"ev_user15", 25}, {"ev_close_button", 30},
        {"ev_step_end", 2},
        {"ev_gesture_tap", 0}, {"ev_gesture_rotate_end", 12}, {"ev_global_gesture_tap", 64},
        {"ev_global_gesture_pinch_out", 72}, {"ev_global_gesture_rotate_end", 76},
        {"ev_gui", 64}, {"ev_system_event", 75},
        {"dll_stdcall", 1}, {"fa_archive", 32},
        {"cr_none", -1}, {"cr_size_nesw", -6}, {"cr_size_all", -22},
        {"pt_shape_snow", 13}, {"ps_change_motion", 2}, {"ef_snow", 11},
        {"display_portrait_flipped", 3},
        {"os_unknown", -1}, {"os_windows", 0}, {"os_psp", 2}, {"os_uwp", 18},
        {"phy_joint_angle", 8}, {"phy_joint_motor_speed", 7}, {"phy_joint_frequency", 18},
        {"phy_debug_render_collision_pairs", 64},
        {"matrix_world", 2}, {"ov_achievements", 5}, {"lb_disp_time_ms", 3},
        {"ugc_result_success", 1}, {"ugc_visibility_private", 2},
        {"ugc_query_RankedByVote", 0}, {"ugc_query_RankedByTextSearch", 11},
        {"ugc_sortorder_ForModeration", 6}, {"ugc_list_Followed", 8},
        {"ugc_match_Items_ReadyToUse", 2}, {"ugc_match_ControllerBindings", 11},
        {"timezone_utc", 1}, {"buffer_network", 5}, {"buffer_u64", 12}, {"buffer_text", 13},
        {"buffer_seek_end", 2},
        // Platform services.
        {"os_amazon", 19}, {"os_llvm_winphone", 65543}, {"device_emulator", 256}, {"device_tablet", 2},
        {"browser_not_a_browser", -1}, {"browser_ie_mobile", 10}, {"of_challenge_tie", 2},
        {"leaderboard_type_time_mins_secs", 1}, {"achievement_challenge_launched", 1011},
        {"achievement_filter_friends_alt", 3}, {"achievement_type_achievement_score", 1},
        {"asset_unknown", -1}, {"asset_timeline", 8}, {"ds_type_priority", 6},
        {"fb_login_forcing_safari", 5},
    };
    // Exact comparison of doubles is fine here: all samples but pi are whole numbers, and the pi
    // literal is written out to the digits of the widened float.
    for (const Sample& s : samples) EXPECT_EQ(FindNumber(s.name), s.value) << s.name;

    // pi is single-precision π widened, not the double-precision value.
    EXPECT_NE(FindNumber("pi"), std::numbers::pi);
    // Names the list skips.
    RValue value;
    EXPECT_FALSE(Code_Constant_Find("cr_size", &value));
    EXPECT_FALSE(Code_Constant_Find("ev_joystick1_button9", &value));
    // The audio block is added twice, os_psp once in each set.
    EXPECT_EQ(CountEntries("audio_mono"), 2);
    EXPECT_EQ(CountEntries("os_psp"), 2);
    // Where a name stands in both sets, the service entry was added later and is the one a lookup
    // returns.
    EXPECT_EQ(CountEntries("os_macosx"), 2);
}

TEST_F(ConstantTable, NewerDataFormatHasNoServiceEntryForPsp)
{
    g_isOrvex = true;
    INITIALIZE_Code_Constant();
    EXPECT_EQ(const_numb, 512 + 92);
    // Only the service copy is gone. The base copy remains, so the name still resolves to 2 and
    // the total drops from 605 to 604.
    EXPECT_EQ(CountEntries("os_psp"), 1);
    EXPECT_EQ(FindNumber("os_psp"), 2);
}

TEST_F(ConstantTable, AnAssetNameComesBeforeAConstant)
{
    INITIALIZE_Code_Constant();
    // The object takes the name of an existing constant at index 3, so the two possible answers, 3
    // for the asset and 255 for the colour, can be told apart.
    ASSERT_NE(Object_Create(3, "c_red", -1), nullptr);
    EXPECT_EQ(FindNumber("c_red"), 3);
    // The case-blind lookup reads the constants only.
    EXPECT_EQ(Code_Constant_Find_IgnoreCase("c_red")->val, 255);
    // Removing the object uncovers the constant again, which shows it was hidden and not
    // overwritten. The fixture's TearDown does not clear objects, so this also keeps the name from
    // reaching later tests.
    FINALIZE_Object_Main();
    EXPECT_EQ(FindNumber("c_red"), 255);
}

TEST_F(ConstantTable, NewestEntryWins)
{
    AddRealConstant("twice", 1);
    AddRealConstant("twice", 2);
    EXPECT_EQ(FindNumber("twice"), 2);
    EXPECT_EQ(Code_Constant_Find_IgnoreCase("TWICE")->val, 2);

    // The newest entry wins whatever its kind: a name that was a number now answers with a string.
    AddStringConstant("twice", "three");
    RValue value;
    ASSERT_TRUE(Code_Constant_Find("twice", &value));
    ASSERT_EQ(KIND_RValue(&value), VALUE_STRING);
    EXPECT_STREQ(value.pRefString->get(), "three");
    // The lookup delivered a string into this local value, so the test has to release it. Number
    // results, as in FindNumber, need no such step.
    FREE_RValue(&value);
}

TEST_F(ConstantTable, IgnoreCaseFindsWhatExactLookupDoesNot)
{
    INITIALIZE_Code_Constant();
    // This lookup returns a pointer to the table's own value instead of filling one in, so the
    // caller must not free it, and both spellings can be compared by address below.
    RValue* found = Code_Constant_Find_IgnoreCase("VK_SPACE");
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->val, 32);
    EXPECT_EQ(Code_Constant_Find_IgnoreCase("vk_space"), found);

    RValue value;
    EXPECT_FALSE(Code_Constant_Find("VK_SPACE", &value));
    EXPECT_EQ(KIND_RValue(&value), VALUE_REAL);
    // A failed lookup still overwrites the output with -1. As real constants such as self also
    // have that value, callers must test the returned flag and not the number.
    EXPECT_EQ(value.val, -1);

    // The whole name has to match; a prefix of vk_space is not enough.
    EXPECT_EQ(Code_Constant_Find_IgnoreCase("vk_spac"), nullptr);
    EXPECT_EQ(Code_Constant_Find_IgnoreCase(nullptr), nullptr);
    EXPECT_FALSE(Code_Constant_Find(nullptr, &value));
    EXPECT_EQ(value.val, -1);
}

TEST_F(ConstantTable, AddTrimsTheNameAndReadsTheValueText)
{
    // Blanks, tabs and line-break characters go from both ends of the name before it is checked
    // and stored.
    ASSERT_TRUE(Code_Constant_Add(" \t MAX_LIVES \r\n", "3"));
    EXPECT_STREQ(const_names[0], "MAX_LIVES");
    EXPECT_EQ(FindNumber("MAX_LIVES"), 3);

    struct NumberCase {
        const char* text;
        double value;
    };
    // Both 0x and $ introduce hexadecimal, and a sign may come before the $: -$10 is -16. Blanks
    // around a number are ignored, and an empty, blank or null text counts as 0 rather than as a
    // string.
    const NumberCase numbers[] = {
        {"12", 12},     {"-3.5", -3.5}, {"+4", 4},      {" 7 ", 7},     {"1e3", 1000},
        {".5", 0.5},    {"2.", 2},      {"0x1F", 31},   {"0XfF", 255},  {"$ff", 255},
        {"-$10", -16},  {"", 0},        {"  ", 0},      {nullptr, 0},
    };
    // Each round adds one more "k" instead of replacing the last; the lookup sees the current case
    // because the newest entry wins.
    for (const NumberCase& c : numbers) {
        ASSERT_TRUE(Code_Constant_Add("k", c.text));
        EXPECT_EQ(FindNumber("k"), c.value) << (c.text != nullptr ? c.text : "(null)");
    }

    // Anything that is not wholly a number stays as written.
    const char* const strings[] = {"hello", "12abc", "0x", "$", "0x1G", "inf", "nan", "1e", "--1",
                                   " two words ", "caf\xC3\xA9"};
    // A prefix without digits, an unfinished exponent, and inf or nan, which the C library's
    // strtod would take, all remain strings. The blanks around "two words" survive too: value text
    // is trimmed only for reading it as a number.
    for (const char* text : strings) {
        ASSERT_TRUE(Code_Constant_Add("s", text));
        RValue value;
        ASSERT_TRUE(Code_Constant_Find("s", &value));
        ASSERT_EQ(KIND_RValue(&value), VALUE_STRING) << text;
        EXPECT_STREQ(value.pRefString->get(), text);
        FREE_RValue(&value);
    }
}

TEST_F(ConstantTable, AddRefusesInvalidNamesWithAMessage)
{
    // One valid entry is put in first, so that the count of 1 after each case proves that the
    // refusal neither added nor removed anything.
    AddRealConstant("existing", 1);
    struct Case {
        const char* name;
        const char* message;
    };
    // The message quotes the name after trimming, followed by two blanks. A name that trims to
    // nothing therefore leaves three blanks in a row, and " a-b " loses its outer blanks but is
    // still refused for the hyphen.
    const Case cases[] = {
        {"1abc", "Constant name 1abc  is not valid.\n"},
        {"   ", "Constant name   is not valid.\n"},
        {"", "Constant name   is not valid.\n"},
        {nullptr, "Constant name   is not valid.\n"},
        {" a-b ", "Constant name a-b  is not valid.\n"},
        // Bytes from 128 up count as blanks when trimming.
        {"\xC3\xA9", "Constant name   is not valid.\n"},
    };
    for (const Case& c : cases) {
        testing::internal::CaptureStderr();
        // The value text is a valid number, so the name alone can cause the refusal.
        EXPECT_FALSE(Code_Constant_Add(c.name, "5"));
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.message);
        EXPECT_EQ(const_numb, 1);
    }
}

TEST_F(ConstantTable, CheckConstName)
{
    struct Case {
        const char* name;
        int valid;
    };
    // A valid name is made of ASCII letters, digits and underscores and does not start with a
    // digit. Nothing is trimmed at this level, so blanks and bytes from 128 up make a name invalid
    // wherever they stand.
    const Case cases[] = {
        {"_a1", 1}, {"a", 1}, {"_", 1}, {"Z_9z", 1}, {"a-b", 0}, {"", 0}, {nullptr, 0},
        {"9a", 0}, {"a b", 0}, {"a.b", 0}, {"caf\xC3\xA9", 0},
    };
    for (const Case& c : cases) EXPECT_EQ(CheckConstName(c.name), c.valid) << (c.name != nullptr ? c.name : "(null)");
}

TEST_F(ConstantTable, PrepareAddsTheOptionConstantsUntilOneFails)
{
    char* names[] = {const_cast<char*>("alpha"), const_cast<char*>("beta"), const_cast<char*>("gamma")};
    char* values[] = {const_cast<char*>("1"), const_cast<char*>("$10"), const_cast<char*>("text")};
    // Names and values are parallel arrays paired by index, and the count must not exceed the
    // length of either.
    option_const_numb = 3;
    option_const_name = names;
    option_const_val = values;
    EXPECT_TRUE(Code_Constant_Prepare());
    EXPECT_EQ(FindNumber("alpha"), 1);
    EXPECT_EQ(FindNumber("beta"), 16);
    // Only presence is checked, because "text" is stored as a string and FindNumber would fail on
    // its kind.
    EXPECT_NE(Code_Constant_Find_IgnoreCase("gamma"), nullptr);
    EXPECT_EQ(const_numb, 3);

    names[1] = const_cast<char*>("bad name");
    testing::internal::CaptureStderr();
    // A failure does not undo earlier additions: alpha goes in a second time, "bad name" stops the
    // loop, and gamma is not reached, so the count goes from 3 to 4.
    EXPECT_FALSE(Code_Constant_Prepare());
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Constant name bad name  is not valid.\n");
    EXPECT_EQ(const_numb, 4);  // alpha again, then the stop
}

TEST_F(ConstantTable, AddingACopyOfAnEntryOfTheTable)
{
    AddStringConstant("original", "shared text");
    // The value lives inside the block that this addition grows.
    AddConstant("copy", Code_Constant_Find_IgnoreCase("original"));
    // The copy is looked up afresh after the addition, since a pointer taken before it may refer
    // to the block as it was before growing.
    RValue* copy = Code_Constant_Find_IgnoreCase("copy");
    ASSERT_NE(copy, nullptr);
    ASSERT_EQ(KIND_RValue(copy), VALUE_STRING);
    EXPECT_STREQ(copy->pRefString->get(), "shared text");
    // Both entries hold the same string record, so copying a string constant shares the text
    // instead of duplicating it.
    EXPECT_EQ(copy->pRefString, const_values[0].pRefString);
}

TEST_F(ConstantTable, FinalizeEmptiesTheTable)
{
    INITIALIZE_Code_Constant();
    // A string entry is included so that shutdown meets a value that owns a record, not just plain
    // numbers.
    AddStringConstant("words", "kept until shutdown");
    FINALIZE_Code_Constant();
    EXPECT_EQ(const_numb, 0);
    EXPECT_EQ(const_names, nullptr);
    EXPECT_EQ(const_values, nullptr);

    RValue value;
    // The lookups must cope with null arrays here: exact lookup reports failure with -1 and the
    // case-blind one returns null, as for any unknown name.
    for (const char* name : {"c_red", "words", "self"}) {
        EXPECT_FALSE(Code_Constant_Find(name, &value)) << name;
        EXPECT_EQ(value.val, -1);
        EXPECT_EQ(Code_Constant_Find_IgnoreCase(name), nullptr) << name;
    }
    FINALIZE_Code_Constant();  // a second shutdown does nothing
}

}  // namespace
