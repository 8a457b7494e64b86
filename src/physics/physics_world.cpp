/*
 * Runs a room's Box2D world for the game: it paces the library steps, copies body poses back into
 * instances and turns contacts into collision events. Update sets the order: paths, previous
 * positions, sub-steps, write-back, then events. During a sub-step the listener pushes contacts
 * onto the stack; dispatch pops them one at a time, and the contact queries read the record being
 * dispatched. CreateBody turns the objects' collision events into category and mask bits, which
 * the contact filter compares. Values from the game pass finiteness and mass checks before they
 * reach the library.
 */
#include "physics/physics_world.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <cwchar>

#include "code/error.h"
#include "code/events.h"
#include "diag/profiler.h"
#include "physics/physics_debug_render.h"
#include "physics/physics_fixture.h"
#include "physics/physics_joint.h"
#include "physics/physics_object.h"
#include "room/room.h"
#include "room/room_physics_hooks.h"
#include "config/frame_clock.h"
#include "value/console.h"
#include "value/game_format.h"
#include "world/collision_tree.h"
#include "world/instance.h"
#include "world/instance_physics_hooks.h"
#include "world/object.h"

namespace {

constexpr int kEndOfPathEvent = 8;

// Keeps b2relassert callable from start-up: a check made before debug mode lands here and reports
// nothing.
void NoCheck(bool, const wchar_t*) {}

// Reverses the cast that CreateBody stores in the body's user data. User data of 0 gives null, so
// callers test the result.
CInstance* InstanceOf(b2Body* body)
{
    return body != nullptr ? reinterpret_cast<CInstance*>(body->GetUserData().pointer) : nullptr;
}

// True when an object (or an ancestor) has a collision event with the
// other, in either direction: the unordered collision pairs.
bool Collides(int a, int b)
{
    CObjectZV* oa = Object_Data(a);
    CObjectZV* ob = Object_Data(b);
    return (oa != nullptr && oa->GetEventRecursive(EVENT_COLLISION, b) != nullptr) ||
           (ob != nullptr && ob->GetEventRecursive(EVENT_COLLISION, a) != nullptr);
}

// The objects that share a collision pair with this one (itself included
// when it collides with itself).
std::vector<int> Partners(int object)
{
    std::vector<int> partners;
    // Walks the whole object table, so the list is ascending and without duplicates. The cost is
    // up to two recursive event lookups per object, and FindBaseObjectForCollisions repeats the
    // walk for each ancestor it tries.
    for (int p = 0; p < g_ObjectNumber; ++p)
        if (Collides(object, p)) partners.push_back(p);
    return partners;
}

}  // namespace

void (*b2relassert)(bool, const wchar_t*) = NoCheck;
bool CPhysicsWorld::ms_debugMode = false;
char CPhysicsWorld::ms_debugTraceMsg[512] = {};

void quix_b2relassert(bool condition, const wchar_t* text)
{
    if (condition) return;
    char message[1024];
    // Null text becomes an empty string because %ls needs a valid pointer. Longer messages are cut
    // to fit the buffer.
    snprintf(message, sizeof message, "%ls %s", text != nullptr ? text : L"", CPhysicsWorld::ms_debugTraceMsg);
    Error_Show_Action(message, false);
}

void CPhysicsWorld::SetDebugMode()
{
    ms_debugMode = true;
    b2relassert = quix_b2relassert;
    ms_debugTraceMsg[0] = '\0';
}

void CPhysicsWorld::SetTraceMsg(const char* text)
{
    // The function pointer serves as the debug-mode test: until SetDebugMode has run, messages are
    // dropped without a copy.
    if (b2relassert != quix_b2relassert || text == nullptr) return;
    snprintf(ms_debugTraceMsg, sizeof ms_debugTraceMsg, "%s", text);
}

float PhysicsFinite(float value, float fallback)
{
    if (std::isfinite(value)) return value;
    b2relassert(false, L"b2IsValid(value)");
    return fallback;
}

bool PhysicsAllFinite(std::initializer_list<float> values)
{
    for (float v : values) {
        if (!std::isfinite(v)) {
            b2relassert(false, L"b2IsValid(value)");
            // Stopping at the first bad value keeps it to one report, however many values are bad.
            return false;
        }
    }
    return true;
}

bool PhysicsLengthFits(float metres)
{
    return std::fabs(metres) <= kPhysicsMaxLength;  // false for NaN too
}

