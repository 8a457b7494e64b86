#include "runtime/main_loop.h"

#include <climits>
#include <cmath>
#include <cstdlib>

#include "audio/sound_engine.h"
#include "config/frame_clock.h"
#include "data/timing.h"
#include "net/debugger_link.h"
#include "platform/memory.h"
#include "diag/graphics_perf.h"
#include "diag/profiler.h"
#include "render/graphics.h"
#include "room/room.h"
#include "code/game_data.h"
#include "config/game_header.h"
#include "runtime/game_step.h"
#include "runtime/profiler_names.h"
#include "input/input.h"
#include "world/instance.h"
#include "world/instance_change.h"
#include "config/room_change.h"
#include "config/run_config.h"
#include "runtime/run_state.h"
#include "config/run_status.h"
#include "runtime/startup.h"
#include "value/array_class.h"
#include "value/console.h"
#include "value/memory_manager.h"
#include "value/rvalue.h"

int64_t curtime = 0;
int64_t lasttime = 0;
int64_t lastfpstime = 0;
int newfps = 0;
int g_RoomSpeed = 60;
bool g_bRoomSpeedSync = true;
bool g_ForceSleepTiming = false;
int g_SyncInterval = 1;
float g_DisplayRefresh = 60.0f;
bool g_PresentWaitsForVBlank = false;
int g_DoReset = 0;
int64_t g_ZVL_LastTime = 0;

namespace {

constexpr int kDefaultSpeed = 60;
constexpr int64_t kMaxFrameWait = 1000000;

// The speed of the running game without advancing the timer.
int CurrentSpeed(bool* swapPacingAllowed)
{
    bool allowed = true;
    int speed = kDefaultSpeed;
    if (g_isOrvex) {
        const double rate = g_GameTimer.GetFPS();
        if (g_GameTimer.m_rate > 0) {
            // Rates below 1 frame per second count as 1: the budget divides by it.
            speed = rate >= INT_MAX ? INT_MAX : (rate < 1.0 ? 1 : static_cast<int>(rate));
        } else {
            allowed = false;
        }
    } else if (Run_Room != nullptr) {
        if (Run_Room->m_Speed <= 0) Run_Room->m_Speed = 1;
        speed = Run_Room->m_Speed;
    }
    if (swapPacingAllowed != nullptr) *swapPacingAllowed = allowed;
    return speed;
}

// Resets the frame timing and writes the main-loop banner.
void StartFrameTiming()
{
    lasttime = lastfpstime = Timing_Time();
    Fps = 0;
    newfps = 0;
    ProcessMessages();
    init_csol->Output("%s", "**********************************.\n");
    init_csol->Output("%s", "Entering main loop.\n");
    init_csol->Output("%s", "**********************************.\n");
    MemoryManager::DisplayMemoryError(0xFFFFFFFF, "Current Memory Stats");
    g_ZVL_LastTime = Timing_Time();
}

// A run that waited for the debugger enters its first room once the
// debugger resumes it.
void StartWaitingRun()
{
    if (Room_First() >= 0) StartRoom(Room_First(), true);
}

}  // namespace

int MainLoop_GameSpeed(bool* swapPacingAllowed)
{
    if (g_isOrvex) g_GameTimer.Update();
    return CurrentSpeed(swapPacingAllowed);
}

int64_t MainLoop_FrameWait(int speed, int64_t spentUs)
{
    float wait = 1000000.0f / static_cast<float>(speed) - static_cast<float>(spentUs);
    if (!(wait >= 0.0f)) wait = 0.0f;  // also a NaN
    if (wait > static_cast<float>(kMaxFrameWait)) wait = static_cast<float>(kMaxFrameWait);
    return static_cast<int64_t>(wait);
}

int MainLoop_SwapInterval(float refresh, int speed)
{
    if (speed <= 0 || !(refresh > 0.0f)) return 0;
    const float r = refresh / static_cast<float>(speed);
    float n = std::floor(r);
    float d = r - n;
    if (1.0f - d < d) {
        n = std::ceil(r);
        d = 1.0f - d;
    }
    // n = 0 (a speed far above the refresh rate) would switch the swap
    // interval off and leave the frame unpaced: it sleeps instead.
    if (d < 0.1f && n >= 1.0f && n <= 4.0f) return static_cast<int>(n);
    return 0;
}

void MainLoop_CountFrame(int64_t t)
{
    if (t < lastfpstime) lastfpstime = t;
    if (t / 1000000 > lastfpstime / 1000000) {
        Fps = newfps;
        newfps = 1;
        lastfpstime = t;
    } else {
        ++newfps;
    }
}

