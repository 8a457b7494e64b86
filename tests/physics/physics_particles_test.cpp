// The room world's particles in game units: group slots, the template,
// conversions, selections, and particle data written into buffers.
#include "physics/particles/physics_particles.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "data/buffer.h"
#include "data/buffer_table.h"
#include "value/conversion.h"
#include "value/rvalue.h"

namespace {

struct Particles : ::testing::Test {
    b2World world{b2Vec2(0.0f, 10.0f)};
    float scale = 0.1f;
    CPhysicsParticles p{&world, &scale};

    // A 2 x 2 box group (half extents in pixels) at (x, y).
    int Group(float x, float y, int user = 0) {
        p.BeginParticleGroup(0, 0, x, y, 0, 0, 0, 0, 0xFFFFFF, 1.0f, 1.0f, user);
        p.ParticleGroupBox(5, 5);
        return p.EndParticleGroup();
    }
    void TearDown() override { FreeAllIBuffers(); }
};

TEST_F(Particles, GroupSlotsGrowReuseAndFree) {
    p.System().SetRadius(0.5f);
    EXPECT_EQ(p.EndParticleGroup(), -1);  // no shape yet: no group
    EXPECT_EQ(Group(0, 0), 0);
    EXPECT_EQ(p.GroupTableLength(), 1);
    EXPECT_EQ(Group(100, 0), 1);
    EXPECT_EQ(p.GroupTableLength(), 3);
    EXPECT_EQ(Group(200, 0), 2);
    EXPECT_EQ(Group(300, 0), 3);
    EXPECT_EQ(p.GroupTableLength(), 6);
    p.DeleteParticleGroup(0);
    EXPECT_EQ(p.GetParticleGroupCount(0), 0);
    EXPECT_EQ(Group(0, 100), 0);
    const int joined = p.GetParticleGroupCount(0) + p.GetParticleGroupCount(2);
    p.JoinParticleGroups(0, 2);
    EXPECT_EQ(p.GetParticleGroupCount(0), joined);
    for (int slot : {2, -1, 6, 99}) {
        EXPECT_EQ(p.GetParticleGroupCount(slot), 0) << slot;
        EXPECT_EQ(p.GetParticleGroupMass(slot), 0.0f) << slot;
        EXPECT_EQ(p.GetParticleGroupCentreX(slot), 0.0f) << slot;
        EXPECT_EQ(p.GetParticleGroupFlags(slot), 0) << slot;
    }
}

TEST_F(Particles, AGroupEmptiedByRegionDeletionLeavesItsSlot) {
    p.System().SetRadius(0.5f);
    const int slot = Group(0, 0);
    ASSERT_GT(p.GetParticleGroupCount(slot), 0);
    p.DeleteParticleCircleRegion(0, 0, 100);
    p.Step(1.0f / 60.0f);  // the group is gone with its last particle
    EXPECT_EQ(p.GetParticleGroup(slot), nullptr);
    EXPECT_EQ(p.GetParticleGroupCentreX(slot), 0.0f);
    EXPECT_EQ(Group(0, 0), slot);
}

TEST_F(Particles, TemplateConversions) {
    p.BeginParticleGroup(3, 4, 10, 20, 90, 1, 2, 90, 0x332211, 0.5f, 2.0f, 7);
    const ParticleGroupDef& t = p.Template();
    EXPECT_NEAR(t.angle, -b2_pi / 2, 1e-6f);
    EXPECT_NEAR(t.angularVelocity, b2_pi / 2, 1e-6f);
    EXPECT_FLOAT_EQ(t.position.x, 1.0f);
    EXPECT_FLOAT_EQ(t.linearVelocity.y, 0.2f);
    EXPECT_EQ(t.colour.r, 0x11);
    EXPECT_EQ(t.colour.b, 0x33);
    EXPECT_EQ(t.colour.a, 127);
    EXPECT_EQ(t.flags, 3u);
    EXPECT_EQ(t.groupFlags, 4u);
    EXPECT_EQ(t.userData, 7);
    // A half extent of 0 counts as 1 pixel.
    p.ParticleGroupBox(0, 10);
    p.EndParticleGroup();
    auto* box = static_cast<const b2PolygonShape*>(p.TemplateShape());
    ASSERT_EQ(box->m_count, 4);
    for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR(std::fabs(box->m_vertices[i].x), 0.1f, 1e-6f) << i;
        EXPECT_NEAR(std::fabs(box->m_vertices[i].y), 1.0f, 1e-6f) << i;
    }
    // A ninth point is ignored; the hull of the eight is used.
    p.ParticleGroupPoly();
    for (int i = 0; i < 9; ++i) {
        const float a = static_cast<float>(i) * 2.0f * b2_pi / 8.0f + (i == 8 ? 0.3f : 0.0f);
        p.ParticleGroupAddPoint(100 * std::cos(a) * (i == 8 ? 3.0f : 1.0f), 100 * std::sin(a));
    }
    p.EndParticleGroup();
    auto* poly = static_cast<const b2PolygonShape*>(p.TemplateShape());
    EXPECT_EQ(poly->m_count, 8);
    for (int i = 0; i < poly->m_count; ++i) EXPECT_LT(poly->m_vertices[i].Length(), 10.01f);
    // Points on one line would stop the library: a 1 m box stands in.
    p.ParticleGroupPoly();
    for (int i = 0; i < 3; ++i) p.ParticleGroupAddPoint(static_cast<float>(i), static_cast<float>(i));
    EXPECT_GE(p.EndParticleGroup(), 0);
    EXPECT_EQ(static_cast<const b2PolygonShape*>(p.TemplateShape())->m_count, 4);
    // So does a point without a value.
    p.ParticleGroupPoly();
    p.ParticleGroupAddPoint(0, 0);
    p.ParticleGroupAddPoint(10, 0);
    p.ParticleGroupAddPoint(std::nanf(""), 10);
    EXPECT_GE(p.EndParticleGroup(), 0);
    EXPECT_EQ(static_cast<const b2PolygonShape*>(p.TemplateShape())->m_count, 4);
}

