#pragma once
// The physics world of a room: a Box2D world in metres and radians, seen by
// the game in pixels and degrees through the world's scale (metres per
// pixel). The world steps in place of the movement stage, writes the bodies
// back into their instances, turns the step's contacts into collision
// events and keeps the 32 collision-category slots of its objects.
#include <box2d/box2d.h>

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

#include "value/degrees.h"

class CInstance;
class CPhysicsFixture;
class CPhysicsObject;
class CPhysicsWorld;

// One fixture pair's contacts of a game step: up to 8 manifolds (one per
// sub-step that touched), with their world normals and points in metres.
struct PhysicsContactRecord {
    static constexpr int kMaxManifolds = 8;
    struct WorldManifold {
        float normalX, normalY;
        float point0X, point0Y;
        float point1X, point1Y;
    };
    int32_t manifoldCount;
    b2Fixture* fixtureA;  // null once the fixture went away
    b2Fixture* fixtureB;
    b2Manifold manifolds[kMaxManifolds];
    WorldManifold world[kMaxManifolds];
};

// The contacts of the step being run, merged by fixture pair.
class ContactsStack {
public:
    void Push(b2Contact* contact);
    // The last record, or null when empty; valid until the next Push.
    PhysicsContactRecord* Pop();
    int Count() const { return static_cast<int>(m_records.size()); }
    PhysicsContactRecord& At(int i) { return m_records[static_cast<size_t>(i)]; }

private:
    std::vector<PhysicsContactRecord> m_records;
    // Record index by fixture pair (smaller address first): a step of a
    // large pile pushes thousands of contacts.
    struct PairHash {
        size_t operator()(const std::pair<uintptr_t, uintptr_t>& p) const
        {
            return std::hash<uintptr_t>()(p.first) * 31u + std::hash<uintptr_t>()(p.second);
        }
    };
    std::unordered_map<std::pair<uintptr_t, uintptr_t>, size_t, PairHash> m_byPair;
    PhysicsContactRecord m_popped{};
};

// Registers the step's contacts on the world's stack: sensors when they
// begin to overlap, solid fixtures once per sub-step while they touch.
class CRunnerContactListener : public b2ContactListener {
public:
    explicit CRunnerContactListener(CPhysicsWorld* world) : m_world(world) {}
    void BeginContact(b2Contact* contact) override;
    void PostSolve(b2Contact* contact, const b2ContactImpulse* impulse) override;

private:
    CPhysicsWorld* m_world;
};

// The library's filter bits are 16 wide; the game has 32 categories. Each
// library fixture carries its 32-bit category (low half) and mask (high
// half) in its user data, and this filter decides with them. Group indexes
// keep the library's rule.
class CRunnerContactFilter : public b2ContactFilter {
public:
    bool ShouldCollide(b2Fixture* a, b2Fixture* b) override;
};
uintptr_t PhysicsFilterBits(uint32_t category, uint32_t mask);
uint32_t PhysicsFixtureCategory(b2Fixture* fixture);
uint32_t PhysicsFixtureMask(b2Fixture* fixture);
// Sets a library fixture's 32-bit category and mask and refilters its
// contacts; its group index stays.
void PhysicsSetFixtureBits(b2Fixture* fixture, uint32_t category, uint32_t mask);

// Where a soft-particle system joins the world: stepped after every
// sub-step of the rigid bodies. The world owns it once installed and
// destroys it first when it goes; the particle built-ins and their drawing
// reach it through ParticleHook().
class CPhysicsParticleHook {
public:
    virtual ~CPhysicsParticleHook() = default;
    // After each sub-step of dt seconds of the library world.
    virtual void Step(CPhysicsWorld& world, float dt) = 0;
};

class CPhysicsDebugRender;

class CPhysicsWorld {
public:
    static constexpr int kCategorySlots = 32;
    // Library steps in one game step at most.
    static constexpr int kMaxSubSteps = 100;

    struct CategorySlot {
        int32_t object;  // -1: free
        uint32_t category;
        uint32_t mask;
    };

    CPhysicsWorld(float scale, int updateSpeed);
    // A new empty world with the other's iterations, update speed, scale
    // and gravity (a room copy's world).
    explicit CPhysicsWorld(CPhysicsWorld* other);
    ~CPhysicsWorld();
    CPhysicsWorld(const CPhysicsWorld&) = delete;
    CPhysicsWorld& operator=(const CPhysicsWorld&) = delete;

    // One game step at fps steps per second (Update's sub-steps, write-back
    // and collision events); doPaths moves the room's instances on paths.
    void Update(int fps, bool doPaths);
    void UpdatePaths();
    void StorePreviousPositions();
    void TransferPhysicalPositions();
    static void ApplyVisualOffset(float angle, const b2Vec2& offset, b2Vec2& out);
    // Gravity in metres per second squared; wakes sleeping dynamic bodies
    // unless it is (0, 0).
    void SetGravity(float x, float y);

    // Bodies.
    int CreateBody(CPhysicsFixture* fixture, CInstance* instance, float offsetX, float offsetY);
    void DestroyBody(CPhysicsObject* object);
    void DestroyBodies();
    int GetCollisionCategory(int object) const;
    int AssignCollisionCategory(int object);
    int FindBaseObjectForCollisions(int object, int pairCount);
    int BuildCollisionBits(int object);
    void UpdateInstantiatedShapesCollisionBits();
    bool TestOverlap(CInstance* instance, CInstance* other, float x, float y, float angle);

    // Contacts.
    void RegisterContactResult(b2Contact* contact);
    void DispatchContactEvents();
    void InvalidateFixture(b2Fixture* fixture);
    PhysicsContactRecord* GetValidCollisionData(CInstance* instance);
    int GetCurrentContactPointCount(CInstance* instance);
    bool GetCurrentContactPosition(CInstance* instance, int index, float& x, float& y);
    bool GetCurrentContactNormal(CInstance* instance, int index, float& x, float& y);

