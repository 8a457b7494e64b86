// The physics world stepping a pile of 1,000 boxes as a game runs it (our
// layer: sub-steps, write-back into the instances, the contact stack and
// the collision events between the boxes and the ground), beside a plain
// library loop with the same bodies stepped the same way. The difference
// is our layer's cost on top of the library.
//
// Both start from the same scene: 1,000 boxes of 16 × 16 px in 25 columns
// and 40 rows, 1 px apart, above a static ground 600 px wide; 0.1 m per
// px, gravity (0, 10), update speed 60 at 60 steps a second, 10 velocity
// and 10 position iterations. Each benchmark runs 600 steps (10 s of game
// time: the pile falls and settles); the time shown is per step.
#include <benchmark/benchmark.h>

#include <vector>

#include "code/code.h"
#include "code/events.h"
#include "draw/sprite.h"
#include "physics/physics_world.h"
#include "room/room.h"
#include "code/game_data.h"
#include "config/room_change.h"
#include "world/instance.h"
#include "world/object.h"

namespace {

void EmptyEvent(CInstance*, CInstance*) {}

ZVLFuncEntry s_code[] = {{"empty_event", EmptyEvent}};

constexpr int kBoxes = 1000;
constexpr int kColumns = 25;
constexpr float kSize = 16.0f;
constexpr float kScale = 0.1f;
constexpr float kGroundY = 700.0f;
constexpr int kSteps = 600;

float BoxX(int i)
{
    return 100.0f + static_cast<float>(i % kColumns) * (kSize + 1.0f);
}

float BoxY(int i)
{
    return kGroundY - 40.0f - static_cast<float>(i / kColumns) * (kSize + 1.0f);
}

CObjectZV::Point* Corners(float hw, float hh)
{
    auto* points = static_cast<CObjectZV::Point*>(
        MemoryManager::Alloc(sizeof(CObjectZV::Point) * 4, __FILE__, __LINE__, true));
    points[0] = {-hw, -hh};
    points[1] = {hw, -hh};
    points[2] = {hw, hh};
    points[3] = {-hw, hh};
    return points;
}

// A game room with a world: object 0 the box (dynamic), object 1 the
// ground (static); the box has a collision event with the ground and with
// itself, as a game that reacts to its pile would.
struct RunnerPile {
    RunnerPile()
    {
        g_fQXC = true;
        g_pZVLFuncs = s_code;
        g_nQXCode = 1;
        Sprite_Init();
        const int sprite = Sprite_AddEmpty();
        CSprite* s = Sprite_Data(sprite);
        s->m_width = 16;
        s->m_height = 16;
        s->m_numb = 1;
        s->m_bboxRight = 15;
        s->m_bboxBottom = 15;

        Object_Init();
        CObjectZV* box = Object_Create(0, "box", -1);
        CObjectZV* ground = Object_Create(1, "ground", -1);
        for (CObjectZV* o : {box, ground}) {
            o->m_spriteIndex = sprite;
            o->m_physics = 1;
            o->m_shape = 1;
            o->m_friction = 0.6f;
            o->m_restitution = 0.0f;
            o->m_linearDamping = 0.0f;
            o->m_angularDamping = 0.0f;
            o->m_awake = 1;
            o->m_pointCount = 4;
        }
        box->m_density = 1.0f;
        box->m_points = Corners(kSize / 2, kSize / 2);
        ground->m_density = 0.0f;
        ground->m_points = Corners(300.0f, 10.0f);
        for (int other : {0, 1}) {
            CEvent* event = box->QXCreateEvent(EVENT_COLLISION, other);
            event->m_pName = "";
            event->m_code = new CCode(0, false);  // owned by the event
        }
        Create_Object_Lists();

        Physics_InstallHooks();  // the room ends its world and the instances their bodies
        room = new CRoom();  // deleted below
        room->m_Speed = 60;
        room->m_pPhysicsWorld = new CPhysicsWorld(kScale, 60);  // owned by the room
        Run_Room = room;
        room->AddInstance(100.0f + 12.0f * (kSize + 1.0f), kGroundY + 10.0f, 1);
        for (int i = 0; i < kBoxes; ++i) room->AddInstance(BoxX(i), BoxY(i), 0);
        New_Room = -1;
    }
    ~RunnerPile()
    {
        delete room;
        Run_Room = nullptr;
        FINALIZE_Object_Lists();
        FINALIZE_Object_Main();
        Sprite_Init();
        g_pZVLFuncs = nullptr;
        g_nQXCode = 0;
        g_fQXC = false;
    }
    CRoom* room;
};

void BM_PhysicsPileRunner(benchmark::State& state)
{
    RunnerPile pile;
    CPhysicsWorld* world = pile.room->m_pPhysicsWorld;
    for (auto _ : state) world->Update(60, false);
    state.counters["awake"] = [&] {
        int awake = 0;
        for (b2Body* b = world->World()->GetBodyList(); b != nullptr; b = b->GetNext()) awake += b->IsAwake() ? 1 : 0;
        return awake;
    }();
}
BENCHMARK(BM_PhysicsPileRunner)->Iterations(kSteps)->Unit(benchmark::kMillisecond);

// The same bodies straight in the library: one step of 1/60 s, 10 and 10
// iterations, no listener.
void BM_PhysicsPileLibrary(benchmark::State& state)
{
    b2World world(b2Vec2(0.0f, 10.0f));
    b2BodyDef def;
    def.position.Set((100.0f + 12.0f * (kSize + 1.0f)) * kScale, (kGroundY + 10.0f) * kScale);
    b2Body* ground = world.CreateBody(&def);
    b2PolygonShape shape;
    shape.SetAsBox(300.0f * kScale, 10.0f * kScale);
    b2FixtureDef fd;
    fd.shape = &shape;
    fd.friction = 0.6f;
    ground->CreateFixture(&fd);
    shape.SetAsBox(kSize / 2 * kScale, kSize / 2 * kScale);
    fd.density = 1.0f;
    def.type = b2_dynamicBody;
    for (int i = 0; i < kBoxes; ++i) {
        def.position.Set(BoxX(i) * kScale, BoxY(i) * kScale);
        world.CreateBody(&def)->CreateFixture(&fd);
    }
    for (auto _ : state) {
        world.Step(1.0f / 60.0f, 10, 10);
        world.ClearForces();
    }
    int awake = 0;
    for (b2Body* b = world.GetBodyList(); b != nullptr; b = b->GetNext()) awake += b->IsAwake() ? 1 : 0;
    state.counters["awake"] = awake;
}
BENCHMARK(BM_PhysicsPileLibrary)->Iterations(kSteps)->Unit(benchmark::kMillisecond);

}  // namespace
