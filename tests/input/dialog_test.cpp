// The dialogs that ask the player: the modal built-ins answered by the
// installed windows, the asynchronous dialogs shown one at a time oldest
// first and delivered as event 63 with their async_load maps, and the
// answer-at-once windows used when no window exists.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "builtin_call.h"
#include "code/function_table.h"
#include "data/ds_map.h"
#include "data/ds_services.h"
#include "data/load_save.h"
#include "input/builtins_input.h"
#include "net/dialog_windows.h"
#include "input/input.h"
#include "net/async_queue.h"
#include "net/input_query.h"
#include "raised_events.h"
#include "value/conversion.h"
#include "value/game_format.h"
#include "value/make_value.h"
#include "value/rvalue.h"

namespace {

using test_support::g_raisedEvents;
using test_support::RecordRaised;

// A scripted window set: records what it was asked and answers the modal
// dialogs with the next scripted answer.
struct Opened {
    int kind;
    std::string caption, text, defaultText;
    int id;
};
std::vector<Opened> g_opened;
std::vector<std::string> g_shown;
int g_nextQuestion = 0;
bool g_nextInputOk = true;
std::string g_nextInput;

std::string Str(const char* s) { return s != nullptr ? s : "<absent>"; }

const DialogBackend kScripted = {
    [](const char*, const char* text) { g_shown.push_back(Str(text)); },
    [](const char*, const char* text) {
        g_shown.push_back(Str(text));
        return g_nextQuestion;
    },
    [](const char*, const char* prompt, const char* defaultText, std::string* answer) {
        g_shown.push_back(Str(prompt) + "|" + Str(defaultText));
        *answer = g_nextInput;
        return g_nextInputOk;
    },
    [](int kind, const char* caption, const char* text, const char* defaultText, int id) {
        g_opened.push_back({kind, Str(caption), Str(text), Str(defaultText), id});
    },
    nullptr,
    [](bool save, const char* filter, const char* name, const char* folder, const char* title, std::string* path) {
        g_shown.push_back(std::string(save ? "save " : "open ") + Str(filter) + "|" + Str(name) + "|" + Str(folder) +
                          "|" + Str(title));
        *path = g_nextInput;
        return g_nextInputOk;
    },
};

class Dialogs : public ::testing::Test {
protected:
    void SetUp() override
    {
        FINALIZE_Code_Function();
        InitInteractionFunctions();
        IO_Init();
        g_raisedEvents.clear();
        g_opened.clear();
        g_shown.clear();
        InputQuery_SetBackend(&kScripted);
    }
    void TearDown() override
    {
        AsyncQueue_Clear();
        InputQuery_SetBackend(nullptr);
        IO_Quit();
        FINALIZE_Code_Function();
        g_isOrvex = false;
    }

    RValue Call(const char* name, std::vector<RValue> args)
    {
        return test_support::CallBuiltin(nullptr, nullptr, name, std::move(args), MakeUnsetValue());
    }
    double Real(const char* name, std::vector<RValue> args)
    {
        RValue r = Call(name, std::move(args));
        const double v = r.kind == VALUE_REAL ? r.val : std::nan("");
        FREE_RValue(&r);
        return v;
    }
    std::string Text(const char* name, std::vector<RValue> args)
    {
        RValue r = Call(name, std::move(args));
        std::string text = r.kind == VALUE_STRING && r.pRefString != nullptr ? r.pRefString->get() : "<not a string>";
        FREE_RValue(&r);
        return text;
    }
};

TEST_F(Dialogs, ModalBuiltinsReturnTheWindowsAnswers)
{
    g_nextQuestion = 1;
    EXPECT_EQ(Real("show_question", {MakeStringValue("Quit?")}), 1);
    g_nextQuestion = 0;
    EXPECT_EQ(Real("show_question", {MakeStringValue("Quit?")}), 0);

    struct Case {
        const char* typed;
        bool ok;
        const char* asString;
        double asInteger;
    };
    const Case kCases[] = {
        {"Zoë 東京", true, "Zoë 東京", 0}, {"42", true, "42", 42},   {"-7.5kg", true, "-7.5kg", -7.5},
        {"abc", true, "abc", 0},           {"", true, "", 0},         {"typed", false, "", 0},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.typed);
        g_nextInput = c.typed;
        g_nextInputOk = c.ok;
        EXPECT_EQ(Text("get_string", {MakeStringValue("Name"), MakeStringValue("def")}), c.asString);
        EXPECT_EQ(Real("get_integer", {MakeStringValue("Count"), MakeRealValue(3)}), c.asInteger);
    }
    // The default is turned into text whatever its kind.
    EXPECT_EQ(g_shown.back(), "Count|3");
}

TEST_F(Dialogs, MessageTextIsTheArgumentAsTextWithHashLineBreaksInTheOlderFormat)
{
    Call("show_message", {MakeRealValue(3.5)});
    g_isOrvex = false;
    Call("show_message", {MakeStringValue("two#lines")});
    g_isOrvex = true;
    Call("show_message", {MakeStringValue("two#lines")});
    EXPECT_EQ(g_shown, (std::vector<std::string>{"3.50", "two\nlines", "two#lines"}));
}