TEST_F(Particles, ParticleAlphaFlagsAndCategories) {
    struct Case {
        float alpha;
        int byte;
    };
    for (const Case c : {Case{1.0f, 255}, Case{0.5f, 127}, Case{0.0f, 0}}) {
        const int i = p.CreateParticle(0, 0, 0, 0, 0, 0, c.alpha, 0);
        EXPECT_EQ(p.System().GetColourBuffer()[i].a, c.byte) << c.alpha;
    }
    p.CreateParticle(0, 0, 0, 0, 0, 0, 1, 3);
    p.SetParticleCategoryFlags(3, 64);
    std::vector<uint32_t> flags(p.System().GetFlagsBuffer(), p.System().GetFlagsBuffer() + 4);
    EXPECT_EQ(flags, (std::vector<uint32_t>{0, 0, 0, 64}));
    p.SetParticleCategoryFlags(0, 32);
    flags.assign(p.System().GetFlagsBuffer(), p.System().GetFlagsBuffer() + 4);
    EXPECT_EQ(flags, (std::vector<uint32_t>{32, 32, 32, 32}));
    p.SetParticleFlags(4, 1);  // outside: ignored
    p.SetParticleFlags(-1, 1);
    p.SetParticleFlags(1, 8);
    EXPECT_EQ(p.System().GetFlagsBuffer()[1], 8u);
}

TEST_F(Particles, RegionDeletionInPixels) {
    for (int x = 0; x < 10; ++x) p.CreateParticle(0, static_cast<float>(x * 10), 0, 0, 0, 0, 1, 0);
    EXPECT_EQ(p.DeleteParticleCircleRegion(0, 0, 15), 2);      // x = 0, 10
    EXPECT_EQ(p.DeleteParticleBoxRegion(50, 0, 11, 5), 3);     // 40, 50, 60
    const float tri[] = {70, -10, 100, -10, 85, 20};           // 75 to 95 wide at y = 0
    p.DeleteParticlePolyRegion(tri, 3);                        // 80, 90
    p.Step(1.0f / 60.0f);
    std::vector<float> xs;
    for (int i = 0; i < p.System().GetParticleCount(); ++i) {
        xs.push_back(std::round(p.System().GetPositionBuffer()[i].x / scale));
    }
    EXPECT_EQ(xs, (std::vector<float>{20, 30, 70}));
}

