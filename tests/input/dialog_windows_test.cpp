// The real dialog windows on a virtual X server, answered with xdotool the
// way a player would: typed text (non-ASCII too), OK and cancel, yes and no.
// The modal built-ins keep the game waiting until the window closes; the
// asynchronous ones return at once and answer in a later step. Skipped
// without xdotool or the dialog program (scripts/install-deps).
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "data/ds_map.h"
#include "data/ds_services.h"
#include "gl_context.h"
#include "net/async_queue.h"
#include "net/dialog_windows.h"
#include "net/input_query.h"
#include "platform/platform.h"
#include "platform/sanitizer.h"
#include "scoped_env.h"
#include "x_selection.h"
#include "value/conversion.h"

namespace {

bool Sh(const std::string& command)
{
    return std::system(command.c_str()) == 0;
}

bool WindowShown(const std::string& title)
{
    return Sh("xdotool search --onlyvisible --name '^" + title + "$' > /dev/null 2>&1");
}

// Waits for the window with this title to be shown and to take the keys,
// then runs each xdotool command on its own: typed non-ASCII text remaps
// keys, which a chained key would miss. On a loaded machine keys get lost:
// when `typed` is given, the entry's text is selected and read back before
// the last command (the answer) is sent, and typed again until it is all
// there. A window that took the keys before it was ready is answered
// again; one still open after that is closed, so the waiting dialog
// returns and the test fails instead of hanging.
void Answer(const std::string& title, const std::vector<std::string>& commands,
            const std::optional<std::string>& typed = std::nullopt)
{
    const std::string window = "xdotool search --sync --onlyvisible --name '^" + title + "$'";
    Sh(window + " > /dev/null 2>&1");
    for (int attempt = 0; attempt < 3; ++attempt) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1000 + 2000 * attempt));
        Sh("timeout 10 " + window + " windowfocus --sync > /dev/null 2>&1");
        for (size_t i = 0; i + 1 < commands.size(); ++i) Sh("xdotool " + commands[i] + " > /dev/null 2>&1");
        for (int check = 0; typed && check < 5; ++check) {
            Sh("xdotool key ctrl+a > /dev/null 2>&1");
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
            if (test_support::PrimarySelectionText() == typed) break;
            Sh("xdotool type --delay 80 '" + *typed + "' > /dev/null 2>&1");
        }
        if (!commands.empty()) Sh("xdotool " + commands.back() + " > /dev/null 2>&1");
        for (int wait = 0; wait < 50 && WindowShown(title); ++wait)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        if (!WindowShown(title)) return;
    }
    ADD_FAILURE() << "the window \"" << title << "\" took no answer; closed";
    Sh("xdotool search --onlyvisible --name '^" + title + "$' windowclose > /dev/null 2>&1");
}

std::thread Player(const std::string& title, const std::vector<std::string>& commands,
                   const std::optional<std::string>& typed = std::nullopt)
{
    return std::thread([title, commands, typed] { Answer(title, commands, typed); });
}

std::vector<std::map<std::string, std::string>> g_events;

void Record(int)
{
    std::map<std::string, std::string> entries;
    if (CDS_Map* map = GetDsMap(g_HTTP_AsyncLoad)) {
        map->ForEach([&entries](MapStore& e) {
            entries[QXGetString(&e.key, 0)] =
                e.value.kind == VALUE_REAL ? std::to_string(static_cast<int>(e.value.val)) : QXGetString(&e.value, 0);
        });
    }
    g_events.push_back(entries);
}

class DialogWindows : public ::testing::Test {
protected:
    bool Ready()
    {
        if (!test_support::EnsureDisplay()) return false;
        if (!Sh("command -v xdotool > /dev/null")) {
            ADD_FAILURE() << "xdotool is not installed (scripts/install-deps)";
            return false;
        }
        if (!DialogWindows_Install()) {
            ADD_FAILURE() << "the dialog program is not installed (scripts/install-deps)";
            return false;
        }
        return true;
    }
    void TearDown() override
    {
        AsyncQueue_Clear();
        InputQuery_SetBackend(nullptr);
    }
};