TEST_F(Dialogs, AsyncMessagesOpenOneAtATimeInCreationOrder)
{
    const double a = Real("show_message_async", {MakeStringValue("one")});
    const double b = Real("show_message_async", {MakeStringValue("two")});
    const double c = Real("show_message_async", {MakeStringValue("three")});
    EXPECT_LT(a, b);
    EXPECT_LT(b, c);
    ASSERT_EQ(g_opened.size(), 1u);
    EXPECT_EQ(g_opened[0].text, "one");
    EXPECT_EQ(g_idDialog, static_cast<int>(a));

    // Answered, the next window waits for the answer's delivery.
    InputQuery_MessageDismissed();
    EXPECT_EQ(g_idDialog, -1);
    EXPECT_EQ(g_opened.size(), 1u);
    AsyncQueue_Deliver(RecordRaised);
    ASSERT_EQ(g_opened.size(), 2u);
    EXPECT_EQ(g_opened[1].text, "two");
    // A second click while nothing waits completes nothing.
    InputQuery_MessageDismissed();
    InputQuery_MessageDismissed();
    AsyncQueue_Deliver(RecordRaised);
    ASSERT_EQ(g_opened.size(), 3u);
    InputQuery_MessageDismissed();
    AsyncQueue_Deliver(RecordRaised);

    ASSERT_EQ(g_raisedEvents.size(), 3u);
    const double ids[] = {a, b, c};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(g_raisedEvents[i].number, 63);
        EXPECT_EQ(g_raisedEvents[i].entries, (std::map<std::string, std::string>{
                                           {"id", std::to_string(static_cast<int>(ids[i]))}, {"status", "1"}}));
    }
}

