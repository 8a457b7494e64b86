// instance_create_layer in a running layer room: the new instance stands
// on the named layer (by name or by id) at the layer's depth before its
// Create event runs; a layer id the room lacks makes nothing.
#include <gtest/gtest.h>

#include "headless_harness.h"
#include "recording_console.h"
#include "room/layer_manager.h"
#include "room/room.h"
#include "world/instance.h"
#include "world/instance_commands.h"
#include "startup_test_support.h"
#include "value/console.h"

namespace {

// A small packed game is started, and all the work under test happens inside Start: the maker's
// Create event calls Command_Create_Layer three times, and each instance made runs its own Create,
// which records where it stands. The results travel through file-level variables, because native
// event code has no access to the fixture. The test then compares them with the layers given in
// the JSON while the game is still running.
struct Seen {
    int layer = -2;
    float depth = 0;
    bool created = false;
};
// Overwritten by each Create of a made instance, so the test reads the values of the last one,
// made by layer id.
Seen s_seen;
CInstance* s_byName = nullptr;
CInstance* s_byId = nullptr;
CInstance* s_missing = nullptr;

void MakeOnLayers(CInstance*, CInstance*)
{
    // The JSON spells the layer "things", so this call also shows that names match regardless of
    // case.
    s_byName = Command_Create_Layer(1, 10, 20, "Things");
    s_byId = Command_Create_Layer(1, 30, 40, 7);
    s_missing = Command_Create_Layer(1, 0, 0, 99);
}

// The made object's Create: where it stands when it runs.
void RecordCreate(CInstance* self, CInstance*)
{
    // Gives -1 for an instance on no layer, while the initial -2 remains if no Create ran, so the
    // two failures can be told apart.
    s_seen = {self->i_onlayer ? self->i_layer : -1, self->i_depth, true};
}

class InstanceCreateLayer : public startup_test::StartupFixture {
protected:
    void TearDown() override
    {
        // The game stops before the base fixture takes down what it runs on.
        m_game.Stop();
        StartupFixture::TearDown();
    }
    harness::HeadlessGame m_game;
};

TEST_F(InstanceCreateLayer, NewInstancesStandOnTheNamedLayerAtItsDepth)
{
    test_support::RecordingConsole console;
    // In place before Start, since the message about layer 99 is written during it.
    test_support::ConsoleRoute route(dbg_csol, console);
    harness::GameSetup setup;
    setup.json = R"({"header": {"room_order": [0]},
        "objects": [{"name": "maker", "events": [{"type": 0, "number": 0, "code": 0}]},
                    {"name": "made", "events": [{"type": 0, "number": 0, "code": 1}]}],
        "rooms": [{"name": "a", "width": 64, "height": 64,
                   "instances": [{"x": 0, "y": 0, "object": 0, "id": 100001}],
                   "layers": [{"name": "things", "id": 7, "type": "instances", "depth": 100},
                              {"name": "maker_layer", "id": 8, "type": "instances", "depth": 0,
                               "instances": [100001]}]}]})";
    // The order here gives the code numbers used in the JSON: 0 is make, 1 is record.
    setup.code = {{"make", MakeOnLayers}, {"record", RecordCreate}};
    ASSERT_TRUE(m_game.Start(setup)) << m_game.Error();
    ASSERT_TRUE(g_isOrvex);

    ASSERT_NE(s_byName, nullptr);
    ASSERT_NE(s_byId, nullptr);
    EXPECT_EQ(s_missing, nullptr);
    EXPECT_TRUE(console.Contains("Specified layer does not exist")) << console.Text();
    EXPECT_TRUE(s_seen.created);
    EXPECT_EQ(s_seen.layer, 7) << "on its layer before Create ran";
    // The made object states no depth of its own; 100 is the depth of layer 7.
    EXPECT_FLOAT_EQ(s_seen.depth, 100.0f);
    for (CInstance* made : {s_byName, s_byId}) {
        EXPECT_EQ(made->i_layer, 7);
        EXPECT_FLOAT_EQ(made->i_depth, 100.0f);
        // The layer manager's own lookup must agree with the field on the instance.
        EXPECT_EQ(CLayerManager::GetLayerIDForInstance(Run_Room, made->i_id), 7);
    }
    EXPECT_FLOAT_EQ(s_byName->i_x, 10.0f);
    EXPECT_FLOAT_EQ(s_byId->i_y, 40.0f);
    EXPECT_EQ(CLayerManager::GetNumLayersInRoom(Run_Room), 2) << "no layer made on the way";
}

}  // namespace
