// Ashen Drift's damage numbers: a pop-up's size from its damage, its blink
// and its fade, its rise while the pop-up controller draws it, and the
// debug block that fades out on its own.
#include <cmath>
#include <memory>
#include <vector>

#include "ashen_game.h"
#include "ashen_picture.h"
#include "world/builtins_instance_commands.h"

namespace {

using namespace ashen;

CInstance* Created(int object, float x, float y)
{
    const int id = QXZVL_instance_create(x, y, object);
    return id < 0 ? nullptr : CInstance::ms_ID2Instance.Find(static_cast<uint32_t>(id));
}

bool Alive(int id)
{
    CInstance* instance = CInstance::ms_ID2Instance.Find(static_cast<uint32_t>(id));
    return instance != nullptr && instance->i_marked == 0;
}

// A game past its set-up room, in the room it hands over to.
class AshenPopup : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(ashen_test::StartAshen(m_game));
        ASSERT_EQ(m_game.RunFrames(2), 2);
    }

    harness::HeadlessGame m_game;
};

// Damage / damage_size_max * size_cap, kept between size_base (0.2) and
// size_cap (2); the scale then eases a fifth of the way there per step.
TEST_F(AshenPopup, SizeFollowsTheDamageBetweenItsBaseAndItsCap)
{
    struct Case {
        double damage;
        double target;
    } const cases[] = {{10, 0.2}, {50, 0.5}, {200, 2}, {400, 2}, {0, 0.2}, {-30, 0.2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.damage);
        CInstance* popup = Created(obj::o_damage_popup, 300, 300);
        ASSERT_NE(popup, nullptr);
        EXPECT_EQ(harness::Slot(popup, iv::size), 0.2);
        harness::SetSlot(popup, iv::damage, c.damage);
        ASSERT_EQ(m_game.RunFrames(1), 1);
        EXPECT_DOUBLE_EQ(harness::Slot(popup, iv::size_target), c.target);
        EXPECT_DOUBLE_EQ(harness::Slot(popup, iv::size), 0.2 + (c.target - 0.2) * 0.2);
        EXPECT_EQ(harness::Slot(popup, iv::starting), 0);
    }
}

// At 60 steps a second the blink alarm is 2 steps: armed in the first
// step, it fires in the third, and is armed again in the step after each
// firing, so the flash flips in steps 3, 6, 9 ... A second after its
// creation the pop-up fades by 0.05 a step, and it goes in the 21st fading
// step, the 20th leaving only a rounding residue.
TEST_F(AshenPopup, BlinksOnItsAlarmAndFadesOutAfterASecond)
{
    CInstance* popup = Created(obj::o_damage_popup, 300, 300);
    ASSERT_NE(popup, nullptr);
    const int id = popup->i_id;
    const double x = popup->i_x;
    EXPECT_NEAR(x, 300, 5);
    EXPECT_EQ(harness::Slot(popup, iv::flash_time), 2);

    std::vector<double> flash;
    for (int step = 1; step <= 9; ++step) {
        ASSERT_EQ(m_game.RunFrames(1), 1);
        flash.push_back(harness::Slot(popup, iv::flash));
    }
    EXPECT_EQ(flash, (std::vector<double>{0, 0, 1, 1, 1, 0, 0, 0, 1}));

    ASSERT_EQ(m_game.RunFrames(59 - 9), 59 - 9);
    EXPECT_EQ(harness::Slot(popup, iv::alpha), 1);
    EXPECT_EQ(harness::Slot(popup, iv::fade), 0);
    ASSERT_EQ(m_game.RunFrames(1), 1);  // step 60
    EXPECT_EQ(harness::Slot(popup, iv::fade), 1);
    EXPECT_DOUBLE_EQ(harness::Slot(popup, iv::alpha), 0.95);
    ASSERT_EQ(m_game.RunFrames(19), 19);  // step 79: the 20th fading step
    ASSERT_TRUE(Alive(id));
    EXPECT_NEAR(harness::Slot(popup, iv::alpha), 0, 1e-12);
    EXPECT_EQ(popup->i_x, x);  // placed once, at creation
    ASSERT_EQ(m_game.RunFrames(1), 1);
    EXPECT_FALSE(Alive(id));
}

// The debug block fades by 0.01 a step and goes on its 101st.
TEST_F(AshenPopup, DebugBlockFadesOutInAHundredSteps)
{
    CInstance* block = Created(obj::o_damage_popup_debug, 300, 300);
    ASSERT_NE(block, nullptr);
    const int id = block->i_id;
    EXPECT_LE(std::abs(block->i_x - 300), 20);
    EXPECT_LE(std::abs(block->i_y - 300), 20);
    ASSERT_EQ(m_game.RunFrames(100), 100);
    ASSERT_TRUE(Alive(id));
    EXPECT_NEAR(harness::Slot(block, iv::alpha), 0, 1e-12);
    ASSERT_EQ(m_game.RunFrames(1), 1);
    EXPECT_FALSE(Alive(id));
}

// In the playing room the pop-up controller draws every pop-up each frame
// and lifts it a pixel each time: with the step easing it a tenth of the
// way to 20 pixels above its start, it settles 30 pixels above it.
TEST(AshenPopupDrawn, RisesAPixelEachFrameItIsDrawn)
{
    ashen_test::AshenDevice device(1280, 720);
    ASSERT_TRUE(device.open()) << device.console().Text();
    harness::HeadlessGame game;
    ASSERT_TRUE(ashen_test::StartAshen(game));
    ASSERT_EQ(game.RunFrames(2), 2);
    ASSERT_TRUE(ashen_test::GotoRoom(game, 4));
    ASSERT_EQ(ashen_test::InstancesOf(obj::o_popup_controller).size(), 1u);

    CInstance* popup = Created(obj::o_damage_popup, 600, 700);
    ASSERT_NE(popup, nullptr);
    harness::SetSlot(popup, iv::damage, 250);
    ASSERT_EQ(game.RunFrames(1), 1);
    // Drawn once: eased a tenth of the 20 pixels, then lifted one.
    EXPECT_DOUBLE_EQ(popup->i_y, 700 - 2.0 - 1.0);
    ASSERT_EQ(game.RunFrames(78), 78);
    EXPECT_NEAR(popup->i_y, 700 - 30, 0.05);
    // A large hit blinks white and red.
    EXPECT_EQ(harness::Slot(popup, iv::flash_color), harness::Slot(popup, iv::flash) > 0.5 ? 16777215 : 255);
    game.Stop();
}

}  // namespace
