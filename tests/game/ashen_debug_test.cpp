// Ashen Drift's debug side in the real game: the debug keys toggle their
// flags and rebuild the readouts, the help text names the real jump key,
// F2 restarts the room with the score cleared, and every fighter keeps its
// readout lines; sign_test against hand-computed cross products.
#include <string>
#include <vector>

#include "ashen/api.h"
#include "ashen_game.h"
#include "ashen_picture.h"
#include "diag/graphics_perf.h"
#include "graphics_device.h"
#include "value/conversion.h"
#include "value/random.h"
#include "world/instance_commands.h"

namespace {

using namespace ashen;
using ashen_test::FirstOf;

constexpr int kEnter = 13;
constexpr int kF1 = 112;
constexpr int kF2 = 113;
constexpr int kF3 = 114;
constexpr int kT = 84;

std::string TextOf(const QXRValue& value)
{
    if (KIND_RValue(&value) != VALUE_STRING) return "<not a string>";
    return QXGetString(&value, 0);
}

// Element k of an array held in slot `slot` of an instance, as text.
std::string ElementText(CInstance* instance, int slot, int k)
{
    return TextOf(Elem(zvl::SlotOf(instance, slot), k));
}

class AshenDebug : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(ashen_test::StartAshen(game));
        game.RunFrames(1);
        game.PressKey(game.Frame(), kEnter);
        game.ReleaseKey(game.Frame() + 1, kEnter);
        game.RunFrames(4);
        ASSERT_EQ(Current_Room, 4);
        debug = FirstOf(obj::o_debug);
        ASSERT_NE(debug, nullptr);
    }

    void Press(int key)
    {
        game.PressKey(game.Frame(), key);
        game.ReleaseKey(game.Frame() + 1, key);
    }

    harness::HeadlessGame game;
    CInstance* debug = nullptr;
};

TEST_F(AshenDebug, HelpTextNamesTheUpArrowForJumping)
{
    QXRValue& help = zvl::SlotOf(debug, iv::helper_text);
    EXPECT_EQ(R(Call(debug, debug, fn::array_length_1d, {help})), 12);
    EXPECT_EQ(ElementText(debug, iv::helper_text, 0), "F1 - Toggle Debug Info");
    EXPECT_EQ(ElementText(debug, iv::helper_text, 3), "");
    EXPECT_EQ(ElementText(debug, iv::helper_text, 8), "Jump: UP ARROW");
    EXPECT_EQ(ElementText(debug, iv::helper_text, 11), "Special: S");
}

TEST_F(AshenDebug, KeysInOneStepToggleTheirFlagsAndTheReadoutFollows)
{
    EXPECT_EQ(game.GlobalReal("debug"), 0);
    EXPECT_EQ(ElementText(debug, iv::debug_message, 1), "GODMODE: INACTIVE");
    Press(kF1);
    game.PressKey(game.Frame(), kT);
    game.PressKey(game.Frame(), kF3);
    // The debug controller steps before the camera: its readout is the
    // camera's position as the step began.
    CInstance* camera = FirstOf(obj::o_camera);
    ASSERT_NE(camera, nullptr);
    const double cameraX = camera->i_x;
    const double cameraY = camera->i_y;
    game.RunFrames(1);
    EXPECT_EQ(game.GlobalReal("debug"), 1);
    EXPECT_EQ(game.GlobalReal("text"), 1);
    EXPECT_EQ(game.GlobalReal("godmode"), 1);
    EXPECT_EQ(game.GlobalReal("hitboxes"), 0);
    EXPECT_EQ(ElementText(debug, iv::debug_message, 1), "GODMODE: ACTIVE");
    EXPECT_EQ(ElementText(debug, iv::debug_message, 0).rfind("FPS: ", 0), 0u);

    // The camera lines: the camera's position less the game's size.
    const QXRValue cy = Call(debug, debug, fn::string, {cameraY - game.GlobalReal("game_height")});
    const QXRValue cx = Call(debug, debug, fn::string, {cameraX - game.GlobalReal("game_width")});
    EXPECT_EQ(ElementText(debug, iv::debug_message, 2), "Camera view y: " + TextOf(cy));
    EXPECT_EQ(ElementText(debug, iv::debug_message, 3), "Camera view x: " + TextOf(cx));

    // A godmode of 0.7 reads INACTIVE (truncated) yet toggles as true.
    harness::SetGlobalSlot(gv::godmode, 0.7);
    game.ReleaseKey(game.Frame(), kT);
    game.ReleaseKey(game.Frame(), kF3);
    game.RunFrames(1);
    EXPECT_EQ(ElementText(debug, iv::debug_message, 1), "GODMODE: INACTIVE");
    Press(kF3);
    game.RunFrames(1);
    EXPECT_EQ(game.GlobalReal("godmode"), 0);
}

