// The options chunk: both layouts written by the game data packer, every
// setting landing in its global, the constants (the runner's own settings
// among them) reaching the constant table, and malformed chunks refused
// without a read outside the buffers.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "code/constant_table.h"
#include "code/error.h"
#include "console_lines.h"
#include "data/timing.h"
#include "draw/draw_color.h"
#include "gamepack.h"
#include "render/window_color.h"
#include "code/game_data.h"
#include "config/game_header.h"
#include "config/options.h"
#include "runtime/options_chunk.h"
#include "config/run_config.h"
#include "runtime/run_state.h"
#include "value/rvalue.h"

#include "game_bytes.h"

namespace {

using runtime_test::ConsoleLines;

using test_support::FindChunk;
using test_support::PutWord;

// Every setting, in one list, to see what a load changed.
std::vector<int64_t> Settings()
{
    // The position of an entry matters: InitGivesTheStartingValues compares the first thirty by
    // index, so a new setting belongs after option_variableerrors unless the expected list there
    // grows with it. Bools and unsigned colours widen to int64_t, so 0xFF000000 stays positive.
    // The loading image enters only as present or absent, because its address differs from one
    // buffer to the next.
    return {option_fullscreen, option_interpolate, option_noborder, option_showcursor, option_scale,
            option_sizeable, option_stayontop, option_windowcolor, option_changeresolution, option_colordepth,
            option_resolution, option_frequency, option_nobuttons, option_freeze, option_sync_vertex,
            option_screenkey, option_helpkey, option_quitkey, option_savekey, option_screenshotkey,
            option_closeesc, option_priority, option_showprogress, option_loadtransparent, option_loadalpha,
            option_scaleprogress, option_displayerrors, option_writeerrors, option_aborterrors,
            option_variableerrors, g_UseNewAudio, option_use_front_touch, option_use_rear_touch,
            option_use_fast_collision, option_fast_collision_compatibility, option_CreationEventOrder,
            option_WADloadimage != nullptr, g_SleepMargin, Draw_Color, g_InitialDrawColor, g_GameVersionMajor,
            g_GameVersionMinor, option_const_numb, g_OutsideViewColour};
}

// Fixture that packs a JSON description into m_file, finds the OPTN chunk inside it and hands that
// chunk to Option_Load. The loader writes process-wide globals, so both SetUp and TearDown put
// them into a known state; a test that changes another global has to restore it itself.
class OptionsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Runs first so that constants kept by an earlier read are gone and the counts checked by
        // a test come from its own load.
        Option_Init();
        // The creation event order is read only from version 5 on, so a version above that lets
        // the flag tests see it change.
        g_wadVersion = 15;
        // With this set, a chunk asking for full screen would still leave option_fullscreen false.
        g_fInAWindow = false;
        // An override left on would make the loader ignore "@@SleepMargin" and break the tests
        // that expect its value.
        g_OverrideSleepMargin = false;
    }

    void TearDown() override
    {
        // Frees the kept constant names and values and sets their count to 0; the globals below
        // are then put back by hand.
        Option_Init();
        FINALIZE_Code_Constant();
        g_UseNewAudio = false;
        option_use_front_touch = option_use_rear_touch = false;
        option_use_fast_collision = option_fast_collision_compatibility = false;
        option_CreationEventOrder = false;
        // A test may have left this pointing into m_file, whose bytes go away with the fixture.
        option_WADloadimage = nullptr;
        g_GameVersionMajor = g_GameVersionMinor = 0;
        g_SleepMargin = 10;
        // Opaque black, with the top byte as alpha. Both globals are reset because "@@DrawColour"
        // writes the two of them.
        Draw_Color = g_InitialDrawColor = 0xFF000000;
        g_OutsideViewColour = 0;
        g_wadVersion = 0;
        g_fInAWindow = false;
        g_OverrideSleepMargin = false;
        // The registered game data is m_file, which is destroyed after TearDown, so the
        // registration must end here first.
        test_support::ForgetGameData();
    }

    // Packs a description holding only these options and makes the result
    // the loaded game data.
    void Pack(const std::string& options)
    {
        // The ASSERT macros leave a function with a plain return, which is why this helper returns
        // void and hands its results over through m_file, m_body and m_length.
        std::string error;
        m_file.clear();
        // The text becomes the "options" member of the description, so callers pass a complete
        // JSON object with both braces.
        ASSERT_TRUE(gamepack::PackJson(R"({"options": )" + options + "}", TEST_DATA_DIR, m_file, error)) << error;
        ASSERT_TRUE(FindChunk(m_file, "OPTN", &m_body, &m_length));
        // Comes after packing, since packing may move the vector's storage.
        test_support::UseAsGameData(m_file);
    }
    // Takes the chunk body, its length and the start of the file, because the offsets stored in
    // the body count from the start of the file. It can run again on the same bytes, which lets a
    // test change a global or patch a word between two loads.
    bool Load() { return Option_Load(m_file.data() + m_body, m_length, m_file.data()); }
    bool PackAndLoad(const std::string& options)
    {
        Pack(options);
        return Load();
    }

    // Must stay in place after a load: option_WADloadimage can point straight into these bytes.
    std::vector<uint8_t> m_file;
    // Kept as an offset from the start of m_file rather than as a pointer, so patches and file
    // copies can use the same number.
    size_t m_body = 0;
    uint32_t m_length = 0;
};