bool PhysicsMassIsSound(const std::vector<std::pair<const b2Shape*, float>>& parts)
{
    // Sums in the library's order and precision, so that the outcome is
    // the one the library will reach.
    float mass = 0.0f, inertia = 0.0f;
    b2Vec2 centre(0.0f, 0.0f);
    for (const auto& [shape, density] : parts) {
        // Box2D leaves fixtures of density 0 out of its sum as well, so they are skipped rather
        // than refused.
        if (density == 0.0f) continue;
        if (!std::isfinite(density) || density < 0.0f) return false;
        b2MassData data;
        shape->ComputeMass(&data, density);
        mass += data.mass;
        // Until the division by the total mass below, centre holds the mass-weighted sum and not a
        // position.
        centre += data.mass * data.center;
        inertia += data.I;
    }
    if (!std::isfinite(mass) || !std::isfinite(inertia) || !centre.IsValid()) return false;
    if (mass > 0.0f) centre *= 1.0f / mass;
    if (inertia > 0.0f) {
        // Moves the inertia from the body origin to the centre of mass. A 1 kg unit box centred 10
        // m out has about 100.17 - 100 = 0.17 left. At 10000 m out the 0.17 is lost in a float
        // near 1e8, the result is 0 and the shape is refused.
        inertia -= mass * b2Dot(centre, centre);
        return inertia > 0.0f && std::isfinite(inertia);
    }
    // Reached when there is no inertia to shift, as with an empty list or parts that are all
    // weightless; that counts as sound.
    return true;
}

bool PhysicsBodyMassIsSound(b2Body* body, const b2Fixture* changed, float changedDensity, const b2Shape* extra,
                            float extraDensity)
{
    std::vector<std::pair<const b2Shape*, float>> parts;
    // Box2D puts a new fixture at the head of the body's list, so the extra shape is summed first.
    // Float sums depend on the order.
    if (extra != nullptr) parts.emplace_back(extra, extraDensity);
    for (const b2Fixture* f = body->GetFixtureList(); f != nullptr; f = f->GetNext())
        parts.emplace_back(f->GetShape(), f == changed ? changedDensity : f->GetDensity());
    return PhysicsMassIsSound(parts);
}

// Assigns the same captureless functions each time, so the repeated call from every world's Init
// changes nothing.
void Physics_InstallHooks()
{
    g_RoomPhysicsHooks.make = [](float scale, int speed, float gravityX, float gravityY) {
        auto* world = new CPhysicsWorld(scale, speed);  // owned by the room
        world->SetGravity(gravityX, gravityY);
        return world;
    };
    g_RoomPhysicsHooks.copy = [](CPhysicsWorld* source) { return new CPhysicsWorld(source); };
    g_RoomPhysicsHooks.end = [](CPhysicsWorld* world) { delete world; };
    g_InstancePhysicsHooks.endBody = [](CPhysicsObject* body) { delete body; };
    g_InstancePhysicsHooks.stepRoomWorld = [](bool anyPath) {
        CPhysicsWorld* world = Physics_RoomWorld();
        if (world == nullptr) return false;
        // A paused world or a speed of 0 still counts as handled: the hook returns false only when
        // the room has no world.
        world->Update(Physics_GameSpeed(), anyPath);
        return true;
    };
}

CPhysicsWorld* Physics_RoomWorld()
{
    return Run_Room != nullptr ? Run_Room->m_pPhysicsWorld : nullptr;
}

int Physics_GameSpeed()
{
    // The cast drops any fraction of the timer's rate. Without a room the other branch falls back
    // to 30.
    if (g_isOrvex) return static_cast<int>(g_GameTimer.GetFPS());
    return Run_Room != nullptr ? Run_Room->m_Speed : 30;
}

// ---------------------------------------------------------------------------
// Filtering with 32-bit categories.

uintptr_t PhysicsFilterBits(uint32_t category, uint32_t mask)
{
    // Category 4 with mask 3 packs to 0x300000004. The shift by 32 relies on a 64-bit uintptr_t.
    return static_cast<uintptr_t>(category) | (static_cast<uintptr_t>(mask) << 32);
}

uint32_t PhysicsFixtureCategory(b2Fixture* fixture)
{
    return static_cast<uint32_t>(fixture->GetUserData().pointer & 0xFFFFFFFFu);
}

uint32_t PhysicsFixtureMask(b2Fixture* fixture)
{
    return static_cast<uint32_t>(fixture->GetUserData().pointer >> 32);
}

void PhysicsSetFixtureBits(b2Fixture* fixture, uint32_t category, uint32_t mask)
{
    fixture->GetUserData().pointer = PhysicsFilterBits(category, mask);
    // Refilter flags the fixture's existing contacts and touches its broad-phase proxies, so the
    // next step asks the filter again with the new bits. Without it, contacts already made would
    // keep the old decision.
    fixture->Refilter();
}

bool CRunnerContactFilter::ShouldCollide(b2Fixture* a, b2Fixture* b)
{
    const b2Filter& fa = a->GetFilterData();
    const b2Filter& fb = b->GetFilterData();
    // A shared non-zero group decides alone: two fixtures in group -3 never collide, two in group
    // 3 always do. Different groups, or group 0, fall through to the bits.
    if (fa.groupIndex == fb.groupIndex && fa.groupIndex != 0) return fa.groupIndex > 0;
    // Both sides must accept each other. Category 1 with mask 2 against category 2 with mask 0
    // passes the first test and fails the second. A fixture with category and mask 0 can therefore
    // collide only through a positive group.
    return (PhysicsFixtureMask(a) & PhysicsFixtureCategory(b)) != 0 &&
           (PhysicsFixtureCategory(a) & PhysicsFixtureMask(b)) != 0;
}

