// Ashen Drift's HUD: the pulse of its alpha follows the player's vitality,
// faster the lower it is, and stays a number at vitality 0 and below.
#include <cmath>

#include "ashen/functions.h"
#include "ashen_game.h"
#include "world/builtins_instance_commands.h"

namespace {

using namespace ashen;

class AshenHud : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(ashen_test::StartAshen(m_game));
        ASSERT_EQ(m_game.RunFrames(2), 2);
        ASSERT_TRUE(ashen_test::GotoRoom(m_game, 4));
        ASSERT_EQ(ashen_test::InstancesOf(obj::o_gui).size(), 1u);
        ASSERT_EQ(ashen_test::InstancesOf(obj::o_player).size(), 1u);
        m_gui = ashen_test::InstancesOf(obj::o_gui)[0];
        m_player = ashen_test::InstancesOf(obj::o_player)[0];
    }

    // One HUD step with the player's vitality at `share` of its maximum.
    void StepAt(double share)
    {
        harness::SetSlot(m_player, iv::vitality, share * harness::Slot(m_player, iv::vitality_max));
        zvl_Object_o_gui_Step_0(m_gui, m_gui);
    }

    harness::HeadlessGame m_game;
    CInstance* m_gui = nullptr;
    CInstance* m_player = nullptr;
};

// 0.005 a step at full vitality, 1 / share times that below; the pulse is
// shown from half the vitality down.
TEST_F(AshenHud, PulseRateGrowsAsVitalityFalls)
{
    struct Case {
        double share;
        double rate;
        double shown;
    } const cases[] = {{1, 0.005, 0}, {0.75, 0.005 / 0.75, 0}, {0.5 + 1e-6, 0.005 / (0.5 + 1e-6), 0},
                       {0.5, 0.01, 1},  {0.1, 0.05, 1},          {0.01, 0.5, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.share);
        StepAt(c.share);
        EXPECT_NEAR(harness::Slot(m_gui, iv::flash_time), c.rate, 1e-12);
        EXPECT_EQ(harness::Slot(m_gui, iv::flash_health), c.shown);
    }
}

// From 1 the alpha falls by the rate to 0, then rises again.
TEST_F(AshenHud, AlphaFallsToZeroThenRises)
{
    harness::SetSlot(m_gui, iv::alpha, 1);
    harness::SetSlot(m_gui, iv::flash, 0);
    StepAt(0.1);  // at 1: falling from here, 0.05 a step
    EXPECT_NEAR(harness::Slot(m_gui, iv::alpha), 0.95, 1e-12);
    for (int i = 0; i < 19; ++i) StepAt(0.1);
    EXPECT_NEAR(harness::Slot(m_gui, iv::alpha), 0, 1e-9);
    StepAt(0.1);
    StepAt(0.1);
    EXPECT_EQ(harness::Slot(m_gui, iv::flash), 0);
    EXPECT_GT(harness::Slot(m_gui, iv::alpha), 0);
}

// At or below 0 the rate would be infinite: the alpha would become
// infinite, then not a number. It swings between 0 and 1 instead.
TEST_F(AshenHud, AlphaStaysANumberAtVitalityZeroAndBelow)
{
    for (double share : {0.0, -0.1}) {
        SCOPED_TRACE(share);
        for (int i = 0; i < 6; ++i) {
            StepAt(share);
            const double alpha = harness::Slot(m_gui, iv::alpha);
            ASSERT_TRUE(std::isfinite(alpha)) << "step " << i;
            EXPECT_GE(alpha, -1);
            EXPECT_LE(alpha, 2);
            EXPECT_TRUE(std::isfinite(harness::Slot(m_gui, iv::flash_time)));
            EXPECT_EQ(harness::Slot(m_gui, iv::flash_health), 1);
        }
    }
}

// Without a player the HUD keeps its last rate and goes on pulsing.
TEST_F(AshenHud, KeepsPulsingWhenThePlayerIsGone)
{
    StepAt(0.1);
    const double alpha = harness::Slot(m_gui, iv::alpha);
    DoDestroy(m_player, false);
    zvl_Object_o_gui_Step_0(m_gui, m_gui);
    EXPECT_EQ(harness::Slot(m_gui, iv::player), -4);
    EXPECT_NEAR(harness::Slot(m_gui, iv::flash_time), 0.05, 1e-12);
    EXPECT_EQ(harness::Slot(m_gui, iv::flash_health), 1);
    EXPECT_NEAR(std::abs(harness::Slot(m_gui, iv::alpha) - alpha), 0.05, 1e-12);
    EXPECT_TRUE(m_game.Running());
}

}  // namespace