TEST_F(Dialogs, AsyncInputAndQuestionMaps)
{
    struct Case {
        const char* builtin;
        int kind;
        bool question;
        const char* typed;  // input: the typed text; question: "1" or "0"
        const char* result;
        const char* value;
        const char* status;
    };
    const Case kCases[] = {
        {"get_string_async", kDialogInput, false, "12abc", "12abc", "12", "1"},
        {"get_integer_async", kDialogInput, false, "", "", "0", "0"},
        {"show_question_async", kDialogQuestion, true, "0", "0", "0", "0"},
        {"show_question_async", kDialogQuestion, true, "1", "1", "1", "1"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(std::string(c.builtin) + " " + c.typed);
        g_opened.clear();
        g_raisedEvents.clear();
        const double id = c.question ? Real(c.builtin, {MakeStringValue("Sure?")})
                                     : Real(c.builtin, {MakeStringValue("Name"), MakeStringValue("def")});
        ASSERT_EQ(g_opened.size(), 1u);
        EXPECT_EQ(g_opened[0].kind, c.kind);
        EXPECT_EQ(g_opened[0].id, static_cast<int>(id));
        if (c.question) {
            InputQueryQuestionHandleReturn(c.typed[0] == '1');
        } else {
            EXPECT_EQ(g_opened[0].text, "Name");
            EXPECT_EQ(g_opened[0].defaultText, "def");
            InputQueryHandleReturn(c.typed);
        }
        AsyncQueue_Deliver(RecordRaised);
        ASSERT_EQ(g_raisedEvents.size(), 1u);
        EXPECT_EQ(g_raisedEvents[0].number, 63);
        EXPECT_EQ(g_raisedEvents[0].entries,
                  (std::map<std::string, std::string>{{"id", std::to_string(static_cast<int>(id))},
                                                      {"result", c.result},
                                                      {"value", c.value},
                                                      {"status", c.status}}));
    }
}

// The login answer carries the separator's position; a position outside
// the answer must not write past it.
TEST_F(Dialogs, LoginAnswerSplitsAtTheSeparator)
{
    struct Case {
        const char* text;
        int count;
        const char* user;
        const char* password;
        const char* status;
    };
    const Case kCases[] = {
        {"bob|secret", 3, "bob", "secret", "4"},
        {"bob", 3, "bob", "", "4"},
        {"", 0, "", "", "0"},
        {"ab", 40, "", "", "0"},
        {"ab", -2, "", "", "0"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(std::string(c.text) + " " + std::to_string(c.count));
        g_opened.clear();
        g_raisedEvents.clear();
        const double id = Real("get_login_async", {MakeStringValue("preset"), MakeStringValue("pw")});
        ASSERT_EQ(g_opened.size(), 1u);
        EXPECT_EQ(g_opened[0].kind, kDialogLogin);
        EXPECT_EQ(g_opened[0].caption, "preset");
        EXPECT_EQ(g_opened[0].text, "pw");
        InputQuery_SetUserNamePassword(static_cast<int>(id), c.count, c.text);
        AsyncQueue_Deliver(RecordRaised);
        ASSERT_EQ(g_raisedEvents.size(), 1u);
        EXPECT_EQ(g_raisedEvents[0].entries["username"], c.user);
        EXPECT_EQ(g_raisedEvents[0].entries["password"], c.password);
        EXPECT_EQ(g_raisedEvents[0].entries["status"], c.status);
    }
}

TEST_F(Dialogs, FileWindowsReturnThePathAndWhitelistIt)
{
    g_nextInput = "/tmp/dialog_test_chosen.sav";
    g_nextInputOk = true;
    EXPECT_EQ(Text("get_save_filename_ext", {MakeStringValue("Saves|*.sav"), MakeStringValue("slot1.sav"),
                                             MakeStringValue("/tmp"), MakeStringValue("Save as")}),
              g_nextInput);
    EXPECT_EQ(g_shown.back(), "save Saves|*.sav|slot1.sav|/tmp|Save as");
    EXPECT_TRUE(IsFilenameInWhiteList(g_pSaveWhitelist, g_nextInput.c_str()));
    EXPECT_EQ(Text("get_open_filename", {MakeStringValue("Images|*.png"), MakeStringValue("a.png")}), g_nextInput);
    EXPECT_EQ(g_shown.back(), "open Images|*.png|a.png|<absent>|<absent>");
    EXPECT_TRUE(IsFilenameInWhiteList(g_pLoadWhitelist, g_nextInput.c_str()));

    g_nextInputOk = false;
    EXPECT_EQ(Text("get_open_filename_ext", {MakeStringValue(""), MakeStringValue(""), MakeStringValue(""),
                                             MakeStringValue("")}),
              "");
}

TEST(DialogWindowArgs, FilterTextBecomesTheWindowsFilters)
{
    struct Case {
        const char* filter;
        std::vector<std::string> filters;
    };
    const Case kCases[] = {
        {"Images|*.png;*.jpg|Text|*.txt", {"--file-filter=Images | *.png *.jpg", "--file-filter=Text | *.txt"}},
        {"All|*.*", {"--file-filter=All | *.*"}},
        {"Nothing||Text|*.txt", {"--file-filter=Text | *.txt"}},
        {"Only a description", {}},
        {"Saves|*.sav|Trailing", {"--file-filter=Saves | *.sav"}},
        {"|*.dat", {"--file-filter=*.dat | *.dat"}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.filter);
        std::vector<std::string> expected = {"zenity", "--file-selection", "--filename=/data/x.sav"};
        expected.insert(expected.end(), c.filters.begin(), c.filters.end());
        EXPECT_EQ(DialogWindows_FileArgs(false, c.filter, "x.sav", "/data", nullptr), expected);
    }
    EXPECT_EQ(DialogWindows_FileArgs(true, nullptr, nullptr, nullptr, "Save"),
              (std::vector<std::string>{"zenity", "--file-selection", "--save", "--confirm-overwrite", "--title=Save"}));
}

TEST_F(Dialogs, WithoutWindowsEveryDialogAnswersAtOnceWithItsCancelValue)
{
    InputQuery_SetBackend(nullptr);
    testing::internal::CaptureStderr();
    EXPECT_EQ(Real("show_question", {MakeStringValue("Sure?")}), 0);
    EXPECT_EQ(Text("get_string", {MakeStringValue("Name"), MakeStringValue("def")}), "");
    EXPECT_EQ(Real("get_integer", {MakeStringValue("N"), MakeRealValue(5)}), 0);
    EXPECT_EQ(Text("get_open_filename", {MakeStringValue("All|*.*"), MakeStringValue("a")}), "");
    Call("show_message", {MakeStringValue("hello")});
    const double login = Real("get_login_async", {MakeStringValue("u"), MakeStringValue("p")});
    const double input = Real("get_string_async", {MakeStringValue("Name"), MakeStringValue("def")});
    const double question = Real("show_question_async", {MakeStringValue("Sure?")});
    const double message = Real("show_message_async", {MakeStringValue("note")});
    AsyncQueue_Deliver(RecordRaised);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("question answered with its cancel value"), std::string::npos) << err;
    EXPECT_NE(err.find("input answered with its cancel value"), std::string::npos) << err;
    EXPECT_NE(err.find("hello"), std::string::npos) << err;
    EXPECT_NE(err.find("open file answered with its cancel value"), std::string::npos) << err;
    EXPECT_EQ(g_idDialog, -1);

    ASSERT_EQ(g_raisedEvents.size(), 4u);
    const std::map<std::string, std::string> expected[] = {
        {{"id", std::to_string(static_cast<int>(login))}, {"username", ""}, {"password", ""}, {"status", "0"}},
        {{"id", std::to_string(static_cast<int>(input))}, {"result", ""}, {"value", "0"}, {"status", "0"}},
        {{"id", std::to_string(static_cast<int>(question))}, {"result", "0"}, {"value", "0"}, {"status", "0"}},
        {{"id", std::to_string(static_cast<int>(message))}, {"status", "1"}},
    };
    for (int i = 0; i < 4; ++i) EXPECT_EQ(g_raisedEvents[i].entries, expected[i]) << i;
}

}  // namespace