TEST_F(DialogWindows, ModalDialogsAnsweredByThePlayer)
{
    if (!Ready()) return;
    struct Case {
        std::vector<std::string> keys;
        const char* answer;
        std::optional<std::string> typed;
    };
    const Case kInput[] = {
        {{"key ctrl+a", "type --delay 30 'Zoë 東京'", "key Return"}, "Zoë 東京", "Zoë 東京"},
        {{"key ctrl+a", "key BackSpace", "key Return"}, "", std::nullopt},
        {{"key Escape"}, "", std::nullopt},
        {{"key ctrl+a", "type --delay 30 '42'", "key Return"}, "42", "42"},
    };
    for (const Case& c : kInput) {
        SCOPED_TRACE(c.answer);
        std::thread player = Player("Ask", c.keys, c.typed);
        const std::string answer = InputQuery_Input("Ask", "Your name", "preset");
        player.join();
        EXPECT_EQ(answer, c.answer);
    }

    const std::pair<const char*, int> kQuestion[] = {{"key Return", 1}, {"key Escape", 0}};
    for (const auto& [keys, yes] : kQuestion) {
        SCOPED_TRACE(keys);
        std::thread player = Player("Sure", {keys});
        EXPECT_EQ(InputQuery_Question("Sure", "Quit now?"), yes);
        player.join();
    }

    {
        std::thread player = Player("Note", {"key Return"});
        InputQuery_ShowMessage("Note", "Saved.");
        player.join();
    }

    // The file window: a typed path chosen, and cancelled.
    const std::string chosen = "/tmp/dialog_windows_chosen.sav";
    {
        std::thread player = Player("Pick", {"key ctrl+a", "type --delay 30 '" + chosen + "'", "key Return"}, chosen);
        EXPECT_EQ(InputQuery_FileName(true, "Saves|*.sav", "slot.sav", "/tmp", "Pick"), chosen);
        player.join();
    }
    {
        std::thread player = Player("Pick", {"key Escape"});
        EXPECT_EQ(InputQuery_FileName(false, "Saves|*.sav", nullptr, "/tmp", "Pick"), "");
        player.join();
    }
}

