// The collision stage and the box queries, with the collision tree (fast
// mode) and without it (slow mode: every instance of one object of a pair
// against every instance of the other; the queries walk every instance).
//
// BM_CollisionStage: 1,000 (and 10,000) instances of 4 objects, 16 × 16 boxes spread
// over a square room, all moving every step; objects 0 and 1 have
// collision events for each other. Time per stage (the moves are outside
// the timing).
// BM_InstancePlace / BM_CollisionRectangle: one query (any instance,
// target all) at a spot that changes every iteration, over 1,000 and
// 10,000 instances.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "code/code.h"
#include "code/events.h"
#include "draw/sprite.h"
#include "room/room.h"
#include "code/game_data.h"
#include "config/options.h"
#include "config/room_change.h"
#include "world/collision_stage.h"
#include "world/collision_tree.h"
#include "world/instance.h"
#include "world/instance_commands.h"
#include "world/object.h"

namespace {

void EmptyEvent(CInstance*, CInstance*) {}

ZVLFuncEntry s_code[] = {{"empty_event", EmptyEvent}};

constexpr int kSize = 16;

// A fixed sequence of pseudo-random numbers (the same in every run).
uint32_t Next(uint32_t& state)
{
    state = state * 1664525u + 1013904223u;
    return state >> 8;
}

struct World {
    World(int count, bool fast)
    {
        option_use_fast_collision = fast;
        g_fQXC = true;
        g_pZVLFuncs = s_code;
        g_nQXCode = 1;
        Sprite_Init();
        const int sprite = Sprite_AddEmpty();
        CSprite* s = Sprite_Data(sprite);
        s->m_width = kSize;
        s->m_height = kSize;
        s->m_numb = 1;
        s->m_bboxRight = kSize - 1;
        s->m_bboxBottom = kSize - 1;
        s->m_precise = false;

        Object_Init();
        for (int i = 0; i < 4; ++i) {
            CObjectZV* object = Object_Create(i, "o", -1);
            object->m_spriteIndex = sprite;
        }
        for (int i = 0; i < 2; ++i) {
            CEvent* event = Object_Data(i)->QXCreateEvent(EVENT_COLLISION, 1 - i);
            event->m_pName = "";
            event->m_code = new CCode(0, false);  // owned by the event
        }
        Create_Object_Lists();

        // About two neighbours per instance whatever the count.
        m_side = 1;
        while (m_side * m_side < count * kSize * kSize / 2) m_side *= 2;
        m_room = new CRoom();  // deleted below
        Run_Room = m_room;
        uint32_t seed = 12345;
        for (int i = 0; i < count; ++i) {
            const float x = static_cast<float>(Next(seed) % static_cast<uint32_t>(m_side));
            const float y = static_cast<float>(Next(seed) % static_cast<uint32_t>(m_side));
            CInstance* instance = m_room->AddInstance(x, y, i % 4);
            instance->i_hspeed = static_cast<float>(static_cast<int>(Next(seed) % 7) - 3);
            instance->i_vspeed = static_cast<float>(static_cast<int>(Next(seed) % 7) - 3);
            m_instances.push_back(instance);
        }
        New_Room = -1;
    }
    ~World()
    {
        delete m_room;
        Run_Room = nullptr;
        Collision_Reset();
        FINALIZE_Object_Lists();
        FINALIZE_Object_Main();
        Sprite_Init();
        g_pZVLFuncs = nullptr;
        g_nQXCode = 0;
        g_fQXC = false;
        option_use_fast_collision = false;
    }

    // Every instance takes a step, wrapping inside the room.
    void Move()
    {
        const float side = static_cast<float>(m_side);
        for (CInstance* instance : m_instances) {
            instance->i_xprevious = instance->i_x;
            instance->i_yprevious = instance->i_y;
            float x = instance->i_x + instance->i_hspeed, y = instance->i_y + instance->i_vspeed;
            if (x < 0) x += side;
            if (x >= side) x -= side;
            if (y < 0) y += side;
            if (y >= side) y -= side;
            instance->SetPosition(x, y);
        }
    }

    CRoom* m_room;
    int m_side;
    std::vector<CInstance*> m_instances;
};

void BM_CollisionStage(benchmark::State& state)
{
    World world(static_cast<int>(state.range(0)), state.range(1) != 0);
    for (auto _ : state) {
        state.PauseTiming();
        world.Move();
        state.ResumeTiming();
        HandleCollision();
    }
    state.SetLabel(state.range(1) != 0 ? "tree" : "all pairs");
}
BENCHMARK(BM_CollisionStage)
    ->Args({1000, 1})
    ->Args({1000, 0})
    ->Args({10000, 1})
    ->Args({10000, 0})
    ->Unit(benchmark::kMicrosecond);

void BM_InstancePlace(benchmark::State& state)
{
    World world(static_cast<int>(state.range(0)), state.range(1) != 0);
    CInstance* self = world.m_instances.front();
    uint32_t seed = 99;
    int64_t hits = 0;
    for (auto _ : state) {
        const float x = static_cast<float>(Next(seed) % static_cast<uint32_t>(world.m_side));
        const float y = static_cast<float>(Next(seed) % static_cast<uint32_t>(world.m_side));
        hits += Command_InstancePlace(self, x, y, -3) != nullptr;
    }
    benchmark::DoNotOptimize(hits);
    state.SetLabel(state.range(1) != 0 ? "tree" : "all instances");
}
BENCHMARK(BM_InstancePlace)
    ->Args({1000, 1})
    ->Args({1000, 0})
    ->Args({10000, 1})
    ->Args({10000, 0})
    ->Unit(benchmark::kMicrosecond);

void BM_CollisionRectangle(benchmark::State& state)
{
    World world(static_cast<int>(state.range(0)), state.range(1) != 0);
    uint32_t seed = 77;
    int64_t hits = 0;
    for (auto _ : state) {
        const float x = static_cast<float>(Next(seed) % static_cast<uint32_t>(world.m_side));
        const float y = static_cast<float>(Next(seed) % static_cast<uint32_t>(world.m_side));
        hits += Command_CollisionRectangle(nullptr, x, y, x + 24.0f, y + 24.0f, -3, false, false) != nullptr;
    }
    benchmark::DoNotOptimize(hits);
    state.SetLabel(state.range(1) != 0 ? "tree" : "all instances");
}
BENCHMARK(BM_CollisionRectangle)
    ->Args({1000, 1})
    ->Args({1000, 0})
    ->Args({10000, 1})
    ->Args({10000, 0})
    ->Unit(benchmark::kMicrosecond);

}  // namespace