TEST_F(OptionsTest, InitGivesTheStartingValues)
{
    // Moves a sample of settings away from their starting values, so that a reset which skipped
    // one of them would show.
    option_fullscreen = option_noborder = option_writeerrors = option_aborterrors = true;
    option_showcursor = option_screenkey = false;
    option_scale = 7;
    option_windowcolor = 1;
    option_loadalpha = 1;
    Option_Init();
    // The settings in the order of Settings(), up to option_variableerrors
    // (option_displayerrors, 27th, is true at start).
    const std::vector<int64_t> expected = {
        false, false, false, true, 100, false, false, 0xFFFFFF, false, 0, 0, 0, false, false, 0,
        true, true, true, true, true, true, 0, true, false, 255, true, true, false, false, false};
    std::vector<int64_t> settings = Settings();
    // Cuts the list to the thirty entries of the expected one; what follows in Settings() is not
    // compared here.
    settings.resize(expected.size());
    EXPECT_EQ(settings, expected);
}

// -noerrors is read before the walk starts; Option_Init must not undo it.
TEST_F(OptionsTest, InitKeepsTheCommandLineErrorWindowChoice)
{
    option_displayerrors = false;
    Option_Init();
    EXPECT_FALSE(option_displayerrors);
    // Restored by hand, since the Option_Init call in TearDown leaves this global alone and other
    // tests expect it to be true.
    option_displayerrors = true;
}

