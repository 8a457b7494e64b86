// The room built-ins: changes and the room order, queries, setters that edit
// the templates only, rooms made at run time and stored instances and
// tiles.
#include <cmath>
#include <string>
#include <vector>

#include "code/function_table.h"
#include "room/room_builtins.h"
#include "room_fixture.h"
#include "value/array.h"
#include "value/conversion.h"

namespace {

// Calls the room built-ins directly as C++ routines, with hand-built argument arrays in place of a
// running script. SetUp fills a table of four rooms with names and an order that leaves room 0
// out, so a room can exist without having neighbours. Each call that returns something leaves it
// in the shared m_result, while edits are checked on the templates that Room_Data returns. The
// base fixture resets the id counters before each test and empties the tables after it, so exact
// ids and indices can be expected.
class RoomBuiltins : public room_test::RoomFixture {
protected:
    void SetUp() override
    {
        RoomFixture::SetUp();
        // Four rooms, the order 3, 1, 2 (room 0 is not in it).
        g_RoomItems.setLength(4);
        g_RoomNames.setLength(4);
        for (int i = 0; i < 4; ++i) {
            g_RoomItems[i] = new CRoom();  // owned by the room table
            // The temporary std::string dies at the end of this statement, so the table needs its
            // own copy of the text.
            g_RoomNames[i] = QXStrDup(("rm" + std::to_string(i)).c_str());
        }
        g_RoomList.setLength(3);
        g_RoomList[0] = 3;
        g_RoomList[1] = 1;
        g_RoomList[2] = 2;
        SET_Undefined(&m_result);
    }

    void TearDown() override
    {
        // The last call may have left a string or an array here, so it is released before the base
        // fixture tears the tables down.
        FREE_RValue(&m_result);
        RoomFixture::TearDown();
    }

    // Calls a built-in with numbers (and strings where given as text).
    double Call(TRoutine routine, std::vector<double> numbers)
    {
        std::vector<RValue> args(numbers.size());
        for (size_t i = 0; i < numbers.size(); ++i) {
            args[i].val = numbers[i];
            args[i].flags = 0;
            args[i].kind = VALUE_REAL;
        }
        // Release the previous result first; overwriting its fields would lose a string or array
        // it still holds.
        FREE_RValue(&m_result);
        // No test expects 12345, so a routine that never writes its result cannot pass for one
        // that returned 0 or -1.
        m_result.val = 12345.0;
        m_result.flags = 0;
        m_result.kind = VALUE_REAL;
        routine(m_result, nullptr, nullptr, static_cast<int>(args.size()), args.data());
        // Only meaningful for numeric results; tests of string and array results read m_result
        // instead.
        return m_result.val;
    }