// ---------------------------------------------------------------------------
// Contacts.

void ContactsStack::Push(b2Contact* contact)
{
    b2Fixture* a = contact->GetFixtureA();
    b2Fixture* b = contact->GetFixtureB();
    b2WorldManifold wm;
    const b2Manifold* manifold = contact->GetManifold();
    // World points are worked out now because later sub-steps move the bodies; at dispatch time
    // the transforms would no longer match this manifold.
    wm.Initialize(manifold, a->GetBody()->GetTransform(), a->GetShape()->m_radius, b->GetBody()->GetTransform(),
                  b->GetShape()->m_radius);
    // Both points are copied whatever the manifold's count, but Initialize fills in only those
    // that exist. Readers must respect pointCount, as FindPoint does.
    const PhysicsContactRecord::WorldManifold world{wm.normal.x, wm.normal.y, wm.points[0].x,
                                                    wm.points[0].y, wm.points[1].x, wm.points[1].y};
    // Sorting the two addresses gives one key for a pair, whichever fixture the contact names
    // first.
    const uintptr_t lo = reinterpret_cast<uintptr_t>(a < b ? a : b);
    const uintptr_t hi = reinterpret_cast<uintptr_t>(a < b ? b : a);
    const std::pair<uintptr_t, uintptr_t> key(lo, hi);
    auto found = m_byPair.find(key);
    // An index entry can be out of date: Pop removes records without erasing their entries, and
    // InvalidateFixture nulls fixtures in place. The size test and the fixture comparison catch
    // both cases; the pair then gets a new record and its entry is overwritten.
    if (found != m_byPair.end() && found->second < m_records.size()) {
        PhysicsContactRecord& r = m_records[found->second];
        if ((r.fixtureA == a && r.fixtureB == b) || (r.fixtureA == b && r.fixtureB == a)) {
            // A pair that touches in 10 sub-steps keeps the first 8 manifolds; the other two are
            // dropped, each with a warning.
            if (r.manifoldCount >= PhysicsContactRecord::kMaxManifolds) {
                rel_csol->Output("WARNING: Too many manifolds in collision\n");
                return;
            }
            r.manifolds[r.manifoldCount] = *manifold;
            r.world[r.manifoldCount] = world;
            ++r.manifoldCount;
            return;
        }
    }
    PhysicsContactRecord r{};
    r.manifoldCount = 1;
    r.fixtureA = a;
    r.fixtureB = b;
    r.manifolds[0] = *manifold;
    r.world[0] = world;
    // The array keeps its room from step to step (it never shrinks).
    m_byPair[key] = m_records.size();
    m_records.push_back(r);
}

PhysicsContactRecord* ContactsStack::Pop()
{
    if (m_records.empty()) return nullptr;
    // The record is copied out of the array, so a push that reallocates the array during an event
    // does not move the record being dispatched.
    m_popped = m_records.back();
    m_records.pop_back();
    // The pair index is emptied only together with the stack. Until then, entries of popped
    // records remain and Push has to recognise them.
    if (m_records.empty()) m_byPair.clear();
    return &m_popped;
}

void CRunnerContactListener::BeginContact(b2Contact* contact)
{
    // Box2D does not solve sensor contacts, so PostSolve is not called for them and this is where
    // they are recorded. Their manifolds have no points, so a sensor collision raises events but
    // reports a contact point count of 0.
    if (contact->GetFixtureA()->IsSensor() || contact->GetFixtureB()->IsSensor()) m_world->RegisterContactResult(contact);
}

void CRunnerContactListener::PostSolve(b2Contact* contact, const b2ContactImpulse*)
{
    m_world->RegisterContactResult(contact);
}

void CPhysicsWorld::RegisterContactResult(b2Contact* contact)
{
    // Push copies what it needs from the contact, which belongs to the library and may be gone by
    // the time events are dispatched.
    m_contacts.Push(contact);
}

void CPhysicsWorld::InvalidateFixture(b2Fixture* fixture)
{
    // Records are blanked rather than removed, since removal would shift the positions held in the
    // pair index. Call this while the fixture still exists; dispatch then skips the record.
    for (int i = 0; i < m_contacts.Count(); ++i) {
        PhysicsContactRecord& r = m_contacts.At(i);
        if (r.fixtureA == fixture) r.fixtureA = nullptr;
        if (r.fixtureB == fixture) r.fixtureB = nullptr;
    }
}

void CPhysicsWorld::DispatchContactEvents()
{
    // Records come off the end, so the pair that touched last is dispatched first.
    while (PhysicsContactRecord* r = m_contacts.Pop()) {
        if (r->fixtureA == nullptr || r->fixtureB == nullptr) continue;
        CInstance* a = InstanceOf(r->fixtureA->GetBody());
        CInstance* b = InstanceOf(r->fixtureB->GetBody());
        // Set only while the pair's two events run. Outside them it is null, so contact queries
        // find no data and return 0 or false.
        m_pCurrentCollision = r;
        if (a != nullptr && b != nullptr) {
            // Each side gets the event with the other's object index as its subtype. Bodies
            // without an instance raise none.
            Perform_Event(a, b, EVENT_COLLISION, b->i_objindex);
            Perform_Event(b, a, EVENT_COLLISION, a->i_objindex);
        }
        m_pCurrentCollision = nullptr;
    }
}

