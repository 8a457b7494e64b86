// The physics world's own arithmetic, without a game: the sub-steps of a
// game step, the visual offset, gravity waking sleepers, the 32-bit
// category filter, the contact stack's merge and manifold limit, room-copy
// worlds and the joint values against bodies in a bare world.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "physics/physics_joint.h"
#include "physics/physics_object.h"
#include "physics/physics_world.h"

namespace {

// Records the length of every sub-step.
struct StepLog : CPhysicsParticleHook {
    std::vector<float>* steps;
    explicit StepLog(std::vector<float>* s) : steps(s) {}
    void Step(CPhysicsWorld&, float dt) override { steps->push_back(dt); }
};

TEST(PhysicsWorldStep, SubStepsOfOneGameStep)
{
    struct Case {
        int updateSpeed;
        int fps;
        std::vector<float> steps;
    };
    const Case cases[] = {
        {60, 60, {1.0f / 60}},
        {120, 60, {1.0f / 120, 1.0f / 120}},
        {60, 30, {1.0f / 60, 1.0f / 60}},
        {30, 60, {0.5f / 30}},
        {45, 60, {0.75f / 45}},
        {50, 30, {1.0f / 50, (50.0f / 30 - 1) / 50}},
        {0, 60, {}},
        {60, 0, {}},
    };
    for (const Case& c : cases) {
        CPhysicsWorld world(0.1f, c.updateSpeed);
        std::vector<float> steps;
        world.SetParticleHook(std::make_unique<StepLog>(&steps));
        world.Update(c.fps, false);
        ASSERT_EQ(steps.size(), c.steps.size()) << c.updateSpeed << " at " << c.fps;
        for (size_t i = 0; i < steps.size(); ++i) EXPECT_NEAR(steps[i], c.steps[i], 1e-7) << c.updateSpeed;
    }
}

// An update speed far above the game's rate still ends the game step: the
// sub-steps are capped and share out the step's time between them.
TEST(PhysicsWorldStep, HugeUpdateSpeedIsCappedAndKeepsTheStepTime)
{
    for (int speed : {2000000000, 60 * (CPhysicsWorld::kMaxSubSteps + 1)}) {
        CPhysicsWorld world(0.1f, speed);
        std::vector<float> steps;
        world.SetParticleHook(std::make_unique<StepLog>(&steps));
        world.Update(60, false);
        ASSERT_EQ(steps.size(), static_cast<size_t>(CPhysicsWorld::kMaxSubSteps)) << speed;
        double total = 0;
        for (float dt : steps) total += dt;
        EXPECT_NEAR(total, 1.0 / 60, 1e-6) << speed;
    }
    // Just under the cap the steps keep their length.
    CPhysicsWorld world(0.1f, 60 * CPhysicsWorld::kMaxSubSteps);
    std::vector<float> steps;
    world.SetParticleHook(std::make_unique<StepLog>(&steps));
    world.Update(60, false);
    ASSERT_EQ(steps.size(), static_cast<size_t>(CPhysicsWorld::kMaxSubSteps));
    EXPECT_FLOAT_EQ(steps.front(), 1.0f / (60 * CPhysicsWorld::kMaxSubSteps));
}

TEST(PhysicsWorldStep, PausedWorldDoesNotStep)
{
    CPhysicsWorld world(0.1f, 60);
    std::vector<float> steps;
    world.SetParticleHook(std::make_unique<StepLog>(&steps));
    world.m_paused = true;
    world.Update(60, false);
    EXPECT_TRUE(steps.empty());
}

TEST(PhysicsWorldStep, VisualOffsetTurnsWithTheBody)
{
    b2Vec2 out;
    CPhysicsWorld::ApplyVisualOffset(1.5707964f, b2Vec2(10.0f, 0.0f), out);
    EXPECT_NEAR(out.x, 0.0f, 1e-5);
    EXPECT_NEAR(out.y, 10.0f, 1e-5);
    CPhysicsWorld::ApplyVisualOffset(0.3f, b2Vec2(0.0f, 0.0f), out);
    EXPECT_EQ(out.x, 0.0f);
    EXPECT_EQ(out.y, 0.0f);
}

TEST(PhysicsWorldStep, GravityWakesOnlySleepingDynamicBodies)
{
    CPhysicsWorld world(0.1f, 60);
    b2World* w = world.World();
    b2BodyDef def;
    def.awake = false;
    def.type = b2_dynamicBody;
    b2Body* dynamic = w->CreateBody(&def);
    def.type = b2_kinematicBody;
    b2Body* kinematic = w->CreateBody(&def);
    b2CircleShape circle;
    circle.m_radius = 1.0f;
    dynamic->CreateFixture(&circle, 1.0f);
    dynamic->SetAwake(false);
    kinematic->SetAwake(false);

    world.SetGravity(0.0f, 0.0f);
    EXPECT_FALSE(dynamic->IsAwake());
    world.SetGravity(0.0f, 5.0f);
    EXPECT_TRUE(dynamic->IsAwake());
    EXPECT_FALSE(kinematic->IsAwake());
    EXPECT_EQ(w->GetGravity().y, 5.0f);
}

TEST(PhysicsWorldStep, RoomCopyTakesTheSettingsAndNoBodies)
{
    CPhysicsWorld source(0.05f, 45);
    source.m_iterations = 4;
    source.m_paused = true;
    source.SetGravity(1.0f, 2.0f);
    b2BodyDef def;
    source.World()->CreateBody(&def);
    source.m_slots[3] = {7, 8, 8};

    CPhysicsWorld copy(&source);
    EXPECT_EQ(copy.m_scale, 0.05f);
    EXPECT_EQ(copy.m_updateSpeed, 45);
    EXPECT_EQ(copy.m_iterations, 4);
    EXPECT_FALSE(copy.m_paused);
    EXPECT_EQ(copy.World()->GetGravity().x, 1.0f);
    EXPECT_EQ(copy.World()->GetGravity().y, 2.0f);
    EXPECT_EQ(copy.World()->GetBodyCount(), 0);
    EXPECT_EQ(copy.m_slots[3].object, -1);
}

// Two library fixtures with the given 32-bit bits and group indexes.
bool Collide(uint32_t catA, uint32_t maskA, int16_t groupA, uint32_t catB, uint32_t maskB, int16_t groupB)
{
    b2World world(b2Vec2(0, 0));
    b2BodyDef def;
    b2Body* a = world.CreateBody(&def);
    b2Body* b = world.CreateBody(&def);
    b2CircleShape circle;
    circle.m_radius = 1.0f;
    b2FixtureDef fd;
    fd.shape = &circle;
    fd.filter.groupIndex = groupA;
    fd.userData.pointer = PhysicsFilterBits(catA, maskA);
    b2Fixture* fa = a->CreateFixture(&fd);
    fd.filter.groupIndex = groupB;
    fd.userData.pointer = PhysicsFilterBits(catB, maskB);
    b2Fixture* fb = b->CreateFixture(&fd);
    CRunnerContactFilter filter;
    return filter.ShouldCollide(fa, fb);
}

TEST(PhysicsFilter, ThirtyTwoBitCategoriesAndGroups)
{
    struct Case {
        const char* name;
        uint32_t catA, maskA;
        int16_t groupA;
        uint32_t catB, maskB;
        int16_t groupB;
        bool collide;
    };
    const Case cases[] = {
        {"categories above bit 16 that accept each other", 1u << 20, 1u << 31, 0, 1u << 31, 1u << 20, 0, true},
        {"only one side accepts", 1u << 20, 1u << 31, 0, 1u << 31, 1u << 4, 0, false},
        {"bits that a 16-bit filter would keep", 1u << 20, 1u << 4, 0, 1u << 4, 1u << 20, 0, true},
        {"no slot: category and mask 0", 0, 0, 0, 1, 0xFFFF, 0, false},
        {"same positive group overrides the masks", 0, 0, 3, 0, 0, 3, true},
        {"same negative group never collides", 1, 1, -2, 1, 1, -2, false},
        {"different groups fall back to the masks", 1, 2, 3, 2, 1, 4, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Collide(c.catA, c.maskA, c.groupA, c.catB, c.maskB, c.groupB), c.collide) << c.name;
}

// Two overlapping solid boxes whose contact is pushed by hand.
struct TouchingBoxes {
    b2World world{b2Vec2(0, 0)};
    b2Body* a;
    b2Body* b;
    TouchingBoxes()
    {
        b2BodyDef def;
        def.type = b2_dynamicBody;
        a = world.CreateBody(&def);
        def.position.Set(0.0f, 0.9f);
        b = world.CreateBody(&def);
        b2PolygonShape box;
        box.SetAsBox(0.5f, 0.5f);
        b2FixtureDef fd;
        fd.shape = &box;
        fd.density = 1.0f;
        fd.userData.pointer = PhysicsFilterBits(1, 1);
        a->CreateFixture(&fd);
        b->CreateFixture(&fd);
        world.Step(1.0f / 60, 1, 1);  // makes the contact and its manifold
    }
    b2Contact* Contact() { return world.GetContactList(); }
};

TEST(PhysicsContacts, OneRecordPerPairWithUpToEightManifolds)
{
    TouchingBoxes boxes;
    ASSERT_NE(boxes.Contact(), nullptr);
    ContactsStack stack;
    for (int i = 0; i < 10; ++i) stack.Push(boxes.Contact());
    ASSERT_EQ(stack.Count(), 1);
    EXPECT_EQ(stack.At(0).manifoldCount, 8);
    // The normal points from fixture A to fixture B, in metres.
    const float ny = stack.At(0).world[0].normalY;
    EXPECT_NEAR(std::fabs(ny), 1.0f, 1e-5);
    PhysicsContactRecord* popped = stack.Pop();
    ASSERT_NE(popped, nullptr);
    EXPECT_EQ(popped->manifoldCount, 8);
    EXPECT_EQ(stack.Pop(), nullptr);
}

TEST(PhysicsContacts, RecordsPopLastPushedFirstAndGrow)
{
    TouchingBoxes first, second;
    ContactsStack stack;
    for (int i = 0; i < 12; ++i) stack.Push(i % 2 == 0 ? first.Contact() : second.Contact());
    ASSERT_EQ(stack.Count(), 2);
    EXPECT_EQ(stack.Pop()->fixtureA, second.Contact()->GetFixtureA());
    EXPECT_EQ(stack.Pop()->fixtureA, first.Contact()->GetFixtureA());
}

TEST(PhysicsContacts, InvalidatedFixturesLeaveTheirRecords)
{
    CPhysicsWorld world(0.1f, 60);
    TouchingBoxes boxes;
    world.RegisterContactResult(boxes.Contact());
    world.InvalidateFixture(boxes.Contact()->GetFixtureB());
    ASSERT_EQ(world.Contacts().Count(), 1);
    EXPECT_NE(world.Contacts().At(0).fixtureA, nullptr);
    EXPECT_EQ(world.Contacts().At(0).fixtureB, nullptr);
    world.DispatchContactEvents();  // skipped: nothing to raise, nothing left
    EXPECT_EQ(world.Contacts().Count(), 0);
}

}  // namespace
