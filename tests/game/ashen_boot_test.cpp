// Ashen Drift's start: the game data the build packed loads with the
// game's own tables, and the set-up room hands over to the title.
#include "ashen_game.h"

namespace {

using namespace ashen;

TEST(AshenBoot, SetUpRoomLeadsToTheTitleWithTheGlobalsSet)
{
    harness::HeadlessGame game;
    ASSERT_TRUE(ashen_test::StartAshen(game));
    ASSERT_EQ(game.RunFrames(1), 1);
    EXPECT_EQ(Current_Room, 1);
    EXPECT_EQ(game.GlobalReal("key_jump"), 38);
    EXPECT_EQ(game.GlobalReal("game_height"), 360);
}

// Every global the set-up gives a value, with the value it gives; the
// view size is worked out from the window size and the zoom just set.
TEST(AshenBoot, SetUpGivesEveryGlobalItsValue)
{
    harness::HeadlessGame game;
    ASSERT_TRUE(ashen_test::StartAshen(game));
    ASSERT_EQ(game.RunFrames(1), 1);
    const struct {
        int slot;
        double value;
    } kGlobals[] = {
        {gv::window_width, 1280}, {gv::window_height, 720}, {gv::zoom, 2},      {gv::game_speed, 60},
        {gv::game_width, 640},    {gv::game_height, 360},   {gv::GRAVITY, 0.5}, {gv::FRICTION, 0.5},
        {gv::ACCELERATION, 0.5},  {gv::debug, 0},           {gv::text, 0},      {gv::hitboxes, 0},
        {gv::godmode, 0},         {gv::pause, 0},           {gv::gameover, 0},  {gv::mute, 0},
        {gv::key_back, 27},       {gv::key_enter, 13},      {gv::key_left, 37}, {gv::key_right, 39},
        {gv::key_up, 38},         {gv::key_down, 40},       {gv::key_jump, 38}, {gv::key_attack, 70},
        {gv::key_dodge, 68},      {gv::key_special, 83},
    };
    for (const auto& global : kGlobals) EXPECT_EQ(harness::GlobalSlot(global.slot), global.value) << global.slot;
    EXPECT_EQ(game.GlobalReal("score"), 0);
}

}  // namespace
