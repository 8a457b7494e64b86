// Ashen Drift saved in the middle of a fight in its first playing room and
// loaded again: the fighters come back where they stood, with their
// vitality, poise and state, and the score; the game then plays on from
// there under the player's keys.
#include <algorithm>
#include <cmath>
#include <sstream>
#include <string>

#include "ashen/api.h"
#include "ashen_game.h"
#include "ashen_picture.h"
#include "code/function_table.h"
#include "data/buffer.h"
#include "data/buffer_table.h"
#include "runtime/saved_game.h"

namespace {

using namespace ashen;

constexpr int kRight = 39;
constexpr int kAttack = 70;  // F

// Every fighter of the room (the player, the reptiles, the mushrooms) with
// what a fight changes, and the score.
std::string Fight(harness::HeadlessGame& game)
{
    std::ostringstream o;
    o << "score " << game.GlobalReal("score") << "\n";
    for (int object : {obj::o_player, obj::o_reptilian_large, obj::o_mushroom_parent}) {
        for (CInstance* f : ashen_test::InstancesOf(object)) {
            o << object << " #" << f->i_id << " at " << f->i_x << "," << f->i_y << " sprite " << f->i_spriteindex
              << " image " << f->i_imageindex << " vitality " << harness::Slot(f, iv::vitality) << " poise "
              << harness::Slot(f, iv::poise) << " state " << harness::Slot(f, iv::current_state) << "\n";
        }
    }
    return o.str();
}

TEST(AshenSave, AFightSavedInRoomFourAndLoadedResumesWithTheSameFighters)
{
    harness::HeadlessGame game;
    ASSERT_TRUE(ashen_test::StartInRoomFour(game));
    // Run to the reptile and strike it.
    const int start = game.Frame();
    game.PressKey(start, kRight);
    game.ReleaseKey(start + 40, kRight);
    for (int at : {42, 54, 66}) {
        game.PressKey(start + at, kAttack);
        game.ReleaseKey(start + at + 1, kAttack);
    }
    ASSERT_EQ(game.RunFrames(80), 80);
    ASSERT_GT(game.GlobalReal("score"), 0);

    const int buffer = CreateBuffer(4096, eBuffer_Format_Grow, 1);
    ASSERT_TRUE(Command_SaveGame(buffer));
    const std::string saved = Fight(game);
    double least = 1e9;
    for (CInstance* reptile : ashen_test::InstancesOf(obj::o_reptilian_large))
        least = std::min(least, harness::Slot(reptile, iv::vitality));
    EXPECT_LT(least, 2000);  // a reptile was struck

    // Fight on, so that the load has something to undo.
    game.PressKey(game.Frame(), kAttack);
    game.ReleaseKey(game.Frame() + 1, kAttack);
    game.PressKey(game.Frame() + 10, kRight);
    ASSERT_EQ(game.RunFrames(40), 40);
    ASSERT_NE(Fight(game), saved);

    GetIBuffer(buffer)->Seek(eBuffer_Seek_Start, 0);
    ASSERT_TRUE(Command_LoadGame(buffer));
    ASSERT_TRUE(Check_LoadGameState());
    EXPECT_EQ(Current_Room, 4);
    EXPECT_EQ(Fight(game), saved);

    // The loaded fight plays on: the player still runs under the keys.
    CInstance* player = ashen_test::FirstOf(obj::o_player);
    ASSERT_NE(player, nullptr);
    const float x = player->i_x;
    ASSERT_EQ(game.RunFrames(30), 30);
    EXPECT_TRUE(game.Running());
    player = ashen_test::FirstOf(obj::o_player);
    ASSERT_NE(player, nullptr);
    EXPECT_GT(player->i_x, x);
    FreeIBuffer(buffer);
}

}  // namespace
