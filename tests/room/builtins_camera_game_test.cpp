// Camera scripts set through the built-ins, in a packed layer-format game
// run frame by frame: the update script replaces the follow of the target,
// and the begin and end scripts run around the view's drawing, each with
// the camera's id as the current object.
#include <gtest/gtest.h>

#include <vector>

#include "../code/packed_game_fixture.h"
#include "code/events.h"

namespace {

// Which script ran, with which current object.
struct ScriptRun {
    int script;
    int currentObject;
    bool operator==(const ScriptRun&) const = default;
};
std::vector<ScriptRun> s_runs;

template <int Script>
void RecordingScript(CInstance*, CInstance*, RValue*, int, RValue**)
{
    s_runs.push_back({Script, Current_Object});
}

// One object with one instance at (500, 300) in a 1000 x 800 room whose
// view 0 is visible; scripts 0, 1 and 2 record their runs.
const char* kGame = R"({"header": {"room_order": [0]},
    "objects": [{"name": "obj_followed"}],
    "rooms": [{"name": "r0", "width": 1000, "height": 800, "enable_views": true,
               "views": [{"visible": true, "wview": 200, "hview": 100}],
               "instances": [{"x": 500, "y": 300, "object": 0, "id": 100001}]}],
    "scripts": [{"name": "scr_update", "code": 0}, {"name": "scr_begin", "code": 1},
                {"name": "scr_end", "code": 2}]})";

class CameraScripts : public packed_game_test::PackedGame {
protected:
    void SetUp() override
    {
        PackedGame::SetUp();
        s_runs.clear();
        Start(kGame, {{"scr_update", packed_game_test::AsCodeEntry(RecordingScript<0>)},
                      {"scr_begin", packed_game_test::AsCodeEntry(RecordingScript<1>)},
                      {"scr_end", packed_game_test::AsCodeEntry(RecordingScript<2>)}});
    }
};

TEST_F(CameraScripts, UpdateScriptReplacesTheFollowAndBeginEndRunAroundTheView)
{
    // Follows object 0 with no speed limit and border 0.
    const double camera = Number("camera_create_view", {Real(0), Real(0), Real(200), Real(100), Real(0), Real(0)});
    ASSERT_GE(camera, 0);
    Call("view_set_camera", {Real(0), Real(camera)});
    EXPECT_EQ(Number("camera_set_update_script", {Real(camera), Real(0)}), -1);
    EXPECT_EQ(Number("camera_set_begin_script", {Real(camera), Real(1)}), -1);
    EXPECT_EQ(Number("camera_set_end_script", {Real(camera), Real(2)}), -1);
    s_runs.clear();
    ASSERT_EQ(m_game.RunFrames(1), 1);
    const int id = static_cast<int>(camera);
    EXPECT_EQ(s_runs, (std::vector<ScriptRun>{{0, id}, {1, id}, {2, id}}));
    // The update script ran instead of the follow: the view did not move.
    EXPECT_EQ(Number("camera_get_view_x", {Real(camera)}), 0);
    EXPECT_EQ(Number("camera_get_view_y", {Real(camera)}), 0);

    // Without it the camera follows the instance at the next frame.
    Number("camera_set_update_script", {Real(camera), Real(-1)});
    Number("camera_set_begin_script", {Real(camera), Real(-1)});
    Number("camera_set_end_script", {Real(camera), Real(-1)});
    s_runs.clear();
    ASSERT_EQ(m_game.RunFrames(1), 1);
    EXPECT_TRUE(s_runs.empty());
    EXPECT_EQ(Number("camera_get_view_x", {Real(camera)}), 300);
    EXPECT_EQ(Number("camera_get_view_y", {Real(camera)}), 200);
}

}  // namespace
