// The room's instance lists: depth order, marked removal, moves between the
// active and deactivated lists, and the copies of live instances.
#include <vector>

#include "room_fixture.h"

namespace {

using RoomList = room_test::RoomFixture;

// Checks the instance lists, tiles and background scrolling of rooms built locally in each test.
// Depths and Ids walk a list from m_pFirst along i_next, so comparing their results checks
// membership and order together. Setting i_deactivated or i_marked moves nothing by itself:
// UpdateActive and RemoveMarked act on the flags later, so the order of flag writes and calls
// matters. Expected ids rely on the fixture resetting the id counters before each test.
std::vector<float> Depths(const CInstanceList& list)
{
    std::vector<float> depths;
    for (CInstance* i = list.m_pFirst; i != nullptr; i = i->i_next) depths.push_back(i->i_depth);
    return depths;
}

// Ids tell apart instances of equal depth, which Depths cannot.
std::vector<int> Ids(const CInstanceList& list)
{
    std::vector<int> ids;
    for (CInstance* i = list.m_pFirst; i != nullptr; i = i->i_next) ids.push_back(i->i_id);
    return ids;
}

TEST_F(RoomList, KeepsAscendingDepthWithLaterEqualsNearerTheEnd)
{
    struct Case {
        std::vector<int> depths;
        std::vector<int> idsInOrder;  // ids are 100001 on, in insertion order
    };
    // A new instance goes after those of equal depth. For 10, 30, 20 the third lands between the
    // other two, giving ids 100001, 100003, 100002.
    const Case cases[] = {
        {{10, 30, 20}, {100001, 100003, 100002}},
        {{5, 5}, {100001, 100002}},
        {{5, 9, -3}, {100003, 100001, 100002}},
        {{5, 9, 9}, {100001, 100002, 100003}},
    };
    for (const Case& c : cases) {
        CRoom room;
        // The fixture resets the counter only once per test, so each case restarts it to get ids
        // from 100001 again.
        room_maxid = 100000;
        for (int depth : c.depths) room.AddInstance(0.0f, 0.0f, depth, -1);
        EXPECT_EQ(Ids(room.m_Active), c.idsInOrder);
        EXPECT_EQ(room.m_Active.m_Count, static_cast<int>(c.depths.size()));
        // The last end and the links agree.
        EXPECT_EQ(room.m_Active.m_pLast->i_id, c.idsInOrder.back());
        EXPECT_EQ(room.m_Active.m_pFirst->i_prev, nullptr);
    }
}

TEST_F(RoomList, NewInstancesTakeTheNextIdAndEnterTheIdMap)
{
    CRoom room;
    // This overload takes no depth; the next call passes 7, which must reach both i_depth and
    // i_sortdepth.
    CInstance* a = room.AddInstance(3.0f, 4.0f, -1);
    CInstance* b = room.AddInstance(5.0f, 6.0f, 7, -1);
    EXPECT_EQ(a->i_id, 100001);
    EXPECT_EQ(b->i_id, 100002);
    EXPECT_EQ(room_maxid, 100002);
    EXPECT_EQ(b->i_depth, 7.0f);
    EXPECT_EQ(b->i_sortdepth, 7.0f);
    EXPECT_EQ(CInstance::ms_ID2Instance.Find(100001), a);
    EXPECT_EQ(CInstance::ms_ID2Instance.Find(100002), b);
}

TEST_F(RoomList, RemoveMarkedDeletesOnlyMarkedActiveInstances)
{
    CRoom room;
    std::vector<CInstance*> made;
    for (int depth : {1, 2, 3, 4}) made.push_back(room.AddInstance(0.0f, 0.0f, depth, -1));
    made[0]->i_marked = true;
    made[2]->i_marked = true;
    made[3]->i_deactivated = true;
    // Moves the fourth instance to the deactivated list before it is marked, so that the removal
    // meets a marked instance outside the active list.
    room.UpdateActive();
    made[3]->i_marked = true;  // marked while deactivated: stays
    // The flags were written directly, so the shared count is set by hand to match the three
    // marks.
    CInstance::ms_markedCount = 3;

    room.RemoveMarked();
    EXPECT_EQ(Ids(room.m_Active), (std::vector<int>{100002}));
    EXPECT_EQ(Ids(room.m_Deactive), (std::vector<int>{100004}));
    // The first and third instances are deleted by now, so they are looked up by id and their old
    // pointers are not used.
    EXPECT_EQ(CInstance::ms_ID2Instance.Find(100001), nullptr);
    EXPECT_EQ(CInstance::ms_ID2Instance.Find(100003), nullptr);
    EXPECT_NE(CInstance::ms_ID2Instance.Find(100004), nullptr);
    // The count returns to 0 even though the deactivated instance still carries its mark.
    EXPECT_EQ(CInstance::ms_markedCount, 0);
}

TEST_F(RoomList, UpdateActiveSwapsReactivatedAndDeactivated)
{
    CRoom room;
    CInstance* a = room.AddInstance(0.0f, 0.0f, 10, -1);
    CInstance* b = room.AddInstance(0.0f, 0.0f, 20, -1);
    CInstance* c = room.AddInstance(0.0f, 0.0f, 30, -1);
    a->i_deactivated = true;
    room.UpdateActive();
    EXPECT_EQ(Depths(room.m_Active), (std::vector<float>{20, 30}));

    a->i_deactivated = false;
    c->i_deactivated = true;
    // One call handles both directions: a returns to its place by depth, ahead of b, while c
    // leaves, so the active depths go from 20, 30 to 10, 20.
    room.UpdateActive();
    EXPECT_EQ(Depths(room.m_Active), (std::vector<float>{10, 20}));
    EXPECT_EQ(room.m_Deactive.m_pLast, c);
    EXPECT_EQ(room.m_Deactive.m_Count, 1);

    room.DeleteInstance(c);  // chosen by its flag: the deactivated list
    EXPECT_EQ(room.m_Deactive.m_Count, 0);
    room.DeleteInstance(b);
    EXPECT_EQ(Ids(room.m_Active), (std::vector<int>{a->i_id}));
}

TEST_F(RoomList, ACopyTakesTheLiveInstancesOfItsSource)
{
    CRoom source;
    source.AddInstance(1.0f, 2.0f, 8, -1);
    source.AddInstance(3.0f, 4.0f, 5, -1);
    CInstance* asleep = source.AddInstance(0.0f, 0.0f, 6, -1);
    asleep->i_deactivated = true;
    source.UpdateActive();

    CRoom copy;
    copy.Assign(&source, false);
    EXPECT_EQ(Depths(copy.m_Active), (std::vector<float>{5, 8}));
    // The copies keep the ids of their sources and stand in depth order: the second instance, at
    // depth 5, comes before the first, at depth 8.
    EXPECT_EQ(Ids(copy.m_Active), (std::vector<int>{100002, 100001}));
    EXPECT_EQ(Ids(copy.m_Deactive), (std::vector<int>{100003}));
    EXPECT_NE(copy.m_Active.m_pFirst, source.m_Active.m_pFirst);

    // Emptying the source must leave the copy's instances alone, since the copy holds separate
    // objects.
    source.ClearInstances();
    source.ClearDeactiveInstances();
    EXPECT_EQ(source.m_Active.m_Count + source.m_Deactive.m_Count, 0);
    EXPECT_EQ(copy.m_Active.m_Count, 2);
}

TEST_F(RoomList, ScrollBackgroundMovesEachSlotBySpeed)
{
    CRoom room;
    // The first and last slots are used. Two scrolls add the speed twice: 2 * 2.0 = 4 and 2 * -1.5
    // = -3, both exact in floating point.
    room.m_Backgrounds[0].m_hspeed = 2.0f;
    room.m_Backgrounds[7].m_vspeed = -1.5f;
    room.ScrollBackground();
    room.ScrollBackground();
    EXPECT_EQ(room.m_Backgrounds[0].m_x, 4.0f);
    EXPECT_EQ(room.m_Backgrounds[7].m_y, -3.0f);
}

TEST_F(RoomList, TilesKeepIdsAndSortStablyByDepthHighestFirst)
{
    CRoom room;
    RTile t;
    t.m_depth = 10;
    // The size is read before the tile is added, as declarators are evaluated left to right, so it
    // equals the index that AddTile should return.
    const int a = room.m_Tiles.size(), ia = room.AddTile(t);
    t.m_depth = 50;
    room.AddTile(t);
    t.m_depth = 10;
    room.AddTile(t);
    EXPECT_EQ(ia, a);
    EXPECT_EQ(room.m_Tiles[0].m_id, 10000001);
    room.SortTiles();
    // Tiles run from the highest depth down, the reverse of the instance lists, so the tile at
    // depth 50 moves ahead of the two at 10.
    EXPECT_EQ(room.m_Tiles[0].m_id, 10000002);
    EXPECT_EQ(room.m_Tiles[1].m_id, 10000001);  // equal depths keep their order
    EXPECT_EQ(room.m_Tiles[2].m_id, 10000003);
    // FindTile gives the current position, which sorting can change, so ids and not indices
    // identify a tile across a sort.
    EXPECT_EQ(room.FindTile(10000003), 2);
    room.DeleteTile(2);
    // Only two tiles remain, so index 7 is out of range and the call removes nothing.
    room.DeleteTile(7);
    EXPECT_EQ(room.FindTile(10000003), -1);
    EXPECT_EQ(room.m_Tiles.size(), 2u);
}

}  // namespace
