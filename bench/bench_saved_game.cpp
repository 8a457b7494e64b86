// Saving and loading a running game of 10,000 instances, each with eight
// variables (numbers and texts), through the game buffers the game's
// game_save_buffer and game_load_buffer use. The load is the whole of it:
// the record read into new rooms and instances and put in place of the
// running ones. Reported as time per save and per load.
#include <benchmark/benchmark.h>

#include <string>

#include "code/code.h"
#include "code/variable_access.h"
#include "data/buffer.h"
#include "data/buffer_table.h"
#include "room/room.h"
#include "code/game_data.h"
#include "config/room_change.h"
#include "runtime/run_state.h"
#include "runtime/saved_game.h"
#include "value/make_value.h"
#include "value/ref_string.h"
#include "value/variable_count.h"
#include "world/instance.h"
#include "world/object.h"

namespace {

constexpr int kVariables = 8;

struct World {
    explicit World(int count)
    {
        g_nInstanceVariables = kVariables;
        Object_Init();
        Object_Create(0, "fighter", -1);
        Create_Object_Lists();
        auto* room = new CRoom();  // owned by the room list
        Run_Room_List.setLength(1);
        Run_Room_List[0] = room;
        Current_Room = 0;
        Run_Room = room;
        for (int i = 0; i < count; ++i) {
            CInstance* instance = room->AddInstance(static_cast<float>(i % 640), static_cast<float>(i / 640), 0);
            for (int v = 0; v < kVariables; ++v) {
                RValue* slot = Variable_SlotValue(instance, v);
                if (v % 4 == 3)
                    QXCreateString(slot, ("name " + std::to_string(i)).c_str());
                else
                    *slot = MakeRealValue(i * 0.5 + v);
            }
        }
        New_Room = -1;
        m_buffer = CreateBuffer(1 << 20, eBuffer_Format_Grow, 1);
    }
    ~World()
    {
        FreeIBuffer(m_buffer);
        Run_Room_List.setLength(0);
        Run_Room = nullptr;
        Current_Room = -1;
        FINALIZE_Object_Lists();
        FINALIZE_Object_Main();
        g_nInstanceVariables = 0;
    }
    int m_buffer;
};

void BM_GameSaveBuffer(benchmark::State& state)
{
    World world(static_cast<int>(state.range(0)));
    IBuffer* buffer = GetIBuffer(world.m_buffer);
    for (auto _ : state) {
        buffer->Seek(eBuffer_Seek_Start, 0);
        Command_SaveGame(world.m_buffer);
    }
    state.counters["bytes"] = buffer->Tell();
}
BENCHMARK(BM_GameSaveBuffer)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_GameLoadBuffer(benchmark::State& state)
{
    World world(static_cast<int>(state.range(0)));
    IBuffer* buffer = GetIBuffer(world.m_buffer);
    Command_SaveGame(world.m_buffer);
    for (auto _ : state) {
        buffer->Seek(eBuffer_Seek_Start, 0);
        Command_LoadGame(world.m_buffer);
        if (!Check_LoadGameState()) state.SkipWithError("the load was refused");
    }
}
BENCHMARK(BM_GameLoadBuffer)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace
