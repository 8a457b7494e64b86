#pragma once
// Ashen Drift run in the headless harness: the packed game data the build
// made (game/data/ashen through tools/gamepack) and the game's own
// hand-over (InitLLVM), in a real runner without pacing.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "ashen/ids.h"
#include "handover.h"
#include "headless_harness.h"
#include "room/room.h"
#include "config/room_change.h"
#include "room/room_commands.h"
#include "runtime/run_state.h"
#include "world/instance.h"

namespace ashen_test {

// Starts the game with a pinned seed; the set-up room has been entered.
inline ::testing::AssertionResult StartAshen(harness::HeadlessGame& game, unsigned seed = 1,
                                             const std::vector<std::string>& arguments = {})
{
    if (game.StartGameFile(ASHEN_GAME_FILE, InitLLVM, arguments, seed)) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << game.Error();
}

// The live instances of `object` (exactly that object, not its descendants)
// in the current room, in the room's order.
inline std::vector<CInstance*> InstancesOf(int object)
{
    std::vector<CInstance*> found;
    if (Run_Room == nullptr) return found;
    for (CInstance* instance = Run_Room->m_Active.m_pFirst; instance != nullptr; instance = instance->i_next) {
        if (instance->i_objindex == object && instance->i_marked == 0) found.push_back(instance);
    }
    return found;
}

// The first of InstancesOf(object), or null when there is none.
inline CInstance* FirstOf(int object)
{
    const std::vector<CInstance*> found = InstancesOf(object);
    return found.empty() ? nullptr : found.front();
}

// Goes to `room` as room_goto does, and runs the frame that enters it.
inline ::testing::AssertionResult GotoRoom(harness::HeadlessGame& game, int room)
{
    if (!Command_GotoRoom(room, Transition_Kind)) return ::testing::AssertionFailure() << "no room " << room;
    if (game.RunFrames(1) != 1 || Current_Room != room)
        return ::testing::AssertionFailure() << "still in room " << Current_Room << " " << game.Error();
    return ::testing::AssertionSuccess();
}

// Runs `after` each time the runner has called the event function of code
// index `index` (an object event: the runner binds the table while the game
// loads, so the hook is made before StartAshen and outlives the run). It
// lets a test read a value inside a frame, where a later event of the same
// step would change it. One hook at a time.
class EventHook {
public:
    using After = std::function<void(CInstance* self, CInstance* other)>;
    EventHook(int index, After after) : m_index(index)
    {
        s_original = g_ZVLFuncs[index].pFunc;
        s_after = std::move(after);
        g_ZVLFuncs[index].pFunc = &EventHook::Run;
    }
    ~EventHook()
    {
        g_ZVLFuncs[m_index].pFunc = s_original;
        s_after = nullptr;
    }
    EventHook(const EventHook&) = delete;
    EventHook& operator=(const EventHook&) = delete;

private:
    static void Run(CInstance* self, CInstance* other)
    {
        s_original(self, other);
        if (s_after) s_after(self, other);
    }
    static inline PFUNC_ZVL s_original = nullptr;
    static inline After s_after;
    int m_index;
};

}  // namespace ashen_test
