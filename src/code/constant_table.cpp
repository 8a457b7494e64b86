/*
 * Keeps the named constants in two parallel arrays that grow together, and turns names into
 * values. INITIALIZE_Code_Constant fills the table from the static lists below through AddAll,
 * AddNumbered and AddSuffixed, which all end in AddConstant; Code_Constant_Prepare and
 * Code_Constant_Add bring in declared constants, whose values arrive as text and are parsed first.
 * Both searches walk from the last entry to the first, so the order of adding decides which of two
 * equal names is found. FINALIZE_Code_Constant releases everything and resets the state, so the
 * table can be filled again.
 */
#include "code/constant_table.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <numbers>

#include "code/asset_find.h"
#include "platform/message.h"
#include "config/options.h"
#include "config/services.h"
#include "value/memory_manager.h"
#include "value/ref_string.h"
#include "value/rvalue.h"
#include "value/text_trim.h"

// Both blocks are null until the first AddConstant. Entries 0 to const_numb - 1 are in use; the
// room behind them, up to const_capacity, is uninitialised as far as this code is concerned.
char** const_names = nullptr;
RValue* const_values = nullptr;
int const_numb = 0;

namespace {

// Writes the fields directly and releases nothing, so a value that already holds a string must be
// released before it comes here.
void SetNumber(RValue* value, double number)
{
    value->val = number;
    value->flags = 0;
    value->kind = VALUE_REAL;
}

// Works on the ASCII range alone, whatever the locale: 'Q' becomes 'q', while bytes of a
// multi-byte character pass unchanged.
char LowerAscii(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool EqualIgnoringAsciiCase(const char* a, const char* b)
{
    for (; *a != '\0' && *b != '\0'; ++a, ++b) {
        if (LowerAscii(*a) != LowerAscii(*b)) return false;
    }
    // The loop stops at the end of the shorter string, so the names are equal only if both have
    // ended: "pi" against "pi2" compares the terminator with '2' and fails.
    return *a == *b;
}

bool IsAsciiLetter(char c)
{
    // Plain range tests accept a negative char, which the isalpha family of functions must not be
    // given.
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

// The value 0 to 15 of a hexadecimal digit in either case, or -1 for another byte, which the
// caller detects by its sign.
int HexDigit(char c)
{
    if (IsDigit(c)) return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Reads text[begin, end) as a whole number: an optional sign, then either
// hexadecimal digits after "0x"/"0X"/"$", or a decimal number (digits with
// an optional point and exponent). False when any byte is left over.
bool ParseNumberText(const char* begin, const char* end, double* number)
{
    // The sign is taken off here because from_chars accepts no leading '+', and because it may
    // also stand before a hexadecimal number: "-$10" gives -16.
    bool negative = false;
    if (begin < end && (*begin == '+' || *begin == '-')) {
        negative = *begin == '-';
        ++begin;
    }
    // A lone sign ends here, and so does empty input; the lines below read *begin and need at
    // least one byte.
    if (begin == end) return false;

    const char* hex = nullptr;
    if (*begin == '$') {
        hex = begin + 1;
    } else if (end - begin > 2 && begin[0] == '0' && (begin[1] == 'x' || begin[1] == 'X')) {
        // At least one byte must follow the prefix. A bare "0x" goes to the decimal branch
        // instead, which reads the 0, stops at the x and returns false.
        hex = begin + 2;
    }
    double result = 0.0;
    if (hex != nullptr) {
        if (hex == end) return false;
        for (const char* p = hex; p < end; ++p) {
            int digit = HexDigit(*p);
            if (digit < 0) return false;
            // Accumulating in a double avoids integer overflow for long inputs; beyond 53
            // significant bits the result is rounded. "$FF" runs 0, 15, 15 * 16 + 15 = 255.
            result = result * 16.0 + digit;
        }
    } else {
        // Check the decimal shape first: from_chars alone would also take
        // "inf", "nan" and a bare exponent-less point.
        const char* p = begin;
        // Counts the digits on both sides of the point together, so "5." and ".5" pass while "."
        // alone does not.
        int digits = 0;
        while (p < end && IsDigit(*p)) ++p, ++digits;
        if (p < end && *p == '.') {
            ++p;
            while (p < end && IsDigit(*p)) ++p, ++digits;
        }
        if (digits == 0) return false;
        if (p < end && (*p == 'e' || *p == 'E')) {
            ++p;
            if (p < end && (*p == '+' || *p == '-')) ++p;
            // An exponent mark needs a digit after it, with or without a sign, so "1e" and "1e+"
            // are not numbers.
            if (p == end || !IsDigit(*p)) return false;
            while (p < end && IsDigit(*p)) ++p;
        }
        // Something like "12px" stops here with bytes left over, and ValueFromText then keeps it
        // as a string.
        if (p != end) return false;
        auto [last, error] = std::from_chars(begin, end, result);
        // Out of range: a huge magnitude is infinite, a tiny one zero.
        if (error == std::errc::result_out_of_range) {
            // from_chars leaves result unmodified when it reports out of range, so the value is
            // chosen from the sign of the exponent: "1e999" gives HUGE_VAL and "1e-999" gives 0.
            const char* e = begin;
            while (e < end && *e != 'e' && *e != 'E') ++e;
            bool tiny = e < end && e + 1 < end && e[1] == '-';
            result = tiny ? 0.0 : HUGE_VAL;
        } else if (error != std::errc() || last != end) {
            return false;
        }
    }
    *number = negative ? -result : result;
    return true;
}

// The declared value of a constant: see Code_Constant_Add.
void ValueFromText(const char* text, RValue* value)
{
    // Zero goes in first, so the early returns for null and blank text need not write the value
    // again.
    SetNumber(value, 0.0);
    if (text == nullptr) return;
    const char* begin = text;
    // The bytes up to 32 are skipped at both ends. The comparison is unsigned so that bytes from
    // 128 up, negative in a signed char, do not count as blanks.
    const char* end = text + std::strlen(text);
    while (begin < end && static_cast<unsigned char>(*begin) <= 32) ++begin;
    while (end > begin && static_cast<unsigned char>(end[-1]) <= 32) --end;
    if (begin == end) return;
    double number = 0.0;
    if (ParseNumberText(begin, end, &number)) {
        SetNumber(value, number);
    } else {
        // Stores the text with its outer blanks, not the range between begin and end: " 12 px "
        // keeps both of them.
        QXSetString(value, text);
        value->flags = 0;
    }
}

// Entries both blocks can hold. They grow by doubling: the table takes
// about 2,000 built-in constants at start-up, and growing by one entry
// copied the whole table each time.
int const_capacity = 0;

// Grows a block of size-byte elements to capacity elements, keeping the old
// block when the allocation fails.
bool GrowTo(void** block, int capacity, size_t size)
{
    // The result goes through a local variable because storing a null in *block would lose the
    // only pointer to the old memory.
    void* grown = MemoryManager::ReAlloc(*block, static_cast<size_t>(capacity) * size, __FILE__, __LINE__, true);
    if (grown == nullptr) return false;
    *block = grown;
    return true;
}

// One row of a built-in list. The value is a double and is added as a real, so true is stored as
// the number 1 and cannot be told from it later.
struct NumberConstant {
    const char* name;
    double value;
};

// The array length is deduced from the argument, so a row can be added to a list without keeping a
// count in step.
template <size_t N>
void AddAll(const NumberConstant (&list)[N])
{
    for (const NumberConstant& c : list) AddRealConstant(c.name, c.value);
}

// prefix + first .. prefix + last with values from value upward.
void AddNumbered(const char* prefix, int first, int last, int value)
{
    // One buffer serves every round because AddConstant duplicates the name. Prefix and number
    // must fit in 63 characters, or snprintf cuts the name. For "ev_user", 0, 15, 10 the entries
    // run from ev_user0 = 10 to ev_user15 = 25.
    char name[64];
    for (int i = first; i <= last; ++i) {
        std::snprintf(name, sizeof(name), "%s%d", prefix, i);
        AddRealConstant(name, value + (i - first));
    }
}

// prefix + each suffix in order, with values from value upward.
template <size_t N>
void AddSuffixed(const char* prefix, const char* const (&suffixes)[N], int value)
{
    // The longest name built here, "ugc_query_" with its 45-character suffix, takes 55 characters;
    // a longer one must stay below 96 or it is cut.
    char name[96];
    for (size_t i = 0; i < N; ++i) {
        std::snprintf(name, sizeof(name), "%s%s", prefix, suffixes[i]);
        AddRealConstant(name, value + static_cast<int>(i));
    }
}

// π as a single-precision number, widened: the value game code has always
// seen for pi.
const double kSinglePrecisionPi = static_cast<double>(static_cast<float>(std::numbers::pi));

const NumberConstant kKeywords[] = {
    {"self", -1}, {"other", -2}, {"all", -3}, {"noone", -4}, {"global", -5}, {"local", -7},
    {"true", 1}, {"false", 0}, {"pi", kSinglePrecisionPi},
};

const NumberConstant kPrimitives[] = {
    {"pr_pointlist", 1}, {"pr_linelist", 2}, {"pr_linestrip", 3},
    {"pr_trianglelist", 4}, {"pr_trianglestrip", 5}, {"pr_trianglefan", 6},
};

// Colours are 0xBBGGRR.
const NumberConstant kColours[] = {
    {"c_aqua", 16776960}, {"c_black", 0}, {"c_blue", 16711680}, {"c_dkgray", 4210752},
    {"c_fuchsia", 16711935}, {"c_gray", 8421504}, {"c_green", 32768}, {"c_lime", 65280},
    {"c_ltgray", 12632256}, {"c_maroon", 128}, {"c_navy", 8388608}, {"c_olive", 32896},
    {"c_purple", 8388736}, {"c_red", 255}, {"c_silver", 12632256}, {"c_teal", 8421376},
    {"c_white", 16777215}, {"c_yellow", 65535}, {"c_orange", 4235519},
};

// Two number sets share the prefix: bm_normal to bm_subtract are 0 to 3, and the factors from
// bm_zero on start again at 1. bm_add and bm_zero are therefore both 1, and the number alone does
// not tell which was meant.
const NumberConstant kBlendModes[] = {
    {"bm_normal", 0}, {"bm_add", 1}, {"bm_max", 2}, {"bm_subtract", 3},
    {"bm_zero", 1}, {"bm_one", 2}, {"bm_src_color", 3}, {"bm_src_colour", 3},
    {"bm_inv_src_color", 4}, {"bm_inv_src_colour", 4}, {"bm_src_alpha", 5}, {"bm_inv_src_alpha", 6},
    {"bm_dest_alpha", 7}, {"bm_inv_dest_alpha", 8}, {"bm_dest_color", 9}, {"bm_dest_colour", 9},
    {"bm_inv_dest_colour", 10}, {"bm_src_alpha_sat", 11},
};

const NumberConstant kTextureFilters[] = {
    {"tf_point", 0}, {"tf_linear", 1}, {"tf_anisotropic", 2},
    {"mip_off", 0}, {"mip_on", 1}, {"mip_markedonly", 2},
};

// Added twice: here and again after the physics constants.
const NumberConstant kAudio[] = {
    {"audio_falloff_none", 0},
    {"audio_falloff_inverse_distance", 1},
    {"audio_falloff_inverse_distance_clamped", 2},
    {"audio_falloff_linear_distance", 3},
    {"audio_falloff_linear_distance_clamped", 4},
    {"audio_falloff_exponent_distance", 5},
    {"audio_falloff_exponent_distance_clamped", 6},
    {"audio_old_system", 0}, {"audio_new_system", 1},
    {"audio_mono", 0}, {"audio_stereo", 1}, {"audio_3d", 2},
};

// Horizontal and vertical alignment are numbered separately, so fa_left and fa_top are both 0. The
// file attributes further down reuse the fa_ prefix; new names must not repeat one from either
// list, since the later entry would hide the earlier.
const NumberConstant kAlignAndMouse[] = {
    {"fa_left", 0}, {"fa_center", 1}, {"fa_right", 2}, {"fa_top", 0}, {"fa_middle", 1}, {"fa_bottom", 2},
    {"mb_any", -1}, {"mb_none", 0}, {"mb_left", 1}, {"mb_right", 2}, {"mb_middle", 3},
};

// Most of these are the Windows virtual-key codes. vk_enter and vk_return are two names for 13.
const NumberConstant kKeys[] = {
    {"vk_nokey", 0}, {"vk_anykey", 1}, {"vk_enter", 13}, {"vk_return", 13}, {"vk_shift", 16},
    {"vk_control", 17}, {"vk_alt", 18}, {"vk_escape", 27}, {"vk_space", 32}, {"vk_backspace", 8},
    {"vk_tab", 9}, {"vk_pause", 19}, {"vk_printscreen", 44}, {"vk_left", 37}, {"vk_right", 39},
    {"vk_up", 38}, {"vk_down", 40}, {"vk_home", 36}, {"vk_end", 35}, {"vk_delete", 46},
    {"vk_insert", 45}, {"vk_pageup", 33}, {"vk_pagedown", 34},
};
// F1..F10 are 112..121; this platform's key translation gives F11 and F12
// the codes 128 and 129.
const NumberConstant kKeysF11F12[] = {{"vk_f11", 128}, {"vk_f12", 129}};
// The left and right modifier keys have codes of their own: vk_lshift is 160 and vk_rshift 161,
// apart from the general vk_shift, 16.
const NumberConstant kKeysNumpadOps[] = {
    {"vk_divide", 111}, {"vk_multiply", 106}, {"vk_subtract", 109}, {"vk_add", 107}, {"vk_decimal", 110},
    {"vk_lshift", 160}, {"vk_lcontrol", 162}, {"vk_lalt", 164},
    {"vk_rshift", 161}, {"vk_rcontrol", 163}, {"vk_ralt", 165},
};

const NumberConstant kGamepad[] = {
    {"gp_face1", 32769}, {"gp_face2", 32770}, {"gp_face3", 32771}, {"gp_face4", 32772},
    {"gp_shoulderl", 32773}, {"gp_shoulderr", 32774}, {"gp_shoulderlb", 32775}, {"gp_shoulderrb", 32776},
    {"gp_select", 32777}, {"gp_start", 32778}, {"gp_stickl", 32779}, {"gp_stickr", 32780},
    {"gp_padu", 32781}, {"gp_padd", 32782}, {"gp_padl", 32783}, {"gp_padr", 32784},
    {"gp_axislh", 32785}, {"gp_axislv", 32786}, {"gp_axisrh", 32787}, {"gp_axisrv", 32788},
};

// The rows are not in numeric order, and 12 has two names, ev_clean_up and ev_cleanup.
const NumberConstant kEventTypes[] = {
    {"ev_create", 0}, {"ev_destroy", 1}, {"ev_clean_up", 12}, {"ev_step", 3}, {"ev_alarm", 2},
    {"ev_keyboard", 5}, {"ev_mouse", 6}, {"ev_collision", 4}, {"ev_other", 7}, {"ev_draw", 8},
    {"ev_keypress", 9}, {"ev_keyrelease", 10}, {"ev_trigger", 11}, {"ev_cleanup", 12},
    {"ev_gesture", 13}, {"ev_pre_create", 14},
};

// The numbers of this list, the two joystick lists with their buttons and the global mouse list do
// not collide: 0..13, 16..19 and 21..28, 31..34 and 36..43, then 50..58, 60 and 61. A new entry
// has to keep out of the taken ones.
const NumberConstant kMouseEvents[] = {
    {"ev_left_button", 0}, {"ev_right_button", 1}, {"ev_middle_button", 2}, {"ev_no_button", 3},
    {"ev_left_press", 4}, {"ev_right_press", 5}, {"ev_middle_press", 6},
    {"ev_left_release", 7}, {"ev_right_release", 8}, {"ev_middle_release", 9},
    {"ev_mouse_enter", 10}, {"ev_mouse_leave", 11}, {"ev_global_press", 12}, {"ev_global_release", 13},
};
const NumberConstant kJoystick1[] = {
    {"ev_joystick1_left", 16}, {"ev_joystick1_right", 17}, {"ev_joystick1_up", 18}, {"ev_joystick1_down", 19},
};
const NumberConstant kJoystick2[] = {
    {"ev_joystick2_left", 31}, {"ev_joystick2_right", 32}, {"ev_joystick2_up", 33}, {"ev_joystick2_down", 34},
};
const NumberConstant kGlobalMouseEvents[] = {
    {"ev_global_left_button", 50}, {"ev_global_right_button", 51}, {"ev_global_middle_button", 52},
    {"ev_global_left_press", 53}, {"ev_global_right_press", 54}, {"ev_global_middle_press", 55},
    {"ev_global_left_release", 56}, {"ev_global_right_release", 57}, {"ev_global_middle_release", 58},
    {"ev_mouse_wheel_up", 60}, {"ev_mouse_wheel_down", 61},
};

// These stop at 9 because the sixteen ev_user numbers added after them start at 10 and end at 25.
// Event numbers repeat between lists, as with ev_outside and ev_step_normal, both 0, so a number
// has a meaning only together with its event type.
const NumberConstant kOtherEvents[] = {
    {"ev_outside", 0}, {"ev_boundary", 1}, {"ev_game_start", 2}, {"ev_game_end", 3},
    {"ev_room_start", 4}, {"ev_room_end", 5}, {"ev_no_more_lives", 6}, {"ev_animation_end", 7},
    {"ev_end_of_path", 8}, {"ev_no_more_health", 9},
};
const NumberConstant kCloseAndStep[] = {
    {"ev_close_button", 30}, {"ev_step_normal", 0}, {"ev_step_begin", 1}, {"ev_step_end", 2},
};

// Gesture event numbers 0..12 after "ev_gesture_", and 64..76 after
// "ev_global_gesture_".
const char* const kGestures[] = {
    "tap", "double_tap", "drag_start", "dragging", "drag_end", "flick", "pinch_start",
    "pinch_in", "pinch_out", "pinch_end", "rotate_start", "rotating", "rotate_end",
};

const NumberConstant kAsyncEvents[] = {
    {"ev_async", 62}, {"ev_dialog", 63}, {"ev_gui", 64}, {"ev_cloud", 67}, {"ev_networking", 68},
    {"ev_steam", 69}, {"ev_social", 70}, {"ev_push_notification", 71}, {"ev_save_load", 72},
    {"ev_audio_recording", 73}, {"ev_audio_playback", 74}, {"ev_system_event", 75},
};

// The file attributes are single bits that can be combined: fa_readonly + fa_hidden + fa_archive
// is 1 + 2 + 32 = 35. The ty_ and dll_ values are plain choices.
const NumberConstant kExternalAndFiles[] = {
    {"ty_real", 0}, {"ty_string", 1}, {"dll_cdecl", 0}, {"dll_stdcall", 1},
    {"fa_readonly", 1}, {"fa_hidden", 2}, {"fa_sysfile", 4}, {"fa_volumeid", 8},
    {"fa_directory", 16}, {"fa_archive", 32},
};

// The numbers count down from 0 and skip -5, so a value cannot be derived from a row's position.
const NumberConstant kCursors[] = {
    {"cr_default", 0}, {"cr_none", -1}, {"cr_arrow", -2}, {"cr_cross", -3}, {"cr_beam", -4},
    {"cr_size_nesw", -6}, {"cr_size_ns", -7}, {"cr_size_nwse", -8}, {"cr_size_we", -9},
    {"cr_uparrow", -10}, {"cr_hourglass", -11}, {"cr_drag", -12}, {"cr_nodrop", -13},
    {"cr_hsplit", -14}, {"cr_vsplit", -15}, {"cr_multidrag", -16}, {"cr_sqlwait", -17},
    {"cr_no", -18}, {"cr_appstart", -19}, {"cr_help", -20}, {"cr_handpoint", -21}, {"cr_size_all", -22},
};

// Each prefix group counts from 0 on its own; pt_shape_line and ps_shape_line agree on 3 only by
// position in their groups.
const NumberConstant kParticles[] = {
    {"pt_shape_pixel", 0}, {"pt_shape_disk", 1}, {"pt_shape_square", 2}, {"pt_shape_line", 3},
    {"pt_shape_star", 4}, {"pt_shape_circle", 5}, {"pt_shape_ring", 6}, {"pt_shape_sphere", 7},
    {"pt_shape_flare", 8}, {"pt_shape_spark", 9}, {"pt_shape_explosion", 10}, {"pt_shape_cloud", 11},
    {"pt_shape_smoke", 12}, {"pt_shape_snow", 13},
    {"ps_distr_linear", 0}, {"ps_distr_gaussian", 1}, {"ps_distr_invgaussian", 2},
    {"ps_shape_rectangle", 0}, {"ps_shape_ellipse", 1}, {"ps_shape_diamond", 2}, {"ps_shape_line", 3},
    {"ps_force_constant", 0}, {"ps_force_linear", 1}, {"ps_force_quadratic", 2},
    {"ps_deflect_vertical", 0}, {"ps_deflect_horizontal", 1},
    {"ps_change_all", 0}, {"ps_change_shape", 1}, {"ps_change_motion", 2},
};

const NumberConstant kEffects[] = {
    {"ef_explosion", 0}, {"ef_ring", 1}, {"ef_ellipse", 2}, {"ef_firework", 3}, {"ef_smoke", 4},
    {"ef_smokeup", 5}, {"ef_star", 6}, {"ef_spark", 7}, {"ef_flare", 8}, {"ef_cloud", 9},
    {"ef_rain", 10}, {"ef_snow", 11},
};

// Zero is a real system here, under the two names os_win32 and os_windows, while os_unknown is -1.
const NumberConstant kDisplayAndSystems[] = {
    {"display_landscape", 0}, {"display_portrait", 1}, {"display_landscape_flipped", 2},
    {"display_portrait_flipped", 3},
    {"os_unknown", -1}, {"os_win32", 0}, {"os_windows", 0}, {"os_macosx", 1}, {"os_psp", 2},
    {"os_ios", 3}, {"os_android", 4}, {"os_symbian", 5}, {"os_linux", 6}, {"os_winphone", 7},
    {"os_tizen", 8}, {"os_win8native", 9}, {"os_wiiu", 10}, {"os_3ds", 11}, {"os_psvita", 12},
    {"os_bb10", 13}, {"os_ps4", 14}, {"os_xboxone", 15}, {"os_ps3", 16}, {"os_xbox360", 17},
    {"os_uwp", 18},
};

// Angle (8) is added before motor speed (7).
const NumberConstant kPhysics[] = {
    {"phy_joint_anchor_1_x", 0}, {"phy_joint_anchor_1_y", 1}, {"phy_joint_anchor_2_x", 2},
    {"phy_joint_anchor_2_y", 3}, {"phy_joint_reaction_force_x", 4}, {"phy_joint_reaction_force_y", 5},
    {"phy_joint_reaction_torque", 6}, {"phy_joint_angle", 8}, {"phy_joint_motor_speed", 7},
    {"phy_joint_motor_torque", 9}, {"phy_joint_max_motor_torque", 10}, {"phy_joint_translation", 11},
    {"phy_joint_speed", 12}, {"phy_joint_motor_force", 13}, {"phy_joint_max_motor_force", 14},
    {"phy_joint_length_1", 15}, {"phy_joint_length_2", 16}, {"phy_joint_damping_ratio", 17},
    {"phy_joint_frequency", 18},
    {"phy_debug_render_shapes", 1}, {"phy_debug_render_joints", 2}, {"phy_debug_render_coms", 4},
    {"phy_debug_render_aabb", 8}, {"phy_debug_render_obb", 16}, {"phy_debug_render_core_shapes", 32},
    {"phy_debug_render_collision_pairs", 64},
};

const NumberConstant kMatricesAndOverlay[] = {
    {"matrix_view", 0}, {"matrix_projection", 1}, {"matrix_world", 2},
    {"ov_friends", 0}, {"ov_community", 1}, {"ov_players", 2}, {"ov_settings", 3},
    {"ov_gamegroup", 4}, {"ov_achievements", 5},
    {"lb_sort_none", 0}, {"lb_sort_ascending", 1}, {"lb_sort_descending", 2},
    {"lb_disp_none", 0}, {"lb_disp_numeric", 1}, {"lb_disp_time_sec", 2}, {"lb_disp_time_ms", 3},
    {"ugc_result_success", 1}, {"ugc_filetype_community", 0}, {"ugc_filetype_microtrans", 1},
    {"ugc_visibility_public", 0}, {"ugc_visibility_friends_only", 1}, {"ugc_visibility_private", 2},
};

// Workshop queries, sort orders, lists and match kinds: each numbered from 0.
const char* const kUgcQueries[] = {
    "RankedByVote", "RankedByPublicationDate", "AcceptedForGameRankedByAcceptanceDate", "RankedByTrend",
    "FavoritedByFriendsRankedByPublicationDate", "CreatedByFriendsRankedByPublicationDate",
    "RankedByNumTimesReported", "CreatedByFollowedUsersRankedByPublicationDate", "NotYetRated",
    "RankedByTotalVotesAsc", "RankedByVotesUp", "RankedByTextSearch",
};
// AddSuffixed takes the value from the position, so inserting or moving a row renumbers those
// after it. TitleAsc stands at index 2, hence ugc_sortorder_TitleAsc is 2; new rows belong at the
// end.
const char* const kUgcSortOrders[] = {
    "CreationOrderDesc", "CreationOrderAsc", "TitleAsc", "LastUpdatedDesc",
    "SubscriptionDateDesc", "VoteScoreDesc", "ForModeration",
};
const char* const kUgcLists[] = {
    "Published", "VotedOn", "VotedUp", "VotedDown", "WillVoteLater",
    "Favorited", "Subscribed", "UsedOrPlayed", "Followed",
};
const char* const kUgcMatches[] = {
    "Items", "Items_Mtx", "Items_ReadyToUse", "Collections", "Artwork", "Videos",
    "Screenshots", "AllGuides", "WebGuides", "IntegratedGuides", "UsableInGame", "ControllerBindings",
};

// Buffer kinds, data types and seek origins are three separate sets under one prefix: buffer_grow,
// buffer_u8 and buffer_seek_relative are all 1.
const NumberConstant kTimeAndBuffers[] = {
    {"timezone_local", 0}, {"timezone_utc", 1},
    {"buffer_fixed", 0}, {"buffer_grow", 1}, {"buffer_wrap", 2}, {"buffer_fast", 3},
    {"buffer_vbuffer", 4}, {"buffer_network", 5},
    {"buffer_u8", 1}, {"buffer_s8", 2}, {"buffer_u16", 3}, {"buffer_s16", 4}, {"buffer_u32", 5},
    {"buffer_s32", 6}, {"buffer_f16", 7}, {"buffer_f32", 8}, {"buffer_f64", 9}, {"buffer_bool", 10},
    {"buffer_string", 11}, {"buffer_u64", 12}, {"buffer_text", 13},
    {"buffer_seek_start", 0}, {"buffer_seek_relative", 1}, {"buffer_seek_end", 2},
};

}  // namespace

// Copies the value, makes room if the table is full, then fills the next slot. If either block
// cannot grow, the new entry is dropped and the old ones stay usable. const_capacity rises only
// after both have grown, so a names block that grew alone is merely larger than recorded.
void AddConstant(const char* name, const RValue* value)
{
    // Copy the value before the blocks move: it may be one of the table's
    // own values.
    RValue copy;
    COPY_RValue(&copy, value);
    if (const_numb == const_capacity) {
        // The first entry allocates room for 64; entry 65 takes it to 128, entry 129 to 256.
        int capacity = const_capacity < 64 ? 64 : const_capacity * 2;
        if (!GrowTo(reinterpret_cast<void**>(&const_names), capacity, sizeof(char*)) ||
            !GrowTo(reinterpret_cast<void**>(&const_values), capacity, sizeof(RValue))) {
            FREE_RValue(&copy);
            return;
        }
        const_capacity = capacity;
    }
    int i = const_numb++;
    // Slots past the old count hold nothing of ours: overwrite them.
    const_names[i] = QXStrDup(name != nullptr ? name : "");
    // The slot takes over the contents of the copy, which is why this path, unlike the failure
    // path, does not release it.
    MOVE_RValue(&const_values[i], &copy);
}

void AddRealConstant(const char* name, double value)
{
    RValue number;
    SetNumber(&number, value);
    AddConstant(name, &number);
}

void AddStringConstant(const char* name, const char* text)
{
    QXRValue string(text);
    AddConstant(name, &string);
}

// Looks at ASCII only, so a name with an accented letter is refused, as is "2x", while "x2" and
// "_" pass. AddConstant does not run this check; names added directly are taken as they are.
int CheckConstName(const char* name)
{
    if (name == nullptr || name[0] == '\0') return 0;
    if (!IsAsciiLetter(name[0]) && name[0] != '_') return 0;
    for (const char* p = name + 1; *p != '\0'; ++p) {
        if (!IsAsciiLetter(*p) && !IsDigit(*p) && *p != '_') return 0;
    }
    return 1;
}

bool Code_Constant_Find(const char* name, RValue* value)
{
    // Both ways of returning false rely on this -1. It also makes the value a plain number before
    // COPY_RValue writes to it.
    SetNumber(value, -1.0);
    if (name == nullptr) return false;

    // The order decides between assets of different types with one name: a sprite wins over a
    // script. Any asset wins over a constant, so a sprite named c_red hides the colour.
    int (*const assetFinds[])(const char*) = {
        Sprite_Find, Sound_Find, Object_Find, Audio_Find, Background_Find, Path_Find,
        Font_Find, TimeLine_Find, Script_Find, Room_Find, Shader_Find,
    };
    for (auto find : assetFinds) {
        int index = find(name);
        // Index 0 is a valid asset, so only a negative result counts as a miss.
        if (index >= 0) {
            SetNumber(value, index);
            return true;
        }
    }

    for (int i = const_numb - 1; i >= 0; --i) {
        if (std::strcmp(const_names[i], name) == 0) {
            COPY_RValue(value, &const_values[i]);
            return true;
        }
    }
    return false;
}

// The result points into const_values, so it must not be kept across an AddConstant, which can
// move the block, or past FINALIZE_Code_Constant.
RValue* Code_Constant_Find_IgnoreCase(const char* name)
{
    if (name == nullptr) return nullptr;
    for (int i = const_numb - 1; i >= 0; --i) {
        if (EqualIgnoringAsciiCase(const_names[i], name)) return &const_values[i];
    }
    return nullptr;
}

bool Code_Constant_Add(const char* name, const char* valueText)
{
    // Trim's result belongs to this function and is freed on both paths, after its last use in the
    // message or in AddConstant, which duplicates it.
    const char* trimmed = nullptr;
    Trim(trimmed, name);
    if (trimmed[0] == '\0' || CheckConstName(trimmed) == 0) {
        char message[1024];
        std::snprintf(message, sizeof(message), "Constant name %s  is not valid.", trimmed);
        ShowMessage(message);
        QXStrFree(trimmed);
        return false;
    }

    RValue value;
    ValueFromText(valueText, &value);
    AddConstant(trimmed, &value);
    // The table holds its own copy, so the string that ValueFromText may have put into the local
    // value is released here.
    FREE_RValue(&value);
    QXStrFree(trimmed);
    return true;
}

// Stops at the first refused name; the constants added before it stay in the table. A missing
// value text counts as null and gives the number 0.
bool Code_Constant_Prepare()
{
    for (int i = 0; i < option_const_numb; ++i) {
        const char* name = option_const_name != nullptr ? option_const_name[i] : nullptr;
        const char* text = option_const_val != nullptr ? option_const_val[i] : nullptr;
        if (!Code_Constant_Add(name, text)) return false;
    }
    return true;
}

// Only appends: it does not empty the table first, so a second call without FINALIZE_Code_Constant
// between would store every entry twice. Where two lists share a name, the one added later is
// found.
void INITIALIZE_Code_Constant()
{
    AddAll(kKeywords);
    AddAll(kPrimitives);
    AddAll(kColours);
    AddAll(kBlendModes);
    AddAll(kTextureFilters);
    AddAll(kAudio);
    AddAll(kAlignAndMouse);

    AddAll(kKeys);
    AddNumbered("vk_f", 1, 10, 112);
    AddAll(kKeysF11F12);
    AddNumbered("vk_numpad", 0, 9, 96);
    AddAll(kKeysNumpadOps);
    AddAll(kGamepad);

    AddAll(kEventTypes);
    AddAll(kMouseEvents);
    AddAll(kJoystick1);
    AddNumbered("ev_joystick1_button", 1, 8, 21);
    AddAll(kJoystick2);
    AddNumbered("ev_joystick2_button", 1, 8, 36);
    AddAll(kGlobalMouseEvents);
    AddAll(kOtherEvents);
    AddNumbered("ev_user", 0, 15, 10);
    AddAll(kCloseAndStep);
    AddSuffixed("ev_gesture_", kGestures, 0);
    // The same suffixes as the line above, shifted by 64: ev_gesture_flick is 5 and
    // ev_global_gesture_flick is 69.
    AddSuffixed("ev_global_gesture_", kGestures, 64);
    AddAll(kAsyncEvents);

    AddAll(kExternalAndFiles);
    AddAll(kCursors);
    AddAll(kParticles);
    AddAll(kEffects);
    AddAll(kDisplayAndSystems);
    AddAll(kPhysics);
    // Repeats twelve entries with the same values, so lookups give the same results and only the
    // entry count differs.
    AddAll(kAudio);
    AddAll(kMatricesAndOverlay);
    AddSuffixed("ugc_query_", kUgcQueries, 0);
    AddSuffixed("ugc_sortorder_", kUgcSortOrders, 0);
    AddSuffixed("ugc_list_", kUgcLists, 0);
    AddSuffixed("ugc_match_", kUgcMatches, 0);
    AddAll(kTimeAndBuffers);

    // Comes last, so a service constant hides a base constant of the same name.
    Services_RegisterConstants();
}

void FINALIZE_Code_Constant()
{
    // Returns at once for a table that was never filled or was already released.
    if (const_names == nullptr && const_values == nullptr) return;
    for (int i = 0; i < const_numb; ++i) {
        if (const_names != nullptr) QXStrFree(const_names[i]);
        if (const_values != nullptr) {
            FREE_RValue(&const_values[i]);
            SET_Undefined(&const_values[i]);
        }
    }
    MemoryManager::Free(const_names);
    MemoryManager::Free(const_values);
    const_names = nullptr;
    const_values = nullptr;
    const_numb = 0;
    // The capacity has to go back to 0 with the pointers; otherwise the next AddConstant would see
    // free room and write through a null block.
    const_capacity = 0;
}