PhysicsContactRecord* CPhysicsWorld::GetValidCollisionData(CInstance* instance)
{
    PhysicsContactRecord* r = m_pCurrentCollision;
    if (r == nullptr || instance == nullptr) return nullptr;
    // Only the two instances of the collision being dispatched may read its data; a third one gets
    // null.
    if (r->fixtureA != nullptr && InstanceOf(r->fixtureA->GetBody()) == instance) return r;
    if (r->fixtureB != nullptr && InstanceOf(r->fixtureB->GetBody()) == instance) return r;
    return nullptr;
}

int CPhysicsWorld::GetCurrentContactPointCount(CInstance* instance)
{
    PhysicsContactRecord* r = GetValidCollisionData(instance);
    if (r == nullptr) return 0;
    int total = 0;
    for (int k = 0; k < r->manifoldCount; ++k) total += r->manifolds[k].pointCount;
    return total;
}

namespace {

// The manifold holding point number index and the point's place in it.
bool FindPoint(const PhysicsContactRecord* r, int index, int& manifold, int& point)
{
    if (r == nullptr || index < 0) return false;
    int start = 0;
    // Numbers the points through the manifolds in order. With 2, 1 and 2 points, index 3 passes
    // the first two manifolds (start becomes 2, then 3) and gives manifold 2, point 0; index 5 is
    // past the end and gives false.
    for (int k = 0; k < r->manifoldCount; ++k) {
        const int n = r->manifolds[k].pointCount;
        if (index < start + n) {
            manifold = k;
            point = index - start;
            return true;
        }
        start += n;
    }
    return false;
}

}  // namespace

bool CPhysicsWorld::GetCurrentContactPosition(CInstance* instance, int index, float& x, float& y)
{
    int k = 0, p = 0;
    PhysicsContactRecord* r = GetValidCollisionData(instance);
    if (!FindPoint(r, index, k, p)) return false;
    const PhysicsContactRecord::WorldManifold& w = r->world[k];
    // The scale is metres per pixel, so dividing gives pixels: 2.5 m at a scale of 0.1 is 25. On
    // failure x and y are left as they were.
    x = (p == 0 ? w.point0X : w.point1X) / m_scale;
    y = (p == 0 ? w.point0Y : w.point1Y) / m_scale;
    return true;
}

bool CPhysicsWorld::GetCurrentContactNormal(CInstance* instance, int index, float& x, float& y)
{
    int k = 0, p = 0;
    PhysicsContactRecord* r = GetValidCollisionData(instance);
    if (!FindPoint(r, index, k, p)) return false;
    // A direction of unit length, so it is not scaled. The points of one manifold share it, and it
    // runs from fixture A to fixture B whichever instance asks.
    x = r->world[k].normalX;
    y = r->world[k].normalY;
    return true;
}

// ---------------------------------------------------------------------------
// The world.

CPhysicsWorld::CPhysicsWorld(float scale, int updateSpeed) : m_updateSpeed(updateSpeed), m_scale(scale)
{
    // Every conversion divides by the scale.
    if (!(scale > 0.0f && std::isfinite(scale))) {
        b2relassert(false, L"scale > 0");
        // NaN ends up here too, because the condition is a negated comparison and NaN fails every
        // comparison.
        m_scale = 0.1f;
    }
    // A starting gravity only; the hook that makes a room's world replaces it straight away.
    m_pWorld = new b2World(b2Vec2(0.0f, 10.0f));
    Init();
}

CPhysicsWorld::CPhysicsWorld(CPhysicsWorld* other)
    : m_updateSpeed(other->m_updateSpeed), m_iterations(other->m_iterations), m_scale(other->m_scale)
{
    m_pWorld = new b2World(other->m_pWorld->GetGravity());
    Init();
}

void CPhysicsWorld::Init()
{
    // A room that holds this world, and instances with bodies in it, end
    // them through the hooks: a world made outside the loader (by hand, in
    // a tool) must not leave them empty.
    Physics_InstallHooks();
    m_paused = false;
    m_pCurrentCollision = nullptr;
    m_pListener = new CRunnerContactListener(this);
    m_pWorld->SetContactListener(m_pListener);
    // The library keeps a plain pointer to the filter, which is a member of this world and so
    // needs no delete. Without it the library's own 16-bit filter would decide.
    m_pWorld->SetContactFilter(&m_filter);
    // The slot array has no initial values of its own, and -1 is what marks a slot as free for
    // AssignCollisionCategory.
    for (CategorySlot& slot : m_slots) slot = {-1, 0, 0};
    m_pDebugRender = new CPhysicsDebugRender(this);
    m_pWorld->SetDebugDraw(m_pDebugRender);
}

