// The instance id map holds one entry per live instance id: a room template
// replaced at run time (room_assign) registers no instances of its own, and
// game data whose header gives a largest instance id below the ids of its
// rooms' instances is refused, since ids drawn at run time would repeat
// stored ones.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "game_bytes.h"
#include "gamepack.h"
#include "headless_harness.h"
#include "shell_text.h"
#include "room/room.h"
#include "config/room_change.h"
#include "world/instance.h"
#include "world/object.h"
#include "startup_test_support.h"

namespace {

constexpr int kA = 100001;  // the instance of room 0
constexpr int kB = 100002;  // the instance of room 1

std::vector<int> s_created;

void LogCreate(CInstance* self, CInstance*)
{
    s_created.push_back(self->i_id);
}

class InstanceIdMap : public startup_test::HarnessFixture {
protected:
    void SetUp() override
    {
        HarnessFixture::SetUp();
        s_created.clear();
    }
};

TEST_F(InstanceIdMap, AnAssignedRoomMakesItsInstancesOnlyWhenEntered)
{
    harness::GameSetup setup;
    setup.json = R"({"header": {"room_order": [0, 1, 2]},
        "objects": [{"name": "o", "events": [{"type": 0, "number": 0, "code": 0}]}],
        "rooms": [{"name": "r0", "instances": [{"object": 0}]}, {"name": "r1", "instances": [{"object": 0}]},
                  {"name": "r2"}]})";
    setup.code = {{"log_create", LogCreate}};
    ASSERT_TRUE(m_game.Start(setup)) << m_game.Error();

    // Room 2 becomes a copy of room 1 while the game is in room 0: B is
    // nowhere yet, neither by id nor in its object's list.
    ASSERT_TRUE(Room_Assign(2, 1));
    ASSERT_EQ(CInstance::ms_ID2Instance.Find(kB), nullptr);
    EXPECT_EQ(CInstance::ms_ID2Instance.Count(), 1);
    EXPECT_EQ(Object_Data(0)->m_instances.m_Count, 1);
    EXPECT_EQ(m_game.RunFrames(1), 1);

    GoTo(2);
    ASSERT_EQ(Run_Room->m_Active.m_Count, 1);
    EXPECT_EQ(Run_Room->m_Active.m_pFirst->i_id, kB);
    EXPECT_EQ(CInstance::ms_ID2Instance.Find(kB), Run_Room->m_Active.m_pFirst);
    EXPECT_EQ(CInstance::ms_ID2Instance.Count(), 1);
    EXPECT_EQ(s_created, (std::vector<int>{kA, kB}));

    // Leaving the room takes B's one entry with it.
    GoTo(0);
    EXPECT_EQ(CInstance::ms_ID2Instance.Find(kB), nullptr);
    EXPECT_EQ(CInstance::ms_ID2Instance.Count(), 1);
    EXPECT_EQ(m_game.RunFrames(1), 1);
}

TEST_F(InstanceIdMap, AHeaderBelowTheRoomsInstanceIdsIsRefused)
{
    namespace fs = std::filesystem;
    std::vector<uint8_t> bytes;
    std::string error;
    const std::string json = R"({"header": {"room_order": [0]}, "objects": [{"name": "o"}],
        "rooms": [{"name": "r0", "instances": [{"object": 0}, {"object": 0}, {"object": -1, "id": 100009}]}]})";
    ASSERT_TRUE(gamepack::PackJson(json, fs::temp_directory_path().string(), bytes, error)) << error;
    size_t header = 0;
    uint32_t length = 0;
    ASSERT_TRUE(test_support::FindChunk(bytes, "GEN8", &header, &length));
    const size_t maxId = header + 12;  // the header's largest instance id

    // The record of object -1 makes no instance, so its id does not count.
    struct Case {
        uint32_t maxId;
        int status;
        const char* said;
    };
    const Case cases[] = {
        {100002, 0, nullptr},
        {100001, 1, "Game data: chunk ROOM: room 0 (r0): instance 1 has id 100002, above the largest instance id "
                    "100001 of the header"},
    };
    const fs::path path = fs::temp_directory_path() / ("instance_id_map_" + std::to_string(::getpid()) + ".ios");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.maxId);
        test_support::PutWord(bytes, maxId, c.maxId);
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        // The runner in a process of its own: a whole run leaves the test
        // process's graphics state to later tests otherwise.
        const fs::path errors = path.string() + ".err";
        const int raw = std::system((test_support::ShellQuote(RUNNER_PATH) + " -headless -game " +
                                     test_support::ShellQuote(path.string()) + " >/dev/null 2>" +
                                     test_support::ShellQuote(errors.string()))
                                            .c_str());
        const int status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
        const std::string said = test_support::ReadText(errors);
        fs::remove(errors);
        EXPECT_EQ(status, c.status) << said;
        if (c.said != nullptr) {
            EXPECT_NE(said.find(c.said), std::string::npos) << said;
        }
    }
    fs::remove(path);
}

}  // namespace