TEST_F(AshenDebug, WithoutACameraTheReadoutSaysSoAndTheGameGoesOn)
{
    CInstance* camera = FirstOf(obj::o_camera);
    ASSERT_NE(camera, nullptr);
    Command_Destroy(camera);
    game.RunFrames(1);
    EXPECT_TRUE(game.Running());
    EXPECT_EQ(ElementText(debug, iv::debug_message, 2), "Camera view y: undefined");
    EXPECT_EQ(ElementText(debug, iv::debug_message, 3), "Camera view x: undefined");
}

TEST_F(AshenDebug, F2RestartsTheRoomWithTheScoreCleared)
{
    Set(debug, bv::score, 300);
    // A mark the room's rebuild wipes: the new controller's Create sets it again.
    harness::SetSlot(debug, iv::key_text, 0);
    Press(kF2);
    game.RunFrames(1);
    EXPECT_EQ(game.GlobalReal("score"), 0);
    EXPECT_EQ(Current_Room, 4);
    CInstance* again = FirstOf(obj::o_debug);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(harness::Slot(again, iv::key_text), 84) << "the room was built again";
}

TEST_F(AshenDebug, FightersKeepTheirReadoutLines)
{
    CInstance* player = FirstOf(obj::o_player);
    ASSERT_NE(player, nullptr);
    QXRValue& lines = zvl::SlotOf(player, iv::draw_variables);
    ASSERT_EQ(R(Call(player, player, fn::array_length_1d, {lines})), 6);
    QXRValue x = Elem(lines, 0);
    EXPECT_EQ(TextOf(Elem(x, 0)), "x: ");
    EXPECT_EQ(R(Elem(x, 1)), player->i_x);
    QXRValue state = Elem(lines, 2);
    EXPECT_EQ(TextOf(Elem(state, 0)), "state: ");
    EXPECT_EQ(TextOf(Elem(state, 1)), "idle");
    QXRValue enemies = Elem(lines, 5);
    EXPECT_EQ(TextOf(Elem(enemies, 0)), "nearest enemies: ");
    EXPECT_EQ(harness::Slot(player, iv::draw_my_healthbars), 0) << "the player draws no bar";
    CInstance* reptile = FirstOf(obj::o_reptilian_large);
    ASSERT_NE(reptile, nullptr);
    EXPECT_EQ(harness::Slot(reptile, iv::draw_my_healthbars), 1);
}

TEST(AshenSignTest, CrossProductOfTheTurn)
{
    struct Case {
        double x0, y0, x1, y1, x2, y2, expected;
    };
    for (const Case& c : {Case{0, 0, 1, 0, 0, 1, 1}, Case{0, 0, 0, 1, 1, 0, -1}, Case{0, 0, 1, 1, 2, 2, 0},
                          Case{1, 2, 4, 6, 5, 1, -19}}) {
        const QXRValue sign = Script(zvl_Script_sign_test, nullptr, nullptr, {c.x0, c.y0, c.x1, c.y1, c.x2, c.y2});
        EXPECT_EQ(R(sign), c.expected);
    }
}

TEST(AshenDebugPicture, DebugViewLooksLikeItsReference)
{
    ashen_test::AshenDevice device(1280, 720);
    ASSERT_TRUE(device.open()) << device.console().Text();
    harness::HeadlessGame game;
    ASSERT_TRUE(ashen_test::StartInRoomFour(game));
    // F1 also switches the runner's performance overlay on; its bars and
    // frame rate follow the machine's timing, so the picture leaves it out.
    GraphicsPerf::ms_pfnDrawOverlay = nullptr;
    ASSERT_EQ(game.RunFrames(30), 30);
    game.PressKey(game.Frame(), kF1);
    game.ReleaseKey(game.Frame() + 1, kF1);
    ASSERT_EQ(game.RunFrames(2), 2);
    ASSERT_EQ(game.GlobalReal("debug"), 1);
    const ashen_test::Picture shot = ashen_test::ReadFrame(device.gl());
    game.Stop();
    EXPECT_TRUE(ashen_test::LooksLikeReference(shot, "ashen_debug"));
}

}  // namespace