CPhysicsWorld::~CPhysicsWorld()
{
    // The particle system goes first: it may hold library state.
    m_particles.reset();
    // Detached before it is deleted: destroying touching bodies ends their contacts, and the
    // library would report that to the listener.
    m_pWorld->SetContactListener(nullptr);
    delete m_pListener;
    m_pListener = nullptr;
    // Every body that still belongs to an instance goes with its
    // CPhysicsObject (its joints first); the instance loses its pointer.
    for (b2Body* body = m_pWorld->GetBodyList(); body != nullptr;) {
        // Read ahead, because deleting the physics object destroys this body and its list link.
        b2Body* next = body->GetNext();
        CInstance* instance = InstanceOf(body);
        // The last test makes sure that the instance's physics object is the one for this body,
        // and not one that holds a different body.
        if (instance != nullptr && instance->i_physicsobject != nullptr && instance->i_physicsobject->m_pBody == body) {
            delete instance->i_physicsobject;
            instance->i_physicsobject = nullptr;
        }
        body = next;
    }
    DestroyJoints();
    CPhysicsJointFactory::ForgetWorld(this);
    // Bodies that belong to no instance go here, with the library world. The debug renderer is
    // deleted afterwards because the world points at it.
    delete m_pWorld;
    m_pWorld = nullptr;
    delete m_pDebugRender;
    m_pDebugRender = nullptr;
}

void CPhysicsWorld::ApplyVisualOffset(float angle, const b2Vec2& offset, b2Vec2& out)
{
    if (offset.x == 0.0f && offset.y == 0.0f) {
        out = offset;
        return;
    }
    const float c = std::cos(angle), s = std::sin(angle);
    // Callers pass the same vector as offset and out. That works because both results are computed
    // before Set stores either. A quarter turn takes (3, 0) to (0, 3).
    out.Set(c * offset.x - s * offset.y, s * offset.x + c * offset.y);
}

void CPhysicsWorld::SetGravity(float x, float y)
{
    const b2Vec2 was = m_pWorld->GetGravity();
    // Each component falls back separately, so a bad x keeps the old x while a good y still takes
    // effect.
    x = PhysicsFinite(x, was.x);
    y = PhysicsFinite(y, was.y);
    m_pWorld->SetGravity(b2Vec2(x, y));
    if (x == 0.0f && y == 0.0f) return;
    // A sleeping body would ignore the new gravity until something touched it. Bodies already
    // awake are skipped, which leaves their sleep timers running.
    for (b2Body* body = m_pWorld->GetBodyList(); body != nullptr; body = body->GetNext())
        if (body->GetType() == b2_dynamicBody && !body->IsAwake()) body->SetAwake(true);
}

void CPhysicsWorld::StorePreviousPositions()
{
    for (b2Body* body = m_pWorld->GetBodyList(); body != nullptr; body = body->GetNext()) {
        CInstance* instance = InstanceOf(body);
        if (instance == nullptr || instance->i_physicsobject == nullptr) continue;
        // Stored in metres and before the first sub-step, so this is the position at the start of
        // the game step.
        instance->i_physicsobject->m_previousX = body->GetPosition().x;
        instance->i_physicsobject->m_previousY = body->GetPosition().y;
    }
}

void CPhysicsWorld::TransferPhysicalPositions()
{
    const float k = 1.0f / m_scale;
    for (b2Body* body = m_pWorld->GetBodyList(); body != nullptr; body = body->GetNext()) {
        CInstance* instance = InstanceOf(body);
        if (instance == nullptr || instance->i_physicsobject == nullptr) continue;
        const float a = body->GetAngle();
        b2Vec2 offset(instance->i_physicsobject->m_visualOffsetX, instance->i_physicsobject->m_visualOffsetY);
        ApplyVisualOffset(a, offset, offset);
        // Undoes the placement in CreateBody. With a scale of 0.1, a body at (2, 3) m, angle 0 and
        // an offset of (4, 0) pixels puts the instance at (24, 30). This runs for resting and
        // static bodies too, so a position written straight into the instance is overwritten here.
        instance->i_x = body->GetPosition().x * k + offset.x;
        instance->i_y = body->GetPosition().y * k + offset.y;
        // The game's angles turn the other way from the library's, hence the sign: -pi/2 becomes
        // 90 degrees. CreateBody applies the same flip in reverse.
        instance->SetImageAngle(a * -kRadToDeg);
        instance->i_bboxdirty = 1;
        CollisionMarkDirty(instance);
    }
}

void CPhysicsWorld::UpdatePaths()
{
    if (Run_Room == nullptr) return;
    CInstance* next = nullptr;
    for (CInstance* instance = Run_Room->m_Active.m_pFirst; instance != nullptr; instance = next) {
        // Read before the event runs, since the event may take this instance off the list.
        next = instance->i_next;
        if (instance->i_pathindex < 0) continue;
        if (instance->Adapt_Path()) Perform_Event(instance, instance, EVENT_OTHER, kEndOfPathEvent);
        // Fetched after the event, which may have given the instance a body or taken it away.
        CPhysicsObject* object = instance->i_physicsobject;
        // A static or kinematic body has to follow its instance along the path, or the write-back
        // would pull the instance back to the old place. Dynamic bodies stay with the simulation.
        if (object != nullptr && object->m_pBody != nullptr && object->m_pBody->GetType() != b2_dynamicBody)
            object->SetPosition(instance->i_x * m_scale, instance->i_y * m_scale);
    }
}

