// Saved games in a packed layer-format game run frame by frame on a real
// Mesa device: a game saved in the middle of play (a persistent room left
// behind, instances on layers, a deactivated instance, globals, a camera,
// a virtual key, score and captions) and loaded in a new run gives the same
// state and the same next frame; the load waits for the next step; damaged,
// altered and foreign saves are refused and leave the running game as it
// was; the queue keeps the order the game asked for.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "../code/packed_game_fixture.h"
#include "data/buffer.h"
#include "data/buffer_table.h"
#include "data/load_save.h"
#include "graphics_device.h"
#include "input/input_virtual_keys.h"
#include "room/camera_manager.h"
#include "room/layer_manager.h"
#include "room/room.h"
#include "config/room_change.h"
#include "runtime/run_state.h"
#include "runtime/saved_game.h"
#include "runtime/score.h"
#include "scoped_save_area.h"
#include "solid_png.h"
#include "world/instance.h"

namespace {

namespace fs = std::filesystem;

constexpr int kSize = 64;
constexpr int kSteps = 0;  // variable slots
constexpr int kTag = 1;

// Every box counts its steps, so a state read after a step shows whether
// the step ran on the loaded instances.
void BoxStep(CInstance* self, CInstance*)
{
    const double steps = harness::Slot(self, kSteps);
    harness::SetSlot(self, kSteps, std::isnan(steps) ? 1 : steps + 1);
}

// Room 0 (persistent): two boxes on the "Boxes" layer and a sprite element
// on "Art". Room 1: a box at (40, 40), a second one that gets deactivated,
// and a deeper "Back" layer with a sprite element. Room 2 is never entered.
std::string Game(const fs::path& png)
{
    return R"({"header": {"display_name": "saved_game_test", "room_order": [0, 1, 2], "window": {"width": 64, "height": 64}},
        "options": {"interpolate": false},
        "sprites": [{"name": "red", "frames": [")" +
           png.string() + R"("]}],
        "objects": [{"name": "o_box", "sprite": 0, "events": [{"type": 3, "number": 0, "code": 0}]}],
        "rooms": [
          {"name": "r0", "width": 64, "height": 64, "persistent": true,
           "instances": [{"x": 8, "y": 8, "object": 0, "id": 100001}, {"x": 24, "y": 8, "object": 0, "id": 100002}],
           "layers": [{"name": "Boxes", "id": 1, "type": "instances", "depth": 0, "instances": [100001, 100002]},
                      {"name": "Art", "id": 2, "type": "assets", "depth": 10, "sprites": [{"sprite": 0, "x": 0, "y": 40}]}]},
          {"name": "r1", "width": 64, "height": 64, "caption": "second",
           "instances": [{"x": 40, "y": 40, "object": 0, "id": 100003}, {"x": 8, "y": 40, "object": 0, "id": 100004}],
           "layers": [{"name": "Boxes", "id": 3, "type": "instances", "depth": 0, "instances": [100003, 100004]},
                      {"name": "Back", "id": 4, "type": "assets", "depth": 20, "sprites": [{"sprite": 0, "x": 16, "y": 16}]}]},
          {"name": "r2"}]})";
}

const char* Text(const RefString* caption)
{
    return caption != nullptr && caption->get() != nullptr ? caption->get() : "(none)";
}

