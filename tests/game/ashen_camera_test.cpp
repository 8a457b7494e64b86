// Ashen Drift's camera and music: the camera glides a fifth of the way to
// the player each step, one step behind, shakes on the player while the
// player is in pain and scrolls the four background layers by about a tenth
// of its movement, while only the view it shows is kept inside the room;
// M mutes the music.
#include <chrono>
#include <cmath>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "ashen/api.h"
#include "ashen/functions.h"
#include "ashen_game.h"
#include "audio/audio_engine.h"
#include "room/camera_manager.h"
#include "room/layer_manager.h"
#include "value/conversion.h"
#include "world/builtins_instance_commands.h"

namespace {

using namespace ashen;

// The music streams on a thread of its own, which starts it a little
// later: muted steps pause it again until it is paused.
bool PausedWithin(harness::HeadlessGame& game, int sound)
{
    for (int step = 0; step < 300 && !Audio_SoundIsPaused(sound); ++step) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        game.RunFrames(1);
    }
    return Audio_SoundIsPaused(sound);
}

class AshenCamera : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(ashen_test::StartAshen(m_game));
        ASSERT_EQ(m_game.RunFrames(2), 2);
        ASSERT_TRUE(ashen_test::GotoRoom(m_game, 4));
        ASSERT_EQ(ashen_test::InstancesOf(obj::o_camera).size(), 1u);
        ASSERT_EQ(ashen_test::InstancesOf(obj::o_player).size(), 1u);
        m_camera = ashen_test::InstancesOf(obj::o_camera)[0];
        m_player = ashen_test::InstancesOf(obj::o_player)[0];
    }

    // Puts the player somewhere on the floor, through the x setter.
    void MovePlayer(double x) { Set(m_player, bv::x, x); }

    harness::HeadlessGame m_game;
    CInstance* m_camera = nullptr;
    CInstance* m_player = nullptr;
};

// Where the view of the camera looks: its eye, from the view matrix.
qxVector3 ViewCentre(CInstance* camera)
{
    CCamera* view = g_CM.GetCamera(static_cast<int>(harness::Slot(camera, iv::camera)));
    return view == nullptr ? qxVector3{-1, -1, -1} : view->GetCamPos();
}

std::string Readout(CInstance* debug, int line)
{
    QXRValue& lines = zvl::SlotOf(debug, iv::debug_message);
    if (R(Call(debug, debug, fn::array_length_1d, {lines})) <= line) return "<no line>";
    const QXRValue text = Elem(lines, line);
    return KIND_RValue(&text) == VALUE_STRING ? QXGetString(&text, 0) : "<not a string>";
}

// The helper controller made the camera where the player starts, (160, 856).
// The camera glides as the game computes it, from its start and not from
// the room's edge, and everything taken from its position follows that:
// the audio listener, the background layers ((x - 160) / 10 for the back
// one, 0 at the start) and the debug readout (x less the game's width; the
// debug controller steps before the camera, so it reads the step before).
// Only the view shown is kept inside the 3200 x 1024 room: its centre
// stays 320 from the sides and 180 from the top and the bottom.
TEST_F(AshenCamera, GlidesFromItsStartWhileOnlyTheViewIsKeptInTheRoom)
{
    CInstance* debug = ashen_test::FirstOf(obj::o_debug);
    ASSERT_NE(debug, nullptr);
    CLayer* back = CLayerManager::GetLayerFromName(Run_Room, "layer_bg");
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(m_camera->i_x, 160);
    EXPECT_EQ(back->m_xoffset, 0);
    EXPECT_EQ(ViewCentre(m_camera).x, 320);

    MovePlayer(500);
    struct Step {
        double x;             // the camera's position
        double viewX;         // where the view looks
        const char* readout;  // the camera's position the step before, less 640
    } const steps[] = {
        {160, 320, "Camera view x: -480"},          // the target is still the start
        {228, 320, "Camera view x: -480"},          // a fifth of the way to 500
        {282.4, 320, "Camera view x: -412"},
        {325.92, 325.92, "Camera view x: -357.60"},  // past half a view: the view follows
        {360.736, 360.736, "Camera view x: -314.08"},
    };
    ASSERT_NE(g_pAudioListener, nullptr);
    for (const Step& step : steps) {
        SCOPED_TRACE(step.x);
        ASSERT_EQ(m_game.RunFrames(1), 1);
        EXPECT_NEAR(m_camera->i_x, step.x, 1e-3);
        EXPECT_NEAR(ViewCentre(m_camera).x, step.viewX, 1e-3);
        EXPECT_LE(ViewCentre(m_camera).y, 1024 - 180);
        EXPECT_EQ(g_pAudioListener->position[0], m_camera->i_x);
        EXPECT_EQ(g_pAudioListener->position[1], m_camera->i_y);
        EXPECT_EQ(g_pAudioListener->position[2], 0);
        EXPECT_FLOAT_EQ(back->m_xoffset, static_cast<float>((step.x - 160) / 10));
        EXPECT_EQ(Readout(debug, 3), step.readout);
    }

    // Toward the right wall: the camera follows the player past half a view
    // from the edge, and the view stops at the room's edge.
    MovePlayer(3150);
    for (int step = 0; step < 60; ++step) {
        ASSERT_EQ(m_game.RunFrames(1), 1);
        ASSERT_LE(ViewCentre(m_camera).x, 3200 - 320);
    }
    EXPECT_GT(m_camera->i_x, 3200 - 320);
    EXPECT_EQ(ViewCentre(m_camera).x, 3200 - 320);
    EXPECT_EQ(g_pAudioListener->position[0], m_camera->i_x);
}

