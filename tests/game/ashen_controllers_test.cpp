// Ashen Drift's helper objects and draw controllers: what the helper
// controller makes, the controllers' view rectangle, lights following their
// owners, and the vertex formats, buffers, particle systems and surfaces of
// lights, blasts and controllers, which restarting the room must not pile
// up in the runner.
#include <memory>

#include "ashen/api.h"
#include "ashen_game.h"
#include "draw/particles.h"
#include "graphics_device.h"
#include "render/render_target.h"
#include "render/vertex_batch.h"
#include "render/vertex_buffer.h"
#include "config/room_change.h"
#include "room/room_commands.h"
#include "world/builtins_instance_commands.h"

namespace {

using namespace ashen;

// What the runner holds of the kinds the game makes.
struct Held {
    int formats = 0;
    int buffers = 0;
    int systems = 0;
    int types = 0;
    int surfaces = 0;
    bool operator==(const Held&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Held& h)
{
    return out << "formats " << h.formats << ", buffers " << h.buffers << ", particle systems " << h.systems
               << ", particle types " << h.types << ", surfaces " << h.surfaces;
}

Held HeldNow()
{
    Held held;
    // Ids are handed out from small numbers up; well past any this game uses.
    for (int id = 0; id < 4096; ++id) {
        held.formats += VertexFormatExists(VF_CustomBit | id) ? 1 : 0;
        held.buffers += GetBufferVertex(id) != nullptr ? 1 : 0;
        held.systems += ParticleSystem_Exists(id) ? 1 : 0;
        held.types += ParticleType_Exists(id) ? 1 : 0;
    }
    held.surfaces = GR_Surface_Count();
    return held;
}

class AshenControllers : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_device.open()) << m_device.console().Text();
        ASSERT_TRUE(ashen_test::StartAshen(m_game));
        ASSERT_EQ(m_game.RunFrames(2), 2);
        ASSERT_TRUE(ashen_test::GotoRoom(m_game, 4));
    }
    void TearDown() override { m_game.Stop(); }

    test_support::DeviceOn m_device{1280, 720};
    harness::HeadlessGame m_game;
};

// The camera, music, HUD, pause menu and the three controllers, once each,
// where the helper stands; each controller's view rectangle is a
// window-sized area centred on the camera.
TEST_F(AshenControllers, HelperMakesEachHelperOnceWhereItStands)
{
    ASSERT_EQ(ashen_test::InstancesOf(obj::o_helper_controller).size(), 1u);
    const CInstance* helper = ashen_test::InstancesOf(obj::o_helper_controller)[0];
    for (int object : {14, 15, 16, 17, 23, 24, 25}) {
        SCOPED_TRACE(object);
        const auto made = ashen_test::InstancesOf(object);
        ASSERT_EQ(made.size(), 1u);
        EXPECT_EQ(made[0]->i_x, helper->i_x);
        EXPECT_EQ(made[0]->i_y, helper->i_y);
    }
    ASSERT_EQ(m_game.RunFrames(3), 3);
    const CInstance* camera = ashen_test::InstancesOf(obj::o_camera)[0];
    for (int object : {23, 24, 25}) {
        SCOPED_TRACE(object);
        CInstance* controller = ashen_test::InstancesOf(object)[0];
        EXPECT_EQ(harness::Slot(controller, iv::camera_x), camera->i_x - 640);
        EXPECT_EQ(harness::Slot(controller, iv::camera_y), camera->i_y - 360);
        EXPECT_EQ(harness::Slot(controller, iv::camera_width), 1280);
        EXPECT_EQ(harness::Slot(controller, iv::camera_height), 720);
    }
    // The pop-up controller never needs a surface; the light controller
    // made one for the player's light.
    EXPECT_EQ(harness::Slot(ashen_test::InstancesOf(24)[0], iv::surf), -1);
    EXPECT_TRUE(GR_Surface_Exists(static_cast<int>(harness::Slot(ashen_test::InstancesOf(25)[0], iv::surf))));
}

// A light takes its owner's position every step; with no owner, (0, 0).
TEST_F(AshenControllers, LightsFollowTheirOwner)
{
    CInstance* player = ashen_test::InstancesOf(obj::o_player)[0];
    const int id = QXZVL_instance_create(50, 60, obj::o_light_source);
    CInstance* light = CInstance::ms_ID2Instance.Find(static_cast<uint32_t>(id));
    ASSERT_NE(light, nullptr);
    EXPECT_EQ(harness::Slot(light, iv::owner), -4);
    EXPECT_EQ(harness::Slot(light, iv::radius), 200);
    ASSERT_EQ(m_game.RunFrames(1), 1);
    EXPECT_EQ(light->i_x, 0);
    EXPECT_EQ(light->i_y, 0);
    harness::SetSlot(light, iv::owner, player->i_id);
    ASSERT_EQ(m_game.RunFrames(1), 1);
    EXPECT_EQ(light->i_x, player->i_x);
    EXPECT_EQ(light->i_y, player->i_y);
}

// Every restart makes the player's light (a vertex format and a buffer),
// the controllers' surfaces and, here, a particle blast (a system, a type
// and a surface) again; what the instances of the room before made is
// freed, so the runner holds the same after the fifth restart as after the
// first.
TEST_F(AshenControllers, RestartingTheRoomDoesNotPileUpWhatLightsAndBlastsMake)
{
    auto restart = [&] {
        Command_CurrentRoom(0);
        ASSERT_EQ(m_game.RunFrames(1), 1);
        ASSERT_EQ(Current_Room, 4);
        CInstance* player = ashen_test::InstancesOf(obj::o_player)[0];
        ASSERT_GE(QXZVL_instance_create(player->i_x, player->i_y - 40, obj::o_particle_blast), 0);
        ASSERT_EQ(m_game.RunFrames(3), 3);
    };
    restart();
    const Held first = HeldNow();
    EXPECT_GE(first.formats, 1);
    EXPECT_GE(first.systems, 1);
    EXPECT_GE(first.surfaces, 3);  // the application surface and the two controllers'
    for (int i = 0; i < 4; ++i) restart();
    EXPECT_EQ(HeldNow(), first);
    EXPECT_TRUE(m_game.Running());
}

}  // namespace