// Each flag set alone lands in its own global and nowhere else, in both
// layouts; the older layout has no touch or collision settings.
TEST_F(OptionsTest, EachFlagLandsInItsGlobal)
{
    // Ties a key of the JSON description to the global it should reach.
    struct Flag {
        const char* key;
        bool* global;
        // True for the four touch and collision keys. They are left out of the description for the
        // older layout and do not take a turn as the flag that is set.
        bool newerOnly;
    };
    // The older layout clears the touch settings and keeps the collision mode.
    auto keptByOlder = [](const Flag& f) {
        // Recognises the two collision flags by the address of their global, so the keys need not
        // be compared as text.
        return f.global == &option_use_fast_collision || f.global == &option_fast_collision_compatibility;
    };
    // There are 27 flags, 23 of them known to both layouts, so the loop below makes 27 loads for
    // the newer layout and 23 for the older.
    const Flag flags[] = {
        {"fullscreen", &option_fullscreen, false},
        {"interpolate", &option_interpolate, false},
        {"use_new_audio", &g_UseNewAudio, false},
        {"noborder", &option_noborder, false},
        {"showcursor", &option_showcursor, false},
        {"sizeable", &option_sizeable, false},
        {"stayontop", &option_stayontop, false},
        {"changeresolution", &option_changeresolution, false},
        {"nobuttons", &option_nobuttons, false},
        {"screenkey", &option_screenkey, false},
        {"helpkey", &option_helpkey, false},
        {"quitkey", &option_quitkey, false},
        {"savekey", &option_savekey, false},
        {"screenshotkey", &option_screenshotkey, false},
        {"closeesc", &option_closeesc, false},
        {"freeze", &option_freeze, false},
        {"showprogress", &option_showprogress, false},
        {"loadtransparent", &option_loadtransparent, false},
        {"scaleprogress", &option_scaleprogress, false},
        {"writeerrors", &option_writeerrors, false},
        {"aborterrors", &option_aborterrors, false},
        {"variableerrors", &option_variableerrors, false},
        {"creation_event_order", &option_CreationEventOrder, false},
        {"use_front_touch", &option_use_front_touch, true},
        {"use_rear_touch", &option_use_rear_touch, true},
        {"use_fast_collision", &option_use_fast_collision, true},
        {"fast_collision_compatibility", &option_fast_collision_compatibility, true},
    };
    for (const char* layout : {"newer", "older"}) {
        const bool older = std::strcmp(layout, "older") == 0;
        for (const Flag& set : flags) {
            if (older && set.newerOnly) continue;
            // The object is left open here; the flags are appended to it and the closing brace is
            // added at the call to PackAndLoad.
            std::string options = std::string(R"({"layout": ")") + layout + '"';
            for (const Flag& f : flags) {
                if (older && f.newerOnly) continue;
                // Flags other than the chosen one are written out as false, so the result does not
                // hang on what the packer assumes for a missing key.
                options += std::string(", \"") + f.key + "\": " + (&f == &set ? "true" : "false");
            }
            // Every global starts opposite to what the chunk says, so one the
            // load leaves alone shows.
            for (const Flag& f : flags) *f.global = &f != &set;
            ASSERT_TRUE(PackAndLoad(options + "}")) << layout << " " << set.key;
            for (const Flag& f : flags) {
                // A kept flag is expected to hold its starting value instead of the chunk's. With
                // "fullscreen" set in the older layout, option_use_fast_collision starts true and
                // stays true, while option_use_front_touch starts true and is cleared to false.
                const bool expected = older && keptByOlder(f) ? &f != &set : &f == &set;
                EXPECT_EQ(*f.global, expected) << layout << ": " << set.key << " set, " << f.key << " read";
            }
            EXPECT_TRUE(option_displayerrors) << "the chunk never sets it";
        }
    }
}