void CPhysicsWorld::Update(int fps, bool doPaths)
{
    if (g_bProfile) g_Profiler.Push(6, 6);
    // Also guards the divisions by fps below. A paused world still moves its instances on paths,
    // but skips stepping, write-back and events.
    if (fps > 0) {
        if (doPaths) UpdatePaths();
        if (!m_paused) {
            StorePreviousPositions();
            if (m_updateSpeed > 0) {
                // Whole steps of 1 / update speed, then the rest of the game
                // step. Counted in integers: a float count stops going down
                // once it is large. Past the cap the game step's time is
                // shared out in fewer, longer steps.
                float step = 1.0f / static_cast<float>(m_updateSpeed);
                // Library steps due in this game step. At update speed 60 and 45 fps c is 1.333:
                // one step of 1/60 s, then a rest of 0.333 / 60 = 1/180 s, which together make
                // 1/45 s.
                const float c = static_cast<float>(m_updateSpeed) / static_cast<float>(fps);
                int64_t whole = static_cast<int64_t>(c);
                float rest = c - static_cast<float>(whole);
                if (whole + (rest > 0.0f ? 1 : 0) > kMaxSubSteps) {
                    // One warning per world, as the condition would otherwise print on every game
                    // step.
                    if (!m_warnedSubSteps) {
                        rel_csol->Output("Physics update speed %d at %d steps a second is more than %d sub-steps a "
                                         "step; longer sub-steps are used\n",
                                         static_cast<int>(m_updateSpeed), fps, kMaxSubSteps);
                        m_warnedSubSteps = true;
                    }
                    whole = kMaxSubSteps;
                    rest = 0.0f;
                    // Update speed 6000 at 30 fps asks for 200 steps. It gets 100 steps of 1/3000
                    // s instead, still 1/30 s in total.
                    step = 1.0f / (static_cast<float>(fps) * static_cast<float>(kMaxSubSteps));
                }
                for (int64_t i = 0; i < whole; ++i) SubStep(step);
                if (rest > 0.0f) SubStep(rest * step);
            }
            // Step clears forces itself by default; this call also drops them when the update
            // speed is 0 or less and no step ran.
            m_pWorld->ClearForces();
            // Comes before the events so that collision handlers see instances where the step left
            // them.
            TransferPhysicalPositions();
            DispatchContactEvents();
        }
    }
    if (g_bProfile) g_Profiler.Pop();
}

void CPhysicsWorld::SubStep(float dt)
{
    // The same count serves as both velocity and position iterations.
    m_pWorld->Step(dt, m_iterations, m_iterations);
    if (m_particles) m_particles->Step(*this, dt);
}

// ---------------------------------------------------------------------------
// Bodies and collision categories.

int CPhysicsWorld::GetCollisionCategory(int object) const
{
    for (int i = 0; i < kCategorySlots; ++i)
        if (m_slots[i].object == object) return i;
    return -1;
}

int CPhysicsWorld::AssignCollisionCategory(int object)
{
    const int have = GetCollisionCategory(object);
    if (have >= 0) return have;
    for (int i = 0; i < kCategorySlots; ++i) {
        if (m_slots[i].object != -1) continue;
        // Slot i owns bit i, so slot 5 has category 32. The mask starts empty and is filled by
        // BuildCollisionBits.
        m_slots[i] = {object, 1u << i, 0u};
        return i;
    }
    // Reached with all 32 slots taken. CreateBody still makes the body, but with category and mask
    // 0.
    char message[1024];
    snprintf(message, sizeof message,
             "Unable to assign a collision category for object %s.\nConsider using parenting to reduce collision "
             "overheads where possible.",
             Object_Name(object));
    Error_Show_Action(message, false);
    return -1;
}

int CPhysicsWorld::FindBaseObjectForCollisions(int object, int pairCount)
{
    int current = object;
    // Climbs to the highest ancestor reached while the number of partners stays the same, so that
    // a family shares one slot. With 3 partners for the child, 3 for the parent and 2 for the
    // grandparent, the parent is the base. The counter ends the walk if the parent links form a
    // loop.
    for (int guard = 0; guard <= g_ObjectNumber; ++guard) {
        CObjectZV* data = Object_Data(current);
        if (data == nullptr) break;
        const int parent = data->m_parentIndex;
        if (parent < 0 || !Object_Exists(parent)) break;
        if (static_cast<int>(Partners(parent).size()) != pairCount) break;
        current = parent;
    }
    return current;
}

