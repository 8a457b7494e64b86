// The game-structure reply of a packed game: its code blocks, its objects
// with their events, its scripts, the rooms' creation code and the
// timelines, each section under its tag and with its count.
#include <gtest/gtest.h>

#include <string>

#include "../code/packed_game_fixture.h"
#include "debug_client.h"
#include "net/debug_output.h"
#include "net/debugger_records.h"
#include "value/game_format.h"

namespace {

using debug_client::Bytes;

// Empty functions, there only to be bound to the code names in the table passed to Start.
void Script(CInstance*, CInstance*, RValue*, int, RValue**) {}
void Event(CInstance*, CInstance*) {}

// The code numbers refer to places in the list given to Start: 0 is the create event, 1 the step
// event, 2 the script and 3 the room's creation code. The timeline's moment uses code 1 a second
// time.
const char* kGame = R"({"header": {"room_order": [0, 1]},
    "objects": [{"name": "obj_player", "depth": -5, "solid": true,
                 "events": [{"type": 0, "number": 0, "code": 0}, {"type": 3, "number": 2, "code": 1}]},
                {"name": "obj_wall", "parent": 0, "visible": false}],
    "scripts": [{"name": "scr_move", "code": 2}],
    "rooms": [{"name": "rm_start", "creation_code": 3}, {"name": "rm_end"}],
    "timelines": [{"name": "tl_intro", "moments": [{"step": 4, "code": 1}]}]})";

class GameStructure : public packed_game_test::PackedGame {};

