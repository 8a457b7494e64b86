// Ashen Drift's first playing room (room 4, its fighters fighting under
// their AI while the player stands) as the runner plays it, frames
// unpaced:
//   BM_AshenStepHeadless  a whole frame without a graphics device (the
//                         game's logic and the runner's step; nothing is
//                         drawn), reported as steps per second;
//   BM_AshenStepAndDraw   a whole frame drawn on Mesa into a 1280 x 720
//                         EGL pbuffer (step, room draw, GUI, the frame's
//                         end), the time per frame.
// The packed game data is the one the build made (build/<dir>/ashen).
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "handover.h"
#include "in_process_runner.h"
#include "platform/platform.h"
#include "render/gl_api.h"
#include "render/graphics.h"
#include "render/graphics_window.h"
#include "config/room_change.h"
#include "room/room_commands.h"
#include "value/random.h"

namespace {

constexpr int kWidth = 1280;
constexpr int kHeight = 720;
constexpr int kPlayingRoom = 4;

// The runner writes its ids into the game's variable and built-in records
// while it loads; a second start in the same process needs them as linked.
void RestoreRecords()
{
    static std::vector<int32_t> vars, funcs;
    if (vars.empty()) {
        for (SLLVMVar** v = g_Vars; *v != nullptr; ++v) vars.push_back((*v)->val);
        for (SLLVMFunc** f = g_Funcs; *f != nullptr; ++f) funcs.push_back((*f)->val);
    }
    size_t i = 0;
    for (SLLVMVar** v = g_Vars; *v != nullptr; ++v) (*v)->val = vars[i++];
    i = 0;
    for (SLLVMFunc** f = g_Funcs; *f != nullptr; ++f) (*f)->val = funcs[i++];
}

// The runner started on the game as the in-process test harness starts it:
// the real command line and start-up, no window, no pacing.
class Game {
public:
    Game()
    {
        RestoreRecords();
        m_runner = std::make_unique<InProcessRunner>(ASHEN_GAME_FILE, InitLLVM);
        m_ok = m_runner->Started();
        // Through set-up and the title, then straight into the playing room
        // with the random sequence pinned, so every run fights the same way.
        for (int i = 0; m_ok && i < 3; ++i) Mac_Process();
        InitRandom(1);
        m_ok = m_ok && Command_GotoRoom(kPlayingRoom, Transition_Kind);
        if (m_ok) Mac_Process();
        m_ok = m_ok && Current_Room == kPlayingRoom;
    }
    Game(const Game&) = delete;
    Game& operator=(const Game&) = delete;

    bool ok() const { return m_ok; }
    // One frame; the room restarts when it ends (the player died), so every
    // measured frame plays the room.
    void Frame()
    {
        Mac_Process();
        if (Current_Room != kPlayingRoom) {
            InitRandom(1);
            Command_GotoRoom(kPlayingRoom, Transition_Kind);
            Mac_Process();
        }
    }

private:
    std::unique_ptr<InProcessRunner> m_runner;
    bool m_ok = false;
};

void BM_AshenStepHeadless(benchmark::State& state)
{
    Game game;
    if (!game.ok()) {
        state.SkipWithError("the runner could not start Ashen Drift's game data");
        return;
    }
    for (int i = 0; i < 60; ++i) game.Frame();  // the fighters land and meet
    for (auto _ : state) game.Frame();
    state.counters["steps_per_second"] = benchmark::Counter(static_cast<double>(state.iterations()),
                                                            benchmark::Counter::kIsRate);
}
BENCHMARK(BM_AshenStepHeadless)->Unit(benchmark::kMicrosecond)->MinTime(2.0);

void BM_AshenStepAndDraw(benchmark::State& state)
{
    if (!platform::OpenHeadless(kWidth, kHeight) || !qxgl::Load()) {
        state.SkipWithError("no headless OpenGL context (EGL pbuffer on Mesa)");
        platform::Close();
        return;
    }
    g_DeviceWidth = kWidth;
    g_DeviceHeight = kHeight;
    if (!GR_D3D_Init(nullptr, kWidth, kHeight, 0)) {
        state.SkipWithError("the graphics device did not open on the pbuffer");
    } else {
        Game game;
        if (!game.ok()) {
            state.SkipWithError("the runner could not start Ashen Drift's game data");
        } else {
            for (int i = 0; i < 60; ++i) game.Frame();
            for (auto _ : state) {
                game.Frame();
                glFinish();  // the frame's pixels are done, not just queued
            }
        }
        GR_D3D_End();
    }
    qxgl::Unload();
    platform::Close();
}
BENCHMARK(BM_AshenStepAndDraw)->Unit(benchmark::kMillisecond)->MinTime(3.0);

}  // namespace
