// Ashen Drift's menus in the real game: the title screen starts the game
// and quits, Escape freezes the playing room behind the pause menu, the
// player's death shows the game-over screen for five seconds and returns to
// the title; and the two menu scripts on their own.
#include <string>
#include <vector>

#include "ashen/api.h"
#include "ashen_game.h"
#include "ashen_picture.h"
#include "data/builtins_ds.h"
#include "draw/sprite.h"
#include "graphics_device.h"
#include "recording_console.h"
#include "value/conversion.h"
#include "value/random.h"
#include "world/builtins_instance.h"

namespace {

using namespace ashen;
using ashen_test::FirstOf;

constexpr int kEnter = 13;
constexpr int kEscape = 27;
constexpr int kUp = 38;
constexpr int kDown = 40;

// A key pressed in the next frame and released in the one after; runs both.
void Tap(harness::HeadlessGame& game, int key)
{
    // Both events are scheduled before any frame runs, for frame N and N + 1, so the two frames
    // run below cover both. The title acts on the release, so stopping after one frame would leave
    // the choice unmade.
    game.PressKey(game.Frame(), key);
    game.ReleaseKey(game.Frame() + 1, key);
    game.RunFrames(2);
}

std::string TextOf(const QXRValue& value)
{
    // The kind is checked first, so a value of another kind gives a marker that fails the
    // comparison with a readable message.
    if (KIND_RValue(&value) != VALUE_STRING) return "<not a string>";
    return QXGetString(&value, 0);
}

class AshenMenu : public ::testing::Test {
protected:
    void SetUp() override
    {
        // These are fatal checks: if one fails here, gtest skips the test body, so a test can rely
        // on standing in room 1.
        ASSERT_TRUE(ashen_test::StartAshen(game));
        ASSERT_EQ(game.RunFrames(1), 1);
        ASSERT_EQ(Current_Room, 1) << "the set-up room leads to the title";
    }

    // From the title into the first playing room.
    void Play()
    {
        Tap(game, kEnter);
        ASSERT_EQ(Current_Room, 4);
        game.RunFrames(2);
    }

