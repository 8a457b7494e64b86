// The splash, show, error, information and picker built-ins, each resolved
// through the function table and run: the settings they store, the fixed
// lines they write, their results, and the input state they clear.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "builtin_call.h"
#include "code/error.h"
#include "code/function_table.h"
#include "input/builtins_input.h"
#include "input/input.h"
#include "net/debug_output.h"
#include "recording_console.h"
#include "config/game_header.h"
#include "config/room_change.h"
#include "value/console.h"
#include "value/game_format.h"
#include "value/make_value.h"
#include "value/rvalue.h"

namespace {

class PanelBuiltins : public ::testing::Test {
protected:
    void SetUp() override
    {
        FINALIZE_Code_Function();
        InitInteractionFunctions();
        IO_Init();
        std::memset(g_mac_keysDown, 0, sizeof g_mac_keysDown);
        IO_Start_Step();
        m_savedNoWindow = g_fNoErrorWindow;
        g_fNoErrorWindow = true;
        Debug_FreeTags();
    }
    void TearDown() override
    {
        g_fNoErrorWindow = m_savedNoWindow;
        aborterror = false;
        New_Room = -1;
        g_isOrvex = false;
        g_DebugBuild = 0;
        Debug_FreeTags();
        IO_Quit();
        FINALIZE_Code_Function();
    }

    RValue Call(const char* name, std::vector<RValue> args)
    {
        return test_support::CallBuiltinValues(name, std::move(args));
    }

    // Holds key 65 as a player would, so that a built-in's IO_Clear shows.
    void HoldKey()
    {
        FREE_RValue(&m_scratch);
        m_scratch = Call("keyboard_key_press", {MakeRealValue(65)});
        IO_Start_Step();
        ASSERT_TRUE(IO_Key_Down(65));
    }