    // Joints: ids of the joint table, -1 when refused. Lengths and anchors
    // in pixels, angles in radians unless said.
    int CreateDistanceJoint(CPhysicsObject* a, CPhysicsObject* b, float ax, float ay, float bx, float by, bool collide);
    int CreateRopeJoint(CPhysicsObject* a, CPhysicsObject* b, float ax, float ay, float bx, float by, float maxLength,
                        bool collide);
    int CreateRevoluteJoint(CPhysicsObject* a, CPhysicsObject* b, float x, float y, float lower, float upper, bool limit,
                            float maxMotorTorque, float motorSpeed, bool motor, bool collide);
    int CreatePrismaticJoint(CPhysicsObject* a, CPhysicsObject* b, float x, float y, float axisX, float axisY,
                             float lower, float upper, bool limit, float maxMotorForce, float motorSpeed, bool motor,
                             bool collide);
    int CreatePulleyJoint(CPhysicsObject* a, CPhysicsObject* b, float gax, float gay, float gbx, float gby, float lax,
                          float lay, float lbx, float lby, float ratio, bool collide);
    int CreateWheelJoint(CPhysicsObject* a, CPhysicsObject* b, float x, float y, float axisX, float axisY, bool motor,
                         float maxMotorTorque, float motorSpeed, float frequency, float dampingRatio, bool collide);
    // referenceDegrees in degrees.
    int CreateWeldJoint(CPhysicsObject* a, CPhysicsObject* b, float x, float y, float referenceDegrees, float frequency,
                        float dampingRatio, bool collide);
    int CreateFrictionJoint(CPhysicsObject* a, CPhysicsObject* b, float x, float y, float maxForce, float maxTorque,
                            bool collide);
    int CreateGearJoint(CPhysicsObject* a, CPhysicsObject* b, class CPhysicsJoint* joint1, CPhysicsJoint* joint2,
                        float ratio);
    void DestroyJoints();
    void DeleteJoint(int id);

    // Debug drawing of the whole world with the phy_debug_render_* flags.
    void DebugRender(unsigned flags);

    // Installs the soft-particle system (owned from here on).
    void SetParticleHook(std::unique_ptr<CPhysicsParticleHook> hook) { m_particles = std::move(hook); }
    CPhysicsParticleHook* ParticleHook() const { return m_particles.get(); }

    b2World* World() { return m_pWorld; }
    ContactsStack& Contacts() { return m_contacts; }

    // Debug mode: library-level checks of our layer are reported (not
    // fatal) with the trace message appended.
    static void SetDebugMode();
    static void SetTraceMsg(const char* text);
    static bool ms_debugMode;
    static char ms_debugTraceMsg[512];

    ContactsStack m_contacts;
    PhysicsContactRecord* m_pCurrentCollision = nullptr;
    b2World* m_pWorld = nullptr;
    CPhysicsDebugRender* m_pDebugRender = nullptr;
    CRunnerContactListener* m_pListener = nullptr;
    CRunnerContactFilter m_filter;
    int32_t m_updateSpeed = 60;
    int32_t m_iterations = 10;
    float m_scale = 0.1f;
    bool m_paused = false;
    CategorySlot m_slots[kCategorySlots];

private:
    void Init();
    void SubStep(float dt);
    int AddJoint(const b2JointDef& def, int kind);
    std::unique_ptr<CPhysicsParticleHook> m_particles;
    bool m_warnedSubSteps = false;
};

// The library check hook: in debug mode a failed condition is reported as
// "%ls %s" (the check's text, then the trace message), not fatal.
void quix_b2relassert(bool condition, const wchar_t* text);
// Our layer's checks go through here; does nothing until debug mode.
extern void (*b2relassert)(bool condition, const wchar_t* text);

// Game values on their way into the library. The library's own checks
// stop the program on a value that is not finite, and one that gets past
// them spreads through the world: such a value is reported as the
// library's check would be, and the fallback goes on in its place.
float PhysicsFinite(float value, float fallback);
// True when every value is finite; otherwise reported once.
bool PhysicsAllFinite(std::initializer_list<float> values);
// Shape sizes and points, in metres, are at most this far from the body's
// origin: beyond it the library's area and inertia sums overflow.
constexpr float kPhysicsMaxLength = 1.0e6f;
bool PhysicsLengthFits(float metres);

// The mass sum of a dynamic body as the library does it on every change of
// its fixtures (shape and density, in the body's fixture order). False when
// it would come out not finite or, through rounding, with an inertia about
// the centre of mass that is not positive: the library stops the program
// on that. Only shapes that the library accepted already are passed.
bool PhysicsMassIsSound(const std::vector<std::pair<const b2Shape*, float>>& parts);
// The same for a body's fixtures with one density changed (changed may be
// null) and an extra fixture in front (extra may be null).
bool PhysicsBodyMassIsSound(b2Body* body, const b2Fixture* changed, float changedDensity, const b2Shape* extra,
                            float extraDensity);

// Gives the rooms (g_RoomPhysicsHooks, room/room_physics_hooks.h) and the
// instances (g_InstancePhysicsHooks, world/instance_physics_hooks.h) what
// they need of this module: making, copying and ending a room's world,
// ending an instance's body, and stepping the current room's world. Called
// at start-up before any game data is loaded.
void Physics_InstallHooks();

// The current room's world, or null.
CPhysicsWorld* Physics_RoomWorld();
// Steps per second the world is paced by: the game timer's rate in
// layer-format games, else the room's speed.
int Physics_GameSpeed();
