// A game restart (room change -200) ends the running game before starting it
// again: what the ended game set for its drawing (text font and alignment,
// drawing colour and alpha) and its render states do not carry over.
#include <gtest/gtest.h>

#include "render/colour.h"
#include "draw/text_layout.h"
#include "headless_harness.h"
#include "render/render_states.h"
#include "config/room_change.h"
#include "startup_test_support.h"

namespace {

class GameRestart : public startup_test::HarnessFixture {};

TEST_F(GameRestart, TheTextStateAndDrawingColourStartAgain)
{
    harness::GameSetup setup;
    setup.json = R"({"header": {"room_order": [0]}, "objects": [{"name": "o"}],
                     "rooms": [{"name": "r0", "instances": [{"object": 0}]}]})";
    ASSERT_TRUE(m_game.Start(setup)) << m_game.Error();
    m_game.RunFrames(1);

    Graphics_Text::fontid = 3;
    Graphics_Text::halign = 2;
    Graphics_Text::valign = 1;
    Draw_Color = 0xFF3366CCu;
    Draw_Alpha = 40;
    g_States.SetRenderState(RS_AlphaBlendEnable, 0);

    New_Room = -200;
    m_game.RunFrames(1);
    ASSERT_TRUE(m_game.Running());
    EXPECT_EQ(Graphics_Text::fontid, -1);
    EXPECT_EQ(Graphics_Text::halign, 0);
    EXPECT_EQ(Graphics_Text::valign, 0);
    EXPECT_EQ(Draw_Color, 0xFF000000u);
    EXPECT_EQ(Draw_Alpha, 255);
    EXPECT_EQ(g_States.GetRenderState(RS_AlphaBlendEnable), 1);
}

}  // namespace