int CPhysicsWorld::BuildCollisionBits(int object)
{
    const std::vector<int> partners = Partners(object);
    if (partners.empty()) return -1;
    const int base = FindBaseObjectForCollisions(object, static_cast<int>(partners.size()));
    int c = GetCollisionCategory(base);
    if (c < 0) c = AssignCollisionCategory(base);
    if (c < 0) return -1;
    for (int p : partners) {
        for (int k = 0; k < kCategorySlots; ++k) {
            if (m_slots[k].object != p) continue;
            // Sets both directions, since the filter needs both sides to agree: slots 0 and 2 gain
            // mask bits 4 and 1. Partners without a slot are passed over.
            m_slots[c].mask |= m_slots[k].category;
            m_slots[k].mask |= m_slots[c].category;
        }
    }
    return c;
}

void CPhysicsWorld::UpdateInstantiatedShapesCollisionBits()
{
    for (b2Body* body = m_pWorld->GetBodyList(); body != nullptr; body = body->GetNext()) {
        CInstance* instance = InstanceOf(body);
        if (instance == nullptr || instance->i_physicsobject == nullptr) continue;
        // Fixtures carry copies of their slot's bits, so a changed mask has no effect on existing
        // bodies until this loop has run.
        const int slot = instance->i_physicsobject->m_collisionCategory;
        if (slot < 0) continue;
        // Only fixtures whose bits change are refiltered: refiltering
        // touches the broad phase.
        const CategorySlot& bits = m_slots[slot];
        for (b2Fixture* f = body->GetFixtureList(); f != nullptr; f = f->GetNext())
            if (PhysicsFixtureCategory(f) != bits.category || PhysicsFixtureMask(f) != bits.mask)
                PhysicsSetFixtureBits(f, bits.category, bits.mask);
    }
}

namespace {

// The library takes no damping below 0.
float Damping(float value)
{
    // NaN is replaced first, so the comparison below has to deal only with ordinary negative
    // values.
    value = PhysicsFinite(value, 0.0f);
    if (value >= 0.0f) return value;
    b2relassert(false, L"damping >= 0.0f");
    return 0.0f;
}

}  // namespace

// Adds the fixture to the instance's body, making the body first if there is none. Returns the
// fixture's index, or -1 when an argument is null or the fixture has no shape. The offsets matter
// only for a new body.
int CPhysicsWorld::CreateBody(CPhysicsFixture* fixture, CInstance* instance, float offsetX, float offsetY)
{
    if (fixture == nullptr || instance == nullptr) return -1;
    fixture->Finalise(instance);
    if (fixture->Shape() == nullptr) {
        char message[1024];
        snprintf(message, sizeof message, "No fixture shape data present for %s\n", Object_Name(instance->i_objindex));
        Error_Show(message, true);
        return -1;
    }
    const int slot = BuildCollisionBits(instance->i_objindex);
    fixture->m_categoryBits = slot >= 0 ? m_slots[slot].category : 0;
    fixture->m_maskBits = slot >= 0 ? m_slots[slot].mask : 0;
    // A copy, so that the corrections below do not change the fixture's own definition, which can
    // be bound again.
    b2FixtureDef def = fixture->m_def;
    def.userData.pointer = PhysicsFilterBits(fixture->m_categoryBits, fixture->m_maskBits);
    // The material may come from object data as well as from the checked
    // built-ins; the library weighs a negative density too.
    def.friction = PhysicsFinite(def.friction, 0.2f);
    def.restitution = PhysicsFinite(def.restitution, 0.0f);
    def.density = PhysicsFinite(def.density, 0.0f);
    if (def.density < 0.0f) {
        b2relassert(false, L"density >= 0.0f");
        def.density = 0.0f;
    }

    CPhysicsObject* existing = instance->i_physicsobject;
    b2Body* owner = existing != nullptr ? existing->m_pBody : nullptr;
    // An existing body keeps its type. For a new one the fixture's density decides, as it stood
    // before correction, so a shape whose weight is refused below still gets a dynamic body.
    const bool dynamic = owner != nullptr ? owner->GetType() == b2_dynamicBody : fixture->m_def.density > 0.0f;
    // Box2D sums mass only for dynamic bodies, so other bodies need no check.
    if (dynamic && def.density > 0.0f) {
        const bool sound = owner != nullptr ? PhysicsBodyMassIsSound(owner, nullptr, 0.0f, def.shape, def.density)
                                            : PhysicsMassIsSound({{def.shape, def.density}});
        if (!sound) {
            // The fixture is bound without weight.
            b2relassert(false, L"m_I > 0.0f");
            def.density = 0.0f;
        }
    }

    if (owner != nullptr) {
        b2Fixture* made = owner->CreateFixture(&def);
        return existing->GetFixtureIndex(made);
    }

    b2BodyDef body;
    if (dynamic)
        body.type = b2_dynamicBody;
    else
        body.type = fixture->m_kinematic ? b2_kinematicBody : b2_staticBody;
    offsetX = PhysicsFinite(offsetX, 0.0f);
    offsetY = PhysicsFinite(offsetY, 0.0f);
    const float a = PhysicsFinite(instance->i_imageangle * -kDegToRad, 0.0f);
    b2Vec2 offset(offsetX, offsetY);
    ApplyVisualOffset(a, offset, offset);
    body.angle = a;
    // The instance's position minus the rotated offset, in metres. An instance at (24, 30) with an
    // offset of (4, 0), angle 0 and a scale of 0.1 gives a body at (2, 3).
    body.position.Set(PhysicsFinite((instance->i_x - offset.x) * m_scale, 0.0f),
                      PhysicsFinite((instance->i_y - offset.y) * m_scale, 0.0f));
    body.linearDamping = Damping(fixture->m_linearDamping);
    body.angularDamping = Damping(fixture->m_angularDamping);
    body.awake = fixture->m_awake;
    body.allowSleep = true;
    body.fixedRotation = false;
    body.bullet = false;
    body.enabled = true;
    body.gravityScale = 1.0f;
    body.userData.pointer = reinterpret_cast<uintptr_t>(instance);
    b2Body* made = m_pWorld->CreateBody(&body);
    b2Fixture* first = made->CreateFixture(&def);
    // Takes the offset unrotated, because the write-back turns it by the body's current angle each
    // time.
    auto* object = new CPhysicsObject(this, made, offsetX, offsetY, slot);
    // Must be set before the bits are refreshed below, as that loop skips bodies whose instance
    // has no physics object.
    instance->i_physicsobject = object;
    const int index = object->GetFixtureIndex(first);
    // BuildCollisionBits may have widened the masks of other slots, and bodies made earlier have
    // to learn of the new partner.
    UpdateInstantiatedShapesCollisionBits();
    return index;
}