    harness::HeadlessGame game;
};

TEST_F(AshenMenu, ReleasingEnterOnStartEntersTheFirstPlayingRoom)
{
    // Tap is not used here, because the room has to be looked at between the press and the
    // release.
    game.PressKey(game.Frame(), kEnter);
    game.RunFrames(1);
    EXPECT_EQ(Current_Room, 1) << "the press alone does nothing";
    game.ReleaseKey(game.Frame(), kEnter);
    game.RunFrames(1);
    EXPECT_EQ(Current_Room, 4);
}

TEST_F(AshenMenu, DownThreeTimesThenEnterEndsTheGame)
{
    CInstance* menu = FirstOf(obj::o_main_menu);
    ASSERT_NE(menu, nullptr);
    Tap(game, kUp);
    EXPECT_EQ(harness::Slot(menu, iv::current_option), 0) << "up from Start keeps Start";
    // One Down moves from entry 0 to entry 1, Load, where Enter must leave both the game and the
    // room as they are.
    Tap(game, kDown);
    Tap(game, kEnter);
    EXPECT_TRUE(game.Running()) << "Load does nothing";
    EXPECT_EQ(Current_Room, 1);
    // The menu still stands on 1, so three more presses would give 4; the option stops at 3.
    Tap(game, kDown);
    Tap(game, kDown);
    Tap(game, kDown);
    EXPECT_EQ(harness::Slot(menu, iv::current_option), 3) << "a fourth Down keeps Quit";
    Tap(game, kEnter);
    EXPECT_FALSE(game.Running());
}

TEST_F(AshenMenu, EscapeFreezesTheRoomAndQuitReturnsToTheTitle)
{
    Play();
    // Without reptiles before the pause, the count of 0 after it would prove nothing.
    ASSERT_GT(QXZVL_instance_number(nullptr, nullptr, obj::o_reptilian_large), 0);
    game.PressKey(game.Frame(), kEscape);
    game.RunFrames(1);
    EXPECT_EQ(QXZVL_instance_number(nullptr, nullptr, obj::o_reptilian_large), 0);
    EXPECT_EQ(game.GlobalReal("pause"), 1);
    CInstance* pause = FirstOf(obj::o_pause_menu);
    ASSERT_NE(pause, nullptr);
    // The id is copied out now because the last check needs it after the room has changed.
    const int photo = static_cast<int>(harness::Slot(pause, iv::pause_screenshot));
    EXPECT_TRUE(Sprite_Exists(photo));

    // This release falls in the same frame as the press of Down, so the Tap that follows runs it
    // too.
    game.ReleaseKey(game.Frame(), kEscape);
    Tap(game, kDown);
    EXPECT_EQ(harness::Slot(pause, iv::current_option), 1);
    Tap(game, kEnter);
    EXPECT_EQ(Current_Room, 1);
    EXPECT_FALSE(Sprite_Exists(photo)) << "the photograph goes with its room";
}

TEST_F(AshenMenu, EachPauseReplacesAndFreesTheLastPhotograph)
{
    Play();
    // The pause menu instance is already in the room before the first Escape, and the same one is
    // read through both pauses.
    CInstance* pause = FirstOf(obj::o_pause_menu);
    ASSERT_NE(pause, nullptr);
    Tap(game, kEscape);
    const int first = static_cast<int>(harness::Slot(pause, iv::pause_screenshot));
    ASSERT_TRUE(Sprite_Exists(first));
    // The second Escape resumes play: the flag drops to 0 and the reptiles are counted again.
    Tap(game, kEscape);
    EXPECT_EQ(game.GlobalReal("pause"), 0);
    EXPECT_GT(QXZVL_instance_number(nullptr, nullptr, obj::o_reptilian_large), 0);
    Tap(game, kEscape);
    const int second = static_cast<int>(harness::Slot(pause, iv::pause_screenshot));
    EXPECT_NE(second, first);
    EXPECT_TRUE(Sprite_Exists(second));
    EXPECT_FALSE(Sprite_Exists(first));
}

TEST_F(AshenMenu, DeathShowsGameOverForFiveSecondsThenTheTitle)
{
    Play();
    CInstance* player = FirstOf(obj::o_player);
    ASSERT_NE(player, nullptr);
    // A score other than 0 makes the reset visible: 120 while the game-over screen shows, 0 on the
    // title.
    Set(player, bv::score, 120);

    // Regeneration runs before the death check: exactly 0 is no death.
    harness::SetSlot(player, iv::vitality, 0);
    // The frame adds 0.05 to the 0 set above, so the death check sees 0.05.
    game.RunFrames(1);
    EXPECT_EQ(game.GlobalReal("gameover"), 0);
    EXPECT_DOUBLE_EQ(harness::Slot(player, iv::vitality), 0.05);

    // Far enough below 0 that one frame's regeneration cannot lift it back: -10 + 0.05 is still
    // negative.
    harness::SetSlot(player, iv::vitality, -10);
    game.RunFrames(1);
    ASSERT_EQ(game.GlobalReal("gameover"), 1);
    EXPECT_EQ(QXZVL_instance_number(nullptr, nullptr, obj::o_reptilian_large), 0);
    // Five seconds at 60 frames each are 300 frames after the one of the death: 299 still show
    // room 4, and the next one changes the room.
    game.RunFrames(299);
    EXPECT_EQ(Current_Room, 4);
    EXPECT_EQ(game.GlobalReal("score"), 120);
    game.RunFrames(1);
    EXPECT_EQ(Current_Room, 1);
    EXPECT_EQ(game.GlobalReal("score"), 0);
    EXPECT_EQ(game.GlobalReal("gameover"), 0) << "the title clears it";
}

TEST_F(AshenMenu, ReachTweenCoversTheDivisorsShareOfTheDistance)
{
    struct Case {
        double from, to, divisor, expected;
    };
    // The result is from + (to - from) / divisor: 10 toward 0 by 2 gives 10 - 5 = 5, and a divisor
    // of 1 lands on the target, -3 + 7 = 4.
    for (const Case& c : {Case{0, 1, 7, 1.0 / 7}, Case{5, 5, 3, 5}, Case{10, 0, 2, 5}, Case{-3, 4, 1, 4}}) {
        const QXRValue eased =
            Script(zvl_Script_reach_tween, nullptr, nullptr, {c.from, c.to, c.divisor});
        EXPECT_DOUBLE_EQ(R(eased), c.expected) << c.from << " to " << c.to << " by " << c.divisor;
    }
}

TEST_F(AshenMenu, MenuPageKeepsEveryEntryWithinItsFiveColumns)
{
    // The runner's console is routed into a recorder, so a write outside the grid shows up as text
    // the test can search.
    test_support::RecordingConsole console;
    test_support::ConsoleRoute route(rel_csol, console);
    const QXRValue shortEntry = Array(nullptr, nullptr, {Text("Resume"), 1});
    // Seven entries are two more than the columns, so a copy without a limit would write to
    // columns 5 and 6.
    const QXRValue longEntry = Array(nullptr, nullptr, {1, 2, 3, 4, 5, 6, 7});
    // The arguments become rows in order: 0 is the short entry, 1 the plain number 9, 2 the long
    // entry.
    const int grid = I(Script(zvl_Script_create_menu_page, nullptr, nullptr, {shortEntry, 9, longEntry}));
    ASSERT_GE(grid, 0);
    EXPECT_FALSE(console.Contains("out of bounds")) << console.Text();

    // x is the column, the place within an entry, and y the row, the entry itself.
    const auto cell = [grid](int x, int y) { return *static_cast<QXRValue*>(QXZVL_ds_grid_get(grid, x, y)); };
    EXPECT_EQ(TextOf(cell(0, 0)), "Resume");
    EXPECT_EQ(R(cell(1, 0)), 1);
    EXPECT_EQ(R(cell(2, 0)), 0) << "unfilled cells keep the grid's 0";
    EXPECT_EQ(R(cell(0, 1)), 0) << "a row that is not an array stays as made";
    // Column 4 is the last one and holds the fifth value; 6 and 7 are dropped.
    EXPECT_EQ(R(cell(4, 2)), 5);

    // With no arguments at all the script must still return a valid grid id.
    const int empty = I(Script(zvl_Script_create_menu_page, nullptr, nullptr));
    EXPECT_GE(empty, 0);
}

// Pictures on a Mesa device the size of the game's window.
constexpr int kWidth = 1280;
// The reference pictures must have this size too, since the comparison rejects a picture of other
// dimensions.
constexpr int kHeight = 720;

TEST(AshenMenuPicture, TitleScreenLooksLikeItsReference)
{
    // Declared before the game, so it is destroyed after it and outlives whatever the game draws
    // on it.
    ashen_test::AshenDevice device(kWidth, kHeight);
    ASSERT_TRUE(device.open()) << device.console().Text();
    harness::HeadlessGame game;
    ASSERT_TRUE(ashen_test::StartAshen(game));
    ASSERT_EQ(game.RunFrames(30), 30);
    ASSERT_EQ(Current_Room, 1);
    // The pixels are copied out before the game stops; the comparison then works on the copy.
    const ashen_test::Picture shot = ashen_test::ReadFrame(device.gl());
    game.Stop();
    EXPECT_TRUE(ashen_test::LooksLikeReference(shot, "ashen_title"));
}

TEST(AshenMenuPicture, PauseScreenLooksLikeItsReference)
{
    ashen_test::AshenDevice device(kWidth, kHeight);
    ASSERT_TRUE(device.open()) << device.console().Text();
    harness::HeadlessGame game;
    ASSERT_TRUE(ashen_test::StartInRoomFour(game));
    ASSERT_EQ(game.RunFrames(30), 30);
    // Press and release are both scheduled ahead, so the first two of the 30 frames handle them
    // and the rest run with the menu open.
    game.PressKey(game.Frame(), kEscape);
    game.ReleaseKey(game.Frame() + 1, kEscape);
    ASSERT_EQ(game.RunFrames(30), 30);
    // Checked before the picture is taken, so a pause that did not happen is reported as such and
    // not as differing pixels.
    ASSERT_EQ(game.GlobalReal("pause"), 1);
    const ashen_test::Picture shot = ashen_test::ReadFrame(device.gl());
    game.Stop();
    EXPECT_TRUE(ashen_test::LooksLikeReference(shot, "ashen_pause"));
}

}  // namespace