TEST_F(GameStructure, ObjectsScriptsRoomsAndTimelinesUnderTheirTags)
{
    using packed_game_test::AsCodeEntry;
    // The order matters, as a function's place in this list is the code number the reply is
    // checked against. Putting an entry in between would shift those after it.
    Start(kGame, {{"zvl_Object_obj_player_Create_0", Event},
                  {"zvl_Object_obj_player_Step_2", Event},
                  {"zvl_Script_scr_move", AsCodeEntry(Script)},
                  {"zvl_Room_rm_start_Create", Event}});
    // The structure is written into memory and read back from there, so this test needs no
    // connection.
    DbgWriter writer;
    Debug_WriteGameStructure(writer);
    Bytes reply;
    reply.data = writer.bytes;

    EXPECT_EQ(reply.Get<uint32_t>(), 0x5645525Fu);
    EXPECT_EQ(reply.Get<uint32_t>(), 6u);
    EXPECT_EQ(reply.Get<uint32_t>(), 1u);
    // Tags and most counts are asserted rather than expected: once one is wrong, everything read
    // after it would be out of step.
    ASSERT_EQ(reply.Get<uint32_t>(), 0x434F4445u);
    const uint32_t blocks = reply.Get<uint32_t>();
    for (uint32_t i = 0; i < blocks && reply.Left() > 0; ++i) {
        reply.Get<uint32_t>();
        reply.String();
        EXPECT_EQ(reply.Get<uint32_t>(), 0u);  // compiled code: no byte code
    }

    ASSERT_EQ(reply.Get<uint32_t>(), 0x4F424A5Fu);
    ASSERT_EQ(reply.Get<uint32_t>(), 2u);
    // obj_player: solid and visible, depth -5, no parent; a create event
    // (type 0) and an end-step event (type 3, number 2).
    EXPECT_EQ(reply.Get<uint32_t>(), 0u);
    // Both flags set. obj_wall, neither solid nor visible, sends 0 in the same place.
    EXPECT_EQ(reply.Get<uint32_t>(), 3u);
    EXPECT_EQ(reply.Get<int32_t>(), -1);
    EXPECT_EQ(reply.Get<int32_t>(), -1);
    EXPECT_EQ(reply.Get<int32_t>(), -5);
    EXPECT_EQ(reply.Get<int32_t>(), -1);
    EXPECT_EQ(reply.String(), "obj_player");
    // Each of the 15 event types sends a count, even when it is 0, so a type is known only by its
    // place.
    for (int type = 0; type < 15; ++type) {
        const uint32_t events = reply.Get<uint32_t>();
        EXPECT_EQ(events, type == 0 || type == 3 ? 1u : 0u) << type;
        for (uint32_t e = 0; e < events && reply.Left() > 0; ++e) {
            // The event's number, then its code: the step event sends 2 and 1, as in the game's
            // description.
            EXPECT_EQ(reply.Get<uint32_t>(), type == 0 ? 0u : 2u);
            EXPECT_EQ(reply.Get<uint32_t>(), type == 0 ? 0u : 1u);
            reply.Get<uint64_t>();
            EXPECT_EQ(reply.String(), type == 0 ? "zvl_Object_obj_player_Create_0" : "zvl_Object_obj_player_Step_2");
        }
    }
    // obj_wall: invisible, child of obj_player, no events.
    EXPECT_EQ(reply.Get<uint32_t>(), 1u);
    EXPECT_EQ(reply.Get<uint32_t>(), 0u);
    // Skips three words, the two before the depth and the depth itself, to reach the parent.
    reply.at += 12;
    EXPECT_EQ(reply.Get<int32_t>(), 0);
    EXPECT_EQ(reply.String(), "obj_wall");
    // The parent's two events are not repeated here: an object lists only its own.
    for (int type = 0; type < 15; ++type) EXPECT_EQ(reply.Get<uint32_t>(), 0u);

    ASSERT_EQ(reply.Get<uint32_t>(), 0x53435254u);
    ASSERT_EQ(reply.Get<uint32_t>(), 1u);
    EXPECT_EQ(reply.Get<uint32_t>(), 2u);
    // A code reference carries the code's number in its upper 32 bits and 0 as the offset below,
    // the same form a breakpoint's place has.
    EXPECT_EQ(reply.Get<uint64_t>(), uint64_t{2} << 32);
    reply.Get<uint64_t>();
    EXPECT_EQ(reply.String(), "scr_move");

    ASSERT_EQ(reply.Get<uint32_t>(), 0x46554E43u);
    const uint32_t functions = reply.Get<uint32_t>();
    // The number of built-in functions is not fixed by this test, so it only has to be above 0,
    // and the names are read just to reach the next section.
    EXPECT_GT(functions, 0u);
    for (uint32_t i = 0; i < functions && reply.Left() > 0; ++i) reply.String();
    if (!g_isOrvex) EXPECT_EQ(reply.Get<uint32_t>(), 0u);  // older format: built-in variable names
    // Two lists of names, each a count followed by pairs of an id and a name.
    for (int scope = 0; scope < 2; ++scope) {
        const uint32_t names = reply.Get<uint32_t>();
        for (uint32_t i = 0; i < names && reply.Left() > 0; ++i) {
            reply.Get<int32_t>();
            reply.String();
        }
    }
    // Lists nested one level deeper: for each function its name, then its own count of locals with
    // their ids and names.
    const uint32_t localFunctions = reply.Get<uint32_t>();
    for (uint32_t f = 0; f < localFunctions && reply.Left() > 0; ++f) {
        reply.String();
        const uint32_t locals = reply.Get<uint32_t>();
        for (uint32_t j = 0; j < locals && reply.Left() > 0; ++j) {
            reply.Get<int32_t>();
            reply.String();
        }
    }
    if (!g_isOrvex) {
        // Older format: the string table, by reference 0 and empty.
        EXPECT_EQ(reply.Get<uint64_t>(), 0u);
        EXPECT_EQ(reply.Get<uint32_t>(), 0u);
    }

    ASSERT_EQ(reply.Get<uint32_t>(), 0x43434F44u);
    ASSERT_EQ(reply.Get<uint32_t>(), 2u);
    EXPECT_EQ(reply.String(), "rm_start");
    EXPECT_EQ(reply.Get<uint32_t>(), 3u);
    EXPECT_EQ(reply.Get<uint64_t>(), uint64_t{3} << 32);
    // The count of instance creation codes, which rm_start has none of.
    EXPECT_EQ(reply.Get<uint32_t>(), 0u);
    // A room without creation code: its name, none, no instance codes.
    EXPECT_EQ(reply.String(), "rm_end");
    // This is -1 read as unsigned. No code reference follows it, unlike for rm_start, so a reader
    // must check for it before reading on.
    EXPECT_EQ(reply.Get<uint32_t>(), 0xFFFFFFFFu);
    EXPECT_EQ(reply.Get<uint32_t>(), 0u);

    ASSERT_EQ(reply.Get<uint32_t>(), 0x544D4C4Eu);
    ASSERT_EQ(reply.Get<uint32_t>(), 1u);
    EXPECT_EQ(reply.String(), "tl_intro");
    // One moment: its step 4, its code 1 and the reference made from that code.
    ASSERT_EQ(reply.Get<uint32_t>(), 1u);
    EXPECT_EQ(reply.Get<uint32_t>(), 4u);
    EXPECT_EQ(reply.Get<uint32_t>(), 1u);
    EXPECT_EQ(reply.Get<uint64_t>(), uint64_t{1} << 32);
    // Nothing may follow the timelines; a leftover byte would mean that some section was longer
    // than it was read here.
    EXPECT_EQ(reply.Left(), 0u);
}

}  // namespace