int MainLoop_Process()
{
    g_Profiler.BeginFrame();
    Memory_Tick();
    curtime = Timing_Time();
    if (curtime < lasttime) lasttime = curtime;

    bool swapPacingAllowed = true;
    const int speed = MainLoop_GameSpeed(&swapPacingAllowed);
    g_RoomSpeed = speed;

    int64_t spent = curtime - lasttime;
    if (g_bProfile) spent -= g_ProfileCodeTime;
    int64_t wait = (!g_isOrvex || g_GameTimer.m_rate > 0) ? MainLoop_FrameWait(speed, spent) : 0;

    if (g_bRoomSpeedSync) {
        if (!g_ForceSleepTiming) {
            g_SyncInterval = g_Sync;
            const int interval = swapPacingAllowed ? MainLoop_SwapInterval(g_DisplayRefresh, speed) : 0;
            if (interval > 0) {
                g_SyncInterval = interval;
                // The display paces the frame only where the shell found
                // that presentation waits for it. Elsewhere (no window, an
                // interval the driver refused, a virtual display that
                // returns at once) the frame keeps its budget, and so does
                // a frame that came round in under half of it: nothing
                // held the last one.
                if (g_PresentWaitsForVBlank && 2 * spent >= 1000000 / speed) wait = 0;
            }
        }
        GraphicsPerf::Push(0xFF804040u, "TimingWait");
        if (g_bProfile) g_Profiler.Push(6, 20);
        Timing_Wait(wait);
        if (g_bProfile) g_Profiler.Pop();
        GraphicsPerf::Pop();
    }

    const int64_t t = Timing_Time();
    lasttime = t;
    MainLoop_CountFrame(t);

    Sound_Tick();

    if (!Run_Paused) {
        if (g_DoReset >= 2) {
            GR_D3D_PartialReset();
            --g_DoReset;
        } else if (g_DoReset == 1) {
            GR_D3D_Reset();
            g_DoReset = 0;
        }
        GR_D3D_Start_Frame();
        if (g_bProfile) g_Profiler.BeginStep();
        DoAStep();
        if (g_bProfile) g_Profiler.EndStep();
        IO_Render();
        // A frame that ends with a switch to another room is not shown.
        GR_D3D_Finish_Frame(New_Room < 0 && Draw_Automatic);

        if (g_pExecuteGame != nullptr) {
            New_Room = -400;
            Run_Running = false;
            return kDefaultSpeed;
        }
        switch (New_Room) {
            case -100:
            case -400:
                Run_Running = false;
                return kDefaultSpeed;
            case -300:
                LoadGame();
                break;
            case -200:
                Run_EndGame();
                GamePadRestart();
                StartGame();
                std::srand(2101988);
                break;
            case -1:
                break;
            default:
                SwitchRoom(New_Room);
                // What the old room and the new room's loading left freed
                // goes back to the system, as after start-up.
                platform::ReleaseFreedMemory();
                break;
        }
    }

    g_Profiler.EndFrame();
    TickDebugger(StartWaitingRun);
    return CurrentSpeed(nullptr);
}

void MainLoop_Init()
{
    StartFrameTiming();
}

void Run_Start()
{
    if (Run_FirstRoom() < 0) {
        rel_csol->Output("%s", "The game has no room to start in: there is nothing to run\n");
        Run_Running = false;
        Run_Paused = false;
        return;
    }
    if (!Run_Running) {
        Run_Running = true;
        StartGame();
        // The first room's creation code ended the run (-headless).
        if (!Run_Running) return;
    }
    Run_Running = true;
    Run_Paused = false;
    // Loading is over: what it left freed goes back to the system, and from
    // here on the frames keep what they free for the next frame.
    platform::ReleaseFreedMemory();
    platform::HoldFreedMemoryForFrames();
    StartFrameTiming();
    InstallProfilerHooks();
    if (g_DebugBuild == 0) g_Profiler.Init(g_ProfileDumpFileName, g_ProfileDumpInterval);
    if (g_bWaitForDebuggerConnect) {
        Run_Paused = true;
        rel_csol->Output("%s", "...Waiting for debugger to connect...\n");
    }
}

void INITIALIZE_Main()
{
    g_InstanceChangeArray.setLength(0);
    g_InstanceChangeDepth.setLength(0);
}

// Deletes the persistent instances still on their way between rooms.
void FINALIZE_Run_Main()
{
    for (int i = 0; i < persinst.Count(); ++i) {
        delete persinst[i];
        persinst[i] = nullptr;
    }
    persinst.setLength(0);
    persnumb = 0;
}
