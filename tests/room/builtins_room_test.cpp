// The room built-ins: changes and the room order, queries, setters that edit
// the templates only, rooms made at run time and stored instances and
// tiles, and every name of the area called through the table.
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "code/function_table.h"
#include "draw/background.h"
#include "registration_check.h"
#include "room/builtins_room.h"
#include "room_fixture.h"
#include "value/array.h"
#include "value/conversion.h"

namespace {

// Builds a small room world for the tests below: rooms 0 to 3 named rm0 to rm3, with the order 3,
// 1, 2, plus one result value shared by the calls. A test edits the room tables and globals,
// invokes a built-in through Call, then reads the returned number, m_result or the rooms
// themselves.
class RoomBuiltins : public room_test::RoomFixture {
protected:
    void SetUp() override
    {
        // The base set-up runs before the tables are filled and the base tear-down runs last, so
        // the rooms made here live inside the base fixture's lifetime.
        RoomFixture::SetUp();
        // Four rooms, the order 3, 1, 2 (room 0 is not in it).
        g_RoomItems.setLength(4);
        // Names and rooms share an index, so both tables need the same length.
        g_RoomNames.setLength(4);
        for (int i = 0; i < 4; ++i) {
            g_RoomItems[i] = new CRoom();  // owned by the room table
            // The std::string is a temporary that dies at the end of this statement, so the table
            // has to hold its own copy of the text.
            g_RoomNames[i] = QXStrDup(("rm" + std::to_string(i)).c_str());
        }
        g_RoomList.setLength(3);
        // The position in this list is the order and the value is the room index. Room 3 therefore
        // has nothing before it and room 2 nothing after it.
        g_RoomList[0] = 3;
        g_RoomList[1] = 1;
        g_RoomList[2] = 2;
        // Call frees m_result before it writes to it, so the value needs a valid kind before the
        // first call.
        SET_Undefined(&m_result);
    }

    void TearDown() override
    {
        // The last built-in may have left a string or an array here.
        FREE_RValue(&m_result);
        RoomFixture::TearDown();
    }

    // Calls a built-in with numbers (and strings where given as text).
    double Call(TRoutine routine, std::vector<double> numbers)
    {
        // The numbers become real values in the same order. Text and array results are read from
        // m_result afterwards, since the returned number means nothing for them.
        std::vector<RValue> args(numbers.size());
        for (size_t i = 0; i < numbers.size(); ++i) {
            args[i].val = numbers[i];
            args[i].flags = 0;
            args[i].kind = VALUE_REAL;
        }
        // Releases a string or array left by the previous call before its fields are overwritten.
        FREE_RValue(&m_result);
        // A marker: a built-in that sets no result makes Call return 12345 rather than a plausible
        // 0 or -1.
        m_result.val = 12345.0;
        m_result.flags = 0;
        m_result.kind = VALUE_REAL;
        routine(m_result, nullptr, nullptr, static_cast<int>(args.size()), args.data());
        return m_result.val;
    }