// The state a save must bring back, as text so that a difference reads.
// The instances of a room other than the current one are not on its layers
// (a save keeps no instance elements; they go on their layers when the room
// is entered again), so only the current room shows those.
std::string State()
{
    std::ostringstream o;
    o << "room " << Current_Room << " next " << New_Room << " score " << Score << " lives " << Lives << " health "
      << Health << " captions " << Text(Score_Caption) << "|" << Text(Lives_Caption) << "|" << Text(Health_Caption)
      << " global " << harness::GlobalSlot(kTag) << "\n";
    for (int i = 0; i < Run_Room_List.Count(); ++i) {
        CRoom* room = Run_Room_List[i];
        o << "room " << i << ":";
        if (room == nullptr) {
            o << " none\n";
            continue;
        }
        o << " " << room->m_Width << "x" << room->m_Height << " persistent " << room->m_Persistent << " caption "
          << (room->m_pCaption != nullptr ? room->m_pCaption : "") << "\n";
        for (CLayer* layer = room->m_Layers.m_pFirst; layer != nullptr; layer = layer->m_pNext) {
            o << "  layer " << layer->m_id << " " << layer->m_name << " depth " << layer->m_depth << ":";
            for (CLayerElementBase* e = layer->m_elements.m_pFirst; e != nullptr; e = e->m_pNext) {
                if (e->m_type == eLayerElement_Instance && room != Run_Room) continue;
                o << " kind" << e->m_type;
                if (e->m_type == eLayerElement_Instance)
                    o << "=" << static_cast<CLayerInstanceElement*>(e)->m_instanceID;
            }
            o << "\n";
        }
        for (CInstanceList* list : {&room->m_Active, &room->m_Deactive}) {
            for (CInstance* in = list->m_pFirst; in != nullptr; in = in->i_next) {
                o << "  instance " << in->i_id << " object " << in->i_objindex << " at " << in->i_x << "," << in->i_y
                  << " depth " << in->i_depth << " layer " << (room == Run_Room ? in->i_layer : 0) << " visible " << int(in->i_visible)
                  << " deactivated " << int(in->i_deactivated) << " steps " << harness::Slot(in, kSteps) << " tag "
                  << harness::Slot(in, kTag) << "\n";
            }
        }
    }
    for (int id = 0; id < g_CM.GetNextID(); ++id)
        if (CCamera* camera = g_CM.GetCamera(id)) o << "camera " << id << " x " << camera->GetViewX() << "\n";
    for (int i = 0; i < g_NumSoftwareKeys; ++i) {
        const SVirtualKeyDef& key = g_pVirtualKeys[i];
        if ((key.flags & kVirtualKeyInUse) == 0) continue;
        o << "key " << key.index << " " << key.left << "," << key.top << "-" << key.right << "," << key.bottom
          << " code " << key.key << "\n";
    }
    return o.str();
}

CInstance* Find(int id)
{
    return CInstance::ms_ID2Instance.Find(static_cast<uint32_t>(id));
}

class SavedGame : public packed_game_test::PackedGame {
protected:
    void SetUp() override
    {
        PackedGame::SetUp();
        m_area = std::make_unique<test_support::ScopedSaveArea>("saved_game");
        m_png = m_area->Folder() / "red.png";
        ASSERT_TRUE(test_support::WriteSolidPng(m_png, 8, 255, 0, 0));
        m_device = std::make_unique<test_support::DeviceOn>(kSize, kSize);
        ASSERT_TRUE(m_device->open()) << m_device->console().Text();
        NewRun();
    }
    void TearDown() override
    {
        m_game.Stop();
        m_device.reset();
        m_area.reset();
        PackedGame::TearDown();
    }

    void NewRun()
    {
        m_game.Stop();
        harness::GameSetup setup;
        setup.json = Game(m_png);
        setup.code = {{"box_step", BoxStep}};
        setup.variables = {"steps", "tag"};
        ASSERT_TRUE(m_game.Start(setup)) << m_game.Error();
        // The save area was looked up when the test made it, before any
        // game named it: look it up again for this game's name.
        g_InitFilePathBuffer = false;
    }
    fs::path SaveFile(const char* name) const
    {
        char path[1024];
        LoadSave::_GetSaveFileName(path, sizeof path, name);
        return path;
    }

    // Plays into the middle of the game: tags the boxes of room 0, goes to
    // room 1 (room 0 keeps its boxes), deactivates box 100004, and sets a
    // global, the score state, a camera and a virtual key.
    void Play()
    {
        ASSERT_EQ(Current_Room, 0);
        harness::SetSlot(Find(100001), kTag, 11);
        harness::SetSlot(Find(100002), kTag, 12);
        New_Room = 1;
        ASSERT_EQ(m_game.RunFrames(1), 1);
        ASSERT_EQ(Current_Room, 1);
        harness::SetSlot(Find(100003), kTag, 13);
        Call("instance_deactivate_object", {Real(100004)});
        harness::SetGlobalSlot(kTag, 42);
        Score = 1234;
        Lives = 3;
        Health = 55.5;
        Score_ShowCaption = true;
        if (Score_Caption != nullptr) Score_Caption->dec();
        Score_Caption = RefString::assign("Points: ");
        g_CM.CreateCamera()->SetViewX(12);
        EXPECT_GT(Number("virtual_key_add", {Real(10), Real(12), Real(20), Real(22), Real(65)}), 0);
        ASSERT_EQ(m_game.RunFrames(1), 1);
    }