    test_support::RecordingConsole m_console;
    test_support::ConsoleRoute m_release{rel_csol, m_console};
    test_support::ConsoleRoute m_debug{dbg_csol, m_console};
    RValue m_scratch = MakeUnsetValue();
    bool m_savedNoWindow = false;
};

TEST_F(PanelBuiltins, SplashSettersStoreTheirSettings)
{
    struct Case {
        const char* name;
        std::vector<double> args;
        std::function<bool()> stored;
    };
    const Case kCases[] = {
        {"splash_set_fullscreen", {1}, [] { return splash_opt_fullscreen; }},
        {"splash_set_border", {0}, [] { return !splash_opt_showborder; }},
        {"splash_set_size", {320, 200}, [] { return splash_opt_width == 320 && splash_opt_height == 200; }},
        {"splash_set_adapt", {0}, [] { return !splash_opt_adapt; }},
        {"splash_set_top", {0}, [] { return !splash_opt_ontop; }},
        {"splash_set_color", {0x1234}, [] { return splash_opt_backcol == 0x1234; }},
        {"splash_set_main", {0}, [] { return !splash_opt_inmain; }},
        {"splash_set_scale", {1.5}, [] { return splash_opt_scale == 1.5; }},
        {"splash_set_cursor", {0}, [] { return !splash_opt_showcursor; }},
        {"splash_set_interrupt", {0}, [] { return !splash_opt_modal; }},
        {"splash_set_stop_key", {0}, [] { return !splash_opt_stop_key; }},
        {"splash_set_stop_mouse", {0}, [] { return !splash_opt_stop_mouse; }},
    };
    for (const Case& c : kCases) {
        std::vector<RValue> args;
        for (double a : c.args) args.push_back(MakeRealValue(a));
        RValue r = Call(c.name, std::move(args));
        EXPECT_TRUE(c.stored()) << c.name;
        EXPECT_EQ(r.val, -7) << c.name << ": the result is left alone";
        FREE_RValue(&r);
    }
    RValue r = Call("splash_set_caption", {MakeStringValue("Zelvane splash")});
    EXPECT_EQ(splash_opt_caption, "Zelvane splash");
    FREE_RValue(&r);
    EXPECT_TRUE(m_console.lines.empty()) << m_console.Text();
}

// The show forms record full screen and its opposite "in main", show
// nothing, report success (no error) and clear the input state.
TEST_F(PanelBuiltins, ShowFormsRecordTheScreenAndClearInput)
{
    struct Case {
        const char* name;
        std::vector<RValue (*)()> args;
        bool fullscreen;
    };
    auto file = [] { return MakeStringValue("zvl_intro.dat"); };
    auto yes = [] { return MakeRealValue(1); };
    auto no = [] { return MakeRealValue(0); };
    auto colour = [] { return MakeRealValue(255); };
    const Case kCases[] = {
        {"show_image", {file, yes, no}, true},
        {"show_image", {file, no, no}, false},
        {"show_video", {file, yes, yes}, true},
        {"show_video", {file, no, yes}, false},
        {"show_text", {file, yes, colour, no}, true},
        {"splash_show_video", {file, yes}, false},
        {"splash_show_image", {file, yes}, false},
        {"splash_show_text", {file, yes}, false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(std::string(c.name) + (c.fullscreen ? " full screen" : ""));
        splash_opt_fullscreen = false;
        splash_opt_inmain = true;
        splash_opt_backcol = 0;
        HoldKey();
        std::vector<RValue> args;
        for (auto make : c.args) args.push_back(make());
        RValue r = Call(c.name, std::move(args));
        FREE_RValue(&r);
        EXPECT_EQ(splash_opt_fullscreen, c.fullscreen);
        EXPECT_EQ(splash_opt_inmain, !c.fullscreen);
        EXPECT_EQ(splash_opt_backcol, std::string(c.name) == "show_text" ? 255 : 0);
        EXPECT_FALSE(IO_Key_Down(65));
    }
    EXPECT_TRUE(m_console.lines.empty()) << m_console.Text();
}

// The information, menu, colour and directory built-ins write their fixed
// line and answer with nothing.
TEST_F(PanelBuiltins, UnsupportedPickersWriteTheirLineAndAnswerNothing)
{
    struct Case {
        const char* name;
        int args;
        const char* line;
        bool text;   // the result is the empty string, else the real 0
        bool clears;
    };
    const Case kCases[] = {
        {"show_info", 0, "show_info(str) not supported\n", false, true},
        {"load_info", 1, "load_info(str) not supported\n", false, false},
        {"show_menu", 2, "show_menu(str,default) not implemented.\n", false, true},
        {"show_menu_pos", 4, "show_menu_pos(X,Y,str,default) not implemented.\n", false, true},
        {"get_color", 1, "get_color(def) is not implemented\n", false, true},
        {"get_directory", 1, "get_directory(dname) not implemented.\n", true, true},
        {"get_directory_alt", 2, "get_directory_alt(capt,root) not implemented.\n", true, true},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        m_console.lines.clear();
        HoldKey();
        std::vector<RValue> args;
        for (int i = 0; i < c.args; ++i) args.push_back(MakeStringValue("zvl"));
        RValue r = Call(c.name, std::move(args));
        if (c.text) {
            ASSERT_EQ(r.kind, VALUE_STRING);
            EXPECT_STREQ(r.pRefString->get(), "");
        } else if (std::string(c.name) == "show_info") {
            EXPECT_EQ(r.val, -7);  // no result
        } else {
            ASSERT_EQ(r.kind, VALUE_REAL);
            EXPECT_EQ(r.val, 0);
        }
        FREE_RValue(&r);
        ASSERT_EQ(m_console.lines.size(), 1u) << m_console.Text();
        EXPECT_EQ(m_console.lines[0], c.line);
        EXPECT_EQ(IO_Key_Down(65), !c.clears);
    }
}

// show_error raises its text, fatally when asked; layer-format games in a
// runner that is no debug build also tag the frame for the debugger.
TEST_F(PanelBuiltins, ShowErrorRaisesTheTextAndTagsLayerGames)
{
    struct Case {
        bool abort;
        bool layers;
        int debugBuild;
        bool tagged;
    };
    const Case kCases[] = {
        {false, false, 0, false},
        {false, true, 0, true},
        {false, true, 1, false},
        {true, true, 0, true},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(testing::Message() << "abort " << c.abort << " layers " << c.layers << " debug build "
                                        << c.debugBuild);
        m_console.lines.clear();
        aborterror = false;
        New_Room = -1;
        g_isOrvex = c.layers;
        g_DebugBuild = c.debugBuild;
        Debug_FreeTags();
        RValue r = Call("show_error", {MakeStringValue("zvl broke"), MakeRealValue(c.abort ? 1 : 0)});
        FREE_RValue(&r);
        EXPECT_EQ(test_support::ErrorMessages(m_console.lines), std::vector<std::string>{"zvl broke"})
            << m_console.Text();
        EXPECT_EQ(aborterror, c.abort);
        EXPECT_EQ(New_Room, c.abort ? -400 : -1);
        ASSERT_EQ(Debug_TagCount(), c.tagged ? 1 : 0);
        if (c.tagged) {
            EXPECT_EQ(Debug_Tag(0)->kind, 1);
            EXPECT_STREQ(Debug_Tag(0)->text, "Show error");
        }
    }
}

}  // namespace