void CPhysicsWorld::DestroyBody(CPhysicsObject* object)
{
    if (object == nullptr || object->m_pBody == nullptr) return;
    b2Body* body = object->m_pBody;
    // Joint records first, so that no id names a joint that went with the
    // body; then the pending contacts of its fixtures.
    // Deleting one joint can take a gear joint of the same list with it,
    // so the list is searched afresh after each deletion.
    for (bool again = true; again;) {
        again = false;
        for (b2JointEdge* edge = body->GetJointList(); edge != nullptr; edge = edge->next) {
            // Joints without a record in the joint table are passed over here and go with the body
            // in the library.
            if (CPhysicsJoint* record = CPhysicsJointFactory::FindJoint(edge->joint)) {
                DeleteJoint(record->m_id);
                again = true;
                break;
            }
        }
    }
    // Must come before the body is destroyed, or pending contact records would point at freed
    // fixtures when dispatch reads them.
    for (b2Fixture* f = body->GetFixtureList(); f != nullptr; f = f->GetNext()) InvalidateFixture(f);
    m_pWorld->DestroyBody(body);
    // Makes a second call for the same object return at the top.
    object->m_pBody = nullptr;
}

void CPhysicsWorld::DestroyBodies()
{
    if (Run_Room == nullptr) return;
    for (CInstance* i = Run_Room->m_Active.m_pFirst; i != nullptr; i = i->i_next) {
        CPhysicsObject* object = i->i_physicsobject;
        // The room's instances may hold bodies of another world; those are left alone.
        if (object == nullptr || object->m_pBody == nullptr || object->m_pBody->GetWorld() != m_pWorld) continue;
        delete object;
        i->i_physicsobject = nullptr;
    }
}

bool CPhysicsWorld::TestOverlap(CInstance* instance, CInstance* other, float x, float y, float angle)
{
    if (instance == nullptr || other == nullptr) return false;
    CPhysicsObject* a = instance->i_physicsobject;
    CPhysicsObject* b = other->i_physicsobject;
    if (a == nullptr || b == nullptr || a->m_pBody == nullptr || b->m_pBody == nullptr) return false;
    if (a->m_pBody->GetFixtureList() == nullptr) return false;
    // Tests the instance's fixtures as if its body stood at this pose, without moving it; the
    // other body is taken where it is. The pose goes straight into the library, so x and y are in
    // metres and angle in radians.
    const b2Transform at(b2Vec2(x, y), b2Rot(angle));
    for (b2Fixture* fa = a->m_pBody->GetFixtureList(); fa != nullptr; fa = fa->GetNext())
        for (b2Fixture* fb = b->m_pBody->GetFixtureList(); fb != nullptr; fb = fb->GetNext())
            if (b2TestOverlap(fa->GetShape(), 0, fb->GetShape(), 0, at, b->m_pBody->GetTransform())) return true;
    return false;
}

void CPhysicsWorld::DebugRender(unsigned flags)
{
    // The game's flag bits differ from the library's and are translated one by one: 3 draws shapes
    // and joints. Bits other than 1, 2, 4, 8 and 64 have no effect here.
    uint32_t library = 0;
    if (flags & 1) library |= b2Draw::e_shapeBit;
    if (flags & 2) library |= b2Draw::e_jointBit;
    if (flags & 8) library |= b2Draw::e_aabbBit;
    if (flags & 64) library |= b2Draw::e_pairBit;
    if (flags & 4) library |= b2Draw::e_centerOfMassBit;
    m_pDebugRender->SetFlags(library);
    m_pWorld->DebugDraw();
    m_pDebugRender->SetFlags(0);
}