TEST_F(OptionsTest, NumbersLandInTheirGlobals)
{
    for (const char* layout : {"newer", "older"}) {
        // 1193046 is 0x123456 written in decimal, since JSON has no hexadecimal numbers. The scale
        // of -1 shows that the field is read as signed.
        ASSERT_TRUE(PackAndLoad(std::string(R"({"layout": ")") + layout +
                                R"(", "scale": -1, "windowcolor": 1193046, "colordepth": 32, "resolution": 4,
                                   "frequency": 75, "sync_vertex": 1, "priority": 2, "loadalpha": 200})"));
        EXPECT_EQ(option_scale, -1) << layout;
        EXPECT_EQ(option_windowcolor, 0x123456) << layout;
        // The loader passes the colour on with the alpha byte filled in: 0x123456 becomes
        // 0xFF123456, while option_windowcolor keeps the plain value.
        EXPECT_EQ(g_OutsideViewColour, 0xFF123456u) << layout << ": the window colour goes to the window";
        EXPECT_EQ(option_colordepth, 32) << layout;
        EXPECT_EQ(option_resolution, 4) << layout;
        EXPECT_EQ(option_frequency, 75) << layout;
        EXPECT_EQ(option_sync_vertex, 1) << layout;
        EXPECT_EQ(option_priority, 2) << layout;
        EXPECT_EQ(option_loadalpha, 1) << layout << ": any non-zero loading alpha reads as 1";
        // The zero case needs a load of its own, because 200 and 1 both end as 1 and only 0 stays
        // 0.
        ASSERT_TRUE(PackAndLoad(std::string(R"({"layout": ")") + layout + R"(", "loadalpha": 0})"));
        EXPECT_EQ(option_loadalpha, 0) << layout;
    }
}

TEST_F(OptionsTest, FullScreenStaysOffWhenForcedIntoAWindow)
{
    for (const char* layout : {"newer", "older"}) {
        g_fInAWindow = true;
        ASSERT_TRUE(PackAndLoad(std::string(R"({"layout": ")") + layout + R"(", "fullscreen": true})"));
        EXPECT_FALSE(option_fullscreen) << layout;
        g_fInAWindow = false;
        // Loads the same bytes again with the window flag off, so the difference in the result can
        // come only from that flag.
        ASSERT_TRUE(Load());
        EXPECT_TRUE(option_fullscreen) << layout;
    }
}

TEST_F(OptionsTest, CreationEventOrderIsReadFromVersion5)
{
    for (const char* layout : {"newer", "older"}) {
        Pack(std::string(R"({"layout": ")") + layout + R"(", "creation_event_order": false})");
        // Starts opposite to the packed value, so a read turns it false and a skipped read leaves
        // it true.
        option_CreationEventOrder = true;
        g_wadVersion = 4;
        ASSERT_TRUE(Load());
        EXPECT_TRUE(option_CreationEventOrder) << layout << ": version 4 leaves it";
        // Nothing is packed again: the version comes from the global, not from the chunk, so
        // changing it is enough to move across the boundary.
        g_wadVersion = 5;
        ASSERT_TRUE(Load());
        EXPECT_FALSE(option_CreationEventOrder) << layout;
    }
}

TEST_F(OptionsTest, OlderLayoutClearsTouchAndKeepsTheCollisionMode)
{
    // These start true because false could not tell a cleared setting from one left alone.
    option_use_front_touch = option_use_rear_touch = true;
    option_use_fast_collision = option_fast_collision_compatibility = true;
    ASSERT_TRUE(PackAndLoad(R"({"layout": "older"})"));
    EXPECT_FALSE(option_use_front_touch);
    EXPECT_FALSE(option_use_rear_touch);
    EXPECT_TRUE(option_use_fast_collision);
    EXPECT_TRUE(option_fast_collision_compatibility);
}

// The loading image's offset (a field the packer leaves at 0) points into
// the game data; 0 means none.
TEST_F(OptionsTest, LoadingImagePointsIntoTheGameData)
{
    for (const char* layout : {"newer", "older"}) {
        // The field sits at byte 52 of the newer body and at word 26, byte 104, of the older one.
        const size_t field = std::strcmp(layout, "newer") == 0 ? 52 : 26 * 4;
        Pack(std::string(R"({"layout": ")") + layout + "\"}");
        ASSERT_TRUE(Load());
        EXPECT_EQ(option_WADloadimage, nullptr) << layout;
        // Overwrites the word in place, so m_file does not move and the pointer expected below
        // stays valid. The value 8 is arbitrary but lies inside the file.
        PutWord(m_file, m_body + field, 8);
        ASSERT_TRUE(Load());
        // The offset counts from the start of the file, not from the start of the chunk body.
        EXPECT_EQ(option_WADloadimage, m_file.data() + 8) << layout;
    }
}

// The runner's own settings are applied and dropped; every other constant
// is kept and reaches the constant table.
TEST_F(OptionsTest, ConstantsSetTheRunnerAndReachTheConstantTable)
{
    // Two of these five names are consumed by the runner. The version pair is applied to its
    // globals and also kept, which leaves three constants.
    ASSERT_TRUE(PackAndLoad(R"({"constants": [
        {"name": "@@SleepMargin", "value": "5"},
        {"name": "@@DrawColour", "value": "0xFF0000"},
        {"name": "VersionMajor", "value": "2"},
        {"name": "VersionMinor", "value": "13"},
        {"name": "Title", "value": "Ashen Drift"}]})"));
    EXPECT_EQ(g_SleepMargin, 5);
    EXPECT_EQ(Draw_Color, 0xFF0000u);
    EXPECT_EQ(g_InitialDrawColor, 0xFF0000u);
    EXPECT_EQ(g_GameVersionMajor, 2);
    EXPECT_EQ(g_GameVersionMinor, 13);
    ASSERT_EQ(option_const_numb, 3);
    // Kept constants close up and hold their order: VersionMajor is third in the chunk but moves
    // to index 0 once the two consumed ones are gone.
    EXPECT_STREQ(option_const_name[0], "VersionMajor");
    EXPECT_STREQ(option_const_val[0], "2");
    EXPECT_STREQ(option_const_name[2], "Title");
    EXPECT_STREQ(option_const_val[2], "Ashen Drift");

    // Turns the kept name and value texts into entries of the constant table; until then they
    // exist only in the option arrays.
    ASSERT_TRUE(Code_Constant_Prepare());
    RValue value;
    // Gives the value a kind other than real, so the kind check below proves that the look-up
    // filled it in.
    SET_Undefined(&value);
    ASSERT_TRUE(Code_Constant_Find("VersionMajor", &value));
    // The text "2" reads as a number and is stored as a real, whereas "Ashen Drift" stays a
    // string.
    EXPECT_EQ(KIND_RValue(&value), VALUE_REAL);
    EXPECT_EQ(value.val, 2.0);
    RValue* title = Code_Constant_Find_IgnoreCase("title");
    ASSERT_NE(title, nullptr);
    ASSERT_EQ(KIND_RValue(title), VALUE_STRING);
    EXPECT_STREQ(title->pRefString->get(), "Ashen Drift");
    // A consumed setting must not be visible to game code as a constant.
    EXPECT_EQ(Code_Constant_Find_IgnoreCase("@@SleepMargin"), nullptr);
}

TEST_F(OptionsTest, DrawColourTakesItsBaseFromItsPrefix)
{
    // The prefix rule is that of C literals: "0x1F" is 31 in base 16, "017" is 1*8+7 = 15 in base
    // 8, and "255" is decimal. The last case fills all 32 bits, which a signed 32-bit conversion
    // could not hold.
    const struct {
        const char* text;
        uint32_t colour;
    } cases[] = {{"255", 255}, {"0x1F", 31}, {"017", 15}, {"", 0}, {"0xFFFFFFFF", 0xFFFFFFFF}};
    for (const auto& c : cases) {
        ASSERT_TRUE(PackAndLoad(std::string(R"({"constants": [{"name": "@@DrawColour", "value": ")") + c.text +
                                "\"}]}"));
        EXPECT_EQ(Draw_Color, c.colour) << c.text;
        // The setting is dropped after use, so nothing is left to keep.
        EXPECT_EQ(option_const_numb, 0);
    }
}

TEST_F(OptionsTest, CommandLineSleepMarginWins)
{
    g_SleepMargin = 3;
    // Stands for a margin given at start-up. The chunk's 20 must not replace the 3, yet the
    // constant is still consumed and not kept.
    g_OverrideSleepMargin = true;
    ASSERT_TRUE(PackAndLoad(R"({"constants": [{"name": "@@SleepMargin", "value": "20"}]})"));
    EXPECT_EQ(g_SleepMargin, 3);
    EXPECT_EQ(option_const_numb, 0);
}

// A second read replaces the kept constants, and Option_Init frees them.
TEST_F(OptionsTest, ConstantsOfAnEarlierReadAreReplaced)
{
    ASSERT_TRUE(PackAndLoad(R"({"constants": [{"name": "A", "value": "1"}, {"name": "B", "value": "2"}]})"));
    ASSERT_TRUE(PackAndLoad(R"({"constants": [{"name": "C", "value": "3"}]})"));
    // The count is 1 and not 3: the second load starts its list afresh instead of adding to A and
    // B.
    ASSERT_EQ(option_const_numb, 1);
    EXPECT_STREQ(option_const_name[0], "C");
    Option_Init();
    EXPECT_EQ(option_const_numb, 0);
    // The array pointers go back to null along with the count, so no stale array can be reached or
    // freed a second time.
    EXPECT_EQ(option_const_name, nullptr);
    EXPECT_EQ(option_const_val, nullptr);
}

// A constant without a value text (offset 0) is kept with none and reads
// as 0; "@@SleepMargin" without one gives 0.
TEST_F(OptionsTest, ConstantWithoutValue)
{
    Pack(R"({"constants": [{"name": "Empty", "value": "x"}, {"name": "@@SleepMargin", "value": "x"}]})");
    // Constants follow the 64-byte head as pairs of words, name offset then value offset. Pair 0
    // starts at 64, so its value word is at 68.
    PutWord(m_file, m_body + 64 + 4, 0);
    // Pair 1 starts at 72 and its value word is at 76, which is 64 + 12.
    PutWord(m_file, m_body + 64 + 12, 0);
    ASSERT_TRUE(Load());
    ASSERT_EQ(option_const_numb, 1);
    // A missing value is kept as a null pointer, so code that reads option_const_val has to allow
    // for it.
    EXPECT_EQ(option_const_val[0], nullptr);
    EXPECT_EQ(g_SleepMargin, 0);
    ASSERT_TRUE(Code_Constant_Prepare());
    RValue* empty = Code_Constant_Find_IgnoreCase("Empty");
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(KIND_RValue(empty), VALUE_REAL);
    EXPECT_EQ(empty->val, 0.0);
}

// Malformed chunks: each is refused with a line on the debug console, and
// no setting changes. Bodies and files are exactly as long as their bytes,
// so the sanitizers catch any read past them.
TEST_F(OptionsTest, MalformedChunksAreRefused)
{
    Pack(R"({"constants": [{"name": "A", "value": "1"}, {"name": "B", "value": "2"}]})");
    // The pristine bytes and positions are copied out of the fixture, so that the cases can damage
    // their own copies and still compute offsets from these.
    const std::vector<uint8_t> valid = m_file;
    const size_t body = m_body;
    const uint32_t length = m_length;
    // The word just before this, at body + 60, holds the constant count; the pairs of eight bytes
    // begin here.
    const size_t pairs = body + 64;

    struct Case {
        const char* name;
        // Edits its three arguments in place; a case that only patches a word leaves the position
        // and length as they were.
        std::function<void(std::vector<uint8_t>& file, size_t& body, uint32_t& length)> make;
        // Only a part of the expected line; the common prefix is checked separately.
        const char* message;
    };
    // A body of its own as the whole file, from the first n bytes of the valid body.
    auto alone = [&](uint32_t n, int32_t marker) {
        // n and marker are captured by value because they are parameters of the outer lambda and
        // are gone when this one runs. The other captures are locals of the test and outlive it.
        return [&, n, marker](std::vector<uint8_t>& file, size_t& at, uint32_t& len) {
            file.assign(valid.begin() + static_cast<long>(body), valid.begin() + static_cast<long>(body + n));
            // A three-byte body has no room for the marker word. The marker picks the layout: -1
            // announces the newer one, 0 the older.
            if (n >= 4) PutWord(file, 0, static_cast<uint32_t>(marker));
            at = 0;
            len = n;
        };
    };
    auto patch = [&](size_t at, uint32_t value) {
        // The position and value are copied for the same reason: the returned lambda runs long
        // after patch has returned.
        return [&, at, value](std::vector<uint8_t>& file, size_t&, uint32_t&) { PutWord(file, at, value); };
    };
    // Lengths and counts sit on edges. Sixty bytes stop just before the count word. Two pairs are
    // present, so a count of 3 asks for 24 bytes of pairs where 16 were written. 0x7FFFFFFF pairs
    // of eight bytes would overflow a 32-bit product, so the size check must not rely on one. An
    // offset equal to the file size is the first one outside.
    const Case cases[] = {
        {"ThreeBytes", alone(3, 0), "too few for any layout"},
        {"NewerWithoutVersion", alone(4, -1), "too few for the layout version"},
        {"NewerVersion3", patch(body + 4, 3), "layout version 3 is not 2"},
        {"NewerWithoutSettings", alone(60, -1), "too few for the settings"},
        {"OlderWithoutSettings", alone(140, 0), "too few for the settings"},
        {"CountPastTheEnd", patch(body + 60, 3), "3 constants do not fit"},
        {"NegativeCount", patch(body + 60, 0xFFFFFFFF), "-1 constants do not fit"},
        {"HugeCount", patch(body + 60, 0x7FFFFFFF), "2147483647 constants do not fit"},
        {"NameOffsetZero", patch(pairs + 8, 0), "the name of constant 1 (offset 0)"},
        {"NameOffsetPastTheFile", patch(pairs, static_cast<uint32_t>(valid.size())), "the name of constant 0"},
        {"ValueOffsetPastTheFile", patch(pairs + 12, 0xFFFFFFFF), "the value of constant 1 (offset 4294967295)"},
        {"NameWithoutTerminator",
         [&](std::vector<uint8_t>& file, size_t&, uint32_t&) {
             // Appends three letters with no zero byte after them, so a search for the end of the
             // name would run off the file.
             file.insert(file.end(), {'a', 'b', 'c'});
             // Points the name of constant 0 at the first appended letter, hence the size after
             // the insert minus 3.
             PutWord(file, pairs, static_cast<uint32_t>(file.size() - 3));
         },
         "the name of constant 0"},
        {"LoadingImagePastTheFile", patch(body + 52, static_cast<uint32_t>(valid.size())), "the loading image"},
    };
    for (const Case& c : cases) {
        // A fresh copy for each case, so damage from one does not carry over to the next.
        std::vector<uint8_t> file = valid;
        size_t at = body;
        uint32_t len = length;
        c.make(file, at, len);
        // Built anew from the range because file may have spare capacity after an insert or a
        // shorter assign, and a read into that spare space would go unnoticed.
        const std::vector<uint8_t> exact(file.begin(), file.end());
        // The registered range must match the damaged copy, not the file that Pack registered. The
        // casts are needed because the calls take writable pointers.
        test_support::UseAsGameData(const_cast<uint8_t*>(exact.data()), exact.size());
        // Taken right before the load and compared right after it, so a chunk refused halfway must
        // not have stored its earlier fields.
        const std::vector<int64_t> before = Settings();
        // Lives for one case only, so the line count below covers a single load.
        ConsoleLines console;
        EXPECT_FALSE(Option_Load(const_cast<uint8_t*>(exact.data()) + at, len, const_cast<uint8_t*>(exact.data())))
            << c.name;
        ASSERT_EQ(console.lines.size(), 1u) << c.name;
        // rfind with position 0 can match only at the start, which makes this a prefix test.
        EXPECT_EQ(console.lines[0].rfind("Game data: chunk OPTN: ", 0), 0u) << console.lines[0];
        EXPECT_NE(console.lines[0].find(c.message), std::string::npos) << c.name << ": " << console.lines[0];
        EXPECT_EQ(Settings(), before) << c.name;
    }
}

}  // namespace
