// One game step (DoAStep) in a room of 100, 1,000 and 10,000 instances of
// one object whose step event is an empty native function of a compiled
// game. Reported as time per step.
#include <benchmark/benchmark.h>

#include "code/code.h"
#include "code/events.h"
#include "room/room.h"
#include "code/game_data.h"
#include "runtime/game_step.h"
#include "config/room_change.h"
#include "world/instance.h"
#include "world/object.h"

namespace {

void EmptyStep(CInstance*, CInstance*) {}

ZVLFuncEntry s_code[] = {{"empty_step", EmptyStep}};

// A room holding `count` instances of object 0, which has a step event.
struct World {
    explicit World(int count)
    {
        g_fQXC = true;
        g_pZVLFuncs = s_code;
        g_nQXCode = 1;
        Object_Init();
        CEvent* step = Object_Create(0, "stepper", -1)->QXCreateEvent(EVENT_STEP, 0);
        step->m_pName = "";
        step->m_code = new CCode(0, false);  // owned by the event
        Create_Object_Lists();
        m_room = new CRoom();  // deleted below
        Run_Room = m_room;
        for (int i = 0; i < count; ++i) m_room->AddInstance(static_cast<float>(i % 640), 100.0f, 0);
        New_Room = -1;
    }
    ~World()
    {
        delete m_room;
        Run_Room = nullptr;
        FINALIZE_Object_Lists();
        FINALIZE_Object_Main();
        g_pZVLFuncs = nullptr;
        g_nQXCode = 0;
        g_fQXC = false;
    }
    CRoom* m_room;
};

void BM_GameStep(benchmark::State& state)
{
    World world(static_cast<int>(state.range(0)));
    for (auto _ : state) DoAStep();
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_GameStep)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

}  // namespace