// Two dialogs queued: the second window opens only after the first answer
// is delivered; the game keeps stepping meanwhile.
TEST_F(DialogWindows, AsyncDialogsAnswerInLaterStepsOneAtATime)
{
    if (!Ready()) return;
    g_events.clear();
    const int input = InputQuery_InputAsync("Later", "Your name", "");
    const int message = InputQuery_ShowMessageAsync("Then", "Done.");
    std::thread player([] {
        Answer("Later", {"type --delay 30 'ærø'", "key Return"}, "ærø");
        Answer("Then", {"key Return"});
    });
    int steps = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (g_events.size() < 2 && std::chrono::steady_clock::now() < deadline) {
        AsyncQueue_Deliver(Record);
        ++steps;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    player.join();
    EXPECT_GT(steps, 2);
    ASSERT_EQ(g_events.size(), 2u);
    EXPECT_EQ(g_events[0], (std::map<std::string, std::string>{
                               {"id", std::to_string(input)}, {"result", "ærø"}, {"value", "0"}, {"status", "1"}}));
    EXPECT_EQ(g_events[1], (std::map<std::string, std::string>{{"id", std::to_string(message)}, {"status", "1"}}));
}

// With the runner's window open, messages and questions are the window
// system's message boxes. The dialog program is taken off PATH here, so no
// other window can be answering (the player's shell sets its own PATH).
// Text entry then answers with its cancel value at once.
class MessageBoxes : public ::testing::Test {
protected:
    void SetUp() override
    {
#if ENGINE_ASAN
        // The window system's box is drawn by a child process that the
        // window library forks from this one; the address sanitizer's
        // allocator (clang 14) leaves that child waiting forever on an
        // allocator lock, so the box never shows. These tests run in the
        // builds without the sanitizer.
        GTEST_SKIP() << "message boxes cannot be shown under the address sanitizer (its allocator deadlocks "
                        "the forked box)";
#endif
    }
    bool Ready()
    {
        if (!test_support::EnsureDisplay()) return false;
        if (!Sh("command -v xdotool > /dev/null") || !Sh("command -v xwininfo > /dev/null")) {
            ADD_FAILURE() << "xdotool or xwininfo is not installed (scripts/install-deps)";
            return false;
        }
        platform::WindowOptions options;
        options.width = 200;
        options.height = 150;
        options.title = "zvl runner";
        if (!platform::OpenWindow(options)) {
            ADD_FAILURE() << "no window";
            return false;
        }
        m_path.emplace("PATH", "/nonexistent");
        testing::internal::CaptureStderr();
        EXPECT_FALSE(DialogWindows_Install());
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_NE(err.find("text entry, login and file dialogs answer at once"), std::string::npos) << err;
        return true;
    }
    void TearDown() override
    {
        m_path.reset();
        AsyncQueue_Clear();
        InputQuery_SetBackend(nullptr);
        platform::Close();
    }

    // Waits for the box titled `title` to be shown, puts the pointer in it
    // and gives it the focus, then presses `key`. The boxes carry their
    // titles as UTF-8 names, which xdotool's name search does not read, so
    // the box is found in the window tree.
    static std::thread Press(const std::string& title, const std::string& key)
    {
        return std::thread([title, key] {
            std::this_thread::sleep_for(std::chrono::milliseconds(500));
            Sh("PATH=/usr/bin:/bin; for i in $(seq 150); do "
               "id=$(xwininfo -root -tree | awk '/\"" + title + "\":/ {print $1; exit}'); "
               "[ -n \"$id\" ] && xwininfo -id $id | grep -q IsViewable && break; sleep 0.2; done; "
               "sleep 0.5; eval $(xdotool getwindowgeometry --shell $id); "
               "xdotool mousemove --sync $((X + WIDTH / 2)) $((Y + HEIGHT / 2)); xdotool windowfocus --sync $id; "
               "sleep 0.2; xdotool key " + key + " > /dev/null 2>&1");
        });
    }

    std::optional<test_support::ScopedEnv> m_path;
};

TEST_F(MessageBoxes, ModalBoxesAnsweredByThePlayer)
{
    if (!Ready()) return;
    {
        std::thread player = Press("Box note", "Return");
        InputQuery_ShowMessage("Box note", "Saved.");
        player.join();
    }
    const std::pair<const char*, int> kQuestion[] = {{"Return", 1}, {"Escape", 0}};
    for (const auto& [key, yes] : kQuestion) {
        SCOPED_TRACE(key);
        std::thread player = Press("Box sure", key);
        EXPECT_EQ(InputQuery_Question("Box sure", "Quit now?"), yes);
        player.join();
    }
    testing::internal::CaptureStderr();
    EXPECT_EQ(InputQuery_Input("Box ask", "Name", "preset"), "");
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("answered with its cancel value"), std::string::npos) << err;
}

// The asynchronous boxes: each id returned at once, the game stepping while
// the box waits, the answers delivered in creation order.
TEST_F(MessageBoxes, AsyncBoxesAnswerInLaterSteps)
{
    if (!Ready()) return;
    g_events.clear();
    const int yes = InputQuery_QuestionAsync("Box yes", "Go on?");
    const int no = InputQuery_QuestionAsync("Box no", "Go on?");
    const int message = InputQuery_ShowMessageAsync("Box done", "Done.");
    std::thread player([] {
        Press("Box yes", "Return").join();
        Press("Box no", "Escape").join();
        Press("Box done", "Return").join();
    });
    int steps = 0;
    // A box takes seconds to show (its fonts are loaded afresh each time).
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (g_events.size() < 3 && std::chrono::steady_clock::now() < deadline) {
        AsyncQueue_Deliver(Record);
        platform::Event event;
        while (platform::PollEvent(&event)) {
        }
        ++steps;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    player.join();
    EXPECT_GT(steps, 3);
    ASSERT_EQ(g_events.size(), 3u);
    using Map = std::map<std::string, std::string>;
    EXPECT_EQ(g_events[0], (Map{{"id", std::to_string(yes)}, {"result", "1"}, {"value", "1"}, {"status", "1"}}));
    EXPECT_EQ(g_events[1], (Map{{"id", std::to_string(no)}, {"result", "0"}, {"value", "0"}, {"status", "0"}}));
    EXPECT_EQ(g_events[2], (Map{{"id", std::to_string(message)}, {"status", "1"}}));
}

}  // namespace