    // Keeps the latest result until the next Call, which frees it; a string or array taken from it
    // must be read before then.
    RValue m_result;
};

TEST_F(RoomBuiltins, RoomOrderNeighbours)
{
    struct Case {
        TRoutine routine;
        int room;
        double expected;
    };
    // In the order 3, 1, 2, room 1 has 3 before it and 2 after it. The ends give -1, and so do
    // room 0, which exists but is not in the order, and room 9, which does not exist.
    const Case cases[] = {
        {F_RoomPrevious, 3, -1}, {F_RoomPrevious, 1, 3}, {F_RoomPrevious, 2, 1}, {F_RoomPrevious, 0, -1},
        {F_RoomPrevious, 9, -1}, {F_RoomNext, 3, 1},     {F_RoomNext, 1, 2},     {F_RoomNext, 2, -1},
        {F_RoomNext, 0, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.room);
        EXPECT_EQ(Call(c.routine, {static_cast<double>(c.room)}), c.expected);
    }
    // Adding a room extends the room table but not the order, so the new room has no neighbours.
    const int added = Room_Add();
    EXPECT_EQ(Call(F_RoomPrevious, {static_cast<double>(added)}), -1);
    EXPECT_EQ(Call(F_RoomNext, {static_cast<double>(added)}), -1);
}

TEST_F(RoomBuiltins, GotoRequestsTheChangeOrEndsTheGame)
{
    // The built-ins only record a request in New_Room; Current_Room stays 1 for the whole test.
    Current_Room = 1;
    Call(F_RoomGoto, {2});
    EXPECT_EQ(New_Room, 2);
    Call(F_RoomGotoNext, {});
    EXPECT_EQ(New_Room, 2);
    // The step counts from Current_Room: 3 precedes 1. Counted from the pending room 2 it would
    // have given 1.
    Call(F_RoomGotoPrevious, {});
    EXPECT_EQ(New_Room, 3);
    Call(F_RoomRestart, {});
    EXPECT_EQ(New_Room, 1);
    // With only four rooms, 17 is not stored as a request; New_Room becomes -400 instead.
    Call(F_RoomGoto, {17});
    EXPECT_EQ(New_Room, -400);
}

TEST_F(RoomBuiltins, QueriesNameAndExistence)
{
    Call(F_RoomName, {2});
    ASSERT_EQ(m_result.kind, VALUE_STRING);
    EXPECT_STREQ(QXGetString(&m_result, 0), "rm2");
    // A missing room yields ordinary text, not an undefined value.
    Call(F_RoomName, {7});
    EXPECT_STREQ(QXGetString(&m_result, 0), "<undefined>");
    // Indices run from 0 to 3, so 3 and 4 sit on either side of the limit.
    EXPECT_EQ(Call(F_RoomExists, {3}), 1);
    EXPECT_EQ(Call(F_RoomExists, {4}), 0);
}

TEST_F(RoomBuiltins, SettersChangeTheTemplateNotTheLiveCopy)
{
    CRoom live;
    // The copy is taken before the setters run, so its width must stay at the default 640.
    live.Assign(Room_Data(1), true);
    // Making the copy the running room would expose a setter that edited Run_Room instead of the
    // template.
    Run_Room = &live;
    Call(F_RoomSetWidth, {1, 100});
    Call(F_RoomSetHeight, {1, 50});
    Call(F_RoomSetPersistent, {1, 1});
    // The last argument is the show flag: the colour is stored even though showing it is turned
    // off.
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
    // The global must stop pointing at the local room before that room is destroyed at the end of
    // the test.
    Run_Room = nullptr;
}

TEST_F(RoomBuiltins, SlotIndicesOutsideTheEightChangeNothing)
{
    // Filling with 1 makes the flags true, so a write into a wrong slot would show up as a visible
    // background. Element 0 is the room and element 1 the slot.
    std::vector<double> background(12, 1.0);
    background[0] = 1;
    // Slots run from 0 to 7, so 8 is the first one outside.
    background[1] = 8;
    Call(F_RoomSetBackground, background);
    // The same arguments with a valid slot do take effect: element 4 is the background index and
    // element 11 the alpha. A float holds 0.25 exactly, so the equality check is sound.
    background[1] = 2;
    background[4] = 5;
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
    // Tests the lower limit, as slot 8 tested the upper one.
    view[1] = -1;
    Call(F_RoomSetView, view);
    for (int i = 0; i < CRoom::kSlots; ++i) EXPECT_FALSE(t->m_Views[i].m_visible) << i;

    // After room and slot come the visible flag, x, y, width and height; the getter returns those
    // five in the same order.
    Call(F_RoomSetViewport, {1, 4, 1, 10, 20, 30, 40});
    Call(F_RoomGetViewport, {1, 4});
    ASSERT_EQ(m_result.kind, VALUE_ARRAY);
    std::vector<double> cells;
    for (int i = 0; i < 5; ++i) cells.push_back(ARRAY_RVAL_RValue(&m_result, i)->val);
    EXPECT_EQ(cells, (std::vector<double>{1, 10, 20, 30, 40}));
    // A slot outside the range still gives a readable array, with zeros in its first five cells.
    Call(F_RoomGetViewport, {1, 9});
    for (int i = 0; i < 5; ++i) EXPECT_EQ(ARRAY_RVAL_RValue(&m_result, i)->val, 0.0);
}

TEST_F(RoomBuiltins, RoomsMadeAtRunTime)
{
    // The four rooms use 0 to 3, so the new one gets 4, and its generated name carries that index.
    EXPECT_EQ(Call(F_RoomAdd, {}), 4);
    EXPECT_STREQ(Room_Name(4), "__newroom4");
    EXPECT_EQ(Room_Data(4)->m_Width, 640);
    EXPECT_EQ(Room_Data(4)->m_Speed, 30);

    // A missing source adds no entry: the count is the original four plus the room just added.
    EXPECT_EQ(Call(F_RoomDuplicate, {42}), -1);
    EXPECT_EQ(Room_Number(), 5);
    // A width other than the default 640 shows that the duplicate copies its source rather than
    // starting fresh.
    Room_Data(2)->m_Width = 321;
    EXPECT_EQ(Call(F_RoomDuplicate, {2}), 5);
    EXPECT_STREQ(Room_Name(5), "__newroom5");
    EXPECT_EQ(Room_Data(5)->m_Width, 321);
    EXPECT_TRUE(Room_Data(5)->m_IsDuplicate);

    // Drops earlier output so that the search below can only find the message of this call.
    lines.clear();
    Call(F_RoomAssign, {2, 9});
    EXPECT_NE(Text().find("Error assigning a room."), std::string::npos) << Text();
}

TEST_F(RoomBuiltins, AssigningARoomToItselfKeepsItsContent)
{
    Room_Data(2)->m_Width = 777;
    // Stored records are what a self-assignment could lose, if the target were emptied before the
    // source was read.
    Room_Data(2)->AddInstanceToStorage(1, 2, 0);
    Call(F_RoomAssign, {2, 2});
    EXPECT_EQ(Room_Data(2)->m_Width, 777);
    EXPECT_EQ(Room_Data(2)->m_pStorage->instances.size(), 1u);
    EXPECT_STREQ(Room_Name(2), "rm2");
}

TEST_F(RoomBuiltins, StoredInstancesTakeConsecutiveIdsAndStartWithoutCode)
{
    // Coordinates are cut toward zero: 10.9 becomes 10 and -3.7 becomes -3, where rounding down
    // would give -4.
    EXPECT_EQ(Call(F_RoomInstanceAdd, {1, 10.9, -3.7, 0}), 100001);
    EXPECT_EQ(Call(F_RoomInstanceAdd, {1, 0, 0, 0}), 100002);
    EXPECT_EQ(Call(F_RoomInstanceAdd, {9, 0, 0, 0}), -1);
    const QXRoomInstance& r = Room_Data(1)->m_pStorage->instances[0];
    EXPECT_EQ(r.x, 10);
    EXPECT_EQ(r.y, -3);
    EXPECT_EQ(r.colour, 0xFFFFFFFFu);

    Call(F_RoomInstanceClear, {1});  // leaves the records
    CRoom live;
    // Building the live copy creates the instances under their stored ids, in record order.
    live.Assign(Room_Data(1), true);
    EXPECT_EQ(live.m_pCreatedIDs, (std::vector<int32_t>{100001, 100002}));
    EXPECT_EQ(CInstance::ms_ID2Instance.Find(100001)->i_creationcode, nullptr);
}

TEST_F(RoomBuiltins, TileColourFromAlpha)
{
    struct Case {
        float alpha;
        uint32_t colour;
    };
    // Alpha is clamped to 0..1, scaled by 255, cut to a whole number and placed in the top byte
    // above white: 0.5 gives 127.5, then 127, or 0x7F. NaN has to end up as 0 like a negative
    // alpha.
    const Case cases[] = {{2.0f, 0xFFFFFFFFu}, {0.5f, 0x7FFFFFFFu}, {-1.0f, 0x00FFFFFFu}, {NAN, 0x00FFFFFFu}};
    for (const Case& c : cases) EXPECT_EQ(Room_TileColour(c.alpha), c.colour) << c.alpha;
}

TEST_F(RoomBuiltins, TilesNeedAnExistingBackground)
{
    EXPECT_EQ(Call(F_RoomTileAdd, {1, 0, 0, 0, 16, 16, 0, 0, 0}), -1);
    // The refusal comes before any storage is allocated for the room.
    EXPECT_EQ(Room_Data(1)->m_pStorage, nullptr);
    // Once background 0 exists, the same tile is stored.
    ASSERT_EQ(Background_AddEmpty(), 0);
    EXPECT_GE(Call(F_RoomTileAdd, {1, 0, 0, 0, 16, 16, 0, 0, 0}), 0);
    EXPECT_EQ(Room_Data(1)->m_pStorage->tiles.size(), 1u);
    // Clearing tiles works on the room's records alone, so it must succeed with the backgrounds
    // already gone.
    FINALIZE_Background();
    Call(F_RoomTileClear, {1});
    EXPECT_TRUE(Room_Data(1)->m_pStorage->tiles.empty());
}

TEST_F(RoomBuiltins, RegistrationFollowsTheDataFormat)
{
    for (bool orvex : {false, true}) {
        g_isOrvex = orvex;
        // Registration reads g_isOrvex, so the table is emptied and refilled after the flag
        // changes; otherwise names from the previous pass would still be found.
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

// Both parts of the room area, in each data format: every name, in
// registration order with its count and flag, reaches through the table a
// body that does its work on the rooms.
TEST_F(RoomBuiltins, EveryNameReachesABodyThatRuns)
{
    enum Format { kBoth, kClassic, kOrvex };
    using Check = std::function<void(const RValue&)>;
    // One expected table entry, the arguments to call it with, and a check that gets the result
    // and may also look at the rooms.
    struct Case {
        const char* name;
        int argCount;
        bool flag;
        Format format;
        std::vector<RValue> args;
        Check check;
    };
    auto n = [](double d) { return RValue{{d}, 0, VALUE_REAL}; };
    std::vector<RValue> texts(2);
    SET_Undefined(&texts[0]);
    SET_Undefined(&texts[1]);
    QXCreateString(&texts[0], "Hall");
    QXCreateString(&texts[1], "code");
    // The returned check captures by value because it runs long after this helper's parameter is
    // gone.
    auto number = [](double expected) { return [expected](const RValue& r) { EXPECT_EQ(r.val, expected); }; };
    auto text = [](const char* expected) {
        return [expected](const RValue& r) {
            ASSERT_EQ(r.kind, VALUE_STRING);
            EXPECT_STREQ(QXGetString(&r, 0), expected);
        };
    };
    // A body that sets no result leaves the caller's value.
    auto untouched = [](std::function<void()> effect) {
        return [effect](const RValue& r) {
            EXPECT_EQ(r.val, 12345.0);
            effect();
        };
    };
    auto newRoom = [&](int room) { return untouched([room] { EXPECT_EQ(New_Room, room); }); };
    // The table holds pointers, so this one survives the rooms added later; room_assign below
    // targets room 2, not this one.
    CRoom* t = Room_Data(1);
    // The order matters twice. An entry's place, after filtering by format, is its expected id in
    // the table, and later checks rely on earlier calls: room_duplicate and room_assign expect the
    // width 100 set by room_set_width, and room_get_viewport reads what room_set_viewport stored.
    const Case cases[] = {
        {"room_goto", 1, false, kBoth, {n(2)}, newRoom(2)},
        {"room_goto_previous", 0, false, kBoth, {}, newRoom(3)},
        {"room_goto_next", 0, false, kBoth, {}, newRoom(2)},
        {"room_previous", 1, false, kBoth, {n(1)}, number(3)},
        {"room_next", 1, false, kBoth, {n(1)}, number(2)},
        {"room_restart", 0, false, kBoth, {}, newRoom(1)},
        {"room_name", 1, false, kBoth, {n(2)}, text("rm2")},
        {"room_exists", 1, false, kBoth, {n(3)}, number(1)},
        {"room_get_name", 1, false, kBoth, {n(3)}, text("rm3")},
        {"room_set_width", 2, true, kBoth, {n(1), n(100)}, untouched([t] { EXPECT_EQ(t->m_Width, 100); })},
        {"room_set_height", 2, true, kBoth, {n(1), n(50)}, untouched([t] { EXPECT_EQ(t->m_Height, 50); })},
        {"room_set_caption", 2, true, kBoth, {n(1), texts[0]},
         untouched([t] { EXPECT_STREQ(t->m_pCaption, "Hall"); })},
        {"room_set_persistent", 2, true, kBoth, {n(1), n(1)}, untouched([t] { EXPECT_TRUE(t->m_Persistent); })},
        {"room_set_code", 2, true, kBoth, {n(1), texts[1]}, untouched([t] { EXPECT_STREQ(t->m_pCode, "code"); })},
        {"room_set_background_color", 3, true, kBoth, {n(1), n(255), n(1)},
         untouched([t] { EXPECT_EQ(t->m_Colour, 255u); })},
        {"room_set_background_colour", 3, true, kBoth, {n(1), n(0xFF00), n(0)},
         untouched([t] { EXPECT_EQ(t->m_Colour, 0xFF00u); })},
        {"room_set_background", 12, true, kBoth,
         {n(1), n(2), n(1), n(0), n(5), n(0), n(0), n(0), n(0), n(0), n(0), n(0.5)},
         untouched([t] { EXPECT_EQ(t->m_Backgrounds[2].m_index, 5); })},
        {"room_set_view", 16, true, kClassic,
         {n(1), n(3), n(1), n(0), n(0), n(0), n(0), n(0), n(0), n(33), n(0), n(0), n(0), n(0), n(0), n(-1)},
         untouched([t] { EXPECT_EQ(t->m_Views[3].m_wport, 33); })},
        {"room_set_viewport", 7, true, kOrvex, {n(1), n(4), n(1), n(10), n(20), n(30), n(40)},
         untouched([t] { EXPECT_EQ(t->m_Views[4].m_wport, 30); })},
        {"room_get_viewport", 2, true, kOrvex, {n(1), n(4)},
         [](const RValue& r) {
             ASSERT_EQ(r.kind, VALUE_ARRAY);
             // Cell 0 is the visible flag, then x, y and width, so cell 3 is the 30 passed to the
             // setter.
             EXPECT_EQ(ARRAY_RVAL_RValue(const_cast<RValue*>(&r), 3)->val, 30.0);
         }},
        {"room_set_view_enabled", 2, true, kBoth, {n(1), n(1)}, untouched([t] { EXPECT_TRUE(t->m_EnableViews); })},
        {"room_add", 0, true, kBoth, {},
         [](const RValue& r) {
             // The count is read after the call, so the check holds in both passes although the
             // table keeps growing.
             EXPECT_EQ(r.val, Room_Number() - 1);
             EXPECT_EQ(Room_Data(Room_Number() - 1)->m_Width, 640);
         }},
        {"room_duplicate", 1, true, kBoth, {n(1)},
         [](const RValue& r) {
             EXPECT_EQ(r.val, Room_Number() - 1);
             EXPECT_EQ(Room_Data(Room_Number() - 1)->m_Width, 100);
         }},
        {"room_assign", 2, true, kBoth, {n(2), n(1)}, untouched([] { EXPECT_EQ(Room_Data(2)->m_Width, 100); })},
        {"room_instance_add", 4, true, kBoth, {n(1), n(10), n(20), n(0)},
         [t](const RValue& r) {
             // No exact id is expected, since the second pass adds another instance to the same
             // rooms.
             EXPECT_GT(r.val, 100000.0);
             EXPECT_EQ(t->m_pStorage->instances.back().y, 20);
         }},
        {"room_instance_clear", 1, true, kBoth, {n(1)},
         untouched([t] { EXPECT_FALSE(t->m_pStorage->instances.empty()); })},
        // No background exists yet: both tile adds take the error path.
        {"room_tile_add", 9, true, kBoth, {n(1), n(0), n(0), n(0), n(16), n(16), n(0), n(0), n(0)}, number(-1)},
        {"room_tile_add_ext", 12, true, kBoth,
         {n(1), n(0), n(0), n(0), n(16), n(16), n(0), n(0), n(0), n(1), n(1), n(1)}, number(-1)},
        {"room_tile_clear", 1, true, kBoth, {n(1)}, untouched([t] { EXPECT_TRUE(t->m_pStorage->tiles.empty()); })},
        // Slot 9 does not exist: the error path's -1.
        {"room_get_camera", 2, true, kOrvex, {n(1), n(9)}, number(-1)},
        {"room_set_camera", 3, true, kOrvex, {n(1), n(4), n(7)},
         untouched([t] { EXPECT_EQ(t->m_Views[4].m_cameraID, 7); })},
    };

    // The neighbour requests count from room 1: 3 before it and 2 after it.
    Current_Room = 1;
    for (bool orvex : {false, true}) {
        SCOPED_TRACE(orvex ? "orvex" : "classic");
        g_isOrvex = orvex;
        FINALIZE_Code_Function();
        InitRoomGameFunctions();
        InitRoomResourceFunctions();
        std::vector<const Case*> expected;
        for (const Case& c : cases)
            if (c.format == kBoth || c.format == (orvex ? kOrvex : kClassic)) expected.push_back(&c);
        // Equal counts rule out an extra or missing name and keep the ids used below inside the
        // table.
        ASSERT_EQ(the_numb, static_cast<int>(expected.size()));
        // With no background the tile built-ins store nothing, so a tile is placed directly to
        // give room_tile_clear something to remove. The second pass needs a new one.
        t->AddTileToStorage(0, 0, 0, 16, 16, 0, 0, 0, 1.0f, 1.0f, 0xFFFFFFFFu);
        lines.clear();
        for (size_t id = 0; id < expected.size(); ++id) {
            const Case& c = *expected[id];
            SCOPED_TRACE(c.name);
            TRoutine routine = nullptr;
            // Stops the test on a mismatched record, before a wrong or null routine could be
            // called.
            ASSERT_NO_FATAL_FAILURE(
                    test_support::ExpectRecord(static_cast<int>(id), c.name, c.argCount, c.flag ? 1 : 0, &routine));
            ASSERT_NE(routine, nullptr);
            // The routine takes a mutable array, so it gets a copy and the case stays unchanged.
            std::vector<RValue> args = c.args;
            FREE_RValue(&m_result);
            m_result = RValue{{12345.0}, 0, VALUE_REAL};
            // Clears the previous request, so a room change seen by the check comes from this
            // call.
            New_Room = -1;
            routine(m_result, nullptr, nullptr, static_cast<int>(args.size()), args.data());
            c.check(m_result);
        }
        New_Room = -1;
        // The two tile adds said why they refused.
        EXPECT_EQ(test_support::ErrorMessages(lines),
                  (std::vector<std::string>{"Background does not exist.", "Background does not exist."}));
    }
    // The two strings serve both passes and so are freed only after the loop.
    for (RValue& v : texts) FREE_RValue(&v);
    FINALIZE_Code_Function();
}

}  // namespace