// Reads back what a buffer holds at offset, as type.
double Peek(IBuffer* b, int offset, eBuffer_Type type) {
    RValue v;
    b->Peek(offset, type, &v);
    return REAL_RValue_Ex(&v);
}

TEST_F(Particles, DataRecordsFollowTheRequestBitsAndTheCursorReturns) {
    p.CreateParticle(1, 10, 20, 30, 40, 0x0000FF, 128.0f / 255.0f + 1e-4f, 5);
    p.CreateParticle(0, 11, 21, 0, 0, 0, 1, 6);
    p.CreateParticle(0, 12, 22, 0, 0, 0, 1, 7);
    IBuffer* b = GetIBuffer(CreateBuffer(64, eBuffer_Format_Grow, 1));
    b->Seek(eBuffer_Seek_Start, 4);
    p.GetParticleData(b, 2 | 16);
    EXPECT_EQ(b->Seek(eBuffer_Seek_Relative, 0), 4);
    for (int i = 0; i < 3; ++i) {
        const int at = 4 + 12 * i;
        EXPECT_NEAR(Peek(b, at, eBuffer_F32), 10 + i, 1e-4) << i;
        EXPECT_NEAR(Peek(b, at + 4, eBuffer_F32), 20 + i, 1e-4) << i;
        EXPECT_EQ(Peek(b, at + 8, eBuffer_S32), 5 + i) << i;
    }
    EXPECT_EQ(Peek(b, 40, eBuffer_S32), 0);  // nothing past the 36 bytes
    // Every field of one particle: flags, position, velocity, colour, user.
    IBuffer* one = GetIBuffer(CreateBuffer(1, eBuffer_Format_Grow, 1));
    p.GetParticleDataParticle(0, one, 31);
    EXPECT_EQ(Peek(one, 0, eBuffer_U32), 1);
    EXPECT_NEAR(Peek(one, 12, eBuffer_F32), 30, 1e-3);
    EXPECT_NEAR(Peek(one, 16, eBuffer_F32), 40, 1e-3);
    // Colour bytes (255, 0, 0, 128) in memory order.
    const int colour[] = {255, 0, 0, 128};
    for (int k = 0; k < 4; ++k) EXPECT_EQ(Peek(one, 20 + k, eBuffer_U8), colour[k]) << k;
    EXPECT_EQ(Peek(one, 24, eBuffer_S32), 5);
}

TEST_F(Particles, InvalidRangesWriteNothingAndLeaveTheCursor) {
    p.CreateParticle(0, 0, 0, 0, 0, 0, 1, 9);
    IBuffer* b = GetIBuffer(CreateBuffer(16, eBuffer_Format_Grow, 1));
    b->Seek(eBuffer_Seek_Start, 3);
    p.GetParticleDataParticle(1, b, 16);   // index = count
    p.GetParticleData(b, 16, 0, 2);        // end past the count
    p.GetParticleData(b, 16, -1, 0);
    p.GetParticleDataGroup(0, b, 16);      // no such slot
    p.GetParticleData(b, 0);               // nothing asked: only the seek back
    EXPECT_EQ(b->Seek(eBuffer_Seek_Relative, 0), 3);
    for (int at = 0; at < 16; at += 4) EXPECT_EQ(Peek(b, at, eBuffer_U32), 0) << at;
}

TEST_F(Particles, GroupDataAndQueriesInGameUnits) {
    p.System().SetRadius(0.1f);  // lattice stride 0.15 m
    p.CreateParticle(0, 0, 0, 0, 0, 0, 1, 1);  // a single particle before the group
    p.BeginParticleGroup(0, 0, 100, 50, 0, 20, 0, 0, 0, 1, 1, 2);
    p.ParticleGroupBox(4, 4);
    const int slot = p.EndParticleGroup();
    ASSERT_EQ(p.GetParticleGroupCount(slot), 25);  // -0.3 to 0.3 m each way inside +-0.4 m
    EXPECT_NEAR(p.GetParticleGroupX(slot), 100, 1e-3);
    EXPECT_NEAR(p.GetParticleGroupVelocityX(slot), 20, 1e-3);
    IBuffer* b = GetIBuffer(CreateBuffer(1, eBuffer_Format_Grow, 1));
    p.GetParticleDataGroup(slot, b, 16);
    EXPECT_EQ(Peek(b, 0, eBuffer_S32), 2);
}

}  // namespace
