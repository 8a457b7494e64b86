// Which instance the tree queries answer when several qualify: the first
// match in tree order, where the order comes from the instances' history
// in the tree. Every renewal of an instance's box takes its entry out (the
// leaf's last entry moves into its slot) and inserts it again at the end
// of a leaf, also when the box did not change or moved by a pixel. The
// expected answers are worked out by hand from those rules.
#include <gtest/gtest.h>

#include "box_sprite.h"
#include "draw/sprite.h"
#include "room/room.h"
#include "room/room_order.h"
#include "config/options.h"
#include "world/collision_tree.h"
#include "world/instance.h"
#include "world/instance_commands.h"
#include "world/object.h"

namespace {

constexpr int kAll = -3;

class CollisionTreeOrder : public ::testing::Test {
protected:
    void SetUp() override
    {
        option_use_fast_collision = true;
        const int sprite = AddBoxSprite();
        Object_Init();
        Object_Create(0, "block", -1)->m_spriteIndex = sprite;
        Room_Set_maxid(100000);
        m_room = new CRoom();  // deleted in TearDown
        Run_Room = m_room;
    }
    void TearDown() override
    {
        delete m_room;
        Run_Room = nullptr;
        Collision_Reset();
        FINALIZE_Object_Main();
        Sprite_Init();
        Room_Set_maxid(0);
        option_use_fast_collision = false;
    }

    static int IdOf(const CInstance* instance) { return instance != nullptr ? instance->i_id : -1; }

    CRoom* m_room = nullptr;
};

TEST_F(CollisionTreeOrder, QueriesAnswerTheFirstMatchInTreeOrder)
{
    // 10 × 10 boxes: 100001 x 0..9, 100002 x 4..13, 100003 x 8..17, all
    // y 0..9; 100004 far away at 100..109.
    //
    // Each new instance is put on the dirty list (front) and inserted:
    // the root leaf holds [1, 2, 3, 4]. The first query renews the dirty
    // list from its front, 4, 3, 2, 1, each taken out and put back at the
    // end: [1,2,3,4] -> [1,2,3,4] -> [1,2,4,3] -> [1,3,4,2] -> [2,3,4,1].
    m_room->AddInstance(0, 0, 0);
    CInstance* second = m_room->AddInstance(4, 0, 0);
    m_room->AddInstance(8, 0, 0);
    CInstance* far = m_room->AddInstance(100, 100, 0);

    // Columns 8 and 9 meet 1, 2 and 3: the first of them in [2,3,4,1].
    EXPECT_EQ(IdOf(Command_CollisionRectangle(nullptr, 8, 0, 9, 9, kAll, false, false)), 100002);

    // 100002 moves one pixel (x 5..14): out and back in at the end, with
    // the last entry moved into its slot: [1,3,4,2]. Columns 14 and 15
    // meet 2 and 3; 3 comes first.
    second->SetPosition(5, 0);
    EXPECT_EQ(IdOf(Command_CollisionRectangle(nullptr, 14, 0, 15, 9, kAll, false, false)), 100003);

    // 100004 probing at x 12 (12..21) meets 2 and 3; its own entry, moved
    // or not, is skipped: 3 again comes first.
    EXPECT_EQ(IdOf(Command_InstancePlace(far, 12, 0, kAll)), 100003);
}

}  // namespace