    std::vector<uint8_t> Frame() { return m_device->gl().ReadRGBA(0, 0, kSize, kSize); }

    std::vector<uint8_t> SavedBytes(const char* name) const
    {
        std::ifstream in(SaveFile(name), std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }
    void PutSave(const char* name, const std::vector<uint8_t>& bytes) const
    {
        std::ofstream(SaveFile(name), std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }

    std::unique_ptr<test_support::ScopedSaveArea> m_area;
    fs::path m_png;
    std::unique_ptr<test_support::DeviceOn> m_device;
};

TEST_F(SavedGame, ASaveLoadedInANewRunGivesTheSameStateAndTheSameNextFrame)
{
    Play();
    ASSERT_EQ(Number("game_save", {packed_game_test::PackedGame::Text("slot.sav")}), 1);
    ASSERT_EQ(m_game.RunFrames(1), 1);
    const std::string expected = State();
    const std::vector<uint8_t> picture = Frame();
    EXPECT_NE(expected.find("instance 100004 object 0 at 8,40 depth 0 layer 3 visible 1 deactivated 1"),
              std::string::npos)
        << expected;

    NewRun();
    const std::string fresh = State();
    ASSERT_EQ(Number("game_load", {packed_game_test::PackedGame::Text("slot.sav")}), 1);
    // Queued: nothing changes before the next step.
    EXPECT_EQ(State(), fresh);
    ASSERT_EQ(m_game.RunFrames(1), 1);
    EXPECT_EQ(State(), expected);
    EXPECT_EQ(Frame(), picture);

    // Room 0's boxes are kept in its lists but are not findable until the
    // room is entered again; the current room's, deactivated too, are.
    EXPECT_EQ(Find(100001), nullptr);
    ASSERT_NE(Find(100004), nullptr);
    EXPECT_TRUE(Find(100004)->i_deactivated);
    New_Room = 0;
    ASSERT_EQ(m_game.RunFrames(1), 1);
    ASSERT_NE(Find(100001), nullptr);
    EXPECT_EQ(harness::Slot(Find(100001), kTag), 11);
    EXPECT_NE(CLayerManager::GetLayerIDForInstance(Run_Room, 100001), -1);
}

TEST_F(SavedGame, DamagedAlteredAndForeignSavesAreRefusedAndChangeNothing)
{
    Play();
    ASSERT_EQ(Number("game_save", {packed_game_test::PackedGame::Text("slot.sav")}), 1);
    const std::vector<uint8_t> good = SavedBytes("slot.sav");
    ASSERT_GT(good.size(), 200u);
    New_Room = 0;  // play on elsewhere, so that a load would show
    ASSERT_EQ(m_game.RunFrames(1), 1);

    std::vector<std::vector<uint8_t>> bad;
    for (size_t cut = 0; cut < good.size(); cut += good.size() / 23 + 1)
        bad.emplace_back(good.begin(), good.begin() + static_cast<ptrdiff_t>(cut));
    bad.emplace_back(good.begin(), good.end() - 1);
    std::vector<uint8_t> version = good;
    version[0] = 850 & 0xFF;  // 851 is 0x353
    bad.push_back(version);
    std::vector<uint8_t> foreign = good;
    foreign[4] ^= 0x5A;  // the game id
    bad.push_back(foreign);
    // Counts and lengths spoiled throughout: each such load must be refused
    // or read cleanly, never crash.
    for (size_t at = 8; at + 4 <= good.size(); at += good.size() / 17 + 3) {
        std::vector<uint8_t> spoiled = good;
        std::memset(&spoiled[at], 0xFF, 4);
        bad.push_back(spoiled);
    }
    // The next room (after the version, the game id and the current room)
    // naming no room of the game's three: these must be refused.
    const size_t firstNextRoom = bad.size();
    for (int32_t next : {0x7FFFFFFF, 0x40000000, -2, -1000, 3}) {
        std::vector<uint8_t> spoiled = good;
        std::memcpy(&spoiled[12], &next, 4);
        bad.push_back(spoiled);
    }

    for (size_t i = 0; i < bad.size(); ++i) {
        const std::string before = State();
        PutSave("bad.sav", bad[i]);
        testing::internal::CaptureStderr();
        ASSERT_EQ(Number("game_load", {packed_game_test::PackedGame::Text("bad.sav")}), 1);
        const bool applied = Check_LoadGameState();
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_FALSE(applied && i >= firstNextRoom) << "case " << i;
        if (applied) continue;  // a spoiled float or flag reads as a value
        EXPECT_EQ(State(), before) << "case " << i;
        EXPECT_NE(err.find("Saved game"), std::string::npos) << "case " << i << ": " << err;
        ASSERT_EQ(m_game.RunFrames(1), 1);
        EXPECT_TRUE(m_game.Running());
    }
    EXPECT_EQ(Get_SaveGameVersion(), 851);

    // A next room that was never entered is still a room of the game.
    std::vector<uint8_t> toRoom2 = good;
    const int32_t two = 2;
    std::memcpy(&toRoom2[12], &two, 4);
    PutSave("next.sav", toRoom2);
    ASSERT_EQ(Number("game_load", {packed_game_test::PackedGame::Text("next.sav")}), 1);
    ASSERT_TRUE(Check_LoadGameState());
    EXPECT_EQ(New_Room, 2);
    ASSERT_EQ(m_game.RunFrames(1), 1);
    EXPECT_EQ(Current_Room, 2);
}

TEST_F(SavedGame, TheQueueKeepsWhatTheGameAskedFor)
{
    const int first = static_cast<int>(Number("buffer_create", {Real(64), Real(1), Real(1)}));
    const int second = static_cast<int>(Number("buffer_create", {Real(64), Real(1), Real(1)}));
    Score = 1;
    ASSERT_EQ(Number("game_save_buffer", {Real(first)}), 1);
    Score = 2;
    ASSERT_EQ(Number("game_save_buffer", {Real(second)}), 1);
    Score = 3;
    EXPECT_EQ(Number("game_save_buffer", {Real(99)}), 0);

    // Two buffer loads in one step: the second is the one loaded.
    Call("buffer_seek", {Real(first), Real(0), Real(0)});
    Call("buffer_seek", {Real(second), Real(0), Real(0)});
    EXPECT_EQ(Number("game_load_buffer", {Real(first)}), 1);
    EXPECT_EQ(Number("game_load_buffer", {Real(second)}), 1);
    ASSERT_TRUE(Check_LoadGameState());
    EXPECT_EQ(Score, 2);

    // A buffer load after a file load in the same step is refused; so is a
    // second file load. The file load is applied and its buffer freed.
    ASSERT_EQ(Number("game_save", {packed_game_test::PackedGame::Text("a.sav")}), 1);
    Score = 5;
    const int buffers = GetIBufferCount();
    EXPECT_EQ(Number("game_load", {packed_game_test::PackedGame::Text("a.sav")}), 1);
    EXPECT_EQ(Number("game_load", {packed_game_test::PackedGame::Text("a.sav")}), 0);
    Call("buffer_seek", {Real(first), Real(0), Real(0)});
    EXPECT_EQ(Number("game_load_buffer", {Real(first)}), 0);
    // The device's console takes the debug console's lines while it is open.
    EXPECT_TRUE(m_device->console().Contains("WARNING: Load game being ignored due to load game already queued"));
    ASSERT_TRUE(Check_LoadGameState());
    EXPECT_EQ(Score, 2);
    EXPECT_FALSE(Check_LoadGameState());
    int live = 0;
    for (int id = 0; id < GetIBufferCount(); ++id) live += GetIBuffer(id) != nullptr;
    EXPECT_EQ(live, 2) << buffers;

    // A name found nowhere, and a buffer that is gone before the step.
    EXPECT_EQ(Number("game_load", {packed_game_test::PackedGame::Text("missing.sav")}), 0);
    EXPECT_TRUE(m_device->console().Has("WARNING: Game load failed,  not found\n"));
    EXPECT_EQ(Number("game_load_buffer", {Real(first)}), 1);
    Call("buffer_delete", {Real(first)});
    testing::internal::CaptureStderr();
    EXPECT_FALSE(Check_LoadGameState());
    EXPECT_NE(testing::internal::GetCapturedStderr().find("was freed before the load"), std::string::npos);
    EXPECT_EQ(Score, 2);

    // The drag-and-drop actions save and load the same way.
    Call("action_save_game", {packed_game_test::PackedGame::Text("b.sav")});
    EXPECT_TRUE(fs::exists(SaveFile("b.sav")));
    Score = 9;
    Call("action_load_game", {packed_game_test::PackedGame::Text("b.sav")});
    ASSERT_TRUE(Check_LoadGameState());
    EXPECT_EQ(Score, 2);
}

}  // namespace
