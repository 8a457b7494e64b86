// Particle systems in running games: in rooms without layers they are drawn
// between the instances by depth; in layer rooms each system is drawn by an
// element of a layer, and systems made for a layer without the persistent
// flag end with the room.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "startup_test_support.h"
#include "draw/particles.h"
#include "draw/primitives.h"
#include "graphics_device.h"
#include "green_particle.h"
#include "headless_harness.h"
#include "room/layer_manager.h"
#include "room/room.h"
#include "config/room_change.h"
#include "value/game_format.h"

namespace {

// A red rectangle over the whole 64 x 64 room.
void DrawRed(CInstance*, CInstance*)
{
    GR_Draw_Rectangle_Ext(0, 0, 63, 63, 0x0000FF, 0x0000FF, 0x0000FF, 0x0000FF, false);
}

float s_systemDepth = 0.0f;

// Room start: one system at s_systemDepth with one green 32 x 32 square
// particle at the centre.
void MakeSystem(CInstance*, CInstance*) { test_support::MakeGreenSquareParticle(32, 32, s_systemDepth); }

class ParticleRooms : public startup_test::StartupFixture {
protected:
    void TearDown() override
    {
        m_game.Stop();
        m_device.reset();
        StartupFixture::TearDown();
    }
    std::unique_ptr<test_support::DeviceOn> m_device;
    harness::HeadlessGame m_game;
};

// A system in front of the instance (lower depth) shows over it, one
// behind does not.
TEST_F(ParticleRooms, RoomsWithoutLayersDrawSystemsBetweenInstancesByDepth)
{
    struct Case {
        float depth;
        uint32_t centre;  // RGBA bytes packed as 0xAABBGGRR
    };
    const Case cases[] = {{-10.0f, 0xFF00FF00u}, {10.0f, 0xFF0000FFu}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.depth);
        m_device = std::make_unique<test_support::DeviceOn>(64, 64);
        ASSERT_TRUE(m_device->open()) << m_device->console().Text();
        s_systemDepth = c.depth;
        harness::GameSetup setup;
        setup.json = R"({"header": {"room_order": [0], "generation": 1, "window": {"width": 64, "height": 64}},
            "options": {"interpolate": false},
            "objects": [{"name": "red", "depth": 0, "events": [{"type": 7, "number": 4, "code": 1},
                                                            {"type": 8, "number": 0, "code": 0}]}],
            "rooms": [{"name": "r", "width": 64, "height": 64,
                       "instances": [{"x": 0, "y": 0, "object": 0}]}]})";
        setup.code = {{"red", DrawRed}, {"system", MakeSystem}};
        ASSERT_TRUE(m_game.Start(setup)) << m_game.Error();
        ASSERT_EQ(m_game.RunFrames(1), 1);
        auto pixel = [&](int x, int y) { return m_device->gl().ReadPixel(x, 63 - y); };
        EXPECT_EQ(pixel(32, 32), c.centre);
        EXPECT_EQ(pixel(4, 4), 0xFF0000FFu);
        m_game.Stop();
        m_device.reset();
    }
}

int s_made[3] = {-2, -2, -2};

// In the first room: a plain system, a system on layer 7 without the
// persistent flag, and one on a layer the room lacks.
void MakeLayerSystems(CInstance*, CInstance*)
{
    s_made[0] = ParticleSystem_Create(-1, true);
    s_made[1] = ParticleSystem_Create(7, false);
    s_made[2] = ParticleSystem_Create(99, false);
}

void GoToNextRoom(CInstance*, CInstance*) { New_Room = 1; }

TEST_F(ParticleRooms, LayerRoomsGiveSystemsElementsAndEndTheOnesMadeForALayer)
{
    harness::GameSetup setup;
    setup.json = R"({"header": {"room_order": [0, 1]},
        "objects": [{"name": "maker", "events": [{"type": 0, "number": 0, "code": 0},
                                                 {"type": 3, "number": 0, "code": 1}]}],
        "rooms": [{"name": "a", "width": 64, "height": 64,
                   "instances": [{"x": 0, "y": 0, "object": 0, "id": 100001}],
                   "layers": [{"name": "things", "id": 7, "type": "instances", "depth": 100,
                               "instances": [100001]}]},
                  {"name": "b", "width": 64, "height": 64,
                   "layers": [{"name": "other", "id": 8, "type": "none", "depth": 50}]}]})";
    setup.code = {{"make", MakeLayerSystems}, {"next", GoToNextRoom}};
    ASSERT_TRUE(m_game.Start(setup)) << m_game.Error();
    ASSERT_TRUE(g_isOrvex);
    ASSERT_GE(s_made[0], 0);
    ASSERT_GE(s_made[1], 0);
    EXPECT_EQ(s_made[2], -1);
    EXPECT_EQ(partsystems.size(), 2u);  // the failed one made nothing

    // Room a: the plain system sits on the dynamic layer of depth 0, the
    // other on layer 7 with that layer's depth.
    const RParticleSystem* plain = ParticleSystem_Data(s_made[0]);
    const RParticleSystem* onLayer = ParticleSystem_Data(s_made[1]);
    CLayer* layer = nullptr;
    ASSERT_NE(CLayerManager::GetElementFromID(Run_Room, plain->elementId, &layer), nullptr);
    EXPECT_EQ(layer->m_depth, 0);
    EXPECT_TRUE(layer->m_dynamic);
    ASSERT_NE(CLayerManager::GetElementFromID(Run_Room, onLayer->elementId, &layer), nullptr);
    EXPECT_EQ(layer->m_id, 7);
    EXPECT_EQ(ParticleSystem_GetLayer(s_made[1]), 7);
    EXPECT_FLOAT_EQ(onLayer->depth, 100.0f);

    // Room b: the layer system ended with room a; the plain one has a new
    // element in the new room.
    ASSERT_EQ(m_game.RunFrames(2), 2);
    ASSERT_EQ(Current_Room, 1);
    EXPECT_FALSE(ParticleSystem_Exists(s_made[1]));
    ASSERT_TRUE(ParticleSystem_Exists(s_made[0]));
    EXPECT_NE(CLayerManager::GetElementFromID(Run_Room, ParticleSystem_Data(s_made[0])->elementId), nullptr);
}

}  // namespace
