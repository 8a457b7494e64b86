// The real dialog windows on a virtual X server, answered with xdotool the
// way a player would: typed text (non-ASCII too), OK and cancel, yes and no.
// The modal built-ins keep the game waiting until the window closes; the
// asynchronous ones return at once and answer in a later step. Skipped
// without xdotool or the dialog program (scripts/install-deps).
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "data/ds_map.h"
#include "data/ds_services.h"
#include "gl_context.h"
#include "net/async_queue.h"
#include "net/dialog_windows.h"
#include "net/input_query.h"
#include "value/conversion.h"

namespace {

bool Sh(const std::string& command)
{
    return std::system(command.c_str()) == 0;
}

// Waits for the window with this title to be shown (it opens under the
// pointer, which gives it the keys), then runs each xdotool command on its
// own: typed non-ASCII text remaps keys, which a chained key would miss.
void Answer(const std::string& title, const std::vector<std::string>& commands)
{
    Sh("xdotool search --sync --onlyvisible --name '^" + title + "$' > /dev/null 2>&1");
    std::this_thread::sleep_for(std::chrono::milliseconds(1000));
    for (const std::string& c : commands) Sh("xdotool " + c + " > /dev/null 2>&1");
}

std::thread Player(const std::string& title, const std::vector<std::string>& commands)
{
    return std::thread([title, commands] { Answer(title, commands); });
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
    };
    const Case kInput[] = {
        {{"key ctrl+a", "type --delay 30 'Zoë 東京'", "key Return"}, "Zoë 東京"},
        {{"key ctrl+a", "key BackSpace", "key Return"}, ""},
        {{"key Escape"}, ""},
        {{"key ctrl+a", "type --delay 30 '42'", "key Return"}, "42"},
    };
    for (const Case& c : kInput) {
        SCOPED_TRACE(c.answer);
        std::thread player = Player("Ask", c.keys);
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
        std::thread player = Player("Pick", {"key ctrl+a", "type --delay 20 '" + chosen + "'", "key Return"});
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
        Answer("Later", {"type --delay 30 'ærø'", "key Return"});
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

}  // namespace
