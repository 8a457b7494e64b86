// Ashen Drift's first playing room as a picture: the game runs on a real
// Mesa device (EGL pbuffer) the size of its window, goes from the title to
// room 4 with the random generator pinned, and after a second and a half of
// play the frame is read back and compared with the committed reference
// tests/game/data/ashen_room4.png within a tolerance, so a change that
// breaks the look (art, layers, draw order, camera, shaders) is caught.
//
// When the picture differs, the frame is written beside the game data
// (build/<dir>/ashen/ashen_room4_actual.png) and the failure names it; if
// the change is wanted, look at that file and copy it over the reference.
#include "ashen_game.h"
#include "ashen_picture.h"
#include "graphics_device.h"
#include "value/random.h"

namespace {

constexpr int kWidth = 1280;
constexpr int kHeight = 720;
constexpr int kFramesInRoom = 90;

TEST(AshenPicture, RoomFourLooksLikeItsReference)
{
    ashen_test::AshenDevice device(kWidth, kHeight);
    ASSERT_TRUE(device.open()) << device.console().Text();
    harness::HeadlessGame game;
    ASSERT_TRUE(ashen_test::StartInRoomFour(game));
    ASSERT_EQ(game.RunFrames(kFramesInRoom), kFramesInRoom);

    const ashen_test::Picture shot = ashen_test::ReadFrame(device.gl());
    game.Stop();
    EXPECT_TRUE(ashen_test::LooksLikeReference(shot, "ashen_room4"));
}

// Room 4 after 120 steps of a scripted run and attack: the player runs
// right for 40 steps and strikes the reptile four times; the frame shows
// the HUD with the score, damage pop-ups and the lights.
TEST(AshenPicture, RunAndAttackLooksLikeItsReference)
{
    constexpr int kRight = 39;
    constexpr int kAttack = 70;  // F
    ashen_test::AshenDevice device(kWidth, kHeight);
    ASSERT_TRUE(device.open()) << device.console().Text();
    harness::HeadlessGame game;
    ASSERT_TRUE(ashen_test::StartInRoomFour(game));
    const int start = game.Frame();
    game.PressKey(start, kRight);
    game.ReleaseKey(start + 40, kRight);
    for (int at : {42, 54, 66, 78}) {
        game.PressKey(start + at, kAttack);
        game.ReleaseKey(start + at + 1, kAttack);
    }
    ASSERT_EQ(game.RunFrames(120), 120);
    EXPECT_GT(game.GlobalReal("score"), 0);

    const ashen_test::Picture shot = ashen_test::ReadFrame(device.gl());
    game.Stop();
    EXPECT_TRUE(ashen_test::LooksLikeReference(shot, "ashen_run_attack"));
}

}  // namespace