// The four layers move by (x - xstart) / 10, / 9.75, / 9.5 and / 9.25.
TEST_F(AshenCamera, BackgroundLayersFollowAboutATenthOfTheCamera)
{
    MovePlayer(900);
    ASSERT_EQ(m_game.RunFrames(12), 12);
    const double moved = m_camera->i_x - 160;
    ASSERT_GT(moved, 300);
    const char* layers[] = {"layer_bg", "layer_asset_bg_back", "layer_asset_bg_middle", "layer_asset_bg_front"};
    const double divisors[] = {10, 9.75, 9.5, 9.25};
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(layers[i]);
        CLayer* layer = CLayerManager::GetLayerFromName(Run_Room, layers[i]);
        ASSERT_NE(layer, nullptr);
        EXPECT_FLOAT_EQ(layer->m_xoffset, static_cast<float>(moved / divisors[i]));
    }
}

// In pain (state 3) the camera sits on the player, off by a whole number
// from -5 to 5 on each axis, drawn anew every step.
TEST_F(AshenCamera, ShakesOnThePlayerWhileThePlayerIsInPain)
{
    MovePlayer(1200);
    ASSERT_EQ(m_game.RunFrames(30), 30);
    std::vector<double> offsets;
    ashen_test::EventHook hook(99, [&](CInstance* self, CInstance*) {  // o_camera's step
        if (self != m_camera) return;
        offsets.push_back(m_camera->i_x - m_player->i_x);
        // The camera itself sits on the player, even where the view is held
        // in by the floor.
        const double dy = m_camera->i_y - m_player->i_y;
        EXPECT_EQ(dy, static_cast<int>(dy));
        EXPECT_LE(std::abs(dy), 5);
    });
    for (int step = 0; step < 20; ++step) {
        harness::SetSlot(m_player, iv::current_state, 3);
        ASSERT_EQ(m_game.RunFrames(1), 1);
    }
    ASSERT_EQ(offsets.size(), 20u);
    for (double dx : offsets) {
        EXPECT_EQ(dx, static_cast<int>(dx));
        EXPECT_LE(std::abs(dx), 5);
    }
    EXPECT_GT(std::set<double>(offsets.begin(), offsets.end()).size(), 3u);
    EXPECT_EQ(harness::Slot(m_camera, iv::shaking), 1);
}

// A followed player that is gone leaves the camera gliding toward where the
// player last was, looking for a player again, instead of toward values
// that are not there.
TEST_F(AshenCamera, GlidesToWhereThePlayerWasWhenThePlayerIsGone)
{
    MovePlayer(700);
    ASSERT_EQ(m_game.RunFrames(5), 5);
    ASSERT_EQ(harness::Slot(m_camera, iv::x_to), 700);
    const double x = m_camera->i_x;
    DoDestroy(m_player, false);
    for (int step = 0; step < 3; ++step) zvl_Object_o_camera_Step_0(m_camera, m_camera);
    EXPECT_EQ(harness::Slot(m_camera, iv::follow), -4);
    EXPECT_EQ(harness::Slot(m_camera, iv::x_to), 700);
    EXPECT_NEAR(m_camera->i_x, 700 - (700 - x) * 0.8 * 0.8 * 0.8, 1e-3);
    EXPECT_TRUE(m_game.Running());
}

// M (77) mutes on the step it goes down, however long it is held, and
// pauses the music; pressed again it unmutes and resumes it.
TEST_F(AshenCamera, MTogglesMuteAndPausesTheMusic)
{
    ASSERT_EQ(ashen_test::InstancesOf(obj::o_music).size(), 1u);
    const int music = static_cast<int>(harness::GlobalSlot(gv::music));
    EXPECT_GE(music, 0);
    m_game.PressKey(m_game.Frame(), 77);
    m_game.ReleaseKey(m_game.Frame() + 4, 77);
    ASSERT_EQ(m_game.RunFrames(5), 5);
    EXPECT_EQ(harness::GlobalSlot(gv::mute), 1);
    EXPECT_TRUE(PausedWithin(m_game, music));

    m_game.PressKey(m_game.Frame(), 77);
    m_game.ReleaseKey(m_game.Frame() + 1, 77);
    ASSERT_EQ(m_game.RunFrames(2), 2);
    EXPECT_EQ(harness::GlobalSlot(gv::mute), 0);
    EXPECT_FALSE(Audio_SoundIsPaused(music));
}

}  // namespace