    RValue m_result;
};

TEST_F(RoomBuiltins, RoomOrderNeighbours)
{
    struct Case {
        TRoutine routine;
        int room;
        double expected;
    };
    // With the order 3, 1, 2, room 1 has 3 before it and 2 after it. Both ends, room 0 (outside
    // the order) and room 9 (not in the table) give -1.
    const Case cases[] = {
        {F_RoomPrevious, 3, -1}, {F_RoomPrevious, 1, 3}, {F_RoomPrevious, 2, 1}, {F_RoomPrevious, 0, -1},
        {F_RoomPrevious, 9, -1}, {F_RoomNext, 3, 1},     {F_RoomNext, 1, 2},     {F_RoomNext, 2, -1},
        {F_RoomNext, 0, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.room);
        EXPECT_EQ(Call(c.routine, {static_cast<double>(c.room)}), c.expected);
    }
    // A room added at run time enters the table but not the order, so it has no neighbours.
    const int added = Room_Add();
    EXPECT_EQ(Call(F_RoomPrevious, {static_cast<double>(added)}), -1);
    EXPECT_EQ(Call(F_RoomNext, {static_cast<double>(added)}), -1);
}

TEST_F(RoomBuiltins, GotoRequestsTheChangeOrEndsTheGame)
{
    Current_Room = 1;
    Call(F_RoomGoto, {2});
    EXPECT_EQ(New_Room, 2);
    // Neighbours are counted from Current_Room, which stays 1, and not from the pending New_Room:
    // next is 2 and previous is 3.
    Call(F_RoomGotoNext, {});
    EXPECT_EQ(New_Room, 2);
    Call(F_RoomGotoPrevious, {});
    EXPECT_EQ(New_Room, 3);
    Call(F_RoomRestart, {});
    EXPECT_EQ(New_Room, 1);
    // Room 17 is not in the table, so New_Room receives -400 instead of the index.
    Call(F_RoomGoto, {17});
    EXPECT_EQ(New_Room, -400);
}

TEST_F(RoomBuiltins, QueriesNameAndExistence)
{
    Call(F_RoomName, {2});
    ASSERT_EQ(m_result.kind, VALUE_STRING);
    EXPECT_STREQ(QXGetString(&m_result, 0), "rm2");
    // A missing room still yields a string, not an undefined value.
    Call(F_RoomName, {7});
    EXPECT_STREQ(QXGetString(&m_result, 0), "<undefined>");
    EXPECT_EQ(Call(F_RoomExists, {3}), 1);
    // The table holds indices 0 to 3, so 4 is the first one past its end.
    EXPECT_EQ(Call(F_RoomExists, {4}), 0);
}

TEST_F(RoomBuiltins, SettersChangeTheTemplateNotTheLiveCopy)
{
    CRoom live;
    // The copy is taken before the setters run, so it must keep the default width of 640.
    live.Assign(Room_Data(1), true);
    Run_Room = &live;
    Call(F_RoomSetWidth, {1, 100});
    Call(F_RoomSetHeight, {1, 50});
    Call(F_RoomSetPersistent, {1, 1});
    Call(F_RoomSetBackgroundColor, {1, 255, 0});
    Call(F_RoomSetViewEnabled, {1, 1});
    EXPECT_EQ(live.m_Width, 640);
    const CRoom* t = Room_Data(1);
    EXPECT_EQ(t->m_Width, 100);
    EXPECT_EQ(t->m_Height, 50);
    EXPECT_TRUE(t->m_Persistent);
    EXPECT_EQ(t->m_Colour, 255u);
    EXPECT_FALSE(t->m_ShowColour);
    EXPECT_TRUE(t->m_EnableViews);
    // A fresh copy sees the edit.
    CRoom fresh;
    fresh.Assign(Room_Data(1), true);
    EXPECT_EQ(fresh.m_Width, 100);
    // The live room is a local and dies with this test, so the global must not keep pointing at it
    // during TearDown.
    Run_Room = nullptr;
}

TEST_F(RoomBuiltins, SlotIndicesOutsideTheEightChangeNothing)
{
    std::vector<double> background(12, 1.0);
    background[0] = 1;
    // Slot 8 is one past the last. The remaining arguments are all 1, so a write clamped to slot 7
    // would show up as a visible background below.
    background[1] = 8;
    Call(F_RoomSetBackground, background);
    background[1] = 2;
    background[4] = 5;
    // 0.25 is exact in binary, so the float can be compared for equality.
    background[11] = 0.25;
    Call(F_RoomSetBackground, background);
    const CRoom* t = Room_Data(1);
    EXPECT_EQ(t->m_Backgrounds[2].m_index, 5);
    EXPECT_EQ(t->m_Backgrounds[2].m_alpha, 0.25f);
    for (int i = 0; i < CRoom::kSlots; ++i) {
        if (i != 2) {
            EXPECT_FALSE(t->m_Backgrounds[i].m_visible) << i;
        }
    }

    std::vector<double> view(16, 3.0);
    view[0] = 1;
    view[1] = -1;
    Call(F_RoomSetView, view);
    for (int i = 0; i < CRoom::kSlots; ++i) EXPECT_FALSE(t->m_Views[i].m_visible) << i;

    // The arguments after the room and view are the visible flag, x, y, width and height, and the
    // getter returns an array in that same order.
    Call(F_RoomSetViewport, {1, 4, 1, 10, 20, 30, 40});
    Call(F_RoomGetViewport, {1, 4});
    ASSERT_EQ(m_result.kind, VALUE_ARRAY);
    std::vector<double> cells;
    for (int i = 0; i < 5; ++i) cells.push_back(ARRAY_RVAL_RValue(&m_result, i)->val);
    EXPECT_EQ(cells, (std::vector<double>{1, 10, 20, 30, 40}));
    // A view index out of range still gives an array of five cells, all zero.
    Call(F_RoomGetViewport, {1, 9});
    for (int i = 0; i < 5; ++i) EXPECT_EQ(ARRAY_RVAL_RValue(&m_result, i)->val, 0.0);
}

TEST_F(RoomBuiltins, RoomsMadeAtRunTime)
{
    EXPECT_EQ(Call(F_RoomAdd, {}), 4);
    EXPECT_STREQ(Room_Name(4), "__newroom4");
    EXPECT_EQ(Room_Data(4)->m_Width, 640);
    EXPECT_EQ(Room_Data(4)->m_Speed, 30);

    // A failed duplicate must not grow the table: the count stays at 5, the four original rooms
    // plus the one just added.
    EXPECT_EQ(Call(F_RoomDuplicate, {42}), -1);
    EXPECT_EQ(Room_Number(), 5);
    // A width other than the default 640 proves that the duplicate is copied from room 2.
    Room_Data(2)->m_Width = 321;
    EXPECT_EQ(Call(F_RoomDuplicate, {2}), 5);
    EXPECT_STREQ(Room_Name(5), "__newroom5");
    EXPECT_EQ(Room_Data(5)->m_Width, 321);
    EXPECT_TRUE(Room_Data(5)->m_IsDuplicate);

    // Drop earlier console output so that the search below can only find the message of this
    // assignment.
    lines.clear();
    Call(F_RoomAssign, {2, 9});
    EXPECT_NE(Text().find("Error assigning a room."), std::string::npos) << Text();
}

TEST_F(RoomBuiltins, AssigningARoomToItselfKeepsItsContent)
{
    Room_Data(2)->m_Width = 777;
    // A copy that emptied its destination before reading the source would lose this record and the
    // width.
    Room_Data(2)->AddInstanceToStorage(1, 2, 0);
    Call(F_RoomAssign, {2, 2});
    EXPECT_EQ(Room_Data(2)->m_Width, 777);
    EXPECT_EQ(Room_Data(2)->m_pStorage->instances.size(), 1u);
    EXPECT_STREQ(Room_Name(2), "rm2");
}

TEST_F(RoomBuiltins, StoredInstancesTakeConsecutiveIdsAndStartWithoutCode)
{
    // The fixture sets room_maxid to 100000, so the first id is 100001. Positions are cut toward
    // zero: 10.9 becomes 10 and -3.7 becomes -3, not -4.
    EXPECT_EQ(Call(F_RoomInstanceAdd, {1, 10.9, -3.7, 0}), 100001);
    EXPECT_EQ(Call(F_RoomInstanceAdd, {1, 0, 0, 0}), 100002);
    EXPECT_EQ(Call(F_RoomInstanceAdd, {9, 0, 0, 0}), -1);
    const QXRoomInstance& r = Room_Data(1)->m_pStorage->instances[0];
    EXPECT_EQ(r.x, 10);
    EXPECT_EQ(r.y, -3);
    EXPECT_EQ(r.colour, 0xFFFFFFFFu);

    Call(F_RoomInstanceClear, {1});  // leaves the records
    CRoom live;
    live.Assign(Room_Data(1), true);
    // The instances built from the two records keep the ids handed out when the records were
    // added.
    EXPECT_EQ(live.m_pCreatedIDs, (std::vector<int32_t>{100001, 100002}));
    EXPECT_EQ(CInstance::ms_ID2Instance.Find(100001)->i_creationcode, nullptr);
}

TEST_F(RoomBuiltins, TileColourFromAlpha)
{
    struct Case {
        float alpha;
        uint32_t colour;
    };
    // Alpha is limited to 0 to 1 and scaled to the top byte: 0.5 gives 127.5, cut to 0x7F. NaN
    // ends up as 0.
    const Case cases[] = {{2.0f, 0xFFFFFFFFu}, {0.5f, 0x7FFFFFFFu}, {-1.0f, 0x00FFFFFFu}, {NAN, 0x00FFFFFFu}};
    for (const Case& c : cases) EXPECT_EQ(Room_TileColour(c.alpha), c.colour) << c.alpha;
}

TEST_F(RoomBuiltins, TilesNeedAnExistingBackground)
{
    // The fixture loads no backgrounds, so index 0 is missing and the call fails before any
    // storage is created.
    EXPECT_EQ(Call(F_RoomTileAdd, {1, 0, 0, 0, 16, 16, 0, 0, 0}), -1);
    EXPECT_EQ(Room_Data(1)->m_pStorage, nullptr);
    // Adding straight to the storage bypasses the background check and gives the clear something
    // to remove.
    Room_Data(1)->AddTileToStorage(0, 0, 0, 16, 16, 0, 0, 0, 1.0f, 1.0f, 0xFFFFFFFFu);
    Call(F_RoomTileClear, {1});
    EXPECT_TRUE(Room_Data(1)->m_pStorage->tiles.empty());
}

TEST_F(RoomBuiltins, RegistrationFollowsTheDataFormat)
{
    for (bool orvex : {false, true}) {
        g_isOrvex = orvex;
        // Empty the function table first, or names registered in the previous pass would still be
        // found. The format flag is already set because registration depends on it.
        FINALIZE_Code_Function();
        InitRoomGameFunctions();
        InitRoomResourceFunctions();
        int id = -1;
        EXPECT_TRUE(Code_Function_Find("room_goto", &id));
        EXPECT_TRUE(Code_Function_Find("room_set_background_colour", &id));
        EXPECT_EQ(Code_Function_Find("room_set_view", &id), !orvex);
        EXPECT_EQ(Code_Function_Find("room_get_viewport", &id), orvex);
        EXPECT_EQ(Code_Function_Find("room_set_camera", &id), orvex);
    }
    FINALIZE_Code_Function();
}

}  // namespace
